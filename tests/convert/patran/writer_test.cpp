// WRITE PATRAN: working file -> neutral file -> working file keeps every
// record the converter translates, compared record by record; the cards
// written are those the reader takes; the working file is not changed.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <limits>
#include <string>
#include <vector>

#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

Neutral model() {
    Neutral n;
    n.title("ROUND TRIP").summary(7, 8);
    n.node(1, 0, 0, 0, "111111").node(2, 1, 0, 0).node(3, 1, 1, 0).node(4, 0, 1, 0);
    n.node(5, 0, 0, 1.25, "000000", 6, 3).node(6, 2, 0, 0, "110000", 3).node(7, 3, 0, 0);
    const auto card1 = [](int nodes, int config, int pid, std::initializer_list<double> orient = {0, 0, 0}) {
        std::string c;
        for (int v : {nodes, config, pid, 0}) layout::put_int(c, v);
        for (double v : orient) layout::put_real(c, v);
        return c;
    };
    n.header(2, 10, 2, 2).card(card1(2, 1, 20, {0, 1, 0})).ints({1, 2, 111, 0});
    n.header(2, 15, 2, 4, 6).card(card1(2, 1, 21, {0, 1, 0})).ints({2, 7, 0, 0}).reals({1, 0, 0.5, 3, 0, 0.5});
    n.header(2, 16, 2, 2).card(card1(2, 1, 22, {0, 0, 5})).ints({3, 4, 0, 0});
    n.header(2, 17, 2, 2).card(card1(2, 31, 60)).ints({2, 3, 0, 0});  // an axial spring
    n.header(2, 11, 4, 2).card(card1(4, 1, 30)).ints({1, 2, 3, 4});
    n.header(2, 12, 3, 2).card(card1(3, 1, 30)).ints({1, 2, 3});
    n.header(2, 13, 5, 2).card(card1(4, 1, 40)).ints({1, 2, 3, 5});
    n.header(2, 14, 2, 2).card(card1(2, 35, 50)).ints({6, 6, 0, 0});
    {
        std::vector<double> r(96, 0.0);
        r[1] = 7850;
        r[5] = 0.02;
        r[8] = 1.2e-5;
        r[26] = 2.1e5;
        r[29] = 0.3;
        n.material(1, 1, r);
    }
    n.header(4, 20, 1, 1, 2, 2, 0, 5).reals({0, 0.01, 2e-5, 3e-5, 4e-5});
    n.header(4, 21, 1, 1, 2, 2, 0, 4).reals({0, 0.02, 4e-5, 5e-5});
    n.header(4, 22, 1, 2, 2, 2, 1, 7).reals({0, 1, 0, 0.2, 0.01, 1, 1});  // a pipe
    n.header(4, 60, 0, 1, 2, 2, 31, 2).reals({0, 1234});
    n.header(4, 30, 1, 1, 4, 4, 0, 2).reals({0, 0.02});
    n.header(4, 40, 1, 1, 5, 4, 0, 2).reals({0, 0});
    n.header(4, 50, 0, 5, 2, 2, 35, 23).reals({0, 6, 5, 0.5, 5, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3});
    n.header(5, 3, 1, 4).reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1});
    n.header(7, 2, 1, 2).card("       0100010").reals({10, 5});
    n.header(7, 5, 1, 2).card("       3100000").reals({7});  // in frame 3: turned into global components
    n.header(8, 1, 1, 2).card("       0111000").reals({0.001, 0.002, 0.003});
    n.header(11, 11, 2, 1, 1).reals({25.5});
    n.header(6, 16, 1, 3).card("00111100011000000 0").reals({0, -2, -3, 0, -4, -3});  // a beam line load
    return n.end();
}

// The words that hold a property number: the writer numbers the
// properties afresh (one id per combination of section, material and end
// fixations), so these are compared through a one-to-one renumbering.
// 0 none, 1 a material number, 2 a geometry number.
int property_word(std::string_view g, std::size_t w) {
    if ((g == "GELREF1" && w == 2) || ((g == "MGMASS" || g == "MAXSPR") && w == 1)) return 1;
    if ((g == "GELREF1" && w == 9) || ((g == "GELTH" || g == "GBEAMG" || g == "GPIPE") && w == 1)) return 2;
    return 0;
}

