// READ PATRAN on small neutral files made here: the card fields, the summary
// card, nodes, elements of every translated shape, materials, properties,
// frames, constraints and components; bad input that must leave the
// working file as it was; and the files other tools wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "services/account.h"
#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

TEST(Layout, RealFieldsAsRealFilesWriteThem) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {" 0.123456789E+02", true, 12.3456789},
        {"  1.720000029E+0", true, 1.720000029},
        {" .100000000E+03", true, 100.0},
        {"-.500000000E-01", true, -0.05},
        {"-4.572000122E+2", true, -457.2000122},
        {"1.0D+03", true, 1000.0},
        {"1.0-03", true, 0.001},
        {"  12345", true, 12345.0e-9},
        {"", true, 0.0},
        {"      ", true, 0.0},
        {"1 . 5E+ 1", true, 15.0},
        {"abc", false, 0.0},
        {"1.0E", false, 0.0},
        {"1.0E+0x", false, 0.0},
        {"--1.0", false, 0.0},
        {"1.0E+99999", false, 0.0},
    };
    for (const Case& c : cases) {
        double v = -7.0;
        EXPECT_EQ(layout::read_real(c.text, v), c.ok) << c.text;
        EXPECT_NEAR(v, c.value, std::abs(c.value) * 1e-12 + 1e-300) << c.text;
    }
    int i = -7;
    EXPECT_TRUE(layout::read_int("     +12", i));
    EXPECT_EQ(i, 12);
    EXPECT_FALSE(layout::read_int("99999999999", i));
    EXPECT_FALSE(layout::read_int("1.5", i));
}

TEST(Layout, WrittenFieldsAreByteExact) {
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {{0.0, " 0.000000000E+00"},     {1.0, " 0.100000000E+01"},      {-12.5, "-0.125000000E+02"},
                          {2.1e11, " 0.210000000E+12"},  {1.0e-100, " 0.100000000E-99"}, {1.0e-101, " 0.100000000-100"},
                          {1.0e100, " 0.100000000+101"}, {0.3, " 0.300000000E+00"}};
    for (const Case& c : cases) {
        std::string s;
        layout::put_real(s, c.v);
        EXPECT_EQ(s, c.text);
        double back = 0;
        ASSERT_TRUE(layout::read_real(s, back)) << s;
        EXPECT_NEAR(back, c.v, std::abs(c.v) * 1e-9);
    }
    layout::Header h;
    h.w = {1, 12, 0, 2, 0, 0, 0, 0, 0};
    EXPECT_EQ(layout::header_card(h), " 1      12       0       2       0       0       0       0       0");
}

TEST_F(PatranTest, SummaryCardGivesTheDateInTheRightCentury) {
    struct Case {
        const char* card;
        const char* date;
    };
    const Case cases[] = {{"18-Oct-01   17:44:54         3.0", "18-OCT-2001"},
                          {"13-Jul-96   13:19:26         3.0", "13-JUL-1996"},
                          {"09-NOV-1990 10:00:00         2.4", "09-NOV-1990"},
                          {"Apr 20 1996 13:29:13       2.5-1", "UNKNOWN"}};
    for (const Case& c : cases) {
        Neutral n;
        n.header(26, 0, 0, 1, 1, 0).card(c.card).node(1, 0, 0, 0).end();
        ASSERT_EQ(read_text(n.text()), 0) << messages();
        FixedText name(16);
        std::array<FixedText, 4> lines = {FixedText(72), FixedText(72), FixedText(72), FixedText(72)};
        int nname = 0, nlin = 0, ierr = 0;
        const std::array<int, 1> ref = {1};
        both();
        int sel = 0;
        CSEL73(sel, ierr);
        GTXT73("DATE", ref, 1, name, nname, 4, lines, nlin, ierr);
        ASSERT_GE(nlin, 1) << c.card;
        EXPECT_NE(lines[0].view().find(c.date), std::string_view::npos) << lines[0].view();
    }
    EXPECT_TRUE(said("Date is not on PATRAN format"));
}

