// The program's front end on the graphic dialogue and the GUI shell: the
// steps of start-up at which they come in, message boxes and the message
// window through the shell, the abort test (Shift+Esc in a program window
// answered Yes, or Ctrl-C at the terminal), and the line reader and the
// graphics test of the command input library.
//
// A run without a display for tests and reference pictures: with the
// environment variable BRENDAX_EVENTS naming an event script, the windows
// are the window layer's offscreen backend and the events come from the
// script; with BRENDAX_PNG_DIR as well, the graphics window is written as
// PNG into that folder after every line the dialogue delivers
// (line-001.png, line-002.png ...). Nothing else changes.
//
// Which runs open the window: the picking interface (the default) when a
// display is there, unless the commands come from a pipe or a regular file
// on standard input (a script's run keeps the line interface). A terminal,
// /dev/null or a closed standard input (a start from a desktop menu, which
// gives the program no terminal) opens it; /INTERFACE=PICK given by the
// user, or an event script, opens it whatever standard input is.
//
// What holds: the line interface, batch and command-mode runs never open a
// window. A display lost during the session, or a fatal error of the
// graphics package, ends the session's input: one line in the log and the
// journal and one on standard error name the lost display, and the command
// loop stops in order (the run ends with exit code 1); lost while a command
// runs (a box of its up or not), it is said at once and the command runs
// to its end, as after a No to the "Abort command" box. The window closed
// while a command runs is answered at once (the "Abort command" box: Yes
// stops the command, No lets it finish) and the session then ends after
// the command in the same order, with exit code 1; closed at a prompt, the
// session ends as by EXIT.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "base/cmdline.h"
#include "base/fixed_text.h"
#include "base/message.h"
#include "base/text.h"
#include "cmdinput/graphic_prompt.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"
#include "platform/shell.h"

namespace brx::graphics {
namespace {

class DialogueFrontend final : public Frontend {
public:
    DialogueFrontend(std::string_view name, std::string_view version) : name_(name), version_(version) {}

    void start_shell(bool batch, bool pick_asked) override {
        const char* events = std::getenv("BRENDAX_EVENTS");
        const char* png = std::getenv("BRENDAX_PNG_DIR");
        const bool scripted = events != nullptr && *events != '\0';
        if (scripted) {
            use_offscreen_backend(events, png != nullptr ? png : "");
            png_dir_ = png != nullptr ? png : "";
            display_name_ = "offscreen";
        } else {
            display_name_ = display_variable();
        }
        picking_ = !batch && interface_is_pick() && (pick_asked || scripted || !commands_piped_in());
        static_cast<void>(shell_start(name_, version_, !picking_));
    }
    void start_graphics() override { start_dialogue(name_, version_); }
    // The command line's refusals went to standard output, which a window
    // session's user does not see: they are said again as messages, in the
    // log and the message window.
    void dialogue_on() override {
        if (!picking_) return;
        PICSWI(1);
        const std::span<const std::string> refusals = cmdline_refusals();
        if (refusals.empty()) return;
        MSGPUT("THE COMMAND LINE HAS ARGUMENTS THAT ARE NOT TAKEN:");
        for (const std::string& r : refusals) {
            MSGPUT(" ");
            MSGATX(2, r);  // a value, never a field
        }
        MSGUSE(1);
    }
    void message_box(int kind, std::string_view text) override { graphics::shell_msgbox(kind, text); }
    bool has_message_window() override {
        int flag = 0;
        return graphics::shell_has_msgwin(flag) != 0;
    }
    void message_window_line(std::string_view text) override { static_cast<void>(shell_msgwin_put(text)); }
    // Asked after every line the command reader takes: a command input
    // file of thousands of short commands asks thousands of times a second,
    // and each time the windows' events were taken the window system laid
    // out and drew the message window's newest lines anew (some 0.3 ms of
    // processor time a command). The events are taken at most every 50 ms,
    // as for a long command; a Shift+Esc waits in the window's queue until
    // then, and a line typed at the window comes far apart from the last.
    bool take_abort_request() override {
        bool requested = Frontend::take_abort_request();
        if (window_backend() != nullptr && !window_display_lost() && events_due()) {
            int flag = 0;
            traw_win_abort_test(flag);
            requested = requested || flag == 27;
        }
        if (window_display_lost()) note_lost_window();
        return requested;
    }
    // A long command (a READ of a large file) asks here between records: at
    // most every 50 ms the windows' events are taken and, when Shift+Esc
    // was pressed, the "Abort command" box asks; Yes stops the command.
    // The window closed meanwhile is answered here too (answer_close).
    // A display lost meanwhile (the box, if one was up, gone with it) is
    // said at once, and the session ends after the command.
    void poll_abort() override {
        if (window_backend() == nullptr) return;
        if (!window_display_lost() && events_due()) {
            answer_close();
            int flag = 0;
            traw_win_abort_test(flag);
            if (flag == 27) request_abort();
        }
        if (window_display_lost()) note_lost_window();
    }
    int read_graphic_line(int unit, std::string& line) override {
        // The window can give no more: the end of input at once.
        if (!input_end_reason().empty() && unit == graphic_prompt_block().terminal_unit) return -1;
        int status = 0;
        graphics::PICINP(unit, line, status);
        if (status == -1) {
            close_answered_ = true;  // closed at the prompt: the session ends as by EXIT
            note_lost_window();
        }
        if (status == 1 && !png_dir_.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "line-%03d.png", ++lines_);
            static_cast<void>(write_window_png(1, (std::filesystem::path(png_dir_) / name).string()));
        }
        return status;
    }
    bool graphics_window_in_use() override {
        bool on = false;
        graphics::PICACT(on);
        return on;
    }

private:
    // Standard input is a pipe or a regular file: commands come from a
    // program or a file, and the line interface takes them.
    static bool commands_piped_in() { return standard_input_is_pipe_or_file(); }

