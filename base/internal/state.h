// The state of the base library: one struct (BaseState), reached through
// base_state(), back to the state at program load with reset_base()
// (base/runenv.h). Open to the library's own sources and its tests only;
// callers reach it through the library's routines.
//
// Each part is the state of one face's routines; the accessors below name
// the part a source works on (message_state(), settings_state() ...). No
// other mutable object of the library lives outside this struct.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/btree.h"
#include "base/cmdline.h"
#include "base/files.h"
#include "base/fixed_text.h"
#include "base/message.h"
#include "base/registry.h"

namespace brx {

// --- messages (base/message.h) --------------------------------------------------

// The buffer and its control words (MessageBuffer) with the library's private
// words. Changed only through the message routines.
struct MessageState {
    int unit = 0;               // message output unit; <= 0: none
    int journal_switch = 0;     // 0: never copied into the journal
    int line_count = 0;         // lines in use
    int scan = 1;               // next field searched from here (1..1920)
    int nstars = 3;             // width of the star column
    int mstaru = 2;             // highest star level
    int default_level = 0;      // level of severities -1 and 99
    int journal_threshold = 0;  // -1: every level; else levels at or above it
    std::array<int, 10> off{};  // off-counters of levels 0..9 (level 10 counts as 9)
    int iwar = 2;               // lowest level of the warning class
    int ierr = 4;               // lowest level of the error class
    std::string lines = std::string(kMsgCapacity, ' ');
    // Positions holding values (filled fields, appended texts): never fields.
    std::array<bool, kMsgCapacity> literal{};

    // Private words.
    std::array<std::string, kMsgMaxLines> history;  // lines shown by the error box
    int history_count = 0;
    bool initialised = false;
    bool ill_stops = true;  // the next illegal-use report stops the program
    int log_state = 0;      // 0 not asked yet, 1 unit open, -1 unit not open
    std::function<void(int, std::string_view)> journal_hook;
    std::int64_t severe_count = 0;  // messages shown at level 2 or above
};

// --- run environment (base/runenv.h) --------------------------------------------

// The run mode, settled on first use.
struct RunEnvState {
    int run_mode = 0;  // 0 unknown, 1 interactive, 2 batch
};

inline constexpr std::size_t kProgramNameWidth = 20;

// What INSTIN answers, computed on first use.
struct InstallationFacts {
    std::string inst;
    std::string proc;
    std::string os;
    int cpuid = 0;
    bool lcase = false;
};

struct SettingsState {
    int unit_in = 5;
    int unit_out = 6;
    FixedText program{kProgramNameWidth};
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> config;
    bool config_loaded = false;
    std::optional<InstallationFacts> facts;
};

// The platform queries, each made once per run.
struct SysinfoState {
    std::optional<std::string> computer;
    std::optional<std::string> user;
    std::optional<std::string> proc;
    std::optional<std::string> os;
    std::optional<int> cpuid;
};

// The sources of the run timers (empty: the system clock and the process CPU
// time) and TIMACC's readings.
struct TimerState {
    // Clock count and its rate (counts per second).
    std::function<std::int64_t()> clock_count;
    std::int64_t clock_rate = 1000;
    // Process CPU time in seconds.
    std::function<double()> cpu_seconds;
    // The unit TIMACC reports on (empty: unit 6).
    std::function<int()> report_unit;
    // TIMACC: seconds added for midnights passed, and the last clock reading.
    double day_offset = 0.0;
    double last_clock = -1.0;
};

// --- command-line arguments (base/cmdline.h) ------------------------------------

// The parser's lines on standard output (the printer at program load).
void print_to_stdout(std::string_view text);

struct CmdLineState {
    std::vector<ArgEntry> entries;
    int positional = 0;
    std::string whole_line;
    bool replace = true;
    int element = 0;  // the command-line element being read (from 1), 0 outside ParseArgv
    int echo = 1;  // 0 NONE, 1 ERROR, 2 ALL
    std::function<void(std::string_view)> print = print_to_stdout;
    std::vector<std::string> refusals;  // the parse messages of the run, in order
};

// --- files by unit and group-reading streams (base/files.h) ---------------------

struct FilesState {
    std::string scratch_prefix;  // empty until first built
};

// Reading state of one kind (integers or reals) on one stream.
template <typename T>
struct GroupReading {
    bool begun = false;
    bool head_read = false;
    bool transferred = false;
    std::int64_t a = 0;     // words read from the file in this group
    std::int64_t b = 0;     // buffer position of the last word transferred
    std::int64_t r = 0;     // words the group occupies (whole lines)
    std::int64_t l = 0;     // group length L
    std::int64_t done = 0;  // words of the group transferred, head included
    std::vector<T> buffer;  // 800 integers or 500 reals
};

struct GroupStream {
    int unit = 0;
    int form = 0;  // bit 0 set: formatted
    bool initialised = false;
    GroupReading<std::int32_t> ints;
    GroupReading<float> reals;
};

struct GroupStreamState {
    int msg_unit = 6;
    int count = 0;  // streams declared
    std::array<GroupStream, kMaxGroupStreams> streams;
};

// --- routine registry (base/registry.h) -----------------------------------------

struct RegistryState {
    std::deque<RoutineEntry> entries;  // a deque keeps entries in place as it grows
    int last_status = 0;
    int version_counter = 0;
};

// --- the B-tree (base/btree.h) ----------------------------------------------------

// The search path of the last search, shared by all trees.
struct BTreePathLevel {
    int node = 0;   // node handle
    int count = 0;  // its entry count at the search
    int pos = 0;    // position chosen (0 = before the first entry)
};

struct BTreeState {
    int depth = 0;                                          // levels of the last search; 1 = the root is a leaf
    std::array<BTreePathLevel, kBtreeMaxDepth + 1> path{};  // [1..depth]
    int node_size = kBtreeDefaultNodeSize;                  // of the last tree made
};

// --- the library's one state -------------------------------------------------------

struct BaseState {
    MessageState message;
    RunEnvState runenv;
    SettingsState settings;
    SysinfoState sysinfo;
    TimerState timers;
    CmdLineState cmdline;
    FilesState files;
    GroupStreamState groups;
    RegistryState registry;
    BTreeState btree;
};

// The one object, built at its first use. Inline, so that the routines on
// the hot paths (B-tree searches, message fields) reach it without a call.
inline BaseState& base_state() {
    static BaseState state;
    return state;
}

inline MessageState& message_state() { return base_state().message; }
inline RunEnvState& runenv_state() { return base_state().runenv; }
inline SettingsState& settings_state() { return base_state().settings; }
inline SysinfoState& sysinfo_state() { return base_state().sysinfo; }
inline TimerState& timer_state() { return base_state().timers; }
inline CmdLineState& cmdline_state() { return base_state().cmdline; }
inline FilesState& files_state() { return base_state().files; }
inline GroupStreamState& groupstream_state() { return base_state().groups; }
inline RegistryState& registry_state() { return base_state().registry; }
inline BTreeState& btree_state() { return base_state().btree; }

}  // namespace brx
