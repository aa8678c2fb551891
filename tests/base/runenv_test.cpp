/*
 * Checks what a program shows and sets up at the start and end of a run: banners, identification
 * lines, run mode, standard units, the message log and the input file. Layout tests compare exact
 * columns and leave out values that depend on the machine or the clock. Settings, configuration
 * lines and unit numbers are stored first and take effect when a later routine reads them, so the
 * order of calls matters. Output goes through numbered units, which are closed before their files
 * are read back. The last test fills many parts of the shared state and checks that one reset
 * clears them.
 */
#include "base/runenv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/cmdline.h"
#include "base/files.h"
#include "base/internal/routines.h"
#include "base/internal/state.h"
#include "base/registry.h"
#include "platform/recio.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

const std::string kTitle = "Utility program for KARVO postprocessing";  // 40 characters

// The state every test starts from: no settings, no configuration lines,
// units 5 and 6, run mode not yet asked.
class RunEnvTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    // Some tests move the standard units, for example to 50 and 51, so units 5 and 6 are put back
    // for the next one.
    void TearDown() override {
        int in = 5, out = 6;
        STDUNI(1, in, out);
        reset();
    }
    static void reset() {
        reset_base();
        // The configuration lines are emptied by a separate call, so a test sees just the lines it
        // sets itself.
        set_configuration_lines({});
    }
    // Fixes version, update, date and form, so a test varies no more than name, title and notes.
    static std::vector<std::string> short_banner(std::string_view name, std::string_view title,
                                                 std::string_view notes = "") {
        return banner_lines(name, title, "6.1-07", "01", notes, "06-APR-2011", "SHORT");
    }
};

// Column COL (from 1) of line LINE (from 1), blank beyond the text.
char at(const std::vector<std::string>& lines, int line, int col) {
    // A missing line gives a null character, which matches neither a star nor a blank, so a banner
    // that is too short fails the check. A column past the end of an existing line counts as
    // blank.
    if (line < 1 || line > static_cast<int>(lines.size())) return '\0';
    const std::string& l = lines[static_cast<std::size_t>(line - 1)];
    return col <= static_cast<int>(l.size()) ? l[static_cast<std::size_t>(col - 1)] : ' ';
}

std::string from(const std::vector<std::string>& lines, int line, int col, std::size_t n) {
    // Unlike the single-column helper, this throws for a line that does not exist. A line ending
    // before COL gives an empty string, and one ending within the N characters gives a shorter
    // one.
    const std::string& l = lines.at(static_cast<std::size_t>(line - 1));
    return l.size() >= static_cast<std::size_t>(col) ? l.substr(static_cast<std::size_t>(col - 1), n) : std::string();
}

