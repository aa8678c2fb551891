// The picking interface end to end under a real X server: the test starts
// its own Xvfb, runs the program with no interface argument (the picking
// interface is the default when a display exists) and drives it with
// xdotool: menu entries picked by clicking on them in the menu panel, lines
// typed at the prompt line. The same session typed with -L must leave the
// same journal, log and working file.
//
// Where a menu entry is: the menu panel is the rightmost panel of the main
// window, found in its screenshot (screen_support.h); it shows 35 rows of
// equal height, the entries of a menu sorted by name with "#" and EXIT
// last, one to a row from the top.
//
// What holds: every process the test starts (Xvfb, the program, xdotool)
// is ended on every way out; every wait is a poll with a limit. Without
// Xvfb or xdotool the tests skip with a notice.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/screen_support.h"
#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"
#include "tests/support/x_session.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A wait of MS milliseconds, four times as long in the sanitizer build,
// where the program runs several times slower.
milliseconds scaled(int ms) { return milliseconds(kSanitizerBuild ? 4 * ms : ms); }

// xdotool ARGS on DISPLAY; its standard output, nothing when it failed or
// ran past LIMIT.
std::optional<std::string> xdotool(const std::string& display, std::vector<std::string> args,
                                   milliseconds limit = milliseconds(3000)) {
    TempDir io;
    args.insert(args.begin(), "xdotool");
    Child c(args, fs::path(), display, io.file("out"));
    const std::optional<int> code = c.wait_for(limit);
    if (code != 0) return std::nullopt;
    return read_file(io.file("out"));
}

long first_id(const std::optional<std::string>& out) {
    return out ? std::strtol(out->c_str(), nullptr, 10) : 0;
}

// One step of a session: a menu entry to pick or a line to type; the -L
// session gives the same line.
struct Step {
    enum Kind { kPick, kType, kPaste, kAbort } kind;
    std::string text;
    std::vector<std::string> menu;  // the menu of the prompt the pick answers
};

// Menu order in the panel: by name, with END, "#", DELETE and EXIT after.
int panel_row(std::vector<std::string> menu, const std::string& item) {
    auto rank = [](const std::string& t) {
        return t == "END" ? 1 : t == "#" ? 2 : t == "DELETE" ? 3 : t == "EXIT" ? 4 : 0;
    };
    std::stable_sort(menu.begin(), menu.end(),
                     [&](const std::string& a, const std::string& b) { return std::pair{rank(a), a} < std::pair{rank(b), b}; });
    const auto at = std::find(menu.begin(), menu.end(), item);
    return at == menu.end() ? -1 : static_cast<int>(at - menu.begin()) + 1;
}

const std::vector<std::string> kMainMenu = {"COPY", "CHANGE", "CREATE", "CONVERT", "MERGE", "OPEN", "PRINT",
                                            "READ", "SET",    "WRITE",  "TRANSFORM", "#", "EXIT", "HELP"};
const std::vector<std::string> kSuperelements = {"ALL"};
const std::vector<std::string> kFileTypes = {"KIN-DIRECT-ACCESS", "KIF-FORMATTED", "KIU-UNFORMATTED", "RES-FORMATTED",
                                             "RES-UNFORMATTED",   "FEM-FORMATTED", "PATRAN",          "INTERGRAPH",
                                             "TIMESERIES-TABLE",  "ANSYS"};

// The program in the picking interface on its own X server, in folder DIR;
// with WINDOW_MANAGER under openbox.
class PickRun {
public:
    explicit PickRun(const fs::path& dir, bool window_manager = false)
        : wm_(window_manager ? std::optional<WindowManager>(std::in_place, x_.display())
                             : std::optional<WindowManager>()),
          out_(io_.file("out")),
          program_(std::vector<std::string>{(bin_dir() / "app" / "brendax").string()}, dir, x_.display(), out_, -1,
                   true, {}, child_time_limit()) {}

    [[nodiscard]] bool has_display() const { return !x_.display().empty(); }
    // The window manager asked for runs (why not, when it does not).
    [[nodiscard]] bool manager_running(std::string& why) const {
        if (wm_ && !wm_->running()) why = wm_->why();
        return !wm_ || wm_->running();
    }
    const std::string& display() const { return x_.display(); }
    long main_window() const { return main_; }
    Child& program() { return program_; }
    std::string output() const { return fs::exists(out_) ? read_file(out_) : std::string(); }

