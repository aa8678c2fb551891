// The main-menu entries of the interface-file commands, their registration
// in the command table and the file-type entries of the interface files
// this library reads and writes itself.
//
// READ: KIFOPR opens the file of a type that has a reader, then the reader
// copies it into the working file; the data-read flag is set after a reader
// that succeeded, and a READ that failed leaves it as it was (a failed READ
// leaves the working file as it was), unless the working file itself was
// replaced or closed by it. WRITE: refused
// while no data have been read; KIFOPW creates the file of a type that has a
// writer, then the writer fills it.
#include <array>

#include "base/files.h"
#include "cmdinput/cmdinput.h"
#include "commands/commands.h"
#include "commands/internal/merge.h"
#include "commands/internal/settings.h"
#include "commands/internal/state.h"
#include "commands/internal/transfer.h"
#include "commands/internal/transform.h"
#include "commands/internal/tseries.h"
#include "datastore/datastore.h"
#include "services/services.h"

namespace brx::commands {
namespace {

void open_command(CommandLoopState& s) {
    s.input_type = kKinDirectAccess;
    int istat = kCommandDone;
    KINOPN(s.input_type, s.prefix, s.data_read, s.mode, istat);
    if (TRMNAT()) return;
    if (istat == kCommandDone) {
        GETUNT(s.read_unit, s.write_unit);
    } else {
        fail_command();
    }
}

void read_command(CommandLoopState& s) {
    // A READ that fails leaves the working file as it was (what it wrote
    // goes back at the command's end): the data read before stay read,
    // unless the READ left another working file, or none, in its place.
    const int read_before = s.data_read;
    const std::string file_before = md_file_name(1);
    const auto failed = [&] {
        fail_command();
        s.data_read = md_file_name(1) == file_before ? read_before : 0;
    };
    int istat = kCommandDone;
    KIFOPR(s.input_type, s.prefix, s.mode, istat);
    if (TRMNAT()) return;
    s.data_read = 0;
    if (istat != kCommandDone) return failed();
    GETUNT(s.read_unit, s.write_unit);
    // KIFOPR opens only a file whose type has a reader.
    const int st = file_type_entry(s.input_type)->read(s);
    // A reader broken off after what it read was saved has data read; one
    // broken off before that leaves the working file, and so the session,
    // as they were.
    if (TRMNAT() && !command_step_done()) {
        s.data_read = md_file_name(1) == file_before ? read_before : 0;
        return;
    }
    if (st != kCommandDone) return failed();
    s.data_read = 1;
}

void write_command(CommandLoopState& s) {
    if (s.data_read == 0) return refuse_command(kNoInputData);
    int istat = kCommandDone;
    KIFOPW(s.output_type, s.output_prefix, istat);
    if (TRMNAT()) return;
    if (istat != kCommandDone) {
        fail_command();
        return;
    }
    GETUNT(s.read_unit, s.write_unit);
    // KIFOPW creates only a file whose type has a writer.
    if (file_type_entry(s.output_type)->write(s) != kCommandDone) fail_command();
}

void merge_command(CommandLoopState& s) {
    if (s.data_read == 0) return refuse_command("ERROR: USE READ-COMMAND FOR FIRST FILE.");
    if (s.mode == 2) return refuse_protected("       MERGE command cannot be used.");
    s.input_type = kKiuUnformatted;
    int istat = kCommandDone;
    MERGSQ(s.input_type, s.prefix, istat);
    if (istat != kCommandDone) fail_command();
}

// PRINT commands never reach the journal.
void print_command(CommandLoopState& s) {
    LOGOFF();
    MPRINT(s);
    PUTLOG();
    LOGON();
}

// The direct-access file is the working file once KIFOPR opened it.
int read_working_file(CommandLoopState&) { return kCommandDone; }

FileTypeEntry sequential_entry(int itype) {
    return {.read = [itype](CommandLoopState& s) { return KIFREA(itype, s.prefix.trimmed()); },
            .write = [itype](CommandLoopState& s) { return KIFWRI(itype, s.output_prefix.trimmed()); }};
}

}  // namespace

CommandsState::CommandsState() {
    for (FixedText& n : read_names) n = FixedText(260);
    for (FixedText& n : write_names) n = FixedText(260);
}

CommandsState& commands_state() {
    static CommandsState state;
    return state;
}

void reset_commands() { commands_state() = CommandsState{}; }

void register_commands() {
    register_command("MERGE", merge_command);
    register_command("OPEN", open_command);
    register_command("PRINT", print_command);
    register_command("READ", read_command);
    register_command("SET", SPRSET);
    register_settings("SET", keep_selections);
    register_command("TRANSFORM", [](CommandLoopState& s) {
        int istat = kCommandDone;
        TRMAIN(s.data_read, s.mode, istat);
        if (istat != kCommandDone) fail_command();
    });
    register_command("WRITE", write_command);

    register_file_type(kKinDirectAccess,
                       {.read = read_working_file,
                        .write = [](CommandLoopState& s) { return KIFWRI(kKinDirectAccess, s.output_prefix.trimmed()); }});
    for (int t : {kKifFormatted, kKiuUnformatted, kIeeeUnformatted, kVaxUnformatted})
        register_file_type(t, sequential_entry(t));
    register_file_type(kTimeseriesTable, {.read = [](CommandLoopState& s) { return MOVESW(s.read_unit); }});
    register_file_type(kFemFormatted,
                       {.read = [](CommandLoopState& s) { return KIFREA(kFemFormatted, s.prefix.trimmed()); },
                        .write = [](CommandLoopState& s) { return FEMWRI(s.write_unit); }});
}

}  // namespace brx::commands
