// Numeric field editing. Every output form is built from the digits that
// std::to_chars gives at the precision the form needs (correctly rounded from
// the binary value), laid out by the form's rules, then placed right-justified
// in the field or replaced by '*' when it does not fit. No printf family on
// any path: the E form is written tens of millions of times per file.
#include "platform/numedit.h"
#include "platform/internal/numedit.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

namespace brx::numedit {
namespace {

// Digits and widths beyond these are refused with a field of '*': no form
// the program writes comes near them, and they bound the work buffers.
constexpr int kMaxDigits = 120;
constexpr int kMaxWidth = 400;

void stars(char* out, int w) { std::memset(out, '*', static_cast<std::size_t>(w)); }

// Put text (n characters) right-justified into the w-character field.
void place(char* out, int w, const char* text, int n) {
    if (n > w) {
        stars(out, w);
        return;
    }
    std::memset(out, ' ', static_cast<std::size_t>(w - n));
    std::memcpy(out + (w - n), text, static_cast<std::size_t>(n));
}

// NaN and the infinities in any real form. True when v was one of them.
bool edit_special(char* out, double v, int w) {
    if (std::isnan(v)) {
        place(out, w, "NaN", 3);
        return true;
    }
    if (std::isinf(v)) {
        if (!std::signbit(v)) {
            if (w >= 8)
                place(out, w, "Infinity", 8);
            else
                place(out, w, "Inf", 3);
        } else {
            if (w >= 9)
                place(out, w, "-Infinity", 9);
            else
                place(out, w, "-Inf", 4);
        }
        return true;
    }
    return false;
}

// |v| (finite, above 0) rounded to s significant digits (1 <= s <=
// kMaxDigits), as the fraction 0.DDDD times 10^exp10. The digits are written
// into buf (at least kMaxDigits + 8 characters) and digits points at them.
struct Rounded {
    const char* digits;
    int exp10;
};

Rounded round_to_significant(char* buf, double a, int s) {
    // "d.ddd...e-XXX" from buf[1]: s digits, the point, 'e', sign, exponent.
    const auto r = std::to_chars(buf + 1, buf + s + 8, a, std::chars_format::scientific, s - 1);
    const char* p = buf + 2;
    const char* digits = buf + 1;
    if (s > 1) {
        // Close the digits up over the point: buf[2 .. s+1].
        buf[2] = buf[1];
        digits = buf + 2;
        p += s;
    }
    ++p;  // 'e'
    const bool eneg = *p++ == '-';
    int x = 0;
    while (p < r.ptr) x = x * 10 + (*p++ - '0');
    return {digits, (eneg ? -x : x) + 1};
}

// The E form written straight into the w-character field, right-justified,
// or '*' when it does not fit.
void write_e(char* out, double v, int w, int scale, int s) {
    const double a = std::fabs(v);
    std::array<char, kMaxDigits + 8> buf;
    const char* digits = buf.data();
    int out_exp = 0;
    if (a == 0.0) {
        std::memset(buf.data(), '0', static_cast<std::size_t>(s));
    } else {
        const Rounded r = round_to_significant(buf.data(), a, s);
        digits = r.digits;
        out_exp = r.exp10 - scale;
    }
    const int ae = out_exp < 0 ? -out_exp : out_exp;
    if (ae > 999) {
        stars(out, w);
        return;
    }
    const bool neg = std::signbit(v) && a != 0.0;
    // sign, mantissa digits, point, zeros of a negative scale, exponent.
    int len = (neg ? 1 : 0) + s + 1 + (scale < 0 ? -scale : 0) + 4;
    // The optional zero of 0.DDDD only when the field has room for it.
    const bool lead_zero = scale <= 0 && len < w;
    if (lead_zero) ++len;
    if (len > w) {
        stars(out, w);
        return;
    }
    std::memset(out, ' ', static_cast<std::size_t>(w - len));
    char* q = out + (w - len);
    if (neg) *q++ = '-';
    if (scale <= 0) {
        if (lead_zero) *q++ = '0';
        *q++ = '.';
        for (int i = 0; i < -scale; ++i) *q++ = '0';
        std::memcpy(q, digits, static_cast<std::size_t>(s));
        q += s;
    } else {
        std::memcpy(q, digits, static_cast<std::size_t>(scale));
        q += scale;
        *q++ = '.';
        std::memcpy(q, digits + scale, static_cast<std::size_t>(s - scale));
        q += s - scale;
    }
    const char esign = out_exp < 0 ? '-' : '+';
    if (ae <= 99) {
        *q++ = 'E';
        *q++ = esign;
    } else {
        *q++ = esign;
        *q++ = static_cast<char>('0' + ae / 100);
    }
    *q++ = static_cast<char>('0' + (ae / 10) % 10);
    *q = static_cast<char>('0' + ae % 10);
}

// The F form laid out into line; returns its length (-1 when it cannot fit w).
int layout_f(char* line, double v, int w, int d) {
    const double a = std::fabs(v);
    // Integer digits alone beyond the width: no need to produce them.
    if (a >= 1e300 || (w < 300 && a >= std::pow(10.0, w))) return -1;
    std::array<char, kMaxWidth + kMaxDigits + 8> buf;
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, d);
    if (r.ec != std::errc{}) return -1;
    const char* b = buf.data();
    const int n = static_cast<int>(r.ptr - b);
    const int int_len = d > 0 ? n - d - 1 : n;
    bool all_zero = true;
    for (const char* p = b; p < r.ptr; ++p)
        if (*p >= '1' && *p <= '9') {
            all_zero = false;
            break;
        }
    const bool neg = std::signbit(v) && !all_zero;
    // The lone zero in front of the point may go when the field is too narrow.
    const bool zero_int = int_len == 1 && b[0] == '0';
    const int full = (neg ? 1 : 0) + int_len + 1 + d;
    const bool drop_zero = zero_int && d > 0 && full > w;
    if (full - (drop_zero ? 1 : 0) > w) return -1;
    char* q = line;
    if (neg) *q++ = '-';
    if (!drop_zero) {
        std::memcpy(q, b, static_cast<std::size_t>(int_len));
        q += int_len;
    }
    *q++ = '.';
    if (d > 0) {
        std::memcpy(q, b + int_len + 1, static_cast<std::size_t>(d));
        q += d;
    }
    return static_cast<int>(q - line);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

std::string_view trim_field(std::string_view f) {
    std::size_t b = 0, e = f.size();
    while (b < e && is_blank(f[b])) ++b;
    while (e > b && is_blank(f[e - 1])) --e;
    return f.substr(b, e - b);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// mantissa 'e' exponent converted exactly. The result's ptr is end when the
// whole text was taken (the text itself lives in a local buffer).
std::from_chars_result convert_mantissa_exponent(std::string_view mant, long exp, double& x, const char* end) {
    std::string big;
    std::array<char, 128> small;
    char* buf = small.data();
    const std::size_t need = mant.size() + 16;
    if (need > small.size()) {
        big.resize(need);
        buf = big.data();
    }
    std::memcpy(buf, mant.data(), mant.size());
    char* q = buf + mant.size();
    *q++ = 'e';
    q = std::to_chars(q, buf + need, exp).ptr;
    auto r = std::from_chars(buf, q, x, std::chars_format::general);
    r.ptr = r.ptr == q ? end : nullptr;
    return r;
}

template <class F>
std::string as_string(int w, F&& edit) {
    if (w <= 0) return {};
    std::string s(static_cast<std::size_t>(w), ' ');
    edit(s.data());
    return s;
}

}  // namespace

void edit_i_to(char* out, std::int64_t v, int w) {
    if (w <= 0) return;
    std::array<char, 24> buf;
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    place(out, w, buf.data(), static_cast<int>(r.ptr - buf.data()));
}

void edit_f_to(char* out, double v, int w, int d) {
    if (w <= 0) return;
    if (edit_special(out, v, w)) return;
    if (d < 0 || d > kMaxDigits || w > kMaxWidth) {
        stars(out, w);
        return;
    }
    std::array<char, kMaxWidth + kMaxDigits + 8> line;
    const int n = layout_f(line.data(), v, w, d);
    if (n < 0)
        stars(out, w);
    else
        place(out, w, line.data(), n);
}

namespace {

// A value whose exact decimal expansion has at most d + 1 significant
// digits (whole numbers such as node and element numbers, counts and codes,
// and short binary fractions such as 0.5 or -0.25: most fields of a model
// file) in the 1PEw.d field of a finite A >= 0. A normal double is M times
// 2^E with M odd; for E >= 0 it is the whole number M 2^E, for E = -k < 0 it
// is M 5^k / 10^k. When that integer fits in 64 bits and has at most d + 1
// digits, they are the field's digits exactly, with zeros behind them: no
// rounding, so no conversion of the general kind. False for any other value.
bool write_e_scale1_exact(char* out, double a, bool neg, int w, int d) {
    static constexpr std::array<std::uint64_t, 28> kPow5 = [] {
        std::array<std::uint64_t, 28> p{};
        p[0] = 1;
        for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
        return p;
    }();
    static constexpr std::array<std::uint64_t, 19> kPow10 = [] {
        std::array<std::uint64_t, 19> p{};
        p[0] = 1;
        for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
        return p;
    }();
    if (d > 17) return false;
    std::uint64_t n = 0;  // the digits as an integer
    int k = 0;            // n / 10^k is the value
    if (a != 0.0) {
        const auto bits = std::bit_cast<std::uint64_t>(a);
        const int biased = static_cast<int>(bits >> 52);
        if (biased == 0 || biased == 0x7ff) return false;  // subnormal, or no number
        std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        int e = biased - 1075;
        const int tz = std::countr_zero(m);
        m >>= tz;
        e += tz;
        if (e >= 0) {
            if (e > 63 || m > (~std::uint64_t{0} >> e)) return false;
            n = m << e;
        } else {
            k = -e;
            if (k >= static_cast<int>(kPow5.size()) || m > ~std::uint64_t{0} / kPow5[static_cast<std::size_t>(k)])
                return false;
            n = m * kPow5[static_cast<std::size_t>(k)];
        }
    }
    // More than d + 1 digits: the value is rounded the general way.
    if (n >= kPow10[static_cast<std::size_t>(d + 1)]) return false;
    // The digits from the last: two at a time while they fit 32 bits.
    static constexpr std::array<char, 200> kPairs = [] {
        std::array<char, 200> t{};
        for (std::size_t i = 0; i < 100; ++i) {
            t[2 * i] = static_cast<char>('0' + i / 10);
            t[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        return t;
    }();
    std::array<char, 20> digits;
    int nd = 0;
    while (n > 0xffffffffu) {
        digits[static_cast<std::size_t>(19 - nd++)] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    auto m32 = static_cast<std::uint32_t>(n);
    while (m32 >= 100) {
        const std::uint32_t r = m32 % 100;
        m32 /= 100;
        nd += 2;
        std::memcpy(digits.data() + (20 - nd), kPairs.data() + 2 * r, 2);
    }
    if (m32 >= 10) {
        nd += 2;
        std::memcpy(digits.data() + (20 - nd), kPairs.data() + 2 * m32, 2);
    } else {
        digits[static_cast<std::size_t>(19 - nd++)] = static_cast<char>('0' + m32);
    }
    const int exp10 = nd - 1 - k;  // within -28 .. 19: two digits
    const int len = (neg ? 1 : 0) + d + 6;
    std::memset(out, ' ', static_cast<std::size_t>(w - len));
    char* q = out + (w - len);
    if (neg) *q++ = '-';
    const char* p = digits.data() + (20 - nd);
    *q++ = *p++;
    *q++ = '.';
    std::memcpy(q, p, static_cast<std::size_t>(nd - 1));
    q += nd - 1;
    std::memset(q, '0', static_cast<std::size_t>(d - (nd - 1)));
    q += d - (nd - 1);
    const int ae = exp10 < 0 ? -exp10 : exp10;
    q[0] = 'E';
    q[1] = exp10 < 0 ? '-' : '+';
    q[2] = static_cast<char>('0' + ae / 10);
    q[3] = static_cast<char>('0' + ae % 10);
    return true;
}

// The 1PEw.d form (the interface files' number fields) when the field has room
// for every value: the digits and exponent as to_chars gives them at d
// decimals, "d.ddde+XX", moved into place. The same field as write_e.
void write_e_scale1(char* out, double v, int w, int d) {
    const double a = std::fabs(v);
    const bool neg = std::signbit(v) && a != 0.0;
    if (write_e_scale1_exact(out, a, neg, w, d)) return;
    {
        // A two-digit exponent, the common case: to_chars writes the
        // field's characters in place, "e" then made "E".
        const int len = (neg ? 1 : 0) + d + 6;
        char* const q = out + (w - len);
        char* const digits = q + (neg ? 1 : 0);
        const auto r = std::to_chars(digits, out + w, a, std::chars_format::scientific, d);
        if (r.ec == std::errc{} && r.ptr == out + w) {
            std::memset(out, ' ', static_cast<std::size_t>(w - len));
            if (neg) *q = '-';
            out[w - 4] = 'E';
            return;
        }
    }
    std::array<char, kMaxDigits + 12> buf;
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::scientific, d);
    // buf: digit, point, d digits, 'e', sign, two or three exponent digits.
    const int mant = d + 2;
    const int edigits = static_cast<int>(r.ptr - buf.data()) - mant - 2;
    const int len = (neg ? 1 : 0) + mant + 4;
    std::memset(out, ' ', static_cast<std::size_t>(w - len));
    char* q = out + (w - len);
    if (neg) *q++ = '-';
    std::memcpy(q, buf.data(), static_cast<std::size_t>(mant));
    q += mant;
    const char* e = buf.data() + mant + 1;  // the exponent's sign
    if (edigits == 2) {
        q[0] = 'E';
        q[1] = e[0] == '-' ? '-' : '+';
        q[2] = e[1];
        q[3] = e[2];
    } else {
        q[0] = e[0] == '-' ? '-' : '+';
        q[1] = e[1];
        q[2] = e[2];
        q[3] = e[3];
    }
}

}  // namespace

void edit_e_to(char* out, double v, int w, int d, int scale) {
    if (w <= 0) return;
    if (edit_special(out, v, w)) return;
    // The longest 1PEw.d field: sign, d + 1 digits, point, four exponent places.
    if (scale == 1 && d >= 1 && d <= kMaxDigits && w >= d + 7) {
        write_e_scale1(out, v, w, d);
        return;
    }
    detail::edit_e_general_to(out, v, w, d, scale);
}

void detail::edit_e_general_to(char* out, double v, int w, int d, int scale) {
    if (w <= 0) return;
    if (edit_special(out, v, w)) return;
    // Significant digits: d + k for a scale -d < k <= 0, d + 1 for 0 < k < d + 2.
    int s = 0;
    if (d >= 0 && d <= kMaxDigits) {
        if (scale <= 0 && scale > -d)
            s = d + scale;
        else if (scale > 0 && scale < d + 2)
            s = d + 1;
    }
    if (s < 1 || s > kMaxDigits) {
        stars(out, w);
        return;
    }
    write_e(out, v, w, scale, s);
}

void edit_g_to(char* out, double v, int w, int d) {
    if (w <= 0) return;
    if (edit_special(out, v, w)) return;
    if (d < 1 || d > kMaxDigits || w > kMaxWidth) {
        stars(out, w);
        return;
    }
    // Fixed point with d significant digits and four blanks behind when the
    // value rounded to d digits lies in [0.1, 10^d) or is zero.
    const double a = std::fabs(v);
    int decimals = -1;
    if (a == 0.0) {
        decimals = d - 1;
    } else {
        std::array<char, kMaxDigits + 8> buf;
        const int k = round_to_significant(buf.data(), a, d).exp10;
        if (k >= 0 && k <= d) decimals = d - k;
    }
    if (decimals < 0) {
        edit_e_to(out, v, w, d, 0);
        return;
    }
    constexpr int kTrail = 4;
    const int fw = w - kTrail;
    std::array<char, kMaxWidth + kMaxDigits + 8> line;
    const int n = fw > 0 ? layout_f(line.data(), v, fw, decimals) : -1;
    if (n < 0) {
        stars(out, w);
        return;
    }
    place(out, fw, line.data(), n);
    std::memset(out + fw, ' ', kTrail);
}

std::string edit_i(std::int64_t v, int w) {
    return as_string(w, [&](char* p) { edit_i_to(p, v, w); });
}
std::string edit_f(double v, int w, int d) {
    return as_string(w, [&](char* p) { edit_f_to(p, v, w, d); });
}
std::string edit_e(double v, int w, int d, int scale) {
    return as_string(w, [&](char* p) { edit_e_to(p, v, w, d, scale); });
}
std::string edit_g(double v, int w, int d) {
    return as_string(w, [&](char* p) { edit_g_to(p, v, w, d); });
}

namespace {

// Eight characters at p all digits (as one little-endian word).
bool eight_digits(std::uint64_t w) noexcept {
    return (((w + 0x4646464646464646ULL) | (w - 0x3030303030303030ULL)) & 0x8080808080808080ULL) == 0;
}

// The value of eight digits in a little-endian word.
std::uint64_t eight_digit_value(std::uint64_t w) noexcept {
    w -= 0x3030303030303030ULL;
    w = w * 10 + (w >> 8);
    return (((w & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
            (((w >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
           32;
}

// The fields the program writes: blanks, an optional sign, at most 19 digits
// with one point, an optional E exponent of one to three digits, nothing
// behind. When the digits as an integer and the power of ten are exact in a
// double, one multiplication or division rounds the value correctly (the
// double the general conversion gives) and v is set. False for any other
// field, which the general reading then takes.
bool read_plain(std::string_view field, double& v) noexcept {
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p < end && *p == ' ') ++p;
    if (p == end) return false;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    std::uint64_t m = 0;
    int ndigits = 0, frac = 0;
    while (p < end && is_digit(*p)) {
        m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
        ++ndigits;
    }
    if (p < end && *p == '.') {
        ++p;
        const char* const first = p;
        if constexpr (std::endian::native == std::endian::little) {
            while (end - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                if (!eight_digits(w)) break;
                m = m * 100000000ULL + eight_digit_value(w);
                p += 8;
                if (ndigits + (p - first) > 19) return false;
            }
        }
        while (p < end && is_digit(*p)) {
            m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
            if (ndigits + (p - first) > 19) return false;
        }
        frac = static_cast<int>(p - first);
        ndigits += frac;
    }
    if (ndigits == 0 || ndigits > 19 || m > (std::uint64_t{1} << 53)) return false;
    int exp = 0;
    if (p < end) {
        if (*p != 'E' && *p != 'e') return false;
        ++p;
        bool eneg = false;
        if (p < end && (*p == '+' || *p == '-')) eneg = *p++ == '-';
        const char* const first = p;
        while (p < end && is_digit(*p) && p - first < 3) exp = exp * 10 + (*p++ - '0');
        if (p == first || p != end) return false;
        if (eneg) exp = -exp;
    }
    const int k = exp - frac;
    if (k < -22 || k > 22) return false;
    const double mm = static_cast<double>(m);
    const double x = k >= 0 ? mm * kExactPowersOfTen[static_cast<std::size_t>(k)]
                            : mm / kExactPowersOfTen[static_cast<std::size_t>(-k)];
    v = neg ? -x : x;
    return true;
}

// The 1PE16.8 field of the interface files as the writer gives it: a blank,
// a blank or sign, d.dddddddd, E, a sign and two exponent digits, in exactly
// sixteen columns. The nine digits as an integer and the power of ten of the
// field are exact in a double when the exponent lies within 8 +- 22, so one
// multiplication or division gives the correctly rounded value, the same one
// read_plain gives (and as that one, a minus sign on zero reads as -0.0).
// False for any other field or exponent, v then unchanged.
bool read_e16(std::string_view field, double& v) noexcept {
    if constexpr (std::endian::native != std::endian::little) return false;
    if (field.size() != 16) return false;
    const char* const p = field.data();
    if (p[0] != ' ' || p[3] != '.' || p[12] != 'E' || !is_digit(p[2]) || !is_digit(p[14]) || !is_digit(p[15]))
        return false;
    const char s = p[1], es = p[13];
    if ((s != ' ' && s != '-' && s != '+') || (es != '+' && es != '-')) return false;
    std::uint64_t w;
    std::memcpy(&w, p + 4, 8);
    if (!eight_digits(w)) return false;
    const std::uint64_t m = static_cast<std::uint64_t>(p[2] - '0') * 100000000ULL + eight_digit_value(w);
    const int e = (p[14] - '0') * 10 + (p[15] - '0');
    const int k = (es == '-' ? -e : e) - 8;
    if (k < -22 || k > 22) return false;
    const double mm = static_cast<double>(m);
    const double x = k >= 0 ? mm * kExactPowersOfTen[static_cast<std::size_t>(k)]
                            : mm / kExactPowersOfTen[static_cast<std::size_t>(-k)];
    v = s == '-' ? -x : x;
    return true;
}

}  // namespace

namespace detail {

int read_real_general(std::string_view field, double& v) {
    if (read_plain(field, v)) return 0;
    const std::string_view f = trim_field(field);
    if (f.empty()) {
        v = 0.0;
        return 0;
    }
    std::size_t i = 0;
    bool neg = false;
    if (f[i] == '+' || f[i] == '-') neg = f[i++] == '-';
    // Mantissa: digits with at most one point, at least one digit.
    const std::size_t mant_begin = i;
    int ndigits = 0;
    bool point = false;
    for (; i < f.size(); ++i) {
        if (is_digit(f[i]))
            ++ndigits;
        else if (f[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (ndigits == 0) return kInputConversionError;
    const std::string_view mant = f.substr(mant_begin, i - mant_begin);
    // Exponent: a letter with an optional sign, or a sign alone.
    long exp = 0;
    if (i < f.size()) {
        const char c = f[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
            ++i;
        } else if (c != '+' && c != '-') {
            return kInputConversionError;
        }
        bool eneg = false;
        if (i < f.size() && (f[i] == '+' || f[i] == '-')) eneg = f[i++] == '-';
        if (i == f.size() || !is_digit(f[i])) return kInputConversionError;
        for (; i < f.size() && is_digit(f[i]); ++i)
            if (exp < 1000000) exp = exp * 10 + (f[i] - '0');
        if (i != f.size()) return kInputConversionError;
        if (eneg) exp = -exp;
    }
    // A field in the form from_chars takes as it stands (no exponent, or one
    // of a few digits after E) is converted in place; any other goes through
    // mantissa 'e' exponent in a buffer.
    const std::size_t exp_at = mant_begin + mant.size();
    const bool direct =
        exp_at == f.size() || ((f[exp_at] == 'E' || f[exp_at] == 'e') && f.size() - exp_at <= 6);
    double x = 0.0;
    const std::from_chars_result r = direct ? std::from_chars(mant.data(), f.data() + f.size(), x)
                                            : convert_mantissa_exponent(mant, exp, x, f.data() + f.size());
    if (r.ec == std::errc::result_out_of_range) {
        // Tell underflow (reads as zero) from overflow (an error) by the
        // decimal exponent of the first significant digit.
        long lead = 0;
        bool seen_point = false, seen_digit = false;
        for (char c : mant) {
            if (c == '.') {
                seen_point = true;
            } else if (c != '0' || seen_digit) {
                seen_digit = true;
                if (seen_point) break;
                ++lead;
            } else if (seen_point) {
                --lead;
            }
        }
        if (lead + exp > 0) return kInputConversionError;
        x = 0.0;
    } else if (r.ec != std::errc{} || r.ptr != f.data() + f.size()) {
        return kInputConversionError;
    }
    v = neg ? -x : x;
    return 0;
}

}  // namespace detail

int read_real(std::string_view field, double& v) {
    if (read_e16(field, v)) return 0;
    return detail::read_real_general(field, v);
}

int read_int(std::string_view field, std::int64_t& v) {
    std::string_view f = trim_field(field);
    if (f.empty()) {
        v = 0;
        return 0;
    }
    // One optional sign, then digits only (from_chars takes '-' but not '+').
    if (f[0] == '+') {
        f.remove_prefix(1);
        if (f.empty() || !is_digit(f[0])) return kInputConversionError;
    }
    const std::size_t first_digit = f[0] == '-' ? 1 : 0;
    if (f.size() <= first_digit || !is_digit(f[first_digit])) return kInputConversionError;
    std::int64_t x = 0;
    const auto r = std::from_chars(f.data(), f.data() + f.size(), x);
    if (r.ec != std::errc{} || r.ptr != f.data() + f.size()) return kInputConversionError;
    v = x;
    return 0;
}

}  // namespace brx::numedit
