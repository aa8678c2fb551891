// The beam-section library file: row lookup, scaling, derived properties,
// the block layout and a write/read round trip compared section by section.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "convert/patran/internal/library.h"
#include "services/services.h"
#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

using stl::Section;
using stl::Slot;
namespace row = stl::row;

// The result is a row number counted from 1, or 0 when no single row fits. An exact name wins over
// a longer one that begins the same way: "Fy'" gives 13 although "Fy'''" is row 15. "MAX P" is
// long enough to pick row 36, while "MAX" is refused.
TEST(StlRows, LabelsAreFoundCaseBlindByExactNameOrOneAbbreviation) {
    struct Case {
        const char* label;
        int row;
    };
    const std::vector<Case> cases = {
        {"DEPTH", 3},         {"depth", 3},  {" WEB THK ", 5}, {"Fy'''", 15},     {"Fy'", 13},
        {"MAX P", 36},        {"MAX", 0},    {"X SH", 0},      {"BOGUS", 0},      {"", 0},
        {"warp. const.", 48}, {"TAN A", 46}, {"NAME", 1},      {"Y SH AREA", 45},
    };
    for (const auto& c : cases) EXPECT_EQ(stl::find_row(c.label), c.row) << c.label;
}

TEST(StlScaling, LengthValuesAndPropertiesScaleByTheirPower) {
    struct Case {
        const char* record;
        std::vector<float> in, out;
    };
    // With a factor of 2, a length doubles, an area grows by 4, a section modulus by 8 and a
    // second moment of area by 16. The last two values of the first four records are shear
    // factors, which have no dimension and stay as they are, and so does the first value of GPIPE.
    const std::vector<Case> cases = {
        {"GIORH", {1, 2, 3, 4, 5, 6, 7, 8}, {2, 4, 6, 8, 10, 12, 7, 8}},
        {"GPIPE", {1, 2, 3, 4, 5}, {1, 4, 6, 4, 5}},
        {"GBOX", {1, 2, 3, 4, 5, 6, 7}, {2, 4, 6, 8, 10, 6, 7}},
        {"GBARM", {1, 2, 3, 4, 5}, {2, 4, 6, 4, 5}},
        {"GBEAMG", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 4, 16, 16, 16, 16, 8, 8, 8, 4, 4, 2, 2, 8, 8}},
    };
    // Each case is copied because PASCAL scales the values in place and the table is const.
    for (auto c : cases) {
        stl::PASCAL(c.record, 2.0f, c.in);
        EXPECT_EQ(c.in, c.out) << c.record;
    }
}

class StlLibraryTest : public PatranTest {
protected:
    // A table entry of type 1 in millimetres, which PASTCK turns into a GIORH record. The tests
    // change single rows of it to reach the special cases, so a new value here shifts what several
    // of them compare.
    static Slot ibeam() {
        Slot s;
        s.name = "IPE300";
        s.type = 1;
        s.at(row::kDepth) = 300.0f;
        s.at(row::kBreadth) = 150.0f;
        s.at(row::kWebThk) = 7.1f;
        s.at(row::kFlgThk) = 10.7f;
        s.at(row::kArea) = 5381.0f;
        s.at(row::kIx) = 8.356e7f;
        s.at(row::kIy) = 6.04e6f;
        s.at(row::kXShArea) = 2000.0f;
        s.at(row::kYShArea) = 3000.0f;
        return s;
    }
};

