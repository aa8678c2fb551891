// Pointer tables, superelement save and select, on direct-access files.
#include <gtest/gtest.h>

#include <cmath>

#include "datastore/datastore.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/internal/state.h"
#include "resultdata/resfile.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

// Tests how pointer tables are set up, filled, completed, saved under a superelement, selected
// again and released on a direct-access file. A table is made with PTAB73, put() then stores a
// record and enters its address in the table, and get() follows the table back to the record.
// PSEL73 saves the tables under a reference, RSEL73 releases them from memory, and CSEL73 brings
// them back, often after reopen(). The table headers, file slots and work array slots are global
// library state, which many tests read directly or even alter.
class Tables : public RdTest {
protected:
    void SetUp() override {
        RdTest::SetUp();
        ASSERT_EQ(start(30, 4), 0);
        prefix_ = dir_.path().string() + "/";
        ASSERT_EQ(open_new("R1"), "EMPTY");
    }
    std::string open_new(std::string_view name) {
        // The status text goes in as a request and comes back as what was found: EMPTY for a new
        // file, RESULTS for one that holds saved data.
        FixedText st(8, "NEW");
        OPEN73(1, prefix_, name, ".KIN", st);
        return std::string(st.trimmed());
    }
    std::string reopen(std::string_view status) {
        // The file has to be closed before it is opened again with another status. The name is
        // fixed to R1, so this serves only the file made in SetUp.
        EXPECT_EQ(CLOS73(1), 0);
        FixedText st(8, status);
        OPEN73(1, prefix_, "R1", ".KIN", st);
        return std::string(st.trimmed());
    }
    void select_both() {
        int in = 1, out = 1, ierr = 0;
        SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
        ASSERT_GE(ierr, 0);
    }
    static PointerTableHeader* header(std::string_view name) {
        int ind = 0, nref = 0, irec = 0, ierr = 0;
        // The returned pointer leads into the shared list of headers. Ask for it again after a
        // call that completes, releases or selects tables. It is null when the group cannot be
        // written under the current superelement.
        IDGW73(name, ind, nref, irec, ierr);
        return ind > 0 ? &header_at(ind) : nullptr;
    }

    // A record written as the writers do: VALUES (word 1 its length) in an
    // area of the output file, its address in the data group's table.
    Word put(std::string_view name, std::vector<float> values, std::vector<Word> refs, bool type5 = false) {
        PointerTableHeader* h = header(name);
        EXPECT_NE(h, nullptr);
        if (!h) return 0;
        const Word sp = dhs_nspi();
        const Word n = static_cast<Word>(values.size());
        // A type 5 record has a link word in front of its values, so the area is larger by the
        // words that the link takes. The address entered in the table is that of the values,
        // behind the link.
        const Word area = IAMS03(h->IFTAB, n + (type5 ? sp : 0));
        const Word addr = area + (type5 ? sp : 0);
        // The write gets a copy of the address, so addr still names the start of the record when
        // the link and the table slot are written.
        Word ip = addr;
        MAWS02(h->IFTAB, ip, n, values);
        // A link of 0 ends the chain. The completion of the table sets it when a later record has
        // the same references.
        if (type5) write_link_word(h->IFTAB, addr, 0);
        EXPECT_EQ(dhs_error(), 0);
        // An open table with two or more reference values has no known extents yet, so a slot
        // cannot be computed from the references. The addresses are entered in order of arrival,
        // and the largest references are kept for sizing the final table: {1, 5} and {2, 3} give 2
        // and 5.
        if (h->temporary() && h->nref() >= 2) {
            ++h->IDSEQ;
            EXPECT_EQ(write_table_slot(*h, h->IDSEQ, addr), 0);
            h->NWTAB = std::max(h->NWTAB, refs[0]);
            h->NWTAB2 = std::max(h->NWTAB2, refs[1]);
            if (refs.size() > 2) h->NWTAB3 = std::max(h->NWTAB3, refs[2]);
        } else {
            // With fixed extents, or with a single reference value, the references determine the
            // slot directly.
            const Word s = table_slot(*h, refs);
            EXPECT_GT(s, 0);
            EXPECT_EQ(write_table_slot(*h, s, addr), 0);
            h->NWTAB = std::max(h->NWTAB, refs[0]);
            if (refs.size() > 1) h->NWTAB2 = std::max(h->NWTAB2, refs[1]);
        }
        return addr;
    }
    // The first value of the record in the slot of REFS (0 when none).
    static float get(std::string_view name, std::vector<Word> refs, int word = 2) {
        int ind = 0, nref = 0, irec = 0, ierr = 0;
        IDGR73(name, ind, nref, irec, ierr);
        // An unknown group gives -1, which keeps it apart from an empty slot, which gives 0.
        if (ind <= 0) return -1;
        const PointerTableHeader& h = header_at(ind);
        const Word s = table_slot(h, refs);
        Word addr = 0;
        if (s <= 0 || read_table_slot(h, s, addr) < 0 || addr == 0) return 0;
        // Reads the record up to the wanted word, counted from 1, and returns the last one read.
        // Word 1 is the length, so the default of 2 gives the first value.
        std::vector<float> v(static_cast<std::size_t>(word));
        Word ip = addr;
        MARS02(h.IFTAB, ip, word, v);
        return v[static_cast<std::size_t>(word - 1)];
    }
    static Word named(std::string_view name) {
        const ResultFileControl& rf = result_files();
        // Looks at the list of names itself, where entries count from 1. This finds a group that
        // is kept in the list whatever the current superelement is.
        for (Word j = 1; j <= rf.NGROUP; ++j)
            if (rf.CDGNAM[static_cast<std::size_t>(j)] == name) return j;
        return 0;
    }
    std::string prefix_;
};

