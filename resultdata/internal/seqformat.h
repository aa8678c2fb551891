// The sequential interface files, formatted (.KIF, .FEM) and unformatted
// (.KIU): the line and record layer under the record readers and writers.
//
// Formatted line: columns 1-8 the name field, then up to four number fields
// without separators, 16 or 24 columns each (1PE16.8 / 1PE24.16). The
// records IEND and FORMATxx of at most four words use fixed point F16.2.
// A continuation line has a blank name field. Text lines are written as they
// stand. Lines are written with LF; CR LF and a last line without its end are
// read the same (the record I/O layer does that).
//
// Unformatted record (4-byte length markers, record I/O layer):
//  - header / line record: 8 name characters and four reals, 4-byte at
//    width 16, 8-byte at width 24;
//  - data record: k reals and nothing else;
//  - text record: the characters of one line.
// A file of the other byte order is read the same: the length markers are
// recognised by the record I/O layer and the reals are turned here.
//
// What holds:
//  - a width other than 16 or 24 is refused by every routine (kBadWidth);
//  - every record read is checked against the size it must have: a record
//    whose length does not match its form is an error (kBadRecord), never a
//    short or padded success;
//  - a number field that is not a number is an error (kBadField), a value
//    that overflows or underflows where a single-precision one is asked for
//    too (kOutOfRange);
//  - nothing here allocates per field or per line: lines are built in one
//    buffer and records in one reusable byte buffer.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resultdata/toolkit.h"

namespace brx::seqif {

inline constexpr int kNameChars = 8;
inline constexpr int kFieldsPerLine = 4;
inline constexpr int kMaxLine = kNameChars + kFieldsPerLine * 24;  // 104 columns
inline constexpr int kTextLineChars = 72;   // a line of a TEXT / DATE record
inline constexpr int kDescLineChars = 64;   // at most, a line of a text description
// The longest line a formatted file is read with (characters, its line end
// not counted): far beyond any line of the format, blanks that trail a
// line included, so that a file that is no interface file (a device, a
// binary file without line ends) is refused at its first line instead of
// being taken into memory whole.
inline constexpr std::size_t kLongestLine = std::size_t{1} << 20;

// Statuses of this layer in the record I/O codes, so that their texts come
// from IOSTXT: a record of the wrong length, a field that is not a number of
// the asked kind, a record that ends before its words; and a width other than
// 16 or 24 (a code of its own, without a text).
inline constexpr int kBadRecord = 37;  // INCONSISTENT RECORD LENGTH
inline constexpr int kBadField = 64;   // INPUT CONVERSION ERROR
inline constexpr int kNotANumber = 63;  // OUTPUT CONVERSION ERROR: a NaN or an infinity to be written
inline constexpr int kTruncated = 24;  // END-OF-FILE DURING READ
inline constexpr int kBadWidth = 9001;
// A counted record whose length word does not fit its lines (codes of their
// own, each reported with its own text): a record's name where one of its
// continuation lines is due, or a line shorter than its words (the length
// word too large); a line holding numbers beyond the length word, or a
// continuation line after its last word (too small); a length word of 0.
inline constexpr int kNamedContinuation = 9002;
inline constexpr int kShortOfLength = 9003;
inline constexpr int kBeyondLength = 9004;
inline constexpr int kLineAfterLength = 9005;
inline constexpr int kZeroLength = 9006;
// A value read into a single-precision word that overflows or underflows
// there (read_single); a word that holds a number by its meaning (its data
// type's number words, a counted record's length) beyond what a 4-byte real
// holds exactly (kLargestExactWhole).
inline constexpr int kOutOfRange = 9007;
inline constexpr int kInexactNumber = 9008;

constexpr bool valid_width(int w) noexcept { return w == 16 || w == 24; }

// The 8-character name field of a record (blank-padded, cut at 8).
using Name = std::array<char, kNameChars>;
Name make_name(std::string_view text) noexcept;
inline std::string_view name_view(const Name& n) noexcept { return {n.data(), n.size()}; }
bool name_blank(const Name& n) noexcept;

// ---- Number fields ---------------------------------------------------------

// One number field of width 16 (1PE16.8) or 24 (1PE24.16) at out:
// put_number, in the face (resultdata/toolkit.h).
// One fixed-point field F16.2 at out.
void put_fixed(char* out, double v) noexcept;

// ---- Formatted output ------------------------------------------------------

// One line: the name field and 0 to 4 numbers of the width.
template <class T>
[[nodiscard]] int write_number_line(int unit, std::string_view name, std::span<const T> v, int width);
// Continuation lines: 8 blanks and four numbers a line (the last may hold fewer).
template <class T>
[[nodiscard]] int write_number_lines(int unit, std::span<const T> v, int width);
// One line: the name field and 0 to 4 numbers in F16.2.
template <class T>
[[nodiscard]] int write_fixed_line(int unit, std::string_view name, std::span<const T> v);
// A text line: the text blank-padded (or cut) to columns characters; with
// indent, 8 blanks in front.
[[nodiscard]] int write_text_line(int unit, std::string_view text, int columns, bool indent);

// ---- Formatted input -------------------------------------------------------

struct NumberLine {
    Name name{};
    std::array<double, kFieldsPerLine> v{};
    int nfields = 0;  // fields that the line reaches (absent ones read as 0)
};

// Split a line into its name field and number fields of the width. 0, or
// kBadField when a field present is not a number (the field's index in
// bad_field, from 0) or the line holds a NUL or another control byte
// (bad_field -1), kBadWidth for another width.
[[nodiscard]] int parse_number_line(std::string_view line, int width, NumberLine& out, int* bad_field = nullptr);

// ---- Unformatted output ----------------------------------------------------

// Header or line record: the name and four reals (missing ones written as 0).
template <class T>
[[nodiscard]] int write_header_record(int unit, std::string_view name, std::span<const T> v, int width);
// Data record of the reals as 4-byte (width 16) or 8-byte (width 24) values.
template <class T>
[[nodiscard]] int write_data_record(int unit, std::span<const T> v, int width);
// Data record of 4-byte reals whatever the width.
template <class T>
[[nodiscard]] int write_single_record(int unit, std::span<const T> v);
[[nodiscard]] int write_text_record(int unit, std::string_view text);

// ---- Unformatted input -----------------------------------------------------

// Reads the next record of an unformatted unit into a reusable buffer. A file
// written in the other byte order is recognised at its first record (and at
// any record whose markers only make sense that way) and read on in that order.
class RecordReader {
public:
    // 0, kEndOfFile, or an I/O status.
    [[nodiscard]] int next(int unit);
    std::span<const std::byte> bytes() const noexcept { return {buf_.data(), buf_.size()}; }
    bool swapped() const noexcept { return swapped_; }
    // Ask the record I/O layer again for the unit's order at the next record
    // (a unit declared anew).
    void forget() noexcept;

