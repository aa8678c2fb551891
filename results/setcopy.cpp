// SET COPY: the copy control data that a later COPY works from.
//
// CopyControlData is five pieces of state, none of it on any file:
//  - the copy source file number (CommandLoopState copy word 1): 2 once SET
//    COPY SOURCE-FILE opened a file with a results data base, 0 otherwise;
//  - the CopyList (work array named in copy word 2, 0 none): word 1 the
//    entry count N, entry j at words 6j-4 .. 6j+1 (source reference,
//    destination internal number, destination number, run, attribute kind,
//    attribute number);
//  - the ResultProtectionTable (work array of PRORES): word 1 the pair count
//    M, pair i at words 2i, 2i+1 (destination internal number, flag 1
//    protected / 2 unprotected); a case not in the table is protected;
//  - the tolerances of the file-type table;
//  - the VerificationOffList (at most 100 whole data type names).
//
// What holds:
//  - a refused request leaves the list as it was and marks the run failed;
//  - new destination internal numbers lie above the highest reference on
//    the destination superelement and above every number already listed,
//    so two new destinations never share one; a new load case (its number
//    is the reference of its loads) is never one whose case holds loads:
//    LOADCASES ALL numbers them above every load case in use, a single
//    request takes the number given only when its case is free;
//  - a negative tolerance is never stored;
//  - a data type name switches only that data type (names compared whole).
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "resultdata/dgroups.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/copy.h"
#include "results/internal/kit.h"
#include "services/resultcases.h"
#include "services/services.h"

