// Helpers shared by the test programs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
};
// Runs the program binary with ARGS in folder CWD, INPUT on its standard input.
RunResult run_brendax(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::string& input = {});

}  // namespace brx::test
