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
#include <string>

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
    // Writer running maxima (grow within a run).
    int w_max_node = 0;
    int w_max_set = 0;
    int w_max_section = 0;
};

AnsysState& ansys_state();

// The ANSYS element type of type number ITYPE; -1 when none is defined.
int element_type_of(const AnsysState& st, int itype);

}  // namespace brx::ansys
