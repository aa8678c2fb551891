// Data store initialisation: the two steps of OPEN00 (the face,
// datastore/datastore.h) that lay out the data files and the save files.
#pragma once

#include <span>

#include "datastore/internal/dhs.h"

namespace brx {

void MDOP00(Word nmdf, Word& nwr, std::span<const Word> mnws, std::span<const Word> mmdfu,
            std::span<Word> maxl);
void SAOP00(Word nsf, std::span<const Word> mnwsr, std::span<const Word> msfu);

}  // namespace brx
