// The lines of a file read through a unit (UnitLines: in place in the
// unit's buffer, or by copy where a line runs past it) parse as the same
// text in memory does: the same store and the same messages, across the
// buffer's ends, in every line-end form, and when the file ends inside a
// block (the read error names the last data line).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "convert/ansys/internal/parse.h"
#include "platform/recio.h"
#include "tests/convert/ansys/unit_parse.h"

namespace brx::ansys {
namespace {

using namespace unit_parse;

// Some 1.6 MB of node and element rows: many ends of the unit's buffer
// fall inside rows.
std::string archive(int n) {
    std::string s =
        "/PREP7\nET,1,181\nNBLOCK,6,SOLID," + std::to_string(n) + "," + std::to_string(n) + "\n(3i9,6e21.13e3)\n";
    for (int i = 1; i <= n; ++i) s += node_row(i);
    s +=
        "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID," + std::to_string(n - 3) + "," + std::to_string(n - 3) + "\n(19i10)\n";
    for (int e = 1; e <= n - 3; ++e) s += shell_row(e);
    s += "        -1\nFINISH\n";
    return s;
}

TEST(UnitLines, ALongFileInEveryLineEndFormParsesAsItsText) {
    const std::string lf = archive(7000);
    std::string crlf, cr;
    for (const char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    for (const std::string* text :
         {&lf, static_cast<const std::string*>(&crlf), static_cast<const std::string*>(&cr)}) {
        const Parsed unit = parse_unit(*text), mem = parse_text(*text);
        EXPECT_EQ(unit.status, kParsed);
        EXPECT_EQ(unit.store.nodes.size(), 7000u);
        EXPECT_EQ(unit.store.elements.size(), 6997u);
        expect_same(unit, mem, text == &lf ? "LF" : text == &crlf ? "CR LF" : "CR");
    }
}

// A file that ends inside a node block, cut after every row around the
// first end of the unit's buffer (256 KiB, some 2880 rows) and inside a
// row: the read error names the last row read, as the text's parse does.
TEST(UnitLines, AFileEndingInsideABlockNamesItsLastRow) {
    const std::string head = "NBLOCK,6,SOLID,5000,5000\n(3i9,6e21.13e3)\n";
    std::string text = head;
    int rows = 0;
    while (text.size() < 256 * 1024 - 400) text += node_row(++rows);
    for (int k = 0; k < 12; ++k) {
        text += node_row(++rows);
        for (const std::string& cut : {text, text + "\n\n", text + "      999        0"}) {
            const Parsed unit = parse_unit(cut), mem = parse_text(cut);
            EXPECT_EQ(unit.st.read_errors, 1);
            EXPECT_NE(unit.screen.find("ERROR in external file READ"), std::string::npos) << unit.screen;
            expect_same(unit, mem, "cut after row " + std::to_string(rows) + ", " + std::to_string(cut.size()) + " bytes");
        }
    }
    // The row named is the last one read.
    const Parsed unit = parse_unit(text);
    EXPECT_NE(unit.screen.find(node_row(rows).substr(0, 40)), std::string::npos) << unit.screen;
}

}  // namespace
}  // namespace brx::ansys
