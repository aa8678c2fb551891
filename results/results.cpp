// COPY, CHANGE and CREATE: the checks each command makes before it touches
// the working file (input data read, the working file writable), the CREATE
// menu with its last choice remembered, and the parts not in this build;
// the registration of SET COPY and of READ's result verification.
//
// What holds: a refused command changes nothing but the run's failure mark.
#include <array>
#include <string>

#include "cmdinput/cmdinput.h"
#include "results/internal/copy.h"
#include "results/internal/kit.h"
#include "results/internal/oldres.h"
#include "results/internal/series.h"
#include "results/internal/state.h"
#include "results/results.h"
#include "services/services.h"

namespace brx::results {
namespace {

constexpr std::array<std::string_view, 6> kCreateMenu = {"VIMBRAL-DATABASE", "TESSOLANT-DATABASE", "RESULT-COMBINATION",
                                                         "RUVI-INTERFACE",   "SERIES",             "HYDRODYNAMIC-INTERFACE"};
enum CreateChoice { kVimbral = 1, kTessolant, kResultCombination, kRuvi, kSeries, kHydrodynamic };

void copy_command(CommandLoopState& s) {
    if (s.mode == 2) return refuse_protected("       COPY command cannot be used.");
    COPMEN(s);
}

void change_command(CommandLoopState& s) {
    if (s.data_read == 0) return refuse_command(kNoInputData);
    if (s.mode == 2) return refuse_protected("       CHANGE command cannot be used.");
    CHGMEN(s);
}

void create_command(CommandLoopState& s) {
    if (s.data_read == 0) return refuse_command(kNoInputData);
    CLRDEF();
    int chosen = s.create_choice;
    NXTALT(chosen, 0, "CREATE", kCreateMenu);
    if (TRMNAT()) return;
    s.create_choice = chosen;
    switch (chosen) {
    case kVimbral:
        return refuse_command("ERROR: It is no longer possible to create aVIMBRAL database.",
                              "       A previous version of BRENDAX must be used.");
    case kTessolant:
        return refuse_command("ERROR: It is no longer possible to create aTESSOLANT database.",
                              "       A previous version of BRENDAX must be used.");
    case kResultCombination:
        if (s.mode == 2) return refuse_protected("       Result-Combinations cannot be defined.");
        return RESCMB(s);
    case kRuvi:
        if (CRGRIF(1, s) != kCommandDone) fail_command();
        return;
    case kSeries:
        if (CRSERI(s) != kCommandDone) fail_command();
        return;
    case kHydrodynamic:
        if (CRGRIF(2, s) != kCommandDone) fail_command();
        return;
    default: return not_in_this_build("CREATE " + std::string(kCreateMenu[static_cast<std::size_t>(chosen - 1)]));
    }
}

}  // namespace

ResultsState& results_state() {
    static ResultsState state;
    return state;
}

void reset_results() { results_state() = ResultsState{}; }

void register_commands() {
    // SET reaches its sub-command COPY by this word.
    register_command("SET COPY", [](CommandLoopState& s) {
        if (SETCOP(s) != kCommandDone) mark_run_failed();
    });
    register_settings("COPY", keep_copy_settings);
    register_result_verification([] {
        int top = -1;
        return VERRES(kWorkingFile, top);
    });
    register_command("COPY", copy_command);
    register_command("CHANGE", change_command);
    register_command("CREATE", create_command);
    for (int t : {kResFormatted, kResUnformatted}) register_file_type(t, {.read = oldres::TRANSL});
}

}  // namespace brx::results
