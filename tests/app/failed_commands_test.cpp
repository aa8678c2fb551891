// What a failed command leaves of the user's files, on the real program
// binary with faults injected at system calls (`strace -e inject=...`) and
// with input files cut short:
//  - OPEN NEW in place of a working file: a first write (or sync) of the new
//    file that fails leaves the old file under its own name and its .bak as
//    they were, however often it is tried again; once it succeeds, .bak is
//    the old file byte for byte. A file that is not a working file never
//    takes the place of a .bak that holds one.
//  - READ of a formatted, unformatted or multi-level interface file that is
//    cut short or whose hierarchy loops, READ of a direct-access file cut
//    short, and a MERGE whose file fails half way: the working file is byte
//    for byte as before the command (its length included: no dead space),
//    the batch run exits non-zero and says so.
//
// A test that needs strace skips with a notice when strace is missing or
// cannot trace here. Every run has the time limit of a child of a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

RunResult batch(const fs::path& dir, const std::string& commands, const RunOptions& options = {}) {
    write_file((dir / "cmds.JNL").string(), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir, {}, options);
}

// A copy of the folder FROM, with its subfolders, in TO.
void copy_files(const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// strace counts the calls for a fault (`when=`) in each process and thread
// on its own: the counts below are those of one of them, told by the pid
// that starts each line of a trace of `strace -f`.
std::string pid_of(const std::string& line) { return line.substr(0, line.find(' ')); }

// The number (from 1), among the calls of its own thread, of the first of
// the system calls CALLS that the job COMMANDS makes, run on a copy of DIR,
// on a file whose path holds NEEDLE (strace -y names each call's file); 0
// when it makes none.
int first_call_on(const fs::path& dir, const std::string& commands, const std::string& calls,
                  const std::string& needle) {
    TempDir copy;
    copy_files(dir, copy.path());
    const std::string trace = copy.file("trace.txt");
    const RunResult r = batch(copy.path(), commands, traced({"-f", "-qq", "-y", "-o", trace, "-e", "trace=" + calls}));
    EXPECT_FALSE(r.timed_out);
    std::map<std::string, int> made;
    for (const std::string& l : read_lines(trace)) {
        if (!has(l, "(") || has(l, "resumed>")) continue;
        const int n = ++made[pid_of(l)];
        if (has(l, needle)) return n;
    }
    return 0;
}

// The calls CALLS that the job COMMANDS, run on a copy of DIR, makes on its
// file FILE (named from DIR, as the program names it) in the last thread
// that made any (the file may be read ahead in a thread of its own for each
// pass over it).
int last_calls_on(const fs::path& dir, const std::string& commands, const std::string& calls,
                  const std::string& file) {
    TempDir copy;
    copy_files(dir, copy.path());
    const std::string trace = copy.file("trace.txt");
    const RunResult r = batch(copy.path(), commands,
                              traced({"-f", "-qq", "-o", trace, "-P", (fs::canonical(copy.path()) / file).string(),
                                      "-P", file, "-e", "trace=" + calls}));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::vector<std::string> pids;
    for (const std::string& l : read_lines(trace))
        if (has(l, "(") && !has(l, "resumed>")) pids.push_back(pid_of(l));
    return static_cast<int>(std::count(pids.begin(), pids.end(), pids.empty() ? std::string() : pids.back()));
}

// A model of NODES nodes in a chain of beams, with result cases 10 and 20
// and their node displacements.
std::vector<KifRec> model(int nodes, float scale = 1.0f) {
    std::vector<KifRec> m = chain_model(nodes);
    for (int c = 1; c <= 2; ++c) m.push_back({"RBLODCMB", {7, float(c), 0, 1, float(c), 1, 0}});
    for (int c = 1; c <= 2; ++c) m.push_back({"RDRESREF", {10, float(c), 1, float(10 * c), 0, 0, 1, 1, 1, 0.5f}});
    m.push_back(displacement_definition());
    m.push_back({"RVNODDIS", {-4, 2, 2, float(nodes)}});
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= nodes; ++n) m.push_back(displacements(float(c), float(n), scale * 0.001f * float(n * c)));
    return m;
}

constexpr int kNodes = 3000;

// Working files made once for the test program: WORK holds the model,
// OLDER a smaller one (an older backup).
struct Made {
    TempDir dir;
    std::string work, older;
    std::string opened;  // WORK as a session that opens it for writing leaves it
};

