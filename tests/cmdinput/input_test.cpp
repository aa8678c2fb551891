// The input routines over a terminal read from a file: abbreviations,
// defaults, special keys, the try limit and the rebuilt command.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "cmdinput/cmdinput.h"
#include "tests/cmdinput/session.h"

namespace brx {
namespace {

using test::CommandSession;
using test::count;

// NXTCOM returns the position in this list counted from 1, so TEST-MENU is 1 and EXIT is 6. Four
// words start with C, which makes that letter ambiguous.
constexpr std::string_view kMenu[] = {"TEST-MENU", "COPY", "CHANGE", "CREATE", "CONVERT", "EXIT"};
// BETA fits two entries, while B-G fits one, since each part of a hyphenated word may be
// shortened.
constexpr std::string_view kAlternatives[] = {"ALPHA", "BETA-GAMMA", "BETA-DELTA"};

// The test command: an alternative (default ALPHA), an integer (default 10),
// a real (default 2.5) and a text (default HELLO).
struct TestCommand {
    int command = 0;
    int alternative = 0;
    int number = 0;
    float real = 0;
    FixedText text{40};
    int nchar = 0;
    // Also set when a command other than the first was chosen. Fields that were not reached keep
    // their zeros, which some tests check.
    bool ended = false;
};

TestCommand run_command() {
    TestCommand c;
    NXTCOM(c.command, "#", kMenu);
    // TRMNAT is asked after each input call and before its value is used, because an abort can
    // come at any parameter and may leave the variable as it was.
    if (TRMNAT() || c.command != 1) {
        c.ended = true;
        return c;
    }
    NXTALT(c.alternative, 1, "ALTERNATIVE", kAlternatives);
    if ((c.ended = TRMNAT())) return c;
    NXTINT(c.number, 10, "NUMBER");
    if ((c.ended = TRMNAT())) return c;
    NXTREA(c.real, 2.5f, "REAL");
    if ((c.ended = TRMNAT())) return c;
    NXTTXT(c.text, c.nchar, "HELLO", "TEXT");
    c.ended = TRMNAT();
    // The journal gets the command only after its last parameter was accepted, so an aborted one
    // leaves no line.
    if (!c.ended) PUTLOG();
    return c;
}

TEST(CommandInput, TypedCommandsAreJournaledInFull) {
    struct Case {
        std::string typed;
        int alternative;
        int number;
        float real;
        std::string_view text;
        std::string journal;
    };
    // A semicolon gives the remaining parameters their defaults, as in the first case, where it
    // answers the prompt for the real. An empty place between two commas takes the default 10, and
    // the journal keeps the comma behind it. Reals are written with a decimal point, so 5 becomes
    // 5.0.
    const Case cases[] = {
        {"te b-g 7\n;\n", 2, 7, 2.5f, "HELLO", " TEST-MENU BETA-GAMMA 7 2.5 HELLO"},
        {"TEST BETA-D;\n", 3, 10, 2.5f, "HELLO", " TEST-MENU BETA-DELTA 10 2.5 HELLO"},
        {"TEST A,,3.5 WORLD\n", 1, 10, 3.5f, "WORLD", " TEST-MENU ALPHA 10,3.5 WORLD"},
        {"TEST A 1 5 X\n", 1, 1, 5.0f, "X", " TEST-MENU ALPHA 1 5.0 X"},
        {"t-m beta-gamma\n8\n;\n", 2, 8, 2.5f, "HELLO", " TEST-MENU BETA-GAMMA 8 2.5 HELLO"},
    };
    for (const Case& c : cases) {
        CommandSession s(c.typed);
        const TestCommand r = run_command();
        ASSERT_FALSE(r.ended) << c.typed;
        EXPECT_EQ(r.alternative, c.alternative) << c.typed;
        EXPECT_EQ(r.number, c.number) << c.typed;
        EXPECT_FLOAT_EQ(r.real, c.real) << c.typed;
        EXPECT_EQ(r.text, c.text) << c.typed;
        EXPECT_EQ(s.journal(), std::vector<std::string>{c.journal}) << c.typed;
        // The rebuilt command is shown when it is flushed.
        EXPECT_NE(s.screen().find(c.journal + "\n"), std::string::npos) << c.typed;
    }
}

TEST(CommandInput, PromptsShowDefaults) {
    // The four empty lines answer one prompt each, and each takes the default shown between the
    // slashes.
    CommandSession s("TEST\n\n\n\n\n");
    const TestCommand c = run_command();
    ASSERT_FALSE(c.ended);
    EXPECT_EQ(c.alternative, 1);
    EXPECT_EQ(c.number, 10);
    const std::string screen = s.screen();
    for (std::string_view p : {" # ", " ALTERNATIVE? /ALPHA/ ", " NUMBER? /10/ ", " REAL? /2.5/ ", " TEXT? /HELLO/ "})
        EXPECT_NE(screen.find(p), std::string::npos) << p;
    EXPECT_EQ(s.journal().at(0), " TEST-MENU ALPHA 10 2.5 HELLO");
}

TEST(CommandInput, QuestionMarkListsWithoutUsingAnAttempt) {
    // Three wrong answers end the command. If the question mark counted as one, the end would come
    // after Y with only two messages.
    CommandSession s("TEST\n?\nX\nY\nZ\n");
    const TestCommand c = run_command();
    EXPECT_TRUE(c.ended);
    // The rejected answers never reached the variable, so it holds its initial 0.
    EXPECT_EQ(c.alternative, 0);
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("    GIVE\n        ALPHA\n        BETA-GAMMA\n        BETA-DELTA\n"), std::string::npos)
        << screen;
    EXPECT_EQ(count(screen, "ILLEGAL ALTERNATIVE"), 3);
    EXPECT_NE(screen.find("    ?Z?  ILLEGAL ALTERNATIVE\n      END COMMAND"), std::string::npos) << screen;
    EXPECT_TRUE(s.journal().empty());
}

TEST(CommandInput, HelpAfterATokenListsWhatItAbbreviates) {
    CommandSession s("TEST BE?\nALPHA\n;\n");
    const TestCommand c = run_command();
    ASSERT_FALSE(c.ended);
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("    GIVE\n        BETA-GAMMA\n        BETA-DELTA\n"), std::string::npos) << screen;
    // The eight blanks in front pick out a line of the list, so the ALPHA in the prompt and in the
    // typed answer is not counted.
    EXPECT_EQ(count(screen, "        ALPHA\n"), 0);
    EXPECT_EQ(s.journal().at(0), " TEST-MENU ALPHA 10 2.5 HELLO");
}