// A model of every kind the reader translates.
Neutral small_model() {
    Neutral n;
    n.title("small model").summary(6, 5);
    n.node(1, 0, 0, 0, "111111").node(2, 1, 0, 0).node(3, 1, 1, 0).node(4, 0, 1, 0);
    n.node(5, 0, 0, 1, "000000", 6, 7).node(6, 1.5, 0, 0, "110000", 3);
    // A beam with an orientation point and pin flags 000111 / 0.
    n.header(2, 10, 2, 2)
        .card([] {
            std::string c;
            for (int v : {2, 1, 20, 0}) layout::put_int(c, v);
            for (double v : {0.0, 1.0, 0.0}) layout::put_real(c, v);
            return c;
        }())
        .ints({1, 2, 111, 0});
    // A quadrilateral shell, a triangle, a hexahedron-free tetrahedron.
    n.header(2, 11, 4, 2)
        .card([] {
            std::string c;
            for (int v : {4, 0, 30, 0}) layout::put_int(c, v);
            return c;
        }())
        .ints({1, 2, 3, 4});
    n.header(2, 12, 3, 2)
        .card([] {
            std::string c;
            for (int v : {3, 0, 30, 0}) layout::put_int(c, v);
            return c;
        }())
        .ints({1, 2, 3});
    n.header(2, 13, 5, 2)
        .card([] {
            std::string c;
            for (int v : {4, 0, 40, 0}) layout::put_int(c, v);
            return c;
        }())
        .ints({1, 2, 3, 5});
    // A point mass (configuration 35) on node 6.
    n.header(2, 14, 2, 2)
        .card([] {
            std::string c;
            for (int v : {2, 35, 50, 0}) layout::put_int(c, v);
            return c;
        }())
        .ints({6, 6, 0, 0});
    // Material 1 ISO: E 2.625 G, so nu 0.3125.
    {
        std::vector<double> r(96, 0.0);
        r[1] = 7850;
        r[26] = 2.625e5;
        r[29] = 0.25;
        r[32] = 1.0e5;
        n.material(1, 1, r);
    }
    n.header(4, 20, 1, 1, 2, 2, 0, 4).reals({0, 0.01, 2e-5, 3e-5});      // general beam, N4 4
    n.header(4, 30, 1, 1, 4, 4, 0, 2).reals({0, 0.02});                  // shell thickness
    n.header(4, 40, 1, 1, 5, 4, 0, 2).reals({0, 0});                     // solid
    n.header(4, 50, 0, 2, 2, 2, 35, 8).reals({0, 0, 5, 0, 5, 0, 0, 5});  // mass, lower triangle of 3 rows
    // A Cartesian frame turned 90 degrees about z, and a cylindrical one.
    n.header(5, 7, 2, 4).reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    n.header(5, 3, 1, 4).reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1});
    n.header(21, 1, 6, 2).card("deck.1").ints({5, 1, 5, 2, 6, 11});
    n.header(9, 1, 1, 3).card("x").card("y").card("z");  // not translated
    return n.end();
}

