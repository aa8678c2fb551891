// Copying between a source superelement (copy source file) and a destination
// superelement (working file): COPMOD picks the data types of an option and
// how their identifiers are renumbered, COPDGR copies the records of one data
// type, NUMLOA finds the highest load-case number of a superelement.
//
// A renumbering is one pair (source value, destination value) per identifier
// field of the type: a source value above 0 copies only records whose field
// holds it and writes the destination value there; a source value 0 with a
// destination value d adds d to the field (an offset); both 0 leave the field
// free.
//
// What holds:
//  - a destination result case that exists and is not unprotected is never
//    written;
//  - overwriting an unprotected destination result case first removes every
//    record of the old case, so nothing of it survives beside the new one;
//  - a record that exists on the destination is never counted as copied
//    unless it was replaced;
//  - records are read whole, however long.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/message.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/copy.h"
#include "results/internal/kit.h"
#include "services/resultcases.h"
#include "services/services.h"

namespace brx::results {
namespace {

constexpr int kStoreError = -1;
constexpr int kTypeError = -2;

void copdgr_error(std::string_view name, std::string_view routine, int st) {
    if (stopped_by_abort()) return;  // the status is the stop's; the command says so
    MSGPUT("Unhandled KIFTOOL error occurred for");
    MSGATX(1, trim_right(name));
    MSGPUT("COPDGR:$$$$$$ ($$$$$):");
    MSGFTX(routine);
    MSGFIN(st);
    MSGATX(1, result_code_text(st));
    MSGUSE(2);
    mark_run_failed();
}

bool is_end(int st) { return st == rc::kEndOfFile || st == rc::kEndOfSuperelement || st == rc::kEndOfDataGroup; }

// The word positions of the reference values of NAME (its first NREF
// identifier fields).
std::vector<int> key_positions(std::string_view name, int nref) {
    TypeEntry e;
    std::vector<int> pos;
    if (type_entry(0, name, e) != 0) return pos;
    for (const int p : identifier_positions(e))
        if (static_cast<int>(pos.size()) < nref && p >= 1) pos.push_back(p);
    return pos;
}

int records_of(std::string_view name) {
    int nrec = 0;
    std::array<int, 3> range{};
    return count_records(name, nrec, range) == 0 ? nrec : 0;
}

// The reference values of every record of NAME on the selected superelement
// of the input file whose word FIELDPOS holds VALUE (FIRST_ONLY: at most
// one). 0 or the failing status.
int records_with(std::string_view name, int fieldpos, int value, bool first_only, std::vector<std::vector<int>>& keys) {
    keys.clear();
    int ind = 0, nref = 0, irec = 0, ierr = 0;
    IDGR73(name, ind, nref, irec, ierr);
    if (ind <= 0) return 0;
    const std::vector<int> keypos = key_positions(name, nref);
    if (static_cast<int>(keypos.size()) < std::max(nref, 1)) return 0;
    int st = SFIR73(name, 0);
    if (st == rc::kEndOfDataGroup || st == rc::kNoPointerTable) return 0;
    if (st < 0) return st;
    std::vector<float> rec;
    for (;;) {
        st = next_record(name, keypos, rec);
        if (is_end(st)) break;
        if (st < 0) return st;
        if (iword(rec, fieldpos) != value) continue;
        std::vector<int> key;
        for (const int p : keypos) key.push_back(iword(rec, p));
        keys.push_back(std::move(key));
        if (first_only) break;
    }
    return 0;
}

// Remove from the selected superelement of the input file (the destination)
// every record of NAME whose word FIELDPOS holds VALUE. 0 or the failing
// status.
int remove_records(std::string_view name, int fieldpos, int value) {
    std::vector<std::vector<int>> keys;
    if (int st = records_with(name, fieldpos, value, false, keys); st < 0) return st;
    for (const std::vector<int>& key : keys) {
        int nw = 0, st = 0;
        DREC73(name, nw, key, static_cast<int>(key.size()), st);
        if (st < 0) return st;
    }
    return 0;
}

// The renumbering of NAME (N pairs, NREF reference values) checked against
// its data type: 0, or COPDGR's status after the report.
int check_layout(const std::string& nm, int n, int nref) {
    TypeEntry e;
    if (int tst = type_entry(0, nm, e); tst != 0 && tst != 1) {
        MSGPUT("Unhandled KIFTYP error occurred for");
        MSGATX(1, nm);
        MSGPUT("COPDGR:KIFTYP, ISTAT=$$$$$");
        MSGFIN(tst);
        MSGUSE(2);
        mark_run_failed();
        return kTypeError;
    }
    if (n > 0 && n != nref) {
        MSGPUT("Illegal NREF specified for");
        MSGATX(1, nm);
        MSGPUT("COPDGR: NREF=$$$, while $$$$$$ says $$$");
        MSGFIN(n);
        MSGFTX("IDGR73");
        MSGFIN(nref);
        MSGUSE(2);
        mark_run_failed();
        return -3;
    }
    if (n > 3) {
        MSGPUT("Attempted use of unimplemented feature.");
        MSGPUT("COPDGR: Data group :");
        MSGATX(1, nm);
        MSGUSE(2);
        mark_run_failed();
        return -4;
    }
    return 0;
}

// One renumbering: the source values that select records, the destination
// values or offsets, and the one field renumbered (the first that is not
// free; -1 none).
struct Renumbering {
    std::span<const int> src, dst;
    std::span<const int> keypos;
    int n = 0, field = -1;

