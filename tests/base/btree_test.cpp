/*
 * Exercises the BTR routines through their calls and through the raw words of their heap blocks.
 * The fixture creates a tree in one base, the tests change it, and the outcome is compared with a
 * reference map, a full walk or the shape rules checked node by node. Keys are vectors of ints,
 * and a sub-key counted from 1 tells equal keys apart. A base takes a new tree only when it holds
 * none, so a test that makes several frees the old one first. Further tests refuse chosen
 * allocations and break the caller's rules on purpose.
 */
#include "base/btree.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "base/runenv.h"

namespace brx {
namespace {

using Key = std::vector<int>;

// One entry as a walk returns it; the defaulted comparison lets a whole walk be checked against a
// vector of expected entries, order included.
struct Entry {
    Key key;
    int sub;
    std::vector<int> data;
    bool operator==(const Entry&) const = default;
};

class BTreeTest : public ::testing::Test {
protected:
    void SetUp() override { reset_base(); }
    // Also runs after a test that has freed its tree itself, which is harmless because BTRFRE does
    // nothing on a base without a tree.
    void TearDown() override { BTRFRE(base); }

    // Records the key and data widths before creating the tree, since walk() and entry() compute
    // their sizes from them. A nodesz of 0 takes the default capacity, 22 entries to a node. The
    // base must hold no tree at the call: BTRNEW ends the program otherwise.
    void make(int nkey, int ndata, bool unique, int nodesz = 0) {
        nkey_ = nkey;
        ndata_ = ndata;
        ASSERT_EQ(BTRNEW(base, nkey, ndata, unique, nodesz), 0);
        ASSERT_NE(base.handle, 0);
    }

    std::vector<Entry> walk() {
        std::vector<Entry> out;
        Key key(static_cast<std::size_t>(nkey_));
        // At least one word even when the tree carries no data; only the first ndata_ words go
        // into the result, so such a tree yields empty data vectors.
        std::vector<int> data(static_cast<std::size_t>(std::max(ndata_, 1)));
        int sub = 0;
        bool found = false;
        BTRFST(base, key, sub, data, found);
        while (found) {
            out.push_back({key, sub, {data.begin(), data.begin() + ndata_}});
            // Key and sub-key are both input and output: each step starts from the entry the last
            // call left in them, so the loop must not change them.
            BTRNXT(base, key, sub, data, found);
        }
        return out;
    }

    const std::span<const int> header() { return base.heap.block(base.handle); }
    int root() { return header()[5]; }
    std::span<const int> node(int h) { return base.heap.block(h); }
    // An entry is the key words, the sub-key, then the data, with one word kept even for no data
    // because an inner node stores its child's handle there.
    int entry_words() { return nkey_ + 1 + std::max(ndata_, 1); }
    // Entry p counts from 1 and follows four leading words. With one key word and one data word an
    // entry takes 3 words, so entry 2 starts at word 4 + 3 = 7.
    const int* entry(int h, int p) { return node(h).data() + 4 + (p - 1) * entry_words(); }

    // Every block of the tree (ring order) with its words.
    std::vector<std::pair<int, std::vector<int>>> snapshot() {
        // Starts at the header block and follows word 0, the forward link, until it is back there.
        // Handles are kept beside the words, so a block replaced by an equal one at another handle
        // also shows as a change.
        std::vector<std::pair<int, std::vector<int>>> out;
        int h = base.handle;
        do {
            auto b = base.heap.block(h);
            out.emplace_back(h, std::vector<int>(b.begin(), b.end()));
            h = b[0];
        } while (h != base.handle);
        return out;
    }

