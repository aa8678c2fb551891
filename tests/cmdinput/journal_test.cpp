// Command input files, comment lines, "!" lines, the journal and its
// failures, the help topics.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "base/message.h"
#include "base/registry.h"
#include "cmdinput/cmdinput.h"
#include "cmdinput/internal/state.h"
#include "platform/recio.h"
#include "platform/shell.h"
#include "tests/cmdinput/session.h"

namespace brx {
namespace {

using test::CommandSession;
using test::count;

// The order matters: NXTCOM answers the position counted from 1, so TEST-MENU is 1 and EXIT is 2,
// and the tests compare with these numbers. TEST is enough to choose the first item.
constexpr std::string_view kMenu[] = {"TEST-MENU", "EXIT"};

// TEST-MENU with an integer (default 10) and a text (default HELLO).
// Answers the command chosen, 0 when it ended.
int run_command(int* number = nullptr) {
    int command = 0, n = 0, nchar = 0;
    FixedText text(40);
    NXTCOM(command, "#", kMenu);
    if (TRMNAT()) return 0;
    // EXIT takes no parameters, so its number goes back before anything more is asked and PUTLOG
    // is not reached.
    if (command != 1) return command;
    NXTINT(n, 10, "NUMBER");
    if (TRMNAT()) return 0;
    // Stored only after the integer was accepted, so a caller's number keeps its old value when
    // the command ends earlier.
    if (number) *number = n;
    NXTTXT(text, nchar, "HELLO", "TEXT");
    if (TRMNAT()) return 0;
    PUTLOG();
    return command;
}

TEST(CommandFile, LinesAreShownAndTheTerminalTakesOverAtItsEnd) {
    CommandSession s("TEST 3 C\n");
    // The single % line must come out in upper case on the screen and in the journal, while the %%
    // line must reach neither. Both are passed over on the way to the second command.
    s.command_file(" TEST-MENU 1 A\n% a comment\n%% dropped\n TEST-MENU 2 B\n");
    int number = 0;
    EXPECT_EQ(run_command(&number), 1);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(run_command(&number), 1);
    EXPECT_EQ(number, 2);
    // The last line has been used, but the end of the file is noticed only when the next command
    // asks for input, so the file still counts as the source here.
    EXPECT_FALSE(INPTRM());
    EXPECT_EQ(run_command(&number), 1);  // from the terminal
    EXPECT_EQ(number, 3);
    EXPECT_TRUE(INPTRM());
    const std::string screen = s.screen();
    EXPECT_NE(screen.find(" TEST-MENU 1 A\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" % A COMMENT\n"), std::string::npos) << screen;
    EXPECT_EQ(count(screen, "dropped"), 0);
    EXPECT_NE(screen.find(" END OF COMMAND INPUT FILE\n"), std::string::npos);
    // The journal holds the full menu name even where an abbreviation was typed: TEST 3 C becomes
    // TEST-MENU 3 C. Neither the dropped line nor the end of the file leaves a record.
    const auto j = s.journal();
    ASSERT_EQ(j.size(), 4u);
    EXPECT_EQ(j[0], " TEST-MENU 1 A");
    EXPECT_EQ(j[1], " % A COMMENT");
    EXPECT_EQ(j[2], " TEST-MENU 2 B");
    EXPECT_EQ(j[3], " TEST-MENU 3 C");
}

TEST(CommandFile, ForcedExitChoosesExitAtItsEnd) {
    // The terminal is empty, so the second command can get its answer only from the forced exit.
    CommandSession s("");
    FRCEXT("ON");
    s.command_file(" TEST-MENU 1 A\n");
    EXPECT_EQ(run_command(), 1);
    EXPECT_EQ(run_command(), 2);  // EXIT, without reading the terminal
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("PROGRAM EXIT REQUESTED FROM COMMAND LINE"), std::string::npos) << screen;
}

TEST(CommandFile, AskedBeforeTheNthCommand) {
    {
        CommandSession s("#\nTEST 7 T\n");  // the answer returns to the terminal
        // With n = 1 the question comes before the first command of the file. The answer # leaves
        // the file, so the number is 7 from the terminal and not 1.
        s.command_file(" TEST-MENU 1 A\n", 1);
        int number = 0;
        EXPECT_EQ(run_command(&number), 1);
        EXPECT_EQ(number, 7);
        EXPECT_NE(s.screen().find(" >"), std::string::npos);
    }
    {
        CommandSession s("\n");  // any other answer reads on from the file
        s.command_file(" TEST-MENU 1 A\n", 1);
        int number = 0;
        EXPECT_EQ(run_command(&number), 1);
        EXPECT_EQ(number, 1);
    }
}

TEST(CommandFile, ErrorAbortsTheCommandAndReturnsToTheTerminal) {
    CommandSession s("TEST 4 D\n");
    // The second line would give 2. The later result of 4 shows that the error dropped the rest of
    // the file and not just the bad line.
    s.command_file(" TEST-MENU X A\n TEST-MENU 2 B\n");
    EXPECT_EQ(run_command(), 0);  // X is no integer: aborted
    EXPECT_TRUE(INPTRM());
    int number = 0;
    EXPECT_EQ(run_command(&number), 1);
    EXPECT_EQ(number, 4);
    EXPECT_NE(s.screen().find("ILLEGAL <INTEGER>"), std::string::npos);
}

TEST(CommandFile, NewtryFromAFileAbortsTheCommand) {
    CommandSession s("");
    s.command_file(" TEST-MENU 5 A\n");
    int command = 0, n = 0;
    NXTCOM(command, "#", kMenu);
    ASSERT_FALSE(TRMNAT());
    NXTINT(n, 10, "NUMBER");
    ASSERT_FALSE(TRMNAT());
    // NEWTRY asks for the same parameter again, which a file cannot answer with a better value.
    // The next NXTINT therefore ends the command and hands input back to the terminal.
    NEWTRY(1);
    NXTINT(n, 10, "NUMBER");
    EXPECT_TRUE(TRMNAT());
    EXPECT_TRUE(INPTRM());
}

TEST(Journal, CommentLinesGoToTheJournalEvenWithWritingOff) {
    CommandSession s("% first note\nTEST 1 A\n");
    // Turning writing off suppresses the record of TEST 1 A but not the typed comment, so exactly
    // one line is expected.
    LOGOFF();
    EXPECT_EQ(run_command(), 1);
    const auto j = s.journal();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0], " % FIRST NOTE");
}

// TEST-MENU with a warning raised between its integer and its text;
// answers whether the command ended.
bool command_with_warning() {
    int command = 0, n = 0, nchar = 0;
    FixedText text(40);
    NXTCOM(command, "#", kMenu);
    if (TRMNAT()) return true;
    NXTINT(n, 10, "NUMBER");
    if (TRMNAT()) return true;
    // The message is raised while the integer is accepted and the text still open. The part of the
    // command gathered so far has to be written ahead of it, which splits the record in two.
    MSGPUT("A WARNING");
    MSGUSE(1);
    NXTTXT(text, nchar, "HELLO", "TEXT");
    return TRMNAT();
}

TEST(Journal, MessageDuringACommandLandsBetweenItsParameters) {
    // The text stands on a line of its own, so it is read after the warning. The journal then
    // shows the integer, the warning and the text in the order they happened.
    CommandSession s("TEST 5\nA\n");
    ASSERT_FALSE(command_with_warning());
    PUTLOG();
    const auto j = s.journal();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0], " TEST-MENU 5");
    EXPECT_EQ(j[1], "%%   * A WARNING");
    EXPECT_EQ(j[2], " A");
}

