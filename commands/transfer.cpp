// READ and WRITE of interface files: the type menus and the opening of the
// file (KIFOPR, KIFOPW) for every type that has a reader or a writer, and
// the copies between an interface file and the working file (KIFREA,
// KIFWRI, FEMWRI) through the record copier.
//
// What holds: a READ or WRITE that fails reports the failing routine's status
// text (severity 2), closes its unit and returns kCommandFailed (or the
// failing status) to the main menu; the program does not stop for a damaged
// input file or an output file that cannot be written, to its last close.
// A READ into the working file writes into it only after the file was opened
// and checked to be readable, and a READ that fails leaves the working file
// as it was before the command.
#include <algorithm>
#include <cctype>
#include <array>
#include <initializer_list>
#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/files.h"
#include "base/message.h"
#include "base/text.h"
#include "cmdinput/cmdinput.h"
#include "commands/internal/state.h"
#include "commands/internal/transfer.h"
#include "datastore/datastore.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "platform/shell.h"
#include "resultdata/dgroups.h"
#include "resultdata/toolkit.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "services/resultcases.h"
#include "services/services.h"

namespace brx::commands {
namespace {

constexpr std::array<int, 10> kReadTypes = {1, 2, 3, 4, 5, 6, 8, 9, 13, 14};
constexpr std::array<int, 7> kWriteTypes = {1, 2, 3, 6, 8, 9, 14};

template <std::size_t N>
std::vector<std::string_view> menu_of(const std::array<int, N>& types) {
    std::vector<std::string_view> items;
    for (int t : types) items.push_back(file_type_name(t));
    return items;
}

std::array<FixedText, kFileTypes>& names_of(bool reading) {
    return reading ? commands_state().read_names : commands_state().write_names;
}

// The format word the result data routines take for a type.
std::string input_form(int itype, const FixedText& form) {
    if (itype == kIeeeUnformatted || itype == kVaxUnformatted) return "UNFORMATTED";
    return std::string(form.trimmed());
}

void status_text(int st) {
    FixedText text(72);
    EMSG73(st, text);
    MSGPUT(text.trimmed());
}

void open_failure(int iostat, const std::string& file, int sev) {
    MSGOPR(iostat);
    MSGPUT("FILE NAME =");
    // The file in the way: the output's .bak when that is a folder.
    MSGATX(1, recio::refused_file(file, iostat));
    MSGUSE(sev);
}

void sres(int in, std::string_view kin, int out, std::string_view kout, std::string_view who) {
    int ierr = 0;
    SRES73(in, kin, out, kout, 0, ierr);
    if (ierr < 0) MSGSYS(who);
}

void working_file_both(std::string_view who) { sres(1, "KULMEX", 1, "KULMEX", who); }

// A file just opened on UNIT starts with a fresh entry in the result file
// table: nothing read ahead, width and record size of a file read or
// written on that unit before are forgotten.
void forget_unit(int unit, std::string_view kind, bool as_input) {
    int ierr = 0, one = 1, gone = -unit;
    if (as_input)
        SRES73(gone, kind, one, "KULMEX", 0, ierr);
    else
        SRES73(one, "KULMEX", gone, kind, 0, ierr);
}

// The name stem of a superelement's results interface file (empty when the
// reference or the type is below 1).
std::string result_file_stem(int ihref, int itype) {
    FixedText name(20);
    int st = 0;
    KIFRNM(ihref, itype, name, st);
    return st == 0 ? std::string(name.trimmed()) : std::string();
}

// The HIERARCH record of reference IREF on the input file; status of GRES73.
[[nodiscard]] int hierarch_record(int iref, std::vector<float>& rec) {
    rec.assign(1000, 0.0f);
    int nw = 0, ierr = 0;
    const std::array<int, 1> ref = {iref};
    GRES73("HIERARCH", nw, ref, 1, rec, 1000, ierr);
    return ierr;
}

int word(const std::vector<float>& rec, int k) { return static_cast<int>(std::lround(rec[static_cast<std::size_t>(k - 1)])); }

// List and select the superelements of the input file; false on an abort or
// an empty selection.
[[nodiscard]] bool select_superelements(std::vector<int>& list, std::vector<int>& selected, int& status) {
    list.assign(kMaxDataGroups * 50, 0);
    int nlist = 0;
    GESLST(1, list, nlist, status);
    if (status != 0) return false;
    list.resize(static_cast<std::size_t>(nlist));
    KIFLST(-1, list, nlist);
    selected.assign(std::max<std::size_t>(1, list.size()), 0);
    int nsel = 0;
    SELSUP(list, selected, nsel);
    if (TRMNAT() || nsel == 0) return false;
    selected.resize(static_cast<std::size_t>(nsel));
    return true;
}

// Copy with the given option; a failure reports the status text and gives
// false.
[[nodiscard]] bool copy(int option, std::string_view what) {
    const int ierr = MRES73(option);
    if (ierr >= 0 && ierr != rc::kImpossibleFileType) return true;
    if (abort_request_pending()) {
        // Stopped between two records; the command's abort test follows.
        MSGPUT("COPY STOPPED BY CONTROL-C OR <SHIFT><ESC>:");
        MSGATX(1, what);
        MSGUSE(1);
        return false;
    }
    MSGPUT("Error return from MRES73");
    MSGATX(1, what);
    status_text(ierr);
    MSGUSE(2);
    return false;
}

// The superelement a READ copied into the working file and saved: its
// combinations against their result cases' kinds. False when one
// disagrees or a record cannot be read (reported): the READ fails.
[[nodiscard]] bool combination_kinds_sound() {
    working_file_both("KIFREA");
    const int st = check_combination_kinds();
    if (st < 0) {
        MSGPUT("Error return from GRES73");
        MSGATX(1, "checking the combinations read");
        status_text(st);
        MSGUSE(2);
    }
    return st == 0;
}

// The read and write units and the extension and form words of a file type.
struct TypeFiles {
    int rd = 0;
    int wr = 0;
    FixedText ext{80};
    FixedText form{80};
};
TypeFiles files_of(int type) {
    TypeFiles f;
    GETEXT(type, f.ext, f.form);
    GETUNT(f.rd, f.wr);
    return f;
}

// A type the routine does not take: the program error report (severity 2).
[[nodiscard]] bool illegal_type(int itype, std::initializer_list<int> allowed, std::string_view routine) {
    if (std::find(allowed.begin(), allowed.end(), itype) != allowed.end()) return false;
    MSGPUT("PROGRAM ERROR IN S/R '");
    MSGATX(0, routine);
    MSGATX(0, "', ILLEGAL INPUT.");
    MSGPUT("ITYPE = $$$$$$");
    MSGFIN(itype);
    MSGUSE(2);
    return true;
}

// The sequential interface files (KIF, KIU, FEM, IEEE, VAX): the result
// data routines read and write them; every other type's file is its
// reader's or writer's own.
bool interface_file(int itype) {
    return itype == kKifFormatted || itype == kKiuUnformatted || itype == kFemFormatted ||
           itype == kIeeeUnformatted || itype == kVaxUnformatted;
}

// The types whose file name default is "T" and the top level's type number.
bool named_by_type(int itype) {
    return itype == kFemFormatted || itype == kPatran || itype == kIntergraph || itype == kAnsys;
}

// The file just opened on the read unit RD declared to the result data
// routines: an interface file as the input, with the working file as the
// output; for the other types the working file is both, and an ANSYS file
// is not declared at all.
void declare_input(int itype, int rd, const FixedText& form) {
    if (interface_file(itype)) {
        forget_unit(rd, input_form(itype, form), true);
        sres(rd, input_form(itype, form), 1, "KULMEX", "KIFOPR");
    } else if (itype != kAnsys) {
        working_file_both("KIFOPR");
    }
}

// An old results file: whether its first integer reads in the form it was
// declared with (the end of the file counts as read); the unit is rewound.
bool first_integer_reads(int rd, bool formatted) {
    int st = 0;
    bool ok = false;
    if (formatted) {
        std::string line;
        st = recio::read_line(rd, line);
        std::int64_t v = 0;
        const std::string_view first = std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 10));
        ok = st == recio::kEndOfFile || (st == 0 && numedit::read_int(first, v) == 0);
    } else {
        std::vector<std::byte> rec;
        st = recio::read_record(rd, rec);
        ok = st == recio::kEndOfFile || (st == 0 && rec.size() >= 4);
    }
    if (ok) (void)recio::rewind(rd);  // a failed rewind shows at the first read
    return ok;
}