TEST(CommandInput, RejectedTokensAreExplained) {
    struct Case {
        std::string input;
        std::string line;
    };
    // Each rejected token is followed by a line with a valid answer, so the command still
    // completes and the message can be looked at alone. 99999999999 consists of digits but does
    // not fit a 32-bit integer, and so gets its own message.
    const Case cases[] = {
        {"TEST BETA\nA;\n", "    ?BETA?  NOT UNIQUE ALTERNATIVE"},
        {"TEST A 99999999999\n5;\n", "    ?99999999999?  TOO LARGE <INTEGER>"},
        {"TEST A 2.5\n5;\n", "    ?2.5?  IS <REAL>, NOT <INTEGER>"},
        {"TEST A X1\n5;\n", "    ?X1?  ILLEGAL <INTEGER>"},
        {"TEST A 1 ABC\n1;\n", "    ?ABC?  ILLEGAL <REAL>"},
        {"C\nTEST;\n", "    ?C?  NOT UNIQUE COMMAND"},
        {"XYZ\nTEST;\n", "    ?XYZ?  ILLEGAL COMMAND"},
    };
    for (const Case& c : cases) {
        CommandSession s(c.input);
        const TestCommand r = run_command();
        EXPECT_FALSE(r.ended) << c.input;
        EXPECT_NE(s.screen().find(c.line + "\n"), std::string::npos) << c.input << s.screen();
        // One line only: the rejected attempt leaves nothing in the journal.
        EXPECT_EQ(s.journal().size(), 1u) << c.input;
    }
}