const Made& made() {
    static const std::unique_ptr<Made> p = [] {
        auto q = std::make_unique<Made>();
        write_kif(q->dir.file("m.KIF"), model(kNodes));
        write_kif(q->dir.file("small.KIF"), model(40, 2.0f));
        const RunResult a = batch(q->dir.path(), " OPEN KIN-DIRECT-ACCESS ' ' older NEW\n"
                                                 " READ KIF-FORMATTED ' ' small ALL\n"
                                                 " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                                 " READ KIF-FORMATTED ' ' m ALL\n");
        EXPECT_EQ(a.exit_code, 0) << a.out;
        q->work = read_file(q->dir.file("work.KIN"));
        q->older = read_file(q->dir.file("older.KIN"));
        // An open for writing brings the head up to date once; a second
        // session changes nothing more.
        TempDir o;
        write_file(o.file("work.KIN"), q->work);
        const std::string open = " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n";
        EXPECT_EQ(batch(o.path(), open).exit_code, 0);
        q->opened = read_file(o.file("work.KIN"));
        EXPECT_EQ(batch(o.path(), open).exit_code, 0);
        EXPECT_TRUE(read_file(o.file("work.KIN")) == q->opened);
        return q;
    }();
    return *p;
}

// Byte for byte, without printing megabytes on a difference.
::testing::AssertionResult same_bytes(const std::string& file, const std::string& want) {
    if (!fs::exists(file)) return ::testing::AssertionFailure() << file << " is missing";
    const std::string got = read_file(file);
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << file << ": " << got.size() << " bytes against " << want.size()
                                         << ", first difference at byte " << at;
}

const std::string kOpenNew = " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n";

// The library of disk faults (tests/support/disk_faults.cpp).
fs::path disk_faults() { return bin_dir() / "tests" / "libbrx_disk_faults.so"; }

// A run with the library of disk faults loaded and armed by ENV.
RunOptions with_disk_faults(std::vector<std::string> env) {
    RunOptions o;
    o.env = std::move(env);
    o.env.push_back("LD_PRELOAD=" + disk_faults().string());
    // The sanitizer runtime of a g++ build would have to come first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    o.env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                    "verify_asan_link_order=0");
    return o;
}

// ---- OPEN NEW in place of a working file ------------------------------------

// The first write, or the first sync, of the new file fails: the old file
// stays under its name and the backup as it was, through a retry that fails
// the same way; the OPEN NEW that then succeeds keeps the old file as the
// backup, byte for byte. A write fails as on a disk that fills at that
// moment: from then on every write of every thread fails (the library of
// disk faults; the scratch files are written by a thread of their own,
// whose calls strace would count apart); a sync, through strace.
TEST(OpenNew, AFailedFirstWriteLeavesTheFileAndItsBackupThroughAnyRetry) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is missing or may not trace here: no write can be made to fail";
    const Made& m = made();
    ASSERT_FALSE(m.work.empty());
    ASSERT_TRUE(fs::exists(disk_faults())) << disk_faults();
    struct Case {
        const char* what;
        const char* calls;
        const char* error;
        int error_number;  // the write's, through the library; 0: the sync's, through strace
    };
    const Case cases[] = {
        {"no space at the first write", "pwrite64", "ENOSPC", ENOSPC},
        {"an I/O error at the first write", "pwrite64", "EIO", EIO},
        {"an I/O error at the first sync", "fsync,fdatasync", "EIO", 0},
    };
    for (const Case& c : cases) {
        for (const bool older_backup : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (older_backup ? ", an older backup there" : ", no backup yet"));
            TempDir dir;
            write_file(dir.file("work.KIN"), m.work);
            if (older_backup) write_file(dir.file("work.KIN.bak"), m.older);
            const int n = first_call_on(dir.path(), kOpenNew, c.calls, "work.KIN");
            ASSERT_GT(n, 0) << "the OPEN NEW made no " << c.calls << " on its file";
            const RunOptions fault =
                c.error_number != 0
                    ? with_disk_faults(
                          {"BRX_FULL_AT=.work.KIN.brx-new", "BRX_FULL_ERRNO=" + std::to_string(c.error_number)})
                    : traced({"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + std::string(c.calls), "-e",
                              "inject=" + std::string(c.calls) + ":error=" + c.error +
                                  ":when=" + std::to_string(n) + "+"});
            for (const char* attempt : {"first attempt", "retry"}) {
                SCOPED_TRACE(attempt);
                const RunResult r = batch(dir.path(), kOpenNew, fault);
                ASSERT_FALSE(r.timed_out);
                EXPECT_EQ(r.exit_code, 1) << r.out;
                EXPECT_TRUE(has(r.out, "FILE NOT OPENED, STATUS= ERROR")) << r.out;
                EXPECT_TRUE(has(r.out, "THE FILE IN ITS PLACE IS LEFT AS IT WAS:")) << r.out;
                EXPECT_TRUE(same_bytes(dir.file("work.KIN"), m.work));
                if (older_backup)
                    EXPECT_TRUE(same_bytes(dir.file("work.KIN.bak"), m.older));
                else
                    EXPECT_FALSE(fs::exists(dir.file("work.KIN.bak")));
                EXPECT_FALSE(fs::exists(dir.file(".work.KIN.brx-new")));
                EXPECT_FALSE(fs::exists(dir.file(".work.KIN.brx-undo")));
            }
            const RunResult ok = batch(dir.path(), kOpenNew);
            EXPECT_EQ(ok.exit_code, 0) << ok.out;
            EXPECT_TRUE(same_bytes(dir.file("work.KIN.bak"), m.work));
            EXPECT_GT(fs::file_size(dir.file("work.KIN")), 0u);
            EXPECT_LT(fs::file_size(dir.file("work.KIN")), m.work.size());
        }
    }
}

