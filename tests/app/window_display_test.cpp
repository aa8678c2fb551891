// The picking interface on a real X display, looked at from outside as a
// user's tools see it: a private Xvfb (the offscreen backend's screen),
// bare and with the openbox window manager, the program started with a
// terminal as its standard input, its windows listed by their process id
// (xdotool, xprop), screenshots taken with import and clicks and keys sent
// with xdotool.
//
// What holds on the screen:
//  - the program's windows there are the main window and its text windows
//    (the message window at the first prompt); the panels are areas of the
//    main window, never windows of their own, and the helper main window
//    is never shown;
//  - the main window shows, pixel for pixel, the picture the offscreen
//    backend writes for the same session at the same size: at the first
//    prompt, after typed characters and after the window was made
//    849 x 614 (laid out and drawn anew, nothing of the old size left);
//  - a click on a menu word seen after a resize runs that word.
//
// Every process is ended on every way out; every wait is a poll with a
// limit. Without Xvfb, xdotool or import the tests skip with a notice, the
// runs with a window manager also without openbox or xprop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/screen_support.h"
#include "tests/support/test_support.h"
#include "tests/support/x_session.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr const char* kMainTitle = "^BRENDAX +[^ ]+$";
constexpr int kResizedWidth = 849, kResizedHeight = 614;

fs::path program() { return bin_dir() / "app" / "brendax"; }

// A wait of MS milliseconds, four times as long in the sanitizer build.
milliseconds scaled(int ms) { return milliseconds(kSanitizerBuild ? 4 * ms : ms); }

// The offscreen run of the session the X tests play: the main window
// written at the first prompt, after "OPE" is typed, and after the window
// was made 849 x 614. Written once for the test program.
struct OffscreenPictures {
    Picture first, typed, resized;
    std::string why;
};

const OffscreenPictures& offscreen_pictures() {
    static const OffscreenPictures pictures = [] {
        OffscreenPictures p;
        TempDir dir;
        fs::create_directories(dir.path() / "png");
        // "wait 1": the pictures after the resize are taken at the next
        // wait, once the window was laid out and drawn anew.
        write_file(dir.file("events.txt"), "png first.png\ntype OPE\npng typed.png\nresize " +
                                               std::to_string(kResizedWidth) + " " + std::to_string(kResizedHeight) +
                                               "\nwait 1\npng resized.png\nkey ctrl-c\ntype EXIT\nkey enter\n");
        Child run({program().string()}, dir.path(), "", dir.path() / "out.txt", -1, true,
                  {"BRENDAX_EVENTS=" + dir.file("events.txt"), "BRENDAX_PNG_DIR=" + (dir.path() / "png").string()},
                  child_time_limit());
        if (run.wait_for(child_time_limit()) != 0) {
            p.why = "the offscreen run did not end well: " + read_file(dir.file("out.txt"));
            return p;
        }
        p.first = read_png(dir.path() / "png" / "first.png");
        p.typed = read_png(dir.path() / "png" / "typed.png");
        p.resized = read_png(dir.path() / "png" / "resized.png");
        // Each is the whole window as it is seen, its panels in it: the menu
        // panel's rows are there to be found.
        for (const Picture* shown : {&p.first, &p.typed, &p.resized}) {
            if (!menu_rows(*shown).found()) p.why = "an offscreen picture shows no menu panel";
        }
        return p;
    }();
    return pictures;
}

// The program on its own X server (with openbox when WITH_WM), in a fresh
// folder.
class Session {
public:
    explicit Session(bool with_wm) {
        if (x_.display().empty()) {
            why_ = "Xvfb did not start";
            return;
        }
        if (with_wm) {
            wm_.emplace(x_.display());
            if (!wm_->running()) {
                no_wm_ = wm_->why();
                return;
            }
        }
        program_.emplace(std::vector<std::string>{program().string()}, dir_.path(), x_.display(),
                         dir_.path() / "out.txt", -1, true, std::vector<std::string>{}, child_time_limit());
        poll_until(
            [&] {
                const std::vector<long> ids =
                    window_ids(tool_output({"xdotool", "search", "--onlyvisible", "--name", kMainTitle}, display()));
                main_ = ids.empty() ? 0 : ids.front();
                return main_ != 0;
            },
            scaled(15000), milliseconds(50));
        if (main_ == 0) why_ = "no main window came up: " + output();
    }

