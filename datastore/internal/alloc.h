// Allocation: the steps of the data store's start-up and close that set up,
// re-open and save the allocation accounts (CD-array 10) with their
// "ALLOCATE" head records. The allocation routines themselves are in the
// face (datastore/datastore.h).
#pragma once

#include <span>
#include <string_view>

#include "datastore/internal/dhs.h"

namespace brx {

void ALOP03(Word nwr, std::span<const Word> mmdfu, std::span<const Word> maxl);
void ALSC03(Word nwr, std::span<const Word> mmdfu, std::span<const Word> maxl);
void ALRE03(Word nwr, std::span<const Word> mmdfu, std::span<const Word> maxl);
// IADR: single-precision address in the head, moved past the record.
void ALMD03(Word ifile, Word nwr, Word iu, Word maxlen, std::string_view cstat, Word& iadr);
// The account of file IFILE, opened OLD or EXTEND with its chain of
// extension files, whose first free word would hand out words the chain
// has written, or lies more than a sector past them (a damaged head): the
// mark set right past them, said (severity 1).
void mend_first_free_word(Word ifile);
void ALDP03(Word ifile);

}  // namespace brx