// What OPEN NEW does with the file in its place and the backup beside it.
TEST(OpenNew, OnlyAFileThatHoldsDataTakesThePlaceOfABackupThatHoldsData) {
    const Made& m = made();
    // A working file that holds nothing but its head.
    TempDir e;
    ASSERT_EQ(batch(e.path(), kOpenNew).exit_code, 0);
    const std::string head_only = read_file(e.file("work.KIN"));
    ASSERT_FALSE(head_only.empty());
    const std::string text = "notes the user keeps under this name\n";
    struct Case {
        const char* what;
        std::string file;    // in place, before
        bool backup;         // the older working file as the backup, before
        bool opened;         // the OPEN NEW succeeds
        std::string bak;     // the backup after ("" none)
    };
    const Case cases[] = {
        {"a working file that holds data moves to the backup", m.work, true, true, m.work},
        {"an empty file left by a failure is replaced", "", true, true, m.older},
        {"a working file of its head alone is replaced", head_only, true, true, m.older},
        {"another file is not moved over a backup that holds data", text, true, false, m.older},
        {"another file becomes the backup when there is none", text, false, true, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("work.KIN"), c.file);
        if (c.backup) write_file(dir.file("work.KIN.bak"), m.older);
        const RunResult r = batch(dir.path(), kOpenNew);
        EXPECT_EQ(r.exit_code, c.opened ? 0 : 1) << r.out;
        EXPECT_TRUE(same_bytes(dir.file("work.KIN.bak"), c.bak));
        if (c.opened) {
            EXPECT_EQ(fs::file_size(dir.file("work.KIN")), head_only.size());  // a new working file
        } else {
            EXPECT_TRUE(has(r.out, "THE FILE IS NOT A WORKING FILE, AND ITS BACKUP HOLDS ONE:")) << r.out;
            EXPECT_TRUE(has(r.out, "FILE NOT OPENED, STATUS= ERROR")) << r.out;
            EXPECT_TRUE(same_bytes(dir.file("work.KIN"), c.file));
        }
        EXPECT_FALSE(fs::exists(dir.file(".work.KIN.brx-new")));
    }
}

// ---- A READ or MERGE that fails half way ------------------------------------------

const std::string kOpenOld = " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n";

// The first BYTES of FILE, as a copy cut short.
void cut(const std::string& from, const std::string& to, std::size_t bytes) {
    write_file(to, read_file(from).substr(0, bytes));
}

