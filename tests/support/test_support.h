// Helpers shared by the test programs.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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
};
// Runs the program binary with ARGS in folder CWD, INPUT on its standard input.
RunResult run_brendax(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::string& input = {});

}  // namespace brx::test
