// The converter's constant tables: the element type table relating KARVO
// element types to PATRAN shapes (ELBPAT, PATELB), the packet names of the
// reader's and the writer's messages, and the shape, material and frame
// type names of the listings.
//
// What holds: every lookup by a number taken from a file is range-checked
// here; a number outside a table gives its "not found" answer or the number
// itself as the name, never an index outside the table.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace brx::patran {

inline constexpr int kMaxElementTypeCode = 61;
inline constexpr int kMaxPatranNodes = 20;  // the most nodes of a translated shape

// One row of the element type table: KARVO type, PATRAN shape,
// configuration, node count and the KARVO position of each PATRAN node.
struct ElementTypeRow {
    int type;
    int shape;
    int config;
    int nodes;
    std::array<int, kMaxPatranNodes> order;
};

// The KARVO types with a PATRAN counterpart, in type order. Type 61, the
// 9-node shell, reads the 9-node quadrilaterals that exporters write
// (corners, then mid-side nodes, then the centre).
inline constexpr std::array<ElementTypeRow, 28> kElementTypes = {{
    {3, 3, 2, 3, {1, 2, 3}},
    {6, 3, 2, 6, {1, 2, 3, 4, 5, 6}},
    {8, 4, 2, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    {9, 4, 2, 4, {1, 2, 3, 4}},
    {10, 2, 2, 2, {1, 2}},
    {11, 2, 35, 2, {1, 2}},
    {12, 2, 23, 2, {1, 2}},
    {13, 2, 22, 2, {1, 2}},
    {15, 2, 1, 2, {1, 2}},
    {16, 2, 31, 2, {1, 2}},
    {17, 2, 32, 2, {1, 2}},
    {18, 2, 11, 2, {1, 2}},
    {19, 2, 12, 2, {1, 2}},
    {20, 8, 1, 20, {1, 3, 5, 7, 13, 15, 17, 19, 2, 4, 6, 8, 9, 10, 11, 12, 14, 16, 18, 20}},
    {21, 8, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    {23, 2, 1, 3, {1, 3, 2}},
    {24, 4, 1, 4, {1, 2, 3, 4}},
    {25, 3, 1, 3, {1, 2, 3}},
    {26, 3, 1, 6, {1, 2, 3, 4, 5, 6}},
    {28, 4, 1, 8, {1, 3, 5, 7, 2, 4, 6, 8}},
    {30, 7, 1, 15, {1, 3, 5, 10, 12, 14, 2, 4, 6, 7, 8, 9, 11, 13, 15}},
    {31, 5, 1, 10, {1, 3, 5, 10, 2, 4, 6, 7, 8, 9}},
    {32, 7, 1, 6, {1, 2, 3, 4, 5, 6}},
    {33, 5, 1, 4, {1, 2, 3, 4}},
    {40, 2, 21, 2, {1, 2}},
    {59, 3, 3, 3, {1, 2, 3}},
    {60, 4, 3, 4, {1, 2, 3, 4}},
    {61, 4, 1, 9, {1, 3, 5, 7, 2, 4, 6, 8, 9}},
}};

inline constexpr int kElbpatDone = 0;
inline constexpr int kElbpatNone = -1;

// The row of KARVO type TYPE; nullptr for a type without a PATRAN shape.
const ElementTypeRow* ELBPAT(int type);
// The KARVO type of a PATRAN element (see the table's rules: configuration
// 0 read as 1, degenerated quadrilaterals and hexahedra, TESS and GMAS
// taking two configurations). CONFIG is written back when it was 0.
// nullptr when none fits.
const ElementTypeRow* PATELB(int shape, int nodes, int& config);

// The 40-character packet name of the reader's messages ("?" for a type
// without one or outside 1..99) and of the writer's.
std::string_view read_packet_name(int it);
std::string_view write_packet_name(int it);

// "BAR  ", "TRIA " ...: the 5-character name of shape 1..8; the number
// itself for any other shape.
std::string shape_name(int shape);
// The kind of element a PATRAN shape is, which a property must fit: bar
// (2), shell (triangle 3, quadrilateral 4), solid (tetrahedron 5, wedge 7,
// hexahedron 8); none for any other shape.
enum class ShapeKind { kNone, kBar, kShell, kSolid };
constexpr ShapeKind shape_kind(int shape) {
    switch (shape) {
    case 2: return ShapeKind::kBar;
    case 3:
    case 4: return ShapeKind::kShell;
    case 5:
    case 7:
    case 8: return ShapeKind::kSolid;
    default: return ShapeKind::kNone;
    }
}
// "ISO  ", "ANI  " ...: material types 1..13; the number for any other.
std::string material_type_name(int type);
// "RECT ", "CYL  ", "SPHER": frame types 1..3; the number for any other.
std::string frame_type_name(int type);

}  // namespace brx::patran
