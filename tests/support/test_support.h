// Helpers shared by the test programs.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace brx::test {

// A fresh empty folder, removed with everything in it at scope end. With
// enter = true the process works inside it until scope end.
class TempDir {
public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
    std::filesystem::path old_cwd_;
    bool entered_ = false;
};

std::string read_file(const std::string& path);
// The bytes KIN of a working file with the first free word of its
// allocation account (the fifth of the ten 8-byte words of the head's
// record ALLOCATE) set to MARK; with no MARK, to the lowest word the
// account hands out again (the seventh), where a fresh account starts:
// every word the file holds would be handed out anew. A head without
// ALLOCATE fails the test.
std::string with_first_free_word(std::string kin, std::optional<std::int64_t> mark);
std::vector<std::string> read_lines(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
// How often NEEDLE stands in TEXT (overlapping places counted).
std::size_t times_in(const std::string& text, const std::string& needle);
// TEXT without the line that dates it (the one naming "KARVO BRENDAX"):
// two files written in one run may fall on either side of a second.
std::string without_date_line(std::string text);
// The folder of small fixture files (tests/data).
std::filesystem::path data_dir();
// The build folder (where the program binary brendax is found under app/).
std::filesystem::path bin_dir();

// True in the sanitizer build: there a test runs several times slower, and
// a limit on the address space meets the sanitizer's own reservations.
inline constexpr bool kSanitizerBuild = BRX_SANITIZED != 0;

// How long a child process that a test starts may run before it is killed:
// two minutes, four times that in the sanitizer build; the environment
// variable BRX_CHILD_TIME_LIMIT (seconds) overrides. Under it stays the
// test's own limit that ctest enforces, so that a hung child is killed and
// named by the test that started it.
std::chrono::seconds child_time_limit();
// Waits for the child PID for at most LIMIT. Its wait status when it ended;
// nothing when it ran over: then it has been killed (SIGKILL) and reaped,
// and a line on standard error says so.
std::optional<int> wait_child(pid_t pid, std::chrono::seconds limit = child_time_limit());
// In a child just forked: it ends with the test process, and at the child
// limit whatever it has become (the alarm stays across exec).
void limit_this_child();
// A shell command line run by sh under coreutils' timeout with the child
// limit (TERM first, KILL five seconds later): for std::system and popen.
std::string time_limited(const std::string& command);

// Run body in a child process (fork) and return its result as the child's
// exit code (-1 when the child did not exit normally or ran over the child
// limit): for tests that change process limits.
int exit_code_in_child(const std::function<int()>& body);

struct RunResult {
    int exit_code = -1;  // -1 when the program did not end normally
    std::string out;     // standard output
    std::string err;     // standard error
    bool timed_out = false;  // killed at its time limit
};

// How a run of the program is made.
struct RunOptions {
    // A program the run goes through, before the binary and its arguments
    // (strace with its options, to inject faults at system calls; prlimit;
    // setpriv).
    std::vector<std::string> through;
    // Environment entries NAME=VALUE, in the place of the test's own of that
    // NAME.
    std::vector<std::string> env;
    // After this the run is killed, with every process it started.
    std::chrono::seconds time_limit = child_time_limit();
    // Standard input a terminal (a pseudo-terminal without echo) instead of
    // a file: the input is typed into it, and the end of the input is the
    // end-of-file key, as a user at a terminal types them. Standard output
    // and standard error stay files.
    bool terminal = false;
};

// A run of the program started in the background, in a process group of
// its own; wait() ends it (at its time limit at the latest: the whole group
// is killed, strace and its tracee and "!" commands included) and gives its
// result. The destructor waits too.
class ProgramRun {
public:
    ProgramRun(const std::vector<std::string>& args, const std::filesystem::path& cwd, const std::string& input,
               const RunOptions& options);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    RunResult wait();

private:
    // A terminal run: what is left to type, and the end-of-file key once
    // all of it went in (again while the program runs).
    void type_input();

    std::filesystem::path io_;
    int terminal_ = -1;  // the pseudo-terminal's master, for a terminal run
    std::string to_type_;
    std::size_t typed_ = 0;
    pid_t pid_ = -1;
    std::chrono::seconds time_limit_;
    std::chrono::steady_clock::time_point started_;
    bool waited_ = false;
    RunResult result_;
};

// Run options for a run whose standard input is a terminal (RunOptions).
inline RunOptions at_a_terminal() {
    RunOptions o;
    o.terminal = true;
    return o;
}

// Run options going through the program (and its arguments) PREFIX.
inline RunOptions through(std::vector<std::string> prefix) {
    RunOptions o;
    o.through = std::move(prefix);
    return o;
}
// Run options for a run through strace with ARGS (its options, before the
// program). LeakSanitizer, which cannot work in a process another one
// traces, is switched off in the run (a sanitizer build would otherwise
// fail every such run at its end).
RunOptions traced(const std::vector<std::string>& args);
// The strace binary for fault injection, or empty when the machine has none
// or it cannot trace there (tests that need it skip with a notice).
std::string strace_binary();

// Runs the program binary with ARGS in folder CWD, INPUT on its standard
// input, under OPTIONS (by default: the child time limit).
RunResult run_brendax(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::string& input = {}, const RunOptions& options = {});

}  // namespace brx::test
