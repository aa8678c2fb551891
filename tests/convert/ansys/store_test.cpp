// The packed node and element arrays of the model store against a plain
// model of full records: whatever is put, updated or set, every node and
// element reads back exactly as the full record would hold it, as a value
// and read in place (numbers, attributes, node positions beyond a lowered
// count, rotations down to the sign of a zero), and the ranks that give the
// internal numbers count as a plain count does, word by word and over
// patterns of marks at the edges of words.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "convert/ansys/internal/store.h"

namespace brx::ansys {
namespace {

// The store's update of an element as full records hold it: attributes and
// count replaced, the nodes given (not zero) over the ones held.
void merge(Element& s, const Element& e) {
    s.attr = e.attr;
    s.nnodes = e.nnodes;
    for (int k = 0; k < e.nnodes && k < kMaxElementNodes; ++k)
        if (e.nodes[static_cast<std::size_t>(k)] != 0)
            s.nodes[static_cast<std::size_t>(k)] = e.nodes[static_cast<std::size_t>(k)];
}

void expect_same(const Element& a, const Element& b, std::size_t i) {
    EXPECT_EQ(a.attr, b.attr) << "element at " << i;
    EXPECT_EQ(a.nnodes, b.nnodes) << "element at " << i;
    EXPECT_EQ(a.nodes, b.nodes) << "element at " << i;
}

// An element read in place gives what its value holds: every attribute,
// the count, and every node position (zero beyond the ones it refers to,
// and past the last position too).
void expect_view_same(const ElementView& v, const Element& b, std::size_t i) {
    for (std::size_t k = 0; k < b.attr.size(); ++k)
        EXPECT_EQ(v.attr(k), b.attr[k]) << "element at " << i << " attr " << k;
    EXPECT_EQ(v.number, b.number()) << "element at " << i;
    EXPECT_EQ(v.nnodes, b.nnodes) << "element at " << i;
    EXPECT_GE(v.nodes.size(), static_cast<std::size_t>(std::clamp(b.nnodes, 0, kMaxElementNodes)))
        << "element at " << i;
    EXPECT_LE(v.nodes.size(), b.nodes.size()) << "element at " << i;
    for (std::size_t k = 0; k < b.nodes.size(); ++k)
        EXPECT_EQ(v.node(k), b.nodes[k]) << "element at " << i << " node " << k;
    EXPECT_EQ(v.node(b.nodes.size()), 0) << "element at " << i;
}

bool same_bits(const std::array<double, 6>& a, const std::array<double, 6>& b) {
    for (std::size_t k = 0; k < 6; ++k)
        if (std::bit_cast<std::uint64_t>(a[k]) != std::bit_cast<std::uint64_t>(b[k])) return false;
    return true;
}

Element random_element(std::mt19937& rng, int number) {
    Element e;
    // Few distinct attribute sets, as models have, and now and then another.
    std::uniform_int_distribution<int> small(0, 3), any(-5, 40), count(0, kMaxElementNodes), node(0, 60);
    for (std::size_t k = 0; k < 10; ++k) e.attr[k] = small(rng) == 0 ? any(rng) : 1;
    e.attr[10] = number;
    e.nnodes = count(rng);
    // Zeros inside the list (a shell's missing node) and, at times, node
    // numbers beyond the count (left by an earlier, longer element).
    for (int k = 0; k < e.nnodes; ++k) e.nodes[static_cast<std::size_t>(k)] = small(rng) == 0 ? 0 : node(rng);
    if (small(rng) == 0)
        for (int k = e.nnodes; k < kMaxElementNodes; ++k) e.nodes[static_cast<std::size_t>(k)] = node(rng);
    return e;
}

TEST(PackedElements, ReadBackAsFullRecordsThroughPutsUpdatesAndSets) {
    for (const bool numbered_in_order : {true, false}) {
        std::mt19937 rng(numbered_in_order ? 7 : 11);
        ModelStore store;
        std::vector<Element> plain;
        std::uniform_int_distribution<int> op(0, 9);
        for (int step = 0; step < 3000; ++step) {
            const int o = op(rng);
            if (plain.empty() || o < 5) {
                // A new element: the next number, or (not in order) any.
                const int number = numbered_in_order || o == 0 ? static_cast<int>(plain.size()) + 1
                                                               : 100000 + static_cast<int>(plain.size()) * 3;
                const Element e = random_element(rng, number);
                store.put_element(e);
                plain.push_back(e);
            } else {
                const std::size_t i = std::uniform_int_distribution<std::size_t>(0, plain.size() - 1)(rng);
                const Element e = random_element(rng, plain[i].number());
                if (o < 8) {
                    (void)store.update_element(e);
                    merge(plain[i], e);
                } else {
                    store.elements.set(i, e);
                    plain[i] = e;
                }
            }
        }
        ASSERT_EQ(store.elements.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            expect_same(store.elements[i], plain[i], i);
            expect_view_same(store.elements.view(i), plain[i], i);
            expect_view_same(view_of(plain[i]), plain[i], i);
            EXPECT_EQ(store.elements.number(i), plain[i].number());
            EXPECT_EQ(store.find_element(plain[i].number()), static_cast<int>(i));
        }
        std::size_t walked = 0;
        for (const Element& e : store.elements) expect_same(e, plain[walked], walked), ++walked;
        EXPECT_EQ(walked, plain.size());
    }
}

TEST(PackedElements, ALoweredCountKeepsTheNodesBeyondIt) {
    ModelStore store;
    Element e;
    e.attr = {1, 2, 1, 0, 0, 0, 0, 0, 8, 0, 5};
    e.nnodes = 8;
    e.nodes = {11, 12, 13, 14, 15, 16, 17, 18};
    store.put_element(e);
    Element fewer = e;
    fewer.nnodes = 4;
    fewer.nodes = {21, 22, 23, 24};
    (void)store.update_element(fewer);
    EXPECT_EQ(store.elements[0].nnodes, 4);
    EXPECT_EQ(store.elements[0].nodes[3], 24);
    EXPECT_EQ(store.elements[0].nodes[4], 15);  // still held beyond the count
    // Back to eight with the last four not given: the held ones return.
    Element more = e;
    more.nodes = {31, 0, 0, 0, 0, 0, 0, 0};
    (void)store.update_element(more);
    const Element got = store.elements[0];
    EXPECT_EQ(got.nnodes, 8);
    EXPECT_EQ(got.nodes[0], 31);
    EXPECT_EQ(got.nodes[1], 22);
    EXPECT_EQ(got.nodes[7], 18);
    // A longer element in the same place: twenty positions.
    Element longest = e;
    longest.nnodes = kMaxElementNodes;
    for (int k = 0; k < kMaxElementNodes; ++k) longest.nodes[static_cast<std::size_t>(k)] = 100 + k;
    store.elements.set(0, longest);
    expect_same(store.elements[0], longest, 0);
    expect_view_same(store.elements.view(0), longest, 0);
}

TEST(PackedNodes, ReadBackAsFullRecordsWithRotationsAndNumbers) {
    for (const bool numbered_in_order : {true, false}) {
        std::mt19937 rng(numbered_in_order ? 3 : 5);
        ModelStore store;
        std::vector<Node> plain;
        std::uniform_int_distribution<int> op(0, 9), pick(0, 5);
        std::uniform_real_distribution<double> value(-1e6, 1e6);
        for (int step = 0; step < 3000; ++step) {
            Node n;
            for (std::size_t k = 0; k < 3; ++k) n.xyzrot[k] = value(rng);
            // Rotations: mostly none, some given, some a negative zero
            // (which a file may write and WRITE ANSYS writes back as such).
            const int r = pick(rng);
            for (std::size_t k = 3; k < 6; ++k) n.xyzrot[k] = r == 0 ? value(rng) : r == 1 ? -0.0 : 0.0;
            const int o = op(rng);
            if (plain.empty() || o < 6) {
                // In order, or (not in order) once in a while a number that
                // is not the next one, from which on numbers are held.
                n.number = numbered_in_order || o != 0 ? static_cast<int>(plain.size()) + 1
                                                       : 500000 + static_cast<int>(plain.size());
                if (store.find_node(n.number) >= 0) continue;
                store.put_node(n);
                plain.push_back(n);
            } else {
                const std::size_t i = std::uniform_int_distribution<std::size_t>(0, plain.size() - 1)(rng);
                n.number = plain[i].number;
                store.update_node(n);
                plain[i] = n;
            }
        }
        ASSERT_EQ(store.nodes.size(), plain.size());
        bool in_order = true;
        for (std::size_t i = 0; i < plain.size(); ++i)
            in_order = in_order && plain[i].number == static_cast<int>(i) + 1;
        EXPECT_EQ(store.nodes.numbered_in_order(), in_order);
        EXPECT_EQ(in_order, numbered_in_order);
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const Node got = store.nodes[i];
            EXPECT_EQ(got.number, plain[i].number);
            EXPECT_TRUE(same_bits(got.xyzrot, plain[i].xyzrot)) << "node at " << i;
            EXPECT_EQ(store.find_node(plain[i].number), static_cast<int>(i));
            EXPECT_EQ(store.nodes.xyz(i)[2], plain[i].xyzrot[2]);
        }
    }
}

TEST(PackedNodes, MarksAndNumbersStayWhenTheCoordinatesGo) {
    ModelStore store;
    for (int k = 1; k <= 5; ++k) {
        Node n;
        n.number = k == 5 ? 9 : k;
        n.xyzrot = {1.0 * k, 2, 3, 0, 0, 0};
        store.put_node(n);
    }
    EXPECT_EQ(store.mark_node(2, 1), kStoreDone);
    EXPECT_EQ(store.mark_node(9, -1), kStoreDone);
    EXPECT_EQ(store.mark_node(7, 1), kStoreAbsent);
    store.nodes.drop_coordinates();
    EXPECT_EQ(store.nodes.size(), 5u);
    EXPECT_EQ(store.nodes.kind(1), 1);
    EXPECT_EQ(store.nodes.kind(4), -1);
    EXPECT_EQ(store.nodes.number(4), 9);
    EXPECT_EQ(store.find_node(9), 4);
}

// The count of the bits of a word, bit by bit.
int plain_bit_count(std::uint64_t w) {
    int c = 0;
    for (int b = 0; b < 64; ++b) c += static_cast<int>((w >> b) & 1u);
    return c;
}

TEST(Ranks, BitCountAsAPlainCount) {
    std::vector<std::uint64_t> words = {0,
                                        ~std::uint64_t{0},
                                        1,
                                        std::uint64_t{1} << 63,
                                        (std::uint64_t{1} << 63) | 1,
                                        0x5555555555555555ULL,
                                        0xaaaaaaaaaaaaaaaaULL,
                                        0x00ff00ff00ff00ffULL,
                                        0xff00000000000000ULL,
                                        0x0123456789abcdefULL,
                                        0x7fffffffffffffffULL,
                                        0xfffffffffffffffeULL};
    // Every run of ones from the bottom and from the top (the masks of a rank).
    for (int b = 0; b <= 64; ++b) {
        const std::uint64_t low = b == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << b) - 1;
        words.push_back(low);
        words.push_back(~low);
    }
    std::mt19937_64 rng(29);
    for (int k = 0; k < 200; ++k) words.push_back(rng());
    for (const std::uint64_t w : words) EXPECT_EQ(bit_count(w), plain_bit_count(w)) << std::hex << w;
}

