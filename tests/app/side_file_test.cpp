// The side file of a working file (.work.KIN.brx-undo) in the user's world:
// the real program, killed at an exact write with `strace -e inject=...`,
// and then what users do to the folder: a folder that lets the side file be
// neither made nor removed, a backup copied over the file, the folder
// copied, a side file cut, damaged or replaced by another file's, by
// garbage, a FIFO, a link or a folder. The file is shown before and after as
// its formatted interface file (a later session writes it), and byte for
// byte where nothing may change.
//
// What holds: a side file is played back only onto the file, and the state
// of it, that it was made for, and only whole; one that does not prove itself
// is kept with the file, and the open says what was found and what to do; no
// open waits on a FIFO; a folder where the side file cannot be made and
// removed gives the file read-only; a failed write at OPEN fails the batch run.
//
// Every run of the program (and of strace) has the time limit of a child of
// a test. A test that needs strace skips with a notice when strace is
// missing or cannot trace.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"
#include "tests/support/x_session.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kNodes = 4000;

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

struct Ran {
    bool ended = false;  // within its time limit
    int code = -1;       // the exit code; -1 when killed
    std::string out;     // standard output and error
};

// ARGS run in DIR, their output in DIR/TAG.out, waited for LIMIT at most.
Ran run_in(const fs::path& dir, std::vector<std::string> args, const std::string& tag,
           std::chrono::milliseconds limit = child_time_limit()) {
    const fs::path out = dir / (tag + ".out");
    Child child(std::move(args), dir, "", out);
    const std::optional<int> code = child.wait_for(limit, 20ms);
    child.kill();
    Ran r;
    r.ended = code.has_value();
    r.code = code.value_or(-1);
    r.out = read_file(out.string());
    return r;
}

// The program on the command input file TAG.JNL, in batch.
std::vector<std::string> program(const std::string& tag) {
    return {(bin_dir() / "app" / "brendax").string(), "-L", "/NAME=journal", "/FORCED-EXIT", "/COMMAND=" + tag};
}

// ARGS with strace before them, with the strace words SPEC. The leak check
// of the sanitizer build cannot run under a tracer: it is left out there.
std::vector<std::string> traced(std::vector<std::string> spec, const std::vector<std::string>& args) {
    std::vector<std::string> a = {"strace", "-f", "-qq", "-o", "/dev/null"};
    a.insert(a.end(), spec.begin(), spec.end());
    const char* asan = std::getenv("ASAN_OPTIONS");
    a.insert(a.end(), {"env", std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                                  "detect_leaks=0"});
    a.insert(a.end(), args.begin(), args.end());
    return a;
}

// The job COMMANDS run in DIR (under strace with SPEC when given).
Ran session(const fs::path& dir, const std::string& commands, const std::string& tag = "job",
            const std::vector<std::string>& spec = {}, std::chrono::milliseconds limit = child_time_limit()) {
    write_file((dir / (tag + ".JNL")).string(), commands);
    return run_in(dir, spec.empty() ? program(tag) : traced(spec, program(tag)), tag, limit);
}

// strace is there and may trace a child here (a container may forbid it).
bool strace_usable() {
    static const bool ok = [] {
        if (!on_path("strace")) return false;
        TempDir d;
        const Ran r = run_in(d.path(), {"strace", "-f", "-qq", "-o", "/dev/null", "true"}, "probe", 30s);
        return r.ended && r.code == 0;
    }();
    return ok;
}

constexpr const char* kNoStrace = "strace is missing or may not trace here: the faults at system calls are not tried";

// A model of NODES nodes with result cases 10 and 20 and their node
// displacements.
std::vector<KifRec> model(int nodes) {
    std::vector<KifRec> m = chain_model(nodes);
    m.push_back({"BNLOAD", {1, 0, 0, 0, 2, 6, 100, 0}});
    m.push_back({"BNLOAD", {2, 0, 0, 0, 3, 6, 50, 0}});
    for (int c = 1; c <= 2; ++c) m.push_back({"RBLODCMB", {7, float(c), 0, 1, float(c), 1, 0}});
    for (int c = 1; c <= 2; ++c) m.push_back({"RDRESREF", {10, float(c), 1, float(10 * c), 0, 0, 1, 1, 1, 0.5f}});
    m.push_back({"RVNODDIS", {-4, 2, 2, float(nodes)}});
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= nodes; ++n)
            m.push_back({"RVNODDIS", {12, float(c), float(n), 0.001f * float(n * c), 0, 0, 0, 0, 0, 0, 0, 0}});
    return m;
}

const std::string kOpen = " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n";
const std::string kChange = " CHANGE RESULTCASE-NUMBER ALL 10 1 0 30 1 0 END\n";
const std::string kCombine = " CREATE RESULT-COMBINATION 300 1 REAL 20 1 0 1.0 0.0 END END\n";

// Empty when A and B are the same, else their first lines that differ.
std::string difference(const std::string& a, const std::string& b) {
    if (a == b) return {};
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    return "at byte " + std::to_string(at) + ": [" + a.substr(from, 200) + "] against [" +
           b.substr(std::min(from, b.size()), 200) + "]";
}

// The working file DIR/work.KIN as a later session reads it: its records.
std::string state_of(const fs::path& dir) {
    const Ran r =
        session(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' state ALL\n", "dump");
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string kif = (dir / "state.KIF").string();
    if (!fs::exists(kif)) return "(NO FILE WRITTEN)\n" + r.out;
    std::string s = records_of(kif);
    fs::remove(kif);
    fs::remove(kif + ".bak");
    return s;
}

std::string side_of(const fs::path& dir, const std::string& file = "work.KIN") {
    return (dir / ("." + file + ".brx-undo")).string();
}

// The file FILE written over with BYTES in place, as `cp` does: the same inode.
void copy_over(const std::string& file, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
}

// The working file of the model, before any command and after CHANGE 10 -> 30.
struct Prepared {
    TempDir dir;
    std::string before, changed;              // as read back
    std::string before_bytes, changed_bytes;  // as stored
};

const Prepared& prepared() {
    static const std::unique_ptr<Prepared> p = [] {
        auto q = std::make_unique<Prepared>();  // made once for the test program
        write_kif(q->dir.file("m.KIF"), model(kNodes));
        const Ran made =
            session(q->dir.path(), " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' m ALL\n", "make");
        EXPECT_EQ(made.code, 0) << made.out;
        q->before_bytes = read_file(q->dir.file("work.KIN"));
        q->before = state_of(q->dir.path());
        TempDir c;
        write_file(c.file("work.KIN"), q->before_bytes);
        const Ran changed = session(c.path(), kOpen + kChange, "change");
        EXPECT_EQ(changed.code, 0) << changed.out;
        q->changed_bytes = read_file(c.file("work.KIN"));
        q->changed = state_of(c.path());
        return q;
    }();
    return *p;
}

// The writes to DIR/FILE that the job COMMANDS makes, run on a copy of DIR.
int writes_of(const fs::path& dir, const std::string& commands, const std::string& file = "work.KIN") {
    TempDir copy;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) fs::copy_file(e.path(), copy.path() / e.path().filename());
    const std::string trace = copy.file("trace.txt");
    const Ran r = session(copy.path(), commands, "count",
                          {"-o", trace, "-P", (fs::canonical(copy.path()) / file).string(), "-e", "trace=pwrite64"});
    EXPECT_EQ(r.code, 0) << r.out;
    int n = 0;
    for (const std::string& l : read_lines(trace)) n += has(l, "pwrite64(") ? 1 : 0;
    return n;
}

// The job COMMANDS run in DIR and killed (SIGKILL) at the write to DIR/FILE
// that lies FROM_END writes before the last one the whole job makes: late in
// the job's last command, before its commit.
void kill_late(const fs::path& dir, const std::string& commands, int from_end = 3,
               const std::string& file = "work.KIN") {
    const int n = writes_of(dir, commands, file) - from_end;
    ASSERT_GT(n, 2);
    const std::string target = (fs::canonical(dir) / file).string();
    const Ran r = session(
        dir, commands, "killed",
        {"-P", target, "-e", "trace=pwrite64", "-e", "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(n)});
    ASSERT_TRUE(r.ended) << r.out;
    ASSERT_NE(r.code, 0) << r.out;
    ASSERT_TRUE(fs::exists(side_of(dir, file))) << r.out;
}

// A folder with the working file of the model as it was before any command.
void fill(const TempDir& dir, const std::string& bytes = prepared().before_bytes) {
    write_file(dir.file("work.KIN"), bytes);
}

// ---- A folder where the side file cannot be made or removed ----------------

TEST(SideFile, AFolderWhereTheSideFileCannotBeMadeOrRemovedGivesTheFileReadOnly) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    struct Case {
        const char* what;
        bool killed_before;  // a run was killed in a command before
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"nothing can be removed, after a kill",
         true,
         {"-e", "trace=unlink,unlinkat", "-e", "inject=unlink,unlinkat:error=EACCES"}},
        {"nothing can be made", false, {"-e", "trace=openat", "-e", "inject=openat:error=EACCES"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        fill(dir);
        if (k.killed_before) {
            ASSERT_NO_FATAL_FAILURE(kill_late(dir.path(), kOpen + kCombine));
        }
        const fs::path folder = fs::canonical(dir.path());
        const std::string side = side_of(folder);
        // The program names them from its working folder: strace matches
        // names as they are given.
        std::vector<std::string> spec = {
            "-P", side, "-P", side + "-new", "-P", ".work.KIN.brx-undo", "-P", ".work.KIN.brx-undo-new"};
        spec.insert(spec.end(), k.calls.begin(), k.calls.end());
        const Ran r = session(dir.path(), kOpen + kChange, "readonly", spec);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        if (k.killed_before) {
            EXPECT_TRUE(has(r.out, "IT IS PUT BACK")) << r.out;
        }
        EXPECT_TRUE(has(r.out, "SO THE FILE IS OPENED READ-ONLY:")) << r.out;
        EXPECT_TRUE(has(r.out, "FOLDER:")) << r.out;
        EXPECT_TRUE(has(r.out, folder.filename().string())) << r.out;  // the folder is named
        EXPECT_EQ(fs::exists(side), k.killed_before);                  // settled, and left where it could not go
        EXPECT_EQ(difference(state_of(dir.path()), p.before), "");
        EXPECT_FALSE(fs::exists(side));
        // A folder that lets it be made and removed again: the CHANGE is
        // done, and stays done.
        const Ran again = session(dir.path(), kOpen + kChange, "again");
        EXPECT_EQ(again.code, 0) << again.out;
        EXPECT_FALSE(has(again.out, "PUT BACK")) << again.out;
        EXPECT_EQ(difference(state_of(dir.path()), p.changed), "");
        EXPECT_EQ(difference(state_of(dir.path()), p.changed), "");
    }
}

// ---- A backup copied over the file of a killed run ---------------------------

TEST(SideFile, ABackupCopiedOverTheFileOfAKilledRunIsNeverChanged) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    ASSERT_NE(p.before, p.changed);
    struct Case {
        const char* what;
        const std::string& backup;
        const std::string& state;
    };
    const Case cases[] = {
        {"an older backup of the same model", p.before_bytes, p.before},
        {"a backup of the file as the killed command found it", p.changed_bytes, p.changed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        fill(dir, p.changed_bytes);
        ASSERT_NO_FATAL_FAILURE(kill_late(dir.path(), kOpen + kCombine));
        copy_over(dir.file("work.KIN"), k.backup);
        const Ran r = session(dir.path(), kOpen, "restored");
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "DOES NOT MATCH THE FILE AS IT IS NOW")) << r.out;
        EXPECT_TRUE(has(r.out, "IF THE FILE IS THE ONE TO KEEP, REMOVE THE SIDE FILE")) << r.out;
        EXPECT_FALSE(has(r.out, "IT IS PUT BACK")) << r.out;
        EXPECT_TRUE(read_file(dir.file("work.KIN")) == k.backup) << "the bytes changed";  // not a byte changed
        EXPECT_TRUE(fs::exists(side_of(dir.path())));
        // What the message says to do: the side file removed, the backup
        // opens as it is.
        fs::remove(side_of(dir.path()));
        EXPECT_EQ(difference(state_of(dir.path()), k.state), "");
    }
}

// ---- Side files that do not prove themselves ------------------------------------

