// Distributed loads of READ PATRAN: the edge and face the node flags name,
// the patch and hyperpatch evaluation, and packet 6 on shells, solids,
// shell edges and beams turned into BEUSLO, BELLO2 and BELOAD1 under each
// load interpretation, in global, frame and HYPERPATCH co-ordinates; bad
// packets that must leave the working file as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert/patran/internal/loads.h"
#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

std::array<int, 8> flags_of(std::string_view s) {
    std::array<int, 8> f{};
    for (std::size_t k = 0; k < 8 && k < s.size(); ++k) f[k] = s[k] - '0';
    return f;
}

TEST_F(PatranTest, LoadedEdgesAndFacesFromTheNodeFlags) {
    struct Case {
        int type;
        bool face;
        const char* flags;
        int status;
        int number;              // line number or side code
        std::vector<int> nodes;  // local nodes of the part
        std::vector<std::vector<int>> groups;
    };
    const Case cases[] = {
        // 4-node membrane: the edge through corners 1 and 2, then 2 and 3.
        {9, false, "11000000", 0, 1, {1, 2}, {{1}, {2}}},
        {9, false, "01100000", 0, 2, {2, 3}, {{1}, {2}}},
        {9, false, "11100000", -1, 0, {}, {}},  // three corners name no edge
        // 8-node membrane: the mid-side node takes the mean of the corners.
        {8, false, "11000000", 0, 4, {1, 5, 2}, {{1}, {1, 2}, {2}}},
        // 8-node hexahedron: side 1 has the code 10^5, side 6 the code 1.
        {21, true, "00001111", 0, 100000, {5, 6, 7, 8}, {{1}, {2}, {3}, {4}}},
        {21, true, "11110000", 0, 1, {1, 4, 3, 2}, {{1}, {4}, {3}, {2}}},
        {21, true, "11001100", 0, 10000, {1, 2, 6, 5}, {{1}, {2}, {4}, {3}}},
        {21, true, "11100000", -1, 0, {}, {}},
        // 4-node shell: its one face.
        {24, true, "11110000", 0, 100, {1, 2, 3, 4}, {{1}, {2}, {3}, {4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + " type " + std::to_string(c.type));
        LoadedPart p;
        const auto f = flags_of(c.flags);
        const int st = c.face ? find_loaded_face(c.type, f, p) : find_loaded_edge(c.type, f, p);
        ASSERT_EQ(st, c.status);
        if (st != 0) continue;
        EXPECT_EQ(p.number, c.number);
        EXPECT_EQ(p.nodes, c.nodes);
        EXPECT_EQ(p.groups, c.groups);
    }
    LoadedPart p;
    EXPECT_EQ(find_loaded_face(15, flags_of("11000000"), p), -1);  // a beam has no faces
}

// A bilinear patch x = v, y = u, z = 0 in the Hermite form of the file:
// per co-ordinate 16 coefficients, the corner values at positions 1, 2, 5,
// 6, the u-tangents at 3, 4, 7, 8 and the v-tangents at 9, 10, 13, 14.
std::vector<double> swapped_patch() {
    std::vector<double> c(48, 0.0);
    for (int p : {5, 6, 9, 10, 13, 14}) c[static_cast<std::size_t>(p - 1)] = 1.0;    // x = v
    for (int p : {2, 6, 3, 4, 7, 8}) c[static_cast<std::size_t>(16 + p - 1)] = 1.0;  // y = u
    return c;
}

TEST_F(PatranTest, PatchEvaluationAndAxes) {
    std::vector<double> c(48);
    for (std::size_t k = 0; k < 48; ++k) c[k] = static_cast<double>(k + 1);
    std::array<double, 3> v{};
    ASSERT_TRUE(evaluate_geometry(3, c, std::array<double, 3>{0, 0, 0}, 3, v));
    EXPECT_EQ(v, (std::array<double, 3>{1, 17, 33}));  // position 1 of each co-ordinate
    ASSERT_TRUE(evaluate_geometry(3, c, std::array<double, 3>{1, 1, 0}, 3, v));
    EXPECT_EQ(v, (std::array<double, 3>{6, 22, 38}));  // position 6
    EXPECT_FALSE(evaluate_geometry(5, c, std::array<double, 3>{0, 0, 0}, 3, v));
    // A hyperpatch: 64 coefficients per co-ordinate, position 22 at (1, 1, 1).
    std::vector<double> h(192);
    for (std::size_t k = 0; k < 192; ++k) h[k] = static_cast<double>(k + 1);
    ASSERT_TRUE(evaluate_geometry(4, h, std::array<double, 3>{0, 0, 0}, 3, v));
    EXPECT_EQ(v, (std::array<double, 3>{1, 65, 129}));
    ASSERT_TRUE(evaluate_geometry(4, h, std::array<double, 3>{1, 1, 1}, 3, v));
    EXPECT_EQ(v, (std::array<double, 3>{22, 86, 150}));

    const auto s = swapped_patch();
    ASSERT_TRUE(evaluate_geometry(3, s, std::array<double, 3>{0.25, 0.75, 0}, 3, v));
    EXPECT_NEAR(v[0], 0.75, 1e-6);
    EXPECT_NEAR(v[1], 0.25, 1e-6);
    std::array<float, 9> axes{};
    ASSERT_EQ(geometry_axes(3, s, std::array<double, 3>{0.3, 0.4, 0}, axes), 0);
    const std::array<float, 9> want = {0, 1, 0, 1, 0, 0, 0, 0, -1};
    for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(axes[k], want[k], 1e-5) << k;
    // Flat along v: no axes, the unit matrix and status 1.
    std::vector<double> flat(48, 0.0);
    for (int p : {2, 6, 3, 4, 7, 8}) flat[static_cast<std::size_t>(p - 1)] = 1.0;
    ASSERT_EQ(geometry_axes(3, flat, std::array<double, 3>{0.3, 0.4, 0}, axes), 1);
    EXPECT_EQ(axes, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

// A unit square shell (element 1, nodes 1-4) and a unit cube (element 2,
// nodes 1-4 and 5-8 above them).
Neutral shell_and_cube() {
    Neutral n;
    n.title("loads").summary(8, 2);
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 8; ++k) n.node(k + 1, xy[k % 4][0], xy[k % 4][1], k < 4 ? 0 : 1);
    n.header(2, 1, 4, 2).card(element_card(4)).ints({1, 2, 3, 4});
    n.header(2, 2, 8, 2).card(element_card(8)).ints({1, 2, 3, 4, 5, 6, 7, 8});
    return n;
}

ReadSettings one_case(int interpretation, int transformation = 0, std::array<float, 3> reals = {1, 1, 1},
                      int surface = 0) {
    ReadSettings s;
    s.mapping.entry[1] = {.karvo_case = 1,
                          .interpretation = interpretation,
                          .transformation = transformation,
                          .surface = surface,
                          .reals = reals};
    return s;
}

TEST_F(PatranTest, ShellFacePressures) {
    Neutral n = shell_and_cube();
    n.header(6, 1, 1, 2).card(load_card(1, 0, 1, "001000", "11110000", 0)).reals({1, 2, 3, 4});
    ASSERT_EQ(read_text(n.end().text(), one_case(interp::kNormal, 0, {1, 1, 1}, 3)), 0) << messages();
    // One value per face node; the side is the load case's shell surface.
    EXPECT_EQ(records("BEUSLO"), (std::vector<Record>{{13, 1, 1, 0, 0, 1, 4, 0, 3, 1, 2, 3, 4}}));
    EXPECT_TRUE(said("Number of line/surface loads processed       1")) << messages();

    // A uniform pressure as VECTOR in GLOBAL co-ordinates: the scale vector
    // times the magnitude at every node; the surface not asked is 2.
    (void)CLOS73(1);
    open_working_file("V");
    Neutral v = shell_and_cube();
    v.header(6, 1, 1, 2).card(load_card(1, 1, 0, "001000", "11110000", 0)).reals({-2});
    ASSERT_EQ(read_text(v.end().text(), one_case(interp::kVector, -1, {0, 0.5, 1})), 0) << messages();
    EXPECT_EQ(records("BEUSLO"),
              (std::vector<Record>{{21, 1, 2, 0, 0, 1, 12, 0, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}}));
}

// A NORMAL pressure on each face of a hexahedron: the node flags name the
// face (its side code), the face number the normal component and its sign.
TEST_F(PatranTest, SolidFacePressureOnEachFace) {
    struct Case {
        int face;
        const char* comps;
        const char* nodes;
        float side;
        float value;
    };
    const Case cases[] = {
        {1, "100000", "00001111", 100000, 5}, {2, "100000", "11001100", 10000, -5}, {3, "010000", "01100110", 1000, 5},
        {4, "010000", "00110011", 100, -5},   {5, "001000", "10011001", 10, 5},     {6, "001000", "11110000", 1, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        (void)CLOS73(1);
        open_working_file("F" + std::to_string(c.face));
        Neutral n = shell_and_cube();
        n.header(6, 2, 1, 2).card(load_card(1, 1, 0, c.comps, c.nodes, c.face)).reals({5});
        ASSERT_EQ(read_text(n.end().text(), one_case(interp::kNormal)), 0) << messages();
        EXPECT_EQ(records("BEUSLO"),
                  (std::vector<Record>{{13, 1, 1, 0, 0, 2, 4, 0, c.side, c.value, c.value, c.value, c.value}}));
    }
}

TEST_F(PatranTest, SolidFaceValuesFollowTheFaceNodes) {
    Neutral n = shell_and_cube();
    // Face 1-2-6-5: the values of the flagged nodes 1, 2, 5, 6 in flag order.
    n.header(6, 2, 1, 2).card(load_card(1, 0, 1, "010000", "11001100", 3)).reals({10, 20, 50, 60});
    ASSERT_EQ(read_text(n.end().text(), one_case(interp::kNormal)), 0) << messages();
    EXPECT_EQ(records("BEUSLO"), (std::vector<Record>{{13, 1, 1, 0, 0, 2, 4, 0, 10000, 10, 20, 60, 50}}));
}

TEST_F(PatranTest, EdgeLoadsOnShellsAndTheMidsideNode) {
    Neutral n = shell_and_cube();
    // Nodes 2 and 3 of the shell, x and y given per node.
    n.header(6, 1, 1, 2).card(load_card(0, 0, 1, "110000", "01100000", 0)).reals({1, 2, 3, 4});
    ASSERT_EQ(read_text(n.end().text(), one_case(interp::kComponent, -1, {1, 1, 2})), 0) << messages();
    EXPECT_EQ(records("BELLO2"), (std::vector<Record>{{16, 1, 0, 0, 0, 1, 6, 0, 2, 0, 1, 2, 0, 3, 4, 0}}));

    // An 8-node quadrilateral: the mid-side node of the loaded edge takes
    // the mean of its corners.
    (void)CLOS73(1);
    open_working_file("Q8");
    Neutral q;
    q.title("q8").summary(8, 1);
    const double xy[8][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}};
    for (int k = 0; k < 8; ++k) q.node(k + 1, xy[k][0], xy[k][1], 0);
    q.header(2, 1, 4, 2).card(element_card(8, 2)).ints({1, 2, 3, 4, 5, 6, 7, 8});
    q.header(6, 1, 1, 2).card(load_card(0, 0, 1, "001000", "11000000", 0)).reals({2, 4});
    ASSERT_EQ(read_text(q.end().text(), one_case(interp::kComponent, -1)), 0) << messages();
    const auto e = records("BELLO2");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0], (Record{19, 1, 0, 0, 0, 1, 9, 0, 4, 0, 0, 0, 2, 0, 0, 3, 0, 0, 4}));
}

TEST_F(PatranTest, LoadsInAFrame) {
    // Frame 3 turns x into y: a COMPONENT face load and an edge load given
    // along the frame's x come out along global y.
    Neutral n = shell_and_cube();
    n.header(5, 3, 1, 4).reals({0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1});
    n.header(6, 1, 1, 2).card(load_card(1, 1, 0, "100000", "11110000", 0)).reals({4});
    n.header(6, 1, 1, 2).card(load_card(0, 1, 0, "100000", "11000000", 0)).reals({3});
    ASSERT_EQ(read_text(n.end().text(), one_case(interp::kComponent, 3)), 0) << messages();
    const auto s = records("BEUSLO");
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].size(), 21u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(s[0][9 + 3 * k], 0.0f, 1e-6f);
        EXPECT_NEAR(s[0][10 + 3 * k], 4.0f, 1e-6f);
    }
    const auto l = records("BELLO2");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NEAR(l[0][11], 3.0f, 1e-6f);
}

