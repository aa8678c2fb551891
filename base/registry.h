// The routine registry: one part of the program calls another by name
// without linking to it. Routines are registered under a name with their
// kind and later called by that name; the call reports whether it was made.
// Also the version routines of this library and the utility library, and the
// running of operating-system commands.
//
// What holds:
//  - every entry holds a typed callable; no routine address is ever kept or
//    handed out. A call whose shape the entry's callable cannot take is not
//    made and gives the last call status 1;
//  - kind 1 entries take blank-padded texts (FixedText) and are found by
//    their name ignoring letter case (first 95 characters); kind 2 entries
//    take terminated texts (std::string) and are found by their exact name;
//  - entries are never removed; registering a known name replaces its
//    routine and kind;
//  - last call status: 0 done, 1 not registered or the call cannot be made,
//    -99 out of memory.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/fixed_text.h"

namespace brx {

// The shapes a registered routine can have.
using RoutineNoArgs = std::function<void()>;                                  // EXENM0
using RoutineText = std::function<void(FixedText& text)>;                     // EXENM1
using RoutineTextInt = std::function<void(FixedText& text, int& arg)>;        // EXENM2
using RoutineTextInt2 = std::function<void(FixedText& text, int& a, int& b)>;  // EXENM3
// A version routine: fills name, title, version, update text, special notes
// and release date, each cut or blank-padded to the caller's field.
using VersionRoutine = std::function<void(std::span<FixedText, 6> texts)>;     // EXENM6
// Kind 2: the text as a terminated text; what the routine leaves in it is
// put back into the caller's field.
using CRoutineText = std::function<void(std::string& text)>;
using CRoutineTextInt = std::function<void(std::string& text, int& arg)>;
using CRoutineTextInt2 = std::function<void(std::string& text, int& a, int& b)>;

using Routine = std::variant<RoutineNoArgs, RoutineText, RoutineTextInt, RoutineTextInt2, VersionRoutine, CRoutineText,
                             CRoutineTextInt, CRoutineTextInt2>;

// The kinds of entries: by the texts their routines take.
inline constexpr int kRoutineFixedText = 1;   // blank-padded texts, found by name ignoring case
inline constexpr int kRoutineTerminated = 2;  // terminated texts, found by their exact name

struct RoutineEntry {
    std::string name;  // as registered, trailing blanks removed
    int kind = kRoutineFixedText;
    Routine routine;
};

// Status codes of the registry (0 done): REGRTN, FNDRTN, RegAdd and the last
// call status.
inline constexpr int kRegNotMade = 1;     // not registered, an empty name, or a call that cannot be made
inline constexpr int kRegNoMemory = -99;  // out of memory
// OSCMND: the command could not be started.
inline constexpr int kCommandNotStarted = -1;

// Widths of the version texts as GETVRS receives them.
inline constexpr std::array<std::size_t, 6> kVersionWidths = {20, 255, 20, 20, 100, 20};

// Fills six version fields from constant texts (for version routines).
void fill_version_texts(std::span<FixedText, 6> out, const std::array<std::string_view, 6>& texts);
// The same for a version routine that hands out its six fields one by one.
void fill_version_texts(FixedText& name, FixedText& title, FixedText& version, FixedText& update,
                        FixedText& notes, FixedText& date, const std::array<std::string_view, 6>& texts);

// --- blank-padded side ---
// Register ROUTINE under NAME with kind 1. ISTAT 0 done, kRegNotMade for an
// empty name.
void REGRTN(Routine routine, std::string_view name, int& istat);
// Register a version routine under "VERSION_" + the counter (from 0); the
// counter goes up only when the registration succeeds.
void REGVER(VersionRoutine routine);
// The entry registered under NAME (never an address); ISTAT 0 found,
// kRegNotMade when not registered. The entry stays valid for the run.
const RoutineEntry* FNDRTN(std::string_view name, int& istat);
void EXENM0(std::string_view name);
void EXENM1(std::string_view name, FixedText& text);
void EXENM2(std::string_view name, FixedText& text, int& arg);
void EXENM3(std::string_view name, FixedText& text, int& arg1, int& arg2);
// Calls a version routine; the six texts are blanked when no call is made.
void EXENM6(std::string_view name, FixedText& t1, FixedText& t2, FixedText& t3, FixedText& t4, FixedText& t5,
            FixedText& t6);
// IOP 1 gets the last call status into ISTAT, IOP 2 sets it from ISTAT.
void EXESTA(int iop, int& istat);
// One field of the version texts of the routine under NAME, chosen by the
// first letter of LETTER: P name, S title, V version, I update text, R
// special notes, D release date; any other letter gives "Error in GETVRS".
void GETVRS(std::string_view name, std::string_view letter, FixedText& text);
// Runs COMMAND (trailing blanks dropped) as one argument of /bin/sh -c and
// waits for it. Answers 0 when it ran and ended with status 0,
// kCommandNotStarted, else its exit status (128 + signal when killed).
// A start failure and a non-zero status are reported (severity 1).
[[nodiscard]] int OSCMND(std::string_view command);

// --- terminated-text side ---
// Register or replace; 0 done, kRegNotMade for an empty name, a kind other
// than the two, or a routine of the other text kind.
[[nodiscard]] int RegAdd(Routine routine, std::string_view name, int kind);
const RoutineEntry* RegFind(std::string_view name);
// The kind of the entry under NAME, 0 when none.
int RegKind(std::string_view name);
// One version field (by the first letter of FIELD) without trailing blanks;
// none when NAME is not registered as a version routine or FIELD is empty.
std::optional<std::string> GetVersionField(std::string_view name, std::string_view field);

struct CommandResult {
    bool started = false;
    int status = 0;  // exit status when waited for (128 + signal when killed); process id with nowait
};
// Runs COMMAND through /bin/sh -c as one argument (never cut, no length
// limit), in the current directory; waits unless NOWAIT.
CommandResult RunSystemCommand(std::string_view command, bool nowait);

// The version routines of this library (HOPLIX) and of the utility library
// (UTIPAK).
void hoplix_version(std::span<FixedText, 6> texts);
void utipak_version(std::span<FixedText, 6> texts);

}  // namespace brx
