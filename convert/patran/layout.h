// The card layout of PATRAN and Intergraph neutral files, the one place
// where columns and widths are fixed; the reader and the writer both build
// and take apart cards through these routines.
//
// A neutral file is a formatted text file of cards of up to 80 columns. A
// packet is one header card followed by KC data cards:
//
//   header   I2, 8I8    IT ID IV KC N1 N2 N3 N4 N5 (columns 1-2, 3-10, ...)
//   reals    5E16.9     five to a card; a list runs on over as many cards
//   integers 10I8       ten to a card; a list runs on likewise
//
// What holds for a card read:
//  - a card may be shorter than 80 columns (its end reads as blanks) and may
//    end in CR LF;
//  - a field of blanks reads as 0; blanks inside a field are ignored, as a
//    formatted read of the suite's run time does;
//  - a real may be written without a leading zero (".5E+01"), with a
//    one-digit exponent ("1.0E+0"), with D for E, with the exponent letter
//    left out ("1.0-03"), or without a decimal point (the field's 9 implied
//    decimals then hold, as E16.9 reads it);
//  - anything else in a field (letters, two signs, a number beyond the
//    range of a 32-bit integer) makes the field unreadable: the caller
//    reports a read error and never uses a value it could not read;
//  - the converter keeps its reals in 4 bytes: read_single refuses, besides,
//    a real beyond the range of a 4-byte real, which would be kept as an
//    infinity.
// A card written is blank-padded on the right only as far as its last field
// (the writer never writes trailing blanks beyond it); a field written says
// whether it reads back, so that no writer puts out a field its reader
// refuses.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace brx::patran::layout {

inline constexpr int kCardColumns = 80;
inline constexpr int kHeaderWords = 9;  // IT ID IV KC N1 N2 N3 N4 N5
inline constexpr int kTypeWidth = 2;    // I2 of the packet type
inline constexpr int kIntWidth = 8;     // I8
inline constexpr int kRealWidth = 16;   // E16.9
inline constexpr int kRealDecimals = 9;
inline constexpr int kRealsPerCard = 5;
inline constexpr int kIntsPerCard = 10;
inline constexpr int kLastPacketType = 99;

// A file cut short ends inside a card: its last line has no end of line.
// Such a line shorter than a card is read padded to the card's columns
// with this mark, which no field reads: a number it does not hold whole is
// unreadable, and a text field that reaches the mark is found by cut_in.
inline constexpr char kCutMark = '\x01';
inline bool cut_in(std::string_view text) { return text.find(kCutMark) != std::string_view::npos; }

// The nine header words, in card order.
struct Header {
    std::array<int, kHeaderWords> w{};
    int& it() { return w[0]; }
    int& id() { return w[1]; }
    int& iv() { return w[2]; }
    int& kc() { return w[3]; }
    int& n(int k) { return w[static_cast<std::size_t>(3 + k)]; }  // N1..N5
    int it() const { return w[0]; }
    int id() const { return w[1]; }
    int iv() const { return w[2]; }
    int kc() const { return w[3]; }
    int n(int k) const { return w[static_cast<std::size_t>(3 + k)]; }
};

// The columns FROM (0-based) .. FROM+WIDTH-1 of CARD; past its end, empty.
std::string_view field(std::string_view card, int from, int width);

// A field as an integer (I format) or a real (E/F format). False when the
// field cannot be read; VALUE is then 0.
[[nodiscard]] bool read_int(std::string_view text, int& value);
[[nodiscard]] bool read_real(std::string_view text, double& value);
// As read_real, and false (VALUE 0) for a value beyond the range of a 4-byte
// real.
[[nodiscard]] bool read_single(std::string_view text, double& value);

// The header card. False when a field cannot be read.
[[nodiscard]] bool read_header(std::string_view card, Header& h);
// COUNT integers of width 8 from column FROM on; false when one is unreadable.
[[nodiscard]] bool read_ints(std::string_view card, int from, std::span<int> out);
// COUNT reals of width 16 from column FROM on; false when one is unreadable.
[[nodiscard]] bool read_reals(std::string_view card, int from, std::span<double> out);
// The same through read_single.
[[nodiscard]] bool read_singles(std::string_view card, int from, std::span<double> out);
// The first of COUNT real fields from column FROM on that read_single
// refuses, as its text; BEYOND set when it is a number beyond the range of a
// 4-byte real. Empty when there is none.
std::string_view first_refused_single(std::string_view card, int from, int count, bool& beyond);

// Writing: each appends one field to CARD. A real is written as E16.9
// writes it, " 0.123456789E+02", "-0.123456789E+02"; an exponent beyond two
// digits drops its letter (" 0.123456789+100"); a value that is not a
// number is written as 16 asterisks, an integer wider than its field as
// asterisks of its width. False when the field does not read back as the
// value (asterisks, or a real beyond the range of a 4-byte real, which
// read_single refuses).
bool put_int(std::string& card, long long value, int width = kIntWidth);
bool put_real(std::string& card, double value);
void put_text(std::string& card, std::string_view text, int width);  // A, cut or blank-padded
std::string header_card(const Header& h);

}  // namespace brx::patran::layout
