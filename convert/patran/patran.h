// The PATRAN neutral file converter: READ PATRAN and READ INTERGRAPH turn a
// neutral file into the input interface data of one superelement of the
// working file; WRITE PATRAN and WRITE INTERGRAPH write one superelement of
// the working file as a neutral file. The card layout is in layout.h.
//
// What holds:
//  - a READ that fails (a damaged or truncated file, a card count that does
//    not fit its packet, a node number beyond the summary's count, a number
//    that no node or element has) reports why through the converter's error
//    report (PATERR), leaves the working file as it was before the command
//    (byte for byte: what it wrote is rolled back at the end of the command,
//    so a refused READ leaves no dead space) and returns a non-zero status,
//    so that the data-read flag stays 0 and a batch run ends with exit code 1;
//  - a file with no packet, a file that brings no node and no element (a
//    file of headers only), a line longer than a card's 80 columns (refused
//    when its 82nd byte is seen, never read whole), a node, element,
//    property, material or frame number beyond what a 4-byte real holds
//    exactly (2**24) and a real beyond the range of a 4-byte real are such
//    failures, each named; so is an element whose corner node is blank, a
//    file that ends without its end packet (cut between packets), and a
//    value outside what its field means (layout.h: a negative modulus, a
//    shell without thickness, a pipe wall thicker than its radius); an
//    element of a shape no KARVO type has is named and left out (what later
//    packets give for it is passed over), the rest of the model is read and
//    a batch run ends with 1;
//  - what follows the end packet is not read: its lines are said and
//    counted left out; a control byte of a text card reaches no record,
//    message or listing (it is read as "?");
//  - a node that refers to a frame the file does not give, or gives in a
//    form not translated, is named and keeps the global directions (its
//    reference is dropped), so no output names a frame the model lacks;
//  - messages said once per element or node are said for the first few of
//    their kind and then counted, one line per kind;
//  - packets the converter does not translate are reported once per type
//    and skipped by their card count; every other card of the file is read
//    once;
//  - the converter keeps no temporary data group in the working file: what
//    it needs across packets (number tables, frames, constraints) lives in
//    its own state for the one command;
//  - every READ and WRITE keeps the account of its conversion
//    (services/account.h), printed as the command's last lines: what it
//    read, carried and left out, per kind, with the reason; anything left
//    out that is not on the converter's written list (kHarmless, which
//    README prints) fails the run; the carried figures are set against a
//    count of what the READ stored and the WRITE wrote, made apart from
//    the paths that decided what to store and write (internal/census.h;
//    the WRITE's is kept by its put routine as it puts each card, the file
//    never read back), and each reference of it that does not resolve (an
//    element naming a property or material not there, a load a node or
//    element not there) is left out and fails the run;
//  - WRITE reads the working file only: it never changes the model; its
//    output replaces the file of its name only when the translation was
//    complete; it never writes a field that READ refuses (the translation
//    fails naming the value); loads of kinds its target has no packet for
//    are counted in its summary and end a batch run with 1;
//  - the library keeps its state in one struct (internal/state.h), brought
//    back to the state at program load by reset_patran().
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "base/fixed_text.h"
#include "convert/patran/layout.h"
#include "services/account.h"

