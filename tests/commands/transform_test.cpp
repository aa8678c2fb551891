// The stress transformation's pieces: local axes from three points and the
// tensor turned into them, against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "commands/internal/transform.h"

namespace brx::commands {
namespace {

TEST(TransformAxes, FromThreePoints) {
    struct Row {
        const char* what;
        Point3 x1, x2, x3;
        bool ok;
        Matrix3 axes;  // columns x, y, z
    };
    const Row rows[] = {
        {"global", {0, 0, 0}, {2, 0, 0}, {0, 3, 0}, true, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"x' on Y, y' toward X", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, true, {0, 1, 0, 1, 0, 0, 0, 0, -1}},
        // Cylinder axis along Z through (1, 1, 0), a point at (1, 3, 0):
        // x the axis, y the radius, z = x cross radius.
        {"cylinder", {1, 1, 0}, {1, 1, 2}, {1, 3, 0}, true, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
        {"x' and y' the same axis", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, false, {}},
        {"a point on the axis", {0, 0, 0}, {0, 0, 1}, {0, 0, 5}, false, {}},
    };
    for (const Row& r : rows) {
        Matrix3 m{};
        ASSERT_EQ(local_axes(r.x1, r.x2, r.x3, 1.0e-5f, m), r.ok) << r.what;
        if (!r.ok) continue;
        for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(m[k], r.axes[k], 1e-6) << r.what << " word " << k;
    }
}

TEST(TransformTensor, TurnedByHand) {
    const float c = std::sqrt(0.5f);
    struct Row {
        const char* what;
        Matrix3 q;  // new axes as columns
        std::vector<int> codes;
        std::vector<float> values;
        std::vector<float> expect;
    };
    const std::vector<Row> rows = {
        {"90 degrees about z",
         {0, 1, 0, -1, 0, 0, 0, 0, 1},
         {1, 2, 3, 4, 5, 6},
         {10, 20, 30, 5, 1, 2},
         {20, 10, 30, -5, 2, -1}},
        {"45 degrees about z",
         {c, c, 0, -c, c, 0, 0, 0, 1},
         {1, 2, 3, 4, 5, 6},
         {10, 20, 30, 5, 0, 0},
         {20, 10, 30, 5, 0, 0}},
        // A definition in another order, without TAUYZ, with the
        // cylindrical names standing for SIGXX, SIGYY and TAUXZ.
        {"cylindrical codes",
         {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {26, 24, 3, 25, 4},
         {20, 10, 30, 1, 5},
         {10, 20, 30, 5, 1, 0}},
    };
    for (const Row& r : rows) {
        std::vector<float> out;
        const std::vector<Matrix3> q = {r.q};
        TRTENS(1, r.codes, false, q, r.values, out);
        ASSERT_EQ(out.size(), 6u) << r.what;
        for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(out[k], r.expect[k], 1e-4) << r.what << " component " << k;
    }
    // Complex: real and imaginary parts side by side, each turned; two points.
    std::vector<float> out;
    const std::vector<Matrix3> q = {Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}, Matrix3{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    const std::vector<float> values = {10, 1, 20, 2, 30, 3, 5, 0.5f, 0, 0, 0, 0,
                                       10, 1, 20, 2, 30, 3, 5, 0.5f, 0, 0, 0, 0};
    TRTENS(2, std::vector<int>{1, 2, 3, 4, 5, 6}, true, q, values, out);
    const std::vector<float> expect = {10, 1, 20, 2, 30, 3, 5,  0.5f,  0, 0, 0, 0,
                                       20, 2, 10, 1, 30, 3, -5, -0.5f, 0, 0, 0, 0};
    ASSERT_EQ(out.size(), expect.size());
    for (std::size_t k = 0; k < expect.size(); ++k) EXPECT_NEAR(out[k], expect[k], 1e-5) << k;
}

}  // namespace
}  // namespace brx::commands
