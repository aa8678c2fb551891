/*
 * Checks the settings a program run keeps in common: unit numbers, program name, a small store of
 * named values, configuration entries, installation facts, environment values, dates, CPU time and
 * letter case. The routines hand results back through reference arguments, often blank-padded
 * FixedText fields whose width is part of the case. This state outlives a single call, so the
 * fixture resets it around each test, and a test that changes the configuration files resets again
 * before the next lookup. Configuration comes either from lines given to set_configuration_lines
 * or from a file found through environment variables, which EnvVar objects set for the length of a
 * block.
 */
#include "base/runenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/base/env_guard.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

// Holds no data for the tests. It resets the common state on both sides of a test, so a program
// name or a set of configuration lines left behind cannot change the result of the next one.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        reset_base();
    }
    void TearDown() override {
        reset_base();
    }
};

using test::EnvVar;

// Cuts the padding behind each item so that it compares with a plain literal. Blanks in front
// stay.
std::vector<std::string> items_of(const std::vector<FixedText>& v) {
    std::vector<std::string> r;
    for (const auto& t : v) r.emplace_back(t.trimmed());
    return r;
}

TEST_F(Settings, StandardUnitsSetAndGet) {
    int in = 0, out = 0;
    // Operation 2 reads the pair of units and operation 1 stores it. The expected 5 and 6 are the
    // values after a reset, so this read depends on SetUp having run.
    STDUNI(2, in, out);
    EXPECT_EQ(in, 5);
    EXPECT_EQ(out, 6);
    in = 15;
    out = 16;
    STDUNI(1, in, out);
    int a = 0, b = 0;
    STDUNI(3, a, b);  // unknown operation: nothing
    EXPECT_EQ(a, 0);
    STDUNI(2, a, b);
    EXPECT_EQ(a, 15);
    EXPECT_EQ(b, 16);
}

TEST_F(Settings, ProgramNamePutIgnoresBlank) {
    FixedText name(20, "BRENDAX");
    PRGNAM("PUT", name);
    FixedText blank(20);
    PRGNAM("p", blank);  // blank name is ignored
    // The stored name came from a field of 20 characters and is read into one of 8. Its seven
    // letters fit, and the comparison disregards the padding.
    FixedText got(8);
    PRGNAM("GET", got);
    EXPECT_EQ(got, "BRENDAX");
}

TEST_F(Settings, SettingsStoreReplaceUnknownAndFull) {
    FixedText v(90, "first");
    SETSTO("PUT", "OUTNAME", v);
    v = "second";
    SETSTO("PUT", "OUTNAME   ", v);  // trailing blanks ignored: same name
    FixedText got(90, "junk");
    SETSTO("GET", "OUTNAME", got);
    EXPECT_EQ(got, "second");
    // got still holds "second" here, so a blank result shows that a failed lookup clears the field
    // instead of leaving it alone.
    SETSTO("GET", "outname", got);  // names compare exactly
    EXPECT_TRUE(got.is_blank());
    SETSTO("GET", "INPNAME", got);
    EXPECT_TRUE(got.is_blank());

    // OUTNAME already takes one place, so N1 to N99 bring the store to exactly 100 names.
    for (int i = 1; i < 100; ++i) {
        FixedText val(90, "v" + std::to_string(i));
        SETSTO("PUT", "N" + std::to_string(i), val);
    }
    FixedText extra(90, "dropped");
    // PUT has no status argument. That a new name was refused by a full store can only be seen by
    // reading it back as blank.
    SETSTO("PUT", "N100", extra);  // the 101st name
    SETSTO("GET", "N100", got);
    EXPECT_TRUE(got.is_blank());
    SETSTO("GET", "N99", got);
    EXPECT_EQ(got, "v99");
    v = "third";
    SETSTO("PUT", "OUTNAME", v);  // replacing still works when full
    SETSTO("GET", "OUTNAME", got);
    EXPECT_EQ(got, "third");
}

// One row of the lookup table. maxn is the number of output fields handed over and n the count the
// call must report; they differ when fewer items exist than fields.
struct CfgCase {
    const char* option;
    const char* name;
    std::size_t maxn;
    std::vector<std::string> expect;  // the leading items; the rest must be ","
    int n;
};

