// CONVERT takes each value of a card by its meaning (layout.h): a row a
// small model, its edit, the exit code a batch run gives, and the record,
// message or account line expected. Values outside their meaning are
// refused at their card, a member load on a rigid offset is moved to its
// element's end, cards after the END card are counted lost, and the
// messages name what they are about, a flood of them cut after ten.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "convert/sacs/sacs.h"
#include "services/account.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/sacs/model_fixture.h"

namespace brx::sacs {
namespace {

using test::card;

struct Converted {
    int exit = -1;                    // as a batch run of the conversion alone ends
    std::string screen;               // flowed
    std::vector<test::Record> loads;  // the BELOAD1 records
    std::vector<test::Record> fem, cmb;
};

// The screen as one line: a line the message width cut (at " &", on in
// "& ") joined, every run of blanks and line ends one blank.
std::string flowed(const std::string& text) {
    std::string joined;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t cut = text.find(" &\n", at);
        const std::size_t on = cut == std::string::npos ? std::string::npos : text.find("& ", cut + 3);
        if (on == std::string::npos || text.find_first_not_of(' ', cut + 3) != on) {
            joined += text.substr(at);
            break;
        }
        joined += text.substr(at, cut - at);
        at = on + 2;
    }
    std::string out;
    for (char c : joined) {
        if (c == '\n') c = ' ';
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    }
    return out;
}

Converted convert(const std::vector<std::string>& model, Dialect d) {
    brx::test::TempDir dir(true);
    CommandLoopState& s = command_loop_state();
    s.failed = false;
    s.conversions_failed = 0;
    s.conversions_with_losses = 0;
    ConvertRequest rq;
    rq.dialect = d;
    const test::Conversion c = test::convert_model_in(dir, model, rq);
    Converted r{c.status != kConversionDone || s.failed ? 1
                : s.conversions_with_losses > 0         ? 3
                                                        : 0,
                flowed(c.screen),
                {},
                {},
                {}};
    if (c.status == kConversionDone) {
        r.fem = test::records(dir.file("T1.FEM"));
        r.cmb = test::records(dir.file("m.CMB"));
        r.loads = test::named(r.fem, "BELOAD1");
    }
    s.failed = false;
    s.conversions_failed = 0;
    s.conversions_with_losses = 0;
    return r;
}

// The small model (members 101-102, 10 m on X, group BM1) with the card
// beginning with PREFIX replaced by WITH (more cards after it when WITH
// holds several), CARDS before END, and AFTER behind END.
std::vector<std::string> edited(const std::string& prefix, const std::vector<std::string>& with,
                                const std::vector<std::string>& cards = {},
                                const std::vector<std::string>& after = {}) {
    std::vector<std::string> m = test::small_model(cards);
    for (std::size_t k = 0; k < m.size(); ++k)
        if (!prefix.empty() && m[k].starts_with(prefix)) {
            m.erase(m.begin() + static_cast<std::ptrdiff_t>(k));
            m.insert(m.begin() + static_cast<std::ptrdiff_t>(k), with.begin(), with.end());
            break;
        }
    m.insert(m.end(), after.begin(), after.end());
    return m;
}

// Member 101-102 with rigid offsets of 0.5 m at both ends, inward: its
// element runs from 500 mm to 9500 mm.
const std::vector<std::string> kOffsetMember = {
    card({{1, "MEMBER"}, {7, "1"}, {8, " 101"}, {12, " 102"}, {17, "BM1"}}),
    card({{1, "MEMBER"}, {8, "OFFSETS"}, {36, "  50.0"}, {54, " -50.0"}}),
};

// A load case of one uniform member load on 101-102: position, intensity
// and length (m, kN/m) in their F7.2 fields.
std::vector<std::string> unif(const std::string& at, const std::string& length) {
    return {card({{1, "LOAD"}}), card({{1, "LOADCN"}, {7, "1"}}),
            card({{1, "LOAD"},
                  {6, "Z"},
                  {8, " 101"},
                  {12, " 102"},
                  {17, at},
                  {24, "  -2.00"},
                  {31, length},
                  {38, "  -2.00"},
                  {61, "GLOB"},
                  {66, "UNIF"}})};
}

// A plate of its own properties (thickness THICK, cm) or of a plate group
// P01 given by PGRUP (thickness PTHICK).
// NU, when given, is the Poisson's ratio, DENSITY the plate group's density.
std::vector<std::string> plate(const std::string& thick, const std::string& nu = "") {
    return {card({{1, "PLATE"}}),
            card({{1, "PLATE"},
                  {7, "P001"},
                  {12, " 101"},
                  {16, " 102"},
                  {20, " 103"},
                  {33, thick},
                  {48, "  21.00"},
                  {55, nu},
                  {60, "35.50"},
                  {70, " 7.85"}}),
            card({{1, "JOINT"}, {7, " 103"}, {19, "  10.00"}})};
}
std::vector<std::string> pgrup(const std::string& thick, const std::string& nu = "",
                               const std::string& density = " 7.85000") {
    return {card({{1, "PGRUP"}}),
            card({{1, "PGRUP"}, {7, "P01"}, {11, thick}, {18, "  21.0"}, {24, nu}, {30, "  35.5"}, {73, density}}),
            card({{1, "PLATE"}}),
            card({{1, "PLATE"}, {7, "P001"}, {12, " 101"}, {16, " 102"}, {20, " 103"}, {28, "P01"}}),
            card({{1, "JOINT"}, {7, " 103"}, {19, "  10.00"}})};
}

// Twelve members whose ends name no joint, in a model of lettered joints
// (their names shifted a column: every end is looked up and missed).
std::vector<std::string> shifted() {
    std::vector<std::string> m = test::small_model();
    for (std::string& c : m) {
        if (c.starts_with("JOINT  101")) c.replace(6, 4, "  A1");
        if (c.starts_with("JOINT  102")) c.replace(6, 4, "  B2");
        if (c.starts_with("MEMBER  101")) c = card({{1, "MEMBER"}, {8, "  A1"}, {12, "  B2"}, {17, "BM1"}});
    }
    for (int k = 1; k <= 12; ++k)
        m.insert(m.end() - 1, card({{1, "MEMBER"}, {9, "  A" + std::to_string(k)}, {13, " B2"}, {17, "BM1"}}));
    return m;
}

// A BELOAD1 record expected: its distances from the element's ends and
// its intensities in Z (mm, N/mm), and whether it is a patch (a
// concentrated load) or a distributed load.
struct Beam {
    double type, l1, l2, q1, q2;
};

TEST(Meanings, EachValueIsTakenByItsMeaning) {
    const auto bm1 = [](const std::string& e, const std::string& density) {
        return card({{1, "GRUP"}, {6, "BM1"}, {10, "W1"}, {31, e}, {36, " 8.00"}, {41, "35.50"}, {71, density}});
    };
    const std::string thick_wall = card({{1, "GRUP"},
                                         {6, "BRC"},
                                         {18, " 10.00"},
                                         {24, " 6.000"},
                                         {31, "21.00"},
                                         {36, " 8.00"},
                                         {41, "35.50"},
                                         {71, "  7.85"}});
    std::vector<std::string> loads_after_end = test::small_model();
    for (const std::string& c : unif("   1.00", "   2.00")) loads_after_end.push_back(c);
    struct Row {
        const char* what;
        std::vector<std::string> model;
        int exit;
        std::vector<std::string> said;  // lines of the screen (messages, account lines)
        std::vector<Beam> loads = {};
    };
    const Row rows[] = {
        // Before: BELOAD1 from -500 mm (outside its element), exit 0.
        {"a load on a rigid offset",
         edited("MEMBER  101", kOffsetMember, unif("   0.00", "   0.30")),
         0,
         {"member load on a rigid offset, moved to the end of its element:",
          "load case 1 (1), line 1: UNIF from 0 mm over 300 mm from joint 101;"},
         {{2, 2.25, 8907.75, -600.0 / 90, -600.0 / 90}}},
        // Before: -500 and -500 mm, exit 0. The part on each offset goes to
        // its end of the element: no force is lost.
        {"a load over the whole member with offsets",
         edited("MEMBER  101", kOffsetMember, unif("   0.00", "   0.00")),
         0,
         {"member load parts moved off rigid offsets"},
         {{1, 0, 0, -2, -2},
          {2, 2.25, 8907.75, -1000.0 / 90, -1000.0 / 90},
          {2, 8907.75, 2.25, -1000.0 / 90, -1000.0 / 90}}},
        // Before: MISOSEL with E < 0, exit 0.
        {"a negative modulus",
         edited("GRUP BM1", {bm1("-20.0", "  7.85")}),
         1,
         {" ERROR - GRUP card at line 5: elastic modulus is -20: it must be above 0:"}},
        {"a negative density",
         edited("GRUP BM1", {bm1("21.00", " -7.85")}),
         1,
         {" ERROR - GRUP card at line 5: density is -7.85: it must be 0 or above:"}},
        {"a negative plate thickness",
         test::small_model(plate("  -1.50")),
         1,
         {" ERROR - PLATE card at line 12: thickness is -1.5: it must be above 0:"}},
        // Before: GELTH 0, exit 0.
        {"a plate group without its thickness",
         test::small_model(pgrup("      ")),
         1,
         {" ERROR - PGRUP card at line 12: thickness is blank: it must be above 0:"}},
        {"a tube wall thicker than its radius",
         test::small_model({thick_wall}),
         1,
         {" ERROR - GRUP card at line 11: wall thickness 6 is more than half the outer diameter 10:"}},
        // Before: every load and combination dropped, exit 0.
        {"the load section after the END card",
         loads_after_end,
         3,
         {" WARNING - 3 cards after the END card at line 11 not read: the model ends at its END card.",
          "cards, cards after the END card"}},
        // Before: 24 messages 53, one a missed end.
        {"ends that name no joint",
         shifted(),
         1,
         {" ERROR -     14 further member ends name no joint (coordinates not found)"}},
        // Before: " ERROR - GRUP NOT FOUND, BM2" alone.
        {"a member of no group",
         edited("MEMBER  101", {card({{1, "MEMBER"}, {8, " 101"}, {12, " 102"}, {17, "BM2"}})}),
         1,
         {"the grup of member 1, from joint 101 to joint 102, in its MEMBER card at line 7"}},
        // Before: " ERROR - SACS units not currently handled" alone.
        {"units of no kind",
         edited("OPTIONS", {card({{1, "OPTIONS"}, {14, "XX"}})}),
         1,
         {"units XX of the OPTIONS card at line 1:"}},
        // Before: "has no END card ... the file is cut short".
        {"an empty file", {}, 1, {" ERROR - The model file is empty: it holds no card, not even its END card."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Converted r = convert(row.model, Dialect::kSacs);
        EXPECT_EQ(r.exit, row.exit) << r.screen;
        for (const std::string& said : row.said) EXPECT_NE(r.screen.find(flowed(said)), std::string::npos) << said;
        EXPECT_EQ(r.loads.size(), row.loads.size()) << r.screen;
        if (r.loads.size() != row.loads.size()) continue;
        for (std::size_t k = 0; k < row.loads.size(); ++k) {
            const Beam& b = row.loads[k];
            test::expect_values(r.loads[k], {1, b.type, 0, 0, 1, b.l1, b.l2, 6, 0, 0, 0, b.q1, 0, 0, b.q2, 0},
                                "BELOAD1 " + std::to_string(k + 1));
        }
    }
}

// GRUP BM1 of section SECTION with elastic modulus 21 and shear modulus G
// (thousands of kN/cm2).
std::string bm1_of(const std::string& section, const std::string& g) {
    return card({{1, "GRUP"}, {6, "BM1"}, {10, section}, {31, "21.00"}, {36, g}, {41, "35.50"}, {71, "  7.85"}});
}

// A value expected in an output: value V (from 0) of record K (from 0) of
// those named RECORD in the .FEM file (in the .CMB file where CMB).
struct Value {
    const char* record;
    int k, v;
    double x;
    bool cmb = false;
};

// Every value a card gives and the converter reads is written, or counted
// lost in the account: a row a small model, its edit, the exit code, what
// the screen says and the values written. Before, each row ended with exit
// 0 and the value replaced or dropped without a word.
TEST(Meanings, EachValueReadIsWrittenOrCountedLost) {
    struct Row {
        const char* what;
        std::vector<std::string> model;
        int exit;
        std::vector<std::string> said;
        std::vector<Value> values;
    };
    // The cards of the table, and the table: a card, a case a line.
    // clang-format off
    // A load case of a joint load of 10 kN in X on 102.
    const std::vector<std::string> load_case = {
        card({{1, "LOAD"}}), card({{1, "LOADCN"}, {7, "1"}}),
        card({{1, "LOAD"}, {6, "X"}, {8, " 102"}, {17, "  10.00"}, {61, "GLOB"}, {66, "JOIN"}})};
    std::vector<std::string> small_combination = load_case;  // of 0.05 per cent of it
    small_combination.push_back(card({{1, "LDCOMB"}}));
    small_combination.push_back(card({{1, "LDCOMB"}, {8, "  1"}, {11, "   0.05"}, {19, " 1"}}));
    std::vector<std::string> wave_depth = load_case;  // and a wave of value 4 given
    wave_depth.push_back(card({{1, "WAVE"}}));
    wave_depth.push_back(card({{1, "WAVE"}, {5, "1.00"}, {9, "STOK"}, {13, " 10.00"}, {19, " 80.00"},
                               {25, " 12.00"}, {51, "D"}, {52, "  30.00"}, {65, "  36"}, {69, "MM"}}));
    // Tubes of 30 cm and 10 cm: the first of its area and second moments
    // (J, Iy, Iz), the second of an area beyond its disc.
    const std::string tube = card({{1, "SECT"}, {6, "T1"}, {16, "TUB"}, {19, "  50.0"}, {25, "  4000.0"},
                                   {33, "  2000.0"}, {41, "  2500.0"}, {50, "  30.0"}, {56, " 0.60"}});
    const std::string small_tube =
        card({{1, "SECT"}, {6, "T1"}, {16, "TUB"}, {19, "  90.0"}, {50, "  10.0"}, {56, " 0.60"}});
    const std::string wf_with_area = card({{1, "SECT"}, {6, "W1"}, {16, "WF"}, {19, "  90.0"}, {50, "  30.0"},
                                           {56, " 2.00"}, {61, "  60.0"}, {67, " 1.20"}});
    const std::string cone = card({{1, "SECT"}, {6, "C1"}, {16, "CON"}, {50, "  30.0"}, {56, " 1.00"}, {61, "  40.0"}});
    const std::string value5 =
        card({{1, "GRUP"}, {6, "BM1"}, {10, "W1"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {65, "0.500"}});
    // The group's material: E 21 and G 8 give the Poisson's ratio
    // 21 / (2 x 8) - 1 = 0.3125; a plate's of the same E, yield stress and
    // density but another ratio is a material of its own. Before, every
    // row ended with exit 0: MISOSEL of ratio 0.3 for all, the values of
    // the others dropped or replaced.
    // A table: a case a line.
    const Row rows[] = {
        {"a plate group's Poisson's ratio", test::small_model(pgrup("  2.00", "  0.25")), 0, {},
         {{"MISOSEL", 0, 2, 0.3125}, {"MISOSEL", 1, 2, 0.25}, {"GELREF1", 1, 1, 2}}},
        {"a plate's own Poisson's ratio", test::small_model(plate("  1.50", " 0.20")), 0, {},
         {{"MISOSEL", 1, 2, 0.2}, {"GELREF1", 1, 1, 2}}},
        {"a blank Poisson's ratio", test::small_model(pgrup("  2.00")), 0,
         {"a Poisson's ratio", "steel's defaults used (see the check file)"}, {{"MISOSEL", 1, 2, 0.3}}},
        {"a group's shear modulus", edited("GRUP BM1", {bm1_of("W1", " 8.40")}), 0, {}, {{"MISOSEL", 0, 2, 0.25}}},
        {"a shear modulus below a third of the elastic modulus", edited("GRUP BM1", {bm1_of("W1", " 6.00")}), 3,
         {"materials, shear moduli", "below a third of its elastic modulus"}, {{"MISOSEL", 0, 2, 0.5}}},
        {"a plate group's density below 1", test::small_model(pgrup("  2.00", "   0.3", " 0.50000")), 3,
         {"materials, plate group densities", "a SACS PGRUP density below 1 is taken as 0"}, {{"MISOSEL", 1, 3, 0}}},
        {"a tube's second moments", edited("GRUP BM1", {bm1_of("T1", " 8.00")}, {tube}), 0, {},
         {{"GBEAMG", 1, 3, 4.0e7}, {"GBEAMG", 1, 4, 2.0e7}, {"GBEAMG", 1, 5, 2.5e7}, {"GBEAMG", 1, 8, 2.0e7 / 150}}},
        {"a tube's area beyond its disc", edited("GRUP BM1", {bm1_of("T1", " 8.00")}, {small_tube}), 3,
         {"properties, tube areas", "more than the tube's disc"}, {{"GPIPE", 0, 3, 1.0}}},
        {"the properties on the SECT card of an I section", edited("SECT W1", {wf_with_area}), 3,
         {"properties, section properties of SECT cards"}, {}},
        {"a cone", test::small_model({cone}), 3,
         {"properties, cone tapers", "a cone is written as a tube of its mean diameter"}, {}},
        {"a wave's value 4", test::small_model(wave_depth), 3, {"loads, wave values 4 and 7"}, {}},
        {"a group's value 5", edited("GRUP BM1", {value5}), 0,
         {"cards, GRUP values 4 and 5", "design data of a group"}, {}},
        {"a combination factor below 0.1 per cent", test::small_model(small_combination), 0, {},
         {{"BNLOAD", 0, 6, 5, true}}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Converted r = convert(row.model, Dialect::kSacs);
        EXPECT_EQ(r.exit, row.exit) << r.screen;
        for (const std::string& said : row.said) EXPECT_NE(r.screen.find(flowed(said)), std::string::npos) << said;
        for (const Value& v : row.values) {
            const auto named = test::named(v.cmb ? r.cmb : r.fem, v.record);
            const auto k = static_cast<std::size_t>(v.k), at = static_cast<std::size_t>(v.v);
            if (named.size() <= k || named[k].v.size() <= at) {
                ADD_FAILURE() << v.record << " " << v.k + 1 << " not written" << r.screen;
                continue;
            }
            EXPECT_NEAR(named[k].v[at], v.x, 1.0e-6 * std::max(1.0, std::abs(v.x)))
                << v.record << " " << v.k + 1 << " value " << v.v + 1;
        }
    }
}

// README says what a StruCAD model of comments alone does: it converts with
// its END card; without it, it is cut short as any model is.
TEST(Meanings, ReadmeSaysAModelOfCommentsNeedsItsEndCard) {
    std::string flowed;
    for (const std::string& l :
         brx::test::read_lines((brx::test::data_dir().parent_path().parent_path() / "README.md").string()))
        for (char c : l + " ")
            if (c != ' ' || flowed.empty() || flowed.back() != ' ') flowed += c;
    EXPECT_NE(flowed.find("A StruCAD model of comments alone and its END card converts"), std::string::npos);
    const Converted ended = convert({"* a model still to be made", "END"}, Dialect::kStrucad);
    EXPECT_EQ(ended.exit, 0) << ended.screen;
    const Converted cut = convert({"* a model still to be made"}, Dialect::kStrucad);
    EXPECT_EQ(cut.exit, 1) << cut.screen;
    EXPECT_NE(cut.screen.find("ERROR - The model file has no END card: it ends at line 1 without one,"),
              std::string::npos)
        << cut.screen;
}

}  // namespace
}  // namespace brx::sacs