TEST(CommandInput, ThreeIllegalIntegersEndTheCommand) {
    CommandSession s("TEST A X\nY\nZ\n");
    const TestCommand c = run_command();
    EXPECT_TRUE(c.ended);
    const std::string screen = s.screen();
    EXPECT_EQ(count(screen, "ILLEGAL <INTEGER>"), 3);
    EXPECT_NE(screen.find("    END COMMAND"), std::string::npos);
    EXPECT_TRUE(s.journal().empty());  // an ended command is not journaled
}

TEST(CommandInput, ExitMayNotBeAbbreviated) {
    // EXI fits a single command, yet it is refused. The same NXTCOM call asks again and takes the
    // full word from the next line.
    CommandSession s("EXI\nEXIT\n");
    int chosen = 0;
    NXTCOM(chosen, "#", kMenu);
    EXPECT_FALSE(TRMNAT());
    EXPECT_EQ(chosen, 6);
    EXPECT_NE(s.screen().find("EXIT command may not be abbreviated"), std::string::npos);
}

TEST(CommandInput, TwoPointsAbortTheCommand) {
    // The two points stand where the number is expected, so the command ends although its
    // alternative was already accepted.
    CommandSession s("TEST A ..\n");
    const TestCommand c = run_command();
    EXPECT_TRUE(c.ended);
    EXPECT_NE(s.screen().find("    END COMMAND"), std::string::npos);
    EXPECT_TRUE(s.journal().empty());
}

TEST(CommandInput, DollarAbortsTheLineOutsideQuotesOnly) {
    {
        // The dollar sign ends the command although the parameters before it were valid.
        CommandSession s("TEST A 5 $\n");
        EXPECT_TRUE(run_command().ended);
    }
    {
        // Inside quotes it is an ordinary character, and the journal writes the text with its
        // quotes.
        CommandSession s("TEST A 5 1.0 'A$B'\n");
        const TestCommand c = run_command();
        ASSERT_FALSE(c.ended);
        EXPECT_EQ(c.text, "A$B");
        EXPECT_EQ(s.journal().at(0), " TEST-MENU ALPHA 5 1.0 'A$B'");
    }
}

TEST(CommandInput, QuotedTexts) {
    struct Case {
        std::string typed;
        std::string text;
        int nchar;
        std::string journal;
    };
    // A doubled quote stands for one, so 'IT''S' has 4 characters, and the journal doubles it
    // again. An empty text still reports a length of 1. A quote left open ends with the line, and
    // the journal adds the closing one.
    const Case cases[] = {
        {"'A B'", "A B", 3, "'A B'"},
        {"'IT''S'", "IT'S", 4, "'IT''S'"},
        {"'A;B,C'", "A;B,C", 5, "'A;B,C'"},
        {"''", "", 1, "''"},
        {"'OPEN", "OPEN", 4, "'OPEN'"},
    };
    for (const Case& c : cases) {
        CommandSession s("TEST A 1 1.0 " + c.typed + "\n");
        const TestCommand r = run_command();
        ASSERT_FALSE(r.ended) << c.typed;
        EXPECT_EQ(r.text, c.text) << c.typed;
        EXPECT_EQ(r.nchar, c.nchar) << c.typed;
        EXPECT_EQ(s.journal().at(0), " TEST-MENU ALPHA 1 1.0 " + c.journal) << c.typed;
    }
}

TEST(CommandInput, CommandWordWithFirstParameterThenPrompt) {
    // The alternative comes from the command line, so the first prompt shown is the one for the
    // number.
    CommandSession s("TEST BETA-G\n8\n;\n");
    ASSERT_FALSE(run_command().ended);
    const std::string screen = s.screen();
    EXPECT_EQ(count(screen, "ALTERNATIVE?"), 0);
    EXPECT_EQ(count(screen, "NUMBER? /10/"), 1);
}