TEST_F(PatranTest, HyperpatchLoads) {
    // The shell lies on patch 7 (x = v, y = u); a load along the patch's u
    // direction is a load along global y.
    Neutral n = shell_and_cube();
    const auto c = swapped_patch();
    n.header(33, 7, 0, 10);
    for (std::size_t k = 0; k < 48; k += 5) {
        std::string card;
        for (std::size_t j = k; j < std::min<std::size_t>(48, k + 5); ++j) layout::put_real(card, c[j]);
        n.card(card);
    }
    // The four nodes on the patch with their (u, v): node (x, y) is at (y, x).
    n.header(43, 7, 4, 9);
    n.ints({3, 3, 3, 1, 0, 4, 0, 0, 0, 0}).card("       0       1       G       4");
    n.reals({1, 1, 1}).reals({1, 1, 0}).ints({0, 0, 0, 0, 0, 0, 0, 0, 0, 4});
    const double uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        std::string card;
        for (double v : {uv[k][0], uv[k][1], 0.0}) layout::put_real(card, v);
        layout::put_int(card, 0);
        layout::put_int(card, -(k + 1));
        n.card(card);
    }
    n.header(45, 1, 1, 3).ints({3, 7, 4, 1, 1, 1}).ints({5, 4, 4, 0, 3, 1, 0, 0}).ints({1, 2, 3, 4, -1});
    n.header(6, 1, 1, 2).card(load_card(1, 1, 0, "100000", "11110000", 0)).reals({5});
    ASSERT_EQ(read_text(n.end().text(), one_case(interp::kComponent, -2)), 0) << messages();
    const auto s = records("BEUSLO");
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].size(), 21u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(s[0][9 + 3 * k], 0.0f, 1e-4f) << k;
        EXPECT_NEAR(s[0][10 + 3 * k], 5.0f, 1e-4f) << k;
        EXPECT_NEAR(s[0][11 + 3 * k], 0.0f, 1e-4f) << k;
    }

    // Without HYPERPATCH co-ordinates the geometry is passed over and the
    // packets after it are still read.
    (void)CLOS73(1);
    open_working_file("NOHYPER");
    ASSERT_EQ(read_text(n.text(), one_case(interp::kComponent, -1)), 0) << messages();
    EXPECT_TRUE(said("Patch/Hyperpatch data found, but not required in this run"));
    EXPECT_EQ(records("BEUSLO").size(), 1u);
}

