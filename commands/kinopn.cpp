// OPEN: a direct-access interface file becomes the working file, a new, an
// existing (writable or protected against writing) or a scratch one. The
// current working file stays open until the new one is known to open. A new
// file over an existing one keeps that as its .bak, and says so; the name
// of the working file open now is refused for a new one.
#include <array>
#include <string>

#include "base/files.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "commands/internal/state.h"
#include "commands/internal/transfer.h"
#include "datastore/datastore.h"
#include "resultdata/resfile.h"
#include "services/services.h"

namespace brx::commands {
namespace {

FixedText& last_name() { return commands_state().open_name; }

void not_opened(const FixedText& answer) {
    MSGPUT("FILE NOT OPENED, STATUS= $$$$$$$$$$$ ");
    MSGFTX(answer.trimmed());
    MSGUSE(2);
}

// The open failed once the working file in use was closed, and no file is
// open in its place: the session goes on with a new scratch working file,
// as after a refused OPEN it goes on with the one it had. MODE 0.
void scratch_in_place(int& mode) {
    FixedText answer(11);
    replace_working_file("", "WORK", ".KIN", "SCRATCH", answer);
    static_cast<void>(take_dhs_error());  // an open that failed answers ERROR, said below
    mode = 0;
    if (!(answer == "EMPTY")) {
        MSGPUT("NO WORKING FILE COULD BE OPENED, STATUS= $$$$$$$$$$$ ");
        MSGFTX(answer.trimmed());
        MSGUSE(2);
        return;
    }
    MSGPUT("A NEW SCRATCH WORKING FILE IS OPEN.");
    MSGUSE(1);
}

}  // namespace

void KINOPN(int& itype, FixedText& prefix, int& idatrd, int& mode, int& istat) {
    static constexpr std::array<std::string_view, 1> kType = {"KIN-DIRECT-ACCESS"};
    static constexpr std::array<std::string_view, 3> kStatus = {"NEW", "OLD", "SCRATCH"};
    static constexpr std::array<std::string_view, 2> kProtection = {"READ-ONLY", "WRITE-PERMITTED"};
    istat = kCommandDone;
    int chosen = 1;
    NXTALT(chosen, 1, "TYPE OF INTERFACE FILE", kType);
    if (TRMNAT()) return;
    FixedText pfx(260);
    int nchar = 0;
    NXTFIL(pfx, nchar, prefix.view(), "FILE PREFIX");
    if (TRMNAT()) return;
    prefix = pfx.view();
    FixedText name(260);
    NXTFIL(name, nchar, last_name().view(), "INTERFACE FILE NAME");
    if (TRMNAT()) return;
    last_name() = name.view();

    int st = 2;
    NXTALT(st, 2, "FILE STATUS", kStatus);
    if (TRMNAT()) return;
    int protection = 1;
    if (st == 2) {
        NXTALT(protection, 1, "PROTECTION", kProtection);
        if (TRMNAT()) return;
    }
    const std::string_view word = st == 1 ? "NEW" : st == 3 ? "SCRATCH" : protection == 1 ? "READ" : "OLD";

    FixedText ext(80), form(80);
    GETEXT(kKinDirectAccess, ext, form);
    // The working file open now is not made anew under its own name: kept
    // as .bak in the middle of this command, it would carry the command's
    // mark, which every later open refuses.
    const std::string file = file_name_of(prefix.trimmed(), name.trimmed(), ext.trimmed());
    if (st == 1 && refused_as_working_file(file, kNotAnewWhileOpen)) {
        istat = kCommandFailed;
        return;
    }
    FixedText answer(11);
    // The current working file stays open until the new one is known to open.
    if (!working_file_can_open(prefix.trimmed(), name.trimmed(), ext.trimmed(), word, answer)) {
        not_opened(answer);
        istat = kCommandFailed;
        return;
    }
    // A file made anew over one of its name keeps that one as its .bak: said.
    if (st == 1) (void)say_if_replacing_file(file);
    replace_working_file(prefix.trimmed(), name.trimmed(), ext.trimmed(), word, answer);
    if (st != 2) {
        idatrd = 0;
        if (!(answer == "EMPTY")) {
            not_opened(answer);
            istat = kCommandFailed;
        }
    } else if (!(answer == "RESULTS")) {
        not_opened(answer);
        idatrd = 0;
        istat = kCommandFailed;
    } else {
        idatrd = 1;
    }
    if (istat != kCommandDone && !md_file_open(1)) {
        idatrd = 0;
        scratch_in_place(mode);
    } else if (st == 2 && protection == 1) {
        mode = 2;
    } else if (st == 3) {
        mode = 0;
    } else if (st == 2 && istat == kCommandDone && md_file_read_only(1)) {
        // Asked for writing, opened for reading only: its side file cannot
        // be made and removed in its folder (reported by the open).
        mode = 2;
    } else {
        mode = 1;
        if (istat == kCommandDone) {
            int f1 = 1, f2 = 1, ierr = 0;
            SRES73(f1, "KULMEX", f2, "KULMEX", 0, ierr);
            if (ierr < 0) MSGSYS("KINOPN");
        }
    }
    if (istat == kCommandDone && idatrd == 1) {
        // The file's data are taken up as a READ leaves them: the working
        // file is the input of the result data routines and its top
        // superelement is selected, so that the counts of SET and the
        // other commands are taken where the data are.
        int in = 1, out = mode == 1 ? 1 : 0, ierr = 0;
        SRES73(in, "KULMEX", out, mode == 1 ? "KULMEX" : "DEFAULT", 0, ierr);
        int top = 0;
        if (ierr >= 0) CSEL73(top, ierr);
    }
    (void)itype;
}

}  // namespace brx::commands
