// The line and record layer of the sequential interface files: number
// fields, formatted lines, unformatted records and their reader.
#include "resultdata/internal/seqformat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/numedit.h"
#include "platform/recio.h"
#include "resultdata/internal/state.h"

namespace brx::seqif {

namespace {

// Goes through the integer of the same size, so the bits are reversed bytewise and never converted
// as a number. Any size but 4 takes the 8-byte branch, so U has to be a 4- or 8-byte type.
template <class U>
U byteswap_value(U v) noexcept {
    if constexpr (sizeof(U) == 4) {
        return std::bit_cast<U>(__builtin_bswap32(std::bit_cast<std::uint32_t>(v)));
    } else {
        return std::bit_cast<U>(__builtin_bswap64(std::bit_cast<std::uint64_t>(v)));
    }
}

template <class U>
void store(std::byte* out, U v) noexcept {
    std::memcpy(out, &v, sizeof(U));
}

// memcpy lets IN lie at any alignment, which matters because the values follow a name in the
// record buffer.
template <class U>
U load(const std::byte* in, bool swapped) noexcept {
    U v;
    std::memcpy(&v, in, sizeof(U));
    return swapped ? byteswap_value(v) : v;
}

// Values of a record as reals of the width into out (4 or 8 bytes each).
template <class T>
std::byte* put_reals(std::byte* out, std::span<const T> v, std::size_t n, int width) noexcept {
    for (std::size_t j = 0; j < n; ++j) {
        // Places past the end of V are filled with zero, so N alone fixes the length: N = 4 at
        // width 24 gives 32 bytes even for two values.
        const double x = j < v.size() ? static_cast<double>(v[j]) : 0.0;
        if (width == 24) {
            store(out, x);
            out += 8;
        } else {
            store(out, static_cast<float>(x));
            out += 4;
        }
    }
    return out;
}

}  // namespace

// Longer text is cut at kNameChars and shorter text padded with blanks; empty text gives an
// all-blank name, which continuation lines rely on.
Name make_name(std::string_view text) noexcept {
    Name n;
    n.fill(' ');
    std::copy_n(text.data(), std::min<std::size_t>(text.size(), kNameChars), n.data());
    return n;
}

// NUL counts as blank too, so a name field left as zero bytes in a binary record is taken as no
// name.
bool name_blank(const Name& n) noexcept {
    return std::all_of(n.begin(), n.end(), [](char c) { return c == ' ' || c == '\0'; });
}

// Callers step WIDTH characters on after each call, so OUT must have room for WIDTH characters; no
// terminator is counted on.
void put_number(char* out, double v, int width) noexcept {
    numedit::edit_e_to(out, v, width, width == 24 ? 16 : 8, 1);
}

void put_fixed(char* out, double v) noexcept { numedit::edit_f_to(out, v, 16, 2); }

template <class T>
int write_number_line(int unit, std::string_view name, std::span<const T> v, int width) {
    // Checked before anything is placed, because the width is the step through the fixed-size line
    // buffer.
    if (!valid_width(width)) return kBadWidth;
    char line[kMaxLine];
    const Name nm = make_name(name);
    std::memcpy(line, nm.data(), kNameChars);
    // Values beyond kFieldsPerLine are dropped without an error; write_number_lines is the way to
    // write a longer list.
    const std::size_t n = std::min<std::size_t>(v.size(), kFieldsPerLine);
    char* p = line + kNameChars;
    for (std::size_t j = 0; j < n; ++j, p += width) put_number(p, static_cast<double>(v[j]), width);
    // The line ends after its last field and is not padded: two values at width 16 give kNameChars
    // + 32 characters, which parse_number_line reads back as two fields.
    return recio::write_line(unit, std::string_view(line, static_cast<std::size_t>(p - line)));
}

template <class T>
int write_number_lines(int unit, std::span<const T> v, int width) {
    if (!valid_width(width)) return kBadWidth;
    // One value more than kFieldsPerLine gives a full line and a second line with a single field.
    // An empty V writes no line and returns 0.
    for (std::size_t j = 0; j < v.size(); j += kFieldsPerLine) {
        const std::size_t n = std::min<std::size_t>(kFieldsPerLine, v.size() - j);
        // The empty name leaves the name columns blank. The first failing line ends the loop, and
        // the lines before it have already been handed to the unit.
        if (int st = write_number_line<T>(unit, {}, v.subspan(j, n), width)) return st;
    }
    return 0;
}

template <class T>
int write_fixed_line(int unit, std::string_view name, std::span<const T> v) {
    char line[kNameChars + kFieldsPerLine * 16];
    const Name nm = make_name(name);
    std::memcpy(line, nm.data(), kNameChars);
    const std::size_t n = std::min<std::size_t>(v.size(), kFieldsPerLine);
    char* p = line + kNameChars;
    for (std::size_t j = 0; j < n; ++j, p += 16) put_fixed(p, static_cast<double>(v[j]));
    return recio::write_line(unit, std::string_view(line, static_cast<std::size_t>(p - line)));
}

int write_text_line(int unit, std::string_view text, int columns, bool indent) {
    char line[kNameChars + 128];
    // The clamp keeps the line within its buffer: a negative count becomes 0 and anything above
    // 128 becomes 128.
    const std::size_t cols = static_cast<std::size_t>(std::clamp(columns, 0, 128));
    const std::size_t off = indent ? kNameChars : 0;
    std::memset(line, ' ', off + cols);
    // Text longer than the columns is cut, while shorter text keeps the blanks set above: 5
    // characters in 72 columns leave 67 trailing blanks.
    std::memcpy(line + off, text.data(), std::min(text.size(), cols));
    return recio::write_line(unit, std::string_view(line, off + cols));
}

namespace {

bool control_byte(char c) {
    // Without the unsigned conversion, a character of 0x80 or more would be negative where char is
    // signed and would pass for one below 0x20.
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7f;
}

// Whether LINE holds a control byte other than a tab. Eight bytes at a time:
// a word none of whose bytes lies below 0x20 or equals 0x7f holds none (the
// usual case); a word that may is looked at byte by byte.
bool has_control_byte(std::string_view line) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const char* p = line.data();
    const char* const end = p + line.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // Taking 0x20 from a byte below it sets its high bit: 0x09 becomes 0xE9, while 'A' (0x41)
        // becomes 0x21. The ~w term drops bytes of 0x80 and up. A borrow can mark the neighbouring
        // byte wrongly, but no byte below 0x20 is missed.
        const std::uint64_t below_blank = (w - kOnes * 0x20) & ~w & kHigh;
        // The exclusive-or turns 0x7f into zero, so the next line need only look for a zero byte.
        const std::uint64_t x = w ^ (kOnes * 0x7f);
        const std::uint64_t del = (x - kOnes) & ~x & kHigh;
        // A mark is only a suspicion: a tab or a borrow sets it as well, so the exact test on each
        // byte decides.
        if ((below_blank | del) != 0)
            for (int i = 0; i < 8; ++i)
                if (control_byte(p[i])) return true;
    }
    // The last bytes, at most seven, are too few for a whole word.
    for (; p < end; ++p)
        if (control_byte(*p)) return true;
    return false;
}

}  // namespace

