/*
 * Checks the message module, from composing lines to their output. MSGPUT places lines in a
 * buffer, the MSGF routines fill their dollar fields in order, and the MSGA routines append to the
 * text. MSGUSE then sends the buffer on according to a severity: to the log unit, to the journal
 * hook, or to an error box on standard error. MSGTAK instead hands the lines back one at a time,
 * which lets tests see the buffer without any output. All of this works on one shared state that
 * MELDOR must set up first, so the fixture resets it around every test.
 */
#include "base/message.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/internal/routines.h"
#include "base/internal/state.h"
#include "base/runenv.h"
#include "platform/recio.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

constexpr int kLogUnit = 31;

// The library set up as the program sets it up (NSTARS 3, MSTARU 2), its
// output unit on a file of the test's own, the journal hook recording.
class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        recio::OpenSpec spec;
        spec.file = dir_.file("msg.log");
        spec.status = recio::OpenStatus::Replace;
        ASSERT_EQ(recio::open(kLogUnit, spec), 0);
        // The unit is opened first: the module does not open its log unit itself, as
        // LogUnitNotOpenWritesNothing shows.
        restart(kLogUnit);
        // The text is copied, since a string_view need not stay valid after the call. The hook
        // holds this and so must not be called once the fixture is gone.
        set_journal_message_hook([this](int code, std::string_view text) {
            journal_.emplace_back(code, std::string(text));
        });
    }
    void TearDown() override {
        EXPECT_EQ(recio::close(kLogUnit), 0);
        reset_base();
    }

    // The library from load, set up on UNIT as the program does.
    static void restart(int unit) {
        reset_base();
        // Variables, because MELDOR may correct both widths and write them back.
        int nstars = 3, mstaru = 2;
        MELDOR(unit, nstars, mstaru);
    }

    std::vector<std::string> records() {
        // Without the flush, records still in a buffer would be missing from the file.
        EXPECT_EQ(recio::flush(kLogUnit), 0);
        return test::read_lines(dir_.file("msg.log"));
    }

    // Every buffered line, taken out without trailing blanks.
    static std::vector<std::string> take_all() {
        std::vector<std::string> out;
        FixedText t(80);
        int n = 0;
        // MSGTAK removes the line it returns and sets n to -1 once the buffer is empty. A blank
        // line has n = 0 and must not end the loop.
        for (MSGTAK(t, n); n >= 0; MSGTAK(t, n)) out.emplace_back(t.trimmed());
        return out;
    }

    test::TempDir dir_;
    std::vector<std::pair<int, std::string>> journal_;
};

// Fields: what a line holds after its values are filled.
struct FieldCase {
    const char* name;
    const char* format;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*fill)();
    const char* expected;
};

