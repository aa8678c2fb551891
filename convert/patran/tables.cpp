// The lookups of the converter's constant tables (internal/tables.h).
#include <string>

#include "convert/patran/internal/tables.h"

namespace brx::patran {
namespace {

// Answers the converter's lookups by scanning small constant tables from the top. Packet, shape,
// material and frame numbers become printable names, and a number without an entry still gives a
// text, so messages need no check of their own. ELBPAT goes from a KARVO element type to its table
// row, PATELB from a PATRAN shape, node count and configuration to such a row; both answer null
// when nothing matches, which the caller must test.
struct PacketName {
    int it;
    std::string_view name;
};

constexpr PacketName kReadNames[] = {
    {1, "Node data"},
    {2, "Element data"},
    {3, "Material properties"},
    {4, "Element properties"},
    {5, "Coordinate frames"},
    {6, "Distributed loads"},
    {7, "Node forces"},
    {8, "Node displacements"},
    {9, "Bar element initial displacements"},
    {10, "Node temperatures"},
    {11, "Element temperatures"},
    {12, "DOF lists"},
    {13, "Mechanism entities"},
    {14, "Multi-point constraint data"},
    {15, "Nodal heat flux"},
    {16, "Element heat flux"},
    {17, "Convection"},
    {18, "Radiation"},
    {21, "Named components"},
    {25, "Title data"},
    {26, "Summary data"},
    {31, "Grid data"},
    {32, "Line data"},
    {33, "Patch data"},
    {34, "Hyperpatch data"},
    {35, "Data-line data"},
    {36, "Data-patch data"},
    {37, "Data-hyperpatch data"},
    {38, "Field data"},
    {39, "LIST data"},
    {40, "DATA card"},
    {42, "GFEG table for a line"},
    {43, "GFEG table for a patch"},
    {44, "GFEG table for a hyperpatch"},
    {45, "CFEG table"},
    {46, "Primitive data"},
    {47, "Primitive face data"},
    {90, "Inertia load      (Intergraph)"},
    {91, "Load combination  (Intergraph)"},
    {92, "Node mass         (Intergraph)"},
    {93, "Distributed loads (Intergraph)"},
    {99, "End of data"},
};

// Names for the writer's progress lines, kept apart from the read names because some wordings
// differ. An entry with an empty name prints as blank, unlike a number not listed, which prints
// "?".
constexpr PacketName kWriteNames[] = {
    {1, "Node data"},          {2, "Element data"},          {3, "Material properties"},
    {4, "Element properties"}, {5, "Coordinate frames"},     {6, "Distributed loads"},
    {7, "Node forces"},        {8, "Node displacements"},    {9, "Bar element initial displacements"},
    {10, "Node temperatures"}, {11, "Element temperatures"}, {21, "Named components"},
    {25, "Title data"},
    {26, "Summary data"},      {90, "Inertia Loads"},        {91, ""},
    {92, "Node Mass"},         {93, "Distributed loads"},    {99, "End of Neutral File"},
};

// The returned view refers to a string literal, so it stays valid after the call.
std::string_view name_in(std::span<const PacketName> table, int it) {
    for (const PacketName& p : table)
        if (p.it == it) return p.name;
    return "?";
}

// Entry k - 1 names number k: shape 4 is "QUAD ". The XXX entries hold the place of numbers
// without a name, so removing one would shift all later names.
constexpr std::array<std::string_view, 8> kShapes = {"XXX  ", "BAR  ", "TRIA ", "QUAD ",
                                                     "TETRA", "XXX  ", "WEDGE", "HEX  "};
constexpr std::array<std::string_view, 13> kMaterials = {"ISO  ", "ANI  ", "ORT  ", "TIS  ", "TAN  ", "A3S  ", "A3F  ",
                                                         "XXX  ", "XXX  ", "XXX  ", "HAL  ", "LAM  ", "MIX  "};
constexpr std::array<std::string_view, 3> kFrames = {"RECT ", "CYL  ", "SPHER"};

// A number outside 1..N, 0 and negatives included, is shown as digits padded to the same five
// columns: 42 gives "42" and three blanks. Longer numbers are not cut.
template <std::size_t N>
std::string name_or_number(const std::array<std::string_view, N>& table, int k) {
    if (k >= 1 && k <= static_cast<int>(N)) return std::string(table[static_cast<std::size_t>(k - 1)]);
    std::string s = std::to_string(k);
    if (s.size() < 5) s.append(5 - s.size(), ' ');
    return s;
}

// Types 10 and 11 each accept two configurations, whatever their row holds. For type 11 the writer
// puts out 35 in place of the row's value when the property is an MGMASS.
bool config_matches(const ElementTypeRow& row, int config) {
    if (row.type == 10) return config == 2 || config == 3;
    if (row.type == 11) return config == 13 || config == 35;
    return row.config == config;
}

}  // namespace

const ElementTypeRow* ELBPAT(int type) {
    for (const ElementTypeRow& r : kElementTypes)
        if (r.type == type) return &r;
    return nullptr;
}

// CONFIG is changed for the caller too: 0 comes back as 1. SHAPE is a copy, so its correction
// stays inside.
const ElementTypeRow* PATELB(int shape, int nodes, int& config) {
    if (config == 0) config = 1;
    // Collapsed elements are looked up as what their node count makes them: a quadrilateral of 3
    // or 6 nodes as a triangle, a hexahedron of 6 or 15 as a wedge. Shape 4 with 3 nodes and
    // configuration 0 thus searches for shape 3, 3 nodes, configuration 1.
    if (shape == 4 && (nodes == 3 || nodes == 6)) shape = 3;
    if (shape == 8 && (nodes == 6 || nodes == 15)) shape = 7;
    // The first matching row wins, so table order decides where several types share shape, nodes
    // and configuration.
    for (const ElementTypeRow& r : kElementTypes)
        if (r.shape == shape && r.nodes == nodes && config_matches(r, config)) return &r;
    return nullptr;
}

std::string_view read_packet_name(int it) { return name_in(kReadNames, it); }
std::string_view write_packet_name(int it) { return name_in(kWriteNames, it); }

std::string shape_name(int shape) { return name_or_number(kShapes, shape); }
std::string material_type_name(int type) { return name_or_number(kMaterials, type); }
std::string frame_type_name(int type) { return name_or_number(kFrames, type); }

}  // namespace brx::patran
