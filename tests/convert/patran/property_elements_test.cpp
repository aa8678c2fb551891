// READ PATRAN's packets that reach back to the elements read before them:
// property packets (material, type and reference of every element of the
// property), element and node temperatures and distributed loads, on a
// model whose elements of one property are not one block, whose numbers
// have gaps, and some of which come after the property packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

// Nodes 1-8 at the corners of a unit cube; elements, by file number:
//   101 quad  property 30      102 quad property 31     103 quad property 30
//   105 tria  property 30      106 beam property 20     107 rod  property 20
//   108 spring property 50     109, 110 hexahedra property 40
// then the property packets, then 111 quad property 30 and 112 spring
// property 50, and second packets of properties 50 and 40.
Neutral mixed_model() {
    Neutral n;
    n.title("mixed").summary(8, 11);
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 8; ++k) n.node(k + 1, xy[k % 4][0], xy[k % 4][1], k < 4 ? 0 : 1);
    n.header(2, 101, 4, 2).card(element_card(4, 0, 30)).ints({1, 2, 3, 4});
    n.header(2, 102, 4, 2).card(element_card(4, 0, 31)).ints({5, 6, 7, 8});
    n.header(2, 103, 4, 2).card(element_card(4, 0, 30)).ints({1, 2, 6, 5});
    n.header(2, 105, 3, 2).card(element_card(3, 0, 30)).ints({1, 2, 3});
    n.header(2, 106, 2, 2).card(element_card(2, 1, 20, std::array<double, 3>{0, 1, 0})).ints({1, 2, 0, 0});
    n.header(2, 107, 2, 2).card(element_card(2, 2, 20)).ints({2, 3, 0, 0});
    n.header(2, 108, 2, 2).card(element_card(2, 11, 50)).ints({3, 4, 0, 0});
    n.header(2, 109, 8, 2).card(element_card(8, 0, 40)).ints({1, 2, 3, 4, 5, 6, 7, 8});
    n.header(2, 110, 8, 2).card(element_card(8, 0, 40)).ints({5, 6, 7, 8, 1, 2, 3, 4});
    n.header(4, 30, 1, 1, 4, 4, 0, 2).reals({0, 0.02});               // shell thickness
    n.header(4, 31, 2, 1, 4, 4, 0, 2).reals({0, 0.03});               // shell thickness
    n.header(4, 20, 1, 1, 2, 2, 0, 4).reals({0, 0.01, 2e-5, 3e-5});   // general beam
    n.header(4, 50, 0, 2, 2, 2, 11, 6).reals({0, 0, 3, 10, 20, 30});  // spring, material 50
    n.header(4, 40, 1, 1, 8, 8, 0, 2).reals({0, 0});                  // solid
    n.header(2, 111, 4, 2).card(element_card(4, 0, 30)).ints({4, 3, 7, 8});
    n.header(2, 112, 2, 2).card(element_card(2, 11, 50)).ints({1, 4, 0, 0});
    n.header(4, 50, 77, 2, 2, 2, 11, 6).reals({0, 0, 3, 11, 21, 31});  // reaches 112 only
    n.header(4, 40, 2, 1, 8, 8, 0, 2).reals({0, 0});                   // reaches none
    return n;
}

ReadSettings temperature_and_loads() {
    ReadSettings s;
    s.mapping.entry[1] = {.karvo_case = 1, .interpretation = interp::kTemperature};
    s.mapping.entry[2] = {
        .karvo_case = 2, .interpretation = interp::kComponent, .transformation = -1, .reals = {1, 1, 1}};
    return s;
}

