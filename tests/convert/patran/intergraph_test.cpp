// The Intergraph property, node mass, inertia and element load packets read
// into interface records; the Intergraph property packets written with the
// beam-section library, byte for byte; a write/read round trip through the
// library; bad packets reported with the reading going on or ending as
// their kind asks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "convert/patran/internal/intergraph.h"
#include "convert/patran/internal/state.h"
#include "services/account.h"
#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

// Fixed-column text field: the word is cut to w characters or filled up with blanks, so that the
// fields after it on the card keep their columns. With the default width "SPR" is followed by 13
// blanks; the library packets pass 32, because the library's name takes the room of two fields.
std::string a16(std::string_view s, std::size_t w = 16) {
    std::string out(s.substr(0, std::min(s.size(), w)));
    out.resize(w, ' ');
    return out;
}
// Real fields set one after the other without a separator, each appended to the card by
// layout::put_real. Five of them fill an 80-column card, which is why the longer property packets
// below are cut up into cards of five values.
std::string r16(std::initializer_list<double> v) {
    std::string c;
    for (double x : v) layout::put_real(c, x);
    return c;
}

// A small Intergraph model: four nodes in a square of side 4, bars 1..3
// and a quadrilateral 4, the property numbers given.
Neutral model(std::array<int, 4> pids = {1, 2, 3, 4}, std::array<int, 3> codes = {0, 0, 0}, int more = 0) {
    // The result is left open: callers chain their property, mass or load packets to it and close
    // it with end() just before reading. The pids go to the elements in order, the fourth to the
    // quadrilateral; a number for which no packet is added, such as the 0 of some tests, leaves
    // that element without a property.
    Neutral n;
    // The summary packet announces 4 nodes and 4 + more elements, so a caller that adds elements
    // gives their number in advance: 1 for a single triangle, 12 for the elements 5 to 16 of the
    // skipped-property test.
    n.title("IG MODEL").header(26, 0, 0, 1, 4, 4 + more).card("Mon Dec 14 17:44:54 2026");
    n.node(1, 0, 0, 0).node(2, 4, 0, 0).node(3, 4, 4, 0).node(4, 0, 4, 0);
    // Three sides of the square, so every bar is 4 long. The load tests lean on that length: a
    // relative position of 0.25 becomes a distance of 1.
    const std::array<std::array<int, 2>, 3> ends = {{{1, 2}, {2, 3}, {3, 4}}};
    for (int e = 0; e < 3; ++e) {
        const auto k = static_cast<std::size_t>(e);
        // The bar's own code goes in the last header field given. Two tests set it to 4 for bar 2,
        // the same 4 that stands last in the header of its spring property.
        n.header(2, e + 1, 2, 2, 0, 0, codes[k]);
        std::string c;
        // The card holds the node count, a zero, the property number and a zero, then three reals;
        // the property number is what a later packet 4 is matched by.
        for (int v : {2, 0, pids[k], 0}) layout::put_int(c, v);
        c += r16({0, 0, 1});
        n.card(c);
        n.ints({ends[k][0], ends[k][1], 0, 0, 0, 0, 0, 0, 0, 0});
    }
    n.header(2, 4, 4, 2);
    std::string c;
    for (int v : {4, 0, pids[3], 0}) layout::put_int(c, v);
    n.card(c + r16({0, 0, 0}));
    // The quadrilateral uses all four nodes of the square, so it is 4 by 4 and shares its sides
    // with the three bars.
    n.ints({1, 2, 3, 4});
    return n;
}

// One library block in the file's layout, the sections given.
struct LibSection {
    std::string name;
    int type;
    // Lengths are a thousand times those of the model. With the library scale of 1000 a depth of
    // 300 is read as 0.3, an area of 2000 as 2000e-6 and an inertia of 400 as 400e-12, the scale
    // being taken to the power of the quantity.
    double depth, breadth, web, flange, area, ix, iy, xj, xsha, ysha;
};
// A block has three section columns whatever is given: missing sections get a blank name, type 0
// and zero values, and a fourth section or later would be left out. The line order is the one
// checked against stl::Writer in LibraryRowsOfAWrittenSectionAreExact.
std::string library_block(const std::vector<LibSection>& s) {
    // One line for each of the 46 rows, in file order; the order matters because the file is laid
    // out by line. With the five lines before them and the form feed after them they make the 52
    // lines of a block.
    static const char* const kRows[] = {"DEPTH",
                                        "BREADTH",
                                        "WEB THK",
                                        "AREA XSEC",
                                        "FLG THK",
                                        "K",
                                        "FILLET R",
                                        "Min Holes",
                                        "Max Holes",
                                        "BTF",
                                        "Fy'",
                                        "DTW",
                                        "Fy'''",
                                        "R(F+.3W)",
                                        "D/Af",
                                        "RI",
                                        "NT",
                                        "IX",
                                        "SX",
                                        "RX",
                                        "IY",
                                        "SY",
                                        "RY",
                                        "XJ",
                                        "ZX",
                                        "ZY",
                                        "X SH CENTR",
                                        "Y SH CENTR",
                                        "X CENTROID",
                                        "Y CENTROID",
                                        "QXX",
                                        "QYY",
                                        "RZ",
                                        "MAX PRINCIPAL I",
                                        "MIN PRINCIPAL I",
                                        "I POLAR",
                                        "PROJ WIDTH",
                                        "PROJ DEPTH",
                                        "PERIMETER",
                                        "AVAILABLE",
                                        "BUILT UP",
                                        "X SH AREA",
                                        "Y SH AREA",
                                        "TAN A",
                                        "BACK SPACING",
                                        "WARP. CONST."};
    // The block opens with a line of one blank, and such a line also parts the names, the types
    // and the values. NAME is thus the second line, TYPE the fourth and DEPTH the sixth.
    std::string t = " \n " + a16("NAME") + " ";
    for (std::size_t k = 0; k < 3; ++k) t += a16(k < s.size() ? s[k].name : "") + " ";
    t += "\n \n " + a16("TYPE") + " ";
    char buf[64];
    for (std::size_t k = 0; k < 3; ++k) {
        // Right-adjusted in 16 columns with a blank after it, as wide as a name field and a value
        // field, so the three columns line up from the first row to the last.
        std::snprintf(buf, sizeof buf, "%16d ", k < s.size() ? s[k].type : 0);
        t += buf;
    }
    t += "\n \n";
    for (const char* row : kRows) {
        t += " " + a16(row) + " ";
        for (std::size_t k = 0; k < 3; ++k) {
            double v = 0;
            if (k < s.size()) {
                const std::string r = row;
                const LibSection& x = s[k];
                // Values are picked by the row's name, not its place, so the table above can be
                // compared with the file line by line. The ten rows that LibSection has a member
                // for get a value and the others 0.
                v = r == "DEPTH"       ? x.depth
                    : r == "BREADTH"   ? x.breadth
                    : r == "WEB THK"   ? x.web
                    : r == "FLG THK"   ? x.flange
                    : r == "AREA XSEC" ? x.area
                    : r == "IX"        ? x.ix
                    : r == "IY"        ? x.iy
                    : r == "XJ"        ? x.xj
                    : r == "X SH AREA" ? x.xsha
                    : r == "Y SH AREA" ? x.ysha
                                       : 0.0;
            }
            // Seven significant digits: an IX of 8.356e7 goes out as 8.356000E+07. The rows of
            // counts, such as Min Holes, are given in the same real form here.
            std::snprintf(buf, sizeof buf, "%16.6E ", v);
            t += buf;
        }
        t += "\n";
    }
    // A form feed on a line of its own ends the block.
    return t + "\f\n";
}

const LibSection kIpe300 = {"IPE300", 1, 300, 150, 7.1, 10.7, 5381, 8.356e7, 6.04e6, 2.01e5, 2000, 3000};
// Depth and breadth are given, yet no shape record may come of them, as the type is the general
// one. Its round numbers make the power of the scale easy to see in the results.
const LibSection kGeneral = {"GEN1", 3, 200, 100, 0, 0, 100, 400, 300, 50, 10, 20};

