// Viewport layouts, viewing and scale transformations, label sizes and axis
// sketches of the model picture (internal/picture_utils.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/message.h"
#include "base/vecmat.h"
#include "graphics/dialogue/internal/paper_colours.h"
#include "graphics/dialogue/internal/picture_messages.h"
#include "graphics/dialogue/internal/picture_utils.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/graphics.h"

namespace brx::graphics {
namespace {

// Lays out ten viewports on the device and builds for each the matrix that carries model points
// into its box, then draws axes and the extent box through it. viewport_layouts sets the boxes,
// AXONY builds a viewing rotation, and SCLTRN or rotate_viewport merges rotation, scale and centre
// in combine_transformation. Drawing goes through to_device, which reads the merged matrix, so a
// change to its parts shows up once they are combined again. The state is shared, and
// update_viewport_flags has to follow a change of the active viewports before drawing sees it.
ViewportState& st() { return dialogue_state().viewports; }

// Points are row vectors here, so the shift of a transformation sits in row 3 and not in column 3.
float& at(Matrix4& m, int row, int col) { return m[static_cast<std::size_t>(row * 4 + col)]; }
float at(const Matrix4& m, int row, int col) { return m[static_cast<std::size_t>(row * 4 + col)]; }

// A B of two matrices stored row by row (MXMULT of the transposes, which
// is what a row-by-row array is to it: B^T A^T = (A B)^T).
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 c{};
    MXMULT(b, a, c, 4, 4, 4);
    return c;
}

using vec::cross;
using vec::length;

// A signed unit vector along axis |index| (1 x, 2 y, 3 z).
Vector3 axis_vector(int index) {
    Vector3 v{};
    // The index must be 1 to 3 in size; 0 would give a subscript below the array.
    v[static_cast<std::size_t>(std::abs(index) - 1)] = index > 0 ? 1.0f : -1.0f;
    return v;
}

// The vector taken when the eye looks along the up axis.
Vector3 substitute_vector(int index) {
    // Up axis x is replaced by z, y by x and z by y, so the substitute is at right angles to the
    // up axis.
    constexpr std::array<int, 3> kSubstitute{3, 1, 2};
    const int axis = kSubstitute[static_cast<std::size_t>(std::abs(index) - 1)];
    return axis_vector(index > 0 ? axis : -axis);
}

// Callers use this as a guard before a division or a subscript and rely on it not coming back.
[[noreturn]] void stop_with(int message, std::string_view routine) {
    PICMSG(message);
    MSGSYS(routine);
}

float smaller_side(const Viewport& v) { return std::min(v.box[3] - v.box[0], v.box[4] - v.box[1]); }

void set_box(Viewport& v, float x0, float x1, float y0, float y1, float z0, float z1) {
    // The box is stored as the three minima followed by the three maxima, unlike the pairwise
    // order of the parameters.
    v.box = {x0, y0, z0, x1, y1, z1};
    for (int i = 0; i < 8; ++i) {
        // Bits 1, 2 and 4 of the corner number choose the upper x, y and z: corner 5 is (x1, y0,
        // z1).
        v.corners[static_cast<std::size_t>(i)] = {(i & 1) != 0 ? x1 : x0, (i & 2) != 0 ? y1 : y0,
                                                  (i & 4) != 0 ? z1 : z0};
    }
}

void widen_extent(float x, float y, float z) {
    ViewportState& s = st();
    const std::array<float, 3> p{x, y, z};
    // The first point has to set both ends, or the starting values of the extent would count as a
    // point of the model.
    if (!s.extent_set) {
        s.extent = {x, y, z, x, y, z};
        s.extent_set = true;
        return;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        s.extent[i] = std::min(s.extent[i], p[i]);
        s.extent[i + 3] = std::max(s.extent[i + 3], p[i]);
    }
}

void move_to(const Vector3& p) { LINE3(p[0], p[1], p[2], 0); }
void draw_to(const Vector3& p) { LINE3(p[0], p[1], p[2], 1); }

}  // namespace

