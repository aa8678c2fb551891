// A record lengthened piece after piece on the data base inside a
// RecordGrowth scope leaves the working file byte for byte as the same calls
// without the scope, where every move of the record is written out: the
// areas the moves take and give back, the words left behind in the areas
// given back, the allocation account and the tables. Each case builds its
// working file both ways on a fresh data store (small buffers, so that the
// moves run through many buffer steals) and compares the two files; the
// record must also read back whole, and the scope must have spared writes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

// The values of word K (1-based) of a record with reference REF: distinct
// for every word, and some of them not exact in 32 bits (a 64-bit caller's
// values are rounded into a table of single values).
double word_value(int ref, int k) { return ref * 1.0e5 + k + (k % 7) * 0.1; }

class Growth : public RdTest {
protected:
    // What one build did to the file: its bytes and the data store's
    // write count over the calls.
    struct Built {
        std::string bytes;
        Word writes = 0;
    };

    // A new working file G.KIN on a fresh data store (its name is in its
    // head), filled by BODY (inside a RecordGrowth scope when HELD); its
    // bytes once closed.
    Built build(bool held, const std::function<void()>& body) {
        const std::string name = "G";
        std::filesystem::remove(dir_.file(name + ".KIN"));
        reset_datastore();
        reset_resultdata();
        EXPECT_EQ(start(30, 4), 0);
        FixedText st(8, "NEW");
        OPEN73(1, dir_.path().string() + "/", name, ".KIN", st);
        EXPECT_EQ(st, "EMPTY");
        EXPECT_EQ(select_working_file(), 0);
        Built b;
        const Word before = dhs_write_generation();
        {
            std::optional<RecordGrowth> scope;
            if (held) scope.emplace();
            body();
            if (scope) {
                EXPECT_EQ(scope->finish(), 0);
            }
        }
        b.writes = dhs_write_generation() - before;
        EXPECT_EQ(dhs_error(), 0);
        check_records();
        EXPECT_EQ(CLOS73(1), 0);
        b.bytes = test::read_file(dir_.file(name + ".KIN"));
        return b;
    }

    // The working file as input and output.
    static int select_working_file() {
        int in = 1, out = 1, ierr = -1;
        SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
        return ierr;
    }

    // A record put as a copy puts it: its first N words with PRES73, then
    // each piece of PIECES words with PREM73 from the word after the last,
    // as a piece (NW the piece's words) or with NW the record's new length.
    void grow(std::string_view group, int ref, int first, const std::vector<int>& pieces, bool dbl, bool as_piece) {
        std::vector<double> d(static_cast<std::size_t>(first));
        d[0] = first;
        d[1] = ref;
        for (int k = 3; k <= first; ++k) d[static_cast<std::size_t>(k - 1)] = word_value(ref, k);
        int nwmax = first, ierr = 0;
        if (dbl) {
            PRES73_D(group, first, d, nwmax, ierr);
        } else {
            const std::vector<float> f(d.begin(), d.end());
            PRES73_R(group, first, f, nwmax, ierr);
        }
        ASSERT_EQ(ierr, 0);
        int at = first + 1;
        const std::array<int, 1> refs{ref};
        for (int n : pieces) {
            std::vector<double> v(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) v[static_cast<std::size_t>(j)] = word_value(ref, at + j);
            const int nw = as_piece ? n : at + n - 1;
            nwmax = n;
            if (dbl) {
                PREM73_D(group, nw, refs, 1, at, v, nwmax, ierr);
            } else {
                const std::vector<float> f(v.begin(), v.end());
                PREM73_R(group, nw, refs, 1, at, f, nwmax, ierr);
            }
            ASSERT_EQ(ierr, 0) << at;
            at += n;
        }
        expected_.push_back({std::string(group), ref, at - 1, dbl});
    }

