// A small reader of the three CGM encodings for the tests: a metafile's
// bytes become a list of elements (class, id, parameters as numbers,
// strings and colours), whatever the encoding, so that the encodings can be
// compared element by element. It knows the parameters of the elements the
// driver writes; the precision elements of the header, whose parameters
// differ by encoding, are kept without parameters. The contents of the
// metafile defaults replacement are listed in line.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/drivers/internal/cgm.h"

namespace brx::graphics::plot_test {

// NUMBER holds I, E and R values, TEXT holds S and RGB holds C. Fields that a kind does not use
// keep their defaults, so two values can be compared field by field without looking at the kind.
struct CgmValue {
    char kind = 'I';  // I integer, E enumerated, R real, S string, C colour
    double number = 0.0;
    std::string text;
    int rgb[3] = {0, 0, 0};
};

// PARAMS is flat: a point adds two R values, x then y, so a polygon of 130 points has 260
// parameters. An element whose parameters are not kept is still listed with its class and id.
struct CgmElement {
    int cls = 0;
    int id = 0;
    std::vector<CgmValue> params;
};

enum class CgmCoding { character, binary, clear_text };

namespace cgm_detail {

// The parameter signature of an element: I integer, E enumerated, R real,
// P point (two reals), S string, C colour; a trailing * repeats the group
// after the fixed part to the end of the element. "-" keeps no parameters.
inline std::string signature(int cls, int id) {
    // The key is the class times 100 plus the id, so 5/34 is case 534; this is unambiguous for ids
    // below 100. A signature has to cover the element to its end, since run_signature rejects
    // leftovers.
    switch (cls * 100 + id) {
    case 1: return "S";
    case 3: return "S";
    case 101: return "I";
    case 102: return "S";
    case 103: return "E";
    case 109: return "I";
    case 110: return "CC";
    case 114: return "*ES";
    case 201: return "ER";
    case 204: return "E";
    case 206: return "PP";
    case 207: return "C";
    case 401: return "*P";
    case 403: return "*P";
    case 404: return "PES";
    case 407: return "*P";
    // Three points and three integers are fixed, then come the cells. The star also decides where
    // encoding extras are skipped, because run_signature calls its hook between the two parts.
    case 409: return "PPPIII*I";
    case 412: return "PR";
    case 415: return "PPPR";
    case 502: case 504: case 506: case 508: case 510: case 514: case 519: case 523: case 524: case 525: return "I";
    case 503: case 507: case 512: case 513: case 515: return "R";
    case 511: case 522: return "E";
    case 516: case 533: return "RRRR";
    case 532: return "IIII*I";
    case 534: return "I*C";
    // An empty signature differs from "-": here leftover parameters make the read fail, while "-"
    // accepts whatever stands there and drops it.
    case 2: case 4: case 5: return "";
    default: return "-";
    }
}

// Used when reading the character encoding: line elements hold differences, while polygons (4/7)
// are read as absolute points.
inline bool incremental_points(int cls, int id) { return cls == 4 && id == 1; }

// The character encoding's basic format: a number of bytes 64..127.
inline bool basic_number(std::string_view b, std::size_t& i, std::int64_t& v) {
    if (i >= b.size()) return false;
    auto c = static_cast<unsigned char>(b[i]);
    if (c < 64 || c > 127) return false;
    // The first byte holds the sign (16) and four bits of the magnitude, later bytes five bits
    // each, highest group first; 32 says that another byte follows. "pP" is 112, 80: negative, 0,
    // then 0 * 32 + 16, so -16. "c``@" gives 3 * 32 * 32 * 32 = 98304.
    const bool negative = (c & 16) != 0;
    std::int64_t m = c & 15;
    bool more = (c & 32) != 0;
    ++i;
    while (more && i < b.size()) {
        c = static_cast<unsigned char>(b[i++]);
        m = m * 32 + (c & 31);
        more = (c & 32) != 0;
    }
    v = negative ? -m : m;
    return true;
}

// Each encoding has a loop that splits the bytes into elements and a params function that reads
// one element by its signature. The params functions share run_signature and differ in the
// callbacks they hand to it, so a new signature letter needs a case in all three take lambdas.
class Reader {
public:
    Reader(std::string_view bytes, CgmCoding coding) : b_(bytes), coding_(coding) {}

