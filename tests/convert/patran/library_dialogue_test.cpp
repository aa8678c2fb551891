// The beam-section library dialogue of READ and WRITE INTERGRAPH: the
// settings it fills, the file it opens or makes, what it says when the file
// cannot be opened, and an abort that changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cmdinput/cmdinput.h"
#include "convert/patran/internal/intergraph.h"
#include "convert/patran/internal/state.h"
#include "convert/patran/patran.h"
#include "platform/recio.h"
#include "tests/cmdinput/session.h"

namespace brx::patran::test {
namespace {

// Collects what one run of the dialogue gives back, with the fixed-width texts already trimmed, so
// that the tests can compare plain strings.
struct Answers {
    int istat = 0;
    StlLibrarySettings rec{};
    std::string status, prefix, name;
};

// Plays a typed script through PASTLF. The state is reset first, so a test that calls this twice
// does not carry library settings over. The script answers in the order prefix, name, status,
// units and two tolerances, one line per answer.
Answers dialogue(brx::test::CommandSession& s, const std::string& typed) {
    s.terminal(typed);
    reset_patran();
    Answers a;
    // The prefix goes in as the session directory and the name as "model"; an empty answer keeps
    // such a default, which is why the scripts begin with an empty line.
    FixedText prefix(260, s.file("")), name(260, "model"), status(8);
    PASTLF(kLibraryUnit, prefix, name, status, a.rec, a.istat);
    a.status = std::string(status.trimmed());
    a.prefix = std::string(prefix.trimmed());
    a.name = std::string(name.trimmed());
    return a;
}

TEST(LibraryDialogue, NoneFillsTheSettingsAndOpensNothing) {
    brx::test::CommandSession s("");
    const Answers a = dialogue(s, "\nlib\nNONE\nINCHES\n0.02\n0.03\n");
    EXPECT_EQ(a.istat, 0) << s.screen();
    EXPECT_EQ(a.status, "NONE");
    EXPECT_EQ(a.name, "lib");
    EXPECT_EQ(a.prefix, s.file(""));  // the default prefix kept
    EXPECT_FLOAT_EQ(a.rec.length_factor, 25.4f);
    EXPECT_FLOAT_EQ(a.rec.tolerance1, 0.02f);
    EXPECT_FLOAT_EQ(a.rec.tolerance2, 0.03f);
    EXPECT_FALSE(recio::is_open(kLibraryUnit));
    EXPECT_EQ(library_file().status, "NONE");
}

TEST(LibraryDialogue, UnitsGiveTheirLengthFactors) {
    // The factor is the number of millimetres in the unit, so a foot gives 304.8. An empty answer
    // gives the same 1000 as METRES.
    const std::pair<const char*, float> cases[] = {
        {"METRES", 1000.0f}, {"MILLI-METRES", 1.0f}, {"INCHES", 25.4f}, {"FEET", 304.8f}, {"", 1000.0f}};
    for (const auto& [unit, factor] : cases) {
        brx::test::CommandSession s("");
        // The two empty lines at the end leave the tolerances at their default of 0.01.
        const Answers a = dialogue(s, std::string("\nlib\nNONE\n") + unit + "\n\n\n");
        EXPECT_EQ(a.istat, 0) << unit << s.screen();
        EXPECT_FLOAT_EQ(a.rec.length_factor, factor) << unit;
        EXPECT_FLOAT_EQ(a.rec.tolerance1, 0.01f) << unit;
    }
}

TEST(LibraryDialogue, MissingLibraryIsReportedWithItsName) {
    brx::test::CommandSession s("");
    const Answers a = dialogue(s, "\nnolib\nREAD\nMETRES\n0.01\n0.01\n");
    EXPECT_EQ(a.istat, -1);
    // The typed name "nolib" is reported as the full path, with the prefix in front and ".STL"
    // added.
    EXPECT_NE(s.screen().find("FILE NAME = " + s.file("nolib.STL")), std::string::npos) << s.screen();
    EXPECT_FALSE(recio::is_open(kLibraryUnit));
}

TEST(LibraryDialogue, ReadLibraryIsTakenWholeAndWrittenLibraryMadeAtTheClose) {
    brx::test::CommandSession s("");
    brx::test::write_file(s.file("Lib.STL"), " \n NAME             A1\n");
    Answers a = dialogue(s, "\nLib\nREAD\nMETRES\n0.01\n0.01\n");
    ASSERT_EQ(a.istat, 0) << s.screen();
    EXPECT_EQ(a.name, "Lib");  // the case of a file name is kept
    EXPECT_EQ(library_file().text, " \n NAME             A1\n");
    EXPECT_EQ(close_library(false), 0);
    EXPECT_TRUE(std::filesystem::exists(s.file("Lib.STL")));  // a library read is never dropped

    a = dialogue(s, "\nout\nWRITE\nMETRES\n0.01\n0.01\n");
    ASSERT_EQ(a.istat, 0) << s.screen();
    // The 0.2 is in metres; with the METRES factor of 1000 it must appear as 200 in the DEPTH row
    // below.
    std::array<float, 5> d = {0.0f, 0.2f, 0.01f, 1.0f, 1.0f};
    std::array<float, 15> p{};
    ASSERT_EQ(library_store("P1", "GPIPE", d, p, false), 0);
    EXPECT_EQ(close_library(true), 0);
    // The file is read only after close_library(true), because the sections are written out at the
    // close.
    const std::string text = brx::test::read_file(s.file("out.STL"));
    EXPECT_NE(text.find(" NAME             P1  "), std::string::npos) << text;
    EXPECT_NE(text.find(" DEPTH                2.000000E+02"), std::string::npos) << text;
    EXPECT_FALSE(recio::is_open(kLibraryUnit));
}

TEST(LibraryDialogue, AbortChangesNothing) {
    brx::test::CommandSession s("");
    // The ".." stands where the status is asked, after the name has been accepted. As istat stays
    // 0, the caller can tell the abort only by TRMNAT().
    const Answers a = dialogue(s, "\nlib\n..\n");
    EXPECT_EQ(a.istat, 0);
    EXPECT_TRUE(TRMNAT());
    EXPECT_EQ(library_file().status, "NONE");
    EXPECT_FALSE(recio::is_open(kLibraryUnit));
}

}  // namespace
}  // namespace brx::patran::test
