// Allocation of areas in MD-files and of element ranges in CD-arrays, and
// the allocation accounts (CD-array 10) with their "ALLOCATE" head records.
#pragma once

#include <span>
#include <string_view>

#include "datastore/dhs.h"

namespace brx {

Word IAMS03(Word ifile, Word nw);
Word IAMD03(Word ifile, Word nw);
Word IAMI03(Word ifile, Word nw);
void REMS03(Word ifile, Word ip, Word nw);
void REMD03(Word ifile, Word ip, Word nw);
void REMI03(Word ifile, Word ip, Word nw);
Word IACD03(Word iarr, Word nw);
void RECD03(Word iarr, Word ip, Word nw);
void ALFR03(Word ifile, Word s, Word e);
void ALSL03(Word ifile);
Word CDRM03(Word iarr, Word ip);

void ALOP03(Word nwr, std::span<const Word> mmdfu, std::span<const Word> maxl);
void ALSC03(Word nwr, std::span<const Word> mmdfu, std::span<const Word> maxl);
void ALRE03(Word nwr, std::span<const Word> mmdfu, std::span<const Word> maxl);
// IADR: single-precision address in the head, moved past the record.
void ALMD03(Word ifile, Word nwr, Word iu, Word maxlen, std::string_view cstat, Word& iadr);
void ALDP03(Word ifile);

}  // namespace brx
