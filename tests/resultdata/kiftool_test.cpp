// Toolkit start-up and the work-array slot table.
#include <gtest/gtest.h>

#include "resultdata/internal/state.h"
#include "resultdata/toolkit.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

// Starts the toolkit through KIFTOL and follows the slot table as slots are taken with ASCR73,
// given back with RSCR73 and looked up with CDFIND. A slot's state is 0 when free, 1 when taken by
// a caller, 2 when the toolkit keeps it for itself and -2 beyond the number of work arrays. The
// start must come first, and a repeated one leaves the table as it is.
class Kiftool : public RdTest {
protected:
    // Slot numbers count from 1, the table from 0; k = 0 would wrap to a huge index.
    static const CdArraySlot& slot(int k) { return kiftool_state().slots[static_cast<std::size_t>(k - 1)]; }
};

TEST_F(Kiftool, StartsDataStoreAndLaysOutSlots) {
    ASSERT_EQ(start(99, 4), 0);
    EXPECT_EQ(kiftool_md_files(), 4);
    EXPECT_EQ(kiftool_md_unit(2), 32);  // the absolute value of the unit given
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(slot(k).state, 0) << k;
    EXPECT_EQ(slot(10).owner, "KIFTOL");
    for (int k = 11; k <= 44; ++k) EXPECT_EQ(slot(k).description, "INTERNAL KULMEX ARRAY") << k;
    for (int k = 45; k <= 50; ++k) EXPECT_EQ(slot(k).description, "INTERNAL KIFTOOL ARRAY") << k;
    for (int k = 51; k <= 99; ++k) EXPECT_EQ(slot(k).owner, "<NONE>") << k;
    EXPECT_NE(messages().find("Kiftool    version 8.3-07    6-APR-2011"), std::string::npos);
}

TEST_F(Kiftool, TenWorkArraysBecomeThirty) {
    int ncda = 10, istat = 0;
    const std::vector<int> cd = {10, 20}, md = {-31};
    KIFTOL(kPrintUnit, kPrintUnit, ncda, cd, 1, md, istat);
    // ncda is passed by reference and comes back raised from 10 to 30, so the table is laid out
    // for 30 slots.
    EXPECT_EQ(ncda, 30);
    for (int k = 1; k <= 30; ++k) EXPECT_EQ(slot(k).state, (k >= 7 && k <= 10) ? 2 : 0) << k;
    EXPECT_EQ(slot(31).state, -2);
    EXPECT_EQ(slot(31).description, "NOT OPENED");
}

TEST_F(Kiftool, TooManyMdFilesRefused) {
    int ncda = 30, istat = 0;
    const std::vector<int> cd = {10, 20};
    const std::vector<int> md(100, 0);
    KIFTOL(kPrintUnit, kPrintUnit, ncda, cd, 100, md, istat);
    EXPECT_EQ(istat, -1);
    const std::string m = messages();
    EXPECT_NE(m.find("TOO MANY MD-FILES SPECIFIED"), std::string::npos);
    EXPECT_NE(m.find("NMD=     100, MAX=    99"), std::string::npos);
    EXPECT_NE(m.find("ERROR RETURN FROM KIFTOL, ERROR FLAG =     -1"), std::string::npos);
    EXPECT_EQ(slot(1).state, 0);  // table untouched (as at load)
    EXPECT_TRUE(slot(1).owner.is_blank());
}

TEST_F(Kiftool, SecondStartChangesNothing) {
    ASSERT_EQ(start(30, 2), 0);
    int islot = 0, st = 0;
    ASCR73("ME", "MINE", islot, st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(start(99, 4), 0);
    EXPECT_EQ(slot(islot).owner, "ME");
    EXPECT_EQ(kiftool_md_files(), 2);
}

TEST_F(Kiftool, AllocateReleaseFind) {
    ASSERT_EQ(start(99, 2), 0);
    // 58 free slots with 99 work arrays.
    int islot = 0, st = 0, taken = 0;
    for (;;) {
        ASCR73("OWNER1", "SOME TEXT", islot, st);
        if (st != 0) break;
        ++taken;
    }
    // Slots 1 to 9 and 51 to 99 are free after the start: 9 + 49 = 58.
    EXPECT_EQ(taken, 58);
    // A value no call would leave by chance here, to show that a refused request does not touch
    // islot.
    islot = 77;
    ASCR73("OWNER1", "ONE MORE", islot, st);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(islot, 77);

    EXPECT_EQ(RSCR73(10), -2);
    EXPECT_EQ(slot(10).description, "INTERNAL KIFTOOL ARRAY");
    EXPECT_EQ(RSCR73(1), 0);
    EXPECT_EQ(RSCR73(1), 1);
    EXPECT_EQ(RSCR73(0), -1);
    EXPECT_EQ(RSCR73(100), -1);
    // -1 gives back every slot that callers hold at once; the toolkit's own, such as 45, stay.
    EXPECT_EQ(RSCR73(-1), 0);
    for (int k = 1; k <= 99; ++k) EXPECT_NE(slot(k).state, 1) << k;
    EXPECT_EQ(slot(45).state, 2);
}

TEST_F(Kiftool, FindStepsThroughMatchingSlotsInACircle) {
    ASSERT_EQ(start(99, 2), 0);
    int a = 0, b = 0, st = 0;
    ASCR73("KIFCPY", "DI-TEMP. FILE 1", a, st);
    ASCR73("OTHER", "DI-TEMP. FILE 1", b, st);
    ASCR73("KIFCPY", "DI-TEMP. FILE 10", b, st);
    // The text matches as a beginning, so FILE 1 also finds FILE 10, and it is overwritten with
    // the description found. It is therefore set again before each search. With islot 0 the search
    // goes on after the last find: a, then b, then round to a.
    FixedText text(50, "DI-TEMP. FILE 1");
    int islot = 1;
    CDFIND("KIFCPY", text, islot, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(islot, a);
    text = "DI-TEMP. FILE 1";
    islot = 0;
    CDFIND("KIFCPY", text, islot, st);
    EXPECT_EQ(islot, b);
    EXPECT_EQ(text.trimmed(), "DI-TEMP. FILE 10");
    text = "DI-TEMP. FILE 1";
    islot = 0;
    CDFIND("KIFCPY", text, islot, st);
    EXPECT_EQ(islot, a);
    text = "NOTHING";
    islot = 0;
    CDFIND("KIFCPY", text, islot, st);
    EXPECT_EQ(st, 1);
}

}  // namespace
}  // namespace brx::rdtest