namespace brx::results {

// Kinds count from 1, so kind 2 reads element 1, "Time instant". A kind outside 1 to 10 gives an
// empty view rather than an error, which lets case_trace() pass on whatever kind it holds.
std::string_view kind_name(int kind) {
    static constexpr std::array<std::string_view, 10> kNames = {
        "Response frequency", "Time instant",         "Angle (axissymmetry)", "Load parameter", "Wave direction",
        "Wave height",        "Excitation frequency", "Water depth",          "Critical load",  "Load case value"};
    return kind >= 1 && kind <= 10 ? kNames[static_cast<std::size_t>(kind - 1)] : std::string_view{};
}

// ---- CopyList ------------------------------------------------------------------------

bool read_copy_list(int slot, std::vector<CopyEntry>& list) {
    // The list is emptied before the count is read, so after a false return it holds no old
    // entries, but it may hold the first few of the new ones. Callers should use it only after
    // true.
    list.clear();
    std::array<std::int32_t, 1> n{};
    if (!slot_read(slot, 1, n)) return false;
    for (int j = 1; j <= n[0]; ++j) {
        std::array<std::int32_t, 6> w{};
        // Entry 1 starts at word 2, just behind the count, and entry 2 at word 8.
        // write_copy_list() uses the same formula, so a change of entry width must be made in
        // both.
        if (!slot_read(slot, 6 * j - 4, w)) return false;
        list.push_back({w[0], w[1], w[2], w[3], w[4], w[5]});
    }
    return true;
}

// Replaces the stored list as a whole; there is no append. Callers that add one entry read the
// list, push the entry and write everything back. An empty list writes the count 0 alone, which is
// how CLEAR and the first set-up of the work array work.
bool write_copy_list(int slot, std::span<const CopyEntry> list) {
    for (std::size_t j = 0; j < list.size(); ++j) {
        const CopyEntry& e = list[j];
        const std::array<std::int32_t, 6> w = {e.source,   e.dest_internal, e.dest_number,
                                               e.dest_run, e.dest_kind,     e.dest_occurrence};
        if (!slot_write(slot, 6 * static_cast<int>(j + 1) - 4, w)) return false;
    }
    // The count goes last, so that it covers an entry only once that entry's six words are
    // written. If an entry write fails, the old count stays in place.
    const std::array<std::int32_t, 1> n = {static_cast<std::int32_t>(list.size())};
    return slot_write(slot, 1, n);
}

// ---- PRORES -------------------------------------------------------------------------------

void PRORES(int option, int internal, int& flag) {
    // Option 1 looks up the flag of a case, option 3 empties the table, and the other value used
    // here, 2, stores the flag. FLAG is an output for option 1 and an input for option 2. Option 1
    // sets it on every path, falling back to protected when the table cannot be created or read,
    // so a data store error does not open a case for overwriting.
    ResultsState& rs = results_state();
    // The work array is created on first use by any option, and its slot is kept in the results
    // state for later calls. A slot below 1 means there is no table yet. The zero count is written
    // at once, because the code further down reads word 1 before anything else.
    if (rs.protection_slot < 1) {
        int slot = 0, st = 0;
        ASCR73("PRORES", "Result protection (COPY)", slot, st);
        if (st != 0) {
            unhandled("ASCR73", st);
            if (option == 1) flag = kProtected;
            return;
        }
        rs.protection_slot = slot;
        const std::array<std::int32_t, 1> zero = {0};
        if (!slot_write(slot, 1, zero)) unhandled("NCDW73", -1);
    }
    const int slot = rs.protection_slot;
    std::array<std::int32_t, 1> m{};
    if (option == 3) {
        // M is still zero here, so this write sets the pair count to 0. The old pairs stay in the
        // array but are out of reach, and later additions write over them.
        if (!slot_write(slot, 1, m)) unhandled("NCDW73", -1);
        return;
    }
    if (!slot_read(slot, 1, m)) {
        unhandled("NCDR73", -1);
        if (option == 1) flag = kProtected;
        return;
    }
    for (int i = 1; i <= m[0]; ++i) {
        std::array<std::int32_t, 2> pair{};
        // Pair 1 is in words 2 and 3, pair 2 in words 4 and 5. The search is linear and stops at
        // the first pair with the internal number asked for.
        if (!slot_read(slot, 2 * i, pair)) break;
        if (pair[0] != internal) continue;
        if (option == 1) {
            flag = pair[1];
        } else {
            // A case already in the table has its flag replaced in place, so setting the same case
            // again does not lengthen the table.
            pair[1] = flag;
            if (!slot_write(slot, 2 * i, pair)) unhandled("NCDW73", -1);
        }
        return;
    }
    if (option == 1) {
        flag = kProtected;
        return;
    }
    const std::array<std::int32_t, 2> pair = {internal, flag};
    m[0] += 1;
    // The pair is written before the count, and the || skips the count when the pair fails, so the
    // count does not come to cover a pair that was not stored. With two pairs held, the new one
    // goes to words 6 and 7 and the count becomes 3.
    if (!slot_write(slot, 2 * m[0], pair) || !slot_write(slot, 1, m)) unhandled("NCDW73", -1);
}

// ---- SWIVER ----------------------------------------------------------------------------------

void SWIVER(int option, std::string_view name, int& flag) {
    // Option 2 asks for the state of a data type and gives 1 for verification on, 0 for off. Any
    // other option sets the state from FLAG with the same meaning. The list holds just the types
    // switched off, so a name that is not found is on, and an empty list means everything is
    // verified.
    std::vector<std::string>& off = results_state().verification_off;
    // Trailing blanks are dropped before the compare, so a blank-padded name and its short form
    // are the same entry.
    const std::string nm(trim_right(name));
    const auto it = std::find(off.begin(), off.end(), nm);
    const bool found = it != off.end();
    if (option == 2) {
        flag = found ? 0 : 1;
        return;
    }
    if (flag == 0) {
        // Switching off a type that is already off does nothing and prints nothing. It also keeps
        // the list free of duplicates, which the removal below relies on, since it takes out one
        // entry.
        if (found) return;
        if (static_cast<int>(off.size()) >= kMaxVerificationOff) {
            MSGPUT("Verification of \"$$$$$$$$\" cannot be switched OFF:");
            MSGFTX(nm);
            MSGPUT("no more than 100 data types can be switched OFF.");
            MSGUSE(2);
            mark_run_failed();
            return;
        }
        off.push_back(nm);
        MSGPUT("Verification of \"$$$$$$$$\" is switched OFF");
        MSGFTX(nm);
        MSGUSE(0);
        return;
    }
    if (!found) return;
    *it = off.back();
    // The last name has been moved into the freed place, so removal does not shift the others. The
    // order of the list therefore changes; nothing here depends on it.
    off.pop_back();
    MSGPUT("Verification of \"$$$$$$$$\" is switched ON");
    MSGFTX(nm);
    MSGUSE(0);
}

// ---- FNDSUP, FNDRES, FWDREF, GETATW -------------------------------------------------------------

void FNDSUP(int source_file, int dest_file, int& source_super, int& dest_super) {
    // Both results are set to -1 first and filled only at the very end, so an error on either file
    // leaves both at -1, even if a superelement was already found on the source file.
    source_super = -1;
    dest_super = -1;
    std::array<int, 2> found = {-1, -1};
    const std::array<int, 2> files = {source_file, dest_file};
    for (std::size_t k = 0; k < 2; ++k) {
        if (int st = select_file(files[k])) {
            kiftool_error("FNDSUP", "SRES73", st);
            return;
        }
        int ref = 0;
        // A file whose model is its top level (saved under reference 0, as
        // WRITE KIN-DIRECT-ACCESS saves a model without a hierarchy) holds
        // its result data there, when no superelement below it has any.
        bool top_level_data = false;
        // The call takes the reference by address and can change it: REF goes in as 0 and is
        // tested afterwards for being above 0. A positive reference with RDRESREF records is taken
        // at once. Otherwise the listed superelements are tried below.
        if (select_superelement(ref) == 0) {
            int nrec = 0;
            std::array<int, 3> range{};
            if (int st = count_records("RDRESREF", nrec, range)) {
                kiftool_error("FNDSUP", "GNRC73", st);
                return;
            }
            if (nrec > 0 && ref > 0) {
                found[k] = ref;
                continue;
            }
            top_level_data = nrec > 0 && ref == 0;
        }
        std::vector<int> list(10000, 0);
        int n = 0, st = 0;
        GESLST(1, list, n, st);
        for (int j = 0; st == 0 && j < n; ++j) {
            int r = list[static_cast<std::size_t>(j)];
            // The first listed superelement whose selection does not answer "reference not found"
            // is taken. R is a separate copy because the call may change its argument, while the
            // result must be the reference as listed.
            if (select_superelement(r) != rc::kReferenceNotFound) {
                found[k] = list[static_cast<std::size_t>(j)];
                break;
            }
        }
        if (found[k] < 0 && top_level_data) found[k] = 0;
    }
    source_super = found[0];
    dest_super = found[1];
}

namespace {

// The attribute triples of a record from word FIRST on, NATT of them, bound
// by the words the record holds.
struct Triple {
    // KIND and NUMBER are integers stored in the words of a float record, so they are read through
    // iword(); VALUE is a true float and is taken directly.
    int kind, number;
    float value;
};
std::vector<Triple> triples(std::span<const float> rec, int count_word, int first) {
    std::vector<Triple> t;
    const int natt = iword(rec, count_word);
    for (int i = 0; i < natt; ++i) {
        const int p = first + 3 * i;
        // Word positions count from 1. With FIRST 8, the second triple has P 11: kind in word 11,
        // number in word 12 and value in word 13, which is rec[12]. A count that promises more
        // triples than the record has words for ends the list at the last whole triple.
        if (p + 2 > static_cast<int>(rec.size())) break;
        t.push_back({iword(rec, p), iword(rec, p + 1), rec[static_cast<std::size_t>(p + 1)]});
    }
    return t;
}

// Whether attribute (KIND, OCC) matches one of T; KIND_OUT, VALUE the
// attribute matched.
bool attribute_matches(const std::vector<Triple>& t, int kind, int occ, int& kind_out, float& value) {
    // A negative kind accepts any record and leaves KIND_OUT and VALUE as the caller set them.
    // Kind 0 means that the kind was not given: the number alone decides, and KIND_OUT then tells
    // which kind it was. When several triples fit, the first one counts.
    if (kind < 0) return true;
    for (const Triple& a : t) {
        if (a.number != occ) continue;
        if (kind == 0 || a.kind == kind) {
            kind_out = a.kind;
            value = a.value;
            return true;
        }
    }
    return false;
}

void case_trace(std::string_view what, int number, int run, bool with_run, int kind, int occ, float value,
                bool with_value) {
    MSGPUT(what);
    MSGAIN(1, number);
    if (with_run) MSGAIN(1, run);
    MSGATX(1, kind_name(kind));
    MSGATX(1, "number");
    MSGAIN(1, occ);
    if (with_value) {
        MSGATX(0, ", value =");
        MSGARE(1, value, "Pretty", 0);
    }
    MSGUSE(0);
}

}  // namespace

void FNDRES(int file, int super, int number, int run, int verbose, int& kind, int& occurrence, FoundCase& found) {
    // Searches the RDRESREF records for result case NUMBER of RUN. FOUND.status is 0 for one
    // match, 1 for several, -1 for none and -2 for a data store error, which has been reported by
    // then. KIND may come in as 0 and goes out as the kind of the first match; without a match it
    // keeps its value. OCCURRENCE is not changed.
    found = FoundCase{};
    found.status = -1;
    auto error = [&](std::string_view routine, int st) {
        kiftool_error("FNDRES", routine, st);
        found.status = -2;
    };
    // No superelement with data (an empty working file): no case is there.
    if (super < 0) {
        // The value -1 follows the rule for a case that is not found, -(highest reference + 1),
        // with a highest reference of 0. The caller can thus number new cases from 1 on an empty
        // file without a special case.
        found.internal = -1;
        return;
    }
    if (int st = select_file(file)) return error("SRES73", st);
    int s = super;
    if (int st = select_superelement(s)) return error("CSEL73", st);
    int nrec = 0;
    std::array<int, 3> range{};
    if (int st = count_records("RDRESREF", nrec, range)) return error("GNRC73", st);
    int matches = 0, kind_first = kind;
    std::vector<float> rec;
    for (int ref = 1; ref <= range[0]; ++ref) {
        const std::array<int, 1> key = {ref};
        const int st = get_record("RDRESREF", key, rec);
        // References need not be dense: an empty record or one outside the table is a gap and is
        // stepped over. Any other failure ends the search with status -2.
        if (st == rc::kRecordEmpty || st == rc::kOutsideTable) continue;
        if (st != 0) return error("GRES73", st);
        if (rec.size() > 30) {
            MSGPUT("RDRESREF  NWG =");
            MSGAIN(1, static_cast<std::int64_t>(rec.size()));
            MSGATX(1, "NUMTYP =");
            MSGAIN(1, iword(rec, 7));
            MSGUSE(0);
        }
        // Word 3 of RDRESREF is the run and word 4 the case number. Word 5, read below, is the
        // type, and the attribute triples start at word 8 with their count in word 7.
        if (iword(rec, 4) != number || iword(rec, 3) != run) continue;
        int kind_out = kind;
        float value = 0.0f;
        // The attributes are compared only when an occurrence number of 1 or more was given. With
        // occurrence 0, every case of this number and run counts, so two cases that differ only in
        // their attributes give status 1 and the user has to name the attribute.
        if (occurrence >= 1 && !attribute_matches(triples(rec, 7, 8), kind, occurrence, kind_out, value)) continue;
        if (verbose == 1 && kind_out >= 1 && kind_out <= 10 && occurrence >= 1)
            case_trace("Resultcase:", number, run, true, kind_out, occurrence, value, kind_out < 10);
        if (++matches == 1) {
            // The first match supplies the internal number, the type and the kind. The loop still
            // runs to the end, because later matches are needed to tell a unique case from an
            // ambiguous one.
            found.internal = ref;
            found.type = iword(rec, 5);
            kind_first = kind_out;
        }
    }
    kind = kind_first;
    if (matches == 1) {
        found.status = 0;
    } else if (matches > 1) {
        found.status = 1;
    } else {
        found.status = -1;
        // A missing case carries the highest reference in its negative internal number. With 12
        // references it is -13, and the caller gets 12 back as -internal - 1, as
        // resultcase_request() does before it numbers a new destination.
        found.internal = -(range[0] + 1);
    }
}

void GETATW(int& kind, std::span<const float> rec, int& number, float& value) {
    // WDRESREF records keep the attribute count in word 4 and the triples from word 5, unlike
    // RDRESREF. With KIND above 0 the number and value of that kind are looked up, and NUMBER
    // becomes 0 if the record has none. Otherwise NUMBER selects the triple, 0 taking the first
    // one; if none fits, KIND and NUMBER stay as they came in and VALUE is 0.
    const std::vector<Triple> t = triples(rec, 4, 5);
    value = 0.0f;
    if (kind > 0) {
        number = 0;
        for (const Triple& a : t)
            if (a.kind == kind) {
                number = a.number;
                value = a.value;
                return;
            }
        return;
    }
    for (const Triple& a : t) {
        if (number == 0 || a.number == number) {
            kind = a.kind;
            number = a.number;
            value = a.value;
            return;
        }
    }
}

void FWDREF(int file, int super, int loadcase, int verbose, int& kind, int& occurrence, FoundCase& found) {
    // The counterpart of FNDRES() for the hydrodynamic references in WDRESREF, with the same
    // status codes and the same negative internal number for a case not found. LOADCASE 0 accepts
    // any load case. OCCURRENCE has a second use as output: without a match it can come back
    // negative, as explained at the loop below.
    found = FoundCase{};
    auto error = [&](std::string_view routine, int st) {
        kiftool_error("FWDREF", routine, st);
        found.status = -2;
    };
    if (super < 0) {
        found.status = -1;
        found.internal = -1;
        return;
    }
    if (int st = select_file(file)) return error("SRES73", st);
    int s = super;
    if (int st = select_superelement(s)) return error("CSEL73", st);
    int nrec = 0;
    std::array<int, 3> range{};
    if (int st = count_records("WDRESREF", nrec, range)) return error("GNRC73", st);
    int matches = 0;
    // The results are gathered in separate variables, because OCCURRENCE itself is changed while
    // the loop passes other load cases. They replace KIND and OCCURRENCE only after a match.
    int kind_out = kind, occ_out = occurrence;
    std::vector<float> rec;
    for (int ref = 1; ref <= range[0]; ++ref) {
        const std::array<int, 1> key = {ref};
        const int st = get_record("WDRESREF", key, rec);
        if (st == rc::kRecordEmpty || st == rc::kOutsideTable) continue;
        if (st != 0) return error("GRES73", st);
        const int lc = iword(rec, 2);
        const std::vector<Triple> t = triples(rec, 4, 5);
        if (loadcase != 0 && lc != loadcase) {
            // While passing other load cases, the search notes the highest attribute number of the
            // wanted kind, as a negative value. If they hold numbers 1 and 3 of that kind,
            // OCCURRENCE goes from 0 to -1 to -3. Callers use it to number the attribute of a new
            // load case above the existing ones. The negative sign also keeps the test for a given
            // occurrence, >= 1, from being triggered.
            if (kind > 0 && occurrence <= 0)
                for (const Triple& a : t)
                    if (a.kind == kind) occurrence = std::min(occurrence, -a.number);
            continue;
        }
        int k = kind, o = occurrence;
        float value = 0.0f;
        bool match = false;
        // What was given decides the match: an occurrence number must be found among the triples;
        // a kind alone takes the first triple of that kind; a load case alone matches at once and
        // reports its first attribute, if it has one; with nothing given, every record matches.
        if (occurrence >= 1) {
            match = attribute_matches(t, kind, occurrence, k, value);
        } else if (kind > 0) {
            for (const Triple& a : t)
                if (a.kind == kind) {
                    match = true;
                    o = a.number;
                    value = a.value;
                    break;
                }
        } else if (loadcase != 0) {
            match = true;
            if (!t.empty()) {
                k = t[0].kind;
                o = t[0].number;
                value = t[0].value;
            }
        } else {
            match = true;
        }
        if (!match) continue;
        if (verbose == 1 && k >= 1 && k <= 3) {
            // The attribute kinds of load cases have their own numbering: kind 1 is the wave
            // direction here but the response frequency in kind_name(). The two name tables must
            // not be exchanged.
            static constexpr std::array<std::string_view, 3> kNames = {"Wave direction", "Excitation frequency",
                                                                       "Time instant"};
            MSGPUT("Loadcase:");
            MSGAIN(1, lc);
            MSGATX(1, kNames[static_cast<std::size_t>(k - 1)]);
            MSGATX(1, "number");
            MSGAIN(1, o);
            MSGATX(0, ", value =");
            MSGARE(1, value, "Pretty", 0);
            MSGUSE(0);
        }
        if (++matches == 1) {
            found.internal = ref;
            kind_out = k;
            occ_out = o;
        }
    }
    if (matches >= 1) {
        kind = kind_out;
        occurrence = occ_out;
        found.status = matches == 1 ? 0 : 1;
    } else {
        found.status = -1;
        // OCCURRENCE is left as the loop made it, so the caller receives minus the highest number
        // seen, or 0 if the kind did not occur.
        found.internal = -(range[0] + 1);
    }
}

// ---- SET COPY --------------------------------------------------------------------------------------

namespace {

// The values are the positions in kSetCopyMenu counted from 1, since SETCOP() switches on the menu
// answer directly. Items must be added or moved in both places together.
enum SetCopyItem {
    kItemProtection = 1,
    kItemResultcases,
    kItemSourceFile,
    kItemTolerance,
    kItemVerification,
    kItemLoadcases
};
constexpr std::array<std::string_view, 6> kSetCopyMenu = {"PROTECTION", "RESULTCASES",  "SOURCE-FILE",
                                                          "TOLERANCE",  "VERIFICATION", "LOADCASES"};
// These are the nonzero values of SetCopyCall::status, which SETCOP() returns to its caller:
// kRefused when the checks or the opening of a source file stop the command, kError after a data
// store failure.
constexpr int kRefused = 1;
constexpr int kError = -1;

void put_values(std::string_view text, std::initializer_list<int> values) {
    // The message is left open, so the caller must end it with MSGUSE() or refuse(), or may first
    // add further lines to it.
    MSGPUT(text);
    for (const int v : values) MSGAIN(1, v);
}

void refuse(std::string_view l1, std::string_view l2 = {}, std::string_view l3 = {}) {
    // Adds its lines to whatever message is already open, then issues it and marks the run failed.
    // It does not touch SetCopyCall::status: a refused single request lets the dialogue go on, and
    // a caller that wants to end the command sets the status itself.
    MSGPUT(l1);
    if (!l2.empty()) MSGPUT(l2);
    if (!l3.empty()) MSGPUT(l3);
    MSGUSE(2);
    mark_run_failed();
}

// The highest RDRESREF reference (or WDRESREF) on superelement SUPER of FILE.
int highest_reference(int file, int super, std::string_view name) {
    // Every failure gives 0, so loops from 1 to the result simply do not run. On success the file
    // and superelement stay selected, and destinations_of() depends on that when it reads records
    // straight afterwards.
    if (select_file(file) != 0) return 0;
    int s = super;
    if (select_superelement(s) != 0) return 0;
    int nrec = 0;
    std::array<int, 3> range{};
    if (count_records(name, nrec, range) != 0) return 0;
    return range[0];
}

// Working data of one SETCOP() call, shared by the handlers. A superelement of -1 means none was
// found. CHECKED_DEST makes the verification of the destination run once per command, although
// common_checks() is called before every request.
struct SetCopyCall {
    explicit SetCopyCall(CommandLoopState& st) : s(st) {}
    CommandLoopState& s;
    int status = 0;
    int source_super = -1;
    int dest_super = -1;
    bool checked_dest = false;
};

// The checks before PROTECTION, RESULTCASES and LOADCASES.
bool common_checks(SetCopyCall& c, int item) {
    // Returns false when the item cannot go on, with STATUS set to tell why. PROTECTION and the
    // two copy lists are treated differently: protection needs existing cases on the destination
    // but accepts a read-only file, while a copy list needs a writable file but can be made for a
    // destination that has no cases yet.
    CommandLoopState& s = c.s;
    const bool protection = item == kItemProtection;
    if (s.copy_words[0] == 0) {
        MSGPUT("Copy source file must be defined.");
        MSGPUT(protection ? "Use \"SET COPY SOURCE\" command" : "Use \"SET COPY SOURCE\"");
        MSGUSE(2);
        mark_run_failed();
        c.status = kRefused;
        return false;
    }
    if (s.mode == 0) {
        MSGPUT("Copy destination is a scratch working file.");
        MSGPUT(protection ? "If you want to keep your work, use" : "To keep results use");
        put_command_line(open_new_working_file_line());
        MSGUSE(protection ? 0 : 1);
    }
    if (s.mode == 2) {
        MSGPUT("Copy destination file has READ-ONLY status.");
        MSGPUT(protection ? "To open the file for writing, use" : "to open the file for writing, use");
        put_command_line(open_working_file_for_writing_line());
        if (protection) {
            MSGUSE(1);
        } else {
            MSGUSE(2);
            mark_run_failed();
            c.status = kRefused;
            return false;
        }
    }
    int ss = -1, ds = -1;
    // This must come after the test for an open source file, because it selects that file. The
    // destination superelement found here serves just to show that there is one; the one used
    // later comes from verify_before_copy().
    FNDSUP(kSourceFile, kWorkingFile, ss, ds);
    c.source_super = ss;
    if (ss < 0) {
        refuse("No superelements with data on source file.");
        c.status = kRefused;
        return false;
    }
    if (ds < 0) {
        MSGPUT("No superelements with data on destination file.");
        MSGUSE(protection ? 2 : 1);  // PROTECTION is refused; a copy list may go on
        if (protection) {
            mark_run_failed();
            c.status = kRefused;
            return false;
        }
    }
    if (!c.checked_dest) {
        // An empty working file has no result attributes to verify: the
        // copy list is made for a COPY that brings its superelements.
        int top = -1;
        const int vst = working_file_empty() ? -1 : verify_before_copy(top);
        if (vst == 3) {
            refuse("SET COPY request is ignored.");
            c.status = kRefused;
            return false;
        }
        // Kept to RESULTCASES, and run after the first verification has passed. Its answer does
        // not stop the request.
        if (vst >= 0 && item == kItemResultcases) {
            int top2 = -1;
            (void)VERNAM(kWorkingFile, top2);  // reports its own findings
        }
        // With -1, the searches answer "not found" with a highest reference of 0, so the first new
        // result case on an empty destination gets internal number 1.
        c.dest_super = vst >= 0 ? top : -1;
        c.checked_dest = true;
    }
    if (c.dest_super < 0) {
        MSGPUT(item == kItemLoadcases ? "No loadcase definition on destination file."
                                      : "No resultcase definition on destination file.");
        MSGUSE(protection ? 2 : 1);
        if (protection) {
            mark_run_failed();
            c.status = kRefused;
            return false;
        }
    }
    // The work array is made when the first copy list is asked for; PROTECTION does not need one.
    // RESULTCASES and LOADCASES share this single array, so the list of one is also the list the
    // other extends or replaces.
    if (!protection && s.copy_words[1] == 0) {
        int slot = 0, st = 0;
        ASCR73("SETCOP", item == kItemResultcases ? "SET COPY RESULTCASES" : "SET COPY LOADCASES", slot, st);
        if (st != 0) {
            unhandled("ASCR73", st);
            c.status = kError;
            return false;
        }
        if (!write_copy_list(slot, {})) {
            unhandled("NCDW73", -1);
            c.status = kError;
            return false;
        }
        // The slot is recorded only after the empty list has been written, so a slot number in
        // copy word 2 stands for an array with a valid count.
        s.copy_words[1] = slot;
    }
    return true;
}

bool load_list(SetCopyCall& c, std::vector<CopyEntry>& list) {
    if (read_copy_list(c.s.copy_words[1], list)) return true;
    unhandled("NCDR73", -1);
    c.status = kError;
    return false;
}

bool store_list(SetCopyCall& c, const std::vector<CopyEntry>& list) {
    if (write_copy_list(c.s.copy_words[1], list)) return true;
    unhandled("NCDW73", -1);
    c.status = kError;
    return false;
}

// The next new destination internal number (or reference).
int new_destination(const std::vector<CopyEntry>& list, int highest) {
    int n = highest + 1;
    // With a highest reference of 12 and listed destinations 5 and 13, the candidates are 13, 6
    // and 14, so the result is 14. Listed new cases are not on the file yet, which is why the
    // highest reference alone would hand out 13 again.
    for (const CopyEntry& e : list) n = std::max(n, e.dest_internal + 1);
    return n;
}

void protection_message(bool load, int flag) {
    if (flag == kUnprotected) {
        MSGPUT(load ? "Destination loadcase is unprotected," : "Destination resultcase is unprotected,");
        MSGPUT("COPY will overwrite existing data.");
        MSGUSE(1);
    } else {
        MSGPUT(load ? "Destination loadcase is protected," : "Destination resultcase is protected,");
        MSGPUT("SET COPY request is ignored.");
        MSGUSE(2);
    }
}

// One numbered RESULTCASES request. False ends SET COPY (abort or error).
bool resultcase_request(SetCopyCall& c, int number) {
    // Source, run and attribute are asked for and checked first, then the destination. The list is
    // stored only at the last line, so every refusal on the way returns true with the list
    // unchanged and the user can go on with the next request.
    ResultsState& rs = results_state();
    int run = 0;
    CLRDEF();
    NXTINT(run, 0, "Run number, source resultcase");
    if (TRMNAT()) return false;
    int kind = 0, occ = 0;
    RESATT("Occurrence number, source resultcase", kind, occ);
    if (TRMNAT()) return false;
    FoundCase src;
    // KIND comes back as the kind that matched. If the user gave occurrence 2 without a type, the
    // type found on the source becomes part of the default for the destination.
    FNDRES(kSourceFile, c.source_super, number, run, 1, kind, occ, src);
    if (src.status == -2) {
        c.status = kError;
        return false;
    }
    if (src.status == 1) {
        put_values("Source resultcase is not unique:", {number, run, occ});
        refuse("Specify attribute type before occurrence.");
        return true;
    }
    if (src.status == -1) {
        put_values("Source resultcase not found:", {number, run, occ});
        refuse("SET COPY request is ignored.");
        return true;
    }
    if (src.type >= 100) {
        MSGPUT("Source resultcase is combination,");
        MSGATX(1, "cannot copy:");
        for (const int v : {number, run, occ}) MSGAIN(1, v);
        refuse("SET COPY request is ignored.");
        return true;
    }
    // Remembered as the default destination run for a later RESULTCASES ALL.
    rs.last_source_run = run;
    int dnum = 0, drun = run;
    if (!ask_record_number(dnum, std::nullopt, "Resultcase number, destination resultcase")) return false;
    if (!ask_record_number(drun, run, "Run number, destination resultcase")) return false;
    int dkind = kind, docc = occ;
    RESATT("Occurrence number, destination resultcase", dkind, docc);
    if (TRMNAT()) return false;
    FoundCase dst;
    FNDRES(kWorkingFile, c.dest_super, dnum, drun, 1, dkind, docc, dst);
    if (dst.status == -2) {
        c.status = kError;
        return false;
    }
    std::vector<CopyEntry> list;
    if (!load_list(c, list)) return false;
    CopyEntry e{src.internal, 0, dnum, drun, dkind, docc};
    if (dst.status == 0) {
        put_values("Destination resultcase already exist  :", {dnum, drun, docc});
        MSGUSE(1);
        // For an existing destination the internal number identifies the case, so two entries with
        // differently worded attributes are still seen as the same target.
        if (std::any_of(list.begin(), list.end(),
                        [&](const CopyEntry& x) { return x.dest_internal == dst.internal; })) {
            refuse("Destination resultcase already specified,", "cannot copy twice to same destination.",
                   "SET COPY request is ignored.");
            return true;
        }
        // An existing case is overwritten only after the user has set it UNPROTECTED through the
        // PROTECTION item. A case without an entry in the table is refused here.
        int flag = kProtected;
        PRORES(1, dst.internal, flag);
        protection_message(false, flag);
        if (flag != kUnprotected) {
            mark_run_failed();
            return true;
        }
        e.dest_internal = dst.internal;
    } else if (dst.status == 1) {
        put_values("Destination resultcase is not unique  :", {dnum, drun, docc});
        refuse("SET COPY request is ignored.");
        return true;
    } else {
        // A new destination has no internal number to compare yet, so number, run, kind and
        // occurrence together must differ from those of every listed entry.
        const bool twice = std::any_of(list.begin(), list.end(), [&](const CopyEntry& x) {
            return x.dest_number == dnum && x.dest_run == drun && x.dest_kind == dkind && x.dest_occurrence == docc;
        });
        if (twice) {
            put_values("Destination resultcase already specified:", {dnum, drun, docc});
            refuse("cannot copy twice to same destination.", "SET COPY request is ignored.");
            return true;
        }
        put_values("Destination resultcase does not exist :", {dnum, drun, docc});
        MSGPUT("COPY will append it to existing data.");
        MSGUSE(0);
        e.dest_internal = new_destination(list, -dst.internal - 1);
        int flag = kUnprotected;
        // Without this entry the new case would count as protected, as any case missing from the
        // table does.
        PRORES(2, e.dest_internal, flag);
    }
    list.push_back(e);
    return store_list(c, list);
}

// The destination cases of number NUMBER and run RUN on the destination
// superelement that hold every attribute (kind and number) of the source
// record SOURCE: its references (none, one or several), or false after the
// report of a data store error.
bool destinations_of(SetCopyCall& c, std::span<const float> source, int number, int run, std::vector<int>& found) {
    found.clear();
    // This also selects the working file and the destination superelement for the reads below. The
    // caller therefore has to select the source file again before it reads its next record.
    const int highest = highest_reference(kWorkingFile, c.dest_super, "RDRESREF");
    const std::vector<Triple> wanted = triples(source, 7, 8);
    std::vector<float> rec;
    for (int ref = 1; ref <= highest; ++ref) {
        const std::array<int, 1> key = {ref};
        const int st = get_record("RDRESREF", key, rec);
        if (st == rc::kRecordEmpty || st == rc::kOutsideTable) continue;
        if (st != 0) {
            kiftool_error("FNDRES", "GRES73", st);
            c.status = kError;
            return false;
        }
        if (iword(rec, 4) != number || iword(rec, 3) != run) continue;
        const std::vector<Triple> held = triples(rec, 7, 8);
        // The case on the destination may hold more attributes than the source; it is enough that
        // none of the source's is missing. Attribute values are not compared. A source without
        // attributes fits every case of the number and run.
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&](const Triple& w) {
            return std::any_of(held.begin(), held.end(),
                               [&](const Triple& h) { return h.kind == w.kind && h.number == w.number; });
        });
        if (all) found.push_back(ref);
    }
    return true;
}

