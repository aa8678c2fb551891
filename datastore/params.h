// The data store's named parameters, got and set by name (IDHS00).
//
// Values are checked when they are set: a value that would break the engine
// (a buffer size of 0, a buffer area too small for it, an extended area the
// machine cannot hold, an NSPI other than 1 or 2) is refused with a line on
// the print unit and the parameter keeps its value.
#pragma once

#include <string_view>

#include "datastore/dhs.h"

namespace brx {

// CPAR the name (trailing blanks ignored), IPAR the value (in for IOP 1 set,
// out for IOP 2 get). Refusals are reported on the print unit IW only.
void IDHS00(std::string_view cpar, Word& ipar, Word iop);

// The largest LENEXT (words) this machine is asked to hold.
Word max_extended_words();

}  // namespace brx
