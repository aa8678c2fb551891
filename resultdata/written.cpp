// The written log and the reading apart from the selection
// (resultdata/written.h).
#include "resultdata/written.h"

#include <algorithm>

#include "resultdata/internal/state.h"

namespace brx {
namespace {

WrittenLogState& log_state() { return result_data().written; }

// R as the reference values of a run's record.
std::array<int, 3> as_refs(const std::array<Word, 3>& r) {
    std::array<int, 3> out{};
    for (std::size_t k = 0; k < 3; ++k) out[k] = static_cast<int>(std::clamp<Word>(r[k], -2147483647, 2147483647));
    return out;
}

// The position of the value that counts up in a run of NREF values.
std::size_t counting(int nref) { return static_cast<std::size_t>(std::clamp(nref, 1, 3) - 1); }

// RUNS with the record NAME, NREF, REFS added: onto the last run where it
// follows on (or repeats the run's last record), else as a run of its own.
void add(std::vector<WrittenRun>& runs, std::string_view name, int nref, const std::array<int, 3>& refs) {
    const std::array<char, 8> padded = [&] {
        std::array<char, 8> p;
        p.fill(' ');
        std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 8), p.begin());
        return p;
    }();
    const std::size_t c = counting(nref);
    if (!runs.empty()) {
        WrittenRun& last = runs.back();
        bool same = last.name == padded && last.nref == nref;
        for (std::size_t k = 0; same && k < 3; ++k)
            if (k != c && last.first[k] != refs[k]) same = false;
        if (same) {
            const long long end = static_cast<long long>(last.first[c]) + last.count;
            if (refs[c] == end) {
                ++last.count;
                return;
            }
            if (refs[c] == end - 1) return;  // the run's last record again
        }
    }
    WrittenRun run;
    run.name = padded;
    run.nref = nref;
    run.first = refs;
    run.count = 1;
    runs.push_back(run);
}

}  // namespace

std::string_view WrittenRun::data_type() const {
    std::string_view v(name.data(), name.size());
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
    return v;
}

std::array<int, 3> WrittenRun::refs(int k) const {
    std::array<int, 3> r = first;
    r[counting(nref)] += k;
    return r;
}

namespace rd {

void note_written(Word file, Word j, Word saved_under, std::string_view name, int nref, const std::array<Word, 3>& refs) {
    WrittenLogState& s = log_state();
    if (!s.on || file != s.file || j < 1 || j > kMaxDataGroups) return;
    ++s.records;
    if (saved_under > 0)
        add(s.saved[static_cast<int>(saved_under)], name, nref, as_refs(refs));
    else
        add(s.pending[static_cast<std::size_t>(j)], name, nref, as_refs(refs));
}

void note_table_saved(Word file, Word j, int iref) {
    WrittenLogState& s = log_state();
    if (!s.on || file != s.file || j < 1 || j > kMaxDataGroups) return;
    std::vector<WrittenRun>& p = s.pending[static_cast<std::size_t>(j)];
    if (p.empty()) return;
    std::vector<WrittenRun>& to = s.saved[iref];
    for (const WrittenRun& r : p) {
        // A run that follows on from the last one saved joins it.
        if (!to.empty()) {
            WrittenRun& last = to.back();
            const std::size_t c = counting(r.nref);
            bool joins = last.name == r.name && last.nref == r.nref &&
                         static_cast<long long>(last.first[c]) + last.count == r.first[c];
            for (std::size_t k = 0; joins && k < 3; ++k)
                if (k != c && last.first[k] != r.first[k]) joins = false;
            if (joins) {
                last.count += r.count;
                continue;
            }
        }
        to.push_back(r);
    }
    p.clear();
}

void note_table_gone(Word j) {
    WrittenLogState& s = log_state();
    if (!s.on || j < 1 || j > kMaxDataGroups) return;
    s.pending[static_cast<std::size_t>(j)].clear();
}

}  // namespace rd

void begin_written_log(Word file) {
    WrittenLogState& s = log_state();
    s = WrittenLogState{};
    s.on = true;
    s.file = file;
}

WrittenLog take_written_log() {
    WrittenLogState& s = log_state();
    WrittenLog out;
    out.file = s.file;
    out.saved = std::move(s.saved);
    out.records = s.records;
    s = WrittenLogState{};
    return out;
}

void apart_from_selection(const std::function<void()>& body) {
    ResultFileControl& rf = result_files();
    const ResultFileControl kept = rf;
    const bool logging = log_state().on;
    log_state().on = false;
    // No file current, no superelement selected, an empty directory: what
    // BODY selects is read afresh from the file, and nothing of the
    // command's selection is released (released tables would give back
    // their work arrays).
    rf.ICURIN = rf.ICUROT = 0;
    for (ResultFileSlot& slot : rf.slots) {
        slot.ISEREF = -1;
        slot.IKTADR = 0;
    }
    for (Word j = 1; j <= kMaxDataGroups; ++j) {
        rf.CDGNAM[static_cast<std::size_t>(j)].blank();
        rf.header[static_cast<std::size_t>(j - 1)] = PointerTableHeader{};
    }
    rf.NGROUP = 0;
    rf.IDGLST = rf.IDGLSW = 0;
    rf.mark = SuperelementMark{};
    rf.slot_run = ResultFileControl::SlotRun{};
    directory_changed();
    body();
    // Every look-up made before BODY or in it is void: the generation after
    // both is new.
    const Word generation = std::max(rf.directory_generation, kept.directory_generation) + 1;
    const Word icdpt = rf.ICDPT;
    rf = kept;
    if (rf.ICDPT == 0) rf.ICDPT = icdpt;
    rf.directory_generation = generation;
    rf.slot_run = ResultFileControl::SlotRun{};
    log_state().on = logging;
}

}  // namespace brx
