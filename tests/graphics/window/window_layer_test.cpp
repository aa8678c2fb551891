// The graphics window layer on the offscreen backend: the window table and
// its bounds, drawing as seen on the surfaces, window states and their
// reports, the input routine's kinds, pastes, the abort box, the short
// pump, scrolling, the backend choice and a lost display.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/window/internal/state.h"
#include "graphics/window/window.h"
#include "tests/graphics/window/window_support.h"
#include "tests/support/test_support.h"

namespace brx::graphics {
namespace {

namespace fs = std::filesystem;

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0};

std::array<int, 11> block(int width, int height, int backing, int background = 0) {
    return {0, background, 10, 10, width, height, 0, backing, 0, 0, 0};
}

WindowEventRecord ev(EventKind kind, int window = 1, int value = 0, int x = 0, int y = 0) {
    return window_support::window_event(kind, window, value, x, y);
}

struct Input {
    int x = -7, y = -7, start_x = -7, start_y = -7, window = -7;
    WindowInputResult result{-7, -7, -7, -7};
};

Input input(int mode, std::array<int, 5> flags = {}, std::vector<int> list = {1}, std::array<float, 2> reference = {}) {
    Input in;
    traw_win_input(mode, flags, reference, list, in.x, in.y, in.start_x, in.start_y, in.result, in.window);
    return in;
}

Rgb pixel(int window, int col, int row) {
    const std::uint32_t v = window_support::SurfaceReader(window).word(col, row);
    return Rgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The colours of every pixel (the unused fourth byte of RGB24 left out).
std::vector<std::uint32_t> surface_bytes(int window) {
    const window_support::SurfaceReader surface(window);
    std::vector<std::uint32_t> out;
    for (int r = 0; r < surface.height(); ++r)
        for (int c = 0; c < surface.width(); ++c) out.push_back(surface.word(c, r) & 0xffffffu);
    return out;
}

void draw_line(int x0, int y0, int x1, int y1, int colour = 1) {
    const std::array<int, 2> xs{x0, x1}, ys{y0, y1};
    traw_win_polyline(xs, ys, 2, std::array<int, 3>{colour, 1, 0});
}

void set_switch(int on) {
    int answer = -1;
    const std::array<int, 1> v{on};
    traw_win_scroll(911, v, answer);
    ASSERT_EQ(answer, 0);
}

class WindowLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        graphics_window_reset();
        graphics_reset();
        use_offscreen_backend("", "");
        open();
    }
    void TearDown() override {
        graphics_window_reset();
        graphics_reset();
    }
    void open(int background = 1) {
        std::array<int, 5> out{};
        int status = -1;
        traw_win_open(0, background, out, status);
        ASSERT_EQ(status, 0);
        screen = out;
    }
    // Window N of W x H (backing flag BACKING), current, its size stored.
    void make(int n, int w, int h, int backing = 0, int mode = 1) {
        const auto b = block(w, h, backing);
        traw_win_create(n, mode, 0, b, {});
        ASSERT_NE(window_surface(n), nullptr);
        traw_win_select(n);
        int mx = 0, my = 0;
        traw_win_size(1, n, true, mx, my);
        EXPECT_EQ(mx, w - 1);
        EXPECT_EQ(my, h - 1);
    }
    std::array<int, 5> screen{};
};

TEST_F(WindowLayerTest, OpenGivesTheScreenAndTheBackgroundOrder) {
    EXPECT_EQ(screen, (std::array<int, 5>{1280, 1024, 339, 255, 235}));
    EXPECT_EQ(window_backend()->name(), "offscreen");
    EXPECT_EQ(window_open_failure(), "");
    make(1, 40, 30);
    EXPECT_EQ(pixel(1, 5, 5), kWhite);  // background option 1: index 0 white
    open(0);                            // option 0: index 0 black; every window record cleared
    EXPECT_EQ(window_surface(1), nullptr);
    make(1, 40, 30);
    EXPECT_EQ(pixel(1, 5, 5), kBlack);
}

TEST_F(WindowLayerTest, DrawingLandsWithYUpwardAndFollowsTheSelectedWindow) {
    make(2, 50, 40);
    make(3, 50, 40);
    traw_win_select(2);
    draw_line(10, 5, 20, 5);
    EXPECT_EQ(pixel(2, 15, 39 - 5), kBlack);
    EXPECT_EQ(pixel(3, 15, 39 - 5), kWhite);
    // Colours set through the layer; a forced colour wins.
    const std::array<int, 3> red{255, 0, 0};
    traw_win_colours(7, red, 1);
    traw_win_forcecolour(2, 7);
    draw_line(10, 6, 20, 6, 1);
    EXPECT_EQ(pixel(2, 15, 39 - 6), (Rgb{255, 0, 0}));
    traw_win_forcecolour(0, 7);
    draw_line(10, 7, 20, 7, 1);
    EXPECT_EQ(pixel(2, 15, 39 - 7), kBlack);
    traw_win_clear(2);
    EXPECT_EQ(pixel(2, 15, 39 - 5), kWhite);
}

