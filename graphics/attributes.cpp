// The routines that set what shapes the output (transformation and its
// stack, window, viewport, clipping, text attributes, colours, line width,
// marker size) and the drawing primitives LINE, LINE3, the POLY family,
// MARKER and CHARC.
//
// What holds:
//  - the current point moves with LINE even when the call is refused;
//  - a name set for the next primitive wraps exactly that primitive;
//  - a polygon is put out whole: clipping may add vertices and the package's
//    own fill keeps every one of them;
//  - on a grey-level device colours become intensities (grey levels per
//    slot); on a colour device the colour table goes out in instructions of
//    at most 39 entries.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/message.h"
#include "graphics/graphics.h"
#include "graphics/internal/state.h"

namespace brx::graphics {
namespace {

// Each public routine runs its body inside guarded and asks ENTCHK whether the call is allowed;
// nearly all work on the one record that graphics_state() gives. Transformation, window and text
// routines mostly just store values there, which the primitives read when they are called, so a
// setting shapes later output and not earlier. Colour choice, line width and marker size go out as
// instructions at once. Where arguments are checked, set_argument gives ARGCHK the position in the
// public routine's parameter list, so those numbers have to follow the signatures. LINE, the
// polygons and MARKER leave the current point and the device point for the next primitive.
void set_identity(std::array<float, 16>& m) { m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// T := M x T: user points go through M first, then through what was set.
void compose(const std::array<float, 16>& m) {
    GraphicsState& s = graphics_state();
    // Points are row vectors, so the newest matrix stands on the left. After XLAT(10, 0) and then
    // SCAL(2, 2), the point (1, 1) is scaled to (2, 2) first and then moved to (12, 2). The old
    // matrix is both an operand and the destination.
    MATMUL(s.matrix, m, s.matrix);
    // Set even when M is itself an identity, as from SCAL(1, 1); IDEN clears it and ENDTRN puts
    // back the saved flag.
    s.not_identity = true;
}

// A pending name of 0 means that there is none. The name stays pending here because wrap_name_end
// tests it again to know whether a closing 0 is due, so the two calls must come in pairs.
void wrap_name_begin() {
    GraphicsState& s = graphics_state();
    if (s.pending_name != 0) EMITWD(kClsName, s.pending_name);
}
void wrap_name_end() {
    GraphicsState& s = graphics_state();
    if (s.pending_name != 0) {
        EMITWD(kClsName, 0);
        s.pending_name = 0;
    }
}

bool grey_device() { return (slot_word(3) & kCapColour) == 0; }

// Window or viewport axes from (low, high) pairs; false after code 152.
bool set_axes(const float* pairs, int axes, std::array<float, 3>* low, std::array<float, 3>* high,
              std::array<float, 3>& extent, std::array<float, 3>& centre) {
    for (int i = 0; i < axes; ++i) {
        const auto a = static_cast<std::size_t>(i);
        const float lo = pairs[2 * i], hi = pairs[2 * i + 1];
        const float ext = hi - lo;
        // Written as a negated test so that a NaN bound is refused as well as an empty or reversed
        // range. The number reported is that of the low bound: for the second axis, i = 1 gives
        // argument 3, which is ylow.
        if (!(ext >= 1e-6f)) {
            ERRHND(152, 2 * i + 1);
            return false;
        }
        if (low != nullptr) (*low)[a] = lo;
        if (high != nullptr) (*high)[a] = hi;
        extent[a] = ext;
        centre[a] = (lo + hi) / 2.0f;
    }
    return true;
}

void send_window() {
    const GraphicsState& s = graphics_state();
    // Each axis goes out as full extent, then centre. WINDW(0, 100, 0, 50) gives 100, 50, 50, 25,
    // followed by the z pair as the state holds it.
    const std::array<float, 6> w = {s.win_extent[0], s.win_centre[0], s.win_extent[1],
                                    s.win_centre[1], s.win_extent[2], s.win_centre[2]};
    EMITPR_reals(kClsGeometry, kGeoWindow, w);
}

// The line routines' common steps (LINCHK).
void line_to(int routine, float x, float y, float z, int line_type, int type_argument) {
    GraphicsState& s = graphics_state();
    // Has to stay ahead of ENTCHK: the next LINE takes its z from this point, and a relative
    // polygon starts from it, whether or not this line was drawn.
    s.user_point = {x, y, z};
    if (!ENTCHK(routine, 0)) return;
    if (line_type < 0 || line_type > 255) {
        // The position of the line type differs by caller: 3 for LINE, 4 for LINE3.
        set_argument(type_argument);
        (void)ARGCHK(line_type, 0, 255);
    }
    wrap_name_begin();
    PNTOUT(x, y, z, 1.0f, PointMode::Absolute, line_type);
    wrap_name_end();
}

// COLSET: colour table entries from red, green, blue (0..1).
void colour_table(int routine, int first, std::span<const float> c1, std::span<const float> c2,
                  std::span<const float> c3, int n, bool hls) {
    if (!ENTCHK(routine, 1)) return;
    GraphicsState& s = graphics_state();
    set_argument(1);
    (void)ARGCHK(first, 0, 32767);
    // The upper limit depends on where the run starts: with first = 32000 at most 767 entries are
    // taken, so the last index stays below 32767.
    set_argument(5);
    (void)ARGCHK(n, 1, 32767 - first);
    // All three lengths are checked before the loop below indexes the spans up to n - 1.
    need_words(c1, n, routine_name(routine));
    need_words(c2, n, routine_name(routine));
    need_words(c3, n, routine_name(routine));
    std::vector<std::array<int, 3>> rgb(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        set_argument(2);
        (void)ARGCHK(c1[i], 0.0f, hls ? 360.0f : 1.0f);
        set_argument(3);
        (void)ARGCHK(c2[i], 0.0f, 1.0f);
        set_argument(4);
        (void)ARGCHK(c3[i], 0.0f, 1.0f);
        float r = c1[i], g = c2[i], b = c3[i];
        if (hls) {
            const float h = c1[i], l = c2[i], sat = c3[i];
            // Without saturation the colour is a grey of the given lightness and the hue plays no
            // part.
            if (sat == 0.0f) {
                r = g = b = l;
            } else {
                // m1 and m2 are the lowest and highest component, placed evenly about the
                // lightness. With l = 0.75 and sat = 0.5, m2 is 0.875 and m1 is 0.625.
                const float m2 = l <= 0.5f ? l * (1.0f + sat) : l + sat - l * sat;
                const float m1 = 2.0f * l - m2;
                // Red and blue are read a third of a turn either side of the hue, so HLSVAL
                // receives angles outside 0 to 360: a hue of 300 asks for 420, one of 60 asks for
                // -60.
                r = HLSVAL(m1, m2, h + 120.0f);
                g = HLSVAL(m1, m2, h);
                b = HLSVAL(m1, m2, h - 120.0f);
            }
        }
        // The conversion cuts off and does not round: 0.5 becomes 127, and only a full 1.0 becomes
        // 255.
        rgb[i] = {static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f), static_cast<int>(b * 255.0f)};
    }
    // Slots count from 1 and the grey table from 0, so a current slot must exist by now.
    const auto slot = static_cast<std::size_t>(s.current_slot - 1);
    if (grey_device()) {
        for (int k = 0; k < n; ++k) {
            const int index = first + k;
            // The grey table is filled for indices 0 to 7 only. With first = 6 and n = 4, entries
            // 6 and 7 are stored and 8 and 9 passed over. Nothing is sent here; COTIND sends the
            // stored level when the index is chosen.
            if (index > 7) continue;
            const auto& c = rgb[static_cast<std::size_t>(k)];
            s.grey[slot][static_cast<std::size_t>(index)] = STDCOL(c[0], c[1], c[2]);
        }
        return;
    }
    // The routing is switched for the table instructions alone and put back afterwards, so that
    // later output goes where it went before.
    const bool keep = s.route_device;
    s.route_device = true;
    std::vector<std::int32_t> params;
    for (int k = 0; k < n; ++k) {
        if (params.empty()) params.push_back(first + k);
        const auto& c = rgb[static_cast<std::size_t>(k)];
        params.insert(params.end(), {c[0], c[1], c[2]});
        // An instruction holds its first index and then three values per entry. It goes out when
        // full or at the last entry. With 39 entries to an instruction, first = 10 and n = 50 give
        // one starting at 10 with 39 entries and one starting at 49 with 11.
        if (static_cast<int>(params.size()) == 1 + 3 * kMaxColourEntries || k == n - 1) {
            EMITPR(kClsColour, kColTable, params);
            params.clear();
        }
    }
    s.route_device = keep;
}

// POLOUT: the polygon family.
void polygon(int routine, std::span<const float> x, std::span<const float> y, std::span<const float> z, int n,
             int style) {
    // Comes before the entry check, so the collector is emptied even when the polygon is then
    // refused.
    flush_collector();
    if (!ENTCHK(routine, 0)) return;
    GraphicsState& s = graphics_state();
    // The routine number carries the variant: 132 and 133 take a z array, and the odd numbers 133
    // and 135 are relative. A new number for a polygon routine would have to fit both tests.
    const bool three = routine == 132 || routine == 133;
    const bool relative = (routine % 2) == 1;
    set_argument(three ? 4 : 3);
    (void)ARGCHK(n, 3, kMaxPolyVertices);
    set_argument(three ? 5 : 4);
    (void)ARGCHK(style, 1, 127);
    need_words(x, n, routine_name(routine));
    need_words(y, n, routine_name(routine));
    if (three) need_words(z, n, routine_name(routine));
    // The vertices in user coordinates.
    std::vector<std::array<float, 3>> v(static_cast<std::size_t>(n));
    // Relative offsets run from vertex to vertex, the first from the current point, which is not
    // itself a vertex. From (10, 10) the offsets (5, 0), (0, 5), (-5, 0) give (15, 10), (15, 15),
    // (10, 15).
    std::array<float, 3> at = s.user_point;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const float zi = three ? z[k] : 0.0f;
        if (relative) {
            at = {at[0] + x[k], at[1] + y[k], three ? at[2] + zi : 0.0f};
        } else {
            at = {x[k], y[k], zi};
        }
        v[k] = at;
    }
    // Four planes bound a flat window and six one with depth; 0 leaves the polygon unclipped.
    const int planes = s.clipping ? (s.window_dim == 3 ? 6 : 4) : 0;
    // Gives the transformed point with its w still in place, as the clipper and device_point take
    // it; without a transformation w is 1.
    const auto homogeneous = [&](const std::array<float, 3>& p) {
        std::array<float, 4> h = {p[0], p[1], p[2], 1.0f};
        if (s.not_identity) {
            const float in[4] = {p[0], p[1], p[2], 1.0f};
            transform_point(s.matrix, in, h.data());
        }
        return h;
    };
    wrap_name_begin();
    // Styles 1 and 2 are left to the device: the vertices go out between the attribute with the
    // style and the attribute with 0, which ends the polygon.
    if (style <= 2) {
        EMITOP(kClsAttribute, kAttrPolygon, style);
        PolygonClipper clip(planes, true, false);
        for (const auto& p : v) clip.vertex(homogeneous(p));
        clip.close();
        EMITOP(kClsAttribute, kAttrPolygon, 0);
    } else {
        const int cap_b = slot_word(3);
        const bool pattern = (cap_b & kCapStylesArePatterns) != 0;
        // POLPAT and POLHAT are handed only the vertices, so the style has to be in the state
        // before either is called.
        s.fill_index = style;
        if (pattern && (cap_b & (kCapPatternAny | kCapPatternRows | kCapPatternFill)) == 0) {
            // The device takes no pattern: its outline only.
            EMITOP(kClsAttribute, kAttrPolygon, 2);
            PolygonClipper clip(planes, true, false);
            for (const auto& p : v) clip.vertex(homogeneous(p));
            clip.close();
            EMITOP(kClsAttribute, kAttrPolygon, 0);
        } else {
            EMITOP(kClsFill, kFillInterior, pattern ? 2 : 1);
            // With these flags the clipper gathers its vertices in clip.out, from where the fill
            // routines below get them.
            PolygonClipper clip(planes, false, true);
            for (const auto& p : v) clip.vertex(homogeneous(p));
            clip.close();
            std::vector<std::array<float, 3>> out = std::move(clip.out);
            // The clipped vertices are in transformed coordinates, while the fill routines get
            // user coordinates, so they are taken back through the inverse: after SCAL(2, 2), (10,
            // 4) returns to (5, 2). The inverse is made in a copy because s.matrix must stay as it
            // is.
            if (s.not_identity && !out.empty()) {
                std::array<float, 16> inv = s.matrix;
                // A matrix that flattens an axis, such as after SCAL(0, 1), has no inverse and
                // raises code 503.
                if (MATINV(inv) != 0) ERRHND(503, -1);
                for (auto& p : out) {
                    const float in[4] = {p[0], p[1], p[2], 1.0f};
                    float o[4];
                    transform_point(inv, in, o);
                    const float w = o[3] != 0.0f ? o[3] : 1.0f;
                    p = {o[0] / w, o[1] / w, o[2] / w};
                }
            }
            // Clipping can leave nothing, or too few vertices to enclose an area; then no fill is
            // made, but the name is still closed below.
            if (out.size() >= 3) {
                if (pattern) {
                    POLPAT(out);
                } else {
                    POLHAT(out);
                }
            }
        }
    }
    wrap_name_end();
    // The current point becomes the last vertex as given, even if clipping removed it, so a
    // following relative polygon goes on from there.
    s.user_point = v.back();
    const std::array<float, 4> last = homogeneous(v.back());
    s.device_point = last;
    s.pen = true;
}

}  // namespace

