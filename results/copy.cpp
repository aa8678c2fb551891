// COPY: model, loads and result cases from the copy source file (result
// file 2, opened by SET COPY SOURCE-FILE) into the working file (file 1).
//
// The steps: the superelements to copy (one key or ALL), what to copy, the
// hierarchy first when the working file is empty, a verification pass over
// every superelement (the model must be the same), then the copy of the
// results (with the loads they need) or of the loads alone.
//
// What holds:
//  - one verification error refuses every copy of the command: nothing is
//    copied then (the missing model of a superelement may have been copied
//    in the verification pass, as the pass copies what the destination
//    lacks);
//  - a destination result case that is not unprotected is never written;
//  - a superelement that got anything gets a DATE record;
//  - the command ends with the working file selected as input and output.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/copy.h"
#include "results/internal/kit.h"
#include "services/services.h"

namespace brx::results {
namespace {

struct Pair {
    int source = 0;
    int dest = 0;
    bool skip = false;
};

enum CopyChoice { kChoiceModel = 1, kChoiceResults, kChoiceAll, kChoiceStructure, kChoiceLoads };

struct CopyCommand {
    explicit CopyCommand(CommandLoopState& st) : s(st) {}
    CommandLoopState& s;
    std::vector<Pair> pairs;
    int source_top = 0;
    bool all = false;
    bool hierarchy_first = false;
    bool verify_model = false, results = false, loads = false;
    bool written = false;
    bool failed = false;
};

// The superelements below hierarchy reference 1 of the selected file (a
// file without hierarchy: TOP alone).
std::vector<int> superelements(int top) {
    std::vector<int> list(10000, 0);
    int n = 0, st = 0;
    GESLST(1, list, n, st);
    if (st != 0 || n <= 0) return {top};
    list.resize(static_cast<std::size_t>(n));
    return list;
}

// Whether the selected file has superelements below hierarchy reference 1.
bool has_hierarchy() {
    std::vector<int> probe(10000, 0);
    int n = 0, st = 0;
    GESLST(1, probe, n, st);
    return st == 0 && n > 0;
}

// The listing of the superelements (a file without hierarchy: its one).
void show_superelements(const std::vector<int>& list) {
    if (has_hierarchy()) {
        KIFLST(-1, list, static_cast<int>(list.size()));
    } else {
        KIFLST(-1, {}, 0);
    }
}

void key_limits(std::string_view what, int count) {
    MSGPUT(what);
    MSGATX(1, "key limits = [1,");
    MSGAIN(1, count);
    MSGATX(0, "].");
    MSGUSE(2);
    mark_run_failed();
}

// The header of a superelement: its type and index from the source's
// hierarchy.
void superelement_header(const CopyCommand& c, int sref) {
    int type = 0, index = 0;
    if (select_file(kSourceFile) == 0) {
        int top = c.source_top;
        if (select_superelement(top) == 0) {
            std::vector<float> h;
            const std::array<int, 1> key = {sref};
            if (get_record("HIERARCH", key, h) == 0) {
                type = iword(h, 3);
                index = iword(h, 4);
            } else if (get_record("IDENT", std::array<int, 1>{1}, h) == 0) {
                type = iword(h, 3);
            }
        }
    }
    MSGPUT(" ");
    MSGPUT("Superelement Type.Index :");
    MSGAIN(1, type);
    MSGATX(0, ".");
    MSGAIN(0, index);
    MSGATX(1, "Reference:");
    MSGAIN(1, sref);
    MSGPUT("============================================");
    MSGUSE(0);
}

// A DATE record on superelement DREF of the working file.
void date_on(int dref) {
    if (select_file(kWorkingFile) != 0) return;
    int d = dref;
    if (select_superelement(d) != 0) return;
    PUTDAT();
    // A failing save has reported itself through the error line.
    (void)save_superelement(dref);
}

bool choose_superelements(CopyCommand& c) {
    if (int st = select_file(kSourceFile)) {
        unhandled("SRES73", st);
        return false;
    }
    int top = 0;
    if (int st = select_superelement(top)) {
        unhandled("CSEL73", st);
        return false;
    }
    c.source_top = top;
    const bool source_hierarchy = has_hierarchy();
    const std::vector<int> list = superelements(top);
    show_superelements(list);
    static constexpr std::array<std::string_view, 1> kAll = {"ALL"};
    ALTINT();
    int chosen = 1;
    NXTALT(chosen, 1, "Select source file superelement to copy (give KEY), or ALL", kAll);
    if (TRMNAT()) return false;
    const int count = static_cast<int>(list.size());
    if (chosen == 0) {
        const int k = ALTVAL();
        if (k < 1 || k > count) {
            key_limits("No such source superelement key,", count);
            return false;
        }
        const int sref = list[static_cast<std::size_t>(k - 1)];
        if (int st = select_file(kWorkingFile)) {
            unhandled("SRES73", st);
            return false;
        }
        int dtop = 0;
        const int st = select_superelement(dtop);
        if (st == 0) {
            const std::vector<int> dlist = superelements(dtop);
            show_superelements(dlist);
            int dk = k;
            NXTINT(dk, k, "Select corresponding destination file superelement key");
            if (TRMNAT()) return false;
            if (dk < 1 || dk > static_cast<int>(dlist.size())) {
                key_limits("No such destination superelement key,", static_cast<int>(dlist.size()));
                return false;
            }
            c.pairs = {{sref, dlist[static_cast<std::size_t>(dk - 1)]}};
        } else if (st == rc::kReferenceNotFound || st == -rc::kResultDataNotFound) {
            MSGPUT("Destination file is empty.");
            MSGPUT("Hierarchy structure will be copied first.");
            MSGUSE(1);  // what the COPY does, no failure
            c.pairs = {{sref, sref}};
            c.hierarchy_first = true;
        } else {
            unhandled("CSEL73", st);
            return false;
        }
        return true;
    }
    c.all = true;
    for (const int r : list) c.pairs.push_back({r, r});
    if (int st = select_file(kWorkingFile)) {
        unhandled("SRES73", st);
        return false;
    }
    int dtop = 0;
    const int st = select_superelement(dtop);
    if (st == rc::kReferenceNotFound || st == -rc::kResultDataNotFound) {
        MSGPUT("Destination file is empty.");
        MSGPUT("Hierarchy structure will be copied first.");
        MSGUSE(1);
        c.hierarchy_first = true;
    } else if (st != 0) {
        unhandled("CSEL73", st);
        return false;
    } else if (!source_hierarchy && !has_hierarchy()) {
        // Two files without a hierarchy: the model of the one goes to the
        // model of the other, whatever reference each keeps it under (a
        // file written by WRITE KIN-DIRECT-ACCESS keeps it as its top
        // level, 0; a READ saves it as superelement 1).
        c.pairs = {{top, dtop}};
    }
    return true;
}

// The verification pass; false when the copy is refused or failed.
bool verify(CopyCommand& c) {
    const FileTypeTable& ft = file_type_table();
    int errors = 0;
    for (Pair& p : c.pairs) {
        superelement_header(c, p.source);
        const int st = VERMOD(kSourceFile, p.source, kWorkingFile, p.dest, ft.abs_tolerance, ft.rel_tolerance);
        if (st < 0) {
            unhandled("VERMOD", st);
            return false;
        }
        if (c.verify_model) {
            if (st == 1 || st == 3) ++errors;
            if (st == 4) p.skip = true;
            if (st == 2) {
                bool wrote = false;
                for (const int option : {copy::kModel, copy::kDescriptions}) {
                    const int cst = COPMOD(option, kSourceFile, p.source, kWorkingFile, p.dest, 0, 0, 0);
                    if (cst < 0) {
                        unhandled("COPMOD", cst);
                        return false;
                    }
                    if (cst == 0) wrote = true;
                }
                if (wrote) {
                    c.written = false;
                    date_on(p.dest);
                }
            }
        } else if (c.results || c.loads) {
            if (st >= 1 && st <= 3) ++errors;
        }
    }
    if (errors > 0) {
        MSGPUT(" ");
        MSGPUT("Number of verification error(s) = $$$$$.");
        MSGFIN(errors);
        MSGPUT("Further COPY processing is refused.");
        MSGUSE(2);
        mark_run_failed();
        return false;
    }
    MSGPUT("No verification errors occurred.");
    MSGUSE(0);
    return true;
}

// A copy whose every entry was refused (protected destinations) copied
// nothing: it is reported as not done.
void nothing_copied(int refused, int copied) {
    if (refused == 0 || copied != 0) return;
    MSGPUT("ERROR: Nothing was copied: every destination was protected.");
    MSGUSE(2);
    mark_run_failed();
}

// What the copy of one entry's source case is: a basic case, or a
// combination with its RDRESCMB as the destination is to hold it.
enum class Mapping { kBasic, kMapped, kUnmapped, kError };

// The destination internal number of the source case INTERNAL (in the
// selected source superelement, registered there as SOURCE) when this copy
// takes it to the destination DEST: the one the copy list gives it, else the
// destination's own case of its number, run and attributes. 0 when there is
// none, or more than one.
int destination_of(int internal, std::span<const Registered> source, std::span<const Registered> dest,
                   std::span<const CopyEntry> list) {
    for (const CopyEntry& e : list)
        if (e.source == internal) return e.dest_internal;
    const auto it = std::find_if(source.begin(), source.end(), [&](const Registered& r) { return r.internal == internal; });
    if (it == source.end()) return 0;
    int matches = 0;
    const Registered* match = same_case(dest, it->external, it->run, occurrence_of(it->rec), matches);
    return matches == 1 ? match->internal : 0;
}

// The combination of entry E on the pair P with each contribution named by
// the destination's internal number of its case (CMB); kBasic for a case
// that is no combination. A contribution that has no case in the
// destination is reported by the case's number and run (kUnmapped); a data
// store error is reported too (kError).
Mapping map_combination(const Pair& p, const CopyEntry& e, std::span<const CopyEntry> list, std::vector<float>& cmb) {
    cmb.clear();
    std::vector<Registered> source, dest;
    int s = p.source;
    if (select_file(kSourceFile) != 0 || select_superelement(s) != 0) return Mapping::kBasic;
    const std::array<int, 1> key = {e.source};
    const int st = get_record("RDRESCMB", key, cmb);
    if (st == rc::kRecordEmpty || st == rc::kOutsideTable || st == rc::kNoPointerTable ||
        st == rc::kUnknownDataGroup)
        return Mapping::kBasic;
    if (st != 0) {
        kiftool_error("COPMEN", "GRES73", st);
        return Mapping::kError;
    }
    if (!registered_cases("COPMEN", source)) return Mapping::kError;
    if (select_file(kWorkingFile) == 0) {
        int d = p.dest;
        if (select_superelement(d) == 0 && !registered_cases("COPMEN", dest)) return Mapping::kError;
    }
    const auto own = std::find_if(source.begin(), source.end(), [&](const Registered& r) { return r.internal == e.source; });
    const int ncontr = iword(cmb, 4);
    if (own == source.end() || ncontr < 1 || static_cast<int>(cmb.size()) < 4 + 3 * ncontr) {
        MSGPUT("Combination (internal $$$$$$) of the source file cannot be copied:");
        MSGFIN(e.source);
        MSGPUT("its records are damaged.");
        MSGUSE(2);
        return Mapping::kUnmapped;
    }
    bool mapped = true;
    for (int k = 0; k < ncontr; ++k) {
        float& word = cmb[static_cast<std::size_t>(4 + 3 * k)];
        const int basic = iword(word);
        const int to = destination_of(basic, source, dest, list);
        if (to > 0) {
            word = static_cast<float>(to);
            continue;
        }
        mapped = false;
        const auto it = std::find_if(source.begin(), source.end(), [&](const Registered& r) { return r.internal == basic; });
        MSGPUT("Combination $$$$$$ run $$$$ cannot be copied: its basic");
        MSGFIN(own->external);
        MSGFIN(own->run);
        if (it == source.end()) {
            MSGPUT("resultcase (internal $$$$$$) is not in the source file.");
            MSGFIN(basic);
        } else {
            MSGPUT("resultcase $$$$$$ run $$$$ has no one resultcase of its number,");
            MSGFIN(it->external);
            MSGFIN(it->run);
            MSGPUT("run and attributes in the working file to refer to.");
        }
        MSGUSE(2);
    }
    return mapped ? Mapping::kMapped : Mapping::kUnmapped;
}

// Whether every basic case the combination CMB names is in the destination
// superelement of P (a basic case whose copy failed is not): else the
// combination is not copied (reported).
bool contributions_there(const Pair& p, std::span<const float> cmb) {
    if (select_file(kWorkingFile) != 0) return false;
    int d = p.dest;
    if (select_superelement(d) != 0) return false;
    std::vector<float> rec;
    const int ncontr = iword(cmb, 4);
    for (int k = 0; k < ncontr; ++k) {
        const std::array<int, 1> key = {iword(cmb[static_cast<std::size_t>(4 + 3 * k)])};
        if (get_record("RDRESREF", key, rec) == 0) continue;
        MSGPUT("NOT COPIED: the combination's basic resultcase (internal $$$$$$)");
        MSGFIN(key[0]);
        MSGPUT("is not in the destination.");
        MSGUSE(2);
        mark_run_failed();
        return false;
    }
    return true;
}

// Every combination of the list mapped before anything is copied: a
// combination that cannot be named in the destination refuses the copy of
// results as a whole (reported), so that nothing of it is left half done.
bool combinations_mapped(const CopyCommand& c, std::span<const CopyEntry> list) {
    bool all = true;
    std::vector<float> cmb;
    for (const Pair& p : c.pairs) {
        if (p.skip) continue;
        for (const CopyEntry& e : list) {
            const Mapping m = map_combination(p, e, list, cmb);
            if (m == Mapping::kError) return false;
            if (m == Mapping::kUnmapped) all = false;
        }
    }
    if (all) return true;
    MSGPUT("COPY of results is refused: nothing is copied.");
    MSGUSE(2);
    mark_run_failed();
    return false;
}

bool results_loop(CopyCommand& c, std::vector<CopyEntry>& list) {
    if (!combinations_mapped(c, list)) return false;
    const FileTypeTable& ft = file_type_table();
    int refused = 0, copied = 0;
    int largest = 0;
    for (const CopyEntry& e : list) largest = std::max(largest, e.dest_internal);
    for (const Pair& p : c.pairs) {
        if (p.skip) continue;
        superelement_header(c, p.source);
        bool wrote = false;
        const int dst = COPMOD(copy::kDescriptions, kSourceFile, p.source, kWorkingFile, p.dest, 0, 0, 0);
        if (copy_stopped()) return false;
        if (dst == 1) continue;
        if (dst != 0 && dst != 2) {
            unhandled("COPMOD", dst);
            return false;
        }
        if (dst == 0) wrote = true;
        int hs = 0, hd = 0;
        if (NUMLOA(kSourceFile, p.source, hs) < 0 || NUMLOA(kWorkingFile, p.dest, hd) < 0) return false;
        const int vst = VERLOA(kSourceFile, p.source, kWorkingFile, p.dest, ft.abs_tolerance, ft.rel_tolerance);
        int offset = 0;
        bool copy_loads = false;
        if (vst == 2) copy_loads = true;
        if (vst == 3) {
            copy_loads = true;
            offset = hd;
        }
        bool skip = false;
        if (copy_loads) {
            const int lst = COPMOD(copy::kLoads, kSourceFile, p.source, kWorkingFile, p.dest, offset, offset, offset);
            if (copy_stopped()) return false;
            if (lst != 0) {
                skip = true;
            } else {
                MSGPUT("Copy of loads completed.");
                MSGUSE(0);
                wrote = true;
            }
        }
        // The basic cases first: a combination refers to its cases as the
        // destination holds them once they are copied.
        std::vector<std::pair<CopyEntry, std::vector<float>>> entries;
        for (const CopyEntry& e : skip ? std::vector<CopyEntry>{} : list) {
            std::vector<float> cmb;
            const Mapping m = map_combination(p, e, list, cmb);
            if (m == Mapping::kError || m == Mapping::kUnmapped) return false;
            entries.emplace_back(e, m == Mapping::kMapped ? cmb : std::vector<float>{});
        }
        std::stable_partition(entries.begin(), entries.end(), [](const auto& x) { return x.second.empty(); });
        for (const auto& [e, cmb] : entries) {
            MSGPUT(" ");
            MSGPUT("Copy to destination resultcase:");
            for (const int v : {e.dest_number, e.dest_run, e.dest_occurrence}) MSGAIN(1, v);
            MSGUSE(0);
            int flag = kProtected;
            PRORES(1, e.dest_internal, flag);
            if (flag != kUnprotected) {
                MSGPUT("NOT COPIED: Destination was protected.");
                MSGUSE(1);
                ++refused;
                continue;
            }
            if (!cmb.empty() && !contributions_there(p, cmb)) continue;
            const int cst = COPMOD(copy::kResultCase, kSourceFile, p.source, kWorkingFile, p.dest, e.source,
                                   e.dest_internal, largest, cmb);
            if (copy_stopped()) return false;
            if (cst != 0) continue;
            MSGPUT("Copy completed.");
            MSGUSE(0);
            ++copied;
            wrote = true;
            const int l = RENLOA(kWorkingFile, p.dest, e.dest_internal, offset);
            const int r = RENRES(kWorkingFile, p.dest, e.dest_internal, e.dest_number, e.dest_run, e.dest_kind,
                                 e.dest_occurrence, 0, 0.0f);
            const int t = RENTXT(kWorkingFile, p.dest, e.dest_internal, largest);
            const int status = std::min({l < 0 ? l : 0, r, t});
            if (status == 0) {
                MSGPUT("Rename completed.");
                MSGUSE(0);
            } else {
                MSGPUT("Rename failure =");
                MSGAIN(1, status);
                MSGUSE(2);
                mark_run_failed();
            }
        }
        if (wrote) {
            c.written = false;
            date_on(p.dest);
        }
    }
    if (copy_stopped()) return false;
    if (!(c.pairs.size() == 1 && c.pairs[0].dest == 1)) {
        int top = 0;
        (void)VERRES(kWorkingFile, top);  // each reports what it finds
        (void)VERNAM(kWorkingFile, top);
    }
    MSGPUT("COPY of results completed.");
    MSGPUT(" ");
    MSGUSE(0);
    nothing_copied(refused, copied);
    if (c.all) {
        if (!write_copy_list(c.s.copy_words[1], {})) unhandled("NCDW73", -1);
        int flag = 0;
        PRORES(3, 0, flag);
        MSGPUT("NOTE: COPY control data has been cleared.");
        MSGPUT("      a) Protection list (SET COPY PROTECTION )");
        MSGPUT("      b) Resultcase list (SET COPY RESULTCASES)");
        MSGPUT("      Respecify these commands for further COPY.");
        MSGUSE(1);
    }
    return true;
}

bool loads_loop(CopyCommand& c, bool with_list, std::vector<CopyEntry>& list) {
    int refused = 0, copied = 0;
    int largest = 0;
    for (const CopyEntry& e : list) largest = std::max(largest, e.dest_internal);
    for (const Pair& p : c.pairs) {
        if (p.skip) continue;
        int type = 0;
        if (select_file(kSourceFile) == 0) {
            int s = p.source;
            std::vector<float> id;
            if (select_superelement(s) == 0 && get_record("IDENT", std::array<int, 1>{1}, id) == 0) type = iword(id, 3);
        }
        MSGPUT(" ");
        MSGPUT("Superelement Type :");
        MSGAIN(1, type);
        MSGATX(1, "Reference:");
        MSGAIN(1, p.source);
        MSGPUT("============================================");
        MSGUSE(0);
        bool wrote = false;
        if (!with_list) {
            int hd = 0;
            if (NUMLOA(kWorkingFile, p.dest, hd) < 0) continue;
            const int lst = COPMOD(copy::kLoads, kSourceFile, p.source, kWorkingFile, p.dest, hd, hd, hd);
            if (copy_stopped()) return false;
            if (lst != 0) continue;
            MSGPUT("Copy completed.");
            MSGUSE(0);
            wrote = true;
        } else {
            for (const CopyEntry& e : list) {
                MSGPUT(" ");
                MSGPUT("Copy to destination loadcase:");
                MSGAIN(1, e.dest_number);
                MSGUSE(0);
                int flag = kProtected;
                PRORES(1, e.dest_internal, flag);
                if (flag != kUnprotected) {
                    MSGPUT("NOT COPIED: Destination was protected.");
                    MSGUSE(1);
                    ++refused;
                    continue;
                }
                const int cst = COPMOD(copy::kLoadCase, kSourceFile, p.source, kWorkingFile, p.dest, e.source,
                                       e.dest_internal, largest);
                if (copy_stopped()) return false;
                if (cst != 0) continue;
                MSGPUT("Copy completed.");
                MSGUSE(0);
                ++copied;
                wrote = true;
                const int r = RWDREF(kWorkingFile, p.dest, e.dest_internal, e.dest_kind, e.dest_occurrence, 0, 0.0f);
                if (r == 0 || r == 1) {
                    MSGPUT(r == 0 ? "Rename completed." : "Rename not performed.");
                    MSGUSE(0);
                } else {
                    MSGPUT("Rename failure =");
                    MSGAIN(1, r);
                    MSGUSE(2);
                    mark_run_failed();
                }
            }
        }
        if (wrote) {
            c.written = false;
            date_on(p.dest);
        }
    }
    if (copy_stopped()) return false;
    MSGPUT("COPY of loads completed.");
    MSGPUT(" ");
    MSGUSE(0);
    nothing_copied(refused, copied);
    return true;
}

void run_copy(CopyCommand& c) {
    CommandLoopState& s = c.s;
    if (s.copy_words[0] == 0) {
        refuse_command("ERROR: COPY source file is undefined.", "   ==> Use SET COPY SOURCE-FILE ...");
        return;
    }
    if (!choose_superelements(c)) return;
    static constexpr std::array<std::string_view, 5> kWhat = {"MODEL", "RESULTS", "ALL", "STRUCTURE", "LOADS"};
    CLRDEF();
    int chosen = 0;
    NXTALT(chosen, 0, "Copy Model, Results or All", kWhat);
    if (TRMNAT() || chosen < 1) return;
    const bool list_exists = s.copy_words[1] != 0;
    switch (chosen) {
    case kChoiceModel: c.verify_model = true; break;
    case kChoiceResults:
        c.verify_model = true;
        c.results = true;
        c.hierarchy_first = false;
        break;
    case kChoiceAll:
        c.verify_model = true;
        c.results = list_exists;
        c.loads = true;
        break;
    case kChoiceStructure: c.hierarchy_first = true; break;
    case kChoiceLoads:
        c.loads = true;
        c.hierarchy_first = false;
        break;
    default: return;
    }
    std::vector<CopyEntry> list;
    if (list_exists && !read_copy_list(s.copy_words[1], list)) {
        unhandled("NCDR73", -1);
        return;
    }
    if (c.results && !list_exists) {
        refuse_command("Can not copy results, since source & destination", "resultcases have not been defined.");
        MSGPUT("Use SET COPY PROTECTION ...");
        MSGPUT("and SET COPY RESULTCASES ...");
        MSGUSE(2);
        return;
    }
    if (c.loads && !list_exists) {
        MSGPUT("All loads will be copied, since source & ");
        MSGPUT("destination loadcases have not been defined.");
        MSGUSE(1);
    }
    if ((c.results || (c.loads && chosen == kChoiceLoads)) && list_exists && list.empty()) {
        MSGPUT("Resultcase copy list is empty, cannot copy.");
        MSGPUT("Use SET COPY PROTECTION ...");
        MSGPUT("and SET COPY RESULTCASES ...");
        MSGUSE(2);
        mark_run_failed();
        return;
    }
    // Results copied into superelements whose result attributes disagree
    // with their top would be matched against a stale top: refused, with
    // the working file as it was.
    if (c.results && !working_file_empty()) {
        int top = -1;
        if (verify_before_copy(top) == 3) {
            MSGPUT("COPY of results is refused: nothing is copied.");
            MSGUSE(2);
            return;
        }
    }
    if (c.hierarchy_first) {
        const int st =
            COPMOD(copy::kHierarchy, kSourceFile, c.source_top, kWorkingFile, std::max(c.source_top, 1), 0, 0, 0);
        if (st < 0) {
            unhandled("COPMOD", st);
            return;
        }
        if (st == 0) c.written = true;
    }
    if (!c.verify_model && !c.results && !c.loads) return;
    if (!verify(c)) return;
    if (c.results) {
        (void)results_loop(c, list);
    } else if (c.loads) {
        (void)loads_loop(c, list_exists, list);
    }
}

}  // namespace

void COPMEN(CommandLoopState& s) {
    CopyCommand c(s);
    run_copy(c);
    if (c.written && select_file(kWorkingFile) == 0) {
        int top = 0;
        if (select_superelement(top) == 0) {
            PUTDAT();
            (void)save_superelement(top);  // a failing save has reported itself
        }
    }
    (void)select_file(kWorkingFile);
    int top = 0;
    // Once the working file holds a superelement (a COPY into an empty
    // working file gave it one), it holds data that the commands may use.
    if (select_superelement(top) == 0) s.data_read = 1;
}

}  // namespace brx::results
