// The viewport geometry of the model picture and its transformations: the
// viewport layouts on the current device, the viewing matrix from an eye
// direction (AXONY), the scale transformations (SCLTRN, CMPSCL), the
// combined transformation per viewport, label text sizes and axis labels.
//
// Matrices are 4 x 4, row by row, and act on row vectors: a model point p
// goes to the device as [p 1] M. A viewport's transformation is
//     device = ((p - centre) V) x scale + middle of the viewport's box,
// V being its viewing matrix, so that a model of the given size about the
// centre fills the smaller side of the box.
//
// What holds:
//  - viewports are numbered 1 to 10 (1 one viewport, 2 and 3 two, 4 to 7
//    four, 8 to 10 develop mode); a number outside is a fault of the caller
//    (system error stop);
//  - a zero extent or length never divides: message -1001 and a system
//    error stop naming the routine.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace brx::graphics {

inline constexpr int kViewports = 10;
using Matrix4 = std::array<float, 16>;
using Vector3 = std::array<float, 3>;

inline constexpr Matrix4 identity_matrix() {
    Matrix4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

struct Viewport {
    std::array<float, 6> box{};  // minimum x, y, z, maximum x, y, z (device units)
    std::array<Vector3, 8> corners{};
    Matrix4 viewing = identity_matrix();
    Vector3 centre{};
    float size = 0.0f;
    float scale = 1.0f;
    Matrix4 transformation = identity_matrix();
    bool changed = false;
    bool displayed = false;
    bool active = false;
    Vector3 eye{0.0f, 0.0f, 1.0f};
    int up_axis = 3;
};

// The dialogue's text metrics after a device opening.
struct TextMetrics {
    float height = 0.0f;
    float width = 0.0f;
    float spacing = 0.0f;
    float line_step = 0.0f;
    std::array<float, 4> box{};  // left, right, bottom, top
};

struct ViewportState {
    std::array<Viewport, kViewports + 1> vp{};  // 1 to 10
    int count = 1;
    int current = 1;
    bool develop = false;
    bool zoomed = false;
    std::array<float, 6> extent{};  // model extent: minimum x, y, z, maximum x, y, z
    bool extent_set = false;
    float tolerance = 0.001f;  // view tolerance in device units
    float tolerance2 = 1.0e-8f;
    float relative_tolerance = 0.001f;
    float relative_tolerance2 = 1.0e-8f;
    std::array<float, 2> screen{};  // the two screen size words
    float picture_scale = 1.0f;
    float size_factor = 1.0f;
    // The current device as the layouts took it.
    bool device_open = false;
    float device_x = 1.0f;
    float device_y = 1.0f;
    float unit_size = 0.001f;  // metres per device unit
    float resolution_x = 0.001f;
    float resolution_y = 0.001f;
    // The model drawing words of the set-up.
    int axes_colour = 19;
    float axis_length = 20.0f;  // millimetres
    float axis_label_size = 3.0f;
    TextMetrics text;
};

[[nodiscard]] Viewport& viewport(int number);

// The viewport layouts on the current device (its extents from DATDEV),
// then the view tolerances (SCLPIC).
void viewport_layouts();
// The same from given extents (X, Y, a value above 3 taken as 1.0), unit
// size and pixel size, without asking a device.
void viewport_layouts(float x, float y, float unit_size, float resolution_x, float resolution_y);
// The device is gone: zoom and cursor positions need a display again.
void viewports_device_closed();
// The viewports of a count of 1, 2 or 4 made active (-2003 otherwise).
void set_viewport_count(int count);
// Displayed flags from the active ones after a device opening; 0 done, -1
// refused (develop mode with all four quarters active: message -1004).
[[nodiscard]] int update_viewport_flags();

void SCLPIC();
void AXONY(std::span<const float> eye, float tolerance, int up_axis, Matrix4& matrix);
void SCLTRN(float size, std::span<const float> centre, int viewport);
void CMPSCL(float length, int viewport);
[[nodiscard]] float GRSCAL();
void combine_transformation(int viewport);
// Rotate a viewport's viewing matrix about axis 1, 2 or 3 by DEGREES; from
// the left (model axes) or the right (screen axes).
void rotate_viewport(int viewport, int axis, float degrees, bool from_left);

[[nodiscard]] float GRATIO(int index);
void SCRSIZ(int index, float value);
// A label of SIZE millimetres: height and width in device units, set with
// CSIZES and kept in the screen size words (1 width, 2 height).
void label_text_size(float size);
// The dialogue's text metrics from the device extents and unit size.
void dialogue_text_metrics(float x, float y, float unit_size);

void AXLAB(int axis);

// Model points and lines through the current viewport (flag 0 moves);
// every point widens the model extent.
void model_line(float x, float y, float z, int flag);
void set_model_extent(std::span<const float> minimum, std::span<const float> maximum);
// Clip the device line P-Q against a viewport's box: false when nothing of
// it is inside; otherwise the points are moved onto the box.
[[nodiscard]] bool clip_line(int viewport, Vector3& p, Vector3& q);
// Device coordinates of a model point through a viewport's transformation.
[[nodiscard]] Vector3 to_device(int viewport, const Vector3& p);

// The model extent as a wire box (three of its edges in 8, 14 and 17, the
// rest in COLOUR) and the coordinate axes of each displayed viewport.
void draw_extent_box(int colour);
void draw_axes();
void set_axes_style(int colour, float length, float label_size);

}  // namespace brx::graphics
