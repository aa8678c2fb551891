// Points on their way to the device: the current 4 x 4 transformation (row
// vectors: a point (x, y, z, w) becomes (x, y, z, w) x T), the homogeneous
// device current point, clipping of segments (outcodes) and of polygons
// (plane by plane, in homogeneous coordinates), the move and draw
// instructions, and the matrix product and inverse.
//
// What holds:
//  - the pen flag is set whenever the device's pen is not known to stand at
//    the device current point (after a move, after clipping cut a segment's
//    end, after a segment drew nothing); a draw then first sends a move;
//  - a line kind is sent only when it differs from the one last sent;
//  - a point at or behind the eye (w below 1e-6) never reaches the device;
//  - a clipped polygon is put out whole, however many vertices clipping
//    adds (its vertex list grows as needed).
#include <algorithm>
#include <cmath>

#include "graphics/graphics.h"
#include "graphics/internal/state.h"

namespace brx::graphics {
namespace {

constexpr float kEyeLimit = 1e-6f;

int clip_dimension() { return graphics_state().window_dim == 3 ? 3 : 2; }

// Clip plane k (1..6): axis, bound, and whether it is a lower bound.
struct Plane {
    int axis;
    float bound;
    bool low;
};
Plane plane(int k) {
    const GraphicsState& s = graphics_state();
    const int axis = (k - 1) / 2;
    const bool low = (k % 2) == 1;
    return Plane{axis, low ? s.win_low[static_cast<std::size_t>(axis)] : s.win_high[static_cast<std::size_t>(axis)],
                 low};
}

bool inside(const Plane& p, const std::array<float, 4>& v) {
    const float c = v[static_cast<std::size_t>(p.axis)];
    const float b = p.bound * v[3];
    return p.low ? c >= b : c <= b;
}

// Move P onto the plane of the lowest set bit of C, along P-Q.
void CLPPLN(std::array<float, 3>& p, const std::array<float, 3>& q, int c) {
    int k = 1;
    while ((c & 1) == 0) {
        c >>= 1;
        ++k;
    }
    const Plane pl = plane(k);
    const auto a = static_cast<std::size_t>(pl.axis);
    const float denom = p[a] - q[a];
    const float f = denom != 0.0f ? (p[a] - pl.bound) / denom : 0.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        if (i != a) p[i] += (q[i] - p[i]) * f;
    }
    p[a] = pl.bound;
}

// Clip the segment P0-P1 (divided points): 0 inside, 1 start moved, 2 end
// moved, 3 both, 4 rejected.
int CLPSEG(std::array<float, 3>& p0, std::array<float, 3>& p1) {
    int c0 = outcode(p0[0], p0[1], p0[2]);
    int c1 = outcode(p1[0], p1[1], p1[2]);
    if ((c0 | c1) == 0) return 0;
    if ((c0 & c1) != 0) return 4;
    int answer = 0;
    for (int i = 0; i < 3 && c0 != 0; ++i) {
        CLPPLN(p0, p1, c0);
        answer |= 1;
        c0 = outcode(p0[0], p0[1], p0[2]);
        if ((c0 & c1) != 0) return 4;
    }
    for (int i = 0; i < 3 && c1 != 0; ++i) {
        CLPPLN(p1, p0, c1);
        answer |= 2;
        c1 = outcode(p1[0], p1[1], p1[2]);
    }
    return answer;
}

void send_point(int sub_code, float x, float y, float z) {
    GraphicsState& s = graphics_state();
    s.instr.words[0] = command_word(kClsPoint, sub_code, 0);
    s.instr.set_real(2, x);
    s.instr.set_real(3, y);
    s.instr.set_real(4, z);
    s.instr.word_count = 4;
    SNDINS();
}

}  // namespace

int outcode(float x, float y, float z) {
    const GraphicsState& s = graphics_state();
    int c = 0;
    if (x < s.win_low[0]) c |= 1;
    if (x > s.win_high[0]) c |= 2;
    if (y < s.win_low[1]) c |= 4;
    if (y > s.win_high[1]) c |= 8;
    if (clip_dimension() == 3) {
        if (z < s.win_low[2]) c |= 16;
        if (z > s.win_high[2]) c |= 32;
    }
    return c;
}

void flush_collector() {
    // No line style is defined for the collector's line kinds: it never
    // holds points, so there is nothing to hand on.
    graphics_state().collector.active = false;
}

