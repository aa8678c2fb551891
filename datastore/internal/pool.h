// Buffer pool: sector buffers of NWR words in the buffer area (and the
// extended area), found through a hashing table, kept in recency order per
// file, stolen least-recently-used across files, written back when changed.
//
// States of a buffer: free (owner 0, in the free chain), clean (owner -K, in
// file K's chain), changed (owner +K, in K's chain). Reading makes a buffer
// clean, writing makes it changed, write-back makes it clean, stealing makes
// it the requesting file's, closing a file returns its buffers to the free
// chain after write-back.
//
// Pool header at H: H-1, H free chain links; H+1 first index of the
// extended area (0 none); H+2 NHASH; H+4.. hash slots. A slot holds 0, the
// one buffer that maps to it, or -n when n buffers map to it.
#pragma once

#include <span>
#include <string_view>

#include "datastore/internal/dhs.h"

namespace brx {

// Results of the pool's transfers (IBRD02, IBWT02) and of its buffer
// look-ups: kDone, or one of the failures below (a buffer index is above 0).
namespace pool_status {
inline constexpr Word kDone = 1;
inline constexpr Word kSectorFailed = -1;              // a direct transfer of sectors failed
inline constexpr Word kBrokenChain = -2;               // a file's chain of buffers is not sound
inline constexpr Word kBadArgument = ds::kBadArgument;
inline constexpr Word kClearFailed = -3;               // the sectors up to a write could not be cleared
inline constexpr Word kReadFailed = -4;                // a sector could not be read into its buffer
inline constexpr Word kCannotExtend = ds::kCannotExtend;
inline constexpr Word kBeyondWritten = -20;            // a read beyond the words written
inline constexpr Word kHashTable = ds::kHashTable;
}  // namespace pool_status

void BUOP01();
// Memory size in bytes from the configuration lines (MSIZE keys); 0 none.
void MSIZ01(std::string_view name, Word& size);
// Buffer holding the sector of OFFSET in file K, or 0 (N then reduced to
// the words up to the first later sector in the pool; 0 on a hit).
[[nodiscard]] Word IBTS02(Word k, Word offset, Word unused, Word& n);
// A buffer for file K, sector S (IB > 0: that buffer); negative on failure.
[[nodiscard]] Word IBGT02(Word k, Word s, Word ib, Word unused);
// Read / write NW words at 1-based word address IPT of file K.
[[nodiscard]] Word IBRD02(Word k, Word nw, std::span<Word> a, Word& ipt);
[[nodiscard]] Word IBWT02(Word k, Word nw, std::span<Word> a, Word& ipt);
// A short transfer inside one sector that a buffer already holds: the
// buffer and its data words OFFSET..OFFSET+NW-1 (0-based), counted as a hit
// and stamped as IBRD02 and IBWT02 do. Empty (buffer 0) when no buffer holds
// the sector, the words cross its end or transfers are traced: the caller
// then takes IBRD02 or IBWT02.
struct ResidentWords {
    Word buffer = 0;
    std::span<Word> words;
};
ResidentWords pool_resident(Word k, Word offset, Word nw);
// After words of buffer B (from pool_resident) were changed: the buffer is
// changed and file K's written words reach at least END (0-based, exclusive).
void pool_resident_written(Word k, Word b, Word end);
Word PKGT02();

// Hash slot of (entry index K, sector offset S).
Word hash_slot(Word k, Word s);
// Words of the hash slot h: W(H + 4 + h).
Word& hash_word(Word h);
// Chain primitives over the buffer area (anchors and buffers alike).
void chain_unlink(Word b);
void chain_push_front(Word anchor, Word b);
void chain_push_back(Word anchor, Word b);
// Index of buffer I (0-based: the main area's buffers, then the extended
// area's).
Word buffer_index(Word i);
// The number of buffers set up so far.
Word buffers_ready();
// Write buffer b back to its owner's file when it holds changes; it is
// clean afterwards. Result the level-00 status (0 when nothing to do).
[[nodiscard]] Word pool_write_back(Word b);
// Stamp a buffer with the use counter.
void pool_stamp(Word b);

}  // namespace brx
