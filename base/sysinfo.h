// The utility library's contact with the operating system: computer and user
// names, processor and operating-system texts, the number that identifies the
// computer, the current directory, the suite's home directory from ini files,
// the search for another program of the suite and the start of such a
// program.
//
// What holds:
//  - each platform query is made once per run and kept (sysinfo_reset()
//    forgets them, for tests);
//  - ini files are read only from fixed places (fixed_config_paths in
//    base/settings.h): the user's configuration folder, then /etc/karvo;
//    never the current folder;
//  - child programs are started with posix_spawn and an argument vector; no
//    command string is built and no shell is involved;
//  - no routine here reports through the message library: a failed query
//    gives a blank text (or 0) or no result, and the callers decide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace brx {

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
// KEY of SECTION read from the one ini file at PATH (no search).
std::optional<std::string> ini_value_in_file(const std::string& path, std::string_view section, std::string_view key);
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
int SetCurDir(std::string_view path);
// The full file name of another program of the suite: the environment
// variable KARVO_<NAME> (when USEENV is not 0), then the running program's
// folder + NAME in lower case, then the home bin folder + NAME in lower case;
// each taken only when it can be executed.
std::optional<std::string> FindExecutable(int useenv, std::string_view name);
// Starts FILE as a child process with the arguments ARGS (each one argv
// element). Waits unless NOWAIT: the answer is then the exit status (128 +
// signal number when it was killed); with NOWAIT the process id. -1 when the
// program could not be started.
int SpawnQuoted(std::string_view file, const std::vector<std::string>& args, bool nowait);
// SpawnQuoted(FILE, ARGS, NOWAIT); TITLE is not used.
int StartProgram(std::string_view title, std::string_view file, const std::vector<std::string>& args, bool nowait);
// The arguments for the suite's status-list program, from the version texts
// registered as "VERSION_0": "/program=" + program name (not for KARVO
// MANAGER) and "/version=" + version (first word, leading V dropped; not
// when empty or beginning with D or M), each its own argument.
std::vector<std::string> status_list_arguments();
// Starts the suite's status-list program (STATUS_MOTIF, else status) for
// this program without waiting. ISTAT 0 started, 1 no such program found or
// it could not be started.
void StartStatusList(int& istat);
// The process number with its top bit cleared.
int PRCSID();
// The running program's file (from /proc/self/exe); none when unknown.
std::optional<std::string> ProgramFile();

// Forget every kept query (tests).
void sysinfo_reset();

}  // namespace brx
