// What the desktop shell gave the libraries, on a terminal: message boxes,
// the message-window query and line, the abort test, and the graphic line
// input. There is no window system, so
//  - a message box is its caption and text on standard error and never waits
//    for an answer (batch runs and scripts must not hang on it);
//  - no message window exists, so message-window lines go nowhere;
//  - the abort request comes from Ctrl-C: install_abort_handler() makes
//    SIGINT only set a flag (the process is not killed, so the journal and
//    the log are kept); traw_win_abort() reports and clears it;
//  - graphics is always off, so the graphic dialogue never reads a line.
#pragma once

#include <string>
#include <string_view>

namespace brx {

// Message box of kind 100 (Information), 101 (Warning), 102 (Error), 110
// (Help) or any other kind (no caption): the caption line and the text
// without trailing white space, on standard error.
void shell_msgbox(int kind, std::string_view text);

// 1 when the shell's message window exists; there is none here: 0.
int shell_has_msgwin();

// One line for the message window; nothing happens while there is none.
void PutTextLine(std::string_view text);

// Make Ctrl-C (SIGINT) an abort request instead of the end of the process.
// Safe to call more than once.
void install_abort_handler();

// ANSWER becomes positive when an abort was requested since the last test,
// 0 otherwise; the request is cleared in every case.
void traw_win_abort(int& answer);

// The graphic dialogue's line reader: graphics is off, so STATUS is 0, LINE
// is untouched and the caller reads UNIT itself.
void PICINP(int unit, std::string& line, int& status);

// FLAG: the graphics window is in use (never here).
void PICACT(bool& flag);

}  // namespace brx
