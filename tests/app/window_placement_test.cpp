// Where the program's windows stand on a desktop: the graphics window and
// the message window, started as a desktop menu starts the program, on
// small and high-density screens under a window manager (openbox), looked
// at from outside as a user's tools see them (xdotool, xprop).
//
// What holds: both frames (the window manager's title bar and edges
// included) lie within the screen and neither covers the other, and the
// graphics window keeps more than half the screen's height, on a 1366 x 768
// screen, the 1280 x 1024 screen of the other X tests, and that screen and
// a 2560 x 1440 one at GDK_SCALE=2 (every size doubled).
//
// Every process is ended on every way out; every wait is a poll with a
// limit. Without Xvfb, xdotool, setsid, openbox or xprop the tests skip with
// a notice.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/screen_support.h"
#include "tests/support/test_support.h"
#include "tests/support/x_session.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kLimit(kSanitizerBuild ? 60000 : 20000);

struct Frame {
    long x = 0, y = 0, width = 0, height = 0;
    [[nodiscard]] bool overlaps(const Frame& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    friend std::ostream& operator<<(std::ostream& os, const Frame& f) {
        return os << f.width << "x" << f.height << "+" << f.x << "+" << f.y;
    }
};

// The frame of window ID on DISPLAY: its client area as xdotool gives it,
// widened by the window manager's _NET_FRAME_EXTENTS; nothing while either
// is not known yet.
std::optional<Frame> frame_of(const std::string& display, long id) {
    const auto geometry = tool_output({"xdotool", "getwindowgeometry", "--shell", std::to_string(id)}, display);
    const auto extents = tool_output({"xprop", "-id", std::to_string(id), "_NET_FRAME_EXTENTS"}, display);
    if (!geometry || !extents) return std::nullopt;
    Frame f;
    std::istringstream in(*geometry);
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const long v = std::strtol(line.c_str() + eq + 1, nullptr, 10);
        const std::string key = line.substr(0, eq);
        if (key == "X") f.x = v;
        if (key == "Y") f.y = v;
        if (key == "WIDTH") f.width = v;
        if (key == "HEIGHT") f.height = v;
    }
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 22, 5": left, right, top, bottom.
    const std::size_t eq = extents->find('=');
    if (eq == std::string::npos || f.width == 0) return std::nullopt;
    long e[4] = {0, 0, 0, 0};
    std::istringstream list(extents->substr(eq + 1));
    for (long& v : e) {
        list >> v;
        list.ignore(1, ',');
    }
    return Frame{f.x - e[0], f.y - e[2], f.width + e[0] + e[1], f.height + e[2] + e[3]};
}

struct Screen {
    const char* name;
    const char* size;  // for Xvfb
    long width, height;
    bool scale2;  // GDK_SCALE=2
    friend void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }
};

class Placement : public ::testing::TestWithParam<Screen> {};

TEST_P(Placement, GraphicsAndMessageWindowsStandClearOfEachOther) {
    for (const char* tool : {"Xvfb", "xdotool", "setsid", "openbox", "xprop"}) {
        if (!on_path(tool)) GTEST_SKIP() << "NOTICE: " << tool << " is not installed: the placement tests do not run";
    }
    const Screen& screen = GetParam();
    Xvfb x(std::string(screen.size) + "x24");
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    WindowManager wm(x.display());
    ASSERT_TRUE(wm.running()) << wm.why();
    TempDir work, io;
    std::vector<std::string> env;
    if (screen.scale2) env.emplace_back("GDK_SCALE=2");
    // As a desktop menu starts it: its own session, no terminal.
    Child run({"setsid", "sh", "-c", "exec \"$0\" </dev/null", (bin_dir() / "app" / "brendax").string()}, work.path(),
              x.display(), io.file("out"), -1, false, env, child_time_limit());
    std::optional<Frame> graphics, message;
    poll_until(
        [&] {
            const std::vector<long> g = window_ids(
                tool_output({"xdotool", "search", "--onlyvisible", "--name", "^BRENDAX +[^ ]+$"}, x.display()));
            const std::vector<long> m = window_ids(
                tool_output({"xdotool", "search", "--onlyvisible", "--name", "^BRENDAX .* Message$"}, x.display()));
            graphics = g.empty() ? std::nullopt : frame_of(x.display(), g.front());
            message = m.empty() ? std::nullopt : frame_of(x.display(), m.front());
            return graphics.has_value() && message.has_value();
        },
        kLimit, milliseconds(200));
    ASSERT_TRUE(graphics.has_value()) << "no graphics window\n" << read_file(io.file("out"));
    ASSERT_TRUE(message.has_value()) << "no message window\n" << read_file(io.file("out"));
    const Frame whole{0, 0, screen.width, screen.height};
    for (const auto& [what, f] : {std::pair{"graphics window", *graphics}, std::pair{"message window", *message}}) {
        EXPECT_GE(f.x, 0) << what << " " << f;
        EXPECT_GE(f.y, 0) << what << " " << f;
        EXPECT_LE(f.x + f.width, whole.width) << what << " " << f;
        EXPECT_LE(f.y + f.height, whole.height) << what << " " << f;
    }
    EXPECT_FALSE(graphics->overlaps(*message)) << "graphics window " << *graphics << ", message window " << *message;
    // Still a window to work in: more than half the screen high.
    EXPECT_GT(graphics->height * 2, screen.height) << *graphics;
}

INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         ::testing::Values(Screen{"Laptop1366x768", "1366x768", 1366, 768, false},
                                           Screen{"Desktop1280x1024", "1280x1024", 1280, 1024, false},
                                           Screen{"Desktop1280x1024Scale2", "1280x1024", 1280, 1024, true},
                                           Screen{"HighDensity2560x1440Scale2", "2560x1440", 2560, 1440, true}),
                         [](const ::testing::TestParamInfo<Screen>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace brx::test
