// The command table and the file-type entries: how the main loop reaches
// the routine of a menu word, and READ and WRITE the reader and the writer
// of a file type, without knowing the libraries that registered them.
//
// What holds: a word is looked up without regard to case (the menu gives it
// in upper case); a word or type without a routine answers "not in this
// build" and nothing else happens.
#include <string>
#include <vector>

#include "resultdata/resfile.h"
#include "services/resultcases.h"
#include "services/internal/state.h"
#include "services/services.h"

namespace brx {
namespace {

std::string upper_word(std::string_view word) {
    std::string w(word);
    for (char& c : w)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return w;
}

FileTypeEntry* entry_slot(int itype) {
    if (itype < 1 || itype > kFileTypes) return nullptr;
    return &services_state().file_type_entries[static_cast<std::size_t>(itype - 1)];
}

}  // namespace

void register_command(std::string_view word, CommandRoutine routine) {
    services_state().commands.insert_or_assign(upper_word(word), std::move(routine));
}

void register_settings(std::string_view name, SettingsKeeper keep) {
    services_state().settings.insert_or_assign(std::string(name), std::move(keep));
}

std::function<void()> keep_settings() {
    std::vector<std::function<void()>> back;
    const FileTypeTable& ft = file_type_table();
    back.push_back([average = ft.average_angle, abs = ft.abs_tolerance, rel = ft.rel_tolerance,
                    tessolant = ft.tessolant] {
        FileTypeTable& t = file_type_table();
        t.average_angle = average;
        t.abs_tolerance = abs;
        t.rel_tolerance = rel;
        t.tessolant = tessolant;
    });
    back.push_back(keep_selected_result_cases(command_loop_state().selected_cases));
    for (const auto& [name, keep] : services_state().settings)
        if (keep) back.push_back(keep());
    // Put back in the order opposite to the keeping.
    return [back = std::move(back)] {
        for (auto it = back.rbegin(); it != back.rend(); ++it) (*it)();
    };
}

bool has_command(std::string_view word) {
    const auto& table = services_state().commands;
    const auto it = table.find(upper_word(word));
    return it != table.end() && it->second;
}

void run_command(std::string_view word, CommandLoopState& state) {
    const auto& table = services_state().commands;
    const auto it = table.find(upper_word(word));
    if (it == table.end() || !it->second) return not_in_this_build(word);
    // A copy: the routine may register commands itself.
    const CommandRoutine routine = it->second;
    routine(state);
    // Nothing of the data base is held back between commands.
    (void)put_back_table_counts();  // a failure is reported on the print unit
}

void register_file_type(int itype, FileTypeEntry entry) {
    if (itype < 1 || itype > kFileTypes || services_state().pinned_file_types[static_cast<std::size_t>(itype - 1)]) return;
    if (FileTypeEntry* slot = entry_slot(itype)) *slot = std::move(entry);
}

void pin_file_type(int itype, FileTypeEntry entry) {
    if (FileTypeEntry* slot = entry_slot(itype)) {
        *slot = std::move(entry);
        services_state().pinned_file_types[static_cast<std::size_t>(itype - 1)] = true;
    }
}

const FileTypeEntry* file_type_entry(int itype) {
    const FileTypeEntry* e = entry_slot(itype);
    return e && (e->read || e->write) ? e : nullptr;
}

bool can_read(int itype) {
    const FileTypeEntry* e = file_type_entry(itype);
    return e && e->read;
}

bool can_write(int itype) {
    const FileTypeEntry* e = file_type_entry(itype);
    return e && e->write;
}

void register_result_verification(ResultVerification routine) {
    services_state().result_verification = std::move(routine);
}

int verify_result_hierarchy() {
    const ResultVerification routine = services_state().result_verification;
    return routine ? routine() : 0;
}

}  // namespace brx
