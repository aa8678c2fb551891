// The ANSYS converter's state for the whole run: the side-file unit, the
// loadstep file names shared by READ and WRITE, the settings each command
// starts from, the element type table of the last file and the command
// status table of the last READ.
//
// What holds:
//  - READ ANSYS clears the element type table, the command status table and
//    the reader's counters at its start, so nothing of an earlier READ or
//    WRITE leaks into the next;
//  - the loadstep answers stay as last given until READ or WRITE sets them
//    again;
//  - the running maxima of WRITE only grow within a run.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "convert/ansys/layout.h"

namespace brx::ansys {

inline constexpr int kMaxTypeNumber = 1000;

struct CommandEntry {
    std::string command;
    std::string status;
    int total = 0;
    int warnings = 0;
    int errors = 0;
};

// One kind of what a READ or WRITE leaves out ("elements of ANSYS element
// type 185 (ET 8)") and how many of it.
struct DropCount {
    std::string what;
    long long count = 0;
};

// The largest node or element number a 4-byte real word of the interface
// file holds exactly: numbers above it would be merged with their
// neighbours.
inline constexpr int kMaxExactNumber = 16777216;

struct AnsysState {
    int unit = 40;
    // Loadstep files.
    bool loadsteps = false;
    std::string ls_prefix;
    std::string ls_name = "file";
    int ls_count = 1;
    int load_case = 1;
    bool load_case_set = false;
    // Settings.
    double tolerance = 1.0e-5;
    double small = 1.0e-30;
    double angle_tolerance = 0.5;
    double release = 5.5;
    // Element types: entry [ITYPE] the ANSYS element of ET,ITYPE.
    std::array<int, kMaxTypeNumber + 1> types{};
    int max_type = 0;
    // Command status table (entries 1 to kCommandEntries).
    std::array<CommandEntry, kCommandEntries + 1> commands{};
    int max_command = 0;
    // Reader: running property number; block read problems and parse errors.
    int property_number = 0;
    int read_errors = 0;
    // Block rows taken from the rows read ahead at the unit (what the fast
    // road of NBLOCK and EBLOCK did, for tests and measurements).
    long long rows_ahead = 0;
    // Unknown command words met and not listed one by one.
    int unknown_unlisted = 0;
    // Lines that were ANSYS commands this reader knows (IMPLEMENTED or
    // NOT_IMPLEMENTED in the command status table).
    int known_commands = 0;
    int unknown_listed = 0;
    // What the command leaves out, in the order first met.
    std::vector<DropCount> dropped;
    // WRITE: loads left out of the ANSYS files (they mark the run failed).
    long long loads_left_out = 0;
    // Writer running maxima (grow within a run).
    int w_max_node = 0;
    int w_max_set = 0;
    int w_max_section = 0;
};

AnsysState& ansys_state();

// The ANSYS element type of type number ITYPE; -1 when none is defined.
int element_type_of(const AnsysState& st, int itype);

// TEXT from a file as it goes into a message: every byte that is not
// printable ASCII becomes "?", so that a message (and the journal) never
// carries bytes that are not text.
std::string shown(std::string_view text);

// The message line TEXT with its fields (runs of "$") widened, in order, to
// at least WIDTHS (the columns of the values that fill them), so that no
// value comes out as asterisks; fields past the widths stay as they are.
std::string widened(std::string_view text, const std::vector<std::size_t>& widths);
// The columns V takes in an integer field.
std::size_t width_of(long long v);
// Puts the message line TEXT with its integer fields filled by VALUES in
// order, each field widened to hold its value.
void put_numbers(std::string_view text, std::initializer_list<long long> values);

// Counts N items of kind WHAT as left out.
void note_dropped(AnsysState& st, std::string_view what, long long n = 1);
// Counts N loads of kind WHAT as left out of the ANSYS files (WRITE).
void load_left_out(AnsysState& st, std::string_view what, long long n = 1);
// Puts the summary of what was left out under HEADING (nothing when nothing
// was); true when there was something to list.
bool print_dropped(const AnsysState& st, std::string_view heading);

}  // namespace brx::ansys
