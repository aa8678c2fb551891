// SET and PRINT through the program binary, in batch from a command input
// file and at the terminal: result-case selection with its listing, new and
// extension working files, the command input file of "#", and what PRINT
// lists of a small model with result cases, load cases, sets and history.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/recio.h"
#include "resultdata/toolkit.h"
#include "tests/cmdinput/session.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

struct Rec {
    std::string name;
    std::vector<float> v;
    std::vector<std::string_view> texts = {};
};

// A record whose first field is its number of fields (its word count in the
// working file).
std::vector<float> nf(std::vector<float> v) {
    v.insert(v.begin(), static_cast<float>(v.size() + 1));
    return v;
}

// A model with five result cases (internal number 4 missing, one with
// attributes, two combinations of which one has no definition), two named
// load cases, a set name, a history record and load records.
std::vector<Rec> model() {
    return {
        {"DATE", {1, 0, 2, 72}, {"CREATED BY THE SELECTION TEST", "SECOND HISTORY LINE"}},
        {"IDENT", {1, 1, 0, 0}},
        {"GNODE", {11, 1, 6, 0}},
        {"GNODE", {12, 2, 6, 0}},
        {"TDLOAD", {4, 1, 109, 111}, {"Dead load", "self weight"}},
        {"TDLOAD", {4, 3, 109, 0}, {"Live load"}},
        {"BNLOAD", {1, 0, 0, 0, 2, 6, 100, 0}},
        {"BNLOAD", {3, 0, 0, 0, 1, 6, 0, -50}},
        {"TDSETNAM", {4, 1, 104, 0}, {"DECK"}},
        {"RDRESREF", nf({1, 1, 10, 0, 0, 0})},
        {"RDRESREF", nf({2, 1, 20, 2, 1, 2, 5, 1, 0.5f, 1, 7, 2.5f})},
        {"RDRESREF", nf({3, 1, 20, 2, 1, 1, 5, 2, 1.5f})},
        {"RDRESREF", nf({5, 2, 10, 0, 0, 0})},
        {"RDRESREF", nf({6, 1, 30, 100, 0, 0})},
        {"RDRESREF", nf({7, 1, 40, 109, 0, 0})},
        {"RDRESREF", nf({8, 1000, 50, 0, 0, 0})},
        {"TDRESREF", {4, 1, 111, 110}, {"Static wind", "first case"}},
        {"RDRESCMB", nf({6, 0, 2, 1, 2.0f, 0, 5, 1.5f, 3.1415927f})},
    };
}

