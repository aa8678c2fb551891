// What CONVERT checks of a model's values before it writes them: a GRUP,
// PGRUP or PLATE card that leaves its material blank takes steel's values,
// said on the check file; a member load outside its member is refused and
// counted lost; a model file without its END card is cut short; a joint
// not found is named with what named it, a load without its member names
// the load.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/sacs/internal/model.h"
#include "convert/sacs/sacs.h"
#include "platform/recio.h"
#include "services/account.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/sacs/model_fixture.h"

namespace brx::sacs {
namespace {

using test::card;

struct Converted {
    int status = -99;
    std::string screen, chk;
    std::vector<test::Record> fem;
    AccountVerdict verdict = AccountVerdict::kClean;
};

Converted convert(const std::vector<std::string>& model, Dialect d = Dialect::kSacs) {
    brx::test::TempDir dir(true);
    ConvertRequest rq;
    rq.dialect = d;
    const test::Conversion c = test::convert_model_in(dir, model, rq);
    Converted r{c.status, c.screen, brx::test::read_file(dir.file("m.CHK")), {}, current_account().verdict()};
    if (c.status == kConversionDone) r.fem = test::records(dir.file("T1.FEM"));
    CommandLoopState& s = command_loop_state();
    s.failed = false;
    s.conversions_failed = 0;
    s.conversions_with_losses = 0;
    return r;
}

// The small model with the card beginning with PREFIX replaced by WITH, and
// CARDS added before END.
std::vector<std::string> replaced(const std::string& prefix, const std::string& with,
                                  const std::vector<std::string>& cards = {}) {
    std::vector<std::string> m = test::small_model(cards);
    for (std::string& c : m)
        if (c.starts_with(prefix)) {
            c = with;
            break;
        }
    return m;
}

// A tube group given by its diameter and wall alone: no moduli, no yield
// stress, no density.
const std::string kBareTube = "GRUP BRC          50.00 1.250";

// A GRUP, PGRUP or PLATE card that leaves its elastic modulus, yield stress
// or density blank takes steel's values in the model's units (the member
// density of the LDOPT card where it gives one), and the check file names
// the card and the values. Before, a SACS card wrote a material of modulus,
// density and yield stress 0 with exit 0; a StruCAD one took its defaults
// without a word.
TEST(Checks, BlankMaterialFieldsTakeSteelsValuesAndTheCheckFileSaysSo) {
    const double ksi = 4448.22 / (25.4 * 25.4);  // N/mm2
    struct Case {
        const char* what;
        std::vector<std::string> model;
        Dialect dialect;
        double e, fy, density;  // the last material, N/mm2 and t/mm3
        const char* chk;        // the first line on the check file
        const char* values;     // the values taken, as the check file lists them
    };
    const std::string ldopt = card({{1, "LDOPT"}, {17, "    1.03"}, {25, "    8.00"}, {53, "MN"}});
    const Case cases[] = {
        {"SACS metric GRUP", test::small_model({kBareTube}), Dialect::kSacs, 210000.0, 230.0, 7.854e-9,
         "Warning: GRUP card of grup BRC: blank fields take their defaults (in the model's units):",
         "elastic modulus 21, shear modulus 8, yield stress 23, density 7.854"},
        {"SACS metric GRUP, the member density of LDOPT", test::small_model({ldopt, kBareTube}), Dialect::kSacs,
         210000.0, 230.0, 8.0e-9, "Warning: GRUP card of grup BRC: blank fields take their defaults",
         "elastic modulus 21, shear modulus 8, yield stress 23, density 8"},
        {"SACS English GRUP", replaced("OPTIONS", card({{1, "OPTIONS"}, {14, "EN"}}), {kBareTube}), Dialect::kSacs,
         29000.0 * ksi, 36.0 * ksi, 490.0 * 1.60185e-11,
         "Warning: GRUP card of grup BRC: blank fields take their defaults",
         "elastic modulus 29, shear modulus 11.6, yield stress 36, density 490"},
        {"SACS PGRUP", test::small_model({card({{1, "PGRUP"}}), card({{1, "PGRUP"}, {7, "P01"}, {11, " 2.000"}})}),
         Dialect::kSacs, 210000.0, 230.0, 7.854e-9,
         "Warning: PGRUP card of plate grup P01: blank fields take their defaults",
         "elastic modulus 21, Poisson's ratio 0.3, yield stress 23, density 7.854"},
        {"StruCAD metric GRUP",
         {card({{1, "UNIT"}, {5, "I"}, {7, "M"}}), card({{1, "JOINT"}, {7, " 101"}}),
          card({{1, "JOINT"}, {7, " 102"}, {12, "  10.00"}}),
          card({{1, "MEMBER"}, {8, " 101"}, {12, " 102"}, {17, "BRC"}}), kBareTube, "END"},
         Dialect::kStrucad,
         210000.0,
         230.0,
         7.854e-9,
         "Warning: GRUP card of grup BRC: blank fields take their defaults",
         "elastic modulus 2.1, shear modulus 0.8, yield stress 2300, density 7854"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Converted r = convert(c.model, c.dialect);
        ASSERT_EQ(r.status, kConversionDone) << r.screen;
        const auto mats = test::named(r.fem, "MISOSEL");
        ASSERT_FALSE(mats.empty());
        const test::Record& last = mats.back();
        ASSERT_EQ(last.v.size(), 8u);
        EXPECT_NEAR(last.v[1], c.e, 1.0e-5 * c.e);
        EXPECT_NEAR(last.v[7], c.fy, 1.0e-5 * c.fy);
        EXPECT_NEAR(last.v[3], c.density, 1.0e-5 * c.density);
        EXPECT_NE(r.chk.find(c.chk), std::string::npos) << r.chk;
        EXPECT_NE(r.chk.find(c.values), std::string::npos) << r.chk;
        EXPECT_NE(r.screen.find("defaults used (see the check file)"), std::string::npos) << r.screen;
        EXPECT_NE(r.verdict, AccountVerdict::kLost) << r.screen;
    }
    // A card that gives its values takes none.
    const Converted given = convert(test::small_model());
    ASSERT_EQ(given.status, kConversionDone) << given.screen;
    EXPECT_EQ(given.chk.find("take their defaults"), std::string::npos) << given.chk;
}

// A member load line: KIND ("CONC", "UNIF") on the joints A B with the
// values V1 to V4 (F7.2 fields, blank when empty).
std::string member_load(const std::string& a, const std::string& b, const std::string& kind, const std::string& v1,
                        const std::string& v2, const std::string& v3 = "", const std::string& v4 = "") {
    return card(
        {{1, "LOAD"}, {6, "Z"}, {8, a}, {12, b}, {17, v1}, {24, v2}, {31, v3}, {38, v4}, {61, "GLOB"}, {66, kind}});
}

// A member load that lies outside its member (a position below 0 or past
// its end, a length that runs past its end, a negative length) is refused:
// no BELOAD1 for it, counted lost in the account, and the check file and
// the screen name the load (its case and line) and the member. A load that
// ends at the member's end, or lies past it by less than the cards'
// resolution, is kept. Before, such loads were written with negative or
// moved distances, and the account called them carried.
TEST(Checks, AMemberLoadOutsideItsMemberIsRefusedAndCountedLost) {
    struct Case {
        const char* what;
        std::string line;
        bool refused;
        double l1, l2;  // the BELOAD1 distances of a load kept (mm)
    };
    const Case cases[] = {
        {"UNIF from 8 m over 5 m", member_load(" 101", " 102", "UNIF", "   8.00", "  -2.00", "   5.00", "  -2.00"),
         true, 0, 0},
        {"CONC at -5 m", member_load(" 101", " 102", "CONC", "  -5.00", "  10.00"), true, 0, 0},
        {"CONC at 12 m, given from end B", member_load(" 102", " 101", "CONC", "  12.00", "  10.00"), true, 0, 0},
        {"UNIF of a negative length", member_load(" 101", " 102", "UNIF", "   4.00", "  -2.00", "  -3.00"), true, 0, 0},
        {"UNIF from -1 m", member_load(" 101", " 102", "UNIF", "  -1.00", "  -2.00", "   3.00"), true, 0, 0},
        {"UNIF from 5 m to the end", member_load(" 101", " 102", "UNIF", "   5.00", "  -2.00", "   5.00"), false, 5000,
         0},
        {"UNIF over the whole member", member_load(" 101", " 102", "UNIF", "", "  -2.00"), false, 0, 0},
        {"CONC at the end", member_load(" 101", " 102", "CONC", "  10.00", "  10.00"), false, 9897.5, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Converted r = convert(test::small_model({card({{1, "LOAD"}}), card({{1, "LOADCN"}, {7, "1"}}), c.line}));
        ASSERT_EQ(r.status, kConversionDone) << r.screen;
        const auto loads = test::named(r.fem, "BELOAD1");
        const AccountEntry* e = current_account().entry(AccountKind::kLoads, "member loads");
        ASSERT_NE(e, nullptr) << r.screen;
        EXPECT_EQ(current_account().unbalanced(), 0) << r.screen;
        if (!c.refused) {
            ASSERT_EQ(loads.size(), 1u) << r.screen;
            EXPECT_NEAR(loads[0].v[5], c.l1, 1.0e-6 * 10000) << r.screen;
            EXPECT_NEAR(loads[0].v[6], c.l2, 1.0e-6 * 10000) << r.screen;
            EXPECT_EQ(e->carried, 1) << r.screen;
            EXPECT_NE(r.verdict, AccountVerdict::kLost) << r.screen;
            continue;
        }
        EXPECT_TRUE(loads.empty()) << r.screen;
        EXPECT_EQ(e->carried, 0) << r.screen;
        ASSERT_EQ(e->left.size(), 1u) << r.screen;
        EXPECT_EQ(e->left[0].harm, Harm::kLost);
        EXPECT_NE(e->left[0].reason.find("outside its member"), std::string::npos) << e->left[0].reason;
        EXPECT_EQ(r.verdict, AccountVerdict::kLost) << r.screen;
        EXPECT_NE(r.chk.find("Warning: Load on member not transferred, outside its member:"), std::string::npos)
            << r.chk;
        // The load as its card gives it, the member as its card does.
        EXPECT_NE(r.chk.find("Member: " + c.line.substr(7, 8) + " Loadcase:  1 Line:  1"), std::string::npos) << r.chk;
        EXPECT_NE(r.screen.find("member load outside its member, not transferred:"), std::string::npos) << r.screen;
        EXPECT_NE(r.screen.find("load case 1 (1), line 1: " + c.line.substr(65, 4)), std::string::npos) << r.screen;
        EXPECT_NE(r.screen.find("member 1, from joint 101 to joint 102, 10000 mm long"), std::string::npos) << r.screen;
    }
}

// A StruCAD model file without its END card is cut short as a SACS one is:
// refused before any output is written, and the account says where it
// stopped. Before, it converted what it held with exit 0.
TEST(Checks, AStrucadModelWithoutItsEndCardIsRefused) {
    const std::vector<std::string> model = {card({{1, "UNIT"}, {5, "I"}, {7, "M"}}), card({{1, "JOINT"}, {7, " 101"}}),
                                            card({{1, "JOINT"}, {7, " 102"}, {12, "  10.00"}}), "END"};
    const Converted whole = convert(model, Dialect::kStrucad);
    ASSERT_EQ(whole.status, kConversionDone) << whole.screen;
    const Converted cut = convert(std::vector<std::string>(model.begin(), model.end() - 1), Dialect::kStrucad);
    EXPECT_EQ(cut.status, kConversionFailed) << cut.screen;
    EXPECT_NE(cut.screen.find("ERROR - The model file has no END card: it ends at line 3 without one,"),
              std::string::npos)
        << cut.screen;
    EXPECT_TRUE(current_account().stopped_early()) << cut.screen;
    EXPECT_TRUE(cut.chk.empty()) << cut.chk;
}

// A joint that is not there is named with what named it: a member's end
// (by its card in a model of joint names, by its number and ends in one of
// joint numbers), a member's reference joint, a plate's corner, a joint
// load; a member load without its member names the load. Before, "node
// 999, coordinates not found" and "no member match found for this load
// (revload)" said neither.
TEST(Checks, AJointOrMemberNotFoundIsNamedWithWhatNamedIt) {
    const auto loads = [](const std::string& line) {
        return test::small_model({card({{1, "LOAD"}}), card({{1, "LOADCN"}, {7, "1"}}), line});
    };
    // Joints named by letters: the member list looks every end up.
    std::vector<std::string> lettered =
        replaced("MEMBER  101", card({{1, "MEMBER"}, {8, "  A1"}, {12, "  Z9"}, {17, "BM1"}}));
    for (std::string& c : lettered) {
        if (c.starts_with("JOINT  101")) c.replace(6, 4, "  A1");
        if (c.starts_with("JOINT  102")) c.replace(6, 4, "  B2");
    }
    struct Case {
        const char* what;
        std::vector<std::string> model;
        const char* message;  // the message's own line
        const char* named;    // the line under it
    };
    const Case cases[] = {
        {"a member's reference joint",
         replaced("MEMBER  101", card({{1, "MEMBER"}, {8, " 101"}, {12, " 102"}, {17, "BM1"}, {42, " 999"}})),
         "coordinates not found", "the reference joint of member 1, from joint 101 to joint 102"},
        {"a plate's corner",
         test::small_model({card({{1, "PLATE"}}), card({{1, "PLATE"},
                                                        {7, "P001"},
                                                        {12, " 101"},
                                                        {16, " 102"},
                                                        {20, " 999"},
                                                        {33, "  2.00"},
                                                        {48, "  21.00"},
                                                        {60, "35.50"},
                                                        {70, " 7.85"}})}),
         "coordinates not found", "corner 3 of plate 1 (element 2), corners 101 102 999"},
        {"a joint load", loads(card({{1, "LOAD"}, {6, "Z"}, {8, " 999"}, {17, "  10.00"}, {61, "GLOB"}, {66, "JOIN"}})),
         "coordinates not found", "the joint load of load case 1 (1), line 1: JOIN on joint 999"},
        {"a member's end by its card", lettered, "coordinates not found", "end B of member 1, in its card:"},
        {"a member's end by its ends",
         replaced("MEMBER  101", card({{1, "MEMBER"}, {8, " 101"}, {12, " 999"}, {17, "BM1"}})),
         "coordinates not found", "end B of member 1, from joint 101 to joint 999"},
        {"a member load without its member",
         loads(card({{1, "LOAD"},
                     {6, "Z"},
                     {8, " 101"},
                     {12, " 103"},
                     {17, "   1.00"},
                     {24, "   2.00"},
                     {61, "GLOB"},
                     {66, "UNIF"}})),
         "ERROR - no member match found for this load (revload)",
         "the load of load case 1 (1), line 1: UNIF on joints 101 103,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Converted r = convert(c.model);
        EXPECT_EQ(r.status, kConversionFailed) << r.screen;
        const auto at = r.screen.find(c.message);
        ASSERT_NE(at, std::string::npos) << r.screen;
        // On the next line, in the same message.
        const auto next = r.screen.find('\n', at);
        ASSERT_NE(next, std::string::npos) << r.screen;
        EXPECT_EQ(r.screen.find(c.named, next), r.screen.find_first_not_of(" *", next + 1)) << r.screen;
    }
}

// The lines of a .FEM file with value K (from 0) of the N-th record named
// NAME (from 0) set to V.
std::string with_value(const std::string& fem, const std::string& name, int n, int k, double v) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < fem.size();) {
        const std::size_t end = fem.find('\n', at);
        lines.push_back(fem.substr(at, end - at));
        at = end == std::string::npos ? fem.size() : end + 1;
    }
    int seen = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string head = lines[i].substr(0, 8);
        if (head.substr(0, head.find_last_not_of(' ') + 1) != name || ++seen != n) continue;
        std::string& line = lines[i + static_cast<std::size_t>(k / 4)];
        char field[17];
        std::snprintf(field, sizeof field, "%16.8E", v);
        line.replace(8 + 16 * static_cast<std::size_t>(k % 4), 16, field);
        break;
    }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The references of what CONVERT writes are checked by the census of its
// .FEM file. The converter leaves none dangling: every element's nodes,
// material, section or thickness, unit vector and fixation and every
// load's node or element are records it writes, or the conversion fails
// (a joint not found, a group not found); a member whose section is not
// found is written with section 0, which names nothing, and is counted
// lost by the converter itself ("member sections"). So the check is shown
// on files made from one it wrote, with one reference broken each: the
// census, by the converter's own rules, finds it, and the account takes it
// as an item lost. The file as written has none.
TEST(Checks, TheCensusOfTheFemFileChecksEveryReference) {
    brx::test::TempDir dir(true);
    // Members with end B releases (a fixation list), a plate of a plate
    // group, a support, a joint load and a member load.
    const std::vector<std::string> model = test::small_model({
        card({{1, "MEMBER"}, {8, " 102"}, {12, " 103"}, {17, "BM1"}, {23, "000000000111"}}),
        card({{1, "JOINT"}, {7, " 103"}, {12, "  10.00"}, {19, "  10.00"}}),
        card({{1, "PGRUP"}}),
        card({{1, "PGRUP"}, {7, "P01"}, {11, " 2.000"}, {18, "  21.0"}, {30, "  35.5"}, {73, " 7.85000"}}),
        card({{1, "PLATE"}}),
        card({{1, "PLATE"}, {7, "P001"}, {12, " 101"}, {16, " 102"}, {20, " 103"}, {28, "P01"}}),
        card({{1, "LOAD"}}),
        card({{1, "LOADCN"}, {7, "1"}}),
        card({{1, "LOAD"}, {6, "Z"}, {8, " 102"}, {17, "  10.00"}, {61, "GLOB"}, {66, "JOIN"}}),
        card({{1, "LOAD"},
              {6, "Z"},
              {8, " 101"},
              {12, " 102"},
              {17, "   1.00"},
              {24, "   2.00"},
              {61, "GLOB"},
              {66, "UNIF"}}),
    });
    ConvertRequest rq;
    ASSERT_EQ(test::convert_model_in(dir, model, rq).status, kConversionDone);
    const std::string fem = brx::test::read_file(dir.file("T1.FEM"));
    const auto census_of = [&](const std::string& text) {
        brx::test::write_file(dir.file("crafted.FEM"), text);
        constexpr int kUnit = 71;
        EXPECT_EQ(recio::open(kUnit, {.file = dir.file("crafted.FEM"),
                                      .status = recio::OpenStatus::Old,
                                      .action = recio::Action::Read}),
                  0);
        int status = -1;
        OutputCensus census = detail::fem_census(kUnit, status);
        EXPECT_EQ(status, 0);
        (void)recio::close(kUnit);
        return census;
    };
    EXPECT_TRUE(census_of(fem).unresolved_references().empty());
    struct Case {
        const char* what;
        const char* record;
        int n, k;  // the record (from 0) and its value (from 0)
        double value;
        AccountKind kind;
        const char* label;
    };
    // GELREF1 of member 2: material, section, fixation flag, unit vector,
    // then the fixation list (ends A and B).
    const Case cases[] = {
        {"a member's material", "GELREF1", 0, 1, 9, AccountKind::kElements, "material references"},
        {"a member's section", "GELREF1", 0, 8, 99, AccountKind::kElements, "section references"},
        {"a member's unit vector", "GELREF1", 0, 11, 99, AccountKind::kElements, "unit vector references"},
        {"a member's fixation", "GELREF1", 1, 13, 99, AccountKind::kElements, "fixation references"},
        {"a plate's thickness", "GELREF1", 2, 8, 99, AccountKind::kElements, "section references"},
        {"a member's node", "GELMNT1", 0, 4, 99, AccountKind::kElements, "node references"},
        {"a plate's corner", "GELMNT1", 2, 6, 99, AccountKind::kElements, "node references"},
        {"a joint load's node", "BNLOAD", 0, 4, 99, AccountKind::kLoads, "node references"},
        {"a member load's element", "BELOAD1", 0, 4, 99, AccountKind::kLoads, "element references"},
        {"a support's node", "BNBCD", 0, 0, 99, AccountKind::kLoads, "node references"},
        {"an element number given twice", "GELMNT1", 1, 0, 1, AccountKind::kElements, "element numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OutputCensus census = census_of(with_value(fem, c.record, c.n, c.k, c.value));
        ASSERT_EQ(census.unresolved_references().size(), 1u);
        const auto& u = census.unresolved_references()[0];
        EXPECT_EQ(u.kind, c.kind) << u.label;
        EXPECT_EQ(u.label, c.label);
        EXPECT_EQ(u.count, 1);
        ConversionAccount a("CONVERT SACS", kHarmless);
        a.written(census);
        EXPECT_EQ(a.lost(), 1);
    }
}

}  // namespace
}  // namespace brx::sacs
