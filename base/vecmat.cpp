// The vector and matrix routines of base/vecmat.h (what holds is stated
// there).
//
// Where they are used: the converters (beam and member axes, projections,
// rotations about an axis, the closest points of two segments for SACS
// plates), TRANSFORM (LOCAXS, MXTRSQ), the translation of old results files
// (MXCOPY, MXMULT of the superelement transformations) and the picture
// utilities of the graphic dialogue (MXMULT, ROTAXS, VCDIST). Six have no
// caller in the program (the linker finds none), and each stays with its
// tests for the programs built on this library:
//  - VCROS2 is VCROSS under its second name; every caller here names VCROSS.
//  - VCDOTP, VCSCAL and TRINVS in single precision: their callers (the
//    ANSYS, PATRAN and SACS converters, through the 3-vector forms of
//    vecmat.h for the first two) hold their coordinates in double and call
//    the double-precision twins.
//  - MXSCAL: no caller scales a whole matrix; the unit conversions scale
//    chosen words of a record, never all of them.
//  - LINCLS: the one closest-point task, the SACS plate's crossing
//    diagonals, wants the points and whether they lie inside both segments,
//    which SEGCLS gives (through SEGCL2, LINCL2 and LINPAR). The clipping of
//    a model line against a viewport's box needs the crossing of a line with
//    a face, a plane, which is one division per face and not the closest
//    points of two lines.
#include "base/vecmat.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/message.h"
#include "base/registry.h"

namespace brx {

namespace {

// Element (i, j), 1-based, of a column-major matrix with n rows.
constexpr std::size_t at(int i, int j, int n) {
    // Columns lie one after another, so (2, 3) of a matrix with 3 rows is word 2 * 3 + 1 = 7. The
    // factors are widened before multiplying, so a large matrix does not overflow int.
    return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i - 1);
}

// Every routine below is one template for both precisions: the
// single-precision routines of the library's contract and their
// double-precision twins for callers that hold their coordinates in double
// (the ANSYS and SACS converters). Sums and products of more than two terms
// are accumulated in double whatever the precision, so that the
// single-precision results are those of the library and the double ones are
// exact to the last bit of a plain double computation.

template <class Real>
double dot(std::span<const Real> a, std::span<const Real> b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += static_cast<double>(a[static_cast<std::size_t>(i)]) * b[static_cast<std::size_t>(i)];
    return s;
}

template <class Real>
double length(std::span<const Real> a, int n) {
    return std::sqrt(dot(a, a, n));
}

// The vector product a x b of two 3-vectors. The routine name is passed in because VCROSS and
// VCROS2 share this body.
template <class Real>
void cross(std::span<const Real> a, std::span<const Real> b, std::span<Real> v, const char* routine) {
    need_words(a, 3, routine);
    need_words(b, 3, routine);
    need_words(v, 3, routine);
    // All three components are computed before the first is stored, so V may be the same storage
    // as A or B.
    const Real x = a[1] * b[2] - a[2] * b[1];
    const Real y = a[2] * b[0] - a[0] * b[2];
    const Real z = a[0] * b[1] - a[1] * b[0];
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

template <class Real>
void dot_product(std::span<const Real> a, std::span<const Real> b, int n, Real& s) {
    need_words(a, n, "VCDOTP");
    need_words(b, n, "VCDOTP");
    s = n > 0 ? static_cast<Real>(dot(a, b, n)) : Real{0};
}

template <class Real>
Real length_of(int n, std::span<const Real> a) {
    need_words(a, n, "VCLENG");
    return n > 0 ? static_cast<Real>(length(a, n)) : Real{0};
}

template <class Real>
Real distance(int n, std::span<const Real> a, std::span<const Real> b) {
    need_words(a, n, "VCDIST");
    need_words(b, n, "VCDIST");
    // An order of zero or less runs no loop and gives distance 0. Differences are formed in
    // double, so nearby single-precision points lose nothing in the subtraction.
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = static_cast<double>(a[static_cast<std::size_t>(i)]) - b[static_cast<std::size_t>(i)];
        s += d * d;
    }
    return static_cast<Real>(std::sqrt(s));
}

template <class Real>
void scaled(std::span<const Real> a, Real s, int n, std::span<Real> b) {
    need_words(a, n, "VCSCAL");
    need_words(b, n, "VCSCAL");
    for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = s * a[static_cast<std::size_t>(i)];
}

// Divides A by its length, so (3, 0, 4) becomes (0.6, 0, 0.8). A vector of length zero is copied
// unchanged, and callers that need a unit vector must test the length themselves, as LOCAXS does.
template <class Real>
void normalised(std::span<const Real> a, int n, std::span<Real> b) {
    need_words(a, n, "VCNORM");
    need_words(b, n, "VCNORM");
    if (n <= 0) return;
    // The length is taken before B is written, so A and B may be the same storage; LOCAXS
    // normalises its vectors in place that way.
    const double len = length(a, n);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        b[k] = len == 0.0 ? a[k] : static_cast<Real>(a[k] / len);
    }
}

