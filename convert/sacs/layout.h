// The files of a conversion, as the converter reads and writes them.
//
// Model file (SACS .INP, StruCAD*3D .S3D): card images of up to 90 columns.
// A card whose column 1 is blank or "*" is a comment; "END" in columns 1-3
// ends the model: cards after it are not read (counted lost). A last card
// without its end of line, and no END card before it, is a file cut short
// inside that card; a file without its END card was cut at a line end: both
// are refused, and so is an empty file. Columns 1-4 name the card;
// the families and their columns:
//   JOINT   7-10 name; 12-32 X, Y, Z (F7.2, m or ft); 33-53 offsets (F7.2,
//           cm or inch); 55-60 fixity ("111000", "PILEHD"; "ELASTI",
//           "PERSET", StruCAD "ELASTC" mark a second card)
//   MEMBER  7 offset option; 8-11, 12-15 end joints; 17-19 group; 23-34
//           twelve release digits; 36-41 chord angle; 42-45 reference joint;
//           46 "F" flooded; 65-70 density; 81-89 free text. Option 1 or 2:
//           the next MEMBER card holds six offsets (F6.1) from column 36;
//           it has "OFFSETS" (or nothing) in 8-15 where a member names its
//           ends, so a member card that follows instead stays a member and
//           the missing offsets are reported
//   SECT    6-12 name; 16-18 type (TUB CON WF WFC PLG BOX PRI CHL ANG);
//           19-48 area and three second moments, J, Iy, Iz (TUB, PRI: a
//           TUB's given moments are its section's, its area gives its wall;
//           another type's are not read: given, counted lost); 50-76 five
//           dimensions (F6.2 F5.2 F6.2 F5.2 F5.2; a cone is written as a
//           tube of its mean diameter, its taper counted lost)
//   GRUP    6-8 group; 10-16 section (blank: a tube by 18-23 diameter and
//           24-29 wall); 31-45 E, G, yield; 46-47 value 4 and 65-69 value
//           5 (no place in the outputs: given, counted lost); 70 letter;
//           71-76 density
//           (blank E, G, yield, density, and those of PGRUP and PLATE with
//           their Poisson's ratio: steel's in the model's units, the ratio
//           0.3, the density that of LDOPT where it gives one, said on the
//           check file; E and G give the material's Poisson's ratio);
//           77-80 segment length (several consecutive cards of one group:
//           its segments; a card of a group whose cards ended earlier is
//           left out and counted lost)
//   GRPOV   16-18 group; 34-40 area; 41-46, 47-52 diameters
//   PGRUP   7-9 name; 11-16 thickness; 18-35 E, Poisson, yield; 73-80 density
//   PLATE   12-27 four corners; 28-30 plate group (blank: own properties at
//           33-74); "OFFSETS" in 8-14 marks an offset card (not converted)
//   LOAD    LOADCN (case name 7-11), LOADLB (title), load lines: 6 direction,
//           8-15 joints, 17-59 six values, 61-64 "GLOB", 66-69 JOIN CONC UNIF
//           (a member load outside its member is refused and counted lost;
//           one on a rigid offset is moved to its element's end)
//   DEAD, CURR, WAVE  gravity, current profile and wave of the current case
//           (WAVE values 4 and 7 have no place in the wave-load input:
//           given, counted lost)
//   LDCOMB  8-10 combination; six pairs: factor in per cent (F7.2 at 11,
//           21, ...) and load case name (19-20, 29-30, ...); a factor of 0
//           is no term, any other is one
//   LCOMB   7-10 combination; six pairs from 12: load case name (4 columns)
//           and factor (6 columns)
//   LDOPT, OPTIONS (SACS), UNIT (StruCAD): the model's units.
// Numbers are read by the Fortran input rules: blanks ignored, implied
// decimals when no point is written, an exponent with or without "E".
// Every name is compared as written: the joint "0101" is not the joint
// "101", and a load combination names its load cases by their LOADCN names.
//
// The card families are kept in memory in card order while the parsers read
// them (the nine scratch files of older converters); the seventeen file
// positions of a conversion keep their unit numbers 40 to 56: 40 the model,
// 50 the .FEM file, 51 .CHK, 52 .USF, 53 .JNL, 54 .ROS, 56 .CMB.
//
// The .FEM file (formatted input interface file, T<superelement>.FEM behind
// the FEM file prefix): records of 80-column lines; the first line holds the
// record name blank-padded to 8 columns and four values in the form 1PE16.8,
// each further line 8 blanks and four values; a record with fewer values
// gets explicit zeros, except the member lists of GSETMEMB; a text record
// (TDNODE, TDSECT, TDSETNAM, TDLOAD) has a name line of 8 blanks, the name
// and one blank. In order: IDENT, DATE twice, GNODE/TDNODE, GCOORD, GELMNT1,
// GELREF1, GUNIVEC, per section its shape record (GPIPE, GIORH, GBOX, GCHAN,
// GLSEC), GBEAMG and TDSECT, GELTH, MISOSEL, GECCEN, BELFIX, BNBCD,
// TDSETNAM/GSETMEMB, TDLOAD, BGRAV, BNLOAD, BELOAD1, IEND. The .CMB file
// holds BGRAV, BNLOAD and BELOAD1 records of the combinations in the same
// layout. Lengths, forces and densities are written in the output units.
// The .USF file holds a line a material: "MISOIEP ", its number (I5), then
// two blanks before each of the elastic modulus (1PE10.3), the Poisson's
// ratio (six columns, four decimals: an F6.2 field reads it whole), the
// yield stress, the density and 1.2E-06 (1PE10.3).
//
// What the values of the cards mean. Every number a card gives is read
// through its Field below: its columns, its implied decimals, its meaning
// (sign and range) and what a blank field takes. The card reader
// (cards.cpp, Card::value and Card::relate) is the one place that holds the
// values to their meanings, as each card is read: a value outside its
// meaning, and two values of one card that do not relate as the card's
// relation says (a wall thicker than half its tube, flanges deeper than
// their section), refuse the card at its line, naming the card, the line,
// the field and the value; the conversion ends (status failed). A member
// load's position and length mean a place on its member (kOnMember); they
// are held to it once the member is known (revload, build.cpp, the one
// place for them): they count from the member's joint A, and a load that
// runs past a joint is left out and counted lost; a load, or the part of
// one, on a rigid offset of its member (between a joint and the element's
// end) is moved to that end of the element, said on the check file and the
// screen: the offset is rigid and carries it there, so the model keeps its
// whole load.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace brx::sacs {