// Ranks of a table of mark patterns against a plain count: all marked (the
// fast road) and its near misses (one not marked at either end or at a word
// edge), none, single marks at word edges, at sizes around whole words.
TEST(Ranks, MarkPatternsAtWordEdges) {
    struct Pattern {
        const char* name;
        bool (*marked)(std::size_t i, std::size_t n);
    };
    const Pattern patterns[] = {
        {"all", [](std::size_t, std::size_t) { return true; }},
        {"none", [](std::size_t, std::size_t) { return false; }},
        {"all but the first", [](std::size_t i, std::size_t) { return i != 0; }},
        {"all but the last", [](std::size_t i, std::size_t n) { return i + 1 != n; }},
        {"all but 63", [](std::size_t i, std::size_t) { return i != 63; }},
        {"all but 64", [](std::size_t i, std::size_t) { return i != 64; }},
        {"only 0", [](std::size_t i, std::size_t) { return i == 0; }},
        {"only 63 and 64", [](std::size_t i, std::size_t) { return i == 63 || i == 64; }},
        {"only the last", [](std::size_t i, std::size_t n) { return i + 1 == n; }},
        {"every other", [](std::size_t i, std::size_t) { return i % 2 == 1; }},
        {"first word only", [](std::size_t i, std::size_t) { return i < 64; }},
    };
    const std::size_t sizes[] = {1, 2, 63, 64, 65, 127, 128, 129, 200};
    for (const std::size_t n : sizes) {
        for (const Pattern& p : patterns) {
            Ranks r;
            r.assign(n);
            for (std::size_t i = 0; i < n; ++i)
                if (p.marked(i, n)) r.mark(i);
            r.count();
            int plain = 0;
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_EQ(r.rank(i), p.marked(i, n) ? ++plain : 0) << p.name << ", " << n << " positions, at " << i;
            EXPECT_EQ(r.all(), static_cast<std::size_t>(plain) == n) << p.name << ", " << n << " positions";
        }
    }
}

TEST(Ranks, CountAsAPlainCount) {
    std::mt19937 rng(17);
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                std::size_t{1000}}) {
        Ranks r;
        r.assign(n);
        std::vector<bool> marked(n);
        for (std::size_t i = 0; i < n; ++i)
            if (std::uniform_int_distribution<int>(0, 2)(rng) != 0) {
                marked[i] = true;
                r.mark(i);
            }
        r.count();
        int plain = 0;
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(r.rank(i), marked[i] ? ++plain : 0) << "position " << i;
    }
}

}  // namespace
}  // namespace brx::ansys
