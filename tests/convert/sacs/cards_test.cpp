// Cards read as written, or refused: values that the readers of the outputs
// would refuse (the conversion fails naming the card, or the record and the
// file for a value the conversion itself makes too large), a nameless load
// case, a joint given on two cards, combinations naming their load cases by
// number, the table limits told with their counts, and the member sets of
// many groups.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/sacs/sacs.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/sacs/model_fixture.h"

namespace brx::sacs {
namespace {

using test::card;
using test::expect_values;
using test::named;
using test::records;
using test::small_model;

std::string joint_load(const std::string& joint, const std::string& value) {
    return card({{1, "LOAD"}, {6, "Z"}, {8, joint}, {17, value}, {61, "GLOB"}, {66, "JOIN"}});
}

struct Outcome {
    int status = -99;
    std::string screen;
};

// One conversion of MODEL (name m) in DIR.
Outcome convert(const brx::test::TempDir& dir, const std::vector<std::string>& model, int length = 1, int force = 1,
                int work = kWorkSize) {
    brx::test::write_file(dir.file("m.INP"), test::lines(model));
    brx::test::CommandSession s("");
    ConvertRequest rq;
    rq.model = "m";
    rq.length_choice = length;
    rq.force_choice = force;
    rq.program_name = "BRENDAX";
    rq.work_size = work;
    Outcome r;
    r.status = convert_model(rq);
    r.screen = s.screen();
    return r;
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// A value no output can carry fails the conversion with the card that gave
// it; nothing is put in place. Each of these converted with "Conversion
// Finished !" and wrote Infinity or NaN into the .FEM, .USF or .ROS file.
TEST(Cards, ValuesTheOutputsCannotHoldFailNamingTheCard) {
    const std::string wave_head = card({{1, "LOADCN"}, {7, "1"}});
    auto wave = [](const std::string& period) {
        return card({{1, "WAVE"},
                     {5, " 1.0"},
                     {9, "STOK"},
                     {13, " 10.00"},
                     {25, period},
                     {51, "L"},
                     {52, "  50.00"},
                     {69, "MM"}});
    };
    struct Case {
        const char* what;
        std::vector<std::string> model;
        const char* message;
        const char* shown;  // the card as the screen shows it
    };
    const Case cases[] = {
        {"a joint at 1.0E308 m", small_model({card({{1, "JOINT"}, {7, " 103"}, {12, "1.0E308"}})}),
         "ERROR - Number beyond the range of the output files in the card:", "JOINT  103 1.0E308"},
        {"a Young's modulus of 9E307",
         [] {
             auto m = small_model();
             m[4] = card({{1, "GRUP"}, {6, "BM1"}, {10, "W1"}, {31, "9E307"}, {36, " 8.00"}, {41, "35.50"}});
             return m;
         }(),
         "ERROR - Number beyond the range of the output files in the card:", "GRUP BM1 W1"},
        // A wave card before the first WAVE card of a case is its header.
        {"crest L with a blank period", small_model({card({{1, "LOAD"}}), wave_head, wave("      "), wave("      ")}),
         "ERROR - Wave period 0 with the crest position given as a length in the card:", "WAVE 1.0STOK"},
        {"crest L with a period of 0", small_model({card({{1, "LOAD"}}), wave_head, wave("  0.00"), wave("  0.00")}),
         "ERROR - Wave period 0 with the crest position given as a length in the card:", "WAVE 1.0STOK"},
    };
    for (const Case& c : cases) {
        brx::test::TempDir dir(true);
        const Outcome r = convert(dir, c.model);
        EXPECT_EQ(r.status, kConversionFailed) << c.what << "\n" << r.screen;
        EXPECT_TRUE(has(r.screen, c.message)) << c.what << "\n" << r.screen;
        EXPECT_TRUE(has(r.screen, c.shown)) << c.what << "\n" << r.screen;
        EXPECT_FALSE(has(r.screen, "Conversion Finished")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("T1.FEM"))) << c.what;
    }
    // The same wave with a period converts, its crest turned into a phase.
    brx::test::TempDir dir(true);
    const Outcome r = convert(dir, small_model({card({{1, "LOAD"}}), wave_head, wave(" 10.00"), wave(" 10.00")}));
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    EXPECT_TRUE(has(brx::test::read_file(dir.file("m.ROS")), "SEA")) << brx::test::read_file(dir.file("m.ROS"));
}

// A value that the cards give in range but that the conversion makes too
// large for its reader (a section property, a field of a side file) is
// refused where it is written: the record or line and the file are named.
TEST(Cards, ValuesMadeTooLargeAreRefusedNamingRecordAndFile) {
    {
        // A section of given properties: an inertia of 1E34 cm4 over a
        // height of 0.01 cm is a section modulus of 2E39 mm3.
        brx::test::TempDir dir(true);
        auto m = small_model();
        m[2] = card({{1, "SECT"},
                     {6, "W1"},
                     {16, "PRI"},
                     {19, " 100.0"},
                     {25, "   1.000"},
                     {33, "1.00E+34"},
                     {41, "   1.000"},
                     {50, "  0.01"},
                     {61, "  1.00"}});
        const Outcome r = convert(dir, m);
        EXPECT_EQ(r.status, kConversionFailed) << r.screen;
        EXPECT_TRUE(has(r.screen, "ERROR - Value its reader refuses:")) << r.screen;
        EXPECT_TRUE(has(r.screen, "of record GBEAMG of T1.FEM")) << r.screen;
        EXPECT_FALSE(std::filesystem::exists(dir.file("T1.FEM")));
    }
    // A current at 1000000 m: 1.0E9 mm does not fit the F10.3 field of the
    // .ROS file in any form (9999999 mm does, with two decimals); in metres
    // it does.
    const std::vector<std::string> current = {card({{1, "LOAD"}}), card({{1, "LOADCN"}, {7, "1"}}), card({{1, "CURR"}}),
                                              card({{1, "CURR"}, {9, "    0.00"}, {17, "   1.000"}, {25, "   90.00"}}),
                                              card({{1, "CURR"}, {9, "  1.0E+6"}, {17, "   1.000"}})};
    {
        brx::test::TempDir dir(true);
        const Outcome r = convert(dir, small_model(current));
        EXPECT_EQ(r.status, kConversionFailed) << r.screen;
        EXPECT_TRUE(has(r.screen, "ERROR - Value its reader refuses: **********")) << r.screen;
        EXPECT_TRUE(has(r.screen, " of m.ROS")) << r.screen;
        EXPECT_FALSE(has(r.screen, "Conversion Finished")) << r.screen;
    }
    brx::test::TempDir dir(true);
    const Outcome r = convert(dir, small_model(current), 2, 2);
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    EXPECT_TRUE(has(brx::test::read_file(dir.file("m.ROS")), "1000000.00")) << brx::test::read_file(dir.file("m.ROS"));
}

// A LOADCN card without a name opens a load case of its own: its loads are
// not added to the case before it. It has no TDLOAD (no name to give).
TEST(Cards, ANamelessLoadCaseIsACaseOfItsOwn) {
    brx::test::TempDir dir(true);
    const Outcome r =
        convert(dir, small_model({card({{1, "LOAD"}}), card({{1, "LOADCN"}, {7, "1"}}), joint_load(" 102", "  10.00"),
                                  card({{1, "LOADCN"}}), joint_load(" 102", " -77.00")}));
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    const auto fem = records(dir.file("T1.FEM"));
    const auto loads = named(fem, "BNLOAD");
    ASSERT_EQ(loads.size(), 2u);
    expect_values(loads[0], {1, 0, 0, 0, 2, 6, 10000, 0, 0, 0, 0, 0}, "case 1");
    expect_values(loads[1], {2, 0, 0, 0, 2, 6, -77000, 0, 0, 0, 0, 0}, "the nameless case 2");
    const auto tdload = named(fem, "TDLOAD");
    ASSERT_EQ(tdload.size(), 1u);
    EXPECT_EQ(tdload[0].v[1], 1);
    const std::string chk = brx::test::read_file(dir.file("m.CHK"));
    EXPECT_TRUE(has(chk, "SACS loadcn: LOADCN      = KARVO Loadcase:   2")) << chk;
}

// A joint given on two JOINT cards is one joint: the second card is
// reported and ignored, the joints keep their numeric names, and no node of
// no element is made.
TEST(Cards, AJointGivenTwiceKeepsItsFirstCardAndTheNames) {
    brx::test::TempDir dir(true);
    const Outcome r = convert(dir, small_model({card({{1, "JOINT"}, {7, " 102"}, {12, "  20.00"}})}));
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    const auto fem = records(dir.file("T1.FEM"));
    const auto gnode = named(fem, "GNODE");
    ASSERT_EQ(gnode.size(), 2u);
    expect_values(gnode[0], {101, 1, 6, 123456}, "GNODE 101");
    expect_values(gnode[1], {102, 2, 6, 123456}, "GNODE 102");
    expect_values(named(fem, "GCOORD")[1], {2, 10000, 0, 0}, "the first card's place");
    const std::string chk = brx::test::read_file(dir.file("m.CHK"));
    EXPECT_TRUE(has(chk, "Warning: joint 102 given twice, the later JOINT card ignored:")) << chk;
    EXPECT_TRUE(has(chk, "JOINT  102   20.00")) << chk;
    // The member list names the joints, as numeric names do.
    EXPECT_TRUE(has(brx::test::read_file(dir.file("m.JNL")), "CREATE MEMBER _101_102  101  102 END"));
    // "0101" and "101" are two joints of one number: numbered in card order.
    brx::test::TempDir other(true);
    ASSERT_EQ(convert(other, small_model({card({{1, "JOINT"}, {7, "0101"}, {12, "  20.00"}})})).status,
              kConversionDone);
    const auto nodes = named(records(other.file("T1.FEM")), "GNODE");
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[2].v[0], 3);
}

// Combinations name their load cases as the LDCOMB card reads them, as
// numbers: "1" is the case LOADCN "01" (TDLOAD LC_1), in both card forms.
TEST(Cards, CombinationsFindCasesNamedByTheSameNumber) {
    const std::vector<std::string> loads = {card({{1, "LOAD"}}), card({{1, "LOADCN"}, {7, "01"}}),
                                            joint_load(" 102", "  10.00"), card({{1, "LOADCN"}, {7, "B"}}),
                                            joint_load(" 102", "   1.00")};
    const std::vector<std::string> forms[] = {
        {card({{1, "LDCOMB"}}), card({{1, "LDCOMB"}, {8, "  1"}, {11, " 150.00"}, {19, " 1"}})},
        {card({{1, "LCOMB"}}), card({{1, "LCOMB"}, {7, "C1"}, {12, "1"}, {16, " 1.500"}})},
    };
    for (const auto& comb : forms) {
        brx::test::TempDir dir(true);
        auto cards = loads;
        cards.insert(cards.end(), comb.begin(), comb.end());
        const Outcome r = convert(dir, small_model(cards));
        ASSERT_EQ(r.status, kConversionDone) << r.screen;
        EXPECT_EQ(named(records(dir.file("T1.FEM")), "TDLOAD")[0].text, "LC_1     ");
        const auto cmb = records(dir.file("m.CMB"));
        ASSERT_EQ(cmb.size(), 1u) << comb[1] << "\n" << brx::test::read_file(dir.file("m.CHK"));
        expect_values(cmb[0], {1, 0, 0, 0, 2, 6, 15000, 0, 0, 0, 0, 0}, comb[1]);
        EXPECT_FALSE(has(r.screen, "name no load case")) << r.screen;
    }
    // A case of no such name or number is left out, on the check file and
    // (counted) on the screen.
    brx::test::TempDir dir(true);
    auto cards = loads;
    cards.push_back(card({{1, "LDCOMB"}}));
    cards.push_back(card({{1, "LDCOMB"}, {8, "  1"}, {11, " 150.00"}, {19, " 7"}}));
    const Outcome r = convert(dir, small_model(cards));
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    EXPECT_TRUE(has(r.screen, "WARNING -      1 load combination terms name no load case")) << r.screen;
}

// The limits of members and plates are told with the count of the model,
// as that of joints is.
TEST(Cards, FullMemberAndPlateTablesTellLimitAndCount) {
    {
        // Two joints, three members (one with its offset card).
        brx::test::TempDir dir(true);
        auto m = small_model();
        m.insert(m.begin() + 7, card({{1, "MEMBER"}, {8, " 102"}, {12, " 101"}, {17, "BM1"}}));
        m.insert(m.begin() + 7, card({{1, "MEMBER"}, {7, "1"}, {8, " 101"}, {12, " 102"}, {17, "BM1"}}));
        m.insert(m.begin() + 8, card({{1, "MEMBER"}, {8, "OFFSETS"}, {36, "   1.0"}}));
        const Outcome r = convert(dir, m, 1, 1, 2);
        EXPECT_EQ(r.status, kConversionFailed);
        EXPECT_TRUE(has(r.screen, " Error - Max number of beams exceeded.")) << r.screen;
        EXPECT_TRUE(has(r.screen, " Limit: 2 members, the model has 3.")) << r.screen;
    }
    brx::test::TempDir dir(true);
    std::vector<std::string> plates = {
        card({{1, "JOINT"}, {7, " 103"}, {26, "  10.00"}}),
        card({{1, "PGRUP"}}),
        card({{1, "PGRUP"}, {7, "PL1"}, {11, "  2.00"}, {18, "  21.0"}, {24, "   0.3"}, {30, "  35.5"}}),
        card({{1, "PLATE"}}),
    };
    for (int k = 0; k < 4; ++k)
        plates.push_back(card({{1, "PLATE"}, {12, " 101"}, {16, " 102"}, {20, " 103"}, {28, "PL1"}}));
    plates.push_back(card({{1, "PLATE"}, {8, "OFFSETS"}}));
    const Outcome r = convert(dir, small_model(plates), 1, 1, 3);
    EXPECT_EQ(r.status, kConversionFailed);
    EXPECT_TRUE(has(r.screen, " Error - Max number of plates exceeded.")) << r.screen;
    EXPECT_TRUE(has(r.screen, " Limit: 3 plates, the model has 4.")) << r.screen;
}

// Member sets of groups whose members interleave: one set per group name in
// the order the names first occur, each with its members in member order;
// a group without members gets its set too.
TEST(Cards, MemberSetsFollowTheGroupsAndTheMembers) {
    brx::test::TempDir dir(true);
    auto m = small_model(
        {card({{1, "JOINT"}, {7, " 103"}, {26, "  10.00"}}), card({{1, "JOINT"}, {7, " 104"}, {26, "  20.00"}})});
    m[4] = card({{1, "GRUP"}, {6, "BM2"}, {10, "W1"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {71, "  7.85"}});
    m.insert(
        m.begin() + 5,
        {card({{1, "GRUP"}, {6, "BM1"}, {10, "W1"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {71, "  7.85"}}),
         card({{1, "GRUP"}, {6, "EMP"}, {10, "W1"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {71, "  7.85"}})});
    const std::vector<std::string> members = {
        card({{1, "MEMBER"}, {8, " 101"}, {12, " 103"}, {17, "BM2"}}),
        card({{1, "MEMBER"}, {8, " 102"}, {12, " 103"}, {17, "BM1"}}),
        card({{1, "MEMBER"}, {8, " 103"}, {12, " 104"}, {17, "BM2"}}),
    };
    m.insert(m.begin() + 9, members.begin(), members.end());
    const Outcome r = convert(dir, m);
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    const auto fem = records(dir.file("T1.FEM"));
    const auto names = named(fem, "TDSETNAM");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].text, "BM2     ");
    EXPECT_EQ(names[1].text, "BM1     ");
    EXPECT_EQ(names[2].text, "EMP     ");
    const auto sets = named(fem, "GSETMEMB");
    ASSERT_EQ(sets.size(), 3u);
    // BM2: members 2 and 4 (member 1 of the small model is BM1, then the
    // three above); BM1: 1 and 3; EMP: none.
    expect_values(sets[0], {7, 1, 1, 2, 0, 2, 4}, "BM2");
    expect_values(sets[1], {7, 2, 1, 2, 0, 1, 3}, "BM1");
    expect_values(sets[2], {5, 3, 1, 2, 0}, "EMP");
}

}  // namespace
}  // namespace brx::sacs
