// Number texts of the writer through std::to_chars: the digits, the
// exponent and the NaN and infinity words to_chars writes are those of
// printf with the same precision (both round correctly); only the letters
// are lower case, and they are raised here.
#include "convert/ansys/internal/numtext.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace brx::ansys {

void put_i(std::string& out, long long v, int w) {
    char buf[24];
    char* e = std::to_chars(buf, buf + sizeof buf, v).ptr;
    const auto len = static_cast<int>(e - buf);
    if (len < w) out.append(static_cast<std::size_t>(w - len), ' ');
    out.append(buf, static_cast<std::size_t>(e - buf));
}

void put_e(std::string& out, double v, int w, int d) {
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

}  // namespace brx::ansys
