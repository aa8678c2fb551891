// Helpers shared by the test programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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
std::vector<std::string> read_lines(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
// The folder of small fixture files (tests/data).
std::filesystem::path data_dir();
// The build folder (where the program binary brendax is found under app/).
std::filesystem::path bin_dir();
// Run body in a child process (fork) and return its result as the child's
// exit code (-1 when the child did not exit normally): for tests that change
// process limits.
int exit_code_in_child(const std::function<int()>& body);

struct RunResult {
    int exit_code = -1;  // -1 when the program did not end normally
    std::string out;     // standard output
    std::string err;     // standard error
    bool timed_out = false;  // stopped (SIGKILL) at its time limit
};

// How a run of the program is made.
struct RunOptions {
    // A program the run goes through, before the binary and its arguments
    // (strace with its options, to inject faults at system calls).
    std::vector<std::string> through;
    // Environment entries NAME=VALUE, in the place of the test's own of that
    // NAME.
    std::vector<std::string> env;
    // Seconds after which the run is killed (and timed_out set).
    int time_limit = 600;
};

// A run of the program started in the background; wait() ends it (at its
// time limit at the latest) and gives its result. The destructor waits too.
class ProgramRun {
public:
    ProgramRun(const std::vector<std::string>& args, const std::filesystem::path& cwd, const std::string& input,
               const RunOptions& options);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    RunResult wait();

private:
    std::filesystem::path io_;
    pid_t pid_ = -1;
    int time_limit_ = 0;
    std::int64_t started_ms_ = 0;
    bool waited_ = false;
    RunResult result_;
};

// Run options with a time limit of SECONDS; the same going through the
// program (and its arguments) THROUGH.
inline RunOptions within(int seconds) {
    RunOptions o;
    o.time_limit = seconds;
    return o;
}
inline RunOptions through(std::vector<std::string> prefix, int seconds) {
    RunOptions o = within(seconds);
    o.through = std::move(prefix);
    return o;
}

// Run options for a run through strace with ARGS (its options, before the
// program) and a time limit of SECONDS. LeakSanitizer, which cannot work in
// a process another one traces, is switched off in the run (a sanitizer
// build would otherwise fail every such run at its end).
RunOptions traced(const std::vector<std::string>& args, int seconds);

// Runs the program binary with ARGS in folder CWD, INPUT on its standard
// input, under OPTIONS (by default: a time limit of 600 seconds).
RunResult run_brendax(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::string& input = {}, const RunOptions& options = {});
// The strace binary for fault injection, or empty when the machine has none
// or it cannot trace there (tests that need it skip with a notice).
std::string strace_binary();

}  // namespace brx::test