// Every source case to the destination case of its number, the run given
// and its own attributes: an existing one (listed, kept when protected), a
// new one (appended), or, when its attributes do not single one out, none
// (refused by name).
bool resultcases_all(SetCopyCall& c) {
    ResultsState& rs = results_state();
    // LAST_SOURCE_RUN gives the default answer and is then updated for each source case, so it
    // ends as the run of the last case read.
    int drun = rs.last_source_run;
    if (!ask_record_number(drun, rs.last_source_run, "Run number, destination resultcase")) return false;
    // The list starts empty and is stored as a whole at the end, so ALL replaces whatever was
    // listed before instead of adding to it.
    std::vector<CopyEntry> list;
    const int highest = highest_reference(kSourceFile, c.source_super, "RDRESREF");
    const int dest_highest = highest_reference(kWorkingFile, c.dest_super, "RDRESREF");
    std::vector<float> rec;
    std::vector<int> found;
    for (int ref = 1; ref <= highest; ++ref) {
        // The source is selected anew for each reference, because destinations_of() leaves the
        // working file selected.
        if (select_file(kSourceFile) != 0) break;
        int s = c.source_super;
        if (select_superelement(s) != 0) break;
        const std::array<int, 1> key = {ref};
        const int st = get_record("RDRESREF", key, rec);
        if (st != 0) continue;
        rs.last_source_run = iword(rec, 3);
        const int number = iword(rec, 4);
        // The source's own occurrence, shown with the case and kept in the
        // entry (the copy carries the same attribute).
        const std::vector<Triple> own = triples(rec, 7, 8);
        const int kind = own.empty() ? 0 : own.front().kind, occ = own.empty() ? 0 : own.front().number;
        if (!destinations_of(c, rec, number, drun, found)) return false;
        CopyEntry e{ref, 0, number, drun, kind, occ};
        if (found.size() > 1) {
            put_values("Destination resultcase is not unique  :", {number, drun, occ});
            refuse("SET COPY request is ignored.");
            continue;
        }
        if (found.size() == 1) {
            put_values("Destination resultcase already exist  :", {number, drun, occ});
            MSGUSE(1);
            // Can happen when source cases differ only in their run: number 5 of run 1 and number
            // 5 of run 2 both go to the one run given. If that case exists, the first is listed
            // and the second is refused.
            if (std::any_of(list.begin(), list.end(),
                            [&](const CopyEntry& x) { return x.dest_internal == found.front(); })) {
                refuse("Destination resultcase already specified,", "cannot copy twice to same destination.",
                       "SET COPY request is ignored.");
                continue;
            }
            // Unlike the single request, a protected case is still listed here and its flag is
            // left as it is; the message tells the user which it was.
            int flag = kProtected;
            PRORES(1, found.front(), flag);
            MSGPUT(flag == kUnprotected ? "Destination resultcase is unprotected,"
                                        : "Destination resultcase is protected,");
            if (flag == kUnprotected) MSGPUT("COPY will overwrite existing data.");
            MSGUSE(1);
            e.dest_internal = found.front();
        } else {
            put_values("Destination resultcase does not exist :", {number, drun, occ});
            MSGPUT("COPY will append it to existing data.");
            MSGUSE(0);
            // The highest destination reference was taken once before the loop, and the list
            // supplies the numbers given out since. With a highest of 12, the new cases get 13, 14
            // and so on.
            e.dest_internal = new_destination(list, dest_highest);
            int flag = kUnprotected;
            PRORES(2, e.dest_internal, flag);
        }
        list.push_back(e);
    }
    return store_list(c, list);
}

