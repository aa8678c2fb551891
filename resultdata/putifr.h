// The utility library's writer of single records of a sequential interface
// file (the converters write their interface files with it) and of the DATE
// record of a run.
#pragma once

#include <span>
#include <string_view>

namespace brx {

// One record RECNAM (8 characters) with NVAL values on IUNIT, formatted
// (bit 0 of IFORM set) or unformatted: the values padded with zeros to a
// multiple of 4, a head line with the name and values 1 to 4, further lines
// of 4 values behind 8 blanks; BNWALO and BEWALO1 unformatted with values 5
// to NVAL in one record; TEXT and DATE followed by value 3 lines of 72
// characters from TEXTS; a text description ("TD...") by its name line and
// text lines from TEXTS. NREC counts the lines written; IOSTAT the first
// write error (37 when VALUES or TEXTS hold less than the record asks).
void PUTIFR(int iunit, int iform, std::string_view recnam, std::span<const float> values, int nval,
            std::span<const std::string_view> texts, int& nrec, int& iostat);

// The DATE record of a run: four identification lines (IDLINS) as the record
// "DATE" with the values 1, 0, 4 and 72.
void WDATRC(int iunit, int iform, std::string_view name, std::string_view version, std::string_view date,
            int& nrec, int& iostat);

}  // namespace brx
