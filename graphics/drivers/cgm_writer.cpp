// CGM elements as bytes in the character, binary and clear-text encodings
// (see internal/cgm.h for what holds).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "graphics/drivers/internal/cgm.h"

namespace brx::graphics {

namespace {

constexpr char kEsc = 27;

// Clear-text keywords by class and id (1-based within the class).
constexpr std::string_view kClass0[] = {"Beg_MF", "End_MF", "BegPic", "BegPicBody", "EndPic"};
// Entry 12 carries its own terminator, so begin(1, 12) in clear text gives the same line as
// begin_defaults.
constexpr std::string_view kClass1[] = {"MF_Version",     "MF_Desc",        "VDC_Type",   "INTEGER_Prec",
                                        "REAL_Prec",      "INDEX_Prec",     "ColrPrec",   "ColrIndexPrec",
                                        "MaxColrIndex",   "ColrValueExt",   "MF_ElemList", "BegMF_Defaults ;",
                                        "FontList",       "CharSetList",    "CharCoding"};
constexpr std::string_view kClass2[] = {"ScaleMode",      "ColrMode",      "LineWidthMode", "MarkerSizeMode",
                                        "EdgeWidthMode",  "VDC_Ext",       "BackColr"};
constexpr std::string_view kClass3[] = {"VDC_IntegerPrec", "VDC_RealPrec", "AUX_Colr", "Transparency",
                                        "ClipRect",        "Clip"};
constexpr std::string_view kClass4[] = {"Line",    "DisjtLine",   "Marker",     "Text",          "RestrText",
                                        "ApndText", "Polygon",    "PolygonSet", "CellArray",     "GDP",
                                        "Rect",    "Circle",      "Arc3pt",     "Arc3ptClose",   "ArcCtr",
                                        "ArcCtrClose", "Ellipse", "EllipArc",   "EllipArcClose"};
constexpr std::string_view kClass5[] = {
    "LineIndex",   "LineType",  "LineWidth",   "LineColr",     "MarkerIndex",   "MarkerType",    "MarkerSize",
    "MarkerColr",  "TextIndex", "TextFontIndex", "TextPrec",   "CharExpan",     "CharSpace",     "TextColr",
    "CharHeight",  "CharOri",   "TextPath",    "TextAlign",    "CharSetIndex",  "AltCharSetIndex", "FillIndex",
    "IntStyle",    "FillColr",  "HatchIndex",  "PatIndex",     "EdgeIndex",     "EdgeType",      "EdgeWidth",
    "EdgeColr",    "EdgeVis",   "FillRefPt",   "PatTable",     "PatSize",       "ColrTable",     "ASF"};

// N is deduced from the array, so the bound follows the table when entries are added. With
// kClass0, id 5 gives "EndPic", while 0 and 6 give an empty view.
template <std::size_t N>
std::string_view pick(const std::string_view (&table)[N], int id) {
    return (id >= 1 && static_cast<std::size_t>(id) <= N) ? table[id - 1] : std::string_view{};
}

// The two opcode bytes (or one) of an element in the character encoding.
std::string char_opcode(int cls, int id) {
    // The casts let each brace list below become a list of chars; int values would be a narrowing
    // conversion there.
    auto b = [](int v) { return static_cast<char>(v); };
    switch (cls) {
    case 1:
        // Ids up to 12 use the general rule, so id 12 gives 49, 43. The pair 49, 44 is what
        // end_defaults writes, so id 13 has to skip it and starts at 49, 45.
        if (id > 12) return {b(49), b(id + 32)};
        break;
    case 4:
        // The first eleven ids take one byte, 32 to 42. From id 12 on the lead byte 52 is needed
        // and the second byte starts again at 32.
        if (id <= 11) return {b(31 + id)};
        return {b(52), b(id + 20)};
    case 5:
        // The second byte jumps within the class: ids 1 to 8 give 32 to 39, 9 to 20 give 48 to 59
        // after 53; then 21 to 33 give 32 to 44 and 34 on gives 48 upwards after 54.
        if (id <= 8) return {b(53), b(31 + id)};
        if (id <= 20) return {b(53), b(id + 39)};
        if (id <= 33) return {b(54), b(id + 11)};
        return {b(54), b(id + 14)};
    case 6:
        return {b(55), b(31 + id)};
    case 7:
        return {b(55), b(32 + id)};
    default:
        break;
    }
    return {b(48 + cls), b(31 + id)};
}

// Appends the low 16 bits with the high byte first. A negative value comes out in two's
// complement, so -2 becomes FF FE; a caller with a wider value must clamp it beforehand.
void put16(std::string& s, int v) {
    const auto u = static_cast<std::uint16_t>(v);
    s.push_back(static_cast<char>(u >> 8));
    s.push_back(static_cast<char>(u & 0xff));
}

// V in fixed notation with 5 decimals, right-aligned in 11 characters; a
// wider value widens the field.
std::string fixed11(double v) {
    // Otherwise snprintf would put "nan" or "inf" where a number is expected.
    if (!std::isfinite(v)) v = 0.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%11.5f", v);
    return buf;
}

// Pads with blanks on the left; a number wider than the field is kept whole, so no digit is ever
// lost.
std::string right(std::int64_t v, std::size_t width) {
    std::string d = integer_text(v);
    if (d.size() < width) d.insert(0, width - d.size(), ' ');
    return d;
}

}  // namespace

// Classes above 5 have no table and give an empty view, just as an unknown id does.
std::string_view CgmWriter::keyword(int cls, int id) {
    switch (cls) {
    case 0: return pick(kClass0, id);
    case 1: return pick(kClass1, id);
    case 2: return pick(kClass2, id);
    case 3: return pick(kClass3, id);
    case 4: return pick(kClass4, id);
    case 5: return pick(kClass5, id);
    default: return {};
    }
}

// In binary the parameters wait in the innermost open frame, because the header in front of them
// needs their length. The other encodings write straight through. Fetch the reference anew in each
// call, since begin and end change which string it names.
std::string& CgmWriter::sink() {
    if (encoding_ == CgmEncoding::binary && !frames_.empty()) return frames_.back().params;
    return out_;
}

void CgmWriter::record(std::string_view text) {
    out_.append(text);
    out_.push_back('\n');
}

void CgmWriter::begin(int cls, int id) {
    switch (encoding_) {
    case CgmEncoding::character:
        out_ += char_opcode(cls, id);
        break;
    case CgmEncoding::binary:
        // Nothing reaches the output before end, which puts the header in front of the gathered
        // parameters.
        frames_.push_back(Frame{cls, id, {}});
        break;
    case CgmEncoding::clear_text:
        record(std::string(" ") + std::string(keyword(cls, id)));
        break;
    }
}

void CgmWriter::finish_binary(Frame& f, std::string& to) {
    // The class fills the top four bits, the id the next seven and the length the low five. Class
    // 4, id 1 with 8 parameter bytes gives 16384 + 32 + 8 = 16424, or 0x4028.
    const int header = f.cls * 4096 + f.id * 32;
    const std::size_t length = f.params.size();
    // 31 in the length bits marks the long form, so 30 is the longest short one. With the no-op in
    // front, parameters start four bytes in for both forms.
    if (length <= 30) {
        put16(to, 0);  // the no-op element in the place of the long-form length
        put16(to, header + static_cast<int>(length));
        to += f.params;
    } else {
        put16(to, header + 31);
        // Partitions of at most 32766 bytes; the top bit of each length
        // says that another partition follows.
        constexpr std::size_t kPartition = 32766;
        std::size_t done = 0;
        // 40000 bytes become a partition of 32766 with length word 0xFFFE, then one of 7234 with
        // length word 0x1C42.
        do {
            const std::size_t n = std::min(kPartition, length - done);
            const bool more = done + n < length;
            put16(to, static_cast<int>(n) | (more ? 0x8000 : 0));
            to.append(f.params, done, n);
            done += n;
        } while (done < length);
    }
    // Elements begin on an even byte. The padding is not counted in the length, and since a full
    // partition is even, only the last one can need it.
    if (length % 2 != 0) to.push_back('\0');
}

void CgmWriter::end() {
    switch (encoding_) {
    case CgmEncoding::character:
        out_.push_back('\n');
        break;
    case CgmEncoding::binary: {
        // An end without a begin is ignored in binary.
        if (frames_.empty()) return;
        // The frame must leave the stack before the target is chosen; then back() is the enclosing
        // frame, and a nested element, header included, becomes part of that frame's parameters.
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        finish_binary(f, frames_.empty() ? out_ : frames_.back().params);
        break;
    }
    case CgmEncoding::clear_text:
        record(" ;");
        break;
    }
}

void CgmWriter::begin_defaults() {
    switch (encoding_) {
    case CgmEncoding::character:
        out_ += char_opcode(1, 12);
        break;
    case CgmEncoding::binary:
        // Whole elements written from here on collect as the parameters of this frame until
        // end_defaults closes it.
        frames_.push_back(Frame{1, 12, {}});
        break;
    case CgmEncoding::clear_text:
        record(" BegMF_Defaults ;");
        break;
    }
}

void CgmWriter::end_defaults() {
    switch (encoding_) {
    case CgmEncoding::character:
        out_.push_back(static_cast<char>(49));
        out_.push_back(static_cast<char>(44));
        out_.push_back('\n');
        break;
    case CgmEncoding::binary:
        end();
        break;
    case CgmEncoding::clear_text:
        record(" EndMF_Defaults");
        record(" ;");
        break;
    }
}

void CgmWriter::basic_integer(std::string& s, std::int64_t v) {
    const bool negative = v < 0;
    // Adding 1 before the negation keeps the smallest 64-bit value from overflowing; its magnitude
    // fits only the unsigned type.
    std::uint64_t m = negative ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    // The magnitude in 5-bit groups, the most significant first; the first
    // byte holds only four bits, so a top group of 16 or more gets a zero
    // group in front.
    int groups[16];
    // 64 bits need at most 13 groups, so the array has room for them and for the extra zero group.
    int n = 0;
    do {
        groups[n++] = static_cast<int>(m & 31);
        m >>= 5;
    } while (m != 0 && n < 15);
    if (groups[n - 1] >= 16) groups[n++] = 0;
    // Bit 32 says that another byte follows, and bit 16 of the first byte is the sign. 100 is 3 *
    // 32 + 4 and gives 99, 68; -20 needs the zero group and gives 112, 84.
    for (int i = n - 1; i >= 0; --i) {
        int byte = 64 + groups[i];
        if (i > 0) byte += 32;
        if (i == n - 1 && negative) byte += 16;
        s.push_back(static_cast<char>(byte));
    }
}

void CgmWriter::binary_integer(std::string& s, int v) {
    // Saturates, as put16 alone would wrap: 40000 is written as 32767.
    put16(s, std::clamp(v, -32768, 32767));
}

void CgmWriter::integer(int v) {
    switch (encoding_) {
    case CgmEncoding::character:
        basic_integer(sink(), v);
        break;
    case CgmEncoding::binary:
        binary_integer(sink(), v);
        break;
    case CgmEncoding::clear_text:
        record("    " + right(v, 6));
        break;
    }
}

void CgmWriter::integer_list(std::span<const int> values) {
    // Outside clear text a list is just its integers in a row, with no count in front.
    if (encoding_ != CgmEncoding::clear_text) {
        for (int v : values) integer(v);
        return;
    }
    std::string line = "  ";
    int in_line = 0;
    for (int v : values) {
        line += "  " + right(v, 6);
        if (++in_line == 8) {
            record(line);
            line.clear();
            in_line = 0;
        }
    }
    // Writes the rest of a list that is not a multiple of eight; ten values give lines of eight
    // and two. A full last line was already written, and an empty list writes nothing.
    if (in_line > 0) record(line);
}

void CgmWriter::real(double v) {
    if (!std::isfinite(v)) v = 0.0;
    switch (encoding_) {
    case CgmEncoding::character: {
        // Fixed point with 16 fraction bits, cut towards zero: 1.5 becomes 98304 and is written as
        // 99, 96, 96, 64.
        const double scaled = std::trunc(std::fabs(v) * 65536.0);
        // The cap, 2^35 - 1, is applied while the value is still a double, because converting one
        // that is too large for the integer type is undefined.
        auto m = static_cast<std::int64_t>(std::min(scaled, 34359738367.0));
        basic_integer(sink(), v < 0.0 ? -m : m);
        break;
    }
    case CgmEncoding::binary: {
        const double c = std::clamp(v, -32768.0, 32767.0 + 65535.0 / 65536.0);
        // The whole part rounds down so that the fraction is never negative: -1.25 is written as
        // -2 and 49152, which is 0.75 * 65536.
        const double whole = std::floor(c);
        auto fraction = static_cast<int>(std::trunc((c - whole) * 65536.0));
        // For a tiny negative value c - whole rounds to 1.0 and gives 65536, which put16 would
        // write as 0, turning the value into -1.
        fraction = std::clamp(fraction, 0, 65535);
        std::string& s = sink();
        put16(s, static_cast<int>(whole));
        put16(s, fraction);
        break;
    }
    case CgmEncoding::clear_text:
        record("    " + fixed11(v));
        break;
    }
}

void CgmWriter::point(double x, double y) {
    if (encoding_ == CgmEncoding::clear_text) {
        record("    (" + fixed11(x) + "," + fixed11(y) + ")");
        return;
    }
    real(x);
    real(y);
}

void CgmWriter::string(std::string_view text) {
    switch (encoding_) {
    case CgmEncoding::character: {
        std::string& s = sink();
        s.push_back(kEsc);
        s.push_back('X');
        s.append(text);
        s.push_back(kEsc);
        s.push_back('\\');
        break;
    }
    case CgmEncoding::binary: {
        std::string& s = sink();
        // A count byte of 255 announces a 16-bit count, so a text of exactly 255 bytes already
        // takes the long form. 300 bytes are announced by 255, 1, 44.
        if (text.size() < 255) {
            s.push_back(static_cast<char>(text.size()));
        } else {
            s.push_back(static_cast<char>(255));
            put16(s, static_cast<int>(std::min<std::size_t>(text.size(), 32767)));
        }
        // Cut at the same 32767 as the count above, so that count and bytes agree and the count's
        // top bit stays clear.
        s.append(text.substr(0, 32767));
        break;
    }
    case CgmEncoding::clear_text: {
        std::string quoted = "    \"";
        for (char c : text) {
            // A quote inside the text is doubled, since a single one would end the string.
            if (c == '"') quoted.push_back('"');
            quoted.push_back(c);
        }
        quoted.push_back('"');
        record(quoted);
        break;
    }
    }
}

void CgmWriter::enumerated(int v, std::string_view kw) {
    if (encoding_ == CgmEncoding::clear_text) {
        record("    " + std::string(kw));
        return;
    }
    integer(v);
}

void CgmWriter::colour(int r, int g, int b) {
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    switch (encoding_) {
    case CgmEncoding::character: {
        std::string& s = sink();
        // Each byte carries two bits of each component, the higher bits first. Pure red (255, 0,
        // 0) gives 64 + 32 + 4 = 100 four times.
        for (int k = 1; k <= 4; ++k) {
            const int hi = 9 - 2 * k;  // bits 7, 5, 3, 1
            const int lo = 8 - 2 * k;  // bits 6, 4, 2, 0
            int byte = 64;
            byte += ((r >> hi) & 1) * 32 + ((g >> hi) & 1) * 16 + ((b >> hi) & 1) * 8;
            byte += ((r >> lo) & 1) * 4 + ((g >> lo) & 1) * 2 + ((b >> lo) & 1);
            s.push_back(static_cast<char>(byte));
        }
        break;
    }
    case CgmEncoding::binary: {
        std::string& s = sink();
        s.push_back(static_cast<char>(r));
        s.push_back(static_cast<char>(g));
        s.push_back(static_cast<char>(b));
        break;
    }
    case CgmEncoding::clear_text:
        record("    " + right(r, 3) + "," + right(g, 3) + "," + right(b, 3));
        break;
    }
}

void CgmWriter::ieee_real(float v) {
    if (encoding_ != CgmEncoding::binary) {
        real(v);
        return;
    }
    // The bit pattern goes out unchanged, high byte first, with no clamping: 1.0 is 3F 80 00 00.
    const auto bits = std::bit_cast<std::uint32_t>(v);
    std::string& s = sink();
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((bits >> shift) & 0xff));
}

// Inside an open binary element the bytes count towards its length.
void CgmWriter::raw(std::string_view bytes) { sink().append(bytes); }

std::string CgmWriter::take() {
    // The swap leaves out_ empty for further output. Binary elements that are still open stay in
    // frames_ and are not in the result.
    std::string s;
    s.swap(out_);
    return s;
}

}  // namespace brx::graphics
