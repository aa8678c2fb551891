// Stand-in for the control data arrays and the allocation accounts while
// they are being built: every routine refuses with IERR -1. Delete this file
// when cdarrays.cpp and alloc.cpp arrive.
#include "datastore/alloc.h"
#include "datastore/cdarrays.h"

namespace brx {
namespace {
void refuse() {
    if (IERR() >= 0) IERR() = -1;
}
}  // namespace

void CDOP00(Word&, Word, std::span<const Word>) { refuse(); }
void NCDR01(Word, Word&, Word, std::span<Word>) { refuse(); }
void NCDW01(Word, Word&, Word, std::span<const Word>) { refuse(); }
void CDAC01(Word, Word&, Word, Word) { refuse(); }
Word ICDR00(Word, Word) { refuse(); return 0; }
Word IWRB01(Word, Word, Word) { return -1; }
Word IAMS03(Word, Word) { refuse(); return 0; }
Word IAMD03(Word, Word) { refuse(); return 0; }
Word IAMI03(Word, Word) { refuse(); return 0; }
void REMS03(Word, Word, Word) { refuse(); }
void REMD03(Word, Word, Word) { refuse(); }
void REMI03(Word, Word, Word) { refuse(); }
Word IACD03(Word, Word) { refuse(); return 0; }
void RECD03(Word, Word, Word) { refuse(); }
void ALFR03(Word, Word, Word) { refuse(); }
void ALSL03(Word) { refuse(); }
Word CDRM03(Word, Word) { return 0; }
void ALOP03(Word, std::span<const Word>, std::span<const Word>) { refuse(); }
void ALSC03(Word, std::span<const Word>, std::span<const Word>) { refuse(); }
void ALRE03(Word, std::span<const Word>, std::span<const Word>) { refuse(); }
void ALMD03(Word, Word, Word, Word, std::string_view, Word&) {}
void ALDP03(Word) {}

}  // namespace brx
