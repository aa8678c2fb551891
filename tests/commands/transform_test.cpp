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

// The node lists re-sequenced by class: the new position i takes the old
// node of the table's i-th entry (the old nodes here are 101, 102, ...).
TEST(TransformElements, NodeListsResequencedByClass) {
    struct Row {
        int type;
        int n;
        int cls;
        std::vector<int> order;  // old positions, from 1
    };
    const std::vector<Row> rows = {
        {23, 3, kTwoDimClass, {1, 3, 2}},
        {28, 8, kTwoDimClass, {1, 3, 5, 7, 2, 4, 6, 8}},
        {26, 6, kKeepOrderClass, {1, 2, 3, 4, 5, 6}},
        {31, 10, kThreeDimClass, {1, 3, 5, 10, 2, 4, 6, 7, 8, 9}},
        {30, 15, kThreeDimClass, {1, 3, 5, 10, 12, 14, 2, 4, 6, 7, 8, 9, 11, 13, 15}},
        {120, 20, kThreeDimClass, {1, 3, 5, 7, 13, 15, 17, 19, 2, 4, 6, 8, 9, 10, 11, 12, 14, 16, 18, 20}},
        {38, 12, kTransitionClass, {1, 5, 7, 9, 10, 2, 6, 8, 3, 11, 12, 4}},
        {37, 15, kTransitionClass, {1, 7, 11, 4, 9, 14, 2, 12, 6, 5, 8, 15, 3, 13, 10}},
        {36, 18, kTransitionClass, {1, 9, 4, 6, 12, 15, 17, 2, 3, 5, 7, 8, 10, 11, 13, 14, 16, 18}},
        {15, 2, kKeepOrderClass, {1, 2}},
        {16, 2, kNoSequenceClass, {1, 2}},  // a spring: no class, no message
    };
    for (const Row& r : rows) {
        std::vector<int> nodes;
        for (int k = 1; k <= r.n; ++k) nodes.push_back(100 + k);
        EXPECT_EQ(CHGSEQ(r.type, 7, r.n, nodes), r.cls) << "type " << r.type;
        ASSERT_EQ(nodes.size(), r.order.size());
        for (std::size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(nodes[i], 100 + r.order[i]) << "type " << r.type << " position " << i + 1;
    }
}

TEST(TransformElements, TypesNormalised) {
    struct Row {
        int type, ntype, nnodes;
        bool changed;
    };
    const Row rows[] = {{100, 20, 20, true}, {163, 20, 20, true}, {61, 28, 8, true}, {24, 24, 4, false}};
    for (const Row& r : rows) {
        int nnodes = -99;
        bool changed = !r.changed;
        EXPECT_EQ(TRETYP(r.type, nnodes, changed), r.ntype) << r.type;
        EXPECT_EQ(nnodes, r.nnodes) << r.type;
        EXPECT_EQ(changed, r.changed) << r.type;
    }
}

}  // namespace
}  // namespace brx::commands