inline constexpr int kCardWidth = 90;
inline constexpr int kFemLineWidth = 80;

// What a value means.
enum class Meaning : std::uint8_t {
    kAny,          // any value: coordinates, offsets, angles, loads, factors
    kNotNegative,  // 0 or above: densities, dimensions, areas, lengths
    kAboveZero,    // above 0: moduli, yield stresses, plate thicknesses
    kPoisson,      // a Poisson's ratio: above -1, at most 0.5
    kOnMember,     // a place on the member's element (revload holds it)
    kNotUsed,      // read by its format, used by no output: one given is counted lost
};

// What a blank field takes.
enum class Blank : std::uint8_t {
    kZero,              // 0
    kSteelBelowATenth,  // steel's, as the field is blank or below a tenth
    kSteelWhenBlank,    // steel's when blank: a Poisson's ratio 0.3, a density LDOPT's member density where given
};

// A number field: Fw.d from COLUMN (an E field reads as F with an exponent).
struct Field {
    std::string_view name;  // as a message names it
    int column = 0, width = 0, decimals = 0;
    Meaning meaning = Meaning::kAny;
    Blank blank = Blank::kZero;
};

// Whether V lies within MEANING (kOnMember, kNotUsed and kAny: always).
constexpr bool within_meaning(Meaning meaning, double v) {
    switch (meaning) {
    case Meaning::kNotNegative: return v >= 0.0;
    case Meaning::kAboveZero: return v > 0.0;
    case Meaning::kPoisson: return v > -1.0 && v <= 0.5;
    default: return v == v;  // a NaN means nothing
    }
}

