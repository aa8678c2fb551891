// The files of a conversion, as the converter reads and writes them.
//
// Model file (SACS .INP, StruCAD*3D .S3D): card images of up to 90 columns.
// A card whose column 1 is blank or "*" is a comment; "END" in columns 1-3
// ends the model. A last card without its end of line, and no END card
// before it, is a file cut short inside that card; a file without its END
// card was cut at a line end: both are refused. Columns 1-4 name the card;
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
//           19-48 area and three second moments (TUB, PRI); 50-76 five
//           dimensions (F6.2 F5.2 F6.2 F5.2 F5.2)
//   GRUP    6-8 group; 10-16 section (blank: a tube by 18-23 diameter and
//           24-29 wall); 31-45 E, G, yield; 70 letter; 71-76 density
//           (blank E, G, yield, density, and those of PGRUP and PLATE:
//           steel's in the model's units, the density that of LDOPT where
//           it gives one, said on the check file);
//           77-80 segment length (several consecutive cards of one group:
//           its segments; a card of a group whose cards ended earlier is
//           left out and counted lost)
//   GRPOV   16-18 group; 34-40 area; 41-46, 47-52 diameters
//   PGRUP   7-9 name; 11-16 thickness; 18-35 E, Poisson, yield; 73-80 density
//   PLATE   12-27 four corners; 28-30 plate group (blank: own properties at
//           33-74); "OFFSETS" in 8-14 marks an offset card (not converted)
//   LOAD    LOADCN (case name 7-11), LOADLB (title), load lines: 6 direction,
//           8-15 joints, 17-59 six values, 61-64 "GLOB", 66-69 JOIN CONC UNIF
//           (a member load outside its member is refused and counted lost)
//   DEAD, CURR, WAVE  gravity, current profile and wave of the current case
//   LDCOMB  8-10 combination; six pairs: factor in per cent (F7.2 at 11,
//           21, ...) and load case name (19-20, 29-30, ...)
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
#pragma once

namespace brx::sacs {

inline constexpr int kCardWidth = 90;
inline constexpr int kFemLineWidth = 80;

}  // namespace brx::sacs
