// The state of the interface-file commands: the last file names given, the
// next defaults of their dialogues. One struct, reset by reset_commands().
#pragma once

#include <array>
#include <string>

#include "base/fixed_text.h"
#include "services/services.h"

namespace brx::commands {

struct CommandsState {
    CommandsState();
    // Per InterfaceFileType (code k at k - 1): the last name READ / WRITE was given.
    std::array<FixedText, kFileTypes> read_names;
    std::array<FixedText, kFileTypes> write_names;
    // The last name OPEN was given.
    FixedText open_name = FixedText(260);
    // The direct-access file WRITE is writing, and whether a file of that
    // name was there before (kept as .bak by the open): a WRITE that fails
    // puts it back.
    std::string kin_output;
    bool kin_output_replaced = false;
};

CommandsState& commands_state();

}  // namespace brx::commands
