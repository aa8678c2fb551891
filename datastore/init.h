// Data store initialisation: lays out the file table in the buffer area,
// opens the data files that have a unit, reserves the others, opens save
// files, the CD storage, the buffer pool and the allocation accounts.
#pragma once

#include <span>

#include "base/fixed_text.h"
#include "datastore/dhs.h"

namespace brx {

// NSF negative asks for a re-initialisation (made positive). NWR 0 or 1
// keeps the parameter NWR; on return NWR holds the buffer size in use.
void OPEN00(Word ncda, Word nmdf, Word& nsf, Word& nwr, std::span<const Word> mnwsr,
            std::span<const Word> mnws, std::span<const Word> mcdfu, std::span<const Word> mmdfu,
            std::span<const Word> msfu);
void MDOP00(Word nmdf, Word& nwr, std::span<const Word> mnws, std::span<const Word> mmdfu,
            std::span<Word> maxl);
void SAOP00(Word nsf, std::span<const Word> mnwsr, std::span<const Word> msfu);
void VTXT00(FixedText& text);

// The data library's name, version (7 characters) and release date (11),
// given by the result data layer at start; defaults until then.
void set_data_library_version(std::string_view name, std::string_view version, std::string_view date);

}  // namespace brx
