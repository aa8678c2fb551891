// The ANSYS command and block file as READ ANSYS takes it and WRITE ANSYS
// writes it, and the fixed-column reading of block data lines.
//
// A file is a sequence of lines (LF or CR LF). A command line is a command
// word and its arguments separated by commas; "!" starts a comment, "$" joins
// several commands on one line. Arguments are positional: an empty argument
// between two commas is an argument of its own (blank). Words are taken in
// any case; blanks and tabs around an argument do not count. Lines whose first
// argument begins with "*" are directives (*IF and *DO bodies are passed over
// up to their *ENDIF / *ENDDO), "/" starts a slash command, "_" a parameter
// line; these are not commands of the model.
//
// A block is a command line (NBLOCK, EBLOCK, RLBLOCK, CMBLOCK, ETBLOCK,
// SFEBLOCK, SECBLOCK), a format line (two for RLBLOCK) and data lines. A
// format line is a Fortran format: "(3i9,6e21.13e3)", "(19i10)", "(2i8,6g16.9)",
// "(i9,i4,i4,6(pg20.9))", "(2i9,19a9)": repeat counts, groups in parentheses,
// the descriptors i (whole number), e, g, f, d (real, with decimals and an
// optional exponent width Ew.dEe), a (text), nx (blank columns) and a scale
// factor kP that changes nothing in reading. Data lines are read strictly by
// columns: a field is the w columns the descriptor gives, reals may run
// together without a blank, and columns beyond the end of a short line read
// as 0 (so a node row may leave its trailing values out).
//
// What holds:
//  - a format line is refused unless it is a parenthesised list of the
//    descriptors above, with every width 1 to 64 and at most kMaxFormatFields
//    fields in all, so a crafted repeat count never sizes anything;
//  - a field that holds anything but blanks and a number of its kind makes
//    the line unreadable ("ERROR in internal file READ"); nothing of such a
//    line is stored;
//  - whole numbers beyond the 32-bit range are unreadable, never wrapped.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace brx::ansys {

inline constexpr int kMaxFormatFields = 512;
inline constexpr int kMaxFieldWidth = 64;

enum class FieldKind : std::uint8_t { Integer, Real, Text, Skip };

struct FormatField {
    FieldKind kind = FieldKind::Integer;
    std::uint16_t width = 0;
};

// A parsed format line: its fields in column order and the counts by kind.
struct LineFormat {
    std::vector<FormatField> fields;
    int integers = 0;
    int reals = 0;
    int columns = 0;
    // When every field is a whole number of one width of 9 to 15 columns
    // (EBLOCK's 19i10 and the like), that width: read_fixed then reads a row
    // of plain fields in one loop. 0 for any other format.
    int int_width = 0;
};

// Parses TEXT (blanks and case do not matter). False, with OUT empty, when
// TEXT is not a format line this reader takes.
[[nodiscard]] bool parse_format(std::string_view text, LineFormat& out);

// One data line read by its format: the whole numbers and the reals in field
// order (text and skipped fields are passed over).
struct FixedRow {
    std::vector<int> ints;
    std::vector<double> reals;
    int given_ints = 0;   // whole-number fields that began inside the line
    int given_reals = 0;  // real fields that began inside the line
};

// Statuses of read_fixed.
inline constexpr int kRowRead = 0;
inline constexpr int kRowBadField = 64;  // the I/O layer's input conversion error

// Reads LINE by FORMAT into ROW (sized to the format's counts; fields not in
// the line are 0). Returns kRowRead, or kRowBadField with BAD_COLUMN the first
// column (from 1) of the field that is not a number.
[[nodiscard]] int read_fixed(std::string_view line, const LineFormat& format, FixedRow& row, int& bad_column);

// The number readers of one field (leading and trailing blanks allowed, a
// blank field is 0): false when the text is not such a number. Reals take
// the Fortran forms 1.5E+01, 1.5D+01, 1.5+01 and 1.5-100; NaN and the
// infinities are no numbers here (nor in read_fixed).
[[nodiscard]] bool read_int_field(std::string_view text, int& value);
[[nodiscard]] bool read_real_field(std::string_view text, double& value);

// ---- Command words --------------------------------------------------------------