TEST_F(Tables, EstablishedOnTheFileWithItsHeaderRecord) {
    const std::array<int, 3> itab = {10, 0, 0};
    EXPECT_EQ(PTAB73("GNODE", itab, 1), 0);
    PointerTableHeader* h = header("GNODE");
    ASSERT_NE(h, nullptr);
    // The last two digits are the record type 3 and the one reference value. The header on the
    // file holds just this 31.
    EXPECT_EQ(h->NRTAB, 131);
    EXPECT_EQ(h->NWALL, 10);
    EXPECT_EQ(h->IATAB, 0);
    EXPECT_EQ(h->IFTAB, 1);
    EXPECT_EQ(h->IPTAB, h->IHDADR + 8);
    std::vector<Word> words(5);
    // The first three words of the header record hold the name. The five after them are their own
    // count, the type, the table's address, the largest reference used so far and the extent. The
    // table follows directly, at offset 8.
    Word ip = h->IHDADR + 3;
    MARI02(1, ip, 5, words);
    EXPECT_EQ(words, (std::vector<Word>{5, 31, h->IPTAB, 0, 10}));
    // The 7s make sure that the zeros compared below were read from the file.
    std::vector<Word> table(11, 7);
    ip = h->IPTAB;
    MARI02(1, ip, 11, table);
    EXPECT_EQ(table, std::vector<Word>(11, 0));

    // Again with the same extents: 7310, nothing changes.
    EXPECT_EQ(PTAB73("GNODE", itab, 1), 7310);
    EXPECT_EQ(header("GNODE")->NWALL, 10);
    put("GNODE", {5, 7, 1, 2, 3}, {7});
    // An extent of 3 would cut off slot 7, which is in use, so the request is ignored with a
    // status and the table stays as it is.
    const std::array<int, 3> smaller = {3, 0, 0};
    EXPECT_EQ(PTAB73("GNODE", smaller, 1), 7333);
    EXPECT_TRUE(printed_has("     Attempt to reduce pointer table size is ignored."));
    // Larger: a new table that keeps the old slots.
    const std::array<int, 3> larger = {20, 0, 0};
    EXPECT_EQ(PTAB73("GNODE", larger, 1), 7310);
    EXPECT_EQ(header("GNODE")->NWALL, 20);
    EXPECT_EQ(get("GNODE", {7}), 7.0f);
}

