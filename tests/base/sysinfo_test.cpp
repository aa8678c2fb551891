/*
 * Checks what the program learns about its machine and how it finds and starts other programs.
 * Many values depend on the host, so tests compare two ways to the same value or check only a
 * range. Ini files name a home directory, its bin folder is searched for programs, and a program
 * can be started with its arguments passed on whole. Tests that need a known home build private
 * folders and environment variables, and stand aside where the machine has ini files of its own.
 * The reset around each test clears parsed options and registered versions.
 */
#include "base/runenv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "base/registry.h"
#include "tests/base/env_guard.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

namespace fs = std::filesystem;
using test::EnvVar;

class Sysinfo : public ::testing::Test {
protected:
    void SetUp() override {
        reset_base();
    }
    void TearDown() override {
        reset_base();
    }
};

// A user configuration folder ($XDG_CONFIG_HOME) with the given ini files
// in its karvo folder.
struct UserConfig {
    // dir must be declared before xdg: members are built in this order and xdg needs the path.
    // They are destroyed in reverse, so the folder outlives the variable that points to it.
    test::TempDir dir;
    EnvVar xdg{"XDG_CONFIG_HOME", dir.path().string()};
    UserConfig() { fs::create_directories(dir.path() / "karvo"); }
    // Calling it again with the same name replaces the file. The tests rely on later lookups
    // seeing the new text without a reset in between.
    void put(const std::string& name, const std::string& text) const {
        test::write_file((dir.path() / "karvo" / name).string(), text);
    }
};

bool system_ini_present() {
    // With an error_code, exists answers false on a failure instead of throwing, so a folder that
    // cannot be examined counts as having no file.
    std::error_code ec;
    return fs::exists("/etc/karvo/torvelin.ini", ec) || fs::exists("/etc/karvo/karvo.ini", ec);
}

void make_program(const std::string& path) {
    test::write_file(path, "#!/bin/sh\nexit 0\n");
    ::chmod(path.c_str(), 0755);
}

TEST_F(Sysinfo, AdapterNumberLayout) {
    struct Case {
        const char* mac;
        std::int32_t n;
    };
    // The first two bytes are not used and the last four are swapped in pairs: 22 33 44 55 gives
    // 33 22 55 44. The result does not go negative, so all ones becomes 0x7fffffff. Too few bytes
    // or a character that is not hexadecimal gives 0, but a newline at the end is accepted.
    for (const Case& c : std::vector<Case>{{"00:11:22:33:44:55", 0x33225544},
                                           {"02:42:ac:11:00:02", 0x11ac0200},
                                           {"ff:ff:ff:ff:ff:ff", 0x7fffffff},
                                           {"00:00:00:00:00:00", 0},
                                           {"00:11:22:33:44", 0},
                                           {"zz:11:22:33:44:55", 0},
                                           {"00:11:22:33:44:55\n", 0x33225544}}) {
        EXPECT_EQ(adapter_number(c.mac), c.n) << c.mac;
    }
}

TEST_F(Sysinfo, KeptQueries) {
    FixedText comp(80), user(20), acc(80, "junk"), proc(80), os(80);
    COMPNM(comp);
    USRNAM(user);
    ACCNAM(acc);
    PRCTYP(proc);
    OSTEXT(os);
    // The field routines must agree with the functions that return the text itself. The user name
    // is cut because its field has 20 characters.
    EXPECT_EQ(comp, ComputerNameC());
    EXPECT_EQ(user, UserNameC().substr(0, 20));
    EXPECT_TRUE(acc.is_blank());
    EXPECT_FALSE(proc.is_blank());
    EXPECT_FALSE(os.is_blank());
    const int id = CPUIDN();
    EXPECT_GT(id, 0);
    EXPECT_EQ(CPUIDN(), id);
    // One above the smallest 32-bit integer, which is -2147483648.
    EXPECT_EQ(LOWKEY(), -2147483647);
    EXPECT_GT(PRCSID(), 0);
}

TEST_F(Sysinfo, UserAccountAndRunMode) {
    FixedText user(20), acc(10, "junk");
    // Neither of the two possible results, -1 for batch and 0 for interactive, so a call that
    // wrote nothing would be noticed.
    int batch = 5;
    for (const char* mode : {"batch", "INTERACTIVE"}) {
        reset_base();
        const std::vector<std::string> args = {"brendax", std::string("/RUN-MODE=") + mode};
        EXPECT_EQ(ParseCmdLine("", args), 0);
        USRACC(user, acc, batch);
        EXPECT_EQ(batch, std::string(mode) == "batch" ? -1 : 0) << mode;
    }
    reset_base();
    // user and acc are local and keep what the last call in the loop gave them, whatever the reset
    // cleared.
    EXPECT_EQ(user, UserNameC().substr(0, 20));
    EXPECT_TRUE(acc.is_blank());
}

