// Records got and put by data group name: the reading routines (GREC73,
// GRES73, GTXT73, SFIR73, GNRC73) on the current input file and the writing
// routines (PRES73, PREM73, PTXT73) on the current output file, for the
// sequential interface files (FORMATTED, UNFORMATTED) and the direct-access
// results data base (KULMEX).
//
// VALUES is the record as a list of 4-byte words, word 1 its word count;
// packed text words travel as raw 4-byte words. MAXNW is the room the caller
// gives; nothing is written into VALUES beyond min(MAXNW, VALUES.size()).
// Statuses are the ResultErrorCodes (resultdata/dgroups.h): 0, a positive
// status the caller acts on, or a negative one after the routine's report
// " *** ERROR RETURN FROM <name>, ERROR FLAG =" on the print unit IW.
#pragma once

#include <span>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

// The next record: on a sequential file the next of the file (IDGR out: its
// name); on a direct-access file the next record of data group IDGR (in).
void GREC73(FixedText& idgr, int& nw, std::span<float> values, int& maxnw, int& ierr);
// The record of data group IDGR with reference values IREF(1..NIREF) of the
// direct-access input file.
void GRES73(std::string_view idgr, int& nw, std::span<const int> iref, int niref, std::span<float> values, int maxnw,
            int& ierr);
// A text record by reference as lines: TNAME the name line of a text
// description (NNAME 0 or 1), TEXT(1..NLIN) the text lines (at most MAXLIN).
void GTXT73(std::string_view idgr, std::span<const int> iref, int niref, FixedText& tname, int& nname, int maxlin,
            std::span<FixedText> text, int& nlin, int& ierr);
// Rewind the walk of data group IDGR; MODE not 0 sets the walk order (and
// the default order of tables made later). Returns IERR.
int SFIR73(std::string_view idgr, int mode);
// How many records data group IDGR holds (NREC) and the highest reference
// values in use (IREF(1..NREF)).
void GNRC73(std::string_view idgr, int& nrec, std::span<int> iref, int& nref, int& ierr);

// One record of data group IDGR on the output file.
void PRES73(std::string_view idgr, int nw, std::span<const float> values, int& maxnw, int& ierr);
// The next piece of a record: on a sequential file the continuation after a
// 7304; on a direct-access file words IPOS.. of the record IREF(1..NREF)
// (lengthened to NW words when it is shorter).
void PREM73(std::string_view idgr, int nw, std::span<const int> iref, int nref, int ipos, std::span<const float> values,
            int& maxnw, int& ierr);
// A text record from texts: a text description (NREF 1: TNAME NNAME times
// and the lines TLINES(1..NLIN)) or TEXT / DATE (the lines). The declared
// length of a line is the width of TLINES' elements. Returns IERR.
int PTXT73(std::string_view idgr, std::span<const int> iref, int nref, std::string_view tname, int nname,
           std::span<const FixedText> tlines, int nlin);

}  // namespace brx