// The command status table's entries: the command words in the order of
// their indices (1 to 52); index 53 gathers every other word.
inline constexpr std::array<std::string_view, 52> kCommandWords = {
    "ACEL",    "ALPHAD",    "ANTYPE", "BETAD",  "BFUNIF", "CGLOC",   "CGOMEGA", "CMBLOCK", "CRPLIM",
    "CSCIR",   "CSYS",      "D",      "DCGOMG", "DMPRAT", "DOMEGA",  "EBLOCK",  "EMORE",   "EN",
    "EQSLV",   "ERESX",     "ET",     "EXTOPT", "F",      "FINISH",  "IRLF",    "KBC",     "KEYOP",
    "KUSE",    "LOCAL",     "MPTEMP", "MPDATA", "MP",     "N",       "NANG",    "NBLOCK",  "NCNV",
    "NEQIT",   "NMODIF",    "NROTAT", "OMEGA",  "R",      "RLBLOCK", "RMODIF",  "RMORE",   "SECTYPE",
    "SECDATA", "SECOFFSET", "SFBEAM", "SFE",    "TIME",   "TREF",    "TYPE"};
inline constexpr int kUnknownCommand = 53;
// Blocks this reader knows beyond the four of the command table: they are
// counted under entries of their own after the unknown words.
inline constexpr std::array<std::string_view, 5> kExtraBlocks = {"ETBLOCK", "SFEBLOCK", "SECBLOCK", "BFBLOCK",
                                                                 "BFEBLOCK"};
// NSEL, ESEL and CM follow after those.
inline constexpr int kCommandEntries = 62;

// Preprocessor directives that start (1) or end (-1) a passed-over body, or
// change nothing (0).
struct Directive {
    std::string_view name;
    int effect;
};
inline constexpr std::array<Directive, 8> kDirectives = {
    {{"DIM", 0}, {"SET", 0}, {"DO", 1}, {"ENDDO", -1}, {"IF", 1}, {"ELSE", 0}, {"ELSEIF", 0}, {"ENDIF", -1}}};

// ---- Labels --------------------------------------------------------------------

// Material property slots (MP and MPDATA labels) 1 to 14.
inline constexpr std::array<std::string_view, 14> kMaterialLabels = {
    "EX", "NUXY", "DENS", "DAMP", "ALPX", "GXY", "EY", "EZ", "NUYZ", "NUXZ", "GYZ", "GXZ", "ALPY", "ALPZ"};
// Nodal load components (F) and degrees of freedom (D), 1 to 6.
inline constexpr std::array<std::string_view, 6> kForceLabels = {"FX", "FY", "FZ", "MX", "MY", "MZ"};
inline constexpr std::array<std::string_view, 6> kDofLabels = {"UX", "UY", "UZ", "ROTX", "ROTY", "ROTZ"};
// SECTYPE beam subtypes and their shape codes 500 to 505 (CTUB and CTUBE
// both 503); every other subtype has code 0.
struct SectionShape {
    std::string_view subtype;
    int code;
};
// RECT (width, height) is kept as the QUAD of its corners and CSOLID (radius)
// as the CTUBE of inner radius 0.
inline constexpr std::array<SectionShape, 9> kSectionShapes = {{{"I", 500},
                                                                {"L", 501},
                                                                {"CHAN", 502},
                                                                {"CTUB", 503},
                                                                {"CTUBE", 503},
                                                                {"HREC", 504},
                                                                {"QUAD", 505},
                                                                {"RECT", 505},
                                                                {"CSOLID", 503}}};
// Class keys of the sets: a beam section, a shell section.
inline constexpr int kBeamSection = 23;
inline constexpr int kShellSection = 24;
// The ANSYS subtypes written for the shape codes 500 to 505.
inline constexpr std::array<std::string_view, 6> kSectionSubtypes = {"I", "L", "CHAN", "CTUBE", "HREC", "QUAD"};
// SECDATA values written per shape code 500 to 505.
inline constexpr std::array<int, 6> kSectionValueCounts = {6, 4, 6, 2, 6, 8};

// ---- What the values mean --------------------------------------------------------
//
// Every value READ ANSYS takes that means more than a number, with its
// meaning: its sign or range, and how it relates to the other values of its
// line (a wall thinner than the radius, a range's end after its start). A
// value is held to its meaning as it enters, by one check (meaning.cpp:
// value_holds, relation_holds): one outside its meaning is refused at its
// line, said with the line and the value, and counted lost in the account
// under its meaning; nothing of it is stored (a material property is not
// set, a section or a component is not made, a block whose header is
// outside its meaning is not read and fails the READ).
//
// Whole numbers that name items (node and element numbers 1 to 16777216,
// element type numbers 1 to 1000) and values that are no number at all
// (NaN, the infinities) are held where they are read; they are no values
// of this table.