// P (l x n) = A (l x m) times B (m x n), column-major. Any dimension of zero or less leaves P
// untouched.
template <class Real>
void product(std::span<const Real> a, std::span<const Real> b, std::span<Real> p, int l, int m, int n) {
    if (l <= 0 || m <= 0 || n <= 0) return;
    need_words(a, static_cast<long long>(l) * m, "MXMULT");
    need_words(b, static_cast<long long>(m) * n, "MXMULT");
    need_words(p, static_cast<long long>(l) * n, "MXMULT");
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= l; ++i) {
            double s = 0.0;
            for (int k = 1; k <= m; ++k) s += static_cast<double>(a[at(i, k, l)]) * b[at(k, j, m)];
            // P is written while later elements still read A and B, so it must not overlap either
            // of them.
            p[at(i, j, l)] = static_cast<Real>(s);
        }
    }
}

// Ones where row and column agree, zeros elsewhere, also for a matrix that is not square: 3 x 4
// gives the transformation with no rotation and a zero translation column.
template <class Real>
void identity(std::span<Real> a, int n, int m) {
    if (n <= 0 || m <= 0) return;
    need_words(a, static_cast<long long>(n) * m, "MXUNIT");
    for (int j = 1; j <= m; ++j) {
        for (int i = 1; i <= n; ++i) a[at(i, j, n)] = i == j ? Real{1} : Real{0};
    }
}

// Inverts a 3 x 4 transformation whose first nine words are a rotation and whose last three are a
// translation. The transpose stands in for the inverse, which holds only when the 3 x 3 part is
// orthonormal; a scaled or sheared matrix needs MXINVS.
template <class Real>
void inverse(std::span<const Real> t, std::span<Real> tinv) {
    need_words(t, 12, "TRINVS");
    need_words(tinv, 12, "TRINVS");
    Real r[9];
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) r[at(i, j, 3)] = t[at(j, i, 3)];
    }
    Real tr[3];
    for (int i = 1; i <= 3; ++i) {
        double s = 0.0;
        // Words 9 to 11 of T are its translation d, and the inverse translation is minus the
        // transposed rotation times d. Without rotation, (1, 2, 3) becomes (-1, -2, -3).
        for (int j = 1; j <= 3; ++j) s += static_cast<double>(r[at(i, j, 3)]) * t[static_cast<std::size_t>(8 + j)];
        tr[i - 1] = static_cast<Real>(-s);
    }
    // Results are kept in r and tr until here, so TINV may be T itself.
    std::copy_n(r, 9, tinv.begin());
    std::copy_n(tr, 3, tinv.begin() + 9);
}

