// The program started as a desktop starts it, and a display that goes away
// under a session. A desktop menu gives the program no terminal: its own
// session (setsid) and /dev/null (or nothing) as standard input; the
// picking interface must open on the display all the same, while commands
// from a pipe keep the line interface. When the X server ends during a
// session, the session ends in order: one line in the log and on standard
// error names the lost display, the working file and the journal are
// closed, and the exit code says the session did not end by EXIT.
//
// What holds: every process the tests start (Xvfb, the program, xdotool)
// is ended on every way out and every wait is a poll with a limit. Each X
// test runs on a bare server and under a window manager (openbox). Without
// Xvfb, xdotool or setsid the X tests skip with a notice, without openbox
// or xprop those under the window manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"
#include "tests/support/x_session.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Generous limits: a sanitizer build on two busy cores starts slowly.
constexpr milliseconds kStart(kSanitizerBuild ? 80000 : 20000), kEnd(kSanitizerBuild ? 80000 : 20000);

std::string program() { return (bin_dir() / "app" / "brendax").string(); }

// xdotool ARGS on DISPLAY; its standard output, nothing when it failed or
// ran past LIMIT.
std::optional<std::string> xdotool(const std::string& display, std::vector<std::string> args,
                                   milliseconds limit = milliseconds(5000)) {
    TempDir io;
    args.insert(args.begin(), "xdotool");
    Child c(args, fs::path(), display, io.file("out"));
    if (c.wait_for(limit) != 0) return std::nullopt;
    return read_file(io.file("out"));
}

// The window on DISPLAY whose title matches the pattern NAME, once it is on
// the screen (a window is named before it is mapped, and a window not yet
// viewable takes no focus), 0 when none comes within LIMIT.
long visible_window(const std::string& display, const std::string& name, milliseconds limit) {
    long id = 0;
    poll_until(
        [&] {
            const auto out = xdotool(display, {"search", "--onlyvisible", "--name", name});
            id = out ? std::strtol(out->c_str(), nullptr, 10) : 0;
            return id != 0;
        },
        limit, milliseconds(50));
    return id;
}

// The program's graphics window (its title is the program name and
// version) and its message window.
long graphics_window(const std::string& display, milliseconds limit) {
    return visible_window(display, "^BRENDAX +[^ ]+$", limit);
}
long message_window(const std::string& display, milliseconds limit) {
    return visible_window(display, " Message$", limit);
}

// TEXT is in FILE (the journal, the program's output) within LIMIT: what
// was typed was taken, or the program is at the prompt that follows.
bool text_comes(const fs::path& file, const std::string& text, milliseconds limit) {
    return poll_until([&] { return read_file(file).find(text) != std::string::npos; }, limit, milliseconds(50));
}

// Types TEXT and Return into window ID.
bool type_line(const std::string& display, long id, const std::string& text) {
    return xdotool(display, {"windowfocus", "--sync", std::to_string(id)}).has_value() &&
           xdotool(display, {"type", "--delay", "5", text}).has_value() &&
           xdotool(display, {"key", "Return"}).has_value();
}

// A shell line for sh -c that runs the program ("$0") with the user's
// arguments ("$@") as a desktop launcher would: its own session, standard
// error into ERR, and standard input as REDIRECT says.
std::vector<std::string> desktop_start(const std::string& redirect, const std::string& err,
                                       const std::vector<std::string>& args = {}) {
    std::vector<std::string> v = {"setsid", "sh", "-c", "exec \"$0\" \"$@\" " + redirect + " 2>'" + err + "'",
                                  program()};
    v.insert(v.end(), args.begin(), args.end());
    return v;
}

// The windows on DISPLAY that the window manager manages (the root
// window's client list); nothing when it cannot be read.
std::optional<std::vector<long>> managed_windows(const std::string& display) {
    TempDir io;
    Child list({"xprop", "-root", "_NET_CLIENT_LIST"}, fs::path(), display, io.file("list"));
    if (list.wait_for(milliseconds(5000)) != 0) return std::nullopt;
    // "_NET_CLIENT_LIST(WINDOW): window id # 0x400007, 0x600003"
    const std::string text = read_file(io.file("list"));
    std::vector<long> out;
    for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
        out.push_back(std::strtol(text.c_str() + at, nullptr, 16));
    }
    return out;
}

