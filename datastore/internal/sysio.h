// System I/O level: opens files for the data store and keeps a seven-word
// unit entry for each in the buffer area (see dhs.h), moves whole sectors
// of a direct-access file, reads and writes records of sequential files
// (record I/O units), counts the words moved, commits and closes units.
//
// What holds:
//  - results are 0 or a positive count on success, a negative code on
//    failure; every failure is reported on the print unit;
//  - a read that starts at or past the recorded size of a file is refused
//    before the byte layer (-3, end of data); one that runs past it is cut;
//  - an existing file opened OLD or READ whose first head record is sound
//    only in the other byte order is marked swapped and may only be read
//    (ISTAT 6 for OLD).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "datastore/internal/dhs.h"

namespace brx {

inline constexpr Word kDirectCapacity = (Word{1} << 37) - 512;  // MXPHYS, direct access
inline constexpr Word kSequentialCapacity = 1000000000;         // MXPHYS, sequential

// ISTAT: 1 NEW, 2 OLD, 3 UNKNOWN, 5 SCRATCH, 6 READ. IORG 1 sequential,
// 2 direct access. On return ISTAT: 3 holds words, 4 empty, 0 an existing
// empty file opened OLD/READ, 6 other byte order (read only), 5 scratch.
Word ICAT00(Word indu, Word nws, Word& mxphys, Word iu, std::string_view cname, Word& istat, Word iorg);
// A scratch file at the next free index; IU negative: sequential. IU
// receives the unit index.
Word DAFS00(Word& iu, Word nws, Word& mxphys);
Word DAFO00(Word& iu, Word nws, Word& mxphys, std::string_view cname);

// Sector transfers; ISTIND names the entry whose transfer count is raised.
Word IOUT00(Word indu, Word nw, std::span<Word> buffer, Word iadr, Word istind);
Word IINP00(Word indu, Word nw, std::span<Word> buffer, Word iadr, Word istind);

// Sequential records of W(INDU+4) words.
Word ITPO00(Word indu, std::span<Word> buffer);
Word ITPI00(Word indu, std::span<Word> buffer);
Word ITPR00(Word indu);
Word ITPB00(Word indu);

void IRST00(Word indx);
Word IWAT00(Word indx);
Word ICHK00(Word indx, Word j);
Word ISTS00(Word indx);
Word ICMT00(Word indx);
Word ICLS00(Word indx);
Word IDIR00(Word iop, Word iunit, Word irec, std::span<Word> buffer, Word nw);
// ISTAT 1 and a name: keep an existing file as name + ".bak". 0 or -205.
Word DAOP00(std::string_view cname, Word istat);

// Per-unit option: V nonzero stores and returns it; V 0 returns the stored
// value. Ordinals outside 1..100 give 0 and store nothing.
Word IOPT00(Word v, Word ordinal);

// The name under which the unit at INDU was opened (generated scratch names
// included); empty when none.
std::string unit_file_name(Word indu);

}  // namespace brx
