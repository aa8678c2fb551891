// The main command loop: the journal dialogue, the main menu and its
// dispatch, and the stop sequence.
//
// States: journal dialogue -> main loop -> stop. The journal stays open from
// its dialogue to the stop.
#include <array>
#include <string>

#include "app/cmdloop.h"
#include "app/filetypes.h"
#include "app/startup.h"
#include "base/cmdline.h"
#include "base/files.h"
#include "base/message.h"
#include "base/runenv.h"
#include "base/text.h"
#include "cmdinput/cmdinput.h"
#include "datastore/mdfile.h"
#include "platform/shell.h"
#include "resultdata/kiftool.h"
#include "resultdata/resfile.h"

namespace brx::app {
namespace {

enum Command { kCopy = 1, kChange, kCreate, kConvert, kMerge, kOpen, kPrint, kRead, kSet, kWrite, kTransform, kHash, kExit };
constexpr std::array<std::string_view, 13> kMainMenu = {"COPY", "CHANGE", "CREATE",    "CONVERT", "MERGE",
                                                        "OPEN", "PRINT",  "READ",      "SET",     "WRITE",
                                                        "TRANSFORM", "#", "EXIT"};
constexpr std::array<std::string_view, 6> kCreateMenu = {"VIMBRAL-DATABASE", "TESSOLANT-DATABASE", "RESULT-COMBINATION",
                                                         "RUVI-INTERFACE",   "SERIES",             "HYDRODYNAMIC-INTERFACE"};
constexpr std::array<std::string_view, 2> kConvertMenu = {"SACS-TO-FEM", "STRUCAD-TO-FEM"};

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

void refuse(std::string_view line1, std::string_view line2 = {}) {
    MSGPUT(line1);
    if (!line2.empty()) MSGPUT(line2);
    MSGUSE(2);
    command_loop_state().failed = true;
}

void refuse_protected(std::string_view what) {
    refuse("ERROR: File is protected against writing.", what);
}

constexpr std::string_view kNoData = "ERROR: No input data read, use READ command.";

// The journal dialogue. False when the run is to end.
bool journal_dialogue(CommandLoopState& s) {
    FixedText name(260);
    bool previous_failed = false;
    for (int attempt = 1;; ++attempt) {
        LOGOFF();
        if (upper(s.prefix.trimmed()) == "NONE") {
            GETPFX(s.prefix);
            return true;
        }
        // A journal that could not be opened as an old one is created the
        // next time (whatever its name).
        FixedText status(8, previous_failed ? "NEW" : "OLD");
        name = kProgramName;
        bool given = false;
        int istat = 0;
        DBFPRM("Journal File", s.prefix, name, status, given, istat);
        if (TRMNAT()) return false;
        // A command-line value that does not fit, or ten failed opens of the
        // journal the command line names: the session cannot start.
        if (istat != 0 || (given && attempt > 10)) {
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
        FILIDN("PUT-IDENT", "BRENDAX-COM-LOG", s.prefix.trimmed(), name.trimmed());
        int iostat = 0;
        OPNLOG(s.journal_unit, s.prefix.trimmed(), name.trimmed(), s.journal_ext.trimmed(), st, iostat);
        if (iostat != 0) {
            MSGPUT(st == "NEW" ? "ERROR OPENING NEW JOURNAL FILE" : "ERROR OPENING OLD JOURNAL FILE");
            MSGUSE(2);
            previous_failed = true;
            continue;
        }
        if (st == "NEW") {
            MSGPUT("NEW JOURNAL FILE OPENED");
            MSGUSE(0);
        }
        // A failed head line stays with the unit: the next journal record meets
        // it and reports it.
        static_cast<void>(LOGBAN(s.journal_unit, kVersionTexts[0], kVersionTexts[2], kVersionTexts[5]));
        s.journal_open = -1;
        PUTLOG();
        LOGUNI(s.journal_unit);
        break;
    }
    // The picking interface takes its commands through the graphic dialogue.
    if (upper(argument("INTERFACE")) == "PICK") frontend().dialogue_on();

    std::string file = argument("COMMAND");
    if (file.empty()) file = argument("ARG1");
    if (!file.empty()) {
        int unit = 0;
        FixedText ext(80);
        GETCMU(unit, ext);
        if (file.find(ext.trimmed()) == std::string::npos && file.find('.') == std::string::npos)
            file += std::string(ext.trimmed());
        int iostat = 0;
        OPNRD(unit, "", file, "", "OLD", "FORMATTED", iostat);
        if (iostat == 0) {
            CIFUNI(unit, 100000);
        } else {
            // The name as a line of its own, taken as a value (never as fields).
            MSGPUT("COMMAND INPUT FILE NOT FOUND : ");
            MSGPUT(" ");
            MSGATX(0, file);
            MSGUSE(2);
            s.failed = true;
        }
    }
    return true;
}

void create_command(CommandLoopState& s) {
    if (s.data_read == 0) return refuse(kNoData);
    CLRDEF();
    int chosen = s.create_choice;
    NXTALT(chosen, 0, "CREATE", kCreateMenu);
    if (TRMNAT()) return;
    s.create_choice = chosen;
    switch (chosen) {
    case 1:
        return refuse("ERROR: It is no longer possible to create aVIMBRAL database.",
                      "       A previous version of BRENDAX must be used.");
    case 2:
        return refuse("ERROR: It is no longer possible to create aTESSOLANT database.",
                      "       A previous version of BRENDAX must be used.");
    case 3:
        if (s.mode == 2) return refuse_protected("       Result-Combinations cannot be defined.");
        return not_in_this_build("CREATE RESULT-COMBINATION");
    default: return not_in_this_build("CREATE " + std::string(kCreateMenu[static_cast<std::size_t>(chosen - 1)]));
    }
}

void convert_command(CommandLoopState& s) {
    int chosen = s.convert_choice;
    NXTALT(chosen, s.convert_choice, "CONVERT", kConvertMenu);
    if (TRMNAT()) return;
    s.convert_choice = chosen;
    not_in_this_build("CONVERT " + std::string(kConvertMenu[static_cast<std::size_t>(chosen - 1)]));
}

void hash_command(CommandLoopState& s) {
    if ((s.command_file & 1) == 0)
        return refuse("NO COMMAND-FILE OPEN,", "USE: 'SET COMMAND-INPUT-FILE <PREFIX> <NAME>'");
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
    CIFUNI(s.command_unit, n);
}

void read_command(CommandLoopState& s) {
    int istat = 0;
    KIFOPR(s.input_type, s.prefix, s.mode, istat);
    if (TRMNAT()) return;
    s.data_read = 0;
    if (istat != 0) {
        s.failed = true;
        return;
    }
    GETUNT(s.read_unit, s.write_unit);
    switch (s.input_type) {
    case kKinDirectAccess: s.data_read = 1; return;
    case kKifFormatted:
    case kKiuUnformatted:
    case kFemFormatted:
        KIFREA(s.input_type, s.prefix.trimmed(), istat);
        if (TRMNAT()) return;
        if (istat == 0) {
            s.data_read = 1;
        } else {
            s.failed = true;
        }
        return;
    default: return;  // refused by KIFOPR before a file was opened
    }
}

void write_command(CommandLoopState& s) {
    if (s.data_read == 0) return refuse(kNoData);
    int istat = 0;
    KIFOPW(s.output_type, s.output_prefix, istat);
    if (TRMNAT()) return;
    if (istat != 0) {
        s.failed = true;
        return;
    }
    GETUNT(s.read_unit, s.write_unit);
    if (s.output_type == kFemFormatted)
        FEMWRI(s.write_unit, istat);
    else
        KIFWRI(s.output_type, s.output_prefix.trimmed(), istat);
    if (istat != 0) s.failed = true;
}

void dispatch(CommandLoopState& s, int command) {
    switch (command) {
    case kCopy:
        if (s.mode == 2) return refuse_protected("       COPY command cannot be used.");
        return not_in_this_build("COPY");
    case kChange:
        if (s.data_read == 0) return refuse(kNoData);
        if (s.mode == 2) return refuse_protected("       CHANGE command cannot be used.");
        return not_in_this_build("CHANGE");
    case kCreate: return create_command(s);
    case kConvert: return convert_command(s);
    case kMerge:
        if (s.data_read == 0) return refuse("ERROR: USE READ-COMMAND FOR FIRST FILE.");
        if (s.mode == 2) return refuse_protected("       MERGE command cannot be used.");
        s.input_type = kKiuUnformatted;
        return not_in_this_build("MERGE");
    case kOpen: {
        s.input_type = kKinDirectAccess;
        int istat = 0;
        KINOPN(s.input_type, s.prefix, s.data_read, s.mode, istat);
        if (TRMNAT()) return;
        if (istat == 0) {
            GETUNT(s.read_unit, s.write_unit);
        } else {
            s.failed = true;
        }
        return;
    }
    case kPrint:
        LOGOFF();
        not_in_this_build("PRINT");
        PUTLOG();
        LOGON();
        return;
    case kRead: return read_command(s);
    case kSet: return not_in_this_build("SET");
    case kWrite: return write_command(s);
    case kTransform: return not_in_this_build("TRANSFORM");
    case kHash: return hash_command(s);
    default: return;
    }
}

CommandLoopState& loop_storage() {
    static CommandLoopState s;
    return s;
}

}  // namespace

CommandLoopState& command_loop_state() { return loop_storage(); }
void reset_command_loop_state() { loop_storage() = CommandLoopState{}; }

void mark_run_failed() { command_loop_state().failed = true; }

void not_in_this_build(std::string_view what) {
    MSGPUT("ERROR:");
    MSGATX(1, what);
    MSGATX(1, "is not available in this build.");
    MSGUSE(2);
    command_loop_state().failed = true;
}

int KIFMEN() {
    CommandLoopState& s = loop_storage();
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

    GETPFX(s.prefix);
    s.output_prefix = s.prefix.view();
    s.fem_prefix = s.prefix.view();

    bool ran_loop = false;
    if (journal_dialogue(s)) {
        ran_loop = true;
        for (;;) {
            LOGON();
            int command = 0;
            NXTCOM(command, "#", kMainMenu);
            if (command == -1) break;  // forced exit
            if (TRMNAT()) continue;
            if (command < 1 || command > kExit) continue;
            if (command == kExit) break;
            dispatch(s, command);
            PUTLOG();
        }
    }
    if (ran_loop) {
        // The EXIT command itself is not journaled.
        LOGOFF();
        PUTLOG();
    }
    RSCR73(-1);
    MACL02(0);
    if (s.journal_open != 0) {
        LOGCLS();
        int iostat = -1;
        CLSLOG(s.journal_unit, iostat);
        s.journal_open = 0;
    }
    const bool batch = BATCHM() || FRCEXT("");
    if (s.journal_failed) return 1;
    return batch && s.failed ? 1 : 0;
}

}  // namespace brx::app