    // Empty when the session is up, else why not.
    [[nodiscard]] const std::string& why() const { return why_; }
    // Why the window manager asked for is not there ("" when it is, or
    // none was asked for): the session did not start.
    [[nodiscard]] const std::string& no_window_manager() const { return no_wm_; }
    [[nodiscard]] const std::string& display() const { return x_.display(); }
    [[nodiscard]] long main_window() const { return main_; }
    [[nodiscard]] int pid() const { return program_ ? program_->pid() : -1; }
    [[nodiscard]] std::string output() const {
        return fs::exists(dir_.path() / "out.txt") ? read_file(dir_.file("out.txt")) : std::string();
    }

    Picture shot() const { return screenshot(display(), main_, dir_.path() / "shot.png"); }
    // The main window shows EXPECTED within the limit; the pixels that
    // still differ at the end (-1: another size, or no screenshot).
    long shows(const Picture& expected, milliseconds limit = scaled(15000)) const {
        long d = -1;
        poll_until(
            [&] {
                d = differing_pixels(shot(), expected);
                return d == 0;
            },
            limit, milliseconds(100));
        return d;
    }
    bool tool(std::vector<std::string> args) const {
        args.insert(args.begin(), "xdotool");
        return tool_output(args, display()).has_value();
    }
    bool focus() const { return tool({"windowfocus", "--sync", std::to_string(main_)}); }
    // The program's output has TEXT within the limit.
    bool says(const std::string& text, milliseconds limit = scaled(10000)) const {
        return poll_until([&] { return output().find(text) != std::string::npos; }, limit, milliseconds(50));
    }

private:
    Xvfb x_;
    std::optional<WindowManager> wm_;
    TempDir dir_;
    std::optional<Child> program_;
    long main_ = 0;
    std::string why_;
    std::string no_wm_;
};

struct Desktop {
    const char* name;
    bool with_wm;
    // Shown by its name in the test's name and messages (not as bytes).
    friend void PrintTo(const Desktop& d, std::ostream* os) { *os << d.name; }
};

class OnDisplay : public ::testing::TestWithParam<Desktop> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (!on_path(tool))
                GTEST_SKIP() << "NOTICE: " << tool << " is not installed: the X display tests do not run";
        }
        session_.emplace(GetParam().with_wm);
        if (!session_->no_window_manager().empty())
            GTEST_SKIP() << "NOTICE: the X display tests with a window manager do not run: "
                         << session_->no_window_manager();
        ASSERT_EQ(session_->why(), "");
    }
    std::optional<Session> session_;
};

TEST_P(OnDisplay, OnlyTheMainWindowAndTheTextWindowsAreOnTheScreen) {
    const Session& s = *session_;
    // The first prompt is up once the main window shows its first picture.
    const OffscreenPictures& off = offscreen_pictures();
    ASSERT_EQ(off.why, "");
    ASSERT_EQ(s.shows(off.first), 0) << s.output();
    // The text window is mapped beside the main window, not necessarily
    // before its first picture: the X server shows it a moment later on a
    // busy machine (a sanitizer build on two cores), so the windows are
    // looked at again until they are the two, for a few seconds at most.
    const std::vector<std::string> expected{"BRENDAX    8.2-04", "BRENDAX  8.2-04    Message"};
    std::vector<std::string> titles;
    poll_until(
        [&] {
            titles.clear();
            for (const long id : visible_windows_of(s.display(), s.pid()))
                titles.push_back(window_title(s.display(), id));
            std::sort(titles.begin(), titles.end());
            return titles == expected;
        },
        std::chrono::seconds(kSanitizerBuild ? 30 : 10), std::chrono::milliseconds(100));
    EXPECT_EQ(titles, expected);
    if (GetParam().with_wm) {
        std::vector<std::string> managed;
        for (const long id : managed_windows_of(s.display(), s.pid())) managed.push_back(window_title(s.display(), id));
        std::sort(managed.begin(), managed.end());
        EXPECT_EQ(managed, titles) << "the windows the window manager manages";
    }
}