void send_line_kind(int kind) {
    GraphicsState& s = graphics_state();
    if (kind == s.last_line_kind) return;
    EMITOP(kClsAttribute, kAttrLineType, kind);
    s.last_line_kind = kind;
}

void send_move(float x, float y, float z) { send_point(kPtMove, x, y, z); }

void transform_point(const std::array<float, 16>& t, const float in[4], float out[4]) {
    for (int j = 0; j < 4; ++j) {
        out[j] = in[0] * t[static_cast<std::size_t>(j)] + in[1] * t[static_cast<std::size_t>(4 + j)] +
                 in[2] * t[static_cast<std::size_t>(8 + j)] + in[3] * t[static_cast<std::size_t>(12 + j)];
    }
}

void PNTOUT(float x, float y, float z, float w, PointMode mode, int line_kind) {
    GraphicsState& s = graphics_state();
    float p[4] = {x, y, z, w};
    if (s.not_identity) {
        const float in[4] = {x, y, z, w};
        transform_point(s.matrix, in, p);
    }
    if (mode == PointMode::Relative) {
        for (int i = 0; i < 4; ++i) p[i] += s.device_point[static_cast<std::size_t>(i)];
    }
    int answer = 0;
    if (line_kind != 0) {
        std::array<float, 3> p1 = {p[0], p[1], p[2]};
        std::array<float, 3> p0 = {s.device_point[0], s.device_point[1], s.device_point[2]};
        bool visible = true;
        if (clip_dimension() == 3 && (p[3] < kEyeLimit || s.device_point[3] < kEyeLimit)) {
            // Points at or behind the eye: cut the segment at z = zmax.
            const float wa = s.device_point[3], wb = p[3];
            if (wa < kEyeLimit && wb < kEyeLimit) {
                visible = false;
            } else {
                const bool b_is_end = wb < kEyeLimit;
                std::array<float, 4> a = b_is_end ? s.device_point : std::array<float, 4>{p[0], p[1], p[2], p[3]};
                std::array<float, 4> b = b_is_end ? std::array<float, 4>{p[0], p[1], p[2], p[3]} : s.device_point;
                const float zmax = s.win_high[2];
                if (a[2] / a[3] > zmax) {
                    visible = false;
                } else {
                    const float fb = b[3] * zmax - b[2], fa = a[3] * zmax - a[2];
                    const float t = (fb - fa) != 0.0f ? fb / (fb - fa) : 0.0f;
                    const float wt = b[3] + (a[3] - b[3]) * t;
                    std::array<float, 3> cut = {(b[0] + (a[0] - b[0]) * t) / wt, (b[1] + (a[1] - b[1]) * t) / wt,
                                                zmax};
                    const std::array<float, 3> ad = {a[0] / a[3], a[1] / a[3], a[2] / a[3]};
                    if (b_is_end) {
                        p0 = ad;
                        p1 = cut;
                        answer |= 2;
                    } else {
                        p0 = cut;
                        p1 = ad;
                        answer |= 1;
                    }
                }
            }
        } else {
            if (p[3] != 1.0f) {
                for (float& c : p1) c /= p[3];
            }
            if ((s.clipping || s.pen) && s.device_point[3] != 1.0f) {
                for (float& c : p0) c /= s.device_point[3];
            }
        }
        if (visible && s.clipping) {
            const int c = CLPSEG(p0, p1);
            if (c == 4) {
                visible = false;
            } else {
                answer |= c;
            }
        }
        if (!visible) {
            answer = 4;
        } else if (line_kind >= 6 && line_kind <= 15) {
            // No line style is defined for these kinds: nothing is drawn.
            answer = 4;
        } else {
            if (s.pen || (answer & 1) != 0) send_point(kPtMove, p0[0], p0[1], p0[2]);
            if (line_kind != s.last_line_kind) send_line_kind(line_kind);
            const int sub = mode == PointMode::Second ? kPtSecond : (mode == PointMode::Third ? kPtThird : kPtDraw);
            send_point(sub, p1[0], p1[1], p1[2]);
            s.pen = false;
            if (mode == PointMode::Third) return;
        }
    }
    s.device_point = {p[0], p[1], p[2], p[3]};
    if (line_kind == 0 || answer >= 2) s.pen = true;
}

// --- the polygon clipper ---

PolygonClipper::PolygonClipper(int planes, bool send, bool keep) : planes_(planes), send_(send), keep_(keep) {}

void PolygonClipper::vertex(const std::array<float, 4>& v) { feed(planes_, v); }

