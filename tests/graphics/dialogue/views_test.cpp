// Views along the axes and the default view, fit, zoom in and out by two
// positions, rotate and pan steps, and cursor positions turned into the
// queue of 72-character command lines.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/dialogue/internal/picture_utils.h"
#include "graphics/dialogue/internal/views.h"
#include "graphics/driver.h"
#include "tests/graphics/dialogue/dialogue_fixture.h"

namespace brx::graphics {
namespace {

float element(const Matrix4& m, int row, int col) { return m[static_cast<std::size_t>(row * 4 + col)]; }

// Viewport 1 on a device 1.5 x 1, seen along z, a model 3 x 4 in the xy
// plane fitted into it: centre (1.5, 2, 0), size 1.1 x 5.
class Views : public test::DialogueTest {
protected:
    void SetUp() override {
        test::DialogueTest::SetUp();
        viewport_layouts(1.5f, 1.0f, 0.25f, 0.001f, 0.001f);
        set_viewport_count(1);
        ASSERT_EQ(update_viewport_flags(), 0);
        const std::array<float, 3> eye{0.0f, 0.0f, 1.0f};
        const std::array<int, 1> up{3};
        set_viewing(eye, up);
        const float lo[3] = {0.0f, 0.0f, 0.0f};
        const float hi[3] = {3.0f, 4.0f, 0.0f};
        set_model_extent(lo, hi);
        fit_view();
        (void)take_redraw_due();
    }

    static float fitted_scale() { return 0.998f / 5.5f; }

    static std::vector<std::string> queued() {
        std::vector<std::string> out;
        std::string line;
        while (next_position_line(line)) out.push_back(line);
        return out;
    }