TEST(SideFile, ASideFileThatDoesNotBelongToTheFileIsKeptAndTheFileNotOpened) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    struct Case {
        const char* what;
        // Done to the folder DIR after the kill; the folder to open in.
        std::function<fs::path(const TempDir& dir, const TempDir& other)> plant;
        const char* found;
    };
    const Case cases[] = {
        {"the folder copied with its files (new inodes)",
         [](const TempDir& dir, const TempDir& other) {
             fs::copy(dir.path(), other.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
             return other.path();
         },
         "WAS MADE FOR ANOTHER FILE"},
        {"a byte of its head changed",
         [](const TempDir& dir, const TempDir&) {
             std::string s = read_file(side_of(dir.path()));
             s[21] ^= 0x10;
             write_file(side_of(dir.path()), s);
             return dir.path();
         },
         "ITS HEAD IS DAMAGED"},
        {"garbage",
         [](const TempDir& dir, const TempDir&) {
             std::mt19937 rng(37);
             std::string s(9000, '\0');
             for (char& c : s) c = static_cast<char>(rng());
             write_file(side_of(dir.path()), s);
             return dir.path();
         },
         "IT IS NOT A SIDE FILE OF THIS PROGRAM"},
        {"empty",
         [](const TempDir& dir, const TempDir&) {
             write_file(side_of(dir.path()), "");
             return dir.path();
         },
         "IT IS SHORTER THAN ITS HEAD"},
        {"the side file of another file of the folder",
         [](const TempDir& dir, const TempDir&) {
             write_file(dir.file("other.KIN"), prepared().before_bytes);
             kill_late(dir.path(), " OPEN KIN-DIRECT-ACCESS ' ' other OLD WRITE-PERMITTED\n" + kCombine, 3,
                       "other.KIN");
             fs::rename(side_of(dir.path(), "other.KIN"), side_of(dir.path()));
             return dir.path();
         },
         "WAS MADE FOR ANOTHER FILE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir, other;
        fill(dir);
        ASSERT_NO_FATAL_FAILURE(kill_late(dir.path(), kOpen + kCombine));
        const fs::path where = k.plant(dir, other);
        const std::string half = read_file((where / "work.KIN").string());
        ASSERT_NE(half, p.before_bytes);  // the file is left half written
        const std::string side = read_file(side_of(where));
        const Ran r = session(where, kOpen, "planted");
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, k.found)) << r.out;
        EXPECT_TRUE(has(r.out, "BOTH ARE KEPT AS THEY ARE AND THE FILE IS NOT OPENED:")) << r.out;
        EXPECT_TRUE(has(r.out, "FILE NOT OPENED")) << r.out;
        EXPECT_FALSE(has(r.out, "Input/output error")) << "a refusal said as an I/O error: " << r.out;
        EXPECT_TRUE(read_file((where / "work.KIN").string()) == half) << "the bytes changed";
        EXPECT_TRUE(read_file(side_of(where)) == side) << "the bytes changed";
    }
}

// ---- A side file cut or damaged ---------------------------------------------------

TEST(SideFile, ACutOrDamagedSideFileIsNotPlayedBackInPart) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> plant;
        bool put_back;
        const char* told;
    };
    const Case cases[] = {
        {"cut to half its length", [](const std::string& s) { return s.substr(0, s.size() / 2); }, false,
         "CUT SHORT AT"},
        {"a byte of a page changed",
         [](const std::string& s) {
             std::string t = s;
             t[t.size() - 1000] ^= 0x04;
             return t;
         },
         false, "DOES NOT CHECK"},
        {"a record cut by the kill after its end mark",
         [](const std::string& s) { return s + std::string(24, '\x01') + std::string(3000, 'x'); }, true,
         "IT IS PUT BACK"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        fill(dir);
        ASSERT_NO_FATAL_FAILURE(kill_late(dir.path(), kOpen + kCombine));
        const std::string half = read_file(dir.file("work.KIN"));
        const std::string side = k.plant(read_file(side_of(dir.path())));
        ASSERT_GT(side.size(), 40000u);  // many pages were saved: the kill came late
        write_file(side_of(dir.path()), side);
        const Ran r = session(dir.path(), kOpen, "cut");
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_TRUE(has(r.out, k.told)) << r.out;
        if (k.put_back) {
            EXPECT_EQ(r.code, 0) << r.out;
            EXPECT_FALSE(fs::exists(side_of(dir.path())));
            EXPECT_TRUE(read_file(dir.file("work.KIN")) == p.before_bytes) << "the bytes changed";
            EXPECT_EQ(difference(state_of(dir.path()), p.before), "");
        } else {
            EXPECT_EQ(r.code, 1) << r.out;
            EXPECT_FALSE(has(r.out, "IT IS PUT BACK")) << r.out;
            EXPECT_TRUE(read_file(dir.file("work.KIN")) == half) << "the bytes changed";
            EXPECT_TRUE(read_file(side_of(dir.path())) == side) << "the bytes changed";
        }
    }
}

// ---- Not a plain file -----------------------------------------------------------------

TEST(SideFile, ASideFileThatIsNotAPlainFileIsNamedAndTheOpenDoesNotWait) {
    const Prepared& p = prepared();
    struct Case {
        const char* what;
        std::function<void(const std::string& side)> plant;
        const char* kind;  // empty: the file opens for writing as ever
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& side) { ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0); }, "A FIFO"},
        {"a symbolic link to a side file",
         [](const std::string& side) {
             write_file(side + ".elsewhere", "BRXUNDO2");
             fs::create_symlink(side + ".elsewhere", side);
         },
         "A SYMBOLIC LINK"},
        {"a folder", [](const std::string& side) { fs::create_directory(side); }, "A FOLDER"},
        {"a FIFO under the name a side file is made under",
         [](const std::string& side) { ASSERT_EQ(::mkfifo((side + "-new").c_str(), 0600), 0); }, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        fill(dir);
        const std::string side = side_of(dir.path());
        k.plant(side);
        const Ran r = session(dir.path(), kOpen + kChange, "plain", {}, 60s);
        ASSERT_TRUE(r.ended) << "the open waited: " << r.out;
        if (*k.kind == '\0') {
            EXPECT_EQ(r.code, 0) << r.out;
            EXPECT_EQ(difference(state_of(dir.path()), p.changed), "");
            continue;
        }
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, std::string("THE SIDE FILE OF THE FILE IS ") + k.kind)) << r.out;
        EXPECT_FALSE(has(r.out, "Input/output error")) << "a refusal said as an I/O error: " << r.out;
        EXPECT_TRUE(has(r.out, ".work.KIN.brx-undo")) << r.out;
        EXPECT_FALSE(has(r.out, "COULD NOT BE PUT BACK")) << r.out;
        EXPECT_TRUE(read_file(dir.file("work.KIN")) == p.before_bytes) << "the bytes changed";
        struct stat st {};
        EXPECT_EQ(::lstat(side.c_str(), &st), 0);  // left where it is
    }
}

// ---- A kill at any step of the journal itself ------------------------------------------

// The strace words that watch the calls on the side file of DIR/work.KIN
// (and the name it is made under), or on DIR/work.KIN itself.
std::vector<std::string> watched(const fs::path& dir, bool side) {
    const fs::path folder = fs::canonical(dir);
    if (!side) return {"-P", (folder / "work.KIN").string(), "-P", "work.KIN"};
    const std::string s = side_of(folder);
    return {"-P", s, "-P", s + "-new", "-P", ".work.KIN.brx-undo", "-P", ".work.KIN.brx-undo-new"};
}

// How often the job COMMANDS in DIR makes each of the calls NAMES on what
// WATCH names (the job is run: on a folder that it may change).
std::map<std::string, int> calls_in(const fs::path& dir, const std::string& commands,
                                    const std::vector<std::string>& watch, const std::vector<std::string>& names) {
    const std::string trace = (dir / "calls.txt").string();
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ",") + n;
    std::vector<std::string> spec = {"-o", trace, "-e", "trace=" + list};
    spec.insert(spec.end(), watch.begin(), watch.end());
    const Ran r = session(dir, commands, "calls", spec);
    EXPECT_TRUE(r.ended) << r.out;
    std::map<std::string, int> n;
    for (const std::string& l : read_lines(trace))
        for (const std::string& name : names)
            if (const std::size_t at = l.find(name + "("); at != std::string::npos && (at == 0 || l[at - 1] == ' '))
                ++n[name];
    fs::remove(trace);
    return n;
}

// The job COMMANDS run in DIR and killed before its WHEN-th call NAME on
// what WATCH names.
Ran killed_at(const fs::path& dir, const std::string& commands, const std::vector<std::string>& watch,
              const std::string& name, int when) {
    std::vector<std::string> spec = {"-e", "trace=" + name, "-e",
                                     "inject=" + name + ":signal=SIGKILL:when=" + std::to_string(when)};
    spec.insert(spec.end(), watch.begin(), watch.end());
    return session(dir, commands, "killed", spec);
}

// The job COMMANDS run in DIR, its WHEN-th call fsync on what WATCH names
// failing with an I/O error (EIO).
Ran sync_failed_at(const fs::path& dir, const std::string& commands, const std::vector<std::string>& watch, int when) {
    std::vector<std::string> spec = {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=" + std::to_string(when)};
    spec.insert(spec.end(), watch.begin(), watch.end());
    return session(dir, commands, "sync", spec);
}

// A point to kill a job at: before the WHEN-th call NAME on the side file
// (SIDE) or on the file.
struct KillPoint {
    bool side;
    std::string name;
    int when;
};

std::string shown(const KillPoint& k) {
    return (k.side ? "side file: " : "file: ") + k.name + " " + std::to_string(k.when);
}

// The calls that order the side file and the file when the job COMMANDS
// runs in a folder that FILL_FOLDER makes: the side file made, written,
// synced, put in place and removed; the file written (the stamp put in and
// taken out among its writes), synced and cut. Of a call made more than six
// times, the first three and the last three (those in between repeat one
// step: a page's record and the end mark over it, then the page).
std::vector<KillPoint> kill_points(const std::function<void(const TempDir&)>& fill_folder,
                                   const std::string& commands) {
    std::vector<KillPoint> points;
    for (const bool side : {true, false}) {
        const std::vector<std::string> names =
            side ? std::vector<std::string>{"openat", "pwrite64", "fdatasync", "rename", "unlink"}
                 : std::vector<std::string>{"pwrite64", "fdatasync", "fsync", "ftruncate"};
        TempDir count;
        fill_folder(count);
        for (const auto& [name, n] : calls_in(count.path(), commands, watched(count.path(), side), names))
            for (int when = 1; when <= n; ++when)
                if (n <= 6 || when <= 3 || when > n - 3) points.push_back({side, name, when});
    }
    return points;
}

// A kill before any one of those calls of a command leaves the file as it
// was before the command or as the command left it, and the next open
// leaves no side file.
TEST(SideFile, AKillAtAnyStepOfTheJournalLeavesTheFileBeforeOrAfterTheCommand) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const std::string job = kOpen + kChange;
    const std::vector<KillPoint> points = kill_points([](const TempDir& d) { fill(d); }, job);
    ASSERT_GT(points.size(), 10u);
    for (const KillPoint& k : points) {
        SCOPED_TRACE(shown(k));
        TempDir dir;
        fill(dir);
        const Ran r = killed_at(dir.path(), job, watched(dir.path(), k.side), k.name, k.when);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_NE(r.code, 0) << r.out;
        const std::string now = state_of(dir.path());
        EXPECT_TRUE(now == p.before || now == p.changed) << difference(now, p.before) << "\n" << now.substr(0, 2000);
        EXPECT_FALSE(fs::exists(side_of(dir.path())));
        EXPECT_FALSE(fs::exists(side_of(dir.path()) + "-new"));
    }
}

// An OPEN NEW of an existing working file killed while it tries, in the
// folder, the side file of the new file it makes under a hidden name (before
// that file takes the name): the next session that uses the folder leaves
// no hidden file of it behind, and the old file is as it was.
TEST(SideFile, AnOpenNewKilledWhileItMakesItsFileLeavesNoHiddenFileBehind) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const std::string job = " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n";
    const auto watch = [](const fs::path& dir) {
        const std::string side = "..work.KIN.brx-new.brx-undo-new";
        return std::vector<std::string>{"-P", side, "-P", (fs::canonical(dir) / side).string()};
    };
    TempDir count;
    fill(count);
    const std::map<std::string, int> calls = calls_in(count.path(), job, watch(count.path()), {"openat", "unlink"});
    ASSERT_GT(calls.count("unlink"), 0u);
    for (const auto& [name, n] : calls) {
        for (int when = 1; when <= n; ++when) {
            SCOPED_TRACE(name + " " + std::to_string(when));
            TempDir dir;
            fill(dir);
            const Ran r = killed_at(dir.path(), job, watch(dir.path()), name, when);
            ASSERT_TRUE(r.ended) << r.out;
            EXPECT_NE(r.code, 0) << r.out;
            EXPECT_EQ(difference(state_of(dir.path()), p.before), "");
            for (const auto& e : fs::directory_iterator(dir.path()))
                EXPECT_FALSE(e.path().filename().string().rfind(".work.KIN.brx", 0) == 0 ||
                             e.path().filename().string().rfind("..", 0) == 0)
                    << e.path().filename();
            EXPECT_TRUE(read_file(dir.file("work.KIN")) == p.before_bytes) << "the bytes changed";
        }
    }
}

// A kill at any step of a play back (the pages put back, the file cut and
// synced, the side file settled and removed): the next open plays it back
// again or finishes it, and the file is as it was before the killed command.
TEST(SideFile, AKillWhileASideFileIsPlayedBackIsPutRightByTheNextOpen) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const std::string reopen = " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n";
    const auto killed_folder = [](const TempDir& d) {
        fill(d);
        kill_late(d.path(), kOpen + kCombine);
    };
    const std::vector<KillPoint> points = kill_points(killed_folder, reopen);
    ASSERT_GT(points.size(), 6u);
    for (const KillPoint& k : points) {
        SCOPED_TRACE(shown(k));
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(killed_folder(dir));
        const Ran r = killed_at(dir.path(), reopen, watched(dir.path(), k.side), k.name, k.when);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_EQ(difference(state_of(dir.path()), p.before), "");
        EXPECT_FALSE(fs::exists(side_of(dir.path())));
    }
}

