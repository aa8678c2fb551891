// Buffer pool, initialisation and the transfer trace.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

#include "base/runenv.h"
#include "datastore/datastore.h"
#include "datastore/internal/cio.h"
#include "datastore/internal/pool.h"
#include "datastore/internal/sysio.h"
#include "datastore/internal/trace.h"
#include "datastore/internal/zero_words.h"
#include "tests/datastore/ds_fixture.h"

namespace brx::dstest {
namespace {

using PoolTest = DsTest;
using InitTest = DsTest;

TEST_F(PoolTest, HashTableSizeIsTheNextPrime) {
    // NMDF 0: the pool starts at index 1; NB = (LENGT - 203) / (NWR + 8) = 100.
    start(0, 100 * 72 + 203, 64);
    ASSERT_EQ(IERR(), 0);
    const DhsState& s = dhs_state();
    EXPECT_EQ(s.w(s.pool_header + 2), 307);
    EXPECT_EQ(W()(1), kFileBlock);
    EXPECT_TRUE(printed_has("HASHING TABLE WITH    307 ENTRIES AT INDEX"));
}

TEST_F(PoolTest, TooSmallForThreeBuffers) {
    start(0, 400, 64);
    EXPECT_EQ(IERR(), -1);  // OPEN00 reports the pool's -5 as its own -1
    EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM BUOP01 *** ERROR FLAG = -5"));
    EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM OPEN00 ***"));
}

TEST_F(PoolTest, BuffersAreStolenLeastRecentlyUsedFirst) {
    start(3, 5 * 261 + 1000, 256);
    ASSERT_EQ(IERR(), 0);
    DhsState& s = dhs_state();
    const Word nbuf = s.nbuf;
    ASSERT_GE(nbuf, 3);
    open_file(1, path("p.kin"), "NEW");
    // Fill every buffer, then touch sector 0 again: the next new sector
    // must take the least recently used one, not sector 0's buffer.
    std::vector<Word> a(256, 1);
    for (Word sec = 1; sec < nbuf; ++sec) {
        Word ipt = sec * 256 + 1;
        MAWT02(1, ipt, 256, a);
    }
    ASSERT_EQ(IERR(), 0);
    Word ipt = 1;
    std::vector<Word> one(1);
    MARD02(1, ipt, 1, one);
    const Word k = file_entry(1);
    const Word head_buffer = s.w(k + entry::kChainFwd);
    EXPECT_EQ(s.w(head_buffer + buf::kSector), 0);
    const Word lru = s.w(k + entry::kChainBack);
    ipt = nbuf * 256 + 1;
    MAWT02(1, ipt, 256, a);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(s.w(lru + buf::kSector), nbuf * 256);
    EXPECT_EQ(s.w(head_buffer + buf::kSector), 0);
    EXPECT_GE(pool_stats().steals, 1);
    HCHK02();
    EXPECT_EQ(IERR(), 0);
    EXPECT_FALSE(printed_has("ERROR  HCHK02"));
    // Everything reads back after the close.
    MACL02(1);
    open_file(1, path("p.kin"), "OLD");
    std::vector<Word> back(256);
    for (Word sec = 1; sec <= nbuf; ++sec) {
        ipt = sec * 256 + 1;
        MARD02(1, ipt, 256, back);
        ASSERT_EQ(back, a) << sec;
    }
}

TEST_F(PoolTest, BuffersAreSetUpWhenFirstHandedOutInIndexOrder) {
    start(3, 8 * 261 + 1000, 256);
    ASSERT_EQ(IERR(), 0);
    DhsState& s = dhs_state();
    ASSERT_GE(s.nbuf, 5);
    // An open pool has touched no buffer yet.
    EXPECT_EQ(buffers_ready(), 0);
    open_file(1, path("p.kin"), "NEW");
    std::vector<Word> a(256, 7);
    for (Word sec = 1; sec <= 3; ++sec) {
        Word ipt = sec * 256 + 1;
        MAWT02(1, ipt, 256, a);
    }
    ASSERT_EQ(IERR(), 0);
    const Word used = buffers_ready();
    EXPECT_GE(used, 3);
    EXPECT_LT(used, s.nbuf);
    // The file's chain holds exactly the buffers set up, each one of the
    // first USED in index order.
    const Word k = file_entry(1);
    std::vector<Word> chained;
    for (Word b = s.w(k + entry::kChainFwd); b != k; b = s.w(b + buf::kFwd)) chained.push_back(b);
    std::sort(chained.begin(), chained.end());
    std::vector<Word> expected;
    for (Word i = 0; i < used; ++i) expected.push_back(buffer_index(i));
    EXPECT_EQ(chained, expected);
    // Closing the file gives them back; the next file takes the buffers not
    // yet set up before those given back (the free chain's order).
    MACL02(1);
    ASSERT_EQ(IERR(), 0);
    open_file(2, path("q.kin"), "NEW");
    Word ipt = 1;
    MAWT02(2, ipt, 256, a);
    ASSERT_EQ(IERR(), 0);
    const Word k2 = file_entry(2);
    EXPECT_EQ(s.w(k2 + entry::kChainFwd), buffer_index(used));
    CLOS02();
    EXPECT_EQ(IERR(), 0);
    MACL02(2);
    open_file(1, path("p.kin"), "OLD");
    std::vector<Word> back(256);
    for (Word sec = 1; sec <= 3; ++sec) {
        ipt = sec * 256 + 1;
        MARD02(1, ipt, 256, back);
        ASSERT_EQ(back, a) << sec;
    }
}

TEST_F(PoolTest, AFileOnlyReadKeepsToItsShareOfTheBuffers) {
    constexpr Word kSectors = 300;
    start(3, (kSectors + 20) * 261 + 1000, 256);
    ASSERT_EQ(IERR(), 0);
    DhsState& s = dhs_state();
    ASSERT_GT(s.nbuf, kSectors);
    const auto value = [](Word sec, Word i) { return sec * 1000 + i; };
    const std::string f = path("r.kin");
    open_file(1, f, "NEW");
    std::vector<Word> a(256);
    // Sector 0 holds the file's head: the data from sector 1 on.
    for (Word sec = 1; sec <= kSectors; ++sec) {
        for (Word i = 0; i < 256; ++i) a[static_cast<std::size_t>(i)] = value(sec, i);
        Word ipt = sec * 256 + 1;
        MAWT02(1, ipt, 256, a);
    }
    MACL02(1);
    ASSERT_EQ(IERR(), 0);
    const auto chain_length = [&](Word k) {
        Word n = 0;
        for (Word b = s.w(k + entry::kChainFwd); b != k; b = s.w(b + buf::kFwd)) ++n;
        return n;
    };
    // Short reads of every sector, twice over, in order and back: each
    // value right, the file's chain never longer than its share.
    for (const bool writable : {false, true}) {
        ASSERT_EQ(open_file(1, f, writable ? "OLD" : "READ"), writable ? "OLD" : "READ");
        const Word k = file_entry(1);
        for (int pass = 0; pass < 2; ++pass)
            for (Word j = 1; j <= kSectors; ++j) {
                const Word sec = pass == 0 ? j : kSectors + 1 - j;
                for (const Word i : {Word{0}, Word{97}, Word{255}}) {
                    Word ipt = sec * 256 + i + 1;
                    std::vector<Word> one(1);
                    MARD02(1, ipt, 1, one);
                    ASSERT_EQ(IERR(), 0);
                    ASSERT_EQ(one[0], value(sec, i)) << sec << " " << i;
                }
            }
        if (writable)
            EXPECT_GE(chain_length(k), kSectors);  // a file that may be written keeps what it read
        else
            EXPECT_EQ(chain_length(k), 128);
        HCHK02();
        EXPECT_EQ(IERR(), 0);
        EXPECT_FALSE(printed_has("ERROR  HCHK02"));
        MACL02(1);
        ASSERT_EQ(IERR(), 0);
    }
}

TEST(ZeroWordsTest, ReadsZeroUntilWrittenAndKeepsWordsOnResize) {
    ZeroWords z;
    ASSERT_TRUE(z.resize(10'000'000));  // 80 MB, none of it touched
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[9'999'999], 0);
    z[5] = 42;
    z[9'999'999] = -1;
    ASSERT_TRUE(z.resize(20'000'000));
    EXPECT_EQ(z[5], 42);
    EXPECT_EQ(z[9'999'999], -1);
    EXPECT_EQ(z[19'999'999], 0);
    // Shrinking into the middle of a page and growing again: the words past
    // the short length read 0, not what they held.
    z[1001] = 9;
    ASSERT_TRUE(z.resize(1000));
    ASSERT_TRUE(z.resize(3000));
    EXPECT_EQ(z[5], 42);
    EXPECT_EQ(z[1001], 0);
    z.clear();
    EXPECT_EQ(z[5], 0);
    EXPECT_EQ(z.size(), 3000u);
    ZeroWords moved(std::move(z));
    EXPECT_EQ(moved.size(), 3000u);
    EXPECT_EQ(z.size(), 0u);
    ZeroWords huge;
    EXPECT_FALSE(huge.resize(static_cast<std::size_t>(-1) / 4));
    EXPECT_EQ(huge.size(), 0u);
}

// Pages made present in the background never change a word: words written
// before and while the thread works keep their values, untouched ones read
// 0, and growing, clearing, moving and dropping the storage while the
// thread is at work are safe (it is stopped first).
TEST(ZeroWordsTest, PreparedPagesKeepEveryWord) {
    constexpr std::size_t kWords = 6'000'000;  // 48 MB: several large pages
    ZeroWords z;
    z.prefer_large_pages();
    ASSERT_TRUE(z.resize(kWords));
    z[7] = 11;
    z.prepare(0, kWords);
    // The caller goes on writing while the thread makes pages present.
    for (std::size_t i = 0; i < kWords; i += 4099) z[i] = static_cast<ZeroWords::Word>(i) + 1;
    z.prepare(kWords / 2, kWords);  // moved on; beyond the end is ignored
    for (std::size_t i = 0; i < kWords; i += 4099) ASSERT_EQ(z[i], static_cast<ZeroWords::Word>(i) + 1) << i;
    EXPECT_EQ(z[7], 11);
    EXPECT_EQ(z[1], 0);
    EXPECT_EQ(z[kWords - 2], 0);
    z.prepare(0, kWords);
    ASSERT_TRUE(z.resize(2 * kWords));
    EXPECT_EQ(z[4099], 4100);
    EXPECT_EQ(z[2 * kWords - 1], 0);
    z.prepare(kWords, kWords);
    ZeroWords moved(std::move(z));
    EXPECT_EQ(moved[4099], 4100);
    moved.prepare(0, 2 * kWords);
    moved.clear();
    EXPECT_EQ(moved[4099], 0);
    moved.prepare(0, 2 * kWords);
    moved.release();
    EXPECT_EQ(moved.size(), 0u);
    moved.prepare(0, 10);  // nothing held: nothing to do
}

// A range moved on a buffer at a time (as the buffer pool moves it) is made
// present all along: the thread is woken whenever the range reaches past
// what it has done, not only at the first move.
TEST(ZeroWordsTest, RangeMovedInSmallStepsIsMadePresent) {
    constexpr std::size_t kWords = 1'000'000;  // 8 MB
    constexpr std::size_t kStep = 4096;        // one buffer of words
    constexpr std::size_t kAhead = 131'072;    // 1 MB ahead of the buffer
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    {
        // The system must be able to make pages present on request.
        void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(probe, MAP_FAILED);
#ifdef MADV_POPULATE_WRITE
        const bool can = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
#else
        const bool can = false;
#endif
        munmap(probe, page);
        if (!can) GTEST_SKIP() << "pages cannot be made present on request here";
    }
    ZeroWords z;
    ASSERT_TRUE(z.resize(kWords));
    // Whether the page holding word I is present (never touching it).
    const auto present = [&](std::size_t i) {
        auto* at = reinterpret_cast<char*>(z.data() + i);
        auto* start = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(at) / page * page);
        unsigned char v = 0;
        return mincore(start, page, &v) == 0 && (v & 1) != 0;
    };
    for (std::size_t first = 0; first + kAhead <= kWords; first += kStep) {
        z.prepare(first, kAhead);
        const std::size_t last = first + kAhead - 1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!present(last) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_TRUE(present(last)) << "the range up to word " << last << " was not made present";
    }
    EXPECT_EQ(z[kWords - 1], 0);
}

