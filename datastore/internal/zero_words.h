// Word storage that starts as zeros without being written: the data store's
// main and extended buffer areas (tens of megabytes) are taken as fresh
// anonymous pages from the system, so a run pays only for the pages it
// touches, and a start-up that only EXITs touches almost none of them.
//
// What holds:
//  - every word of a new or grown region reads 0;
//  - resize() keeps the words up to the smaller length; clear() sets all of
//    them to 0 again, giving the touched pages back to the system;
//  - a failed mapping leaves the storage empty and says so (no exception);
//  - the storage owns its mapping (moved, never copied; unmapped at the end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brx {

class ZeroWords {
public:
    using Word = std::int64_t;

    ZeroWords() = default;
    ZeroWords(const ZeroWords&) = delete;
    ZeroWords& operator=(const ZeroWords&) = delete;
    ZeroWords(ZeroWords&& other) noexcept { swap(other); }
    ZeroWords& operator=(ZeroWords&& other) noexcept {
        ZeroWords gone(std::move(other));
        swap(gone);
        return *this;
    }
    ~ZeroWords() { release(); }

    // N words, the first min(N, size()) kept, the rest 0; false (storage
    // left empty) when the system gives no memory.
    [[nodiscard]] bool resize(std::size_t n);
    // Every word 0 again.
    void clear();
    // Nothing held.
    void release();
    // Ask the system for large pages for the region (fewer page faults on
    // first touch); a hint only.
    void prefer_large_pages();

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] Word* data() { return words_; }
    [[nodiscard]] const Word* data() const { return words_; }
    Word& operator[](std::size_t i) { return words_[i]; }
    Word operator[](std::size_t i) const { return words_[i]; }
    std::span<Word> span() { return {words_, size_}; }

private:
    void swap(ZeroWords& other) noexcept;
    Word* words_ = nullptr;
    std::size_t size_ = 0;   // words in use
    std::size_t bytes_ = 0;  // bytes mapped (whole pages)
};

}  // namespace brx