// ---- A failed write at OPEN -----------------------------------------------------------

TEST(SideFile, AFailedFirstWriteOfOpenFailsTheBatchRun) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    // The first write, and the second (the first of the file's own pages
    // after the stamp of the command).
    for (const char* fault : {"error=ENOSPC:when=1", "error=EIO:when=1", "error=ENOSPC:when=2", "error=EIO:when=2"}) {
        SCOPED_TRACE(fault);
        TempDir dir;
        fill(dir);
        const std::string file = (fs::canonical(dir.path()) / "work.KIN").string();
        const Ran r = session(dir.path(), kOpen + " TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END\n", "full",
                              {"-P", file, "-e", "trace=pwrite64", "-e", std::string("inject=pwrite64:") + fault});
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "THE COMMAND COULD NOT WRITE ITS FILES;")) << r.out;
        EXPECT_TRUE(has(r.out, "THE WORKING FILE IT OPENED IS CLOSED AS IT WAS:")) << r.out;
        EXPECT_FALSE(has(r.out, "-7325")) << r.out;
        EXPECT_FALSE(fs::exists(side_of(dir.path())));
        EXPECT_TRUE(read_file(dir.file("work.KIN")) == p.before_bytes) << "the bytes changed";
    }
}

// ---- A half-written file without its side file --------------------------------------

// A file killed in the middle of a command holds the command's stamp in
// its head; without its side file beside it (the file copied alone to
// another folder, or the side file removed) nothing can put it back, and no
// open takes it as good: not READ-ONLY, not READ KIN-DIRECT-ACCESS. The
// working file in use stays open, and the run fails. Where the side file
// still is, the file is put back as ever.
TEST(SideFile, AHalfWrittenFileWithoutItsSideFileIsNeverOpenedAsGood) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    struct Case {
        const char* what;
        // Done to the folder DIR after the kill; the folder to open in.
        std::function<fs::path(const TempDir& dir, const TempDir& other)> plant;
    };
    const Case cases[] = {
        {"the file copied alone to another folder",
         [](const TempDir& dir, const TempDir& other) {
             fs::copy_file(dir.file("work.KIN"), other.file("work.KIN"));
             return other.path();
         }},
        {"the side file removed",
         [](const TempDir& dir, const TempDir&) {
             fs::remove(side_of(dir.path()));
             return dir.path();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir, other;
        fill(dir);
        ASSERT_NO_FATAL_FAILURE(kill_late(dir.path(), kOpen + kCombine));
        const fs::path where = k.plant(dir, other);
        const std::string half = read_file((where / "work.KIN").string());
        ASSERT_NE(half, p.before_bytes);
        write_file((where / "good.KIN").string(), p.changed_bytes);
        for (const std::string& open : {std::string(" OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n"),
                                        std::string(" READ KIN-DIRECT-ACCESS ' ' work\n")}) {
            SCOPED_TRACE(open);
            const Ran r = session(where,
                                  " OPEN KIN-DIRECT-ACCESS ' ' good OLD READ-ONLY\n" + open +
                                      " WRITE KIF-FORMATTED ' ' out ALL\n",
                                  "orphan");
            ASSERT_TRUE(r.ended) << r.out;
            EXPECT_EQ(r.code, 1) << r.out;
            EXPECT_TRUE(has(r.out, "THE FILE WAS LEFT IN THE MIDDLE OF A COMMAND BY A RUN THAT STOPPED")) << r.out;
            EXPECT_TRUE(has(r.out, ".work.KIN.brx-undo")) << r.out;  // the side file it lacks
            EXPECT_TRUE(has(r.out, "PUT BACK A BACKUP OF THE FILE")) << r.out;
            EXPECT_TRUE(read_file((where / "work.KIN").string()) == half) << "the bytes changed";
            // The working file in use stayed open: the WRITE wrote it.
            ASSERT_TRUE(fs::exists(where / "out.KIF")) << r.out;
            EXPECT_EQ(difference(records_of((where / "out.KIF").string()), p.changed), "");
            fs::remove(where / "out.KIF");
            fs::remove(where / "out.KIF.bak");
        }
    }
    // In the folder where the run stopped, with its side file, the file is
    // put back.
    TempDir dir;
    fill(dir);
    ASSERT_NO_FATAL_FAILURE(kill_late(dir.path(), kOpen + kCombine));
    EXPECT_EQ(difference(state_of(dir.path()), p.before), "");
}

// ---- A failed sync ------------------------------------------------------------------------

// The jobs of the sync tests: a result combination created and a COPY of a
// result case on the working file (their superelements saved, with the
// file's pages put on the disk, on the way) after the commands that set
// them up.
struct SyncJob {
    const char* what;
    std::string setup;         // the commands before
    std::string command;       // the command whose syncs fail
    std::string command_word;  // its words, as journaled
};

const std::string kCopySetup = " SET COPY SOURCE-FILE ' ' source END\n SET COPY RESULTCASES 20 1 0 25 1 0 END END\n";

void fill_with_source(const TempDir& dir) {
    fill(dir);
    write_file(dir.file("source.KIN"), prepared().before_bytes);
}

// The lines of JOURNAL that hold WORD, but for the messages ("%%" lines):
// the command as it was journaled, live or as a comment.
std::vector<std::string> journal_lines_of(const std::string& journal, const std::string& word) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < journal.size()) {
        const std::size_t end = journal.find('\n', at);
        const std::string line = journal.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (has(line, word) && line.rfind("%%", 0) != 0) out.push_back(line);
        at = end == std::string::npos ? journal.size() : end + 1;
    }
    return out;
}

// The moments to try among the calls OPENING + 1 to ALL: the first three
// and the last three (those in between repeat one step).
std::vector<int> moments(int opening, int all) {
    std::vector<int> w;
    for (int when = opening + 1; when <= all; ++when)
        if (all - opening <= 6 || when <= opening + 3 || when > all - 3) w.push_back(when);
    return w;
}

// A sync of the working file (fsync), or of its side file (fdatasync), that
// fails with an I/O error at any moment of a command fails the command:
// the working file is put back as it was before it, the message says what
// failed, the run ends with 1, and the command stands in the journal only
// as a comment. After a failed sync the system may have dropped pages it
// could not write: a later sync that succeeds proves nothing.
TEST(SideFile, AFailedSyncFailsTheCommandAndTheRun) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const SyncJob jobs[] = {{"CREATE", kOpen, kCombine, "CREATE RESULT-COMBINATION"},
                            {"COPY", kOpen + kCopySetup, " COPY ALL RESULTS\n", "COPY ALL"}};
    for (const SyncJob& job : jobs) {
        for (const bool side : {false, true}) {
            const std::string call = side ? "fdatasync" : "fsync";
            TempDir count;
            fill_with_source(count);
            // The syncs of the commands before come first; those after them
            // are the command's.
            const int opening = calls_in(count.path(), job.setup, watched(count.path(), side), {call})[call];
            TempDir count2;
            fill_with_source(count2);
            const int all =
                calls_in(count2.path(), job.setup + job.command, watched(count2.path(), side), {call})[call];
            ASSERT_GT(all, opening) << job.what << " " << call;
            for (const int when : moments(opening, all)) {
                SCOPED_TRACE(std::string(job.what) + ": " + call + (side ? " of the side file " : " of the file ") +
                             std::to_string(when) + " of " + std::to_string(all));
                TempDir dir;
                fill_with_source(dir);
                std::vector<std::string> spec = {"-e", "trace=" + call, "-e",
                                                 "inject=" + call + ":error=EIO:when=" + std::to_string(when)};
                const std::vector<std::string> watch = watched(dir.path(), side);
                spec.insert(spec.end(), watch.begin(), watch.end());
                const Ran r = session(dir.path(), job.setup + job.command, "sync", spec);
                ASSERT_TRUE(r.ended) << r.out;
                EXPECT_EQ(r.code, 1) << r.out;
                EXPECT_TRUE(has(r.out, "(INPUT/OUTPUT ERROR):")) << r.out;  // what failed, and on which file
                EXPECT_TRUE(has(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND")) << r.out;
                const std::string journal = read_file(dir.file("journal.JNL"));
                for (const std::string& line : journal_lines_of(journal, " " + job.command_word)) {
                    EXPECT_TRUE(has(line, "%  ABORTED:")) << line << "\n" << journal;
                }
                EXPECT_FALSE(journal_lines_of(journal, "%  ABORTED: " + job.command_word).empty()) << journal;
                EXPECT_EQ(difference(state_of(dir.path()), p.before), "");
                EXPECT_FALSE(fs::exists(side_of(dir.path())));
            }
        }
    }
}

// ---- The journal of commands that stop, and its replay --------------------------------

// The journal of a session in DIR (journal.JNL), but for its messages
// ("%%" lines), run in the folder AGAIN.
Ran replay_in(const fs::path& dir, const fs::path& again) {
    std::string journal;
    for (const std::string& line : read_lines((dir / "journal.JNL").string()))
        if (line.rfind("%%", 0) != 0) journal += line + "\n";
    return session(again, journal, "replay");
}

// The journal of a session in DIR replayed on a copy of the working file as
// it was at the session's start (BEFORE): the working file the replay
// leaves, byte for byte.
std::string replayed(const fs::path& dir, const std::string& before) {
    TempDir again;
    write_file(again.file("work.KIN"), before);
    write_file(again.file("source.KIN"), before);
    const Ran r = replay_in(dir, again.path());
    EXPECT_TRUE(r.ended) << r.out;
    return read_file(again.file("work.KIN"));
}

// The commands of JOURNAL as they stand in it, live (not comments).
std::vector<std::string> live_lines(const std::string& journal, const std::string& word) {
    std::vector<std::string> live;
    for (const std::string& line : journal_lines_of(journal, word))
        if (!has(line, "%")) live.push_back(line);
    return live;
}

// ---- The journal ahead of the commit ----------------------------------------------------------

// A kill at any step of a command's end (its buffers written, its side file
// told where its journal lines go, the journal written and put on the disk,
// the side file settled and removed, the stamp taken out): when the working
// file holds the command's change, the journal holds the command; and once
// the file is opened again (an open that puts the file back makes the
// command a comment in the journal), the journal holds the command live
// exactly when the file holds its change, and a replay of the journal gives
// the file.
TEST(SideFile, NoChangeStandsWithoutItsCommandInTheJournal) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const std::string job = kOpen + kChange;
    struct Watch {
        const char* what;
        std::function<std::vector<std::string>(const fs::path&)> names;
        std::vector<std::string> calls;
    };
    const Watch watches[] = {
        {"side file", [](const fs::path& d) { return watched(d, true); }, {"pwrite64", "fdatasync", "unlink"}},
        {"file", [](const fs::path& d) { return watched(d, false); }, {"pwrite64", "fsync"}},
        {"journal",
         [](const fs::path& d) { return std::vector<std::string>{"-P", (fs::canonical(d) / "journal.JNL").string()}; },
         {"pwrite64", "fsync"}},
    };
    int changed = 0, put_back = 0;
    for (const Watch& w : watches) {
        TempDir count;
        fill(count);
        for (const auto& [name, n] : calls_in(count.path(), job, w.names(count.path()), w.calls)) {
            // The last calls of each kind: the CHANGE's end.
            for (int when = std::max(1, n - 3); when <= n; ++when) {
                SCOPED_TRACE(std::string(w.what) + ": " + name + " " + std::to_string(when) + " of " +
                             std::to_string(n));
                TempDir dir;
                fill(dir);
                const Ran r = killed_at(dir.path(), job, w.names(dir.path()), name, when);
                ASSERT_TRUE(r.ended) << r.out;
                const std::string killed_journal = read_file(dir.file("journal.JNL"));
                const std::string now = state_of(dir.path());  // opened again: put back, or finished
                EXPECT_TRUE(now == p.before || now == p.changed) << difference(now, p.before);
                const std::string journal = read_file(dir.file("journal.JNL"));
                const std::size_t live = live_lines(journal, " CHANGE RESULTCASE-NUMBER").size();
                if (now == p.changed) {
                    ++changed;
                    EXPECT_FALSE(live_lines(killed_journal, " CHANGE RESULTCASE-NUMBER").empty())
                        << "the working file holds the CHANGE, the journal does not:\n" << killed_journal;
                    EXPECT_EQ(live, 1u) << journal;
                    continue;
                }
                ++put_back;
                EXPECT_EQ(live, 0u) << "the working file was put back, the journal holds the CHANGE as done:\n"
                                    << journal;
                EXPECT_EQ(replayed(dir.path(), p.before_bytes), read_file(dir.file("work.KIN")))
                    << "the replay gives another file\n" << journal;
            }
        }
    }
    EXPECT_GT(changed, 0) << "no kill came after the change stood";
    EXPECT_GT(put_back, 0) << "no kill came before the change stood";
}

