// Verification: the result cases of a file's superelements against its top
// superelement (VERRES, VERNAM), and the model and the loads of a source
// superelement against a destination superelement (VERMOD, VERLOA, through
// VERDGR, one data type at a time).
//
// What holds:
//  - two values differ only when their difference exceeds both the absolute
//    tolerance and the relative tolerance times the reference value;
//  - two records of different length differ (the length is word 1);
//  - the top superelement collects every result case it lacks; what it got
//    before a violation stops the walk stays, with a DATE record, except
//    in the check before a copy, which puts it back and refuses the copy;
//  - a data type whose verification is switched off is never compared and
//    never fails a comparison.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/message.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/copy.h"
#include "results/internal/kit.h"
#include "services/services.h"

namespace brx::results {
namespace {

constexpr int kTopMissing = -1;

// The superelements of the selected file below hierarchy reference 1; a file
// without hierarchy gives its one superelement TOP.
[[nodiscard]] int hierarchy_list(int top, std::vector<int>& list) {
    list.assign(10000, 0);
    int n = 0, st = 0;
    GESLST(1, list, n, st);
    if (st != 0) return st;
    list.resize(static_cast<std::size_t>(std::max(n, 0)));
    if (list.empty()) list.push_back(top);
    return 0;
}

// Create the pointer table of NAME on the top superelement when it has none
// and save the top's headers.
[[nodiscard]] int ensure_table(std::string_view name, int top, int size, int code, std::string_view tag) {
    int idx = 0, nref = 0, itype = 0, ierr = 0;
    IDGW73(name, idx, nref, itype, ierr);
    if (ierr != rc::kUnknownDataGroup && ierr != rc::kNoPointerTable) return 0;
    const std::array<int, 3> itab = {std::max(size, 1), 0, 0};
    int st = PTAB73(name, itab, code);
    if (st >= 0) {
        st = PSEL73(top, false);  // the file's own top level
        if (st == rc::kReferenceExists) st = 0;
    }
    if (st < 0) {
        kiftool_error(tag, "PTAB73", st);
        return -1;
    }
    return 0;
}

// Save the top superelement's headers after a record was stored on it.
[[nodiscard]] int save_top(int top, std::string_view tag) {
    int st = PSEL73(top, false);  // the file's own top level
    if (st == rc::kReferenceExists) st = 0;
    if (st != 0) {
        kiftool_error(tag, "PSEL73", st);
        return -1;
    }
    return 0;
}

void write_date_on_top(int top, std::string_view tag) {
    int t = top;
    if (select_superelement(t) != 0) return;
    PUTDAT();
    (void)save_top(top, tag);
}

struct HierarchyWalk {
    explicit HierarchyWalk(std::string_view t) : tag(t) {}
    std::string_view tag;
    int top = kTopMissing;
    std::vector<int> list;
};

// The frame of VERRES and VERNAM: the file, its top and its superelements.
[[nodiscard]] int start_walk(int file, HierarchyWalk& w) {
    if (file > 0) {
        if (int st = select_file(file)) {
            kiftool_error(w.tag, "SRES73", st);
            return -1;
        }
    }
    int ref = 0;
    if (int st = select_superelement(ref)) {
        kiftool_error(w.tag, "CSEL73", st);
        return -1;
    }
    w.top = ref;
    if (int st = hierarchy_list(w.top, w.list)) {
        kiftool_error(w.tag, "GESLST", st);
        return -1;
    }
    return 0;
}

void report_attribute_violation(int ires, int word, float top_value, int super, float value) {
    MSGPUT("Verification of   : RDRESREF,");
    MSGPUT("                  :");
    MSGATX(1, "Relative tolerance violation");
    MSGUSE(2);
    MSGPUT("                  : Resultcase:");
    MSGAIN(1, ires);
    MSGUSE(0);
    MSGPUT("                  : Field $$$, Structure  =");
    MSGFIN(word);
    MSGARE(1, top_value, "Pretty", 0);
    MSGPUT("                  : Superelement $$$$$$$$ =");
    MSGFIN(super);
    MSGARE(1, value, "Pretty", 0);
    MSGPUT("Verification of data type is stopped.");
    MSGUSE(0);
    MSGPUT("Superelements has inconsistent Result attributes.");
    MSGUSE(2);
    mark_run_failed();
}

// The first word (from 1) where A and B differ, 0 when they agree; a record
// of another length differs at its first word (its length).
int first_difference(std::span<const float> a, std::span<const float> b, float abs_tol, float rel_tol) {
    if (a.size() != b.size()) return 1;
    for (std::size_t j = 0; j < a.size(); ++j)
        if (values_differ(a[j], b[j], abs_tol, rel_tol)) return static_cast<int>(j + 1);
    return 0;
}

}  // namespace

int VERRES(int file, int& top) {
    HierarchyWalk w("VERRES");
    top = kTopMissing;
    if (start_walk(file, w) != 0) return -1;
    top = w.top;
    if (ensure_table("RDRESREF", top, static_cast<int>(w.list.size()), 1, "PTAB73") != 0) return -1;
    const FileTypeTable& ft = file_type_table();
    bool written = false;
    int status = 0;
    std::vector<float> rec, trec;
    for (const int super : w.list) {
        if (super == top) continue;
        int s = super;
        int st = select_superelement(s);
        if (st == rc::kReferenceNotFound || st == -rc::kResultDataNotFound) continue;
        if (st != 0) {
            kiftool_error("VERRES", "CSEL73", st);
            status = -1;
            break;
        }
        int nrec = 0;
        std::array<int, 3> range{};
        if (int c = count_records("RDRESREF", nrec, range)) {
            kiftool_error("VERRES", "GNRC73", c);
            status = -1;
            break;
        }
        for (int ref = 1; ref <= range[0] && status == 0; ++ref) {
            const std::array<int, 1> key = {ref};
            st = get_record("RDRESREF", key, rec);
            if (st == rc::kRecordEmpty || st == rc::kOutsideTable) continue;
            if (st == rc::kNoPointerTable || st == rc::kUnknownDataGroup || st == rc::kEndOfDataGroup) break;
            if (st != 0) {
                kiftool_error("VERRES", "GRES73", st);
                status = -1;
                break;
            }
            int t = top;
            if (select_superelement(t) != 0) break;
            const std::array<int, 1> tkey = {iword(rec, 2)};
            st = get_record("RDRESREF", tkey, trec);
            if (st == rc::kRecordEmpty || st == rc::kOutsideTable || st == rc::kNoPointerTable) {
                st = put_record("RDRESREF", rec);
                if (st != 0) {
                    kiftool_error("VERRES", "PRES73", st);
                    status = -1;
                    break;
                }
                if (save_top(top, "VERRES") != 0) {
                    status = -1;
                    break;
                }
                written = true;
            } else if (st != 0) {
                kiftool_error("VERRES", "GRES73", st);
                status = -1;
                break;
            } else if (const int word = first_difference(trec, rec, ft.abs_tolerance, ft.rel_tolerance)) {
                const std::size_t j = static_cast<std::size_t>(word - 1);
                report_attribute_violation(tkey[0], word, j < trec.size() ? trec[j] : 0.0f, super,
                                           j < rec.size() ? rec[j] : 0.0f);
                status = 3;
                break;
            }
            s = super;
            if (select_superelement(s) != 0) break;
        }
        if (status != 0) break;
    }
    if (written) write_date_on_top(top, "VERRES");
    return status;
}

int verify_before_copy(int& top) {
    top = kTopMissing;
    if (int st = select_file(kWorkingFile)) {
        kiftool_error("VERRES", "SRES73", st);
        return -1;
    }
    // What the check writes (the cases the top lacks) stands only with a
    // consistent file.
    const bool marked = mark_superelements() == 0;
    const int status = VERRES(kWorkingFile, top);
    if (status != 3) {
        if (marked) keep_superelements();
        return status;
    }
    if (marked && restore_superelements() < 0) {
        MSGPUT("THE WORKING FILE COULD NOT BE SET BACK TO ITS STATE BEFORE THE CHECK.");
        MSGUSE(2);
    }
    refuse_file_changes();
    (void)select_file(kWorkingFile);  // the file was selected above
    return status;
}

int VERNAM(int file, int& top) {
    HierarchyWalk w("VERNAM");
    top = kTopMissing;
    if (start_walk(file, w) != 0) return -1;
    top = w.top;
    int nrec = 0;
    std::array<int, 3> range{};
    if (int c = count_records("RDRESREF", nrec, range)) {
        kiftool_error("VERNAM", "GNRC73", c);
        return -1;
    }
    if (ensure_table("TDRESREF", top, range[0], 41, "PTAB73") != 0) return -1;
    bool written = false;
    int status = 0;
    for (const int super : w.list) {
        if (super == top) continue;
        int s = super;
        int st = select_superelement(s);
        if (st == rc::kReferenceNotFound || st == -rc::kResultDataNotFound) continue;
        if (st != 0) {
            kiftool_error("VERNAM", "CSEL73", st);
            status = -1;
            break;
        }
        std::array<int, 3> srange{};
        if (int c = count_records("TDRESREF", nrec, srange)) {
            kiftool_error("VERNAM", "GNRC73", c);
            status = -1;
            break;
        }
        for (int ref = 1; ref <= srange[0]; ++ref) {
            const std::array<int, 1> key = {ref};
            FixedText name(80), tname(80);
            std::array<FixedText, 4> lines{FixedText(80), FixedText(80), FixedText(80), FixedText(80)};
            std::array<FixedText, 4> tlines = lines;
            int nname = 0, nlin = 0, ierr = 0;
            GTXT73("TDRESREF", key, 1, name, nname, 4, lines, nlin, ierr);
            if (ierr > 0) continue;
            if (ierr < 0) {
                kiftool_error("VERNAM", "GTXT73", ierr);
                status = -1;
                break;
            }
            int t = top;
            if (select_superelement(t) != 0) break;
            int tn = 0, tl = 0;
            GTXT73("TDRESREF", key, 1, tname, tn, 4, tlines, tl, ierr);
            if (ierr > 0) {
                const int pst = PTXT73("TDRESREF", key, 1, name.view(), nname, lines, nlin);
                if (pst < 0) {
                    kiftool_error("VERNAM", "PTXT73", pst);
                    status = -1;
                    break;
                }
                if (save_top(top, "VERNAM") != 0) {
                    status = -1;
                    break;
                }
                written = true;
            } else if (ierr < 0) {
                kiftool_error("VERNAM", "GTXT73", ierr);
                status = -1;
                break;
            } else if (!(tname == name)) {
                MSGPUT("Resultcase has different names: ");
                MSGATX(1, tname.trimmed());
                MSGATX(2, name.trimmed());
                MSGUSE(1);
            }
            s = super;
            if (select_superelement(s) != 0) break;
        }
        if (status != 0) break;
    }
    if (written) write_date_on_top(top, "VERNAM");
    return status;
}

// ---- Source against destination ----------------------------------------------------

namespace {

// One data type compared, source against destination: its name, the
// instance counts, the text of the report and how loud it is.
struct TypeCheck {
    std::string nm;
    bool quiet = false;
    int sfile = 0, dfile = 0;
    float abs_tol = 0.0f, rel_tol = 0.0f;
    std::string text = "(No message)";
    int nsrc = 0, ndst = 0;

