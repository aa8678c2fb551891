// A record lengthened piece after piece on the data base (a copy from a
// sequential file puts an open-ended record so: PRES73 with its first
// words, then PREM73 for each further piece) while a RecordGrowth of the
// caller lives (resultdata/records.h).
//
// Each piece makes the record longer than its area, so each piece moves the
// record to a new area: the allocation takes the new one, the pointer table
// is switched, the old one is given back. Writing every move out costs the
// record's whole length per piece, the square of the record's size in all.
// While the record grows here, the areas are taken, switched and given
// back exactly as before, but the words are kept in memory and each move
// only noted; when the growth ends (the scope closes, or any call that is
// not the next piece of the same record comes) the words go out once: every
// word any of the moves would have written, with the value the last move
// over it would have left. The file then holds, byte for byte, what writing
// every move out would have left; the work is the size of the areas.
//
// What holds:
//  - while a record is held, the file's words of its moves are not yet
//    written. A record put or got on the data base through the record
//    families (PRES73, PREM73, GREC73, GREM73 and their members) lets them
//    out first, and so does a table laid out anew; nothing else may read
//    or write the data base between two pieces (were anything written, the
//    data store's write generation tells held_length, which lets the words
//    out at once rather than hold on);
//  - a record is held up to kMaxHeldWords words; a longer one goes on
//    moving as it always did;
//  - the held words are in the table's own precision, each as the move
//    would have stored it (the bits of a packed word kept);
//  - the areas are noted in the order they were written; each move's area
//    holds its length in word 1 and the record's words 2..WRITTEN.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "datastore/word.h"

namespace brx {

inline constexpr Word kMaxHeldWords = Word{1} << 27;

// The held words of a record (word k at index k - 1), in blocks: a record of
// millions of words grows without being moved in memory, and takes no more
// room than its words.
template <class S>
class HeldWords {
public:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;

    std::size_t size() const { return size_; }
    void clear() {
        std::vector<std::unique_ptr<S[]>>().swap(blocks_);
        size_ = 0;
    }
    void push_back(S v) {
        // A new block is not cleared: each of its words is set before it is read.
        if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique_for_overwrite<S[]>(kBlock));
        blocks_[size_ / kBlock][size_ % kBlock] = v;
        ++size_;
    }
    // The words from index AT on that lie in one block, at most N of them.
    std::span<const S> run(std::size_t at, std::size_t n) const {
        const std::size_t off = at % kBlock;
        return std::span<const S>(blocks_[at / kBlock].get() + off, std::min(n, kBlock - off));
    }

private:
    std::vector<std::unique_ptr<S[]>> blocks_;
    std::size_t size_ = 0;
};

struct HeldArea {
    Word base = 0;     // the address of word 1, in values of the table's precision
    Word length = 0;   // the length word written into it
    Word written = 0;  // words 1..WRITTEN hold what the move wrote
};

struct HeldRecord {
    int scopes = 0;       // RecordGrowth scopes open
    bool active = false;  // a record is held
    int idx = 0;          // its data group's entry, file, slot and area
    Word file = 0;
    bool dp = false;  // the table holds 64-bit reals
    Word slot = 0;
    Word generation = 0;       // the data store's write generation after the last piece
    HeldWords<float> singles;  // the record's words, in the table's precision
    HeldWords<double> doubles;
    std::vector<HeldArea> areas;  // the moves, in order; the last is the record's own area

    Word length() const { return areas.empty() ? 0 : areas.back().length; }
    Word base() const { return areas.empty() ? 0 : areas.back().base; }
};

// The held record's words go out to the file and the hold ends. False after
// a failed write (the data store's error flag set); the hold is over either
// way.
[[nodiscard]] bool write_held_record();

// Whether the record of entry IDX in slot SLOT at area ADDR of FILE is the one held,
// its length then in NWR. A record that is not (or a data store written by
// anyone else since the last piece) lets the held words out first: false,
// and WROTE false when that write failed.
[[nodiscard]] bool held_length(int idx, Word file, Word slot, Word addr, Word& nwr, bool& wrote);

// Pieces may be held: a RecordGrowth scope is open.
bool holding_allowed();

}  // namespace brx
