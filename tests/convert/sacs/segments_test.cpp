// Segmented groups with their overrides, plates and the loads of a divided
// member, and a StruCAD model with its USERSEC file: the records worked out
// by hand from the cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "convert/sacs/sacs.h"
#include "services/account.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/sacs/model_fixture.h"

namespace brx::sacs {
namespace {

using test::card;
using test::expect_values;
using test::named;
using test::records;

std::string grup(const std::string& name, const std::string& od, const std::string& wt, const std::string& len) {
    return card({{1, "GRUP"},
                 {6, name},
                 {18, od},
                 {24, wt},
                 {31, "21.00"},
                 {36, " 8.00"},
                 {41, "35.50"},
                 {71, "  7.85"},
                 {77, len}});
}

std::vector<std::string> segmented_model() {
    return {
        card({{1, "OPTIONS"}, {14, "MN"}}),
        card({{1, "GRUP"}}),
        grup("SEG", " 50.00", " 2.000", ""),
        grup("SEG", " 40.00", " 1.500", "3.00"),
        card({{1, "GRPOV"}}),
        card({{1, "GRPOV"}, {16, "SEG"}, {34, "  100.0"}, {41, " 10.00"}, {47, " 12.00"}}),
        card({{1, "GRPOV"}, {16, "SEG"}, {41, " 15.00"}}),
        card({{1, "MEMBER"}}),
        card({{1, "MEMBER"}, {8, "   1"}, {12, "   2"}, {17, "SEG"}, {23, "000000000111"}}),
        card({{1, "JOINT"}}),
        card({{1, "JOINT"}, {7, "   1"}}),
        card({{1, "JOINT"}, {7, "   2"}, {12, "  10.00"}}),
        card({{1, "JOINT"}, {7, "   3"}, {19, "  10.00"}}),
        card({{1, "JOINT"}, {7, "   4"}, {12, "  10.00"}, {19, "  10.00"}}),
        card({{1, "PGRUP"}}),
        card({{1, "PGRUP"},
              {7, "P01"},
              {11, "  2.00"},
              {18, "  21.0"},
              {24, "   0.3"},
              {30, "  35.5"},
              {73, " 7.85000"}}),
        card({{1, "PLATE"}}),
        // Corners 1, 2, 3, 4 around the square in bow-tie order.
        card({{1, "PLATE"}, {7, "  A1"}, {12, "   1"}, {16, "   2"}, {20, "   3"}, {24, "   4"}, {28, "P01"}}),
        // The fourth corner repeats the third: a triangle.
        card({{1, "PLATE"}, {7, "  A2"}, {12, "   1"}, {16, "   2"}, {20, "   4"}, {24, "   4"}, {28, "P01"}}),
        // Own properties: 15 mm, not P01.
        card({{1, "PLATE"},
              {7, "  A3"},
              {12, "   1"},
              {16, "   3"},
              {20, "   4"},
              {33, "  1.50"},
              {48, "  21.00"},
              {55, " 0.30"},
              {60, "35.50"},
              {70, " 7.85"}}),
        card({{1, "LOAD"}}),
        card({{1, "LOADCN"}, {7, "1"}}),
        card({{1, "LOAD"},
              {6, "Z"},
              {8, "   1"},
              {12, "   2"},
              {24, "   2.00"},
              {38, "   2.00"},
              {61, "GLOB"},
              {66, "UNIF"}}),
        card({{1, "CURR"}}),
        card({{1, "CURR"}, {9, " -50.000"}, {17, "   1.000"}, {25, "    0.00"}}),
        card({{1, "CURR"}, {9, "   0.000"}, {17, "   1.500"}}),
        card({{1, "WAVE"}}),
        card({{1, "WAVE"},
              {5, "1.00"},
              {9, "STOK"},
              {13, " 10.00"},
              {25, " 12.00"},
              {51, "D"},
              {52, "  30.00"},
              {65, "  36"},
              {69, "MM"}}),
        card({{1, "LOADCN"}, {7, "2"}}),
        card({{1, "LOAD"},
              {6, "Z"},
              {8, "   1"},
              {12, "   2"},
              {17, "   8.00"},
              {24, "   5.00"},
              {61, "GLOB"},
              {66, "CONC"}}),
        card({{1, "DEAD"}}),
        card({{1, "DEAD"}, {11, "-Z"}}),
        "END",
    };
}

TEST(Segments, DividedMemberWithOverridesPlatesAndLoads) {
    brx::test::TempDir dir(true);
    brx::test::write_file(dir.file("s.INP"), test::lines(segmented_model()));
    brx::test::CommandSession session("");
    ConvertRequest rq;
    rq.model = "s";
    ASSERT_EQ(convert_model(rq), kConversionDone) << session.screen();
    const auto fem = records(dir.file("T1.FEM"));
    // Segment lengths 0 and 3000 on a 10000 mm member: 7000 and 3000, the
    // new joint 10001 at 7000 (internal node 5, no TDNODE); numeric names,
    // so its external number is 10001.
    const auto gnode = named(fem, "GNODE");
    ASSERT_EQ(gnode.size(), 5u);
    expect_values(gnode[4], {10001, 5, 6, 123456}, "GNODE 10001");
    EXPECT_EQ(named(fem, "TDNODE").size(), 4u);
    expect_values(named(fem, "GCOORD")[4], {5, 7000, 0, 0}, "GCOORD 10001");
    const auto elem = named(fem, "GELMNT1");
    ASSERT_EQ(elem.size(), 5u);
    expect_values(elem[0], {1, 1, 15, 0, 1, 5, 0, 0}, "segment 1");
    expect_values(elem[1], {2, 2, 15, 0, 5, 2, 0, 0}, "segment 2");
    expect_values(elem[2], {3, 3, 24, 0, 1, 2, 4, 3}, "bow-tie plate rewritten 1, 2, 4, 3");
    expect_values(elem[3], {4, 4, 25, 0, 1, 2, 4, 0}, "triangle");
    expect_values(elem[4], {5, 5, 25, 0, 1, 3, 4, 0}, "triangle of own properties");
    // Sections: the pipes G_1_SEG (500 x 20) and G_2_SEG (400 x 15); the end
    // B releases moved to segment 2.
    const auto ref = named(fem, "GELREF1");
    ASSERT_EQ(ref.size(), 5u);
    expect_values(ref[0], {1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}, "GELREF1 segment 1");
    expect_values(ref[1], {2, 1, 0, 0, 0, 0, 0, 0, 2, -1, 0, 2, 0, 10002, 0, 0}, "GELREF1 segment 2");
    expect_values(ref[2], {3, 2, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}, "plate of P01");
    expect_values(ref[4], {5, 2, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}, "plate of its own group");
    const auto pipes = named(fem, "GPIPE");
    ASSERT_EQ(pipes.size(), 2u);
    expect_values(pipes[1], {2, 0, 400, 15, 1, 1, 0, 0}, "GPIPE segment 2");
    const auto gelth = named(fem, "GELTH");
    ASSERT_EQ(gelth.size(), 2u);
    expect_values(gelth[0], {3, 20, 0, 0}, "GELTH P01");
    expect_values(gelth[1], {4, 15, 0, 0}, "GELTH own");
    // The plates share one material; the group's is another: its moduli
    // (21 and 8) give the Poisson's ratio 0.3125, the plates give 0.3.
    const auto mats = named(fem, "MISOSEL");
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_NEAR(mats[0].v[2], 0.3125, 1e-9);
    EXPECT_NEAR(mats[1].v[2], 0.3, 1e-9);
    const auto sets = named(fem, "GSETMEMB");
    ASSERT_EQ(sets.size(), 1u);
    expect_values(sets[0], {7, 1, 1, 2, 0, 1, 2}, "the group's set holds both segments");
    // Case 1: the full-length uniform load on both segments; case 2: 5 kN at
    // 8000 mm moves to segment 2 at 1000: a patch of 30 mm from 985.
    const auto bel = named(fem, "BELOAD1");
    ASSERT_EQ(bel.size(), 3u);
    expect_values(bel[0], {1, 1, 0, 0, 1, 0, 0, 6, 0, 0, 0, 2, 0, 0, 2, 0}, "uniform on segment 1");
    expect_values(bel[1], {1, 1, 0, 0, 2, 0, 0, 6, 0, 0, 0, 2, 0, 0, 2, 0}, "uniform on segment 2");
    expect_values(bel[2], {2, 2, 0, 0, 2, 985, 1985, 6, 0, 0, 0, 5000.0 / 30, 0, 0, 5000.0 / 30, 0},
                  "concentrated on segment 2");
    expect_values(named(fem, "BGRAV")[0], {2, 0, 0, 0, 0, 0, -9810, 0}, "gravity along -Z");
    // The wave-load input: override diameters 120 and 150 mm on the run of
    // members 1 to 2, the current profile, the wave with crest code D.
    const auto ros = brx::test::read_lines(dir.file("s.ROS"));
    auto has = [&](const std::string& line) {
        for (const auto& l : ros)
            if (l == line) return true;
        return false;
    };
    const std::string b10(10, ' '), b30(30, ' '), b40(40, ' ');
    EXPECT_TRUE(has("SPEC     1    2    1   1.     " + std::string("   150.000")))
        << brx::test::read_file(dir.file("s.ROS"));
    EXPECT_TRUE(has("CRNT   1.0" + b30 + "-50000.000  1000.000     0.000       1.0"));
    EXPECT_TRUE(has(b40 + "     0.000  1500.000"));  // the second point, then the extra line
    EXPECT_TRUE(
        has("SEA       " + std::string("   1. 5.00 10000.000    12.000    30.000") + b10 + "     0.000      -36."));
    EXPECT_TRUE(has("SEAOPT    " + std::string("   1.   0. 1.00   1.") + b10 + "  0.0 3.00"));
}

// A model joint numbered as the new joint's row (6): numeric names give the
// new joint 10001, lettered names number every node by its row; in neither
// mode do two nodes share an external number.
TEST(Segments, NewJointsNeverTakeTheNumberOfAModelJoint) {
    for (const char* extra : {"   6", "  X6"}) {
        SCOPED_TRACE(extra);
        brx::test::TempDir dir(true);
        auto model = segmented_model();
        model.insert(model.begin() + 14, card({{1, "JOINT"}, {7, extra}, {26, "  20.00"}}));
        brx::test::write_file(dir.file("s.INP"), test::lines(model));
        brx::test::CommandSession session("");
        ConvertRequest rq;
        rq.model = "s";
        ASSERT_EQ(convert_model(rq), kConversionDone) << session.screen();
        const auto gnode = named(records(dir.file("T1.FEM")), "GNODE");
        ASSERT_EQ(gnode.size(), 6u);
        std::set<double> external;
        for (const auto& g : gnode) external.insert(g.v[0]);
        EXPECT_EQ(external.size(), gnode.size());
        const bool numeric = std::string(extra) == "   6";
        expect_values(gnode[4], {numeric ? 6.0 : 5.0, 5, 6, 123456}, "the model's fifth joint");
        expect_values(gnode[5], {numeric ? 10001.0 : 6.0, 6, 6, 123456}, "the new joint");
    }
}

// A load on a divided member that cannot be divided (a uniform load whose
// intensity varies) is not transferred: the check file says so, and the
// account counts it, so that the run ends as one of listed losses. Before,
// the scan had counted the line as carried and the run ended with 0.
TEST(Segments, ALoadNotDividedOverTheSegmentsFailsTheRun) {
    brx::test::TempDir dir(true);
    auto model = segmented_model();
    for (std::string& c : model)
        if (c.starts_with("LOAD Z") && c.find("UNIF") != std::string::npos) c.replace(37, 7, "   3.00");
    brx::test::write_file(dir.file("s.INP"), test::lines(model));
    brx::test::CommandSession session("");
    command_loop_state().failed = false;
    ConvertRequest rq;
    rq.model = "s";
    ASSERT_EQ(convert_model(rq), kConversionDone) << session.screen();
    const AccountEntry* e = current_account().entry(AccountKind::kLoads, "member loads");
    ASSERT_NE(e, nullptr) << session.screen();
    EXPECT_EQ(e->left_out(), 1);
    EXPECT_TRUE(current_account().mismatches().empty()) << session.screen();
    EXPECT_EQ(current_account().verdict(), AccountVerdict::kLost);
    EXPECT_EQ(command_loop_state().conversions_with_losses, 1);
    EXPECT_FALSE(command_loop_state().failed);
    command_loop_state().failed = false;
    command_loop_state().conversions_failed = 0;
    command_loop_state().conversions_with_losses = 0;
    EXPECT_NE(brx::test::read_file(dir.file("s.CHK")).find("Warning: Load on segmented member not transferred"),
              std::string::npos);
}

// What the account says was carried is what the outputs hold, counted
// here from the files: the joints and members that divided members add,
// the parts of the loads on them, pipe and library sections, plate
// thicknesses of plates' own properties, materials, sets, loads by kind,
// supports, and the waves and current points of the wave-load input.
// Before, the account counted the cards (4 joints where the .FEM has 5
// nodes) and nothing checked it.
TEST(Segments, TheAccountCarriedWhatTheOutputsHold) {
    auto model = segmented_model();
    model.insert(
        model.end() - 1,
        {card({{1, "LOADCN"}, {7, "3"}}),
         card({{1, "LOAD"}, {6, "Z"}, {8, "   3"}, {17, "  10.00"}, {61, "GLOB"}, {66, "JOIN"}}), card({{1, "LDCOMB"}}),
         card({{1, "LDCOMB"}, {8, "  1"}, {11, " 150.00"}, {19, " 1"}, {21, "  90.00"}, {29, " 3"}})});
    for (std::string& c : model) {
        if (c == card({{1, "JOINT"}, {7, "   1"}})) c = card({{1, "JOINT"}, {7, "   1"}, {55, "111111"}});
    }
    // A section card, and a group of a library section, each with a member.
    model.insert(
        model.begin() + 1,
        card({{1, "SECT"}, {6, "W1"}, {16, "WF"}, {50, "  30.0"}, {56, " 2.00"}, {61, "  60.0"}, {67, " 1.20"}}));
    const auto seg = std::find(model.begin(), model.end(), grup("SEG", " 40.00", " 1.500", "3.00"));
    ASSERT_NE(seg, model.end());
    model.insert(seg + 1,
                 {card({{1, "GRUP"}, {6, "BM1"}, {10, "W1"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}}),
                  card({{1, "GRUP"}, {6, "LIB"}, {10, "W44X285"}, {31, "20.00"}, {36, " 8.00"}, {41, "35.50"}})});
    const auto member = std::find(model.begin(), model.end(), card({{1, "MEMBER"}}));
    model.insert(member + 1, {card({{1, "MEMBER"}, {8, "   3"}, {12, "   4"}, {17, "BM1"}}),
                              card({{1, "MEMBER"}, {8, "   2"}, {12, "   4"}, {17, "LIB"}})});
    brx::test::TempDir dir(true);
    const test::Conversion r = test::convert_model_in(dir, model, ConvertRequest{});
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    const ConversionAccount& a = current_account();
    EXPECT_TRUE(a.mismatches().empty()) << r.screen;
    EXPECT_EQ(a.verdict(), AccountVerdict::kHarmlessLeftOut) << r.screen;
    const auto fem = records(dir.file("T1.FEM"));
    const auto count = [&](std::initializer_list<const char*> names) {
        long long n = 0;
        for (const char* name : names) n += static_cast<long long>(named(fem, name).size());
        return n;
    };
    // The carried figure of an entry; -1 when the account has none.
    const auto carried = [&](AccountKind kind, const char* label) {
        const AccountEntry* e = a.entry(kind, label);
        return e == nullptr ? -1 : e->carried;
    };
    EXPECT_EQ(a.carried_count(AccountKind::kNodes), count({"GNODE"}));
    EXPECT_EQ(count({"GNODE"}), 5);  // a new joint divides the member
    EXPECT_EQ(a.carried_count(AccountKind::kElements), count({"GELMNT1"}));
    EXPECT_EQ(carried(AccountKind::kElements, "plates"), 3);
    EXPECT_EQ(a.carried_count(AccountKind::kProperties), count({"GBEAMG", "GELTH"}));
    EXPECT_EQ(carried(AccountKind::kProperties, "sections from the library"), 1);
    EXPECT_EQ(a.carried_count(AccountKind::kMaterials), count({"MISOSEL"}));
    EXPECT_EQ(a.carried_count(AccountKind::kSets), count({"TDSETNAM"}));
    EXPECT_EQ(carried(AccountKind::kSets, "groups"), 3);
    EXPECT_EQ(carried(AccountKind::kLoads, "joint loads"), count({"BNLOAD"}));
    EXPECT_EQ(carried(AccountKind::kLoads, "dead loads"), count({"BGRAV"}));
    EXPECT_EQ(carried(AccountKind::kLoads, "supports"), count({"BNBCD"}));
    EXPECT_EQ(carried(AccountKind::kLoads, "load cases"), count({"TDLOAD"}));
    EXPECT_EQ(
        carried(AccountKind::kLoads, "member loads") + carried(AccountKind::kLoads, "member load parts on segments"),
        count({"BELOAD1"}));
    const auto ros = brx::test::read_lines(dir.file("m.ROS"));
    EXPECT_EQ(carried(AccountKind::kLoads, "waves"),
              std::count_if(ros.begin(), ros.end(), [](const std::string& l) { return l.starts_with("SEA "); }));
    EXPECT_EQ(carried(AccountKind::kLoads, "current points"), 2);
}

TEST(Segments, NoRoomForTheNewJointIsAnErrorThatStatesTheLimit) {
    brx::test::TempDir dir(true);
    brx::test::write_file(dir.file("s.INP"), test::lines(segmented_model()));
    brx::test::CommandSession session("");
    ConvertRequest rq;
    rq.model = "s";
    rq.work_size = 4;  // the four joints of the cards, no room for 10001
    EXPECT_EQ(convert_model(rq), kConversionFailed);
    EXPECT_NE(session.screen().find("Max number of joints exceeded during segmentation."), std::string::npos)
        << session.screen();
    EXPECT_NE(session.screen().find(" Limit: 4 joints, the model has 5."), std::string::npos) << session.screen();
    EXPECT_FALSE(std::filesystem::exists(dir.file("T1.FEM")));
}

TEST(Segments, ZeroLengthSegmentsShareTheRest) {
    brx::test::TempDir dir(true);
    auto model = segmented_model();
    model[3] = grup("SEG", " 40.00", " 1.500", "");
    model.insert(model.begin() + 4, grup("SEG", " 30.00", " 1.000", "4.00"));
    brx::test::write_file(dir.file("s.INP"), test::lines(model));
    brx::test::CommandSession session("");
    ConvertRequest rq;
    rq.model = "s";
    ASSERT_EQ(convert_model(rq), kConversionDone) << session.screen();
    const auto coord = named(records(dir.file("T1.FEM")), "GCOORD");
    ASSERT_EQ(coord.size(), 6u);
    expect_values(coord[4], {5, 3000, 0, 0}, "first new joint");
    expect_values(coord[5], {6, 6000, 0, 0}, "second new joint");
    // Segments longer than the member: reported, no " Conversion Finished !".
    model[4] = grup("SEG", " 30.00", " 1.000", "12.00");
    brx::test::write_file(dir.file("s.INP"), test::lines(model));
    rq.model = "s";
    EXPECT_EQ(convert_model(rq), kConversionFailed);
    EXPECT_NE(session.screen().find("exceed the member length"), std::string::npos) << session.screen();
}

TEST(StruCad, ModelWithItsUsersecFile) {
    brx::test::TempDir dir(true);
    brx::test::write_file(
        dir.file("USERSEC"),
        test::lines({card(
            {{1, "SECT"}, {6, "BOX1"}, {16, "BOX"}, {50, "  40.0"}, {56, " 2.00"}, {61, "  20.0"}, {67, " 1.00"}})}));
    const std::vector<std::string> model = {
        card({{1, "UNIT"}, {5, "I"}, {7, "M"}}),
        card({{1, "JOINT"}}),  // a header: no name, dropped
        card({{1, "JOINT"}, {7, "  A1"}}),
        card({{1, "JOINT"}, {7, "  B2"}, {26, "   5.00"}, {55, "PILEHD"}}),
        card({{1, "GRUP"}, {6, "COL"}, {10, "BOX1"}}),
        card({{1, "MEMBER"}, {8, "  A1"}, {12, "  B2"}, {17, "COL"}}),
        card({{1, "LOADCN"}, {7, "W1"}}),
        card({{1, "LOAD"}, {6, "X"}, {8, "  B2"}, {17, "  10.00"}, {61, "GLOB"}, {66, "JOIN"}}),
        card({{1, "LOADCN"}, {7, "E2"}}),
        card({{1, "LOAD"}, {6, "X"}, {8, "  B2"}, {17, "  20.00"}, {61, "GLOB"}, {66, "JOIN"}}),
        card({{1, "LDCOMB"}, {8, "C1"}, {11, " 200.00"}, {19, "E2"}, {21, " 100.00"}, {29, "W1"}}),
        "END",
    };
    brx::test::write_file(dir.file("m.S3D"), test::lines(model));
    brx::test::CommandSession session("");
    ConvertRequest rq;
    rq.dialect = Dialect::kStrucad;
    rq.model = "m";
    ASSERT_EQ(convert_model(rq), kConversionDone) << session.screen();
    EXPECT_NE(session.screen().find("StruCAD*3D model in Metric units to be converted"), std::string::npos);
    const auto fem = records(dir.file("T1.FEM"));
    // Text joint names: external numbers are the row numbers.
    expect_values(named(fem, "GNODE")[1], {2, 2, 6, 123456}, "GNODE B2");
    expect_values(named(fem, "GCOORD")[1], {2, 0, 0, 5000}, "GCOORD B2 (5.00 m)");
    expect_values(named(fem, "BNBCD")[0], {2, 6, 4, 4, 4, 4, 4, 4}, "PILEHD in StruCAD");
    // BOX1 from USERSEC: H 400, tw 20, B 200, tf 10 mm.
    expect_values(named(fem, "GBOX")[0], {1, 400, 20, 10, 10, 200, 1, 1, 0, 0, 0, 0}, "GBOX");
    // StruCAD defaults in "ME": E 2.1 x 1e6 x (10 / 100) = 210000.
    EXPECT_NEAR(named(fem, "MISOSEL")[0].v[1], 210000, 1e-6);
    // Case names W1 and E2; 10 (ME force unit) x 10 N.
    const auto td = named(fem, "TDLOAD");
    ASSERT_EQ(td.size(), 2u);
    EXPECT_EQ(td[0].text, "W1       ");
    expect_values(named(fem, "BNLOAD")[0], {1, 0, 0, 0, 2, 6, 100, 0, 0, 0, 0, 0}, "BNLOAD W1");
    // The combination names its cases: E2 by 2.0, then W1 by 1.0.
    const auto cmb = records(dir.file("m.CMB"));
    ASSERT_EQ(cmb.size(), 2u);
    expect_values(cmb[0], {1, 0, 0, 0, 2, 6, 400, 0, 0, 0, 0, 0}, "E2 x 2");
    expect_values(cmb[1], {1, 0, 0, 0, 2, 6, 100, 0, 0, 0, 0, 0}, "W1 x 1");
    const auto jnl = brx::test::read_lines(dir.file("m.JNL"));
    ASSERT_GE(jnl.size(), 8u);
    EXPECT_EQ(jnl[1], " %       StruCAD --> FEM: MEMBER AND ELEMENT LIST ");
    EXPECT_EQ(jnl[7], "CREATE MEMBER __A1__B2    1    2 END ");
}

TEST(Names, JointsNamed0101And101StayApart) {
    brx::test::TempDir dir(true);
    const std::vector<std::string> model = {
        card({{1, "OPTIONS"}, {14, "MN"}}),
        card({{1, "SECT"}}),
        card({{1, "SECT"}, {6, "W1"}, {16, "WF"}, {50, "  30.0"}, {56, " 2.00"}, {61, "  60.0"}, {67, " 1.20"}}),
        card({{1, "GRUP"}}),
        card({{1, "GRUP"}, {6, "BM1"}, {10, "W1"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {71, "  7.85"}}),
        card({{1, "MEMBER"}}),
        card({{1, "MEMBER"}, {8, "0101"}, {12, " 101"}, {17, "BM1"}}),
        card({{1, "JOINT"}}),
        card({{1, "JOINT"}, {7, "0101"}}),
        card({{1, "JOINT"}, {7, " 101"}, {12, "  10.00"}}),
        "END",
    };
    brx::test::write_file(dir.file("m.INP"), test::lines(model));
    brx::test::CommandSession session("");
    ConvertRequest rq;
    rq.model = "m";
    ASSERT_EQ(convert_model(rq), kConversionDone) << session.screen();
    const auto fem = records(dir.file("T1.FEM"));
    // Both read as 101: not unique, so the nodes are numbered 1 and 2.
    const auto gnode = named(fem, "GNODE");
    ASSERT_EQ(gnode.size(), 2u);
    expect_values(gnode[0], {1, 1, 6, 123456}, "GNODE 0101");
    expect_values(gnode[1], {2, 2, 6, 123456}, "GNODE 101");
    EXPECT_EQ(named(fem, "TDNODE")[0].text, "Jt0101  ");
    expect_values(named(fem, "GELMNT1")[0], {1, 1, 15, 0, 1, 2, 0, 0}, "member 0101-101");
}

}  // namespace
}  // namespace brx::sacs
