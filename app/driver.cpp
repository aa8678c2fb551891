/*
 * Sets up the message and command input libraries, then reads menu commands in a loop until EXIT
 * or a command code of -1. The order of the setup counts: the libraries come first because opening
 * the journal may already report errors, and the command input file is started only once a journal
 * is open. Both test commands ask for their parameters one at a time, return at once on an abort
 * and print only when they have them all.
 */
#include "app/driver.h"

#include <cctype>
#include <string>
#include <string_view>

#include "base/cmdline.h"
#include "base/files.h"
#include "base/fixed_text.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "cmdinput/internal.h"
#include "platform/shell.h"

namespace brx::app {
namespace {

constexpr int kJournalUnit = 28;
constexpr int kCommandUnit = 29;

constexpr std::string_view kMainMenu[] = {"TEST-COMMAND", "FILE-NAME", "EXIT"};
constexpr std::string_view kAlternatives[] = {"ALPHA", "BETA-GAMMA", "BETA-DELTA", "COMMAND-INPUT-FILE"};

// The value of a command-line argument; empty when not given.
std::string argument(std::string_view name) {
    FixedText value(1024);
    int istat = 0;
    ARGVAL(name, value, istat);
    return istat == 0 ? std::string(value.trimmed()) : std::string();
}

bool open_journal() {
    const std::string prefix = argument("PREFIX");
    if (upper_text(prefix) == "NONE") return false;
    std::string name = argument("NAME");
    if (name.empty()) name = "BRENDAX";
    std::string status = upper_text(argument("STATUS"));
    // With no STATUS, or UNKNOWN, the disk decides: an existing journal is appended to, a missing
    // one is created. OLD also becomes APPEND; another word goes to OPNLOG as given.
    if (status.empty() || status == "UNKNOWN") {
        bool exists = false;
        FILEXI("BRENDAX-COM-LOG", prefix, name, ".JNL", exists);
        status = exists ? "APPEND" : "NEW";
    } else if (status == "OLD") {
        status = "APPEND";
    }
    int iostat = 0;
    OPNLOG(kJournalUnit, prefix, name, ".JNL", status, iostat);
    if (iostat != 0) {
        MSGPUT(status == "NEW" ? "ERROR OPENING NEW JOURNAL FILE" : "ERROR OPENING OLD JOURNAL FILE");
        MSGOPR(iostat);
        MSGUSE(2);
        return false;
    }
    if (status == "NEW") {
        MSGPUT("NEW JOURNAL FILE OPENED");
        MSGUSE(0);
    }
    // Reached only after a successful open, so a failed one never hands the unit to the logging
    // routines.
    LOGUNI(kJournalUnit);
    return true;
}

void start_command_file() {
    std::string file = argument("COMMAND");
    if (file.empty()) file = argument("ARG1");
    if (file.empty()) return;
    // "demo" becomes "demo.JNL", while "demo.txt" stays as it is.
    if (file.find('.') == std::string::npos) file += ".JNL";
    int iostat = 0;
    OPNRD(kCommandUnit, "", file, "", "OLD", "FORMATTED", iostat);
    if (iostat != 0) {
        MSGPUT("COMMAND INPUT FILE NOT FOUND : ");
        MSGPUT(" ");
        MSGATX(0, file);
        MSGUSE(2);
        return;
    }
    CIFUNI(kCommandUnit, 100000);
}

void test_command() {
    int alternative = 0, number = 0, nchar = 0;
    float real = 0;
    FixedText text(60);
    NXTALT(alternative, 1, "ALTERNATIVE", kAlternatives);
    if (TRMNAT()) return;
    NXTINT(number, 10, "NUMBER");
    if (TRMNAT()) return;
    NXTREA(real, 2.5f, "REAL");
    if (TRMNAT()) return;
    NXTTXT(text, nchar, "HELLO", "TEXT");
    if (TRMNAT()) return;
    MSGPUT("TEST-COMMAND:");
    // The alternatives count from 1 and the array from 0: BETA-GAMMA comes back as 2 and is read
    // at index 1.
    MSGATX(1, kAlternatives[alternative - 1]);
    MSGAIN(1, number);
    MSGATX(1, REATXT(real));
    MSGATX(1, text.trimmed());
    MSGUSE(0);
}

void test_file_name() {
    FixedText name(256);
    int nchar = 0;
    NXTFIL(name, nchar, "model.KIF", "FILE NAME");
    if (TRMNAT()) return;
    MSGPUT("FILE-NAME:");
    MSGATX(1, name.trimmed());
    MSGUSE(0);
}

}  // namespace

int run_test_menu() {
    install_abort_handler();
    // A message library that is already set up keeps its settings.
    if (!message_state().initialised) {
        int nstars = 3, mstaru = 2;
        MELDOR(6, nstars, mstaru);
    }
    NITINP(3, 2147482624, 5, 6);
    ABTNIT(4);
    MSGJNL(1, 1);
    set_journal_message_hook([](int code, std::string_view text) { journal_message(code, text); });

    const bool journal = open_journal();
    if (journal) start_command_file();

    for (;;) {
        LOGON();
        int command = 0;
        NXTCOM(command, "#", kMainMenu);
        const bool aborted = TRMNAT();
        // Code -1 ends the loop even together with an abort; EXIT (3) counts only without one, so
        // an aborted entry returns to the menu.
        if (command == -1 || (!aborted && command == 3)) break;
        if (aborted) continue;
        if (command == 1) test_command();
        if (command == 2) test_file_name();
        PUTLOG();
    }
    // The EXIT command itself is not journaled.
    LOGOFF();
    PUTLOG();
    if (journal) {
        LOGCLS();
        int iostat = -1;
        CLSLOG(kJournalUnit, iostat);
    }
    return 0;
}

}  // namespace brx::app