// Rotation by ANGLE degrees about the line from X1 to X2, by the right-hand rule: 90 degrees about
// +z turns the x axis onto the y axis. M = 3 gives the rotation alone; M = 4 adds the translation
// that keeps the line in place.
template <class Real>
void rotation(std::span<Real> r, int n, int m, std::span<const Real> x1, std::span<const Real> x2, Real tol, Real angle,
              int& istat) {
    istat = 0;
    // The identity goes in before the checks, so with a bad shape of positive dimensions or a
    // short axis R still holds a matrix that moves nothing.
    identity(r, n, m);
    if (n != 3 || (m != 3 && m != 4)) {
        istat = kRotationBadShape;
        return;
    }
    need_words(x1, 3, "ROTAXS");
    need_words(x2, 3, "ROTAXS");
    double ax[3];
    for (std::size_t i = 0; i < 3; ++i) ax[i] = static_cast<double>(x2[i]) - x1[i];
    const double len = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    // An axis exactly TOL long is accepted, but one of length zero is refused even when TOL is 0,
    // because the axis is divided by its length next.
    if (tol > len || len == 0.0) {
        istat = kRotationShortAxis;
        return;
    }
    for (double& v : ax) v /= len;
    const double rad = static_cast<double>(angle) * 3.1415927 / 180.0;
    const double co = std::cos(rad);
    const double si = std::sin(rad);
    // e: the cross-product matrix of the axis.
    const double e[3][3] = {{0.0, -ax[2], ax[1]}, {ax[2], 0.0, -ax[0]}, {-ax[1], ax[0], 0.0}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double d = i == j ? 1.0 : 0.0;
            // Rodrigues' formula: cos times the identity, plus (1 - cos) times the axis's outer
            // product, plus sin times its cross-product matrix. It needs the unit axis made above.
            r[at(i + 1, j + 1, 3)] = static_cast<Real>(co * d + (1.0 - co) * ax[i] * ax[j] + si * e[i][j]);
        }
    }
    if (m == 4) {
        for (int i = 1; i <= 3; ++i) {
            double s = 0.0;
            for (int j = 1; j <= 3; ++j) s += static_cast<double>(r[at(i, j, 3)]) * x1[static_cast<std::size_t>(j - 1)];
            // Column 4 is X1 - R X1, so that points on the axis map to themselves. For 90 degrees
            // about the z direction through (1, 0, 0), R X1 is (0, 1, 0) and the column is (1, -1,
            // 0), which brings (1, 0, 0) back to itself.
            r[at(i, 4, 3)] = static_cast<Real>(x1[static_cast<std::size_t>(i - 1)] - s);
        }
    }
}

// Drops a perpendicular from P onto the infinite line through A and B. T is 0 at A and 1 at B and
// is not limited to that range. With A = (0, 0), B = (4, 0) and P = (1, 3), T is 4 / 16 = 0.25,
// the foot is (1, 0) and the distance 3.
template <class Real>
void projection(std::span<const Real> p, std::span<const Real> a, std::span<const Real> b, int n, std::span<Real> foot,
                Real& dist, Real& t) {
    need_words(p, n, "LINPRJ");
    need_words(a, n, "LINPRJ");
    need_words(b, n, "LINPRJ");
    need_words(foot, n, "LINPRJ");
    double ab2 = 0.0, abap = 0.0;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double ab = static_cast<double>(b[k]) - a[k];
        ab2 += ab * ab;
        abap += ab * (static_cast<double>(p[k]) - a[k]);
    }
    // When A and B coincide there is no direction; T = 0 then makes A the foot, and the distance
    // is that from P to A.
    const double tt = ab2 == 0.0 ? 0.0 : abap / ab2;
    double d2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double f = tt * b[k] + (1.0 - tt) * a[k];
        foot[k] = static_cast<Real>(f);
        // P is read again after FOOT is stored, so FOOT must not share storage with P, or the
        // distance would come out near zero.
        d2 += (f - p[k]) * (f - p[k]);
    }
    t = static_cast<Real>(tt);
    dist = static_cast<Real>(std::sqrt(d2));
}