TEST_F(RunEnvTest, ShortBannerColumns) {
    struct Case { std::string name, title; int box_left, box_right, title_col; };
    // The wider of title and spaced name sets the box, with four blanks before it and five after
    // it inside the stars. The 40-character title fills columns 20 to 59, so the stars stand at 15
    // and 65. The spaced name BRENDAX fills 33 to 45, giving 28 and 51; "A B" fills 38 to 40,
    // giving 33 and 46.
    const Case cases[] = {
        {"BRENDAX", kTitle, 15, 65, 20},   // the title decides the box
        {"BRENDAX", "T", 28, 51, 40},      // the name decides the box
        {"AB", "", 33, 46, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "/" + c.title);
        const auto b = short_banner(c.name, c.title);
        const int a = static_cast<int>(c.name.size());
        for (int l = 1; l <= 3; ++l) EXPECT_EQ(b[static_cast<std::size_t>(l - 1)], " ");
        // Star art on lines 4 to 13 from column 7.
        for (int l = 4; l <= 13; ++l) EXPECT_EQ(from(b, l, 1, 6), "      ");
        EXPECT_EQ(at(b, 4, 7), '*');
        EXPECT_EQ(at(b, 13, 7), '*');
        EXPECT_EQ(b[13], " ");
        // The box.
        for (int l : {16, 22}) {
            // A blank before the left edge and a line length equal to the right edge together show
            // that the row of stars is neither longer nor shifted.
            EXPECT_EQ(at(b, l, c.box_left - 1), ' ');
            EXPECT_EQ(from(b, l, c.box_left, static_cast<std::size_t>(c.box_right - c.box_left + 1)),
                      std::string(static_cast<std::size_t>(c.box_right - c.box_left + 1), '*'));
            EXPECT_EQ(b[static_cast<std::size_t>(l - 1)].size(), static_cast<std::size_t>(c.box_right));
        }
        for (int l = 17; l <= 21; ++l) {
            EXPECT_EQ(at(b, l, c.box_left), '*');
            EXPECT_EQ(at(b, l, c.box_right), '*');
        }
        // Program name on line 18 from column 40 - A, spaced; title on line 20.
        std::string spaced;
        for (char ch : c.name) spaced += std::string(1, ch) + " ";
        // The last blank of the spaced name is dropped before comparing. For BRENDAX, A is 7, so
        // 13 characters are expected from column 33 and column 32 must be blank.
        EXPECT_EQ(from(b, 18, 40 - a, spaced.size() - 1), spaced.substr(0, spaced.size() - 1));
        EXPECT_EQ(at(b, 18, 39 - a), ' ');
        if (!c.title.empty()) {
            EXPECT_EQ(from(b, 20, c.title_col, c.title.size()), c.title);
        }
        EXPECT_EQ(b[22], " ");
        EXPECT_EQ(b[23], " ");
        // Information block, lines 26 to 30.
        EXPECT_EQ(from(b, 26, 1, 23), "  Program id   : 6.1-07");
        EXPECT_EQ(from(b, 27, 3, 26), "Release date : 06-APR-2011");
        // From here on some entries are checked by label alone, since access time, computer and
        // the like differ from run to run.
        EXPECT_EQ(from(b, 28, 3, 15), "Access time  : ");
        EXPECT_EQ(from(b, 26, 43, 19), "Computer         : ");
        EXPECT_EQ(from(b, 27, 43, 21), "Impl. update     : 01");
        EXPECT_EQ(from(b, 28, 43, 19), "Operating system : ");
        EXPECT_EQ(from(b, 29, 43, 19), "CPU id           : ");
        EXPECT_EQ(from(b, 30, 43, 19), "Installation     : ");
        // Thirty lines is the length without notes, local addresses or an overlong title; the
        // tests below count what those add from here.
        EXPECT_EQ(b.size(), 30u);
        for (const auto& l : b) EXPECT_LE(l.size(), 79u);
    }
}

TEST_F(RunEnvTest, BannerForms) {
    EXPECT_TRUE(banner_lines("BRENDAX", kTitle, "V", "U", "", "D", "NONE").empty());
    const auto short_form = short_banner("BRENDAX", kTitle);
    // A form of blanks gives the short banner here, where no argument asks for a batch run.
    const auto blank = banner_lines("BRENDAX", kTitle, "6.1-07", "01", "", "06-APR-2011", "     ");
    ASSERT_EQ(blank.size(), short_form.size());
    for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(blank[i], short_form[i]) << i;  // not the time line

    const auto narrow = banner_lines("BRENDAX", kTitle, "V", "U", "", "D", "NARROW");
    // The narrow and wide forms begin with "1" where the short one has a single blank, which the
    // run mode test uses to tell them apart.
    EXPECT_EQ(narrow[0], "1");
    EXPECT_EQ(from(narrow, 22, 33, 13), "B R E N D A X");  // four lines lower

    const auto small = banner_lines("BRENDAX", "T", "V", "U", "", "D", "SHORT/SMALL");
    EXPECT_EQ(from(small, 5, 33, 13), "K  A  R  V  O");
    EXPECT_EQ(at(small, 3, 28), '*');
    EXPECT_EQ(at(small, 3, 51), '*');

    const auto wide = banner_lines("BRENDAX", kTitle, "V", "U", "", "D", "WIDE");
    EXPECT_EQ(wide[0], "1");
    EXPECT_EQ(from(wide, 33, 45, 40), kTitle);
    EXPECT_EQ(from(wide, 20, 25, 2), "**");
}

TEST_F(RunEnvTest, LongTitlesAndNotes) {
    const std::string t81 = std::string(80, 'X') + "Y";
    const auto b = short_banner("BRENDAX", t81);
    EXPECT_EQ(b[22], std::string(39, ' ') + "Y");  // line 23, centred on column 40
    EXPECT_EQ(from(b, 20, 1, 80), std::string(80, 'X'));  // nothing of the title is lost

    const std::string t170 = std::string(80, 'A') + std::string(80, 'B') + std::string(10, 'C');
    // Notes are cut into pieces of 50 characters, so "tail" has to start a line of its own.
    const std::string notes = std::string(50, 'n') + "tail";
    const auto c = short_banner("BRENDAX", t170, notes);
    EXPECT_EQ(c[31], "  Special notes for this program version :");
    EXPECT_EQ(c[32], "  " + std::string(50, 'n'));
    EXPECT_EQ(c[33], "  tail");
    EXPECT_EQ(c[34], "  " + std::string(10, 'C'));
}

