// Packed text and the byte order of texts in records of the other byte order.
#include "datastore/datastore.h"

#include <algorithm>
#include <cstring>

#include "datastore/internal/dhs.h"
#include "datastore/internal/sysio.h"

namespace brx {
namespace {

// Packs short texts into 4-byte words, unpacks them again, and repairs the byte order of texts
// read from files of the other byte order. pack_text and unpack_text do the packing, and TXPK00
// puts both behind one mode argument. SWTX00 repairs a single text held in 8-byte words; SWRC00
// walks a record of 4-byte words from one text header to the next. The record names that SWRC00
// takes as text groups come from a list cached in the shared state, built at first use and again
// after set_text_group_source.
const std::vector<std::string>& text_groups() {
    DhsState& s = dhs_state();
    if (!s.text_groups_built) {
        s.text_groups.clear();
        if (s.text_group_source) s.text_groups = s.text_group_source();
        // A source that returns no names counts as no source, so the list is not left empty.
        if (s.text_groups.empty())
            s.text_groups = {"TDNODE", "TDELEM", "TDRESREF", "TDSERIES", "TDSUPNAM", "TDSETNAM",
                             "TDLOAD", "TDSECT", "TDMATER",  "TSLAYER",  "TDSCONC",  "TDFATDAM"};
        s.text_groups_built = true;
    }
    return s.text_groups;
}

// Characters and words of a header word, or false when it is not sound.
bool sound_header(std::int32_t h, Word& chars, Word& words) {
    words = h % 256;
    chars = h / 256;
    // The data words must have room for the characters, and there may be no more data words than
    // characters. A negative or zero header fails the first test.
    return words >= 2 && chars > 0 && words - 1 <= chars && chars <= 4 * (words - 1) &&
           words <= kMaxPackedWords;
}

}  // namespace

void reverse_bytes4(void* p) {
    auto* b = static_cast<unsigned char*>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}

Word pack_text(std::string_view text, std::span<std::int32_t> words) {
    const Word nchar = std::min<Word>(static_cast<Word>(text.size()), kMaxPackedChars);
    // 5 characters give 4 / 4 + 2 = 3 words and the header 5 * 256 + 3 = 1283; 80 characters give
    // 21 words.
    const Word nwords = (nchar - 1) / 4 + 2;  // truncation toward zero: 0 chars -> 2 words
    if (static_cast<Word>(words.size()) < nwords) return 0;
    words[0] = static_cast<std::int32_t>(nchar * 256 + nwords);
    std::string line(static_cast<std::size_t>(4 * (nwords - 1)), ' ');
    std::copy_n(text.data(), nchar, line.data());
    for (Word j = 1; j < nwords; ++j) std::memcpy(&words[static_cast<std::size_t>(j)], line.data() + 4 * (j - 1), 4);
    return nwords;
}

std::string unpack_text(std::span<const std::int32_t> words) {
    if (words.empty()) return {};
    Word chars = 0, nwords = 0;
    if (!sound_header(words[0], chars, nwords) || nwords > static_cast<Word>(words.size())) return {};
    std::string line(static_cast<std::size_t>(4 * (nwords - 1)), ' ');
    for (Word j = 1; j < nwords; ++j) std::memcpy(line.data() + 4 * (j - 1), &words[static_cast<std::size_t>(j)], 4);
    // The blank fill stays on: a 5-character text comes back 8 characters long. A text packed from
    // 0 characters has a header that is not sound and comes back empty.
    return line;
}

void TXPK00(FixedText& text, Word& nchar, std::span<std::int32_t> iwords, Word& nwords, Word imode) {
    if (imode == 1) {
        const Word n = std::min<Word>(static_cast<Word>(text.width()), kMaxPackedChars);
        nwords = pack_text(text.view(), iwords);
        nchar = nwords > 0 ? n : 0;
    } else if (imode == 2) {
        if (iwords.empty()) {
            text.blank();
            nchar = 0;
            nwords = 0;
            return;
        }
        // NWORDS is taken before the header is checked and keeps this value when the header is
        // refused; only NCHAR is then set to 0.
        nwords = iwords[0] % 256;
        nchar = iwords[0] / 256;
        const std::string s = unpack_text(iwords);
        if (s.empty()) {
            text.blank();
            nchar = 0;
            return;
        }
        text.assign(s);
    }
}

Word SWTX00(Word iunit, std::span<Word> words) {
    if (IOPT00(0, iunit) <= 0 || words.empty()) return 0;
    // The header word must already be in native order; the loop below repairs only the words after
    // it.
    const Word n = words[0] % 256;
    if (n > static_cast<Word>(words.size())) return ds::kUnsoundText;
    for (Word j = 1; j < n; ++j) {
        auto* b = reinterpret_cast<unsigned char*>(&words[static_cast<std::size_t>(j)]);
        reverse_bytes4(b);
        std::memset(b + 4, ' ', 4);
    }
    return n;
}

int SWRC00(std::string_view name, Word iunit, std::span<std::int32_t> record, std::int32_t nval) {
    if (IOPT00(0, iunit) <= 0) return 0;
    const std::string_view nm = trim_right(name.substr(0, std::min<std::size_t>(8, name.size())));
    Word e = 0;
    if (nm == "DATE" || nm == "TEXT") {
        e = 6;
    } else {
        const auto& groups = text_groups();
        if (std::find(groups.begin(), groups.end(), nm) == groups.end()) return 0;
        e = 5;
    }
    const Word last = std::min<Word>(nval, static_cast<Word>(record.size()));
    while (e <= last) {
        // Element numbers count from 1. With e = 5 and header 1283 (n = 3), elements 6 and 7 are
        // reversed and the next header is at 8. Texts passed before a bad header stay reversed.
        const Word n = record[static_cast<std::size_t>(e - 1)] % 256;
        if (n < 1 || e + n - 1 > last) return static_cast<int>(ds::kUnsoundText);
        for (Word j = e + 1; j <= e + n - 1; ++j) reverse_bytes4(&record[static_cast<std::size_t>(j - 1)]);
        e += n;
    }
    return 0;
}

// An empty function brings the built-in list back.
void set_text_group_source(std::function<std::vector<std::string>()> source) {
    DhsState& s = dhs_state();
    s.text_group_source = std::move(source);
    s.text_groups_built = false;  // built again from the new source at the next use
}

}  // namespace brx