// Saves the current superelement under IREF: 0, or a negative status.
[[nodiscard]] int psel(int iref) {
    const int st = PSEL73(iref);
    return st == rc::kReferenceExists ? 0 : st;
}

}  // namespace

// ---- READ -------------------------------------------------------------------

namespace {

// READ of a direct-access file: it becomes the working file, taken up
// READ-ONLY when its side file cannot be made and removed (reported).
// False when it did not open (reported).
[[nodiscard]] bool read_direct_access(const std::string& file, int& mode) {
    FixedText answer(11);
    if (working_file_can_open("", file, "", "OLD", answer)) replace_working_file("", file, "", "OLD", answer);
    if (!(answer == "RESULTS")) {
        MSGPUT("FILE NOT OPENED, STATUS= $$$$$$$$$$$ ");
        MSGFTX(answer.trimmed());
        MSGUSE(2);
        return false;
    }
    MSGPUT("Preferably use the OPEN command instead of READ KIN-DIRECT-ACCESS:");
    put_command_line(open_working_file_for_writing_line());
    MSGUSE(0);
    mode = md_file_read_only(1) ? 2 : 1;
    return true;
}

// Whether the working file in MODE may take a READ of another type: a
// scratch one is noted (it goes), a protected one refuses (reported).
[[nodiscard]] bool working_file_takes_read(int mode) {
    if (mode == 0) {
        MSGPUT("NOTE: YOU ARE NOW CREATING A SCRATCH WORKING FILE.");
        MSGPUT("      TO CREATE A PERMANENT WORKING FILE, USE COMMAND");
        put_command_line(open_new_working_file_line());
        MSGPUT("      BEFORE USING THE 'READ' COMMAND.");
        MSGUSE(1);
    }
    if (mode != 2) return true;
    MSGPUT("WARNING: The working file was opened in a mode that ");
    MSGPUT("         DOES NOT ALLOW changes to the file!");
    MSGPUT("To permit changes to the working file, use command:");
    put_command_line(open_working_file_for_writing_line());
    MSGPUT("or, for a new working file:");
    put_command_line(open_new_working_file_line());
    MSGPUT("      Before using the 'READ' command.");
    // A refusal: the READ asked for is not done.
    MSGUSE(2);
    return false;
}

// The file of TYPE opened read-only on the read unit RD with the format word
// FORM; an old results file whose first integer does not read in that
// format is opened again in the other (said). False when it did not open
// (reported).
[[nodiscard]] bool open_read_file(int type, int rd, const std::string& file, const FixedText& form,
                                  const FixedText& prefix, const FixedText& name) {
    int iostat = 0;
    const bool old_results = type == kResFormatted || type == kResUnformatted;
    if (type == kFemFormatted) {
        FILIDN("PUT-IDENT", "FEM-FILES", prefix.trimmed(), name.trimmed());
        OPNOLD(rd, "", file, "", "OLD", form.trimmed(), iostat);
    } else {
        FILIDN("PUT-IDENT", old_results ? std::string("RESULT-FILE") : "RESULT-FILE+" + std::string(form.trimmed()),
               prefix.trimmed(), name.trimmed());
        OPNRD(rd, "", file, "", "OLD", form.trimmed(), iostat);
    }
    if (iostat != 0) {
        open_failure(iostat, file, 2);
        return false;
    }
    if (old_results && !first_integer_reads(rd, text_equal(form, "FORMATTED"))) {
        const std::string other = text_equal(form, "FORMATTED") ? "UNFORMATTED" : "FORMATTED";
        MSGPUT("WARNING: YOUR FORMAT-SPEC. IS PROBABLY WRONG,");
        MSGPUT("         PROGRAM ASSUMES \"RES-" + other + "\".");
        MSGUSE(1);
        int ios = 0;
        CLSFIL(rd, ios);
        OPNRD(rd, "", file, "", "OLD", other, iostat);
        if (iostat != 0) {
            open_failure(iostat, file, 2);
            return false;
        }
    }
    return true;
}

}  // namespace

