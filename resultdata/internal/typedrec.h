// The bodies of the record routine families (records.h): one body serves
// each family; a member is the body with its values' type and its
// differences (seqif::Member).
#pragma once

#include <span>
#include <string_view>

#include "base/fixed_text.h"
#include "resultdata/internal/seqrecords.h"
#include "resultdata/records.h"

namespace brx {

// ---- The family bodies -------------------------------------------------------
// One body serves each family; a member is the body with its values' type and
// its differences (seqif::Member). The plain 32-bit real routines are
// next_record<float>(seqif::kGrec73, ...), put_record<float>(seqif::kPres73,
// ...), put_more<float>(seqif::kPrem73, true, ...). Each returns IERR.
template <class T>
[[nodiscard]] int next_record(const seqif::Member& m, FixedText& idgr, int& nw, std::span<T> values, int& nwmax);
template <class T>
[[nodiscard]] int more_record(const seqif::Member& m, std::string_view idgr, int& nw, std::span<const int> iref, int nref, int ip,
                std::span<T> values, int& nwmax);
template <class T>
[[nodiscard]] int put_record(const seqif::Member& m, std::string_view idgr, int nw, std::span<const T> values, int& nwmax);
// EXTEND: references outside the table extend it and words below 1 are
// refused with -7336 (the plain PREM73); otherwise both are 7305 with
// nothing written.
template <class T>
[[nodiscard]] int put_more(const seqif::Member& m, bool extend, std::string_view idgr, int nw, std::span<const int> iref,
             int niref, int iprec, std::span<const T> values, int& nwmax);

}  // namespace brx
