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

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/patran/layout.h"
#include "services/account.h"
#include "services/census.h"
#include "services/references.h"
#include "services/services.h"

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
// card of an element packet or a packet 93), settle() at the end.
// The node and element numbers put are kept as bits (two megabytes at most
// each): a load, which the writer puts after every node and element, is
// resolved against them at once, and the ledger (services/references.h) is
// told only a number put again or beyond what a 4-byte real holds, and a
// load naming one not put. What elements name is kept as distinct
// (property, kind of element) with the first element that named it, and
// handed to the ledger at the end with the properties and materials put.
// Memory and time follow the distinct numbers named, not the packets.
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
    // Node or element numbers put: 1 to kLargestExactRecordNumber, a bit each.
    class Numbers {
    public:
        // Number N put: false when it was put before.
        bool put(long long n) {
            const auto k = static_cast<std::size_t>(n);
            if (k >= bits_.size()) bits_.resize(std::max(k + 1, 2 * bits_.size()), false);
            if (bits_[k]) return false;
            bits_[k] = true;
            return true;
        }
        bool has(long long n) const { return n > 0 && static_cast<std::size_t>(n) < bits_.size() && bits_[static_cast<std::size_t>(n)]; }

    private:
        std::vector<bool> bits_;
    };
    void packet(const layout::Header& h, std::string_view first);
    void define(ReferenceKind kind, Numbers& numbers, long long number);
    void load(ReferenceKind kind, const Numbers& numbers, long long load_case, long long number);
    bool patran_;
    bool pending_ = false;  // the header h_ waits for its first card
    layout::Header h_{};
    std::vector<long long> figures_;  // by the packet figures of the kind
    long long sets_ = 0, members_ = 0;
    std::map<int, long long> others_;  // packets of types the writer has no business writing
    Numbers nodes_, elements_;
    std::map<std::pair<long long, std::string_view>, long long> named_sections_;  // -> the first element
    std::set<std::pair<int, long long>> told_;  // numbers put again, as the ledger was told them
    ReferenceLedger ledger_;
};

// The lines an account opened for a READ (READ true) or WRITE of converter
// KIND gets at once: every label its census counts, printed with zeros
// when nothing of it is met.
void census_lines(ConversionAccount& account, int kind, bool read);

}  // namespace brx::patran
