// The state of the interface-file commands: the last file names given, the
// next defaults of their dialogues. One struct, reset by reset_commands().
#pragma once

#include <array>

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
};

CommandsState& commands_state();

}  // namespace brx::commands
