// The superelement hierarchy of a results file as the commands show it: the
// superelements below a given one (GESLST), the listing shown before a
// superelement key is asked (KIFLST), the path of a superelement from the top
// (HIEPAT) and the name stem of its results interface file (KIFRNM); and the
// toolkit's small integer stack (ISTKCL, IPUSH, IPOP, ISTKEM).
//
// HIERARCH record words (whole numbers in 32-bit reals): 2 the hierarchy
// reference, 3 the superelement type, 4 its index, 5 the selection indicator
// (1: listed by GESLST), 7 the parent's reference, 8 the number of
// subordinates NSUB, 9 to 8 + NSUB their references (0: none in that place).
//
// A hierarchy read from a file is not trusted: NSUB must lie within the
// record, a superelement met a second time on a walk (a cycle) and a
// hierarchy deeper than 100 levels end the walk with a negative status and a
// message flushed with severity 2; nothing loops and nothing stops the
// program.
#pragma once

#include <array>
#include <span>

#include "base/fixed_text.h"

namespace brx {

inline constexpr int kStackSize = 200;
inline constexpr int kMaxHierarchyDepth = 100;

// Statuses of the hierarchy walks besides those of GRES73.
namespace hier {
inline constexpr int kCycle = -1;        // a superelement met twice
inline constexpr int kTooDeep = -2;      // more than 100 levels, or more than the caller's array holds
inline constexpr int kBadRecord = -3;    // NSUB outside the record
inline constexpr int kListFull = -4;     // more superelements than LIST holds
}  // namespace hier

struct HierarchyState {
    std::array<int, kStackSize> stack{};
    int depth = 0;
};
HierarchyState& hierarchy_state();
void reset_hierarchy();

// The stack: IPUSH 0, -2 full or -1 a broken depth (message, severity 2,
// nothing pushed); IPOP 0, -1 empty or -2 a broken depth (IVAL unchanged).
void ISTKCL();
int IPUSH(int ival);
int IPOP(int& ival);
bool ISTKEM();

// References at and below IHA with selection indicator 1, depth first.
// ISTAT 0, GRES73's status, or a hier:: status (NLIST 0 then).
void GESLST(int iha, std::span<int> list, int& nlist, int& istat);
// The listing of LIST(1..NLIST) (NLIST 0: the single superelement of a file
// without hierarchy) to unit IUNIT (1 or more) or the message buffer
// (negative; each line flushed with severity 0). A superelement that cannot
// be read or traced gets " RETRACK ERROR = " and the status in its line.
void KIFLST(int iunit, std::span<const int> list, int nlist);
// Path of IHREF from the top (PATH(1..NPATH)): positions in the parents'
// lists (IOPT 0) or references. IPARENT IHREF's parent when known, else 0.
void HIEPAT(int ihref, int iparent, int iopt, std::span<int> path, int& npath, int& istat);
// Name stem "R" type ["H" reference]. ISTAT 0, -1 NAME too short, -2 IHREF
// below 1, -3 ITYPE below 1.
void KIFRNM(int ihref, int itype, FixedText& name, int& istat);

}  // namespace brx
