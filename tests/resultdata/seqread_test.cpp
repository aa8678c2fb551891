// The sequential reader: special records, record classes, truncation and
// bad input, files of Windows and of the other byte order, round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/resultdata/seq_support.h"

namespace brx::seqtest {
namespace {

using brx::test::read_file;
using brx::test::write_file;

// Feeds small hand-made files to the sequential reader and checks status, words and messages of
// each call. Text lines are built from 16-column number fields, unformatted records from bytes
// between length markers; the fixture puts them on a unit and `next()` fetches one record at a
// time. The slot carries the reader's state between calls, such as field width, a header read
// ahead and what is left of a cut record, so calls must follow the order of the file. Later tests
// copy files between both forms and read damaged ones.
const std::string n16(double v) {
    char f[16];
    seqif::put_number(f, v, 16);
    return std::string(f, 16);
}
// Pads the name to 8 columns, so an empty name gives the 8 blanks that mark a continuation line.
// Four values fill the line to 8 + 4 x 16 = 72 columns.
std::string line(std::string_view name, std::initializer_list<double> v) {
    std::string s(name);
    s.resize(8, ' ');
    for (double x : v) s += n16(x);
    return s + "\n";
}

// What one read answered. `maxnw` goes in as the room and comes back as the reader left it; words
// of `v` that the reader didn't touch still hold -99.
struct Got {
    int ierr = 0;
    std::string name;
    int nw = 0;
    int maxnw = 0;
    std::vector<float> v;
};

class SeqRead : public SeqTest {
protected:
    ResultFileSlot slot;
    int slotno = 1;

