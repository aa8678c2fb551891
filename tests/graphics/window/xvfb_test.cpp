// The GTK backend module on a private X server (Xvfb, started by the test):
// it loads and opens the display, its windows are found by their titles,
// a window shows the pixels of its surface, keys, paste and the close box
// come back as events, and the loss of the display ends nothing. Skipped,
// with a notice, when Xvfb or the X tools are missing.
#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/window/window.h"
#include "graphics/window/window_backend.h"
#include "tests/graphics/window/xvfb_support.h"
#include "tests/support/test_support.h"

namespace brx::graphics {
namespace {

using brx::test::find_window;
using brx::test::poll_until;
using brx::test::run_tool;
using brx::test::send_delete;
using brx::test::ToolRun;
using brx::test::XServer;
using std::chrono::milliseconds;

std::string module_path() { return (brx::test::bin_dir() / "app" / kGtkModuleName).string(); }

BackendCreateEntry module_entry(std::string& why) {
    // Never unloaded: GTK cannot be.
    void* module = ::dlopen(module_path().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) {
        why = ::dlerror();
        return nullptr;
    }
    return reinterpret_cast<BackendCreateEntry>(::dlsym(module, kGtkBackendEntry));
}

// The test picture: a white field, a red box, a blue thick diagonal and a
// green disc.
cairo_surface_t* test_picture(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
    cairo_rectangle(cr, 20, 20, 60, 40);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.9);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, width, height);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.1, 0.7, 0.2);
    cairo_arc(cr, 150, 100, 30, 0, 6.2832);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// Pixels differing between two PNG files beyond a small colour fuzz; -1
// when they cannot be compared.
long differing_pixels(const std::string& a, const std::string& b) {
    const auto r = run_tool({"compare", "-metric", "AE", "-fuzz", "3%", a, b, "null:"});
    if (r.exit_code != 0 && r.exit_code != 1) return -1;
    return std::strtol(r.err.c_str(), nullptr, 10);
}

// How many pixels a screenshot may differ in from the picture it shows.
constexpr long kShotTolerance = 20;

// Pixels differing between the screenshot of X window ID (taken into SHOT)
// and the PNG file EXPECTED, tried again (PUMP first) until they are within
// the tolerance or 3 s pass; -1 when no screenshot could be compared.
template <class Pump>
long screenshot_difference(long id, const std::string& expected, const std::string& shot, Pump pump) {
    long differing = -1;
    poll_until(
        [&] {
            pump();
            if (run_tool({"import", "-window", std::to_string(id), shot}).exit_code != 0) return false;
            differing = differing_pixels(expected, shot);
            return differing >= 0 && differing <= kShotTolerance;
        },
        milliseconds(3000));
    return differing;
}

// A test on the private X server: skipped, with a notice, where it cannot be
// started.
class OnXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        server_ = XServer::get(why);
        if (server_ == nullptr) GTEST_SKIP() << "NOTICE: X window tests skipped: " << why;
    }

    XServer* server_ = nullptr;
};

class GtkBackendTest : public OnXvfbTest {
protected:
    void SetUp() override {
        OnXvfbTest::SetUp();
        if (IsSkipped()) return;
        std::string why;
        BackendCreateEntry create = module_entry(why);
        ASSERT_NE(create, nullptr) << "the module " << module_path() << " does not load: " << why;
        std::string reason = "poison";
        backend_.reset(create(&reason));
        ASSERT_NE(backend_, nullptr) << reason;
        EXPECT_EQ(reason, "");
    }

    void pump() {
        WindowEventRecord e;
        while (backend_->next_event(false, e)) events_.push_back(e);
    }
    // Pumps until an event of KIND for WINDOW came (it is taken out).
    bool wait_event(EventKind kind, int window, WindowEventRecord& found, milliseconds limit = milliseconds(3000)) {
        return poll_until(
            [&] {
                pump();
                for (auto it = events_.begin(); it != events_.end(); ++it) {
                    if (it->kind == kind && it->window == window) {
                        found = *it;
                        events_.erase(it);
                        return true;
                    }
                }
                return false;
            },
            limit);
    }
    // Window N made, shown and found by TITLE; its X id.
    long open_window(int n, const std::string& title, int width = 200, int height = 150) {
        WindowSpec spec;
        spec.title = title;
        spec.width = width;
        spec.height = height;
        spec.x = 40;
        spec.y = 40;
        if (!backend_->create_window(n, spec)) return 0;
        return find_window(title, [this] { pump(); });
    }
    void focus(long id) {
        (void)run_tool({"xdotool", "windowfocus", "--sync", std::to_string(id)});
        pump();
    }

