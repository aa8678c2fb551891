// Renaming of a copied result or load case on the working file: the load
// numbers of its load combination (RENLOA), its result-case number, run and
// attribute (RENRES), its name text (RENTXT) and the attribute of a copied
// load case (RWDREF).
//
// What holds: a record is read whole and rewritten whole from word 1, so a
// record with many attributes is never cut; every write is saved under the
// superelement's reference before the routine returns.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "base/message.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/copy.h"
#include "results/internal/kit.h"
#include "services/services.h"

namespace brx::results {
namespace {

constexpr int kRenameError = -1;

// Select FILE and superelement SUPER; false after the report.
bool open_case(std::string_view tag, int file, int super) {
    if (int st = select_file(file)) {
        kiftool_error(tag, "SRES73", st);
        return false;
    }
    int s = super;
    if (int st = select_superelement(s)) {
        kiftool_error(tag, "CSEL73", st);
        return false;
    }
    return true;
}

// Rewrite REC (word 1 its length) over the record with reference REF.
int rewrite(std::string_view tag, std::string_view name, int ref, int super, std::span<const float> rec) {
    const std::array<int, 1> key = {ref};
    const int nw = static_cast<int>(rec.size());
    int maxnw = nw, ierr = 0;
    PREM73_R(name, nw, key, 1, 1, rec, maxnw, ierr);
    // Only a negative status counts as failure of the write; the save below treats every nonzero
    // status as failure.
    if (ierr < 0) {
        kiftool_error(tag, "PREM73", ierr);
        return kRenameError;
    }
    if (int st = save_superelement(super)) {
        kiftool_error(tag, "PSEL73", st);
        return kRenameError;
    }
    return 0;
}

// Set the attribute triples of KIND (count at word COUNT_WORD, triples from
// FIRST) to NUMBER (when 1 or more) and, with VALUE_FLAG 1, to VALUE.
void set_attribute(std::vector<float>& rec, int count_word, int first, int kind, int number, int value_flag,
                   float value) {
    // A kind below 1 leaves the record as it was; the callers still rewrite and save it.
    if (kind < 1) return;
    const int natt = iword(rec, count_word);
    for (int i = 0; i < natt; ++i) {
        const std::size_t p = static_cast<std::size_t>(first + 3 * i - 1);
        // The stored count may promise more triples than the record holds, so the loop ends at the
        // first triple that would not fit whole.
        if (p + 2 >= rec.size()) break;
        if (iword(rec[p]) != kind) continue;
        if (number >= 1) rec[p + 1] = static_cast<float>(number);
        if (value_flag == 1) rec[p + 2] = value;
    }
}

}  // namespace

// Returns 0 when done, 2 when there is no load combination to renumber, and kRenameError after a
// reported failure.
int RENLOA(int file, int super, int internal, int offset) {
    if (!open_case("RENLOA", file, super)) return kRenameError;
    std::vector<float> rec;
    const std::array<int, 1> key = {internal};
    const int st = get_record("RBLODCMB", key, rec);
    // A missing table or an empty record is an expected outcome here, so it is returned without a
    // report.
    if (st == rc::kOutsideTable || st == rc::kRecordEmpty || st == rc::kNoPointerTable) return 2;
    if (st != 0) {
        kiftool_error("RENLOA", "GRES73", st);
        return kRenameError;
    }
    // This test comes after the read, so a call with offset 0 changes nothing but still tells by 0
    // or 2 whether the combination exists.
    if (offset <= 0) return 0;
    const int nload = iword(rec, 4);
    for (int i = 0; i < nload; ++i) {
        // Load numbers stand in words 5, 8, 11 and so on; the two words after each are kept. With
        // two loads and offset 100, loads 1 and 2 at indexes 4 and 7 become 101 and 102.
        const std::size_t p = static_cast<std::size_t>(5 + 3 * i - 1);
        if (p >= rec.size()) break;
        rec[p] = static_cast<float>(iword(rec[p]) + offset);
    }
    return rewrite("RENLOA", "RBLODCMB", internal, super, rec);
}

int RENRES(int file, int super, int internal, int number, int run, int kind, int occurrence, int value_flag,
           float value) {
    if (!open_case("RENRES", file, super)) return kRenameError;
    std::vector<float> rec;
    const std::array<int, 1> key = {internal};
    if (int st = get_record("RDRESREF", key, rec); st != 0) {
        kiftool_error("RENRES", "GRES73", st);
        return kRenameError;
    }
    if (rec.size() >= 4) {
        // Run and number are replaced only when 1 or more, so a caller passes 0 to keep the stored
        // one. They are words 3 and 4 of the record.
        if (run >= 1) rec[2] = static_cast<float>(run);
        if (number >= 1) rec[3] = static_cast<float>(number);
    }
    set_attribute(rec, 7, 8, kind, occurrence, value_flag, value);
    return rewrite("RENRES", "RDRESREF", internal, super, rec);
}

int RWDREF(int file, int super, int reference, int kind, int occurrence, int value_flag, float value) {
    if (!open_case("RWDREF", file, super)) return kRenameError;
    std::vector<float> rec;
    const std::array<int, 1> key = {reference};
    const int st = get_record("WDRESREF", key, rec);
    // Only a missing pointer table gives the quiet result 1; unlike in RENLOA, an empty record is
    // reported as an error.
    if (st == rc::kNoPointerTable) return 1;
    if (st != 0) {
        kiftool_error("RWDREF", "GRES73", st);
        return kRenameError;
    }
    // The attribute count is in word 4 and the triples start at word 5 here, against words 7 and 8
    // in RDRESREF.
    set_attribute(rec, 4, 5, kind, occurrence, value_flag, value);
    return rewrite("RWDREF", "WDRESREF", reference, super, rec);
}

namespace {

// The name text of a result case built from its kind, or nothing.
struct BuiltName {
    std::string name;
    std::vector<std::string> lines;
};

// Works from the records as they stand on the file, so changes by RENRES and RENLOA show in the
// name only if they were made before. False means that no name can be built, which RENTXT does not
// treat as an error.
bool build_name(std::span<const float> ref, int internal, BuiltName& out) {
    const int type = iword(ref, 5);
    if (type == 1) {
        int number = 0;
        float value = 0.0f;
        const int natt = iword(ref, 7);
        for (int i = 0; i < natt; ++i) {
            const int p = 8 + 3 * i;
            if (p + 2 > static_cast<int>(ref.size())) break;
            // There is no break on a match, so the last triple of kind 1 decides; with none,
            // number and value stay 0.
            if (iword(ref, p) == 1) {
                number = iword(ref, p + 1);
                value = ref[static_cast<std::size_t>(p + 1)];
            }
        }
        char buf[64];
        // Number 3 gives "EIGENVALUE" followed by 3 right-aligned in six columns.
        std::snprintf(buf, sizeof buf, "EIGENVALUE%6d", number);
        out.name = buf;
        std::snprintf(buf, sizeof buf, "FREQUENCY%16.8f", static_cast<double>(value));
        out.lines = {buf};
        return true;
    }
    if (type == 9) {
        out.name = "BUCKLING";
        return true;
    }
    if (type != 0) return false;
    std::vector<float> comb;
    const std::array<int, 1> key = {internal};
    if (get_record("RBLODCMB", key, comb) != 0) return false;
    const int nload = iword(comb, 4);
    // With two or more loads no single load text fits, so the name carries the result-case number
    // from word 4 of RDRESREF.
    if (nload >= 2) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "COMBINATION %4d", iword(ref, 4));
        out.name = buf;
        return true;
    }
    if (nload != 1) return false;
    // A single load lends its own name and text lines, looked up by the load number in the
    // combination.
    const std::array<int, 1> load = {iword(comb, 5)};
    FixedText name(80);
    std::array<FixedText, 4> lines{FixedText(80), FixedText(80), FixedText(80), FixedText(80)};
    int nname = 0, nlin = 0, ierr = 0;
    GTXT73("TDLOAD", load, 1, name, nname, 4, lines, nlin, ierr);
    if (ierr != 0 || nname < 1) return false;
    out.name = std::string(name.trimmed());
    for (int i = 0; i < nlin; ++i) out.lines.emplace_back(lines[static_cast<std::size_t>(i)].trimmed());
    return true;
}

