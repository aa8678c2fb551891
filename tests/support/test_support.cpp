/*
 * Gives the tests scratch folders, file and text helpers, and child processes held to a time
 * limit. A folder made by TempDir is entered in a process-wide list under a mutex; the destructor
 * takes it out again, and an exit handler removes those the process still has. ProgramRun's
 * constructor lays out input and output files in a private folder and spawns the program; wait()
 * then polls it, types any terminal input, kills the process group at the limit and reads the
 * output files back. run_brendax() does both in one call, and traced() prepares options that put
 * strace in front of the program.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <spawn.h>
#include <termios.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brx::test {

namespace {

// The folders this process made and has not taken away yet. A death test's
// child makes its own and ends through exit(), past every destructor: the
// exit handler takes those away. A forked child inherits its parent's
// entries too, so each entry keeps the process that made it.
struct MadeFolder {
    pid_t owner;
    std::filesystem::path path;
};
std::mutex made_lock;

std::vector<MadeFolder>& made_folders() {
    // Built at the first call, which lets note_made() fix its place in the order of destruction at
    // exit.
    static std::vector<MadeFolder> made;
    return made;
}

// Runs at exit, so it takes the non-throwing form of remove_all: a folder that cannot be removed
// does not stop the others. Entries inherited from a parent fail the pid test and their folders
// stay for the parent.
void remove_own_folders() {
    const std::lock_guard hold(made_lock);
    std::error_code ec;
    for (const MadeFolder& m : made_folders())
        if (m.owner == ::getpid()) std::filesystem::remove_all(m.path, ec);
}

void note_made(const std::filesystem::path& path) {
    // A forked child inherits both this flag and the registered handler, so a child of a process
    // that has made a folder does not register it a second time.
    static std::once_flag at_exit;
    std::call_once(at_exit, [] {
        made_folders();  // made before the handler, so gone only after it has run
        std::atexit(remove_own_folders);
    });
    const std::lock_guard hold(made_lock);
    made_folders().push_back({::getpid(), path});
}

void forget_made(const std::filesystem::path& path) {
    const std::lock_guard hold(made_lock);
    std::erase_if(made_folders(), [&](const MadeFolder& m) { return m.path == path; });
}

}  // namespace

TempDir::TempDir(bool enter) {
    std::string templ = (std::filesystem::temp_directory_path() / "brxtestXXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so templ holds the real path
    // afterwards.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
    // Noted before the folder is entered: if current_path() throws below, the destructor will not
    // run, and the exit handler still finds the folder.
    note_made(path_);
    if (enter) {
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
        entered_ = true;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Leaves the folder before removing it, so that the process is not left working in a deleted
    // one. Errors go to ec because a destructor must not throw.
    if (entered_) std::filesystem::current_path(old_cwd_, ec);
    std::filesystem::remove_all(path_, ec);
    forget_made(path_);
}

// Scans word by word for the record's head and changes 8 bytes in its own copy of the data. With
// the record at k = 0 the name is at bytes 4 to 11 and the account starts at byte 16; its fifth
// entry is at byte 48 (word 12) and its seventh at byte 64 (word 16).
std::string with_first_free_word(std::string kin, std::optional<std::int64_t> mark) {
    const auto word = [&kin](std::size_t k) {
        std::int32_t v = 0;
        // Copied out instead of read through a cast pointer, as the string's bytes are not int32_t
        // objects.
        std::memcpy(&v, kin.data() + 4 * k, 4);
        return v;
    };
    // The bound k + 18 covers the end of the seventh entry: at k = 0 that is byte 72, so neither
    // copy below can run past the data.
    for (std::size_t k = 0; 4 * (k + 18) <= kin.size() && k < 1024; ++k) {
        if (word(k) != 2051 || kin.compare(4 * (k + 1), 8, "ALLOCATE") != 0) continue;
        // The account's words from word k + 4, two 4-byte words each.
        if (mark)
            std::memcpy(kin.data() + 4 * (k + 12), &*mark, 8);
        else
            std::memcpy(kin.data() + 4 * (k + 12), kin.data() + 4 * (k + 16), 8);
        return kin;
    }
    // This failure does not end the test: the caller goes on with the bytes unchanged.
    ADD_FAILURE() << "no ALLOCATE record in the head";
    return kin;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::size_t times_in(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    // Moves on by one character, not by the needle's length: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

std::string without_date_line(std::string text) {
    const std::size_t dated = text.find("KARVO BRENDAX");
    if (dated == std::string::npos) return text;
    // The line starts after the newline before the match, or at 0 on the first line. In "a\nKARVO
    // BRENDAX x\nb" begin is 2 and end is 17, so 16 characters go, the newline included, and
    // "a\nb" is left.
    const std::size_t begin = text.rfind('\n', dated) == std::string::npos ? 0 : text.rfind('\n', dated) + 1;
    const std::size_t end = text.find('\n', dated);
    text.erase(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
    return text;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    // getline drops the newline; a last line without one is still kept, and a closing newline adds
    // no empty line.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

void write_file(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::filesystem::path data_dir() {
    if (const char* d = std::getenv("BRX_TEST_DATA")) return d;
    return std::filesystem::path(BRX_SOURCE_DIR) / "tests" / "data";
}

std::filesystem::path bin_dir() {
    if (const char* d = std::getenv("BRX_BIN_DIR")) return d;
    return std::filesystem::path(BRX_BUILD_DIR);
}

std::chrono::seconds child_time_limit() {
    if (const char* s = std::getenv("BRX_CHILD_TIME_LIMIT")) {
        const long n = std::strtol(s, nullptr, 10);
        // strtol gives 0 for text that does not start with a number, so such a value, zero or a
        // negative one falls through to the default; "90s" counts as 90.
        if (n > 0) return std::chrono::seconds(n);
    }
    return std::chrono::seconds(kSanitizerBuild ? 480 : 120);
}

// Polls because waitpid has no time limit of its own. The pause doubles from 200 microseconds up
// to 20 milliseconds, so short runs are noticed quickly and long ones cost little. The child is
// looked at before the clock, so one that has ended gives its status even past the deadline.
std::optional<int> wait_child(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) return status;
        if (got < 0) return std::nullopt;  // not our child, or reaped already
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    std::fprintf(stderr, "child process %d ran over its time limit of %lld s: killed\n", static_cast<int>(pid),
                 static_cast<long long>(limit.count()));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

// Must be called in the child, after the fork: a fork clears both the parent-death signal and a
// pending alarm.
void limit_this_child() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(static_cast<unsigned>(child_time_limit().count()));
}

std::string time_limited(const std::string& command) {
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'. The whole command thus reaches sh
    // -c as one word, with its pipes and redirections under the timeout.
    for (const char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    return "timeout -k 5 " + std::to_string(child_time_limit().count()) + " sh -c " + quoted;
}

// The child leaves through _exit, so the exit handlers and static destructors inherited from the
// test do not run in it. The exit status keeps the low 8 bits of the body's result: 256 arrives as
// 0, and -1 as 255.
int exit_code_in_child(const std::function<int()>& body) {
    const auto limit = child_time_limit();
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // A child that hangs where nothing else can stop it (a deadlock in a
        // runtime's own report, say) is ended by the alarm.
        limit_this_child();
        ::_exit(body());
    }
    // Ten seconds more than the child's own alarm, which therefore normally strikes first; either
    // way the result is -1.
    const std::optional<int> wst = wait_child(pid, limit + std::chrono::seconds(10));
    if (!wst || !WIFEXITED(*wst)) return -1;
    return WEXITSTATUS(*wst);
}

ProgramRun::ProgramRun(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                       const std::string& input, const RunOptions& options)
    : time_limit_(options.time_limit) {
    std::string templ = (std::filesystem::temp_directory_path() / "brxrunXXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    io_ = templ;
    const std::string in_path = (io_ / "stdin").string(), out_path = (io_ / "stdout").string(),
                      err_path = (io_ / "stderr").string();
    write_file(in_path, input);
    const std::string exe = (bin_dir() / "app" / "brendax").string();
    std::vector<std::string> argv_s = options.through;
    argv_s.push_back(exe);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of argv_s, which must not grow or change from here
    // until the spawn. The same holds for envp and env_s.
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s;
    // Keeps the "=" in the name, so that an entry for PATH does not replace one for PATHEXT.
    const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const bool replaced = std::any_of(options.env.begin(), options.env.end(),
                                          [&](const std::string& o) { return name_of(o) == name_of(entry); });
        if (!replaced) env_s.push_back(entry);
    }
    env_s.insert(env_s.end(), options.env.begin(), options.env.end());
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string terminal_name;
    if (options.terminal) {
        // A pseudo-terminal without echo: what is typed reaches the program
        // alone, as lines; nothing of it comes back on the master.
        terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        // The master was opened non-blocking: type_input() relies on it to come back when the
        // terminal is full or has nothing to read.
        if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0 || !::ptsname(terminal_))
            throw std::runtime_error("no pseudo-terminal");
        terminal_name = ::ptsname(terminal_);
        // The slave is opened here just to switch echo off before anything is typed. O_NOCTTY
        // keeps it from becoming the test's controlling terminal.
        const int slave = ::open(terminal_name.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        if (slave < 0 || ::tcgetattr(slave, &t) != 0) throw std::runtime_error("pseudo-terminal not set up");
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        if (::tcsetattr(slave, TCSANOW, &t) != 0) throw std::runtime_error("pseudo-terminal not set up");
        ::close(slave);
        posix_spawn_file_actions_addopen(&fa, 0, terminal_name.c_str(), O_RDWR | O_NOCTTY, 0);
        to_type_ = input;
    } else {
        posix_spawn_file_actions_addopen(&fa, 0, in_path.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order added, so the files above are opened before the change of
    // folder.
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    // A process group of its own: the time limit ends the run with every
    // process it started.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 gives the child a group numbered by its own pid, which is what lets wait() kill the
    // group through -pid_.
    posix_spawnattr_setpgroup(&attr, 0);
    // The limit counts from the start of the run, not from the call of wait().
    started_ = std::chrono::steady_clock::now();
    // With pid_ at -1, wait() skips the polling and the exit code stays -1.
    if (posix_spawnp(&pid_, argv_s.front().c_str(), &fa, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    if (terminal_ >= 0) type_input();
}

ProgramRun::~ProgramRun() {
    // Comes first, so that the program has ended before its terminal is closed and its files are
    // removed.
    wait();
    if (terminal_ >= 0) ::close(terminal_);
    std::error_code ec;
    std::filesystem::remove_all(io_, ec);
}

// Called once after the spawn and again at each poll in wait(), going on from typed_, since long
// input does not fit the terminal at once.
void ProgramRun::type_input() {
    // As much as the terminal takes now (it holds a few KiB of lines).
    while (typed_ < to_type_.size()) {
        const ssize_t n = ::write(terminal_, to_type_.data() + typed_, to_type_.size() - typed_);
        if (n <= 0) break;
        typed_ += static_cast<std::size_t>(n);
    }
    // Then the end-of-file key at the start of a line, again for every read
    // that comes after it.
    if (typed_ == to_type_.size()) static_cast<void>(::write(terminal_, "\x04", 1));
    // What the terminal sends back (nothing without echo) is not kept.
    char drain[256];
    while (::read(terminal_, drain, sizeof drain) > 0) {
    }
}

RunResult ProgramRun::wait() {
    // A later call, the destructor's included, gives the stored result: the child has been reaped
    // and its pid must not be waited for again.
    if (waited_) return result_;
    waited_ = true;
    if (pid_ > 0) {
        int status = 0;
        auto pause = std::chrono::microseconds(200);
        for (;;) {
            const pid_t got = ::waitpid(pid_, &status, WNOHANG);
            if (got == pid_) break;
            if (got < 0 && errno != EINTR) break;
            if (terminal_ >= 0) type_input();
            if (std::chrono::steady_clock::now() - started_ > time_limit_) {
                std::fprintf(stderr, "run of the program (%d) ran over its time limit of %lld s: killed\n",
                             static_cast<int>(pid_), static_cast<long long>(time_limit_.count()));
                ::kill(-pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                result_.timed_out = true;
                break;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(20000));
        }
        // A run killed at the limit or ended by a signal keeps the initial exit code -1.
        if (!result_.timed_out && WIFEXITED(status)) result_.exit_code = WEXITSTATUS(status);
    }
    result_.out = read_file((io_ / "stdout").string());
    result_.err = read_file((io_ / "stderr").string());
    return result_;
}

RunResult run_brendax(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::string& input, const RunOptions& options) {
    ProgramRun run(args, cwd, input, options);
    return run.wait();
}

// Needs strace_binary() not to be empty, as its answer goes in as the program to start. The test's
// own ASAN_OPTIONS stay in front: "a=1" becomes "a=1:detect_leaks=0", where the later setting
// wins.
RunOptions traced(const std::vector<std::string>& args) {
    RunOptions o;
    o.through = {strace_binary()};
    o.through.insert(o.through.end(), args.begin(), args.end());
    const char* asan = std::getenv("ASAN_OPTIONS");
    o.env = {std::string("ASAN_OPTIONS=") + (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
             "detect_leaks=0"};
    return o;
}

std::string strace_binary() {
    // Found, and able to trace here (a container may forbid ptrace): looked
    // at once.
    static const std::string found = [] {
        // A binary counts if it is executable and a trial trace of /bin/true ends with status 0
        // under the time limit; otherwise the next path is tried.
        for (const char* p : {"/usr/bin/strace", "/bin/strace"})
            if (::access(p, X_OK) == 0 &&
                std::system(time_limited(std::string(p) + " -f -qq -o /dev/null /bin/true >/dev/null 2>&1").c_str()) ==
                    0)
                return std::string(p);
        return std::string();
    }();
    return found;
}

}  // namespace brx::test