TEST(CommandInput, TextCaseFollowsTheCaseOptionButFileTextsKeepTheirs) {
    CommandSession s("test MyDir/Model title\n");
    FixedText name(40), title(40);
    int n = 0;
    int chosen = 0;
    NXTCOM(chosen, "#", kMenu);
    ASSERT_FALSE(TRMNAT());
    // NXTFIL keeps the case as typed, while NXTTXT below turns title into capitals; the journal
    // shows both in the same form as the variables.
    NXTFIL(name, n, "", "NAME");
    ASSERT_FALSE(TRMNAT());
    NXTTXT(title, n, "", "TITLE");
    ASSERT_FALSE(TRMNAT());
    EXPECT_EQ(name, "MyDir/Model");
    EXPECT_EQ(title, "TITLE");
    PUTLOG();
    EXPECT_EQ(s.journal().at(0), " TEST-MENU MyDir/Model TITLE");
}

TEST(CommandInput, IntegerAfterAltint) {
    CommandSession s("TEST 17\n");
    int cmd = 0, chosen = -5;
    NXTCOM(cmd, "#", kMenu);
    ASSERT_FALSE(TRMNAT());
    // Lets the next NXTALT take an integer as well. The choice is then 0, which is no position in
    // the list, and the number itself is fetched with ALTVAL. The preset -5 shows that the 0 was
    // written.
    ALTINT();
    NXTALT(chosen, 1, "COUNT", kAlternatives);
    ASSERT_FALSE(TRMNAT());
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(ALTVAL(), 17);
}

TEST(CommandInput, IntegerDefaultOfNxtalt) {
    CommandSession s("TEST\n\n");
    int cmd = 0, chosen = -5;
    NXTCOM(cmd, "#", kMenu);
    ASSERT_FALSE(TRMNAT());
    ALTINT();
    // Gives the integer default that goes with the default position 0 below; the prompt then shows
    // 99, and an empty line returns it through ALTVAL.
    ALTDEF(99);
    NXTALT(chosen, 0, "COUNT", kAlternatives);
    ASSERT_FALSE(TRMNAT());
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(ALTVAL(), 99);
    EXPECT_NE(s.screen().find(" COUNT? /99/ "), std::string::npos);
}

TEST(CommandInput, RealNotIntegerAfterAltint) {
    // ALTINT admits integers only, so 2.5 is refused with a second line naming the type, and the
    // next line answers with a word.
    CommandSession s("TEST 2.5\nALPHA\n");
    int cmd = 0, chosen = 0;
    NXTCOM(cmd, "#", kMenu);
    ASSERT_FALSE(TRMNAT());
    ALTINT();
    NXTALT(chosen, 1, "COUNT", kAlternatives);
    ASSERT_FALSE(TRMNAT());
    EXPECT_EQ(chosen, 1);
    EXPECT_NE(s.screen().find("    ?2.5?  ILLEGAL ALTERNATIVE\n           OR <REAL>, NOT <INTEGER>\n"),
              std::string::npos)
        << s.screen();
}

void numeric_default_illegal() {
    // The session is created in here because the whole function runs in the child process of the
    // death test.
    CommandSession s("TEST\n");
    int cmd = 0, chosen = 0;
    NXTCOM(cmd, "#", kMenu);
    EXPECT_FALSE(TRMNAT());
    // Default 0 names no alternative, and without ALTINT and ALTDEF there is no integer to use
    // instead, so the call stops the program.
    NXTALT(chosen, 0, "COUNT", kAlternatives);
}

TEST(CommandInputDeath, NumericDefaultIllegal) {
    EXPECT_EXIT(numeric_default_illegal(), testing::ExitedWithCode(1), "");
}

TEST(CommandInput, NewtryTwoAsksAgainForTheSecond) {
    CommandSession s("TEST BETA-G 5 1.5\n7\n;\n");
    TestCommand c;
    NXTCOM(c.command, "#", kMenu);
    ASSERT_FALSE(TRMNAT());
    NXTALT(c.alternative, 1, "ALTERNATIVE", kAlternatives);
    ASSERT_FALSE(TRMNAT());
    NXTINT(c.number, 10, "NUMBER");
    ASSERT_FALSE(TRMNAT());
    NXTREA(c.real, 2.5f, "REAL");
    ASSERT_FALSE(TRMNAT());
    // Goes back to the number: the 7 replaces the 5, and the 1.5 behind it is dropped too. The
    // real is therefore read again, and the semicolon gives it 2.5.
    NEWTRY(2);
    NXTINT(c.number, 10, "NUMBER");
    ASSERT_FALSE(TRMNAT());
    EXPECT_EQ(c.number, 7);
    NXTREA(c.real, 2.5f, "REAL");
    ASSERT_FALSE(TRMNAT());
    PUTLOG();
    EXPECT_EQ(s.journal().at(0), " TEST-MENU BETA-GAMMA 7 2.5");
}

