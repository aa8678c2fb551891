// Paged direct-access files on unit numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "services/internal/pagedio.h"
#include "services/services.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

// Opens files on unit numbers with FILOPN, moves pages through RANDIO, and checks the outcome on
// disk and in the table paged_units() returns. A transfer names the unit and not the file, so
// FILOPN has to come first. Each test takes its own unit, 40 to 43, and the services are reset
// before the dir member is destroyed.
class PagedIo : public ::testing::Test {
protected:
    void TearDown() override { reset_services(); }
    test::TempDir dir;
};

TEST_F(PagedIo, NewKeepsTheOldFileAsBackup) {
    const std::string name = dir.file("pic.lib");
    test::write_file(name, "old contents");
    int ierr = FILOPN(name, 0, 0, 0, 40, 3, 1, 512);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(test::read_file(name + ".bak"), "old contents");
    EXPECT_EQ(std::filesystem::file_size(name), 0u);
    EXPECT_GE(paged_units()[40].handle, 1);
    EXPECT_EQ(paged_units()[40].page_words, 512);
}

TEST_F(PagedIo, PagesLandAtTheirOffsets) {
    const std::string name = dir.file("pages.dat");
    int ierr = FILOPN(name, 0, 0, 0, 41, 3, 1, 512);
    ASSERT_EQ(ierr, 0);
    std::vector<std::int32_t> page(512);
    for (int i = 0; i < 512; ++i) page[static_cast<std::size_t>(i)] = 3000 + i;
    // Flag 1 writes, and 0 below reads back. A page is 512 words of 4 bytes, 2048 bytes, so
    // writing page 3 alone gives a file of 6144.
    RANDIO(page, 3, 512, 1, 41);
    EXPECT_EQ(std::filesystem::file_size(name), 3u * 2048u);  // page 3 starts at byte 4096

    std::vector<std::int32_t> back(512, 0);
    RANDIO(back, 3, 512, 0, 41);
    EXPECT_EQ(back, page);

    // A second open of the same unit changes nothing.
    const Word handle = paged_units()[41].handle;
    ierr = FILOPN(dir.file("other.dat"), 0, 0, 0, 41, 3, 1, 64);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(paged_units()[41].handle, handle);
    EXPECT_EQ(paged_units()[41].page_words, 512);
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.dat")));
}

TEST_F(PagedIo, FailedOpenMarksTheUnit) {
    // With 2 where the other opens pass 1, a name that does not exist is an error.
    int ierr = FILOPN(dir.file("missing.dat"), 0, 0, 0, 42, 3, 2, 512);
    EXPECT_LT(ierr, 0);
    EXPECT_EQ(paged_units()[42].handle, -1);
}

TEST_F(PagedIo, FailedTransferEndsTheProgram) {
    std::vector<std::int32_t> buf(8);
    // Unit 43 was not opened. EXPECT_EXIT runs the call in a child process, so the exit does not
    // end the test run.
    EXPECT_EXIT(RANDIO(buf, 1, 8, 0, 43), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace brx
