/*
 * Registers callables under names in a shared registry, then finds and runs them by name, and also
 * tests shell commands. A call by name succeeds when the name is known and the routine takes the
 * arguments offered; the outcome is kept as a status, which the tests read back afterwards.
 * Version routines are entries of the same registry that fill six texts. The registry outlives a
 * single test, so the fixture resets the library before and after each one.
 */
#include "base/registry.h"

#include <gtest/gtest.h>

#include <string>

#include "base/message.h"
#include "base/runenv.h"
#include "platform/recio.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override { reset_base(); }
    // Registered lambdas refer to local variables of the test body, which are gone by now, so the
    // entries must be dropped before another test can call them.
    void TearDown() override { reset_base(); }
    static int status() {
        // EXESTA with 1 reads the status of the last call by name. The start value -5 matches no
        // expected status, so a read that left s untouched would show.
        int s = -5;
        EXESTA(1, s);
        return s;
    }
};

VersionRoutine version_of(std::string_view name, std::string_view version) {
    // The lambda captures the views, not the characters, so the texts passed in must outlive the
    // registration. The callers here pass string literals.
    return [name, version](std::span<FixedText, 6> t) {
        fill_version_texts(t, {name, "A title", version, "upd", "notes", " 6-APR-2011"});
    };
}

TEST_F(Registry, RegisterReplaceAndFind) {
    int calls_a = 0, calls_b = 0, istat = -1;
    REGRTN(RoutineNoArgs([&] { ++calls_a; }), "AppMain  ", istat);
    EXPECT_EQ(istat, 0);
    // The trailing blanks of the first name do not count either, so this replaces the routine of
    // the existing entry, and the call below reaches calls_b alone.
    REGRTN(RoutineNoArgs([&] { ++calls_b; }), "APPMAIN", istat);  // same name, any case
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(RegFind("appmain")->name, "AppMain");  // one record, first spelling kept
    EXPECT_EQ(RegKind("AppMain"), 1);
    EXENM0("appmain");
    EXPECT_EQ(calls_a, 0);
    EXPECT_EQ(calls_b, 1);
    EXPECT_EQ(status(), 0);

    REGRTN(RoutineNoArgs([] {}), "   ", istat);
    EXPECT_EQ(istat, 1);
    REGRTN(RoutineNoArgs(), "EMPTY", istat);  // no routine
    EXPECT_EQ(istat, 1);

    const RoutineEntry* e = FNDRTN("nothing", istat);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(istat, 1);
    EXENM0("nothing");
    EXPECT_EQ(status(), 1);
    EXPECT_EQ(RegKind("nothing"), 0);
}

TEST_F(Registry, KindTwoIsFoundByExactNameOnly) {
    int got = 0;
    // A kind 2 routine works on a std::string while the caller holds a FixedText, so the text is
    // carried over before the call and back after it. The 18 characters written here come back as
    // the first 10.
    ASSERT_EQ(RegAdd(CRoutineTextInt([&](std::string& t, int& a) {
                         got = a;
                         t = "changed by routine";
                     }),
                     "Pict-Drawrut", 2),
              0);
    int istat = 0;
    EXPECT_EQ(FNDRTN("PICT-DRAWRUT", istat), nullptr);
    EXPECT_EQ(istat, 1);
    ASSERT_NE(FNDRTN("Pict-Drawrut", istat), nullptr);
    EXPECT_EQ(RegKind("Pict-Drawrut"), 2);

    FixedText text(10, "abc");
    int arg = 42;
    EXENM2("Pict-Drawrut", text, arg);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(got, 42);
    EXPECT_EQ(text, "changed by");  // put back, cut at the field

    // A routine's text kind must agree with the kind asked for.
    EXPECT_EQ(RegAdd(CRoutineText([](std::string&) {}), "X", 1), 1);
    EXPECT_EQ(RegAdd(RoutineText([](FixedText&) {}), "X", 2), 1);
    EXPECT_EQ(RegAdd(RoutineNoArgs([] {}), "X", 3), 1);
    // Without a text argument there is nothing to disagree with kind 2, so this is accepted,
    // whereas kind 3 is refused even for such a routine.
    EXPECT_EQ(RegAdd(RoutineNoArgs([] {}), "X", 2), 0);
}

