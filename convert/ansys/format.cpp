// Format lines of ANSYS blocks and the fixed-column reading of their data
// lines: the reader's hot loop (a million-node NBLOCK is a million calls of
// read_fixed). Fields are cut by column and converted in place: the plain
// forms of internal/fields.h at once, any other field the general way (a real
// through std::from_chars, the Fortran exponent forms through a small copy).
#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "convert/ansys/internal/fields.h"
#include "convert/ansys/layout.h"

namespace brx::ansys {
namespace {

// The format text without blanks, in lower case.
std::string squeeze(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (!is_blank(c)) s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return s;
}

class FormatParser {
public:
    explicit FormatParser(std::string_view s) : s_(s) {}

    bool parse(LineFormat& out) {
        if (s_.size() < 2 || s_.front() != '(' || s_.back() != ')') return false;
        pos_ = 1;
        if (!list(out, 0)) return false;
        return pos_ == s_.size() && !out.fields.empty();
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;

    bool number(int& v) {
        const std::size_t start = pos_;
        long long n = 0;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            n = n * 10 + (s_[pos_] - '0');
            if (n > 100000) return false;
            ++pos_;
        }
        if (pos_ == start) return false;
        v = static_cast<int>(n);
        return true;
    }

    bool add(LineFormat& out, FieldKind kind, int width, int repeat) {
        if (width < 1 || width > kMaxFieldWidth || repeat < 1) return false;
        if (static_cast<long long>(out.fields.size()) + repeat > kMaxFormatFields) return false;
        for (int k = 0; k < repeat; ++k) {
            out.fields.push_back({kind, static_cast<std::uint16_t>(width)});
            out.columns += width;
            if (kind == FieldKind::Integer) ++out.integers;
            if (kind == FieldKind::Real) ++out.reals;
        }
        return true;
    }

    // Items up to the closing parenthesis of this level (consumed).
    bool list(LineFormat& out, int depth) {
        if (depth > 4) return false;
        for (;;) {
            if (pos_ >= s_.size()) return false;
            if (!item(out, depth)) return false;
            if (pos_ >= s_.size()) return false;
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ')') {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    bool item(LineFormat& out, int depth) {
        int repeat = 1;
        (void)number(repeat);
        if (pos_ >= s_.size()) return false;
        // A scale factor kP ("1pe16.9", or P alone as in "pg20.9") before a
        // real descriptor: the number read was the factor, not a repeat.
        if (s_[pos_] == 'p') {
            ++pos_;
            repeat = 1;
            (void)number(repeat);
            if (pos_ >= s_.size()) return false;
        }
        if (s_[pos_] == '(') {
            ++pos_;
            LineFormat group;
            if (!list(group, depth + 1)) return false;
            for (int k = 0; k < repeat; ++k)
                for (const FormatField& f : group.fields)
                    if (!add(out, f.kind, f.width, 1)) return false;
            return true;
        }
        const char letter = s_[pos_++];
        if (letter == 'x') return add(out, FieldKind::Skip, repeat, 1);
        FieldKind kind;
        switch (letter) {
        case 'i': kind = FieldKind::Integer; break;
        case 'e':
        case 'g':
        case 'f':
        case 'd': kind = FieldKind::Real; break;
        case 'a': kind = FieldKind::Text; break;
        default: return false;
        }
        // ES / EN edit descriptors read as E.
        if (letter == 'e' && pos_ < s_.size() && (s_[pos_] == 's' || s_[pos_] == 'n')) ++pos_;
        int width = 0;
        if (!number(width)) return false;
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            int decimals = 0;
            if (!number(decimals)) return false;
            if (pos_ < s_.size() && s_[pos_] == 'e' && kind == FieldKind::Real) {
                ++pos_;
                int exponent = 0;
                if (!number(exponent)) return false;
            }
        }
        return add(out, kind, width, repeat);
    }
};

}  // namespace

bool parse_format(std::string_view text, LineFormat& out) {
    out = LineFormat{};
    const std::string s = squeeze(text);
    FormatParser p(s);
    if (p.parse(out)) {
        const std::uint16_t w = out.fields.front().width;
        const bool uniform = std::all_of(out.fields.begin(), out.fields.end(), [w](const FormatField& f) {
            return f.kind == FieldKind::Integer && f.width == w;
        });
        if (uniform && w >= 9 && w <= 15) out.int_width = w;
        return true;
    }
    out = LineFormat{};
    return false;
}

bool read_int_field(std::string_view text, int& value) {
    const std::string_view t = trim(text);
    if (t.empty()) {
        value = 0;
        return true;
    }
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        ++i;
    }
    if (i == t.size()) return false;
    long long n = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
        if (n > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) n = -n;
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) return false;
    value = static_cast<int>(n);
    return true;
}

bool read_real_field(std::string_view text, double& value) {
    std::string_view t = trim(text);
    if (t.empty()) {
        value = 0.0;
        return true;
    }
    if (t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    auto [p, ec] = std::from_chars(first, last, value);
    // NaN and the infinities are no values of a model.
    if (ec == std::errc() && p == last) return std::isfinite(value);
    if (ec == std::errc::result_out_of_range) return false;
    // The Fortran forms: a D exponent, or an exponent without its letter.
    if (t.size() > 80) return false;
    char buf[96];
    std::size_t n = 0;
    bool seen_digit = false, seen_exp = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == 'd' || c == 'D' || c == 'e' || c == 'E') {
            if (seen_exp || !seen_digit) return false;
            seen_exp = true;
            buf[n++] = 'e';
            if (i + 1 < t.size() && t[i + 1] == '+') ++i;
            continue;
        }
        if ((c == '+' || c == '-') && i > 0 && !seen_exp) {
            if (!seen_digit) return false;
            seen_exp = true;
            buf[n++] = 'e';
            if (c == '+') continue;
        }
        if (c >= '0' && c <= '9') seen_digit = true;
        buf[n++] = c;
    }
    auto [q, ec2] = std::from_chars(buf, buf + n, value);
    return ec2 == std::errc() && q == buf + n && std::isfinite(value);
}