// A field is as wide as all its characters together, with the point or letter included: $$$$.$$
// holds 7 characters, 2 of them decimals. A value that does not fit gives stars over the full
// width, so 12345 in four places becomes ****. An integer may go into a real field, but a real
// value in an integer field gives stars. When no field is left, the value is appended after a
// blank. Dollars that arrive as part of a value are not taken for fields later.
const FieldCase kFieldCases[] = {
    {"int_right_justified", "N=$$$$]", [] { MSGFIN(123); }, "N= 123]"},
    {"int_too_wide_stars", "N=$$$$]", [] { MSGFIN(12345); }, "N=****]"},
    {"negative_int", "N=$$$$]", [] { MSGFIN(-12); }, "N= -12]"},
    {"fixed_point", "X=$$$$.$$]", [] { MSGFRE(3.14159); }, "X=   3.14]"},
    {"fixed_point_F_letter", "X=$$$F$]", [] { MSGFRE(-2.5); }, "X= -2.5]"},
    {"exponent_scale_one", "X=$$$$$$$$$$E$$$]", [] { MSGFRE(1234.0); }, "X=     1.234E+03]"},
    {"general_form", "X=$$$$$$$$$$$$G$$$$]", [] { MSGFRE(2.5); }, "X=        2.500    ]"},
    {"real_too_wide_stars", "X=$$.$]", [] { MSGFRE(12345.0); }, "X=****]"},
    {"real_into_int_field_stars", "X=$$$$]", [] { MSGFRE(1.0); }, "X=****]"},
    {"int_into_real_field", "X=$$$.$$]", [] { MSGFIN(42); }, "X=    42]"},
    {"text_left_justified", "T=$$$$]", [] { MSGFTX("AB"); }, "T=AB  ]"},
    {"text_too_long_stars", "T=$$$$]", [] { MSGFTX("ABCDEF"); }, "T=****]"},
    {"text_trailing_blanks_ignored", "T=$$$$]", [] { MSGFTX("ABCD    "); }, "T=ABCD]"},
    {"fields_in_order", "$$ AND $$$", [] { MSGFIN(1); MSGFIN(22); }, " 1 AND  22"},
    {"letter_before_dollars_starts_real_field", "TYPE$$", [] { MSGFIN(7); }, "TYP  7"},
    {"no_field_left_appended", "A $$", [] { MSGFIN(1); MSGFIN(2); }, "A  1 2"},
    {"no_field_real_appended_pretty", "R=$$", [] { MSGFIN(1); MSGFRE(1.5); MSGFRE(100.0); MSGFRE(1.0e7); },
     "R= 1 1.5 100.0 0.1E+08"},
    {"no_field_text_appended", "NONE", [] { MSGFTX("WORD"); }, "NONE WORD"},
    {"dollar_in_text_value_is_not_a_field", "F=$$$$$ N=$$", [] { MSGFTX("a$b"); MSGFIN(3); },
     "F=a$b   N= 3"},
    {"dollar_in_appended_text_is_not_a_field", "FILE", [] { MSGATX(1, "x$$.dat"); MSGFIN(5); },
     "FILE x$$.dat 5"},
};

// GoogleTest finds this function by its name and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// MessageTest is already a test class, so only the parameter interface is added.
class FieldTest : public MessageTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldTest, FillsLine) {
    const FieldCase& c = GetParam();
    MSGPUT(c.format);
    ::testing::internal::CaptureStdout();  // reports of a missing field
    c.fill();
    ::testing::internal::GetCapturedStdout();
    const auto lines = take_all();
    // Filling must never add a line, not even when the value had to be appended.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.expected);
}

// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Message, FieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MessageTest, MissingFieldIsReportedWithoutStopping) {
    MSGPUT("ONE $$");
    MSGFIN(1);
    ::testing::internal::CaptureStdout();
    MSGFIN(2);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("***** ILLEGAL USE OF \"MELDOR\" MODULE *****"), std::string::npos);
    EXPECT_NE(out.find("      SUBROUTINE: FINDLC"), std::string::npos);
    // The search position is reported: the only field took columns 5 and 6, so the search went on
    // from 7.
    EXPECT_NE(out.find("      $$ FIELD NOT FOUND, J=        7"), std::string::npos);
    // The report shows the buffer as it was before the second value is appended.
    EXPECT_NE(out.find("      CONTENTS OF MESSAGE BUFFER:\n      ONE  1\n"), std::string::npos);
}

TEST_F(MessageTest, FindlcMeasuresFields) {
    MSGPUT("A $$$ B $$.$$$ C E$ D $$G$$");
    struct Want { int col, width, dec; char type; };
    for (const Want w : {Want{3, 3, 0, 'I'}, Want{9, 6, 3, 'F'}, Want{18, 2, 1, 'E'}, Want{23, 5, 2, 'G'}}) {
        // Each call continues behind the field found before, so four calls give the four fields
        // from left to right. In E$ the letter belongs to the field: it starts in column 18 and is
        // 2 wide with 1 decimal.
        const DollarField f = FINDLC();
        EXPECT_EQ(f.line, 1);
        EXPECT_EQ(f.column, w.col);
        EXPECT_EQ(f.width, w.width);
        EXPECT_EQ(f.decimals, w.dec);
        EXPECT_EQ(f.type, w.type);
    }
}

using MessageDeathTest = MessageTest;

