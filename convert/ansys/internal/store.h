// The in-memory ANSYS model store that both directions share: real-constant
// sets and beam sections, materials and material pairs, nodes, elements,
// components, and the load families (constraints, nodal loads, beam and
// surface loads, accelerations, local coordinate systems).
//
// What holds:
//  - records are kept in the order they were first put and are never removed
//    singly; indexes stay valid while the store grows;
//  - every lookup by number is by hash (nodes, elements, loads, sets), so a
//    model of a million nodes is stored in linear time;
//  - a record keeps what the file gave it: values lists are as long as the
//    file's set, copies out are bounded by the receiver;
//  - the store lives for one READ ANSYS or WRITE ANSYS command (clear());
//  - the node and element arrays of a large model lie in blocks of whole
//    2 MB pages (BlockMemory): a million-node model is stored without a
//    million page faults;
//  - nodes and elements are kept packed (NodeArray, ElementArray) and read
//    back as values exactly as they were put: a model of a million 4-node
//    shells takes some 65 MB.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/ansys/internal/loadstate.h"

namespace brx::ansys {

// Room for the large arrays of the store: blocks of BYTES from the system
// in whole 2 MB pages marked for huge pages when they are that large,
// else from the ordinary heap. Never null; throws std::bad_alloc.
void* block_allocate(std::size_t bytes);
void block_free(void* p, std::size_t bytes) noexcept;
// The whole pages of the first FRONT bytes of the block P of BYTES given
// back to the system (they read as zeros afterwards); nothing for a block
// from the ordinary heap.
void block_release_front(void* p, std::size_t bytes, std::size_t front) noexcept;

template <class T>
struct BlockMemory {
    using value_type = T;
    BlockMemory() = default;
    template <class U>
    BlockMemory(const BlockMemory<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(block_allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { block_free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockMemory<U>&) const noexcept {
        return true;
    }
};

// Statuses of the store routines.
inline constexpr int kStoreDone = 0;
inline constexpr int kStoreAbsent = 1;  // get: no record with that key

// RealSet::written of a set whose record cannot be written (reported once).
inline constexpr int kNotWritten = -1;

struct RealSet {
    int number = 0;
    int written = 0;      // number of the interface record written for it (reader); kNotWritten
    std::string name;     // beam section name
    std::string offkind;  // SECOFFSET location
    std::string subtype;  // SECTYPE subtype as given (RECT, CSOLID are kept as QUAD and CTUBE)
    std::vector<double> values;
    int kind = 0;      // 0 real set, 510 beam set, 500..505 section shapes, -1 R command
    int classkey = 0;  // 23 beam section, 24 shell section, -1 R command set; writer: 600/620/element type
    std::array<double, 3> offsets{};
    // A shell section's layers: thickness, material, angle, as SECDATA or
    // SECBLOCK give them (its value is the sum of their thicknesses).
    std::vector<std::array<double, 3>> layers;
    // Why no record could be written for the set (READ ANSYS); empty when
    // none failed.
    std::string lost;
};

struct Material {
    int number = 0;
    int slots = 0;
    std::array<std::string, 14> labels{};
    std::array<std::array<double, 6>, 14> values{};
};

struct MaterialPair {
    int key1 = 0, key2 = 0, value = 0;
};

struct Node {
    int number = 0;
    int kind = 0;  // 0 unused, 1 element node, -1 orientation node only
    std::array<double, 6> xyzrot{};
};

inline constexpr int kMaxElementNodes = 20;

struct Element {
    std::array<int, 11> attr{};  // mat, type, real, secnum, esys, death, solidref, shape, nnodes, exclude, number
    int nnodes = 0;
    std::array<int, kMaxElementNodes> nodes{};
    int number() const { return attr[10]; }
};

// An element read in place, its value not made: its attributes but the
// number (attr[0 .. 9] of the value), the number, the node count, and node
// positions from the first on (at least as many as the count, up to
// kMaxElementNodes; the positions beyond them are zero in the value). It
// refers to what it was read from and is valid while that is unchanged.
struct ElementView {
    std::span<const int, 10> attributes;
    int number = 0;
    int nnodes = 0;
    std::span<const int> nodes;
    int attr(std::size_t k) const { return k == 10 ? number : attributes[k]; }
    int node(std::size_t k) const { return k < nodes.size() ? nodes[k] : 0; }
};

// The view of a whole value.
inline ElementView view_of(const Element& e) {
    return {std::span<const int, 10>(e.attr.data(), 10), e.number(), e.nnodes, e.nodes};
}

// Walks an array whose items are made on reading (NodeArray, ElementArray):
// *it is a value, so a range-for over the array sees copies.
template <class Array, class Item>
class ItemIterator {
public:
    ItemIterator(const Array* a, std::size_t i) : a_(a), i_(i) {}
    Item operator*() const { return (*a_)[i_]; }
    ItemIterator& operator++() {
        ++i_;
        return *this;
    }
    bool operator==(const ItemIterator& o) const { return i_ == o.i_; }
    bool operator!=(const ItemIterator& o) const { return i_ != o.i_; }

private:
    const Array* a_;
    std::size_t i_;
};

// Node or element numbers by position: none held while every number is its
// position plus one (the numbering of most files), an array once one is
// not.
class Numbers {
public:
    int at(std::size_t i) const { return numbers_.empty() ? static_cast<int>(i) + 1 : numbers_[i]; }
    // Every number is its position plus one.
    bool in_order() const { return numbers_.empty(); }
    // The number of position SIZE, the next one.
    void push_back(std::size_t size, int number);
    void set(std::size_t size, std::size_t i, int number);
    void reserve(std::size_t n) {
        if (!numbers_.empty()) numbers_.reserve(n);
    }

private:
    void spell_out(std::size_t size);
    std::vector<int, BlockMemory<int>> numbers_;
};

// The nodes of the store, column by column: number, coordinates and mark in
// arrays of their own (at most 29 bytes a node), the rotations in a table
// beside them for the nodes that have any (bits other than all zero), so
// that a million nodes numbered 1, 2, 3 ... take 25 MB and not 72.
// nodes[i] is the whole node as a value; set() replaces one.
class NodeArray {
public:
    using Xyz = std::array<double, 3>;
    std::size_t size() const { return kinds_.size(); }
    bool empty() const { return kinds_.empty(); }
    void reserve(std::size_t n);
    void push_back(const Node& n);
    void set(std::size_t i, const Node& n);
    // Not after drop_coordinates().
    Node operator[](std::size_t i) const;
    int number(std::size_t i) const { return numbers_.at(i); }
    // The nodes are numbered 1, 2, 3 ... in position order.
    bool numbered_in_order() const { return numbers_.in_order(); }
    // Not after drop_coordinates().
    const Xyz& xyz(std::size_t i) const { return xyz_[i]; }
    // Gives back the memory of the coordinates and rotations once nothing
    // is going to read them (READ ANSYS after the node records of a model
    // without beams); numbers and marks stay.
    void drop_coordinates();
    // The same for the positions below I only, a whole page at a time (the
    // node records are put in position order): xyz() of those positions
    // must not be read again.
    void release_coordinates_below(std::size_t i) noexcept;
    // The rotation angles of node I (THXY, THYZ, THZX); null when they
    // are all 0. Not after drop_coordinates().
    const Xyz* rotation(std::size_t i) const {
        if (rotations_.empty()) return nullptr;
        const auto it = rotations_.find(i);
        return it == rotations_.end() ? nullptr : &it->second;
    }
    // The positions of the nodes that are rotated, in no order.
    std::vector<std::size_t> rotated() const {
        std::vector<std::size_t> out;
        for (const auto& [i, r] : rotations_) out.push_back(i);
        return out;
    }
    int kind(std::size_t i) const { return kinds_[i]; }
    void set_kind(std::size_t i, int k) { kinds_[i] = static_cast<std::int8_t>(k); }
    ItemIterator<NodeArray, Node> begin() const { return {this, 0}; }
    ItemIterator<NodeArray, Node> end() const { return {this, size()}; }

private:
    Numbers numbers_;
    std::vector<Xyz, BlockMemory<Xyz>> xyz_;
    std::vector<std::int8_t, BlockMemory<std::int8_t>> kinds_;
    std::unordered_map<std::size_t, Xyz> rotations_;  // by position
};

// The elements of the store: per element its number, its other ten
// attributes as an entry of a table of the distinct attribute sets (a model
// has few), and its nodes in a pool of node numbers, as many positions as
// it ever used (at most 16 bytes and 4 a node: a 4-node shell numbered
// 1, 2, 3 ... takes 28 bytes and not 128). elements[i] is the whole element as a value, exactly as it was
// put or last set; set() replaces one, update() merges as update_element
// does.
class ElementArray {
public:
    std::size_t size() const { return packed_.size(); }
    bool empty() const { return packed_.empty(); }
    void reserve(std::size_t n) {
        numbers_.reserve(n);
        packed_.reserve(n);
    }
    void push_back(const Element& e);
    void set(std::size_t i, const Element& e);
    Element operator[](std::size_t i) const;
    // Element I read in place: the same attributes, number, count and nodes
    // as operator[] gives, without making the value.
    ElementView view(std::size_t i) const {
        const Packed& p = packed_[i];
        return {attribute_sets_[p.attributes], numbers_.at(i), p.nnodes,
                std::span<const int>(pool_.data() + p.at, p.positions)};
    }
    int number(std::size_t i) const { return numbers_.at(i); }
    ItemIterator<ElementArray, Element> begin() const { return {this, 0}; }
    ItemIterator<ElementArray, Element> end() const { return {this, size()}; }

private:
    using Attributes = std::array<int, 10>;
    struct AttributesHash {
        std::size_t operator()(const Attributes& a) const noexcept;
    };
    struct Packed {
        std::uint32_t attributes = 0;  // entry of attribute_sets_
        std::uint32_t at = 0;          // first node position in pool_
        std::int8_t nnodes = 0;
        std::uint8_t positions = 0;  // node positions held in pool_
    };
    std::uint32_t attributes_of(const Element& e);
    std::uint32_t room(std::size_t positions);

    Numbers numbers_;
    std::vector<Packed, BlockMemory<Packed>> packed_;
    std::vector<int, BlockMemory<int>> pool_;
    std::vector<Attributes> attribute_sets_;
    std::unordered_map<Attributes, std::uint32_t, AttributesHash> attribute_index_;
    std::uint32_t last_attributes_ = 0;
};

struct Component {
    std::string name;
    std::string kind;
    std::vector<int> entries;
    int set = 0;  // WRITE: the working file's set it is written for
};

struct DofLoad {
    int lc = 0, node = 0, maxd = 0;
    std::array<std::array<int, 2>, 6> code{};
    std::array<std::array<double, 4>, 6> value{};
};
// A load's GIVEN bits: bit k - 1 set once label, key or face k was given
// (a value of 0 given is a load too).
struct NodalLoad {
    int lc = 0, node = 0, maxd = 0;
    std::array<std::array<double, 2>, 6> value{};  // real and imaginary part
    std::uint8_t given = 0;
};
struct BeamLoad {
    int lc = 0, elem = 0, maxk = 0;
    std::array<std::array<double, 4>, 5> value{};
    std::array<double, 2> offsets{};
    std::uint8_t given = 0;
};
struct SurfaceLoad {
    int lc = 0, elem = 0, maxk = 0;
    std::array<std::array<double, 4>, 6> value{};
    std::uint8_t given = 0;
};
struct Acceleration {
    int lc = 0, maxk = 0;
    std::array<double, 3> cgloc{};
    std::array<std::array<double, 3>, 4> vec{};
    std::uint8_t given = 0;  // bit 0 CGLOC, bit 1 ACEL, bit 2 DOMEGA
};
struct LocalSystem {
    int number = 0, maxg = 0, second = 0;
    std::array<std::string, 3> labels{};
    std::array<std::array<double, 6>, 3> values{};
};

// The number of bits set in W. The build targets plain x86-64, where
// std::popcount is a call into the compiler's runtime: this is the same
// count in a few word operations, inline (bits summed in pairs, nibbles
// and bytes, the bytes added up by one multiplication).
constexpr int bit_count(std::uint64_t w) {
    w = w - ((w >> 1) & 0x5555555555555555ULL);
    w = (w & 0x3333333333333333ULL) + ((w >> 2) & 0x3333333333333333ULL);
    w = (w + (w >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((w * 0x0101010101010101ULL) >> 56);
}

// Positions 0 .. N-1 of which some are marked, each marked one with its
// rank (1, 2, 3 ... in position order): a bit a position and a count per
// 64, in place of an array of numbers (the internal numbers of the
// translated nodes and elements of a READ). A rank is the count before
// its word plus the count of the word's bits below it; when every
// position is marked (the common model, every node an element node) it is
// the position plus one without a look at the bits.
class Ranks {
public:
    void assign(std::size_t n) {
        bits_.assign((n + 63) / 64, 0);
        before_.assign(bits_.size(), 0);
        size_ = n;
        all_ = false;
    }
    void mark(std::size_t i) { bits_[i >> 6] |= std::uint64_t{1} << (i & 63); }
    // After the marks: the counts before each word.
    void count();
    // Every position is marked (after count()).
    bool all() const { return all_; }
    // The rank of position I (below N); 0 when it is not marked.
    int rank(std::size_t i) const {
        if (all_) return static_cast<int>(i) + 1;
        const std::uint64_t w = bits_[i >> 6], bit = std::uint64_t{1} << (i & 63);
        return (w & bit) == 0 ? 0 : before_[i >> 6] + bit_count(w & (bit - 1)) + 1;
    }

private:
    std::vector<std::uint64_t> bits_;
    std::vector<int> before_;
    std::size_t size_ = 0;
    bool all_ = false;  // every position marked (set by count())
};

// A family keyed by a 64-bit key with its lookup table.
template <class R>
struct Family {
    std::vector<R> records;
    std::unordered_map<std::int64_t, int> index;  // key -> position (from 0)
    int find(std::int64_t key) const {
        auto it = index.find(key);
        return it == index.end() ? -1 : it->second;
    }
    // The record of KEY; FRESH appended under KEY when there is none yet.
    R& find_or_add(std::int64_t key, const R& fresh) {
        auto [it, added] = index.try_emplace(key, static_cast<int>(records.size()));
        if (added) records.push_back(fresh);
        return records[static_cast<std::size_t>(it->second)];
    }
    void clear() {
        records.clear();
        index.clear();
    }
};

inline std::int64_t key2(int a, int b) {
    return (static_cast<std::int64_t>(a) << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(b));
}

class ModelStore {
public:
    // ---- real constants and sections ----
    std::vector<RealSet> sets;
    int current_section = 0;
    int section_records = 0;
    int max_section = 0;
    int max_set = 0;
    int max_values = 6;
    // Appends a set (PRCREC); the release decides whether sections count in
    // the largest value count.
    void put_set(const RealSet& s, double release = 5.5);
    // Finds the set with NUMBER and CLASSKEY; -1 when none.
    int find_set(int number, int classkey) const;
    // Updates the set or appends it (URCREC).
    void update_set(const RealSet& s);
    // FRCREC: the first set equal within TOL (class, kind, values, offsets).
    int find_equal_set(const RealSet& s, double tol) const;

    // ---- materials ----
    std::vector<Material> materials;
    std::vector<MaterialPair> pairs;
    int max_material = 0;
    int find_material(int number) const;
    void update_material(int number, std::string_view label, const std::array<double, 6>& values, int slot);
    void put_material(const Material& m);
    int next_free_material(int number) const;
    int find_pair(int key1, int key2) const;

    // ---- nodes ----
    NodeArray nodes;
    int max_node = 0;
    int find_node(int number) const {
        // Files numbered 1, 2, 3, ... never touch the table.
        if (number >= 1 && number <= static_cast<int>(nodes.size()) &&
            nodes.number(static_cast<std::size_t>(number - 1)) == number)
            return number - 1;
        return find_node_in_table(number);
    }
    void put_node(const Node& n);
    void update_node(const Node& n);
    // Marks node NUMBER with KIND (1 element node, -1 orientation node);
    // kStoreAbsent when there is no such node.
    int mark_node(int number, int kind);

    // ---- elements ----
    ElementArray elements;
    int max_element = 0;
    int last_element = 0;
    int find_element(int number) const;
    // Stores the element under its number, appending it when absent.
    int update_element(const Element& e);
    void put_element(const Element& e);

    // ---- components ----
    std::vector<Component> components;

    // ---- point masses (reader): MASS21 elements of the E command ----
    struct PointMass {
        int node = 0;
        int itype = 0;  // its element type number (the key options of MASS21)
        int set = 0;    // its real-constant set
        std::vector<double> masses;  // the six values of its real-constant set
    };
    std::vector<PointMass> point_masses;

    // ---- loads: as the file gives them, and the load cases made of them ----
    LoadState load_state;
    Family<DofLoad> dofs;
    Family<NodalLoad> forces;
    Family<BeamLoad> beam_loads;
    Family<SurfaceLoad> surface_loads;
    Family<Acceleration> accelerations;
    Family<LocalSystem> locals;
    void clear_loads();

    void clear();

private:
    int find_node_in_table(int number) const;
    std::unordered_map<int, int> node_index_;
    std::unordered_map<int, int> element_index_;
    std::unordered_map<std::int64_t, int> set_index_;
    int last_set_ = -1;
    int last_material_ = -1;
};

}  // namespace brx::ansys