// A command aborted after part of it was flushed (a message between its
// parameters) leaves that part only as a comment: a replay of the journal
// goes on past it.
TEST(Journal, AbortAfterAPartWasFlushedLeavesOnlyAComment) {
    // The two dots abort the first command at its text. In the last line the semicolon ends the
    // answers after TEST, so the integer and the text take their defaults, 10 and HELLO.
    CommandSession s("TEST 5\n..\nTEST;\n");
    ASSERT_TRUE(command_with_warning());
    EXPECT_EQ(run_command(), 1);
    const auto j = s.journal();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0], " %  ABORTED: TEST-MENU 5");
    EXPECT_EQ(j[1], "%%   * A WARNING");
    EXPECT_EQ(j[2], " TEST-MENU 10 HELLO");
}

// TEST-MENU that asks a number (or END) and a factor again and again; each
// pair takes effect at once (the journal is told of each such step).
int stepping_command(std::vector<int>& done) {
    static constexpr std::string_view kEnd[] = {"END"};
    int command = 0;
    NXTCOM(command, "#", kMenu);
    if (TRMNAT()) return 0;
    for (;;) {
        int chosen = 0;
        // ALTINT has to come before NXTALT: it lets a number be accepted beside the menu. END sets
        // chosen to 1, while a number leaves it different from 1 and is fetched with ALTVAL.
        ALTINT();
        NXTALT(chosen, 1, "NUMBER OR END", kEnd);
        if (TRMNAT() || chosen == 1) return command;
        const int number = ALTVAL();
        int factor = 0;
        NXTINT(factor, 1, "FACTOR");
        // An abort at the factor loses only the pair in progress; the products already in done
        // stay there.
        if (TRMNAT()) return 0;
        done.push_back(number * factor);
        // Told only after the product is stored, so that a later abort keeps this pair as a real
        // record. END is the answer that closes the command when the journal is replayed.
        journal_step_done("END");
    }
}

