// Control data arrays: the opening of the CD storage at start-up and the
// page lookup of the element transfers. The transfers themselves are in the
// face (datastore/datastore.h).
#pragma once

#include <span>

#include "datastore/internal/dhs.h"

namespace brx {

// The failures of the page lookup (IWRB01), which are also the error
// flag's value after them, and those of the opening of the CD storage
// (CDOP00) besides ds::kFailed and ds::kBadArgument.
namespace cd_status {
inline constexpr Word kBadPointer = -1;        // a chain pointer with an impossible value
inline constexpr Word kCdFile = -2;            // a data page cannot be read, or a page or index word is wrong
inline constexpr Word kMasterFile = -3;        // a transfer of the master file, or a write, failed
inline constexpr Word kMasterTooSmall = -3;    // the master file cannot hold an index page per array
inline constexpr Word kMasterNotCleared = -7;  // the index pages could not be cleared
}  // namespace cd_status

// NCDA negative: re-opening with |NCDA| arrays (made positive).
void CDOP00(Word& ncda, Word nwr, std::span<const Word> mcdfu);
// Offset of element JJ of array IA (entry index E) in its page; the buffer
// is left in the transfer packet's buffer field. Negative on failure.
[[nodiscard]] Word IWRB01(Word ia, Word jj, Word e);

}  // namespace brx