// How two values of one card relate: THIN to THICK.
enum class Rule : std::uint8_t {
    kNone,
    kWallOfTube,  // 0 < thin <= thick / 2: a tube's wall and its diameter
    kBelowHalf,   // 2 thin < thick: two flanges within the depth
    kAtMost,      // thin <= thick: a web within its flange, a leg's thickness within the leg
};
struct Relation {
    int thin = 0, thick = 0;  // the dimensions (1-5) related
    Rule rule = Rule::kNone;
};
constexpr bool holds(Rule rule, double thin, double thick) {
    switch (rule) {
    case Rule::kWallOfTube: return thin > 0.0 && thick > 0.0 && 2.0 * thin <= thick;
    case Rule::kBelowHalf: return 2.0 * thin < thick;
    case Rule::kAtMost: return thin <= thick;
    default: return true;
    }
}

// ---- The fields of each card ----

// JOINT (by k = 0, 1, 2 for X, Y, Z: 7 columns further each).
namespace joint {
inline constexpr Field kCoordinate{"coordinate", 12, 7, 2};
inline constexpr Field kOffset{"offset", 33, 7, 2};
}  // namespace joint

// MEMBER, and its offset card (six offsets, 6 columns further each).
namespace member {
inline constexpr Field kChordAngle{"chord angle", 36, 6, 2};
inline constexpr Field kDensity{"density", 65, 6, 4, Meaning::kNotNegative};
inline constexpr Field kOffset{"offset", 36, 6, 1};
}  // namespace member

// SECT: the five dimensions, and the property field of TUB and PRI; what
// each dimension is, and how they relate, by the section's type (kShapes).
namespace sect {
constexpr Field dimension(int k, std::string_view name, Meaning meaning) {
    constexpr int kColumn[] = {50, 56, 61, 67, 72}, kWidth[] = {6, 5, 6, 5, 5};
    return {name, kColumn[k - 1], kWidth[k - 1], 2, meaning};
}
inline constexpr Field kNone{"not used", 0, 0, 0, Meaning::kNotUsed};
inline constexpr Field kArea{"area", 19, 6, 1, Meaning::kNotNegative};
inline constexpr Field kMoment{"second moment", 25, 8, 3, Meaning::kNotNegative};  // 8 columns further each
inline constexpr Field kPrismArea{"area", 19, 6, 1, Meaning::kAboveZero};
}  // namespace sect

struct Shape {
    std::string_view type;
    std::array<Field, 5> dimension;
    std::array<Relation, 2> relation;
};

namespace sect {
// The I sections (WF, WFC, PLG): two flanges within the depth, a web within
// a flange.
constexpr Shape i_shape(std::string_view type) {
    return {type,
            {dimension(1, "flange width", Meaning::kAboveZero), dimension(2, "flange thickness", Meaning::kAboveZero),
             dimension(3, "depth", Meaning::kAboveZero), dimension(4, "web thickness", Meaning::kAboveZero), kNone},
            {{{2, 3, Rule::kBelowHalf}, {4, 1, Rule::kAtMost}}}};
}
}  // namespace sect

inline constexpr Shape kShapes[] = {
    {"TUB",
     {sect::dimension(1, "outer diameter", Meaning::kAboveZero),
      sect::dimension(2, "wall thickness", Meaning::kNotNegative), sect::kNone, sect::kNone, sect::kNone},
     {{{2, 1, Rule::kWallOfTube}}}},  // the wall, where the area does not give it
    {"CON",
     {sect::dimension(1, "diameter at end A", Meaning::kAboveZero),
      sect::dimension(2, "wall thickness", Meaning::kAboveZero),
      sect::dimension(3, "diameter at end B", Meaning::kAboveZero), sect::kNone, sect::kNone},
     {{{2, 1, Rule::kWallOfTube}, {2, 3, Rule::kWallOfTube}}}},
    sect::i_shape("WF"),
    sect::i_shape("WFC"),
    sect::i_shape("PLG"),
    {"BOX",
     {sect::dimension(1, "depth", Meaning::kAboveZero), sect::dimension(2, "side wall thickness", Meaning::kAboveZero),
      sect::dimension(3, "width", Meaning::kAboveZero),
      sect::dimension(4, "top and bottom thickness", Meaning::kAboveZero), sect::kNone},
     {{{4, 1, Rule::kBelowHalf}, {2, 3, Rule::kBelowHalf}}}},
    {"CHL",
     {sect::dimension(1, "depth", Meaning::kAboveZero), sect::dimension(2, "flange width", Meaning::kAboveZero),
      sect::dimension(3, "web thickness", Meaning::kAboveZero),
      sect::dimension(4, "flange thickness", Meaning::kAboveZero), sect::kNone},
     {{{4, 1, Rule::kBelowHalf}, {3, 2, Rule::kAtMost}}}},
    {"ANG",
     {sect::dimension(1, "leg height", Meaning::kAboveZero), sect::dimension(2, "leg width", Meaning::kAboveZero),
      sect::dimension(3, "thickness", Meaning::kAboveZero), sect::kNone, sect::kNone},
     {{{3, 1, Rule::kAtMost}, {3, 2, Rule::kAtMost}}}},
    {"PRI",
     {sect::dimension(1, "depth", Meaning::kAboveZero), sect::kNone, sect::dimension(3, "width", Meaning::kAboveZero),
      sect::dimension(4, "shear area in y", Meaning::kNotNegative),  // 0: the area
      sect::dimension(5, "shear area in z", Meaning::kNotNegative)},
     {}},
};