namespace {

// B moved past the blanks (spaces) it starts with, eight bytes at a time
// while at least eight are left before E; a tab or any other byte stops it.
inline const char* past_spaces(const char* b, const char* e) {
    constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;
    while (e - b >= 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, b, 8);
        const std::uint64_t other = w ^ kSpaces;  // non-zero bytes: not a space
        if (other == 0) {
            b += 8;
            continue;
        }
        // The first byte that is not a space, in memory order.
        if constexpr (std::endian::native == std::endian::little)
            return b + std::countr_zero(other) / 8;
        else
            return b + std::countl_zero(other) / 8;
    }
    while (b < e && *b == ' ') ++b;
    return b;
}

}  // namespace

namespace fields {

// A whole-number field: blanks, an optional sign, at most ten digits, blanks.
bool general_int(const char* b, const char* e, int& v) {
    b = past_spaces(b, e);
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r')) --e;
    if (b == e) {
        v = 0;
        return true;
    }
    bool neg = false;
    if (*b == '-' || *b == '+') {
        neg = *b == '-';
        ++b;
        if (b == e) return false;
    }
    if (e - b > 10) return false;
    long long n = 0;
    for (; b < e; ++b) {
        const unsigned d = static_cast<unsigned>(*b - '0');
        if (d > 9) return false;
        n = n * 10 + d;
    }
    if (neg) n = -n;
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) return false;
    v = static_cast<int>(n);
    return true;
}

// A real field: std::from_chars after the blanks, blanks after it; any
// other text (a sign +, a D exponent, an exponent without its letter, a
// field of blanks) through read_real_field.
bool general_real(const char* b, const char* e, double& v) {
    b = past_spaces(b, e);
    auto [p, ec] = std::from_chars(b, e, v);
    bool ok = ec == std::errc() && std::isfinite(v);
    for (const char* q = p; ok && q < e; ++q) ok = *q == ' ' || *q == '\t' || *q == '\r';
    return ok || read_real_field(std::string_view(b, static_cast<std::size_t>(e - b)), v);
}

}  // namespace fields

namespace {

// A row of whole numbers of one width (FORMAT.int_width) whose fields that
// begin in the line are all whole and plain: read in one loop. False, with
// ROW's values left unsettled, for any other row (a field not plain, a
// last field cut short): the general road then reads it.
bool read_plain_ints(std::string_view line, const LineFormat& format, FixedRow& row) {
    const auto w = static_cast<std::size_t>(format.int_width);
    std::size_t len = line.size();
    while (len > 0 && is_blank(line[len - 1])) --len;
    const auto integers = static_cast<std::size_t>(format.integers);
    const std::size_t given = std::min(integers, (len + w - 1) / w);
    if (given * w > len) return false;  // the last field cut short
    row.ints.resize(integers);
    row.reals.clear();
    int* const ip = row.ints.data();
    const char* b = line.data();
    for (std::size_t k = 0; k < given; ++k, b += w)
        if (!fields::plain_int(b, b + w, ip[k])) return false;
    std::fill(ip + given, ip + integers, 0);
    row.given_ints = static_cast<int>(given);
    row.given_reals = 0;
    return true;
}

}  // namespace

int read_fixed(std::string_view line, const LineFormat& format, FixedRow& row, int& bad_column) {
    if (format.int_width != 0 && read_plain_ints(line, format, row)) {
        bad_column = 0;
        return kRowRead;
    }
    row.ints.resize(static_cast<std::size_t>(format.integers));
    row.reals.resize(static_cast<std::size_t>(format.reals));
    int* ip = row.ints.data();
    double* rp = row.reals.data();
    int* const iend = ip + format.integers;
    double* const rend = rp + format.reals;
    bad_column = 0;
    // Trailing blanks and a CR do not make a field present.
    std::size_t len = line.size();
    while (len > 0 && is_blank(line[len - 1])) --len;
    const char* const base = line.data();
    std::size_t col = 0;
    for (const FormatField& f : format.fields) {
        if (col >= len) break;
        const std::size_t w = f.width;
        const char* b = base + col;
        const char* e = base + std::min(col + w, len);
        if (f.kind == FieldKind::Integer) {
            if (!fields::plain_int(b, e, *ip) && !fields::general_int(b, e, *ip)) {
                bad_column = static_cast<int>(col) + 1;
                return kRowBadField;
            }
            ++ip;
        } else if (f.kind == FieldKind::Real) {
            if (!fields::plain_real(b, e, *rp) && !fields::general_real(b, e, *rp)) {
                bad_column = static_cast<int>(col) + 1;
                return kRowBadField;
            }
            ++rp;
        }
        col += w;
    }
    row.given_ints = static_cast<int>(ip - row.ints.data());
    row.given_reals = static_cast<int>(rp - row.reals.data());
    std::fill(ip, iend, 0);
    std::fill(rp, rend, 0.0);
    return kRowRead;
}

}  // namespace brx::ansys