// The tests build a neutral file in memory, read it with read_text into the working file of the
// base fixture, and then look at the stored records and the messages. library_file() is state
// outside the fixture object, shared by the reader, the writer and these helpers, so it has to be
// set after SetUp and before the READ or WRITE that uses it.
class IntergraphTest : public PatranTest {
protected:
    void TearDown() override {
        // The library outlives the test object, so it is emptied here; otherwise the next test, or
        // the next turn of a loop that calls TearDown itself, would look its sections up in the
        // one left behind.
        library_file() = LibraryFile{};
        PatranTest::TearDown();
    }
    static ReadSettings intergraph() {
        ReadSettings s;
        s.kind = kIntergraphKind;
        return s;
    }
    // The library of the next READ, to be looked up in, in metres.
    static void library(const std::string& text) {
        LibraryFile& lib = library_file();
        // Starting from an empty LibraryFile drops the stream and the writer that a WRITE earlier
        // in the same test may have left in it.
        lib = LibraryFile{};
        lib.status = std::string(kLibraryRead);
        lib.name = "lib";
        // The first setting is the number of library units in one model unit: with 1000 a depth of
        // 300 in the text is 0.3 in the records.
        lib.settings = {1000.0f, 0.01f, 0.01f};
        lib.text = text;
    }
    // Word 0 of a record is its length and word 1 its key, kept as a float and so rounded before
    // it is compared. The first match is returned, and an empty record when there is none; callers
    // check the size before they index into it, or expect it to be empty.
    Record one(std::string_view name, int key) {
        for (const Record& r : records(name))
            if (r.size() > 1 && std::lround(r[1]) == key) return r;
        return {};
    }
};

// One property of each kind that can be held, on one element each. The card count in the header,
// the fourth number, has to agree with the cards chained after it: 6 for the prismatic bar, 1 for
// the spring, 5 for the bar by shape and 1 for the shell.
TEST_F(IntergraphTest, PropertyKindsBecomeTheirRecordsAndMaterials) {
    Neutral n = model({1, 2, 3, 4}, {0, 4, 0});
    // 1 prismatic with shear factors, 2 a spring, 3 a solid bar by shape, 4 a shell.
    n.header(4, 1, 7, 6, 2, 0, 0, 0, 0)
        .card(r16({0.01, 2e-5, 3e-5, 1e-7, 0}))
        .card(a16("PRISM") + a16("FACTOR") + r16({0.5, 0.25, 0.002}))
        .card(r16({0.001}) + a16("") + r16({0, 0, 0}))
        .card(r16({0, 0, 0, 0, 0}))
        .card(r16({4e-6, 0, 0, 0, 0}))
        .card(r16({0, 0, 0}));
    // No material number is given, the third field being 0. The stiffness 1.5e6 becomes a MAXSPR
    // record under the property's own number, and that number stands in for the material of the
    // element.
    n.header(4, 2, 0, 1, 2, 0, 0, 0, 4).card(a16("SPR") + r16({1.5e6}));
    // The word B with a third dimension of 0 is a solid bar and gives a GBARM; with 0.01 in its
    // place the same word gives a GBOX, as the shape word test shows.
    n.header(4, 3, 8, 5, 2, 0, 0, 0, 2).card(a16("BAR") + a16("B") + r16({0.1, 0.2, 0}));
    // Four cards of zeros bring the packet to the five that its header announces.
    for (int k = 0; k < 4; ++k) n.card(r16({0, 0, 0, 0, 0}));
    n.header(4, 4, 9, 1, 4, 0, 0, 0, 3).card(r16({0.02, 0, 0, 0}) + a16("PLATE"));
    ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << messages();

    const Record g1 = one("GBEAMG", 1);
    // The size is asserted before the words are indexed, since one() gives an empty record when
    // nothing was stored.
    ASSERT_EQ(g1.size(), 17u);
    const std::vector<float> want1 = {
        17, 1, 0, 0.01f, 4e-6f, 3e-5f, 2e-5f, 1e-7f, 0, 0, 0, 0.25f * 0.01f, 0.5f * 0.01f, 0.001f, 0.002f, 0, 0};
    // Word order differs from card order: 2e-5 and 3e-5 change places, and the 4e-6 of the fifth
    // card moves up to word 4. With FACTOR the shear values are multiplied by the area and change
    // places too: 0.25 * 0.01 = 0.0025 comes first, then 0.5 * 0.01 = 0.005.
    for (std::size_t k = 0; k < want1.size(); ++k) EXPECT_FLOAT_EQ(g1[k], want1[k]) << k;
    EXPECT_EQ(one("MAXSPR", 2), (Record{3, 2, 1.5e6f}));
    const Record bar = one("GBARM", 3);
    // The second dimension of the card, 0.2, comes first in the record, and the first, 0.1,
    // follows it twice.
    EXPECT_EQ(bar, (Record{7, 3, 0.2f, 0.1f, 0.1f, 1, 1}));
    const Record g3 = one("GBEAMG", 3);
    ASSERT_EQ(g3.size(), 17u);
    EXPECT_NEAR(g3[3], 0.02f, 1e-7f);  // area of the 0.1 x 0.2 bar
    EXPECT_EQ(one("GELTH", 4), (Record{3, 4, 0.02f}));
    EXPECT_TRUE(said("Beam prismatic property        1 PRISM            translated")) << messages();
    EXPECT_TRUE(said("Spring property                2 SPR              translated")) << messages();
    EXPECT_TRUE(said("Beam shape def property        3 BAR              translated")) << messages();
    EXPECT_TRUE(said("Shell element  property        4 PLATE            translated")) << messages();

    // Elements: material from IV; the spring's own number, its reference cleared.
    const std::vector<std::pair<int, int>> material_ref = {{7, 1}, {2, 0}, {8, 3}, {9, 4}};
    for (int e = 1; e <= 4; ++e) {
        // Word 2 is the material reference and word 9 the section or thickness reference. For
        // element 2 they are 2 and 0: the spring took over the material word and left no section.
        const Record r = one("GELREF1", e);
        ASSERT_GE(r.size(), 10u) << e;
        EXPECT_EQ(std::lround(r[2]), material_ref[static_cast<std::size_t>(e - 1)].first) << e;
        EXPECT_EQ(std::lround(r[9]), material_ref[static_cast<std::size_t>(e - 1)].second) << e;
    }
    // Section names of the bar kinds are kept as text records.
    both();
    FixedText tname(16);
    int nname = 0, nlin = 0, ierr = 0;
    std::array<FixedText, 1> lines = {FixedText(72)};
    // The name is stored under the same key as the section record, 1, and comes back in a
    // 16-character field, which is trimmed before it is compared.
    GTXT73("TDSECT", std::array<int, 1>{1}, 1, tname, nname, 0, lines, nlin, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(tname.trimmed(), "PRISM");
}

// Shape words are accepted as a letter, as a full word and with a prefix, and the first letter
// alone does not settle the shape: R is a pipe and RECTANGULAR a bar. Each row gives the card's
// dimensions and the complete record expected from them.
TEST_F(IntergraphTest, ShapeWordsGiveTheirSectionRecords) {
    struct Case {
        const char* word;
        double d1, d2, d3, d4;
        const char* record;
        Record want;
    };
    const std::vector<Case> cases = {
        {"R", 0.3, 0.01, 0, 0, "GPIPE", {7, 1, 0, 0.3f, 0.01f, 1, 1}},
        {"RECTANGULAR", 0.1, 0.2, 0, 0, "GBARM", {7, 1, 0.2f, 0.1f, 0.1f, 1, 1}},
        {"B", 0.1, 0.2, 0.01, 0, "GBOX", {9, 1, 0.2f, 0.01f, 0.01f, 0.01f, 0.1f, 1, 1}},
        {"NL", 0.1, 0.2, 0.01, 0.012f, "GLSEC", {9, 1, 0.2f, 0.1f, 0.01f, 0.012f, 1, 1, 0}},
        {"NORMAL C", 0.1, 0.2, 0.01, 0.012f, "GCHAN", {10, 1, 0.2f, 0.1f, 0.01f, 0.012f, 1, 1, 0, 1}},
        {"I", 0.01, 0.2, 0.1, 0.012f, "GIORH", {10, 1, 0.2f, 0.01f, 0.1f, 0.012f, 0.1f, 0.012f, 1, 1}},
    };
    for (const Case& c : cases) {
        // The fixture is taken down and set up by hand so that each case reads into a fresh
        // working file; all cases use property 1, and a record left by the case before could be
        // taken for the new one. The framework's own SetUp and TearDown pair up with the outermost
        // of these calls.
        TearDown();
        SetUp();
        Neutral n = model();
        // Two names and three reals fill the first card, so the fourth dimension is the first
        // value of the second card.
        n.header(4, 1, 1, 5, 2, 0, 0, 0, 2).card(a16("S") + a16(c.word) + r16({c.d1, c.d2, c.d3}));
        n.card(r16({c.d4, 0, 0, 0, 0}));
        for (int k = 0; k < 3; ++k) n.card(r16({0, 0, 0, 0, 0}));
        ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << c.word << messages();
        const Record got = one(c.record, 1);
        ASSERT_EQ(got.size(), c.want.size()) << c.word;
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.want[k], 1e-6f) << c.word << k;
        // Beside its shape record each section also gets a general beam under the same number.
        EXPECT_EQ(one("GBEAMG", 1).size(), 17u) << c.word;
    }
}