TEST_F(Settings, ConfigurationLookup) {
    // A line that starts with a blank continues the entry before it, which gives INSTALLATION five
    // items. The other lines are near misses: a longer name with the same beginning, a colon with
    // and without a blank behind it, and a name without a value.
    set_configuration_lines({
        "INSTALLATION North Sea Base",
        " Platform A",
        "INSTALLATIONS X",
        "COLOUR:abc def",
        "TINT: abc def",
        "MSIZE-A 10",
        "MSIZE-B 20",
        "LETTER-CASE UPPER",
        "EMPTY",
    });
    // GET splits the value at blanks and stops at maxn: with two fields the five items of
    // INSTALLATION give North and Sea, and n is 2, not 5. IDENTS returns the names that begin with
    // the given text, in the order of the lines. A name followed by a colon is not found by GET.
    const std::vector<CfgCase> cases = {
        {"GET", "INSTALLATION", 40, {"North", "Sea", "Base", "Platform", "A"}, 5},
        {"GET", "INSTALLATION", 2, {"North", "Sea"}, 2},
        {"IDENTS", "INSTALLATION", 5, {"INSTALLATION", "INSTALLATIONS"}, 2},
        {"IDENTS", "MSIZE", 1, {"MSIZE-A"}, 1},
        {"GET-TAIL", "COLOUR", 3, {"abc"}, 1},
        {"GET-TAIL", "TINT", 1, {" abc def"}, 1},
        {"GET", "COLOUR", 3, {}, 0},
        {"GET", "installation", 3, {}, 0},  // letter case counts
        {"GET", "NOWHERE", 3, {}, 0},
        {"GET", "EMPTY", 2, {}, 0},
        {"GET", "", 2, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.name);
        // Fields start as junk and n as -7, so output that was never written shows up. Fields
        // behind the last item must be filled with ",", also when nothing was found at all.
        std::vector<FixedText> lines(c.maxn, FixedText(20, "junk"));
        int n = -7;
        CFGLUP(c.option, c.name, lines, n);
        EXPECT_EQ(n, c.n);
        const auto got = items_of(lines);
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (i < c.expect.size())
                EXPECT_EQ(lines[i], c.expect[i]) << "item " << i;
            else
                EXPECT_EQ(got[i], ",") << "item " << i;
        }
    }
    // The tail keeps its leading blank.
    std::vector<FixedText> one(1, FixedText(20));
    int n = 0;
    CFGLUP("GET-TAIL", "TINT", one, n);
    // sub counts positions from 1, so this takes the first four characters.
    EXPECT_EQ(one[0].sub(1, 4), " abc");
}