TEST_F(Registry, CallsOfTheWrongShapeAreNotMade) {
    int calls = 0;
    int istat = 0;
    REGRTN(RoutineText([&](FixedText& t) {
               ++calls;
               t = "HELP";
           }),
           "HELP MENU SUPPORT", istat);
    FixedText text(8, "x");
    int a = 1, b = 2;
    // The name is registered, but for one text. Status 1 therefore covers a wrong argument list as
    // well as an unknown name, and calls stays 0.
    EXENM2("HELP MENU SUPPORT", text, a);
    EXPECT_EQ(status(), 1);
    EXENM3("HELP MENU SUPPORT", text, a, b);
    EXPECT_EQ(status(), 1);
    EXENM0("HELP MENU SUPPORT");
    EXPECT_EQ(status(), 1);
    EXPECT_EQ(calls, 0);
    EXENM1("help menu support", text);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text, "HELP");

    // Not registered: nothing called, status 1; the graphic dialogue's
    // optional routines answer so.
    EXENM3("PICT-PRINT", text, a, b);
    EXPECT_EQ(status(), 1);
    // EXESTA with 2 stores a status. The value 7 differs from the 1 left by the failed call, so
    // reading it back proves the store.
    int set = 7;
    EXESTA(2, set);
    EXPECT_EQ(status(), 7);

    REGRTN(RoutineTextInt2([](FixedText& t, int& x, int& y) {
               std::swap(x, y);
               t = "3";
           }),
           "PICT-PRINT", istat);
    EXENM3("PICT-PRINT", text, a, b);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST_F(Registry, VersionRoutinesAndFields) {
    // Numbering starts at 0 without leading zeros, so the eleventh registration becomes VERSION_10
    // and VERSION_11 does not exist yet.
    for (int i = 0; i < 11; ++i) REGVER(version_of("LIB", "1.0"));
    int istat = 0;
    EXPECT_NE(FNDRTN("VERSION_10", istat), nullptr);
    EXPECT_EQ(FNDRTN("VERSION_010", istat), nullptr);
    EXPECT_EQ(FNDRTN("VERSION_11", istat), nullptr);

    REGRTN(version_of("BRENDAX", "8.2-04"), "VERSION_0", istat);
    EXPECT_EQ(GetVersionField("Version_0", "Version"), "8.2-04");
    // One letter is enough to pick a field and case is ignored: "P" gives the first text, and "s"
    // further down the second.
    EXPECT_EQ(GetVersionField("Version_0", "P"), "BRENDAX");
    EXPECT_EQ(GetVersionField("Version_0", "date"), " 6-APR-2011");
    EXPECT_FALSE(GetVersionField("VERSION_99", "V"));
    EXPECT_FALSE(GetVersionField("Version_0", ""));

    FixedText t(30);
    GETVRS("VERSION_0", "Version", t);
    EXPECT_EQ(t, "8.2-04");
    // An unknown field puts an error text into the result, while an unknown entry, tried below,
    // leaves it blank.
    GETVRS("VERSION_0", "X", t);
    EXPECT_EQ(t, "Error in GETVRS");
    GETVRS("VERSION_0", "s", t);
    EXPECT_EQ(t, "A title");
    GETVRS("VERSION_99", "V", t);
    EXPECT_TRUE(t.is_blank());

    REGRTN(VersionRoutine(hoplix_version), "VERSION_13", istat);
    REGRTN(VersionRoutine(utipak_version), "VERSION_11", istat);
    FixedText n(6), title(20), ver(10), upd(5), notes(5), date(11);
    EXENM6("VERSION_11", n, title, ver, upd, notes, date);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(n, "UTIPAK");
    EXPECT_EQ(title, "Utility module");
    EXPECT_EQ(ver, "8.2-02");
    EXPECT_EQ(date, " 6-APR-2011");
    GETVRS("VERSION_13", "V", t);
    EXPECT_EQ(t, "1.3-04");

    // Unregistered, or not a version routine: six blank texts, status 1.
    REGRTN(RoutineNoArgs([] {}), "AppMain", istat);
    for (const char* name : {"VERSION_12", "AppMain"}) {
        // Filled beforehand, so that blank texts afterwards prove the failed call cleared them.
        n = "x";
        date = "x";
        EXENM6(name, n, title, ver, upd, notes, date);
        EXPECT_EQ(status(), 1) << name;
        EXPECT_TRUE(n.is_blank());
        EXPECT_TRUE(date.is_blank());
    }
}

TEST_F(Registry, OperatingSystemCommands) {
    test::TempDir d;
    EXPECT_EQ(OSCMND("exit 0   "), 0);
    EXPECT_EQ(OSCMND("exit 3"), 3);
    // 127 is the shell's own status for a command it cannot find, so it arrives like an ordinary
    // exit status.
    EXPECT_EQ(OSCMND("no_such_command_brx_test 2>/dev/null"), 127);

    // A long command with quotes, blanks and slashes runs whole.
    const std::string out = d.file("out.txt");
    const std::string payload(2000, 'x');
    EXPECT_EQ(OSCMND("printf '%s' \"" + payload + " a/b 'q'\" > '" + out + "'"), 0);
    EXPECT_EQ(test::read_file(out), payload + " a/b 'q'");

    // Once the message library runs, a failure is a message of severity 1
    // with the command as a value ("$" in it is no field).
    reset_base();
    int nstars = 3, mstaru = 2;
    MELDOR(6, nstars, mstaru);
    testing::internal::CaptureStdout();
    // The shell takes "#" as the start of a comment, so the dollar signs reach the message without
    // affecting the exit status 4.
    EXPECT_EQ(OSCMND("exit 4 # $$$$"), 4);
    // Records still held by unit 6 must be written out before the capture ends, or the message
    // could be missing from it.
    EXPECT_EQ(recio::flush(6), 0);
    const std::string shown = testing::internal::GetCapturedStdout();
    reset_base();
    EXPECT_NE(shown.find("Operating system command ended with exit status 4: exit 4 # $$$$"), std::string::npos)
        << shown;

    // With true the status is not an exit status, so it is above 0 although the command itself
    // ends with 0.
    const CommandResult r = RunSystemCommand("exit 0", true);
    EXPECT_TRUE(r.started);
    EXPECT_GT(r.status, 0);  // the process id
}

}  // namespace
}  // namespace brx
