// The graphics window driver (type 72) opened through the kernel on the
// offscreen backend: device window numbers and their checks, polylines in
// joined pieces, whole polygons, line widths, markers, texts and their
// character sets, the input wait with its fetches, the window tools, and
// the fall-back answer when no display can be opened. Pictures are checked
// on the pixels of the window's surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "graphics/drivers/drivers.h"
#include "graphics/drivers/internal/state.h"
#include "graphics/graphics.h"
#include "tests/graphics/drivers/window_harness.h"
#include "tests/support/test_support.h"

namespace brx::graphics {
namespace {

using namespace window_test;
using plot_test::attr;
using plot_test::geo;
using plot_test::picture;
using plot_test::quiet;

// With these sizes the smaller side is 200, so a unit is 199 pixels: x runs to 399 / 199, about
// 2.005, and y to 1.0.
constexpr int kWidth = 400;
constexpr int kHeight = 200;

// Opens device 72 through the kernel and then mostly sends raw instructions to DRVWIN, so that a
// test can read the driver's own status. Coordinates go in as driver pixels with y upward and are
// turned into units by u(); pixels are read back from the surface with y downward, through row().
class WindowDevice : public ::testing::Test {
protected:
    // The order matters: graphics are reset, the package is initialised, the offscreen backend is
    // chosen, and then the window is opened on that backend. A test that needs another start
    // repeats the same sequence.
    void SetUp() override {
        ASSERT_EQ(fresh_window_graphics(), 0);
        const int none[1] = {0};
        NITOPT(none, 0);  // the package initialised before the backend is chosen
        use_offscreen_backend("", dir_.path().string());
        open(kWidth, kHeight);
    }
    void TearDown() override {
        clear_window_graphics();
    }

    // Device 72 with window 1 of W x H pixels.
    void open(int w, int h) {
        // Width and height stand in the fourth and sixth entries, as the right and top edges, with
        // left and bottom at 0. NITDEV takes its size from these options, so NITOPT has to come
        // first.
        const int opts[7] = {0, 0, 0, w, 0, h, 1};
        NITOPT(opts, 7);
        NITDEV(kTypeWindow);
        ASSERT_EQ(graphics_failure(), 0);
        // Set anew on each open, because u() and row() depend on them. For 400 x 200 both are 199;
        // for a window higher than wide they would differ.
        m_ = std::min(w, h) - 1;
        max_y_ = h - 1;
        send(picture(1));
    }
    // A further popup window N of W x H pixels.
    void create(int n, int w = kWidth, int h = kHeight) {
        // A window made here leaves m_ and max_y_ at the values of the last open(). Tests that
        // draw in a further window therefore create it in the same size as window 1. No picture is
        // begun either; the drawing tests select the window and send picture(1) themselves.
        const int opts[7] = {0, 0, 0, w, 0, h, 1};
        NITOPT(opts, 7);
        send(dwi(0, n, {1, 0}));
        // A failed ASSERT in a helper leaves only the helper, so the test itself goes on after it;
        // the window number in the message tells which create failed.
        ASSERT_EQ(status(), 0) << "window " << n;
    }

    void send(const Words& w) { send_to(&DRVWIN, w); }
    int status() { return status_of(&DRVWIN); }
    // Units of pixel P (both axes: the smaller side is 1.0).
    float u(double p) const { return static_cast<float>(p / m_); }
    void move(double x, double y) { send(plot_test::move(u(x), u(y))); }
    void draw(double x, double y) { send(plot_test::draw(u(x), u(y))); }
    void flush() {
        // The control block is shared by the callers of the driver, so it is cleared first and no
        // argument of an earlier call goes along with the flush. The line tests flush before they
        // look at pixels; the polygon, marker and text tests read the surface without it.
        DriverControl& c = driver_control();
        c = DriverControl{};
        c.command = control_word(kCtlFlush, 0);
        DRVWIN(kOpControl);
    }
    // Driver pixel (x, y upward) to surface row.
    int row(int y) const { return max_y_ - y; }
    // The brightest pixel within 1 of driver pixel (x, y) on layer window N.
    int lit_near(const Pixels& p, int x, int y) const {
        // Searching 3 x 3 pixels allows for a line that is rounded or smoothed into the
        // neighbouring row or column. Exact positions and dark spots are mostly checked with
        // Pixels::lit instead.
        int best = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) best = std::max(best, p.lit(x + dx, row(y) + dy));
        }
        return best;
    }
    // Lit columns [first, last] of rows top..bottom on layer window N.
    static std::pair<int, int> lit_columns(const Pixels& p, int top, int bottom) {
        // Column 0 is not looked at, and a column counts as soon as one of its rows is brighter
        // than 64. Without any ink the answer is {-1, -1}, which is why callers first assert that
        // the left end is above 0.
        int first = -1, last = -1;
        for (int x = 1; x < p.width(); ++x) {
            for (int y = top; y <= bottom; ++y) {
                if (p.lit(x, y) > 64) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
            }
        }
        return {first, last};
    }
    // The driver's state, read directly to see which layer window carries a device window;
    // layer_window() gives 0 for a device window that does not exist.
    const WindowDriver& driver() const { return drivers_state().window; }

