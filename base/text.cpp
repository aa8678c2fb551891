// Text routines on fixed-length and terminated texts. Numbers are written and
// read through the numeric field editing of platform/numedit.h, so a text
// holds exactly what a formatted file would.
#include "base/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "base/registry.h"
#include "platform/numedit.h"

namespace brx {
namespace {

// Padding is a blank or a NUL. A tab or a line end counts as text here, whereas is_space takes
// those as space but not the NUL.
bool is_pad(char c) { return c == ' ' || c == '\0'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Case changes cover a to z without asking the locale, so bytes outside ASCII pass through
// unchanged.
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// An empty option reads as a blank, which matches none of the option letters, so callers fall
// through to their default without a length test.
char first_upper(std::string_view s) { return s.empty() ? ' ' : to_upper(s[0]); }

// The span from the first to the last character that is not padding, as
// 0-based [first, last); first == last for a blank text.
struct Span {
    std::size_t first = 0, last = 0;
};
Span nonblank_span(std::string_view s) {
    const std::size_t last = trimmed_length(s);
    std::size_t first = 0;
    while (first < last && is_pad(s[first])) ++first;
    return {first, last};
}

// Put number (already formatted) into the first width characters of text by
// the justification letter ('C' centre, 'R' right, anything else left), the
// rest of text blank. False when it does not fit.
bool place_number(FixedText& text, std::string_view number, char just, int iwidth, int& nchar) {
    const int tw = static_cast<int>(text.width());
    const int len = static_cast<int>(number.size());
    // The field is blanked before anything is written, so number must not be a view into text.
    // After a false return the text is blank and nchar is unset, which is why the callers go on to
    // fail_fill.
    text.blank();
    if (just == 'C' || just == 'R') {
        const int fw = std::min(iwidth, tw);
        // A negative iwidth also ends here, since any length exceeds it.
        if (len > fw || iwidth > tw) return false;
        const int spare = fw - len;
        // An odd spare blank goes behind the number when centring. For "123" in a width of 8 the
        // spare is 5: 'C' puts 2 blanks in front and starts in column 3, 'R' puts 5 in front and
        // starts in column 6.
        const int front = just == 'R' ? spare : spare / 2;
        text.put(static_cast<std::size_t>(front) + 1, number);
        nchar = iwidth;
        return true;
    }
    // Left justification ignores iwidth: the number may use the whole text, and nchar reports its
    // own length.
    if (len > tw) return false;
    text.put(1, number);
    nchar = len;
    return true;
}

// The first IWIDTH characters (at most the text) '*', the rest blank.
void fail_fill(FixedText& text, int iwidth, int& nchar) {
    text.blank();
    // The clamp keeps the fill inside the text: a negative width writes no asterisk, one that is
    // too large fills the text.
    const int n = std::clamp(iwidth, 0, static_cast<int>(text.width()));
    for (int i = 0; i < n; ++i) text[static_cast<std::size_t>(i)] = '*';
    nchar = n;
}

std::string_view trim_both(std::string_view s) {
    const Span sp = nonblank_span(s);
    return s.substr(sp.first, sp.last - sp.first);
}

// ---- real formats ----

// One real edit descriptor of a "(...)" form: [kP[,]] E|D|F|G w.d
struct RealFormat {
    char kind = 'E';
    int w = 0, d = 0, scale = 0;
};

bool read_uint(std::string_view s, std::size_t& i, int& v) {
    if (i >= s.size() || !is_digit(s[i])) return false;
    v = 0;
    while (i < s.size() && is_digit(s[i])) {
        // The test comes before the next digit is added, so v stays at or below 100009 and cannot
        // overflow however many digits follow. On a false return i may already have moved.
        if (v > 10000) return false;
        v = v * 10 + (s[i++] - '0');
    }
    return true;
}

std::optional<RealFormat> parse_real_format(std::string_view form) {
    // Blanks mean nothing inside a format.
    std::string f;
    for (char c : form)
        if (!is_pad(c)) f.push_back(to_upper(c));
    if (f.size() < 2 || f.front() != '(' || f.back() != ')') return std::nullopt;
    const std::string_view s = std::string_view(f).substr(1, f.size() - 2);
    RealFormat r;
    std::size_t i = 0;
    // Optional scale factor kP, with an optional comma behind it.
    const std::size_t p = s.find('P');
    if (p != std::string_view::npos) {
        bool neg = false;
        if (i < p && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
        int k = 0;
        // The digits must end exactly at the P, so anything else in front of it rejects the form.
        // In "(1P,E12.4)" k is 1, the comma is skipped, and kind E, w 12 and d 4 follow.
        if (!read_uint(s, i, k) || i != p) return std::nullopt;
        r.scale = neg ? -k : k;
        i = p + 1;
        if (i < s.size() && s[i] == ',') ++i;
    }
    if (i >= s.size()) return std::nullopt;
    r.kind = s[i++];
    if (r.kind != 'E' && r.kind != 'D' && r.kind != 'F' && r.kind != 'G') return std::nullopt;
    // The operands are evaluated left to right and move i along, so their order matters. The last
    // test refuses leftovers such as the exponent width in "E12.4E3".
    if (!read_uint(s, i, r.w) || i >= s.size() || s[i++] != '.' || !read_uint(s, i, r.d) || i != s.size())
        return std::nullopt;
    return r;
}

// The number written with a "(...)" form, or nothing when it cannot be.
std::optional<std::string> format_real(double value, std::string_view form) {
    constexpr int kWork = 24;  // the work text the number is written into
    const auto f = parse_real_format(form);
    if (!f || f->w < 1 || f->w > kWork) return std::nullopt;
    std::string out;
    switch (f->kind) {
        case 'E':
        case 'D':
            out = numedit::edit_e(value, f->w, f->d, f->scale);
            if (f->kind == 'D') std::replace(out.begin(), out.end(), 'E', 'D');
            break;
        case 'F':
            // For F the scale factor multiplies the value itself: 0.125 with 2P is written as
            // 12.5. For E and D it is handed to the editing routine instead.
            out = numedit::edit_f(value * std::pow(10.0, f->scale), f->w, f->d);
            break;
        default:
            // A scale factor together with G is refused, which the caller shows as asterisks.
            if (f->scale != 0) return std::nullopt;
            out = numedit::edit_g(value, f->w, f->d);
            break;
    }
    // An asterisk marks a number that did not fit its w. Otherwise the blanks are stripped, so
    // that place_number alone decides the position.
    if (out.find('*') != std::string::npos) return std::nullopt;
    return std::string(trim_both(out));
}

// The "Pretty" form: the general form with g significant digits in a field
// sized from the text's width, then tidied: one decimal kept, further
// trailing zeros and an exponent "E+00" dropped.
std::optional<std::string> pretty_real(double value, int ndig, int text_width) {
    constexpr int kWork = 24;
    int g = ndig > 0 ? std::min(ndig, 35) : 6;
    const double a = std::fabs(value);
    // Negative zero reserves no place for a sign.
    const int neg = std::signbit(value) && a != 0.0 ? 1 : 0;
    // Exponent form is chosen below 0.1 and above 10 to the power g. With the default of 6 digits,
    // 0.05 and 2000000 take it, while 0.5, 1000000 and zero do not.
    const bool exp_form = a > 0.0 && (a < 0.1 || a > std::pow(10.0, g));
    int o = 0;
    if (exp_form) {
        o = std::min(text_width, kWork);
        // Six places go to the leading zero, the point and a four-character exponent, one more to
        // a minus sign. A text of 10 thus leaves 4 digits for a positive value.
        g = std::min(g, o - 6 - neg);
    } else {
        // Four extra places are added because general editing leaves four blanks behind a number
        // written without exponent. They are trimmed off below, so the number can still use the
        // full text width.
        o = std::min(text_width + 4 + neg, kWork);
        const int cut = std::min(g, o - 4 - neg);
        // If the digits that fit cannot hold the whole part, the exponent form is used after all.
        // With width 8, ndig 10 and value 123456789, cut is 8 and the value exceeds 10 to the 8th,
        // so o becomes 8 and g becomes 2.
        if (cut < g && a > std::pow(10.0, cut)) {
            o = std::min(text_width, kWork);
            g = std::min(cut, o - 6 - neg);
        } else {
            g = cut;
        }
    }
    if (g < 1 || o < 1) return std::nullopt;
    const std::string field = numedit::edit_g(value, o, g);
    if (field.find('*') != std::string::npos) return std::nullopt;
    const std::string_view num = trim_both(field);
    // Mantissa and exponent part ("E+08", or "+101" for three digits).
    std::size_t e = num.find('E');
    if (e == std::string_view::npos) {
        e = num.size();
        // The search starts at 1 so that the number's own sign is not taken for the start of an
        // exponent.
        for (std::size_t i = 1; i < num.size(); ++i)
            if (num[i] == '+' || num[i] == '-') {
                e = i;
                break;
            }
    }
    std::string_view mant = num.substr(0, e);
    const std::string_view expo = num.substr(e);
    const std::size_t point = mant.find('.');
    if (point != std::string_view::npos) {
        // The point and one character behind it are protected: "12.5000" becomes "12.5" and
        // "3.00000" becomes "3.0".
        const std::size_t keep = std::min(mant.size(), point + 2);
        std::size_t end = mant.size();
        while (end > keep && mant[end - 1] == '0') --end;
        mant = mant.substr(0, end);
    }
    std::string out(mant);
    if (expo != "E+00") out += expo;
    return out;
}

// ---- keyword lookup ----

// Match of WORD against one keyword: 0 none, 1 abbreviation, 2 exact.
int key_match(std::string_view word, std::string_view key) {
    const std::size_t lw = word.size(), lk = key.size();
    if (lw == 0 || lk == 0) return 0;
    std::size_t iw = 0, ik = 0;
    for (;;) {
        // A blank stands in once a text has run out after a hyphen skip. The word "S-" therefore
        // fails against "SHOW-FILE", because its blank meets the F.
        const char cw = iw < lw ? to_upper(word[iw]) : ' ';
        const char ck = ik < lk ? to_upper(key[ik]) : ' ';
        if (cw == ck) {
            // The comparison ends when either text runs out, so a word that goes on past the
            // keyword's end also counts as an abbreviation. Callers pass both texts without
            // trailing padding, since the lengths decide between 1 and 2.
            if (iw + 1 >= lw || ik + 1 >= lk) return lw == lk ? 2 : 1;
            ++iw;
            ++ik;
            continue;
        }
        // A hyphen in the word jumps over the rest of the keyword's current part: "S-F" matches
        // "SHOW-FILE" by S, then a skip over HOW-, then F.
        if (cw != '-') return 0;
        // Skip the keyword's part to its next hyphen; a blank ends the search.
        std::size_t j = ik + 1;
        while (j < lk && key[j] != '-' && key[j] != ' ') ++j;
        if (j >= lk || key[j] != '-') return 0;
        ++iw;
        ik = j + 1;
    }
}

// Gives the 1-based place of the first exact match, else of a single abbreviation, 0 for no match,
// or minus the number of abbreviations when there are several. With OPEN and OPTION in the list,
// "OPE" gives 1 and "OP" gives -2. An exact match ends the search even if abbreviations came
// before it.
template <class List>
int strkey_impl(std::string_view word, const List& list) {
    const std::string_view w = trim_right(word);
    int found = 0, count = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int m = key_match(w, trim_right(std::string_view(list[i])));
        if (m == 2) return static_cast<int>(i) + 1;
        if (m == 1) {
            found = static_cast<int>(i) + 1;
            ++count;
        }
    }
    return count <= 1 ? found : -count;
}

// ---- items ----

// Calls fn(item) for each item of text split at sep, until fn returns false.
template <class Fn>
void for_each_item(std::string_view text, std::string_view sep, Fn&& fn) {
    // Without a separator the whole text is one item. This also keeps the loop below from standing
    // still on a separator of length zero.
    if (sep.empty()) {
        if (!text.empty()) fn(text);
        return;
    }
    const auto sep_at = [&](std::size_t i) { return text.compare(i, sep.size(), sep) == 0; };
    std::size_t i = 0;
    while (i < text.size()) {
        // Separators are skipped one at a time, so runs of them and those at either end produce no
        // empty items: "a,,b," gives a and b.
        if (i + sep.size() <= text.size() && sep_at(i)) {
            i += sep.size();
            continue;
        }
        std::size_t end = text.find(sep, i);
        if (end == std::string_view::npos) end = text.size();
        if (!fn(text.substr(i, end - i))) return;
        i = end;
    }
}

// ---- shortening ----

bool is_word_sep(char c) { return c == ' ' || c == '-'; }

}  // namespace

// ---- Fixed-length texts --------------------------------------------------

int STRLNB(std::string_view text) { return static_cast<int>(trimmed_length(text)); }

// The answer is 1-based; a blank text gives its length plus 1, and so an empty one gives 1.
int STRFNB(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!is_pad(text[i])) return static_cast<int>(i) + 1;
    return static_cast<int>(text.size()) + 1;
}

// Rewrites the text in place as the option's first one or two letters ask, in either case. C, I, R
// and U are known by one letter, the others need two; an option that matches no branch leaves the
// text as it is.
void STRCNV(FixedText& text, std::string_view option) {
    const std::size_t w = text.width();
    const char c1 = first_upper(option);
    const char c2 = option.size() > 1 ? to_upper(option[1]) : ' ';
    // The span is taken once, before any change, and the branches that blank the text first copy
    // the part they need.
    const Span sp = nonblank_span(text.view());
    const auto close_up = [&](auto&& drop) {
        std::string kept;
        for (char c : text.view())
            if (!drop(c)) kept.push_back(c);
        text.assign(kept);
    };
    if (c1 == 'C') {
        if (sp.first == sp.last) return;
        const std::string body(text.view().substr(sp.first, sp.last - sp.first));
        const std::size_t spare = w - body.size();
        std::size_t front = spare / 2;
        const std::string_view opt = trim_right(option);
        // An L as the option's seventh character puts the odd blank in front instead of behind.
        // With width 8 and a body of 5 the spare is 3: front is normally 1, with the L it is 2.
        if (spare % 2 == 1 && opt.size() > 6 && to_upper(opt[6]) == 'L') ++front;
        text.blank();
        text.put(front + 1, body);
    } else if (c1 == 'I') {
        // One lower-case letter anywhere means the text already has mixed case, and it is left
        // alone.
        for (char c : text.view())
            if (c >= 'a' && c <= 'z') return;
        // A letter stays upper-case only in the first column or behind a blank: "SMITH-JONES A"
        // becomes "Smith-jones A".
        for (std::size_t i = 1; i < w; ++i)
            if (text[i] >= 'A' && text[i] <= 'Z' && text[i - 1] != ' ') text[i] = to_lower(text[i]);
    } else if (c1 == 'R') {
        if (sp.last == 0) return;
        // Leading blanks belong to the body and move with it; only the trailing padding changes
        // sides.
        const std::string body(text.view().substr(0, sp.last));
        text.blank();
        text.put(w - body.size() + 1, body);
    } else if (c1 == 'U') {
        for (std::size_t i = 0; i < w; ++i) text[i] = to_upper(text[i]);
    } else if (c1 == 'L' && c2 == 'O') {
        for (std::size_t i = 0; i < w; ++i) text[i] = to_lower(text[i]);
    } else if (c1 == 'L' && c2 == 'E') {
        const std::string body(text.view().substr(sp.first));
        text.assign(body);
    } else if (c1 == '+' && c2 == 'H') {
        // The first and last non-padding characters are left out, so the padding around the text
        // stays blank. Writing i + 1 < last rather than i < last - 1 avoids an unsigned wrap for a
        // blank text.
        for (std::size_t i = sp.first + 1; i + 1 < sp.last; ++i)
            if (text[i] == ' ') text[i] = '-';
    } else if (c1 == '-' && c2 == 'H') {
        for (std::size_t i = sp.first + 1; i + 1 < sp.last; ++i)
            if (text[i] == '-') text[i] = ' ';
    } else if (c1 == 'X' && c2 == ':') {
        // Everything behind the colon is in the set, including trailing blanks of the option,
        // which would then remove the blanks from the text too.
        const std::string_view set = option.substr(2);
        close_up([&](char c) { return set.find(c) != std::string_view::npos; });
    } else if (c1 == '-' && c2 == 'T') {
        for (std::size_t i = 0; i < w; ++i)
            if (text[i] == '\t') text[i] = ' ';
    }
}

void STRFMI(int ival, std::string_view just, FixedText& text, int iwidth, int& nchar) {
    const std::string number = std::to_string(ival);
    const char j = first_upper(just);
    if (j == 'Z') {
        const int tw = static_cast<int>(text.width());
        const int len = static_cast<int>(number.size());
        // The length includes the minus sign, so the sign has a place of its own: -42 in width 6
        // becomes -00042, in width 3 it is -42, and in width 2 it fails.
        if (len > iwidth || iwidth > tw) {
            fail_fill(text, iwidth, nchar);
            return;
        }
        // Digits right-justified, zeros in front, the sign in the first place.
        const bool neg = ival < 0;
        std::string z(static_cast<std::size_t>(iwidth), '0');
        const std::string_view digits = std::string_view(number).substr(neg ? 1 : 0);
        z.replace(z.size() - digits.size(), digits.size(), digits);
        if (neg) z[0] = '-';
        text.assign(z);
        nchar = iwidth;
        return;
    }
    if (!place_number(text, number, j, iwidth, nchar))
        fail_fill(text, j == 'C' || j == 'R' ? iwidth : static_cast<int>(text.width()), nchar);
}

void STRFMR(double value, std::string_view just, std::string_view form, int ndig, FixedText& text, int iwidth,
            int& nchar) {
    // Stays empty for a form that is neither bracketed nor begins with P, as well as for a number
    // that cannot be written. Both cases end in asterisks over iwidth characters, for left
    // justification too.
    std::optional<std::string> number;
    const std::string_view f = trim_both(form);
    if (!f.empty() && f[0] == '(')
        number = format_real(value, f);
    else if (first_upper(f) == 'P')
        number = pretty_real(value, ndig, static_cast<int>(text.width()));
    if (!number || !place_number(text, *number, first_upper(just), iwidth, nchar)) fail_fill(text, iwidth, nchar);
}

void STRADI(FixedText& text, int nblank, int ival) {
    const std::string number = std::to_string(ival);
    const std::size_t pos = trimmed_length(text.view()) + static_cast<std::size_t>(std::max(nblank, 0)) + 1;
    // A number that does not fit leaves the text untouched rather than cut. "FILE" with one blank
    // and the value 12 starts at column 6 and needs a width of at least 7.
    if (pos + number.size() - 1 > text.width()) return;
    text.put(pos, number);
}

void STRADT(FixedText& line, int& ipos, int igap, std::string_view text, int ifield) {
    const std::size_t w = line.width();
    const std::size_t from = static_cast<std::size_t>(std::max(ipos, 0));
    // Everything behind column ipos is cleared first. A text longer than its field is thereby cut
    // back by the next call, which starts its clearing at the end of that field.
    for (std::size_t i = from; i < w; ++i) line[i] = ' ';
    const long start = static_cast<long>(ipos) + igap + 1;
    if (start >= 1) line.put(static_cast<std::size_t>(start), text);
    // The position advances by the field, not by the text's length, so columns line up from row to
    // row. From ipos 10 with gap 2 and field 8 the text starts in column 13 and ipos becomes 20.
    ipos += igap + ifield;
}

double STRRDD(std::string_view text, int& istat) {
    const std::string_view t = trim_right(text);
    istat = 0;
    // A blank text is a valid zero with status 0. It has to be tested before the digit check,
    // which would otherwise report it as an error.
    if (trim_both(t).empty()) return 0.0;
    if (std::none_of(t.begin(), t.end(), is_digit)) {
        istat = kTextNoDigit;
        return 0.0;
    }
    double v = 0.0;
    const int st = numedit::read_real(t, v);
    if (st != 0) {
        istat = st;
        return 0.0;
    }
    return v;
}

float STRRDR(std::string_view text, int& istat) {
    const double v = STRRDD(text, istat);
    // The range is tested on the double, because converting a value beyond the float range is
    // undefined.
    if (istat == 0 && std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
        istat = numedit::kInputConversionError;
        return 0.0f;
    }
    return static_cast<float>(v);
}

int STRRDI(std::string_view text, int& istat) {
    // The limit is the same on both sides, so -2147483648 counts as out of range and comes back as
    // -2147483647.
    constexpr std::int64_t kLimit = 2147483647;
    // A plain whole number is read as an integer, exactly.
    std::int64_t n = 0;
    if (!trim_both(text).empty() && numedit::read_int(text, n) == 0) {
        istat = 0;
        if (n > kLimit || n < -kLimit) {
            istat = kTextOutOfRange;
            return static_cast<int>(n < 0 ? -kLimit : kLimit);
        }
        return static_cast<int>(n);
    }
    // Reached for a blank text and for whatever the integer reader refuses. "3.7" gives 3 with
    // kTextNotWhole, so a nonzero status can come with a usable value; a text that cannot be read
    // gives 0.
    const double v = STRRDD(text, istat);
    if (istat != 0) return 0;
    if (std::fabs(v) > static_cast<double>(kLimit)) {
        istat = kTextOutOfRange;
        return static_cast<int>(v < 0 ? -kLimit : kLimit);
    }
    const double t = std::trunc(v);
    if (t != v) istat = kTextNotWhole;
    return static_cast<int>(t);
}

int STRKEY(std::string_view word, std::span<const FixedText> list) { return strkey_impl(word, list); }
int STRKEY(std::string_view word, std::span<const std::string_view> list) { return strkey_impl(word, list); }

void STRITM(std::string_view text, int n, std::string_view sep, FixedText& item, int& istat) {
    item.blank();
    istat = kTextFewerItems;
    int k = 0;
    for_each_item(text, sep, [&](std::string_view it) {
        // Items count from 1, and an n of 0 or less gives the first one. The item was blanked
        // beforehand, so text must not be a view into it.
        if (++k < n) return true;
        item.assign(it);
        istat = 0;
        return false;
    });
}

void STRSPL(std::string_view text, std::string_view sep, int maxitems, int& nitems, std::span<FixedText> items,
            int& istat) {
    const std::size_t room = std::min(items.size(), static_cast<std::size_t>(std::max(maxitems, 0)));
    nitems = 0;
    istat = kTextAllItems;
    for_each_item(text, sep, [&](std::string_view it) {
        // The status changes only when a further item really exists: with room for 2, "a,b," still
        // reports kTextAllItems, "a,b,c" kTextMoreItems. Elements past nitems keep their former
        // content.
        if (static_cast<std::size_t>(nitems) == room) {
            istat = kTextMoreItems;
            return false;
        }
        items[static_cast<std::size_t>(nitems++)].assign(it);
        return true;
    });
}

void STRQUO(std::string_view text, FixedText& out) {
    const Span sp = nonblank_span(text);
    const bool blank = sp.first == sp.last;
    const bool quoted = !blank && text[sp.first] == '\'' && text[sp.last - 1] == '\'';
    const std::string_view body = text.substr(0, sp.last);
    // Quotes are added only for a blank in front of or inside the text; an apostrophe alone does
    // not cause them. A text already in quotes is passed on as it is, so quoting twice does no
    // harm.
    if (blank || quoted || body.find(' ') == std::string_view::npos) {
        out.assign(text);
        return;
    }
    std::string q = "'";
    for (char c : body) {
        q.push_back(c);
        // An apostrophe inside is doubled: it's here becomes 'it''s here'.
        if (c == '\'') q.push_back('\'');
    }
    q.push_back('\'');
    out.assign(q);
}

void STRBYT(std::int32_t ival, FixedText& text4) {
    // The shifts work on the unsigned value and put the highest byte first whatever the machine's
    // byte order: 1094861636 (hex 41424344) gives "ABCD".
    const auto u = static_cast<std::uint32_t>(ival);
    const char bytes[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                           static_cast<char>(u)};
    text4.put(1, std::string_view(bytes, 4));
}

void STRSHR(FixedText& text, int n) {
    // This view looks into text itself, so text must stay unchanged until the result has been
    // built in out.
    const std::string_view t = text.view();
    const std::size_t l0 = trimmed_length(t);
    if (static_cast<int>(l0) <= n) return;
    constexpr std::size_t kMaxWords = 10;
    // Words: runs between separators; each but the first keeps the one
    // separator character in front of it; the last word takes the rest.
    struct Word {
        std::size_t begin, len;
        char sep;
    };
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < l0 && is_word_sep(t[i])) ++i;
    const std::size_t lead = i;
    while (i < l0) {
        const char sep = i > 0 ? t[i - 1] : ' ';
        if (words.size() + 1 == kMaxWords) {
            words.push_back({i, l0 - i, sep});
            break;
        }
        std::size_t e = i;
        while (e < l0 && !is_word_sep(t[e])) ++e;
        words.push_back({i, e - i, sep});
        i = e;
        while (i < l0 && is_word_sep(t[i])) ++i;
    }
    // A single word is not shortened, even when it is longer than n.
    if (words.size() < 2) return;
    // The length as rebuilt (a run of separators closes up to one).
    long l = static_cast<long>(lead + words.size() - 1);
    for (const Word& w : words) l += static_cast<long>(w.len);
    std::vector<std::size_t> len(words.size());
    for (std::size_t k = 0; k < words.size(); ++k) len[k] = words[k].len;
    // Candidates: words above 4 characters, longest first, ties in text order.
    constexpr std::size_t kMinWord = 4;
    std::vector<std::size_t> cand;
    for (std::size_t k = 0; k < words.size(); ++k)
        if (len[k] > kMinWord) cand.push_back(k);
    // Cutting a whole group down to the next length keeps the list in descending order, so one
    // sort is enough for all rounds.
    std::stable_sort(cand.begin(), cand.end(), [&](std::size_t a, std::size_t b) { return len[a] > len[b]; });
    while (l > n && !cand.empty()) {
        const std::size_t top = len[cand.front()];
        std::size_t group = 0;
        while (group < cand.size() && len[cand[group]] == top) ++group;
        const std::size_t next = group < cand.size() ? std::max(len[cand[group]], kMinWord) : kMinWord;
        // Once the longest words are down to 4 characters nothing more can be gained. The loop
        // ends, and the result may still be longer than n.
        if (next >= top) break;
        const long whole_cut = static_cast<long>(group * (top - next));
        // Lengths 9, 9 and 6 with two separators make 26. For n 21 the two longest could lose 3
        // each, which is more than needed, so the excess of 5 is shared: each 2, extra 1, leaving
        // 7, 6 and 6.
        if (l - whole_cut <= n) {
            // Share the excess: each loses excess / group, the last
            // excess % group words one more.
            const long excess = l - n;
            const long each = excess / static_cast<long>(group);
            const long extra = excess % static_cast<long>(group);
            for (std::size_t g = 0; g < group; ++g)
                len[cand[g]] -= static_cast<std::size_t>(each + (static_cast<long>(g) >= static_cast<long>(group) - extra ? 1 : 0));
            l = n;
            break;
        }
        for (std::size_t g = 0; g < group; ++g) len[cand[g]] = next;
        l -= whole_cut;
    }
    std::string out(t.substr(0, lead));
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (k > 0) out.push_back(words[k].sep);
        out.append(t.substr(words[k].begin, len[k]));
    }
    text.assign(out);
}