enum class Range : std::uint8_t {
    kAny,            // any finite number
    kPositive,       // above 0
    kNotNegative,    // 0 or above
    kAboveMinusOne,  // above -1
};

// Whether V lies in RANGE.
constexpr bool within(Range range, double v) {
    switch (range) {
    case Range::kPositive: return v > 0.0;
    case Range::kNotNegative: return v >= 0.0;
    case Range::kAboveMinusOne: return v > -1.0;
    default: return true;
    }
}

// A value as its command names it, its range and what it is (the
// account's reason when it is refused).
struct ValueMeaning {
    std::string_view name;
    Range range = Range::kAny;
    std::string_view meaning;
};

// A relation of the values of one line: the sum of values A and B (from
// 1; B 0: A alone) is below value ABOVE.
struct ValueRelation {
    int a = 0, b = 0, above = 0;
    std::string_view meaning;
};

// MP and MPDATA: the value of each property label (the major Poisson's
// ratios PRXY, PRYZ, PRXZ with the minor ones). A label not in the table
// is not translated.
inline constexpr std::array<ValueMeaning, 17> kMaterialMeanings = {{
    {"EX", Range::kPositive, "a modulus of elasticity is above 0"},
    {"EY", Range::kPositive, "a modulus of elasticity is above 0"},
    {"EZ", Range::kPositive, "a modulus of elasticity is above 0"},
    {"GXY", Range::kPositive, "a shear modulus is above 0"},
    {"GYZ", Range::kPositive, "a shear modulus is above 0"},
    {"GXZ", Range::kPositive, "a shear modulus is above 0"},
    {"NUXY", Range::kAboveMinusOne, "a Poisson's ratio is above -1"},
    {"NUYZ", Range::kAboveMinusOne, "a Poisson's ratio is above -1"},
    {"NUXZ", Range::kAboveMinusOne, "a Poisson's ratio is above -1"},
    {"PRXY", Range::kAboveMinusOne, "a Poisson's ratio is above -1"},
    {"PRYZ", Range::kAboveMinusOne, "a Poisson's ratio is above -1"},
    {"PRXZ", Range::kAboveMinusOne, "a Poisson's ratio is above -1"},
    {"DENS", Range::kNotNegative, "a density is not negative"},
    {"DAMP", Range::kNotNegative, "a damping ratio is not negative"},
    {"ALPX", Range::kAny, "a coefficient of thermal expansion"},
    {"ALPY", Range::kAny, "a coefficient of thermal expansion"},
    {"ALPZ", Range::kAny, "a coefficient of thermal expansion"},
}};
// MP,Lab,MAT,C0,C1,C2,C3,C4: the temperature coefficients C1 to C4 of a
// property, which the working file (one value a property) cannot hold.
inline constexpr std::string_view kTemperatureCoefficients =
    "temperature coefficients of MP (C1 to C4): the working file holds one value a property";
// MPDATA values at temperatures after the first: the same.
inline constexpr std::string_view kFurtherTemperatures =
    "values of further temperatures (MPDATA): the working file holds one value a property";

// SECDATA by the section's subtype (SECTYPE field 4; SHELL: a shell
// section's layer), its values from the first: dimensions above 0, an
// inner radius not negative, the corners of a QUAD anywhere.
struct SectionMeaning {
    std::string_view subtype;
    std::array<ValueMeaning, 6> values;
    std::array<ValueRelation, 3> relations;
};
inline constexpr ValueMeaning kSectionWidth = {"W", Range::kPositive, "a width or a depth is above 0"};
inline constexpr ValueMeaning kSectionThickness = {"t", Range::kPositive, "a wall thickness is above 0"};
// I and CHAN: the widths of the flanges W1, W2, the depth W3, the
// thicknesses of the flanges t1, t2 and of the web t3.
inline constexpr std::array<ValueMeaning, 6> kFlangedValues = {
    {{"W1", kSectionWidth.range, kSectionWidth.meaning},
     {"W2", kSectionWidth.range, kSectionWidth.meaning},
     {"W3", kSectionWidth.range, kSectionWidth.meaning},
     {"t1", kSectionThickness.range, kSectionThickness.meaning},
     {"t2", kSectionThickness.range, kSectionThickness.meaning},
     {"t3", kSectionThickness.range, kSectionThickness.meaning}}};
