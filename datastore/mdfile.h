// Data files (MD-files): open with a status keyword, head records, close one
// or all, empty the pool, check the hashing table.
//
// Head of an MD-file: a chain of records in 4-byte words from its first
// byte: packed 8-character name (3 words), L, then L-1 data words.
// Status keywords: NEW, OLD, ANY, UNKNOWN, RESTART, EXTEND, SCRATCH, READ,
// EMPTY. An existing file that holds more than its head is kept as
// name + ".bak" before a new head is written over it.
#pragma once

#include <string_view>

#include "base/fixed_text.h"
#include "datastore/dhs.h"

namespace brx {

// CNAME (in; the name of an extension file may come back), CSTAT in/out:
// "EMPTY", "RESULTS", "ERROR" or unchanged.
void MAOP02(Word ifile, Word& nws, Word iu, FixedText& cname, FixedText& cstat);
void MACL02(Word ifil);
void CLOS02();
void HCHK02();

// The entry index K of file number f (19 x f).
inline constexpr Word file_entry(Word f) { return kFileBlock * f; }
// True when data file f is open.
bool md_file_open(Word f);
// True when data file f was written with the other byte order.
bool md_file_swapped(Word f);
// True when data file f may only be read.
bool md_file_read_only(Word f);

}  // namespace brx