TEST_F(RunEnvTest, LocalAddressesAndUpperCase) {
    // The leading blank makes the second line a continuation of LOCAL-ADDRESSES, not a new
    // keyword, so both addresses belong to one entry.
    set_configuration_lines({"LOCAL-ADDRESSES Support", " Helpdesk", "LETTER-CASE UPPER"});
    const auto b = short_banner("BRENDAX", kTitle);
    ASSERT_EQ(b.size(), 33u);
    // banner_lines leaves the addresses in their own letter case despite LETTER-CASE UPPER. The
    // conversion shows in what BANNER writes to the unit, checked below.
    EXPECT_EQ(b[31], "  Support");
    EXPECT_EQ(b[32], "  Helpdesk");

    test::TempDir dir;
    recio::OpenSpec spec;
    spec.file = dir.file("banner.txt");
    spec.status = recio::OpenStatus::Replace;
    ASSERT_EQ(recio::open(42, spec), 0);
    BANNER(42, "brendax", kTitle, "6.1-07", "01", "", "06-APR-2011", "SHORT");
    // Closing comes before reading, so that the records are in the file by then.
    EXPECT_EQ(recio::close(42), 0);
    const auto lines = test::read_lines(dir.file("banner.txt"));
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(from(lines, 18, 33, 13), "B R E N D A X");
    EXPECT_EQ(from(lines, 26, 3, 15), "PROGRAM ID   : ");
    EXPECT_EQ(lines[32], "  HELPDESK");
}

TEST_F(RunEnvTest, RunModeAskedOnce) {
    struct Case { const char* arg; bool batch; };
    for (const Case& c : {Case{"/RUN-MODE=batch", true}, Case{"/RUN-MODE=BATCH", true},
                          Case{"/RUN-MODE=INTERACTIVE", false}, Case{"", false}}) {
        // The answer is remembered once asked, so without a reset in the loop the first case would
        // decide the others.
        reset_base();
        set_cmdline_printer([](std::string_view) {});
        // The last case passes no argument at all and shows that a run is interactive by default.
        if (*c.arg) {
            EXPECT_EQ(ParseArgv(std::vector<std::string>{c.arg}), 0);
        }
        EXPECT_EQ(BATCHM(), c.batch) << c.arg;
    }
    base_state().cmdline = CmdLineState{};  // the arguments go; the answer is kept for the run
    EXPECT_FALSE(BATCHM());
    // The last case of the loop left the answer false. Asking for batch now changes nothing,
    // because the stored answer is used and the argument is not looked at again.
    EXPECT_EQ(ParseArgv(std::vector<std::string>{"/RUN-MODE=BATCH"}), 0);
    EXPECT_FALSE(BATCHM());
    // In a batch run any other banner form is the wide one.
    base_state().runenv = RunEnvState{};
    // With the stored answer cleared above, the mode is asked afresh and the batch argument parsed
    // before takes effect. An explicit SHORT still wins over batch mode.
    EXPECT_EQ(banner_lines("BRENDAX", kTitle, "V", "U", "", "D", "OTHER")[0], "1");
    EXPECT_EQ(banner_lines("BRENDAX", kTitle, "V", "U", "", "D", "SHORT")[0], " ");
}