void PolygonClipper::feed(int k, const std::array<float, 4>& v) {
    if (k == 0) {
        emit(v);
        return;
    }
    const auto ki = static_cast<std::size_t>(k);
    const Plane pl = plane(k);
    const bool in_v = inside(pl, v);
    if (!has_first_[ki]) {
        has_first_[ki] = true;
        first_[ki] = v;
    } else {
        const std::array<float, 4>& l = last_[ki];
        if (inside(pl, l) != in_v) {
            const auto a = static_cast<std::size_t>(pl.axis);
            const float dl = pl.bound * l[3] - l[a];
            const float dv = pl.bound * v[3] - v[a];
            const float t = (dl - dv) != 0.0f ? dl / (dl - dv) : 0.0f;
            std::array<float, 4> cut{};
            for (std::size_t i = 0; i < 4; ++i) cut[i] = l[i] + (v[i] - l[i]) * t;
            cut[a] = pl.bound * cut[3];
            last_[ki] = v;
            feed(k - 1, cut);
        }
    }
    last_[ki] = v;
    if (in_v) feed(k - 1, v);
}

void PolygonClipper::emit(const std::array<float, 4>& v) {
    const float w = v[3] != 0.0f ? v[3] : 1.0f;
    const std::array<float, 3> d = {v[0] / w, v[1] / w, v[2] / w};
    if (send_) {
        if (!started_) {
            send_line_kind(1);
            send_point(kPtMove, d[0], d[1], d[2]);
        } else {
            send_point(kPtDraw, d[0], d[1], d[2]);
        }
    }
    if (keep_) out.push_back(d);
    if (!started_) {
        started_ = true;
        first_out_ = d;
    }
}

void PolygonClipper::close() {
    // Each plane closes its polygon with its first vertex: the pending
    // crossings go through the planes below it.
    for (int k = planes_; k >= 1; --k) {
        const auto ki = static_cast<std::size_t>(k);
        if (!has_first_[ki]) continue;
        const Plane pl = plane(k);
        const std::array<float, 4> v = first_[ki];
        const std::array<float, 4> l = last_[ki];
        if (inside(pl, l) != inside(pl, v)) {
            const auto a = static_cast<std::size_t>(pl.axis);
            const float dl = pl.bound * l[3] - l[a];
            const float dv = pl.bound * v[3] - v[a];
            const float t = (dl - dv) != 0.0f ? dl / (dl - dv) : 0.0f;
            std::array<float, 4> cut{};
            for (std::size_t i = 0; i < 4; ++i) cut[i] = l[i] + (v[i] - l[i]) * t;
            cut[a] = pl.bound * cut[3];
            feed(k - 1, cut);
        }
    }
    if (started_ && send_) send_point(kPtDraw, first_out_[0], first_out_[1], first_out_[2]);
}

// --- matrices ---

void MATMUL(const std::array<float, 16>& a, const std::array<float, 16>& b, std::array<float, 16>& c) {
    std::array<float, 16> r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += b[static_cast<std::size_t>(i * 4 + k)] * a[static_cast<std::size_t>(k * 4 + j)];
            }
            r[static_cast<std::size_t>(i * 4 + j)] = sum;
        }
    }
    c = r;
}

