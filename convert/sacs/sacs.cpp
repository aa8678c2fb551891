// CONVERT: the menu of the two model kinds, its last choice offered as the
// next default, then the conversion, which is not in this build.
#include <array>
#include <string>

#include "cmdinput/cmdinput.h"
#include "convert/sacs/sacs.h"
#include "services/services.h"

namespace brx::sacs {
namespace {

constexpr std::array<std::string_view, 2> kConvertMenu = {"SACS-TO-FEM", "STRUCAD-TO-FEM"};

void convert_command(CommandLoopState& s) {
    int chosen = s.convert_choice;
    NXTALT(chosen, s.convert_choice, "CONVERT", kConvertMenu);
    if (TRMNAT()) return;
    s.convert_choice = chosen;
    not_in_this_build("CONVERT " + std::string(kConvertMenu[static_cast<std::size_t>(chosen - 1)]));
}

}  // namespace

void register_commands() { register_command("CONVERT", convert_command); }

}  // namespace brx::sacs
