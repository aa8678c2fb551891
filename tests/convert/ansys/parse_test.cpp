// The reading of ANSYS files into the model store: format lines and fixed
// columns, fields and command words, the command parsers and the blocks,
// on small files made here.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "convert/ansys/internal/parse.h"
#include "convert/ansys/layout.h"
#include "services/account.h"
#include "tests/cmdinput/session.h"

namespace brx::ansys {
namespace {

struct Parsed {
    ModelStore store;
    AnsysState st;
    int status = -99;
    ConversionAccount account;  // what the parse counted
    // Left out of entry KIND, LABEL for REASON; -1 when the entry or the
    // reason is not there.
    long long left(AccountKind kind, std::string_view label, std::string_view reason) const {
        const AccountEntry* e = account.entry(kind, label);
        if (e == nullptr) return -1;
        for (const AccountReason& r : e->left)
            if (r.reason == reason) return r.count;
        return -1;
    }
    long long read(AccountKind kind, std::string_view label) const {
        const AccountEntry* e = account.entry(kind, label);
        return e == nullptr ? -1 : e->read;
    }
};

Parsed parse(const std::string& text, bool loadsteps = false, std::string* screen = nullptr) {
    test::CommandSession session("");
    Parsed p;
    p.st.loadsteps = loadsteps;
    TextLines src(text);
    (void)open_account("READ ANSYS", kHarmless);
    p.status = parse_file(src, p.store, p.st);
    p.account = current_account();
    if (screen != nullptr) *screen = session.screen();
    return p;
}

// ---- Format lines -----------------------------------------------------------------

struct FormatCase {
    const char* text;
    bool ok;
    int integers, reals, columns;
};

TEST(Format, LinesOfRealFiles) {
    const FormatCase cases[] = {
        {"(3i8,6e16.9)", true, 3, 6, 120},
        {"(3i9,6e21.13e3)", true, 3, 6, 153},
        {"(1i9,3e20.9e3)", true, 1, 3, 69},
        {"(3i9,3e20.13)", true, 3, 3, 87},
        {"(19i10)", true, 19, 0, 190},
        {"(2i8,6g16.9)", true, 2, 6, 112},
        {"(7g16.9)", true, 0, 7, 112},
        {"(i9,i4,i4,6(pg20.9))", true, 3, 6, 137},
        {"(2i9,19a9)", true, 2, 0, 189},
        {" ( 3I8 , 6E16.9 ) ", true, 3, 6, 120},
        {"(1pe16.9,2x,i5)", true, 1, 1, 23},
        {"(3i8", false, 0, 0, 0},
        {"3i8,6e16.9", false, 0, 0, 0},
        {"(3q8)", false, 0, 0, 0},
        {"(999999i1)", false, 0, 0, 0},
        {"(i0)", false, 0, 0, 0},
        {"()", false, 0, 0, 0},
    };
    for (const FormatCase& c : cases) {
        LineFormat f;
        EXPECT_EQ(parse_format(c.text, f), c.ok) << c.text;
        EXPECT_EQ(f.integers, c.integers) << c.text;
        EXPECT_EQ(f.reals, c.reals) << c.text;
        EXPECT_EQ(f.columns, c.columns) << c.text;
    }
}

struct RealCase {
    const char* text;
    bool ok;
    double value;
};

TEST(Format, RealFieldsInTheirFortranForms) {
    const RealCase cases[] = {
        {"  1.5E+01", true, 15.0},     {"-6.01747084", true, -6.01747084},
        {"1.5D+01", true, 15.0},       {"1.5+01", true, 15.0},
        {"1.25-100", true, 1.25e-100}, {"  ", true, 0.0},
        {"+2.0", true, 2.0},           {"1.0e", false, 0.0},
        {"abc", false, 0.0},           {"1.0 2.0", false, 0.0},
        {"1e999", false, 0.0},         {"NaN", false, 0.0},
        {"-inf", false, 0.0},          {"+Infinity", false, 0.0},
    };
    for (const RealCase& c : cases) {
        double v = -1;
        EXPECT_EQ(read_real_field(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    int i = -1;
    EXPECT_TRUE(read_int_field("   -17", i));
    EXPECT_EQ(i, -17);
    EXPECT_FALSE(read_int_field("99999999999", i));
    EXPECT_FALSE(read_int_field("1.5", i));
}

TEST(Format, RowsAreReadByColumnsAndShortRowsGiveZeros) {
    LineFormat f;
    ASSERT_TRUE(parse_format("(3i9,6e21.13e3)", f));
    FixedRow row;
    int bad = 0;
    // Reals running together, a row that leaves Y and Z out.
    const std::string full =
        "        1        0        0-1.0000000000000E+000 2.5000000000000E-001-3.0000000000000E+002";
    ASSERT_EQ(read_fixed(full, f, row, bad), kRowRead);
    EXPECT_EQ(row.ints[0], 1);
    EXPECT_DOUBLE_EQ(row.reals[0], -1.0);
    EXPECT_DOUBLE_EQ(row.reals[1], 0.25);
    EXPECT_DOUBLE_EQ(row.reals[2], -300.0);
    ASSERT_EQ(read_fixed("       17        0        0 4.0000000000000E+000", f, row, bad), kRowRead);
    EXPECT_EQ(row.given_reals, 1);
    EXPECT_DOUBLE_EQ(row.reals[1], 0.0);
    EXPECT_EQ(read_fixed("       1x        0", f, row, bad), kRowBadField);
    EXPECT_EQ(bad, 1);
}

// Every real field reads as std::from_chars reads its number, bit for bit:
// the row forms of real files (exponent digits 2 or 3, lower case, no
// point, a sign, blanks after) and random values in them.
TEST(Format, RealFieldsReadExactlyAsFromChars) {
    LineFormat f;
    ASSERT_TRUE(parse_format("(e64.0)", f));
    FixedRow row;
    int bad = 0;
    const auto check = [&](const std::string& text) {
        std::string t = text;
        while (!t.empty() && t.front() == ' ') t.erase(0, 1);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        double expected = 0;
        std::from_chars(t.data() + (t.size() > 0 && t[0] == '+' ? 1 : 0), t.data() + t.size(), expected);
        ASSERT_EQ(read_fixed(text, f, row, bad), kRowRead) << text;
        EXPECT_EQ(std::memcmp(&row.reals[0], &expected, sizeof expected), 0)
            << text << " " << row.reals[0] << " " << expected;
    };
    for (const char* t : {"1.0000000000000E+000", "-2.5000000000000E-001", "  7.31E2  ", "1e22", "1e23", "9.9e-22",
                          "1.2345678901234567", "123456789012345", "1234567890123456", "-0.0", "0.0E+000", "+4.5",
                          "-.5", "5.", "1.0E-0005", "4.9406564584124654E-324", "1.7976931348623157E+308",
                          "0.000000000000001234", "8.8817841970012523E-016"})
        check(t);
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> ex(-30, 30);
    char buf[64];
    for (int k = 0; k < 100000; ++k) {
        const double v = mant(gen) * std::pow(10.0, ex(gen));
        static const char* const forms[] = {"%21.13E", "%.9e", "%.15g", "%20.9E", "%.6f", "%.17g"};
        std::snprintf(buf, sizeof buf, forms[k % 6], v);
        check(buf);
    }
}

// ---- Fields ----------------------------------------------------------------------

TEST(Fields, EmptyPositionalFieldsAreKept) {
    const auto f = split_fields("d,3,ux,0,,5,1");
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[0], "D");
    EXPECT_EQ(f[4], "");
    EXPECT_EQ(f[5], "5");
    const auto g = split_fields("N, R5.3, LOC, -1,");
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[1], "R5.3");
    EXPECT_EQ(g[3], "-1");
}

TEST(Fields, CommentsAndDollarJoinedCommands) {
    const auto c = split_commands("TYPE, 1  $ MAT, 1  $ REAL, 1 ! the attributes $ not a command");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(split_fields(c[1])[0], "MAT");
    EXPECT_EQ(split_commands("*SET,A,'x$y'").size(), 1u);
}

// ---- Commands ---------------------------------------------------------------------

TEST(Commands, LowerCaseCrLfAndAbbreviatedWords) {
    const Parsed p = parse("et,1,188\r\nn,1,0,0,0\r\nN,2,1.0,2.0,3.0\r\nsecoff,user,0.5,0.25\r\nfinish\r\n");
    EXPECT_EQ(p.status, kParsed);
    EXPECT_EQ(p.st.types[1], 188);
    ASSERT_EQ(p.store.nodes.size(), 2u);
    EXPECT_DOUBLE_EQ(p.store.nodes[1].xyzrot[2], 3.0);
    EXPECT_EQ(p.st.commands[33].total, 2);  // N
}

TEST(Commands, UnknownAndNotImplementedWordsAreCountedNotFatal) {
    const Parsed p = parse("FOO,1\nBAR,2\nTIME,1\nREAL,1\nFINISH\nN,1,9,9,9\n");
    EXPECT_EQ(p.status, kParsed);
    EXPECT_EQ(p.st.commands[kUnknownCommand].total, 2);
    EXPECT_EQ(p.st.commands[kUnknownCommand].command, "BAR");
    EXPECT_EQ(p.st.commands[50].status, "NOT_IMPLEMENTED");
    EXPECT_TRUE(p.store.nodes.empty());  // after FINISH
}

TEST(Commands, DirectiveBodiesArePassedOver) {
    const Parsed p = parse("*IF,A,EQ,1,THEN\nN,1\n*ELSE\nN,2\n*ENDIF\nN,3\n*DO,I,1,3\nN,4\n*ENDDO\nN,5\n");
    ASSERT_EQ(p.store.nodes.size(), 2u);
    EXPECT_EQ(p.store.nodes[0].number, 3);
    EXPECT_EQ(p.store.nodes[1].number, 5);
}

TEST(Commands, EtOutsideTheTableIsSkipped) {
    const Parsed p = parse("ET,1001,188\nET,0,4\nET,3,181\nET,1,188\nET,2,BEAM4\n");
    EXPECT_EQ(p.status, kParsed);
    EXPECT_EQ(p.st.max_type, 3);
    EXPECT_EQ(p.st.types[3], 181);
    EXPECT_EQ(p.st.types[2], 4);
}

TEST(Commands, ConstraintsKeepTheirPositions) {
    const Parsed p = parse("N,3,0,0,0\nD,3,UX,0.01,,5,1\nD,3,ROTZ,0\n");
    ASSERT_EQ(p.store.dofs.records.size(), 1u);
    const DofLoad& d = p.store.dofs.records[0];
    EXPECT_EQ(d.code[0][0], 1);
    EXPECT_EQ(d.code[5][0], 1);
    EXPECT_DOUBLE_EQ(d.value[0][0], 0.01);
    EXPECT_EQ(d.maxd, 6);
    // D,ALL on every node of the selection, which is all at the start: the
    // later constraint of UX replaces the earlier one.
    const Parsed all = parse("N,3,0,0,0\nD,3,UX,0.01,,5,1\nD,3,ROTZ,0\nD,ALL,ALL\n");
    ASSERT_EQ(all.store.dofs.records.size(), 1u);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(all.store.dofs.records[0].code[k][0], 1) << k;
    EXPECT_DOUBLE_EQ(all.store.dofs.records[0].value[0][0], 0.0);
}

TEST(Commands, ForcesAccelerationsAndBeamLoads) {
    const Parsed p = parse(
        "F,10,FX,100,50\nF,10,MZ,7\nF,10,HEAT,5\nACEL,0,0,9.81\nACEL,0,0,1\nCGLOC,1,2,3\n"
        "SFBEAM,12,1,PRES,10\nSFBEAM,13,2,PRES,10,20\nSFE,4,1,PRES,0,5\n");
    ASSERT_EQ(p.store.forces.records.size(), 1u);
    EXPECT_DOUBLE_EQ(p.store.forces.records[0].value[0][0], 100.0);
    EXPECT_DOUBLE_EQ(p.store.forces.records[0].value[5][0], 7.0);
    ASSERT_EQ(p.store.accelerations.records.size(), 1u);
    EXPECT_DOUBLE_EQ(p.store.accelerations.records[0].vec[0][2], 10.81);
    EXPECT_DOUBLE_EQ(p.store.accelerations.records[0].cgloc[1], 2.0);
    ASSERT_EQ(p.store.beam_loads.records.size(), 2u);
    EXPECT_EQ(p.store.beam_loads.records[0].value[0], (std::array<double, 4>{10, 10, 10, 10}));
    EXPECT_EQ(p.store.beam_loads.records[1].value[1], (std::array<double, 4>{10, 20, 10, 10}));
    ASSERT_EQ(p.store.surface_loads.records.size(), 1u);
    EXPECT_DOUBLE_EQ(p.store.surface_loads.records[0].value[0][0], 5.0);
}

TEST(Commands, MaterialsWithMajorPoissonRatioAndTemperatures) {
    const Parsed p = parse(
        "MP,EX,1,2.1E11\nMP,PRXY,1,0.3\nMPTEMP,R5.0,1,1,0\nMPDATA,R5.0,1,DENS,1,1,7850\n"
        "MPDATA,R5.0,1,DENS,1,2,7000\nMP,MURX,1,1\n");
    ASSERT_EQ(p.store.materials.size(), 1u);
    const Material& m = p.store.materials[0];
    EXPECT_DOUBLE_EQ(m.values[0][0], 2.1e11);
    EXPECT_DOUBLE_EQ(m.values[1][0], 0.3);
    EXPECT_DOUBLE_EQ(m.values[2][0], 7850.0);
}

TEST(Commands, SectionsAndRealConstants) {
    const Parsed p = parse(
        "SECTYPE,1,BEAM,I,web\nSECDATA,0.2,0.2,0.3,0.01,0.01,0.02\nSECOFFSET,USER,0.1,0.2\n"
        "SECTYPE,2,BEAM,RECT\nSECDATA,0.02,0.005\nSECTYPE,3,SHELL\nSECBLOCK,2\n0.001,1,0,3\n0.002,1,0,3\n"
        "R,5,0.1,0.2\nR,R5.0,6,LOC,7,1.5,2.5,3.5\n");
    const int i = p.store.find_set(1, kBeamSection);
    ASSERT_GE(i, 0);
    const RealSet& s = p.store.sets[static_cast<std::size_t>(i)];
    EXPECT_EQ(s.kind, 500);
    EXPECT_EQ(s.name, "WEB");
    EXPECT_EQ(s.values.size(), 6u);
    EXPECT_EQ(s.offkind, "USER");
    EXPECT_DOUBLE_EQ(s.offsets[2], 0.2);
    const RealSet& r = p.store.sets[static_cast<std::size_t>(p.store.find_set(2, kBeamSection))];
    EXPECT_EQ(r.kind, 505);
    EXPECT_DOUBLE_EQ(r.values[5] - r.values[3], 0.005);
    const RealSet& sh = p.store.sets[static_cast<std::size_t>(p.store.find_set(3, kShellSection))];
    ASSERT_EQ(sh.values.size(), 1u);
    EXPECT_DOUBLE_EQ(sh.values[0], 0.003);
    const RealSet& r5 = p.store.sets[static_cast<std::size_t>(p.store.find_set(5, -1))];
    EXPECT_DOUBLE_EQ(r5.values[1], 0.2);
    const RealSet& r6 = p.store.sets[static_cast<std::size_t>(p.store.find_set(6, -1))];
    ASSERT_EQ(r6.values.size(), 9u);
    EXPECT_DOUBLE_EQ(r6.values[8], 3.5);
}

// The worked examples of the command parsers.
TEST(Commands, NodeForms) {
    const Parsed a = parse("N,4,9,9,9\nN,R5.3,LOC,,0,0,1.0,2.0,3.0\n");
    ASSERT_EQ(a.store.nodes.size(), 2u);
    EXPECT_EQ(a.store.nodes[1].number, 5);
    EXPECT_EQ(a.store.nodes[1].xyzrot, (std::array<double, 6>{1, 2, 3, 0, 0, 0}));
    const Parsed b = parse("N,R5.3,LOC,5,0,0,1.0,2.0,3.0\nN,R5.3,ANG,5,0,0,30,0,0\n");
    ASSERT_EQ(b.store.nodes.size(), 1u);
    EXPECT_EQ(b.store.nodes[0].xyzrot, (std::array<double, 6>{1, 2, 3, 30, 0, 0}));
    const Parsed c = parse("N,100,1,2,3\nN,200,4,5,6\nN,100,7,8,9\n");
    ASSERT_EQ(c.store.nodes.size(), 2u);
    EXPECT_DOUBLE_EQ(c.store.nodes[static_cast<std::size_t>(c.store.find_node(100))].xyzrot[0], 7.0);
}

TEST(Commands, ElementForms) {
    const Parsed a = parse("EN,R5.5,ATTR,3,1,2,3,4,5,57,11,12,13\nEN,R5.5,NODE,7,8,9\n");
    ASSERT_EQ(a.store.elements.size(), 1u);
    const Element& e = a.store.elements[0];
    EXPECT_EQ(e.number(), 57);
    EXPECT_EQ(e.attr[0], 1);
    EXPECT_EQ(e.attr[4], 5);
    EXPECT_EQ(e.attr[5], 12);
    EXPECT_EQ(e.attr[6], 11);
    EXPECT_EQ(e.attr[9], 13);
    EXPECT_EQ(e.nnodes, 3);
    EXPECT_EQ(e.nodes[2], 9);
    EXPECT_EQ(parse("EN,R5.5,NODE,1,2\n").status, -2);
    const Parsed b = parse("EN,9,1,2,,4\n");
    ASSERT_EQ(b.store.elements.size(), 1u);
    EXPECT_EQ(b.store.elements[0].nnodes, 3);
}

TEST(Commands, RealConstantsExtendedByPosition) {
    const Parsed p = parse("R,3,1,2,3,4,5,6\nR,R5.0,3,LOC,7,1.5,2.5,3.5\nR,R5.0,3,LOC,X,1\n");
    EXPECT_EQ(p.status, -2);  // a start position that is not a number ends the parsing
    const RealSet& r = p.store.sets[static_cast<std::size_t>(p.store.find_set(3, -1))];
    ASSERT_EQ(r.values.size(), 9u);
    EXPECT_DOUBLE_EQ(r.values[0], 1.0);
    EXPECT_DOUBLE_EQ(r.values[8], 3.5);
}

TEST(Commands, SurfaceLoadsFromTheNextLine) {
    const Parsed p = parse(
        "SFE,4,1,PRES,0,R5.0\n     1.00000000      2.00000000      3.00000000      4.00000000\n"
        "SFBEAM,12,1,PRES,R5.0,0.5,0.25\n           1.0             2.0             3.0             4.0\n");
    ASSERT_EQ(p.store.surface_loads.records.size(), 1u);
    EXPECT_EQ(p.store.surface_loads.records[0].value[0], (std::array<double, 4>{1, 2, 3, 4}));
    ASSERT_EQ(p.store.beam_loads.records.size(), 1u);
    EXPECT_DOUBLE_EQ(p.store.beam_loads.records[0].offsets[1], 0.25);
    EXPECT_DOUBLE_EQ(p.store.beam_loads.records[0].value[0][3], 4.0);
}

TEST(Commands, LoadCaseNumberLines) {
    const Parsed p = parse("F,1,FX,1\nLSNUM=3\nF,1,FX,2\n");
    ASSERT_EQ(p.store.forces.records.size(), 2u);
    EXPECT_EQ(p.store.forces.records[1].lc, 3);
    EXPECT_TRUE(p.st.load_case_set);
}

// ---- Blocks -----------------------------------------------------------------------

TEST(Blocks, NodeBlockHeadersOfOneToFiveFields) {
    const char* rows =
        "(3i8,6e16.9)\n"
        "       1       0       0 1.000000000E+00 2.000000000E+00 3.000000000E+00\n"
        "\n"
        "       2       0       0 4.000000000E+00\n"
        "N,R5.3,LOC,      -1,\n";
    for (const char* head :
         {"NBLOCK,6,SOLID\n", "NBLOCK,6,SOLID,         9,         2\n", "NBLOCK,6,SOLID,2\n", "nblock,6,,2\n"}) {
        const Parsed p = parse(std::string(head) + rows + "N,9,0,0,0\n");
        ASSERT_EQ(p.store.nodes.size(), 3u) << head;
        EXPECT_DOUBLE_EQ(p.store.nodes[0].xyzrot[2], 3.0);
        EXPECT_DOUBLE_EQ(p.store.nodes[1].xyzrot[1], 0.0);
        EXPECT_EQ(p.st.read_errors, 0);
    }
    EXPECT_EQ(parse(std::string("NBLOCK\n") + rows).status, kHeaderError);
}

TEST(Blocks, NodeBlockEndedByAMinusOneRowOrACommand) {
    const Parsed a = parse("nblock,3,,2\n(1i9,3e20.9e3)\n        1     1.000000000E-02\n       -1\nN,5\n");
    EXPECT_EQ(a.store.nodes.size(), 2u);
    const Parsed b = parse("nblock,3,,2\n(1i9,3e20.9e3)\n        1     1.000000000E-02\n/wb,elem\nN,5\n");
    EXPECT_EQ(b.store.nodes.size(), 2u);
    EXPECT_EQ(b.st.read_errors, 0);
}

TEST(Blocks, TwoLineElementsAndNonSolidRows) {
    std::string f = "EBLOCK,19,SOLID,2,2\n(19i10)\n";
    f += "         1         1         1         1         0         0         0         0        20         0         "
         "1";
    for (int k = 1; k <= 8; ++k) f += "        " + std::to_string(10 + k);
    f += "\n";
    for (int k = 9; k <= 20; ++k) f += "        " + std::to_string(10 + k);
    f += "\n";
    f +=
        "         1         1         1         1         0         0         0         0         2         0         2"
        "        11        12\n        -1\n";
    f += "eblock,10,,,1\n(15i9)\n       65        2        2        2       12       12        1\n       -1\n";
    const Parsed p = parse(f);
    ASSERT_EQ(p.store.elements.size(), 3u);
    EXPECT_EQ(p.store.elements[0].nnodes, 20);
    EXPECT_EQ(p.store.elements[0].nodes[19], 30);
    EXPECT_EQ(p.store.elements[1].nnodes, 2);
    EXPECT_EQ(p.store.elements[2].number(), 65);
    EXPECT_EQ(p.store.elements[2].attr[1], 2);
    EXPECT_EQ(p.st.read_errors, 0);
}

TEST(Blocks, RealConstantsComponentsAndTypeBlocks) {
    std::string f = "RLBLOCK,1,1,14,7\n(2i8,6g16.9)\n(7g16.9)\n";
    f += "       1      14";
    for (int k = 1; k <= 6; ++k) f += "             " + std::to_string(k) + ".0";
    f += "\n";
    for (int k = 7; k <= 13; ++k) f += "            " + std::string(k < 10 ? " " : "") + std::to_string(k) + ".0";
    f += "\n            14.0\n";
    f += "CMBLOCK,C1,NODE,        9\n(8i10)\n         1         2         3         4         5         6         7"
         "         8\n         9\n";
    f += "ETBLOCK,        1,        1\n(2i9,19a9)\n        1      186        0\n       -1\n";
    const Parsed p = parse(f);
    ASSERT_EQ(p.store.sets.size(), 1u);
    ASSERT_EQ(p.store.sets[0].values.size(), 14u);
    EXPECT_DOUBLE_EQ(p.store.sets[0].values[13], 14.0);
    ASSERT_EQ(p.store.components.size(), 1u);
    EXPECT_EQ(p.store.components[0].entries.size(), 9u);
    EXPECT_EQ(p.st.types[1], 186);
    EXPECT_EQ(p.st.read_errors, 0);
}

TEST(Blocks, SurfaceLoadBlock) {
    const Parsed p = parse(
        "SFEBLOCK,4,PRES,       2,       2,0\n(i9,i4,i4,6(pg20.9))\n"
        "        1   1   1      3.00000000          3.00000000          3.00000000          3.00000000    \n"
        "        1   1   2      0.00000000          0.00000000          0.00000000          0.00000000    \n"
        "SFE,end,LOC,       -1,\n");
    ASSERT_EQ(p.store.surface_loads.records.size(), 1u);
    EXPECT_DOUBLE_EQ(p.store.surface_loads.records[0].value[0][0], 3.0);
    EXPECT_EQ(p.st.read_errors, 0);
}

struct BadBlock {
    const char* what;
    const char* text;
};

TEST(Blocks, BadInputIsAReadErrorNeverACrash) {
    const BadBlock cases[] = {
        {"truncated node block", "NBLOCK,6,SOLID\n(3i8,6e16.9)\n       1       0       0 1.0\n"},
        {"format line not fitting its rows", "NBLOCK,6,SOLID\n(3i8,6e16.9)\n 1.5 2.5 3.5 4.5\n"},
        {"element count larger than the rows",
         "EBLOCK,19,SOLID,5,5\n(19i8)\n       1       1       1       1"
         "       0       0       0       0       2       0       1"
         "       1       2\n      -1\n"},
        {"member count larger than the rows", "CMBLOCK,C1,NODE,       20\n(8i10)\n         1         2\n"},
        {"not a format line", "EBLOCK,19,SOLID\n19i8\n"},
        {"real set of a huge count", "RLBLOCK,1,1,6,7\n(2i8,6g16.9)\n(7g16.9)\n       1999999999 1.0\n"},
    };
    for (const BadBlock& c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_GT(p.st.read_errors, 0) << c.what;
    }
}

// NaN and the infinities are no values: a block row or a command line that
// gives one is an input error of the file (nothing of it is written).
TEST(Numbers, NanAndInfinitiesAreReadErrors) {
    const BadBlock cases[] = {
        {"NaN in a node block",
         "NBLOCK,6,SOLID\n(3i8,6e16.9)\n       1       0       0             NaN\n"
         "N,R5.3,LOC,-1\n"},
        {"-Inf in a node block",
         "NBLOCK,6,SOLID\n(3i8,6e16.9)\n       1       0       0 1.0            -Inf\n"
         "N,R5.3,LOC,-1\n"},
        {"NaN in MP", "MP,EX,1,NaN\n"},
        {"Inf in MP", "MP,DENS,1,Inf\n"},
        {"-inf in MPDATA", "MPDATA,EX,1,,-inf\n"},
        {"NaN in N", "N,1,NaN,0,0\n"},
        {"NaN in a real constant block", "RLBLOCK,1,1,6,7\n(2i8,6g16.9)\n(7g16.9)\n       1       1 NaN\n"},
    };
    for (const BadBlock& c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_GT(p.st.read_errors, 0) << c.what;
        for (const Material& m : p.store.materials)
            for (const auto& v : m.values) EXPECT_TRUE(std::isfinite(v[0])) << c.what;
    }
    EXPECT_EQ(parse("MP,EX,1,2.1E11\n").st.read_errors, 0);
}

// Node and element numbers beyond what a 4-byte real holds exactly would
// be merged with their neighbours: the first one ends the parsing.
TEST(Numbers, NumbersAboveTheExactRangeAreRefused) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::string eb = "EBLOCK,19,SOLID\n(19i9)\n";
    const auto element_row = [](const char* number) {
        char row[256];
        std::snprintf(row, sizeof row, "%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9s%9d%9d\n", 1, 1, 1, 0, 0, 0, 0, 0, 2, 0,
                      number, 1, 2);
        return std::string(row);
    };
    const Case cases[] = {
        {"node block",
         "NBLOCK,6,SOLID\n(3i9,6e16.9)\n 16777216        0        0 1.0\n"
         " 16777217        0        0 2.0\n 16777218        0        0 3.0\nN,R5.3,LOC,-1\n"},
        {"N command", "N,16777217,1,2,3\n"},
        {"N record form", "N,R5.3,LOC,16777218,0,0,1,2,3\n"},
        {"element block", "N,1\nN,2\n" + eb + element_row("16777217") + "       -1\n"},
        {"EN command", "N,1\nN,2\nEN,16777217,1,2\n"},
        {"EN record form", "EN,R5.5,ATTR,2,1,1,1,0,0,16777217,0,0,0\n"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.text + "N,5,0,0,0\n");
        EXPECT_EQ(p.status, kNumberTooLarge) << c.what;
        EXPECT_EQ(p.store.find_node(5), -1) << c.what;  // the parsing ended there
    }
    // The largest exact number is taken.
    const Parsed ok = parse("N,16777216,1,2,3\nN,1\nN,2\n" + eb + element_row("16777216") + "       -1\n");
    EXPECT_EQ(ok.status, kParsed);
    EXPECT_EQ(ok.store.nodes.size(), 3u);
    EXPECT_EQ(ok.store.elements.size(), 1u);
}

// The N lines of the record form that close a node block, after a block
// that ended with a -1 row, make no node; neither does an N line whose
// node number is a word.
TEST(Commands, NodeBlockClosingLinesAreNoNodes) {
    const Parsed p = parse(
        "NBLOCK,6,SOLID\n(3i8,6e16.9)\n       1       0       0 1.0\n      -1\n"
        "N,R5.1,LOC,-1\nN,R5.0,LOC,      -1,\nN,R5.3,LOC,-1\nN,UNBL,LOC,-1\nN,R5.5,ANG,-1\n"
        "N,LOC,1,2,3\nN,R5.1,LOC,7,0,0,1.0,2.0,3.0\n");
    EXPECT_EQ(p.status, kParsed);
    ASSERT_EQ(p.store.nodes.size(), 2u);
    EXPECT_EQ(p.store.nodes[0].number, 1);
    EXPECT_EQ(p.store.nodes[1].number, 7);
    EXPECT_EQ(p.store.nodes[1].xyzrot, (std::array<double, 6>{1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(p.store.max_node, 7);
}

// A CDWRITE,ALL archive: the geometry section ends with FINISH and the FE
// model follows under /PREP7; the solution after the last FINISH is
// passed over.
TEST(Commands, FinishFollowedByModelInputDoesNotEndTheFile) {
    const Parsed p = parse(
        "/PREP7\nK,1,0,0,0\nK,2,1,0,0\nLSTR,1,2\nFINISH\n"
        "/PREP7\nET,1,188\nN,1,0,0,0\nN,2,1,0,0\nEN,1,1,2\nfini\n"
        "/SOLU\nN,99,5,5,5\nSOLVE\nFINISH\n/prep7\nN,3,2,0,0\nFINISH\n/POST1\nN,98\n");
    EXPECT_EQ(p.status, kParsed);
    ASSERT_EQ(p.store.nodes.size(), 3u);
    EXPECT_EQ(p.store.nodes[2].number, 3);
    EXPECT_EQ(p.store.elements.size(), 1u);
    EXPECT_EQ(p.st.commands[kUnknownCommand].total, 3);  // K, K, LSTR: not SOLVE
}

// A line of bytes that are not text ends the file: nothing of it or of the
// lines after it is used.
TEST(Commands, BytesThatAreNotTextEndTheFile) {
    std::string text = "N,1,0,0,0\n";
    text += std::string("N,2,\x01\x02\x00\xff", 8) + "\nN,3,0,0,0\n";
    const Parsed p = parse(text);
    EXPECT_EQ(p.status, kNotText);
    EXPECT_EQ(p.store.nodes.size(), 1u);
    // A tab, a form feed, a CR, a DOS end mark and bytes of UTF-8 text are text.
    const Parsed q = parse("N,1,\t0,0,0\r\n\f\n! L\xc3\xa4nge\nN,2\n\x1a\n");
    EXPECT_EQ(q.status, kParsed);
    EXPECT_EQ(q.store.nodes.size(), 2u);
}

TEST(Commands, UnknownWordsAreNamedTenTimesThenCounted) {
    std::string text;
    for (int k = 0; k < 25; ++k) text += "WORD" + std::to_string(k) + ",1\n";
    const Parsed p = parse(text + "N,1\n");
    EXPECT_EQ(p.st.unknown_listed, 10);
    EXPECT_EQ(p.st.unknown_unlisted, 15);
    EXPECT_EQ(p.st.commands[kUnknownCommand].total, 25);
}

// Loads this converter does not translate are counted by kind; the rows of
// a body load block are passed over to its closing row.
TEST(Commands, LoadsThatAreNotTranslatedAreCounted) {
    const Parsed p = parse(
        "N,1\nN,2\nBFEBLOCK,10,TEMP,2,2\n(2i9,e20.9e3)\n        1        1     1.000000000E+02\n"
        "        2        1     2.000000000E+02\n       -1\nBFE,1,TEMP,1,100\nBF,1,TEMP,50\n"
        "D,1,TEMP,20\nD,2,TEMP,20\nNSEL,S,LOC,X,0\nD,ALL,UX\nF,1,HEAT,5\nSFE,1,1,CONV,0,5\nSFE,1,1,PRES,0,5\n"
        "N,3\n");
    EXPECT_EQ(p.status, kParsed);
    EXPECT_EQ(p.st.read_errors, 0);
    EXPECT_EQ(p.store.nodes.size(), 3u);
    EXPECT_EQ(p.st.commands[kUnknownCommand].total, 2);  // BFE, BF
    struct Want {
        const char* label;
        const char* reason;
        long long count;
    };
    const Want want[] = {
        {"body loads (BFEBLOCK)", "body loads are not translated", 2},
        {"body loads (BFE)", "body loads are not translated", 1},
        {"body loads (BF)", "body loads are not translated", 1},
        {"D", "label TEMP is not translated", 2},
        {"D", "on node ALL: not a node this reader follows", 1},
        {"F", "label HEAT is not translated", 1},
        {"SFE", "label CONV is not translated", 1},
    };
    for (const Want& w : want) EXPECT_EQ(p.left(AccountKind::kLoads, w.label, w.reason), w.count) << w.reason;
    // Every load read is stored or left out: the pressure is stored.
    EXPECT_EQ(p.read(AccountKind::kLoads, "SFE"), 2);
    EXPECT_EQ(p.account.left_out_count(AccountKind::kLoads), 9);
}

// The loads of a /SOLU section after the model's FINISH are read, with the
// selections they use; model input there is passed over, and loads that
// are not translated are counted there too. A load at begin level or in
// the postprocessor is no input of a solution: counted, not read.
TEST(Commands, LoadsAfterFinishAreRead) {
    const Parsed p = parse(
        "/PREP7\nET,1,63\nN,1\nN,2,1\nN,3,1,1\nN,4,0,1\nEN,1,1,2,3,4\nD,1,UX,0\nFINISH\n"
        "/SOLU\nANTYPE,0\nF,3,FZ,-5.0\nD,2,UY,0.25\nnsel,s,node,,1,4\nesln,s,1,corner\n"
        "sfe,all,2,pres,1,-10000.\nACEL,0,0,9.81\nN,99,5,5,5\nBF,1,TEMP,20\nSOLVE\nFINISH\n"
        "F,1,FY,3\n/POST1\nN,98\nSET,LAST\nF,2,FX,1\n");
    EXPECT_EQ(p.status, kParsed);
    ASSERT_EQ(p.store.nodes.size(), 4u);
    ASSERT_EQ(p.store.forces.records.size(), 1u);
    EXPECT_EQ(p.store.forces.records[0].node, 3);
    EXPECT_DOUBLE_EQ(p.store.forces.records[0].value[2][0], -5.0);
    ASSERT_EQ(p.store.dofs.records.size(), 2u);
    EXPECT_DOUBLE_EQ(p.store.dofs.records[1].value[1][0], 0.25);
    ASSERT_EQ(p.store.surface_loads.records.size(), 1u);
    EXPECT_EQ(p.store.surface_loads.records[0].elem, 1);
    EXPECT_DOUBLE_EQ(p.store.surface_loads.records[0].value[1][0], -10000.0);
    ASSERT_EQ(p.store.accelerations.records.size(), 1u);
    EXPECT_EQ(p.left(AccountKind::kLoads, "body loads (BF)", "body loads are not translated"), 1);
    EXPECT_EQ(p.left(AccountKind::kLoads, "F", kOutsideSections), 2);
    EXPECT_EQ(p.read(AccountKind::kLoads, "F"), 3);  // the one of the solution is read
    // Model input in a solution is counted, not read.
    EXPECT_EQ(p.left(AccountKind::kCards, "commands", "N: model input in a solution section: not read"), 1);
    // The solution and postprocessing words are no unknown commands.
    EXPECT_EQ(p.st.commands[kUnknownCommand].total, 0);
}

// A solution's controls are passed over; its loads that are not translated
// are counted, zero rotations as harmless.
TEST(Commands, LoadsOfASolutionThatAreNotTranslatedAreCounted) {
    const Parsed p = parse(
        "/PREP7\nN,1\nFINISH\n/SOLU\nNSUBST,10\nOMEGA,0,0,0\nOMEGA,0,0,12\nSFL,3,PRES,5\nDK,1,UX\n"
        "SOLVE\nFINISH\n");
    EXPECT_EQ(p.status, kParsed);
    EXPECT_EQ(p.left(AccountKind::kLoads, "OMEGA", kZeroLoad), 1);
    EXPECT_EQ(p.left(AccountKind::kLoads, "OMEGA", "rotational loads and uniform temperatures are not translated"), 1);
    EXPECT_EQ(p.left(AccountKind::kLoads, "solid model loads (SFL)",
                     "loads on keypoints, lines and areas are not translated"),
              1);
    EXPECT_EQ(p.left(AccountKind::kLoads, "solid model loads (DK)",
                     "loads on keypoints, lines and areas are not translated"),
              1);
    EXPECT_EQ(p.left(AccountKind::kCards, "commands", kControlCommand), 1);  // NSUBST: a control
    EXPECT_EQ(p.account.lost(), 3);
}

// LOCAL in the form of current archives (UNBL) and of older ones (R5.0),
// and in the command form: the angles of each system are kept.
TEST(Commands, LocalSystemsOfEveryForm) {
    const Parsed p = parse(
        "LOCAL,UNBL,LOC,      12, 0,  1.00000000    ,  2.00000000    ,  3.00000000\n"
        "LOCAL,UNBL,ANG,      12, 0,  30.0000000    ,  0.00000000    ,  0.00000000\n"
        "LOCAL,R5.0,ANG,5,0,-90,0,0\nLOCAL,7,0,1,1,1,45\n");
    EXPECT_EQ(p.status, kParsed);
    ASSERT_EQ(p.store.locals.records.size(), 3u);
    const LocalSystem& a = p.store.locals.records[0];
    EXPECT_EQ(a.number, 12);
    EXPECT_EQ(a.labels[1], "ANG");
    EXPECT_DOUBLE_EQ(a.values[0][2], 3.0);
    EXPECT_DOUBLE_EQ(a.values[1][0], 30.0);
    EXPECT_DOUBLE_EQ(p.store.locals.records[1].values[1][0], -90.0);
    EXPECT_DOUBLE_EQ(p.store.locals.records[2].values[1][0], 45.0);
}

// Lines end at LF, CR LF or a CR alone: the same file in each form reads
// the same.
TEST(Commands, LineEndsOfEverySystem) {
    const std::string lf =
        "ET,1,8\nN,1\nN,2,1.0\nNBLOCK,6,SOLID\n(3i8,6e16.9)\n       3       0       0 2.0\n"
        "N,R5.3,LOC,-1\n\nEN,1,1,2\nF,2,FX,7\nFINISH\n";
    std::string crlf, cr;
    for (const char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    for (const std::string& text : {lf, crlf, cr}) {
        const Parsed p = parse(text);
        EXPECT_EQ(p.status, kParsed);
        EXPECT_EQ(p.st.read_errors, 0);
        ASSERT_EQ(p.store.nodes.size(), 3u);
        EXPECT_DOUBLE_EQ(p.store.nodes[2].xyzrot[0], 2.0);
        EXPECT_EQ(p.store.elements.size(), 1u);
        EXPECT_EQ(p.store.forces.records.size(), 1u);
        EXPECT_EQ(p.st.commands[24].total, 1);  // FINISH
    }
}

// A node block that gives a node twice defines one node, by its later row.
TEST(Blocks, NodeGivenTwiceIsOneNode) {
    std::string screen;
    const Parsed p = parse(
        "NBLOCK,6,SOLID\n(3i8,6e16.9)\n       1       0       0 0.0\n       2       0       0 1.0\n"
        "       2       0       0 5.0\n      -1\n",
        false, &screen);
    EXPECT_EQ(p.status, kParsed);
    ASSERT_EQ(p.store.nodes.size(), 2u);
    EXPECT_DOUBLE_EQ(p.store.nodes[1].xyzrot[0], 5.0);
    EXPECT_EQ(p.store.find_node(2), 1);
    EXPECT_NE(screen.find("Node        2 is given again: its later row is used"), std::string::npos) << screen;
}

// Numbers from a file wider than the field of their message widen it.
TEST(Blocks, WideCountsInMessagesAreNoAsterisks) {
    std::string screen;
    const Parsed p = parse(
        "NBLOCK,6,SOLID,123456789,123456789\n(3i8,6e16.9)\n       1       0       0 0.0\n      -1\n"
        "EBLOCK,19,SOLID,2147483647,2147483647\n(19i8)\n       1       1       0       0       0       0       0       "
        "0"
        "       2       0       1       1       1\n      -1\n",
        false, &screen);
    EXPECT_EQ(p.st.read_errors, 2);
    EXPECT_NE(screen.find("NBLOCK announced 123456789 nodes and holds        1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("EBLOCK announced 2147483647 elements and holds        1"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("announced *"), std::string::npos) << screen;
}

// ---- Long blocks ------------------------------------------------------------------
//
// Blocks of thousands of rows that end, or fail, at rows on either side of
// the points where a reader taking the rows in chunks (of a power of two,
// up to kCut) would cut them: every line after the block's end is still
// read as a command, a bad row is named and counted wherever it stands, a
// blank line is passed over, and nothing after a failing row is stored.

constexpr int kLongRows = 2600;
constexpr int kCut = 1024;

std::string node_row(int i) {
    char b[96];
    std::snprintf(b, sizeof b, "%9d%9d%9d%21.13E%21.13E%21.13E\n", i, 0, 0, i * 1.0, i * 2.0, 0.0);
    return b;
}

// Four-node elements E of nodes E .. E + 3 in (19i10) rows of an EBLOCK of
// SOLID form.
std::string element_row(int e) {
    std::string r;
    char b[16];
    for (const int v : {1, 1, 1, 1, 0, 0, 0, 0, 4, 0, e, e, e + 1, e + 2, e + 3}) {
        std::snprintf(b, sizeof b, "%10d", v);
        r += b;
    }
    return r + "\n";
}

enum class RowEnd { kMinusOne, kCommand, kClosing, kBlank, kBadField, kZeroNumber, kEndOfFile, kNotText };

struct LongCase {
    const char* what;
    RowEnd end;
};

constexpr LongCase kLongCases[] = {
    {"-1 row", RowEnd::kMinusOne},           {"command line", RowEnd::kCommand},
    {"closing command", RowEnd::kClosing},   {"blank line", RowEnd::kBlank},
    {"bad field", RowEnd::kBadField},        {"number 0", RowEnd::kZeroNumber},
    {"end of the file", RowEnd::kEndOfFile}, {"bytes not text", RowEnd::kNotText},
};

std::vector<int> long_positions() {
    const int c = kCut;
    return {1, 2, c / 2, c - 1, c, c + 1, 2 * c - 1, 2 * c, 2 * c + 1, kLongRows};
}

// The block of ROW(1) .. ROW(kLongRows) with the line of END in place of
// row K and the rows after it (a blank line: before row K, the block then
// whole and ended by CLOSING), then a node command: what the store must
// then hold is checked by the caller.
template <class Row>
std::string long_block(const std::string& head, Row&& row, RowEnd end, int k, std::string_view minus_one,
                       std::string_view closing) {
    std::string f = head;
    for (int i = 1; i < k; ++i) f += row(i);
    switch (end) {
    case RowEnd::kMinusOne: f += std::string(minus_one) + "\n"; break;
    case RowEnd::kCommand: f += "/COM, a command ends the block\n"; break;
    case RowEnd::kClosing: f += std::string(closing) + "\n"; break;
    case RowEnd::kBlank: f += "   \n"; break;
    case RowEnd::kBadField: f += "        7        0        0  not a number here\n"; break;
    case RowEnd::kZeroNumber: f += row(0); break;
    case RowEnd::kEndOfFile: return f;
    case RowEnd::kNotText: f += std::string("  \x01\x02", 4) + "\n"; break;
    }
    if (end == RowEnd::kBlank) {
        for (int i = k; i <= kLongRows; ++i) f += row(i);
        f += std::string(closing) + "\n";
    }
    return f + "N,90001,1.0,2.0,3.0\n";
}

// Each case at each position: HEAD and ROW's block ended or broken there
// (long_block) parsed; CHECK(case, K, rows before K, the parse, the
// screen). ENDED: a case that ends the block sound (a -1 row, a command,
// a closing command, a blank line).
bool ended(RowEnd e) {
    return e == RowEnd::kMinusOne || e == RowEnd::kCommand || e == RowEnd::kClosing || e == RowEnd::kBlank;
}
template <class Row, class Check>
void each_long_case(const std::string& head, Row&& row, std::string_view minus_one, std::string_view closing,
                    Check&& check) {
    for (const LongCase& c : kLongCases)
        for (const int k : long_positions()) {
            SCOPED_TRACE(std::string(c.what) + " at row " + std::to_string(k));
            std::string screen;
            const Parsed p = parse(long_block(head, row, c.end, k, minus_one, closing), false, &screen);
            check(c.end, k, static_cast<std::size_t>(k - 1), p, screen);
        }
}

TEST(LongBlocks, NodeBlocksEndAndFailAtEveryRow) {
    const std::string count = std::to_string(kLongRows);
    const std::string head = "NBLOCK,6,SOLID," + count + "," + count + "\n(3i9,6e21.13e3)\n";
    each_long_case(head, node_row, "       -1", "N,R5.3,LOC,       -1,",
                   [](RowEnd end, int k, std::size_t before, const Parsed& p, const std::string& screen) {
        if (ended(end)) {
            const std::size_t rows = end == RowEnd::kBlank ? kLongRows : before;
            ASSERT_EQ(p.store.nodes.size(), rows + 1);
            EXPECT_EQ(p.status, kParsed);
            // Fewer rows than the header gave is an error.
            EXPECT_EQ(p.st.read_errors, end == RowEnd::kBlank ? 0 : 1);
            for (std::size_t i = 0; i < rows; ++i) {
                ASSERT_EQ(p.store.nodes.number(i), static_cast<int>(i) + 1);
                ASSERT_EQ(p.store.nodes.xyz(i)[1], 2.0 * static_cast<double>(i + 1));
            }
            EXPECT_EQ(p.store.nodes.number(rows), 90001);  // the line after the block is a command
            return;
        }
        switch (end) {
        case RowEnd::kBadField:
        case RowEnd::kZeroNumber:
            EXPECT_EQ(p.st.read_errors, 1);
            EXPECT_EQ(p.store.nodes.size(), before + 1);
            EXPECT_NE(screen.find("ERROR in internal file READ"), std::string::npos);
            EXPECT_NE(screen.find(end == RowEnd::kBadField ? "not a number here" : "        0        0        0"),
                      std::string::npos)
                << screen.substr(0, 2000);
            break;
        case RowEnd::kEndOfFile:
            EXPECT_EQ(p.st.read_errors, 1);
            EXPECT_EQ(p.store.nodes.size(), before);
            break;
        case RowEnd::kNotText:
            EXPECT_EQ(p.status, kNotText);
            EXPECT_EQ(p.store.nodes.size(), before);
            // Named by its line: the block's two header lines, then the rows.
            EXPECT_NE(screen.find(" " + std::to_string(k + 2) + " of the file holds bytes that are not text"),
                      std::string::npos)
                << screen.substr(0, 2000);
            break;
        default: ADD_FAILURE() << "a case not checked";
        }
    });
}

TEST(LongBlocks, ElementBlocksEndAndFailAtEveryRow) {
    std::string nodes = "NBLOCK,6,SOLID\n(3i9,6e21.13e3)\n";
    for (int i = 1; i <= kLongRows + 3; ++i) nodes += node_row(i);
    nodes += "N,R5.3,LOC,       -1,\n";
    const std::string count = std::to_string(kLongRows);
    const std::string head = nodes + "EBLOCK,19,SOLID," + count + "," + count + "\n(19i10)\n";
    each_long_case(head, element_row, "        -1", "E,ends,LOC,       -1,",
                   [](RowEnd end, int k, std::size_t before, const Parsed& p, const std::string& screen) {
        if (ended(end)) {
            const std::size_t rows = end == RowEnd::kBlank ? kLongRows : before;
            ASSERT_EQ(p.store.elements.size(), rows);
            EXPECT_EQ(p.status, kParsed);
            // Fewer rows than the header gave is an error, however the block
            // ends.
            EXPECT_EQ(p.st.read_errors, rows < std::size_t{kLongRows} ? 1 : 0);
            for (std::size_t i = 0; i < rows; ++i) {
                const Element e = p.store.elements[i];
                ASSERT_EQ(e.number(), static_cast<int>(i) + 1);
                ASSERT_EQ(e.nnodes, 4);
                ASSERT_EQ(e.nodes[3], static_cast<int>(i) + 4);
            }
            EXPECT_GE(p.store.find_node(90001), 0);  // the line after the block is a command
            return;
        }
        // A broken block keeps the rows before the break.
        EXPECT_EQ(p.store.elements.size(), before);
        switch (end) {
        case RowEnd::kBadField:
        case RowEnd::kZeroNumber:
            EXPECT_EQ(p.st.read_errors, 1);
            EXPECT_NE(screen.find("ERROR in internal file READ"), std::string::npos);
            break;
        case RowEnd::kEndOfFile: EXPECT_EQ(p.st.read_errors, 1); break;
        case RowEnd::kNotText: {
            EXPECT_EQ(p.status, kNotText);
            // The node block's lines, the element block's two, then the rows.
            const int line = 2 + (kLongRows + 3) + 1 + 2 + k;
            EXPECT_NE(screen.find(" " + std::to_string(line) + " of the file holds bytes that are not text"),
                      std::string::npos)
                << screen.substr(0, 2000);
            break;
        }
        default: ADD_FAILURE() << "a case not checked";
        }
    });
}

// Elements of 20 nodes take two rows; the second row of one stands at
// every point a chunked reader would cut the block.
TEST(LongBlocks, ContinuationRowsAcrossEveryCut) {
    std::string f = "EBLOCK,19,SOLID\n(19i10)\n";
    char b[16];
    const int elements = kCut + 7;  // two rows each: a cut falls after either row
    for (int e = 1; e <= elements; ++e) {
        for (const int v : {1, 1, 1, 1, 0, 0, 0, 0, 20, 0, e}) {
            std::snprintf(b, sizeof b, "%10d", v);
            f += b;
        }
        for (int k = 1; k <= 8; ++k) {
            std::snprintf(b, sizeof b, "%10d", e * 100 + k);
            f += b;
        }
        f += "\n";
        for (int k = 9; k <= 20; ++k) {
            std::snprintf(b, sizeof b, "%10d", e * 100 + k);
            f += b;
        }
        f += "\n";
    }
    f += "        -1\nN,90001,1.0,2.0,3.0\n";
    const Parsed p = parse(f);
    EXPECT_EQ(p.status, kParsed);
    EXPECT_EQ(p.st.read_errors, 0);
    ASSERT_EQ(p.store.elements.size(), static_cast<std::size_t>(elements));
    for (int e = 1; e <= elements; ++e) {
        const Element el = p.store.elements[static_cast<std::size_t>(e - 1)];
        ASSERT_EQ(el.nnodes, 20);
        ASSERT_EQ(el.nodes[0], e * 100 + 1);
        ASSERT_EQ(el.nodes[8], e * 100 + 9);
        ASSERT_EQ(el.nodes[19], e * 100 + 20);
    }
    EXPECT_GE(p.store.find_node(90001), 0);
}

}  // namespace
}  // namespace brx::ansys
