// The main command loop KIFMEN: the journal dialogue, the commands of the
// main menu until EXIT or a forced exit, and the stop sequence.
//
// What holds:
//  - the menu's words and their order are fixed here; each word but "#" and
//    EXIT runs the routine the command table holds for it;
//  - the journal holds every accepted command but PRINT, "#" and EXIT;
//  - a refused or failed command marks the run: a batch run (or a command
//    input file run with forced exit) then ends with exit code 1; a
//    conversion that completed with its losses listed, and no failure,
//    with kExitLossesListed.
#pragma once

#include "services/services.h"

namespace brx::app {

// The program's exit codes.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitInterrupted = 130;  // a batch run that met Ctrl-C (SIGINT)
// A batch run that met Ctrl-C only as a command's outputs took their names
// or as it was put on the disk: that command is done, the run stopped
// before the next one.
inline constexpr int kExitInterruptedAfterDone = 4;
// A batch run whose every command was done, but a conversion among them
// completed with items left out that its account lists (not harmless).
inline constexpr int kExitLossesListed = 3;

// Returns the program's exit code: kExitDone; kExitFailed when no journal
// could be opened with the values the command line gives, when the front
// end ended the input (a lost display, a fatal error of the graphics
// package), or when a batch run met a failing or refused command, left its
// command input file before its end, or could not close the working file
// or the journal at EXIT;
// kExitInterrupted when a batch run met Ctrl-C, kExitInterruptedAfterDone
// when every Ctrl-C it met came once the command it came in could no
// longer be stopped (that command done); kExitLossesListed when
// nothing of that happened but a conversion completed with losses that its
// account lists. A batch run that does not end with kExitDone says why in
// its last message.
[[nodiscard]] int KIFMEN();

// Close the journal when one is open, with its closing lines; the journal
// file is no longer the command input library's. The I/O status of the
// close (0 when none was open).
int close_journal(CommandLoopState& state);

}  // namespace brx::app
