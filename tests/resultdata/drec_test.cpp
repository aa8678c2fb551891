// Record deletion and single words of work arrays.
#include <gtest/gtest.h>

#include "datastore/datastore.h"
#include "resultdata/internal/files.h"
#include "resultdata/resfile.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

// Fixture with one work array, made by ASCR73 in SetUp, whose pointer ia_ the tests share. The
// fatal assertions in SetUp keep a test body from running on an array that was never made.
class WorkArrayWords : public RdTest {
protected:
    void SetUp() override {
        RdTest::SetUp();
        ASSERT_EQ(start(30, 2), 0);
        int st = 0;
        ASCR73("TEST", "WORDS", ia_, st);
        ASSERT_EQ(st, 0);
    }
    int ia_ = 0;
};

// The position ip counts half words from 1 and is moved on by the number of values passed: one
// value written at 2 leaves it at 3. Half word 1, not written yet, reads as 0.
TEST_F(WorkArrayWords, HalfWordsWrittenAndRead) {
    int ip = 2;
    const std::array<std::int32_t, 1> v = {77};
    NCDW73(ia_, ip, 1, v);
    EXPECT_EQ(ip, 3);
    std::array<std::int32_t, 2> got = {-1, -1};
    ip = 1;
    NCDR73(ia_, ip, 2, got);
    EXPECT_EQ(dhs_error(), 0);
    EXPECT_EQ(ip, 3);
    EXPECT_EQ(got, (std::array<std::int32_t, 2>{0, 77}));
    // A first half put in later keeps the second.
    ip = 1;
    const std::array<std::int32_t, 1> w = {5};
    NCDW73(ia_, ip, 1, w);
    ip = 1;
    NCDR73(ia_, ip, 2, got);
    EXPECT_EQ(got, (std::array<std::int32_t, 2>{5, 77}));
    // Odd start, runs over several words, reals too.
    std::array<float, 5> f = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
    ip = 3;
    NCDW73(ia_, ip, 5, std::span<const float>(f));
    EXPECT_EQ(ip, 8);
    std::array<float, 5> back{};
    ip = 3;
    NCDR73(ia_, ip, 5, std::span<float>(back));
    EXPECT_EQ(back, f);
    // The run of five reals filled half words 3 to 7, so the pair in front of it must still read 5
    // and 77.
    ip = 1;
    NCDR73(ia_, ip, 2, got);
    EXPECT_EQ(got, (std::array<std::int32_t, 2>{5, 77}));
}

// A pending error turns both calls into no-ops: ip stays at 1 instead of moving to 2.
TEST_F(WorkArrayWords, NothingWhileTheErrorFlagIsSet) {
    restore_dhs_error(-5);
    int ip = 1;
    std::array<std::int32_t, 1> v = {1};
    NCDW73(ia_, ip, 1, v);
    NCDR73(ia_, ip, 1, v);
    EXPECT_EQ(ip, 1);
    restore_dhs_error(0);
}

// Fixture for DREC73 on a newly opened file that SRES73 selects as both input and output, so
// records stored by put are found again by drec.
class Delete : public RdTest {
protected:
    void SetUp() override {
        RdTest::SetUp();
        ASSERT_EQ(start(30, 4), 0);
        FixedText st(8, "NEW");
        OPEN73(1, dir_.path().string() + "/", "D1", ".KIN", st);
        ASSERT_EQ(st, "EMPTY");
        int in = 1, out = 1, ierr = 0;
        SRES73(in, "KULMEX", out, "KULMEX", 1, ierr);
    }
    // Stores a record by hand instead of through a library put: finds the directory entry with
    // IDGW73, reserves space, writes the values and enters the address in the pointer table. The
    // table must exist already, so PTAB73 comes first.
    Word put(std::string_view name, std::vector<float> v, std::vector<Word> refs, bool type5 = false) {
        int ind = 0, nref = 0, irec = 0, ierr = 0;
        IDGW73(name, ind, nref, irec, ierr);
        PointerTableHeader& h = header_at(ind);
        const Word sp = dhs_nspi();
        // A type 5 record needs dhs_nspi() more units for its link word. They lie in front of the
        // values, so the address kept in the table is that of the values, not of the area.
        const Word area = IAMS03(1, static_cast<Word>(v.size()) + (type5 ? sp : 0));
        const Word addr = area + (type5 ? sp : 0);
        Word ip = addr;
        MAWS02(1, ip, static_cast<Word>(v.size()), v);
        if (type5) write_link_word(1, addr, 0);
        const Word s = table_slot(h, refs);
        // The old address has to be read before the slot is overwritten. For type 5 it becomes the
        // link of the new record, which puts the newest record at the head of the chain.
        Word old = 0;
        EXPECT_EQ(read_table_slot(h, s, old), 0);
        if (old != 0 && type5) {
            write_link_word(1, addr, old);
        }
        EXPECT_EQ(write_table_slot(h, s, addr), 0);
        h.NWTAB = std::max(h.NWTAB, refs[0]);
        return addr;
    }
    int drec(std::string_view name, std::vector<int> refs, int& nw) {
        int ierr = 0;
        DREC73(name, nw, refs, static_cast<int>(refs.size()), ierr);
        return ierr;
    }
};

