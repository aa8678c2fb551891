// The typed record routines: the next record (GREC73_D / GREC73_R), the rest
// of a record handed out in part (GREM73 and its members), one record put
// (PRES73_D / PRES73_R) and further words of a record (PREM73_D / PREM73_R),
// on the current input or output file of the result data routines, whatever
// its kind: the direct-access results data base (KULMEX) through the data
// group's pointer table, or a sequential interface file (FORMATTED,
// UNFORMATTED).
//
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
//  - nothing is written into VALUES beyond min(NWMAX, VALUES.size());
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
#include "resultdata/seqrecords.h"

namespace brx {

// ---- Reading ---------------------------------------------------------------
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

// ---- Writing ---------------------------------------------------------------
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

// ---- The family bodies -------------------------------------------------------
// One body serves each family; a member is the body with its values' type and
// its differences (seqif::Member). The plain 32-bit real routines are
// next_record<float>(seqif::kGrec73, ...), put_record<float>(seqif::kPres73,
// ...), put_more<float>(seqif::kPrem73, true, ...). Each returns IERR.
template <class T>
int next_record(const seqif::Member& m, FixedText& idgr, int& nw, std::span<T> values, int& nwmax);
template <class T>
int more_record(const seqif::Member& m, std::string_view idgr, int& nw, std::span<const int> iref, int nref, int ip,
                std::span<T> values, int& nwmax);
template <class T>
int put_record(const seqif::Member& m, std::string_view idgr, int nw, std::span<const T> values, int& nwmax);
// EXTEND: references outside the table extend it and words below 1 are
// refused with -7336 (the plain PREM73); otherwise both are 7305 with
// nothing written.
template <class T>
int put_more(const seqif::Member& m, bool extend, std::string_view idgr, int nw, std::span<const int> iref,
             int niref, int iprec, std::span<const T> values, int& nwmax);

}  // namespace brx
