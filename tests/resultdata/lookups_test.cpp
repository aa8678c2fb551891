// Sorting and searching of work arrays, the result definition helpers and
// the model lookups, on work arrays and a working file made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

// Checks the work array routines, the result definition helpers and the model lookups by calling
// them with prepared input and comparing status, output and printed messages. SetUp starts the
// library and opens a new working file, so a test begins without records. Integer data goes
// through work arrays: array() reserves one, fill() writes it from word 1 and get() reads it back.
// Model and result data goes through put(), which needs a table() call first where a record is
// addressed by two reference values. The routines share the library's state and the one file, so
// the records have to be in place before the lookup that reads them.
class Lookups : public RdTest {
protected:
    void SetUp() override {
        RdTest::SetUp();
        ASSERT_EQ(start(40, 4), 0);
        open_new_kin();
    }
    int array() {
        // The status starts at -99, so a call that leaves it untouched fails the check instead of
        // passing by chance. The same preset is used for most outputs below.
        int slot = 0, st = -99;
        ASCR73("TEST", "LIST", slot, st);
        EXPECT_EQ(st, 0);
        return slot;
    }
    void fill(int ia, const std::vector<std::int32_t>& v) {
        // Word addresses in a work array count from 1, while the vectors count from 0: word ip of
        // the array is v[ip - 1].
        int ip = 1;
        NCDW73(ia, ip, static_cast<int>(v.size()), v);
    }
    std::vector<std::int32_t> get(int ia, int n) {
        std::vector<std::int32_t> v(static_cast<std::size_t>(n));
        int ip = 1;
        NCDR73(ia, ip, n, v);
        return v;
    }
    void put(std::string_view name, std::vector<float> v) {
        // Word 1 of a record is its own length. Callers write 0 there and it is filled in here, so
        // v must hold at least one word; v is a copy, so the caller's data is not changed.
        v[0] = static_cast<float>(v.size());
        int maxnw = static_cast<int>(v.size()), ierr = -99;
        PRES73(name, static_cast<int>(v.size()), v, maxnw, ierr);
        // A fatal assertion in a helper leaves only the helper. The test itself goes on, and a
        // failed write can therefore cause further failures below it.
        ASSERT_GE(ierr, 0) << name;
    }
    void table(std::string_view name, int ntab, int first = 10, int second = 10) {
        // Two extents are passed even when ntab is 1, and the third is 0. Positive statuses are
        // accepted as well, since they are notes and not errors.
        const std::array<int, 3> itab{first, second, 0};
        ASSERT_GE(PTAB73(name, itab, ntab), 0);
    }
};

// ---- Sorting and searching -------------------------------------------------------

TEST_F(Lookups, RadixSortCases) {
    struct Case {
        std::vector<std::int32_t> keys, comp, keys_out, comp_out;
        int istat;
    };
    // The companion values number the keys from 1, so comp_out shows where each key came from. In
    // the first case key 0 was fourth and the two 3s were first and third, which gives 4, 1, 3, 2.
    // A 17 needs a second pass where keys up to 15 need one, so both places the result can end up
    // in are covered.
    const Case cases[] = {
        {{3, 17, 3, 0}, {1, 2, 3, 4}, {0, 3, 3, 17}, {4, 1, 3, 2}, 0},  // two passes, ends in the caller's arrays
        {{9, 1, 15, 1}, {1, 2, 3, 4}, {1, 1, 9, 15}, {2, 4, 1, 3}, 0},  // one pass, copied back
        {{5, -1, 2}, {1, 2, 3}, {5, -1, 2}, {1, 2, 3}, -1},             // a negative key: nothing moved
        {{2147483647, 0, 65536}, {1, 2, 3}, {0, 65536, 2147483647}, {2, 3, 1}, 0},
    };
    for (const Case& c : cases) {
        // The last two arrays are working space for the passes. Whichever array the final pass
        // writes, the result has to be in k and m, and only these are compared.
        const int k = array(), m = array(), wk = array(), wm = array();
        fill(k, c.keys);
        fill(m, c.comp);
        const int n = static_cast<int>(c.keys.size());
        int istat = -99;
        RSORTN(k, m, wk, wm, n, istat);
        EXPECT_EQ(istat, c.istat);
        EXPECT_EQ(get(k, n), c.keys_out);
        EXPECT_EQ(get(m, n), c.comp_out);
        // All four arrays are given back before the next case, so the cases do not pile up
        // reserved slots.
        for (int a : {k, m, wk, wm}) EXPECT_EQ(RSCR73(a), 0);
    }
}