TEST_F(PoolTest, SharedHashSlotsCount) {
    start(3, 200000, 256);
    open_file(1, path("h.kin"), "NEW");
    DhsState& s = dhs_state();
    const Word nh = s.w(s.pool_header + 2);
    const Word k = file_entry(1);
    // Two sectors of the same file that fall into one slot.
    Word step = 256;
    while (step % nh != 0) step += 256;
    std::vector<Word> a(1, 5);
    Word ipt = 257;
    MAWT02(1, ipt, 1, a);
    ipt = 257 + step;
    MAWT02(1, ipt, 1, a);
    const Word h = hash_slot(k, 256);
    EXPECT_EQ(hash_slot(k, 256 + step), h);
    EXPECT_EQ(hash_word(h), -2);
    MACL02(1);
    EXPECT_EQ(hash_word(h), 0);
    EXPECT_EQ(IERR(), 0);
}

TEST_F(PoolTest, MemorySizeFromTheConfiguration) {
    FixedText comp(20);
    COMPNM(comp);
    const std::string host(comp.trimmed());
    struct Case {
        std::vector<std::string> lines;
        Word size;
    };
    const Case cases[] = {{{}, 0},
                          {{"MSIZE 16000000"}, 16000000},
                          {{"MSIZE 100 " + host + "=2000"}, 2000},
                          {{"MSIZE nonsense"}, 0}};
    for (const auto& c : cases) {
        set_configuration_lines(c.lines);
        Word size = -1;
        MSIZ01("DHSBUF", size);
        EXPECT_EQ(size, c.size) << (c.lines.empty() ? "" : c.lines[0]);
    }
    reset_base();
}