// READs that fail part way, after a good READ made the working file: the
// file cut short in a formatted record, in an unformatted record, the
// second first-level file of a hierarchy cut short after the first one was
// read whole, and a direct-access file cut short (refused at its open).
TEST(FailedRead, LeavesTheWorkingFileByteForByteAndFailsTheRun) {
    const Made& m = made();
    TempDir src;
    write_file(src.file("work.KIN"), m.work);
    // The unformatted form of the model, written by the program.
    ASSERT_EQ(batch(src.path(), kOpenOld + " WRITE KIU-UNFORMATTED ' ' m ALL\n").exit_code, 0);
    // A hierarchy: a top level over superelements 2 and 3 in files of their own.
    write_kif(src.file("top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                    {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                    {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                    {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}});
    write_kif(src.file("R2H2.KIF"), model(kNodes));
    write_kif(src.file("R3H3.KIF"), model(kNodes));
    const std::string kif = made().dir.file("m.KIF");
    const std::string kiu = src.file("m.KIU");

    // What a WRITE gives of the working file.
    std::string whole;
    {
        TempDir dir;
        write_file(dir.file("work.KIN"), m.work);
        ASSERT_EQ(batch(dir.path(), kOpenOld + " WRITE KIF-FORMATTED ' ' after ALL\n").exit_code, 0);
        whole = records_of(dir.file("after.KIF"));
        ASSERT_FALSE(whole.empty());
    }
    struct Case {
        const char* what;
        std::string command;
        std::function<void(const TempDir&)> files;
        const char* says;  // the failure, as the run reports it
        bool into = true;  // read into the working file (a direct-access file takes its place)
    };
    const Case cases[] = {
        {"a formatted file cut in a record", " READ KIF-FORMATTED ' ' cut ALL\n",
         [&](const TempDir& d) { cut(kif, d.file("cut.KIF"), fs::file_size(kif) * 3 / 5 + 7); },
         "Error reading from formatted results file."},
        {"an unformatted file cut in a record", " READ KIU-UNFORMATTED ' ' cut ALL\n",
         [&](const TempDir& d) { cut(kiu, d.file("cut.KIU"), fs::file_size(kiu) * 3 / 5 + 5); },
         "Error reading from unformatted results file."},
        {"the second first-level file cut in a record after the first was read", " READ KIF-FORMATTED ' ' top ALL\n",
         [&](const TempDir& d) {
             fs::copy_file(src.file("top.KIF"), d.file("top.KIF"));
             fs::copy_file(src.file("R2H2.KIF"), d.file("R2H2.KIF"));
             cut(src.file("R3H3.KIF"), d.file("R3H3.KIF"), fs::file_size(src.file("R3H3.KIF")) * 3 / 5 + 3);
         },
         "Error return from MRES73 reading a first-level file"},
        {"a hierarchy in which a superelement is its own subordinate", " READ KIF-FORMATTED ' ' loop ALL\n",
         [&](const TempDir& d) {
             write_kif(d.file("loop.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                            {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 1, 2, 0, 0, 0}},
                                            {"HIERARCH", {9, 2, 2, 1, 1, 0, 1, 1, 2}}});
         },
         "ERROR RETURN FROM GESLST"},
        {"a direct-access file cut short", " READ KIN-DIRECT-ACCESS ' ' cut\n",
         [&](const TempDir& d) { cut(d.file("work.KIN"), d.file("cut.KIN"), m.work.size() * 3 / 5 + 8); },
         "THE FILE IS SHORTER THAN ITS HEAD SAYS (CUT OR DAMAGED): cut.KIN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("work.KIN"), m.work);
        c.files(dir);
        const RunResult r = batch(dir.path(), kOpenOld + c.command + " WRITE KIF-FORMATTED ' ' after ALL\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(has(r.out, c.says)) << r.out;
        EXPECT_TRUE(has(r.out, "RUN ENDED WITH A FAILED OR REFUSED COMMAND.")) << r.out;
        EXPECT_TRUE(same_bytes(dir.file("work.KIN"), m.opened));
        EXPECT_FALSE(fs::exists(dir.file(".work.KIN.brx-undo")));
        if (!c.into) continue;
        EXPECT_TRUE(has(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND: work.KIN")) << r.out;
        // The session goes on with the model it had: the WRITE after the
        // failed READ gives it whole.
        EXPECT_TRUE(fs::exists(dir.file("after.KIF"))) << r.out;
        if (fs::exists(dir.file("after.KIF"))) {
            EXPECT_TRUE(records_of(dir.file("after.KIF")) == whole);
        }
    }
}

// A MERGE into a working file of two superelements whose second file cannot
// be opened any more in the merge pass (the check pass read it whole), after
// the first superelement was merged: the working file is byte for byte as
// before, the records merged into the first superelement included.
// An ANSYS archive of a grid of SIDE x SIDE nodes and its shells: READ
// ANSYS puts its nodes and elements in runs of records.
std::string ansys_grid(int side) {
    std::string t = "/PREP7\nET,1,181\nR,1,0.01\nMP,EX,1,2.1E11\nMP,PRXY,1,0.3\n";
    const int nodes = side * side, elements = (side - 1) * (side - 1);
    t += "NBLOCK,6,SOLID," + std::to_string(nodes) + "," + std::to_string(nodes) + "\n(3i9,6e21.13e3)\n";
    char line[200];
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            std::snprintf(line, sizeof line, "%9d%9d%9d%21.13E%21.13E%21.13E\n", j * side + i + 1, 0, 0, i * 0.1, j * 0.1, 0.0);
            t += line;
        }
    t += "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID," + std::to_string(elements) + "," + std::to_string(elements) + "\n(19i10)\n";
    for (int j = 0, e = 0; j < side - 1; ++j)
        for (int i = 0; i < side - 1; ++i) {
            const int a = j * side + i + 1;
            std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d\n", 1, 1, 1, 1,
                          0, 0, 0, 0, 4, 0, ++e, a, a + 1, a + 1 + side, a + side);
            t += line;
        }
    return t + "        -1\nFINISH\n";
}

// A READ ANSYS into a working file that holds a model, whose write of the
// working file fails (no space, an I/O error) at its first, its second or
// a middle write: the run says so and fails, and the working file is byte
// for byte as before the command.
TEST(FailedRead, AWriteFaultInAnAnsysReadLeavesTheWorkingFile) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is missing or may not trace here: no write can be made to fail";
    const Made& m = made();
    TempDir src;
    write_file(src.file("work.KIN"), m.work);
    write_file(src.file("grid.cdb"), ansys_grid(80));
    const std::string read = kOpenOld + " READ ANSYS ' ' grid 0 1\n";
    // The writes of the OPEN come first; those after them are the READ's
    // (its end, which puts its pages on the disk, among them) and the run's end.
    const int opening = last_calls_on(src.path(), kOpenOld, "pwrite64", "work.KIN");
    const int writes = last_calls_on(src.path(), read, "pwrite64", "work.KIN");
    ASSERT_GT(writes, opening + 4);
    for (const char* error : {"ENOSPC", "EIO"}) {
        for (const int n : {opening + 1, opening + 2, (opening + writes) / 2}) {
            SCOPED_TRACE(std::string(error) + " at write " + std::to_string(n) + " of " + std::to_string(writes));
            TempDir dir;
            copy_files(src.path(), dir.path());
            const std::string work = (fs::canonical(dir.path()) / "work.KIN").string();
            const RunResult r = batch(dir.path(), read,
                                      traced({"-f", "-qq", "-o", "/dev/null", "-P", work, "-P", "work.KIN", "-e",
                                              "trace=pwrite64", "-e",
                                              "inject=pwrite64:error=" + std::string(error) + ":when=" + std::to_string(n)}));
            ASSERT_FALSE(r.timed_out);
            const std::string log = read_file(dir.file("BRENDAX.MLG"));
            EXPECT_EQ(r.exit_code, 1) << log;
            EXPECT_TRUE(has(log, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND: work.KIN")) << log;
            EXPECT_TRUE(same_bytes(dir.file("work.KIN"), m.opened));
            EXPECT_FALSE(fs::exists(dir.file(".work.KIN.brx-undo")));
        }
    }
}

// The records of the formatted interface file PATH but its DATE records
// (two runs differ only there), as text.
std::string records_but_dates(const std::string& path) {
    std::string out;
    for (const std::string& line : read_lines(path))
        if (line.rfind("DATE", 0) != 0) out += line + "\n";
    return out;
}

// A READ that fails leaves the working file as it was, and the session with
// it: the data read before stay read, so that WRITE and CHANGE take them
// (the run is marked failed by the READ).
TEST(FailedRead, AFailedReadKeepsTheDataReadBefore) {
    const Made& m = made();
    TempDir src;
    write_file(src.file("work.KIN"), m.work);
    const RunResult ref = batch(src.path(), kOpenOld + " WRITE KIF-FORMATTED ' ' ref ALL\n");
    ASSERT_EQ(ref.exit_code, 0) << ref.out;
    // An ANSYS file with a node coordinate that is no number.
    std::string bad = ansys_grid(6);
    const std::size_t at = bad.find("E-01", bad.find("NBLOCK"));
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, 4, "E-0X");
    struct Case {
        const char* what;
        std::string read;
    };
    const Case cases[] = {
        {"a formatted file that is not there", " READ KIF-FORMATTED ' ' nothere ALL\n"},
        {"an unformatted file that is not there", " READ KIU-UNFORMATTED ' ' nothere ALL\n"},
        {"an ANSYS file with a number it cannot read", " READ ANSYS ' ' bad 0 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("work.KIN"), m.work);
        write_file(dir.file("bad.cdb"), bad);
        const RunResult r = batch(dir.path(), kOpenOld + c.read + " WRITE KIF-FORMATTED ' ' out ALL\n" +
                                                  " CHANGE RESULTCASE-NAME ALL 10 1 0 NEWNAME ' ' END\n");
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 1) << r.out;  // the READ failed
        EXPECT_FALSE(has(r.out, "No input data read")) << r.out;
        ASSERT_TRUE(fs::exists(dir.file("out.KIF"))) << r.out;
        EXPECT_EQ(records_but_dates(dir.file("out.KIF")), records_but_dates(src.file("ref.KIF")));
        EXPECT_TRUE(has(r.out, "RUN ENDED WITH A FAILED OR REFUSED COMMAND")) << r.out;
        EXPECT_TRUE(has(r.out, c.read.substr(1, 10))) << r.out;  // the READ is the failed command named
    }
}

// A scratch working file (no OPEN before the READ) has no side file: a READ
// whose writes to the scratch files fail (a file-size limit, a full disk;
// the failure comes out at the command's end, where the writer thread of
// the scratch files is settled) cannot put it back. It must say what the
// file holds and take its data as not read: never is the model it holds
// written out as read, nor said to be put back. The master file of the
// work arrays takes 99 index pages of 32 KB at the start (3,244,032
// bytes), the last one at 3,211,264; the limit lies inside that page, the
// last write handed to the writer thread at the start. No write of the
// start follows it, so its failure is met at the end of the first command,
// the READ, however fast the thread is. (A limit inside an earlier page
// fails at the start when the thread is stuck on it before the last page
// is handed over.)
TEST(FailedRead, AScratchWorkingFileThatCannotBePutBackIsSaidToBeSo) {
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed: no file-size limit";
    TempDir dir;
    write_kif(dir.file("model.KIF"), model(40));
    fs::create_directory(dir.file("tmp"));
    RunOptions o = through({"/usr/bin/prlimit", "--fsize=3230000"});
    o.env = {"TMPDIR=" + dir.file("tmp")};
    const RunResult r = batch(dir.path(), " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out ALL\n", o);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const std::string read_end = r.out.substr(0, r.out.find(" WRITE KIF-FORMATTED ' ' out ALL"));
    ASSERT_TRUE(has(read_end, "A write of a scratch file failed: File too large")) << r.out;
    EXPECT_FALSE(has(read_end, "WHAT IT WROTE IS PUT BACK AS IT WAS")) << r.out;
    EXPECT_TRUE(has(read_end, "THE SCRATCH WORKING FILE CANNOT BE PUT BACK")) << r.out;
    EXPECT_TRUE(has(r.out, "No input data read")) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("out.KIF"))) << r.out;
}

// ---- Start-up ------------------------------------------------------------------

// A scratch folder (TMPDIR) without room for the scratch files at the
// start: before the program stops, a message names the folder and what it
// lacks.
TEST(Startup, TooLittleScratchSpaceIsNamedWithItsFolderFirst) {
    ASSERT_TRUE(fs::exists(disk_faults())) << disk_faults();
    TempDir dir;
    fs::create_directory(dir.file("scratch"));
    const std::string folder = dir.file("scratch");
    RunOptions o = with_disk_faults({"BRX_FULL_AT=" + folder, "BRX_FULL_ERRNO=" + std::to_string(ENOSPC)});
    o.env.push_back("TMPDIR=" + folder);
    const RunResult r = batch(dir.path(), " EXIT\n", o);
    ASSERT_FALSE(r.timed_out);
    EXPECT_NE(r.exit_code, 0) << r.out;
    const std::size_t told = r.out.find("THE SCRATCH FOLDER (TMPDIR) HAS NOT ROOM ENOUGH FOR THE SCRATCH FILES");
    ASSERT_NE(told, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(folder, told), std::string::npos) << r.out;
    EXPECT_TRUE(has(r.out, "NO SPACE LEFT ON DEVICE")) << r.out;
    EXPECT_TRUE(has(r.out, "KB THERE TO START")) << r.out;
    const std::size_t stop = r.out.find("SYSTEM ERROR IN ROUTINE");
    EXPECT_TRUE(stop == std::string::npos || told < stop) << r.out;
}

// A limit on the size of the files of the run (ulimit -f) well below what
// the scratch files take at the start (the master file of the work arrays
// writes 99 pages of 32 KB; a limit inside its last page is met by the
// first command, see above): the start names the limit (not the scratch
// folder's room) and the run ends in order, with exit code 1 and no
// walkback.
TEST(Startup, AFileSizeLimitBelowTheScratchFilesIsNamedAndTheRunEndsInOrder) {
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed: no file-size limit";
    TempDir dir;
    fs::create_directory(dir.file("tmp"));
    RunOptions o = through({"/usr/bin/prlimit", "--fsize=1000000"});
    o.env = {"TMPDIR=" + dir.file("tmp")};
    const RunResult r = batch(dir.path(), " EXIT\n", o);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "THE FILE-SIZE LIMIT OF THE RUN (ulimit -f) IS 976 KB;")) << r.out;
    EXPECT_TRUE(has(r.out, "RUN ENDED BEFORE ITS FIRST COMMAND: THE FILE SYSTEM COULD NOT BE STARTED.")) << r.out;
    for (const char* not_said :
         {"HAS NOT ROOM ENOUGH", "SET TMPDIR", "SYSTEM ERROR", "WINDUP DUMMY", "%NOT IMPLEMENTED"})
        EXPECT_FALSE(has(r.out, not_said)) << not_said << "\n" << r.out;
}

