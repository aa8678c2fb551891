// The read point of a formatted unit: where it stands, moved there again
// after lines were read elsewhere, and the serial that tells a reader
// holding a point that the unit was written or opened anew since.
#include <gtest/gtest.h>

#include <unistd.h>
#include <string>

#include "platform/recio.h"
#include "tests/support/test_support.h"

namespace brx::recio {
namespace {

class ReadPoint_ : public ::testing::Test {
protected:
    void SetUp() override { reset_platform(); }
    void TearDown() override { reset_platform(); }
    test::TempDir dir;
    std::string f = dir.file("f.txt");
};

TEST_F(ReadPoint_, MovedToAPointTheUnitReadsOnFromThereWithItsLineNumber) {
    test::write_file(f, "one\ntwo\r\nthree\nfour");
    ASSERT_EQ(open(20, {.file = f, .status = OpenStatus::Old}), 0);
    ReadPoint start;
    ASSERT_EQ(read_point(20, start), 0);
    EXPECT_EQ(start.offset, 0);
    EXPECT_EQ(start.line_no, 0);
    std::string l;
    ASSERT_EQ(read_line(20, l), 0);
    ReadPoint after_one;
    ASSERT_EQ(read_point(20, after_one), 0);
    EXPECT_EQ(after_one.offset, 4);
    EXPECT_EQ(after_one.line_no, 1);
    EXPECT_EQ(after_one.serial, start.serial);  // reading changes nothing
    // A point further on (as a reader that read the lines itself gives it).
    ASSERT_EQ(move_to(20, {.offset = 9, .line_no = 2, .serial = start.serial}), 0);
    ASSERT_EQ(read_line(20, l), 0);
    EXPECT_EQ(l, "three");
    EXPECT_EQ(line_number(20), 3);
    ASSERT_EQ(read_line(20, l), 0);
    EXPECT_EQ(l, "four");
    EXPECT_EQ(read_line(20, l), kEndOfFile);
    // Back again.
    ASSERT_EQ(move_to(20, after_one), 0);
    ASSERT_EQ(read_line(20, l), 0);
    EXPECT_EQ(l, "two");
    EXPECT_EQ(line_number(20), 2);
}

TEST_F(ReadPoint_, AWriteOrANewOpenChangesTheSerialAndRefusesOldPoints) {
    test::write_file(f, "one\ntwo\n");
    ASSERT_EQ(open(20, {.file = f, .status = OpenStatus::Old}), 0);
    ReadPoint first, now;
    ASSERT_EQ(read_point(20, first), 0);
    ASSERT_EQ(write_line(20, "zero"), 0);  // the file now ends after this line
    ASSERT_EQ(read_point(20, now), 0);
    EXPECT_NE(now.serial, first.serial);
    EXPECT_EQ(move_to(20, first), kMixedAccess);
    ASSERT_EQ(close(20), 0);
    // Closed: no point at all; reopened: a serial never seen before.
    EXPECT_EQ(read_point(20, now), kOpenRequired);
    EXPECT_EQ(duplicate_descriptor(20), -1);
    reset_platform();
    ASSERT_EQ(open(20, {.file = f, .status = OpenStatus::Old}), 0);
    ReadPoint again;
    ASSERT_EQ(read_point(20, again), 0);
    EXPECT_NE(again.serial, first.serial);
    EXPECT_NE(again.serial, now.serial);
    ASSERT_EQ(endfile(20), 0);  // ending the file is a change too
    ReadPoint ended;
    ASSERT_EQ(read_point(20, ended), 0);
    EXPECT_NE(ended.serial, again.serial);
}

// A held position: the unit stands at the point the holder keeps for the
// next use, which ends the hold; so do a close and a reset.
TEST_F(ReadPoint_, AHeldPositionIsWhereTheNextUseFindsTheUnit) {
    test::write_file(f, "one\ntwo\nthree\nfour\n");
    ASSERT_EQ(open(20, {.file = f, .status = OpenStatus::Old}), 0);
    ReadPoint p;
    ASSERT_EQ(read_point(20, p), 0);
    bool released = true;
    ASSERT_EQ(hold_position(20, &p, &released), 0);
    EXPECT_FALSE(released);
    // The holder reads two lines on its own and keeps its point.
    p.offset = 8;
    p.line_no = 2;
    EXPECT_FALSE(released);
    EXPECT_EQ(line_number(20), 2);  // the use sees the held point
    EXPECT_TRUE(released);
    std::string l;
    ASSERT_EQ(read_line(20, l), 0);
    EXPECT_EQ(l, "three");
    // Held again, then let go by the holder: the unit at the point.
    ASSERT_EQ(read_point(20, p), 0);
    ASSERT_EQ(hold_position(20, &p, &released), 0);
    p.offset = 19;
    p.line_no = 4;
    release_position(20);
    EXPECT_TRUE(released);
    EXPECT_EQ(read_line(20, l), kEndOfFile);
    // A hold for another serial is refused; a close and a reset end a hold.
    ReadPoint other = p;
    ++other.serial;
    EXPECT_EQ(hold_position(20, &other, &released), kMixedAccess);
    ASSERT_EQ(rewind(20), 0);
    ASSERT_EQ(read_point(20, p), 0);
    ASSERT_EQ(hold_position(20, &p, &released), 0);
    ASSERT_EQ(close(20), 0);
    EXPECT_TRUE(released);
    ASSERT_EQ(open(20, {.file = f, .status = OpenStatus::Old}), 0);
    ASSERT_EQ(read_point(20, p), 0);
    ASSERT_EQ(hold_position(20, &p, &released), 0);
    reset_platform();
    EXPECT_TRUE(released);
}

TEST_F(ReadPoint_, OnlyFormattedSequentialFilesHaveOne) {
    test::write_file(f, "x\n");
    ReadPoint p;
    ASSERT_EQ(open(21, {.file = f, .status = OpenStatus::Old, .form = Form::Unformatted}), 0);
    EXPECT_EQ(read_point(21, p), kMixedAccess);
    EXPECT_EQ(duplicate_descriptor(21), -1);
    ASSERT_EQ(close(21), 0);
    EXPECT_EQ(read_point(5, p), kMixedAccess);  // standard input: no positions
    // A descriptor of its own on the file, far from the low numbers.
    ASSERT_EQ(open(22, {.file = f, .status = OpenStatus::Old}), 0);
    const int fd = duplicate_descriptor(22);
    ASSERT_GE(fd, 0);
    EXPECT_GE(fd, 512);
    char c = 0;
    EXPECT_EQ(::pread(fd, &c, 1, 0), 1);
    EXPECT_EQ(c, 'x');
    ::close(fd);
}

}  // namespace
}  // namespace brx::recio
