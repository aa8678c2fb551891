// Database file prompts, case and skip options, and the protocol's system
// errors.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/cmdline.h"
#include "base/fixed_text.h"
#include "cmdinput/cmdinput.h"
#include "cmdinput/graphic_prompt.h"
#include "cmdinput/internal/state.h"
#include "tests/cmdinput/session.h"

namespace brx {
namespace {

using test::CommandSession;
using test::count;

constexpr std::string_view kMenu[] = {"TEST-MENU", "EXIT"};

// Uses up the first word of the terminal text and makes the TRMNAT check that must follow each
// input call. A failed ASSERT leaves only this helper, not the test that called it.
void start_command() {
    int command = 0;
    NXTCOM(command, "#", kMenu);
    ASSERT_FALSE(TRMNAT());
}

// The arguments of the run; the session started with none stored.
void command_line(std::vector<std::string> args) { EXPECT_EQ(ParseArgv(args), 0); }

TEST(Dbfprm, ValuesFromTheCommandLineAskNothing) {
    CommandSession s("");
    command_line({"/PREFIX=runs/Day1/", "/NAME=Job"});
    FixedText prefix(80), name(80), status(8, "_NOT_ASK_");
    bool given = false;
    // Starts at a value other than 0, so that the check below proves DBFPRM has set it.
    int istat = 9;
    DBFPRM("Journal File", prefix, name, status, given, istat);
    EXPECT_TRUE(given);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(prefix, "runs/Day1/");
    EXPECT_EQ(name, "Job");
    // A question mark on the screen would mean that a prompt was shown; the empty terminal could
    // not have answered it.
    EXPECT_EQ(count(s.screen(), "?"), 0);
}

TEST(Dbfprm, StatusFromTheCommandLineByAbbreviation) {
    CommandSession s("");
    command_line({"/STATUS=NEW"});
    FixedText prefix(80), name(80, "BRENDAX"), status(8, "OLD");
    bool given = false;
    int istat = 0;
    DBFPRM("", prefix, name, status, given, istat);
    EXPECT_TRUE(given);
    EXPECT_EQ(status, "NEW");
    // Only the status was given, so the name passed in stays as it was.
    EXPECT_EQ(name, "BRENDAX");
}

TEST(Dbfprm, AskedForWhenNothingIsGiven) {
    // After TEST, the empty line is used up before the name is asked for. MyJob then answers the
    // name and keeps its case, and N is completed to NEW.
    CommandSession s("TEST\n\nMyJob\nN\n");
    start_command();
    FixedText prefix(80), name(80, "BRENDAX"), status(8, "OLD");
    // Starts as true so that the test sees DBFPRM clear it when nothing came from the command
    // line.
    bool given = true;
    int istat = 0;
    DBFPRM("Journal File", prefix, name, status, given, istat);
    EXPECT_FALSE(given);
    EXPECT_EQ(name, "MyJob");
    EXPECT_EQ(status, "NEW");
    const std::string screen = s.screen();
    EXPECT_NE(screen.find(" Journal File Name? /BRENDAX/ "), std::string::npos) << screen;
    EXPECT_NE(screen.find(" Journal File Status? /OLD/ "), std::string::npos);
}

TEST(Dbfprm, ValueTooLongForItsFieldIsRefused) {
    CommandSession s("");
    // Thirty characters do not fit the field of ten. The value is refused with -4 instead of being
    // cut short, and the old name survives.
    command_line({"/NAME=" + std::string(30, 'N')});
    FixedText prefix(80), name(10, "KEEP"), status(8, "_NOT_ASK_");
    bool given = false;
    int istat = 0;
    DBFPRM("", prefix, name, status, given, istat);
    EXPECT_EQ(istat, -4);
    EXPECT_EQ(name, "KEEP");
}

TEST(CaseOptions, CasinpKeepsOneLine) {
    CommandSession s("TEST\nMixed\nMixed\n");
    start_command();
    FixedText a(20), b(20);
    int n = 0;
    // Covers just the next line read: the same word typed twice comes back first as Mixed and then
    // as MIXED.
    CASINP();
    NXTTXT(a, n, "X", "FIRST");
    ASSERT_FALSE(TRMNAT());
    NXTTXT(b, n, "X", "SECOND");
    ASSERT_FALSE(TRMNAT());
    EXPECT_EQ(a, "Mixed");
    EXPECT_EQ(b, "MIXED");
}

TEST(CaseOptions, StandingInputKeepsEveryLine) {
    CommandSession s("TEST\nMixed\nMore\n");
    // Set before the command starts and still in force for both texts, unlike CASINP. The option
    // word itself may be given in lower case.
    TXTCAS("input");
    start_command();
    FixedText a(20), b(20);
    int n = 0;
    NXTTXT(a, n, "X", "FIRST");
    ASSERT_FALSE(TRMNAT());
    NXTTXT(b, n, "X", "SECOND");
    ASSERT_FALSE(TRMNAT());
    EXPECT_EQ(a, "Mixed");
    EXPECT_EQ(b, "More");
}

TEST(Skipping, SkpcomSkipsToBehindTheNextSemicolon) {
    // After 5 is read, XX, the quoted text and ZZ are skipped. The semicolon inside the quotes
    // does not end the skip; the one behind ZZ does, so the next integer is 7.
    CommandSession s("TEST 5 XX 'Y;Y' ZZ; 7\n");
    start_command();
    int a = 0, b = 0;
    NXTINT(a, 10, "A");
    ASSERT_FALSE(TRMNAT());
    SKPCOM();
    NXTINT(b, 10, "B");
    ASSERT_FALSE(TRMNAT());
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 7);
}

// A new step of a dialogue keeps the words typed ahead, and passes over a
// ";" that ends the answers of the step before.
TEST(Skipping, SkpstpKeepsWordsTypedAheadAndPassesOverASemicolon) {
    struct Case {
        const char* line;
        int a, b, c;
    };
    // Each line must give the same three numbers, whether the answers are separated by blanks,
    // semicolons or line ends. In the first case SKPSTP must not throw away the 6 and 7 typed
    // ahead.
    const Case cases[] = {
        {"TEST 5 6 7\n", 5, 6, 7},
        {"TEST 5 ; 6 ; 7\n", 5, 6, 7},
        {"TEST 5;6;7\n", 5, 6, 7},
        {"TEST 5\n6\n7\n", 5, 6, 7},
        {"TEST 5 6\n7\n", 5, 6, 7},
    };
    for (const Case& c : cases) {
        CommandSession s(c.line);
        start_command();
        int a = 0, b = 0, d = 0;
        NXTINT(a, 10, "A");
        ASSERT_FALSE(TRMNAT());
        SKPSTP();
        NXTINT(b, 10, "B");
        ASSERT_FALSE(TRMNAT());
        SKPSTP();
        NXTINT(d, 10, "C");
        ASSERT_FALSE(TRMNAT());
        EXPECT_EQ(a, c.a) << c.line;
        EXPECT_EQ(b, c.b) << c.line;
        EXPECT_EQ(d, c.c) << c.line;
    }
}

TEST(Journal, PlainLineFromTheMessageHookIsWrittenAtOnce) {
    CommandSession s("");
    // Code 0 writes the text as it stands, code 2 holds it back and puts %% in front, and code 7
    // leaves no trace. PUTLOG brings the held line out.
    journal_message(0, "PLAIN LINE");
    journal_message(2, "QUEUED");
    journal_message(7, "IGNORED");
    PUTLOG();
    const auto j = s.journal();
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0], "PLAIN LINE");
    EXPECT_EQ(j[1], "%% QUEUED");
}

