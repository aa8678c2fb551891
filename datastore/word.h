// The data store's word and the small vocabulary its callers share: every
// quantity of the data store is an 8-byte signed word. A caller includes
// this header (or datastore/datastore.h, which includes it), never the data
// store's state.
#pragma once

#include <cstdint>

namespace brx {

using Word = std::int64_t;

// A packed text (texts of up to 80 characters kept in 4-byte words inside
// records of numbers) takes at most 21 words, its header word included.
inline constexpr Word kMaxPackedChars = 80;
inline constexpr Word kMaxPackedWords = 21;

// An 8-byte value kept as two 4-byte words in the head records, low word
// first, so that it reads back on a machine of either byte order.
inline void split_word(Word v, std::int32_t& low, std::int32_t& high) {
    low = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    high = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
}
inline Word join_word(std::int32_t low, std::int32_t high) {
    return static_cast<Word>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
                             static_cast<std::uint32_t>(low));
}

}  // namespace brx
