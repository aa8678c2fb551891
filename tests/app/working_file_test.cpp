// A command that writes a permanent working file leaves it as it was before
// the command or as it is after it, whatever stops it: the file-size limit,
// a full disk (a small tmpfs the test mounts), Ctrl-C, or a kill at several
// moments. The file's state is read back through a later session that
// writes it as a formatted interface file; the states before and after the
// command come from runs that nothing stopped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

// A model of NODES nodes with result cases 10 and 20 and their node
// displacements.
std::vector<KifRec> model(int nodes) {
    std::vector<KifRec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    for (int n = 1; n <= nodes; ++n) m.push_back({"GNODE", {static_cast<float>(n), static_cast<float>(n), 6, 123456}});
    for (int n = 1; n <= nodes; ++n) {
        const float x = static_cast<float>(n);
        m.push_back({"GCOORD", {x, 0.5f * x, -0.25f * x, 0}});
    }
    m.push_back({"GELMNT1", {1, 1, 15, 0, 1, 2, 0, 0}});
    m.push_back({"BNLOAD", {1, 0, 0, 0, 2, 6, 100, 0}});
    m.push_back({"BNLOAD", {2, 0, 0, 0, 3, 6, 50, 0}});
    for (int c = 1; c <= 2; ++c)
        m.push_back({"RDRESREF", {10, static_cast<float>(c), 1, static_cast<float>(10 * c), 0, 0, 1, 1, 1, 0.5f}});
    for (int c = 1; c <= 2; ++c)
        m.push_back({"RBLODCMB", {7, static_cast<float>(c), 0, 1, static_cast<float>(c), 1, 0}});
    m.push_back(displacement_definition());
    m.push_back({"RVNODDIS", {-4, 2, 2, static_cast<float>(nodes)}});
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= nodes; ++n)
            m.push_back(displacements(static_cast<float>(c), static_cast<float>(n), 0.001f * static_cast<float>(n * c)));
    return m;
}

RunResult session(const fs::path& dir, const std::string& commands) {
    write_file((dir / "cmds.JNL").string(), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir);
}

// The records of a formatted interface file as text, DATE records left
// out (they carry the time of the run that wrote them).
std::string records_of(const std::string& kif) {
    std::string s;
    for (const ReadRec& r : read_kif(kif)) {
        if (r.name == "DATE") continue;
        s += r.name;
        for (double v : r.v) s += " " + std::to_string(v);
        for (const std::string& t : r.text) s += "\n" + t;
        s += "\n";
    }
    return s;
}