TEST_F(Tables, TooManyTablesAndTooLargeExtents) {
    ResultFileControl& rf = result_files();
    for (int j = 1; j <= 200; ++j) {
        // The list is filled by hand up to its limit of 200. Names count from 1 and headers from
        // 0, so group j has its header at j - 1.
        rf.CDGNAM[static_cast<std::size_t>(j)] = "G" + std::to_string(j);
        rf.header[static_cast<std::size_t>(j - 1)].IFTAB = 1;
        rf.header[static_cast<std::size_t>(j - 1)].NRTAB = 101;
    }
    rf.NGROUP = 200;
    const std::array<int, 3> itab = {1, 0, 0};
    EXPECT_EQ(PTAB73("GNODE", itab, 1), -7334);
    EXPECT_EQ(rf.NGROUP, 200);
    EXPECT_TRUE(printed_has("     Too many pointer tables. IDGR: GNODE"));
    // The entries are made up and have no tables behind them, so they are cleared by hand before
    // the next part.
    rf.NGROUP = 0;
    for (auto& n : rf.CDGNAM) n.blank();
    for (auto& h : rf.header) h = PointerTableHeader{};
    const std::array<int, 3> big = {2147301, 1000, 0};
    EXPECT_EQ(PTAB73("BNDISPL", big, 2), -7335);
    EXPECT_TRUE(printed_has("     Maximum reference value exceeded. IDGR: BNDISPL "));
    // A refused table must not leave a header behind, or later calls would take the group as
    // present.
    EXPECT_EQ(header("BNDISPL"), nullptr);
}

TEST(HeaderBlock, CompatibleAndExpandedForms) {
    PointerTableHeader h;
    h.NRTAB = 152;
    h.IPTAB = 100;
    h.NWALL = 21473;
    h.NWALL2 = 99999;
    h.NWTAB = 3;
    h.NWTAB2 = 4;
    auto b = rd::header_block(h);
    // The compatible form packs two references into one word as first * 100000 + second: 3 and 4
    // become 300004, and 21473 with 99999 becomes 2147399999. The first word is the length of the
    // block.
    EXPECT_EQ(b, (std::vector<Word>{5, 52, 100, 300004, 2147399999}));
    // Now 21474 * 100000 + 99999 = 2147499999 exceeds the largest 4-byte integer, 2147483647. The
    // block changes to one word per number and grows from 5 to 7 words.
    h.NWALL = 21474;
    b = rd::header_block(h);
    EXPECT_EQ(b, (std::vector<Word>{7, 52, 100, 3, 21474, 4, 99999}));
    h.NRTAB = 3;
    // Three references are packed in steps of 1000, so 2147, 483 and 647 give exactly 2147483647,
    // the last value that fits.
    h.NWALL = 2147;
    h.NWALL2 = 483;
    h.NWALL3 = 647;
    h.NWTAB3 = 0;
    EXPECT_EQ(rd::header_block(h)[0], 5);
    EXPECT_EQ(rd::header_block(h)[4], 2147483647);
    h.NWALL3 = 648;  // one more would not fit a 4-byte integer
    EXPECT_EQ(rd::header_block(h)[0], 9);
}

