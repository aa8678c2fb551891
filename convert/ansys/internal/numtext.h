// The number texts of the files WRITE ANSYS writes: whole numbers and
// reals in exponent form, right-aligned in their columns and put at the end
// of a line being built, so that a block row is made in one buffer.
//
// What holds:
//  - a number that needs more columns than its field gets them (never cut,
//    never asterisks);
//  - put_e gives exactly the text of printf's "%*.*E" for every value,
//    NaN and the infinities included.
#pragma once

#include <cstring>
#include <string>

namespace brx::ansys {

// V right-aligned in W columns.
void put_i(std::string& out, long long v, int w);
// V with D decimals in exponent form ("-1.2500000000000E+02"),
// right-aligned in W columns.
void put_e(std::string& out, double v, int w, int d);
// The same texts at P, for a row built in a buffer of its own: P has room
// for max(W, 32) + 32 characters (put_e: D at most 14); the end of the
// text.
// put_i in place for any value; put_i takes the one-digit ones itself.
char* put_i_any(char* p, long long v, int w);
inline char* put_i(char* p, long long v, int w) {
    // One digit (most words of an element row) without a call.
    if (v >= 0 && v <= 9 && w >= 1 && w <= 32) {
        std::memcpy(p, "                                ", 32);
        p[w - 1] = static_cast<char>('0' + v);
        return p + w;
    }
    return put_i_any(p, v, w);
}
char* put_e(char* p, double v, int w, int d);
// The same text made the general way (from the digits to_chars rounds to D
// decimals itself): what put_e is held to.
void put_e_general(std::string& out, double v, int w, int d);

}  // namespace brx::ansys
