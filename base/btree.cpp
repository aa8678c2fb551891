#include "base/btree.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/internal/state.h"
#include "base/message.h"

namespace brx {

namespace {

// Header words.
constexpr int kRingNext = 0;
constexpr int kRingPrev = 1;
constexpr int kHdrNkey = 3;
constexpr int kHdrNdata = 4;
constexpr int kHdrRoot = 5;
constexpr int kHdrUnique = 6;
constexpr int kHdrNodeSize = 7;
constexpr int kHeaderWords = 10;
// Node words.
constexpr int kNodeLevel = 2;
constexpr int kNodeCount = 3;
constexpr int kNodeEntries = 4;
constexpr int kNodeExtra = 5;

constexpr int kMinNodeSize = 4;
constexpr int kMaxNodeSize = 1000;

// A view of one tree: its shape, read from the header, and word access to
// its nodes. Node spans are fetched afresh after every allocation.
class Tree {
public:
    Tree(BTreeBase& base, std::string_view routine) : heap_(base.heap), header_(base.handle), routine_(routine) {
        if (header_ == 0) broken_rule(routine_, "NO TREE IN THIS BASE");
        auto h = heap_.block(header_);
        nkey_ = h[kHdrNkey];
        ndata_ = h[kHdrNdata];
        unique_ = h[kHdrUnique] != 0;
        m_ = h[kHdrNodeSize];
        entry_words_ = nkey_ + 1 + std::max(ndata_, 1);
    }

    int nkey() const { return nkey_; }
    int ndata() const { return ndata_; }
    bool unique() const { return unique_; }
    int node_size() const { return m_; }
    int node_words() const { return kNodeExtra + m_ * entry_words_; }
    int entry_words() const { return entry_words_; }
    int root() const { return heap_.block(header_)[kHdrRoot]; }

    std::span<int> node(int h) { return heap_.block(h); }
    int level(int h) { return node(h)[kNodeLevel]; }
    int count(int h) { return node(h)[kNodeCount]; }
    // Entry p (1-based) of node h: key words, sub-key, payload.
    int* entry(int h, int p) { return node(h).data() + kNodeEntries + (p - 1) * entry_words_; }
    int sub_of(int h, int p) { return entry(h, p)[nkey_]; }
    int child_of(int h, int p) { return entry(h, p)[nkey_ + 1]; }

    // Sign of (wanted key, wanted sub) against entry p of node h. A wanted
    // sub-key 0 matches any, -2 sorts before and -1 after every stored one.
    int compare(const int* key, int sub, int h, int p) {
        const int* e = entry(h, p);
        for (int i = 0; i < nkey_; ++i) {
            if (key[i] != e[i]) return key[i] < e[i] ? -1 : 1;
        }
        const int esub = e[nkey_];
        if (sub == 0) return 0;
        if (sub == -2) return -1;
        if (sub == -1) return 1;
        return sub < esub ? -1 : (sub > esub ? 1 : 0);
    }

    void copy_entries(int from, int p, int to, int q, int n) {
        if (n <= 0) return;
        const int* src = entry(from, p);
        int* dst = entry(to, q);
        std::copy(src, src + n * entry_words_, dst);
    }
    // Open a gap at position p of node h (entries p.. move one place back).
    void open_gap(int h, int p) {
        const int n = count(h);
        int* base = entry(h, 1);
        std::copy_backward(base + (p - 1) * entry_words_, base + n * entry_words_,
                           base + (n + 1) * entry_words_);
        node(h)[kNodeCount] = n + 1;
    }
    // Remove entry p of node h (entries behind it move up).
    void close_gap(int h, int p) {
        const int n = count(h);
        int* base = entry(h, 1);
        std::copy(base + p * entry_words_, base + n * entry_words_, base + (p - 1) * entry_words_);
        std::fill(base + (n - 1) * entry_words_, base + n * entry_words_, 0);
        node(h)[kNodeCount] = n - 1;
    }
    // Write an inner entry at position p of parent: child's first key and sub-key, child handle.
    void set_inner(int parent, int p, int child) {
        int* e = entry(parent, p);
        const int* first = entry(child, 1);
        std::copy(first, first + nkey_ + 1, e);
        e[nkey_ + 1] = child;
    }

