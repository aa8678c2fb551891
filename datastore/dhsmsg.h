// The data store's own print lines and start counters.
//
// The data store writes its reports on its print unit IW (parameter IW)
// through the record I/O layer, never through the message library. The line
// helpers below give the fixed layouts its routines use (Fortran-style Iw,
// Fw.d fields).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/fixed_text.h"
#include "datastore/dhs.h"

namespace brx {

// One line on the print unit IW.
void dhs_print(std::string_view line);
// n empty lines.
void dhs_blank(int n = 1);
// Integer right-justified in w columns; '*' x w when it does not fit.
std::string dhs_i(Word v, int w);
// Fixed point, w columns, d decimals; '*' x w when it does not fit.
std::string dhs_f(double v, int w, int d);
// The common error report: three blank lines, " *** ERROR RETURN FROM
// <name> ***", a blank line and "     ERROR FLAG =" with the code (I3).
void dhs_error_return(std::string_view name, Word code);

// Message routine of the lower levels: " ROUTINE CMSG00 CALLED:" and the text.
void CMSG00(std::string_view text);
// Print line: at most 131 characters of LINE on IW (a warning first for a
// line longer than 132); LINE is blanked afterwards.
void PRLN00(std::string& line);
void PRLN00(FixedText& line);
void MSGA00(std::string_view text);
void CMSA00(Word nchar, std::span<const Word> words);
void MSGW00();

// Start count and re-initialisation flag word.
void CNTI00();
std::int32_t CNTG00();
void FLGS00(std::int32_t iflag);
std::int32_t FLGG00();

// The error hook: called after every error report; does nothing.
void ERHK00();

}  // namespace brx