TEST_P(OnDisplay, MainWindowShowsTheOffscreenPicture) {
    const Session& s = *session_;
    const OffscreenPictures& off = offscreen_pictures();
    ASSERT_EQ(off.why, "");
    // The first screen is right before any key.
    EXPECT_EQ(s.shows(off.first), 0) << "at the first prompt\n" << s.output();
    // Taken off the screen and shown again, the window is painted anew from
    // what the program keeps: the same picture, not its own bare surface.
    const std::string id = std::to_string(s.main_window());
    ASSERT_TRUE(s.tool({"windowunmap", "--sync", id}));
    ASSERT_TRUE(s.tool({"windowmap", "--sync", id}));
    EXPECT_EQ(s.shows(off.first), 0) << "shown again\n" << s.output();
    ASSERT_TRUE(s.focus());
    ASSERT_TRUE(s.tool({"type", "--delay", "20", "OPE"}));
    EXPECT_EQ(s.shows(off.typed), 0) << "after typed characters";
    ASSERT_TRUE(s.tool({"windowsize", std::to_string(s.main_window()), std::to_string(kResizedWidth),
                        std::to_string(kResizedHeight)}));
    EXPECT_EQ(s.shows(off.resized), 0) << "after the resize";
}

TEST_P(OnDisplay, AClickOnAMenuWordAfterAResizeRunsThatWord) {
    const Session& s = *session_;
    const OffscreenPictures& off = offscreen_pictures();
    ASSERT_EQ(off.why, "");
    ASSERT_EQ(s.shows(off.first), 0) << s.output();
    ASSERT_TRUE(s.tool({"windowsize", std::to_string(s.main_window()), std::to_string(kResizedWidth),
                        std::to_string(kResizedHeight)}));
    // The prompt line as offscreen after the resize, without the typed
    // characters: the menu is laid out as in that picture.
    const MenuRows rows = menu_rows(off.resized);
    ASSERT_TRUE(rows.found());
    poll_until([&] { return s.shot().width == kResizedWidth; }, scaled(10000));
    const MenuRows seen = menu_rows(s.shot());
    ASSERT_TRUE(seen.found());
    EXPECT_EQ(seen.top, rows.top);
    // The main menu sorted: CHANGE, CONVERT, COPY, CREATE, HELP, MERGE,
    // OPEN, PRINT ... PRINT is row 8.
    ASSERT_TRUE(s.tool({"mousemove", "--window", std::to_string(s.main_window()), std::to_string(seen.x),
                        std::to_string(seen.y(8)), "click", "1"}));
    EXPECT_TRUE(s.says("PRINT? /SUPERELEMENTS/")) << s.output();
}

