// Word transfers between callers' arrays and data files (MD-files).
//
// Value addresses count from 1 in values of the kind moved; single values
// lie NSPI to an 8-byte word, double values take DPREC words, integers one
// word (or a single value on a file of 4-byte integers, IPREC 1).
// All routines do nothing while IERR is negative; NW 0 moves nothing; on
// success IPT points just past the values moved. NW larger than the array
// given is refused (-2).
#pragma once

#include <cstdint>
#include <span>

#include "datastore/dhs.h"

namespace brx {

void MARD02(Word ifile, Word& ipt, Word nw, std::span<double> a);
void MARD02(Word ifile, Word& ipt, Word nw, std::span<Word> a);
void MARS02(Word ifile, Word& ipt, Word nw, std::span<float> a);
// Single values a read from single address IPT of file IFILE can take without
// reaching into another buffer sector or past the words written (0 for a file
// of direct transfers, one not open or one traced).
Word singles_in_sector(Word ifile, Word ipt);
void MARS02(Word ifile, Word& ipt, Word nw, std::span<std::int32_t> a);
void MARI02(Word ifile, Word& ipt, Word nw, std::span<Word> a);

Word MDIP02(Word ifile);
Word MDPR02(Word ifile);
Word NWSI02(Word ifile);
void MDCI02(Word ifile, Word& ip, Word nw, Word i);

void MAWT02(Word ifile, Word& ipt, Word nw, std::span<const double> a);
void MAWT02(Word ifile, Word& ipt, Word nw, std::span<const Word> a);
void MAWS02(Word ifile, Word& ipt, Word nw, std::span<const float> a);
void MAWS02(Word ifile, Word& ipt, Word nw, std::span<const std::int32_t> a);
// A value outside the 4-byte range on a file of 4-byte integers is refused
// (-9 "Unable to convert integer data."), nothing written.
void MAWI02(Word ifile, Word& ipt, Word nw, std::span<const Word> a);

}  // namespace brx
