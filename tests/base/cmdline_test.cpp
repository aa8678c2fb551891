/*
 * Drives the command line parser through its public calls and checks three results together: the
 * stored entries, the returned error count and the text sent to the printer. Arguments arrive
 * through ParseCmdLine, an argument file or ParseArgLine, and are read back by name with
 * GetArgValue, IsArgGiven or the blank-padded ARGVAL and ARGINT. The parser keeps its entries in
 * state shared by the whole process, so the fixture resets it around each test, and table-driven
 * tests reset it again for each row. Wherever printed text is checked after such a reset, the
 * printer has been set again first.
 */
#include "base/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/internal/routines.h"
#include "base/runenv.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

// Collects what the parser prints in a string, so that a test can compare messages exactly. The
// string only grows during a test: a check of the whole text needs a clear() first if something
// was printed before.
class CmdLine : public ::testing::Test {
protected:
    // The reset comes first, so that the printer is installed on the fresh state. The lambda holds
    // this, which ties the printer to the life of the fixture object.
    void SetUp() override {
        reset_base();
        set_cmdline_printer([this](std::string_view t) { printed += t; });
    }
    void TearDown() override { reset_base(); }

    // Parses a command line (the program file first).
    int parse(std::vector<std::string> args, std::string_view program = "BRENDAX") {
        // The program path takes element 0, so the first argument of a test is element 1. The
        // vector is passed by value, which leaves the case tables unchanged by the insertion.
        args.insert(args.begin(), "/usr/bin/brendax");
        return ParseCmdLine(program, args);
    }
    // Drops the status, so an empty result means either that the entry is missing or that it has
    // no value text. Tests that need the difference also ask IsArgGiven.
    static std::optional<std::string> value(std::string_view name) {
        int st = 0;
        return GetArgValue(name, st);
    }
    // Compares full names, with no abbreviation. ADD_FAILURE does not end the function, so a
    // number that no test expects is returned.
    static int ival(std::string_view name) {
        for (const auto& e : stored_arguments())
            if (e.name == name) return e.ival;
        ADD_FAILURE() << name << " not stored";
        return -9999;
    }

    std::string printed;
};

TEST_F(CmdLine, TableHasItsRows) {
    const auto t = known_arguments();
    // Must be an ASSERT: the rows below are read by index up to 33, which needs all 34 of them.
    ASSERT_EQ(t.size(), 34u);
    EXPECT_EQ(t[0].name, "EXECUTABLE");
    EXPECT_EQ(t[20].name, "ARGINFO");
    EXPECT_EQ(t[33].name, "INPUT-FILE");
    int negatable = 0;
    for (const auto& r : t) negatable += r.negatable ? 1 : 0;
    EXPECT_EQ(negatable, 15);
    EXPECT_EQ(t[8].keywords.size(), 20u);
}

// One argument list and the single entry it should leave behind. An ival of 0 means that the
// integer is not compared.
struct StoreCase {
    std::vector<std::string> args;
    const char* name;                 // entry looked up
    std::optional<std::string> text;  // its value text
    int ival;
    int errors;
};

