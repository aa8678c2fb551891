// CREATE RESULT-COMBINATION: new result cases of the working file defined as
// sums of existing (basic) result cases, each with a factor and a phase
// angle, real or complex; and FNDNAM, a result case found by its name.
//
// A combination is written, in every selected superelement that holds all
// its basic result cases, as three records under one internal number:
// RDRESCMB (3 x NCONTR + 4 words: length, internal number, complex flag,
// NCONTR, then per contribution the basic case's internal number, the factor
// and the phase angle in radians), RDRESREF (a copy of the first basic
// case's record with the combination's numbers when all basic cases agree
// from word 5 on, else the 10-word form) and, for a named combination,
// TDRESREF.
//
// What holds:
//  - a basic case is the same case in every superelement: the one of its
//    number, run and attributes there, named in that superelement's RDRESCMB
//    by its internal number there; a superelement that lacks it, or holds it
//    more than once, gets a NOTE and no combination;
//  - the internal number of a new combination is above every RDRESREF
//    reference of every selected superelement, so no write meets a record
//    that exists; a write that does is a failure, never reported as written;
//  - a refused answer changes nothing and marks the run failed; a
//    contribution beyond the 3412th is refused, so that no combination is
//    written longer than its readers take;
//  - combinations written before an abort or an error stay.
#include <algorithm>
#include <array>
#include <span>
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
#include "services/resultcases.h"
#include "services/services.h"

namespace brx::results {

int FNDNAM(std::string_view name, int& ires, bool exact_first) {
    const std::string_view given = trim_right(name);
    int nrec = 0;
    std::array<int, 3> range{};
    if (count_records("TDRESREF", nrec, range) != 0) return 1;
    std::vector<int> exact, prefix;
    for (int ref = 1; ref <= range[0]; ++ref) {
        const std::array<int, 1> key = {ref};
        FixedText tname(80);
        std::array<FixedText, 4> lines{FixedText(80), FixedText(80), FixedText(80), FixedText(80)};
        int nname = 0, nlin = 0, ierr = 0;
        GTXT73("TDRESREF", key, 1, tname, nname, 4, lines, nlin, ierr);
        if (ierr < 0) break;
        if (ierr > 0 || nname != 1) continue;
        const std::string_view stored = tname.trimmed();
        if (stored.substr(0, given.size()) != given) continue;
        prefix.push_back(ref);
        if (stored == given) exact.push_back(ref);
    }
    const std::vector<int>& hits = exact_first && !exact.empty() ? exact : prefix;
    if (hits.empty()) return 1;
    ires = hits.front();
    return hits.size() == 1 ? 0 : 2;
}

std::vector<std::pair<int, int>> occurrence_of(std::span<const float> rec) {
    std::vector<std::pair<int, int>> att;
    const int natt = iword(rec, 7);
    for (int i = 0; i < natt; ++i) {
        const int p = 8 + 3 * i;
        if (p + 1 > static_cast<int>(rec.size())) break;
        att.emplace_back(iword(rec, p), iword(rec, p + 1));
    }
    std::sort(att.begin(), att.end());
    return att;
}

bool registered_cases(std::string_view tag, std::vector<Registered>& out) {
    out.clear();
    int nrec = 0;
    std::array<int, 3> range{};
    if (int st = count_records("RDRESREF", nrec, range)) {
        kiftool_error(tag, "GNRC73", st);
        return false;
    }
    std::vector<float> rec;
    for (int ref = 1; ref <= range[0]; ++ref) {
        const std::array<int, 1> key = {ref};
        const int st = get_record("RDRESREF", key, rec);
        if (st == rc::kRecordEmpty || st == rc::kOutsideTable) continue;
        if (st != 0) {
            kiftool_error(tag, "GRES73", st);
            return false;
        }
        out.push_back({iword(rec, 4), ref, iword(rec, 3), iword(rec, 5), rec});
    }
    return true;
}

const Registered* same_case(std::span<const Registered> here, int number, int run,
                            const std::vector<std::pair<int, int>>& occurrence, int& matches) {
    const Registered* match = nullptr;
    matches = 0;
    for (const Registered& r : here)
        if (r.external == number && r.run == run && occurrence_of(r.rec) == occurrence) {
            match = &r;
            ++matches;
        }
    return match;
}

namespace {

// The most contributions a combination holds: its RDRESCMB record (3 words
// a contribution and 4 more) stays within the 10240 words every reader of it
// takes.
constexpr int kMaxContributions = (10240 - 4) / 3;

// A contribution: the basic case as the reference superelement holds it
// (its internal number there; its number, run and attributes, by which the
// same case is found in every other superelement), its factor and phase.
struct Contribution {
    int internal = 0;
    int external = 0, run = 0;
    std::vector<std::pair<int, int>> occurrence;
    float factor = 1.0f;
    float angle = 0.0f;  // radians
};

struct Combination {
    int number = 0, run = 1, complex = 0;
    FixedText name{64}, description{64};
    std::vector<Contribution> parts;
};

enum class Next { kGoOn, kAgain, kEnd };

void refused(std::string_view l1, std::string_view l2 = {}) {
    MSGPUT(l1);
    if (!l2.empty()) MSGPUT(l2);
    MSGUSE(2);
    mark_run_failed();
    NEWTRY(1);
}

struct Rescmb {
    std::vector<int> list;  // selected superelement references
    int reference = 0;      // the reference superelement
    std::vector<Registered> registered;
    int last_number = 0;
    bool ended = false;

