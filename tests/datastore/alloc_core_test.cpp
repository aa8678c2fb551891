// The rules of one allocation account, on free-area blocks kept in a vector.
#include "datastore/internal/alloc_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brx {
namespace {

// Blocks of LEN elements from element T on, handed out in order.
class VectorBlocks : public FreeAreaBlocks {
public:
    // Elements T and up form the blocks, so with the default 101 and length 12 the blocks start at
    // 101, 113, 125 and so on. No block exists until new_block is called.
    explicit VectorBlocks(std::int64_t len, std::int64_t t = 101) : len_(len), t_(t), next_(t) {}
    std::int64_t block_length() const override { return len_; }
    bool get(std::int64_t e, std::int64_t& v) override {
        // Readable elements run from 1 to just before next_. An element of a block not yet handed
        // out is refused, so a bad link shows up as a failed read instead of a silent zero.
        if (e < 1 || e >= next_) return false;
        v = at(e);
        return true;
    }
    bool put(std::int64_t e, std::int64_t v) override {
        if (e < 1 || e >= next_) return false;
        at(e) = v;
        return true;
    }
    std::int64_t new_block() override {
        // The new block starts where the last one ended. next_ has to move first, as the loop
        // below clears up to it. Zeros in the first two elements mean no following block and no
        // pairs.
        const std::int64_t q = next_;
        next_ += len_;
        for (std::int64_t e = q; e < next_; ++e) at(e) = 0;
        return q;
    }
    bool block_start_ok(std::int64_t e) const override {
        // The element must lie a whole number of blocks after T, and its block must already be
        // handed out. With length 12 and two blocks, next_ is 125: 113 passes, 105 fails the
        // remainder test and 125 fails the upper bound.
        return e >= t_ && (e - t_) % len_ == 0 && e <= next_ - len_;
    }
    // One more than the number of blocks handed out: two blocks of 12 give (125 - 101) / 12 + 1 =
    // 3.
    std::int64_t max_blocks() const override { return (next_ - t_) / len_ + 1; }
    std::int64_t& at(std::int64_t e) {
        // The vector grows on demand and is indexed by the element number itself, so index 0 stays
        // unused. Growth can move the storage, so a reference returned earlier must not be kept
        // across calls.
        if (static_cast<std::size_t>(e) >= mem_.size()) mem_.resize(static_cast<std::size_t>(e) + 1, 0);
        return mem_[static_cast<std::size_t>(e)];
    }

private:
    std::int64_t len_, t_, next_;
    std::vector<std::int64_t> mem_;
};

// A fresh account as a file opened with NWR 64 gets: the first sector holds
// the head; limit 64 x 20 words.
AllocAccount fresh(VectorBlocks& blocks) {
    AllocAccount a;
    a.kind = 2;
    // Words 1 to 64 are the head, so the first area can start at word 65.
    a.ipl1 = a.iplu = 65;
    // The limit is the first word past the end, 1281, matching the half-open areas used
    // throughout.
    a.ipl2 = 64 * 20 + 1;
    // The account needs its first block from the start; here it is element 101. The slot is left
    // as AllocAccount sets it up, and the scripts expect 0, 0 for an empty one.
    a.iprfi = blocks.new_block();
    return a;
}

// A half-open range: the word at end is no longer part of the area, so 65 to 129 is one sector of
// 64 words.
struct FreeArea {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

std::vector<FreeArea> free_pairs(const AllocAccount& a, VectorBlocks& blocks) {
    std::vector<FreeArea> out;
    const AllocOutcome r = walk_pairs(a, blocks, [&](std::int64_t, std::int64_t, std::int64_t s, std::int64_t e) {
        // Pairs whose start and end coincide hold no words and are left out, so tests compare only
        // the space that can really be handed out.
        if (e > s) out.push_back({s, e});
        return true;
    });
    EXPECT_EQ(r, AllocOutcome::Done);
    return out;
}

// One step of a script: T take LEN (expect START or 0 for no room),
// R release [A, B) (expect the outcome).
struct Step {
    // For T the field a is a length and b the start expected back; for R they are the two ends of
    // the area. On a T step that expects NoRoom, b is not compared.
    char op;
    std::int64_t a;
    std::int64_t b;
    AllocOutcome expect;
};

struct Script {
    // GoogleTest uses this as the suffix of the test name, so it must be unique among the scripts
    // and made of letters and digits only.
    std::string name;
    std::vector<Step> steps;
    // The account's slot and mark at the end, and the free pairs.
    std::int64_t slot1, slot2, mark;
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
};

constexpr auto Done = AllocOutcome::Done;
constexpr auto NoRoom = AllocOutcome::NoRoom;
constexpr auto Refused = AllocOutcome::Refused;

class AllocScript : public ::testing::TestWithParam<Script> {};

TEST_P(AllocScript, RunsAsExpected) {
    const Script& sc = GetParam();
    // Each block spends two elements on its link and its pair count, which leaves (12 - 2) / 2 = 5
    // pairs.
    VectorBlocks blocks(12);  // 5 pairs a block
    AllocAccount a = fresh(blocks);
    for (std::size_t i = 0; i < sc.steps.size(); ++i) {
        const Step& st = sc.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        // A copy taken before each step, because an allocation without room and a refused release
        // must both leave the account exactly as it was.
        const AllocAccount before = a;
        if (st.op == 'T') {
            std::int64_t start = 0;
            const AllocOutcome r = take_area(a, blocks, st.a, a.ipl2, start);
            ASSERT_EQ(r, st.expect);
            if (r == Done) {
                EXPECT_EQ(start, st.b);
            }
            if (r == NoRoom) {
                EXPECT_EQ(a, before);
            }
        } else {
            const AllocOutcome r = release_area(a, blocks, st.a, st.b);
            ASSERT_EQ(r, st.expect);
            if (r == Refused) {
                EXPECT_EQ(a, before);
            }
        }
    }
    EXPECT_EQ(a.ipsl1, sc.slot1);
    EXPECT_EQ(a.ipsl2, sc.slot2);
    EXPECT_EQ(a.ipl1, sc.mark);
    std::vector<std::pair<std::int64_t, std::int64_t>> got;
    // The pairs are compared in the order the walk yields them, so a script must list its expected
    // pairs in that order too.
    for (const FreeArea& f : free_pairs(a, blocks)) got.emplace_back(f.start, f.end);
    EXPECT_EQ(got, sc.pairs);
}

// Reading one case: in ReleaseBelowTheSlotAbsorbsAdjacentPairs five sectors are taken, which puts
// the mark at 385. Releasing 65 to 129 fills the slot. Releasing 257 to 321 lies higher, so it
// becomes the slot and the old one moves to the blocks. Releasing 129 to 193 then touches that
// pair and widens it to 65 to 193. In each script the slot ends up above every listed pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllocScript,
    ::testing::Values(
        Script{"FirstAreasFromTheMark", {{'T', 64, 65, Done}, {'T', 128, 129, Done}}, 0, 0, 257, {}},
        Script{"ReleaseAtTheMarkLowersIt",
               {{'T', 64, 65, Done}, {'T', 64, 129, Done}, {'R', 129, 193, Done}, {'T', 64, 129, Done}},
               0, 0, 193, {}},
        Script{"ReleaseBelowTheMarkBecomesTheSlotAndIsReused",
               {{'T', 64, 65, Done}, {'T', 64, 129, Done}, {'R', 65, 129, Done}, {'T', 64, 65, Done}},
               0, 0, 193, {}},
        Script{"SecondReleaseIsRefused",
               {{'T', 64, 65, Done}, {'T', 64, 129, Done}, {'R', 65, 129, Done}, {'R', 65, 129, Refused}},
               65, 129, 193, {}},
        Script{"ReleaseAboveTheSlotPushesTheOldSlotIntoTheBlocks",
               {{'T', 64, 65, Done}, {'T', 64, 129, Done}, {'T', 64, 193, Done}, {'T', 64, 257, Done},
                {'R', 65, 129, Done}, {'R', 193, 257, Done}},
               193, 257, 321, {{65, 129}}},
        Script{"ReleaseRightAboveTheSlotWidensIt",
               {{'T', 64, 65, Done}, {'T', 64, 129, Done}, {'T', 64, 193, Done}, {'R', 65, 129, Done},
                {'R', 129, 193, Done}},
               65, 193, 257, {}},
        Script{"ReleaseRightAboveTheSlotUpToTheMarkLowersTheMark",
               {{'T', 64, 65, Done}, {'T', 64, 129, Done}, {'R', 65, 129, Done}, {'R', 129, 193, Done}},
               0, 0, 65, {}},
        Script{"ReleaseRightBelowTheSlotJoinsIt",
               {{'T', 64, 65, Done}, {'T', 64, 129, Done}, {'T', 64, 193, Done}, {'R', 129, 193, Done},
                {'R', 65, 129, Done}},
               65, 193, 257, {}},
        Script{"ReleaseBelowTheSlotAbsorbsAdjacentPairs",
               {{'T', 64, 65, Done}, {'T', 64, 129, Done}, {'T', 64, 193, Done}, {'T', 64, 257, Done},
                {'T', 64, 321, Done}, {'R', 65, 129, Done}, {'R', 257, 321, Done}, {'R', 129, 193, Done}},
               257, 321, 385, {{65, 193}}},
        Script{"AFreedPairIsNotFreedAgain",
               {{'T', 64, 65, Done}, {'T', 64, 129, Done}, {'T', 64, 193, Done}, {'T', 64, 257, Done},
                {'R', 193, 257, Done}, {'R', 65, 129, Done}, {'R', 65, 129, Refused}, {'R', 97, 161, Refused}},
               193, 257, 321, {{65, 129}}},
        Script{"OverlappingAFreeAreaIsRefused",
               {{'T', 128, 65, Done}, {'T', 64, 193, Done}, {'R', 65, 193, Done}, {'R', 129, 193, Refused}},
               65, 193, 257, {}},
        Script{"ReleaseAboveTheMarkIsRefused", {{'T', 64, 65, Done}, {'R', 129, 193, Refused}}, 0, 0, 129, {}},
        Script{"AreaLargerThanTheSlotComesFromTheMark",
               {{'T', 64, 65, Done}, {'T', 64, 129, Done}, {'R', 65, 129, Done}, {'T', 128, 193, Done}},
               65, 129, 321, {}},
        Script{"FullFileGivesNoRoom", {{'T', 64 * 19, 65, Done}, {'T', 64, 0, NoRoom}}, 0, 0, 64 * 20 + 1, {}},
        Script{"ExactFitEmptiesTheSlotAndTheNextSlotIsChosen",
               {{'T', 64, 65, Done}, {'T', 64, 129, Done}, {'T', 64, 193, Done}, {'T', 64, 257, Done},
                {'R', 65, 129, Done}, {'R', 193, 257, Done}, {'T', 64, 193, Done}},
               65, 129, 321, {}}),
    [](const ::testing::TestParamInfo<Script>& p) { return p.param.name; });

TEST(AllocCore, FreeAreaBlocksGrowByNewBlocksAndReuseEmptyPairs) {
    VectorBlocks blocks(8);  // 3 pairs a block
    AllocAccount a = fresh(blocks);
    a.ipsl1 = 10000;  // a slot stands, so freed areas go into the blocks
    a.ipsl2 = 10064;
    // The seven areas are one sector long with a one-sector gap between them, so none touches
    // another and each needs its own pair: 3 + 3 + 1 over three blocks.
    for (int i = 0; i < 7; ++i) ASSERT_EQ(put_free_area(a, blocks, 65 + 128 * i, 129 + 128 * i), Done);
    EXPECT_EQ(free_pairs(a, blocks).size(), 7u);
    // Three blocks: the first links the second, the second the third.
    EXPECT_EQ(blocks.at(a.iprfi), a.iprfi + 8);
    EXPECT_EQ(blocks.at(a.iprfi + 8), a.iprfi + 16);
    EXPECT_EQ(blocks.at(a.iprfi + 16 + 1), 1);  // one pair in the last block

    // The slot empties: the highest pair becomes the slot, the count drops.
    ASSERT_EQ(choose_slot(a, blocks), Done);
    // The last area put in starts at 65 + 768 = 833. It replaces the 10000 set by hand above.
    EXPECT_EQ(a.ipsl1, 65 + 128 * 6);
    EXPECT_EQ(blocks.at(a.iprfi + 16 + 1), 0);
    // The next free area goes into the first block with room.
    ASSERT_EQ(put_free_area(a, blocks, 5000, 5064), Done);
    // The first two blocks still hold three pairs each, so the emptied third one is used again,
    // and its first pair begins at offset 2, after link and count.
    EXPECT_EQ(blocks.at(a.iprfi + 16 + 1), 1);
    EXPECT_EQ(blocks.at(a.iprfi + 16 + 2), 5000);
}

// Counts its writes, so that a memo of a walk is dropped when the blocks
// change, as the data store does.
class CountingBlocks : public VectorBlocks {
public:
    using VectorBlocks::VectorBlocks;
    bool put(std::int64_t e, std::int64_t v) override {
        // Counted before the call and whatever its result, so even a put that fails or stores an
        // equal value counts as a change. That can only drop a memo too early, never too late.
        ++writes;
        return VectorBlocks::put(e, v);
    }
    std::int64_t new_block() override {
        ++writes;
        return VectorBlocks::new_block();
    }
    long writes = 0;
};

// With a memo of the walks that found no room, every allocation and release
// comes out exactly as without one.
TEST(AllocCore, MemoOfFullWalksChangesNoOutcome) {
    CountingBlocks plain(12), memoed(12);
    AllocAccount a = fresh(plain), b = fresh(memoed);
    // The limit is far enough away not to interfere: 400 steps of at most 256 words add 102400
    // words to a mark of 2625, well below 256001.
    a.ipl2 = b.ipl2 = 64 * 4000 + 1;
    // Small free areas below and above a slot of one sector.
    for (AllocAccount* acct : {&a, &b}) {
        CountingBlocks& blocks = acct == &a ? plain : memoed;
        acct->ipl1 = acct->iplu = 65 + 64 * 40;
        acct->ipsl1 = 65 + 64 * 30;
        acct->ipsl2 = 65 + 64 * 31;
        // Even k gives an area of one sector, odd k one of two that ends where the next begins.
        // The last ends at 1601, below the slot at 1985, so requests of three or four sectors have
        // to look past many small areas.
        for (std::int64_t k = 0; k < 12; ++k)
            ASSERT_EQ(put_free_area(*acct, blocks, 65 + 64 * 2 * k, 65 + 64 * (2 * k + 1 + k % 2)), Done);
    }
    FreeWalkMemo memo;
    std::vector<std::pair<std::int64_t, std::int64_t>> taken;
    std::uint64_t rng = 12345;
    // A fixed seed repeats the same script on every run. The shift keeps the upper bits, because
    // the low bits of such a generator repeat after short periods and the remainders below would
    // use exactly those.
    auto next = [&]() { return (rng = rng * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
    int skipped_walks = 0;
    for (int step = 0; step < 400; ++step) {
        const long before = memoed.writes;
        if (!taken.empty() && next() % 4 == 0) {
            const auto k = static_cast<std::size_t>(next() % taken.size());
            // The pair is copied, not referenced, since the erase below moves the later elements
            // down.
            const auto [s, e] = taken[k];
            taken.erase(taken.begin() + static_cast<std::ptrdiff_t>(k));
            ASSERT_EQ(release_area(a, plain, s, e), release_area(b, memoed, s, e)) << "step " << step;
        } else {
            const std::int64_t len = 64 * static_cast<std::int64_t>(1 + next() % 4);
            std::int64_t sa = 0, sb = 0;
            // Tested before the call because take_area may rewrite the memo. A walk that found
            // nothing for memo.len words cannot succeed for a longer request while the blocks are
            // unchanged.
            if (memo.len > 0 && len >= memo.len && b.iplu >= memo.iplu) ++skipped_walks;
            const AllocOutcome ra = take_area(a, plain, len, a.ipl2, sa);
            const AllocOutcome rb = take_area(b, memoed, len, b.ipl2, sb, &memo);
            ASSERT_EQ(ra, rb) << "step " << step;
            ASSERT_EQ(sa, sb) << "step " << step;
            if (ra == Done) taken.emplace_back(sa, sa + len);
        }
        // Dropping the memo is the caller's duty. A block write may have added an area that would
        // now fit, and a memo kept past it could make b take from the mark where a takes from a
        // pair.
        if (memoed.writes != before) memo = {};  // the blocks changed
        ASSERT_EQ(a.words(), b.words()) << "step " << step;
        ASSERT_EQ(free_pairs(a, plain).size(), free_pairs(b, memoed).size()) << "step " << step;
    }
    // Without this the comparison could pass with the memo hardly ever applying.
    EXPECT_GT(skipped_walks, 20) << "the memo must have saved walks";
}

TEST(AllocCore, TakesFromAFreePairWhenTheSlotIsTooSmall) {
    VectorBlocks blocks(12);
    AllocAccount a = fresh(blocks);
    a.ipl1 = 65 + 64 * 10;
    a.ipsl1 = 65 + 64 * 8;  // slot of one sector
    a.ipsl2 = 65 + 64 * 9;
    ASSERT_EQ(put_free_area(a, blocks, 65, 65 + 64 * 3), Done);
    std::int64_t start = 0;
    ASSERT_EQ(take_area(a, blocks, 128, a.ipl2, start), Done);
    // The 128 words come off the front of the pair 65 to 257, leaving 193 to 257. The one-sector
    // slot was too small, and the mark stays put because a fitting pair goes before it.
    EXPECT_EQ(start, 65);
    ASSERT_EQ(free_pairs(a, blocks).size(), 1u);
    EXPECT_EQ(free_pairs(a, blocks)[0].start, 65 + 128);
    EXPECT_EQ(a.ipl1, 65 + 64 * 10);
}

TEST(AllocCore, DamagedChainsAreReportedNotFollowed) {
    struct Case {
        const char* name;
        std::int64_t link;  // written into the first block's link
        std::int64_t count; // written into its count
    };
    const Case cases[] = {
        {"link into the middle of a block", 105, 0},
        {"link to itself", 101, 0},
        {"count beyond the block", 0, 99},
        {"negative count", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorBlocks blocks(12);
        AllocAccount a = fresh(blocks);
        // With a second block at 113, element 105 lies inside the range handed out and is wrong
        // only because no block starts there. The link to 101 is a proper block start, so that
        // check alone cannot catch the loop.
        blocks.new_block();
        blocks.at(a.iprfi) = c.link;
        blocks.at(a.iprfi + 1) = c.count;
        a.ipsl1 = 900;
        a.ipsl2 = 964;
        // Both calls must read the chain to meet the damage, and have to report Broken, not Done
        // or Refused.
        EXPECT_EQ(choose_slot(a, blocks), AllocOutcome::Broken);
        EXPECT_EQ(release_area(a, blocks, 65, 129), AllocOutcome::Broken);
    }
}

TEST(AllocCore, AreaLengthRoundsToSectorsAndRefusesOverflow) {
    struct Case {
        std::int64_t words, nws, len;
        bool ok;
    };
    // Lengths round up, so 65 words need two sectors. Zero words and a zero sector size are
    // refused, and so is INT64_MAX, whose next multiple of 64 is 2 to the power 63, one more than
    // the type can hold.
    const Case cases[] = {{1, 64, 64, true},   {64, 64, 64, true}, {65, 64, 128, true},
                          {7, 1, 7, true},     {0, 64, 0, false},  {5, 0, 0, false},
                          {INT64_MAX, 64, 0, false}};
    for (const Case& c : cases) {
        std::int64_t len = 0;
        EXPECT_EQ(area_length(c.words, c.nws, len), c.ok) << c.words << "/" << c.nws;
        if (c.ok) {
            EXPECT_EQ(len, c.len);
        }
    }
}

}  // namespace
}  // namespace brx