int parse_number_line(std::string_view line, int width, NumberLine& out, int* bad_field) {
    if (!valid_width(width)) return kBadWidth;
    // NUL and other control bytes are no part of a line of a formatted file
    // (a tab is taken as a blank by the number reader): binary garbage is
    // an error, never a line of zeros.
    if (has_control_byte(line)) {
        // -1 says that the line as a whole was refused; a number from 0 up names the field that
        // could not be read. OUT is still untouched here.
        if (bad_field) *bad_field = -1;
        return kBadField;
    }
    out.name.fill(' ');
    std::copy_n(line.data(), std::min<std::size_t>(line.size(), kNameChars), out.name.data());
    out.nfields = 0;
    out.v.fill(0.0);
    const std::size_t w = static_cast<std::size_t>(width);
    for (int j = 0; j < kFieldsPerLine; ++j) {
        const std::size_t at = kNameChars + static_cast<std::size_t>(j) * w;
        if (at >= line.size()) break;
        // The last field may be shorter than the width: kNameChars + 20 characters at width 16
        // give one field of 16 characters and one of 4.
        const std::string_view field = line.substr(at, w);
        if (numedit::read_real(field, out.v[static_cast<std::size_t>(j)]) != 0) {
            if (bad_field) *bad_field = j;
            return kBadField;
        }
        // Raised only after a good read, so on a bad field it still tells how many fields before
        // it were read.
        out.nfields = j + 1;
    }
    return 0;
}

template <class T>
int write_header_record(int unit, std::string_view name, std::span<const T> v, int width) {
    if (!valid_width(width)) return kBadWidth;
    std::byte rec[kNameChars + kFieldsPerLine * 8];
    const Name nm = make_name(name);
    std::memcpy(rec, nm.data(), kNameChars);
    // The record is filled to kFieldsPerLine values however few V has, because
    // RecordReader::header knows a header by its exact length.
    std::byte* end = put_reals<T>(rec + kNameChars, v.first(std::min<std::size_t>(v.size(), 4)), kFieldsPerLine, width);
    return recio::write_record(unit, std::span<const std::byte>(rec, static_cast<std::size_t>(end - rec)));
}

template <class T>
int write_data_record(int unit, std::span<const T> v, int width) {
    if (!valid_width(width)) return kBadWidth;
    auto& buf = result_data().record_bytes;  // one buffer for every record written
    // The whole buffer becomes the record, so its size must be exact: ten values take 80 bytes at
    // width 24 and 40 at width 16.
    buf.resize(v.size() * (width == 24 ? 8 : 4));
    put_reals<T>(buf.data(), v, v.size(), width);
    return recio::write_record(unit, buf);
}

// For data kept in 4-byte reals whatever the number width of the file; it has to be read back with
// width 16.
template <class T>
int write_single_record(int unit, std::span<const T> v) {
    return write_data_record<T>(unit, v, 16);
}