    // The shape rules: levels step down by one, entries ascend, every inner
    // separator is its child's first entry, inner nodes stay below M, only
    // the root may be empty, and the ring holds exactly the reachable nodes.
    void check_structure() {
        const int m = header()[7];
        std::set<int> reached;
        // Collects the nodes reachable from the root; the ring is then gathered separately and the
        // two sets must agree.
        check_node(root(), true, m, reached);
        std::set<int> ring;
        for (int h = header()[0]; h != base.handle; h = node(h)[0]) {
            // A handle met twice means the ring closes without passing the header; stopping here
            // keeps the loop from running forever.
            ASSERT_TRUE(ring.insert(h).second);
            ASSERT_EQ(node(node(h)[0])[1], h) << "ring links disagree";
        }
        EXPECT_EQ(ring, reached);
        // The extra block is the header, which is in neither set. A block that was unlinked but
        // not released would make the live count too high.
        EXPECT_EQ(base.heap.live_blocks(), reached.size() + 1);
    }
    // Checks one node and then its children, depth first. A failed ASSERT leaves only the current
    // call, so the callers go on with the remaining children.
    void check_node(int h, bool is_root, int m, std::set<int>& reached) {
        reached.insert(h);
        auto n = node(h);
        EXPECT_EQ(n.size(), static_cast<std::size_t>(5 + m * entry_words()));
        const int level = n[2], count = n[3];
        if (!is_root) {
            EXPECT_GE(count, 1);
        }
        EXPECT_LE(count, level > 1 ? m - 1 : m);
        for (int p = 2; p <= count; ++p) {
            const int* a = entry(h, p - 1);
            const int* b = entry(h, p);
            // The comparison covers key and sub-key and is strict, so equal keys must stand in
            // ascending sub-key order and no pair may occur twice.
            EXPECT_TRUE(std::lexicographical_compare(a, a + nkey_ + 1, b, b + nkey_ + 1)) << "order in node " << h;
        }
        if (level == 1) return;
        for (int p = 1; p <= count; ++p) {
            const int* e = entry(h, p);
            const int child = e[nkey_ + 1];
            ASSERT_EQ(node(child)[2], level - 1);
            const int* first = entry(child, 1);
            EXPECT_TRUE(std::equal(e, e + nkey_ + 1, first)) << "separator of node " << h << " entry " << p;
            check_node(child, false, m, reached);
        }
    }

