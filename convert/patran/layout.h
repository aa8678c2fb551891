// The card layout of PATRAN and Intergraph neutral files, the one place
// where columns and widths are fixed; the reader and the writer both build
// and take apart cards through these routines.
//
// A neutral file is a formatted text file of cards of up to 80 columns. A
// packet is one header card followed by KC data cards:
//
//   header   I2, 8I8    IT ID IV KC N1 N2 N3 N4 N5 (columns 1-2, 3-10, ...)
//   reals    5E16.9     five to a card; a list runs on over as many cards
//   integers 10I8       ten to a card; a list runs on likewise
//
// What holds for a card read:
//  - a card may be shorter than 80 columns (its end reads as blanks) and may
//    end in CR LF;
//  - a field of blanks reads as 0; blanks inside a field are ignored, as a
//    formatted read of the suite's run time does;
//  - a real may be written without a leading zero (".5E+01"), with a
//    one-digit exponent ("1.0E+0"), with D for E, with the exponent letter
//    left out ("1.0-03"), or without a decimal point (the field's 9 implied
//    decimals then hold, as E16.9 reads it);
//  - anything else in a field (letters, two signs, a number beyond the
//    range of a 32-bit integer) makes the field unreadable: the caller
//    reports a read error and never uses a value it could not read;
//  - the converter keeps its reals in 4 bytes: read_single refuses, besides,
//    a real beyond the range of a 4-byte real, which would be kept as an
//    infinity.
// A card written is blank-padded on the right only as far as its last field
// (the writer never writes trailing blanks beyond it); a field written says
// whether it reads back, so that no writer puts out a field its reader
// refuses.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace brx::patran::layout {

inline constexpr int kCardColumns = 80;
inline constexpr int kHeaderWords = 9;  // IT ID IV KC N1 N2 N3 N4 N5
inline constexpr int kTypeWidth = 2;    // I2 of the packet type
inline constexpr int kIntWidth = 8;     // I8
inline constexpr int kRealWidth = 16;   // E16.9
inline constexpr int kRealDecimals = 9;
inline constexpr int kRealsPerCard = 5;
inline constexpr int kIntsPerCard = 10;
inline constexpr int kLastPacketType = 99;

// A file cut short ends inside a card: its last line has no end of line.
// Such a line shorter than a card is read padded to the card's columns
// with this mark, which no field reads: a number it does not hold whole is
// unreadable, and a text field that reaches the mark is found by cut_in.
inline constexpr char kCutMark = '\x01';
inline bool cut_in(std::string_view text) { return text.find(kCutMark) != std::string_view::npos; }

// The nine header words, in card order.
struct Header {
    std::array<int, kHeaderWords> w{};
    int& it() { return w[0]; }
    int& id() { return w[1]; }
    int& iv() { return w[2]; }
    int& kc() { return w[3]; }
    int& n(int k) { return w[static_cast<std::size_t>(3 + k)]; }  // N1..N5
    int it() const { return w[0]; }
    int id() const { return w[1]; }
    int iv() const { return w[2]; }
    int kc() const { return w[3]; }
    int n(int k) const { return w[static_cast<std::size_t>(3 + k)]; }
};

// ---- What the values mean ----------------------------------------------------
//
// A value the reader takes from a card for what it is (a count, a length, a
// modulus, a frame number) has a row here: the values it may take, and for
// a beam section's dimensions how they stand to each other (a wall thinner
// than the radius, flanges thinner than the height). The reader holds each
// such value against its row as it takes it, through holds() and
// section_fault() alone, and checks no range of its own; a value outside its
// meaning is refused at its card: the READ fails (status 4), its message
// naming the item, the packet, the line, the field and the value. What is
// read digit by digit (the constraint and pin flags) and the kinds an item
// may be of (shape, configuration, material, frame and section type) are
// taken where they are read: an item of a kind not translated is named, left
// out and counted, and the rest of the model is read.
enum class Field : unsigned char {
    kNodeDofs,        // packet 1, card 2: NDF
    kNodeFrame,       // packet 1, card 2: CID, the frame of the node's dofs (0 none)
    kElementNodes,    // packet 2, card 1: NODES
    kElementOffsets,  // packet 2, header N1: reals of the offset points
    kElementFrame,    // packet 2, card 1: CEID (a congruent element, or the frame of a spring)
    kDensity,         // packet 3: value 2
    kDamping,         // packet 3: value 6
    kYoungsModulus,   // packet 3: value 27
    kPoissonsRatio,   // packet 3: value 30, or the one Young's and the shear modulus give
    kShearModulus,    // packet 3: value 33
    kPropertyValues,  // packet 4, header N4 (a negative N4 is read as 0)
    kThickness,       // packet 4 of a shell: value 2
    kArea,            // packet 4 of a bar: the section's area
    kInertia,         // packet 4 of a bar: a moment of inertia
    kTorsion,         // packet 4 of a bar: the torsion constant
    kShearFactor,     // packet 4 of a bar: a shear factor
    kDimension,       // a section's dimension: a height, a width, a thickness, a diameter
    kFlangeWidth,     // a massive bar's top or bottom width (one of the two may be 0)
    kNotUsed,         // a value read and not used: any
};

