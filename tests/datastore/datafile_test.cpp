// Data files through the whole engine: open, write through the pool, close,
// reopen, read back; head records on raw bytes; refusals.
#include <cstring>
#include <filesystem>
#include <numeric>
#include <tuple>

#include "datastore/datastore.h"
#include "datastore/internal/cio.h"
#include "datastore/internal/pool.h"
#include "tests/datastore/ds_fixture.h"

namespace brx::dstest {
namespace {

using DataFileTest = DsTest;

std::vector<std::int32_t> raw_ints(const std::string& file, std::size_t n) {
    const std::string bytes = test::read_file(file);
    std::vector<std::int32_t> v(std::min(n, bytes.size() / 4));
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

std::string chars(std::int32_t a, std::int32_t b) {
    std::string s(8, ' ');
    std::memcpy(s.data(), &a, 4);
    std::memcpy(s.data() + 4, &b, 4);
    return s;
}

TEST_F(DataFileTest, NewFileWrittenClosedReopenedAndReadBack) {
    start(3, 20000, 256);  // a small pool, so that buffers are stolen
    ASSERT_EQ(IERR(), 0);
    const std::string f = path("work.kin");
    EXPECT_EQ(open_file(1, f, "NEW"), "EMPTY");
    ASSERT_EQ(IERR(), 0);
    std::vector<Word> data(50000);
    std::iota(data.begin(), data.end(), Word{1} << 40);
    Word ipt = 1001;
    MAWI02(1, ipt, 20000, data);
    MAWI02(1, ipt, 30000, std::span<const Word>(data).subspan(20000));
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(ipt, 51001);
    EXPECT_GT(pool_stats().steals, 0);
    EXPECT_GT(pool_stats().write_backs, 0);
    MACL02(1);
    ASSERT_EQ(IERR(), 0);
    EXPECT_FALSE(md_file_open(1));
    EXPECT_EQ(cio_open_count(), 0u);

    EXPECT_EQ(open_file(1, f, "OLD"), "OLD");
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(W()(file_entry(1) + entry::kWritten), 51000);
    std::vector<Word> back(50000, -1);
    ipt = 1001;
    MARI02(1, ipt, 50000, back);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(ipt, 51001);
}

TEST_F(DataFileTest, HeadRecordsOnRawBytes) {
    start();
    const std::string f = path("head.kin");
    open_file(1, f, "NEW");
    MACL02(1);
    ASSERT_EQ(IERR(), 0);
    const auto v = raw_ints(f, 64);
    ASSERT_GE(v.size(), 30u);
    // KULMEX, L = 7: 0, DPREC 1, NSPI 2, written length low and high, reserved.
    EXPECT_EQ(v[0], 2051);
    EXPECT_EQ(chars(v[1], v[2]), "KULMEX  ");
    EXPECT_EQ(v[3], 7);
    EXPECT_EQ(v[4], 0);
    EXPECT_EQ(v[5], 1);
    EXPECT_EQ(v[6], 2);
    const Word written = join_word(v[7], v[8]);
    EXPECT_GT(written, 5);
    EXPECT_LT(written, 256);
    EXPECT_EQ(v[9], 0);
    // FILENAME with the name as packed text.
    EXPECT_EQ(v[10], 2051);
    EXPECT_EQ(chars(v[11], v[12]), "FILENAME");
    const Word w = v[14] % 256;
    EXPECT_EQ(v[13], w + 1);
    EXPECT_EQ(v[14] / 256, static_cast<Word>(std::min<std::size_t>(f.size(), 80)));
    // IEND, L = 5, four zero words.
    const std::size_t e = 14 + static_cast<std::size_t>(w);
    EXPECT_EQ(v[e], 2051);
    EXPECT_EQ(chars(v[e + 1], v[e + 2]), "IEND    ");
    EXPECT_EQ(v[e + 3], 5);
    // The file holds whole sectors of 256 words.
    EXPECT_EQ(std::filesystem::file_size(f) % (256 * 8), 0u);
}

TEST_F(DataFileTest, StatusesOfOpen) {
    start();
    const std::string f = path("st.kin");
    test::write_file(f, "old contents that must survive");
    EXPECT_EQ(open_file(1, f, "NEW"), "EMPTY");
    EXPECT_EQ(test::read_file(f + ".bak"), "old contents that must survive");
    MACL02(1);
    EXPECT_EQ(open_file(1, f, "OLD"), "EMPTY");  // only its head
    // Opening a file number that is open: -208, the open file untouched.
    EXPECT_EQ(open_file(1, path("other.kin"), "NEW"), "NEW");
    EXPECT_EQ(IERR(), -208);
    EXPECT_TRUE(printed_has(" *** File is open, IFILE:"));
    EXPECT_TRUE(md_file_open(1));
    IERR() = 0;
    MACL02(1);
    // A missing file opened OLD: the status text and "ERROR"; the number is free again.
    EXPECT_EQ(open_file(2, path("missing.kin"), "OLD"), "ERROR");
    EXPECT_EQ(IERR(), -11);
    EXPECT_TRUE(printed_has("     File not found."));
    EXPECT_FALSE(md_file_open(2));
    IERR() = 0;
    // A foreign file opened OLD is refused and left closed.
    test::write_file(path("foreign.dat"), std::string(4096, 'x'));
    EXPECT_EQ(open_file(2, path("foreign.dat"), "OLD"), "ERROR");
    EXPECT_EQ(IERR(), -204);
    EXPECT_FALSE(md_file_open(2));
    EXPECT_EQ(cio_open_count(), 0u);
}

TEST_F(DataFileTest, UnknownOverAFileWithDataKeepsABackup) {
    start();
    const std::string f = path("u.kin");
    open_file(1, f, "NEW");
    std::vector<Word> d(1000, 7);
    Word ipt = 300;
    MAWT02(1, ipt, 1000, d);
    MACL02(1);
    const std::string before = test::read_file(f);
    EXPECT_EQ(open_file(1, f, "UNKNOWN"), "EMPTY");
    EXPECT_EQ(test::read_file(f + ".bak"), before);
    MACL02(1);
    ASSERT_EQ(IERR(), 0);
}

TEST_F(DataFileTest, ReadOnlyFilesRefuseWrites) {
    start();
    const std::string f = path("r.kin");
    open_file(1, f, "NEW");
    std::vector<Word> d = {1, 2, 3};
    Word ipt = 257;
    MAWT02(1, ipt, 3, d);
    MACL02(1);
    EXPECT_EQ(open_file(1, f, "READ"), "READ");
    EXPECT_TRUE(md_file_read_only(1));
    ipt = 257;
    std::vector<Word> back(3);
    MARD02(1, ipt, 3, back);
    EXPECT_EQ(back, d);
    ipt = 257;
    MAWT02(1, ipt, 3, d);
    EXPECT_EQ(IERR(), -218);
    EXPECT_EQ(ipt, 257);
    EXPECT_TRUE(printed_has("File is protected against writing. IFILE=   1"));
    IERR() = 0;
    MACL02(1);
    EXPECT_EQ(IERR(), 0);
}

TEST_F(DataFileTest, TransferRefusals) {
    start();
    open_file(1, path("t.kin"), "NEW");
    std::vector<Word> a(10, 5);
    Word ipt = 257;
    MAWT02(1, ipt, 10, a);
    // Reading one word past the written data.
    ipt = 258;
    MARD02(1, ipt, 10, std::span<Word>(a));
    EXPECT_EQ(IERR(), -3);
    EXPECT_TRUE(printed_has("Attempt to read outside written data."));
    EXPECT_EQ(ipt, 258);
    // IERR negative on entry: nothing happens, nothing printed.
    clear_printed();
    ipt = 1;
    MARD02(1, ipt, 1, std::span<Word>(a));
    EXPECT_EQ(ipt, 1);
    EXPECT_TRUE(printed().empty());
    IERR() = 0;
    // NW larger than the array, a bad file number, NW 0.
    MAWT02(1, ipt, 11, std::span<const Word>(a));
    EXPECT_EQ(IERR(), -2);
    IERR() = 0;
    MARD02(9, ipt, 1, std::span<Word>(a));
    EXPECT_EQ(IERR(), -2);
    IERR() = 0;
    MARD02(1, ipt, 0, std::span<Word>(a));
    EXPECT_EQ(IERR(), 0);
    EXPECT_EQ(ipt, 1);
    // A file that is not open.
    MAWT02(2, ipt, 1, std::span<const Word>(a));
    EXPECT_EQ(IERR(), -219);
    IERR() = 0;
    // Beyond the capacity.
    ipt = W()(file_entry(1) + entry::kCapacity);
    MAWT02(1, ipt, 2, std::span<const Word>(a));
    EXPECT_EQ(IERR(), -4);
}

TEST_F(DataFileTest, SingleValuesPackTwoToAWord) {
    start();
    open_file(1, path("s.kin"), "NEW");
    std::vector<std::int32_t> v = {11, 12, 13, 14, 15, 16};
    Word ipt = 513;  // word 257
    MAWS02(1, ipt, 6, v);
    EXPECT_EQ(ipt, 519);
    std::vector<std::int32_t> r(3);
    ipt = 514;
    MARS02(1, ipt, 3, r);
    EXPECT_EQ(r, (std::vector<std::int32_t>{12, 13, 14}));
    EXPECT_EQ(ipt, 517);
    ipt = 513;
    MARS02(1, ipt, 3, r);
    EXPECT_EQ(r, (std::vector<std::int32_t>{11, 12, 13}));
    // One value at an even address keeps the first half of its word.
    std::vector<std::int32_t> one = {99};
    ipt = 516;
    MAWS02(1, ipt, 1, one);
    std::vector<std::int32_t> all(6);
    ipt = 513;
    MARS02(1, ipt, 6, all);
    EXPECT_EQ(all, (std::vector<std::int32_t>{11, 12, 13, 99, 15, 16}));
    std::vector<float> fl = {1.5f, -2.25f};
    ipt = 519;
    MAWS02(1, ipt, 2, fl);
    std::vector<float> fr(2);
    ipt = 519;
    MARS02(1, ipt, 2, fr);
    EXPECT_EQ(fr, fl);
}

// Short transfers inside a sector already held by a buffer are served from
// the buffer itself; with tracing on they take the general road. Both must
// leave the same file and read back the same values, also for half-filled
// words at the end of the written data (cleared to IZERO) and for transfers
// that cross a sector.
TEST_F(DataFileTest, ShortTransfersInABufferMatchTheGeneralRoad) {
    start();
    dhs_par().IZERO = 0x0102030405060708;
    struct Seen {
        std::vector<std::int32_t> singles;
        std::vector<Word> words;
    };
    auto script = [&](Word f) {
        Seen seen;
        const std::vector<Word> seven = {7};
        Word ipt = 257;  // first word of the second sector: it is now in a buffer
        MAWT02(f, ipt, 1, seven);
        const std::vector<std::int32_t> five = {5}, three = {31, 32, 33}, four = {41, 42, 43, 44};
        ipt = 520;  // second half of word 260, beyond the written data
        MAWS02(f, ipt, 1, five);
        ipt = 523;  // word 262 whole, first half of 263
        MAWS02(f, ipt, 3, three);
        ipt = 519;  // first half of word 260, which now is written: keeps the 5
        MAWS02(f, ipt, 1, std::vector<std::int32_t>{6});
        ipt = 511;  // crosses from the first sector into the second
        MAWS02(f, ipt, 4, four);
        const std::vector<Word> ints = {-3, 2147483647};
        ipt = 300;
        MAWI02(f, ipt, 2, ints);
        const std::vector<Word> big = {Word{1} << 40};
        ipt = 400;
        MAWT02(f, ipt, 1, big);
        // The second half of word 450 beyond the written data, then its first
        // half: the word is the last one written by then, its 9 is kept.
        ipt = 900;
        MAWS02(f, ipt, 1, std::vector<std::int32_t>{9});
        ipt = 899;
        MAWS02(f, ipt, 1, std::vector<std::int32_t>{8});
        EXPECT_EQ(IERR(), 0);

        seen.singles.resize(12);
        ipt = 509;
        MARS02(f, ipt, 6, std::span<std::int32_t>(seen.singles.data(), 6));
        ipt = 519;
        MARS02(f, ipt, 6, std::span<std::int32_t>(seen.singles.data() + 6, 6));
        seen.words.resize(5);
        ipt = 450;
        MARD02(f, ipt, 1, std::span<Word>(seen.words.data() + 4, 1));
        ipt = 300;
        MARI02(f, ipt, 2, seen.words);
        ipt = 400;
        MARD02(f, ipt, 1, std::span<Word>(seen.words.data() + 2, 1));
        ipt = 263;
        MARD02(f, ipt, 1, std::span<Word>(seen.words.data() + 3, 1));
        EXPECT_EQ(IERR(), 0);
        FLSH02(f);
        return seen;
    };
    open_file(1, path("buffer.kin"), "NEW");
    open_file(2, path("general.kin"), "NEW");
    const Seen fast = script(1);
    dhs_par().IPSWMD = 1;
    const Seen general = script(2);
    dhs_par().IPSWMD = 0;

    EXPECT_EQ(fast.singles, general.singles);
    EXPECT_EQ(fast.words, general.words);
    const Word izero = 0x0102030405060708;
    std::int32_t iz[2];
    std::memcpy(iz, &izero, 8);
    // Words never written hold IZERO, also where a neighbour's half was set.
    EXPECT_EQ(fast.singles, (std::vector<std::int32_t>{iz[0], iz[1], 41, 42, 43, 44, 6, 5, iz[0], iz[1], 31, 32}));
    EXPECT_EQ(fast.words[0], -3);
    EXPECT_EQ(fast.words[1], 2147483647);
    EXPECT_EQ(fast.words[2], Word{1} << 40);
    // Word 263 holds 33 in its first half and the second half of IZERO.
    std::int32_t halves[2];
    std::memcpy(halves, &fast.words[3], 8);
    EXPECT_EQ(halves[0], 33);
    EXPECT_EQ(halves[1], iz[1]);
    std::memcpy(halves, &fast.words[4], 8);
    EXPECT_EQ(halves[0], 8);
    EXPECT_EQ(halves[1], 9);
    MACL02(1);
    MACL02(2);
    // The files differ in their heads (each names itself), not in the data.
    const std::string a = test::read_file(path("buffer.kin")), b = test::read_file(path("general.kin"));
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 256u * 8);
    EXPECT_TRUE(a.compare(256 * 8, std::string::npos, b, 256 * 8, std::string::npos) == 0);
}

// With one single value to a word (NSPI 1) a value lies in the first four
// bytes of its word. A short transfer served from a buffer and the general
// road must agree on that, each reading what the other wrote, with
// transfers of up to 64 values (short) and beyond (general).
TEST_F(DataFileTest, OneSingleToAWordAlikeOnEveryRoad) {
    dhs_par().NSPI = 1;
    start();
    ASSERT_EQ(dhs_nspi(), 1);
    std::vector<std::int32_t> v(100);
    std::iota(v.begin(), v.end(), 1000);
    auto script = [&](Word f) {
        const std::vector<Word> seven = {7};
        Word ipt = 257;  // the second sector is now held by a buffer
        MAWT02(f, ipt, 1, seven);
        ipt = 300;
        MAWS02(f, ipt, 10, std::span<const std::int32_t>(v.data(), 10));  // short
        ipt = 320;
        MAWS02(f, ipt, 80, std::span<const std::int32_t>(v.data() + 20, 80));  // general
        std::vector<std::int32_t> r(100, -1);
        ipt = 300;
        MARS02(f, ipt, 100, r);  // general, over both
        std::vector<std::int32_t> s(40, -1);
        ipt = 300;
        MARS02(f, ipt, 40, s);  // short, over both
        std::vector<Word> w(2, -1);
        ipt = 300;
        MARD02(f, ipt, 2, w);
        EXPECT_EQ(IERR(), 0);
        return std::tuple(r, s, w);
    };
    open_file(1, path("buffer.kin"), "NEW");
    open_file(2, path("general.kin"), "NEW");
    const auto [r1, s1, w1] = script(1);
    dhs_par().IPSWMD = 1;
    const auto [r2, s2, w2] = script(2);
    dhs_par().IPSWMD = 0;
    for (const auto& r : {r1, r2}) {
        EXPECT_EQ(std::vector<std::int32_t>(r.begin(), r.begin() + 10),
                  std::vector<std::int32_t>(v.begin(), v.begin() + 10));
        EXPECT_EQ(std::vector<std::int32_t>(r.begin() + 20, r.end()),
                  std::vector<std::int32_t>(v.begin() + 20, v.end()));
    }
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(std::vector<std::int32_t>(s1.begin(), s1.begin() + 10),
              std::vector<std::int32_t>(v.begin(), v.begin() + 10));
    // Each value alone in its word, in the word's first four bytes.
    EXPECT_EQ(w1, w2);
    std::int32_t halves[2];
    std::memcpy(halves, &w1[1], 8);
    EXPECT_EQ(halves[0], 1001);
    EXPECT_EQ(halves[1], 0);
    MACL02(1);
    MACL02(2);
    const std::string a = test::read_file(path("buffer.kin")), b = test::read_file(path("general.kin"));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a.compare(256 * 8, std::string::npos, b, 256 * 8, std::string::npos) == 0);
}

// A copy of one file's words stands while nothing is written to that file:
// writes to another file and to the CD-arrays leave its generation as it is,
// every kind of write to it (a short one inside a buffer, singles, a long
// one through the pool) and every opening or closing changes it.
TEST_F(DataFileTest, GenerationOfAFileCountsItsOwnWritesAlone) {
    start(3);
    open_file(1, path("one.kin"), "NEW");
    open_file(2, path("two.kin"), "NEW");
    ASSERT_EQ(IERR(), 0);
    std::vector<Word> words(3000, 7);
    const std::array<std::int32_t, 3> singles{1, 2, 3};
    auto unchanged_by = [&](auto write) {
        const Word g = dhs_file_write_generation(1), all = dhs_write_generation();
        write();
        EXPECT_EQ(IERR(), 0);
        EXPECT_NE(dhs_write_generation(), all);
        return dhs_file_write_generation(1) == g;
    };
    Word ipt = 1001;
    EXPECT_TRUE(unchanged_by([&] { MAWI02(2, ipt, 3, std::span<const Word>(words).first(3)); }));
    EXPECT_TRUE(unchanged_by([&] { MAWI02(2, ipt, 3000, words); }));
    ipt = 3001;
    EXPECT_TRUE(unchanged_by([&] { MAWS02(2, ipt, 3, singles); }));
    ipt = 1001;
    EXPECT_FALSE(unchanged_by([&] { MAWI02(1, ipt, 3, std::span<const Word>(words).first(3)); }));
    EXPECT_FALSE(unchanged_by([&] { MAWI02(1, ipt, 3000, words); }));
    ipt = 9001;
    EXPECT_FALSE(unchanged_by([&] { MAWS02(1, ipt, 3, singles); }));
    // Reading changes nothing.
    const Word g = dhs_file_write_generation(1);
    std::vector<Word> back(3000);
    ipt = 1001;
    MARI02(1, ipt, 3000, back);
    EXPECT_EQ(dhs_file_write_generation(1), g);
    // Opening or closing any file may change what a file number names.
    MACL02(2);
    EXPECT_NE(dhs_file_write_generation(1), g);
    const Word after_close = dhs_file_write_generation(1);
    open_file(2, path("two.kin"), "OLD");
    EXPECT_NE(dhs_file_write_generation(1), after_close);
}

TEST_F(DataFileTest, IntegersThatDoNotFitFourBytesAreRefused) {
    start();
    open_file(1, path("i.kin"), "NEW");
    // A file of 4-byte integers (older layout).
    W()(file_entry(1) + entry::kPrecision) = 1001;
    std::vector<Word> v = {1, -2, Word{1} << 33};
    Word ipt = 513;
    MAWI02(1, ipt, 3, v);
    EXPECT_EQ(IERR(), -9);
    EXPECT_EQ(ipt, 513);
    IERR() = 0;
    MAWI02(1, ipt, 2, v);
    ASSERT_EQ(IERR(), 0);
    std::vector<Word> back(2);
    ipt = 513;
    MARI02(1, ipt, 2, back);
    EXPECT_EQ(back, (std::vector<Word>{1, -2}));
    std::vector<Word> many(1025);
    MARI02(1, ipt, 1025, many);
    EXPECT_EQ(IERR(), -9);
}

TEST_F(DataFileTest, DirectFilesBypassThePool) {
    start();
    Word nws = -64;
    FixedText cname(512, path("d.kin")), cstat(8, "NEW");
    MAOP02(1, nws, -41, cname, cstat);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(nws, -64);
    EXPECT_EQ(W()(file_entry(1) + entry::kSectorSize), -64);
    std::vector<Word> d(128);
    std::iota(d.begin(), d.end(), 1);
    Word ipt = 65;
    MAWT02(1, ipt, 128, d);
    ASSERT_EQ(IERR(), 0);
    ipt = 3;
    MAWT02(1, ipt, 1, d);
    EXPECT_EQ(IERR(), -5);
    IERR() = 0;
    std::vector<Word> r(128);
    ipt = 65;
    MARD02(1, ipt, 128, r);
    EXPECT_EQ(r, d);
    EXPECT_EQ(pool_stats().hits + pool_stats().misses, 0);
}

TEST_F(DataFileTest, LargeTransfersGoStraightToTheFile) {
    start(3, 200000, 1024);
    Word nws = 1024;
    FixedText cname(512, path("big.kin")), cstat(8, "NEW");
    MAOP02(1, nws, -41, cname, cstat);
    std::vector<Word> d(40000);
    std::iota(d.begin(), d.end(), 3);
    Word ipt = 1025;
    MAWT02(1, ipt, 40000, d);
    ASSERT_EQ(IERR(), 0);
    EXPECT_GE(pool_stats().direct_words, 32768);
    std::vector<Word> r(40000);
    ipt = 1025;
    MARD02(1, ipt, 40000, r);
    EXPECT_EQ(r, d);
    MACL02(0);
    EXPECT_EQ(open_file(1, path("big.kin"), "OLD", 1024), "OLD");
    ipt = 1025;
    std::fill(r.begin(), r.end(), 0);
    MARD02(1, ipt, 40000, r);
    EXPECT_EQ(r, d);
}

TEST_F(DataFileTest, GapsAreClearedAndShortSectorsPadded) {
    start();
    open_file(1, path("g.kin"), "NEW");
    std::vector<Word> one = {42};
    Word ipt = 2000;  // far beyond the head
    MAWT02(1, ipt, 1, one);
    std::vector<Word> r(1800, -1);
    ipt = 201;
    MARD02(1, ipt, 1800, r);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(r[1799], 42);
    EXPECT_EQ(std::count(r.begin() + 60, r.end() - 1, 0), 1739);
    MACL02(1);
    // The gap is on the file as zeros: no holes.
    EXPECT_GE(std::filesystem::file_size(path("g.kin")), 2000u * 8);
}

// Records of single values written one after another at once
// (write_single_records) against the same records written one by one with
// MAWS02, over a table of layouts: records packed from odd and even
// addresses, records across a sector's end and ending right at it, longer
// than the short road takes, going back into a sector written before (the
// other half of a shared word kept) and jumping ahead past the written data
// (the other half cleared to IZERO, which is not 0 here so that either
// shows). The files hold the same words; where a record fails (the file's
// limit) both stop at the same record with the same flag.
TEST_F(DataFileTest, RecordsWrittenAtOnceMatchSingleWrites) {
    start(3, 20000, 256);  // a small pool of sectors of 512 single values
    dhs_par().IZERO = 0x0102030405060708;
    std::vector<Word> ipt;
    std::vector<std::uint32_t> at{0};
    std::vector<float> values;
    const auto add = [&](Word p, int nw) {
        ipt.push_back(p);
        for (int k = 0; k < nw; ++k) values.push_back(static_cast<float>(ipt.size()) + static_cast<float>(k) / 128.0f);
        at.push_back(static_cast<std::uint32_t>(values.size()));
        return p + nw;
    };
    Word p = 1025;  // the first value of the third sector
    for (int r = 0; r < 300; ++r) p = add(p, 1 + r % 9);     // packed, odd and even starts, across sector ends
    p = add(p, 70);                                           // longer than the short road
    p = add(p + 3, 100);                                      // a gap of three, then across a sector end
    p = add(p, static_cast<int>(3585 - p - 5));               // up to five values before a sector's end
    p = add(p, 5);                                            // ending right at it
    p = add(p, 2);                                            // the next sector
    p = add(p + 509, 2);                                      // across its end by one value
    (void)add(2100, 3);                                       // back into a sector written before
    (void)add(2051, 4);                                       // odd start below the written end
    p = add(p + 4000, 3);                                     // far ahead, past the written data
    (void)add(p + 1, 6);                                      // an odd start just past it
    const auto one_by_one = [&](Word f) {
        for (std::size_t k = 0; k < ipt.size() && IERR() >= 0; ++k) {
            Word q = ipt[k];
            MAWS02(f, q, static_cast<Word>(at[k + 1] - at[k]), std::span<const float>(values).subspan(at[k], at[k + 1] - at[k]));
            if (IERR() < 0) return k;
        }
        return ipt.size();
    };
    open_file(1, path("at_once.kin"), "NEW");
    open_file(2, path("single.kin"), "NEW");
    EXPECT_EQ(write_single_records(1, values, at, ipt), ipt.size());
    EXPECT_EQ(IERR(), 0);
    EXPECT_EQ(one_by_one(2), ipt.size());
    EXPECT_EQ(IERR(), 0);
    EXPECT_EQ(md_written_length(1), md_written_length(2));
    MACL02(1);
    MACL02(2);
    const std::string a = test::read_file(path("at_once.kin")), b = test::read_file(path("single.kin"));
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 512u * 8);
    EXPECT_TRUE(a.compare(256 * 8, std::string::npos, b, 256 * 8, std::string::npos) == 0) << "the files differ";