Viewport& viewport(int number) {
    if (number < 1 || number > kViewports) {
        broken_rule("VIEWPORT", "VIEWPORT NUMBER " + std::to_string(number) + " OUTSIDE 1 TO 10");
    }
    return st().vp[static_cast<std::size_t>(number)];
}

void viewport_layouts() {
    std::array<int, 18> ints{};
    std::array<float, 7> reals{};
    DATDEV(ints, 18, reals, 7);
    viewport_layouts(reals[0], reals[1], reals[3], reals[4], reals[6]);
}

void viewport_layouts(float x, float y, float unit_size, float resolution_x, float resolution_y) {
    ViewportState& s = st();
    // A device size above 3.0 is replaced by 1.
    const float X = x > 3.0f ? 1.0f : x;
    const float Y = y > 3.0f ? 1.0f : y;
    s.device_open = true;
    s.device_x = X;
    s.device_y = Y;
    // A size or resolution that is not positive leaves the earlier value in place.
    if (unit_size > 0.0f) s.unit_size = unit_size;
    if (resolution_x > 0.0f) s.resolution_x = resolution_x;
    if (resolution_y > 0.0f) s.resolution_y = resolution_y;
    // The margins use the tolerance held before this call; SCLPIC at the end derives the new one
    // from the box of viewport 1 laid out here.
    const float e = s.tolerance;
    const float h = X / 2.0f;
    const float q = Y / 2.0f;
    struct Box {
        float x0, x1, y0, y1;
    };
    // Viewport 1 is a square at the right edge, 2 and 3 stand side by side, and 4 to 7 are the
    // quarters of that square from top left to bottom right. Leaving out the margins, X = 1.3 and
    // Y = 1 put viewport 1 at x 0.3 to 1.3 and viewport 4 at x 0.3 to 0.8, y 0.5 to 1.
    const std::array<Box, 7> boxes{{
        {X - Y + e, X - e, e, Y - e},
        {e, h, e, h},
        {h, X - e, e, h},
        {X - Y, X - q, q, Y - e},
        {X - q, X - e, q, Y - e},
        {X - Y, X - q, e, q},
        {X - q, X - e, e, q},
    }};
    for (int k = 1; k <= kViewports; ++k) {
        // Viewports 8 to 10 reuse the boxes of 1 to 3.
        const Box& b = boxes[static_cast<std::size_t>(k <= 7 ? k - 1 : k - 8)];
        set_box(viewport(k), b.x0, b.x1, b.y0, b.y1, -Y, Y);
    }
    SCLPIC();
}

void viewports_device_closed() { st().device_open = false; }

// One viewport means number 1, two mean 2 and 3, and four mean 4 to 7. Another count gives a
// message and keeps the active set as it was.
void set_viewport_count(int count) {
    ViewportState& s = st();
    if (count != 1 && count != 2 && count != 4) {
        PICMSG(-2003);
        MSGUSE(2);
        return;
    }
    s.count = count;
    for (int k = 1; k <= kViewports; ++k) viewport(k).active = false;
    const int first = count == 1 ? 1 : count == 2 ? 2 : 4;
    for (int k = first; k < first + count; ++k) viewport(k).active = true;
}

int update_viewport_flags() {
    ViewportState& s = st();
    // Refused before a displayed flag is touched, because develop mode has counterparts for
    // viewports 1 to 3 alone.
    if (s.develop && viewport(4).active && viewport(5).active && viewport(6).active && viewport(7).active) {
        PICMSG(-1004);
        MSGUSE(3);
        return -1;
    }
    for (int k = 1; k <= kViewports; ++k) viewport(k).displayed = !s.develop && viewport(k).active;
    if (s.develop) {
        // In develop mode 8, 9 and 10 are shown in place of 1, 2 and 3.
        for (int k = 8; k <= 10; ++k) viewport(k).displayed = viewport(k - 7).active;
    }
    return 0;
}