    std::unique_ptr<WindowBackend> backend_;
    std::deque<WindowEventRecord> events_;
};

TEST_F(GtkBackendTest, LoadsAndDescribesTheScreen) {
    EXPECT_EQ(backend_->name(), "gtk");
    const ScreenInfo screen = backend_->screen();
    EXPECT_EQ(screen.width, 1024);
    EXPECT_EQ(screen.height, 768);
    EXPECT_GT(screen.width_mm, 0);
}

TEST_F(GtkBackendTest, WithoutDisplayTheReasonIsGiven) {
    const std::string display = std::getenv("DISPLAY");
    ::unsetenv("DISPLAY");
    std::string why, reason;
    BackendCreateEntry create = module_entry(why);
    ASSERT_NE(create, nullptr);
    std::unique_ptr<WindowBackend> none(create(&reason));
    ::setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(reason, "no DISPLAY or WAYLAND_DISPLAY");
}

TEST_F(GtkBackendTest, WindowShowsItsSurfacePixels) {
    const long id = open_window(1, "BRX backend picture");
    ASSERT_NE(id, 0);
    cairo_surface_t* surface = test_picture(200, 150);
    backend_->set_surface(1, surface);
    backend_->present(1, 0, 0, 200, 150);
    brx::test::TempDir dir;
    const std::string expected = dir.file("expected.png");
    const std::string shot = dir.file("shot.png");
    ASSERT_EQ(cairo_surface_write_to_png(surface, expected.c_str()), CAIRO_STATUS_SUCCESS);
    const long differing = screenshot_difference(id, expected, shot, [&] { pump(); });
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, kShotTolerance) << "pixels differing between the window and its surface";
    backend_->destroy_window(1);
    cairo_surface_destroy(surface);
}

TEST_F(GtkBackendTest, KeysBecomeTheLayersEvents) {
    const long id = open_window(2, "BRX backend keys");
    ASSERT_NE(id, 0);
    focus(id);
    struct Case {
        const char* keys;
        EventKind kind;
        int value;
    };
    const Case cases[] = {
        {"shift+Escape", EventKind::kHotKey, 27}, {"ctrl+v", EventKind::kPaste, 0},
        {"ctrl+c", EventKind::kCharacter, 3},     {"Return", EventKind::kCharacter, 13},
        {"a", EventKind::kCharacter, 'a'},        {"F5", EventKind::kFunctionKey, 5},
        {"Home", EventKind::kOtherKey, 36},       {"Delete", EventKind::kOtherKey, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_EQ(run_tool({"xdotool", "key", c.keys}).exit_code, 0);
        WindowEventRecord e;
        ASSERT_TRUE(wait_event(c.kind, 2, e));
        if (c.kind != EventKind::kPaste) {
            EXPECT_EQ(e.value, c.value);
        }
    }
}

TEST_F(GtkBackendTest, ClipboardTextIsRead) {
    ASSERT_EQ(run_tool({"xclip", "-selection", "clipboard"}, "first line\nsecond line\n", milliseconds(3000), false)
                  .exit_code,
              0);
    std::optional<std::string> text;
    poll_until(
        [&] {
            text = backend_->clipboard_text();
            return text.has_value();
        },
        milliseconds(2000));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "first line\nsecond line\n");
}

