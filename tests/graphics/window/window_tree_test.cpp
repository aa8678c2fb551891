// Child windows of the window layer on the offscreen backend: a child is an
// area of its parent that the backend never hears of, shown where it is,
// when it is visible and as it is stacked, in the picture the layer
// composes for the top-level window (what write_window_png writes and the
// backend is given); pointer events go to the innermost child under the
// pointer, or to the one holding the pointer during a rubber band; an
// expose clears the children without backing store in its way.
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/window/window.h"
#include "tests/graphics/window/window_support.h"
#include "tests/support/test_support.h"

namespace brx::graphics {
namespace {

// Colour indices: 0 white (background option 1), 1 black, 2 red, 3 green,
// 4 blue.
constexpr std::uint32_t kWhite = 0xffffff, kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff;

std::array<int, 11> block(int x, int y, int width, int height, int background, int backing = 0, int hidden = 0) {
    return {hidden, background, x, y, width, height, 0, backing, 0, 0, 0};
}

WindowEventRecord ev(EventKind kind, int window, int value, int x, int y) {
    return window_support::window_event(kind, window, value, x, y);
}

struct Input {
    int x = -7, y = -7, start_x = -7, start_y = -7, window = -7;
    WindowInputResult result{-7, -7, -7, -7};
};

Input input(int mode, std::vector<int> list) {
    Input in;
    const std::array<int, 5> flags{};
    const std::array<float, 2> reference{};
    traw_win_input(mode, flags, reference, list, in.x, in.y, in.start_x, in.start_y, in.result, in.window);
    return in;
}

// Window 1 (100 x 80, white) with child 2 (red, 30 x 20 at 10, 10) and
// child 3 (green, 40 x 30 at 50, 40).
class WindowTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        graphics_window_reset();
        graphics_reset();
        use_offscreen_backend("", "");
        std::array<int, 5> out{};
        int status = -1;
        traw_win_open(0, 1, out, status);
        ASSERT_EQ(status, 0);
        const std::array<int, 9> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255};
        traw_win_colours(2, rgb, 3);
        traw_win_create(1, 1, 0, block(0, 0, 100, 80, 0), {});
        traw_win_create(2, 2, 1, block(10, 10, 30, 20, 2), {});
        traw_win_create(3, 2, 1, block(50, 40, 40, 30, 3), {});
    }
    void TearDown() override {
        graphics_window_reset();
        graphics_reset();
    }
    // The colour window 1 shows at (X, Y), from the top left.
    std::uint32_t seen(int x, int y) {
        const std::string png = dir_.file("seen.png");
        if (!write_window_png(1, png)) return 0xdeadbeef;
        cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                                 y * cairo_image_surface_get_stride(s));
        const std::uint32_t v = row[x] & 0xffffffu;
        cairo_surface_destroy(s);
        return v;
    }
    test::TempDir dir_;
};

TEST_F(WindowTreeTest, ChildrenAreAreasOfTheWindowTheBackendNeverSees) {
    WindowBackend* b = window_backend();
    int w = -1, h = -1;
    b->client_size(1, w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 80);
    for (const int child : {2, 3}) {
        b->client_size(child, w, h);
        EXPECT_EQ(w, 0) << "the backend has no window " << child;
        EXPECT_EQ(b->native_handle(child), 0) << child;
    }
    EXPECT_EQ(seen(5, 5), kWhite);
    EXPECT_EQ(seen(15, 15), kRed);
    EXPECT_EQ(seen(39, 29), kRed);
    EXPECT_EQ(seen(40, 30), kWhite);
    EXPECT_EQ(seen(60, 50), kGreen);
    // A child has a handle of its own, and its size is found by it.
    std::int64_t handle = 0;
    traw_win_handle(3, handle);
    EXPECT_NE(handle, 0);
    int mx = 0, my = 0;
    traw_win_size(3, handle, false, mx, my);
    EXPECT_EQ(mx, 39);
    EXPECT_EQ(my, 29);
    // A mode 3 child of that handle is an area of window 3.
    traw_win_create(4, 3, handle, block(5, 5, 10, 10, 4), {});
    EXPECT_EQ(seen(57, 47), kBlue);
    b->client_size(4, w, h);
    EXPECT_EQ(w, 0);
}

TEST_F(WindowTreeTest, ChildrenAreShownWhereTheyAreWhenVisibleAndAsStacked) {
    traw_win_control(4, 2, 0, 0);  // hidden
    EXPECT_EQ(seen(15, 15), kWhite);
    traw_win_control(4, 2, 1, 0);
    EXPECT_EQ(seen(15, 15), kRed);
    // Moved over window 3: the one raised last is on top.
    traw_win_control(7, 2, 45, 35);
    EXPECT_EQ(seen(15, 15), kWhite);
    EXPECT_EQ(seen(47, 37), kRed);
    traw_win_control(6, 3, 1, 0);
    EXPECT_EQ(seen(60, 50), kGreen);
    traw_win_select(2);  // made current: on top
    EXPECT_EQ(seen(60, 50), kRed);
    // Resized and drawn in: its own pixels, y upward from its bottom.
    traw_win_control(8, 2, 20, 10);
    EXPECT_EQ(seen(60, 50), kGreen);
    int mx = 0, my = 0;
    traw_win_size(1, 2, true, mx, my);  // measured again, as the driver does
    EXPECT_EQ(my, 9);
    traw_win_select(2);
    const std::array<int, 2> xs{0, 19}, ys{0, 0};
    traw_win_polyline(xs, ys, 2, std::array<int, 3>{4, 1, 0});
    EXPECT_EQ(seen(50, 44), kBlue);
    // Released: its place shows what is under it.
    traw_win_control(1, 2, 1, 0);
    EXPECT_EQ(seen(50, 44), kGreen);
    EXPECT_EQ(seen(47, 37), kWhite);
}

