// CHANGE: a result case's name (RESULTCASE-NAME) or its number, run and
// occurrence (RESULTCASE-NUMBER) in the selected superelements of the working
// file, and the packing of duplicate stress definitions (DUPLICATE-RDSTRESS).
//
// What holds:
//  - a change is validated in every superelement it will touch before any
//    is changed: a superelement that lacks the result case, or (renumbering)
//    already holds the new identification, changes nothing anywhere;
//  - the top superelement gets a new name with the others; when it lacks the
//    result case it is left out of the rename, with a note, before anything
//    is written;
//  - the top superelement, which holds one copy of each case of those below
//    it, is renumbered with them only when every superelement holding the
//    case is selected; else the renumbering is refused (either way it
//    would leave the top and a superelement holding the case under two
//    numbers);
//  - the rename dialogue offers as its default the next result case the
//    superelements hold, and END after the last: a run of defaults ends
//    where the result cases end;
//  - a refused answer marks the run failed.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "resultdata/dgroups.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/copy.h"
#include "results/internal/kit.h"
#include "services/resultcases.h"
#include "services/services.h"

namespace brx::results {
namespace {

constexpr int kChangeError = -1;

struct Super {
    int ref = 0;
    int type = 0, index = 0;
};

// Type and index of superelement REF (words 3 and 4 of its HIERARCH record).
Super superelement_of(int ref) {
    Super s{ref, 0, 0};
    if (select_file(kWorkingFile) != 0) return s;
    int top = 0;
    if (select_superelement(top) != 0) return s;
    std::vector<float> h;
    const std::array<int, 1> key = {ref};
    if (get_record("HIERARCH", key, h) == 0) {
        s.type = iword(h, 3);
        s.index = iword(h, 4);
    }
    return s;
}

void case_line(std::string_view what, int number, int run, int occ) {
    MSGPUT(what);
    MSGAIN(1, number);
    MSGAIN(1, run);
    MSGAIN(1, occ);
}

void in_superelement(std::string_view what, const Super& s) {
    MSGATX(0, what);
    MSGAIN(1, s.type);
    MSGAIN(1, s.index);
}

// The attribute kind names of the renumbering report, kinds 1 to 10.
std::string_view change_kind_name(int kind) {
    static constexpr std::array<std::string_view, 10> kNames = {
        "Response frequency", "Time instant",         "Angle (axissymmetry)", "Load parameter", "Wave direction number",
        "Wave height",        "Excitation frequency", "Water depth",          "Critical load",  "Load case value"};
    return kind >= 1 && kind <= 10 ? kNames[static_cast<std::size_t>(kind - 1)] : std::string_view("Attribute");
}

// The RDRESREF record of internal number INTERNAL in superelement REF of
// the working file (empty when it cannot be read).
std::vector<float> case_record(int ref, int internal) {
    std::vector<float> rec;
    int r = ref;
    if (select_file(kWorkingFile) != 0 || select_superelement(r) != 0) return {};
    const std::array<int, 1> key = {internal};
    if (get_record("RDRESREF", key, rec) != 0) rec.clear();
    return rec;
}

// Whether REC carries an attribute triple of KIND.
bool has_kind(const std::vector<float>& rec, int kind) {
    const int natt = iword(rec, 7);
    for (int i = 0; i < natt; ++i) {
        const int p = 8 + 3 * i;
        if (p + 2 > static_cast<int>(rec.size())) break;
        if (iword(rec, p) == kind) return true;
    }
    return false;
}

void refused_for_all(std::string_view line) {
    MSGPUT(line);
    MSGUSE(2);
    mark_run_failed();
}

void second_pass_error(int number, int run, int occ, const Super& s) {
    MSGPUT("PROGRAMMING ERROR:");
    case_line("Old resultcase", number, run, occ);
    in_superelement(", not found in s.el.", s);
    MSGATX(0, ": (Second pass).");
    MSGUSE(2);
    mark_run_failed();
}

// The superelement references of the list for which a selection succeeds.
std::vector<int> selectable(std::span<const int> refs) {
    std::vector<int> out;
    for (const int ref : refs) {
        int r = ref;
        if (select_superelement(r) == 0) out.push_back(ref == 0 ? r : ref);
    }
    return out;
}

// The smallest result case number above AFTER that a superelement of LIST
// holds, 0 when none does (or the cases cannot be read). It is the default
// of the next rename: a run of defaults (`;`) goes through the result cases
// there are and then takes END, where a default of the last number + 1
// would go on asking for cases that are not there for ever.
int next_case_number(std::span<const int> list, int after) {
    int next = 0;
    std::vector<float> rec;
    for (const int ref : list) {
        int r = ref, nrec = 0;
        std::array<int, 3> range{};
        if (select_file(kWorkingFile) != 0 || select_superelement(r) != 0) continue;
        if (count_records("RDRESREF", nrec, range) != 0) continue;
        for (int k = 1; k <= range[0]; ++k) {
            const std::array<int, 1> key = {k};
            if (get_record("RDRESREF", key, rec) != 0) continue;
            const int number = iword(rec, 4);
            if (number > after && (next == 0 || number < next)) next = number;
        }
    }
    return next;
}

int CHRNAM(std::span<const int> list) {
    int last = 0;
    static constexpr std::array<std::string_view, 2> kItems = {"NAME", "END"};
    constexpr int kEnd = 2;
    for (;;) {
        const int next = next_case_number(list, last);
        ALTINT();
        PUTLOG();
        if (next > 0) ALTDEF(next);
        SETDEF();
        int chosen = 0;
        NXTALT(chosen, next > 0 ? 0 : kEnd, "Rresultcase number (or NAME or END)", kItems);
        if (TRMNAT() || chosen == kEnd) return 0;
        if (chosen == 1) {
            MSGPUT("Name selection not yet available.");
            MSGUSE(1);
            mark_run_failed();
            continue;
        }
        const int number = ALTVAL();
        last = number;
        int run = 1;
        NXTINT(run, 1, "Run number");
        if (TRMNAT()) return 0;
        int kind = 0, occ = 0;
        RESATT("Occurrence number", kind, occ);
        if (TRMNAT()) return 0;
        case_line("Starting validation for resultcase", number, run, occ);
        MSGUSE(0);
        FixedText name(80);
        std::array<FixedText, 4> lines{FixedText(80), FixedText(80), FixedText(80), FixedText(80)};
        std::vector<int> targets(list.begin(), list.end());
        bool valid = true;
        for (const int ref : list) {
            const Super s = superelement_of(ref);
            int k = kind, o = occ;
            FoundCase f;
            FNDRES(kWorkingFile, ref, number, run, 1, k, o, f);
            if (f.status == -2) return kChangeError;
            if (f.status != 0) {
                case_line("Old resultcase", number, run, occ);
                in_superelement(", not found in s.el.", s);
                MSGPUT("Re-name ignored for all superelements");
                MSGUSE(2);
                mark_run_failed();
                valid = false;
                break;
            }
            FixedText n1(80);
            std::array<FixedText, 4> l1 = lines;
            int nname = 0, nlin = 0, ierr = 0;
            const std::array<int, 1> key = {f.internal};
            GTXT73("TDRESREF", key, 1, n1, nname, 4, l1, nlin, ierr);
            if (ierr < 0) {
                unhandled("CHRNAM", ierr);
                return kChangeError;
            }
            if (ierr == 0) {
                name = n1.view();
                if (nlin >= 1) lines[0] = l1[0].view();
            }
        }
        if (!valid) continue;
        // The top superelement is renamed with the others when it holds the
        // result case.
        if (std::find(targets.begin(), targets.end(), 1) == targets.end()) {
            int k = kind, o = occ;
            FoundCase f;
            FNDRES(kWorkingFile, 1, number, run, 0, k, o, f);
            if (f.status == 0) {
                targets.push_back(1);
            } else {
                MSGPUT("NOTE: The top superelement does not hold the resultcase;");
                MSGPUT("      its name is left as it is.");
                MSGUSE(1);
            }
        }
        MSGPUT("Validation successful, re-name starts.");
        MSGUSE(0);
        FixedText newname(64), descr(64);
        for (;;) {
            int n = 0;
            NXTTXT(newname, n, name.trimmed().substr(0, 64), "Resultcase name");
            if (TRMNAT()) return 0;
            int ires = 0;
            const int st = newname.is_blank() ? 1 : FNDNAM(newname.view(), ires, false);
            if (st == 1) break;
            MSGPUT("Resultcase name is already in use.");
            MSGUSE(1);
            mark_run_failed();
            NEWTRY(1);
        }
        int n = 0;
        NXTTXT(descr, n, lines[0].trimmed().substr(0, 64), "Description");
        if (TRMNAT()) return 0;
        if (newname.is_blank()) continue;
        const std::array<FixedText, 1> text = {FixedText(64, descr.view())};
        const int nlin = descr.is_blank() ? 0 : 1;
        for (const int ref : targets) {
            const Super s = superelement_of(ref);
            int k = kind, o = occ;
            FoundCase f;
            FNDRES(kWorkingFile, ref, number, run, 0, k, o, f);
            if (f.status != 0) {
                second_pass_error(number, run, occ, s);
                break;
            }
            const std::array<int, 1> key = {f.internal};
            int nw = 0, ierr = 0;
            DREC73("TDRESREF", nw, key, 1, ierr);
            if (ierr < 0) {
                unhandled("CHRNAM", ierr);
                return kChangeError;
            }
            if (int st = PTXT73("TDRESREF", key, 1, newname.trimmed(), 1, text, nlin); st < 0) {
                unhandled("CHRNAM", st);
                return kChangeError;
            }
            if (int st = save_superelement(ref); st != 0) {
                MSGPUT("Unhandled PSEL73 error = $$$$$");
                MSGFIN(st);
                MSGSYS("CHRNAM");
            }
        }
        // Renamed: an abort from here on keeps this rename in the journal.
        journal_step_done("END");
    }
}

struct Identity {
    int number, run, kind, occurrence;
};

// What a renumbering changed in one superelement, from the record BEFORE and
// AFTER it: the number and run, the attribute, or nothing.
void report_renumbering(const std::vector<float>& before, const std::vector<float>& after, const Identity& o,
                        const Identity& n, const Super& s) {
    const bool moved = iword(before, 3) != iword(after, 3) || iword(before, 4) != iword(after, 4);
    // The attribute words: the count (word 7) and the triples after it.
    const auto attributes = [](const std::vector<float>& r) {
        return std::vector<float>(r.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(6, r.size())), r.end());
    };
    const bool attribute = attributes(before) != attributes(after);
    const auto where = [&] {
        MSGATX(1, "in s.el.");
        MSGAIN(1, s.type);
        MSGAIN(1, s.index);
    };
    if (!moved && !attribute) {
        case_line("Resultcase", o.number, o.run, o.occurrence);
        MSGATX(1, "is unchanged");
        where();
        MSGUSE(1);
        return;
    }
    if (moved || (attribute && n.kind == o.kind)) {
        case_line("Resultcase", o.number, o.run, o.occurrence);
        MSGATX(1, "re-numbered to");
        for (const int v : {n.number, n.run, n.occurrence}) MSGAIN(1, v);
        where();
        MSGUSE(1);
    }
    if (attribute && n.kind != o.kind) {
        MSGPUT("Resultcase:");
        MSGAIN(1, o.number);
        MSGAIN(1, o.run);
        MSGATX(1, change_kind_name(n.kind));
        MSGAIN(1, n.occurrence);
        where();
        MSGUSE(0);
    }
}

// What a renumbering asks: the case as it is and as it is to be, and the
// attribute kind written.
struct Renumbering {
    Identity old, now;
    int wkind = 0;
};

enum class Check { kGood, kMissing, kRefused, kError };

// Whether superelement REF may be renumbered as RN asks (reported where it
// may not): kMissing when it does not hold the old case (QUIET: not said).
Check check_renumbering(int ref, const Renumbering& rn, bool quiet) {
    const Super s = superelement_of(ref);
    int k = rn.old.kind, o = rn.old.occurrence;
    FoundCase f;
    FNDRES(kWorkingFile, ref, rn.old.number, rn.old.run, quiet ? 0 : 1, k, o, f);
    if (f.status == -2) return Check::kError;
    if (f.status != 0) {
        if (quiet) return Check::kMissing;
        case_line("Old resultcase", rn.old.number, rn.old.run, rn.old.occurrence);
        in_superelement(", not found in s.el.", s);
        refused_for_all("Re-numbering ignored for all superelements");
        return Check::kRefused;
    }
    // A new occurrence of a kind the case has no attribute of cannot be
    // set: nothing would change where a change is asked.
    if (rn.wkind >= 1 && rn.now.occurrence >= 1 && !has_kind(case_record(ref, f.internal), rn.wkind)) {
        case_line("Resultcase", rn.old.number, rn.old.run, rn.old.occurrence);
        MSGATX(1, "has no attribute");
        MSGATX(1, change_kind_name(rn.wkind));
        MSGATX(1, "in s.el.");
        MSGAIN(1, s.type);
        MSGAIN(1, s.index);
        refused_for_all("Re-numbering ignored for all superelements");
        return Check::kRefused;
    }
    k = rn.now.kind;
    o = rn.now.occurrence;
    FNDRES(kWorkingFile, ref, rn.now.number, rn.now.run, 1, k, o, f);
    if (f.status == -2) return Check::kError;
    if (f.status == 0) {
        if (rn.now.number != rn.old.number || rn.now.kind == rn.old.kind) {
            case_line("New resultcase", rn.now.number, rn.now.run, rn.now.occurrence);
            in_superelement(", already exist in s.el.", s);
            refused_for_all("Re-numbering ignored for all superelements");
            return Check::kRefused;
        }
        MSGPUT("Change of attribute within resultcase");
        MSGUSE(0);
    }
    return Check::kGood;
}

// The superelements of the hierarchy (ALL) outside LIST that hold the case
// the renumbering asks for: refused, naming the first, when there is one
// (reported). kError after a data store error.
Check held_outside(std::span<const int> all, std::span<const int> list, const Renumbering& rn) {
    for (const int ref : all) {
        if (ref == 1 || std::find(list.begin(), list.end(), ref) != list.end()) continue;
        int k = rn.old.kind, o = rn.old.occurrence;
        FoundCase f;
        FNDRES(kWorkingFile, ref, rn.old.number, rn.old.run, 0, k, o, f);
        if (f.status == -2) return Check::kError;
        if (f.status < 0) continue;
        case_line("Resultcase", rn.old.number, rn.old.run, rn.old.occurrence);
        in_superelement(" is held also by s.el.", superelement_of(ref));
        MSGATX(0, ", which is not selected:");
        MSGPUT("the top superelement holds one copy of it for all the superelements below;");
        MSGPUT("select every superelement that holds it (or ALL) to re-number it.");
        refused_for_all("Re-numbering ignored for all superelements");
        return Check::kRefused;
    }
    return Check::kGood;
}

// The superelements a renumbering changes: those of LIST and, in a file of
// several levels (ALL the superelements below its top), the top
// superelement, which holds one copy of every case of those below it and
// is renumbered with them; when it lacks the case it is left as it is
// (said). The top holding the case is renumbered only with every
// superelement that holds it: renumbered without one, or left while they
// are, it would stand against them (two numbers of one case, which every
// later COPY and SET COPY refuses), so such a renumbering is refused.
// Empty when the renumbering is refused (reported); false after a data
// store error.
bool renumbering_targets(std::span<const int> list, std::span<const int> all, const Renumbering& rn,
                         std::vector<int>& targets) {
    const bool with_top = !all.empty() && !(all.size() == 1 && all[0] == 1);
    targets.clear();
    for (const int ref : list) {
        const Check c = check_renumbering(ref, rn, false);
        if (c == Check::kError) return false;
        if (c != Check::kGood) {
            targets.clear();
            return true;
        }
        targets.push_back(ref);
    }
    if (!with_top || std::find(list.begin(), list.end(), 1) != list.end()) return true;
    const Check c = check_renumbering(1, rn, true);
    if (c == Check::kError) return false;
    if (c == Check::kRefused) {
        targets.clear();
    } else if (c == Check::kMissing) {
        MSGPUT("NOTE: The top superelement does not hold the resultcase;");
        MSGPUT("      its number is left as it is.");
        MSGUSE(1);
    } else {
        const Check h = held_outside(all, list, rn);
        if (h == Check::kError) return false;
        if (h != Check::kGood) {
            targets.clear();
            return true;
        }
        targets.push_back(1);
    }
    return true;
}

int CHGNUM(std::span<const int> list, std::span<const int> all) {
    static constexpr std::array<std::string_view, 1> kItems = {"END"};
    for (;;) {
        ALTINT();
        CLRDEF();
        PUTLOG();
        int chosen = 0;
        NXTALT(chosen, 0, "Old resultcase number (or END)", kItems);
        if (TRMNAT() || chosen == 1) return 0;
        const int old = ALTVAL();
        int orun = 0;
        CLRDEF();
        NXTINT(orun, 0, "Old run number");
        if (TRMNAT()) return 0;
        int okind = 0, oocc = 0;
        RESATT("Old occurrence number", okind, oocc);
        if (TRMNAT()) return 0;
        int nnum = old, nrun = orun;
        if (!ask_record_number(nnum, old, "New resultcase number")) return 0;
        if (!ask_record_number(nrun, orun, "New run number")) return 0;
        int nkind = okind, nocc = oocc;
        RESATT("New occurrence number", nkind, nocc);
        if (TRMNAT()) return 0;
        case_line("Starting validation for resultcase", old, orun, oocc);
        MSGUSE(0);
        const Renumbering rn{{old, orun, okind, oocc}, {nnum, nrun, nkind, nocc}, nkind != 0 ? nkind : okind};
        std::vector<int> targets;
        if (!renumbering_targets(list, all, rn, targets)) return kChangeError;
        if (targets.empty()) continue;
        MSGPUT("Validation successful, re-numbering starts.");
        MSGUSE(0);
        for (const int ref : targets) {
            const Super s = superelement_of(ref);
            int k = okind, o = oocc;
            FoundCase f;
            FNDRES(kWorkingFile, ref, old, orun, 0, k, o, f);
            if (f.status != 0) {
                second_pass_error(old, orun, oocc, s);
                break;
            }
            const std::vector<float> before = case_record(ref, f.internal);
            const int st = RENRES(kWorkingFile, ref, f.internal, nnum, nrun, rn.wkind, nocc, 0, 0.0f);
            if (st != 0) {
                case_line("Re-numbering of", old, orun, oocc);
                in_superelement(", FAILED in s.el.", s);
                MSGUSE(2);
                unhandled("RENRES", st);
                return kChangeError;
            }
            report_renumbering(before, case_record(ref, f.internal), rn.old, {nnum, nrun, rn.wkind, nocc}, s);
        }
        // Renumbered: an abort from here on keeps this change in the journal.
        journal_step_done("END");
    }
}

}  // namespace

