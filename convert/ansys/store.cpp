// The model store's routines: append, update and find by number. Sets are
// found by (number, class key), materials by number, nodes and elements by
// number through hash tables beside the record arrays, so that indexes and
// numbers stay consistent while the arrays grow.
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "convert/ansys/internal/store.h"
#include "platform/shell.h"

namespace brx::ansys {

namespace {

// Blocks of this size and more come from the system in whole huge pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = 2 * kHugePage;

std::size_t whole_pages(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// A thread that makes the pages of a large block present ahead of the
// parse that fills it: MADV_POPULATE_WRITE brings missing pages in as
// zeros and leaves present ones as they are, writing nothing, so it may
// run while the block is filled. A fresh page costs a fault and its
// clearing, which the parse would otherwise wait for at every page. The
// thread is stopped and joined before its block is given back.
class BlockWarmer {
public:
    BlockWarmer(char* p, std::size_t bytes)
        : thread_(start_helper_thread([p, bytes](const std::stop_token& stop) {
              constexpr std::size_t kStep = std::size_t{4} << 20;
              for (std::size_t at = 0; at < bytes && !stop.stop_requested(); at += kStep)
                  if (madvise(p + at, std::min(kStep, bytes - at), MADV_POPULATE_WRITE) != 0) return;
          })) {}

private:
    std::jthread thread_;
};

struct Warmers {
    std::mutex mutex;
    std::map<void*, std::unique_ptr<BlockWarmer>> by_block;
};

Warmers& warmers() {
    static Warmers w;
    return w;
}

// A help, not a need: where the system gives no thread the pages come as
// they are first written.
void warm(void* p, std::size_t bytes) {
    try {
        auto warmer = std::make_unique<BlockWarmer>(static_cast<char*>(p), bytes);
        Warmers& w = warmers();
        const std::lock_guard lock(w.mutex);
        w.by_block[p] = std::move(warmer);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
}

void stop_warming(void* p) {
    std::unique_ptr<BlockWarmer> warmer;
    {
        Warmers& w = warmers();
        const std::lock_guard lock(w.mutex);
        const auto it = w.by_block.find(p);
        if (it == w.by_block.end()) return;
        warmer = std::move(it->second);
        w.by_block.erase(it);
    }
    warmer.reset();  // joined here, outside the lock
}

}  // namespace

void* block_allocate(std::size_t bytes) {
    if (bytes < kLargeBlock) {
        void* p = std::malloc(bytes == 0 ? 1 : bytes);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    const std::size_t size = whole_pages(bytes);
    // Mapped with a page of slack so that the block can start on a huge
    // page boundary; the slack is given back at once.
    void* m = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    const auto base = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t start = (base + kHugePage - 1) & ~(kHugePage - 1);
    if (start > base) (void)munmap(m, start - base);
    if (start + size < base + size + kHugePage)
        (void)munmap(reinterpret_cast<void*>(start + size), base + size + kHugePage - (start + size));
    void* p = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
    (void)madvise(p, size, MADV_HUGEPAGE);
#endif
    warm(p, size);
    return p;
}

void block_free(void* p, std::size_t bytes) noexcept {
    if (p == nullptr) return;
    if (bytes < kLargeBlock) {
        std::free(p);
        return;
    }
    stop_warming(p);
    (void)munmap(p, whole_pages(bytes));
}

void Numbers::spell_out(std::size_t size) {
    numbers_.reserve(size + size / 2 + 16);
    for (std::size_t i = 0; i < size; ++i) numbers_.push_back(static_cast<int>(i) + 1);
}

void Numbers::push_back(std::size_t size, int number) {
    if (numbers_.empty()) {
        if (number >= 1 && static_cast<std::size_t>(number) == size + 1) return;
        spell_out(size);
    }
    numbers_.push_back(number);
}

void Numbers::set(std::size_t size, std::size_t i, int number) {
    if (numbers_.empty()) {
        if (number >= 1 && static_cast<std::size_t>(number) == i + 1) return;
        spell_out(size);
    }
    numbers_[i] = number;
}

void Ranks::count() {
    int c = 0;
    for (std::size_t k = 0; k < bits_.size(); ++k) {
        before_[k] = c;
        c += bit_count(bits_[k]);
    }
    all_ = static_cast<std::size_t>(c) == size_;
}

void NodeArray::reserve(std::size_t n) {
    numbers_.reserve(n);
    xyz_.reserve(n);
    kinds_.reserve(n);
}

namespace {
bool all_zero_bits(double a, double b, double c) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    return (bits(a) | bits(b) | bits(c)) == 0;
}
}  // namespace

void NodeArray::push_back(const Node& n) {
    numbers_.push_back(size(), n.number);
    xyz_.push_back({n.xyzrot[0], n.xyzrot[1], n.xyzrot[2]});
    kinds_.push_back(static_cast<std::int8_t>(n.kind));
    if (!all_zero_bits(n.xyzrot[3], n.xyzrot[4], n.xyzrot[5]))
        rotations_[size() - 1] = {n.xyzrot[3], n.xyzrot[4], n.xyzrot[5]};
}

void NodeArray::release_coordinates_below(std::size_t i) noexcept {
    block_release_front(xyz_.data(), xyz_.capacity() * sizeof(Xyz), std::min(i, xyz_.size()) * sizeof(Xyz));
}

void NodeArray::drop_coordinates() {
    decltype(xyz_)().swap(xyz_);
    decltype(rotations_)().swap(rotations_);
}

void NodeArray::set(std::size_t i, const Node& n) {
    numbers_.set(size(), i, n.number);
    xyz_[i] = {n.xyzrot[0], n.xyzrot[1], n.xyzrot[2]};
    kinds_[i] = static_cast<std::int8_t>(n.kind);
    if (all_zero_bits(n.xyzrot[3], n.xyzrot[4], n.xyzrot[5]))
        rotations_.erase(i);
    else
        rotations_[i] = {n.xyzrot[3], n.xyzrot[4], n.xyzrot[5]};
}

Node NodeArray::operator[](std::size_t i) const {
    Node n;
    n.number = numbers_.at(i);
    n.kind = kinds_[i];
    const Xyz& x = xyz_[i];
    n.xyzrot = {x[0], x[1], x[2], 0, 0, 0};
    if (!rotations_.empty())
        if (const auto it = rotations_.find(i); it != rotations_.end())
            for (std::size_t k = 0; k < 3; ++k) n.xyzrot[3 + k] = it->second[k];
    return n;
}

std::size_t ElementArray::AttributesHash::operator()(const Attributes& a) const noexcept {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (const int v : a) h = (h ^ static_cast<std::uint32_t>(v)) * 0x100000001b3ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

std::uint32_t ElementArray::attributes_of(const Element& e) {
    if (!attribute_sets_.empty()) {
        const Attributes& last = attribute_sets_[last_attributes_];
        bool same = true;
        for (std::size_t k = 0; k < last.size(); ++k) same = same && last[k] == e.attr[k];
        if (same) return last_attributes_;
    }
    Attributes a;
    std::copy_n(e.attr.begin(), a.size(), a.begin());
    const auto [it, added] = attribute_index_.try_emplace(a, static_cast<std::uint32_t>(attribute_sets_.size()));
    if (added) attribute_sets_.push_back(a);
    last_attributes_ = it->second;
    return it->second;
}

namespace {
// The node positions an element holds: its node count, and further up to
// its last node number that is not zero (an element whose count was
// lowered keeps the nodes beyond it, as the positions of a full array do).
std::size_t positions_of(const Element& e) {
    std::size_t n = static_cast<std::size_t>(std::clamp(e.nnodes, 0, kMaxElementNodes));
    // Mostly nothing beyond the count: one pass that the compiler makes a
    // few word operations.
    int beyond = 0;
    for (std::size_t k = n; k < e.nodes.size(); ++k) beyond |= e.nodes[k];
    if (beyond == 0) return n;
    for (std::size_t k = e.nodes.size(); k > n; --k)
        if (e.nodes[k - 1] != 0) return k;
    return n;
}
}  // namespace

// POSITIONS fresh node positions at the end of the pool: the first of them.
// Room is made ahead for as many more elements as are reserved, each of
// this size, so that the pool of a block of like elements grows once.
std::uint32_t ElementArray::room(std::size_t positions) {
    const std::size_t at = pool_.size();
    if (at + positions > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    if (at + positions > pool_.capacity()) {
        const std::size_t ahead = packed_.capacity() > packed_.size() ? packed_.capacity() - packed_.size() : 0;
        pool_.reserve(std::max(at + positions + ahead * positions, 2 * pool_.capacity()));
    }
    pool_.resize(at + positions, 0);
    return static_cast<std::uint32_t>(at);
}

void ElementArray::push_back(const Element& e) {
    Packed p;
    numbers_.push_back(size(), e.number());
    p.attributes = attributes_of(e);
    const std::size_t positions = positions_of(e);
    p.at = room(positions);
    p.nnodes = static_cast<std::int8_t>(e.nnodes);
    p.positions = static_cast<std::uint8_t>(positions);
    std::copy_n(e.nodes.begin(), positions, pool_.begin() + p.at);
    packed_.push_back(p);
}

void ElementArray::set(std::size_t i, const Element& e) {
    Packed& p = packed_[i];
    const std::size_t positions = positions_of(e);
    if (positions > p.positions) {
        p.at = room(positions);
        p.positions = static_cast<std::uint8_t>(positions);
    }
    numbers_.set(size(), i, e.number());
    p.attributes = attributes_of(e);
    p.nnodes = static_cast<std::int8_t>(e.nnodes);
    std::copy_n(e.nodes.begin(), p.positions, pool_.begin() + p.at);
}

Element ElementArray::operator[](std::size_t i) const {
    const Packed& p = packed_[i];
    Element e;
    const Attributes& a = attribute_sets_[p.attributes];
    std::copy(a.begin(), a.end(), e.attr.begin());
    e.attr[10] = numbers_.at(i);
    e.nnodes = p.nnodes;
    std::copy_n(pool_.begin() + p.at, p.positions, e.nodes.begin());
    return e;
}

void block_release_front(void* p, std::size_t bytes, std::size_t front) noexcept {
    if (p == nullptr || bytes < kLargeBlock) return;
    const std::size_t whole = std::min(front, bytes) / kHugePage * kHugePage;
    if (whole == 0) return;
    // The thread that makes the block's pages present would bring them back.
    stop_warming(p);
    (void)madvise(p, whole, MADV_DONTNEED);
}

void ModelStore::put_set(const RealSet& s, double release) {
    if (s.kind == 0 || s.kind == 510) {
        max_set = std::max(max_set, s.number);
    } else {
        ++section_records;
        max_section = std::max(max_section, s.number);
    }
    if (release < 5.5 || s.kind == 0 || s.kind == 510)
        max_values = std::max(max_values, std::max(static_cast<int>(s.values.size()), 6));
    sets.push_back(s);
    sets.back().written = 0;
    last_set_ = static_cast<int>(sets.size()) - 1;
    set_index_.try_emplace(key2(s.number, s.classkey), last_set_);
}

int ModelStore::find_set(int number, int classkey) const {
    if (last_set_ >= 0 && last_set_ < static_cast<int>(sets.size()) &&
        sets[static_cast<std::size_t>(last_set_)].number == number &&
        sets[static_cast<std::size_t>(last_set_)].classkey == classkey)
        return last_set_;
    auto it = set_index_.find(key2(number, classkey));
    return it == set_index_.end() ? -1 : it->second;
}

void ModelStore::update_set(const RealSet& s) {
    const int i = find_set(s.number, s.classkey);
    if (i < 0) {
        put_set(s);
        return;
    }
    RealSet& r = sets[static_cast<std::size_t>(i)];
    if (!s.values.empty()) r.values = s.values;
    if (!s.offkind.empty()) {
        r.offkind = s.offkind;
        r.offsets = s.offsets;
    }
    if (!s.name.empty()) r.name = s.name;
    if (s.kind > 0) r.kind = s.kind;
    if (s.classkey >= 1) r.classkey = s.classkey;
    last_set_ = i;
}

int ModelStore::find_equal_set(const RealSet& s, double tol) const {
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const RealSet& r = sets[i];
        if (r.classkey != s.classkey || r.kind != s.kind || r.values.size() != s.values.size()) continue;
        bool equal = true;
        for (std::size_t k = 0; k < r.values.size() && equal; ++k) equal = std::fabs(r.values[k] - s.values[k]) <= tol;
        for (std::size_t k = 0; k < 3 && equal; ++k) equal = std::fabs(r.offsets[k] - s.offsets[k]) <= tol;
        if (equal) return static_cast<int>(i);
    }
    return -1;
}

int ModelStore::find_material(int number) const {
    if (last_material_ >= 0 && last_material_ < static_cast<int>(materials.size()) &&
        materials[static_cast<std::size_t>(last_material_)].number == number)
        return last_material_;
    for (std::size_t i = 0; i < materials.size(); ++i)
        if (materials[i].number == number) return static_cast<int>(i);
    return -1;
}

void ModelStore::update_material(int number, std::string_view label, const std::array<double, 6>& values, int slot) {
    int i = find_material(number);
    if (i < 0) {
        Material m;
        m.number = number;
        materials.push_back(m);
        max_material = std::max(max_material, number);
        i = static_cast<int>(materials.size()) - 1;
    }
    Material& m = materials[static_cast<std::size_t>(i)];
    m.slots = std::max(m.slots, slot);
    m.labels[static_cast<std::size_t>(slot - 1)] = std::string(label);
    m.values[static_cast<std::size_t>(slot - 1)] = values;
    last_material_ = i;
}

void ModelStore::put_material(const Material& m) {
    materials.push_back(m);
    max_material = std::max(max_material, m.number);
    last_material_ = static_cast<int>(materials.size()) - 1;
}

int ModelStore::next_free_material(int number) const {
    int k = number + 1;
    while (find_material(k) >= 0) ++k;
    return k;
}

int ModelStore::find_pair(int k1, int k2) const {
    for (const MaterialPair& p : pairs)
        if (p.key1 == k1 && p.key2 == k2) return p.value;
    return -1;
}

int ModelStore::find_node_in_table(int number) const {
    auto it = node_index_.find(number);
    return it == node_index_.end() ? -1 : it->second;
}

void ModelStore::put_node(const Node& n) {
    max_node = std::max(max_node, n.number);
    Node s = n;
    s.kind = 0;
    nodes.push_back(s);
    // A node at the position of its number is found without the table.
    if (n.number != static_cast<int>(nodes.size()))
        node_index_.try_emplace(n.number, static_cast<int>(nodes.size()) - 1);
}

void ModelStore::update_node(const Node& n) {
    const int i = find_node(n.number);
    if (i < 0) {
        put_node(n);
        return;
    }
    Node s = n;
    s.kind = 0;
    nodes.set(static_cast<std::size_t>(i), s);
}

int ModelStore::mark_node(int number, int kind) {
    const int i = find_node(number);
    if (i < 0) return kStoreAbsent;
    if (nodes.kind(static_cast<std::size_t>(i)) != 1) nodes.set_kind(static_cast<std::size_t>(i), kind);
    return kStoreDone;
}

int ModelStore::find_element(int number) const {
    if (number >= 1 && number <= static_cast<int>(elements.size()) &&
        elements.number(static_cast<std::size_t>(number - 1)) == number)
        return number - 1;
    auto it = element_index_.find(number);
    return it == element_index_.end() ? -1 : it->second;
}

void ModelStore::put_element(const Element& e) {
    max_element = std::max(max_element, e.number());
    elements.push_back(e);
    if (e.number() != static_cast<int>(elements.size()))
        element_index_.try_emplace(e.number(), static_cast<int>(elements.size()) - 1);
    last_element = e.number();
}

int ModelStore::update_element(const Element& e) {
    const int i = find_element(e.number());
    if (i < 0) {
        put_element(e);
        return static_cast<int>(elements.size()) - 1;
    }
    Element s = elements[static_cast<std::size_t>(i)];
    s.attr = e.attr;
    s.nnodes = e.nnodes;
    for (int k = 0; k < e.nnodes && k < kMaxElementNodes; ++k)
        if (e.nodes[static_cast<std::size_t>(k)] != 0)
            s.nodes[static_cast<std::size_t>(k)] = e.nodes[static_cast<std::size_t>(k)];
    elements.set(static_cast<std::size_t>(i), s);
    last_element = e.number();
    return i;
}

void ModelStore::clear_loads() {
    dofs.clear();
    forces.clear();
    beam_loads.clear();
    surface_loads.clear();
    accelerations.clear();
}

void ModelStore::clear() { *this = ModelStore{}; }

}  // namespace brx::ansys
