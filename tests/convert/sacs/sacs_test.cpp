// CONVERT SACS-TO-FEM and STRUCAD-TO-FEM: small models written here, the
// .FEM records and the side-file lines compared with the values worked out
// by hand from the card layouts; the dialogue; and bad input.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "convert/sacs/sacs.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"
#include "tests/convert/sacs/model_fixture.h"

namespace brx::sacs {
namespace {

using test::card;
using test::expect_values;
using test::named;
using test::records;

// A metric model: three joints (one support, one X offset), a tube group by
// diameter and wall, an I-section group with end B releases, a joint load,
// a concentrated member load, a uniform load given from end B, and one
// combination.
std::vector<std::string> metric_model() {
    return {
        card({{1, "OPTIONS"}, {14, "MN"}}),
        card({{1, "LDOPT"}, {17, "  1.0250"}, {25, "  7.8490"}, {33, "  100.00"}, {41, "   80.00"}, {53, "MN"}}),
        card({{1, "SECT"}}),
        card({{1, "SECT"}, {6, "W1"}, {16, "WF"}, {50, "  30.0"}, {56, " 2.00"}, {61, "  60.0"}, {67, " 1.20"}}),
        card({{1, "GRUP"}}),
        card({{1, "GRUP"},
              {6, "LG1"},
              {18, " 50.00"},
              {24, " 2.000"},
              {31, "21.00"},
              {36, " 8.00"},
              {41, "35.50"},
              {71, "  7.85"}}),
        card({{1, "GRUP"}, {6, "BM1"}, {10, "W1"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {71, "  7.85"}}),
        card({{1, "MEMBER"}}),
        card({{1, "MEMBER"}, {8, " 101"}, {12, " 102"}, {17, "LG1"}}),
        card({{1, "MEMBER"}, {8, " 102"}, {12, " 103"}, {17, "BM1"}, {23, "000000000111"}}),
        card({{1, "JOINT"}}),
        card({{1, "JOINT"}, {7, " 101"}, {12, "  10.00"}, {33, "   5.00"}, {55, "111000"}}),
        card({{1, "JOINT"}, {7, " 102"}, {12, "  10.00"}, {26, "  10.00"}}),
        card({{1, "JOINT"}, {7, " 103"}, {12, "  20.00"}, {26, "  10.00"}}),
        card({{1, "LOAD"}}),
        card({{1, "LOADCN"}, {7, "1"}}),
        card({{1, "LOAD"}, {6, "Z"}, {8, " 102"}, {17, "  10.00"}, {61, "GLOB"}, {66, "JOIN"}}),
        card({{1, "LOAD"},
              {6, "Z"},
              {8, " 102"},
              {12, " 103"},
              {17, "   2.00"},
              {24, "  10.00"},
              {61, "GLOB"},
              {66, "CONC"}}),
        card({{1, "LOADCN"}, {7, "2"}}),
        card({{1, "LOAD"},
              {6, "Z"},
              {8, " 103"},
              {12, " 102"},
              {17, "   1.00"},
              {24, "   5.00"},
              {31, "   2.00"},
              {38, "   5.00"},
              {61, "GLOB"},
              {66, "UNIF"}}),
        card({{1, "LDCOMB"}}),
        card({{1, "LDCOMB"}, {8, "  1"}, {11, " 150.00"}, {19, " 1"}, {21, "  90.00"}, {29, " 2"}}),
        "END",
    };
}

using Outcome = test::Conversion;

// One conversion of MODEL (name m) in DIR, with the given output units.
Outcome convert(const brx::test::TempDir& dir, const std::vector<std::string>& model, int length = 1, int force = 1,
                Dialect d = Dialect::kSacs, int work = kWorkSize) {
    ConvertRequest rq;
    rq.dialect = d;
    rq.length_choice = length;
    rq.force_choice = force;
    rq.work_size = work;
    return test::convert_model_in(dir, model, rq);
}

TEST(Convert, MetricModelGivesTheRecordsWorkedOutFromTheCards) {
    brx::test::TempDir dir(true);
    const Outcome r = convert(dir, metric_model());
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    EXPECT_NE(r.screen.find(" Conversion Finished !"), std::string::npos);
    const auto fem = records(dir.file("T1.FEM"));
    ASSERT_FALSE(fem.empty());
    EXPECT_EQ(fem.front().name, "IDENT");
    EXPECT_EQ(fem.back().name, "IEND");
    // Joint 101: X = (10.00 x 100 + 5.00) x 10 = 10050 mm; numeric names
    // give the external numbers and the texts Jt101.
    const auto gnode = named(fem, "GNODE");
    ASSERT_EQ(gnode.size(), 3u);
    expect_values(gnode[0], {101, 1, 6, 123456}, "GNODE 1");
    const auto tdnode = named(fem, "TDNODE");
    ASSERT_EQ(tdnode.size(), 3u);
    expect_values(tdnode[0], {4, 1, 105, 0}, "TDNODE 1");
    EXPECT_EQ(tdnode[0].text, "Jt101   ");
    expect_values(named(fem, "GCOORD")[0], {1, 10050, 0, 0}, "GCOORD 1");
    const auto elem = named(fem, "GELMNT1");
    ASSERT_EQ(elem.size(), 2u);
    expect_values(elem[1], {2, 2, 15, 0, 2, 3, 0, 0}, "GELMNT1 2");
    // Member 2 has releases at end B only: flag -1 and the list line 0, 10002.
    const auto ref = named(fem, "GELREF1");
    ASSERT_EQ(ref.size(), 2u);
    expect_values(ref[0], {1, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1}, "GELREF1 1");
    expect_values(ref[1], {2, 1, 0, 0, 0, 0, 0, 0, 1, -1, 0, 2, 0, 10002, 0, 0}, "GELREF1 2");
    const auto belfix = named(fem, "BELFIX");
    ASSERT_EQ(belfix.size(), 1u);
    expect_values(belfix[0], {10002, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0}, "BELFIX");
    // The I section W1: B 300, tf 20, H 600, tw 12 mm; area 2 B tf + tw (H - 2 tf).
    expect_values(named(fem, "GIORH")[0], {1, 600, 12, 300, 20, 300, 20, 1, 1, 0, 0, 0}, "GIORH");
    const auto beams = named(fem, "GBEAMG");
    ASSERT_EQ(beams.size(), 2u);
    EXPECT_NEAR(beams[0].v[2], 2 * 300 * 20 + 12 * 560, 1e-3);
    EXPECT_NEAR(beams[0].v[13], 0.0, 1e-6);  // symmetric: shear centre 0
    // The pipe section G_1_LG1: D 500, T 20; area pi T (D - T).
    expect_values(named(fem, "GPIPE")[0], {2, 0, 500, 20, 1, 1, 0, 0}, "GPIPE");
    EXPECT_NEAR(beams[1].v[2], 3.14159265358979 * 20 * 480, 1e-2);
    const auto td = named(fem, "TDSECT");
    ASSERT_EQ(td.size(), 2u);
    EXPECT_EQ(td[1].text, "G_1_LG1 ");
    // One material: E 21.00 x 1000 kN/cm2 = 210000 N/mm2, its shear modulus
    // 8.00 the Poisson's ratio 21 / (2 x 8) - 1, yield 355, density 7.85e-9.
    const auto mat = named(fem, "MISOSEL");
    ASSERT_EQ(mat.size(), 1u);
    expect_values(mat[0], {1, 210000, 0.3125, 7.85e-9, 0, 1.2e-6, 1, 355}, "MISOSEL");
    expect_values(named(fem, "BNBCD")[0], {1, 6, 1, 1, 1, 0, 0, 0}, "BNBCD");
    // Loads: 10 kN at 102; 10 kN at 2 m on a 10 m member: patch of 100 mm
    // from 1950; the uniform load from 103 to 102 over 1000..3000 mm turns to
    // 7000 over 2000 on 102-103.
    const auto tdload = named(fem, "TDLOAD");
    ASSERT_EQ(tdload.size(), 2u);
    EXPECT_EQ(tdload[0].text, "LC_1     ");
    expect_values(named(fem, "BNLOAD")[0], {1, 0, 0, 0, 2, 6, 10000, 0, 0, 0, 0, 0}, "BNLOAD");
    const auto bel = named(fem, "BELOAD1");
    ASSERT_EQ(bel.size(), 2u);
    expect_values(bel[0], {1, 2, 0, 0, 2, 1950, 7950, 6, 0, 0, 0, 100, 0, 0, 100, 0}, "BELOAD1 conc");
    expect_values(bel[1], {2, 1, 0, 0, 2, 7000, 1000, 6, 0, 0, 0, 5, 0, 0, 5, 0}, "BELOAD1 unif");
    // The combination: case 1 by 1.5, then case 2 by 0.9, numbered 1.
    const auto cmb = records(dir.file("m.CMB"));
    ASSERT_EQ(cmb.size(), 3u);
    expect_values(cmb[0], {1, 0, 0, 0, 2, 6, 15000, 0, 0, 0, 0, 0}, "CMB nodal");
    EXPECT_NEAR(cmb[1].v[11], 150, 1e-6);
    EXPECT_NEAR(cmb[2].v[11], 4.5, 1e-6);
    EXPECT_NEAR(cmb[2].v[5], 7000, 1e-6);  // distances are not scaled
    // Side files.
    const auto usf = brx::test::read_lines(dir.file("m.USF"));
    ASSERT_EQ(usf.size(), 1u);
    // The ratio with four decimals in its six columns: an F6.2 field reads it whole.
    EXPECT_EQ(usf[0], "MISOIEP     1   2.100E+05  0.3125   3.550E+02   7.850E-09   1.200E-06");
    const auto jnl = brx::test::read_lines(dir.file("m.JNL"));
    ASSERT_GE(jnl.size(), 10u);
    EXPECT_EQ(jnl[7], "% element=     1 node1=   101 node2=   102           ");
    EXPECT_EQ(jnl[8], "CREATE MEMBER _101_102  101  102 END ");
    const std::string chk = brx::test::read_file(dir.file("m.CHK"));
    EXPECT_NE(chk.find("SACS loadcn: LOADCN2     = KARVO Loadcase:   2"), std::string::npos) << chk;
    const auto ros = brx::test::read_lines(dir.file("m.ROS"));
    ASSERT_GE(ros.size(), 8u);
    EXPECT_EQ(ros[7], "CONS              1.   9810.00 1.025E-09 1.900E+00");
}

TEST(Convert, OutputInMetresScalesEveryRecord) {
    brx::test::TempDir dir(true);
    const Outcome r = convert(dir, metric_model(), 2, 2);
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    const auto fem = records(dir.file("T1.FEM"));
    expect_values(named(fem, "GCOORD")[0], {1, 10.05, 0, 0}, "GCOORD in m");
    const auto beams = named(fem, "GBEAMG");
    EXPECT_NEAR(beams[1].v[2], 3.14159265358979 * 20 * 480 * 1e-6, 1e-9);
    // Density in t/m3 x 1e9 for kN and m; E in kN/m2.
    expect_values(named(fem, "MISOSEL")[0], {1, 2.1e8, 0.3125, 7.85, 0, 1.2e-6, 1, 355000}, "MISOSEL kN m");
    const auto ros = brx::test::read_lines(dir.file("m.ROS"));
    EXPECT_EQ(ros[7].substr(0, 30), "CONS              1.      9.81");
}

TEST(Convert, MixedUnitsAndMissingModelKeepTheLastGoodOutputs) {
    brx::test::TempDir dir(true);
    ASSERT_EQ(convert(dir, metric_model()).status, kConversionDone);
    const std::string good = brx::test::read_file(dir.file("T1.FEM"));
    // NEWTON with FEET: refused before anything is opened.
    Outcome r = convert(dir, metric_model(), 3, 1);
    EXPECT_EQ(r.status, kConversionFailed);
    EXPECT_NE(r.screen.find("Mixing of English and SI units not supported"), std::string::npos) << r.screen;
    EXPECT_EQ(brx::test::read_file(dir.file("T1.FEM")), good);
    EXPECT_FALSE(std::filesystem::exists(dir.file("T1.FEM.bak")));
    // A model file that is not there.
    brx::test::CommandSession s("");
    ConvertRequest rq;
    rq.model = "nosuch";
    EXPECT_EQ(convert_model(rq), kConversionFailed);
    EXPECT_TRUE(rq.model.empty());
    EXPECT_NE(s.screen().find("SACS input file does not exist."), std::string::npos);
    EXPECT_EQ(brx::test::read_file(dir.file("T1.FEM")), good);
    // A second good run keeps the first one's outputs as .bak.
    ASSERT_EQ(convert(dir, metric_model()).status, kConversionDone);
    EXPECT_EQ(brx::test::read_file(dir.file("T1.FEM.bak")), good);
}

struct Bad {
    const char* what;
    std::vector<std::string> model;
    const char* message;
};

TEST(Convert, BadInputIsReportedAndFailsTheConversion) {
    auto with = [](std::size_t at, const std::string& c) {
        auto m = metric_model();
        m[at] = c;
        return m;
    };
    const Bad cases[] = {
        {"letters in a number field", with(12, card({{1, "JOINT"}, {7, " 102"}, {12, "  1x.00"}})),
         "ERROR - Reading JOINT from scratch file"},
        {"member to an unknown joint", with(9, card({{1, "MEMBER"}, {8, " 102"}, {12, " 999"}, {17, "BM1"}})),
         "ERROR - node   999   , coordinates not found"},
        {"member of a group without GRUP card", with(6, card({{1, "GRUP"}, {6, "BM2"}, {10, "W1"}})),
         "ERROR - GRUP NOT FOUND, BM1"},
        {"group without a section or a tube", with(6, card({{1, "GRUP"}, {6, "BM1"}, {31, "21.00"}})),
         "ERROR - GRUP card at line 7: outer diameter is 0: it must be above 0:"},
        {"neither LDOPT nor OPTIONS",
         {card({{1, "JOINT"}, {7, " 101"}}), "END"},
         "ERROR - Neither LDOPT nor OPTIONS defined"},
        {"different units", with(0, card({{1, "OPTIONS"}, {14, "EN"}})),
         "ERROR - Different units defined on LDOPT & OPTIONS cards."},
    };
    for (const Bad& c : cases) {
        brx::test::TempDir dir(true);
        const Outcome r = convert(dir, c.model);
        EXPECT_EQ(r.status, kConversionFailed) << c.what;
        EXPECT_NE(r.screen.find(c.message), std::string::npos) << c.what << "\n" << r.screen;
        EXPECT_EQ(r.screen.find("Conversion Finished"), std::string::npos) << c.what;
    }
}

TEST(Convert, LibrarySectionsAreScaledByTheirTablesFactor) {
    brx::test::TempDir dir(true);
    auto model = metric_model();
    // BM1 names IPE80 (centimetre table), a second group HEA100 (inches).
    model[6] =
        card({{1, "GRUP"}, {6, "BM1"}, {10, "IPE80"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {71, "  7.85"}});
    model.insert(
        model.begin() + 7,
        card({{1, "GRUP"}, {6, "BM2"}, {10, "HEA100"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {71, "  7.85"}}));
    model.insert(model.begin() + 11, card({{1, "MEMBER"}, {8, " 101"}, {12, " 103"}, {17, "BM2"}}));
    const Outcome r = convert(dir, model);
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    const auto fem = records(dir.file("T1.FEM"));
    const auto giorh = named(fem, "GIORH");
    ASSERT_EQ(giorh.size(), 3u);
    // W1 (SECT), then the two picked in member order: IPE80 (H 80, tw 3.8,
    // B 46, tf 5.2 mm) and HEA100 (H 96, tw 5, B 100, tf 8 mm).
    expect_values(giorh[1], {3, 80, 3.8, 46, 5.2, 46, 5.2, 1, 1, 0, 0, 0}, "GIORH IPE80");
    const double hea[] = {4, 96, 5, 100, 8, 100, 8};  // stored in inches: a few digits
    for (std::size_t k = 0; k < 7; ++k) EXPECT_NEAR(giorh[2].v[k], hea[k], 0.01) << "HEA100 value " << k + 1;
    const std::string chk = brx::test::read_file(dir.file("m.CHK"));
    EXPECT_NE(chk.find("Section IPE80   picked from internal section library"), std::string::npos) << chk;
    const auto td = named(fem, "TDSECT");
    ASSERT_EQ(td.size(), 4u);
    EXPECT_EQ(td[2].text, "IPE80   ");
}

TEST(Convert, WarningsGoToTheCheckFileAndTheConversionGoesOn) {
    brx::test::TempDir dir(true);
    auto model = metric_model();
    // Member 1 flooded with every degree of freedom released; the
    // combination names a load case that does not exist.
    model[8] = card({{1, "MEMBER"}, {8, " 101"}, {12, " 102"}, {17, "LG1"}, {23, "111111111111"}, {46, "F"}});
    model[21] = card({{1, "LDCOMB"}, {8, "  1"}, {11, " 150.00"}, {19, " 1"}, {21, "  90.00"}, {29, " 7"}});
    model.insert(model.begin() + 2, card({{1, "XYZZY"}, {7, "unknown card"}}));
    const Outcome r = convert(dir, model);
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    EXPECT_NE(r.screen.find("Erroneous end releases for element       1"), std::string::npos) << r.screen;
    const auto fem = records(dir.file("T1.FEM"));
    expect_values(named(fem, "GELREF1")[0], {1, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1}, "all released: no list");
    EXPECT_TRUE(named(fem, "BELFIX").size() == 1u);  // only member 2's
    const std::string chk = brx::test::read_file(dir.file("m.CHK"));
    EXPECT_NE(chk.find("XYZZY unknown card"), std::string::npos) << chk;
    EXPECT_NE(chk.find("LoadCase 7    in combination 1    not included,"), std::string::npos) << chk;
    const auto cmb = records(dir.file("m.CMB"));
    EXPECT_EQ(cmb.size(), 2u);  // case 1 only
    const auto ros = brx::test::read_lines(dir.file("m.ROS"));
    bool floo = false;
    for (const auto& l : ros)
        floo = floo || l == "FLOO" + std::string(10, ' ') + "    1." + std::string(26, ' ') + "  1.";
    EXPECT_TRUE(floo) << brx::test::read_file(dir.file("m.ROS"));
}

TEST(Convert, StruCadUnitsBeyondColumnSevenAreRefused) {
    brx::test::TempDir dir(true);
    const Outcome r =
        convert(dir, {card({{1, "UNIT"}, {5, "I"}, {7, "M"}, {9, "KN"}}), "END"}, 1, 1, Dialect::kStrucad);
    EXPECT_EQ(r.status, kConversionFailed);
    EXPECT_NE(r.screen.find("Unit specification not supported by converter."), std::string::npos) << r.screen;
    EXPECT_FALSE(std::filesystem::exists(dir.file("T1.FEM")));
}

TEST(Convert, ALargeSetIsWrittenInRecordsOfAThousandMembers) {
    brx::test::TempDir dir(true);
    std::vector<std::string> model = {
        card({{1, "OPTIONS"}, {14, "MN"}}),
        card({{1, "GRUP"}}),
        card({{1, "GRUP"}, {6, "TUB"}, {18, " 50.00"}, {24, " 2.000"}, {31, "21.00"}, {71, "  7.85"}}),
        card({{1, "MEMBER"}}),
    };
    for (int k = 1; k <= 1500; ++k) {
        char a[8], b[8];
        std::snprintf(a, sizeof a, "%4d", k);
        std::snprintf(b, sizeof b, "%4d", k + 1);
        model.push_back(card({{1, "MEMBER"}, {8, a}, {12, b}, {17, "TUB"}}));
    }
    model.push_back(card({{1, "JOINT"}}));
    for (int k = 1; k <= 1501; ++k) {
        char a[8], x[16];
        std::snprintf(a, sizeof a, "%4d", k);
        std::snprintf(x, sizeof x, "%7.2f", static_cast<double>(k));
        model.push_back(card({{1, "JOINT"}, {7, a}, {12, x}}));
    }
    model.push_back("END");
    const Outcome r = convert(dir, model);
    ASSERT_EQ(r.status, kConversionDone) << r.screen.substr(0, 3000);
    const auto sets = named(records(dir.file("T1.FEM")), "GSETMEMB");
    ASSERT_EQ(sets.size(), 2u);
    ASSERT_EQ(sets[0].v.size(), 1005u);
    EXPECT_EQ(sets[0].v[0], 1005);
    EXPECT_EQ(sets[0].v[2], 1);
    EXPECT_EQ(sets[0].v[1004], 1000);
    ASSERT_EQ(sets[1].v.size(), 505u);
    EXPECT_EQ(sets[1].v[0], 505);
    EXPECT_EQ(sets[1].v[2], 2);
    EXPECT_EQ(sets[1].v[504], 1500);
}

TEST(Convert, FullTablesAreErrors) {
    brx::test::TempDir dir(true);
    const Outcome r = convert(dir, metric_model(), 1, 1, Dialect::kSacs, 2);
    EXPECT_EQ(r.status, kConversionFailed);
    EXPECT_NE(r.screen.find("Error - Max number of joints exceeded."), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find(" Limit: 2 joints, the model has 3."), std::string::npos) << r.screen;
}

// The files of a folder whose names begin with a dot: hidden temporaries.
std::vector<std::string> hidden_files(const brx::test::TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind('.', 0) == 0) out.push_back(e.path().filename().string());
    return out;
}

TEST(Convert, FailedConversionsKeepEveryOutputOfTheLastGoodOne) {
    brx::test::TempDir dir(true);
    ASSERT_EQ(convert(dir, metric_model()).status, kConversionDone);
    const char* outputs[] = {"T1.FEM", "m.CHK", "m.USF", "m.JNL", "m.ROS", "m.CMB"};
    std::vector<std::string> good;
    for (const char* f : outputs) good.push_back(brx::test::read_file(dir.file(f)));
    // Failing in the card parsers, in the build steps and in the write
    // steps: after the outputs were opened, each time.
    auto model = metric_model();
    model[12] = card({{1, "JOINT"}, {7, " 102"}, {12, "  1x.00"}});
    auto mid = metric_model();
    mid[9] = card({{1, "MEMBER"}, {8, " 102"}, {12, " 102"}, {17, "BM1"}});  // no axis: fails in MEMAXS
    auto late = metric_model();
    late[6] = card({{1, "GRUP"}, {6, "BM1"}, {31, "21.00"}});  // no section: fails in WRITSECT
    for (const auto& bad : {model, model, mid, late, late}) {
        const Outcome r = convert(dir, bad);
        ASSERT_EQ(r.status, kConversionFailed) << r.screen;
        for (std::size_t k = 0; k < std::size(outputs); ++k) {
            EXPECT_EQ(brx::test::read_file(dir.file(outputs[k])), good[k]) << outputs[k];
            EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(outputs[k]) + ".bak"))) << outputs[k];
        }
        EXPECT_TRUE(hidden_files(dir).empty()) << hidden_files(dir).front();
    }
    // What made the parser fail reaches the screen with the card.
    const Outcome r = convert(dir, model);
    EXPECT_NE(r.screen.find("Number field not readable in the card:"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("JOINT  102   1x.00"), std::string::npos) << r.screen;
}

// A model file cut inside its last card (no END card, no end of line after
// it) is refused before any output is touched: the outputs of the last
// good conversion stay. Before, the cut card was read as far as it went
// (a joint at Z = 0.01 m, a group with E, density and yield 0) and the
// outputs replaced, with exit 0. A file cut at a line end is refused too:
// a model file ends with its END card, and without it the cards after the
// cut are gone (before, it converted with exit 0). A file whose last line
// is END, or a comment after END, converts.
TEST(Convert, AModelFileCutInsideItsLastCardIsRefused) {
    brx::test::TempDir dir(true);
    ASSERT_EQ(convert(dir, metric_model()).status, kConversionDone);
    const char* outputs[] = {"T1.FEM", "m.CHK", "m.USF", "m.JNL", "m.ROS", "m.CMB"};
    std::vector<std::string> good;
    for (const char* f : outputs) good.push_back(brx::test::read_file(dir.file(f)));
    // The first N cards of the metric model as lines, then LAST as it stands.
    const auto text = [](std::size_t n, const std::string& last) {
        const auto m = metric_model();
        return test::lines(std::vector<std::string>(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(n))) + last;
    };
    struct Case {
        const char* what;
        std::string text;
        bool refused;
        const char* message;  // the first line of the refusal
    };
    constexpr const char* kInside = "ERROR - The model file ends inside a card: its last line, line";
    constexpr const char* kNoEnd = "ERROR - The model file has no END card: it ends at line";
    const Case cases[] = {
        {"inside the Z of the last joint", text(13, card({{1, "JOINT"}, {7, " 103"}, {12, "  20.00"}, {26, "  1"}})),
         true, kInside},
        {"after the wall of a group", text(5, card({{1, "GRUP"}, {6, "LG1"}, {18, " 50.00"}, {24, " 2.000"}})), true,
         kInside},
        {"at a line end, no END card", text(14, ""), true, kNoEnd},
        {"END without its end of line", text(22, "END"), false, nullptr},
        {"a comment without its end of line", text(23, "END\n* cut"), false, nullptr},
        {"a comment after the last card", text(14, "* cut"), true, kNoEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brx::test::write_file(dir.file("m.INP"), c.text);
        brx::test::CommandSession s("");
        ConvertRequest rq;
        rq.model = "m";
        const int status = convert_model(rq);
        if (!c.refused) {
            EXPECT_EQ(status, kConversionDone) << s.screen();
            // The good outputs again, as the refusals after it must keep them.
            ASSERT_EQ(convert(dir, metric_model()).status, kConversionDone);
            for (std::size_t k = 0; k < std::size(outputs); ++k) good[k] = brx::test::read_file(dir.file(outputs[k]));
            continue;
        }
        EXPECT_EQ(status, kConversionFailed) << s.screen();
        EXPECT_NE(s.screen().find(c.message), std::string::npos) << s.screen();
        if (c.message == kInside) {
            EXPECT_NE(s.screen().find("has no end of line, and no END card came before it:\n"), std::string::npos)
                << s.screen();
        }
        EXPECT_EQ(s.screen().find("Conversion Finished"), std::string::npos) << s.screen();
        for (std::size_t k = 0; k < std::size(outputs); ++k)
            EXPECT_EQ(brx::test::read_file(dir.file(outputs[k])), good[k]) << outputs[k];
    }
}

// README states the work size of CONVERT as the most joints a model may
// have, and that its performance row ran with it raised; a model of one
// joint more is refused with the limit and its count. Before, README did
// not state it, and its performance row converted 100,000 joints as if
// CONVERT did.
TEST(Convert, ReadmeStatesTheJointsAConversionHolds) {
    std::string readme;
    for (const std::string& l :
         brx::test::read_lines((brx::test::data_dir().parent_path().parent_path() / "README.md").string()))
        readme += l + " ";
    std::string flowed;
    for (char c : readme)
        if (c != ' ' || flowed.empty() || flowed.back() != ' ') flowed += c;
    const std::string limit = std::to_string(kWorkSize / 1000) + "," + std::to_string(kWorkSize % 1000);
    EXPECT_NE(flowed.find("A conversion holds at most " + limit + " joints"), std::string::npos);
    EXPECT_NE(flowed.find("run with the work size raised (CONVERT itself takes " + limit + " joints)"),
              std::string::npos);
    std::vector<std::string> model = {card({{1, "OPTIONS"}, {14, "MN"}}), card({{1, "JOINT"}})};
    for (int k = 1; k <= kWorkSize + 1; ++k) {
        std::string name = "J000";  // J and three base-36 digits: a name each
        for (int at = 3, v = k; at >= 1; --at, v /= 36)
            name[static_cast<std::size_t>(at)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
        model.push_back(card({{1, "JOINT"}, {7, name}}));
    }
    model.push_back("END");
    brx::test::TempDir dir(true);
    const Outcome r = convert(dir, model);
    EXPECT_EQ(r.status, kConversionFailed);
    EXPECT_NE(r.screen.find(" Error - Max number of joints exceeded."), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find(" Limit: " + std::to_string(kWorkSize) + " joints, the model has " +
                            std::to_string(kWorkSize + 1) + "."),
              std::string::npos)
        << r.screen;
}

TEST(Convert, ADeckOfW44X285BeamsGetsItsLibrarySection) {
    brx::test::TempDir dir(true);
    auto model = metric_model();
    model[6] =
        card({{1, "GRUP"}, {6, "BM1"}, {10, "W44X285"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {71, "  7.85"}});
    const Outcome r = convert(dir, model);
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    const auto fem = records(dir.file("T1.FEM"));
    const auto giorh = named(fem, "GIORH");
    ASSERT_EQ(giorh.size(), 2u);  // W1 of the SECT card, then W44X285
    // Depth 44.02, web 1.025, flange 11.81 x 1.77 inches.
    const double in = 25.4;
    expect_values(giorh[1], {3, 44.02 * in, 1.025 * in, 11.81 * in, 1.77 * in, 11.81 * in, 1.77 * in, 1, 1, 0, 0, 0},
                  "GIORH W44X285", 1.0e-5);
    EXPECT_EQ(named(fem, "GELREF1")[1].v[8], 3);  // member 2's section
    const std::string chk = brx::test::read_file(dir.file("m.CHK"));
    EXPECT_NE(chk.find("Section W44X285 picked from internal section library"), std::string::npos) << chk;
    EXPECT_EQ(chk.find("Section not found"), std::string::npos) << chk;
}

TEST(Convert, AMemberWithoutItsOffsetCardKeepsTheNextMember) {
    brx::test::TempDir dir(true);
    auto model = metric_model();
    // Member 1 asks for offsets; the card after it is member 2.
    model[8] = card({{1, "MEMBER"}, {7, "1"}, {8, " 101"}, {12, " 102"}, {17, "LG1"}});
    Outcome r = convert(dir, model);
    ASSERT_EQ(r.status, kConversionDone) << r.screen;
    auto fem = records(dir.file("T1.FEM"));
    const auto elem = named(fem, "GELMNT1");
    ASSERT_EQ(elem.size(), 2u);
    expect_values(elem[1], {2, 2, 15, 0, 2, 3, 0, 0}, "member 2 kept");
    EXPECT_TRUE(named(fem, "GECCEN").empty());
    const std::string chk = brx::test::read_file(dir.file("m.CHK"));
    EXPECT_NE(chk.find("Warning: offset card missing, offsets set to 0 for member 101 102"), std::string::npos) << chk;
    // With its offset card ("OFFSETS", or no end names) the offsets are read.
    for (const std::string& label : {std::string("OFFSETS"), std::string()}) {
        auto with = model;
        with.insert(with.begin() + 9,
                    card({{1, "MEMBER"}, {8, label}, {36, "   5.0"}, {60, "  -2.0"}}));  // A: X 5 cm; B: Y -2 cm
        r = convert(dir, with);
        ASSERT_EQ(r.status, kConversionDone) << r.screen;
        fem = records(dir.file("T1.FEM"));
        ASSERT_EQ(named(fem, "GELMNT1").size(), 2u) << label;
        const auto ecc = named(fem, "GECCEN");
        ASSERT_EQ(ecc.size(), 2u) << label;
        expect_values(ecc[0], {1, 50, 0, 0}, "GECCEN end A " + label);
        expect_values(ecc[1], {10001, 0, -20, 0}, "GECCEN end B " + label);
    }
}

// Bytes of no model: a fixed pseudo-random stream with line ends now and then.
std::string noise(std::size_t n) {
    std::string s;
    std::uint32_t x = 2463534242u;
    for (std::size_t k = 0; k < n; ++k) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s.push_back(k % 61 == 60 ? '\n' : static_cast<char>(x & 0xFF));
    }
    return s;
}

TEST(Convert, BytesOfNoModelAreRefusedInBothDialects) {
    brx::test::TempDir dir(true);
    for (Dialect d : {Dialect::kSacs, Dialect::kStrucad}) {
        brx::test::write_file(dir.file(d == Dialect::kSacs ? "m.INP" : "m.S3D"), noise(4000));
        brx::test::CommandSession s("");
        ConvertRequest rq;
        rq.dialect = d;
        rq.model = "m";
        EXPECT_EQ(convert_model(rq), kConversionFailed) << s.screen();
        EXPECT_EQ(s.screen().find("Conversion Finished"), std::string::npos) << s.screen();
        EXPECT_FALSE(std::filesystem::exists(dir.file("T1.FEM")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("m.CHK")));
        if (d == Dialect::kStrucad) {
            EXPECT_NE(s.screen().find("ERROR - No StruCAD*3D card in the model file"), std::string::npos) << s.screen();
        }
    }
}

TEST(Convert, DialogueAskesItsParametersAndRemembersThem) {
    brx::test::TempDir dir(true);
    brx::test::write_file(dir.file("m.INP"), test::lines(metric_model()));
    reset_services();
    register_commands();
    brx::test::CommandSession s("SACS\nm\nMETER\nKILONEWTON\n' '\n0\n7\n");
    CommandLoopState& st = command_loop_state();
    run_command("CONVERT", st);
    EXPECT_FALSE(st.failed);
    EXPECT_EQ(st.length_unit, 2);
    EXPECT_EQ(st.force_unit, 2);
    EXPECT_EQ(st.file_name.trimmed(), "m");
    EXPECT_TRUE(std::filesystem::exists(dir.file("T7.FEM")));
    EXPECT_NE(s.screen().find("Value must be in the range 1 - 100000"), std::string::npos) << s.screen();
    const auto fem = records(dir.file("T7.FEM"));
    expect_values(fem.front(), {1, 7, 0, 0}, "IDENT of superelement 7");
    // A model file that is not there fails the run, and the next CONVERT
    // offers no name.
    s.terminal("SACS\nnosuch\n;\n");
    run_command("CONVERT", st);
    EXPECT_TRUE(st.failed);
    EXPECT_EQ(st.file_name.trimmed(), "");
    reset_services();
}

}  // namespace
}  // namespace brx::sacs
