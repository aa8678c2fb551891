// The data store's one state object and its buffer area: W(1..LENGT) and
// the extended area as one bounds-checked index space.
#include "datastore/internal/dhs.h"

#include <algorithm>
#include <new>
#include <string>

namespace brx {

DhsState detail::dhs_state_object;

void BufferArea::out_of_range(Word k) {
    throw DhsIndexError("buffer area index out of range: " + std::to_string(k));
}

// What words() leaves: none for N <= 0, else a range outside both areas.
std::span<Word> BufferArea::other_words(Word k, Word n) {
    if (n <= 0) return {};
    throw DhsIndexError("buffer area range out of range: " + std::to_string(k) + " + " +
                        std::to_string(n));
}

ZeroWords BufferArea::initial_main() {
    ZeroWords w;
    if (!w.resize(1)) throw std::bad_alloc();
    w[0] = kFileBlock;
    return w;
}

void BufferArea::resize_main(Word lengt) {
    if (!main_.resize(static_cast<std::size_t>(std::max<Word>(lengt, 1)))) throw std::bad_alloc();
    main_[0] = kFileBlock;
}

void BufferArea::clear_main() {
    main_.clear();
    main_[0] = kFileBlock;
}

bool BufferArea::allocate_extended(Word n) {
    ext_.release();
    if (n <= 0) return true;
    ext_.prefer_large_pages();  // tens of megabytes, taken a buffer at a time from the start
    return ext_.resize(static_cast<std::size_t>(n));
}

}  // namespace brx
