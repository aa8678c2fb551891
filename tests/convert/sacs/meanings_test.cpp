// CONVERT takes each value of a card by its meaning (layout.h): a row a
// small model, its edit, the exit code a batch run gives, and the record,
// message or account line expected. Values outside their meaning are
// refused at their card, a member load on a rigid offset is moved to its
// element's end, cards after the END card are counted lost, and the
// messages name what they are about, a flood of them cut after ten.
#include <gtest/gtest.h>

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
                {}};
    if (c.status == kConversionDone) r.loads = test::named(test::records(dir.file("T1.FEM")), "BELOAD1");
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
std::vector<std::string> plate(const std::string& thick) {
    return {card({{1, "PLATE"}}),
            card({{1, "PLATE"},
                  {7, "P001"},
                  {12, " 101"},
                  {16, " 102"},
                  {20, " 103"},
                  {33, thick},
                  {48, "  21.00"},
                  {60, "35.50"},
                  {70, " 7.85"}}),
            card({{1, "JOINT"}, {7, " 103"}, {19, "  10.00"}})};
}
std::vector<std::string> pgrup(const std::string& thick) {
    return {card({{1, "PGRUP"}}),
            card({{1, "PGRUP"}, {7, "P01"}, {11, thick}, {18, "  21.0"}, {30, "  35.5"}, {73, " 7.85000"}}),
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