    // The graphics window, found by its title once it is on the screen
    // (the program's start takes a while, longer in the sanitizer build).
    bool find_windows() {
        poll_until(
            [&] {
                main_ = first_id(xdotool(x_.display(), {"search", "--onlyvisible", "--name", "^BRENDAX +[^ ]+$"}));
                return main_ != 0;
            },
            scaled(15000), milliseconds(50));
        if (main_ == 0) return false;
        return xdotool(x_.display(), {"windowfocus", "--sync", std::to_string(main_)}).has_value();
    }

    // The next prompt is up once the program has written more output and
    // waits (its output stays as it is for a moment).
    bool wait_prompt(milliseconds limit = scaled(4000)) {
        std::size_t last = output().size();
        auto still_since = Clock::now();
        return poll_until(
            [&] {
                const std::size_t now = output().size();
                if (now != last) {
                    last = now;
                    still_since = Clock::now();
                    return false;
                }
                return now > seen_ && Clock::now() - still_since > milliseconds(60);
            },
            limit) &&
               (seen_ = output().size(), true);
    }

    bool pick(const std::vector<std::string>& menu, const std::string& item) {
        const int row = panel_row(menu, item);
        const MenuRows rows = menu_rows(screenshot(x_.display(), main_, io_.path() / "shot.png"));
        if (row < 1 || !rows.found()) return false;
        return xdotool(x_.display(), {"mousemove", "--window", std::to_string(main_), std::to_string(rows.x),
                                      std::to_string(rows.y(row)), "click", "1"})
            .has_value();
    }
    bool type(const std::string& text) {
        return xdotool(x_.display(), {"type", "--delay", "2", text}).has_value() &&
               xdotool(x_.display(), {"key", "Return"}).has_value();
    }
    bool key(const std::string& name) { return xdotool(x_.display(), {"key", name}).has_value(); }
    // TEXT put on the clipboard (xclip, which stays as its owner), pasted
    // with Ctrl+V and sent with Return.
    // xclip ends before it holds the clipboard (the half it leaves behind
    // takes it, when it first runs): the keys wait until the clipboard
    // gives TEXT back.
    bool paste(const std::string& text) {
        Child clip({"sh", "-c", "printf '%s' \"$1\" | xclip -selection clipboard", "sh", text}, fs::path(), x_.display(),
                   io_.file("clip"));
        const auto held = [&] {
            return tool_output({"xclip", "-selection", "clipboard", "-o"}, x_.display(), milliseconds(3000)) == text;
        };
        return clip.wait_for(milliseconds(3000)) == 0 && poll_until(held, scaled(5000), milliseconds(50)) &&
               xdotool(x_.display(), {"key", "ctrl+v"}).has_value() &&
               xdotool(x_.display(), {"key", "Return"}).has_value();
    }
    // Types TEXT, then KEYS and Return in one go (no wait between).
    bool type_then_keys(const std::string& text, const std::vector<std::string>& keys) {
        std::vector<std::string> args = {"key"};
        args.insert(args.end(), keys.begin(), keys.end());
        args.push_back("Return");
        return xdotool(x_.display(), {"type", "--delay", "2", text}).has_value() &&
               xdotool(x_.display(), args).has_value();
    }
    // The letters KEYSYMS (X keysym names, three at most) on keys of their
    // own in the display's keymap, in place of F10 to F12: xdotool then
    // types them with keys that are there, not with a key it maps for a
    // moment (which a busy program may read after the mapping went back).
    bool bind_letters(const std::vector<std::string>& keysyms) {
        const std::optional<std::string> map = tool_output({"xkbcomp", x_.display(), "-"}, x_.display());
        if (!map || keysyms.size() > 3) return false;
        std::string changed = *map;
        const char* keys[] = {"FK10", "FK11", "FK12"};
        for (std::size_t k = 0; k < keysyms.size(); ++k) {
            const std::regex key("key <" + std::string(keys[k]) + "> \\{[^}]*\\};");
            const std::string before = changed;
            changed = std::regex_replace(changed, key, "key <" + std::string(keys[k]) + "> { [ " + keysyms[k] + " ] };");
            if (changed == before) return false;
        }
        write_file(io_.file("keymap.xkb"), changed);
        Child load({"xkbcomp", io_.file("keymap.xkb"), x_.display()}, fs::path(), x_.display(), io_.file("xkbcomp"));
        return load.wait_for(milliseconds(5000)) == 0;
    }
    // The window titled NAME once it is on the screen (a window is named
    // before it is mapped, and one not yet viewable takes no focus: keys
    // sent then go to the window that has it), 0 when none comes within
    // LIMIT.
    long window_named(const std::string& name, milliseconds limit) {
        long id = 0;
        poll_until(
            [&] {
                return (id = first_id(xdotool(x_.display(), {"search", "--onlyvisible", "--name", name}))) != 0;
            },
            limit, milliseconds(50));
        return id;
    }
    // No window titled NAME is on the screen within LIMIT.
    bool window_gone(const std::string& name, milliseconds limit) {
        return poll_until(
            [&] {
                const std::optional<std::string> out =
                    xdotool(x_.display(), {"search", "--onlyvisible", "--name", name});
                // xdotool search ends with 1 when it finds nothing.
                return !out.has_value() || first_id(out) == 0;
            },
            limit, milliseconds(50));
    }
    // The program has written TEXT since the last wait (a prompt of its,
    // a message that a step is done): what follows may be typed.
    bool wait_text(const std::string& text, milliseconds limit) {
        std::size_t at = std::string::npos;
        const bool seen = poll_until([&] { return (at = output().find(text, seen_)) != std::string::npos; }, limit,
                                     milliseconds(20));
        if (seen) seen_ = at + text.size();
        return seen;
    }

private:
    Xvfb x_;
    std::optional<WindowManager> wm_;
    TempDir io_;
    std::string out_;
    Child program_;
    long main_ = 0;
    std::size_t seen_ = 0;
};

