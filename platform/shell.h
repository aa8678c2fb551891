// The front end: what the desktop shell gives the program and its libraries
// (message boxes, the message window, the abort test, the graphic line
// input) and the three steps of start-up at which a window front end comes
// in. The libraries reach it only through the routines below; the front end
// in force is an object that a higher library may install at start-up (the
// graphics package installs its window front end there), so that nothing
// below the main program includes the graphics package.
//
// The default is the line interface, for a terminal and for batch runs:
//  - a message box is its caption and text on standard error and never waits
//    for an answer (batch runs and scripts must not hang on it);
//  - no message window exists, so message-window lines go nowhere;
//  - the abort request comes from Ctrl-C: install_abort_handler() makes
//    SIGINT only set a flag (the process is not killed, so the journal and
//    the log are kept); traw_win_abort() reports and clears it;
//  - graphics is off, so the graphic dialogue never reads a line, and the
//    start-up steps have nothing to start.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace brx {

class Frontend {
public:
    virtual ~Frontend() = default;

    // Start-up, in this order. After the command line is parsed: BATCH
    // says whether the run is a batch run (no window is to be shown);
    // PICK_ASKED that the user's own arguments ask for the picking
    // interface (/INTERFACE=PICK given, not only the default).
    virtual void start_shell(bool batch, bool pick_asked);
    // At file system initialisation, unless in batch or command mode: the
    // graphics package and the graphic dialogue.
    virtual void start_graphics();
    // At the start of the command loop, for the picking interface.
    virtual void dialogue_on();

    // Message box of kind 100 (Information), 101 (Warning), 102 (Error),
    // 110 (Help) or any other kind (no caption).
    virtual void message_box(int kind, std::string_view text);
    virtual bool has_message_window();
    virtual void message_window_line(std::string_view text);
    // True when an abort was requested since the last test; the request is
    // cleared in every case.
    virtual bool take_abort_request();
    // The graphic dialogue's line for UNIT: a positive status when it gave
    // LINE, 0 when the caller reads UNIT itself, negative when the dialogue
    // ended the input.
    [[nodiscard]] virtual int read_graphic_line(int unit, std::string& line);
    // Asked by the long loops of a command (abort_request_pending): a front
    // end with windows looks for the abort key there and, when the user
    // confirms, makes it an abort request (request_abort). The line
    // interface has nothing to look at: Ctrl-C sets the request itself.
    virtual void poll_abort();
    virtual bool graphics_window_in_use();

    // The session's input ended for a reason of the front end's own: its
    // display was lost, or the graphics package met a fatal error. From
    // then on the window gives no more lines, the command loop stops in
    // order (the working file and the journal closed) and the run ends
    // with exit code 1: it did not end by EXIT. WHY says what happened, as
    // the last message of the run repeats it; the first reason is kept.
    void end_input(std::string_view why);
    // The reason given to end_input; empty while the input goes on.
    [[nodiscard]] const std::string& input_end_reason() const { return input_end_reason_; }

private:
    std::string input_end_reason_;
};

// The front end in force (the line interface until one is installed).
Frontend& frontend();
// Installs FE as the front end; nullptr brings back the line interface.
void install_frontend(std::unique_ptr<Frontend> fe);

// The routines by which the libraries reach the front end.

// Message box: caption line and text without trailing white space (on the
// line interface: on standard error).
void shell_msgbox(int kind, std::string_view text);

// 1 when the shell's message window exists, else 0.
int shell_has_msgwin();

// One line for the message window; nothing happens while there is none.
void PutTextLine(std::string_view text);

// Make Ctrl-C (SIGINT) an abort request instead of the end of the process.
// Safe to call more than once.
void install_abort_handler();

// A thread of the program besides the main one (a working file's writer, a
// reader's read-ahead), running BODY with its stop token: started with
// SIGINT blocked, so that Ctrl-C is always taken by the main thread. Taken
// by another thread, the handler could run only after the main thread's
// next abort test, and a line typed after the Ctrl-C would be taken as an
// answer. Throws std::system_error as std::jthread does.
[[nodiscard]] std::jthread start_helper_thread(std::function<void(std::stop_token)> body);

// ANSWER becomes positive when an abort was requested since the last test,
// 0 otherwise; the request is cleared in every case.
void traw_win_abort(int& answer);

// True once SIGINT came during the run (never cleared by an abort test): a
// batch run that met Ctrl-C ends with exit code 130.
[[nodiscard]] bool interrupted();
// The stop requests of the run (every SIGINT, and the window's abort key
// answered Yes): a caller that compares two readings knows whether the
// user stopped something between them.
[[nodiscard]] int interrupt_count();
// True while an abort request waits for its test, without clearing it: long
// loops (a table fill, a READ) poll it and stop, leaving the request for the
// command's own abort test.
[[nodiscard]] bool abort_request_pending();
// An abort request from the front end (the window's abort key answered
// Yes): the next abort test takes it, as one made by Ctrl-C.
void request_abort();
// The abort request that waits for its test dropped; the stop stays counted
// (interrupted, interrupt_count). A request that came during a command and
// that no abort test of it took belongs to that command (a commit does not
// stop): its end drops it, so that the next command never meets it.
void drop_abort_request();

// The graphic dialogue's line reader: STATUS positive with LINE when the
// dialogue gave the line, 0 (LINE untouched) when the caller reads UNIT
// itself, negative when the dialogue ended the input.
void PICINP(int unit, std::string& line, int& status);

// FLAG: the graphics window is in use.
void PICACT(bool& flag);

// Whether standard input is a pipe or a regular file: commands come from a
// program or a file (a script feeding the line interface), not from a
// terminal, nor from /dev/null, a socket or a closed descriptor (what a
// desktop start gives).
[[nodiscard]] bool standard_input_is_pipe_or_file();

}  // namespace brx