TEST(Journal, QueueNeverHoldsMoreThanFiveLines) {
    CommandSession s("");
    // Twelve lines are more than the queue can hold, so part of them must reach the journal before
    // PUTLOG. The count of 12 shows that none is lost on the way.
    for (int k = 0; k < 12; ++k) journal_message(2, "LINE " + std::to_string(k));
    PUTLOG();
    const auto j = s.journal();
    ASSERT_EQ(j.size(), 12u);
    EXPECT_EQ(j[11], "%% LINE 11");
}

// The second NEWTRY comes with no input call between the two, which stops the program. The session
// is built in here, not in the test body, so that it exists only in the process that is expected
// to exit.
void newtry_twice() {
    CommandSession s("TEST 5\n");
    start_command();
    int a = 0;
    NXTINT(a, 10, "A");
    EXPECT_FALSE(TRMNAT());
    NEWTRY(1);
    NEWTRY(1);
}

void illegal_case_option() {
    CommandSession s("");
    TXTCAS("LOWER");
}

void input_without_trmnat() {
    CommandSession s("TEST 5 6\n");
    start_command();
    int a = 0;
    NXTINT(a, 10, "A");
    // Asking again without a TRMNAT call after the previous input is a protocol error, even though
    // the 6 is there to be read.
    NXTINT(a, 10, "B");
}

