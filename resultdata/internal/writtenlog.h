// The state of the written log (resultdata/written.h) and the notes the
// record routines make into it: a record put, words put into a record, a
// record removed, a table saved under a superelement, a table given up.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "datastore/word.h"
#include "resultdata/written.h"

namespace brx {

struct WrittenLogState {
    Word file = 0;
    WrittenLedger* ledger = nullptr;  // null: the log is off
};

namespace rd {
// Whether what is put on FILE is handed on (the log is on and watches it).
bool log_watches(Word file);
// Reference values as the ledger takes them (beyond an int: the nearest).
inline std::array<int, 3> as_refs(const std::array<Word, 3>& r) {
    std::array<int, 3> out{};
    for (std::size_t k = 0; k < 3; ++k) out[k] = static_cast<int>(std::clamp<Word>(r[k], -2147483647, 2147483647));
    return out;
}
// A put that succeeded on FILE into entry J (see WrittenLedger::put); its
// name is taken without blanks.
void note_put(Word file, Word j, Word saved_under, PutWords& words);
// The records of a run of puts (see WrittenLedger::put_run).
void note_run(Word file, Word j, Word saved_under, std::string_view name, int record_type, std::span<const float> words,
              std::span<const std::uint32_t> at, int ref_word);
// How many first words of the record the ledger asks for before values
// are put into it at POSITION (0: before it is removed).
int words_wanted(Word file, Word j, Word saved_under, std::string_view name, int nref, const std::array<Word, 3>& refs,
                 int position);
// The record removed (DREC73), BEFORE its first words as asked for.
void note_removed(Word file, Word j, Word saved_under, std::string_view name, int nref,
                  const std::array<Word, 3>& refs, std::span<const float> before);
// The table of entry J of FILE saved under superelement IREF.
void note_table_saved(Word file, Word j, int iref);
// The table of entry J given up (or the entry taken for another).
void note_table_gone(Word j);
}  // namespace rd

}  // namespace brx
