// The picture segment buffer: kept pictures as records in heap blocks of
// 32-bit words, each block with its own directory (a B-tree of 53-word
// nodes taken downward from the block's trailer).
//
// Block layout (S the block size, positions 1-based):
//   1 previous primary block (primary) / the primary (extension)
//   2 used end: position of the free-area head word
//   3 S; 4 low-water mark of free words; 5 reclaimable words (holes)
//   6 -K (primary) / sequence number (extension); 7 next extension
//   8 M, the size of extension blocks; 9.. records, then the free area
//   S-4 the directory anchor (holds -9, the header node's offset)
//   S-3 released-node list head; S-2 node top; S-1 directory base (the
//   position of the anchor, S-4); S the marker 12345
// A record at P: word P its length L, P+1 its mark (bits 0-27 picture,
// 28-29 slot - 1, 30 visible, 31 pick sensitive; 0 a hole), then the
// instruction words the storing driver wrote.
//
// What holds:
//  - a block is reached only through its handle and checked word access;
//    a block whose marker is not 12345 is never used (code 194);
//  - a directory insertion never runs out of room: a picture is begun only
//    where the free words exceed the reserve that the insertion's node
//    splits may take;
//  - a record moves only in BUFCMP (announced to the device with 'D' modes
//    1 and 2) and in BUFOVF, which moves the open record to a new extension
//    block only after that block was made and found large enough: the
//    record being written is never lost;
//  - a picture number is kept at most once per slot across all blocks.
#include <algorithm>
#include <array>
#include <vector>

#include "graphics/internal/state.h"

namespace brx::graphics {
namespace {

constexpr int kMarker = 12345;
constexpr int kNodeWords = 53;
constexpr int kMaxEntries = 24;
constexpr int kHeaderOffset = -9;
constexpr int kFirstLeaf = -62;
constexpr int kInitialTop = -63;
constexpr int kNewBlockOverhead = 76;
constexpr int kMaxLevels = 20;
constexpr std::int32_t kKeyMask = 0x3fffffff;  // the mark without bits 30, 31

std::int32_t& W(BlockHandle b, int pos) { return graphics_state().heap.word(b, pos); }

int block_size(BlockHandle b) { return W(b, 3); }

// The marker check before a block's directory is used.
void check_marker(BlockHandle b) {
    const int size = graphics_state().heap.size(b);
    if (size < 500 || W(b, size) != kMarker) ERRHND(194, size - 4);
}

BlockHandle primary_of(BlockHandle b) { return W(b, 6) <= 0 ? b : W(b, 1); }

int key_of(int slot, int picture) { return ((slot - 1) << 28) + picture; }

// One block's directory.
class Directory {
public:
    explicit Directory(BlockHandle b) : b_(b), anchor_(W(b, block_size(b) - 1)) {}

    // Lay out a new directory: header node, one empty leaf (the root).
    void init() {
        for (int o = kFirstLeaf; o <= 0; ++o) at(o) = 0;
        at(0) = kHeaderOffset;
        hdr(0) = kFirstLeaf;
        hdr(1) = kFirstLeaf;
        hdr(3) = 1;
        hdr(4) = 1;
        hdr(5) = kFirstLeaf;
        nw(kFirstLeaf, 0) = kHeaderOffset;
        nw(kFirstLeaf, 1) = kHeaderOffset;
        nw(kFirstLeaf, 2) = 1;
        nw(kFirstLeaf, 3) = 0;
        top() = kInitialTop;
        released() = 0;
    }

    int node_top() { return top(); }

    // Words that inserting one key may take.
    int reserve() {
        const int level = nw(root(), 2);
        int count = 0;
        for (int n = released(); n != 0 && count <= level; n = nw(n, 1)) ++count;
        if (count > level) return 0;
        return kNodeWords * (level + 1 - count);
    }