// Window ID is (MANAGED true) or is no longer (false) among the windows
// the window manager manages, within LIMIT. The manager takes a new window
// on and gives it the focus, or drops a destroyed one and gives the focus
// to another, in its own time: a focus set before then may be taken away
// again, and keys typed go to the other window.
bool wm_settled(const std::string& display, long id, bool managed, milliseconds limit) {
    return poll_until(
        [&] {
            const auto list = managed_windows(display);
            return list && (std::find(list->begin(), list->end(), id) != list->end()) == managed;
        },
        limit, milliseconds(50));
}

// The windows on DISPLAY that the window manager manages and that belong
// to process PID (_NET_WM_PID).
std::vector<long> managed_windows_of(const std::string& display, int pid) {
    std::vector<long> out;
    TempDir io;
    for (const long id : managed_windows(display).value_or(std::vector<long>{})) {
        Child owner({"xprop", "-id", std::to_string(id), "_NET_WM_PID"}, fs::path(), display, io.file("pid"));
        if (owner.wait_for(milliseconds(5000)) != 0) continue;
        // "_NET_WM_PID(CARDINAL) = 1234"
        const std::string said = read_file(io.file("pid"));
        const std::size_t eq = said.find('=');
        if (eq != std::string::npos && std::strtol(said.c_str() + eq + 1, nullptr, 10) == pid) out.push_back(id);
    }
    return out;
}

// The desktop tests run on a bare X server and under a window manager
// (openbox, as a desktop has one).
class Desktop : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "setsid"}) {
            if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed: the desktop start tests do not run";
        }
        if (x_.display().empty()) GTEST_SKIP() << "Xvfb did not start";
        if (!window_manager()) return;
        for (const char* tool : {"openbox", "xprop"}) {
            if (!on_path(tool))
                GTEST_SKIP() << tool << " is not installed: the tests under a window manager do not run";
        }
        wm_.emplace(x_.display());
        ASSERT_TRUE(wm_->running()) << wm_->why();
    }
    [[nodiscard]] bool window_manager() const { return GetParam(); }

    Xvfb x_;
    TempDir dir_, io_;
    std::optional<WindowManager> wm_;
};

INSTANTIATE_TEST_SUITE_P(Screens, Desktop, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
    return p.param ? std::string("UnderAWindowManager") : std::string("BareServer");
});

// From a menu: no terminal, standard input /dev/null or closed. The window
// opens, and EXIT typed into it ends the run as a session ends.
TEST_P(Desktop, StartWithoutTerminalOpensTheWindow) {
    for (const std::string redirect : {"</dev/null", "<&-"}) {
        SCOPED_TRACE(redirect);
        TempDir work;
        const std::string err = io_.file("err");
        Child run(desktop_start(redirect, err), work.path(), x_.display(), io_.file("out"));
        const long window = graphics_window(x_.display(), kStart);
        ASSERT_NE(window, 0) << "no window\n" << read_file(io_.file("out")) << read_file(err);
        if (window_manager()) {
            // Managed as the program's own window, as a user's tools see it.
            std::vector<long> managed;
            // The message window may be managed before the main window.
            poll_until(
                [&] {
                    managed = managed_windows_of(x_.display(), run.pid());
                    return std::find(managed.begin(), managed.end(), window) != managed.end();
                },
                kStart, milliseconds(100));
            EXPECT_NE(std::find(managed.begin(), managed.end(), window), managed.end())
                << "the window is not managed as the program's";
        }
        ASSERT_TRUE(type_line(x_.display(), window, "EXIT"));
        const std::optional<int> code = run.wait_for(kEnd);
        ASSERT_TRUE(code.has_value()) << "the session did not end\n" << read_file(io_.file("out"));
        EXPECT_EQ(*code, 0) << read_file(io_.file("out")) << read_file(err);
        EXPECT_EQ(read_file(io_.file("out")).find("FORCED EXIT"), std::string::npos) << read_file(io_.file("out"));
    }
}

