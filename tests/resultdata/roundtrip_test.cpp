// A working file written through the record routines, saved under a
// superelement, closed and opened again: every record comes back.
#include <gtest/gtest.h>

#include "resultdata/records.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

// Writes records into a new file, saves and closes it, then opens it for reading and fetches each
// record by its key. Superelement 1 links the two halves: PSEL73 saves under it and CSEL73 must
// select it before GRES73 can find anything.
class WorkingFile : public RdTest {
protected:
    void SetUp() override {
        RdTest::SetUp();
        ASSERT_EQ(start(30, 4), 0);
        prefix_ = dir_.path().string() + "/";
    }
    std::string open(std::string_view status) {
        FixedText st(8, status);
        OPEN73(1, prefix_, "W1", ".KIN", st);
        return std::string(st.trimmed());
    }
    std::string prefix_;
};

TEST_F(WorkingFile, ClosedAndReopenedReturnsEveryRecord) {
    ASSERT_EQ(open("NEW"), "EMPTY");
    constexpr int kNodes = 700;  // more than one piece of table words
    for (int n = 1; n <= kNodes; ++n) {
        // Word 3 holds the node number, the key used for fetching, and word 5 half of it: node 7
        // carries 3.5, which a real holds exactly.
        const std::array<float, 5> rec = {5, 0, static_cast<float>(n), 0, 0.5f * static_cast<float>(n)};
        int maxnw = 5, ierr = 0;
        PRES73("GNODE", 5, rec, maxnw, ierr);
        ASSERT_EQ(ierr, 0) << n;
    }
    for (int c = 1; c <= 3; ++c) {
        const std::array<float, 7> rec = {7, 1, 0, 0, 0, static_cast<float>(c), 10.0f * static_cast<float>(c)};
        int maxnw = 7, ierr = 0;
        PRES73("BNLOAD", 7, rec, maxnw, ierr);
        ASSERT_GE(ierr, 0);
    }
    EXPECT_EQ(PTCL73("GNODE"), 0);
    // Saving comes after the last record and before the close; the reopened file answers RESULTS
    // because of it.
    EXPECT_EQ(PSEL73(1), 0);
    EXPECT_EQ(CLOS73(1), 0);

    ASSERT_EQ(open("READ"), "RESULTS");
    int iref = 1, ierr = 0;
    CSEL73(iref, ierr);
    ASSERT_EQ(ierr, 0);
    std::array<float, 16> v{};
    for (int n = 1; n <= kNodes; ++n) {
        int nw = 0;
        const std::array<int, 1> r = {n};
        GRES73("GNODE", nw, r, 1, v, 16, ierr);
        ASSERT_EQ(ierr, 0) << n;
        ASSERT_EQ(nw, 5);
        EXPECT_EQ(v[4], 0.5f * static_cast<float>(n));
    }
    for (int c = 1; c <= 3; ++c) {
        int nw = 0;
        // Two keys are needed here: 1 matches word 2 and `c` matches word 6, the one that differs
        // between the three records.
        const std::array<int, 2> r = {1, c};
        GRES73("BNLOAD", nw, r, 2, v, 16, ierr);
        EXPECT_GE(ierr, 0) << c;
        EXPECT_EQ(v[6], 10.0f * static_cast<float>(c));
    }
    EXPECT_EQ(CLOS73(1), 0);
}

}  // namespace
}  // namespace brx::rdtest
