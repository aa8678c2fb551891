// The states of the base library's parts, open to the library's own sources
// and its tests only: callers reach them through the library's routines.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/btree.h"
#include "base/files.h"

namespace brx {

// --- group-reading streams ---------------------------------------------------

// Reading state of one kind (integers or reals) on one stream.
template <typename T>
struct GroupReading {
    bool begun = false;
    bool head_read = false;
    bool transferred = false;
    std::int64_t a = 0;      // words read from the file in this group
    std::int64_t b = 0;      // buffer position of the last word transferred
    std::int64_t r = 0;      // words the group occupies (whole lines)
    std::int64_t l = 0;      // group length L
    std::int64_t done = 0;   // words of the group transferred, head included
    std::vector<T> buffer;   // 800 integers or 500 reals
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

GroupStreamState& groupstream_state();
void reset_groupstream_state();

// --- the B-tree ----------------------------------------------------------------

// The search path of the last search, shared by all trees.
struct BTreePathLevel {
    int node = 0;   // node handle
    int count = 0;  // its entry count at the search
    int pos = 0;    // position chosen (0 = before the first entry)
};

struct BTreeState {
    int depth = 0;  // levels of the last search; 1 = the root is a leaf
    std::array<BTreePathLevel, kBtreeMaxDepth + 1> path{};  // [1..depth]
    int node_size = kBtreeDefaultNodeSize;                  // of the last tree made
};

BTreeState& btree_state();
void reset_btree_state();

// --- run timers ----------------------------------------------------------------

struct TimerState {
    // Clock count and its rate (counts per second).
    std::function<std::int64_t()> clock_count;
    std::int64_t clock_rate = 1000;
    // Process CPU time in seconds.
    std::function<double()> cpu_seconds;
    // The unit TIMACC reports on.
    std::function<int()> report_unit;
    // TIMACC: seconds added for midnights passed, and the last clock reading.
    double day_offset = 0.0;
    double last_clock = -1.0;
};

TimerState& timer_state();
// Back to the system clock, the process CPU time, unit 6 and no midnight passed.
void reset_timer_state();

// --- run environment -----------------------------------------------------------

// The run environment's own words: the run mode, settled on first use.
struct RunEnvState {
    int run_mode = 0;  // 0 unknown, 1 interactive, 2 batch
};
RunEnvState& runenv_state();
void runenv_reset();

// Forget every kept system query (tests).
void sysinfo_reset();
// Forget the kept scratch prefix (tests).
void files_reset();

}  // namespace brx