void KIFOPR(int& itype, FixedText& prefix, int& mode, int& istat) {
    istat = kCommandDone;
    const auto items = menu_of(kReadTypes);
    int idef = 1;
    for (std::size_t i = 0; i < kReadTypes.size(); ++i)
        if (kReadTypes[i] == itype) idef = static_cast<int>(i) + 1;
    int chosen = idef;
    NXTALT(chosen, idef, "TYPE OF INTERFACE FILE", items);
    if (TRMNAT()) return;
    const int type = kReadTypes[static_cast<std::size_t>(chosen - 1)];
    if (!can_read(type)) {
        not_in_this_build("READ " + std::string(file_type_name(type)));
        istat = kCommandFailed;
        return;
    }
    auto [rd, wr, ext, form] = files_of(type);
    FixedText pfx(260), name(260);
    int nchar = 0;
    NXTFIL(pfx, nchar, prefix.view(), "FILE PREFIX");
    if (TRMNAT()) return;
    prefix = pfx.view();
    FixedText& last = names_of(true)[static_cast<std::size_t>(type - 1)];
    NXTFIL(name, nchar, last.view(), "INTERFACE FILE NAME");
    if (TRMNAT()) return;
    last = name.view();
    if (type == kTimeseriesTable) {
        FixedText suffix(80);
        NXTTXT(suffix, nchar, ".DAT", "FILE SUFFIX");
        if (TRMNAT()) return;
        ext = suffix.view();
    }
    itype = type;
    // The file the name stands for: as typed when it exists, else with the
    // type's extension (a blank name, or two files that differ only in
    // letter case, are refused there).
    std::string file;
    if (!input_file_name(prefix.trimmed(), name.trimmed(), ext.trimmed(), file)) {
        istat = kCommandFailed;
        return;
    }
    if (type == kKinDirectAccess) {
        if (!read_direct_access(file, mode)) istat = kCommandFailed;
        return;
    }
    if (!working_file_takes_read(mode) || !open_read_file(type, rd, file, form, prefix, name)) {
        istat = kCommandFailed;
        return;
    }
    note_file_read(file);
    declare_input(type, rd, form);
}

namespace {

// The load interface file of the current superelement into the working file
// (the work of RDLOAD). True when its copy failed part way, so that the
// working file holds part of it; ISTAT RDLOAD's status.
[[nodiscard]] bool read_load_file(int iunit, std::string_view prefix, std::string_view ext, std::string_view form,
                                  int& istat) {
    istat = kLoadRead;
    std::vector<float> rec(1028, 0.0f);
    int nw = 0, maxw = 1028, st = SFIR73("IDENT", 0);
    FixedText ident(8, "IDENT");
    if (st == 0) GREC73(ident, nw, rec, maxw, st);
    if (st != 0 && st != rc::kLastSameIdent) {
        MSGPUT("Implicit read of Load Interface File:");
        MSGPUT("Superelement type not available, cannot read.");
        MSGUSE(1);
        istat = kLoadTypeUnknown;
        return false;
    }
    const std::string name = "L" + std::to_string(word(rec, 3));
    const std::string file = file_name_of(prefix, name, ext);
    const auto open_as = [&](std::string_view fmt) {
        int iostat = 0;
        OPNOLD(iunit, prefix, name, ext, "OLD", fmt, iostat);
        if (iostat != 0) {
            MSGPUT("Implicit read of Load Interface File:");
            open_failure(iostat, file, 1);
            istat = kLoadNotOpened;
            return false;
        }
        forget_unit(iunit, fmt, true);
        sres(iunit, fmt, 1, "KULMEX", "RDLOAD");
        return true;
    };
    // The first record (the file's identification) tells whether the file
    // is of the format given; it is not copied.
    const auto first_record = [&] {
        FixedText head(8);
        int n = 0, m = 1028, ierr = 0;
        GREC73(head, n, rec, m, ierr);
        return ierr;
    };
    int ios = 0;
    if (!open_as(form)) return false;
    st = first_record();
    if (st == -rc::kFormattedRead || st == -rc::kUnformattedRead) {
        const std::string other = text_equal(form, "FORMATTED") ? "UNFORMATTED" : "FORMATTED";
        MSGPUT("Implicit read of Load Interface File:");
        status_text(st);
        MSGPUT("Trying $$$$$$$$$$$ read instead.");
        MSGFTX(other);
        MSGUSE(1);
        CLSFIL(iunit, ios);
        if (!open_as(other)) return false;
        st = first_record();
    }
    if (st < 0) {
        status_text(st);
        MSGUSE(2);
        CLSFIL(iunit, ios);
        istat = kLoadUnreadable;
        mark_run_failed();
        return false;
    }
    MSGPUT("Reading Load Interface File:");
    MSGPUT("File name =");
    MSGATX(1, file);
    MSGUSE(0);
    const int ierr = MRES73(12);
    CLSFIL(iunit, ios);
    if (ierr < 0) {
        status_text(ierr);
        MSGUSE(2);
        istat = kLoadUnreadable;
        return true;
    }
    return false;
}

}  // namespace