// The points of the two lines, checked once for the closest-point routines.
void need_lines(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
                std::span<const float> q2, int n, const char* routine) {
    need_words(p1, n, routine);
    need_words(p2, n, routine);
    need_words(q1, n, routine);
    need_words(q2, n, routine);
}

}  // namespace

void VCROSS(std::span<const float> a, std::span<const float> b, std::span<float> v) { cross(a, b, v, "VCROSS"); }
void VCROSS(std::span<const double> a, std::span<const double> b, std::span<double> v) { cross(a, b, v, "VCROSS"); }

// VCROS2 is VCROSS under its second name: every caller here names VCROSS.
void VCROS2(std::span<const float> a, std::span<const float> b, std::span<float> v) { cross(a, b, v, "VCROS2"); }

void VCDOTP(std::span<const float> a, std::span<const float> b, int n, float& s) { dot_product(a, b, n, s); }
void VCDOTP(std::span<const double> a, std::span<const double> b, int n, double& s) { dot_product(a, b, n, s); }

float VCLENG(int n, std::span<const float> a) { return length_of(n, a); }
double VCLENG(int n, std::span<const double> a) { return length_of(n, a); }

float VCDIST(int n, std::span<const float> a, std::span<const float> b) { return distance(n, a, b); }
double VCDIST(int n, std::span<const double> a, std::span<const double> b) { return distance(n, a, b); }

void VCSCAL(std::span<const float> a, float s, int n, std::span<float> b) { scaled(a, s, n, b); }
void VCSCAL(std::span<const double> a, double s, int n, std::span<double> b) { scaled(a, s, n, b); }

void VCNORM(std::span<const float> a, int n, std::span<float> b) { normalised(a, n, b); }
void VCNORM(std::span<const double> a, int n, std::span<double> b) { normalised(a, n, b); }

void MXMULT(std::span<const float> a, std::span<const float> b, std::span<float> p, int l, int m, int n) {
    product(a, b, p, l, m, n);
}
void MXMULT(std::span<const double> a, std::span<const double> b, std::span<double> p, int l, int m, int n) {
    product(a, b, p, l, m, n);
}

void MXUNIT(std::span<float> a, int n, int m) { identity(a, n, m); }

void MXCOPY(std::span<const float> a, std::span<float> b, int n, int m) {
    if (n <= 0 || m <= 0) return;
    // The matrix is one unbroken run of words, so a flat copy keeps the layout. The count is
    // formed in long long to keep n * m from overflowing int.
    const long long words = static_cast<long long>(n) * m;
    need_words(a, words, "MXCOPY");
    need_words(b, words, "MXCOPY");
    std::copy_n(a.begin(), words, b.begin());
}

void MXSCAL(float s, std::span<const float> a, int n, int m, std::span<float> b) {
    if (n <= 0 || m <= 0) return;
    const long long words = static_cast<long long>(n) * m;
    need_words(a, words, "MXSCAL");
    need_words(b, words, "MXSCAL");
    for (long long k = 0; k < words; ++k) b[static_cast<std::size_t>(k)] = s * a[static_cast<std::size_t>(k)];
}

void MXTRSQ(std::span<float> a, int n) {
    if (n <= 0) return;
    need_words(a, static_cast<long long>(n) * n, "MXTRSQ");
    for (int j = 2; j <= n; ++j) {
        // Only elements above the diagonal start a swap. Running over the full square would swap
        // each pair twice and give back the original matrix.
        for (int i = 1; i < j; ++i) std::swap(a[at(i, j, n)], a[at(j, i, n)]);
    }
}