// TDRESREF of INTERNAL on the selected superelement (its table made when
// missing); 0, or the failing status after the report.
int store_name(int super, int internal, int largest, const BuiltName& b) {
    int idx = 0, nref = 0, itype = 0, ierr = 0;
    IDGW73("TDRESREF", idx, nref, itype, ierr);
    if (ierr == rc::kUnknownDataGroup || ierr == rc::kNoPointerTable) {
        // Taking the larger of the two keeps INTERNAL within the table: largest 10 with internal
        // 12 gives 12.
        const std::array<int, 3> itab = {std::max(largest, internal), 0, 0};
        if (int st = PTAB73("TDRESREF", itab, 41); st < 0) {
            kiftool_error("RENRES", "PTAB73", st);
            return st;
        }
        if (int st = save_superelement(super)) {
            kiftool_error("RENRES", "PSEL73", st);
            return st;
        }
    }
    const std::array<int, 1> key = {internal};
    FixedText tname(80);
    std::array<FixedText, 4> tl{FixedText(80), FixedText(80), FixedText(80), FixedText(80)};
    int nn = 0, nl = 0;
    // A text already stored is kept. RENTXT has made this test for its own superelement, but not
    // for superelement 1, where this routine is called a second time.
    GTXT73("TDRESREF", key, 1, tname, nn, 4, tl, nl, ierr);
    if (ierr == 0) return 0;
    std::vector<FixedText> lines;
    for (const std::string& l : b.lines) lines.emplace_back(80, l);
    if (int st = PTXT73("TDRESREF", key, 1, b.name, 1, lines, static_cast<int>(lines.size())); st < 0) {
        kiftool_error("RENRES", "PTXT73", st);
        return st;
    }
    if (int st = save_superelement(super)) {
        kiftool_error("RENRES", "PSEL73", st);
        return st;
    }
    return 0;
}

}  // namespace

