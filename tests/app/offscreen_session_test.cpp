// The picking interface run with no display: the window layer's offscreen
// backend takes its events from a script (BRENDAX_EVENTS) and the window is
// written as PNG after every delivered line (BRENDAX_PNG_DIR). A session
// typed at the prompt line leaves the same journal and working file as the
// same session typed with -L; Ctrl+C gives the abort line, and a window
// closed mid-command ends the input as the end of a file does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace brx::test {
namespace {

std::string undated(const std::string& journal) {
    std::istringstream in(journal);
    std::string out, line;
    while (std::getline(in, line))
        if (line.find("DATE:") == std::string::npos) out += line + "\n";
    return out;
}

// SCRIPT in the offscreen run's folder; the run with the script as its
// event source.
RunResult run_offscreen(const TempDir& dir, const std::string& script, const std::vector<std::string>& args = {}) {
    write_file(dir.file("events.txt"), script);
    std::filesystem::create_directories(dir.path() / "png");
    ::setenv("BRENDAX_EVENTS", dir.file("events.txt").c_str(), 1);
    ::setenv("BRENDAX_PNG_DIR", (dir.path() / "png").c_str(), 1);
    RunResult r = run_brendax(args, dir.path());
    ::unsetenv("BRENDAX_EVENTS");
    ::unsetenv("BRENDAX_PNG_DIR");
    return r;
}

// The script that types each of LINES and presses Enter.
std::string typed(const std::vector<std::string>& lines, std::string_view between = "") {
    std::string s;
    for (const std::string& l : lines) {
        if (l == "^C") {
            s += "key ctrl-c\n";
            continue;
        }
        s += "type " + l + "\nkey enter\n";
        s += between;
    }
    return s;
}

struct Session {
    std::string name;
    std::vector<std::string> lines;
    std::string line_input;  // the same session for -L
};

TEST(OffscreenSession, TypedSessionsJournalAsTheLineInterface) {
    const std::vector<Session> sessions = {
        {"open and exit", {"OPEN KIN ' ' w NEW", "EXIT"}, "OPEN KIN ' ' w NEW\nEXIT\n"},
        {"abort at a prompt", {"OPEN", "^C", "EXIT"}, "OPEN\n..\nEXIT\n"},
    };
    for (const Session& s : sessions) {
        TempDir pick, line;
        const RunResult a = run_offscreen(pick, typed(s.lines));
        const RunResult b = run_brendax({"-L"}, line.path(), s.line_input);
        ASSERT_EQ(a.exit_code, 0) << s.name << a.err;
        ASSERT_EQ(b.exit_code, 0) << s.name << b.err;
        EXPECT_EQ(a.err.find("Cannot open display"), std::string::npos) << s.name << a.err;
        EXPECT_EQ(undated(read_file(pick.file("BRENDAX.JNL"))), undated(read_file(line.file("BRENDAX.JNL"))))
            << s.name;
        EXPECT_EQ(std::filesystem::exists(pick.file("w.KIN")), std::filesystem::exists(line.file("w.KIN")))
            << s.name;
        if (std::filesystem::exists(line.file("w.KIN"))) {
            EXPECT_EQ(std::filesystem::file_size(pick.file("w.KIN")), std::filesystem::file_size(line.file("w.KIN")))
                << s.name;
        }
        // One PNG of the window for every delivered line.
        EXPECT_TRUE(std::filesystem::exists(pick.path() / "png" / "line-001.png")) << s.name;
    }
}

TEST(OffscreenSession, TypingMistakesAreMendedBeforeTheLineGoes) {
    TempDir pick, line;
    const RunResult a =
        run_offscreen(pick, "type OPEN KIX\nkey backspace\ntype N ' ' w NEW\nkey enter\ntype EXIT\nkey enter\n");
    const RunResult b = run_brendax({"-L"}, line.path(), "OPEN KIN ' ' w NEW\nEXIT\n");
    ASSERT_EQ(a.exit_code, 0) << a.err;
    EXPECT_EQ(undated(read_file(pick.file("BRENDAX.JNL"))), undated(read_file(line.file("BRENDAX.JNL"))));
    EXPECT_TRUE(std::filesystem::exists(pick.file("w.KIN")));
}

TEST(OffscreenSession, WindowClosedMidCommandEndsInputAsEndOfFile) {
    TempDir pick, line;
    const RunResult a = run_offscreen(pick, "type OPEN KIN ' ' w NEW\nkey enter\ntype OPEN\nkey enter\nclose\n");
    const RunResult b = run_brendax({"-L"}, line.path(), "OPEN KIN ' ' w NEW\nOPEN\n");
    EXPECT_EQ(a.exit_code, b.exit_code) << a.err;
    EXPECT_EQ(undated(read_file(pick.file("BRENDAX.JNL"))), undated(read_file(line.file("BRENDAX.JNL"))));
    EXPECT_EQ(std::filesystem::file_size(pick.file("w.KIN")), std::filesystem::file_size(line.file("w.KIN")));
}

TEST(OffscreenSession, LineOver512CharactersGetsTheUsualMessage) {
    TempDir pick;
    const RunResult a = run_offscreen(pick, "type " + std::string(600, 'A') + "\nkey enter\ntype EXIT\nkey enter\n");
    ASSERT_EQ(a.exit_code, 0) << a.err;
    EXPECT_NE(a.out.find("INPUT LINE LONGER THAN 512 CHARACTERS IGNORED"), std::string::npos);
}

}  // namespace
}  // namespace brx::test