TEST_F(PatranTest, PropertyPacketsReachEveryElementOfTheirPropertyOnce) {
    ASSERT_EQ(read_text(mixed_model().end().text()), 0) << messages();
    const auto el = records("GELMNT1");
    const auto ref = records("GELREF1");
    ASSERT_EQ(el.size(), 11u);
    ASSERT_EQ(ref.size(), 11u);
    struct Want {
        int external, type, material, geometry;
    };
    const Want want[] = {
        {101, 24, 1, 30}, {102, 24, 2, 31}, {103, 24, 1, 30},
        {105, 25, 1, 30}, {106, 15, 1, 20},  // the beam keeps its type
        {107, 15, 1, 20},                    // the rod takes the type of its beam property
        {108, 18, 50, 0},                    // the spring refers to its property as material
        {109, 21, 1, 0},  {110, 21, 1, 0},   // the second solid packet does not reach them
        {111, 24, 1, 30},                    // read after its property packet: not reached
        {112, 18, 77, 0},                    // reached by the second spring packet only
    };
    for (std::size_t k = 0; k < 11; ++k) {
        SCOPED_TRACE(want[k].external);
        EXPECT_EQ(el[k][1], static_cast<float>(want[k].external));
        EXPECT_EQ(el[k][3], static_cast<float>(want[k].type));
        if (want[k].external == 111) {
            EXPECT_EQ(ref[k][2], 0.0f);
        } else {
            EXPECT_EQ(ref[k][2], static_cast<float>(want[k].material));
        }
        EXPECT_EQ(ref[k][9], static_cast<float>(want[k].geometry));
    }
    const std::string m = messages();
    EXPECT_NE(m.find("for element     107 property       20"), std::string::npos) << m;
    EXPECT_EQ(m.find("for element     106 property"), std::string::npos) << m;
    const auto springs = records("MGSPRNG");
    ASSERT_EQ(springs.size(), 2u);
    EXPECT_EQ(springs[0][1], 50.0f);
    EXPECT_EQ(springs[1][1], 77.0f);
}

// A property whose node count fits no element type of its shape (5 for a
// bar, 0 for a shell) still reaches every element of it: each keeps the
// type of its own card and takes the property's material. Before, the walk
// ended at the first element: the others kept material 0, exit 0. A bar's
// property given to quadrilaterals would make beams of them: the READ
// fails and the working file keeps what it held.
TEST_F(PatranTest, APropertyWhoseNodeCountFitsNoTypeReachesEveryElement) {
    const auto model = [](int shape, int nodes, std::initializer_list<double> values, bool bars) {
        Neutral n;
        n.title("t").summary(8, 3);
        const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 8; ++k) n.node(k + 1, xy[k % 4][0], xy[k % 4][1], k < 4 ? 0 : 1);
        for (int e = 1; e <= 3; ++e) {
            if (bars)
                n.header(2, e, 2, 2).card(element_card(2, 1, 7, std::array<double, 3>{0, 0, 1})).ints({e, e + 1, 0, 0});
            else
                n.header(2, e, 4, 2).card(element_card(4, 0, 7)).ints({e, e + 1, e + 5, e + 4});
        }
        n.header(4, 7, 3, 1, shape, nodes, 0, static_cast<int>(values.size()));
        return n.reals(values).end().text();
    };
    struct Case {
        const char* what;
        std::string text;
        int status, type;
    };
    const Case cases[] = {
        {"a general beam of 5 nodes", model(2, 5, {0, 0.01, 2e-5, 3e-5}, true), 0, 15},
        {"a shell of 0 nodes", model(4, 0, {0, 0.02}, false), 0, 24},
        {"a general beam on quadrilaterals", model(2, 2, {0, 0.01, 2e-5, 3e-5}, false), status::kInconsistent, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t said_before = messages().size();
        const auto before = records("GELREF1");
        ASSERT_EQ(read_text(c.text), c.status) << messages().substr(said_before);
        const std::string m = messages().substr(said_before);
        if (c.status != 0) {
            EXPECT_EQ(records("GELREF1"), before);
            EXPECT_NE(m.find("Property        7 of shape BAR   is given to element        1,"), std::string::npos) << m;
            continue;
        }
        const auto el = records("GELMNT1");
        const auto ref = records("GELREF1");
        ASSERT_EQ(ref.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(ref[k][2], 3.0f) << k;  // the property's material
            EXPECT_EQ(ref[k][9], 7.0f) << k;
            EXPECT_EQ(el[k][3], static_cast<float>(c.type)) << k;
        }
        EXPECT_NE(m.find("its elements keep the node count of their own cards"), std::string::npos) << m;
    }
}

