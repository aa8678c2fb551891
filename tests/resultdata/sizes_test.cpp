// Sizes and numbers at the edges of the record routines: a table of two
// reference values filled record by record beyond its extents grows by a
// factor, not by a record; the sequential writers refuse a number that
// their own readers refuse, and the unformatted reader refuses a NaN or an
// infinity as the formatted one does.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "resultdata/internal/seqformat.h"
#include "resultdata/records.h"
#include "tests/resultdata/rd_fixture.h"
#include "tests/resultdata/seq_support.h"

namespace brx {
namespace {

// ---- Growth of a table on the file ---------------------------------------------

class TableGrowth : public rdtest::RdTest {
protected:
    // A fatal assertion leaves only the function it stands in, so when start() fails here
    // open_new_kin() is not reached, and the framework skips the test body.
    void SetUp() override {
        RdTest::SetUp();
        ASSERT_EQ(start(30, 4), 0);
        open_new_kin();
    }
    // Looks the table up by name and gives its header, or nullptr when the lookup yields no
    // positive index. The status ierr is not examined; callers go by the pointer.
    static PointerTableHeader* header(std::string_view name) {
        int ind = 0, nref = 0, irec = 0, ierr = 0;
        IDGW73(name, ind, nref, irec, ierr);
        return ind > 0 ? &header_at(ind) : nullptr;
    }
};

// Counts layouts indirectly, through the distinct values NWALL2 takes after the puts. Growing by
// half, 10 x 1.5^14 is about 2919, so the fifteenth step passes 3000; that leaves some room for
// rounding below the limit of 20.
TEST_F(TableGrowth, ATableOfTwoReferencesFilledBeyondItsExtentsIsLaidOutAFewTimesOnly) {
    // Two result cases of 3000 nodes into a table declared for 2 x 10.
    const std::array<int, 2> itab{2, 10};
    ASSERT_EQ(PTAB73("RVNODDIS", itab, 2), 0);
    constexpr int kNodes = 3000;
    std::set<Word> extents;
    for (int c = 1; c <= 2; ++c) {
        for (int n = 1; n <= kNodes; ++n) {
            // Word 1 is the record's length, words 2 and 3 its references. Words 6 and 7 repeat
            // them in reverse order, so that a record read back shows which put it came from.
            const std::vector<float> v{8, float(c), float(n), 3, 0, float(n), float(c), 0.5f};
            int maxnw = 8, ierr = -1;
            PRES73("RVNODDIS", 8, v, maxnw, ierr);
            // A put past the present extents reports kOutsideTable and still stores its record, as
            // the reading back below proves, so that status counts as success here.
            ASSERT_TRUE(ierr == 0 || ierr == rc::kOutsideTable) << c << " " << n << " " << ierr;
            const PointerTableHeader* h = header("RVNODDIS");
            ASSERT_NE(h, nullptr);
            extents.insert(h->NWALL2);
        }
    }
    // By half again each time: some twenty layouts from 10 to 3000, where
    // a table grown to each new node is laid out 2990 times.
    EXPECT_LE(extents.size(), 20u);
    // NWTAB and NWTAB2 must be the highest references put, 2 and 3000, whatever larger extent the
    // growth has set aside in NWALL2.
    const PointerTableHeader* h = header("RVNODDIS");
    EXPECT_EQ(h->NWTAB, 2);
    EXPECT_EQ(h->NWTAB2, kNodes);
    // Every record kept in its place.
    for (int c = 1; c <= 2; ++c) {
        // Both sides of the declared extent (10 and 11), a node from the middle of the growth and
        // the two ends. A layout that moved records wrongly would show at one of these.
        for (int n : {1, 10, 11, 1500, kNodes}) {
            const std::array<int, 2> refs{c, n};
            // Room for twice the record, so that nw == 8 comes from the stored length and not from
            // the size of the array.
            std::vector<float> got(16);
            int nw = 0, ierr = -1;
            GRES73("RVNODDIS", nw, refs, 2, got, 16, ierr);
            ASSERT_EQ(ierr, 0) << c << " " << n;
            EXPECT_EQ(nw, 8);
            EXPECT_EQ(got[5], float(n));
            EXPECT_EQ(got[6], float(c));
        }
    }
}

// ---- Numbers the readers refuse --------------------------------------------------

class NumbersRefused : public seqtest::SeqTest {};

TEST_F(NumbersRefused, TheWritersRefuseANumberTheirReadersRefuseAndNameTheRecord) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        const char* name;
        std::vector<float> v;
        // Counted from 1 with the length word included: the NaN at v[5] of HIERARCH is word 6.
        int word;  // the word named
    };
    const std::vector<Case> cases = {
        {"NaN in a counted record", "HIERARCH", {6, 1, 2, 3, 4, nan}, 6},
        {"an infinity in an open-ended record", "GCOORD", {5, 1, inf, 0, 0}, 3},
        {"minus infinity in a header word", "IDENT", {5, 1, 1, -inf, 0}, 4},
        {"NaN in a record of an unknown name", "XYZREC", {4, 1, 2, nan}, 4},
    };
    for (bool formatted : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (formatted ? " (formatted)" : " (unformatted)"));
            const std::string path = dir.file(formatted ? "out.KIF" : "out.KIU");
            // The four cases of one form share a path, so the size checks below hold only if
            // opening for writing starts the file anew.
            ResultFileSlot s = open_slot(seqtest::kUnitA, path, formatted, true);
            // A good record goes first, to show that the refusal leaves what was already written
            // and adds nothing to it.
            ASSERT_EQ(put(s, "IDENT", {5, 1, 1, 0, 0}), 0);
            EXPECT_EQ(put(s, c.name, c.v), formatted ? -rc::kFormattedWrite : -rc::kUnformattedWrite);
            EXPECT_EQ(recio::close(seqtest::kUnitA), 0);
            const std::string said = printed();
            EXPECT_NE(said.find("Value its reader refuses:"), std::string::npos) << said;
            // The word number is printed right-justified in eight columns: for word 6, seven
            // blanks and the digit.
            EXPECT_NE(said.find("in word" + std::string(8 - std::to_string(c.word).size(), ' ') +
                                std::to_string(c.word) + " of record IDGR: " + c.name),
                      std::string::npos)
                << said;
            // Nothing of the refused record in the file: the first record
            // only (one line, or one header record of 8 + 16 bytes and its
            // two markers).
            const std::string file = test::read_file(path);
            if (formatted) {
                EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1) << file;
            } else {
                EXPECT_EQ(file.size(), 32u);
            }
        }
    }
}

