// The card fields of a neutral file read and written (see layout.h for what
// a field may hold).
//
// A field is read in two steps. Nearly every field of a real file has the
// plain form (blanks, a sign, digits, for a real a decimal point and an
// exponent with its letter, blanks); such a field is taken in one pass over
// its columns, without a copy. The forms the writers write are taken faster
// still: a right-justified integer and a real in E16.9's columns are checked
// in place and their digits converted eight at a time. Anything else (blanks inside the number, an
// exponent without its letter, no decimal point, more digits than the one
// pass holds exactly) goes to the general reading, which decides. What
// holds: both steps give the same value, to the bit, for every field the
// plain step takes; the plain step never refuses a field, it only passes it
// on.
#include "convert/patran/layout.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "convert/patran/internal/fields.h"

namespace brx::patran::layout {
namespace {

constexpr std::size_t kMaxField = 64;

// The characters of TEXT without its blanks (and tabs) into BUF; false when
// more than BUF holds.
bool squeeze(std::string_view text, std::array<char, kMaxField>& buf, std::size_t& n) {
    n = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r') continue;
        if (n == buf.size()) return false;
        buf[n++] = c;
    }
    return true;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
constexpr int kPlainIntDigits = 9;    // below 10**9: no overflow of an int
constexpr int kPlainRealDigits = 19;  // below 10**19: no overflow of 64 bits
constexpr int kPlainExponentDigits = 4;

constexpr std::uint64_t kZeros = 0x3030303030303030;

// Eight characters of a field taken as one 8-byte word (the first in its low
// byte); false when the machine keeps words the other way round.
bool eight_bytes(const char* p, std::uint64_t& word) {
    if constexpr (std::endian::native != std::endian::little) return false;
    std::memcpy(&word, p, sizeof word);
    return true;
}

// The eight digit characters of WORD (the first in its low byte) as their
// number, all converted at once; false when a byte is not '0'..'9'.
bool eight_digits(std::uint64_t digits, std::uint64_t& value) {
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0;
    // Every byte '0'..'9': high nibble 3, and adding 6 does not carry out of it.
    if ((digits & kHigh) != kZeros || ((digits + 0x0606060606060606) & kHigh) != kZeros) return false;
    std::uint64_t v = digits - kZeros;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
    value = (v * 10000 + (v >> 32)) & 0x00000000FFFFFFFF;
    return true;
}

// An integer field of at most eight columns right-justified in full
// (blanks, a sign, digits to its last column), taken as one 8-byte word: the blanks and the sign are counted
// off the word's low bytes, replaced by zero digits, and the eight digits
// converted at once. False when the field is not of that form.
bool right_justified_i8(std::string_view text, int& value) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020;
    std::uint64_t word = kBlanks;
    if (text.size() == static_cast<std::size_t>(kIntWidth)) {
        if (!eight_bytes(text.data(), word)) return false;
    } else {
        // A narrower field (the I2 of a header, a flag column) read as the
        // same digits right-justified in eight columns: blanks before it.
        if (text.empty() || text.size() > sizeof word) return false;
        std::array<char, sizeof word> padded;
        padded.fill(' ');
        std::memcpy(padded.data() + (padded.size() - text.size()), text.data(), text.size());
        if (!eight_bytes(padded.data(), word)) return false;
    }
    const std::uint64_t marks = word ^ kBlanks;  // 0 bytes where the blanks are
    if (marks == 0) {
        value = 0;
        return true;
    }
    auto lead = static_cast<std::size_t>(std::countr_zero(marks) / 8);
    const auto first = static_cast<char>((word >> (8 * lead)) & 0xFF);
    const bool negative = first == '-';
    if (first == '-' || first == '+') ++lead;
    if (lead == sizeof word) return false;
    const std::uint64_t low = (std::uint64_t{1} << (8 * lead)) - 1;  // lead < 8
    std::uint64_t v = 0;
    if (!eight_digits((word & ~low) | (kZeros & low), v)) return false;
    value = negative ? -static_cast<int>(v) : static_cast<int>(v);
    return true;
}

// A mantissa and a power of ten, both exact in a double (at most 2**53 and
// 10**22), as one correctly rounded double: one multiplication or division,
// as from_chars rounds. False when they are not both exact.
bool exact_scaled(std::uint64_t mantissa, int scale, bool negative, double& value) {
    const int last = static_cast<int>(kExactPowers.size()) - 1;
    if (mantissa > kExactMantissa || scale < -last || scale > last) return false;
    double v = static_cast<double>(mantissa);
    if (scale < 0)
        v /= kExactPowers[static_cast<std::size_t>(-scale)];
    else
        v *= kExactPowers[static_cast<std::size_t>(scale)];
    value = negative ? -v : v;
    return true;
}

// A real field of sixteen columns in the form E16.9 writes it: a blank or a
// sign, one digit, the point, nine digits, the exponent letter, its sign and
// two digits (" 0.123456789E+02"). Its columns are checked in place and the
// digits converted eight at a time; the value is the one plain_real gives
// the same field (the same mantissa and power of ten, rounded the same
// way). False when the field is not of that form.
bool e16_9(std::string_view text, double& value) {
    if (text.size() != static_cast<std::size_t>(kRealWidth)) return false;
    const char* t = text.data();
    const char lead = t[0];
    const char letter = t[12];
    const char esign = t[13];
    if ((lead != ' ' && lead != '-' && lead != '+') || !digit(t[1]) || t[2] != '.' || !digit(t[11]) ||
        (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') || (esign != '+' && esign != '-') ||
        !digit(t[14]) || !digit(t[15]))
        return false;
    std::uint64_t word = 0, eight = 0;
    if (!eight_bytes(t + 3, word) || !eight_digits(word, eight)) return false;
    const std::uint64_t mantissa =
        static_cast<std::uint64_t>(t[1] - '0') * 1000000000 + eight * 10 + static_cast<std::uint64_t>(t[11] - '0');
    const int exponent = (t[14] - '0') * 10 + (t[15] - '0');
    return exact_scaled(mantissa, (esign == '-' ? -exponent : exponent) - kRealDecimals, lead == '-', value);
}

// A plain integer field: blanks, a sign, at most nine digits, blanks. False
// when the field is not of that form (VALUE then untouched).
bool plain_int(std::string_view text, int& value) {
    if (right_justified_i8(text, value)) return true;
    const char* p = text.data();
    const char* const e = p + text.size();
    while (p < e && *p == ' ') ++p;
    if (p == e) {
        value = 0;
        return true;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* const d = p;
    int v = 0;
    while (p < e && digit(*p) && p - d < kPlainIntDigits) v = v * 10 + (*p++ - '0');
    if (p == d) return false;
    while (p < e && *p == ' ') ++p;
    if (p != e) return false;
    value = negative ? -v : v;
    return true;
}

// A plain real field: blanks, a sign, digits with a decimal point, an
// exponent led by E, e, D or d, blanks. Its value is the digits as an
// integer times a power of ten; when both are exact in a double (at most
// 2**53 and 10**22) one multiplication or division rounds once, correctly,
// as from_chars does. False when the field is not of that form or its value
// is not reached so (VALUE then untouched).
bool plain_real(std::string_view text, double& value) {
    const char* p = text.data();
    const char* const e = p + text.size();
    while (p < e && *p == ' ') ++p;
    if (p == e) {
        value = 0.0;
        return true;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; p < e; ++p) {
        if (digit(*p)) {
            if (digits == kPlainRealDigits) return false;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            ++digits;
            decimals += point ? 1 : 0;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0 || !point) return false;
    int exponent = 0;
    if (p < e && *p != ' ') {
        if (*p != 'E' && *p != 'e' && *p != 'D' && *p != 'd') return false;
        ++p;
        const bool eneg = p < e && *p == '-';
        if (p < e && (*p == '-' || *p == '+')) ++p;
        const char* const d = p;
        while (p < e && digit(*p) && p - d < kPlainExponentDigits) exponent = exponent * 10 + (*p++ - '0');
        if (p == d) return false;
        if (eneg) exponent = -exponent;
    }
    while (p < e && *p == ' ') ++p;
    if (p != e) return false;
    return exact_scaled(mantissa, exponent - decimals, negative, value);
}

}  // namespace

std::string_view field(std::string_view card, int from, int width) {
    const auto f = static_cast<std::size_t>(from);
    if (from < 0 || f >= card.size()) return {};
    return card.substr(f, static_cast<std::size_t>(width));
}

const SectionMeaning* section_meaning(std::string_view record) {
    for (const SectionMeaning& m : kSectionMeanings)
        if (m.record == record) return &m;
    return nullptr;
}

int section_fault(const SectionMeaning& m, std::span<const double> dims) {
    const auto dim = [&](int k) {
        return k >= 1 && static_cast<std::size_t>(k) <= dims.size() ? dims[static_cast<std::size_t>(k - 1)] : 0.0;
    };
    for (int k = 1; k <= m.count; ++k)
        if (!holds(m.dims[static_cast<std::size_t>(k - 1)], dim(k))) return k;
    for (std::size_t r = 0; r < m.relations.size(); ++r) {
        const SectionRelation& rel = m.relations[r];
        if (rel.says.empty()) continue;
        const double sum = (dim(rel.a) + (rel.b > 0 ? dim(rel.b) : 0.0)) * rel.factor;
        const double other = rel.right > 0 ? dim(rel.right) : 0.0;
        const bool ok =
            rel.right > 0 ? (rel.strict ? sum < other : sum <= other) : (rel.strict ? sum > 0.0 : sum >= 0.0);
        if (!ok) return 100 + static_cast<int>(r) + 1;
    }
    return 0;
}

std::string text(std::string_view field) {
    std::string t(field);
    for (char& c : t) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\t')
            c = ' ';
        else if (u < 0x20 || u == 0x7f)
            c = '?';
    }
    return t;
}

bool read_int(std::string_view text, int& value) {
    // A field of one column (a flag, a digit of a code): a blank is 0, a
    // digit its value, as the plain step takes them; anything else goes on.
    if (text.size() == 1 && (text[0] == ' ' || digit(text[0]))) {
        value = text[0] == ' ' ? 0 : text[0] - '0';
        return true;
    }
    return plain_int(text, value) || read_int_general(text, value);
}

bool read_real(std::string_view text, double& value) {
    return e16_9(text, value) || plain_real(text, value) || read_real_general(text, value);
}

bool read_single(std::string_view text, double& value) {
    if (!read_real(text, value)) return false;
    // What rounds to the largest 4-byte real is held; from the midpoint
    // between it and 2**128 on, a 4-byte real would be an infinity.
    constexpr double kBeyondSingle = 0x1.ffffffp+127;
    if (std::fabs(value) < kBeyondSingle) return true;
    value = 0.0;
    return false;
}

bool read_int_general(std::string_view text, int& value) {
    value = 0;
    std::array<char, kMaxField> buf{};
    std::size_t n = 0;
    if (!squeeze(text, buf, n)) return false;
    if (n == 0) return true;
    const char* b = buf.data();
    const char* e = b + n;
    if (*b == '+') ++b;
    if (b == e) return false;
    int v = 0;
    const auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e) return false;
    value = v;
    return true;
}

bool read_real_general(std::string_view text, double& value) {
    value = 0.0;
    std::array<char, kMaxField> buf{};
    std::size_t n = 0;
    if (!squeeze(text, buf, n)) return false;
    if (n == 0) return true;
    // Split into sign, mantissa and exponent, as a formatted read takes them.
    std::size_t i = 0;
    bool negative = false;
    if (buf[i] == '+' || buf[i] == '-') negative = buf[i++] == '-';
    const std::size_t mant_begin = i;
    bool point = false;
    int digits = 0;
    for (; i < n; ++i) {
        if (digit(buf[i])) {
            ++digits;
        } else if (buf[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    const std::size_t mant_end = i;
    long exponent = 0;
    if (i < n) {
        if (buf[i] == 'E' || buf[i] == 'e' || buf[i] == 'D' || buf[i] == 'd') ++i;
        bool eneg = false;
        if (i < n && (buf[i] == '+' || buf[i] == '-')) eneg = buf[i++] == '-';
        if (i == n) return false;
        long ev = 0;
        for (; i < n; ++i) {
            if (!digit(buf[i])) return false;
            ev = ev * 10 + (buf[i] - '0');
            if (ev > 9999) return false;
        }
        exponent = eneg ? -ev : ev;
    }
    if (!point) exponent -= kRealDecimals;
    // The mantissa as from_chars takes it, the exponent behind it.
    std::array<char, kMaxField + 8> num{};
    std::size_t m = 0;
    for (std::size_t k = mant_begin; k < mant_end; ++k) num[m++] = buf[k];
    num[m++] = 'e';
    const auto [pe, ece] = std::to_chars(num.data() + m, num.data() + num.size(), exponent);
    if (ece != std::errc()) return false;
    const char* end = pe;
    double v = 0.0;
    const auto [p, ec] = std::from_chars(num.data(), end, v);
    if (p != end) return false;
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as 0; overflow cannot be held.
        if (exponent > 0) return false;
        v = 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

bool read_header(std::string_view card, Header& h) {
    if (!read_int(field(card, 0, kTypeWidth), h.w[0])) return false;
    return read_ints(card, kTypeWidth, std::span<int>(h.w).subspan(1));
}

bool read_ints(std::string_view card, int from, std::span<int> out) {
    bool ok = true;
    for (std::size_t k = 0; k < out.size(); ++k) {
        const std::string_view f = field(card, from + static_cast<int>(k) * kIntWidth, kIntWidth);
        if (!right_justified_i8(f, out[k])) ok = read_int(f, out[k]) && ok;
    }
    return ok;
}

bool read_reals(std::string_view card, int from, std::span<double> out) {
    bool ok = true;
    for (std::size_t k = 0; k < out.size(); ++k)
        ok = read_real(field(card, from + static_cast<int>(k) * kRealWidth, kRealWidth), out[k]) && ok;
    return ok;
}

bool read_singles(std::string_view card, int from, std::span<double> out) {
    bool ok = true;
    for (std::size_t k = 0; k < out.size(); ++k)
        ok = read_single(field(card, from + static_cast<int>(k) * kRealWidth, kRealWidth), out[k]) && ok;
    return ok;
}

std::string_view first_refused_single(std::string_view card, int from, int count, bool& beyond) {
    beyond = false;
    for (int k = 0; k < count; ++k) {
        const std::string_view f = field(card, from + k * kRealWidth, kRealWidth);
        double v = 0.0;
        if (read_single(f, v)) continue;
        beyond = read_real(f, v);
        return f;
    }
    return {};
}

bool put_int(std::string& card, long long value, int width) {
    std::array<char, 24> buf{};
    const auto [p, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    const auto len = static_cast<int>(p - buf.data());
    if (ec != std::errc() || len > width) {
        card.append(static_cast<std::size_t>(width), '*');
        return false;
    }
    card.append(static_cast<std::size_t>(width - len), ' ');
    card.append(buf.data(), static_cast<std::size_t>(len));
    return true;
}

bool put_real(std::string& card, double value) {
    if (!std::isfinite(value)) {
        card.append(static_cast<std::size_t>(kRealWidth), '*');
        return false;
    }
    std::array<char, 40> buf{};
    int exponent = 0;
    char digits[kRealDecimals] = {'0', '0', '0', '0', '0', '0', '0', '0', '0'};
    if (value != 0.0) {
        // d.dddddddde+xx: nine significant digits, then 0.ddddddddd x 10^(xx+1).
        const auto [p, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                           std::chars_format::scientific, kRealDecimals - 1);
        if (ec != std::errc()) {
            card.append(static_cast<std::size_t>(kRealWidth), '*');
            return false;
        }
        const char* s = buf.data();
        int nd = 0;
        for (; s < p && *s != 'e'; ++s)
            if (digit(*s) && nd < kRealDecimals) digits[nd++] = *s;
        int ev = 0;
        if (s < p) (void)std::from_chars(s[1] == '+' ? s + 2 : s + 1, p, ev);
        exponent = ev + 1;
    }
    char out[kRealWidth + 4];
    std::size_t k = 0;
    out[k++] = value < 0.0 ? '-' : ' ';
    out[k++] = '0';
    out[k++] = '.';
    for (char d : digits) out[k++] = d;
    const int ea = std::abs(exponent);
    if (ea > 99) {
        out[k++] = exponent < 0 ? '-' : '+';
        out[k++] = static_cast<char>('0' + ea / 100 % 10);
    } else {
        out[k++] = 'E';
        out[k++] = exponent < 0 ? '-' : '+';
    }
    out[k++] = static_cast<char>('0' + ea / 10 % 10);
    out[k++] = static_cast<char>('0' + ea % 10);
    card.append(out, k);
    // Whether the digits as written are held by a 4-byte real.
    double back = 0.0;
    return read_single(std::string_view(out, k), back);
}

void put_text(std::string& card, std::string_view text, int width) {
    const auto w = static_cast<std::size_t>(width);
    const std::string_view t = text.substr(0, w);
    card.append(t);
    card.append(w - t.size(), ' ');
}

std::string header_card(const Header& h) {
    std::string card;
    card.reserve(kCardColumns);
    put_int(card, h.w[0], kTypeWidth);
    for (std::size_t k = 1; k < h.w.size(); ++k) put_int(card, h.w[k]);
    return card;
}

}  // namespace brx::patran::layout
