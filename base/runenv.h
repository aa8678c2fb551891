// The run environment's start and stop: the program start (standard units,
// program name, message log file, input file, banner, installation text),
// the program stop, the banner with its big letters, the identification
// lines, the journal head, the run-mode test and the orderly stop
// (WINDUP, WALK, EXITRC).
//
// What holds:
//   - the message log file is the standard output unit; every line written
//     to it also reaches standard output;
//   - a log or input file that cannot be opened ends the run with exit code 1
//     after its message boxes (on standard error; they never wait);
//   - EXITRC closes every record I/O unit before the process ends.
#pragma once

#include <span>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

// The standard output unit (STDUNI operation 2).
int standard_output_unit();

// " ***** WINDUP DUMMY ROUTINE CALLED" on the standard output unit.
void WINDUP();
// The walkback notice on the standard output unit (no trace is taken).
void WALK();
// Close every record I/O unit, then end the process with exit code ICODE.
[[noreturn]] void EXITRC(int icode);
// TEXT(1:NCHAR) as one line on the standard output unit when ISUPPR is 0.
void STDLIN(int isuppr, std::string_view text, int nchar);

}  // namespace brx
