// The GTK backend module on a private X server (Xvfb, started by the test):
// it loads and opens the display, its windows are found by their titles,
// a window shows the pixels of its surface, keys, paste and the close box
// come back as events, and the loss of the display ends nothing. Skipped,
// with a notice, when Xvfb or the X tools are missing.
#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "graphics/window_backend.h"
#include "tests/graphics/xvfb_support.h"
#include "tests/support/test_support.h"

namespace brx::graphics {
namespace {

using brx::test::find_window;
using brx::test::poll_until;
using brx::test::run_tool;
using brx::test::send_delete;
using brx::test::XServer;
using std::chrono::milliseconds;

// The module is loaded from the app directory beneath the test binaries' directory, so it must be
// built there before these tests run.
std::string module_path() { return (brx::test::bin_dir() / "app" / kGtkModuleName).string(); }

// Loads the module and looks up its creation function. A failed load gives null, with the loader's
// message in WHY. Each test calls this again, and loading an already loaded module gives the same
// one back.
BackendCreateEntry module_entry(std::string& why) {
    // Never unloaded: GTK cannot be.
    void* module = ::dlopen(module_path().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) {
        why = ::dlerror();
        return nullptr;
    }
    // The module's symbols stay local to it, so the entry is reachable only by name through this
    // handle.
    return reinterpret_cast<BackendCreateEntry>(::dlsym(module, kGtkBackendEntry));
}

// The test picture: a white field, a red box, a blue thick diagonal and a
// green disc.
cairo_surface_t* test_picture(int width, int height) {
    // RGB24 has no alpha, so the PNG written from it is opaque, like a screenshot. The caller owns
    // the surface and must destroy it.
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
    // The fill and stroke before this cleared the path, so no line joins the arc to an earlier
    // shape. 6.2832 is just over two pi, which closes the disc.
    cairo_arc(cr, 150, 100, 30, 0, 6.2832);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Flushing finishes pending drawing, so code that reads the image memory directly sees the
    // whole picture.
    cairo_surface_flush(surface);
    return surface;
}

// Pixels differing between two PNG files beyond a small colour fuzz; -1
// when they cannot be compared.
long differing_pixels(const std::string& a, const std::string& b) {
    // ImageMagick's compare exits with 0 for alike and 1 for different images; other codes mean it
    // failed. The count goes to the error stream, while null: throws the difference image away.
    const auto r = run_tool({"compare", "-metric", "AE", "-fuzz", "3%", a, b, "null:"});
    if (r.exit_code != 0 && r.exit_code != 1) return -1;
    // Parsing stops at the first character that is not part of the number, so "12 (0.0004)" gives
    // 12.
    return std::strtol(r.err.c_str(), nullptr, 10);
}

// Each test gets its own backend, while the server is only borrowed. Events pass from the backend
// into one queue, from which the tests take those they wait for.
class GtkBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        server_ = XServer::get(why);
        // Skipping returns from SetUp and keeps the test body from running, so no test meets a
        // null backend.
        if (server_ == nullptr) GTEST_SKIP() << "NOTICE: X window tests skipped: " << why;
        BackendCreateEntry create = module_entry(why);
        ASSERT_NE(create, nullptr) << "the module " << module_path() << " does not load: " << why;
        // The filled-in text shows that a successful creation clears the reason rather than
        // leaving it alone.
        std::string reason = "poison";
        backend_.reset(create(&reason));
        ASSERT_NE(backend_, nullptr) << reason;
        EXPECT_EQ(reason, "");
    }

