// A command as all or nothing on the working file: the main loop marks the
// start of each command and settles it at its end.
//
// What holds: a command that completes (or is refused cleanly) leaves every
// changed buffer of a working file in a folder written and on the disk;
// one that a failed write (a full disk, the file-size limit) or Ctrl-C stops
// leaves the working file as it was before the command, on the disk and in
// the program (it is closed without writing and opened again), and says so;
// one that refused its input after it began to write (refuse_file_changes:
// a READ of a file found bad half way), whose records name what the
// working file does not hold, or that failed in any other way after it
// began to write (its own status said so: a renumbering
// that could not finish, a TRANSFORM that turned nothing), is put back the
// same way, byte for byte;
// a run killed in the middle leaves a side file that the next open plays back.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "datastore/datastore.h"
#include "datastore/word.h"
#include "services/services.h"

namespace brx::app {

// What the start of a command saw.
struct CommandMark {
    std::string working_file;  // a permanent writable working file; empty when none
    std::string previous;      // a permanent working file, writable or protected; empty when none
    int mode = 0;              // the working-file mode
    int data_read = 0;
    int interrupts = 0;  // the Ctrl-Cs of the run before the command
    int commands_failed = 0;  // the commands of the run that failed before it
    // The writes to a scratch working file before the command (its write
    // count); -1 when the working file is not a scratch one.
    Word scratch_writes = -1;
    // Puts back the settings of the session as the command found them
    // (services: keep_settings): a command that is put back leaves none.
    std::function<void()> settings;
    // What the opening of the writable working file held at the start and
    // a close forgets (free areas, the record chunks' areas): given back to
    // it when it is opened again after the command was put back, so that no
    // space is lost and the session goes on as a replay of its journal does.
    brx::OpeningAllocation allocation;
    std::function<bool()> chunks;
};

[[nodiscard]] CommandMark begin_command(const CommandLoopState& s);
// Commit, or roll back and report; the run is marked failed on a rollback.
// CHECK_REFERENCES: what the command wrote on the working file is first
// checked for its references (services/references.h); a reference that
// does not resolve is reported and the command put back as one that
// refused its input (a scratch working file, which cannot be put back,
// has its data taken as not read).
// FAILED: the command failed (command_failed); what it wrote is put back
// as a refusal's writes are.
void end_command(CommandLoopState& s, const CommandMark& mark, bool check_references, bool failed);

// Whether the command failed (S as it left it, MARK as it began): its
// own status said so (fail_command: a routine that answered a failed
// status, a renumbering that could not be saved). An error said by a
// command that went on and stands (a READ whose superelements disagree on
// their result cases, a SET that ignores one of its requests:
// mark_run_failed) is not the command's failure; nor is a command that its
// command input broke off after a step that took effect: it keeps it.
[[nodiscard]] bool command_failed(const CommandLoopState& s, const CommandMark& mark);

// Whether what command WORD wrote on the working file is checked for its
// references at its end (S as the command left it): every command's is but
// a converter's READ, whose census checks the references of what it wrote
// and lists them in its account.
[[nodiscard]] bool references_checked_at_end(const CommandLoopState& s, std::string_view word);

// Command WORD as all or nothing: marked, its routine run (run_command),
// then checked and committed or put back by end_command.
void run_as_one(CommandLoopState& s, std::string_view word);

}  // namespace brx::app