TEST_F(Sysinfo, IniValuesFromFixedPlacesOnly) {
    if (system_ini_present()) GTEST_SKIP() << "this machine has system ini files";
    test::TempDir cwd(true);
    test::write_file(cwd.file("torvelin.ini"), "[General]\nTORVELIN_HOME=/planted\n");
    test::write_file(cwd.file("karvo.ini"), "[Karvo]\nKARVO_HOME=/planted\n");
    // From here on the user folder exists but is empty, so a value could come only from the two
    // files in the current folder.
    UserConfig cfg;

    // Only the current folder has them: none is read.
    EXPECT_FALSE(HomeDirectory());
    FixedText dir(40, "junk");
    HOMDIR(dir);
    EXPECT_TRUE(dir.is_blank());

    // Section and key match in any letter case and the blanks around them and the value are
    // dropped. The same key under [Other] must not be taken, though it comes first.
    cfg.put("karvo.ini", "; comment\n[Other]\nKARVO_HOME=/wrong\n[ karvo ]\n  karvo_home = /opt/karvo \n");
    EXPECT_EQ(HomeDirectory(), "/opt/karvo");
    EXPECT_EQ(HomeBinDir(), "/opt/karvo/bin/");

    // torvelin.ini comes first; a value that reads notfound is absent.
    cfg.put("torvelin.ini", "[General]\nTORVELIN_HOME=notfound\n");
    EXPECT_EQ(HomeDirectory(), "/opt/karvo");
    // The value is returned as it is written, without a check that such a folder exists.
    cfg.put("torvelin.ini", "[General]\nTORVELIN_HOME=D:/suite\n");
    EXPECT_EQ(HomeDirectory(), "D:/suite");
    EXPECT_EQ(HomeBinDir(), "D:/suite/bin/");
    HOMDIR(dir);
    EXPECT_EQ(dir, "D:/suite");

    FixedText v(10);
    INIVAL("General", "TORVELIN_HOME", "torvelin.ini", v);
    EXPECT_EQ(v, "D:/suite");
    INIVAL("General", "MISSING", "torvelin.ini", v);
    EXPECT_TRUE(v.is_blank());
    // A file name with a folder part is not looked for.
    EXPECT_FALSE(IniLookup("General", "TORVELIN_HOME", "./torvelin.ini"));
    // Both names lead to a file that exists and has the key, so only the folder part can be the
    // reason for finding nothing.
    EXPECT_FALSE(IniLookup("General", "TORVELIN_HOME", cwd.file("torvelin.ini")));
}

TEST_F(Sysinfo, PathsAndCurrentDirectory) {
    // The final slash stays, so a file name can be put straight behind the result. A bare name has
    // no folder and gives no value.
    EXPECT_EQ(DirOfPath("/a/b/c.exe"), "/a/b/");
    EXPECT_FALSE(DirOfPath("c.exe"));

    test::TempDir d;
    const std::string f = d.file("data.txt");
    test::write_file(f, "x");
    // An empty mode asks only whether the path exists; letters ask for the rights they stand for.
    EXPECT_TRUE(PathAccessible(f, ""));
    EXPECT_TRUE(PathAccessible(f, "rw"));
    EXPECT_FALSE(PathAccessible(f, "x"));  // not executable
    EXPECT_FALSE(PathAccessible(d.file("missing"), ""));
    // Folders normally carry the execute permission too, so the permission alone would not tell
    // them from programs.
    EXPECT_FALSE(PathAccessible(d.path().string(), "x"));  // a folder is no program
    EXPECT_FALSE(PathAccessible("", ""));

    // The current folder belongs to the whole process. It is kept here and put back at the end,
    // before d goes away and before other tests run.
    const auto before = CurrentDir();
    ASSERT_TRUE(before);
    EXPECT_EQ(SetCurDir(d.path().string()), 1);
    // canonical resolves symbolic links. The temporary folder may be reached through one, and then
    // two correct texts for it would differ.
    EXPECT_EQ(fs::canonical(*CurrentDir()), fs::canonical(d.path()));
    EXPECT_EQ(SetCurDir(d.file("missing")), 0);
    EXPECT_EQ(SetCurDir(""), 0);
    EXPECT_EQ(SetCurDir(*before), 1);
}

