// The settings SET holds for the run, as the other commands of this library
// read them: the result type lists of the VIMBRAL selection (PRINT lists
// them, TRANSFORM asks whether S-LOAD is selected for ELEMENT), the nodal
// averaging filter and the TESSOLANT offset; and the two command routines.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "commands/commands.h"
#include "services/services.h"

namespace brx::commands {

// Result positions of the result type lists.
enum ResultPosition : int { kGaussian = 1, kElement = 2, kNodal = 3 };
inline constexpr int kMaxResultTypes = 10;
inline constexpr int kMaxAverageTypes = 100;

// The names of POSITION's list in order.
std::span<const std::string> result_types(int position);
// Whether NAME (8 characters at most) is in POSITION's list.
bool result_type_selected(int position, std::string_view name);
// RTYCHK: FLAG 1 when result type TYPE is in the list of POSITION
// ("GAUSSIAN", "ELEMENT" or "NODAL"; another text keeps the position of the
// previous call), else 0. "AVERAGED-SURFACE" is always selected.
void RTYCHK(std::string_view position, std::string_view type, int& flag);

// IOPT 1 stores IFLAG for element type ITYP (0: all types, which clears the
// per-type entries); another IOPT answers the flag in IFLAG.
void AVGFLT(int iopt, int ityp, int& iflag);
// IOPT 1 answers the number of initial result cases to ignore in LCOFF, 2
// stores LCOFF.
void TSROFF(int iopt, int& lcoff);

// The selections SET holds (the result type lists, the layer list, the
// averaging filter, the TESSOLANT offset) as they stand: the result puts
// them back (services: register_settings).
[[nodiscard]] std::function<void()> keep_selections();

// SET and PRINT.
void SPRSET(CommandLoopState& s);
void MPRINT(CommandLoopState& s);

}  // namespace brx::commands