TEST_F(PoolTest, TraceLines) {
    start();
    open_file(1, path("tr.kin"), "NEW");
    clear_printed();
    Word v = -1;
    IDHS00("IPSWMD", v, 1);
    std::vector<Word> a(3, 1);
    Word ipt = 300;
    MAWT02(1, ipt, 3, a);
    EXPECT_TRUE(printed().empty());
    dhs_state().packet.op = 3;
    dhs_state().packet.file = file_entry(1);
    MDTR02(0);
    auto lines = printed();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 20), " TEXT OP UNIT INDX  ");
    EXPECT_EQ(lines[1].substr(0, 5), " IERR");
    for (int i = 0; i < 24; ++i) MDTR02(0);
    EXPECT_EQ(printed().size(), 26u);  // 25 lines, one header
    MDTR02(0);
    EXPECT_EQ(printed().size(), 28u);  // the 26th line comes after a second header
}

TEST_F(InitTest, BannerAndReservedFiles) {
    start(3);
    ASSERT_EQ(IERR(), 0);
    EXPECT_TRUE(printed_has("1    CONTROL INFORMATION FROM KULMEX DATA HANDLING SYSTEM."));
    bool version = false;
    for (const auto& l : printed())
        if (l.rfind("     Subroutine library version : KULMEX ", 0) == 0 && l.substr(l.size() - 3) == "/DP") version = true;
    EXPECT_TRUE(version);
    for (Word f = 1; f <= 3; ++f) {
        EXPECT_EQ(W()(file_entry(f) + entry::kPendingDirect), -1);
        EXPECT_FALSE(md_file_open(f));
    }
    Word n = 0;
    IDHS00("NMDF", n, 2);
    EXPECT_EQ(n, 3);
}

