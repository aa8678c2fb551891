// Areas and accounts through the whole engine: the allocation CD-array, the
// record "ALLOCATE" in a file's head, allocation and release in data files,
// close and reopen, protected and damaged files, element ranges of CD-arrays.
#include "datastore/datastore.h"
#include "datastore/internal/alloc.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "datastore/internal/account.h"
#include "tests/datastore/ds_fixture.h"

namespace brx::dstest {
namespace {

constexpr Word kNwr = 64;

class AllocTest : public DsTest {
protected:
    // NMDF data files (units MMDFU) and 12 CD-arrays on units 10 and 20.
    void open_store(std::vector<Word> mmdfu = {0, 0, 0}, Word nwr = kNwr, Word lengt = 40000) {
        dhs_par().LENGT = lengt;
        const Word nmdf = static_cast<Word>(mmdfu.size());
        std::vector<Word> mnws(static_cast<std::size_t>(nmdf), 1);
        Word nsf = 0, w = nwr;
        const std::vector<Word> mcdfu = {10, 20};
        OPEN00(12, nmdf, nsf, w, {}, mnws, mcdfu, mmdfu, {});
        ASSERT_EQ(IERR(), 0);
    }
    // Open data file f with an account (positive unit) unless iu says no.
    std::string open_acct(Word f, const std::string& name, std::string_view status, Word nws = kNwr,
                          Word iu = 0) {
        FixedText cname(512, name), cstat(8, status);
        MAOP02(f, nws, iu != 0 ? iu : 40 + f, cname, cstat);
        return std::string(cstat.trimmed());
    }
    AllocAccount account(Word f) {
        AllocAccount a;
        EXPECT_TRUE(read_account(f, a));
        return a;
    }
    Word element(Word e) { return ICDR00(kAllocArray, e); }
};

std::vector<std::int32_t> raw_ints(const std::string& file) {
    const std::string bytes = test::read_file(file);
    std::vector<std::int32_t> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

void write_raw_ints(const std::string& file, const std::vector<std::int32_t>& v) {
    std::string bytes = test::read_file(file);
    std::memcpy(bytes.data(), v.data(), std::min(bytes.size(), v.size() * 4));
    test::write_file(file, bytes);
}

// Index of the record named NAME in the head (0-based), -1 when absent.
long find_record(const std::vector<std::int32_t>& v, std::string_view name) {
    std::string padded(name);
    padded.resize(8, ' ');
    for (std::size_t i = 0; i + 3 < v.size() && i < 512; ++i) {
        if (v[i] != 2051) continue;
        if (std::memcmp(&v[i + 1], padded.data(), 8) == 0) return static_cast<long>(i);
    }
    return -1;
}

TEST_F(AllocTest, LayoutOfTheAllocationArray) {
    // Ten data files, the first a scratch file on unit 31; NWR 4096; 99 arrays.
    dhs_par().LENGT = 100000;
    std::vector<Word> mmdfu(10, 0), mnws(10, 1);
    mmdfu[0] = 31;
    Word nsf = 0, w = 4096;
    const std::vector<Word> mcdfu = {10, 20};
    OPEN00(99, 10, nsf, w, {}, mnws, mcdfu, mmdfu, {});
    ASSERT_EQ(IERR(), 0);
    AccountsLayout lay;
    ASSERT_TRUE(accounts_layout(lay));
    EXPECT_EQ(lay.nwr, 4096);
    EXPECT_EQ(lay.block, 4093);
    EXPECT_EQ(lay.m, 10);
    EXPECT_EQ(lay.first_free, 111);
    EXPECT_EQ(lay.t, 4094);
    EXPECT_EQ(element(1), 4096);
    EXPECT_EQ(element(2), 4093);
    EXPECT_EQ(element(10), 111);
    const AllocAccount a1 = account(1);
    EXPECT_EQ(a1.kind, 1);
    EXPECT_EQ(a1.ipl1, 4097);
    EXPECT_EQ(a1.iplu, 4097);
    EXPECT_EQ(a1.ipl2, W()(file_entry(1) + entry::kCapacity) + 1);
    EXPECT_EQ(a1.iprfi, 4094);
    const AllocAccount a2 = account(2);
    EXPECT_EQ(a2.kind, 0);
    EXPECT_EQ(a2.ipl2, 1);
    // First-free table: 1 for every array, CD-array 10 behind its one block.
    EXPECT_EQ(element(111), 1);
    EXPECT_EQ(element(110 + 99), 1);
    EXPECT_EQ(element(110 + 10), 4094 + 4093);
    EXPECT_TRUE(printed_has("     ALLOCATION ACCOUNT OPENED FOR   99 CD-ARRAYS"));
    EXPECT_TRUE(printed_has("     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO.  1"));

    // The scratch file's head: SCRATCH (L 6), ALLOCATE (L 21), IEND.
    std::vector<std::int32_t> head(40);
    Word ipt = 1;
    MARS02(1, ipt, 40, std::span<std::int32_t>(head));
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(head[0], 2051);
    EXPECT_EQ(head[3], 6);
    EXPECT_EQ(head[6], 2);  // NSPI
    EXPECT_EQ(head[9], 2051);
    EXPECT_EQ(head[12], 21);
    EXPECT_EQ(join_word(head[13], head[14]), 1);      // kind
    EXPECT_EQ(join_word(head[21], head[22]), 4097);  // IPL1
    EXPECT_EQ(head[33], 2051);
    EXPECT_EQ(head[36], 5);
}

TEST_F(AllocTest, AreasAreWholeSectorsInValueUnits) {
    open_store();
    ASSERT_EQ(open_acct(1, path("a.kin"), "NEW"), "EMPTY");
    ASSERT_EQ(IERR(), 0);
    struct Case {
        char kind;  // S single, D double, I integer
        Word nw;
        Word address;
        Word mark_after;  // IPL1
    };
    const Case cases[] = {
        {'S', 1, 2 * kNwr + 1, 129},   // the first area starts behind the head sector
        {'S', 128, 2 * 128 + 1, 193},  // 128 single values: one sector
        {'S', 129, 2 * 192 + 1, 321},  // one more: two sectors
        {'D', 64, 321, 385},
        {'I', 65, 385, 513},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(c.nw));
        const Word a = c.kind == 'S' ? IAMS03(1, c.nw) : c.kind == 'D' ? IAMD03(1, c.nw) : IAMI03(1, c.nw);
        ASSERT_EQ(IERR(), 0);
        EXPECT_EQ(a, c.address);
        EXPECT_EQ(account(1).ipl1, c.mark_after);
    }
}

TEST_F(AllocTest, ReleaseAndReuse) {
    open_store();
    open_acct(1, path("r.kin"), "NEW");
    const Word a = IAMI03(1, 64), b = IAMI03(1, 64), c = IAMI03(1, 64);
    ASSERT_EQ(IERR(), 0);
    // The middle one comes back from the slot.
    REMI03(1, b, 64);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(account(1).ipsl1, b);
    EXPECT_EQ(IAMI03(1, 64), b);
    // The last one lowers the mark and comes back from it.
    REMI03(1, c, 64);
    EXPECT_EQ(account(1).ipl1, c);
    EXPECT_EQ(IAMI03(1, 10), c);
    // A second release of the same area is refused, the account unchanged.
    REMI03(1, a, 64);
    ASSERT_EQ(IERR(), 0);
    const AllocAccount before = account(1);
    clear_printed();
    REMI03(1, a, 64);
    EXPECT_EQ(IERR(), 1);
    EXPECT_EQ(account(1), before);
    EXPECT_TRUE(printed_has("Attempt to release area that was not allocated."));
    // Single values: the address is in single-value units.
    IERR() = 0;
    const Word s = IAMS03(1, 100);
    REMS03(1, s, 100);
    EXPECT_EQ(IERR(), 0);
    EXPECT_EQ(IAMS03(1, 100), s);
}

TEST_F(AllocTest, ReleaseRefusals) {
    open_store();
    open_acct(1, path("x.kin"), "NEW");
    open_acct(2, path("y.kin"), "NEW", kNwr, -42);  // no account
    const Word a = IAMI03(1, 64);
    ASSERT_EQ(IERR(), 0);
    struct Case {
        const char* what;
        char kind;
        Word ifile, ip, nw, status;
        const char* line;
    };
    const Case cases[] = {
        {"file 0", 'I', 0, a, 64, -2, " *** ERROR RETURN FROM REMI03 ***"},
        {"not a sector start", 'I', 1, a + 1, 64, -2, " *** ERROR RETURN FROM REMI03 ***"},
        {"second half of a word", 'S', 1, 2 * a, 64, -2, " *** ERROR RETURN FROM REMS03 ***"},
        {"file without account", 'I', 2, a, 64, -2, " *** ERROR RETURN FROM REMI03 ***"},
        {"double: file without account", 'D', 2, a, 64, 2, "Attempt to release area on file without allocation."},
        {"double: file not open", 'D', 3, a, 64, 0, "Attempt to release area on file that was not open."},
        {"above the mark", 'I', 1, a + 640, 64, 1, "Attempt to release area that was not allocated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IERR() = 0;
        clear_printed();
        const AllocAccount before = account(1);
        if (c.kind == 'I') REMI03(c.ifile, c.ip, c.nw);
        if (c.kind == 'S') REMS03(c.ifile, c.ip, c.nw);
        if (c.kind == 'D') REMD03(c.ifile, c.ip, c.nw);
        EXPECT_EQ(IERR(), c.status);
        EXPECT_TRUE(printed_has(c.line));
        IERR() = 0;
        EXPECT_EQ(account(1), before);
    }
}

TEST_F(AllocTest, NoRoomIsRefusedWithTheLimitLines) {
    open_store();
    open_acct(1, path("f.kin"), "NEW");
    const Word limit = account(1).ipl2;
    clear_printed();
    EXPECT_EQ(IAMI03(1, limit), 0);
    EXPECT_EQ(IERR(), -3);
    EXPECT_TRUE(printed_has("Allocation not possible or space not available in file   1"));
    EXPECT_TRUE(printed_has("allocation limit"));
    EXPECT_TRUE(printed_has("Largest integer pointer is 9223372036854775807 on the current processor."));
    EXPECT_TRUE(printed_has("Dump of allocation account of file   1 is attempted"));
    // Bad arguments.
    for (Word nw : {Word{0}, Word{-5}}) {
        IERR() = 0;
        EXPECT_EQ(IAMS03(1, nw), 0);
        EXPECT_EQ(IERR(), -2);
    }
    IERR() = 0;
    EXPECT_EQ(IAMS03(4, 1), 0);
    EXPECT_EQ(IERR(), -2);
    // A file without an account refuses with -3.
    IERR() = 0;
    open_acct(2, path("g.kin"), "NEW", kNwr, -42);
    EXPECT_EQ(IAMS03(2, 1), 0);
    EXPECT_EQ(IERR(), -3);
}

TEST_F(AllocTest, NegativeFileMovesOnToTheNextFileOfTheSameKind) {
    open_store();
    open_acct(1, path("m1.kin"), "NEW");
    open_acct(2, path("m2.kin"), "NEW");
    const Word limit = account(1).ipl2;
    const Word half = (limit / 2 / kNwr) * kNwr;
    ASSERT_GT(IAMI03(1, half), 0);
    Word placed = 0;
    const Word a = IAMI03(-1, (limit / 10 * 4 / kNwr) * kNwr, placed);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(placed, 2);
    EXPECT_EQ(a, kNwr + 1);
    // Beyond 80 % of every file: back in file 1 with the warning status 3.
    const Word b = IAMI03(-1, (limit / 10 * 4 / kNwr) * kNwr, placed);
    EXPECT_EQ(IERR(), 3);
    EXPECT_EQ(placed, 1);
    EXPECT_EQ(b, kNwr + 1 + half);
    EXPECT_TRUE(printed_has("Remaining space in MD-file   1 is small."));
}

TEST_F(AllocTest, AccountsSurviveCloseAndReopen) {
    open_store();
    const std::string f = path("keep.kin");
    open_acct(1, f, "NEW");
    const Word a = IAMI03(1, 64), b = IAMI03(1, 200), c = IAMI03(1, 64);
    ASSERT_EQ(IERR(), 0);
    std::vector<Word> data(64, 5);
    Word ipt = c;
    MAWI02(1, ipt, 64, data);
    REMI03(1, b, 200);  // becomes the slot
    ASSERT_EQ(IERR(), 0);
    const AllocAccount before = account(1);
    EXPECT_EQ(before.kind, 2);
    MACL02(1);
    ASSERT_EQ(IERR(), 0);

    // The record in the file holds the account as it was at close.
    const auto v = raw_ints(f);
    const long r = find_record(v, "ALLOCATE");
    ASSERT_GE(r, 0);
    EXPECT_EQ(v[static_cast<std::size_t>(r) + 3], 21);
    EXPECT_EQ(join_word(v[static_cast<std::size_t>(r) + 4], v[static_cast<std::size_t>(r) + 5]), 2);
    EXPECT_EQ(before.isav, r + 1 + 4);

    // Opened again OLD in another store: mark, slot and limit come back.
    reset_datastore();
    dhs_par().IW = kPrintUnit;
    open_store();
    EXPECT_EQ(open_acct(1, f, "OLD"), "OLD");
    ASSERT_EQ(IERR(), 0);
    const AllocAccount after = account(1);
    EXPECT_EQ(after.kind, 2);
    EXPECT_EQ(after.isav, before.isav);
    EXPECT_EQ(after.ipsl1, before.ipsl1);
    EXPECT_EQ(after.ipsl2, before.ipsl2);
    EXPECT_EQ(after.ipl1, before.ipl1);
    EXPECT_EQ(after.iplu, before.iplu);
    // The released area is handed out again, the kept one is not.
    EXPECT_EQ(IAMI03(1, 200), b);
    const Word d = IAMI03(1, 64);
    EXPECT_GE(d, c + 64);
    EXPECT_NE(d, a);
    std::vector<Word> back(64, 0);
    ipt = c;
    MARI02(1, ipt, 64, back);
    EXPECT_EQ(back, data);
    // The areas handed out are written, as every caller does.
    std::vector<Word> more(200, 6);
    ipt = b;
    MAWI02(1, ipt, 200, more);
    ipt = d;
    MAWI02(1, ipt, 64, data);
    ASSERT_EQ(IERR(), 0);
    // Closed and opened once more: the new mark is kept too.
    const Word mark = account(1).ipl1;
    MACL02(1);
    open_acct(1, f, "OLD");
    EXPECT_EQ(account(1).ipl1, mark);
}

TEST_F(AllocTest, FileOpenedForReadingRefusesAllocation) {
    open_store();
    const std::string f = path("ro.kin");
    open_acct(1, f, "NEW");
    EXPECT_GT(IAMI03(1, 64), 0);
    MACL02(1);
    ASSERT_EQ(IERR(), 0);
    open_acct(1, f, "READ");
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(account(1).kind, 3);
    clear_printed();
    EXPECT_EQ(IAMI03(1, 10), 0);
    EXPECT_EQ(IERR(), -319);
    EXPECT_TRUE(printed_has("File is protected against writing. IFILE="));
    IERR() = 0;
    EXPECT_EQ(IAMI03(-1, 10), 0);
    EXPECT_EQ(IERR(), -319);
}

// A record "ALLOCATE" damaged in its marks is mended when the file is taken
// up again for writing: a first free word in the head (0, 1, 2) or far past
// the words written (a file's limit may lie a terabyte away) goes right
// past the words written, said; a slot outside the part handed out is
// dropped. Whatever is written stays, and the file does not grow towards
// the mark. A record whose length is wrong leaves the file without account.
TEST_F(AllocTest, DamagedAllocateRecordIsMendedOrLeavesTheFileWithoutAccount) {
    struct Case {
        const char* what;
        int word;            // record word (0-based from the name) to change
        std::int32_t value;  // new value
        const char* said;    // empty: no account is left
    };
    const Case cases[] = {
        {"mark 0", 12, 0, "below its written length"},
        {"mark 1", 12, 1, "below its written length"},
        {"mark 2", 12, 2, "below its written length"},
        {"mark far past the file", 13, 1, "far beyond its written length"},  // IPL1 high word: 2**32 on
        {"slot above the mark", 8, 1 << 30, ""},
        {"length word", 3, 15, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_datastore();
        dhs_par().IW = kPrintUnit;
        open_store();
        const std::string f = path("bad.kin");
        std::filesystem::remove(f);
        open_acct(1, f, "NEW");
        const Word a = IAMI03(1, 64);
        REMI03(1, IAMI03(1, 64), 64);
        std::vector<Word> data(64, 9);
        Word ipt = a;
        MAWI02(1, ipt, 64, data);
        MACL02(1);
        ASSERT_EQ(IERR(), 0);
        auto v = raw_ints(f);
        const long r = find_record(v, "ALLOCATE");
        ASSERT_GE(r, 0);
        v[static_cast<std::size_t>(r + c.word)] = c.value;
        write_raw_ints(f, v);
        const auto bytes = std::filesystem::file_size(f);

        clear_printed();
        open_acct(1, f, "OLD");
        ASSERT_EQ(IERR(), 0);
        if (c.said == nullptr) {
            EXPECT_EQ(account(1).kind, 0);
            EXPECT_EQ(IAMI03(1, 64), 0);
            EXPECT_EQ(IERR(), -3);
            IERR() = 0;
        } else {
            if (*c.said != 0) {
                EXPECT_TRUE(printed_has(c.said));
            }
            EXPECT_EQ(account(1).kind, 2);
            const Word d = IAMI03(1, 64);
            ASSERT_EQ(IERR(), 0);
            EXPECT_GE(d, a + 64);
            std::vector<Word> more(64, 7);
            ipt = d;
            MAWI02(1, ipt, 64, more);
            ASSERT_EQ(IERR(), 0);
        }
        std::vector<Word> back(64, 0);
        ipt = a;
        MARI02(1, ipt, 64, back);
        EXPECT_EQ(back, data);
        MACL02(1);
        IERR() = 0;
        EXPECT_LE(std::filesystem::file_size(f), bytes + 2 * 8 * kNwr);
    }
}

// A file whose account would hand out words the file has written (its mark
// below the written length: a head damaged to a fresh account's mark, or the
// top area given back before the close) hands out areas past them when it
// is opened again for writing: what it holds is never written over. Said
// once; the mark kept stays at the next opening.
TEST_F(AllocTest, AMarkBelowTheWrittenWordsHandsOutPastThem) {
    struct Case {
        const char* what;
        bool damage;  // the mark set back in the head; else the top area given back
    };
    for (const Case& c : {Case{"a damaged head", true}, Case{"the top area given back", false}}) {
        SCOPED_TRACE(c.what);
        reset_datastore();
        dhs_par().IW = kPrintUnit;
        open_store();
        const std::string f = path("mark.kin");
        std::filesystem::remove(f);
        open_acct(1, f, "NEW");
        const Word a = IAMI03(1, 64), b = IAMI03(1, 64);
        std::vector<Word> one(64, 11), two(64, 22);
        Word ipt = a;
        MAWI02(1, ipt, 64, one);
        ipt = b;
        MAWI02(1, ipt, 64, two);
        if (!c.damage) REMI03(1, b, 64);
        ASSERT_EQ(IERR(), 0);
        MACL02(1);
        ASSERT_EQ(IERR(), 0);
        if (c.damage) {
            auto v = raw_ints(f);
            const long r = find_record(v, "ALLOCATE");
            ASSERT_GE(r, 0);
            v[static_cast<std::size_t>(r + 12)] = static_cast<std::int32_t>(kNwr + 1);  // IPL1: nothing handed out
            write_raw_ints(f, v);
        }

        clear_printed();
        EXPECT_EQ(open_acct(1, f, "OLD"), "OLD");
        ASSERT_EQ(IERR(), 0);
        EXPECT_TRUE(printed_has("below its written length"));
        const Word d = IAMI03(1, 64);
        EXPECT_GE(d, b + 64);
        std::vector<Word> three(64, 33), back(64, 0);
        ipt = d;
        MAWI02(1, ipt, 64, three);
        ipt = a;
        MARI02(1, ipt, 64, back);
        EXPECT_EQ(back, one);
        if (c.damage) {
            ipt = b;
            MARI02(1, ipt, 64, back);
            EXPECT_EQ(back, two);
        }
        const Word mark = account(1).ipl1;
        MACL02(1);
        clear_printed();
        open_acct(1, f, "OLD");
        EXPECT_EQ(account(1).ipl1, mark);
        EXPECT_FALSE(printed_has("below its written length"));
        MACL02(1);
        ASSERT_EQ(IERR(), 0);
    }
}

TEST_F(AllocTest, ElementRangesOfCdArrays) {
    open_store();
    // NW 0 gives the first free element and does not move it.
    EXPECT_EQ(IACD03(3, 0), 1);
    EXPECT_EQ(IACD03(3, 0), 1);
    EXPECT_EQ(IACD03(3, 10), 1);
    EXPECT_EQ(IACD03(3, 5), 11);
    EXPECT_EQ(IACD03(3, 0), 16);
    // Releasing a range in the middle changes nothing; the last range moves
    // the first free element back.
    RECD03(3, 1, 10);
    EXPECT_EQ(IACD03(3, 0), 16);
    RECD03(3, 11, 5);
    EXPECT_EQ(IACD03(3, 0), 11);
    // Beyond the first free element: -3.
    RECD03(3, 11, 5);
    EXPECT_EQ(IERR(), -3);
    EXPECT_TRUE(printed_has("FIRST FREE ELEMENT IN CD-ARRAY:"));
    struct Case {
        Word iarr, nw;
    };
    for (const Case c : {Case{0, 1}, Case{13, 1}, Case{3, -1}}) {
        IERR() = 0;
        EXPECT_EQ(IACD03(c.iarr, c.nw), 0);
        EXPECT_EQ(IERR(), -2);
    }
    // The room of an array: its written part plus what the CD-file can take.
    IERR() = 0;
    EXPECT_GT(CDRM03(3, 1), Word{1} << 30);
}

TEST_F(AllocTest, DumpOfAccounts) {
    open_store();
    open_acct(1, path("d.kin"), "NEW");
    open_acct(2, path("e.kin"), "NEW", kNwr, -42);
    Word areas[5];
    for (Word& a : areas) a = IAMI03(1, 64);
    REMI03(1, areas[3], 64);  // the slot
    REMI03(1, areas[1], 64);  // a free pair
    ASSERT_EQ(IERR(), 0);
    clear_printed();
    ALDP03(1);
    EXPECT_TRUE(printed_has("Dump of allocation account of file   1"));
    EXPECT_TRUE(printed_has("Main parameters: ISAV="));
    EXPECT_TRUE(printed_has("Internal free areas:   START      LENGTH    DISTANCE"));
    EXPECT_TRUE(printed_has(std::string(16, ' ') + dhs_i(areas[3], 12) + dhs_i(64, 12)));
    EXPECT_TRUE(printed_has(std::string(16, ' ') + dhs_i(areas[1], 12) + dhs_i(64, 12) + dhs_i(0, 12)));
    EXPECT_TRUE(printed_has("Internal free areas total length:        64"));
    clear_printed();
    ALDP03(2);
    EXPECT_EQ(printed(), (std::vector<std::string>{"Dump of allocation account of file   2",
                                                   "This is a Non-Allocation file"}));
    IERR() = -1;
    clear_printed();
    ALDP03(1);
    EXPECT_TRUE(printed_has("Dump is prohibited by the error flag"));
}

TEST_F(AllocTest, ExtendOpensTheAccountAsOld) {
    open_store();
    const std::string f = path("x.kin");
    open_acct(1, f, "NEW");
    const Word a = IAMI03(1, 64);
    std::vector<Word> data(64, 3);
    Word ipt = a;
    MAWI02(1, ipt, 64, data);  // an area handed out is written
    MACL02(1);
    open_acct(1, f, "EXTEND");
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(account(1).kind, 2);
    EXPECT_EQ(account(1).ipl1, a + 64);
}


TEST_F(AllocTest, RestartKeepsTheSavedAccountAndUnknownKeywordsAreRefused) {
    open_store();
    const std::string f = path("rs.kin");
    open_acct(1, f, "NEW");
    const Word a = IAMI03(1, 64);
    std::vector<Word> data(64, 3);
    Word ipt = a;
    MAWI02(1, ipt, 64, data);  // an area handed out is written
    MACL02(1);
    ASSERT_EQ(IERR(), 0);
    clear_printed();
    open_acct(1, f, "RESTART");
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(account(1).kind, 2);
    EXPECT_EQ(account(1).ipl1, a + 64);
    EXPECT_TRUE(printed_has("     MD-FILE   1 ALLOCATION ACCOUNT MODIFIED"));
    Word iadr = 1;
    ALMD03(1, kNwr, 41, 1000, "BOGUS", iadr);
    EXPECT_EQ(IERR(), -2);
    EXPECT_TRUE(printed_has("     UNKNOWN FILE STATUS KEYWORD:BOGUS"));
}

TEST_F(AllocTest, ReinitialisationSetsUpTheAccountsOfTheNewStorage) {
    open_store({31, 0});
    ASSERT_EQ(account(1).kind, 1);
    EXPECT_EQ(IAMI03(1, 10), kNwr + 1);
    // Started again: the CD storage and the scratch data file are new, so
    // are the accounts, and areas are handed out from the start again.
    Word nsf = -1, w = kNwr;
    const std::vector<Word> mmdfu = {31, 0}, mnws = {1, 1}, mcdfu = {10, 20}, mnwsr = {8}, msfu = {0};
    OPEN00(12, 2, nsf, w, mnwsr, mnws, mcdfu, mmdfu, msfu);
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(account(1).kind, 1);
    EXPECT_EQ(IAMI03(1, 10), kNwr + 1);
}


// A file of the older layout, written by hand: 4-byte integers (head record
// "KULMEX" with L 3), an account record of ten 4-byte words with single
// addresses, one data sector after the head, handed out.
std::string old_layout_file(const std::string& name) {
    auto text = [](const char* four) {
        std::int32_t v = 0;
        std::memcpy(&v, four, 4);
        return v;
    };
    std::vector<std::int32_t> w(256, 0);
    const std::vector<std::int32_t> head = {
        2051, text("KULM"), text("EX  "), 3, 256, 1,                   // written length in singles, DPREC
        2051, text("ALLO"), text("CATE"), 11, 2, 11, 0, 0, 257, 999, 257, 0, 0, 0,  // kind 2, ISAV 11
        2051, text("IEND"), text("    "), 5, 0, 0, 0, 0};
    std::copy(head.begin(), head.end(), w.begin());
    for (std::size_t i = 128; i < 256; ++i) w[i] = static_cast<std::int32_t>(i);
    std::string bytes(w.size() * 4, '\0');
    std::memcpy(bytes.data(), w.data(), bytes.size());
    test::write_file(name, bytes);
    return name;
}

TEST_F(AllocTest, OlderLayoutKeepsItsAccountInFourByteWords) {
    open_store();
    const std::string f = old_layout_file(path("old.kin"));
    EXPECT_EQ(open_acct(1, f, "OLD"), "OLD");
    ASSERT_EQ(IERR(), 0);
    AllocAccount a = account(1);
    EXPECT_EQ(a.kind, 2);
    EXPECT_EQ(a.ipl1, 129);  // single address 257 is word 129
    // Integers are single values here: the area's address is a single address.
    EXPECT_EQ(IAMI03(1, 100), 257);
    EXPECT_EQ(account(1).ipl1, 193);
    std::vector<Word> area(100, 4);
    Word ipt = 257;
    MAWI02(1, ipt, 100, area);  // an area handed out is written
    ASSERT_EQ(IERR(), 0);
    MACL02(1);
    ASSERT_EQ(IERR(), 0);
    const auto v = raw_ints(f);
    EXPECT_EQ(v[9], 11);           // L unchanged
    EXPECT_EQ(v[14], 385);         // IPL1 back as a single address
    EXPECT_EQ(v[15], INT32_MAX);   // the limit: the largest a 4-byte word holds
    EXPECT_EQ(open_acct(1, f, "OLD"), "OLD");
    EXPECT_EQ(account(1).ipl1, 193);

    // A mark that no 4-byte word can hold is refused, not cut.
    a = account(1);
    a.ipl1 = Word{1} << 31;
    ASSERT_TRUE(write_account(1, a));
    clear_printed();
    MACL02(1);
    EXPECT_EQ(IERR(), -1);
    EXPECT_TRUE(printed_has("does not fit a 4-byte word in the head of MD-file   1"));
    IERR() = 0;
    const auto after = raw_ints(f);
    EXPECT_EQ(after[14], 385);
}

// Single-value areas have a short road for the common case (the account as
// the last allocation kept it, the area from the slot or the mark). Taken
// or not, a script of allocations and releases leaves the same areas, the
// same account after every step, the same free-area blocks, the same lines
// and the same file.
TEST_F(AllocTest, SingleAreasAreTheSameOnTheShortRoadAndTheGeneralOne) {
    struct Step {
        char op;  // S: IAMS03(1, n), I: IAMI03(1, n), R: give back the area of step n,
                  // F: a status 3 standing, L: more than the file's limit
        Word n;
    };
    const std::vector<Step> script = {
        {'S', 7},  {'S', 8},  {'S', 129}, {'S', 1},   {'S', 300},  {'R', 1}, {'S', 8},  {'S', 120}, {'S', 5},
        {'R', 3},  {'R', 4},  {'S', 3},   {'I', 70},  {'S', 2000}, {'S', 1}, {'R', 0},  {'F', 0},   {'S', 7},
        {'S', 64}, {'R', 13}, {'S', 256}, {'S', 129}, {'S', 1},    {'L', 0}, {'S', 11}, {'R', 24},  {'S', 11},
    };
    struct Run {
        std::vector<std::array<Word, 12>> steps;  // area, status, account words
        std::vector<std::string> lines;
        std::string file;
        Word quick = 0;
    };
    const std::string name = path("s.kin");
    const auto run = [&](bool quick) {
        Run r;
        std::remove(name.c_str());
        reset_datastore();
        dhs_par().IW = kPrintUnit;
        clear_printed();
        open_store();
        dhs_state().quick_allocation = quick;
        open_acct(1, name, "NEW");
        std::vector<Word> areas, lengths;
        for (const Step& st : script) {
            Word a = 0;
            if (st.op == 'S') a = IAMS03(1, st.n);
            if (st.op == 'I') a = IAMI03(1, st.n);
            if (st.op == 'R') {
                const auto k = static_cast<std::size_t>(st.n);
                if (script[k].op == 'S') REMS03(1, areas[k], lengths[k]);
                if (script[k].op == 'I') REMI03(1, areas[k], lengths[k]);
            }
            if (st.op == 'F') IERR() = 3;
            if (st.op == 'L') a = IAMS03(1, 2 * account(1).ipl2);
            areas.push_back(a);
            lengths.push_back(st.n);
            std::array<Word, 12> row{a, IERR()};
            if (IERR() < 0) IERR() = 0;
            const auto w = account(1).words();
            std::copy(w.begin(), w.end(), row.begin() + 2);
            r.steps.push_back(row);
        }
        ALDP03(1);
        MACL02(1);
        r.lines = printed();
        r.file = test::read_file(name);
        r.quick = dhs_state().quick_allocations;
        return r;
    };
    const Run general = run(false);
    const Run quick = run(true);
    EXPECT_EQ(general.quick, 0);
    EXPECT_GE(quick.quick, 8);  // most of the script goes the short road
    ASSERT_EQ(quick.steps.size(), general.steps.size());
    for (std::size_t k = 0; k < general.steps.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        EXPECT_EQ(quick.steps[k], general.steps[k]);
    }
    // The refused allocation of step 23 and the free-area blocks in the dump.
    EXPECT_EQ(general.steps[23][0], 0);
    EXPECT_EQ(quick.lines, general.lines);
    EXPECT_FALSE(general.file.empty());
    EXPECT_TRUE(quick.file == general.file);
}

// Areas taken at once for a run (SingleAreaRun::take_all) against the same
// areas taken one by one by IAMS03, after a table of preparations that
// leave a slot of free space, free-area blocks, a mark near the file's
// limit: the same areas, the same account and file; take_all stops where
// an area would need the blocks or the limit refuses it, and IAMS03 takes
// the rest. keep_first gives back the areas after the ones kept, so that
// the account is as taking those alone would have left it.
TEST_F(AllocTest, AreasTakenAtOnceAreTheSameAsOneByOne) {
    struct Case {
        std::string name;
        std::vector<Word> freed;  // areas taken, then every second one given back and a slot chosen
        std::vector<Word> lengths;
        std::size_t kept = 0;     // > 0: only these first areas kept
        bool near_limit = false;  // the mark moved up to a few sectors below the file's limit
        std::size_t at_once_at_least = 1;
    };
    const std::vector<Case> cases = {
        {"mark", {}, {7, 8, 129, 1, 300, 64, 65, 2}, 0, false, 8},
        {"slot then mark", {3000, 40, 700}, {100, 2000, 900, 50, 64, 1}, 0, false, 1},
        {"slot used up", {300, 40, 260}, {100, 150, 64, 33, 7}, 0, false, 1},
        {"blocks", {300, 40, 700, 9, 2500, 5}, {100, 600, 2000, 30, 3000}, 0, false, 1},
        {"limit", {}, {64, 64, 128, 64, 64, 130, 64}, 0, true, 5},
        {"kept", {}, {10, 20, 30, 40, 50}, 2, false, 5},
        {"kept from slot", {3000, 40, 700}, {100, 200, 300, 400}, 1, false, 2},
    };
    const std::string name = path("t.kin");
    struct Result {
        std::vector<Word> areas;
        Word ierr = 0;
        std::array<Word, 10> account{};
        std::string file;
        std::size_t at_once = 0;  // the areas kept of those take_all took
        std::size_t taken = 0;    // the areas take_all took
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = [&](bool at_once) {
            Result r;
            std::remove(name.c_str());
            reset_datastore();
            dhs_par().IW = kPrintUnit;
            clear_printed();
            open_store();
            open_acct(1, name, "NEW");
            std::vector<Word> freed;
            for (const Word n : c.freed) freed.push_back(IAMS03(1, n));
            for (std::size_t i = 0; i < freed.size(); i += 2) REMS03(1, freed[i], c.freed[i]);
            if (!freed.empty()) ALSL03(1);
            if (c.near_limit) {
                const AllocAccount a = account(1);
                (void)IAMS03(1, 2 * (a.ipl2 - a.ipl1 - 6 * kNwr));
            }
            // A first area, as a run's first record takes it alone: the
            // account as it leaves it is what the run takes from.
            r.areas.push_back(IAMS03(1, 5));
            EXPECT_EQ(IERR(), 0);
            const std::size_t kept = c.kept > 0 ? c.kept : c.lengths.size();
            if (at_once) {
                SingleAreaRun areas(1);
                std::vector<Word> addr(c.lengths.size(), 0);
                r.at_once = areas.take_all(c.lengths, addr);
                r.taken = r.at_once;
                if (c.kept > 0) {
                    IERR() = ds::kFailed;  // as after a failed write: the account is still cut back
                    areas.keep_first(std::span<const Word>(c.lengths).first(kept));
                    EXPECT_EQ(IERR(), ds::kFailed);
                    IERR() = 0;
                    r.at_once = std::min(r.at_once, kept);
                }
                for (std::size_t k = 0; k < kept; ++k)
                    r.areas.push_back(k < r.at_once ? addr[k] : areas.take(c.lengths[k]));
            } else {
                for (std::size_t k = 0; k < kept; ++k) r.areas.push_back(IAMS03(1, c.lengths[k]));
            }
            r.areas.push_back(IAMS03(1, 9));  // the next area after them
            r.ierr = IERR();
            IERR() = 0;
            r.account = account(1).words();
            MACL02(1);
            r.file = test::read_file(name);
            return r;
        };
        const Result one = run(false);
        const Result all = run(true);
        EXPECT_GE(all.taken, c.at_once_at_least);
        EXPECT_EQ(all.areas, one.areas);
        EXPECT_EQ(all.ierr, one.ierr);
        EXPECT_EQ(all.account, one.account);
        EXPECT_FALSE(one.file.empty());
        EXPECT_TRUE(all.file == one.file);
    }
}

}  // namespace
}  // namespace brx::dstest