int RDLOAD(int iunit, std::string_view prefix, std::string_view ext, std::string_view form) {
    int istat = kLoadRead;
    (void)read_load_file(iunit, prefix, ext, form, istat);  // what was copied stays
    return istat;
}

// FEM input interface file of one superelement on IUNIT. ISTAT 0, or the
// failing routine's status (reported).
int FEMWRI(int iunit) {
    int istat = kCommandDone;
    const auto report = [&](int st, std::string_view routine) {
        status_text(st);
        MSGPUT("Error status $$$$$$$ returned from $$$$$$$");
        MSGFIN(st);
        MSGFTX(routine);
        MSGUSE(2);
        istat = st != 0 ? st : kCommandFailed;
    };
    int top = 0, st = 0;
    CSEL73(top, st);
    std::vector<int> list(kMaxDataGroups * 50, 0);
    int nlist = 0;
    if (st == 0) {
        GESLST(1, list, nlist, st);
        if (st != 0) {
            // Reported by the listing; the top level is still offered.
            nlist = 0;
            mark_run_failed();
        }
        list.resize(static_cast<std::size_t>(nlist));
        KIFLST(-1, list, nlist);
        if (nlist == 0) list = {0};
        int key = 1;
        for (;;) {
            NXTINT(key, 1, "SELECT ONE SUPERELEMENT (GIVE KEY)");
            if (TRMNAT()) {
                static_cast<void>(CLSDEL(iunit));  // nothing written: dropped either way
                return kCommandFailed;
            }
            if (key >= 1 && key <= static_cast<int>(list.size())) break;
            MSGPUT("KEY VALUES MUST BE IN RANGE 1 - $$$$");
            MSGFIN(static_cast<int>(list.size()));
            MSGUSE(1);
            NEWTRY(1);
        }
        int ref = list[static_cast<std::size_t>(key - 1)];
        CSEL73(ref, st);
        if (st != 0) {
            report(st, "CSEL73");
        } else {
            static const std::array<FixedText, 2> kClasses = {FixedText(4, "MODL"), FixedText(4, "LOAD")};
            KIFMOV(0, kClasses, 2, "", 0, 0, 0, st);
            if (st != 0) report(st, "KIFMOV");
        }
    } else {
        report(st, "CSEL73");
    }
    // A file that failed part way is dropped: the file it was to replace
    // stays as it was.
    if (istat != kCommandDone) {
        static_cast<void>(CLSDEL(iunit));  // the failure is reported above
    } else if (const int ios = CLSFIL(iunit); ios != 0) {
        MSGOPR(ios);
        MSGUSE(2);
        istat = kCommandFailed;
    }
    working_file_both("FEMWRI");
    return istat;
}