    // The file's limit within the records: the same record fails.
    open_file(1, path("at_once_full.kin"), "NEW");
    open_file(2, path("single_full.kin"), "NEW");
    set_md_capacity(1, 1500);
    set_md_capacity(2, 1500);
    const std::size_t written = write_single_records(1, values, at, ipt);
    const Word flag = IERR();
    IERR() = 0;
    EXPECT_EQ(one_by_one(2), written);
    EXPECT_EQ(IERR(), flag);
    EXPECT_LT(flag, 0);
    EXPECT_GT(written, 200u);
    EXPECT_LT(written, ipt.size());
    IERR() = 0;
    // Nothing is written while the flag stands.
    IERR() = ds::kFailed;
    EXPECT_EQ(write_single_records(1, values, at, ipt), 0u);
    IERR() = 0;
}

// The same comparison over a table of runs: every length from 1 to 17
// values (the records' bytes moved in fixed pieces up to 64 bytes, by a
// call beyond) from odd and even addresses; the put path's own lengths (5,
// 9, 13 values) packed across sector ends in a run longer than the pool, so
// that buffers are stolen while it goes on; an empty record within a run;
// bounds that go back or past the values, where the run stops in front of
// the record; a record at address 0, which fails in both ways alike.
TEST_F(DataFileTest, RunsOfEveryLengthWrittenAtOnceMatchSingleWrites) {
    struct Case {
        const char* name;
        Word first;                 // the first record's address
        std::vector<int> lengths;   // values of the records, in turn, repeated
        int repeat;
        int bad_at = -1;            // a record whose bounds are wrong (-1: none)
        bool past_end = false;      // wrong by reaching past the values (else going back)
        int zero_address_at = -1;   // a record put at address 0 (-1: none)
    };
    std::vector<int> every(17);
    std::iota(every.begin(), every.end(), 1);
    const std::vector<Case> cases = {
        {"every length, odd start", 1025, every, 3},
        {"every length, even start", 1026, every, 3},
        {"the put path's lengths past the pool", 1025, {5, 5, 9, 13}, 1500},
        {"an empty record within", 1025, {5, 0, 9, 13, 0, 0, 4}, 40},
        {"bounds going back", 1025, {5, 9, 13}, 50, 70},
        {"bounds past the values", 1026, {5, 9, 13}, 50, 101, true},
        {"a record at address 0", 1025, {13, 5}, 60, -1, false, 77},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(3, 20000, 256);  // a small pool of sectors of 512 single values
        dhs_par().IZERO = 0x0102030405060708;
        std::vector<Word> ipt;
        std::vector<std::uint32_t> at{0};
        std::vector<float> values;
        Word p = c.first;
        for (int r = 0; r < c.repeat; ++r)
            for (const int nw : c.lengths) {
                ipt.push_back(static_cast<int>(ipt.size()) == c.zero_address_at ? 0 : p);
                for (int k = 0; k < nw; ++k)
                    values.push_back(static_cast<float>(ipt.size()) + static_cast<float>(k) / 32.0f);
                at.push_back(static_cast<std::uint32_t>(values.size()));
                p += nw;
            }
        // The records written one by one: the first COUNT of them, or up to the first failure.
        std::size_t count = ipt.size();
        if (c.bad_at >= 0) {
            const auto b = static_cast<std::size_t>(c.bad_at);
            at[b + 1] = c.past_end ? static_cast<std::uint32_t>(values.size() + 1) : at[b] - 1;
            count = b;
        }
        const auto one_by_one = [&](Word f) {
            for (std::size_t k = 0; k < count; ++k) {
                Word q = ipt[k];
                MAWS02(f, q, static_cast<Word>(at[k + 1] - at[k]), std::span<const float>(values).subspan(at[k], at[k + 1] - at[k]));
                if (IERR() < 0) return k;
            }
            return count;
        };
        const std::string a = "runs_a" + std::to_string(file) + ".kin", b = "runs_b" + std::to_string(file) + ".kin";
        ++file;
        open_file(1, path(a), "NEW");
        open_file(2, path(b), "NEW");
        const std::size_t written = write_single_records(1, values, at, ipt);
        const Word flag = IERR();
        IERR() = 0;
        EXPECT_EQ(written, one_by_one(2));
        EXPECT_EQ(IERR(), flag);
        if (c.zero_address_at >= 0) {
            EXPECT_EQ(written, static_cast<std::size_t>(c.zero_address_at));
            EXPECT_LT(flag, 0);
        } else {
            EXPECT_EQ(written, count);
            EXPECT_EQ(flag, 0);
        }
        IERR() = 0;
        EXPECT_EQ(md_written_length(1), md_written_length(2));
        MACL02(1);
        MACL02(2);
        const std::string fa = test::read_file(path(a)), fb = test::read_file(path(b));
        ASSERT_EQ(fa.size(), fb.size());
        ASSERT_GT(fa.size(), 512u * 8);
        EXPECT_TRUE(fa.compare(256 * 8, std::string::npos, fb, 256 * 8, std::string::npos) == 0) << "the files differ";
        // And each record written stands at its address, value by value
        // (a fault both roads share would pass the comparison).
        std::size_t wrong = 0;
        for (std::size_t r = 0; r < written; ++r)
            for (std::uint32_t j = at[r]; j < at[r + 1]; ++j) {
                const std::size_t byte = static_cast<std::size_t>(ipt[r] - 1 + (j - at[r])) * 4;
                float v = 0;
                if (byte + 4 <= fa.size()) std::memcpy(&v, fa.data() + byte, 4);
                if (v != values[j]) ++wrong;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(DataFileTest, CloseAllAndNotOpenWarning) {
    start();
    open_file(1, path("a.kin"), "NEW");
    open_file(2, path("b.kin"), "NEW");
    MACL02(0);
    EXPECT_EQ(IERR(), 0);
    EXPECT_FALSE(md_file_open(1));
    EXPECT_FALSE(md_file_open(2));
    EXPECT_EQ(cio_open_count(), 0u);
    MACL02(3);
    EXPECT_EQ(IERR(), 209);
    EXPECT_TRUE(printed_has(" IS NOT OPEN."));
}

TEST_F(DataFileTest, ResultsRecordIsReported) {
    start();
    const std::string f = path("res.kin");
    open_file(1, f, "NEW");
    // Put a RESULTS record where IEND was.
    std::vector<std::int32_t> head(64);
    Word ipt = 1;
    MARS02(1, ipt, 2 * W()(file_entry(1) + entry::kWritten), head);
    ASSERT_EQ(IERR(), 0);
    std::size_t e = 10 + static_cast<std::size_t>(head[14] % 256) + 4;
    std::vector<std::int32_t> rec(9, 0);
    std::memcpy(rec.data(), head.data() + e, 4 * 4);
    const char* name = "RESULTS ";
    std::memcpy(&rec[1], name, 8);
    ipt = static_cast<Word>(e) + 1;
    MAWS02(1, ipt, 9, rec);
    std::vector<std::int32_t> iend(head.begin() + static_cast<long>(e), head.begin() + static_cast<long>(e) + 9);
    MAWS02(1, ipt, 9, iend);
    MACL02(1);
    EXPECT_EQ(open_file(1, f, "OLD"), "RESULTS");
}

TEST_F(DataFileTest, LoopedHeadChainIsRefused) {
    start();
    const std::string f = path("loop.kin");
    open_file(1, f, "NEW");
    // Replace IEND by IEXT pointing back to the FILENAME record.
    std::vector<std::int32_t> head(64);
    Word ipt = 1;
    MARS02(1, ipt, 2 * W()(file_entry(1) + entry::kWritten), head);
    ASSERT_EQ(IERR(), 0);
    const std::size_t e = 10 + static_cast<std::size_t>(head[14] % 256) + 4;
    std::vector<std::int32_t> rec = {2051, 0, 0, 5, 0, 11, 0, 0, 0};
    std::memcpy(&rec[1], "IEXT    ", 8);
    ipt = static_cast<Word>(e) + 1;
    MAWS02(1, ipt, 9, rec);
    MACL02(1);
    EXPECT_EQ(open_file(1, f, "OLD"), "ERROR");
    EXPECT_EQ(IERR(), -204);
    EXPECT_FALSE(md_file_open(1));
}

TEST_F(DataFileTest, FlushWritesChangedBuffersAndTheHead) {
    start();
    const std::string f = path("fl.kin");
    open_file(1, f, "NEW");
    std::vector<Word> d(300, 9);
    Word ipt = 257;
    MAWT02(1, ipt, 300, d);
    FLSH02(1);
    ASSERT_EQ(IERR(), 0);
    const auto v = raw_ints(f, 12);
    EXPECT_EQ(join_word(v[7], v[8]), 556);
    const std::string bytes = test::read_file(f);
    ASSERT_GE(bytes.size(), 556u * 8);
    Word last = 0;
    std::memcpy(&last, bytes.data() + 555 * 8, 8);
    EXPECT_EQ(last, 9);
}

}  // namespace
}  // namespace brx::dstest

namespace brx::dstest {
namespace {

class ExtensionTest : public DsTest {
protected:
    // File 1 named main.kin whose head ends in an EXTEND record naming ext
    // with capacity cap; the extension entry (file 2) is announced.
    void make_chain(const std::string& ext, Word cap) {
        start(3);
        open_file(1, path("main.kin"), "NEW");
        std::vector<std::int32_t> head(64);
        Word ipt = 1;
        MARS02(1, ipt, 2 * W()(file_entry(1) + entry::kWritten), head);
        ASSERT_EQ(IERR(), 0);
        const std::size_t e = 14 + static_cast<std::size_t>(head[14] % 256);
        std::array<std::int32_t, 21> name{};
        const Word w = pack_text(ext, name);
        std::vector<std::int32_t> rec = {2051, 0, 0, static_cast<std::int32_t>(5 + w), static_cast<std::int32_t>(cap), 0, 0, 0};
        std::memcpy(&rec[1], "EXTEND  ", 8);
        rec.insert(rec.end(), name.begin(), name.begin() + w);
        ipt = static_cast<Word>(e) + 1;
        MAWS02(1, ipt, static_cast<Word>(rec.size()), rec);
        ASSERT_EQ(IERR(), 0);
        MACL02(1);
    }
    void announce() { W()(file_entry(1) + entry::kNextExtension) = -file_entry(2); }
    // The chain of make_chain with its extension file made and announced,
    // and file 1 opened OLD with it.
    void open_chain(Word cap) {
        make_chain(path("ext.kin"), cap);
        open_file(2, path("ext.kin"), "NEW");
        MACL02(2);
        announce();
        ASSERT_EQ(open_file(1, path("main.kin"), "OLD"), "EMPTY");
        ASSERT_EQ(IERR(), 0);
        ASSERT_TRUE(md_file_open(2));
    }
};

TEST_F(ExtensionTest, ChainIsOpenedWrittenAndRead) {
    ASSERT_NO_FATAL_FAILURE(open_chain(600));
    EXPECT_EQ(W()(file_entry(1) + entry::kCapacity), 600);
    // Singles past the capacity continue in the extension after its head sector.
    std::vector<std::int32_t> v(400);
    std::iota(v.begin(), v.end(), 1);
    Word ipt = 2 * 500 + 1;
    MAWS02(1, ipt, 400, v);
    ASSERT_EQ(IERR(), 0);
    EXPECT_GT(W()(file_entry(2) + entry::kWritten), 256);
    std::vector<std::int32_t> back(400);
    ipt = 2 * 500 + 1;
    MARS02(1, ipt, 400, back);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(back, v);
    MACL02(1);
    EXPECT_FALSE(md_file_open(2));
}

// The words of a file read past its capacity lie in its extension: a write
// there changes the generation of the file it extends.
TEST_F(ExtensionTest, WritesToTheExtensionChangeTheGenerationOfTheFile) {
    ASSERT_NO_FATAL_FAILURE(open_chain(600));
    const std::vector<std::int32_t> v(40, 5);
    Word g = dhs_file_write_generation(1);
    Word ipt = 2 * 500 + 1;
    MAWS02(1, ipt, 40, v);  // in file 1, below its capacity
    ASSERT_EQ(IERR(), 0);
    EXPECT_NE(dhs_file_write_generation(1), g);
    g = dhs_file_write_generation(1);
    ipt = 2 * 590 + 1;
    MAWS02(1, ipt, 40, v);  // across it: the last words in the extension
    ASSERT_EQ(IERR(), 0);
    EXPECT_NE(dhs_file_write_generation(1), g);
    g = dhs_file_write_generation(1);
    ipt = 2 * 300 + 1;
    MAWS02(2, ipt, 40, v);  // the extension by its own number
    ASSERT_EQ(IERR(), 0);
    EXPECT_NE(dhs_file_write_generation(1), g);
    MACL02(1);
}

// Whatever an area past the capacity holds goes on in the extension: single
// values, 8-byte words and integers, begun past the capacity or across it,
// and a single value put beside one already there; each read back as
// written, the file itself never written past its capacity. A file without
// an extension refuses a write across its capacity and writes none of it.
TEST_F(ExtensionTest, EveryWriterGoesOnInTheExtension) {
    ASSERT_NO_FATAL_FAILURE(open_chain(600));
    ASSERT_EQ(MDPR02(1), 1);  // (an address of a double is a word address)
    struct Row {
        const char* what;
        char kind;  // S singles, D 8-byte words, I integers
        Word ipt, nw;
    };
    const Row rows[] = {
        {"singles begun past the capacity", 'S', 2 * 700 + 1, 41},
        {"singles across the capacity", 'S', 2 * 590 + 2, 40},
        {"words begun past the capacity", 'D', 800, 10},
        {"words across the capacity", 'D', 595, 20},
        {"integers begun past the capacity", 'I', 900, 5},
    };
    for (const Row& r : rows) {
        const auto n = static_cast<std::size_t>(r.nw);
        Word ipt = r.ipt;
        if (r.kind == 'S') {
            std::vector<std::int32_t> v(n), back(n, -1);
            std::iota(v.begin(), v.end(), 7);
            MAWS02(1, ipt, r.nw, v);
            ASSERT_EQ(IERR(), 0) << r.what;
            EXPECT_EQ(ipt, r.ipt + r.nw) << r.what;
            ipt = r.ipt;
            MARS02(1, ipt, r.nw, back);
            ASSERT_EQ(IERR(), 0) << r.what;
            EXPECT_EQ(back, v) << r.what;
        } else {
            std::vector<Word> v(n), back(n, -1);
            std::iota(v.begin(), v.end(), Word{1} << 40);
            if (r.kind == 'D') MAWT02(1, ipt, r.nw, v);
            else MAWI02(1, ipt, r.nw, v);
            ASSERT_EQ(IERR(), 0) << r.what;
            EXPECT_EQ(ipt, r.ipt + r.nw) << r.what;
            ipt = r.ipt;
            if (r.kind == 'D') MARD02(1, ipt, r.nw, back);
            else MARI02(1, ipt, r.nw, back);
            ASSERT_EQ(IERR(), 0) << r.what;
            EXPECT_EQ(back, v) << r.what;
        }
        EXPECT_LE(md_written_length(1), 600) << r.what;
    }
    // One single value beside another in a word of the extension: the one
    // there keeps its value.
    const std::vector<std::int32_t> one = {111}, other = {222};
    Word ipt = 2 * 1000 + 1;
    MAWS02(1, ipt, 1, one);
    MAWS02(1, ipt, 1, other);
    std::vector<std::int32_t> both(2);
    ipt = 2 * 1000 + 1;
    MARS02(1, ipt, 2, both);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(both, (std::vector<std::int32_t>{111, 222}));
    MACL02(1);

    // No extension: refused whole.
    open_file(3, path("alone.kin"), "NEW");
    set_md_capacity(3, 600);
    const Word written = md_written_length(3);
    const std::vector<Word> v(20, 5);
    ipt = 595;
    MAWT02(3, ipt, 20, v);
    EXPECT_EQ(IERR(), -4);
    EXPECT_TRUE(printed_has("Attempt to write outside file limit."));
    EXPECT_EQ(ipt, 595);
    EXPECT_EQ(md_written_length(3), written);
    IERR() = 0;
    MACL02(3);
}

TEST_F(ExtensionTest, ForeignExtensionIsRefused) {
    make_chain(path("passwd"), 600);
    test::write_file(path("passwd"), std::string(5000, 'r'));
    announce();
    EXPECT_EQ(open_file(1, path("main.kin"), "OLD"), "ERROR");
    EXPECT_EQ(IERR(), -7);
    EXPECT_TRUE(printed_has("     Unable to open Extension file:"));
    EXPECT_FALSE(md_file_open(1));
    EXPECT_FALSE(md_file_open(2));
    EXPECT_EQ(test::read_file(path("passwd")), std::string(5000, 'r'));
    // A name that is no file is never created.
    IERR() = 0;
    make_chain(path("nothing.kin"), 600);
    announce();
    EXPECT_EQ(open_file(1, path("main.kin"), "OLD"), "ERROR");
    EXPECT_FALSE(std::filesystem::exists(path("nothing.kin")));
}

TEST_F(ExtensionTest, ExtensionOfAReadFileIsReadOnly) {
    make_chain(path("ext.kin"), 600);
    open_file(2, path("ext.kin"), "NEW");
    MACL02(2);
    announce();
    EXPECT_EQ(open_file(1, path("main.kin"), "READ"), "READ");
    ASSERT_EQ(IERR(), 0);
    EXPECT_TRUE(md_file_read_only(2));
}

}  // namespace
}  // namespace brx::dstest

namespace brx::dstest {
namespace {

using WordsTest = DsTest;

TEST_F(WordsTest, SectorSizesInValueUnits) {
    start(3);
    Word nws = 1024;
    FixedText a(512, path("a.kin")), b(512, path("b.kin")), st1(8, "NEW"), st2(8, "NEW");
    MAOP02(1, nws, -41, a, st1);
    W()(file_entry(1) + entry::kPrecision) = 2002;
    EXPECT_EQ(NWSI02(1), 512);
    nws = -1024;
    MAOP02(2, nws, -42, b, st2);
    EXPECT_EQ(NWSI02(2), -1024);
    EXPECT_EQ(NWSI02(3), 0);  // not open
    NWSI02(7);
    EXPECT_EQ(IERR(), -1);
}

TEST_F(WordsTest, LargeTransferLineAndIntegerLimit) {
    start(3);
    open_file(1, path("l.kin"), "NEW");
    Word v = 1;
    IDHS00("IPSWMD", v, 1);
    std::vector<Word> d(10000, 1);
    Word ipt = 300;
    MAWT02(1, ipt, 9999, d);
    EXPECT_FALSE(printed_has("Large MD transfer:"));
    MAWT02(1, ipt, 10000, d);
    EXPECT_TRUE(printed_has("     Large MD transfer:  IFILE=   1  IPT=       10299  NW=     10000"));
    W()(file_entry(1) + entry::kPrecision) = 1001;
    std::vector<Word> many(1025, 1);
    ipt = 1;
    MAWI02(1, ipt, 1025, many);
    EXPECT_EQ(IERR(), -9);
    EXPECT_EQ(ipt, 1);
}

}  // namespace
}  // namespace brx::dstest