// Factors A in place into L and U by Gaussian elimination with partial pivoting. Rows are never
// moved: IPIV(k) names the row that serves as the k-th pivot, and MXLUSV needs both A and IPIV as
// left here. On a zero pivot A is already partly overwritten.
void MXLUDC(std::span<float> a, std::span<int> ipiv, int n, int& istat) {
    if (n < 1) {
        istat = kMatrixOrderBelowOne;
        return;
    }
    need_words(a, static_cast<long long>(n) * n, "MXLUDC");
    need_words(ipiv, n, "MXLUDC");
    auto piv = [&ipiv](int k) -> int& { return ipiv[static_cast<std::size_t>(k - 1)]; };
    for (int k = 1; k <= n; ++k) piv(k) = k;
    for (int i = 1; i <= n; ++i) {
        int best = i;
        for (int k = i + 1; k <= n; ++k) {
            // The comparison is strict, so the earliest of equally large candidates stays the
            // pivot.
            if (std::fabs(a[at(piv(k), i, n)]) > std::fabs(a[at(piv(best), i, n)])) best = k;
        }
        std::swap(piv(i), piv(best));
        const int prow = piv(i);
        const float pivot = a[at(prow, i, n)];
        // Only an exact zero stops the work; a nearly singular matrix is factored with whatever
        // tiny pivot is left.
        if (pivot == 0.0f) {
            istat = kMatrixZeroPivot;
            return;
        }
        for (int k = i + 1; k <= n; ++k) {
            const int row = piv(k);
            const float f = a[at(row, i, n)] / pivot;
            // The multiplier goes where elimination makes a zero, so L needs no storage of its
            // own; its unit diagonal is implied. For rows (2, 1) and (4, 6), row 2 is the first
            // pivot, row 1 becomes (0.5, -2) and IPIV is (2, 1).
            a[at(row, i, n)] = f;
            for (int j = i + 1; j <= n; ++j) a[at(row, j, n)] -= f * a[at(prow, j, n)];
        }
    }
    istat = 0;
}

// Solves with the factors of MXLUDC. The solution is left in pivot order: unknown k is at
// X(IPIV(k)), not X(k), and the caller must read it through IPIV as MXINVS does. X may be B, since
// each step reads B's row before writing the same row of X.
void MXLUSV(std::span<const float> a, std::span<const int> ipiv, int n, std::span<float> x,
            std::span<const float> b, int& istat) {
    if (n < 1) {
        istat = kMatrixOrderBelowOne;
        return;
    }
    need_words(a, static_cast<long long>(n) * n, "MXLUSV");
    need_words(ipiv, n, "MXLUSV");
    need_words(x, n, "MXLUSV");
    need_words(b, n, "MXLUSV");
    auto piv = [&ipiv](int k) { return ipiv[static_cast<std::size_t>(k - 1)]; };
    auto xv = [&x](int row) -> float& { return x[static_cast<std::size_t>(row - 1)]; };
    for (int k = 1; k <= n; ++k) {
        // Checked before any use, because these values index A, B and X. Only the range is tested;
        // that each row occurs once is up to MXLUDC's output.
        if (piv(k) < 1 || piv(k) > n) broken_rule("MXLUSV", "PIVOT ORDER OUT OF RANGE");
    }
    // Forward: L y = b in pivot order; y(k) is kept at X(IPIV(k)).
    for (int k = 1; k <= n; ++k) {
        // With the factors of rows (2, 1) and (4, 6) and B = (4, 16), this pass leaves 16 in X(2)
        // and 4 - 0.5 * 16 = -4 in X(1).
        const int row = piv(k);
        double s = b[static_cast<std::size_t>(row - 1)];
        for (int j = 1; j < k; ++j) s -= static_cast<double>(a[at(row, j, n)]) * xv(piv(j));
        xv(row) = static_cast<float>(s);
    }
    // Back: U x = y, dividing by the diagonal.
    for (int k = n; k >= 1; --k) {
        const int row = piv(k);
        const float diag = a[at(row, k, n)];
        if (diag == 0.0f) {
            istat = kMatrixZeroPivot;
            return;
        }
        double s = xv(row);
        for (int j = k + 1; j <= n; ++j) s -= static_cast<double>(a[at(row, j, n)]) * xv(piv(j));
        // Continuing that example, X(1) = -4 / -2 = 2 is unknown 2, and X(2) = (16 - 6 * 2) / 4 =
        // 1 is unknown 1.
        xv(row) = static_cast<float>(s / diag);
    }
    istat = 0;
}

