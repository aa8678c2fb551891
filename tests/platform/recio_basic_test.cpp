/*
 * Drives one unit at a time through open, line writes, close and line reads, and checks both the
 * returned status and the bytes left on disk. Status 0 is success; each refusal is compared with
 * its own code.
 */
#include "platform/recio.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace brx::recio {
namespace {

TEST(RecioBasic, FormattedLinesRoundTrip) {
    test::TempDir dir;
    const std::string f = dir.file("a.txt");
    ASSERT_EQ(open(20, {.file = f, .status = OpenStatus::New}), 0);
    EXPECT_EQ(write_line(20, "first"), 0);
    EXPECT_EQ(write_line(20, ""), 0);
    EXPECT_EQ(close(20), 0);
    EXPECT_EQ(test::read_file(f), "first\n\n");
    ASSERT_EQ(open(20, {.file = f, .status = OpenStatus::Old, .action = Action::Read}), 0);
    std::string line;
    EXPECT_EQ(read_line(20, line), 0);
    EXPECT_EQ(line, "first");
    EXPECT_EQ(read_line(20, line), 0);
    EXPECT_EQ(line, "");
    EXPECT_EQ(read_line(20, line), kEndOfFile);
    // The refused write comes after the end was read, so it is the Read action of the open, not
    // the position, that decides the status.
    EXPECT_EQ(write_line(20, "x"), kWriteToReadOnly);
    close(20);
}

TEST(RecioBasic, UnopenedUnitIsRefused) {
    std::string line;
    EXPECT_EQ(write_line(77, "x"), kOpenRequired);
    EXPECT_EQ(read_line(77, line), kOpenRequired);
}

TEST(RecioBasic, NewOnExistingFileFails) {
    test::TempDir dir;
    const std::string f = dir.file("b.txt");
    test::write_file(f, "keep\n");
    EXPECT_EQ(open(21, {.file = f, .status = OpenStatus::New}), kFileExists);
    EXPECT_FALSE(is_open(21));
    EXPECT_EQ(test::read_file(f), "keep\n");
}

}  // namespace
}  // namespace brx::recio