inline constexpr std::array<ValueRelation, 3> kFlangedRelations = {
    {{4, 5, 3, "the flanges are thinner together than the depth (t1 + t2 below W3)"},
     {6, 0, 1, "the web is thinner than a flange is wide (t3 below W1)"},
     {6, 0, 2, "the web is thinner than a flange is wide (t3 below W2)"}}};
inline constexpr std::array<SectionMeaning, 10> kSectionMeanings = {{
    {"I", kFlangedValues, kFlangedRelations},
    {"CHAN", kFlangedValues, kFlangedRelations},
    // L: the lengths of the legs W1, W2 and their thicknesses t1, t2.
    {"L",
     {{{"W1", kSectionWidth.range, kSectionWidth.meaning},
       {"W2", kSectionWidth.range, kSectionWidth.meaning},
       {"t1", kSectionThickness.range, kSectionThickness.meaning},
       {"t2", kSectionThickness.range, kSectionThickness.meaning}}},
     {{{3, 0, 2, "a leg is thinner than the other is long (t1 below W2)"},
       {4, 0, 1, "a leg is thinner than the other is long (t2 below W1)"}}}},
    // Tubes: the inner and outer radii.
    {"CTUB",
     {{{"Ri", Range::kNotNegative, "an inner radius is not negative"},
       {"Ro", Range::kPositive, "an outer radius is above 0"}}},
     {{{1, 0, 2, "the inner radius is below the outer (Ri below Ro)"}}}},
    {"CTUBE",
     {{{"Ri", Range::kNotNegative, "an inner radius is not negative"},
       {"Ro", Range::kPositive, "an outer radius is above 0"}}},
     {{{1, 0, 2, "the inner radius is below the outer (Ri below Ro)"}}}},
    // HREC: the outer width W1 and depth W2, the walls t1 to t4 (left,
    // right, bottom, top).
    {"HREC",
     {{{"W1", kSectionWidth.range, kSectionWidth.meaning},
       {"W2", kSectionWidth.range, kSectionWidth.meaning},
       {"t1", kSectionThickness.range, kSectionThickness.meaning},
       {"t2", kSectionThickness.range, kSectionThickness.meaning},
       {"t3", kSectionThickness.range, kSectionThickness.meaning},
       {"t4", kSectionThickness.range, kSectionThickness.meaning}}},
     {{{3, 4, 1, "the side walls are thinner together than the width (t1 + t2 below W1)"},
       {5, 6, 2, "the top and bottom walls are thinner together than the depth (t3 + t4 below W2)"}}}},
    {"RECT",
     {{{"B", kSectionWidth.range, kSectionWidth.meaning}, {"H", kSectionWidth.range, kSectionWidth.meaning}}},
     {}},
    {"CSOLID", {{{"R", Range::kPositive, "a radius is above 0"}}}, {}},
    {"QUAD", {}, {}},
    // A layer of a shell section: its thickness (its material, angle and
    // integration points follow; a layer of no thickness is one ANSYS takes).
    {"SHELL", {{{"TK", Range::kNotNegative, "a layer thickness is not negative"}}}, {}},
}};

// R and RLBLOCK: the real constants an element type's elements take from
// their set (POSITION from 1), as the reader applies them. A set's value
// outside its meaning refuses the set for the elements of that type.
struct RealConstantMeaning {
    int ansys_type = 0;
    int position = 0;
    ValueMeaning value;
};
inline constexpr std::array<RealConstantMeaning, 17> kRealConstantMeanings = {{
    {63, 1, {"TK(I)", Range::kPositive, "a shell thickness is above 0"}},
    {181, 1, {"TK(I)", Range::kPositive, "a shell thickness is above 0"}},
    {93, 1, {"TK(I)", Range::kPositive, "a shell thickness is above 0"}},
    {281, 1, {"TK(I)", Range::kPositive, "a shell thickness is above 0"}},
    {4, 1, {"AREA", Range::kPositive, "a cross-section area is above 0"}},
    {4, 2, {"IZZ", Range::kPositive, "a moment of inertia is above 0"}},
    {4, 3, {"IYY", Range::kPositive, "a moment of inertia is above 0"}},
    {44, 1, {"AREA1", Range::kPositive, "a cross-section area is above 0"}},
    {44, 2, {"IZ1", Range::kPositive, "a moment of inertia is above 0"}},
    {44, 3, {"IY1", Range::kPositive, "a moment of inertia is above 0"}},
    {8, 1, {"AREA", Range::kPositive, "a cross-section area is above 0"}},
    {21, 1, {"MASS", Range::kNotNegative, "a mass or a rotary inertia is not negative"}},
    {21, 2, {"MASS", Range::kNotNegative, "a mass or a rotary inertia is not negative"}},
    {21, 3, {"MASS", Range::kNotNegative, "a mass or a rotary inertia is not negative"}},
    {21, 4, {"MASS", Range::kNotNegative, "a mass or a rotary inertia is not negative"}},
    {21, 5, {"MASS", Range::kNotNegative, "a mass or a rotary inertia is not negative"}},
    {21, 6, {"MASS", Range::kNotNegative, "a mass or a rotary inertia is not negative"}},
}};