TEST_F(Tables, TemporaryTablesCompletedWithChainsAndDuplicates) {
    // Extents of 0 ask for a temporary table, whose size is settled when it is completed.
    const std::array<int, 3> open = {0, 0, 0};
    // Record type 5, two reference values: chains.
    EXPECT_EQ(PTAB73("BNLOAD", open, 2), 0);
    PointerTableHeader* h = header("BNLOAD");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->temporary());
    EXPECT_GT(h->IATAB, 0);
    // The number of the work array is kept because completing the table sets IATAB to 0, and the
    // test has to see that the array itself is released. Slots count from 1.
    const Word islot = h->IATAB;
    EXPECT_EQ(kiftool_state().slots[static_cast<std::size_t>(islot - 1)].owner, "PTAB73");
    // BNLOAD: word 2 load case, word 6 node.
    const Word a1 = put("BNLOAD", {7, 1, 0, 0, 0, 5, 11}, {1, 5}, true);
    const Word a2 = put("BNLOAD", {7, 1, 0, 0, 0, 5, 22}, {1, 5}, true);
    put("BNLOAD", {7, 2, 0, 0, 0, 3, 33}, {2, 3}, true);
    EXPECT_EQ(PTCL73("BNLOAD"), 0);
    h = header("BNLOAD");
    EXPECT_FALSE(h->temporary());
    // The extents are the largest references met, 2 and 5, although no single record has this
    // pair.
    EXPECT_EQ(h->NWALL, 2);
    EXPECT_EQ(h->NWALL2, 5);
    EXPECT_EQ(h->IATAB, 0);
    EXPECT_EQ(kiftool_state().slots[static_cast<std::size_t>(islot - 1)].state, 0);
    EXPECT_EQ(get("BNLOAD", {1, 5}, 7), 11.0f);
    EXPECT_EQ(get("BNLOAD", {2, 3}, 7), 33.0f);
    // Both records have the references {1, 5}. The table points at the first, its link leads to
    // the second, and the link of the second is 0.
    EXPECT_EQ(read_link_word(1, a1), a2);
    EXPECT_EQ(read_link_word(1, a2), 0);

    // Another type: the first record keeps the slot, 7307.
    EXPECT_EQ(PTAB73("BSELL", open, 2), 0);
    put("BSELL", {4, 1, 2, 10}, {1, 2});
    put("BSELL", {4, 1, 2, 20}, {1, 2});
    EXPECT_EQ(PTCL73("BSELL"), 7307);
    EXPECT_EQ(get("BSELL", {1, 2}, 4), 10.0f);

    // One reference value: the table itself is copied.
    EXPECT_EQ(PTAB73("GNODE", open, 1), 0);
    put("GNODE", {5, 3, 1, 2, 3}, {3});
    put("GNODE", {5, 9, 1, 2, 3}, {9});
    EXPECT_EQ(PTCL73("GNODE"), 0);
    // The extent becomes 9, the largest reference used, and the references in between, such as 4,
    // stay empty.
    EXPECT_EQ(header("GNODE")->NWALL, 9);
    EXPECT_EQ(get("GNODE", {9}), 9.0f);
    EXPECT_EQ(get("GNODE", {4}), 0.0f);
}