// An owner of the clipboard that does not answer (xclip, stopped once it
// holds it): the text is waited for kPasteWaitMs, not for GTK's own half
// minute and more, and the backend says the owner did not answer; an
// owner that answers is read as before, the late answer to the first
// request notwithstanding.
TEST_F(GtkBackendTest, ClipboardOwnerThatDoesNotAnswerIsNotWaitedForLong) {
    brx::test::TempDir dir;
    brx::test::write_file(dir.file("clip"), "held");
    const std::string start = "xclip -quiet -selection clipboard -i '" + dir.file("clip") + "' >/dev/null 2>&1 & echo $! >'" +
                              dir.file("pid") + "'";
    ASSERT_EQ(run_tool({"sh", "-c", start}, {}, milliseconds(3000), false).exit_code, 0);
    const int owner = std::atoi(brx::test::read_file(dir.file("pid")).c_str());
    ASSERT_GT(owner, 0);
    std::optional<std::string> text;
    poll_until(
        [&] {
            text = backend_->clipboard_text();
            return text == "held";
        },
        milliseconds(5000));
    ASSERT_EQ(text, "held");
    EXPECT_FALSE(backend_->clipboard_unanswered());
    ASSERT_EQ(::kill(owner, SIGSTOP), 0);
    const auto asked = std::chrono::steady_clock::now();
    text = backend_->clipboard_text();
    const auto waited = std::chrono::steady_clock::now() - asked;
    ::kill(owner, SIGKILL);
    ::kill(owner, SIGCONT);
    EXPECT_FALSE(text.has_value());
    EXPECT_TRUE(backend_->clipboard_unanswered());
    EXPECT_GE(waited, milliseconds(kPasteWaitMs));
    EXPECT_LT(waited, milliseconds(kPasteWaitMs + 8000)) << "the paste waited for the owner";
    ASSERT_EQ(run_tool({"xclip", "-selection", "clipboard"}, "again", milliseconds(3000), false).exit_code, 0);
    poll_until(
        [&] {
            text = backend_->clipboard_text();
            return text == "again";
        },
        milliseconds(5000));
    EXPECT_EQ(text, "again");
    EXPECT_FALSE(backend_->clipboard_unanswered());
}

TEST_F(GtkBackendTest, CloseBoxAsksAndDestructionTells) {
    const long id = open_window(3, "BRX backend close");
    ASSERT_NE(id, 0);
    ASSERT_TRUE(send_delete(id));
    WindowEventRecord e;
    ASSERT_TRUE(wait_event(EventKind::kCloseRequest, 3, e));
    // Still there: only the owner closes it.
    EXPECT_NE(find_window(
                  "BRX backend close", [this] { pump(); }, milliseconds(500)),
              0);
    ASSERT_EQ(run_tool({"xdotool", "windowclose", std::to_string(id)}).exit_code, 0);
    ASSERT_TRUE(wait_event(EventKind::kDestroyed, 3, e));
    EXPECT_EQ(backend_->native_handle(3), 0);
}

TEST_F(GtkBackendTest, ClosedTextWindowKeepsItsFrame) {
    TextWindowSpec spec;
    spec.title = "BRX backend text";
    spec.button_labels = {" One ", " Two "};
    spec.button_tooltips = {"first", "second"};
    ASSERT_TRUE(backend_->text_create(1, spec));
    backend_->text_set_contents(1, "line 1\nline 2\n");
    backend_->text_show(1);
    backend_->text_move(1, 100, 200, 300, 150);
    const long id = find_window("BRX backend text", [this] { pump(); });
    ASSERT_NE(id, 0);
    int start = -1, end = -1;
    backend_->text_selection(1, start, end);
    EXPECT_EQ(start, end);
    ASSERT_TRUE(send_delete(id));
    WindowEventRecord e;
    ASSERT_TRUE(wait_event(EventKind::kTextClosed, 1, e));
    int left = 0, top = 0, right = 0, bottom = 0;
    backend_->text_frame(1, left, top, right, bottom);
    EXPECT_EQ(left, 100);
    EXPECT_EQ(top, 200);
    EXPECT_EQ(right - left, 300);
    EXPECT_EQ(bottom - top, 150);
    backend_->text_destroy(1);
}

TEST_F(GtkBackendTest, TextWindowTakesTheAbortKey) {
    TextWindowSpec spec;
    spec.title = "BRX backend text keys";
    ASSERT_TRUE(backend_->text_create(2, spec));
    backend_->text_set_contents(2, "Latin-1 \xe9t\xe9\n");  // not UTF-8: shown all the same
    backend_->text_show(2);
    const long id = find_window("BRX backend text keys", [this] { pump(); });
    ASSERT_NE(id, 0);
    focus(id);
    ASSERT_EQ(run_tool({"xdotool", "key", "shift+Escape"}).exit_code, 0);
    WindowEventRecord e;
    ASSERT_TRUE(wait_event(EventKind::kHotKey, 0, e));
    EXPECT_EQ(e.value, 27);
    backend_->text_destroy(2);
}