    // A line of three reals in the columns 1, 21 and 41.
    static std::string reals(const char* a, const char* b, const char* c) {
        std::string line(72, ' ');
        line.replace(0, std::string_view(a).size(), a);
        line.replace(20, std::string_view(b).size(), b);
        line.replace(40, std::string_view(c).size(), c);
        return line;
    }
};

TEST_F(Views, FitPutsTheModelCentreInTheMiddle) {
    EXPECT_NEAR(viewport(1).scale, fitted_scale(), 1e-6f);
    EXPECT_FLOAT_EQ(viewport(1).size, 5.5f);
    const Vector3 mid = to_device(1, {1.5f, 2.0f, 0.0f});
    EXPECT_NEAR(mid[0], 1.0f, 1e-6f);
    EXPECT_NEAR(mid[1], 0.5f, 1e-6f);
    const Vector3 corner = to_device(1, {3.0f, 4.0f, 0.0f});
    EXPECT_NEAR(corner[0], 1.0f + 1.5f * fitted_scale(), 1e-5f);
    EXPECT_NEAR(corner[1], 0.5f + 2.0f * fitted_scale(), 1e-5f);
    // Every viewport is fitted at its own scale and left unchanged.
    EXPECT_NEAR(viewport(4).scale, 0.499f / 5.5f, 1e-6f);
    for (int k = 1; k <= kViewports; ++k) EXPECT_FALSE(viewport(k).changed) << k;
}

TEST_F(Views, FitWithoutModelExtentDoesNothing) {
    dialogue_state().viewports.extent_set = false;
    viewport(1).scale = 3.0f;
    combine_transformation(1);
    const Matrix4 before = viewport(1).transformation;
    fit_view();
    EXPECT_FLOAT_EQ(viewport(1).scale, 3.0f);
    EXPECT_EQ(viewport(1).transformation, before);
}

TEST_F(Views, ViewsAlongTheAxesAndTheDefault) {
    struct Case {
        int code;
        Vector3 model;  // a unit step along a model axis
        float sx, sy;   // where it goes on the screen (in units of the scale)
    } cases[] = {
        {kCodeViewX, {0, 1, 0}, 1, 0},   // from +x: y to the right
        {kCodeViewX, {0, 0, 1}, 0, 1},   // z up
        {kCodeViewY, {1, 0, 0}, -1, 0},  // from +y: x to the left
        {kCodeViewZ, {1, 0, 0}, 1, 0},  {kCodeViewZ, {0, 1, 0}, 0, 1},
    };
    const float s = fitted_scale();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        view_along_axis(c.code);
        EXPECT_TRUE(take_redraw_due());
        const Vector3 o = to_device(1, {1.5f, 2.0f, 0.0f});
        const Vector3 p = to_device(1, {1.5f + c.model[0], 2.0f + c.model[1], c.model[2]});
        EXPECT_NEAR(p[0] - o[0], c.sx * s, 1e-5f);
        EXPECT_NEAR(p[1] - o[1], c.sy * s, 1e-5f);
        EXPECT_EQ(viewport(1).up_axis, 3);
    }
    // The default view is the eye of the set-up (here along z), fitted again.
    const std::array<float, 3> eye{1.0f, 1.0f, 1.0f};
    const std::array<int, 1> up{3};
    set_viewing(eye, up);
    view_along_axis(kCodeViewX);
    viewport(1).scale = 9.0f;
    default_view();
    EXPECT_EQ(viewport(1).eye, (Vector3{1.0f, 1.0f, 1.0f}));
    EXPECT_NEAR(viewport(1).scale, fitted_scale(), 1e-6f);
    EXPECT_NEAR(element(viewport(1).viewing, 0, 2), 0.57735f, 1e-5f);
}

TEST_F(Views, ZoomInAndOutByTwoPositions) {
    // The rectangle (1.0, 0.5) - (1.2, 0.7): 0.2 square; its centre comes to
    // the middle of the box and the scale changes by 0.998 / 0.2.
    struct Case {
        int mode;
        float factor;
    } cases[] = {{3, 0.998f / 0.2f}, {1, 0.998f / 0.2f}, {4, 0.2f / 0.998f}, {2, 0.2f / 0.998f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fit_view();
        const float s = fitted_scale();
        const Vector3 under{1.5f + 0.1f / s, 2.0f + 0.1f / s, 0.0f};  // the model point at (1.1, 0.6)
        ASSERT_EQ(zoom_view(c.mode, 1.0f, 0.5f, 1.2f, 0.7f), kZoomDone);
        EXPECT_NEAR(viewport(1).scale, s * c.factor, 1e-4f * s * c.factor);
        const Vector3 now = to_device(1, under);
        EXPECT_NEAR(now[0], 1.0f, 1e-4f);
        EXPECT_NEAR(now[1], 0.5f, 1e-4f);
        EXPECT_TRUE(dialogue_state().viewports.zoomed);
        EXPECT_TRUE(take_redraw_due());
        // Viewports 3 and 7 share the zoom of viewport 1.
        EXPECT_NEAR(viewport(3).scale, 0.749f / 5.5f * c.factor, 1e-4f);
        EXPECT_NEAR(viewport(2).scale, 0.749f / 5.5f, 1e-6f);
    }
    // A wider than high rectangle: both sides become the larger.
    fit_view();
    ASSERT_EQ(zoom_view(3, 0.9f, 0.45f, 1.3f, 0.55f), kZoomDone);
    EXPECT_NEAR(viewport(1).scale, fitted_scale() * 0.998f / 0.4f, 1e-5f);
}

TEST_F(Views, ZoomFailuresLeaveTheViewAsItWas) {
    const Matrix4 before = viewport(1).transformation;
    struct Case {
        float x1, y1, x2, y2;
        int status;
        const char* message;
    } cases[] = {
        {1.0f, 0.5f, 1.0f, 0.5f, kZoomTooClose, "DEGENERATE TO ONE POINT"},
        {0.2f, 0.5f, 1.0f, 0.6f, kZoomOutside, "CROSS-HAIR INDICATED POINT OUTSIDE CURRENT VIEWPORT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(zoom_view(3, c.x1, c.y1, c.x2, c.y2), c.status);
        EXPECT_NE(messages().find(c.message), std::string::npos);
        EXPECT_EQ(viewport(1).transformation, before);
    }
    set_viewport_count(4);
    ASSERT_EQ(update_viewport_flags(), 0);
    EXPECT_EQ(zoom_view(3, 0.6f, 0.6f, 1.2f, 0.8f), kZoomDifferent);  // viewports 4 and 5
    EXPECT_NE(messages().find("BE INSIDE SAME VIEWPORT."), std::string::npos);
    viewports_device_closed();
    EXPECT_EQ(zoom_view(3, 0.6f, 0.6f, 0.8f, 0.8f), kZoomNoDevice);
    EXPECT_EQ(ZOOM(4, false), kZoomNoDevice);
    EXPECT_NE(messages().find("PLEASE DISPLAY FIRST."), std::string::npos);
    EXPECT_FALSE(dialogue_state().viewports.zoomed);
}

// The positions of a zoom indicated with the locator of the window: the
// recorder answers each wait with the next position in the picture area.
TEST_F(Views, ZoomTakesItsCornersFromTheLocator) {
    open_device();
    std::vector<std::array<float, 2>> clicks{{1.0f, 0.5f}, {1.0f, 0.5f}, {1.2f, 0.7f}};
    std::size_t next = 0;
    test::recorded().on_control = [&](DriverControl& c) {
        if (c.code() == kCtlEventWait) c.arg(2) = 1;
        if (c.code() == kCtlFetch && next < clicks.size()) {
            driver_instruction().set_transfer_real(1, clicks[next][0]);
            driver_instruction().set_transfer_real(2, clicks[next][1]);
            driver_instruction().word(1) = 3;
            ++next;
        }
    };
    const float s = fitted_scale();
    // The second click on the first spot is asked again: the third makes
    // the rectangle.
    ASSERT_EQ(ZOOM(3, false), kZoomDone);
    EXPECT_EQ(next, 3u);
    EXPECT_NEAR(viewport(1).scale, s * 0.998f / 0.2f, 1e-3f);
    test::recorded().on_control = nullptr;
}

// Panning by dragging: button 1 pressed in the picture area, a move, the
// release; the model follows the pointer and the sketch is drawn.
TEST_F(Views, PanByDraggingFollowsThePointer) {
    open_device();
    ENDPIC();
    struct Event {
        int kind, extra;
        float x, y;
    };
    const std::vector<Event> events{{1, 1, 1.0f, 0.5f}, {5, 0, 1.05f, 0.5f}, {5, 0, 1.1f, 0.45f}, {1, 0, 1.1f, 0.45f}};
    std::size_t next = 0;
    test::recorded().on_control = [&](DriverControl& c) {
        if (c.code() == kCtlEventWait) c.arg(2) = next < events.size() ? 1 : -1;
        if (c.code() == kCtlFetch && c.arg(1) == 4 && next < events.size()) {
            const Event& e = events[next++];
            driver_instruction().word(1) = 1;
            driver_instruction().word(2) = e.kind;
            driver_instruction().word(3) = 0;
            driver_instruction().word(4) = e.extra;
            driver_instruction().word(5) = 3;  // the picture area
            driver_instruction().set_transfer_real(1, e.x);
            driver_instruction().set_transfer_real(2, e.y);
        }
    };
    test::recorded().instructions.clear();
    drag_view(kCodePan);
    test::recorded().on_control = nullptr;
    EXPECT_EQ(next, events.size());
    const Vector3 moved = to_device(1, {1.5f, 2.0f, 0.0f});
    EXPECT_NEAR(moved[0], 1.1f, 1e-5f);
    EXPECT_NEAR(moved[1], 0.45f, 1e-5f);
    EXPECT_TRUE(take_redraw_due());
    EXPECT_FALSE(test::recorded().instructions.empty());  // the box and axes sketched
}

// Zoom by command with the positions read as four parameters: the terminal
// input unit holds them, as a command input file would.
class ZoomParameters : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        reset_command_input();
    }
    void TearDown() override {
        reset_command_input();
        (void)recio::close(5);
        (void)recio::close(6);
        Views::TearDown();
    }
    void typed(const std::string& lines) {
        brx::test::write_file(dir_.file("terminal.txt"), lines);
        ASSERT_EQ(recio::open(5, {.file = dir_.file("terminal.txt"),
                                  .status = recio::OpenStatus::Old,
                                  .action = recio::Action::Read}),
                  0);
        ASSERT_EQ(recio::open(6, {.file = dir_.file("screen.txt"), .status = recio::OpenStatus::Replace}), 0);
        NITINP(3, 2147482624, 5, 6);
        ABTNIT(4);
    }
};

TEST_F(ZoomParameters, FourValuesZoomInMode1) {
    typed("1.0 0.5 1.2 0.7\n");
    ASSERT_EQ(ZOOM(1, true), kZoomDone);
    EXPECT_NEAR(viewport(1).scale, fitted_scale() * 0.998f / 0.2f, 1e-3f);
}

// A zoom by command indicated with the cursor: its four values become
// words of the command being accepted (its journal line), and that line
// read back as the command's parameters zooms exactly the same. A zoom
// by button (mode 3) is no command and adds no word.
TEST_F(ZoomParameters, IndicatedValuesGoIntoTheCommandAndReplayTheZoom) {
    open_device();
    const std::vector<std::array<float, 2>> clicks{{1.0f, 0.5f}, {1.25f, 0.6875f}};
    std::size_t next = 0;
    const auto answer_clicks = [&](DriverControl& c) {
        if (c.code() == kCtlEventWait) c.arg(2) = 1;
        if (c.code() == kCtlFetch && next < clicks.size()) {
            driver_instruction().set_transfer_real(1, clicks[next][0]);
            driver_instruction().set_transfer_real(2, clicks[next][1]);
            driver_instruction().word(1) = 3;
            ++next;
        }
    };
    test::recorded().on_control = answer_clicks;
    std::vector<std::string> words;
    set_command_word_hook([&](std::string_view w) { words.emplace_back(w); });
    const Viewport fitted = viewport(1);
    ASSERT_EQ(ZOOM(1, false), kZoomDone);
    test::recorded().on_control = nullptr;
    EXPECT_EQ(words, (std::vector<std::string>{"1.0", "0.5", "1.25", "0.6875"}));
    const Viewport zoomed = viewport(1);
    ASSERT_GT(zoomed.scale, fitted.scale);

    // The replay: the view as before the zoom, the journal's words as the
    // four parameters.
    viewport(1) = fitted;
    std::string line;
    for (const std::string& w : words) line += w + " ";
    typed(line + "\n");
    ASSERT_EQ(ZOOM(1, true), kZoomDone);
    EXPECT_EQ(viewport(1).scale, zoomed.scale);
    EXPECT_EQ(viewport(1).centre, zoomed.centre);
    EXPECT_EQ(viewport(1).transformation, zoomed.transformation);

    // By button: no command, no words.
    words.clear();
    next = 0;
    test::recorded().on_control = answer_clicks;
    ASSERT_EQ(ZOOM(3, false), kZoomDone);
    test::recorded().on_control = nullptr;
    EXPECT_TRUE(words.empty());
}

TEST_F(ZoomParameters, AbortEndsTheZoomAndKeepsTheView) {
    typed("1.0 0.5 ..\n");
    const float before = viewport(1).scale;
    EXPECT_EQ(ZOOM(2, true), kZoomDone);
    EXPECT_FLOAT_EQ(viewport(1).scale, before);
}

TEST_F(Views, RotateAndPanSteps) {
    const float s = fitted_scale();
    // Dragging 90 / 440 units up turns the view a quarter about the screen's
    // x axis: model y now points into the screen.
    rotate_step(1, 0.0f, 90.0f / 440.0f);
    const Vector3 o = to_device(1, {1.5f, 2.0f, 0.0f});
    const Vector3 y = to_device(1, {1.5f, 3.0f, 0.0f});
    EXPECT_NEAR(y[0] - o[0], 0.0f, 1e-5f);
    EXPECT_NEAR(y[1] - o[1], 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(y[2] - o[2]), s, 1e-5f);
    EXPECT_TRUE(take_redraw_due());
    // Panning moves the picture with the pointer.
    view_along_axis(kCodeViewZ);
    ASSERT_TRUE(pan_step(1.0f, 0.5f, 1.1f, 0.45f));
    const Vector3 moved = to_device(1, {1.5f, 2.0f, 0.0f});
    EXPECT_NEAR(moved[0], 1.1f, 1e-5f);
    EXPECT_NEAR(moved[1], 0.45f, 1e-5f);
    EXPECT_FALSE(pan_step(1.0f, 0.5f, 0.2f, 0.5f));  // out of the viewport: nothing
    EXPECT_NEAR(to_device(1, {1.5f, 2.0f, 0.0f})[0], 1.1f, 1e-5f);
}

// The box of viewport 1 set to the unit square, the centre (1, 2, 0) at a
// scale of 0.5: device (0.5, 0.5) is the model point (1, 2, 0).
TEST_F(Views, CursorPositionsBecomeCommandLines) {
    Viewport& v = viewport(1);
    v.box = {0.0f, 0.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    v.centre = {1.0f, 2.0f, 0.0f};
    v.scale = 0.5f;
    combine_transformation(1);
    const std::array<float, 3> x{0.5f, 0.75f, 0.75f};
    const std::array<float, 3> y{0.5f, 0.5f, 0.75f};
    ASSERT_EQ(cursor_positions(x, y, false), 0);
    const std::vector<std::string> lines = queued();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "3" + std::string(71, ' '));
    EXPECT_EQ(lines[1], reals("1.0", "2.0", "0.0"));
    EXPECT_EQ(lines[2], reals("1.0", "2.0", "2.23607"));  // plus the eye at the distance sqrt(5)
    EXPECT_EQ(lines[3], reals("0.5", "0.0", "0.0"));
    EXPECT_EQ(lines[4], reals("0.0", "0.5", "0.0"));
    for (const std::string& l : lines) EXPECT_EQ(l.size(), 72u);
    std::string none;
    EXPECT_FALSE(next_position_line(none));

    // One position: the step of a hundredth of the device width (0.015
    // units, 0.03 in the model) and, with the distance switch, its length.
    ASSERT_EQ(cursor_positions(std::span(x).first(1), std::span(y).first(1), true), 0);
    const std::vector<std::string> one = queued();
    ASSERT_EQ(one.size(), 5u);
    EXPECT_EQ(one[0].substr(0, 20), "1" + std::string(19, ' '));
    EXPECT_EQ(one[3], reals("0.3E-01", "0.0", "0.0"));
    EXPECT_EQ(one[4], reals("0.3E-01", "", ""));
}

TEST_F(Views, TooManyOrScatteredPositionsGiveNoLines) {
    const std::vector<float> x(21, 1.0f);
    const std::vector<float> y(21, 0.5f);
    EXPECT_EQ(cursor_positions(x, y, false), 1);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(cursor_positions(std::span(x).first(20), std::span(y).first(20), false), 0);
    EXPECT_EQ(queued().size(), 22u);
    const std::array<float, 2> sx{1.0f, 0.2f};
    const std::array<float, 2> sy{0.5f, 0.5f};
    EXPECT_EQ(cursor_positions(sx, sy, false), 1);
    EXPECT_TRUE(queued().empty());
}

}  // namespace
}  // namespace brx::graphics
