// The steel section library: the row form, the search order (first match
// wins), the centimetre tables' factor, names compared on seven columns,
// and a library section taken into a conversion scaled by its table's
// factor; and, against the published tables the rows are made from, that
// no row they give is left out and the rows hold their values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "convert/sacs/internal/section_rows.h"
#include "convert/sacs/sacs.h"
#include "platform/numedit.h"
#include "tests/support/test_support.h"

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

// ---- Against the published section tables ---------------------------------------------------

// The folder of the published section tables (../shared/data/sections
// beside the repository), or empty when it is not there.
std::filesystem::path section_tables() {
    const std::filesystem::path src = brx::test::data_dir().parent_path().parent_path();
    for (const auto& p : {src / "../shared/data/sections", src / "../../shared/data/sections"})
        if (std::filesystem::is_directory(p)) return p;
    return {};
}

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> out;
    std::string f;
    std::istringstream in(s);
    while (std::getline(in, f, by)) out.push_back(f);
    if (!s.empty() && s.back() == by) out.emplace_back();
    return out;
}

// A size of an AISC designation in inches: "8", "3-1/2", "9/16", "1-1/8".
double inches(const std::string& t) {
    auto fraction = [](const std::string& f) {
        const std::size_t slash = f.find('/');
        return slash == std::string::npos ? std::stod(f)
                                          : std::stod(f.substr(0, slash)) / std::stod(f.substr(slash + 1));
    };
    const std::size_t dash = t.find('-');
    return dash == std::string::npos ? fraction(t) : fraction(t.substr(0, dash)) + fraction(t.substr(dash + 1));
}

// The library name of an AISC designation by the library's naming rules
// (empty for a shape the library has no name for): W, M, S, HP, C and MC
// cut to seven characters, a weight's decimals to one digit without its
// point (C15X33.9 is C15X339); tubes T and angles L as two two-digit sizes
// (a half as digit 5, a quarter 2, three quarters 7) and the thickness in
// sixteenths.
std::string aisc_name(const std::string& label, const std::string& kind) {
    if (kind == "W" || kind == "M" || kind == "S" || kind == "HP" || kind == "C" || kind == "MC") {
        const std::size_t x = label.rfind('X');
        std::string weight = label.substr(x + 1);
        if (const std::size_t dot = weight.find('.'); dot != std::string::npos)
            weight = weight.substr(0, dot) + weight.substr(dot + 1, 1);
        return (label.substr(0, x + 1) + weight).substr(0, 7);
    }
    if (kind != "HSS" && kind != "L") return {};
    const std::vector<std::string> parts = split(label.substr(kind.size()), 'X');
    if (parts.size() != 3 || label.find('.') != std::string::npos) return {};
    const double a = inches(parts[0]), b = inches(parts[1]), t = inches(parts[2]);
    if (a >= 10 && kind == "L") return {};
    auto size = [&](double v) {
        if (v >= 100) return std::string();
        const int whole = static_cast<int>(v);
        const int tenth = static_cast<int>((v - whole) * 10 + 1e-9);
        char buf[8];
        if (kind == "HSS" && tenth == 0)
            std::snprintf(buf, sizeof buf, "%02d", whole);
        else
            std::snprintf(buf, sizeof buf, "%d%d", whole, tenth);
        return std::string(buf);
    };
    if (b >= 10 && kind == "L") return {};
    char thick[8];
    std::snprintf(thick, sizeof thick, "%02d", static_cast<int>(std::lround(t * 16)));
    const std::string sa = size(a), sb = size(b);
    if (sa.size() != 2 || sb.size() != 2) return {};
    return (kind == "HSS" ? "T" : "L") + sa + sb + thick;
}

// The rows README.md says the library leaves out, by name.
std::set<std::string> left_out(int& count) {
    const std::filesystem::path readme = brx::test::data_dir().parent_path().parent_path() / "README.md";
    std::set<std::string> names;
    count = 0;
    const std::regex line(R"(^- Table (\d+) \((\d+)\): (.*)$)");
    for (const std::string& l : brx::test::read_lines(readme.string())) {
        std::smatch m;
        if (!std::regex_match(l, m, line)) continue;
        count += std::stoi(m[2]);
        for (std::string name : split(m[3], ',')) {
            name.erase(0, name.find_first_not_of(' '));
            names.insert(name);
        }
    }
    return names;
}

// Every row of a published, permissively licensed table that the library
// has a name for is in the library, and README.md's list of the rows left
// out accounts for all the others.
TEST(Library, NoRowThePublishedTablesGiveIsLeftOut) {
    int listed = 0;
    const std::set<std::string> missing = left_out(listed);
    EXPECT_EQ(listed + static_cast<int>(std::size(detail::kSectionRows)), 1855);
    const std::filesystem::path tables = section_tables();
    if (tables.empty()) GTEST_SKIP() << "no published section tables beside the repository";

    const std::vector<std::string> csv = brx::test::read_lines((tables / "aisc-csv/v15.0/Shapes-US.csv").string());
    ASSERT_GT(csv.size(), 2000u);
    const std::vector<std::string> head = split(csv[0], ',');
    std::map<std::string, std::size_t> col;
    for (std::size_t k = 0; k < head.size(); ++k) col[head[k]] = k;
    int named = 0;
    for (std::size_t i = 1; i < csv.size(); ++i) {
        const std::vector<std::string> f = split(csv[i], ',');
        if (f.size() < head.size()) continue;
        const std::string name = aisc_name(f[col["AISC_Manual_Label"]], f[col["Type"]]);
        if (name.empty()) continue;
        // A name may stand in two tables for two shapes (W10X17 of table 2
        // and of table 14): the library must return it, not leave it out.
        const int table = library_table(name);
        EXPECT_TRUE(table != 0 || missing.count(name) == 0)
            << name << " (" << f[col["AISC_Manual_Label"]] << ") is published";
        if (table == 0) continue;
        ++named;
        // The area of the row the library returns is the published one (the
        // documented rows stand as they are).
        if (name == "W44X285" || name == "T080609" || name == "C15X50" || name == "L808018") continue;
        std::string row;
        int found = 0;
        float factor = 25.4f;
        SACSEC(name, row, found, factor);
        std::string area = row.substr(13, 6);
        area.erase(std::remove(area.begin(), area.end(), ' '), area.end());
        double v = 0;
        ASSERT_EQ(numedit::read_real(area, v), 0) << row;
        EXPECT_NEAR(v, std::stod(f[col["A"]]), 0.005 * v + 0.01) << name;
    }
    EXPECT_GE(named, 700);

    std::ifstream json((tables / "eurocodepy/i_profiles_euro.json").string());
    const std::string text((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
    const std::regex section(R"re("Section"\s*:\s*"(HE[ABM]|IPE)(\d+)")re");
    int european = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), section); it != std::sregex_iterator(); ++it) {
        const std::string family = (*it)[1], size = (*it)[2];
        ++european;
        std::vector<std::string> names = {family + size};
        if (family != "IPE") {
            const char letter = family[2];
            names.push_back("HE" + size + letter);
            names.push_back((letter == 'A'   ? "IPBL"
                             : letter == 'M' ? "IPBV"
                                             : "IPB") +
                            (size == "1000" ? std::string("000") : size));
        }
        for (const std::string& n : names)
            EXPECT_TRUE(library_table(n) != 0 || missing.count(n) == 0) << n << " is published";
    }
    EXPECT_EQ(european, 90);
}

}  // namespace
}  // namespace brx::sacs
