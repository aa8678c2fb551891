// Matching of typed tokens against menu items, and tokens read as numbers.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/fixed_text.h"
#include "cmdinput/internal/routines.h"
#include "cmdinput/internal/state.h"
#include "platform/numedit.h"
#include "base/runenv.h"
#include "base/text.h"

namespace brx {
namespace {

// Compares typed tokens with menu items, reads them as numbers and prepares text for the command
// line. match_item grades one pair: Exact, Plain when the token ends first or a hyphen skipped
// part of the item, Shorter when the item ends before the token. ALTMAT uses the grades to choose
// from a list, while ABRMAT accepts any grade but None. The number readers return 0 or a status,
// and TXTINT and TXTREA both rely on CNVREA for real notation.
enum class Match { None, Shorter, Plain, Exact };

// toupper is undefined for negative values, which a plain char above 127 may have, hence the cast.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Token against one item, both without trailing blanks, in upper case. A
// position beyond either end reads as a blank. A hyphen of the token where
// the item differs skips the item to its next hyphen.
Match match_item(std::string_view token, std::string_view item) {
    token = trim_right(token);
    item = trim_right(item);
    const std::size_t lt = token.size(), li = item.size();
    if (lt == 0) return Match::None;
    std::size_t i = 0, j = 0;
    for (;;) {
        const char ct = i < lt ? upper(token[i]) : ' ';
        const char ci = j < li ? upper(item[j]) : ' ';
        // Token "S-F" against "SAVE-FILE": the hyphen meets "A", j moves to the item's hyphen,
        // then F matches F and the token ends, giving Plain.
        if (ct != ci) {
            if (ct != '-') return Match::None;
            std::size_t k = j + 1;
            while (k < li && item[k] != '-' && item[k] != ' ') ++k;
            // The search stops at a blank, so a hyphen in a later word of the item does not count.
            if (k >= li || item[k] != '-') return Match::None;
            j = k;
        }
        const bool token_end = i + 1 >= lt;
        const bool item_end = j + 1 >= li;
        if (token_end || item_end) {
            // Equal lengths are required because a skip can bring both to their ends together:
            // "A-" against "AB-" is only Plain.
            if (token_end && item_end && lt == li) return Match::Exact;
            return token_end ? Match::Plain : Match::Shorter;
        }
        ++i;
        ++j;
    }
}

}  // namespace

// Returns the 1-based number of the item chosen, 0 for no match, or minus the number of matches
// when ambiguous. An exact match wins at once, so "SAVE" picks SAVE beside SAVE-AS, while "SA"
// gives -2.
int ALTMAT(std::string_view token, std::span<const std::string_view> items) {
    int matches = 0, not_shorter = 0, last = 0, last_not_shorter = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Match m = match_item(token, items[k]);
        if (m == Match::Exact) return static_cast<int>(k) + 1;
        if (m == Match::None) continue;
        ++matches;
        last = static_cast<int>(k) + 1;
        if (m != Match::Shorter) {
            ++not_shorter;
            last_not_shorter = last;
        }
    }
    if (matches == 1) return last;
    // An item that the token outruns gives way to a single one that covers it: "SAVEX" against
    // SAVE and SAVEXY gives 2.
    if (matches > 1 && not_shorter == 1) return last_not_shorter;
    return -matches;
}

bool ABRMAT(std::string_view token, std::string_view item) { return match_item(token, item) != Match::None; }

int CNVREA(std::string_view token, double& value) {
    token = trim_right(token);
    bool digit = false;
    for (char c : token) digit = digit || std::isdigit(static_cast<unsigned char>(c));
    // Value is left untouched here, so callers must test the status before using it.
    if (!digit) return kTokenNoDigit;
    return numedit::read_real(token, value);
}

int TXTINT(std::string_view token, int& value) {
    const double limit = command_input_state().largest_integer;
    std::int64_t iv = 0;
    const std::string_view t = trim_right(token);
    bool digit = false;
    for (char c : t) digit = digit || std::isdigit(static_cast<unsigned char>(c));
    if (!digit) return kTokenNoDigit;
    // Integers are read exactly; only a token that is no plain integer goes
    // through the real reader (1E3, 2.5, or more digits than 64 bits hold).
    if (numedit::read_int(t, iv) == 0) {
        // Beyond the limit the value is clamped with its sign kept: with limit 1000, "-5000" gives
        // -1000 and kTokenBeyondLargest.
        if (static_cast<double>(iv < 0 ? -iv : iv) > limit) {
            value = static_cast<int>(iv < 0 ? -limit : limit);
            return kTokenBeyondLargest;
        }
        value = static_cast<int>(iv);
        return 0;
    }
    double v = 0;
    if (const int st = CNVREA(t, v)) return st;
    // The limit is tested before the fraction is cut: with limit 1000, "1000.5" is beyond the
    // largest, whereas "2.5" gives 2 with kTokenNotWhole and "1E3" gives 1000 with 0.
    if (std::fabs(v) > limit) {
        value = static_cast<int>(v < 0 ? -limit : limit);
        return kTokenBeyondLargest;
    }
    value = static_cast<int>(std::trunc(v));
    return std::trunc(v) != v ? kTokenNotWhole : 0;
}

int TXTREA(std::string_view token, float& value) {
    double v = 0;
    const int st = CNVREA(token, v);
    if (st == 0) {
        // A number such as 1E39 fits a double but not a float; it is refused and value stays as it
        // was.
        if (!std::isfinite(static_cast<float>(v))) return numedit::kInputConversionError;
        value = static_cast<float>(v);
    }
    return st;
}

std::string REATXT(double value) {
    FixedText text(24);
    int nchar = 0;
    STRFMR(value, "Left", "Pretty", 7, text, 24, nchar);
    return std::string(text.trimmed());
}

std::string upper_text(std::string_view text) {
    // Only trailing blanks go, so an option word with leading blanks will not equal the bare word
    // in TXTCAS or FRCEXT.
    std::string out(trim_right(text));
    UPCASE(out);
    return out;
}

std::string trimmed_text(std::string_view text) {
    text = trim_right(text);
    const std::size_t f = text.find_first_not_of(' ');
    // A blank text has no first character, and substr would throw on npos.
    return f == std::string_view::npos ? std::string() : std::string(text.substr(f));
}

std::string quote_text(std::string_view text) {
    const std::string_view t = trim_right(text);
    bool quote = t.empty();
    for (std::size_t k = 0; k < t.size() && !quote; ++k) {
        const char c = t[k];
        // These characters would make GETPAR or read_new_line split the text or act on it.
        // Position matters for some: "1.5" stays bare but "A..B" is quoted, and "!" or "%" counts
        // only in front.
        quote = c == ' ' || c == '\'' || c == '$' || c == ';' || c == ',' || c == '?' || c == '\t' ||
                (c == '.' && k + 1 < t.size() && t[k + 1] == '.') || (k == 0 && (c == '!' || c == '%'));
    }
    if (t.empty()) return "' '";
    if (!quote) return std::string(t);
    std::string out = "'";
    for (char c : t) {
        // GETCAI reads a doubled quote inside quotes as one, so IT'S is written 'IT''S'.
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

}  // namespace brx