    // The record as a header or line record: the name and four reals, 4-byte
    // or 8-byte by the record's length (24 or 40 bytes). 0 or kBadRecord.
    // A NaN or an infinity is no number of a record, as in a formatted file:
    // kBadField (also from the reals below).
    [[nodiscard]] int header(Name& name, std::array<double, kFieldsPerLine>& v) const;
    // The record as exactly out.size() reals of the width (8-byte reals at
    // width 24). kBadRecord when the length differs.
    [[nodiscard]] int reals(int width, std::span<double> out) const;
    [[nodiscard]] int reals(int width, std::span<float> out) const;  // kOutOfRange as read_single
    // The record as text of exactly n characters (kBadRecord otherwise).
    [[nodiscard]] int text(std::size_t n, std::string_view& out) const;

private:
    std::vector<std::byte> buf_;
    int unit_ = 0;
    bool swapped_ = false;
};

// A double as a single-precision real: kBadField when it lies outside the
// float range (underflow gives 0 or a subnormal, as the conversion does).
// (Inline, as read_single: they are asked once a word read.)
[[nodiscard]] inline int to_single(double v, float& out) noexcept {
    // Beyond the largest float by more than half its last step the value
    // would become an infinity: not a value of a single-precision record.
    constexpr double kLimit = 3.4028235677973366e38;
    if (!(std::fabs(v) < kLimit)) return kBadField;
    out = static_cast<float>(v);
    return 0;
}
// A double read from a file into a single-precision word: kOutOfRange when
// it overflows (outside the float range) or underflows (below the smallest
// normal float, and changed there by more than a float's own rounding:
// 1e-45 and 1e-300 do, a subnormal float written out and read back does
// not). What a writer of a single-precision file writes, its reader takes.
[[nodiscard]] inline int read_single(double v, float& out) noexcept {
    constexpr double kSmallestNormal = 1.1754943508222875e-38;
    constexpr double kRounding = 5.9604644775390625e-8;  // 2**-24
    const double a = std::fabs(v);
    if (a >= kSmallestNormal || a == 0) return to_single(v, out) != 0 ? kOutOfRange : 0;
    // Below the smallest normal float a conversion keeps fewer bits: a value
    // that loses more there than a float's own rounding has underflowed
    // (1e-45, 1e-300). A subnormal float written out and read back does not.
    // (A NaN comes here too, and is refused by to_single.)
    if (to_single(v, out) != 0) return kOutOfRange;
    if (std::fabs(static_cast<double>(out) - v) > a * kRounding) return kOutOfRange;
    return 0;
}

}  // namespace brx::seqif
