// Packed text: texts of up to 80 characters kept in 4-byte words inside
// records of numbers. Word 1 = characters x 256 + words (this header word
// included); then the characters four to a word, blank-filled.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "datastore/dhs.h"

namespace brx {

inline constexpr Word kMaxPackedChars = 80;
inline constexpr Word kMaxPackedWords = 21;

// IMODE 1 packs TEXT (its whole width, at most 80 characters) into IWORDS;
// IMODE 2 unpacks IWORDS into TEXT (blank TEXT and NCHAR 0 when the header
// is not sound or names more words than IWORDS holds). Packing into an
// IWORDS too small for the text gives NCHAR 0, NWORDS 0 and writes nothing.
void TXPK00(FixedText& text, Word& nchar, std::span<std::int32_t> iwords, Word& nwords, Word imode);
// Pack text (its characters as given) into words; returns the word count
// (0 when words is too small).
Word pack_text(std::string_view text, std::span<std::int32_t> words);
// Unpack: the text, or empty when the header is not sound.
std::string unpack_text(std::span<const std::int32_t> words);

// The four bytes at p in reverse order (a 4-byte word of the other byte order).
void reverse_bytes4(void* p);

// Text in the 8-byte form of a file of the other byte order put back in
// order. Result n (the word count) or 0 when the file is in native order;
// a header that asks for more words than WORDS holds gives -1, changes nothing.
Word SWTX00(Word iunit, std::span<Word> words);
// The texts of a record just read from a file of the other byte order put
// back in order (DATE and TEXT from element 6, text data groups from
// element 5). Result 0, or -1 when a text header would run past NVAL or
// not advance (the walk stops there).
int SWRC00(std::string_view name, Word iunit, std::span<std::int32_t> record, std::int32_t nval);

// The text data groups (code 41) come from the data group table of the
// result data layer, which installs its source at start; without one the
// built-in list is used.
void set_text_group_source(std::function<std::vector<std::string>()> source);

}  // namespace brx
