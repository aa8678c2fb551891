// The interface data type table: every data type (record kind) an interface
// file may hold, in the order in which they stand in a file, with class,
// description, three flags and the fields that identify a record and refer
// to records of other data types. Read only through KIFTYP.
//
// The table has 180 slots; slots 53, 179 and 180 are empty: name, class,
// description and field kinds of NUL characters, every number 0. IEND in
// slot 178 is the last entry.
//
// A field triple is (kind, position, code): the kind names the numbering the
// field belongs to (the same kind in two data types is the same numbering),
// the position is the field's word in the record (-1: a list whose place
// follows from the record's own counts), the code is 1, 2 or 3.
//
// KIFTYP keeps two positions between calls (both 0 at start): the current
// entry (answered again by a negative option) and the walk position (moved
// by option 2). A position outside 1 to 180 stays outside until option 1.
#pragma once

#include <span>

#include "base/fixed_text.h"

namespace brx {

inline constexpr int kInterfaceDataTypeSlots = 180;
inline constexpr int kMaxIdentifierFields = 3;
inline constexpr int kMaxReferenceFields = 6;

// OPTION 0 look NAME up (NAME not changed); 1 the first entry; 2 the entry
// after the one options 1 and 2 returned last; above 2 ends the walk; a
// negative option answers the current entry again.
// Out: CLASS, DESCR, the flags, N1 (further identifier fields), N2 (reference
// value fields), N3 (reference fields); IDKIND/IDPOS/IDCODE the N2 + N1
// identifier triples (reference values first), RFKIND/RFPOS/RFCODE the N3
// reference triples. Elements beyond the counts are left as they were.
// ISTAT 0 an entry returned, 1 the entry is the last (IEND), -1 negative
// option, -3 the entry's name is blank, -4 NAME not found (no current entry
// then). Positions outside the table give NAME "????????" and ISTAT 0 with
// nothing else. The arrays must hold 3 and 6 elements (a broken rule
// otherwise); texts are cut or blank-padded to the caller's fields.
void KIFTYP(int option, FixedText& name, FixedText& cls, FixedText& descr, int& flag1, int& flag2, int& flag3,
            int& n1, int& n2, int& n3, std::span<FixedText> idkind, std::span<int> idpos, std::span<int> idcode,
            std::span<FixedText> rfkind, std::span<int> rfpos, std::span<int> rfcode, int& istat);

// KIFTYP's two positions between calls.
struct KiftypState {
    int current = 0;  // the entry a negative option answers; outside 1 to 180: none
    int walk = 0;     // the entry options 1 and 2 returned last
};
KiftypState& kiftyp_state();
// Both positions back to 0 (tests).
void reset_kiftyp_state();

}  // namespace brx