// The working file PREFIX + work.KIN of DIR as a later session reads it.
std::string state_of(const fs::path& dir, const std::string& prefix = "") {
    const RunResult r = session(
        dir, " OPEN KIN-DIRECT-ACCESS '" + prefix + "' work OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' state ALL\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::string kif = (dir / "state.KIF").string();
    if (!fs::exists(kif)) return "(NO FILE WRITTEN)\n" + r.out;
    std::string s = records_of(kif);
    fs::remove(kif);
    fs::remove(kif + ".bak");
    return s;
}

constexpr int kNodes = 20000;  // the limit of the file-size road stays above the scratch files of start-up

std::string copy_job(const std::string& prefix = "") {
    return " OPEN KIN-DIRECT-ACCESS '" + prefix + "' work OLD WRITE-PERMITTED\n" +
           " SET COPY SOURCE-FILE ' ' source END\n"
           " SET COPY RESULTCASES 20 1 0 25 1 0 END END\n"
           " COPY ALL RESULTS\n";
}

// The copy source and the working file of one model in DIR, and the states
// of the working file before and after the copy.
struct Prepared {
    TempDir dir;
    std::string before, after;
    std::uintmax_t size_before = 0, size_after = 0;
};

const Prepared& prepared() {
    static const std::unique_ptr<Prepared> p = [] {
        auto q = std::make_unique<Prepared>();  // made once for the whole test program
        write_kif(q->dir.file("m.KIF"), model(kNodes));
        const RunResult made =
            session(q->dir.path(), " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' m ALL\n");
        EXPECT_EQ(made.exit_code, 0) << made.out;
        // The copy source holds the same model.
        fs::copy_file(q->dir.file("work.KIN"), q->dir.file("source.KIN"));
        q->before = state_of(q->dir.path());
        q->size_before = fs::file_size(q->dir.file("work.KIN"));
        TempDir whole;
        fs::copy_file(q->dir.file("work.KIN"), whole.file("work.KIN"));
        fs::copy_file(q->dir.file("source.KIN"), whole.file("source.KIN"));
        const RunResult r = session(whole.path(), copy_job());
        EXPECT_EQ(r.exit_code, 0) << r.out;
        q->after = state_of(whole.path());
        q->size_after = fs::file_size(whole.file("work.KIN"));
        return q;
    }();
    return *p;
}

// A folder holding copies of the prepared files.
void fill(const TempDir& dir, const std::string& sub = "") {
    const Prepared& p = prepared();
    if (!sub.empty()) fs::create_directories(dir.file(sub));
    fs::copy_file(p.dir.file("work.KIN"), dir.file(sub + "work.KIN"));
    fs::copy_file(p.dir.file("source.KIN"), dir.file("source.KIN"));
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// The first byte at which FILE differs from the prepared working file, -1
// when it is the same byte for byte (a command put back leaves exactly that).
long first_difference(const std::string& file) {
    static const std::string before = read_file(prepared().dir.file("work.KIN"));
    const std::string now = read_file(file);
    const auto [a, b] = std::mismatch(before.begin(), before.end(), now.begin(), now.end());
    if (a == before.end() && b == now.end()) return -1;
    return static_cast<long>(a - before.begin());
}

// The program started on the job in DIR, its output to DIR/run.out.
pid_t start(const fs::path& dir, const std::string& commands) {
    write_file((dir / "cmds.JNL").string(), commands);
    const std::string exe = (bin_dir() / "app" / "brendax").string();
    const std::string out = (dir / "run.out").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        brx::test::limit_this_child();
        if (::chdir(dir.c_str()) != 0) ::_exit(98);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (fd < 0 || in < 0) ::_exit(97);
        ::dup2(in, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(exe.c_str(), exe.c_str(), "/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds",
                static_cast<char*>(nullptr));
        ::_exit(96);
    }
    return pid;
}

// The signal SIG sent DELAY microseconds after the copy of a result case
// began; the exit status.
int signal_during_copy(const fs::path& dir, int sig, useconds_t delay) {
    const pid_t pid = start(dir, copy_job());
    EXPECT_GT(pid, 0);
    const std::string out = (dir / "run.out").string();
    for (int i = 0; i < 2000 && !has(read_file(out), "Copy to destination resultcase"); ++i) ::usleep(2000);
    ::usleep(delay);
    EXPECT_EQ(::kill(pid, sig), 0);
    const std::optional<int> status = brx::test::wait_child(pid);
    EXPECT_TRUE(status.has_value());
    return status.value_or(-1);
}

TEST(WorkingFileChanges, AFileSizeLimitLeavesTheFileAsItWasBeforeTheCommand) {
    const Prepared& p = prepared();
    ASSERT_NE(p.before, p.after);
    ASSERT_GT(p.size_after, p.size_before);
    TempDir dir;
    fill(dir);
    const rlim_t limit = p.size_before + (p.size_after - p.size_before) / 2;
    const int code = exit_code_in_child([&] {
        const rlimit lim{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 90;
        return session(dir.path(), copy_job()).exit_code;
    });
    const std::string log = read_file(dir.file("BRENDAX.MLG"));
    EXPECT_EQ(code, 1) << log;
    EXPECT_TRUE(has(log, "THE COMMAND COULD NOT WRITE THE WORKING FILE;")) << log;
    EXPECT_TRUE(has(log, "File too large")) << log;
    EXPECT_TRUE(has(log, "FILE NAME = work.KIN")) << log;
    EXPECT_TRUE(has(log, "COPY STOPPED: THE WORKING FILE COULD NOT BE WRITTEN.")) << log;
    EXPECT_FALSE(has(log, "COPY of results completed.")) << log;
    EXPECT_FALSE(fs::exists(dir.file(".work.KIN.brx-undo")));
    EXPECT_EQ(fs::file_size(dir.file("work.KIN")), p.size_before);
    EXPECT_EQ(state_of(dir.path()), p.before);
}

TEST(WorkingFileChanges, AFullDiskLeavesTheFileAsItWasBeforeTheCommand) {
    const Prepared& p = prepared();
    TempDir dir;
    fs::create_directories(dir.file("disk"));
    const std::uintmax_t room = p.size_before + (p.size_after - p.size_before) / 2;
    const std::string opts = "size=" + std::to_string(room / 4096 * 4096 + 4096);
    if (::mount("tmpfs", dir.file("disk").c_str(), "tmpfs", 0, opts.c_str()) != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno)
                     << "): full-disk road not tried";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{dir.file("disk")};
    fill(dir, "disk/");
    const RunResult r = session(dir.path(), copy_job("disk/"));
    EXPECT_EQ(r.exit_code, 1) << r.out;
    // The disk is found full when a write fails, or before, when a table is
    // found not to fit.
    EXPECT_TRUE((has(r.out, "No space left on device") && has(r.out, "FILE NAME = disk/work.KIN")) ||
                has(r.out, "NO ROOM FOR THE POINTER TABLE"))
        << r.out;
    EXPECT_TRUE(has(r.out, "THE COMMAND COULD NOT WRITE THE WORKING FILE;")) << r.out;
    EXPECT_FALSE(has(r.out, "COPY of results completed.")) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("disk/.work.KIN.brx-undo")));
    EXPECT_EQ(state_of(dir.path(), "disk/"), p.before);
}

std::string read_job(const std::string& prefix = "") {
    return " OPEN KIN-DIRECT-ACCESS '" + prefix + "' work OLD WRITE-PERMITTED\n" +
           " READ KIF-FORMATTED ' ' more ALL\n";
}

// A second model, superelement 2 of the same size, read into the prepared
// working file: the state and size after the READ that nothing stopped.
struct ReadPrepared {
    std::string after;
    std::uintmax_t size_after = 0;
};

const ReadPrepared& read_prepared() {
    static const ReadPrepared p = [] {
        ReadPrepared q;
        TempDir whole;
        fill(whole);
        std::vector<KifRec> more = model(kNodes);
        more.front() = {"IDENT", {2, 1, 0, 0}};
        write_kif(prepared().dir.file("more.KIF"), more);
        fs::copy_file(prepared().dir.file("more.KIF"), whole.file("more.KIF"));
        const RunResult r = session(whole.path(), read_job());
        EXPECT_EQ(r.exit_code, 0) << r.out;
        q.after = state_of(whole.path());
        q.size_after = fs::file_size(whole.file("work.KIN"));
        return q;
    }();
    return p;
}

// A READ into the working file that meets the file-size limit or a full
// disk half-way through the model leaves the file as before: its length,
// its contents as a later session reads them, and room for the same READ.
TEST(WorkingFileChanges, AReadStoppedByTheSizeLimitOrAFullDiskLeavesTheFileAsBefore) {
    const Prepared& p = prepared();
    const ReadPrepared& rp = read_prepared();
    ASSERT_NE(rp.after, p.before);
    ASSERT_GT(rp.size_after, p.size_before);
    const std::uintmax_t room = p.size_before + (rp.size_after - p.size_before) / 2;
    for (const bool full_disk : {false, true}) {
        SCOPED_TRACE(full_disk ? "full disk" : "size limit");
        TempDir dir;
        std::string prefix;
        struct Unmount {
            std::string at;
            ~Unmount() {
                if (!at.empty()) ::umount2(at.c_str(), MNT_DETACH);
            }
        } unmount;
        if (full_disk) {
            prefix = "disk/";
            fs::create_directories(dir.file("disk"));
            const std::string opts = "size=" + std::to_string(room / 4096 * 4096 + 4096);
            if (::mount("tmpfs", dir.file("disk").c_str(), "tmpfs", 0, opts.c_str()) != 0) {
                GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno)
                             << "): full-disk road not tried";
            }
            unmount.at = dir.file("disk");
        }
        fill(dir, prefix);
        fs::copy_file(p.dir.file("more.KIF"), dir.file("more.KIF"));
        const int code = exit_code_in_child([&] {
            if (!full_disk) {
                const rlimit lim{room, room};
                if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 90;
            }
            return session(dir.path(), read_job(prefix)).exit_code;
        });
        const std::string log = read_file(dir.file("BRENDAX.MLG"));
        EXPECT_EQ(code, 1) << log;
        EXPECT_TRUE(has(log, "THE COMMAND COULD NOT WRITE THE WORKING FILE;")) << log;
        EXPECT_FALSE(fs::exists(dir.file(prefix + ".work.KIN.brx-undo")));
        EXPECT_EQ(fs::file_size(dir.file(prefix + "work.KIN")), p.size_before);
        EXPECT_EQ(first_difference(dir.file(prefix + "work.KIN")), -1);
        EXPECT_EQ(state_of(dir.path(), prefix), p.before);
        // The file put back takes the same READ whole in a run with room.
        if (!full_disk) {
            EXPECT_EQ(session(dir.path(), read_job()).exit_code, 0);
            EXPECT_EQ(state_of(dir.path()), rp.after);
        }
    }
}

