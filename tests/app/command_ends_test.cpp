// How commands end in a run of the program binary: "#" going back to the job
// that ran it, a selection right after OPEN and one broken off, file names
// typed with their extension or in another letter case, and the exit code of
// a batch run whose commands did not do all they were asked, and runs of
// defaults (`;`) through prompts a command asks again and again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

// The example model: a cantilever of three beams and one load case.
void copy_example(const TempDir& dir, const std::string& as = "model.KIF") {
    fs::copy_file(data_dir().parent_path().parent_path() / "examples" / "model.KIF", dir.path() / as);
}

// A model with result cases 10 and 20 (internal numbers 1 and 2).
std::vector<KifRec> with_results() {
    std::vector<KifRec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    for (int n = 1; n <= 2; ++n) m.push_back({"GNODE", {static_cast<float>(n), static_cast<float>(n), 6, 123456}});
    for (int n = 1; n <= 2; ++n) m.push_back({"GCOORD", {static_cast<float>(n), static_cast<float>(n), 0, 0}});
    m.push_back({"GELMNT1", {1, 1, 15, 0, 1, 2, 0, 0}});
    for (int c = 1; c <= 2; ++c)
        m.push_back({"RDRESREF", {7, static_cast<float>(c), 1, static_cast<float>(10 * c), 0, 0, 0}});
    return m;
}

constexpr const char* kRead = " READ KIF-FORMATTED ' ' model ALL\n";