TEST_F(PatranTest, SmallModelRecords) {
    ASSERT_EQ(read_text(small_model().text()), 0) << messages();
    const auto gnode = records("GNODE");
    ASSERT_EQ(gnode.size(), 6u);
    EXPECT_EQ(gnode[0], (Record{5, 1, 1, 6, 123456}));
    EXPECT_EQ(gnode[5], (Record{5, 6, 6, 3, 123}));
    const auto bc = records("BNBCD");
    ASSERT_EQ(bc.size(), 6u);
    EXPECT_EQ(bc[0], (Record{9, 1, 6, 4, 4, 4, 4, 4, 4}));  // SUPERELEMENT analysis: fixed is 4
    EXPECT_EQ(bc[5], (Record{6, 6, 3, 4, 4, 0}));
    const auto el = records("GELMNT1");
    ASSERT_EQ(el.size(), 5u);
    EXPECT_EQ(el[0], (Record{7, 10, 1, 15, 0, 1, 2}));
    EXPECT_EQ(el[1], (Record{9, 11, 2, 24, 0, 1, 2, 3, 4}));  // configuration 0 read as 1
    EXPECT_EQ(el[2], (Record{8, 12, 3, 25, 0, 1, 2, 3}));
    EXPECT_EQ(el[3], (Record{9, 13, 4, 33, 0, 1, 2, 3, 5}));
    EXPECT_EQ(el[4], (Record{6, 14, 5, 11, 0, 6}));  // a one-node mass
    const auto ref = records("GELREF1");
    ASSERT_EQ(ref.size(), 5u);
    // The beam: material 1 from its property, geometry 20, fixations per node.
    EXPECT_EQ(ref[0], (Record{15, 1, 1, 0, 0, 0, 0, 0, 0, 20, -1, 0, 1, 1, 0}));
    EXPECT_EQ(ref[3][9], 0.0f);  // a solid refers to no geometry
    EXPECT_EQ(ref[3][2], 1.0f);
    EXPECT_EQ(ref[4][2], 50.0f);  // the mass refers to its property as material
    EXPECT_EQ(records("BELFIX"), (std::vector<Record>{{11, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0}}));
    const auto uv = records("GUNIVEC");
    ASSERT_EQ(uv.size(), 1u);
    EXPECT_EQ(uv[0], (Record{5, 1, 0, 0, 1}));
    const auto mat = records("MISOSEL");
    ASSERT_EQ(mat.size(), 1u);
    EXPECT_FLOAT_EQ(mat[0][3], 0.3125f);
    EXPECT_FLOAT_EQ(mat[0][4], 7850.0f);
    EXPECT_EQ(records("GELTH"), (std::vector<Record>{{3, 30, 0.02f}}));
    const auto gb = records("GBEAMG");
    ASSERT_EQ(gb.size(), 1u);
    EXPECT_EQ(gb[0].size(), 17u);
    EXPECT_FLOAT_EQ(gb[0][3], 0.01f);
    EXPECT_FLOAT_EQ(gb[0][5], 3e-5f);  // first inertia := value 4
    const auto mm = records("MGMASS");
    ASSERT_EQ(mm.size(), 1u);
    EXPECT_EQ(mm[0].size(), 24u);
    EXPECT_EQ(mm[0][3], 5.0f);
    // Frame 3 gives BNTRCOS 3; node 5 in cylindrical frame 7 gets a new one, 8.
    const auto tr = records("BNTRCOS");
    ASSERT_EQ(tr.size(), 2u);
    EXPECT_EQ(tr[0][1], 3.0f);
    EXPECT_EQ(tr[1][1], 8.0f);
    EXPECT_EQ(records("BNDOF"), (std::vector<Record>{{5, 5, 8, 7, 0}}));
    const auto set = records("GSETMEMB");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0], (Record{7, 1, 1, 1, 0, 1, 2}));
    EXPECT_EQ(set[1], (Record{6, 1, 2, 2, 0, 2}));
    EXPECT_TRUE(said("Packet  9 : is not translated")) << messages();
}

TEST_F(PatranTest, NineNodeQuadrilateralsAndDegeneratedShapes) {
    Neutral n;
    n.title("t").summary(9, 2);
    for (int k = 1; k <= 9; ++k) n.node(k, k, 0, 0);
    n.header(2, 1, 4, 2)
        .card([] {
            std::string c;
            for (int v : {9, 0, 0, 0}) layout::put_int(c, v);
            return c;
        }())
        .ints({1, 2, 3, 4, 5, 6, 7, 8, 9});
    n.header(2, 2, 4, 2)
        .card([] {
            std::string c;
            for (int v : {3, 0, 0, 0}) layout::put_int(c, v);
            return c;
        }())
        .ints({1, 2, 3});
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();
    const auto el = records("GELMNT1");
    ASSERT_EQ(el.size(), 2u);
    EXPECT_EQ(el[0], (Record{14, 1, 1, 61, 0, 1, 5, 2, 6, 3, 7, 4, 8, 9}));
    EXPECT_EQ(el[1][3], 25.0f);  // a 3-node quadrilateral is a triangle
}