namespace {

// A READ of a sequential interface file under way: its type, its unit and
// words, and the prefix its first-level files are named with.
struct ReadJob {
    int itype = 0;
    int rd = 0;
    std::string ext, form, inform;
    bool fem = false;
    std::string prefix;
};

// A READ into a working file taken up again whose top level has another
// reference than 1 (0: a direct-access file written from a model without
// hierarchy) would keep showing its old model: refused (reported), true. A
// scratch working file is the session's own and is not refused.
[[nodiscard]] bool refuse_other_top_level(const ReadJob& job) {
    if (command_loop_state().mode == 0) return false;
    int top = 0, cst = 0;
    working_file_both("KIFREA");
    CSEL73(top, cst);
    if (cst == 0 && top != 1) {
        MSGPUT("ERROR: THE WORKING FILE HOLDS ITS MODEL AS SUPERELEMENT REFERENCE $$$$$$,");
        MSGFIN(top);
        MSGPUT("       A READ INTO IT WOULD NOT REPLACE THAT MODEL.");
        MSGPUT("       READ INTO A NEW WORKING FILE, OPENED BY");
        put_command_line(open_new_working_file_line());
        MSGUSE(2);
        int ios = 0;
        CLSFIL(job.rd, ios);
        working_file_both("KIFREA");
        return true;
    }
    sres(job.rd, job.inform, 1, "KULMEX", "KIFREA");  // the input file again, nothing read from it yet
    return false;
}

// Ends a READ that failed with status ST. What the READ wrote goes back at
// the end of the command, byte for byte: a failed READ leaves neither
// records nor dead space behind.
[[nodiscard]] int read_failed(const ReadJob& job, int st) {
    int ios = 0;
    CLSFIL(job.rd, ios);
    if (restore_superelements() < 0) {
        MSGPUT("THE WORKING FILE COULD NOT BE SET BACK TO ITS STATE BEFORE THE READ.");
        MSGUSE(2);
    }
    working_file_both("KIFREA");
    refuse_file_changes();
    return st < 0 ? st : kCommandFailed;
}

// Ends a READ that succeeded: what it saved stays.
[[nodiscard]] int read_done() {
    working_file_both("KIFREA");
    keep_superelements();
    return kCommandDone;
}

// Whether the superelement being read into the working file holds a record
// of another data group than the hierarchy's (HIERARCH, HSUPTRAN), or with
// HIERARCHY of any data group.
bool holds_model_records(bool hierarchy = false) {
    for (Word j = 1; j <= data_group_count(); ++j) {
        const DataGroupEntry g = data_group_entry(j);
        if (g.file != 1 || g.used[0] == 0 || text_equal(g.name, "")) continue;
        if (hierarchy || (!text_equal(g.name, "HIERARCH") && !text_equal(g.name, "HSUPTRAN"))) return true;
    }
    return false;
}

// A file whose first superelement brought no record at all (an end mark
// alone, an empty file): reading on would save an empty superelement over
// the model. Refused (reported), true.
[[nodiscard]] bool refuse_empty_file(const ReadJob& job) {
    if (holds_model_records(true)) return false;
    MSGPUT("THE FILE HOLDS NO RECORDS BEFORE ITS FIRST END MARK: NOTHING IS READ,");
    MSGPUT("THE WORKING FILE KEEPS WHAT IT HELD.");
    MSGPUT("FILE NAME =");
    MSGATX(1, recio::file_name(job.rd));
    MSGUSE(2);
    return true;
}

// The rest of the top-level file after its hierarchy: a FEM file's load
// interface file, or the whole superelement of a single-level file, saved
// as reference 1; the read unit closed. 0, or the failing status (reported).
// The rest of a single-level file is added to what was read with its
// hierarchy: a file that gives its model before its first superelement end,
// with the HIERARCH record, keeps it (said in a note), where a copy into a
// superelement of its own would have saved the empty rest over it.
[[nodiscard]] int read_rest_of_top_level(const ReadJob& job, bool single_level, bool model_with_hierarchy) {
    int st = 0;
    if (job.fem) {
        // A FEM file holds its superelement whole: the copy of the hierarchy
        // read it to its end, and its loads come from the load interface file.
        int ios = 0;
        CLSFIL(job.rd, ios);
        if (ios != 0) {
            MSGOPR(ios);
            MSGUSE(1);
        }
        int lst = kLoadRead;
        if (read_load_file(job.rd, job.prefix, job.ext, job.inform, lst)) return kCommandFailed;
        if ((st = psel(1)) < 0) return st;
        working_file_both("KIFREA");
    } else if (single_level) {
        sres(job.rd, job.inform, 1, "KULMEX", "KIFREA");
        if (!copy(12, "reading the superelement")) return kCommandFailed;
        if ((st = psel(1)) < 0) return st;
        if (!combination_kinds_sound()) return kCommandFailed;
        if (model_with_hierarchy) {
            MSGPUT("NOTE: THE MODEL OF THIS ONE-LEVEL FILE STANDS WITH ITS HIERARCHY (BEFORE ITS");
            MSGPUT("      FIRST IEND RECORD): IT IS READ AS SUPERELEMENT 1 WITH THE REST.");
            MSGUSE(1);
        }
        working_file_both("KIFREA");
    }
    int ios = 0;
    CLSFIL(job.rd, ios);
    if (ios != 0 && !job.fem) {
        MSGOPR(ios);
        MSGUSE(1);
    }
    return 0;
}

// A selected superelement whose first-level file cannot be read: the READ
// would leave it out, so nothing of the READ is kept (reported).
void first_level_not_read() {
    MSGPUT("THE READ IS NOT DONE: THE WORKING FILE IS KEPT AS IT WAS BEFORE THE READ.");
    MSGUSE(2);
}

// The first-level file of each selected superelement, in the order
// selected, copied into the working file and saved under its reference. 0,
// or the failing status (reported): a file that cannot be named or opened
// fails the READ, as a file that cannot be read does.
[[nodiscard]] int read_first_level_files(const ReadJob& job, const std::vector<int>& selected) {
    std::vector<float> rec;
    for (int ref : selected) {
        working_file_both("KIFREA");
        if (hierarch_record(ref, rec) != 0 || word(rec, 3) < 1) {
            MSGPUT("UNABLE TO OPEN 1ST LEVEL FILE WITH FILE REF. = $$$$$$$$$$.");
            MSGFIN(ref);
            MSGPUT("SUPERELEMENT TYPE IS UNKNOWN.");
            MSGUSE(2);
            first_level_not_read();
            return kCommandFailed;
        }
        std::string name = result_file_stem(job.fem ? 1 : ref, word(rec, 3));
        if (job.fem) name[0] = 'T';
        const std::string file = file_name_of(job.prefix, name, job.ext);
        int iostat = 0;
        if (job.fem)
            OPNOLD(job.rd, job.prefix, name, job.ext, "OLD", job.form, iostat);
        else
            OPNRD(job.rd, job.prefix, name, job.ext, "OLD", job.form, iostat);
        if (iostat != 0) {
            MSGPUT(" ");
            MSGUSE(0);
            open_failure(iostat, file, 2);
            first_level_not_read();
            return kCommandFailed;
        }
        // A later WRITE over it says so, as over the top-level file.
        note_file_read(file);
        MSGPUT(" ");
        MSGPUT("READING FILE:");
        MSGATX(1, file);
        MSGUSE(0);
        forget_unit(job.rd, job.inform, true);
        sres(job.rd, job.inform, 1, "KULMEX", "KIFREA");
        if (!copy(1, "reading a first-level file")) return kCommandFailed;
        int ios = 0;
        CLSFIL(job.rd, ios);
        working_file_both("KIFREA");
        if (job.fem) {
            int lst = kLoadRead;
            if (read_load_file(job.rd, job.prefix, job.ext, job.inform, lst)) return kCommandFailed;
            working_file_both("KIFREA");
        }
        if (const int st = psel(ref); st < 0) return st;
        if (!combination_kinds_sound()) return kCommandFailed;
        (void)RSEL73();  // fails only on a work array it cannot give back, reported by it
    }
    return 0;
}

}  // namespace

