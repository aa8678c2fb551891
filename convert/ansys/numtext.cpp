// Number texts of the writer through std::to_chars: the digits, the
// exponent and the NaN and infinity words to_chars writes are those of
// printf with the same precision (both round correctly); only the letters
// are lower case, and they are raised here.
//
// A real of up to 15 significant digits is made from its shortest text
// (the shortest digits that read back as the value, the closest of them to
// it), rounded to the digits asked for. That is the correctly rounded text
// of the value itself:
//  - a shortest text of no more digits than asked for is the value's
//    nearest text of that many digits, as the two lie within half a unit
//    of the value's last binary place and texts of 15 digits lie more than
//    two such units apart (of normal numbers; subnormal ones take the
//    general way);
//  - a longer shortest text rounds the way the value does, as the midpoint
//    the rounding turns on can lie between them only when it is itself a
//    text that reads back as the value, shorter or closer than the
//    shortest; it is taken the general way only when it is that midpoint
//    (its digits past those asked for are a single 5).
//
// A value that is a single-precision number (as the working file holds
// them), m x 2^e with m below 2^24, is rounded exactly in integers
// instead: m x 2^e / 10^k for the k that leaves D + 1 digits before the
// point, with 128-bit products, halves to even as printf rounds them. It
// takes the ways above where the products would not fit.
#include "convert/ansys/internal/numtext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace brx::ansys {