// Inverts A by factoring a copy and solving for one unit vector per column. A is read only for
// that copy, so AINV may be A. If factoring fails, AINV is unchanged.
void MXINVS(std::span<const float> a, int n, std::span<float> ainv, std::span<float> work, std::span<int> ipiv,
            int& istat) {
    if (n < 1) {
        istat = kMatrixOrderBelowOne;
        return;
    }
    const auto nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    need_words(a, static_cast<long long>(nn), "MXINVS");
    need_words(ainv, static_cast<long long>(nn), "MXINVS");
    need_words(work, static_cast<long long>(n) * (n + 2), "MXINVS");
    need_words(ipiv, n, "MXINVS");
    // WORK is cut into the n x n factors, then n words of solution, then n words of right-hand
    // side. For n = 3 these are words 0 to 8, 9 to 11 and 12 to 14.
    auto lu = work.first(nn);
    auto sol = work.subspan(nn, static_cast<std::size_t>(n));
    auto unit = work.subspan(nn + static_cast<std::size_t>(n), static_cast<std::size_t>(n));
    MXCOPY(a, lu, n, n);
    MXLUDC(lu, ipiv, n, istat);
    if (istat != 0) return;
    for (int i = 1; i <= n; ++i) {
        std::fill(unit.begin(), unit.end(), 0.0f);
        unit[static_cast<std::size_t>(i - 1)] = 1.0f;
        MXLUSV(lu, ipiv, n, sol, unit, istat);
        if (istat != 0) return;
        // MXLUSV leaves unknown j at IPIV(j), so it is put back in natural order here as row j of
        // column i.
        for (int j = 1; j <= n; ++j) ainv[at(j, i, n)] = sol[static_cast<std::size_t>(ipiv[static_cast<std::size_t>(j - 1)] - 1)];
    }
}

void TRINVS(std::span<const float> t, std::span<float> tinv) { inverse(t, tinv); }
void TRINVS(std::span<const double> t, std::span<double> tinv) { inverse(t, tinv); }

// Builds the 3 x 4 transformation from global to local coordinates: origin at X1, x axis toward
// X2, and X3 in the xy plane on the side of positive y.
void LOCAXS(std::span<const float> x1, std::span<const float> x2, std::span<const float> x3, float tol,
            std::span<float> t, int& istat) {
    need_words(x1, 3, "LOCAXS");
    need_words(x2, 3, "LOCAXS");
    need_words(x3, 3, "LOCAXS");
    need_words(t, 12, "LOCAXS");
    // Set first, so that every early return below reports degenerate points and leaves T
    // untouched.
    istat = kAxesDegenerate;
    float x[3], u[3], z[3], y[3];
    for (std::size_t i = 0; i < 3; ++i) {
        x[i] = x2[i] - x1[i];
        u[i] = x3[i] - x1[i];
    }
    // "Not above TOL" also holds for a length that is no number.
    if (!(VCLENG(3, x) > tol) || !(VCLENG(3, u) > tol)) return;
    VCNORM(x, 3, x);
    VCNORM(u, 3, u);
    VCROSS(x, u, z);
    // X and U are unit vectors here, so this length is the sine of the angle between them. TOL
    // therefore serves both as a length above and as a sine here: 0.01 refuses angles below about
    // 0.57 degrees.
    if (!(VCLENG(3, z) > tol)) return;  // the points are in a line
    VCNORM(z, 3, z);
    // Z and X are perpendicular unit vectors, so Y needs no normalising. The order z x X makes the
    // axes right-handed.
    VCROSS(z, x, y);
    const float* axes[3] = {x, y, z};
    for (int i = 1; i <= 3; ++i) {
        // The local axes are the rows of the matrix, so multiplying by it gives a point's
        // components along them.
        for (int j = 1; j <= 3; ++j) t[at(i, j, 3)] = axes[i - 1][j - 1];
    }
    for (int i = 1; i <= 3; ++i) {
        double s = 0.0;
        for (int j = 1; j <= 3; ++j) s += static_cast<double>(t[at(i, j, 3)]) * x1[static_cast<std::size_t>(j - 1)];
        // Minus the rotated X1, which sends X1 to the local origin. With axes parallel to the
        // global ones and X1 = (1, 0, 0), the column is (-1, 0, 0).
        t[static_cast<std::size_t>(8 + i)] = static_cast<float>(-s);
    }
    istat = 0;
}