TEST_F(Tables, ClosedAndReopenedKeepsEveryRecord) {
    const std::array<int, 3> itab = {4, 0, 0};
    ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
    for (Word n = 1; n <= 4; ++n) put("GNODE", {5, static_cast<float>(n), 0, 0, 10.0f * static_cast<float>(n)}, {n});
    const std::array<int, 3> open = {0, 0, 0};
    // The load table is still open when the superelement is saved, and no PTCL73 call is made
    // here. Finding the record by its references after the reopen shows that it was completed on
    // the way.
    ASSERT_EQ(PTAB73("BNLOAD", open, 2), 0);
    put("BNLOAD", {7, 1, 0, 0, 0, 2, 5}, {1, 2}, true);
    ASSERT_EQ(PSEL73(1), 0);
    EXPECT_EQ(output_slot()->ISEREF, 1);
    EXPECT_EQ(reopen("READ"), "RESULTS");
    int iref = 1, ierr = 0;
    CSEL73(iref, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(input_slot()->ISEREF, 1);
    for (Word n = 1; n <= 4; ++n) EXPECT_EQ(get("GNODE", {n}, 5), 10.0f * static_cast<float>(n));
    EXPECT_EQ(get("BNLOAD", {1, 2}, 7), 5.0f);
    // The same again: nothing to do.
    CSEL73(iref, ierr);
    EXPECT_EQ(ierr, 0);
}

// Saving a superelement pushes the file's changed sectors to the system,
// except for a scratch file, which is gone with the run: its sectors stay in
// their buffers and are read from there.
TEST_F(Tables, SavedSuperelementFlushedUnlessScratch) {
    const auto save = [&]() {
        select_both();
        const std::array<int, 3> itab = {2, 0, 0};
        EXPECT_EQ(PTAB73("GNODE", itab, 1), 0);
        put("GNODE", {5, 1, 0, 0, 100}, {1});
        put("GNODE", {5, 2, 0, 0, 200}, {2});
        // The counter is read after the records are written, so only the write-backs of the save
        // itself are counted.
        const Word before = pool_stats().write_backs;
        EXPECT_EQ(PSEL73(1), 0);
        return pool_stats().write_backs - before;
    };
    EXPECT_GT(save(), 0);
    ASSERT_EQ(CLOS73(1), 0);
    FixedText st(8, "SCRATCH");
    // The scratch file takes over file number 1, so the same steps run on it and only the kind of
    // file differs.
    OPEN73(1, prefix_, "S1", ".KIN", st);
    ASSERT_EQ(dhs_error(), 0) << st.trimmed();
    EXPECT_EQ(save(), 0);
    int iref = 1, ierr = 0;
    CSEL73(iref, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(get("GNODE", {2}, 5), 200.0f);
}

TEST_F(Tables, SuperelementsSavedAndSelected) {
    const std::array<int, 3> itab = {2, 0, 0};
    // A save covers the tables established since the last release. This makes PTAB73, put, PSEL73
    // and RSEL73 the fixed round for each superelement below.
    ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
    put("GNODE", {5, 1, 0, 0, 100}, {1});
    ASSERT_EQ(PTAB73("HIERARCH", itab, 1), 0);
    put("HIERARCH", {3, 1, 1}, {1});
    ASSERT_EQ(PSEL73(7), 0);
    ASSERT_EQ(RSEL73(), 0);
    // HIERARCH stays over the release (kept under its superelement).
    EXPECT_NE(named("HIERARCH"), 0);
    EXPECT_EQ(header("GNODE"), nullptr);
    ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
    put("GNODE", {5, 1, 0, 0, 200}, {1});
    ASSERT_EQ(PSEL73(0), 0);
    EXPECT_TRUE(printed_has("  ** Superelement reference   0 should not be used."));
    ASSERT_EQ(RSEL73(), 0);
    // Saved twice under 3: 7342, the second save is restored.
    ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
    put("GNODE", {5, 1, 0, 0, 300}, {1});
    ASSERT_EQ(PSEL73(3), 0);
    EXPECT_EQ(RSEL73(), 0);
    ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
    put("GNODE", {5, 1, 0, 0, 301}, {1});
    EXPECT_EQ(PSEL73(3), 7342);
    EXPECT_EQ(RSEL73(), 0);

    EXPECT_EQ(reopen("READ"), "RESULTS");
    // A reference of 0 asks for the first superelement. The number found comes back in iref: 7, as
    // it was saved first, although 0 and 3 are lower.
    int iref = 0, ierr = 0;
    CSEL73(iref, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(iref, 7);  // the first results data base
    EXPECT_EQ(get("GNODE", {1}, 5), 100.0f);
    iref = 3;
    CSEL73(iref, ierr);
    EXPECT_EQ(get("GNODE", {1}, 5), 301.0f);
    iref = 0;
    CSEL73(iref, ierr);
    EXPECT_EQ(iref, 7);
    iref = 5;
    CSEL73(iref, ierr);
    // A reference that is not on the file also ends the previous selection, so no old data can be
    // read by mistake: the current superelement becomes -1.
    EXPECT_EQ(ierr, 7345);
    EXPECT_EQ(input_slot()->ISEREF, -1);
    // Reference 1 is not there: the first one is taken.
    iref = 1;
    CSEL73(iref, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(iref, 7);
}

// A command that saves superelements and then fails goes back to the mark:
// references saved again point at their data of before, new references and
// the chain areas they needed are gone, and the chain takes saves again.
TEST_F(Tables, RestoredMarkForgetsWhatWasSavedSince) {
    const std::array<int, 3> itab = {2, 0, 0};
    const auto save = [&](int ref, float v) {
        ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
        put("GNODE", {5, 1, 0, 0, v}, {1});
        ASSERT_GE(PSEL73(ref), 0);
        ASSERT_EQ(RSEL73(), 0);
    };
    // A failed selection is returned as the negative status, which cannot be mixed up with the
    // positive values saved here. The reference is compared too, because a request for 1 can be
    // answered with another superelement and status 0.
    const auto value_of = [&](int ref) {
        int iref = ref, ierr = 0;
        CSEL73(iref, ierr);
        return ierr == 0 && iref == ref ? get("GNODE", {1}, 5) : static_cast<float>(-ierr);
    };
    save(1, 100);
    save(2, 200);
    ASSERT_EQ(mark_superelements(), 0);
    // After the mark one known reference is saved again and new ones are added. The restore has to
    // handle both: put the old data of 2 back and remove 3 and 10 to 109.
    save(2, 201);
    save(3, 300);
    for (int ref = 10; ref < 110; ++ref) save(ref, static_cast<float>(ref));  // beyond the chain's first area
    ASSERT_EQ(restore_superelements(), 0);
    EXPECT_EQ(header("GNODE"), nullptr);
    // A save after the restore shows that the shortened chain still has a usable end.
    save(4, 400);

    EXPECT_EQ(reopen("READ"), "RESULTS");
    EXPECT_EQ(value_of(1), 100.0f);
    EXPECT_EQ(value_of(2), 200.0f);
    EXPECT_EQ(value_of(3), -7345.0f);
    EXPECT_EQ(value_of(50), -7345.0f);
    EXPECT_EQ(value_of(4), 400.0f);

    // Kept: what was saved since the mark stays, and a restore after it
    // changes nothing.
    EXPECT_EQ(reopen("OLD"), "RESULTS");
    select_both();
    ASSERT_EQ(mark_superelements(), 0);
    save(2, 202);
    save(5, 500);
    // This gives up the mark, so the restore that follows has nothing to go back to and returns 0.
    keep_superelements();
    EXPECT_EQ(restore_superelements(), 0);
    EXPECT_EQ(reopen("READ"), "RESULTS");
    EXPECT_EQ(value_of(2), 202.0f);
    EXPECT_EQ(value_of(5), 500.0f);
    EXPECT_EQ(value_of(1), 100.0f);
}

TEST_F(Tables, DamagedKeyTableSlots) {
    const std::array<int, 3> itab = {2, 0, 0};
    ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
    put("GNODE", {5, 1, 0, 0, 100}, {1});
    ASSERT_EQ(PTAB73("GCOORD", itab, 1), 0);
    put("GCOORD", {5, 1, 0, 0, 100}, {1});
    // The header addresses are taken now, because the release below removes the headers from
    // memory while the records stay on the file.
    const Word gnode_hdr = header("GNODE")->IHDADR;
    const Word gcoord_hdr = header("GCOORD")->IHDADR;
    ASSERT_EQ(PSEL73(1), 0);
    EXPECT_EQ(RSEL73(), 0);
    select_both();
    // GNODE's header record starts with a zero word: skipped with 7337.
    const std::array<std::int32_t, 1> zero{};
    // MAWS02 counts single words, while the header address is in the unit that MARI02 uses, so it
    // has to be converted first.
    Word ip = rd::single_of(gnode_hdr);
    MAWS02(1, ip, 1, zero);
    int iref = 1, ierr = 0;
    CSEL73(iref, ierr);
    EXPECT_EQ(ierr, 7337);
    EXPECT_EQ(header("GNODE"), nullptr);
    EXPECT_NE(header("GCOORD"), nullptr);
    // A blank name stops the selection.
    EXPECT_EQ(RSEL73(), 0);
    std::array<std::int32_t, 3> blank{};
    pack_text("        ", blank);
    ip = rd::single_of(gcoord_hdr);
    MAWS02(1, ip, 3, blank);
    CSEL73(iref, ierr);
    EXPECT_EQ(ierr, -7337);
    EXPECT_EQ(input_slot()->ISEREF, -1);
    EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM CSEL73, ERROR FLAG = -7337"));
}

TEST_F(Tables, DataGroupsReleasedWithTheirRecords) {
    const std::array<int, 3> itab = {3, 0, 0};
    const std::array<int, 3> open = {0, 0, 0};
    ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
    for (Word n = 1; n <= 3; ++n) put("GNODE", {5, static_cast<float>(n), 0, 0, 1}, {n});
    ASSERT_EQ(PTAB73("HIERARCH", itab, 1), 0);
    put("HIERARCH", {3, 1, 1}, {1});
    ASSERT_EQ(PTAB73("BNLOAD", open, 2), 0);
    put("BNLOAD", {7, 1, 0, 0, 0, 2, 5}, {1, 2}, true);
    // The number is noted before both directions are selected, since reading the output completes
    // the open tables and clears IATAB.
    const Word scratch = header("BNLOAD")->IATAB;
    select_both();

    // The request is answered with 0, but HIERARCH stays. A group that was not established gives
    // 7309.
    EXPECT_EQ(DTAB73("HIERARCH"), 0);
    EXPECT_NE(header("HIERARCH"), nullptr);
    EXPECT_EQ(DTAB73("GCOORD"), 7309);
    EXPECT_EQ(DTAB73("GNODE"), 0);
    EXPECT_EQ(header("GNODE"), nullptr);
    // Releases the remaining groups except HIERARCH. The status is 7303 and not 0 although BNLOAD
    // is gone, so a caller must not take it as a failure.
    EXPECT_EQ(DSEL73(), 7303);
    EXPECT_EQ(header("BNLOAD"), nullptr);
    EXPECT_EQ(kiftool_state().slots[static_cast<std::size_t>(scratch - 1)].state, 0);
    EXPECT_NE(header("HIERARCH"), nullptr);
    EXPECT_EQ(dhs_error(), 0);
    // The space is used again.
    ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
    put("GNODE", {5, 1, 0, 0, 42}, {1});
    EXPECT_EQ(get("GNODE", {1}, 5), 42.0f);
}

TEST(SymmetricTripleProduct, TransposeABA) {
    // A = [1 2; 3 4] (column-major), B = [2 0; 0 1].
    const std::array<float, 4> a = {1, 3, 2, 4}, b = {2, 0, 0, 1};
    std::array<float, 2> w{};
    std::array<float, 4> p{};
    // The product is the transpose of A times B times A. Its first element is 2 * 1 * 1 + 1 * 3 *
    // 3 = 11, the mixed ones are 2 * 1 * 2 + 3 * 4 = 16. The array w is working space of two
    // values.
    SYMTAT(a, 2, 2, 2, b, 2, w, p, 2, 1);
    EXPECT_EQ(p, (std::array<float, 4>{11, 16, 16, 24}));
    std::array<float, 4> q = {7, 7, 7, 7};
    // With 2 as the last argument the result array is left alone, which the 7s show.
    SYMTAT(a, 2, 2, 2, b, 2, w, q, 2, 2);
    EXPECT_EQ(q, (std::array<float, 4>{7, 7, 7, 7}));
}

TEST_F(Tables, OpenTablesCompletedWhenTheOutputIsReadAndReleasedAtClose) {
    const std::array<int, 3> open = {0, 0, 0};
    ASSERT_EQ(PTAB73("GNODE", open, 1), 0);
    put("GNODE", {5, 0, 2, 0, 8}, {2});
    select_both();  // the file written so far is now read
    ASSERT_NE(header("GNODE"), nullptr);
    EXPECT_FALSE(header("GNODE")->temporary());
    EXPECT_EQ(get("GNODE", {2}, 5), 8.0f);
    ASSERT_EQ(PTAB73("GCOORD", open, 1), 0);
    // Keeps the work array number, because closing the file clears the group list and the header
    // with it.
    const Word scratch = header("GCOORD")->IATAB;
    ASSERT_GT(scratch, 0);
    EXPECT_EQ(CLOS73(1), 0);
    EXPECT_EQ(kiftool_state().slots[static_cast<std::size_t>(scratch - 1)].state, 0);
    EXPECT_EQ(result_files().NGROUP, 0);
}

TEST_F(Tables, RecordChunks) {
    // The size of one chunk in words: a buffer's length times the words per unit. Addresses count
    // from 1, hence the a - 1 in the page check below.
    const Word cs = dhs_buffer_size() * dhs_nspi();
    Word a = 0, b = 0, c = 0;
    int st = 0;
    CHNK73("BSELL", 1, 1, a, 1, st);
    ASSERT_EQ(st, 0);
    CHNK73("BSELL", 1, 1, b, 3, st);
    EXPECT_EQ(b, a + 2);  // one value takes two words
    CHNK73("BSELL", 1, 1, c, 1, st);
    // Three values take four words, so lengths are rounded up to an even number.
    EXPECT_EQ(c, b + 4);
    EXPECT_EQ((a - 1) / cs, (c - 1) / cs);  // the chunk does not cross a page
    // A record of a whole chunk gets an area of its own.
    Word big = 0;
    CHNK73("BSELL", 1, 1, big, cs, st);
    EXPECT_EQ(st, 0);
    EXPECT_NE(big, c + 2);
    // Stream 60 of 60: the streams stop at 50.
    Word d = 0;
    CHNK73("BSELL", 60, 1, d, 1, st);
    EXPECT_EQ(st, 0);
    EXPECT_GT(d, 0);
    // Closed: what is left goes back, the next call starts a new table.
    CHNK73("", 0, 0, d, 0, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(dhs_error(), 0);
    Word e = 0;
    CHNK73("BSELL", 1, 1, e, 1, st);
    EXPECT_EQ(st, 0);
    EXPECT_GT(e, 0);
}

TEST_F(Tables, LoopedHeadChainEndsEveryWalk) {
    // The IEND record becomes an IEXT back to the file's first record.
    Word addr = 1, iend = 0;
    // Walks the chain from the first record to its end. The limit of 20 steps keeps the test
    // itself from running on if IEND is not met.
    for (int i = 0; i < 20 && iend == 0; ++i) {
        rd::ChainRecord r;
        ASSERT_EQ(rd::read_chain_record(1, addr, r), 1);
        if (r.name == "IEND") iend = addr;
        addr = r.next();
    }
    ASSERT_GT(iend, 0);
    Word at = iend;
    // The second number of the new record is the address of the next one, and 1 leads back to the
    // start. A walk that only looks for IEND would now go round without end, so the save, the file
    // selection and the superelement selection must each stop with a status.
    ASSERT_EQ(rd::write_chain_record(1, at, "IEXT", {0, 1, 0, 512}), 0);
    EXPECT_EQ(PSEL73(2), -7344);
    // Deselects the file first, so that the next call selects it anew and has to walk the chain
    // again.
    int in = 0, out = -1, ierr = 0;
    SRES73(in, "DEFAULT", out, "KULMEX", 0, ierr);
    in = 1;
    out = 1;
    SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
    EXPECT_EQ(ierr, 7341);
    int iref = 2;
    CSEL73(iref, ierr);
    EXPECT_EQ(ierr, -7325);
    EXPECT_EQ(dhs_error(), 0);
}

TEST_F(Tables, StorageOption) {
    Word mode = 9;
    EXPECT_FALSE(SOPT73("GET", "SPLIT", mode));
    EXPECT_EQ(mode, 0);
    mode = 4;
    EXPECT_FALSE(SOPT73("PUT", "", mode));
    struct Case { std::string_view option; bool in; };
    // Mode 4 covers SPLIT and MATRIX. A combined option is true only if all its parts are covered,
    // so SPLIT+SUPER is false, but the mode is returned in either case.
    for (const Case c : {Case{"SPLIT", true}, Case{"SPLIT+MATRIX", true}, Case{"MATRIX", true}, Case{"SPLIT+SUPER", false}}) {
        Word m = 0;
        EXPECT_EQ(SOPT73("GET", c.option, m), c.in) << c.option;
        EXPECT_EQ(m, 4);
    }
    Word m = 4;
    EXPECT_FALSE(SOPT73("GET", "OTHER", m));
    // An unknown option clears the caller's mode, so the 4 set before the call does not remain.
    EXPECT_EQ(m, 0);
}

TEST_F(Tables, WritingIdentificationByCurrentSuperelement) {
    const std::array<int, 3> itab = {2, 0, 0};
    ASSERT_EQ(PTAB73("GNODE", itab, 1), 0);
    ASSERT_EQ(PSEL73(4), 0);
    int ind = 0, nref = 0, itype = 0, ierr = 0;
    IDGW73("GNODE", ind, nref, itype, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_GT(ind, 0);
    // The table was saved under 4. Changing the current reference directly leaves the table in
    // memory but makes it belong to another superelement, so it may not be written to. The
    // reference count and type are still returned, since they depend on the group name alone.
    output_slot()->ISEREF = 5;  // another superelement is current
    IDGW73("GNODE", ind, nref, itype, ierr);
    EXPECT_EQ(ierr, 7309);
    EXPECT_EQ(ind, 0);
    EXPECT_EQ(nref, 1);
    EXPECT_EQ(itype, 3);
    IDGW73("MYGROUP", ind, nref, itype, ierr);
    EXPECT_EQ(ierr, 7331);
}

}  // namespace
}  // namespace brx::rdtest