namespace brx::patran {

// What READ and WRITE PATRAN and INTERGRAPH leave out harmlessly: the
// reasons their accounts give (services/account.h) and why; README prints
// this list. Anything else left out is lost; a value of 0 or one the same
// as what is kept is counted as nothing to carry.
inline constexpr std::array<HarmlessItem, 11> kHarmless = {{
    {"its load case is OMITTED in the READ command", "the user's READ command leaves that load case out"},
    {"geometry: not translated, no KARVO record holds it",
     "geometry packets (31 to 47) that no HYPERPATCH load case needs, and the geometry entities of a named "
     "component, describe the geometry the mesh was made on, no part of the model"},
    {"given again: the later coefficient used", "a constraint term given again: the later coefficient is the one used"},
    {"given again for the node and load case: the later one used",
     "node temperatures given again for a node and load case: the later one is used"},
    {"on nodes of no element that takes a temperature", "no element takes the temperature of such a node"},
    {"the element's own cards are carried in full",
     "a congruent element reference: the element's own cards, carried in full, hold all it is"},
    {"of a bar without pin flags: it has no hinge",
     "the hinge stiffness of a bar without pin flags has no hinge to act on"},
    {"of an element left out: counted with the element",
     "a named component's member whose element is left out is counted where that element is"},
    {"used by no element", "WRITE: a property record no element uses"},
    {"not in the beam-section library: its general beam properties written",
     "WRITE INTERGRAPH: a section the library file does not hold is written by its general beam properties"},
    {"names a property no packet defines: written as none",
     "READ: the file holds no property of that number; the element is written naming no section or thickness, as "
     "the file gives it none"},
}};

// The converter kinds.
inline constexpr int kPatranKind = 1;
inline constexpr int kIntergraphKind = 2;

// The converter's statuses (besides the data store's codes 7301 and up,
// passed on unchanged).
namespace status {
inline constexpr int kDone = 0;
inline constexpr int kEndOfFile = 1;      // the file ends inside a packet
inline constexpr int kReadError = 2;      // a card that cannot be read, or a wrong card count
inline constexpr int kUnknownPacket = 3;  // a packet type outside 1..99
inline constexpr int kInconsistent = 4;   // counts, numbers not found, duplicates
inline constexpr int kAborted = -1;       // the user aborted
}  // namespace status

// The beam-section library settings of an INTERGRAPH conversion: length
// factor and the two verification tolerances.
struct StlLibrarySettings {
    float length_factor = 1.0f;
    float tolerance1 = 0.0f;
    float tolerance2 = 0.0f;
};

// PASTLF: the beam-section library dialogue of READ and WRITE INTERGRAPH:
// prefix and name (defaults in, answers out), status word READ, WRITE or
// NONE, units and tolerances; the file PREFIX + NAME + ".STL" opened on
// LUNIT (READ: it must exist; WRITE: it is made). ISTAT 0 when the dialogue
// was completed (the caller asks TRMNAT for an abort), -1 when the file
// could not be opened (reported).
void PASTLF(int lunit, FixedText& prefix, FixedText& name, FixedText& status, StlLibrarySettings& rec, int& istat);

// LoadCaseMapping: entry n (1..1000) is the first use of PATRAN load case
// n, entries 1001..2000 further uses chained through `next`.
inline constexpr int kMaxLoadCases = 1000;
inline constexpr int kMappingEntries = 2000;
namespace interp {
inline constexpr int kOmitted = 0, kNormal = 1, kVector = 2, kComponent = 3, kHydro = 4, kGravity = 5, kTemperature = 6;
}
struct LoadCaseEntry {
    int karvo_case = 0;
    int interpretation = interp::kOmitted;
    int transformation = 0;  // 0 none, -1 GLOBAL, -2 HYPERPATCH, > 0 a frame
    int surface = 0;         // 0 none, 1 INSIDE, 2 MID-SURFACE, 3 OUTSIDE
    std::array<float, 3> reals{};
    int next = 0;
};
struct LoadCaseMapping {
    std::array<LoadCaseEntry, kMappingEntries + 1> entry{};  // [1..2000]
    int highest = 0;                                         // highest PATRAN load case used
};

// What a READ runs with besides the file.
struct ReadSettings {
    int kind = kPatranKind;
    int print_unit = 0;  // 0 none, else the listing's unit
    int superelement_type = 1;
    int analysis = 2;    // 1 DIRECT, 2 SUPERELEMENT
    int dof_choice = 3;  // 1 3-DOF, 2 6-DOF, 3 SPECIFIED
    LoadCaseMapping mapping{};
    int library_unit = 0;
    StlLibrarySettings library{};
};

// PATKAR: the neutral file open on UNIT read into the current output file
// of the result data routines (the working file) and saved as superelement
// 1. Returns 0 or the first failure's status (reported). On a failure the
// records written so far are left to the caller (read_neutral_file sets
// the working file back).
[[nodiscard]] int PATKAR(int unit, const ReadSettings& settings);
// PATKAR with the working file marked first and set back to the mark when
// the reading fails.
[[nodiscard]] int read_neutral_file(int unit, const ReadSettings& settings);

// PATKMN: READ PATRAN (KIND 1) or READ INTERGRAPH (KIND 2) of the neutral
// file open on IUNIT: the dialogue (superelement type, analysis, degrees of
// freedom, load-case mapping), then the reading. The file is closed before
// it returns. ISTAT 0 when the model was read.
void PATKMN(int kind, int iunit, int lunit, const StlLibrarySettings& stl, int& istat);

// What a WRITE runs with besides the file.
struct WriteSettings {
    int kind = kPatranKind;
    int point_mass_start = 10000;  // PATRAN: external numbers of point-mass elements
    int extra_node_start = 0;      // INTERGRAPH: external numbers of eccentricity nodes
};

// PAPFEM: the current superelement of the working file written as a
// neutral file on UNIT. Returns 0, or the failing step's status (reported,
// with "Translation to ... is not completed").
[[nodiscard]] int PAPFEM(int unit, const WriteSettings& settings);
// BXWRPI: WRITE PATRAN (KIND 1) or INTERGRAPH (KIND 2): the superelement and
// start-number dialogue, the translation, the close of IUNIT. ISTAT 0 on
// success; an abort gives 0. The output is put in place only after a
// complete translation, together with the beam-section library written
// beside it (one set: both old or both new): an abort or a failure drops
// it (CLSDEL), and so does a stop before they take their names (ISTAT
// kStoppedBeforePlaced, said).
void BXWRPI(int kind, int iunit, int iout, int lunit, const StlLibrarySettings& stl, int& istat);

// PATERR: the converter's error report of STATUS with the header of the
// last packet read, the routine called last and the data type worked on.
void PATERR(int istat, const layout::Header& header, std::string_view routine, std::string_view dtype);

// VRPROG: "PUT" stores the program's name, version and date (12 characters
// each); "GET" gives them back. Another operation is a broken caller rule.
void VRPROG(std::string_view op, FixedText& name, FixedText& version, FixedText& date);
// The converter's version texts.
void VERSION_3(std::span<FixedText, 6> texts);

// Registers READ and WRITE of PATRAN and INTERGRAPH in the file-type
// entries (start-up).
void register_file_types();
// Back to the state at program load.
void reset_patran();

}  // namespace brx::patran