    // As a member it outlives TearDown, so the directory handed to the backend is still there
    // while the windows are cleared.
    test::TempDir dir_;
    // Starts at 1 and not 0 so that u() has a valid divisor even before open() has set it.
    int m_ = 1;
    int max_y_ = 0;
};

TEST_F(WindowDevice, DescriptionAndOpenAnswer) {
    const DriverInstruction& in = describe_device(DRVWIN, 27, 6);
    EXPECT_EQ(in.word(16), 2);   // a window
    // The highest window number accepted; the next test uses 31 as the first number beyond it.
    EXPECT_EQ(in.word(26), 30);  // device windows
    EXPECT_EQ(in.word(27), 235);
    // Extents are in units of the smaller side: 399 / 199 across and exactly 1.0 upward.
    EXPECT_FLOAT_EQ(in.transfer_real(1), static_cast<float>(kWidth - 1) / static_cast<float>(m_));
    EXPECT_FLOAT_EQ(in.transfer_real(2), 1.0F);
    EXPECT_FLOAT_EQ(in.transfer_real(3), 10000.0F);
}

TEST_F(WindowDevice, WindowNumbersAreChecked) {
    // The cases run one after the other on the same device with only window 1 open, so a refused
    // request must not change what the next one meets. Numbers outside 1..30 give 1051, while a
    // number in range that names no window gives 1001.
    const struct {
        Words instruction;
        int status;
    } cases[] = {
        {dwi(0, 31, {1, 0}), 1051},  // create 31
        {dwi(1, 31), 1051},          // delete 31
        {dwi(2, 0), 1051},           // clear 0
        {dwi(3, -4), 1051},          // select -4
        {dwi(1, 1), 1021},           // window 1 stays
        {dwi(1, 5), 1001},           // nothing to delete
        {dwi(3, 7), 1001},
        {dwi(0, 1, {1, 0}), 1011},   // window 1 exists
        {dwi(0, 4, {2, 9}), 1071},   // parent 9 does not exist
        {dwi(9, 1, {0, 0}), 1041},   // a popup gets no parent
    };
    for (const auto& c : cases) {
        send(c.instruction);
        EXPECT_EQ(status(), c.status) << "instruction " << c.instruction[0];
    }
    // After all refusals window 1 keeps its layer window, and the create with the missing parent
    // has left no window 4 behind.
    EXPECT_EQ(driver().layer_window(1), 1);
    EXPECT_EQ(driver().layer_window(4), 0);
    // Window 1 still draws.
    move(20, 50);
    draw(300, 50);
    flush();
    EXPECT_GT(lit_near(Pixels(1), 150, 50), 64);
}

TEST_F(WindowDevice, WindowsAbove10UseAFreeLayerWindowUntilAllTenAreTaken) {
    // Number 12 has no layer window of its own and gets 10. Windows 2 to 9 then take the layer
    // windows of their own numbers, so with window 1 all ten are in use and window 13 is refused
    // although its number is valid.
    create(12);
    EXPECT_EQ(driver().layer_window(12), 10);
    for (int n = 2; n <= 9; ++n) create(n);
    EXPECT_EQ(driver().layer_window(5), 5);
    send(dwi(0, 13, {1, 0}));
    EXPECT_EQ(status(), 1001);  // the layer has no window left
    // Window 12 draws on its layer window.
    send(dwi(3, 12));
    send(picture(1));
    move(20, 50);
    draw(300, 50);
    flush();
    // Pixels takes the layer window number, so device window 12 is looked up as 10.
    EXPECT_GT(lit_near(Pixels(10), 150, 50), 64);
    // Deleting window 12 frees layer window 10, and window 13, refused before, now gets it.
    send(dwi(1, 12));
    EXPECT_EQ(status(), 0);
    create(13);
    EXPECT_EQ(driver().layer_window(13), 10);
}

TEST_F(WindowDevice, ALeftEdgeRightOfTheRightEdgeGivesTheDefaultPlace) {
    // Popup: 40..120 x 0..60 per cent of the screen's smaller side; child
    // of window 1: 20..80 x 25..75 per cent of the parent's.
    const int s = std::min(window_backend()->screen().width, window_backend()->screen().height) - 1;
    const int m = m_;
    const struct {
        // Each edge is cut to whole pixels before the subtraction. For the child with m = 199 the
        // width is 159 - 39 = 120 and the height 149 - 49 = 100, where 60 and 50 per cent taken at
        // once would give 119 and 99.
        int n, mode, parent, width, height;
    } cases[] = {{2, 1, 0, 80 * s / 100, 60 * s / 100}, {3, 2, 1, 80 * m / 100 - 20 * m / 100, 75 * m / 100 - 25 * m / 100}};
    for (const auto& c : cases) {
        const int opts[7] = {0, 0, 50, 40, 0, 100, 1};  // left 50, right 40
        NITOPT(opts, 7);
        send(dwi(0, c.n, {c.mode, c.parent}));
        ASSERT_EQ(status(), 0);
        cairo_surface_t* surface = window_surface(driver().layer_window(c.n));
        ASSERT_NE(surface, nullptr);
        EXPECT_NEAR(cairo_image_surface_get_width(surface), c.width, 1) << "window " << c.n;
        EXPECT_NEAR(cairo_image_surface_get_height(surface), c.height, 1) << "window " << c.n;
    }
}