void SCLPIC() {
    ViewportState& s = st();
    const Viewport& v = viewport(1);
    const float largest = std::max(v.box[3] - v.box[0], v.box[4] - v.box[1]);
    if (largest <= 0.0f) stop_with(-1001, "SCLPIC");
    s.tolerance = largest * s.relative_tolerance;
    s.tolerance2 = largest * s.relative_tolerance2;
}

// Builds the rotation whose columns are the screen's right, the screen's up and the direction to
// the eye. Eye (0, 0, 1) with up axis 2 gives right (1, 0, 0) and up (0, 1, 0), the identity. An
// eye vector of no length gives a message and leaves the matrix as it was.
void AXONY(std::span<const float> eye, float tolerance, int up_axis, Matrix4& matrix) {
    need_words(eye, 3, "AXONY");
    Vector3 e{eye[0], eye[1], eye[2]};
    if (length(e) <= tolerance) {
        PICMSG(-2001);
        MSGUSE(1);
        return;
    }
    if (up_axis == 0 || std::abs(up_axis) > 3) stop_with(-2013, "AXONY");
    e = vec::unit(e);
    Vector3 x = cross(axis_vector(up_axis), e);
    // With the eye along the up axis the product vanishes and cannot be made a unit vector, so
    // another axis takes its place.
    if (length(x) <= tolerance) x = cross(substitute_vector(up_axis), e);
    x = vec::unit(x);
    const Vector3 y = cross(e, x);
    for (int r = 0; r < 3; ++r) {
        at(matrix, r, 0) = x[static_cast<std::size_t>(r)];
        at(matrix, r, 1) = y[static_cast<std::size_t>(r)];
        at(matrix, r, 2) = e[static_cast<std::size_t>(r)];
    }
    // The rest of row 3 and column 3 is not written, so the caller's matrix must already hold
    // zeros there.
    at(matrix, 3, 3) = 1.0f;
}

// Viewport 1 takes the centre and size given; the others copy them from viewport 1, which
// therefore has to be handled first.
void SCLTRN(float size, std::span<const float> centre, int number) {
    need_words(centre, 3, "SCLTRN");
    ViewportState& s = st();
    Viewport& v = viewport(number);
    if (number == 1) {
        if (s.zoomed) {
            // Leaving a zoom marks these viewports as changed, so that their scale is worked out
            // anew below instead of kept.
            for (int k : {1, 3, 7}) viewport(k).changed = true;
            s.zoomed = false;
        }
        v.centre = {centre[0], centre[1], centre[2]};
        v.size = size;
        if (v.changed) CMPSCL(smaller_side(v), 1);
    } else {
        const Viewport& first = viewport(1);
        if (first.size <= 0.0f) stop_with(-1001, "SCLTRN");
        // An unchanged viewport keeps its scale even though its centre and size are renewed.
        if (v.changed) v.scale = smaller_side(v) / first.size;
        v.centre = first.centre;
        v.size = first.size;
    }
    combine_transformation(number);
}

void CMPSCL(float length_value, int number) {
    ViewportState& s = st();
    Viewport& v = viewport(number);
    if (v.size <= 0.0f) stop_with(-1001, "CMPSCL");
    // A side of 0.9 for a model size of 300 gives the scale 0.003.
    v.scale = length_value / v.size;
    s.picture_scale = s.device_open ? s.unit_size / GRSCAL() : 1.0f;
}

float GRSCAL() { return 1.0f; }

void combine_transformation(int number) {
    Viewport& v = viewport(number);
    Matrix4 t{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) at(t, r, c) = at(v.viewing, r, c) * v.scale;
    }
    for (int c = 0; c < 3; ++c) {
        float moved = 0.0f;
        for (int k = 0; k < 3; ++k) moved -= v.centre[static_cast<std::size_t>(k)] * at(v.viewing, k, c);
        const auto cc = static_cast<std::size_t>(c);
        at(t, 3, c) = moved * v.scale + (v.box[cc] + v.box[cc + 3]) / 2.0f;
    }
    at(t, 3, 3) = 1.0f;
    v.transformation = t;
}

