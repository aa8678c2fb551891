// Outputs as a user meets them when something is in the way: a conversion
// killed while its six outputs are put in place leaves all of them old or
// all new; a read-only folder and a folder in the place of a .bak are named
// in the message that refuses the output, also when the program runs as a
// user who may not enter the test's TMPDIR.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/base/env_guard.h"
#include "tests/convert/sacs/model_fixture.h"
#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;
using sacs::test::card;

// The small model with its load case and a combination of it.
std::string jacket() {
    return sacs::test::lines(sacs::test::small_model({
        card({{1, "LOAD"}}),
        card({{1, "LOADCN"}, {7, "1"}}),
        card({{1, "LOAD"}, {6, "Z"}, {8, " 102"}, {17, "  10.00"}, {61, "GLOB"}, {66, "JOIN"}}),
        card({{1, "LCOMB"}, {7, "C1"}, {12, "1"}, {16, " 1.500"}}),
    }));
}

// The six outputs of a conversion of jacket.INP as superelement 3.
const std::vector<std::string> kOutputs = {"T3.FEM",     "jacket.CHK", "jacket.USF",
                                           "jacket.JNL", "jacket.ROS", "jacket.CMB"};

std::string old_text(const std::string& name) { return "the last good " + name + "\n"; }

// ---- A kill while the outputs are put in place --------------------------------------------

TEST(ConvertOutputs, AKillWhileTheOutputsArePutInPlaceLeavesAllOldOrAllNew) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is not installed: the run cannot be killed at a rename";
    bool completed = false;
    int kills = 0;
    for (int k = 1; k <= 60 && !completed; ++k) {
        SCOPED_TRACE("killed at rename " + std::to_string(k));
        TempDir dir;
        write_file(dir.file("jacket.INP"), jacket());
        for (const std::string& o : kOutputs) write_file(dir.file(o), old_text(o));
        write_file(dir.file("convert.jnl"), " CONVERT SACS-TO-FEM jacket METER KILONEWTON ' ' 3\n EXIT\n");
        const RunResult r =
            run_brendax({"-L", "convert.jnl", "/FORCED-EXIT"}, dir.path(), {},
                        traced({"-f", "-qq", "-o", "/dev/null", "-e",
                                "inject=rename,renameat,renameat2:signal=SIGKILL:when=" + std::to_string(k)}));
        completed = r.exit_code == 0 && contains(r.out, " Conversion Finished !");
        if (!completed) ++kills;
        // The next run in the folder (which only starts and ends) settles
        // what the killed one left.
        const RunResult next = run_brendax({"-L"}, dir.path(), "EXIT\n");
        ASSERT_EQ(next.exit_code, 0) << next.out;
        int old = 0;
        for (const std::string& o : kOutputs) {
            ASSERT_TRUE(fs::exists(dir.file(o))) << o;
            if (read_file(dir.file(o)) == old_text(o)) ++old;
        }
        EXPECT_TRUE(old == 0 || old == static_cast<int>(kOutputs.size())) << old << " of the outputs are old\n"
                                                                          << r.out;
        if (old == 0) {
            EXPECT_TRUE(contains(read_file(dir.file("T3.FEM")), "IEND"));
            for (const std::string& o : kOutputs) EXPECT_EQ(read_file(dir.file(o + ".bak")), old_text(o)) << o;
        }
        if (completed) {
            EXPECT_EQ(old, 0);
        }
    }
    EXPECT_TRUE(completed) << "the conversion never ran to its end";
    EXPECT_GT(kills, 6) << "the kills did not reach the outputs";
}

// ---- A read-only folder --------------------------------------------------------------------------