// Edge loads on bars: given in the beam's local axes, stored in global
// components per beam node; a 3-node beam's middle node takes the mean of
// its ends; a bar without local axes cannot take one.
TEST_F(PatranTest, BeamEdgeLoads) {
    Neutral n;
    n.title("beams").summary(5, 3);
    n.node(1, 0, 0, 0).node(2, 1, 0, 0).node(3, 2, 0, 0).node(4, 0, 0, 1).node(5, 0, 1, 1);
    const auto bar = [](int nodes, int config) {
        std::string c = element_card(nodes, config);
        for (double v : {0.0, 1.0, 0.0}) layout::put_real(c, v);  // orientation point: local y is global y
        return c;
    };
    n.header(2, 1, 2, 2).card(bar(2, 1)).ints({1, 2, 0, 0});
    n.header(2, 2, 2, 2).card(bar(3, 1)).ints({1, 3, 2, 0, 0});  // ends 1 and 3, middle 2
    n.header(2, 3, 2, 2).card(bar(2, 2)).ints({4, 5, 0, 0});     // a truss
    n.header(6, 1, 1, 2).card(load_card(0, 1, 0, "011000", "11000000", 0)).reals({-2, 1});
    n.header(6, 2, 1, 2).card(load_card(0, 0, 1, "010000", "11000000", 0)).reals({2, 4});
    n.header(6, 3, 1, 2).card(load_card(0, 1, 0, "010000", "11000000", 0)).reals({1});
    ASSERT_EQ(read_text(n.end().text(), one_case(interp::kNormal)), 0) << messages();
    const auto b = records("BELOAD1");
    ASSERT_EQ(b.size(), 2u) << messages();
    EXPECT_EQ(b[0], (Record{16, 1, 1, 0, 0, 1, 0, 0, 6, 0, 0, -2, 1, 0, -2, 1}));
    EXPECT_EQ(b[1], (Record{19, 1, 1, 0, 0, 2, 0, 0, 9, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0}));
    EXPECT_TRUE(said("Element transformation is missing")) << messages();
    EXPECT_TRUE(said("element number        3 loadcase        1")) << messages();
}