    void ring_join(int h) {
        auto hdr = heap_.block(header_);
        const int next = hdr[kRingNext];
        node(h)[kRingNext] = next;
        node(h)[kRingPrev] = header_;
        heap_.block(next)[kRingPrev] = h;
        heap_.block(header_)[kRingNext] = h;
    }
    void ring_leave(int h) {
        auto n = node(h);
        const int next = n[kRingNext];
        const int prev = n[kRingPrev];
        heap_.block(prev)[kRingNext] = next;
        heap_.block(next)[kRingPrev] = prev;
    }
    void free_node(int h) {
        ring_leave(h);
        IFREE(heap_, h);
    }
    void set_root(int h) { heap_.block(header_)[kHdrRoot] = h; }
    WordHeap& heap() { return heap_; }
    std::string_view routine() const { return routine_; }

private:
    WordHeap& heap_;
    int header_;
    std::string_view routine_;
    int nkey_ = 0, ndata_ = 0, m_ = 0, entry_words_ = 0;
    bool unique_ = false;
};

// Search with path: for each level from the root the node, its count and
// the position chosen. In inner nodes a wanted sub-key 0 is taken as -1 so
// that the search reaches the last entry with the key. True when the leaf
// entry at the final position matches.
bool BTRPTH(Tree& t, const int* key, int sub) {
    auto& st = btree_state();
    st.depth = 0;
    int h = t.root();
    for (;;) {
        if (st.depth == kBtreeMaxDepth) broken_rule(t.routine(), "SEARCH PATH DEEPER THAN ITS RECORD");
        BTreePathLevel& lv = st.path[static_cast<std::size_t>(++st.depth)];
        lv.node = h;
        lv.count = t.count(h);
        if (lv.count == 0) {
            lv.pos = 0;
            return false;
        }
        const bool inner = t.level(h) > 1;
        const int wsub = (inner && sub == 0) ? -1 : sub;
        // Last position whose entry is not greater than the wanted one.
        int lo = 1, hi = lv.count, pos = 0;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (t.compare(key, wsub, h, mid) >= 0) {
                pos = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        if (inner) {
            lv.pos = std::max(pos, 1);  // below everything: the leftmost child
            h = t.child_of(h, lv.pos);
            continue;
        }
        lv.pos = pos;
        return pos > 0 && t.compare(key, sub, h, pos) == 0;
    }
}

// Position in parent of the entry for child, starting from the path's guess.
int entry_for_child(Tree& t, int parent, int guess, int child) {
    if (guess >= 1 && guess <= t.count(parent) && t.child_of(parent, guess) == child) return guess;
    for (int p = t.count(parent); p >= 1; --p) {
        if (t.child_of(parent, p) == child) return p;
    }
    broken_rule(t.routine(), "NODE MISSING FROM ITS PARENT");
}

// After the first entry of the node at path level d changed, carry its key
// up the separators for as long as the changed entry was a node's first.
void carry_first_up(Tree& t, int d) {
    auto& st = btree_state();
    while (d > 1) {
        const int h = st.path[static_cast<std::size_t>(d)].node;
        BTreePathLevel& up = st.path[static_cast<std::size_t>(d - 1)];
        up.pos = entry_for_child(t, up.node, up.pos, h);
        t.set_inner(up.node, up.pos, h);
        if (up.pos != 1) return;
        --d;
    }
}

// Blocks the split for an insert into the leaf of the last path needs.
int blocks_for_split(Tree& t) {
    const auto& st = btree_state();
    int d = st.depth;
    int need = 0;
    for (;;) {
        if (d == 1) return need + 2;
        ++need;
        const int parent = st.path[static_cast<std::size_t>(d - 1)].node;
        if (t.count(parent) + 1 < t.node_size()) return need;
        --d;
    }
}

// Split the full leaf of the last path, and upwards every parent that
// reaches M entries, taking the new nodes from spare (allocated already).
void split_along_path(Tree& t, std::vector<int>& spare) {
    auto& st = btree_state();
    auto take = [&spare]() {
        const int h = spare.back();
        spare.pop_back();
        return h;
    };
    for (int d = st.depth;; --d) {
        const int h = st.path[static_cast<std::size_t>(d)].node;
        const int n = t.count(h);
        const int keep = (n + 1) / 2;
        const int lvl = t.level(h);
        if (d == 1) {
            // The root block stays the root, one level higher, over two new nodes.
            const int a = take();
            const int b = take();
            for (int x : {a, b}) {
                t.node(x)[kNodeLevel] = lvl;
                t.ring_join(x);
            }
            t.copy_entries(h, 1, a, 1, keep);
            t.node(a)[kNodeCount] = keep;
            t.copy_entries(h, keep + 1, b, 1, n - keep);
            t.node(b)[kNodeCount] = n - keep;
            auto r = t.node(h);
            std::fill(r.begin() + kNodeEntries, r.end(), 0);
            r[kNodeLevel] = lvl + 1;
            r[kNodeCount] = 2;
            t.set_inner(h, 1, a);
            t.set_inner(h, 2, b);
            return;
        }
        const int fresh = take();
        t.node(fresh)[kNodeLevel] = lvl;
        t.ring_join(fresh);
        t.copy_entries(h, keep + 1, fresh, 1, n - keep);
        t.node(fresh)[kNodeCount] = n - keep;
        {
            auto old = t.node(h);
            std::fill(old.begin() + kNodeEntries + keep * t.entry_words(), old.end(), 0);
            old[kNodeCount] = keep;
        }
        BTreePathLevel& up = st.path[static_cast<std::size_t>(d - 1)];
        const int at = entry_for_child(t, up.node, up.pos, h) + 1;
        t.open_gap(up.node, at);
        t.set_inner(up.node, at, fresh);
        if (t.count(up.node) < t.node_size()) return;
    }
}

// Move the last path to the entry after its leaf position: climb to the
// first level with a following entry and descend along first entries.
bool advance(Tree& t) {
    auto& st = btree_state();
    const int leaf = st.depth;
    BTreePathLevel& lv = st.path[static_cast<std::size_t>(leaf)];
    if (lv.pos < lv.count) {
        ++lv.pos;
        return true;
    }
    int d = leaf - 1;
    while (d >= 1 && st.path[static_cast<std::size_t>(d)].pos >= st.path[static_cast<std::size_t>(d)].count) --d;
    if (d < 1) return false;
    ++st.path[static_cast<std::size_t>(d)].pos;
    for (; d < leaf; ++d) {
        const BTreePathLevel& up = st.path[static_cast<std::size_t>(d)];
        BTreePathLevel& down = st.path[static_cast<std::size_t>(d + 1)];
        down.node = t.child_of(up.node, up.pos);
        down.count = t.count(down.node);
        down.pos = 1;
    }
    return true;  // only the root can be empty
}

}  // namespace


int BTRNEW(BTreeBase& base, int nkey, int ndata, bool unique, int nodesz) {
    if (base.handle != 0) broken_rule("BTRNEW", "THE BASE ALREADY HOLDS A TREE");
    if (nkey < 1 || ndata < 0) {
        broken_rule("BTRNEW", "KEY WORDS " + std::to_string(nkey) + ", DATA WORDS " + std::to_string(ndata));
    }
    if (nodesz == 0) {
        btree_state().node_size = kBtreeDefaultNodeSize;
    } else if (nodesz >= kMinNodeSize && nodesz <= kMaxNodeSize) {
        btree_state().node_size = nodesz;
    }
    const int m = btree_state().node_size;
    int header = 0;
    if (IALLOC(kHeaderWords, base.heap, header) == 0) return kBtreeNoMemory;
    int root = 0;
    if (IALLOC(kNodeExtra + m * (nkey + 1 + std::max(ndata, 1)), base.heap, root) == 0) {
        IFREE(base.heap, header);
        return kBtreeNoMemory;
    }
    auto h = base.heap.block(header);
    h[kRingNext] = root;
    h[kRingPrev] = root;
    h[kHdrNkey] = nkey;
    h[kHdrNdata] = ndata;
    h[kHdrRoot] = root;
    h[kHdrUnique] = unique ? 1 : 0;
    h[kHdrNodeSize] = m;
    auto r = base.heap.block(root);
    r[kRingNext] = header;
    r[kRingPrev] = header;
    r[kNodeLevel] = 1;
    r[kNodeCount] = 0;
    base.handle = header;
    return 0;
}

int BTRINS(BTreeBase& base, std::span<const int> key, std::span<const int> data) {
    Tree t(base, "BTRINS");
    need_words(key, t.nkey(), t.routine());
    need_words(data, t.ndata(), t.routine());
    const int want = t.unique() ? 0 : -1;
    if (BTRPTH(t, key.data(), want) && t.unique()) return kBtreeKeyPresent;

    auto& st = btree_state();
    if (t.count(st.path[static_cast<std::size_t>(st.depth)].node) >= t.node_size()) {
        const int need = blocks_for_split(t);
        // A split that reaches the root adds a level; the path record must still hold it.
        if (need == st.depth + 1 && st.depth >= kBtreeMaxDepth) return kBtreeNoMemory;
        std::vector<int> spare;
        spare.reserve(static_cast<std::size_t>(need));
        for (int i = 0; i < need; ++i) {
            int h = 0;
            if (IALLOC(t.node_words(), t.heap(), h) == 0) {
                for (int& s : spare) IFREE(t.heap(), s);
                return kBtreeNoMemory;
            }
            spare.push_back(h);
        }
        split_along_path(t, spare);
        BTRPTH(t, key.data(), want);
    }

    BTreePathLevel& lv = st.path[static_cast<std::size_t>(st.depth)];
    const int leaf = lv.node;
    const int at = lv.pos + 1;
    int sub = 1;
    if (lv.pos > 0 && t.compare(key.data(), 0, leaf, lv.pos) == 0) sub = t.sub_of(leaf, lv.pos) + 1;
    t.open_gap(leaf, at);
    int* e = t.entry(leaf, at);
    std::copy_n(key.data(), t.nkey(), e);
    e[t.nkey()] = sub;
    std::fill(e + t.nkey() + 1, e + t.nkey() + 1 + std::max(t.ndata(), 1), 0);
    std::copy_n(data.data(), t.ndata(), e + t.nkey() + 1);
    lv.count = t.count(leaf);
    lv.pos = at;
    if (at == 1) carry_first_up(t, st.depth);
    return kBtreeInserted;
}

void BTRGET(BTreeBase& base, std::span<const int> key, int& sub, std::span<int> data, bool& found) {
    Tree t(base, "BTRGET");
    need_words(key, t.nkey(), t.routine());
    if (sub < 0) sub = 0;
    found = BTRPTH(t, key.data(), sub);
    if (!found) return;
    const auto& lv = btree_state().path[static_cast<std::size_t>(btree_state().depth)];
    const int* e = t.entry(lv.node, lv.pos);
    sub = e[t.nkey()];
    const std::size_t n = std::min(data.size(), static_cast<std::size_t>(t.ndata()));
    std::copy_n(e + t.nkey() + 1, n, data.data());
}

int BTRDEL(BTreeBase& base, std::span<const int> key, int sub) {
    Tree t(base, "BTRDEL");
    need_words(key, t.nkey(), t.routine());
    if (!BTRPTH(t, key.data(), sub)) return kBtreeNoEntry;
    auto& st = btree_state();
    for (int d = st.depth; d >= 1; --d) {
        BTreePathLevel& lv = st.path[static_cast<std::size_t>(d)];
        t.close_gap(lv.node, lv.pos);
        lv.count = t.count(lv.node);
        if (lv.count > 0) {
            if (lv.pos == 1) carry_first_up(t, d);
            return kBtreeDeleted;
        }
        if (d == 1) {
            t.node(lv.node)[kNodeLevel] = 1;  // the root stays, as an empty leaf
            return kBtreeDeleted;
        }
        t.free_node(lv.node);
        BTreePathLevel& up = st.path[static_cast<std::size_t>(d - 1)];
        up.pos = entry_for_child(t, up.node, up.pos, lv.node);
    }
    return kBtreeDeleted;
}

namespace {

void deliver(Tree& t, std::span<int> key, int& sub, std::span<int> data) {
    const auto& lv = btree_state().path[static_cast<std::size_t>(btree_state().depth)];
    const int* e = t.entry(lv.node, lv.pos);
    std::copy_n(e, std::min(key.size(), static_cast<std::size_t>(t.nkey())), key.data());
    sub = e[t.nkey()];
    std::copy_n(e + t.nkey() + 1, std::min(data.size(), static_cast<std::size_t>(t.ndata())), data.data());
}

}  // namespace

void BTRFST(BTreeBase& base, std::span<int> key, int& sub, std::span<int> data, bool& found) {
    Tree t(base, "BTRFST");
    need_words(key, t.nkey(), t.routine());
    // The path to the leftmost leaf, positioned before its first entry.
    auto& st = btree_state();
    st.depth = 0;
    int h = t.root();
    for (;;) {
        BTreePathLevel& lv = st.path[static_cast<std::size_t>(++st.depth)];
        lv.node = h;
        lv.count = t.count(h);
        if (t.level(h) == 1 || lv.count == 0) {
            lv.pos = 0;
            break;
        }
        lv.pos = 1;
        h = t.child_of(h, 1);
    }
    found = advance(t);
    if (found) deliver(t, key, sub, data);
}

void BTRNXT(BTreeBase& base, std::span<int> key, int& sub, std::span<int> data, bool& found) {
    Tree t(base, "BTRNXT");
    need_words(key, t.nkey(), t.routine());
    if (sub < 0) sub = 0;
    BTRPTH(t, key.data(), sub);
    found = advance(t);
    if (found) deliver(t, key, sub, data);
}

void BTRFRE(BTreeBase& base) {
    if (base.handle == 0) return;
    WordHeap& heap = base.heap;
    int h = heap.block(base.handle)[kRingNext];
    while (h != base.handle) {
        const int next = heap.block(h)[kRingNext];
        IFREE(heap, h);
        h = next;
    }
    IFREE(heap, base.handle);
}

}  // namespace brx