// A sync of the journal that fails with an I/O error as a command's lines
// go on the disk ahead of its commit fails the command as a kill there
// does once the file is opened again: the working file is put back, the
// journal holds the command only as a comment, and a replay of the journal
// gives the session's file.
TEST(SideFile, AFailedSyncOfTheJournalLeavesTheCommandOnlyAsAComment) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const std::string job = kOpen + kChange;
    const auto journal_of = [](const fs::path& d) {
        return std::vector<std::string>{"-P", (fs::canonical(d) / "journal.JNL").string()};
    };
    TempDir count;
    fill(count);
    const int all = calls_in(count.path(), job, journal_of(count.path()), {"fsync"})["fsync"];
    ASSERT_GE(all, 2);  // the OPEN's and the CHANGE's
    for (int when = 1; when <= all; ++when) {
        SCOPED_TRACE("fsync " + std::to_string(when) + " of " + std::to_string(all));
        TempDir dir;
        fill(dir);
        const Ran r = sync_failed_at(dir.path(), job, journal_of(dir.path()), when);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "THE COMMAND COULD NOT BE PUT IN THE JOURNAL;")) << r.out;
        const std::string journal = read_file(dir.file("journal.JNL"));
        EXPECT_TRUE(live_lines(journal, " CHANGE RESULTCASE-NUMBER").empty()) << journal;
        EXPECT_FALSE(journal_lines_of(journal, "%  ABORTED:").empty()) << journal;
        EXPECT_EQ(difference(state_of(dir.path()), p.before), "");
        EXPECT_TRUE(replayed(dir.path(), p.before_bytes) == read_file(dir.file("work.KIN")))
            << "the replay gives another file\n"
            << journal;
    }
}

// A command that fails before its commit, after an earlier one stood
// (journaled ahead of its commit): only the failed command becomes comments;
// the one that stood stays journaled as it was done, and a replay of the
// journal gives the file the session left, byte for byte. The CHANGEs
// rename cases one by one (each a step that took effect): a CHANGE that
// fails keeps none of them live, since none of them stands.
TEST(SideFile, AFailedCommandTakesBackOnlyItsOwnLinesAndTheJournalReplays) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const std::string& first = kChange;  // 10 -> 30
    const std::string second = " CHANGE RESULTCASE-NUMBER ALL 20 1 0 40 1 0 END\n";
    TempDir count, count2;
    fill(count);
    fill(count2);
    const int opening = calls_in(count.path(), kOpen + first, watched(count.path(), false), {"fsync"})["fsync"];
    const int all = calls_in(count2.path(), kOpen + first + second, watched(count2.path(), false), {"fsync"})["fsync"];
    ASSERT_GT(all, opening);
    for (const int when : moments(opening, all)) {
        SCOPED_TRACE("fsync " + std::to_string(when) + " of " + std::to_string(all));
        TempDir dir;
        fill(dir);
        const Ran r = sync_failed_at(dir.path(), kOpen + first + second, watched(dir.path(), false), when);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        const std::string journal = read_file(dir.file("journal.JNL"));
        EXPECT_EQ(live_lines(journal, " 10 1 0 30 1 0").size(), 1u) << journal;
        EXPECT_TRUE(live_lines(journal, " 20 1 0 40 1 0").empty()) << journal;
        EXPECT_FALSE(journal_lines_of(journal, "%  ABORTED:  20 1 0 40 1 0").empty()) << journal;
        EXPECT_EQ(difference(state_of(dir.path()), prepared().changed), "");
        EXPECT_TRUE(replayed(dir.path(), prepared().before_bytes) == read_file(dir.file("work.KIN")))
            << "the replay gives another file\n" << journal;
    }
}

// A working file of shell elements with stresses at two points each, for
// result cases 10 and 20: a TRANSFORM writes new tables and gives the old
// ones back as free areas, and the records go out in chunks.
std::vector<KifRec> shell_model() {
    std::vector<KifRec> m;
    constexpr int kShells = 1500;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    for (int k = 1; k <= kShells; ++k) m.push_back({"GNODE", {float(k), float(k), 6, 0}});
    for (int k = 1; k <= kShells; ++k) m.push_back({"GCOORD", {float(k), 0.5f * float(k), 0.25f * float(k), 0}});
    for (int e = 1; e <= kShells; ++e) m.push_back({"GELMNT1", {float(e), float(e), 24, 0, 1, 2, 3, 4}});
    for (int c = 1; c <= 2; ++c) m.push_back({"RDRESREF", {7, float(c), 1, float(10 * c), 1, 0, 0}});
    m.push_back({"RDSTRESS", {9, 1, 6, 1, 2, 3, 4, 5, 6}});
    m.push_back({"RDPOINTS", {-4, 2, 1, float(kShells)}});
    for (int e = 1; e <= kShells; ++e)
        m.push_back({"RDPOINTS", {17, 1, float(e), 0, 24, 2, 20101, 0, 0, 1, 1, 0, 0, 2, 0, 1, 0}});
    m.push_back({"RVSTRESS", {-4, 2, 2, float(kShells)}});
    for (int c = 1; c <= 2; ++c)
        for (int e = 1; e <= kShells; ++e)
            m.push_back({"RVSTRESS", {17, float(c), float(e), 1, 1, 10, 20, 30, 5, 0, 0, 10, 20, 30, 5, 0, 0}});
    return m;
}

const std::string& shell_working_file() {
    static const std::string bytes = [] {
        TempDir d;
        write_kif(d.file("m.KIF"), shell_model());
        const Ran made = session(d.path(), " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' m ALL\n", "make");
        EXPECT_EQ(made.code, 0) << made.out;
        return read_file(d.file("work.KIN"));
    }();
    return bytes;
}

// BYTES of a working file with the date and the time of day that a TRANSFORM
// writes into the headers of its results blanked: a replay runs at
// another second.
std::string without_clock(std::string bytes) {
    for (const std::string mark : {"DATE:", "TIME:"})
        for (std::size_t at = bytes.find(mark); at != std::string::npos; at = bytes.find(mark, at + 1))
            for (std::size_t k = at + mark.size(); k < std::min(bytes.size(), at + mark.size() + 20); ++k) bytes[k] = ' ';
    return bytes;
}

// A command put back (its side file's first sync fails) leaves the session
// where it was: the working file opened again gets back what its opening
// held at the command's start (the free areas, what is left of the record
// chunks), so the commands after it use the same room as a replay of the
// journal, which never ran it: the session's file and the replay's are the
// same, byte for byte, and not one that grew by the room it lost.
TEST(SideFile, ACommandPutBackLosesNoRoomAndTheSessionReplaysToTheSameFile) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const std::string transform = " TRANSFORM CARTESIAN Y-AXIS X-AXIS END\n";
    const std::string steps[] = {transform, kChange, transform, " CHANGE RESULTCASE-NUMBER ALL 20 1 0 40 1 0 END\n",
                                 transform};
    std::string job = kOpen;
    for (const std::string& step : steps) job += step;
    for (const std::size_t failing : {1u, 2u, 3u}) {
        std::string before = kOpen;
        for (std::size_t i = 0; i < failing; ++i) before += steps[i];
        SCOPED_TRACE("put back: " + steps[failing]);
        TempDir count;
        write_file(count.file("work.KIN"), shell_working_file());
        const int opening = calls_in(count.path(), before, watched(count.path(), true), {"fdatasync"})["fdatasync"];
        TempDir dir;
        write_file(dir.file("work.KIN"), shell_working_file());
        std::vector<std::string> spec = {"-e", "trace=fdatasync", "-e",
                                         "inject=fdatasync:error=EIO:when=" + std::to_string(opening + 1)};
        const std::vector<std::string> watch = watched(dir.path(), true);
        spec.insert(spec.end(), watch.begin(), watch.end());
        const Ran r = session(dir.path(), job, "sync", spec);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND")) << r.out;
        const std::string session_file = without_clock(read_file(dir.file("work.KIN")));
        const std::string replay_file = without_clock(replayed(dir.path(), shell_working_file()));
        EXPECT_EQ(session_file.size(), replay_file.size());
        EXPECT_TRUE(session_file == replay_file) << "the replay gives another file\n"
                                                 << read_file(dir.file("journal.JNL"));
    }
}

// A command stopped by Ctrl-C after a step that took effect (a combination
// written) is put back whole: the journal keeps nothing of it live, and the
// commands before it as they were; the replay gives the same file. Broken
// off by the command input file after that step instead, the step stands:
// the run says so, the journal keeps the command up to it, and the replay
// gives the same file.
TEST(SideFile, ACommandStoppedAfterAStepIsJournaledAsTheFileHoldsIt) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const std::string combine =
        " CREATE RESULT-COMBINATION 300 1 REAL 20 1 0 1.0 0.0 END\n 301 1 REAL 30 1 0 2.0 0.0 END\n END\n";
    // The write of the message that says the first combination is written.
    TempDir count;
    fill(count);
    const std::string trace = count.file("writes.txt");
    const Ran counted = session(count.path(), kOpen + kChange + combine, "count",
                                {"-o", trace, "-e", "trace=write", "-P", (fs::canonical(count.path()) / "count.out").string()});
    ASSERT_EQ(counted.code, 0) << counted.out;
    int n = 0, at = 0;
    for (const std::string& l : read_lines(trace)) {
        n += has(l, "write(") ? 1 : 0;
        if (at == 0 && has(l, "WRITTEN TO")) at = n;
    }
    ASSERT_GT(at, 0);
    struct Case {
        const char* what;
        std::string job;
        std::vector<std::string> spec;  // strace words
        bool kept;                      // the first combination stands
    };
    const Case cases[] = {
        {"Ctrl-C after the first combination", kOpen + kChange + combine,
         {"-e", "trace=write", "-e", "inject=write:signal=SIGINT:when=" + std::to_string(at), "-P", "count.out"},
         false},
        {"broken off by the command input file after the first combination",
         kOpen + kChange + " CREATE RESULT-COMBINATION 300 1 REAL 20 1 0 1.0 0.0 END ..\n",
         {},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        fill(dir);
        std::vector<std::string> spec = k.spec;
        for (std::string& w : spec)
            if (w == "count.out") w = (fs::canonical(dir.path()) / "count.out").string();
        const Ran r = session(dir.path(), k.job, "count", spec);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_EQ(has(r.out, "WHAT IT DID BEFORE THE ABORT IS KEPT."), k.kept) << r.out;
        EXPECT_EQ(has(r.out, "THE COMMAND WAS STOPPED;"), !k.kept) << r.out;
        const std::string journal = read_file(dir.file("journal.JNL"));
        EXPECT_EQ(live_lines(journal, "OPEN KIN-DIRECT-ACCESS").size(), 1u) << journal;
        EXPECT_EQ(live_lines(journal, " 10 1 0 30 1 0").size(), 1u) << journal;
        EXPECT_EQ(live_lines(journal, "CREATE RESULT-COMBINATION").size(), k.kept ? 1u : 0u) << journal;
        EXPECT_EQ(difference(state_of(dir.path()), p.changed) == "", !k.kept);
        EXPECT_TRUE(replayed(dir.path(), p.before_bytes) == read_file(dir.file("work.KIN")))
            << "the replay gives another file\n" << journal;
    }
}

// ---- Ctrl-C during a commit -------------------------------------------------------------------

// The strace words that watch the journal of a session in DIR.
std::vector<std::string> the_journal(const fs::path& dir) {
    return {"-P", (fs::canonical(dir) / "journal.JNL").string(), "-P", "journal.JNL"};
}

// The job TYPED typed ahead at a terminal into the program in DIR (a
// folder made by fill), under strace with the words SPEC.
RunResult typed_at_terminal(const TempDir& dir, const std::string& typed, const std::vector<std::string>& spec) {
    fill(dir);
    RunOptions o = at_a_terminal();
    o.through = {"strace", "-f", "-qq"};
    o.through.insert(o.through.end(), spec.begin(), spec.end());
    const char* asan = std::getenv("ASAN_OPTIONS");  // no leak check under a tracer
    o.env = {std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "detect_leaks=0"};
    return run_brendax({"-L", "/NAME=journal"}, dir.path(), typed, o);
}

// How often the job TYPED at a terminal makes the call NAME on what WATCH names.
int typed_calls(const std::string& typed, const std::function<std::vector<std::string>(const fs::path&)>& watch,
                const std::string& name) {
    TempDir dir;
    const std::string trace = dir.file("calls.txt");
    std::vector<std::string> spec = {"-o", trace, "-e", "trace=" + name};
    const std::vector<std::string> w = watch(dir.path());
    spec.insert(spec.end(), w.begin(), w.end());
    const RunResult r = typed_at_terminal(dir, typed, spec);
    EXPECT_FALSE(r.timed_out) << r.out;
    int n = 0;
    for (const std::string& l : read_lines(trace)) n += has(l, name + "(") ? 1 : 0;
    return n;
}

