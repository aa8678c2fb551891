// The drawing canvas of the window and printer layers: pixels as drawn on
// an image surface (line styles, polygons with edges, pixel rows, texts and
// their placement, the transforms of turned pages).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/window/internal/canvas.h"

namespace brx::graphics {
namespace {

class CanvasTest : public ::testing::Test {
protected:
    static constexpr int kW = 120, kH = 100;
    CanvasTest()
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH), cairo_surface_destroy),
          cr_(make_canvas_context(surface_.get()), cairo_destroy) {
        canvas.colours.set_up(false);  // 0 white, 1 black
        canvas.transform = CanvasTransform::window(kH - 1);
        canvas.fill(cr_.get(), 0, DeviceRect{0, 0, kW, kH});
        canvas.colours.set(2, Rgb{255, 0, 0});
        canvas.colours.set(3, Rgb{0, 0, 255});
    }
    // The colour at drawing point (x, y) (y upward).
    Rgb at(int x, int y) { return at_device(x, kH - 1 - y); }
    Rgb at_device(int col, int row) {
        cairo_surface_flush(surface_.get());
        const unsigned char* data = cairo_image_surface_get_data(surface_.get());
        const int stride = cairo_image_surface_get_stride(surface_.get());
        std::uint32_t v = 0;
        std::memcpy(&v, data + row * stride + col * 4, 4);
        return Rgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    }
    int count_colour(Rgb c) {
        int n = 0;
        for (int r = 0; r < kH; ++r)
            for (int col = 0; col < kW; ++col) n += at_device(col, r) == c ? 1 : 0;
        return n;
    }
    // Bounds of the pixels of colour C in drawing coordinates.
    struct Box {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    };
    Box box_of(Rgb c) {
        Box b;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (at(x, y) == c) {
                    b.x0 = std::min(b.x0, x);
                    b.x1 = std::max(b.x1, x);
                    b.y0 = std::min(b.y0, y);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    cairo_t* cr() { return cr_.get(); }
    Canvas canvas;
    static constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255};

private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr_;
};

TEST_F(CanvasTest, SolidLineCoversEveryPixelAndDottedLeavesGaps) {
    const std::vector<int> xs{10, 60}, ys1{20, 20}, ys3{30, 30};
    canvas.polyline(cr(), xs, ys1, 2, std::array<int, 3>{1, 1, 0});
    canvas.polyline(cr(), xs, ys3, 2, std::array<int, 3>{1, 3, 0});
    int solid = 0, dotted = 0;
    for (int x = 10; x <= 60; ++x) {
        solid += at(x, 20) == kBlack ? 1 : 0;
        dotted += at(x, 30) == kBlack ? 1 : 0;
    }
    EXPECT_EQ(solid, 51);
    EXPECT_GT(dotted, 15);
    EXPECT_LT(dotted, 36);
    EXPECT_EQ(at(9, 20), kWhite);
    EXPECT_EQ(at(35, 21), kWhite);  // one pixel wide
}

TEST_F(CanvasTest, StylesZeroAndTwoAndWidths) {
    const std::vector<int> xs{10, 50}, ys{50, 50};
    canvas.polyline(cr(), xs, ys, 2, std::array<int, 3>{1, 0, 0});
    EXPECT_EQ(count_colour(kBlack), 0);
    EXPECT_EQ(canvas.current_x, 50);
    EXPECT_EQ(canvas.current_y, 50);
    canvas.polyline(cr(), xs, ys, 2, std::array<int, 3>{1, 2, 0});
    EXPECT_EQ(count_colour(kBlack), 1);
    EXPECT_EQ(at(50, 50), kBlack);
    // Width 3: three rows across.
    const std::vector<int> ys2{10, 10};
    canvas.polyline(cr(), xs, ys2, 2, std::array<int, 3>{2, 1, 3});
    EXPECT_EQ(at(30, 9), kRed);
    EXPECT_EQ(at(30, 10), kRed);
    EXPECT_EQ(at(30, 11), kRed);
    EXPECT_EQ(at(30, 13), kWhite);
}

TEST_F(CanvasTest, ForcedColourWinsOverThePen) {
    canvas.force_colour(true, 3);
    const std::vector<int> xs{10, 50}, ys{50, 50};
    canvas.polyline(cr(), xs, ys, 2, std::array<int, 3>{2, 1, 0});
    EXPECT_EQ(at(30, 50), kBlue);
    canvas.force_colour(false, 0);
    canvas.polyline(cr(), xs, ys, 2, std::array<int, 3>{2, 1, 0});
    EXPECT_EQ(at(30, 50), kRed);
}

TEST_F(CanvasTest, PolygonFillsEvenOddWithItsEdge) {
    // A square with the edge in colour index 0 (white on white: invisible)
    // and one with the edge in the fill colour.
    const std::vector<int> xs{10, 40, 40, 10}, ys{10, 10, 40, 40};
    canvas.polygon(cr(), xs, ys, 4, 2, 0);
    EXPECT_EQ(at(25, 25), kRed);
    EXPECT_EQ(at(10, 25), kWhite);  // the edge in colour 0
    EXPECT_EQ(at(40, 25), kWhite);
    canvas.polygon(cr(), xs, ys, 4, 2, 1);
    EXPECT_EQ(at(10, 25), kRed);
    EXPECT_EQ(at(40, 40), kRed);
    EXPECT_EQ(at(41, 25), kWhite);
    // Even-odd: a pentagram leaves its centre unfilled.
    const std::vector<int> sx{80, 92, 62, 98, 68}, sy{95, 60, 82, 82, 60};
    canvas.polygon(cr(), sx, sy, 5, 3, 1);
    EXPECT_EQ(at(80, 75), kWhite);
    EXPECT_EQ(at(80, 90), kBlue);
}

TEST_F(CanvasTest, SpecialColoursAndTheBackgroundFlag) {
    EXPECT_EQ(canvas.colours.colour(-1), kBlack);
    EXPECT_EQ(canvas.colours.colour(-2), kWhite);
    EXPECT_EQ(canvas.colours.colour(-3), (Rgb{192, 192, 192}));
    EXPECT_EQ(canvas.colours.colour(0), kWhite);
    canvas.colours.set_up(true);
    EXPECT_EQ(canvas.colours.colour(0), kBlack);
    EXPECT_EQ(canvas.colours.colour(1), kWhite);
    EXPECT_EQ(canvas.colours.colour(77), kWhite);  // unset entries: the foreground
    canvas.colours.set(300, kRed);                 // ignored
    EXPECT_EQ(canvas.colours.colour(300), kWhite);
}

TEST_F(CanvasTest, PixelRowsTakeTheLowByteAndLongRowsWhole) {
    std::vector<int> values(230, 2);
    values[0] = 0x103;                        // low byte 3
    canvas.pixels(cr(), 0, 70, values, 230);  // clipped by the surface, no overrun
    EXPECT_EQ(at(0, 70), kBlue);
    EXPECT_EQ(at(1, 70), kRed);
    EXPECT_EQ(at(119, 70), kRed);
    EXPECT_EQ(at(1, 71), kWhite);
    // A count beyond the values reads nothing past them.
    canvas.pixels(cr(), 0, 60, std::span<const int>(values).first(3), 50);
    EXPECT_EQ(at(2, 60), kRed);
    EXPECT_EQ(at(3, 60), kWhite);
}

std::vector<std::int32_t> words(std::string_view s) {
    std::vector<std::int32_t> w;
    for (char c : s) w.push_back(static_cast<unsigned char>(c));
    return w;
}

TEST_F(CanvasTest, RightJustifiedTextEndsAtTheReferencePoint) {
    const auto t = words("HHH");
    int width = 0;
    canvas.text(cr(), t, 3, TextBlock{100, 40, 1, 1, 10, 0, 1000}, 0, true, width);
    EXPECT_GT(width, 20);
    const Box b = box_of(kBlack);
    EXPECT_LE(b.x1, 100);
    EXPECT_GE(b.x1, 96);
    EXPECT_GE(b.x0, 100 - width);
    EXPECT_EQ(b.y0, 40);       // H stands on the baseline
    EXPECT_NEAR(b.y1, 50, 1);  // capital height = the block's height
}

TEST_F(CanvasTest, TextAtNinetyDegreesGoesUpward) {
    const auto t = words("HHHH");
    int width = 0;
    canvas.text(cr(), t, 4, TextBlock{60, 10, 1, 1, 8, 0, 0}, 900, true, width);
    const Box b = box_of(kBlack);
    EXPECT_GE(b.y0, 10);
    EXPECT_GT(b.y1, 10 + width - 8);
    EXPECT_LE(b.x1, 60);  // the tops of the letters point left
    EXPECT_GE(b.x0, 60 - 9);
}

TEST_F(CanvasTest, MeasuringDrawsNothingAndLongTextsAreDrawnWhole) {
    std::vector<std::int32_t> t(100, 'I');
    int width = 0;
    canvas.text(cr(), t, 100, TextBlock{0, 5, 1, 0, 2, 0, 0}, 0, false, width);
    EXPECT_EQ(count_colour(kBlack), 0);
    // Fixed pitch: 100 cells of 21 units at 4/42 pixels a unit.
    EXPECT_EQ(width, 200);
    int width80 = 0;
    canvas.text(cr(), std::span<const std::int32_t>(t).first(80), 80, TextBlock{0, 5, 1, 0, 1, 0, 0}, 0, true, width80);
    canvas.text(cr(), t, 100, TextBlock{0, 20, 1, 0, 1, 0, 0}, 0, true, width);
    // Both rows reach as far as the surface: the 100 characters are not cut at 80.
    EXPECT_GT(box_of(kBlack).x1, 80);
    int row20 = 0;
    for (int x = 81; x < kW; ++x) row20 += at(x, 20) == kBlack || at(x, 21) == kBlack ? 1 : 0;
    EXPECT_GT(row20, 5);
    // A count beyond the words reads nothing past them.
    canvas.text(cr(), std::span<const std::int32_t>(t).first(2), 50, TextBlock{0, 5, 1, 0, 10, 0, 0}, 0, false, width);
    EXPECT_EQ(width, 20);
}

TEST_F(CanvasTest, TextOnATurnedPageRunsUpwardOnThePaper) {
    // Orientation 1: drawing x runs up the paper, drawing y to the left.
    canvas.transform = CanvasTransform::page(1, kH - 1, kW - 1, 0, 0);
    const auto t = words("HHHH");
    int width = 0;
    canvas.text(cr(), t, 4, TextBlock{10, 50, 1, 1, 8, 0, 0}, 0, true, width);
    int top = kH, bottom = -1, left = kW, right = -1;
    for (int r = 0; r < kH; ++r) {
        for (int c = 0; c < kW; ++c) {
            if (at_device(c, r) == kBlack) {
                top = std::min(top, r);
                bottom = std::max(bottom, r);
                left = std::min(left, c);
                right = std::max(right, c);
            }
        }
    }
    EXPECT_LE(bottom, kH - 1 - 10);           // starts at drawing x 10
    EXPECT_LE(top, kH - 1 - 10 - width + 8);  // and runs up the paper
    EXPECT_LE(right, kW - 1 - 50);            // the letters stand to the left of the baseline
    EXPECT_GE(left, kW - 1 - 50 - 9);
}

TEST_F(CanvasTest, TheFontIsMadeAgainOnlyWhenItsKeyChanges) {
    const auto t = words("AB");
    int width = 0;
    const int before = canvas.fonts_made;
    canvas.text(cr(), t, 2, TextBlock{0, 5, 1, 1, 8, 0, 0}, 0, false, width);
    canvas.text(cr(), t, 2, TextBlock{30, 50, 2, 1, 8, 0, 500}, 0, true, width);  // place, colour, justification
    EXPECT_EQ(canvas.fonts_made, before + 1);
    canvas.text(cr(), t, 2, TextBlock{0, 5, 1, 1, 9, 0, 0}, 0, false, width);    // height
    canvas.text(cr(), t, 2, TextBlock{0, 5, 1, 1, 9, 0, 0}, 900, false, width);  // angle
    canvas.text(cr(), t, 2, TextBlock{0, 5, 1, 2, 9, 0, 0}, 900, false, width);  // font
    EXPECT_EQ(canvas.fonts_made, before + 4);
}

TEST(CanvasTransformTest, TurnedPagesMapAsThePrinterDrawsThem) {
    const auto t0 = CanvasTransform::page(0, 100, 200, 5, 6);
    EXPECT_EQ(t0.map(10, 20), (std::array<double, 2>{15, 174}));
    const auto t1 = CanvasTransform::page(1, 100, 200, 5, 6);
    EXPECT_EQ(t1.map(10, 20), (std::array<double, 2>{175, 84}));
    const auto tm = CanvasTransform::page(-1, 100, 200, 5, 6);
    EXPECT_EQ(tm.map(10, 20), (std::array<double, 2>{25, 16}));
    EXPECT_EQ(CanvasTransform::window(99).map(3, 4), (std::array<double, 2>{3, 95}));
}

}  // namespace
}  // namespace brx::graphics