// The records of group G; the section records in the order of their
// numbers (the reader stores them in the order of the property packets).
std::vector<Record> sorted(std::string_view g, std::vector<Record> r) {
    if (g == "GBEAMG" || g == "GPIPE" || g == "GELTH" || g == "MGMASS" || g == "MAXSPR")
        std::stable_sort(r.begin(), r.end(), [](const Record& a, const Record& b) { return a[1] < b[1]; });
    return r;
}

// The records the converter translates, by data group.
const char* const kGroups[] = {"GNODE",  "GCOORD",  "BNBCD",   "BNDOF",  "GELMNT1", "GELREF1", "BELFIX",
                               "GECCEN", "GUNIVEC", "MISOSEL", "GELTH",  "GBEAMG",  "MGMASS",  "BNTRCOS",
                               "GPIPE",  "BNLOAD",  "BNDISPL", "BEISTE", "MAXSPR",  "BELOAD1"};

TEST_F(PatranTest, WorkingFileToNeutralFileAndBack) {
    ReadSettings s;
    s.analysis = 1;  // DIRECT: fixed stays fixed, as the writer writes it
    s.mapping.entry[1] = {.karvo_case = 1, .interpretation = interp::kNormal};
    s.mapping.entry[2] = {.karvo_case = 2, .interpretation = interp::kTemperature};
    ASSERT_EQ(read_text(model().text(), s), 0) << messages();
    std::map<std::string, std::vector<Record>> first;
    for (const char* g : kGroups) first[g] = sorted(g, records(g));
    ASSERT_EQ(first["GELMNT1"].size(), 8u) << messages();
    EXPECT_EQ(first["MAXSPR"], (std::vector<Record>{{3, 60, 1234}})) << messages();
    // The beam line load in global components keeps its local magnitudes
    // (0, -2, -3) and (0, -4, -3); the longitudinal component stays 0.
    ASSERT_EQ(first["BELOAD1"].size(), 1u) << messages();
    const Record& bl = first["BELOAD1"][0];
    EXPECT_NEAR(std::hypot(bl[10], bl[11], bl[12]), std::sqrt(13.0), 1e-5);
    EXPECT_NEAR(std::hypot(bl[13], bl[14], bl[15]), 5.0, 1e-5);
    EXPECT_NEAR(bl[10], 0.0f, 1e-6);  // the beam runs along x
    ASSERT_EQ(first["BNLOAD"].size(), 2u);
    EXPECT_EQ(first["BNLOAD"][0], (Record{13, 1, 1, 0, 0, 2, 6, 10, 0, 0, 0, 5, 0}));
    EXPECT_NEAR(first["BNLOAD"][1][8], 7.0f, 1e-6);  // local x of frame 3 is global y
    EXPECT_EQ(first["BNDISPL"].size(), 1u);
    EXPECT_EQ(first["BEISTE"], (std::vector<Record>{{9, 2, 1, 0, 1, 5, 4, 0, 25.5f}}));
    EXPECT_EQ(first["BNBCD"][0], (Record{9, 1, 6, 2, 2, 2, 1, 1, 1}));
    // The pipe gives its section and the general beam derived from it.
    ASSERT_EQ(first["GPIPE"].size(), 1u);
    ASSERT_EQ(first["GBEAMG"].size(), 3u);
    EXPECT_EQ(first["GBEAMG"][2][1], 22.0f);
    EXPECT_NEAR(first["GBEAMG"][2][3], 3.14159265 / 4 * (0.2 * 0.2 - 0.18 * 0.18), 1e-6);
    ASSERT_EQ(first["GECCEN"].size(), 2u);
    std::string text;
    ASSERT_EQ(write_text(text), 0) << messages();
    // Writing changed nothing.
    for (const char* g : kGroups) EXPECT_EQ(sorted(g, records(g)), first[g]) << g;
    EXPECT_TRUE(said("Translation to PATRAN     completed")) << messages();
    // Read back into a new working file.
    (void)CLOS73(1);
    open_working_file("W2");
    ASSERT_EQ(read_text(text, s), 0) << messages() << text;
    std::map<std::pair<int, float>, float> forward, backward;
    const auto same_numbering = [&](int kind, float a, float b) {
        const auto f = forward.emplace(std::pair{kind, a}, b).first;
        const auto r = backward.emplace(std::pair{kind, b}, a).first;
        return f->second == b && r->second == a;
    };
    for (const char* g : kGroups) {
        const auto second = sorted(g, records(g));
        const auto& one = first[g];
        ASSERT_EQ(second.size(), one.size()) << g;
        for (std::size_t k = 0; k < one.size(); ++k) {
            ASSERT_EQ(second[k].size(), one[k].size()) << g << " record " << k;
            for (std::size_t w = 0; w < one[k].size(); ++w)
                if (const int kind = property_word(g, w))
                    EXPECT_TRUE(same_numbering(kind, one[k][w], second[k][w])) << g << " record " << k << " word " << w;
                else
                    EXPECT_NEAR(second[k][w], one[k][w], 1e-6 * (1.0 + std::abs(one[k][w])))
                        << g << " record " << k << " word " << w;
        }
    }
}