TEST_F(GtkBackendTest, TextWindowButtonClickIsAnEvent) {
    for (int t : {4, 3, 5}) {  // the buttons of windows made and gone around it do not disturb window 3's
        TextWindowSpec spec;
        spec.title = "BRX backend buttons " + std::to_string(t);
        spec.button_labels = {" Clear ", " Stop "};
        spec.button_tooltips = {"Remove all text from window", "Stop adding text to window"};
        ASSERT_TRUE(backend_->text_create(t, spec));
        backend_->text_move(t, 100 * t, 100, 400, 200);
        backend_->text_show(t);
    }
    backend_->text_destroy(4);
    backend_->text_destroy(5);
    const long id = find_window("BRX backend buttons 3", [this] { pump(); });
    ASSERT_NE(id, 0);
    // The first button starts a few pixels in from the bottom left corner.
    const bool clicked = poll_until(
        [&] {
            pump();
            (void)run_tool({"xdotool", "mousemove", "--window", std::to_string(id), "12", "185", "click", "1"});
            WindowEventRecord e;
            return wait_event(EventKind::kTextButton, 3, e, milliseconds(300)) && e.value == 0;
        },
        milliseconds(3000));
    EXPECT_TRUE(clicked) << "no button event for a click on the first button";
    WindowEventRecord none;
    EXPECT_FALSE(wait_event(EventKind::kTextButton, 4, none, milliseconds(100)));
    backend_->text_destroy(3);
}

// The window layer and the shell on the GTK module.
class LayerOnXvfbTest : public OnXvfbTest {
protected:
    void SetUp() override {
        OnXvfbTest::SetUp();
        if (IsSkipped()) return;
        graphics_window_reset();
        graphics_reset();
        set_gtk_module_path(module_path());
    }
    void TearDown() override {
        graphics_window_reset();
        graphics_reset();
    }

    static void pump() {
        int x = 0, y = 0, window = 0, value = 0;
        traw_win_events(x, y, window, 0, value);
    }
    // The layer open and graphics window N made with TITLE; its X id.
    long open_window(int n, const std::string& title) {
        traw_win_init(0, 0);
        std::array<int, 5> out{};
        int status = -1;
        traw_win_open(0, 0, out, status);
        if (status != 0) return 0;
        std::array<int, 11> block{};
        block[1] = 1;  // background: white
        block[2] = 40;
        block[3] = 40;
        block[4] = 200;
        block[5] = 150;
        std::vector<std::int32_t> words(title.begin(), title.end());
        traw_win_create(n, 1, 0, block, words);
        traw_win_select(n);
        return find_window(title, pump);
    }
    static void focus(long id) {
        (void)run_tool({"xdotool", "windowfocus", "--sync", std::to_string(id)});
        pump();
    }
    // One result of the input routine in window N (mode 0).
    static WindowInputResult input(int n) {
        const std::array<int, 5> flags{};
        const std::array<float, 2> reference{};
        const std::array<int, 1> windows{n};
        int x = 0, y = 0, sx = 0, sy = 0, window = 0;
        WindowInputResult result;
        traw_win_input(0, flags, reference, windows, x, y, sx, sy, result, window);
        return result;
    }
};

// Unblocks a waiting input routine (an F12 key) unless stopped in time, so
// that a missing event fails the test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(long id)
        : thread_([this, id] {
              if (!poll_until([this] { return done_.load(); }, milliseconds(4000))) {
                  (void)run_tool({"xdotool", "windowfocus", std::to_string(id), "key", "F12"});
              }
          }) {}
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST_F(LayerOnXvfbTest, ShellWindowsAreFoundByTheirTitles) {
    EXPECT_EQ(shell_start("BRXTEST", "9.9", false), 0);
    ASSERT_EQ(window_open_failure(), "");
    ASSERT_NE(window_backend(), nullptr);
    EXPECT_EQ(window_backend()->name(), "gtk");
    int flag = 0;
    EXPECT_EQ(shell_has_msgwin(flag), 1);
    for (const char* title : {"BRXTEST: System window", "BRXTEST  9.9    Message", "BRXTEST  9.9    Print"}) {
        EXPECT_NE(find_window(title, pump), 0) << title;
    }
    // The main window is a helper: it exists, and is never on the screen.
    pump();
    const ToolRun shown = run_tool({"xdotool", "search", "--onlyvisible", "--name", "^BRXTEST: System window$"});
    EXPECT_EQ(shown.out, "") << "the System window is mapped";
    EXPECT_EQ(shell_msgwin_put("hello"), 1);
    EXPECT_EQ(witextw_text(*shell_message_window()), "hello\n");
}