TEST_F(StlLibraryTest, IBeamInMetresGetsItsDimensionsAndFittedShearAreas) {
    Section out;
    // The scale is applied by power: the depth of 300 becomes 0.3, while an area is multiplied by
    // the square, 1e-6.
    stl::PASTCK(ibeam(), 1.0f / 1000.0f, out);
    EXPECT_EQ(out.record, "GIORH");
    EXPECT_EQ(out.count, 8);
    // The table has one breadth and one flange thickness, so both are used twice, for the two
    // flanges of the record.
    const std::vector<float> want = {0.3f, 0.0071f, 0.15f, 0.0107f, 0.15f, 0.0107f};
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(out.d[k], want[k], 1e-6f) << k;
    // A factor of exactly 1 is what remains when no fitting takes place, so a different value
    // shows that the fit was made.
    EXPECT_NE(out.d[6], 1.0f);
    EXPECT_NE(out.d[7], 1.0f);
    // The fitted shear factors make the computed shear areas the tabulated.
    EXPECT_NEAR(out.p[9], 2000.0e-6f, 2e-8f);
    EXPECT_NEAR(out.p[10], 3000.0e-6f, 3e-8f);
    // The area is the one computed from the plates, in square metres.
    const float plates = 2.0f * 150.0f * 10.7f + (300.0f - 2.0f * 10.7f) * 7.1f;
    // The plates add up to 5188.06 square millimetres, against 5381 in the table. That gap of
    // about 3.6 % must stay below the limit for a report, as the next check shows.
    EXPECT_NEAR(out.p[1], plates * 1e-6f, plates * 1e-6f * 0.02f);
    EXPECT_FALSE(said("is different from STL file")) << messages();
}

TEST_F(StlLibraryTest, DerivedValuesFarFromTheTableAreReportedInPercent) {
    Slot s = ibeam();
    Section exact;
    // A first run supplies the derived values, from which table values with a known error are then
    // made.
    stl::PASTCK(s, 1.0f, exact);
    // The percentage is taken relative to the table: a derived value of 1.5 times the tabulated
    // one gives 50 %, where dividing by the derived value would give 33 %.
    s.at(row::kArea) = exact.p[1] / 1.5f;  // derived 50 % above the table
    s.at(row::kIx) = exact.p[3] / 1.3f;    // derived 30 % above the table
    // This row now agrees with the derived value, so it must get no line even though the others
    // are reported.
    s.at(row::kIy) = exact.p[4];
    Section out;
    stl::PASTCK(s, 1.0f, out);
    EXPECT_TRUE(said("is different from STL file.")) << messages();
    EXPECT_TRUE(said("AREA  :   50 % different.")) << messages();
    EXPECT_TRUE(said("IXX   :   30 % different.")) << messages();
    EXPECT_FALSE(said("IYY")) << messages();
}

TEST_F(StlLibraryTest, ZeroTabulatedValuesNeitherDivideNorReport) {
    Slot s = ibeam();
    s.at(row::kArea) = 0.0f;
    s.at(row::kIx) = 0.0f;
    s.at(row::kIy) = 0.0f;
    Section out;
    stl::PASTCK(s, 1.0f, out);
    EXPECT_EQ(out.d[6], 1.0f);  // no fitting without a tabulated area
    EXPECT_FALSE(said("% different")) << messages();
    // A float division by zero does not stop the program but leaves an infinity or a NaN, so the
    // properties are searched for one.
    for (float v : out.p) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(StlLibraryTest, NegativeShearAreaKeepsShearFactorsOne) {
    Slot s = ibeam();
    // Only the X area is negative, yet both factors must stay at 1: the fit is given up for the
    // pair, not for one direction.
    s.at(row::kXShArea) = -1.0f;
    Section out;
    stl::PASTCK(s, 1.0f, out);
    EXPECT_EQ(out.d[6], 1.0f);
    EXPECT_EQ(out.d[7], 1.0f);
    EXPECT_TRUE(said("Shear area X, negative for section name IPE300")) << messages();
}

// Type 3 has no dimensions to derive from, so the count is 0 and the properties come from the
// table or are worked out from its rows.
TEST_F(StlLibraryTest, GeneralSectionTakesTheTabulatedProperties) {
    Slot s;
    s.name = "GEN1";
    s.type = 3;
    s.at(row::kDepth) = 200.0f;
    s.at(row::kBreadth) = 100.0f;
    s.at(row::kArea) = 100.0f;
    s.at(row::kXj) = 50.0f;
    s.at(row::kIx) = 400.0f;
    s.at(row::kIy) = 300.0f;
    s.at(row::kTanA) = 0.1f;
    Section out;
    stl::PASTCK(s, 1.0f, out);
    EXPECT_EQ(out.record, "GBEAMG");
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.p[1], 100.0f);
    EXPECT_EQ(out.p[5], 0.0f);
    // The torsion value is divided by the distance from the centre to a corner, with half sides of
    // 100 and 50: 50 / 111.8 is about 0.447.
    EXPECT_FLOAT_EQ(out.p[6], 50.0f / std::sqrt(50.0f * 50.0f + 100.0f * 100.0f));
    // The bending moduli divide by the half side: 400 / 100 is 4, and 300 / 50 is 6 on the next
    // line.
    EXPECT_FLOAT_EQ(out.p[7], 4.0f);
    EXPECT_FLOAT_EQ(out.p[8], 6.0f);
    EXPECT_TRUE(said("This Indicates unsymmetric section, but IYZ is set to zero.")) << messages();
    // No depth: no section moduli and no division by zero.
    s.at(row::kDepth) = 0.0f;
    // The same Section is used again and still holds 0.447 and 4 from the first call, so the zeros
    // below must be stored and not merely left out.
    stl::PASTCK(s, 1.0f, out);
    EXPECT_EQ(out.p[6], 0.0f);
    EXPECT_EQ(out.p[7], 0.0f);
}

