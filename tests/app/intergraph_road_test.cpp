// READ INTERGRAPH and WRITE INTERGRAPH through the program binary in batch,
// with the beam-section library file named in the journal: a neutral file
// read, written with its library, read back and written again gives the
// same cards and the same library; a missing library, a section the
// library lacks and bad packets are reported, the batch run exits with 1
// and the session goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace brx::test {
namespace {

std::string a16(std::string_view s, std::size_t w = 16) {
    std::string out(s);
    out.resize(w, ' ');
    return out;
}

// Nodes 1-4 in a square of side 4; bars 1-3 with properties 1-3, a
// quadrilateral with property 4; property 1 a library section named in the
// file, 2 a prismatic beam, 3 a tube given by its shape, 4 a thickness; a
// node mass, an inertia load and a line load; all of material 1.
std::string model(std::string_view section = "ipe300", std::string_view extra = "") {
    std::string m =
        "25       0       0       1       0       0       0       0       0\n"
        "IG MODEL\n"
        "26       0       0       1       4       4       0       0       0\n"
        "Mon Dec 14 17:44:54 2026\n";
    const char* const xyz[] = {
        " 0.000000000E+00 0.000000000E+00 0.000000000E+00", " 0.400000000E+01 0.000000000E+00 0.000000000E+00",
        " 0.400000000E+01 0.400000000E+01 0.000000000E+00", " 0.000000000E+00 0.400000000E+01 0.000000000E+00"};
    for (int n = 1; n <= 4; ++n)
        m += " 1       " + std::to_string(n) + "       0       2       0       0       0       0       0\n" +
             xyz[n - 1] + "\n1G       6       0       0  000000\n";
    const char* const bars[] = {"       1       2", "       2       3", "       3       4"};
    for (int e = 1; e <= 3; ++e)
        m += " 2       " + std::to_string(e) + "       2       2       0       0       0       0       0\n" +
             "       2       0       " + std::to_string(e) +
             "       0 0.000000000E+00 0.000000000E+00 0.100000000E+01\n" + bars[e - 1] +
             "       0       0       0       0       0       0       0       0\n";
    m += " 2       4       4       2       0       0       0       0       0\n"
         "       4       0       4       0 0.000000000E+00 0.000000000E+00 0.000000000E+00\n"
         "       1       2       3       4\n";
    // Material 1, steel: 95 reals on 19 cards (density value 2, Young's
    // modulus value 27, Poisson's ratio value 30), then the 96th and the name.
    m += " 3       1       1      20       0       0       0       0       0\n";
    for (int card = 0; card < 19; ++card) {
        for (int k = 5 * card + 1; k <= 5 * card + 5; ++k)
            m += k == 2    ? " 0.785000000E+04"
                 : k == 27 ? " 0.210000000E+12"
                 : k == 30 ? " 0.300000000E+00"
                           : " 0.000000000E+00";
        m += "\n";
    }
    m += " 0.000000000E+00STEEL\n";
    m += " 4       1       1       1       2       0       0       0       1\n" + a16("lib", 32) + a16(section) + "\n";
    m += " 4       2       1       6       2       0       0       0       0\n"
         " 0.100000000E-01 0.200000000E-04 0.300000000E-04 0.000000000E+00 0.000000000E+00\n"
         "PRISM           AREA             0.400000000E-02 0.500000000E-02 0.000000000E+00\n"
         " 0.000000000E+00                 0.000000000E+00 0.000000000E+00 0.000000000E+00\n"
         " 0.000000000E+00 0.000000000E+00 0.000000000E+00 0.000000000E+00 0.000000000E+00\n"
         " 0.100000000E-05 0.000000000E+00 0.000000000E+00 0.000000000E+00 0.000000000E+00\n"
         " 0.000000000E+00 0.000000000E+00 0.000000000E+00\n";
    m += " 4       3       1       2       2       0       0       0       2\n"
         "TUBE            R                0.200000000E+00 0.100000000E-01 0.000000000E+00\n"
         " 0.000000000E+00\n";
    m += " 4       4       1       1       4       0       0       0       3\n"
         " 0.200000000E-01 0.000000000E+00 0.000000000E+00 0.000000000E+00PLATE\n";
    m += std::string(extra);
    m += "90       0       1       2       0       0       0       0       0\n"
         "       0 0.000000000E+00 0.000000000E+00 0.000000000E+00\n"
         " 0.200000000E+01 0.000000000E+00 0.000000000E+00-0.981000000E+01\n"
         "92       0       2       2       0       0       0       0       0\n"
         " 0.100000000E+01 0.200000000E+01 0.300000000E+01 0.400000000E+01 0.500000000E+01\n"
         " 0.600000000E+01 0.000000000E+00 0.000000000E+00 0.000000000E+00\n"
         "93       1       1       3       0       0       0       0       0\n"
         "000000000000000000 0\n"
         "Z               GLO             REL             PT\n"
         "-0.100000000E+01-0.200000000E+01 0.250000000E+00 0.750000000E+00\n"
         "99       0       0       1       0       0       0       0       0\n";
    return m;
}

// A library of one block: IPE300 in millimetres.
std::string library() {
    const char* const rows[] = {"DEPTH",
                                "BREADTH",
                                "WEB THK",
                                "AREA XSEC",
                                "FLG THK",
                                "K",
                                "FILLET R",
                                "Min Holes",
                                "Max Holes",
                                "BTF",
                                "Fy'",
                                "DTW",
                                "Fy'''",
                                "R(F+.3W)",
                                "D/Af",
                                "RI",
                                "NT",
                                "IX",
                                "SX",
                                "RX",
                                "IY",
                                "SY",
                                "RY",
                                "XJ",
                                "ZX",
                                "ZY",
                                "X SH CENTR",
                                "Y SH CENTR",
                                "X CENTROID",
                                "Y CENTROID",
                                "QXX",
                                "QYY",
                                "RZ",
                                "MAX PRINCIPAL I",
                                "MIN PRINCIPAL I",
                                "I POLAR",
                                "PROJ WIDTH",
                                "PROJ DEPTH",
                                "PERIMETER",
                                "AVAILABLE",
                                "BUILT UP",
                                "X SH AREA",
                                "Y SH AREA",
                                "TAN A",
                                "BACK SPACING",
                                "WARP. CONST."};
    const std::vector<std::pair<std::string, std::string>> values = {
        {"DEPTH", "3.000000E+02"},    {"BREADTH", "1.500000E+02"},   {"WEB THK", "7.100000E+00"},
        {"FLG THK", "1.070000E+01"},  {"AREA XSEC", "5.381000E+03"}, {"IX", "8.356000E+07"},
        {"IY", "6.040000E+06"},       {"XJ", "2.010000E+05"},        {"X SH AREA", "2.000000E+03"},
        {"Y SH AREA", "3.000000E+03"}};
    std::string t = " \n " + a16("NAME") + " " + a16("IPE300") + " " + a16("") + " " + a16("") + " \n \n " +
                    a16("TYPE") + "                1                0                0 \n \n";
    for (const char* r : rows) {
        std::string v = "0.000000E+00";
        for (const auto& [k, x] : values)
            if (k == r) v = x;
        t += " " + a16(r) + "     " + v + "     0.000000E+00     0.000000E+00 \n";
    }
    return t + "\f\n";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t e = text.find('\n', at);
        out.push_back(text.substr(at, e == std::string::npos ? std::string::npos : e - at));
        if (e == std::string::npos) break;
        at = e + 1;
    }
    return out;
}

