/*
 * Checks the vector, matrix, transformation and line routines against results worked out by hand,
 * in single and double precision, together with the forms in vec that return their result.
 * Matrices are flat arrays stored by columns; a 3 x 4 transformation keeps its rotation in the
 * first nine words and its translation in the last three. Status variables are often preset to a
 * value the call must not return, so that a status left unwritten shows up. Where one routine
 * feeds another, as the factors do the solver, the test also fixes the layout passed between them.
 */
#include "base/vecmat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <array>
#include <cmath>
#include <vector>

namespace brx {
namespace {

using V3 = std::array<float, 3>;
constexpr float kEps = 1e-5f;

// The call stops the program through the system-error report naming routine.
void expect_system_error(const std::function<void()>& call, const std::string& routine) {
    // The call runs in a child process, so its exit does not end the test program. Exit code 1 and
    // the routine name in the error output must both match; the text is taken as a regular
    // expression.
    EXPECT_EXIT(call(), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: " + routine);
}

void expect_near_all(std::span<const float> got, std::span<const float> want, float eps = kEps) {
    // The size check must come first, since the loop indexes both spans by the length of got. A
    // failure leaves this helper only; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], eps) << "word " << i + 1;
}

TEST(Vectors, ProductsLengthsAndNorms) {
    V3 a{1, 2, 3}, b{4, 5, 6}, v{};
    // The cross product is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    VCROSS(a, b, v);
    expect_near_all(v, V3{-3, 6, -3});
    VCROS2(a, b, v);
    expect_near_all(v, V3{-3, 6, -3});
    // This needs the inputs read before the first word is stored: with a[0] already -3 the second
    // word would become 3*4 + 3*6 = 30 instead of 6.
    VCROSS(a, b, a);  // result over an argument
    expect_near_all(a, V3{-3, 6, -3});
    float s = -1;
    VCDOTP(b, b, 3, s);
    EXPECT_FLOAT_EQ(s, 77.0f);
    // The variable still holds 77 here, so the 0 shows that an empty product is written and not
    // skipped.
    VCDOTP(b, b, 0, s);
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(VCLENG(3, V3{3, 4, 0}), 5.0f);
    // A negative length counts as no words and gives 0.
    EXPECT_EQ(VCLENG(-1, V3{3, 4, 0}), 0.0f);
    EXPECT_FLOAT_EQ(VCDIST(3, V3{1, 1, 1}, V3{1, 4, 5}), 5.0f);
    V3 n{};
    VCNORM(V3{0, 3, 4}, 3, n);
    expect_near_all(n, V3{0, 0.6f, 0.8f});
    // Dividing by the zero length would give NaN; the routine must pass the vector through
    // instead. n still holds the previous result, so the zeros must really be written.
    VCNORM(V3{0, 0, 0}, 3, n);  // zero vector returned unchanged
    expect_near_all(n, V3{0, 0, 0});
    VCSCAL(V3{1, -2, 3}, 2.0f, 3, n);
    expect_near_all(n, V3{2, -4, 6});
}

TEST(VectorsDeathTest, ShortArraysStop) {
    std::array<float, 2> shorty{};
    V3 v{};
    // Two words are too few for a cross product; below, the length 4 exceeds the three words of v.
    // In both cases the routine must stop before it reads past the end.
    expect_system_error([&] { VCROSS(shorty, v, v); }, "VCROSS");
    float s = 0;
    expect_system_error([&] { VCDOTP(v, v, 4, s); }, "VCDOTP");
}

TEST(Matrices, ColumnMajorProductUnitCopyScaleTranspose) {
    // A (2 x 3) = [1 2 3; 4 5 6], B (3 x 2) = [1 0; 0 1; 1 1].
    const std::vector<float> a{1, 4, 2, 5, 3, 6};
    // The product is [4 5; 10 11]: row 1 of A with column 1 of B gives 1*1 + 2*0 + 3*1 = 4. Stored
    // by columns that is 4, 10, 5, 11.
    const std::vector<float> b{1, 0, 1, 0, 1, 1};
    std::vector<float> p(4, -9);
    MXMULT(a, b, p, 2, 3, 2);
    expect_near_all(p, std::vector<float>{4, 10, 5, 11});
    std::vector<float> untouched(4, -9);
    // The inner dimension is 0, so a product formed as an empty sum would store zeros; the -9 must
    // survive.
    MXMULT(a, b, untouched, 2, 0, 2);  // dimension 0: nothing done
    expect_near_all(untouched, std::vector<float>(4, -9));

    // The fill of 7 shows that the zeros are written too. A 2 x 3 unit matrix has ones at words 1
    // and 4, and its third column is zero.
    std::vector<float> u(6, 7);
    MXUNIT(u, 2, 3);
    expect_near_all(u, std::vector<float>{1, 0, 0, 1, 0, 0});
    std::vector<float> c(6);
    MXCOPY(a, c, 2, 3);
    expect_near_all(c, a);
    MXSCAL(-1.0f, a, 2, 3, c);
    expect_near_all(c, std::vector<float>{-1, -4, -2, -5, -3, -6});
    std::vector<float> sq{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Transposes in place, so words must be exchanged in pairs, such as word 2 with word 4.
    MXTRSQ(sq, 3);
    expect_near_all(sq, std::vector<float>{1, 4, 7, 2, 5, 8, 3, 6, 9});
}

TEST(Matrices, InverseCases) {
    struct Case {
        const char* what;
        int n;
        std::vector<float> a;
        int istat;
        std::vector<float> inverse;
    };
    // Status 0 is success, -1 a dimension that is not positive and -2 a singular matrix. The
    // inverse is compared for status 0 only, so the refused cases leave it empty.
    const Case cases[] = {
        {"identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        // [2 1; 1 1] has the inverse [1 -1; -1 2]
        {"2 x 2", 2, {2, 1, 1, 1}, 0, {1, -1, -1, 2}},
        // needs a row exchange: [0 1; 1 0] is its own inverse
        {"zero first pivot", 2, {0, 1, 1, 0}, 0, {0, 1, 1, 0}},
        // [1 2; 2 4] is singular
        {"singular", 2, {1, 2, 2, 4}, -2, {}},
        {"zero", 1, {0}, -2, {}},
        {"no dimension", 0, {}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto nn = static_cast<std::size_t>(c.n * c.n);
        // The work area takes n * (n + 2) words, 8 for n = 2. For n = 0 the arrays are empty, so
        // the routine must return before it touches them.
        std::vector<float> inv(nn), work(static_cast<std::size_t>(c.n * (c.n + 2)));
        std::vector<int> ipiv(static_cast<std::size_t>(c.n));
        int istat = 99;
        MXINVS(c.a, c.n, inv, work, ipiv, istat);
        EXPECT_EQ(istat, c.istat);
        if (c.istat == 0) expect_near_all(inv, c.inverse);
    }
}

TEST(Matrices, InverseTimesMatrixIsIdentity) {
    const int n = 4;
    const std::vector<float> a{4, -2, 1, 3, 1, 5, -1, 0, 2, 0, 6, -3, -1, 2, 1, 7};
    std::vector<float> inv(16), work(24), p(16), id(16);
    std::vector<int> ipiv(4);
    int istat = -5;
    MXINVS(a, n, inv, work, ipiv, istat);
    ASSERT_EQ(istat, 0);
    // Multiplying back needs no inverse worked out by hand, and an error in any column of inv
    // shows up as a word away from the unit matrix.
    MXMULT(a, inv, p, n, n, n);
    MXUNIT(id, n, n);
    expect_near_all(p, id, 1e-5f);
}

TEST(Matrices, SolveWithFactorsKeepsUnknownsAtPivotPositions) {
    // [0 2; 3 1] x = [4; 5] gives x = (1, 2).
    std::vector<float> a{0, 3, 2, 1};
    std::vector<int> ipiv(2);
    int istat = -9;
    // The factors replace the matrix in a, and MXLUSV needs them together with ipiv, so this call
    // must come first and succeed.
    MXLUDC(a, ipiv, 2, istat);
    ASSERT_EQ(istat, 0);
    // Pivot rows count from 1. Column 1 is (0, 3), so row 2 is taken first and row 1 is left for
    // the second step.
    EXPECT_EQ(ipiv, (std::vector<int>{2, 1}));
    std::vector<float> x(2), b{4, 5};
    MXLUSV(a, ipiv, 2, x, b, istat);
    ASSERT_EQ(istat, 0);
    // The solution is not in natural order: unknown k stands at x[ipiv[k] - 1], so x holds (2, 1)
    // here. A caller that reads x straight through gets the unknowns exchanged.
    EXPECT_NEAR(x[static_cast<std::size_t>(ipiv[0] - 1)], 1.0f, kEps);
    EXPECT_NEAR(x[static_cast<std::size_t>(ipiv[1] - 1)], 2.0f, kEps);
}

TEST(Transformations, LocalAxesAndTheirInverse) {
    const V3 x1{1, 1, 0}, x2{1, 3, 0}, x3{0, 1, 0};
    std::array<float, 12> t{};
    int istat = -9;
    // X1 is the local origin, X1 to X2 gives the local x axis and X3 fixes the plane. The
    // translation is minus the rotated X1: the rows (0, 1, 0) and (-1, 0, 0) with (1, 1, 0) give 1
    // and -1, hence (-1, 1, 0).
    LOCAXS(x1, x2, x3, 1e-6f, t, istat);
    ASSERT_EQ(istat, 0);
    // Local x = global y, local z = y x (-x) = +z, local y = z x x = -x.
    // Rows of the rotation are the axes; stored by columns.
    expect_near_all(std::span<const float>(t).first(9), std::array<float, 9>{0, -1, 0, 1, 0, 0, 0, 0, 1});
    // X1 maps to the origin.
    expect_near_all(std::span<const float>(t).subspan(9), V3{-1, 1, 0});
    std::array<float, 12> inv{};
    TRINVS(t, inv);
    // The inverse maps the local origin back to X1.
    expect_near_all(std::span<const float>(inv).subspan(9), x1);
    // The inverse of a rotation is its transpose, so the words 2 and 4 have changed places.
    expect_near_all(std::span<const float>(inv).first(9), std::array<float, 9>{0, 1, 0, -1, 0, 0, 0, 0, 1});
}

TEST(Transformations, LocalAxesOfDegeneratePoints) {
    struct Case {
        const char* what;
        V3 x1, x2, x3;
    };
    // Three points that coincide in part or lie on one line span no plane, so no axes can be
    // formed. The status starts at 0, so an unreported failure would show.
    for (const Case& c : {Case{"in a line", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
                          Case{"x2 on x1", {1, 2, 3}, {1, 2, 3}, {0, 0, 0}},
                          Case{"x3 on x1", {1, 2, 3}, {0, 0, 0}, {1, 2, 3}}}) {
        std::array<float, 12> t{};
        int istat = 0;
        LOCAXS(c.x1, c.x2, c.x3, 1e-4f, t, istat);
        EXPECT_EQ(istat, -1) << c.what;
    }
}

TEST(Rotations, AboutAnAxisCases) {
    struct Case {
        const char* what;
        int n, m;
        V3 x1, x2;
        float angle;
        int istat;
        V3 point, image;  // point maps to image (shapes 3 x 3 and 3 x 4)
    };
    // The axis length must not matter, which the lengths 2 and 5 check. For the shifted axis, (2,
    // 0, 0) lies 1 from the line x = 1, and a quarter turn takes it to (1, 1, 0). A turn by 120
    // degrees about the diagonal moves the x axis onto the y axis.
    const Case cases[] = {
        {"z by 90", 3, 3, {0, 0, 0}, {0, 0, 1}, 90, 0, {1, 0, 0}, {0, 1, 0}},
        {"z by -90", 3, 3, {0, 0, 0}, {0, 0, 2}, -90, 0, {1, 0, 0}, {0, -1, 0}},
        {"x by 90", 3, 3, {0, 0, 0}, {5, 0, 0}, 90, 0, {0, 1, 0}, {0, 0, 1}},
        {"fixed point", 3, 4, {1, 0, 0}, {1, 0, 1}, 90, 0, {1, 0, 0}, {1, 0, 0}},
        {"shifted axis", 3, 4, {1, 0, 0}, {1, 0, 1}, 90, 0, {2, 0, 0}, {1, 1, 0}},
        {"axis 120 about diagonal", 3, 3, {0, 0, 0}, {1, 1, 1}, 120, 0, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> r(static_cast<std::size_t>(c.n * c.m), 9);
        int istat = 5;
        ROTAXS(r, c.n, c.m, c.x1, c.x2, 1e-6f, c.angle, istat);
        ASSERT_EQ(istat, c.istat);
        V3 img{};
        for (int i = 0; i < 3; ++i) {
            // Only the 3 x 4 shape has a translation, at words 10 to 12; for 3 x 3 reading there
            // would run past the nine words.
            double s = c.m == 4 ? r[static_cast<std::size_t>(9 + i)] : 0.0;
            // Element (i, j) stands at j * 3 + i, as the matrix is stored by columns.
            for (int j = 0; j < 3; ++j) s += r[static_cast<std::size_t>(j * 3 + i)] * c.point[static_cast<std::size_t>(j)];
            img[static_cast<std::size_t>(i)] = static_cast<float>(s);
        }
        expect_near_all(img, c.image, 1e-5f);
    }
}

TEST(Rotations, RefusedShapesAndShortAxes) {
    std::vector<float> r(4, 9);
    int istat = 0;
    // The 2 x 2 shape is refused, yet the matrix is still set to the unit matrix, so a caller that
    // ignores the status applies no rotation.
    ROTAXS(r, 2, 2, V3{0, 0, 0}, V3{0, 0, 1}, 0.0f, 90, istat);
    EXPECT_EQ(istat, -1);
    expect_near_all(r, std::vector<float>{1, 0, 0, 1});  // left the identity
    std::vector<float> r3(9, 9);
    // The axis is 0.5 long, below the tolerance of 1, and gives -2.
    ROTAXS(r3, 3, 3, V3{0, 0, 0}, V3{0, 0, 0.5f}, 1.0f, 90, istat);
    EXPECT_EQ(istat, -2);
    // A test for length < tolerance alone would let this through, since 0 < 0 is false, and the
    // division by the length would fill the matrix with NaN.
    ROTAXS(r3, 3, 3, V3{1, 1, 1}, V3{1, 1, 1}, 0.0f, 90, istat);  // zero axis, zero tolerance
    EXPECT_EQ(istat, -2);
    for (float w : r3) EXPECT_TRUE(std::isfinite(w));
}

TEST(Lines, ProjectionOnALine) {
    V3 foot{};
    float dist = -1, t = -1;
    // t is the position along A to B: (1, 1, 0) with (2, 0, 0) gives 2, divided by the squared
    // length 4 is 0.5.
    LINPRJ(V3{1, 1, 0}, V3{0, 0, 0}, V3{2, 0, 0}, 3, foot, dist, t);
    EXPECT_NEAR(t, 0.5f, kEps);
    expect_near_all(foot, V3{1, 0, 0});
    EXPECT_NEAR(dist, 1.0f, kEps);
    LINPRJ(V3{1, 1, 0}, V3{3, 3, 3}, V3{3, 3, 3}, 3, foot, dist, t);  // no line: the point A
    EXPECT_EQ(t, 0.0f);
    expect_near_all(foot, V3{3, 3, 3});
}

TEST(Lines, ParallelTestAndClosestPoints) {
    struct Case {
        const char* what;
        V3 p1, p2, q1, q2;
        float lentol, angtol;
        int par_istat;
        bool parallel;
        int istat;  // LINCL2
        float s, t;
    };
    // Positions refer to unbounded lines: in the skew case s = 3 reaches (3, 0, 0) and t = -1
    // reaches (3, 0, 5). LINPAR reports short lines as -1, -2 and -3; LINCL2 uses -1 for parallel
    // lines, so its codes for the same faults are one lower. Opposite directions count as
    // parallel.
    const Case cases[] = {
        {"crossing perpendicular", {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 0, 1e-3f, 0, false, 0, 0.5f, 0.5f},
        {"skew", {0, 0, 0}, {1, 0, 0}, {3, 2, 5}, {3, 4, 5}, 0, 1e-3f, 0, false, 0, 3.0f, -1.0f},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-3, 1, 0}, 0, 1e-3f, 0, true, -1, 0, 0},
        {"within angle tolerance", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1.01f, 0}, 0, 0.02f, 0, true, -1, 0, 0},
        {"first too short", {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, 0, 1e-3f, -1, false, -2, 0, 0},
        {"second too short", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1.05f, 0}, 0.1f, 1e-3f, -2, false, -3, 0, 0},
        {"both too short", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, 0, 1e-3f, -3, false, -4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int istat = 9;
        EXPECT_EQ(LINPAR(c.p1, c.p2, c.q1, c.q2, 3, c.lentol, c.angtol, istat), c.parallel);
        EXPECT_EQ(istat, c.par_istat);
        float s = 0, t = 0;
        LINCL2(c.p1, c.p2, c.q1, c.q2, 3, c.lentol, c.angtol, s, t, istat);
        ASSERT_EQ(istat, c.istat);
        // Without a solution the positions have no meaning, so they are compared for status 0
        // only.
        if (istat == 0) {
            EXPECT_NEAR(s, c.s, kEps);
            EXPECT_NEAR(t, c.t, kEps);
        }
        // LINCLS takes no length tolerance, so it can be held to the same status only where that
        // tolerance is 0.
        if (c.lentol == 0) {
            LINCLS(c.p1, c.p2, c.q1, c.q2, 3, c.angtol, s, t, istat);
            EXPECT_EQ(istat, c.istat);
        }
    }
}

TEST(Lines, ClosestPointsOfSegments) {
    V3 f1{}, f2{};
    float dist = -1;
    bool inside = false;
    int istat = 9;
    SEGCLS(V3{0, 0, 0}, V3{2, 0, 0}, V3{1, -1, 1}, V3{1, 1, 1}, 3, 1e-3f, f1, f2, dist, inside, istat);
    ASSERT_EQ(istat, 0);
    // Both closest points lie halfway along their segments, at (1, 0, 0) and (1, 0, 1), one apart
    // in z.
    EXPECT_TRUE(inside);
    expect_near_all(f1, V3{1, 0, 0});
    expect_near_all(f2, V3{1, 0, 1});
    EXPECT_NEAR(dist, 1.0f, kEps);
    // The lines cross outside the first segment.
    SEGCL2(V3{0, 0, 0}, V3{1, 0, 0}, V3{3, -1, 0}, V3{3, 1, 0}, 3, 0.0f, 1e-3f, f1, f2, dist, inside, istat);
    ASSERT_EQ(istat, 0);
    EXPECT_FALSE(inside);
    // The points are not clipped to the segments: (3, 0, 0) lies at three times the length of the
    // first one. The distance is therefore that of the lines, and inside tells whether it also
    // holds for the segments.
    expect_near_all(f1, V3{3, 0, 0});
    EXPECT_NEAR(dist, 0.0f, kEps);
    SEGCLS(V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 0}, V3{1, 1, 0}, 3, 1e-3f, f1, f2, dist, inside, istat);
    EXPECT_EQ(istat, -1);
}

// The double-precision twins: on values a float holds exactly they give the
// single-precision results, and they keep what a float would lose.
TEST(DoublePrecision, TwinsAgreeWithTheSingleRoutines) {
    using D3 = std::array<double, 3>;
    // Small whole numbers keep each product and sum exact in both precisions, so the results can
    // be compared for equality: the cross product is (27, 6, -13).
    const V3 af{1, 2, 3}, bf{4, -5, 6};
    const D3 ad{1, 2, 3}, bd{4, -5, 6};
    V3 vf{};
    D3 vd{};
    VCROSS(af, bf, vf);
    VCROSS(ad, bd, vd);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(vd[k], static_cast<double>(vf[k])) << k;
    float sf = 0;
    double sd = 0;
    VCDOTP(af, bf, 3, sf);
    VCDOTP(ad, bd, 3, sd);
    EXPECT_EQ(sd, static_cast<double>(sf));
    EXPECT_EQ(VCLENG(3, D3{2, 3, 6}), 7.0);
    EXPECT_EQ(VCDIST(3, D3{1, 1, 1}, D3{1, 4, 5}), 5.0);
    VCSCAL(ad, -2.0, 3, vd);
    EXPECT_EQ(vd, (D3{-2, -4, -6}));
    VCNORM(D3{0, 3, 4}, 3, vd);
    // Equality holds when each word is divided by the length 5; 3 times a rounded 1/5 would give
    // 0.6000000000000001.
    EXPECT_EQ(vd, (D3{0, 0.6, 0.8}));

    // A rotation by 90 degrees about z through (1, 0, 0), as a 3 x 4 matrix,
    // and a transformation with its inverse: as the single routines give them.
    std::array<float, 12> rf{};
    std::array<double, 12> rd{};
    int isf = -9, isd = -9;
    ROTAXS(rf, 3, 4, V3{1, 0, 0}, V3{1, 0, 1}, 1e-6f, 90.0f, isf);
    ROTAXS(rd, 3, 4, D3{1, 0, 0}, D3{1, 0, 1}, 1e-6, 90.0, isd);
    EXPECT_EQ(isf, 0);
    EXPECT_EQ(isd, 0);
    for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(rd[k], static_cast<double>(rf[k]), 1e-7) << k;
    std::array<double, 12> inv{};
    TRINVS(rd, inv);
    std::array<double, 3> back{};
    // The fourth word 1 brings in the translation column, so the 3 x 4 matrix can be applied as a
    // product with a 4 x 1 matrix. The result has three words, so the 1 is added again below
    // before the way back.
    const std::array<double, 4> p{2, 0, 0, 1};
    std::array<double, 3> turned{};
    MXMULT(rd, p, turned, 3, 4, 1);  // (2, 0, 0) turned about the axis: (1, 1, 0)
    EXPECT_NEAR(turned[0], 1.0, 1e-7);
    EXPECT_NEAR(turned[1], 1.0, 1e-7);
    const std::array<double, 4> t4{turned[0], turned[1], turned[2], 1};
    MXMULT(inv, t4, back, 3, 4, 1);
    EXPECT_NEAR(back[0], 2.0, 1e-12);
    EXPECT_NEAR(back[1], 0.0, 1e-12);
}

TEST(DoublePrecision, TwinsKeepWhatAFloatLoses) {
    using D3 = std::array<double, 3>;
    // 1e8 and 1e8 + 1 are one float apart of 8: the float distance is 0.
    EXPECT_EQ(VCDIST(3, D3{1e8, 0, 0}, D3{1e8 + 1, 0, 0}), 1.0);
    EXPECT_EQ(VCDIST(3, V3{1e8f, 0, 0}, V3{static_cast<float>(1e8 + 1), 0, 0}), 0.0f);
    D3 foot{};
    double dist = -1, t = -1;
    // From A the point is (1, 1, 0) away and B is (2, 0, 0) away, so t = 2 / 4 = 0.5. As floats
    // the offsets of 1 and 2 would vanish beside 1e8.
    LINPRJ(D3{1e8 + 1, 1, 0}, D3{1e8, 0, 0}, D3{1e8 + 2, 0, 0}, 3, foot, dist, t);
    EXPECT_EQ(foot, (D3{1e8 + 1, 0, 0}));
    EXPECT_EQ(t, 0.5);
    EXPECT_EQ(dist, 1.0);
}

// The value forms are the routines: the same results, returned.
TEST(VectorValues, AreTheRoutines) {
    const V3 a{1, 2, 3}, b{4, -5, 6};
    V3 v{};
    VCROSS(a, b, v);
    EXPECT_EQ(vec::cross(a, b), v);
    float s = 0;
    VCDOTP(a, b, 3, s);
    EXPECT_EQ(vec::dot(a, b), s);
    EXPECT_EQ(vec::length(a), VCLENG(3, a));
    EXPECT_EQ(vec::distance(a, b), VCDIST(3, a, b));
    VCNORM(a, 3, v);
    EXPECT_EQ(vec::unit(a), v);
    // The zero vector comes back as it is, as from VCNORM.
    EXPECT_EQ(vec::unit(V3{0, 0, 0}), (V3{0, 0, 0}));
    EXPECT_EQ(vec::scaled(a, 0.5f), (V3{0.5f, 1, 1.5f}));
    EXPECT_EQ(vec::scaled(std::array<double, 3>{1, 2, 3}, 2.0), (std::array<double, 3>{2, 4, 6}));
}

TEST(Vectors, VersionTexts) {
    FixedText name(20), title(255), version(20), update(20), notes(100), date(20);
    // Filled beforehand, so the blank found below shows that the routine clears it.
    update = "x";
    VERSION_7(name, title, version, update, notes, date);
    EXPECT_EQ(name, "NUMPAK");
    EXPECT_EQ(title, "QELS Mathematical Library");
    EXPECT_EQ(version, "5.3-10");
    EXPECT_TRUE(update.is_blank());
    // trimmed() keeps the blank before the one-digit day, so the expected text has it as well.
    EXPECT_EQ(date.trimmed(), " 6-APR-2011");
}

}  // namespace
}  // namespace brx