// "# n" runs n commands of the command input file and "# ALL" the rest of
// it; after each the job goes on with its next line.
TEST(CommandEnds, HashGoesBackToTheJob) {
    TempDir dir;
    write_file(dir.file("sub.JNL"),
               " OPEN KIN-DIRECT-ACCESS ' ' s1 NEW\n"
               " OPEN KIN-DIRECT-ACCESS ' ' s2 NEW\n");
    const RunResult r = batch_run(dir,
                                  " SET COMMAND-INPUT-FILE ' ' sub END\n"
                                  " # 1\n"
                                  " OPEN KIN-DIRECT-ACCESS ' ' after NEW\n"
                                  " # ALL\n"
                                  " OPEN KIN-DIRECT-ACCESS ' ' last NEW\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    for (const char* f : {"s1.KIN", "after.KIN", "s2.KIN", "last.KIN"})
        EXPECT_TRUE(fs::exists(dir.path() / f)) << f << r.out;
    // The order: s1 before after, s2 between the two "#" and last.
    const std::size_t s1 = r.out.find("' ' s1 NEW"), after = r.out.find("' ' after NEW");
    const std::size_t s2 = r.out.find("' ' s2 NEW"), last = r.out.find("' ' last NEW");
    EXPECT_TRUE(s1 < after && after < s2 && s2 < last) << r.out;
}

// A command input file that sets another one and runs it goes on with its
// own lines after it, and then input goes back to the job.
TEST(CommandEnds, NestedCommandInputFileGoesBackToTheOuterFile) {
    TempDir dir;
    write_file(dir.file("outer.JNL"),
               " SET COMMAND-INPUT-FILE ' ' inner END\n"
               " # ALL\n"
               " OPEN KIN-DIRECT-ACCESS ' ' o2 NEW\n");
    write_file(dir.file("inner.JNL"), " OPEN KIN-DIRECT-ACCESS ' ' i1 NEW\n");
    const RunResult r = batch_run(dir,
                                  " SET COMMAND-INPUT-FILE ' ' outer END\n"
                                  " # ALL\n"
                                  " OPEN KIN-DIRECT-ACCESS ' ' last NEW\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    for (const char* f : {"i1.KIN", "o2.KIN", "last.KIN"}) EXPECT_TRUE(fs::exists(dir.path() / f)) << f << r.out;
    const std::size_t i1 = r.out.find("' ' i1 NEW"), o2 = r.out.find("' ' o2 NEW"), last = r.out.find("' ' last NEW");
    EXPECT_TRUE(i1 < o2 && o2 < last) << r.out;
}

// Selections that overlap: a result case selected by an earlier entry is
// not "not found" for a later one that selects it too, in either order and
// with or without the attribute the later entry names.
TEST(CommandEnds, OverlappingSelectionsAreNotNotFound) {
    struct Case {
        const char* what;
        const char* entries;  // after RESULTCASE, before the END of the result case menu
        bool wave_attribute;  // case 10 carries wave direction 3
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        {"all occurrences, then wave direction 3",
         "10 ALL ALL 10 WAVE-DIRECTION-NUMBER 3 ALL",
         true,
         {"RESULTCASE     10 Occurrence       -1 Run   -1 IRES      1",
          "RESULTCASE     10 Occurrence  5000003 Run   -1 IRES      1"}},
        {"the same without attributes", "10 ALL ALL 10 WAVE-DIRECTION-NUMBER 3 ALL", false, {}},
        {"one entry twice",
         "20 ALL ALL 20 ALL ALL",
         false,
         {"RESULTCASE     20 Occurrence       -1 Run   -1 IRES      2"}},
        {"wave direction 3, then all occurrences", "10 WAVE-DIRECTION-NUMBER 3 ALL 10 ALL ALL", true, {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<KifRec> m = with_results();
        if (c.wave_attribute)
            for (KifRec& rec : m)
                if (rec.name == "RDRESREF" && rec.v[1] == 1) rec.v = {10, 1, 1, 10, 2, 0, 1, 5, 3, 0.5f};
        write_kif(dir.file("model.KIF"), m);
        const RunResult r = batch_run(dir, std::string(kRead) + " SET VIMBRAL-SELECTION RESULTCASE " + c.entries +
                                               " END END END\n PRINT VIMBRAL-SELECTION\n");
        EXPECT_EQ(r.exit_code, 0) << c.what << r.out;
        EXPECT_FALSE(contains(r.out, "not found")) << c.what << r.out;
        for (const char* line : c.shown) EXPECT_TRUE(contains(r.out, line)) << c.what << ": " << line << r.out;
    }
}

// A GROUP that selects no result case says so and leaves the selection as
// it was; it never becomes "all result cases".
TEST(CommandEnds, EmptyGroupLeavesTheSelection) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), with_results());
    const RunResult r = batch_run(dir, std::string(kRead) +
                                           " SET VIMBRAL-SELECTION RESULTCASE 20 ALL ALL END END END\n"
                                           " SET VIMBRAL-SELECTION RESULTCASE GROUP 1 5 -1 ALL ALL END END END\n"
                                           " PRINT VIMBRAL-SELECTION\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "THE GROUP SELECTS NO RESULT CASE:")) << r.out;
    EXPECT_TRUE(contains(r.out, "FIRST        1 LAST        5 INCREMENT       -1")) << r.out;
    EXPECT_TRUE(contains(r.out, "NOTHING IS SELECTED: THE RESULT CASE SELECTION IS LEFT AS IT WAS.")) << r.out;
    EXPECT_TRUE(contains(r.out, "RESULTCASE     20 Occurrence       -1 Run   -1 IRES      2")) << r.out;
}

// A working file taken up again by OPEN: the selection finds the case that
// PRINT lists, with no PRINT or READ in between.
TEST(CommandEnds, SelectionRightAfterOpen) {
    TempDir dir;
    write_kif(dir.file("res.KIF"), with_results());
    const RunResult made = batch_run(dir,
                                     " OPEN KIN-DIRECT-ACCESS ' ' wf NEW\n"
                                     " READ KIF-FORMATTED ' ' res ALL\n");
    ASSERT_EQ(made.exit_code, 0) << made.out;
    const RunResult r = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' wf OLD WRITE-PERMITTED\n"
                                  " SET VIMBRAL-SELECTION RESULTCASE 20 ALL ALL END END END\n"
                                  " PRINT VIMBRAL-SELECTION\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(contains(r.out, "not found")) << r.out;
    EXPECT_TRUE(contains(r.out, "RESULTCASE     20 Occurrence       -1 Run   -1 IRES      2")) << r.out;
}

// A selection broken off at the terminal leaves the selection as it was,
// and the session reads on.
TEST(CommandEnds, AbortedSelectionLeavesTheSelection) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), with_results());
    const RunResult r = run_brendax({"/PREFIX=NONE"}, dir.path(),
                                    "READ KIF-FORMATTED ' ' model ALL\n"
                                    "SET VIMBRAL-SELECTION RESULTCASE 20 ALL ALL END END END\n"
                                    "SET VIMBRAL-SELECTION RESULTCASE 10 2 ALL ..\n"
                                    "PRINT VIMBRAL-SELECTION\n"
                                    "READ KIF-FORMATTED ' ' model ALL\n"
                                    "WRITE KIF-FORMATTED ' ' out ALL\n"
                                    "EXIT\n",
                                    at_a_terminal());
    EXPECT_FALSE(contains(r.out, "Attempt to read outside written data")) << r.out;
    EXPECT_FALSE(contains(r.out, "Error reading")) << r.out;
    EXPECT_TRUE(contains(r.out, "RESULTCASE     20 Occurrence       -1 Run   -1 IRES      2")) << r.out;
    EXPECT_FALSE(contains(r.out, "RESULTCASE     10")) << r.out;
    EXPECT_TRUE(fs::exists(dir.path() / "out.KIF")) << r.out;
}