    Renumbering(std::span<const int> s, std::span<const int> d, std::span<const int> kp)
        : src(s), dst(d), keypos(kp), n(static_cast<int>(std::min(s.size(), d.size()))) {
        for (int k = 0; k < n && field < 0; ++k)
            if (src[static_cast<std::size_t>(k)] != 0 || dst[static_cast<std::size_t>(k)] != 0) field = k;
    }

    // Whether REC holds the given source values; if so, its renumbered
    // field gets its destination value or its offset.
    bool take(std::vector<float>& rec) const {
        for (int k = 0; k < n && k < static_cast<int>(keypos.size()); ++k) {
            const int s = src[static_cast<std::size_t>(k)];
            if (s > 0 && iword(rec, keypos[static_cast<std::size_t>(k)]) != s) return false;
        }
        if (field >= 0 && field < static_cast<int>(keypos.size())) {
            const std::size_t p = static_cast<std::size_t>(keypos[static_cast<std::size_t>(field)] - 1);
            const int s = src[static_cast<std::size_t>(field)];
            const int d = dst[static_cast<std::size_t>(field)];
            if (p < rec.size()) rec[p] = static_cast<float>(s > 0 ? d : iword(rec[p]) + d);
        }
        return true;
    }
};

}  // namespace

int COPDGR(std::string_view name, std::span<const int> src, std::span<const int> dst, int sfile, int dfile, int& copied,
           bool overwrite) {
    copied = 0;
    const std::string nm(trim_right(name));
    if (int st = select_files(sfile, dfile)) {
        copdgr_error(nm, "SRES73", st);
        return kStoreError;
    }
    int ind = 0, nref = 0, irec = 0, ierr = 0;
    IDGR73(nm, ind, nref, irec, ierr);
    if (ind <= 0) return 1;
    if (int st = check_layout(nm, static_cast<int>(std::min(src.size(), dst.size())), nref)) return st;
    const std::vector<int> keypos = key_positions(nm, nref);
    const Renumbering renumbering(src, dst, keypos);
    int st = SFIR73(nm, 0);
    if (st == rc::kEndOfDataGroup) return 2;
    if (st == rc::kNoPointerTable) return 1;
    if (st < 0) {
        copdgr_error(nm, "SFIR73", st);
        return kStoreError;
    }
    const bool reactions = nm == "RDNODREA" || nm == "RDNODBOC";
    std::vector<float> rec, there;
    for (;;) {
        (void)select_files(sfile, dfile);
        st = next_record(nm, keypos, rec);
        if (is_end(st)) break;
        if (st < 0 || (st != 0 && st != rc::kMoreSameIdent && st != rc::kLastSameIdent)) {
            copdgr_error(nm, "GREC73", st);
            return kStoreError;
        }
        if (!renumbering.take(rec)) continue;
        std::vector<int> key;
        for (const int p : keypos) key.push_back(iword(rec, p));
        // Reactions already there are kept.
        if (reactions && !key.empty()) {
            (void)select_file(dfile);
            if (get_record(nm, key, there) == 0) continue;
        }
        (void)select_files(sfile, dfile);
        st = put_record(nm, rec);
        if (st == rc::kAlreadyEstablished && (overwrite || nref >= 2) && !key.empty()) {
            (void)select_file(dfile);
            st = replace_record(nm, key, rec);
        }
        if (st == rc::kAlreadyEstablished) continue;
        if (st != 0) {
            copdgr_error(nm, "PRES73", st);
            return kStoreError;
        }
        ++copied;
    }
    return copied > 0 ? 0 : 2;
}

namespace {

// Selects FILE and its superelement SUPER for ROUTINE: 1 when both are
// there, 0 when the superelement is not (nothing of it is in use), -1 after
// an error, reported under ROUTINE's name.
int select_destination(std::string_view routine, int file, int super) {
    if (int st = select_file(file)) {
        kiftool_error(routine, "SRES73", st);
        return -1;
    }
    int s = super;
    const int sst = select_superelement(s);
    if (sst == rc::kReferenceNotFound || sst == -rc::kResultDataNotFound) return 0;
    if (sst != 0) {
        kiftool_error(routine, "CSEL73", sst);
        return -1;
    }
    return 1;
}

}  // namespace

int NUMLOA(int file, int super, int& highest) {
    highest = 0;
    if (const int there = select_destination("NUMLOA", file, super); there <= 0) return there;
    if (records_of("GNODE") == 0) {
        MSGPUT("Model geometry is absent in destination file");
        MSGUSE(2);
        return 3;
    }
    TypeEntry e;
    for (int option = 1;; option = 2) {
        const int tst = type_entry(option, {}, e);
        if (tst == 1) break;
        if (tst != 0) {
            unhandled("KIFTYP", tst);
            return -2;
        }
        if (!e.usable() || !e.class_is("LOAD")) continue;
        int nrec = 0;
        std::array<int, 3> range{};
        if (int st = count_records(e.name.trimmed(), nrec, range)) {
            kiftool_error("NUMLOA", "GNRC73", st);
            return -1;
        }
        if (nrec == 0) continue;
        for (int k = 0; k < std::min(e.n2, 3); ++k)
            if (e.id_kind(k, "LOAD")) highest = std::max(highest, range[static_cast<std::size_t>(k)]);
    }
    return 0;
}

int load_case_in_use(int file, int super, int loadcase, bool& used) {
    used = false;
    if (const int there = select_destination("LOAUSE", file, super); there <= 0) return there;
    TypeEntry e;
    std::vector<std::vector<int>> keys;
    for (int option = 1;; option = 2) {
        const int tst = type_entry(option, {}, e);
        if (tst == 1) break;
        if (tst != 0) {
            unhandled("KIFTYP", tst);
            return -2;
        }
        if (!e.usable() || !(e.class_is("LOAD") || e.class_is("WHYD"))) continue;
        const std::vector<int> pos = identifier_positions(e);
        const std::string nm(e.name.trimmed());
        for (int k = 0; k < std::min({e.n2, 3, static_cast<int>(pos.size())}); ++k) {
            if (!e.id_kind(k, "LOAD") && !e.id_kind(k, "WRES")) continue;
            if (records_of(nm) == 0) break;
            if (int st = records_with(nm, pos[static_cast<std::size_t>(k)], loadcase, true, keys); st < 0) {
                kiftool_error("LOAUSE", "GREC73", st);
                return -1;
            }
            if (!keys.empty()) {
                used = true;
                return 0;
            }
        }
    }
    return 0;
}

namespace {

struct CopyRun {
    int option, sfile, ssuper, dfile, dsuper, snumber, dnumber, dlargest;
    std::span<const float> combination;  // the RDRESCMB to write (option kResultCase)
};

// Which data types an option copies and how they are renumbered; false
// when the type is not copied. SRC, DST the renumbering (empty: unchanged).
bool plan_type(const CopyRun& r, const TypeEntry& e, bool descriptions_there, std::vector<int>& src,
               std::vector<int>& dst) {
    src.clear();
    dst.clear();
    const std::string nm(e.name.trimmed());
    switch (r.option) {
    case copy::kHierarchy: return (e.class_is("HIER") || e.class_is("GENE")) && nm != "IEND";
    case copy::kModel: return (e.class_is("MODL") || e.class_is("GENE")) && nm != "IEND";
    case copy::kLoads: {
        if (!e.class_is("LOAD")) return false;
        const int offset = std::max(r.dnumber, 0);
        const int nref = std::min(e.n2, 3);
        src.assign(static_cast<std::size_t>(nref), 0);
        dst.assign(static_cast<std::size_t>(nref), 0);
        for (int k = 0; k < nref; ++k)
            if (e.id_kind(k, "LOAD")) dst[static_cast<std::size_t>(k)] = offset;
        if (offset == 0) {
            src.clear();
            dst.clear();
        }
        return true;
    }
    case copy::kDescriptions:
        if (!e.class_is("RESU") || e.has_field_kind("IRES")) return false;
        return !descriptions_there || nm == "RDNODREA" || nm == "RDNODBOC";
    case copy::kResultCase:
    case copy::kLoadCase: {
        const bool result = r.option == copy::kResultCase;
        if (result ? !(e.class_is("RESU") || e.class_is("WHYD")) : !(e.class_is("WHYD") || e.class_is("LOAD")))
            return false;
        const int nref = std::min(e.n2, 3);
        int field = -1;
        for (int k = 0; k < nref && field < 0; ++k)
            if (result ? (e.id_kind(k, "IRES") || e.id_kind(k, "WRES"))
                       : (e.id_kind(k, "WRES") || e.id_kind(k, "LOAD")))
                field = k;
        if (field < 0) return false;
        src.assign(static_cast<std::size_t>(nref), 0);
        dst.assign(static_cast<std::size_t>(nref), 0);
        src[static_cast<std::size_t>(field)] = r.snumber;
        dst[static_cast<std::size_t>(field)] = r.dnumber;
        return true;
    }
    default: return false;
    }
}

// What the checks of the destination found for the copy that follows.
struct CopyPlan {
    bool descriptions_there = false;  // result descriptions are there already
    bool overwrite = false;           // an unprotected destination case is replaced
};

// A status that ends COPMOD, or none to go on.
using Verdict = std::optional<int>;

int copmod_error(std::string_view routine, int st) {
    kiftool_error("COPMOD", routine, st);
    return kStoreError;
}

void select_super(int file, int super) {
    (void)select_file(file);
    int s = super;
    (void)select_superelement(s);
}

// The destination of a result case or a load case copy: a new load case
// never goes into one whose loads are there (they would be added to); an
// existing case is replaced only when unprotected.
Verdict check_case_destination(const CopyRun& r, bool geometry, CopyPlan& plan) {
    if (r.option == copy::kResultCase && !geometry) {
        MSGPUT("Model geometry is absent in destination file");
        MSGUSE(2);
        return 3;
    }
    const std::string_view ref = r.option == copy::kResultCase ? "RDRESREF" : "WDRESREF";
    std::vector<float> rec;
    const std::array<int, 1> key = {r.dnumber};
    const int st = get_record(ref, key, rec);
    if (r.option == copy::kLoadCase && st > 0) {
        bool used = false;
        if (int ust = load_case_in_use(r.dfile, r.dsuper, r.dnumber, used); ust < 0) return ust;
        if (used) {
            MSGPUT("Destination loadcase $$$$$$$$ holds loads already (not copied).");
            MSGFIN(r.dnumber);
            MSGUSE(2);
            mark_run_failed();
            return 2;
        }
        select_super(r.dfile, r.dsuper);
    }
    if (st < 0) return copmod_error("GRES73", st);
    if (st != 0) return std::nullopt;
    int flag = kProtected;
    PRORES(1, r.dnumber, flag);
    if (flag != kUnprotected) {
        MSGPUT("Resultcase already exist and is protected");
        MSGUSE(2);
        mark_run_failed();
        return 4;
    }
    plan.overwrite = true;
    return std::nullopt;
}

// The checks of an existing destination superelement (selected) for the
// option: what is there already, and whether the model it needs is.
Verdict check_destination(const CopyRun& r, CopyPlan& plan) {
    const bool geometry = records_of("GNODE") > 0;
    const auto no_geometry = [] {
        MSGPUT("Model geometry is absent in destination file");
        MSGUSE(2);
        return 3;
    };
    switch (r.option) {
    case copy::kModel:
        if (!geometry) return std::nullopt;
        MSGPUT("Model data already exists (not copied).");
        MSGUSE(1);
        return 2;
    case copy::kLoads: {
        if (!geometry) return no_geometry();
        int hs = 0, hd = 0;
        if (int st = NUMLOA(r.sfile, r.ssuper, hs); st < 0) return st;
        if (int st = NUMLOA(r.dfile, r.dsuper, hd); st < 0) return st;
        MSGPUT("Number of loadcases: $$$$$$$$,$$$$$$$$ ");
        MSGFIN(hs);
        MSGFIN(hd);
        MSGUSE(0);
        select_super(r.dfile, r.dsuper);
        return std::nullopt;
    }
    case copy::kDescriptions:
        if (!geometry) return no_geometry();
        plan.descriptions_there = records_of("RDPOINTS") > 0;
        return std::nullopt;
    case copy::kResultCase:
    case copy::kLoadCase: return check_case_destination(r, geometry, plan);
    default: return std::nullopt;
    }
}

// Every record of the destination case DNUMBER that the option copies,
// removed before the case is copied over it, so that nothing of the old
// case survives beside the new one. 0 or the failing status (reported).
int remove_destination_case(const CopyRun& r) {
    select_super(r.dfile, r.dsuper);
    TypeEntry e;
    std::vector<int> src, dst;
    for (int opt = 1;; opt = 2) {
        const int tst = type_entry(opt, {}, e);
        if (tst == 1) break;
        if (tst != 0) {
            unhandled("KIFTYP", tst);
            return kTypeError;
        }
        if (!e.usable() || !plan_type(r, e, false, src, dst)) continue;
        const auto it = std::find(dst.begin(), dst.end(), r.dnumber);
        const std::vector<int> pos = identifier_positions(e);
        const std::size_t k = static_cast<std::size_t>(it - dst.begin());
        if (it == dst.end() || k >= pos.size()) continue;
        if (int st = remove_records(e.name.trimmed(), pos[k], r.dnumber); st < 0) return copmod_error("DREC73", st);
    }
    if (int st = save_superelement(r.dsuper); st != 0) return copmod_error("PSEL73", st);
    select_super(r.sfile, r.ssuper);
    return 0;
}

// Whether the records of data type NM are left out of this copy (reported
// where the user is to know): the identification and text records a
// destination has of its own, loads there already.
// STATUS becomes 2 when loads that are there end the copy.
bool left_out(const CopyRun& r, const TypeEntry& e, const std::string& nm, int& status, bool& stop) {
    if (e.class_is("GENE") && (r.option == copy::kHierarchy || r.option == copy::kModel)) {
        (void)select_file(r.dfile);
        const bool there = records_of(nm) > 0;
        (void)select_file(r.sfile);
        return there;
    }
    if (r.option == copy::kLoads && r.dnumber < 1) {
        select_super(r.dfile, r.dsuper);
        const bool there = records_of(nm) > 0;
        (void)select_file(r.sfile);
        if (there) {
            MSGPUT("Load data already exists (not copied).");
            MSGUSE(1);
            status = 2;
            stop = true;
            return true;
        }
    }
    return false;
}

// The combination record of the case copied (its contributions named as
// the destination names them), in the place of the source's. 0 copied, 2
// nothing to copy (the case is no combination), or COPMOD's status after
// the report.
int copy_combination(const CopyRun& r, bool overwrite) {
    std::vector<float> rec;
    const std::array<int, 1> skey = {r.snumber};
    const int sst = get_record("RDRESCMB", skey, rec);
    if (sst == rc::kRecordEmpty || sst == rc::kOutsideTable || sst == rc::kNoPointerTable ||
        sst == rc::kUnknownDataGroup)
        return 2;
    if (sst != 0) return copmod_error("GRES73", sst);
    if (r.combination.size() < 4) {
        MSGPUT("Combination $$$$$$ is not copied: its contributions are not named");
        MSGFIN(r.snumber);
        MSGPUT("as the destination names them.");
        MSGUSE(2);
        mark_run_failed();
        return kTypeError;
    }
    // The case's RDRESREF comes with it: both must give the same kind.
    {
        std::vector<float> ref;
        const int rst = get_record("RDRESREF", skey, ref);
        if (rst < 0) return copmod_error("GRES73", rst);
        if (rst == 0 && ref.size() >= 6 && !combination_kind_agrees(r.snumber, iword(r.combination, 3), iword(ref, 6))) {
            mark_run_failed();
            return kTypeError;
        }
    }
    rec.assign(r.combination.begin(), r.combination.end());
    rec[1] = static_cast<float>(r.dnumber);
    select_super(r.dfile, r.dsuper);
    int st = put_record("RDRESCMB", rec);
    if (st == rc::kAlreadyEstablished && overwrite) {
        const std::array<int, 1> dkey = {r.dnumber};
        st = replace_record("RDRESCMB", dkey, rec);
    }
    select_super(r.sfile, r.ssuper);
    if (st != 0) return copmod_error("PRES73", st);
    MSGPUT("Data type copied: $$$$$$$$,$$$$$$$$ instances");
    MSGFTX("RDRESCMB");
    MSGFIN(1);
    MSGUSE(0);
    return 0;
}

// The data types of the option copied one by one; STATUS is COPMOD's.
// False when the type table failed: nothing is to be saved then.
bool copy_types(const CopyRun& r, const CopyPlan& plan, int& status) {
    TypeEntry e;
    std::vector<int> src, dst;
    status = 0;
    for (int opt = 1;; opt = 2) {
        const int tst = type_entry(opt, {}, e);
        if (tst == 1) break;
        if (tst != 0) {
            unhandled("KIFTYP", tst);
            status = kTypeError;
            return false;
        }
        if (!e.usable() || !plan_type(r, e, plan.descriptions_there, src, dst)) continue;
        const std::string nm(e.name.trimmed());
        select_super(r.sfile, r.ssuper);
        if (records_of(nm) == 0) continue;
        if (r.option == copy::kResultCase && nm == "RDRESCMB") {
            if (const int cst = copy_combination(r, plan.overwrite); cst < 0) {
                status = cst;
                break;
            }
            continue;
        }
        bool stop = false;
        if (left_out(r, e, nm, status, stop)) {
            if (stop) break;
            continue;
        }
        int copied = 0;
        const int cst = COPDGR(nm, src, dst, r.sfile, r.dfile, copied, plan.overwrite);
        if (cst == 0) {
            MSGPUT("Data type copied: $$$$$$$$,$$$$$$$$ instances");
            MSGFTX(nm);
            MSGFIN(copied);
            MSGUSE(0);
        } else if (cst < 0) {
            unhandled("COPDGR", cst);
            status = kTypeError;
            break;
        }
    }
    return true;
}

}  // namespace

int COPMOD(int option, int sfile, int ssuper, int dfile, int dsuper, int snumber, int dnumber, int dlargest,
           std::span<const float> combination) {
    const CopyRun r{option, sfile, ssuper, dfile, dsuper, snumber, dnumber, dlargest, combination};
    if (int st = select_file(dfile)) return copmod_error("SRES73", st);
    int d = dsuper;
    const int dst_sel = select_superelement(d);
    if (dst_sel < 0 && dst_sel != -rc::kResultDataNotFound) return copmod_error("CSEL73", dst_sel);
    CopyPlan plan;
    if (dst_sel != 0) {
        // A new superelement: what is written goes into tables of its own.
        if (int st = RSEL73(); st < 0) return copmod_error("RSEL73", st);
    } else if (const Verdict v = check_destination(r, plan)) {
        return *v;
    }
    if (int st = select_file(sfile)) return copmod_error("SRES73", st);
    int s = ssuper;
    if (select_superelement(s) != 0) {
        MSGPUT("Model is absent in source file");
        MSGUSE(2);
        mark_run_failed();
        return 1;
    }
    if (plan.overwrite) {
        if (int st = remove_destination_case(r); st != 0) return st;
    }
    int status = 0;
    if (!copy_types(r, plan, status)) return status;
    (void)select_file(dfile);
    if (int st = save_superelement(dsuper); st != 0) return copmod_error("PSEL73", st);
    return status;
}

}  // namespace brx::results
