// The interface file toolkit's start-up (which also starts the data store),
// its version routine, the list of MD-file units, and the table of numbered
// work arrays (CD-arrays 1..99) that every part of the system takes its
// scratch arrays from.
//
// Slot states: -2 not opened (the data store has no such CD-array), 0 free,
// 1 allocated to a user, 2 internal (the data library's or the toolkit's own).
// Slots never change to or from state 2 after start-up.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace brx {

inline constexpr int kCdSlots = 99;

struct CdArraySlot {
    int state = 0;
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

// NMD (the MD-files the toolkit may use) and the unit value of MD-file k.
std::int64_t kiftool_md_files();
std::int64_t kiftool_md_unit(std::int64_t k);

// ISTAT 0, -1 too many MD-files, else the data store's error code.
void KIFTOL(int iprint, int idhspr, int& ncda, std::span<const int> mcdfu, int nmd,
            std::span<const int> mmdfu, int& istat);
// ISTAT 0 allocated (ISLOT the slot), -1 no free slot (ISLOT unchanged).
void ASCR73(std::string_view owner, std::string_view text, int& islot, int& istat);
// 0 released, 1 not allocated to a user (free afterwards), -2 internal,
// -1 slot outside 1..99; ISLOT -1 releases every user slot.
int RSCR73(int islot);
// ISLOT 1..99 start there, else continue after the slot found last. ISTAT 0
// found (TEXT the whole description, ISLOT the slot), 1 none.
void CDFIND(std::string_view owner, FixedText& text, int& islot, int& istat);
// The toolkit's version texts (name "KIFTOOL").
void VERSION_1(std::span<FixedText, 6> texts);

}  // namespace brx
