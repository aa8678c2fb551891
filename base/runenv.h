// The run environment: what a routine asks of the run it is part of and of
// the system it runs on, and how the run starts and stops. Four parts:
//  - program start and stop (banner, message log file, orderly stop);
//  - standard units, program name, settings, the installation's
//    configuration lines, environment variables and dates;
//  - system information, the suite's home directory and child programs;
//  - run timers.
// Command-line arguments have their face of their own (base/cmdline.h).
// reset_base() takes the whole library back to program load (tests).
//
// --- program start and stop ------------------------------------------------
//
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
//
// --- settings, configuration lines and dates -------------------------------
//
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
//
// --- system information and child programs ---------------------------------
//
// The utility library's contact with the operating system: computer and user
// names, processor and operating-system texts, the number that identifies the
// computer, the current directory, the suite's home directory from ini files,
// the search for another program of the suite and the start of such a
// program.
//
// What holds:
//  - each platform query is made once per run and kept (reset_base()
//    forgets them, for tests);
//  - ini files are read only from fixed places (fixed_config_paths,
//    above): the user's configuration folder, then /etc/karvo;
//    never the current folder;
//  - child programs are started with posix_spawn and an argument vector; no
//    command string is built and no shell is involved;
//  - no routine here reports through the message library: a failed query
//    gives a blank text (or 0) or no result, and the callers decide.
//
// --- run timers ------------------------------------------------------------
//
// Run timers: the real-clock time of day, the process CPU time and the
// "channel" time (a third measure this system does not have: always 0),
// each in single-precision seconds less a start value, and TIMACC, which
// starts, differences and reports the three together.
//
// What holds:
//  - ELPSEC is the time of day from the system clock count and its rate,
//    (count mod (rate x 86400)) / rate, less the start value; when the start
//    is above the time of day, midnight has passed and 86400 is added;
//  - CPUTIM and OTHTIM work in whole hundredths of a second (truncated);
//  - TIMACC's clock readings only grow: a reading below the previous one
//    means a midnight passed, and the run's day offset rises by 86400.
// TIMACC's reports go to the print unit that the unit source gives
// (standard output, unit 6, while none is installed). The data store's time
// accounting (TIME73) measures through TIMACC (modes 0 and 1), so the run
// has one day count, and prints its own reports. The clock and CPU sources
// can be replaced for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace brx {

// Every store of the base library back to its state at program load: the
// message library uninitialised and without its journal hook, the standard
// units 5 and 6, no settings, program name, configuration lines, stored
// arguments or registered routines, no kept system query, the system timer
// sources (tests).
void reset_base();

// --- program start and stop ------------------------------------------------

