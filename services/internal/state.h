// The state of the program services: one struct, reached through
// services_state(), brought back to the state at program load by
// reset_services().
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>

#include "services/internal/pagedio.h"
#include "services/services.h"

namespace brx {

struct ServicesState {
    FileTypeTable file_types;
    CommandLoopState loop;
    // Main-menu words (upper case) and their routines.
    std::map<std::string, CommandRoutine, std::less<>> commands;
    // The entry of type k at k - 1.
    std::array<FileTypeEntry, kFileTypes> file_type_entries{};
    ResultVerification result_verification;
    ProgramIdentity identity;
    PagedUnitTable paged_units{};
};

ServicesState& services_state();

}  // namespace brx