    BTreeBase base;
    // Widths of the tree last made; a tree created without make() would be read with the wrong
    // entry size.
    int nkey_ = 1;
    int ndata_ = 1;
};

// The second insert of a key returns 0 and leaves the stored data alone: the lookup still gives
// 50, not 99. Asking with sub-key 0 also reports the sub-key found, 1.
TEST_F(BTreeTest, UniqueTreeKeepsEachKeyOnce) {
    make(2, 1, true);
    EXPECT_EQ(BTRINS(base, Key{5, 1}, std::vector{50}), 1);
    EXPECT_EQ(BTRINS(base, Key{5, 1}, std::vector{99}), 0);
    int sub = 0;
    std::vector<int> data(1);
    bool found = false;
    BTRGET(base, Key{5, 1}, sub, data, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(sub, 1);
    EXPECT_EQ(data[0], 50);
    sub = -7;  // negative counts as 0
    BTRGET(base, Key{5, 2}, sub, data, found);
    EXPECT_FALSE(found);
}

TEST_F(BTreeTest, EqualKeysGetSubKeysInInsertionOrder) {
    make(1, 2, false);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(BTRINS(base, Key{7}, std::vector{i, -i}), 1);
    ASSERT_EQ(BTRINS(base, Key{6}, std::vector{60, 0}), kBtreeInserted);
    struct Case {
        int sub_in, sub_out, data0;
    };
    // A positive sub-key asks for exactly that entry, while 0 or a negative one gives the last
    // entry of the key, here sub-key 3.
    for (const Case c : {Case{2, 2, 2}, Case{1, 1, 1}, Case{3, 3, 3}, Case{0, 3, 3}, Case{-1, 3, 3}}) {
        int sub = c.sub_in;
        std::vector<int> data(2);
        bool found = false;
        BTRGET(base, Key{7}, sub, data, found);
        ASSERT_TRUE(found) << c.sub_in;
        EXPECT_EQ(sub, c.sub_out);
        EXPECT_EQ(data[0], c.data0);
    }
    int sub = 4;
    std::vector<int> data(2);
    // Starts as true so that a lookup which leaves the flag untouched fails the check.
    bool found = true;
    BTRGET(base, Key{7}, sub, data, found);
    EXPECT_FALSE(found);
}

TEST_F(BTreeTest, TwentyThirdEntrySplitsTheRootIntoLeavesOf11And12) {
    make(1, 1, true);
    for (int i = 1; i <= 22; ++i) ASSERT_EQ(BTRINS(base, Key{i}, std::vector{i}), 1);
    EXPECT_EQ(node(root())[2], 1);
    EXPECT_EQ(node(root())[3], 22);
    const int old_root = root();
    ASSERT_EQ(BTRINS(base, Key{23}, std::vector{23}), 1);
    EXPECT_EQ(root(), old_root);  // the root block stays the root
    EXPECT_EQ(node(root())[2], 2);
    ASSERT_EQ(node(root())[3], 2);
    // Word 2 of an entry is the child handle here: one key word, the sub-key, then the handle.
    const int left = entry(root(), 1)[2];
    const int right = entry(root(), 2)[2];
    EXPECT_EQ(node(left)[3], 11);
    EXPECT_EQ(node(right)[3], 12);
    EXPECT_EQ(entry(root(), 2)[0], 12);  // separator: first key of the right leaf
    // Exact node size: 5 + 22 x (1 + NKEY + max(NDATA, 1)).
    EXPECT_EQ(base.heap.size(left), 5 + 22 * 3);
    check_structure();
}

TEST_F(BTreeTest, NodeSizeWithoutDataWords) {
    make(3, 0, false);
    EXPECT_EQ(base.heap.size(root()), 5 + 22 * (1 + 3 + 1));
}

TEST_F(BTreeTest, WalkReturnsEveryEntryOnceInOrder) {
    struct Case {
        int nodesz;
        bool unique;
    };
    for (const Case c : {Case{0, true}, Case{4, true}, Case{0, false}, Case{5, false}}) {
        SCOPED_TRACE(testing::Message() << "node size " << c.nodesz << " unique " << c.unique);
        BTRFRE(base);
        make(2, 1, c.unique, c.nodesz);
        std::mt19937 rng(17);
        std::map<std::pair<Key, int>, int> expect;
        std::map<Key, int> next_sub;
        for (int i = 0; i < 3000; ++i) {
            // Only 40 x 50 = 2000 different keys exist for 3000 draws, so repeats are certain. The
            // braces also fix the order of the two draws, which keeps the sequence repeatable.
            Key k{static_cast<int>(rng() % 40) - 20, static_cast<int>(rng() % 50)};
            const int st = BTRINS(base, k, std::vector{i});
            if (c.unique && next_sub.count(k)) {
                EXPECT_EQ(st, 0);
                continue;
            }
            ASSERT_EQ(st, 1);
            // The map orders by key words and then sub-key, the same order the tree must keep, so
            // it can be read off directly as the expected walk.
            expect[{k, ++next_sub[k]}] = i;
        }
        check_structure();
        std::vector<Entry> want;
        for (const auto& [ks, d] : expect) want.push_back({ks.first, ks.second, {d}});
        EXPECT_EQ(walk(), want);
    }
}

TEST_F(BTreeTest, FirstEntryIsReturnedWhateverItsKey) {
    make(2, 1, false);
    ASSERT_EQ(BTRINS(base, Key{3, 3}, std::vector{3}), kBtreeInserted);
    ASSERT_EQ(BTRINS(base, Key{-2147483647, -2147483647}, std::vector{1}), kBtreeInserted);
    // INT_MIN lies one below -2147483647, so a first-entry search that started from the latter as
    // its lowest key would miss this entry.
    ASSERT_EQ(BTRINS(base, Key{INT_MIN, 5}, std::vector{0}), kBtreeInserted);
    const auto w = walk();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].key, (Key{INT_MIN, 5}));
    EXPECT_EQ(w[1].key, (Key{-2147483647, -2147483647}));
    EXPECT_EQ(w[2].data, std::vector{3});
}

TEST_F(BTreeTest, NextFromAKeyNotInTheTree) {
    make(1, 1, false);
    for (int k : {10, 20, 20, 30}) ASSERT_NE(BTRINS(base, Key{k}, std::vector{k}), kBtreeNoMemory);
    struct Case {
        bool found;
        int key, sub, want_key, want_sub;
    };
    // The tree holds (10,1), (20,1), (20,2) and (30,1). From (20,1) the next is (20,2), but
    // sub-key 0 or below stands for the last entry of the key, so (20,0) moves on to (30,1). A
    // start key that is absent, such as 15, leads to the first entry above it.
    for (const Case c : {Case{true, 15, 0, 20, 1}, Case{true, 20, 1, 20, 2}, Case{true, 20, 0, 30, 1},
                         Case{true, 20, -5, 30, 1}, Case{true, 5, 0, 10, 1}, Case{false, 30, 1, 0, 0}}) {
        Key key{c.key};
        int sub = c.sub;
        std::vector<int> data(1);
        // Set to the opposite of the expected answer, so the call has to write the flag itself.
        bool found = !c.found;
        BTRNXT(base, key, sub, data, found);
        ASSERT_EQ(found, c.found) << c.key;
        if (!found) continue;
        EXPECT_EQ(key[0], c.want_key);
        EXPECT_EQ(sub, c.want_sub);
    }
}

TEST_F(BTreeTest, DeletingEveryEntryLeavesAnEmptyRootLeaf) {
    for (int nodesz : {0, 4}) {
        SCOPED_TRACE(nodesz);
        BTRFRE(base);
        make(1, 1, true, nodesz);
        std::vector<int> keys(500);
        // 37 shares no factor with 500, so the products run through each key from 0 to 499 exactly
        // once, out of order; 91 does the same for the deletions below, in another order.
        for (int i = 0; i < 500; ++i) keys[static_cast<std::size_t>(i)] = (i * 37) % 500;
        for (int k : keys) ASSERT_EQ(BTRINS(base, Key{k}, std::vector{k}), 1);
        const int the_root = root();
        EXPECT_EQ(BTRDEL(base, Key{1000}, 0), 0);  // not present: unchanged
        for (int i = 0; i < 500; ++i) {
            ASSERT_EQ(BTRDEL(base, Key{(i * 91) % 500}, 1), 1);
            if (i % 50 == 0) check_structure();
        }
        EXPECT_EQ(root(), the_root);
        EXPECT_EQ(node(root())[2], 1);
        EXPECT_EQ(node(root())[3], 0);
        // The header and the emptied root leaf remain; the other nodes have been given back.
        EXPECT_EQ(base.heap.live_blocks(), 2u);
        EXPECT_TRUE(walk().empty());
        // The emptied tree takes entries again.
        EXPECT_EQ(BTRINS(base, Key{4}, std::vector{4}), 1);
        EXPECT_EQ(walk().size(), 1u);
    }
}

TEST_F(BTreeTest, DeleteBySubKeyAndRenumberingAfterIt) {
    make(1, 1, false);
    for (int i = 1; i <= 3; ++i) ASSERT_NE(BTRINS(base, Key{9}, std::vector{i}), kBtreeNoMemory);
    EXPECT_EQ(BTRDEL(base, Key{9}, 2), 1);
    EXPECT_EQ(BTRDEL(base, Key{9}, 2), 0);
    // The gap left by sub-key 2 is not filled: the new entry gets one more than the highest
    // sub-key present, 3 + 1 = 4.
    ASSERT_EQ(BTRINS(base, Key{9}, std::vector{4}), kBtreeInserted);
    const auto w = walk();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].sub, 1);
    EXPECT_EQ(w[1].sub, 3);
    EXPECT_EQ(w[2].sub, 4);  // behind the last entry of the key
    EXPECT_EQ(w[2].data, std::vector{4});
}

