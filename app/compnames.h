// Result component names: the component codes of result types 1 to 7 as
// 8-character names for dialogues and listings, and back.
#pragma once

#include <span>
#include <string_view>

#include "base/fixed_text.h"

namespace brx::app {

// The names of result type ITYPE in code order (empty for a type outside 1..7).
std::span<const std::string_view> component_names(int itype);

// NAMES(k) := the name of code CODES(k). ISTAT 0; -1 result type outside
// 1..7 (nothing converted); -2 at the first code out of range, whose name
// becomes "COMP" + the code (the names after it are not set).
void CMPNAM(int itype, int ncomp, std::span<const int> codes, std::span<FixedText> names, int& istat);
// CODES(k) := the code of NAMES(k). ISTAT 0; -1 result type outside 1..7;
// -2 at the first name not of the type (its code -2, the ones after it not set).
void COMPNO(int itype, int ncomp, std::span<const FixedText> names, std::span<int> codes, int& istat);

}  // namespace brx::app