int RENTXT(int file, int super, int internal, int largest) {
    if (!open_case("RENRES", file, super)) return kRenameError;
    std::vector<float> ref;
    const std::array<int, 1> key = {internal};
    if (int st = get_record("RDRESREF", key, ref); st != 0) {
        kiftool_error("RENRES", "GRES73", st);
        return kRenameError;
    }
    {
        FixedText tname(80);
        std::array<FixedText, 4> tl{FixedText(80), FixedText(80), FixedText(80), FixedText(80)};
        int nn = 0, nl = 0, ierr = 0;
        GTXT73("TDRESREF", key, 1, tname, nn, 4, tl, nl, ierr);
        // An existing text ends the routine before anything is built, so superelement 1 is not
        // visited either.
        if (ierr == 0) return 0;
    }
    BuiltName b;
    if (!build_name(ref, internal, b)) return 0;
    if (store_name(super, internal, largest, b) < 0) return kRenameError;
    MSGPUT("Data type created TDRESREF:");
    MSGPUT("Name :");
    MSGATX(1, b.name);
    for (const std::string& l : b.lines) {
        MSGPUT("Text :");
        MSGATX(1, l);
    }
    MSGUSE(0);
    // The same name is also stored on superelement 1, unless SUPER is 0 or 1. If superelement 1
    // cannot be selected, this step is skipped and the result is still 0. Otherwise it stays
    // selected on return.
    if (super != 0 && super != 1) {
        int top = 1;
        if (select_superelement(top) == 0 && store_name(1, internal, largest, b) < 0) return kRenameError;
    }
    return 0;
}

}  // namespace brx::results
