// The start and the end of a command on the working file (changes.h): the
// commit of the data store's journal, or the rollback and the working file
// opened again as it was.
#include "app/internal/changes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/message.h"
#include "base/runenv.h"
#include "cmdinput/cmdinput.h"
#include "datastore/datastore.h"
#include "platform/recio.h"
#include "platform/shell.h"
#include "resultdata/resfile.h"
#include "services/references.h"
#include "services/services.h"

namespace brx::app {
namespace {

// The permanent working file FILE opened again as the command found it
// (MODE 1 writable, 2 protected), with the data-read flag it had. False
// when it could not be opened.
[[nodiscard]] bool open_again(CommandLoopState& s, const std::string& file, int mode, int data_read) {
    FixedText answer(11);
    replace_working_file("", file, "", mode == 2 ? "READ" : "OLD", answer);
    static_cast<void>(take_dhs_error());  // an open that failed answers ERROR
    if (!(answer == "RESULTS" || answer == "EMPTY")) return false;
    // A file whose side file can no longer be made and removed is opened
    // for reading only (the open says why): taken up as one opened so.
    const bool read_only = md_file_read_only(1);
    int f1 = 1, f2 = read_only ? 0 : 1, ierr = 0;
    SRES73(f1, "KULMEX", f2, read_only ? "DEFAULT" : "KULMEX", 0, ierr);
    if (ierr < 0) return false;
    s.mode = read_only ? 2 : mode;
    s.data_read = data_read;
    return true;
}

// The working file closed without writing, put back, and opened again.
// False when it could not be opened again.
[[nodiscard]] bool put_back(CommandLoopState& s, const CommandMark& mark) {
    // What the command met is reported already; the close that follows
    // writes nothing, so whatever it meets is of no account either.
    static_cast<void>(take_dhs_error());
    discard_file_writes(true);
    static_cast<void>(CLOS73(1));
    static_cast<void>(take_dhs_error());
    discard_file_writes(false);
    const bool restored = roll_back_file_changes() >= 0;
    if (!open_again(s, mark.working_file, 1, mark.data_read)) return false;
    // The file is as at the command's start: so is what its opening held.
    if (restored && s.mode == 1 && give_back_opening_allocation(1, mark.allocation) && mark.chunks)
        static_cast<void>(mark.chunks());
    return restored;
}

// After a command that closed the working file it found (an OPEN, a READ of
// a direct-access file) was put back: that working file open again, as it
// was; in the place of a scratch one, which went when it was closed, a new
// scratch working file (said, with what its data became). Said either way.
void open_the_one_before(CommandLoopState& s, const CommandMark& mark) {
    if (!mark.previous.empty()) {
        if (open_again(s, mark.previous, mark.mode, mark.data_read)) {
            MSGPUT("THE WORKING FILE BEFORE THE COMMAND IS OPEN AGAIN:");
            MSGATX(1, mark.previous);
            return;
        }
        MSGPUT("THE WORKING FILE BEFORE THE COMMAND COULD NOT BE OPENED AGAIN:");
        MSGATX(1, mark.previous);
    }
    FixedText answer(11);
    replace_working_file("", "WORK", ".KIN", "SCRATCH", answer);
    static_cast<void>(take_dhs_error());  // an open that failed answers ERROR
    s.mode = 0;
    s.data_read = 0;
    if (!(answer == "EMPTY")) {
        MSGPUT("NO WORKING FILE COULD BE OPENED (STATUS " + std::string(answer.trimmed()) + "): BEFORE THE NEXT READ,");
        MSGPUT("OPEN ONE WITH");
        put_command_line(open_new_working_file_line());
        return;
    }
    MSGPUT(mark.data_read != 0 && mark.previous.empty()
               ? "THE SCRATCH WORKING FILE IT CLOSED IS GONE WITH ITS DATA: A NEW ONE IS OPEN."
               : "A NEW SCRATCH WORKING FILE IS OPEN.");
}

// The working file a command opened in place of the one at its start (OPEN,
// READ of a direct-access file), which the command could not write or which
// was stopped: closed without writing. Its name, empty when there is none.
[[nodiscard]] std::string close_opened(CommandLoopState& s, const CommandMark& mark) {
    if (s.mode != 1) return {};
    const std::string opened = md_file_name(1);
    if (opened.empty() || opened == mark.working_file) return {};
    static_cast<void>(take_dhs_error());
    discard_file_writes(true);
    static_cast<void>(CLOS73(1));
    static_cast<void>(take_dhs_error());
    discard_file_writes(false);
    s.data_read = 0;
    s.mode = 0;
    return opened;
}

// What failed first, as the data store saw it (nothing when it is not known).
void tell_failure(const FileChangesFailure& failure) {
    if (failure.what.empty()) return;
    MSGPUT(failure.what);
    if (!failure.file.empty()) MSGATX(1, failure.file);
}

// The command stands; a side file of it that could not be settled on the
// disk is said, and fails the run: the disk met an error.
void tell_unsettled() {
    const FileChangesFailure left = file_changes_unsettled();
    if (left.what.empty()) return;
    MSGPUT("THE COMMAND'S CHANGES STAND, BUT ONE OF ITS SIDE FILES COULD NOT BE SETTLED;");
    tell_failure(left);
    MSGPUT("THE NEXT COMMAND THAT CHANGES THE FILE, OR ITS NEXT OPEN, FINISHES IT.");
    MSGUSE(2);
    mark_run_failed();
}

// The files of LIST, one a line, under HEAD.
void tell_files(std::string_view head, const std::vector<std::string>& list) {
    if (list.empty()) return;
    MSGPUT(head);
    for (const std::string& f : list) {
        MSGPUT(" ");
        MSGATX(3, f);
    }
}

// What became of the outputs of a command that does not stand (stopped, or
// failed): those a stop held back keep what they held; those that took
// their names before it stand.
void tell_outputs(const recio::GuardedOutputs& outputs) {
    tell_files("ITS OUTPUT FILES ARE NOT PUT IN PLACE; THEY KEEP WHAT THEY HELD:", outputs.held_back);
    tell_files("THE OUTPUT FILES IT HAD PUT IN PLACE BEFORE THAT STAND AS IT WROTE THEM:", outputs.placed);
}

// The command stands: a side file of it left unsettled is said, and a
// Ctrl-C that came once it could no longer be stopped (as its outputs took
// their names, or as it was put on the disk), with the outputs that stand;
// the run counts that stop as one of a command that was done.
void tell_stood(CommandLoopState& s, const CommandMark& mark, const recio::GuardedOutputs& outputs) {
    tell_unsettled();
    const int stops = interrupt_count() - mark.interrupts;
    if (stops == 0) return;
    s.stops_in_done_commands += stops;
    MSGPUT("CONTROL-C CAME AS THE COMMAND WAS PUT ON THE DISK: IT IS DONE.");
    tell_files("ITS OUTPUT FILES STAND AS IT WROTE THEM (A FILE ONE REPLACED IS KEPT AS .bak):", outputs.placed);
    MSGUSE(1);
}

// The command's lines in the journal, and the log, on the disk ahead of its
// commit, once its side files say where they are and what turns them into
// comments: a later open that puts the files back (a kill before the
// commit) makes the journal say so. False when the journal or a side file
// could not take them (reported): the command is not to stand then.
[[nodiscard]] bool journal_ahead() {
    const JournalAhead plan = plan_journal_ahead();
    if (!plan.file.empty() && !note_for_put_back(plan.file, plan.at, plan.done, plan.not_done, plan.mark_at, plan.mark))
        return false;
    const bool journaled = journal_command_ahead();
    // The log's lines go with them; a log that fails says so itself.
    static_cast<void>(recio::sync(standard_output_unit()));
    return journaled;
}

// The command did not stand: its lines in the journal (written ahead, or
// still held) become comments.
void journal_not_done() {
    journal_command_taken_back();
    PUTLOG();
    journal_command_end(false);
}

}  // namespace

CommandMark begin_command(const CommandLoopState& s) {
    CommandMark mark;
    if (s.mode == 1) mark.working_file = md_file_name(1);
    if (s.mode != 0) mark.previous = md_file_name(1);
    mark.mode = s.mode;
    if (s.mode == 0 && md_file_open(1)) mark.scratch_writes = dhs_file_write_generation(1);
    mark.data_read = s.data_read;
    mark.interrupts = interrupt_count();
    // From here a stop keeps the outputs the command finishes from their
    // names; once they have them, it finds the command done.
    recio::guard_outputs(mark.interrupts);
    mark.commands_failed = s.commands_failed;
    mark.settings = keep_settings();
    if (s.mode == 1) {
        mark.allocation = opening_allocation(1);
        mark.chunks = keep_record_chunks(1);
    }
    begin_file_changes();
    begin_checked_command();
    return mark;
}

namespace {

// What a command that stands so far wrote on the working file, checked for
// its references: true when one does not resolve (reported; the command's
// changes are then refused, to be put back).
[[nodiscard]] bool references_dangle(bool stopped) {
    // What it wrote goes back: nothing to settle.
    if (stopped || file_changes_failed() || file_changes_refused()) return false;
    const std::vector<ReferenceProblem> problems = check_written_references();
    if (problems.empty()) return false;
    report_reference_problems(problems);
    refuse_file_changes();
    mark_run_failed();
    return true;
}

// A scratch working file that a command whose references dangle wrote:
// it cannot be put back, so what it holds is no model to go on with.
void scratch_not_read(CommandLoopState& s, const CommandMark& mark) {
    if (s.mode != 0 || mark.scratch_writes < 0 || !md_file_open(1) ||
        dhs_file_write_generation(1) == mark.scratch_writes)
        return;
    MSGPUT("THE SCRATCH WORKING FILE CANNOT BE PUT BACK: IT HOLDS WHAT THE COMMAND WROTE,");
    MSGPUT("SO ITS DATA ARE TAKEN AS NOT READ. READ THE MODEL AGAIN (A WORKING FILE MADE");
    MSGPUT("BY THIS LINE IS PUT BACK):");
    put_command_line(open_new_working_file_line());
    MSGUSE(2);
    s.data_read = 0;
}

}  // namespace

void end_command(CommandLoopState& s, const CommandMark& mark, bool check_references, bool failed) {
    // A Ctrl-C that came during the command, up to the end of its commit,
    // and that no abort test of it took, belongs to it: at a terminal the
    // next command typed never meets it. (A command input file still stops
    // at it, before its next command.)
    const struct AbortBelongs {
        int before;
        ~AbortBelongs() {
            if (interrupt_count() != before && INPTRM()) drop_abort_request();
        }
    } abort_belongs{mark.interrupts};
    // A command whose outputs took their names before the stop came (none
    // held back by it) is done: the stop came too late to keep them.
    const recio::GuardedOutputs outputs = recio::end_output_guard();
    const bool outputs_stood = !outputs.placed.empty() && outputs.held_back.empty();
    const bool stopped = interrupt_count() != mark.interrupts && !outputs_stood;
    // Nor does an abort test that took the stop after that (its own, or
    // the window's abort key, which no interrupt counts) make it aborted:
    // the journal holds it as done.
    if (outputs_stood) command_stands_after_stop();
    // A command that failed (its own status said so) leaves the working
    // file as it was: whatever it wrote before it failed goes back as a
    // refusal's writes do, unchecked.
    const bool own_failure =
        failed && !stopped && !file_changes_failed() && !file_changes_refused() && file_changes_pending();
    if (own_failure) refuse_file_changes();
    const bool dangling = check_references && references_dangle(stopped);
    end_checked_command();  // the ledger of a command not checked, or not settled, ends unread
    // A command that refused its input has said so; its writes go back
    // without a word more when they can.
    const bool refused = !stopped && !file_changes_failed() && file_changes_refused();
    bool unjournaled = false;  // the journal could not take the command's lines
    if (!stopped && !refused && !file_changes_failed()) {
        // The command's lines reach the journal (and the log) on the disk
        // before its changes stand: no change stands without its command
        // in the journal. Where nothing is to stand, the loop journals it.
        if (!file_changes_pending()) {
            if (commit_file_changes()) return tell_stood(s, mark, outputs);
        } else {
            unjournaled = !journal_ahead();
            if (!unjournaled && commit_file_changes()) return tell_stood(s, mark, outputs);
        }
    }
    // A command whose changes do not stand is journaled as comments, as an
    // aborted one: a replay of the journal does what the session did. A
    // refusal, which leaves the file as it was, stands as it was given.
    if (!refused) journal_not_done();
    // What it set goes back after its files (as the working file is open
    // again): the journal holds none of it. A command that failed by its
    // own status keeps what it set (the system a TRANSFORM keeps for the
    // next one): the journal holds it as given, and a replay fails it alike.
    const std::function<void()> keep = [] {};
    const struct SettingsBack {
        const std::function<void()>& put_back;
        ~SettingsBack() { put_back(); }
    } settings_back{own_failure ? keep : mark.settings};
    // The same permanent working file as at the start: it goes back as it
    // was. Other files the command wrote are put back where they are closed.
    const bool same = !mark.working_file.empty() && s.mode == 1 && md_file_name(1) == mark.working_file;
    if (!same && refused) {
        if (dangling) scratch_not_read(s, mark);
        static_cast<void>(roll_back_file_changes());  // files still open keep what they hold
        return;
    }
    const FileChangesFailure failure = file_changes_failure();
    if (!same) {
        // Another working file than at the start: the one the command opened
        // is closed and put back with the other files the command closed;
        // files still open keep what they hold. The run is marked either way.
        // A scratch working file that the command wrote and did not set back
        // itself (a READ that failed sets its superelements back).
        const bool scratch_written = s.mode == 0 && mark.scratch_writes >= 0 && md_file_open(1) &&
                                     dhs_file_write_generation(1) != mark.scratch_writes && !file_changes_refused();
        const bool had_working_file = md_file_open(1);
        const std::string opened = close_opened(s, mark);
        const bool made = !opened.empty() && file_made_in_command(opened);
        const bool restored = roll_back_file_changes() >= 0;
        MSGPUT(stopped       ? "THE COMMAND WAS STOPPED;"
               : unjournaled ? "THE COMMAND COULD NOT BE PUT IN THE JOURNAL;"
                             : "THE COMMAND COULD NOT WRITE ITS FILES;");
        tell_failure(failure);
        if (made) {
            // Not there before the command (or the file it replaced is back
            // under its name): no new file stays.
            MSGPUT("THE WORKING FILE IT MADE IS TAKEN AWAY:");
            MSGATX(1, opened);
        } else if (!opened.empty()) {
            MSGPUT(restored ? "THE WORKING FILE IT OPENED IS CLOSED AS IT WAS:" : "THE WORKING FILE IT OPENED IS CLOSED:");
            MSGATX(1, opened);
            if (!restored) MSGPUT("ITS NEXT OPEN PUTS IT BACK AS IT WAS BEFORE THE COMMAND.");
        } else if (scratch_written) {
            // A scratch working file has no side file: what the command wrote
            // into it stays, and what it holds is no model to go on with.
            MSGPUT("THE SCRATCH WORKING FILE CANNOT BE PUT BACK: IT HOLDS PART OF WHAT THE");
            MSGPUT("COMMAND WROTE, SO ITS DATA ARE TAKEN AS NOT READ. READ THE MODEL AGAIN (A");
            MSGPUT("WORKING FILE MADE BY THIS LINE IS PUT BACK):");
            put_command_line(open_new_working_file_line());
            s.data_read = 0;
        } else if (outputs.placed.empty()) {
            MSGPUT(restored ? "WHAT IT WROTE IS PUT BACK AS IT WAS BEFORE THE COMMAND."
                            : "WHAT IT WROTE IS NOT ALL PUT BACK; THE NEXT OPEN OF EACH FILE DOES IT.");
        }
        tell_outputs(outputs);
        // The session goes on with the working file it had (a command that
        // closed it and was put back leaves none open).
        if (!opened.empty() || !had_working_file) open_the_one_before(s, mark);
        MSGUSE(stopped ? 1 : 2);
        mark_run_failed();
        return;
    }
    if (put_back(s, mark)) {
        if (refused) {
            // The command said why it refused; where its writes went, here.
            MSGPUT("THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND:");
            MSGATX(1, mark.working_file);
            MSGUSE(1);
            return;
        }
        MSGPUT(stopped       ? "THE COMMAND WAS STOPPED;"
               : unjournaled ? "THE COMMAND COULD NOT BE PUT IN THE JOURNAL;"
                             : "THE COMMAND COULD NOT WRITE THE WORKING FILE;");
        tell_failure(failure);
        MSGPUT("THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND:");
        MSGATX(1, mark.working_file);
        tell_outputs(outputs);
        MSGUSE(stopped ? 1 : 2);
    } else {
        s.data_read = 0;
        s.mode = 0;
        MSGPUT("THE WORKING FILE COULD NOT BE PUT BACK AS IT WAS BEFORE THE COMMAND:");
        MSGATX(1, mark.working_file);
        tell_failure(failure);
        MSGPUT("IT IS CLOSED; ITS NEXT OPEN PUTS IT BACK.");
        tell_outputs(outputs);
        MSGUSE(2);
    }
    mark_run_failed();
}

bool references_checked_at_end(const CommandLoopState& s, std::string_view word) {
    const auto converter = [](int type) { return type == kPatran || type == kIntergraph || type == kAnsys; };
    return !(word == "READ" && converter(s.input_type));
}

bool command_failed(const CommandLoopState& s, const CommandMark& mark) {
    // A command broken off by its input file after a step that took effect
    // keeps that step (the main loop says so).
    if (command_aborted_in_file() && command_step_done()) return false;
    return s.commands_failed != mark.commands_failed;
}

void run_as_one(CommandLoopState& s, std::string_view word) {
    const CommandMark mark = begin_command(s);
    run_command(word, s);
    end_command(s, mark, references_checked_at_end(s, word), command_failed(s, mark));
}

}  // namespace brx::app