int MATINV(std::array<float, 16>& t) {
    double m[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) m[i][j] = t[static_cast<std::size_t>(i * 4 + j)];
    }
    // Scale rows by their largest element, then small columns up.
    double rs[4], cs[4];
    for (int i = 0; i < 4; ++i) {
        double mx = 0.0;
        for (int j = 0; j < 4; ++j) mx = std::max(mx, std::fabs(m[i][j]));
        rs[i] = mx > 0.0 ? 1.0 / mx : 1.0;
        for (int j = 0; j < 4; ++j) m[i][j] *= rs[i];
    }
    for (int j = 0; j < 4; ++j) {
        double mx = 0.0;
        for (int i = 0; i < 4; ++i) mx = std::max(mx, std::fabs(m[i][j]));
        cs[j] = (mx > 0.0 && mx < 1.0) ? 1.0 / mx : 1.0;
        for (int i = 0; i < 4; ++i) m[i][j] *= cs[j];
    }
    // Gauss-Jordan with full pivoting.
    int ipiv[4] = {0, 0, 0, 0}, indxr[4], indxc[4];
    for (int step = 0; step < 4; ++step) {
        double big = -1.0;
        int irow = 0, icol = 0;
        for (int j = 0; j < 4; ++j) {
            if (ipiv[j] != 0) continue;
            for (int k = 0; k < 4; ++k) {
                if (ipiv[k] == 0 && std::fabs(m[j][k]) > big) {
                    big = std::fabs(m[j][k]);
                    irow = j;
                    icol = k;
                }
            }
        }
        if (big <= 1e-6) return -1;
        ++ipiv[icol];
        if (irow != icol) {
            for (int l = 0; l < 4; ++l) std::swap(m[irow][l], m[icol][l]);
        }
        indxr[step] = irow;
        indxc[step] = icol;
        const double pivinv = 1.0 / m[icol][icol];
        m[icol][icol] = 1.0;
        for (int l = 0; l < 4; ++l) m[icol][l] *= pivinv;
        for (int ll = 0; ll < 4; ++ll) {
            if (ll == icol) continue;
            const double dum = m[ll][icol];
            m[ll][icol] = 0.0;
            for (int l = 0; l < 4; ++l) m[ll][l] -= m[icol][l] * dum;
        }
    }
    for (int l = 3; l >= 0; --l) {
        if (indxr[l] != indxc[l]) {
            for (int k = 0; k < 4; ++k) std::swap(m[k][indxr[l]], m[k][indxc[l]]);
        }
    }
    // The inverse of the scaled matrix R M C is C^-1 M^-1 R^-1: undo it.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            t[static_cast<std::size_t>(i * 4 + j)] = static_cast<float>(cs[i] * m[i][j] * rs[j]);
        }
    }
    return 0;
}

// --- coordinate routines ---

void SAVTRN(std::array<float, 16>& matrix) {
    guarded([&] {
        if (!ENTCHK(34, -1)) return;
        matrix = graphics_state().matrix;
    });
}

void USRWIN(float x, float y, float z, float& wx, float& wy, float& wz) {
    guarded([&] {
        if (!ENTCHK(250, -1)) return;
        const GraphicsState& s = graphics_state();
        float p[4] = {x, y, z, 1.0f};
        if (s.not_identity) {
            const float in[4] = {x, y, z, 1.0f};
            transform_point(s.matrix, in, p);
        }
        const float w = p[3] != 0.0f ? p[3] : 1.0f;
        wx = p[0] / w;
        wy = p[1] / w;
        wz = p[2] / w;
    });
}

void WINNDC(float x, float y, float z, float& nx, float& ny, float& nz) {
    guarded([&] {
        if (!ENTCHK(248, -1)) return;
        const GraphicsState& s = graphics_state();
        const float v[3] = {x, y, z};
        float o[3];
        for (std::size_t a = 0; a < 3; ++a) {
            o[a] = ((v[a] - s.win_low[a]) / s.win_extent[a] - 0.5f) * s.vp_extent[a] + s.vp_centre[a];
        }
        nx = o[0];
        ny = o[1];
        nz = o[2];
    });
}

void NDCWIN(float x, float y, float z, float& wx, float& wy, float& wz) {
    guarded([&] {
        if (!ENTCHK(247, -1)) return;
        const GraphicsState& s = graphics_state();
        const float v[3] = {x, y, z};
        float o[3];
        for (std::size_t a = 0; a < 3; ++a) {
            o[a] = (v[a] - s.vp_centre[a] + s.vp_extent[a] / 2.0f) * s.win_extent[a] / s.vp_extent[a] + s.win_low[a];
        }
        wx = o[0];
        wy = o[1];
        wz = o[2];
    });
}

void WINUSR(int fresh, float x, float y, float z, float& ux, float& uy, float& uz) {
    guarded([&] {
        if (!ENTCHK(249, -1)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        (void)ARGCHK(fresh, 0, 1);
        if (fresh == 1) {
            s.inverse = s.matrix;
            const int status = MATINV(s.inverse);
            if (status != 0) ERRHND(503, status);
        }
        const float in[4] = {x, y, z, 1.0f};
        float p[4];
        transform_point(s.inverse, in, p);
        const float w = p[3] != 0.0f ? p[3] : 1.0f;
        ux = p[0] / w;
        uy = p[1] / w;
        uz = p[2] / w;
    });
}

void DATWIN(std::array<float, 6>& window) {
    guarded([&] {
        if (!ENTCHK(306, -1)) return;
        const GraphicsState& s = graphics_state();
        window = {s.win_low[0], s.win_high[0], s.win_low[1], s.win_high[1], s.win_low[2], s.win_high[2]};
    });
}

}  // namespace brx::graphics