// Bad input: a message, the status, and nothing left in the working file.
TEST_F(PatranTest, BadInputLeavesTheWorkingFileAsItWas) {
    const std::string good = small_model().text();
    ASSERT_EQ(read_text(good), 0);
    const auto before = records("GNODE");
    struct Case {
        std::string text;
        int status;
        const char* message;
    };
    Neutral more_nodes;
    more_nodes.title("t").summary(1, 0).node(1, 0, 0, 0).node(2, 0, 0, 0).end();
    Neutral bad_kc;
    bad_kc.title("t")
        .summary(1, 1)
        .node(1, 0, 0, 0)
        .header(2, 1, 2, 1)
        .card([] {
            std::string c;
            for (int v : {2, 1, 0, 0}) layout::put_int(c, v);
            return c;
        }())
        .end();
    Neutral unknown_node;
    unknown_node.title("t")
        .summary(2, 1)
        .node(1, 0, 0, 0)
        .node(2, 1, 0, 0)
        .header(2, 1, 2, 2)
        .card([] {
            std::string c;
            for (int v : {2, 1, 0, 0}) layout::put_int(c, v);
            return c;
        }())
        .ints({1, 7, 0, 0})
        .end();
    // A quadrilateral whose node card ends after three numbers.
    Neutral cut;
    cut.title("t").summary(3, 1).node(1, 0, 0, 0).node(2, 1, 0, 0).node(3, 1, 1, 0);
    cut.header(2, 1, 4, 2).card(element_card(4)).ints({1, 2, 3}).end();
    Neutral dup;
    dup.title("t").summary(2, 0).node(1, 0, 0, 0).node(1, 1, 0, 0).end();
    Neutral ndf;
    ndf.title("t").summary(1, 0).node(1, 0, 0, 0, "000000", 9).end();
    Neutral bigprop;
    bigprop.title("t").summary(1, 0).node(1, 0, 0, 0).header(4, 1, 1, 1, 3, 3, 0, 5000).end();
    const Case cases[] = {
        {good.substr(0, good.size() / 2), status::kEndOfFile, "End of file detected on PATRAN Neutral File"},
        {more_nodes.text(), status::kInconsistent, "is less than number of nodes found"},
        {bad_kc.text(), status::kReadError, "Wrong number of data cards in packet  2"},
        {unknown_node.text(), status::kInconsistent, "External node number        7 not found"},
        {cut.text(), status::kInconsistent, "Element number        1 has no node at corner  4"},
        {"", status::kEndOfFile, "The neutral file holds no packet"},
        {"\n   \n\n", status::kEndOfFile, "The neutral file holds no packet"},
        {dup.text(), status::kInconsistent, "External node number        1 is defined twice"},
        {ndf.text(), status::kInconsistent, "number of degrees of freedom (NDF) 9 must be 1 to 6"},
        {bigprop.text(), status::kInconsistent, "number of values (N4) 5000 must be at most 1000"},
        {"1x      1\n", status::kReadError, "Read error on PATRAN Neutral File"},
        {"00       0       0       0\n", status::kUnknownPacket, "Unknown datatype    0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_text(c.text), c.status) << c.message;
        EXPECT_TRUE(said(c.message)) << c.message << "\n" << messages();
        EXPECT_EQ(records("GNODE"), before) << c.message;
    }
}

// Node, element, property, material and frame numbers are kept as 4-byte
// reals: beyond 2**24 two numbers could become one. Such a file is refused
// naming the first such number, and the model read before is kept; 2**24
// itself is held exactly and read.
TEST_F(PatranTest, NumbersA4ByteRealCannotHoldRefuseTheFile) {
    ASSERT_EQ(read_text(small_model().text()), 0) << messages();
    const auto before = records("GNODE");
    const auto bar = [](int pid) {
        std::string c;
        for (int v : {2, 2, pid, 0}) layout::put_int(c, v);
        return c;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    Neutral node, pair, element, property, frame;
    node.title("t").summary(1, 0).node(16777217, 0, 0, 0).end();
    pair.title("t").summary(2, 0).node(16777216, 0, 0, 0).node(16777217, 1, 0, 0).end();
    element.title("t").summary(2, 1).node(1, 0, 0, 0).node(2, 1, 0, 0);
    element.header(2, 16777219, 2, 2).card(bar(0)).ints({1, 2}).end();
    property.title("t").summary(2, 1).node(1, 0, 0, 0).node(2, 1, 0, 0);
    property.header(2, 1, 2, 2).card(bar(16777218)).ints({1, 2}).end();
    frame.title("t").summary(1, 0).node(1, 0, 0, 0).header(5, 16777221, 1, 4);
    frame.reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}).end();
    const Case cases[] = {
        {"node", node.text(), "Node number    16777217 is outside -16777216 to 16777216"},
        {"second of two", pair.text(), "Node number    16777217 is outside"},
        {"element", element.text(), "Element number    16777219 is outside"},
        {"property", property.text(), "Property number    16777218 is outside"},
        {"frame", frame.text(), "Coordinate frame number    16777221 is outside"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_text(c.text), status::kInconsistent) << c.what;
        EXPECT_TRUE(said(c.message)) << c.what << "\n" << messages();
        EXPECT_TRUE(said("interface file holds exactly: the file is refused.")) << c.what;
        EXPECT_EQ(records("GNODE"), before) << c.what;
    }
    Neutral limit;
    limit.title("t").summary(2, 0).node(16777216, 0, 0, 0).node(16777215, 1, 0, 0).end();
    ASSERT_EQ(read_text(limit.text()), 0) << messages();
    const auto gnode = records("GNODE");
    ASSERT_EQ(gnode.size(), 2u);
    EXPECT_EQ(gnode[0][1], 16777216.0f);
    EXPECT_EQ(gnode[1][1], 16777215.0f);
}

