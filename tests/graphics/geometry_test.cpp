// Points, clipping, matrices, polygons, hatching, patterns and text, seen as
// the instructions a recording driver receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graphics/graphics.h"
#include "graphics/internal/state.h"
#include "tests/graphics/recorder.h"

namespace brx::graphics {
namespace {

using test::fresh_package;
using test::of_class;
using test::real_of;
using test::recorded;

// One point instruction with its two coordinates decoded. In these tests sub-code 1 is a move and
// 3 is a draw.
struct Point {
    int sub;
    float x, y;
};

// The point instructions received, as (sub-code, x, y).
std::vector<Point> points() {
    std::vector<Point> out;
    // Word 0 carries the command and its sub-code, words 1 and 2 the coordinates as encoded reals.
    // Instructions of other classes, such as line type, are filtered out, so a test on points()
    // doesn't depend on them.
    for (const auto& w : of_class(kClsPoint)) out.push_back({command_sub_code(w[0]), real_of(w[1]), real_of(w[2])});
    return out;
}

// Runs the body with standard output captured and returns what was printed, which lets a test
// check for an error message or for silence. Captures can't be nested, so the body must not start
// one itself.
template <typename F>
std::string quiet(F&& body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

class Geometry : public ::testing::Test {
protected:
    // Opening the device and the picture may send instructions too, so the recording is cleared
    // last; a test then sees only what its own calls send.
    void SetUp() override {
        fresh_package();
        NITDEV(4);
        BGNPIC(1);
        recorded().instructions.clear();
    }
    void TearDown() override { graphics_reset(); }
};

TEST_F(Geometry, SegmentClippingCases) {
    // The clip window is 0 to 1 both ways. A segment from x = -1 to x = 2 at y = 0.5 becomes a
    // move to x = 0 and a draw to x = 1. The pen flag is expected to be true whenever the
    // segment's end lies outside, and false when the end was reached.
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        std::vector<Point> sent;
        bool pen_after;
    } cases[] = {
        {"through both sides", -1, 0.5f, 2, 0.5f, {{1, 0, 0.5f}, {3, 1, 0.5f}}, true},
        {"inside", 0.2f, 0.2f, 0.8f, 0.4f, {{1, 0.2f, 0.2f}, {3, 0.8f, 0.4f}}, false},
        {"end outside", 0.5f, 0.5f, 0.5f, 3, {{1, 0.5f, 0.5f}, {3, 0.5f, 1}}, true},
        {"both left", -2, 0.1f, -1, 0.9f, {}, true},
    };
    for (const Case& c : cases) {
        recorded().instructions.clear();
        CLICTL(1);
        LINE(c.x0, c.y0, 0);
        LINE(c.x1, c.y1, 1);
        const auto got = points();
        // A wrong count has to stop the test here, because the loop below indexes both lists by
        // the same i.
        ASSERT_EQ(got.size(), c.sent.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].sub, c.sent[i].sub) << c.what;
            EXPECT_NEAR(got[i].x, c.sent[i].x, 1e-6) << c.what;
            EXPECT_NEAR(got[i].y, c.sent[i].y, 1e-6) << c.what;
        }
        EXPECT_EQ(graphics_state().pen, c.pen_after) << c.what;
    }
}

// A move is held back until something is drawn, so of two moves in a row only the last position,
// 0.2, goes out. The first draw sends that move, then the line kind, then its point; the second
// draw of the same kind adds just one instruction, four in all.
TEST_F(Geometry, MovesSendNothingAndLineKindsOnce) {
    LINE(0.1f, 0.1f, 0);
    LINE(0.2f, 0.2f, 0);
    EXPECT_TRUE(recorded().instructions.empty());
    LINE(0.3f, 0.3f, 2);
    LINE(0.4f, 0.3f, 2);
    const auto& ins = recorded().instructions;
    ASSERT_EQ(ins.size(), 4u);
    EXPECT_EQ(ins[0][0], 21);
    EXPECT_FLOAT_EQ(real_of(ins[0][1]), 0.2f);
    EXPECT_EQ(ins[1][0], command_word(kClsAttribute, kAttrLineType, 2));
    EXPECT_EQ(ins[2][0], 53);
    EXPECT_EQ(ins[3][0], 53);
    // Kinds 6 to 15 have no style: nothing is drawn and the next draw moves first.
    recorded().instructions.clear();
    // The undrawn step still advances the current position: the draw that follows starts with a
    // move to 0.5, not 0.4.
    LINE(0.5f, 0.3f, 7);
    LINE(0.6f, 0.3f, 1);
    const auto p = points();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].sub, 1);
    EXPECT_FLOAT_EQ(p[0].x, 0.5f);
}