bool loadcase_request(SetCopyCall& c, int loadcase);
bool loadcases_all(SetCopyCall& c);

void resultcases(SetCopyCall& c, int item) {
    // One dialogue serves both kinds of list. It repeats until END, an abort or a request that
    // returns false, and the checks run again before each question. A false return does not by
    // itself mean failure: after an abort STATUS is still 0.
    const bool loads = item == kItemLoadcases;
    static constexpr std::array<std::string_view, 3> kItems = {"ALL", "CLEAR", "END"};
    for (;;) {
        if (!common_checks(c, item)) return;
        PUTLOG();
        ALTINT();
        CLRDEF();
        int chosen = 0;
        NXTALT(chosen, 0,
               loads ? "Loadcase number, source loadcase (or CLEAR,END)"
                     : "Resultcase number, source resultcase (or CLEAR,END)",
               kItems);
        if (TRMNAT()) return;
        // CHOSEN is 0 when a number was typed instead of a menu word, and ALTVAL() then hands over
        // that number.
        if (chosen == 0) {
            const bool go_on = loads ? loadcase_request(c, ALTVAL()) : resultcase_request(c, ALTVAL());
            if (!go_on) return;
        } else if (chosen == 1) {
            if (!(loads ? loadcases_all(c) : resultcases_all(c))) return;
        } else if (chosen == 2) {
            if (!store_list(c, {})) return;
        } else {
            return;
        }
    }
}