// Ctrl-C that comes while a command typed at a terminal is put on the disk
// (its journal lines ahead of its commit, its side file marked done and
// removed), with the next command typed already: it belongs to the command
// it came during, which stands or is put back whole as the journal says,
// and never to the next one, which is run and journaled.
TEST(SideFile, ACtrlCDuringACommitBelongsToTheCommandItCameDuring) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const std::string second = " CHANGE RESULTCASE-NUMBER ALL 20 1 0 40 1 0 END\n";
    const std::string typed = kOpen + kChange + second + " EXIT\n";
    const auto side = [](const fs::path& d) { return watched(d, true); };
    const auto journal = [](const fs::path& d) { return the_journal(d); };
    struct Moment {
        const char* what;
        std::function<std::vector<std::string>(const fs::path&)> watch;
        const char* call;
        bool last;  // the CHANGE's last such call, else its first
    };
    const Moment moments[] = {
        {"the journal put on the disk ahead of the commit", journal, "fsync", false},
        {"the side file marked done", side, "fdatasync", true},
        {"the side file removed", side, "unlink", true},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        // The first CHANGE's calls follow the OPEN's.
        const int when = m.last ? typed_calls(kOpen + kChange + " EXIT\n", m.watch, m.call)
                                : typed_calls(kOpen + " EXIT\n", m.watch, m.call) + 1;
        TempDir dir;
        const std::vector<std::string> w = m.watch(dir.path());
        std::vector<std::string> spec = {"-o", "/dev/null", "-e", std::string("trace=") + m.call, "-e",
                                         std::string("inject=") + m.call + ":signal=SIGINT:when=" + std::to_string(when)};
        spec.insert(spec.end(), w.begin(), w.end());
        const RunResult r = typed_at_terminal(dir, typed, spec);
        ASSERT_FALSE(r.timed_out) << r.out;
        const std::string out = r.out + r.err;
        EXPECT_TRUE(has(out, "re-numbered to 40 1 0")) << "the command after the Ctrl-C was not run:\n" << out;
        const std::string jnl = read_file(dir.file("journal.JNL"));
        EXPECT_EQ(live_lines(jnl, "20 1 0 40 1 0").size(), 1u) << jnl;
        EXPECT_FALSE(has(out, "TERMINATED BY")) << "the EXIT typed was not taken:\n" << out;
        // The first CHANGE as the journal holds it: a replay gives the file.
        EXPECT_EQ(replayed(dir.path(), p.before_bytes), read_file(dir.file("work.KIN")))
            << "the replay gives another file\n" << jnl;
    }
}

// ---- The settings of a command put back -----------------------------------------------------

// The job SETUP + FAILING + AFTER run in a folder that FILL_FOLDER makes,
// with an I/O error at the last sync that FAILING makes of what WATCH
// names (by default the working file: its commit): the run, and the
// folder left for a look.
Ran failed_at_commit(const TempDir& dir, const std::function<void(const TempDir&)>& fill_folder,
                     const std::string& setup, const std::string& failing, const std::string& after,
                     const std::function<std::vector<std::string>(const fs::path&)>& watch =
                         [](const fs::path& d) { return watched(d, false); }) {
    TempDir count;
    fill_folder(count);
    const int last = calls_in(count.path(), setup + failing, watch(count.path()), {"fsync"})["fsync"];
    fill_folder(dir);
    std::vector<std::string> spec = {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=" + std::to_string(last)};
    const std::vector<std::string> w = watch(dir.path());
    spec.insert(spec.end(), w.begin(), w.end());
    return session(dir.path(), setup + failing + after, "failed", spec);
}

// A command put back at its commit (an I/O error at the last sync of the
// working file) leaves none of the settings it made or cleared: the COPY
// source file, the list of cases to copy (SET COPY RESULTCASES sets it,
// COPY clears it), as the journal, which holds the command as a comment,
// says. The commands after it work from the settings before it, and a
// replay of the journal gives the file the session left, byte for byte.
TEST(SideFile, ACommandPutBackAtItsCommitLeavesNoSettingBehind) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    // source.KIN holds cases 30 and 20 (the CHANGE done), other.KIN 10 and 20.
    const auto two_sources = [](const TempDir& d) {
        fill(d);
        write_file(d.file("source.KIN"), prepared().changed_bytes);
        write_file(d.file("other.KIN"), prepared().before_bytes);
    };
    const std::string source = " SET COPY SOURCE-FILE ' ' source END\n";
    struct Case {
        const char* what;
        std::string setup, failing, after;
        const char* failing_word;  // the failing command as journaled
        bool case_40;              // case 30 of the source copied to 40
    };
    const Case cases[] = {
        {"SET COPY RESULTCASES put back: the COPY after it copies nothing", kOpen + source,
         " SET COPY RESULTCASES 30 1 0 40 1 0 END END\n", " COPY ALL RESULTS\n", "COPY RESULTCASES", false},
        {"SET COPY SOURCE-FILE put back: the source before it stays", kOpen + source,
         " SET COPY SOURCE-FILE ' ' other END\n", " SET COPY RESULTCASES 30 1 0 40 1 0 END END\n COPY ALL RESULTS\n",
         "COPY SOURCE-FILE", true},
        {"COPY put back: the list it cleared is there for the next COPY",
         kOpen + source + " SET COPY RESULTCASES 30 1 0 40 1 0 END END\n", " COPY ALL RESULTS\n",
         " COPY ALL RESULTS\n", "COPY ALL", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const Ran r = failed_at_commit(dir, two_sources, k.setup, k.failing, k.after);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND")) << r.out;
        const std::string journal = read_file(dir.file("journal.JNL"));
        EXPECT_FALSE(journal_lines_of(journal, "%  ABORTED: " + std::string(k.failing_word)).empty()) << journal;
        // The session's file is the replay's.
        TempDir again;
        two_sources(again);
        const Ran re = replay_in(dir.path(), again.path());
        EXPECT_TRUE(re.ended) << re.out;
        const std::string now = state_of(dir.path());
        EXPECT_EQ(difference(state_of(again.path()), now), "") << "the replay gives another file\n" << journal;
        // Case 40 copied from the source's case 30, or no case copied.
        EXPECT_EQ(now != p.before, k.case_40) << r.out;
    }
}

// An OPEN ... NEW that cannot be journaled (the journal's sync fails) is
// put back whole: no new file stays (the file it would have replaced, and
// that file's backup, are as they were), and the session goes on with the
// working file it had: the permanent one open again with its data, or a
// new scratch one that the next READ fills. Nothing says "MRES73" or
// "CSEL73" afterwards.
TEST(SideFile, AFailedOpenNewLeavesNoNewFileAndTheSessionAsBefore) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const auto folder = [](const TempDir& d) {
        fill(d);
        write_kif(d.file("small.KIF"), model(20));
    };
    const auto with_old_w = [&folder](const TempDir& d) {
        folder(d);
        write_file(d.file("w.KIN"), prepared().changed_bytes);
        write_file(d.file("w.KIN.bak"), "an older backup\n");
    };
    const std::string open_new = " OPEN KIN-DIRECT-ACCESS ' ' w NEW\n";
    const std::string read_small = " READ KIF-FORMATTED ' ' small ALL\n";
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> fill_folder;
        std::string setup, after;
        bool w_before;  // w.KIN (and its .bak) were there
    };
    const Case cases[] = {
        {"after a READ into the scratch working file", folder, read_small,
         read_small + " WRITE KIF-FORMATTED ' ' out ALL\n", false},
        {"with a permanent working file open", folder, kOpen, " WRITE KIF-FORMATTED ' ' out ALL\n", false},
        {"over a file of that name and its backup", with_old_w, kOpen, " WRITE KIF-FORMATTED ' ' out ALL\n", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const Ran r = failed_at_commit(dir, k.fill_folder, k.setup, open_new, k.after, the_journal);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "THE WORKING FILE IT MADE IS TAKEN AWAY")) << r.out;
        EXPECT_FALSE(has(r.out, "MRES73")) << r.out;
        EXPECT_FALSE(has(r.out, "CSEL73")) << r.out;
        if (k.w_before) {
            EXPECT_TRUE(read_file(dir.file("w.KIN")) == p.changed_bytes) << "the bytes changed";
            EXPECT_EQ(read_file(dir.file("w.KIN.bak")), "an older backup\n");
        } else {
            EXPECT_FALSE(fs::exists(dir.file("w.KIN")));
            EXPECT_FALSE(fs::exists(dir.file("w.KIN.bak")));
        }
        // The WRITE after it wrote the working file the session had.
        ASSERT_TRUE(fs::exists(dir.file("out.KIF"))) << r.out;
        const std::string out = records_of(dir.file("out.KIF"));
        if (k.setup == kOpen) {
            EXPECT_EQ(difference(out, p.before), "");
        } else {
            EXPECT_NE(out, p.before);
            EXPECT_TRUE(has(out, "RVNODDIS")) << out.substr(0, 500);
        }
    }
}

// ---- Extension files under the journal -------------------------------------------------

// A working file of a small model whose maximum size (SET
// EXTENSION-WORKING-FILE) the model of kNodes nodes, read into it next, goes
// far past: that READ goes on in the extension file more.KIN2.
struct Extended {
    TempDir dir;
    std::string before, after;           // as read back
    std::string work_bytes, more_bytes;  // before the READ
};

const std::string kReadOn = kOpen + " READ KIF-FORMATTED ' ' m ALL\n";

// A folder with the working file and its extension before the READ, and the
// model to read.
void fill_extended(const TempDir& d, const Extended& e) {
    write_file(d.file("work.KIN"), e.work_bytes);
    write_file(d.file("more.KIN2"), e.more_bytes);
    fs::copy_file(e.dir.file("m.KIF"), d.file("m.KIF"));
}

const Extended& extended() {
    static const std::unique_ptr<Extended> e = [] {
        auto q = std::make_unique<Extended>();  // made once for the test program
        write_kif(q->dir.file("small.KIF"), model(20));
        write_kif(q->dir.file("m.KIF"), model(kNodes));
        const Ran made = session(q->dir.path(),
                                 " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                 " SET EXTENSION-WORKING-FILE ' ' more 200000 END\n"
                                 " READ KIF-FORMATTED ' ' small ALL\n",
                                 "make");
        EXPECT_EQ(made.code, 0) << made.out;
        q->work_bytes = read_file(q->dir.file("work.KIN"));
        q->more_bytes = read_file(q->dir.file("more.KIN2"));
        q->before = state_of(q->dir.path());
        TempDir c;
        fill_extended(c, *q);
        const Ran read = session(c.path(), kReadOn, "read");
        EXPECT_EQ(read.code, 0) << read.out;
        EXPECT_GT(fs::file_size(c.file("more.KIN2")), q->more_bytes.size() + 100000) << "the READ did not go on";
        q->after = state_of(c.path());
        return q;
    }();
    return *e;
}

// The strace words that watch the working file and its extension in DIR.
std::vector<std::string> both_files(const fs::path& dir) {
    const fs::path folder = fs::canonical(dir);
    return {"-P", (folder / "work.KIN").string(), "-P", (folder / "more.KIN2").string()};
}

// The folder as before the READ: both files byte for byte, no side file.
void expect_as_before(const TempDir& dir, const Extended& e) {
    EXPECT_TRUE(read_file(dir.file("work.KIN")) == e.work_bytes) << "the working file's bytes changed";
    EXPECT_TRUE(read_file(dir.file("more.KIN2")) == e.more_bytes) << "the extension file's bytes changed";
    EXPECT_FALSE(fs::exists(side_of(dir.path())));
    EXPECT_FALSE(fs::exists(side_of(dir.path(), "more.KIN2")));
}

// A READ that goes on into the extension file, killed at a write of either
// file: the next open finds both as before the READ, byte for byte, or the
// model read; no side file is left.
TEST(ExtensionSideFile, AKilledReadLeavesBothFilesBeforeOrAfterIt) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Extended& e = extended();
    ASSERT_NE(e.before, e.after);
    TempDir count;
    fill_extended(count, e);
    const int writes = calls_in(count.path(), kReadOn, both_files(count.path()), {"pwrite64"})["pwrite64"];
    ASSERT_GT(writes, 10);
    std::vector<int> points = moments(0, writes);
    points.push_back(writes / 2);
    bool some_before = false;
    for (const int when : points) {
        SCOPED_TRACE("pwrite64 " + std::to_string(when) + " of " + std::to_string(writes));
        TempDir dir;
        fill_extended(dir, e);
        const Ran r = killed_at(dir.path(), kReadOn, both_files(dir.path()), "pwrite64", when);
        ASSERT_TRUE(r.ended) << r.out;
        const std::string now = state_of(dir.path());
        EXPECT_TRUE(now == e.before || now == e.after) << difference(now, e.before);
        if (now == e.before) {
            some_before = true;
            expect_as_before(dir, e);
        }
        EXPECT_FALSE(fs::exists(side_of(dir.path(), "more.KIN2")));
    }
    EXPECT_TRUE(some_before);
}