namespace {

using U128 = unsigned __int128;

constexpr int kMostFivePower = 27;  // 5^27 < 2^63
constexpr std::array<std::uint64_t, kMostFivePower + 1> kFive = [] {
    std::array<std::uint64_t, kMostFivePower + 1> a{};
    a[0] = 1;
    for (std::size_t k = 1; k < a.size(); ++k) a[k] = a[k - 1] * 5;
    return a;
}();
constexpr std::array<std::uint64_t, 17> kTen = [] {
    std::array<std::uint64_t, 17> a{};
    a[0] = 1;
    for (std::size_t k = 1; k < a.size(); ++k) a[k] = a[k - 1] * 10;
    return a;
}();

constexpr std::array<char, 200> kPairs = [] {
    std::array<char, 200> a{};
    for (std::size_t k = 0; k < 100; ++k) {
        a[2 * k] = static_cast<char>('0' + k / 10);
        a[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return a;
}();

// The digits of V with D decimals (at most 14) and its exponent, V being
// M x 2^E (M below 2^24, not 0): false where the products do not fit.
bool single_digits(std::uint32_t m, int e, int d, std::uint64_t& q, int& ex) {
    const int lb = e + std::bit_width(m) - 1;  // 2^lb <= V < 2^(lb + 1)
    ex = (lb * 78913) >> 18;                   // about lb x log10(2): the exponent or one below it
    for (int tries = 0; tries < 3; ++tries) {
        const int k = ex - d;  // Q = V / 10^k has d + 1 digits before the point
        U128 rem = 0, half = 0, whole = 0;
        bool odd_tie = false;
        if (k <= 0) {
            if (-k > kMostFivePower) return false;
            const U128 a = static_cast<U128>(m) * kFive[static_cast<std::size_t>(-k)];
            const int s = k - e;  // Q = a / 2^s
            if (s <= 0) {
                if (-s > 40) return false;
                whole = a << -s;
            } else {
                if (s > 120) return false;
                whole = a >> s;
                rem = a & ((U128{1} << s) - 1);
                half = U128{1} << (s - 1);
                odd_tie = true;
            }
        } else {
            if (k > kMostFivePower || e - k < 0 || e - k > 100) return false;
            const U128 b = static_cast<U128>(m) << (e - k);  // Q = b / 5^k: never a tie
            const std::uint64_t f = kFive[static_cast<std::size_t>(k)];
            whole = b / f;
            rem = (b % f) * 2;
            half = f;
        }
        if (whole >= kTen[static_cast<std::size_t>(d + 1)]) {
            ++ex;
            continue;
        }
        if (whole < kTen[static_cast<std::size_t>(d)]) {
            --ex;
            continue;
        }
        q = static_cast<std::uint64_t>(whole);
        if (rem > half || (odd_tie && rem == half && rem != 0 && (q & 1) != 0)) ++q;
        if (q == kTen[static_cast<std::size_t>(d + 1)]) {
            q = kTen[static_cast<std::size_t>(d)];
            ++ex;
        }
        return true;
    }
    return false;
}

// The text of a single-precision V into OUT as shortest_e makes it;
// nullptr where it does not fit the integer way.
char* single_e(char* out, double v, int d) {
    const auto f = static_cast<float>(v);
    if (static_cast<double>(f) != v || v == 0.0 || !std::isfinite(f)) return nullptr;
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const int be = static_cast<int>((bits >> 23) & 0xff);
    const std::uint32_t m = be == 0 ? (bits & 0x7fffff) : ((bits & 0x7fffff) | 0x800000);
    const int e = be == 0 ? -149 : be - 150;
    std::uint64_t q = 0;
    int ex = 0;
    if (!single_digits(m, e, d, q, ex)) return nullptr;
    char* o = out;
    if (bits >> 31) *o++ = '-';
    // The d + 1 digits of Q, two at a time from the right.
    char dig[20];
    int i = d;
    for (; i >= 1; i -= 2) {
        const auto pair = static_cast<std::size_t>(q % 100) * 2;
        q /= 100;
        dig[i] = kPairs[pair + 1];
        dig[i - 1] = kPairs[pair];
    }
    if (i == 0) dig[0] = static_cast<char>('0' + q);
    *o++ = dig[0];
    if (d > 0) {
        *o++ = '.';
        std::memcpy(o, dig + 1, static_cast<std::size_t>(d));
        o += d;
    }
    *o++ = 'E';
    *o++ = ex < 0 ? '-' : '+';
    const int ax = std::abs(ex);
    if (ax >= 100) *o++ = static_cast<char>('0' + ax / 100);
    *o++ = static_cast<char>('0' + ax / 10 % 10);
    *o++ = static_cast<char>('0' + ax % 10);
    return o;
}

// The exponent-form text of V with D decimals (at most 14) into OUT,
// upper case, without padding; its end, or nullptr where the value takes
// the general way.
char* shortest_e(char* out, double v, int d) {
    if (!std::isfinite(v) || d < 0 || d > 14) return nullptr;
    if (v != 0.0 && std::fabs(v) < std::numeric_limits<double>::min()) return nullptr;
    if (v == 0.0) {
        // Zero, of either sign: no digits to look for.
        char* o = out;
        if (std::signbit(v)) *o++ = '-';
        *o++ = '0';
        if (d > 0) {
            *o++ = '.';
            std::memset(o, '0', static_cast<std::size_t>(d));
            o += d;
        }
        std::memcpy(o, "E+00", 4);
        return o + 4;
    }
    if (char* o = single_e(out, v, d)) return o;
    char s[40];
    const std::to_chars_result r = std::to_chars(s, s + sizeof s, v, std::chars_format::scientific);
    if (r.ec != std::errc()) return nullptr;
    const char* p = s;
    char* o = out;
    if (*p == '-') *o++ = *p++;
    // The digits of the shortest text, the point left out.
    std::array<char, 24> dig{};
    int k = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') dig[static_cast<std::size_t>(k++)] = *p;
    if (p == r.ptr || k == 0) return nullptr;
    ++p;  // 'e'
    const bool eneg = *p == '-';
    ++p;
    int ex = 0;
    for (; p < r.ptr; ++p) ex = ex * 10 + (*p - '0');
    if (eneg) ex = -ex;
    const int want = d + 1;
    if (k > want) {
        if (k == want + 1 && dig[static_cast<std::size_t>(want)] == '5') return nullptr;  // the midpoint itself
        if (dig[static_cast<std::size_t>(want)] >= '5') {
            int i = want - 1;
            while (i >= 0 && dig[static_cast<std::size_t>(i)] == '9') dig[static_cast<std::size_t>(i--)] = '0';
            if (i < 0) {
                dig[0] = '1';
                ++ex;
            } else {
                ++dig[static_cast<std::size_t>(i)];
            }
        }
    } else {
        std::fill(dig.begin() + k, dig.begin() + want, '0');
    }
    *o++ = dig[0];
    if (d > 0) {
        *o++ = '.';
        std::memcpy(o, dig.data() + 1, static_cast<std::size_t>(d));
        o += d;
    }
    *o++ = 'E';
    *o++ = ex < 0 ? '-' : '+';
    const int ax = std::abs(ex);
    if (ax >= 100) *o++ = static_cast<char>('0' + ax / 100);
    *o++ = static_cast<char>('0' + ax / 10 % 10);
    *o++ = static_cast<char>('0' + ax % 10);
    return o;
}

// N blanks (none for N <= 0) at P, which has room for 32 more than N:
// the common short run in two fixed stores.
char* pad(char* p, int n) {
    if (n <= 0) return p;
    if (n <= 32) {
        std::memcpy(p, "                                ", 32);
        return p + n;
    }
    std::memset(p, ' ', static_cast<std::size_t>(n));
    return p + n;
}

}  // namespace

char* put_i_any(char* p, long long v, int w) {
    char buf[24];
    const char* e = std::to_chars(buf, buf + sizeof buf, v).ptr;
    const auto len = static_cast<int>(e - buf);
    p = pad(p, w - len);
    std::memcpy(p, buf, static_cast<std::size_t>(len));
    return p + len;
}

void put_i(std::string& out, long long v, int w) {
    char buf[24];
    char* e = std::to_chars(buf, buf + sizeof buf, v).ptr;
    const auto len = static_cast<int>(e - buf);
    if (len < w) out.append(static_cast<std::size_t>(w - len), ' ');
    out.append(buf, static_cast<std::size_t>(e - buf));
}

void put_e_general(std::string& out, double v, int w, int d) {
    char buf[512];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, d);
    if (r.ec != std::errc()) {
        // More decimals than the buffer holds: printf's own text.
        const int n = std::snprintf(buf, sizeof buf, "%*.*E", w, d, v);
        out.append(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
        return;
    }
    for (char* p = buf; p < r.ptr; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    const auto len = static_cast<int>(r.ptr - buf);
    if (len < w) out.append(static_cast<std::size_t>(w - len), ' ');
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

char* put_e(char* p, double v, int w, int d) {
    char buf[40];
    const char* e = shortest_e(buf, v, d);
    if (e == nullptr) {
        std::string s;
        put_e_general(s, v, 0, d);
        const auto len = static_cast<int>(s.size());
        if (len < w) {
            std::memset(p, ' ', static_cast<std::size_t>(w - len));
            p += w - len;
        }
        std::memcpy(p, s.data(), s.size());
        return p + len;
    }
    const auto len = static_cast<int>(e - buf);
    p = pad(p, w - len);
    std::memcpy(p, buf, static_cast<std::size_t>(len));
    return p + len;
}

void put_e(std::string& out, double v, int w, int d) {
    char buf[40];
    const char* e = shortest_e(buf, v, d);
    if (e == nullptr) return put_e_general(out, v, w, d);
    const auto len = static_cast<int>(e - buf);
    if (len < w) out.append(static_cast<std::size_t>(w - len), ' ');
    out.append(buf, static_cast<std::size_t>(len));
}

}  // namespace brx::ansys