// EXPECT_EXIT compares only what the child process writes to standard error, while these reports
// go to standard output. The dup2 call in the child joins the two. Since the suite name ends in
// DeathTest, GoogleTest runs these tests ahead of the ordinary suites.
TEST_F(MessageDeathTest, RealFieldFollowedByLetterStops) {
    MSGPUT("V=$$.$$E");
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            MSGFRE(1.0);
        },
        ::testing::ExitedWithCode(1), "\\$\\$ FIELD MAY NOT END WITH \\. E F G.*WALKBACK");
}

TEST_F(MessageDeathTest, UseBeforeInitialisationStops) {
    // Undoes the MELDOR call made in SetUp, so that the first use of the module finds it
    // uninitialised.
    reset_base();
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            MSGPUT("X");
        },
        ::testing::ExitedWithCode(1), "SUBROUTINE: MSGICK.*MELDOR HAS NOT BEEN INITIALISED");
}

TEST_F(MessageDeathTest, UnknownLevelOptionStops) {
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            MSGLVL("MAYBE", 1);
        },
        ::testing::ExitedWithCode(1), "ILLEGAL VALUE OF OPTION = MAYBE");
}

TEST_F(MessageDeathTest, SystemErrorStopsWithWalkback) {
    // On unit 6 the message goes to standard output, where the expected text can be caught along
    // with the walkback. On the log unit it would end up in the file.
    restart(6);
    MSGPUT("TABLE INDEX $$$ OUT OF RANGE");
    MSGFIN(999);
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            MSGSYS("ABCDEF");
        },
        ::testing::ExitedWithCode(1),
        " \\*\\*\\* SYSTEM ERROR IN ROUTINE: ABCDEF \\*\\*\\*\n     TABLE INDEX 999 OUT OF RANGE\n \n"
        ".*Error: \\*\\*\\* SYSTEM ERROR IN ROUTINE: ABCDEF \\*\\*\\*\n"
        ".* \\*\\*\\*\\*\\* WINDUP DUMMY ROUTINE CALLED\n.*%PROGRAM WALKBACK BY UTIPAK:WALK:\n"
        " _{33}\n.* %NOT IMPLEMENTED");
}

TEST_F(MessageTest, LineSplitting) {
    const std::string digits = "1234567890";
    std::string t160;
    while (t160.size() < 160) t160 += digits;
    // Up to 80 characters stay on one line. Longer text is cut after 78, and " &" marks the cut. A
    // continuation starts with "& " and holds 78 characters if it is the last, otherwise 76 and
    // another mark. So 156 = 78 + 78 needs two lines, and 157 = 78 + 76 + 3 needs three.
    struct Case { std::size_t len; std::vector<std::string> lines; };
    const std::string s = t160;
    const Case cases[] = {
        {80, {s.substr(0, 80)}},
        {81, {s.substr(0, 78) + " &", "& " + s.substr(78, 3)}},
        {156, {s.substr(0, 78) + " &", "& " + s.substr(78, 78)}},
        {157, {s.substr(0, 78) + " &", "& " + s.substr(78, 76) + " &", "& " + s.substr(154, 3)}},
        {160, {s.substr(0, 78) + " &", "& " + s.substr(78, 76) + " &", "& " + s.substr(154, 6)}},
    };
    for (const Case& c : cases) {
        // The four blanks at the end must not count, or the text of 80 characters would be split.
        MSGPUT(s.substr(0, c.len) + "    ");
        EXPECT_EQ(take_all(), c.lines) << c.len;
    }
}

TEST_F(MessageTest, SplitStopsWhenBufferFills) {
    for (int i = 0; i < 23; ++i) MSGPUT("L");
    // The text needs three lines (78 + 76 + 46), but only one of the 24 places is free. The rest
    // is dropped, and the last line keeps its continuation mark.
    MSGPUT(std::string(200, 'X'));
    const auto lines = take_all();
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[23], std::string(78, 'X') + " &");
}

