// Polygon interiors: hatching and patterns, by the device when it can (the
// outline between two fill instructions, the definition sent once per
// device) or by the package's own scan conversion (hatch lines, rows of
// pattern pixels). Also the two colour functions of the colour table.
//
// What holds:
//  - a scan line may cross the polygon any number of times: the crossings
//    are kept in a list that grows as needed;
//  - hatch lines zig-zag: successive scan lines are drawn in alternate
//    directions, every scan line counting;
//  - a pattern span goes out in instructions of at most 117 pixels.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "graphics/internal/state.h"

namespace brx::graphics {
namespace {

// Fills polygon interiors in one of two ways, chosen by the capability words of the current device
// slot. POLHAT and POLPAT prefer device_fill and send a missing definition through PATDEF first;
// otherwise they hand the vertices to SCANFL, which cuts the polygon into scan lines and draws the
// spans between paired crossings. Hatch spans leave as points in user coordinates, while pattern
// spans are worked out in device pixels and go out whole or through PATROW. Pattern cells, hatch
// spacing and the per-slot sent flags sit in the shared graphics state. HLSVAL and STDCOL stand
// apart as pure arithmetic.
constexpr float kPi = std::numbers::pi_v<float>;
// Radians for fill indices 3 to 10, stored at index - 3; a reordering here changes what each index
// draws.
constexpr std::array<float, 8> kHatchAngles = {3 * kPi / 4, kPi / 2,      kPi / 4,      0.0f,
                                               7 * kPi / 8, 5 * kPi / 8, 3 * kPi / 8, kPi / 8};
// Side of the square pattern cell, also at index - 3: indices 3 to 5 use 2 x 2 cells, 6 to 10 use
// 4 x 4.
constexpr std::array<int, 8> kPatternSide = {2, 2, 2, 4, 4, 4, 4, 4};

// Indices above 10 repeat the eight basic ones: 11 gives 3, 18 gives 10, 19 gives 3 again. Values
// below 3 pass through unchanged, so callers that subtract 3 need an index of at least 3.
int folded(int index) { return index > 10 ? 3 + ((index - 11) % 8) : index; }

struct Crossing {
    float x;
    float z;
};

// Crossings of the scan line Y with the closed polygon V (x, y, z).
std::vector<Crossing> crossings(const std::vector<std::array<float, 3>>& v, float y) {
    std::vector<Crossing> out;
    const std::size_t n = v.size();
    for (std::size_t j = 0; j < n; ++j) {
        const auto& a = v[j];
        const auto& b = v[(j + 1) % n];
        // A vertex exactly on the scan line counts as not below it. Each vertex thus has one side,
        // a closed ring changes side an even number of times, and a shared vertex is not counted
        // twice by a passing outline. Horizontal edges never qualify, which keeps the division
        // below away from zero.
        if ((a[1] < y) != (b[1] < y)) {
            const float f = (y - a[1]) / (b[1] - a[1]);
            out.push_back(Crossing{a[0] + (b[0] - a[0]) * f, a[2] + (b[2] - a[2]) * f});
        }
    }
    // Sorting by x makes neighbours 0-1, 2-3 and so on the inside spans, which is the even-odd
    // rule for outlines that cross themselves.
    std::sort(out.begin(), out.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    if (out.size() % 2 != 0) ERRHND(543, static_cast<int>(out.size()));
    return out;
}

// Expands the pattern for pixels x1 to x2 of row y, both ends included. The cell is anchored at
// device pixel 0 and not at the polygon, so patterns of neighbouring polygons join up.
void PATROW(int x1, int x2, int y) {
    const GraphicsState& s = graphics_state();
    const int index = folded(s.fill_index);
    const int side = kPatternSide[static_cast<std::size_t>(index - 3)];
    const auto& pixels = s.pattern_pixels[static_cast<std::size_t>(index - 3)];
    std::vector<std::int32_t> params;
    int first = x1;
    for (int x = x1; x <= x2; ++x) {
        // An empty list marks the start of an instruction, which opens with the x of its first
        // pixel and the row.
        if (params.empty()) {
            first = x;
            params = {first, y};
        }
        // The second remainder keeps negative coordinates inside the cell: x = -1 with side 4
        // gives -1, then 3. The row is flipped because cells are stored top row first while y
        // grows upwards.
        const int col = ((x % side) + side) % side;
        const int row = side - 1 - (((y % side) + side) % side);
        params.push_back(pixels[static_cast<std::size_t>(row * side + col)]);
        // The 2 stands for the leading x and y. The test on x2 flushes the last, shorter piece.
        if (static_cast<int>(params.size()) == 2 + kMaxRowPixels || x == x2) {
            EMITPR(kClsColour, kColPixelRow, params);
            params.clear();
        }
    }
}

// The package's own fill: hatch lines (kind 1) or pattern rows (kind 0).
void SCANFL(int kind, std::vector<std::array<float, 3>> v) {
    GraphicsState& s = graphics_state();
    if (kind == 1) {
        const float a = hatch_angle(folded(s.fill_index));
        const float c = std::cos(a), sn = std::sin(a);
        // Turns the polygon by minus the hatch angle so that hatch lines become horizontal scan
        // lines. The braced list is built completely before the assignment, so both formulas read
        // the old coordinates. V is a copy, and the caller's vertices stay as they were.
        for (auto& p : v) p = {p[0] * c + p[1] * sn, p[1] * c - p[0] * sn, p[2]};
        // Lines are counted from the turned hatch origin, not from the polygon's edge, so hatches
        // of adjacent polygons line up.
        const float oy = s.hatch_origin[1] * c - s.hatch_origin[0] * sn;
        float ymin = v[0][1], ymax = v[0][1];
        for (const auto& p : v) {
            ymin = std::min(ymin, p[1]);
            ymax = std::max(ymax, p[1]);
        }
        const float step = s.hatch_spacing;
        // Written as a negation so that a NaN spacing is refused along with zero and negative
        // ones, before it is used as a divisor.
        if (!(step > 0.0f)) return;
        // Only multiples of the step inside the polygon are visited: with oy 0, step 2 and y from
        // 1 to 7, k runs from 3 down to 1, giving lines at 6, 4 and 2.
        const long long kmax = static_cast<long long>(std::floor((ymax - oy) / step));
        const long long kmin = static_cast<long long>(std::ceil((ymin - oy) / step));
        bool forward = true;
        for (long long k = kmax; k >= kmin; --k) {
            const float y = oy + static_cast<float>(k) * step;
            const std::vector<Crossing> xs = crossings(v, y);
            const std::size_t pairs = xs.size() / 2;
            for (std::size_t i = 0; i < pairs; ++i) {
                // On a backward line both the order of the spans and the ends of each span are
                // reversed: crossings 1, 2, 5, 6 are drawn 6 to 5, then 2 to 1.
                const std::size_t p = forward ? i : pairs - 1 - i;
                const Crossing& from = forward ? xs[2 * p] : xs[2 * p + 1];
                const Crossing& to = forward ? xs[2 * p + 1] : xs[2 * p];
                // Undoes the rotation, since PNTOUT is given user coordinates here; the user point
                // is kept in step with it.
                const auto back = [&](const Crossing& q, int line_kind) {
                    const float x = q.x * c - y * sn;
                    const float yy = y * c + q.x * sn;
                    s.user_point = {x, yy, q.z};
                    PNTOUT(x, yy, q.z, 1.0f, PointMode::Absolute, line_kind);
                };
                back(from, 0);
                back(to, 1);
            }
            forward = !forward;
        }
        return;
    }
    float ymin = v[0][1], ymax = v[0][1];
    for (const auto& p : v) {
        ymin = std::min(ymin, p[1]);
        ymax = std::max(ymax, p[1]);
    }
    const int index = folded(s.fill_index);
    // The device limit is compared with the unfolded index, so an index beyond it falls back to
    // PATROW, which folds it.
    const bool device_rows = (slot_word(3) & kCapPatternRows) != 0 && s.fill_index <= slot_word(4);
    // POLPAT has rounded every y to a whole pixel, so steps of 1 stay on pixel rows; the 0.1 is
    // slack for the float comparison.
    for (float y = ymax; y > ymin - 0.1f; y -= 1.0f) {
        const std::vector<Crossing> xs = crossings(v, y);
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            const int x1 = static_cast<int>(xs[i].x), x2 = static_cast<int>(xs[i + 1].x);
            if (device_rows) {
                const std::int32_t p[3] = {x1, x2, static_cast<int>(y)};
                EMITPR(kClsColour, kColPatternSpan, p);
            } else {
                (void)index;
                PATROW(x1, x2, static_cast<int>(y));
            }
        }
    }
}

// Vertices transformed by T and divided by w.
std::vector<std::array<float, 3>> transformed(const std::vector<std::array<float, 3>>& v) {
    const GraphicsState& s = graphics_state();
    std::vector<std::array<float, 3>> out;
    out.reserve(v.size());
    for (const auto& p : v) {
        float o[4] = {p[0], p[1], p[2], 1.0f};
        // Without a transformation o keeps w = 1 and the vertex passes unchanged. A w of zero is
        // treated as 1 below to avoid dividing by it.
        if (s.not_identity) {
            const float in[4] = {p[0], p[1], p[2], 1.0f};
            transform_point(s.matrix, in, o);
        }
        const float w = o[3] != 0.0f ? o[3] : 1.0f;
        out.push_back({o[0] / w, o[1] / w, o[2] / w});
    }
    return out;
}

// The outline between two fill instructions, for a device that fills.
void device_fill(const std::vector<std::array<float, 3>>& v, int operand) {
    const std::vector<std::array<float, 3>> t = transformed(v);
    EMITOP(kClsAttribute, kAttrPolygon, operand);
    send_move(t[0][0], t[0][1], t[0][2]);
    GraphicsState& s = graphics_state();
    // Runs to t.size() inclusive and wraps by the remainder, so the last draw closes the outline:
    // three vertices give draws to 1, 2 and 0.
    for (std::size_t i = 1; i <= t.size(); ++i) {
        const auto& p = t[i % t.size()];
        s.instr.words[0] = command_word(kClsPoint, kPtDraw, 0);
        s.instr.set_real(2, p[0]);
        s.instr.set_real(3, p[1]);
        s.instr.set_real(4, p[2]);
        s.instr.word_count = 4;
        SNDINS();
    }
    EMITOP(kClsAttribute, kAttrPolygon, 0);
}

}  // namespace

// Folds first, so any index from 3 up is valid: 12 becomes 4 and gives a quarter turn.
float hatch_angle(int index) { return kHatchAngles[static_cast<std::size_t>(folded(index) - 3)]; }

void init_hatch_table(GraphicsState& s) {
    s.hatch_spacing = 0.01f;
    s.hatch_origin = {0.0f, 0.0f};
    // Only the set pixels are written below, so the cells must be cleared first.
    for (auto& p : s.pattern_pixels) p.fill(0);
    // 26 pixels set: three 2 x 2 cells and five 4 x 4 cells.
    auto& p = s.pattern_pixels;
    p[0][0] = 1; p[0][3] = 1;                       // 3: diagonal
    p[1][0] = 1;                                    // 4: one dot
    p[2][1] = 1; p[2][2] = 1;                       // 5: other diagonal
    for (int i = 0; i < 4; ++i) p[3][static_cast<std::size_t>(i)] = 1;          // 6: a row
    for (int i = 0; i < 4; ++i) p[4][static_cast<std::size_t>(i * 4)] = 1;      // 7: a column
    for (int i = 0; i < 4; ++i) p[5][static_cast<std::size_t>(i * 5)] = 1;      // 8: diagonal
    for (int i = 0; i < 4; ++i) p[6][static_cast<std::size_t>(i * 3 + 3)] = 1;  // 9: other diagonal
    p[7][0] = 1; p[7][3] = 1; p[7][12] = 1; p[7][15] = 1; p[7][5] = 1;         // 10: corners and one
}

// Sends one definition and marks it as sent for the current slot. Mode 1 sends a hatch, other
// modes a pattern; the index is not folded here, so callers pass 3 to 10 only.
void PATDEF(int mode, int index) {
    GraphicsState& s = graphics_state();
    const auto slot = static_cast<std::size_t>(s.current_slot - 1);
    const auto i = static_cast<std::size_t>(index);
    if (mode == 1) {
        // The angle travels as whole hundredths of a radian, cut off: index 4 gives 157.
        const std::int32_t p[2] = {index, static_cast<std::int32_t>(100.0f * hatch_angle(index))};
        EMITPR(kClsColour, kColHatch, p);
        s.hatch_sent[slot][i] = true;
        return;
    }
    const int side = kPatternSide[i - 3];
    const auto& pixels = s.pattern_pixels[i - 3];
    const int total = side * side;
    int done = 0;
    bool first = true;
    while (done < total || first) {
        // Continuation pieces carry index + 256, which tells them from the first piece.
        std::vector<std::int32_t> params = {first ? index : index + 256, side, side};
        const int take = std::min(kMaxPatternPixels, total - done);
        for (int k = 0; k < take; ++k) params.push_back(pixels[static_cast<std::size_t>(done + k)]);
        done += take;
        first = false;
        EMITPR(kClsColour, kColPattern, params);
    }
    s.pattern_sent[slot][i] = true;
}

void POLHAT(std::vector<std::array<float, 3>>& v) {
    GraphicsState& s = graphics_state();
    const int index = s.fill_index;
    const auto slot = static_cast<std::size_t>(s.current_slot - 1);
    if ((slot_word(3) & kCapHatch) != 0 && index <= slot_word(5)) {
        // Indices above 10 have no definition in this package, so they go to the device as they
        // are.
        if (index <= 10 && !s.hatch_sent[slot][static_cast<std::size_t>(index)]) PATDEF(1, index);
        device_fill(v, index);
        return;
    }
    send_line_kind(1);
    SCANFL(1, v);
}

void POLPAT(std::vector<std::array<float, 3>>& v) {
    GraphicsState& s = graphics_state();
    const int index = s.fill_index;
    const auto slot = static_cast<std::size_t>(s.current_slot - 1);
    const int cap_b = slot_word(3);
    const bool within = index <= slot_word(4);
    // Both device methods refer to the pattern by index, so the definition must precede either
    // one.
    if ((cap_b & (kCapPatternFill | kCapPatternRows)) != 0 && within && index <= 10 &&
        !s.pattern_sent[slot][static_cast<std::size_t>(index)]) {
        PATDEF(2, index);
    }
    if ((cap_b & kCapPatternFill) != 0 && within) {
        device_fill(v, index);
        return;
    }
    // Into device pixels: window to viewport, scaled by the pixel size.
    float pw = 0.001f, ph = 0.001f;
    s.ctl.answer = 0;
    s.ctl.arg(1) = 1;
    s.ctl.arg(2) = 7;
    s.ctl.arg(3) = kTransferRealBase + 1;
    // Reals are preset to 1 so that one the driver leaves alone is recognisable: a pixel height
    // above 0.99 is replaced by the width.
    for (int i = 1; i <= 7; ++i) s.instr.set_transfer_real(i, 1.0f);
    SNDCTL(4, kCtlDescribe);
    pw = s.instr.transfer_real(5);
    ph = s.instr.transfer_real(7) > 0.99f ? pw : s.instr.transfer_real(7);
    if (!(pw > 0.0f) || !(ph > 0.0f)) return;
    std::vector<std::array<float, 3>> t = transformed(v);
    for (auto& p : t) {
        // Window position becomes a fraction, is centred by the 0.5, then scaled to the viewport:
        // with low 0 and extent 10, a coordinate of 10 lands half a viewport extent from the
        // centre.
        const float nx = ((p[0] - s.win_low[0]) / s.win_extent[0] - 0.5f) * s.vp_extent[0] + s.vp_centre[0];
        const float ny = ((p[1] - s.win_low[1]) / s.win_extent[1] - 0.5f) * s.vp_extent[1] + s.vp_centre[1];
        p = {nx / pw, std::round(ny / ph), p[2]};
    }
    const bool device_rows = (cap_b & kCapPatternRows) != 0 && within;
    if (!device_rows) EMITOP(kClsFill, kFillRows, 1);
    SCANFL(0, t);
    if (!device_rows) EMITOP(kClsFill, kFillRows, 0);
}

float HLSVAL(float m1, float m2, float hue) {
    float h = hue;
    if (h > 360.0f) h -= 360.0f;
    if (h < 0.0f) h += 360.0f;
    if (h < 60.0f) return m1 + (m2 - m1) * h / 60.0f;
    if (h < 180.0f) return m2;
    if (h < 240.0f) return m1 + (m2 - m1) * (240.0f - h) / 60.0f;
    return m1;
}

int STDCOL(int red, int green, int blue) {
    const int r = red >= 128 ? 255 : 0;
    const int b = blue >= 128 ? 255 : 0;
    // Green snaps to three levels where red and blue have two: up to 63 gives 0, 64 to 191 gives
    // 127, and 192 up gives 255. The middle level is what separates 50 from 40 and 60.
    const int g = std::max(0, ((green + 64) / 128) * 128 - 1);
    struct Std {
        int r, g, b, n;
    };
    static constexpr Std kTable[] = {{0, 0, 0, 100},    {255, 255, 255, 0}, {255, 0, 255, 10},
                                     {0, 0, 255, 20},   {0, 255, 0, 30},    {255, 255, 0, 40},
                                     {255, 127, 0, 50}, {255, 0, 0, 60},    {0, 255, 255, 70}};
    for (const Std& e : kTable) {
        if (e.r == r && e.g == g && e.b == b) return e.n;
    }
    // Combinations outside the table share the result of white, for example 255, 127, 255.
    return 0;
}

}  // namespace brx::graphics