// Starts on bare X servers, two at a time so that each meets the other's
// load, as a user starts the program on a bare server or a slow machine.
// Every other start has its first connections refused (strace), as a
// server refuses them while it resets when its last client has gone (a
// tool polling the screen, under load): the shell's own open fails and the
// graphic dialogue's, a moment later, succeeds. Each start must show the
// graphics window and the message window, and nothing else.
class StartOnABareDisplay {
public:
    StartOnABareDisplay(bool refused, const TempDir& logs, int k)
        : refused_(refused), strace_log_(logs.path() / ("strace-" + std::to_string(k) + ".txt")) {
        if (x_.display().empty()) {
            why_ = "Xvfb did not start";
            return;
        }
        std::vector<std::string> args;
        std::vector<std::string> env;
        if (refused_) {
            // The abstract and the path socket of the display, the first two
            // connections the program makes.
            const RunOptions o = traced({"-f", "-qq", "-o", strace_log_.string(), "-e", "trace=connect", "-e",
                                         "inject=connect:error=ECONNREFUSED:when=1..2"});
            args = o.through;
            env = o.env;
        }
        args.push_back(program().string());
        program_.emplace(args, dir_.path(), x_.display(), dir_.path() / "out.txt", -1, true, env,
                         child_time_limit());
    }
    // Empty once the two windows are on the screen, else what was seen.
    [[nodiscard]] std::string check() {
        if (!why_.empty()) return why_;
        std::vector<std::string> titles;
        for (const long id :
             window_ids(tool_output({"xdotool", "search", "--onlyvisible", "--name", "^BRENDAX"}, x_.display())))
            titles.push_back(window_title(x_.display(), id));
        std::sort(titles.begin(), titles.end());
        if (titles == std::vector<std::string>{"BRENDAX    8.2-04", "BRENDAX  8.2-04    Message"}) return "";
        std::string seen = "windows:";
        for (const std::string& t : titles) seen += " \"" + t + "\"";
        return seen;
    }
    // The refusals reached the display's sockets (a start with none would
    // prove nothing).
    [[nodiscard]] bool refusals_hit_the_display() const {
        if (!refused_) return true;
        const std::string log = fs::exists(strace_log_) ? read_file(strace_log_) : std::string();
        std::size_t hits = 0;
        for (std::size_t at = log.find("X11-unix"); at != std::string::npos; at = log.find("X11-unix", at + 1)) {
            const std::size_t end = log.find('\n', at);
            if (log.substr(at, end - at).find("INJECTED") != std::string::npos) ++hits;
        }
        return hits == 2;
    }
    // The program's output, and the connections it made when traced.
    [[nodiscard]] std::string output() const {
        std::string out = fs::exists(dir_.path() / "out.txt") ? read_file(dir_.file("out.txt")) : std::string();
        if (refused_ && fs::exists(strace_log_)) out += "\nits connections:\n" + read_file(strace_log_);
        return out;
    }

private:
    bool refused_;
    fs::path strace_log_;
    Xvfb x_;
    TempDir dir_;
    std::optional<Child> program_;
    std::string why_;
};

TEST(StartsOnABareDisplay, EveryStartShowsTheGraphicsAndTheMessageWindow) {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (!on_path(tool)) GTEST_SKIP() << "NOTICE: " << tool << " is not installed: the bare display starts do not run";
    }
    if (strace_binary().empty()) GTEST_SKIP() << "NOTICE: strace cannot trace here: the bare display starts do not run";
    TempDir logs;
    constexpr int kPairs = 4;
    for (int pair = 0; pair < kPairs; ++pair) {
        std::vector<std::unique_ptr<StartOnABareDisplay>> starts;
        for (int k = 0; k < 2; ++k) starts.push_back(std::make_unique<StartOnABareDisplay>(k == 1, logs, 2 * pair + k));
        std::vector<std::string> seen(starts.size(), "not looked at");
        poll_until(
            [&] {
                bool all = true;
                for (std::size_t k = 0; k < starts.size(); ++k) {
                    if (!seen[k].empty()) seen[k] = starts[k]->check();
                    all = all && seen[k].empty();
                }
                return all;
            },
            scaled(30000), milliseconds(200));
        for (std::size_t k = 0; k < starts.size(); ++k) {
            SCOPED_TRACE("start " + std::to_string(2 * pair + static_cast<int>(k)) +
                         (k == 1 ? ", its first connections refused" : ""));
            EXPECT_EQ(seen[k], "") << starts[k]->output();
            EXPECT_TRUE(starts[k]->refusals_hit_the_display());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnDisplay, ::testing::Values(Desktop{"Bare", false}, Desktop{"Openbox", true}),
                         [](const ::testing::TestParamInfo<Desktop>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace brx::test
