// The number form of the RUVI interface: 1PE16.8 fields, four to a line,
// continuation lines behind eight blanks, exponents beyond 99 in the place
// of the letter.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "results/internal/series.h"

namespace brx::results {
namespace {

TEST(RuviLines, FieldsLinesAndThreeDigitExponents) {
    const std::array<double, 6> v = {1.0, -2.5e-7, 1.0e100, -1.234e-120, 0.0, 3781.0};
    const auto lines = ruvi_lines("GRESPON", v);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "GRESPON   1.00000000E+00 -2.50000000E-07  1.00000000+100 -1.23400000-120");
    EXPECT_EQ(lines[1], "          0.00000000E+00  3.78100000E+03");
    const std::array<double, 1> one = {1.0};
    EXPECT_EQ(ruvi_lines("IEND", one), std::vector<std::string>{"IEND      1.00000000E+00"});
}

// Wave direction keys in tenths of a degree from 18000: only a direction
// below -180 degrees is brought into the turn above -180; every other keeps
// its place, so 0 to 345 degrees sort as they are and 200 after 10.
TEST(RuviDirections, KeysKeepTheOrderOfTheDirections) {
    struct Row {
        double degrees;
        long long key;
    };
    const Row rows[] = {{0, 18000},    {10, 18100},   {200, 20000}, {345, 21450}, {-180, 16200},
                        {-190, 19700}, {-270, 18900}, {720, 25200}, {-540, 16200}};
    for (const Row& r : rows) EXPECT_EQ(direction_key(r.degrees * 6.2831855 / 360.0), r.key) << r.degrees;
    EXPECT_EQ(direction_key(1.0e12), std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace brx::results
