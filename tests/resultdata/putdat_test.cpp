// The DATE record of a run.
#include <gtest/gtest.h>

#include "resultdata/internal/state.h"
#include "resultdata/toolkit.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

// Checks that PUTDAT, which takes no arguments, writes the identity returned by the registered
// source to the output unit selected through SRES73.
class PutDat : public RdTest {
protected:
    void TearDown() override {
        reset_resultdata();
        RdTest::TearDown();
    }
};

TEST_F(PutDat, IdentificationLinesIntoTheOutputFile) {
    set_program_identity_source([] { return ProgramIdentity{"BRENDAX", "9.1-01", " 6-APR-2011"}; });
    const std::string f = dir_.file("date.kif");
    ASSERT_EQ(recio::open(23, {.file = f, .status = recio::OpenStatus::Replace}), 0);
    int in = 0, out = 23, ierr = 0;
    SRES73(in, "DEFAULT", out, "FORMATTED", 0, ierr);
    ASSERT_EQ(ierr, 0);
    PUTDAT();
    // The unit is closed before the file is read, so that records still held in a buffer are in
    // it.
    EXPECT_EQ(recio::close(23), 0);
    const std::string text = test::read_file(f);
    // A search backwards from position 0 can match only there, so DATE must open the file.
    EXPECT_EQ(text.rfind("DATE", 0), 0u);
    EXPECT_NE(text.find("PROGRAM:"), std::string::npos) << text;
    EXPECT_NE(text.find("BRENDAX"), std::string::npos) << text;
    EXPECT_NE(text.find("9.1-01"), std::string::npos) << text;
}

}  // namespace
}  // namespace brx::rdtest