void write_records(const std::string& path, const std::vector<Rec>& recs) {
    recio::OpenSpec s;
    s.file = path;
    s.status = recio::OpenStatus::Replace;
    ASSERT_EQ(recio::open(60, s), 0);
    int nrec = 0, iostat = 0;
    for (const Rec& r : recs) {
        PUTIFR(60, 1, r.name, r.v, static_cast<int>(r.v.size()), r.texts, nrec, iostat);
        ASSERT_EQ(iostat, 0) << r.name;
    }
    EXPECT_EQ(recio::close(60), 0);
    const std::string zeros = "            0.00            0.00            0.00\n";
    write_file(path, read_file(path) + "IEND                1.00" + zeros + "IEND                2.00" + zeros);
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

RunResult batch(const TempDir& dir, const std::string& commands) {
    write_file(dir.file("cmds.JNL"), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
}

constexpr const char* kRead = " READ KIF-FORMATTED ' ' model ALL\n";

TEST(SetPrint, SelectionByNumbersRangesAndAttributesIsPrinted) {
    TempDir dir;
    write_records(dir.file("model.KIF"), model());
    const RunResult r = batch(dir, std::string(kRead) +
                                       " SET VIMBRAL-SELECTION RESULTCASE 10 ALL ALL GROUP 20 30 10 WAVE-D 2 1"
                                       " END END END\n"
                                       " PRINT VIMBRAL-SELECTION\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // 10 in any run (two records), 20 and 30 in run 1 through wave direction 2.
    EXPECT_TRUE(has(r.out, "Selection  1 Resultcase   10 Occurrence        0  Run   -1")) << r.out;
    EXPECT_TRUE(has(r.out, "RESULTCASE     10 Occurrence       -1 Run   -1 IRES      1")) << r.out;
    EXPECT_TRUE(has(r.out, "RESULTCASE     20 Occurrence  5000002 Run    1 IRES      3")) << r.out;
    // 30 has no attributes: it answers any occurrence.
    EXPECT_TRUE(has(r.out, "RESULTCASE     30 Occurrence  5000002 Run    1 IRES      6")) << r.out;
    EXPECT_TRUE(has(r.out, "RESULTCASE     10 Occurrence       -1 Run    2 IRES      5")) << r.out;
    EXPECT_FALSE(has(r.out, "not found.")) << r.out;
    // The result type lists with their defaults.
    EXPECT_TRUE(has(r.out, "GAUSSIAN: G-STRESS P-STRESS B-STRESS G-FORCE  G-STRAIN")) << r.out;
    EXPECT_TRUE(has(r.out, "          S-FORCE")) << r.out;
    EXPECT_TRUE(has(r.out, "ELEMENT : G-STRESS G-FORCE  G-STRAIN S-FORCE")) << r.out;
    EXPECT_TRUE(has(r.out, "NODAL   : DISPLACE G-STRESS")) << r.out;
}

TEST(SetPrint, UnknownResultCaseAndZeroIncrementFailTheBatchRun) {
    struct Case {
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {" SET VIMBRAL-SELECTION RESULTCASE 77 ALL ALL END END END\n",
         "Resultcase     77 Occurrence       -1 Run   -1 not found."},
        {" SET VIMBRAL-SELECTION RESULTCASE GROUP 10 20 0 ALL ALL END END END\n",
         "ZERO VALUE UNSUITABLE, PLEASE RESPECIFY."},
        {" SET VIMBRAL-SELECTION RESULTCASE 0 ALL ALL END END END\n", "ILLEGAL (NON-POSITIVE) VALUE :"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_records(dir.file("model.KIF"), model());
        const RunResult r = batch(
            dir, std::string(" OPEN KIN ' ' work NEW\n") + kRead + c.command + " WRITE KIF-FORMATTED ' ' after ALL\n");
        EXPECT_EQ(r.exit_code, 1) << c.command << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << c.command << r.out;
        // The working file kept what it held.
        const RunResult again = batch(dir, " OPEN KIN ' ' work OLD READ\n PRINT RESULTCASES EXCL ALL\n");
        EXPECT_TRUE(has(again.out, "Basic:     10 !   2 ! Real    ! Static linear")) << again.out;
    }
}

// A group over a range of numbers that the file mostly lacks: its first
// entries and the misses are named, the rest counted; the log stays short.
TEST(SetPrint, LongGroupIsShownByItsFirstEntriesAndCounts) {
    TempDir dir;
    write_records(dir.file("model.KIF"), model());
    const RunResult r =
        batch(dir, std::string(kRead) + " SET VIMBRAL-SELECTION RESULTCASE GROUP 1 400 1 ALL ALL END END END\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const auto count = [&](const std::string& what) { return times_in(r.out, what); };
    // 10, 20, 30, 40 and 50 are there: 395 numbers are not.
    EXPECT_EQ(count("not found."), 5u) << r.out;
    EXPECT_TRUE(has(r.out, "Resultcase      1 Occurrence       -1 Run   -1 not found.")) << r.out;
    EXPECT_TRUE(has(r.out, "    395 SELECTIONS NOT FOUND IN ALL, THE FIRST  5 NAMED ABOVE.")) << r.out;
    EXPECT_EQ(count("Selection "), 5u) << r.out;
    EXPECT_TRUE(has(r.out, "    400 SELECTIONS STORED BY THE GROUP, THE FIRST  5 SHOWN.")) << r.out;
    EXPECT_LT(r.out.size(), 20000u) << r.out;
}

TEST(SetPrint, PrintListsWhatTheWorkingFileHolds) {
    TempDir dir;
    write_records(dir.file("model.KIF"), model());
    const RunResult r = batch(dir, std::string(kRead) +
                                       " PRINT RESULTCASES INCLUDING-ATTRIBUTES ALL\n"
                                       " PRINT LOADCASES ALL\n"
                                       " PRINT HISTORY ALL\n"
                                       " PRINT SET-NAMES ALL\n"
                                       " PRINT RECORD BNLOAD ALL\n"
                                       " PRINT SUPERELEMENTS\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::vector<std::string> expected = {
        "       RESULT ! RUN ! TYPE    ! ANALYSIS TYPE",
        std::string(62, '-'),
        "Name : Static wind",
        "Text : first case",
        "Basic:     10 !   1 ! Real    ! Static linear",
        "Basic:     20 !   1 ! Complex ! Forced linear harmonic (F-dom)",
        "            Wave direction           =",
        "(NO:     1)",
        "            Response frequency       =",
        "(NO:     7)",
        "Basic:     10 !   2 ! Real    ! Static linear",
        "Comb.:     30 !   1 ! Real    ! Static linear",
        "            Contribution        1 Factor",
        "            Contribution        5 Factor",
        "Comb.:     40 !   1 ! Real    ! Linear Buckling",
        "            Contribution not defined.",
        "Basic:     50 ! *** ! Real    ! Static linear",  // a run that does not fit its field
        "     LLC  Name & text",
        "LLC:       1 Name:  Dead load",
        "Text:  self weight",
        "LLC:       3 Name:  Live load",
        "CREATED BY THE SELECTION TEST",
        "SECOND HISTORY LINE",
        "DECK",
        "BNLOAD",
        "       2 RECORDS OF BNLOAD",
    };
    for (const std::string& e : expected) EXPECT_TRUE(has(r.out, e)) << e << "\n" << r.out;
    // The factor and the phase angle in degrees.
    EXPECT_TRUE(has(r.out, "Contribution        5 Factor   1.50       180.")) << r.out;
    // The listing shows a missing contribution with two stars, and the run
    // still ends with 0: PRINT shows the file's data as they are (the README
    // says so beside its exit codes).
    EXPECT_TRUE(has(r.out, "**             Contribution not defined.")) << r.out;
    // Nothing of PRINT reaches the journal.
    EXPECT_FALSE(has(read_file(dir.file("session.JNL")), "PRINT"));
}

// A working file with one damaged record (the word count of the last result
// case's RDRESREF record zeroed): PRINT reports it, ends, and the session
// goes on.
TEST(SetPrint, DamagedRecordDuringPrint) {
    TempDir dir;
    write_records(dir.file("model.KIF"), model());
    const RunResult made = batch(dir, std::string(" OPEN KIN ' ' work NEW\n") + kRead);
    ASSERT_EQ(made.exit_code, 0) << made.out;
    std::string bytes = read_file(dir.file("work.KIN"));
    // Words 4 and 5 of that record: 40 and 109 as 4-byte reals.
    const float pattern[2] = {40.0f, 109.0f};
    const std::string needle(reinterpret_cast<const char*>(pattern), sizeof pattern);
    const std::size_t at = bytes.find(needle);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(at, 12u);
    const float zero = 0.0f;
    bytes.replace(at - 12, 4, std::string(reinterpret_cast<const char*>(&zero), 4));
    write_file(dir.file("work.KIN"), bytes);
    const RunResult r = batch(dir,
                              " OPEN KIN ' ' work OLD READ\n PRINT RESULTCASES INCL ALL\n"
                              " OPEN KIN ' ' after NEW\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    // The records before it are listed, then the report.
    EXPECT_TRUE(has(r.out, "Comb.:     30 !   1 ! Real    ! Static linear")) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR READING RDRESREF, PRINT COMMAND ENDED:")) << r.out;
    EXPECT_TRUE(has(r.out, "Record is empty or destroyed.")) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("after.KIN"))) << r.out;
}

// A top level with two superelements below it, each in a first-level file:
// PRINT goes through the superelements chosen.
TEST(SetPrint, PrintOverTwoSuperelements) {
    TempDir dir;
    write_records(dir.file("top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                        {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                        {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                        {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}});
    write_records(dir.file("R2H2.KIF"), model());
    write_records(dir.file("R3H3.KIF"), {{"DATE", {1, 0, 1, 72}, {"THIRD SUPERELEMENT"}},
                                         {"IDENT", {1, 1, 0, 0}},
                                         {"RDRESREF", nf({9, 4, 99, 6, 0, 0})}});
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' top ALL\n"
                              " PRINT RESULTCASES EXCL 1 2 END\n"
                              " PRINT HISTORY 2 END\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Basic:     20 !   1 ! Complex ! Forced linear harmonic (F-dom)")) << r.out;
    EXPECT_TRUE(has(r.out, "Basic:     99 !   4 ! Real    ! Quasi-static linear")) << r.out;
    EXPECT_TRUE(has(r.out, "REFERENCE        3")) << r.out;
    EXPECT_TRUE(has(r.out, "THIRD SUPERELEMENT")) << r.out;
    EXPECT_FALSE(has(r.out, "CREATED BY THE SELECTION TEST")) << r.out;
}

TEST(SetPrint, PrintWithoutAttributesAndWithoutData) {
    TempDir dir;
    write_records(dir.file("model.KIF"), model());
    const RunResult none = batch(dir, " PRINT RESULTCASES EXCL ALL\n PRINT VIMBRAL-SELECTION\n");
    EXPECT_EQ(none.exit_code, 1) << none.out;
    EXPECT_TRUE(has(none.out, "ERROR: NO INPUT DATA READ.")) << none.out;
    EXPECT_TRUE(has(none.out, "NODAL   : DISPLACE G-STRESS")) << none.out;
    const RunResult r = batch(dir, std::string(kRead) + " PRINT RESULTCASES EXCLUDING-ATTRIBUTES ALL\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Name : Static wind")) << r.out;
    EXPECT_FALSE(has(r.out, "Text : first case")) << r.out;
    EXPECT_FALSE(has(r.out, "Wave direction")) << r.out;
    EXPECT_FALSE(has(r.out, "Contribution")) << r.out;
}

TEST(SetPrint, NewPermanentWorkingFile) {
    TempDir dir;
    write_records(dir.file("model.KIF"), model());
    const RunResult r = batch(dir, std::string(kRead) +
                                       " SET PERMANENT-WORKING-FILE ' ' fresh END\n"
                                       " WRITE KIF-FORMATTED ' ' out ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;  // WRITE refused: no data read
    EXPECT_TRUE(has(r.out, "NEW (EMPTY) WORKING FILE OPENED.")) << r.out;
    EXPECT_TRUE(has(r.out, "NEXT STEP: USE 'READ' COMMAND.")) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR: No input data read, use READ command.")) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("fresh.KIN")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.KIF")));
}

TEST(SetPrint, WorkingFileThatCannotBeCreatedKeepsTheOldOne) {
    TempDir dir;
    write_records(dir.file("model.KIF"), model());
    const RunResult r = batch(dir, std::string(kRead) +
                                       " SET PERMANENT-WORKING-FILE no/such/folder/ fresh END\n"
                                       " WRITE KIF-FORMATTED ' ' out ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR CREATING FILE, STATUS=")) << r.out;
    // The session went on with the data it had.
    EXPECT_TRUE(std::filesystem::exists(dir.file("out.KIF"))) << r.out;
    EXPECT_TRUE(has(read_file(dir.file("out.KIF")), "RDRESREF"));
}

