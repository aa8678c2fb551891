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
#include "convert/ansys/internal/numtext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace brx::ansys {

namespace {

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

}  // namespace

char* put_i(char* p, long long v, int w) {
    char buf[24];
    const char* e = std::to_chars(buf, buf + sizeof buf, v).ptr;
    const auto len = static_cast<int>(e - buf);
    if (len < w) {
        std::memset(p, ' ', static_cast<std::size_t>(w - len));
        p += w - len;
    }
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
    if (len < w) {
        std::memset(p, ' ', static_cast<std::size_t>(w - len));
        p += w - len;
    }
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
