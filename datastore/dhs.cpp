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

void BufferArea::resize_main(Word lengt) {
    main_.resize(static_cast<std::size_t>(std::max<Word>(lengt, 1)), 0);
    main_[0] = kFileBlock;
}

void BufferArea::clear_main() { std::fill(main_.begin() + 1, main_.end(), 0); }

bool BufferArea::allocate_extended(Word n) {
    ext_.clear();
    if (n <= 0) return true;
    try {
        ext_.assign(static_cast<std::size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        ext_.clear();
        return false;
    } catch (const std::length_error&) {
        ext_.clear();
        return false;
    }
    return true;
}

}  // namespace brx