// Run options that start the program in DIR as a user whom file
// permissions hold (this process's own when that is not the superuser);
// nothing, with the reason, when there is none. DIR is opened to all, and
// the program gets a scratch folder of its own in it, named relative to the
// run's folder: the test's TMPDIR may be a folder only its owner may enter,
// and so may every folder above DIR.
std::optional<RunOptions> as_plain_user(const TempDir& dir, std::string& why) {
    RunOptions options;
    if (::geteuid() == 0) {
        if (::access("/usr/bin/setpriv", X_OK) != 0) {
            why = "running as the superuser, and setpriv is not installed to run as another user";
            return std::nullopt;
        }
        options.through = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    fs::permissions(dir.path(), fs::perms::all);
    fs::create_directory(dir.path() / "scratch");
    fs::permissions(dir.path() / "scratch", fs::perms::all | fs::perms::sticky_bit);
    options.env = {"TMPDIR=scratch"};
    return options;
}

// The tests of a read-only folder start the program as another user. Their
// own TMPDIR is a folder only its owner may enter (mkdtemp makes it so, and
// many users have TMPDIR so), whatever TMPDIR the suite runs with: the run
// as the other user must do without it.
class ReadOnlyFolder : public ::testing::Test {
protected:
    TempDir owners_only_;
    EnvVar tmpdir_{"TMPDIR", owners_only_.path().string()};
};

TEST_F(ReadOnlyFolder, ConvertNamesTheFileItCannotMake) {
    TempDir dir;
    std::string why;
    const std::optional<RunOptions> as_user = as_plain_user(dir, why);
    if (!as_user) GTEST_SKIP() << why;
    fs::create_directory(dir.file("ro"));
    write_file(dir.file("ro/jacket.INP"), jacket());
    fs::permissions(dir.file("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    write_file(dir.file("convert.jnl"), " CONVERT SACS-TO-FEM ro/jacket METER KILONEWTON ro/ 3\n EXIT\n");
    const RunResult r = run_brendax({"-L", "convert.jnl", "/FORCED-EXIT"}, dir.path(), {}, *as_user);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "Error occured when opening files.")) << r.out;
    EXPECT_TRUE(contains(r.out, "FILE NAME = ro/T3.FEM")) << r.out;
    fs::permissions(dir.file("ro"), fs::perms::owner_all);
}

// A working file whose folder may not be written: where the system's
// "Permission denied" is reported, the file it is about is named with it.
TEST_F(ReadOnlyFolder, PermissionDeniedNamesTheFileItIsAbout) {
    TempDir dir;
    std::string why;
    const std::optional<RunOptions> as_user = as_plain_user(dir, why);
    if (!as_user) GTEST_SKIP() << why;
    fs::create_directory(dir.file("ro"));
    write_kif(dir.file("model.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                      {"GNODE", {11, 1, 6, 0}},
                                      {"GNODE", {12, 2, 6, 0}},
                                      {"GELMNT1", {1, 1, 15, 0, 1, 2, 0, 0}},
                                      {"RDRESREF", {10, 1, 1, 10, 0, 0, 1, 1, 1, 0.5f}}});
    write_file(dir.file("make.jnl"),
               " OPEN KIN-DIRECT-ACCESS 'ro/' work NEW\n READ KIF-FORMATTED ' ' model ALL\n EXIT\n");
    ASSERT_EQ(run_brendax({"-L", "make.jnl", "/FORCED-EXIT"}, dir.path()).exit_code, 0);
    fs::permissions(dir.file("ro/work.KIN"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                 fs::perms::group_write | fs::perms::others_read |
                                                 fs::perms::others_write);
    fs::permissions(dir.file("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::remove(dir.file("BRENDAX.JNL"));
    fs::remove(dir.file("BRENDAX.MLG"));
    write_file(dir.file("change.jnl"),
               " OPEN KIN-DIRECT-ACCESS 'ro/' work OLD WRITE-PERMITTED\n"
               " CHANGE RESULTCASE-NAME ALL 10 1 0 NEWNAME ' ' END\n EXIT\n");
    const RunResult r = run_brendax({"-L", "change.jnl", "/FORCED-EXIT"}, dir.path(), {}, *as_user);
    fs::permissions(dir.file("ro"), fs::perms::owner_all);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    // The refusal says why, and what it is about: the side file by its name,
    // or by what it is for (the file opens read-only then).
    EXPECT_TRUE(contains(r.out, "Permission denied") || contains(r.out, "PERMISSION DENIED")) << r.out;
    EXPECT_TRUE(contains(r.out, "ro/.work.KIN.brx-undo") ||
                (contains(r.out, "THE SIDE FILE OF THE FILE") && contains(r.out, "OPENED READ-ONLY: ro/work.KIN")))
        << r.out;
}

// OPEN NEW of a working file in a folder that may not be written: the
// folder and why are named, where a bare status was all before.
TEST_F(ReadOnlyFolder, OpenNewNamesTheFolderAndWhy) {
    TempDir dir;
    std::string why;
    const std::optional<RunOptions> as_user = as_plain_user(dir, why);
    if (!as_user) GTEST_SKIP() << why;
    fs::create_directory(dir.file("ro"));
    fs::permissions(dir.file("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    write_file(dir.file("open.jnl"), " OPEN KIN-DIRECT-ACCESS 'ro/' work NEW\n EXIT\n");
    const RunResult r = run_brendax({"-L", "open.jnl", "/FORCED-EXIT"}, dir.path(), {}, *as_user);
    fs::permissions(dir.file("ro"), fs::perms::owner_all);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "THE NEW FILE CANNOT BE MADE IN ITS FOLDER (PERMISSION DENIED):")) << r.out;
    EXPECT_TRUE(contains(r.out, (fs::canonical(dir.path()) / "ro").string()) ||
                contains(r.out, (dir.path() / "ro").string()))
        << r.out;
    EXPECT_TRUE(contains(r.out, "FILE NAME = ro/work.KIN")) << r.out;
}

// ---- A name too long ---------------------------------------------------------------------------------

// An output is written under a hidden name 18 bytes longer than its own,
// which must fit the system's 255: a longer name is refused with the limit,
// and the longest allowed is written.
TEST(OutputName, ANameTooLongIsRefusedWithTheLimit) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), {{"IDENT", {1, 1, 0, 0}}, {"GNODE", {11, 1, 6, 0}}, {"GNODE", {12, 2, 6, 0}}});
    for (const std::size_t stem : {std::size_t{233}, std::size_t{234}, std::size_t{251}}) {
        SCOPED_TRACE(std::to_string(stem + 4) + " bytes");
        const std::string name(stem, 'n');
        write_file(dir.file("job.jnl"),
                   " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' " + name + " ALL\n EXIT\n");
        const RunResult r = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path());
        if (stem + 4 <= 237) {
            EXPECT_EQ(r.exit_code, 0) << r.out;
            EXPECT_TRUE(fs::exists(dir.file(name + ".KIF")));
            continue;
        }
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, "FILE NAME TOO LONG: AT MOST 237 BYTES, ITS FOLDER NOT COUNTED")) << r.out;
        EXPECT_FALSE(contains(r.out, "FILE NAME SPECIFICATION ERROR")) << r.out;
        EXPECT_FALSE(fs::exists(dir.file(name + ".KIF")));
    }
}