TEST_F(RunEnvTest, BigLetters) {
    // A letter is seven rows high, so BIGLET gets one text per row, and ncol returns the last
    // column used.
    std::vector<FixedText> rows(7, FixedText(30));
    int ncol = 0;
    // The lower-case letter is drawn as a capital, using the character passed as second argument.
    BIGLET("a-B", '#', rows, ncol);
    EXPECT_EQ(ncol, 16);  // A in 1-7, the hyphen takes no room, B in 10-16
    EXPECT_EQ(rows[0].view().substr(0, 17), "  ###    ######  ");
    EXPECT_EQ(rows[3].view().substr(0, 17), "#######  ######  ");
    EXPECT_EQ(rows[6].view().substr(0, 17), "#     #  ######  ");

    BIGLET("K1.", '*', rows, ncol);  // narrow glyphs: 6, 5 and 5 columns
    // Two blank columns stand between glyphs and none after the last, which makes 20.
    EXPECT_EQ(ncol, 6 + 2 + 5 + 2 + 5);

    std::vector<FixedText> narrow(7, FixedText(10));
    // A takes 7 columns, and with the gap B would end at 16, beyond the 10 available. It is left
    // out whole instead of being cut, so ncol stays 7.
    BIGLET("AB", '*', narrow, ncol);  // B would pass the row width
    EXPECT_EQ(ncol, 7);
    EXPECT_EQ(narrow[3].view(), "*******   ");

    // The rows still hold the A from the call before, so finding them blank shows that BIGLET
    // clears them even when there is nothing to draw.
    BIGLET("   ", '*', narrow, ncol);
    EXPECT_EQ(ncol, 0);
    EXPECT_TRUE(narrow[0].is_blank());
}

TEST_F(RunEnvTest, IdentificationLines) {
    // Three lines are too few and 71 columns too narrow. In both cases IDLINS writes no partial
    // result but blanks the lines, including the "junk" they came with.
    for (const auto& [n, w] : {std::pair{3, 72}, std::pair{4, 71}}) {
        std::vector<FixedText> lines(static_cast<std::size_t>(n), FixedText(static_cast<std::size_t>(w), "junk"));
        IDLINS("BRENDAX", "6.1-07", "06-APR-2011", lines);
        for (const auto& l : lines) EXPECT_TRUE(l.is_blank());
    }
    set_configuration_lines({"INSTALLATION acme site"});
    // One line more than the four that carry text, to show that the extra one stays blank.
    std::vector<FixedText> lines(5, FixedText(72));
    IDLINS("brendax", "6.1-07", "06-APR-2011", lines);
    EXPECT_EQ(lines[0].sub(9, 5), "DATE:");
    EXPECT_EQ(lines[0].sub(39, 5), "TIME:");
    // The separators within date and time are checked by position, as the values come from the
    // clock.
    EXPECT_EQ(lines[0].sub(21, 1), "-");
    EXPECT_EQ(lines[0].sub(55, 1), ":");
    EXPECT_EQ(lines[1].sub(9, 30), "PROGRAM:  KARVO BRENDAX       ");
    // The right-hand entries begin at column 39, and 34 characters from there end at column 72,
    // the full width of the line.
    EXPECT_EQ(lines[1].sub(39, 34), "VERSION:      6.1-07 06-APR-2011  ");
    EXPECT_EQ(lines[2].sub(9, 9), "COMPUTER:");
    EXPECT_EQ(lines[2].sub(39, 18), "INSTALLATION: ACME");
    EXPECT_EQ(lines[3].sub(9, 5), "USER:");
    EXPECT_EQ(lines[3].sub(39, 8), "ACCOUNT:");
    EXPECT_TRUE(lines[4].is_blank());
    // Installation and name were given in lower case, so this covers the conversion of texts from
    // the caller and from the configuration alike.
    for (const auto& l : lines)
        for (char ch : l.view()) EXPECT_FALSE(ch >= 'a' && ch <= 'z');
}

TEST_F(RunEnvTest, JournalHeadLines) {
    test::TempDir dir;
    recio::OpenSpec spec;
    spec.file = dir.file("head.jnl");
    spec.status = recio::OpenStatus::Replace;
    ASSERT_EQ(recio::open(43, spec), 0);
    EXPECT_EQ(LOGBAN(43, "BRENDAX", "6.1-07", "06-APR-2011"), 0);
    EXPECT_EQ(recio::close(43), 0);
    const auto lines = test::read_lines(dir.file("head.jnl"));
    ASSERT_EQ(lines.size(), 4u);
    // The journal head has program, computer and user behind "%% ", but not the date and time line
    // that IDLINS puts first.
    EXPECT_EQ(lines[0].substr(0, 26), "%% PROGRAM:  KARVO BRENDAX");
    EXPECT_EQ(lines[1].substr(0, 12), "%% COMPUTER:");
    EXPECT_EQ(lines[2].substr(0, 8), "%% USER:");
    // The blank fourth line is written without trailing blanks, so nothing but the mark remains.
    EXPECT_EQ(lines[3], "%%");
    // Unit 44 was not opened. LOGBAN does not open it itself but hands back the error of the
    // write.
    EXPECT_EQ(LOGBAN(44, "BRENDAX", "6.1-07", "06-APR-2011"), recio::kOpenRequired);
}

