// The data store's print lines: the fixed layouts (Fortran-style Iw and Fw.d
// fields) of its reports on the print unit IW, the message routines of the
// lower levels, and its start counters.
#include "datastore/datastore.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datastore/internal/dhs.h"
#include "platform/recio.h"

namespace brx {

void dhs_print(std::string_view line) {
    // A failed print line stays with the unit (its close returns it).
    static_cast<void>(recio::write_line(static_cast<int>(dhs_par().IW), line));
}

void dhs_blank(int n) {
    for (int i = 0; i < n; ++i) dhs_print("");
}

// Pads on the left to w columns. A number of w or more characters is returned whole: dhs_i(7, 3)
// gives two blanks and 7, while dhs_i(12345, 4) gives all five digits and moves what follows by
// one column.
std::string dhs_i(Word v, int w) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) >= w) return s;
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

std::string dhs_f(double v, int w, int d) {
    if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(w), '*');
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    std::string s = buf;
    // A small negative value can round to a signed zero: -0.004 with two decimals is formatted as
    // -0.00 and loses its sign here.
    if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos))
        s.erase(0, 1);
    // With w 3 and d 2, 0.25 is one column too wide and becomes .25; with w 4, -0.25 becomes -.25.
    // What is still too wide turns into asterisks, so the padding length further down cannot go
    // below zero.
    if (static_cast<int>(s.size()) > w) {
        // Fortran drops the leading zero of a value below 1 when it must.
        if (s.rfind("0.", 0) == 0 && static_cast<int>(s.size()) == w + 1) s.erase(0, 1);
        else if (s.rfind("-0.", 0) == 0 && static_cast<int>(s.size()) == w + 1) s.erase(1, 1);
        else return std::string(static_cast<std::size_t>(w), '*');
    }
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

void dhs_error_return(std::string_view name, Word code) {
    dhs_blank(3);
    dhs_print(" *** ERROR RETURN FROM " + std::string(name) + " ***");
    dhs_blank();
    dhs_print("     ERROR FLAG =" + dhs_i(code, 3));
}

void CMSG00(std::string_view text) {
    dhs_print(" ROUTINE CMSG00 CALLED:");
    dhs_print(" " + std::string(text));
}

void PRLN00(std::string& line) {
    if (line.size() > 132) {
        dhs_blank(3);
        dhs_print(" ** WARNING ** From print routine. ");
        dhs_print(" Next line has " + dhs_i(static_cast<Word>(line.size()), 4) + " characters - truncated to" +
                  dhs_i(132, 4));
    }
    dhs_print(std::string_view(line).substr(0, 131));
    // The fill keeps the string's length, so a caller that writes into the line by position can go
    // on doing so.
    std::fill(line.begin(), line.end(), ' ');
}

void PRLN00(FixedText& line) {
    std::string s = line.str();
    // This call blanks only the copy s, so the caller's line needs its own blanking.
    PRLN00(s);
    line.blank();
}

void MSGA00(std::string_view text) {
    dhs_print(" " + std::string(text.substr(0, 120)));
    dhs_print(" ROUTINE MSGA00 CALLED:");
}

void CMSA00(Word nchar, std::span<const Word> words) {
    // Counts whole groups of four characters: nchar 10 gives 9 / 4 = 2 words, hence 8 characters.
    // The cap of 15 words below limits the text to 60 characters before it is padded to 120.
    Word n = (nchar - 1) / 4;
    if (n < 0 || nchar <= 0) n = 0;
    n = std::min<Word>({n, 15, static_cast<Word>(words.size())});
    std::string line;
    for (Word j = 0; j < n; ++j) {
        char c[8];
        std::memcpy(c, &words[static_cast<std::size_t>(j)], 8);
        line.append(c, 4);
    }
    line.resize(120, ' ');
    CMSG00(line);
}

void MSGW00() { dhs_print(" DUMMY ROUTINE MSGW00 CALLED:"); }

void CNTI00() { ++dhs_state().start_count; }
std::int32_t CNTG00() { return dhs_state().start_count; }
void FLGS00(std::int32_t iflag) { dhs_state().flag_word = iflag; }
std::int32_t FLGG00() { return dhs_state().flag_word; }

void ERHK00() {}

}  // namespace brx