TEST_F(MessageTest, TwentyFifthLineClearsBuffer) {
    for (int i = 1; i <= 24; ++i) MSGPUT("LINE " + std::to_string(i));
    ::testing::internal::CaptureStdout();
    // Unlike a continuation line, a new message that finds the buffer full is not dropped: the 24
    // old lines are, after a report.
    MSGPUT("LINE 25");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CLEARING BUFFER: TOO MANY LINES IN BUFFER:       24"), std::string::npos);
    EXPECT_EQ(take_all(), std::vector<std::string>{"LINE 25"});
}

TEST_F(MessageTest, AppendBreaksAtMargin) {
    MSGPUT(std::string(70, 'A'));
    // BBB ends in column 74, but CCC would reach column 78. The text is therefore broken at the
    // blank between them, and that blank disappears.
    MSGATX(1, "BBB CCC");  // starts in column 72; margin 75
    EXPECT_EQ(take_all(), (std::vector<std::string>{std::string(70, 'A') + " BBB", "CCC"}));

    MSGPUT(std::string(70, 'A'));
    MSGATX(1, "BBBBBBB");  // no blank fits: a line of its own
    EXPECT_EQ(take_all(), (std::vector<std::string>{std::string(70, 'A'), "BBBBBBB"}));

    MSGATX(-3, "FIRST");  // empty buffer: a blank line first; negative NBLANK is 0
    MSGAIN(2, -42);
    MSGATX(1, "   ");
    EXPECT_EQ(take_all(), std::vector<std::string>{"FIRST  -42"});
}

// Star columns: records on the output unit (one blank, then the line).
TEST_F(MessageTest, StarColumnsPerSeverity) {
    // Behind the leading blank of the record come three star columns, filled from the right, and
    // one more blank. Severity 7 gets no more than the two stars set by MSTARU. 101 looks like 1,
    // while -1, 99 and -100 show no stars.
    struct Case { int isev; const char* first; };
    const Case cases[] = {
        {0, "     FIRST"}, {1, "   * FIRST"}, {2, "  ** FIRST"}, {7, "  ** FIRST"}, {-1, "     FIRST"},
        {99, "     FIRST"}, {101, "   * FIRST"}, {-100, "     FIRST"},
    };
    for (const Case& c : cases) {
        MSGPUT("FIRST");
        MSGPUT("SECOND");
        MSGPUT("");
        MSGUSE(c.isev);
    }
    const auto recs = records();
    // Each case writes three records. Only the first carries stars; the second is indented to
    // match, and an empty line remains a single blank.
    ASSERT_EQ(recs.size(), 3 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(recs[3 * i], cases[i].first) << cases[i].isev;
        EXPECT_EQ(recs[3 * i + 1], "     SECOND") << cases[i].isev;
        EXPECT_EQ(recs[3 * i + 2], " ") << cases[i].isev;
    }
}

TEST_F(MessageTest, IllegalSeverityUsesDefaultLevel) {
    MSGPUT("TEXT");
    ::testing::internal::CaptureStdout();
    MSGUSE(-5);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ILLEGAL VALUE OF ISEV=       -5"), std::string::npos);
    // The message is not lost: it comes out without stars.
    EXPECT_EQ(records(), std::vector<std::string>{"     TEXT"});
}

TEST_F(MessageTest, JournalCodes) {
    // A message is journaled if the switch is 1 and its level is not below the limit. With limit
    // 2, severity 1 stays out and 102, which has level 2, goes in. With limit -1, even level 0
    // goes in.
    struct Case { int iswtch, ilevel, isev; bool journaled; };
    const Case cases[] = {
        {1, 1, 0, false}, {1, 1, 1, true}, {1, 1, 2, true}, {1, 1, -100, false},
        {0, 1, 2, false}, {1, -1, 0, true}, {1, 2, 1, false}, {1, 2, 102, true},
    };
    for (const Case& c : cases) {
        journal_.clear();
        MSGJNL(c.iswtch, c.ilevel);
        MSGPUT("LINE");
        MSGUSE(c.isev);
        if (!c.journaled) {
            EXPECT_TRUE(journal_.empty()) << c.isev;
            continue;
        }
        ASSERT_EQ(journal_.size(), 1u);
        EXPECT_EQ(journal_[0].first, 2);
        // The first four characters are the three star columns and the blank behind them.
        EXPECT_EQ(journal_[0].second.substr(4), "LINE");
    }
}

