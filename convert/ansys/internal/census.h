// The census of what WRITE ANSYS writes: counted by the writer's own put
// routines as each line or row of its main file and load files goes out,
// with the numbers the line holds, in the units of the WRITE's account.
// Nothing written is read back:
//  - nodes: a row of NBLOCK or an N,R5.3,LOC line;
//  - elements: a row of EBLOCK or the EN lines of an element, and (under
//    their own label) the point masses of the E command;
//  - properties: a real-constant set (an RLBLOCK set, or the R lines of
//    one set) and a section (a SECTYPE line);
//  - materials: a material whose MP or MPDATA lines were written;
//  - sets: a set of the working file of which a component was written;
//    the components themselves (a CMBLOCK, or the selections and the CM
//    line of one), and their members (label "members": a node or element
//    each, a range counting each number it spans), the second halves of
//    split 3-node beams among them apart;
//  - loads: a line of the load files (f, d, sfbeam, sfe, the acel line of
//    a load case), under the label of its kind;
//  - load cases (the WRITE's summary): an LSWRITE line of the loadcase
//    file, a loadstep file.
// What the lines name goes into a ReferenceLedger (services/references.h)
// as they are put, and is settled into the census's unresolved lines:
//  - defined: the element types of ET lines, the materials of MP and
//    MPDATA, the real-constant sets, the sections, the nodes and elements,
//    the point masses (numbered, as ANSYS numbers them, above the highest
//    element number);
//  - named: by an element its material (none only for a point mass,
//    MASS21), element type, real-constant set and section (0 names none),
//    and nodes; by a load line its node (f, d) or element (sfbeam, sfe)
//    when it names one by number; by a component its members.
// What holds: a reference whose item was put before it (every node and
// element before any load or component, the element types, materials and
// sets before the elements) is known resolved at once and not kept; every
// other is kept, item by item, and settled at the end. The node and
// element numbers are kept as bits (two megabytes at most each): the
// ledger is told only those put again or out of range. The cost of the
// census follows what is written, not a second reading of it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "services/account.h"
#include "services/references.h"

namespace brx::ansys {

class WriteCensus {
public:
    WriteCensus();
    // ET line: type NUMBER is ANSYS element ANSYS_TYPE.
    void element_type(int number, int ansys_type);
    // A real-constant set or a section put (once each).
    void real_set(int number);
    void section(int number);
    // A material whose lines were put (once each).
    void material(int number);
    void node(int number);
    // An element row (or its EN lines) as put: its material, type,
    // real-constant set, section and nodes.
    void element(int number, int mat, int type, int real, int sec, std::span<const int> nodes);
    // An E line of type TYPE, set REAL: a point mass, which ANSYS numbers
    // above the highest element.
    void point_mass(int type, int real);
    // The numbers of the second halves of split 3-node beams, which
    // element components may hold.
    void second_halves(std::vector<int> numbers);
    // A component of the working file's set SET, of nodes or of elements,
    // as its entries were put: a negative entry closes the range the entry
    // before it began.
    void component(int set, bool nodes, std::span<const int> entries);
    // A load line of LABEL; it names node or element NUMBER of KIND, or,
    // with NUMBER 0, none by its number.
    void load(std::string_view label, ReferenceKind kind = ReferenceKind::kNode, long long number = 0);
    void load_case() { ++load_cases_; }
    int load_cases() const { return load_cases_; }
    // The census of what was put, the ledger settled into it.
    [[nodiscard]] OutputCensus settle();

private:
    // Numbers 1 to kLargestExactRecordNumber put of one kind.
    class Numbers {
    public:
        bool has(long long n) const {
            const auto k = static_cast<std::uint64_t>(n);
            return n > 0 && (k >> 6) < bits_.size() && ((bits_[k >> 6] >> (k & 63)) & 1) != 0;
        }
        void add(long long n);

    private:
        std::vector<std::uint64_t> bits_;
    };
    ReferenceLedger refs_;
    Numbers nodes_, elements_;
    std::vector<int> types_;  // by type number: the ANSYS element (0 none)
    std::vector<int> halves_;
    long long node_rows_ = 0, element_rows_ = 0, point_masses_ = 0, properties_ = 0, materials_ = 0;
    long long components_ = 0, members_ = 0, half_members_ = 0, loads_ = 0;
    std::vector<int> sets_;  // the working file's sets of the components put
    std::vector<std::pair<std::string_view, long long>> load_lines_;
    int load_cases_ = 0;
    long long highest_element_ = 0;
    // The element types, materials, real-constant sets and sections put.
    std::unordered_set<long long> put_types_, put_materials_, put_sets_, put_sections_;
    std::unordered_set<long long> told_;  // node and element numbers put again, told the ledger
    void define(ReferenceKind kind, Numbers& put, long long number);
    void attribute(ReferenceKind kind, int number, long long& count, std::unordered_set<long long>& put);
    void attributes(long long number, int mat, int type, int real, int sec);
    void named(ReferenceKind from, long long from_number, ReferenceKind kind, const Numbers& put, long long number);
};

// The account's labels of what the WRITE puts beyond the working file's
// own items: the point masses (elements of the E command), the members of
// sets (a node or element of a set, counted apart from the sets by READ
// and WRITE and their censuses), the components of WRITE (a set of both
// nodes and elements is two) and the second halves of split beams among
// the members.
inline constexpr std::string_view kPointMassesWritten = "point masses (BNMASS)";
inline constexpr std::string_view kSetMembers = "members";
inline constexpr std::string_view kComponentsWritten = "ANSYS components (one of nodes, one of elements)";
inline constexpr std::string_view kHalfMembers = "members, second halves of split 3-node beams";

// The load lines (f, d, sfbeam, sfe, acel) of the ANSYS load file PATH;
// 0 when it cannot be read. A file read as an input (a loadcase file that
// a WRITE is to replace, one beside a main file READ ANSYS reads).
[[nodiscard]] long long load_lines_in(const std::string& path);

}  // namespace brx::ansys