// A property of another kind of element than the elements that name it (a
// shell's thickness given to hexahedra, a solid's property to
// quadrilaterals), in a PATRAN or an Intergraph file: the READ fails naming
// both and the working file keeps what it held. Before, READ INTERGRAPH
// gave 27 hexahedra with a thickness property the GELTH and material 1 (no
// packet carries one), exit 0. A property of their own kind is taken.
TEST_F(PatranTest, APropertyOfAnotherKindOfElementIsRefused) {
    // Elements 1 and 2 of SHAPE (8 hexahedra, 4 quadrilaterals) with
    // property 7, then property 7 as packet PROPERTY gives it.
    const auto model = [](int shape, const std::string& property) {
        Neutral n;
        n.title("t").summary(12, 2);
        for (int k = 0; k < 12; ++k) n.node(k + 1, k % 2, (k / 2) % 2, k / 4);
        if (shape == 8) {
            n.header(2, 1, 8, 2).card(element_card(8, 0, 7)).ints({1, 2, 4, 3, 5, 6, 8, 7});
            n.header(2, 2, 8, 2).card(element_card(8, 0, 7)).ints({5, 6, 8, 7, 9, 10, 11, 12});
        } else {
            n.header(2, 1, 4, 2).card(element_card(4, 0, 7)).ints({1, 2, 4, 3});
            n.header(2, 2, 4, 2).card(element_card(4, 0, 7)).ints({5, 6, 8, 7});
        }
        return n.text() + property + Neutral().end().text();
    };
    const auto card = [](std::initializer_list<double> reals, std::string_view text = "") {
        std::string c;
        for (double v : reals) layout::put_real(c, v);
        layout::put_text(c, text, 16);
        return c;
    };
    // PATRAN: a thickness (shape 4) and a solid's property (shape 8);
    // Intergraph: a QUAD's thickness and card, a HEX's card.
    const std::string patran_shell = Neutral().header(4, 7, 3, 1, 4, 4, 0, 2).reals({0, 0.02}).text();
    const std::string patran_solid = Neutral().header(4, 7, 3, 1, 8, 8, 0, 2).reals({0, 0}).text();
    const std::string ig_shell = Neutral().header(4, 7, 3, 1, 4).card(card({0.02, 0, 0, 0}, "PLATE")).text();
    const std::string ig_solid =
        Neutral().header(4, 7, 3, 1, 8).card([] {
                                            std::string c;
                                            layout::put_int(c, 0, 16);
                                            layout::put_text(c, "BLOCK", 16);
                                            layout::put_real(c, 0.0);
                                            return c;
                                        }()).text();
    struct Case {
        const char* what;
        int kind, shape;
        std::string property;
        int status;
        const char* which;  // the element's kind as said
    };
    const Case cases[] = {
        {"PATRAN hexahedra with a thickness", kPatranKind, 8, patran_shell, status::kInconsistent, "HEX"},
        {"PATRAN quadrilaterals with a solid's property", kPatranKind, 4, patran_solid, status::kInconsistent, "QUAD"},
        {"Intergraph hexahedra with a thickness", kIntergraphKind, 8, ig_shell, status::kInconsistent, "HEX"},
        {"Intergraph quadrilaterals with a solid's property", kIntergraphKind, 4, ig_solid, status::kInconsistent,
         "QUAD"},
        {"PATRAN quadrilaterals with a thickness", kPatranKind, 4, patran_shell, 0, ""},
        {"Intergraph hexahedra with a solid's property", kIntergraphKind, 8, ig_solid, 0, ""},
    };
    ASSERT_EQ(read_text(model(4, patran_shell)), 0) << messages();
    const auto before = records("GELREF1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t said_before = messages().size();
        ReadSettings s;
        s.kind = c.kind;
        ASSERT_EQ(read_text(model(c.shape, c.property), s), c.status) << messages().substr(said_before);
        const std::string m = messages().substr(said_before);
        if (c.status != 0) {
            EXPECT_EQ(records("GELREF1"), before);
            EXPECT_NE(m.find("Property        7 of shape"), std::string::npos) << m;
            EXPECT_NE(m.find("is given to element        1,"), std::string::npos) << m;
            EXPECT_NE(m.find(std::string("which is a ") + c.which + ": a property of another kind of element"),
                      std::string::npos)
                << m;
            continue;
        }
        const auto ref = records("GELREF1");
        ASSERT_EQ(ref.size(), 2u);
        for (const Record& r : ref) {
            EXPECT_EQ(r[2], 3.0f);                           // the property's material
            EXPECT_EQ(r[9], c.shape == 8 ? 0.0f : 7.0f);  // a solid keeps no property reference
        }
    }
}

