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

#include "tests/app/desktop_support.h"
#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"
#include "tests/support/x_session.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

class Desktop : public DesktopScreens {};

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