int KIFREA(int itype, std::string_view prefix) {
    if (illegal_type(itype, {2, 3, 6, 11, 12}, "KIFREA")) return kCommandFailed;
    ReadJob job;
    {
        const auto [rd, wr, ext, form] = files_of(itype);
        job = {itype, rd, std::string(ext.trimmed()), std::string(form.trimmed()), input_form(itype, form),
               itype == kFemFormatted, std::string(prefix)};
    }
    // A READ saves its top level as superelement reference 1, and the top
    // level of a working file is the first superelement saved on it.
    if (refuse_other_top_level(job)) return kCommandFailed;
    // Everything this READ saves on the working file is undone when it
    // fails: the superelements saved before the command stay as they were,
    // also those a multi-level READ saved before the failing file.
    if (mark_superelements() < 0) {
        MSGPUT("Error return from MRES73");
        MSGATX(1, "reading the working file");
        status_text(-rc::kAddressableRead);
        MSGUSE(2);
        int ios = 0;
        CLSFIL(job.rd, ios);
        return kCommandFailed;
    }
    if (!copy(2, "reading the hierarchy") || refuse_empty_file(job)) return read_failed(job, kCommandFailed);
    const bool model_with_hierarchy = holds_model_records();
    if (const int st = psel(1); st < 0) return read_failed(job, st);
    if (!combination_kinds_sound()) return read_failed(job, kCommandFailed);
    working_file_both("KIFREA");

    std::vector<int> list, selected;
    int lst = 0;
    if (!select_superelements(list, selected, lst)) {
        // A hierarchy that cannot be listed (reported) fails the READ like
        // a file that cannot be read; an abort or no selection keeps what
        // was read.
        if (lst != 0) return read_failed(job, lst);
        int ios = 0;
        CLSFIL(job.rd, ios);
        keep_superelements();
        return kCommandDone;
    }
    const bool single_level = list.size() == 1 && list[0] == 1;
    if (const int st = read_rest_of_top_level(job, single_level, model_with_hierarchy); st != 0)
        return read_failed(job, st);
    if (list.empty() || single_level) return read_done();
    if (const int st = read_first_level_files(job, selected); st != 0) return read_failed(job, st);
    const int read = read_done();
    // The result cases of the superelements read, against the top level: a
    // disagreement is reported by the check itself and the READ stands.
    (void)verify_result_hierarchy();
    working_file_both("KIFREA");
    return read;
}

// ---- WRITE ------------------------------------------------------------------

namespace {

// The default name of a WRITE of TYPE: from the top superelement's type
// (its HIERARCH record, else its IDENT record), else LAST as it is.
void default_output_name(int type, FixedText& last) {
    working_file_both("KIFOPW");
    std::vector<float> rec;
    int t = 0;
    if (hierarch_record(1, rec) == 0) {
        t = word(rec, 3);
    } else {
        rec.assign(1000, 0.0f);
        int nw = 0, ierr = 0;
        const std::array<int, 1> ref = {1};
        GRES73("IDENT", nw, ref, 1, rec, 1000, ierr);
        if (ierr == 0) t = word(rec, 3);
    }
    if (t >= 1) last = named_by_type(type) ? "T" + std::to_string(t) : result_file_stem(1, t);
}

// WRITE of a direct-access file: it is made as data file 2 of the result
// data routines, the working file its input. False when it could not be
// made (reported).
[[nodiscard]] bool create_direct_access(const std::string& file, const FixedText& prefix, const FixedText& name) {
    // The working file itself: it is open in this session, not in another,
    // and a file cannot be written out onto itself.
    if (refused_as_working_file(file, "IT CANNOT BE WRITTEN ONTO ITSELF; GIVE ANOTHER NAME.")) return false;
    // A folder of that name, or a file that may not be written, is
    // refused before the data store would move it aside as a .bak.
    if (const int refused = recio::output_refusal(file); refused != 0) {
        open_failure(refused, file, 2);
        return false;
    }
    FILIDN("PUT-MD-FILE-02", "RESULT-FILE+KIN", prefix.trimmed(), name.trimmed());
    commands_state().kin_output = file;
    FixedText answer(11, "NEW");
    (void)say_if_replacing_read_file(file);
    // Written under a hidden name: the file of that name, and its .bak,
    // change only when the whole output is closed.
    md_new_file_placed_at_close(2);
    OPEN73(2, "", file, "", answer);
    if (!(answer == "EMPTY")) {
        MSGPUT("ERROR CREATING FILE, STATUS= $$$$$$$$$$$ ");
        MSGFTX(answer.trimmed());
        MSGUSE(2);
        return false;
    }
    sres(1, "KULMEX", 2, "KULMEX", "KIFOPW");
    return true;
}

// WRITE of an ANSYS file: the loadcase file <name>.inp beside the main
// file (open on WR), made on the ANSYS unit. False when it could not be
// (reported; the main file dropped, nothing was written to it).
[[nodiscard]] bool create_ansys_loadcase_file(int wr, const std::string& file, const FixedText& ext) {
    int unit = 0;
    GETANU(unit);
    std::string inp;
    int iostat = 0;
    const bool named = output_file_name("", without_extension(file, ext.trimmed()), ".inp", inp);  // reported
    if (named) OPNFIL(unit, "", inp, "", "NEW", "FORMATTED", iostat);
    if (!named || iostat != 0) {
        if (iostat != 0) open_failure(iostat, inp, 2);
        static_cast<void>(CLSDEL(wr));  // nothing written yet
        return false;
    }
    (void)say_if_replacing_read_file(inp);
    return true;
}

}  // namespace

void KIFOPW(int& itype, FixedText& prefix, int& istat) {
    istat = kCommandDone;
    const auto items = menu_of(kWriteTypes);
    int chosen = 3;
    NXTALT(chosen, 3, "TYPE OF INTERFACE FILE", items);
    if (TRMNAT()) return;
    const int type = kWriteTypes[static_cast<std::size_t>(chosen - 1)];
    if (!can_write(type)) {
        not_in_this_build("WRITE " + std::string(file_type_name(type)));
        istat = kCommandFailed;
        return;
    }
    itype = type;
    auto [rd, wr, ext, form] = files_of(type);
    FixedText& last = names_of(false)[static_cast<std::size_t>(type - 1)];
    default_output_name(type, last);

    FixedText pfx(260), name(260);
    int nchar = 0;
    NXTFIL(pfx, nchar, prefix.view(), "FILE PREFIX");
    if (TRMNAT()) return;
    prefix = pfx.view();
    NXTFIL(name, nchar, last.view(), "INTERFACE FILE NAME");
    if (TRMNAT()) return;
    last = name.view();
    // ANSYS file names are lower case.
    if (type == kAnsys) {
        std::string lower(name.trimmed());
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        name = lower;
    }
    // The file the name stands for: a typed extension of the type is not
    // added again (a blank name, or two files that differ only in letter
    // case, are refused there).
    std::string file;
    if (!output_file_name(prefix.trimmed(), name.trimmed(), ext.trimmed(), file)) {
        istat = kCommandFailed;
        return;
    }
    if (type == kKinDirectAccess) {
        if (!create_direct_access(file, prefix, name)) istat = kCommandFailed;
        return;
    }
    int iostat = 0;
    OPNFIL(wr, "", file, "", "NEW", form.trimmed(), iostat);
    if (iostat != 0) {
        open_failure(iostat, file, 2);
        istat = kCommandFailed;
        return;
    }
    (void)say_if_replacing_read_file(file);
    if (interface_file(type)) {
        forget_unit(wr, input_form(type, form), false);
        sres(1, "KULMEX", wr, input_form(type, form), "KIFOPW");
    }
    if (type == kAnsys && !create_ansys_loadcase_file(wr, file, ext)) istat = kCommandFailed;
}