TEST_F(BTreeTest, RandomInsertsAndDeletesMatchAReferenceMap) {
    make(1, 1, false, 4);
    std::mt19937 rng(5);
    std::map<std::pair<int, int>, int> expect;
    std::map<int, int> last_sub;
    for (int i = 0; i < 4000; ++i) {
        const int k = static_cast<int>(rng() % 60);
        if (rng() % 3 == 0) {
            // Sub-keys start at 1, so this finds the lowest one left for k. When k has none, the
            // deletion is still tried with sub-key 1 and must return 0.
            auto it = expect.lower_bound({k, 0});
            const bool present = it != expect.end() && it->first.first == k;
            const int sub = present ? it->first.second : 1;
            ASSERT_EQ(BTRDEL(base, Key{k}, sub), present ? 1 : 0);
            if (present) expect.erase(it);
        } else {
            ASSERT_EQ(BTRINS(base, Key{k}, std::vector{i}), 1);
            // The new sub-key follows the last entry of the key still present.
            auto it = expect.lower_bound({k + 1, INT_MIN});
            // With sub-keys 3 and 4 left for k the new one is 5; once all entries of k are gone,
            // numbering starts again at 1.
            const int sub = (it != expect.begin() && std::prev(it)->first.first == k) ? std::prev(it)->first.second + 1 : 1;
            expect[{k, sub}] = i;
        }
        if (i % 200 == 0) check_structure();
    }
    check_structure();
    std::vector<Entry> want;
    for (const auto& [ks, d] : expect) want.push_back({Key{ks.first}, ks.second, {d}});
    EXPECT_EQ(walk(), want);
}

