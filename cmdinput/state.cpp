// The command input library's one state and its reset
// (cmdinput/internal/state.h).
#include "cmdinput/internal/state.h"

#include "cmdinput/cmdinput.h"

namespace brx {

void reset_command_input() { command_input_state() = CommandInputState{}; }

}  // namespace brx
