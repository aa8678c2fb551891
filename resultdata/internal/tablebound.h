// How large a pointer table a sequential interface file can ask for while
// it is read into a direct-access file.
//
// What holds: a table is laid out (or a temporary one filled) for the
// reference values and extents that the records and table definitions of
// the file being read ask for; a file of some bytes cannot fill more than a
// few slots a byte of it, so a table beyond that is a crafted or damaged
// size and is refused at once, before a slot of it is written. Outside such
// a read (the commands that make tables of their own) there is no bound.
#pragma once

#include <string_view>

#include "datastore/word.h"

namespace brx::rd {

// Slots a table may always have, whatever the file's size.
inline constexpr Word kTableSlotsAlways = Word{1} << 20;
// Slots a table may have for each byte of the file read.
inline constexpr Word kTableSlotsPerByte = 4;

// The most slots a table of the output file may take while a sequential
// file is read into it; the largest Word when no such read is going on (or
// the input's size cannot be known).
[[nodiscard]] Word reading_table_bound();

// Whether a table of SLOTS slots for data group NAME stays within the
// bound. When it does not, the refusal is reported (severity 2, naming the
// data group, the slots and the file) and false returned.
[[nodiscard]] bool table_within_reading_bound(std::string_view name, Word slots);

}  // namespace brx::rd
