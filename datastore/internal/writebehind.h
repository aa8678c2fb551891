// The writes of the data store's scratch files made on a thread of their
// own. A scratch file (a working file made without OPEN, the store's own
// work files) has no name in its folder and lives only as long as the
// session: nothing reads it from outside, no journal keeps it, and the
// buffer pool writes it only to make room. Such a write hands a copy of
// its sector to the writer thread and goes on; the copy of the file's
// pages into the system's page cache then runs beside the program instead
// of in it.
//
// What holds:
//  - the writes are made in the order they are handed over, each whole (a
//    short write is continued, an interrupted one made again);
//  - a caller settles (settle_writes) before anything else it does with a
//    scratch file (a read, a larger write, a sync): no read sees the file
//    without a write handed over before it;
//  - a write that fails stops the thread; it and the writes after it are
//    kept, bytes and all, in order. The next hand-over or settle makes them
//    again on the caller's thread: while they fail, that call answers the
//    error (and a hand-over takes nothing), so the failure reaches the
//    command that wrote, and reads see the kept bytes laid over the file
//    (lay_kept_writes): nothing written is lost;
//  - at most kDepth writes wait; a hand-over waits for room;
//  - a file's writes are dropped (drop_writes) before its descriptor is
//    closed, so that no write ever reaches a file that took its number;
//    the thread lives while a scratch file is open (a child forked from
//    the process makes its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brx {

// The largest write handed over: a sector of the buffer pool. Larger
// writes are made on the caller's thread after a settle.
inline constexpr std::size_t kMaxWriteBehind = std::size_t{64} << 10;

// A copy of BYTES written at byte POS of the scratch file FD by the writer
// thread. 0; or the error number of a kept write that failed again when
// made here, and then nothing is taken.
[[nodiscard]] int write_behind(int fd, std::int64_t pos, std::span<const std::byte> bytes);

// Every write handed over made: 0, or the error number of a kept write
// that failed again when made here (its bytes stay kept).
[[nodiscard]] int settle_writes();

// The kept bytes of FD's failed writes laid, in order, over the N bytes
// read at POS into P, of which DONE were read: the count of bytes that now
// hold the file's meant contents (reaching past DONE where a kept write
// lies beyond the file's end, zeros between).
std::size_t lay_kept_writes(int fd, std::int64_t pos, std::byte* p, std::size_t n, std::size_t done);

// FD's writes, waiting or kept, dropped: its file is being closed (a
// scratch file goes with its last descriptor). LAST: no scratch file is
// left open, and the writer thread is stopped and joined.
void drop_writes(int fd, bool last);

}  // namespace brx
