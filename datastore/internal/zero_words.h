// Word storage that starts as zeros without being written: the data store's
// main and extended buffer areas (tens of megabytes) are taken as fresh
// anonymous pages from the system, so a run pays only for the pages it
// touches, and a start-up that only EXITs touches almost none of them.
//
// A large area (the extended buffers) may ask for large pages: the system
// then gives its memory in pieces of two megabytes, one page fault each
// instead of five hundred. And a user of the storage that takes it in
// order (the buffer pool sets its buffers up in index order) may have the
// pages just ahead of its use made present by a background thread, so that
// the system's clearing of fresh memory runs beside the work instead of in
// it. Neither changes a word: a page made present reads 0 as before.
//
// What holds:
//  - every word of a new or grown region reads 0;
//  - resize() keeps the words up to the smaller length; clear() sets all of
//    them to 0 again, giving the touched pages back to the system;
//  - a failed mapping leaves the storage empty and says so (no exception);
//  - the storage owns its mapping (moved, never copied; unmapped at the end);
//  - the background thread only ever asks the system to make pages present
//    (it never reads or writes a word); it is stopped and joined before the
//    mapping moves, is cleared or goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

namespace brx {

class ZeroWords {
public:
    using Word = std::int64_t;

    ZeroWords();
    ZeroWords(const ZeroWords&) = delete;
    ZeroWords& operator=(const ZeroWords&) = delete;
    ZeroWords(ZeroWords&& other) noexcept;
    ZeroWords& operator=(ZeroWords&& other) noexcept;
    ~ZeroWords();

    // N words, the first min(N, size()) kept, the rest 0; false (storage
    // left empty) when the system gives no memory.
    [[nodiscard]] bool resize(std::size_t n);
    // Every word 0 again.
    void clear();
    // The whole pages within words [FIRST, FIRST + N) given back to the
    // system (they read 0 again); the words they cover as [first, end),
    // empty when the system did not take them.
    [[nodiscard]] std::pair<std::size_t, std::size_t> zero_pages(std::size_t first, std::size_t n);
    // Nothing held.
    void release();
    // Large pages for this storage from the next mapping on (a hint the
    // system may ignore).
    void prefer_large_pages() { large_pages_ = true; }
    // The pages of words [FIRST, FIRST + N) made present in the background
    // (without waiting for it); a later call moves the range on. Nothing
    // happens where the system cannot do it.
    void prepare(std::size_t first, std::size_t n);

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] Word* data() { return words_; }
    [[nodiscard]] const Word* data() const { return words_; }
    Word& operator[](std::size_t i) { return words_[i]; }
    Word operator[](std::size_t i) const { return words_[i]; }
    std::span<Word> span() { return {words_, size_}; }

private:
    class Warmer;  // the background thread of prepare()
    void stop_warmer();
    void swap(ZeroWords& other) noexcept;
    Word* words_ = nullptr;
    std::size_t size_ = 0;   // words in use
    std::size_t bytes_ = 0;  // bytes mapped (whole pages)
    bool large_pages_ = false;
    std::unique_ptr<Warmer> warmer_;  // none until the first prepare()
    bool no_warmer_ = false;          // the system gave no thread: none is asked for again
};

}  // namespace brx