// A PATRAN load case used twice writes its loads under both KARVO load
// cases, the second being the largest; a tractional VECTOR load is written
// with a warning.
TEST_F(PatranTest, LoadCaseUsedTwiceAndTractionalVector) {
    Neutral n = shell_and_cube();
    n.header(6, 2, 1, 2).card(load_card(1, 1, 0, "100000", "00001111", 5)).reals({-3});
    ReadSettings s = one_case(interp::kVector, -1, {0, 0, 1});
    s.mapping.entry[1].next = 1001;
    s.mapping.entry[1001] = {
        .karvo_case = 7, .interpretation = interp::kVector, .transformation = -1, .reals = {1, 0, 0}};
    ASSERT_EQ(read_text(n.end().text(), s), 0) << messages();
    const auto r = records("BEUSLO");
    ASSERT_EQ(r.size(), 2u) << messages();
    EXPECT_EQ(r[0], (Record{21, 1, 2, 0, 0, 2, 12, 0, 100000, 0, 0, 3, 0, 0, 3, 0, 0, 3, 0, 0, 3}));
    EXPECT_EQ(r[1], (Record{21, 7, 2, 0, 0, 2, 12, 0, 100000, 3, 0, 0, 3, 0, 0, 3, 0, 0, 3, 0, 0}));
    EXPECT_TRUE(said("Non-zero tractional load is found for VECTOR loadcase")) << messages();
    EXPECT_TRUE(said("Load is applied with its absolute value in vector direction")) << messages();
}