// A real beyond the range of a 4-byte real would be kept as an infinity:
// the file is refused naming the value, wherever it stands, and the model
// read before is kept; the largest 4-byte real is read.
TEST_F(PatranTest, RealsBeyondSinglePrecisionRefuseTheFile) {
    ASSERT_EQ(read_text(small_model().text()), 0) << messages();
    const auto before = records("GNODE");
    const auto model = [](const std::string& coordinate, const std::string& orientation, const std::string& value) {
        std::string t = "25       0       0       1\nT\n26       0       0       1       2       1\n18-Oct-01\n";
        t += " 1       1       0       2\n" + coordinate + " 0.000000000E+00 0.000000000E+00\n1G       6\n";
        t += " 1       2       0       2\n 0.100000000E+01 0.000000000E+00 0.000000000E+00\n1G       6\n";
        t += " 2       1       2       2\n       2       1       1       0" + orientation +
             " 0.100000000E+01 0.000000000E+00\n       1       2       0       0\n";
        t += " 4       1       1       1       2       2       0       4\n 0.000000000E+00" + value +
             " 0.200000000E-04 0.300000000E-04\n";
        return t + "99       0       0       1\n";
    };
    const std::string one = " 0.100000000E+01", big = " 0.100000000E+40";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"coordinate", model(big, one, one)},
        {"orientation", model(one, big, one)},
        {"property value", model(one, one, big)},
        {"just beyond", model("  3.40282357E+38", one, one)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_text(c.text), status::kReadError) << c.what;
        EXPECT_TRUE(said("is beyond the range of a 4-byte real")) << c.what << "\n" << messages();
        EXPECT_EQ(records("GNODE"), before) << c.what;
    }
    EXPECT_TRUE(said("The value 0.100000000E+40 is beyond the range of a 4-byte real")) << messages();
    ASSERT_EQ(read_text(model("  3.40282347E+38", one, one)), 0) << messages();
    const auto coords = records("GCOORD");
    ASSERT_EQ(coords.size(), 2u);
    EXPECT_EQ(coords[0][2], std::numeric_limits<float>::max());
}

// A file of headers only brings no model: the READ is refused and the model
// read before stays.
TEST_F(PatranTest, AFileOfHeadersOnlyIsRefusedAndKeepsTheModel) {
    ASSERT_EQ(read_text(small_model().text()), 0) << messages();
    const auto before = records("GNODE");
    ASSERT_EQ(before.size(), 6u);
    Neutral title, end, three;
    title.title("only a title").end();
    end.end();
    three.title("t").summary(0, 0).end();
    for (const std::string& text : {title.text(), end.text(), three.text()}) {
        EXPECT_EQ(read_text(text), status::kInconsistent) << text;
        EXPECT_TRUE(said("The neutral file holds no node and no element")) << text << messages();
        EXPECT_EQ(records("GNODE"), before) << text;
    }
}