// The packet names "  ipe300" and "Gen1" while the library holds IPE300 and GEN1: leading blanks
// and case must not matter in the lookup.
TEST_F(IntergraphTest, LibrarySectionsAreFoundByNameLeftAdjustedInUpperCase) {
    library(library_block({kIpe300, kGeneral}));
    // Bars 1 and 3 share property 1, so the material check at the end sees that one packet reaches
    // more than one element. The quadrilateral has no property.
    Neutral n = model({1, 2, 1, 0});
    n.header(4, 1, 5, 1, 2, 0, 0, 0, 1).card(a16("lib", 32) + a16("  ipe300"));
    n.header(4, 2, 5, 1, 2, 0, 0, 0, 1).card(a16("lib", 32) + a16("Gen1"));
    ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << messages();
    const Record i = one("GIORH", 1);
    ASSERT_EQ(i.size(), 10u);
    const std::vector<float> want = {0.3f, 0.0071f, 0.15f, 0.0107f, 0.15f, 0.0107f};
    // The section starts at word 2: depth, web, then width and flange twice, as both flanges of
    // the library section are alike.
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(i[2 + k], want[k], 1e-6f) << k;
    const Record g = one("GBEAMG", 1);
    ASSERT_EQ(g.size(), 17u);
    // The shear areas are taken from the X SH AREA and Y SH AREA rows in that order: 2000 / 1000^2
    // = 0.002 and 3000 / 1000^2 = 0.003.
    EXPECT_NEAR(g[11], 2000e-6f, 1e-8f);  // fitted shear areas, in square metres
    EXPECT_NEAR(g[12], 3000e-6f, 1e-8f);
    // A general library section gives its general beam only.
    EXPECT_TRUE(one("GIORH", 2).empty());
    const Record g2 = one("GBEAMG", 2);
    ASSERT_EQ(g2.size(), 17u);
    // An area is divided by 1000^2 and an inertia by 1000^4, so 100 becomes 100e-6 and the IX of
    // 400 becomes 400e-12.
    EXPECT_NEAR(g2[3], 100e-6f, 1e-10f);
    EXPECT_NEAR(g2[5], 400e-12f, 1e-16f);
    for (int e : {1, 3}) EXPECT_EQ(std::lround(one("GELREF1", e)[2]), 5) << e;
}

// A name not found is no error of the file: the READ still returns 0, the property is named as not
// generated, and its elements, here 2 and 3, are named with it.
TEST_F(IntergraphTest, SectionMissingFromTheLibraryLeavesItsElementsNamed) {
    library(library_block({kIpe300}));
    Neutral n = model({1, 2, 2, 0});
    // The packet that fails comes before the good one on purpose; that property 1 is stored
    // afterwards shows that the reader went on to the next packet.
    n.header(4, 2, 5, 1, 2, 0, 0, 0, 1).card(a16("lib", 32) + a16("HEB200"));
    n.header(4, 1, 5, 1, 2, 0, 0, 0, 1).card(a16("lib", 32) + a16("IPE300"));
    ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << messages();
    EXPECT_TRUE(said("No matching section found on STL file, for section with")) << messages();
    EXPECT_TRUE(said("Property        2 not generated")) << messages();
    EXPECT_TRUE(said("referred to by element        3")) << messages();
    EXPECT_TRUE(one("GBEAMG", 2).empty());
    EXPECT_EQ(one("GBEAMG", 1).size(), 17u);  // reading went on
}

