// The main command loop: the journal dialogue, the main menu and its
// dispatch through the command table, and the stop sequence.
//
// States: journal dialogue -> main loop -> stop. The journal stays open from
// its dialogue to the stop (or to the stop on an error that escaped a
// command, which closes it through close_journal).
#include <array>
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "app/internal/changes.h"
#include "app/internal/loop.h"
#include "app/internal/startup.h"
#include "base/cmdline.h"
#include "base/files.h"
#include "base/message.h"
#include "base/runenv.h"
#include "base/text.h"
#include "cmdinput/cmdinput.h"
#include "commands/commands.h"
#include "datastore/datastore.h"
#include "platform/recio.h"
#include "platform/shell.h"
#include "resultdata/toolkit.h"
#include "resultdata/resfile.h"
#include "services/services.h"

namespace brx::app {
namespace {

// The main menu: its words and their order are the program's.
constexpr std::array<std::string_view, 13> kMainMenu = {"COPY", "CHANGE", "CREATE",    "CONVERT", "MERGE",
                                                        "OPEN", "PRINT",  "READ",      "SET",     "WRITE",
                                                        "TRANSFORM", "#", "EXIT"};
constexpr int kExit = static_cast<int>(kMainMenu.size());  // EXIT, the last word

// The value of a command-line argument; blank when not given.
std::string argument(std::string_view name) {
    FixedText value(1020);
    int istat = 0;
    ARGVAL(name, value, istat);
    return istat == 0 ? std::string(value.trimmed()) : std::string();
}

std::string upper(std::string_view s) {
    FixedText t(s.size(), s);
    STRCNV(t, "Upper");
    return t.str();
}

// Why the command input file FILE did not open with IOSTAT: it is the
// journal this session has just opened (a file cannot be read for commands
// while it is written with them), it is not there, or it cannot be read.
std::string command_file_refusal(const CommandLoopState& s, const std::string& file, int iostat) {
    if (s.journal_open != 0 && recio::unit_of_file(file) == s.journal_unit)
        return "THE COMMAND INPUT FILE IS THIS SESSION'S OWN JOURNAL FILE, IT CANNOT BE READ : ";
    if (iostat == recio::kFileNotFound) return "COMMAND INPUT FILE NOT FOUND : ";
    FixedText text(72);
    IOSTXT(iostat, text);
    return "COMMAND INPUT FILE CANNOT BE READ (" + std::string(text.trimmed()) + ") : ";
}

// The command input file the command line names (COMMAND, else ARG1), its
// extension added when it has none; empty when none is named.
std::string command_file_argument() {
    std::string file = argument("COMMAND");
    if (file.empty()) file = argument("ARG1");
    if (file.empty()) return file;
    int unit = 0;
    FixedText ext(80);
    GETCMU(unit, ext);
    if (file.find(ext.trimmed()) == std::string::npos && file.find('.') == std::string::npos)
        file += std::string(ext.trimmed());
    return file;
}

// True when the file at PATH is the command input file COMMAND_FILE (the
// same file, whatever the names): a journal there would write into it.
bool is_command_file(const std::string& path, const std::string& command_file) {
    if (command_file.empty() || path.empty()) return false;
    struct stat a {}, b {};
    return ::stat(path.c_str(), &a) == 0 && ::stat(command_file.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The file a journal open with STATUS would write: the existing file that
// APPEND continues (found as the name was typed), the name itself for NEW
// (whose old file it would move to .bak).
std::string journal_target(const CommandLoopState& s, std::string_view name, std::string_view status) {
    return status == "APPEND" ? existing_file_name(s.prefix.trimmed(), name, s.journal_ext.trimmed())
                              : file_name_of(s.prefix.trimmed(), name, s.journal_ext.trimmed());
}

// The journal opened under NAME, or, when another session holds that
// one, under the first name of the session's own (NAME-2, NAME-3 ...) that
// no session holds and that is not the command input file. Every open
// claims its name (recio.h), so that sessions starting together never share
// one. OWN receives the name taken, STATUS the status it was opened with.
int open_journal(CommandLoopState& s, const std::string& stem, const std::string& command_file, std::string& own,
                 std::string& status) {
    const std::string first = status;
    own = stem;
    int iostat = 0;
    for (int n = 2;; ++n) {
        if (own != stem) status = first;
        if (own == stem || !is_command_file(journal_target(s, own, status), command_file)) {
            OPNLOG(s.journal_unit, s.prefix.trimmed(), own, s.journal_ext.trimmed(), status, iostat);
            // A name of its own that is not there yet is made.
            if (own != stem && iostat == recio::kFileNotFound && status == "APPEND") {
                status = "NEW";
                if (!is_command_file(journal_target(s, own, status), command_file))
                    OPNLOG(s.journal_unit, s.prefix.trimmed(), own, s.journal_ext.trimmed(), status, iostat);
            }
            if (iostat != recio::kReadOnlyOrLocked || n >= 1000) return iostat;
        }
        own = stem + "-" + std::to_string(n);
    }
}

// The command input file FILE the command line names (none when empty)
// opened, and commands read from it.
void start_command_file(CommandLoopState& s, const std::string& file) {
    if (file.empty()) return;
    int unit = 0;
    FixedText ext(80);
    GETCMU(unit, ext);
    int iostat = 0;
    OPNRD(unit, "", file, "", "OLD", "FORMATTED", iostat);
    if (iostat == 0) {
        CIFUNI(unit, 100000);
        return;
    }
    // The name as a line of its own, taken as a value (never as fields).
    MSGPUT(command_file_refusal(s, file, iostat));
    MSGPUT(" ");
    MSGATX(0, file);
    MSGUSE(2);
    s.failed = true;
}

// Why the journal FILE was not opened (IOSTAT), in the lines of a message.
void say_why_not_opened(int iostat, const std::string& file) {
    MSGPUT(recio::io_status_text(iostat));
    MSGPUT("FILE NAME =");
    MSGATX(1, file);
}

// The journal dialogue. False when the run is to end.
[[nodiscard]] bool journal_dialogue(CommandLoopState& s) {
    const std::string command_file = command_file_argument();
    FixedText name(260);
    // The last failed open: its status, prefix and name, and what failed.
    struct {
        std::string open;
        int iostat = 0;
        std::string file;
    } failed;
    for (;;) {
        LOGOFF();
        if (upper(s.prefix.trimmed()) == "NONE") {
            GETPFX(s.prefix);
            return true;
        }
        // A journal that could not be opened as an old one is created the
        // next time (whatever its name).
        FixedText status(8, failed.open.empty() ? "OLD" : "NEW");
        name = kProgramName;
        bool given = false;
        int istat = 0;
        DBFPRM("Journal File", s.prefix, name, status, given, istat);
        if (TRMNAT()) return false;
        // A command-line value that does not fit: the session cannot start.
        if (istat != 0) {
            s.journal_failed = true;
            return false;
        }
        GETJNU(s.journal_unit, s.journal_ext);
        std::string st = upper(status.trimmed());
        if (st == "UNKNOWN") {
            bool exists = false;
            FILEXI("BRENDAX-COM-LOG", s.prefix.trimmed(), name.trimmed(), s.journal_ext.trimmed(), exists);
            st = exists ? "APPEND" : "NEW";
        } else if (st == "OLD") {
            st = "APPEND";
        }
        // The journal the command line names, opened as it failed before:
        // no other name comes, and the error was said once.
        const std::string open = st + '\n' + std::string(s.prefix.trimmed()) + '\n' + std::string(name.trimmed());
        if (given && open == failed.open) {
            // Its first error left out why when the file was not there.
            if (failed.iostat == recio::kFileNotFound) {
                say_why_not_opened(failed.iostat, failed.file);
                MSGUSE(2);
            }
            s.journal_failed = true;
            return false;
        }
        // A command input file is never written: a journal that would be the
        // file this run reads its commands from (the same file under another
        // name or letter case too) is refused before anything is written.
        const std::string stem(name.trimmed());
        const std::string target = journal_target(s, stem, st);
        if (is_command_file(target, command_file)) {
            MSGPUT("THE COMMAND INPUT FILE");
            MSGATX(1, target);
            MSGATX(1, "WOULD BE THIS SESSION'S OWN JOURNAL FILE;");
            MSGPUT("IT IS NOT WRITTEN. GIVE THE JOURNAL ANOTHER NAME (/NAME=...).");
            MSGUSE(2);
            s.journal_failed = true;
            return false;
        }
        FILIDN("PUT-IDENT", "BRENDAX-COM-LOG", s.prefix.trimmed(), stem);
        std::string own;
        const int iostat = open_journal(s, stem, command_file, own, st);
        if (iostat != 0) {
            MSGPUT(st == "NEW" ? "ERROR OPENING NEW JOURNAL FILE" : "ERROR OPENING OLD JOURNAL FILE");
            failed = {open, iostat, recio::refused_file(journal_target(s, own, st), iostat)};
            // Why, unless it is the journal not there yet of a first run.
            if (iostat != recio::kFileNotFound) say_why_not_opened(iostat, failed.file);
            MSGUSE(2);
            continue;
        }
        // A journal that another session in this folder holds is left to it:
        // this session journals under a name of its own and says so.
        if (own != stem) {
            MSGPUT("THE JOURNAL FILE");
            MSGATX(1, file_name_of(s.prefix.trimmed(), stem, s.journal_ext.trimmed()));
            MSGATX(1, "IS IN USE BY ANOTHER SESSION;");
            MSGPUT("THIS SESSION JOURNALS TO:");
            MSGATX(1, file_name_of(s.prefix.trimmed(), own, s.journal_ext.trimmed()));
            MSGUSE(1);
        }
        name = own;
        if (st == "NEW") {
            MSGPUT("NEW JOURNAL FILE OPENED");
            MSGUSE(0);
        }
        // A failed head line stays with the unit: the next journal record meets
        // it and reports it.
        static_cast<void>(LOGBAN(s.journal_unit, kVersionTexts[0], kVersionTexts[2], kVersionTexts[5]));
        // The mark by which a side file knows this journal, a copy of it too.
        static_cast<void>(mark_journal(s.journal_unit));
        s.journal_open = -1;
        PUTLOG();
        LOGUNI(s.journal_unit);
        break;
    }
    start_command_file(s, command_file);
    return true;
}

// The journal and the log of the commands done so far handed to the kernel
// before the next command starts: a kill (the out-of-memory killer, a batch
// system's time limit) then loses neither. A write error stays with its unit,
// and the next journal record or the log's close reports it.
void hand_over_journal_and_log(const CommandLoopState& s) {
    if (s.journal_open != 0) static_cast<void>(recio::flush(s.journal_unit));
    static_cast<void>(recio::flush(standard_output_unit()));
}

void hash_command(CommandLoopState& s) {
    if ((s.command_file & 1) == 0)
        return refuse_command("NO COMMAND-FILE OPEN,", "USE: 'SET COMMAND-INPUT-FILE <PREFIX> <NAME>'");
    LOGOFF();
    static constexpr std::array<std::string_view, 1> kAll = {"ALL"};
    ALTINT();
    int chosen = 1;
    NXTALT(chosen, 1, "NUMBER OF COMMANDS", kAll);
    if (TRMNAT()) {
        LOGON();
        return;
    }
    const int n = chosen == 1 ? 99999 : ALTVAL();
    PUTLOG();
    LOGON();
    // The commands of the file, then on where input came from.
    take_commands_from(s.command_unit, n);
}

// Commands whose messages of severity 2 include what they do on purpose,
// and which mark the run themselves where they fail: a PRINT listing shows
// the file's data as they are; the converters of other tools' models
// report the values they substitute for missing ones at that severity.
bool reports_own_failures(const CommandLoopState& s, std::string_view word) {
    const auto converter = [](int type) { return type == kPatran || type == kIntergraph || type == kAnsys; };
    return word == "PRINT" || word == "CONVERT" || (word == "READ" && converter(s.input_type)) ||
           (word == "WRITE" && converter(s.output_type));
}

// One command. Whatever it did not do marks the run: a message of
// severity 2 or above (but see reports_own_failures), and a command that a line of a command input file
// broke off (the abort key, as in an unquoted "../x", or the file's end
// inside the command; the command input library has stopped reading the
// files then).
void dispatch(CommandLoopState& s, std::string_view word) {
    const std::int64_t severe_before = severe_messages();
    if (word == "#") {
        hash_command(s);
    } else {
        // The working file is left as it was before the command or as the
        // command left it, whatever stops the command.
        run_as_one(s, word);
    }
    if (command_aborted_in_file()) {
        // A command broken off after a step that took effect did that much.
        const std::string by = command_aborted_on_standard_input() ? "WAS ABORTED BY THE STANDARD INPUT:"
                                                                   : "WAS ABORTED BY THE COMMAND INPUT FILE:";
        MSGPUT("COMMAND");
        MSGATX(1, word);
        if (command_step_done()) {
            MSGATX(1, by);
            MSGPUT("WHAT IT DID BEFORE THE ABORT IS KEPT.");
        } else {
            MSGATX(1, by + " IT IS NOT DONE.");
        }
        MSGUSE(2);
    }
    if (severe_messages() != severe_before && !reports_own_failures(s, word)) mark_run_failed();
}

// Where the command input held O ("LINE n OF file") and its line, into AT
// and LINE; nothing when it was not read from a line.
void note_origin(const CommandOrigin& o, std::string& at, std::string& line) {
    if (o.line <= 0) return;
    at = "LINE " + std::to_string(o.line) + " OF " + (o.file.empty() ? "THE STANDARD INPUT" : o.file);
    line = o.text;
}

// The first failure of the run: where the command input held it (O), noted
// once.
void note_failure_at(CommandLoopState& s, const CommandOrigin& o) {
    s.first_failure_noted = true;
    note_origin(o, s.first_failed_at, s.first_failed_line);
}

// An answer that a script gave on standard input and that was refused since
// SEEN counted them fails the run, as an answer a command input file gives;
// the first of them is where the run first failed when nothing failed before.
void mark_refused_piped_answers(CommandLoopState& s, int& seen) {
    if (piped_answers_refused() == seen) return;
    seen = piped_answers_refused();
    if (!s.first_failure_noted && !s.failed && !command_file_stopped_early())
        note_failure_at(s, first_refused_piped_answer());
    mark_run_failed();
}

// Once the run is marked failed (or its command input file was left before
// its end), the command that did it, where the command input held it: the
// line of the last command word read. Called before each command is read
// and at the end of the loop, so the command of a failure is the one read
// last.
void note_first_failure(CommandLoopState& s) {
    // The first conversion that completed with its losses listed, the same
    // way.
    if (!s.first_losses_noted && s.conversions_with_losses > 0) {
        s.first_losses_noted = true;
        note_origin(command_origin(), s.first_losses_at, s.first_losses_line);
    }
    if (s.first_failure_noted || !(s.failed || command_file_stopped_early() || standard_input_left())) return;
    note_failure_at(s, command_origin());
}

// The exit code of the run and, for a run that did not end as it should,
// its last message saying why. A run at the terminal or in the window ends
// with 0, its user saw every failure as it came; unless the window could
// give no more input (a lost display, a failed graphics package): 1. A
// run whose commands a script or a file gave on standard input (a pipe, a
// redirection) has nobody to see them: it ends as a batch run does. A run
// whose journal could not be opened read no command: 1, with why. UNCLOSED
// names the file that could not be closed at the end (the working file,
// the journal), with why; empty: none.
struct Unclosed {
    std::string file, why;
};
[[nodiscard]] int run_end(const CommandLoopState& s, const Unclosed& unclosed) {
    const bool close_failed = !unclosed.file.empty();
    // A session whose front end ended its input did not end by EXIT,
    // whatever kind of run it was.
    if (const std::string& lost = frontend().input_end_reason(); !lost.empty()) {
        MSGPUT("THE SESSION ENDED WITHOUT EXIT:");
        MSGATX(1, lost);
        MSGPUT("EXIT CODE $$$");
        MSGFIN(kExitFailed);
        MSGUSE(2);
        return kExitFailed;
    }
    std::string_view why;
    int code = kExitFailed;
    if (s.journal_failed) {
        // Whatever kind of run: no command was read.
        why = "RUN ENDED BEFORE ITS FIRST COMMAND: THE JOURNAL FILE WAS NOT OPENED.";
    } else if (!(BATCHM() || FRCEXT("") || commands_piped_in())) {
        return kExitDone;
    } else if (interrupted() && interrupt_count() == s.stops_in_done_commands) {
        // The stop came too late to keep the command it came in from being
        // done: a script learns that the command stands.
        why = "RUN ENDED BY CONTROL-C (SIGINT) AFTER THE COMMAND IT CAME IN WAS DONE;";
        code = kExitInterruptedAfterDone;
    } else if (interrupted()) {
        why = "RUN ENDED BY CONTROL-C (SIGINT), THE COMMAND INPUT FILE WAS NOT RUN TO ITS END.";
        code = kExitInterrupted;
    } else if (command_file_stopped_early()) {
        why = "RUN ENDED EARLY: THE COMMAND INPUT FILE WAS LEFT BEFORE ITS END.";
    } else if (standard_input_left()) {
        why = "RUN ENDED EARLY: THE STANDARD INPUT WAS LEFT BEFORE ITS END.";
    } else if (close_failed) {
        why = "RUN ENDED WITH AN ERROR AT EXIT: A FILE COULD NOT BE CLOSED:";
    } else if (s.failed) {
        why = "RUN ENDED WITH A FAILED OR REFUSED COMMAND.";
    } else if (s.conversions_with_losses > 0) {
        // Every command done; a conversion wrote its outputs and listed in
        // its account what it left out.
        why = "RUN ENDED WITH A CONVERSION THAT LEFT OUT WHAT ITS ACCOUNT LISTS.";
        code = kExitLossesListed;
    } else {
        return kExitDone;
    }
    MSGPUT(why);
    if (code == kExitInterruptedAfterDone) MSGPUT("THE COMMAND INPUT FILE WAS NOT RUN TO ITS END.");
    if (close_failed && why.ends_with(':')) {
        MSGATX(1, unclosed.file);  // a value, never a field
        if (!unclosed.why.empty()) MSGPUT(unclosed.why);
    }
    const bool losses = code == kExitLossesListed;
    // A conversion that did not carry all it read says so in the account
    // at its end; the run's last message points there.
    if ((s.failed || losses) && s.conversions_failed > 0) {
        if (s.conversions_failed == 1) {
            MSGPUT("ONE CONVERSION DID NOT CARRY ALL IT READ: SEE THE ACCOUNT AT ITS END.");
        } else {
            const std::string n = std::to_string(s.conversions_failed);
            MSGPUT(std::string(n.size(), '$') + " CONVERSIONS DID NOT CARRY ALL THEY READ: SEE THE ACCOUNTS AT THEIR END.");
            MSGFIN(s.conversions_failed);
        }
    }
    // Where the first failed command stood, so that a job of many commands
    // need not be searched (the line as a value of its own, never as fields).
    const std::string& first_at = losses ? s.first_losses_at : s.first_failed_at;
    if (!interrupted() && !close_failed && !first_at.empty()) {
        MSGPUT(losses ? "FIRST CONVERSION WITH LOSSES, AT" : "FIRST FAILED COMMAND, AT");
        MSGATX(1, first_at + ":");
        MSGPUT(" ");
        MSGATX(3, losses ? s.first_losses_line : s.first_failed_line);
    }
    char exit_line[32];
    std::snprintf(exit_line, sizeof exit_line, "EXIT CODE %3d", code);
    MSGPUT(exit_line);
    MSGUSE(2);
    return code;
}

}  // namespace

int close_journal(CommandLoopState& s) {
    if (s.journal_open == 0) return 0;
    // A command that an error stopped inside it was not done: it stands as
    // a comment, with the messages of the stop behind it.
    PUTLOG();
    journal_command_end(false);
    LOGCLS();
    int iostat = -1;
    CLSLOG(s.journal_unit, iostat);
    s.journal_open = 0;
    return iostat;
}

int KIFMEN() {
    CommandLoopState& s = command_loop_state();
    s = CommandLoopState{};
    GETIOU(s.term_in, s.term_out);
    FixedText ext(80);
    GETCMU(s.command_unit, ext);

    int istat = 0;
    ASCR73("KIFMEN", "SELECTED RESULTCASES", s.selected_cases, istat);
    if (istat != 0) MSGSYS("KIFMEN");
    int ip = 1;
    const std::array<std::int32_t, 1> none = {-1};
    NCDW73(s.selected_cases, ip, 1, none);
    commands::RTYDEF();

    GETPFX(s.prefix);
    s.output_prefix = s.prefix.view();
    s.fem_prefix = s.prefix.view();

    bool ran_loop = false;
    if (journal_dialogue(s)) {
        ran_loop = true;
        // The picking interface takes its commands through the graphic
        // dialogue (whether or not a journal is kept).
        if (upper(argument("INTERFACE")) == "PICK") frontend().dialogue_on();
        int refused_seen = 0;
        for (;;) {
            mark_refused_piped_answers(s, refused_seen);
            note_first_failure(s);
            // A front end that can give no more input (its display lost, the
            // graphics package failed) ends the session here, in order.
            if (!frontend().input_end_reason().empty()) break;
            LOGON();
            hand_over_journal_and_log(s);
            int command = 0;
            NXTCOM(command, "#", kMainMenu);
            if (command == -1) break;  // forced exit
            if (TRMNAT()) continue;
            if (command < 1 || command > kExit) continue;
            if (command == kExit) break;
            dispatch(s, kMainMenu[static_cast<std::size_t>(command - 1)]);
            // Journaled as done, or as a comment when it was aborted.
            PUTLOG();
            journal_command_end();
        }
    }
    if (ran_loop) {
        int refused_seen = 0;
        mark_refused_piped_answers(s, refused_seen);
        note_first_failure(s);
        // What the front end said as it ended the input (a lost display)
        // goes into the journal as comments behind the last command.
        if (!frontend().input_end_reason().empty()) PUTLOG();
        // The EXIT command itself is not journaled.
        LOGOFF();
        PUTLOG();
        journal_command_end();
    }
    (void)RSCR73(-1);  // every user slot released: always 0
    const bool store_failed_before = dhs_error() < 0;
    const std::string working = md_file_name(1);
    MACL02(0);
    Unclosed unclosed;
    if (!store_failed_before && dhs_error() < 0) unclosed.file = working.empty() ? "THE WORKING FILE" : working;
    const std::string journal = s.journal_open != 0 ? recio::file_name(s.journal_unit) : std::string();
    if (const int ios = close_journal(s); ios != 0 && unclosed.file.empty()) {
        unclosed.file = journal.empty() ? std::string("THE JOURNAL") : journal;
        FixedText text(72);
        IOSTXT(ios, text);
        unclosed.why = std::string(text.trimmed());
    }
    return run_end(s, unclosed);
}

}  // namespace brx::app
