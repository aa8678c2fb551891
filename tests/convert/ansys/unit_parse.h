// What the tests of reading an archive through a unit share: the same text
// parsed from memory (TextLines) and from a file through a unit
// (UnitLines, which reads the rows of big blocks ahead), the two results
// compared in full, and generated node and shell rows of a CDWRITE archive.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "convert/ansys/internal/parse.h"
#include "platform/recio.h"
#include "platform/shell.h"
#include "services/account.h"
#include "tests/cmdinput/session.h"
#include "tests/support/test_support.h"

namespace brx::ansys::unit_parse {

struct Parsed {
    ModelStore store;
    AnsysState st;
    int status = -99;
    std::string screen;
    std::int64_t unit_lines = 0;  // the unit's count of lines read, at the end
    ConversionAccount account;    // what the parse counted
};

inline Parsed parse_text(const std::string& text) {
    test::CommandSession session("");
    Parsed p;
    TextLines src(text);
    (void)open_account("READ ANSYS", kHarmless);
    p.status = parse_file(src, p.store, p.st);
    p.account = current_account();
    p.screen = session.screen();
    return p;
}

// A UnitLines that asks for an abort (as a Ctrl-C does) as it gives the
// line that begins with AT (never when AT is empty).
class AbortingLines : public UnitLines {
public:
    AbortingLines(int unit, std::string at) : UnitLines(unit), at_(std::move(at)) {}
    int next(std::string_view& line) override {
        const int rs = UnitLines::next(line);
        if (rs == 0 && !at_.empty() && line.starts_with(at_)) request_abort();
        return rs;
    }

private:
    std::string at_;
};

inline Parsed parse_unit(const std::string& text, const RowsAheadSizes& sizes = {}, const std::string& abort_at = {}) {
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
    AbortingLines src(kUnit, abort_at);
    (void)open_account("READ ANSYS", kHarmless);
    p.status = parse_file(src, p.store, p.st, sizes);
    p.account = current_account();
    p.unit_lines = recio::line_number(kUnit);
    (void)recio::close(kUnit);
    p.screen = session.screen();
    return p;
}

inline void expect_same(const Parsed& unit, const Parsed& text, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(unit.status, text.status);
    EXPECT_EQ(unit.st.read_errors, text.st.read_errors);
    EXPECT_EQ(unit.screen, text.screen);
    EXPECT_EQ(unit.store.max_node, text.store.max_node);
    EXPECT_EQ(unit.store.max_element, text.store.max_element);
    EXPECT_EQ(unit.account.lines(), text.account.lines());
    ASSERT_EQ(unit.store.nodes.size(), text.store.nodes.size());
    for (std::size_t i = 0; i < unit.store.nodes.size(); ++i) {
        const Node a = unit.store.nodes[i], b = text.store.nodes[i];
        ASSERT_EQ(a.number, b.number) << "node " << i;
        ASSERT_EQ(a.kind, b.kind) << "node " << i;
        ASSERT_EQ(a.xyzrot, b.xyzrot) << "node " << i;
    }
    ASSERT_EQ(unit.store.elements.size(), text.store.elements.size());
    for (std::size_t i = 0; i < unit.store.elements.size(); ++i) {
        const Element a = unit.store.elements[i], b = text.store.elements[i];
        ASSERT_EQ(a.attr, b.attr) << "element " << i;
        ASSERT_EQ(a.nnodes, b.nnodes) << "element " << i;
        ASSERT_EQ(a.nodes, b.nodes) << "element " << i;
    }
}

// Node I of an NBLOCK of format (3i9,6e21.13e3), its three coordinates.
inline std::string node_row(int i) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%9d%9d%9d%21.13E%21.13E%21.13E\n", i, 0, 0, i * 0.5, -i * 0.25, 1.0 / i);
    return buf;
}

// Shell E of an EBLOCK of format (19i10) on nodes E, E, E+1, E+2, E+3 ...
// (its eleven attributes first).
inline std::string shell_row(int e) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d\n", 1, 1, 1, 1, 0, 0,
                  0, 0, 4, 0, e, e, e + 1, e + 2, e + 3);
    return buf;
}

}  // namespace brx::ansys::unit_parse