TEST_F(RunEnvTest, StandardLine) {
    int in = 5, out = 45;
    // The standard output unit is just a number here and may be set before the unit is opened; the
    // open must come before the first line is written.
    STDUNI(1, in, out);
    test::TempDir dir;
    recio::OpenSpec spec;
    spec.file = dir.file("std.txt");
    spec.status = recio::OpenStatus::Replace;
    ASSERT_EQ(recio::open(45, spec), 0);
    // The third argument limits the length, so "HELLO" is written. In the next call the nonzero
    // first argument suppresses the line altogether.
    STDLIN(0, "HELLO WORLD", 5);
    STDLIN(1, "SUPPRESSED", 10);
    WINDUP();
    WALK();
    EXPECT_EQ(recio::close(45), 0);
    // The suppressed text must be absent. The 33 underscores match the length of the walkback
    // heading without its leading blank, and the lines of eight blanks keep their blanks in the
    // file.
    EXPECT_EQ(test::read_lines(dir.file("std.txt")),
              (std::vector<std::string>{"HELLO", " ***** WINDUP DUMMY ROUTINE CALLED", "        ", "        ",
                                        " %PROGRAM WALKBACK BY UTIPAK:WALK:", " " + std::string(33, '_'),
                                        "        ", " %NOT IMPLEMENTED"}));
}

// The message log file: NAME.MLG in the current folder, an old one kept.
TEST_F(RunEnvTest, MessageLogKeepsOldFileAsBak) {
    test::TempDir dir(true);
    // An earlier log of the same name must exist, or there would be nothing to move to the .bak
    // file.
    test::write_file("BRENDAX.MLG", "old run\n");
    ::testing::internal::CaptureStdout();
    OPNMLG("BRENDAX", 46);
    EXPECT_EQ(recio::write_line(46, " a message"), 0);
    const std::string echoed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(recio::close(46), 0);
    // One write to unit 46 reaches both standard output and the log, so opening the message log
    // also turns on the echo.
    EXPECT_EQ(echoed, " a message\n");
    EXPECT_EQ(test::read_file("BRENDAX.MLG.bak"), "old run\n");
    EXPECT_EQ(test::read_file("BRENDAX.MLG"), " a message\n");
}

TEST_F(RunEnvTest, MessageLogSettings) {
    test::TempDir dir(true);
    // NOOPEN stored under OUTNAME is a request for no log, not a file name, so neither an open
    // unit nor a default file may result.
    FixedText v(90, "NOOPEN");
    SETSTO("PUT", "OUTNAME", v);
    OPNMLG("BRENDAX", 47);
    EXPECT_FALSE(recio::is_open(47));
    EXPECT_FALSE(std::filesystem::exists("BRENDAX.MLG"));

    v = "other.log";
    // A second PUT under the same key replaces the value, so the next OPNMLG opens a file.
    SETSTO("PUT", "OUTNAME", v);
    OPNMLG("BRENDAX", 47);
    EXPECT_TRUE(recio::is_open(47));
    // The stored name is used as it is, without .MLG added to it.
    EXPECT_EQ(recio::file_name(47), "other.log");
    EXPECT_EQ(recio::close(47), 0);
}

using RunEnvDeathTest = RunEnvTest;

TEST_F(RunEnvDeathTest, MessageLogThatCannotBeOpenedStops) {
    test::TempDir dir;
    const std::string bad = dir.file("no/such/folder/x.mlg");
    // The field cuts longer texts, so the whole path has to fit in 90 characters; otherwise the
    // message would show a shortened name and not match.
    FixedText v(90, bad);
    SETSTO("PUT", "OUTNAME", v);
    // EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not end the test
    // program. The text is matched as a regular expression against standard error.
    EXPECT_EXIT(OPNMLG("BRENDAX", 48), ::testing::ExitedWithCode(1), "Error: Error opening " + bad + "\nError: ");
}

TEST_F(RunEnvDeathTest, InputFileThatCannotBeOpenedStops) {
    test::TempDir dir;
    const std::string bad = dir.file("missing.inp");
    FixedText v(256, bad);
    SETSTO("PUT", "INPNAME", v);
    // The input file has to exist already, so a missing file stops the program even though its
    // folder is there.
    EXPECT_EXIT(OPNINP(49), ::testing::ExitedWithCode(1), "Error: Error opening " + bad);
}