    // Moves everything now pending into the queue in order of arrival. Nothing is dropped, so an
    // event that came early can still be found by a later wait.
    void pump() {
        WindowEventRecord e;
        while (backend_->next_event(false, e)) events_.push_back(e);
    }
    // Pumps until an event of KIND for WINDOW came (it is taken out).
    bool wait_event(EventKind kind, int window, WindowEventRecord& found, milliseconds limit = milliseconds(3000)) {
        // Each round drains the backend first, then searches from the oldest event. Those that do
        // not match stay queued for later waits.
        return poll_until(
            [&] {
                pump();
                for (auto it = events_.begin(); it != events_.end(); ++it) {
                    if (it->kind == kind && it->window == window) {
                        found = *it;
                        // Erasing invalidates the iterator, so the search must return here instead
                        // of going on.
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
        // 0 stands for failure, which callers check before using the id.
        if (!backend_->create_window(n, spec)) return 0;
        // The search gets pump as a callback, so the backend can handle its own events while the
        // window is being looked for.
        return find_window(title, [this] { pump(); });
    }
    void focus(long id) {
        (void)run_tool({"xdotool", "windowfocus", "--sync", std::to_string(id)});
        // Takes in the events the focus change caused before the test sends keys.
        pump();
    }

    XServer* server_ = nullptr;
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
    // Copied into a string, because the pointer from getenv may not survive the change to the
    // environment.
    const std::string display = std::getenv("DISPLAY");
    ::unsetenv("DISPLAY");
    std::string why, reason;
    BackendCreateEntry create = module_entry(why);
    ASSERT_NE(create, nullptr);
    // The fixture's backend already has its display open; this second creation from the same
    // module must fail on its own.
    std::unique_ptr<WindowBackend> none(create(&reason));
    ::setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(reason, "no DISPLAY or WAYLAND_DISPLAY");
}

TEST_F(GtkBackendTest, WindowShowsItsSurfacePixels) {
    const long id = open_window(1, "BRX backend picture");
    ASSERT_NE(id, 0);
    // The size equals open_window's default, so screenshot and surface compare pixel for pixel.
    cairo_surface_t* surface = test_picture(200, 150);
    backend_->set_surface(1, surface);
    backend_->present(1, 0, 0, 200, 150);
    brx::test::TempDir dir;
    const std::string expected = dir.file("expected.png");
    const std::string shot = dir.file("shot.png");
    ASSERT_EQ(cairo_surface_write_to_png(surface, expected.c_str()), CAIRO_STATUS_SUCCESS);
    // Stays at -1 if no screenshot could be compared, which the lower bound below then catches.
    long differing = -1;
    poll_until(
        [&] {
            pump();
            if (run_tool({"import", "-window", std::to_string(id), shot}).exit_code != 0) return false;
            differing = differing_pixels(expected, shot);
            // A shot may be taken before the window has drawn, so it is retaken until at most 20
            // of the 30000 pixels differ.
            return differing >= 0 && differing <= 20;
        },
        milliseconds(3000));
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, 20) << "pixels differing between the window and its surface";
    // The window goes first, so the surface outlives its use by the backend.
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
    // Character events carry the control code where there is one: ctrl+c gives 3 and Return 13.
    // Function keys carry their number, so F5 gives 5.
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
        // For a paste only the arrival of the event counts; its value is left unchecked.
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
            // Asked repeatedly, since xclip may not yet own the clipboard when the first request
            // is made.
            text = backend_->clipboard_text();
            return text.has_value();
        },
        milliseconds(2000));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "first line\nsecond line\n");
}

TEST_F(GtkBackendTest, CloseBoxAsksAndDestructionTells) {
    const long id = open_window(3, "BRX backend close");
    ASSERT_NE(id, 0);
    ASSERT_TRUE(send_delete(id));
    WindowEventRecord e;
    ASSERT_TRUE(wait_event(EventKind::kCloseRequest, 3, e));
    // Still there: only the owner closes it.
    EXPECT_NE(find_window("BRX backend close", [this] { pump(); }, milliseconds(500)), 0);
    // Here the window is destroyed from outside, not merely asked to close. The backend must
    // report that and forget the native handle.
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
    // The move takes position and size, but text_frame returns edges: 100, 200, 300 and 150 come
    // back as left 100, top 200, right 400 and bottom 350.
    backend_->text_move(1, 100, 200, 300, 150);
    const long id = find_window("BRX backend text", [this] { pump(); });
    ASSERT_NE(id, 0);
    int start = -1, end = -1;
    backend_->text_selection(1, start, end);
    // Equal ends mean that nothing is selected.
    EXPECT_EQ(start, end);
    ASSERT_TRUE(send_delete(id));
    WindowEventRecord e;
    ASSERT_TRUE(wait_event(EventKind::kTextClosed, 1, e));
    int left = 0, top = 0, right = 0, bottom = 0;
    // Read after the close event, so the frame has to survive the user closing the window.
    backend_->text_frame(1, left, top, right, bottom);
    EXPECT_EQ(left, 100);
    EXPECT_EQ(top, 200);
    EXPECT_EQ(right - left, 300);
    EXPECT_EQ(bottom - top, 150);
    backend_->text_destroy(1);
}

// Last: it ends the process's X server.
TEST_F(GtkBackendTest, LostDisplayIsReportedAndNothingCrashes) {
    ASSERT_NE(open_window(4, "BRX backend lost"), 0);
    server_->kill_now();
    WindowEventRecord e;
    // The loss concerns the whole display, so the event carries window number 0.
    ASSERT_TRUE(wait_event(EventKind::kDisplayLost, 0, e));
    // Every later call answers harmlessly.
    WindowSpec spec;
    EXPECT_FALSE(backend_->create_window(5, spec));
    // With nobody to answer, a yes/no question comes back as No.
    EXPECT_EQ(backend_->message_box(102, "Error", "gone", BoxButtons::kYesNo), kBoxNo);
    EXPECT_FALSE(backend_->clipboard_text().has_value());
    EXPECT_FALSE(backend_->next_event(false, e));
    // Window 4 was open when the server died, so these two calls meet a window whose display is
    // gone.
    backend_->present(4, 0, 0, 10, 10);
    backend_->destroy_window(4);
    // Destroying the backend here makes its teardown without a display part of this test.
    backend_.reset();
}

}  // namespace
}  // namespace brx::graphics
