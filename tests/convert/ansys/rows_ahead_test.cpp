// The rows of NBLOCK and EBLOCK read ahead at a unit (in chunks, on two
// threads) against the same text read line by line from memory: the same
// store, statuses, read errors and messages, for blocks whose plain rows
// cross chunk and piece ends anywhere, and for every kind of line that
// ends the fast road there (terminators, bad rows, blank lines, CR line
// ends, a CR inside a row, bytes that are no text, repeated nodes, long
// elements, continuation rows, counts the block does not hold, a file
// ending inside a block).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/ansys/internal/parse.h"
#include "platform/recio.h"
#include "platform/shell.h"
#include "tests/convert/ansys/unit_parse.h"

namespace brx::ansys {
namespace {

using namespace unit_parse;

using Threads = RowsAheadSizes::Threads;

std::string ints_row(const std::vector<int>& v) {
    std::string s;
    char buf[16];
    for (const int x : v) {
        std::snprintf(buf, sizeof buf, "%10d", x);
        s += buf;
    }
    return s + "\n";
}

// A solid element of N nodes (its first row holds 8, the rest follow in
// rows of up to 19).
std::string solid_rows(int e, int n) {
    std::vector<int> first = {1, 1, 1, 1, 0, 0, 0, 0, n, 0, e};
    int node = 1;
    for (; node <= 8 && node <= n; ++node) first.push_back(node);
    std::string s = ints_row(first);
    while (node <= n) {
        std::vector<int> more;
        for (int k = 0; k < 19 && node <= n; ++k) more.push_back(node++);
        s += ints_row(more);
    }
    return s;
}

constexpr int kNodes = 300;

struct Model {
    std::vector<std::string> nodes;     // the rows of the NBLOCK
    std::string after_nodes = "N,R5.3,LOC,       -1,\n";
    std::vector<std::string> elements;  // the rows of the EBLOCK
    std::string after_elements = "        -1\nFINISH\n";
    int announced_nodes = kNodes, announced_elements = kNodes - 3;
    // The rows are in the solid layout (the element number in field 11):
    // a header without SOLID would read every row as element 1.
    bool solid = true;