// A node that refers to a frame the file gives in a form not translated
// (type 9), or not at all, is named and keeps the global directions: its
// BNDOF refers to no frame, and WRITE PATRAN names none.
TEST_F(PatranTest, NodesOnAFrameNotTranslatedAreNamedAndLoseTheReference) {
    Neutral n;
    n.title("t").summary(3, 1);
    n.node(1, 0, 0, 0).node(2, 1, 0, 0, "000000", 6, 7).node(3, 2, 0, 0, "000000", 6, 8);
    n.header(2, 1, 2, 2).card(element_card(2, 2)).ints({2, 3});
    n.header(5, 7, 9, 4).reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();
    EXPECT_TRUE(said("Transformation number        7 is not translated")) << messages();
    EXPECT_TRUE(said("Transformation number        7 is referred from node        2,")) << messages();
    EXPECT_TRUE(said("but is not translated: the node keeps the global directions")) << messages();
    EXPECT_TRUE(said("Transformation number        8 is referred from node        3,")) << messages();
    EXPECT_TRUE(said("but does not exist: the node keeps the global directions")) << messages();
    const auto dof = records("BNDOF");
    ASSERT_EQ(dof.size(), 2u);
    EXPECT_EQ(dof[0], (Record{5, 2, 0, 0, 0}));
    EXPECT_EQ(dof[1], (Record{5, 3, 0, 0, 0}));
    std::string text;
    ASSERT_EQ(write_text(text), 0) << messages();
    EXPECT_EQ(text.find("0G       6       0       7"), std::string::npos) << text;
    EXPECT_EQ(text.find("0G       6       0       8"), std::string::npos) << text;
    EXPECT_NE(text.find(" 1       2       0       2"), std::string::npos) << text;
}

// A card is at most 80 columns: a longer line is refused at once, naming
// it, also one far longer than any buffer; the model read before stays.
TEST_F(PatranTest, ALineLongerThanACardIsRefusedNamingIt) {
    ASSERT_EQ(read_text(small_model().text()), 0) << messages();
    const auto before = records("GNODE");
    Neutral n;
    n.title("t").summary(2, 0).node(1, 0, 0, 0).node(2, 1, 0, 0).end();
    const std::string good = n.text();
    const std::size_t third = good.find('\n', good.find('\n', good.find('\n') + 1) + 1) + 1;
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"81 columns", std::string(good).insert(good.find('\n'), std::string(15, ' ')),
         "Line          1 of the neutral file is longer than 80 columns"},
        {"a title of 81", std::string(good).replace(good.find("\nt\n") + 1, 1, std::string(81, 'T')),
         "Line          2 of the neutral file is longer than 80 columns"},
        {"four megabytes", good.substr(0, third) + std::string(std::size_t{4} << 20, '7') + good.substr(third),
         "Line          4 of the neutral file is longer than 80 columns"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_text(c.text), status::kReadError) << c.what;
        EXPECT_TRUE(said(c.message)) << c.what << "\n" << messages();
        EXPECT_EQ(records("GNODE"), before) << c.what;
    }
    // 80 columns and a CR LF end are a card.
    std::string full = good;
    full.insert(full.find('\n'), std::string(14, ' ') + "\r");
    ASSERT_EQ(read_text(full), 0) << messages();
}

// An element of a shape no KARVO type has is named and left out; the
// elements around it, and the packets after it, are read (what they give
// for the element left out is passed over).
TEST_F(PatranTest, ElementOfUnknownShapeIsLeftOut) {
    Neutral n;
    n.title("t").summary(3, 3).node(1, 0, 0, 0).node(2, 1, 0, 0).node(3, 1, 1, 0);
    n.header(2, 1, 2, 2).card(element_card(2, 2)).ints({1, 2, 0, 0});
    n.header(2, 2, 6, 2).card(element_card(2)).ints({1, 2});  // shape 6: none
    n.header(2, 3, 3, 2).card(element_card(3)).ints({1, 2, 3});
    n.header(11, 3, 1, 1, 1).reals({20});
    n.header(11, 2, 1, 1, 1).reals({30});  // on the element left out: passed over
    ReadSettings s;
    s.mapping.entry[1] = {.karvo_case = 1, .interpretation = interp::kTemperature};
    ASSERT_EQ(read_text(n.end().text(), s), 0) << messages();
    const auto el = records("GELMNT1");
    ASSERT_EQ(el.size(), 2u);
    EXPECT_EQ(el[0][1], 1.0f);
    EXPECT_EQ(el[1][1], 3.0f);
    EXPECT_EQ(el[1][2], 2.0f);  // internal numbers go on without it
    EXPECT_EQ(records("BEISTE").size(), 1u);
    EXPECT_TRUE(said("Element number        2 ignored")) << messages();
    EXPECT_TRUE(said("of which       1 elements were ignored")) << messages();
    EXPECT_TRUE(said("Element number        2 was left out, packet 11 for it is not translated")) << messages();
}