bool loadcase_request(SetCopyCall& c, int loadcase) {
    // With kind and occurrence 0, the source is found by its load case number alone, and both come
    // back as its first attribute, or stay 0 if it has none.
    int kind = 0, occ = 0;
    FoundCase src;
    FWDREF(kSourceFile, c.source_super, loadcase, 1, kind, occ, src);
    if (src.status == -2) {
        c.status = kError;
        return false;
    }
    if (src.status == 1) {
        put_values("Source loadcase is not unique:", {loadcase});
        refuse("Specify attribute type before occurrence.");
        return true;
    }
    if (src.status == -1) {
        put_values("Source loadcase not found:", {loadcase});
        refuse("SET COPY request is ignored.");
        return true;
    }
    int dnum = 0;
    if (!ask_record_number(dnum, std::nullopt, "loadcase number, destination loadcase")) return false;
    // DOCC goes in as 0 on purpose: if the load case is not found, it returns as minus the highest
    // attribute number of this kind on the destination, which is needed for numbering further
    // down.
    int dkind = kind, docc = 0;
    FoundCase dst;
    FWDREF(kWorkingFile, c.dest_super, dnum, 1, dkind, docc, dst);
    if (dst.status == -2) {
        c.status = kError;
        return false;
    }
    std::vector<CopyEntry> list;
    if (!load_list(c, list)) return false;
    CopyEntry e{src.internal, 0, dnum, 0, kind, occ};
    if (dst.status == 0) {
        put_values("Destination loadcase already exist  :", {dnum});
        MSGUSE(1);
        if (std::any_of(list.begin(), list.end(),
                        [&](const CopyEntry& x) { return x.dest_internal == dst.internal; })) {
            refuse("Destination loadcase already specified,", "cannot copy twice to same destination.",
                   "SET COPY request is ignored.");
            return true;
        }
        int flag = kProtected;
        PRORES(1, dst.internal, flag);
        protection_message(true, flag);
        if (flag != kUnprotected) {
            mark_run_failed();
            return true;
        }
        e.dest_internal = dst.internal;
    } else if (dst.status == 1) {
        put_values("Destination loadcase is not unique  :", {dnum});
        refuse("SET COPY request is ignored.");
        return true;
    } else {
        // The attribute of a new load case is numbered above those in use. With source occurrence
        // 2 and a highest number of 3 on the destination, DOCC is -3 and the copy gets 5. With
        // none of that kind there, the source number is kept.
        if (docc < 0) e.dest_occurrence = occ - docc;
        const bool twice = std::any_of(list.begin(), list.end(), [&](const CopyEntry& x) {
            // The number asked for will also be the reference, so it is compared with both fields.
            // If an entry overwrites load case 3 stored under reference 7, a new load case 7 would
            // land on the same reference and is refused.
            return x.dest_number == dnum || x.dest_internal == dnum;
        });
        if (twice) {
            put_values("Destination loadcase already specified:", {dnum});
            refuse("cannot copy twice to same destination.", "SET COPY request is ignored.");
            return true;
        }
        // The load case number is the reference of the copied load case and
        // of its loads: a number of no load case, whose case holds no loads
        // (they would be added to) and no other hydrodynamic reference.
        bool used = false;
        if (dnum >= 1 && load_case_in_use(kWorkingFile, c.dest_super, dnum, used) < 0) {
            c.status = kError;
            return false;
        }
        if (dnum < 1 || used) {
            put_values(dnum < 1 ? "Destination loadcase number is not positive:" : "Destination loadcase holds loads:",
                       {dnum});
            refuse("SET COPY request is ignored.");
            return true;
        }
        put_values("Destination loadcase does not exist :", {dnum, e.dest_occurrence});
        MSGPUT("COPY will append it to existing data.");
        MSGUSE(0);
        // Here the user's number is taken as the reference, in contrast to result cases, where
        // new_destination() picks it.
        e.dest_internal = dnum;
        int flag = kUnprotected;
        PRORES(2, e.dest_internal, flag);
    }
    list.push_back(e);
    return store_list(c, list);
}

