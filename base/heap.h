// Heap blocks of 4-byte integer words for routines that keep their data in
// integer arrays and address everything by number.
//
// A block lives in a WordHeap (the caller's "base") and is known by a handle:
// a positive 4-byte integer that fits the caller's own integer words, so that
// a block can hold the handles of other blocks (the B-tree's nodes do). The
// handle is never an address; every word is reached through the heap's
// bounds-checked accessors, word(h, i) for i from 1 to the block's size.
//
// What holds:
//  - handle 0 means "no block"; no live block ever has it;
//  - a handle stays valid until its block is freed, also across IREALL
//    (a block that grows keeps its handle);
//  - a word outside its block, and a handle that names no live block (also
//    one whose block was freed and whose slot was reused), is a broken rule
//    of the caller: the system-error stop naming HEAPWD (IFREE, IREALL);
//  - a failed allocation changes nothing: IALLOC gives 0, IREALL status 9999
//    with the old block and its handle as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace brx {

inline constexpr int kHeapExhausted = 9999;

class WordHeap {
public:
    WordHeap() = default;
    WordHeap(const WordHeap&) = delete;
    WordHeap& operator=(const WordHeap&) = delete;
    WordHeap(WordHeap&&) = default;
    WordHeap& operator=(WordHeap&&) = default;

    // A new block of n words (n >= 1), all 0; 0 when memory is exhausted.
    int allocate(int n);
    // Resize the block to n words (n >= 1), keeping its first min(old, n)
    // words; false (and nothing changed) when memory is exhausted.
    bool resize(int handle, int n);
    // Free a live block; a handle that is not live is a broken rule.
    void release(int handle);

    bool is_live(int handle) const noexcept;
    // Number of words of a live block.
    int size(int handle) const;
    // Word i (1..size) of a live block.
    std::int32_t& word(int handle, int i);
    std::int32_t word(int handle, int i) const;
    // All words of a live block, 0-based; valid until the block is resized or freed.
    std::span<std::int32_t> block(int handle);
    std::span<const std::int32_t> block(int handle) const;

    // Number of live blocks (for tests and reports).
    std::size_t live_blocks() const noexcept { return live_; }

    // Allocation gate for tests: called with the word count before every
    // allocation or growth; returning false makes it fail as on exhausted
    // memory. An empty function lets everything through.
    void set_allocation_gate(std::function<bool(int)> gate) { gate_ = std::move(gate); }

private:
    struct Slot {
        std::vector<std::int32_t> words;
        std::uint32_t generation = 0;
        bool live = false;
    };
    static constexpr int kSlotBits = 24;
    static constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;
    static constexpr std::uint32_t kGenerationMask = 0x7f;

    static constexpr std::string_view kAccessName = "HEAPWD";
    Slot& live_slot(int handle, std::string_view routine);
    const Slot& live_slot(int handle, std::string_view routine) const;
    bool gate_allows(int n) const { return !gate_ || gate_(n); }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_slots_;
    std::size_t live_ = 0;
    std::function<bool(int)> gate_;
};

// Allocate n words in base; ioff (and the result) is the block's handle,
// 0 when memory is exhausted or n < 1.
int IALLOC(int n, WordHeap& base, int& ioff);
// Change the block ioff to n words, keeping its first min(old, n) words; a
// block is allocated when ioff is 0; n <= 0 frees the block (ioff 0).
// istat 0 done, 9999 memory exhausted (ioff and its block as they were).
// name is the caller's label and is not used.
void IREALL(int n, std::string_view name, WordHeap& base, int& ioff, int& istat);
// Free the block ioff (when not 0) and set ioff to 0.
void IFREE(WordHeap& base, int& ioff);

}  // namespace brx