bool tools_missing(std::string& why) {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
        if (!on_path(tool)) {
            why = std::string(tool) + " is not installed: the X session tests do not run";
            return true;
        }
    }
    return false;
}

// The journal or log without its date and time lines, the journal's
// session mark and the names of the run's scratch files.
std::string comparable(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.find("DATE") != std::string::npos || line.find("TIME") != std::string::npos ||
            line.find("Access time") != std::string::npos || line.find("Direct file opened") != std::string::npos ||
            line.starts_with("%% SESSION MARK: "))
            continue;
        out += line + "\n";
    }
    return out;
}

// Runs STEPS in the picking interface in PICK and as typed lines with -L in
// LINE; both folders hold the same files first. LETTERS: keysyms put on
// keys of the display's keymap first (bind_letters). WINDOW_MANAGER: the
// display under openbox.
void run_both(const std::vector<Step>& steps, const TempDir& pick, const TempDir& line,
              const std::vector<std::string>& letters = {}, bool window_manager = false) {
    PickRun run(pick.path(), window_manager);
    ASSERT_TRUE(run.has_display()) << "Xvfb did not start";
    std::string why;
    ASSERT_TRUE(run.manager_running(why)) << why;
    ASSERT_TRUE(run.find_windows()) << run.output();
    if (!letters.empty()) {
        ASSERT_TRUE(run.bind_letters(letters)) << "the keymap was not changed";
    }
    std::string input;
    for (const Step& s : steps) {
        ASSERT_TRUE(run.wait_prompt()) << "no prompt before " << s.text << "\n" << run.output();
        switch (s.kind) {
            case Step::kPick: ASSERT_TRUE(run.pick(s.menu, s.text)) << s.text; break;
            case Step::kType: ASSERT_TRUE(run.type(s.text)) << s.text; break;
            case Step::kPaste: ASSERT_TRUE(run.paste(s.text)) << s.text; break;
            case Step::kAbort: ASSERT_TRUE(run.key("ctrl+c")); break;
        }
        input += (s.kind == Step::kAbort ? std::string("..") : s.text) + "\n";
    }
    const std::optional<int> code = run.program().wait_for(scaled(5000));
    ASSERT_TRUE(code.has_value()) << "the program did not end\n" << run.output();
    const RunResult b = run_brendax({"-L"}, line.path(), input, at_a_terminal());
    EXPECT_EQ(*code, b.exit_code) << run.output();
    EXPECT_EQ(comparable(read_file(pick.file("BRENDAX.JNL"))), comparable(read_file(line.file("BRENDAX.JNL"))));
    EXPECT_EQ(comparable(read_file(pick.file("BRENDAX.MLG"))), comparable(read_file(line.file("BRENDAX.MLG"))));
    ASSERT_TRUE(fs::exists(line.file("w.KIN")));
    ASSERT_TRUE(fs::exists(pick.file("w.KIN")));
    EXPECT_EQ(read_file(pick.file("w.KIN")), read_file(line.file("w.KIN")));
}