// The record is exactly as long as the text, and RecordReader::text must be asked for that same
// length.
int write_text_record(int unit, std::string_view text) {
    return recio::write_record(unit, std::as_bytes(std::span<const char>(text.data(), text.size())));
}

// Reads one record into the buffer that header, reals and text then decode, so it comes before
// each of them. The byte order is kept from call to call and asked for again only when the unit
// changes.
int RecordReader::next(int unit) {
    if (unit != unit_) {
        // Another unit than the last one read: ask the record I/O layer in
        // which order its markers are taken.
        recio::UnitInfo info;
        swapped_ = recio::inquire(unit, info) && info.other_byte_order;
        unit_ = unit;
    }
    int st = recio::read_record(unit, buf_);
    if (st == recio::kBadUnformatted || st == recio::kEndDuringRead) {
        // The markers make no sense this way round: a file of the other byte
        // order is read on in that order when its markers fit it.
        bool other = false;
        if (recio::probe_record_order(unit, other) == 0 && other != swapped_) {
            // The unit's order governs the record markers and swapped_ the values inside, so both
            // must change together before the record is read again.
            static_cast<void>(recio::set_other_byte_order(unit, other));  // fails only for a unit not open
            swapped_ = other;
            st = recio::read_record(unit, buf_);
        }
    }
    // No remains of a failed read are left to decode; header then answers kBadRecord.
    if (st != 0) buf_.clear();
    return st;
}

// Makes next ask for the byte order again. Without it, a unit number reopened on another file
// would keep the order found for the earlier one.
void RecordReader::forget() noexcept { unit_ = 0; }

// The width is not passed in but follows from the record length, 4 or 8 bytes a value; any other
// length is no header.
int RecordReader::header(Name& name, std::array<double, kFieldsPerLine>& v) const {
    std::size_t rs = 0;
    if (buf_.size() == kNameChars + kFieldsPerLine * 4) rs = 4;
    else if (buf_.size() == kNameChars + kFieldsPerLine * 8) rs = 8;
    else return kBadRecord;
    std::memcpy(name.data(), buf_.data(), kNameChars);
    const std::byte* p = buf_.data() + kNameChars;
    for (std::size_t j = 0; j < kFieldsPerLine; ++j, p += rs) {
        v[j] = rs == 8 ? load<double>(p, swapped_) : static_cast<double>(load<float>(p, swapped_));
        // Infinities and NaN are refused; the values before this one are already in V.
        if (!std::isfinite(v[j])) return kBadField;
    }
    return 0;
}

int RecordReader::reals(int width, std::span<double> out) const {
    if (!valid_width(width)) return kBadWidth;
    const std::size_t rs = width == 24 ? 8 : 4;
    // The length must match exactly, so three values at width 24 need a record of 24 bytes.
    if (buf_.size() != out.size() * rs) return kBadRecord;
    const std::byte* p = buf_.data();
    for (std::size_t j = 0; j < out.size(); ++j, p += rs) {
        out[j] = rs == 8 ? load<double>(p, swapped_) : static_cast<double>(load<float>(p, swapped_));
        if (!std::isfinite(out[j])) return kBadField;
    }
    return 0;
}

int RecordReader::reals(int width, std::span<float> out) const {
    if (!valid_width(width)) return kBadWidth;
    const std::byte* p = buf_.data();
    if (width == 16) {
        if (buf_.size() != out.size() * 4) return kBadRecord;
        for (std::size_t j = 0; j < out.size(); ++j, p += 4) {
            out[j] = load<float>(p, swapped_);
            if (!std::isfinite(out[j])) return kBadField;
        }
        return 0;
    }
    if (buf_.size() != out.size() * 8) return kBadRecord;
    // Doubles are narrowed through read_single, and its first nonzero status ends the reading.
    for (std::size_t j = 0; j < out.size(); ++j, p += 8)
        if (int st = read_single(load<double>(p, swapped_), out[j])) return st;
    return 0;
}

int RecordReader::text(std::size_t n, std::string_view& out) const {
    if (buf_.size() != n) return kBadRecord;
    // A view into the reader's buffer, not a copy: it holds only until the next call of next.
    out = std::string_view(reinterpret_cast<const char*>(buf_.data()), n);
    return 0;
}

// The template bodies are in this source file, so other files can link only against the float and
// double forms listed here.
template int write_number_line<float>(int, std::string_view, std::span<const float>, int);
template int write_number_lines<float>(int, std::span<const float>, int);
template int write_fixed_line<float>(int, std::string_view, std::span<const float>);
template int write_header_record<float>(int, std::string_view, std::span<const float>, int);
template int write_data_record<float>(int, std::span<const float>, int);
template int write_single_record<float>(int, std::span<const float>);
template int write_number_line<double>(int, std::string_view, std::span<const double>, int);
template int write_number_lines<double>(int, std::span<const double>, int);
template int write_fixed_line<double>(int, std::string_view, std::span<const double>);
template int write_header_record<double>(int, std::string_view, std::span<const double>, int);
template int write_data_record<double>(int, std::span<const double>, int);
template int write_single_record<double>(int, std::span<const double>);

}  // namespace brx::seqif
