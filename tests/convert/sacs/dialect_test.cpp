// What the two dialects and the wave-load input hold at their edges: the
// StruCAD header rule (the only rule of that dialect), superelement numbers
// and current depths over the whole range the dialogue and the model allow,
// and the messages that name a file or a card.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "convert/sacs/sacs.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/sacs/model_fixture.h"

namespace brx::sacs {
namespace {

using test::card;
using test::expect_values;
using test::named;
using test::records;

using Converted = test::Conversion;

Converted convert(const brx::test::TempDir& dir, const std::vector<std::string>& model, Dialect d,
                  int superelement = 1) {
    ConvertRequest rq;
    rq.dialect = d;
    rq.superelement = superelement;
    return test::convert_model_in(dir, model, rq);
}

// The lines of the .ROS file that begin with PREFIX.
std::vector<std::string> ros_lines(const brx::test::TempDir& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : brx::test::read_lines(dir.file("m.ROS")))
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// A StruCAD jacket leg in metric units: two load cases, each with its DEAD
// card; the first with a current of two points and a wave, the second
// with a joint load. No card of the load section is a header: StruCAD has
// no first-card rule for DEAD, CURR and WAVE.
std::vector<std::string> strucad_jacket() {
    return {
        card({{1, "UNIT"}, {5, "I"}, {7, "M"}}),
        card({{1, "SECT"}, {6, "BOX1"}, {16, "BOX"}, {50, "  40.0"}, {56, " 2.00"}, {61, "  20.0"}, {67, " 1.00"}}),
        card({{1, "GRUP"}, {6, "COL"}, {10, "BOX1"}}),
        card({{1, "MEMBER"}, {8, "  A1"}, {12, "  B2"}, {17, "COL"}}),
        card({{1, "JOINT"}, {7, "  A1"}, {55, "111111"}}),
        card({{1, "JOINT"}, {7, "  B2"}, {26, "  20.00"}}),
        card({{1, "LOADCN"}, {7, "ST1"}}),
        card({{1, "DEAD"}, {11, "-Z"}}),
        card({{1, "CURR"}, {9, " -10.000"}, {17, "   1.000"}, {25, "   90.00"}}),
        card({{1, "CURR"}, {9, "   0.000"}, {17, "   2.000"}}),
        card({{1, "WAVE"},
              {5, " 1.0"},
              {9, "STOK"},
              {13, "  5.00"},
              {25, " 10.00"},
              {51, "D"},
              {52, "  30.00"},
              {59, "  0.00"},
              {65, " 10."},
              {69, "MM"}}),
        card({{1, "LOADCN"}, {7, "ST2"}}),
        card({{1, "DEAD"}, {11, "-Z"}}),
        card({{1, "LOAD"}, {6, "X"}, {8, "  B2"}, {17, "  10.00"}, {61, "GLOB"}, {66, "JOIN"}}),
        "END",
    };
}

TEST(StruCad, FirstDeadCurrentAndWaveCardsAreData) {
    brx::test::TempDir dir(true);
    const Converted r = convert(dir, strucad_jacket(), Dialect::kStrucad);
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    const auto fem = records(dir.file("T1.FEM"));
    const auto grav = named(fem, "BGRAV");
    ASSERT_EQ(grav.size(), 2u) << "a DEAD card in each load case";
    expect_values(grav[0], {1, 0, 0, 0, 0, 0, -9810, 0}, "BGRAV of case 1");
    expect_values(grav[1], {2, 0, 0, 0, 0, 0, -9810, 0}, "BGRAV of case 2");
    // The current: both points, the direction from the first, then the
    // line at twice the last elevation.
    const auto ros = brx::test::read_lines(dir.file("m.ROS"));
    std::size_t at = 0;
    while (at < ros.size() && ros[at].rfind("CRNT", 0) != 0) ++at;
    ASSERT_LT(at + 2, ros.size()) << "no CRNT line";
    EXPECT_EQ(ros[at], "CRNT   1.0" + std::string(30, ' ') + "-10000.000  1000.000    90.000       1.0");
    EXPECT_EQ(ros[at + 1], "                                             0.000  2000.000");
    EXPECT_EQ(ros[at + 2], "                                             0.000  2000.000");
    // The wave of case 1: crest given in degrees (code D).
    const auto sea = ros_lines(dir, "SEA ");
    ASSERT_EQ(sea.size(), 1u);
    EXPECT_EQ(sea[0].substr(0, 15), "SEA          1.");
}

// The SACS dialect keeps its first-card rule: a bare header of each kind.
TEST(StruCad, SacsStillTakesTheFirstCardOfEachKindAsItsHeader) {
    brx::test::TempDir dir(true);
    const Converted r = convert(dir,
                                test::small_model({card({{1, "LOAD"}}), card({{1, "LOADCN"}, {7, "1"}}),
                                                   card({{1, "DEAD"}}), card({{1, "DEAD"}, {11, "-Z"}})}),
                                Dialect::kSacs);
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    ASSERT_EQ(named(records(dir.file("T1.FEM")), "BGRAV").size(), 1u);
}

// A tube group of override diameter 10 cm, one member flooded, and a current
// from 150 m below the surface (in millimetres beyond what F10.3 holds with
// its three decimals).
std::vector<std::string> wave_model() {
    return test::small_model({
        card({{1, "GRUP"}, {6, "TB1"}, {18, " 50.00"}, {24, " 2.000"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}}),
        card({{1, "GRPOV"}}),
        card({{1, "GRPOV"}, {16, "TB1"}, {41, " 10.00"}}),
        card({{1, "MEMBER"}, {8, " 102"}, {12, " 103"}, {17, "TB1"}, {46, "F"}}),
        card({{1, "JOINT"}, {7, " 103"}, {12, "  20.00"}}),
        card({{1, "LOAD"}}),
        card({{1, "LOADCN"}, {7, "1"}}),
        card({{1, "CURR"}}),
        card({{1, "CURR"}, {9, "-150.000"}, {17, "   1.000"}, {25, "   90.00"}}),
        card({{1, "CURR"}, {9, "9999.999"}, {17, "   2.000"}}),
    });
}

// Every superelement the dialogue takes (1 to 100000) is written where the
// wave-load program reads it: MODE (F6.0), SPEC (four columns, F4.0) and
// FLOO for member 2 (four columns on the card of one member, ten on the
// card of a run), without its point when only so it fits. A superelement
// that four columns do not hold is written on the FLOO card of a run (of
// that one member), and refused, naming it, for a model with SPEC cards
// (members with an override diameter), whose card has no wider field for
// it. Before, 10000 to 100000 were written across ten columns of SPEC and
// FLOO, and the four the program reads held the last digits ("   9" for
// 99999).
TEST(WaveInput, EverySuperelementOfTheDialoguesRangeIsWritten) {
    struct Case {
        int superelement;
        const char* mode;  // columns 25-40 of MODE
        const char* spec;  // columns 21-30 of SPEC; nullptr: refused
        std::string floo;  // the FLOO card of member 2 from column 11
    };
    const Case cases[] = {
        {1, "    1.        1.", "   1.     ", "        2." + std::string(26, ' ') + "  1."},
        {999, "    1.      999.", " 999.     ", "        2." + std::string(26, ' ') + "999."},
        {9999, "    1.     9999.", " 9999     ", "        2." + std::string(26, ' ') + "9999"},
        {10000, "    1.    10000.", nullptr, "        2.        2.        1.    10000."},
        {99999, "    1.    99999.", nullptr, "        2.        2.        1.    99999."},
        {100000, "    1.    100000", nullptr, "        2.        2.        1.   100000."},
    };
    // The model without its override diameters: no SPEC card.
    std::vector<std::string> flooded_only;
    for (const std::string& c : wave_model())
        if (!c.starts_with("GRPOV")) flooded_only.push_back(c);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.superelement);
        brx::test::TempDir dir(true);
        const Converted r =
            convert(dir, c.spec != nullptr ? wave_model() : flooded_only, Dialect::kSacs, c.superelement);
        ASSERT_EQ(r.status, kConversionDone) << r.screen;
        EXPECT_TRUE(std::filesystem::exists(dir.file("T" + std::to_string(c.superelement) + ".FEM")));
        const auto mode = ros_lines(dir, "MODE");
        ASSERT_EQ(mode.size(), 1u);
        EXPECT_EQ(mode[0].substr(24), c.mode);
        const auto spec = ros_lines(dir, "SPEC");
        const auto floo = ros_lines(dir, "FLOO");
        ASSERT_EQ(floo.size(), 1u);
        EXPECT_EQ(floo[0].substr(0, 10), "FLOO      ");
        EXPECT_EQ(floo[0].substr(10), c.floo);
        if (c.spec == nullptr) {
            EXPECT_TRUE(spec.empty());
            // With an override diameter the superelement is refused, by name.
            brx::test::TempDir refused(true);
            const Converted f = convert(refused, wave_model(), Dialect::kSacs, c.superelement);
            EXPECT_EQ(f.status, kConversionFailed) << f.screen;
            EXPECT_NE(
                f.screen.find("ERROR - Superelement " + std::string(6 - std::to_string(c.superelement).size(), ' ') +
                              std::to_string(c.superelement) + " does not fit the SPEC cards"),
                std::string::npos)
                << f.screen;
            EXPECT_NE(f.screen.find("member      2 has an override diameter (GRPOV)."), std::string::npos) << f.screen;
            EXPECT_FALSE(std::filesystem::exists(refused.file("m.ROS")));
            continue;
        }
        ASSERT_EQ(spec.size(), 1u);
        EXPECT_EQ(spec[0].substr(0, 10), "SPEC     2");
        EXPECT_EQ(spec[0].substr(20, 10), c.spec);
        EXPECT_EQ(spec[0].substr(30), "   100.000");
    }
}

