// Numeric editing of fixed-width fields: the I, F, E and G forms of output and
// the real and integer input fields of the program's formatted files.
//
// What holds:
//  - an output field is exactly w characters, right-justified; a value that
//    does not fit (or a width or digit count the form cannot take) fills the
//    field with '*';
//  - rounding is to nearest from the exact binary value (ties to even), the
//    same digits std::to_chars gives at that precision;
//  - a minus sign is written only when a written digit is not zero: -0.0 and a
//    small negative value that rounds to zero in F form are written unsigned;
//  - NaN is written "NaN", infinities "Infinity" / "-Infinity" (or "Inf" /
//    "-Inf" in a narrower field), right-justified;
//  - the E form gives 0.ddddE+xx with scale 0, d.ddddE+xx with scale 1
//    (1PE16.8 of 1.0 is "  1.00000000E+00"); an exponent beyond 99 takes the
//    place of the letter: 1.00000000+100;
//  - the optional leading zero of a value below 1 ("0.50" against ".50") is
//    written whenever the field has room for it;
//  - input fields are read exactly: no implied decimals, no blanks inside the
//    number, no NaN or infinity, no float detour for integers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brx::numedit {

// The status of a field that is not a number of its kind ("INPUT CONVERSION
// ERROR" of the record I/O status codes).
inline constexpr int kInputConversionError = 64;

// Output: exactly w characters, right-justified; a value that does not fit fills w '*'.
std::string edit_i(std::int64_t v, int w);                  // Iw
std::string edit_f(double v, int w, int d);                 // Fw.d
std::string edit_e(double v, int w, int d, int scale = 0);  // Ew.d, with kP scale (1PE16.8 -> scale 1)
std::string edit_g(double v, int w, int d);                 // Gw.d

// The same forms written into the caller's buffer: exactly w characters at
// out, no terminator. The interface-file writers use these on their line
// buffers. A w of 0 or less writes nothing.
void edit_i_to(char* out, std::int64_t v, int w);
void edit_f_to(char* out, double v, int w, int d);
void edit_e_to(char* out, double v, int w, int d, int scale = 0);
void edit_g_to(char* out, double v, int w, int d);

// Input of one field (blanks around ignored): 0 done, else an I/O status code
// (kInputConversionError). A blank field reads as zero. On failure v is left
// unchanged.
//  - read_real: optional sign, digits with an optional point, an optional
//    exponent: a letter E, D or Q (any case) with an optional sign, or a sign
//    alone (1.0+100, 2.5-3); a value beyond the double range is an error, one
//    below its smallest magnitude reads as zero.
//  - read_int: optional sign and digits only, exact within 64 bits.
[[nodiscard]] int read_real(std::string_view field, double& v);       // Fw.d/Ew.d input, no implied decimals
[[nodiscard]] int read_int(std::string_view field, std::int64_t& v);  // Iw input, exact

}  // namespace brx::numedit