void VERSION_12(FixedText& name, FixedText& title, FixedText& version, FixedText& update, FixedText& notes,
                FixedText& date) {
    fill_version_texts(name, title, version, update, notes, date,
                       {"STRPAK", "Text handling routines", "2.5-02", " ", " ", " 6-APR-2011"});
}

// ---- Terminated texts ----------------------------------------------------

std::size_t StrLength(MaybeText s) { return s ? s->size() : 0; }

std::optional<std::string> StrDupN(MaybeText s, std::size_t n) {
    if (!s) return std::nullopt;
    return std::string(s->substr(0, n));
}

// An empty text counts as blank but an absent one does not, while StrIsEmpty is true for both.
bool StrIsBlank(MaybeText s) { return s && std::all_of(s->begin(), s->end(), is_space); }

bool StrIsEmpty(MaybeText s) { return !s || s->empty(); }

// One absent text counts as empty; the result is absent only when both are.
std::optional<std::string> StrConcat(MaybeText a, MaybeText b) {
    if (!a && !b) return std::nullopt;
    std::string r(a.value_or(std::string_view{}));
    r.append(b.value_or(std::string_view{}));
    return r;
}

void StrAppend(std::optional<std::string>& p, MaybeText b) {
    if (p && b) p->append(*b);
}

