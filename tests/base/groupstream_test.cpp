/*
 * Checks the reading of numbered word groups from files, both as text lines and as binary records.
 * The fixture can turn words into a file of 8 integers or 5 reals a line, open it for reading and
 * declare it as stream 1. A test then goes through the cycle the routines need: begin (BEGIG,
 * BEGRG), read the head (GETIGL, GETRGL), transfer the data (GETIG, GETRG) and end (ENDIG, ENDRG).
 * Status codes come straight back to the test, while the report texts go to a log file that the
 * fixture reads again.
 */
#include "base/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/internal/state.h"
#include "base/message.h"
#include "base/runenv.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

constexpr int kLogUnit = 31;
// The expected report texts contain this number as the Fortran unit, so a change here must be made
// there as well.
constexpr int kDataUnit = 41;

// One group as it stands in the file: head words, data, fill up to a whole line.
template <typename T>
std::vector<T> group_words(T grp, T len, const std::vector<T>& data, int per_line) {
    // The length counts the two head words too: 10 stands for 8 data words. It is not compared
    // with the data, so a test can write a head that promises more than the file holds.
    std::vector<T> w{grp, len};
    w.insert(w.end(), data.begin(), data.end());
    while (w.size() % static_cast<std::size_t>(per_line) != 0) w.push_back(T{});
    // With 8 words a line, a group of 10 words comes out as 16, the last six being zero.
    return w;
}

// Consecutive values make a lost, repeated or shifted word visible: iota_data(8, 101) gives 101 to
// 108.
std::vector<std::int32_t> iota_data(int n, int first = 1) {
    std::vector<std::int32_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = first + i;
    return v;
}

class GroupStreams : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        reset_base();
        recio::OpenSpec spec;
        spec.file = dir_.file("msg.log");
        spec.status = recio::OpenStatus::Replace;
        ASSERT_EQ(recio::open(kLogUnit, spec), 0);
        // These must be variables, because MELDOR takes the widths by reference and may write
        // corrected values back.
        int nstars = 3, mstaru = 2;
        MELDOR(kLogUnit, nstars, mstaru);
        // Taken after MELDOR, so that anything logged during the set-up stays out of reports().
        log_start_ = log().size();
    }
    void TearDown() override {
        // Expected to give 0 even when the test never opened the data unit, as in
        // DeclaringAnIllegalNumberOfStreams.
        EXPECT_EQ(recio::close(kDataUnit), 0);
        EXPECT_EQ(recio::close(kLogUnit), 0);
        reset_base();
    }

    // GetParam() is valid only in TEST_P tests, so neither this nor the write helpers may be used
    // from a TEST_F.
    bool formatted() const { return GetParam(); }

    // Write the words as lines of the file (per_line a line) and open it for
    // reading as stream 1.
    void write_ints(const std::vector<std::int32_t>& words) { write(words, 8); }
    // Five reals of 16 columns and eight integers of 10 columns both fill a text line of 80
    // columns.
    void write_reals(const std::vector<float>& words) { write(words, 5); }

    // The number of words must be a multiple of per, which group_words provides; the loops below
    // index a full line each time. No words at all gives an empty file. A failed ASSERT leaves
    // only this function, and the calling test goes on.
    template <typename T>
    void write(const std::vector<T>& words, int per) {
        const std::string file = dir_.file("groups.dat");
        recio::OpenSpec spec;
        spec.file = file;
        spec.status = recio::OpenStatus::Replace;
        spec.form = formatted() ? recio::Form::Formatted : recio::Form::Unformatted;
        // A test may call write several times. The data unit is then still open from the call
        // before, so open has to accept a connected unit.
        ASSERT_EQ(recio::open(kDataUnit, spec), 0);
        for (std::size_t i = 0; i < words.size(); i += static_cast<std::size_t>(per)) {
            if (formatted()) {
                std::string line;
                for (int k = 0; k < per; ++k) {
                    const T v = words[i + static_cast<std::size_t>(k)];
                    if constexpr (std::is_same_v<T, float>) {
                        line += numedit::edit_e(v, 16, 8);
                    } else {
                        line += numedit::edit_i(v, 10);
                    }
                }
                ASSERT_EQ(recio::write_line(kDataUnit, line), 0);
            } else {
                // A binary line is one record of the bare words: 32 bytes for integers, 20 for
                // reals.
                std::vector<std::byte> rec(static_cast<std::size_t>(per) * sizeof(T));
                std::memcpy(rec.data(), &words[i], rec.size());
                ASSERT_EQ(recio::write_record(kDataUnit, rec), 0);
            }
        }
        // The file is closed and opened again as an existing, read-only one, which also puts the
        // reading position at its start.
        ASSERT_EQ(recio::close(kDataUnit), 0);
        spec.status = recio::OpenStatus::Old;
        spec.action = recio::Action::Read;
        ASSERT_EQ(recio::open(kDataUnit, spec), 0);
        const int units[] = {kDataUnit};
        // The form flag is 1 for text and 0 for binary, and has to agree with the form used in
        // opening the unit.
        const int forms[] = {formatted() ? 1 : 0};
        ASSERT_EQ(INIGET(1, units, forms, 6), 0);
    }

    std::vector<std::string> log() {
        // Records still held in a buffer would be missing from the file read below. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(recio::flush(kLogUnit), 0);
        return test::read_lines(dir_.file("msg.log"));
    }
    // The report lines written since the test began (leading blank of the unit dropped).
    // (The log keeps no trailing blanks.)
    std::vector<std::string> reports() {
        auto all = log();
        std::vector<std::string> out;
        // The test for an empty line is needed: substr(1) throws on an empty string.
        for (std::size_t i = log_start_; i < all.size(); ++i) out.push_back(all[i].empty() ? all[i] : all[i].substr(1));
        return out;
    }
    // Finds the text anywhere within a line and looks through all reports since SetUp, those of
    // earlier loop passes included.
    bool reported(const std::string& text) {
        for (const auto& l : reports()) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }

    test::TempDir dir_;
    std::size_t log_start_ = 0;
};

