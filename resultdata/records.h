// Records got and put by data group name: the reading routines (GREC73,
// GRES73, GTXT73, SFIR73, GNRC73) on the current input file, the writing
// routines (PRES73, PREM73, PTXT73) on the current output file, and the typed
// members of the record families, for the sequential interface files
// (FORMATTED, UNFORMATTED) and the direct-access results data base (KULMEX).
//
// VALUES is the record as a list of 4-byte words, word 1 its word count;
// packed text words travel as raw 4-byte words. MAXNW is the room the caller
// gives; nothing is written into VALUES beyond min(MAXNW, VALUES.size()).
// Statuses are the ResultErrorCodes (resultdata/dgroups.h): 0, a positive
// status the caller acts on, or a negative one after the routine's report
// " *** ERROR RETURN FROM <name>, ERROR FLAG =" on the print unit IW.
//
// The typed members: the next record (GREC73_D / GREC73_R), the rest of a
// record handed out in part (GREM73 and its members), one record put
// (PRES73_D / PRES73_R) and further words of a record (PREM73_D / PREM73_R).
// "_D" members take 64-bit real values, "_R" and the plain routines 32-bit
// real values; each converts between its values and the precision the file
// stores (64-bit real on the data base when the table's code is 200 or more,
// and on a sequential file of number field width 24).
//
// A record longer than the caller's array comes in its first part with 7304
// and is continued from the next word position with GREM73 / PREM73 (on a
// sequential file from the state the first call left in the file's
// look-ahead fields). A reader that meets a FORMAT record of the other width
// answers 7354 with nothing handed out: the caller goes on with the member of
// the other precision.
//
// What holds beyond the statuses:
//  - on the data base a record is written before the pointer to it is
//    stored, and a record that grows is copied to its new area and the pointer
//    switched before the old area is given back: a failure never leaves a
//    pointer to a partial record;
//  - every negative status has been reported on the data store's print unit
//    with " *** ERROR RETURN FROM <routine>, ERROR FLAG =".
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
[[nodiscard]] int SFIR73(std::string_view idgr, int mode);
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
[[nodiscard]] int PTXT73(std::string_view idgr, std::span<const int> iref, int nref, std::string_view tname, int nname,
           std::span<const FixedText> tlines, int nlin);

// ---- The typed members: reading ---------------------------------------------
// IDGR: in, the data group walked on the data base; out, the record's name on
// a sequential file. NWMAX in: the room in VALUES; lowered where a record is
// cut. IERR 0, 7301 / 7302 (IEND), 7303 (end of data group), 7304, 7309,
// 7321, 7331, 7351 / 7352, 7354, or negative.
void GREC73_D(FixedText& idgr, int& nw, std::span<double> values, int& nwmax, int& ierr);
void GREC73_R(FixedText& idgr, int& nw, std::span<float> values, int& nwmax, int& ierr);

// The words of a record from position IP on (data base: the record of
// reference values IREF(1..NREF); sequential file: the record the last read
// left in part). IERR 0 the rest handed out, 7304 more remains, 7305, 7306,
// 7309, 7321, 7331, 7332 (nothing beyond IP), or negative.
void GREM73(std::string_view idgr, int& nw, std::span<const int> iref, int nref, int ip, std::span<float> values,
            int& nwmax, int& ierr);
void GREM73_D(std::string_view idgr, int& nw, std::span<const int> iref, int nref, int ip, std::span<double> values,
              int& nwmax, int& ierr);
void GREM73_R(std::string_view idgr, int& nw, std::span<const int> iref, int nref, int ip, std::span<float> values,
              int& nwmax, int& ierr);

// ---- The typed members: writing ---------------------------------------------
// One record (word 1 its length). IERR 0, 7304 (NWMAX words written, NWMAX
// set), 7305 (table extended), 7307 (exists, nothing written), or negative.
void PRES73_D(std::string_view idgr, int nw, std::span<const double> values, int& nwmax, int& ierr);
void PRES73_R(std::string_view idgr, int nw, std::span<const float> values, int& nwmax, int& ierr);

// Further words of a record: data base, words IPREC.. of the record with
// reference values IREF(1..NIREF), NW its length afterwards (it grows when
// NW exceeds the stored length); sequential file, the next NW words of the
// record last begun. IERR 0, 7304, 7305, 7306, 7309, 7332, or negative.
void PREM73_D(std::string_view idgr, int nw, std::span<const int> iref, int niref, int iprec,
              std::span<const double> values, int& nwmax, int& ierr);
void PREM73_R(std::string_view idgr, int nw, std::span<const int> iref, int niref, int iprec,
              std::span<const float> values, int& nwmax, int& ierr);

// A record lengthened piece after piece on the data base while a
// RecordGrowth lives (a copy of a long open-ended record from a sequential
// file: PRES73_x with its first words, then PREM73_x for each further piece
// from the word after its last): the moves of the record to ever longer
// areas are noted and its words written once, each word of the file as
// writing every move out would have left it: when the scope ends, or first
// when a record is put or got on the data base through the families above.
// Nothing else may read or write the data base between the pieces (no
// GRES73, no table made or completed). FINISH writes the words and closes
// the scope: 0, or after a failed write the status of PREM73's (reported on
// the print unit).
class RecordGrowth {
public:
    RecordGrowth();
    RecordGrowth(const RecordGrowth&) = delete;
    RecordGrowth& operator=(const RecordGrowth&) = delete;
    ~RecordGrowth();
    [[nodiscard]] int finish();

private:
    bool open_ = true;
};

}  // namespace brx
