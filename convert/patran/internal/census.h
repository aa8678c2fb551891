// What a READ or WRITE of the converter put in its output, counted apart
// from the paths that decided what to put (services/census.h), for its
// account to be set against:
//  - READ PATRAN and INTERGRAPH: the records of the superelement it saved,
//    by rules of the working file's data types;
//  - WRITE PATRAN and INTERGRAPH: the packets of the neutral file, counted
//    by the writer's put routine as it puts each header card (and the
//    first data card of a packet that names something there), never read
//    back from the file; the same count fills the ledger of the file's
//    references (services/references.h): an element's property names a
//    property packet of its kind of element, a property's material a
//    material packet, a load its node or element, and node and element
//    numbers are unique and exact. What does not resolve is a line of the
//    census, and of the account.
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

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/patran/layout.h"
#include "services/account.h"
#include "services/census.h"
#include "services/references.h"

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

// The count of the neutral file a WRITE of converter KIND puts, fed by
// the writer's put routine: header() with each header card put, card()
// with each data card put after it (it returns at once but for the first
// card of an element packet or a packet 93), settle() at the end. Memory:
// a counter per packet kind and the ledger's (services/references.h).
class NeutralCensus {
public:
    explicit NeutralCensus(int kind);
    void header(const layout::Header& h);
    void card(std::string_view c);
    // Whether the next data card put is one the census takes.
    bool wants_card() const { return pending_; }
    // What was put, counted, with the references that do not resolve.
    OutputCensus settle();

private:
    void packet(const layout::Header& h, std::string_view first);
    bool patran_;
    bool pending_ = false;  // the header h_ waits for its first card
    layout::Header h_{};
    std::vector<long long> figures_;  // by the packet figures of the kind
    long long sets_ = 0, members_ = 0;
    std::map<int, long long> others_;  // packets of types the writer has no business writing
    ReferenceLedger ledger_;
};

// The lines an account opened for a READ (READ true) or WRITE of converter
// KIND gets at once: every label its census counts, printed with zeros
// when nothing of it is met.
void census_lines(ConversionAccount& account, int kind, bool read);

}  // namespace brx::patran