// Zero or blank node numbers: a bar's list padded with zeros is read as
// before; fewer elements than the summary announced are said.
TEST_F(PatranTest, ZeroPaddedBarsAndFewerElementsThanAnnounced) {
    Neutral n;
    n.title("t").summary(2, 3).node(1, 0, 0, 0).node(2, 1, 0, 0);
    n.header(2, 1, 2, 2).card(element_card(2, 2)).ints({1, 2, 0, 0});
    n.header(2, 2, 2, 2).card(element_card(2, 2)).ints({2, 0, 0, 0});
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();
    const auto el = records("GELMNT1");
    ASSERT_EQ(el.size(), 2u);
    EXPECT_EQ(el[1], (Record{6, 2, 2, 10, 0, 2}));
    EXPECT_TRUE(said("Number of elements given in file header  =        3")) << messages();
    EXPECT_TRUE(said("is greater than number of elements found =        2")) << messages();
}

// A line where a packet header is due that does not read as one is named
// with what it holds: the first line of a file that is no neutral file
// (a PNG picture) says so; later, a packet whose card count is one short
// leaves its last card where the next header is due. Before, both gave
// "Read error" and a header of zeros only.
TEST_F(PatranTest, ALineThatIsNoHeaderIsNamed) {
    Neutral n;
    n.title("FIRST TITLE LINE").card("SECOND TITLE LINE").summary(1, 0).node(1, 0, 0, 0);
    static constexpr char kPng[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10";
    struct Case {
        const char* what;
        std::string text;
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {"a picture", std::string(kPng, sizeof kPng - 1),
         "Line          1 of the neutral file is not a packet header (I2, 8I8):",
         "the file is not a PATRAN neutral file."},
        {"a card count one short", n.end().text(),
         "Line          3 of the neutral file is not a packet header (I2, 8I8):",
         "a header was due there, after the cards its packet before announced."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t said_before = messages().size();
        EXPECT_EQ(read_text(c.text), status::kReadError);
        const std::string m = messages().substr(said_before);
        EXPECT_NE(m.find(c.line), std::string::npos) << m;
        EXPECT_NE(m.find(c.why), std::string::npos) << m;
    }
    EXPECT_TRUE(said("'?PNG'")) << messages();
    EXPECT_TRUE(said("'SECOND TITLE LINE'")) << messages();
}

// The files other tools wrote: every one reads, its nodes and elements
// reach the working file, the packets not translated are reported.
TEST_F(PatranTest, PeerFilesRead) {
    const auto dir = peer_dir();
    if (dir.empty()) GTEST_SKIP() << "no peer files";
    struct Case {
        const char* file;
        std::size_t nodes, elements;
    };
    const Case cases[] = {{"square.1.patran.neutral", 16, 9},
                          {"test_28_patran.out", 44, 10},
                          {"test_29_patran.out", 1572, 717},
                          {"sphere1.neu", 96, 56},
                          {"cyl_cyl.out", 2409, 1552}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        (void)CLOS73(1);
        open_working_file(std::string("P") + std::to_string(&c - cases));
        ReadSettings s;
        open_account("READ PATRAN", kHarmless);
        EXPECT_EQ(read_file((dir / c.file).string(), s), 0) << messages();
        EXPECT_EQ(records("GNODE").size(), c.nodes);
        EXPECT_EQ(records("GELMNT1").size(), c.elements);
        // Every item the file gave is carried or left out with its reason.
        EXPECT_EQ(current_account().unbalanced(), 0);
        EXPECT_EQ(current_account().carried_count(AccountKind::kNodes), static_cast<long long>(c.nodes));
    }
    EXPECT_TRUE(said("Packet 45 : is not translated"));
    // Their loads, with load case 1 taken as NORMAL and as TEMPERATURE.
    (void)CLOS73(1);
    open_working_file("L28");
    ReadSettings s;
    s.analysis = 1;
    s.mapping.entry[1].interpretation = interp::kNormal;
    s.mapping.entry[1].karvo_case = 1;
    open_account("READ PATRAN", kHarmless);
    ASSERT_EQ(read_file((dir / "test_28_patran.out").string(), s), 0) << messages();
    const auto disp = records("BNDISPL");
    ASSERT_EQ(disp.size(), 16u);
    EXPECT_EQ(current_account().unbalanced(), 0);
    EXPECT_EQ(disp[0][1], 1.0f);
    (void)CLOS73(1);
    open_working_file("L29");
    s.mapping.entry[1].interpretation = interp::kTemperature;
    open_account("READ PATRAN", kHarmless);
    ASSERT_EQ(read_file((dir / "test_29_patran.out").string(), s), 0) << messages();
    const auto temps = records("BEISTE");
    ASSERT_EQ(temps.size(), 717u);
    EXPECT_EQ(current_account().unbalanced(), 0);
    EXPECT_EQ(temps[0].size(), 16u);  // eight node temperatures of a hexahedron
    EXPECT_EQ(temps[0][4], 2.0f);
}

// A real file with one element changed: of a shape no type has, it is
// left out and the other eight are read; with its last corner node blank,
// the READ fails and the working file stays as it was.
TEST_F(PatranTest, PeerFileWithOneElementChanged) {
    const auto dir = peer_dir();
    if (dir.empty()) GTEST_SKIP() << "no peer files";
    const std::string text = brx::test::read_file((dir / "square.1.patran.neutral").string());
    const std::string head = " 2       1       4       2";
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos);
    std::string shape = text;
    shape.replace(at, head.size(), " 2       1       6       2");
    ASSERT_EQ(read_text(shape), 0) << messages();
    EXPECT_EQ(records("GELMNT1").size(), 8u);
    EXPECT_TRUE(said("Element number        1 ignored")) << messages();
    const auto before = records("GELMNT1");
    std::string cut = text;
    const std::string nodes = "       1       2       6       5";
    cut.replace(cut.find(nodes, at), nodes.size(), "       1       2       6");
    EXPECT_EQ(read_text(cut), status::kInconsistent);
    EXPECT_TRUE(said("Element number        1 has no node at corner  4")) << messages();
    EXPECT_EQ(records("GELMNT1"), before);
}

}  // namespace
}  // namespace brx::patran::test

