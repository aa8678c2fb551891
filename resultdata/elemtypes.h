// KODTAB: the data definitions of finite element types and beam section
// kinds, answered from constant tables. No state.
//
// Element type codes: 1 to 70 (a code is valid when its slot is defined) and
// the general solids 100 to 163, which share one slot: code 100 + B is the
// 21-node solid with the optional nodes 22 to 27 of the full 27-node pattern
// present where bit k-1 of B (k = 1 to 6) is set.
//
// Status values common to the routines: 0 done, -1 the code is not defined.
// What holds:
//  - no routine writes past the caller's array: a node or value list that
//    does not fit the span given is refused with ISTAT -4 (nothing written);
//  - every line and side list of the tables names only nodes of its type
//    (the general solid lists name pattern nodes 1 to 27).
#pragma once

#include <span>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

inline constexpr int kElementSlots = 71;       // codes 1 to 70, and the general solids
inline constexpr int kGeneralSolidFirst = 100;
inline constexpr int kGeneralSolidLast = 163;
inline constexpr int kMaxListNodes = 9;       // longest line or side list
inline constexpr int kMaxElementNodes = 27;   // largest node count of a type with a fixed count

// The statuses (ISTAT) of the routines besides 0 done; the comment of each
// routine says which it answers.
namespace elt {
inline constexpr int kUndefined = -1;        // the code is not defined (every routine)
inline constexpr int kBadOption = -1;        // ELTNAM: an OPTION other than 1 and 2
inline constexpr int kUnknownRecord = -1;    // SCTPCL: no beam section record of that name
inline constexpr int kNoName = -2;           // ELTNAM: a type without a name
inline constexpr int kNoLists = -2;          // ELTNLN, ELTNSD, ELTLIN, ELTSID: no line (side) lists
inline constexpr int kBadNode = -2;          // ELTNMP: a node number outside the type's nodes
inline constexpr int kNoRoom = -2;           // SCTPCL: MAXN (or a span) smaller than N
inline constexpr int kUnknownName = -3;      // ELTNAM: an unknown, ambiguous or undefined name
inline constexpr int kNoSuchList = -3;       // ELTLIN, ELTSID: no such line (side)
inline constexpr int kBadPatternNode = -3;   // ELTCPN: a pattern node outside 1 to 27
inline constexpr int kTooShort = -4;         // a node list beyond SRC, or DST too short
inline constexpr int kGeneralSolidName = 1;  // ELTNAM: the general solid's name (CODE 100)
}  // namespace elt

// The slot of CODE (1 to 70 when defined, 71 for the general solids);
// ISTAT -1 (SLOT 0) for any other code.
void ELTCHK(int code, int& slot, int& istat);

// Dimension (0 point, 1 line, 2 surface, 3 solid, -1 the matrix element);
// 0 when undefined.
void ELTDIM(int code, int& idim, int& istat);
// Family (1 membranes ... 14 the matrix element, 0 the others); 0 when undefined.
void ELTFAM(int code, int& ifam, int& istat);
// OPTION 1: CODE to NAME ("*UNDEFINED" with ISTAT -2 for an undefined code
// or a type without a name). OPTION 2: NAME to CODE by keyword lookup
// (abbreviations at each hyphen, any case): ISTAT 0, 1 for the general solid
// name (CODE 100), -3 with CODE 0 for an unknown, ambiguous or undefined
// name. Other OPTION: ISTAT -1.
void ELTNAM(int option, int& code, FixedText& name, int& istat);
// Node count: general solids 21 + the number of optional nodes, -1 for the
// matrix element, 0 when undefined.
void ELTNOD(int code, int& nnod, int& istat);
// Codes up to 70 unchanged, 100 to 163 give 100; NORM untouched otherwise.
void ELTNRM(int code, int& norm);
// The 4-character class, "NONE" when undefined.
void ELTCLS(int code, FixedText& cls, int& istat);
// Number of lines / sides; ISTAT -2 when it is 0.
void ELTNLN(int code, int& nlin, int& istat);
void ELTNSD(int code, int& nsid, int& istat);
// Kind of local node INODE in IKIND: 0 corner node, 1 mid-side or face
// node; negative: the status of the node count, or -2 for a node number
// outside the type's nodes (reported "ILLEGAL NODE NUMBER").
void ELTNMP(int code, int inode, int& ikind);
// The N local nodes of line ILIN / side ISID (renumbered for general
// solids). ISTAT -2 the type has no line (side) lists, -3 no such line
// (side), -4 NODES too short; N 0 on every failure.
void ELTLIN(int code, int ilin, int& n, std::span<int> nodes, int& istat);
void ELTSID(int code, int isid, int& n, std::span<int> nodes, int& istat);
// Copy the first NSRC nodes of SRC into DST; for general solids the pattern
// nodes are renumbered to the element's own and absent nodes dropped. ISTAT
// -3 a pattern node outside 1 to 27, -4 NSRC beyond SRC or DST too short;
// NDST 0 on every failure.
void ELTCPN(int code, std::span<const int> src, int nsrc, std::span<int> dst, int& ndst, int& istat);

// Beam section value layout of record NAME (exact name): N values, their
// kind codes and second codes. ISTAT -1 unknown record, -2 MAXN (or a span)
// smaller than N, with only N set.
inline constexpr int kBeamSectionRecords = 13;
inline constexpr int kMaxSectionValues = 15;
void SCTPCL(std::string_view name, int maxn, std::span<int> kinds, std::span<int> codes2, int& n, int& istat);

// The library's version texts: "KODTAB", "Karvo data definitions", "5.5-04",
// blank, blank, " 6-APR-2011".
void VERSION_8(FixedText& name, FixedText& title, FixedText& version, FixedText& update, FixedText& notes,
               FixedText& date);

}  // namespace brx