TEST_P(GroupStreams, HeadOnlyGroupEndsWithoutTransfer) {
    auto words = group_words<std::int32_t>(4, 2, {}, 8);
    const auto next = group_words<std::int32_t>(5, 3, {77}, 8);
    words.insert(words.end(), next.begin(), next.end());
    write_ints(words);
    // With -1 the next group is taken whatever its number, and the number found is returned in
    // grp. The 9 in istat is no code expected here, so it shows whether the call sets the status.
    int grp = -1, len = 0, istat = 9;
    ASSERT_EQ(BEGIG(1), 0);
    GETIGL(1, grp, len, istat);
    ASSERT_EQ(istat, 0);
    EXPECT_EQ(grp, 4);
    EXPECT_EQ(len, 2);
    // Length 2 means there are no data words, so the group may be ended without GETIG. With data
    // words left, the same order of calls gives -2.
    EXPECT_EQ(ENDIG(1), 0);
    // The next group starts on the next line.
    ASSERT_EQ(BEGIG(1), 0);
    // Asking for a definite number succeeds here because group 5 is the one that follows.
    grp = 5;
    GETIGL(1, grp, len, istat);
    ASSERT_EQ(istat, 0);
    std::int32_t v = 0;
    GETIG(1, std::span(&v, 1), 1, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(ENDIG(1), 0);
    EXPECT_TRUE(reports().empty());
}

TEST_P(GroupStreams, TransfersUpToTheFilledLineAndEndsAfterExactlyTheGroup) {
    write_ints(group_words<std::int32_t>(1, 10, iota_data(8, 101), 8));  // two lines
    int grp = -1, len = 0, istat = 9;
    ASSERT_EQ(BEGIG(1), 0);
    GETIGL(1, grp, len, istat);
    ASSERT_EQ(istat, 0);
    EXPECT_EQ(len, 10);
    std::vector<std::int32_t> v(15);
    // The limit is the filled line, not the stated length: two lines hold 16 words, less the 2
    // head words leaves 14, so 15 is refused.
    GETIG(1, v, 15, istat);
    EXPECT_EQ(istat, -4);
    EXPECT_EQ(reports(),
              (std::vector<std::string>{" +++ ERROR RETURN FROM GETIG:", "           ATTEMPT TO READ BEYOND GROUP LIMIT.",
                                        "           FOR FILE NUMBER (INTERNAL) :       1",
                                        "           FORTRAN UNIT NUMBER        :      41",
                                        "           NO. OF WORDS TO READ       :      15",
                                        "           NO OF WORDS LEFT IN GROUP  :      14"}));
    // The refused request moved nothing, so this transfer still begins with the first data word,
    // 101.
    GETIG(1, v, 6, istat);
    ASSERT_EQ(istat, 0);
    // The count of missing words uses the stated length: 10 less 2 head words less 6 transferred.
    // The fill words do not count.
    EXPECT_EQ(ENDIG(1), -2);  // two words of the group still missing
    EXPECT_TRUE(reported("           NUMBER OF WORDS MISSING :     2"));
    // The unsuccessful ENDIG left the group open, so the two remaining words can still be fetched
    // and the group ended properly.
    GETIG(1, std::span(v).subspan(6), 2, istat);
    ASSERT_EQ(istat, 0);
    EXPECT_EQ(std::vector<std::int32_t>(v.begin(), v.begin() + 8), iota_data(8, 101));
    EXPECT_EQ(ENDIG(1), 0);
}

TEST_P(GroupStreams, LongGroupRefillsTheBuffer) {
    auto words = group_words<std::int32_t>(9, 1000, iota_data(998), 8);
    const auto next = group_words<std::int32_t>(10, 2, {}, 8);
    words.insert(words.end(), next.begin(), next.end());
    write_ints(words);
    int grp = 9, len = 0, istat = 9;
    ASSERT_EQ(BEGIG(1), 0);
    GETIGL(1, grp, len, istat);
    ASSERT_EQ(istat, 0);
    // Held as a reference, so the checks below see the state as it changes. Element 0 belongs to
    // stream 1.
    const auto& g = groupstream_state().streams[0].ints;
    EXPECT_EQ(g.a, 800);  // the first 100 lines buffered
    std::vector<std::int32_t> got;
    // The first two pieces add up to 798 words, which with the head uses exactly the 800 buffered.
    // The third piece therefore needs the refill.
    for (int piece : {300, 498, 200}) {
        std::vector<std::int32_t> v(static_cast<std::size_t>(piece));
        GETIG(1, v, piece, istat);
        ASSERT_EQ(istat, 0);
        got.insert(got.end(), v.begin(), v.end());
    }
    EXPECT_EQ(g.a, 1000);  // one refill of the remaining 25 lines
    EXPECT_EQ(got, iota_data(998));
    EXPECT_EQ(ENDIG(1), 0);
    ASSERT_EQ(BEGIG(1), 0);
    grp = -1;
    GETIGL(1, grp, len, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(grp, 10);
}

TEST_P(GroupStreams, EndWithoutTransferGivesBothReports) {
    write_ints(group_words<std::int32_t>(1, 10, iota_data(8), 8));
    int grp = -1, len = 0, istat = 9;
    ASSERT_EQ(BEGIG(1), 0);
    GETIGL(1, grp, len, istat);
    // One call gives two reports but a single return code, the same -2 as for a group read in
    // part.
    EXPECT_EQ(ENDIG(1), -2);
    EXPECT_EQ(reports(), (std::vector<std::string>{" +++ ERROR RETURN FROM ENDIG: NOT CALLED GETIG.",
                                                   "           FILE NUMBER (INTERNAL)  :     1",
                                                   "           FORTRAN UNIT NUMBER     :    41",
                                                   " +++ ERROR RETURN FROM ENDIG:",
                                                   "           INCOMPLETE READING FROM FILE.",
                                                   "           FILE NUMBER (INTERNAL)  :     1",
                                                   "           FORTRAN UNIT NUMBER     :    41",
                                                   "           NUMBER OF WORDS MISSING :     8",
                                                   ""}));
}

TEST_P(GroupStreams, RealGroupHeadsAreRounded) {
    write_reals(group_words<float>(12.0f, 7.0f, {1.5f, -2.25f, 3e10f, 0.0f, 7.0f}, 5));
    int grp = -1, len = 0, istat = 9;
    ASSERT_EQ(BEGRG(1), 0);
    GETRGL(1, grp, len, istat);
    ASSERT_EQ(istat, 0);
    EXPECT_EQ(grp, 12);
    EXPECT_EQ(len, 7);
    // The stated length is 7, but whole lines are read, hence 10.
    EXPECT_EQ(groupstream_state().streams[0].reals.r, 10);  // two lines of 5
    std::vector<float> v(5);
    GETRG(1, v, 5, istat);
    ASSERT_EQ(istat, 0);
    EXPECT_EQ(v, (std::vector<float>{1.5f, -2.25f, 3e10f, 0.0f, 7.0f}));
    EXPECT_EQ(ENDRG(1), 0);
    // Integer and real states are kept apart.
    EXPECT_EQ(ENDIG(1), -1);
}

TEST_P(GroupStreams, WrongGroupNumberIsReportedWithTheGroupFound) {
    write_ints(group_words<std::int32_t>(6, 3, {1}, 8));
    // The file holds group 6. Asking for 5 gives -3, and grp is overwritten with the number found.
    int grp = 5, len = 0, istat = 9;
    ASSERT_EQ(BEGIG(1), 0);
    GETIGL(1, grp, len, istat);
    EXPECT_EQ(istat, -3);
    EXPECT_EQ(grp, 6);
    EXPECT_EQ(reports(), (std::vector<std::string>{"", "", " +++ ERROR RETURN FROM GETIGL:",
                                                   "              GROUP NOT FOUND :    5",
                                                   "              GROUP FOUND WAS :    6",
                                                   "              FOR FILE NUMBER (INTERNAL) :     1",
                                                   "              FORTRAN UNIT               :    41"}));
    // The group stays read: it can still be transferred.
    std::int32_t v = 0;
    GETIG(1, std::span(&v, 1), 1, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(v, 1);
}

TEST_P(GroupStreams, IntegerHeadsThatAreNoGroup) {
    // A length below 2 cannot even cover the head. The last value has ten characters and so just
    // fits the text field.
    for (std::int32_t bad_len : {1, 0, -5, -999999999}) {
        SCOPED_TRACE(bad_len);
        write_ints(group_words<std::int32_t>(3, bad_len, {}, 8));
        int grp = -1, len = 0, istat = 9;
        ASSERT_EQ(BEGIG(1), 0);
        GETIGL(1, grp, len, istat);
        EXPECT_EQ(istat, -3);
        EXPECT_TRUE(reported("ILLEGAL GROUP HEAD"));
        std::int32_t v = 0;
        GETIG(1, std::span(&v, 1), 1, istat);
        EXPECT_EQ(istat, -1);  // nothing to transfer from
    }
}

TEST_P(GroupStreams, RealHeadsThatAreNoGroup) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        // The lengths 1.4 and -3 lie below the two head words, even after rounding. 3e9 and 5e9
        // exceed the largest 32-bit integer, 2147483647, and NaN and infinity have no integer
        // value at all.
        float grp, len;
    };
    // Formatted files hold no NaN or infinity: those cases are unformatted only.
    for (const Case c : {Case{1, 1.4f}, Case{1, -3}, Case{1, 3e9f}, Case{5e9f, 4}, Case{1, nan}, Case{inf, 4}}) {
        if (formatted() && (!std::isfinite(c.grp) || !std::isfinite(c.len))) continue;
        SCOPED_TRACE(testing::Message() << c.grp << " " << c.len);
        write_reals(group_words<float>(c.grp, c.len, {}, 5));
        int grp = -1, len = 0, istat = 9;
        ASSERT_EQ(BEGRG(1), 0);
        GETRGL(1, grp, len, istat);
        EXPECT_EQ(istat, -3);
        EXPECT_TRUE(reported("ILLEGAL GROUP HEAD"));
        // The rejected head leaves no group in progress, although BEGRG succeeded.
        EXPECT_EQ(ENDRG(1), -1);
    }
}

TEST_P(GroupStreams, EndOfFileAndReadErrorsAreReturned) {
    // An empty file.
    write_ints({});
    int grp = -1, len = 0, istat = 9;
    ASSERT_EQ(BEGIG(1), 0);
    GETIGL(1, grp, len, istat);
    EXPECT_EQ(istat, kGroupEndOfFile);
    EXPECT_TRUE(reported(" +++ ERROR RETURN FROM GETIGL: END OF FILE"));
    // A group cut short: the head says 20 words, one line is there.
    write_ints(group_words<std::int32_t>(1, 20, iota_data(6), 8));
    ASSERT_EQ(BEGIG(1), 0);
    GETIGL(1, grp, len, istat);
    // Twenty words need three lines. They would all fit in the first buffer, so the missing lines
    // are already noticed while the head is read.
    EXPECT_EQ(istat, kGroupEndOfFile);
    std::int32_t v = 0;
    GETIG(1, std::span(&v, 1), 1, istat);
    EXPECT_EQ(istat, -1);
    // A group cut short after the first buffer: the refill fails.
    write_ints(group_words<std::int32_t>(1, 1000, iota_data(798), 8));
    ASSERT_EQ(BEGIG(1), 0);
    // Here 2 + 798 words make exactly the 100 lines of the first buffer, so the head is read
    // without error and only the transfer runs into the end of the file.
    GETIGL(1, grp, len, istat);
    ASSERT_EQ(istat, 0);
    std::vector<std::int32_t> vals(998);
    GETIG(1, vals, 998, istat);
    EXPECT_EQ(istat, kGroupEndOfFile);
    EXPECT_TRUE(reported(" +++ ERROR RETURN FROM GETIG: END OF FILE"));
}

TEST_P(GroupStreams, MisuseIsReported) {
    write_ints(group_words<std::int32_t>(1, 4, {1, 2}, 8));
    int grp = -1, len = 0, istat = 9;
    std::vector<std::int32_t> v(4);
    // The upper limit is the number of streams declared with INIGET, here 1, so 2 is already
    // outside.
    EXPECT_EQ(BEGIG(2), -2);
    EXPECT_TRUE(reported(" +++ ERROR RETURN FROM BEGIG: ILLEGAL FILE NUMBER:       2"));
    // The rejected BEGIG(2) did not begin stream 1 either.
    GETIGL(1, grp, len, istat);
    EXPECT_EQ(istat, -1);
    EXPECT_TRUE(reported(" +++ ERROR RETURN FROM GETIGL: NOT CALLED BEGIG"));
    // The stream number is checked before the order of calls: the result is -2, although nothing
    // has been begun.
    GETIGL(0, grp, len, istat);
    EXPECT_EQ(istat, -2);
    EXPECT_TRUE(reported("           MAX ALLOWED :        1"));
    GETIG(1, v, 1, istat);
    EXPECT_EQ(istat, -1);
    EXPECT_TRUE(reported(" +++ ERROR RETURN FROM GETIG: NOT CALLED GETIGL"));
    ASSERT_EQ(BEGIG(1), 0);
    GETIGL(1, grp, len, istat);
    ASSERT_EQ(istat, 0);
    // A count of zero is an error of its own, -3, and not an empty transfer.
    GETIG(1, v, 0, istat);
    EXPECT_EQ(istat, -3);
    EXPECT_TRUE(reported("           ILLEGAL NUMBER OF VALUES TO TRANSFER:       0"));
    GETIG(7, v, 1, istat);
    EXPECT_EQ(istat, -2);
    EXPECT_EQ(ENDIG(6), -2);
    // None of it disturbed the group.
    GETIG(1, v, 2, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(ENDIG(1), 0);
}

// Each TEST_P runs once per form, and the names given here become part of the test name.
INSTANTIATE_TEST_SUITE_P(Forms, GroupStreams, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "Formatted" : "Unformatted"; });

// A suite of its own for tests that run once, without a parameter. They open their files directly,
// since the write helpers need the parameter.
class GroupStreamFiles : public GroupStreams {};

TEST_F(GroupStreamFiles, DeclaringAnIllegalNumberOfStreams) {
    // The values just outside the permitted range of 1 to 5.
    for (int n : {0, 6}) {
        // Six elements, so that the array is long enough for the larger count as well.
        const int units[6] = {};
        EXPECT_EQ(INIGET(n, units, units, 6), -1);
        // The report is a single line; the wide gaps within it are part of the text.
        const std::string want = " +++ ERROR RETURN FROM INIGET : ILLEGAL NUMBER OF            UNITS TO INITIALIZE :" +
                                 numedit::edit_i(n, 6) + "           MAX ALLOWED IS      :     5";
        EXPECT_TRUE(reported(want)) << n;
    }
}

TEST_F(GroupStreamFiles, BadFieldsAndShortRecords) {
    // The head, group 1 with length 4, is legal. The third field cannot be converted to an
    // integer, so the error comes from the data.
    test::write_file(dir_.file("bad.txt"), "         1         4       abc         0         0         0         0         0\n");
    recio::OpenSpec spec;
    spec.file = dir_.file("bad.txt");
    spec.status = recio::OpenStatus::Old;
    spec.action = recio::Action::Read;
    ASSERT_EQ(recio::open(kDataUnit, spec), 0);
    const int units[] = {kDataUnit};
    const int formatted[] = {1};
    ASSERT_EQ(INIGET(1, units, formatted, 6), 0);
    int grp = -1, len = 0, istat = 9;
    ASSERT_EQ(BEGIG(1), 0);
    GETIGL(1, grp, len, istat);
    EXPECT_EQ(istat, kGroupReadError);
    EXPECT_TRUE(reported(" +++ ERROR RETURN FROM GETIGL: READ ERROR"));
    EXPECT_TRUE(reported(std::string(trim_right(recio::io_status_text(numedit::kInputConversionError)))));
    // The unit is released here because the second half uses it for another file.
    EXPECT_EQ(recio::close(kDataUnit), 0);

    // An unformatted record shorter than a line.
    spec.file = dir_.file("short.bin");
    spec.status = recio::OpenStatus::Replace;
    // The same connection writes the record and, after the rewind, reads it, so both actions are
    // needed.
    spec.action = recio::Action::ReadWrite;
    spec.form = recio::Form::Unformatted;
    ASSERT_EQ(recio::open(kDataUnit, spec), 0);
    // Twelve bytes are three words, where an integer line needs 32 bytes.
    std::vector<std::byte> rec(12);
    ASSERT_EQ(recio::write_record(kDataUnit, rec), 0);
    ASSERT_EQ(recio::rewind(kDataUnit), 0);
    const int unformatted[] = {0};
    ASSERT_EQ(INIGET(1, units, unformatted, 6), 0);
    ASSERT_EQ(BEGIG(1), 0);
    GETIGL(1, grp, len, istat);
    EXPECT_EQ(istat, kGroupReadError);
}

}  // namespace
}  // namespace brx