TEST_F(MessageTest, LevelsOffOnReset) {
    MSGLVL("OFF", 0);
    MSGPUT("ZERO");
    MSGUSE(0);
    FixedText t(10);
    int n = 0;
    MSGTAK(t, n);
    // A message of a level switched off is discarded, not kept for the next MSGUSE.
    EXPECT_EQ(n, -1);  // buffer cleared
    MSGPUT("ONE");
    MSGUSE(1);
    EXPECT_EQ(records(), std::vector<std::string>{"   * ONE"});

    MSGLVL("OFF", 1);  // level 0 now off twice, level 1 once
    // OFF and ON count, and act on the given level and those below it. Level 0 has been switched
    // off twice, so this call leaves it off once, and only the ON for level 0 below brings it
    // back.
    MSGLVL("ON", 1);
    MSGPUT("STILL OFF");
    MSGUSE(0);
    // Trailing blanks in the option are ignored.
    MSGLVL("ON  ", 0);
    MSGPUT("BACK");
    MSGUSE(0);
    EXPECT_EQ(records().back(), "     BACK");

    ::testing::internal::CaptureStdout();
    // Level 0 is already on, so there is no OFF left to undo and the call is reported.
    MSGLVL("ON", 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ILLEGAL \"ON: CALL. LEVEL=        0"), std::string::npos);

    MSGLVL("OFF", 9);
    MSGLVL("RESET", 0);  // every level on again
    MSGPUT("TWO");
    MSGUSE(2);
    EXPECT_EQ(records().back(), "  ** TWO");
}

TEST_F(MessageTest, EmptyBufferOutputsNothing) {
    MSGUSE(1);
    MSGUSE(102);
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(journal_.empty());
}

TEST_F(MessageTest, ErrorBoxOnlyForErrorClassWithBoxSeverity) {
    ::testing::internal::CaptureStderr();
    MSGPUT("A WARNING");
    MSGUSE(102);  // level 2: warning class, end code 101
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // Lowers the error limit to 2, so that level 2 now belongs to the error class.
    MSGSEV(2, 1);
    ::testing::internal::CaptureStderr();
    MSGPUT("PLAIN FIRST");
    MSGUSE(-100);  // history kept for the next box
    MSGPUT("AN ERROR");
    MSGUSE(2);     // error class, no box asked
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ::testing::internal::CaptureStderr();
    MSGPUT("SECOND ERROR");
    MSGUSE(102);
    // Only the last message shows. The use of AN ERROR has ended the history kept from PLAIN
    // FIRST, and the box starts afresh.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error:  ** SECOND ERROR\n");
}

TEST_F(MessageTest, PlainHistoryShownByLaterBox) {
    MSGSEV(2, 1);
    MSGPUT("PLAIN");
    MSGUSE(-100);
    ::testing::internal::CaptureStderr();
    MSGPUT("ERR");
    MSGUSE(102);
    // The box shows the line kept earlier, with empty star columns, and not the ERR that set it
    // off.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error:     PLAIN\n");
}

TEST_F(MessageTest, ClassLimits) {
    ::testing::internal::CaptureStdout();
    // Equal limits are refused, since the warning limit must lie below the error limit. The values
    // 4 and 2 from the set-up stay in force.
    MSGSEV(2, 2);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CALL IGNORED: IWAR MUST BE < IERR. IERR:        2"), std::string::npos);
    EXPECT_EQ(message_state().ierr, 4);
    EXPECT_EQ(message_state().iwar, 2);
    MSGSEV(3, 1);
    EXPECT_EQ(message_state().ierr, 3);
    EXPECT_EQ(message_state().iwar, 1);
}