    // Search KEY; true when it is in the tree (value() then gives it).
    bool search(int key) {
        depth_ = 0;
        int node = root();
        for (;;) {
            const int count = nw(node, 3);
            const bool leaf = nw(node, 2) == 1;
            // The last entry whose key is not above KEY; in an inner node the
            // first key is not compared.
            int lo = leaf ? 1 : 2, hi = count, pos = leaf ? 0 : 1;
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                if (entry_key(node, mid) <= key) {
                    pos = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            if (depth_ >= kMaxLevels) ERRHND(194, anchor_);
            path_node_[static_cast<std::size_t>(depth_)] = node;
            path_pos_[static_cast<std::size_t>(depth_)] = pos;
            ++depth_;
            if (leaf) {
                found_ = pos >= 1 && entry_key(node, pos) == key;
                return found_;
            }
            if (count == 0) {
                found_ = false;
                return false;
            }
            node = entry_value(node, pos);
        }
    }
    int value() { return entry_value(leaf(), leaf_pos()); }
    void set_value(int v) { entry_value(leaf(), leaf_pos()) = v; }

    // The first entry with a key above KEY: false at the end of the tree.
    bool next_above(int key, int& next_key, int& next_value) {
        search(key);
        int d = depth_ - 1;
        int node = path_node_[static_cast<std::size_t>(d)];
        int pos = path_pos_[static_cast<std::size_t>(d)] + 1;
        while (pos > nw(node, 3)) {
            // Climb to the first level with a further entry.
            if (d == 0) return false;
            --d;
            node = path_node_[static_cast<std::size_t>(d)];
            pos = path_pos_[static_cast<std::size_t>(d)] + 1;
            if (pos <= nw(node, 3)) {
                // Down to that entry's leftmost leaf.
                int child = entry_value(node, pos);
                while (nw(child, 2) != 1) child = entry_value(child, 1);
                node = child;
                pos = 1;
                if (nw(node, 3) >= 1) break;
            }
        }
        next_key = entry_key(node, pos);
        next_value = entry_value(node, pos);
        return true;
    }

    // Insert KEY with VALUE (the key is not in the tree).
    void insert(int key, int v) {
        search(key);
        while (nw(leaf(), 3) >= kMaxEntries) {
            split(depth_ - 1);
            search(key);
        }
        const int node = leaf();
        const int pos = leaf_pos();
        const int count = nw(node, 3);
        for (int i = count; i > pos; --i) {
            entry_key(node, i + 1) = entry_key(node, i);
            entry_value(node, i + 1) = entry_value(node, i);
        }
        entry_key(node, pos + 1) = key;
        entry_value(node, pos + 1) = v;
        nw(node, 3) = count + 1;
    }

    // Remove the key found by the last search.
    void remove() {
        if (!found_) return;
        remove_at(depth_ - 1);
        found_ = false;
    }

private:
    std::int32_t& at(int off) { return W(b_, anchor_ + off); }
    std::int32_t& hdr(int w) { return at(kHeaderOffset + w); }
    std::int32_t& nw(int node, int w) { return at(node + w); }
    std::int32_t& top() { return W(b_, anchor_ + 2); }
    std::int32_t& released() { return W(b_, anchor_ + 1); }
    int root() { return hdr(5); }
    std::int32_t& entry_key(int node, int i) { return nw(node, 2 + 2 * i); }
    std::int32_t& entry_value(int node, int i) { return nw(node, 3 + 2 * i); }
    int leaf() { return path_node_[static_cast<std::size_t>(depth_ - 1)]; }
    int leaf_pos() { return path_pos_[static_cast<std::size_t>(depth_ - 1)]; }

    int take_node() {
        int n;
        if (released() != 0) {
            n = released();
            released() = nw(n, 1);
        } else {
            top() -= kNodeWords;
            n = top() + 1;
        }
        for (int w = 0; w < kNodeWords; ++w) nw(n, w) = 0;
        // Join the ring at its end.
        const int last = hdr(1);
        nw(n, 0) = kHeaderOffset;
        nw(n, 1) = last;
        if (last == kHeaderOffset) {
            hdr(0) = n;
        } else {
            nw(last, 0) = n;
        }
        hdr(1) = n;
        return n;
    }

    void release_node(int n) {
        const int next = nw(n, 0), prev = nw(n, 1);
        if (prev == kHeaderOffset) hdr(0) = next; else nw(prev, 0) = next;
        if (next == kHeaderOffset) hdr(1) = prev; else nw(next, 1) = prev;
        nw(n, 1) = released();
        released() = n;
    }

    void copy_entries(int from, int first, int count, int to) {
        for (int i = 0; i < count; ++i) {
            entry_key(to, i + 1) = entry_key(from, first + i);
            entry_value(to, i + 1) = entry_value(from, first + i);
        }
        nw(to, 3) = count;
    }

    // Split the full node at path depth D.
    void split(int d) {
        const int node = path_node_[static_cast<std::size_t>(d)];
        const int half = kMaxEntries / 2;
        const int level = nw(node, 2);
        if (d == 0) {
            // The root stays where it is and gets two new halves.
            const int a = take_node();
            const int b = take_node();
            nw(a, 2) = level;
            nw(b, 2) = level;
            copy_entries(node, 1, half, a);
            copy_entries(node, half + 1, kMaxEntries - half, b);
            nw(node, 2) = level + 1;
            nw(node, 3) = 2;
            entry_key(node, 1) = -1;
            entry_value(node, 1) = a;
            entry_key(node, 2) = entry_key(b, 1);
            entry_value(node, 2) = b;
            return;
        }
        const int n = take_node();
        nw(n, 2) = level;
        copy_entries(node, half + 1, kMaxEntries - half, n);
        nw(node, 3) = half;
        const int parent = path_node_[static_cast<std::size_t>(d - 1)];
        const int ppos = path_pos_[static_cast<std::size_t>(d - 1)];
        const int pcount = nw(parent, 3);
        for (int i = pcount; i > ppos; --i) {
            entry_key(parent, i + 1) = entry_key(parent, i);
            entry_value(parent, i + 1) = entry_value(parent, i);
        }
        entry_key(parent, ppos + 1) = entry_key(n, 1);
        entry_value(parent, ppos + 1) = n;
        nw(parent, 3) = pcount + 1;
        if (pcount + 1 >= kMaxEntries) split(d - 1);
    }

    // Remove entry path_pos_[d] of node path_node_[d].
    void remove_at(int d) {
        const int node = path_node_[static_cast<std::size_t>(d)];
        const int pos = path_pos_[static_cast<std::size_t>(d)];
        const int count = nw(node, 3);
        const bool inner = nw(node, 2) != 1;
        if (inner && pos == 1 && count > 1) {
            // Keep the first key, drop the first child.
            entry_value(node, 1) = entry_value(node, 2);
            for (int i = 2; i < count; ++i) {
                entry_key(node, i) = entry_key(node, i + 1);
                entry_value(node, i) = entry_value(node, i + 1);
            }
        } else {
            for (int i = pos; i < count; ++i) {
                entry_key(node, i) = entry_key(node, i + 1);
                entry_value(node, i) = entry_value(node, i + 1);
            }
        }
        nw(node, 3) = count - 1;
        if (count - 1 > 0) {
            if (pos == 1 && !inner) {
                // The node's new first key goes up while its entry is first.
                const int k = entry_key(node, 1);
                for (int up = d - 1; up >= 0; --up) {
                    const int p = path_pos_[static_cast<std::size_t>(up)];
                    entry_key(path_node_[static_cast<std::size_t>(up)], p) = k;
                    if (p != 1) break;
                }
            }
            return;
        }
        if (d == 0) {
            nw(node, 2) = 1;  // an emptied root becomes an empty leaf
            return;
        }
        release_node(node);
        remove_at(d - 1);
    }

    BlockHandle b_;
    int anchor_;
    std::array<int, kMaxLevels> path_node_{};
    std::array<int, kMaxLevels> path_pos_{};
    int depth_ = 0;
    bool found_ = false;
};

void lay_out_block(BlockHandle b, int size) {
    W(b, 2) = 9;
    W(b, 3) = size;
    W(b, 5) = 0;
    W(b, 7) = 0;
    W(b, size - 1) = size - 4;  // the directory base: the anchor's position
    W(b, size) = kMarker;
    Directory(b).init();
    W(b, 4) = size - kNewBlockOverhead;
    W(b, 9) = size - kNewBlockOverhead;
}

// The blocks of the buffer of PRIMARY, in chain order.
std::vector<BlockHandle> chain_of(BlockHandle primary) {
    std::vector<BlockHandle> out;
    for (BlockHandle b = primary; b != 0; b = W(b, 7)) out.push_back(b);
    return out;
}

// Every block of every buffer: primaries from the list head, each followed
// by its extensions.
std::vector<BlockHandle> all_blocks() {
    std::vector<BlockHandle> out;
    for (BlockHandle p = graphics_state().list_head; p != 0; p = W(p, 1)) {
        for (BlockHandle b : chain_of(p)) out.push_back(b);
    }
    return out;
}

BlockHandle BUFEXT(BlockHandle current, int size) {
    BlockHandle z = current;
    while (W(z, 7) != 0) z = W(z, 7);
    const BlockHandle nb = traw_alloc(size);
    if (nb == 0) ERRHND(194, 0);
    W(z, 7) = nb;
    W(nb, 1) = primary_of(z);
    W(nb, 6) = W(z, 6) <= 0 ? 1 : W(z, 6) + 1;
    W(nb, 8) = W(z, 8);
    lay_out_block(nb, size);
    return nb;
}

void save_routing() {
    GraphicsState& s = graphics_state();
    s.saved_routing = {s.route_pick_only, s.route_pick_and_device, s.route_device};
}

void restore_routing() {
    GraphicsState& s = graphics_state();
    s.route_pick_only = s.saved_routing[0];
    s.route_pick_and_device = s.saved_routing[1];
    s.route_device = s.saved_routing[2];
}

void route_for_slot() {
    GraphicsState& s = graphics_state();
    if (slot_storage_mode() == kStorePickService) {
        s.route_pick_only = true;
        s.route_pick_and_device = false;
    }
}

// Tell the device of a record (and the pick service) that it changes (0),
// is about to move (1) or has moved (2); a negative mode restores the
// routing saved by the call before.
void BUFNTF(BlockHandle b, int position, int mode, int flags) {
    GraphicsState& s = graphics_state();
    // Kept from the call that switched (flags bit 0) to the call that
    // switches back (flags bit 1): the record is moved in between.
    int& remembered = s.notify_remembered_device;
    if ((flags & 1) != 0) {
        remembered = s.current_slot > 0 ? s.current_device : -1;
        const int slot = ((W(b, position + 1) >> 28) & 3) + 1;
        const int k = s.slot_driver[static_cast<std::size_t>(slot - 1)];
        if (k != 0) {
            s.current_slot = slot;
            s.current_driver = k;
            s.current_device = s.type_codes[static_cast<std::size_t>(k - 1)];
        }
    }
    if (mode < 0) {
        restore_routing();
        return;
    }
    save_routing();
    route_for_slot();
    s.ctl.answer = b;
    s.ctl.arg(1) = mode;
    s.ctl.arg(2) = b;
    s.ctl.arg(3) = position;
    SNDCTL(4, kCtlRecordMoved);
    if ((flags & 2) != 0) {
        if (remembered < 0) {
            CURDEV(-1);
        } else {
            CURDEV(remembered);
        }
    }
}

struct Space {
    int usable = 0;
    bool may_extend = false;
};

// Choose the block for a new picture.
Space BUFSPC() {
    GraphicsState& s = graphics_state();
    const BlockHandle primary = primary_of(s.current_block);
    const int max_ext = -W(primary, 6);
    BlockHandle best = 0;
    int best_room = 0;
    int last_seq = 0;
    for (BlockHandle b : chain_of(primary)) {
        int f = W(b, W(b, 2));
        const int reclaimable = W(b, 5);
        if (f < reclaimable) {
            BUFCMP(b);
            f += reclaimable;
        }
        check_marker(b);
        const int room = f - Directory(b).reserve();
        if (best == 0 || room > best_room) {
            best = b;
            best_room = room;
        }
        if (b != primary) last_seq = W(b, 6);
    }
    if (best != s.current_block) s.current_block = best;
    return Space{best_room, last_seq < max_ext};
}

}  // namespace

// --- blocks ---

BlockHandle make_buffer_block(int words, int extension_words, int max_extensions, BlockHandle previous) {
    const BlockHandle b = traw_alloc(words);
    if (b == 0) return 0;
    W(b, 1) = previous;
    W(b, 6) = -max_extensions;
    W(b, 8) = extension_words;
    lay_out_block(b, words);
    return b;
}

void free_all_buffers() {
    GraphicsState& s = graphics_state();
    BlockHandle p = s.list_head;
    while (p != 0) {
        const BlockHandle prev = W(p, 1);
        BlockHandle e = W(p, 7);
        while (e != 0) {
            const BlockHandle next = W(e, 7);
            traw_free(e);
            e = next;
        }
        traw_free(p);
        p = prev;
    }
    s.list_head = 0;
    s.current_block = 0;
    s.picture_windows.clear();
}

FoundRecord BUFFND(int slot, int picture, BlockHandle current) {
    const int key = key_of(slot, picture);
    std::vector<BlockHandle> order = all_blocks();
    if (current != 0) {
        std::erase(order, current);
        order.push_back(current);
    }
    for (BlockHandle b : order) {
        check_marker(b);
        Directory dir(b);
        if (dir.search(key)) return FoundRecord{b, dir.value()};
    }
    return {};
}

void BUFCMP(BlockHandle b) {
    GraphicsState& s = graphics_state();
    const int reclaimable = W(b, 5);
    if (reclaimable == 0) return;
    check_marker(b);
    const std::array<bool, 3> routing = {s.route_pick_only, s.route_pick_and_device, s.route_device};
    const int end = W(b, 2);
    const int free_words = W(b, end);
    int q = 9;
    while (q < end && W(b, q + 1) != 0) q += W(b, q);
    int t = q, reclaimed = 0;
    while (q < end) {
        const int len = W(b, q);
        if (len < 2) ERRHND(194, W(b, block_size(b) - 1));
        const int mark = W(b, q + 1);
        if (mark == 0) {
            reclaimed += len;
        } else {
            BUFNTF(b, q, 1, 1);
            std::span<std::int32_t> words = graphics_state().heap.block(b);
            std::copy(words.begin() + (q - 1), words.begin() + (q - 1 + len), words.begin() + (t - 1));
            Directory dir(b);
            if (dir.search(mark & kKeyMask)) dir.set_value(t);
            BUFNTF(b, t, 2, 2);
            t += len;
        }
        q += len;
    }
    W(b, 5) = 0;
    W(b, 2) = t;
    W(b, t) = free_words + reclaimed;
    s.route_pick_only = routing[0];
    s.route_pick_and_device = routing[1];
    s.route_device = routing[2];
}

// --- the operations of the storage switch ---

void BUFBEG(int picture) {
    GraphicsState& s = graphics_state();
    const int slot = s.current_slot;
    const FoundRecord old = BUFFND(slot, picture, s.current_block);
    if (old.position != 0) {
        ERRHND(102, picture);
        BUFDEL(picture);
    }
    if (s.current_block == 0) return;
    Space space = BUFSPC();
    while (space.usable < 10) {
        if (!space.may_extend) {
            ERRHND(13, picture);
            return;
        }
        s.current_block = BUFEXT(s.current_block, W(s.current_block, 8));
        space = BUFSPC();
    }
    const BlockHandle b = s.current_block;
    const int p = W(b, 2);
    const int f = W(b, p);
    W(b, p + 1) = ((slot + 3) << 28) + picture;
    Directory dir(b);
    const int top_before = dir.node_top();
    dir.insert(key_of(slot, picture), p);
    const int taken = top_before - dir.node_top();
    W(b, p) = f - taken;
    W(b, 4) -= taken;
    s.open_record = p;
    s.picture_windows[key_of(slot, picture)] = s.slot_window[static_cast<std::size_t>(slot - 1)];
    s.ctl.answer = b;
    s.ctl.arg(1) = W(b, p);
    s.ctl.arg(2) = 2;
    s.ctl.arg(3) = 2;
    s.ctl.arg(4) = b;
    s.ctl.arg(5) = p;
    if (slot_storage_mode() == kStorePickService) route_for_slot();
}

void BUFEND() {
    GraphicsState& s = graphics_state();
    const int p = s.open_record;
    if (p == 0) return;
    const BlockHandle b = s.current_block;
    int used = s.ctl.answer;
    if (used == 0) used = 2;
    const int f = W(b, p);
    if (used > f) used = f;
    W(b, 2) = p + used;
    W(b, p + used) = f - used;
    W(b, p) = used;
    W(b, 4) = std::min(W(b, 4), f - used);
    s.open_record = 0;
    s.route_pick_only = false;
    s.route_pick_and_device = false;
}

int BUFOVF() {
    GraphicsState& s = graphics_state();
    const BlockHandle old = s.current_block;
    const int p = s.open_record;
    if (old == 0 || p == 0) return -1;
    const int room = W(old, p);
    const int mark = W(old, p + 1);
    const BlockHandle primary = primary_of(old);
    BlockHandle last = primary;
    while (W(last, 7) != 0) last = W(last, 7);
    const int extensions = last == primary ? 0 : W(last, 6);
    if (extensions >= -W(primary, 6)) return -1;
    // The new block first: the open record stays where it is until it has
    // been copied into a block that can hold it.
    const BlockHandle nb = BUFEXT(old, W(last, 8));
    const int np = W(nb, 2);
    const int nf = W(nb, np);
    if (nf <= room) return -1;
    W(nb, np + 1) = mark;
    Directory ndir(nb);
    const int top_before = ndir.node_top();
    ndir.insert(mark & kKeyMask, np);
    const int taken = top_before - ndir.node_top();
    std::span<std::int32_t> from = s.heap.block(old);
    std::vector<std::int32_t> words(from.begin() + (p + 1), from.begin() + (p + 1 + (room - 2)));
    std::span<std::int32_t> to = s.heap.block(nb);
    std::copy(words.begin(), words.end(), to.begin() + (np + 1));
    W(nb, np) = nf - taken;
    W(nb, 4) -= taken;
    // Only now the old record becomes a hole; the used end is not moved, so
    // its words are free again.
    W(old, p + 1) = 0;
    check_marker(old);
    Directory odir(old);
    if (odir.search(mark & kKeyMask)) odir.remove();
    s.current_block = nb;
    s.open_record = np;
    s.ctl.answer = nb;
    s.ctl.arg(1) = W(nb, np);
    s.ctl.arg(2) = room;
    s.ctl.arg(3) = 2;
    s.ctl.arg(4) = nb;
    s.ctl.arg(5) = np;
    SNDCTL(6, kCtlRegion);
    return 0;
}

void delete_record(BlockHandle b, int position, int slot, int picture) {
    W(b, 5) += W(b, position);
    W(b, position + 1) = 0;
    Directory dir(b);
    if (dir.search(key_of(slot, picture))) dir.remove();
    graphics_state().picture_windows.erase(key_of(slot, picture));
}

void BUFDEL(int picture) {
    GraphicsState& s = graphics_state();
    const int slot = s.current_slot;
    (void)ARGCHK(picture, 1, kMaxPictureNumber);
    const FoundRecord r = BUFFND(slot, picture, 0);
    if (r.position == 0) {
        ERRHND(92, picture);
        return;
    }
    BUFNTF(r.block, r.position, 0, 0);
    s.instr.words[0] = command_word_operand(kClsDeletePicture, picture);
    s.instr.word_count = 1;
    SNDINS();
    BUFNTF(r.block, r.position, -1, 0);
    check_marker(r.block);
    delete_record(r.block, r.position, slot, picture);
}

std::vector<RecordRef> slot_records(int slot) {
    std::vector<RecordRef> out;
    for (BlockHandle b : all_blocks()) {
        check_marker(b);
        Directory dir(b);
        int key = key_of(slot, 0);
        int next_key = 0, value = 0;
        while (dir.next_above(key, next_key, value) && next_key < (slot << 28) && next_key >= key_of(slot, 1)) {
            out.push_back(RecordRef{b, value, next_key & 0x0fffffff});
            key = next_key;
        }
    }
    return out;
}

void BUFCLR(int slot) {
    for (const RecordRef& r : slot_records(slot)) delete_record(r.block, r.position, slot, r.picture);
}

void BUFATR(int picture, int value, int attribute) {
    GraphicsState& s = graphics_state();
    set_argument(1);
    (void)ARGCHK(picture, 1, kMaxPictureNumber);
    set_argument(2);
    (void)ARGCHK(value, 0, attribute == 8 ? 32767 : 1);
    const int mode = slot_storage_mode();
    bool changed_routing = false;
    if (mode != kStoreByDevice) {
        FoundRecord r;
        if (picture == s.open_picture && s.open_record != 0 && s.storage_kind == 1) {
            r = FoundRecord{s.current_block, s.open_record};
        } else {
            r = BUFFND(s.current_slot, picture, 0);
            if (r.position == 0) {
                ERRHND(92, picture);
                return;
            }
        }
        if (attribute == 1 || attribute == 2) {
            const std::int32_t bit = static_cast<std::int32_t>(1u << (attribute + 29));
            std::int32_t& mark = W(r.block, r.position + 1);
            mark = value == 1 ? (mark | bit) : (mark & ~bit);
            if (mode == kStorePickService && picture == s.open_picture && attribute == 1) {
                s.route_pick_and_device = value == 1;
            }
        }
        BUFNTF(r.block, r.position, 0, 0);
        changed_routing = true;
    }
    if (attribute == 8) {
        s.instr.words[0] = command_word_operand(kClsPriority, picture);
        s.instr.words[1] = value;
    } else {
        s.instr.words[0] = command_word_operand(kClsHighlight, picture);
        s.instr.words[1] = attribute + 256 * value * attribute;
    }
    s.instr.word_count = 2;
    SNDINS();
    if (mode == kStoreByDevice) {
        s.ctl.answer = 0;
        SNDCTL(1, kCtlStatus);
        if (s.ctl.answer != 0) ERRHND(s.ctl.answer, picture);
    }
    if (changed_routing) restore_routing();
}

}  // namespace brx::graphics