TEST(Journal, AbortAfterAStepThatTookEffectKeepsTheStepAndEndsThere) {
    // The pair 1 and 10 gives the product 10. Then 2 is taken as the next number and the dots
    // abort at its factor, so 2 appears neither in done nor in the journal, which closes with END.
    CommandSession s("TEST 1 10 2 ..\n");
    std::vector<int> done;
    EXPECT_EQ(stepping_command(done), 0);
    EXPECT_EQ(done, (std::vector<int>{10}));
    const auto j = s.journal();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0], " TEST-MENU 1 10");
    EXPECT_EQ(j[1], " END");
}

TEST(Journal, FailedWriteEndsTheJournalAndInputGoesOn) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The session opens no journal of its own, which leaves unit 28 free for the device. On Linux
    // /dev/full can be opened, but writing to it fails with a full-disk error.
    CommandSession s("TEST 1 A\nTEST 2 B\n", false);
    recio::OpenSpec j;
    j.file = "/dev/full";
    j.status = recio::OpenStatus::Old;
    ASSERT_EQ(recio::open(28, j), 0);
    LOGUNI(28);
    LOGON();
    EXPECT_EQ(run_command(), 1);
    int number = 0;
    EXPECT_EQ(run_command(&number), 1);
    EXPECT_EQ(number, 2);
    const std::string screen = s.screen();
    // Two commands were run, yet the failure is reported once: the first failed write clears
    // journal_set, and the second command no longer tries to write.
    EXPECT_EQ(count(screen, "      FAILED TO WRITE ON LOG FILE\n"), 1) << screen;
    EXPECT_FALSE(command_input_state().journal_set);
}

TEST(SpecialKeys, BangLineRunsAShellCommandAndAsksAgain) {
    CommandSession s("");
    // The path is known only once the session exists, so the terminal lines are supplied
    // afterwards. The mixed case of the name matters: on a case-sensitive file system a command
    // turned to upper case would create another file.
    const std::string marker = s.file("Marker.txt");
    s.terminal("!echo hi > '" + marker + "'\n!\nTEST 6 X\n");
    int number = 0;
    EXPECT_EQ(run_command(&number), 1);
    EXPECT_EQ(number, 6);
    EXPECT_TRUE(std::filesystem::exists(marker));  // the case of the line was kept
}

TEST(Help, TopicsAreListedAndRun) {
    // The first HELP is answered with SPECIAL and the second with an empty line, which takes the
    // default. EXIT then answers the command prompt itself, so a single NXTCOM call uses up all
    // five lines.
    CommandSession s("HELP\nSPECIAL\nHELP\n\nEXIT\n");
    int command = 0;
    NXTCOM(command, "#", kMenu);
    EXPECT_FALSE(TRMNAT());
    EXPECT_EQ(command, 2);
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("Abort the command"), std::string::npos) << screen;
    EXPECT_EQ(count(screen, "Abort the command"), 2);  // the default is the topic chosen last
    EXPECT_TRUE(s.journal().empty());                   // HELP is not journaled
}

