// Extension files of the working file.
#include <gtest/gtest.h>

#include <filesystem>

#include "datastore/datastore.h"
#include "resultdata/resfile.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

class Extensions : public RdTest {
protected:
    void SetUp() override {
        RdTest::SetUp();
        ASSERT_EQ(start(30, 6), 0);
        prefix_ = dir_.path().string() + "/";
    }
    // The file R1 made NEW under file number 1.
    void open_new_r1() {
        FixedText st(8, "NEW");
        OPEN73(1, prefix_, "R1", "", st);
        ASSERT_EQ(st, "EMPTY");
    }
    // What EXTF73 answers when it adds an extension file to file 1's chain.
    struct Added {
        std::string status, name;
        int ifile = 1, iextf = 0;
    };
    Added add_extension() {
        Added a;
        FixedText name(500, prefix_ + "R1");
        FixedText status(8, "NEW");
        EXTF73(a.ifile, a.iextf, 100000, name, status);
        a.status = status.trimmed();
        a.name = name.trimmed();
        return a;
    }
    std::string prefix_;
};

TEST_F(Extensions, ChainedAndOpenedWithItsDigit) {
    const std::vector<int> list = {1, 4, 5};
    EXPECT_EQ(EXTC73(list), 0);
    EXPECT_EQ(EXTC73(list), 0);  // the same chain again changes nothing
    ASSERT_NO_FATAL_FAILURE(open_new_r1());
    Added a = add_extension();
    EXPECT_EQ(a.status, "EMPTY");
    EXPECT_EQ(a.ifile, 1);
    EXPECT_EQ(a.iextf, 4);
    EXPECT_EQ(a.name, prefix_ + "R12");
    EXPECT_TRUE(std::filesystem::exists(prefix_ + "R12"));
    EXPECT_TRUE(md_file_open(4));
    // The next one goes behind file 4.
    a = add_extension();
    EXPECT_EQ(a.status, "EMPTY");
    EXPECT_EQ(a.ifile, 4);
    EXPECT_EQ(a.iextf, 5);
    EXPECT_EQ(a.name, prefix_ + "R13");
    // No further file in the chain.
    EXPECT_EQ(add_extension().status, "EXCEEDED");
    EXPECT_TRUE(printed_has(" Extension file unit not available."));
    // Closed and opened again: the head names the extension.
    EXPECT_EQ(CLOS73(1), 0);
    EXPECT_EQ(EXTC73(list), 0);
    FixedText st(8, "OLD");
    OPEN73(1, prefix_, "R1", "", st);
    EXPECT_NE(st, "ERROR");
    EXPECT_EQ(dhs_error(), 0);
    EXPECT_EQ(CLOS73(1), 0);
}

// A file whose head names its extension opens again under a file number
// that another file still holds: the chain EXTC73 recorded outlives the
// close of that file.
TEST_F(Extensions, ChainRecordedBeforeTheFileInUseIsClosed) {
    const std::vector<int> list = {1, 4, 5};
    ASSERT_EQ(EXTC73(list), 0);
    ASSERT_NO_FATAL_FAILURE(open_new_r1());
    ASSERT_EQ(add_extension().status, "EMPTY");
    ASSERT_EQ(CLOS73(1), 0);
    // Another file in use under number 1, the chain recorded, then the file
    // with the extension.
    FixedText st(8, "NEW");
    OPEN73(1, prefix_, "other", "", st);
    ASSERT_EQ(st, "EMPTY");
    ASSERT_EQ(EXTC73(list), 0);
    st = "OLD";
    OPEN73(1, prefix_, "R1", "", st);
    EXPECT_NE(st, "ERROR");
    EXPECT_FALSE(printed_has("Extension file control packet not defined."));
    EXPECT_TRUE(md_file_open(4));
    EXPECT_EQ(CLOS73(1), 0);
}

TEST_F(Extensions, WrongLists) {
    const std::vector<int> bad = {1, 0};
    EXPECT_EQ(EXTC73(bad), -2);
    EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM EXTC73 ***"));
    EXPECT_EQ(EXTC73(std::vector<int>{1, 4}), 0);
    EXPECT_EQ(EXTC73(std::vector<int>{1, 5}), -209);
    EXPECT_TRUE(printed_has(" Another extension file is already defined."));
    EXPECT_TRUE(printed_has(" IFILE    1 IEXTF    5"));
}

}  // namespace
}  // namespace brx::rdtest