// GRUP: its tube by size (a blank section name) relates its wall to its
// diameter (kTube). StruCAD reads the moduli and the yield stress
// with two decimals, value 4 from column 47 (I1). The elastic and the shear
// modulus are the material's: its Poisson's ratio is theirs (poisson_of);
// a shear modulus below a third of the elastic modulus (a ratio above 0.5)
// has no ratio: 0.5 is written and the shear modulus counted lost.
namespace grup {
inline constexpr Field kDiameter{"outer diameter", 18, 6, 2, Meaning::kNotNegative};
inline constexpr Field kWall{"wall thickness", 24, 6, 3, Meaning::kNotNegative};
inline constexpr Field kModulus{"elastic modulus", 31, 5, 1, Meaning::kAboveZero, Blank::kSteelBelowATenth};
inline constexpr Field kShearModulus{"shear modulus", 36, 5, 2, Meaning::kAboveZero, Blank::kSteelBelowATenth};
inline constexpr Field kYield{"yield stress", 41, 5, 1, Meaning::kAboveZero, Blank::kSteelBelowATenth};
inline constexpr Field kStrucadModulus{"elastic modulus", 31, 5, 2, Meaning::kAboveZero, Blank::kSteelBelowATenth};
inline constexpr Field kStrucadYield{"yield stress", 41, 5, 2, Meaning::kAboveZero, Blank::kSteelBelowATenth};
inline constexpr Field kValue4{"value 4", 46, 2, 0, Meaning::kNotUsed};
inline constexpr Field kStrucadValue4{"value 4", 47, 1, 0, Meaning::kNotUsed};
inline constexpr Field kValue5{"value 5", 65, 5, 1, Meaning::kNotUsed};
inline constexpr Field kDensity{"density", 71, 6, 2, Meaning::kNotNegative, Blank::kSteelWhenBlank};
inline constexpr Field kSegmentLength{"segment length", 77, 4, 2, Meaning::kNotNegative};
inline constexpr Rule kTube = Rule::kWallOfTube;  // its wall to its diameter
// The Poisson's ratio of an isotropic material of elastic modulus E and
// shear modulus G.
constexpr double poisson_of(double e, double g) { return e / (2.0 * g) - 1.0; }
}  // namespace grup

// GRPOV.
namespace grpov {
inline constexpr Field kArea{"area", 34, 7, 1, Meaning::kNotNegative};
inline constexpr Field kDiameter1{"diameter 1", 41, 6, 2, Meaning::kNotNegative};
inline constexpr Field kDiameter2{"diameter 2", 47, 6, 2, Meaning::kNotNegative};
}  // namespace grpov

// PGRUP, and the own properties of a PLATE without a plate group (those of
// a plate that names one are not read). A plate's material is its elastic
// modulus, Poisson's ratio, yield stress and density: one of another ratio
// is a material of its own. A SACS PGRUP density below 1 is taken as 0,
// counted lost.
struct PlateFields {
    Field thickness, modulus, poisson, yield, density;
};
inline constexpr PlateFields kPgrup = {{"thickness", 11, 6, 2, Meaning::kAboveZero},
                                       {"elastic modulus", 18, 6, 1, Meaning::kAboveZero, Blank::kSteelBelowATenth},
                                       {"Poisson's ratio", 24, 6, 1, Meaning::kPoisson, Blank::kSteelWhenBlank},
                                       {"yield stress", 30, 6, 1, Meaning::kAboveZero, Blank::kSteelBelowATenth},
                                       {"density", 73, 8, 5, Meaning::kNotNegative, Blank::kSteelWhenBlank}};
