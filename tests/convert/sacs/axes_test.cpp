// A member's local axes turned by its chord angle (ROTMEM): the turn the
// member axes step (MEMAXS) applies, worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "convert/sacs/internal/model.h"

namespace brx::sacs::detail {
namespace {

TEST(MemberAxes, ChordAngleTurnsYAndZAboutX) {
    struct Case {
        double angle;
        std::array<double, 3> y, z;  // after the turn of y = (0, 1, 0), z = (0, 0, 1)
    };
    const double c30 = std::cos(30.0 * 3.1415927 / 180.0), s30 = std::sin(30.0 * 3.1415927 / 180.0);
    const Case cases[] = {
        {0.0, {0, 1, 0}, {0, 0, 1}},
        {90.0, {0, 0, 1}, {0, -1, 0}},  // y becomes the former z, z the former -y
        {-90.0, {0, 0, -1}, {0, 1, 0}},
        {30.0, {0, c30, s30}, {0, -s30, c30}},
    };
    for (const Case& c : cases) {
        std::array<double, 3> y{0, 1, 0}, z{0, 0, 1};
        ROTMEM(c.angle, y, z);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(y[k], c.y[k], 1e-7) << c.angle << " y" << k;
            EXPECT_NEAR(z[k], c.z[k], 1e-7) << c.angle << " z" << k;
        }
    }
}

TEST(MemberAxes, ChordAngleKeepsTheAxesAtRightAngles) {
    // Axes of a member in no particular direction stay unit and orthogonal.
    std::array<double, 3> y{-0.6, 0.8, 0.0}, z{-0.0, 0.0, 1.0};
    ROTMEM(37.5, y, z);
    EXPECT_NEAR(y[0] * y[0] + y[1] * y[1] + y[2] * y[2], 1.0, 1e-12);
    EXPECT_NEAR(z[0] * z[0] + z[1] * z[1] + z[2] * z[2], 1.0, 1e-12);
    EXPECT_NEAR(y[0] * z[0] + y[1] * z[1] + y[2] * z[2], 0.0, 1e-12);
}

}  // namespace
}  // namespace brx::sacs::detail