// --- transformations ---

void IDEN() {
    guarded([] {
        if (!ENTCHK(26, -1)) return;
        GraphicsState& s = graphics_state();
        // Only the current matrix is reset; what BGNTRN saved stays on the stack. The cleared flag
        // lets the primitives skip the multiplication.
        set_identity(s.matrix);
        s.not_identity = false;
    });
}

void BGNTRN() {
    guarded([] {
        if (!ENTCHK(35, -1)) return;
        GraphicsState& s = graphics_state();
        if (s.stack_depth >= kMaxStack) {
            ERRHND(162, s.stack_depth);
            return;
        }
        const auto d = static_cast<std::size_t>(s.stack_depth);
        // The matrix is saved but stays current, so transformations set inside the new level build
        // on the outer one.
        s.stack[d] = s.matrix;
        s.stack_flags[d] = s.not_identity;
        // The transform_sent flags are stacked as bits of one integer, newest lowest. Saving true,
        // false, true gives 1, 2, 5, and ENDTRN then reads true, false, true back while the value
        // falls to 2, 1, 0. The integer needs a bit for each of the kMaxStack levels.
        s.stacked_bits = (s.transform_sent ? 1 : 0) + 2 * s.stacked_bits;
        s.stack_depth += 1;
    });
}

void ENDTRN() {
    guarded([] {
        if (!ENTCHK(36, -1)) return;
        GraphicsState& s = graphics_state();
        if (s.stack_depth <= 0) {
            ERRHND(162, 0);
            return;
        }
        // Lowered before use, because BGNTRN writes at the old depth and then raises it.
        s.stack_depth -= 1;
        const auto d = static_cast<std::size_t>(s.stack_depth);
        s.matrix = s.stack[d];
        s.not_identity = s.stack_flags[d];
        s.transform_sent = (s.stacked_bits & 1) != 0;
        s.stacked_bits /= 2;
    });
}

