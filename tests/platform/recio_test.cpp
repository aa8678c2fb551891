/*
 * Checks the unit-based file layer by comparing returned statuses, records read back and the exact
 * bytes on disk. A typical test opens a numbered unit on the fixture's file, writes or reads
 * through it, closes it, and then looks at the file with plain helpers that bypass the units.
 * Units live in state shared by the whole process, so the fixture resets it around each test.
 * Tests that lower the process's file size limit run in a child and report through its exit code.
 * The last two tests need no unit and check the status tables alone.
 */
#include "platform/recio.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace brx::recio {
namespace {

// The copy is skipped for an empty view because memcpy must not be given a null pointer even for
// zero bytes, and both data() calls may return null then. An empty vector is how the tests write a
// record of length zero.
std::vector<std::byte> bytes(std::string_view s) {
    std::vector<std::byte> v(s.size());
    if (!s.empty()) std::memcpy(v.data(), s.data(), s.size());
    return v;
}

// The length comes from the vector, not from a terminator, so zero bytes inside a record survive
// and a padded record can be compared with all its padding.
std::string text(const std::vector<std::byte>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size());
}

// Resets on both sides because a failing ASSERT leaves a test with its units still open; without
// it the next test would meet occupied unit numbers. The file name is built from the folder, so
// dir has to stay declared before f.
class Recio : public ::testing::Test {
protected:
    void SetUp() override { reset_platform(); }
    void TearDown() override { reset_platform(); }
    test::TempDir dir;
    std::string f = dir.file("f.dat");

    // Starts at the unit's present position, not at the top, so a caller that has just written
    // must rewind first. The status that ends the loop is checked too: a read error would
    // otherwise pass for a short file.
    std::vector<std::string> read_all_lines(int unit) {
        std::vector<std::string> lines;
        std::string line;
        int st;
        while ((st = read_line(unit, line)) == 0) lines.push_back(line);
        EXPECT_EQ(st, kEndOfFile);
        return lines;
    }
};

// A record is stored as a 4-byte length, the data, and the same length again. "abc" therefore
// takes 4 + 3 + 4 = 11 bytes and an empty record 8 zero bytes, which look alike in both byte
// orders.
TEST_F(Recio, UnformattedFramingBytes) {
    struct Case {
        bool other_order;
        std::string expected;
    };
    // The size 11 is given because the literal holds zero bytes; built from the pointer alone, the
    // string would stop after the first byte.
    const std::string abc_native("\x03\0\0\0abc\x03\0\0\0", 11);
    // The literal is split before "abc" since a, b and c are hex digits: written in one piece, the
    // \x escape would swallow them.
    const std::string abc_other("\0\0\0\x03" "abc" "\0\0\0\x03", 11);
    for (const Case& c : {Case{false, abc_native + std::string(8, '\0')},
                          Case{true, abc_other + std::string(8, '\0')}}) {
        SCOPED_TRACE(c.other_order);
        ASSERT_EQ(open(20, {.file = f, .status = OpenStatus::Replace, .form = Form::Unformatted,
                            .other_byte_order = c.other_order}),
                  0);
        EXPECT_EQ(write_record(20, bytes("abc")), 0);
        EXPECT_EQ(write_record(20, {}), 0);
        EXPECT_EQ(close(20), 0);
        EXPECT_EQ(test::read_file(f), c.expected);

        // This open says nothing of the byte order, so reading the swapped file depends on the
        // probe and the call that sets the order.
        ASSERT_EQ(open(20, {.file = f, .status = OpenStatus::Old, .form = Form::Unformatted,
                            .action = Action::Read}),
                  0);
        // Begins with the wrong answer, so the check below passes only if the probe really stores
        // its finding.
        bool swapped = !c.other_order;
        EXPECT_EQ(probe_record_order(20, swapped), 0);
        EXPECT_EQ(swapped, c.other_order);
        EXPECT_EQ(set_other_byte_order(20, swapped), 0);
        std::vector<std::byte> rec;
        // The probe left the position alone: the first record is still the next one to be read.
        EXPECT_EQ(read_record(20, rec), 0);
        EXPECT_EQ(text(rec), "abc");
        EXPECT_EQ(read_record(20, rec), 0);
        EXPECT_TRUE(rec.empty());
        EXPECT_EQ(read_record(20, rec), kEndOfFile);
        EXPECT_EQ(close(20), 0);
    }
}