// WRITE PATRAN writes a beam load as packet 6 in the beam's local axes; the
// cards are byte-exact and read back into the same BELOAD1.
TEST_F(PatranTest, BeamLoadPacketCardsAndRoundTrip) {
    Neutral n;
    n.title("beam load").summary(2, 1).node(1, 0, 0, 0).node(2, 2, 0, 0);
    std::string c = element_card(2, 1);
    for (double v : {0.0, 1.0, 0.0}) layout::put_real(c, v);
    n.header(2, 10, 2, 2).card(c).ints({1, 2, 0, 0});
    n.header(6, 10, 3, 2).card(load_card(0, 0, 1, "011000", "11000000", 0)).reals({-2, 0.5, -4, 0.25});
    ReadSettings s;
    s.mapping.entry[3] = {
        .karvo_case = 3, .interpretation = interp::kComponent, .transformation = -1, .reals = {1, 1, 1}};
    ASSERT_EQ(read_text(n.end().text(), s), 0) << messages();
    const auto first = records("BELOAD1");
    ASSERT_EQ(first, (std::vector<Record>{{16, 3, 1, 0, 0, 1, 0, 0, 6, 0, 0, -2, 0.5f, 0, -4, 0.25f}}));
    std::string text;
    ASSERT_EQ(write_text(text), 0) << messages();
    EXPECT_NE(text.find(" 6      10       3       3       0       0       0       0       0\n"
                        "00111100011000000 0\n"
                        " 0.000000000E+00-0.200000000E+01 0.500000000E+00 0.000000000E+00-0.400000000E+01\n"
                        " 0.250000000E+00\n"),
              std::string::npos)
        << text;
    (void)CLOS73(1);
    open_working_file("BACK");
    ASSERT_EQ(read_text(text, s), 0) << messages();
    EXPECT_EQ(records("BELOAD1"), first);
}