namespace {

// What one WRITE of the working file works on: the type and the files of
// the output, the superelement selected before the WRITE, the superelements
// below the top level and the ones chosen, in the order chosen.
struct WriteJob {
    int itype = 0;
    std::string_view prefix;
    TypeFiles files;
    int current = 0;
    std::vector<int> list{};
    std::vector<int> selected{};
    // The sequential files of the WRITE (the top-level file and the
    // first-level files of a hierarchy), each closed into the set when it
    // is complete and put in place together at the end: all old or all new.
    recio::OutputSet outputs{};
    std::string top_file{};

    bool sequential() const { return itype != kKinDirectAccess; }
    // A hierarchy of one superelement, reference 1.
    bool single_level() const { return list.size() == 1 && list[0] == 1; }
    bool multi_level() const { return !list.empty() && !single_level(); }
    // The result data routines' word for the output.
    std::string_view output_kind() const {
        if (!sequential()) return "KULMEX";
        return itype == kKifFormatted ? "FORMATTED" : "UNFORMATTED";
    }
};

// The output of a WRITE that did not complete dropped, so that the file it
// was to replace stays as it was (a direct-access output is file 2, still
// under its hidden name).
void close_output(const WriteJob& job) {
    if (job.sequential()) {
        static_cast<void>(CLSDEL(job.files.wr));  // what was written is dropped either way
    } else {
        md_drop_new_file(2);
        commands_state().kin_output.clear();
    }
}

// A sequential output whose write met an I/O error (a full disk, the file
// size limit): the error and the file named, so that the copier's report of
// the record it was writing is not the last word.
void report_output_error(const WriteJob& job) {
    const int unit = job.files.wr;
    if (!recio::is_open(unit)) return;
    const int ios = recio::flush(unit);
    if (ios == 0) return;
    MSGPUT("ERROR WRITING FILE:");
    MSGATX(1, recio::file_name(unit));
    MSGOPR(ios);
    MSGUSE(2);
}

// Ends a WRITE that failed after its report.
[[nodiscard]] int write_failed(const WriteJob& job) {
    if (job.sequential()) report_output_error(job);
    close_output(job);
    working_file_both("KIFWRI");
    return kCommandFailed;
}

// The second end record a sequential file gets behind the copier's.
[[nodiscard]] bool end_record() {
    static constexpr std::array<float, 4> kEnd2 = {2.0f, 0.0f, 0.0f, 0.0f};
    int maxw = 1028, est = 0;
    PRES73("IEND", 4, kEnd2, maxw, est);
    return est >= 0;
}

// Selects superelement REF of the working file (0: the top level); the
// status of CSEL73.
[[nodiscard]] int select(int ref) {
    int st = 0;
    CSEL73(ref, st);
    return st;
}

// The working file as the input of the result data routines, for a listing
// or a look-up of the hierarchy.
void working_file_as_input() {
    int in = 1, none = 0, ierr = 0;
    SRES73(in, "KULMEX", none, "DEFAULT", 0, ierr);
}

// The superelements to write, chosen by the user. False when the WRITE ends
// here: on an abort, an empty choice or a failure, with STATUS its status.
[[nodiscard]] bool choose_superelements(WriteJob& job, int& status) {
    job.current = 0;
    int st = 0;
    CSEL73(job.current, st);
    if (st < 0) {
        status = write_failed(job);
        return false;
    }
    working_file_as_input();
    int lst = 0;
    if (!select_superelements(job.list, job.selected, lst)) {
        close_output(job);
        status = lst != 0 ? kCommandFailed : kCommandDone;
        return false;
    }
    return true;
}

// A direct-access output: the top level under its reference, then each
// superelement chosen under its own. False after a reported failure.
[[nodiscard]] bool write_direct_access(const WriteJob& job) {
    const auto copy_as = [](int option, int ref) {
        if (!copy(option, "writing the file") || psel(ref) < 0) return false;
        return true;
    };
    if (!copy_as(10, job.list.empty() ? 0 : job.current)) return false;
    (void)RSEL73();  // fails only on a work array it cannot give back, reported by it
    if (job.list.empty()) return true;
    if (job.single_level()) {
        if (select(1) != 0 || !copy_as(10, 1)) return false;
        (void)RSEL73();  // fails only on a work array it cannot give back, reported by it
        return true;
    }
    for (int ref : job.selected) {
        if (select(ref) != 0) continue;
        if (!copy_as(11, ref)) return false;
        (void)RSEL73();  // fails only on a work array it cannot give back, reported by it
    }
    return true;
}

// The sequential file on the write unit, complete, closed into the set of
// the WRITE's outputs. False after a reported failure (the set dropped).
[[nodiscard]] bool close_into_set(WriteJob& job) {
    const std::string file = recio::file_name(job.files.wr);
    if (const int ios = job.outputs.add(job.files.wr); ios != 0) {
        open_failure(ios, file, 2);
        job.outputs.drop();
        working_file_both("KIFWRI");
        return false;
    }
    return true;
}

// The files of the WRITE put in place, the old ones kept as .bak; or, on a
// failure or a stop (Ctrl-C) before they take their names, none of them,
// each file keeping what it held. False after its report.
[[nodiscard]] bool put_outputs_in_place(WriteJob& job, bool several) {
    const int cs = job.outputs.commit();
    if (cs == 0) return true;
    // A stop is the user's: said, not an error of the WRITE.
    const int sev = cs == recio::kStoppedBeforePlaced ? 1 : 2;
    if (several) {
        MSGOPR(cs);
        MSGPUT("THE FILES OF THE WRITE ARE NOT PUT IN PLACE; EACH KEEPS WHAT IT HELD.");
        MSGUSE(sev);
    } else {
        open_failure(cs, job.top_file, sev);
    }
    return false;
}

// The sequential output that the type menu created: the whole file when
// there is no hierarchy or a single level, else the top level; ended and
// closed. False after a reported failure (the output closed).
[[nodiscard]] bool write_top_level_file(WriteJob& job) {
    bool copied = false;
    if (job.single_level()) {
        copied = copy(job.current != 0 ? 2 : 0, "writing the file") && select(1) == 0 && copy(1, "writing the file");
    } else {
        copied = copy(0, "writing the file");
    }
    if (!copied || !end_record()) {
        (void)write_failed(job);
        return false;
    }
    return close_into_set(job);
}

enum class FirstLevel { Written, Skipped, Failed };

// The first-level file of superelement REF, named from its reference and its
// HIERARCH record's file reference. A superelement absent from the working
// file is skipped with a warning; any other failure is reported and ends the
// WRITE, the last close of the file included (a full disk meets it there).
[[nodiscard]] FirstLevel write_first_level_file(WriteJob& job, int ref) {
    (void)select(0);
    working_file_as_input();
    std::vector<float> rec;
    const int t = hierarch_record(ref, rec) == 0 ? word(rec, 3) : 0;
    const int st = select(ref);
    if (st < 0) {
        status_text(st);
        MSGUSE(2);
        (void)write_failed(job);
        return FirstLevel::Failed;
    }
    const std::string name = result_file_stem(ref, t);
    const std::string file = file_name_of(job.prefix, name, job.files.ext.trimmed());
    if (st == rc::kReferenceNotFound || t < 1) {
        if (t < 1) {
            MSGPUT("WARNING: CANNOT WRITE FILE: <NONAME>");
            MSGPUT("SUPERELEMENT TYPE IS UNKNOWN, AND");
        } else {
            MSGPUT("WARNING: CANNOT WRITE FILE:");
            MSGATX(1, file);
        }
        MSGPUT("SUPERELEMENT IS ABSENT ON WORKING FILE.");
        MSGUSE(1);
        return FirstLevel::Skipped;
    }
    const int wr = job.files.wr;
    int iostat = 0;
    OPNFIL(wr, job.prefix, name, job.files.ext.trimmed(), "NEW", job.files.form.trimmed(), iostat);
    if (iostat != 0) {
        MSGPUT("CANNOT OPEN NEW FILE -  DOES IT ALREADY EXIST ?");
        open_failure(iostat, file, 2);
        working_file_both("KIFWRI");
        return FirstLevel::Failed;
    }
    (void)say_if_replacing_read_file(file);
    MSGPUT(" ");
    MSGPUT("WRITING FILE:");
    MSGATX(1, file);
    MSGUSE(0);
    forget_unit(wr, job.output_kind(), false);
    sres(1, "KULMEX", wr, job.output_kind(), "KIFWRI");
    if (!copy(1, "writing a first-level file") || !end_record()) {
        (void)write_failed(job);
        return FirstLevel::Failed;
    }
    return close_into_set(job) ? FirstLevel::Written : FirstLevel::Failed;
}

}  // namespace

