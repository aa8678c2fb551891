// The DATE record of a run: the identification lines of the program that
// writes, put as the text record "DATE" into the current output file. The
// program's name, version and release date come from the main program, which
// installs its source at start-up.
#pragma once

#include <functional>
#include <string>

namespace brx {

struct ProgramIdentity {
    std::string name;
    std::string version;
    std::string date;
};

// The main program's version texts; without a source the program name of the
// settings store is used with blank version and date.
void set_program_identity_source(std::function<ProgramIdentity()> source);
void reset_program_identity_source();

// Put the DATE record. The status of the put is not passed on: a failing put
// has reported itself through the result data routines' error line.
void PUTDAT();

}  // namespace brx
