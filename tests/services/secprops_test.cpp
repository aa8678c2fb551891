// Beam section properties: the shapes against values worked out by hand from
// the sections' parts (rectangles added with the parallel-axis rule, Bredt's
// formula for the closed box, the textbook shear centre of a channel), and
// degenerate sections that must leave the caller's values alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "services/services.h"

namespace brx {
namespace {

using Routine = std::function<int(std::span<const float>, std::span<float, kSectionValues>)>;

// Position (1-based, as the record lists them) and the expected value.
struct Expect {
    int pos;
    double value;
};

struct ShapeCase {
    const char* name;
    Routine routine;
    std::vector<float> dims;
    std::vector<Expect> expect;
};

constexpr float kPoison = 7.25f;

void check(const ShapeCase& c) {
    SectionProperties p;
    p.fill(kPoison);
    ASSERT_EQ(c.routine(c.dims, p), kSectionDone) << c.name;
    for (const Expect& e : c.expect) {
        const double tol = 2e-4 * std::max(1.0, std::fabs(e.value));
        EXPECT_NEAR(p[static_cast<std::size_t>(e.pos - 1)], e.value, tol) << c.name << " position " << e.pos;
    }
    for (float v : p) EXPECT_TRUE(std::isfinite(v)) << c.name;
}

TEST(SectionProperties, ShapesAgainstHandValues) {
    const double pi = 3.14159265358979;
    const std::vector<ShapeCase> cases = {
        // Pipe, outer diameter 1, wall 0.1: inner 0.8.
        {"pipe",
         SPPIPE,
         {0.0f, 1.0f, 0.1f, 1.0f, 1.0f},
         {{1, pi * 0.1 * 0.9},
          {2, pi * (1 - 0.4096) / 32},
          {3, pi * (1 - 0.4096) / 64},
          {4, pi * (1 - 0.4096) / 64},
          {5, 0.0},
          {6, pi * (1 - 0.4096) / 16},
          {7, pi * (1 - 0.4096) / 32},
          {13, (1 - 0.512) / 12},
          {9, 0.2 * (pi * (1 - 0.4096) / 64) / ((1 - 0.512) / 12)},
          {11, 0.0},
          {12, 0.0},
          {15, kPoison},
          {16, kPoison}}},
        // Rectangle 4 high, 2 wide as a bar with equal widths.
        {"bar rectangle",
         SPBARM,
         {4.0f, 2.0f, 2.0f, 1.0f, 1.0f},
         {{1, 8.0},
          {3, 2.0 * 64 / 12},
          {4, 4.0 * 8 / 12},
          {7, 2.0 * 64 / 12 / 2},
          {8, 4.0 * 8 / 12},
          {13, 4.0},
          {14, 2.0},
          {12, 0.0},
          {15, 1.0},
          {16, 2.0},
          // Torsion of a 2:1 rectangle, beta about 0.229.
          {2, 7.324},
          {6, 3.93763}}},
        // A square bar takes the fixed square factors.
        {"bar square", SPBARM, {2.0f, 2.0f, 2.0f, 1.0f, 1.0f}, {{1, 4.0}, {2, 0.141 * 16}, {6, 0.208 * 8}}},
        // I: height 10, flanges 6 x 1, web 1 (all thicknesses equal).
        {"I equal thicknesses",
         SPIORH,
         {10.0f, 1.0f, 6.0f, 1.0f, 6.0f, 1.0f, 1.0f, 1.0f},
         {{1, 20.0},
          {3, (6.0 * 1000 - 5.0 * 512) / 12},
          {4, 2 * 216.0 / 12 + 8.0 / 12},
          {7, (6.0 * 1000 - 5.0 * 512) / 12 / 5},
          {8, (2 * 216.0 / 12 + 8.0 / 12) / 3},
          {2, (6 - 1.2 + 6 + 8) / 3.0},
          {6, (6 - 1.2 + 6 + 8) / 3.0},
          {13, 6 * 4.5 + 4 * 2.0},
          {14, 10.0},
          {10, (6.0 * 1000 - 5.0 * 512) / 12 / 35},
          {12, 0.0},
          {15, 3.0},
          {16, 5.0}}},
        // The same with a web of 0.5 takes the 1.3 factor.
        {"I thin web",
         SPIORH,
         {10.0f, 0.5f, 6.0f, 1.0f, 6.0f, 1.0f, 1.0f, 1.0f},
         {{1, 16.0}, {3, (6.0 * 1000 - 5.5 * 512) / 12}, {2, 1.3 * 13 / 3}, {6, 1.3 * 13 / 3}, {16, 5.0}}},
        // Box 10 high, 6 wide, all walls 1: a 6 x 10 rectangle less 4 x 8.
        {"box",
         SPBOX,
         {10.0f, 1.0f, 1.0f, 1.0f, 6.0f, 1.0f, 1.0f},
         {{1, 28.0},
          {3, (6.0 * 1000 - 4.0 * 512) / 12},
          {4, (10.0 * 216 - 8.0 * 64) / 12},
          {7, (6.0 * 1000 - 4.0 * 512) / 12 / 5},
          {8, (10.0 * 216 - 8.0 * 64) / 12 / 3},
          // Bredt: 4 A^2 / sum(s / t) over the mid-line 9 x 5.
          {2, 4.0 * 45 * 45 / 28},
          {6, 14.0 * (4.0 * 45 * 45 / 28) / 45},
          {13, 6 * 4.5 + 2 * 4 * 2.0},
          {12, 0.0},
          {15, 3.0},
          {16, 5.0}}},
        // Channel 10 high, flanges 4 x 1, web 1, flanges towards +y.
        {"channel",
         SPCHAN,
         {10.0f, 1.0f, 4.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
         {{1, 16.0},
          {3, (4.0 * 1000 - 3.0 * 512) / 12},
          {4, 2 * (64.0 / 12 + 0.75 * 0.75 * 4) + 8.0 / 12 + 8 * 0.75 * 0.75},
          {7, 2 * (4.0 * 1000 - 3.0 * 512) / 12 / 10},
          {2, (8 + 8 - 2.6) / 3.0},
          // Shear centre behind the web: b'^2 h'^2 t / (4 Iy) from the web's mid-line.
          {11, -(0.75 + 3.5 * 3.5 * 81 / (4 * (4.0 * 1000 - 3.0 * 512) / 12))},
          {12, 0.0},
          {15, 1.25},
          {16, 5.0}}},
        {"channel turned",
         SPCHAN,
         {10.0f, 1.0f, 4.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f},
         {{11, 0.75 + 3.5 * 3.5 * 81 / (4 * (4.0 * 1000 - 3.0 * 512) / 12)}, {15, 2.75}}},
        // Angle 6 high, 4 wide, both legs 1, no fillet.
        {"angle",
         SPLSEC,
         {6.0f, 1.0f, 4.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
         {{1, 9.0},
          {3, 30.75},
          {4, 10.75},
          {5, -10.0},
          {7, 30.75 / (6 - 19.5 / 9)},
          {8, 10.75 / (4 - 10.5 / 9)},
          {2, 2.816895},
          {11, 0.5 - 10.5 / 9},
          {12, 0.5 - 19.5 / 9},
          {15, 10.5 / 9},
          {16, 19.5 / 9}}},
        {"angle turned",
         SPLSEC,
         {6.0f, 1.0f, 4.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f},
         {{5, 10.0}, {11, 10.5 / 9 - 0.5}, {15, 4 - 10.5 / 9}}},
        // Unsymmetric I given symmetric flanges matches the I section.
        {"unsymmetric I, symmetric",
         SPUSYI,
         {10.0f, 1.0f, 6.0f, 3.0f, 1.0f, 6.0f, 3.0f, 1.0f, 1.0f, 1.0f},
         {{1, 20.0},
          {3, (6.0 * 1000 - 5.0 * 512) / 12},
          {4, 2 * 216.0 / 12 + 8.0 / 12},
          {5, 0.0},
          {2, (6 - 2.6 + 6 + 8) / 3.0},
          {15, 3.0},
          {16, 5.0}}},
        // Top flange moved 1 towards +y: centroid y = 6 / 20.
        {"unsymmetric I, shifted top flange",
         SPUSYI,
         {10.0f, 1.0f, 6.0f, 4.0f, 1.0f, 6.0f, 3.0f, 1.0f, 1.0f, 1.0f},
         {{1, 20.0},
          {3, (6.0 * 1000 - 5.0 * 512) / 12},
          // Iyz: top flange 6 at (0.7, 4.5), bottom 6 at (-0.3, -4.5), web 8 at (-0.3, 0).
          {5, 6 * 0.7 * 4.5 + 6 * -0.3 * -4.5},
          {16, 5.0}}},
    };
    for (const ShapeCase& c : cases) check(c);
}

// A zero width, thickness or height: a status, and the caller's array as it
// was (no Inf or NaN stored).
TEST(SectionProperties, DegenerateSectionsLeaveTheValues) {
    struct Row {
        const char* name;
        Routine routine;
        std::vector<float> dims;
        int status;
    };
    const std::vector<Row> rows = {
        {"pipe of no diameter", SPPIPE, {0, 0, 0, 1, 1}, kSectionDegenerate},
        {"bar of no height", SPBARM, {0, 2, 2, 1, 1}, kSectionDegenerate},
        {"bar of no width", SPBARM, {4, 0, 0, 1, 1}, kSectionDegenerate},
        {"I of nothing", SPIORH, {0, 0, 0, 0, 0, 0, 1, 1}, kSectionDegenerate},
        {"box with a flange of no thickness", SPBOX, {10, 1, 0, 1, 6, 1, 1}, kSectionDegenerate},
        {"channel with flanges of no thickness", SPCHAN, {10, 1, 4, 0, 1, 1, 0, 0}, kSectionDegenerate},
        {"angle with a web of no thickness", SPLSEC, {6, 0, 4, 1, 1, 1, 0, 0}, kSectionDegenerate},
        {"unsymmetric I of nothing", SPUSYI, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, kSectionDegenerate},
        {"pipe, too few values", SPPIPE, {0, 1, 0.1f, 1}, kSectionShortInput},
        {"unsymmetric I, too few values", SPUSYI, {10, 1, 6, 3, 1, 6, 3, 1, 1}, kSectionShortInput},
    };
    for (const Row& r : rows) {
        SectionProperties p;
        p.fill(kPoison);
        EXPECT_EQ(r.routine(r.dims, p), r.status) << r.name;
        for (float v : p) EXPECT_EQ(v, kPoison) << r.name;
    }
}

}  // namespace
}  // namespace brx