// Commands from a pipe keep the line interface: the piped EXIT ends the run
// though a display is there; from a regular file too. /INTERFACE=PICK given
// by the user opens the window whatever standard input is.
TEST_P(Desktop, CommandsFromAPipeKeepTheLineInterfaceUnlessPickIsGiven) {
    const std::string err = io_.file("err");
    {
        Child run({"sh", "-c", "printf 'EXIT\\n' | exec \"$0\" 2>'" + err + "'", program()}, dir_.path(), x_.display(),
                  io_.file("out"));
        const std::optional<int> code = run.wait_for(kEnd);
        ASSERT_TRUE(code.has_value()) << "the piped EXIT was not read\n" << read_file(io_.file("out"));
        EXPECT_EQ(*code, 0);
    }
    write_file(dir_.file("commands"), "EXIT\n");
    {
        Child run(desktop_start("<commands", err), dir_.path(), x_.display(), io_.file("out"));
        ASSERT_TRUE(run.wait_for(kEnd).has_value()) << "the EXIT of the file was not read";
    }
    Child run(desktop_start("<commands", err, {"/INTERFACE=PICK"}), dir_.path(), x_.display(), io_.file("out"));
    const long window = graphics_window(x_.display(), kStart);
    ASSERT_NE(window, 0) << "no window with /INTERFACE=PICK\n" << read_file(io_.file("out")) << read_file(err);
    EXPECT_FALSE(run.wait_for(milliseconds(500)).has_value()) << "the file's EXIT was read";
    ASSERT_TRUE(type_line(x_.display(), window, "EXIT"));
    EXPECT_EQ(run.wait_for(kEnd), 0);
}

// A small model: four nodes.
std::vector<KifRec> small_model() {
    std::vector<KifRec> m = {{"IDENT", {1, 1, 0, 0}}};
    for (int k = 1; k <= 4; ++k) m.push_back({"GNODE", {float(k), float(k), 6, 0}});
    for (int k = 1; k <= 4; ++k) m.push_back({"GCOORD", {float(k), 0.5f * float(k), 0, 0}});
    return m;
}

