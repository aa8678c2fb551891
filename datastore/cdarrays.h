// Control data arrays: numbered growable arrays of 8-byte integers kept in
// pages on the master file (index pages) and the CD-file (data pages),
// through the buffer pool.
#pragma once

#include <span>

#include "datastore/dhs.h"

namespace brx {

// NCDA negative: re-opening with |NCDA| arrays (made positive).
void CDOP00(Word& ncda, Word nwr, std::span<const Word> mcdfu);
void NCDR01(Word ia, Word& ip, Word nw, std::span<Word> a);
void NCDW01(Word ia, Word& ip, Word nw, std::span<const Word> a);
void CDAC01(Word iarr, Word& ip, Word nw, Word icd);
Word ICDR00(Word ia, Word ip);
// Offset of element JJ of array IA (entry index E) in its page; the buffer
// is left in the transfer packet's buffer field. Negative on failure.
Word IWRB01(Word ia, Word jj, Word e);

}  // namespace brx