void CHGMEN(CommandLoopState&) {
    static constexpr std::array<std::string_view, 3> kItems = {"RESULTCASE-NAME", "RESULTCASE-NUMBER",
                                                               "DUPLICATE-RDSTRESS"};
    int chosen = 2;
    NXTALT(chosen, 2, "CHANGE", kItems);
    if (TRMNAT()) return;
    if (int st = select_file(kWorkingFile)) return unhandled("SRES73", st);
    int top = 0;
    if (int st = select_superelement(top)) {
        if (st != rc::kReferenceNotFound && st != -rc::kResultDataNotFound) return unhandled("CSEL73", st);
        MSGPUT("All selected superelements are empty");
        MSGUSE(1);
        mark_run_failed();
        return;
    }
    std::vector<int> list(10000, 0);
    int n = 0, st = 0;
    GESLST(1, list, n, st);
    if (st != 0) return unhandled("GESLST", st);
    list.resize(static_cast<std::size_t>(std::max(n, 0)));
    KIFLST(-1, list, n);
    std::vector<int> selected(std::max<std::size_t>(list.size(), 1), 0);
    int nsel = 0;
    SELSUP(list, selected, nsel);
    if (TRMNAT()) return;
    PUTLOG();
    if (nsel <= 0) return;
    selected.resize(static_cast<std::size_t>(nsel));
    (void)select_file(kWorkingFile);
    const std::vector<int> supers = selectable(selected);
    if (supers.empty()) {
        MSGPUT("All selected superelements are empty");
        MSGUSE(1);
        mark_run_failed();
        return;
    }
    if (chosen == 3) {
        for (const int ref : supers) {
            int r = ref;
            if (select_superelement(r) != 0) continue;
            int pst = 0;
            RDSRCH(2, pst);
            if (pst == 0) pst = save_superelement(r);
            if (pst != 0) unhandled("RDSRCH", pst);
        }
        (void)select_file(kWorkingFile);
        int t = 0;
        (void)select_superelement(t);
        return;
    }
    const int result = chosen == 1 ? CHRNAM(supers) : CHGNUM(supers, list);
    if (result != 0) fail_command();  // what it renumbered before goes back
    (void)select_file(kWorkingFile);
    int t = 0;
    (void)select_superelement(t);
}

}  // namespace brx::results
