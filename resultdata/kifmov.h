// The formatted interface file writer: the data of the selected superelement
// of the input results data base, data type by data type in the order of the
// interface data type table, to the output file of the result data routines,
// ended by its IEND record.
#pragma once

#include <span>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

// CLASSES(1..NCLASS): the classes to write besides GENE (compared on their
// first 4 characters); NCLASS 0 or below writes every data type. IFIRST is
// passed to SFIR73. A1, A4, A5 and A6 are accepted and not used. ISTAT 0, or
// the status of the routine that failed (the file then lacks its IEND).
void KIFMOV(int a1, std::span<const FixedText> classes, int nclass, std::string_view a4, int a5, int a6, int ifirst,
            int& istat);

}  // namespace brx
