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

// Results of the system I/O level besides 0 and the positive counts.
namespace io00 {
inline constexpr Word kFailed = -1;                      // no unit, or an address off a sector start
inline constexpr Word kEndOfData = -3;                   // a read at or past the recorded size
inline constexpr Word kDiskFull = ds::kCannotExtend;     // the file cannot grow
inline constexpr Word kNothingWritten = -100;            // a write that moved nothing
inline constexpr Word kBadOperation = -999;              // IDIR00: neither read nor write
inline constexpr Word kBackupFailed = ds::kBackupFailed; // DAOP00
// ICAT00's refusals of its arguments.
inline constexpr Word kBadIndex = -1;
inline constexpr Word kBadSectorLength = -2;
inline constexpr Word kBadStatus = -3;
inline constexpr Word kBadOrganisation = -4;
inline constexpr Word kNegativeUnit = -5;
}  // namespace io00

inline constexpr Word kDirectCapacity = (Word{1} << 37) - 512;  // MXPHYS, direct access
inline constexpr Word kSequentialCapacity = 1000000000;         // MXPHYS, sequential

// ISTAT: 1 NEW, 2 OLD, 3 UNKNOWN, 5 SCRATCH, 6 READ. IORG 1 sequential,
// 2 direct access. On return ISTAT: 3 holds words, 4 empty, 0 an existing
// empty file opened OLD/READ, 6 other byte order (read only), 5 scratch.
[[nodiscard]] Word ICAT00(Word indu, Word nws, Word& mxphys, Word iu, std::string_view cname, Word& istat, Word iorg);
// A scratch file at the next free index; IU negative: sequential. IU
// receives the unit index.
[[nodiscard]] Word DAFS00(Word& iu, Word nws, Word& mxphys);
[[nodiscard]] Word DAFO00(Word& iu, Word nws, Word& mxphys, std::string_view cname);

// Sector transfers; ISTIND names the entry whose transfer count is raised.
[[nodiscard]] Word IOUT00(Word indu, Word nw, std::span<Word> buffer, Word iadr, Word istind);
[[nodiscard]] Word IINP00(Word indu, Word nw, std::span<Word> buffer, Word iadr, Word istind);

// Sequential records of W(INDU+4) words.
[[nodiscard]] Word ITPO00(Word indu, std::span<Word> buffer);
[[nodiscard]] Word ITPI00(Word indu, std::span<Word> buffer);
[[nodiscard]] Word ITPR00(Word indu);
[[nodiscard]] Word ITPB00(Word indu);

void IRST00(Word indx);
[[nodiscard]] Word IWAT00(Word indx);
[[nodiscard]] Word ICHK00(Word indx, Word j);
[[nodiscard]] Word ISTS00(Word indx);
[[nodiscard]] Word ICMT00(Word indx);
// Close the unit at INDX. Always 0: the unit is released whatever the
// system answers, and its words reached the file before (write-back, commit).
Word ICLS00(Word indx);
[[nodiscard]] Word IDIR00(Word iop, Word iunit, Word irec, std::span<Word> buffer, Word nw);
// ISTAT 1 and a name: keep an existing file as name + ".bak". 0 or -205.
[[nodiscard]] Word DAOP00(std::string_view cname, Word istat);

// Per-unit option: V nonzero stores and returns it; V 0 returns the stored
// value. Ordinals outside 1..100 give 0 and store nothing.
Word IOPT00(Word v, Word ordinal);

// Whether the unit at INDU is a direct-access file opened SCRATCH (no name
// in any folder: what it holds is gone when it is closed).
[[nodiscard]] bool unit_is_scratch(Word indu);

// The name under which the unit at INDU was opened (generated scratch names
// included); empty when none.
std::string unit_file_name(Word indu);

}  // namespace brx