    std::optional<std::vector<CgmElement>> read() {
        std::vector<CgmElement> out;
        if (coding_ == CgmCoding::binary) {
            if (!binary(b_, out)) return std::nullopt;
        } else if (coding_ == CgmCoding::character) {
            if (!character(out)) return std::nullopt;
        } else {
            if (!clear(out)) return std::nullopt;
        }
        return out;
    }

private:
    // --- binary ---
    static int u16(std::string_view p, std::size_t i) {
        return (static_cast<unsigned char>(p[i]) << 8) | static_cast<unsigned char>(p[i + 1]);
    }
    static int s16(std::string_view p, std::size_t i) {
        // Two's complement by hand: 0xfff0 is 65520, which becomes -16.
        const int u = u16(p, i);
        return u >= 32768 ? u - 65536 : u;
    }
    bool binary(std::string_view b, std::vector<CgmElement>& out) {
        std::size_t i = 0;
        while (i + 2 <= b.size()) {
            const int h = u16(b, i);
            i += 2;
            // The header word is the class in 4 bits, the id in 7 and the length in 5: 0x1022 is
            // class 1, id 1, length 2.
            const int cls = h >> 12;
            const int id = (h >> 5) & 127;
            std::size_t length = static_cast<std::size_t>(h & 31);
            std::string params;
            // Length 31 marks the long form. Length words follow, with a flag for a further
            // partition in the top bit and a byte count in the other 15. The pieces are joined
            // before the parameters are read, since a four-byte real can straddle the cut, as it
            // does with partitions of 32766 bytes.
            if (length == 31) {
                bool more = true;
                while (more) {
                    if (i + 2 > b.size()) return false;
                    const int l = u16(b, i);
                    i += 2;
                    more = (l & 0x8000) != 0;
                    const auto n = static_cast<std::size_t>(l & 0x7fff);
                    if (i + n > b.size()) return false;
                    params.append(b.substr(i, n));
                    i += n;
                }
                length = params.size();
            } else {
                if (i + length > b.size()) return false;
                params.assign(b.substr(i, length));
                i += length;
            }
            // The length leaves out the pad byte that brings an odd element to a whole word.
            // Without this step the next header would be read one byte early.
            if (length % 2 != 0) ++i;
            // A zero word may stand in front of a short-form element. It is dropped so that the
            // list matches the encodings that have no such filler.
            if (cls == 0 && id == 0) continue;  // no-op
            // The replacement's parameters are themselves a run of elements, so they go through
            // this same function into the same list. 1/12 itself is not listed, as the other two
            // encodings skip its begin and end marks too.
            if (cls == 1 && id == 12) {
                if (!binary(params, out)) return false;
                continue;
            }
            CgmElement e{cls, id, {}};
            if (!binary_params(params, e)) return false;
            out.push_back(std::move(e));
        }
        return i == b.size();
    }
    bool binary_params(std::string_view p, CgmElement& e) {
        const std::string sig = signature(e.cls, e.id);
        if (sig == "-") return true;
        std::size_t i = 0;
        auto take = [&](char k) -> bool {
            CgmValue v;
            v.kind = k;
            switch (k) {
            case 'I':
            case 'E':
                if (i + 2 > p.size()) return false;
                v.number = s16(p, i);
                i += 2;
                break;
            case 'R':
                if (e.cls == 2 && e.id == 1) {  // the metric factor: an IEEE real
                    if (i + 4 > p.size()) return false;
                    const std::uint32_t u = (static_cast<std::uint32_t>(u16(p, i)) << 16) | static_cast<std::uint32_t>(u16(p, i + 2));
                    v.number = std::bit_cast<float>(u);
                    i += 4;
                    break;
                }
                if (i + 4 > p.size()) return false;
                // A signed whole part plus an unsigned fraction in 65536ths, so the whole part of
                // a negative number is rounded down: -1.5 is ff fe 80 00, that is -2 + 0.5.
                v.number = s16(p, i) + u16(p, i + 2) / 65536.0;
                i += 4;
                break;
            case 'S': {
                if (i + 1 > p.size()) return false;
                std::size_t n = static_cast<unsigned char>(p[i++]);
                if (n == 255) {
                    n = static_cast<std::size_t>(u16(p, i));
                    i += 2;
                }
                if (i + n > p.size()) return false;
                v.text.assign(p.substr(i, n));
                i += n;
                break;
            }
            case 'C':
                if (i + 3 > p.size()) return false;
                for (int c = 0; c < 3; ++c) v.rgb[c] = static_cast<unsigned char>(p[i++]);
                break;
            default: return false;
            }
            e.params.push_back(v);
            return true;
        };
        // The three lambdas work on the same I, captured by reference, so the group carries on
        // behind whatever the hook has skipped.
        return run_signature(sig, e, take, [&] { return i < p.size(); },
                             [&] {
                                 // the cell representation mode of a cell array
                                 if (e.cls == 4 && e.id == 9) i += 2;
                             });
    }

