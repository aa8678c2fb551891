// The state of the interface-file commands: the last file names given, the
// next defaults of their dialogues. One struct, reset by reset_commands().
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/fixed_text.h"
#include "commands/internal/transform.h"
#include "services/services.h"

namespace brx::commands {

struct CommandsState {
    CommandsState();
    // Per InterfaceFileType (code k at k - 1): the last name READ / WRITE was given.
    std::array<FixedText, kFileTypes> read_names;
    std::array<FixedText, kFileTypes> write_names;
    // The last name OPEN was given.
    FixedText open_name = FixedText(260);
    // The last name MERGE was given, for KIF-FORMATTED and KIU-UNFORMATTED.
    std::array<FixedText, 2> merge_names{FixedText(260, "R1"), FixedText(260, "R1")};
    // The settings of TRANSFORM.
    TransformSettings transform;

    // SET: the last new working file and extension file names, the largest
    // extension file size in bytes.
    FixedText work_name = FixedText(260, "R1");
    FixedText extension_name = FixedText(80, "R1");
    int extension_bytes = 2147450880;
    // The unit SET COMMAND-INPUT-FILE opened; 0 none.
    int command_file_unit = 0;
    // Units of earlier command input files that were still being read when
    // another was set (one read from a command input file): closed once
    // input no longer comes from them or goes back to them.
    std::vector<int> retired_command_units;
    // The result type lists of positions GAUSSIAN, ELEMENT and NODAL (at
    // 0..2), each name of 8 characters at most and none twice.
    std::array<std::vector<std::string>, 3> result_types;
    // The position RTYCHK looked at last.
    int checked_position = 1;
    // The nodal averaging filter: the flag of all element types and the
    // (type, flag) entries; flag 1 includes, 0 excludes.
    int average_all_types = 1;
    std::vector<std::pair<int, int>> average_types;
    // The number of initial result cases TESSOLANT ignores.
    int ignored_cases = 0;

    // PRINT: the last main choice, and whether PRINT RESULTCASES or PRINT
    // RECORD has been answered in the run.
    int print_choice = 1;
    bool print_answered = false;
    // The direct-access file WRITE is writing (under a hidden name until
    // its close puts it in place), for the messages that name it.
    std::string kin_output;
};

CommandsState& commands_state();

}  // namespace brx::commands