// The X server ends under a session whose working file holds a model just
// read: the session ends at once and in order, says so in the log, the
// journal and on standard error, naming the display, and ends with exit
// code 1. The working file is the one the same commands leave in the line
// interface, byte for byte.
TEST_P(Desktop, LostDisplayEndsTheSessionInOrderWithExitCodeOne) {
    const std::string err = io_.file("err");
    write_kif(dir_.file("model.KIF"), small_model());
    Child run(desktop_start("</dev/null", err), dir_.path(), x_.display(), io_.file("out"));
    const long window = graphics_window(x_.display(), kStart);
    ASSERT_NE(window, 0) << read_file(io_.file("out")) << read_file(err);
    // Each command taken once its line is in the journal (the journal's
    // head says OPENED: the whole line is looked for).
    ASSERT_TRUE(type_line(x_.display(), window, "OPEN KIN ' ' w NEW"));
    ASSERT_TRUE(text_comes(dir_.file("BRENDAX.JNL"), "\n OPEN KIN-DIRECT-ACCESS ' ' w NEW", kEnd))
        << read_file(io_.file("out"));
    ASSERT_TRUE(type_line(x_.display(), window, "READ KIF-FORMATTED ' ' model ALL"));
    ASSERT_TRUE(text_comes(dir_.file("BRENDAX.JNL"), "\n READ KIF-FORMATTED ' ' model ALL", kEnd))
        << read_file(io_.file("out"));
    const std::string display = x_.display();
    x_.stop();
    const std::optional<int> code = run.wait_for(kEnd);
    ASSERT_TRUE(code.has_value()) << "the session went on without its display\n" << read_file(io_.file("out"));
    EXPECT_EQ(*code, 1);
    const std::string said = read_file(err);
    EXPECT_NE(said.find("the connection to the display " + display + " was lost"), std::string::npos) << said;
    const std::string log = read_file(dir_.file("BRENDAX.MLG"));
    EXPECT_NE(log.find("THE CONNECTION TO THE DISPLAY WAS LOST"), std::string::npos) << log;
    EXPECT_NE(log.find(display), std::string::npos) << log;
    EXPECT_NE(log.find("THE SESSION ENDED WITHOUT EXIT"), std::string::npos) << log;
    EXPECT_EQ(log.find("END-OF-FILE"), std::string::npos) << log;
    EXPECT_EQ(log.find("FORCED EXIT"), std::string::npos) << log;
    const std::string journal = read_file(dir_.file("BRENDAX.JNL"));
    EXPECT_NE(journal.find("%%  ** THE CONNECTION TO THE DISPLAY WAS LOST"), std::string::npos) << journal;
    // The working file was closed in order: no side file left, and what
    // the line interface leaves after the same commands.
    EXPECT_FALSE(fs::exists(dir_.file(".w.KIN.brx-undo")));
    TempDir line;
    write_kif(line.file("model.KIF"), small_model());
    write_file(line.file("job.jnl"), "OPEN KIN ' ' w NEW\nREAD KIF-FORMATTED ' ' model ALL\nEXIT\n");
    Child same({program(), "-L", "job.jnl", "/FORCED-EXIT"}, line.path(), "", io_.file("line"));
    ASSERT_EQ(same.wait_for(kEnd), 0) << read_file(io_.file("line"));
    ASSERT_TRUE(fs::exists(dir_.file("w.KIN")));
    EXPECT_TRUE(read_file(dir_.file("w.KIN")) == read_file(line.file("w.KIN"))) << "the working files differ";
}