// A failed sync of the extension file fails the READ and the run, and both
// files are put back as they were, byte for byte.
TEST(ExtensionSideFile, AFailedSyncOfTheExtensionFailsTheReadAndPutsBothBack) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Extended& e = extended();
    const auto watch = [](const fs::path& dir) {
        return std::vector<std::string>{"-P", (fs::canonical(dir) / "more.KIN2").string()};
    };
    TempDir count, count2;
    fill_extended(count, e);
    fill_extended(count2, e);
    const int opening = calls_in(count.path(), kOpen, watch(count.path()), {"fsync"})["fsync"];
    const int all = calls_in(count2.path(), kReadOn, watch(count2.path()), {"fsync"})["fsync"];
    ASSERT_GT(all, opening);
    for (const int when : moments(opening, all)) {
        SCOPED_TRACE("fsync " + std::to_string(when) + " of " + std::to_string(all));
        TempDir dir;
        fill_extended(dir, e);
        const Ran r = sync_failed_at(dir.path(), kReadOn, watch(dir.path()), when);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "(INPUT/OUTPUT ERROR):")) << r.out;
        EXPECT_TRUE(live_lines(read_file(dir.file("journal.JNL")), "READ KIF-FORMATTED").empty());
        expect_as_before(dir, e);
        EXPECT_EQ(difference(state_of(dir.path()), e.before), "");
    }
}

// An extension file that the working file's open would not take (missing,
// left in the middle of a command without its side file, cut, another file
// in its place) is found before the file in use is closed: the OPEN fails
// with a message that names it and what is wrong with it, the batch run
// ends with 1, the working file in use stays open
// (WRITE writes it), and neither file of the chain is changed.
TEST(ExtensionSideFile, AnExtensionFileThatCannotBeOpenedLeavesTheFileInUseOpen) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Extended& e = extended();
    const Prepared& p = prepared();
    struct Case {
        const char* what;
        std::function<void(const TempDir& dir)> plant;
        const char* told;
    };
    const Case cases[] = {
        {"the extension file moved away",
         [](const TempDir& dir) { fs::rename(dir.file("more.KIN2"), dir.file("elsewhere.KIN2")); },
         "THE WORKING FILE GOES ON IN AN EXTENSION FILE THAT IS NOT FOUND:"},
        {"a killed READ, the extension's side file removed",
         [](const TempDir& dir) {
             kill_late(dir.path(), kReadOn, 3, "more.KIN2");
             fs::remove(side_of(dir.path(), "more.KIN2"));
         },
         "THE FILE WAS LEFT IN THE MIDDLE OF A COMMAND BY A RUN THAT STOPPED"},
        {"the extension file cut",
         [](const TempDir& dir) {
             TempDir c;
             fill_extended(c, extended());
             ASSERT_EQ(session(c.path(), kReadOn, "read").code, 0);
             const std::string more = read_file(c.file("more.KIN2"));
             write_file(dir.file("work.KIN"), read_file(c.file("work.KIN")));
             write_file(dir.file("more.KIN2"), more.substr(0, more.size() / 2));
         },
         "THE EXTENSION FILE IS SHORTER THAN ITS HEAD SAYS"},
        {"a text file put in the extension file's place",
         [](const TempDir& dir) { write_file(dir.file("more.KIN2"), "not an extension file\n"); },
         "THE EXTENSION FILE IS NO FILE OF THE DATA STORE (NOT KIN): ANOTHER FILE WAS PUT"},
        {"an empty file in the extension file's place",
         [](const TempDir& dir) { write_file(dir.file("more.KIN2"), ""); },
         "THE EXTENSION FILE IS NO FILE OF THE DATA STORE (EMPTY): ANOTHER FILE WAS PUT"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        fill_extended(dir, e);
        ASSERT_NO_FATAL_FAILURE(k.plant(dir));
        const std::string work = read_file(dir.file("work.KIN"));
        const std::string more = fs::exists(dir.file("more.KIN2")) ? read_file(dir.file("more.KIN2")) : "";
        write_file(dir.file("good.KIN"), p.changed_bytes);
        const Ran r = session(dir.path(),
                              " OPEN KIN-DIRECT-ACCESS ' ' good OLD READ-ONLY\n"
                              " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                              " WRITE KIF-FORMATTED ' ' out ALL\n",
                              "missing");
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, k.told)) << r.out;
        EXPECT_FALSE(has(r.out, "A COPY OR WAS RENAMED")) << r.out;
        EXPECT_TRUE(has(r.out, "more.KIN2")) << r.out;
        ASSERT_TRUE(fs::exists(dir.file("out.KIF"))) << r.out;
        EXPECT_EQ(difference(records_of(dir.file("out.KIF")), p.changed), "");
        EXPECT_TRUE(read_file(dir.file("work.KIN")) == work) << "the working file's bytes changed";
        if (!more.empty()) {
            EXPECT_TRUE(read_file(dir.file("more.KIN2")) == more) << "the extension file's bytes changed";
        }
    }
}

// ---- A chain of files commits as one ------------------------------------------------

// A working file whose chain holds EXTENSIONS extension files (more.KIN2,
// more.KIN3, each SET EXTENSION-WORKING-FILE giving the file before a
// maximum of 200000 bytes) with a small model, and the model read next, which
// goes on to the chain's last file.
struct Chain {
    TempDir dir;
    std::vector<std::string> files;  // the working file first
    std::vector<std::string> bytes;  // each file before the READ
    std::string before, after;       // as read back
};

// A folder with the chain's files before the READ, and the model to read.
void fill_chain(const TempDir& d, const Chain& c) {
    for (std::size_t i = 0; i < c.files.size(); ++i) write_file(d.file(c.files[i]), c.bytes[i]);
    fs::copy_file(c.dir.file("m.KIF"), d.file("m.KIF"));
}

std::unique_ptr<Chain> make_chain(int extensions) {
    auto c = std::make_unique<Chain>();
    write_kif(c->dir.file("small.KIF"), model(20));
    write_kif(c->dir.file("m.KIF"), model(kNodes));
    std::string job = " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n";
    c->files = {"work.KIN"};
    for (int e = 2; e < 2 + extensions; ++e) {
        job += " SET EXTENSION-WORKING-FILE ' ' more 200000 END\n";
        c->files.push_back("more.KIN" + std::to_string(e));
    }
    const Ran made = session(c->dir.path(), job + " READ KIF-FORMATTED ' ' small ALL\n", "make");
    EXPECT_EQ(made.code, 0) << made.out;
    for (const std::string& f : c->files) c->bytes.push_back(read_file(c->dir.file(f)));
    c->before = state_of(c->dir.path());
    TempDir d;
    fill_chain(d, *c);
    const Ran read = session(d.path(), kReadOn, "read");
    EXPECT_EQ(read.code, 0) << read.out;
    EXPECT_GT(fs::file_size(d.file(c->files.back())), c->bytes.back().size() + 100000) << "the READ did not go on";
    c->after = state_of(d.path());
    return c;
}

const Chain& chain_of(int extensions) {
    static std::map<int, std::unique_ptr<Chain>> made;  // once for the test program
    std::unique_ptr<Chain>& c = made[extensions];
    if (!c) c = make_chain(extensions);
    return *c;
}

// The strace words that watch every file of the chain C in DIR and their
// side files (by the names the program gives them too).
std::vector<std::string> chain_watch(const fs::path& dir, const Chain& c) {
    const fs::path folder = fs::canonical(dir);
    std::vector<std::string> w;
    for (const std::string& f : c.files)
        for (const std::string& name : {f, "." + f + ".brx-undo"})
            w.insert(w.end(), {"-P", (folder / name).string(), "-P", name});
    return w;
}

// Whether every file of the chain C in DIR is byte for byte as before the
// READ, with no side file left: a next session has nothing to do there.
bool as_before(const TempDir& dir, const Chain& c) {
    for (std::size_t i = 0; i < c.files.size(); ++i)
        if (fs::exists(side_of(dir.path(), c.files[i])) || read_file(dir.file(c.files[i])) != c.bytes[i]) return false;
    return true;
}

// The READ that goes on to the last file of a chain of two and of three
// files, stopped at each step of its commit: a kill, or an I/O error, at
// the syncs of the files (fsync), at those that mark their side files
// prepared and settled and take the stamps out (fdatasync), and at the
// removal of the side files (unlink). Every file of the chain is found as
// before the READ, byte for byte, or as after it, never some of each; what
// the run said is what the next session finds ("LEFT AS IT WAS BEFORE THE
// COMMAND" only when the whole chain is), and the journal keeps the READ
// only when it stands. No side file is left once the chain is opened again.
TEST(ExtensionSideFile, AChainIsBeforeOrAfterACommandWhereverItsCommitIsStopped) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    for (const int extensions : {1, 2}) {
        const Chain& c = chain_of(extensions);
        ASSERT_NE(c.before, c.after);
        const int n = static_cast<int>(c.files.size());
        TempDir count;
        fill_chain(count, c);
        std::map<std::string, int> calls =
            calls_in(count.path(), kReadOn, chain_watch(count.path(), c), {"fdatasync", "fsync", "unlink"});
        // The commit's own calls, the last ones of the job.
        const std::pair<std::string, int> window[] = {{"fsync", n}, {"fdatasync", 2 * n}, {"unlink", n}};
        bool some_before = false, some_after = false;
        for (const auto& [name, last] : window) {
            ASSERT_GE(calls[name], last) << name;
            for (int when = calls[name] - last + 1; when <= calls[name]; ++when) {
                for (const bool kill : {true, false}) {
                    SCOPED_TRACE(std::to_string(n) + " files, " + (kill ? "killed at " : "EIO at ") + name + " " +
                                 std::to_string(when) + " of " + std::to_string(calls[name]));
                    TempDir dir;
                    fill_chain(dir, c);
                    std::vector<std::string> spec = {"-e", "trace=" + name, "-e",
                                                     "inject=" + name + (kill ? ":signal=SIGKILL" : ":error=EIO") +
                                                         ":when=" + std::to_string(when)};
                    const std::vector<std::string> w = chain_watch(dir.path(), c);
                    spec.insert(spec.end(), w.begin(), w.end());
                    const Ran r = session(dir.path(), kReadOn, "settle", spec);
                    ASSERT_TRUE(r.ended) << r.out;
                    EXPECT_NE(r.code, 0) << r.out;
                    const std::string now = as_before(dir, c) ? c.before : state_of(dir.path());
                    const bool before = now == c.before, after = now == c.after;
                    EXPECT_TRUE(before || after) << difference(now, c.before) << "\n" << now.substr(0, 2000);
                    some_before = some_before || before;
                    some_after = some_after || after;
                    if (before) {
                        for (std::size_t i = 0; i < c.files.size(); ++i)
                            EXPECT_TRUE(read_file(dir.file(c.files[i])) == c.bytes[i]) << c.files[i] << " changed";
                    }
                    if (!kill) {
                        EXPECT_EQ(r.code, 1) << r.out;
                        EXPECT_EQ(has(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND:"), before) << r.out;
                        EXPECT_EQ(has(r.out, "THE COMMAND'S CHANGES STAND"), after) << r.out;
                        const std::string journal = read_file(dir.file("journal.JNL"));
                        EXPECT_EQ(live_lines(journal, "READ KIF-FORMATTED").size(), after ? 1u : 0u) << journal;
                    }
                    for (const std::string& f : c.files) EXPECT_FALSE(fs::exists(side_of(dir.path(), f))) << f;
                }
            }
        }
        EXPECT_TRUE(some_before && some_after);
    }
}

// The commit of a READ that went on into the extension file meets an I/O
// error where it settles the working file's side file: the READ is put
// back in both files and says so; a later command of the same run (a
// CHANGE) stands, and the next session opens the chain, exit 0, with every
// result record: what a replay of the run's journal gives.
TEST(ExtensionSideFile, AFailedSettleAndALaterCommandLoseNoRecord) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Chain& c = chain_of(1);
    TempDir count;
    fill_chain(count, c);
    const std::vector<std::string> side = {"-P", side_of(fs::canonical(count.path()))};
    const int settle = calls_in(count.path(), kReadOn, side, {"fdatasync"})["fdatasync"];
    ASSERT_GT(settle, 2);
    TempDir dir, expected;
    fill_chain(dir, c);
    fill_chain(expected, c);
    const Ran r = session(dir.path(), kReadOn + kChange, "settle",
                          {"-P", side_of(fs::canonical(dir.path())), "-e", "trace=fdatasync", "-e",
                           "inject=fdatasync:error=EIO:when=" + std::to_string(settle)});
    ASSERT_TRUE(r.ended) << r.out;
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND:")) << r.out;
    const std::string journal = read_file(dir.file("journal.JNL"));
    EXPECT_TRUE(live_lines(journal, "READ KIF-FORMATTED").empty()) << journal;
    EXPECT_EQ(live_lines(journal, " 10 1 0 30 1 0").size(), 1u) << journal;
    ASSERT_EQ(session(expected.path(), kOpen + kChange, "change").code, 0);
    const std::string want = state_of(expected.path());
    ASSERT_TRUE(has(want, "RVNODDIS"));
    EXPECT_EQ(difference(state_of(dir.path()), want), "");
}