    void header(int sev) const {
        MSGPUT("Verification of   : $$$$$$$$,");
        MSGFTX(nm);
        MSGATX(1, "(" + std::to_string(nsrc) + "," + std::to_string(ndst) + ") instances (source,dest.)");
        MSGPUT("                  :");
        MSGATX(1, text);
        MSGUSE(quiet ? 0 : sev);
    }
    // STATUS with TEXT reported at severity SEV.
    int reported(int status, std::string_view what, int sev) {
        text = what;
        header(sev);
        return status;
    }
    int store_error(std::string_view routine, int st) const {
        MSGPUT("Unhandled KIFTOOL error occurred for");
        MSGATX(1, nm);
        MSGPUT("VERDGR:$$$$$$ ($$$$$):");
        MSGFTX(routine);
        MSGFIN(st);
        MSGATX(1, result_code_text(st));
        MSGUSE(2);
        mark_run_failed();
        return -1;
    }
};

using Verdict = std::optional<int>;

// What the instance counts of both files and the switch of the data type
// settle: a status, or none when the records are to be compared.
Verdict compare_counts(TypeCheck& c) {
    std::array<int, 3> range{};
    if (int st = select_file(c.dfile); st != 0) return c.store_error("SRES73", st);
    if (int st = count_records(c.nm, c.ndst, range); st != 0) return c.store_error("GNRC73", st);
    if (int st = select_file(c.sfile); st != 0) return c.store_error("SRES73", st);
    if (int st = count_records(c.nm, c.nsrc, range); st != 0) return c.store_error("GNRC73", st);
    int on = 1;
    SWIVER(2, c.nm, on);
    if (on == 0) return c.reported(5, "WARNING: Data type verification is switched off", 1);
    if (c.nsrc == 0) return c.ndst > 0 ? 1 : 4;
    if (c.ndst == 0) return 2;
    if (c.nsrc != c.ndst) return c.reported(3, "Number of instances not identical", 1);
    return std::nullopt;
}

// The destination record of the source record just read (SRC_STATUS its
// status): in a run of records of one identification the next one in
// sequence, else the one of KEY. The status of the read.
int destination_record(const TypeCheck& c, std::span<const float> srec, std::span<const int> key, int src_status,
                       int last_src, int last_dst, std::vector<float>& drec) {
    (void)select_file(c.dfile);
    if (!(src_status == rc::kMoreSameIdent && last_src == rc::kMoreSameIdent && last_dst == rc::kMoreSameIdent))
        return get_record(c.nm, key, drec);
    FixedText dg(8, c.nm);
    drec.resize(std::max<std::size_t>(srec.size(), 10240));
    int dnw = 0, dmax = static_cast<int>(drec.size()), st = 0;
    GREC73_R(dg, dnw, drec, dmax, st);
    if (st >= 0 && st != rc::kEndOfDataGroup)
        drec.resize(static_cast<std::size_t>(std::clamp(dnw, 0, static_cast<int>(drec.size()))));
    return st;
}

void report_difference(TypeCheck& c, std::span<const int> key, int word, std::span<const float> srec,
                       std::span<const float> drec) {
    c.reported(3, "Relative tolerance violation", 2);
    for (std::size_t k = 0; k < key.size(); ++k) {
        MSGPUT("                  : Reference key $$ :");
        MSGFIN(static_cast<int>(k + 1));
        MSGAIN(1, key[k]);
    }
    const std::size_t j = static_cast<std::size_t>(word - 1);
    MSGPUT("                  : Field $$$, Source value =");
    MSGFIN(word);
    MSGARE(1, j < srec.size() ? srec[j] : 0.0f, "Pretty", 0);
    MSGPUT("                  :            Dest. value  =");
    MSGARE(1, j < drec.size() ? drec[j] : 0.0f, "Pretty", 0);
    MSGPUT("Verification of data type is stopped.");
    MSGUSE(0);
}

// Every source record against its destination record, until the first
// that differs or is not there: VERDGR's status.
int compare_records(TypeCheck& c, std::span<const int> keypos) {
    std::vector<float> srec, drec;
    std::vector<int> key;
    int count = 0, last_src = 0, last_dst = 0;
    for (;;) {
        (void)select_file(c.sfile);
        bool completion_failed = false;
        const int src_status = next_record(c.nm, keypos, srec, &completion_failed);
        if (src_status == rc::kEndOfFile || src_status == rc::kEndOfSuperelement ||
            src_status == rc::kEndOfDataGroup) {
            MSGPUT("Verification of:  $$$$$$$$,$$$$$$$$ instances: OK");
            MSGFTX(c.nm);
            MSGFIN(count);
            MSGUSE(0);
            return 0;
        }
        if (completion_failed) return c.store_error("GREM73", src_status);
        if (src_status != 0 && src_status != rc::kMoreSameIdent && src_status != rc::kLastSameIdent)
            return c.store_error("GREC73", src_status);
        key.clear();
        for (const int p : keypos) key.push_back(iword(srec, p));
        const int st = destination_record(c, srec, key, src_status, last_src, last_dst, drec);
        last_src = src_status;
        last_dst = st;
        if (st == rc::kOutsideTable || st == rc::kRecordEmpty || st == rc::kEndOfDataGroup ||
            st == rc::kNoPointerTable)
            return c.reported(3, "Record not present in Destination", 2);
        if (st != 0 && st != rc::kMoreSameIdent && st != rc::kLastSameIdent) return c.store_error("GRES73", st);
        if (const int word = first_difference(srec, drec, c.abs_tol, c.rel_tol)) {
            report_difference(c, key, word, srec, drec);
            return 3;
        }
        ++count;
    }
}

// The comparison of one data type, both superelements selected.
int compare_type(TypeCheck& c, std::span<const int> idpos) {
    if (const Verdict v = compare_counts(c)) return *v;
    int ind = 0, nref = 0, irec = 0, ierr = 0;
    IDGR73(c.nm, ind, nref, irec, ierr);
    std::vector<int> keypos;
    for (const int p : idpos)
        if (static_cast<int>(keypos.size()) < nref && p >= 1) keypos.push_back(p);
    if (keypos.empty() || static_cast<int>(keypos.size()) < nref)
        return c.reported(0, "Checked only number of instances (not contents)", 1);
    const int st = SFIR73(c.nm, 0);
    if (st == rc::kNoPointerTable) return c.reported(1, "Data type is absent in SOURCE", 1);
    if (st < 0) return c.store_error("SFIR73", st);
    return compare_records(c, keypos);
}

}  // namespace

void VERDGR(std::string_view name, std::span<const int> idpos, int sfile, int dfile, float abs_tol, float rel_tol,
            int& status) {
    TypeCheck c{std::string(trim_right(name)), status == 10, sfile, dfile, abs_tol, rel_tol};
    status = compare_type(c, idpos);
    // Both superelements are selected: only the files change here.
    (void)select_file(sfile);
}

namespace {

// The frame of VERMOD and VERLOA.
struct Comparison {
    std::string_view tag;
    std::string_view absent_source, absent_both, absent_dest, identical;
    bool loads = false;
};

// Both superelements selected when both hold data: none, else the
// comparison's status (the absence reported).
Verdict select_both(const Comparison& c, int sfile, int ssuper, int dfile, int dsuper) {
    auto store_error = [&](std::string_view routine, int st) {
        kiftool_error(c.tag, routine, st);
        return -1;
    };
    if (int st = select_file(dfile)) return store_error("SRES73", st);
    int d = dsuper;
    int st = select_superelement(d);
    const bool dest_ok = st == 0;
    if (st < 0 && st != -rc::kResultDataNotFound) return store_error("CSEL73", st);
    if (int s2 = select_file(sfile)) return store_error("SRES73", s2);
    int s = ssuper;
    st = select_superelement(s);
    const bool src_ok = st == 0;
    if (st < 0 && st != -rc::kResultDataNotFound) return store_error("CSEL73", st);
    if (!src_ok) {
        MSGPUT(dest_ok ? c.absent_source : c.absent_both);
        MSGUSE(1);
        return dest_ok ? 1 : 4;
    }
    if (!dest_ok) {
        MSGPUT(c.absent_dest);
        MSGUSE(1);
        return 2;
    }
    return std::nullopt;
}

// A data type that differs, reported: 0 when it is only a warning (the
// boundary conditions), else 3.
int type_differs(const Comparison& c, const std::string& nm) {
    if (nm == "BNBCD" || (!c.loads && (nm == "RDNODREA" || nm == "RDNODBOC"))) {
        MSGPUT(c.loads ? "Warning: Boundary conditions are not identical" : "Warning: Boundary conditions not identical");
        MSGUSE(1);
        return 0;
    }
    if (c.loads) {
        MSGPUT("Different loads in: $$$$$$$$ ");
        MSGFTX(nm);
        MSGPUT("Source & destination loads are different");
        MSGUSE(0);
    } else {
        MSGPUT("Data group not identical : $$$$$$$$ ");
        MSGFTX(nm);
        MSGPUT("Source & destination models are not identical");
        MSGUSE(2);
    }
    return 3;
}

int compare_superelements(const Comparison& c, int sfile, int ssuper, int dfile, int dsuper, float abs_tol,
                          float rel_tol) {
    if (const Verdict v = select_both(c, sfile, ssuper, dfile, dsuper)) return *v;
    bool absent_noted = false;
    TypeEntry e;
    for (int option = 1;; option = 2) {
        const int tst = type_entry(option, {}, e);
        if (tst == 1) break;
        if (tst != 0) {
            MSGPUT("Unhandled KIFTYP error = $$$$$");
            MSGFIN(tst);
            MSGUSE(2);
            mark_run_failed();
            return -3;
        }
        if (!e.usable() || e.text()) continue;
        const bool compared =
            c.loads ? e.class_is("LOAD") : e.class_is("MODL") || (e.class_is("RESU") && !e.has_field_kind("IRES"));
        if (!compared) continue;
        const std::string nm(e.name.trimmed());
        int vst = c.loads ? 10 : 0;
        VERDGR(nm, identifier_positions(e), sfile, dfile, abs_tol, rel_tol, vst);
        if (vst < 0) return -1;
        if (vst == 0 || vst == 4 || vst == 5) continue;
        if (vst == 2 && (c.loads || (ssuper == 1 && dsuper == 1))) {
            absent_noted = true;
            continue;
        }
        if (const int d = type_differs(c, nm)) return d;
    }
    if (absent_noted) {
        MSGPUT(c.absent_dest);
        MSGUSE(1);
        return 2;
    }
    MSGPUT(c.identical);
    MSGUSE(0);
    return 0;
}

}  // namespace

int VERMOD(int sfile, int ssuper, int dfile, int dsuper, float abs_tol, float rel_tol) {
    static constexpr Comparison kModel{.tag = "VERMOD",
                                       .absent_source = "Model is absent in source file",
                                       .absent_both = "Model is absent in source & destination files",
                                       .absent_dest = "Model is absent in destination file",
                                       .identical = "Source & destination models are identical",
                                       .loads = false};
    return compare_superelements(kModel, sfile, ssuper, dfile, dsuper, abs_tol, rel_tol);
}

int VERLOA(int sfile, int ssuper, int dfile, int dsuper, float abs_tol, float rel_tol) {
    static constexpr Comparison kLoads{.tag = "VERLOA",
                                       .absent_source = "Loads are absent in source file",
                                       .absent_both = "No loads in source & destination files",
                                       .absent_dest = "Loads are absent in destination file",
                                       .identical = "Source & destination loads are identical",
                                       .loads = true};
    return compare_superelements(kLoads, sfile, ssuper, dfile, dsuper, abs_tol, rel_tol);
}

}  // namespace brx::results
