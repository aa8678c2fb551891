// Beam section properties of the parametric section shapes: closed-form and
// thin-walled approximations with their fixed factors, in single precision.
//
// What holds: every routine computes into a copy of the caller's array and
// hands it back only when no divisor was zero and every value is finite; a
// degenerate section (a zero width, thickness or height, a flange wider than
// its web allows) returns kSectionDegenerate with the caller's array as it
// was. The shapes' inputs are not otherwise checked.
#include <algorithm>
#include <cmath>

#include "services/services.h"

namespace brx {
namespace {

// Positions in SectionProperties (0-based).
enum Pos : int {
    kArea = 0,
    kTorsionInertia = 1,
    kIy = 2,
    kIz = 3,
    kIyz = 4,
    kTorsionModulus = 5,
    kWy = 6,
    kWz = 7,
    kShearAreaY = 8,
    kShearAreaZ = 9,
    kShearCentreY = 10,
    kShearCentreZ = 11,
    kStaticY = 12,
    kStaticZ = 13,
    kRefY = 14,
    kRefZ = 15,
};

// The arithmetic of one section: a division by zero or by a value that is
// not finite marks the section degenerate instead of producing Inf or NaN.
class Section {
public:
    // The caller's values are copied in first because a position that a routine never sets, such
    // as the two reference distances in SPPIPE, goes back with what it held. finish() tests those
    // as well, so the array has to arrive holding finite numbers.
    Section(std::span<float, kSectionValues> props) : out_(props), v_{} {
        std::copy(props.begin(), props.end(), v_.begin());
    }
    // The zero returned for a refused divisor only lets the routine run on to its end; bad_ stays
    // set and finish() drops the result. An infinite divisor is refused too, since a / Inf would
    // be a plain 0 and hide an overflow.
    float div(float a, float b) {
        if (b == 0.0f || !std::isfinite(b)) {
            bad_ = true;
            return 0.0f;
        }
        return a / b;
    }
    float root(float a) {
        // Written as a negated comparison so that NaN, for which >= is false, is refused along
        // with negative numbers.
        if (!(a >= 0.0f)) {
            bad_ = true;
            return 0.0f;
        }
        return std::sqrt(a);
    }
    float& operator[](Pos p) { return v_[static_cast<std::size_t>(p)]; }
    // Writes the values back when the section was sound.
    [[nodiscard]] int finish() {
        // The flag is needed besides the scan below: the zeros from div and root can leave every
        // value finite.
        if (bad_) return kSectionDegenerate;
        for (float x : v_)
            if (!std::isfinite(x)) return kSectionDegenerate;
        std::copy(v_.begin(), v_.end(), out_.begin());
        return kSectionDone;
    }

private:
    std::span<float, kSectionValues> out_;
    SectionProperties v_;
    bool bad_ = false;
};

constexpr float sq(float x) { return x * x; }
constexpr float cube(float x) { return x * x * x; }
constexpr float pow4(float x) { return sq(x) * sq(x); }
constexpr float kPi = 3.1415927f;

}  // namespace

int SPBARM(std::span<const float> dims, std::span<float, kSectionValues> props) {
    if (dims.size() < 5) return kSectionShortInput;
    const float a = dims[0], b = dims[1], k = dims[2], sfy = dims[3], sfz = dims[4];
    Section s(props);
    // The trapezoid is taken as a rectangle b by a with a right triangle d by a on each side; the
    // terms for Iy, Iz and the static moments below follow this split.
    const float d = (k - b) / 2.0f;
    s[kArea] = a * (b + k) / 2.0f;
    // Centroid distance from the side of width b. With a = 6, b = 2, k = 4: d = 1 and e = (4/3 +
    // 2) * 6 / 6 = 3.33, past mid-height towards the wider side.
    const float e = s.div((4.0f * d / 3.0f + b) * a, b + k);
    // Half the width at the centroid, in the same example 2 - 2.67 * 1 / 6 = 1.56. The shear area
    // in z uses 2f as the width of the cut there.
    const float f = k / 2.0f - s.div((a - e) * d, a);
    // Width of the rectangle that replaces the trapezoid in torsion. With b == k, d is 0 and h is
    // the plain width.
    const float h = s.div(2.0f * f * sq(a), sq(a) + sq(d));
    s[kStaticZ] = (sq(b) / 8.0f + d * (b / 4.0f + d / 6.0f)) * a;
    s[kStaticY] = b * sq(e) / 2.0f + sq(e) * (f - b / 2.0f) / 3.0f;
    s[kIz] = cube(b) * a / 12.0f + cube(d) * a / 18.0f + a * d * sq(d / 3.0f + b / 2.0f);
    s[kIy] =
        (sq(a / 2.0f - e) * b + sq(2.0f * a / 3.0f - e) * d) * a + b * cube(a) / 12.0f + 2.0f * d * cube(a) / 36.0f;
    s[kWy] = s.div(s[kIy], std::max(e, a - e));
    s[kWz] = s.div(2.0f * s[kIz], std::max(k, b));
    s[kShearAreaY] = s.div(a * s[kIz] * sfy, s[kStaticZ]);
    s[kShearAreaZ] = s.div(2.0f * f * s[kIy] * sfz, s[kStaticY]);
    // An exact comparison is enough here: at w / t = 1 the general branch gives factors of about
    // 0.141 and 0.205, so sides that differ only by rounding cause no large jump.
    if (a == h) {
        s[kTorsionModulus] = 0.208f * cube(a);
        s[kTorsionInertia] = 0.141f * pow4(a);
    } else {
        // The thin side t and the long side w of the equivalent rectangle.
        const float t = std::min(a, h), w = std::max(a, h);
        const float ee = s.div(w, t);
        const float ff = (s.div(0.052f, sq(ee) * cube(ee)) + 1.0f - s.div(0.63f, ee)) / 3.0f;
        s[kTorsionModulus] = s.div(w * sq(t) * ff, 1.0f - s.div(0.63f, cube(ee) + 1.0f));
        s[kTorsionInertia] = ff * w * cube(t);
    }
    s[kIyz] = 0.0f;
    s[kShearCentreY] = 0.0f;
    // Measured from the side of width b, as e is, before e is subtracted; for b == k the middle
    // term is 0 and e = a / 2, which leaves 0.
    s[kShearCentreZ] = a / 2.0f + s.div(0.354f * a * (k - b), b + k) - e;
    s[kRefY] = b / 2.0f;
    s[kRefZ] = e;
    return s.finish();
}

int SPIORH(std::span<const float> dims, std::span<float, kSectionValues> props) {
    if (dims.size() < 8) return kSectionShortInput;
    const float hh = dims[0], d = dims[1], h = dims[2], e = dims[3], f = dims[4], g = dims[5], sfy = dims[6],
                sfz = dims[7];
    Section s(props);
    const float l = hh - e - g;
    const float zw = l / 2.0f + g;
    const float zt = g + e / 2.0f + l;
    const float at = h * e, ab = f * g;
    s[kArea] = at + ab + d * l;
    // Heights count from the underside of the bottom flange, so zc and hh - zc are the distances
    // to the two outer faces used for kWy.
    const float zc = s.div(zt * at + d * l * zw + ab * g / 2.0f, s[kArea]);
    s[kIy] = cube(l) * d / 12.0f + d * l * sq(zw - zc) + h * cube(e) / 12.0f + sq(hh - e / 2.0f - zc) * at +
             f * cube(g) / 12.0f + sq(g / 2.0f - zc) * ab;
    // One thickness throughout takes the formula that subtracts 1.2 * e from the summed lengths;
    // any difference, however small, takes the sum of the three strips times 1.3.
    if (d == e && e == g) {
        s[kTorsionInertia] = cube(e) * (h - 1.2f * e + f + l) / 3.0f;
        s[kTorsionModulus] = s.div(s[kTorsionInertia], e);
    } else {
        s[kTorsionInertia] = 1.3f * (h * cube(e) + cube(d) * l + f * cube(g)) / 3.0f;
        s[kTorsionModulus] = s.div(s[kTorsionInertia], std::max({e, d, g}));
    }
    // Mean of the static moments of the parts below and above the y axis. The two agree in exact
    // arithmetic as long as the axis runs through the web.
    s[kStaticY] = 0.5f * (0.5f * d * (sq(zc - g) + sq(g + l - zc)) - ab * (g / 2.0f - zc) + at * (zt - zc));
    s[kIz] = (cube(d) * l + g * cube(f) + e * cube(h)) / 12.0f;
    s[kWz] = s.div(2.0f * s[kIz], std::max(f, h));
    s[kStaticZ] = (sq(h) * e + sq(f) * g + l * sq(d)) / 8.0f;
    s[kShearAreaY] = s.div((g + e) * s[kIz], s[kStaticZ]) * sfy;
    s[kWy] = std::min(s.div(s[kIy], zc), s.div(s[kIy], hh - zc));
    s[kShearAreaZ] = s.div(d * s[kIy], s[kStaticY]) * sfz;
    // Mean height of the two flange centres, each weighted by thickness times width cubed; the web
    // is left out. With equal flanges 10 thick and hh = 100 the centres lie at 95 and 5, the mean
    // is 50 = zc, and the offset is 0.
    s[kShearCentreZ] = s.div(e * (hh - e / 2.0f) * cube(h) + sq(g) * cube(f) / 2.0f, g * cube(f) + e * cube(h)) - zc;
    s[kIyz] = 0.0f;
    s[kShearCentreY] = 0.0f;
    s[kRefY] = f / 2.0f;
    s[kRefZ] = zc;
    return s.finish();
}

int SPBOX(std::span<const float> dims, std::span<float, kSectionValues> props) {
    if (dims.size() < 7) return kSectionShortInput;
    const float a = dims[0], e = dims[1], b = dims[2], k = dims[3], bw = dims[4], sfy = dims[5], sfz = dims[6];
    Section s(props);
    // Clear height of the webs between the flanges; the flanges run over the full width bw, so no
    // corner is counted twice.
    const float h = a - b - k;
    const float ab = b * bw;
    const float zt = a - k / 2.0f;
    const float zw = (a + b - k) / 2.0f;
    const float aw = e * h;
    s[kArea] = ab + bw * k + 2.0f * aw;
    const float zc = s.div(ab * b / 2.0f + zt * bw * k + zw * 2.0f * aw, s[kArea]);
    const float v = zc - b / 2.0f;
    s[kIy] = (2.0f * e * cube(h) + (cube(b) + cube(k)) * bw) / 12.0f + sq(v) * ab + bw * k * sq(zt - zc) +
             2.0f * aw * sq(zw - zc);
    const float f = bw - e;
    // f is the distance between the web mid-lines. Each web sits f / 2 from the z axis, so the
    // pair adds 2 * aw * (f / 2)^2 = f^2 * aw / 2.
    s[kIz] = (cube(bw) * (b + k) + 2.0f * h * cube(e)) / 12.0f + sq(f) * aw / 2.0f;
    s[kWz] = s.div(2.0f * s[kIz], bw);
    // Part below the y axis: the bottom flange at arm v and both webs, whose two halves of e * (zc
    // - b)^2 make up the first term.
    s[kStaticY] = sq(zc - b) * e + ab * v;
    s[kStaticZ] = sq(bw) * (b + k) / 8.0f + f * aw / 2.0f;
    const float ap = a - (b + k) / 2.0f;
    // Closed-cell torsion: four times the squared area within the wall mid-lines, over the sum of
    // wall length divided by thickness. Any wall of zero thickness therefore makes the section
    // degenerate.
    s[kTorsionInertia] = s.div(4.0f * sq(ap * f), s.div(2.0f * ap, e) + s.div(f, b) + s.div(f, k));
    // With one thickness t this comes to 2 * ap * f * t: for ap = f = 10 and t = 1 the inertia is
    // 40000 / 40 = 1000 and the modulus 20 * 1000 / 100 = 200.
    s[kTorsionModulus] = s.div((ap + f) * s[kTorsionInertia], ap * f);
    s[kWy] = std::min(s.div(s[kIy], zc), s.div(s[kIy], a - zc));
    s[kShearAreaY] = s.div(s[kIz], s[kStaticZ]) * (b + k) * sfy;
    s[kShearAreaZ] = s.div(s[kIy], s[kStaticY]) * 2.0f * e * sfz;
    // The flange mid-heights weighted by flange thickness, taken down from zt; equal flanges put
    // the point at a / 2.
    s[kShearCentreZ] = zt - zc - s.div(b * ap, b + k);
    s[kIyz] = 0.0f;
    s[kShearCentreY] = 0.0f;
    s[kRefY] = bw / 2.0f;
    s[kRefZ] = zc;
    return s.finish();
}

int SPCHAN(std::span<const float> dims, std::span<float, kSectionValues> props) {
    // Eight values are required although dims[6] is not read, because the orientation stands at
    // dims[7].
    if (dims.size() < 8) return kSectionShortInput;
    const float d = dims[0], e = dims[1], f = dims[2], g = dims[3], sfy = dims[4], sfz = dims[5], kk = dims[7];
    Section s(props);
    const float h = d - 2.0f * g;
    s[kArea] = 2.0f * f * g + e * h;
    // Measured from the outer face of the web towards the flange tips, whatever the orientation;
    // only the signs and kRefY at the end depend on it.
    const float yc = s.div(2.0f * g * sq(f) + sq(e) * h, 2.0f * s[kArea]);
    if (e != g) {
        s[kTorsionInertia] = 1.12f * (2.0f * f * cube(g) + cube(e) * h) / 3.0f;
        s[kTorsionModulus] = s.div(s[kTorsionInertia], std::max(g, e));
    } else {
        s[kTorsionInertia] = cube(e) * (2.0f * f + h - 2.6f * e) / 3.0f;
        s[kTorsionModulus] = s.div(s[kTorsionInertia], e);
    }
    const float u = yc - e / 2.0f;
    s[kIz] = 2.0f * (cube(f) * g / 12.0f + sq(f / 2.0f - yc) * f * g) + cube(e) * h / 12.0f + e * h * sq(u);
    s[kStaticY] = f * g * (h + g) / 2.0f + sq(h) * e / 8.0f;
    s[kIy] = cube(h) * e / 12.0f + 2.0f * (cube(g) * f / 12.0f + sq((h + g) / 2.0f) * f * g);
    s[kWy] = s.div(2.0f * s[kIy], d);
    s[kWz] = std::min(s.div(s[kIz], f - yc), s.div(s[kIz], yc));
    s[kShearAreaZ] = s.div(s[kIy], s[kStaticY]) * e * sfz;
    // Both flange parts beyond the z axis, each of area (f - yc) * g at arm (f - yc) / 2.
    s[kStaticZ] = sq(f - yc) * g;
    s[kShearAreaY] = s.div(s[kIz], s[kStaticZ]) * 2.0f * g * sfy;
    const float fp = f - e / 2.0f;
    // Distance of the shear centre from the web mid-line, on the side away from the flanges. The
    // case e == g uses kIy, so that has to be set before this line.
    const float shift =
        e != g ? s.div(sq(fp) * g, 2.0f * fp * g + e * (d - g) / 3.0f) : s.div(sq(fp) * sq(d - g) * g, 4.0f * s[kIy]);
    const bool turned = kk >= 0.5f;
    // The distances add up because centroid and shear centre lie on opposite sides of the web
    // mid-line; turning the channel only mirrors the sign.
    s[kShearCentreY] = turned ? u + shift : -(u + shift);
    s[kShearCentreZ] = 0.0f;
    s[kIyz] = 0.0f;
    // Distance from the edge at the lower y: the web's face normally, the flange tips when turned.
    s[kRefY] = turned ? f - yc : yc;
    s[kRefZ] = d / 2.0f;
    return s.finish();
}

int SPLSEC(std::span<const float> dims, std::span<float, kSectionValues> props) {
    if (dims.size() < 8) return kSectionShortInput;
    const float d = dims[0], e = dims[1], f = dims[2], g = dims[3], sfy = dims[4], sfz = dims[5], kk = dims[6],
                r = dims[7];
    Section s(props);
    const float l = d - g;
    const float zw = l / 2.0f + g;
    const float af = f * g;
    s[kArea] = af + e * l + 0.21460181f * sq(r);  // 1 - pi/4 of the fillet's square
    const float zc = s.div(l * zw * e + af * g / 2.0f, s[kArea]);
    const float u = g + l - zc;
    const float q = l - u;
    const float v = zc - g / 2.0f;
    const float yc = s.div(g * sq(f) + l * sq(e), 2.0f * s[kArea]);
    const float p = f - yc;
    const float bw = yc - e / 2.0f;
    // Diameter of the circle inscribed in the corner.
    const float dc = 2.0f * (g + e - s.root(2.0f * e * g + 4.0f * r * (2.0f * r + g + e))) + 6.0f * r;
    // The thicker leg takes the corner with its full length and the other only the rest, so that
    // the corner is counted once and t2 / t1 stays at or below 1 for positive thicknesses.
    float t1 = e, b1 = d, t2 = g, b2 = f - e;
    // The commas keep all four assignments under the if. With e = 8, g = 10, d = 100, f = 60 the
    // flange leads: t1 = 10, b1 = 60, t2 = 8, b2 = 90.
    if (e < g) t1 = g, b1 = f, t2 = e, b2 = l;
    s[kIz] = (l * cube(e) + cube(f) * g) / 12.0f + e * l * sq(bw) + af * sq(f / 2.0f - yc);
    s[kIy] = (cube(l) * e + cube(g) * f) / 12.0f + sq(zw - zc) * e * l + sq(v) * af;
    s[kWy] = s.div(s[kIy], std::max(zc, d - zc));
    s[kWz] = s.div(s[kIz], std::max(yc, p));
    // Two leg terms, each shortened for its ends, and a corner term that grows with the fillet
    // radius and the fourth power of the inscribed circle's diameter dc.
    s[kTorsionInertia] = cube(t1) * (b1 - 0.63f * t1 * (1.0f - pow4(s.div(t1, b1)) / 12.0f)) / 3.0f +
                         cube(t2) * (b2 - 0.315f * t2 * (1.0f - pow4(s.div(t2, b2)) / 192.0f)) / 3.0f +
                         (0.076f * s.div(r, t1) + 0.07f) * s.div(t2, t1) * pow4(dc);
    s[kTorsionModulus] = s.div(s[kTorsionInertia], dc);
    s[kStaticZ] = sq(p) * g / 2.0f;
    s[kShearAreaY] = s.div(g * s[kIz], s[kStaticZ]) * sfy;
    s[kStaticY] = sq(u) * e / 2.0f;
    s[kShearAreaZ] = s.div(e * s[kIy], s[kStaticY]) * sfz;
    const bool turned = kk >= 0.5f;
    // Integrates y * z along each leg: the flange at z = -v from y = -yc to p, the web at y = -bw
    // from z = -q to u. Mirroring y for a turned section reverses the sign.
    const float iyz = 0.5f * (g * v * (sq(yc) - sq(p)) - e * bw * (sq(u) - sq(q)));
    s[kIyz] = turned ? -iyz : iyz;
    // The shear centre is placed where the mid-lines of the two legs cross.
    s[kShearCentreY] = turned ? bw : -bw;
    s[kShearCentreZ] = -v;
    s[kRefY] = turned ? p : yc;
    s[kRefZ] = zc;
    return s.finish();
}

int SPPIPE(std::span<const float> dims, std::span<float, kSectionValues> props) {
    if (dims.size() < 5) return kSectionShortInput;
    const float a = dims[1], b = dims[2], sfy = dims[3], sfz = dims[4];
    Section s(props);
    const float di = a - 2.0f * b;
    const float j = kPi * (pow4(a) - pow4(di)) / 32.0f;
    s[kTorsionInertia] = j;
    s[kIy] = j / 2.0f;
    s[kIz] = j / 2.0f;
    s[kArea] = kPi * b * (a - b);
    s[kWy] = s.div(j / 2.0f, a / 2.0f);
    s[kWz] = s[kWy];
    s[kTorsionModulus] = s.div(j, a / 2.0f);
    // Static moment of half the ring, the same about any diameter. For a = 10 and b = 1, di is 8
    // and sm = (1000 - 512) / 12 = 40.67.
    const float sm = (cube(a) - cube(di)) / 12.0f;
    s[kStaticY] = sm;
    s[kStaticZ] = sm;
    // The cut through a diameter meets the wall twice, hence 2b; the example gives 2 * 289.8 /
    // 40.67 = 14.25 before the shear factor, about half the area of 28.27.
    s[kShearAreaY] = sfy * s.div(2.0f * b * (j / 2.0f), sm);
    s[kShearAreaZ] = sfz * s.div(2.0f * b * (j / 2.0f), sm);
    s[kIyz] = 0.0f;
    s[kShearCentreY] = 0.0f;
    s[kShearCentreZ] = 0.0f;
    return s.finish();
}

int SPUSYI(std::span<const float> dims, std::span<float, kSectionValues> props) {
    if (dims.size() < 10) return kSectionShortInput;
    const float hh = dims[0], d = dims[1], e = dims[2], m = dims[3], f = dims[4], g = dims[5], h = dims[6], l = dims[7],
                sfy = dims[8], sfz = dims[9];
    Section s(props);
    const float at = e * f, ab = g * l;
    const float v = hh - f - l;
    const float aw = d * v;
    s[kArea] = ab + at + aw;
    // y counts from the web axis here, so the web has no term in yc; rt and rb are the flange
    // centres and turn negative for a flange lying mostly on the negative side.
    const float rt = m - e / 2.0f, rb = h - g / 2.0f;
    const float yc = s.div(rt * at + rb * ab, s[kArea]);
    const float zt = hh - f / 2.0f, zw = v / 2.0f + l;
    const float zc = s.div(zt * at + l * ab / 2.0f + zw * aw, s[kArea]);
    if (d == f && f == l) {
        s[kTorsionInertia] = (e - 2.6f * f + g + v) * cube(f) / 3.0f;
        s[kTorsionModulus] = s.div(s[kTorsionInertia], f);
    } else {
        s[kTorsionInertia] = 1.1f * (e * cube(f) + cube(d) * v + g * cube(l)) / 3.0f;
        s[kTorsionModulus] = s.div(s[kTorsionInertia], std::max({f, d, l}));
    }
    const float gg = hh - f - zc;
    const float n = f / 2.0f + gg;
    const float p = zc - l / 2.0f;
    const float iy =
        (e * cube(f) + cube(v) * d + cube(l) * g) / 12.0f + sq(zt - zc) * at + sq(p) * ab + sq(zw - zc) * aw;
    s[kIy] = iy;
    s[kWy] = std::min(s.div(iy, hh - zc), s.div(iy, zc));
    // Sum of area times both centroid offsets for web, bottom and top flange. Each part is
    // symmetric about its own axes and so adds no product of its own.
    const float iyz = -(yc * aw * (zw - zc) - ab * p * (yc - rb) + (yc - rt) * at * n);
    s[kIyz] = iyz;
    const float iz =
        (cube(e) * f + cube(d) * v + cube(g) * l) / 12.0f + sq(yc - rt) * at + sq(yc - rb) * ab + sq(yc) * aw;
    s[kIz] = iz;
    // Flange extents on the negative y side, matching h and m on the positive one.
    const float gp = g - h, ep = e - m;
    s[kWz] = std::min(s.div(iz, std::max(m, h) - yc), s.div(iz, std::max(ep, gp) + yc));
    // Twice the static moment of the flange parts beyond the z axis on the positive side, which is
    // why both branches below halve it.
    float uu = sq(m - yc) * f + sq(h - yc) * l;
    // Negative when the z axis cuts the web: d = 10 and yc = 3 give -2, a strip 2 wide beyond the
    // axis. With yc at or beyond d / 2 the web adds nothing.
    const float qq = std::fabs(yc) - d / 2.0f;
    if (qq < 0.0f) {
        uu = (uu + v * sq(qq)) / 2.0f;
    } else {
        uu = uu / 2.0f;
        if (yc < 0.0f) uu += qq * aw;
    }
    s[kStaticZ] = uu;
    s[kStaticY] = at * n + sq(gg) * d / 2.0f;
    s[kShearAreaY] = s.div(iz, uu) * (f + l) * sfy;
    s[kShearAreaZ] = s.div(iy, s[kStaticY]) * d * sfz;
    const float vt = m - yc, vb = h - yc;
    const float hc = (hh - (f + l) / 2.0f) / 2.0f;
    // Common divisor of unsymmetric bending; a zero here makes the section degenerate.
    const float w = iy * iz - sq(iyz);
    // The position comes out relative to the web axis, and the final -yc moves it to the centroid.
    // With both flanges centred on the web, iyz, yc and the difference of squares are 0, and so is
    // the result.
    s[kShearCentreY] = s.div(l * hc, w) * (((cube(h) + cube(gp)) / 3.0f - vb * sq(h) - sq(gp) * (g - vb)) * iyz -
                                           iz * p * (sq(h) - sq(gp))) -
                       yc;
    // Counted from the mid-line of the bottom flange, with -p moving it to the centroid. For two
    // equal thin flanges centred on the web the second term comes to about hc = p, leaving nearly
    // 0.
    s[kShearCentreZ] = -p - s.div(f * hc, w) * (((cube(m) + cube(ep)) / 3.0f - vt * sq(m) - sq(ep) * (e - vt)) * iy +
                                                n * iyz * (sq(m) - sq(ep)));
    // Distance of the centroid from the bottom flange's edge on the negative y side, which lies at
    // -(g - h).
    s[kRefY] = yc + g - h;
    s[kRefZ] = zc;
    return s.finish();
}

}  // namespace brx
