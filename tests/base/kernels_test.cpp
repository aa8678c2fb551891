#include "base/vecmat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <cmath>
#include <limits>
#include <vector>

namespace brx {
namespace {

using Vec = std::vector<float>;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void expect_near_all(const Vec& got, const Vec& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "word " << i + 1;
}

// A (3 x 2, leading dimension 4; row 4 is padding) = [1 2; 3 4; 5 6].
const Vec kA{1, 3, 5, 99, 2, 4, 6, 99};

// The call stops the program through the system-error report naming routine.
void expect_system_error(const std::function<void()>& call, const std::string& routine) {
    EXPECT_EXIT(call(), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: " + routine);
}

TEST(Kernels, MatrixVectorAccumulations) {
    struct Case {
        const char* what;
        void (*fn)(int, std::span<float>, int, int, std::span<const float>, std::span<const float>);
        int n, m;
        Vec x, want;
    };
    const Case cases[] = {
        {"A x added", MVPADD, 3, 2, {1, 1}, {13, 17, 21}},
        {"A x subtracted", MVPSUB, 3, 2, {1, 1}, {7, 3, -1}},
        {"A' x added", MTVADD, 2, 3, {1, 0, 1}, {16, 18}},
        {"A' x subtracted", MTVSUB, 2, 3, {1, 0, 1}, {4, 2}},
        {"no columns", MVPADD, 3, 0, {1, 1}, {10, 10, 10}},
    };
    for (const Case& c : cases) {
        Vec y(static_cast<std::size_t>(c.n), 10.0f);
        c.fn(c.n, y, c.m, 4, c.x, kA);
        SCOPED_TRACE(c.what);
        expect_near_all(y, c.want);
    }
}

TEST(Kernels, ZeroBlockOfXKeepsInfinitiesOut) {
    // Seven columns: blocks {1}, {2, 3}, {4 .. 7}. Columns 2, 3 hold infinities
    // and NaN, and their X values are zero: those columns are passed over.
    const int m = 7;
    Vec a(static_cast<std::size_t>(m), 1.0f);  // 1 x 7, leading dimension 1
    a[1] = kInf;
    a[2] = kNaN;
    Vec x{1, 0, 0, 1, 1, 1, 1};
    Vec y{0};
    MVPADD(1, y, m, 1, x, a);
    EXPECT_EQ(y[0], 5.0f);
    // Within a used block a zero X does not hide an infinity.
    x = {1, 0, 1, 1, 1, 1, 1};
    y = {0};
    MVPADD(1, y, m, 1, x, a);
    EXPECT_TRUE(std::isnan(y[0]));
    // An undefined X value makes its block count.
    x = {1, kNaN, 0, 0, 0, 0, 0};
    a = Vec(7, 1.0f);
    y = {0};
    MVPADD(1, y, m, 1, x, a);
    EXPECT_TRUE(std::isnan(y[0]));
}

TEST(Kernels, BlockOrderOfTheSums) {
    // Single precision makes the order visible: with 1e8 first, the small
    // terms of one block vanish one at a time; the order is column 1 alone,
    // then pairs and quadruples, each block summed from the left.
    const Vec a{1e8f, 2, 2, 2, 2};  // 1 x 5
    const Vec x{1, 1, 1, 1, 1};
    Vec y{0};
    MVPADD(1, y, 5, 1, x, a);
    EXPECT_EQ(y[0], 1e8f);  // (((1e8 + 2) + 2) + 2) + 2: each 2 is below half a unit
    const Vec b{2, 2, 2, 2, 1e8f};
    y = {0};
    MVPADD(1, y, 5, 1, x, b);
    EXPECT_EQ(y[0], 100000008.0f);  // 2, then ((2 + 2) + 2) + 1e8
}

TEST(Kernels, ProductOptions) {
    // A (2 x 2) = [1 2; 3 4], B (2 x 2) = [1 0; 1 1]: A B = [3 2; 7 4], A' B = [4 3; 6 4].
    const Vec a{1, 3, 2, 4};
    const Vec b{1, 1, 0, 1};
    struct Case {
        int iopt;
        bool transposed;
        Vec want;  // P starts as all 1
    };
    const Case cases[] = {
        {1, false, {3, 7, 2, 4}},   {2, false, {4, 8, 3, 5}},     {-1, false, {-3, -7, -2, -4}},
        {-2, false, {-2, -6, -1, -3}}, {10, false, {3, 7, 1, 4}},   {20, false, {4, 8, 1, 5}},
        {-10, false, {-3, -7, 1, -4}}, {-20, false, {-2, -6, 1, -3}}, {3, false, {1, 1, 1, 1}},
        {0, false, {1, 1, 1, 1}},   {1, true, {4, 6, 3, 4}},      {10, true, {4, 6, 1, 4}},
        {-2, true, {-3, -5, -2, -3}}, {99, true, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Vec p(4, 1.0f);
        if (c.transposed) {
            MTMOPT(a, 2, 2, 2, b, 2, 2, p, 2, c.iopt);
        } else {
            MMPOPT(a, 2, 2, 2, b, 2, 2, p, 2, c.iopt);
        }
        SCOPED_TRACE(testing::Message() << "option " << c.iopt << (c.transposed ? " transposed" : ""));
        expect_near_all(p, c.want);
    }
}

TEST(Kernels, RectangularProductsWithLeadingDimensions) {
    // A (3 x 2, ld 4) = [1 2; 3 4; 5 6], B (2 x 1, ld 3) = [1; 2]; A B = [5; 11; 17].
    const Vec b{1, 2, 99};
    Vec p{0, 0, 0, 7};
    MMPOPT(kA, 4, 3, 2, b, 3, 1, p, 4, 1);
    expect_near_all(p, Vec{5, 11, 17, 7});
    // A' (2 x 3) times C (3 x 1) = [1; 1; 1]: [9; 12].
    const Vec c{1, 1, 1};
    Vec q{0, 0};
    MTMOPT(kA, 4, 3, 2, c, 3, 1, q, 2, 1);
    expect_near_all(q, Vec{9, 12});
}

TEST(Kernels, SymmetricTripleProduct) {
    // A (2 x 2) = [1 2; 0 1], B = [2 1; 1 3]: A' B A = [2 5; 5 15].
    const Vec a{1, 0, 2, 1};
    const Vec b{2, 1, 1, 3};
    Vec w(2, 9.0f);
    Vec p(4, -1.0f);
    MTBMPR(a, 2, 2, 2, b, 2, w, p, 2, 1);
    expect_near_all(p, Vec{2, 5, 5, 15});
    Vec untouched(4, -1.0f);
    MTBMPR(a, 2, 2, 2, b, 2, w, untouched, 2, 2);  // only option 1 does anything
    expect_near_all(untouched, Vec(4, -1.0f));
    MTBMPR(a, 2, 0, 2, b, 2, w, untouched, 2, 1);  // M = 0
    expect_near_all(untouched, Vec(4, -1.0f));
}

TEST(KernelsDeathTest, ShortArraysAndLeadingDimensionsStop) {
    Vec y(3);
    expect_system_error([&] { MVPADD(3, y, 2, 2, Vec{1, 1}, kA); }, "MVPADD");  // ld below rows
    expect_system_error([&] { MTVSUB(3, y, 3, 4, Vec{1, 1, 1}, kA); }, "MTVSUB");  // A too short
    Vec p(3);
    expect_system_error([&] { MMPOPT(kA, 4, 3, 2, Vec{1, 2}, 2, 1, p, 2, 1); }, "MMPOPT");
}

}  // namespace
}  // namespace brx
