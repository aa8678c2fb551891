#include "tests/support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace brx::test {

TempDir::TempDir(bool enter) {
    std::string templ = (std::filesystem::temp_directory_path() / "brxtestXXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
    if (enter) {
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
        entered_ = true;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    if (entered_) std::filesystem::current_path(old_cwd_, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

void write_file(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::filesystem::path data_dir() {
    if (const char* d = std::getenv("BRX_TEST_DATA")) return d;
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
}

std::filesystem::path bin_dir() {
    if (const char* d = std::getenv("BRX_BIN_DIR")) return d;
#ifdef BRX_DEFAULT_BIN_DIR
    return BRX_DEFAULT_BIN_DIR;
#else
    return std::filesystem::current_path();
#endif
}

int exit_code_in_child(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(body());
    int wst = 0;
    if (::waitpid(pid, &wst, 0) != pid || !WIFEXITED(wst)) return -1;
    return WEXITSTATUS(wst);
}

}  // namespace brx::test