bool loadcases_all(SetCopyCall& c) {
    // As with RESULTCASES ALL, the new list replaces the stored one. Existing load cases are not
    // looked for: every source case goes to a new destination, so no protection has to be asked.
    std::vector<CopyEntry> list;
    const int highest = highest_reference(kSourceFile, c.source_super, "WDRESREF");
    // New load cases go above every load case in use on the destination, of
    // its hydrodynamic references and of its loads alike.
    int dest_loads = 0;
    // Loads are counted only if the destination superelement has GNODE records. Without them
    // DEST_LOADS stays 0 and the hydrodynamic references alone decide.
    if (highest_reference(kWorkingFile, c.dest_super, "GNODE") > 0 &&
        NUMLOA(kWorkingFile, c.dest_super, dest_loads) < 0) {
        c.status = kError;
        return false;
    }
    // With 4 as the highest hydrodynamic reference and 9 as the highest load case with loads, the
    // first new load case is 10 and the next 11.
    const int dest_highest = std::max(highest_reference(kWorkingFile, c.dest_super, "WDRESREF"), dest_loads);
    std::vector<float> rec;
    for (int ref = 1; ref <= highest; ++ref) {
        if (select_file(kSourceFile) != 0) break;
        int s = c.source_super;
        if (select_superelement(s) != 0) break;
        const std::array<int, 1> key = {ref};
        if (get_record("WDRESREF", key, rec) != 0) continue;
        int kind = 0, occ = 0;
        float value = 0.0f;
        GETATW(kind, rec, occ, value);
        int dkind = kind, largest = 0;
        FoundCase dst;
        // Load case -1 is asked for to pass over the existing ones, so that LARGEST returns minus
        // the highest attribute number of this kind. This selects the working file, which is why
        // the source is selected again at the top of the loop.
        FWDREF(kWorkingFile, c.dest_super, -1, 0, dkind, largest, dst);
        if (dst.status == -2) {
            c.status = kError;
            return false;
        }
        // With source occurrence 2 and LARGEST -4 the new number is 6. The minimum with 0 keeps a
        // positive result from lowering the number, and a kind that the destination lacks leaves
        // the source number unchanged.
        const int docc = occ - std::min(largest, 0);
        const int dref = new_destination(list, dest_highest);
        // The same number is given twice, as internal number and as load case number. The run is
        // 0, as it is in the single request, since load cases have none.
        CopyEntry e{ref, dref, dref, 0, kind, docc};
        put_values("Destination loadcase does not exist :", {dref, docc});
        MSGPUT("COPY will append it to existing data.");
        MSGUSE(0);
        int flag = kUnprotected;
        PRORES(2, dref, flag);
        list.push_back(e);
    }
    return store_list(c, list);
}

