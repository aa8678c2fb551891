// The whole program meeting an error of the graphics package in the middle
// of a session, at the terminal and in the picking interface (offscreen,
// events from a script). Errors of severity 0 to 2 are reported and the
// session goes on to its EXIT; a fatal one (3 or 4) ends the session in
// order: the commands behind it are not run, the working file and the
// journal are closed, the log and the journal say why, and the exit code
// is 1.
//
// The error comes from a device whose opening answers the code (a driver's
// answer passes to the package's error handler unchanged), opened by a
// reader the test registers for old formatted results files, so that READ
// meets it inside the command loop. The program ends the process it runs
// in, so each run is a forked child working in a folder of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "graphics/driver.h"
#include "graphics/graphics.h"
#include "services/services.h"
#include "tests/graphics/recorder.h"
#include "tests/support/test_support.h"

namespace brx::app {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;

constexpr int kFailingDeviceType = 4;

// The commands of the session: the working file opened, the READ that
// meets the error, then a command that must not run after a fatal one.
const std::vector<std::string> kCommands = {"OPEN KIN ' ' w NEW", "READ RES-FORMATTED ' ' model",
                                            "OPEN KIN ' ' after NEW", "EXIT"};

// Runs the program in DIR with CODE as the failing device's answer. PICK:
// the picking interface on the offscreen backend, else the line interface.
int run_session(const TempDir& dir, int code, bool pick) {
    test::write_file(dir.file("model.RES"), "1 a results file the reader does not look into\n");
    std::string typed, events;
    for (const std::string& c : kCommands) {
        typed += c + "\n";
        events += "type " + c + "\nkey enter\n";
    }
    test::write_file(dir.file("typed.txt"), typed);
    test::write_file(dir.file("events.txt"), events);
    return test::exit_code_in_child([&]() -> int {
        fs::current_path(dir.path());
        const int in = ::open(pick ? "/dev/null" : "typed.txt", O_RDONLY);
        const int out = ::open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) return 91;
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("BRENDAX_PNG_DIR");
        if (pick) ::setenv("BRENDAX_EVENTS", "events.txt", 1);
        reset_all();
        pin_file_type(kResFormatted, {.read = [code, pick](CommandLoopState&) {
                          if (graphics::register_driver(kFailingDeviceType, &graphics::test::recorder_entry) !=
                              graphics::kRegistered)
                              return kCommandFailed;
                          graphics::test::recorded().status_answer = code;
                          graphics::NITDEV(kFailingDeviceType);
                          if (graphics::graphics_failure() != 0) return kCommandDone;
                          // Gone on: the dialogue's window device (its
                          // identifier is its type code) current again.
                          graphics::RLSDEV(kFailingDeviceType);
                          if (pick) graphics::SELDEV(graphics::kTypeWindow);
                          return kCommandDone;
                      }});
        std::vector<std::string> args = {pick ? "/INTERFACE=PICK" : "-L"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        run_program(argv);
    });
}

TEST(GraphicsFailure, AFatalErrorEndsTheSessionInOrderWithExitCodeOne) {
    struct Case {
        int code;
        bool fatal;
    };
    for (const bool pick : {false, true}) {
        for (const Case c : {Case{230, false}, Case{231, false}, Case{232, false}, Case{233, true}, Case{234, true}}) {
            SCOPED_TRACE(std::string(pick ? "picking interface, code " : "line interface, code ") +
                         std::to_string(c.code));
            TempDir dir;
            const int exit_code = run_session(dir, c.code, pick);
            const std::string screen = read_file(dir.file("screen.txt"));
            const std::string said = read_file(dir.file("stderr.txt"));
            const std::string journal = read_file(dir.file("BRENDAX.JNL"));
            const std::string log = read_file(dir.file("BRENDAX.MLG"));
            // The working file is closed in order either way: no side file.
            EXPECT_TRUE(fs::exists(dir.file("w.KIN"))) << screen;
            EXPECT_FALSE(fs::exists(dir.file(".w.KIN.brx-undo"))) << screen;
            EXPECT_NE(journal.find("READ RES-FORMATTED"), std::string::npos) << journal;
            const std::string error = "THE GRAPHICS PACKAGE MET A FATAL ERROR (CODE " + std::to_string(c.code) + ")";
            if (c.fatal) {
                EXPECT_EQ(exit_code, 1) << screen << said;
                EXPECT_FALSE(fs::exists(dir.file("after.KIN"))) << "a command ran after the fatal error";
                EXPECT_EQ(journal.find("after"), std::string::npos) << journal;
                EXPECT_NE(journal.find("%%  ** " + error), std::string::npos) << journal;
                EXPECT_NE(log.find(error), std::string::npos) << log;
                EXPECT_NE(log.find("THE SESSION ENDED WITHOUT EXIT"), std::string::npos) << log;
                EXPECT_NE(said.find("fatal error (code " + std::to_string(c.code) + ")"), std::string::npos) << said;
            } else {
                EXPECT_EQ(exit_code, 0) << screen << said;
                EXPECT_TRUE(fs::exists(dir.file("after.KIN"))) << screen;
                EXPECT_EQ(log.find("FATAL ERROR"), std::string::npos) << log;
                EXPECT_EQ(log.find("WITHOUT EXIT"), std::string::npos) << log;
            }
        }
    }
}

}  // namespace
}  // namespace brx::app