// CMBLOCK: its members, each a node or element number or, negated, the
// end of the range the entry before begins. The first entry, and every
// entry after a range, is a number; a range's end is not below its start.
inline constexpr ValueMeaning kComponentEntry = {
    "entry", Range::kPositive, "a component's entry is a node or element number above 0, or ends a range after one"};
inline constexpr std::string_view kComponentRange = "a range of a component ends at or after its start";

// SFEBLOCK,NUMVAL,Lab,HIGHEST,COUNT: the values a row gives (1 to the four
// of SFE, the face's corners; within the reals of its format), the
// highest element number its rows name (a row beyond it is refused with
// the block) and a count of the block (its face nodes, a real and an
// imaginary row each: at most 8 x 6 x 2 an element). The element, face
// and key of a row follow in its first three whole numbers.
inline constexpr ValueMeaning kSurfaceValues = {"NUMVAL", Range::kPositive,
                                                "a row of SFEBLOCK gives 1 to 4 values, within its format"};
inline constexpr ValueMeaning kSurfaceHighest = {"HIGHEST", Range::kPositive,
                                                 "the highest element of SFEBLOCK's rows is above 0"};
inline constexpr std::string_view kSurfaceCount =
    "the count of SFEBLOCK is within 96 a face of each element up to its highest (8 nodes, 6 faces, 2 rows)";
inline constexpr std::string_view kSurfaceElement = "a row of SFEBLOCK names an element up to the block's highest";

// SFBEAM: the offsets IOFFST and JOFFST of a load from the beam's ends.
inline constexpr ValueMeaning kBeamLoadOffset = {"OFFSET", Range::kNotNegative,
                                                 "a line load's offset from its end is not negative"};
inline constexpr std::string_view kBeamLoadOffsets =
    "a line load's offsets from the two ends together are within the beam's length";

// ---- Element types ----------------------------------------------------------------

// ELBANS: the element types this converter translates, by KARVO element type
// code: shape class (1 point, 2 line, 3 triangle, 4 quadrilateral), the
// KARVO node count, the ANSYS element type, and the node order: entry k is
// the KARVO position (from 1) of the k-th ANSYS node; positions beyond the
// KARVO node count hold orientation nodes.
struct ElementTypeEntry {
    int karvo_type;
    int shape;
    int ansys_type;
    int karvo_nodes;
    int ansys_positions;
    std::array<int, 8> order;
};
inline constexpr std::array<ElementTypeEntry, 8> kElementTypes = {{
    {10, 2, 8, 2, 2, {1, 2}},
    {11, 1, 21, 1, 1, {1}},
    {15, 2, 188, 2, 3, {1, 2, 3}},
    {23, 2, 189, 3, 4, {1, 3, 2, 4}},
    {24, 4, 63, 4, 4, {1, 2, 3, 4}},
    {25, 3, 63, 3, 4, {1, 2, 3, 3}},
    {26, 3, 93, 6, 8, {1, 2, 3, 3, 4, 5, 3, 6}},
    {28, 4, 93, 8, 8, {1, 3, 5, 7, 2, 4, 6, 8}},
}};

// The ANSYS element type searched in ELBANS for an element of ANSYS type T:
// the older beams 4 and 44 as 188, the shells 181 and 281 as 63 and 93 (the
// same node layouts); every other type as itself.
constexpr int search_type(int t) {
    if (t == 4 || t == 44) return 188;
    if (t == 181) return 63;
    if (t == 281) return 93;
    return t;
}