    // The display the window system would open, as the user named it.
    static std::string display_variable() {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            if (value != nullptr && *value != '\0') return value;
        }
        return "(none)";
    }

    // The window ended the input: closed by the user (nothing to say), or
    // its display is gone. A fatal error of the graphics package is said by
    // the main program's hook, which ends the input itself.
    void note_lost_window() {
        if (!input_end_reason().empty()) return;
        if (graphics_failure() != 0) {
            end_input("THE GRAPHICS PACKAGE MET A FATAL ERROR (CODE " + std::to_string(graphics_failure()) + ")");
            return;
        }
        if (!window_display_lost()) return;
        MSGPUT("THE CONNECTION TO THE DISPLAY WAS LOST:");
        MSGATX(1, display_name_);
        MSGPUT("THE SESSION ENDS; THE WORKING FILE AND THE JOURNAL ARE CLOSED.");
        MSGUSE(2);
        std::cerr << "BRENDAX: the connection to the display " << display_name_
                  << " was lost: the session ends; the working file and the journal are closed.\n";
        end_input("THE DISPLAY " + display_name_ + " WAS LOST");
    }

    // The graphics window closed while a long command runs (the input
    // routine reports a close only at the next prompt, which a short command
    // reaches at once): said at once, with the choice to stop the command,
    // and the session ends after it.
    void answer_close() {
        if (close_answered_ || !input_end_reason().empty() || !graphics_window_in_use()) return;
        if (!traw_win_close_pending()) return;
        close_answered_ = true;
        MSGPUT("THE WINDOW WAS CLOSED: THE SESSION ENDS AFTER THIS COMMAND.");
        MSGUSE(1);
        const bool stop = shell_ask("Abort command",
                                    "The window was closed: the session ends after this command.\n"
                                    "Enter YES to abort the command now, NO to let it finish");
        if (stop) request_abort();
        end_input(stop ? "THE WINDOW WAS CLOSED DURING A COMMAND, WHICH WAS ABORTED"
                       : "THE WINDOW WAS CLOSED DURING A COMMAND");
    }

    // True, and the clock restarted, when the windows' events were last
    // taken 50 ms ago or more.
    bool events_due() {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_poll_ < std::chrono::milliseconds(50)) return false;
        last_poll_ = now;
        return true;
    }

    static bool interface_is_pick() {
        FixedText value(20);
        int istat = 0;
        ARGVAL("INTERFACE", value, istat);
        STRCNV(value, "Upper");
        return istat == 0 && value.trimmed() == "PICK";
    }

    std::string name_, version_, png_dir_, display_name_;
    bool picking_ = false;
    int lines_ = 0;
    bool close_answered_ = false;
    std::chrono::steady_clock::time_point last_poll_{};
};

}  // namespace

void start_dialogue(std::string_view name, std::string_view version) {
    TRAW();
    SETFNU(66, 67);
    PWDTIT(name, version);
    static constexpr std::array<float, 3> kEyes = {1.0f, 0.5f, 0.5f};
    static constexpr std::array<int, 25> kColours = {8, 19, 11, 17, 19, 19, 2, 11, 8, 5, 5, 5};
    std::array<int, 10> options{};
    options.fill(1);
    static constexpr std::array<float, 25> kDrawing = {4.0f, 7.5f, 20.0f, 10.0f, 4.0f, 10.0f, 0.0f, 4.0f};
    const std::array<int, 1> up = {3};
    PICNIT(72, kEyes, kColours, options, up, kDrawing, 1);
}

void install_dialogue_frontend(std::string_view name, std::string_view version) {
    install_frontend(std::make_unique<DialogueFrontend>(name, version));
}

}  // namespace brx::graphics