// A section as it is handed to the writer, kept so that what the reader returns can be compared
// with it.
struct Stored {
    std::string name, record;
    std::vector<float> d;
};

// Sections in metres written through the writer, with properties derived
// by the library's own conversion, so the round trip compares like with like.
std::vector<Stored> sample_sections() {
    // Other tests pick sections from this list by index, and the round trip expects the name with
    // a blank at index 1, so the order must be kept.
    return {
        {"HE200A", "GIORH", {0.19f, 0.0065f, 0.2f, 0.01f, 0.2f, 0.01f, 1.0f, 1.0f}},
        {"BOX 100", "GBOX", {0.1f, 0.005f, 0.008f, 0.008f, 0.1f, 1.0f, 1.0f}},
        {"PIPE1", "GPIPE", {0.0f, 0.2f, 0.01f, 1.0f, 1.0f}},
        {"BAR", "GBARM", {0.05f, 0.02f, 0.02f, 1.0f, 1.0f}},
    };
}

// Writes the sections as one library text. The properties are computed from the dimensions first,
// then stored with a factor of 1000, which turns metres into the millimetres of the file.
std::string write_library(const std::vector<Stored>& sections) {
    std::ostringstream os;
    stl::Writer w(os);
    for (const auto& s : sections) {
        std::vector<float> d = s.d;
        SectionProperties p{};
        std::vector<float> props(15, 0.0f);
        int st = -9;
        if (s.record == "GIORH") st = SPIORH(d, p);
        if (s.record == "GBOX") st = SPBOX(d, p);
        if (s.record == "GPIPE") st = SPPIPE(d, p);
        if (s.record == "GBARM") st = SPBARM(d, p);
        EXPECT_EQ(st, kSectionDone) << s.name;
        // The section routines count their results from 0, while the writer expects the area at
        // index 1. The values are therefore moved up by one, and props[0] stays 0.
        for (std::size_t k = 1; k < 15; ++k) props[k] = p[k - 1];
        EXPECT_EQ(w.PAPIST(s.name, s.record, d, props, 1000.0f, false), 0);
    }
    // Sections are gathered in blocks of three, so this last call with the end flag is needed to
    // write a block that is not full. Without it a single section would be missing from the text.
    EXPECT_EQ(w.PAPIST("", "", {}, {}, 1000.0f, true), 0);
    return os.str();
}

