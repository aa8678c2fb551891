// The line and record layouts of the sequential interface files, byte-exact.
#include <gtest/gtest.h>

#include "resultdata/internal/files.h"
#include "resultdata/internal/seqformat.h"
#include "tests/resultdata/seq_support.h"

namespace brx::seqtest {
namespace {

using brx::test::read_file;
using brx::test::write_file;

TEST(SeqFormatFields, NumberAndFixedFields) {
    struct Case {
        double v;
        int width;
        const char* want;
    };
    const Case cases[] = {
        {1.0, 16, "  1.00000000E+00"},
        {-12.5, 16, " -1.25000000E+01"},
        {1024, 16, "  1.02400000E+03"},
        {0, 16, "  0.00000000E+00"},
        {1.0, 24, "  1.0000000000000000E+00"},
        {1e100, 16, "  1.00000000+100"},
    };
    for (const Case& c : cases) {
        char f[24];
        seqif::put_number(f, c.v, c.width);
        EXPECT_EQ(std::string(f, static_cast<std::size_t>(c.width)), c.want) << c.v;
    }
    char f[16];
    seqif::put_fixed(f, 1.0);
    EXPECT_EQ(std::string(f, 16), "            1.00");
    seqif::put_fixed(f, 24.16);
    EXPECT_EQ(std::string(f, 16), "           24.16");
}

TEST(SeqFormatFields, ParseLine) {
    seqif::NumberLine nl;
    ASSERT_EQ(seqif::parse_number_line("GNODE     1.00000000E+00  2.00000000E+00", 16, nl), 0);
    EXPECT_EQ(seqif::name_view(nl.name), "GNODE   ");
    EXPECT_EQ(nl.nfields, 2);
    EXPECT_EQ(nl.v[1], 2.0);
    EXPECT_EQ(nl.v[2], 0.0);
    // Fixed point and any ordinary real form read as well.
    ASSERT_EQ(seqif::parse_number_line("IEND                1.00", 16, nl), 0);
    EXPECT_EQ(nl.v[0], 1.0);
    int bad = -1;
    EXPECT_EQ(seqif::parse_number_line("GNODE     1.00000000E+00  2.0000x000E+00", 16, nl, &bad), seqif::kBadField);
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(seqif::parse_number_line("GNODE", 20, nl), seqif::kBadWidth);
}

// A control byte anywhere in a line (within a whole eight-byte word of it,
// at a word's edge or in the short tail) makes the line an error; a tab and
// bytes from 0x80 up do not.
TEST(SeqFormatFields, ControlBytesAnywhereInALine) {
    const std::string good = "GNODE     1.00000000E+00  2.00000000E+00  3.00000000E+00 -4.00000000E+00";
    seqif::NumberLine nl;
    ASSERT_EQ(seqif::parse_number_line(good, 16, nl), 0);
    struct Case {
        unsigned char byte;
        bool refused;
    };
    const Case cases[] = {{0x00, true}, {0x01, true}, {0x0a, true}, {0x0d, true}, {0x1f, true}, {0x7f, true},
                          {'\t', false}, {0x80, false}, {0xa0, false}, {0xff, false}};
    for (const Case& c : cases)
        for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{15}, std::size_t{16}, std::size_t{29},
                               good.size() - 9, good.size() - 2, good.size() - 1}) {
            std::string line = good;
            line[at] = static_cast<char>(c.byte);
            int bad = 5;
            const int st = seqif::parse_number_line(line, 16, nl, &bad);
            if (c.refused) {
                EXPECT_EQ(st, seqif::kBadField) << int(c.byte) << " at " << at;
                EXPECT_EQ(bad, -1) << int(c.byte) << " at " << at;
            } else {
                // Not a control byte: refused only as a number field's text, never as a line error.
                EXPECT_NE(bad, -1) << int(c.byte) << " at " << at;
            }
        }
}

// ---- Writing: the layout of each record class -------------------------------

struct WriteCase {
    const char* what;
    bool formatted;
    int width;
    const char* name;
    std::vector<float> v;
    std::string want;
};

class SeqWrite : public SeqTest {};