// A run killed between making a scratch file and taking away its name (at
// each of the first calls that remove a name) leaves no scratch file in
// the scratch folder, and neither does the next session there.
TEST(Startup, ARunKilledAsItMakesItsScratchFilesLeavesNoneBehind) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is not installed: the run cannot be killed at a call";
    for (int when = 1; when <= 3; ++when) {
        SCOPED_TRACE("killed at unlink " + std::to_string(when));
        TempDir dir;
        fs::create_directory(dir.file("tmp"));
        RunOptions o = traced({"-f", "-qq", "-o", "/dev/null", "-e", "trace=unlink,unlinkat", "-e",
                               "inject=unlink,unlinkat:signal=SIGKILL:when=" + std::to_string(when)});
        o.env.push_back("TMPDIR=" + dir.file("tmp"));
        const RunResult r = batch(dir.path(), " OPEN KIN-DIRECT-ACCESS ' ' w NEW\n", o);
        ASSERT_FALSE(r.timed_out);
        RunOptions next;
        next.env = {"TMPDIR=" + dir.file("tmp")};
        const RunResult again = batch(dir.path(), " EXIT\n", next);
        EXPECT_EQ(again.exit_code, 0) << again.out;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.file("tmp"))) left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front() << " is left in the scratch folder\n" << r.out;
    }
}