    // Every record grown reads back whole: its length, its reference and
    // each word as the table holds it.
    void check_records() {
        ASSERT_EQ(select_working_file(), 0);
        int ierr = 0;
        for (const Expected& e : expected_) {
            std::vector<double> back(static_cast<std::size_t>(e.length) + 8);
            const std::array<int, 1> refs{e.ref};
            int nw = 0, nwmax = static_cast<int>(back.size());
            GREM73_D(e.group, nw, refs, 1, 1, back, nwmax, ierr);
            ASSERT_EQ(ierr, 0) << e.group << " " << e.ref;
            ASSERT_EQ(nw, e.length);
            EXPECT_EQ(back[0], e.length);
            EXPECT_EQ(back[1], e.ref);
            const bool dp = header_at(group_entry(e.group)).double_precision();
            for (int k = 3; k <= e.length; ++k) {
                const double v = word_value(e.ref, k);
                const double want = dp && e.dbl ? v : static_cast<double>(static_cast<float>(v));
                ASSERT_EQ(back[static_cast<std::size_t>(k - 1)], want) << e.group << " word " << k;
            }
        }
        expected_.clear();
    }
    static int group_entry(std::string_view name) {
        int ind = 0, nref = 0, irec = 0, ierr = 0;
        IDGR73(name, ind, nref, irec, ierr);
        return ind;
    }

    // BODY run both ways: the files must be the same, and the scope must have
    // spared writes (at least one per piece).
    void same_both_ways(const std::function<void()>& body, Word spared) {
        const Built direct = build(false, body);
        const Built held = build(true, body);
        ASSERT_FALSE(direct.bytes.empty());
        EXPECT_EQ(held.bytes.size(), direct.bytes.size());
        EXPECT_TRUE(held.bytes == direct.bytes)
            << "the working files differ from byte " << first_difference(held.bytes, direct.bytes);
        EXPECT_LE(held.writes + spared, direct.writes);
    }

    static std::size_t first_difference(const std::string& a, const std::string& b) {
        std::size_t k = 0;
        while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
        return k;
    }

    struct Expected {
        std::string group;
        int ref = 0;
        int length = 0;
        bool dbl = false;  // put by a 64-bit caller
    };
    std::vector<Expected> expected_;
};

std::vector<int> repeat(int n, int times) { return std::vector<int>(static_cast<std::size_t>(times), n); }

