// Control data arrays: the opening of the CD storage at start-up and the
// page lookup of the element transfers. The transfers themselves are in the
// face (datastore/datastore.h).
#pragma once

#include <span>

#include "datastore/internal/dhs.h"

namespace brx {

// NCDA negative: re-opening with |NCDA| arrays (made positive).
void CDOP00(Word& ncda, Word nwr, std::span<const Word> mcdfu);
// Offset of element JJ of array IA (entry index E) in its page; the buffer
// is left in the transfer packet's buffer field. Negative on failure.
Word IWRB01(Word ia, Word jj, Word e);

}  // namespace brx