TEST_F(InitTest, RefusedArguments) {
    Word v = -1;
    IDHS00("IPSWAL", v, 1);
    clear_printed();
    Word nsf = 0, nwr = 0;
    OPEN00(201, 0, nsf, nwr, {}, {}, {}, {}, {});
    EXPECT_EQ(IERR(), -2);
    EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM OPEN00 ***"));
    EXPECT_TRUE(printed_has("     ENTERING OPEN00 : NCDA= 201"));
    const std::vector<Word> one = {1}, unit = {31};
    OPEN00(0, 1, nsf, nwr, {}, one, {}, unit, {});  // a data file on a unit needs CD-array 10
    EXPECT_EQ(IERR(), -2);
    OPEN00(0, 26, nsf, nwr, {}, {}, {}, {}, {});
    EXPECT_EQ(IERR(), -3);
}

TEST_F(InitTest, BufferAreaTooSmallForTheDataFiles) {
    start(1, 100, 64);
    EXPECT_EQ(IERR(), -1);
    EXPECT_TRUE(printed_has("     *** BUFFER AREA     100 WORDS TOO SMALL FOR BUFFER SIZE   64 WORDS ***"));
}

TEST_F(InitTest, ReinitialisationClosesTheFilesOfTheFirstStart) {
    start(2);
    open_file(1, path("keep.kin"), "NEW");
    std::vector<Word> a(10, 4);
    Word ipt = 257;
    MAWT02(1, ipt, 10, a);
    Word nsf = -0, nwr = 0;
    std::vector<Word> mnws = {1, 1}, mmdfu = {0, 0};
    OPEN00(0, 2, nsf, nwr, {}, mnws, {}, mmdfu, {});
    ASSERT_EQ(IERR(), 0);
    EXPECT_FALSE(md_file_open(1));
    EXPECT_EQ(open_file(1, path("keep.kin"), "OLD"), "OLD");
    std::vector<Word> b(10);
    ipt = 257;
    MARD02(1, ipt, 10, b);
    EXPECT_EQ(b, a);
}

}  // namespace
}  // namespace brx::dstest