// The open-ended record of a copy: the first buffer, then pieces of a
// buffer each, the last one short; in 32-bit and 64-bit callers, as pieces
// and with the record's length given, into tables of single and of double
// values.
TEST_F(Growth, PiecesOfACopyLeaveTheSameFile) {
    struct Case {
        const char* what;
        int table_code;  // 0: the data group's own (single values)
        bool dbl;
        bool as_piece;
        int first;
        std::vector<int> pieces;
    };
    std::vector<int> copy_pieces = repeat(1024, 150);
    copy_pieces.push_back(300);
    const std::vector<Case> cases = {
        {"32-bit pieces", 0, false, true, 1025, copy_pieces},
        {"64-bit pieces into single values", 0, true, true, 1025, repeat(1024, 60)},
        {"64-bit pieces into double values", 221, true, true, 1025, repeat(1024, 60)},
        {"32-bit pieces into double values", 221, false, true, 1025, repeat(1000, 40)},
        {"new length given", 0, false, false, 1025, repeat(1024, 40)},
        {"pieces of odd sizes",
         0,
         false,
         true,
         7,
         {1, 3, 4, 2, 9, 17, 30, 60, 100, 233, 255, 513, 1027, 256, 2000, 4096, 1}},
        {"a short record in small pieces", 0, false, true, 5, repeat(4, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        same_both_ways(
            [&] {
                if (c.table_code != 0) {
                    const std::array<int, 3> temp{-1, 0, 0};
                    ASSERT_GE(PTAB73("GCOORD", temp, c.table_code), 0);
                }
                grow("GCOORD", 1, c.first, c.pieces, c.dbl, c.as_piece);
            },
            static_cast<Word>(c.pieces.size()));
    }
}

// Records around the grown one: the moves take areas given back before
// (free-area blocks of the account), a second record grows in the same
// scope after the first (the first's words go out when its pieces end), and
// records put after the pieces find the file as the moves left it.
TEST_F(Growth, RecordsAroundTheGrownOnesLeaveTheSameFile) {
    same_both_ways(
        [&] {
            std::vector<float> rec(1200, 0.5f);
            for (int r = 1; r <= 12; ++r) {
                rec[0] = static_cast<float>(100 * r);
                rec[1] = static_cast<float>(r);
                int nwmax = 1200, ierr = 0;
                PRES73_R("HIERARCH", 100 * r, rec, nwmax, ierr);
                ASSERT_EQ(ierr, 0);
            }
            for (int r : {2, 5, 6, 9}) {
                int nw = 0, ierr = 0;
                const std::array<int, 1> refs{r};
                DREC73("HIERARCH", nw, refs, 1, ierr);
                ASSERT_EQ(ierr, 0) << r;
            }
            grow("GCOORD", 1, 1025, repeat(1024, 30), false, true);
            grow("GCOORD", 2, 1025, repeat(1024, 25), false, true);
            int nwmax = 1200, ierr = 0;
            rec[0] = 300;
            rec[1] = 13;
            PRES73_R("HIERARCH", 300, rec, nwmax, ierr);
            ASSERT_EQ(ierr, 0);
        },
        50);
}

// Calls that are no next piece end the hold and find the file as the moves
// left it: words written again inside the record, the record read, a piece
// that goes beyond the caller's array, and a piece that leaves a gap.
TEST_F(Growth, OtherCallsBetweenThePiecesLeaveTheSameFile) {
    same_both_ways(
        [&] {
            grow("GCOORD", 1, 1025, repeat(1024, 10), false, true);
            const std::array<int, 1> refs{1};
            // Words 2000..2009 written again with their own values.
            std::vector<float> again(10);
            for (int j = 0; j < 10; ++j)
                again[static_cast<std::size_t>(j)] = static_cast<float>(word_value(1, 2000 + j));
            int nwmax = 10, ierr = 0;
            PREM73_R("GCOORD", 10, refs, 1, 2000, again, nwmax, ierr);
            ASSERT_EQ(ierr, 0);
            // More pieces, then the record read between two of them.
            int at = 1025 + 10 * 1024 + 1;
            auto piece = [&](int n) {
                std::vector<float> v(static_cast<std::size_t>(n));
                for (int j = 0; j < n; ++j) v[static_cast<std::size_t>(j)] = static_cast<float>(word_value(1, at + j));
                int m = n, st = 0;
                PREM73_R("GCOORD", n, refs, 1, at, v, m, st);
                at += std::min(m, n);
                return st;
            };
            for (int k = 0; k < 5; ++k) ASSERT_EQ(piece(1024), 0);
            std::vector<float> head(4);
            int nw = 0;
            nwmax = 4;
            GREM73_R("GCOORD", nw, refs, 1, 1, head, nwmax, ierr);
            EXPECT_EQ(ierr, rc::kLongerThanBuffer);
            EXPECT_EQ(head[0], static_cast<float>(at - 1));
            for (int k = 0; k < 5; ++k) ASSERT_EQ(piece(512), 0);
            // A piece longer than the caller's array: its first part is
            // written, 7304, and the record has grown to the whole piece.
            {
                std::vector<float> v(100);
                for (int j = 0; j < 100; ++j)
                    v[static_cast<std::size_t>(j)] = static_cast<float>(word_value(1, at + j));
                int m = 100, st = 0;
                PREM73_R("GCOORD", 100, refs, 1, at, std::span<const float>(v).first(60), m, st);
                EXPECT_EQ(st, rc::kLongerThanBuffer);
                EXPECT_EQ(m, 60);
                v.erase(v.begin(), v.begin() + 60);
                at += 60;
                m = 40;
                PREM73_R("GCOORD", 40, refs, 1, at, v, m, st);
                ASSERT_EQ(st, 0);
                at += 40;
            }
            for (int k = 0; k < 5; ++k) ASSERT_EQ(piece(1024), 0);
            expected_.back().length = at - 1;
        },
        10);
}

}  // namespace
}  // namespace brx::rdtest
