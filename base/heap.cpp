/*
 * Hands out zero-filled blocks of 32-bit words under integer handles instead of pointers. Accesses
 * go through live_slot, which checks the handle against the slot table, so a block may move in
 * memory while its handle stays the same. IALLOC, IREALL and IFREE wrap the class for callers that
 * keep the handle in a variable, where 0 means no block.
 */
#include "base/btree.h"

#include <new>
#include <stdexcept>
#include <string>

#include "base/message.h"

namespace brx {

// A handle is (generation << 24) | (slot index + 1): never 0, always positive,
// and a handle kept after its block was freed no longer matches the slot's
// generation once the slot is reused.

WordHeap::Slot& WordHeap::live_slot(int handle, std::string_view routine) {
    return const_cast<Slot&>(static_cast<const WordHeap&>(*this).live_slot(handle, routine));
}

const WordHeap::Slot& WordHeap::live_slot(int handle, std::string_view routine) const {
    if (!is_live(handle)) broken_rule(routine, "HEAP BLOCK HANDLE " + std::to_string(handle) + " NAMES NO BLOCK");
    return slots_[(static_cast<std::uint32_t>(handle) & kSlotMask) - 1];
}

bool WordHeap::is_live(int handle) const noexcept {
    if (handle <= 0) return false;
    const auto h = static_cast<std::uint32_t>(handle);
    const std::uint32_t index = h & kSlotMask;
    // Must precede the table access: index 0 would wrap round in index - 1.
    if (index == 0 || index > slots_.size()) return false;
    const Slot& s = slots_[index - 1];
    return s.live && s.generation == (h >> kSlotBits);
}

int WordHeap::allocate(int n) {
    if (n < 1 || !gate_allows(n)) return 0;
    try {
        // The words are obtained before a slot is taken, so running out of memory here leaves the
        // free list and the table unchanged.
        std::vector<std::int32_t> words(static_cast<std::size_t>(n), 0);
        std::uint32_t index;
        if (!free_slots_.empty()) {
            index = free_slots_.back();
            free_slots_.pop_back();
        } else {
            if (slots_.size() >= kSlotMask) return 0;  // handle space exhausted
            slots_.emplace_back();
            index = static_cast<std::uint32_t>(slots_.size());
        }
        Slot& s = slots_[index - 1];
        s.words = std::move(words);
        s.live = true;
        ++live_;
        // With 24 slot bits, generation 2 and index 5 give 2 * 16777216 + 5 = 33554437.
        return static_cast<int>((s.generation << kSlotBits) | index);
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
}

bool WordHeap::resize(int handle, int n) {
    Slot& s = live_slot(handle, "IREALL");
    if (n < 1) broken_rule("IREALL", "HEAP BLOCK RESIZED TO " + std::to_string(n) + " WORDS");
    const auto want = static_cast<std::size_t>(n);
    // The gate is asked just for growth, and with the whole new size, not the increase.
    if (want > s.words.size() && !gate_allows(n)) return false;
    try {
        // Added words are 0 and a shorter size cuts the tail. The storage may move, so spans and
        // references taken earlier must be fetched again. If memory runs out, the old contents
        // remain.
        s.words.resize(want, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

void WordHeap::release(int handle) {
    Slot& s = live_slot(handle, "IFREE");
    s.words = {};
    s.live = false;
    // Changed at release, so handles given out before no longer match when the slot is reused. The
    // mask keeps the number within its bits of the handle.
    s.generation = (s.generation + 1) & kGenerationMask;
    --live_;
    free_slots_.push_back(static_cast<std::uint32_t>(handle) & kSlotMask);
}

int WordHeap::size(int handle) const { return static_cast<int>(live_slot(handle, kAccessName).words.size()); }

std::int32_t& WordHeap::word(int handle, int i) {
    Slot& s = live_slot(handle, kAccessName);
    if (i < 1 || static_cast<std::size_t>(i) > s.words.size()) {
        broken_rule(kAccessName, "WORD " + std::to_string(i) + " OUTSIDE HEAP BLOCK OF " +
                                     std::to_string(s.words.size()) + " WORDS");
    }
    return s.words[static_cast<std::size_t>(i) - 1];
}

std::int32_t WordHeap::word(int handle, int i) const {
    return const_cast<WordHeap&>(*this).word(handle, i);
}

std::span<std::int32_t> WordHeap::block(int handle) { return live_slot(handle, kAccessName).words; }

std::span<const std::int32_t> WordHeap::block(int handle) const { return live_slot(handle, kAccessName).words; }

// Overwrites ioff, with 0 on failure, so a block it still names must be freed first.
int IALLOC(int n, WordHeap& base, int& ioff) {
    ioff = base.allocate(n);
    return ioff;
}

// One call covers three cases: n of 0 or less frees the block, ioff of 0 allocates one, and
// otherwise the block is resized. On failure ioff keeps its value.
void IREALL(int n, std::string_view /*name*/, WordHeap& base, int& ioff, int& istat) {
    istat = 0;
    if (n <= 0) {
        IFREE(base, ioff);
        return;
    }
    if (ioff == 0) {
        const int h = base.allocate(n);
        if (h == 0) {
            istat = kHeapExhausted;
            return;
        }
        ioff = h;
        return;
    }
    if (!base.resize(ioff, n)) istat = kHeapExhausted;
}

// Clearing ioff makes a second call do nothing; other copies of the handle are not cleared.
void IFREE(WordHeap& base, int& ioff) {
    if (ioff != 0) base.release(ioff);
    ioff = 0;
}

}  // namespace brx
