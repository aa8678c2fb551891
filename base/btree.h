// 4-byte integer words kept in heap blocks, and the integer-key B-tree built
// on them: the storage of routines that keep their data in integer arrays and
// address everything by number.
//
// --- heap blocks ---------------------------------------------------------------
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
//
// --- the B-tree ------------------------------------------------------------------
//
// A small in-memory B-tree mapping keys of NKEY 32-bit integers to NDATA
// 32-bit data words. All entries sit in the leaves; inner nodes hold one
// separator (key and sub-key) and the child's handle per child. A tree keeps
// each key once, or keeps equal keys as separate entries told apart by a
// sub-key the tree numbers 1, 2, 3, ... in insertion order.
//
// The tree's blocks are heap blocks (above) of its BTreeBase; every
// link inside the tree is a block handle. Header block (10 words, 0-based):
//   0, 1  ring links (the header and all nodes form one doubly linked ring)
//   3     NKEY      4  NDATA      5  root node      6  1 = each key once
//   7     node size M
// Node block of exactly 5 + M x (1 + NKEY + max(NDATA, 1)) words:
//   0, 1  ring links   2  level (1 = leaf)   3  entry count (0 to M)
//   4 on  entries in ascending (key, sub-key) order: NKEY key words, the
//         sub-key, then NDATA data words (leaf) or the child handle (inner).
//
// What holds:
//  - every inner entry's key and sub-key are those of the first entry of
//    its child's subtree (kept exact on insert and delete);
//  - only the root may be empty, and then it is a leaf;
//  - an insert that fails for want of memory changes nothing (status -99):
//    every block a split needs is allocated before the tree is touched.
//
// The search path of the last search is one record shared by all trees (a
// part of the library's state), so the routines are not re-entrant.
//
// --- who uses the tree -------------------------------------------------------
//
// Nothing in the program keeps a tree today. The one store made for it, the
// ANSYS converter's node store (numbers to positions, each number once,
// looked up for every node of every element), keeps its index in a
// std::unordered_map, chosen by measurement: bench_ansys NodeIndex enters
// 1,000,000 node numbers none of which stands at its position and then
// makes the 9,000,000 look-ups of a READ of such a file (ReadSparse). On a
// loaded 8-core machine (RelWithDebInfo, CPU time, best and
// worst of three): std::unordered_map 0.11-0.13 s, this tree 3.26-3.37 s,
// while the whole READ ANSYS of that file takes 2.6-3.5 s with the map; at
// 100,000 nodes 11-35 ms against 304-317 ms (READ 0.21-0.33 s). The tree
// would more than double the READ, and no caller needs its order (the
// store walks its nodes in the order they came, in its own vector). The
// tree stays, with its tests and bench_btree, for integer arrays that want
// ordered keys; no other ordered-key structure of its kind is built in the
// program.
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
    [[nodiscard]] bool resize(int handle, int n);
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

// --- the B-tree ------------------------------------------------------------------

inline constexpr int kBtreeDefaultNodeSize = 22;
inline constexpr int kBtreeMaxDepth = 100;
inline constexpr int kBtreeNoMemory = -99;
// BTRINS and BTRDEL: the entry went in or out; or nothing changed.
inline constexpr int kBtreeInserted = 1;
inline constexpr int kBtreeKeyPresent = 0;
inline constexpr int kBtreeDeleted = 1;
inline constexpr int kBtreeNoEntry = 0;

// The caller's base: the heap holding the tree's blocks and the word that
// holds the tree's handle (0 = no tree).
struct BTreeBase {
    WordHeap heap;
    int handle = 0;
};

// Create an empty tree in base (which must hold none). NODESZ 0 selects the
// node size 22, a value from 4 to 1000 that size; any other keeps the node
// size of the tree made before. 0 done, -99 out of memory (no tree, nothing
// allocated).
[[nodiscard]] int BTRNEW(BTreeBase& base, int nkey, int ndata, bool unique, int nodesz);
// Insert an entry: 1 inserted, 0 not inserted (key present in a tree that
// keeps each key once), -99 out of memory (tree unchanged).
[[nodiscard]] int BTRINS(BTreeBase& base, std::span<const int> key, std::span<const int> data);
// Find an entry. sub < 0 counts as 0, which matches the last entry with the
// key. found true: sub set to the entry's sub-key, data to its data words.
void BTRGET(BTreeBase& base, std::span<const int> key, int& sub, std::span<int> data, bool& found);
// Delete the entry with this key and sub-key (0: the last with the key):
// 1 deleted, 0 no such entry (tree unchanged).
[[nodiscard]] int BTRDEL(BTreeBase& base, std::span<const int> key, int sub);
// The first entry in key order (whatever its key).
void BTRFST(BTreeBase& base, std::span<int> key, int& sub, std::span<int> data, bool& found);
// The entry following (key, sub) in key order; found false at the end.
void BTRNXT(BTreeBase& base, std::span<int> key, int& sub, std::span<int> data, bool& found);
// Free all blocks of the tree; the handle becomes 0.
void BTRFRE(BTreeBase& base);

}  // namespace brx