TEST_F(WindowDevice, DefaultColoursAndTheEraseMode) {
    const struct {
        int index;
        std::uint32_t rgb;
    } cases[] = {{2, 0xff0000}, {4, 0x0000ff}, {10, 0xff7f00}, {19, 0xffffff}};
    // Lines lie 30 rows apart, at 20, 50, 80 and 110, so each colour is read from a row no other
    // line touches.
    int y = 20;
    for (const auto& c : cases) {
        send(plot_test::col(kColIndex, {c.index}));
        move(50, y);
        draw(350, y);
        flush();
        cairo_surface_t* surface = window_surface(1);
        // Cairo may hold back drawing, so the surface is flushed before its memory is read.
        cairo_surface_flush(surface);
        // The stride counts bytes, so the row offset is added to the byte pointer before the cast
        // to 32-bit pixels. The mask 0xffffff then drops the top byte, which holds no colour.
        const auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                row(y) * cairo_image_surface_get_stride(surface));
        EXPECT_EQ(px[200] & 0xffffff, c.rgb) << "colour " << c.index;
        y += 30;
    }
    // Erase mode: a picture begun in it draws in the background colour.
    const int lit_before = Pixels(1).lit(200, row(20));
    ASSERT_GT(lit_before, 64);
    // The mode is sent before picture 2 begins, and then the same line is traced again.
    send({command_word(kClsPick, 3, 1)});
    send(picture(2));
    move(50, 20);
    draw(350, 20);
    flush();
    EXPECT_EQ(Pixels(1).lit(200, row(20)), 0);
}

TEST_F(WindowDevice, DeviceWindowsThroughTheKernel) {
    const int opts[7] = {0, 0, 0, 100, 0, 80, 1};
    NITOPT(opts, 7);
    // Here the request passes through the kernel: the new window also becomes the current one,
    // without a separate select.
    NITDWI(2, 1, 0);
    EXPECT_EQ(error_record().error, 0);
    EXPECT_EQ(driver().layer_window(2), 2);
    EXPECT_EQ(driver().current_window(), 2);
    // The kernel reports 31 as its own error 105 with severity 1, not as the driver's 1051. It is
    // no failure of the device: graphics_failure() stays 0 and window 1 can still be selected.
    const std::string report = quiet([] { NITDWI(31, 1, 0); });
    EXPECT_EQ(error_record().error, 105) << report;
    EXPECT_EQ(error_record().severity, 1);
    EXPECT_EQ(graphics_failure(), 0);
    SELDWI(1);
    EXPECT_EQ(driver().current_window(), 1);
}

TEST_F(WindowDevice, ReleasedAndOpenedAgain) {
    // A second window is made so that the release has more than window 1 to delete.
    create(2);
    quiet([] { RLSDEV(kTypeWindow); });
    EXPECT_EQ(driver().layer_window(1), 0);  // the final clear deletes every window
    EXPECT_EQ(driver().layer_window(2), 0);
    EXPECT_EQ(wait_on(&DRVWIN, 3), 0);       // nothing to wait on
    open(kWidth, kHeight);
    EXPECT_EQ(driver().layer_window(1), 1);
    move(20, 50);
    draw(300, 50);
    flush();
    EXPECT_GT(lit_near(Pixels(1), 150, 50), 64);
}

TEST_F(WindowDevice, ForcedColourAndSavedAttributes) {
    // Reads the colour at column 200, the middle of the lines drawn by the next helper from 50 to
    // 350.
    const auto colour_at = [&](int y) {
        cairo_surface_t* surface = window_surface(1);
        cairo_surface_flush(surface);
        const auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                row(y) * cairo_image_surface_get_stride(surface));
        return px[200] & 0xffffff;
    };
    const auto line = [&](int y) {
        move(50, y);
        draw(350, y);
        flush();
    };
    send({command_word(kClsPick, 4, 1), 2});  // forced colour 2 (red)
    send(plot_test::col(kColIndex, {4}));    // ignored while forced
    line(20);
    EXPECT_EQ(colour_at(20), 0xff0000U);
    // Colour 4 is sent again once forcing has ended, so the result at row 50 does not depend on
    // whether the ignored index was remembered.
    send({command_word(kClsPick, 4, 0)});
    send(plot_test::col(kColIndex, {4}));
    line(50);
    EXPECT_EQ(colour_at(50), 0x0000ffU);
    // Colour 4 is current when the attributes are saved. The green line shows that index 3 took
    // effect in between, and the blue one that the restore brought 4 back without a new colour
    // instruction.
    send({command_word(kClsPick, 2, 1)});  // save: colour 4
    send(plot_test::col(kColIndex, {3}));
    line(80);
    EXPECT_EQ(colour_at(80), 0x00ff00U);
    send({command_word(kClsPick, 2, 0)});  // restore
    line(110);
    EXPECT_EQ(colour_at(110), 0x0000ffU);
}

