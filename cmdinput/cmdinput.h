// The command input library DORTIN: the program's one way of taking
// commands, from the terminal, from the graphic dialogue or from a command
// input file, with a journal of every accepted command.
//
// Each input routine takes the next parameter of the current command line (a
// line of up to 512 characters, typed in full, in part or not at all) and
// prompts for whatever is missing. Every word may be abbreviated while it
// stays unique; every parameter has a prompt and, as a rule, a default.
//
// Calling protocol, followed by every caller:
//   1. CLRDEF when the parameter has no default (for NXTALT also when IDEF is
//      0 and no integer default is offered); ALTINT and ALTDEF when NXTALT
//      shall also accept an integer;
//   2. the input call;
//   3. at once TRMNAT: true means the command was aborted or ended, and the
//      caller returns to its menu without using the result;
//   4. NEWTRY to reject what was read and ask again.
//
// Letter case: keywords and menu items match without regard to case and are
// journaled in full upper case. Texts follow the case option (TXTCAS,
// CASINP); a text that names a file or a folder is read with NXTFIL and
// keeps the case the user typed, end to end (prompt, journal, result).
//
// Special keys (outside quotes): "?" help, "!" operating-system command (a
// line's first non-blank), ";" all further defaults, "," one default, ".."
// abort the command, "$" (anywhere in a new line before its first quote)
// abort the line, "%" comment line ("%%" dropped). Ctrl-C is the abort
// request that TRMNAT reports.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

// --- input routines ---------------------------------------------------------

// One alternative of a menu. CHOSEN: the 1-based index; 0 when an integer was
// given after ALTINT (read it with ALTVAL); unchanged when the command ended.
void NXTALT(int& chosen, int idef, std::string_view prompt, std::span<const std::string_view> items);
void NXTALT(int& chosen, int idef, std::string_view prompt, std::span<const FixedText> items);
// The next command of a menu: the 1-based index; -1 for a forced exit from
// the program. Every command starts on a new line; "EXIT" may not be
// abbreviated; "HELP" is added when help topics are installed.
void NXTCOM(int& chosen, std::string_view prompt, std::span<const std::string_view> commands);
void NXTCOM(int& chosen, std::string_view prompt, std::span<const FixedText> commands);
void NXTINT(int& ival, int idef, std::string_view prompt);
void NXTREA(float& rval, float rdef, std::string_view prompt);
// A text: TEXT left-justified and blank-padded, NCHAR its length. TDEF may be
// TEXT itself. A given text longer than TEXT is refused and asked again (a
// text is never cut). The case follows the case option of the line.
void NXTTXT(FixedText& text, int& nchar, std::string_view tdef, std::string_view prompt);
// As NXTTXT for a text that names a file or a folder: its case is kept.
void NXTFIL(FixedText& text, int& nchar, std::string_view tdef, std::string_view prompt);

void ALTINT();            // the next NXTALT also accepts an integer
void ALTDEF(int ival);    // the integer default of the next NXTALT
int ALTVAL();             // the integer given to the last NXTALT
void ALTNOI();            // the next NXTALT accepts no integer

void VERSION_6(FixedText& name, FixedText& title, FixedText& version, FixedText& update,
               FixedText& notes, FixedText& date);
// The same in the shape of the registry's version routines (VersionRoutine),
// to be registered as "VERSION_6".
void dortin_version(std::span<FixedText, 6> texts);

// --- keys, defaults, abort and help -------------------------------------------

// Set-up: try limit, largest integer, terminal input and output units.
void NITINP(int trylim, int maxint, int inunit, int outunit);
// Called once after NITINP with MODE 4; no effect.
void ABTNIT(int mode);
void SETDEF();
void CLRDEF();
// True when the current command was aborted (Ctrl-C, "..", "$") or ended
// (try limit); asks the abort request first.
[[nodiscard]] bool TRMNAT();
// The command in progress stands although an abort test of it (TRMNAT) took
// a stop (Ctrl-C, the abort key) after it could no longer be stopped: its
// outputs had taken their names. It is journaled as done, as it was given,
// and TRMNAT answers false for it again. A command that its command input
// file broke off stays aborted.
void command_stands_after_stop();
// Reject the last N parameters and ask again.
void NEWTRY(int n);
// Standing case option "UPPER" or "INPUT".
void TXTCAS(std::string_view option);
// The next line read keeps its letter case.
void CASINP();
// The next parameter first skips the rest of the command up to the next ";".
void SKPCOM();
// The start of a new step of a dialogue: the next parameter first passes
// over a ";" that stands next on the line (so that ";" may end the answers
// of one step), and the command so far goes to the journal as a line of its
// own; words typed ahead on the line are kept as the step's answers.
void SKPSTP();
// True when the forced exit is on; TEXT "ON" or "OFF" switches it, a blank
// TEXT only asks. The first call looks up FORCED-EXIT on the command line.
bool FRCEXT(std::string_view text);