void protection(SetCopyCall& c) {
    static constexpr std::array<std::string_view, 2> kItems = {"ALL", "END"};
    // The order matters: the answer 1 or 2 is stored directly as the protection flag, 1 for
    // protected and 2 for unprotected.
    static constexpr std::array<std::string_view, 2> kFlags = {"PROTECTED", "UNPROTECTED"};
    for (;;) {
        if (!common_checks(c, kItemProtection)) return;
        PUTLOG();
        ALTINT();
        CLRDEF();
        int chosen = 0;
        NXTALT(chosen, 0, "Resultcase number, destination resultcase (or ALL,END)", kItems);
        if (TRMNAT() || chosen == 2) return;
        FoundCase dst;
        if (chosen == 0) {
            const int number = ALTVAL();
            int run = 1;
            NXTINT(run, 1, "Run number, destination resultcase");
            if (TRMNAT()) return;
            int kind = 0, occ = 0;
            RESATT("Occurrence number, destination resultcase", kind, occ);
            if (TRMNAT()) return;
            FNDRES(kWorkingFile, c.dest_super, number, run, 1, kind, occ, dst);
            if (dst.status == -2) {
                c.status = kError;
                return;
            }
            // The case must be found exactly once, because the flag is kept under its internal
            // number. A wrong specification marks the run failed, but the dialogue goes on with
            // the next question.
            if (dst.status != 0) {
                put_values(
                    dst.status == 1 ? "Destination resultcase spec. NOT UNIQUE:" : "Destination resultcase NOT FOUND:",
                    {number, run, occ});
                MSGUSE(2);
                mark_run_failed();
                continue;
            }
        }
        int flag = kProtected;
        NXTALT(flag, kProtected, "PROTECTED or UNPROTECTED", kFlags);
        if (TRMNAT()) return;
        if (chosen == 0) {
            PRORES(2, dst.internal, flag);
            continue;
        }
        const int highest = highest_reference(kWorkingFile, c.dest_super, "RDRESREF");
        // Every reference from 1 to the highest gets an entry, gaps included, so no case present
        // now is left to the default. ALL then ends the dialogue, while a single case returns to
        // the question.
        for (int i = 1; i <= highest; ++i) PRORES(2, i, flag);
        return;
    }
}

