// The state of the written log (resultdata/written.h) and the notes the
// record routines make into it: a record put, a table saved under a
// superelement, a table given up.
#pragma once

#include <array>
#include <map>
#include <string_view>
#include <vector>

#include "datastore/word.h"
#include "resultdata/resfile.h"
#include "resultdata/written.h"

namespace brx {

struct WrittenLogState {
    bool on = false;
    Word file = 0;
    // The runs put into the table of directory entry j (at [j]) while the
    // table is saved under no superelement.
    std::array<std::vector<WrittenRun>, kMaxDataGroups + 1> pending{};
    std::map<int, std::vector<WrittenRun>> saved;
    long long records = 0;
};

namespace rd {
// A record of data group NAME put on FILE into directory entry J, whose
// table is saved under superelement SAVED_UNDER (0: not saved), by its
// NREF reference values REFS (NREF 0: its number in the group).
void note_written(Word file, Word j, Word saved_under, std::string_view name, int nref, const std::array<Word, 3>& refs);
// The table of entry J of FILE saved under superelement IREF.
void note_table_saved(Word file, Word j, int iref);
// The table of entry J given up (or the entry taken for another).
void note_table_gone(Word j);
}  // namespace rd

}  // namespace brx