TEST_F(WindowDevice, APolylineOf450PointsJoinsUp) {
    // The fixture's 400 pixel window is too narrow for this line, so the whole setup is taken down
    // and built again in SetUp's order, with a window of 920 pixels. The height stays 200, so m_
    // is 199 as before.
    graphics_window_reset();
    graphics_reset();
    drivers_reset();
    ASSERT_EQ(register_file_drivers(), 0);
    const int none[1] = {0};
    NITOPT(none, 0);
    use_offscreen_backend("", dir_.path().string());
    open(920, kHeight);
    move(10, 100);
    // With the move as point 0 this makes 450 points, 2 pixels apart, ending at 10 + 2 * 449 =
    // 908.
    for (int i = 1; i < 450; ++i) draw(10 + 2 * i, 100);
    flush();
    const Pixels p(1);
    ASSERT_TRUE(p.valid());
    for (int x = 10; x <= 10 + 2 * 449; ++x) {
        ASSERT_GT(lit_near(p, x, 100), 64) << "gap at column " << x;
    }
    // Columns 911 to 913 must be dark, so the line also stops at its last point.
    EXPECT_LT(lit_near(p, 10 + 2 * 449 + 4, 100), 32);
}

TEST_F(WindowDevice, APolygonOf10000VerticesIsFilledWhole) {
    send(attr(kAttrPolygon, 1));
    move(20, 20);
    constexpr int kBottom = 9997;
    // The move gives k = 0 and the loop k = 1 to 9996, so 9997 points lie along the bottom edge,
    // the last at x = 380. All the area depends on the two corners sent after them: if these were
    // lost, nothing would be left to fill.
    for (int k = 1; k < kBottom; ++k) draw(20 + 360.0 * k / (kBottom - 1), 20);
    draw(380, 180);
    draw(20, 180);
    // Switching the polygon attribute off ends the vertex list and fills the area; the path is not
    // drawn back to its start, and no flush is needed.
    send(attr(kAttrPolygon, 0));
    const Pixels p(1);
    // The centre and three points 10 pixels inside the corners must be filled; (390, 100), 10
    // pixels right of the edge, must not.
    for (const auto& [x, y] : {std::pair{200, 100}, {30, 170}, {370, 170}, {370, 30}}) {
        EXPECT_GT(p.lit(x, row(y)), 64) << x << ", " << y;
    }
    EXPECT_LT(p.lit(390, row(100)), 32);
}

TEST_F(WindowDevice, LineWidthOperands) {
    const struct {
        int operand;
        double width;
    } cases[] = {{140, 1.0}, {141, 2.0}, {255, 6.0}};
    int y = 40;
    for (const auto& c : cases) {
        send(attr(kAttrLineWidth, c.operand));
        move(50, y);
        draw(350, y);
        flush();
        const Pixels p(1);
        // Adds up the brightness down column 200 over 17 rows and divides by 255, which gives the
        // thickness in pixels even when the edges are smoothed: two full rows give 510 / 255 =
        // 2.0. Lines are 60 rows apart, so the ranges do not overlap.
        double sum = 0.0;
        for (int r = row(y) - 8; r <= row(y) + 8; ++r) sum += p.lit(200, r);
        EXPECT_NEAR(sum / 255.0, c.width, 0.75) << "operand " << c.operand;
        y += 60;
    }
}

TEST_F(WindowDevice, Markers) {
    // Half-size 8 pixels: steps of 4.
    send(geo(kGeoMarkerSize, {u(16.2)}));
    const struct {
        int type;
        // Offsets from the marker's centre in pixels, dy upward. Lit points may be off by one
        // pixel, but dark ones are read exactly, as a search around them could catch a stroke
        // close by.
        std::vector<std::pair<int, int>> on, off;
    } cases[] = {
        {0, {{4, 0}, {-4, 4}}, {{0, 0}, {8, 0}}},          // small square
        {3, {{0, 8}, {8, 0}, {0, -8}, {0, 0}}, {{6, 6}}},  // plus
        {4, {{4, 4}, {-4, 4}, {8, -8}, {0, 0}}, {{0, 8}}}, // cross
        {5, {{8, 0}, {8, 8}, {-8, -8}}, {{0, 0}}},         // square
        {8, {{0, 8}, {6, 6}}, {{8, 4}}},                   // asterisk
    };
    int x0 = 30;
    for (const auto& c : cases) {
        // The marker is drawn at the current point when its type is sent, so the move comes first.
        // Centres are 60 pixels apart and markers reach 8, so they stay clear of each other.
        move(x0, 100);
        send(attr(kAttrMarker, c.type));
        const Pixels p(1);
        for (const auto& [dx, dy] : c.on) EXPECT_GT(lit_near(p, x0 + dx, 100 + dy), 64) << c.type << ": " << dx << "," << dy;
        for (const auto& [dx, dy] : c.off) {
            EXPECT_LT(p.lit(x0 + dx, row(100 + dy)), 32) << c.type << ": " << dx << "," << dy;
        }
        x0 += 60;
    }
}