// Names typed with their extension, or whose extension differs in letter
// case, find the existing file; a new file is named as the type says.
TEST(CommandEnds, FileNamesAsUsersTypeThem) {
    struct Case {
        const char* on_disk;
        const char* typed;
    };
    const Case cases[] = {
        {"model.KIF", "model.KIF"}, {"model.kif", "model"}, {"model.kif", "model.kif"}, {"model.Kif", "model.KIF"}};
    for (const Case& c : cases) {
        TempDir dir;
        copy_example(dir, c.on_disk);
        const RunResult r = batch_run(
            dir, std::string(" READ KIF-FORMATTED ' ' ") + c.typed + " ALL\n WRITE KIU-UNFORMATTED ' ' out ALL\n");
        EXPECT_EQ(r.exit_code, 0) << c.typed << r.out;
        EXPECT_TRUE(fs::exists(dir.path() / "out.KIU")) << c.typed;
    }
    // A working file opened OLD under its full name.
    TempDir dir;
    copy_example(dir);
    ASSERT_EQ(batch_run(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' wf NEW\n") + kRead).exit_code, 0);
    fs::rename(dir.path() / "wf.KIN", dir.path() / "wf.kin");
    const RunResult r = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' wf.kin OLD READ-ONLY\n"
                                  " WRITE KIF-FORMATTED ' ' back ALL\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir.path() / "back.KIF")) << r.out;
    EXPECT_FALSE(fs::exists(dir.path() / "back.KIF.KIF"));
}

// Runs that did not do all they were asked end with exit code 1 and leave
// no output behind.
TEST(CommandEnds, BatchRunsThatFailEndWithOne) {
    struct Case {
        const char* what;
        std::string job;
        const char* says;
        const char* not_written;
    };
    const Case cases[] = {
        {"the abort key at the start of a word", std::string(kRead) + " WRITE KIF-FORMATTED ' ' ../x ALL\n",
         "COMMAND WRITE WAS ABORTED BY THE COMMAND INPUT FILE", "x.KIF"},
        {"a job that ends inside a command", std::string(kRead) + " WRITE KIU-UNFORMATTED ' '\n EXIT\n",
         "THE FILE ENDED INSIDE A COMMAND", "EXIT.KIU"},
        {"a RUVI interface without dynamic results", std::string(kRead) + " CREATE RUVI-INTERFACE ' ' G1 1\n",
         "NO RELEVANT DYNAMIC RESULTS FOUND", nullptr},
        {"a hydrodynamic interface without dynamic results",
         std::string(kRead) + " CREATE HYDRODYNAMIC-INTERFACE ' ' H1 1\n", "NO RELEVANT DYNAMIC RESULTS FOUND",
         nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        copy_example(dir);
        // Outputs of an earlier run stay as they were.
        write_file(dir.file("G1.FEM"), "old response file\n");
        write_file(dir.file("H1.KIF"), "old hydrodynamic file\n");
        const RunResult r = batch_run(dir, c.job);
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_TRUE(contains(r.out, c.says)) << c.what << r.out;
        if (c.not_written) {
            EXPECT_FALSE(fs::exists(dir.path() / c.not_written)) << c.what;
        }
        EXPECT_EQ(read_file(dir.file("G1.FEM")), "old response file\n") << c.what;
        EXPECT_EQ(read_file(dir.file("H1.KIF")), "old hydrodynamic file\n") << c.what;
    }
}

// The stars of the message whose text holds NEEDLE, as the run showed it:
// 2 for the error level, 1 for a warning, 0 when the message has none (or
// NEEDLE is not there). The stars stand on the first line of a message; its
// further lines are indented by five blanks.
int stars_of(const std::string& out, const std::string& needle) {
    std::size_t at = out.find(needle);
    if (at == std::string::npos) return 0;
    std::size_t line = out.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    for (;;) {
        const std::string head = out.substr(line, 5);
        if (head.rfind("  **", 0) == 0) return 2;
        if (head.rfind("   *", 0) == 0) return 1;
        if (head != "     " || line == 0) return 0;
        const std::size_t before = out.rfind('\n', line - 2);
        line = before == std::string::npos ? 0 : before + 1;
    }
}

// A command that did not do what it was asked says so at the error level
// (two stars) and the batch run ends with 1; a message that tells what a
// command does is no failure: one star at most, and the run ends with 0.
TEST(CommandEnds, FailuresAreSaidAtTheErrorLevel) {
    struct Case {
        const char* what;
        std::string job;
        const char* message;
        int stars, exit_code;
    };
    const std::string two_levels = " READ KIF-FORMATTED ' ' top ALL\n";
    const Case cases[] = {
        {"a GROUP of no result case",
         std::string(kRead) + " SET VIMBRAL-SELECTION RESULTCASE GROUP 1 5 -1 ALL ALL END END END\n",
         "THE GROUP SELECTS NO RESULT CASE:", 2, 1},
        {"a GROUP of increment 0",
         std::string(kRead) + " SET VIMBRAL-SELECTION RESULTCASE GROUP 10 20 0 ALL ALL END END END\n",
         "ZERO VALUE UNSUITABLE, PLEASE RESPECIFY.", 2, 1},
        {"a first-level file to merge that is not there", two_levels + " MERGE KIF-FORMATTED 'm/' top ALL\n",
         "... MERGE OF SUPERELEMENT IS SKIPPED.", 2, 1},
        {"a superelement key beyond the one superelement",
         std::string(kRead) + " PRINT RESULTCASES EXCLUDING-ATTRIBUTES 5\n", "ILLEGAL VALUE, MIN = 1, MAX=    1", 2, 1},
        {"a copy request onto a protected result case",
         " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n" + std::string(kRead) +
             " SET COPY SOURCE-FILE ' ' source END\n SET COPY RESULTCASES 20 1 0 10 1 0 END END\n",
         "Destination resultcase is protected,", 2, 1},
        {"a basic result case that is not there", std::string(kRead) + " CREATE RESULT-COMBINATION 32 1 REAL 99 1 END END\n",
         "BASIC RESULTCASE SPECIFIED IS NOT FOUND.", 2, 1},
        {"COPY of a superelement into an empty working file",
         " OPEN KIN-DIRECT-ACCESS ' ' empty NEW\n SET COPY SOURCE-FILE ' ' source END\n COPY 1 MODEL\n",
         "Destination file is empty.", 1, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_kif(dir.file("model.KIF"), with_results());
        write_kif(dir.file("top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                        {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                        {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                        {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}});
        write_kif(dir.file("R2H2.KIF"), with_results());
        write_kif(dir.file("R3H3.KIF"), with_results());
        fs::create_directories(dir.path() / "m");
        write_kif(dir.file("m/R2H2.KIF"), with_results());  // m/R3H3.KIF is missing
        const RunResult source = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' source NEW\n" + std::string(kRead));
        ASSERT_EQ(source.exit_code, 0) << source.out;
        const RunResult r = batch_run(dir, c.job);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << c.what << r.out;
        EXPECT_EQ(stars_of(r.out, c.message), c.stars) << c.what << r.out;
    }
}

// A run of defaults (`;`) through a prompt that a command asks again and
// again ends where the data end: CHANGE RESULTCASE-NAME goes through the
// result cases there are (10 and 20) and then takes END; a cartesian
// TRANSFORM whose default axes are one and the same is refused once, not
// asked for ever. Each run is held to a time and an output-size limit: the
// runaway it guards against wrote 56 MB of log in 5 seconds.
TEST(CommandEnds, ARunOfDefaultsEndsWhereTheDataEnd) {
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed: no output limit";
    struct Case {
        const char* line;
        int exit_code;
        std::vector<const char*> said;
        const char* not_said;
    };
    const Case cases[] = {
        {" CHANGE RESULTCASE-NAME ALL ;\n",
         0,
         {"Starting validation for resultcase 10 1 0", "Starting validation for resultcase 20 1 0"},
         "not found"},
        {" CHANGE RESULTCASE-NAME ALL 20 1 0 ;\n", 0, {"Starting validation for resultcase 20 1 0"}, "resultcase 10"},
        {" CHANGE RESULTCASE-NAME ALL 30 1 0 ;\n", 1, {"Old resultcase 30 1 0, not found"}, "resultcase 31"},
        {" TRANSFORM CARTESIAN ;\n", 1, {"LOCAL COORDINATE SYSTEM UNDEFINED."}, nullptr},
        {" TRANSFORM SELECT ;\n", 1, {"LOCAL COORDINATE SYSTEM UNDEFINED."}, nullptr},
        {" TRANSFORM CYLINDRICAL 0 0 0 VECTOR ;\n", 1, {"THE DIRECTION GIVEN HAS NO LENGTH."}, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_kif(dir.file("model.KIF"), with_results());
        write_file(dir.file("cmds.JNL"), std::string(kRead) + c.line);
        RunOptions o = through({"/usr/bin/prlimit", "--fsize=4000000"});
        o.time_limit = std::chrono::seconds(kSanitizerBuild ? 120 : 30);
        const RunResult r = run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path(), {}, o);
        ASSERT_FALSE(r.timed_out) << c.line;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.line << r.out.substr(0, 20000);
        EXPECT_LT(r.out.size(), 100000u) << c.line;
        for (const char* line : c.said) EXPECT_EQ(times_in(r.out, line), 1u) << c.line << ": " << line << r.out;
        if (c.not_said) {
            EXPECT_FALSE(contains(r.out, c.not_said)) << c.line << r.out;
        }
    }
}

}  // namespace
}  // namespace brx::test
