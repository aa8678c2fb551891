// The elements' references the reader holds until the file is read
// (HeldElementRefs): every record comes back word for word, to the bit, as
// it was given and written over, whether kept by its varying words, shared
// with others, or kept whole.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "convert/patran/internal/reader.h"

namespace brx::patran::test {
namespace {

constexpr int kFirst = 2;  // record KEY is the GELREF1 of element KEY + 1

// A plain record of element KEY + 1: material, property, hinge,
// eccentricity and frame references.
std::vector<float> plain(int key, float material, float property, float frame = 0.0f) {
    return {13, static_cast<float>(key + kFirst - 1), material, 0, 0, 0, 0, 0, 0, property, 0, 0, frame};
}

std::vector<float> back(const HeldElementRefs& held, int key) {
    std::vector<float> out(80);
    out.resize(held.copy(key, out));
    return out;
}

std::vector<std::uint32_t> bits(const std::vector<float>& w) {
    std::vector<std::uint32_t> b;
    for (float v : w) b.push_back(std::bit_cast<std::uint32_t>(v));
    return b;
}

// What the working file would hold: words from the first on written over,
// the record lengthened when they go beyond it.
void write_over(std::vector<float>& now, const std::vector<float>& words) {
    if (now.size() < words.size()) now.resize(words.size());
    std::copy(words.begin(), words.end(), now.begin());
}

TEST(HeldElementRefs, RecordsComeBackToTheBitAsGivenAndWrittenOver) {
    HeldElementRefs held(kFirst);
    std::map<int, std::vector<float>> model;
    const auto give = [&](std::vector<float> w) {
        held.hold(w);
        model[held.count()] = std::move(w);
    };
    const auto over = [&](int key, const std::vector<float>& w) {
        held.write_over(key, w);
        write_over(model[key], w);
    };
    for (int k = 1; k <= 6; ++k) give(plain(k, 0, 1));  // alike: shared
    give(plain(7, 0, 2, 7));                              // its own frame
    std::vector<float> minus_zero = plain(8, 0, 2);
    minus_zero[4] = -0.0f;  // not the plain form: kept whole
    give(minus_zero);
    std::vector<float> hinged = plain(9, 0, 2);
    hinged[10] = -1;
    hinged.insert(hinged.end(), {5, 6});  // pin numbers after the head
    hinged[0] = 15;
    give(hinged);
    give(plain(10, 0, 2, 8));

    // A property packet sets the material and clears the reference of
    // some elements: the others sharing their words keep theirs.
    for (int key : {2, 3, 5}) {
        std::vector<float> w = back(held, key);
        w[2] = 4;
        w[9] = 0;
        over(key, w);
    }
    // Written over: a frame record of its own, the whole one, one made
    // longer, one made whole by a word of the head, and back to plain.
    over(7, plain(7, 4, 0, 7));
    over(9, std::vector<float>(hinged.begin(), hinged.begin() + 13));
    over(10, std::vector<float>(16, 3.0f));
    std::vector<float> head = plain(6, 4, 0);
    head[5] = 1;
    over(6, head);
    over(8, plain(8, 4, 0));

    ASSERT_EQ(held.count(), 10);
    for (const auto& [key, words] : model) EXPECT_EQ(bits(back(held, key)), bits(words)) << "record " << key;
}

TEST(HeldElementRefs, ManyWritesInAnyOrderKeepEveryRecord) {
    std::mt19937 random(7);
    HeldElementRefs held(kFirst);
    std::map<int, std::vector<float>> model;
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int k = 1; k <= 300; ++k) {
        std::vector<float> w = plain(k, static_cast<float>(pick(2)), static_cast<float>(pick(3)),
                                     static_cast<float>(pick(4) == 0 ? k : 0));
        if (pick(20) == 0) w.push_back(9);
        held.hold(w);
        model[k] = w;
    }
    for (int n = 0; n < 2000; ++n) {
        const int key = 1 + pick(300);
        std::vector<float> w = back(held, key);
        w[2] = static_cast<float>(pick(3));
        w[9] = static_cast<float>(pick(2));
        if (pick(10) == 0) w[1] = 0;  // no more of the plain form
        held.write_over(key, w);
        write_over(model[key], w);
    }
    for (const auto& [key, words] : model) ASSERT_EQ(bits(back(held, key)), bits(words)) << "record " << key;
}

}  // namespace
}  // namespace brx::patran::test