TEST_F(WindowTreeTest, ChildrenOfAChildFollowItAndGoWithIt) {
    traw_win_create(4, 2, 3, block(5, 5, 10, 10, 4), {});
    EXPECT_EQ(seen(57, 47), kBlue);
    traw_win_control(7, 3, 10, 40);
    EXPECT_EQ(seen(57, 47), kWhite);
    EXPECT_EQ(seen(17, 47), kBlue);
    traw_win_control(1, 3, 1, 0);
    EXPECT_EQ(seen(17, 47), kWhite) << "a child goes with its parent";
    // A new window 3 does not take the old one's child.
    traw_win_create(3, 2, 1, block(10, 40, 40, 30, 3), {});
    EXPECT_EQ(seen(17, 47), kGreen);
}

TEST_F(WindowTreeTest, PointerEventsGoToTheInnermostChildUnderThePointer) {
    traw_win_create(4, 2, 3, block(5, 5, 10, 10, 4), {});
    const std::vector<int> list = {1, 2, 3, 4};
    struct Case {
        int x, y;    // in window 1
        int window;  // the list position of the window that gets it
        int wx, wy;  // in that window
    } cases[] = {{5, 5, 1, 5, 5}, {15, 12, 2, 5, 2}, {52, 41, 3, 2, 1}, {57, 48, 4, 2, 3}, {89, 69, 3, 39, 29}};
    for (const Case& c : cases) {
        offscreen_push(ev(EventKind::kRelease, 1, 1, c.x, c.y));
        const Input in = input(0, list);
        EXPECT_EQ(in.result.kind, 1) << c.x << "," << c.y;
        EXPECT_EQ(in.window, c.window) << c.x << "," << c.y;
        EXPECT_EQ(in.x, c.wx) << c.x << "," << c.y;
        EXPECT_EQ(in.y, c.wy) << c.x << "," << c.y;
    }
    // Keys go to the window with the focus, the top-level one.
    offscreen_push(ev(EventKind::kCharacter, 1, 'k', 0, 0));
    const Input key = input(0, list);
    EXPECT_EQ(key.result.kind, 2);
    EXPECT_EQ(key.window, 1);
}

TEST_F(WindowTreeTest, ARubberBandHoldsThePointerInItsWindow) {
    // A line dragged from window 3 over window 2 and out of the window:
    // every event goes to window 3, the end kept on its edge.
    offscreen_push(ev(EventKind::kPress, 1, 1, 60, 50));
    offscreen_push(ev(EventKind::kMotion, 1, 1, 20, 15));
    offscreen_push(ev(EventKind::kRelease, 1, 1, 99, 79));
    const Input in = input(7, {2, 3});
    EXPECT_EQ(in.result.kind, 1);
    EXPECT_EQ(in.window, 2);  // window 3 is the second of the list
    EXPECT_EQ(in.start_x, 10);
    EXPECT_EQ(in.start_y, 10);
    EXPECT_EQ(in.x, 39);
    EXPECT_EQ(in.y, 29);
    EXPECT_EQ(seen(45, 35), kWhite) << "no trace of the echo";
    EXPECT_EQ(seen(70, 55), kGreen) << "no trace of the echo";
}

TEST_F(WindowTreeTest, AnExposeClearsTheChildrenWithoutBackingStore) {
    traw_win_create(4, 2, 1, block(10, 50, 20, 20, 4, -1), {});  // blue, no backing store
    traw_win_select(4);
    const std::array<int, 2> xs{0, 19}, ys{10, 10};
    traw_win_polyline(xs, ys, 2, std::array<int, 3>{1, 1, 0});
    EXPECT_EQ(seen(15, 59), 0x000000u);
    int answer = -1;
    const std::array<int, 1> on{1};
    traw_win_scroll(911, on, answer);
    offscreen_push(ev(EventKind::kExpose, 1, 0, 0, 0));
    const Input in = input(0, {1, 4});
    EXPECT_EQ(in.result.kind, 12);
    EXPECT_EQ(in.result.value, 4);
    EXPECT_EQ(seen(15, 59), kBlue) << "cleared to be drawn again";
    EXPECT_EQ(seen(15, 15), kRed) << "a child with backing store keeps its pixels";
}

}  // namespace
}  // namespace brx::graphics
