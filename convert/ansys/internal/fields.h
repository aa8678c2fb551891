// The number fields of block rows as read_fixed reads them: the general
// readers of a whole-number and a real field, and the plain forms that the
// rows of a CDWRITE archive hold ("       1002", " 1.0000000000000E-01"),
// taken at once.
//
// What holds:
//  - a plain reader answers true only for a field of its plain form, and
//    then gives exactly the value the general reader gives (a real bit for
//    bit, -0.0 included); for any other field it answers false and says
//    nothing, and the general reader decides;
//  - plain_int takes a field of 9 to 15 columns of blanks and one to
//    eight digits that end it: the value is below 10^8, inside the int
//    range (a sign, and any other form, go the general road);
//  - plain_real takes blanks, an optional sign, digits with an optional
//    point (at most 19 digits in all, their value at most 2^53), an
//    optional exponent (E or e, an optional sign, one to three digits) and
//    blanks, where the decimal exponent of the digits' value lies within
//    -22 to 22: the value is the digits' value (exact as a double) times or
//    over an exact power of ten, one correctly rounded operation, as
//    std::from_chars rounds the text.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace brx::ansys::fields {

// The general readers: a field of blanks is 0; false when the field is not
// a number of its kind (a real that is NaN or infinite, or out of range, is
// none).
[[nodiscard]] bool general_int(const char* b, const char* e, int& v);
[[nodiscard]] bool general_real(const char* b, const char* e, double& v);

namespace detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

inline std::uint64_t load8(const char* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        for (int k = 0; k < 8; ++k, w >>= 8) r = (r << 8) | (w & 0xFF);
        w = r;
    }
    return w;  // the byte at P in the low eight bits
}

// True when each of the eight bytes of W is a digit '0' to '9'. A byte of
// 0xFA or above may carry into the next byte's test: it fails its own test
// either way, so the answer stands.
inline bool eight_digits(std::uint64_t w) {
    return ((w & (kOnes * 0xF0)) | (((w + kOnes * 0x06) & (kOnes * 0xF0)) >> 4)) == kOnes * 0x33;
}

// The count of digits W begins with (its low bytes first), 0 to 8. Exact
// byte by byte: no carry crosses from one byte into the next.
inline int leading_digits(std::uint64_t w) {
    const std::uint64_t a = w ^ (kOnes * '0');                            // a digit's byte: 0 to 9
    const std::uint64_t big = ((a & (kOnes * 0x7F)) + kOnes * 0x76) | a;  // bit 7: the byte is 10 or more
    const std::uint64_t other = big & (kOnes * 0x80);
    return other == 0 ? 8 : std::countr_zero(other) / 8;
}

// The value of eight digit values 0 to 9 (the first, most significant, in
// the low byte).
inline std::uint32_t eight_digit_value(std::uint64_t d) {
    d = d * 10 + (d >> 8);  // pairs in every other byte
    d = (((d & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((d >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return static_cast<std::uint32_t>(d);
}

inline bool all_spaces(const char* b, const char* e) {
    for (; e - b >= 8; b += 8)
        if (load8(b) != kOnes * ' ') return false;
    for (; b < e; ++b)
        if (*b != ' ') return false;
    return true;
}

}  // namespace detail

// A whole-number field of 9 to 15 columns: blanks, then one to eight
// digits in its last eight bytes. A sign, and any other field, is left to
// the general road.
inline bool plain_int(const char* b, const char* e, int& v) {
    using namespace detail;
    const auto width = static_cast<std::uint64_t>(e - b);
    if (width - 9 > 6) return false;  // 9 to 15 columns
    // The columns before the last eight: blanks.
    const std::uint64_t head = (load8(b) ^ (kOnes * ' ')) & ((std::uint64_t{1} << (width * 8 - 64)) - 1);
    const std::uint64_t w = load8(e - 8);
    const std::uint64_t other = w ^ (kOnes * ' ');  // the bytes that are no blank
    if (head != 0 || other == 0) return false;
    // The blanks before the number read as zeros ('0' is a blank with 0x10
    // set); the rest must be digits.
    const unsigned lead = static_cast<unsigned>(std::countr_zero(other)) & 56;
    const std::uint64_t u = w | ((kOnes * 0x10) & ((std::uint64_t{1} << lead) - 1));
    if (!eight_digits(u)) return false;
    v = static_cast<int>(eight_digit_value(u & (kOnes * 0x0F)));
    return true;
}

namespace detail {

inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::uint64_t kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The digits from P on (before E) added to M, P moved past them; their
// count, or -1 when COUNT, the digits of M, would pass 19.
inline int digits(const char*& p, const char* e, std::uint64_t& m, int& count) {
    const char* const start = p;
    while (e - p >= 8) {
        const std::uint64_t w = load8(p);
        const int n = leading_digits(w);
        if (n == 0) break;
        count += n;
        if (count > 19) return -1;
        // The N digits moved to the top of the word, zeros before them.
        const std::uint64_t d = (w - kOnes * '0') << (64 - 8 * n);
        m = m * kScales[n] + eight_digit_value(d);
        p += n;
        if (n < 8) return static_cast<int>(p - start);
    }
    for (; p < e && static_cast<unsigned>(*p - '0') <= 9; ++p) {
        if (++count > 19) return -1;
        m = m * 10 + static_cast<unsigned>(*p - '0');
    }
    return static_cast<int>(p - start);
}

}  // namespace detail

inline bool plain_real(const char* b, const char* e, double& v) {
    using namespace detail;
    const char* p = b;
    while (p < e && *p == ' ') ++p;
    bool negative = false;
    if (p < e && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t m = 0;
    int count = 0;
    const int whole = digits(p, e, m, count);
    if (whole < 0) return false;
    int fraction = 0;
    if (p < e && *p == '.') {
        ++p;
        fraction = digits(p, e, m, count);
        if (fraction < 0) return false;
    }
    if (whole + fraction == 0) return false;
    int exponent = 0;
    if (p < e && (*p == 'E' || *p == 'e')) {
        ++p;
        bool down = false;
        if (p < e && (*p == '-' || *p == '+')) {
            down = *p == '-';
            ++p;
        }
        const char* const first = p;
        while (p < e && static_cast<unsigned>(*p - '0') <= 9 && p - first < 3) exponent = exponent * 10 + (*p++ - '0');
        if (p == first) return false;
        if (down) exponent = -exponent;
    }
    if (!all_spaces(p, e)) return false;
    if (m > (std::uint64_t{1} << 53)) return false;
    const int scale = exponent - fraction;
    if (scale < -22 || scale > 22) return false;
    double d = static_cast<double>(m);
    d = scale < 0 ? d / kPowersOfTen[-scale] : d * kPowersOfTen[scale];
    v = negative ? -d : d;
    return true;
}

}  // namespace brx::ansys::fields