// The translation applies to the absolute move, 1 + 10 = 11 and 1 + 20 = 21. The relative step
// adds its bare 0.5 to that, giving 11.5; translating it again would give 21.5.
TEST_F(Geometry, RelativeStepsAreNotTranslated) {
    XLAT(10.0f, 20.0f);
    LINE(1.0f, 1.0f, 0);
    PNTOUT(0.5f, 0.0f, 0.0f, 0.0f, PointMode::Relative, 1);
    const auto p = points();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FLOAT_EQ(p[0].x, 11.0f);
    EXPECT_FLOAT_EQ(p[0].y, 21.0f);
    EXPECT_FLOAT_EQ(p[1].x, 11.5f);
    EXPECT_FLOAT_EQ(p[1].y, 21.0f);
}

// The window 0..10 by 0..20 maps onto the viewport 0.2..0.6 by 0.1..0.5. Its middle (5, 10) gives
// 0.2 + 0.5 x 0.4 = 0.4 and 0.1 + 0.5 x 0.4 = 0.3. The way back multiplies by 25 and 50, and
// rounding errors with it, hence the wider tolerance there.
TEST_F(Geometry, CoordinateConversions) {
    WINDW(0.0f, 10.0f, 0.0f, 20.0f);
    ENDPIC();
    VPORT(0.2f, 0.6f, 0.1f, 0.5f);
    float x = 0, y = 0, z = 0;
    WINNDC(0.0f, 0.0f, 0.0f, x, y, z);
    EXPECT_NEAR(x, 0.2f, 1e-6);
    EXPECT_NEAR(y, 0.1f, 1e-6);
    WINNDC(5.0f, 10.0f, 0.0f, x, y, z);
    EXPECT_NEAR(x, 0.4f, 1e-6);
    EXPECT_NEAR(y, 0.3f, 1e-6);
    NDCWIN(0.4f, 0.3f, 0.5f, x, y, z);
    EXPECT_NEAR(x, 5.0f, 1e-5);
    EXPECT_NEAR(y, 10.0f, 1e-5);
    ROTAD(90.0f);
    USRWIN(1.0f, 0.0f, 0.0f, x, y, z);
    EXPECT_NEAR(x, 0.0f, 1e-6);
    EXPECT_NEAR(y, 1.0f, 1e-6);
    // The same variables are input and result, so this also checks that storing a result doesn't
    // spoil a coordinate still needed.
    WINUSR(1, x, y, z, x, y, z);
    EXPECT_NEAR(x, 1.0f, 1e-6);
    EXPECT_NEAR(y, 0.0f, 1e-6);
}

TEST(Matrices, InverseOfDiagonalAndSingular) {
    std::array<float, 16> d = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 16};
    ASSERT_EQ(MATINV(d), 0);
    EXPECT_FLOAT_EQ(d[0], 0.5f);
    EXPECT_FLOAT_EQ(d[5], 0.25f);
    EXPECT_FLOAT_EQ(d[10], 0.125f);
    EXPECT_FLOAT_EQ(d[15], 0.0625f);
    // The second group of four is all zeros, so no inverse exists and the result is -1.
    std::array<float, 16> z = {1, 2, 3, 4, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1};
    EXPECT_EQ(MATINV(z), -1);
    std::array<float, 16> m = {1, 2, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    // MATINV replaces its argument by the inverse, so m is kept apart for the product. Its
    // determinant is 1 x 1 - 2 x 3 = -5, so it can be inverted.
    std::array<float, 16> inv = m;
    ASSERT_EQ(MATINV(inv), 0);
    std::array<float, 16> prod{};
    MATMUL(inv, m, prod);
    // Indices 0, 5, 10 and 15 are the diagonal, whichever way the matrix is stored.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod[static_cast<std::size_t>(i)], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5);
}

