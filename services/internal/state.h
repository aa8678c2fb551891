// The state of the program services: one struct, reached through
// services_state(), brought back to the state at program load by
// reset_services().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/account.h"
#include "services/internal/pagedio.h"
#include "services/services.h"

namespace brx {

namespace refs {
class WorkingLedger;
}

// RECNUM's counts: valid for one input file, one selected superelement and
// one write generation of the data store; emptied when any of them changes.
struct RecordCountCache {
    struct Entry {
        std::string name;  // 8 characters, blank-padded
        int nrec = 0;
        int highest = 0;
    };
    static constexpr std::size_t kEntries = 100;
    bool valid = false;
    std::string file_kind;
    std::int64_t file = 0, superelement = -1, generation = -1;
    std::vector<Entry> entries;
};

struct ServicesState {
    FileTypeTable file_types;
    CommandLoopState loop;
    // Main-menu words (upper case) and their routines.
    std::map<std::string, CommandRoutine, std::less<>> commands;
    // The entry of type k at k - 1.
    std::array<FileTypeEntry, kFileTypes> file_type_entries{};
    // Entries set by pin_file_type(): start-up's registrations leave them.
    std::array<bool, kFileTypes> pinned_file_types{};
    ResultVerification result_verification;
    ProgramIdentity identity;
    PagedUnitTable paged_units{};
    RecordCountCache record_counts;
    // The files READ and CONVERT read a model from in this session, as
    // absolute paths (see note_file_read).
    std::vector<std::string> files_read;
    // The account of the conversion at hand (services/account.h).
    ConversionAccount account;
    // The libraries' keepers of their settings, by library (register_settings).
    std::map<std::string, SettingsKeeper, std::less<>> settings;
    // The ledger of what the running command writes on the working file
    // (services/references.h); null between commands.
    std::shared_ptr<refs::WorkingLedger> ledger;
    // The ledger was begun by a converter's census outside a checked
    // command (a converter driven alone): the next one begins it afresh.
    bool ledger_of_census = false;
};

ServicesState& services_state();

}  // namespace brx