TEST_F(WindowDevice, AMarkerWithoutSizeIsAPoint) {
    move(200, 100);
    send(attr(kAttrMarker, 4));
    const Pixels p(1);
    // The type asks for a cross, but no size was set. Between 1 and 4 lit pixels are allowed,
    // because a point lying across pixel borders can touch a block of 2 x 2.
    int count = 0;
    for (int dx = -10; dx <= 10; ++dx) {
        for (int dy = -10; dy <= 10; ++dy) count += p.lit(200 + dx, row(100 + dy)) > 32 ? 1 : 0;
    }
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 4);
}

TEST(WindowDriverCharacters, NationalPositionsAreReplaced) {
    const struct {
        int set, code, want;
    } cases[] = {{3, '[', 196}, {11, '~', 252}, {7, '`', 249}, {5, '#', 163}, {0, '[', '['},
                 {1, '[', '['},  {2, 'A', 'A'},  {12, '[', '['}};
    for (const auto& c : cases) EXPECT_EQ(national_character(c.set, c.code), c.want) << c.set << " " << c.code;
}

TEST_F(WindowDevice, TextsOfACharacterSetAreDrawnWithItsLetters) {
    create(2);
    create(3);
    const auto put = [&](int window, int set, std::string_view s) {
        send(dwi(3, window));
        send(picture(1));
        send(attr(kAttrCharSet, set));
        move(20, 100);
        send(plot_test::second(u(60), u(100)));
        send(plot_test::third(u(20), u(140)));
        send(plot_test::text(s));
    };
    put(1, 3, "[");
    // In set 0 the byte 0xC4 is already 196, the code that set 3 makes of the bracket in window 1.
    put(2, 0, "\xC4");
    put(3, 0, "[");
    const Pixels a(1), b(2), c(3);
    // Both same and differ count unlike pixels: same compares windows 1 and 2 and must stay 0,
    // differ compares windows 1 and 3 and must not. The ink count rules out that blank windows
    // pass as equal.
    int same = 0, differ = 0, ink = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            same += a.at(x, y) == b.at(x, y) ? 0 : 1;
            differ += a.at(x, y) == c.at(x, y) ? 0 : 1;
            ink += a.lit(x, y) > 64 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 10);
    EXPECT_EQ(same, 0);
    EXPECT_GT(differ, 0);
}

TEST_F(WindowDevice, TextWithJustification0GoesOnWhereTheLastEnded) {
    create(2);
    create(3);
    // The end is chosen so that each letter gets 14 pixels: 28 for "AB" and "CD", 56 for "ABCD".
    // Equal letter sizes are what makes windows 1 and 2 comparable.
    const auto put = [&](double x, double end, std::string_view s) {
        move(x, 100);
        send(plot_test::second(u(end), u(100)));
        send(plot_test::third(u(x), u(120)));
        send(plot_test::text(s));
    };
    // Window 1: "AB" then "CD" from where "AB" ended; window 2: "ABCD" at
    // once; window 3: "CD" after a move elsewhere starts there.
    send(dwi(3, 1));
    send(picture(1));
    put(20, 48, "AB");
    put(48, 76, "CD");
    send(dwi(3, 2));
    send(picture(1));
    put(20, 76, "ABCD");
    send(dwi(3, 3));
    send(picture(1));
    put(20, 48, "AB");
    put(200, 228, "CD");
    // Rows 74 to 104 on the surface, which is the text's band of 100 to 120 upward with 5 rows to
    // spare on both sides.
    const auto one = lit_columns(Pixels(1), row(125), row(95));
    const auto two = lit_columns(Pixels(2), row(125), row(95));
    ASSERT_GT(two.first, 0);
    EXPECT_NEAR(one.first, two.first, 1);
    EXPECT_NEAR(one.second, two.second, 1);
    const Pixels three(3);
    const auto ink_in = [&](int from, int to) {
        int ink = 0;
        for (int x = from; x <= to; ++x) {
            for (int y = row(125); y <= row(95); ++y) ink += three.lit(x, y) > 64 ? 1 : 0;
        }
        return ink;
    };
    EXPECT_GT(ink_in(198, 215), 0);
    // "AB" fills about the first half of the extent of "ABCD", so the middle of window 2's ink,
    // plus 3 columns, marks its end in window 3. From there up to 196, just before the second
    // text, there must be no ink.
    EXPECT_EQ(ink_in((two.first + two.second) / 2 + 3, 196), 0);  // nothing after "AB"
}