// ---- What a killed run leaves ------------------------------------------------------------------------

// The hidden files of this program in DIR and its folders: ".NAME.brx-..."
// and the set files ".brx-set-...".
std::vector<std::string> hidden_leftovers(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.rfind('.', 0) == 0 && n.find(".brx-") != std::string::npos) out.push_back(e.path().string());
    }
    return out;
}

std::string listed(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += n + "\n";
    return s;
}

// A run killed at any rename, link or removal it makes leaves hidden files
// (an output not yet in place, the claim of a journal or log, a new working
// file, the set files of a conversion's outputs); the next session that
// uses their folder takes them away (none holds them any more) and
// finishes what they stood for. An OPEN NEW stopped between keeping the
// old working file as its .bak and giving the new one its name leaves the
// data in the .bak, and the next OPEN of the file says so.
TEST(Leftovers, WhatAKilledRunLeavesIsTakenAwayByTheNextSessionInTheFolder) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is not installed: the runs cannot be killed at a call";
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> fill;
        std::string job;
        std::string next;  // the next session's commands
        const char* calls;
    };
    const auto working_file = [](const TempDir& dir) {
        write_kif(dir.file("model.KIF"), {{"IDENT", {1, 1, 0, 0}}, {"GNODE", {11, 1, 6, 0}}, {"GNODE", {12, 2, 6, 0}}});
        write_file(dir.file("make.jnl"),
                   " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' model ALL\n EXIT\n");
        ASSERT_EQ(run_brendax({"-L", "make.jnl", "/FORCED-EXIT"}, dir.path()).exit_code, 0);
    };
    const Case cases[] = {
        {"the claims of the log and the journal", [](const TempDir&) {}, " EXIT\n", " EXIT\n",
         "renameat2,link"},
        {"OPEN NEW in place of a working file", working_file, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n EXIT\n",
         " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n EXIT\n", "rename,renameat2,link"},
        {"CONVERT with its FEM file in a folder of its own",
         [](const TempDir& dir) {
             write_file(dir.file("jacket.INP"), jacket());
             fs::create_directory(dir.file("sub"));
         },
         " CONVERT SACS-TO-FEM jacket METER KILONEWTON 'sub/' 3\n EXIT\n",
         " OPEN KIN-DIRECT-ACCESS 'sub/' other NEW\n EXIT\n", "rename,renameat2,link,unlink"},
    };
    for (const Case& c : cases) {
        // How many such calls the job makes.
        TempDir count;
        c.fill(count);
        write_file(count.file("job.jnl"), c.job);
        const std::string trace = count.file("trace.txt");
        const RunResult counted = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, count.path(), {},
                                              traced({"-f", "-qq", "-o", trace, "-e", std::string("trace=") + c.calls}));
        ASSERT_EQ(counted.exit_code, 0) << counted.out;
        std::map<std::string, int> made;
        for (const std::string& l : read_lines(trace))
            for (const char* call : {"rename", "renameat2", "link", "unlink"})
                if (l.find(std::string(" ") + call + "(") != std::string::npos && l.find("resumed>") == std::string::npos)
                    ++made[call];
        int left = 0;
        for (const auto& [call, n] : made) {
            for (int when = 1; when <= n; ++when) {
                SCOPED_TRACE(std::string(c.what) + ": killed at " + call + " " + std::to_string(when) + " of " +
                             std::to_string(n));
                TempDir dir;
                c.fill(dir);
                write_file(dir.file("job.jnl"), c.job);
                static_cast<void>(run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path(), {},
                                              traced({"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                                                      "inject=" + call + ":signal=SIGKILL:when=" + std::to_string(when)})));
                left += hidden_leftovers(dir.path()).empty() ? 0 : 1;
                const bool bak_only = !fs::exists(dir.file("work.KIN")) && fs::exists(dir.file("work.KIN.bak"));
                write_file(dir.file("next.jnl"), c.next);
                const RunResult next = run_brendax({"-L", "next.jnl", "/FORCED-EXIT"}, dir.path());
                if (bak_only) {
                    EXPECT_TRUE(contains(next.out, "THE FILE IS NOT FOUND, BUT ITS BACKUP IS THERE: work.KIN.bak"))
                        << next.out;
                    EXPECT_TRUE(contains(next.out, "RENAME THE BACKUP TO THE FILE'S NAME")) << next.out;
                }
                EXPECT_EQ(listed(hidden_leftovers(dir.path())), "") << next.out;
            }
        }
        EXPECT_GT(left, 0) << c.what << ": no kill left anything behind";
    }
}

// ---- A folder in the place of a .bak ---------------------------------------------------------------

TEST(BackupFolder, AFolderWhereTheOldOutputIsToBeKeptIsNamedAndNothingIsWritten) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), {{"IDENT", {1, 1, 0, 0}}, {"GNODE", {11, 1, 6, 0}}, {"GNODE", {12, 2, 6, 0}}});
    write_file(dir.file("job.jnl"), " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n");
    ASSERT_EQ(run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path()).exit_code, 0);
    const std::string before = read_file(dir.file("out.KIF"));
    fs::create_directory(dir.file("out.KIF.bak"));
    const RunResult r = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path());
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "FILE NAME IS A FOLDER, NOT A FILE")) << r.out;
    EXPECT_TRUE(contains(r.out, "FILE NAME = out.KIF.bak")) << r.out;
    EXPECT_EQ(read_file(dir.file("out.KIF")), before);
    EXPECT_TRUE(fs::is_directory(dir.file("out.KIF.bak")));
}

}  // namespace
}  // namespace brx::test