std::optional<std::string> StrUpperCopy(MaybeText s) {
    if (!s) return std::nullopt;
    std::string r(*s);
    std::transform(r.begin(), r.end(), r.begin(), to_upper);
    return r;
}

std::optional<std::string> StrLowerCopy(MaybeText s) {
    if (!s) return std::nullopt;
    std::string r(*s);
    std::transform(r.begin(), r.end(), r.begin(), to_lower);
    return r;
}

// Two absent texts are not equal, here and in the comparisons without case.
bool StrEqual(MaybeText a, MaybeText b) { return a && b && *a == *b; }

bool StrEqualNoCase(MaybeText a, MaybeText b) {
    return a && b && a->size() == b->size() && std::equal(a->begin(), a->end(), b->begin(), [](char x, char y) {
               return to_upper(x) == to_upper(y);
           });
}

bool StrPrefixNoCase(MaybeText a, MaybeText b, std::size_t n) {
    if (!a || !b) return false;
    // A text shorter than n is compared at its full length: "AB" and "ABC" differ for n 3 and
    // agree for n 2.
    const std::string_view x = a->substr(0, n), y = b->substr(0, n);
    return StrEqualNoCase(x, y);
}

// The answer is 0-based, unlike that of STRFNB; an empty pattern is found at 0.
int StrFind(MaybeText pattern, MaybeText s) {
    if (!pattern || !s) return -1;
    const std::size_t p = s->find(*pattern);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

// Stricter than key_match: a name running past the keyword's end fails, as does an unmatched
// hyphen in first place or one used against a keyword that contains a blank. A name may end in the
// hyphen that skips, so "S-" matches "SHOW-FILE".
int KeyMatch(MaybeText keyword, MaybeText name) {
    if (!keyword || !name || name->empty()) return 0;
    const std::string_view k = *keyword, nm = *name;
    const bool key_has_blank = k.find(' ') != std::string_view::npos;
    std::size_t ik = 0, in = 0;
    while (in < nm.size()) {
        if (ik >= k.size()) return 0;  // the keyword ends before the name
        if (to_upper(nm[in]) == to_upper(k[ik])) {
            ++in;
            ++ik;
            continue;
        }
        if (nm[in] != '-' || in == 0 || key_has_blank) return 0;
        const std::size_t h = k.find('-', ik);
        if (h == std::string_view::npos) return 0;
        ++in;
        ik = h + 1;
    }
    if (nm.size() == k.size()) return kKeyExact;
    // EXIT has to be given in full; no abbreviation of it is accepted.
    if (StrEqualNoCase(k, "EXIT")) return 0;
    return static_cast<int>(k.size());
}

int KeyLookup(std::span<const std::string_view> list, MaybeText name) {
    if (!name || list.empty()) return kKeyNotFound;
    int exact = kKeyNotFound, abbrev = kKeyNotFound, n_exact = 0, n_abbrev = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int m = KeyMatch(list[i], name);
        if (m == kKeyExact) {
            exact = static_cast<int>(i);
            ++n_exact;
        } else if (m > 0) {
            abbrev = static_cast<int>(i);
            ++n_abbrev;
        }
    }
    // Exact matches outrank abbreviations, but the same keyword twice in the list is ambiguous,
    // where STRKEY would take the first. Places are 0-based here.
    if (n_exact > 0) return n_exact == 1 ? exact : kKeyAmbiguous;
    if (n_abbrev > 0) return n_abbrev == 1 ? abbrev : kKeyAmbiguous;
    return kKeyNotFound;
}