TEST_F(StlLibraryTest, BlockLayoutIsFixed) {
    const std::string text = write_library({sample_sections()[2]});
    std::istringstream is(text);
    std::vector<std::string> lines;
    for (std::string l; std::getline(is, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[1], " NAME             PIPE1                                              ");
    // A row is 69 characters wide: 18 for the label and 17 for each of the three columns.
    EXPECT_EQ(lines[1].size(), 69u);
    EXPECT_EQ(lines[5].size(), 69u);
    // With one section stored, the other two columns are still written, with type 0 and zero
    // values.
    EXPECT_EQ(lines[3], " TYPE                            8                0                0 ");
    // The pipe's 0.2 metres appear as 200 millimetres.
    EXPECT_EQ(lines[5], " DEPTH                2.000000E+02     0.000000E+00     0.000000E+00 ");
    EXPECT_EQ(lines[12], " Min Holes                       0                0                0 ");
    EXPECT_EQ(lines[51], "\f");
}

TEST_F(StlLibraryTest, RoundTripThroughTheLibraryKeepsEverySection) {
    const auto sections = sample_sections();
    const std::string text = write_library(sections);
    EXPECT_TRUE(said("BOX_100")) << messages();  // the blank became "_", with a note
    std::istringstream is(text);
    stl::Reader r(is);
    // The reader returns one column per call, 0 for a section and 1 at the end of the text, while
    // -1 would mean damage; the check after the loop tells the last two apart.
    std::vector<Section> back;
    Section s;
    int st = 0;
    while ((st = r.PASTRD(1.0f / 1000.0f, s)) == 0) back.push_back(s);
    EXPECT_EQ(st, 1);
    ASSERT_EQ(back.size(), 6u);  // two blocks, the second with one empty slot... and two
    for (std::size_t k = 0; k < sections.size(); ++k) {
        const auto& want = sections[k];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(back[k].name, k == 1 ? "BOX_100" : want.name);
        EXPECT_EQ(back[k].record, want.record);
        EXPECT_EQ(static_cast<std::size_t>(back[k].count), want.d.size());
        // Shear factors are refitted from the library's shear areas;
        // dimensions come back as written.
        const std::size_t dims = want.record == "GIORH" ? 6 : want.record == "GBOX" ? 5 : 3;
        // The last two values of a record are its shear factors, so the dimensions are 6 of 8 for
        // GIORH, 5 of 7 for GBOX and 3 of 5 for the others.
        for (std::size_t i = 0; i < dims; ++i) EXPECT_NEAR(back[k].d[i], want.d[i], 1e-6f) << i;
        for (std::size_t i = dims; i < want.d.size(); ++i) EXPECT_NEAR(back[k].d[i], want.d[i], 1e-3f) << i;
    }
    // The unused columns of the second block are not skipped by the reader. They come back as
    // general sections without a name, and a caller has to expect them.
    for (std::size_t k = 4; k < 6; ++k) {
        EXPECT_EQ(back[k].name, "");
        EXPECT_EQ(back[k].record, "GBEAMG");
    }
}

TEST_F(StlLibraryTest, UnknownRecordIsRefusedAndNothingStored) {
    std::ostringstream os;
    stl::Writer w(os);
    std::vector<float> d(4, 1.0f), p(15, 0.0f);
    EXPECT_EQ(w.PAPIST("X", "GUSYI", d, p, 1.0f, false), -1);
    EXPECT_TRUE(said("Cardtype GUSYI    not recognised as beam section")) << messages();
    EXPECT_EQ(w.PAPIST("", "", {}, {}, 1.0f, true), 0);
    // The refused section leaves no trace: closing the writer does not even produce a block of
    // empty columns.
    EXPECT_TRUE(os.str().empty());
}

TEST_F(StlLibraryTest, DamagedRowsEndTheReadingWithAReport) {
    struct Case {
        std::string from, to, message;
    };
    const std::string good = write_library({sample_sections()[0]});
    const std::vector<Case> cases = {
        {" 0.000000E+00 \n BREADTH", " \n BREADTH", "Error reading Intergraph STL section file"},
        {"6.500000E+00", "6.5X00000E+00", "Not REAL number on expected place in STL file."},
        // A number beyond the 4-byte range would be kept as an infinity.
        {"6.500000E+00", "6.500000E+41", "Not REAL number on expected place in STL file."},
        {"               1", "             1.5", "Not integer number on expected place in STL file"},
    };
    // Each case damages a fresh copy of the good text, and the first call must already fail. This
    // holds even for the first case, where the missing value belongs to the third column.
    for (const auto& c : cases) {
        std::string text = good;
        const auto at = text.find(c.from);
        // Without this check, a pattern that no longer occurs in the text would make replace throw
        // instead of naming the case.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        std::istringstream is(text);
        stl::Reader r(is);
        Section s;
        EXPECT_EQ(r.PASTRD(1.0f, s), -1) << c.from;
        EXPECT_TRUE(said(c.message)) << c.message << "\n" << messages();
    }
}

TEST_F(StlLibraryTest, ReaderSkipsUnknownLabelsAndAcceptsAbbreviations) {
    std::string text = write_library({sample_sections()[3]});
    // The replacements keep the length of eight characters, so the values stay in their columns
    // and only the label is put to the test.
    text.replace(text.find(" DEPTH  "), 8, " depth  ");
    text.replace(text.find(" BREADTH"), 8, " BREAD  ");
    // The added row has five values instead of three, so it must be passed over by its label
    // without its values being read as columns.
    text.insert(text.find(" WEB THK"), " FOO              1 2 3 4 5\n");
    std::istringstream is(text);
    stl::Reader r(is);
    Section s;
    ASSERT_EQ(r.PASTRD(1.0f / 1000.0f, s), 0) << messages();
    EXPECT_EQ(s.record, "GBARM");
    EXPECT_NEAR(s.d[0], 0.05f, 1e-7f);
    EXPECT_NEAR(s.d[1], 0.02f, 1e-7f);
}

TEST_F(StlLibraryTest, LookupByNameAndByGeometry) {
    auto sections = sample_sections();
    sections.push_back(sections[0]);
    // The two sections of the same name differ in depth, 0.19 against 0.5, which shows which of
    // them the lookup has taken.
    sections.back().d[0] = 0.5f;  // a later section of the same name
    const std::string text = write_library(sections);
    std::istringstream is(text);
    const StlLibrarySettings set{1000.0f, 0.01f, 0.01f};
    Section io;
    std::string found;
    ASSERT_EQ(stl::PAPIVS(is, "HE200A", 7, set, false, io, found), 0) << messages();
    EXPECT_EQ(found, "HE200A");
    EXPECT_NEAR(io.d[0], 0.19f, 1e-6f);  // the first in file order

    // By geometry: the pipe's own dimensions and properties find it under "*".
    Section pipe;
    // This lookup by name fills the section that the next call uses as its search pattern. The
    // same stream serves all the calls, so a search must begin at the top of the text and not
    // where the last one stopped.
    ASSERT_EQ(stl::PAPIVS(is, "PIPE1", 12, set, false, pipe, found), 0);
    ASSERT_EQ(stl::PAPIVS(is, "*", 12, set, true, pipe, found), 0);
    // The name is made from the number 12 passed in, not taken from the PIPE1 entry that matched.
    EXPECT_EQ(found, "S12");
    // The diameter goes from 0.2 to 0.21, a change of 5 % against a tolerance of 0.01.
    pipe.d[1] *= 1.05f;  // beyond the geometry tolerance
    EXPECT_EQ(stl::PAPIVS(is, "*", 12, set, true, pipe, found), 1);
    EXPECT_EQ(found, "");
    EXPECT_TRUE(said("No matching section found on STL file, for section with")) << messages();
    // An unknown name gives the same 1 as a geometry without a match, not the -1 of a damaged
    // file.
    EXPECT_EQ(stl::PAPIVS(is, "NOSUCH", 3, set, false, io, found), 1);
}

}  // namespace
}  // namespace brx::patran::test
