// Control data arrays through the whole engine: pages on the master file and
// the CD-file, growth across pages and index pages, a pool small enough that
// pages are written back and read in again, and the refusals.
#include "datastore/datastore.h"

#include <map>
#include <random>

#include "datastore/internal/pool.h"
#include "tests/datastore/ds_fixture.h"

namespace brx::dstest {
namespace {

class CdArrayTest : public DsTest {
protected:
    // The data store with NCDA arrays on units 10 and 20, no data files.
    // Below 10 arrays there are no allocation accounts, so every array is
    // the test's own.
    void open_cd(Word ncda = 9, Word nwr = 64, Word lengt = 20000) {
        dhs_par().LENGT = lengt;
        Word nsf = 0, w = nwr;
        const std::vector<Word> mcdfu = {10, 20};
        OPEN00(ncda, 0, nsf, w, {}, {}, mcdfu, {}, {});
        ASSERT_EQ(IERR(), 0);
    }
    Word written(Word ia) { return W()(dhs_state().cd.kc + 4 * ia + 1); }
    std::vector<Word> read(Word ia, Word ip, Word nw) {
        std::vector<Word> v(static_cast<std::size_t>(nw), -99);
        NCDR01(ia, ip, nw, v);
        return v;
    }
    void write(Word ia, Word ip, std::vector<Word> v) { NCDW01(ia, ip, static_cast<Word>(v.size()), v); }
};

TEST_F(CdArrayTest, OpeningLaysOutTheTableAndTheFirstIndexPages) {
    open_cd(9, 64);
    const auto& s = dhs_state();
    EXPECT_EQ(s.ncdf, 2);
    EXPECT_EQ(s.cd.km, 19);
    EXPECT_EQ(s.cd.kc, 38);
    EXPECT_EQ(s.cd.master_pages, 9);
    EXPECT_EQ(s.cd.cd_pages, 0);
    EXPECT_EQ(W()(s.cd.km + entry::kWritten), 9 * 64);
    EXPECT_EQ(W()(s.cd.kc + entry::kWritten), 0);
    for (Word ia = 1; ia <= 9; ++ia) {
        const Word e = s.cd.kc + 4 * ia;
        EXPECT_EQ(W()(e), e);
        EXPECT_EQ(W()(e - 1), e);
        EXPECT_EQ(W()(e + 1), 0);
    }
    EXPECT_TRUE(printed_has("     MASTER-FILE AND CD-FILE OPENED ON UNITS"));
}

TEST_F(CdArrayTest, TransfersAcrossPageBoundaries) {
    open_cd(9, 64);  // 61 elements a page
    struct Case {
        Word ip, nw;
    };
    const Case cases[] = {{1, 1}, {61, 1}, {62, 1}, {57, 10}, {1, 200}, {120, 130}};
    Word ia = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE("ip " + std::to_string(c.ip) + " nw " + std::to_string(c.nw));
        std::vector<Word> v(static_cast<std::size_t>(c.nw));
        for (Word i = 0; i < c.nw; ++i) v[static_cast<std::size_t>(i)] = 1000 * ia + c.ip + i;
        Word ip = c.ip;
        NCDW01(ia, ip, c.nw, v);
        ASSERT_EQ(IERR(), 0);
        EXPECT_EQ(ip, c.ip + c.nw);
        EXPECT_EQ(written(ia), c.ip + c.nw - 1);
        EXPECT_EQ(read(ia, c.ip, c.nw), v);
        ++ia;
    }
}

TEST_F(CdArrayTest, WritingFarOutMakesEveryPageBelowAndReadsZerosThere) {
    open_cd(9, 64);
    const Word per = 61;
    const Word far = 10000;  // data page 163: needs the array's third index page
    Word ip = far;
    const std::vector<Word> one = {77};
    NCDW01(3, ip, 1, one);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(written(3), far);
    EXPECT_EQ(dhs_state().cd.cd_pages, (far - 1) / per + 1);
    EXPECT_EQ(dhs_state().cd.master_pages, 9 + 2);
    const auto all = read(3, 1, far);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(all.back(), 77);
    EXPECT_TRUE(std::all_of(all.begin(), all.end() - 1, [](Word v) { return v == 0; }));
    // The pages are linked both ways in order: walk them on the CD-file.
    EXPECT_EQ(ICDR00(3, far), 77);
}

TEST_F(CdArrayTest, EdgeCasesOfPositionsAndLengths) {
    open_cd();
    Word ip = 5;
    const std::vector<Word> v = {1, 2, 3};
    NCDW01(2, ip, 3, v);
    EXPECT_EQ(ip, 8);
    EXPECT_EQ(written(2), 7);
    // NW 0 changes nothing, not even IP.
    Word ip0 = 4;
    NCDR01(2, ip0, 0, {});
    EXPECT_EQ(ip0, 4);
    EXPECT_EQ(IERR(), 0);
    EXPECT_EQ(read(2, 1, 7), (std::vector<Word>{0, 0, 0, 0, 1, 2, 3}));
}

TEST_F(CdArrayTest, RefusalsAndTheirStatus) {
    open_cd();
    write(1, 1, {5, 6});
    struct Case {
        const char* what;
        Word ia, ip, nw;
        Word status;
        const char* line;
    };
    const Case cases[] = {
        {"array 0", 0, 1, 1, -2, " *** Input argument in error."},
        {"array beyond NCDA", 10, 1, 1, -2, " *** Input argument in error."},
        {"position 0", 1, 0, 1, -2, " *** Input argument in error."},
        {"negative count", 1, 1, -1, -2, " *** Input argument in error."},
        {"past the written length", 1, 2, 2, -3, " *** Attempt to read outside written data."},
        {"count beyond the caller's array", 1, 1, 5, -2, " *** Input argument in error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_printed();
        IERR() = 0;
        std::vector<Word> a(2, -1);
        Word ip = c.ip;
        NCDR01(c.ia, ip, c.nw, a);
        EXPECT_EQ(IERR(), c.status);
        EXPECT_EQ(ip, c.ip);
        EXPECT_EQ(a, (std::vector<Word>{-1, -1}));
        EXPECT_TRUE(printed_has(c.line));
        EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM NCDR01 ***"));
    }
    IERR() = 0;
    EXPECT_EQ(ICDR00(1, 3), 0);
    EXPECT_EQ(IERR(), -3);
    // A negative error word stops every routine.
    Word ip = 1;
    std::vector<Word> a(1, -1);
    NCDR01(1, ip, 1, a);
    EXPECT_EQ(a[0], -1);
}

TEST_F(CdArrayTest, WithoutCdStorageTheRoutinesRefuse) {
    dhs_par().LENGT = 20000;
    Word nsf = 0, w = 64;
    const std::vector<Word> mcdfu = {0, 0};
    OPEN00(12, 0, nsf, w, {}, {}, mcdfu, {}, {});
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(dhs_state().ncdf, 0);
    Word ip = 1;
    const std::vector<Word> v = {1};
    NCDW01(1, ip, 1, v);
    EXPECT_EQ(IERR(), -2);
    EXPECT_TRUE(printed_has("Control data arrays are not open."));
}

TEST_F(CdArrayTest, SetARangeToOneValue) {
    open_cd();
    struct Case {
        Word ia, nw;
    };
    for (const Case c : {Case{1, 301}, Case{2, 300}, Case{3, 7}, Case{4, 650}}) {
        Word ip = 3;
        CDAC01(c.ia, ip, c.nw, 42);
        ASSERT_EQ(IERR(), 0);
        EXPECT_EQ(ip, 3 + c.nw);
        const auto v = read(c.ia, 1, c.nw + 2);
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[1], 0);
        EXPECT_TRUE(std::all_of(v.begin() + 2, v.end(), [](Word x) { return x == 42; }));
    }
    Word ip = 1;
    CDAC01(1, ip, -1, 0);
    EXPECT_EQ(IERR(), -1);
    EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM CDAC01 ***"));
}

// Many arrays written at random through a pool of a few buffers: every page
// is stolen, written back and read in again; the arrays agree with a model.
TEST_F(CdArrayTest, ManyArraysThroughASmallPoolKeepTheirData) {
    open_cd(9, 64, 19 * 2 + 60 + 4 * 9 + 400 + 3 * 69);
    ASSERT_LT(dhs_state().nbuf, 9) << "the pool must be smaller than the pages in use";
    std::map<std::pair<Word, Word>, Word> model;
    std::mt19937_64 rng(7);
    for (int step = 0; step < 600; ++step) {
        const Word ia = 1 + static_cast<Word>(rng() % 9);
        const Word ip = 1 + static_cast<Word>(rng() % 700);
        const Word nw = 1 + static_cast<Word>(rng() % 90);
        std::vector<Word> v(static_cast<std::size_t>(nw));
        for (Word i = 0; i < nw; ++i) {
            v[static_cast<std::size_t>(i)] = static_cast<Word>(rng() >> 1);
            model[{ia, ip + i}] = v[static_cast<std::size_t>(i)];
        }
        Word p = ip;
        NCDW01(ia, p, nw, v);
        ASSERT_EQ(IERR(), 0) << "step " << step;
    }
    EXPECT_GT(pool_stats().steals, 0);
    for (Word ia = 1; ia <= 9; ++ia) {
        const Word n = written(ia);
        if (n == 0) continue;
        const auto v = read(ia, 1, n);
        ASSERT_EQ(IERR(), 0);
        for (Word i = 1; i <= n; ++i) {
            const auto it = model.find({ia, i});
            ASSERT_EQ(v[static_cast<std::size_t>(i - 1)], it == model.end() ? 0 : it->second)
                << "array " << ia << " element " << i;
        }
    }
}

// Elements on the page the array's most recent buffer holds take a short
// way; it must keep the written length and the refusal of a read past it.
TEST_F(CdArrayTest, ElementsOfTheMostRecentPageOneByOne) {
    open_cd(9, 64);
    write(3, 5, {50});
    EXPECT_EQ(written(3), 5);
    for (Word i = 6; i <= 61; ++i) write(3, i, {10 * i});
    EXPECT_EQ(written(3), 61);
    write(3, 62, {620});  // the next page
    EXPECT_EQ(written(3), 62);
    write(3, 60, {600});  // back on the first page
    EXPECT_EQ(read(3, 62, 1), std::vector<Word>{620});
    EXPECT_EQ(read(3, 59, 2), (std::vector<Word>{590, 600}));
    const auto all = read(3, 1, 6);
    EXPECT_EQ(all, (std::vector<Word>{0, 0, 0, 0, 50, 60}));
    ASSERT_EQ(IERR(), 0);
    Word ip = 63;
    std::vector<Word> one(1, -1);
    NCDR01(3, ip, 1, one);
    EXPECT_EQ(IERR(), -3);
    EXPECT_EQ(ip, 63);
    EXPECT_TRUE(printed_has(" *** Attempt to read outside written data."));
}

TEST_F(CdArrayTest, ReopeningEmptiesEveryArray) {
    open_cd();
    write(5, 1, {1, 2, 3});
    ASSERT_EQ(written(5), 3);
    // A re-initialisation: NSF negative (one reserved save file).
    Word nsf = -1, w = 64;
    const std::vector<Word> mcdfu = {10, 20}, mnwsr = {8}, msfu = {0};
    OPEN00(9, 0, nsf, w, mnwsr, {}, mcdfu, {}, msfu);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(nsf, 1);
    EXPECT_EQ(written(5), 0);
    EXPECT_EQ(dhs_state().cd.master_pages, 9);
    EXPECT_EQ(dhs_state().cd.cd_pages, 0);
    write(5, 1, {4});
    EXPECT_EQ(read(5, 1, 1), std::vector<Word>{4});
}

}  // namespace
}  // namespace brx::dstest
