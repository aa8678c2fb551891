// The run environment's start and stop: the program start (standard units,
// program name, message log file, input file, banner, installation text),
// the program stop, the banner with its big letters, the identification
// lines, the journal head, the run-mode test and the orderly stop
// (WINDUP, WALK, EXITRC).
//
// What holds:
//   - the message log file is opened on the standard output unit; every line
//     written to it also reaches standard output;
//   - a log or input file that cannot be opened ends the run with exit code 1
//     after its message boxes (on standard error; they never wait), and no
//     banner is printed;
//   - EXITRC closes every record I/O unit before the process ends;
//   - the banner and the identification lines are rebuilt on every call.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace brx {

// The run environment's own words: the run mode, settled on first use.
struct RunEnvState {
    int run_mode = 0;  // 0 unknown, 1 interactive, 2 batch
};
RunEnvState& runenv_state();
void runenv_reset();

// The standard output unit (STDUNI operation 2).
int standard_output_unit();

// Program start: standard units, program name, configuration lines, message
// log file on the output unit, input file, banner, installation text.
// Returns -1: the run goes on.
int PRGSTA(std::string_view name, std::string_view title, std::string_view version,
           std::string_view update, std::string_view notes, std::string_view date,
           std::string_view header);
// Program stop: closes the standard output unit, and the input unit when an
// input file was named.
void PRGSTP(std::string_view name);

// The start banner on IUNIT in the form HEADER ("NONE": nothing).
void BANNER(int iunit, std::string_view name, std::string_view title, std::string_view version,
            std::string_view update, std::string_view notes, std::string_view date,
            std::string_view header);
// The lines BANNER writes, each up to its last non-blank (at least one
// character), before the letter-case rule; empty for "NONE".
std::vector<std::string> banner_lines(std::string_view name, std::string_view title,
                                      std::string_view version, std::string_view update,
                                      std::string_view notes, std::string_view date,
                                      std::string_view header);

// TEXT in big letters (7 rows) drawn with FILL into ROWS; NCOL returns the
// last column used (0 when nothing was drawn).
void BIGLET(std::string_view text, char fill, std::span<FixedText> rows, int& ncol);

// N identification lines of the width of LINES (blank unless N >= 4 and the
// width >= 72).
void IDLINS(std::string_view name, std::string_view version, std::string_view date,
            std::span<FixedText> lines);

// Identification lines 2 to 4 as "%% " comment lines, then "%%", on IUNIT.
// Returns the first non-zero I/O status (0 when all was written).
int LOGBAN(int iunit, std::string_view name, std::string_view version, std::string_view date);

// The message log file on IUNIT: NAME.MLG in the current folder (an old one
// kept as .bak), the file named by the setting OUTNAME, or nothing for
// OUTNAME "NOOPEN". A failed open ends the run (exit code 1).
void OPNMLG(std::string_view name, int iunit);
// The input file named by the setting INPNAME on IUNIT, read-only. A failed
// open ends the run (exit code 1).
void OPNINP(int iunit);

// True when the command-line argument RUN-MODE is BATCH (asked once).
bool BATCHM();

// " ***** WINDUP DUMMY ROUTINE CALLED" on the standard output unit.
void WINDUP();
// The walkback notice on the standard output unit (no trace is taken).
void WALK();
// Close every record I/O unit, then end the process with exit code ICODE.
[[noreturn]] void EXITRC(int icode);
// TEXT(1:NCHAR) as one line on the standard output unit when ISUPPR is 0.
void STDLIN(int isuppr, std::string_view text, int nchar);

}  // namespace brx
