// The state the toolkit's routines keep between calls: the work-array slot
// table and the MD-file units of the start-up, the hierarchy stack, and the
// two positions of the interface data type table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/fixed_text.h"
#include "resultdata/toolkit.h"

namespace brx {

// The states of a work-array slot.
namespace slot_state {
inline constexpr int kNotOpened = -2;  // the data store has no such CD-array
inline constexpr int kFree = 0;
inline constexpr int kUser = 1;        // allocated to a user
inline constexpr int kInternal = 2;    // the data library's or the toolkit's own
}  // namespace slot_state

struct CdArraySlot {
    int state = slot_state::kFree;
    FixedText owner = FixedText(6);
    FixedText description = FixedText(50);
};

struct KiftoolState {
    std::array<CdArraySlot, kCdSlots> slots{};  // slot k at [k - 1]
    int found_last = 0;                         // slot CDFIND found last
    std::vector<std::int64_t> md_units;         // MdFileUnitList: unit of MD-file k at [k - 1]
    bool started = false;
};

KiftoolState& kiftool_state();
void reset_kiftool();

struct HierarchyState {
    std::array<int, kStackSize> stack{};
    int depth = 0;
};
HierarchyState& hierarchy_state();
void reset_hierarchy();

// KIFTYP's two positions between calls.
struct KiftypState {
    int current = 0;  // the entry a negative option answers; outside 1 to 180: none
    int walk = 0;     // the entry options 1 and 2 returned last
};
KiftypState& kiftyp_state();
// Both positions back to 0 (tests).
void reset_kiftyp_state();

void reset_program_identity_source();
// TIME73's clock memory back to program load (tests).
void reset_time73();

}  // namespace brx