// Five ways for a well-formed packet to be of no use: a shape without a translation, a bar kind, a
// shape word or a stress recovery code that is not known. In each case the READ returns 0, says
// why, and names the property and the element that refers to it.
TEST_F(IntergraphTest, PropertiesThatCannotBeHeldAreSkippedWithTheirElements) {
    struct Case {
        const char* what;
        int shape, kind;
        std::string card;
        const char* message;
    };
    // The card of the last row is empty because its packet needs two cards and is built in the
    // loop; the pair kind 0 and shape 2 is what picks it out.
    const std::vector<Case> cases = {
        {"triangle", 3, 0, r16({0.01}), "Properties for SHAPE TRIA  not translated"},
        {"shape 12", 12, 0, r16({0.01}), "Properties for SHAPE 12    not translated"},
        {"bar kind", 2, 77, a16("X") + r16({1}), "Unknown line element code   77"},
        {"shape word", 2, 2, a16("X") + a16("HEXAGON") + r16({1, 1, 1}), "Shapetype HEXAGON"},
        {"stress code", 2, 0, "", "Stress recovery code is factor"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Neutral n = model();
        if (c.kind == 0 && c.shape == 2) {
            // The code "factor" in small letters is refused, though FACTOR is taken in
            // PropertyKindsBecomeTheirRecordsAndMaterials: unlike library names, this word is not
            // raised to upper case first.
            n.header(4, 1, 1, 2, 2).card(r16({0.01, 1, 1, 0, 0})).card(a16("P") + a16("factor") + r16({1, 1, 0}));
        } else {
            // The shape word case has kind 2 and needs a second card for its further dimensions;
            // the others have one. The count in the header follows, so that the packet is refused
            // for its content and not for its length.
            n.header(4, 1, 1, c.kind == 2 ? 2 : 1, c.shape, 0, 0, 0, c.kind).card(c.card);
            if (c.kind == 2) n.card(r16({0}));
        }
        // A good packet straight after the refused one. Were the skipped cards miscounted, the
        // reader would lose its place here and the GELTH of property 4 would be missing.
        n.header(4, 4, 1, 1, 4, 0, 0, 0, 3).card(r16({0.02, 0, 0, 0}) + a16("PLATE"));
        ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << c.what << messages();
        EXPECT_TRUE(said(c.message)) << c.what << messages();
        EXPECT_TRUE(said("Property        1 not generated")) << c.what;
        EXPECT_TRUE(said("referred to by element        1")) << c.what;
        EXPECT_EQ(one("GELTH", 4).size(), 3u) << c.what;  // the packets after it are read
    }
}

// A spring property clears its elements' references: a later packet of the
// number reaches only the elements read after it, and a property skipped
// names the first ten of its elements and counts the rest.
TEST_F(IntergraphTest, ClearedReferencesAndSkippedPropertiesNameTheirElements) {
    // Bars 1 and 3 have property 2; bar 2 and quadrilateral 4 have property 5. The 12 announces
    // the elements 5 to 16 added below.
    Neutral n = model({2, 5, 2, 5}, {0, 0, 0}, 12);
    // Placed between the element packets, so that at this point elements 1 and 3 are the ones read
    // with property 2. They take the spring and lose their reference to the number.
    n.header(4, 2, 0, 1, 2, 0, 0, 0, 4).card(a16("SPR") + r16({1.5e6}));
    // Element 5 of property 2, a quadrilateral (the property that reaches
    // it is a thickness), then 6-16 of property 5, all bars 1-2.
    const auto bar = [&](int id, int pid) {
        n.header(2, id, 2, 2, 0, 0, 0);
        std::string c;
        for (int v : {2, 0, pid, 0}) layout::put_int(c, v);
        n.card(c + r16({0, 0, 1}));
        n.ints({1, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    };
    n.header(2, 5, 4, 2);
    std::string quad;
    for (int v : {4, 0, 2, 0}) layout::put_int(quad, v);
    n.card(quad + r16({0, 0, 0}));
    n.ints({1, 2, 3, 4});
    for (int id = 6; id <= 16; ++id) bar(id, 5);
    // Property number 2 a second time, now a thickness with material 9. Elements 1 and 3 no longer
    // refer to it, so it reaches element 5 alone.
    n.header(4, 2, 9, 1, 4, 0, 0, 0, 3).card(r16({0.02, 0, 0, 0}) + a16("PLATE"));
    // Shape 12 cannot be translated, so property 5 is skipped and its elements are listed: 2, 4
    // and 6 to 16, thirteen in all.
    n.header(4, 5, 1, 1, 12, 0, 0, 0, 0).card(r16({0.01}));
    ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << messages();
    for (int e : {1, 3}) {
        EXPECT_EQ(std::lround(one("GELREF1", e)[2]), 2) << e;  // the spring's own number
        EXPECT_EQ(std::lround(one("GELREF1", e)[9]), 0) << e;
    }
    EXPECT_EQ(std::lround(one("GELREF1", 5)[2]), 9);  // read after the spring packet
    EXPECT_EQ(std::lround(one("GELREF1", 5)[9]), 2);
    const std::string m = messages();
    EXPECT_NE(m.find("Property        5 not generated"), std::string::npos) << m;
    // The element number is right-adjusted in 8 columns, so the blanks are worked out from its
    // digits: 7 before a 6, 6 before a 13. Counting 2, 4, 6, 7 and so on, 13 is the tenth element
    // and the last to be named.
    for (int e : {2, 4, 6, 13})
        EXPECT_NE(
            m.find("referred to by element " + std::string(8 - std::to_string(e).size(), ' ') + std::to_string(e)),
            std::string::npos)
            << e << m;
    // Element 14 would be the eleventh; it is counted with 15 and 16 as the 3 further elements.
    EXPECT_EQ(m.find("referred to by element       14"), std::string::npos) << m;
    EXPECT_NE(m.find("and by        3 further elements"), std::string::npos) << m;
}

// Here the packet itself is broken, so the reader cannot tell where the next one starts: the READ
// ends with an error status, and the working file must be left as the good READ before it made it.
TEST_F(IntergraphTest, MalformedPropertyPacketsEndTheReadAndKeepTheWorkingFile) {
    struct Case {
        const char* what;
        std::string packet;
        int status;
        const char* message;
    };
    // These hold a single packet each, without title or nodes, and serve just to lay out its text;
    // the loop puts that text behind a complete model.
    Neutral too_few;
    too_few.header(4, 1, 1, 1, 2).card(r16({0.01, 0, 0, 0, 0}));
    Neutral bad_field;
    // The field is exactly 16 columns wide, so the three reals after it keep their places and the
    // thickness alone cannot be read.
    bad_field.header(4, 4, 1, 1, 4, 0, 0, 0, 3).card("   not a number " + r16({0, 0, 0}));
    Neutral huge;
    // The header promises 99999999 cards and one follows. The reader has to run into the end of
    // the file and say so, rather than trust the count.
    huge.header(4, 4, 1, 99999999, 4, 0, 0, 0, 3).card(r16({0.02}));
    const std::vector<Case> cases = {
        {"prismatic bar with one card", too_few.text(), status::kReadError, "Wrong number of data cards in packet  4"},
        {"unreadable thickness", bad_field.text(), status::kReadError, "PAGI04"},
        {"huge card count", huge.text(), status::kEndOfFile, "End of file"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // A good model goes in first; what it stored is noted below and compared after the failed
        // READ.
        ASSERT_EQ(read_text(model().end().text(), intergraph()), 0) << messages();
        const std::size_t before = records("GELREF1").size();
        const long section = std::lround(one("GELREF1", 1)[9]);
        // Property numbers 5 to 8 in place of 1 to 4, so that an element reference let through by
        // the failed READ would show up as a changed word 9.
        Neutral n = model({5, 6, 7, 8});
        // The end packet is written out by hand, because end() would put it in front of the packet
        // under test.
        EXPECT_EQ(read_text(n.text() + c.packet + "99       0       0       1\n", intergraph()), c.status) << c.what;
        EXPECT_TRUE(said(c.message)) << c.what << messages();
        EXPECT_EQ(records("GELREF1").size(), before) << c.what;
        EXPECT_EQ(std::lround(one("GELREF1", 1)[9]), section) << c.what;  // the model read before is kept
    }
}

// Packet 92 gives its node, and packet 90 its load case, in the third header field. The second
// inertia packet differs from the first in its load case and in the 1 after the card count, which
// makes it rotational.
TEST_F(IntergraphTest, NodeMassesAndInertiaLoads) {
    Neutral n = model();
    n.header(92, 0, 2, 1).card(r16({1, 2, 3, 4, 5}));
    // The sixth component is the first value of the second card; the node 2 packet above has no
    // such card and gets 0 for it. The third card holds the offsets, which are neglected with a
    // message.
    n.header(92, 0, 3, 3).card(r16({1, 2, 3, 4, 5})).card(r16({6, 7, 8, 9})).card(r16({0.1, 0.2, 0.3}));
    n.header(90, 0, 4, 2).card("       0" + r16({0, 0, 0})).card(r16({2, 0, 0, -9.81}));
    n.header(90, 0, 5, 2, 1).card("       0" + r16({0, 0, 0})).card(r16({2, 0, 0, -9.81}));
    // Opened before the READ, as the entries are counted while the packets are read.
    open_account("READ INTERGRAPH", kHarmless);
    ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << messages();
    // In the account: both masses carried, the rotational inertia load left out.
    const ConversionAccount& a = current_account();
    ASSERT_NE(a.entry(AccountKind::kProperties, "node masses"), nullptr);
    EXPECT_EQ(a.entry(AccountKind::kProperties, "node masses")->carried, 2);
    ASSERT_NE(a.entry(AccountKind::kLoads, "inertia loads"), nullptr);
    EXPECT_EQ(a.entry(AccountKind::kLoads, "inertia loads")->carried, 1);
    EXPECT_EQ(a.entry(AccountKind::kLoads, "inertia loads")->left_out(), 1);
    // Balanced means that whatever was read is either carried or left out with a reason: here one
    // inertia load of each.
    EXPECT_EQ(a.unbalanced(), 0);
    const auto masses = records("BNMASS");
    ASSERT_EQ(masses.size(), 2u);
    EXPECT_EQ(masses[0], (Record{9, 2, 6, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(masses[1], (Record{9, 3, 6, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(said("Nodal mass offsets neglected"));
    bool found = false;
    // BGRAV records are keyed by load case. The flag is needed because a loop over no records
    // would check nothing and still pass.
    for (const Record& g : records("BGRAV"))
        if (std::lround(g[1]) == 4) {
            found = true;
            // The factor times the third direction component: 2 * -9.81 = -19.62. The first
            // component, word 5, stays 0.
            EXPECT_FLOAT_EQ(g[7], -19.62f);
            EXPECT_FLOAT_EQ(g[5], 0.0f);
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(said("Rotational INERTIA LOAD case    5 ignored")) << messages();
}

// Seven loads, of which four have a counterpart: two line loads on bars, and a pressure and a
// vector load on shells. The other three must be left out one by one without ending the READ.
TEST_F(IntergraphTest, ElementLoadsBecomeBeamAndSurfaceLoads) {
    // Element 5: a triangle on nodes 1, 2, 3.
    Neutral n = model({1, 2, 3, 4}, {0, 0, 0}, 1);
    n.header(2, 5, 3, 2);
    std::string c;
    for (int v : {3, 0, 0, 0}) layout::put_int(c, v);
    n.card(c + r16({0, 0, 0})).ints({1, 2, 3});
    // Writes one packet 93: a type card whose first digit is 0 for a line, 1 for a surface and 2
    // for an edge load, a card of words, a card of four values, and a direction card if one is
    // given. The header's count is 3 or 4 to match.
    const auto load = [&](int element, int lc, int ltype, std::initializer_list<const char*> words,
                          std::initializer_list<double> p, std::initializer_list<double> v = {}) {
        n.header(93, element, lc, v.size() == 0 ? 3 : 4);
        n.card(std::to_string(ltype) + "00000000000000000 0");
        std::string w;
        for (const char* x : words) w += a16(x);
        n.card(w).card(r16(p));
        if (v.size() != 0) n.card(r16(v));
    };
    // From 0.25 to 0.75 of a bar 4 long. The record keeps distances from the two ends, 0.25 * 4 =
    // 1 and (1 - 0.75) * 4 = 1, with -1 at the first point and -2 at the second.
    load(1, 1, 0, {"Z", "GLO", "REL", "PT"}, {-1, -2, 0.25, 0.75});
    load(2, 2, 0, {"Y", "GLO", "ABS", "D"}, {3, 0, 0, 0});
    load(5, 3, 1, {"LOCAL", "PRESSURE"}, {5, 0, 0, 0});
    // The direction is multiplied into the size at each node, so 2, 2, 2, 4 along (0, 0, -1) is
    // stored as four vectors with z components -2, -2, -2 and -4.
    load(4, 3, 1, {"GLOBAL", "VECTOR"}, {2, 2, 2, 4}, {0, 0, -1});
    load(4, 3, 2, {"LOCAL", "PRESSURE"}, {5, 0, 0, 0});
    load(1, 3, 0, {"MX", "GLO", "ABS", "D"}, {5, 0, 0, 0});
    // The same words on a bar would make a line load. Element 4 is a quadrilateral, so the
    // element's shape and not the packet's form decides that it is left out.
    load(4, 3, 0, {"X", "GLO", "ABS", "D"}, {5, 0, 0, 0});
    open_account("READ INTERGRAPH", kHarmless);
    ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << messages();
    // In the account: four loads carried, the edge load, the moment and the
    // line load on a shell left out, each with its reason.
    const AccountEntry* e = current_account().entry(AccountKind::kLoads, "element loads");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->read, 7);
    EXPECT_EQ(e->carried, 4);
    EXPECT_EQ(e->left_out(), 3);
    // One entry for each reason; the three loads left out have three different ones.
    EXPECT_EQ(e->left.size(), 3u);
    const auto beams = records("BELOAD1");
    ASSERT_EQ(beams.size(), 2u);
    EXPECT_EQ(beams[0], (Record{16, 1, 1, 0, 0, 1, 1, 1, 6, 0, 0, 0, -1, 0, 0, -2}));
    // One value on a distributed load counts for the whole bar: both distances are 0 and the 3
    // stands at both ends.
    EXPECT_EQ(beams[1], (Record{16, 2, 1, 0, 0, 2, 0, 0, 6, 0, 0, 3, 0, 0, 3, 0}));
    auto surf = records("BEUSLO");
    ASSERT_EQ(surf.size(), 2u);
    // Sorted by falling element number, word 5, so the comparison does not hang on the order of
    // storage: the triangle 5 comes first and the quadrilateral 4 second.
    std::sort(surf.begin(), surf.end(), [](const Record& x, const Record& y) { return x[5] > y[5]; });
    // A single pressure value is given to each corner, here 5 three times for the triangle.
    EXPECT_EQ(surf[0], (Record{12, 3, 1, 0, 0, 5, 3, 0, 2, 5, 5, 5}));
    EXPECT_EQ(surf[1], (Record{21, 3, 2, 0, 0, 4, 12, 0, 2, 0, 0, -2, 0, 0, -2, 0, 0, -2, 0, 0, -4}));
    EXPECT_TRUE(said("Cannot translate element EDGE loads"));
    EXPECT_TRUE(said("Cannot translate element line loads MOMENT"));
    EXPECT_TRUE(said("Element        4 is not a beam, its line load is not translated")) << messages();
}

// Unlike a load that merely has no counterpart, a number or a code word that makes no sense ends
// the READ with kInconsistent. Each case has one thing wrong and is otherwise a good line load.
TEST_F(IntergraphTest, ElementLoadsWithBadNumbersEndTheRead) {
    struct Case {
        const char* what;
        int element, lc;
        std::string words;
        const char* message;
    };
    // The load cases go from 1 to 1000. Both sides of that range are tried, 0 and 1001, and so is
    // the largest number that fits an eight-column field; 0 is answered with the same words as a
    // negative number.
    const std::vector<Case> cases = {
        {"load case 0", 1, 0, a16("X") + a16("GLO") + a16("ABS") + a16("D"), "Loadcase number      0 is negative"},
        {"load case beyond the table", 1, 1001, a16("X") + a16("GLO") + a16("ABS") + a16("D"), "is greater than limit"},
        {"load case of eight digits", 1, 99999999, a16("X") + a16("GLO") + a16("ABS") + a16("D"),
         "Loadcase number 99999999 is greater than limit of   1000"},
        {"unknown element", 77, 1, a16("X") + a16("GLO") + a16("ABS") + a16("D"),
         "External element number       77 not found"},
        {"direction", 1, 1, a16("W") + a16("GLO") + a16("ABS") + a16("D"), "Line load direction must be X,Y or Z"},
        {"position", 1, 1, a16("X") + a16("GLO") + a16("MID") + a16("D"), "Line load position code must be ABS or REL"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Neutral n = model();
        n.header(93, c.element, c.lc, 3).card("000000000000000000 0").card(c.words).card(r16({1, 0, 0, 0}));
        EXPECT_EQ(read_text(n.end().text(), intergraph()), status::kInconsistent) << c.what;
        EXPECT_TRUE(said(c.message)) << c.what << messages();
    }
}

// ---- writing ----------------------------------------------------------------------

class IntergraphWriteTest : public IntergraphTest {
protected:
    // The cards of packet 4 of TEXT, headers included.
    static std::vector<std::string> packet4(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream is(text);
        std::string line;
        // Data cards still to come for the packet 4 header seen last. They are taken as they are,
        // before any test of their first columns, since a data card may begin like a header.
        int left = 0;
        while (std::getline(is, line)) {
            if (left > 0) {
                out.push_back(line);
                --left;
                continue;
            }
            // A header starts with the packet number in two columns, followed by fields of eight:
            // the element or property number, the third field, then the card count in columns 19
            // to 26, which substr(18, 8) cuts out.
            if (line.rfind(" 4 ", 0) == 0 && line.size() >= 26) {
                out.push_back(line);
                left = std::stoi(line.substr(18, 8));
            }
        }
        return out;
    }
    // The library as WRITE INTERGRAPH makes it, in metres.
    static void write_library() {
        // The status decides what the WRITE does with a bar section: with kLibraryWrite it stores
        // the section in the library, with kLibraryRead, as library() sets it, it looks for a
        // matching one.
        LibraryFile& lib = library_file();
        lib = LibraryFile{};
        lib.status = std::string(kLibraryWrite);
        lib.name = "sections";
        lib.settings = {1000.0f, 0.01f, 0.01f};
        // The stream must be there before the writer, which is made on it and writes into it.
        // Tests take the text with out->str(), as a copy, before TearDown drops the library.
        lib.out = std::make_unique<std::ostringstream>();
        lib.writer = std::make_unique<stl::Writer>(*lib.out);
    }
    static WriteSettings intergraph_out() {
        WriteSettings w;
        w.kind = kIntergraphKind;
        w.point_mass_start = 0;
        return w;
    }
};

// Reads one property of each kind, writes them and compares the packets as text, so a shift by one
// column counts as a failure.
TEST_F(IntergraphWriteTest, PropertyPacketsAreWrittenCardForCard) {
    Neutral n = model({1, 2, 3, 4}, {0, 4, 0});
    n.header(4, 1, 7, 6, 2, 0, 0, 0, 0)
        .card(r16({0.01, 2e-5, 3e-5, 1e-7, 0}))
        .card(a16("PRISM") + a16("AREA") + r16({0.004, 0.005, 0.002}))
        .card(r16({0.001}) + a16("") + r16({0, 0, 0}))
        .card(r16({0, 0, 0, 0, 0}))
        .card(r16({4e-6, 0, 0, 0, 0}))
        .card(r16({0, 0, 0}));
    n.header(4, 2, 0, 1, 2, 0, 0, 0, 4).card(a16("SPR") + r16({1.5e6}));
    n.header(4, 3, 8, 5, 2, 0, 0, 0, 2).card(a16("MY TUBE") + a16("R") + r16({0.2, 0.01, 0}));
    for (int k = 0; k < 4; ++k) n.card(r16({0, 0, 0, 0, 0}));
    n.header(4, 4, 9, 1, 4, 0, 0, 0, 3).card(r16({0.02, 0, 0, 0}) + a16("PLATE"));
    ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << messages();
    write_library();
    std::string text;
    ASSERT_EQ(write_text(text, intergraph_out()), 0) << messages();
    // Property ids follow the elements' keys: 1 the prismatic beam, 2 the
    // tube, 3 the shell, 4 the spring; the packets follow the record kinds.
    const std::vector<std::string> want = {
        " 4       2       8       1       2       0       0       0       1",
        "sections                        MY_TUBE         ",
        " 4       1       7       6       2       0       0       0       0",
        " 0.999999978E-02 0.199999995E-04 0.299999992E-04 0.100000001E-06 0.000000000E+00",
        "PRISM                       AREA 0.400000019E-02 0.499999989E-02 0.200000009E-02",
        " 0.100000005E-02                 0.000000000E+00 0.000000000E+00 0.000000000E+00",
        " 0.000000000E+00 0.000000000E+00 0.000000000E+00 0.000000000E+00 0.000000000E+00",
        " 0.399999999E-05 0.000000000E+00 0.000000000E+00 0.000000000E+00 0.000000000E+00",
        " 0.000000000E+00 0.000000000E+00 0.000000000E+00",
        " 4       3       9       1       4       0       0       0       3",
        " 0.199999996E-01 0.000000000E+00 0.000000000E+00 0.000000000E+00                ",
        " 4       4       0       1       2       0       0       0       4",
        "                 0.150000000E+07",
    };
    // The digits are those of the nearest 4-byte real: 0.01 is written 0.999999978E-02, while
    // 1.5e6 has an exact value and is written 0.150000000E+07. The tube is a single card naming
    // the library, as its dimensions go there.
    EXPECT_EQ(packet4(text), want) << text;
    EXPECT_TRUE(said("Prop. ID     4 : Matrix material (MAXSPR ) id        2")) << messages();
    // The tube is stored in the library under the name of its packet.
    EXPECT_NE(library_file().out->str().find(" MY_TUBE "), std::string::npos);
    EXPECT_TRUE(said("Blanks in section name replaced by _ in STL file: MY_TUBE")) << messages();
}

// An Intergraph property packet carries no end fixations: beams of one
// section and material whose ends are fixed differently share one property
// id, so one GPIPE gives one packet 4 and is read back as one GPIPE.
TEST_F(IntergraphWriteTest, OneSectionIsOnePacketWhateverTheEndFixations) {
    Neutral n;
    n.title("HINGES").header(26, 0, 0, 1, 3, 2).card("Mon Dec 14 17:44:54 2026");
    // Two bars in a line, each 4 long, that differ in their end releases and in nothing else.
    n.node(1, 0, 0, 0).node(2, 4, 0, 0).node(3, 8, 0, 0);
    // Bar 1 releases the rotations of its first end, bar 2 those of its second.
    const std::array<std::array<int, 4>, 2> bars = {{{1, 2, 111, 0}, {2, 3, 0, 111}}};
    for (std::size_t e = 0; e < 2; ++e) {
        n.header(2, static_cast<int>(e) + 1, 2, 2);
        std::string c;
        for (int v : {2, 0, 1, 0}) layout::put_int(c, v);
        n.card(c + r16({0, 0, 1}));
        const auto& b = bars[e];
        // The releases go in the fourth and fifth numbers of the card, one for each end: 111 and 0
        // for the first bar, 0 and 111 for the second.
        n.ints({b[0], b[1], 0, b[2], b[3], 0, 0, 0, 0, 0});
    }
    n.header(4, 1, 1, 5, 2, 0, 0, 0, 2).card(a16("TUBE") + a16("R") + r16({0.3, 0.01, 0}));
    for (int k = 0; k < 4; ++k) n.card(r16({0, 0, 0, 0, 0}));
    ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << messages();
    ASSERT_EQ(records("GPIPE").size(), 1u);
    // Both bars have their fixations stored, so the difference that must not split the property is
    // there in the model that is written.
    ASSERT_EQ(records("BELFIX").size(), 2u) << messages();
    write_library();
    std::string text;
    ASSERT_EQ(write_text(text, intergraph_out()), 0) << messages();
    std::size_t packets = 0;
    // Of the cards that packet4 returns, the headers alone begin with " 4 "; the data card begins
    // with the library's name.
    for (const std::string& card : packet4(text)) packets += card.rfind(" 4 ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(packets, 1u) << text;
    // Copied out first, because TearDown empties the library. The new library is likewise set
    // after SetUp, and before the READ that looks the tube up in it.
    const std::string stl = library_file().out->str();
    TearDown();
    SetUp();
    library(stl);
    ASSERT_EQ(read_text(text, intergraph()), 0) << messages() << text;
    EXPECT_EQ(records("GPIPE").size(), 1u) << text;
    const auto ref = records("GELREF1");
    ASSERT_EQ(ref.size(), 2u);
    // Word 9 is the section reference; the two must be equal, whatever number was given.
    EXPECT_EQ(ref[0][9], ref[1][9]);  // both bars on the one property
}

// Calls the library writer directly, without a model or a WRITE, and checks the text line by line.
TEST_F(IntergraphWriteTest, LibraryRowsOfAWrittenSectionAreExact) {
    std::ostringstream os;
    stl::Writer w(os);
    // The words of a GPIPE record from word 2 on: 0, the diameter 0.2, the thickness 0.01 and two
    // factors of 1.
    std::array<float, 5> d = {0.0f, 0.2f, 0.01f, 1.0f, 1.0f};
    std::array<float, 15> p{};
    // Area and torsional inertia, in metres. The factor of 1000 works the other way round here:
    // 0.006 * 1000^2 = 6000 and 5e-5 * 1000^4 = 5e7, while the diameter 0.2 becomes a DEPTH of
    // 200.
    p[1] = 0.006f;
    p[2] = 5e-5f;
    ASSERT_EQ(w.PAPIST("MY_TUBE", "GPIPE", d, p, 1000.0f, false), 0);
    // Sections are gathered three to a block, so one alone has not filled it. This call, with no
    // section and the last argument true, closes the block, and the two unused columns come out
    // blank and zero.
    ASSERT_EQ(w.PAPIST("", "", {}, {}, 1000.0f, true), 0);
    std::istringstream is(os.str());
    std::vector<std::string> lines;
    for (std::string l; std::getline(is, l);) lines.push_back(l);
    // Five lines for the names and types, 46 rows and the form feed; the row numbers below hold
    // for this length.
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[1], " NAME             MY_TUBE                                            ");
    EXPECT_EQ(lines[3], " TYPE                            8                0                0 ");
    EXPECT_EQ(lines[5], " DEPTH                2.000000E+02     0.000000E+00     0.000000E+00 ");
    EXPECT_EQ(lines[7], " WEB THK              1.000000E+01     0.000000E+00     0.000000E+00 ");
    EXPECT_EQ(lines[8], " AREA XSEC            6.000000E+03     0.000000E+00     0.000000E+00 ");
    // The rows of holes are counts and written as whole numbers, in the same 16 columns as the
    // reals around them.
    EXPECT_EQ(lines[12], " Min Holes                       0                0                0 ");
    EXPECT_EQ(lines[28], " XJ                   5.000000E+07     0.000000E+00     0.000000E+00 ");
    EXPECT_EQ(lines[51], "\f");
}

// Model to file and back: the records of the second READ must match those of the first. A library
// section, a prismatic bar, a nameless box, a shell and a node mass are covered together.
TEST_F(IntergraphWriteTest, WriteThenReadKeepsPropertiesSectionsAndMasses) {
    library(library_block({kIpe300}));
    Neutral n = model({1, 2, 3, 4});
    // The materials the properties name: 95 reals, then the 96th and the name.
    for (const int m : {5, 6}) {
        // Nineteen cards of five reals; with the card of the 96th value and the name they make the
        // 20 of the header.
        std::vector<double> r(95, 0.0);
        r[1] = 7850;
        r[26] = 2.1e11;
        r[29] = 0.3;
        n.header(3, m, 1, 20).reals(r).card(r16({0}) + a16("STEEL" + std::to_string(m)));
    }
    n.header(4, 1, 5, 1, 2, 0, 0, 0, 1).card(a16("lib", 32) + a16("IPE300"));
    n.header(4, 2, 5, 6, 2)
        .card(r16({0.01, 2e-5, 3e-5, 1e-7, 0}))
        .card(a16("PRISM") + a16("AREA") + r16({0.004, 0.005, 0.002}))
        .card(r16({0.001}) + a16("") + r16({0, 0, 0}))
        .card(r16({0, 0, 0, 0, 0}))
        .card(r16({4e-6, 0, 0, 0, 0}))
        .card(r16({0, 0, 0}));
    // A box of 0.1 by 0.2 with a wall of 0.01 and a blank name. The library needs a name to find
    // it again, so the WRITE has to make one up from its number.
    n.header(4, 3, 6, 5, 2, 0, 0, 0, 2).card(a16("") + a16("B") + r16({0.1, 0.2, 0.01}));
    for (int k = 0; k < 4; ++k) n.card(r16({0, 0, 0, 0, 0}));
    n.header(4, 4, 5, 1, 4, 0, 0, 0, 3).card(r16({0.02, 0, 0, 0}) + a16("PLATE"));
    n.header(92, 0, 2, 2).card(r16({1, 2, 3, 4, 5})).card(r16({6, 0, 0, 0}));
    ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << messages();
    const std::vector<std::string> kinds = {"GIORH", "GBOX", "GBEAMG", "GELTH", "BNMASS", "GELREF1", "GELMNT1"};
    // Records by their first value (the packets come in record-kind order).
    const auto sorted = [this](std::string_view kind) {
        auto r = records(kind);
        // Packets are written by record kind and so may be read back in another order; sorting by
        // word 1 pairs the records, and the stable sort keeps those with equal keys in their
        // stored order.
        std::stable_sort(r.begin(), r.end(), [](const Record& x, const Record& y) { return x[1] < y[1]; });
        return r;
    };
    std::map<std::string, std::vector<Record>> before;
    for (const auto& k : kinds) before[k] = sorted(k);

    // Replaces the library the sections were read from. It is no longer needed, since the IPE300
    // now lives in the model's own records.
    write_library();
    std::string text;
    // A new account for the WRITE, so that what the READ counted does not enter its balance.
    open_account("WRITE INTERGRAPH", kHarmless);
    ASSERT_EQ(write_text(text, intergraph_out()), 0) << messages();
    // Everything the WRITE read it wrote; the account balances.
    EXPECT_EQ(current_account().unbalanced(), 0) << messages();
    EXPECT_EQ(current_account().lost(), 0) << messages();
    const std::string stl = library_file().out->str();
    EXPECT_NE(stl.find("IPE300"), std::string::npos);
    EXPECT_NE(stl.find("S3"), std::string::npos) << stl;  // the box without a name
    // The model in the working file is unchanged by the WRITE.
    for (const auto& k : kinds) EXPECT_EQ(sorted(k), before[k]) << k;

    TearDown();
    SetUp();
    library(stl);
    ASSERT_EQ(read_text(text, intergraph()), 0) << messages();
    for (const auto& k : kinds) {
        const auto after = sorted(k);
        ASSERT_EQ(after.size(), before[k].size()) << k;
        for (std::size_t r = 0; r < after.size(); ++r) {
            ASSERT_EQ(after[r].size(), before[k][r].size()) << k << r;
            for (std::size_t w = 0; w < after[r].size(); ++w) {
                // Nine digits in the neutral file, seven in the library and 4-byte reals on both
                // sides do not give equal bits. The margin is 1e-5 up to a size of 1 and grows
                // with the value above it: 0.001 for a word of 100.
                EXPECT_NEAR(after[r][w], before[k][r][w], 1e-5f * std::max(1.0f, std::fabs(before[k][r][w])))
                    << k << " record " << r << " word " << w;
            }
        }
    }
}

// Packet 93 out: a beam line load gives one packet per loaded component
// (absolute positions over the beam's length), a pressure and a vector load
// on shells one packet each; read back they are the same loads. A load the
// packet cannot carry (a point load) is named and left out.
TEST_F(IntergraphWriteTest, ElementLoadsAreWrittenAndReadBack) {
    // The 1 announces the triangle, element 5, added next for the pressure load.
    Neutral n = model({1, 2, 3, 4}, {0, 0, 0}, 1);
    n.header(2, 5, 3, 2);
    std::string c;
    for (int v : {3, 0, 0, 0}) layout::put_int(c, v);
    n.card(c + r16({0, 0, 0})).ints({1, 2, 3});
    const auto load = [&](int element, int lc, int ltype, std::initializer_list<const char*> words,
                          std::initializer_list<double> p, std::initializer_list<double> v = {}) {
        n.header(93, element, lc, v.size() == 0 ? 3 : 4);
        n.card(std::to_string(ltype) + "00000000000000000 0");
        std::string w;
        for (const char* x : words) w += a16(x);
        n.card(w).card(r16(p));
        if (v.size() != 0) n.card(r16(v));
    };
    load(1, 1, 0, {"Z", "GLO", "REL", "PT"}, {-1, -2, 0.25, 0.75});
    load(2, 2, 0, {"Y", "GLO", "ABS", "D"}, {3, 0, 0, 0});
    load(5, 3, 1, {"LOCAL", "PRESSURE"}, {5, 0, 0, 0});
    load(4, 3, 1, {"GLOBAL", "VECTOR"}, {2, 2, 2, 4}, {0, 0, -1});
    ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << messages();
    // A point load on beam 1 as well.
    {
        // Adds the point load straight to the working file, since no packet 93 could have brought
        // it in: a selection is opened, the record stored in it, and the selection put under
        // reference 1.
        both();
        int ref = 0, ierr = 0;
        CSEL73(ref, ierr);
        ASSERT_EQ(ierr, 0);
        // The 2 in word 2 makes it a point load, where the line loads have 1; the test later
        // removes it from the expected records by that word.
        std::vector<float> r = {16, 1, 2, 0, 0, 1, 1, 0, 6, 0, 0, 0, 7, 0, 0, 0};
        int nw = 16, maxnw = 16;
        PRES73("BELOAD1", nw, r, maxnw, ierr);
        ASSERT_EQ(ierr, 0);
        const int pst = PSEL73(1);
        // Reference 1 may exist already from the loads read above, so that answer is accepted
        // beside 0.
        ASSERT_TRUE(pst == 0 || pst == rc::kReferenceExists) << pst;
        ASSERT_EQ(RSEL73(), 0);
    }
    // Word 5 is the element number. Sorting by it lets the loads before and after be compared one
    // by one, whatever order the packets were written in.
    const auto by_element = [this](std::string_view g) {
        auto r = records(g);
        std::stable_sort(r.begin(), r.end(), [](const Record& x, const Record& y) { return x[5] < y[5]; });
        return r;
    };
    auto beams = by_element("BELOAD1");
    ASSERT_EQ(beams.size(), 3u);
    // The point load is the one the WRITE must leave out, so it is taken away from what the second
    // READ has to give back.
    std::erase_if(beams, [](const Record& r) { return r[2] == 2.0f; });  // the point load
    const auto surfaces = by_element("BEUSLO");
    ASSERT_EQ(beams.size(), 2u);
    ASSERT_EQ(surfaces.size(), 2u);
    std::string text;
    ASSERT_EQ(write_text(text, intergraph_out()), 0) << messages();
    // Read as REL 0.25 and 0.75, written as ABS: the distances 1 and 1 from the two ends of a bar
    // 4 long become positions 1 and 4 - 1 = 3 from its first end.
    EXPECT_NE(text.find("93       1       1       3       0       0       0       0       0\n"
                        "000000\n"
                        "Z               GLO             ABS             PT\n"
                        "-0.100000000E+01-0.200000000E+01 0.100000000E+01 0.300000000E+01\n"),
              std::string::npos)
        << text;
    // A value for each corner: the triangle fills three and leaves the fourth 0. The word LOCAL
    // read before is written as LOC.
    EXPECT_NE(text.find("93       5       3       3       0       0       0       0       0\n"
                        "100000\n"
                        "LOC             PRESSURE\n"
                        " 0.500000000E+01 0.500000000E+01 0.500000000E+01 0.000000000E+00\n"),
              std::string::npos)
        << text;
    // The stored vectors are taken apart again into a size for each corner, 2, 2, 2 and 4, and one
    // common direction, (0, 0, -1).
    EXPECT_NE(text.find("93       4       3       4       0       0       0       0       0\n"
                        "100000\n"
                        "GLO             VECTOR\n"
                        " 0.200000000E+01 0.200000000E+01 0.200000000E+01 0.400000000E+01\n"
                        " 0.000000000E+00 0.000000000E+00-0.100000000E+01\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(said("Packet  93 : number of records written        4")) << messages();
    EXPECT_TRUE(said("Cannot translate point load on element        1")) << messages();
    EXPECT_TRUE(said("Translation to INTERGRAPH completed")) << messages();
    (void)CLOS73(1);
    // A second working file, so that the loads read back are counted by themselves and not added
    // to those of the first model.
    open_working_file("BACK");
    ASSERT_EQ(read_text(text, intergraph()), 0) << messages() << text;
    const auto near = [](const std::vector<Record>& got, const std::vector<Record>& want, const char* g) {
        // An ASSERT inside a lambda leaves the lambda and not the test, so a wrong count of one
        // kind still lets the other kind be compared.
        ASSERT_EQ(got.size(), want.size()) << g;
        for (std::size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].size(), want[k].size()) << g << k;
            for (std::size_t w = 0; w < got[k].size(); ++w)
                EXPECT_NEAR(got[k][w], want[k][w], 1e-5f * std::max(1.0f, std::fabs(want[k][w])))
                    << g << " record " << k << " word " << w;
        }
    };
    near(by_element("BELOAD1"), beams, "BELOAD1");
    near(by_element("BEUSLO"), surfaces, "BEUSLO");
}

// With a library to look in, the WRITE matches sections by their dimensions. Property 1 has the
// measures of IPE300 in metres and no name; property 2 is named Y and fits nothing in the library.
TEST_F(IntergraphWriteTest, LookupByGeometryNamesTheLibrarySection) {
    // READ status: a section without a name that matches the library's
    // dimensions is named as the library names it; a named one that matches
    // none gets no packet, and its elements get the general beam of the
    // same number.
    library(library_block({kIpe300}));
    Neutral n = model({1, 2, 2, 0});
    n.header(4, 1, 5, 5, 2, 0, 0, 0, 2).card(a16("") + a16("I") + r16({0.0071, 0.3, 0.15}));
    n.card(r16({0.0107, 0, 0, 0, 0}));
    for (int k = 0; k < 3; ++k) n.card(r16({0, 0, 0, 0, 0}));
    n.header(4, 2, 5, 5, 2, 0, 0, 0, 2).card(a16("Y") + a16("I") + r16({0.01, 0.5, 0.2}));
    n.card(r16({0.02, 0, 0, 0, 0}));
    for (int k = 0; k < 3; ++k) n.card(r16({0, 0, 0, 0, 0}));
    ASSERT_EQ(read_text(n.end().text(), intergraph()), 0) << messages();
    // Set with the status for reading and not through write_library(), which is what makes the
    // WRITE search the library instead of adding to it.
    library(library_block({kIpe300}));
    std::string text;
    ASSERT_EQ(write_text(text, intergraph_out()), 0) << messages();
    const auto cards = packet4(text);
    // Two cards for the section found, a header and the library name, and seven for the general
    // beam, a header and its six cards.
    ASSERT_EQ(cards.size(), 9u) << text;
    EXPECT_EQ(cards[0], " 4       1       5       1       2       0       0       0       1");
    EXPECT_EQ(cards[1], "lib                             IPE300          ");
    EXPECT_EQ(cards[2], " 4       2       5       6       2       0       0       0       0");
    // Second data card of the general beam: it starts with the name, so Y is kept although no
    // library section stands behind it.
    EXPECT_EQ(cards[4].substr(0, 16), "Y               ");
    EXPECT_TRUE(said("No matching section found on STL file, for section with")) << messages();
}

}  // namespace
}  // namespace brx::patran::test

namespace brx::patran::test {
namespace {

// Values computed from finite inputs that leave the 4-byte range (a
// gravity of 1E30 times a direction of 1E30) are never stored: the record
// is refused with its name and word, and the READ fails. (A library
// section 1E30 deep is refused by its section routine before any value of
// it is computed.)
TEST_F(IntergraphTest, ComputedValuesBeyondTheSingleRangeFailTheRead) {
    struct Case {
        const char* what;
        // A function and not a finished file, so each case builds its text when its turn comes. An
        // empty library list means that the READ is given no library.
        std::function<Neutral()> file;
        std::vector<LibSection> library;
        const char* record;
    };
    const std::vector<Case> cases = {
        {"a gravity of 1E30",
         [] {
             Neutral n = model();
             // Both factors fit a 4-byte real, whose largest value is about 3.4e38, but their
             // product -1e60 does not and turns into minus infinity. It would stand in word 7
             // counted from 0, which the message counts from 1 as word 8.
             n.header(90, 0, 4, 2).card("       0" + r16({0, 0, 0})).card(r16({1e30, 0, 0, -1e30}));
             return n;
         },
         {}, "WORD 8 OF BGRAV 4 IS NOT A FINITE NUMBER (-Infinity)"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // After SetUp, as the TearDown above empties the library.
        if (!c.library.empty()) library(library_block(c.library));
        EXPECT_NE(read_text(c.file().end().text(), intergraph()), 0) << c.what << messages();
        EXPECT_TRUE(said(c.record)) << c.what << messages();
        EXPECT_TRUE(said("THE RECORD IS NOT STORED.")) << c.what << messages();
        // Refusing the one record is not enough if another took the value along, so each word of
        // the records that can hold computed values is looked at.
        for (const char* name : {"BGRAV", "GIORH", "GBEAMG"})
            for (const Record& r : records(name))
                for (const float v : r) EXPECT_TRUE(std::isfinite(v)) << c.what << " " << name;
    }
}

}  // namespace
}  // namespace brx::patran::test