namespace brx::dstest {
namespace {

using SaveFileTest = DsTest;

TEST_F(SaveFileTest, SequentialSaveFileRecords) {
    dhs_par().LENGT = 100000;
    dhs_par().NWR = 256;
    const std::vector<Word> mnwsr = {4}, msfu = {23};
    Word nsf = 1, nwr = 0;
    OPEN00(0, 0, nsf, nwr, mnwsr, {}, {}, {}, msfu);
    ASSERT_EQ(IERR(), 0);
    EXPECT_TRUE(printed_has("     SAVE-FILE  1 OPENED ON UNIT  23"));
    const Word indu = W()(file_entry(1) + entry::kUnitIndex);
    std::vector<Word> rec = {1, 2, 3, Word{1} << 50};
    EXPECT_EQ(ITPO00(indu, rec), 4);
    EXPECT_EQ(ITPO00(indu, rec), 4);
    EXPECT_EQ(W()(indu + unit::kPosition), 9);
    EXPECT_EQ(ITPR00(indu), 0);
    std::vector<Word> back(4);
    EXPECT_EQ(ITPI00(indu, back), 4);
    EXPECT_EQ(back, rec);
    EXPECT_EQ(ITPB00(indu), 0);
    EXPECT_EQ(W()(indu + unit::kPosition), 1);
}

}  // namespace
}  // namespace brx::dstest