TEST(CommandInput, LineLongerThan512IsRefused) {
    // The 600 digits are refused as a line, before they are looked at as a number, and the prompt
    // for the number is repeated.
    CommandSession s("TEST A\n" + std::string(600, '1') + "\n5;\n");
    const TestCommand c = run_command();
    ASSERT_FALSE(c.ended);
    EXPECT_EQ(c.number, 5);
    EXPECT_NE(s.screen().find("INPUT LINE LONGER THAN 512 CHARACTERS IGNORED"), std::string::npos);
}

// A line that holds a control character is refused whole and asked
// again, the NUL byte among them: a NUL is never taken as "none", and never
// hides a control character behind it.
TEST(CommandInput, ALineWithANulOrAnotherControlCharacterIsRefusedWhole) {
    using namespace std::string_literals;
    struct Case {
        std::string line;
        const char* code;
    };
    // The s suffix keeps the characters behind the NUL; a plain literal would be cut off there
    // when turned into a string. The letter after \x01 must not be a hexadecimal digit, or it
    // would become part of the escape. With two control characters in a line the first is
    // reported.
    const Case cases[] = {
        {"TEST A 1 1.0 'ab\0cd'"s, "U+0000"},
        {"TEST A 1 1.0 'ab\0cd' 'de\x01sc'"s, "U+0000"},
        {"TEST A 1 1.0 'de\x01sc'"s, "U+0001"},
    };
    for (const Case& c : cases) {
        // The next line repeats the command from its first word, because nothing of the refused
        // line is kept, not even TEST.
        CommandSession s(c.line + "\nTEST A 1 1.0 OK\n");
        const TestCommand r = run_command();
        ASSERT_FALSE(r.ended) << c.code;
        EXPECT_EQ(r.text, "OK") << c.code;
        const std::string screen = s.screen();
        EXPECT_NE(screen.find("A CHARACTER THAT CANNOT BE TAKEN"), std::string::npos) << screen;
        EXPECT_NE(screen.find(c.code), std::string::npos) << screen;
        // The command as the next line gave it; the refusal stands as messages.
        std::string command;
        for (const std::string& line : s.journal())
            if (!line.starts_with("%%")) command += line;
        EXPECT_EQ(command, " TEST-MENU ALPHA 1 1.0 OK") << c.code;
    }
}

TEST(CommandInput, EndOfInputIsAForcedExit) {
    // The input runs out at the prompt for the number, which ends the command.
    CommandSession s("TEST A\n");
    const TestCommand c = run_command();
    EXPECT_TRUE(c.ended);
    int chosen = 0;
    NXTCOM(chosen, "#", kMenu);
    // The next request for a command gives -1, which is no position in the menu, so a command loop
    // can tell the end of input from a choice.
    EXPECT_EQ(chosen, -1);
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("* TERMINATED BY END-OF-FILE OR CONTROL-Z"), std::string::npos);
    EXPECT_NE(screen.find("     * FORCED EXIT FROM PROGRAM"), std::string::npos);
}

TEST(CommandInput, EmptyCommandEndsLikeAnAbort) {
    // An empty line at the command prompt ends the request and leaves the variable at 77. A caller
    // must therefore ask TRMNAT first, or it would act on an old choice; the next call reads on
    // normally.
    CommandSession s("\nTEST;\n");
    int chosen = 77;
    NXTCOM(chosen, "#", kMenu);
    EXPECT_TRUE(TRMNAT());
    EXPECT_EQ(chosen, 77);
    NXTCOM(chosen, "#", kMenu);
    EXPECT_FALSE(TRMNAT());
    EXPECT_EQ(chosen, 1);
}

}  // namespace
}  // namespace brx