// A HELP topic routine: called with its own topic name.
using HelpTopicRoutine = std::function<void(std::string_view topic)>;
// Install a HELP topic: 0 done, or one of these (each reported):
inline constexpr int kHelpTopicExists = 1;     // the name is installed already
inline constexpr int kHelpTableFull = 2;       // no room, or a name longer than 60 characters
inline constexpr int kHelpNotRegistered = -1;  // the routine could not be registered
[[nodiscard]] int HLPINS(std::string_view name, HelpTopicRoutine routine);
// The HELP command.
void HLPEXE();
// Prompt set for a database file (prefix, name, status OLD/NEW), taken from
// the command line when any of PREFIX, NAME, STATUS is given there. ISTAT 0,
// or kArgTruncated (base/cmdline.h) for a value given there that does not
// fit its field.
void DBFPRM(std::string_view stem, FixedText& prefix, FixedText& name, FixedText& status, bool& given,
            int& istat);

// --- command input files and the journal -------------------------------------

// Take commands from the file open on UNIT; the user is asked whether to go
// on before the N-th command (N below 0 counts as 0).
void CIFUNI(int unit, int n);
// The "#" command: the next N commands (N below 0 counts as 0) come from the
// file open on UNIT; after them, or at the end of that file, commands come
// again from where they came before: the command input file that was being
// read (on its next line) or the terminal. No question is asked at the
// count. A file that ends inside a command, a rejected parameter, an abort
// or a read error stop every command input file (as CIFEND).
void take_commands_from(int unit, int n);
void CIFEND();  // commands from the terminal again, no file to go back to
// True when commands are read from UNIT now, or input goes back to it once
// the file read now has ended: such a unit must stay open.
[[nodiscard]] bool reading_commands_from(int unit);
// True when the current command was broken off by what a command input
// file held: the abort key ".." or a "$" line read from it, or the file's
// end inside the command; also when standard input, a pipe or a file, held
// it. The command is not done; reset by NXTCOM.
[[nodiscard]] bool command_aborted_in_file();
// True when that abort came from standard input.
[[nodiscard]] bool command_aborted_on_standard_input();
// Commands piped in: true once a line was read from standard input where it
// is a pipe or a regular file (a script or a file feeding the line
// interface, as against a terminal or the window). Such a run ends with the
// exit code of a batch run.
[[nodiscard]] bool commands_piped_in();
// The answers of such lines that were refused (an illegal or ambiguous
// word, an illegal menu answer or number, a prompt left without an answer
// where it has no default): each fails the run, as in a command input file.
[[nodiscard]] int piped_answers_refused();
// True once such lines were left before their end, as a command input file
// is (command_file_stopped_early): an answer of theirs refused, the abort
// key or a line over 512 characters breaks off the command it stands in,
// and the rest of the input is not read (the next command word reads as at
// the end of the input).
[[nodiscard]] bool standard_input_left();
// True once a command input file was left before its end: a rejected
// parameter, an abort, a read error or a line over 512 characters stops its
// reading (the rest of its commands never run). A batch run that met it
// ends with exit code 1.
[[nodiscard]] bool command_file_stopped_early();
// Where the current command's line came from: the command input file (its
// name; blank for the standard input) and the number of the line in it that
// held the command word, and that line as it stands there. Set when NXTCOM
// reads the line of a command word; line 0 before any.
struct CommandOrigin {
    std::string file;
    long long line = 0;
    std::string text;
};
[[nodiscard]] const CommandOrigin& command_origin();
// The line that held the first refused answer of standard input (see
// piped_answers_refused); line 0 before any.
[[nodiscard]] const CommandOrigin& first_refused_piped_answer();
bool INPTRM();            // commands come from the terminal
void LOGUNI(int unit);    // journal unit; writing stays off until LOGON
void LOGON();
void LOGOFF();
void LOGCLS();            // no journal
// The session's mark written on the journal UNIT now: a "%%" line (dropped
// when a journal is read back) that no other journal holds, kept with the
// journal's place of it for plan_journal_ahead. A copy of the journal keeps
// it where it stands. The I/O status of the write.
[[nodiscard]] int mark_journal(int unit);
// Write the completed part of the accepted command and the queued lines.
// While a command is in progress they are held until it ends.
void PUTLOG();
// The command in progress has ended: its held journal records (PUTLOG has
// flushed them into the hold) are written. A command that was done is
// journaled as it was given; one that was aborted (the abort key, Ctrl-C,
// the try limit, the end of the input), or that the caller says was not
// DONE (an error stopped the run inside it), leaves only comment lines
// (" %  ABORTED: ..."), so that a replay of the journal goes on past it and
// does what the session did. The main loop calls it after each command
// (after PUTLOG); NXTCOM does so for the command before.
void journal_command_end(bool done = true);
// The command in progress is about to be committed (its changes to the
// working file made to stand): its records are journaled now, as
// journal_command_end journals them, and the journal is put on the disk,
// so that no change stands in a file whose command the journal lacks. False
// when the journal could not be written or put on the disk (reported): the
// command is not to be committed, and the journal ends once
// journal_command_taken_back has made the command's lines comments there,
// as a later open makes them after a kill. No journal is no failure.
[[nodiscard]] bool journal_command_ahead();
// The records journal_command_ahead is about to write, planned before they
// are written, so that whatever later finds the command did not stand (the
// play back of its working file's side file at the next open, after a
// kill) can make the journal say so in place: the journal file, the byte
// where the records will begin, the bytes they will be, and bytes of the
// same length that journal the command as not done (its command records as
// " %  ABORTED: ..." comment lines). The lines are made as long as each
// other by blanks at their ends, which a command read back ignores.
// journal_command_ahead then writes DONE. An empty FILE: nothing is planned
// (no journal, nothing held, or lines that cannot be made as long). With
// them, the journal's session mark (mark_journal) and the byte it stands
// at (-1: none), by which the journal is known.
struct JournalAhead {
    std::string file;
    std::int64_t at = -1;
    std::string done, not_done;
    std::int64_t mark_at = -1;
    std::string mark;
};
[[nodiscard]] JournalAhead plan_journal_ahead();
// The command journaled ahead did not stand (its commit failed, or its
// changes were put back): its records in the journal become comment lines
// (" %  ABORTED: ..."), as those of an aborted command are, so that a replay
// of the journal does what the session did. Nothing when no command was
// journaled ahead.
void journal_command_taken_back();
// A command that goes on after a step that took effect (a combination
// written, a result case renamed) marks it: an abort after this point
// journals the command up to here, followed by ENDING (the answer that ends
// the command cleanly at its next question, such as END), so that a replay
// makes the same changes; only the rest becomes a comment. A command that
// is then not done (journal_command_end(false)) keeps none of its steps.
void journal_step_done(std::string_view ending);
// True when the command in progress (or the one that just ended) marked a
// step that took effect (journal_step_done) and that step stands: broken off
// after it, the command did that much. False again once the command is
// ended as not done or its journaled records are taken back (its steps were
// put back with the rest), and when the next command starts.
[[nodiscard]] bool command_step_done();
// Append NQUOTE quote characters and CH to the accepted text, CH to the
// parameter text.
void PUTCAR(char ch, int nquote);
// Replace the current parameter in the accepted text by TEXT in full.
void FULLOG(std::string_view text);
// Step back one character in the accepted text (quoted parts as one).
void GETCAO(char& ch, bool& quoted);
// The application's journal message hook body: ICODE 2 queues "%% " + TEXT,
// 1 queues "%  " + TEXT, 0 writes TEXT as a line of its own at once.
void journal_message(int icode, std::string_view text);
// Mark the start of a new parameter in the accepted text / its end (the
// graphic dialogue's picked words).
void mark_parameter_start();
void mark_parameter_end();

// The library back to its state at program load, the graphic prompt block
// included (tests).
void reset_command_input();

}  // namespace brx
