// A small in-memory B-tree mapping keys of NKEY 32-bit integers to NDATA
// 32-bit data words. All entries sit in the leaves; inner nodes hold one
// separator (key and sub-key) and the child's handle per child. A tree keeps
// each key once, or keeps equal keys as separate entries told apart by a
// sub-key the tree numbers 1, 2, 3, ... in insertion order.
//
// The tree's blocks are heap blocks (base/heap.h) of its BTreeBase; every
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
// The search path of the last search is one record shared by all trees
// (btree_state()), so the routines are not re-entrant.
#pragma once

#include <array>
#include <span>

#include "base/heap.h"

namespace brx {

inline constexpr int kBtreeDefaultNodeSize = 22;
inline constexpr int kBtreeMaxDepth = 100;
inline constexpr int kBtreeNoMemory = -99;

// The caller's base: the heap holding the tree's blocks and the word that
// holds the tree's handle (0 = no tree).
struct BTreeBase {
    WordHeap heap;
    int handle = 0;
};

struct BTreePathLevel {
    int node = 0;   // node handle
    int count = 0;  // its entry count at the search
    int pos = 0;    // position chosen (0 = before the first entry)
};

struct BTreeState {
    int depth = 0;  // levels of the last search; 1 = the root is a leaf
    std::array<BTreePathLevel, kBtreeMaxDepth + 1> path{};  // [1..depth]
    int node_size = kBtreeDefaultNodeSize;                  // of the last tree made
};

BTreeState& btree_state();
void reset_btree_state();

// Create an empty tree in base (which must hold none). NODESZ 0 selects the
// node size 22, a value from 4 to 1000 that size; any other keeps the node
// size of the tree made before. 0 done, -99 out of memory (no tree, nothing
// allocated).
int BTRNEW(BTreeBase& base, int nkey, int ndata, bool unique, int nodesz);
// Insert an entry: 1 inserted, 0 not inserted (key present in a tree that
// keeps each key once), -99 out of memory (tree unchanged).
int BTRINS(BTreeBase& base, std::span<const int> key, std::span<const int> data);
// Find an entry. sub < 0 counts as 0, which matches the last entry with the
// key. found true: sub set to the entry's sub-key, data to its data words.
void BTRGET(BTreeBase& base, std::span<const int> key, int& sub, std::span<int> data, bool& found);
// Delete the entry with this key and sub-key (0: the last with the key):
// 1 deleted, 0 no such entry (tree unchanged).
int BTRDEL(BTreeBase& base, std::span<const int> key, int sub);
// The first entry in key order (whatever its key).
void BTRFST(BTreeBase& base, std::span<int> key, int& sub, std::span<int> data, bool& found);
// The entry following (key, sub) in key order; found false at the end.
void BTRNXT(BTreeBase& base, std::span<int> key, int& sub, std::span<int> data, bool& found);
// Free all blocks of the tree; the handle becomes 0.
void BTRFRE(BTreeBase& base);

}  // namespace brx