// SET EXTENSION-WORKING-FILE that does not stand (an I/O error at any sync
// of its commit, or a kill at one) leaves no extension file: the one it
// made is removed with its side file, and the working file is as before,
// byte for byte; one that stands leaves a chain that opens. (The new file is
// made under a hidden name and linked to its own: its descriptor keeps the
// hidden name, so every sync of the run is tried, not only its own.)
TEST(ExtensionSideFile, ASetThatDoesNotStandLeavesNoExtensionFile) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const std::string set = " SET EXTENSION-WORKING-FILE ' ' more 200000 END\n";
    bool some_made = false;
    for (const std::string name : {"fsync", "fdatasync"}) {
        TempDir count, count2;
        fill(count);
        fill(count2);
        const int opening = calls_in(count.path(), kOpen, {}, {name})[name];
        const int all = calls_in(count2.path(), kOpen + set, {}, {name})[name];
        ASSERT_GT(all, opening);
        for (const int when : moments(opening, all)) {
            for (const bool kill : {false, true}) {
                SCOPED_TRACE(std::string(kill ? "killed at " : "EIO at ") + name + " " + std::to_string(when) +
                             " of " + std::to_string(all));
                TempDir dir;
                fill(dir);
                const Ran r = session(
                    dir.path(), kOpen + set, "set",
                    {"-e", "trace=" + name, "-e",
                     "inject=" + name + (kill ? ":signal=SIGKILL" : ":error=EIO") + ":when=" + std::to_string(when)});
                ASSERT_TRUE(r.ended) << r.out;
                const bool made_here = fs::exists(dir.file("more.KIN2"));
                // A sync that fails where nothing depends on it (of the
                // folder, at the end of the run) fails nothing.
                EXPECT_TRUE(r.code != 0 || made_here) << r.out;
                // The next session finds the model, with the chain at one moment.
                if (made_here || fs::exists(side_of(dir.path())) || read_file(dir.file("work.KIN")) != p.before_bytes) {
                    EXPECT_EQ(difference(state_of(dir.path()), p.before), "");
                }
                const bool made = fs::exists(dir.file("more.KIN2"));
                some_made = some_made || made;
                if (!made) {
                    EXPECT_TRUE(read_file(dir.file("work.KIN")) == p.before_bytes) << "the bytes changed";
                }
                if (!kill && has(r.out, "EXTENSION WORKING FILE OPENED.")) {
                    EXPECT_EQ(made, !has(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND")) << r.out;
                }
                if (made) {
                    EXPECT_FALSE(read_file(dir.file("work.KIN")) == p.before_bytes) << "an extension file no chain names";
                }
                EXPECT_FALSE(fs::exists(side_of(dir.path(), "more.KIN2")));
                EXPECT_FALSE(fs::exists(side_of(dir.path())));
            }
        }
    }
    EXPECT_TRUE(some_made);
}

// How often the job COMMANDS in DIR makes each of the calls NAMES before
// its first call FIRST, and in all (the job is run: on a folder it may change).
std::map<std::string, std::pair<int, int>> calls_around(const fs::path& dir, const std::string& commands,
                                                        const std::string& first,
                                                        const std::vector<std::string>& names) {
    const std::string trace = (dir / "calls.txt").string();
    std::string list = first;
    for (const std::string& n : names) list += "," + n;
    const Ran r = session(dir, commands, "calls", {"-o", trace, "-e", "trace=" + list});
    EXPECT_TRUE(r.ended) << r.out;
    const auto made = [](const std::string& l, const std::string& name) {
        const std::size_t at = l.find(name + "(");
        return at != std::string::npos && (at == 0 || l[at - 1] == ' ');
    };
    std::map<std::string, std::pair<int, int>> n;
    bool met = false;
    for (const std::string& l : read_lines(trace)) {
        met = met || made(l, first);
        for (const std::string& name : names)
            if (made(l, name)) {
                n[name].first += met ? 0 : 1;
                ++n[name].second;
            }
    }
    fs::remove(trace);
    return n;
}

// SET EXTENSION-WORKING-FILE killed at any step from the moment its new
// extension file takes its name (link(2)) to the end of the run: the next
// open finds the chain as before the SET (the working file byte for byte,
// the extension file the SET made removed, and the SET no command of the
// journal) or as after it (the working file names an extension file that
// has its head), and opens it; never a working file that names an
// extension file not yet written, refused for ever as another file put in
// its place. (Of the writes, which repeat one step, the first and the last
// three.)
TEST(ExtensionSideFile, ASetKilledOnceItsExtensionFileHasItsNameLeavesTheChainBeforeOrAfterIt) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    struct Small {
        std::string bytes, records;  // the working file of a small model
    };
    static const Small p = [] {
        TempDir d;
        write_kif(d.file("m.KIF"), model(20));
        const Ran made = session(d.path(), " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' m ALL\n", "make");
        EXPECT_EQ(made.code, 0) << made.out;
        return Small{read_file(d.file("work.KIN")), state_of(d.path())};
    }();
    const auto fill = [](const TempDir& d) { write_file(d.file("work.KIN"), p.bytes); };
    const std::string job = kOpen + " SET EXTENSION-WORKING-FILE ' ' more 200000 END\n";
    TempDir count;
    fill(count);
    const std::map<std::string, std::pair<int, int>> calls =
        calls_around(count.path(), job, "link", {"openat", "pwrite64", "fsync", "fdatasync", "rename", "unlink"});
    bool some_before = false, some_after = false;
    for (const auto& [name, n] : calls) {
        const auto [linked, all] = n;
        ASSERT_GT(all, linked) << name;
        for (int when = linked + 1; when <= all; ++when) {
            if (name == "pwrite64" && when > linked + 3 && when <= all - 3) continue;
            SCOPED_TRACE(name + " " + std::to_string(when) + " of " + std::to_string(all));
            TempDir dir;
            fill(dir);
            const Ran r = killed_at(dir.path(), job, {}, name, when);
            ASSERT_TRUE(r.ended) << r.out;
            const Ran again = session(dir.path(), kOpen + " WRITE KIF-FORMATTED ' ' state ALL\n", "again");
            ASSERT_TRUE(again.ended) << again.out;
            EXPECT_EQ(again.code, 0) << again.out;
            EXPECT_FALSE(has(again.out, "ANOTHER FILE WAS PUT")) << again.out;
            ASSERT_TRUE(fs::exists(dir.file("state.KIF"))) << again.out;
            EXPECT_EQ(difference(records_of(dir.file("state.KIF")), p.records), "");
            const bool made = fs::exists(dir.file("more.KIN2"));
            some_before = some_before || !made;
            some_after = some_after || made;
            if (made) {
                EXPECT_GT(fs::file_size(dir.file("more.KIN2")), 0u);
            } else {
                EXPECT_TRUE(read_file(dir.file("work.KIN")) == p.bytes) << "the bytes changed";
            }
            const std::string journal = read_file(dir.file("journal.JNL"));
            EXPECT_EQ(live_lines(journal, "EXTENSION-WORKING-FILE").size(), made ? 1u : 0u) << journal;
            EXPECT_FALSE(fs::exists(side_of(dir.path())));
            EXPECT_FALSE(fs::exists(side_of(dir.path(), "more.KIN2")));
        }
    }
    EXPECT_TRUE(some_before && some_after);
}

// The bytes of a data file with the words of its chain mark that a replay
// makes anew set to 0: the identity (a random one for each chain) in its
// records "EXTEND" and "CHAINID", and the places of its files in "CHAINID"
// (devices, inodes and the path of the working file).
std::string without_chain_marks(std::string bytes) {
    const auto word = [&bytes](std::size_t k) {
        std::int32_t v = 0;
        std::memcpy(&v, bytes.data() + 4 * k, 4);
        return v;
    };
    const auto zero = [&bytes](std::size_t k) { std::memset(bytes.data() + 4 * k, 0, 4); };
    std::size_t at = 0;
    while (4 * (at + 4) <= std::min<std::size_t>(bytes.size(), 8192) && word(at) == 8 * 256 + 3 && word(at + 3) >= 1) {
        const std::string name = bytes.substr(4 * (at + 1), 8);
        const auto l = static_cast<std::size_t>(word(at + 3));
        if (name == "EXTEND  " && l > 2) zero(at + 3 + 2);
        if (name == "CHAINID " && l > 1) {
            zero(at + 3 + 1);
            const auto name_words = static_cast<std::size_t>(word(at + 3 + 5) % 256);
            if (word(at + 3 + 3) == 1)
                for (std::size_t k = 5 + name_words; k < 15 + name_words && k < l; ++k) zero(at + 3 + k);
        }
        at += 3 + l;
    }
    return bytes;
}

// SET broken off at its menu after it gave the working file an extension
// file: the extension stands (the working file's head names it), so the
// journal keeps the sub-command, and a replay of the journal makes both
// files byte for byte as the session left them, but for the chain's mark
// (random) and the places of its files.
TEST(ExtensionSideFile, ASetBrokenOffAfterTheExtensionIsJournaledWithIt) {
    TempDir dir, again;
    const Ran r = session(dir.path(),
                          " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                          " SET EXTENSION-WORKING-FILE ' ' more 200000 ..\n",
                          "set");
    ASSERT_TRUE(r.ended) << r.out;
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "EXTENSION WORKING FILE OPENED.")) << r.out;
    EXPECT_TRUE(has(r.out, "WHAT IT DID BEFORE THE ABORT IS KEPT.")) << r.out;
    const std::string journal = read_file(dir.file("journal.JNL"));
    EXPECT_EQ(live_lines(journal, "EXTENSION-WORKING-FILE").size(), 1u) << journal;
    const Ran re = replay_in(dir.path(), again.path());
    EXPECT_EQ(re.code, 0) << re.out;
    for (const char* file : {"work.KIN", "more.KIN2"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::exists(again.file(file)));
        EXPECT_TRUE(without_chain_marks(read_file(again.file(file))) == without_chain_marks(read_file(dir.file(file))))
            << "the replay gives another file";
    }
}

// A command put back in a chain that goes on in its extension file (the
// first sync of a side file of it fails: a CHANGE, a TRANSFORM) leaves the
// session where it was: the chain opened again gets back what its opening
// held at the command's start (the free areas, kept in the working file's
// account for the whole chain, and what is left of the record chunks), so
// the commands after it use the same room in the extension file as a
// replay of the journal, which never ran it: the session's files and the
// replay's are the same, byte for byte, but for the chain's mark and the
// clock, and not an extension file that grew by the room it lost.
TEST(ExtensionSideFile, ACommandPutBackInAChainLosesNoRoomAndTheSessionReplaysToTheSameFiles) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    // The shell model read into a working file of at most 200000 bytes:
    // its results, and what the commands below write, are in more.KIN2.
    // (Its folder stays while the test program runs: no file copied from
    // it may take the inode of a file of the chain, which its mark names.)
    const std::vector<std::string> files = {"work.KIN", "more.KIN2"};
    struct Made {
        TempDir dir;
        std::vector<std::string> bytes;
    };
    static const std::unique_ptr<Made> made = [&files] {
        auto m = std::make_unique<Made>();
        write_kif(m->dir.file("m.KIF"), shell_model());
        const Ran r = session(m->dir.path(),
                              " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                              " SET EXTENSION-WORKING-FILE ' ' more 200000 END\n"
                              " READ KIF-FORMATTED ' ' m ALL\n",
                              "make");
        EXPECT_EQ(r.code, 0) << r.out;
        for (const std::string& f : files) m->bytes.push_back(read_file(m->dir.file(f)));
        return m;
    }();
    const std::vector<std::string>& start = made->bytes;
    ASSERT_GT(start[1].size(), 200000u) << "the READ did not go on in the extension file";
    const auto fill_start = [&files, &start](const TempDir& d) {
        for (std::size_t i = 0; i < files.size(); ++i) write_file(d.file(files[i]), start[i]);
    };
    const auto sides = [&files](const fs::path& d) {
        std::vector<std::string> w;
        for (const std::string& f : files) w.insert(w.end(), {"-P", side_of(fs::canonical(d), f)});
        return w;
    };
    const auto files_of = [&files](const fs::path& d) {
        std::vector<std::string> b;
        for (const std::string& f : files) b.push_back(without_clock(without_chain_marks(read_file((d / f).string()))));
        return b;
    };
    const std::string transform = " TRANSFORM CARTESIAN Y-AXIS X-AXIS END\n";
    const std::string steps[] = {transform, kChange, transform, " CHANGE RESULTCASE-NUMBER ALL 20 1 0 40 1 0 END\n",
                                 transform};
    std::string job = kOpen;
    for (const std::string& step : steps) job += step;
    for (const std::size_t failing : {1u, 2u}) {
        std::string before = kOpen;
        for (std::size_t i = 0; i < failing; ++i) before += steps[i];
        SCOPED_TRACE("put back: " + steps[failing]);
        TempDir count;
        fill_start(count);
        const int opening = calls_in(count.path(), before, sides(count.path()), {"fdatasync"})["fdatasync"];
        TempDir dir;
        fill_start(dir);
        std::vector<std::string> spec = {"-e", "trace=fdatasync", "-e",
                                         "inject=fdatasync:error=EIO:when=" + std::to_string(opening + 1)};
        const std::vector<std::string> watch = sides(dir.path());
        spec.insert(spec.end(), watch.begin(), watch.end());
        const Ran r = session(dir.path(), job, "sync", spec);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND")) << r.out;
        TempDir again;
        fill_start(again);
        const Ran re = replay_in(dir.path(), again.path());
        ASSERT_TRUE(re.ended) << re.out;
        EXPECT_EQ(re.code, 0) << re.out;
        const std::vector<std::string> session_files = files_of(dir.path()), replay_files = files_of(again.path());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(session_files[i].size(), replay_files[i].size()) << files[i];
            EXPECT_TRUE(session_files[i] == replay_files[i]) << files[i] << ": the replay gives another file\n"
                                                             << read_file(dir.file("journal.JNL"));
        }
    }
}