TEST(ProtocolDeath, MisuseStopsTheProgram) {
    // Each statement runs in a child process, so the exit does not end the test program. The empty
    // pattern accepts whatever is written to the error output.
    EXPECT_EXIT(newtry_twice(), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(illegal_case_option(), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(input_without_trmnat(), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace brx

namespace brx {
namespace {

TEST(Version, DortinTextsInBothShapes) {
    FixedText t[6] = {FixedText(20), FixedText(255), FixedText(20), FixedText(20), FixedText(100), FixedText(20)};
    VERSION_6(t[0], t[1], t[2], t[3], t[4], t[5]);
    EXPECT_EQ(t[0], "DORTIN");
    EXPECT_EQ(t[2], "7.1-03");
    std::array<FixedText, 6> u = {FixedText(20), FixedText(255), FixedText(20), FixedText(20), FixedText(100),
                                  FixedText(20)};
    // The same texts must come back through the array form as through six separate arguments, so
    // the two have to be kept in step.
    dortin_version(u);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(u[k], t[k]) << k;
    EXPECT_EQ(u[5], " 6-APR-2011");
}

}  // namespace
}  // namespace brx

namespace brx {
namespace {

TEST(GraphicPrompt, GraphicsOffReadsTheTerminalAndHandsNoMenuOver) {
    CommandSession s("TEST BETA-G\n");
    start_command();
    constexpr std::string_view items[] = {"ALPHA", "BETA-GAMMA"};
    int chosen = 0;
    NXTALT(chosen, 1, "ALTERNATIVE   ", items);
    ASSERT_FALSE(TRMNAT());
    EXPECT_EQ(chosen, 2);
    const GraphicPromptBlock& b = graphic_prompt_block();
    EXPECT_FALSE(b.menu_request);
    // The blanks behind the prompt are removed before the question mark is added. The accepted
    // text still holds the full name of the command, not the TEST that was typed and not the
    // alternative just chosen.
    EXPECT_EQ(b.prompt, "ALTERNATIVE?");
    EXPECT_EQ(b.accepted, "TEST-MENU");
    EXPECT_FALSE(HLPGRA());
}

// The library's reset reaches the hand-over block too: nothing of the last
// request, and the terminal unit of program load.
TEST(GraphicPrompt, ResetClearsTheBlockWithTheLibrary) {
    CommandSession s("TEST\n");
    start_command();
    // Naming a command file is enough to make INPTRM answer false; nothing is read from unit 29
    // here. Together with the other calls this gives the reset something to undo in each field
    // checked.
    CIFUNI(29, 3);
    TRMGRA(9);
    PRMGRA("TITLE", "?", "TEST");
    ASSERT_FALSE(INPTRM());
    reset_command_input();
    const GraphicPromptBlock& b = graphic_prompt_block();
    EXPECT_EQ(b.terminal_unit, 5);
    EXPECT_TRUE(b.prompt.is_blank());
    EXPECT_TRUE(b.accepted.is_blank());
    EXPECT_TRUE(INPTRM());
}

void menu_too_large() {
    CommandSession s("TEST\n");
    start_command();
    // One item more than the block can hold, which has to stop the program instead of being cut
    // off.
    std::vector<std::string_view> items(kMaxMenuItems + 1, "ITEM");
    int chosen = 0;
    NXTALT(chosen, 1, "ITEM", items);
}

TEST(GraphicPromptDeath, MenuLargerThanTheBlockIsASystemError) {
    EXPECT_EXIT(menu_too_large(), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace brx