// A READ ANSYS whose reads of the archive fail: from the first or the
// second read on (strace; the program's own thread makes both), and from
// a place in the file on, in every thread, as a bad region of a disk
// fails (the rows of a big block are read ahead in chunks, by either of
// two threads as it comes): at the start, in the node block, in the
// element block and at the end. The run names the read error and fails,
// and the working file is byte for byte as before the command.
TEST(FailedRead, AReadFaultInAnAnsysBlockFailsTheRead) {
    const Made& m = made();
    TempDir src;
    write_file(src.file("work.KIN"), m.work);
    const std::string grid = ansys_grid(120);  // 3.4 MB: chunks up to 256 KiB, two threads
    write_file(src.file("grid.cdb"), grid);
    const std::string read = kOpenOld + " READ ANSYS ' ' grid 0 1\n";
    const auto check = [&](const TempDir& dir, const RunResult& r, bool at_start) {
        ASSERT_FALSE(r.timed_out);
        const std::string log = read_file(dir.file("BRENDAX.MLG"));
        EXPECT_EQ(r.exit_code, 1) << log;
        EXPECT_TRUE(has(log, "Read error on ANSYS Neutral File")) << log;
        if (!at_start) {
            EXPECT_TRUE(has(log, "ERROR in external file READ")) << log;
        }
        EXPECT_TRUE(same_bytes(dir.file("work.KIN"), m.opened));
    };
    ASSERT_TRUE(fs::exists(disk_faults())) << disk_faults();
    const std::size_t elements = grid.find("EBLOCK");
    for (const std::size_t from : {std::size_t{0}, grid.find("NBLOCK") + 300'000, elements / 2, elements + 200,
                                   elements + (grid.size() - elements) / 2, grid.size() - 40}) {
        SCOPED_TRACE("the archive unreadable from byte " + std::to_string(from) + " of " + std::to_string(grid.size()));
        TempDir dir;
        copy_files(src.path(), dir.path());
        const RunOptions bad =
            with_disk_faults({"BRX_BAD_FILE=" + dir.file("grid.cdb"), "BRX_BAD_FROM=" + std::to_string(from)});
        check(dir, batch(dir.path(), read, bad), from == 0);
    }
    if (strace_binary().empty()) GTEST_SKIP() << "strace is missing or may not trace here: no read can be made to fail";
    for (const int n : {1, 2}) {
        SCOPED_TRACE("EIO from read " + std::to_string(n));
        TempDir dir;
        copy_files(src.path(), dir.path());
        const std::string path = (fs::canonical(dir.path()) / "grid.cdb").string();
        check(dir,
              batch(dir.path(), read,
                    traced({"-f", "-qq", "-o", "/dev/null", "-P", path, "-P", "grid.cdb", "-e", "trace=pread64", "-e",
                            "inject=pread64:error=EIO:when=" + std::to_string(n) + "+"})),
              n == 1);
    }
}