TEST_F(SeqWrite, LayoutOfEachClass) {
    const std::string n16 = "  1.00000000E+00";
    const std::vector<WriteCase> cases = {
        {"counted NW 4", true, 16, "HIERARCH", {4, 1, 1, 1},
         "HIERARCH  4.00000000E+00" + n16 + n16 + n16 + "\n"},
        {"counted NW 5", true, 16, "HIERARCH", {5, 1, 1, 1, 1},
         "HIERARCH  5.00000000E+00" + n16 + n16 + n16 + "\n        " + n16 + "\n"},
        {"open-ended NW 5", true, 16, "GNODE", {5, 1, 1, 1, 1}, "GNODE   " + n16 + n16 + n16 + n16 + "\n"},
        {"open-ended NW 6", true, 16, "GNODE", {6, 1, 1, 1, 1, 1},
         "GNODE   " + n16 + n16 + n16 + n16 + "\n        " + n16 + "\n"},
        {"IEND fixed", true, 16, "IEND", {1, 0, 0, 0},
         "IEND                1.00            0.00            0.00            0.00\n"},
        {"counted at 24", true, 24, "HIERARCH", {6, 1, 1, 1, 1, 1},
         "HIERARCH  6.0000000000000000E+00  1.0000000000000000E+00  1.0000000000000000E+00  "
         "1.0000000000000000E+00\n          1.0000000000000000E+00  1.0000000000000000E+00\n"},
        {"unformatted counted NW 4", false, 16, "HIERARCH", {4, 1, 1, 1},
         urec("HIERARCH" + floats({4, 1, 1, 1}))},
        {"unformatted counted NW 5", false, 16, "HIERARCH", {5, 1, 1, 1, 2},
         urec("HIERARCH" + floats({5, 1, 1, 1})) + urec(floats({2}))},
        {"unformatted open-ended NW 6", false, 16, "GNODE", {6, 1, 2, 3, 4, 5},
         urec("GNODE   " + floats({1, 2, 3, 4})) + urec("        " + floats({5, 0, 0, 0}))},
        {"unformatted counted at 24", false, 24, "HIERARCH", {5, 1, 1, 1, 2},
         urec("HIERARCH" + doubles({5, 1, 1, 1})) + urec(doubles({2}))},
        {"unformatted BNWALO in one record", false, 16, "BNWALO", {11, 1, 2, 1, 3, 7, 7, 7, 7, 7, 7},
         urec("BNWALO  " + floats({1, 2, 1, 3})) + urec(floats({7, 7, 7, 7, 7, 7}))},
    };
    int k = 0;
    for (const WriteCase& c : cases) {
        const std::string path = dir.file("w" + std::to_string(++k));
        ResultFileSlot s = open_slot(kUnitA, path, c.formatted, true);
        s.NWIDTH = c.width;
        EXPECT_EQ(put(s, c.name, c.v), 0) << c.what;
        ASSERT_EQ(recio::close(kUnitA), 0);
        EXPECT_EQ(read_file(path), c.want) << c.what;
    }
}

TEST_F(SeqWrite, TextRecords) {
    // TEXT of 4 lines of 72 characters: 81 words, 5 lines on a formatted file.
    std::vector<float> v = {0, 1, 0, 4, 72};
    const std::string line(72, 'x');
    for (int j = 0; j < 4; ++j) packed_words(line, v);
    v[0] = static_cast<float>(v.size());
    EXPECT_EQ(v.size(), 81u);
    const std::string path = dir.file("text.kif");
    ResultFileSlot s = open_slot(kUnitA, path, true, true);
    EXPECT_EQ(put(s, "TEXT", v), 0);
    EXPECT_EQ(recio::close(kUnitA), 0);
    const auto lines = brx::test::read_lines(path);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "TEXT      1.00000000E+00  0.00000000E+00  4.00000000E+00  7.20000000E+01");
    EXPECT_EQ(lines[4], line);

    // A text description whose name line has 10 characters: 8 blanks and
    // those 10 characters; on an unformatted file a record of 10 bytes.
    std::vector<float> d = {0, 7, 110, 0};
    packed_words("NODE SEVEN", d);
    d[0] = static_cast<float>(d.size());
    const std::string p2 = dir.file("td.kif");
    ResultFileSlot f = open_slot(kUnitA, p2, true, true);
    EXPECT_EQ(put(f, "TDNODE", d), 0);
    EXPECT_EQ(recio::close(kUnitA), 0);
    EXPECT_EQ(read_file(p2), "TDNODE    4.00000000E+00  7.00000000E+00  1.10000000E+02  0.00000000E+00\n"
                             "        NODE SEVEN\n");
    const std::string p3 = dir.file("td.kiu");
    ResultFileSlot u = open_slot(kUnitA, p3, false, true);
    EXPECT_EQ(put(u, "TDNODE", d), 0);
    EXPECT_EQ(recio::close(kUnitA), 0);
    EXPECT_EQ(read_file(p3), urec("TDNODE  " + floats({d[0], 7, 110, 0})) + urec("NODE SEVEN"));
}