TEST(WorkingFileChanges, CtrlCDuringCopyStopsItAndLeavesTheFileAsItWas) {
    const Prepared& p = prepared();
    TempDir dir;
    fill(dir);
    const int status = signal_during_copy(dir.path(), SIGINT, 0);
    const std::string out = read_file(dir.file("run.out"));
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 130) << out;
    EXPECT_TRUE(has(out, "COPY STOPPED BY CONTROL-C")) << out;
    EXPECT_TRUE(has(out, "THE COMMAND WAS STOPPED;")) << out;
    EXPECT_TRUE(has(out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND:")) << out;
    EXPECT_FALSE(has(out, "Unhandled")) << out;
    EXPECT_FALSE(has(out, "COPY of results completed.")) << out;
    EXPECT_EQ(state_of(dir.path()), p.before);
}

TEST(WorkingFileChanges, AKillAtAnyMomentLeavesTheFileBeforeOrAfterTheCommand) {
    const Prepared& p = prepared();
    for (const useconds_t delay : {0u, 40000u, 150000u}) {
        SCOPED_TRACE(delay);
        TempDir dir;
        fill(dir);
        // The run may have ended before the kill came: then the copy is whole.
        static_cast<void>(signal_during_copy(dir.path(), SIGKILL, delay));
        const std::string now = state_of(dir.path());
        EXPECT_TRUE(now == p.before || now == p.after) << now.substr(0, 2000);
        EXPECT_FALSE(fs::exists(dir.file(".work.KIN.brx-undo")));
    }
}

}  // namespace
}  // namespace brx::test