TEST_F(Sysinfo, FindExecutableOrder) {
    if (system_ini_present()) GTEST_SKIP() << "this machine has system ini files";
    UserConfig cfg;
    test::TempDir home;
    fs::create_directories(home.path() / "bin");
    cfg.put("karvo.ini", "[Karvo]\nKARVO_HOME=" + home.path().string() + "\n");
    make_program((home.path() / "bin" / "viewer").string());
    test::TempDir other;
    const std::string own = other.file("myviewer");
    make_program(own);

    {
        // The variable name is KARVO_ with the program name behind it. It goes before the bin
        // folder, but only if the first argument is 1.
        EnvVar v("KARVO_viewer", own);
        EXPECT_EQ(FindExecutable(1, "viewer"), own);
        // Without USEENV the variable is not read.
        EXPECT_EQ(FindExecutable(0, "viewer"), (home.path() / "bin" / "viewer").string());
    }
    {
        // A variable that names a file which does not exist is passed over, and the search goes on
        // to the bin folder.
        EnvVar v("KARVO_viewer", other.file("missing"));
        EXPECT_EQ(FindExecutable(1, "viewer"), (home.path() / "bin" / "viewer").string());
    }
    // The name is looked for in lower case.
    EXPECT_EQ(FindExecutable(0, "VIEWER"), (home.path() / "bin" / "viewer").string());
    EXPECT_FALSE(FindExecutable(1, "no-such-program"));
}

TEST_F(Sysinfo, SpawnWaitsAndReportsStatus) {
    // The call comes back after the program has ended, so it can return the exit status. Death by
    // signal 9 is reported as 128 plus the signal, 137, and a program that cannot be started as
    // -1.
    EXPECT_EQ(SpawnQuoted("/bin/sh", {"-c", "exit 3"}, false), 3);
    EXPECT_EQ(SpawnQuoted("/bin/sh", {"-c", "kill -9 $$"}, false), 128 + 9);
    EXPECT_EQ(SpawnQuoted("/no/such/program", {}, false), -1);
    test::TempDir d;
    // With sh -c the argument behind the script becomes $0, here the output file, and the rest
    // become $@. The script closes each one with a bar, so an argument split at a blank would show
    // as an extra bar.
    const std::string out = d.file("args.txt");
    // Each argument arrives whole: blanks, quotes and slashes included.
    EXPECT_EQ(StartProgram("Status List", "/bin/sh",
                           {"-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "it's", "/x/y/"}, false),
              0);
    EXPECT_EQ(test::read_file(out), "a b|it's|/x/y/|");
}

TEST_F(Sysinfo, StatusListArguments) {
    // A later registration replaces the one before, as the changing results show. The lambda keeps
    // views, not copies; that works because the texts are literals, which live as long as the
    // program. A failed ASSERT in here leaves only the lambda, not the test.
    auto reg = [](std::string_view program, std::string_view version) {
        int istat = 0;
        REGRTN(VersionRoutine([program, version](std::span<FixedText, 6> t) {
                   fill_version_texts(t, {program, "title", version, " ", " ", " 6-APR-2011"});
               }),
               "VERSION_0", istat);
        ASSERT_EQ(istat, 0);
    };
    // The V in front and everything from the blank on are dropped, which leaves 8.2-04. A version
    // without a number, such as Development or a bare V, drops the /version argument.
    reg("BRENDAX", "V8.2-04 beta");
    EXPECT_EQ(status_list_arguments(), (std::vector<std::string>{"/program=BRENDAX", "/version=8.2-04"}));
    reg("BRENDAX", "8.2-04");
    EXPECT_EQ(status_list_arguments(), (std::vector<std::string>{"/program=BRENDAX", "/version=8.2-04"}));
    reg("BRENDAX", "Development");
    EXPECT_EQ(status_list_arguments(), (std::vector<std::string>{"/program=BRENDAX"}));
    reg("BRENDAX", "V");
    EXPECT_EQ(status_list_arguments(), (std::vector<std::string>{"/program=BRENDAX"}));
    reg("Karvo Manager", "8.2");
    EXPECT_TRUE(status_list_arguments().empty());
    reset_base();
    EXPECT_TRUE(status_list_arguments().empty());

    // Returns instead of skipping, since the checks above hold on any machine. The last one needs
    // a machine without a home directory.
    if (system_ini_present()) return;
    UserConfig cfg;  // no home directory: no status program
    int istat = 0;
    StartStatusList(istat);
    EXPECT_EQ(istat, 1);
}

}  // namespace
}  // namespace brx
