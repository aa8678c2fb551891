// The time-series table reader: steps of one, two and five lines, the lines
// it passes over, and the tables it refuses with the line that is wrong.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "commands/internal/tseries.h"

namespace brx::commands {
namespace {

TableLineSource lines_of(const std::string& text) {
    auto lines = std::make_shared<std::vector<std::string>>();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string::npos ? text.size() : nl;
        lines->push_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto next = std::make_shared<std::size_t>(0);
    return [lines, next](std::string& line) {
        if (*next >= lines->size()) return kTableEndOfLines;
        line = (*lines)[(*next)++];
        return 0;
    };
}

std::vector<TimeStep> steps_of(const std::string& text, int& status, std::vector<std::string>* echoed = nullptr) {
    TimeseriesReader r(lines_of(text), [echoed](std::string_view l) {
        if (echoed != nullptr) echoed->emplace_back(l);
    });
    std::vector<TimeStep> out;
    TimeStep s;
    while ((status = r.next(s)) == kTableStep) out.push_back(s);
    return out;
}

TEST(TimeseriesTable, StepsOfOneTwoAndFiveLines) {
    int st = 0;
    auto one = steps_of("0.0 1 2 3 4 5 6\n0.5,7,8,9,10,11,12\n", st);
    EXPECT_EQ(st, kTableEnd);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[1].time, 0.5f);
    EXPECT_EQ(one[1].values[0][5], 12.0f);
    EXPECT_EQ(one[1].first_line, 2);

    auto two =
        steps_of("1.0 1 2 3 4 5 6\n           7 8 9 10 11 12\n\n2.0 1 2 3 4 5 6\n           1D2 2 3 4 5 6\n", st);
    EXPECT_EQ(st, kTableEnd);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].nlines, 2);
    EXPECT_EQ(two[1].values[1][0], 100.0f);

    std::string five = "3.0 1 1 1 1 1 1\n";
    for (int k = 2; k <= 5; ++k) five += "           " + std::string(6, ' ') + std::to_string(k) + " 0 0 0 0 0\n";
    auto f = steps_of(five + "IEND\n9.0 1 2 3 4 5 6\n", st);
    EXPECT_EQ(st, kTableEnd);  // IEND ends the table even with lines after it
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].nlines, 5);
    EXPECT_EQ(f[0].values[4][0], 5.0f);
    EXPECT_EQ(table_components(5), 30);
}

TEST(TimeseriesTable, PassesOverBlankLines) {
    int st = 0;
    // A continuation line before the first header, and blank lines.
    auto s = steps_of("           9 9 9 9 9 9\n\n1.0 1 2 3 4 5 6\n\n   \n2.0 1 2 3 4 5 6\n", st);
    EXPECT_EQ(st, kTableEnd);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].time, 2.0f);
    EXPECT_EQ(s[0].nlines, 1);
}

// Values are list-directed: R*value stands for R values.
TEST(TimeseriesTable, RepeatCountsStandForTheirValues) {
    int st = 0;
    auto s = steps_of("1.0  6*0.0\n2.0 2*1.5, 3 3*2D0\n3.0 1 2 3 4 5 6 / 7*9\n", st);
    EXPECT_EQ(st, kTableEnd);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].time, 1.0f);
    EXPECT_EQ(s[0].values[0], (std::array<float, kStepValues>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s[1].values[0], (std::array<float, kStepValues>{1.5f, 1.5f, 3, 2, 2, 2}));
    EXPECT_EQ(s[2].values[0], (std::array<float, kStepValues>{1, 2, 3, 4, 5, 6}));  // a slash ends the values
    const TableSummary sum = check_timeseries_table(lines_of("0.0 6*1\n1.0 1 2 3 4 5 6\n"), {});
    EXPECT_EQ(sum.status, kTableStep);
    EXPECT_EQ(sum.steps, 2);
}

// A line that cannot be read, a header or a continuation line, ends the
// table at its number, echoed; no step after it is taken.
TEST(TimeseriesTable, UnreadableLineEndsTheTable) {
    struct Row {
        const char* what;
        std::string table;
        int line;
    };
    const std::vector<Row> rows = {
        {"a word in a header", "1.0 1 2 3 4 5 6\nabc 1 2 3 4 5 6 x\n2.0 1 2 3 4 5 6\n", 2},
        {"a continuation line", "1.0 1 2 3 4 5 6\n           5 5 x 5 5 5\n2.0 1 2 3 4 5 6\n", 2},
        {"a repeat count without a value", "1.0 6*\n", 1},
        {"a repeat count of zero", "1.0 0*1 6*2\n", 1},
        {"a repeat count that is no number", "1.0 a*1 6*2\n", 1},
    };
    for (const Row& r : rows) {
        int st = 0;
        std::vector<std::string> echoed;
        (void)steps_of(r.table, st, &echoed);
        EXPECT_EQ(st, kTableBadLine) << r.what;
        EXPECT_EQ(echoed.size(), 1u) << r.what;
        const TableSummary sum = check_timeseries_table(lines_of(r.table), {});
        EXPECT_EQ(sum.status, kTableBadLine) << r.what;
        EXPECT_EQ(sum.line, r.line) << r.what;
        EXPECT_FALSE(sum.text.empty()) << r.what;
    }
}