TEST_F(Lookups, RadixSortIsStableOnALongList) {
    const int n = 25000;
    // The fixed seed gives the same keys in each run, so a failure can be repeated.
    std::mt19937 gen(7);
    std::uniform_int_distribution<std::int32_t> dist(0, 2000000000);
    std::vector<std::int32_t> keys(n), comp(n);
    for (int i = 0; i < n; ++i) {
        // Every fifth key is 12345, which makes at least 5000 equal keys among the 25000. Without
        // such ties the test could not tell a stable sort from an unstable one.
        keys[static_cast<std::size_t>(i)] = i % 5 == 0 ? 12345 : dist(gen);
        comp[static_cast<std::size_t>(i)] = i;
    }
    const int k = array(), m = array(), wk = array(), wm = array();
    fill(k, keys);
    fill(m, comp);
    int istat = -99;
    RSORTN(k, m, wk, wm, n, istat);
    ASSERT_EQ(istat, 0);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Only the keys are compared, so equal keys stay in the ascending index order left by iota. As
    // comp holds the original index, the sorted companion array must equal this order exactly.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    std::vector<std::int32_t> want_keys(n);
    for (int i = 0; i < n; ++i)
        want_keys[static_cast<std::size_t>(i)] = keys[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
    EXPECT_EQ(get(k, n), want_keys);
    EXPECT_EQ(get(m, n), std::vector<std::int32_t>(order.begin(), order.end()));
}

TEST_F(Lookups, SortBySeveralKeys) {
    const int type = array(), number = array(), extra = array();
    fill(type, {15, 24, 15, 24, 15});
    fill(number, {7, 3, 2, 1, 9});
    fill(extra, {1, 2, 3, 4, 5});
    const std::array<int, 4> work{array(), array(), array(), array()};
    const std::array<int, 3> arrays{type, number, extra};
    int istat = 0;
    // Three arrays are rearranged but only the first two are keys: type first, then number within
    // equal types. The entry (15, 2, 3) comes before (15, 7, 1) because 2 < 7, and extra just
    // follows its entry.
    NSORTN(arrays, 3, 2, work, 5, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(get(type, 5), (std::vector<std::int32_t>{15, 15, 15, 24, 24}));
    EXPECT_EQ(get(number, 5), (std::vector<std::int32_t>{2, 7, 9, 1, 3}));
    EXPECT_EQ(get(extra, 5), (std::vector<std::int32_t>{3, 1, 5, 4, 2}));
}

TEST_F(Lookups, SortBySeveralKeysReportsAFailedCopyAsCdtran) {
    // The permutation array is no work array: its 1, 2, ..., N cannot be
    // written, and CDTRAN says so before NSORTN names it.
    const int type = array(), number = array();
    fill(type, {2, 1});
    fill(number, {1, 2});
    // The fourth work array takes the permutation. The other three are properly reserved, so the
    // failure can only come from that one.
    const std::array<int, 4> work{array(), array(), array(), 97};
    const std::array<int, 2> arrays{type, number};
    int istat = 0;
    NSORTN(arrays, 2, 1, work, 2, istat);
    EXPECT_LT(istat, 0);
    const std::string m = messages();
    EXPECT_NE(m.find("ERROR IN S/R CDTRAN WHEN WRITING 1,2,3...'N' TO CD-ARRAY."), std::string::npos) << m;
    EXPECT_NE(m.find("Error status from KIFTOOL routine CDTRAN"), std::string::npos) << m;
    // A missing second message would give npos, the largest position, and this comparison would
    // still pass. The two searches above are what prove that both texts are there.
    EXPECT_LT(m.find("ERROR IN S/R CDTRAN"), m.find("Error status from KIFTOOL routine CDTRAN")) << m;
}

TEST_F(Lookups, BinarySearchSteps) {
    const int k = array(), v = array();
    // A binary search needs ascending keys. The run of three 5s at positions 2 to 4 is there for
    // stepping through equal keys.
    fill(k, {2, 5, 5, 5, 9});
    fill(v, {20, 50, 51, 52, 90});
    struct Step {
        int option, key, ipos_in;
        int ipos, ival, iflag;
    };
    // Option 1 finds the first match, option 2 steps on from the position passed in, and option 3
    // takes the value at that position whatever the key is. For key 5 the positions go 2, 3, 4
    // with flags 1, 1, 2, where 2 marks the last of several; one more step gives -2. A single
    // match gives 0, and a key outside the list, such as 1 or 10, gives -1.
    const Step steps[] = {
        {1, 5, 0, 2, 50, 1},  {2, 5, 2, 3, 51, 1}, {2, 5, 3, 4, 52, 2}, {2, 5, 4, 0, 0, -2}, {1, 1, 0, 0, 0, -1},
        {1, 10, 0, 0, 0, -1}, {1, 9, 0, 5, 90, 0}, {1, 2, 0, 1, 20, 0}, {3, 0, 4, 4, 52, 0},
    };
    for (const Step& s : steps) {
        // The position is both input and output, so it is loaded again from the table for each
        // step and the steps do not depend on each other.
        int ipos = s.ipos_in, ival = -99, iflag = -99;
        BFINDN(k, v, 5, s.option, s.key, ipos, ival, iflag);
        EXPECT_EQ(ipos, s.ipos) << s.option << " " << s.key << " " << s.ipos_in;
        EXPECT_EQ(ival, s.ival) << s.option << " " << s.key;
        EXPECT_EQ(iflag, s.iflag) << s.option << " " << s.key;
    }
}

TEST_F(Lookups, CopyAndFill) {
    const int a = array(), b = array();
    int istat = 0;
    // Option 2 writes 1, 2, ..., N and reads no source, which is why the source array can be 0
    // here.
    CDTRAN(0, a, 0, 1, 2500, 2, istat);
    EXPECT_EQ(istat, 0);
    const std::vector<std::int32_t> got = get(a, 2500);
    for (int i = 0; i < 2500; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], i + 1);
    // Option 1 copies 1200 words from word 1001 of a to word 3 of b. As a holds its own word
    // numbers, word 3 of b becomes 1001 and word 1202 becomes 1001 + 1199 = 2200. Words 1 and 2 of
    // b are not written and so not checked.
    CDTRAN(a, b, 1001, 3, 1200, 1, istat);
    EXPECT_EQ(istat, 0);
    const std::vector<std::int32_t> copied = get(b, 1202);
    EXPECT_EQ(copied[2], 1001);
    EXPECT_EQ(copied[1201], 2200);
    CDTRAN(a, b, 1, 1, 5, 4, istat);
    EXPECT_EQ(istat, kCdtranBadOption);
    EXPECT_NE(messages().find("Option to S/R CDTRAN is not 1,2 or 3, but:        4"), std::string::npos) << messages();
    const std::array<int, 5> list{4, 7, 7, 1, 7};
    // The result is the position of the first match counted from 1, with 0 for none. Value 1 is at
    // position 4, so a search over three entries misses it, and a length of 0 finds nothing.
    EXPECT_EQ(LOCINT(7, 5, list), 2);
    EXPECT_EQ(LOCINT(1, 3, list), 0);
    EXPECT_EQ(LOCINT(4, 0, list), 0);
}

// ---- Result definitions ----------------------------------------------------------------

TEST_F(Lookups, LayerSelection) {
    struct Case {
        std::vector<int> layers;
        int nlay, istat, count;
    };
    // Layer numbers must be positive and strictly ascending: {0, 2} gives -1, while {3, 5, 5} and
    // {9, 4} give -2. A rejected list also drops the selection before it, so the count goes from 3
    // to -1 in the second case, the same state as an explicit -1.
    const Case cases[] = {
        {{3, 5, 7}, 3, 0, 3}, {{3, 5, 5}, 3, -2, -1}, {{}, -1, 0, -1}, {{0, 2}, 2, -1, -1}, {{9, 4}, 2, -2, -1},
    };
    for (const Case& c : cases) {
        int istat = -99;
        KIFLAY(c.nlay, c.layers, istat);
        EXPECT_EQ(istat, c.istat);
        EXPECT_EQ(layer_count(), c.count);
    }
    int istat = 0;
    const std::array<int, 2> two{2, 6};
    KIFLAY(2, two, istat);
    EXPECT_EQ(std::vector<int>(layer_numbers().begin(), layer_numbers().end()), (std::vector<int>{2, 6}));
}

// An RDPOINTS record of L x P x Q entries, every other one -1.
std::vector<float> points(int ialt, int iel, int l, int p, int q) {
    // The seventh word packs the three extents into one number: 1 x 4 x 8 becomes 10408. Words 4,
    // 5, 6 and 9 hold their own word number, which makes a value taken from the wrong word show up
    // at once.
    std::vector<float> v = {
        0, static_cast<float>(ialt), static_cast<float>(iel), 4, 5, 6, static_cast<float>(l * 10000 + p * 100 + q), 0,
        9};
    // An entry of -1 has no coordinates after it, while the others carry three. The 32 entries of
    // a 1 x 4 x 8 record therefore take 16 * 4 + 16 = 80 words, and a reader has to walk them in
    // order, as it cannot compute where an entry starts.
    for (int e = 0; e < l * p * q; ++e) {
        if (e % 2 == 1) {
            v.push_back(-1);
        } else {
            v.push_back(static_cast<float>(e + 1));
            v.insert(v.end(), {0.5f * static_cast<float>(e), 1.0f, 2.0f});
        }
    }
    return v;
}

TEST_F(Lookups, ResultPointDefinition) {
    table("RDPOINTS", 2);
    put("RDPOINTS", points(1, 7, 1, 4, 8));
    std::vector<int> ipt(64, -99);
    std::vector<float> coord(3 * 64);
    int v4 = 0, v5 = 0, v6 = 0, v9 = 0, nc = 0, istat = -99;
    // On input nl and np are the extents of the caller's array, on return those of the record.
    // They have to be set again before each call. The array is laid out by the input extents with
    // the first index fastest, so (1, 1, 2) is at 2 * 4 and (1, 2, 1) at 2.
    int nl = 2, np = 4;
    KIFDPT(7, 1, v4, v5, v6, v9, nl, np, nc, ipt, coord, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ((std::array<int, 4>{v4, v5, v6, v9}), (std::array<int, 4>{4, 5, 6, 9}));
    EXPECT_EQ(nl, 1);
    EXPECT_EQ(np, 4);
    EXPECT_EQ(nc, 8);
    // Record order runs over the third index fastest: entry (1, 1, 2) is the
    // second of the record (-1), entry (1, 2, 1) the ninth.
    EXPECT_EQ(ipt[0], 1);
    EXPECT_EQ(ipt[2 * 4], -1);
    EXPECT_EQ(ipt[2], 9);
    EXPECT_FLOAT_EQ(coord[3], 1.0f);  // second coordinate triple: entry 3
    // Fewer points than the record holds: taken as layers.
    nl = 4;
    np = 2;
    KIFDPT(7, 1, v4, v5, v6, v9, nl, np, nc, ipt, coord, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(nl, 4);
    EXPECT_EQ(np, 1);
    // More than the caller's array holds: a status, nothing beyond it.
    std::vector<int> small(10, -99);
    nl = 1;
    np = 4;
    KIFDPT(7, 1, v4, v5, v6, v9, nl, np, nc, small, coord, istat);
    EXPECT_EQ(istat, kPointsTooMany);
    // No such record: its status and no values.
    nl = 1;
    np = 4;
    // The -5 is a marker: it must still be there after the failed lookup.
    v4 = -5;
    KIFDPT(8, 1, v4, v5, v6, v9, nl, np, nc, ipt, coord, istat);
    EXPECT_GT(istat, 0);
    EXPECT_EQ(v4, -5);
}

TEST_F(Lookups, ResultDefinitionList) {
    put("RDSTRESS", {0, 3, 4, 1, 2, 3, 6});
    put("RDSTRESS", {0, 5, 2, 7, 8});
    std::array<int, 10> values{};
    // A reference of 0 asks for the first definition, and the call returns the reference it found,
    // here 3. The values start after the third word, so the seven word record gives four values.
    int iref = 0, n = 0, istat = -99;
    KIFRDL("RDSTRESS", iref, values, n, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(iref, 3);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(values[3], 6);
    iref = 5;
    KIFRDL("RDSTRESS", iref, values, n, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(values[1], 8);
    KIFRDL("RVSTRESS", iref, values, n, istat);
    EXPECT_EQ(istat, -1);
    // The definition with reference 3 has four values. An array of one is answered with a status
    // and not with a shortened list.
    std::array<int, 1> one{};
    iref = 3;
    KIFRDL("RDSTRESS", iref, one, n, istat);
    EXPECT_EQ(istat, kDefinitionTooLong);
}

TEST_F(Lookups, CombinedResults) {
    // Two real cases and one complex case; element 4's stresses.
    put("RDRESREF", {0, 1, 1, 1, 0, 0, 0});
    put("RDRESREF", {0, 2, 1, 2, 0, 0, 0});
    put("RDRESREF", {0, 3, 1, 3, 2, 1, 0});
    table("RVSTRESS", 2);
    put("RVSTRESS", {0, 1, 4, 1, 1, 10, 20});
    put("RVSTRESS", {0, 2, 4, 2, 1, 1, 2});        // word 4 differs
    put("RVSTRESS", {0, 3, 4, 1, 1, 3, 4, 5, 6});  // (3 + 4i), (5 + 6i)
    const float pi = 3.14159265f;
    struct Case {
        std::vector<float> terms;
        int iopt, istat;
        std::vector<float> values;
    };
    // The terms are triples of case, factor and phase. A phase of pi turns 10 into -10. With iopt
    // 1 the values come as real and imaginary pairs, so a phase of pi / 2 gives (0, 10); with iopt
    // 0 only the real part is returned, hence 3 + 10 = 13 for the complex case plus case 1.
    const Case cases[] = {
        {{1, 2, 0}, 0, 0, {20, 40}},
        {{1, 1, pi}, 0, 0, {-10, -20}},
        {{1, 1, pi / 2}, 1, 0, {0, 10, 0, 20}},
        {{3, 1, 0, 1, 1, 0}, 0, 0, {13, 25}},
        {{3, 1, 0}, 1, 0, {3, 4, 5, 6}},
        {{1, 1, 0, 2, 1, 0}, 0, -1, {10, 20}},  // the first term's output only
        {{}, 0, -3, {}},
    };
    for (const Case& c : cases) {
        std::array<float, 20> out{};
        int nw = -99, istat = -99;
        GRESCB("RVSTRESS", nw, 4, c.terms, static_cast<int>(c.terms.size() / 3), c.iopt, out, istat);
        EXPECT_EQ(istat, c.istat);
        if (c.values.empty()) {
            EXPECT_EQ(nw, 0);
            continue;
        }
        // Five words stand before the values, and word 1 of the output repeats the total length,
        // as in a stored record.
        EXPECT_EQ(nw, 5 + static_cast<int>(c.values.size()));
        EXPECT_FLOAT_EQ(out[0], static_cast<float>(nw));
        // A tolerance is needed because the float pi is rounded: the cosine of pi / 2 comes out
        // near zero but not exactly zero.
        for (std::size_t k = 0; k < c.values.size(); ++k) EXPECT_NEAR(out[5 + k], c.values[k], 1e-5) << k;
    }
}

TEST_F(Lookups, DuplicateDefinitionsArePacked) {
    // Definitions 2, 4 and 6 equal 1; 3 and 5 differ.
    for (int h = 1; h <= 6; ++h) {
        const float c = h % 2 == 0 ? 1.0f : static_cast<float>(h);
        put("RDSTRESS", {0, static_cast<float>(h), 3, c, 2, 3});
    }
    table("RVSTRESS", 2);
    // Element e points at definition e in its fifth word, which is the word that packing has to
    // change. The 0.5 after it must come through unchanged.
    for (int e = 1; e <= 6; ++e) put("RVSTRESS", {0, 1, static_cast<float>(e), 1, static_cast<float>(e), 0.5f});
    int istat = -99;
    RDSRCH(2, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_TRUE(printed_has("     Duplicate RDSTRESS definitions will be packed."));
    EXPECT_TRUE(printed_has("     RVSTRESS records will be modified."));
    EXPECT_FALSE(printed_has("still contain"));
    int nrec = 0, nref = 0, ierr = 0;
    std::array<int, 3> range{};
    GNRC73("RDSTRESS", nrec, range, nref, ierr);
    // Definitions 1, 3 and 5 remain and keep their numbers. Only the references to 2, 4 and 6
    // move, all of them to 1.
    EXPECT_EQ(nrec, 3);
    const int want[] = {1, 1, 3, 1, 5, 1};
    for (int e = 1; e <= 6; ++e) {
        std::array<float, 10> rec{};
        const std::array<int, 2> refs{1, e};
        int nw = 0;
        GRES73("RVSTRESS", nw, refs, 2, rec, 10, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(rec[4], static_cast<float>(want[e - 1])) << e;
        EXPECT_FLOAT_EQ(rec[5], 0.5f);
    }
    // Reporting only: nothing changes.
    put("RDSTRESS", {0, 7, 3, 5, 2, 3});
    put("RDSTRESS", {0, 8, 3, 8, 2, 3});
    RDSRCH(0, istat);
    GNRC73("RDSTRESS", nrec, range, nref, ierr);
    EXPECT_EQ(nrec, 5);
    EXPECT_TRUE(printed_has("     Duplicate RDSTRESS definitions exists."));
}

// ---- Model lookups -----------------------------------------------------------------------

TEST_F(Lookups, BeamLength) {
    // The nodes are 3 and 4 apart in x and y, which gives a length of 5. The eccentricity adds 1
    // in z: at both ends it moves the beam without changing its length, at one end the length is
    // the root of 9 + 16 + 1 = 26.
    put("GCOORD", {0, 1, 0, 0, 0});
    put("GCOORD", {0, 2, 3, 4, 0});
    put("GECCEN", {0, 1, 0, 0, 1});
    // Element 1 without eccentricities, 2 with one for both ends, 3 with a
    // list per node after two flag lists, 4 a shell.
    put("GELMNT1", {0, 101, 1, 15, 0, 1, 2});
    put("GELMNT1", {0, 102, 2, 15, 0, 1, 2});
    put("GELMNT1", {0, 103, 3, 15, 0, 1, 2});
    put("GELMNT1", {0, 104, 4, 24, 0, 1, 2, 1, 2});
    put("GELREF1", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    put("GELREF1", {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0});
    put("GELREF1", {0, 3, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 1, 0});
    struct Case {
        int iel;
        float z1, z2;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{2, 1, 1}, Case{3, 1, 0}}) {
        float elen = -1;
        std::array<float, 6> xyz{};
        int istat = -99;
        KIFELG(c.iel, elen, xyz, istat);
        EXPECT_EQ(istat, 0) << c.iel;
        EXPECT_NEAR(elen, c.iel == 3 ? std::sqrt(26.0f) : 5.0f, 1e-5) << c.iel;
        EXPECT_FLOAT_EQ(xyz[2], c.z1) << c.iel;
        EXPECT_FLOAT_EQ(xyz[5], c.z2) << c.iel;
    }
    float elen = -1;
    std::array<float, 6> xyz{};
    int istat = -99;
    // The lookup takes the internal number 4, while the message names the element by its external
    // number 104. An element that is no beam is not an error: the status is 0 and the length is 0.
    KIFELG(4, elen, xyz, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(elen, 0.0f);
    EXPECT_NE(messages().find("Element number      104 has no length since it is not a beam"), std::string::npos)
        << messages();
    KIFELG(9, elen, xyz, istat);
    EXPECT_NE(istat, 0);
}

TEST_F(Lookups, HighestLoadCase) {
    int lmax = -1, istat = -99;
    KIFMXL(lmax, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(lmax, 0);
    // The highest number is on the gravity record and not on a nodal load, so a search of BNLOAD
    // alone would stop at 12.
    for (int lc : {3, 12}) put("BNLOAD", {0, static_cast<float>(lc), 0, 0, 0, 1, 6, 1, 0, 0, 0, 0, 0});
    put("BGRAV", {0, 15, 0, 0, 0, 0, 0, -9.81f});
    KIFMXL(lmax, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(lmax, 15);
}

TEST_F(Lookups, SectionRecords) {
    put("GIORH", {0, 3, 0, 0.5f, 0.01f});
    put("GBEAMG", {0, 8, 0, 0.02f});
    // The name starts with text in it, so the blank results below show that the call clears it.
    FixedText name(8, "junk");
    std::array<float, 50> rec{};
    int nw = -1;
    // SECTION looks through the section record types and returns the name of the one that has the
    // number. With a type name as option, only that type counts: section 8 is a GBEAMG and is not
    // found as GIORH.
    KIFSEC("SECTION", 8, name, nw, rec);
    EXPECT_EQ(name.trimmed(), "GBEAMG");
    EXPECT_EQ(nw, 4);
    EXPECT_FLOAT_EQ(rec[3], 0.02f);
    KIFSEC("SECTION", 3, name, nw, rec);
    EXPECT_EQ(name.trimmed(), "GIORH");
    KIFSEC("GIORH", 8, name, nw, rec);
    EXPECT_TRUE(name.trimmed().empty());
    EXPECT_EQ(nw, 0);
    KIFSEC("SECTION", 0, name, nw, rec);
    EXPECT_TRUE(name.trimmed().empty());
    KIFSEC("NOSUCH", 3, name, nw, rec);
    EXPECT_TRUE(name.trimmed().empty());
    EXPECT_NE(messages().find("KIFSEC called with illegal value of OPTION: NOSUCH"), std::string::npos) << messages();
    // The key search itself.
    const std::array<int, 2> pos{2, 4};
    const std::array<int, 2> keys{3, 7};
    int istat = -99;
    KIFKEY("GIORH", nw, pos, keys, 2, rec, istat);
    EXPECT_EQ(istat, 7303);
}

TEST_F(Lookups, RecordGetterNeedsTheDataBase) {
    put("GCOORD", {0, 1, 0, 0, 0});
    std::array<float, 10> rec{};
    const std::array<int, 1> ref{1};
    int nw = 0, istat = -99;
    KIFGRS("GCOORD", nw, ref, 1, rec, 10, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(nw, 5);
    int in = 41, out = 1, ierr = 0;
    // Only the input is switched to a formatted file; file 1 stays the output. The same getter
    // call that worked above must now fail because of the file type.
    SRES73(in, "FORMATTED", out, "KULMEX", 0, ierr);
    KIFGRS("GCOORD", nw, ref, 1, rec, 10, istat);
    EXPECT_EQ(istat, -7308);
    EXPECT_TRUE(printed_has("Impossible file type for operation."));
}

}  // namespace
}  // namespace brx::rdtest
