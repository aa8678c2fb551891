// The services' state, the state the commands share and the run's failure
// mark, the refusals every command answers in the same words, and the
// program identity.
#include <string>

#include "base/message.h"
#include "services/internal/pagedio.h"
#include "services/internal/state.h"
#include "services/services.h"

namespace brx {

ServicesState& services_state() {
    static ServicesState state;
    return state;
}

void reset_services() {
    close_all_paged_units();
    services_state() = ServicesState{};
}

CommandLoopState& command_loop_state() { return services_state().loop; }

void mark_run_failed() { command_loop_state().failed = true; }

void fail_command() {
    CommandLoopState& s = command_loop_state();
    s.failed = true;
    ++s.commands_failed;
}

void not_in_this_build(std::string_view what) {
    MSGPUT("ERROR:");
    MSGATX(1, what);
    MSGATX(1, "is not available in this build.");
    MSGUSE(2);
    mark_run_failed();
}

void refuse_command(std::string_view line1, std::string_view line2) {
    MSGPUT(line1);
    if (!line2.empty()) MSGPUT(line2);
    MSGUSE(2);
    mark_run_failed();
}

void refuse_protected(std::string_view what) { refuse_command("ERROR: File is protected against writing.", what); }

void set_program_identity(ProgramIdentity identity) { services_state().identity = std::move(identity); }

const ProgramIdentity& program_identity() { return services_state().identity; }

}  // namespace brx