TEST_F(Geometry, PolygonClippingPlaneByPlane) {
    CLICTL(1);
    {
        const float x[3] = {-3, -2, -2.5f}, y[3] = {0.1f, 0.1f, 0.8f};
        POLY(x, y, 3, 2);
        EXPECT_TRUE(points().empty());
    }
    recorded().instructions.clear();
    {
        // Only the first vertex is outside. Its two edges cross x = 0 at y = 0.35 and y = 0.65,
        // and these crossings replace it, which turns the triangle into four corners.
        const float x[3] = {-0.5f, 0.5f, 0.5f}, y[3] = {0.5f, 0.2f, 0.8f};
        POLY(x, y, 3, 2);
        const auto p = points();
        // A quadrilateral and its closing point; two vertices on x = 0.
        ASSERT_EQ(p.size(), 5u);
        EXPECT_EQ(p[0].sub, 1);
        // The closing point is left out of the count, since it repeats the first point and could
        // add a third hit on x = 0.
        const int on_edge =
            static_cast<int>(std::count_if(p.begin(), p.end() - 1, [](const Point& q) { return std::fabs(q.x) < 1e-6f; }));
        EXPECT_EQ(on_edge, 2);
        EXPECT_FLOAT_EQ(p.back().x, p.front().x);
        const auto brackets = of_class(kClsAttribute, kAttrPolygon);
        ASSERT_EQ(brackets.size(), 2u);
        // The opening bracket carries the interior index given to POLY, the closing one carries 0.
        EXPECT_EQ(command_count(brackets[0][0]), 2);
        EXPECT_EQ(command_count(brackets[1][0]), 0);
    }
}

TEST_F(Geometry, PackageHatchingZigZagsAtTheSpacing) {
    const float x[4] = {0.1f, 0.2f, 0.2f, 0.1f}, y[4] = {0.1f, 0.1f, 0.2f, 0.2f};
    POLY(x, y, 4, 4);  // 90 degrees: vertical lines
    const auto fill = of_class(kClsFill, kFillInterior);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_EQ(command_count(fill[0][0]), 1);
    const auto p = points();
    // A square of side 0.1 at spacing 0.01 holds about ten lines. Nine are enough here, so lines
    // falling exactly on the edges may or may not be drawn.
    ASSERT_GE(p.size(), 18u);
    ASSERT_EQ(p.size() % 2, 0u);
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
        EXPECT_EQ(p[i].sub, 1);
        EXPECT_EQ(p[i + 1].sub, 3);
        EXPECT_NEAR(p[i].x, p[i + 1].x, 1e-5);  // vertical
        if (i >= 2) {
            EXPECT_NEAR(std::fabs(p[i].x - p[i - 2].x), 0.01f, 1e-4);
        }
    }
    // Alternate directions.
    EXPECT_LT((p[1].y - p[0].y) * (p[3].y - p[2].y), 0.0f);
}

// These indices repeat with a period of 8: 11 - 8 = 3, 19 - 16 = 3 and 12 - 8 = 4.
TEST_F(Geometry, IndexElevenHatchesLikeThree) {
    EXPECT_FLOAT_EQ(hatch_angle(11), hatch_angle(3));
    EXPECT_FLOAT_EQ(hatch_angle(19), hatch_angle(3));
    EXPECT_FLOAT_EQ(hatch_angle(12), hatch_angle(4));
}

TEST_F(Geometry, AnyNumberOfCrossingsOnAScanLine) {
    // A comb of 30 teeth: every horizontal hatch line through the teeth
    // crosses the outline 60 times.
    std::vector<float> x, y;
    const int teeth = 30;
    // Each tooth is 0.01 wide with a gap of 0.01 after it. At y = 0.6 there are 30 falling edges,
    // 29 rising edges between teeth and the closing edge at x = 0.1, which makes the 60 crossings.
    for (int i = 0; i < teeth; ++i) {
        const float x0 = 0.1f + 0.02f * static_cast<float>(i);
        x.insert(x.end(), {x0, x0 + 0.01f, x0 + 0.01f, x0 + 0.02f});
        y.insert(y.end(), {0.9f, 0.9f, 0.3f, 0.3f});
    }
    x.insert(x.end(), {0.1f + 0.02f * teeth, 0.1f});
    y.insert(y.end(), {0.1f, 0.1f});
    const std::string out = quiet([&] { POLY(x, y, static_cast<int>(x.size()), 6); });  // 0 degrees
    EXPECT_EQ(out, "");
    EXPECT_EQ(graphics_failure(), 0);
    std::size_t on_line = 0;
    for (const Point& p : points()) {
        // Neighbouring hatch lines are 0.01 away, so this tolerance picks out a single line.
        if (std::fabs(p.y - 0.6f) < 1e-4f) ++on_line;
    }
    EXPECT_EQ(on_line, 60u);  // 30 spans of a move and a draw
}

