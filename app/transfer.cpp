// READ and WRITE of interface files: the type menus and the opening of the
// file (KIFOPR, KIFOPW), and the copies between the file and the working file
// (KIFREA, KIFWRI) through the record copier.
//
// What holds: a READ or WRITE that fails reports the failing routine's status
// text (severity 2), closes its unit and returns ISTAT -1 to the main menu;
// the program does not stop for a damaged input file or an output file that
// cannot be written. A READ into the working file writes into it only after
// the file was opened and checked to be readable.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>
#include <string>
#include <vector>

#include "app/cmdloop.h"
#include "app/copier.h"
#include "app/filetypes.h"
#include "app/selsup.h"
#include "app/workfile.h"
#include "base/files.h"
#include "base/message.h"
#include "base/text.h"
#include "cmdinput/cmdinput.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/toolkit.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"

namespace brx::app {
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
    static std::array<FixedText, kFileTypes> read_names, write_names;
    static bool init = false;
    if (!init) {
        for (auto& n : read_names) n = FixedText(260);
        for (auto& n : write_names) n = FixedText(260);
        init = true;
    }
    return reading ? read_names : write_names;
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
    MSGATX(1, file);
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

bool types_in_build(int itype) {
    return itype == kKinDirectAccess || itype == kKifFormatted || itype == kKiuUnformatted ||
           itype == kFemFormatted || itype == kIeeeUnformatted || itype == kVaxUnformatted;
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
int hierarch_record(int iref, std::vector<float>& rec) {
    rec.assign(1000, 0.0f);
    int nw = 0, ierr = 0;
    const std::array<int, 1> ref = {iref};
    GRES73("HIERARCH", nw, ref, 1, rec, 1000, ierr);
    return ierr;
}

int word(const std::vector<float>& rec, int k) { return static_cast<int>(std::lround(rec[static_cast<std::size_t>(k - 1)])); }

// List and select the superelements of the input file; false on an abort or
// an empty selection.
bool select_superelements(std::vector<int>& list, std::vector<int>& selected, int& status) {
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
bool copy(int option, std::string_view what) {
    int ierr = 0;
    MRES73(option, ierr);
    if (ierr >= 0 && ierr != rc::kImpossibleFileType) return true;
    MSGPUT("Error return from MRES73");
    MSGATX(1, what);
    status_text(ierr);
    MSGUSE(2);
    return false;
}

// A type the routine does not take: the program error report (severity 2).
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

bool illegal_type(int itype, std::initializer_list<int> allowed, std::string_view routine) {
    if (std::find(allowed.begin(), allowed.end(), itype) != allowed.end()) return false;
    MSGPUT("PROGRAM ERROR IN S/R '");
    MSGATX(0, routine);
    MSGATX(0, "', ILLEGAL INPUT.");
    MSGPUT("ITYPE = $$$$$$");
    MSGFIN(itype);
    MSGUSE(2);
    return true;
}

int psel(int iref) {
    const int st = PSEL73(iref);
    return st == rc::kReferenceExists ? 0 : st;
}

}  // namespace

// ---- READ -------------------------------------------------------------------

void KIFOPR(int& itype, FixedText& prefix, int& mode, int& istat) {
    istat = 0;
    const auto items = menu_of(kReadTypes);
    int idef = 1;
    for (std::size_t i = 0; i < kReadTypes.size(); ++i)
        if (kReadTypes[i] == itype) idef = static_cast<int>(i) + 1;
    int chosen = idef;
    NXTALT(chosen, idef, "TYPE OF INTERFACE FILE", items);
    if (TRMNAT()) return;
    const int type = kReadTypes[static_cast<std::size_t>(chosen - 1)];
    if (!types_in_build(type)) {
        not_in_this_build("READ " + std::string(file_type_name(type)));
        istat = -1;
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
    itype = type;
    const std::string file = file_name_of(prefix.trimmed(), name.trimmed(), ext.trimmed());

    if (type == kKinDirectAccess) {
        FixedText answer(11);
        if (working_file_can_open(prefix.trimmed(), name.trimmed(), ext.trimmed(), "OLD", answer))
            replace_working_file(prefix.trimmed(), name.trimmed(), ext.trimmed(), "OLD", answer);
        if (!(answer == "RESULTS")) {
            MSGPUT("FILE NOT OPENED, STATUS= $$$$$$$$$$$ ");
            MSGFTX(answer.trimmed());
            MSGUSE(2);
            istat = -1;
            return;
        }
        MSGPUT("Preferably use #OPEN KIN-DIRECT-ACCESS command");
        MSGPUT("instead of #READ KIN... ");
        MSGUSE(0);
        mode = 1;
        return;
    }
    if (mode == 0) {
        MSGPUT("NOTE: YOU ARE NOW CREATING A SCRATCH WORKING FILE.");
        MSGPUT("      TO CREATE A PERMANENT WORKING FILE, USE COMMAND");
        MSGPUT("      'OPEN KIN  <prefix> <filename> NEW' ");
        MSGPUT("      BEFORE USING THE 'READ' COMMAND.");
        MSGUSE(1);
    }
    if (mode == 2) {
        MSGPUT("WARNING: The working file was opened in a mode that ");
        MSGPUT("         DOES NOT ALLOW changes to the file!");
        MSGPUT("To permit changes to the working file, use command:");
        MSGPUT(" '# OPEN KIN  <prefix> <filename> NEW' or");
        MSGPUT(" '# OPEN KIN  <prefix> <filename> OLD' ");
        MSGPUT("      Before using the 'READ' command.");
        MSGUSE(1);
        istat = -1;
        return;
    }
    int iostat = 0;
    if (type == kFemFormatted) {
        FILIDN("PUT-IDENT", "FEM-FILES", prefix.trimmed(), name.trimmed());
        OPNOLD(rd, prefix.trimmed(), name.trimmed(), ext.trimmed(), "OLD", form.trimmed(), iostat);
    } else {
        FILIDN("PUT-IDENT", "RESULT-FILE+" + std::string(form.trimmed()), prefix.trimmed(), name.trimmed());
        OPNRD(rd, prefix.trimmed(), name.trimmed(), ext.trimmed(), "OLD", form.trimmed(), iostat);
    }
    if (iostat != 0) {
        open_failure(iostat, file, 2);
        istat = -1;
        return;
    }
    forget_unit(rd, input_form(type, form), true);
    sres(rd, input_form(type, form), 1, "KULMEX", "KIFOPR");
}

namespace {

// The load interface file of the current superelement into the working file
// (the work of RDLOAD). True when its copy failed part way, so that the
// working file holds part of it.
bool read_load_file(int iunit, std::string_view prefix, std::string_view ext, std::string_view form, int& istat) {
    istat = 0;
    std::vector<float> rec(1028, 0.0f);
    int nw = 0, maxw = 1028, st = SFIR73("IDENT", 0);
    FixedText ident(8, "IDENT");
    if (st == 0) GREC73(ident, nw, rec, maxw, st);
    if (st != 0 && st != rc::kLastSameIdent) {
        MSGPUT("Implicit read of Load Interface File:");
        MSGPUT("Superelement type not available, cannot read.");
        MSGUSE(1);
        istat = -3;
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
            istat = -2;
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
        istat = -1;
        mark_run_failed();
        return false;
    }
    MSGPUT("Reading Load Interface File:");
    MSGPUT("File name =");
    MSGATX(1, file);
    MSGUSE(0);
    int ierr = 0;
    MRES73(12, ierr);
    CLSFIL(iunit, ios);
    if (ierr < 0) {
        status_text(ierr);
        MSGUSE(2);
        istat = -1;
        return true;
    }
    return false;
}

}  // namespace

void RDLOAD(int iunit, std::string_view prefix, std::string_view ext, std::string_view form, int& istat) {
    read_load_file(iunit, prefix, ext, form, istat);
}

// FEM input interface file of one superelement on IUNIT. ISTAT 0, or the
// failing routine's status (reported).
void FEMWRI(int iunit, int& istat) {
    istat = 0;
    const auto report = [&](int st, std::string_view routine) {
        status_text(st);
        MSGPUT("Error status $$$$$$$ returned from $$$$$$$");
        MSGFIN(st);
        MSGFTX(routine);
        MSGUSE(2);
        istat = st != 0 ? st : -1;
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
                int ios = 0;
                CLSFIL(iunit, ios);
                istat = -1;
                return;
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
    int ios = 0;
    CLSFIL(iunit, ios);
    if (ios != 0) {
        MSGOPR(ios);
        MSGUSE(2);
        if (istat == 0) istat = -1;
    }
    working_file_both("FEMWRI");
}

void KIFREA(int itype, std::string_view prefix, int& istat) {
    istat = 0;
    if (illegal_type(itype, {2, 3, 6, 11, 12}, "KIFREA")) {
        istat = -1;
        return;
    }
    auto [rd, wr, ext, form] = files_of(itype);
    const std::string inform = input_form(itype, form);
    const bool fem = itype == kFemFormatted;
    // Everything this READ saves on the working file is undone when it
    // fails: the superelements saved before the command stay as they were,
    // also those a multi-level READ saved before the failing file.
    if (mark_superelements() < 0) {
        MSGPUT("Error return from MRES73");
        MSGATX(1, "reading the working file");
        status_text(-rc::kAddressableRead);
        MSGUSE(2);
        int ios = 0;
        CLSFIL(rd, ios);
        istat = -1;
        return;
    }
    const auto fail = [&](int st) {
        int ios = 0;
        CLSFIL(rd, ios);
        if (restore_superelements() < 0) {
            MSGPUT("THE WORKING FILE COULD NOT BE SET BACK TO ITS STATE BEFORE THE READ.");
            MSGUSE(2);
        }
        working_file_both("KIFREA");
        istat = st < 0 ? st : -1;
    };
    const auto done = [&] {
        working_file_both("KIFREA");
        keep_superelements();
    };

    if (!copy(2, "reading the hierarchy")) return fail(-1);
    int st = psel(1);
    if (st < 0) return fail(st);
    working_file_both("KIFREA");

    std::vector<int> list, selected;
    int lst = 0;
    if (!select_superelements(list, selected, lst)) {
        int ios = 0;
        CLSFIL(rd, ios);
        if (lst != 0) istat = -1;
        keep_superelements();
        return;
    }
    const bool single_level = list.size() == 1 && list[0] == 1;
    if (fem) {
        // A FEM file holds its superelement whole: the copy above read it
        // to its end, and its loads come from the load interface file.
        int ios = 0;
        CLSFIL(rd, ios);
        if (ios != 0) {
            MSGOPR(ios);
            MSGUSE(1);
        }
        int lst2 = 0;
        if (read_load_file(rd, prefix, ext.trimmed(), inform, lst2)) return fail(-1);
        if ((st = psel(1)) < 0) return fail(st);
        working_file_both("KIFREA");
    } else if (single_level) {
        sres(rd, inform, 1, "KULMEX", "KIFREA");
        if (!copy(1, "reading the superelement")) return fail(-1);
        if ((st = psel(1)) < 0) return fail(st);
        working_file_both("KIFREA");
    }
    int ios = 0;
    CLSFIL(rd, ios);
    if (ios != 0 && !fem) {
        MSGOPR(ios);
        MSGUSE(1);
    }
    if (list.empty() || single_level) return done();
    std::vector<float> rec;
    for (int ref : selected) {
        working_file_both("KIFREA");
        if (hierarch_record(ref, rec) != 0 || word(rec, 3) < 1) {
            MSGPUT("UNABLE TO OPEN 1ST LEVEL FILE WITH FILE REF. = $$$$$$$$$$.");
            MSGFIN(ref);
            MSGPUT("SUPERELEMENT TYPE IS UNKNOWN.");
            MSGUSE(1);
            continue;
        }
        std::string name = result_file_stem(fem ? 1 : ref, word(rec, 3));
        if (fem) name[0] = 'T';
        const std::string file = file_name_of(prefix, name, ext.trimmed());
        int iostat = 0;
        if (fem)
            OPNOLD(rd, prefix, name, ext.trimmed(), "OLD", form.trimmed(), iostat);
        else
            OPNRD(rd, prefix, name, ext.trimmed(), "OLD", form.trimmed(), iostat);
        if (iostat != 0) {
            MSGPUT(" ");
            MSGUSE(0);
            open_failure(iostat, file, 1);
            continue;
        }
        MSGPUT(" ");
        MSGPUT("READING FILE:");
        MSGATX(1, file);
        MSGUSE(0);
        forget_unit(rd, inform, true);
        sres(rd, inform, 1, "KULMEX", "KIFREA");
        if (!copy(1, "reading a first-level file")) return fail(-1);
        CLSFIL(rd, ios);
        working_file_both("KIFREA");
        if (fem) {
            int lst2 = 0;
            if (read_load_file(rd, prefix, ext.trimmed(), inform, lst2)) return fail(-1);
            working_file_both("KIFREA");
        }
        if ((st = psel(ref)) < 0) return fail(st);
        (void)RSEL73();  // fails only on a work array it cannot give back, reported by it
    }
    done();
}

// ---- WRITE ------------------------------------------------------------------

void KIFOPW(int& itype, FixedText& prefix, int& istat) {
    istat = 0;
    const auto items = menu_of(kWriteTypes);
    int chosen = 3;
    NXTALT(chosen, 3, "TYPE OF INTERFACE FILE", items);
    if (TRMNAT()) return;
    const int type = kWriteTypes[static_cast<std::size_t>(chosen - 1)];
    if (type != kKinDirectAccess && type != kKifFormatted && type != kKiuUnformatted && type != kFemFormatted) {
        not_in_this_build("WRITE " + std::string(file_type_name(type)));
        istat = -1;
        return;
    }
    itype = type;
    auto [rd, wr, ext, form] = files_of(type);

    // The name default from the top superelement's type.
    FixedText& last = names_of(false)[static_cast<std::size_t>(type - 1)];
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
    if (t >= 1) last = type == kFemFormatted ? "T" + std::to_string(t) : result_file_stem(1, t);

    FixedText pfx(260), name(260);
    int nchar = 0;
    NXTFIL(pfx, nchar, prefix.view(), "FILE PREFIX");
    if (TRMNAT()) return;
    prefix = pfx.view();
    NXTFIL(name, nchar, last.view(), "INTERFACE FILE NAME");
    if (TRMNAT()) return;
    last = name.view();
    const std::string file = file_name_of(prefix.trimmed(), name.trimmed(), ext.trimmed());

    if (type == kKinDirectAccess) {
        FILIDN("PUT-MD-FILE-02", "RESULT-FILE+KIN", prefix.trimmed(), name.trimmed());
        FixedText answer(11, "NEW");
        OPEN73(2, prefix.trimmed(), name.trimmed(), ext.trimmed(), answer);
        if (!(answer == "EMPTY")) {
            MSGPUT("ERROR CREATING FILE, STATUS= $$$$$$$$$$$ ");
            MSGFTX(answer.trimmed());
            MSGUSE(2);
            istat = -1;
            return;
        }
        sres(1, "KULMEX", 2, "KULMEX", "KIFOPW");
        return;
    }
    int iostat = 0;
    OPNFIL(wr, prefix.trimmed(), name.trimmed(), ext.trimmed(), "NEW", form.trimmed(), iostat);
    if (iostat != 0) {
        open_failure(iostat, file, 2);
        istat = -1;
        return;
    }
    forget_unit(wr, input_form(type, form), false);
    sres(1, "KULMEX", wr, input_form(type, form), "KIFOPW");
}

void KIFWRI(int itype, std::string_view prefix, int& istat) {
    istat = 0;
    if (illegal_type(itype, {1, 2, 3, 11, 12}, "KIFWRI")) {
        istat = -1;
        return;
    }
    auto [rd, wr, ext, form] = files_of(itype);
    const bool seq = itype != kKinDirectAccess;
    const auto close_output = [&] {
        if (seq) {
            int ios = 0;
            CLSFIL(wr, ios);
        } else {
            MACL02(2);
        }
    };
    const auto fail = [&] {
        close_output();
        working_file_both("KIFWRI");
        istat = -1;
    };
    int cur = 0, st = 0;
    CSEL73(cur, st);
    if (st < 0) return fail();
    std::vector<int> list, selected;
    int lst = 0;
    // The listing reads the working file: make it the input for that.
    int in = 1, zero = 0, ierr = 0;
    SRES73(in, "KULMEX", zero, "DEFAULT", 0, ierr);
    const bool chosen = select_superelements(list, selected, lst);
    if (!chosen) {
        close_output();
        if (lst != 0) istat = -1;
        return;
    }
    if (seq) {
        sres(1, "KULMEX", wr, itype == 2 ? "FORMATTED" : "UNFORMATTED", "KIFWRI");
    } else {
        sres(1, "KULMEX", 2, "KULMEX", "KIFWRI");
    }
    static constexpr std::array<float, 4> kEnd2 = {2.0f, 0.0f, 0.0f, 0.0f};
    const auto end_file = [&]() {
        int maxw = 1028, est = 0;
        PRES73("IEND", 4, kEnd2, maxw, est);
        return est >= 0;
    };
    const bool single = list.size() == 1 && list[0] == 1;
    if (!seq) {
        if (list.empty()) {
            if (!copy(10, "writing the file") || psel(0) < 0) return fail();
        } else if (single) {
            if (!copy(10, "writing the file") || psel(cur) < 0) return fail();
            (void)RSEL73();  // fails only on a work array it cannot give back, reported by it
            int one = 1;
            CSEL73(one, st);
            if (st != 0 || !copy(10, "writing the file") || psel(1) < 0) return fail();
            (void)RSEL73();  // fails only on a work array it cannot give back, reported by it
        } else {
            if (!copy(10, "writing the file") || psel(cur) < 0) return fail();
            (void)RSEL73();  // fails only on a work array it cannot give back, reported by it
            for (int ref : selected) {
                int r = ref;
                CSEL73(r, st);
                if (st != 0) continue;
                if (!copy(11, "writing the file") || psel(ref) < 0) return fail();
                (void)RSEL73();  // fails only on a work array it cannot give back, reported by it
            }
        }
        MACL02(2);
        working_file_both("KIFWRI");
        return;
    }
    if (list.empty()) {
        if (!copy(0, "writing the file")) return fail();
    } else if (single) {
        if (!copy(cur != 0 ? 2 : 0, "writing the file")) return fail();
        int one = 1;
        CSEL73(one, st);
        if (st != 0 || !copy(1, "writing the file")) return fail();
    } else {
        if (!copy(0, "writing the file")) return fail();
    }
    if (!end_file()) return fail();
    int ios = 0;
    CLSFIL(wr, ios);
    if (ios != 0) {
        MSGOPR(ios);
        MSGUSE(2);
        istat = -1;
        working_file_both("KIFWRI");
        return;
    }
    if (list.empty() || single) {
        working_file_both("KIFWRI");
        return;
    }
    MSGPUT("TOP LEVEL RESULTS FILE HAS BEEN WRITTEN.");
    MSGUSE(0);
    std::vector<float> rec;
    for (int ref : selected) {
        int top = 0;
        CSEL73(top, st);
        in = 1;
        SRES73(in, "KULMEX", zero, "DEFAULT", 0, ierr);
        const int t = hierarch_record(ref, rec) == 0 ? word(rec, 3) : 0;
        int r = ref;
        CSEL73(r, st);
        if (st < 0) {
            status_text(st);
            MSGUSE(2);
            return fail();
        }
        const std::string name = result_file_stem(ref, t);
        const std::string file = file_name_of(prefix, name, ext.trimmed());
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
            continue;
        }
        int iostat = 0;
        OPNFIL(wr, prefix, name, ext.trimmed(), "NEW", form.trimmed(), iostat);
        if (iostat != 0) {
            MSGPUT("CANNOT OPEN NEW FILE -  DOES IT ALREADY EXIST ?");
            open_failure(iostat, file, 2);
            istat = -1;
            working_file_both("KIFWRI");
            return;
        }
        MSGPUT(" ");
        MSGPUT("WRITING FILE:");
        MSGATX(1, file);
        MSGUSE(0);
        forget_unit(wr, itype == 2 ? "FORMATTED" : "UNFORMATTED", false);
        sres(1, "KULMEX", wr, itype == 2 ? "FORMATTED" : "UNFORMATTED", "KIFWRI");
        if (!copy(1, "writing a first-level file") || !end_file()) return fail();
        CLSFIL(wr, ios);
    }
    working_file_both("KIFWRI");
}

}  // namespace brx::app