TEST_F(LayerOnXvfbTest, ScreenshotEqualsTheOffscreenPicture) {
    const long id = open_window(1, "BRX layer picture");
    ASSERT_NE(id, 0);
    const std::array<int, 9> rgb = {200, 30, 30, 30, 30, 220, 20, 160, 40};
    traw_win_colours(2, rgb, 3);
    const std::array<int, 4> bx = {20, 90, 90, 20}, by = {20, 20, 80, 80};
    traw_win_polygon(bx, by, 4, 2, 1);
    const std::array<int, 3> lx = {0, 100, 199}, ly = {149, 30, 0};
    const std::array<int, 3> pen = {3, 1, 3};
    traw_win_polyline(lx, ly, 3, pen);
    const std::array<int, 3> tx = {120, 180, 150}, ty = {100, 100, 140};
    traw_win_polygon(tx, ty, 3, 4, 1);
    brx::test::TempDir dir;
    const std::string expected = dir.file("expected.png");
    const std::string shot = dir.file("shot.png");
    ASSERT_TRUE(write_window_png(1, expected));
    const long differing = screenshot_difference(id, expected, shot, [&] { pump(); });
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, kShotTolerance) << "pixels differing between the screenshot and the offscreen picture";
}

TEST_F(LayerOnXvfbTest, ChildWindowsAreDrawnInsideTheirParent) {
    const long id = open_window(1, "BRX layer parent");
    ASSERT_NE(id, 0);
    const std::array<int, 6> rgb = {200, 30, 30, 30, 30, 220};
    traw_win_colours(2, rgb, 2);
    // A red and a blue child, the blue one over the red one.
    const std::string red = "BRX child red", blue = "BRX child blue";
    std::array<int, 11> block{};
    block[1] = 2;
    block[2] = 20;
    block[3] = 30;
    block[4] = 80;
    block[5] = 60;
    traw_win_create(2, 2, 1, block, std::vector<std::int32_t>(red.begin(), red.end()));
    block[1] = 3;
    block[2] = 70;
    block[3] = 60;
    traw_win_create(3, 2, 1, block, std::vector<std::int32_t>(blue.begin(), blue.end()));
    traw_win_select(3);
    const std::array<int, 2> lx = {0, 79}, ly = {0, 59};
    const std::array<int, 3> pen = {1, 1, 2};
    traw_win_polyline(lx, ly, 2, pen);
    pump();
    EXPECT_EQ(find_window("^BRX child", pump, milliseconds(300)), 0) << "a child is no window of the display";
    brx::test::TempDir dir;
    const std::string expected = dir.file("expected.png");
    ASSERT_TRUE(write_window_png(1, expected));
    const long differing = screenshot_difference(id, expected, dir.file("shot.png"), [&] { pump(); });
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, kShotTolerance) << "pixels differing between the screenshot and the offscreen picture";
}

