// The picking interface run with no display: the window layer's offscreen
// backend takes its events from a script (BRENDAX_EVENTS) and the window is
// written as PNG after every delivered line (BRENDAX_PNG_DIR). A session
// typed at the prompt line leaves the same journal and working file as the
// same session typed with -L; Ctrl+C gives the abort line, and a window
// closed (or destroyed) mid-command is answered and ends the session.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/journal_support.h"
#include "tests/app/screen_support.h"
#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"
#include "tests/support/x_session.h"

namespace brx::test {
namespace {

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

// SCRIPT run offscreen in PICK and TYPED run with -L in LINE, both ending
// well.
void run_both(const TempDir& pick, const std::string& script, const TempDir& line, const std::string& typed) {
    const RunResult a = run_offscreen(pick, script);
    const RunResult b = run_brendax({"-L"}, line.path(), typed, at_a_terminal());
    ASSERT_EQ(a.exit_code, 0) << a.err;
    ASSERT_EQ(b.exit_code, 0) << b.err;
}

TEST(OffscreenSession, TypedSessionsJournalAsTheLineInterface) {
    const std::vector<Session> sessions = {
        {"open and exit", {"OPEN KIN ' ' w NEW", "EXIT"}, "OPEN KIN ' ' w NEW\nEXIT\n"},
        {"abort at a prompt", {"OPEN", "^C", "EXIT"}, "OPEN\n..\nEXIT\n"},
    };
    for (const Session& s : sessions) {
        TempDir pick, line;
        const RunResult a = run_offscreen(pick, typed(s.lines));
        const RunResult b = run_brendax({"-L"}, line.path(), s.line_input, at_a_terminal());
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
    const RunResult b = run_brendax({"-L"}, line.path(), "OPEN KIN ' ' w NEW\nEXIT\n", at_a_terminal());
    ASSERT_EQ(a.exit_code, 0) << a.err;
    EXPECT_EQ(undated(read_file(pick.file("BRENDAX.JNL"))), undated(read_file(line.file("BRENDAX.JNL"))));
    EXPECT_TRUE(std::filesystem::exists(pick.file("w.KIN")));
}

TEST(OffscreenSession, WindowClosedMidCommandEndsInputAsEndOfFile) {
    TempDir pick, line;
    const RunResult a = run_offscreen(pick, "type OPEN KIN ' ' w NEW\nkey enter\ntype OPEN\nkey enter\nclose\n");
    const RunResult b = run_brendax({"-L"}, line.path(), "OPEN KIN ' ' w NEW\nOPEN\n", at_a_terminal());
    EXPECT_EQ(a.exit_code, b.exit_code) << a.err;
    EXPECT_EQ(undated(read_file(pick.file("BRENDAX.JNL"))), undated(read_file(line.file("BRENDAX.JNL"))));
    EXPECT_EQ(std::filesystem::file_size(pick.file("w.KIN")), std::filesystem::file_size(line.file("w.KIN")));
}

// Menu words picked in the menu panel of the offscreen window (1176 x 790
// pixels above the message window: the menu panel's buttons at x 1048, the
// main menu's OPEN at y 186 and EXIT at y 326), the rest typed at the
// prompt line.
const std::string kPickedSession = "click 1048 186\ntype KIN\nkey enter\ntype ' ' w NEW\nkey enter\nclick 1048 326\n";

TEST(OffscreenSession, PickedSessionJournalsAsTheLineInterface) {
    TempDir pick, line;
    ASSERT_NO_FATAL_FAILURE(run_both(pick, kPickedSession, line, "OPEN\nKIN\n' ' w NEW\nEXIT\n"));
    EXPECT_EQ(undated(read_file(pick.file("BRENDAX.JNL"))), undated(read_file(line.file("BRENDAX.JNL"))));
    ASSERT_TRUE(std::filesystem::exists(pick.file("w.KIN")));
    EXPECT_EQ(std::filesystem::file_size(pick.file("w.KIN")), std::filesystem::file_size(line.file("w.KIN")));
    for (const char* png : {"line-001.png", "line-002.png", "line-003.png", "line-004.png"})
        EXPECT_TRUE(std::filesystem::exists(pick.path() / "png" / png)) << png;
}

// The data-type menu of SET COPY VERIFICATION (94 items: three columns of
// 32 rows in the menu panel), GSLAYER picked in the second column's second
// row, then OFF and EXIT typed.
const std::string kLongMenuSession =
    "type SET COPY VERIFICATION\nkey enter\nclick 1040 87\ntype OFF\nkey enter\ntype EXIT\nkey enter\n";

// Pixels that differ by more than the fuzz, as ImageMagick's compare counts
// them; -1 when compare cannot be run.
long differing_pixels(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string cmd = "compare -metric AE -fuzz 5% '" + a.string() + "' '" + b.string() + "' null: 2>&1";
    FILE* p = ::popen(time_limited(cmd).c_str(), "r");
    if (p == nullptr) return -1;
    char buf[256] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    const int rc = ::pclose(p);
    if (n == 0 || !WIFEXITED(rc) || WEXITSTATUS(rc) > 1) return -1;
    return std::strtol(buf, nullptr, 10);
}

TEST(OffscreenSession, WindowMatchesTheReferencePictures) {
    if (std::system("command -v compare > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's compare is not installed: the window pictures are not compared";
    TempDir pick;
    const RunResult a = run_offscreen(pick, kPickedSession);
    ASSERT_EQ(a.exit_code, 0) << a.err;
    const std::filesystem::path docs = data_dir().parent_path().parent_path() / "docs";
    // The main panel at the main prompt, and the prompt line with an
    // accepted text and typed characters.
    const struct {
        const char* shot;
        const char* reference;
    } cases[] = {{"line-001.png", "main_window.png"}, {"line-003.png", "dialogue_accepted_text.png"}};
    for (const auto& c : cases) {
        const long d = differing_pixels(pick.path() / "png" / c.shot, docs / c.reference);
        ASSERT_GE(d, 0) << "compare failed for " << c.reference;
        EXPECT_LE(d, 100) << c.reference;
    }
    // The menu panel at a menu of more than 35 items (the data types of SET
    // COPY VERIFICATION), in three columns.
    TempDir menu;
    const RunResult m = run_offscreen(menu, kLongMenuSession);
    ASSERT_EQ(m.exit_code, 0) << m.err;
    const long d = differing_pixels(menu.path() / "png" / "line-002.png", docs / "dialogue_long_menu.png");
    ASSERT_GE(d, 0) << "compare failed for dialogue_long_menu.png";
    EXPECT_LE(d, 100) << "dialogue_long_menu.png";
}

TEST(OffscreenSession, PickInTheSecondColumnOfALongMenuDeliversItsWord) {
    TempDir pick, line;
    ASSERT_NO_FATAL_FAILURE(run_both(pick, kLongMenuSession, line, "SET COPY VERIFICATION\nGSLAYER\nOFF\nEXIT\n"));
    const std::string journal = undated(read_file(pick.file("BRENDAX.JNL")));
    EXPECT_NE(journal.find("GSLAYER"), std::string::npos) << journal;
    EXPECT_EQ(journal, undated(read_file(line.file("BRENDAX.JNL"))));
}

TEST(OffscreenSession, LineOver512CharactersGetsTheUsualMessage) {
    TempDir pick;
    const RunResult a = run_offscreen(pick, "type " + std::string(600, 'A') + "\nkey enter\ntype EXIT\nkey enter\n");
    ASSERT_EQ(a.exit_code, 0) << a.err;
    EXPECT_NE(a.out.find("INPUT LINE LONGER THAN 512 CHARACTERS IGNORED"), std::string::npos);
}

// A typed line that holds a character no line can hold (a control
// character of the upper half, U+0085) is refused with a message naming
// it, not changed and not run; erased before Enter, it leaves the line as
// typed around it.
TEST(OffscreenSession, LineWithACharacterThatCannotBeTakenIsRefused) {
    TempDir pick, line;
    const RunResult a = run_offscreen(pick, "type OPEN KIN ' ' w\xc2\x85 NEW\nkey enter\n"
                                            "type OPEN KIN ' ' v\xc2\x85\nkey backspace\ntype  NEW\nkey enter\n" +
                                                typed({"EXIT"}));
    ASSERT_EQ(a.exit_code, 0) << a.err;
    const std::string log = read_file(pick.file("BRENDAX.MLG"));
    const std::size_t said = log.find("THE LINE TYPED IS NOT TAKEN: IT HOLDS A CHARACTER THAT CANNOT BE TAKEN:");
    ASSERT_NE(said, std::string::npos) << log;
    EXPECT_LT(log.find("U+0085", said), said + 100) << log;  // named with it
    // The journal's commands (its words, without the comment lines that
    // note the messages) are those of the same line session.
    const auto commands = [](const std::string& journal) {
        std::istringstream in(journal);
        std::string words, word;
        for (std::string l; std::getline(in, l);) {
            if (l.rfind("%%", 0) == 0) continue;
            std::istringstream w(l);
            while (w >> word) words += word + " ";
        }
        return words;
    };
    const RunResult b = run_brendax({"-L"}, line.path(), "OPEN KIN ' ' v NEW\nEXIT\n");
    ASSERT_EQ(b.exit_code, 0) << b.err;
    EXPECT_EQ(commands(read_file(pick.file("BRENDAX.JNL"))), commands(read_file(line.file("BRENDAX.JNL"))));
    EXPECT_TRUE(std::filesystem::exists(pick.file("v.KIN")));
    for (const auto& f : std::filesystem::directory_iterator(pick.path()))
        EXPECT_NE(f.path().filename().string().front(), 'w') << f.path();
}

// A pasted line that holds a control character (of ASCII, or of the upper
// half) is refused whole with a message naming it, as the line interface
// refuses the same line typed at a terminal: the journal is that of the
// line session, no file is written under a part of the name.
// A pasted Ctrl+C is a character of the line, not the abort key.
TEST(OffscreenSession, PastedControlCharacterRefusesTheLineAsTheLineInterfaceDoes) {
    const struct {
        const char* control;
        const char* code;
        bool at_a_terminal;  // the line session can be typed (Ctrl+C there is the terminal's)
    } cases[] = {{"\x01", "U+0001", true}, {"\x1b", "U+001B", true}, {"\xc2\x85", "U+0085", true}, {"\x03", "U+0003", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TempDir pick, line;
        const std::string name = std::string("ab") + c.control + "cd";
        const std::string commands = "OPEN KIN ' ' w NEW\nWRITE KIN-DIRECT-ACCESS ' ' " + name + "\nEXIT\n";
        const RunResult a = run_offscreen(pick, typed({"OPEN KIN ' ' w NEW"}) + "clipboard WRITE KIN-DIRECT-ACCESS ' ' " +
                                                    name + "\nkey ctrl-v\nkey enter\n" + typed({"EXIT"}));
        ASSERT_EQ(a.exit_code, 0) << a.err;
        const std::string log = read_file(pick.file("BRENDAX.MLG"));
        const std::size_t said = log.find("THE LINE TYPED IS NOT TAKEN: IT HOLDS A CHARACTER THAT CANNOT BE TAKEN:");
        ASSERT_NE(said, std::string::npos) << log;
        EXPECT_LT(log.find(c.code, said), said + 100) << log;
        EXPECT_EQ(log.find("END COMMAND"), std::string::npos) << log;  // no abort
        for (const auto& f : std::filesystem::directory_iterator(pick.path()))
            EXPECT_NE(f.path().filename().string().rfind("ab", 0), 0u) << f.path();
        if (!c.at_a_terminal) continue;
        const RunResult b = run_brendax({"-L"}, line.path(), commands, at_a_terminal());
        ASSERT_EQ(b.exit_code, 0) << b.err;
        EXPECT_EQ(undated(read_file(pick.file("BRENDAX.JNL"))), undated(read_file(line.file("BRENDAX.JNL"))));
        for (const auto& f : std::filesystem::directory_iterator(line.path()))
            EXPECT_NE(f.path().filename().string().rfind("ab", 0), 0u) << f.path();
    }
}

// Shift+Esc pressed while a READ of a large file runs (the key comes a
// while after the READ's last line): the long loop looks for it, the
// "Abort command" box asks, Yes stops the READ between two records, and the
// working file is as the OPEN left it, byte for byte. With No the READ
// goes on to the end.
TEST(OffscreenSession, ShiftEscWhileAReadRunsStopsItAfterYes) {
    for (const bool yes : {true, false}) {
        TempDir pick, line;
        write_kif(pick.file("big.KIF"), chain_model(250000));  // a READ of well over the wait
        const std::string script = typed({"OPEN KIN ' ' w NEW", "READ KIF-FORMATTED ' ' big"}) + "wait 1\n" +
                                   (yes ? "answer yes\n" : "answer no\n") + "key shift-esc\n" + typed({"EXIT"});
        const RunResult a = run_offscreen(pick, script);
        EXPECT_NE(a.err.find("Abort command: Enter YES to abort command, NO to continue"), std::string::npos)
            << yes << a.err;
        const std::string log = read_file(pick.file("BRENDAX.MLG"));
        EXPECT_EQ(log.find("BY CONTROL-C OR <SHIFT><ESC>") != std::string::npos, yes) << log;
        const RunResult b = run_brendax({"-L"}, line.path(), "OPEN KIN ' ' w NEW\nEXIT\n", at_a_terminal());
        ASSERT_EQ(b.exit_code, 0) << b.out;
        EXPECT_EQ(read_file(pick.file("w.KIN")) == read_file(line.file("w.KIN")), yes) << yes;
    }
}

// The window closed while a READ of a large file runs (its close box
// pressed, or the window destroyed from outside): answered at once (a
// message, and the "Abort command" box), and the session ends after the
// READ with exit code 1 and a last message that says why. Yes stops the
// READ (the working file as the OPEN left it), No lets it finish.
TEST(OffscreenSession, WindowClosedWhileAReadRunsIsAnsweredAndEndsTheSession) {
    for (const bool yes : {true, false}) {
        for (const char* closed : {"close", "destroy"}) {
            SCOPED_TRACE(closed);
            TempDir pick, line;
            write_kif(pick.file("big.KIF"), chain_model(250000));
            const std::string script = typed({"OPEN KIN ' ' w NEW", "READ KIF-FORMATTED ' ' big"}) + "wait 1\n" +
                                       (yes ? "answer yes\n" : "answer no\n") + closed + "\n" + typed({"EXIT"});
            const RunResult a = run_offscreen(pick, script);
            EXPECT_EQ(a.exit_code, 1) << yes << a.out;
            EXPECT_NE(a.err.find("Abort command: The window was closed: the session ends after this command."),
                      std::string::npos)
                << yes << a.err;
            const std::string log = read_file(pick.file("BRENDAX.MLG"));
            EXPECT_NE(log.find("THE WINDOW WAS CLOSED: THE SESSION ENDS AFTER THIS COMMAND."), std::string::npos)
                << log;
            EXPECT_NE(log.find("THE SESSION ENDED WITHOUT EXIT:"), std::string::npos) << log;
            EXPECT_EQ(log.find("WHICH WAS ABORTED") != std::string::npos, yes) << log;
            const RunResult b = run_brendax({"-L"}, line.path(), "OPEN KIN ' ' w NEW\nEXIT\n", at_a_terminal());
            ASSERT_EQ(b.exit_code, 0) << b.out;
            EXPECT_EQ(read_file(pick.file("w.KIN")) == read_file(line.file("w.KIN")), yes) << yes;
        }
    }
}

// A WINDOW-SIZE that is not a whole number: refused with a message that a
// window session shows where its user looks (the log and the message
// window), and the window takes its default size.
TEST(OffscreenSession, WindowSizeThatIsNoNumberIsRefusedWithAMessage) {
    TempDir pick;
    const RunResult a = run_offscreen(pick, "png first.png\n" + typed({"EXIT"}), {"/WINDOW-SIZE=abc"});
    ASSERT_EQ(a.exit_code, 0) << a.err;
    const std::string log = read_file(pick.file("BRENDAX.MLG"));
    EXPECT_NE(log.find("THE COMMAND LINE HAS ARGUMENTS THAT ARE NOT TAKEN:"), std::string::npos) << log;
    EXPECT_NE(log.find("/WINDOW-SIZE(=abc) must have an integer value."), std::string::npos) << log;
    const Picture first = read_png(pick.path() / "png" / "first.png");
    EXPECT_EQ(first.width, 1176);
    EXPECT_EQ(first.height, 790);
}

// A long prompt and its input box: the box (a sunken frame whose top edge
// is a run of dark grey in the prompt line) starts behind the prompt's last
// letter, so no black pixel of the prompt lies inside it, whatever the
// width of its letters ("SELECT SUPERELEMENTS (GIVE KEYS)? /ALL/" of a
// READ).
TEST(OffscreenSession, InputBoxStartsBehindALongPrompt) {
    TempDir pick;
    std::filesystem::copy_file(data_dir().parent_path().parent_path() / "examples" / "model.KIF",
                               pick.file("model.KIF"));
    const RunResult a = run_offscreen(
        pick, typed({"READ KIF-FORMATTED ' ' model"}) + "wait 1\npng prompt.png\n" + typed({"^C", "EXIT"}));
    ASSERT_EQ(a.exit_code, 0) << a.err;
    const Picture p = read_png(pick.path() / "png" / "prompt.png");
    ASSERT_FALSE(p.empty());
    const auto grey = [&](int x, int y) {
        const std::uint32_t v = p.at(x, y);
        const int r = static_cast<int>(v >> 16 & 255), g = static_cast<int>(v >> 8 & 255),
                  b = static_cast<int>(v & 255);
        return r == g && g == b && r >= 120 && r <= 136;
    };
    // The box's top edge: the first run of dark grey in the top rows that
    // is neither short nor the whole width.
    int box_left = -1, box_right = -1, box_top = -1;
    for (int y = 0; y < std::min(p.height, 80) && box_top < 0; ++y) {
        for (int x = 0; x < p.width;) {
            int end = x;
            while (end < p.width && grey(end, y)) ++end;
            if (end - x > 50 && end - x < p.width - 50) {
                box_left = x;
                box_right = end;
                box_top = y;
                break;
            }
            x = end + 1;
        }
    }
    ASSERT_GE(box_top, 0) << "no input box in the prompt line";
    // Its left edge runs down in the same grey.
    int box_bottom = box_top;
    while (box_bottom + 1 < p.height && grey(box_left, box_bottom + 1)) ++box_bottom;
    ASSERT_GT(box_bottom - box_top, 4) << "no left edge under the box's top at x " << box_left;
    int inside = 0, before = 0;
    for (int y = box_top; y <= box_bottom; ++y) {
        for (int x = 0; x < box_right; ++x) {
            if (p.at(x, y) != 0) continue;  // black: a letter
            (x >= box_left ? inside : before) += 1;
        }
    }
    EXPECT_GT(before, 0) << "the prompt is drawn left of its box";
    EXPECT_EQ(inside, 0) << "letters of the prompt inside the box that starts at x " << box_left;
}

// SCRIPT run offscreen in DIR with ARGS, within the child limit; its
// output, or nothing when it did not end with 0.
std::optional<std::string> run_script(const TempDir& dir, const std::string& script,
                                      const std::vector<std::string>& args = {}) {
    write_file(dir.file("events.txt"), script);
    std::filesystem::create_directories(dir.path() / "png");
    std::vector<std::string> argv = {(bin_dir() / "app" / "brendax").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    Child run(argv, dir.path(), "", dir.path() / "out.txt", -1, true,
              {"BRENDAX_EVENTS=" + dir.file("events.txt"), "BRENDAX_PNG_DIR=" + (dir.path() / "png").string()},
              child_time_limit());
    if (run.wait_for(child_time_limit()) != 0) return std::nullopt;
    return read_file(dir.file("out.txt"));
}

// The letters (black pixels) of the menu panel in P that are not inside a
// button: a button is a box with a light top and left edge and a dark
// bottom and right edge on the panel's face, so from a letter inside one
// the first edge up and left is light and the first edge down and right is
// dark; from a letter over an edge, or in the gap between two buttons, it
// is not. The menu panel: from its light top line (menu_rows) and its
// light left edge to the window's bottom and right.
long letters_outside_buttons(const Picture& p, std::string& where) {
    const MenuRows rows = menu_rows(p);
    if (!rows.found()) {
        where = "no menu panel";
        return -1;
    }
    constexpr std::uint32_t kFace = 0xbfbfbf, kLight = 0xefefef, kDark = 0x7f7f7f, kLetter = 0;
    // Its left edge is light, beside the dark right edge of the panel left
    // of it.
    int left = p.width - 3;
    while (left > 1 && !(p.at(left, rows.top + 2) == kLight && p.at(left - 1, rows.top + 2) == kDark)) --left;
    // The first edge from (x, y) in the direction (dx, dy), passing letters
    // and the face.
    const auto edge = [&](int x, int y, int dx, int dy) {
        for (x += dx, y += dy; x >= 0 && y >= 0 && x < p.width && y < p.height; x += dx, y += dy) {
            const std::uint32_t c = p.at(x, y);
            if (c != kFace && c != kLetter) return c;
        }
        return kFace;
    };
    long outside = 0;
    for (int y = rows.top + 1; y < p.height; ++y) {
        for (int x = left; x < p.width; ++x) {
            if (p.at(x, y) != kLetter) continue;
            if (edge(x, y, 0, -1) == kLight && edge(x, y, -1, 0) == kLight && edge(x, y, 0, 1) == kDark &&
                edge(x, y, 1, 0) == kDark)
                continue;
            if (outside++ == 0) where = "at x " + std::to_string(x) + ", y " + std::to_string(y);
        }
    }
    return outside;
}

// The menu labels stay inside their buttons at every window height: the
// default window, the window a 1366 x 768 screen opens (534 pixels high)
// and smaller ones; the main menu (one column) and a menu of 94 items
// (several columns in a narrow panel). A small window has fewer rows of
// buttons, each as tall as its label needs.
TEST(OffscreenSession, MenuLabelsStayInsideTheirButtonsAtEveryHeight) {
    const struct {
        int width, height;
    } sizes[] = {{1176, 790}, {849, 614}, {760, 534}, {640, 450}, {560, 380}};
    for (const bool long_menu : {false, true}) {
        std::string script = long_menu ? "type SET COPY VERIFICATION\nkey enter\n" : "";
        for (const auto& size : sizes) {
            const std::string name = std::to_string(size.height) + ".png";
            script += "resize " + std::to_string(size.width) + " " + std::to_string(size.height) + "\nwait 1\npng " +
                      name + "\n";
        }
        TempDir dir;
        ASSERT_TRUE(run_script(dir, script + (long_menu ? "key ctrl-c\n" : "") + "type EXIT\nkey enter\n"));
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                         (long_menu ? ", the long menu" : ", the main menu"));
            const Picture shown = read_png(dir.path() / "png" / (std::to_string(size.height) + ".png"));
            ASSERT_EQ(shown.height, size.height);
            std::string where;
            EXPECT_EQ(letters_outside_buttons(shown, where), 0) << where;
        }
    }
}

// A window made 849 x 614 is laid out and drawn anew: it shows what a run
// started at that size (/WINDOW-SIZE=60) shows, nothing of the old size
// left, whether it grew or shrank to it; and a pick lands on what is shown.
TEST(OffscreenSession, AResizedWindowShowsWhatAStartAtThatSizeShows) {
    TempDir fresh;
    ASSERT_TRUE(run_script(fresh, "png fresh.png\ntype EXIT\nkey enter\n", {"/WINDOW-SIZE=60"}));
    const Picture expected = read_png(fresh.path() / "png" / "fresh.png");
    ASSERT_EQ(expected.width, 849);
    ASSERT_EQ(expected.height, 614);
    // "wait 1": the picture is taken at the next wait, after the new layout
    // was drawn.
    for (const char* before : {"", "resize 1100 900\nwait 1\n", "resize 600 400\nwait 1\n"}) {
        TempDir resized;
        ASSERT_TRUE(run_script(resized, std::string(before) +
                                             "resize 849 614\nwait 1\npng resized.png\ntype EXIT\nkey enter\n"))
            << before;
        EXPECT_EQ(differing_pixels(read_png(resized.path() / "png" / "resized.png"), expected), 0) << before;
    }
    // PRINT, row 8 of the sorted main menu, picked where the picture shows it.
    const MenuRows rows = menu_rows(expected);
    ASSERT_TRUE(rows.found());
    TempDir picked;
    const auto out = run_script(picked, "resize 849 614\nwait 1\nclick " + std::to_string(rows.x) + " " +
                                            std::to_string(rows.y(8)) + "\nkey ctrl-c\ntype EXIT\nkey enter\n");
    ASSERT_TRUE(out);
    EXPECT_NE(out->find("PRINT? /SUPERELEMENTS/"), std::string::npos) << *out;
}

}  // namespace
}  // namespace brx::test