TEST_F(PatranTest, TemperaturesAndLoadsTakeTheElementsAsTheyAreNow) {
    Neutral n = mixed_model();
    n.header(11, 107, 1, 1).reals({40});  // the rod, now a beam of 2 nodes
    n.header(11, 109, 1, 1).reals({50});
    n.header(10, 4, 1, 1).reals({25});  // node 4
    // Edge loads along x on the beam (which has axes) and on the rod (which
    // has none).
    n.header(6, 106, 2, 2).card(load_card(0, 1, 0, "100000", "11000000", 0)).reals({3});
    n.header(6, 107, 2, 2).card(load_card(0, 1, 0, "100000", "11000000", 0)).reals({3});
    ASSERT_EQ(read_text(n.end().text(), temperature_and_loads()), 0) << messages();
    const auto t = records("BEISTE");
    std::vector<std::pair<int, int>> element_and_count;
    for (const Record& r : t) element_and_count.emplace_back(std::lround(r[5]), std::lround(r[6]));
    // By internal number: 101 (1), the rod 107 (6) and the hexahedra 109
    // (8, twice) and 110 (9), and 111 (10); neither spring, though both have
    // node 4.
    EXPECT_EQ(element_and_count, (std::vector<std::pair<int, int>>{{1, 4}, {6, 2}, {8, 8}, {8, 8}, {9, 8}, {10, 4}}))
        << messages();
    const auto beam = records("BELOAD1");
    ASSERT_EQ(beam.size(), 1u);
    EXPECT_EQ(std::lround(beam[0][5]), 5);  // the beam, internal number 5
    EXPECT_TRUE(said("Element transformation is missing")) << messages();
    EXPECT_TRUE(said("element number      107 loadcase        2")) << messages();
}

// Nodes given in frames: 1-3 in cylindrical frame 8, 4 in Cartesian frame
// 7, 5-6 in frame 8 again, 7 in spherical frame 9, 8 in frame 8; each node
// in a cylindrical or spherical frame gets a Cartesian transformation of its
// own, numbered after the highest frame in node order.
TEST_F(PatranTest, NodesInFramesGetTheirTransformationsInNodeOrder) {
    Neutral n;
    n.title("frames").summary(8, 0);
    const int frame[8] = {8, 8, 8, 7, 8, 8, 9, 8};
    for (int k = 0; k < 8; ++k) n.node(k + 1, 1 + k, 0.5 * k, 0.25 * k, "000000", 6, frame[k]);
    n.header(5, 7, 1, 4).reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    n.header(5, 8, 2, 4).reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    n.header(5, 9, 3, 4).reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();
    std::vector<std::pair<int, int>> node_and_transformation;
    for (const Record& r : records("BNDOF")) node_and_transformation.emplace_back(std::lround(r[1]), std::lround(r[2]));
    EXPECT_EQ(node_and_transformation, (std::vector<std::pair<int, int>>{
                                           {1, 10}, {2, 11}, {3, 12}, {4, 7}, {5, 13}, {6, 14}, {7, 15}, {8, 16}}));
    EXPECT_EQ(records("BNTRCOS").size(), 8u);  // Cartesian frame 7 and seven nodes
    EXPECT_TRUE(said("Created       7 Cartesian transformations for       7 nodes")) << messages();
}