// The element key options (ET fields 4 to 9, KEYOPT) of the element types
// this converter translates that it knows: one of the solution or output
// only (harmless to leave out), one it applies (MASS21 KEYOPT(3): what its
// real constants mean), or KEYOPT(1) of the shells, whose value 1 makes the
// element a membrane. A key option not in the table that is not 0 changes
// the element in a way the reader does not follow: lost.
enum class KeyoptEffect : std::uint8_t { kControl, kApplied, kMembrane };
struct KeyoptRule {
    int ansys_type;
    int number;
    KeyoptEffect effect;
};
inline constexpr std::array<KeyoptRule, 42> kKeyoptions = {{
    // SHELL181, SHELL281: integration, curved-shell formulation, layer data stored.
    {181, 1, KeyoptEffect::kMembrane}, {181, 3, KeyoptEffect::kControl}, {181, 5, KeyoptEffect::kControl},
    {181, 8, KeyoptEffect::kControl},  {281, 1, KeyoptEffect::kMembrane}, {281, 8, KeyoptEffect::kControl},
    // SHELL63: Newton-Raphson option, extra shapes, output, mass matrix, stress stiffening.
    {63, 1, KeyoptEffect::kMembrane}, {63, 2, KeyoptEffect::kControl}, {63, 3, KeyoptEffect::kControl},
    {63, 6, KeyoptEffect::kControl},  {63, 7, KeyoptEffect::kControl}, {63, 8, KeyoptEffect::kControl},
    {63, 11, KeyoptEffect::kControl},
    // SHELL93: output.
    {93, 5, KeyoptEffect::kControl}, {93, 6, KeyoptEffect::kControl}, {93, 8, KeyoptEffect::kControl},
    // BEAM188, BEAM189: cross-section scaling, shape functions along the
    // length, shear stress and other output, section properties, results format.
    {188, 2, KeyoptEffect::kControl}, {188, 3, KeyoptEffect::kControl}, {188, 4, KeyoptEffect::kControl},
    {188, 6, KeyoptEffect::kControl}, {188, 7, KeyoptEffect::kControl}, {188, 8, KeyoptEffect::kControl},
    {188, 9, KeyoptEffect::kControl}, {188, 11, KeyoptEffect::kControl}, {188, 15, KeyoptEffect::kControl},
    {189, 2, KeyoptEffect::kControl}, {189, 3, KeyoptEffect::kControl}, {189, 4, KeyoptEffect::kControl},
    {189, 6, KeyoptEffect::kControl}, {189, 7, KeyoptEffect::kControl}, {189, 8, KeyoptEffect::kControl},
    {189, 9, KeyoptEffect::kControl}, {189, 11, KeyoptEffect::kControl}, {189, 15, KeyoptEffect::kControl},
    // BEAM4, BEAM44: stress stiffening, output, gyroscopic damping.
    {4, 2, KeyoptEffect::kControl}, {4, 6, KeyoptEffect::kControl}, {4, 7, KeyoptEffect::kControl},
    {4, 9, KeyoptEffect::kControl}, {44, 2, KeyoptEffect::kControl}, {44, 6, KeyoptEffect::kControl},
    {44, 9, KeyoptEffect::kControl},
    // MASS21: the meaning of its real constants.
    {21, 3, KeyoptEffect::kApplied},
}};
// The key options a type number keeps (1 to 18).
inline constexpr int kKeyoptionCount = 18;

// The membranes the shells of KEYOPT(1) = 1 become: by KARVO element type
// code, as in ELBANS; MEMBRANE-8NODES takes the ANSYS order of its nodes,
// corners first.
inline constexpr std::array<ElementTypeEntry, 4> kMembraneTypes = {{
    {9, 4, 63, 4, 4, {1, 2, 3, 4}},
    {3, 3, 63, 3, 4, {1, 2, 3, 3}},
    {6, 3, 93, 6, 8, {1, 2, 3, 3, 4, 5, 3, 6}},
    {8, 4, 93, 8, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
}};

// WRITE ANSYS: the element type numbers 1 to 8 and their ANSYS elements.
inline constexpr std::array<int, 8> kWriterTypes = {63, 4, 44, 93, 21, 189, 188, 8};

// What counts as blank around a field or a command word: blanks, tabs,
// the CR of a CRLF line end and NUL padding.
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\0'; }

// S without the blanks at either end.
inline std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

}  // namespace brx::ansys