void source_file(SetCopyCall& c) {
    CommandLoopState& s = c.s;
    // The destination is checked before any file name is asked for. A scratch file gives a warning
    // and goes on; a read-only one ends the item, and a source that was open before stays open.
    if (s.mode == 0) {
        MSGPUT("Copy destination is a scratch working file.");
        MSGPUT("To keep results use");
        put_command_line(open_new_working_file_line());
        MSGUSE(1);
    } else if (s.mode == 2) {
        MSGPUT("Copy destination file has READ-ONLY status.");
        MSGPUT("to open the file for writing, use");
        put_command_line(open_working_file_for_writing_line());
        MSGUSE(2);
        mark_run_failed();
        c.status = kRefused;
        return;
    }
    FixedText prefix(260), name(260), ext(80), form(80), deflt(260);
    GETPFX(deflt);
    int n = 0;
    NXTFIL(prefix, n, deflt.view(), "File prefix, copy source file");
    if (TRMNAT()) return;
    NXTFIL(name, n, "R1", "File name, copy source file");
    if (TRMNAT()) return;
    GETEXT(kKinDirectAccess, ext, form);
    // Done only after both names have been given, so an abort at either question keeps the earlier
    // source in use.
    if (s.copy_words[0] != 0 && select_file(kSourceFile) == 0) {
        // The earlier source goes; a failing close has reported itself.
        (void)CLOS73(kSourceFile);
    }
    // Cleared before the new file is opened. If the opening fails, the word stays 0 and
    // common_checks() asks for a source again instead of using a file that has been closed.
    s.copy_words[0] = 0;
    // The source and its extension files are chained as the data store
    // keeps them; a file that has none answers nothing to act on.
    static constexpr std::array<int, 4> kChain = {2, 7, 8, 9};
    (void)EXTC73(kChain);
    // The text is used in both directions: it asks for read access and comes back with the
    // outcome. Only "RESULTS" is accepted; any other answer is shown to the user as the status.
    FixedText answer(11, "READ");
    // The source is found as the user typed its name.
    OPEN73(kSourceFile, "", existing_file_name(prefix.trimmed(), name.trimmed(), ext.trimmed()), "", answer);
    if (!(answer == "RESULTS")) {
        MSGPUT("CANNOT OPEN OR USE SPECIFIED FILE");
        MSGPUT("FILE NOT OPENED, STATUS= $$$$$$$$$$$ ");
        MSGFTX(answer.trimmed());
        MSGUSE(2);
        mark_run_failed();
        c.status = kRefused;
        return;
    }
    s.copy_words[0] = kSourceFile;
}

void tolerance() {
    FileTypeTable& ft = file_type_table();
    for (int k = 0; k < 2; ++k) {
        // A reference into the file-type table, so each accepted value takes effect at once. An
        // abort at the relative tolerance keeps an absolute tolerance entered just before.
        float& value = k == 0 ? ft.abs_tolerance : ft.rel_tolerance;
        for (;;) {
            float v = value;
            NXTREA(v, value, k == 0 ? "Absolute Tolerance" : "Relative tolerance");
            if (TRMNAT()) return;
            // Zero is allowed. Written this way round, the test also turns away a value that is
            // not a number, since such a compare is false. A refused value leaves the table
            // unchanged and the question is repeated.
            if (v >= 0.0f) {
                value = v;
                break;
            }
            MSGPUT("A negative tolerance is impossible.");
            MSGUSE(2);
            mark_run_failed();
            NEWTRY(1);
        }
    }
}

}  // namespace

void COPVER() {
    std::vector<FixedText> items;
    TypeEntry e;
    // Option 1 starts the walk through the data types and option 2 moves to the next; status 1
    // marks the end.
    for (int option = 1;; option = 2) {
        const int st = type_entry(option, {}, e);
        if (st == 1) break;
        if (st != 0) {
            MSGPUT("Unhandled KIFTYP error = $$$$$");
            MSGFIN(st);
            MSGSYS("COPVER");
        }
        if (!e.usable()) continue;
        // Offers the types of class MODL, and those of class RESU that have no IRES field. Other
        // types cannot be switched from this menu.
        if (e.class_is("MODL") || (e.class_is("RESU") && !e.has_field_kind("IRES")))
            items.push_back(FixedText(8, e.name.trimmed()));
    }
    CLRDEF();
    int chosen = 0;
    NXTALT(chosen, 0, "Select KARVO Interface File datatype", items);
    if (TRMNAT() || chosen < 1) return;
    const std::string name(items[static_cast<std::size_t>(chosen - 1)].trimmed());
    int on = 1;
    // Asks for the present state first, so that an empty answer to the next question changes
    // nothing. ON is preset to 1, and the menu answer is 1 for OFF and 2 for ON.
    SWIVER(2, name, on);
    static constexpr std::array<std::string_view, 2> kOnOff = {"OFF", "ON"};
    int answer = on == 0 ? 1 : 2;
    NXTALT(answer, answer, "Switch datatype verification OFF/ON", kOnOff);
    if (TRMNAT()) return;
    int flag = answer == 1 ? 0 : 1;
    SWIVER(1, name, flag);
    // Switching BNBCD off takes these two types with it. Switching it on again does not bring them
    // back; each has to be switched on by its own name.
    if (name == "BNBCD" && flag == 0) {
        for (const char* also : {"RDNODREA", "RDNODBOC"}) {
            int off = 0;
            SWIVER(1, also, off);
        }
    }
}

int SETCOP(CommandLoopState& s) {
    SetCopyCall c(s);
    int def = kItemSourceFile;
    // The default follows the normal order of work: first a source file, then the result cases to
    // copy, and once a list exists, the protection of the destination.
    if (s.copy_words[0] != 0) def = s.copy_words[1] == 0 ? kItemResultcases : kItemProtection;
    int chosen = def;
    NXTALT(chosen, def, "SET COPY", kSetCopyMenu);
    if (TRMNAT()) return kCommandDone;
    switch (chosen) {
    case kItemProtection: protection(c); break;
    case kItemResultcases:
    case kItemLoadcases: resultcases(c, chosen); break;
    case kItemSourceFile: source_file(c); break;
    case kItemTolerance: tolerance(); break;
    case kItemVerification: COPVER(); break;
    default: break;
    }
    // The handlers may leave the copy source selected, so the working file is selected again for
    // the commands that follow. This is skipped when there is neither data read nor a permanent
    // working file.
    if (s.data_read != 0 || s.mode > 0) (void)select_file(kWorkingFile);
    // An abort inside a handler leaves STATUS at 0 and counts as done. A refusal of a single
    // request does so too; it shows in the failed mark of the run instead.
    return c.status == 0 ? kCommandDone : c.status;
}

}  // namespace brx::results