TEST_F(BTreeTest, FailedAllocationLeavesTheTreeUnchanged) {
    make(1, 1, true, 4);
    std::mt19937 rng(11);
    int refused = 0;
    for (int i = 0; i < 400; ++i) {
        const int k = static_cast<int>(rng() % 100000);
        // Fail the first, second, ... allocation until the insert needs no more.
        for (int fail_at = 1;; ++fail_at) {
            const auto before = snapshot();
            const auto live = base.heap.live_blocks();
            int calls = 0;
            base.heap.set_allocation_gate([&calls, fail_at](int) { return ++calls != fail_at; });
            const int st = BTRINS(base, Key{k}, std::vector{i});
            // Must come off before the next round, because the gate refers to the local counter,
            // which ends with this pass.
            base.heap.set_allocation_gate({});
            if (st != kBtreeNoMemory) {
                ASSERT_TRUE(st == 1 || st == 0);
                break;
            }
            ++refused;
            ASSERT_EQ(snapshot(), before) << "key " << k << " failing allocation " << fail_at;
            // The snapshot sees only blocks in the ring; the live count also catches a block
            // allocated before the refusal and never released.
            ASSERT_EQ(base.heap.live_blocks(), live);
        }
    }
    EXPECT_GT(refused, 100);  // splits of one, two and more levels were refused
    check_structure();
}

TEST_F(BTreeTest, CreateWithoutMemoryLeavesNoTree) {
    // An empty tree consists of two blocks. Refusing the second checks that the first is released
    // again and the handle stays 0.
    for (int fail_at : {1, 2}) {
        BTreeBase b;
        int calls = 0;
        b.heap.set_allocation_gate([&calls, fail_at](int) { return ++calls != fail_at; });
        EXPECT_EQ(BTRNEW(b, 1, 1, true, 0), kBtreeNoMemory);
        EXPECT_EQ(b.handle, 0);
        EXPECT_EQ(b.heap.live_blocks(), 0u);
    }
}

// Each statement runs in a child process that is expected to exit, so the tree in the parent
// survives the checks and is freed at the end.
TEST(BTreeDeathTest, BrokenCallerRulesStop) {
    BTreeBase none;
    int sub = 0;
    bool found = false;
    std::vector<int> data(1);
    EXPECT_EXIT(static_cast<void>(BTRINS(none, Key{1}, data)), ::testing::ExitedWithCode(1),
                "SYSTEM ERROR IN ROUTINE: BTRINS");
    BTreeBase base;
    ASSERT_EQ(BTRNEW(base, 2, 1, true, 0), 0);
    EXPECT_EXIT(BTRGET(base, Key{1}, sub, data, found), ::testing::ExitedWithCode(1),
                "SYSTEM ERROR IN ROUTINE: BTRGET");  // key of one word in a tree of two
    EXPECT_EXIT(static_cast<void>(BTRNEW(base, 1, 1, true, 0)), ::testing::ExitedWithCode(1),
                "SYSTEM ERROR IN ROUTINE: BTRNEW");
    BTRFRE(base);
}

TEST_F(BTreeTest, FreeReleasesEveryBlock) {
    make(1, 3, false, 4);
    // Only 17 different keys, so most entries differ by sub-key alone. With at most 4 entries to a
    // leaf, 300 entries need at least 75 leaves, well above the 50 blocks asked for below.
    for (int i = 0; i < 300; ++i) ASSERT_NE(BTRINS(base, Key{i % 17}, std::vector{i, i, i}), kBtreeNoMemory);
    EXPECT_GT(base.heap.live_blocks(), 50u);
    BTRFRE(base);
    EXPECT_EQ(base.handle, 0);
    EXPECT_EQ(base.heap.live_blocks(), 0u);
    BTRFRE(base);  // no tree: nothing happens
    EXPECT_EQ(base.handle, 0);
}

}  // namespace
}  // namespace brx
