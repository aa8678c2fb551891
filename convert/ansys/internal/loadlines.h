// WRITE ANSYS: the beam line loads (SFBEAM) and shell pressures (SFE) of
// one load case, read from the load records of the selected superelement.
//
// What holds:
//  - loads are addressed by element number, or, in an ID-independent file,
//    by the location of the element's nodes (a selection of the nodes found
//    with node(x,y,z), then of the elements on them);
//  - a 3-node beam that the main file holds as two 2-node beams (the older
//    release) gets the load of each half on that half: the intensities at
//    its first and middle node on the first half, at its middle and last
//    node on the second;
//  - a load these lines cannot carry (a point load, a moment, a pressure in
//    component form) is reported and passed over; the other loads are still
//    written. Counts and sides from a record are bounded by what the record
//    holds;
//  - a failure to read a record the loads need ends the writer with the
//    status of that read (reported).
#pragma once

#include <functional>
#include <span>
#include <string_view>

namespace brx::ansys {

// The labels of WRITE ANSYS's account for these loads: one item a line
// written (a face of a beam or of a shell in a load case), or a record of
// an element left out.
inline constexpr std::string_view kBeamLoadsWritten = "beam line loads (BELOAD1, BELLO2)";
inline constexpr std::string_view kPressuresWritten = "pressures (BEUSLO)";
// The same of the node loads: an F or D line of a node's degree of freedom,
// an ACEL line of a load case.
inline constexpr std::string_view kForcesWritten = "forces (BNLOAD)";
inline constexpr std::string_view kConstraintsWritten = "constraints (BNBCD, BNDISPL)";
inline constexpr std::string_view kAccelerationsWritten = "accelerations (BRIGAC, BGRAV)";

class WriteCensus;

struct LoadLineOutput {
    // Writes one line of the load case.
    std::function<void(std::string_view)> line;
    // Per internal element number (index 0 unused): its external number.
    std::span<const int> element_number;
    // Per internal element number: the number of the second half of a
    // 3-node beam split in two, 0 for every other element (may be empty).
    std::span<const int> second_half;
    // Loads by node location instead of by element number.
    bool by_location = false;
    // The census the load lines put are counted in.
    WriteCensus* census = nullptr;
};

// ANPP06: the SFBEAM lines of load case LC. 0, or the failing read's
// status (reported).
[[nodiscard]] int write_beam_loads(const LoadLineOutput& out, int lc);

// ANPP14: the SFE lines of load case LC. 0, or the failing read's status
// (reported).
[[nodiscard]] int write_shell_pressures(const LoadLineOutput& out, int lc);

}  // namespace brx::ansys