// Program start: standard units, program name, configuration lines, message
// log file on the output unit, input file, banner, installation text.
// Returns kRunGoesOn (a start that fails ends the run instead).
inline constexpr int kRunGoesOn = -1;
[[nodiscard]] int PRGSTA(std::string_view name, std::string_view title, std::string_view version,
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
[[nodiscard]] int LOGBAN(int iunit, std::string_view name, std::string_view version, std::string_view date);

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

// --- settings, configuration lines and dates -------------------------------

// IOP 1 sets both units, IOP 2 gets both; any other IOP does nothing.
void STDUNI(int iop, int& in, int& out);
// The standard output unit (STDUNI operation 2).
int standard_output_unit();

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

// Replaces the configuration lines (tests, and callers that read them from
// elsewhere); marks them loaded.
void set_configuration_lines(std::vector<std::string> lines);

// --- system information and child programs ---------------------------------

// --- blank-padded side (texts cut or blank-padded to the caller's field) ---
void COMPNM(FixedText& name);   // computer name
void USRNAM(FixedText& name);   // user name
void ACCNAM(FixedText& name);   // account name: blank in this system
void PRCTYP(FixedText& text);   // processor type
void OSTEXT(FixedText& text);   // operating-system text
// User and account names, and the run-mode flag (-1 batch, 0 interactive)
// from the command-line argument RUN-MODE.
void USRACC(FixedText& user, FixedText& account, int& ibatch);
// An ini value, blank when absent.
void INIVAL(std::string_view section, std::string_view key, std::string_view file, FixedText& value);
// The suite's home directory, blank when unknown.
void HOMDIR(FixedText& dir);
// Hook that the abort test calls every n-th time; empty.
void ABTHOK();
// The lowest key word of the integer-key B-tree.
int LOWKEY();
// The CPU id: the network adapter number, or the current year and month as
// one six-digit number YYYYMM when there is none. Kept after first use.
int CPUIDN();

// --- the platform queries behind the kept texts ---
std::string ComputerNameC();
std::string UserNameC();
std::string ProcessorTypeC();
std::string OsVersionC();
// From the hardware address a1..a6 of the first network adapter that is not
// the loopback: (a4 x 2^24 + a3 x 2^16 + a6 x 2^8 + a5) with the top bit
// cleared; 0 when there is none.
std::int32_t AdapterIdC();
// The same number from a hardware address text "a1:a2:a3:a4:a5:a6" (hex);
// 0 when the text is no address or the address is all zeros.
std::int32_t adapter_number(std::string_view mac);

// KEY of SECTION in the ini file FILE (a plain file name, looked for in the
// fixed places only); none when absent, when the value is literally
// "notfound", or when FILE holds a folder part.
std::optional<std::string> IniLookup(std::string_view section, std::string_view key, std::string_view file);
// TORVELIN_HOME of section General in torvelin.ini, else KARVO_HOME of
// section Karvo in karvo.ini.
std::optional<std::string> HomeDirectory();
// The home directory followed by "/bin/" (or "\bin\" when it holds no "/").
std::optional<std::string> HomeBinDir();
// PATH up to and including its last "/"; none when it has none.
std::optional<std::string> DirOfPath(std::string_view path);
// Whether PATH exists with the access MODES asks: R, r, X or x read (x also
// execute for a program), W or w write; no letter asks existence only.
bool PathAccessible(std::string_view path, std::string_view modes);
std::optional<std::string> CurrentDir();
// 1 on success, 0 on failure or an empty path.
[[nodiscard]] int SetCurDir(std::string_view path);
// The full file name of another program of the suite: the environment
// variable KARVO_<NAME> (when USEENV is not 0), then the running program's
// folder + NAME in lower case, then the home bin folder + NAME in lower case;
// each taken only when it can be executed.
std::optional<std::string> FindExecutable(int useenv, std::string_view name);
// Starts FILE as a child process with the arguments ARGS (each one argv
// element). Waits unless NOWAIT: the answer is then the exit status (128 +
// signal number when it was killed); with NOWAIT the process id.
// kSpawnFailed when the program could not be started.
inline constexpr int kSpawnFailed = -1;
[[nodiscard]] int SpawnQuoted(std::string_view file, const std::vector<std::string>& args, bool nowait);
// SpawnQuoted(FILE, ARGS, NOWAIT); TITLE is not used.
[[nodiscard]] int StartProgram(std::string_view title, std::string_view file, const std::vector<std::string>& args,
                               bool nowait);
// The arguments for the suite's status-list program, from the version texts
// registered as "VERSION_0": "/program=" + program name (not for KARVO
// MANAGER) and "/version=" + version (first word, leading V dropped; not
// when empty or beginning with D or M), each its own argument.
std::vector<std::string> status_list_arguments();
// Starts the suite's status-list program (STATUS_MOTIF, else status) for
// this program without waiting. ISTAT 0 started, kStatusListNotStarted when
// no such program was found or it could not be started.
inline constexpr int kStatusListNotStarted = 1;
void StartStatusList(int& istat);
// The process number with its top bit cleared.
int PRCSID();
// The running program's file (from /proc/self/exe); none when unknown.
std::optional<std::string> ProgramFile();

// --- run timers ------------------------------------------------------------

// Install the unit TIMACC reports on (the data store's print unit).
void set_time_report_unit(std::function<int()> unit);

// Real-clock seconds of the day less t0 (plus 86400 past midnight).
float ELPSEC(const float& t0);
// Process CPU seconds less t0, both in whole hundredths.
float CPUTIM(const float& t0);
// The channel time less t0: -t0 in whole hundredths (0 for t0 = 0).
float OTHTIM(const float& t0);
// Time accounting. k = mode (mode <= 1) or mode - 2:
//   k <= -2  print the given values ("CPU Time:" ...), measure nothing;
//   k == -1  print the given values as the difference report;
//   k == 0   measure and store the readings (mode 2 also prints the start report);
//   k >= 1   measure and replace the arguments by reading - argument
//            (mode 3 and above also print the difference report).
void TIMACC(float& clock, float& cpu, float& channel, int mode);

}  // namespace brx
