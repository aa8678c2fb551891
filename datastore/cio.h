// Byte-level file layer: a file as an array of 8-byte words addressed from
// word 0, over POSIX open/pread/pwrite/fsync/rename.
//
// What holds:
//  - texts arrive blank-padded; trailing blanks are dropped, and a trimmed
//    text of more than 512 characters is refused;
//  - modes: 1 NEW (exclusive create), 2 OLD, 3 UNKNOWN (open or create),
//    5 SCRATCH (exclusive, no symlink followed, mode 0600, removed from the
//    directory at once so that it is gone when closed), 6 READ (read only);
//  - the swap flag (file written with the other byte order) is kept with
//    each open handle; reads through a swapped handle reverse every 4-byte
//    group; writes through it are refused (EROFS);
//  - failures come back as a negative status plus the system error number.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "datastore/dhs.h"

namespace brx {

inline constexpr std::size_t kMaxPathLength = 512;

// IHANDLE the handle or -1; NWORDS the whole words in the file.
void CIOOPN(Word mode, Word& ierrno, Word& ihandle, Word& nwords, std::string_view name);
// IOP 1 writes, other values read, NW words at word address IADR.
// NDONE words moved (0 at end of file) or a negative status.
void CIORW(Word ihandle, Word iop, Word iadr, Word nw, std::span<Word> buffer, Word& ierrno, Word& ndone);
void CIOCMT(Word ihandle, Word& ierrno, Word& istat);
void CIOCLS(Word ihandle, Word& ierrno, Word& istat);
void CIOSWP(Word ihandle, Word iflag);
// 0 done, 1 OLDNAME missing, -1 rename failed, -16 NEWNAME cannot be
// removed, -17 name too long, -18 OLDNAME may not be written.
void CIOREN(std::string_view oldname, std::string_view newname, Word& ierrno, Word& istat);
// 1 changed, 0 failed (IERRNO set), -17 path too long.
void CIOCHD(std::string_view path, Word& ierrno, Word& istat);

// The swap flag of an open handle (false for unknown handles).
bool cio_swapped(Word ihandle);
// The system's text for an error number.
std::string cio_error_text(Word err);
// Number of handles the layer holds open.
std::size_t cio_open_count();

}  // namespace brx
