// A run that opens no window pays nothing for it: the program is not linked
// with GTK (the window backend is a module loaded at the first window), and
// a line-mode session from start to EXIT never loads GTK or the module, even
// with a display named in the environment.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace brx::test {
namespace {

bool have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The libraries a shared object or program names in its dynamic section.
std::string needed_of(const std::string& file) {
    TempDir io;
    const std::string out = io.file("readelf.out");
    const int status = std::system((time_limited("readelf -d '" + file + "'") + " >" + out + " 2>&1").c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::string needed;
    const std::string text = read_file(out);
    for (std::size_t at = text.find("(NEEDED)"); at != std::string::npos; at = text.find("(NEEDED)", at + 1)) {
        needed += text.substr(at, text.find('\n', at) - at) + "\n";
    }
    return needed;
}

// Set an environment variable for the life of the object, then put the
// old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(NoWindow, TheProgramIsNotLinkedWithGtk) {
    if (!have("readelf")) GTEST_SKIP() << "readelf (binutils) is not installed: the dynamic section is not read";
    const std::string needed = needed_of((bin_dir() / "app" / "brendax").string());
    ASSERT_NE(needed.find("libc.so"), std::string::npos) << "no NEEDED entries read:\n" << needed;
    for (const char* lib : {"libgtk-3", "libgdk-3", "libgdk_pixbuf", "libgio-2", "libpango", "brendax-gtk"}) {
        EXPECT_EQ(needed.find(lib), std::string::npos) << lib << " is linked into the program:\n" << needed;
    }
}

TEST(NoWindow, ALineSessionNeverLoadsGtk) {
    TempDir dir;
    RunResult r;
    {
        // The dynamic loader names every library it loads, dlopen'ed ones too.
        const ScopedEnv debug("LD_DEBUG", "libs");
        const ScopedEnv display("DISPLAY", ":59999");
        r = run_brendax({"-L"}, dir.path(), "EXIT\n");
    }
    EXPECT_EQ(r.exit_code, 0) << r.out;
    if (r.err.find("calling init:") == std::string::npos) {
        GTEST_SKIP() << "the dynamic loader did not report its libraries (LD_DEBUG): the loads are not seen";
    }
    for (const char* lib : {"libgtk-3", "libgdk-3", "brendax-gtk"}) {
        EXPECT_EQ(r.err.find(lib), std::string::npos) << lib << " was loaded by a line session";
    }
}

// A display that no server answers (DISPLAY names a display number with
// no socket): the picking interface asked for falls back to the line
// interface at once. Each open of the window system (the shell's, then the
// graphic dialogue's) connects once to each of the display's sockets and
// is not tried again: retries are for a server that is there and dropped
// the connection (a bare server resetting), not for one that is not there.
TEST(NoWindow, AnUnreachableDisplayIsNotTriedAgain) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace cannot trace here: the connections are not counted";
    int number = 59999;
    while (number > 59000 && (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
                              std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")))
        --number;
    TempDir dir;
    const std::string log = dir.file("connects.txt");
    RunOptions o = traced({"-f", "-qq", "-o", log, "-e", "trace=connect"});
    o.env.push_back("DISPLAY=:" + std::to_string(number));
    o.env.push_back("WAYLAND_DISPLAY=");
    const RunResult r = run_brendax({"/INTERFACE=PICK"}, dir.path(), "EXIT\n", o);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string socket = "X11-unix/X" + std::to_string(number);
    const std::string connects = read_file(log);
    int tries = 0;
    for (std::size_t at = connects.find(socket); at != std::string::npos; at = connects.find(socket, at + 1)) ++tries;
    EXPECT_GT(tries, 0) << "no connection to the display was seen:\n" << connects;
    EXPECT_LE(tries, 4) << "the display was tried again:\n" << connects;
}

}  // namespace
}  // namespace brx::test