// The folder of the scratch files full (the library of disk faults fails
// every write from the first to a scratch file on, in every thread: the
// pool's sectors of a scratch file are written by a thread of their own,
// and a failure there is reported by the write after it; a scratch file
// has no name, and is known by its folder): the run says why and fails at
// its start, where the store first writes them, and never reports a READ
// done.
TEST(FullTmp, AScratchFileThatCannotBeWrittenFailsTheRunWithItsReason) {
    ASSERT_TRUE(fs::exists(disk_faults())) << disk_faults();
    for (const int error : {ENOSPC, EIO}) {
        SCOPED_TRACE("errno " + std::to_string(error));
        TempDir dir;
        write_file(dir.file("grid.cdb"), ansys_grid(60));
        fs::create_directory(dir.file("tmp"));
        RunOptions o =
            with_disk_faults({"BRX_FULL_AT=" + dir.file("tmp") + "/", "BRX_FULL_ERRNO=" + std::to_string(error)});
        o.env.push_back("TMPDIR=" + dir.file("tmp"));
        const RunResult r = batch(dir.path(), " READ ANSYS ' ' grid 0 1\n", o);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "Error detected in IOUT00")) << r.out;
        EXPECT_TRUE(has(r.out, error == ENOSPC ? "No space left on device" : "Input/output error")) << r.out;
        EXPECT_FALSE(has(r.out, "conversion successfully completed")) << r.out;
    }
}