TEST_F(LayerOnXvfbTest, ShiftEscapeAsksAndYesGives27) {
    const long id = open_window(1, "BRX layer abort");
    ASSERT_NE(id, 0);
    focus(id);
    ASSERT_EQ(run_tool({"xdotool", "key", "shift+Escape"}).exit_code, 0);
    // The box is modal: another process answers it while the test waits in
    // it, again until the box has given its answer (on a loaded machine the
    // box may come late or miss the first key). Should it never answer, the
    // box is closed from outside, so that a failure never hangs the test.
    std::atomic<bool> answered{false}, returned{false};
    std::thread answer([&] {
        const bool done = poll_until(
            [&] {
                const long box = returned ? 0 : find_window("Abort command", nullptr, milliseconds(500));
                if (box != 0) {
                    (void)run_tool({"xdotool", "windowfocus", "--sync", std::to_string(box)});
                    // Yes by its key: the box starts on No.
                    answered = run_tool({"xdotool", "key", "alt+y"}).exit_code == 0;
                }
                return returned.load();
            },
            milliseconds(15000));
        if (const long box = done ? 0 : find_window("Abort command", nullptr, milliseconds(500)); box != 0) {
            (void)send_delete(box);
        }
    });
    int flag = 0;
    poll_until(
        [&] {
            traw_win_abort_test(flag);
            return flag != 0;
        },
        milliseconds(10000));
    returned = true;
    answer.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(flag, 27);
    traw_win_abort_test(flag);
    EXPECT_EQ(flag, 0) << "one box per key press";
}

TEST_F(LayerOnXvfbTest, CtrlVPastesTheFirstLineAndSubmitsNothing) {
    const long id = open_window(1, "BRX layer paste");
    ASSERT_NE(id, 0);
    ASSERT_EQ(run_tool({"xclip", "-selection", "clipboard"}, "DIR x\nEXIT\n", milliseconds(3000), false).exit_code, 0);
    focus(id);
    ASSERT_EQ(run_tool({"xdotool", "key", "ctrl+v"}).exit_code, 0);
    Watchdog watchdog(id);
    std::string typed;
    for (int i = 0; i < 6; ++i) {
        const WindowInputResult r = input(1);
        ASSERT_EQ(r.kind, 2) << "after \"" << typed << "\"";
        typed += static_cast<char>(r.value);
    }
    EXPECT_EQ(typed, "DIR x ");
}

TEST_F(LayerOnXvfbTest, ClosingTheWindowGivesItsCloseState) {
    const long id = open_window(1, "BRX layer close");
    ASSERT_NE(id, 0);
    const std::array<int, 1> on = {1};
    int answer = -1;
    traw_win_scroll(911, on, answer);
    ASSERT_EQ(answer, 0);
    ASSERT_TRUE(send_delete(id));
    Watchdog watchdog(id);
    const WindowInputResult r = input(1);
    EXPECT_EQ(r.kind, 13);
    EXPECT_EQ(r.value, 1);
    // Not destroyed: the owner closes it.
    EXPECT_NE(find_window("BRX layer close", pump, milliseconds(300)), 0);
}

// The tests that end the process's X server run last (gtest runs the
// suites in the order they first appear).
class GtkBackendLostTest : public GtkBackendTest {};
class LayerLostTest : public LayerOnXvfbTest {};

TEST_F(GtkBackendLostTest, LostDisplayIsReportedAndNothingCrashes) {
    ASSERT_NE(open_window(4, "BRX backend lost"), 0);
    server_->kill_now();
    WindowEventRecord e;
    ASSERT_TRUE(wait_event(EventKind::kDisplayLost, 0, e));
    // Every later call answers harmlessly.
    WindowSpec spec;
    EXPECT_FALSE(backend_->create_window(5, spec));
    EXPECT_EQ(backend_->message_box(102, "Error", "gone", BoxButtons::kYesNo), kBoxNo);
    EXPECT_FALSE(backend_->clipboard_text().has_value());
    EXPECT_FALSE(backend_->next_event(false, e));
    backend_->present(4, 0, 0, 10, 10);
    backend_->destroy_window(4);
    backend_.reset();
}

// The server ends in the middle of a session of the layer and the shell.
// Run in a child process with an alarm, so that a hang fails.
TEST_F(LayerLostTest, LostDisplayMidSessionEndsNothing) {
    const int code = brx::test::exit_code_in_child([this] {
        ::alarm(8);
        (void)shell_start("BRXLOST", "1", false);
        if (shell_message_window() == nullptr) return 2;
        if (open_window(1, "BRX layer lost") == 0) return 3;
        server_->kill_now();
        pump();
        if (input(1).kind != 13) return 4;
        (void)shell_msgwin_put("after the display went");
        shell_msgbox(100, "still here");
        int flag = 0;
        traw_win_abort_test(flag);
        return 0;
    });
    server_->kill_now();  // ended in the child: no later test uses it
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace brx::graphics