TEST_F(MessageTest, MeldorCorrectsStarWidths) {
    // The order of the corrections matters: 12 is first cut to 10, and then the star columns are
    // widened from 1 to 10 to hold that many.
    int nstars = 1, mstaru = 12;
    ::testing::internal::CaptureStdout();
    MELDOR(kLogUnit, nstars, mstaru);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(mstaru, 10);
    EXPECT_EQ(nstars, 10);
    EXPECT_NE(out.find("MSTARU TOO LARGE. MAX VALUE USED:       10"), std::string::npos);
    EXPECT_NE(out.find("NSTARS AND MSTARU INCOMPATIBLE. USING NSTARS:       10"), std::string::npos);
    MSGPUT("TEN");
    MSGUSE(10);
    EXPECT_EQ(records(), std::vector<std::string>{" " + std::string(10, '*') + " TEN"});
}

TEST_F(MessageTest, LogRecordsSplitAtLineFeeds) {
    // Every line feed starts a new record, so two in a row give a blank one. Trailing blanks are
    // dropped, and text of blanks alone still gives one record.
    MSGOUT(-1, -1, "A\n\nB   ");
    MSGOUT(-1, -1, "\nC");
    MSGOUT(-1, -1, "    ");
    // With -2 as the first argument, nothing reaches the log.
    MSGOUT(-2, -1, "NEVER");
    EXPECT_EQ(records(), (std::vector<std::string>{" A", " ", " B", " ", " C", " "}));
}

TEST_F(MessageTest, LogUnitNotOpenWritesNothing) {
    // Nothing was opened on unit 77. Output to it is dropped, and the unit is not opened along the
    // way.
    restart(77);
    MSGPUT("LOST");
    MSGUSE(1);
    EXPECT_FALSE(recio::is_open(77));
    EXPECT_TRUE(records().empty());
}

TEST_F(MessageTest, TakeFirstLine) {
    FixedText t(8);
    int n = 0;
    MSGTAK(t, n);
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(t.is_blank());

    MSGPUT("AB $$");
    MSGPUT("NEXT $$$");
    // The field in columns 4 and 5 is filled, so n is 5 when the line is taken, although t has
    // room for 8.
    MSGFIN(1);  // scan position now on line 1, column 6
    MSGTAK(t, n);
    EXPECT_EQ(t.view(), "AB  1   ");
    EXPECT_EQ(n, 5);
    FixedText narrow(2);
    // Taking the first line moved NEXT to the front. The part that does not fit is lost, because
    // the line leaves the buffer all the same.
    MSGTAK(narrow, n);  // cut to the caller's field
    EXPECT_EQ(narrow.view(), "NE");
    EXPECT_EQ(n, 2);
    MSGPUT("NEXT $$$");
    // Once lines are taken, the search must start again at column 1. Left at column 6, it would
    // begin inside the field of the new line.
    EXPECT_EQ(message_state().scan, 1);
    MSGFIN(22);
    EXPECT_EQ(take_all(), std::vector<std::string>{"NEXT  22"});
}

TEST_F(MessageTest, StatusTextLine) {
    MSGOPR(recio::kFileNotFound);
    // MSGOPR only puts the status text into the buffer, so it can be taken out like any other
    // line. It must be the same text that status 29 gives.
    EXPECT_EQ(take_all(), std::vector<std::string>{std::string(trim_right(recio::io_status_text(29)))});
}

TEST_F(MessageTest, VersionTexts) {
    FixedText name(8), title(40), version(10), update(10), notes(20), date(11);
    VERSION_10(name, title, version, update, notes, date);
    // These comparisons disregard the blanks that fill up the fields: name has 8 places for 6
    // letters.
    EXPECT_EQ(name, "MELDOR");
    EXPECT_EQ(title, "Message and simple error handling");
    EXPECT_EQ(version, "6.1-07");
    EXPECT_TRUE(update.is_blank());
    EXPECT_TRUE(notes.is_blank());
    // Compared through view(), so the blank in front of the one-digit day counts.
    EXPECT_EQ(date.view(), " 6-APR-2011");
}

}  // namespace
}  // namespace brx