TEST_F(WindowLayerTest, WindowNumbersOutsideOneToTenAreRefusedAndLoseNothing) {
    make(1, 40, 30);
    draw_line(0, 0, 39, 0);
    const auto before = surface_bytes(1);
    for (int n : {0, 11, 31, -1}) {
        traw_win_create(n, 1, 0, block(20, 20, 0), {});
        EXPECT_EQ(window_surface(n), nullptr) << n;
        traw_win_select(n);
        traw_win_control(1, n, 1, 0);
        traw_win_control(8, n, 100, 100);
        traw_win_clear(n);
        traw_win_cursor(n, 3);
        int mx = -5, my = -5;
        traw_win_size(1, n, true, mx, my);
        EXPECT_EQ(mx, -5);
        std::int64_t handle = -5;
        traw_win_handle(n, handle);
        EXPECT_EQ(handle, 0);
        int answer = -1;
        const std::array<int, 2> v{n, 5};
        traw_win_scroll(912, v, answer);
        EXPECT_EQ(answer, 0);
    }
    for (int mode : {0, 5, -1}) traw_win_create(2, mode, 0, block(20, 20, 0), {});
    EXPECT_EQ(window_surface(2), nullptr);
    // Window 1 is still current and kept its pixels.
    EXPECT_EQ(surface_bytes(1), before);
    draw_line(0, 1, 39, 1);
    EXPECT_EQ(pixel(1, 5, 28), kBlack);
}

