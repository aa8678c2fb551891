/*
 * Keeps the account of used and free space in one file or array, as half-open ranges [start, end).
 * Free space sits in three places: above the high-water mark IPL1, in one slot IPSL1..IPSL2 held
 * in the account, and in pairs stored in a linked chain of blocks. Taking space tries the slot,
 * then the blocks, then the mark, and starts no area below IPLU. Releasing either lowers the mark,
 * changes the slot or adds a pair to the blocks, and joins neighbours where it can. The slot is
 * kept above the pairs in the blocks, and several shortcuts rest on that order.
 */
#include "datastore/internal/alloc_core.h"

#include "datastore/internal/dhs.h"

#include <vector>

namespace brx {
namespace {

using I64 = std::int64_t;

// A cleared pair is (0, 0), but a range with its end at or below its start counts as empty too.
bool empty_pair(I64 a, I64 b) { return a <= 0 || b <= a; }

// Two head words, link and count, come before the pairs: a block of 10 words holds (10 - 2) / 2 =
// 4.
I64 max_pairs(const FreeAreaBlocks& blocks) { return (blocks.block_length() - 2) / 2; }

// The link and count of block P, checked against the block's size.
[[nodiscard]] bool read_block_head(FreeAreaBlocks& blocks, I64 p, I64& link, I64& n) {
    if (!blocks.block_start_ok(p)) return false;
    if (!blocks.get(p, link) || !blocks.get(p + 1, n)) return false;
    // Bounding the count here keeps later reads of the pairs inside the block.
    return n >= 0 && n <= max_pairs(blocks) && (link == 0 || blocks.block_start_ok(link));
}

// Enter block P of a chain walk: its link and count, checked, and the walk's
// step count against the most blocks there can be.
[[nodiscard]] bool enter_block(FreeAreaBlocks& blocks, I64 p, I64& steps, I64& link, I64& n) {
    // The step limit turns a chain that loops back on itself into a failure instead of an endless
    // walk.
    return ++steps <= blocks.max_blocks() && read_block_head(blocks, p, link, n);
}

// Set pair i of block P to (0, 0) and drop the trailing empty pairs from the
// block's count.
[[nodiscard]] bool clear_pair(FreeAreaBlocks& blocks, I64 p, I64 i) {
    if (!blocks.put(p + 2 * i, 0) || !blocks.put(p + 2 * i + 1, 0)) return false;
    I64 n = 0;
    if (!blocks.get(p + 1, n)) return false;
    const I64 n0 = n;
    // Empty pairs in the middle stay as holes for put_free_area to reuse. With pairs (100,150),
    // (0,0), (300,320), clearing the third brings the count from 3 to 1.
    while (n > 0) {
        I64 a = 0, b = 0;
        if (!blocks.get(p + 2 * n, a) || !blocks.get(p + 2 * n + 1, b)) return false;
        if (!empty_pair(a, b)) break;
        --n;
    }
    return n == n0 || blocks.put(p + 1, n);
}

[[nodiscard]] bool put_pair(FreeAreaBlocks& blocks, I64 p, I64 i, I64 a, I64 b) {
    return blocks.put(p + 2 * i, a) && blocks.put(p + 2 * i + 1, b);
}

// Does [s, e) touch a free area: overlap one, or start where one starts?
[[nodiscard]] AllocOutcome overlaps_free(const AllocAccount& acct, FreeAreaBlocks& blocks, I64 s, I64 e,
                           bool& hit) {
    // The slot is tested first, which can save reading the blocks at all.
    hit = acct.ipsl1 > 0 && acct.ipsl2 > acct.ipsl1 && s < acct.ipsl2 && acct.ipsl1 < e;
    if (hit) return AllocOutcome::Done;
    return walk_pairs(acct, blocks, [&](I64, I64, I64 a, I64 b) {
        if (empty_pair(a, b)) return true;
        // Ranges that only meet do not overlap: against the pair (20,30), [10,20) gives no hit and
        // [25,40) does.
        if (a == s || (a < e && s < b)) hit = true;
        return !hit;
    });
}

}  // namespace

// Rounds WORDS up to whole sectors: 100 words in sectors of 64 give 99 / 64 + 1 = 2 sectors, so
// 128. LEN is usable only when the result is true, since a product that overflows gives false.
bool area_length(I64 words, I64 nws, I64& len) {
    if (words <= 0 || nws <= 0) return false;
    const I64 sectors = quot_of(words - 1, nws) + 1;
    return !__builtin_mul_overflow(sectors, nws, &len);
}

// F receives the block, the 1-based pair number and the pair, empty pairs included, and stops the
// walk by returning false. An early stop also gives Done, so the caller has to record for itself
// what it found.
AllocOutcome walk_pairs(const AllocAccount& acct, FreeAreaBlocks& blocks,
                        const std::function<bool(I64, I64, I64, I64)>& f) {
    I64 steps = 0, link = 0, n = 0;
    std::vector<I64> pairs;
    for (I64 p = acct.iprfi; p != 0; p = link) {
        if (!enter_block(blocks, p, steps, link, n)) return AllocOutcome::Broken;
        pairs.resize(static_cast<std::size_t>(2 * n));
        // The block's pairs are copied before F sees them, so a change F made to this block would
        // not show in the rest of its pass.
        if (!blocks.get_range(p + 2, pairs)) return AllocOutcome::Broken;
        for (I64 i = 1; i <= n; ++i) {
            const auto k = static_cast<std::size_t>(2 * (i - 1));
            if (!f(p, i, pairs[k], pairs[k + 1])) return AllocOutcome::Done;
        }
    }
    return AllocOutcome::Done;
}

// Stores [s, e) without joining it to its neighbours. An empty slot takes it first, so a caller
// that wants the range in the blocks must call while the slot is still set.
AllocOutcome put_free_area(AllocAccount& acct, FreeAreaBlocks& blocks, I64 s, I64 e) {
    if (acct.ipsl1 <= 0) {
        acct.ipsl1 = s;
        acct.ipsl2 = e;
        return AllocOutcome::Done;
    }
    I64 last = 0, steps = 0, link = 0, n = 0;
    for (I64 p = acct.iprfi; p != 0; p = link) {
        if (!enter_block(blocks, p, steps, link, n)) return AllocOutcome::Broken;
        for (I64 i = 1; i <= n; ++i) {
            I64 a = 0;
            if (!blocks.get(p + 2 * i, a)) return AllocOutcome::Broken;
            if (a <= 0) return put_pair(blocks, p, i, s, e) ? AllocOutcome::Done : AllocOutcome::Broken;
        }
        // Pair n + 1 ends at word 2n + 4 of the block: with 10 words, n = 3 still fits and n = 4
        // does not.
        if (2 * n + 4 <= blocks.block_length()) {
            if (!put_pair(blocks, p, n + 1, s, e) || !blocks.put(p + 1, n + 1)) return AllocOutcome::Broken;
            return AllocOutcome::Done;
        }
        last = p;
    }
    const I64 q = blocks.new_block();
    if (q <= 0) return AllocOutcome::Broken;
    // The new block is filled before anything points to it, so a failed write here leaves the
    // chain as it was.
    if (!blocks.put(q, 0) || !blocks.put(q + 1, 1) || !put_pair(blocks, q, 1, s, e))
        return AllocOutcome::Broken;
    if (last == 0) {
        acct.iprfi = q;
    } else if (!blocks.put(last, q)) {
        return AllocOutcome::Broken;
    }
    return AllocOutcome::Done;
}

// Refills the slot with the free range that starts highest, not the longest: of (100,150) and
// (400,410) it takes (400,410). This keeps the slot above the remaining pairs.
AllocOutcome choose_slot(AllocAccount& acct, FreeAreaBlocks& blocks) {
    I64 best_p = 0, best_i = 0, best_a = 0, best_b = 0;
    const AllocOutcome walk = walk_pairs(acct, blocks, [&](I64 p, I64 i, I64 a, I64 b) {
        if (!empty_pair(a, b) && a > best_a) {
            best_p = p;
            best_i = i;
            best_a = a;
            best_b = b;
        }
        return true;
    });
    if (walk != AllocOutcome::Done) return walk;
    if (best_p == 0) {
        acct.ipsl1 = 0;
        acct.ipsl2 = 0;
        return AllocOutcome::Done;
    }
    // The pair leaves the blocks before it becomes the slot; otherwise the same words would be
    // free twice.
    if (!clear_pair(blocks, best_p, best_i)) return AllocOutcome::Broken;
    acct.ipsl1 = best_a;
    acct.ipsl2 = best_b;
    return AllocOutcome::Done;
}

// Places the area at the mark, or at IPLU when the mark is still below it. NoRoom leaves the
// account unchanged.
AllocOutcome take_from_mark(AllocAccount& acct, FreeAreaBlocks& blocks, I64 len, I64 limit,
                            I64& start) {
    // Comparing LEN with the room left avoids a sum that could overflow.
    if (acct.ipl1 >= acct.iplu && len <= limit - acct.ipl1) {
        start = acct.ipl1;
        acct.ipl1 += len;
        return AllocOutcome::Done;
    }
    // With IPL1 = 100, IPLU = 500 and LEN = 50, the area starts at 500, the mark moves to 550 and
    // [100,500) becomes the slot.
    if (acct.ipl1 < acct.iplu && len <= limit - acct.iplu) {
        // The gap below IPLU becomes the slot; the old slot joins the blocks.
        if (acct.ipsl1 > 0) {
            const AllocOutcome r = put_free_area(acct, blocks, acct.ipsl1, acct.ipsl2);
            if (r != AllocOutcome::Done) return r;
        }
        acct.ipsl1 = acct.ipl1;
        acct.ipsl2 = acct.iplu;
        start = acct.iplu;
        acct.ipl1 = acct.iplu + len;
        return AllocOutcome::Done;
    }
    return AllocOutcome::NoRoom;
}

// The quick path for requests that touch no block. It works on a copy, so a false result leaves
// the account and START as they were and take_area can begin afresh.
bool take_without_blocks(AllocAccount& acct, I64 len, I64 limit, I64& start) {
    if (len <= 0) return false;
    AllocAccount a = acct;
    I64 at = 0;
    bool from_slot = false;
    if (a.ipsl2 - len >= a.ipsl1) {
        if (a.ipsl1 >= a.iplu) {
            at = a.ipsl1;
            a.ipsl1 += len;
            from_slot = true;
        } else if (a.ipsl2 - len >= a.iplu) {
            a.ipsl2 -= len;
            at = a.ipsl2;
            from_slot = true;
        }
        // A slot used up is replaced from the blocks.
        if (from_slot && a.ipsl2 - a.ipsl1 <= 0) return false;
    } else if (a.ipsl1 > a.iplu) {
        return false;  // the blocks are looked at first
    }
    if (!from_slot) {
        // The mark, where it needs no new slot.
        if (a.ipl1 < a.iplu || len > limit - a.ipl1) return false;
        at = a.ipl1;
        a.ipl1 += len;
    }
    acct = a;
    start = at;
    return true;
}

// MEMO may be null. It carries the last fruitless block walk from one call to the next.
AllocOutcome take_area(AllocAccount& acct, FreeAreaBlocks& blocks, I64 len, I64 limit, I64& start,
                       FreeWalkMemo* memo) {
    if (len <= 0) return AllocOutcome::NoRoom;
    if (take_without_blocks(acct, len, limit, start)) return AllocOutcome::Done;
    // a. The slot: from its bottom when that is at or above IPLU, else from
    //    its top; a slot usable from neither end sends us to the mark.
    if (acct.ipsl2 - len >= acct.ipsl1) {
        // With slot [100,300) and LEN = 50, IPLU = 200 gives the top part [250,300), while IPLU =
        // 280 rules out both ends.
        bool taken = true;
        if (acct.ipsl1 >= acct.iplu) {
            start = acct.ipsl1;
            acct.ipsl1 += len;
        } else if (acct.ipsl2 - len >= acct.iplu) {
            acct.ipsl2 -= len;
            start = acct.ipsl2;
        } else {
            taken = false;
        }
        if (taken) {
            if (acct.ipsl2 - acct.ipsl1 <= 0) {
                const AllocOutcome r = choose_slot(acct, blocks);
                if (r != AllocOutcome::Done) return r;
            }
            return AllocOutcome::Done;
        }
        return take_from_mark(acct, blocks, len, limit, start);
    }
    // b. The free-area blocks, first pair that holds LEN words.
    // A pair that holds LEN words with the mark at IPLU also holds fewer
    // words with the mark lower: a walk that found none for less need not
    // be made for more.
    const bool known_full = memo != nullptr && memo->len > 0 && len >= memo->len && acct.iplu >= memo->iplu;
    // A slot that starts at or below IPLU means the lower pairs in the blocks cannot reach past
    // IPLU either, so the walk is skipped.
    if (acct.ipsl1 > acct.iplu && !known_full) {
        I64 hit_p = 0, hit_i = 0, hit_a = 0, hit_b = 0;
        const AllocOutcome walk = walk_pairs(acct, blocks, [&](I64 p, I64 i, I64 a, I64 b) {
            if (empty_pair(a, b) || b - len < a) return true;
            if (a >= acct.iplu || b - len >= acct.iplu) {
                hit_p = p;
                hit_i = i;
                hit_a = a;
                hit_b = b;
                return false;
            }
            return true;
        });
        if (walk != AllocOutcome::Done) return walk;
        // A failure for 50 words at IPLU 200 also rules out 60 words, or a higher IPLU, but not 40
        // words. It knows nothing of pairs added later, so the caller must drop the memo when the
        // blocks gain one.
        if (hit_p == 0 && memo != nullptr) *memo = {len, acct.iplu};
        if (hit_p != 0) {
            if (hit_a >= acct.iplu) {
                start = hit_a;
                hit_a += len;
            } else {
                hit_b -= len;
                start = hit_b;
            }
            const bool ok = hit_b - hit_a <= 0 ? clear_pair(blocks, hit_p, hit_i)
                                               : put_pair(blocks, hit_p, hit_i, hit_a, hit_b);
            return ok ? AllocOutcome::Done : AllocOutcome::Broken;
        }
    }
    // c. The high-water mark.
    return take_from_mark(acct, blocks, len, limit, start);
}

// Frees [s, e), which must lie below the mark and touch no free words; otherwise the result is
// Refused. The cases below go by where the range lies relative to the slot.
AllocOutcome release_area(AllocAccount& acct, FreeAreaBlocks& blocks, I64 s, I64 e) {
    if (s <= 0 || e <= s) return AllocOutcome::Refused;
    // Nothing that is already free may be freed again, wherever it lies.
    bool hit = false;
    const AllocOutcome check = overlaps_free(acct, blocks, s, e, hit);
    if (check != AllocOutcome::Done) return check;
    if (hit) return AllocOutcome::Refused;

    const I64 p1 = acct.ipsl1, p2 = acct.ipsl2, h = acct.ipl1;
    // With no slot, p2 is 0 and a valid range comes through here.
    if (s > p2) {
        if (s >= h || e > h) return AllocOutcome::Refused;
        // The range ends at the mark, so it goes back by lowering the mark and needs no free
        // entry.
        if (e == h) {
            acct.ipl1 = s;
            return AllocOutcome::Done;
        }
        if (p1 > 0) {
            // The slot still stands, so the old slot goes into the blocks.
            const AllocOutcome r = put_free_area(acct, blocks, p1, p2);
            if (r != AllocOutcome::Done) return r;
        }
        acct.ipsl1 = s;
        acct.ipsl2 = e;
        return AllocOutcome::Done;
    }
    if (s == p2 && p1 > 0) {
        if (e > h) return AllocOutcome::Refused;
        if (e < h) {
            acct.ipsl2 = e;
            return AllocOutcome::Done;
        }
        // Slot and range together reach the mark: with slot [300,400) and mark 500, freeing
        // [400,500) brings the mark to 300, and a new slot is chosen from the blocks.
        acct.ipl1 = p1;
        acct.ipsl1 = 0;
        acct.ipsl2 = 0;
        return choose_slot(acct, blocks);
    }
    if (s < p1 && e <= p1) {
        const bool joined = e == p1;
        // The range now stands for the slot as well: freeing [200,300) below slot [300,400) gives
        // [200,400), and a pair (150,200) then widens it to [150,400).
        if (joined) e = p2;
        std::vector<std::pair<I64, I64>> absorbed;
        const AllocOutcome walk = walk_pairs(acct, blocks, [&](I64 p, I64 i, I64 a, I64 b) {
            if (empty_pair(a, b)) return true;
            if (a == e) {
                e = b;
                absorbed.emplace_back(p, i);
            } else if (b == s) {
                s = a;
                absorbed.emplace_back(p, i);
            }
            return true;
        });
        if (walk != AllocOutcome::Done) return walk;
        // Absorbed pairs are cleared only after the walk, so that the blocks do not change under
        // it.
        for (const auto& [p, i] : absorbed)
            if (!clear_pair(blocks, p, i)) return AllocOutcome::Broken;
        if (joined) {
            acct.ipsl1 = s;
            acct.ipsl2 = e;
            return AllocOutcome::Done;
        }
        // The slot still stands above this range, so put_free_area sends it to the blocks.
        return put_free_area(acct, blocks, s, e);
    }
    // Overlaps were refused earlier, so only slot words that disagree, such as an end below the
    // start, lead here.
    return AllocOutcome::Refused;
}

}  // namespace brx