TEST(DeviceHatching, DefinitionGoesOnceThenOnlyTheFill) {
    fresh_package();
    recorded().cap_b = kCapColour | kCapHatch;
    NITDEV(4);
    BGNPIC(1);
    const float x[3] = {0.1f, 0.5f, 0.3f}, y[3] = {0.1f, 0.1f, 0.4f};
    POLY(x, y, 3, 5);
    POLY(x, y, 3, 5);
    // Two polygons with the same index share one definition, while each still sends its own pair
    // of brackets, four in all. The angle of 78.5 is cut to 78.
    const auto defs = of_class(kClsColour, kColHatch);
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0][0], 571);
    EXPECT_EQ(defs[0][1], 5);
    EXPECT_EQ(defs[0][2], 78);  // 100 x pi / 4
    const auto brackets = of_class(kClsAttribute, kAttrPolygon);
    ASSERT_EQ(brackets.size(), 4u);
    EXPECT_EQ(command_count(brackets[0][0]), 5);
    graphics_reset();
}

TEST(Patterns, LongSpanGoesInPiecesOf117) {
    fresh_package();
    const float px = 1.0f / 1024.0f;  // exact in binary: spans end on whole pixels
    recorded().describe_reals = {1, 1, 10000, 1, px, 1, px};
    NITDEV(4);
    BGNPIC(1);
    // The rectangle is half a pixel high, so it covers one row.
    const float x0 = 128 * px, x1 = 428 * px;
    const float x[4] = {x0, x1, x1, x0}, y[4] = {0.5f, 0.5f, 0.5f + 0.5f * px, 0.5f + 0.5f * px};
    graphics_state().slot_answer[0][2] |= kCapStylesArePatterns | kCapPatternAny;
    POLY(x, y, 4, 7);
    const auto rows = of_class(kClsColour, kColPixelRow);
    ASSERT_FALSE(rows.empty());
    // One row of 301 pixels (128 to 428): 117, 117 and 67 values.
    EXPECT_EQ(command_count(rows[0][0]), 2 + 117);
    EXPECT_EQ(command_count(rows[1][0]), 2 + 117);
    EXPECT_EQ(command_count(rows[2][0]), 2 + 67);
    // The first word after the command is the start column, so each full piece moves it on by 117;
    // the pixel values follow two leading words, hence the 2 in the counts.
    EXPECT_EQ(rows[1][1], rows[0][1] + 117);
    const auto bracket = of_class(kClsFill, kFillRows);
    ASSERT_EQ(bracket.size(), 2u);
    graphics_reset();
}

TEST_F(Geometry, TextEscapesAndLetterCase) {
    // A * * B * . : three characters A * B, then the end of the string.
    CHARC("A**B*.C");
    float w = 0;
    int lines = 0;
    DATCXC("A**B*.C", w, lines);
    const GraphicsState& s = graphics_state();
    // The last character counts only for its size_fx share of the cell, so three characters
    // measure (2 + size_fx) x size_w. The C after the end mark adds nothing.
    EXPECT_NEAR(w, 3 * s.size_w - (1 - s.size_fx) * s.size_w, 1e-6);
    EXPECT_EQ(lines, 1);
    DATCXC("AB*NCDE*NF", w, lines);
    // The lines are AB, CDE and F; the width is that of the longest, again three characters.
    EXPECT_EQ(lines, 3);
    EXPECT_NEAR(w, 3 * s.size_w - (1 - s.size_fx) * s.size_w, 1e-6);
    // An unknown escape command is a string error that ends the text.
    const std::string out = quiet([] { CHARC("AB*QCD"); });
    EXPECT_NE(out.find("**TRAW ERROR            17"), std::string::npos);
    // The error is printed but doesn't set the failure status.
    EXPECT_EQ(graphics_failure(), 0);
}