int StrToDouble(MaybeText s, double& value) {
    if (!s || s->empty()) return 0;
    std::string_view t = *s;
    // Leading blanks are refused by this test, while trailing ones are dropped below. On every
    // failure the caller's value stays as it was.
    if (std::string_view("0123456789.+-").find(t[0]) == std::string_view::npos) return 0;
    while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
    // The field reader also takes a Q exponent and an exponent sign without
    // its letter; here only e, E, d and D introduce an exponent.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == 'q' || c == 'Q' || is_space(c) || c == '\0') return 0;
        // A sign is allowed in first place or directly behind an exponent letter, so "1E+5" passes
        // and "1+5" does not.
        if ((c == '+' || c == '-') && i > 0 && std::string_view("eEdD").find(t[i - 1]) == std::string_view::npos)
            return 0;
    }
    double v = 0.0;
    if (numedit::read_real(t, v) != 0 || !std::isfinite(v)) return 0;
    value = v;
    return 1;
}

int StrToInt(MaybeText s, int& value) {
    double v = 0.0;
    if (!StrToDouble(s, v)) return 0;
    // Both limits are themselves excluded: 2147483647 is refused here although STRRDI accepts it.
    // "1e3" gives 1000, "2.5" fails instead of being truncated.
    if (v != std::trunc(v) || !(v > -2147483647.0 && v < 2147483647.0)) return 0;
    value = static_cast<int>(v);
    return 1;
}

}  // namespace brx