void XLAT(float dx, float dy) {
    guarded([&] {
        if (!ENTCHK(27, -1)) return;
        // With row vectors the shift belongs in the last row, elements 12 and 13.
        compose({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, dx, dy, 0, 1});
    });
}

void ROTA(float radians) {
    guarded([&] {
        if (!ENTCHK(29, -1)) return;
        const float c = std::cos(radians), sn = std::sin(radians);
        // A positive angle turns x towards y: a quarter turn takes (1, 0) to (0, 1).
        compose({c, sn, 0, 0, -sn, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    });
}

void ROTAD(float degrees) {
    guarded([&] {
        if (!ENTCHK(33, -1)) return;
        const float r = degrees * std::numbers::pi_v<float> / 180.0f;
        const float c = std::cos(r), sn = std::sin(r);
        compose({c, sn, 0, 0, -sn, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    });
}

void SCAL(float sx, float sy) {
    guarded([&] {
        if (!ENTCHK(30, -1)) return;
        compose({sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    });
}

// --- window, viewport, clipping ---

void WINDW(float xlow, float xhigh, float ylow, float yhigh) {
    guarded([&] {
        if (!ENTCHK(20, -1)) return;
        GraphicsState& s = graphics_state();
        // Makes the polygon routines clip against four planes instead of six.
        s.window_dim = 2;
        set_argument(1);
        const float pairs[4] = {xlow, xhigh, ylow, yhigh};
        if (!set_axes(pairs, 2, &s.win_low, &s.win_high, s.win_extent, s.win_centre)) return;
        // A millionth of the window's width, so 0.0001 for a window 100 wide.
        s.tolerance = 1e-6f * s.win_extent[0];
        // Until CSIZES has set a character size, each window brings its own: a width of 1/80 and a
        // height of 1/40 of the window. A window of 100 by 100 gives 1.25 by 2.5.
        if (!s.size_given) {
            s.size_w = std::fabs(xhigh - xlow) * 0.0125f;
            s.size_h = std::fabs(yhigh - ylow) * 0.025f;
        }
        // With no picture open the window is only kept in the state.
        if (s.open_picture != 0) send_window();
    });
}

void VPORT(float xlow, float xhigh, float ylow, float yhigh) {
    guarded([&] {
        if (!ENTCHK(40, 3)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        const float pairs[4] = {xlow, xhigh, ylow, yhigh};
        // The low and high bounds are not kept for a viewport, hence the null pointers; only
        // extent and centre are stored, and nothing is sent here.
        if (!set_axes(pairs, 2, nullptr, nullptr, s.vp_extent, s.vp_centre)) return;
        s.viewport_dim = 2;
    });
}

void CLICTL(int flag) {
    guarded([&] {
        if (!ENTCHK(22, -1)) return;
        set_argument(1);
        graphics_state().clipping = ARGCHK(flag, 0, 1) == 1;
    });
}

// --- text attributes ---

void CESCAP(char c) {
    guarded([&] {
        if (!ENTCHK(91, -1)) return;
        set_argument(1);
        // The step through unsigned char keeps a byte above 127 from arriving negative where char
        // is signed: 0xE9 is checked as 233.
        graphics_state().escape = ARGCHK(static_cast<int>(static_cast<unsigned char>(c)), 32, 127);
    });
}

void CSIZES(float width, float height) {
    guarded([&] {
        if (!ENTCHK(190, -1)) return;
        GraphicsState& s = graphics_state();
        s.size_w = width;
        s.size_h = height;
        // From here on WINDW no longer derives the character size from the window.
        s.size_given = true;
    });
}

void CSIZEL(float width, float height) {
    guarded([&] {
        if (!ENTCHK(191, -1)) return;
        GraphicsState& s = graphics_state();
        s.size_fx = width;
        s.size_fy = height;
        s.size_l_changed = true;
    });
}

void CSHEA(float shear) {
    guarded([&] {
        if (!ENTCHK(192, -1)) return;
        graphics_state().shear = shear;
    });
}

void CROTA(float radians) {
    guarded([&] {
        if (!ENTCHK(193, -1)) return;
        GraphicsState& s = graphics_state();
        // Kept as sine and cosine so that users of the angle, such as DATCBX, need no trigonometry
        // of their own.
        s.text_sin = std::sin(radians);
        s.text_cos = std::cos(radians);
        s.orientation_changed = true;
    });
}

void CROTAD(float degrees) {
    guarded([&] {
        if (!ENTCHK(194, -1)) return;
        GraphicsState& s = graphics_state();
        const float r = degrees * std::numbers::pi_v<float> / 180.0f;
        s.text_sin = std::sin(r);
        s.text_cos = std::cos(r);
        s.orientation_changed = true;
    });
}

void SOFCHA(int flag) {
    guarded([&] {
        if (!ENTCHK(90, -1)) return;
        set_argument(1);
        graphics_state().soft_chars = ARGCHK(flag, 0, 1);
    });
}

void CLANG(int set) {
    guarded([&] {
        if (!ENTCHK(197, -1)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        (void)ARGCHK(set, 0, 127);
        // Set 0 stands for set 2. The chosen set is kept whole while the device gets 2 for any set
        // from 12 up: CLANG(20) leaves language 20 and device_language 2.
        s.language = set == 0 ? 2 : set;
        s.device_language = s.language < 12 ? s.language : 2;
        s.language_changed = true;
    });
}

void CFONT(int font) {
    guarded([&] {
        if (!ENTCHK(196, -1)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        (void)ARGCHK(font, 0, 127);
        s.font = font;
        // Fonts above 7 fall back to 0 for the device, while s.font keeps the number asked for.
        s.device_font = font <= 7 ? font : 0;
        s.font_changed = true;
    });
}

// --- colours, widths, markers ---

void COTIND(int index) {
    guarded([&] {
        // What has been collected goes out before the colour instruction, so it is not drawn in
        // the new colour.
        flush_collector();
        if (!ENTCHK(200, 0)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        (void)ARGCHK(index, 0, 32767);
        s.colour = index;
        if (grey_device()) {
            // The grey table ends at index 7, so a higher index is replaced by 1 before it is used
            // as a subscript. COTIND(12) sends the level stored for index 1.
            if (index > 7) s.colour = 1;
            EMITOP(kClsAttribute, kAttrIntensity,
                   s.grey[static_cast<std::size_t>(s.current_slot - 1)][static_cast<std::size_t>(s.colour)]);
        } else {
            const std::int32_t p[1] = {index};
            EMITPR(kClsColour, kColIndex, p);
        }
    });
}

void COTRGB(int first, std::span<const float> red, std::span<const float> green, std::span<const float> blue,
            int n) {
    guarded([&] { colour_table(201, first, red, green, blue, n, false); });
}

void COTHLS(int first, std::span<const float> hue, std::span<const float> lightness,
            std::span<const float> saturation, int n) {
    guarded([&] { colour_table(202, first, hue, lightness, saturation, n, true); });
}

void DLGCOL(int i, int j) {
    // Two fixed colours, each set by its own table call; cut to whole steps they are (12, 64, 153)
    // for i and (69, 154, 34) for j.
    const float r1[1] = {0.048f}, g1[1] = {0.254f}, b1[1] = {0.603f};
    const float r2[1] = {0.273f}, g2[1] = {0.605f}, b2[1] = {0.137f};
    COTRGB(i, r1, g1, b1, 1);
    COTRGB(j, r2, g2, b2, 1);
}

void LINWID(int width) {
    guarded([&] {
        if (!ENTCHK(188, 0)) return;
        set_argument(1);
        (void)ARGCHK(width, 0, 255);
        EMITOP(kClsAttribute, kAttrLineWidth, width);
    });
}

void MSIZE(float size) {
    guarded([&] {
        if (!ENTCHK(198, 0)) return;
        const float p[1] = {size};
        EMITPR_reals(kClsGeometry, kGeoMarkerSize, p);
    });
}

// --- primitives ---

void LINE(float x, float y, int line_type) {
    // The z of the current point is carried on, so a LINE after a LINE3 stays at that depth.
    guarded([&] { line_to(106, x, y, graphics_state().user_point[2], line_type, 3); });
}

void LINE3(float x, float y, float z, int line_type) {
    guarded([&] { line_to(104, x, y, z, line_type, 4); });
}

void POLY(std::span<const float> x, std::span<const float> y, int n, int style) {
    // The empty z span is never read, since routine 134 counts as two-dimensional.
    guarded([&] { polygon(134, x, y, {}, n, style); });
}
void POLYR(std::span<const float> x, std::span<const float> y, int n, int style) {
    guarded([&] { polygon(135, x, y, {}, n, style); });
}
void POLY3(std::span<const float> x, std::span<const float> y, std::span<const float> z, int n, int style) {
    guarded([&] { polygon(132, x, y, z, n, style); });
}
void POLYR3(std::span<const float> x, std::span<const float> y, std::span<const float> z, int n, int style) {
    guarded([&] { polygon(133, x, y, z, n, style); });
}

void MARKER(int type) {
    guarded([&] {
        if (!ENTCHK(146, 0)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        (void)ARGCHK(type, 0, 255);
        const auto& u = s.user_point;
        float p[4] = {u[0], u[1], u[2], 1.0f};
        if (s.not_identity) {
            const float in[4] = {u[0], u[1], u[2], 1.0f};
            transform_point(s.matrix, in, p);
        }
        // A w of 0 is replaced by 1 to keep the division defined.
        const float w = p[3] != 0.0f ? p[3] : 1.0f;
        // A marker is either wholly drawn or left out, judged by its centre point. Returning here
        // sends nothing and leaves the device point and the pending name as they were.
        if (s.clipping && outcode(p[0] / w, p[1] / w, p[2] / w) != 0) return;
        wrap_name_begin();
        // The marker instruction carries only its type, so the move before it is what places it.
        send_move(p[0] / w, p[1] / w, p[2] / w);
        EMITOP(kClsAttribute, kAttrMarker, type);
        wrap_name_end();
        s.device_point = {p[0], p[1], p[2], p[3]};
        s.pen = true;
    });
}

void CHARC(std::string_view text) {
    guarded([&] {
        if (!ENTCHK(145, 0)) return;
        wrap_name_begin();
        TXTOUT(text);
        wrap_name_end();
    });
}

void DATCXC(std::string_view text, float& width, int& lines) {
    guarded([&] {
        if (!ENTCHK(316, -1)) return;
        const GraphicsState& s = graphics_state();
        // The device measures the text only when a picture is open on a slot, software characters
        // are off and the device can do it. The slot is tested before slot_word is asked about it.
        const bool device = s.open_picture != 0 && s.current_slot > 0 && s.soft_chars == 0 &&
                            (slot_word(2) & kCapMeasuresText) != 0;
        TXTBOX(text, width, lines, device);
    });
}

void DATCBX(float x, float y, float height_factor, int n, std::array<float, 4>& box_x, std::array<float, 4>& box_y,
            float& next_x, float& next_y) {
    guarded([&] {
        if (!ENTCHK(317, -1)) return;
        const GraphicsState& s = graphics_state();
        // The box is built unrotated from the origin, sheared along x and then turned about (x,
        // y). With n = 4, size 2 by 3, factor 1, no shear and a quarter turn, the corners lie at
        // (0, 0), (0, 8), (-3, 8), (-3, 0) from the start.
        const float len = static_cast<float>(n) * s.size_w;
        const float h = s.size_h * height_factor;
        const float cx[4] = {0.0f, len, len, 0.0f};
        const float cy[4] = {0.0f, 0.0f, h, h};
        for (int i = 0; i < 4; ++i) {
            const float xs = cx[i] + s.shear * cy[i];
            box_x[static_cast<std::size_t>(i)] = x + xs * s.text_cos - cy[i] * s.text_sin;
            box_y[static_cast<std::size_t>(i)] = y + cy[i] * s.text_cos + xs * s.text_sin;
        }
        // The next text starts at the end of the baseline, where the height is 0, so shear and
        // height factor have no effect on it.
        next_x = x + len * s.text_cos;
        next_y = y + len * s.text_sin;
    });
}

}  // namespace brx::graphics