RunResult batch(const TempDir& dir, const std::string& commands) {
    write_file(dir.file("cmds.JNL"), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
}

// READ INTERGRAPH of FILE with library LIB and its status, one load case.
std::string read(std::string_view file, std::string_view lib, std::string_view status = "READ") {
    return " READ INTERGRAPH ' ' " + std::string(file) + " ' ' " + std::string(lib) + " " + std::string(status) +
           " METRES 0.01 0.01 1 SUPER SPEC\n 1 NORMAL MID-SURFACE\n END\n";
}
std::string write(std::string_view file, std::string_view lib, std::string_view status = "WRITE") {
    return " WRITE INTERGRAPH ' ' " + std::string(file) + " ' ' " + std::string(lib) + " " + std::string(status) +
           " METRES 0.01 0.01 1 0\n";
}

TEST(IntergraphRoad, ReadWriteReadWriteKeepsCardsAndLibrary) {
    TempDir dir;
    write_file(dir.file("model.IRM"), model());
    write_file(dir.file("lib.STL"), library());
    const RunResult r =
        batch(dir, read("model", "lib") + write("one", "lib1") + read("one", "lib1") + write("two", "lib2"));
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("Translation to INTERGRAPH completed"), std::string::npos) << r.out;
    auto one = lines_of(read_file(dir.file("one.IRM")));
    auto two = lines_of(read_file(dir.file("two.IRM")));
    ASSERT_GE(one.size(), 40u);
    ASSERT_EQ(one.size(), two.size());
    one[3].clear();  // the summary card carries the time of writing
    two[3].clear();
    for (std::string& l : two)  // the packets name their own library file
        if (l.rfind("lib2 ", 0) == 0) l.replace(0, 4, "lib1");
    EXPECT_EQ(one, two);
    // The library again, up to the last digit of a fitted shear area.
    const std::string lib1 = read_file(dir.file("lib1.STL"));
    const auto l1 = lines_of(lib1), l2 = lines_of(read_file(dir.file("lib2.STL")));
    ASSERT_EQ(l1.size(), l2.size());
    for (std::size_t k = 0; k < l1.size(); ++k) {
        if (l1[k] == l2[k]) continue;
        ASSERT_EQ(l1[k].substr(0, 18), l2[k].substr(0, 18)) << k;
        std::istringstream a(l1[k].substr(18)), b(l2[k].substr(18));
        double x = 0, y = 0;
        while (a >> x && b >> y) EXPECT_NEAR(x, y, 1e-5 * std::fabs(x)) << l1[k] << " | " << l2[k];
    }
    EXPECT_NE(lib1.find(" NAME             TUBE             IPE300 "), std::string::npos) << lib1;
    // The packets name the sections of the library and the library file.
    const std::string text = read_file(dir.file("one.IRM"));
    EXPECT_NE(text.find("lib1                            IPE300"), std::string::npos) << text;
    EXPECT_NE(text.find("lib1                            TUBE"), std::string::npos) << text;
    EXPECT_NE(text.find("92       0       2       2"), std::string::npos) << text;  // the node mass
}