// Deleting 2 leaves NWTAB at 3 because slot 3 is still in use; deleting 3 lowers it to 2, although
// that slot is empty by then. Reference 2 is therefore within range but has no record (7306),
// whereas 0 is out of range (7305) and GCOORD has no table (7309).
TEST_F(Delete, OneReferenceValue) {
    const std::array<int, 3> itab = {5, 0, 0};
    ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
    for (Word n = 1; n <= 3; ++n) put("GNODE", {5, static_cast<float>(n), 0, 0, 0}, {n});
    int nw = 0;
    EXPECT_EQ(drec("GNODE", {2}, nw), 0);
    EXPECT_EQ(nw, 5);
    int ind = 0, nref = 0, irec = 0, ierr = 0;
    IDGR73("GNODE", ind, nref, irec, ierr);
    EXPECT_EQ(header_at(ind).NWTAB, 3);
    EXPECT_EQ(drec("GNODE", {3}, nw), 0);
    EXPECT_EQ(header_at(ind).NWTAB, 2);
    EXPECT_EQ(drec("GNODE", {2}, nw), 7306);
    EXPECT_TRUE(printed_has("     Record does not exist. IDGR:GNODE"));
    EXPECT_EQ(drec("GNODE", {0}, nw), 7305);
    EXPECT_EQ(drec("GCOORD", {1}, nw), 7309);
    // The record left is still there.
    Word addr = 0;
    EXPECT_EQ(read_table_slot(header_at(ind), 1, addr), 0);
    EXPECT_NE(addr, 0);
}

// Both records go in under reference 2, so the slot holds a2 and a2 links to a1. One deletion
// takes the whole chain and clears both link words.
TEST_F(Delete, ChainOfRecordType5) {
    const std::array<int, 3> itab = {4, 0, 0};
    ASSERT_EQ(PTAB73("BNMASS", itab, 1), 0);
    const Word a1 = put("BNMASS", {3, 2, 1}, {2}, true);
    const Word a2 = put("BNMASS", {3, 2, 9}, {2}, true);
    EXPECT_EQ(read_link_word(1, a2), a1);
    int nw = 0;
    EXPECT_EQ(drec("BNMASS", {2}, nw), 0);
    EXPECT_EQ(nw, 5);
    EXPECT_EQ(read_link_word(1, a1), 0);
    EXPECT_EQ(read_link_word(1, a2), 0);
    EXPECT_EQ(drec("BNMASS", {2}, nw), 7305);  // the last slot went: NWTAB is 1
}

// The first value of a record is its length, so -3 makes it unusable. The deletion must fail
// without losing the address in the slot and without leaving the error flag set.
TEST_F(Delete, DamagedRecordLeavesItsSlot) {
    const std::array<int, 3> itab = {4, 0, 0};
    ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
    const Word a = put("GNODE", {-3, 1, 0, 0, 0}, {1});
    int nw = 0;
    EXPECT_EQ(drec("GNODE", {1}, nw), -7325);
    EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM DREC73, ERROR FLAG = -7325"));
    int ind = 0, nref = 0, irec = 0, ierr = 0;
    IDGR73("GNODE", ind, nref, irec, ierr);
    Word addr = 0;
    EXPECT_EQ(read_table_slot(header_at(ind), 1, addr), 0);
    EXPECT_EQ(addr, a);
    EXPECT_EQ(dhs_error(), 0);
}

// GNODE has no table here either, yet the answer is -7308 and not 7309: the kind of the input
// decides first.
TEST_F(Delete, SequentialInputIsRefused) {
    int in = 21, out = 1, ierr = 0;
    SRES73(in, "FORMATTED", out, "KULMEX", 0, ierr);
    int nw = 0;
    EXPECT_EQ(drec("GNODE", {1}, nw), -7308);
}

}  // namespace
}  // namespace brx::rdtest