// A material packet of TYPE: the 96 values, value K being VALUE[K] where
// given and 0 elsewhere.
void material(Neutral& n, int number, int type, const std::map<int, double>& value) {
    std::vector<double> r(96, 0.0);
    for (const auto& [k, v] : value) r[static_cast<std::size_t>(k - 1)] = v;
    n.header(3, number, type, 20);
    for (std::size_t k = 0; k < 96; k += 5) {
        std::string c;
        for (std::size_t j = k; j < std::min<std::size_t>(96, k + 5); ++j) layout::put_real(c, r[j]);
        n.card(c);
    }
}

// Solid properties with a material transformation (value 2): the elements of
// a property on an anisotropic solid material get MTRSOL records; a property
// on another material keeps its elements free of them and says why. The
// anisotropic material is not the first material, so its number is not its
// place among the MORSSOL records.
TEST_F(PatranTest, MaterialTransformationsOfSolidPropertiesOnAnisotropicMaterials) {
    Neutral n;
    n.title("solids").summary(8, 3);
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 8; ++k) n.node(k + 1, xy[k % 4][0], xy[k % 4][1], k < 4 ? 0 : 1);
    n.header(5, 3, 1, 4).reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});  // Cartesian
    n.header(2, 201, 8, 2).card(element_card(8, 0, 40)).ints({1, 2, 3, 4, 5, 6, 7, 8});
    n.header(2, 202, 8, 2).card(element_card(8, 0, 41)).ints({5, 6, 7, 8, 1, 2, 3, 4});
    n.header(2, 203, 8, 2).card(element_card(8, 0, 40)).ints({1, 2, 3, 4, 5, 6, 7, 8});
    material(n, 1, 1, {{2, 7850}, {27, 2.1e5}, {30, 0.3}});
    std::map<int, double> aniso = {{2, 1600}};
    for (int k = 37; k <= 57; ++k) aniso[k] = 100.0 * k;
    material(n, 2, 6, aniso);
    n.header(4, 40, 2, 1, 8, 8, 0, 2).reals({0, 3});  // anisotropic, transformation 3
    n.header(4, 41, 1, 1, 8, 8, 0, 2).reals({0, 3});  // isotropic, transformation 3
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();

    const auto mat = records("MORSSOL");
    ASSERT_EQ(mat.size(), 1u);
    EXPECT_EQ(mat[0][1], 2.0f);
    EXPECT_EQ(mat[0][2], 1600.0f);
    EXPECT_EQ(mat[0][3], 3700.0f);
    EXPECT_EQ(mat[0][5], 4000.0f);  // value 40 before value 39
    // Elements 201 and 203 (internal 1 and 3), in frame 3; not 202.
    EXPECT_EQ(records("MTRSOL"), (std::vector<Record>{{3, 1, 3}, {3, 3, 3}})) << messages();
    const auto ref = records("GELREF1");
    ASSERT_EQ(ref.size(), 3u);
    EXPECT_EQ(ref[0][2], 2.0f);
    EXPECT_EQ(ref[1][2], 1.0f);
    EXPECT_EQ(ref[2][2], 2.0f);
    const std::string m = messages();
    EXPECT_NE(m.find("Element property   41 has a transformation, but does not refer"), std::string::npos) << m;
    EXPECT_EQ(m.find("Element property   40 has a transformation"), std::string::npos) << m;
    EXPECT_NE(m.find("Verifying        2 elements with material transformations"), std::string::npos) << m;
}

}  // namespace
}  // namespace brx::patran::test
