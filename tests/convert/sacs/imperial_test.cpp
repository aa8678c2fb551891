// An English-unit SACS model written out in kip and inch: channel and angle
// sections from SECT cards and from the library, every load kind (joint
// forces and moments, concentrated and trapezoidal member loads) and a
// combination on LCOMB cards.
#include <gtest/gtest.h>

#include <string>

#include "convert/sacs/sacs.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/sacs/model_fixture.h"

namespace brx::sacs {
namespace {

using test::card;
using test::expect_values;
using test::named;
using test::records;

std::string grup(const std::string& name, const std::string& section) {
    return card({{1, "GRUP"}, {6, name}, {10, section}, {31, "29.00"}, {36, "11.20"}, {41, "36.00"}, {71, "490.00"}});
}

TEST(Imperial, KipInchOutputOfAnEnglishModel) {
    brx::test::TempDir dir(true);
    const std::vector<std::string> model = {
        card({{1, "OPTIONS"}, {14, "EN"}}),
        card({{1, "SECT"}}),
        card({{1, "SECT"}, {6, "C1"}, {16, "CHL"}, {50, " 15.00"}, {56, "3.716"}, {61, "  .716"}, {67, " .650"}}),
        card({{1, "SECT"}, {6, "A1"}, {16, "ANG"}, {50, "  8.00"}, {56, " 8.00"}, {61, " 1.125"}}),
        card({{1, "SECT"}, {6, "X1"}, {16, "TEE"}, {50, "  8.00"}}),
        card({{1, "GRUP"}}),
        grup("CH1", "C1"),
        grup("AN1", "A1"),
        grup("LB1", "C15X50"),
        card({{1, "MEMBER"}}),
        card({{1, "MEMBER"}, {8, "   1"}, {12, "   2"}, {17, "CH1"}}),
        card({{1, "MEMBER"}, {8, "   2"}, {12, "   3"}, {17, "AN1"}}),
        card({{1, "MEMBER"}, {8, "   3"}, {12, "   4"}, {17, "LB1"}}),
        card({{1, "JOINT"}}),
        card({{1, "JOINT"}, {7, "   1"}}),
        card({{1, "JOINT"}, {7, "   2"}, {12, "  10.00"}}),
        card({{1, "JOINT"}, {7, "   3"}, {12, "  10.00"}, {19, "  10.00"}}),
        card({{1, "JOINT"}, {7, "   4"}, {19, "  10.00"}}),
        card({{1, "LOAD"}}),
        card({{1, "LOADCN"}, {7, "1"}}),
        card({{1, "LOAD"},
              {6, "X"},
              {8, "   3"},
              {17, "   1.00"},
              {24, "   2.00"},
              {31, "   3.00"},
              {38, "  10.00"},
              {61, "GLOB"},
              {66, "JOIN"}}),
        card({{1, "LOAD"},
              {6, "Y"},
              {8, "   1"},
              {12, "   2"},
              {17, "   5.00"},
              {24, "   2.00"},
              {61, "GLOB"},
              {66, "CONC"}}),
        card({{1, "LOADCN"}, {7, "2"}}),
        card({{1, "LOAD"},
              {6, "X"},
              {8, "   2"},
              {12, "   3"},
              {17, "   1.00"},
              {24, "   0.10"},
              {31, "   5.00"},
              {38, "   0.20"},
              {61, "GLOB"},
              {66, "UNIF"}}),
        card({{1, "LOAD"}, {6, "X"}, {8, "   2"}, {12, "   3"}, {17, "   1.00"}, {61, "LOCA"}, {66, "UNIF"}}),
        card({{1, "LCOMB"}}),
        card({{1, "LCOMB"}, {7, "C1"}, {12, "1"}, {16, "1.500"}, {22, "2"}, {26, "0.500"}}),
        "END",
    };
    brx::test::write_file(dir.file("e.INP"), test::lines(model));
    brx::test::CommandSession session("");
    ConvertRequest rq;
    rq.model = "e";
    rq.length_choice = 4;  // INCH
    rq.force_choice = 3;   // KIP
    ASSERT_EQ(convert_model(rq), kConversionDone) << session.screen();
    EXPECT_NE(session.screen().find("SACS model in English units to be converted"), std::string::npos);
    const auto fem = records(dir.file("T1.FEM"));
    const double rel = 1.0e-5;
    expect_values(named(fem, "GCOORD")[2], {3, 120, 120, 0}, "joint 3 in inches", rel);
    // Sections: C1, A1 from the cards (TEE is reported and left out), then
    // C15X50 from the library (inches, factor 25.4).
    expect_values(named(fem, "GCHAN")[0], {1, 15, 0.716, 3.716, 0.65, 1, 1, 0, 0, 0, 0, 0}, "GCHAN C1", rel);
    expect_values(named(fem, "GLSEC")[0], {2, 8, 1.125, 8, 1.125, 1, 1, 0, 0, 0, 0, 0}, "GLSEC A1", rel);
    const auto chan = named(fem, "GCHAN");
    ASSERT_EQ(chan.size(), 2u);
    EXPECT_NEAR(chan[1].v[1], 15.0, 1e-4);  // C15X50: depth 15 in
    const auto beams = named(fem, "GBEAMG");
    ASSERT_EQ(beams.size(), 3u);
    // Channel area 2 B tf + tw (H - 2 tf).
    EXPECT_NEAR(beams[0].v[2], 2 * 3.716 * 0.65 + 0.716 * (15 - 2 * 0.65), 1e-3);
    EXPECT_NEAR(beams[1].v[2], 8 * 1.125 + (8 - 1.125) * 1.125, 2e-2);  // angle area, thin-walled
    const std::string chk = brx::test::read_file(dir.file("e.CHK"));
    EXPECT_NE(chk.find("Warning: section type not supported"), std::string::npos) << chk;
    EXPECT_NE(chk.find("Section C15X50  picked from internal section library"), std::string::npos) << chk;
    EXPECT_NE(chk.find("Warning: Load on member not transferred: "), std::string::npos) << chk;
    // E 29000 ksi, yield 36 ksi.
    const auto mat = named(fem, "MISOSEL");
    ASSERT_EQ(mat.size(), 1u);
    EXPECT_NEAR(mat[0].v[1], 29000, 0.5);
    EXPECT_NEAR(mat[0].v[7], 36, 1e-3);
    // Loads in kip and kip-inch.
    expect_values(named(fem, "BNLOAD")[0], {1, 0, 0, 0, 3, 6, 1, 2, 3, 10, 0, 0}, "joint load", rel);
    const auto bel = named(fem, "BELOAD1");
    ASSERT_EQ(bel.size(), 2u);
    // 2 kips at 60 in on a 120 in member along Y: patch of 1.2 in.
    expect_values(bel[0], {1, 2, 0, 0, 1, 59.4, 59.4, 6, 0, 0, 2 / 1.2, 0, 0, 2 / 1.2, 0, 0}, "concentrated", rel);
    // 0.1 to 0.2 kip/ft from 12 in over 60 in, along X.
    expect_values(bel[1], {2, 1, 0, 0, 2, 12, 48, 6, 0, 0.1 / 12, 0, 0, 0.2 / 12, 0, 0, 0}, "trapezoid", rel);
    // LCOMB: case 1 by 1.5, case 2 by 0.5, matched by the LOADCN names.
    const auto cmb = records(dir.file("e.CMB"));
    ASSERT_EQ(cmb.size(), 3u);
    EXPECT_NEAR(cmb[0].v[9], 15, 1e-4);
    EXPECT_NEAR(cmb[1].v[10], 1.5 * 2 / 1.2, 1e-4);
    EXPECT_NEAR(cmb[2].v[12], 0.5 * 0.2 / 12, 1e-6);
}

}  // namespace
}  // namespace brx::sacs