// Names and keywords may be shortened and typed in either case: /INTERF=pi is stored as INTERFACE
// with the text PICK and integer 2. A keyword that fits nothing, such as XYZ, is kept as text with
// -1. /NOPREFIX, /tmp/x.jnl and a lone slash match no option, so they become the positional ARG1
// without an error.
TEST_F(CmdLine, ValuesStoredByType) {
    const std::vector<StoreCase> cases = {
        {{"/noheader"}, "HEADER", "NONE", 0, 0},
        {{"/HEADER=short"}, "HEADER", "SHORT", 1, 0},
        {{"/FORCED-EXIT"}, "FORCED-EXIT", "ON", 1, 0},
        {{"/FORCED-EXIT=NO"}, "FORCED-EXIT", "OFF", 0, 0},
        {{"/forced-exit=off"}, "FORCED-EXIT", "OFF", 0, 0},
        {{"/NOFORCED-EXIT"}, "FORCED-EXIT", "OFF", 0, 0},
        {{"/FORCED-EXIT=yes"}, "FORCED-EXIT", "ON", 1, 0},
        {{"/INTERF=pi"}, "INTERFACE", "PICK", 2, 0},
        {{"/INTERFACE=XYZ"}, "INTERFACE", "XYZ", -1, 0},
        {{"/PL-F=post"}, "PLOT-FORMAT", "POSTSCRIPT", 5, 0},
        {{"/PLOT-F=HPGL-2"}, "PLOT-FORMAT", "HPGL-2", 1, 0},
        {{"/WINDOW-SIZE=2.0"}, "WINDOW-SIZE", "2.0", 2, 0},
        {{"/WINDOW-SIZE=16777217"}, "WINDOW-SIZE", "16777217", 16777217, 0},
        {{"/WINDOW-SIZE=12D1"}, "WINDOW-SIZE", "12D1", 120, 0},
        {{"/WINDOW-SIZE=-2147483646"}, "WINDOW-SIZE", "-2147483646", -2147483646, 0},
        {{"/NOREAD-SUPERELEMENT"}, "READ-SUPERELEMENT", std::nullopt, 0, 0},
        {{"/READ-SUPER=7"}, "READ-SUPERELEMENT", "7", 7, 0},
        {{"/PREFIX=/home/me/models/"}, "PREFIX", "/home/me/models/", 0, 0},
        {{"/PREFIX=D:/work/"}, "PREFIX", "D:/work/", 0, 0},
        {{"/NAME=my model.kin"}, "NAME", "my model.kin", 0, 0},
        {{"/COMPANY-NAME"}, "COMPANY-NAME", std::nullopt, 0, 0},
        {{"/NOCOMPANY-NAME"}, "COMPANY-NAME", std::nullopt, 0, 0},
        {{"/COMMAND=run.jnl"}, "COMMAND-FILE", "run.jnl", 0, 0},
        {{"/RUN-MODE=BATCH"}, "RUN-MODE", "BATCH", 0, 0},
        {{"-l"}, "INTERFACE", "LINE", 0, 0},
        {{"-LINE"}, "INTERFACE", "LINE", 0, 0},
        {{"../run/job.jnl"}, "ARG1", "../run/job.jnl", 0, 0},
        {{"/NOPREFIX"}, "ARG1", "/NOPREFIX", 0, 0},
        {{"/tmp/x.jnl"}, "ARG1", "/tmp/x.jnl", 0, 0},
        {{"/"}, "ARG1", "/", 0, 0},
        {{"/NAME=a", "/NAME=b"}, "NAME", "b", 0, 0},
        {{"/STATUS=NEW", "/NOHEADER", "x.jnl"}, "ARG1", "x.jnl", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        reset_base();
        set_cmdline_printer([this](std::string_view t) { printed += t; });
        // Each row expects no output at all, so text left by the row before has to go.
        printed.clear();
        EXPECT_EQ(parse(c.args), c.errors) << printed;
        // An entry counts as given even without text: /COMPANY-NAME yields 1 here and an empty
        // optional on the next line.
        EXPECT_EQ(IsArgGiven(c.name), 1);
        EXPECT_EQ(value(c.name), c.text);
        if (c.ival != 0) {
            EXPECT_EQ(ival(c.name), c.ival);
        }
        EXPECT_EQ(printed, "");
    }
}

// Each stored value knows the command-line element that gave it (a later
// element naming the same argument takes it over), so that a caller can
// tell a value the user gave from one of the fixed options in front.
TEST_F(CmdLine, StoredValueKnowsItsElement) {
    const auto element = [](std::string_view name) {
        for (const auto& e : stored_arguments())
            if (e.name == name) return e.element;
        return -1;
    };
    // With the program as element 0, INTERFACE is first stored from element 1 and then taken over
    // by /INT=LINE, element 4.
    parse({"/INTERFACE=PICK", "/STATUS=UNKNOWN", "job.jnl", "/INT=LINE"});
    EXPECT_EQ(element("EXECUTABLE"), 0);
    EXPECT_EQ(element("STATUS"), 2);
    EXPECT_EQ(element("ARG1"), 3);
    EXPECT_EQ(element("INTERFACE"), 4);
    // There is no reset before this second parse; INTERFACE must still move to the element of the
    // new line, 2 for -L.
    parse({"/INTERFACE=PICK", "-L"});
    EXPECT_EQ(element("INTERFACE"), 2);
    // A value set by the program has no command line element and reports 0, the same number as
    // EXECUTABLE.
    ASSERT_GT(SetArgInt("HWND", 7), 0);
    EXPECT_EQ(element("HWND"), 0);
}

// Real values accept D as well as E for the exponent, so 1.5D2 is 150. The integer reader takes
// the same notations but demands a whole result within plus or minus 2147483646.
TEST_F(CmdLine, EyedirRealsAndIntegerReaders) {
    parse({"/EYEDIR-X=1.5D2", "/EYEDIR-Y=-.25", "/EYEDIR-Z=1e-3"});
    for (const auto& e : stored_arguments()) {
        if (e.name == "EYEDIR-X") {
            EXPECT_DOUBLE_EQ(e.rval, 150.0);
        }
        if (e.name == "EYEDIR-Y") {
            EXPECT_DOUBLE_EQ(e.rval, -0.25);
        }
        if (e.name == "EYEDIR-Z") {
            EXPECT_DOUBLE_EQ(e.rval, 0.001);
        }
    }
    struct IntCase {
        const char* text;
        bool ok;
        int v;
    };
    // The value decides, not the spelling: 2500E-2 is 25 and passes, while 25E-1 is 2.5 and fails.
    // Trailing blanks are allowed, leading ones are not, and 2147483647 is already out of range.
    for (const IntCase& c : std::vector<IntCase>{{"0", true, 0},
                                                 {"2147483646", true, 2147483646},
                                                 {"2147483647", false, 0},
                                                 {"-2147483647", false, 0},
                                                 {"2.5", false, 0},
                                                 {"1.5E1", true, 15},
                                                 {"25E-1", false, 0},
                                                 {"2500E-2", true, 25},
                                                 {"+7  ", true, 7},
                                                 {" 7", false, 0},
                                                 {"7x", false, 0},
                                                 {"", false, 0},
                                                 {"1e99999999", false, 0},
                                                 {"0x10", false, 0},
                                                 {".", false, 0}}) {
        // No row expects -1, so a reader that reports success without writing the result is
        // caught.
        int v = -1;
        EXPECT_EQ(arg_text_to_int(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.v) << c.text;
        }
    }
    double d = 0;
    // The C library's strtod would take "inf" and the hexadecimal form, but this reader refuses
    // both. 1e400 is beyond the largest double, about 1.8e308.
    EXPECT_FALSE(arg_text_to_double("inf", d));
    EXPECT_FALSE(arg_text_to_double("1e400", d));
    EXPECT_FALSE(arg_text_to_double("0x1p3", d));
}

// Expected outcome of a refused argument. For rows with one error the closing count line may be
// left out of message, as the test adds it.
struct ErrorCase {
    std::vector<std::string> args;
    std::string message;  // what is printed
    int errors;
    const char* not_stored;  // an entry that must not exist (or "")
};

// A refused argument is reported, counted and not stored. Two rows differ: an ambiguous keyword
// (HPGL-7) is dropped with no message and no error, and FORCED-EXIT=maybe prints a message but is
// not counted.
TEST_F(CmdLine, RefusalsAndTheirMessages) {
    const std::vector<ErrorCase> cases = {
        {{"/WINDOW-SIZE=2.5"},
         "Cmd.Line: /WINDOW-SIZE(=2.5) must have an integer value.\n"
         "Cmd.Line: 1 error in parsing of command line arguments.\n",
         1, "WINDOW-SIZE"},
        {{"/WINDOW-SIZE"}, "Cmd.Line: /WINDOW-SIZE must have an integer value.\n", 1, "WINDOW-SIZE"},
        {{"/EYEDIR-X=abc"}, "Cmd.Line: /EYEDIR-X(=abc) must have a numerical value.\n", 1, "EYEDIR-X"},
        {{"/HEADER"}, "Cmd.Line: /HEADER must have a value.\n", 1, "HEADER"},
        {{"/P-F=A4"}, "Cmd.Line: Ambiguous match: /P-F has been ignored.\n", 1, ""},
        {{"/NAME="}, "Cmd.Line: Missing value after /NAME= \n", 1, "NAME"},
        {{"-lx"}, "Cmd.Line: -l must stand by itself.\n", 1, "INTERFACE"},
        {{"-LINEX"}, "Cmd.Line: -LINE must stand by itself.\n", 1, "INTERFACE"},
        {{"/PLOT-FORMAT=HPGL-7"}, "", 0, "PLOT-FORMAT"},  // ambiguous keyword: dropped silently
        {{"/FORCED-EXIT=maybe"}, "Cmd.Line: Value of /FORCED-EXIT ignored: maybe\n", 0, ""},
        {{"/HEADER", "/EYEDIR-X=q"},
         "Cmd.Line: /HEADER must have a value.\n"
         "Cmd.Line: /EYEDIR-X(=q) must have a numerical value.\n"
         "Cmd.Line: 2 errors in parsing of command line arguments.\n",
         2, "HEADER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        reset_base();
        set_cmdline_printer([this](std::string_view t) { printed += t; });
        printed.clear();
        EXPECT_EQ(parse(c.args), c.errors);
        // Adds the singular count line unless the row already spells it out, as the first one
        // does. Rows with no error or with two are compared as written.
        if (c.errors == 1 && c.message.find("error in parsing") == std::string::npos)
            EXPECT_EQ(printed, c.message + "Cmd.Line: 1 error in parsing of command line arguments.\n");
        else
            EXPECT_EQ(printed, c.message);
        // An empty name skips the check, for example for /P-F, which matched no single entry.
        if (*c.not_stored) {
            EXPECT_EQ(IsArgGiven(c.not_stored), 0);
        }
    }
    // Other arguments are kept after a refusal.
    reset_base();
    parse({"/NAME=", "/PREFIX=/data/"});
    EXPECT_EQ(value("PREFIX"), "/data/");
    // Echo level NONE: nothing printed, errors still counted.
    reset_base();
    printed.clear();
    set_cmdline_printer([this](std::string_view t) { printed += t; });
    // ARGINFO=NONE stands ahead of the bad argument and silences both its message and the count
    // line, so the return value is the only sign of the error.
    EXPECT_EQ(parse({"/ARGINFO=NONE", "/HEADER"}), 1);
    EXPECT_EQ(printed, "");
}

// The echo covers only what follows /ARGINFO=ALL: HEADER=NONE stands before it and is not shown.
// An option without a value is echoed as (Not specified).
TEST_F(CmdLine, EchoStartsAfterArginfoAll) {
    parse({"/HEADER=NONE", "/ARGINFO=ALL", "/NAME=model", "/NOCOMPANY"});
    EXPECT_EQ(printed, "     /NAME = model\n     /COMPANY-NAME = (Not specified)\n");
    // The kept line starts with two blanks and holds the arguments as typed, not their full names.
    EXPECT_EQ(GetCmdLine(), "  /usr/bin/brendax /HEADER=NONE /ARGINFO=ALL /NAME=model /NOCOMPANY");
    EXPECT_EQ(value("EXECUTABLE"), "/usr/bin/brendax");
}

// Options between positional values use up no number, so ../b is ARG2 although it is the third
// argument. The fourth positional value leaves no ARG4 entry.
TEST_F(CmdLine, PositionalValues) {
    parse({"a.jnl", "/NAME=x", "../b", "c d", "fourth"});
    EXPECT_EQ(value("ARG1"), "a.jnl");
    EXPECT_EQ(value("ARG2"), "../b");
    EXPECT_EQ(value("ARG3"), "c d");
    EXPECT_EQ(IsArgGiven("ARG4"), 0);
    int st = 0;
    // ARG is a shortened form of ARG1, ARG2 and ARG3 alike, so the lookup refuses to choose.
    // ARGVAL then blanks the field rather than leaving its old content.
    EXPECT_FALSE(GetArgValue("ARG", st));
    EXPECT_EQ(st, kArgAmbiguous);
    EXPECT_EQ(IsArgGiven("ARG"), 0);
    FixedText v(10, "junk");
    ARGVAL("ARG", v, st);
    EXPECT_EQ(st, 2);
    EXPECT_TRUE(v.is_blank());
}

// These accessors fill fixed-width fields and report through a status. A value that does not fit
// is cut and flagged: a-long-model-name in six characters becomes a-long.
TEST_F(CmdLine, BlankPaddedAccessors) {
    parse({"/NAME=a-long-model-name", "/COMPANY-NAME", "/WINDOW-SIZE=12", "/PREFIX=abc"});
    FixedText v(6, "junk");
    int st = -7;
    ARGVAL("NAME  ", v, st);
    EXPECT_EQ(st, kArgTruncated);
    EXPECT_EQ(v, "a-long");
    // Given without a value, the name yields the same status as one that was never given;
    // IsArgGiven tells the two apart.
    ARGVAL("COMPANY-NAME", v, st);
    EXPECT_EQ(st, kArgNotGiven);
    EXPECT_TRUE(v.is_blank());
    ARGVAL("NOT-THERE", v, st);
    EXPECT_EQ(st, kArgNotGiven);
    ARGVAL("PREF", v, st);  // stored names are found by abbreviation
    EXPECT_EQ(st, 0);
    EXPECT_EQ(v, "abc");

    int iv = 0;
    ARGINT("WINDOW-SIZE", iv, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(iv, 12);
    ARGINT("PREFIX", iv, st);
    EXPECT_EQ(st, kArgNotInteger);
    ARGINT("COMPANY-NAME", iv, st);
    EXPECT_EQ(st, kArgNotGiven);

    EXPECT_GT(SetArgInt("HWND", 12345), 0);
    // SetArgInt stores a number without text, so ARGINT finds it, here by a lower-case name, while
    // ARGVAL below answers that no value was given.
    ARGINT("hwnd", iv, st);
    EXPECT_EQ(iv, 12345);
    EXPECT_EQ(st, 0);
    ARGVAL("HWND", v, st);
    EXPECT_EQ(st, kArgNotGiven);

    FixedText line(12);
    ARGLIN(line);
    // Two leading blanks and the first ten characters of the program path fill the field of 12;
    // the rest of the line is cut.
    EXPECT_EQ(line, "  /usr/bin/b");
}

// SetArgInt returns the place of the entry counted from 1. EXECUTABLE holds place 1, so N2 to N100
// fill the store, and the next new name gets -2 and is not kept.
TEST_F(CmdLine, StoreHoldsAHundredNames) {
    parse({});  // EXECUTABLE is the first entry
    for (int i = 2; i <= 100; ++i) EXPECT_EQ(SetArgInt("N" + std::to_string(i), i), i);
    EXPECT_EQ(SetArgInt("N50", 5), 50);  // a repeated name is not counted again
    EXPECT_EQ(SetArgInt("ONE-TOO-MANY", 1), -2);
    EXPECT_EQ(printed, "Cmd.Line: Too many command line arguments. Max 100 allowed.\n");
    EXPECT_EQ(IsArgGiven("ONE-TOO-MANY"), 0);
    EXPECT_EQ(stored_arguments().size(), 100u);
}

// Lines count only inside the [brendax] and [KARVO] sections, whose names match in any case but
// not with blanks inside the brackets. Inside them the slash before a name is optional.
TEST_F(CmdLine, ArgumentFileSections) {
    test::TempDir d;
    const std::string file = d.file("brendax.arg");
    test::write_file(file,
                     "HEADER=NONE\n"  // before any section: skipped
                     "[other]\n"
                     "STATUS=OLD\n"
                     "[ brendax ]\n"  // blanks inside the brackets: not read
                     "STATUS=NEW\n"
                     "[brendax]\n"
                     "  HEADER=NONE\n"
                     "PREFIX=/data/models/\n"
                     "/COMPANY-NAME='Big Co' /ARGINFO\r\n"
                     "NOPREFIX\n"
                     "WINDOW-SIZE=abc\n" +
                         std::string("NAME=") + std::string(300, 'n') + "\n" +
                         "\n"
                         "[KARVO]\n"
                         "PLOT-COLOUR=GREY run.jnl\n"
                         "[Other2]\n"
                         "MODE=ignored\n");
    // The file is read after the whole command line: first.jnl stands behind /ARGFILE yet gets
    // ARG1, and run.jnl from the file gets ARG2.
    const int errors = parse({"/HEADER=SHORT", "/ARGFILE=" + file, "first.jnl"});
    EXPECT_EQ(value("HEADER"), "SHORT");  // the command line wins
    EXPECT_EQ(value("PREFIX"), "/data/models/");
    EXPECT_EQ(value("COMPANY-NAME"), "Big Co");
    EXPECT_EQ(value("NOPREFIX"), std::nullopt);
    EXPECT_EQ(IsArgGiven("NOPREFIX"), 1);  // an unknown name, kept as text
    EXPECT_EQ(value("PLOT-COLOUR"), "GREYSCALE");
    EXPECT_EQ(value("ARG1"), "first.jnl");
    EXPECT_EQ(value("ARG2"), "run.jnl");
    EXPECT_EQ(IsArgGiven("STATUS"), 0);
    EXPECT_EQ(IsArgGiven("MODE"), 0);
    EXPECT_EQ(IsArgGiven("NAME"), 0);  // the long line is skipped whole
    EXPECT_EQ(IsArgGiven("WINDOW-SIZE"), 0);
    // /ARGINFO without a value is refused, as is WINDOW-SIZE=abc and the
    // long line.
    EXPECT_EQ(errors, 3);
    // The refused /ARGINFO does not undo COMPANY-NAME, stored earlier from the same line. The line
    // is shown without its carriage return.
    EXPECT_NE(printed.find("Cmd.Line: /ARGINFO must have a value.\n"
                           "Cannot interpret: /COMPANY-NAME='Big Co' /ARGINFO\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Cmd.Line: /WINDOW-SIZE(=abc) must have an integer value.\n"
                           "Cannot interpret: WINDOW-SIZE=abc\n"),
              std::string::npos);
    EXPECT_NE(printed.find("Cannot interpret: NAME=nnnn"), std::string::npos);

    // After the file, values are replaced again.
    EXPECT_GT(SetArgInt("PREFIX", 3), 0);
}

// A named file that is missing gives a note under ARGINFO=ALL but no error in the count.
// ReadArgFile itself returns -1 when no file was named and when /NOARGFILE was given.
TEST_F(CmdLine, ArgumentFileMissingOrNegated) {
    EXPECT_EQ(parse({"/ARGINFO=ALL", "/ARGFILE=/no/such/file.arg"}), 0);
    EXPECT_NE(printed.find("Arg. file : /no/such/file.arg not found\n"), std::string::npos);
    reset_base();
    EXPECT_EQ(ReadArgFile("BRENDAX"), -1);
    parse({"/NOARGFILE"});
    EXPECT_EQ(ReadArgFile("BRENDAX"), -1);
}

// ParseArgLine splits one string itself and returns the error count, or -1 for a blank line. The
// calls share one store, so later lines add to or replace what earlier ones set.
TEST_F(CmdLine, ArgumentLineSyntax) {
    EXPECT_EQ(ParseArgLine("   "), -1);
    // A slash right after a name starts the next option, but inside a value it is ordinary text,
    // so PREFIX keeps /x/y/.
    EXPECT_EQ(ParseArgLine("/NOHEADER/PREFIX=/x/y/ pos -l"), 0);
    EXPECT_EQ(value("HEADER"), "NONE");
    EXPECT_EQ(value("PREFIX"), "/x/y/");
    EXPECT_EQ(value("ARG1"), "pos");
    EXPECT_EQ(value("INTERFACE"), "LINE");
    // Blanks around the equals sign are skipped and quotes keep the blank in the value. The lone
    // slash at the end counts as one error, yet NAME stays stored.
    EXPECT_EQ(ParseArgLine("/NAME = \"a b\" /"), 1);
    EXPECT_EQ(value("NAME"), "a b");
    EXPECT_NE(printed.find("Missing command line argument after / \n"), std::string::npos);
    EXPECT_EQ(ParseArgLine("/MODE=  /STATUS=OLD"), 0);  // value runs to white space: "/STATUS=OLD"
    EXPECT_EQ(value("MODE"), "/STATUS=OLD");
    EXPECT_EQ(ParseArgLine("/MODE=   "), 1);
    // A quoted empty string is a value, so it is stored as empty text, whereas the missing value
    // above is an error.
    EXPECT_EQ(ParseArgLine("/NAME=''"), 0);
    EXPECT_EQ(value("NAME"), "");
}

}  // namespace
}  // namespace brx