TEST(SetPrint, ExtensionWorkingFile) {
    TempDir dir;
    const RunResult r = batch(dir,
                              " OPEN KIN ' ' work NEW\n"
                              " SET EXTENSION-WORKING-FILE ' ' more 800000 END\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "EXTENSION WORKING FILE OPENED.")) << r.out;
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("more", 0) == 0) found = true;
    EXPECT_TRUE(found);
    const RunResult bad = batch(dir,
                                " OPEN KIN ' ' work2 NEW\n"
                                " SET EXTENSION-WORKING-FILE no/such/ more 800000 END\n");
    EXPECT_EQ(bad.exit_code, 1) << bad.out;
    EXPECT_TRUE(has(bad.out, "ERROR CREATING FILE, STATUS=")) << bad.out;
}

TEST(SetPrint, CommandInputFileForHash) {
    TempDir dir;
    write_file(dir.file("sub.JNL"), " OPEN KIN ' ' fromsub NEW\n");
    // At the terminal.
    const RunResult r = run_brendax({"/PREFIX=NONE"}, dir.path(),
                                    "SET COMMAND-INPUT-FILE ' ' sub\nEND\n#\nALL\nOPEN KIN ' ' after NEW\nEXIT\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("fromsub.KIN"))) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("after.KIN"))) << r.out;
    // In batch, from the command input file of the command line.
    std::filesystem::remove(dir.file("fromsub.KIN"));
    const RunResult b = batch(dir, " SET COMMAND-INPUT-FILE ' ' sub END\n # ALL\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("fromsub.KIN"))) << b.out;
    // The sub-command is not journaled.
    EXPECT_FALSE(has(read_file(dir.file("session.JNL")), "COMMAND-INPUT-FILE")) << read_file(dir.file("session.JNL"));
    // A file that does not exist: "#" stays refused.
    const RunResult missing = batch(dir, " SET COMMAND-INPUT-FILE ' ' nosuch END\n # ALL\n");
    EXPECT_EQ(missing.exit_code, 1) << missing.out;
    EXPECT_TRUE(has(missing.out, "FILE NAME = nosuch.JNL")) << missing.out;
    EXPECT_TRUE(has(missing.out, "NO COMMAND-FILE OPEN,")) << missing.out;
}

TEST(SetPrint, LayerAndResultTypeSelections) {
    TempDir dir;
    const RunResult r = batch(dir,
                              " SET VIMBRAL-SELECTION GAUSSIAN G-STRAIN OFF G-STRAIN ON END"
                              " ELEMENT S-LOAD ON END NODAL DEFAULT-SELECTION END END END\n"
                              " PRINT VIMBRAL-SELECTION\n"
                              " SET VIMBRAL-SELECTION SANDWICH-LAYERS 3 GROUP 10 1 -3 END END END\n");
    // G-STRAIN goes to the end, S-FORCE takes its place.
    EXPECT_TRUE(has(r.out, "GAUSSIAN: G-STRESS P-STRESS B-STRESS G-FORCE  S-FORCE")) << r.out;
    EXPECT_TRUE(has(r.out, "          G-STRAIN")) << r.out;
    EXPECT_TRUE(has(r.out, "ELEMENT : G-STRESS G-FORCE  G-STRAIN S-FORCE  S-LOAD")) << r.out;
    // 3, 1, 4, 7, 10 is not increasing: refused, all layers.
    EXPECT_TRUE(has(r.out, "LAYER LIST REFUSED")) << r.out;
    // The refusal in whole words, no line cut inside one.
    EXPECT_TRUE(has(r.out, "THE LAYER NUMBERS MUST BE POSITIVE AND INCREASING.")) << r.out;
    EXPECT_FALSE(has(r.out, "INCREASI &")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
}  // namespace brx::test