void rotate_viewport(int number, int axis, float degrees, bool from_left) {
    if (axis < 1 || axis > 3) broken_rule("ROTVPT", "ROTATION AXIS " + std::to_string(axis) + " OUTSIDE 1 TO 3");
    Viewport& v = viewport(number);
    // ROTAXS's rotation about the axis, column by column, is the turn of the
    // row vectors of the viewing matrix when read row by row.
    std::array<float, 9> turn{};
    int istat = 0;
    ROTAXS(turn, 3, 3, Vector3{0.0f, 0.0f, 0.0f}, axis_vector(axis), 0.0f, degrees, istat);
    Matrix4 r = identity_matrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) at(r, i, j) = turn[static_cast<std::size_t>(i * 3 + j)];
    // With row vectors the left factor acts first: from the left the model turns about its own
    // axis, from the right the picture turns about a screen axis.
    v.viewing = from_left ? multiply(r, v.viewing) : multiply(v.viewing, r);
    combine_transformation(number);
}

float GRATIO(int index) {
    if (index == 1) return 0.5f;
    if (index == 2) return 0.7f;
    broken_rule("GRATIO", "RATIO INDEX " + std::to_string(index) + " IS NOT 1 OR 2");
}

void SCRSIZ(int index, float value) {
    if (index != 1 && index != 2) broken_rule("SCRSIZ", "SIZE INDEX " + std::to_string(index) + " IS NOT 1 OR 2");
    st().screen[static_cast<std::size_t>(index - 1)] = value;
}

void label_text_size(float size) {
    const ViewportState& s = st();
    // Size 3.5 with unit size 0.25 and factor 1 gives 0.0035 / 0.25 / 0.7 = 0.02 for the height.
    const float h = size * 0.001f / s.unit_size * s.size_factor / GRATIO(2);
    const float w = h / 1.5f;
    CSIZES(w, h);
    SCRSIZ(1, w);
    SCRSIZ(2, h);
}

void dialogue_text_metrics(float x, float y, float unit_size) {
    TextMetrics& t = st().text;
    if (x <= y) {
        t.height = 0.003f / unit_size / GRATIO(2);
    } else {
        CSIZEL(0.7f, 0.7f);
        // A wide area lowers the height by y / x. For x equal to y this gives the same value as
        // the branch above, so there is no jump between the two.
        t.height = 0.003f / unit_size * y / x / 0.7f;
    }
    t.width = 0.7f * t.height;
    t.spacing = 0.4f * t.width;
    t.line_step = 1.5f * t.height;
    t.box = {0.0f, x, 0.0f, y};
}

// Writes at the current position, so the caller moves there and sets the text size first.
void AXLAB(int axis) {
    static constexpr std::array<std::string_view, 3> kLabels{"X", "Y", "Z"};
    if (axis < 1 || axis > 3) stop_with(-1003, "AXLAB");
    CHARC(kLabels[static_cast<std::size_t>(axis - 1)]);
}

Vector3 to_device(int number, const Vector3& p) {
    // The row vector (p, 1) times the matrix: the transposed matrix, which
    // its row-by-row array is column by column, times (p, 1).
    const std::array<float, 4> p1{p[0], p[1], p[2], 1.0f};
    std::array<float, 4> d{};
    MXMULT(viewport(number).transformation, p1, d, 4, 4, 1);
    return {d[0], d[1], d[2]};
}

void model_line(float x, float y, float z, int flag) {
    // Done before the displayed test, so the extent also grows from lines that are not drawn.
    widen_extent(x, y, z);
    const ViewportState& s = st();
    if (!viewport(s.current).displayed) return;
    const Vector3 d = to_device(s.current, {x, y, z});
    LINE3(d[0], d[1], d[2], flag == 0 ? 0 : 1);
}