    // The slot is replaced as a whole, so no width or pending header of an earlier file is carried
    // into this one. The unit must be closed before a second call.
    void open_text(const std::string& contents) {
        const std::string path = dir.file("in.kif");
        write_file(path, contents);
        slot = open_slot(kUnitA, path, true, false);
    }
    // `open_slot()` presets 1024 for unformatted files. Clearing it makes the reader depend on the
    // length that the file itself gives.
    void open_bytes(const std::string& contents) {
        const std::string path = dir.file("in.kiu");
        write_file(path, contents);
        slot = open_slot(kUnitA, path, false, false);
        slot.IRECSZ = 0;  // set by the file's IRECSIZE record
    }
    Got next(int maxnw = 1024) {
        Got g;
        // The fill value shows which words were written; the lower limit of 0 keeps a negative
        // room from turning into a huge size.
        g.v.assign(static_cast<std::size_t>(std::max(maxnw, 0)), -99.0f);
        FixedText name(8);
        g.maxnw = maxnw;
        g.ierr = seqif::read_next(slotno, slot, 0, hooks(), name, g.nw, g.v, g.maxnw);
        g.name = std::string(name.trimmed());
        return g;
    }
};

TEST_F(SeqRead, SpecialRecordsAndEnds) {
    open_text("FORMAT16            2.00           16.80\n" + line("GNODE", {1, 7, 3, 0}) +
              "IEND                1.00            0.00            0.00            0.00\n" +
              "IEND                3.00            0.00            0.00            0.00\n" +
              line("HIERARCH", {4, 1, 2, 3}));
    Got g = next();
    // 7309 comes from `identify()`, which answers it for the names in its list. The record is
    // handed out all the same. The FORMAT16 line before it was used up without a return of its
    // own.
    EXPECT_EQ(g.ierr, 7309);
    EXPECT_EQ(g.name, "GNODE");
    // An open-ended record has no count in the file. The reader puts one in front, so the 4
    // numbers of the line become 5 words, the first of them 5.
    EXPECT_EQ(g.nw, 5);
    EXPECT_EQ(std::vector<float>(g.v.begin(), g.v.begin() + 5), (std::vector<float>{5, 1, 7, 3, 0}));
    EXPECT_EQ(next().ierr, 7302);
    g = next();  // IEND with end code 3 is an ordinary record
    EXPECT_EQ(g.ierr, 0);
    EXPECT_EQ(g.name, "IEND");
    g = next();  // the file ends without IEND
    EXPECT_EQ(g.name, "HIERARCH");
    EXPECT_EQ(g.nw, 4);
    EXPECT_EQ(next().ierr, -7301);
    EXPECT_NE(printed().find("     End of result file data."), std::string::npos);
}

TEST_F(SeqRead, OpenEndedRecordsEndAtTheNextHeader) {
    open_text(line("GNODE", {1, 7, 3, 0}) + line("GELMNT1", {1, 2, 15, 1}) + line("", {10, 11, 12, 13}) +
              line("", {14}) + line("GCOORD", {1, 0, 0, 0}));
    Got g = next();
    // The end of GNODE shows only when the GELMNT1 line has been read. That header then waits in
    // the slot for the next call.
    EXPECT_EQ(g.nw, 5);
    g = next();  // from the pending header, then two continuation lines
    EXPECT_EQ(g.name, "GELMNT1");
    // One count word, 4 from the header line, 4 and 1 from the continuation lines: 10.
    EXPECT_EQ(g.nw, 10);
    EXPECT_EQ(g.v[0], 10.0f);
    EXPECT_EQ(g.v[9], 14.0f);
    EXPECT_EQ(g.v[10], -99.0f);  // nothing beyond the record
    EXPECT_EQ(next().name, "GCOORD");
    EXPECT_EQ(next().ierr, -7301);
}

TEST_F(SeqRead, TruncationByMaxnw) {
    // An open-ended record of 13 words with MAXNW 9: 7304, NW 9, MAXNW 9.
    open_text(line("GELMNT1", {1, 2, 15, 1}) + line("", {1, 2, 3, 4}) + line("", {5, 6, 7, 8}) +
              line("HIERARCH", {10, 1, 2, 3}) + line("", {4, 5, 6, 7}) + line("", {8, 9}));
    // 1 + 4 + 4 words fill the room of 9 exactly, and the third line of 4 is left unread.
    Got g = next(9);
    EXPECT_EQ(g.ierr, 7304);
    EXPECT_EQ(g.nw, 9);
    EXPECT_EQ(g.maxnw, 9);
    EXPECT_TRUE(std::all_of(g.v.begin(), g.v.end(), [](float x) { return x != -99.0f; }));
    // The line left behind is skipped with its message.
    g = next(6);  // a counted record of 10 words with MAXNW 6: NW 4, 7304, 6 words left
    EXPECT_EQ(g.name, "HIERARCH");
    EXPECT_EQ(g.ierr, 7304);
    // The header holds 4 words, its count of 10 included. Another line would make 8, more than the
    // room of 6, so reading stops at 4 and `SAVE4[0]` keeps 10 - 4 = 6.
    EXPECT_EQ(g.nw, 4);
    EXPECT_EQ(slot.SAVE4[0], 6.0f);
    EXPECT_NE(printed().find("     Unsupported data type ignored."), std::string::npos);
}

TEST_F(SeqRead, Format24SwitchesTheWidth) {
    std::string l24 = "HIERARCH";
    for (int j = 0; j < 4; ++j) l24 += "  1.0000000000000000E+00";
    open_text("FORMAT24            2.00           24.16\n" + l24 + "\n" +
              "FORMAT16            2.00           16.80\n" + line("HIERARCH", {4, 2, 2, 2}) +
              "FORMAT17            2.00           20.50\n");
    // The change to 24 is reported by a return of its own, with 7354 and no words; the record in
    // the new width comes with the next call.
    Got g = next();
    EXPECT_EQ(g.ierr, 7354);
    EXPECT_EQ(g.nw, 0);
    EXPECT_EQ(slot.NWIDTH, 24);
    g = next();
    EXPECT_EQ(g.name, "HIERARCH");
    EXPECT_EQ(g.v[0], 1.0f);
    // Going back to 16 doesn't stop the reader: the same call takes the FORMAT16 line and hands
    // out the record after it.
    g = next();
    EXPECT_EQ(slot.NWIDTH, 16);
    EXPECT_EQ(g.v[1], 2.0f);
    // A FORMAT name with word 2 of 20.5: a width no file has, refused at
    // its line (kept as a record, it would set that width wherever it was
    // written).
    g = next();
    EXPECT_EQ(g.ierr, -7326);
    const std::string out = printed();
    // The width is the whole part of word 2, 20 from 20.5; the 17 in the name doesn't count.
    EXPECT_NE(out.find("Number field width is not 16 or 24:    20"), std::string::npos) << out;
    EXPECT_NE(out.find("line 5, record FORMAT17"), std::string::npos) << out;
}

TEST_F(SeqRead, TextRecordsAndMaxnw) {
    const std::string t(72, 't');
    open_text(line("TEXT", {1, 0, 4, 72}) + t + "\n" + t + "\n" + t + "\n" + t + "\n");
    Got g = next(50);
    EXPECT_EQ(g.ierr, 7304);
    EXPECT_EQ(g.maxnw, 43);
    EXPECT_EQ(slot.SAVE4[2], 3.0f);
    EXPECT_EQ(slot.SAVE4[3], 4.0f);
    // Word 1 the whole record's length (5 + 4 x 19), the words handed out
    // in MAXNW.
    EXPECT_EQ(g.v[0], 81.0f);
    EXPECT_EQ(g.v[3], 4.0f);
}

TEST_F(SeqRead, TextDescriptionRecord) {
    open_text(line("TDNODE", {4, 7, 110, 120}) + "        NODE SEVEN\n" + "        first line\n");
    Got g = next();
    EXPECT_EQ(g.ierr, 7309);
    // 110 stands for 1 line of 10 characters and 120 for 1 line of 20. Packed, they take 3 + 1 and
    // 5 + 1 words after the 4 header words. The length comes from the code, not from the text:
    // "first line" has only 10 characters but fills a line of 20.
    EXPECT_EQ(g.nw, 4 + 4 + 6);
    EXPECT_EQ(g.v[1], 7.0f);
    std::array<std::int32_t, 21> w{};
    // Packed text travels as bit patterns in the real array, so it is copied byte for byte;
    // converting the values would destroy it. It starts after the 4 header words.
    std::memcpy(w.data(), g.v.data() + 4, 4 * 4);
    EXPECT_EQ(unpack_text(std::span<const std::int32_t>(w.data(), 4)).substr(0, 10), "NODE SEVEN");
}

// Bad input: each gives the reader's negative status and its message.
struct BadCase {
    const char* what;
    bool formatted;
    std::string contents;
    int ierr;
    const char* message;
};

TEST_F(SeqRead, BadInput) {
    // Put before the unformatted cases so that the record length is known and the failure comes
    // from the record under test.
    const std::string hdr = urec("IRECSIZE" + floats({2, 1024, 0, 0}));
    // Each entry breaks one rule. The first promises 10 words and holds 8. 16777217 is 2^24 + 1,
    // which a 4-byte real would round to 16777216. The code 170 asks for 1 line of 70 characters
    // where 64 is the limit.
    const std::vector<BadCase> cases = {
        {"formatted counted record cut short", true, line("HIERARCH", {10, 1, 2, 3}) + line("", {4, 5, 6, 7}), -7326,
         "END-OF-FILE DURING READ"},
        {"formatted field not a number", true, "HIERARCH  4.00000000E+00  1.000x0000E+00\n", -7326,
         "INPUT CONVERSION ERROR"},
        {"formatted value beyond single precision", true, line("HIERARCH", {4, 1e300, 0, 0}), -7326,
         "     Overflow or Underflow occurred when reading formatted results file."},
        {"formatted value below single precision", true, line("HIERARCH", {4, 1, 2, 1e-300}), -7326,
         "     Overflow or Underflow occurred when reading formatted results file."},
        {"formatted number beyond what a 4-byte real holds exactly", true, line("HIERARCH", {4, 16777217, 0, 0}), -7326,
         "     A number a 4-byte real does not hold exactly: 1.67772170E+07 in word     2,"},
        {"text line longer than 72", true, line("TEXT", {1, 0, 1, 72}) + std::string(80, 'x') + "\n", -7326,
         "INCONSISTENT RECORD LENGTH"},
        {"text description line longer than 64", true, line("TDNODE", {4, 7, 170, 0}) + "        x\n", -7326,
         "INCONSISTENT RECORD LENGTH"},
        {"unformatted data record missing", false, hdr + urec("HIERARCH" + floats({10, 1, 2, 3})), -7327,
         "END-OF-FILE DURING READ"},
        {"unformatted header of wrong length", false, hdr + urec("HIERARCH" + floats({4, 1, 2})), -7327,
         "INCONSISTENT RECORD LENGTH"},
        {"unformatted data record of wrong length", false,
         hdr + urec("HIERARCH" + floats({6, 1, 2, 3})) + urec(floats({1, 2, 3})), -7327, "INCONSISTENT RECORD LENGTH"},
        {"unformatted file cut inside a record", false, hdr + urec("HIERARCH" + floats({4, 1, 2, 3})).substr(0, 20),
         -7327, ""},
        {"unformatted record length of 0", false, urec("IRECSIZE" + floats({2, 0, 0, 0})), -7327,
         "INCONSISTENT RECORD LENGTH"},
    };
    for (const BadCase& c : cases) {
        // The unit is used again in each round and must be free first. Before the first round
        // nothing is open on it, and the close is expected to answer 0 then too.
        EXPECT_EQ(recio::close(kUnitA), 0);
        // Clears what the reader keeps outside the slot, so that a case that failed halfway can't
        // affect the next.
        seqif::reset_seq_io();
        if (c.formatted)
            open_text(c.contents);
        else
            open_bytes(c.contents);
        // The print file grows over all the cases. Its length is noted here so that only the
        // messages of this case are searched.
        const std::size_t before = printed().size();
        const Got g = next();
        EXPECT_EQ(g.ierr, c.ierr) << c.what;
        const std::string out = printed().substr(before);
        // A value refused says what is wrong with it in place of the heading.
        const bool value = out.find("     Overflow") == 0 || out.find("     A number") == 0;
        EXPECT_TRUE(value ||
                    out.find(c.formatted ? "     Error reading formatted results file."
                                         : "     Error reading unformatted results file.") != std::string::npos)
            << c.what;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << out;
        EXPECT_NE(out.find(" *** ERROR RETURN FROM GREC73, ERROR FLAG ="), std::string::npos) << c.what;
    }
}

// A subnormal single-precision value as a writer writes it reads back as
// it was: it has not underflowed.
TEST_F(SeqRead, ASubnormalAsWrittenReadsBack) {
    // Three times the smallest single-precision step, about 4.2E-45. The nine digits of a field
    // are enough to give the same bits back, unlike the 1e-300 above, which no 4-byte real comes
    // near.
    const float tiny = std::numeric_limits<float>::denorm_min() * 3;
    open_text(line("HIERARCH", {4, 1, 2, static_cast<double>(tiny)}));
    const Got g = next();
    EXPECT_GE(g.ierr, 0);  // read (its table is not made here: 7309)
    EXPECT_EQ(g.nw, 4);
    EXPECT_EQ(g.v[3], tiny);
}

TEST_F(SeqRead, WindowsLineEndsAndOtherByteOrder) {
    const std::string unix_text = line("GNODE", {1, 7, 3, 0}) + line("HIERARCH", {5, 1, 2, 3}) + line("", {4});
    std::string dos;
    for (char c : unix_text) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Two characters go, because the last line now ends in a carriage return and a line feed.
    dos.pop_back();
    dos.pop_back();  // and no end on the last line
    // Opens, reads to the end and closes, so the same unit can serve the next file. Only the first
    // `nw` words are kept, which leaves the fill value out of the comparison.
    auto read_all = [&](auto open) {
        open();
        std::vector<std::vector<float>> recs;
        for (;;) {
            const Got g = next();
            if (g.ierr < 0 || g.ierr == 7301) break;
            recs.emplace_back(g.v.begin(), g.v.begin() + g.nw);
        }
        EXPECT_EQ(recio::close(kUnitA), 0);
        return recs;
    };
    const auto a = read_all([&] { open_text(unix_text); });
    const auto b = read_all([&] { open_text(dos); });
    // Without this count two empty lists would also compare equal.
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(a, b);

    // The same records in an unformatted file of either byte order.
    auto swap4 = [](std::string s) {
        for (std::size_t j = 0; j + 4 <= s.size(); j += 4) std::reverse(s.begin() + static_cast<long>(j), s.begin() + static_cast<long>(j) + 4);
        return s;
    };
    // The markers are swapped as well: a header of 8 + 16 = 24 bytes gets 00 00 00 18 where the
    // native file has 18 00 00 00.
    auto rec_swapped = [&](const std::string& name, const std::string& reals) {
        const std::string data = name + swap4(reals);
        std::string m(4, '\0');
        const auto n = static_cast<std::uint32_t>(data.size());
        std::memcpy(m.data(), &n, 4);
        m = swap4(m);
        return m + data + m;
    };
    // The fifth word of HIERARCH stands in a data record without a name, where the text form has a
    // line starting with 8 blanks. Both must give the same words.
    const std::string native = urec("IRECSIZE" + floats({2, 1024, 0, 0})) + urec("GNODE   " + floats({1, 7, 3, 0})) +
                               urec("HIERARCH" + floats({5, 1, 2, 3})) + urec(floats({4}));
    const std::string other = rec_swapped("IRECSIZE", floats({2, 1024, 0, 0})) +
                              rec_swapped("GNODE   ", floats({1, 7, 3, 0})) +
                              rec_swapped("HIERARCH", floats({5, 1, 2, 3})) + rec_swapped("", floats({4}));
    const auto c = read_all([&] { open_bytes(native); });
    const auto d = read_all([&] { open_bytes(other); });
    EXPECT_EQ(c, a);
    EXPECT_EQ(d, a);
}

TEST_F(SeqRead, RoundTripKifKiuKif) {
    // A small model written here: every record class.
    const std::string kif1 = dir.file("a.kif"), kiu = dir.file("b.kiu"), kif2 = dir.file("c.kif");
    {
        ResultFileSlot s = open_slot(kUnitA, kif1, true, true);
        std::vector<float> text = {0, 1, 0, 2, 72};
        packed_words(std::string(72, 'a'), text);
        packed_words("        the second line of the date record", text);
        // Word 1 is the length of the whole record, known only once the text is packed; the 0
        // above holds its place.
        text[0] = static_cast<float>(text.size());
        // 105 and 112 announce one line of 5 and one of 12 characters, the lengths of the two
        // texts packed below.
        std::vector<float> td = {0, 3, 105, 112};
        packed_words("NODES", td);
        packed_words("a text line.", td);
        td[0] = static_cast<float>(td.size());
        ASSERT_EQ(put(s, "DATE", text), 0);
        ASSERT_EQ(put(s, "IDENT", {5, 1, 1, 3, 0}), 0);
        ASSERT_EQ(put(s, "TDNODE", td), 0);
        for (int n = 1; n <= 5; ++n) ASSERT_EQ(put(s, "GNODE", {5, static_cast<float>(n), static_cast<float>(n), 6, 123456}), 0);
        for (int n = 1; n <= 5; ++n) {
            const float x = static_cast<float>(n);
            // Values without a short decimal form show whether text to real and back to text gives
            // the same digits.
            ASSERT_EQ(put(s, "GCOORD", {5, x, 0.1f * x, -1.0f / 3.0f * x, 1.2345678e-30f}), 0);
        }
        ASSERT_EQ(put(s, "GELMNT1", {9, 1, 1, 15, 1, 1, 2, 3, 4}), 0);
        std::vector<float> big(1500);
        big[0] = 1500;
        for (std::size_t j = 1; j < big.size(); ++j) big[j] = static_cast<float>(j) * 0.5f;
        // A long counted record is written in pieces.
        int m = 1028, nw = 1500;
        // The first piece is the 4 header words and 1024 more. `m` comes back as the number of
        // words written, and the rest must start exactly there: 1500 - 1028 = 472 words.
        ASSERT_EQ(seqif::write_record(s, nullptr, 0, identify, "AMDSTIFF", nw, big, m), 7304);
        std::vector<float> rest(big.begin() + m, big.end());
        // The buffer must be as long as the room stated in the next call, though only 472 words of
        // it count.
        rest.resize(1028);
        int m2 = 1028;
        ASSERT_EQ(seqif::write_more(s, nullptr, 0, identify, "AMDSTIFF", nw - m, rest, m2), 0);
        ASSERT_EQ(put(s, "BNWALO", {11, 1, 2, 1, 3, 7, 7, 7, 7, 7, 7}), 0);
        ASSERT_EQ(put(s, "IEND", {1, 0, 0, 0}), 0);
        // `identify()` doesn't know this name and answers 7331; the copy must carry such a record
        // along too. It also stands behind an IEND, so copying can't stop at the first one.
        ASSERT_EQ(put(s, "UNKNOWN1", {6, 1, 2, 3, 4, 5}), 0);
        ASSERT_EQ(put(s, "IEND", {0, 0, 0, 0}), 0);
        ASSERT_EQ(recio::close(kUnitA), 0);
    }
    // Reading a record longer than the buffer needs the toolkit's continuation
    // fetch; the copy here uses a buffer large enough.
    auto copy = [&](const std::string& from, bool ffrom, int ufrom, const std::string& to, bool fto, int uto) {
        // Reads record by record and writes each to the other file. A failed ASSERT leaves only
        // this lambda, so the test goes on to the next copy.
        ResultFileSlot in = open_slot(ufrom, from, ffrom, false);
        in.IRECSZ = 0;
        ResultFileSlot out = open_slot(uto, to, fto, true);
        std::vector<float> v(4096);
        FixedText name(8);
        // An unformatted file has to state its record length first, since it is read back with the
        // length cleared. The reader uses this record up; if it were handed out, the final file
        // would have a line too many.
        if (out.is_unformatted()) {
            int m = 4;
            ASSERT_EQ(seqif::write_record(out, nullptr, 0, identify, "IRECSIZE", 4, std::vector<float>{4, 1024, 0, 0}, m), 0);
        }
        // The limit ends the copy should the reader stop moving forward.
        for (int k = 0; k < 1000; ++k) {
            int nw = 0, maxnw = 4096;
            const int st = seqif::read_next(1, in, 0, {identify, {}}, name, nw, v, maxnw);
            if (st == -7301) break;
            const bool end = st == 7301 || st == 7302;
            ASSERT_TRUE(st == 0 || st == 7309 || st == 7331 || end) << st;
            int m = 4096;
            // An IEND is written with its 4 fixed words whatever `nw` says. The writer also gets
            // the reader's `SAVE4`, where the plain writes above pass a null pointer.
            ASSERT_EQ(seqif::write_record(out, &in.SAVE4, 0, identify, name.view(), end ? 4 : nw, v, m), 0)
                << name.view();
            if (st == 7301) break;
        }
        ASSERT_EQ(recio::close(ufrom), 0);
        ASSERT_EQ(recio::close(uto), 0);
    };
    copy(kif1, true, kUnitA, kiu, false, kUnitB);
    copy(kiu, false, kUnitA, kif2, true, kUnitB);
    // Equal bytes mean that no digit, blank or line was changed on the way through the binary
    // form.
    EXPECT_EQ(read_file(kif2), read_file(kif1));
}


TEST_F(SeqTest, ASlotWrittenAndThenReadHasNoHeaderReadAhead) {
    const std::string path = dir.file("w.kif");
    ResultFileSlot s = open_slot(kUnitA, path, true, true);
    ASSERT_EQ(put(s, "GNODE", {5, 1, 1, 6, 0}), 0);
    EXPECT_TRUE(s.CPEND.is_blank());
    EXPECT_EQ(recio::close(kUnitA), 0);
    // The unit is opened by hand to keep the slot that did the writing; `open_slot()` would return
    // a new one and hide anything left in it.
    recio::OpenSpec spec;
    spec.file = path;
    spec.status = recio::OpenStatus::Old;
    ASSERT_EQ(recio::open(kUnitA, spec), 0);
    std::vector<float> v(16);
    FixedText name(8);
    int nw = 0, maxnw = 16;
    // Had writing left GNODE in `CPEND`, the reader would take it for a header already read and
    // not begin with the line in the file.
    EXPECT_EQ(seqif::read_next(1, s, 0, hooks(), name, nw, v, maxnw), 7309);
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_EQ(seqif::read_next(1, s, 0, hooks(), name, nw, v, maxnw), -7301);
}


// Damaged files of every kind end in a status, never in a crash, a hang or a
// write beyond the caller's room: valid records cut at every byte, and
// random bytes after a valid start.
TEST_F(SeqTest, DamagedFilesEndInAStatus) {
    std::string good_f;
    {
        const std::string p = dir.file("g.kif");
        ResultFileSlot s = open_slot(kUnitA, p, true, true);
        std::vector<float> text = {0, 1, 0, 1, 72};
        packed_words(std::string(72, 't'), text);
        text[0] = static_cast<float>(text.size());
        put(s, "TEXT", text);
        put(s, "GELMNT1", {9, 1, 1, 15, 1, 1, 2, 3, 4});
        put(s, "HIERARCH", {6, 1, 2, 3, 4, 5});
        put(s, "BNWALO", {7, 1, 2, 0, 1, 5, 6});
        EXPECT_EQ(recio::close(kUnitA), 0);
        good_f = brx::test::read_file(p);
    }
    std::string good_u = urec("IRECSIZE" + floats({2, 1024, 0, 0})) + urec("HIERARCH" + floats({6, 1, 2, 3})) +
                         urec(floats({4, 5})) + urec("GNODE   " + floats({1, 2, 3, 4})) +
                         urec("        " + floats({5, 6, 7, 8}));
    // The fixed seed gives the same bytes in each run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition.
    unsigned seed = 12345;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0xff;
    };
    auto run = [&](const std::string& bytes, bool formatted) {
        const std::string p = dir.file("bad");
        brx::test::write_file(p, bytes);
        ResultFileSlot s = open_slot(kUnitA, p, formatted, false);
        s.IRECSZ = 0;
        seqif::reset_seq_io();
        // The reader is told of 32 words; the last 8 are a guard that must still hold -7 after
        // each call.
        std::vector<float> v(40, -7.0f);
        FixedText name(8);
        int k = 0;
        // Reaching 200 calls without a stopping status counts as a hang and fails the check after
        // the loop.
        for (; k < 200; ++k) {
            int nw = 0, maxnw = 32;
            const int st = seqif::read_next(1, s, 0, hooks(), name, nw, v, maxnw);
            ASSERT_LE(maxnw, 32);
            ASSERT_TRUE(std::all_of(v.begin() + 32, v.end(), [](float x) { return x == -7.0f; }));
            if (st < 0 || st == 7301 || st == 7302 || st == 7354) break;
        }
        EXPECT_LT(k, 200);
        EXPECT_EQ(recio::close(kUnitA), 0);
    };
    // Both loops begin with an empty file. The text is cut at each seventh byte; as 7 doesn't
    // divide the 73 bytes of a full line, the cuts fall in different columns.
    for (std::size_t cut = 0; cut < good_f.size(); cut += 7) run(good_f.substr(0, cut), true);
    for (std::size_t cut = 0; cut < good_u.size(); ++cut) run(good_u.substr(0, cut), false);
    for (int t = 0; t < 40; ++t) {
        // The 80 bytes of text are the TEXT header line of 73 and 7 characters of its text line.
        // The 32 bytes are the complete IRECSIZE record, 4 + 24 + 4, so the random part begins at
        // a record marker.
        std::string f = good_f.substr(0, 80), u = good_u.substr(0, 32);
        for (int j = 0; j < 120; ++j) {
            // About one character in three is a line end; the others come from the 20 characters
            // that numbers and a GNODE name are made of, so some lines get past the first checks.
            f += static_cast<char>(rnd() % 3 == 0 ? '\n' : " 0123456789.E+-GNODE"[rnd() % 20]);
            u += static_cast<char>(rnd());
        }
        run(f, true);
        run(u, false);
    }
}

}  // namespace
}  // namespace brx::seqtest