namespace brx::patran::test {
namespace {

// A face pressure given per node with fewer values than its flags ask:
// the blank fields read as 0, the load is converted.
TEST_F(PatranTest, FacePressureWithBlankValues) {
    Neutral n;
    n.title("t").summary(4, 1);
    for (int k = 1; k <= 4; ++k) n.node(k, k % 2, k / 2, 0);
    n.header(2, 1, 4, 2)
        .card([] {
            std::string c;
            for (int v : {4, 1, 0, 0}) layout::put_int(c, v);
            return c;
        }())
        .ints({1, 2, 3, 4});
    n.header(6, 1, 1, 2).card("10100100011110000 0").reals({5});
    ReadSettings s;
    s.mapping.entry[1] = {.karvo_case = 1, .interpretation = interp::kNormal};
    EXPECT_EQ(read_text(n.end().text(), s), 0) << messages();
    EXPECT_EQ(records("BEUSLO"), (std::vector<Record>{{13, 1, 1, 0, 0, 1, 4, 0, 2, 5, 0, 0, 0}}));
}

}  // namespace
}  // namespace brx::patran::test

namespace brx::patran::test {
namespace {

// A beam whose end points lie near the end of the single range: its axis
// and the cross product beyond it are taken in double precision, so its
// unit vector is the sound one, not a NaN.
TEST_F(PatranTest, ABeamOfCoordinatesNearTheSingleRangeGetsASoundUnitVector) {
    Neutral n;
    n.header(26, 0, 0, 1, 2, 1).card("18-Oct-01   17:44:54         3.0");
    n.node(1, -3e38, 0, 0).node(2, 3e38, 0, 0);
    const std::array<double, 3> orient = {0, 1, 0};
    n.header(2, 1, 2, 2).card(element_card(2, 1, 0, orient)).ints({1, 2, 0, 0});
    ASSERT_EQ(read_text(n.end().text()), 0) << messages();
    const auto uv = records("GUNIVEC");
    ASSERT_EQ(uv.size(), 1u);
    EXPECT_EQ(uv[0], (Record{5, 1, 0, 0, 1}));
}

}  // namespace
}  // namespace brx::patran::test