void ROTAXS(std::span<float> r, int n, int m, std::span<const float> x1, std::span<const float> x2, float tol,
            float angle, int& istat) {
    rotation(r, n, m, x1, x2, tol, angle, istat);
}
void ROTAXS(std::span<double> r, int n, int m, std::span<const double> x1, std::span<const double> x2, double tol,
            double angle, int& istat) {
    rotation(r, n, m, x1, x2, tol, angle, istat);
}

void LINPRJ(std::span<const float> p, std::span<const float> a, std::span<const float> b, int n,
            std::span<float> foot, float& dist, float& t) {
    projection(p, a, b, n, foot, dist, t);
}
void LINPRJ(std::span<const double> p, std::span<const double> a, std::span<const double> b, int n,
            std::span<double> foot, double& dist, double& t) {
    projection(p, a, b, n, foot, dist, t);
}

namespace {

// The directions of two lines and their lengths, in double precision.
struct LinePair {
    std::vector<double> d1, d2;
    double a = 0.0, b = 0.0;
};

LinePair line_pair(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
                   std::span<const float> q2, int n) {
    LinePair lp;
    // A negative n would turn into a huge size when converted, so it counts as 0.
    const auto un = static_cast<std::size_t>(std::max(n, 0));
    lp.d1.resize(un);
    lp.d2.resize(un);
    for (std::size_t k = 0; k < un; ++k) {
        lp.d1[k] = static_cast<double>(p2[k]) - p1[k];
        lp.d2[k] = static_cast<double>(q2[k]) - q1[k];
        lp.a += lp.d1[k] * lp.d1[k];
        lp.b += lp.d2[k] * lp.d2[k];
    }
    lp.a = std::sqrt(lp.a);
    lp.b = std::sqrt(lp.b);
    return lp;
}

// Tells whether the angle between the lines is at most ANGTOL, in radians. False also comes back
// when a line is too short to have a direction, so ISTAT must be looked at first.
bool parallel(const LinePair& lp, float lentol, float angtol, int& istat) {
    // Written as "not above", so a length that is not a number counts as short, and so does a zero
    // length with LENTOL 0.
    const bool short1 = !(lp.a > lentol);
    const bool short2 = !(lp.b > lentol);
    istat = short1 && short2 ? kParBothShort : short1 ? kParFirstShort : short2 ? kParSecondShort : 0;
    if (istat != 0) return false;
    double c = 0.0;
    for (std::size_t k = 0; k < lp.d1.size(); ++k) c += lp.d1[k] * lp.d2[k];
    // The absolute value makes opposite directions parallel too. Rounding can push the quotient
    // just above 1, where acos would give no number, hence the cap.
    c = std::min(std::fabs(c) / (lp.a * lp.b), 1.0);
    return std::acos(c) <= angtol;
}

}  // namespace

bool LINPAR(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, float lentol, float angtol, int& istat) {
    need_lines(p1, p2, q1, q2, n, "LINPAR");
    return parallel(line_pair(p1, p2, q1, q2, n), lentol, angtol, istat);
}