    Model() {
        for (int i = 1; i <= kNodes; ++i) nodes.push_back(node_row(i));
        for (int e = 1; e <= kNodes - 3; ++e) elements.push_back(shell_row(e));
    }
    std::string text() const {
        std::string s = "/PREP7\nET,1,181\nNBLOCK,6,SOLID," + std::to_string(announced_nodes) + "," +
                        std::to_string(announced_nodes) + "\n(3i9,6e21.13e3)\n";
        for (const std::string& r : nodes) s += r;
        s += after_nodes + "EBLOCK,19," + (solid ? "SOLID," : ",") + std::to_string(announced_elements) + "," +
             std::to_string(announced_elements) + "\n(19i10)\n";
        for (const std::string& r : elements) s += r;
        return s + after_elements;
    }
};

std::string crlf(const std::string& lf) {
    std::string s;
    for (const char c : lf) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return s;
}

struct Case {
    std::string what;
    std::string text;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    const auto add = [&](std::string what, const Model& m) { out.push_back({std::move(what), m.text()}); };
    add("plain blocks", Model{});
    out.push_back({"CR LF line ends", crlf(Model{}.text())});
    {
        Model m;
        m.nodes[0] = "\n";
        m.nodes[40] = "      \n";
        m.nodes[41] = "  \t \n";
        m.elements[100] = "\n";
        add("blank lines in the blocks", m);
    }
    {
        Model m;
        m.nodes[57].insert(30, "\r");
        add("a CR inside a node row", m);
    }
    {
        Model m;
        m.nodes[80].insert(m.nodes[80].size() - 1, "\r\r");
        add("a row ended by two CRs", m);
    }
    {
        Model m;
        m.nodes[120].insert(5, "\t");
        m.nodes[121].insert(5, "\x1a");
        add("a tab and a Ctrl-Z in rows (text)", m);
    }
    for (const int at : {0, 1, 150, kNodes - 1}) {
        Model m;
        m.nodes[static_cast<std::size_t>(at)][3] = '\x01';
        add("a byte that is no text in node row " + std::to_string(at), m);
    }
    for (const int at : {0, 1, 2, 33, 64, 150, kNodes - 1}) {
        Model m;
        std::string& r = m.nodes[static_cast<std::size_t>(at)];
        r.replace(30, 5, "1.0.0");
        add("a bad field in node row " + std::to_string(at), m);
    }
    for (const int at : {0, 77, kNodes - 4}) {
        Model m;
        std::string& r = m.elements[static_cast<std::size_t>(at)];
        r.replace(125, 3, " x ");
        add("a bad node number in element row " + std::to_string(at), m);
    }
    {
        Model m;
        m.after_nodes = "N,R5.3,LOC,5,\n";
        add("an unexpected node block end", m);
    }
    {
        Model m;
        m.nodes.resize(200);
        m.after_nodes = "        -1\n";
        add("a -1 row ends the node block short of its count", m);
    }
    {
        Model m;
        m.nodes.resize(250);
        m.after_nodes = "ET,2,185\n";
        add("a command line ends the node block", m);
    }
    {
        Model m;
        m.nodes.resize(100);
        m.after_nodes = ", , ,\nN,R5.3,LOC,-1,\n";
        add("a line of commas in the node block", m);
    }
    {
        Model m;
        m.nodes[60] = "1,2,3\n";
        add("a row with commas", m);
    }
    {
        Model m;
        m.nodes[70] = "      -17        0        0  1.0\n";
        add("a negative node number", m);
    }
    {
        Model m;
        m.nodes[90] = "999999999        0        0  1.0\n";
        add("a node number above the exact range", m);
    }
    {
        Model m;
        m.nodes[50] = ".5\n";
        add("a row that begins with a point", m);
    }
    {
        Model m;
        for (int k = 10; k < 40; ++k) m.nodes[static_cast<std::size_t>(k)] = node_row(3);
        add("repeated nodes", m);
    }
    {
        Model m;
        m.announced_nodes = 2000000000;
        m.announced_elements = 999999;
        add("huge announced counts", m);
    }
    {
        Model m;
        m.announced_nodes = kNodes + 5;
        m.announced_elements = kNodes + 5;
        add("announced counts above the rows held", m);
    }
    {
        Model m;
        m.elements.clear();
        for (int e = 1; e <= 120; ++e) m.elements.push_back(solid_rows(e, e % 3 == 0 ? 20 : e % 3 == 1 ? 8 : 10));
        m.announced_elements = 120;
        add("solid elements with continuation rows", m);
        Model big = m;
        big.elements[40] = solid_rows(41, 24);
        big.elements[90] = solid_rows(91, 60);
        add("solid elements of more than 20 nodes", big);
        Model cut = m;
        cut.elements[60] = solid_rows(61, 20).substr(0, 191) + "        -1\n";
        add("a -1 row as a continuation row", cut);
        Model bad = m;
        bad.elements[70] = solid_rows(71, 20);
        bad.elements[70].replace(191 + 15, 3, "abc");
        add("a bad continuation row", bad);
        Model many = m;
        many.elements[30].replace(80, 10, "      1001");
        add("a solid element of too many nodes", many);
    }
    {
        Model m;
        std::string t = m.text();
        const std::size_t at = t.find(m.nodes[200]);
        out.push_back({"the file ends inside a row", t.substr(0, at + 40)});
        out.push_back({"the file ends after a row without its end", t.substr(0, at + m.nodes[200].size() - 1)});
        out.push_back({"the file ends after a row", t.substr(0, at + m.nodes[200].size())});
    }
    return out;
}

// Chunks of a few rows cut into pieces of one to a few rows (every row
// lies at a chunk or piece end in one of them), the worker on every chunk;
// the same on this thread alone; and the sizes of a READ.
const RowsAheadSizes kSizes[] = {
    {.first = 150, .most = 700, .threaded_from = 0, .threads = Threads::kAlways, .piece = 100},
    {.first = 997, .most = 4096, .threaded_from = 0, .threads = Threads::kAlways, .piece = 450},
    {.first = 64, .most = 64, .threaded_from = 0, .threads = Threads::kNever, .piece = 1},
    {.first = 2000, .most = 8000, .threaded_from = 0, .threads = Threads::kNever, .piece = 300},
    {},
};

TEST(RowsAhead, ParsesAsTheLineRoadDoes) {
    for (const Case& c : cases()) {
        const Parsed mem = parse_text(c.text);
        for (const RowsAheadSizes& s : kSizes) {
            const Parsed unit = parse_unit(c.text, s);
            expect_same(unit, mem, c.what + " (chunks of " + std::to_string(s.first) + " to " + std::to_string(s.most) + ")");
        }
    }
}

// The fast road is taken where it can be: all rows of plain blocks, none
// of a source that is not a unit.
TEST(RowsAhead, PlainBlocksAreReadAhead) {
    const std::string text = Model{}.text();
    for (const RowsAheadSizes& s : kSizes) {
        const Parsed unit = parse_unit(text, s);
        EXPECT_EQ(unit.status, kParsed);
        EXPECT_EQ(unit.store.nodes.size(), static_cast<std::size_t>(kNodes));
        EXPECT_EQ(unit.store.elements.size(), static_cast<std::size_t>(kNodes - 3));
        // The unit counted every line of the file, as if it had read them all.
        EXPECT_EQ(unit.unit_lines, std::count(text.begin(), text.end(), '\n'));
        // A chunk of 64 bytes holds no row: the line road reads them all.
        if (s.first > 100) {
            EXPECT_EQ(unit.st.rows_ahead, 2 * kNodes - 3) << s.first;
        }
    }
    EXPECT_EQ(parse_text(text).st.rows_ahead, 0);
}

// A bad row at every place in a chunk of a few rows: each place of a row
// (a chunk's first or last row, a piece's first row) meets it.
TEST(RowsAhead, ABadRowAnywhereInAChunk) {
    for (int at = 0; at < 24; ++at) {
        Model m;
        m.nodes[static_cast<std::size_t>(100 + at)].replace(30, 5, "1.0.0");
        m.elements[static_cast<std::size_t>(100 + at)] = "\n" + m.elements[static_cast<std::size_t>(100 + at)];
        m.elements[static_cast<std::size_t>(200 + at)][20] = '\x7f';
        m.after_nodes = "N,R5.3,LOC,-1,\n";
        const std::string text = m.text();
        const Parsed mem = parse_text(text);
        for (const RowsAheadSizes& s : kSizes) expect_same(parse_unit(text, s), mem, "row " + std::to_string(100 + at));
    }
}

// A Ctrl-C in a block read ahead stops the READ at the next row taken:
// the rows before it are stored, the command's abort test says so.
TEST(RowsAhead, AnAbortStopsAtTheNextRowTaken) {
    Model m;
    // Row 151 begins with a CR (a blank line before it): the line road
    // reads it, and the request comes with it; the rows after it are read
    // ahead again.
    m.nodes[150] = "\r" + node_row(151);
    const std::string text = m.text();
    for (const RowsAheadSizes& s : kSizes) {
        int answer = 0;
        traw_win_abort(answer);  // no request left from before
        const Parsed unit = parse_unit(text, s, "      151");
        EXPECT_EQ(unit.status, kParseAborted);
        EXPECT_EQ(unit.store.nodes.size(), 151u);
        EXPECT_EQ(unit.store.elements.size(), 0u);
        EXPECT_FALSE(abort_request_pending());
        EXPECT_EQ(test::count(unit.screen, "TERMINATED BY CONTROL-C OR <SHIFT><ESC>"), 1);
        if (s.first > 100) {
            EXPECT_EQ(unit.st.rows_ahead, 150);
        }
        traw_win_abort(answer);
    }
}

// A file that is not read ahead (a lone CR at the start of every line, so
// that each block is left at once) is read by the line road; a block
// entered and left often stays on it after a few entries.
TEST(RowsAhead, ABlockLeftOftenStaysOnTheLineRoad) {
    Model m;
    for (std::size_t k = 0; k < m.nodes.size(); k += 2) m.nodes[k].insert(0, " \r");
    const std::string text = m.text();
    const Parsed mem = parse_text(text);
    for (const RowsAheadSizes& s : kSizes) {
        const Parsed unit = parse_unit(text, s);
        expect_same(unit, mem, "CR rows");
        // At most 16 entries in the node block, each with one row.
        EXPECT_LE(unit.st.rows_ahead, 16 + (kNodes - 3));
    }
}

}  // namespace
}  // namespace brx::ansys