TEST(FailedMerge, LeavesTheWorkingFileByteForByte) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is missing or may not trace here: no open can be made to fail";
    TempDir dir;
    write_kif(dir.file("top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                    {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                    {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                    {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}});
    fs::create_directories(dir.file("m"));
    for (const char* f : {"R2H2.KIF", "R3H3.KIF"}) {
        write_kif(dir.file(f), model(400));
        write_kif(dir.file(std::string("m/") + f), model(400, 3.0f));
    }
    ASSERT_EQ(batch(dir.path(), kOpenNew + " READ KIF-FORMATTED ' ' top ALL\n").exit_code, 0);
    ASSERT_EQ(batch(dir.path(), kOpenOld).exit_code, 0);
    const std::string before = read_file(dir.file("work.KIN"));
    const std::string job = kOpenOld + " MERGE KIF-FORMATTED 'm/' top ALL\n";
    // The last open of the second file is the merge pass's.
    const int opens = last_calls_on(dir.path(), job, "open,openat", "m/R3H3.KIF");
    ASSERT_GE(opens, 2) << "the second file is not opened in both passes";
    const RunResult r =
        batch(dir.path(), job,
              traced({"-f", "-qq", "-o", "/dev/null", "-P", (fs::canonical(dir.path()) / "m/R3H3.KIF").string(), "-P",
                      "m/R3H3.KIF", "-e", "trace=open,openat", "-e",
                      "inject=open,openat:error=EACCES:when=" + std::to_string(opens)}));
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "DATA RVNODDIS IS BEING MERGED.")) << r.out;  // it failed after it wrote
    EXPECT_TRUE(has(r.out, "MERGE COMMAND TERMINATED, THE WORKING FILE IS SET BACK.")) << r.out;
    EXPECT_TRUE(has(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND:")) << r.out;
    EXPECT_TRUE(same_bytes(dir.file("work.KIN"), before));
    // The same MERGE with nothing in its way merges both superelements.
    const RunResult ok = batch(dir.path(), job);
    EXPECT_EQ(ok.exit_code, 0) << ok.out;
    EXPECT_GT(fs::file_size(dir.file("work.KIN")), before.size());
}

}  // namespace
}  // namespace brx::test