TEST(IntergraphRoad, LibraryAnswersAreJournaled) {
    TempDir dir;
    write_file(dir.file("model.IRM"), model());
    write_file(dir.file("lib.STL"), library());
    const RunResult r = batch(dir, read("model", "lib"));
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string jnl = read_file(dir.file("session.JNL"));
    EXPECT_NE(jnl.find("lib"), std::string::npos) << jnl;
    EXPECT_NE(jnl.find("METRES"), std::string::npos) << jnl;
}

TEST(IntergraphRoad, BadLibrariesAndPacketsAreReportedAndTheSessionGoesOn) {
    struct Case {
        const char* what;
        std::string commands;
        std::string file;
        const char* message;
        bool read_fails;
        // 1; 3 for a read that completed and listed what it left out.
        int exit_code = 1;
    };
    const std::string bad_packet =
        " 4       5       1       1       2       0       0       0       0\n"
        " 0.100000000E-01 0.000000000E+00 0.000000000E+00\n";
    const std::string huge_case =
        "93       1   99999       3       0       0       0       0       0\n"
        "000000000000000000 0\nZ               GLO             REL             D\n"
        " 0.100000000E+01\n";
    const Case cases[] = {
        // The dialogue ends at the library: nothing more is asked.
        {"missing library", " READ INTERGRAPH ' ' bad ' ' nolib READ METRES 0.01 0.01\n", model(),
         "FILE NAME = nolib.STL", true},
        {"library not made", write("bad", "nodir/lib", "WRITE"), model(), "FILE NAME = nodir/lib.STL", false},
        {"section not in the library", read("bad", "lib"), model("HEB200"), "No matching section found on STL file",
         false, 3},
        {"malformed property packet", read("bad", "lib"), model("ipe300", bad_packet),
         "Wrong number of data cards in packet  4", true},
        {"huge load case", read("bad", "lib"), model("ipe300", huge_case), "is greater than limit of", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("model.IRM"), model());
        write_file(dir.file("bad.IRM"), c.file);
        write_file(dir.file("lib.STL"), library());
        const RunResult r = batch(dir, read("model", "lib") + c.commands + write("after", "lafter") +
                                           read("model", "lib") + write("again", "lagain"));
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << r.out;
        // A failed READ leaves the data read before: the WRITE after it
        // writes them, as the WRITE after the good READ again does.
        EXPECT_EQ(r.out.find("No input data read"), std::string::npos) << c.what << r.out;
        if (c.read_fails) {
            // The same but for the date line and the library's name.
            const auto model_of = [](std::string t, const std::string& library) {
                for (std::size_t at = t.find(library); at != std::string::npos; at = t.find(library, at))
                    t.replace(at, library.size(), "LIBRARY");
                return without_date_line(t);
            };
            EXPECT_EQ(model_of(read_file(dir.file("after.IRM")), "lafter"),
                      model_of(read_file(dir.file("again.IRM")), "lagain"))
                << c.what << r.out;
        }
        EXPECT_EQ(read_file(dir.file("lib.STL")), library()) << c.what;
        EXPECT_TRUE(std::filesystem::exists(dir.file("again.IRM"))) << c.what << r.out;
        EXPECT_TRUE(std::filesystem::exists(dir.file("lagain.STL"))) << c.what << r.out;
        if (c.commands.find("nodir") != std::string::npos) {
            // No neutral file is written without its library: the file there stays.
            EXPECT_EQ(read_file(dir.file("bad.IRM")), c.file);
        }
    }
}

// A number of the library that is not one (NaN, an infinity) is reported
// with the library's own lines, which name the section translated last, and
// by nothing that speaks of an unknown error code.
TEST(IntergraphRoad, ANumberThatIsNotOneInTheLibraryIsReportedAsSuch) {
    for (const char* bad : {"NaN", "Inf", "-Inf"}) {
        SCOPED_TRACE(bad);
        TempDir dir;
        write_file(dir.file("model.IRM"), model());
        std::string lib = library();
        const std::size_t at = lib.find("5.381000E+03");
        ASSERT_NE(at, std::string::npos);
        lib.replace(at, 12, std::string(12 - std::string(bad).size(), ' ') + bad);
        write_file(dir.file("lib.STL"), lib);
        const RunResult r = batch(dir, read("model", "lib"));
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_NE(r.out.find("Not REAL number on expected place in STL file"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Error reading Intergraph STL section file"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("No error message with code"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace brx::test
