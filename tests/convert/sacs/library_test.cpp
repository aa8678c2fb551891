// The steel section library: the row form, the search order (first match
// wins), the centimetre tables' factor, names compared on seven columns,
// and a library section taken into a conversion scaled by its table's
// factor.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "convert/sacs/internal/section_rows.h"
#include "convert/sacs/sacs.h"
#include "platform/numedit.h"

namespace brx::sacs {
namespace {

TEST(Library, EveryRowHasTheFixedColumns) {
    const std::set<std::string> types = {"WF ", "WFC", "BOX", "CHL", "ANG"};
    int previous = 1;
    for (const detail::SectionRow& r : detail::kSectionRows) {
        ASSERT_EQ(r.row.size(), 71u) << r.row;
        EXPECT_GE(r.table, previous) << r.row;  // tables in search order
        previous = r.table;
        EXPECT_EQ(r.row.substr(7, 3), "   ") << r.row;
        EXPECT_TRUE(types.count(std::string(r.row.substr(10, 3)))) << r.row;
        EXPECT_EQ(r.row[43], ' ') << r.row;
        // Every number is blank or written with its decimal point, so that
        // the columns read without implied decimals.
        const int cols[][2] = {{14, 6}, {20, 8}, {28, 8}, {36, 8}, {45, 6}, {51, 5}, {56, 6}, {62, 5}, {67, 5}};
        for (const auto& c : cols) {
            std::string f;
            for (char ch : r.row.substr(static_cast<std::size_t>(c[0] - 1), static_cast<std::size_t>(c[1])))
                if (ch != ' ') f.push_back(ch);
            if (f.empty()) continue;
            EXPECT_NE(f.find('.'), std::string::npos) << r.row;
            double v = 0;
            EXPECT_EQ(numedit::read_real(f, v), 0) << r.row;
        }
    }
}

TEST(Library, LookupsFollowTheSearchOrder) {
    struct Case {
        const char* name;
        int found;
        int table;
        float factor;
    };
    const Case cases[] = {
        {"W14X311", 1, 2, 25.4f},   // also in table 12: the first match wins
        {"W10X17", 1, 2, 25.4f},    // table 2, not table 12
        {"HP14X11", 1, 3, 25.4f},   // HP14X117 cut to seven characters
        {"HP14X117", 1, 3, 25.4f},  // a longer name is compared on seven
        {"IPE80", 1, 10, 10.0f},    // centimetres: factor 10
        {"HEA100", 1, 5, 25.4f},   {"IPB000", 1, 7, 25.4f},  {"C15X50", 1, 8, 25.4f},
        {"L808018", 1, 9, 25.4f},  {"W44X285", 1, 1, 25.4f}, {"W36X300", 1, 1, 25.4f},  // table 1, not 12
        {"T080609", 1, 4, 25.4f},  {"356C634", 1, 6, 25.4f}, {"L101008", 1, 11, 10.0f},
        {"H100X50", 0, 0, 25.4f},  // no source: not in the library
        {"NOSUCH", 0, 0, 25.4f},
    };
    for (const Case& c : cases) {
        std::string row = "poison";
        int found = -7;
        float factor = 25.4f;
        SACSEC(c.name, row, found, factor);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(factor, c.factor) << c.name;
        EXPECT_EQ(library_table(c.name), c.table) << c.name;
        ASSERT_EQ(row.size(), 71u) << c.name;
        if (c.found == 1)
            EXPECT_EQ(row.substr(0, 7), (std::string(c.name).substr(0, 7) + "       ").substr(0, 7)) << c.name;
        else
            EXPECT_EQ(row, std::string(71, ' ')) << c.name;
    }
}

TEST(Library, TellingRowsReadAsThePublishedValues) {
    std::string row;
    int found = 0;
    float factor = 25.4f;
    SACSEC("IPE80", row, found, factor);
    ASSERT_EQ(found, 1);
    // IPE 80: b 4.6, tf 0.52, h 8.0, tw 0.38, r 0.5 cm; A 7.64 cm2.
    auto val = [&](int col, int w) {
        std::string f;
        for (char ch : row.substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(w)))
            if (ch != ' ') f.push_back(ch);
        double v = 0;
        EXPECT_EQ(numedit::read_real(f, v), 0) << f;
        return v;
    };
    EXPECT_EQ(row.substr(10, 3), "WF ");
    EXPECT_NEAR(val(14, 6), 7.64, 0.01);
    EXPECT_NEAR(val(45, 6), 4.6, 1e-9);
    EXPECT_NEAR(val(51, 5), 0.52, 1e-9);
    EXPECT_NEAR(val(56, 6), 8.0, 1e-9);
    EXPECT_NEAR(val(62, 5), 0.38, 1e-9);
    SACSEC("C15X50", row, found, factor);
    EXPECT_EQ(row.substr(10, 3), "CHL");
    EXPECT_NEAR(val(45, 6), 15.0, 1e-9);  // depth first
    SACSEC("L808018", row, found, factor);
    EXPECT_EQ(row.substr(10, 3), "ANG");
    EXPECT_NEAR(val(56, 6), 1.13, 0.01);  // thickness 1-1/8
}

// The rows the library documents are held exactly as documented, each
// table that documents one holds it, and W36X300 is the row of table 1.
TEST(Library, DocumentedRowsStandAsTheyAre) {
    const char* const rows[] = {
        "W44X285   WF 83.8  60.0    24600.0 490.0    11.81 1.77 44.02 1.0250.787",
        "T080609   BOX13.7  147.0   112.0   70.8     8.0   0.5626.0   0.562     ",
        "C15X50    CHL14.7  2.67    404.0   11.0     15.0  3.7160.716 0.65 0.798",
        "L808018   ANG16.7347.440647155.163440.77263 8.0   8.0  1.125 2.4112.411",
        "IPE80     WF 7.6434 .69767580.13761 8.48902    4.6  .52    8.  .38   .5",
        "356C634   WFC125.26329.79256610.2642359.529 16.6973.03118.6891.874.5984",
        "L101008   ANG15.514                            10.  10.    .8          ",
    };
    for (const char* want : rows) {
        std::string row;
        int found = 0;
        float factor = 25.4f;
        SACSEC(std::string(want).substr(0, 7), row, found, factor);
        EXPECT_EQ(found, 1) << want;
        EXPECT_EQ(row, want);
    }
    for (int table : {1, 4, 6, 8, 9, 10, 11}) EXPECT_GE(library_rows(table), 1) << "table " << table;
    std::string row;
    int found = 0;
    float factor = 25.4f;
    SACSEC("W36X300", row, found, factor);
    ASSERT_EQ(found, 1);
    auto field = [&](std::size_t from, std::size_t width) {
        std::string f = row.substr(from, width);
        f.erase(f.find_last_not_of(' ') + 1);
        double v = -1;
        EXPECT_EQ(numedit::read_real(f, v), 0) << row;
        return v;
    };
    EXPECT_DOUBLE_EQ(field(44, 6), 16.655);  // flange width
    EXPECT_DOUBLE_EQ(field(66, 5), 0.95);    // root radius
}

}  // namespace
}  // namespace brx::sacs