// Finds the parameters of the closest points of two infinite lines: S runs from 0 at P1 to 1 at
// P2, T from 0 at Q1 to 1 at Q2. For parallel or short lines S and T keep the caller's values and
// ISTAT tells why.
void LINCL2(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, float lentol, float angtol, float& s, float& t, int& istat) {
    need_lines(p1, p2, q1, q2, n, "LINCL2");
    int ip = 0;
    if (LINPAR(p1, p2, q1, q2, n, lentol, angtol, ip)) {
        istat = kLinesParallel;
        return;
    }
    if (ip != 0) {
        istat = ip == kParFirstShort ? kLinesFirstShort : ip == kParSecondShort ? kLinesSecondShort : kLinesBothShort;
        return;
    }
    const LinePair lp = line_pair(p1, p2, q1, q2, n);
    double k = 0.0, uw = 0.0, vw = 0.0;
    for (std::size_t i = 0; i < lp.d1.size(); ++i) {
        const double u = lp.d1[i] / lp.a;
        const double v = lp.d2[i] / lp.b;
        const double w = static_cast<double>(q1[i]) - p1[i];
        // k is the cosine between the unit directions; uw and vw are the components of Q1 - P1
        // along them.
        k += u * v;
        uw += u * w;
        vw += v * w;
    }
    const double den = 1.0 - k * k;
    // den is the squared sine of the angle. The angle test above may let a pair through whose k
    // rounds to 1, and the divisions below would then fail.
    if (den == 0.0) {
        istat = kLinesParallel;
        return;
    }
    // Dividing by the line's length turns a distance into the 0 to 1 parameter. For (0, 0)-(2, 0)
    // and (1, -1)-(1, 3): k = 0, uw = 1, vw = -1, so S = 1 / 2 = 0.5 and T = 1 / 4 = 0.25, both at
    // (1, 0).
    s = static_cast<float>((uw - k * vw) / (lp.a * den));
    t = static_cast<float>((k * uw - vw) / (lp.b * den));
    istat = 0;
}

void LINCLS(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, float angtol, float& s, float& t, int& istat) {
    // With LENTOL 0, lines shorter than any positive limit still count; one whose two points
    // coincide is reported as short.
    LINCL2(p1, p2, q1, q2, n, 0.0f, angtol, s, t, istat);
}

// Turns LINCL2's parameters into the closest points F1 and F2, their distance, and whether both
// lie within the segments.
void SEGCL2(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, float lentol, float angtol, std::span<float> f1,
            std::span<float> f2, float& dist, bool& inside, int& istat) {
    need_words(f1, n, "SEGCL2");
    need_words(f2, n, "SEGCL2");
    float s = 0.0f, t = 0.0f;
    LINCL2(p1, p2, q1, q2, n, lentol, angtol, s, t, istat);
    // On a negative status the points, DIST and INSIDE keep what the caller had in them, so ISTAT
    // must be tested before they are used.
    if (istat < 0) return;
    double d2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double a = p1[k] + static_cast<double>(s) * (static_cast<double>(p2[k]) - p1[k]);
        const double b = q1[k] + static_cast<double>(t) * (static_cast<double>(q2[k]) - q1[k]);
        f1[k] = static_cast<float>(a);
        f2[k] = static_cast<float>(b);
        d2 += (a - b) * (a - b);
    }
    dist = static_cast<float>(std::sqrt(d2));
    // The points are not pulled back to the segment ends. When INSIDE is false, DIST is the
    // distance between the infinite lines, which can be less than that between the segments. End
    // points count as inside.
    inside = s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

void SEGCLS(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, float angtol, std::span<float> f1, std::span<float> f2,
            float& dist, bool& inside, int& istat) {
    SEGCL2(p1, p2, q1, q2, n, 0.0f, angtol, f1, f2, dist, inside, istat);
}

void VERSION_7(FixedText& name, FixedText& title, FixedText& version, FixedText& update, FixedText& notes,
               FixedText& date) {
    fill_version_texts(name, title, version, update, notes, date,
                       {"NUMPAK", "QELS Mathematical Library", "5.3-10", " ", " ", " 6-APR-2011"});
}

}  // namespace brx