void set_model_extent(std::span<const float> minimum, std::span<const float> maximum) {
    need_words(minimum, 3, "SETEXT");
    need_words(maximum, 3, "SETEXT");
    ViewportState& s = st();
    s.extent = {minimum[0], minimum[1], minimum[2], maximum[0], maximum[1], maximum[2]};
    s.extent_set = true;
}

// Narrows the part t0 to t1 of the line that lies inside the box, one axis at a time. For x from
// -1 to 3 and a box from 0 to 1, t runs from 0.25 to 0.5. When nothing is left it returns false
// with both points untouched.
bool clip_line(int number, Vector3& p, Vector3& q) {
    const Viewport& v = viewport(number);
    float t0 = 0.0f;
    float t1 = 1.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        const float d = q[i] - p[i];
        const float lo = v.box[i];
        const float hi = v.box[i + 3];
        if (d == 0.0f) {
            if (p[i] < lo || p[i] > hi) return false;  // parallel to the faces and outside
            continue;
        }
        float a = (lo - p[i]) / d;
        float b = (hi - p[i]) / d;
        // A line running towards lower values meets the upper face first, so the two are put in
        // order.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    // A copy is needed because p is overwritten before q is worked out from the same start.
    const Vector3 start = p;
    for (std::size_t i = 0; i < 3; ++i) {
        const float d = q[i] - start[i];
        p[i] = start[i] + t0 * d;
        q[i] = start[i] + t1 * d;
    }
    return true;
}

void draw_extent_box(int colour_number) {
    const ViewportState& s = st();
    if (!s.extent_set) return;
    const std::array<float, 6>& e = s.extent;
    for (int k = 1; k <= kViewports; ++k) {
        if (!viewport(k).displayed) continue;
        for (int i = 0; i < 8; ++i) {
            for (int bit : {1, 2, 4}) {
                // Following just the bits not yet set draws each of the 12 edges once, from its
                // lower corner to its upper one.
                if ((i & bit) != 0) continue;
                const int j = i | bit;
                const auto corner = [&e](int n) -> Vector3 {
                    return {e[(n & 1) != 0 ? 3 : 0], e[(n & 2) != 0 ? 4 : 1], e[(n & 4) != 0 ? 5 : 2]};
                };
                // The three edges from the lowest corner show the axes' directions.
                const int edge_colour = i != 0 ? colour_number : bit == 1 ? 8 : bit == 2 ? 14 : 17;
                select_colour(edge_colour);
                move_to(to_device(k, corner(i)));
                draw_to(to_device(k, corner(j)));
            }
        }
    }
}

void draw_axes() {
    const ViewportState& s = st();
    for (int k = 1; k <= kViewports; ++k) {
        const Viewport& v = viewport(k);
        if (!v.displayed) continue;
        const Vector3 origin = to_device(k, {0.0f, 0.0f, 0.0f});
        // Axis length 20 with unit size 0.25 gives 0.08, and 0.048 in viewports from 4 on.
        const float reach = s.axis_length * 0.001f / s.unit_size * (k >= 4 ? 0.6f : 1.0f);
        for (int axis = 0; axis < 3; ++axis) {
            // A row of the viewing matrix is the picture of one model axis. It is taken without
            // the scale, so the axes keep their length when the model is scaled.
            const Vector3 dir{at(v.viewing, axis, 0), at(v.viewing, axis, 1), at(v.viewing, axis, 2)};
            const auto along = [&](float f) -> Vector3 {
                return {origin[0] + f * dir[0], origin[1] + f * dir[1], origin[2] + f * dir[2]};
            };
            select_colour(s.axes_colour);
            move_to(origin);
            draw_to(along(reach));
            // The label starts 5 percent beyond the tip, clear of the line's end.
            move_to(along(1.05f * reach));
            label_text_size(s.axis_label_size);
            AXLAB(axis + 1);
        }
    }
}

void set_axes_style(int colour_number, float axis_length, float label_size) {
    ViewportState& s = st();
    s.axes_colour = colour_number;
    s.axis_length = axis_length;
    s.axis_label_size = label_size;
}

}  // namespace brx::graphics