// ---- A chain whose folder was moved ------------------------------------------------------

// The working file of the model going on in an extension file (more.KIN2)
// past 200000 bytes, and the model as read back before and after kChange.
// (Its folder stays while the test program runs: no file copied from it may
// take the inode of a file of the chain, which its mark names.)
struct PreparedChain {
    TempDir dir;
    std::string work, more;
    std::string before, changed;
};

const PreparedChain& prepared_chain() {
    static const std::unique_ptr<PreparedChain> p = [] {
        auto q = std::make_unique<PreparedChain>();
        write_kif(q->dir.file("m.KIF"), model(kNodes));
        const Ran made = session(q->dir.path(),
                                 " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                 " SET EXTENSION-WORKING-FILE ' ' more 200000 END\n"
                                 " READ KIF-FORMATTED ' ' m ALL\n",
                                 "make");
        EXPECT_EQ(made.code, 0) << made.out;
        q->work = read_file(q->dir.file("work.KIN"));
        q->more = read_file(q->dir.file("more.KIN2"));
        TempDir b, c;
        for (const TempDir* d : {&b, &c}) {
            write_file(d->file("work.KIN"), q->work);
            write_file(d->file("more.KIN2"), q->more);
        }
        q->before = state_of(b.path());
        const Ran changed = session(c.path(), kOpen + kChange, "change");
        EXPECT_EQ(changed.code, 0) << changed.out;
        q->changed = state_of(c.path());
        return q;
    }();
    return *p;
}

void fill_chain(const fs::path& dir) {
    write_file((dir / "work.KIN").string(), prepared_chain().work);
    write_file((dir / "more.KIN2").string(), prepared_chain().more);
}

// The strace words that watch FILE in DIR (and the name its side file is
// made under).
std::vector<std::string> watching(const fs::path& dir, const std::string& file) {
    const std::string f = (fs::canonical(dir) / file).string();
    return {"-P", f, "-P", f + "-new"};
}

// A run killed in the commit of a command that writes a working file and
// its extension file (before the working file's side file is marked
// settled, and after), and the folder then moved (mv): where it is now it
// is the same chain. Its first open brings both files to one moment (put
// back, or standing, as the working file's side file decides), leaves no
// side file, and the journal, moved with them, holds the command as done
// exactly when it stands. A copy of the folder with its side files, made
// while the folder is still where it was, is refused, and the folder is
// left as it was.
TEST(ExtensionSideFile, AChainKilledInItsCommitAndMovedIsTheSameChainWhereItIsNow) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const PreparedChain& p = prepared_chain();
    const std::string job = kOpen + kChange;
    struct Watch {
        const char* file;
        const char* call;
    };
    const Watch watches[] = {{".work.KIN.brx-undo", "pwrite64"},
                             {".work.KIN.brx-undo", "fdatasync"},
                             {".more.KIN2.brx-undo", "pwrite64"},
                             {"work.KIN", "pwrite64"}};
    const std::vector<std::string> files = {"work.KIN", "more.KIN2", ".work.KIN.brx-undo", ".more.KIN2.brx-undo"};
    int stood = 0, put_back = 0, copies = 0;
    for (const Watch& w : watches) {
        TempDir count;
        fill_chain(count.path());
        const int n = calls_in(count.path(), job, watching(count.path(), w.file), {w.call})[w.call];
        for (int when = std::max(1, n - 1); when <= n; ++when) {
            SCOPED_TRACE(std::string(w.file) + ": " + w.call + " " + std::to_string(when) + " of " + std::to_string(n));
            TempDir parent;
            const fs::path at = parent.path() / "k";
            fs::create_directory(at);
            fill_chain(at);
            const Ran r = killed_at(at, job, watching(at, w.file), w.call, when);
            ASSERT_TRUE(r.ended) << r.out;
            std::vector<std::string> left;
            for (const std::string& f : files) left.push_back(fs::exists(at / f) ? read_file((at / f).string()) : "");

            // A copy beside it, while a side file is left: not the chain.
            if (fs::exists(at / ".work.KIN.brx-undo")) {
                ++copies;
                const fs::path copy = parent.path() / "copy";
                fs::copy(at, copy, fs::copy_options::recursive);
                const Ran c = session(copy, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n", "copy");
                EXPECT_EQ(c.code, 1) << c.out;
                for (std::size_t i = 0; i < files.size(); ++i)
                    EXPECT_TRUE((fs::exists(at / files[i]) ? read_file((at / files[i]).string()) : "") == left[i])
                        << files[i] << " changed by the copy's open";
            }

            // Moved: the same chain.
            const fs::path moved = parent.path() / "moved";
            fs::rename(at, moved);
            const std::string now = state_of(moved);
            EXPECT_TRUE(now == p.before || now == p.changed) << difference(now, p.before);
            EXPECT_FALSE(fs::exists(moved / ".work.KIN.brx-undo"));
            EXPECT_FALSE(fs::exists(moved / ".more.KIN2.brx-undo"));
            const std::string journal = read_file((moved / "journal.JNL").string());
            EXPECT_EQ(live_lines(journal, " CHANGE RESULTCASE-NUMBER").size(), now == p.changed ? 1u : 0u) << journal;
            ++(now == p.changed ? stood : put_back);
        }
    }
    EXPECT_GT(stood, 0) << "no kill came after the change stood";
    EXPECT_GT(put_back, 0) << "no kill came before the change stood";
    EXPECT_GT(copies, 0) << "no kill left a side file to copy";
}

// The folder DIR and the side files' names, as the program names them (the
// side files of SIDES), for strace's -P.
std::vector<std::string> folder_and_sides(const fs::path& dir, const std::vector<std::string>& sides) {
    std::vector<std::string> w = {"-P", fs::canonical(dir).string()};
    for (const std::string& side : sides) w.insert(w.end(), {"-P", side, "-P", side + "-new"});
    return w;
}

// The syncs (fsync, counted from 1) of what WATCH names, when the job
// COMMANDS runs in DIR, that come right after a side file is CALL-ed
// ("rename": takes its name; "unlink": is removed).
std::vector<int> folder_syncs_after(const fs::path& dir, const std::string& commands,
                                    const std::vector<std::string>& watch, const std::string& call) {
    const std::string trace = (dir / "trace.txt").string();
    std::vector<std::string> spec = {"-o", trace, "-e", "trace=" + call + ",fsync"};
    spec.insert(spec.end(), watch.begin(), watch.end());
    EXPECT_TRUE(session(dir, commands, "count", spec).ended);
    std::vector<int> after;
    int syncs = 0;
    bool called = false;
    for (const std::string& l : read_lines(trace)) {
        if (has(l, call + "(") && has(l, ".brx-undo\")")) called = true;
        if (!has(l, "fsync(")) continue;
        ++syncs;
        if (called) after.push_back(syncs);
        called = false;
    }
    return after;
}

// A sync of the folder that fails as the side file of a working file, or of
// its extension file, takes its name there (the entry on the disk before
// the file is touched) fails the command as every other failed sync does:
// the files are put back as they were, no side file stays, the run ends
// with 1 and the command stands in the journal only as a comment.
TEST(ExtensionSideFile, AFailedSyncOfTheFolderAsASideFileTakesItsNameFailsTheCommand) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const PreparedChain& p = prepared_chain();
    const std::string job = kOpen + kChange;
    const auto watch = [](const fs::path& d) {
        return folder_and_sides(d, {".work.KIN.brx-undo", ".more.KIN2.brx-undo"});
    };
    // The syncs of the folder that come right after a side file took its name.
    TempDir count;
    fill_chain(count.path());
    const std::vector<int> after_rename = folder_syncs_after(count.path(), job, watch(count.path()), "rename");
    ASSERT_GE(after_rename.size(), 2u) << read_file(count.file("trace.txt"));
    for (const int when : after_rename) {
        SCOPED_TRACE("fsync " + std::to_string(when));
        TempDir dir;
        fill_chain(dir.path());
        const Ran r = sync_failed_at(dir.path(), job, watch(dir.path()), when);
        ASSERT_TRUE(r.ended) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "(INPUT/OUTPUT ERROR)")) << r.out;
        EXPECT_FALSE(fs::exists(dir.file(".work.KIN.brx-undo")));
        EXPECT_FALSE(fs::exists(dir.file(".more.KIN2.brx-undo")));
        EXPECT_TRUE(live_lines(read_file(dir.file("journal.JNL")), " CHANGE RESULTCASE-NUMBER").empty());
        EXPECT_EQ(difference(state_of(dir.path()), p.before), "");
    }
}

// ---- The end of a side file ---------------------------------------------------------------

// A sync of the folder that fails as a command's side file is removed, once
// the command stands (its side file said so): the error is not passed over.
// The change stands, and the journal holds the command as done; the run
// says what failed on which folder, and ends with 1. No side file is left.
TEST(SideFile, AFailedSyncOfTheFolderAsASideFileIsRemovedFailsTheRun) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const std::string job = kOpen + kChange;
    const auto watch = [](const fs::path& d) { return folder_and_sides(d, {".work.KIN.brx-undo"}); };
    TempDir count;
    fill(count);
    const std::vector<int> after_unlink = folder_syncs_after(count.path(), job, watch(count.path()), "unlink");
    ASSERT_FALSE(after_unlink.empty()) << read_file(count.file("trace.txt"));
    // The last: the CHANGE's own side file.
    const int when = after_unlink.back();
    TempDir dir;
    fill(dir);
    const Ran r = sync_failed_at(dir.path(), job, watch(dir.path()), when);
    ASSERT_TRUE(r.ended) << r.out;
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "THE COMMAND'S CHANGES STAND")) << r.out;
    EXPECT_TRUE(has(r.out, "THE FOLDER COULD NOT BE PUT ON THE DISK (INPUT/OUTPUT ERROR):")) << r.out;
    EXPECT_FALSE(fs::exists(side_of(dir.path())));
    EXPECT_EQ(live_lines(read_file(dir.file("journal.JNL")), " CHANGE RESULTCASE-NUMBER").size(), 1u);
    EXPECT_EQ(difference(state_of(dir.path()), p.changed), "");
}

// ---- The journal a side file names ------------------------------------------------------

// A run killed in the commit of a CHANGE, before its side file says the
// change stands, leaves the CHANGE in the journal as done: the next open
// puts the working file back and makes the CHANGE a comment there. So it
// does when the journal was put in its place as a copy of itself meanwhile
// (an editor's save, a restore: another inode, the same bytes), which the
// journal's session mark tells; and a replay gives the file. A journal that
// is gone is said: kept elsewhere, it holds the CHANGE as done.
TEST(SideFile, AJournalPutBackAsACopyOfItselfIsStillTheJournal) {
    if (!strace_usable()) GTEST_SKIP() << kNoStrace;
    const Prepared& p = prepared();
    const std::string job = kOpen + kChange;
    TempDir count;
    fill(count);
    // The last write of the side file: the mark that the CHANGE stands.
    const int settle = calls_in(count.path(), job, watched(count.path(), true), {"pwrite64"})["pwrite64"];
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "a copy of the journal in its place" : "no journal");
        TempDir dir;
        fill(dir);
        const Ran r = killed_at(dir.path(), job, watched(dir.path(), true), "pwrite64", settle);
        ASSERT_TRUE(r.ended) << r.out;
        ASSERT_TRUE(fs::exists(side_of(dir.path())));
        const std::string journal = read_file(dir.file("journal.JNL"));
        ASSERT_EQ(live_lines(journal, " CHANGE RESULTCASE-NUMBER").size(), 1u) << journal;
        if (copy) {
            write_file(dir.file("journal.copy"), journal);
            fs::rename(dir.file("journal.copy"), dir.file("journal.JNL"));
        } else {
            fs::remove(dir.file("journal.JNL"));
        }
        const Ran opened = session(dir.path(), " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n", "open");
        EXPECT_EQ(opened.code, 0) << opened.out;
        EXPECT_TRUE(has(opened.out, "IT IS PUT BACK")) << opened.out;
        EXPECT_EQ(has(opened.out, "THE COMMAND IS MADE A COMMENT"), copy) << opened.out;
        EXPECT_EQ(has(opened.out, "THE JOURNAL THAT HOLDS THE COMMAND IS NOT FOUND"), !copy) << opened.out;
        EXPECT_EQ(difference(state_of(dir.path()), p.before), "");
        if (!copy) continue;
        const std::string now = read_file(dir.file("journal.JNL"));
        EXPECT_TRUE(live_lines(now, " CHANGE RESULTCASE-NUMBER").empty()) << now;
        EXPECT_EQ(replayed(dir.path(), p.before_bytes), read_file(dir.file("work.KIN"))) << now;
    }
}

}  // namespace
}  // namespace brx::test