TEST_F(WindowDevice, ATextIsMeasuredAsItIsDrawn) {
    move(20, 100);
    send(plot_test::second(u(48), u(100)));
    send(plot_test::third(u(20), u(120)));
    send(plot_test::text("AB"));
    const auto drawn = lit_columns(Pixels(1), row(125), row(95));
    ASSERT_GT(drawn.first, 0);
    const auto measure = [&](std::string_view text) {
        DriverInstruction& in = driver_instruction();
        DriverControl& c = driver_control();
        c = DriverControl{};
        // The request carries the text in the shared instruction, one character a word from word
        // 1, and its length negated in the answer field. The real arguments are the letter's width
        // and height vectors, (14, 0) and (0, 20) pixels, matching the 28 pixels given to "AB"
        // above.
        c.command = control_word(kCtlTextExtent, 5);
        c.answer = -static_cast<int>(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) in.word(static_cast<int>(i) + 1) = text[i];
        c.set_real_arg(1, u(14));
        c.set_real_arg(2, 0.0F);
        c.set_real_arg(3, 0.0F);
        c.set_real_arg(4, u(20));
        DRVWIN(kOpControl);
        // The base line is level, so the advance has no upward part; its length comes back in
        // units and is turned into pixels for the comparison.
        EXPECT_EQ(c.real_arg(2), 0.0F);
        return c.real_arg(1) * static_cast<float>(m_);
    };
    const float ab = measure("AB");
    // The advance of both letters: at least their ink, at most a letter's
    // side bearings more.
    EXPECT_GE(ab, static_cast<float>(drawn.second - drawn.first + 1));
    EXPECT_LE(ab, static_cast<float>(drawn.second - drawn.first + 12));
    // Twice the text gives twice the advance, so no margin is added once per text.
    EXPECT_NEAR(measure("ABAB"), 2.0F * ab, 1.0F);
}

