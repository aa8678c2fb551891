// Command-line arguments and argument files.
//
// Every program of the suite takes its run options as /NAME or /NAME=value,
// from its command line and from argument files. They are read against a
// fixed table of 34 known arguments into one process-wide store, which
// answers questions about them by name.
//
// The command line is read element by element (argv): an element is a named
// argument only when it begins with "/" and its name part (up to "=")
// matches a known name, the NO-form of a negatable one (with the
// abbreviation rules) or one of the further names the program reads
// (RUN-MODE, COMMAND, HWND, HINST); its value runs to the end of the
// element, slashes included. Every other element is positional (ARG1 to
// ARG3), taken whole. -L and -LINE mean /INTERFACE=LINE.
//
// Argument files keep their line syntax: lines under a [program] or [KARVO]
// section; "/" in front of each; a name runs to white space, "=" or "/"; a
// value is quoted or runs to white space (slashes included). A line longer
// than 255 characters is reported and skipped. Values stored from the
// command line are not replaced by the file.
//
// What holds:
//  - at most 100 entries; a repeated name replaces its value (not while an
//    argument file is read) and is not counted again;
//  - names and keyword values match ignoring letter case, exactly or as a
//    unique abbreviation (a hyphen in the given text skips to the next
//    hyphen of the name); ambiguity and no match are told apart;
//  - parse errors never stop the program: each is a "Cmd.Line:" message
//    (printed when the echo level ARGINFO is above NONE) and counts one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace brx {

// Argument types of the table.
enum ArgType : int { kArgOnOff = 1, kArgKeyword = 2, kArgFile = 3, kArgText = 4, kArgInteger = 5, kArgReal = 6 };

struct KnownArg {
    std::string_view name;
    int type;
    bool negatable;
    std::span<const std::string_view> keywords;
};

// The 34 known arguments, in table order (the row number is the index).
std::span<const KnownArg> known_arguments();

// One stored argument.
struct ArgEntry {
    std::string name;                 // the table's full name, or the name as given
    std::optional<std::string> value;
    int type = kArgText;
    int ival = 0;
    double rval = 0.0;
    // The command-line element that gave the value: its position in the
    // argument vector (ARGV[1] is 1), 0 for an argument file or SetArgInt.
    int element = 0;
};
// The stored arguments in order of first arrival.
std::span<const ArgEntry> stored_arguments();

// Status codes of the accessors.
inline constexpr int kArgGiven = 0;
inline constexpr int kArgNotGiven = 1;
inline constexpr int kArgAmbiguous = 2;
inline constexpr int kArgNotInteger = -1;
inline constexpr int kArgTruncated = -4;
inline constexpr int kArgNoMemory = -99;
inline constexpr int kArgStoreFull = -2;  // SetArgInt: no room for another entry
inline constexpr int kArgEmptyLine = -1;  // ParseArgLine: nothing on the line
inline constexpr int kArgNoFile = -1;     // ReadArgFile: no argument file to read
inline constexpr int kMaxArguments = 100;

// --- terminated-text side ---
// Keeps the whole line, stores ARGV[0] as EXECUTABLE, reads ARGV[1..] and
// then the argument file named by ARGFILE with PROGRAM as section name.
// Answers the number of errors.
[[nodiscard]] int ParseCmdLine(std::string_view program, std::span<const std::string> argv);
[[nodiscard]] int ParseCmdLine(std::string_view program, int argc, const char* const* argv);
// 1 when an entry matches NAME, 0 when none or ambiguous.
int IsArgGiven(std::string_view name);
std::optional<std::string> GetArgValue(std::string_view name, int& status);
// The stored integer for an integer argument, else the value read as a
// whole number; STATUS 0, 1, 2 or -1 (no whole number).
int GetArgInt(std::string_view name, int& status);
// Stores an integer entry with no value text; answers the entry's position
// (from 1) or a negative code (kArgStoreFull).
[[nodiscard]] int SetArgInt(std::string_view name, int ival);
std::string GetCmdLine();

// The steps, usable on their own.
// Parses one argument-file line; the error count, or kArgEmptyLine.
[[nodiscard]] int ParseArgLine(std::string_view line);
// Parses argv elements (without ARGV[0]); the error count.
[[nodiscard]] int ParseArgv(std::span<const std::string> args);
// Reads the argument file; its error count, kArgNoFile when there is none.
[[nodiscard]] int ReadArgFile(std::string_view program);

// --- blank-padded side ---
// ISTAT as GetArgValue, or -4 when the value did not fit (VALUE holds its
// first characters). An absent value leaves VALUE blank.
void ARGVAL(std::string_view name, FixedText& value, int& istat);
void ARGINT(std::string_view name, int& ival, int& istat);
void ARGLIN(FixedText& line);
// The parse messages of the run so far (each without its "Cmd.Line: " and
// line end), whatever the echo level: a run whose standard output nobody
// reads (a window session) repeats them where its user looks.
[[nodiscard]] std::span<const std::string> cmdline_refusals();

// Whole numbers and reals as the argument values are read: StrToInt gives
// true only for a whole number strictly inside +-2147483647 (read exactly;
// 2.0 and 12D1 are whole); StrToDouble accepts D or d as exponent letter.
[[nodiscard]] bool arg_text_to_int(std::string_view s, int& value);
[[nodiscard]] bool arg_text_to_double(std::string_view s, double& value);

}  // namespace brx