// A short line never takes values of the step before it.
TEST(TimeseriesTable, RefusedTablesNameTheirLine) {
    struct Row {
        const char* what;
        std::string table;
        int status;
        int line;
    };
    std::string seven = "1.0 1 2 3 4 5 6\n";
    for (int k = 0; k < 6; ++k) seven += "           1 2 3 4 5 6\n";
    const std::vector<Row> rows = {
        {"short header", "1.0 1 2 3 4 5 6\n2.0 1 2 3\n", kTableShortLine, 2},
        {"short continuation", "1.0 1 2 3 4 5 6\n           1 2\n", kTableShortLine, 2},
        {"header ended by a slash", "1.0 1 2 3 / 4 5 6\n", kTableShortLine, 1},
        {"header of eight values", "1.0 6*0\n2.0 1 2 3 4 5 6 7 8\n", kTableLongLine, 2},
        {"repeat count beyond six", "3.0 1 2 3 4 5 6 7*9\n", kTableLongLine, 1},
        {"long continuation", "1.0 1 2 3 4 5 6\n           1 2 3 4 5 6 7\n", kTableLongLine, 2},
        {"step of seven lines", seven, kTableLongStep, 7},
        {"steps of different layout", "1.0 1 2 3 4 5 6\n2.0 1 2 3 4 5 6\n          1 2 3 4 5 6\n", kTableLayout, 2},
        {"step of three lines", "1.0 1 2 3 4 5 6\n           1 2 3 4 5 6\n           1 2 3 4 5 6\n", kTableLayout, 1},
        {"a time that goes back", "1.0 1 2 3 4 5 6\n2.0 6*0\n-2 6*0\n", kTableTimeBack, 3},
        {"no steps", "\n\nIEND\n", kTableEmpty, 3},
        {"empty file", "", kTableEmpty, 0},
    };
    for (const Row& r : rows) {
        const TableSummary sum = check_timeseries_table(lines_of(r.table), {});
        EXPECT_EQ(sum.status, r.status) << r.what;
        EXPECT_EQ(sum.line, r.line) << r.what;
    }
    // Two steps at one time (a jump) are a series; its times run forward.
    const TableSummary ok =
        check_timeseries_table(lines_of("-1.5 1 2 3 4 5 6\n2.0 1 2 3 4 5 6\n2.0 6*0\n3.0 6*0\n"), {});
    EXPECT_EQ(ok.status, kTableStep);
    EXPECT_EQ(ok.steps, 4);
    EXPECT_EQ(ok.first_time, -1.5f);
    EXPECT_EQ(ok.last_time, 3.0f);
}

// Times that go back are no time series: the step that goes back is
// refused at its header line, with its time.
TEST(TimeseriesTable, TimesThatGoBackAreRefusedAtTheirLine) {
    const TableSummary sum = check_timeseries_table(
        lines_of("1.0 1 2 3 4 5 6\n           6*1\n0.5 1 2 3 4 5 6\n           6*1\n-2 6*0\n  6*0\n"), {});
    EXPECT_EQ(sum.status, kTableTimeBack);
    EXPECT_EQ(sum.line, 3);
    EXPECT_EQ(sum.time, 0.5f);
    EXPECT_EQ(sum.last_time, 1.0f);
}

// A header line of exactly the time and six values, then a continuation
// line: each line's values land in their own row, and no row of the step
// holds a value its lines did not give.
TEST(TimeseriesTable, EachLineFillsItsOwnRowOnly) {
    int st = 0;
    const auto s = steps_of("1.0 11 12 13 14 15 16\n2.0 21 22 23 24 25 26\n           31 32 33 34 35 36\n", st);
    EXPECT_EQ(st, kTableEnd);
    ASSERT_EQ(s.size(), 2u);
    using Row = std::array<float, kStepValues>;
    EXPECT_EQ(s[0].values[0], (Row{11, 12, 13, 14, 15, 16}));
    for (std::size_t k = 1; k < kStepLines; ++k) EXPECT_EQ(s[0].values[k], Row{}) << "row " << k;
    EXPECT_EQ(s[1].time, 2.0f);
    EXPECT_EQ(s[1].values[0], (Row{21, 22, 23, 24, 25, 26}));
    EXPECT_EQ(s[1].values[1], (Row{31, 32, 33, 34, 35, 36}));
    for (std::size_t k = 2; k < kStepLines; ++k) EXPECT_EQ(s[1].values[k], Row{}) << "row " << k;
}

TEST(TimeseriesTable, ReadErrorIsReported) {
    int calls = 0;
    TimeseriesReader r(
        [&calls](std::string& line) {
            if (calls++ == 0) {
                line = "1.0 1 2 3 4 5 6";
                return 0;
            }
            return 39;
        },
        {});
    TimeStep s;
    EXPECT_EQ(r.next(s), kTableReadError);
    EXPECT_EQ(r.io_status(), 39);
}

}  // namespace
}  // namespace brx::commands
