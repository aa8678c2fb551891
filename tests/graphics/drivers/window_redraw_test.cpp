// REDRAW on the window driver: a picture kept in the picture buffer (the
// window's pictures go to the pick service) comes back on the window's
// surface after the window was cleared, whether the buffer was made before
// or after the device was opened, and after the window was resized. The
// window keeps pictures only while retention is on (RETAIN 1): a picture
// drawn with retention off is shown but not kept, and REDRAW brings back
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"
#include "tests/graphics/drivers/window_harness.h"

namespace brx::graphics {
namespace {

using window_test::clear_window_graphics;
using window_test::fresh_window_graphics;
using window_test::Pixels;

constexpr int kWidth = 200;
constexpr int kHeight = 100;

// Pixels of window 1 differing from the background.
int inked() {
    const Pixels p(1);
    if (!p.valid()) return 0;
    int n = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) n += p.lit(x, y) > 64 ? 1 : 0;
    }
    return n;
}

struct Order {
    const char* name;
    bool buffer_first;
};

class WindowRedraw : public ::testing::TestWithParam<Order> {
protected:
    void SetUp() override {
        ASSERT_EQ(fresh_window_graphics(), 0);
        const int none[1] = {0};
        NITOPT(none, 0);
        use_offscreen_backend("", "");
        int handle = 0;
        if (GetParam().buffer_first) ALOBUF(20000, 20000, 4, handle);
        const int opts[9] = {0, 0, 0, kWidth, 0, kHeight, 1, 0, 1};
        NITOPT(opts, 9);
        NITDEV(kTypeWindow);
        if (!GetParam().buffer_first) ALOBUF(20000, 20000, 4, handle);
        RETAIN(1);  // the window keeps its pictures only with retention on
        ASSERT_EQ(graphics_failure(), 0);
    }
    void TearDown() override {
        RLSDEV(kTypeWindow);
        clear_window_graphics();
    }
    // A cross of two lines and a text, kept as picture 1.
    static void draw_picture() {
        BGNPIC(1);
        LINE(0.1f, 0.1f, 0);
        LINE(0.9f, 0.9f, 1);
        LINE(0.1f, 0.9f, 0);
        LINE(0.9f, 0.1f, 1);
        CSIZES(0.05f, 0.1f);
        LINE(0.2f, 0.5f, 0);
        CHARC("NODE 1");
        ENDPIC();
    }
};

TEST_P(WindowRedraw, ClearedWindowGetsThePictureBack) {
    draw_picture();
    const int drawn = inked();
    ASSERT_GT(drawn, 50) << "the picture is on the window once ended";
    traw_win_clear(1);
    ASSERT_EQ(inked(), 0);
    REDRAW();
    EXPECT_EQ(graphics_failure(), 0);
    EXPECT_GE(inked(), drawn * 9 / 10) << "REDRAW brings the kept picture back";
}

TEST_P(WindowRedraw, ResizedWindowIsRedrawnFromTheBuffer) {
    draw_picture();
    ASSERT_GT(inked(), 50);
    // The window grows (the event the dialogue sees as kind 11): the layer
    // gives it a new, empty surface, and the dialogue's REDRAW fills it.
    WindowEventRecord e;
    e.kind = EventKind::kResize;
    e.window = 1;
    e.width = kWidth * 2;
    e.height = kHeight * 2;
    offscreen_push(e);
    int x = 0, y = 0, window = 0, value = 0;
    traw_win_events(x, y, window, 0, value);
    ASSERT_EQ(Pixels(1).width(), kWidth * 2);
    traw_win_clear(1);
    ASSERT_EQ(inked(), 0);
    REDRAW();
    EXPECT_EQ(graphics_failure(), 0);
    EXPECT_GT(inked(), 50) << "REDRAW after a resize brings the kept picture back";
    traw_win_clear(1);
    REDRAW();
    EXPECT_GT(inked(), 50) << "and does so again on the next one";
}

TEST_P(WindowRedraw, PictureDrawnWithRetentionOffIsNotKept) {
    RETAIN(0);
    draw_picture();
    ASSERT_GT(inked(), 50) << "an unkept picture is still drawn";
    traw_win_clear(1);
    REDRAW();
    EXPECT_EQ(graphics_failure(), 0);
    EXPECT_EQ(inked(), 0) << "nothing was kept, so nothing comes back";
}

INSTANTIATE_TEST_SUITE_P(Orders, WindowRedraw,
                         ::testing::Values(Order{"BufferBeforeDevice", true}, Order{"BufferAfterDevice", false}),
                         [](const ::testing::TestParamInfo<Order>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace brx::graphics