// The working file written out: the superelements chosen, then a
// direct-access file whole, or the sequential top-level file and, for a
// hierarchy of several levels, one first-level file per superelement.
int KIFWRI(int itype, std::string_view prefix) {
    if (illegal_type(itype, {1, 2, 3, 11, 12}, "KIFWRI")) return kCommandFailed;
    WriteJob job{.itype = itype, .prefix = prefix, .files = files_of(itype)};
    int status = kCommandDone;
    if (!choose_superelements(job, status)) return status;
    sres(1, "KULMEX", job.sequential() ? job.files.wr : 2, job.output_kind(), "KIFWRI");

    if (!job.sequential()) {
        if (!write_direct_access(job)) return write_failed(job);
        const bool failed_before = dhs_error() < 0;
        MACL02(2);
        if (!failed_before && dhs_error() < 0) {
            // The last buffers, the head or the placement could not be
            // written (a full disk): the file of that name is as it was.
            MSGPUT("ERROR CLOSING THE DIRECT-ACCESS FILE:");
            MSGATX(1, commands_state().kin_output);
            MSGPUT("THE FILE OF THAT NAME IS LEFT AS IT WAS.");
            MSGUSE(2);
            commands_state().kin_output.clear();
            working_file_both("KIFWRI");
            return kCommandFailed;
        }
        commands_state().kin_output.clear();
        working_file_both("KIFWRI");
        return kCommandDone;
    }
    job.top_file = recio::file_name(job.files.wr);
    if (!write_top_level_file(job)) return kCommandFailed;
    int files = 1;
    if (job.multi_level()) {
        MSGPUT("TOP LEVEL RESULTS FILE HAS BEEN WRITTEN.");
        MSGUSE(0);
        for (int ref : job.selected) {
            const FirstLevel written = write_first_level_file(job, ref);
            if (written == FirstLevel::Failed) return kCommandFailed;
            if (written == FirstLevel::Written) ++files;
        }
    }
    working_file_both("KIFWRI");
    return put_outputs_in_place(job, files > 1) ? kCommandDone : kCommandFailed;
}

}  // namespace brx::commands