namespace brx::dstest {
namespace {

using StartUpTest = DsTest;

// The start the program makes: LENEXT and NWR set, 99 CD-arrays, nine data
// files of which the first is a scratch file on unit 31.
// A sector new to its file holds IZERO in every word not written, whether
// its buffer is one of fresh memory, one given back by a file closed before
// (holding that file's words) or one stolen; with IZERO 0 and IZERO -1.
TEST_F(StartUpTest, NewSectorsHoldTheZeroWordWhateverTheBuffer) {
    for (const Word izero : {Word{0}, Word{-1}}) {
        SCOPED_TRACE(izero);
        reset_datastore();
        Word v = 120000;
        IDHS00("LENEXT", v, 1);
        v = 256;
        IDHS00("NWR", v, 1);
        v = izero;
        IDHS00("IZERO", v, 1);
        dhs_par().LENGT = 20000;
        std::vector<Word> mnws(3, 1), mmdfu(3, 0);
        Word nsf = 0, nwr = 0;
        OPEN00(0, 3, nsf, nwr, {}, mnws, {}, mmdfu, {});
        ASSERT_EQ(IERR(), 0);
        const Word nbuf = dhs_state().nbuf;
        ASSERT_GT(nbuf, dhs_state().nbuf_main + 10);  // the extended area is in use
        // A first file fills half the buffers with words that are not zero.
        ASSERT_EQ(open_file(1, path("a" + std::to_string(-izero) + ".kin"), "NEW"), "EMPTY");
        const std::vector<Word> full(256, 77);
        for (Word sec = 0; sec < nbuf / 2; ++sec) {
            Word ipt = sec * 256 + 1;
            MAWT02(1, ipt, 256, full);
        }
        MACL02(1);
        ASSERT_EQ(IERR(), 0);
        // A second file writes one word into each of more new sectors than
        // there are buffers: given back ones, fresh ones, then stolen ones.
        ASSERT_EQ(open_file(2, path("b" + std::to_string(-izero) + ".kin"), "NEW"), "EMPTY");
        // (From sector 16 on: the file's head and account lie before.)
        const Word sectors = 16 + nbuf + nbuf / 2;
        for (Word sec = 16; sec < sectors; ++sec) {
            const std::vector<Word> one{sec + 1000};
            Word ipt = sec * 256 + 256;  // the sector's last word
            MAWT02(2, ipt, 1, one);
        }
        ASSERT_EQ(IERR(), 0);
        std::vector<Word> back(256);
        for (Word sec = 16; sec < sectors; ++sec) {
            Word ipt = sec * 256 + 1;
            MARD02(2, ipt, 256, back);
            ASSERT_EQ(IERR(), 0);
            for (Word i = 0; i < 256; ++i)
                ASSERT_EQ(back[static_cast<std::size_t>(i)], i == 255 ? sec + 1000 : izero) << "sector " << sec << " word " << i;
        }
        MACL02(2);
        ASSERT_EQ(IERR(), 0);
    }
}

// Emptying the pool in the middle of a run writes a scratch file's changes
// back like any other file's: they are read again afterwards. Only the
// close of every file drops them (the file is gone then), and a named
// file closed with it keeps every word.
TEST_F(PoolTest, ScratchChangesSurviveAnEmptiedPool) {
    start(3, 8 * 261 + 1000, 256);
    ASSERT_EQ(IERR(), 0);
    ASSERT_EQ(open_file(1, path("s.kin"), "SCRATCH"), "EMPTY");
    ASSERT_EQ(open_file(2, path("n.kin"), "NEW"), "EMPTY");
    std::vector<Word> a(256);
    std::iota(a.begin(), a.end(), 100);
    for (Word f : {1, 2})
        for (Word sec = 8; sec <= 11; ++sec) {
            Word ipt = sec * 256 + 1;
            MAWT02(f, ipt, 256, a);
        }
    ASSERT_EQ(IERR(), 0);
    CLOS02();
    ASSERT_EQ(IERR(), 0);
    std::vector<Word> back(256);
    for (Word f : {1, 2})
        for (Word sec = 8; sec <= 11; ++sec) {
            Word ipt = sec * 256 + 1;
            MARD02(f, ipt, 256, back);
            ASSERT_EQ(IERR(), 0);
            EXPECT_EQ(back, a) << f << " " << sec;
        }
    for (Word f : {1, 2}) {
        Word ipt = 12 * 256 + 1;
        MAWT02(f, ipt, 256, a);
    }
    MACL02(0);
    EXPECT_EQ(IERR(), 0);
    ASSERT_EQ(open_file(2, path("n.kin"), "OLD"), "OLD");
    for (Word sec = 8; sec <= 12; ++sec) {
        Word ipt = sec * 256 + 1;
        MARD02(2, ipt, 256, back);
        ASSERT_EQ(IERR(), 0);
        EXPECT_EQ(back, a) << sec;
    }
    MACL02(2);
    EXPECT_EQ(IERR(), 0);
}

TEST_F(StartUpTest, ProgramStartUp) {
    Word v = 10000000;
    IDHS00("LENEXT", v, 1);
    v = 4096;
    IDHS00("NWR", v, 1);
    std::vector<Word> mnws(9, 1), mmdfu(9, 0);
    mmdfu[0] = 31;
    const std::vector<Word> mcdfu = {10, 20};
    Word nsf = 0, nwr = 0;
    OPEN00(99, 9, nsf, nwr, {}, mnws, mcdfu, mmdfu, {});
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(nwr, 4096);
    Word got = 0;
    IDHS00("NWR", got, 2);
    EXPECT_EQ(got, 4096);
    EXPECT_TRUE(md_file_open(1));
    for (Word f = 2; f <= 9; ++f) {
        EXPECT_FALSE(md_file_open(f));
        EXPECT_EQ(W()(file_entry(f) + entry::kPendingDirect), -1);
    }
    EXPECT_GT(dhs_state().nbuf, dhs_state().nbuf_main);  // the extended area is in use
    EXPECT_TRUE(printed_has("     MD-FILE    1 OPENED ON UNIT  31"));
    // The scratch file holds its head; a results file gets an account.
    EXPECT_EQ(open_file(2, path("work.kin"), "NEW"), "EMPTY");
    std::vector<Word> d(5000);
    std::iota(d.begin(), d.end(), 1);
    Word ipt = 8193;
    MAWT02(2, ipt, 5000, d);
    MACL02(0);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(cio_open_count(), 0u);
}

}  // namespace
}  // namespace brx::dstest
