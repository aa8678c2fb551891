/*
 * Checks a heap of integer words whose blocks are reached through handles and word numbers counted
 * from 1. IALLOC, IREALL and IFREE store the handle in the caller's variable, where 0 means no
 * block. The tests follow blocks through growing, shrinking, freeing and refused memory, and check
 * that a wrong handle or word number stops the program.
 */
#include "base/btree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>


namespace brx {
namespace {

// The call stops the program through the system-error report naming routine.
void expect_system_error(const std::function<void()>& call, const std::string& routine) {
    // The call runs in a child process, so the heap of the test itself is unchanged and several
    // stops can be checked in one test.
    EXPECT_EXIT(call(), ::testing::ExitedWithCode(1), "SYSTEM ERROR IN ROUTINE: " + routine);
}

TEST(Heap, AllocateGivesNonZeroHandlesWithAddressableWords) {
    WordHeap heap;
    int a = -5;
    // EXPECT_EQ takes a by reference, so the returned handle is compared with the one just stored
    // and not with -5.
    EXPECT_EQ(IALLOC(4, heap, a), a);
    ASSERT_NE(a, 0);
    int b = 0;
    IALLOC(3, heap, b);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    for (int i = 1; i <= 4; ++i) heap.word(a, i) = 10 * i;
    for (int i = 1; i <= 3; ++i) heap.word(b, i) = -i;
    EXPECT_EQ(heap.word(a, 4), 40);
    EXPECT_EQ(heap.word(b, 1), -1);
    EXPECT_EQ(heap.size(a), 4);
    EXPECT_EQ(heap.live_blocks(), 2u);
}

TEST(HeapDeathTest, AccessOutsideTheBlockStops) {
    WordHeap heap;
    int a = 0;
    IALLOC(2, heap, a);
    // Word 2 is the last valid one; 0 and 3 lie just outside.
    heap.word(a, 2) = 1;
    expect_system_error([&] { heap.word(a, 0) = 1; }, "HEAPWD");
    expect_system_error([&] { heap.word(a, 3) = 1; }, "HEAPWD");
    expect_system_error([&] { heap.word(0, 1) = 1; }, "HEAPWD");
    expect_system_error([&] { heap.word(a + 1, 1) = 1; }, "HEAPWD");
}

TEST(Heap, ReallocateKeepsLeadingWords) {
    WordHeap heap;
    int a = 0;
    int istat = -1;
    IALLOC(3, heap, a);
    for (int i = 1; i <= 3; ++i) heap.word(a, i) = i;
    IREALL(1000, "GROW", heap, a, istat);
    EXPECT_EQ(istat, 0);
    ASSERT_NE(a, 0);
    EXPECT_EQ(heap.size(a), 1000);
    EXPECT_EQ(heap.word(a, 3), 3);
    heap.word(a, 1000) = 7;
    // Only the words that fit the new size survive, here 1 and 2.
    IREALL(2, "SHRINK", heap, a, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(heap.size(a), 2);
    EXPECT_EQ(heap.word(a, 2), 2);
    EXPECT_FALSE(heap.size(a) > 2);
}

TEST(Heap, ReallocateOfNoBlockAllocatesAndZeroSizeFrees) {
    WordHeap heap;
    int a = 0;
    int istat = -1;
    IREALL(0, "X", heap, a, istat);  // nothing to free
    EXPECT_EQ(a, 0);
    EXPECT_EQ(istat, 0);
    IREALL(5, "X", heap, a, istat);
    EXPECT_EQ(istat, 0);
    ASSERT_NE(a, 0);
    EXPECT_EQ(heap.size(a), 5);
    const int old = a;
    // A negative size frees the block just as zero does, and clears the handle.
    IREALL(-1, "X", heap, a, istat);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(istat, 0);
    EXPECT_FALSE(heap.is_live(old));
    EXPECT_EQ(heap.live_blocks(), 0u);
}

TEST(HeapDeathTest, FreeTwiceFreesOnce) {
    WordHeap heap;
    int a = 0;
    IALLOC(2, heap, a);
    // IFREE clears only the variable it is given, so this copy keeps the old value.
    int copy = a;
    IFREE(heap, a);
    EXPECT_EQ(a, 0);
    IFREE(heap, a);  // finds 0: nothing happens
    EXPECT_EQ(heap.live_blocks(), 0u);
    // The stale copy of the handle stays refused, also once its slot is reused.
    int b = 0;
    IALLOC(2, heap, b);
    EXPECT_NE(b, copy);
    EXPECT_FALSE(heap.is_live(copy));
    expect_system_error([&] { heap.word(copy, 1) = 0; }, "HEAPWD");
    expect_system_error([&] { IFREE(heap, copy); }, "IFREE");
}

TEST(Heap, ExhaustionChangesNothing) {
    WordHeap heap;
    int a = 0;
    IALLOC(2, heap, a);
    heap.word(a, 2) = 42;
    // The gate turns down every request, which imitates exhausted memory.
    heap.set_allocation_gate([](int) { return false; });
    int b = 7;
    EXPECT_EQ(IALLOC(10, heap, b), 0);
    EXPECT_EQ(b, 0);
    int istat = 0;
    const int before = a;
    // A failed enlargement must leave handle, size and contents alone, so that the caller can go
    // on with the old block.
    IREALL(50, "GROW", heap, a, istat);
    EXPECT_EQ(istat, kHeapExhausted);
    EXPECT_EQ(a, before);
    EXPECT_EQ(heap.size(a), 2);
    EXPECT_EQ(heap.word(a, 2), 42);
    int c = 0;
    IREALL(3, "NEW", heap, c, istat);
    EXPECT_EQ(istat, kHeapExhausted);
    EXPECT_EQ(c, 0);
    // Shrinking needs no memory and still works.
    IREALL(1, "SHRINK", heap, a, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(heap.live_blocks(), 1u);
}

TEST(Heap, AllocateOfNothingGivesNoBlock) {
    WordHeap heap;
    int a = 3;
    // No block is made, and the old value 3 is replaced by 0.
    EXPECT_EQ(IALLOC(0, heap, a), 0);
    EXPECT_EQ(a, 0);
}

}  // namespace
}  // namespace brx
