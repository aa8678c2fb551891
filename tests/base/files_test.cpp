/*
 * Checks the unit-based file routines against real files in a temporary folder. Most tests open a
 * unit with a prefix, name, extension and status word, write or close it, and then read the file
 * back from disk by ordinary means. The remaining tests cover joining names, renaming, the scratch
 * prefix and the fixed-width status texts. Units and the kept scratch prefix outlive a single
 * call, so the fixture resets the platform and base layers before and after each test. Status
 * variables are often preset to a value the call must replace, which exposes a routine that
 * returns without setting one.
 */
#include "base/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sys/resource.h>
#include <unistd.h>

#include "base/runenv.h"
#include "platform/recio.h"
#include "tests/base/env_guard.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder. The prefix ends in a slash because the routines join prefix,
// name and extension without adding a separator.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        reset_platform();
        reset_base();
    }
    void TearDown() override {
        reset_platform();
        reset_base();
    }
    // Must be declared before prefix, whose initializer reads the path: members are initialized in
    // order of declaration.
    test::TempDir dir;
    std::string prefix = dir.path().string() + "/";
};

TEST_F(Files, NewKeepsTheOldFileAsBak) {
    const std::string a = prefix + "A.KIF";
    test::write_file(a, "first\n");
    int ios = -5;
    OPNFIL(20, prefix, "A", ".KIF", "NEW", "FORMATTED", ios);
    ASSERT_EQ(ios, 0);
    EXPECT_EQ(recio::write_line(20, "second"), 0);
    EXPECT_EQ(CLOSEF(20), 0);
    EXPECT_EQ(test::read_file(a + ".bak"), "first\n");
    EXPECT_EQ(test::read_file(a), "second\n");

    // A second NEW replaces the backup.
    OPNPRT(20, prefix, "A", ".KIF", "NEW", ios);
    ASSERT_EQ(ios, 0);
    EXPECT_EQ(CLOSEF(20), 0);
    EXPECT_EQ(test::read_file(a + ".bak"), "second\n");
    EXPECT_EQ(test::read_file(a), "");
    EXPECT_FALSE(fs::exists(a + ".bak.bak"));
}

// The refusal has to come before the backup step. Otherwise the file open on unit 21 would be
// renamed under it, and its later lines would end up in the .bak file.
TEST_F(Files, NewOfAFileOpenOnAnotherUnitIsRefused) {
    const std::string a = prefix + "J.JNL";
    int ios = -5;
    OPNFIL(21, prefix, "J", ".JNL", "NEW", "FORMATTED", ios);
    ASSERT_EQ(ios, 0);
    OPNFIL(22, prefix, "J", ".JNL", "NEW", "FORMATTED", ios);
    EXPECT_EQ(ios, recio::kDuplicateFile);
    EXPECT_FALSE(fs::exists(a + ".bak"));
    EXPECT_EQ(recio::write_line(21, "still here"), 0);
    EXPECT_EQ(CLOSEF(21), 0);
    EXPECT_EQ(test::read_file(a), "still here\n");
}

// Status words must be in capitals; trailing blanks are ignored but leading ones are not. OLD,
// READ and APPEND need an existing file, and SCRATCH leaves no file under the given name.
TEST_F(Files, StatusWords) {
    struct Case {
        const char* status;
        bool exists_before;
        int expected;
        bool exists_after;
    };
    const Case cases[] = {
        {"OLD", true, 0, true},
        {"OLD     ", true, 0, true},
        {"OLD", false, recio::kFileNotFound, false},
        {"READ", true, 0, true},
        {"READ", false, recio::kFileNotFound, false},
        {"APPEND", false, recio::kFileNotFound, false},
        {"APPEND", true, 0, true},
        {"NEW", false, 0, true},
        {"PRINT", false, 0, true},
        {"UNKNOWN", false, 0, true},
        {"UNKNOWN", true, 0, true},
        {"SCRATCH", false, 0, false},
        {"new", false, recio::kKeywordValueError, false},
        {"old", true, recio::kKeywordValueError, true},
        {"REPLACE", false, recio::kKeywordValueError, false},
        {"", false, recio::kKeywordValueError, false},
        {" OLD", true, recio::kKeywordValueError, true},
    };
    const std::string f = prefix + "Model.kif";  // case of the name kept
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.exists_before ? " existing" : " missing"));
        // The rows share one name, so the file and its backup are cleared first; removing a file
        // that is not there is no error.
        fs::remove(f);
        fs::remove(f + ".bak");
        if (c.exists_before) test::write_file(f, "x\n");
        int ios = 0;  // a caller that preset 0 must still learn of a refusal
        OPNFIL(23, prefix, "Model", ".kif", c.status, "FORMATTED", ios);
        EXPECT_EQ(ios, c.expected);
        EXPECT_EQ(recio::is_open(23), c.expected == 0);
        // Closing gives 0 even when the open was refused and the unit was never connected.
        EXPECT_EQ(CLOSEF(23), 0);
        EXPECT_EQ(fs::exists(f), c.exists_after);
    }
}

