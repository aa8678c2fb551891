// The table of paged direct-access units behind FILOPN and RANDIO.
//
// PagedUnitTable, per unit 0..99: the file layer's handle (not open while
// below 1; -1 after a failed open or a close) and the page size in 4-byte
// words.
#pragma once

#include <array>

#include "datastore/word.h"

namespace brx {

inline constexpr int kPagedUnits = 100;

struct PagedUnit {
    Word handle = 0;
    int page_words = 0;
};
using PagedUnitTable = std::array<PagedUnit, kPagedUnits>;

PagedUnitTable& paged_units();
// Close every paged unit still open and clear the table.
void close_all_paged_units();

}  // namespace brx
