// Viewport layouts, the viewing matrix from an eye direction, scale and
// combined transformations, label sizes and axis labels, with the numbers
// worked out by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>

#include "graphics/dialogue/internal/picture_utils.h"
#include "tests/graphics/dialogue/dialogue_fixture.h"

namespace brx::graphics {
namespace {

using PictureUtils = test::DialogueTest;

// The matrix is stored row by row in one flat array. In a viewing matrix the row is the model axis
// and the column the screen axis, so element(m, 0, 1) tells how much of model x goes to screen y.
float element(const Matrix4& m, int row, int col) { return m[static_cast<std::size_t>(row * 4 + col)]; }

// A device 1.5 units wide and 1 high (units of 0.25 m, pixels of 0.001).
void wide_device() { viewport_layouts(1.5f, 1.0f, 0.25f, 0.001f, 0.001f); }

// A box holds its minimum x, y, z in 0 to 2 and its maximum in 3 to 5. Viewport 1 is a square as
// high as the device, set in by a margin of 0.001: x runs from 1.5 - 1 + 0.001 = 0.501 to 1.5 -
// 0.001 = 1.499.
TEST_F(PictureUtils, LayoutsOnAWideDevice) {
    wide_device();
    struct Case {
        int vp;
        float x0, x1, y0, y1;
    } cases[] = {
        {1, 0.501f, 1.499f, 0.001f, 0.999f},  // the square at the right end
        {2, 0.001f, 0.75f, 0.001f, 0.75f},   {3, 0.75f, 1.499f, 0.001f, 0.75f},  {4, 0.5f, 1.0f, 0.5f, 0.999f},
        {5, 1.0f, 1.499f, 0.5f, 0.999f},     {6, 0.5f, 1.0f, 0.001f, 0.5f},      {7, 1.0f, 1.499f, 0.001f, 0.5f},
        {8, 0.501f, 1.499f, 0.001f, 0.999f}, {10, 0.75f, 1.499f, 0.001f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vp);
        const Viewport& v = viewport(c.vp);
        EXPECT_NEAR(v.box[0], c.x0, 1e-6f);
        EXPECT_NEAR(v.box[3], c.x1, 1e-6f);
        EXPECT_NEAR(v.box[1], c.y0, 1e-6f);
        EXPECT_NEAR(v.box[4], c.y1, 1e-6f);
        // Corner 7 is the box's maximum, corner 0 its minimum.
        EXPECT_FLOAT_EQ(v.corners[7][0], v.box[3]);
        EXPECT_FLOAT_EQ(v.corners[0][1], v.box[1]);
        // Corner 6 has the smallest x but the largest y. This fits a numbering by bits, where bit
        // 0 picks the maximum in x and bit 1 the maximum in y: 6 is binary 110.
        EXPECT_FLOAT_EQ(v.corners[6][0], v.box[0]);
        EXPECT_FLOAT_EQ(v.corners[6][1], v.box[4]);
    }
    // The view tolerance follows the picture: 0.998 x 0.001.
    EXPECT_NEAR(dialogue_state().viewports.tolerance, 0.000998f, 1e-9f);
}

TEST_F(PictureUtils, ExtentAboveThreeCountsAsOne) {
    // The height of 5 is replaced by 1, so viewport 1 starts at 2 - 1 + 0.001 = 1.001 and ends at
    // 1 - 0.001 = 0.999 in y.
    viewport_layouts(2.0f, 5.0f, 0.25f, 0.001f, 0.001f);
    EXPECT_NEAR(viewport(1).box[0], 1.001f, 1e-6f);  // X - Y + e with Y taken as 1
    EXPECT_NEAR(viewport(1).box[4], 0.999f, 1e-6f);
}

// Without arguments the extents and the unit size come from the opened device, so open_device()
// has to run first. The left edge of 0.501 is the same as on the wide device.
TEST_F(PictureUtils, LayoutsFromTheCurrentDevice) {
    open_device();
    viewport_layouts();
    EXPECT_NEAR(viewport(1).box[0], 0.501f, 1e-6f);
    EXPECT_FLOAT_EQ(dialogue_state().viewports.unit_size, 0.25f);
    EXPECT_TRUE(dialogue_state().viewports.device_open);
}

TEST_F(PictureUtils, DisplayedFlagsFollowActiveOnesOrDevelopMode) {
    wide_device();
    set_viewport_count(2);
    ASSERT_EQ(update_viewport_flags(), 0);
    // A count of 2 shows the pair 2 and 3; develop mode shows 9 and 10 in its place, though the
    // count is unchanged. The loop also checks that no other viewport stays displayed.
    for (int k = 1; k <= kViewports; ++k) EXPECT_EQ(viewport(k).displayed, k == 2 || k == 3) << k;
    dialogue_state().viewports.develop = true;
    ASSERT_EQ(update_viewport_flags(), 0);
    for (int k = 1; k <= kViewports; ++k) EXPECT_EQ(viewport(k).displayed, k == 9 || k == 10) << k;
}

TEST_F(PictureUtils, AxonometricViews) {
    struct Case {
        std::array<float, 3> eye;
        int up;
        // The three columns are unit vectors with x = y cross e. The eye is normalised, so {0, 2,
        // 0} gives e = {0, 1, 0}, and a negative up axis reverses both x and y, which turns the
        // picture by half a turn.
        std::array<float, 3> x, y, e;  // the columns: screen x, screen y, eye
    } cases[] = {
        {{0, 0, 1}, 3, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // along the up axis: the substitute (0,1,0)
        {{0, 0, 1}, -3, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {{1, 0, 0}, 3, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   // from +x: y to the right, z up
        {{0, 2, 0}, 3, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  // from +y: x to the left
        {{1, 0, 0}, 2, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.eye[0]) + "," + std::to_string(c.eye[1]) + "," + std::to_string(c.eye[2]) +
                     " up " + std::to_string(c.up));
        Matrix4 m{};
        AXONY(c.eye, 0.001f, c.up, m);
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(element(m, r, 0), c.x[static_cast<std::size_t>(r)], 1e-6f);
            EXPECT_NEAR(element(m, r, 1), c.y[static_cast<std::size_t>(r)], 1e-6f);
            EXPECT_NEAR(element(m, r, 2), c.e[static_cast<std::size_t>(r)], 1e-6f);
        }
        // The matrix started as zeros, so this 1 must have been set by AXONY itself.
        EXPECT_FLOAT_EQ(element(m, 3, 3), 1.0f);
    }
}

// The eye's length of 0.0005 is below the tolerance of 0.001 and counts as zero. The 7 put in
// beforehand and the untouched 0 show that AXONY returns without writing even an identity matrix.
TEST_F(PictureUtils, ZeroEyeLeavesTheMatrixAlone) {
    Matrix4 m{};
    m[1] = 7.0f;
    const float eye[3] = {0.0f, 0.0005f, 0.0f};
    AXONY(eye, 0.001f, 3, m);
    EXPECT_FLOAT_EQ(m[1], 7.0f);
    EXPECT_FLOAT_EQ(m[0], 0.0f);
}

// A model 3 x 4 in the xy plane seen along z, scaled to fill viewport 1.
TEST_F(PictureUtils, ScaleAndCombinedTransformation) {
    wide_device();
    set_viewport_count(1);
    const float eye[3] = {0.0f, 0.0f, 1.0f};
    AXONY(eye, 0.001f, 3, viewport(1).viewing);
    // The viewing matrix was written directly, so the test marks the viewport as changed itself
    // before SCLTRN works on it.
    viewport(1).changed = true;
    const float centre[3] = {1.5f, 2.0f, 0.0f};
    // The size 5.5 is 1.1 times the model's diagonal of 5 (sides 3 and 4), which leaves some room
    // around the model.
    SCLTRN(5.5f, centre, 1);
    const float s = 0.998f / 5.5f;  // the smaller side over the size
    EXPECT_NEAR(viewport(1).scale, s, 1e-6f);
    // The corner lies 1.5 and 2 from the centre, and the centre goes to the middle of the box at
    // (1.0, 0.5). With s about 0.18145 the corner comes to about (1.272, 0.863).
    const Vector3 corner = to_device(1, {3.0f, 4.0f, 0.0f});
    EXPECT_NEAR(corner[0], 1.0f + 1.5f * s, 1e-5f);
    EXPECT_NEAR(corner[1], 0.5f + 2.0f * s, 1e-5f);
    const Vector3 middle = to_device(1, {1.5f, 2.0f, 0.0f});
    EXPECT_NEAR(middle[0], 1.0f, 1e-6f);
    EXPECT_NEAR(middle[1], 0.5f, 1e-6f);
    // Another viewport takes viewport 1's centre and size at its own scale.
    viewport(2).changed = true;
    // A size of 0 asks for the size already stored for viewport 1. The scale still follows the
    // viewport's own side: 0.749 / 5.5, about 0.136.
    SCLTRN(0.0f, centre, 2);
    EXPECT_NEAR(viewport(2).scale, 0.749f / 5.5f, 1e-6f);
    EXPECT_FLOAT_EQ(viewport(2).size, 5.5f);
    // Without a device the picture scale factor is 1; with one the unit size.
    EXPECT_FLOAT_EQ(dialogue_state().viewports.picture_scale, 0.25f);
    viewports_device_closed();
    // CMPSCL divides the given length by the size stored for the viewport: 1.1 / 5.5 = 0.2. The
    // size must therefore be set before the call.
    CMPSCL(1.1f, 1);
    EXPECT_NEAR(viewport(1).scale, 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(dialogue_state().viewports.picture_scale, 1.0f);
}

// Viewports 3 and 7 share the zoom of viewport 1, so they too must be marked as changed when a new
// scale ends the zoom. The scale is 0.998 / 2 = 0.499.
TEST_F(PictureUtils, ZoomedStateIsClearedByANewScale) {
    wide_device();
    dialogue_state().viewports.zoomed = true;
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    SCLTRN(2.0f, centre, 1);
    EXPECT_FALSE(dialogue_state().viewports.zoomed);
    EXPECT_TRUE(viewport(3).changed);
    EXPECT_TRUE(viewport(7).changed);
    EXPECT_NEAR(viewport(1).scale, 0.499f, 1e-6f);
}

TEST_F(PictureUtils, RotationAboutAnAxis) {
    wide_device();
    viewport(1).scale = 1.0f;
    rotate_viewport(1, 3, 90.0f, false);
    // A quarter turn about z: model x goes to screen y.
    EXPECT_NEAR(element(viewport(1).viewing, 0, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(element(viewport(1).viewing, 0, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(element(viewport(1).viewing, 1, 0), -1.0f, 1e-6f);
    // With true the turn is added to the viewing as it stands, so +90 and -90 degrees give the
    // identity again. Starting from a fresh matrix would leave element (0, 0) at 0 instead of 1.
    rotate_viewport(1, 3, -90.0f, true);
    EXPECT_NEAR(element(viewport(1).viewing, 0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(element(viewport(1).viewing, 1, 1), 1.0f, 1e-6f);
}

TEST_F(PictureUtils, RatiosScreenSizesAndTextMetrics) {
    EXPECT_FLOAT_EQ(GRATIO(1), 0.5f);
    EXPECT_FLOAT_EQ(GRATIO(2), 0.7f);
    EXPECT_FLOAT_EQ(GRSCAL(), 1.0f);
    open_device();
    wide_device();
    // 3 mm on units of 0.25 m: 0.012 units, over 0.7; the width 1.5 times less.
    label_text_size(3.0f);
    const auto& s = dialogue_state().viewports;
    EXPECT_NEAR(s.screen[1], 0.0171429f, 1e-6f);
    EXPECT_NEAR(s.screen[0], 0.0114286f, 1e-6f);
    // The first argument counts from 1, so 1 sets screen[0], the width.
    SCRSIZ(1, 0.5f);
    EXPECT_FLOAT_EQ(s.screen[0], 0.5f);
    // Wide device: 0.003 / 0.25 x 1 / 1.5 / 0.7.
    dialogue_text_metrics(1.5f, 1.0f, 0.25f);
    EXPECT_NEAR(s.text.height, 0.0114286f, 1e-6f);
    // The other measures follow from the height: the width is 0.7 of it, the spacing 0.4 of the
    // width, and the line step 1.5 times the height.
    EXPECT_NEAR(s.text.width, 0.008f, 1e-6f);
    EXPECT_NEAR(s.text.spacing, 0.0032f, 1e-6f);
    EXPECT_NEAR(s.text.line_step, 0.0171429f, 1e-6f);
    // On a device higher than wide the factor is 1 instead of 1 / 1.5, which gives 0.012 / 0.7 =
    // 0.0171429.
    dialogue_text_metrics(1.0f, 1.5f, 0.25f);
    EXPECT_NEAR(s.text.height, 0.0171429f, 1e-6f);
}

TEST_F(PictureUtils, AxisLabelsAndModelLines) {
    open_device();
    wide_device();
    set_viewport_count(1);
    ASSERT_EQ(update_viewport_flags(), 0);
    viewport(1).scale = 0.5f;
    combine_transformation(1);
    // Cleared so that the count below holds the label instructions alone.
    test::recorded().instructions.clear();
    AXLAB(1);
    AXLAB(3);
    const std::size_t labels = test::recorded().instructions.size();
    EXPECT_GT(labels, 0u);
    // Axis labels are drawn but must not widen the model extent, which a later fit of the view
    // relies on; model lines do widen it.
    EXPECT_FALSE(dialogue_state().viewports.extent_set);
    model_line(1.0f, 2.0f, 3.0f, 0);
    model_line(-1.0f, 4.0f, 0.0f, 1);
    const auto& e = dialogue_state().viewports.extent;
    EXPECT_TRUE(dialogue_state().viewports.extent_set);
    // The extent lists the minimum x, y, z and then the maximum, each coordinate taken separately:
    // x from -1 to 1, y from 2 to 4, z from 0 to 3.
    EXPECT_EQ(e, (std::array<float, 6>{-1.0f, 2.0f, 0.0f, 1.0f, 4.0f, 3.0f}));
    EXPECT_EQ(test::recorded().instructions.size(), labels + 2);  // a move and a draw
}

// clip_line() moves the end points it is given onto the box and returns whether any of the line is
// left. Here a level line from x = 0 to 2 is cut to 0.501 and 1.499.
TEST_F(PictureUtils, LinesClippedAgainstAViewportBox) {
    wide_device();
    Vector3 p{0.0f, 0.5f, 0.0f};
    Vector3 q{2.0f, 0.5f, 0.0f};
    ASSERT_TRUE(clip_line(1, p, q));
    EXPECT_NEAR(p[0], 0.501f, 1e-6f);
    EXPECT_NEAR(q[0], 1.499f, 1e-6f);
    Vector3 a{0.0f, 0.5f, 0.0f};
    Vector3 b{0.4f, 0.9f, 0.0f};
    EXPECT_FALSE(clip_line(1, a, b));  // both ends left of the box
    Vector3 c{1.0f, 0.2f, 0.0f};
    Vector3 d{1.2f, 0.4f, 0.0f};
    ASSERT_TRUE(clip_line(1, c, d));  // inside: kept as it is
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(d[1], 0.4f);
}

using PictureUtilsDeathTest = PictureUtils;

void restart_on_standard_output() {
    int nstars = 3;
    int mstaru = 2;
    MELDOR(6, nstars, mstaru);
}

// Kept outside the EXPECT_EXIT block because braces do not shield commas from the preprocessor:
// the commas in the array type and its initialiser would split the macro's arguments.
void axony_with_up_axis(int up) {
    Matrix4 m{};
    const std::array<float, 3> eye{1.0f, 0.0f, 0.0f};
    AXONY(eye, 0.001f, up, m);
}

// Each block runs in its own child process, so the redirection and the restart of the message
// library are repeated in every one and do not reach the test itself.
TEST_F(PictureUtilsDeathTest, FaultsOfTheCallerStopNamingTheRoutine) {
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            restart_on_standard_output();
            (void)GRATIO(3);
        },
        ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: GRATIO");
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            restart_on_standard_output();
            AXLAB(4);
        },
        ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: AXLAB.*\n +WRONG NUMBER. PROGRAMMING ERROR.");
    // Viewport 2 has no size yet, and CMPSCL stops rather than divide by it.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            restart_on_standard_output();
            CMPSCL(1.0f, 2);
        },
        ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: CMPSCL.*\n +DIVISION BY ZERO");
    // An up axis is 1 to 3 with either sign; 4 stops the program with the same text as message
    // -2013.
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            restart_on_standard_output();
            axony_with_up_axis(4);
        },
        ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: AXONY.*\n +WRONG IAX ARRAY VALUE");
}

}  // namespace
}  // namespace brx::graphics
