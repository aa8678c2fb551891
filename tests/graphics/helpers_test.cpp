// The package's helpers: heap blocks by handle, byte streams on files the
// driver opened itself (with the .bak rule), line reads that keep what
// follows a line feed and do not wait for ever, and the clock texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "graphics/driver.h"
#include "graphics/graphics.h"
#include "tests/support/test_support.h"

namespace brx::graphics {
namespace {

class Helpers : public ::testing::Test {
protected:
    void SetUp() override { graphics_reset(); }
    void TearDown() override { graphics_reset(); }
};

TEST_F(Helpers, BlockCopiesAreChecked) {
    const BlockHandle b = traw_alloc(10);
    ASSERT_NE(b, 0);
    EXPECT_EQ(traw_block_size(b), 10);
    std::array<std::int32_t, 3> in = {7, 8, 9};
    EXPECT_EQ(traw_copywords(b, 8, in, kCopyToBlock), kBlockDone);
    std::array<std::int32_t, 3> out{};
    EXPECT_EQ(traw_copywords(b, 8, out, kCopyFromBlock), kBlockDone);
    EXPECT_EQ(out, in);
    EXPECT_EQ(traw_copywords(b, 9, in, kCopyToBlock), kBlockOutOfRange);
    EXPECT_EQ(traw_copywords(b, 0, in, kCopyToBlock), kBlockOutOfRange);
    traw_free(b);
    EXPECT_EQ(traw_copywords(b, 1, out, kCopyFromBlock), kBlockBadHandle);
    EXPECT_EQ(traw_copywords(12345, 1, out, kCopyFromBlock), kBlockBadHandle);
    EXPECT_EQ(traw_alloc(0), 0);
}

TEST_F(Helpers, NewFileKeepsTheOldOneAsBak) {
    test::TempDir dir;
    const std::string name = dir.file("plot.out");
    test::write_file(name, "old contents");
    StreamHandle s = 0;
    ASSERT_EQ(traw_open_file("", name, "", s), 0);
    ASSERT_GT(s, 0);
    std::string big(170, 'x');
    EXPECT_EQ(traw_putbytes(s, big), 170);
    EXPECT_EQ(traw_close(s), 0);
    EXPECT_EQ(test::read_file(name), big);
    EXPECT_EQ(test::read_file(name + ".bak"), "old contents");
}

TEST_F(Helpers, FileThatCannotBeCreatedGivesItsStatus) {
    test::TempDir dir;
    StreamHandle s = 99;
    const int status = traw_open_file("", dir.file("no/such/folder/x.ps"), "", s);
    EXPECT_NE(status, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(traw_open_file("", "", "", s), 43);
    EXPECT_EQ(traw_putbytes(0, std::string_view("abc")), 0);  // nothing but own streams
}

TEST_F(Helpers, LinesKeepTheBytesAfterTheLineFeed) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string path = "/dev/fd/" + std::to_string(fds[0]);
    StreamHandle s = 0;
    ASSERT_EQ(traw_open_device(path, s), 0);
    const std::string reply = "OK\r\n12,34\nrest-without-end";
    ASSERT_EQ(::write(fds[1], reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    std::string line;
    EXPECT_EQ(traw_getline(s, line, 80, 1.0), 3);
    EXPECT_EQ(line, "OK\r");
    EXPECT_EQ(traw_getline(s, line, 3, 1.0), 3);
    EXPECT_EQ(line, "12,");  // the rest of the line is dropped
    // A partial line with no line feed yet: the time limit ends the wait.
    EXPECT_EQ(traw_getline(s, line, 80, 0.05), 16);
    EXPECT_EQ(line, "rest-without-end");
    EXPECT_EQ(traw_getline(s, line, 80, 0.05), -1);
    ::close(fds[1]);
    ::close(fds[0]);
    (void)traw_close(s);
}

TEST_F(Helpers, ClockTexts) {
    const std::string stamp = traw_clock(5);
    ASSERT_EQ(stamp.size(), 24u);
    EXPECT_EQ(stamp[3], ' ');
    EXPECT_EQ(stamp[13], ':');
    EXPECT_EQ(traw_clock(3), stamp.substr(0, 11) + stamp.substr(20, 4));
    EXPECT_EQ(traw_clock(4).size(), 8u);
    EXPECT_EQ(traw_clock(2), "");
}

}  // namespace
}  // namespace brx::graphics