    bool select_reference() const {
        if (select_file(kWorkingFile) != 0) return false;
        int r = reference;
        return select_superelement(r) == 0;
    }

    // The registered result cases, rebuilt.
    bool rebuild() {
        registered.clear();
        return select_reference() && registered_cases("RESCMB", registered);
    }

    const Registered* by_internal(int internal) const {
        for (const Registered& r : registered)
            if (r.internal == internal) return &r;
        return nullptr;
    }

    // The next internal number: above every reference of every selected
    // superelement.
    int next_internal() {
        int highest = 0;
        for (const int ref : list) {
            int r = ref;
            if (select_superelement(r) != 0) continue;
            int nrec = 0;
            std::array<int, 3> range{};
            if (count_records("RDRESREF", nrec, range) == 0) highest = std::max(highest, range[0]);
        }
        return highest + 1;
    }
};

void abort_combined() {
    MSGPUT("CANNOT USE COMBINED RESULTCASESIN FURTHER COMBINATIONS.");
    MSGPUT("COMBINATION COMMAND ABORTED");
    MSGUSE(2);
    mark_run_failed();
}

// The default occurrence (kind, number) among OCCURRENCES: the first kind
// whose number differs between the first and the last.
void occurrence_default(const Registered& first, const Registered& last, int& kind, int& number) {
    kind = 0;
    number = 0;
    std::vector<std::pair<int, int>> noted;
    for (const Registered* r : {&first, &last}) {
        const int natt = iword(r->rec, 7);
        for (int i = 0; i < natt; ++i) {
            const int p = 8 + 3 * i;
            if (p + 1 > static_cast<int>(r->rec.size())) break;
            const int k = iword(r->rec, p), n = iword(r->rec, p + 1);
            const auto it = std::find_if(noted.begin(), noted.end(), [&](const auto& x) { return x.first == k; });
            if (it == noted.end()) {
                noted.emplace_back(k, n);
            } else if (it->second != n) {
                kind = k;
                number = it->second;
                return;
            }
        }
    }
}

bool has_attribute(const Registered& r, int kind, int number) {
    const int natt = iword(r.rec, 7);
    for (int i = 0; i < natt; ++i) {
        const int p = 8 + 3 * i;
        if (p + 1 > static_cast<int>(r.rec.size())) break;
        if (iword(r.rec, p) == kind && iword(r.rec, p + 1) == number) return true;
    }
    return false;
}

// The basic case given by NUMBER: its run, then its occurrence when the
// number has several. kGoOn with BASIC set, or kAgain / kEnd.
Next basic_by_number(const Rescmb& c, int number, const Registered*& basic) {
    int run = 1;
    for (;;) {
        NXTINT(run, 1, "RUN NUMBER FOR BASIC RESULTCASE");
        if (TRMNAT()) return Next::kEnd;
        if (run >= 1) break;
        refused("NEGATIVE RUN NUMBER IS IMPOSSIBLE");
    }
    std::vector<const Registered*> occ;
    for (const Registered& r : c.registered)
        if (r.external == number && r.run == run) occ.push_back(&r);
    if (occ.empty()) {
        refused("BASIC RESULTCASE SPECIFIED IS NOT FOUND.");
        return Next::kAgain;
    }
    if (occ.front()->type >= 100) {
        abort_combined();
        return Next::kEnd;
    }
    results_state().last_basic = number;
    for (;;) {
        int kind = 0, num = 0;
        if (occ.size() > 1) occurrence_default(*occ.front(), *occ.back(), kind, num);
        RESATT("BASIC RESULTCASE OCURRENCE IDENTIFICATION", kind, num);
        if (TRMNAT()) return Next::kEnd;
        if (occ.size() == 1) {
            basic = occ.front();
            return Next::kGoOn;
        }
        for (const Registered* r : occ)
            if (has_attribute(*r, kind, num)) {
                basic = r;
                break;
            }
        if (basic) {
            if (basic->type < 100) return Next::kGoOn;
            abort_combined();
            return Next::kEnd;
        }
        refused("NO SUCH OCCURRENCE FOUND");
    }
}

// The basic case given by its name. kGoOn with BASIC set, or kAgain / kEnd.
Next basic_by_name(const Rescmb& c, const Registered*& basic) {
    ResultsState& rs = results_state();
    FixedText name(64);
    int n = 0;
    NXTTXT(name, n, rs.last_contribution.view(), "CONTRIBUTION NAME");
    if (TRMNAT()) return Next::kEnd;
    if (!c.select_reference()) return Next::kEnd;
    int ires = 0;
    const int st = FNDNAM(name.view(), ires, true);
    if (st == 1) {
        refused("Resultcase name does not exist");
        return Next::kAgain;
    }
    if (st == 2) {
        refused("Resultcase name is not unique");
        return Next::kAgain;
    }
    basic = c.by_internal(ires);
    if (!basic) {
        refused("Resultcase name does not exist");
        return Next::kAgain;
    }
    rs.last_contribution = name.view();
    rs.last_basic = basic->external;
    if (basic->type >= 100) {
        refused("Cannot use combined resultcase in further combinations.");
        return Next::kAgain;
    }
    return Next::kGoOn;
}

// One contribution; kEnd ends the command, kAgain asks the basic prompt
// again, kGoOn with DONE set ends the contributions.
Next contribution(const Rescmb& c, Combination& comb, bool& done) {
    static constexpr std::array<std::string_view, 2> kItems = {"NAME", "END"};
    ALTINT();
    ALTDEF(results_state().last_basic);
    SETDEF();
    int chosen = 2;
    NXTALT(chosen, 2, "BASIC RESULTCASE NUMBER", kItems);
    if (TRMNAT()) return Next::kEnd;
    if (chosen == 2) {
        done = true;
        return Next::kGoOn;
    }
    if (static_cast<int>(comb.parts.size()) >= kMaxContributions) {
        // Every reader of RDRESCMB takes records of at most 10240 words.
        MSGPUT("A COMBINATION HOLDS AT MOST $$$$$$ CONTRIBUTIONS:");
        MSGFIN(kMaxContributions);
        MSGPUT("NO FURTHER CONTRIBUTION IS TAKEN; END WRITES THOSE GIVEN.");
        MSGUSE(2);
        mark_run_failed();
        NEWTRY(1);
        return Next::kAgain;
    }
    const Registered* basic = nullptr;
    const Next found = chosen == 0 ? basic_by_number(c, ALTVAL(), basic) : basic_by_name(c, basic);
    if (found != Next::kGoOn) return found;
    float factor = 1.0f, angle = 0.0f;
    NXTREA(factor, 1.0f, "BASIC RESULTCASE FACTOR");
    if (TRMNAT()) return Next::kEnd;
    NXTREA(angle, 0.0f, "BASIC RESULTCASE PHASE ANGLE (DEGREES)");
    if (TRMNAT()) return Next::kEnd;
    comb.parts.push_back({basic->internal, basic->external, basic->run, occurrence_of(basic->rec), factor,
                          angle / 360.0f * 6.2831855f});
    PUTLOG();
    return Next::kGoOn;
}

// The type and index of superelement REF for the messages (0 and 0 for a
// file without hierarchy); false after the report of a failing read.
bool superelement_identity(int ref, int& type, int& index) {
    type = 0;
    index = 0;
    if (ref <= 0) return true;
    int top = 0;
    if (int st = select_superelement(top)) {
        kiftool_error("RESCMB", "CSEL73", st);
        return false;
    }
    std::vector<float> h;
    const std::array<int, 1> key = {ref};
    int st = get_record("HIERARCH", key, h);
    if (st == 0) {
        type = iword(h, 3);
        index = iword(h, 4);
    } else if (st == rc::kNoPointerTable) {
        st = get_record("IDENT", std::array<int, 1>{1}, h);
        if (st == 0) type = iword(h, 3);
    } else {
        kiftool_error("RESCMB", "GRES73", st);
        return false;
    }
    return true;
}

enum class Basics { kFound, kMissing, kNotUnique, kError };

// The RDRESREF records of the basic cases in the selected superelement
// SELECTED. In the reference superelement they are the cases chosen; in
// every other one each is the one case of the same number, run and
// attributes, whatever its internal number there: an internal number names
// another case in another superelement as often as not. NOT_UNIQUE the
// contribution whose case is there more than once.
Basics basics_here(const Rescmb& c, const Combination& comb, int selected, std::vector<Registered>& basics,
                   const Contribution*& not_unique) {
    basics.clear();
    if (selected == c.reference) {
        for (const Contribution& p : comb.parts) {
            const Registered* r = c.by_internal(p.internal);
            if (!r) return Basics::kMissing;
            basics.push_back(*r);
        }
        return Basics::kFound;
    }
    std::vector<Registered> here;
    if (!registered_cases("RESCMB", here)) return Basics::kError;
    for (const Contribution& p : comb.parts) {
        int matches = 0;
        const Registered* match = same_case(here, p.external, p.run, p.occurrence, matches);
        if (matches == 0) return Basics::kMissing;
        if (matches > 1) {
            not_unique = &p;
            return Basics::kNotUnique;
        }
        basics.push_back(*match);
    }
    return Basics::kFound;
}

void combination_ignored(int type, int index, const Contribution* not_unique) {
    MSGPUT(" ");
    MSGPUT("NOTE: COMBINATION IGNORED FOR");
    MSGPUT("      SUPERELEMENT TYPE $$$$$$, INDEX $$$.");
    MSGFIN(type);
    MSGFIN(index);
    if (not_unique) {
        MSGPUT("      BASIC RESULTCASE $$$$$$ RUN $$$$ IS THERE MORE THAN ONCE.");
        MSGFIN(not_unique->external);
        MSGFIN(not_unique->run);
    } else {
        MSGPUT("      SOME OR ALL BASIC RESULTS REFERENCED DID NOT EXIST.");
    }
    MSGPUT(" ");
    MSGUSE(1);
}

// RDRESCMB of the combination over the BASICS of one superelement (their
// internal numbers there).
std::vector<float> combination_record(const Combination& comb, int internal, std::span<const Registered> basics) {
    const int ncontr = static_cast<int>(comb.parts.size());
    std::vector<float> cmb = {static_cast<float>(3 * ncontr + 4), static_cast<float>(internal),
                              static_cast<float>(comb.complex), static_cast<float>(ncontr)};
    for (std::size_t k = 0; k < comb.parts.size(); ++k) {
        cmb.push_back(static_cast<float>(basics[k].internal));
        cmb.push_back(comb.parts[k].factor);
        cmb.push_back(comb.parts[k].angle);
    }
    return cmb;
}

// RDRESREF of the combination: the first basic case's record with the
// combination's numbers when every basic case agrees with it from word 5
// on, else the 10-word form.
std::vector<float> reference_record(const Combination& comb, int internal, std::span<const Registered> basics) {
    const std::vector<float>& first = basics.front().rec;
    const auto tail = [](const std::vector<float>& r) {
        return r.begin() + std::min<std::ptrdiff_t>(4, static_cast<std::ptrdiff_t>(r.size()));
    };
    bool same = true;
    for (const Registered& b : basics)
        if (b.rec.size() != first.size() || !std::equal(tail(b.rec), b.rec.end(), tail(first))) same = false;
    if (!same || first.size() < 7)
        return {10,
                static_cast<float>(internal),
                static_cast<float>(comb.run),
                static_cast<float>(comb.number),
                comb.complex ? 106.0f : 100.0f,
                static_cast<float>(comb.complex),
                1,
                10,
                static_cast<float>(comb.number),
                0};
    std::vector<float> ref_rec = first;
    ref_rec[1] = static_cast<float>(internal);
    ref_rec[2] = static_cast<float>(comb.run);
    ref_rec[3] = static_cast<float>(comb.number);
    ref_rec[4] = static_cast<float>(iword(first, 5) + 100);
    ref_rec[5] = static_cast<float>(comb.complex);
    const int natt = iword(first, 7);
    for (int i = 0; i < natt; ++i) {
        const std::size_t p = static_cast<std::size_t>(7 + 3 * i);
        if (p + 1 >= ref_rec.size()) break;
        if (iword(ref_rec[p]) == 10) ref_rec[p + 1] = static_cast<float>(comb.number);
    }
    return ref_rec;
}

// The combination's records written into the selected superelement SELECTED
// and saved; false (reported) when the command must end.
bool put_combination(const Combination& comb, int internal, int selected, std::span<const Registered> basics) {
    const std::vector<float> cmb = combination_record(comb, internal, basics);
    const std::vector<float> ref_rec = reference_record(comb, internal, basics);
    // Both records say the combination's kind: they are made to agree.
    if (!combination_kind_agrees(internal, iword(cmb, 3), iword(ref_rec, 6))) {
        mark_run_failed();
        return false;
    }
    for (const auto& [name, rec] : {std::pair<std::string_view, const std::vector<float>*>{"RDRESCMB", &cmb},
                                    std::pair<std::string_view, const std::vector<float>*>{"RDRESREF", &ref_rec}}) {
        const int st = put_record(name, *rec);
        if (st == -rc::kWriteNotAllowed) {
            MSGPUT("ERROR: NOT allowed to write on results file.");
            MSGPUT("       Results combination is Ignored.");
            MSGUSE(2);
            mark_run_failed();
            return false;
        }
        if (st != 0) {
            kiftool_error("RESCMB", "PRES73", st);
            return false;
        }
    }
    if (!comb.name.is_blank()) {
        const std::array<int, 1> key = {internal};
        std::array<FixedText, 1> lines = {FixedText(64, comb.description.view())};
        const int st =
            PTXT73("TDRESREF", key, 1, comb.name.trimmed(), 1, lines, comb.description.is_blank() ? 0 : 1);
        if (st < 0) {
            kiftool_error("RESCMB", "PTXT73", st);
            return false;
        }
    }
    if (const int st = save_superelement(selected); st != 0) {
        kiftool_error("RESCMB", "PSEL73", st);
        return false;
    }
    return true;
}

// The combination's records for one superelement; false (reported) when
// the command must end.
bool write_combination(const Rescmb& c, const Combination& comb, int internal, int ref, int& written) {
    int type = 0, index = 0;
    if (!superelement_identity(ref, type, index)) return false;
    int r = ref;
    const int st = select_superelement(r);
    if (st == rc::kReferenceNotFound) return true;
    if (st != 0) {
        kiftool_error("RESCMB", "CSEL73", st);
        return false;
    }
    std::vector<Registered> basics;
    const Contribution* not_unique = nullptr;
    switch (basics_here(c, comb, r, basics, not_unique)) {
    case Basics::kError: return false;
    case Basics::kMissing:
    case Basics::kNotUnique: combination_ignored(type, index, not_unique); return true;
    case Basics::kFound: break;
    }
    if (!put_combination(comb, internal, r, basics)) return false;
    MSGPUT("COMBINATION WRITTEN TO SUPERELEMENT TYPE $$$$$$, INDEX $$$");
    MSGFIN(type);
    MSGFIN(index);
    MSGUSE(0);
    ++written;
    return true;
}

// One combination: its dialogue and its records. False ends the command.
bool define_combination(Rescmb& c) {
    if (!c.rebuild()) return false;
    int highest = c.last_number;
    for (const Registered& r : c.registered) highest = std::max(highest, r.external);
    const int def = highest + 1;
    Combination comb;
    static constexpr std::array<std::string_view, 2> kItems = {"NAME", "END"};
    ALTINT();
    ALTDEF(def);
    SETDEF();
    int chosen = 2;
    NXTALT(chosen, 2, "COMBINATION RESULTCASE", kItems);
    if (TRMNAT() || chosen == 2) return false;
    if (chosen == 0) {
        comb.number = ALTVAL();
        if (!record_number_taken(comb.number, "COMBINATION RESULTCASE")) {
            NEWTRY(1);
            return true;
        }
    } else {
        for (;;) {
            int n = 0;
            NXTTXT(comb.name, n, "", "COMBINATION NAME");
            if (TRMNAT()) return false;
            int ires = 0;
            const int st = comb.name.is_blank() ? 1 : FNDNAM(comb.name.view(), ires, false);
            if (st == 1) break;
            refused("Resultcase name is already in use.");
        }
        int n = 0;
        NXTTXT(comb.description, n, "", "Description");
        if (TRMNAT()) return false;
        if (!ask_record_number(comb.number, def, "COMBINATION RESULTCASE NUMBER")) return false;
    }
    if (comb.number < 1) {
        refused("NEGATIVE COMBINATION RESULTCASE NUMBER IS IMPOSSIBLE");
        return true;
    }
    c.last_number = comb.number;
    for (;;) {
        if (!ask_record_number(comb.run, 1, "RUN NUMBER FOR DESTINATION RESULTCASE")) return false;
        if (comb.run >= 1) break;
        refused("NEGATIVE RUN NUMBER IS IMPOSSIBLE");
    }
    for (const Registered& r : c.registered)
        if (r.external == comb.number && r.run == comb.run) {
            refused("COMBINATION RESULTCASE ALREADY EXISTS.", "PLEASE ENTER DIFFERENT RESULTCASE OR RUN NUMBER(S).");
            return true;
        }
    static constexpr std::array<std::string_view, 2> kKinds = {"REAL", "COMPLEX"};
    int kind = 1;
    NXTALT(kind, 1, "REAL OR COMPLEX DESTINATION", kKinds);
    if (TRMNAT()) return false;
    comb.complex = kind == 2 ? 1 : 0;
    PUTLOG();
    for (bool done = false; !done;) {
        const Next n = contribution(c, comb, done);
        if (n == Next::kEnd) return false;
    }
    if (comb.parts.empty()) {
        MSGPUT("COMBINATION IGNORED:");
        MSGATX(1, "ZERO BASIC RESULTCASES REFERENCED.");
        MSGUSE(2);
        mark_run_failed();
        return c.select_reference();
    }
    const int internal = c.next_internal();
    MSGPUT(" ");
    MSGPUT("CREATING COMBINED RESULTCASE DEFINITION:");
    MSGUSE(0);
    int written = 0;
    for (const int ref : c.list)
        if (!write_combination(c, comb, internal, ref, written)) return false;
    MSGPUT("COMBINED RESULTCASE $$$$$$ WRITTEN TO $$$$ SUPERELEMENT(S).");
    MSGFIN(comb.number);
    MSGFIN(written);
    MSGPUT(" ");
    MSGUSE(0);
    // Written: an abort from here on keeps this combination in the journal.
    journal_step_done("END");
    return c.select_reference();
}

// The line of the OPEN for the next run stands below the box, where it
// can be typed as it is: the working file of MODE again, or a permanent
// one in place of a scratch working file.
void notice(int mode) {
    static constexpr std::string_view kStars = "***************************************************";
    MSGPUT(kStars);
    MSGPUT("* NOTE: IT IS RECOMMENDED TO EXIT THE PROGRAM AT  *");
    MSGPUT("*       THIS POINT, TO ENSURE THAT COMBINATIONS   *");
    MSGPUT("*       ARE PROPERLY SAVED.                       *");
    MSGUSE(0);
    MSGPUT(mode == 0 ? "*       IN THE NEXT RUN, OPEN A WORKING FILE BY:  *"
                     : "*       IN THE NEXT RUN, OPEN THIS ONE BY:        *");
    MSGPUT(kStars);
    put_command_line(mode == 0 ? open_new_working_file_line() : open_working_file_for_writing_line());
    MSGUSE(0);
}

}  // namespace

void RESCMB(CommandLoopState& s) {
    if (s.data_read == 0) {
        refuse_command("ERROR: NO INPUT DATA READ.");
        return;
    }
    Rescmb c;
    auto finish = [&]() {
        notice(s.mode);
        (void)select_file(kWorkingFile);
        (void)select_superelement(0);
    };
    if (int st = select_file(kWorkingFile)) {
        kiftool_error("RESCMB", "SRES73", st);
        return finish();
    }
    if (int st = select_superelement(0); st != 0 && st != rc::kReferenceNotFound) {
        kiftool_error("RESCMB", "CSEL73", st);
        return finish();
    }
    std::vector<int> list(10000, 0);
    int n = 0, st = 0;
    GESLST(1, list, n, st);
    if (st != 0 || n < 0) {
        refuse_command("ALL SUPERELEMENTS ARE EMPTY, USE READ COMMAND.");
        return finish();
    }
    list.resize(static_cast<std::size_t>(n));
    if (list.empty()) list.push_back(0);
    c.list = list;
    bool found = false;
    for (const int ref : c.list) {
        int r = ref;
        if (select_superelement(r) == 0) {
            c.reference = r;
            found = true;
            break;
        }
    }
    if (!found) {
        refuse_command("ALL SUPERELEMENTS ARE EMPTY, USE READ COMMAND.");
        return finish();
    }
    int nrec = 0;
    std::array<int, 3> range{};
    if (count_records("RDRESREF", nrec, range) != 0 || nrec == 0) {
        MSGPUT("NO RESULTS EXIST.");
        MSGUSE(2);
        mark_run_failed();
        return finish();
    }
    if (nrec == 1) {
        MSGPUT("THERE IS 1 RESULTCASE REGISTERED.");
    } else {
        MSGPUT("THERE ARE $$$$ RESULTCASES REGISTERED.");
        MSGFIN(nrec);
    }
    MSGUSE(0);
    while (define_combination(c)) {}
    finish();
}

}  // namespace brx::results
