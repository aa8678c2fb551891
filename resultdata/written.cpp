// The written log and the reading apart from the selection
// (resultdata/written.h).
#include "resultdata/written.h"

#include <algorithm>

#include "resultdata/internal/state.h"

namespace brx {
namespace {

WrittenLogState& log_state() { return result_data().written; }


std::string_view without_blanks(std::string_view name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
    return name;
}

// The owner of a record of directory entry J whose table is saved under
// superelement SAVED_UNDER (0: not saved).
WrittenOwner owner_of(Word j, Word saved_under) {
    return saved_under > 0 ? static_cast<WrittenOwner>(saved_under) : -static_cast<WrittenOwner>(j);
}

// What is put on FILE into directory entry J is handed on.
bool watched(Word file, Word j) { return rd::log_watches(file) && j >= 1 && j <= kMaxDataGroups; }

}  // namespace

namespace rd {

bool log_watches(Word file) {
    const WrittenLogState& s = log_state();
    return s.ledger != nullptr && file == s.file;
}


void note_put(Word file, Word j, Word saved_under, PutWords& words) {
    if (!watched(file, j)) return;
    words.name = without_blanks(words.name);
    log_state().ledger->put(owner_of(j, saved_under), words);
}

void note_run(Word file, Word j, Word saved_under, std::string_view name, int record_type, std::span<const float> words,
              std::span<const std::uint32_t> at, int ref_word) {
    if (!watched(file, j) || at.size() < 2) return;
    log_state().ledger->put_run(owner_of(j, saved_under), without_blanks(name), record_type, words, at, ref_word);
}

int words_wanted(Word file, Word j, Word saved_under, std::string_view name, int nref, const std::array<Word, 3>& refs,
                 int position) {
    if (!watched(file, j)) return 0;
    return std::max(0, log_state().ledger->words_before(owner_of(j, saved_under), without_blanks(name), nref,
                                                        as_refs(refs), position));
}

void note_removed(Word file, Word j, Word saved_under, std::string_view name, int nref,
                  const std::array<Word, 3>& refs, std::span<const float> before) {
    if (!watched(file, j)) return;
    log_state().ledger->removed(owner_of(j, saved_under), without_blanks(name), nref, as_refs(refs), before);
}

void note_table_saved(Word file, Word j, int iref) {
    if (!watched(file, j)) return;
    log_state().ledger->saved(j, iref);
}

void note_table_gone(Word j) {
    WrittenLogState& s = log_state();
    if (s.ledger == nullptr || j < 1 || j > kMaxDataGroups) return;
    s.ledger->gone(j);
}

}  // namespace rd

void begin_written_log(Word file, WrittenLedger* ledger) {
    WrittenLogState& s = log_state();
    s = WrittenLogState{};
    s.file = file;
    s.ledger = ledger;
}

void end_written_log() { log_state() = WrittenLogState{}; }

void apart_from_selection(const std::function<void()>& body) {
    ResultFileControl& rf = result_files();
    const ResultFileControl kept = rf;
    WrittenLedger* const logging = log_state().ledger;
    log_state().ledger = nullptr;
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
    log_state().ledger = logging;
}

}  // namespace brx