std::vector<KifRec> small_model() {
    std::vector<KifRec> m = {{"IDENT", {1, 1, 0, 0}}};
    for (int k = 1; k <= 4; ++k) m.push_back({"GNODE", {float(k), float(k), 6, 0}});
    for (int k = 1; k <= 4; ++k) m.push_back({"GCOORD", {float(k), 0.5f * float(k), 0, 0}});
    return m;
}

// RUN at its main prompt with a new working file w.KIN open, as typed.
void open_new_working_file(PickRun& run) {
    ASSERT_TRUE(run.has_display()) << "Xvfb did not start";
    ASSERT_TRUE(run.find_windows()) << run.output();
    ASSERT_TRUE(run.wait_prompt()) << run.output();
    ASSERT_TRUE(run.type("OPEN KIN ' ' w NEW"));
    ASSERT_TRUE(run.wait_prompt()) << run.output();
}

class PickXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (tools_missing(why)) GTEST_SKIP() << why;
    }
};

TEST_F(PickXvfb, PickedAndTypedSessionLeavesWhatTheLineSessionLeaves) {
    TempDir pick, line;
    write_kif(pick.file("model.KIF"), small_model());
    write_kif(line.file("model.KIF"), small_model());
    run_both({{Step::kType, "OPEN KIN ' ' w NEW", {}},
              {Step::kPick, "READ", kMainMenu},
              {Step::kPick, "KIF-FORMATTED", kFileTypes},
              {Step::kType, "' '", {}},
              {Step::kType, "model", {}},
              {Step::kPick, "ALL", kSuperelements},
              {Step::kPick, "EXIT", kMainMenu}},
             pick, line);
}

TEST_F(PickXvfb, EveryLineTypedLeavesWhatTheLineSessionLeaves) {
    TempDir pick, line;
    write_kif(pick.file("model.KIF"), small_model());
    write_kif(line.file("model.KIF"), small_model());
    run_both({{Step::kType, "OPEN KIN ' ' w NEW", {}},
              {Step::kType, "READ", {}},
              {Step::kType, "KIF-FORMATTED", {}},
              {Step::kType, "' '", {}},
              {Step::kType, "model", {}},
              {Step::kType, "ALL", {}},
              {Step::kType, "EXIT", {}}},
             pick, line);
}

// Letters beyond ASCII in a name (of Latin-1 and beyond it), typed and
// pasted: the window keeps what the line interface keeps (the bytes of
// UTF-8 as typed), in the written file's name and in the journal; nothing
// of the name is changed.
TEST_F(PickXvfb, LettersBeyondAsciiTypedOrPastedKeepTheName) {
    for (const char* tool : {"xclip", "xkbcomp"}) {
        if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed: the letters beyond ASCII are not tried";
    }
    for (const Step::Kind how : {Step::kType, Step::kPaste}) {
        SCOPED_TRACE(how == Step::kType ? "typed" : "pasted");
        TempDir pick, line;
        write_kif(pick.file("model.KIF"), small_model());
        write_kif(line.file("model.KIF"), small_model());
        run_both({{Step::kType, "OPEN KIN ' ' w NEW", {}},
                  {Step::kType, "READ KIF-FORMATTED ' ' model ALL", {}},
                  {how, "WRITE KIF-FORMATTED ' ' mod\u00e8le_\u00fc\u0142 ALL", {}},
                  {Step::kType, "EXIT", {}}},
                 pick, line, {"egrave", "udiaeresis", "lstroke"});
        EXPECT_TRUE(fs::exists(line.file("mod\u00e8le_\u00fc\u0142.KIF")));
        EXPECT_TRUE(fs::exists(pick.file("mod\u00e8le_\u00fc\u0142.KIF")));
        EXPECT_NE(read_file(pick.file("BRENDAX.JNL")).find("mod\u00e8le_\u00fc\u0142"), std::string::npos)
            << read_file(pick.file("BRENDAX.JNL"));
    }
}

