// The utility library's record writer and the DATE record.
#include <gtest/gtest.h>

#include "resultdata/internal/files.h"
#include "resultdata/toolkit.h"
#include "tests/resultdata/seq_support.h"

namespace brx::seqtest {
namespace {

using brx::test::read_file;
using brx::test::read_lines;

// Writes records through PUTIFR and WDATRC, closes the unit and compares what the file then holds.
// The count nrec runs on from call to call, so it is set to zero for a new file.
class Putifr : public SeqTest {
protected:
    std::string path = dir.file("out");
    void open_out(bool formatted) { open_slot(kUnitA, path, formatted, true); }
};

TEST_F(Putifr, RecordsInBothForms) {
    open_out(true);
    int nrec = 0, ios = -1;
    const std::vector<float> v = {1, 2, 3, 4, 5};
    PUTIFR(kUnitA, 1, "GELMNT1", v, 5, {}, nrec, ios);
    EXPECT_EQ(ios, 0);
    // A line takes four words, so five words need two lines, the second filled up with zeros.
    EXPECT_EQ(nrec, 2);
    const std::vector<std::string_view> td = {"NODES AND MORE", "first line", "second"};
    const std::vector<float> h = {4, 3, 105, 210};
    PUTIFR(kUnitA, 1, "TDNODE", h, 4, td, nrec, ios);
    // The 2 lines so far, one for the head and one for each of the three texts make 6. In the
    // head, 105 stands for 1 line of 5 characters, which cuts the first text to NODES, and 210 for
    // 2 lines of 10.
    EXPECT_EQ(nrec, 6);
    EXPECT_EQ(recio::close(kUnitA), 0);
    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "          5.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00");
    EXPECT_EQ(lines[3], "        NODES");
    EXPECT_EQ(lines[4], "        first line");

    open_out(false);
    nrec = 0;
    const std::vector<float> w = {1, 2, 1, 3, 7, 7, 7, 7, 7, 7};
    PUTIFR(kUnitA, 0, "BNWALO", w, 10, {}, nrec, ios);
    EXPECT_EQ(ios, 0);
    // Unformatted, the count goes up by one for the whole record, though it is stored as two: the
    // name with four words, then the other six.
    EXPECT_EQ(nrec, 1);
    EXPECT_EQ(recio::close(kUnitA), 0);
    EXPECT_EQ(read_file(path), urec("BNWALO  " + floats({1, 2, 1, 3})) + urec(floats({7, 7, 7, 7, 7, 7})));
}

TEST_F(Putifr, TooFewTextsIsAnError) {
    open_out(true);
    int nrec = 0, ios = 0;
    // The head announces 3 lines of 72 characters, but only one text is passed.
    const std::vector<float> h = {1, 0, 3, 72};
    const std::vector<std::string_view> t = {"one"};
    PUTIFR(kUnitA, 1, "TEXT", h, 4, t, nrec, ios);
    EXPECT_NE(ios, 0);
}

TEST_F(Putifr, DateRecordReadsBack) {
    open_out(true);
    int nrec = 0, ios = -1;
    WDATRC(kUnitA, 1, "BRENDAX", "1.0-01", "14-DEC-2026", nrec, ios);
    EXPECT_EQ(ios, 0);
    // One head line and four text lines.
    EXPECT_EQ(nrec, 5);
    EXPECT_EQ(recio::close(kUnitA), 0);
    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "DATE      1.00000000E+00  0.00000000E+00  4.00000000E+00  7.20000000E+01");
    EXPECT_EQ(lines[1].size(), 72u);
    // The reader takes it as a DATE record of 5 + 4 x 19 words.
    ResultFileSlot s = open_slot(kUnitA, path, true, false);
    std::vector<float> v(200);
    FixedText name(8);
    int nw = 0, maxnw = 200;
    EXPECT_EQ(seqif::read_next(1, s, 0, {identify, {}}, name, nw, v, maxnw), 0);
    EXPECT_EQ(nw, 81);
}

}  // namespace
}  // namespace brx::seqtest
