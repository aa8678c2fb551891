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
#include "tests/cmdinput/session.h"
#include "tests/support/test_support.h"

namespace brx::ansys {
namespace {

struct Parsed {
    ModelStore store;
    AnsysState st;
    int status = -99;
    std::string screen;
};

Parsed parse_text(const std::string& text) {
    test::CommandSession session("");
    Parsed p;
    TextLines src(text);
    p.status = parse_file(src, p.store, p.st);
    p.screen = session.screen();
    return p;
}

Parsed parse_unit(const std::string& text) {
    test::TempDir dir;
    const std::string file = dir.file("model.cdb");
    test::write_file(file, text);
    test::CommandSession session("");
    Parsed p;
    constexpr int kUnit = 41;
    if (recio::open(kUnit, {.file = file, .status = recio::OpenStatus::Old, .action = recio::Action::Read}) != 0) {
        ADD_FAILURE() << "cannot open " << file;
        return p;
    }
    UnitLines src(kUnit);
    p.status = parse_file(src, p.store, p.st);
    (void)recio::close(kUnit);
    p.screen = session.screen();
    return p;
}

std::string node_row(int i) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%9d%9d%9d%21.13E%21.13E%21.13E\n", i, 0, 0, i * 0.5, -i * 0.25, 1.0 / i);
    return buf;
}

std::string element_row(int e) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d\n", 1, 1, 1, 1, 0, 0,
                  0, 0, 4, 0, e, e, e + 1, e + 2, e + 3);
    return buf;
}

void expect_same(const Parsed& unit, const Parsed& text) {
    EXPECT_EQ(unit.status, text.status);
    EXPECT_EQ(unit.st.read_errors, text.st.read_errors);
    ASSERT_EQ(unit.store.nodes.size(), text.store.nodes.size());
    for (std::size_t i = 0; i < unit.store.nodes.size(); ++i) {
        ASSERT_EQ(unit.store.nodes.number(i), text.store.nodes.number(i));
        ASSERT_EQ(unit.store.nodes.xyz(i), text.store.nodes.xyz(i));
    }
    ASSERT_EQ(unit.store.elements.size(), text.store.elements.size());
    EXPECT_EQ(unit.screen, text.screen);
}

// Some 1.6 MB of node and element rows: many ends of the unit's buffer
// fall inside rows.
std::string archive(int n) {
    std::string s =
        "/PREP7\nET,1,181\nNBLOCK,6,SOLID," + std::to_string(n) + "," + std::to_string(n) + "\n(3i9,6e21.13e3)\n";
    for (int i = 1; i <= n; ++i) s += node_row(i);
    s +=
        "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID," + std::to_string(n - 3) + "," + std::to_string(n - 3) + "\n(19i10)\n";
    for (int e = 1; e <= n - 3; ++e) s += element_row(e);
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
        expect_same(unit, mem);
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
            expect_same(unit, mem);
        }
    }
    // The row named is the last one read.
    const Parsed unit = parse_unit(text);
    EXPECT_NE(unit.screen.find(node_row(rows).substr(0, 40)), std::string::npos) << unit.screen;
}

}  // namespace
}  // namespace brx::ansys
