// Set-up, defaults, the abort test, the retry, case and skip options and the
// forced exit.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "base/cmdline.h"
#include "base/fixed_text.h"
#include "base/message.h"
#include "base/registry.h"
#include "cmdinput/cmdinput.h"
#include "cmdinput/graphic_prompt.h"
#include "cmdinput/internal/help_topics.h"
#include "cmdinput/internal/routines.h"
#include "cmdinput/internal/state.h"
#include "platform/shell.h"

namespace brx {
namespace {

// Set-up and control of command input, all acting on the one state object that
// command_input_state() returns. NITINP fills it, TRMNAT polls for an abort and opens the way for
// GETPAR, and NEWTRY takes a refused parameter back so that it can be asked again. The case and
// skip options only leave a mode there, which the next read acts on. GETPAR clears trmnat_called
// and sets retry_allowed, so TRMNAT has to come before each parameter and NEWTRY can follow it
// once.
CommandInputState& st() { return command_input_state(); }

}  // namespace

void NITINP(int trylim, int maxint, int inunit, int outunit) {
    // The reset has to come first, since it would undo the settings made below.
    reset_command_input();
    auto& s = st();
    TXTCAS("UPPER");
    s.try_limit = trylim;
    s.largest_integer = static_cast<double>(maxint);
    s.in_unit = inunit;
    TRMGRA(inunit);
    s.out_unit = outunit;
    CIFEND();
    LOGCLS();
    s.defaults_on = true;
    ALTNOI();
    s.accepted.clear();
    // Mode 2 makes the first GETPAR read a new line.
    s.reading_mode = 2;
    s.journal_queue.clear();
    // GETPAR reports a system error unless this flag and command_active are both set, so the first
    // parameter can be read without a TRMNAT call.
    s.trmnat_called = true;
    s.command_active = true;
    s.prompt_output = true;
    s.default_text.clear();
    install_builtin_help_topics();
}

void ABTNIT(int mode) { (void)mode; }

void SETDEF() { st().defaults_on = true; }
void CLRDEF() { st().defaults_on = false; }

bool TRMNAT() {
    auto& s = st();
    int answer = 0;
    traw_win_abort(answer);
    // An abort shows up either in this poll or as abort_pending, which read_new_line leaves when
    // Ctrl-C came while a line was typed. Clearing the flag keeps one abort from being reported
    // twice.
    if (answer > 0 || s.abort_pending) {
        s.abort_pending = false;
        s.command_active = false;
        MSGPUT("TERMINATED BY CONTROL-C OR <SHIFT><ESC>");
        MSGUSE(1);
        if (!INPTRM()) {
            MSGPUT("STOPPED READING FROM COMMAND INPUT FILE");
            MSGUSE(0);
            stop_command_file();
        }
    }
    s.trmnat_called = true;
    return !s.command_active;
}

void command_stands_after_stop() {
    auto& s = st();
    // A command broken off inside a file or script stays inactive.
    if (!s.aborted_in_file) s.command_active = true;
}

void NEWTRY(int n) {
    auto& s = st();
    if (n < 1) {
        MSGPUT("ILLEGAL PARAMETER");
        MSGSYS("NEWTRY");
    }
    if (!s.retry_allowed) {
        MSGPUT("CALLED TWICE");
        MSGSYS("NEWTRY");
    }
    s.retry_allowed = false;
    // param_start lies in front of the separator, so both go: "COPY A B" with param_start 6
    // becomes "COPY A". The minimum keeps erase from throwing when the start lies behind the end.
    s.accepted.erase(std::min<std::size_t>(static_cast<std::size_t>(s.param_start), s.accepted.size()));
    int stepped = 1;
    // Each further step takes back one earlier parameter, up to an unquoted blank or comma. If the
    // text runs out first, stepped stays below n and the command is aborted with "..".
    while (stepped < n && s.accepted.size() >= 2) {
        bool quoted = false;
        char ch = ' ';
        do {
            GETCAO(ch, quoted);
        } while (!s.accepted.empty() && (quoted || (ch != ' ' && ch != ',')));
        ++stepped;
    }
    // At the terminal the answer is asked again; a command input file, or a
    // script on standard input, gave it for good: the command is broken off
    // and that input is left (what follows in it counted on the answer).
    if (INPTRM() && stepped == n && !s.line_piped)
        s.reading_mode = 2;
    else
        set_command_line("..");
    if (INPTRM() && s.line_piped) leave_standard_input();
    stop_command_file();
    const int len = static_cast<int>(s.accepted.size());
    // The accepted text is shorter now, so positions kept into it are pulled back to its end;
    // completed_end becomes -1 when nothing is left.
    s.param_start = std::min(s.param_start, len);
    if (s.completed_end > len) s.completed_end = len > 0 ? len : -1;
    s.journal_queue.clear();
}

void TXTCAS(std::string_view option) {
    auto& s = st();
    const std::string o = upper_text(option);
    if (o == "UPPER") {
        s.standing_case = s.case_option = 1;
    } else if (o == "INPUT") {
        s.standing_case = s.case_option = 2;
    } else {
        MSGPUT("Illegal case option: $$$$$");
        MSGFTX(trim_right(option));
        MSGSYS("TXTCAS");
    }
}

// Leaves standing_case alone, unlike TXTCAS; with 2 the reader does not turn the line into upper
// case.
void CASINP() { st().case_option = 2; }

void SKPCOM() { st().reading_mode = 1; }

void SKPSTP() { st().reading_mode = 3; }

bool FRCEXT(std::string_view text) {
    auto& s = st();
    // A negative value means not yet asked: FORCED-EXIT is looked up once, and failure counts as
    // off.
    if (s.forced_exit < 0) {
        FixedText value(20);
        int istat = 0;
        ARGVAL("FORCED-EXIT", value, istat);
        s.forced_exit = istat == 0 && upper_text(value.view()) == "ON" ? 1 : 0;
    }
    // Three characters decide: "OFFSET" switches off, "ONE" changes nothing, and an empty text
    // only asks for the current setting.
    const std::string o = upper_text(text).substr(0, 3);
    if (o == "ON") s.forced_exit = 1;
    if (o == "OFF") s.forced_exit = 0;
    return s.forced_exit == 1;
}

namespace {
constexpr std::array<std::string_view, 6> kVersionTexts = {"DORTIN", "QELS Command Input Library", "7.1-03", " ", " ",
                                                           " 6-APR-2011"};
}  // namespace

void VERSION_6(FixedText& name, FixedText& title, FixedText& version, FixedText& update, FixedText& notes,
               FixedText& date) {
    fill_version_texts(name, title, version, update, notes, date, kVersionTexts);
}

void dortin_version(std::span<FixedText, 6> texts) { fill_version_texts(texts, kVersionTexts); }

}  // namespace brx