inline constexpr double kUnbounded = 3.0e38;  // beyond every value a 4-byte real holds

struct Meaning {
    Field field;
    std::string_view name;  // the field as a message names it
    double low, high;       // the values it may take, LOW and HIGH included ...
    bool above_low;         // ... but LOW itself when this is set (a length above 0)
    bool below_high;        // ... and HIGH itself when this is
    std::string_view must;  // what a message says the value must be
};

// In Field order.
inline constexpr std::array<Meaning, 19> kMeanings = {{
    {Field::kNodeDofs, "number of degrees of freedom (NDF)", 1, 6, false, false, "must be 1 to 6"},
    {Field::kNodeFrame, "coordinate frame (CID)", 0, kUnbounded, false, false, "must be 0 (none) or a frame number"},
    {Field::kElementNodes, "number of nodes (NODES)", 1, 20, false, false, "must be 1 to 20"},
    {Field::kElementOffsets, "number of offset reals (N1)", 0, 60, false, false, "must be 0 to 60"},
    {Field::kElementFrame, "congruent element or frame (CEID)", 0, kUnbounded, false, false, "must be 0 or more"},
    {Field::kDensity, "density (value 2)", 0, kUnbounded, false, false, "must be 0 or more"},
    {Field::kDamping, "damping (value 6)", 0, kUnbounded, false, false, "must be 0 or more"},
    {Field::kYoungsModulus, "Young's modulus (value 27)", 0, kUnbounded, false, false, "must be 0 or more"},
    {Field::kPoissonsRatio, "Poisson's ratio", -1, 0.5, true, true, "must be above -1 and below 0.5"},
    {Field::kShearModulus, "shear modulus (value 33)", 0, kUnbounded, false, false, "must be 0 or more"},
    {Field::kPropertyValues, "number of values (N4)", 0, 1000, false, false, "must be at most 1000"},
    {Field::kThickness, "thickness", 0, kUnbounded, true, false, "must be above 0"},
    {Field::kArea, "area", 0, kUnbounded, true, false, "must be above 0"},
    {Field::kInertia, "moment of inertia", 0, kUnbounded, false, false, "must be 0 or more"},
    {Field::kTorsion, "torsion constant", 0, kUnbounded, false, false, "must be 0 or more"},
    {Field::kShearFactor, "shear factor", 0, kUnbounded, false, false, "must be 0 or more"},
    {Field::kDimension, "dimension", 0, kUnbounded, true, false, "must be above 0"},
    {Field::kFlangeWidth, "width", 0, kUnbounded, false, false, "must be 0 or more"},
    {Field::kNotUsed, "value not used", -kUnbounded, kUnbounded, false, false, ""},
}};
constexpr const Meaning& meaning(Field f) { return kMeanings[static_cast<std::size_t>(f)]; }

// Whether V is a value of FIELD: within its range (a value that is not a
// number is within none).
constexpr bool holds(Field f, double v) {
    const Meaning& m = meaning(f);
    return (m.above_low ? v > m.low : v >= m.low) && (m.below_high ? v < m.high : v <= m.high);
}