inline constexpr PlateFields kPlate = {{"thickness", 33, 6, 2, Meaning::kAboveZero},
                                       {"elastic modulus", 48, 7, 2, Meaning::kAboveZero, Blank::kSteelBelowATenth},
                                       {"Poisson's ratio", 55, 5, 2, Meaning::kPoisson, Blank::kSteelWhenBlank},
                                       {"yield stress", 60, 5, 2, Meaning::kAboveZero, Blank::kSteelBelowATenth},
                                       {"density", 70, 5, 2, Meaning::kNotNegative, Blank::kSteelWhenBlank}};

// A load line's six values, by its kind (columns 66-69).
namespace load {
constexpr Field value(int k, std::string_view name, Meaning meaning) {
    constexpr int kColumn[] = {17, 24, 31, 38, 46, 53};
    return {name, kColumn[k - 1], 7, 2, meaning};
}
inline constexpr std::array<Field, 6> kJoin = {
    value(1, "force in X", Meaning::kAny),     value(2, "force in Y", Meaning::kAny),
    value(3, "force in Z", Meaning::kAny),     value(4, "moment about X", Meaning::kAny),
    value(5, "moment about Y", Meaning::kAny), value(6, "moment about Z", Meaning::kAny)};
// A member load: its position (and a distributed one's length) on its
// member, values V2 to V4; values 5 and 6 have no place in its record: one
// given is counted lost.
constexpr std::array<Field, 6> member_load(const Field& v2, const Field& v3, const Field& v4) {
    return {value(1, "position", Meaning::kOnMember), v2, v3, v4, value(5, "value 5", Meaning::kNotUsed),
            value(6, "value 6", Meaning::kNotUsed)};
}
inline constexpr std::array<Field, 6> kConc = member_load(
    value(2, "force", Meaning::kAny), value(3, "value 3", Meaning::kNotUsed), value(4, "value 4", Meaning::kNotUsed));
inline constexpr std::array<Field, 6> kUnif = member_load(
    value(2, "start intensity", Meaning::kAny), value(3, "length", Meaning::kOnMember),  // 0: to the member's end
    value(4, "end intensity", Meaning::kAny));                                           // blank: the start's
}  // namespace load

// CURR, WAVE, LDCOMB (factor k at 10 columns further each), LCOMB (the same
// from column 16), LDOPT.
namespace curr {
inline constexpr Field kElevation{"elevation", 9, 8, 3};
inline constexpr Field kVelocity{"velocity", 17, 8, 3};
inline constexpr Field kDirection{"direction", 25, 8, 2};
}  // namespace curr
namespace wave {
inline constexpr Field kValue1{"wave value 1", 5, 4, 1};
inline constexpr Field kHeight{"wave height", 13, 6, 2, Meaning::kNotNegative};
inline constexpr Field kValue4{"wave value 4", 19, 6, 2, Meaning::kNotUsed};
inline constexpr Field kPeriod{"wave period", 25, 6, 2, Meaning::kNotNegative};
inline constexpr Field kValue6{"wave value 6", 39, 6, 2};
inline constexpr Field kValue7{"wave value 7", 45, 6, 2, Meaning::kNotUsed};
inline constexpr Field kCrest1{"crest position", 52, 7, 2};
inline constexpr Field kCrest2{"crest position 2", 59, 6, 2};
inline constexpr Field kValue11{"wave value 11", 65, 4, 0};
inline constexpr Field kOrder{"order", 77, 2, 0, Meaning::kNotNegative};
}  // namespace wave
namespace comb {
inline constexpr Field kLdcombFactor{"factor", 11, 7, 2};
inline constexpr Field kLcombFactor{"factor", 16, 6, 3};
}  // namespace comb
namespace ldopt {
inline constexpr Field kWaterDensity{"water density", 17, 8, 2, Meaning::kNotNegative};
inline constexpr Field kMemberDensity{"member density", 25, 8, 2, Meaning::kNotNegative};
inline constexpr Field kMudline{"mud line elevation", 33, 8, 2};
inline constexpr Field kWaterDepth{"water depth", 41, 8, 2, Meaning::kNotNegative};
}  // namespace ldopt

}  // namespace brx::sacs