// Loads an element cannot take are reported and not converted; the model
// is read all the same.
TEST_F(PatranTest, LoadsNotConvertedAreReported) {
    struct Case {
        std::string card;
        std::vector<double> values;
        int interpretation;
        const char* message;
    };
    const Case cases[] = {
        {load_card(1, 1, 0, "001000", "11100000", 0), {1}, interp::kNormal, "Non-consistent side information"},
        {load_card(0, 1, 0, "001000", "10100000", 0), {1}, interp::kComponent, "Non-consistent line information"},
        {load_card(1, 1, 0, "001000", "00001111", 9),
         {1},
         interp::kNormal,
         "Illegal face number      9 ( must be in range 1 to 6)"},
        {load_card(1, 1, 0, "100000", "00001111", 5),
         {1},
         interp::kNormal,
         "Non-zero tractional load is found for NORMAL/HYDRO load"},
        {load_card(1, 1, 0, "001000", "00001111", 5),
         {0.5},
         interp::kHydro,
         "HYDRO pressure direction information must be +1 or -1 only"},
        {load_card(1, 1, 0, "011000", "00001111", 5),
         {1, 2},
         interp::kNormal,
         "must be = 1 if NORMAL, VECTOR or HYDRO pressure"},
        {load_card(0, 1, 0, "001000", "11000000", 0),
         {1},
         interp::kNormal,
         "Line loads neglected for a NORMAL/HYDRO load case"},
        {load_card(1, 1, 0, "001000", "00001111", 5),
         {1},
         interp::kGravity,
         "No element loads must exist for the GRAVITY     loadcase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        (void)CLOS73(1);
        open_working_file("N" + std::to_string(&c - cases));
        Neutral n = shell_and_cube();
        n.header(6, 2, 1, 2).card(c.card);
        std::string vals;
        for (double v : c.values) layout::put_real(vals, v);
        n.card(vals);
        ASSERT_EQ(read_text(n.end().text(), one_case(c.interpretation)), 0) << messages();
        EXPECT_TRUE(said(c.message)) << messages();
        EXPECT_TRUE(records("BEUSLO").empty());
        EXPECT_TRUE(records("BELLO2").empty());
        EXPECT_EQ(records("GELMNT1").size(), 2u);
    }
    // HYDRO +1 on the same face is converted: one value.
    (void)CLOS73(1);
    open_working_file("H");
    Neutral n = shell_and_cube();
    n.header(6, 2, 1, 2).card(load_card(1, 1, 0, "001000", "00001111", 6)).reals({1});
    ASSERT_EQ(read_text(n.end().text(), one_case(interp::kHydro)), 0) << messages();
    EXPECT_EQ(records("BEUSLO"), (std::vector<Record>{{10, 1, 3, 0, 0, 2, 1, 0, 100000, -1}}));
}

// Bad packets end the READ; the working file keeps what it held.
TEST_F(PatranTest, BadLoadPacketsLeaveTheWorkingFileAsItWas) {
    Neutral good = shell_and_cube();
    ASSERT_EQ(read_text(good.end().text()), 0);
    const auto before = records("GNODE");
    struct Case {
        std::string tail;
        int status;
        const char* message;
    };
    const auto packet = [](int id, int lc, int kc, const std::string& card1, const std::string& more) {
        Neutral n;
        n.header(6, id, lc, kc).card(card1);
        if (!more.empty()) n.card(more);
        return n.text();
    };
    std::string one;
    layout::put_real(one, 1.0);
    const Case cases[] = {
        {packet(2, 0, 2, load_card(1, 1, 0, "001000", "00001111", 5), one), status::kInconsistent,
         "Loadcase number      0 is negative"},
        {packet(2, 1001, 2, load_card(1, 1, 0, "001000", "00001111", 5), one), status::kInconsistent,
         "Loadcase number   1001 is greater than limit of   1000"},
        {packet(2, 99999999, 2, load_card(1, 1, 0, "001000", "00001111", 5), one), status::kInconsistent,
         "Loadcase number 99999999 is greater than limit of   1000"},
        {packet(99, 1, 2, load_card(1, 1, 0, "001000", "00001111", 5), one), status::kInconsistent,
         "External element number       99 not found"},
        {packet(2, 1, 1, load_card(1, 0, 1, "001000", "00001111", 5), ""), status::kReadError,
         "Wrong number of data cards in packet  6"},
        {packet(2, 1, 2, "1x1001000000011115", one), status::kReadError, "Read error on PATRAN Neutral File"},
        {Neutral().header(45, 1, 99999999, 3).ints({3, 1, 4, 1, 1, 1}).ints({5, 4, 4, 0, 3}).ints({1}).text(),
         status::kReadError, "Wrong number of data cards in packet 45"},
        {Neutral().header(45, 1, 2, 3).ints({3, 1, 4, 1, 1, 1}).ints({99999, 4, 4, 0, 3}).ints({1}).text(),
         status::kReadError, "cannot be read"},
        {Neutral()
             .header(43, 1, 2, 5)
             .ints({0})
             .ints({0})
             .reals({0})
             .reals({0})
             .ints({0, 0, 0, 0, 0, 0, 0, 0, 0, 99999999})
             .text(),
         status::kReadError, "Wrong number of data cards in packet 43"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Neutral n = shell_and_cube();
        ReadSettings s = one_case(interp::kNormal, -2);
        EXPECT_EQ(read_text(n.text() + c.tail + Neutral().end().text(), s), c.status) << messages();
        EXPECT_TRUE(said(c.message)) << messages();
        EXPECT_EQ(records("GNODE"), before);
        EXPECT_TRUE(records("BEUSLO").empty());
    }
    // A HYPERPATCH load on an element that lies on no patch ends the READ.
    Neutral n = shell_and_cube();
    n.header(6, 1, 1, 2).card(load_card(1, 1, 0, "001000", "11110000", 0)).reals({1});
    EXPECT_EQ(read_text(n.end().text(), one_case(interp::kComponent, -2)), status::kInconsistent);
    EXPECT_TRUE(said("with element (CFEG table data is missing)"));
    EXPECT_EQ(records("GNODE"), before);
}

// The listing of the loads made, and an element on a PATRAN line under
// HYPERPATCH co-ordinates, which ends the READ with its messages.
TEST_F(PatranTest, LoadListingAndElementsOnLines) {
    Neutral n = shell_and_cube();
    n.header(6, 1, 1, 2).card(load_card(1, 0, 1, "001000", "11110000", 0)).reals({1, 2, 3, 4});
    ReadSettings s = one_case(interp::kNormal);
    s.print_unit = kPrintUnit;
    ASSERT_EQ(read_text(n.end().text(), s), 0) << messages();
    ASSERT_EQ(recio::flush(kPrintUnit), 0);
    const std::string listing = brx::test::read_file(dir_.file("iw.txt"));
    EXPECT_NE(listing.find("  ELEM-NO KARVO-LC PATRAN-LC  TYPE"), std::string::npos) << listing;
    EXPECT_NE(listing.find("        1        1        1  SURFACE  NODEWISE  NORMAL       GLOBA"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("      NODE        3   3.000E+00"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" TOTAL NUMBER OF LINE/SURFACE LOADS =       1"), std::string::npos) << listing;

    Neutral l = shell_and_cube();
    l.header(45, 1, 1, 3).ints({2, 5, 4, 1, 1, 1}).ints({5, 4, 4, 0, 2, 1, 0, 0}).ints({1, 2, 3, 4, -1});
    l.header(6, 1, 1, 2).card(load_card(1, 1, 0, "001000", "11110000", 0)).reals({1});
    EXPECT_EQ(read_text(l.end().text(), one_case(interp::kComponent, -2)), status::kInconsistent);
    EXPECT_TRUE(said("Only patch and hyperpatch is implemented"));
    EXPECT_TRUE(said("Element        1 is on a line        5"));
}

// sphere1.neu holds patches, their nodes and the elements on them: with
// HYPERPATCH co-ordinates asked they are read, and the model still is.
TEST_F(PatranTest, PeerFileWithPatchesReadsUnderHyperpatchLoads) {
    const auto dir = peer_dir();
    if (dir.empty()) GTEST_SKIP() << "no peer files";
    ASSERT_EQ(read_file((dir / "sphere1.neu").string(), one_case(interp::kComponent, -2)), 0) << messages();
    EXPECT_EQ(records("GNODE").size(), 96u);
    EXPECT_EQ(records("GELMNT1").size(), 56u);
    EXPECT_EQ(records("GSETMEMB").empty(), false);
}

}  // namespace
}  // namespace brx::patran::test