// INTERGRAPH with a start number for additional nodes: each eccentric beam
// end becomes a node of the output at its offset point, numbered from the
// start number, and the beam is written between those nodes without
// offsets; the summary counts them. The working file is not changed, and a
// start number that would repeat a node's number is refused.
TEST_F(PatranTest, IntergraphAdditionalNodesForEccentricBeamEnds) {
    ReadSettings s;
    s.mapping.entry[1] = {.karvo_case = 1, .interpretation = interp::kNormal};
    ASSERT_EQ(read_text(model().text(), s), 0) << messages();
    ASSERT_EQ(records("GECCEN").size(), 2u);
    const char* const groups[] = {"GNODE", "GCOORD", "GELMNT1", "GELREF1", "GECCEN"};
    std::map<std::string, std::vector<Record>> before;
    for (const char* g : groups) before[g] = records(g);
    const std::size_t nodes = before["GNODE"].size();
    WriteSettings w;
    w.kind = kIntergraphKind;
    w.extra_node_start = 1000;
    std::string text;
    ASSERT_EQ(write_text(text, w), 0) << messages();
    const std::size_t at = text.find("26       0       0       1");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(std::stoul(text.substr(at + 26, 8)), nodes + 2) << text.substr(at, 80);
    std::size_t packets = 0;
    for (std::size_t p = text.find("\n 1 "); p != std::string::npos; p = text.find("\n 1 ", p + 1)) ++packets;
    EXPECT_EQ(packets, nodes + 2);
    EXPECT_NE(text.find(" 1    1000       0       2       0       0       0       0       0\n"
                        " 0.100000000E+01 0.000000000E+00 0.500000000E+00\n"
                        "0G       6       0       0  000000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" 1    1001       0       2       0       0       0       0       0\n"
                        " 0.300000000E+01 0.000000000E+00 0.500000000E+00\n"),
              std::string::npos)
        << text;
    // Beam 15 between the new nodes, no offsets (N1 0, N2 0).
    const std::size_t b = text.find(" 2      15       2       2       0       0       0");
    ASSERT_NE(b, std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find('\n', text.find('\n', b) + 1) + 1, 16), "    1000    1001") << text.substr(b, 300);
    EXPECT_TRUE(said("Number of additional nodes created from eccentricities:      2")) << messages();
    for (const char* g : groups) EXPECT_EQ(records(g), before[g]) << g;
    // Without a start number the eccentricities stay in the element packet.
    w.extra_node_start = 0;
    ASSERT_EQ(write_text(text, w), 0) << messages();
    EXPECT_NE(text.find(" 2      15       2       4       6       1       0"), std::string::npos) << text;
    // Numbers 6 and 7 are nodes of the model.
    w.extra_node_start = 6;
    EXPECT_EQ(write_text(text, w), status::kInconsistent);
    EXPECT_TRUE(said("Additional node number        6 is the number of a node of the model")) << messages();
    for (const char* g : groups) EXPECT_EQ(records(g), before[g]) << g;
}