TEST_F(RunEnvTest, StartAndStop) {
    test::TempDir dir(true);
    test::write_file("job.inp", "LINE ONE\n");
    FixedText v(256, "job.inp");
    SETSTO("PUT", "INPNAME", v);
    set_configuration_lines({"INSTALLATION acme   main site"});
    int in = 50, out = 51;
    // PRGSTA opens the input file and the log on the standard units, so 50 and 51 must be set
    // before it is called.
    STDUNI(1, in, out);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(PRGSTA("BRENDAX", kTitle, "6.1-07", "01", "", "06-APR-2011", "SHORT"), -1);
    const std::string echoed = ::testing::internal::GetCapturedStdout();
    FixedText inst(80), prog(20);
    SETSTO("GET", "INSTALLATION", inst);
    // The run of three blanks in the configuration line is reduced to one when the installation is
    // stored.
    EXPECT_EQ(inst, "acme main site");
    PRGNAM("GET", prog);
    EXPECT_EQ(prog, "BRENDAX");
    std::string line;
    // Reading from unit 50 without opening it here shows that PRGSTA connected it to the file
    // named by INPNAME.
    EXPECT_EQ(recio::read_line(50, line), 0);
    EXPECT_EQ(line, "LINE ONE");
    PRGSTP("BRENDAX");
    EXPECT_FALSE(recio::is_open(50));
    EXPECT_FALSE(recio::is_open(51));
    const auto log = test::read_lines("BRENDAX.MLG");
    ASSERT_EQ(log.size(), 30u);
    EXPECT_EQ(log[17].substr(32, 13), "B R E N D A X");
    // The capture ended before PRGSTP, so equality also shows that stopping wrote nothing more to
    // the log.
    EXPECT_EQ(echoed, test::read_file("BRENDAX.MLG"));
}

// reset_base() takes every part of the library back to program load, as a
// caller sees it through the faces: a part that kept something of the run
// before would show here.
TEST(BaseReset, NothingOfTheRunBeforeIsLeft) {
    test::TempDir dir;
    ASSERT_EQ(recio::open(30, {.file = dir.file("msg.txt"), .status = recio::OpenStatus::Replace}), 0);
    int nstars = 3, mstaru = 2;
    MELDOR(30, nstars, mstaru);
    int in = 7, out = 8;
    STDUNI(1, in, out);
    FixedText value(10, "VALUE"), name(20, "PROGRAM");
    SETSTO("PUT", "KEY", value);
    PRGNAM("PUT", name);
    set_cmdline_printer([](std::string_view) {});
    ASSERT_EQ(ParseArgv(std::vector<std::string>{"/NAME=Job", "/RUN-MODE=BATCH"}), 0);
    // Besides checking the argument, this call makes the library remember the answer, which the
    // reset must then forget.
    ASSERT_TRUE(BATCHM());
    int istat = -1;
    REGRTN(RoutineNoArgs([] {}), "SOME_ROUTINE", istat);
    ASSERT_EQ(istat, 0);
    const int units[] = {31};
    const int forms[] = {1};
    ASSERT_EQ(INIGET(1, units, forms, 30), 0);
    // The stream has to open successfully here, or the failure expected after the reset would
    // prove nothing.
    ASSERT_EQ(BEGIG(1), 0);

    reset_base();

    EXPECT_FALSE(message_library_initialised());
    // STDUNI with 2 reads the units back. The variables still hold 7 and 8, so 5 and 6 must come
    // from the library.
    STDUNI(2, in, out);
    EXPECT_EQ(in, 5);
    EXPECT_EQ(out, 6);
    SETSTO("GET", "KEY", value);
    // The variable held "VALUE" until now, so a blank shows that GET clears it when the key is
    // unknown.
    EXPECT_TRUE(value.is_blank());
    PRGNAM("GET", name);
    EXPECT_TRUE(name.is_blank());
    EXPECT_EQ(IsArgGiven("NAME"), 0);
    EXPECT_FALSE(BATCHM());
    FNDRTN("SOME_ROUTINE", istat);
    EXPECT_EQ(istat, 1);
    EXPECT_NE(BEGIG(1), 0);  // no stream declared
    // Unit 30 was opened directly through recio in this test, so the test closes it itself.
    EXPECT_EQ(recio::close(30), 0);
    reset_base();
}

}  // namespace
}  // namespace brx
