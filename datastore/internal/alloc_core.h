// The bookkeeping of one allocation account, apart from where its words are
// kept: the rules that hand out and take back areas of an MD-file.
//
// An account (ten words) describes the space of one MD-file in word
// addresses from 1; every area is a half-open range [start, end):
//  - [IPL1, IPL2) has never been handed out (IPL1 the high-water mark,
//    IPL2 one past the last word the file may hold);
//  - the slot [IPSL1, IPSL2) is the free area tried first ((0, 0): none);
//  - further free areas are pairs (start, end) in free-area blocks, a chain
//    of blocks from IPRFI: element P of a block links the next block (0 for
//    the last), P + 1 holds the count N of pairs in use, pair i sits at
//    P + 2i and P + 2i + 1; an empty pair is (0, 0).
//
// What holds after every operation that succeeds:
//  - no two of the free areas (slot and pairs) overlap, and none reaches
//    above the high-water mark;
//  - an area handed out overlaps no free area;
//  - a release that would free anything already free, or anything above
//    the high-water mark, is refused and changes nothing.
//
// The blocks are reached through FreeAreaBlocks, so that the same rules run
// on the allocation CD-array and, in tests, on a plain vector.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace brx {

struct AllocAccount {
    std::int64_t kind = 0;   // 0 none, 1 scratch, 2 saved in the head, 3 read only
    std::int64_t isav = 0;   // single address of the saved words (kind 2)
    std::int64_t ipsl1 = 0;  // slot start
    std::int64_t ipsl2 = 0;  // slot end (exclusive)
    std::int64_t ipl1 = 0;   // high-water mark
    std::int64_t ipl2 = 0;   // limit (one past the last word)
    std::int64_t iplu = 0;   // lowest word handed out again
    std::int64_t iprfi = 0;  // element of the first free-area block
    std::int64_t w9 = 0;
    std::int64_t w10 = 0;

    static constexpr int kWords = 10;
    std::array<std::int64_t, kWords> words() const {
        return {kind, isav, ipsl1, ipsl2, ipl1, ipl2, iplu, iprfi, w9, w10};
    }
    static AllocAccount from_words(std::span<const std::int64_t, kWords> w) {
        return {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9]};
    }
    friend bool operator==(const AllocAccount&, const AllocAccount&) = default;
};

// Elements of the store that holds the free-area blocks.
class FreeAreaBlocks {
public:
    virtual ~FreeAreaBlocks() = default;
    // Elements of one block.
    virtual std::int64_t block_length() const = 0;
    // Element e; false after a failure of the store.
    virtual bool get(std::int64_t e, std::int64_t& v) = 0;
    virtual bool put(std::int64_t e, std::int64_t v) = 0;
    // Elements e .. e + out.size() - 1 in one call (the walks read a block's
    // pairs so); by default one by one.
    virtual bool get_range(std::int64_t e, std::span<std::int64_t> out) {
        for (std::size_t i = 0; i < out.size(); ++i)
            if (!get(e + static_cast<std::int64_t>(i), out[i])) return false;
        return true;
    }
    // A new block of zeros: its first element, 0 when there is no room.
    virtual std::int64_t new_block() = 0;
    // True when a block may start at element e (chains are checked with it).
    virtual bool block_start_ok(std::int64_t e) const = 0;
    // The most blocks a chain can have: the step limit of every walk.
    virtual std::int64_t max_blocks() const = 0;
};

enum class AllocOutcome {
    Done,     // area placed / released
    NoRoom,   // nothing fits (allocation)
    Refused,  // release of an area that is not allocated; nothing changed
    Broken,   // the store failed or a block chain is damaged
};

// What a walk of the free-area blocks found no room in: no pair holds a
// request of LEN words or more with the high-water mark at IPLU or above,
// while the blocks stay as they were (LEN 0: nothing known). The caller
// forgets it when the blocks change.
struct FreeWalkMemo {
    std::int64_t len = 0;
    std::int64_t iplu = 0;
};

// Step 5 of the allocation: take LEN words below LIMIT from the slot, the
// free-area blocks or the high-water mark. START receives the first word.
// With MEMO, a walk of the blocks that cannot find room is not made again.
[[nodiscard]] AllocOutcome take_area(AllocAccount& acct, FreeAreaBlocks& blocks, std::int64_t len,
                       std::int64_t limit, std::int64_t& start, FreeWalkMemo* memo = nullptr);
// The part of take_area that needs no free-area block: the slot when it is
// not used up by the request, or the high-water mark at or above IPLU when
// the slot cannot serve and the blocks need no look. True with the area
// taken as take_area takes it; false with ACCT unchanged (take_area then
// goes its whole way).
[[nodiscard]] bool take_without_blocks(AllocAccount& acct, std::int64_t len, std::int64_t limit, std::int64_t& start);
// Only the high-water mark (the retry after the 80 % warning).
[[nodiscard]] AllocOutcome take_from_mark(AllocAccount& acct, FreeAreaBlocks& blocks, std::int64_t len,
                            std::int64_t limit, std::int64_t& start);
// Give [s, e) back.
[[nodiscard]] AllocOutcome release_area(AllocAccount& acct, FreeAreaBlocks& blocks, std::int64_t s,
                          std::int64_t e);
// Put the free area [s, e) into the account (the slot when there is none).
[[nodiscard]] AllocOutcome put_free_area(AllocAccount& acct, FreeAreaBlocks& blocks, std::int64_t s,
                           std::int64_t e);
// Make the free pair with the highest start the slot ((0, 0) when none).
[[nodiscard]] AllocOutcome choose_slot(AllocAccount& acct, FreeAreaBlocks& blocks);

// Call f(element of the block, pair number, start, end) for every pair in
// use of every block, in chain order, until f answers false. Broken when
// the store fails or the chain is damaged (a link that is no block start, a
// count beyond the block, more blocks than the store can hold).
[[nodiscard]] AllocOutcome walk_pairs(const AllocAccount& acct, FreeAreaBlocks& blocks,
                        const std::function<bool(std::int64_t, std::int64_t, std::int64_t,
                                                 std::int64_t)>& f);

// Words needed for an area: LEN = w rounded up to whole sectors of NWS
// words. False when it does not fit a word.
[[nodiscard]] bool area_length(std::int64_t words, std::int64_t nws, std::int64_t& len);

}  // namespace brx