// A pasted line that holds a control character (Ctrl+A inside a file
// name) is refused whole with a message naming it, as the line interface
// refuses the same line: nothing is written under a name made of a part
// of it, no part of it answers the next prompt, and the session goes on.
// On a bare server and under openbox.
TEST_F(PickXvfb, PastedControlCharacterRefusesTheLineAsTheLineInterfaceDoes) {
    if (!on_path("xclip")) GTEST_SKIP() << "xclip is not installed: nothing is pasted";
    for (const bool window_manager : {false, true}) {
        if (window_manager && !on_path("openbox")) continue;
        SCOPED_TRACE(window_manager ? "under openbox" : "bare server");
        TempDir pick, line;
        write_kif(pick.file("model.KIF"), small_model());
        write_kif(line.file("model.KIF"), small_model());
        run_both({{Step::kType, "OPEN KIN ' ' w NEW", {}},
                  {Step::kType, "READ KIF-FORMATTED ' ' model ALL", {}},
                  {Step::kPaste, "WRITE KIF-FORMATTED ' ' ab\x01" "cd", {}},
                  {Step::kType, "EXIT", {}}},
                 pick, line, {}, window_manager);
        for (const TempDir* dir : {&pick, &line}) {
            for (const auto& f : fs::directory_iterator(dir->path()))
                EXPECT_NE(f.path().filename().string().rfind("ab", 0), 0u) << f.path();
            const std::string log = read_file(dir->file("BRENDAX.MLG"));
            const std::size_t said = log.find("IT HOLDS A CHARACTER THAT CANNOT BE TAKEN:");
            ASSERT_NE(said, std::string::npos) << log;
            EXPECT_LT(log.find("U+0001", said), said + 100) << log;
        }
    }
}

TEST_F(PickXvfb, CtrlCAtAPromptGivesTheAbortLine) {
    TempDir pick, line;
    run_both({{Step::kType, "OPEN KIN ' ' w NEW", {}},
              {Step::kType, "OPEN", {}},
              {Step::kAbort, "", {}},
              {Step::kType, "EXIT", {}}},
             pick, line);
    // The abort line ends the OPEN command at its first prompt.
    EXPECT_NE(read_file(pick.file("BRENDAX.MLG")).find("TYPE OF INTERFACE FILE? /KIN-DIRECT-ACCESS/       END COMMAND"),
              std::string::npos);
}