TEST_F(Settings, ConfigurationFileComesFromFixedPlacesOnly) {
    // The test needs this folder to be the current one: the karvo.cfg in it lies just where a
    // relative lookup would find it.
    test::TempDir cwd(true);
    test::write_file(cwd.file("karvo.cfg"), "INSTALLATION Planted\n");
    test::TempDir home;
    std::filesystem::create_directories(home.path() / "karvo");
    // These variables steer the search. XDG_CONFIG_HOME leads to a private folder that has no file
    // yet, BRENDAX_CONFIG has no value, and HOME is relative, so it must not produce a candidate;
    // the loop below checks that the candidates are absolute.
    EnvVar xdg("XDG_CONFIG_HOME", home.path().c_str());
    EnvVar env("BRENDAX_CONFIG", nullptr);
    EnvVar relhome("HOME", "relative");

    // Nothing in the fixed user place: the file in the current folder is
    // not read.
    for (const auto& p : fixed_config_paths("karvo.cfg", "BRENDAX_CONFIG"))
        EXPECT_EQ(p.front(), '/') << p;
    std::vector<FixedText> item(2, FixedText(20));
    int n = 0;
    // rfind with position 0 asks whether the path begins with /etc/. A machine with a system-wide
    // file there may supply values of its own, so the count is checked only without one.
    if (configuration_file_path().rfind("/etc/", 0) != 0) {
        CFGLUP("GET", "INSTALLATION", item, n);
        EXPECT_EQ(n, 0);
    }

    // The user configuration folder.
    reset_base();
    // Written before the lookup that must find it. The first line ends in a carriage return and a
    // line feed, and the second continues it with a tab instead of a blank; the items must come
    // out as Home and More without stray characters.
    test::write_file((home.path() / "karvo" / "karvo.cfg").string(), "INSTALLATION Home\r\n\tMore\n");
    CFGLUP("GET", "INSTALLATION", item, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(item[0], "Home");
    EXPECT_EQ(item[1], "More");

    // The variable wins; a relative name in it is not taken.
    reset_base();
    test::write_file(cwd.file("named.cfg"), "INSTALLATION Named\n");
    {
        // named.cfg does exist in the current folder, so only its relative name can be the reason
        // why the search falls back to the user folder.
        EnvVar rel("BRENDAX_CONFIG", "named.cfg");
        EXPECT_EQ(configuration_file_path(), (home.path() / "karvo" / "karvo.cfg").string());
    }
    // The same file by its full path now goes before the user folder, which still says Home.
    EnvVar abs("BRENDAX_CONFIG", cwd.file("named.cfg").c_str());
    CFGLUP("GET", "INSTALLATION", item, n);
    EXPECT_EQ(item[0], "Named");
}

TEST_F(Settings, InstallationFacts) {
    // The computer name differs between machines, so it is read first and the expected texts are
    // built from it.
    FixedText comp(80);
    COMPNM(comp);
    FixedText inst(50), proc(80), os(80);
    int cpu = 0;
    bool lc = true;

    // Without an INSTALLATION entry its place is taken by ",", the same filler that CFGLUP gives
    // for a missing item, followed by a blank and the computer name. lc starts as true to show
    // that it is written.
    set_configuration_lines({});
    INSTIN(inst, proc, os, cpu, lc);
    EXPECT_EQ(inst, ", " + std::string(comp.trimmed()));
    EXPECT_FALSE(lc);
    EXPECT_GT(cpu, 0);
    EXPECT_FALSE(os.is_blank());

    set_configuration_lines({"INSTALLATION Base Two", "LETTER-CASE UPPER"});
    INSTIN(inst, proc, os, cpu, lc);
    // Only the first item is used, so Two does not appear. Base and its blank take 5 of the 50
    // characters, which leaves 45 for the computer name.
    EXPECT_EQ(inst, "Base " + std::string(comp.trimmed()).substr(0, 45));
    EXPECT_TRUE(lc);

    FixedText narrow(3);
    INSTIN(narrow, proc, os, cpu, lc);
    EXPECT_EQ(narrow, "Bas");
}

TEST_F(Settings, EnvironmentValues) {
    EnvVar v("BRX_TEST_ENVVAL", "/some/where");
    FixedText val(40, "junk");
    ENVVAL("BRX_TEST_ENVVAL   ", val);
    EXPECT_EQ(val, "/some/where");
    // val still holds the path from the call before, so blank here means that an unset variable
    // clears the field.
    ENVVAL("BRX_TEST_NOT_SET_EVER", val);
    EXPECT_TRUE(val.is_blank());
    ENVVAL(std::string(80, 'A'), val);
    EXPECT_TRUE(val.is_blank());
}

TEST_F(Settings, CurrentDateAndTimeForms) {
    // Indexing with [] counts from 0, unlike sub, so the colons of the eight-character time stand
    // at 2 and 5.
    FixedText t(8), d(11), r(8), back(11);
    DATRAW(r);
    DATSTP(d);
    TIMSTP(t);
    EXPECT_EQ(t[2], ':');
    EXPECT_EQ(t[5], ':');
    // Both dates name the same day (unless midnight passed in between).
    DATTXT(r.view(), back);
    EXPECT_EQ(back, d.view());
}

// width is the size of the output field. It must hold the converted date whole, or the field keeps
// what it had.
struct DattxtCase {
    const char* in;
    std::size_t width;
    const char* out;
};

TEST_F(Settings, DateTextConversions) {
    // The form of the input sets the direction: digits become a date with a month name and the
    // reverse, and the year keeps its two or four digits. An unknown month name is not refused but
    // becomes 00, as in 20110006, while month number 13 is refused.
    const std::vector<DattxtCase> cases = {
        {"20110406", 11, "06-APR-2011"},
        {"110406", 9, "06-APR-11"},
        {"06-APR-2011", 8, "20110406"},
        {" 6-APR-2011", 8, "20110406"},
        {"06-DEC-99", 6, "991206"},
        {"06-XYZ-2011", 8, "20110006"},
        {"6-APR-2011", 11, "unchanged"},   // ten characters
        {"20110406", 10, "unchanged"},     // OUT too short
        {"20111306", 11, "unchanged"},     // no month 13
        {"2011ABCD", 11, "unchanged"},
        {"20110406 extra", 11, "06-APR-2011"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // The marker has nine letters and is expected back only at widths 10 and 11, so it is not
        // cut there.
        FixedText out(c.width, "unchanged");
        DATTXT(c.in, out);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(Settings, DateChecksAndDayNumbers) {
    FixedText d2(11);
    int iout = 0;
    // FORMAT reports the kind of date in iout: 2 with a month name, 1 for eight digits, -1 for
    // neither. The option and the month are also taken in lower case.
    DATCNV("format", "06-apr-2011", d2, iout);
    EXPECT_EQ(iout, 2);
    DATCNV("FORMAT", "20110406", d2, iout);
    EXPECT_EQ(iout, 1);
    // Each text breaks one rule: month 13, day 32, seven digits, an unknown month name, and a
    // letter O among the digits. FORMAT is stricter than DATTXT, which lets the unknown month
    // pass.
    for (const char* bad : {"20111306", "20110432", "2011040", "06-QQQ-2011", "2011O406"}) {
        DATCNV("FORMAT", bad, d2, iout);
        EXPECT_EQ(iout, -1) << bad;
    }
    DATCNV("NONSENSE", "20110406", d2, iout);
    EXPECT_EQ(iout, -1);

    DATCNV("LONG", "20110406", d2, iout);
    EXPECT_EQ(iout, 0);
    EXPECT_EQ(d2, "06-APR-2011");
    FixedText shortfield(10, "keep");
    DATCNV("LONG", "20110406", shortfield, iout);
    EXPECT_EQ(iout, -1);
    EXPECT_EQ(shortfield, "keep");
    FixedText s8(8);
    DATCNV("SHORT", " 6-APR-2011", s8, iout);
    EXPECT_EQ(s8, "20110406");

    // This is the known Julian day number of 1 January 2000. The checks that follow compare days
    // with one another and could not notice a constant shift.
    DATCNV("JULIAN", "20000101", d2, iout);
    EXPECT_EQ(iout, 2451545);

    struct Dif {
        const char* a;
        const char* b;
        int days;
    };
    // The result is the first date minus the second, so it is negative when the first is earlier.
    // 1900 and 2100 have no 29 February and give 1 from 28 February to 1 March; 2000 has one and
    // gives 2.
    for (const Dif& c : std::vector<Dif>{{"20110101", "31-DEC-2010", 1},
                                         {"01-MAR-2100", "28-FEB-2100", 1},
                                         {"19000301", "19000228", 1},
                                         {"20000301", "20000228", 2},
                                         {"20240301", "20240229", 1},
                                         {"20110406", "20110406", 0},
                                         {"20100101", "20110101", -365}}) {
        // DIF takes its second date from the argument that LONG and SHORT use for output, so a
        // FixedText is needed here.
        FixedText b(11, c.b);
        DATCNV("DIF", c.a, b, iout);
        EXPECT_EQ(iout, c.days) << c.a << " - " << c.b;
    }

    // Consecutive days number consecutively, month, year and leap days
    // included, in every century.
    for (int y : {1899, 1900, 1999, 2000, 2023, 2024, 2099, 2100}) {
        static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        int prev = 0;
        DATCNV("JULIAN", std::to_string(y) + "0101", d2, prev);
        int count = 0;
        for (int m = 1; m <= 12; ++m) {
            const int nd = mdays[m - 1] + (m == 2 && leap ? 1 : 0);
            for (int d = 1; d <= nd; ++d) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
                int j = 0;
                DATCNV("JULIAN", buf, d2, j);
                // count is the number of days since 1 January: 1 March must be 59 higher in 2023
                // and 60 higher in 2024. ASSERT stops at the first wrong day, because one slip
                // would repeat for the rest of the year.
                ASSERT_EQ(j, prev + count) << buf;
                ++count;
            }
        }
        int next = 0;
        DATCNV("JULIAN", std::to_string(y + 1) + "0101", d2, next);
        EXPECT_EQ(next - prev, leap ? 366 : 365) << y;
    }
}

TEST_F(Settings, CpuTimeAndNegation) {
    int t = 0;
    CPUDIF(t);
    EXPECT_GE(t, 0);
    int again = t;
    // The argument is input and output at once: an earlier reading goes in and the difference
    // comes out. Starting from 0, as above, gives the plain reading.
    CPUDIF(again);  // time used since the first call
    EXPECT_GE(again, 0);
    int i = 7;
    // NEGINT changes its argument in place and also returns the new value.
    EXPECT_EQ(NEGINT(i), -7);
    EXPECT_EQ(i, -7);
}

TEST_F(Settings, TextRoutines) {
    // The explicit length keeps the NUL characters in the view; without it the text would end at
    // the first one. NULs count as blanks here, at the end as well as in front.
    EXPECT_EQ(LENTRM(std::string_view("ab \0 \0", 6)), 2);
    EXPECT_EQ(LENTRM(std::string_view(" \0 ", 3)), 0);
    EXPECT_EQ(FSTNBL(std::string_view(" \0x", 3)), 3);
    EXPECT_EQ(FSTNBL(std::string_view(" \0 ", 3)), -1);
    EXPECT_EQ(UPCHAR('q'), 'Q');
    EXPECT_EQ(UPCHAR('-'), '-');
    FixedText u(12, "ab-Cd 9z");
    UPCASE(u);
    EXPECT_EQ(u, "AB-CD 9Z");

    struct Mix {
        const char* in;
        const char* out;
    };
    // Only a text without lower-case letters is changed, so "Hello WORLD" stays. A word begins
    // behind a blank but not behind a hyphen, hence Node-number.
    for (const Mix& c : std::vector<Mix>{{"HELLO WORLD", "Hello World"},
                                         {"Hello WORLD", "Hello WORLD"},
                                         {"NODE-NUMBER", "Node-number"},
                                         {" A  BC", " A  Bc"}}) {
        FixedText t(14, c.in);
        MIXCAS(t);
        EXPECT_EQ(t, c.out) << c.in;
    }
}

}  // namespace
}  // namespace brx