TEST(WindowLayerOrderTest, CallsBeforeOpenDoNothing) {
    graphics_window_reset();
    graphics_reset();
    traw_win_create(1, 1, 0, block(20, 20, 0), {});
    draw_line(0, 0, 10, 10);
    int width = -1;
    const std::vector<std::int32_t> t{'A', 'B'};
    traw_win_text(t, 2, std::array<int, 7>{0, 0, 1, 0, 10, 0, 0}, 0, 1, width);
    EXPECT_EQ(width, 20);  // measured all the same
    Input in = input(0);
    EXPECT_EQ(in.result.kind, 13);  // nothing to wait for: never hangs
    int flag = -1;
    traw_win_abort_test(flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(window_surface(1), nullptr);
    graphics_window_reset();
    graphics_reset();
}

TEST(WindowLayerChoiceTest, NoDisplayOrNoModuleSaysWhy) {
    graphics_window_reset();
    graphics_reset();
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    const std::optional<std::string> saved_d = d ? std::optional<std::string>(d) : std::nullopt;
    const std::optional<std::string> saved_w = w ? std::optional<std::string>(w) : std::nullopt;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::array<int, 5> out{};
    int status = 0;
    traw_win_open(0, 1, out, status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(window_open_failure(), "no display: DISPLAY and WAYLAND_DISPLAY are not set");
    EXPECT_EQ(window_backend(), nullptr);
    setenv("DISPLAY", ":97", 1);
    set_gtk_module_path("/nonexistent/brendax-gtk.so");
    status = 0;
    traw_win_open(0, 1, out, status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(window_open_failure().rfind("cannot load brendax-gtk.so: ", 0), 0u) << window_open_failure();
    unsetenv("DISPLAY");
    if (saved_d) setenv("DISPLAY", saved_d->c_str(), 1);
    if (saved_w) setenv("WAYLAND_DISPLAY", saved_w->c_str(), 1);
    graphics_window_reset();
    graphics_reset();
}

TEST_F(WindowLayerTest, ResizeGrowingInOneDirectionMakesASurfaceOfExactlyTheNewSize) {
    make(1, 60, 40);
    draw_line(0, 39, 0, 39);  // top-left pixel
    set_switch(1);
    offscreen_push([] {
        auto e = ev(EventKind::kResize);
        e.width = 80;
        e.height = 30;
        return e;
    }());
    Input in = input(0);
    EXPECT_EQ(in.result.kind, 11);
    EXPECT_EQ(in.result.value, 1);
    EXPECT_EQ(in.window, 1);
    cairo_surface_t* s = window_surface(1);
    EXPECT_EQ(cairo_image_surface_get_width(s), 80);
    EXPECT_EQ(cairo_image_surface_get_height(s), 30);
    EXPECT_EQ(pixel(1, 0, 0), kBlack);  // old contents in the top-left corner
    EXPECT_EQ(pixel(1, 79, 29), kWhite);
    // Only shrinking keeps the surface.
    traw_win_control(8, 1, 50, 20);
    EXPECT_EQ(cairo_image_surface_get_width(window_surface(1)), 80);
    EXPECT_EQ(cairo_image_surface_get_height(window_surface(1)), 30);
    int mx = 0, my = 0;
    traw_win_size(1, 1, true, mx, my);
    EXPECT_EQ(mx, 49);
    EXPECT_EQ(my, 19);
}

TEST_F(WindowLayerTest, ExposeWithoutBackingStoreReportsTwelveOnce) {
    make(1, 40, 30, -1);
    draw_line(0, 10, 39, 10);
    set_switch(1);
    offscreen_push(ev(EventKind::kExpose));
    offscreen_push(ev(EventKind::kCharacter, 1, 'q'));
    Input in = input(0);
    EXPECT_EQ(in.result.kind, 12);
    EXPECT_EQ(in.result.value, 1);
    EXPECT_EQ(pixel(1, 5, 29 - 10), kWhite);  // cleared: the caller draws again
    EXPECT_EQ(window_layer().windows[1].state, 0);
    in = input(0);
    EXPECT_EQ(in.result.kind, 2);
    EXPECT_EQ(in.result.value, 'q');
    // With backing store an expose changes nothing.
    make(2, 40, 30, 0);
    draw_line(0, 10, 39, 10);
    offscreen_push(ev(EventKind::kExpose, 2));
    offscreen_push(ev(EventKind::kCharacter, 2, 'r'));
    in = input(0, {}, {1, 2});
    EXPECT_EQ(in.result.kind, 2);
    EXPECT_EQ(in.window, 2);
    EXPECT_EQ(pixel(2, 5, 29 - 10), kBlack);
}

TEST_F(WindowLayerTest, CloseRequestIsIgnoredWithTheSwitchOffAndRepeatsWithItOn) {
    make(1, 40, 30);
    offscreen_push(ev(EventKind::kCloseRequest));
    offscreen_push(ev(EventKind::kCharacter, 1, 'a'));
    Input in = input(0);
    EXPECT_EQ(in.result.kind, 2);
    EXPECT_EQ(window_surface(1) != nullptr, true);  // not destroyed
    set_switch(1);
    for (int k = 0; k < 3; ++k) {
        offscreen_push(ev(EventKind::kCharacter, 1, 'b'));
        in = input(0);
        EXPECT_EQ(in.result.kind, 13) << k;
        EXPECT_EQ(in.result.value, 1);
        EXPECT_EQ(in.window, 1);
    }
    // The characters were not lost: after the window closes they remain.
    traw_win_control(1, 1, 1, 0);
    EXPECT_EQ(window_surface(1), nullptr);
}

TEST_F(WindowLayerTest, InputKindsKeysAndModifiers) {
    make(1, 40, 30);
    auto f5 = ev(EventKind::kFunctionKey, 1, 5);
    offscreen_push(f5);
    Input in = input(0);
    EXPECT_EQ(in.result.kind, 3);
    EXPECT_EQ(in.result.value, 5);
    offscreen_push(ev(EventKind::kOtherKey, 1, 50));    // not a key of 33..47: ignored
    offscreen_push(ev(EventKind::kPress, 1, 2, 3, 4));  // mode 0 without the press flag: no result
    auto left = ev(EventKind::kOtherKey, 1, 37);
    left.modifiers = 1 | 4;
    offscreen_push(left);
    in = input(0);
    EXPECT_EQ(in.result.kind, 4);
    EXPECT_EQ(in.result.value, 2);  // the right button is down
    EXPECT_EQ(in.result.extra, 37);
    EXPECT_EQ(in.result.modifiers, 5);
    offscreen_push(ev(EventKind::kRelease, 1, 2, 3, 4));
    in = input(0);
    EXPECT_EQ(in.result.kind, 1);
    EXPECT_EQ(in.result.value, 2);
    EXPECT_EQ(in.result.extra, 0);
    EXPECT_EQ(in.x, 3);
    EXPECT_EQ(in.y, 4);
    offscreen_push(ev(EventKind::kPress, 1, 1, 6, 7));
    in = input(0, {0, 0, 0, 0, 1});
    EXPECT_EQ(in.result.kind, 1);
    EXPECT_EQ(in.result.extra, 1);
    offscreen_push(ev(EventKind::kMotion, 1, 0, 8, 9));
    in = input(0, {0, 0, 1, 0, 0});
    EXPECT_EQ(in.result.kind, 5);
    EXPECT_EQ(in.x, 8);
    EXPECT_EQ(in.y, 9);
}

TEST_F(WindowLayerTest, ButtonResultsByMode) {
    make(1, 40, 30);
    // Negative modes (the hit tool) and plain positive ones end at the
    // release; the press gives nothing without the report-press flag.
    for (const int mode : {-3, 0, 1}) {
        offscreen_push(ev(EventKind::kPress, 1, 1, 4, 5));
        offscreen_push(ev(EventKind::kRelease, 1, 1, 6, 7));
        Input in = input(mode);
        EXPECT_EQ(in.result.kind, 1) << mode;
        EXPECT_EQ(in.result.extra, 0) << mode;
        EXPECT_EQ(in.x, 6) << mode;
        EXPECT_EQ(in.y, 7) << mode;
    }
    // Rubber-band modes ignore a release without a press in the same call.
    offscreen_push(ev(EventKind::kRelease, 1, 1, 6, 7));
    offscreen_push(ev(EventKind::kCharacter, 1, 'x'));
    EXPECT_EQ(input(8).result.kind, 2);
}

TEST_F(WindowLayerTest, EventsOfUnlistedWindowsAreIgnoredAndPositionsAreListPositions) {
    make(1, 40, 30);
    make(2, 40, 30);
    offscreen_push(ev(EventKind::kRelease, 1, 1, 3, 3));
    offscreen_push(ev(EventKind::kRelease, 2, 1, 4, 4));
    Input in = input(0, {}, {5, 2, 7});
    EXPECT_EQ(in.result.kind, 1);
    EXPECT_EQ(in.x, 4);
    EXPECT_EQ(in.window, 2);
}

TEST_F(WindowLayerTest, RubberLineLeavingTheWindowEndsOnItsEdgeAndLeavesNoTrace) {
    make(1, 60, 40);
    draw_line(0, 20, 59, 20);
    const auto before = surface_bytes(1);
    offscreen_push(ev(EventKind::kPress, 1, 1, 10, 10));
    offscreen_push(ev(EventKind::kMotion, 1, 1, 30, 15));
    offscreen_push(ev(EventKind::kMotion, 1, 1, 500, -20));
    offscreen_push(ev(EventKind::kRelease, 1, 1, 500, -20));
    Input in = input(7);
    EXPECT_EQ(in.result.kind, 1);
    EXPECT_EQ(in.result.value, 1);
    EXPECT_EQ(in.x, 59);
    EXPECT_EQ(in.y, 0);
    EXPECT_EQ(in.start_x, 10);
    EXPECT_EQ(in.start_y, 10);
    EXPECT_EQ(surface_bytes(1), before);
    // The rectangle echo with the start at the reference point.
    offscreen_push(ev(EventKind::kPress, 1, 1, 10, 10));
    offscreen_push(ev(EventKind::kRelease, 1, 1, 20, 25));
    in = input(8, {1, 0, 0, 0, 0}, {1}, {0.5f, 0.25f});
    EXPECT_EQ(in.start_x, 19);      // 0.5 x 39
    EXPECT_EQ(in.start_y, 39 - 9);  // maximum y - 0.25 x 39
    EXPECT_EQ(in.x, 20);
    EXPECT_EQ(surface_bytes(1), before);
    // A close request in the middle of a drag ends the input and erases the echo.
    set_switch(1);
    offscreen_push(ev(EventKind::kPress, 1, 1, 10, 10));
    offscreen_push(ev(EventKind::kMotion, 1, 1, 30, 20));
    offscreen_push(ev(EventKind::kCloseRequest));
    in = input(7);
    EXPECT_EQ(in.result.kind, 13);
    EXPECT_EQ(surface_bytes(1), before);
}

TEST_F(WindowLayerTest, PasteGivesOneCharacterPerCallAndNeverALineEnd) {
    make(1, 40, 30);
    offscreen_set_clipboard("ab\r\ncd\nx\ty");
    offscreen_push(ev(EventKind::kCharacter, 1, 22));  // Ctrl+V
    std::string got;
    for (int k = 0; k < 9; ++k) {
        Input in = input(0);
        ASSERT_EQ(in.result.kind, 2);
        got.push_back(static_cast<char>(in.result.value));
    }
    EXPECT_EQ(got, "ab cd x y");
    // The key kind of paste, and a text with letters of Latin-1 and beyond
    // it: each comes whole (its code point), none becomes another.
    offscreen_set_clipboard("\u00e9\u0142\u20ac!");
    offscreen_push(ev(EventKind::kPaste));
    EXPECT_EQ(input(0).result.value, 0xe9);
    EXPECT_EQ(input(0).result.value, 0x142);
    EXPECT_EQ(input(0).result.value, 0x20ac);
    EXPECT_EQ(input(0).result.value, '!');
}

// A control character in a pasted text (Ctrl+A, Ctrl+C, Esc, DEL, one of
// the upper half) comes as its escape, never as the key of that code: a
// pasted Ctrl+C is no abort, a pasted Ctrl+A no pick; pasted_control gives
// the character back, and nothing else is taken for one. The same in the
// run taken in one step.
TEST_F(WindowLayerTest, PastedControlCharactersComeAsTheirEscapes) {
    make(1, 40, 30);
    offscreen_set_clipboard("a\x01\x03\x1b\x7f\u0085z");
    offscreen_push(ev(EventKind::kPaste));
    std::vector<int> got;
    for (int k = 0; k < 7; ++k) {
        const Input in = input(0);
        ASSERT_EQ(in.result.kind, 2);
        got.push_back(in.result.value);
    }
    EXPECT_EQ(got, (std::vector<int>{'a', pasted_control_escape(1), pasted_control_escape(3), pasted_control_escape(27),
                                     pasted_control_escape(127), pasted_control_escape(0x85), 'z'}));
    for (const int c : {1, 3, 27, 127, 0x85}) EXPECT_EQ(pasted_control(pasted_control_escape(c)), c);
    for (const int c : {0, int{'a'}, 0x85, 0xe9, 0x20ac}) EXPECT_EQ(pasted_control(c), -1) << c;
    offscreen_push(ev(EventKind::kPaste));
    const std::vector<int> run = utf8_code_points(traw_win_waiting_text());
    EXPECT_EQ(run, got);
}

// The characters already waiting, taken in one step: a paste (Ctrl+V or
// the paste key) and the printable keys behind it, in order, up to the
// first event that is no printable character, which the next input call
// gets; nothing waiting gives nothing and waits for nothing.
TEST_F(WindowLayerTest, WaitingTextTakesARunOfCharactersInOneStep) {
    make(1, 40, 30);
    EXPECT_EQ(traw_win_waiting_text(), "");
    offscreen_set_clipboard("ab\ncd");
    offscreen_push(ev(EventKind::kCharacter, 1, 'x'));
    offscreen_push(ev(EventKind::kPaste));
    offscreen_push(ev(EventKind::kCharacter, 1, 0xe9));
    offscreen_push(ev(EventKind::kCharacter, 1, 22));  // Ctrl+V
    offscreen_push(ev(EventKind::kCharacter, 1, 13));
    offscreen_push(ev(EventKind::kCharacter, 1, 'z'));
    EXPECT_EQ(traw_win_waiting_text(), "xab cd\u00e9ab cd");  // in UTF-8
    Input in = input(0);
    EXPECT_EQ(in.result.kind, 2);
    EXPECT_EQ(in.result.value, 13);
    EXPECT_EQ(traw_win_waiting_text(), "z");
    // A paste whose first characters an input call took: the rest waits.
    offscreen_set_clipboard("123");
    offscreen_push(ev(EventKind::kPaste));
    offscreen_push(ev(EventKind::kFunctionKey, 1, 3));
    EXPECT_EQ(input(0).result.value, '1');
    EXPECT_EQ(traw_win_waiting_text(), "23");
    EXPECT_EQ(traw_win_waiting_text(), "");  // the function key stays
    in = input(0);
    EXPECT_EQ(in.result.kind, 3);
    EXPECT_EQ(in.result.value, 3);
}

TEST_F(WindowLayerTest, AbortBoxOnlyAfterAPopupAndOncePerPress) {
    // Before any popup window: the hot key is not registered.
    offscreen_push(ev(EventKind::kHotKey, 0, 27));
    int flag = -1;
    traw_win_abort_test(flag);
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(offscreen_boxes().empty());
    int x = 0, y = 0, window = 0, value = 0;
    traw_win_events(x, y, window, 0, value);  // the press is taken and goes nowhere
    make(1, 40, 30);
    offscreen_answer_boxes(kBoxYes);
    offscreen_push(ev(EventKind::kHotKey, 1, 27));
    traw_win_abort_test(flag);
    EXPECT_EQ(flag, 27);
    ASSERT_EQ(offscreen_boxes().size(), 1u);
    EXPECT_EQ(offscreen_boxes()[0].caption, "Abort command");
    EXPECT_EQ(offscreen_boxes()[0].text, "Enter YES to abort command, NO to continue");
    traw_win_abort_test(flag);  // no further press: no box
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(offscreen_boxes().size(), 1u);
    offscreen_answer_boxes(kBoxNo);
    offscreen_push(ev(EventKind::kHotKey, 1, 27));
    offscreen_push(ev(EventKind::kCharacter, 1, 'z'));
    traw_win_abort_test(flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(offscreen_boxes().size(), 2u);
    traw_win_abort_test(flag);  // the character is not a hot key: kept
    EXPECT_EQ(offscreen_boxes().size(), 2u);
    EXPECT_EQ(input(0).result.value, 'z');
}

TEST_F(WindowLayerTest, ShortPumpReportsTheLastPointerAndKeepsKeys) {
    make(1, 40, 30);
    offscreen_push(ev(EventKind::kCharacter, 1, 'k'));
    offscreen_push(ev(EventKind::kMotion, 1, 1, 12, 13));
    int x = 0, y = 0, window = -1, value = -1;
    traw_win_events(x, y, window, 1, value);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 13);
    EXPECT_EQ(window, 1);
    EXPECT_EQ(value, 1);
    traw_win_events(x, y, window, 3, value);
    EXPECT_EQ(value, 1);  // untouched for other requests
    EXPECT_EQ(input(0).result.value, 'k');
}

TEST_F(WindowLayerTest, LostDisplayEndsInputAndDrawingGoesOn) {
    make(1, 40, 30);
    offscreen_push(ev(EventKind::kDisplayLost, 0));
    Input in = input(0);
    EXPECT_EQ(in.result.kind, 13);
    EXPECT_TRUE(window_display_lost());
    draw_line(0, 5, 39, 5);
    EXPECT_EQ(pixel(1, 10, 24), kBlack);
    EXPECT_EQ(input(0).result.kind, 13);
    // A new open starts a fresh backend.
    open();
    EXPECT_FALSE(window_display_lost());
}

TEST_F(WindowLayerTest, UsedUpEventsCloseThenEndSoARunNeverHangs) {
    make(1, 40, 30);
    set_switch(1);
    EXPECT_EQ(input(0).result.kind, 13);
    set_switch(0);
    // The close request pending; the switch off: the display goes next.
    EXPECT_EQ(input(0).result.kind, 13);
    EXPECT_TRUE(window_display_lost());
}

TEST_F(WindowLayerTest, EchoOutlineIsBoundedToTwoHundredPoints) {
    std::vector<float> x(201, 1.0f), y(201, 2.0f);
    traw_win_echoshape(x, y, 3);
    ASSERT_EQ(window_echo_y().size(), 3u);
    EXPECT_EQ(window_echo_y()[0], -2.0f);
    traw_win_echoshape(x, y, 201);  // refused: the outline kept
    EXPECT_EQ(window_echo_x().size(), 3u);
    traw_win_echoshape(std::span<const float>(x).first(2), y, 5);  // more than given
    EXPECT_EQ(window_echo_x().size(), 3u);
}

TEST_F(WindowLayerTest, ScrollMovesThePixelsAndOtherCodesAnswer411) {
    make(1, 40, 30);
    draw_line(0, 29, 39, 29);  // top row
    int answer = -1;
    const std::array<int, 2> v{1, 5};
    traw_win_scroll(912, v, answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(pixel(1, 10, 5), kBlack);
    EXPECT_EQ(pixel(1, 10, 0), kWhite);
    traw_win_scroll(913, v, answer);
    EXPECT_EQ(answer, 411);
}

TEST_F(WindowLayerTest, CursorShapes) {
    make(1, 40, 30);
    WindowRecord& w = window_layer().windows[1];
    EXPECT_EQ(w.cursor, -1);
    traw_win_cursor(1, 5);
    EXPECT_EQ(w.cursor, 5);
    traw_win_cursor(1, -1);  // another shape than the arrow: the arrow
    EXPECT_EQ(w.cursor, 0);
    traw_win_cursor(1, -1);  // the arrow: no shape
    EXPECT_EQ(w.cursor, -1);
    traw_win_cursor(1, 17);  // ignored
    EXPECT_EQ(w.cursor, -1);
}

TEST_F(WindowLayerTest, WindowStatesAreReportedOnlyWithTheSwitchOnAndKeysAreNotLost) {
    make(1, 40, 30, -1);
    auto grow = ev(EventKind::kResize);
    grow.width = 50;
    grow.height = 35;
    // Switch off: the resize and the expose are not reported.
    offscreen_push(grow);
    offscreen_push(ev(EventKind::kExpose));
    offscreen_push(ev(EventKind::kCharacter, 1, 'a'));
    Input in = input(0);
    EXPECT_EQ(in.result.kind, 2);
    EXPECT_EQ(in.result.value, 'a');
    // Switch on: the state set since is reported first (it replaces the
    // key's result), and the key comes with the next call.
    set_switch(1);
    offscreen_push(ev(EventKind::kCharacter, 1, 'b'));
    in = input(0);
    EXPECT_EQ(in.result.kind, 11);  // resized and exposed: state 1 was set first, 2 is kept apart
    in = input(0);
    EXPECT_EQ(in.result.kind, 2);
    EXPECT_EQ(in.result.value, 'b');
}

TEST_F(WindowLayerTest, HandlesSizesByHandleAndChildWindows) {
    make(1, 40, 30);
    std::int64_t handle = 0;
    traw_win_handle(1, handle);
    EXPECT_NE(handle, 0);
    int mx = -1, my = -1;
    traw_win_size(3, handle, true, mx, my);
    EXPECT_EQ(mx, 39);
    EXPECT_EQ(my, 29);
    // A child of graphics window 1; a child of a window that does not exist is refused.
    traw_win_create(2, 2, 1, block(10, 10, 0), {});
    EXPECT_NE(window_surface(2), nullptr);
    traw_win_create(3, 2, 9, block(10, 10, 0), {});
    EXPECT_EQ(window_surface(3), nullptr);
    // Control code 1 without the window flag lets the window be and frees the rest.
    traw_win_control(1, 2, 0, 0);
    EXPECT_EQ(window_surface(2), nullptr);
}

TEST_F(WindowLayerTest, OffscreenTextWindowsAreRecords) {
    WindowBackend* b = window_backend();
    TextWindowSpec spec;
    spec.title = "Messages";
    spec.button_labels = {"Stop", "Print"};
    ASSERT_TRUE(b->text_create(2, spec));
    EXPECT_FALSE(b->text_create(kMaxTextWindows + 1, spec));
    b->text_set_contents(2, "one\ntwo\n");
    b->text_show(2);
    const OffscreenTextWindow* t = offscreen_text_window(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->title, "Messages");
    EXPECT_EQ(t->contents, "one\ntwo\n");
    EXPECT_EQ(t->buttons.size(), 2u);
    EXPECT_TRUE(t->shown);
    b->text_destroy(2);
    EXPECT_EQ(offscreen_text_window(2), nullptr);
    EXPECT_EQ(b->message_box(100, "Note", "Hello", BoxButtons::kOk), kBoxOk);
    EXPECT_EQ(b->message_box(101, "Ask", "Go on?", BoxButtons::kYesNo), kBoxNo);
}

TEST(WindowScriptTest, ScriptDrivesInputAndWritesPng) {
    test::TempDir dir;
    test::write_file(dir.file("run.script"),
                     "# a small run\n"
                     "type hi\n"
                     "key enter\n"
                     "key f3\n"
                     "clipboard one\\ntwo\n"
                     "key ctrl-v\n"
                     "png shot.png\n"
                     "click 5 6\n");
    graphics_window_reset();
    graphics_reset();
    use_offscreen_backend(dir.file("run.script"), dir.path().string());
    std::array<int, 5> out{};
    int status = -1;
    traw_win_open(0, 1, out, status);
    ASSERT_EQ(status, 0);
    traw_win_create(1, 1, 0, block(30, 20, 0), {});
    std::vector<int> kinds, values;
    for (int k = 0; k < 13; ++k) {
        Input in = input(0);
        kinds.push_back(in.result.kind);
        values.push_back(in.result.value);
    }
    EXPECT_EQ(values, (std::vector<int>{'h', 'i', 13, 3, 'o', 'n', 'e', ' ', 't', 'w', 'o', 1, 1}));
    EXPECT_EQ(kinds, (std::vector<int>{2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 1, 13}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("shot.png")));
    graphics_window_reset();
    graphics_reset();
    // A line the script does not know refuses the open.
    test::write_file(dir.file("bad.script"), "type ok\nwiggle 3\n");
    use_offscreen_backend(dir.file("bad.script"), "");
    traw_win_open(0, 1, out, status);
    EXPECT_NE(status, 0);
    EXPECT_NE(window_open_failure().find("line 2"), std::string::npos) << window_open_failure();
    graphics_window_reset();
    graphics_reset();
}

TEST(WindowScriptTest, NumbersMustBeWholeAndInRange) {
    // Each of these names no key or no size: the open refuses the script at
    // line 1 rather than reading a prefix or a wrapped number as a key, or
    // making a surface of gigabytes.
    test::TempDir dir;
    for (const char* line : {"key f4294967297", "key f3x", "key 33x", "key 4294967329", "key f", "key f0",
                             "key f17", "key -33", "key 48", "resize 4097 10", "resize 10 4097", "resize 0 5"}) {
        SCOPED_TRACE(line);
        test::write_file(dir.file("keys.script"), std::string(line) + "\n");
        graphics_window_reset();
        graphics_reset();
        use_offscreen_backend(dir.file("keys.script"), "");
        std::array<int, 5> out{};
        int status = 0;
        traw_win_open(0, 1, out, status);
        EXPECT_NE(status, 0);
        EXPECT_NE(window_open_failure().find("line 1"), std::string::npos) << window_open_failure();
    }
    // The same forms whole and in range are understood.
    test::write_file(dir.file("keys.script"), "key f16\nkey 33 2\nkey f1\nresize 4096 4096\n");
    graphics_window_reset();
    graphics_reset();
    use_offscreen_backend(dir.file("keys.script"), "");
    std::array<int, 5> out{};
    int status = -1;
    traw_win_open(0, 1, out, status);
    EXPECT_EQ(status, 0) << window_open_failure();
    graphics_window_reset();
    graphics_reset();
}

// A script's png line writes into the PNG folder only: a path with a
// folder part, "..", an absolute path, or any png line without a PNG
// folder refuses the script at that line, as other bad lines do; and a
// file that is not a PNG (a text file, a link to one outside) is never
// replaced, while an older PNG is.
TEST(WindowScriptTest, PngLinesStayInThePngFolderAndReplaceOnlyPngs) {
    test::TempDir dir;
    const std::string png = dir.file("png");
    std::filesystem::create_directory(png);
    std::array<int, 5> out{};
    int status = 0;
    for (const std::string& line : std::vector<std::string>{"png /tmp/x.png", "png ../x.png", "png sub/x.png", "png ..",
                                                            "png .", "png " + dir.file("x.png")}) {
        SCOPED_TRACE(line);
        test::write_file(dir.file("bad.script"), "type a\n" + line + "\n");
        graphics_window_reset();
        graphics_reset();
        use_offscreen_backend(dir.file("bad.script"), png);
        traw_win_open(0, 1, out, status);
        EXPECT_NE(status, 0);
        EXPECT_NE(window_open_failure().find("line 2"), std::string::npos) << window_open_failure();
    }
    test::write_file(dir.file("nodir.script"), "png shot.png\n");
    graphics_window_reset();
    graphics_reset();
    use_offscreen_backend(dir.file("nodir.script"), "");
    traw_win_open(0, 1, out, status);
    EXPECT_NE(status, 0);
    EXPECT_NE(window_open_failure().find("BRENDAX_PNG_DIR"), std::string::npos) << window_open_failure();

    // A text file, a link to a file outside, an older PNG and a new name.
    test::write_file(png + "/notes.txt", "keep me\n");
    test::write_file(dir.file("outside.txt"), "outside\n");
    std::filesystem::create_symlink(dir.file("outside.txt"), png + "/link.png");
    test::write_file(dir.file("first.script"), "png old.png\n");
    graphics_window_reset();
    graphics_reset();
    use_offscreen_backend(dir.file("first.script"), png);
    traw_win_open(0, 1, out, status);
    ASSERT_EQ(status, 0) << window_open_failure();
    traw_win_create(1, 1, 0, block(30, 20, 0), {});
    (void)input(0);  // runs the script
    ASSERT_TRUE(std::filesystem::exists(png + "/old.png"));
    const auto old_size = std::filesystem::file_size(png + "/old.png");
    test::write_file(dir.file("run.script"), "resize 60 50\npng notes.txt\npng link.png\npng old.png\npng new.png\n");
    graphics_window_reset();
    graphics_reset();
    use_offscreen_backend(dir.file("run.script"), png);
    traw_win_open(0, 1, out, status);
    ASSERT_EQ(status, 0) << window_open_failure();
    traw_win_create(1, 1, 0, block(30, 20, 0), {});
    testing::internal::CaptureStderr();
    for (int k = 0; k < 3; ++k) (void)input(0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::read_file(png + "/notes.txt"), "keep me\n");
    EXPECT_EQ(test::read_file(dir.file("outside.txt")), "outside\n");
    EXPECT_TRUE(std::filesystem::is_symlink(png + "/link.png"));
    EXPECT_NE(said.find("notes.txt"), std::string::npos) << said;
    EXPECT_NE(said.find("link.png"), std::string::npos) << said;
    EXPECT_NE(std::filesystem::file_size(png + "/old.png"), old_size) << "the older PNG was not replaced";
    EXPECT_TRUE(std::filesystem::exists(png + "/new.png"));
    // No temporary is left behind.
    for (const auto& e : std::filesystem::directory_iterator(png))
        EXPECT_EQ(e.path().filename().string().find(".brx-"), std::string::npos) << e.path();
    graphics_window_reset();
    graphics_reset();
}

TEST_F(WindowLayerTest, WritePngHasTheClientSize) {
    test::TempDir dir;
    make(1, 33, 21);
    EXPECT_TRUE(write_window_png(1, dir.file("w.png")));
    cairo_surface_t* png = cairo_image_surface_create_from_png(dir.file("w.png").c_str());
    EXPECT_EQ(cairo_image_surface_get_width(png), 33);
    EXPECT_EQ(cairo_image_surface_get_height(png), 21);
    cairo_surface_destroy(png);
    EXPECT_FALSE(write_window_png(4, dir.file("none.png")));
}

// A window picture is an output as any other: its mode is 0644 less the
// umask, never the 0600 of a private temporary.
TEST_F(WindowLayerTest, WritePngFollowsTheUmask) {
    test::TempDir dir;
    make(1, 8, 8);
    const mode_t before = ::umask(022);
    for (const auto& [mask, mode] : {std::pair<mode_t, unsigned>{022, 0644}, {027, 0640}, {077, 0600}}) {
        ::umask(mask);
        const std::string path = dir.file("m" + std::to_string(mask) + ".png");
        ASSERT_TRUE(write_window_png(1, path));
        EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()), mode) << "umask " << std::oct << mask;
    }
    ::umask(before);
}

}  // namespace
}  // namespace brx::graphics