// INTERGRAPH: node masses (packet 92) and gravity (packet 90) come back as
// they went out, with the nodes, beams and materials.
TEST_F(PatranTest, IntergraphNodeMassesAndGravityRoundTrip) {
    Neutral n;
    n.title("IG").summary(3, 1).node(1, 0, 0, 0).node(2, 2, 0, 0).node(3, 4, 0, 0, "000000", 3);
    n.header(2, 7, 2, 2, 0, 0, 0)
        .card([] {
            std::string c;
            for (int v : {2, 0, 0, 0}) layout::put_int(c, v);
            for (double v : {0.0, 1.0, 0.0}) layout::put_real(c, v);
            return c;
        }())
        .ints({1, 2});
    n.header(92, 0, 2, 2).reals({1, 2, 3, 4, 5}).reals({6, 0, 0, 0});
    n.header(92, 0, 3, 1).reals({7, 8, 9, 0, 0});
    n.header(90, 0, 1, 2).card("       0").reals({2, 0, 0, -9.81});
    ReadSettings s;
    s.kind = kIntergraphKind;
    s.mapping.entry[1] = {.karvo_case = 1, .interpretation = interp::kNormal};
    ASSERT_EQ(read_text(n.end().text(), s), 0) << messages();
    const auto mass = records("BNMASS");
    ASSERT_EQ(mass.size(), 2u);
    EXPECT_EQ(mass[0], (Record{9, 2, 6, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mass[1], (Record{6, 3, 3, 7, 8, 9}));
    const auto grav = records("BGRAV");
    ASSERT_EQ(grav.size(), 1u);
    EXPECT_NEAR(grav[0][7], -19.62f, 1e-5);
    const char* const groups[] = {"GNODE", "GCOORD", "GELMNT1", "BNMASS", "BGRAV"};
    std::map<std::string, std::vector<Record>> first;
    for (const char* g : groups) first[g] = records(g);
    std::string text;
    WriteSettings w;
    w.kind = kIntergraphKind;
    w.point_mass_start = 0;
    ASSERT_EQ(write_text(text, w), 0) << messages();
    EXPECT_NE(text.find("90       0       1       2"), std::string::npos) << text;
    // No PATRAN property packet in an INTERGRAPH file.
    EXPECT_EQ(text.find("\n 4 "), std::string::npos) << text;
    (void)CLOS73(1);
    open_working_file("IG2");
    ASSERT_EQ(read_text(text, s), 0) << messages() << text;
    for (const char* g : groups) {
        const auto second = records(g);
        ASSERT_EQ(second.size(), first[g].size()) << g;
        for (std::size_t k = 0; k < second.size(); ++k) {
            ASSERT_EQ(second[k].size(), first[g][k].size()) << g;
            for (std::size_t j = 0; j < second[k].size(); ++j)
                EXPECT_NEAR(second[k][j], first[g][k][j], 1e-5 * (1 + std::abs(first[g][k][j])))
                    << g << " " << k << " " << j;
        }
    }
}

// WRITE PATRAN numbers the point-mass elements it makes of node masses
// from the start number given: numbers the model's elements have, or
// beyond what a 4-byte real holds exactly (the READ of the file refuses
// them), end the WRITE before anything is written. Before, start 1 wrote
// elements 2 and 3 twice and start 16777215 wrote element 16777217, each
// with status 0.
TEST_F(PatranTest, PointMassNumbersAreTheModelsOwnAndExact) {
    Neutral n;
    n.title("IG").summary(4, 3).node(1, 0, 0, 0).node(2, 2, 0, 0).node(3, 4, 0, 0).node(4, 6, 0, 0);
    for (int e = 1; e <= 3; ++e)
        n.header(2, e, 2, 2)
            .card([] {
                std::string c;
                for (int v : {2, 0, 0, 0}) layout::put_int(c, v);
                for (double v : {0.0, 1.0, 0.0}) layout::put_real(c, v);
                return c;
            }())
            .ints({e, e + 1});
    n.header(92, 0, 2, 1).reals({1, 2, 3, 0, 0});
    n.header(92, 0, 3, 1).reals({4, 5, 6, 0, 0});
    ReadSettings s;
    s.kind = kIntergraphKind;
    ASSERT_EQ(read_text(n.end().text(), s), 0) << messages();
    struct Case {
        int start;
        int status;
        const char* said;  // a line of the refusal, or the second mass's element header
    };
    const Case cases[] = {
        {1, status::kInconsistent, "Point mass element number        2 is the number of an element of the model"},
        {0, status::kInconsistent, "Point mass element number        1 is the number of an element of the model"},
        {16777215, status::kInconsistent, "Point mass element numbers    16777216 to    16777217 are outside 1 to 16777216,"},
        {-1, status::kInconsistent, "Point mass element numbers           0 to           1 are outside 1 to 16777216,"},
        {3, 0, " 2       5       2       2       0       0       0       0       0\n"},
        {16777214, 0, " 216777216       2       2       0       0       0       0       0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const std::size_t said_before = messages().size();
        WriteSettings w;
        w.point_mass_start = c.start;
        std::string text;
        EXPECT_EQ(write_text(text, w), c.status) << messages().substr(said_before);
        if (c.status != 0) {
            EXPECT_NE(messages().find(c.said, said_before), std::string::npos) << messages().substr(said_before);
            EXPECT_EQ(text.find("\n 2 "), std::string::npos) << text;
            continue;
        }
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
    }
}

TEST_F(PatranTest, WrittenCardsAreByteExact) {
    Neutral n;
    n.title("cards").summary(2, 1).node(1, 1.5, -2, 0, "100000").node(2, 0, 0, 0);
    n.header(2, 5, 2, 2)
        .card([] {
            std::string c;
            for (int v : {2, 2, 0, 0}) layout::put_int(c, v);
            return c;
        }())
        .ints({1, 2, 0, 0});
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();
    std::string text;
    ASSERT_EQ(write_text(text), 0) << messages();
    const std::vector<std::string> expected = {
        "25       0       0       1       0       0       0       0       0",
        "CARDS",
        "26       0       0       1       2       1       0       0       0",
    };
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t e = text.find('\n', at);
        lines.push_back(text.substr(at, e - at));
        at = e + 1;
    }
    ASSERT_GE(lines.size(), 12u);
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(lines[k], expected[k]);
    EXPECT_EQ(lines[4], " 1       1       0       2       0       0       0       0       0");
    EXPECT_EQ(lines[5], " 0.150000000E+01-0.200000000E+01 0.000000000E+00");
    EXPECT_EQ(lines[6], "0G       6       0       0  100000");
    EXPECT_EQ(lines[10], " 2       5       2       2       0       0       0       0       0");
    EXPECT_EQ(lines.back(), "99       0       0       1       0       0       0       0       0");
}

TEST_F(PatranTest, NodeForceCards) {
    Neutral n;
    n.title("loads").summary(2, 0).node(1, 0, 0, 0).node(2, 1, 0, 0, "000000", 3);
    n.header(7, 1, 4, 2).card("       0100010").reals({10, 5});
    n.header(7, 2, 4, 1).card("       0000");
    ReadSettings s;
    s.mapping.entry[4] = {.karvo_case = 4, .interpretation = interp::kNormal};
    ASSERT_EQ(read_text(n.end().text(), s), 0) << messages();
    std::string text;
    ASSERT_EQ(write_text(text), 0) << messages();
    EXPECT_NE(text.find(" 7       1       4       2       0       0       0       0       0\n"
                        "       0100010\n"
                        " 0.100000000E+02 0.500000000E+01\n"),
              std::string::npos)
        << text;
    // All values 0 on a 3-dof node: three flags, no value card.
    EXPECT_NE(text.find(" 7       2       4       1       0       0       0       0       0\n"
                        "       0000\n"),
              std::string::npos)
        << text;
}

// Element cards name the nodes by their file numbers, whatever the
// numbering: a block numbered one by one, a long stretch with gaps (more
// than a thousand nodes each on its own), then a block again; rods join
// each node to the next.
TEST_F(PatranTest, ElementCardsNameTheNodesByTheirFileNumbers) {
    std::vector<int> numbers;
    for (int k = 1; k <= 300; ++k) numbers.push_back(k);
    for (int k = 1; k <= 1500; ++k) numbers.push_back(1000 + 3 * k + (k % 2));
    for (int k = 1; k <= 300; ++k) numbers.push_back(10000 + k);
    const int nn = static_cast<int>(numbers.size());
    Neutral n;
    n.title("numbers").summary(nn, nn - 1);
    for (int k = 0; k < nn; ++k) n.node(numbers[static_cast<std::size_t>(k)], k, 0, 0);
    for (int k = 0; k + 1 < nn; ++k) {
        std::string c;
        for (int v : {2, 2, 0, 0}) layout::put_int(c, v);
        n.header(2, k + 1, 2, 2)
            .card(c)
            .ints({numbers[static_cast<std::size_t>(k)], numbers[static_cast<std::size_t>(k) + 1], 0, 0});
    }
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();
    std::string text;
    ASSERT_EQ(write_text(text), 0) << messages();
    for (int k = 0; k + 1 < nn; ++k) {
        std::string head = " 2";
        layout::put_int(head, k + 1);
        std::string list;
        for (int v : {numbers[static_cast<std::size_t>(k)], numbers[static_cast<std::size_t>(k) + 1]})
            layout::put_int(list, v);
        const std::size_t at = text.find("\n" + head + "       2");
        ASSERT_NE(at, std::string::npos) << k;
        const std::size_t card2 = text.find('\n', text.find('\n', at + 1) + 1) + 1;
        EXPECT_EQ(text.substr(card2, list.size()), list) << "element " << k + 1;
    }
}

// A value the reader would refuse (not a number, beyond a 4-byte real, an
// integer wider than its field) is never written: the WRITE fails naming
// it, and no card of asterisks is put out.
TEST_F(PatranTest, AValueTheReaderRefusesIsNeverWritten) {
    struct Case {
        const char* what;
        const char* group;
        int key;
        Record rec;
        const char* value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"infinite coordinate", "GCOORD", 1, {5, 1, inf, 0, 0}, "INF"},
        {"not a number", "GCOORD", 2, {5, 2, 0, std::numeric_limits<float>::quiet_NaN(), 0}, "NAN"},
        {"node number of nine digits", "GNODE", 2, {5, 100000000, 2, 6, 123456}, "100000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)CLOS73(1);
        open_working_file(std::string("U") + std::to_string(&c - cases));
        Neutral n;
        n.title("t").summary(2, 1).node(1, 0, 0, 0).node(2, 1, 0, 0);
        n.header(2, 1, 2, 2).card(element_card(2, 2)).ints({1, 2});
        ASSERT_EQ(read_text(n.end().text()), 0) << messages();
        both();
        int ref = 0, ierr = 0;
        CSEL73(ref, ierr);
        const std::array<int, 1> key = {c.key};
        // The put path stores no value that is not a number: such a value
        // is laid into the file's bytes, as a file damaged elsewhere holds it.
        constexpr float kMark = 7777.5f;
        Record rec = c.rec;
        const auto bad = std::find_if(rec.begin(), rec.end(), [](float v) { return !std::isfinite(v); });
        const bool damaged = bad != rec.end();
        if (damaged) *bad = kMark;
        int maxnw = static_cast<int>(rec.size());
        PREM73(c.group, static_cast<int>(rec.size()), key, 1, 1, rec, maxnw, ierr);
        ASSERT_EQ(ierr, 0);
        if (damaged) {
            ASSERT_GE(PSEL73(1, false), 0);  // 7342: it is saved there already
            ASSERT_GE(CLOS73(1), 0);
            const std::string path = dir_.file(std::string("U") + std::to_string(&c - cases) + ".KIN");
            std::string kin = brx::test::read_file(path);
            const auto bytes = [](float f) { return std::string(reinterpret_cast<const char*>(&f), sizeof f); };
            const std::size_t at = kin.find(bytes(kMark));
            ASSERT_NE(at, std::string::npos);
            kin.replace(at, sizeof(float), bytes(*std::find_if(c.rec.begin(), c.rec.end(), [](float v) {
                            return !std::isfinite(v);
                        })));
            brx::test::write_file(path, kin);
            FixedText st(11, "OLD");
            OPEN73(1, dir_.path().string() + "/", std::string("U") + std::to_string(&c - cases), ".KIN", st);
            ASSERT_EQ(st.trimmed(), "RESULTS");
        }
        std::string text;
        EXPECT_EQ(write_text(text), status::kInconsistent);
        EXPECT_EQ(text.find("*"), std::string::npos) << text;
        EXPECT_TRUE(said("Packet  1 : the value " + std::string(c.value))) << messages();
        EXPECT_TRUE(said("a neutral file that holds it would not be read back")) << messages();
        EXPECT_TRUE(said("Translation to PATRAN     is not completed")) << messages();
    }
}

// Messages said once per element are said for the first few of their kind,
// then counted: a model whose elements all lack a property gives a handful
// of lines, not one per element.
TEST_F(PatranTest, MessagesPerElementAreCutToAFewAndACount) {
    constexpr int kQuads = 40;
    Neutral n;
    n.title("many").summary(2 * (kQuads + 1), kQuads);
    for (int k = 0; k <= kQuads; ++k) n.node(2 * k + 1, k, 0, 0).node(2 * k + 2, k, 1, 0);
    for (int k = 0; k < kQuads; ++k)
        n.header(2, k + 1, 4, 2).card(element_card(4, 1, 0)).ints({2 * k + 1, 2 * k + 3, 2 * k + 4, 2 * k + 2});
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();
    const std::size_t before = messages().size();
    std::string text;
    ASSERT_EQ(write_text(text), 0) << messages();
    const std::string said_now = messages().substr(before);
    std::size_t count = 0;
    for (std::size_t at = said_now.find("Missing geometric property for element no."); at != std::string::npos;
         at = said_now.find("Missing geometric property for element no.", at + 1))
        ++count;
    EXPECT_EQ(count, 6u) << said_now;  // five said, and the kind in the count line
    EXPECT_NE(said_now.find("        35 more messages not shown, of the kind:"), std::string::npos) << said_now;
    EXPECT_NE(said_now.find("Missing geometric property for element no. : #\n"), std::string::npos) << said_now;
    // Every element is written all the same.
    std::size_t elements = 0;
    for (std::size_t at = text.find("\n 2 "); at != std::string::npos; at = text.find("\n 2 ", at + 1)) ++elements;
    EXPECT_EQ(elements, static_cast<std::size_t>(kQuads));
}

// An element without GELREF1 (a model that gives no references) is written
// without material and property, and the message says what is missing.
TEST_F(PatranTest, AnElementWithoutReferencesIsNamedAndWritten) {
    Neutral n;
    n.title("t").summary(2, 1).node(1, 0, 0, 0).node(2, 1, 0, 0);
    n.header(2, 7, 2, 2).card(element_card(2, 1, 3, std::array<double, 3>{0, 1, 0})).ints({1, 2});
    n.header(4, 3, 1, 1, 2, 2, 0, 4).reals({0, 0.01, 2e-5, 3e-5});
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();
    // The working file without its GELREF1 records.
    both();
    int ref = 0, ierr = 0;
    CSEL73(ref, ierr);
    ASSERT_EQ(DTAB73("GELREF1"), 0);
    ASSERT_TRUE(records("GELREF1").empty());
    std::string text;
    ASSERT_EQ(write_text(text), 0) << messages();
    EXPECT_TRUE(said("Element        7 has no GELREF1 record: no material or property")) << messages();
    EXPECT_FALSE(said("End of file detected on PATRAN Neutral File")) << messages();
    EXPECT_NE(text.find(" 2       7       2       2"), std::string::npos) << text;
    EXPECT_NE(text.find("\n       2       1       0       0"), std::string::npos) << text;  // property id 0
}

// Loads no packet of the target carries are counted at the end of the
// WRITE: surface and edge loads of shells and solids for PATRAN, edge loads
// for INTERGRAPH (whose packet 93 takes the surface loads).
TEST_F(PatranTest, LoadsLeftOutAreCountedInTheSummary) {
    Neutral n;
    n.title("loads").summary(4, 1);
    for (int k = 0; k < 4; ++k) n.node(k + 1, k % 3 == 0 ? 0 : 1, k < 2 ? 0 : 1, 0);
    n.header(2, 1, 4, 2).card(element_card(4, 1, 5)).ints({1, 2, 3, 4});
    n.header(4, 5, 1, 1, 4, 4, 0, 2).reals({0, 0.02});
    n.header(6, 1, 1, 2).card(load_card(1, 1, 0, "100000", "11110000", 0)).reals({4});
    n.header(6, 1, 1, 2).card(load_card(0, 1, 0, "100000", "11000000", 0)).reals({3});
    n.header(6, 1, 1, 2).card(load_card(0, 1, 0, "010000", "01100000", 0)).reals({2});
    ReadSettings s;
    s.mapping.entry[1] = {
        .karvo_case = 1, .interpretation = interp::kComponent, .transformation = -1, .reals = {1, 1, 1}};
    ASSERT_EQ(read_text(n.end().text(), s), 0) << messages();
    ASSERT_EQ(records("BEUSLO").size(), 1u);
    ASSERT_EQ(records("BELLO2").size(), 2u);
    struct Case {
        int kind;
        bool surface;
    };
    for (const Case& c : {Case{kPatranKind, true}, Case{kIntergraphKind, false}}) {
        SCOPED_TRACE(c.kind);
        const std::size_t before = messages().size();
        WriteSettings w;
        w.kind = c.kind;
        std::string text;
        ASSERT_EQ(write_text(text, w), 0) << messages();
        const std::string said_now = messages().substr(before);
        EXPECT_NE(said_now.find("Left out of the neutral file, which has no packet for them:"), std::string::npos)
            << said_now;
        EXPECT_NE(said_now.find("         2 line loads on edges of shells and solids (BELLO2)"), std::string::npos)
            << said_now;
        EXPECT_EQ(said_now.find("         1 surface loads (BEUSLO)") != std::string::npos, c.surface) << said_now;
    }
}

// A WRITE stopped by the file-size limit says so, not that the disk is full.
TEST_F(PatranTest, AFileSizeLimitIsReportedAsSuch) {
    Neutral n;
    // More cards than the unit's buffer holds: the limit is met while writing.
    n.title("big").summary(2500, 0);
    for (int k = 1; k <= 2500; ++k) n.node(k, k, 0, 0);
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();
    // The working file closed and opened again: nothing of it is left to be
    // written under the limit.
    (void)CLOS73(1);
    FixedText old(11, "OLD");
    OPEN73(1, dir_.path().string() + "/", "W", ".KIN", old);
    ASSERT_EQ(old.trimmed(), "RESULTS");
    (void)messages();
    const std::string path = dir_.file("big.neu");
    const int code = brx::test::exit_code_in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{16384, 16384};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 90;
        if (recio::open(kNeutralUnit, {.file = path, .status = recio::OpenStatus::New}) != 0) return 91;
        both();
        int ref = 0, ierr = 0;
        CSEL73(ref, ierr);
        if (ierr != 0) return 92;
        const int st = PAPFEM(kNeutralUnit, {});
        static_cast<void>(recio::close(kNeutralUnit));  // the limit's failure is what PAPFEM met
        if (st == 0) return 2;
        const std::string m = messages();
        if (m.find("FILE SIZE LIMIT EXCEEDED") == std::string::npos) return 3;
        return m.find("NO SPACE LEFT ON DEVICE") == std::string::npos ? 0 : 4;
    });
    EXPECT_EQ(code, 0) << messages();
}

}  // namespace
}  // namespace brx::patran::test