// Shift+Esc pressed as a READ of a large file is given: the "Abort
// command" box comes up. Its Yes (Alt+Y) stops the READ and the working
// file is as the OPEN left it, byte for byte; Enter alone gives the box's
// default answer, No, the safe one: the READ goes on to its end.
TEST_F(PickXvfb, ShiftEscDuringALongReadStopsItAfterYesAndEnterLetsItFinish) {
    const struct {
        const char* key;
        bool stops;
    } answers[] = {{"alt+y", true}, {"Return", false}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.key);
        TempDir pick, line;
        write_kif(pick.file("big.KIF"), chain_model(60000));
        PickRun run(pick.path());
        ASSERT_NO_FATAL_FAILURE(open_new_working_file(run));
        // Shift+Esc goes with the Return that starts the reading of the file.
        ASSERT_TRUE(run.type_then_keys("READ KIF-FORMATTED ' ' big", {"shift+Escape"}));
        const long box = run.window_named("^Abort command$", scaled(3000));
        ASSERT_NE(box, 0) << "no Abort command box\n" << run.output();
        ASSERT_TRUE(xdotool(run.display(), {"windowfocus", "--sync", std::to_string(box)}));
        ASSERT_TRUE(run.key(answer.key));
        // The answer is taken once the box has left the screen; what the
        // program writes next shows the READ stopped or going on.
        ASSERT_TRUE(run.window_gone("^Abort command$", scaled(20000))) << "the box stays up\n" << run.output();
        if (answer.stops) {
            ASSERT_TRUE(run.wait_text("BY CONTROL-C OR <SHIFT><ESC>", scaled(20000))) << run.output();
        } else {
            // The READ goes on to its question of the superelements.
            ASSERT_TRUE(run.wait_text("SELECT SUPERELEMENTS", scaled(20000))) << run.output();
            ASSERT_TRUE(run.type("ALL"));
            ASSERT_TRUE(run.wait_text("READ KIF-FORMATTED ' ' big ALL", scaled(20000))) << run.output();
        }
        // The main prompt.
        ASSERT_TRUE(run.wait_text("\n # ", scaled(20000))) << run.output();
        ASSERT_TRUE(run.type("EXIT"));
        ASSERT_TRUE(run.program().wait_for(scaled(5000)).has_value()) << run.output();
        EXPECT_EQ(run.output().find("BY CONTROL-C OR <SHIFT><ESC>") != std::string::npos, answer.stops)
            << run.output();

        // The working file as the OPEN alone leaves it, or as the whole READ.
        const std::string commands =
            answer.stops ? "OPEN KIN ' ' w NEW\nEXIT\n" : "OPEN KIN ' ' w NEW\nREAD KIF-FORMATTED ' ' big ALL\nEXIT\n";
        write_kif(line.file("big.KIF"), chain_model(60000));
        const RunResult b = run_brendax({"-L"}, line.path(), commands);
        ASSERT_EQ(b.exit_code, 0) << b.out;
        EXPECT_EQ(fs::file_size(pick.file("w.KIN")), fs::file_size(line.file("w.KIN")));
        EXPECT_TRUE(read_file(pick.file("w.KIN")) == read_file(line.file("w.KIN"))) << "the working files differ";
    }
}

// The graphics window destroyed by another program (xdotool windowclose
// destroys it on the server) while a READ of a large file runs: answered as
// its close box is, at once: the "Abort command" box comes up, its Yes
// (Alt+Y) stops the READ, and the session ends after it with exit code 1
// and a last message that says why.
TEST_F(PickXvfb, WindowDestroyedFromOutsideDuringAReadGivesTheAbortBox) {
    TempDir pick;
    write_kif(pick.file("big.KIF"), chain_model(250000));
    PickRun run(pick.path());
    ASSERT_NO_FATAL_FAILURE(open_new_working_file(run));
    // The window goes with the Return that starts the READ (one xdotool
    // run: the READ has not come to its next question).
    ASSERT_TRUE(xdotool(run.display(), {"type", "--delay", "2", "READ KIF-FORMATTED ' ' big"}));
    ASSERT_TRUE(xdotool(run.display(), {"key", "Return", "windowclose", std::to_string(run.main_window())}));
    const long box = run.window_named("^Abort command$", scaled(5000));
    ASSERT_NE(box, 0) << "no Abort command box\n" << run.output();
    ASSERT_TRUE(xdotool(run.display(), {"windowfocus", "--sync", std::to_string(box)}));
    ASSERT_TRUE(run.key("alt+y"));
    const std::optional<int> code = run.program().wait_for(scaled(20000));
    ASSERT_TRUE(code.has_value()) << "the session did not end\n" << run.output();
    EXPECT_EQ(*code, 1) << run.output();
    const std::string log = read_file(pick.file("BRENDAX.MLG"));
    EXPECT_NE(log.find("THE WINDOW WAS CLOSED: THE SESSION ENDS AFTER THIS COMMAND."), std::string::npos) << log;
    EXPECT_NE(log.find("BY CONTROL-C OR <SHIFT><ESC>"), std::string::npos) << log;
    EXPECT_NE(log.find("THE SESSION ENDED WITHOUT EXIT:"), std::string::npos) << log;
    EXPECT_EQ(log.find("TERMINATED BY END-OF-FILE"), std::string::npos) << log;
}

}  // namespace
}  // namespace brx::test