TEST_F(SeqWrite, PartialWrites) {
    // A counted record of 9 words with MAXNW 6: the header line, 7304, MAXNW 4.
    const std::string path = dir.file("p.kif");
    ResultFileSlot s = open_slot(kUnitA, path, true, true);
    std::vector<float> v(9, 1.0f);
    v[0] = 9;
    int maxnw = 6;
    EXPECT_EQ(seqif::write_record(s, nullptr, 0, identify, "HIERARCH", 9, v, maxnw), 7304);
    EXPECT_EQ(maxnw, 4);
    // An open-ended record of 12 words with MAXNW 10: header and one line, MAXNW 9.
    std::vector<float> o(12, 2.0f);
    o[0] = 12;
    maxnw = 10;
    EXPECT_EQ(seqif::write_record(s, nullptr, 0, identify, "GNODE", 12, o, maxnw), 7304);
    EXPECT_EQ(maxnw, 9);
    // PREM73: NW 10 with MAXNW 16 writes three lines and answers 0; NW 16
    // with MAXNW 16 writes 16 words and answers 7304.
    std::vector<float> r(16, 3.0f);
    maxnw = 16;
    EXPECT_EQ(seqif::write_more(s, nullptr, 0, identify, "GNODE", 10, r, maxnw), 0);
    maxnw = 16;
    EXPECT_EQ(seqif::write_more(s, nullptr, 0, identify, "GNODE", 16, r, maxnw), 7304);
    EXPECT_EQ(maxnw, 16);
    EXPECT_EQ(recio::close(kUnitA), 0);
    const auto lines = brx::test::read_lines(path);
    ASSERT_EQ(lines.size(), 1u + 2u + 3u + 4u);
    EXPECT_EQ(lines[5].size(), 8u + 2 * 16u);

    // Unformatted: an open-ended record of 7 words with MAXNW 9 is written
    // whole (header and one line record 6, 7, 0, 0); VALUES stay as given.
    const std::string p2 = dir.file("p.kiu");
    ResultFileSlot u = open_slot(kUnitA, p2, false, true);
    std::vector<float> w = {7, 1, 2, 3, 4, 5, 6, 9, 9};
    maxnw = 9;
    EXPECT_EQ(seqif::write_record(u, nullptr, 0, identify, "GNODE", 7, w, maxnw), 0);
    EXPECT_EQ(w[7], 9.0f);
    // PREM73 on an unformatted counted record: NW 2000 with MAXNW 1028
    // writes one data record of 1024 words and answers 7304 with MAXNW 1024.
    std::vector<float> big(2000, 1.0f);
    maxnw = 1028;
    EXPECT_EQ(seqif::write_more(u, nullptr, 0, identify, "HIERARCH", 2000, big, maxnw), 7304);
    EXPECT_EQ(maxnw, 1024);
    // With MAXNW below the record length nothing can be written: an error,
    // not an endless 7304.
    maxnw = 1000;
    EXPECT_EQ(seqif::write_more(u, nullptr, 0, identify, "HIERARCH", 2000, big, maxnw), -7304);
    EXPECT_EQ(recio::close(kUnitA), 0);
    EXPECT_EQ(read_file(p2).size(), (8 + 24) * 2 + (8 + 4096u));
}

TEST_F(SeqWrite, FormatRecordsSetTheWidthAndBadWidthsAreRefused) {
    const std::string path = dir.file("f.kiu");
    ResultFileSlot u = open_slot(kUnitA, path, false, true);
    EXPECT_EQ(put(u, "FORMAT24", {2, 24.16f, 0, 0}), 0);
    EXPECT_EQ(u.NWIDTH, 24);
    EXPECT_EQ(put(u, "HIERARCH", {5, 1, 1, 1, 2}), 0);
    // A FORMAT record of a width no reader takes is refused, the width it
    // asks for said (not the file's), and the file's width stays.
    EXPECT_EQ(put(u, "FORMAT20", {2, 20.1f, 0, 0}), -7317);
    const std::string said = printed();
    EXPECT_NE(said.find("Number field width is not 16 or 24:    20"), std::string::npos) << said;
    EXPECT_EQ(said.find("Number field width is not 16 or 24:    24"), std::string::npos) << said;
    EXPECT_EQ(u.NWIDTH, 24);
    u.NWIDTH = 20;
    EXPECT_EQ(put(u, "HIERARCH", {5, 1, 1, 1, 2}), -7317);
    EXPECT_NE(printed().find("Number field width is not 16 or 24"), std::string::npos);
    EXPECT_EQ(recio::close(kUnitA), 0);
    EXPECT_EQ(read_file(path), urec("FORMAT24" + floats({2, 24.16f, 0, 0})) +
                                   urec("HIERARCH" + doubles({5, 1, 1, 1})) + urec(doubles({2})));
}

TEST_F(SeqWrite, WriteErrorIsReported) {
    const std::string path = dir.file("ro.kif");
    write_file(path, "");
    ResultFileSlot s = open_slot(kUnitA, path, true, false);  // read only
    EXPECT_EQ(put(s, "HIERARCH", {4, 1, 1, 1}), -7316);
    const std::string out = printed();
    EXPECT_NE(out.find("     Error writing to formatted results file."), std::string::npos);
    EXPECT_NE(out.find("     Fortran I/O Status value:    47"), std::string::npos);
    EXPECT_NE(out.find(" *** ERROR RETURN FROM PRES73, ERROR FLAG = -7316"), std::string::npos);
}

}  // namespace
}  // namespace brx::seqtest