    // --- character ---
    bool character(std::vector<CgmElement>& out) {
        std::size_t i = 0;
        const std::string_view b = b_;
        while (i < b.size()) {
            auto c = static_cast<unsigned char>(b[i]);
            int cls = 0;
            int id = 0;
            if (c >= 32 && c <= 47) {
                cls = 4;
                id = c - 31;
                ++i;
            } else if (c >= 48 && c <= 55 && i + 1 < b.size()) {
                const int first = c;
                const auto second = static_cast<unsigned char>(b[i + 1]);
                i += 2;
                // The usual rule for two-byte codes: the digit gives the class and the second byte
                // less 31 the id, so "1!" (49, 33) is 1/2. The cases below depart from it.
                cls = first - 48;
                id = second - 31;
                if (first == 49 && second == 43) continue;  // defaults replacement begins
                if (first == 49 && second == 44) {         // and ends
                    if (i < b.size() && b[i] == '\n') ++i;
                    continue;
                }
                // The end mark takes code 44 for itself, so the ids after 12 sit one code later:
                // 45 is 1/13.
                if (first == 49 && second > 44) id = second - 32;
                // Digits 4, 5 and 6 have their own offsets: "4 " is 4/12 (32 - 20), "56" is 5/15
                // (54 - 39), "6!" is 5/22 (33 - 11) and "60" is 5/34 (48 - 14). Digit 6 continues
                // class 5 and is not a class of its own.
                if (first == 52) { cls = 4; id = second - 20; }
                if (first == 53) { cls = 5; id = second < 48 ? second - 31 : second - 39; }
                if (first == 54) { cls = 5; id = second < 48 ? second - 11 : second - 14; }
            } else {
                return false;
            }
            // An element runs to the next newline, and the last one needs it too. Numbers use
            // bytes 64..127 and cannot hold one, but a string with a newline would be cut there.
            const std::size_t end = b.find('\n', i);
            if (end == std::string_view::npos) return false;
            std::string_view p = b.substr(i, end - i);
            i = end + 1;
            if (cls == 0 && id == 1 && p.substr(0, 2) == "\x1b\\") p.remove_prefix(2);
            CgmElement e{cls, id, {}};
            if (!character_params(p, e)) return false;
            out.push_back(std::move(e));
        }
        return true;
    }
    bool character_params(std::string_view p, CgmElement& e) {
        const std::string sig = signature(e.cls, e.id);
        if (sig == "-") return true;
        std::size_t i = 0;
        double px = 0.0;
        double py = 0.0;
        // Counts coordinates, not points: it is even before an x and odd before a y. PX and PY
        // hold the last absolute position.
        int points = 0;
        auto take = [&](char k) -> bool {
            CgmValue v;
            v.kind = k;
            std::int64_t n = 0;
            switch (k) {
            case 'I':
            case 'E':
                if (!basic_number(p, i, n)) return false;
                v.number = static_cast<double>(n);
                break;
            case 'R':
                if (!basic_number(p, i, n)) return false;
                v.number = static_cast<double>(n) / 65536.0;
                break;
            case 'S': {
                if (p.substr(i, 2) != "\x1bX") return false;
                const std::size_t end = p.find("\x1b\\", i + 2);
                if (end == std::string_view::npos) return false;
                v.text.assign(p.substr(i + 2, end - i - 2));
                i = end + 2;
                break;
            }
            case 'C': {
                if (i + 4 > p.size()) return false;
                // Each byte, less 64, has six bits: the higher bit of red, green and blue, then
                // the lower bit of each, beginning with the top two bits of the components. "ZRRR"
                // is 26, 18, 18, 18: 011010 gives red 00, green 11, blue 10, and 010010 gives 00,
                // 11, 00, so the colour is 0, 255, 128.
                for (int k2 = 1; k2 <= 4; ++k2) {
                    const int byte = static_cast<unsigned char>(p[i++]) - 64;
                    const int hi = 9 - 2 * k2;
                    const int lo = 8 - 2 * k2;
                    v.rgb[0] |= ((byte >> 5) & 1) << hi | ((byte >> 2) & 1) << lo;
                    v.rgb[1] |= ((byte >> 4) & 1) << hi | ((byte >> 1) & 1) << lo;
                    v.rgb[2] |= ((byte >> 3) & 1) << hi | (byte & 1) << lo;
                }
                break;
            }
            default: return false;
            }
            if (k == 'R' && incremental_points(e.cls, e.id)) {
                // Points after the first are differences to the one before.
                if (points >= 2) v.number += (points % 2 == 0) ? px : py;
                // The sum is stored, not the difference, so the next one adds to an absolute
                // value: after (0.5, 0.25) the pair 0, -0.25 gives (0.5, 0.0).
                if (points % 2 == 0) px = v.number; else py = v.number;
                ++points;
            }
            e.params.push_back(v);
            return true;
        };
        return run_signature(sig, e, take, [&] { return i < p.size(); },
                             [&] {
                                 // one more 0 after the precision of pattern tables and
                                 // cell arrays, and after the index of colour tables
                                 std::int64_t skip = 0;
                                 // Left unread, this byte would be taken for the first cell or for
                                 // the start of the first colour.
                                 if ((e.cls == 5 && (e.id == 32 || e.id == 34)) || (e.cls == 4 && e.id == 9)) {
                                     (void)basic_number(p, i, skip);
                                 }
                             });
    }

