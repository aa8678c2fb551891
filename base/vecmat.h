// Small linear algebra: vector products and norms, matrix products,
// transposes and inverses, coordinate systems from points, rotations about
// an axis, projections on lines and the closest points of two lines or
// segments. No state, no messages: results and status codes only.
//
// Reals are single precision. The routines that the converters use on
// coordinates they hold in double precision (VCROSS, VCDOTP, VCLENG, VCDIST,
// VCSCAL, VCNORM, MXMULT, TRINVS, ROTAXS, LINPRJ) have a double-precision
// twin of the same name, computed by the same code. A matrix of N rows and M columns is stored
// column by column: element (i, j) is word (j - 1) x N + i (1-based).
// A transformation is 12 reals: a 3 x 3 rotation R column by column (words
// 1 to 9) and a translation t (words 10 to 12); it maps global x to R x + t.
//
// Every array must hold the words the dimensions ask for; a shorter one is
// a broken rule of the caller (the system-error stop naming the routine).
// The plain vector and matrix routines do nothing for dimensions of 0 or less.
//
// Below them, the single-precision kernels for matrices with a leading
// dimension (see their section).
#pragma once

#include <array>
#include <span>
#include <type_traits>

#include "base/fixed_text.h"

namespace brx {

// V = A x B for 3-vectors (two equivalent routines).
void VCROSS(std::span<const float> a, std::span<const float> b, std::span<float> v);
void VCROSS(std::span<const double> a, std::span<const double> b, std::span<double> v);
void VCROS2(std::span<const float> a, std::span<const float> b, std::span<float> v);
// S = sum of A(i) B(i); 0 for N <= 0.
void VCDOTP(std::span<const float> a, std::span<const float> b, int n, float& s);
void VCDOTP(std::span<const double> a, std::span<const double> b, int n, double& s);
// Euclidean length of A; 0 for N <= 0.
float VCLENG(int n, std::span<const float> a);
double VCLENG(int n, std::span<const double> a);
// Distance between A and B; 0 for N <= 0.
float VCDIST(int n, std::span<const float> a, std::span<const float> b);
double VCDIST(int n, std::span<const double> a, std::span<const double> b);
// B = S A.
void VCSCAL(std::span<const float> a, float s, int n, std::span<float> b);
void VCSCAL(std::span<const double> a, double s, int n, std::span<double> b);
// B = A / length of A; B = A when the length is 0.
void VCNORM(std::span<const float> a, int n, std::span<float> b);
void VCNORM(std::span<const double> a, int n, std::span<double> b);

// P (L x N) = A (L x M) times B (M x N).
void MXMULT(std::span<const float> a, std::span<const float> b, std::span<float> p, int l, int m, int n);
void MXMULT(std::span<const double> a, std::span<const double> b, std::span<double> p, int l, int m, int n);
// A (N x M) zero with 1.0 on the diagonal.
void MXUNIT(std::span<float> a, int n, int m);
// B = A (N x M).
void MXCOPY(std::span<const float> a, std::span<float> b, int n, int m);
// B = S A (N x M).
void MXSCAL(float s, std::span<const float> a, int n, int m, std::span<float> b);
// A (N x N) transposed in place.
void MXTRSQ(std::span<float> a, int n);

// Status codes of the matrix routines below (0 done).
inline constexpr int kMatrixOrderBelowOne = -1;  // N below 1
inline constexpr int kMatrixZeroPivot = -2;      // a zero pivot (MXLUSV: a zero diagonal)

// LU decomposition of A (N x N) in place; rows stay where they are, IPIV
// records the pivot order. istat 0 done, kMatrixOrderBelowOne,
// kMatrixZeroPivot.
void MXLUDC(std::span<float> a, std::span<int> ipiv, int n, int& istat);
// Solve A x = B with the factors of MXLUDC; unknown i ends up in X(IPIV(i)).
// X may be B. istat 0, kMatrixOrderBelowOne, kMatrixZeroPivot (a zero
// diagonal).
void MXLUSV(std::span<const float> a, std::span<const int> ipiv, int n, std::span<float> x,
            std::span<const float> b, int& istat);
// AINV = inverse of A (N x N); WORK holds N x (N + 2) reals, IPIV N integers.
// istat as MXLUDC and MXLUSV give it.
void MXINVS(std::span<const float> a, int n, std::span<float> ainv, std::span<float> work,
            std::span<int> ipiv, int& istat);

// Inverse of a transformation (12 reals each).
void TRINVS(std::span<const float> t, std::span<float> tinv);
void TRINVS(std::span<const double> t, std::span<double> tinv);
// Local axis system from three points as a transformation of 12 reals: x
// along X2 - X1, z normal to the plane of the points, y = z x x; the
// rotation has the axes as its rows. istat 0, kAxesDegenerate.
inline constexpr int kAxesDegenerate = -1;  // the points do not span a plane
void LOCAXS(std::span<const float> x1, std::span<const float> x2, std::span<const float> x3, float tol,
            std::span<float> t, int& istat);
// R (N x M) = rotation by ANGLE degrees about the axis from X1 to X2
// (right-handed); with M = 4 the fourth column keeps X1 in place.
// istat 0, kRotationBadShape (a shape other than 3 x 3 or 3 x 4; R the
// identity), kRotationShortAxis (an axis shorter than TOL).
inline constexpr int kRotationBadShape = -1;
inline constexpr int kRotationShortAxis = -2;
void ROTAXS(std::span<float> r, int n, int m, std::span<const float> x1, std::span<const float> x2, float tol,
            float angle, int& istat);
void ROTAXS(std::span<double> r, int n, int m, std::span<const double> x1, std::span<const double> x2, double tol,
            double angle, int& istat);

// Projection of P on the line through A and B: FOOT = T B + (1 - T) A and
// DIST the distance of FOOT from P (T 0 when A equals B).
void LINPRJ(std::span<const float> p, std::span<const float> a, std::span<const float> b, int n,
            std::span<float> foot, float& dist, float& t);
void LINPRJ(std::span<const double> p, std::span<const double> a, std::span<const double> b, int n,
            std::span<double> foot, double& dist, double& t);
// True when the lines P1-P2 and Q1-Q2 are parallel within ANGTOL radians.
// istat 0, or one of these when a line is not longer than LENTOL (then
// false):
inline constexpr int kParFirstShort = -1;
inline constexpr int kParSecondShort = -2;
inline constexpr int kParBothShort = -3;
bool LINPAR(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, float lentol, float angtol, int& istat);
// Parameters S and T of the closest points P1 + S (P2 - P1) and
// Q1 + T (Q2 - Q1) of two lines. istat 0, or one of these:
inline constexpr int kLinesParallel = -1;
inline constexpr int kLinesFirstShort = -2;
inline constexpr int kLinesSecondShort = -3;
inline constexpr int kLinesBothShort = -4;
void LINCL2(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, float lentol, float angtol, float& s, float& t, int& istat);
// LINCL2 with length tolerance 0.
void LINCLS(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, float angtol, float& s, float& t, int& istat);
// Closest points F1, F2 of two segments, their distance, and INSIDE true
// when both lie within their segments. istat as LINCL2.
void SEGCL2(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, float lentol, float angtol, std::span<float> f1,
            std::span<float> f2, float& dist, bool& inside, int& istat);
// SEGCL2 with length tolerance 0.
void SEGCLS(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, float angtol, std::span<float> f1, std::span<float> f2,
            float& dist, bool& inside, int& istat);

// --- 3-vectors as values -----------------------------------------------------------
//
// The vector routines above for 3-vectors held as std::array, with their
// result returned: the form for callers that compute with small vectors in
// expressions. Each is the routine named beside it, in the precision of its
// arguments.
namespace vec {

template <class Real>
using Vector3 = std::array<Real, 3>;

// A x B (VCROSS).
template <class Real>
Vector3<Real> cross(const Vector3<Real>& a, const Vector3<Real>& b) {
    Vector3<Real> v{};
    VCROSS(a, b, v);
    return v;
}
// A . B (VCDOTP).
template <class Real>
Real dot(const Vector3<Real>& a, const Vector3<Real>& b) {
    Real s{};
    VCDOTP(a, b, 3, s);
    return s;
}
// The length of A (VCLENG).
template <class Real>
Real length(const Vector3<Real>& a) {
    return VCLENG(3, a);
}
// The distance between A and B (VCDIST).
template <class Real>
Real distance(const Vector3<Real>& a, const Vector3<Real>& b) {
    return VCDIST(3, a, b);
}
// S A (VCSCAL).
template <class Real>
Vector3<Real> scaled(const Vector3<Real>& a, std::type_identity_t<Real> s) {
    Vector3<Real> b{};
    VCSCAL(a, s, 3, b);
    return b;
}
// A / length of A; A itself when its length is 0 (VCNORM).
template <class Real>
Vector3<Real> unit(const Vector3<Real>& a) {
    Vector3<Real> b{};
    VCNORM(a, 3, b);
    return b;
}

}  // namespace vec

// The library's version texts.
void VERSION_7(FixedText& name, FixedText& title, FixedText& version, FixedText& update, FixedText& notes,
               FixedText& date);

// --- kernels -------------------------------------------------------------------
//
// Single-precision kernels for column-major matrices with a leading
// dimension: element (i, j) of a matrix with leading dimension LD is word
// i + (j - 1) x LD (1-based). Matrix-vector accumulations, option-driven
// matrix products built on them, and the symmetric triple product.
//
// What holds:
//  - the four vector kernels sum over the columns in blocks (column 1 alone
//    when M is odd, then two columns when M mod 4 is 2 or 3, then blocks of
//    four), each block updating every Y(i) once in column order; a block
//    whose X values are all exactly zero is passed over, so that infinite or
//    undefined matrix entries in its columns never reach Y;
//  - dimensions of 0 or less change nothing;
//  - an array shorter than its dimensions, or a leading dimension below the
//    rows used, is a broken rule of the caller: the system-error stop naming
//    the routine.
//
// Y(i) += sum over j = 1..M of A(i, j) X(j), i = 1..N.
void MVPADD(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a);
// Y(i) -= sum over j = 1..M of A(i, j) X(j).
void MVPSUB(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a);
// Y(i) += sum over j = 1..M of A(j, i) X(j), i = 1..N (A is M x N).
void MTVADD(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a);
// Y(i) -= sum over j = 1..M of A(j, i) X(j).
void MTVSUB(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a);

// Options of MMPOPT and MTMOPT, for every column j of P: 1 clear and add,
// 2 add, -1 clear and subtract, -2 subtract; 10, 20, -10, -20 the same on
// rows j to the end only (lower triangle of a symmetric product); any other
// value does nothing.
//
// P (NRA x NCP) op A (NRA x NCA) B (NCA x NCP).
void MMPOPT(std::span<const float> a, int lda, int nra, int nca, std::span<const float> b, int ldb, int ncp,
            std::span<float> p, int ldp, int iopt);
// P (NCA x NCP) op transpose(A) (NCA x NRA) B (NRA x NCP).
void MTMOPT(std::span<const float> a, int lda, int nra, int nca, std::span<const float> b, int ldb, int ncp,
            std::span<float> p, int ldp, int iopt);
// P (N x N) := transpose(A) B A for A (M x N) and B (M x M); W is a work
// vector of M words. Only IOPT 1 does anything.
void MTBMPR(std::span<const float> a, int lda, int m, int n, std::span<const float> b, int ldb, std::span<float> w,
            std::span<float> p, int ldp, int iopt);

}  // namespace brx