TEST(Help, TwentyFirstTopicIsRefused) {
    CommandSession s("");
    int istat = 0;
    // Counting starts at 5 because four topics are already in the menu; these sixteen fill it to
    // its limit of 20.
    for (int k = 5; k <= 20; ++k) {
        istat = HLPINS("TOPIC-" + std::to_string(k), [](std::string_view) {});
        ASSERT_EQ(istat, 0) << k;
    }
    EXPECT_EQ(HLPINS("ONE-TOO-MANY", [](std::string_view) {}), 2);
    // The menu is full here, yet a name already present answers 1 and not 2, so the check for
    // duplicates comes before the check for room.
    EXPECT_EQ(HLPINS("SUPPORT", [](std::string_view) {}), 1);
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("Too many commands in HELP menu. Max 20 allowed"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Cannot install ONE-TOO-MANY in HELP menu"), std::string::npos);
    EXPECT_NE(screen.find("SUPPORT command already exists in HELP menu"), std::string::npos);
}

TEST(Help, SupportListsEveryRegisteredLibrarySkippingGaps) {
    CommandSession s("HELP SUPPORT\nEXIT\n");
    auto version = [](std::string_view name) {
        // The name is captured as a view, not as a copy of its characters. That holds because the
        // callers pass string literals, which outlive the registered routines.
        return VersionRoutine([name](std::span<FixedText, 6> t) {
            fill_version_texts(t, {name, "T", "1.0-01", " ", " ", " 6-APR-2011"});
        });
    };
    int istat = 0;
    REGRTN(version("FIRSTLIB"), "VERSION_1", istat);
    REGRTN(version("THIRDLIB"), "VERSION_3", istat);
    REGRTN(version("FINALLIB"), "VERSION_15", istat);
    int command = 0;
    NXTCOM(command, "#", kMenu);
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("Library      Version      Date               Implementation update"), std::string::npos)
        << screen;
    // The five blanks bring each eight-letter name to 13 characters, the width of the Library
    // column in the heading.
    for (std::string_view lib : {"FIRSTLIB", "THIRDLIB", "FINALLIB"})
        EXPECT_NE(screen.find(std::string(lib) + "     1.0-01"), std::string::npos) << lib;
}

TEST(Abort, TrmnatAfterAnAbortRequest) {
    CommandSession s("TEST 1 A\n");
    s.command_file(" TEST-MENU 1 A\n TEST-MENU 2 B\n");
    int command = 0;
    NXTCOM(command, "#", kMenu);
    ASSERT_FALSE(TRMNAT());
    install_abort_handler();
    // raise returns only after the handler has run, so the request is already pending when TRMNAT
    // is called. TRMNAT alone must notice it, with no further input read.
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_TRUE(TRMNAT());
    EXPECT_TRUE(INPTRM());
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("TERMINATED BY CONTROL-C OR <SHIFT><ESC>"), std::string::npos) << screen;
    EXPECT_NE(screen.find("STOPPED READING FROM COMMAND INPUT FILE"), std::string::npos);
}

}  // namespace
}  // namespace brx

namespace brx {
namespace {

TEST(Abort, RequestWhileALineIsTypedAbortsTheCommandAtOnce) {
    CommandSession s("TEST\n5\n");
    int command = 0, n = 0;
    NXTCOM(command, "#", std::span<const std::string_view>(kMenu));
    ASSERT_FALSE(TRMNAT());
    install_abort_handler();
    ASSERT_EQ(::raise(SIGINT), 0);  // as if Ctrl-C came while the next line was typed
    NXTINT(n, 10, "NUMBER");
    EXPECT_TRUE(TRMNAT());
    // Neither the typed 5 nor the default 10 was stored: the aborted read leaves the variable as
    // it was.
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(TRMNAT());  // until the next command starts; the request is used up
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("END COMMAND"), std::string::npos) << screen;
    EXPECT_EQ(count(screen, "TERMINATED BY CONTROL-C OR <SHIFT><ESC>"), 1);
}

}  // namespace
}  // namespace brx
