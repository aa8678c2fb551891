// Views, fit, zoom, rotate and pan of the model picture, and cursor
// positions as model coordinates (internal/views.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/fixed_text.h"
#include "base/message.h"
#include "base/text.h"
#include "base/vecmat.h"
#include "cmdinput/cmdinput.h"
#include "graphics/dialogue/internal/paper_colours.h"
#include "graphics/dialogue/internal/picture_messages.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/dialogue/internal/views.h"
#include "graphics/graphics.h"

namespace brx::graphics {
namespace {

ViewState& st() { return dialogue_state().views; }
// Viewports are shared with the rest of the dialogue; the eye default, the redraw flag and the
// queue of position lines belong to the view state above.
ViewportState& vps() { return dialogue_state().viewports; }

constexpr float kDragDegrees = 440.0f;  // degrees of rotation per device unit dragged

// The matrix lies row by row, with row and column counted from 0.
float at(const Matrix4& m, int row, int col) { return m[static_cast<std::size_t>(row * 4 + col)]; }

// The box holds its three lower bounds first and the three upper bounds after them, hence the
// pairs three apart.
Vector3 middle(const Viewport& v) {
    return {(v.box[0] + v.box[3]) / 2.0f, (v.box[1] + v.box[4]) / 2.0f, (v.box[2] + v.box[5]) / 2.0f};
}

// Move the centre of viewport V by a shift given in device units on the
// screen: the model point under the screen's (dx, dy) comes to rest where
// the centre was.
void shift_centre(Viewport& v, float dx, float dy) {
    // Dividing by the scale turns device units into model units, so the same drag moves the centre
    // less when the picture is enlarged.
    const float sx = dx / v.scale;
    const float sy = dy / v.scale;
    for (int j = 0; j < 3; ++j) {
        // Columns 0 and 1 of the viewing matrix are the screen's horizontal and vertical
        // directions in the model. Column 2, the line of sight, takes no part, so the centre keeps
        // its depth.
        v.centre[static_cast<std::size_t>(j)] += sx * at(v.viewing, j, 0) + sy * at(v.viewing, j, 1);
    }
}

void flush(int message, int severity) {
    PICMSG(message);
    MSGUSE(severity);
}

// The viewports that share a zoom with viewport K.
std::vector<int> zoom_group(int k) {
    if (vps().develop) {
        if (k == 8 || k == 10) return {8, 10};
    } else if (k == 1 || k == 3 || k == 7) {
        return {1, 3, 7};
    }
    // The group always contains K itself; zoom_view relies on this to scale the viewport that was
    // picked.
    return {k};
}

std::string real_field(float value) {
    FixedText text(18);
    int nchar = 0;
    STRFMR(value, "L", "P", 6, text, 18, nchar);
    return std::string(text.view());
}

std::string three_reals(const Vector3& v) {
    FixedText line(kPositionLineWidth);
    // Fields start at columns 1, 21 and 41. Each is at most 18 wide, which leaves two blanks
    // between neighbours.
    for (std::size_t i = 0; i < 3; ++i) line.put(1 + 20 * i, real_field(v[i]));
    return line.str();
}

Vector3 minus(const Vector3& a, const Vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

}  // namespace

// An empty function removes the hook; ZOOM tests for one before it calls.
void set_command_word_hook(std::function<void(std::string_view)> hook) { st().command_word = std::move(hook); }

void set_viewing(std::span<const float> eyes, std::span<const int> up_axes) {
    ViewportState& s = vps();
    // Only viewports with a whole eye triple and an up axis are set; the others keep their view.
    // Seven eye values with three axes set two viewports.
    const std::size_t n = std::min<std::size_t>({eyes.size() / 3, up_axes.size(), kViewports});
    for (std::size_t k = 0; k < n; ++k) {
        Viewport& v = viewport(static_cast<int>(k + 1));
        v.eye = {eyes[3 * k], eyes[3 * k + 1], eyes[3 * k + 2]};
        v.up_axis = up_axes[k];
        AXONY(v.eye, s.tolerance, v.up_axis, v.viewing);
        combine_transformation(static_cast<int>(k + 1));
    }
    // Viewport 1's eye is what default_view later returns to, so the default changes with each
    // call that sets at least one viewport.
    if (n > 0) st().default_eye = viewport(1).eye;
}

void view_along_axis(int code) {
    // The code becomes an array index below, so any other code has to be stopped here.
    if (code != kCodeViewX && code != kCodeViewY && code != kCodeViewZ) {
        broken_rule("VIEWAX", "VIEW CODE " + std::to_string(code) + " IS NOT 4077 TO 4079");
    }
    Viewport& v = viewport(1);
    v.eye = {0.0f, 0.0f, 0.0f};
    // The codes count down from kCodeViewX, so the difference picks the eye's component: the X
    // code gives 0 and the eye (1, 0, 0).
    v.eye[static_cast<std::size_t>(kCodeViewX - code)] = 1.0f;
    v.up_axis = 3;
    AXONY(v.eye, vps().tolerance, 3, v.viewing);
    combine_transformation(1);
    st().redraw_due = true;
}

void default_view() {
    Viewport& v = viewport(1);
    v.eye = st().default_eye;
    v.up_axis = 3;
    AXONY(v.eye, vps().tolerance, 3, v.viewing);
    combine_transformation(1);
    fit_view();
    // Set here as well because fit_view returns early, without asking for a redraw, while no model
    // extent is known.
    st().redraw_due = true;
}

void fit_view() {
    ViewportState& s = vps();
    if (!s.extent_set) return;
    const std::array<float, 6>& e = s.extent;
    const std::array<float, 3> centre{(e[0] + e[3]) / 2.0f, (e[1] + e[4]) / 2.0f, (e[2] + e[5]) / 2.0f};
    // The size is the extent's diagonal with a tenth added, so the model fits from whatever
    // direction it is seen. An extent of 3 by 4 by 0 has the diagonal 5 and gives 5.5.
    const float size = 1.1f * VCDIST(3, std::span(e).first(3), std::span(e).last(3));
    // An extent shrunk to one point has no size to scale by; the viewports then keep their scale,
    // though the zoom still counts as undone.
    if (size > 0.0f) {
        for (int k = 1; k <= kViewports; ++k) {
            viewport(k).changed = true;
            SCLTRN(size, centre, k);
            viewport(k).changed = false;
        }
    }
    s.zoomed = false;
    st().redraw_due = true;
}

// Returns the viewport's number, or 0 when the point lies in none. FX and FY are the position as
// fractions of the box, 0 to 1 with the edges included, and stay untouched on 0. Where boxes
// overlap, the lowest displayed number wins.
int viewport_at(float x, float y, float& fx, float& fy) {
    for (int k = 1; k <= kViewports; ++k) {
        const Viewport& v = viewport(k);
        if (!v.displayed) continue;
        const float w = v.box[3] - v.box[0];
        const float h = v.box[4] - v.box[1];
        // A box without width or height can't hold a point and would make the divisions below
        // meaningless.
        if (w <= 0.0f || h <= 0.0f) continue;
        const float u = (x - v.box[0]) / w;
        const float t = (y - v.box[1]) / h;
        if (u >= 0.0f && u <= 1.0f && t >= 0.0f && t <= 1.0f) {
            fx = u;
            fy = t;
            return k;
        }
    }
    return 0;
}

// Modes 1 and 3 enlarge, 2 and 4 reduce. All refusals come before the first change, so any status
// but kZoomDone leaves the views as they were.
int zoom_view(int mode, float x1, float y1, float x2, float y2) {
    if (mode < 1 || mode > 4) broken_rule("ZOOM", "ZOOM MODE " + std::to_string(mode) + " OUTSIDE 1 TO 4");
    ViewportState& s = vps();
    if (!s.device_open) {
        flush(-1011, 3);
        return kZoomNoDevice;
    }
    float fx = 0.0f, fy = 0.0f;
    const int k1 = viewport_at(x1, y1, fx, fy);
    const int k2 = viewport_at(x2, y2, fx, fy);
    if (k1 == 0 || k2 == 0) {
        flush(-1010, 3);
        return kZoomOutside;
    }
    if (k1 != k2) {
        flush(-1005, 3);
        return kZoomDifferent;
    }
    const float dx = std::abs(x2 - x1);
    const float dy = std::abs(y2 - y1);
    // Refused only when both sides are within the tolerance; one long side is enough, since the
    // factor is worked out from the longer one.
    if (dx <= s.tolerance && dy <= s.tolerance) {
        flush(-1006, 2);
        return kZoomTooClose;
    }
    const float d = std::max(dx, dy);
    Viewport& v = viewport(k1);
    const float bw = v.box[3] - v.box[0];
    const float bh = v.box[4] - v.box[1];
    const bool zoom_in = mode == 1 || mode == 3;
    // The longer side D counts as a square. In a box of 0.8 by 0.6 with D = 0.2, zooming in takes
    // the smaller of 4 and 3, so the square fits both ways; zooming out takes the larger of 1/4
    // and 1/3, the exact reverse.
    const float factor = zoom_in ? std::min(bw / d, bh / d) : std::max(d / bw, d / bh);
    const Vector3 mid = middle(v);
    // The shift is in device units at the present scale, so it must come before the loop
    // multiplies the scale.
    shift_centre(v, (x1 + x2) / 2.0f - mid[0], (y1 + y2) / 2.0f - mid[1]);
    for (int k : zoom_group(k1)) {
        Viewport& w = viewport(k);
        // The group shares the new centre and the factor, while each viewport keeps its own
        // viewing direction and its own scale to multiply.
        if (k != k1) w.centre = v.centre;
        w.scale *= factor;
        w.changed = false;
        combine_transformation(k);
    }
    s.zoomed = true;
    st().redraw_due = true;
    return kZoomDone;
}

int ZOOM(int mode, bool from_file, int tool) {
    ViewportState& s = vps();
    if (!s.device_open) {
        flush(-1011, 3);
        return kZoomNoDevice;
    }
    std::array<float, 4> p{};
    // Only modes 1 and 2 read their positions as parameters; 3 and 4 are picked on the screen even
    // when commands come from a file.
    const bool by_parameters = from_file && (mode == 1 || mode == 2);
    if (by_parameters) {
        constexpr std::array<std::string_view, 4> kPrompts{
            "X coordinate of first position", "Y coordinate of first position", "X coordinate of second position",
            "Y coordinate of second position"};
        for (std::size_t i = 0; i < 4; ++i) {
            NXTREA(p[i], 0.0f, kPrompts[i]);
            if (TRMNAT()) return kZoomDone;  // the command is aborted; the view stays
        }
    } else {
        REQLOC(tool, p[0], p[1]);
        // The second corner drags a rectangle from the first.
        const int rubber_band[1] = {8};
        const float anchor[2] = {p[0], p[1]};
        ECHTOL(tool, rubber_band, 1, anchor, 2);
        REQLOC(tool, p[2], p[3]);
        // Two clicks on one spot: the second corner is asked once more.
        if (std::abs(p[2] - p[0]) <= 2.0f * s.resolution_x && std::abs(p[3] - p[1]) <= 2.0f * s.resolution_y) {
            REQLOC(tool, p[2], p[3]);
        }
        const int plain[1] = {5};
        // The rubber band ends before the zoom is tried, so a refusal doesn't leave it on the
        // tool.
        ECHTOL(tool, plain, 1, {}, 0);
        // By command: the journal line takes the positions as its parameters.
        if ((mode == 1 || mode == 2) && st().command_word) {
            // The values go out as x and y of the first corner, then of the second, the order in
            // which the prompts ask for them, so a replayed command reads them back correctly.
            for (const float v : p) st().command_word(trim_right(real_field(v)));
        }
    }
    const int status = zoom_view(mode, p[0], p[1], p[2], p[3]);
    if (by_parameters && status != kZoomDone) NEWTRY(2);
    return status;
}

// A vertical move drives rotation 1 and a horizontal one rotation 2. A step of 0.1 device units
// turns the view by 44 degrees.
void rotate_step(int number, float dx, float dy) {
    rotate_viewport(number, 1, dy * kDragDegrees, false);
    rotate_viewport(number, 2, dx * kDragDegrees, false);
    st().redraw_due = true;
}

bool pan_step(float x0, float y0, float x1, float y1) {
    float fx = 0.0f, fy = 0.0f;
    const int k = viewport_at(x0, y0, fx, fy);
    // Both ends must lie in one viewport, because the shift is worked out with that viewport's
    // scale and directions; otherwise nothing moves.
    if (k == 0 || viewport_at(x1, y1, fx, fy) != k) return false;
    Viewport& v = viewport(k);
    // Start minus end: the centre goes against the drag, so the model point under the cursor
    // follows it. Dragging 0.1 to the right moves the centre 0.1 to the left.
    shift_centre(v, x0 - x1, y0 - y1);
    combine_transformation(k);
    st().redraw_due = true;
    return true;
}

void drag_view(int code) {
    const ViewportState& s = vps();
    // While dragging, just a frame, the extent box and the axes are drawn, which keeps each step
    // short; the full picture waits for the redraw asked for at the end.
    const auto sketch = [&s] {
        BGNPIC(1);
        select_colour(kColourBlack);
        const float x[4] = {0.0f, s.device_x, s.device_x, 0.0f};
        const float y[4] = {0.0f, 0.0f, s.device_y, s.device_y};
        POLY(x, y, 4, 1);
        draw_extent_box(kColourWhite);
        draw_axes();
        ENDPIC();
    };
    sketch();
    const int report_moves[2] = {31, 1};
    ECHTOL(211, report_moves, 2, {}, 0);
    const int tools[2] = {211, -1};
    bool held = false;
    float last_x = 0.0f, last_y = 0.0f;
    for (;;) {
        std::array<int, 4> ints{};
        std::array<float, 4> reals{};
        if (INWAIT(-1.0f, tools, ints, 4, reals, 4) <= 0) break;
        if (READWI() != 3) break;  // an event outside the picture area ends the drag
        const int kind = ints[1];
        if (kind == 1) {
            // A release counts only after a press seen here, so one left over from the click that
            // started the drag doesn't end it.
            if (ints[3] == 0 && held) break;  // button released
            held = ints[3] == 1;
        } else if (kind == 5 && held) {
            // Any code other than kCodeRotate pans.
            if (code == kCodeRotate) {
                float fx = 0.0f, fy = 0.0f;
                const int k = viewport_at(reals[0], reals[1], fx, fy);
                if (k != 0) rotate_step(k, reals[0] - last_x, reals[1] - last_y);
            } else {
                (void)pan_step(last_x, last_y, reals[0], reals[1]);  // a move across viewports pans nothing
            }
            sketch();
        }
        // Every event moves the last position on, the press included. The first step is thus
        // measured from where the button went down, and each later one from the event before it.
        last_x = reals[0];
        last_y = reals[1];
    }
    // All ways out of the loop pass here, so the move reports switched on above do not outlast the
    // drag.
    const int quiet[2] = {31, 0};
    ECHTOL(211, quiet, 2, {}, 0);
    st().redraw_due = true;
}

// Returns 0 with the answer lines queued for next_position_line, or 1 when it can't answer, in
// which case an earlier queue stays as it was.
int cursor_positions(std::span<const float> x, std::span<const float> y, bool distance) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0 || n > kMaxCursorPositions) return 1;
    float fx = 0.0f, fy = 0.0f;
    const int k = viewport_at(x[0], y[0], fx, fy);
    if (k == 0) return 1;
    for (std::size_t i = 1; i < n; ++i) {
        // One inverse transformation serves all the positions, so they must share the first one's
        // viewport.
        if (viewport_at(x[i], y[i], fx, fy) != k) return 1;
    }
    const Viewport& v = viewport(k);
    std::array<float, 16> inverse{};
    std::array<float, 24> work{};
    std::array<int, 4> pivots{};
    int istat = 0;
    MXINVS(v.transformation, 4, inverse, work, pivots, istat);
    if (istat != 0) return 1;
    // A cursor has no depth of its own; every position is taken at the middle of the viewport's
    // box.
    const float depth = middle(v)[2];
    const auto model = [&](float dx, float dy) -> Vector3 {
        // The row vector (dx, dy, depth, 1) times the inverse (MXMULT of its
        // transpose, its row-by-row array taken column by column).
        const std::array<float, 4> d{dx, dy, depth, 1.0f};
        std::array<float, 4> p{};
        MXMULT(inverse, d, p, 4, 4, 1);
        return {p[0], p[1], p[2]};
    };
    const Vector3 first = model(x[0], y[0]);
    const float reach = vec::length(first);
    const Vector3 eye{at(v.viewing, 0, 2), at(v.viewing, 1, 2), at(v.viewing, 2, 2)};
    std::vector<std::string> lines;
    FixedText count(kPositionLineWidth);
    count.put(1, std::to_string(n));
    lines.push_back(count.str());
    lines.push_back(three_reals(first));
    // A second point on the line of sight through the first, as far from it as the first is from
    // the model origin. With the first at (3, 4, 0) and the eye direction (0, 0, 1), it is (3, 4,
    // 5).
    lines.push_back(three_reals({first[0] + reach * eye[0], first[1] + reach * eye[1], first[2] + reach * eye[2]}));
    Vector3 previous = first;
    for (std::size_t i = 1; i < n; ++i) {
        const Vector3 p = model(x[i], y[i]);
        // Each further position is given as the step from the one before it, not from the first: x
        // values 1, 3 and 6 give 1, then 2 and 3.
        lines.push_back(three_reals(minus(p, previous)));
        previous = p;
    }
    if (n == 1) {
        // One hundredth of the device width across the screen, in model units.
        const Vector3 step = minus(model(x[0] + vps().device_x / 100.0f, y[0]), first);
        lines.push_back(three_reals(step));
        // The length is given for a single position only; with several, the request has no effect.
        if (distance) {
            FixedText line(kPositionLineWidth);
            line.put(1, real_field(vec::length(step)));
            lines.push_back(line.str());
        }
    }
    // The new lines replace any not yet delivered, so the read position has to go back to the
    // start with them.
    st().queue = std::move(lines);
    st().next = 0;
    return 0;
}

bool next_position_line(std::string& line) {
    ViewState& s = st();
    if (s.next >= s.queue.size()) return false;
    line = s.queue[s.next++];
    // The queue is emptied as its last line is handed over; the next call returns false and leaves
    // the line alone.
    if (s.next >= s.queue.size()) {
        s.queue.clear();
        s.next = 0;
    }
    return true;
}

// Reading the flag clears it, so several view changes between two calls lead to one redraw.
bool take_redraw_due() {
    const bool due = st().redraw_due;
    st().redraw_due = false;
    return due;
}

}  // namespace brx::graphics