// The X server ends while the "Abort command" box is up (Shift+Esc during
// a READ of a large file): the box's own loop is left at once, not polled
// for ever, and the session ends in order as a lost display at a prompt
// ends it: said in the log and on standard error, exit code 1, the working
// file closed (no side file left).
TEST_P(Desktop, LostDisplayWithTheAbortBoxUpEndsTheSessionInOrder) {
    const std::string err = io_.file("err");
    write_kif(dir_.file("big.KIF"), chain_model(60000));
    Child run(desktop_start("</dev/null", err), dir_.path(), x_.display(), io_.file("out"));
    const long window = graphics_window(x_.display(), kStart);
    ASSERT_NE(window, 0) << read_file(io_.file("out")) << read_file(err);
    ASSERT_TRUE(type_line(x_.display(), window, "OPEN KIN ' ' w NEW"));
    // The OPEN done and the program at its next prompt.
    ASSERT_TRUE(text_comes(io_.file("out"), "OPEN KIN-DIRECT-ACCESS ' ' w NEW\n # ", kEnd)) << read_file(io_.file("out"));
    ASSERT_TRUE(xdotool(x_.display(), {"type", "--delay", "5", "READ KIF-FORMATTED ' ' big"}).has_value());
    {
        // Shift+Esc goes with the Return that starts the reading of the
        // file, both waiting for the program when it takes the line: the
        // READ of this file is over in a tenth of a second, and a busy
        // machine may hold xdotool that long between the two keys (then
        // the READ has ended before the Shift+Esc comes, and no box).
        ASSERT_EQ(::kill(run.pid(), SIGSTOP), 0);
        const bool sent = xdotool(x_.display(), {"key", "Return", "shift+Escape"}).has_value();
        ASSERT_EQ(::kill(run.pid(), SIGCONT), 0);
        ASSERT_TRUE(sent);
    }
    ASSERT_NE(visible_window(x_.display(), "^Abort command$", kStart), 0) << "no Abort command box\n"
                                                                         << read_file(io_.file("out"));
    const std::string display = x_.display();
    x_.stop();
    const std::optional<int> code = run.wait_for(kEnd);
    ASSERT_TRUE(code.has_value()) << "the session went on without its display (the box's loop)\n"
                                  << read_file(io_.file("out"));
    EXPECT_EQ(*code, 1);
    EXPECT_NE(read_file(err).find("the connection to the display " + display + " was lost"), std::string::npos)
        << read_file(err);
    const std::string log = read_file(dir_.file("BRENDAX.MLG"));
    EXPECT_NE(log.find("THE CONNECTION TO THE DISPLAY WAS LOST"), std::string::npos) << log;
    EXPECT_NE(log.find("THE SESSION ENDED WITHOUT EXIT"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(dir_.file("w.KIN")));
    EXPECT_FALSE(fs::exists(dir_.file(".w.KIN.brx-undo")));
}

// Where window ID is on the screen (xdotool getwindowgeometry --shell).
std::pair<int, int> window_position(const std::string& display, long id) {
    const auto out = xdotool(display, {"getwindowgeometry", "--shell", std::to_string(id)});
    std::pair<int, int> at{-1, -1};
    if (!out) return at;
    for (const char* key : {"X=", "Y="}) {
        const std::size_t k = out->find(std::string("\n") + key);
        const std::size_t p = k == std::string::npos ? out->rfind(key, 0) : k + 1;
        if (p == std::string::npos) continue;
        (key[0] == 'X' ? at.first : at.second) = std::atoi(out->c_str() + p + 2);
    }
    return at;
}

// The message window destroyed by another program (xdotool windowclose
// destroys the window on the server): the program forgets the window
// without a complaint of GTK, GDK or GLib and makes it anew, where it was,
// when the next message comes; the session goes on. Also when the program
// was busy (stopped) meanwhile and hears of the window's new size and of
// its focus only once it is gone: a place or a focus asked of the server
// then is refused, and neither ends the program nor moves the window. Its
// client killed (xdotool windowkill, as a window manager's kill does): the
// connection to the display is gone, and the session ends in order as
// with a lost display.
TEST_P(Desktop, MessageWindowDestroyedFromOutsideComesBackOrTheSessionEndsInOrder) {
    struct Case {
        std::string how;
        bool busy;
    };
    for (const Case& c : {Case{"windowclose", false}, Case{"windowclose", true}, Case{"windowkill", false}}) {
        const std::string& how = c.how;
        SCOPED_TRACE(how + (c.busy ? " while busy" : ""));
        TempDir work;
        const std::string err = io_.file("err-" + how + (c.busy ? "-busy" : ""));
        Child run(desktop_start("</dev/null", err), work.path(), x_.display(), io_.file("out"));
        const long window = graphics_window(x_.display(), kStart);
        ASSERT_NE(window, 0) << read_file(io_.file("out")) << read_file(err);
        const long message = message_window(x_.display(), kStart);
        ASSERT_NE(message, 0) << "no message window";
        const std::pair<int, int> was = window_position(x_.display(), message);
        if (c.busy) {
            const std::string id = std::to_string(message);
            ASSERT_EQ(::kill(run.pid(), SIGSTOP), 0);
            const bool done = xdotool(x_.display(), {"windowsize", id, "500", "300"}).has_value() &&
                              xdotool(x_.display(), {"windowfocus", id}).has_value() &&
                              xdotool(x_.display(), {how, id}).has_value();
            ASSERT_EQ(::kill(run.pid(), SIGCONT), 0);
            ASSERT_TRUE(done);
        } else {
            ASSERT_TRUE(xdotool(x_.display(), {how, std::to_string(message)}).has_value());
        }
        if (how == "windowkill") {
            const std::optional<int> code = run.wait_for(kEnd);
            ASSERT_TRUE(code.has_value()) << "the session went on without its connection";
            EXPECT_EQ(*code, 1);
            EXPECT_NE(read_file(work.file("BRENDAX.MLG")).find("THE CONNECTION TO THE DISPLAY WAS LOST"),
                      std::string::npos);
        } else {
            ASSERT_TRUE(poll_until([&] { return message_window(x_.display(), milliseconds(0)) == 0; }, kStart,
                                   milliseconds(50)));
            // The window manager has let the window go (and given the focus
            // elsewhere) before the graphics window takes the focus.
            if (window_manager()) {
                ASSERT_TRUE(wm_settled(x_.display(), message, false, kStart)) << "the window manager keeps it";
            }
            // A command whose messages go to the message window.
            ASSERT_TRUE(type_line(x_.display(), window, "OPEN KIN ' ' w NEW"));
            // (The journal's head says OPENED: its command line is looked for.)
            ASSERT_TRUE(text_comes(work.file("BRENDAX.JNL"), "\n OPEN KIN-DIRECT-ACCESS ' ' w NEW", kEnd))
                << "the OPEN typed was not taken\n"
                << read_file(io_.file("out"));
            const long again = message_window(x_.display(), kStart);
            EXPECT_NE(again, 0) << "the message window did not come back\n" << read_file(io_.file("out"));
            // The window manager took the new window on (and gave it the
            // focus) before the graphics window takes the focus back.
            if (again != 0 && window_manager()) {
                ASSERT_TRUE(wm_settled(x_.display(), again, true, kStart)) << "the window manager does not take it on";
            }
            if (again != 0) {
                const std::pair<int, int> now = window_position(x_.display(), again);
                EXPECT_LE(std::abs(now.first - was.first), 30) << now.first << " was " << was.first;
                EXPECT_LE(std::abs(now.second - was.second), 30) << now.second << " was " << was.second;
            }
            ASSERT_TRUE(type_line(x_.display(), window, "EXIT"));
            const std::optional<int> code = run.wait_for(kEnd);
            ASSERT_TRUE(code.has_value());
            EXPECT_EQ(*code, 0) << read_file(io_.file("out"));
        }
        // Nothing to say for GTK, GDK, GLib or Xlib ("Gdk-WARNING **: ...").
        const std::string said = read_file(err);
        for (const char* word : {"CRITICAL", "WARNING", "X Window System error"}) {
            EXPECT_EQ(said.find(word), std::string::npos) << said;
        }
    }
}

// The same without an X server: the event script's lose-display line.
TEST(OffscreenSession, LostDisplayEndsTheSessionInOrderWithExitCodeOne) {
    TempDir dir, io;
    write_file(dir.file("events.txt"), "type OPEN KIN ' ' w NEW\nkey enter\nlose-display\ntype EXIT\nkey enter\n");
    Child run({"sh", "-c", "BRENDAX_EVENTS=events.txt exec \"$0\" </dev/null 2>err", program()}, dir.path(), "",
              io.file("out"));
    const std::optional<int> code = run.wait_for(kEnd);
    ASSERT_TRUE(code.has_value()) << read_file(io.file("out"));
    EXPECT_EQ(*code, 1) << read_file(io.file("out"));
    EXPECT_NE(read_file(dir.file("err")).find("the connection to the display offscreen was lost"), std::string::npos)
        << read_file(dir.file("err"));
    const std::string log = read_file(dir.file("BRENDAX.MLG"));
    EXPECT_NE(log.find("THE CONNECTION TO THE DISPLAY WAS LOST"), std::string::npos) << log;
    EXPECT_NE(log.find("THE SESSION ENDED WITHOUT EXIT"), std::string::npos) << log;
    EXPECT_NE(log.find("EXIT CODE   1"), std::string::npos) << log;
    // Neither an end of file nor a forced exit: the display went.
    EXPECT_EQ(log.find("END-OF-FILE"), std::string::npos) << log;
    EXPECT_EQ(log.find("FORCED EXIT"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(dir.file("w.KIN")));
    EXPECT_FALSE(fs::exists(dir.file(".w.KIN.brx-undo")));
}

}  // namespace
}  // namespace brx::test
