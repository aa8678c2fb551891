// reset_all: every library's state back to the state at program load, from
// the top down, so that an upper library's reset may still use the libraries
// below it (the services close their paged units through the data store's
// file layer).
#include "app/program.h"
#include "base/runenv.h"
#include "cmdinput/cmdinput.h"
#include "commands/commands.h"
#include "convert/ansys/ansys.h"
#include "convert/patran/patran.h"
#include "datastore/datastore.h"
#include "graphics/dialogue/dialogue.h"
#include "platform/recio.h"
#include "resultdata/toolkit.h"
#include "results/results.h"
#include "services/services.h"

namespace brx {

void reset_all() {
    // The command libraries (convert/sacs keeps no state of its own), then
    // the services.
    commands::reset_commands();
    results::reset_results();
    patran::reset_patran();
    ansys::reset_ansys();
    // The graphic dialogue (its display closed).
    graphics::dialogue_reset();
    reset_services();
    // Result data and its toolkit.
    reset_resultdata();
    // The data store.
    reset_datastore();
    // Command input (with the graphic prompt block).
    reset_command_input();
    // Run-time services.
    reset_base();
    // The platform: every unit closed, the line interface in force.
    reset_platform();
}

}  // namespace brx
