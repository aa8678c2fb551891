// Result-case selection: the attribute prompt, the dialogue that stores a
// selection, its resolution against the RDRESREF records, the query on it and
// the record counts of the selected superelement.
//
// The list lives in a work array of the working file; its layout and what
// holds are stated in services/resultcases.h. The dialogue writes an entry's
// first three words only; the resolution sets every IRES word to -1 before it
// resolves, so an entry never carries an internal number of an earlier
// working file.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "services/internal/state.h"
#include "services/resultcases.h"
#include "services/services.h"

namespace brx {
namespace {

constexpr std::array<AttributeKind, kAttributeKinds> kKinds = {{
    {1, "RESPONSE-FREQUENCY-NUMBER", "Response frequency", "Response Frequency"},
    {2, "TIME-INSTANT-NUMBER", "Time instant", "Time instant no."},
    {3, "ANGLE-NUMBER", "Angle (axissymmetry)", "Angle (axissymmetry)"},
    {4, "LOAD-PARAMETER-NUMBER", "Load parameter", "Load parameter"},
    {5, "WAVE-DIRECTION-NUMBER", "Wave direction", "Wave direction no."},
    {6, "WAVE-HEIGHT-NUMBER", "Wave height", "Wave height no."},
    {7, "EXCITATION-FREQUENCY-NUMBER", "Excitation frequency", "Excitation frequency"},
    {8, "WATER-DEPTH-NUMBER", "Water depth", "Water depth no."},
    {9, "CRITICAL-LOAD-LEVEL-NUMBER", "Critical load level", "Critical load level"},
    {10, "STATIC-LOADVECTOR-NUMBER", "Loadcase value", "Loadcase number"},
    {11, "COMPONENT", "Component", ""},
    {12, "MEAN-WIND-VELOCITY", "Mean wind velocity", ""},
    {13, "WIND-DIRECTION", "Wind direction", ""},
    {14, "MEAN-VELOCITY-LEVEL", "Mean velocity level", ""},
    {15, "HEIGHT-EXPONENT", "Wind height exponent", ""},
    {16, "", "Wind profile number", ""},
    {17, "", "Mudplane coordinate", ""},
    {18, "", "Gust factor", ""},
    {19, "", "Mean period ratio", ""},
    {20, "", "Wind length factor", ""},
}};

// RESATT's menu: the 15 keywords, ALL, GROUP and the second spelling of kind 7.
constexpr int kItemAll = 16, kItemGroup = 17, kItemExitation = 18;
constexpr std::array<std::string_view, 18> kAttributeMenu = {"RESPONSE-FREQUENCY-NUMBER",
                                                             "TIME-INSTANT-NUMBER",
                                                             "ANGLE-NUMBER",
                                                             "LOAD-PARAMETER-NUMBER",
                                                             "WAVE-DIRECTION-NUMBER",
                                                             "WAVE-HEIGHT-NUMBER",
                                                             "EXCITATION-FREQUENCY-NUMBER",
                                                             "WATER-DEPTH-NUMBER",
                                                             "CRITICAL-LOAD-LEVEL-NUMBER",
                                                             "STATIC-LOADVECTOR-NUMBER",
                                                             "COMPONENT",
                                                             "MEAN-WIND-VELOCITY",
                                                             "WIND-DIRECTION",
                                                             "MEAN-VELOCITY-LEVEL",
                                                             "HEIGHT-EXPONENT",
                                                             "ALL",
                                                             "GROUP",
                                                             "EXITATION-FREQUENCY-NUMBER"};

constexpr int kRdresrefWords = 30;
// The entries of a long selection named one by one; the rest are counted.
constexpr int kEntriesShown = 5;

// ---- The work array ----------------------------------------------------------------------

int read_word(int list, int pos) {
    std::array<std::int32_t, 1> w{};
    int ip = pos;
    NCDR73(list, ip, 1, w);
    return w[0];
}

void write_word(int list, int pos, int value) {
    const std::array<std::int32_t, 1> w{value};
    int ip = pos;
    NCDW73(list, ip, 1, w);
}

int entry_count(int list) { return read_word(list, 1); }

SelectedResultCase read_entry(int list, int e) {
    std::array<std::int32_t, 4> w{};
    int ip = 4 * e - 2;
    NCDR73(list, ip, 4, w);
    return {w[0], w[1], w[2], w[3]};
}

// Appends (C, O, S), not resolved; false when the list is full. All four
// words are written, so that the entry can be read back whole before any
// resolution.
[[nodiscard]] bool store_entry(int list, int c, int o, int s) {
    const int n = std::max(entry_count(list), 0);
    if (n >= kMaxSelectedResultCases) return false;
    const std::array<std::int32_t, 4> w{c, o, s, -1};
    int ip = 4 * (n + 1) - 2;
    NCDW73(list, ip, 4, w);
    write_word(list, 1, n + 1);
    return true;
}

void list_full() {
    MSGPUT("SELECTION LIST IS FULL, MAX NO. OF ENTRIES = $$$$$$$");
    MSGFIN(kMaxSelectedResultCases);
    MSGUSE(2);
    mark_run_failed();
}

// ---- Dialogue helpers --------------------------------------------------------------------

void non_positive(int value) {
    MSGPUT("ILLEGAL (NON-POSITIVE) VALUE : $$$$$$$$ ");
    MSGFIN(value);
    MSGUSE(2);
    mark_run_failed();
    NEWTRY(1);
}

// An integer without default; false after an abort.
[[nodiscard]] bool ask_integer(int& value, std::string_view prompt) {
    CLRDEF();
    NXTINT(value, 0, prompt);
    return !TRMNAT();
}

// An increment: zero is refused and asked again. False after an abort.
[[nodiscard]] bool ask_increment(int& value, std::string_view prompt) {
    for (;;) {
        if (!ask_integer(value, prompt)) return false;
        if (value != 0) return true;
        MSGPUT("ZERO VALUE UNSUITABLE, PLEASE RESPECIFY.");
        MSGUSE(2);
        mark_run_failed();
        NEWTRY(1);
    }
}

// The number of values from FIRST to LAST by INC (none when below 1).
std::int64_t value_count(int first, int last, int inc) {
    const std::int64_t n = (std::int64_t{last} - first + inc) / inc;
    return std::max<std::int64_t>(n, 0);
}

struct Range {
    int first = 0, last = 0, inc = 1;
};

int nearest(float v) {
    if (!(std::fabs(v) < 2.0e9f)) return 0;
    return static_cast<int>(std::lround(v));
}

}  // namespace

// ---- Attributes --------------------------------------------------------------------------

std::span<const AttributeKind> attribute_kinds() { return kKinds; }

std::string attribute_listing_text(int kind) {
    if (kind >= 1 && kind <= kAttributeKinds) return std::string(kKinds[static_cast<std::size_t>(kind - 1)].listing);
    return "Attribute kind " + std::to_string(kind);
}

std::string attribute_selection_text(int kind) {
    if (kind >= 1 && kind <= kAttributeKinds) {
        const AttributeKind& k = kKinds[static_cast<std::size_t>(kind - 1)];
        return std::string(k.selection.empty() ? k.listing.substr(0, 20) : k.selection);
    }
    return "Attribute kind " + std::to_string(kind);
}

void RESATT(std::string_view prompt, int& kind, int& number) {
    const int idef = kind >= 1 && kind <= kNamedAttributeKinds ? kind : kind == kAttributeGroup ? kItemGroup : 0;
    int chosen = idef;
    for (;;) {
        SETDEF();
        ALTINT();
        ALTDEF(number);
        NXTALT(chosen, idef, prompt, kAttributeMenu);
        if (TRMNAT()) return;
        if (chosen != 0) break;
        // An occurrence number is a record word: one that no record can hold
        // is asked again.
        if (record_number_taken(ALTVAL(), prompt)) {
            number = ALTVAL();
            return;
        }
        NEWTRY(1);
    }
    if (chosen == kItemAll) {
        kind = kAttributeAll;
        number = 0;
        return;
    }
    if (chosen == kItemGroup) {
        kind = kAttributeGroup;
        number = 0;
        return;
    }
    kind = chosen == kItemExitation ? 7 : chosen;
    int value = number;
    if (!ask_record_number(value, number, kKinds[static_cast<std::size_t>(kind - 1)].keyword)) return;
    number = value;
}

// ---- Selection ---------------------------------------------------------------------------

std::vector<SelectedResultCase> selected_result_cases(int list) {
    std::vector<SelectedResultCase> out;
    if (list < 1) return out;
    const int n = std::min(entry_count(list), kMaxSelectedResultCases);
    for (int e = 1; e <= n; ++e) out.push_back(read_entry(list, e));
    return out;
}

namespace {

// The list as it was before a selection dialogue: word 1 and the entries.
struct SavedSelection {
    int count = -1;
    std::vector<SelectedResultCase> entries;
};

void restore_selection(int list, const SavedSelection& saved) {
    int e = 0;
    for (const SelectedResultCase& c : saved.entries) {
        const std::array<std::int32_t, 4> w{c.result_case, c.occurrence, c.run, c.ires};
        int ip = 4 * ++e - 2;
        NCDW73(list, ip, 4, w);
    }
    write_word(list, 1, saved.count);
}

// The dialogue of SELRES; false when it was ended by the user before END
// or ALL.
[[nodiscard]] bool select_result_cases(int list, int& istat);

}  // namespace

std::function<void()> keep_selected_result_cases(int list) {
    if (list < 1) return [] {};
    SavedSelection saved{entry_count(list), selected_result_cases(list)};
    return [list, saved = std::move(saved)] { restore_selection(list, saved); };
}

void SELRES(int list, int& istat) {
    istat = 0;
    // A dialogue ended by the user leaves the selection as it was.
    const SavedSelection saved{entry_count(list), selected_result_cases(list)};
    if (!select_result_cases(list, istat)) restore_selection(list, saved);
}

namespace {

// How a question of the selection dialogue was answered.
enum class Answer {
    kGiven,  // a value: the dialogue goes on
    kDone,   // the selection is complete
    kLeft,   // ended by the user, or nothing selected: the selection stays
};

// The result cases of one round: a number, a GROUP, ALL, or END (which
// resolves what was stored). EMPTY_GROUP: a GROUP before selected nothing.
Answer ask_cases(int list, bool first_question, bool empty_group, Range& cases, int& istat) {
    static constexpr std::array<std::string_view, 3> kItems = {"GROUP", "ALL", "END"};
    constexpr int kGroup = 1, kAll = 2, kEnd = 3;
    for (;;) {
        SETDEF();
        ALTINT();
        int chosen = 0;
        NXTALT(chosen, first_question ? kAll : kEnd, "SELECT RESULT CASE(S) TO STORE", kItems);
        if (TRMNAT()) return Answer::kLeft;
        if (chosen == 0) {
            const int v = ALTVAL();
            if (v < 1) {
                non_positive(v);
                continue;
            }
            cases = {v, v, 1};
        } else if (chosen == kGroup) {
            if (!ask_integer(cases.first, "FIRST RESULT CASE ")) return Answer::kLeft;
            if (!ask_integer(cases.last, "LAST  RESULT CASE ")) return Answer::kLeft;
            if (!ask_increment(cases.inc, "RESULT CASE INCREMENT")) return Answer::kLeft;
        } else if (chosen == kAll) {
            cases = {-1, -1, 1};
        } else if (chosen == kEnd) {
            // Only groups that selected nothing: no selection was made,
            // and the one there was stays (never "all" by default).
            if (empty_group && entry_count(list) < 1) {
                MSGPUT("NOTHING IS SELECTED: THE RESULT CASE SELECTION IS LEFT AS IT WAS.");
                MSGUSE(1);
                return Answer::kLeft;
            }
            SELINT(list, istat);
            return Answer::kDone;
        } else {
            MSGSYS("SELRES");
        }
        return Answer::kGiven;
    }
}

// The occurrences of one round (KIND and NUMBER carry over to the next);
// false when the dialogue was ended.
[[nodiscard]] bool ask_occurrences(int& kind, int& number, Range& occ) {
    RESATT("SELECT RESULT OCCURRENCE(S) (IN CASE OF SEVERAL)", kind, number);
    if (TRMNAT()) return false;
    if (kind == kAttributeAll && number == 0) {
        occ = {kAllOccurrences, kAllOccurrences, 1};
    } else if (kind == kAttributeAll) {
        occ = {number, number, 1};
    } else if (kind == kAttributeGroup) {
        if (!ask_integer(occ.first, "FIRST OCCURRENCE")) return false;
        if (!ask_integer(occ.last, "LAST  OCCURRENCE")) return false;
        if (!ask_increment(occ.inc, "OCCURRENCE INCREMENT")) return false;
    } else {
        const int code = occurrence_code(kind, number);
        occ = {code, code, 1};
    }
    return true;
}

// The run of one round (-1 every run); false when the dialogue was ended.
[[nodiscard]] bool ask_run(int& run) {
    static constexpr std::array<std::string_view, 1> kRunItems = {"ALL"};
    for (;;) {
        SETDEF();
        ALTINT();
        int chosen = 1;
        NXTALT(chosen, 1, "SELECT RUN NUMBER (IN CASE OF SEVERAL)", kRunItems);
        if (TRMNAT()) return false;
        if (chosen == 1) {
            run = -1;
            return true;
        }
        const int v = ALTVAL();
        if (v < 0) {
            non_positive(v);
            continue;
        }
        run = v == 0 ? -1 : v;
        return true;
    }
}

// The entries of one round stored; a group that selects nothing is
// reported (EMPTY_GROUP set), a long one shown by its first entries.
void store_round(int list, const Range& cases, const Range& occ, int run, bool& empty_group) {
    const std::int64_t ncases = value_count(cases.first, cases.last, cases.inc);
    const std::int64_t nocc = occ.first < 1 ? 1 : value_count(occ.first, occ.last, occ.inc);
    if (ncases == 0 || nocc == 0) {
        const Range& g = ncases == 0 ? cases : occ;
        MSGPUT(ncases == 0 ? "THE GROUP SELECTS NO RESULT CASE:" : "THE GROUP SELECTS NO OCCURRENCE:");
        MSGPUT("FIRST $$$$$$$$ LAST $$$$$$$$ INCREMENT $$$$$$$$");
        MSGFIN(g.first);
        MSGFIN(g.last);
        MSGFIN(g.inc);
        MSGUSE(2);
        mark_run_failed();
        empty_group = true;
        return;
    }
    bool full = false;
    int shown = 0;
    for (std::int64_t i = 0; i < ncases && !full; ++i) {
        const int c = static_cast<int>(cases.first + i * cases.inc);
        if (occ.first < 1) {
            if (!store_entry(list, c, kAllOccurrences, run)) {
                full = true;
                break;
            }
            // A long group is shown by its first entries and its count.
            if (++shown <= kEntriesShown) {
                MSGPUT("Selection $$ Resultcase $$$$ Occurrence $$$$$$$$  Run $$$$");
                MSGFIN(entry_count(list));
                MSGFIN(c);
                MSGFIN(0);
                MSGFIN(run);
                MSGUSE(0);
            }
            continue;
        }
        for (std::int64_t j = 0; j < nocc; ++j) {
            if (!store_entry(list, c, static_cast<int>(occ.first + j * occ.inc), run)) {
                full = true;
                break;
            }
        }
    }
    if (shown > kEntriesShown) {
        MSGPUT("$$$$$$$ SELECTIONS STORED BY THE GROUP, THE FIRST $$ SHOWN.");
        MSGFIN(shown);
        MSGFIN(kEntriesShown);
        MSGUSE(0);
    }
    if (full) list_full();
}

bool select_result_cases(int list, int& istat) {
    istat = 0;
    int kind = 0, number = 0;
    write_word(list, 1, -1);
    bool first_question = true;
    bool empty_group = false;  // a GROUP answered that selected nothing
    for (;;) {
        Range cases;
        const Answer a = ask_cases(list, first_question, empty_group, cases, istat);
        if (a != Answer::kGiven) return a == Answer::kDone;
        first_question = false;
        Range occ;
        if (!ask_occurrences(kind, number, occ)) return false;
        int run = -1;
        if (!ask_run(run)) return false;
        // All result cases: no entry stands for them.
        if (cases.first < 1) {
            write_word(list, 1, -1);
            return true;
        }
        store_round(list, cases, occ, run, empty_group);
    }
}

}  // namespace

namespace {

// The RDRESREF record K, as far as the entries of a selection look at it:
// its run, its result case number and its attribute triples (only those
// within the words read).
struct CaseRecord {
    int k = 0, run = 0, number = 0;
    std::vector<std::pair<int, int>> attributes;  // kind, number
};

// Record K matched against the first NENTRIES entries (MATCHED marks those
// it answers): the first entry that matches is resolved to it; one more
// that matches and is resolved already gets a further entry of its own.
void resolve_record(int list, const CaseRecord& rec, int nentries, std::vector<bool>& matched) {
    const int n = std::min(entry_count(list), kMaxSelectedResultCases);
    bool settled = false;
    for (int e = 1; e <= n; ++e) {
        const SelectedResultCase sel = read_entry(list, e);
        if (sel.result_case != rec.number || (sel.run != -1 && sel.run != rec.run)) continue;
        const int kk = sel.occurrence / kAttributeCodeFactor;
        const int m = sel.occurrence % kAttributeCodeFactor;
        int via = 0;  // the attribute triple matched (from 1), 0 a direct match
        if (m != -1 && !rec.attributes.empty()) {
            for (std::size_t i = 0; i < rec.attributes.size() && via == 0; ++i) {
                const auto [ki, ni] = rec.attributes[i];
                if ((ki == kk && ni == m) || (kk == 0 && ni == m)) via = static_cast<int>(i + 1);
            }
            if (via == 0) continue;
        }
        if (e <= nentries) matched[static_cast<std::size_t>(e)] = true;
        // The record is settled by its first matching entry; a later one
        // that selects it too resolves to it when it has nothing yet.
        if (settled) {
            if (sel.ires == -1) write_word(list, 4 * e + 1, rec.k);
            continue;
        }
        settled = true;
        if (sel.ires == -1) {
            write_word(list, 4 * e + 1, rec.k);
        } else if (n < kMaxSelectedResultCases) {
            const std::array<std::int32_t, 4> w{rec.number, m, rec.run, rec.k};
            int ip = 4 * (n + 1) - 2;
            NCDW73(list, ip, 4, w);
            write_word(list, 1, n + 1);
            if (via != 0) {
                const auto [kind, number] = rec.attributes[static_cast<std::size_t>(via - 1)];
                MSGPUT("Result Selection is not unique:");
                MSGPUT("$$$$$$$$$$$$$$$$$$$$ $$$$$$ Run $$$$ is also selected. (IRES $$$$$$)");
                MSGFTX(attribute_selection_text(kind));
                MSGFIN(number);
                MSGFIN(rec.run);
                MSGFIN(rec.k);
                MSGUSE(1);
            } else {
                MSGPUT("\"SELINT\" ISERES $$$$$$ IERES $$$$$$ IRES $$$$$$ ");
                MSGFIN(sel.result_case);
                MSGFIN(rec.number);
                MSGFIN(rec.k);
                MSGUSE(0);
            }
        }
    }
}

// The selections no result case answers: the first few by name, then
// their count (a group over a range of numbers may miss most of them).
void report_not_found(int list, int nentries, const std::vector<bool>& matched) {
    int missing = 0;
    for (int e = 1; e <= nentries; ++e) {
        const SelectedResultCase sel = read_entry(list, e);
        if (sel.ires != -1 || matched[static_cast<std::size_t>(e)]) continue;
        if (++missing > kEntriesShown) continue;
        MSGPUT("Resultcase $$$$$$ Occurrence $$$$$$$$ Run $$$$ not found.");
        MSGFIN(sel.result_case);
        MSGFIN(sel.occurrence);
        MSGFIN(sel.run);
        MSGUSE(2);
    }
    if (missing > kEntriesShown) {
        MSGPUT("$$$$$$$ SELECTIONS NOT FOUND IN ALL, THE FIRST $$ NAMED ABOVE.");
        MSGFIN(missing);
        MSGFIN(kEntriesShown);
        MSGUSE(2);
    }
    if (missing > 0) mark_run_failed();
}

}  // namespace

void SELINT(int list, int& istat) {
    istat = 0;
    const int n0 = entry_count(list);
    if (n0 < 1) return;
    const int nentries = std::min(n0, kMaxSelectedResultCases);
    for (int e = 1; e <= nentries; ++e) write_word(list, 4 * e + 1, -1);

    int nrec = 0, highest = 0;
    RECNUM("RDRESREF", nrec, highest, istat);
    if (istat != 0) {
        MSGPUT("Results overview not available.");
        MSGUSE(1);
        return;
    }
    std::array<float, kRdresrefWords> rec{};
    // An entry that matches a record counts as found even when an earlier
    // entry selects the same record (overlapping selections): only an entry
    // that no record answers is "not found".
    std::vector<bool> matched(static_cast<std::size_t>(nentries) + 1, false);
    // Internal numbers may have gaps: every number up to the highest in use.
    for (int k = 1; k <= highest; ++k) {
        int nw = 0, st = 0;
        const std::array<int, 1> ref{k};
        GRES73("RDRESREF", nw, ref, 1, rec, kRdresrefWords, st);
        if (st < 0) {
            FixedText text(60);
            EMSG73(st, text);
            MSGPUT("Result case $$$$$$ cannot be read:");
            MSGFIN(k);
            MSGPUT(text.trimmed());
            MSGUSE(2);
            mark_run_failed();
            istat = st;
            return;
        }
        if (st != 0 && st != rc::kLongerThanBuffer) continue;  // no record under this number
        const int words = std::clamp(nw, 0, kRdresrefWords);
        auto word = [&](int w) { return w <= words ? nearest(rec[static_cast<std::size_t>(w - 1)]) : 0; };
        CaseRecord cr{k, word(3), word(4), {}};
        // Only the triples within the words read are looked at.
        const int nattr = std::clamp(word(7), 0, std::max(0, (words - 7) / 3));
        for (int i = 1; i <= nattr; ++i) cr.attributes.emplace_back(word(5 + 3 * i), word(6 + 3 * i));
        resolve_record(list, cr, nentries, matched);
    }
    report_not_found(list, nentries, matched);
}

void STOINT(int list, int ires, int& found) {
    const int n = std::min(entry_count(list), kMaxSelectedResultCases);
    if (n < 1) {
        found = 1;
        return;
    }
    for (int e = 1; e <= n; ++e) {
        const SelectedResultCase sel = read_entry(list, e);
        MSGPUT("\"STOINT\" IERES $$$$$$ ISRES $$$$ IRES $$$$");
        MSGFIN(sel.result_case);
        MSGFIN(sel.ires);
        MSGFIN(ires);
        MSGUSE(0);
        if (sel.ires == ires) {
            found = 1;
            return;
        }
    }
    found = 0;
}

// ---- Record counts ----------------------------------------------------------------------

void RECNUM(std::string_view name, int& nrec, int& highest, int& istat) {
    RecordCountCache& cache = services_state().record_counts;
    std::string key(name.substr(0, std::min<std::size_t>(name.size(), 8)));
    key.resize(8, ' ');
    nrec = 0;
    highest = 0;
    istat = 0;
    if (key == "RESET   ") {
        cache = RecordCountCache{};
        return;
    }
    const ResultFileInfo in = input_file_info();
    // Only the data base has counts: nothing to ask (and nothing to report
    // on the print unit) before a working file is read or opened.
    if (!in.present || !in.kulmex) {
        istat = -rc::kImpossibleFileType;
        return;
    }
    const std::int64_t generation = dhs_write_generation();
    if (!cache.valid || cache.file_kind != in.kind || cache.file != in.number ||
        cache.superelement != in.superelement || cache.generation != generation) {
        cache = RecordCountCache{};
    } else {
        for (auto it = cache.entries.rbegin(); it != cache.entries.rend(); ++it) {
            if (it->name != key) continue;
            nrec = it->nrec;
            highest = it->highest;
            return;
        }
    }
    std::array<int, 3> range{};
    int nref = 0;
    GNRC73(key, nrec, range, nref, istat);
    if (istat != 0) {
        nrec = 0;
        return;
    }
    highest = nref >= 1 ? range[0] : nrec;
    cache.valid = true;
    cache.file_kind = in.kind;
    cache.file = in.number;
    cache.superelement = input_file_info().superelement;
    cache.generation = dhs_write_generation();
    const RecordCountCache::Entry entry{key, nrec, highest};
    if (cache.entries.size() < RecordCountCache::kEntries) {
        cache.entries.push_back(entry);
    } else {
        cache.entries.back() = entry;
    }
}

void RECNUM(std::string_view name, int& nrec, int& istat) {
    int highest = 0;
    RECNUM(name, nrec, highest, istat);
}

// ---- The kind of a combination ------------------------------------------------------

namespace {

// The whole number in word K (from 1) of WORDS; -1 when the record is
// shorter or the word is no whole number.
template <class T>
int flag_word(std::span<const T> words, std::size_t k) {
    if (k < 1 || k > words.size()) return -1;
    const double v = static_cast<double>(words[k - 1]);
    return std::isfinite(v) && std::fabs(v) < 2.0e9 ? static_cast<int>(std::lround(v)) : -1;
}

bool complex_flag(int flag) { return flag == 1; }
std::string_view kind_word(int flag) { return complex_flag(flag) ? "COMPLEX" : "REAL"; }

template <class T>
void note_kind(std::vector<std::pair<int, int>>& combinations, std::vector<std::pair<int, int>>& cases,
               std::string_view name, std::span<const T> words) {
    if (name == "RDRESCMB") {
        if (const int n = flag_word(words, 2), f = flag_word(words, 3); n >= 1 && f >= 0) combinations.emplace_back(n, f);
    } else if (name == "RDRESREF") {
        if (const int n = flag_word(words, 2), f = flag_word(words, 6); n >= 1 && f >= 0) cases.emplace_back(n, f);
    }
}

}  // namespace

bool combination_kind_agrees(int internal, int cmb, int ref) {
    if (complex_flag(cmb) == complex_flag(ref)) return true;
    MSGPUT("ERROR: COMBINATION $$$$$$ IS " + std::string(kind_word(cmb)) + " BY ITS RDRESCMB (WORD 3 = $$$$$$)");
    MSGFIN(internal);
    MSGFIN(cmb);
    MSGPUT("       BUT " + std::string(kind_word(ref)) + " BY ITS RDRESREF (WORD 6 = $$$$$$).");
    MSGFIN(ref);
    MSGUSE(2);
    return false;
}

void CombinationKinds::note(std::string_view name, std::span<const double> words) {
    note_kind(combinations_, cases_, name, words);
}
void CombinationKinds::note(std::string_view name, std::span<const float> words) {
    note_kind(combinations_, cases_, name, words);
}

bool CombinationKinds::agree() const {
    if (combinations_.empty()) return true;
    std::vector<std::pair<int, int>> cases = cases_;
    std::stable_sort(cases.begin(), cases.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [n, f] : combinations_) {
        const auto it = std::lower_bound(cases.begin(), cases.end(), n,
                                         [](const std::pair<int, int>& c, int v) { return c.first < v; });
        if (it != cases.end() && it->first == n && !combination_kind_agrees(n, f, it->second)) return false;
    }
    return true;
}

int check_combination_kinds() {
    std::array<int, 3> range{};
    int nrec = 0, nref = 0, st = 0;
    GNRC73("RDRESCMB", nrec, range, nref, st);
    if (st != 0 || nrec <= 0) return st < 0 ? st : 0;
    // The combinations walked (a crafted number does not make a count of
    // numbers), each against the RDRESREF of its number; only the first
    // words say the kind, so a longer record comes in part (7304).
    constexpr int kWords = 8;
    if (const int first = SFIR73("RDRESCMB", 0); first != 0) return first < 0 ? first : 0;
    std::vector<float> cmb(kWords), ref(kWords);
    const auto head = [](const std::vector<float>& r, int nw) -> std::span<const float> {
        return std::span<const float>(r).first(static_cast<std::size_t>(std::clamp(nw, 0, static_cast<int>(r.size()))));
    };
    for (;;) {
        FixedText name(8, "RDRESCMB");
        int nw = 0, maxnw = kWords, ierr = 0;
        GREC73_R(name, nw, cmb, maxnw, ierr);
        if (ierr == rc::kEndOfDataGroup || ierr == rc::kEndOfSuperelement || ierr == rc::kEndOfFile) return 0;
        if (ierr < 0) return ierr;
        const int n = flag_word(head(cmb, nw), 2), f = flag_word(head(cmb, nw), 3);
        if (n < 1 || f < 0) continue;
        const std::array<int, 1> key = {n};
        int rnw = 0, rst = 0;
        GRES73("RDRESREF", rnw, key, 1, ref, kWords, rst);
        if (rst < 0) return rst;
        if (rst != 0 && rst != rc::kLongerThanBuffer) continue;
        if (const int r = flag_word(head(ref, rnw), 6); r >= 0 && !combination_kind_agrees(n, f, r)) return 1;
    }
}

}  // namespace brx