TEST_F(Recio, FormattedLinesAsRead) {
    struct Case {
        std::string contents;
        std::vector<std::string> lines;
    };
    const std::string long_line(300000, 'x');  // longer than one buffer
    // A CR is dropped only straight before an LF, so the one in "in\rside" stays in the line. An
    // empty file has no lines while a lone LF makes one empty line, and text after the last LF
    // counts as a line of its own.
    const Case cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nlast", {"a", "last"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"in\rside\n", {"in\rside"}},
        {long_line + "\nz", {long_line, "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents.substr(0, 20));
        test::write_file(f, c.contents);
        ASSERT_EQ(open(21, {.file = f, .status = OpenStatus::Old, .action = Action::Read}), 0);
        EXPECT_EQ(read_all_lines(21), c.lines);
        std::string line;
        // Reading again at the end gives the same status; the end does not turn into another error
        // on the second try.
        EXPECT_EQ(read_line(21, line), kEndOfFile);
        EXPECT_EQ(close(21), 0);
    }
}

// Lines of at most MOST characters: a longer one is refused once its first
// MOST + 2 bytes are seen (never read whole), the line number names it; a
// CR before the LF does not count, in a buffer's last bytes or not.
// Lines read in place where the buffer holds them whole, by read_line
// elsewhere, are the lines read_line alone gives, with the same numbers:
// lines of every length across many buffer ends, CR LF and LF ends, a CR
// inside a line, a last line without its end.
TEST_F(Recio, LinesReadInPlaceAreTheLinesReadLineGives) {
    std::string contents;
    std::vector<std::string> expected;
    // Runs until the text exceeds three buffers of 262144 bytes. Lengths jump about between 0 and
    // 3000: k = 1 gives 7919 % 3001 = 1917, k = 2 gives 15838 % 3001 = 833. Line ends thus fall at
    // many different places relative to the buffer's ends.
    for (int k = 0; contents.size() < 3 * 256 * 1024 + 5000; ++k) {
        std::string line(static_cast<std::size_t>((k * 7919) % 3001), static_cast<char>('a' + k % 26));
        // The CR replaces a character, so the length is unchanged. For k = 5 the line has 582
        // characters and the CR stands at index 291, where it must be kept as data.
        if (k % 5 == 0 && !line.empty()) line[line.size() / 2] = '\r';
        expected.push_back(line);
        contents += line + (k % 3 == 0 ? "\r\n" : "\n");
    }
    contents += "last";
    expected.push_back("last");
    test::write_file(f, contents);
    ASSERT_EQ(open(20, {.file = f, .status = OpenStatus::Old, .action = Action::Read}), 0);
    std::vector<std::string> got;
    int in_place = 0, copied = 0;
    for (;;) {
        std::string_view view;
        // A false result consumes nothing: read_line then has to deliver the very line that could
        // not be had in place. False also covers the end of the file, which is why the end is
        // recognised from read_line's status and not here.
        if (read_line_in_place(20, view)) {
            ++in_place;
            // The view is copied into a string at once, so the collected lines do not depend on
            // what later reads do to the unit's buffer.
            got.emplace_back(view);
        } else {
            std::string line;
            const int st = read_line(20, line);
            if (st == kEndOfFile) break;
            ASSERT_EQ(st, 0);
            ++copied;
            got.push_back(line);
        }
        // Both ways of reading must advance the same counter, so the number is compared after each
        // line and not just at the end.
        ASSERT_EQ(line_number(20), static_cast<std::int64_t>(got.size()));
    }
    EXPECT_EQ(got, expected);
    // Guards against a version that always declines to read in place: the lines would still be
    // right, but the short way would go unused.
    EXPECT_GT(in_place, copied);
    EXPECT_GE(copied, 3);  // the lines across the buffer's ends, and the first
    std::string_view view;
    EXPECT_FALSE(read_line_in_place(20, view));
    EXPECT_EQ(close(20), 0);
    // Nothing is read in place from a unit that is not open or not formatted.
    EXPECT_FALSE(read_line_in_place(20, view));
    ASSERT_EQ(open(21, {.file = f, .status = OpenStatus::Old, .form = Form::Unformatted, .action = Action::Read}), 0);
    EXPECT_FALSE(read_line_in_place(21, view));
    EXPECT_EQ(close(21), 0);
}

TEST_F(Recio, BoundedLinesRefuseALongerLineAtOnce) {
    struct Case {
        std::string contents;
        std::vector<std::string> good;  // the lines read before the refusal (or all)
        bool refused;
    };
    const std::string c80(80, 'c'), c81(81, 'c');
    // 3145728 bytes, twelve buffers long. Together with the bound on the returned text below, it
    // shows that an overlong line is cut off early instead of being gathered whole.
    const std::string huge(3 << 20, 'h');  // beyond the unit's buffer
    // With a limit of 80, one CR before the LF is part of the line end, so 80 characters plus CR
    // LF pass. In "\r\r\n" the first CR is data and makes the 81st character. An overlong last
    // line is refused even without its LF.
    const Case cases[] = {
        {c80 + "\n" + c80 + "\r\nz", {c80, c80, "z"}, false},
        {"a\n" + c81 + "\nz\n", {"a"}, true},
        {"a\n" + c80 + "\r\r\n", {"a"}, true},
        {"a\n" + c81, {"a"}, true},
        {"a\n" + huge + "\nz\n", {"a"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents.substr(0, 100));
        test::write_file(f, c.contents);
        ASSERT_EQ(open(21, {.file = f, .status = OpenStatus::Old, .action = Action::Read}), 0);
        std::vector<std::string> got;
        std::string line;
        int st = 0;
        while ((st = read_line(21, line, 80)) == 0) got.push_back(line);
        EXPECT_EQ(got, c.good);
        if (c.refused) {
            EXPECT_EQ(st, kInputRecordTooLong);
            // 82 is the limit of 80 plus room for a CR and an LF, the most that must be seen
            // before the line is known to be too long.
            EXPECT_LE(line.size(), 82u);
            // The refused line is already counted: one good line before it gives number 2, so a
            // message can name the offending line.
            EXPECT_EQ(line_number(21), static_cast<std::int64_t>(c.good.size()) + 1);
        } else {
            EXPECT_EQ(st, kEndOfFile);
        }
        EXPECT_EQ(close(21), 0);
    }
    // A card whose CR or LF is the first byte of the unit's next buffer.
    constexpr std::size_t kBuffer = std::size_t{1} << 18;
    // The card starts at offset "at". With 80 characters its CR falls on offset 262144, the first
    // byte of the second buffer, for kBuffer - 80; for kBuffer - 81 the LF falls there; for
    // kBuffer - 82 the LF is the last byte of the first buffer. The 81-character card shifts each
    // by one.
    for (const std::size_t at : {kBuffer - 80, kBuffer - 81, kBuffer - 82}) {
        for (const bool too_long : {false, true}) {
            SCOPED_TRACE(testing::Message() << at << too_long);
            std::string contents;
            std::vector<std::string> lines;
            // Filler lines take 71 bytes each. Stopping while 1 to 71 bytes remain leaves room for
            // one last line with its LF, so the subtraction below cannot wrap. For at = 262064,
            // 3691 lines fill 262061 bytes and the last line is "gg".
            while (contents.size() + 72 <= at) {
                lines.push_back(std::string(70, 'f'));
                contents += lines.back() + "\n";
            }
            lines.push_back(std::string(at - contents.size() - 1, 'g'));
            contents += lines.back() + "\n";
            ASSERT_EQ(contents.size(), at);
            const std::string card = too_long ? c81 : c80;
            test::write_file(f, contents + card + "\r\nz\n");
            ASSERT_EQ(open(21, {.file = f, .status = OpenStatus::Old, .action = Action::Read}), 0);
            std::vector<std::string> got;
            std::string line;
            int st = 0;
            while ((st = read_line(21, line, 80)) == 0) got.push_back(line);
            // A refused card ends the reading, so neither it nor the "z" after it may appear among
            // the lines.
            if (!too_long) lines.insert(lines.end(), {card, "z"});
            EXPECT_EQ(got, lines);
            EXPECT_EQ(st, too_long ? kInputRecordTooLong : kEndOfFile);
            EXPECT_EQ(close(21), 0);
        }
    }
}

// write_partial leaves the line open and the following write_line continues it, adding the single
// LF. The leading blank is kept as an ordinary character.
TEST_F(Recio, FormattedWriteEndsLinesWithLf) {
    ASSERT_EQ(open(22, {.file = f, .status = OpenStatus::New}), 0);
    EXPECT_EQ(write_partial(22, " PROMPT>"), 0);
    EXPECT_EQ(write_line(22, "typed"), 0);
    EXPECT_EQ(write_line(22, ""), 0);
    EXPECT_EQ(close(22), 0);
    EXPECT_EQ(test::read_file(f), " PROMPT>typed\n\n");
}

TEST_F(Recio, BackspaceFormatted) {
    struct Case {
        std::string contents;
        int reads;              // lines read before the backspace (EOF included)
        int backspaces;
        std::string next;       // the line read after
    };
    // A backspace at the start of the file succeeds and stays there, so no reads and one backspace
    // still give "a". An unfinished last line counts as a line: after reading "c", one backspace
    // returns to its start, and a second goes on to "b".
    const Case cases[] = {
        {"a\nb\nc\n", 2, 1, "b"},
        {"a\nb\nc\n", 2, 2, "a"},
        {"a\nb\nc\n", 1, 1, "a"},
        {"a\nb\nc\n", 0, 1, "a"},
        {"a\r\nb\r\nc", 3, 1, "c"},   // last line without its end
        {"a\r\nb\r\nc", 3, 2, "b"},
        {"a\n\nc\n", 2, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents + " reads " + std::to_string(c.reads));
        test::write_file(f, c.contents);
        ASSERT_EQ(open(23, {.file = f, .status = OpenStatus::Old, .action = Action::Read}), 0);
        std::string line;
        for (int i = 0; i < c.reads; ++i) ASSERT_EQ(read_line(23, line), 0);
        for (int i = 0; i < c.backspaces; ++i) ASSERT_EQ(backspace(23), 0);
        EXPECT_EQ(read_line(23, line), 0);
        EXPECT_EQ(line, c.next);
        EXPECT_EQ(close(23), 0);
    }
}

TEST_F(Recio, BackspaceAfterEndThenWriteAppends) {
    for (const std::string contents : {"a\nb\n", "a\nb"}) {
        SCOPED_TRACE(contents);
        test::write_file(f, contents);
        ASSERT_EQ(open(23, {.file = f, .status = OpenStatus::Old}), 0);
        std::string line;
        while (read_line(23, line) == 0) {
        }
        // Having read the end, the unit stands behind it, and this first backspace goes back over
        // the end alone, not over "b". That is what makes the next write append. For "a\nb" the
        // write also supplies the LF the last line lacked.
        EXPECT_EQ(backspace(23), 0);
        EXPECT_EQ(write_line(23, "c"), 0);
        EXPECT_EQ(close(23), 0);
        EXPECT_EQ(test::read_file(f), "a\nb\nc\n");
    }
}

TEST_F(Recio, BackspaceUnformatted) {
    ASSERT_EQ(open(24, {.file = f, .status = OpenStatus::New, .form = Form::Unformatted}), 0);
    for (std::string_view r : {"one", "", "three"}) ASSERT_EQ(write_record(24, bytes(r)), 0);
    // Straight after writing: back over the last record written.
    EXPECT_EQ(backspace(24), 0);
    std::vector<std::byte> rec;
    // Reading works directly after writing and backspacing, with no flush, rewind or reopen in
    // between, so the record must be found even if it had not yet reached the file.
    EXPECT_EQ(read_record(24, rec), 0);
    EXPECT_EQ(text(rec), "three");
    EXPECT_EQ(rewind(24), 0);
    ASSERT_EQ(read_record(24, rec), 0);
    ASSERT_EQ(read_record(24, rec), 0);
    // The unit stands behind the second record. This step goes back over the empty record, 8 bytes
    // of markers without data, and the next one over "one", 11 bytes.
    EXPECT_EQ(backspace(24), 0);
    EXPECT_EQ(backspace(24), 0);
    EXPECT_EQ(read_record(24, rec), 0);
    EXPECT_EQ(text(rec), "one");
    EXPECT_EQ(close(24), 0);
}

// Short records read one after another across the unit's buffer ends, a
// damaged one among them refused where it stands, and backspaces and reads
// after records taken whole from the buffer.
TEST_F(Recio, ShortRecordsAcrossBufferEnds) {
    constexpr int kRecords = 60000;  // about 2.6 MB: several buffers
    // Lengths run from 0 to 82 and letters through 23 values. As 83 and 23 share no factor, the
    // same record comes back only after 1909 others, so a reader that slips by a record is caught
    // by the comparison.
    const auto record = [](int i) { return std::string(static_cast<std::size_t>(i % 83), char('A' + i % 23)); };
    std::string file;
    for (int i = 0; i < kRecords; ++i) {
        const std::string r = record(i);
        const auto n = static_cast<std::uint32_t>(r.size());
        // Record 40000's closing marker is damaged.
        const std::uint32_t closing = i == 40000 ? n + 1 : n;
        file.append(reinterpret_cast<const char*>(&n), 4).append(r).append(reinterpret_cast<const char*>(&closing), 4);
    }
    test::write_file(f, file);
    ASSERT_EQ(open(27, {.file = f, .status = OpenStatus::Old, .form = Form::Unformatted, .action = Action::Read}), 0);
    std::vector<std::byte> rec;
    for (int i = 0; i < 40000; ++i) {
        ASSERT_EQ(read_record(27, rec), 0) << i;
        ASSERT_EQ(text(rec), record(i)) << i;
        // Happens at records 0, 9973, 19946, 29919 and 39892, so stepping back is tried at several
        // depths of the file, the first time over an empty record.
        if (i % 9973 == 0) {
            // Back over it and read it again.
            ASSERT_EQ(backspace(27), 0);
            ASSERT_EQ(read_record(27, rec), 0);
            ASSERT_EQ(text(rec), record(i)) << i;
        }
    }
    EXPECT_EQ(read_record(27, rec), kBadUnformatted);
    EXPECT_EQ(read_record(27, rec), kBadUnformatted);  // still before it
    // The failed reads left the unit in front of record 40000, so one backspace reaches the start
    // of record 39999. Had they moved into the damaged record, this step would land elsewhere.
    ASSERT_EQ(backspace(27), 0);
    ASSERT_EQ(read_record(27, rec), 0);
    EXPECT_EQ(text(rec), record(39999));
    EXPECT_EQ(close(27), 0);
}

TEST_F(Recio, SequentialWriteEndsTheFile) {
    test::write_file(f, "a\nb\nc\n");
    ASSERT_EQ(open(25, {.file = f, .status = OpenStatus::Old}), 0);
    std::string line;
    ASSERT_EQ(read_line(25, line), 0);
    // A sequential write makes its line the last of the file: "X" takes the place of "b", and "c"
    // is gone as well. The reads after the rewind see this before the unit is closed.
    EXPECT_EQ(write_line(25, "X"), 0);
    EXPECT_EQ(rewind(25), 0);
    EXPECT_EQ(read_all_lines(25), (std::vector<std::string>{"a", "X"}));
    EXPECT_EQ(close(25), 0);
    EXPECT_EQ(test::read_file(f), "a\nX\n");
}

TEST_F(Recio, EndfileCutsAtThePosition) {
    test::write_file(f, "a\nb\nc\n");
    ASSERT_EQ(open(25, {.file = f, .status = OpenStatus::Old}), 0);
    std::string line;
    ASSERT_EQ(read_line(25, line), 0);
    // The cut is made where the reader stands, after "a". Lines beyond that point must not come
    // back from anything the unit read ahead, hence the read that expects the end.
    EXPECT_EQ(endfile(25), 0);
    EXPECT_EQ(read_line(25, line), kEndOfFile);
    EXPECT_EQ(close(25), 0);
    EXPECT_EQ(test::read_file(f), "a\n");
}

TEST_F(Recio, AppendPositionsAtTheEnd) {
    // When the old text lacks its final LF, appending must add it first; otherwise the file would
    // hold "oldnew" as one line.
    for (const std::string contents : {"old\n", "old"}) {
        test::write_file(f, contents);
        ASSERT_EQ(open(26, {.file = f, .status = OpenStatus::Old, .position = Position::Append}), 0);
        EXPECT_EQ(write_line(26, "new"), 0);
        EXPECT_EQ(close(26), 0);
        EXPECT_EQ(test::read_file(f), "old\nnew\n");
    }
}

TEST_F(Recio, DirectAccessRecords) {
    // Record n starts at byte (n - 1) * 8, so record 3 covers bytes 16 to 23. Record 2 is never
    // written and reads as zeros in the finished file.
    const OpenSpec spec{.file = f, .status = OpenStatus::Unknown, .form = Form::Unformatted,
                        .access = Access::Direct, .recl = 8};
    ASSERT_EQ(open(27, spec), 0);
    EXPECT_EQ(write_direct(27, 3, bytes("CCCCCCCC")), 0);
    // Writing record 1 after record 3 leaves the later one in place; unlike a sequential write, a
    // direct one does not end the file.
    EXPECT_EQ(write_direct(27, 1, bytes("AAAA")), 0);  // padded with zeros
    std::vector<std::byte> rec(8);
    EXPECT_EQ(read_direct(27, 3, rec), 0);
    EXPECT_EQ(text(rec), "CCCCCCCC");
    EXPECT_EQ(close(27), 0);
    EXPECT_EQ(test::read_file(f), std::string("AAAA\0\0\0\0", 8) + std::string(8, '\0') + "CCCCCCCC");

    ASSERT_EQ(open(27, spec), 0);
    EXPECT_EQ(read_direct(27, 1, rec), 0);
    EXPECT_EQ(text(rec), std::string("AAAA\0\0\0\0", 8));
    // The file holds 24 bytes, so record 4 would begin right at its end and does not exist. Record
    // numbers start at 1, which makes 0 a different error.
    EXPECT_EQ(read_direct(27, 4, rec), kNonExistentRecord);
    EXPECT_EQ(read_direct(27, 0, rec), kRecordOutsideRange);
    // Short data is padded, but nine bytes do not fit a record of eight and are refused rather
    // than cut.
    EXPECT_EQ(write_direct(27, 1, bytes("123456789")), kInconsistentRecordLength);
    std::string line;
    EXPECT_EQ(read_line(27, line), kMixedAccess);
    EXPECT_EQ(backspace(27), kMixedAccess);
    EXPECT_EQ(close(27), 0);

    EXPECT_EQ(open(27, {.file = f, .access = Access::Direct}), kKeywordValueError);  // no recl
}

TEST_F(Recio, RefusalsOnUnitsNotFitForTheCall) {
    test::write_file(f, "keep\n");
    ASSERT_EQ(open(28, {.file = f, .status = OpenStatus::Old, .action = Action::Read}), 0);
    std::vector<std::byte> rec;
    std::string line;
    EXPECT_EQ(write_line(28, "x"), kWriteToReadOnly);
    EXPECT_EQ(write_partial(28, "x"), kWriteToReadOnly);
    EXPECT_EQ(endfile(28), kWriteToReadOnly);
    // The unit is both read-only and formatted; being read-only is reported first. The read of a
    // record in the next step gets the other answer, since there only the form is wrong.
    EXPECT_EQ(write_record(28, bytes("x")), kWriteToReadOnly);
    EXPECT_EQ(read_record(28, rec), kMixedAccess);
    // After all these refusals the first line is still there to be read: a refused call does not
    // move the unit.
    EXPECT_EQ(read_line(28, line), 0);
    EXPECT_EQ(close(28), 0);
    EXPECT_EQ(test::read_file(f), "keep\n");

    // A unit with nothing open: every call refused, no file made anywhere.
    test::TempDir cwd(true);
    EXPECT_EQ(write_line(77, "x"), kOpenRequired);
    EXPECT_EQ(write_partial(77, "x"), kOpenRequired);
    EXPECT_EQ(read_line(77, line), kOpenRequired);
    EXPECT_EQ(write_record(77, bytes("x")), kOpenRequired);
    EXPECT_EQ(read_record(77, rec), kOpenRequired);
    EXPECT_EQ(rewind(77), kOpenRequired);
    EXPECT_EQ(backspace(77), kOpenRequired);
    EXPECT_EQ(endfile(77), kOpenRequired);
    EXPECT_EQ(flush(77), kOpenRequired);
    // Closing a unit that has nothing open is no error, so callers may close without asking first.
    EXPECT_EQ(close(77), 0);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    EXPECT_EQ(open(0, {.file = f}), kInvalidUnit);
}

TEST_F(Recio, OpenStatusWords) {
    struct Case {
        std::string existing;  // "-" = no file
        OpenStatus status;
        Action action;
        int expected;
        std::string after;  // contents after open + close, "-" = no file
    };
    // Unknown keeps an existing file and creates a missing one, except under Read, where a missing
    // file is an error. Replace together with Read is refused before the file is touched, so its
    // contents stay.
    const Case cases[] = {
        {"-", OpenStatus::Old, Action::ReadWrite, kFileNotFound, "-"},
        {"x\n", OpenStatus::Old, Action::ReadWrite, 0, "x\n"},
        {"-", OpenStatus::New, Action::ReadWrite, 0, ""},
        {"x\n", OpenStatus::New, Action::ReadWrite, kFileExists, "x\n"},
        {"-", OpenStatus::Unknown, Action::ReadWrite, 0, ""},
        {"x\n", OpenStatus::Unknown, Action::ReadWrite, 0, "x\n"},
        {"-", OpenStatus::Unknown, Action::Read, kFileNotFound, "-"},
        {"x\n", OpenStatus::Replace, Action::ReadWrite, 0, ""},
        {"x\n", OpenStatus::Replace, Action::Read, kKeywordValueError, "x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.status) << " on " << c.existing);
        std::filesystem::remove(f);
        if (c.existing != "-") test::write_file(f, c.existing);
        EXPECT_EQ(open(29, {.file = f, .status = c.status, .action = c.action}), c.expected);
        EXPECT_EQ(is_open(29), c.expected == 0);
        // Holds for the refused opens too, which leave nothing on the unit to close.
        EXPECT_EQ(close(29), 0);
        if (c.after == "-")
            EXPECT_FALSE(std::filesystem::exists(f));
        else
            EXPECT_EQ(test::read_file(f), c.after);
    }
}

TEST_F(Recio, ReadOnlyFileOpensReadOnlyUnderDefaultAction) {
    // Root is not bound by permission bits, so the refusal expected below would not occur.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes any file";
    test::write_file(f, "x\n");
    std::filesystem::permissions(f, std::filesystem::perms::owner_read);
    // Without an action in the spec the open is not quietly reduced to reading; Action::Default
    // has to be asked for to get the read-only fallback.
    EXPECT_EQ(open(30, {.file = f, .status = OpenStatus::Old}), kAccessNotAllowed);
    ASSERT_EQ(open(30, {.file = f, .status = OpenStatus::Old, .action = Action::Default}), 0);
    UnitInfo info;
    ASSERT_TRUE(inquire(30, info));
    EXPECT_TRUE(info.read_only);
    EXPECT_EQ(write_line(30, "y"), kWriteToReadOnly);
    EXPECT_EQ(close(30), 0);
}

TEST_F(Recio, InquireByUnitAndFile) {
    ASSERT_EQ(open(31, {.file = f, .status = OpenStatus::New, .form = Form::Unformatted, .recl = 1024}), 0);
    EXPECT_TRUE(is_open(31));
    EXPECT_EQ(file_name(31), f);
    EXPECT_EQ(unit_of_file(dir.file(".") + "/f.dat"), 31);  // same file, other spelling
    // 0 can stand for "no unit" because open refuses 0 as a unit number.
    EXPECT_EQ(unit_of_file(dir.file("other")), 0);
    UnitInfo info;
    ASSERT_TRUE(inquire(31, info));
    EXPECT_EQ(info.form, Form::Unformatted);
    EXPECT_EQ(info.recl, 1024);
    EXPECT_FALSE(info.read_only);
    EXPECT_EQ(close(31), 0);
    EXPECT_FALSE(is_open(31));
    EXPECT_FALSE(inquire(31, info));
    EXPECT_EQ(unit_of_file(f), 0);
}

TEST_F(Recio, OneFileOnOneUnitUnlessAllRead) {
    test::write_file(f, "x\n");
    ASSERT_EQ(open(32, {.file = f, .status = OpenStatus::Old}), 0);
    // One unit that can write is enough for a conflict, even though the newcomer wants only to
    // read. Once both are opened for reading, the same pair is accepted.
    EXPECT_EQ(open(33, {.file = f, .status = OpenStatus::Old, .action = Action::Read}), kDuplicateFile);
    EXPECT_EQ(open(33, {.file = f, .status = OpenStatus::Replace}), kDuplicateFile);
    EXPECT_EQ(test::read_file(f), "x\n");  // the refused REPLACE emptied nothing
    EXPECT_EQ(close(32), 0);
    ASSERT_EQ(open(32, {.file = f, .status = OpenStatus::Old, .action = Action::Read}), 0);
    EXPECT_EQ(open(33, {.file = f, .status = OpenStatus::Old, .action = Action::Read}), 0);
    // Reopening a unit on the file it holds is no conflict.
    EXPECT_EQ(open(33, {.file = f, .status = OpenStatus::Old, .action = Action::Read}), 0);
}

TEST_F(Recio, CloseWithoutKeepDeletes) {
    ASSERT_EQ(open(34, {.file = f, .status = OpenStatus::New}), 0);
    EXPECT_EQ(write_line(34, "x"), 0);
    EXPECT_EQ(close(34, false), 0);
    EXPECT_FALSE(std::filesystem::exists(f));
}

TEST_F(Recio, ScratchFileIsPrivateAndLeavesNothing) {
    test::TempDir tmp;
    const char* old = std::getenv("TMPDIR");
    // Copied into a string because the pointer from getenv may become invalid when setenv changes
    // the variable.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    // The status is kept and asserted only after TMPDIR is put back; an ASSERT failing here would
    // leave the variable changed for the tests that follow.
    const int st = open(35, {.file = {}, .status = OpenStatus::Scratch, .form = Form::Unformatted});
    if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
    ASSERT_EQ(st, 0);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));  // no name anyone could reach
    EXPECT_EQ(file_name(35), "");
    EXPECT_EQ(write_record(35, bytes("scratch")), 0);
    EXPECT_EQ(rewind(35), 0);
    std::vector<std::byte> rec;
    EXPECT_EQ(read_record(35, rec), 0);
    EXPECT_EQ(text(rec), "scratch");
    EXPECT_EQ(close(35), 0);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST_F(Recio, DamagedRecordsAreRefusedAndNothingConsumed) {
    struct Case {
        std::string contents;
        int expected;
    };
    // Two kinds of damage are told apart: a file too short for what its marker promises ends
    // during the read, while a length that contradicts itself, such as 3 before and 4 after the
    // data, is bad. Neither is reported as a plain end of file.
    const Case cases[] = {
        {std::string("\x00\xca\x9a\x3b", 4) + "short", kEndDuringRead},   // marker far past the end
        {std::string("\x03\0\0\0abc\x04\0\0\0", 11), kBadUnformatted},     // markers disagree
        {std::string("\x03\0\0\0ab", 6), kEndDuringRead},                  // cut record
        {std::string("\x03\0", 2), kEndDuringRead},                        // cut marker
        {std::string("\xff\xff\xff\xff", 4), kBadUnformatted},            // negative length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        test::write_file(f, c.contents);
        ASSERT_EQ(open(36, {.file = f, .status = OpenStatus::Old, .form = Form::Unformatted,
                            .action = Action::Read}),
                  0);
        std::vector<std::byte> rec;
        EXPECT_EQ(read_record(36, rec), c.expected);
        EXPECT_EQ(read_record(36, rec), c.expected);  // still before the record
        bool swapped;
        // The probe must fail as well instead of settling on an order; only its status is looked
        // at, since the flag has no meaning then.
        EXPECT_NE(probe_record_order(36, swapped), 0);
        EXPECT_EQ(close(36), 0);
    }
}

TEST_F(Recio, LargeFilesRoundTrip) {
    // Many lines and records, some longer than the unit's buffer.
    constexpr int kLines = 50000;
    ASSERT_EQ(open(37, {.file = f, .status = OpenStatus::New}), 0);
    for (int i = 0; i < kLines; ++i) ASSERT_EQ(write_line(37, "line " + std::to_string(i)), 0);
    ASSERT_EQ(rewind(37), 0);
    std::string line;
    for (int i = 0; i < kLines; ++i) {
        ASSERT_EQ(read_line(37, line), 0);
        ASSERT_EQ(line, "line " + std::to_string(i));
    }
    EXPECT_EQ(read_line(37, line), kEndOfFile);
    EXPECT_EQ(close(37), 0);

    const std::string g = dir.file("g.dat");
    ASSERT_EQ(open(38, {.file = g, .status = OpenStatus::New, .form = Form::Unformatted}), 0);
    // Sizes sit around the buffer of 262144 bytes: 262140 fills it exactly together with the
    // 4-byte opening marker, 262144 fills it with data alone, and 700000 spans more than two. The
    // small and empty records between them show that the position is right after each large one.
    const std::size_t sizes[] = {1, 1000, 700000, 0, 262140, 262144, 5};
    for (std::size_t n : sizes) ASSERT_EQ(write_record(38, bytes(std::string(n, char('a' + n % 26)))), 0);
    ASSERT_EQ(rewind(38), 0);
    std::vector<std::byte> rec;
    for (std::size_t n : sizes) {
        ASSERT_EQ(read_record(38, rec), 0);
        ASSERT_EQ(text(rec), std::string(n, char('a' + n % 26)));
    }
    EXPECT_EQ(read_record(38, rec), kEndOfFile);
    EXPECT_EQ(close(38), 0);
}

TEST_F(Recio, StandardUnitsReturnAfterClose) {
    ASSERT_EQ(open(6, {.file = f, .status = OpenStatus::New}), 0);
    EXPECT_EQ(write_line(6, "to the file"), 0);
    EXPECT_EQ(close(6), 0);
    UnitInfo info;
    // For an ordinary unit inquire fails after the close; unit 6 falls back to its standard stream
    // and stays known.
    ASSERT_TRUE(inquire(6, info));
    EXPECT_TRUE(info.standard_stream);
    EXPECT_EQ(test::read_file(f), "to the file\n");
    // A failed open leaves the standard unit on its stream.
    EXPECT_EQ(open(6, {.file = dir.file("missing"), .status = OpenStatus::Old}), kFileNotFound);
    ASSERT_TRUE(inquire(6, info));
    EXPECT_TRUE(info.standard_stream);
}

TEST_F(Recio, EchoCopiesLines) {
    const std::string e = dir.file("echo.txt");
    const int fd = ::open(e.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(open(39, {.file = f, .status = OpenStatus::New}), 0);
    // From here on the unit's output goes to the descriptor as well, partial text and line ends
    // included. The -1 below stops the copying without touching the unit's own file, and the
    // descriptor remains the test's to close.
    set_echo(39, fd);
    EXPECT_EQ(write_partial(39, "> "), 0);
    EXPECT_EQ(write_line(39, "one"), 0);
    set_echo(39, -1);
    EXPECT_EQ(write_line(39, "two"), 0);
    EXPECT_EQ(close(39), 0);
    ::close(fd);
    EXPECT_EQ(test::read_file(e), "> one\n");
    EXPECT_EQ(test::read_file(f), "> one\ntwo\n");
}

// A file size limit in a child process stands for a full disk: the write
// error must come back as a status, at the latest from the close, and say
// that it is the limit (EFBIG), not the disk.
TEST_F(Recio, FullDiskGivesAnErrorStatus) {
    struct Case {
        Form form;
        bool close_only;  // write less than a buffer: only the close can tell
    };
    for (const Case& c : {Case{Form::Formatted, false}, Case{Form::Formatted, true},
                          Case{Form::Unformatted, false}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.form) << c.close_only);
        std::filesystem::remove(f);
        // Runs in a child because the limit holds for the whole process, and a lowered hard limit
        // cannot be raised again without privilege.
        const int code = test::exit_code_in_child([&] {
            // By default this signal ends the process. Ignored, it lets the write fail with EFBIG,
            // which is the error to be tested.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            int first = 0;
            if (open(40, {.file = f, .status = OpenStatus::New, .form = c.form})) return 1;
            const std::string line(100, 'x');
            // 60 lines of 101 bytes make 6060, above the limit of 4096 but far below a buffer, so
            // the error is first met at the close. 20000 lines make about 2 MB and overflow the
            // buffer many times, so a write meets it.
            const int count = c.close_only ? 60 : 20000;
            for (int i = 0; i < count && !first; ++i)
                first = c.form == Form::Formatted ? write_line(40, line) : write_record(40, bytes(line));
            if (c.close_only && first) return 2;  // must not fail before the close
            const int cst = close(40);
            // The earliest error counts; the status of the close matters only when all writes
            // seemed to succeed.
            if (!first) first = cst;
            return first == kFileSizeLimit ? 0 : 3;
        });
        EXPECT_EQ(code, 0);
    }
}

TEST_F(Recio, WriteErrorIsKeptUntilClose) {
    const int code = test::exit_code_in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        if (open(41, {.file = f, .status = OpenStatus::New})) return 1;
        const std::string big(300000, 'y');  // more than a buffer: written at once
        if (write_line(41, big) != kFileSizeLimit) return 2;
        // One character would fit into the buffer, so this refusal comes from the remembered error
        // and not from a new attempt that fails. Flush and close report the same status. The exit
        // codes 2 to 5 tell which step went wrong.
        if (write_line(41, "z") != kFileSizeLimit) return 3;
        if (flush(41) != kFileSizeLimit) return 4;
        return close(41) == kFileSizeLimit ? 0 : 5;
    });
    EXPECT_EQ(code, 0);
}

