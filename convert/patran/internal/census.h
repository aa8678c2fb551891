// What a READ or WRITE of the converter put in its output, counted apart
// from the paths that put it there (services/census.h), for its account to
// be set against:
//  - READ PATRAN and INTERGRAPH: the records of the superelement it saved,
//    by rules of the working file's data types;
//  - WRITE PATRAN and INTERGRAPH: the packets of the neutral file written,
//    by a scanner of the file's own that reads each header card and passes
//    over the cards its count announces; the same scanner fills the
//    ledger of the file's references (services/references.h): an element's
//    property names a property packet of its kind of element, a property's
//    material a material packet, a load its node or element, and node and
//    element numbers are unique and exact. What does not resolve is a line
//    of the census, and of the account.
//
// The units, the same in the accounts: a node, an element (a point mass
// WRITE PATRAN makes an element of counts as one, and its property packet
// as a property), a property (a property packet, or the record of one:
// GBEAMG, GELTH, MGSPRNG ... but not the section record a GBEAMG goes
// with), a material, a named component, and a load record of a load case
// (WRITE INTERGRAPH: a beam line load's global component, one packet 93
// each); node temperatures are counted as the element temperatures they
// make.
#pragma once

#include <string>

#include "services/account.h"
#include "services/census.h"

namespace brx::patran {

// The account's label of the element temperatures READ makes of node
// temperatures (which are counted as cards of the file).
inline constexpr std::string_view kMadeFromNodeTemperatures = "element temperatures made from node temperatures";
// The account's label of the members of the sets (named components): a
// node or element of a set, counted apart from the sets themselves.
inline constexpr std::string_view kSetMembers = "members";

// The rules of the census of a READ of converter KIND.
CensusRules read_census_rules(int kind);

// The figures a WRITE of converter KIND counts, all 0: the kinds and labels
// its census covers.
OutputCensus write_census_figures(int kind);

// The neutral file PATH written by WRITE of converter KIND, counted, with
// its references that do not resolve. STATUS 0, or 1 when the file could
// not be opened or read (the census then holds what was counted before).
OutputCensus neutral_file_census(const std::string& path, int kind, int& status);

// The lines an account opened for a READ (READ true) or WRITE of converter
// KIND gets at once: every label its census counts, printed with zeros
// when nothing of it is met.
void census_lines(ConversionAccount& account, int kind, bool read);

}  // namespace brx::patran
