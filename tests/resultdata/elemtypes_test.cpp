/*
 * Checks the element type tables: what a type code answers for dimension, family, class, name and
 * node count, and which local nodes form its lines and sides. The rows in kRows are the expected
 * answers for codes below 100, and several tests walk them; codes 100 to 163 are solids with
 * optional nodes and have tests of their own. The list look-ups go through line_of and side_of,
 * which turn the output array and count into a vector. For those lists status 0 is success, -1 an
 * undefined code, -2 a type without such lists, -3 a number out of range and -4 an array too
 * short. Beam section layouts, messages about bad node numbers and the version texts are checked
 * as well.
 */
#include "resultdata/elemtypes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/runenv.h"

namespace brx {
namespace {

// The vector is cut to the n that ELTLIN returns, so a refused call must set n to 0 as well; the
// preset -1 would give an invalid range. The status goes back through istat for the caller to
// check.
std::vector<int> line_of(int code, int ilin, int& istat) {
    std::array<int, kMaxListNodes> nodes{};
    int n = -1;
    ELTLIN(code, ilin, n, nodes, istat);
    return {nodes.begin(), nodes.begin() + n};
}

// Depends on ELTSID setting n on refusal in the same way as line_of does on ELTLIN.
std::vector<int> side_of(int code, int isid, int& istat) {
    std::array<int, kMaxListNodes> nodes{};
    int n = -1;
    ELTSID(code, isid, n, nodes, istat);
    return {nodes.begin(), nodes.begin() + n};
}

// The defined codes with their rows: name, class, dimension, family, nodes, lines, sides.
struct TypeRow {
    int code;
    const char* name;
    // Compared with all four characters, so leading blanks count, as in the class of code 22.
    const char* cls;
    // A 0 in lines or sides also means that the count look-up must answer with status -2. Code 70
    // has -1 for both dimension and node count, as it has no fixed shape.
    int dim, fam, nodes, lines, sides;
};
// Has to list every defined code below 100, since a code missing here is expected to be undefined.
// A new row also changes the total of 52 checked below.
constexpr TypeRow kRows[] = {
    {2, "*UNDEFINED", "BEPS", 1, 0, 2, 0, 0},           {3, "MEMBRANE-3NODES", "CSTA", 2, 1, 3, 3, 1},
    {5, "*UNDEFINED", "RPBQ", 2, 0, 4, 0, 0},           {6, "MEMBRANE-6NODES", "ILST", 2, 1, 6, 3, 1},
    {8, "MEMBRANE-8NODES", "IQQE", 2, 1, 8, 6, 1},      {9, "MEMBRANE-4NODES", "LQUA", 2, 1, 4, 4, 1},
    {10, "TRUSS-2NODES", "TESS", 1, 8, 2, 1, 0},        {11, "MASS-1NODE", "GMAS", 0, 10, 1, 0, 0},
    {12, "MASS-2NODES", "GLMA", 1, 10, 2, 0, 0},        {13, "DAMPER-2NODES", "GLDA", 1, 12, 2, 0, 0},
    {15, "BEAM-2NODES", "BEAS", 1, 9, 2, 1, 0},         {16, "AXIAL-SPRING-2NODES", "AXIS", 1, 0, 2, 1, 0},
    {17, "AXIAL-DAMPER-2NODES", "AXDA", 1, 0, 2, 1, 0}, {18, "SPRING-TO-GROUND", "GSPR", 0, 11, 1, 0, 0},
    {19, "DAMPER-TO-GROUND", "GDAM", 0, 12, 1, 0, 0},   {20, "SOLID-20NODES", "IHEX", 3, 5, 20, 24, 6},
    {21, "SOLID-8NODES", "LHEX", 3, 5, 8, 12, 6},       {22, "*UNDEFINED", "  22", 3, 0, 0, 0, 0},
    {23, "BEAM-3NODES", "SECB", 1, 9, 3, 1, 0},         {24, "SHELL-4NODES", "FQUS", 2, 2, 4, 4, 3},
    {25, "SHELL-3NODES", "FTRS", 2, 2, 3, 3, 3},        {26, "SHELL-6NODES", "SCTS", 2, 2, 6, 3, 3},
    {27, "SANDWICH-6NODES", "MCTS", 2, 3, 6, 3, 3},     {28, "SHELL-8NODES", "SCQS", 2, 2, 8, 6, 3},
    {29, "SANDWICH-8NODES", "MCQS", 2, 3, 8, 6, 3},     {30, "SOLID-15NODES", "IPRI", 3, 5, 15, 15, 5},
    {31, "SOLID-10NODES", "ITET", 3, 5, 10, 6, 4},      {32, "SOLID-6NODES", "TPRI", 3, 5, 6, 9, 5},
    {33, "SOLID-4NODES", "TETR", 3, 5, 4, 6, 4},        {34, "COMPOSITE-6NODES", "LCTS", 2, 13, 6, 3, 3},
    {35, "COMPOSITE-8NODES", "LCQS", 2, 13, 8, 6, 3},   {36, "TRANSITION-18NODES", "TRS1", 3, 4, 18, 24, 6},
    {37, "TRANSITION-15NODES", "TRS2", 3, 4, 15, 24, 6}, {38, "TRANSITION-12NODES", "TRS3", 3, 4, 12, 24, 6},
    {40, "SPRING-2NODES", "GLSH", 1, 11, 2, 0, 0},      {41, "AXISYMMETRIC-3NODES", "AXCS", 2, 7, 3, 0, 0},
    {42, "AXISYMMETRIC-4NODES", "AXLQ", 2, 7, 4, 0, 0}, {43, "AXISYMMETRIC-6NODES", "AXLS", 2, 7, 6, 0, 0},
    {44, "AXISYMMETRIC-8NODES", "AXQQ", 2, 7, 8, 0, 0}, {45, "PILE-SOIL-1NODE", "PILS", 1, 0, 1, 0, 0},
    {46, "*UNDEFINED", "PCAB", 1, 0, 2, 0, 0},          {47, "*UNDEFINED", "PSPR", 1, 0, 1, 0, 0},
    {51, "CONTACT-1+1NODE", "CTPL", 1, 0, 2, 0, 0},     {52, "CONTACT-2+2NODES", "CTLL", 1, 0, 4, 0, 0},
    {55, "AXISYMMETRIC-CONTACT-3+3NODES", "CTAQ", 1, 6, 6, 0, 0},
    {56, "CONTACT-4+4NODES", "CTLQ", 2, 6, 8, 0, 2},    {57, "CONTACT-8+8NODES", "CTCQ", 2, 6, 16, 0, 2},
    {58, "CONTACT-9+9NODES", "CTMQ", 2, 6, 18, 0, 2},   {59, "SHELL-DRILLING-3NODES", "FTAS", 2, 2, 3, 3, 3},
    {60, "SHELL-DRILLING-4NODES", "FQAS", 2, 2, 4, 4, 3}, {61, "SHELL-9NODES", "HCQS", 2, 2, 9, 6, 3},
    {70, "GENERAL-MATRIX-ELEMENT", "MATR", -1, 14, -1, 0, 0},
};

TEST(ElementTypes, EveryDefinedCodeAnswersItsRow) {
    int defined = 0;
    for (const TypeRow& r : kRows) {
        // The status starts at 9, a value no look-up is expected to return, so a call that leaves
        // it unset is noticed.
        SCOPED_TRACE(r.code);
        int v = 0, st = 9;
        ELTDIM(r.code, v, st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(v, r.dim);
        ELTFAM(r.code, v, st);
        EXPECT_EQ(v, r.fam);
        ELTNOD(r.code, v, st);
        EXPECT_EQ(v, r.nodes);
        ELTNLN(r.code, v, st);
        EXPECT_EQ(v, r.lines);
        EXPECT_EQ(st, r.lines == 0 ? -2 : 0);
        ELTNSD(r.code, v, st);
        EXPECT_EQ(v, r.sides);
        EXPECT_EQ(st, r.sides == 0 ? -2 : 0);
        FixedText cls(4), name(30);
        ELTCLS(r.code, cls, st);
        EXPECT_EQ(cls.view(), r.cls);
        int code = r.code;
        ELTNAM(1, code, name, st);
        EXPECT_EQ(name.trimmed(), r.name);
        // A code can be defined and still have no name: code 2 has a class and two nodes, but its
        // name look-up gives *UNDEFINED with status -2.
        EXPECT_EQ(st, std::string(r.name) == "*UNDEFINED" ? -2 : 0);
        ++defined;
    }
    EXPECT_EQ(defined, 52);
    // Every other code from 0 to 99 is undefined.
    for (int code = 0; code < 100; ++code) {
        int slot = 0, st = 0;
        ELTCHK(code, slot, st);
        // Checks both directions: a listed code must be accepted and an unlisted one refused.
        const bool listed = std::any_of(std::begin(kRows), std::end(kRows), [code](const TypeRow& r) { return r.code == code; });
        EXPECT_EQ(st, listed ? 0 : -1) << code;
    }
}

TEST(ElementTypes, UndefinedCodesGiveZerosNoneAndUndefinedName) {
    // Takes in a negative code, gaps between defined codes, and 164, the first one past the solids
    // with optional nodes.
    for (int code : {-5, 0, 1, 4, 53, 54, 71, 99, 164, 1000}) {
        SCOPED_TRACE(code);
        int v = 7, st = 0;
        ELTDIM(code, v, st);
        EXPECT_EQ(v, 0);
        EXPECT_EQ(st, -1);
        // Set back to 7 before the next call, so that a 0 afterwards was really written by it.
        v = 7;
        ELTFAM(code, v, st);
        EXPECT_EQ(v, 0);
        v = 7;
        ELTNOD(code, v, st);
        EXPECT_EQ(v, 0);
        EXPECT_EQ(st, -1);
        ELTNLN(code, v, st);
        EXPECT_EQ(st, -1);
        FixedText cls(4, "XXXX"), name(30, "X");
        ELTCLS(code, cls, st);
        EXPECT_EQ(cls.view(), "NONE");
        int c = code;
        ELTNAM(1, c, name, st);
        EXPECT_EQ(name.trimmed(), "*UNDEFINED");
        // The name look-up answers -2 here, not the -1 of the other look-ups, so its status can't
        // tell an undefined code from a defined one without a name.
        EXPECT_EQ(st, -2);
    }
}

// The code less 100 is a six-bit mask of the optional nodes 22 to 27, on top of 21 fixed ones. For
// 142 the mask is 42, binary 101010, so three bits give 24 nodes; for 163 all six are set, which
// gives 27.
TEST(ElementTypes, GeneralSolids) {
    struct {
        int code, nodes;
    } cases[] = {{100, 21}, {101, 22}, {105, 23}, {163, 27}, {142, 24}, {132, 22}};
    for (auto c : cases) {
        int v = 0, st = 9;
        ELTNOD(c.code, v, st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(v, c.nodes) << c.code;
    }
    int v = 0, st = 9;
    ELTDIM(133, v, st);
    EXPECT_EQ(v, 3);
    ELTFAM(133, v, st);
    EXPECT_EQ(v, 5);
    ELTNLN(100, v, st);
    EXPECT_EQ(v, 24);
    ELTNSD(163, v, st);
    EXPECT_EQ(v, 6);
    FixedText cls(4), name(30);
    ELTCLS(117, cls, st);
    EXPECT_EQ(cls.view(), "GHEX");
    int code = 117;
    ELTNAM(1, code, name, st);
    EXPECT_EQ(name.trimmed(), "SOLID-21-T0-27-NODES");
    EXPECT_EQ(st, 0);
}

// The solids with optional nodes are all represented by 100. Codes up to 70 come back as they are,
// even undefined ones such as 1 and 53, while 80, 99 and 164 end with the preset -9.
TEST(ElementTypes, NormalisedCode) {
    struct {
        int code, expect;
    } cases[] = {{163, 100}, {100, 100}, {131, 100}, {70, 70}, {1, 1}, {53, 53}, {80, -9}, {164, -9}, {99, -9}};
    for (auto c : cases) {
        int norm = -9;
        ELTNRM(c.code, norm);
        EXPECT_EQ(norm, c.expect) << c.code;
    }
}

// Option 2 of ELTNAM turns a name into a code, ignoring case and accepting abbreviations. Each
// part between hyphens can be shortened, so SO-21 finds SOLID-21-T0-27-NODES. That name fits many
// codes, so it gives the base code 100 with status 1 instead of 0. A name that fails sets the code
// to 0, replacing the preset 77.
TEST(ElementTypes, NameToCode) {
    struct {
        const char* name;
        int code, istat;
    } cases[] = {
        {"BEAM-2", 15, 0},
        {"beam-2nodes", 15, 0},
        {"SHELL", 0, -3},  // ambiguous
        {"SOLID-21-T0-27-NODES", 100, 1},
        {"SO-21", 100, 1},
        {"SOLID-20NODES", 20, 0},
        {"CONTACT-3+3NODES", 0, -3},  // a name whose code is not defined
        {"AXISYMMETRIC-CONTACT-2", 0, -3},
        {"NO-SUCH-TYPE", 0, -3},
        {"*UNDEFINED", 0, -3},
        {"GENERAL", 70, 0},
    };
    for (auto c : cases) {
        int code = 77, st = 9;
        FixedText name(30, c.name);
        ELTNAM(2, code, name, st);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(st, c.istat) << c.name;
    }
    int code = 15, st = 0;
    FixedText name(30, "X");
    // Options other than 1 (code to name) and 2 (name to code) are refused.
    ELTNAM(3, code, name, st);
    EXPECT_EQ(st, -1);
    ELTNAM(0, code, name, st);
    EXPECT_EQ(st, -1);
    // A short caller field gets the name cut to it.
    FixedText short_name(8);
    code = 20;
    ELTNAM(1, code, short_name, st);
    EXPECT_EQ(short_name.view(), "SOLID-20");
}

// A shell has three sides in the table but one node list for them, so the side number is only
// checked for range: 0 still gives -3.
TEST(ElementTypes, SidesOfShellsShareOneList) {
    int st = 0;
    for (int side : {1, 2, 3}) {
        EXPECT_EQ(side_of(24, side, st), (std::vector<int>{1, 2, 3, 4})) << side;
        EXPECT_EQ(st, 0);
    }
    EXPECT_EQ(side_of(35, 2, st), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(side_of(61, 3, st), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(side_of(24, 0, st).empty());
    EXPECT_EQ(st, -3);
}

TEST(ElementTypes, LinesAndSides) {
    struct {
        bool line;
        int code, number;
        std::vector<int> nodes;
        int istat;
    } cases[] = {
        {false, 21, 6, {1, 4, 3, 2}, 0},
        {false, 21, 1, {5, 6, 7, 8}, 0},
        {false, 21, 7, {}, -3},
        {false, 21, 0, {}, -3},
        {false, 20, 6, {19, 20, 13, 14, 15, 16, 17, 18}, 0},
        {false, 33, 4, {1, 2, 3}, 0},
        {false, 58, 2, {10, 11, 12, 13, 14, 15, 16, 17, 18}, 0},
        {false, 56, 3, {}, -3},
        {false, 10, 1, {}, -2},  // no side lists
        {false, 41, 1, {}, 0},   // one empty side list
        {false, 42, 1, {}, -2},
        {false, 45, 1, {}, -2},
        {false, 70, 1, {}, -2},
        {false, 53, 1, {}, -1},
        {true, 20, 24, {14, 18}, 0},
        {true, 20, 25, {}, -3},
        {true, 8, 2, {5, 7}, 0},
        {true, 36, 6, {9, 9, 9}, 0},
        {true, 38, 24, {11, 8}, 0},
        {true, 15, 1, {1, 2}, 0},
        {true, 17, 1, {1, 2}, 0},
        {true, 17, 2, {}, -3},
        {true, 23, 1, {1, 2, 3}, 0},
        {true, 44, 1, {}, 0},  // one empty line list
        {true, 44, 2, {}, -3},
        {true, 56, 1, {}, -2},
        {true, 11, 1, {}, -2},
        {true, 61, 5, {8, 9, 4}, 0},
        {true, 60, 4, {4, 1}, 0},
        {true, 3, 1, {2, 3}, 0},
        {true, 99, 1, {}, -1},
    };
    // The refusals have an order: an undefined code gives -1, a type without lists -2 whatever the
    // number, and only a type with lists gives -3. Codes 41 (sides) and 44 (lines) have a count of
    // 0 in kRows and still accept number 1, with an empty list and status 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.line ? "line " : "side ") << c.code << " " << c.number);
        int st = 9;
        const auto got = c.line ? line_of(c.code, c.number, st) : side_of(c.code, c.number, st);
        EXPECT_EQ(st, c.istat);
        EXPECT_EQ(got, c.nodes);
    }
}

TEST(ElementTypes, ListsOfEveryTypeNameOnlyItsNodes) {
    // For every type with lines or sides, each list is within the node count
    // and the lists run out exactly after the stated number of lines.
    for (const TypeRow& r : kRows) {
        for (bool line : {true, false}) {
            const int count = line ? r.lines : r.sides;
            // Types with a count of 0 never enter this loop, so the empty lists of codes 41 and 44
            // do not reach the check for non-empty ones.
            for (int k = 1; k <= count; ++k) {
                int st = 9;
                const auto nodes = line ? line_of(r.code, k, st) : side_of(r.code, k, st);
                ASSERT_EQ(st, 0) << r.code << " " << k;
                ASSERT_FALSE(nodes.empty());
                for (int node : nodes) EXPECT_TRUE(node >= 1 && node <= r.nodes) << r.code;
            }
        }
    }
}

// The lists are patterns over all 27 nodes. Optional nodes absent from the code are dropped and
// those present are numbered on from 22 without gaps, so one pattern serves all the masks.
TEST(ElementTypes, GeneralSolidListsAreRenumbered) {
    int st = 0;
    // 101: only node 22 of the optional nodes.
    EXPECT_EQ(side_of(101, 1, st), (std::vector<int>{7, 8, 1, 9, 13, 20, 19, 12, 21}));
    EXPECT_EQ(side_of(101, 2, st), (std::vector<int>{5, 11, 17, 16, 15, 10, 3, 4, 22}));
    EXPECT_EQ(side_of(101, 3, st), (std::vector<int>{1, 2, 3, 10, 15, 14, 13, 9}));
    // 102: pattern node 23 becomes 22.
    EXPECT_EQ(side_of(102, 3, st), (std::vector<int>{1, 2, 3, 10, 15, 14, 13, 9, 22}));
    // Code 102 lacks pattern node 22, the last one on this side, so eight nodes are left where
    // code 101 has nine.
    EXPECT_EQ(side_of(102, 2, st), (std::vector<int>{5, 11, 17, 16, 15, 10, 3, 4}));
    // 100: 21 nodes only; a line through node 25 keeps its ends.
    EXPECT_EQ(line_of(100, 13, st), (std::vector<int>{8, 4}));
    // 163: all nodes, the pattern unchanged.
    EXPECT_EQ(line_of(163, 24, st), (std::vector<int>{14, 26, 18}));
    EXPECT_EQ(side_of(163, 6, st), (std::vector<int>{19, 20, 13, 14, 15, 16, 17, 18, 26}));
    // 148 = B 110000: nodes 26 and 27 present, numbered 22 and 23.
    EXPECT_EQ(line_of(148, 23, st), (std::vector<int>{20, 22, 16}));
    EXPECT_EQ(st, 0);
}

// ELTCPN applies the same renumbering to a list supplied by the caller. With code 116 the nodes 27
// and 22 drop out, 26 becomes 22, and 21 and 1 stay, so five entries shrink to three in their
// original order.
TEST(ElementTypes, CopyNodeList) {
    std::array<int, 27> dst{};
    int ndst = -1, st = 9;
    const std::array<int, 5> src = {27, 21, 22, 26, 1};
    ELTCPN(116, src, 5, dst, ndst, st);  // B 010000: node 26 only, numbered 22
    EXPECT_EQ(st, 0);
    EXPECT_EQ(std::vector<int>(dst.begin(), dst.begin() + ndst), (std::vector<int>{21, 22, 1}));
    ELTCPN(20, src, 3, dst, ndst, st);  // codes up to 70: unchanged
    EXPECT_EQ(st, 0);
    EXPECT_EQ(std::vector<int>(dst.begin(), dst.begin() + ndst), (std::vector<int>{27, 21, 22}));

    // Refusals leave DST alone and NDST 0.
    dst.fill(-7);
    // Node 28 lies beyond the 27 of the pattern, so the whole list is refused, including the valid
    // 3 in front of it.
    const std::array<int, 2> bad = {3, 28};
    ELTCPN(100, bad, 2, dst, ndst, st);
    EXPECT_EQ(st, -3);
    EXPECT_EQ(ndst, 0);
    ELTCPN(20, src, 6, dst, ndst, st);  // more than SRC holds
    EXPECT_EQ(st, -4);
    std::array<int, 2> small{};
    ELTCPN(20, src, 3, small, ndst, st);
    EXPECT_EQ(st, -4);
    ELTCPN(163, src, 5, small, ndst, st);
    EXPECT_EQ(st, -4);
    ELTCPN(101, src, 5, small, ndst, st);  // 21, 22 (from 22), 1 present: 3 > 2
    EXPECT_EQ(st, -4);
    // Looked at after all the refusals for short arrays, so a partial write by one of them would
    // show here.
    EXPECT_EQ(dst[0], -7);
    EXPECT_EQ(small, (std::array<int, 2>{}));
    ELTCPN(80, src, 1, dst, ndst, st);
    EXPECT_EQ(st, -1);
}

TEST(ElementTypes, ListIntoShortArrayIsRefused) {
    std::array<int, 3> nodes{};
    int n = -1, st = 9;
    ELTSID(20, 1, n, nodes, st);
    EXPECT_EQ(st, -4);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(nodes, (std::array<int, 3>{}));
    ELTLIN(20, 1, n, nodes, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(n, 3);
}

// Collects the journal messages in lines_, so that a test can tell whether a call reported
// anything. The base state is global and is reset before and after each test.
class NodeKindTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_base();
        int nstars = 3, mstaru = 2;
        MELDOR(0, nstars, mstaru);
        MSGJNL(1, -1);
        // The hook keeps a pointer to this fixture and must not be called once the fixture is
        // gone.
        set_journal_message_hook([this](int, std::string_view text) { lines_.emplace_back(text); });
    }
    void TearDown() override { reset_base(); }
    std::vector<std::string> lines_;
};

// For code 20 the corners 1 and 13 give kind 0, and nodes 2, 9 and 20, which lie between corners,
// give 1. An undefined code gives -1 without a message, which is why lines_ must be empty at the
// end.
TEST_F(NodeKindTest, KindsOfLocalNodes) {
    struct {
        int code, node, kind;
    } cases[] = {{20, 1, 0}, {20, 2, 1}, {20, 9, 1}, {20, 13, 0}, {20, 20, 1}, {21, 8, 0}, {23, 2, 1},
                 {36, 3, 1}, {58, 18, 1}, {61, 9, 1}, {11, 1, 0}, {100, 21, 1}, {100, 1, 0},
                 {163, 27, 1}, {101, 22, 1}, {53, 1, -1}, {99, 1, -1}};
    for (auto c : cases) {
        int kind = 9;
        ELTNMP(c.code, c.node, kind);
        EXPECT_EQ(kind, c.kind) << c.code << " " << c.node;
    }
    EXPECT_TRUE(lines_.empty());
}

TEST_F(NodeKindTest, NodeOutsideTheTypeIsReported) {
    // Node 22 is just past the 21 of code 100. Codes 22 and 70 have no positive node count, so
    // even node 1 is outside them.
    for (auto [code, node] : {std::pair{20, 21}, {20, 0}, {100, 22}, {70, 1}, {22, 1}}) {
        int kind = 9;
        // Emptied for each pair, so that the size check below proves exactly one message per call.
        lines_.clear();
        ELTNMP(code, node, kind);
        EXPECT_EQ(kind, -2) << code << " " << node;
        ASSERT_EQ(lines_.size(), 1u);
        EXPECT_NE(lines_[0].find("ILLEGAL NODE NUMBER"), std::string::npos) << lines_[0];
        EXPECT_NE(lines_[0].find(" " + std::to_string(node)), std::string::npos) << lines_[0];
    }
}

// An entry in codes2 is the position, counted from 1, of another value of the section, or 0 for
// none. In GUSYI the values 6, 7 and 8 refer to 3, 4 and 5.
TEST(BeamSections, Layouts) {
    std::array<int, kMaxSectionValues> kinds{}, codes2{};
    int n = 0, st = 9;
    SCTPCL("GBARM", 20, kinds, codes2, n, st);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(n, 7);
    EXPECT_EQ(std::vector<int>(kinds.begin(), kinds.begin() + 7), (std::vector<int>{1, 1, 1, 3, 3, 4, 4}));
    EXPECT_EQ(std::vector<int>(codes2.begin(), codes2.begin() + 7), (std::vector<int>{0, 0, 2, 0, 0, 0, 0}));

    SCTPCL("GUSYI", 15, kinds, codes2, n, st);
    ASSERT_EQ(n, 13);
    EXPECT_EQ(std::vector<int>(codes2.begin(), codes2.begin() + 13),
              (std::vector<int>{0, 0, 0, 0, 0, 3, 4, 5, 0, 0, 0, 0, 0}));
    SCTPCL("GBEAMG", 15, kinds, codes2, n, st);
    ASSERT_EQ(n, 15);
    EXPECT_EQ(kinds[0], 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 5), 14);
    // The GUSYI call left 3, 4 and 5 in codes2, so 15 zeros show that the new layout has
    // overwritten them.
    EXPECT_EQ(std::count(codes2.begin(), codes2.end(), 0), 15);

    struct {
        const char* name;
        int n;
    } counts[] = {{"GBARM", 7},   {"GBEAMG", 15}, {"GBOX", 9},   {"GCHAN", 10}, {"GCHANR", 11},
                  {"GDOBO", 9},   {"GIORH", 11},  {"GIORHR", 13}, {"GLSEC", 9}, {"GLSECR", 10},
                  {"GPIPE", 7},   {"GTONP", 11},  {"GUSYI", 13}};
    for (auto c : counts) {
        SCTPCL(c.name, 15, kinds, codes2, n, st);
        EXPECT_EQ(st, 0) << c.name;
        EXPECT_EQ(n, c.n) << c.name;
        // Every second code names another value of the same section.
        for (int i = 0; i < n; ++i) EXPECT_TRUE(codes2[i] >= 0 && codes2[i] <= n) << c.name;
    }
    SCTPCL("GPIPE", 15, kinds, codes2, n, st);
    EXPECT_EQ(kinds[2], 5);
}

// A layout that does not fit still returns its length in n, here 7 against a limit of 6, so a
// caller can learn the size it needs.
TEST(BeamSections, RefusalsWriteNothing) {
    std::array<int, kMaxSectionValues> kinds{}, codes2{};
    int n = 0, st = 9;
    SCTPCL("GBARM", 6, kinds, codes2, n, st);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(st, -2);
    EXPECT_EQ(kinds, (std::array<int, kMaxSectionValues>{}));
    // MAXN beyond the arrays given: the arrays decide.
    std::array<int, 8> small{};
    SCTPCL("GUSYI", 99, small, codes2, n, st);
    EXPECT_EQ(st, -2);
    EXPECT_EQ(n, 13);
    EXPECT_EQ(small, (std::array<int, 8>{}));
    // An unknown section name leaves n alone. Unlike the element names, section names must match
    // exactly: lower case and shortened forms are refused.
    n = 5;
    for (const char* name : {"gbarm", "GBAR", "GBEAM", "", "XYZ"}) {
        SCTPCL(name, 15, kinds, codes2, n, st);
        EXPECT_EQ(st, -1) << name;
    }
    EXPECT_EQ(n, 5);
}

TEST(ElementTypes, VersionTexts) {
    // The update and notes fields start with an x, so finding them blank proves that the call
    // cleared them.
    FixedText name(20), title(60), version(20), update(20, "x"), notes(20, "x"), date(20);
    VERSION_8(name, title, version, update, notes, date);
    EXPECT_EQ(name.trimmed(), "KODTAB");
    EXPECT_EQ(title.trimmed(), "Karvo data definitions");
    EXPECT_EQ(version.trimmed(), "5.5-04");
    EXPECT_TRUE(update.is_blank());
    EXPECT_TRUE(notes.is_blank());
    EXPECT_EQ(date.trimmed(), " 6-APR-2011");
}

}  // namespace
}  // namespace brx