TEST_F(Geometry, EscapeCharacterFromDataIsDrawnAsWritten) {
    CESCAP('@');
    const std::string typed = "a@b";
    // escape_text doubles the current escape character, so a@b becomes a@@b and is drawn as three
    // characters. Passed as typed, the @b would be read as an escape command.
    const std::string out = quiet([&] { CHARC(escape_text(typed)); });
    EXPECT_EQ(out, "");
    float w = 0;
    int lines = 0;
    DATCXC(escape_text(typed), w, lines);
    const GraphicsState& s = graphics_state();
    EXPECT_NEAR(w, 3 * s.size_w - (1 - s.size_fx) * s.size_w, 1e-6);
    EXPECT_EQ(escape_text("x@@y"), "x@@@@y");
}

TEST_F(Geometry, ProportionalGlyphStepsByItsWidth) {
    CFONT(1);
    const GraphicsState& s = graphics_state();
    // The position is copied before drawing because s is a reference and shows the moved point
    // afterwards.
    const float start = s.user_point[0];
    CHARC("I");
    const float step = s.user_point[0] - start;
    EXPECT_GT(step, 0.0f);
    EXPECT_LE(step, s.size_w + 1e-6f);
    // A code above 127 in the range the scanner blanks draws like a blank.
    const float b0 = s.user_point[0];
    CHARC(std::string(1, static_cast<char>(150)));
    const float blank = s.user_point[0] - b0;
    const float c0 = s.user_point[0];
    CHARC(" ");
    EXPECT_FLOAT_EQ(blank, s.user_point[0] - c0);
}

TEST_F(Geometry, NationalVariantsFollowTheLanguage) {
    CFONT(1);
    CLANG(5);
    recorded().instructions.clear();
    CHARC("#");
    // The recording is copied before it is cleared for the next language. Glyphs are compared by
    // their number of instructions: languages 0, 12 and 1 agree, and 5 differs.
    const auto lang5 = recorded().instructions;
    CLANG(0);
    recorded().instructions.clear();
    CHARC("#");
    const auto lang2 = recorded().instructions;
    CLANG(12);
    recorded().instructions.clear();
    CHARC("#");
    EXPECT_EQ(recorded().instructions.size(), lang2.size());
    EXPECT_NE(lang5.size(), lang2.size());
    CLANG(1);  // language 1 takes the plain ASCII glyphs
    recorded().instructions.clear();
    CHARC("#");
    EXPECT_EQ(recorded().instructions.size(), lang2.size());
    // Without this, the equal counts above could also come from a glyph that draws nothing.
    EXPECT_GT(lang2.size(), 4u);
}

TEST_F(Geometry, TextOutsideTheClipWindowOnlyMovesThePoint) {
    CLICTL(1);
    LINE(3.0f, 3.0f, 0);
    recorded().instructions.clear();
    CHARC("OUTSIDE");
    EXPECT_TRUE(points().empty());
    // All seven letters still advance the point by a full cell each, so text that follows starts
    // where it would without clipping.
    EXPECT_NEAR(graphics_state().user_point[0], 3.0f + 7 * graphics_state().size_w, 1e-5);
}

TEST(DeviceText, ShortStringsStayInSoftware) {
    fresh_package();
    recorded().cap_a = kCapDeviceText;
    NITDEV(4);
    BGNPIC(1);
    CHARC("AB");
    EXPECT_TRUE(of_class(kClsText).empty());
    CHARC("ABC");
    const auto text = of_class(kClsText, kTxtCodes);
    ASSERT_EQ(text.size(), 1u);
    // Character codes are packed two to a word, the first in the high byte: A and B give 65 x 256
    // + 66 = 16706. With an odd count the last low byte is 0.
    EXPECT_EQ(text[0][1], 'A' * 256 + 'B');
    EXPECT_EQ(text[0][2], 'C' * 256);
    EXPECT_EQ(of_class(kClsGeometry, kGeoTextMatrix).size(), 1u);
    // Device text proper: the characters after origin, baseline and up point.
    SOFCHA(0);
    recorded().instructions.clear();
    CHARC("XYZW");
    const auto t = of_class(kClsText, kTxtCharacters);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(command_count(t[0][0]), 4);
    // The command word and two words for the four characters.
    EXPECT_EQ(t[0].size(), 3u);
    const auto p = of_class(kClsPoint);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(command_sub_code(p[1][0]), kPtSecond);
    EXPECT_EQ(command_sub_code(p[2][0]), kPtThird);
    graphics_reset();
}

}  // namespace
}  // namespace brx::graphics