TEST_F(WindowDevice, HitToolFetchDirectlyAfterAWaitGivesMinusOnes) {
    // Events carry surface pixels with y downward, while the fetch answers in units with y upward:
    // 30 becomes 30 / 199 and 40 becomes (199 - 40) / 199, about 0.799.
    push(EventKind::kRelease, 1, 1, 30, 40);
    ASSERT_EQ(wait_on(&DRVWIN, 3), 1);
    const Transfer t = transfer(&DRVWIN, kCtlFetch, 3, {}, {}, 4, 4);
    EXPECT_EQ(t.ints, (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(t.window, 1);
    EXPECT_NEAR(t.reals[0], 30.0 / m_, 1e-5);
    EXPECT_NEAR(t.reals[1], (max_y_ - 40.0) / m_, 1e-5);
    EXPECT_GT(t.reals[2], 0.0F);  // the aperture: 3 mm in units
    // The first fetch after the wait gives the place with -1 in the integers; the button data come
    // with a second fetch of the same event.
    const Transfer again = transfer(&DRVWIN, kCtlFetch, 3, {}, {}, 4, 2);
    EXPECT_EQ(again.ints, (std::vector<int>{1, 1, 0, 0}));  // button 1 released
}

TEST_F(WindowDevice, HitToolApertureAndEchoKind) {
    (void)transfer(&DRVWIN, kCtlSend, 3, {5, 0}, {0.02F, 0.03F});
    push(EventKind::kRelease, 1, 1, 30, 40);
    ASSERT_EQ(wait_on(&DRVWIN, 3), 1);
    Transfer t = transfer(&DRVWIN, kCtlFetch, 3, {}, {}, 2, 4);
    EXPECT_FLOAT_EQ(t.reals[2], 0.02F);
    EXPECT_FLOAT_EQ(t.reals[3], 0.03F);
    // A closed echo outline and echo request 9: echo kind 2.
    DriverInstruction& in = driver_instruction();
    // This transfer is filled in by hand, so both shared blocks are cleared first. The outline is
    // sent before request 9, which refers to it.
    in.words = {};
    in.word(1) = -3;
    in.word(3) = 0;
    in.word(4) = 3;  // three points, closed
    // Three points as x, y pairs: six reals from word 5, running from 0.0 to 0.5.
    for (int k = 0; k < 6; ++k) in.set_real(5 + k, 0.1F * static_cast<float>(k));
    DriverControl& c = driver_control();
    c = DriverControl{};
    c.command = control_word(kCtlSend, 5);
    c.answer = selector(3);
    c.arg(1) = 1;
    DRVWIN(kOpControl);
    (void)transfer(&DRVWIN, kCtlSend, 3, {9, 1}, {0.5F, 0.5F});
    push(EventKind::kRelease, 1, 1, 30, 40);
    ASSERT_EQ(wait_on(&DRVWIN, 3), 1);
    t = transfer(&DRVWIN, kCtlFetch, 3, {}, {}, 2, 4);
    // One negative real holds both the echo kind 2 and the aperture 0.5 just sent: -20.5 is -(10 *
    // 2 + 0.5).
    EXPECT_FLOAT_EQ(t.reals[2], -20.5F);
    EXPECT_EQ(status(), 0);
}

TEST_F(WindowDevice, ButtonsSampledAndWindowSizes) {
    (void)transfer(&DRVWIN, kCtlSend, 401, {-2}, {});
    // There is no wait here: the fetch reads the present state of the buttons.
    push(EventKind::kPress, 1, 1, 10, 10);
    Transfer t = transfer(&DRVWIN, kCtlFetch, 401, {}, {}, 1, 0);
    EXPECT_EQ(t.ints[0], 1);  // the left button is down
    EXPECT_EQ(t.window, 1);
    (void)transfer(&DRVWIN, kCtlFetch, 401, {}, {}, 1, 0);
    EXPECT_EQ(status(), 0);
    (void)transfer(&DRVWIN, kCtlSend, 801, {1}, {});
    t = transfer(&DRVWIN, kCtlFetch, 812, {}, {}, 4, 4);
    // Left and right edge, then the two vertical edges. Only their difference of 199 is checked,
    // so the test does not settle where the vertical count starts.
    EXPECT_EQ(t.ints[0], 0);
    EXPECT_EQ(t.ints[1], kWidth - 1);
    EXPECT_EQ(t.ints[2] + kHeight - 1, t.ints[3]);
    EXPECT_FLOAT_EQ(t.reals[1], 1.0F);
    (void)transfer(&DRVWIN, kCtlSend, 801, {31}, {});
    (void)transfer(&DRVWIN, kCtlFetch, 812, {}, {}, 4, 4);
    // The wrong window number of request 801 shows in the status read after the size fetch; an
    // unknown request number, 777 below, gives 411.
    EXPECT_EQ(status(), 1051);
    (void)transfer(&DRVWIN, kCtlFetch, 777, {}, {}, 1, 0);
    EXPECT_EQ(status(), 411);
}

TEST_F(WindowDevice, ARubberBandLocatorGivesStartAndEnd) {
    (void)transfer(&DRVWIN, kCtlSend, 211, {7}, {});
    push(EventKind::kPress, 1, 1, 20, 30);
    push(EventKind::kMotion, 1, 1, 60, 70);
    push(EventKind::kRelease, 1, 1, 60, 70);
    ASSERT_EQ(wait_on(&DRVWIN, 211), 1);
    const Transfer t = transfer(&DRVWIN, kCtlFetch, 211, {}, {}, 4, 4);
    EXPECT_EQ(t.ints[1], 1);
    // The end of the drag comes first, in reals 0 and 1, and the place of the press follows in 2
    // and 3.
    EXPECT_NEAR(t.reals[0], 60.0 / m_, 1e-5);
    EXPECT_NEAR(t.reals[1], (max_y_ - 70.0) / m_, 1e-5);
    EXPECT_NEAR(t.reals[2], 20.0 / m_, 1e-5);
    EXPECT_NEAR(t.reals[3], (max_y_ - 30.0) / m_, 1e-5);
}

TEST_F(WindowDevice, Request802WithZeroAndOneListsEveryWindow) {
    create(2);
    create(3);
    // Window 1 is current while the release happens in window 3, so the 3 in the answer shows that
    // the list reaches beyond the current window.
    send(dwi(3, 1));
    (void)transfer(&DRVWIN, kCtlSend, 802, {0, 1}, {});
    EXPECT_EQ(status(), 0);
    push(EventKind::kRelease, 3, 1, 10, 10);
    ASSERT_EQ(wait_on(&DRVWIN, 3), 1);
    EXPECT_EQ(transfer(&DRVWIN, kCtlFetch, 3, {}, {}, 1, 2).window, 3);
    // Bad window numbers of the list.
    (void)transfer(&DRVWIN, kCtlSend, 802, {31, 1}, {});
    EXPECT_EQ(status(), 1051);
    (void)transfer(&DRVWIN, kCtlSend, 802, {7, 1}, {});
    EXPECT_EQ(status(), 1001);
}

TEST_F(WindowDevice, TheWaitGivesATypedCharacterAndAClickInUnits) {
    int ints[4] = {};
    float reals[4] = {};
    const int tools[2] = {211, -1};
    push(EventKind::kCharacter, 1, 'x');
    // The event is queued before the wait begins, since nothing else would supply input offscreen.
    // The return value is 1 for a key and for a click alike; ints[1] tells them apart, 2 for a
    // character and 1 for a click.
    ASSERT_EQ(INWAIT(-1.0F, tools, ints, 4, reals, 4), 1);
    EXPECT_EQ(ints[0], 'x');
    EXPECT_EQ(ints[1], 2);
    push(EventKind::kPress, 1, 1, 50, 40);
    push(EventKind::kRelease, 1, 1, 50, 40);
    ASSERT_EQ(INWAIT(-1.0F, tools, ints, 4, reals, 4), 1);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 1);
    EXPECT_NEAR(reals[0], 50.0 / m_, 1e-5);
    EXPECT_NEAR(reals[1], (max_y_ - 40.0) / m_, 1e-5);
    EXPECT_EQ(graphics_failure(), 0);
}

TEST_F(WindowDevice, AClosedWindowOrALostDisplayEndsTheWait) {
    (void)transfer(&DRVWIN, kCtlSend, 911, {1}, {});
    EXPECT_EQ(status(), 0);
    push(EventKind::kCloseRequest, 1);
    ASSERT_EQ(wait_on(&DRVWIN, 211), 1);
    Transfer t = transfer(&DRVWIN, kCtlFetch, 211, {}, {}, 4, 4);
    // Kind 13 stands for the closed window, whose number is in ints[0], and also for the lost
    // display below, which is pushed for window 0 as it belongs to no single window.
    EXPECT_EQ(t.ints[1], 13);
    EXPECT_EQ(t.ints[0], 1);
    push(EventKind::kDisplayLost, 0);
    ASSERT_EQ(wait_on(&DRVWIN, 211), 1);
    t = transfer(&DRVWIN, kCtlFetch, 211, {}, {}, 4, 4);
    EXPECT_EQ(t.ints[1], 13);
}

// No display and no offscreen backend: the open answers 23 (the caller
// falls back to the line interface), not the fatal 234.
// Through the package on the window device: the colour index set before a
// hollow polygon is its outline's colour (green, index 3), and the same
// outline drawn again after COTIND(1) is black: the last outline drawn
// wins, as in the reference polygons.
TEST(WindowDevicePictures, AHollowOutlineKeepsItsColourThroughTheRecord) {
    ASSERT_EQ(fresh_window_graphics(), 0);
    test::TempDir dir;
    TRAW();
    use_offscreen_backend("", dir.path().string());
    const int opts[9] = {0, 0, 0, 200, 0, 200, 1, 0, 1};  // 200 x 200 pixels, white ground
    DEVOPT(opts, 9, {}, 0, {}, 0);
    NITOPT(opts, 9);
    NITDEV(kTypeWindow);
    ASSERT_EQ(graphics_failure(), 0);
    const float x[4] = {0.2f, 0.8f, 0.8f, 0.2f}, y[4] = {0.2f, 0.2f, 0.8f, 0.8f};
    const auto left_edge = [] {
        // The outline's left edge at half height: the darkest pixel of its
        // row near x = 0.2 (40 pixels).
        cairo_surface_t* s = window_surface(1);
        cairo_surface_flush(s);
        const int h = cairo_image_surface_get_height(s);
        const auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                                (h / 2) * cairo_image_surface_get_stride(s));
        // White means that no outline was found. Otherwise the last column from 36 to 44 that is
        // not pure white gives the colour.
        std::uint32_t found = 0xffffff;
        for (int i = 36; i <= 44; ++i) {
            if ((px[i] & 0xffffff) != 0xffffff) found = px[i] & 0xffffff;
        }
        return found;
    };
    BGNPIC(1);
    COTIND(3);
    POLY(x, y, 4, 2);
    ENDPIC();
    EXPECT_EQ(left_edge(), 0x00ff00u) << "the outline in colour 3";
    // Picture 2 repeats the green outline and puts the black one on the same points, so the result
    // depends on both colour changes being kept in order with their polygons.
    BGNPIC(2);
    COTIND(3);
    POLY(x, y, 4, 2);
    COTIND(1);
    POLY(x, y, 4, 2);
    ENDPIC();
    EXPECT_EQ(left_edge(), 0x000000u) << "the outline drawn over it in colour 1";
    EXPECT_EQ(graphics_failure(), 0);
    // Without the fixture there is no TearDown, so the test releases the device and resets the
    // window layer itself.
    RLSDEV(kTypeWindow);
    window_layer_reset();
}

TEST(WindowDriverNoDisplay, OpenAnswers23) {
    struct Env {
        const char* name;
        // Empty when the variable was not set, which differs from one set to an empty text; only
        // variables that had a value are put back.
        std::optional<std::string> value;
    };
    Env saved[2] = {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}};
    for (Env& e : saved) {
        // The value is copied into a string before unsetenv, after which the pointer from getenv
        // may no longer be used.
        if (const char* v = std::getenv(e.name)) e.value = v;
        unsetenv(e.name);
    }
    ASSERT_EQ(fresh_window_graphics(), 0);
    // With both display variables gone and a module path that does not exist, the open cannot
    // succeed even on a machine that has a display.
    set_gtk_module_path("/nonexistent/brendax-gtk.so");
    const std::string out = quiet([] { NITDEV(kTypeWindow); });
    EXPECT_EQ(graphics_failure(), 23) << out;
    // Besides the code 23 the driver must keep a text telling why the open failed.
    EXPECT_FALSE(window_open_failure().empty());
    for (const Env& e : saved) {
        if (e.value) setenv(e.name, e.value->c_str(), 1);
    }
    clear_window_graphics();
}

}  // namespace
}  // namespace brx::graphics