// Current depths in millimetres wider than F10.3 are written with fewer
// decimals, as that field reads them; what no form of the field holds is
// refused naming the line and the file, on lines with no field left
// unfilled.
TEST(WaveInput, DeepCurrentsInMillimetresAreWrittenAndTheUnwritableNamed) {
    {
        brx::test::TempDir dir(true);
        const Converted r = convert(dir, wave_model(), Dialect::kSacs);
        ASSERT_EQ(r.status, kConversionDone) << r.screen;
        const auto ros = brx::test::read_lines(dir.file("m.ROS"));
        std::size_t at = 0;
        while (at < ros.size() && ros[at].rfind("CRNT", 0) != 0) ++at;
        ASSERT_LT(at + 2, ros.size());
        EXPECT_EQ(ros[at], "CRNT   1.0" + std::string(30, ' ') + "-150000.00  1000.000    90.000       1.0");
        EXPECT_EQ(ros[at + 1], "                                        9999999.00  2000.000");
        EXPECT_EQ(ros[at + 2], "                                        19999998.0  2000.000");
    }
    auto model = wave_model();
    model[model.size() - 2] = card({{1, "CURR"}, {9, "  1.0E+6"}, {17, "   2.000"}});
    brx::test::TempDir dir(true);
    const Converted r = convert(dir, model, Dialect::kSacs);
    EXPECT_EQ(r.status, kConversionFailed) << r.screen;
    EXPECT_NE(r.screen.find("ERROR - Value its reader refuses:"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("line \""), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find(" of m.ROS"), std::string::npos) << r.screen;
    EXPECT_EQ(r.screen.find("$$"), std::string::npos) << r.screen;
}

// The messages that name a file or a card name it on lines of their own,
// with no field of the message left unfilled.
TEST(Messages, FilesAndCardsAreNamedWithoutStrayFields) {
    {
        // An output name that is a file this session holds open.
        brx::test::TempDir dir(true);
        brx::test::write_file(dir.file("m.CHK"), "held\n");
        brx::test::CommandSession s("");
        int ios = 0;
        OPNFIL(77, "", "m.CHK", "", "OLD", "FORMATTED", ios);
        ASSERT_EQ(ios, 0);
        brx::test::write_file(dir.file("m.INP"), test::lines(test::small_model()));
        ConvertRequest rq;
        rq.model = "m";
        EXPECT_EQ(convert_model(rq), kConversionFailed);
        (void)CLOSEF(77);
        EXPECT_NE(s.screen().find("FILE NAME = m.CHK"), std::string::npos) << s.screen();
        EXPECT_EQ(s.screen().find("$$"), std::string::npos) << s.screen();
    }
    {
        // A member card that leaves the name of its end B blank: named with
        // its card, not as a joint of no name.
        brx::test::TempDir dir(true);
        const Converted r =
            convert(dir, test::small_model({card({{1, "MEMBER"}, {8, " 101"}, {17, "BM1"}})}), Dialect::kSacs);
        EXPECT_EQ(r.status, kConversionFailed) << r.screen;
        EXPECT_NE(r.screen.find("ERROR - Joint name missing at end B of the member card:"), std::string::npos)
            << r.screen;
        EXPECT_NE(r.screen.find("MEMBER  101"), std::string::npos) << r.screen;
        EXPECT_EQ(r.screen.find("coordinates not found"), std::string::npos) << r.screen;
        EXPECT_EQ(r.screen.find("$$"), std::string::npos) << r.screen;
    }
    {
        // A member to a joint no card gives, in both joint-name modes: the
        // joint, then the member.
        for (const char* other : {" 999", "ZZ99"}) {
            brx::test::TempDir dir(true);
            const Converted r = convert(
                dir, test::small_model({card({{1, "MEMBER"}, {8, " 101"}, {12, other}, {17, "BM1"}})}), Dialect::kSacs);
            EXPECT_EQ(r.status, kConversionFailed) << r.screen;
            EXPECT_NE(r.screen.find("coordinates not found"), std::string::npos) << r.screen;
            EXPECT_NE(r.screen.find("end B of member 2, from joint 101 to joint"), std::string::npos) << r.screen;
            EXPECT_NE(r.screen.find(std::string(other).substr(1)), std::string::npos) << r.screen;
            EXPECT_EQ(r.screen.find("$$"), std::string::npos) << r.screen;
        }
    }
}

// A StruCAD model of comments and END alone converts, in U.S. units with
// empty tables; a file of other text is refused before any output is made.
TEST(StruCad, AModelOfCommentsAloneConvertsAndOtherTextIsRefused) {
    {
        brx::test::TempDir dir(true);
        const Converted r = convert(dir, {"* a model still to be made", "END"}, Dialect::kStrucad);
        ASSERT_EQ(r.status, kConversionDone) << r.screen;
        EXPECT_NE(r.screen.find("StruCAD*3D model in U.S. units to be converted"), std::string::npos) << r.screen;
        const auto fem = records(dir.file("T1.FEM"));
        ASSERT_EQ(fem.size(), 2u);
        EXPECT_EQ(fem.front().name, "IDENT");
        EXPECT_EQ(fem.back().name, "IEND");
    }
    brx::test::TempDir dir(true);
    const Converted r = convert(dir, {"this is not a model", "END"}, Dialect::kStrucad);
    EXPECT_EQ(r.status, kConversionFailed) << r.screen;
    EXPECT_NE(r.screen.find("ERROR - No StruCAD*3D card in the model file"), std::string::npos) << r.screen;
    EXPECT_FALSE(std::filesystem::exists(dir.file("T1.FEM")));
}

}  // namespace
}  // namespace brx::sacs