    // --- clear text ---
    bool clear(std::vector<CgmElement>& out) {
        std::vector<std::string> lines;
        {
            std::string line;
            std::istringstream in{std::string(b_)};
            while (std::getline(in, line)) lines.push_back(line);
        }
        std::size_t k = 0;
        while (k < lines.size()) {
            const std::string& head = lines[k++];
            // An element's own " ;" is consumed further down, so the bare one here is the one that
            // closes EndMF_Defaults. BegMF_Defaults has its semicolon on the same line.
            if (head == " BegMF_Defaults ;" || head == " EndMF_Defaults" || head == " ;") continue;
            // A keyword has exactly one space in front and a parameter record has more, so a
            // record out of place fails here.
            if (head.size() < 2 || head[0] != ' ' || head[1] == ' ') return false;
            const std::string keyword = head.substr(1);
            int cls = -1;
            int id = 0;
            // The writer's own keyword table is searched, so this reader cannot notice a misspelt
            // keyword; the ClearTextKeywords test checks spellings. An element outside classes 0
            // to 5 and ids 1 to 40 is not found and fails the read.
            for (int c = 0; c <= 5 && cls < 0; ++c) {
                for (int j = 1; j <= 40; ++j) {
                    if (CgmWriter::keyword(c, j) == keyword) {
                        cls = c;
                        id = j;
                        break;
                    }
                }
            }
            if (cls < 0) return false;
            std::vector<std::string> params;
            while (k < lines.size() && lines[k] != " ;") params.push_back(lines[k++]);
            if (k == lines.size()) return false;
            ++k;
            CgmElement e{cls, id, {}};
            if (!clear_params(params, e)) return false;
            out.push_back(std::move(e));
        }
        return true;
    }
    bool clear_params(const std::vector<std::string>& records, CgmElement& e) {
        const std::string sig = signature(e.cls, e.id);
        if (sig == "-") return true;
        // A record of integers (an integer list holds up to eight) gives one
        // token each; any other record is one token.
        std::vector<std::string> tokens;
        for (const std::string& r : records) {
            const std::string body = r.size() >= 4 ? r.substr(4) : r;
            // The quotes around a string keep its record whole, so it stays one token with its
            // spaces even when the text is made of digits.
            if (body.find_first_not_of(" 0123456789-") == std::string::npos) {
                std::istringstream in(body);
                std::string t;
                while (in >> t) tokens.push_back(t);
            } else {
                tokens.push_back(body);
            }
        }
        std::size_t i = 0;
        auto take = [&](char k) -> bool {
            if (i >= tokens.size()) return false;
            std::string t = tokens[i++];
            CgmValue v;
            v.kind = k;
            switch (k) {
            case 'I': v.number = std::stod(t); break;
            case 'E': {
                // These are the numbers that the other encodings carry for the same words: HATCH
                // is 3 in the binary form. A word missing here fails the read, so a new enumerated
                // value needs an entry.
                static const std::map<std::string, int> kEnumerated = {
                    {"REAL", 1}, {"FINAL", 1}, {"ABSOLUTE", 0}, {"STROKE", 2}, {"METRIC", 1}, {"STD94", 0},
                    {"HOLLOW", 0}, {"SOLID", 1}, {"PAT", 2}, {"HATCH", 3}, {"EMPTY", 4}};
                const auto it = kEnumerated.find(trim(t));
                if (it == kEnumerated.end()) return false;
                v.number = it->second;
                break;
            }
            case 'R': v.number = std::stod(t); break;
            case 'S': {
                if (t.size() < 2 || t.front() != '"' || t.back() != '"') return false;
                std::string s;
                // The loop stops before the closing quote, so t[j + 1] exists. A doubled quote
                // gives one and the second is stepped over.
                for (std::size_t j = 1; j + 1 < t.size(); ++j) {
                    s.push_back(t[j]);
                    if (t[j] == '"') {
                        if (t[j + 1] != '"') return false;  // a lone quote inside
                        ++j;
                    }
                }
                v.text = s;
                break;
            }
            case 'C': {
                char comma = 0;
                std::istringstream in(t);
                in >> v.rgb[0] >> comma >> v.rgb[1] >> comma >> v.rgb[2];
                if (!in) return false;
                break;
            }
            default: return false;
            }
            e.params.push_back(v);
            return true;
        };
        // One "(x,y)" token gives two R values, so a point looks the same in the list as in the
        // encodings that read it as two reals.
        auto take_point = [&]() -> bool {
            if (i >= tokens.size()) return false;
            const std::string t = trim(tokens[i++]);
            double x = 0.0;
            double y = 0.0;
            char c1 = 0, c2 = 0, c3 = 0;
            std::istringstream in(t);
            in >> c1 >> x >> c2 >> y >> c3;
            if (!in || c1 != '(' || c2 != ',' || c3 != ')') return false;
            e.params.push_back(CgmValue{'R', x, {}, {}});
            e.params.push_back(CgmValue{'R', y, {}, {}});
            return true;
        };
        return run_signature(sig, e, take, [&] { return i < tokens.size(); }, [] {}, take_point);
    }
    static std::string trim(std::string s) {
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    // Apply a signature: the fixed part, then the repeated group. AFTER_FIXED
    // runs between them (encoding extras). A point is two reals, unless the
    // encoding reads points itself (TAKE_POINT).
    template <typename Take, typename More, typename After>
    bool run_signature(const std::string& sig, CgmElement& e, Take&& take, More&& more, After&& after_fixed) {
        return run_signature(sig, e, take, more, after_fixed, [&] { return take('R') && take('R'); });
    }
    template <typename Take, typename More, typename After, typename TakePoint>
    bool run_signature(const std::string& sig, CgmElement& /*e*/, Take&& take, More&& more, After&& after_fixed,
                       TakePoint&& take_point) {
        // Without a star, FIXED is the whole signature and GROUP is empty, so the loop below does
        // not run.
        const std::size_t star = sig.find('*');
        const std::string fixed = sig.substr(0, star);
        const std::string group = star == std::string::npos ? "" : sig.substr(star + 1);
        for (char k : fixed) {
            if (!(k == 'P' ? take_point() : take(k))) return false;
        }
        after_fixed();
        // A group once begun must be complete: "*P" with an odd number of reals fails on the
        // missing y. A pass either uses up input or returns, so the loop ends.
        while (!group.empty() && more()) {
            for (char k : group) {
                if (!(k == 'P' ? take_point() : take(k))) return false;
            }
        }
        return !more();
    }

    // A view, not a copy: the bytes must outlive the Reader.
    std::string_view b_;
    CgmCoding coding_;
};

}  // namespace cgm_detail

// The elements of a metafile in CODING; nothing when it does not parse.
inline std::optional<std::vector<CgmElement>> decode_cgm(std::string_view bytes, CgmCoding coding) {
    // The Reader is done within this statement and texts are copied into the result, so the caller
    // may pass a temporary string.
    return cgm_detail::Reader(bytes, coding).read();
}

}  // namespace brx::graphics::plot_test