// The dimensions of a beam section record as a neutral file gives them
// (PATRAN packet 4 of configuration 1 or 2, from value 3 on; Intergraph
// shapes), in the record's order: what each is, and how they stand to each
// other. A relation says that the sum of dimensions A and B (1-based; B 0
// none) times FACTOR is below dimension RIGHT (at most it, when not
// STRICT); with RIGHT 0 the sum is above 0 (at least 0) instead.
struct SectionRelation {
    int a = 0, b = 0;
    double factor = 1.0;
    int right = 0;
    bool strict = true;
    std::string_view says;  // the relation as a message says it; empty: no relation
};
struct SectionMeaning {
    std::string_view record;
    int count;                              // dimensions
    std::array<Field, 8> dims;              // the meaning of each
    std::array<std::string_view, 8> names;  // as a message names each
    std::array<SectionRelation, 3> relations;
};
inline constexpr std::array<SectionMeaning, 4> kSectionMeanings = {{
    {"GPIPE",
     5,
     {Field::kNotUsed, Field::kDimension, Field::kDimension, Field::kShearFactor, Field::kShearFactor},
     {"inner diameter", "outer diameter", "wall", "shear factor SFY", "shear factor SFZ"},
     {{{3, 0, 2.0, 2, false, "the wall must be at most half the outer diameter"}}}},
    {"GBOX",
     7,
     {Field::kDimension, Field::kDimension, Field::kDimension, Field::kDimension, Field::kDimension,
      Field::kShearFactor, Field::kShearFactor},
     {"height", "web thickness", "bottom flange thickness", "top flange thickness", "width", "shear factor SFY",
      "shear factor SFZ"},
     {{{3, 4, 1.0, 1, true, "the two flanges must be thinner than the height"},
       {2, 0, 2.0, 5, true, "the two webs must be thinner than the width"}}}},
    {"GIORH",
     8,
     {Field::kDimension, Field::kDimension, Field::kDimension, Field::kDimension, Field::kDimension, Field::kDimension,
      Field::kShearFactor, Field::kShearFactor},
     {"height", "web thickness", "top flange width", "top flange thickness", "bottom flange width",
      "bottom flange thickness", "shear factor SFY", "shear factor SFZ"},
     {{{4, 6, 1.0, 1, true, "the two flanges must be thinner than the height"},
       {2, 0, 1.0, 3, false, "the web must be at most as thick as the top flange is wide"},
       {2, 0, 1.0, 5, false, "the web must be at most as thick as the bottom flange is wide"}}}},
    {"GBARM",
     5,
     {Field::kDimension, Field::kFlangeWidth, Field::kFlangeWidth, Field::kShearFactor, Field::kShearFactor},
     {"height", "top width", "bottom width", "shear factor SFY", "shear factor SFZ"},
     {{{2, 3, 1.0, 0, true, "the top and bottom widths must not both be 0"}}}},
}};

// The meaning of section record RECORD; nullptr for a record of no row.
const SectionMeaning* section_meaning(std::string_view record);

// The first fault of the dimensions DIMS of a section of meaning M: the
// dimension (1-based) outside its meaning, or, above the count of
// dimensions, 100 + the relation (1-based) that does not hold; 0 when
// there is none. Dimensions past DIMS read as 0.
int section_fault(const SectionMeaning& m, std::span<const double> dims);

// The columns FROM (0-based) .. FROM+WIDTH-1 of CARD; past its end, empty.
std::string_view field(std::string_view card, int from, int width);

// A text field (A format) as the converter takes it: a tab as a blank and
// every other control byte (a NUL, a CR inside the card, an escape) as
// "?", so that no record, message or listing line holds one.
std::string text(std::string_view field);

// A field as an integer (I format) or a real (E/F format). False when the
// field cannot be read; VALUE is then 0.
[[nodiscard]] bool read_int(std::string_view text, int& value);
[[nodiscard]] bool read_real(std::string_view text, double& value);
// As read_real, and false (VALUE 0) for a value beyond the range of a 4-byte
// real.
[[nodiscard]] bool read_single(std::string_view text, double& value);

// The header card. False when a field cannot be read.
[[nodiscard]] bool read_header(std::string_view card, Header& h);
// COUNT integers of width 8 from column FROM on; false when one is unreadable.
[[nodiscard]] bool read_ints(std::string_view card, int from, std::span<int> out);
// COUNT reals of width 16 from column FROM on; false when one is unreadable.
[[nodiscard]] bool read_reals(std::string_view card, int from, std::span<double> out);
// The same through read_single.
[[nodiscard]] bool read_singles(std::string_view card, int from, std::span<double> out);
// The first of COUNT real fields from column FROM on that read_single
// refuses, as its text; BEYOND set when it is a number beyond the range of a
// 4-byte real. Empty when there is none.
std::string_view first_refused_single(std::string_view card, int from, int count, bool& beyond);

// Writing: each appends one field to CARD. A real is written as E16.9
// writes it, " 0.123456789E+02", "-0.123456789E+02"; an exponent beyond two
// digits drops its letter (" 0.123456789+100"); a value that is not a
// number is written as 16 asterisks, an integer wider than its field as
// asterisks of its width. False when the field does not read back as the
// value (asterisks, or a real beyond the range of a 4-byte real, which
// read_single refuses).
bool put_int(std::string& card, long long value, int width = kIntWidth);
bool put_real(std::string& card, double value);
void put_text(std::string& card, std::string_view text, int width);  // A, cut or blank-padded
std::string header_card(const Header& h);

}  // namespace brx::patran::layout
