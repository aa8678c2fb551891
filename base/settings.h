// The small process-wide stores of the utility library and the routines that
// read the run environment: standard units, program name, named settings,
// the installation's configuration lines, installation facts, environment
// variables, dates, times, CPU time and a few text routines.
//
// What holds:
//  - the standard units start as 5 (input) and 6 (output);
//  - the settings store keeps at most 100 names in order of first storing; a
//    new name beyond that is dropped without notice;
//  - the configuration lines are loaded once, from fixed places only (see
//    configuration_file_path); never from the current folder;
//  - the installation facts are computed on first use and then kept;
//  - no routine here reports through the message library.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace brx {

// IOP 1 sets both units, IOP 2 gets both; any other IOP does nothing.
void STDUNI(int iop, int& in, int& out);

// OPTION beginning with P or p puts NAME (ignored when blank); any other
// option gets the program name (20 characters) into NAME.
void PRGNAM(std::string_view option, FixedText& name);

// "PUT" stores VALUE under NAME (trailing blanks ignored, compared exactly);
// "GET" returns the value, blanks for an unknown name. Other options do
// nothing.
void SETSTO(std::string_view option, std::string_view name, FixedText& value);

// Looks NAME up in the configuration lines with the option GET, GET-TAIL or
// IDENTS; LINES are the caller's items, N the number found. Blank items come
// back as ",", so "," in LINES[0] means the entry is absent.
void CFGLUP(std::string_view option, std::string_view name, std::span<FixedText> lines, int& n);

// The installation facts, each cut or blank-padded to the caller's field.
void INSTIN(FixedText& inst, FixedText& proc, FixedText& ostxt, int& icpuid, bool& ilcase);

// The value of an environment variable, blank when it is not set (or when
// the name is 80 characters or longer).
void ENVVAL(std::string_view name, FixedText& value);

// Current time HH:MM:SS, date DD-MMM-YYYY, date YYYYMMDD.
void TIMSTP(FixedText& text);
void DATSTP(FixedText& text);
void DATRAW(FixedText& text);

// Converts between compact (YYMMDD, YYYYMMDD) and long (DD-MMM-YY,
// DD-MMM-YYYY) date texts; anything it cannot convert leaves OUT unchanged.
void DATTXT(std::string_view in, FixedText& out);

// Date checks and conversions: OPTION FORMAT, LONG, SHORT, DIF or JULIAN.
// DATE2 is read for DIF and written for LONG and SHORT. IOUT is -1 for a
// date that cannot be read, an unknown option or a too short DATE2; LONG and
// SHORT give 0 when done. Day numbers are Gregorian for every year.
void DATCNV(std::string_view option, std::string_view date1, FixedText& date2, int& iout);

// ITIME := CPU time used so far in hundredths of a second minus ITIME.
void CPUDIF(int& itime);
// I := -I, and returns it.
int NEGINT(int& i);

// Length without trailing blanks and NULs (0 when nothing else).
int LENTRM(std::string_view text);
// a to z made capitals in place.
void UPCASE(FixedText& text);
void UPCASE(std::string& text);
char UPCHAR(char ch);
// For a text without lower-case letters: every capital that follows a
// non-blank character is made lower case (HELLO WORLD -> Hello World).
void MIXCAS(FixedText& text);
// Position (from 1) of the first character that is neither blank nor NUL,
// -1 when there is none.
int FSTNBL(std::string_view text);

// --- configuration lines and fixed places --------------------------------

// The places, in order, where a configuration or ini file named FILE is
// looked for: the file named by the environment variable ENV_VAR (when
// ENV_VAR is not empty and the variable holds an absolute path), then
// $XDG_CONFIG_HOME/karvo/FILE (or $HOME/.config/karvo/FILE), then
// /etc/karvo/FILE. Relative paths are never produced, so the current folder
// is never searched.
std::vector<std::string> fixed_config_paths(std::string_view file, std::string_view env_var = {});

// The configuration file in use: the first of
// fixed_config_paths("karvo.cfg", "BRENDAX_CONFIG") that exists; empty when
// none does.
std::string configuration_file_path();

// Loads the configuration lines once (later calls do nothing). Called at
// program start; CFGLUP also loads on first use.
void load_configuration_lines();
// Replaces the configuration lines (tests, and callers that read them from
// elsewhere); marks them loaded.
void set_configuration_lines(std::vector<std::string> lines);

// Back to the state at load (tests).
void settings_reset();

}  // namespace brx
