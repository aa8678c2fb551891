// reset_all: every library's state back to the state at program load, from
// the top down, so that an upper library's reset may still use the libraries
// below it (the services close their paged units through the data store's
// file layer).
#include "app/program.h"
#include "base/btree.h"
#include "base/cmdline.h"
#include "base/files.h"
#include "base/groupstream.h"
#include "base/message.h"
#include "base/registry.h"
#include "base/runenv.h"
#include "base/settings.h"
#include "base/sysinfo.h"
#include "base/timers.h"
#include "cmdinput/graphic_prompt.h"
#include "cmdinput/state.h"
#include "commands/commands.h"
#include "datastore/datastore.h"
#include "platform/recio.h"
#include "platform/shell.h"
#include "resultdata/toolkit.h"
#include "services/services.h"

namespace brx {

void reset_all() {
    // The command libraries (results and convert/sacs keep no state of their
    // own), then the services.
    commands::reset_commands();
    reset_services();
    // Result data and its toolkit.
    reset_resultdata();
    // The data store.
    reset_datastore();
    // Command input.
    reset_graphic_prompt_block();
    reset_command_input();
    // Run-time services.
    reset_groupstream_state();
    reset_btree_state();
    reset_timer_state();
    reset_message_state();
    registry_reset();
    files_reset();
    settings_reset();
    cmdline_reset();
    sysinfo_reset();
    runenv_reset();
    // The platform: every unit closed, the line interface in force.
    recio::reset();
    install_frontend(nullptr);
}

}  // namespace brx