// 1e300 is finite as a double but far above the largest float, about 3.4e38. The same record must
// therefore fail at width 16 and pass at width 24.
TEST_F(NumbersRefused, AValueBeyondSinglePrecisionIsRefusedAtWidth16Only) {
    const std::vector<double> big{6, 1, 2, 3, 4, 1e300};
    for (int width : {16, 24}) {
        SCOPED_TRACE(width);
        ResultFileSlot s = open_slot(seqtest::kUnitA, dir.file("big.KIF"), true, true);
        s.NWIDTH = width;
        int maxnw = 6;
        // Called in its double form because a float could not carry 1e300 as far as the writer's
        // own check.
        const int st = seqif::write_record_as<double>(seqif::kPres73D, s, nullptr, 0, seqtest::identify, "HIERARCH", 6,
                                                      big, maxnw);
        EXPECT_EQ(st, width == 16 ? -rc::kFormattedWrite : 0);
        EXPECT_EQ(recio::close(seqtest::kUnitA), 0);
    }
}

TEST_F(NumbersRefused, TheUnformattedReaderRefusesANanOrAnInfinity) {
    using seqtest::floats;
    using seqtest::urec;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::string bytes;  // after IRECSIZE
    };
    // The bad value sits in a different place each time: the first record of a group, a
    // continuation with a blank name, the rest of a counted record (6 words announced, 4 in the
    // first piece, 2 in the next), and 8-byte values after a FORMAT24 record.
    const std::vector<Case> cases = {
        {"NaN in a header record", urec("GCOORD  " + floats({1, nan, 0, 0}))},
        {"an infinity in a line record",
         urec("GCOORD  " + floats({1, 1, 0, 0})) + urec("        " + floats({inf, 0, 0, 0}))},
        {"minus infinity in a data record", urec("HIERARCH" + floats({6, 1, 2, 3})) + urec(floats({4, -inf}))},
        {"NaN in a record of 8-byte reals",
         urec("FORMAT24" + floats({2, 24.16f, 0, 0})) + urec("GCOORD  " + seqtest::doubles({1, 0, std::nan(""), 0}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("in.KIU");
        test::write_file(path, urec("IRECSIZE" + floats({2, 1024, 0, 0})) + c.bytes);
        ResultFileSlot s = open_slot(seqtest::kUnitA, path, false, false);
        int status = 0;
        // Up to four reads, since the refusal need not come on the first. A reader that let the
        // value through would finish with end of file or a status not below zero, and the check
        // after the loop would fail.
        for (int k = 0; k < 4; ++k) {
            FixedText idgr(8);
            std::vector<double> v(64);
            int nw = 0, maxnw = 64;
            status =
                seqif::read_next_as<double>(seqif::kGrec73D, 1, s, 0, hooks(), idgr, nw, std::span<double>(v), maxnw);
            if (status < 0 || status == rc::kEndOfFile) break;
        }
        EXPECT_EQ(status, -rc::kUnformattedRead);
        EXPECT_NE(printed().find("INPUT CONVERSION ERROR"), std::string::npos) << printed();
        EXPECT_EQ(recio::close(seqtest::kUnitA), 0);
    }
}

// The bad value is the sixth. At four values to a line it belongs to the second line, so a check
// made line by line would leave the first in the file; the empty file shows that the values are
// checked before output starts.
TEST(PutInterfaceRecord, ANanOrAnInfinityIsRefusedBeforeALineIsWritten) {
    test::TempDir dir;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        const std::string path = dir.file("p.KIF");
        // Replace empties the file left by the pass before, and the unit is closed at the end of
        // each pass so that 60 can be opened again.
        ASSERT_EQ(recio::open(60, {.file = path, .status = recio::OpenStatus::Replace}), 0);
        // iostat starts at a value other than the one expected, so a routine that never set it
        // would be noticed; nrec must stay at 0 because no line went out.
        int nrec = 0, iostat = -1;
        const std::vector<float> v{1, 2, 3, 4, 5, bad};
        PUTIFR(60, 1, "GCOORD", v, 6, {}, nrec, iostat);
        EXPECT_EQ(iostat, seqif::kNotANumber);
        EXPECT_EQ(nrec, 0);
        ASSERT_EQ(recio::close(60), 0);
        EXPECT_EQ(test::read_file(path), "");
    }
}

}  // namespace
}  // namespace brx
