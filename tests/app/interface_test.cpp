// How the program chooses its interface: the picking interface by default,
// the line interface with -L or /INTERFACE=LINE, no window at all in batch
// and command-mode runs; without a display the picking interface falls
// back to the line interface with a one-line notice and the session goes
// on as if typed with -L.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/journal_support.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

constexpr std::string_view kNotice = "Cannot open display";

// A run with an event script that cannot be read: the picking interface
// cannot open its window, says so in one line, and the commands piped in
// are read by the line interface.
RunResult run_without_window(const std::vector<std::string>& args, const std::filesystem::path& dir,
                             const std::string& input) {
    ::setenv("BRENDAX_EVENTS", (dir / "no-such-script.txt").c_str(), 1);
    RunResult r = run_brendax(args, dir, input);
    ::unsetenv("BRENDAX_EVENTS");
    return r;
}

TEST(Interfaces, PickIsTheDefaultAndLineOrCommandOverrideIt) {
    struct Case {
        std::vector<std::string> args;
        bool notice;
    };
    const std::vector<Case> cases = {
        {{}, true},
        {{"-L"}, false},
        {{"/INTERFACE=LINE"}, false},
        {{"/INTERFACE=COMMAND"}, false},
        {{"/RUN-MODE=BATCH"}, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::vector<std::string>& args = c.args;
        const RunResult r = run_without_window(args, dir.path(), "EXIT\n");
        const std::string what = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(r.exit_code, 0) << what << r.err;
        // Without a display the notice is one line and the run goes on.
        const std::size_t at = r.err.find(kNotice);
        EXPECT_EQ(at != std::string::npos, c.notice) << what << ": " << r.err;
        if (c.notice) {
            EXPECT_EQ(std::count(r.err.begin() + static_cast<long>(at), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

TEST(Interfaces, NoDisplayRunsTheSameSessionAsTheLineInterface) {
    const std::string session = "OPEN KIN ' ' w NEW\nEXIT\n";
    TempDir pick, line;
    const RunResult a = run_without_window({}, pick.path(), session);
    const RunResult b = run_brendax({"-L"}, line.path(), session);
    ASSERT_EQ(a.exit_code, 0) << a.err;
    ASSERT_EQ(b.exit_code, 0) << b.err;
    EXPECT_NE(a.err.find(kNotice), std::string::npos);
    EXPECT_EQ(undated(read_file(pick.file("BRENDAX.JNL"))), undated(read_file(line.file("BRENDAX.JNL"))));
    // The command itself, not the journal head's OPENED.
    EXPECT_NE(read_file(pick.file("BRENDAX.JNL")).find("\n OPEN KIN-DIRECT-ACCESS ' ' w NEW"), std::string::npos);
    EXPECT_EQ(std::filesystem::exists(pick.file("w.KIN")), std::filesystem::exists(line.file("w.KIN")));
}

// An event script that is no script: a folder named as the script, or a
// device that gives one endless line (/dev/zero). The script is refused at
// once with a line that says why (a line is read up to 1 MiB, as the
// interface file readers read theirs), and the session runs as the line
// interface, as without a display.
TEST(Interfaces, AnEventScriptThatIsAFolderOrHasNoLineEndIsRefused) {
    struct Case {
        const char* what;
        std::string script;  // "" the folder itself
        const char* why;
    };
    const Case cases[] = {
        {"a folder", "", "is a folder"},
        {"/dev/zero", "/dev/zero", "line 1: longer than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string script = c.script.empty() ? dir.path().string() : c.script;
        ::setenv("BRENDAX_EVENTS", script.c_str(), 1);
        const RunResult r = run_brendax({}, dir.path(), "OPEN KIN ' ' w NEW\nEXIT\n");
        ::unsetenv("BRENDAX_EVENTS");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::size_t at = r.err.find(kNotice);
        ASSERT_NE(at, std::string::npos) << r.err;
        const std::string notice = r.err.substr(at, r.err.find('\n', at) - at);
        EXPECT_NE(notice.find(script), std::string::npos) << notice;
        EXPECT_NE(notice.find(c.why), std::string::npos) << notice;
        EXPECT_TRUE(std::filesystem::exists(dir.file("w.KIN"))) << r.out;
    }
}

}  // namespace
}  // namespace brx::test