TEST(RecioStatus, Texts) {
    struct Case {
        int code;
        std::string text;
    };
    // Known codes are set right-aligned in six columns before the colon. A code without a text of
    // its own, 0 included, gets the system form with the number in seven columns.
    const Case cases[] = {
        {29, "    29:FILE NOT FOUND"},
        {600, "   600:ACCESS NOT ALLOWED"},
        {27, "    27:TOO MANY RECORDS IN I/O STATEMEMT"},
        {616, "   616:INVALID NUMBER IN INPUT"},
        {58, "OPERATING SYSTEM MESSAGE NO.:     58"},
        {0, "OPERATING SYSTEM MESSAGE NO.:      0"},
    };
    for (const Case& c : cases) {
        const std::string t = io_status_text(c.code);
        EXPECT_EQ(t.size(), 72u);
        // Blanks fill the text up to 72 characters, so a caller can rely on a fixed width.
        EXPECT_EQ(t, c.text + std::string(72 - c.text.size(), ' '));
    }
}

TEST(RecioStatus, ErrnoTable) {
    struct Case {
        int err;
        int code;
    };
    // A full disk and a used-up quota share one status, while EFBIG has its own; the tests with a
    // file size limit depend on that difference.
    for (const Case& c : {Case{ENOENT, kFileNotFound}, Case{EEXIST, kFileExists},
                          Case{EACCES, kAccessNotAllowed}, Case{ENOSPC, kNoSpace},
                          Case{EDQUOT, kNoSpace}, Case{EFBIG, kFileSizeLimit},
                          Case{EROFS, kReadOnlyOrLocked}, Case{EMFILE, kTooManyOpenFiles},
                          Case{ENAMETOOLONG, kFileNameError}}) {
        EXPECT_EQ(status_from_errno(c.err), c.code) << c.err;
    }
    // EIO has no fixed entry, so the second argument decides the result. When it is left out, the
    // failure is taken for one of an open.
    EXPECT_EQ(status_from_errno(EIO, kWriteError), kWriteError);
    EXPECT_EQ(status_from_errno(EIO), kOpenFailure);
}

}  // namespace
}  // namespace brx::recio