// A form word may carry a record length after an equals sign, and an empty word means FORMATTED.
// Unlike status words, lower case is accepted. The length must be a positive number that fits: 0,
// -4, 12A and 99999999999 are all refused.
TEST_F(Files, FormWordsAndRecordLengths) {
    struct Case {
        const char* form;
        int expected;
        recio::Form kind;
        int recl;
    };
    const Case cases[] = {
        {"FORMATTED", 0, recio::Form::Formatted, 0},
        {"", 0, recio::Form::Formatted, 0},
        {"UNFORMATTED=1024", 0, recio::Form::Unformatted, 1024},
        {"UNFORMATTED=65536", 0, recio::Form::Unformatted, 65536},
        {"IEEE-UNFORMATTED=2048  ", 0, recio::Form::Unformatted, 2048},
        {"unformatted", 0, recio::Form::Unformatted, 0},
        {"FORMATTED=133", 0, recio::Form::Formatted, 133},
        {"UNFORMATTED=", recio::kKeywordValueError, {}, 0},
        {"UNFORMATTED=12A", recio::kKeywordValueError, {}, 0},
        {"UNFORMATTED=0", recio::kKeywordValueError, {}, 0},
        {"UNFORMATTED=-4", recio::kKeywordValueError, {}, 0},
        {"UNFORMATTED=99999999999", recio::kKeywordValueError, {}, 0},
        {"BINARY", recio::kKeywordValueError, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        int ios = 0;
        OPNFIL(24, prefix, "F", ".DAT", "UNKNOWN", c.form, ios);
        EXPECT_EQ(ios, c.expected);
        recio::UnitInfo info;
        // A refused open must leave the unit unconnected, so inquire has to fail for it. The kind
        // and length of such rows are placeholders and are not compared.
        ASSERT_EQ(recio::inquire(24, info), c.expected == 0);
        if (c.expected == 0) {
            EXPECT_EQ(info.form, c.kind);
            EXPECT_EQ(info.recl, c.recl);
        }
        EXPECT_EQ(CLOSEF(24), 0);
    }
}

// The unit is read-only although the status word is OLD. The refused write does not move the
// position either: the next read still gets the first line.
TEST_F(Files, ReadOpensRefuseWrites) {
    test::write_file(prefix + "R.DAT", "line\n");
    int ios = -5;
    OPNRD(25, prefix, "R", ".DAT", "OLD", "FORMATTED", ios);
    ASSERT_EQ(ios, 0);
    EXPECT_EQ(recio::write_line(25, "x"), recio::kWriteToReadOnly);
    std::string line;
    EXPECT_EQ(recio::read_line(25, line), 0);
    EXPECT_EQ(line, "line");
    EXPECT_EQ(CLOSEF(25), 0);
    EXPECT_EQ(test::read_file(prefix + "R.DAT"), "line\n");
}

TEST_F(Files, LogFilesGetDatedHeadAndTail) {
    // Only the shape is checked, since the time changes with each run: the month is three
    // capitals, and two blanks part the date from the time.
    const std::regex opened(R"(%% OPENED DATE: \d\d-[A-Z]{3}-\d{4}  \d\d:\d\d:\d\d)");
    const std::regex closed(R"(%% CLOSED DATE: \d\d-[A-Z]{3}-\d{4}  \d\d:\d\d:\d\d)");
    int ios = -5;
    OPNLOG(26, prefix, "RUN", ".LOG", "NEW", ios);
    ASSERT_EQ(ios, 0);
    EXPECT_EQ(recio::write_line(26, "work"), 0);
    // The status is also an input to CLSLOG: -1 on entry asks for the closing lines, 0 closes
    // without them.
    ios = -1;
    CLSLOG(26, ios);
    EXPECT_EQ(ios, 0);
    auto lines = test::read_lines(prefix + "RUN.LOG");
    // Three head lines, one line of work and three tail lines.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "%%");
    EXPECT_TRUE(std::regex_match(lines[1], opened)) << lines[1];
    EXPECT_EQ(lines[2], "%%");
    EXPECT_EQ(lines[3], "work");
    EXPECT_EQ(lines[4], "%%");
    EXPECT_TRUE(std::regex_match(lines[5], closed)) << lines[5];
    EXPECT_EQ(lines[6], "%%");

    // APPEND adds a head; UNKNOWN and a close without -1 add nothing.
    OPNLOG(26, prefix, "RUN", ".LOG", "APPEND", ios);
    ASSERT_EQ(ios, 0);
    ios = 0;
    CLSLOG(26, ios);
    EXPECT_EQ(ios, 0);
    // The seven lines from before plus the three of the new head.
    EXPECT_EQ(test::read_lines(prefix + "RUN.LOG").size(), 10u);
    OPNLOG(26, prefix, "RUN", ".LOG", "UNKNOWN", ios);
    ASSERT_EQ(ios, 0);
    EXPECT_EQ(CLSUNI(26), 0);
    EXPECT_EQ(test::read_lines(prefix + "RUN.LOG").size(), 10u);
}

// A file size limit in a child process stands for a full disk: closing the
// log must give an error status (the limit's own), not success.
TEST_F(Files, FullDiskAtLogCloseIsReported) {
    // Runs in a child because the size limit and the ignored signal hold for a whole process and
    // would disturb later tests. Exit code 1 means that the log did not open, 2 that the close
    // gave another status.
    const int code = test::exit_code_in_child([&] {
        // By default this signal ends the process when the limit is passed; ignored, it lets the
        // write fail with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is 2000 bytes, and the loop offers 100 lines of 70 characters, at least 7000
        // bytes.
        const rlimit lim{2000, 2000};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        int ios = 0;
        OPNLOG(27, prefix, "FULL", ".LOG", "NEW", ios);
        if (ios) return 1;
        // The writes may fail as the limit is met: the unit keeps the failure
        // for the close, which is what is tested.
        for (int i = 0; i < 100; ++i) static_cast<void>(recio::write_line(27, std::string(70, 'x')));
        ios = -1;
        CLSLOG(27, ios);
        return ios == recio::kFileSizeLimit ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
}

// The joined name has 17 characters (8 + 5 + 4), so a field of 10 gets an error and blanks, never
// a shortened name that could point to another file. Trailing blanks of each part are dropped
// before joining.
TEST_F(Files, NamesAreNeverCut) {
    FixedText narrow(10), wide(40);
    EXPECT_EQ(FILNAM("D:\\DATA\\", "MODEL", ".KIF", narrow), recio::kFileNameError);
    EXPECT_TRUE(narrow.is_blank());
    EXPECT_EQ(FILNAM("D:\\DATA\\   ", "MODEL  ", ".KIF ", wide), 0);
    EXPECT_EQ(wide, "D:\\DATA\\MODEL.KIF");
    EXPECT_EQ(file_name_of("/home/me/", "Run", ".jnl"), "/home/me/Run.jnl");

    // Preset to the opposite of the expected answer, so an unset result shows.
    bool exists = true;
    FILEXI("FEM-FILES", prefix, "NONE", ".FEM", exists);
    EXPECT_FALSE(exists);
    test::write_file(prefix + "THERE.FEM", "");
    FILEXI("FEM-FILES", prefix, "THERE", ".FEM", exists);
    EXPECT_TRUE(exists);
    // A long name is tested whole, not at a cut length.
    const std::string long_name(120, 'n');
    // Creates a file whose whole path is exactly 90 characters, a shortened form of the name
    // tested next. This needs a prefix of fewer than 90 characters.
    test::write_file(prefix + long_name.substr(0, 90 - prefix.size()), "");
    FILEXI("FEM-FILES", prefix, long_name, "", exists);
    EXPECT_FALSE(exists);
    FILIDN("PUT-IDENT", "FEM-FILES", prefix, "THERE");  // accepted, does nothing
}

// The results are 0 for done, 1 for a source that cannot be found, -1 for a target in a missing
// folder and -2 for a blank name.
TEST_F(Files, Rename) {
    struct Case {
        const char* from;  // relative to the folder; "" stays blank
        const char* to;
        int expected;
        bool moved;
    };
    const Case cases[] = {
        {"a", "b", 0, true},
        {"a", "existing", 0, true},      // replaced in one step
        {"missing", "b", 1, false},
        {"a/under-a-file", "b", 1, false},
        {"a", "no-such-dir/b", -1, false},
        {"", "b", -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        test::TempDir d;
        const std::string base = d.path().string() + "/";
        test::write_file(base + "a", "A");
        test::write_file(base + "existing", "E");
        const std::string from = *c.from ? base + c.from : std::string("   ");
        const std::string to = base + c.to;
        int istat = 99;
        // The added blanks stand for padded fields and must not become part of either name.
        RENFIL(from + "  ", to + "   ", istat);
        EXPECT_EQ(istat, c.expected);
        // The content tells whether the move took place: a target that existed before holds E, not
        // A. A failed rename must leave the source as it was.
        EXPECT_EQ(fs::exists(to) && test::read_file(to) == "A", c.moved);
        if (!c.moved) {
            EXPECT_EQ(test::read_file(base + "a"), "A");
        }
    }
}

// The prefix is the folder, the user name without unsuitable characters, and four digits of the
// number, padded with zeros: 7 gives 0007. An empty folder becomes /tmp and an empty user name
// TMP.
TEST_F(Files, ScratchPrefix) {
    EXPECT_EQ(scratch_prefix_of("", "JOHN", 123456), "/tmp/JOHN3456");
    EXPECT_EQ(scratch_prefix_of("/var/tmp/", "jo hn/../x", 7), "/var/tmp/johnx0007");
    // The sum is 2147495992 and needs a 64-bit long. Less 2 to the power 31 it is 12344, which
    // gives 2344, not the 5992 of the full number.
    EXPECT_EQ(scratch_prefix_of("/scratch", "", 2147483647L + 12345L), "/scratch/TMP2344");
    EXPECT_EQ(scratch_prefix_of("/", "a_b-c", 42), "/a_b-c0042");

    // Has to be set before the first scratch_prefix call of the test, which fixes the prefix. The
    // folder is given without a final slash, and the result must still start with one after it.
    test::EnvVar tmp("TMPDIR", dir.path().string());
    const std::string kept = scratch_prefix();
    EXPECT_EQ(kept.rfind(prefix, 0), 0u) << kept;
    FixedText field(200), narrow(4);
    EXPECT_EQ(SCRPFX(field), 0);
    EXPECT_EQ(field.trimmed(), kept);
    EXPECT_EQ(SCRPFX(narrow), recio::kFileNameError);
    EXPECT_TRUE(narrow.is_blank());
    // Kept for the run: a later TMPDIR does not change it.
    test::EnvVar other("TMPDIR", "/elsewhere");
    EXPECT_EQ(scratch_prefix(), kept);
}

// A known code is right-aligned in six places before the colon, and its text is cut to the field.
// An unknown code needs 36 characters; at 35 the number is left out whole, because a cut number
// would read as a different code.
TEST_F(Files, StatusTexts) {
    struct Case {
        int code;
        std::size_t width;
        std::string text;
    };
    const Case cases[] = {
        {29, 72, "    29:FILE NOT FOUND"},
        {600, 72, "   600:ACCESS NOT ALLOWED"},
        {58, 72, "OPERATING SYSTEM MESSAGE NO.:     58"},
        {58, 36, "OPERATING SYSTEM MESSAGE NO.:     58"},
        {58, 35, "OPERATING SYSTEM MESSAGE NO.:"},
        {45, 20, "    45:KEYWORD VALUE"},
    };
    for (const Case& c : cases) {
        FixedText t(c.width, "garbage");
        IOSTXT(c.code, t);
        // Compares the full width, so that leftovers of the old content after the text are
        // noticed.
        EXPECT_EQ(t.view(), c.text + std::string(c.width - c.text.size(), ' ')) << c.code;
    }
}

// Unlike the other texts, this one is padded with null characters, which trimmed() also removes. A
// narrow field takes the first characters with no terminator.
TEST_F(Files, ErrorNumberTexts) {
    // The wording depends on the platform, so it is fetched at run time, and copied because
    // strerror may reuse its buffer.
    const std::string msg = std::strerror(ENOENT);
    FixedText wide(60), narrow(5);
    ERRTXT(ENOENT, wide);
    EXPECT_EQ(wide.view().substr(0, msg.size()), msg);
    EXPECT_EQ(wide.view().substr(msg.size()), std::string(60 - msg.size(), '\0'));
    EXPECT_EQ(wide.trimmed(), msg);
    ERRTXT(ENOENT, narrow);
    EXPECT_EQ(narrow.view(), msg.substr(0, 5));
}

}  // namespace
}  // namespace brx
