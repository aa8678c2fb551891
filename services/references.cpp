// The reference table of interface data, the words of its records, and
// the ledger of a converter's output in another program's format
// (services/references.h, services/internal/refcheck.h).
#include "services/references.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "services/internal/refcheck.h"
#include "services/services.h"

namespace brx {

// Describes interface records in constant tables (which data types define an item, which words
// name one) and keeps a ledger of numbers that a converter writes and names in another program's
// format. The tables are read through the look-ups in refs, which the working file's ledger
// shares. For the converter's ledger, definitions and references may arrive in either order: both
// are noted in one Store, and nothing is judged until the problems are drawn up at the end. The
// kind names given here go into the text of those problems.
std::string_view reference_kind_name(ReferenceKind kind) {
    switch (kind) {
    case ReferenceKind::kNode: return "node";
    case ReferenceKind::kElement: return "element";
    case ReferenceKind::kMaterial: return "material";
    case ReferenceKind::kSection: return "section";
    case ReferenceKind::kEccentricity: return "eccentricity";
    case ReferenceKind::kUnitVector: return "unit vector";
    case ReferenceKind::kFixation: return "fixation";
    case ReferenceKind::kResultCase: return "result case";
    case ReferenceKind::kDefinition: return "result definition";
    case ReferenceKind::kPointAlternative: return "result point alternative";
    case ReferenceKind::kHierarchy: return "hierarchy entry";
    case ReferenceKind::kLoad: return "load";
    case ReferenceKind::kRealSet: return "real constant set";
    case ReferenceKind::kElementType: return "element type";
    case ReferenceKind::kSet: return "set";
    }
    return "item";
}

namespace refs {
namespace {

// ---- What defines the named items --------------------------------------------------

constexpr Definer kNodes[] = {{"GNODE", 3, ""}};
constexpr Definer kElements[] = {{"GELMNT1", 3, ""}};
// The place of a row matters: WorkingTargets::definers marks a number found by row d with bit d of
// a 32-bit mask, so MISOSEL is bit 0 and MISOPL bit 1. A target can therefore have at most 32
// definers; this list has 20. The second value is the word that holds the item's number, counted
// from 1, and the third is the class the row gives the item.
constexpr Definer kMaterials[] = {
    {"MISOSEL", 2, kStructure}, {"MISOPL", 2, kStructure},  {"MISOHL", 2, kStructure},  {"MISOHNL", 2, kStructure},
    {"MISOEML", 2, kStructure}, {"MISOAL", 2, kStructure},  {"MORSMEL", 2, kStructure}, {"MORSSEL", 2, kStructure},
    {"MORSSOL", 2, kStructure}, {"MISTEL", 2, kStructure},  {"MTENOL", 2, kStructure},  {"MAXSPR", 2, kSpring},
    {"MAXDMP", 2, kDamper},     {"MGSPRNG", 2, kSpring},    {"MGDAMP", 2, kDamper},     {"MSHGLSP", 2, kSpring},
    {"MGLMASS", 2, kMass},      {"MGLDAMP", 2, kDamper},    {"MGMASS", 2, kMass},       {"AMATRIX", 2, kMatrix},
};
constexpr Definer kSections[] = {
    {"GELTH", 2, kPlate},    {"GBEAMG", 2, kBeam},   {"GIORH", 2, kBeam},   {"GUSYI", 2, kBeam},
    {"GCHAN", 2, kBeam},     {"GBOX", 2, kBeam},     {"GPIPE", 2, kBeam},   {"GBARM", 2, kBeam},
    {"GTONP", 2, kBeam},     {"GDOBO", 2, kBeam},    {"GLSEC", 2, kBeam},   {"GIORHR", 2, kBeam},
    {"GCHANR", 2, kBeam},    {"GLSECR", 2, kBeam},   {"GSLAYER", 2, kPlate}, {"GSLPLATE", 2, kPlate},
    {"GSLSTIFF", 2, kPlate}, {"GSEPSPEC", 2, kOtherSection}, {"GECC", 2, kOtherSection},
};
// Either data type may define the number: definers looks in each in turn and sets one bit for each
// that has it, so a number present in both carries both bits.
constexpr Definer kEccentricities[] = {{"GECCEN", 2, ""}, {"GELINT", 2, ""}};
constexpr Definer kUnitVectors[] = {{"GUNIVEC", 2, ""}, {"BNTRCOS", 2, ""}};
constexpr Definer kFixations[] = {{"BELFIX", 2, ""}};
constexpr Definer kResultCases[] = {{"RDRESREF", 2, ""}};
constexpr Definer kNodalDefinitions[] = {{"RDNODRES", 2, ""}, {"RDNODREA", 2, ""}};
constexpr Definer kBoundaryDefinitions[] = {{"RDNODBOC", 2, ""}, {"WBODY", 2, ""}};
constexpr Definer kStressDefinitions[] = {{"RDSTRESS", 2, ""}};
constexpr Definer kStrainDefinitions[] = {{"RDSTRAIN", 2, ""}};
constexpr Definer kForceDefinitions[] = {{"RDFORCES", 2, ""}};
constexpr Definer kElementForceDefinitions[] = {{"RDELNFOR", 2, ""}};
constexpr Definer kAlternatives[] = {{"RDPOINTS", 2, ""}};
constexpr Definer kCoordinates[] = {{"RDIELCOR", 2, ""}};
constexpr Definer kHierarchyEntries[] = {{"HIERARCH", 2, ""}};

using RK = ReferenceKind;
// Fields refer to a row by its short code, not by its ReferenceKind. Seven rows share kDefinition,
// so the code is what keeps a stress definition from being looked up among the nodal ones, while a
// name made from the kind reads "result definition" for all seven.
constexpr Target kTargets[] = {
    {"NODE", RK::kNode, kNodes, true},
    {"ELEM", RK::kElement, kElements, true},
    {"MATE", RK::kMaterial, kMaterials},
    {"SECT", RK::kSection, kSections},
    {"ECCE", RK::kEccentricity, kEccentricities, true},
    {"TRAN", RK::kUnitVector, kUnitVectors, true},
    {"FIXA", RK::kFixation, kFixations, true},
    {"IRES", RK::kResultCase, kResultCases},
    {"CDVA", RK::kDefinition, kNodalDefinitions},
    {"BCON", RK::kDefinition, kBoundaryDefinitions},
    {"CSTR", RK::kDefinition, kStressDefinitions},
    {"CSTN", RK::kDefinition, kStrainDefinitions},
    {"CFOR", RK::kDefinition, kForceDefinitions},
    {"CEFR", RK::kDefinition, kElementForceDefinitions},
    {"IRPA", RK::kPointAlternative, kAlternatives},
    {"ICOR", RK::kDefinition, kCoordinates},
    {"HIER", RK::kHierarchy, kHierarchyEntries},
};

// ---- The data types that name something --------------------------------------------

constexpr Field kElementReferences[] = {
    {"ELEM", 2, Layout::kWord, Empty::kNever},         {"MATE", 3, Layout::kWord, Empty::kByElement},
    {"SECT", 10, Layout::kPerNode, Empty::kByElement}, {"FIXA", 11, Layout::kPerNode, Empty::kAllowed},
    {"ECCE", 12, Layout::kPerNode, Empty::kAllowed},   {"TRAN", 13, Layout::kPerNode, Empty::kAllowed},
};
constexpr Field kElementNodes[] = {{"NODE", 6, Layout::kNodes, Empty::kNever}};
// One array serves several rows of kNaming, here BNLOAD, BNDISPL, BNTEMP, BNACCLO and BNLOAX. A
// change to the word or to the rule for an empty number changes it for each of them; a type that
// differs needs an array of its own.
constexpr Field kNodeWord6[] = {{"NODE", 6, Layout::kWord, Empty::kNever}};
constexpr Field kNodeWord3[] = {{"NODE", 3, Layout::kWord, Empty::kNever}};
constexpr Field kNodeWord2[] = {{"NODE", 2, Layout::kWord, Empty::kNever}};
constexpr Field kElementWord6[] = {{"ELEM", 6, Layout::kWord, Empty::kNever}};
constexpr Field kElementWord3[] = {{"ELEM", 3, Layout::kWord, Empty::kNever}};
constexpr Field kNodalResults[] = {
    {"IRES", 2, Layout::kWord, Empty::kNever},
    {"NODE", 3, Layout::kWord, Empty::kNever},
    {"CDVA", 4, Layout::kWord, Empty::kNever},
};
constexpr Field kReactions[] = {
    {"IRES", 2, Layout::kWord, Empty::kNever},
    {"NODE", 3, Layout::kWord, Empty::kNever},
    {"CDVA", 4, Layout::kWord, Empty::kNever},
    {"BCON", 5, Layout::kWord, Empty::kAllowed},
};
// Only the code and the word are given here and in the next three arrays, so layout and empty rule
// are whatever Field has as its defaults. The arrays differ in the definition that word 5 names,
// which must belong to the same kind of result as the record.
constexpr Field kStresses[] = {{"IRES", 2}, {"ELEM", 3}, {"CSTR", 5}};
constexpr Field kStrains[] = {{"IRES", 2}, {"ELEM", 3}, {"CSTN", 5}};
constexpr Field kForces[] = {{"IRES", 2}, {"ELEM", 3}, {"CFOR", 5}};
constexpr Field kElementForces[] = {{"IRES", 2}, {"ELEM", 3}, {"CEFR", 5}};
constexpr Field kPoints[] = {{"ELEM", 3, Layout::kWord, Empty::kNever}, {"ICOR", 4, Layout::kWord, Empty::kAllowed}};
constexpr Field kNodeWords2And3[] = {{"NODE", 2, Layout::kWord, Empty::kNever}, {"NODE", 3, Layout::kWord, Empty::kNever}};
constexpr Field kElementWord2[] = {{"ELEM", 2, Layout::kWord, Empty::kNever}};
// Both fields begin at word 6 with the same layout, so the last value, 1 or 2, is all that tells
// the node reading of a set from the element reading.
constexpr Field kSetMembers[] = {{"NODE", 6, Layout::kMembers, Empty::kAllowed, 1},
                                 {"ELEM", 6, Layout::kMembers, Empty::kAllowed, 2}};
constexpr Field kBasicCases[] = {{"IRES", 5, Layout::kContributions, Empty::kNever}};
constexpr Field kFatigue[] = {{"IRES", 2, Layout::kWord, Empty::kNever}, {"ELEM", 3, Layout::kWord, Empty::kNever}};
constexpr Field kSeries[] = {{"IRES", 3, Layout::kWord, Empty::kAllowed}};

using AK = AccountKind;
// The second value is the word that identifies the naming record in a message: find_namers reads
// it as the key. GELREF1 uses word 2 but GELMNT1 word 3. Where a definition word is given (4 or 5
// on the RV rows), find_namers also keeps word 3, because the result case in word 2 alone does not
// tell which node or element the record is for. HIERARCH has no fields: its entries, counted in
// word 8 and listed from word 9, are read by hierarchy_under.
constexpr Naming kNaming[] = {
    {"GELREF1", 2, AK::kElements, kElementReferences},
    {"GELMNT1", 3, AK::kElements, kElementNodes},
    {"BNLOAD", 2, AK::kLoads, kNodeWord6},
    {"BNDISPL", 2, AK::kLoads, kNodeWord6},
    {"BNTEMP", 2, AK::kLoads, kNodeWord6},
    {"BNACCLO", 2, AK::kLoads, kNodeWord6},
    {"BNLOAX", 2, AK::kLoads, kNodeWord6},
    {"BNWALO", 2, AK::kLoads, kNodeWord3},
    {"BNBCD", 2, AK::kLoads, kNodeWord2},
    {"BNMASS", 2, AK::kProperties, kNodeWord2},
    {"BNDOF", 2, AK::kNodes, kNodeWord2},
    {"BQDP", 2, AK::kLoads, kNodeWord2},
    {"BLDEP", 2, AK::kLoads, kNodeWord2},
    {"BNIEQ", 2, AK::kLoads, kNodeWords2And3},
    {"GELMNT2", 2, AK::kElements, kElementWord2},
    {"BEMASS1", 3, AK::kProperties, kElementWord3},
    {"BEDRAG1", 3, AK::kProperties, kElementWord3},
    {"GSETMEMB", 2, AK::kSets, kSetMembers},
    {"BEUSLO", 2, AK::kLoads, kElementWord6},
    {"BEUVLO", 2, AK::kLoads, kElementWord6},
    {"BELLO2", 2, AK::kLoads, kElementWord6},
    {"BELOAD1", 2, AK::kLoads, kElementWord6},
    {"BEISTE", 2, AK::kLoads, kElementWord6},
    {"BELLAX", 2, AK::kLoads, kElementWord6},
    {"BNINCO", 2, AK::kLoads, kElementWord6},
    {"BEWALO1", 2, AK::kLoads, kElementWord3},
    {"BSELL", 2, AK::kLoads, kElementWord3},
    {"RVNODDIS", 2, AK::kCards, kNodalResults, 4, false},
    {"RVNODVEL", 2, AK::kCards, kNodalResults, 4, false},
    {"RVNODACC", 2, AK::kCards, kNodalResults, 4, false},
    {"RVNODREA", 2, AK::kCards, kReactions, 4, false},
    {"RVSTRESS", 2, AK::kCards, kStresses, 5, true},
    {"RVSTRAIN", 2, AK::kCards, kStrains, 5, true},
    {"RVFORCES", 2, AK::kCards, kForces, 5, true},
    {"RVELNFOR", 2, AK::kCards, kElementForces, 5, true},
    {"RDPOINTS", 2, AK::kCards, kPoints},
    {"RVFATDAM", 2, AK::kCards, kFatigue},
    {"RDSERIES", 2, AK::kCards, kSeries},
    {"RDRESCMB", 2, AK::kCards, kBasicCases},
    {"HIERARCH", 2, AK::kCards, {}},
};

}  // namespace

// The span views a constant table that lives as long as the program, so callers may keep it or
// pointers into it.
std::span<const Naming> naming_types() { return kNaming; }
std::span<const Target> targets() { return kTargets; }

// Gives a pointer into the constant table, to be kept but never freed, or null for a code that has
// no row.
const Target* target(std::string_view kind) {
    for (const Target& t : kTargets)
        if (t.kind == kind) return &t;
    return nullptr;
}

// Null means that the table has no row for the type, so callers must test for it. The whole name
// has to match; one padded with blanks needs trimming first.
const Naming* naming(std::string_view type) {
    for (const Naming& n : kNaming)
        if (n.type == type) return &n;
    return nullptr;
}

// Counts the points that have values. The caller alternative_points uses -1 for a record it could
// not get, so 0 here means a record that is there but has no such point.
int result_points(std::span<const float> w) {
    // Word 7: layers x 10000 + points x 100 + points across; from word 10
    // the entries, each -1 alone (a point of no values) or a number and
    // three words.
    const int code = word_number(w, 7);
    // For example 20304 gives 2 layers x 3 points x 4 across = 24 entries. The first factor is
    // widened so that the whole product is formed in 64 bits. A zero or negative code gives no
    // positive product, and the loop does not run.
    const long long entries = static_cast<long long>(code / 10000) * ((code % 10000) / 100) * (code % 100);
    int with_values = 0;
    std::size_t at = 10;
    // The position counts words from 1, hence the <= against the size. A record that ends early
    // stops the walk, and the entries met so far are what is counted.
    for (long long e = 0; e < entries && at <= w.size(); ++e) {
        // An entry of no values takes one word instead of four. Stepping by the wrong length would
        // make the next entry's number be read from the middle of this one.
        if (word_number(w, static_cast<int>(at)) == -1) {
            at += 1;
            continue;
        }
        ++with_values;
        at += 4;
    }
    return with_values;
}

// The text lines of a text record (TEXT, DATE or a text description): each
// line a word of its characters x 256 + its words (this one included), the
// lines one after another from word 6 (TEXT, DATE) or 5 (a description),
// as many as the record counts (word 4; a description's words 3 and 4 for
// its name and its text lines, each as lines x 100 + characters), ending
// within the record. A record cut and taken up again in the middle of a
// line does not hold.
bool text_lines_hold(std::string_view type, std::span<const float> w) {
    const bool plain = type == "TEXT" || type == "DATE";
    // The smaller of the length the record states and the words actually handed over is the bound
    // of the walk, so a record that states more than it has is not read past its end.
    const int nw = std::min(word_number(w, 1), static_cast<int>(w.size()));
    // In a description, word 3 = 108 and word 4 = 272 give 1 + 2 = 3 lines; the characters in the
    // last two digits play no part in the count.
    const int lines = plain ? word_number(w, 4) : word_number(w, 3) / 100 + word_number(w, 4) / 100;
    if (lines < 0) return false;
    int at = plain ? 6 : 5;
    for (int k = 0; k < lines; ++k) {
        if (at > nw) return false;
        // The line's head is an integer stored as a bit pattern in a float word, so its bits are
        // taken as they are. Converting the float's value, as for the counts above, would give
        // another number.
        const std::int32_t head = std::bit_cast<std::int32_t>(w[static_cast<std::size_t>(at - 1)]);
        const int words = head % 256, chars = head / 256;
        // A head of 2564 means 10 characters in 4 words: the 3 words after the head have room for
        // 12, so it holds, and at position 6 the line needs a record of at least 9 words. A word
        // count of 0 has to be refused, since the position would not move on, and a negative head
        // would make quotient and remainder meaningless.
        if (head < 0 || words < 1 || chars > 4 * (words - 1) || at + words - 1 > nw) return false;
        at += words;
    }
    return true;
}

// The letter u is left out of the vowels on purpose, which gives "a unit vector" beside "an
// element".
std::string a_name(std::string_view name) {
    // ("a unit vector": a vowel that sounds as a consonant.)
    const bool vowel = !name.empty() && std::string_view("aeio").find(name[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(name);
}

}  // namespace refs

// ---- The ledger of another program's output ---------------------------------------

namespace {

// A reference problem is entered under the item that names, not the one named: a load that names a
// missing node counts with the loads. Kinds with no account of their own, such as eccentricities,
// go to kCards.
AccountKind account_of(ReferenceKind from) {
    switch (from) {
    case ReferenceKind::kNode: return AccountKind::kNodes;
    case ReferenceKind::kElement: return AccountKind::kElements;
    case ReferenceKind::kMaterial: return AccountKind::kMaterials;
    case ReferenceKind::kSection: return AccountKind::kProperties;
    case ReferenceKind::kLoad: return AccountKind::kLoads;
    case ReferenceKind::kSet: return AccountKind::kSets;
    default: return AccountKind::kCards;
    }
}

// A number as the key of a set: those of 32 bits in the sets, any other
// in a list of its own.
bool fits_set(long long n) { return n >= 0 && n <= 0xFFFFFFFFLL; }

}  // namespace

// Numbers of one kind: in a set of bits, the few that do not fit one apart.
struct ReferenceLedger::Store {
    // The test in fits_set must come before every cast to 32 bits: 4294967296 would otherwise
    // become 0 and pass for another number. It goes to the list instead, as does -1.
    struct Numbers {
        refs::NumberSet set;
        std::set<long long> others;
        // True when the number was not there before; defined and refers both rest on this to tell
        // a first sight from a repeat.
        bool insert(long long n) { return fits_set(n) ? set.insert(static_cast<std::uint32_t>(n)) : others.insert(n).second; }
        bool contains(long long n) const {
            return fits_set(n) ? set.contains(static_cast<std::uint32_t>(n)) : others.count(n) != 0;
        }
        template <class F>
        void for_each(F&& f) const {
            set.for_each([&](std::uint32_t k) { f(static_cast<long long>(k)); });
            for (const long long n : others) f(n);
        }
    };
    // A reference channel: the naming kind, the kind named, the class it
    // needs, whether 0 is allowed.
    struct Channel {
        // Each different combination of the four members is a channel of its own, so one number
        // named by loads and by elements is counted and reported separately for each.
        ReferenceKind from;
        ReferenceKind kind;
        std::uint16_t need;
        bool empty_allowed;
        // Gives the map its order, member by member as declared, and so the order in which
        // channels are reported. It also supplies the == with which refers recognises the channel
        // used last.
        auto operator<=>(const Channel&) const = default;
    };
    // The first naming item of a number and how many items named it.
    struct First {
        // The item that goes into the message, while count takes in the later items too. If
        // elements 5 and 6 both name the missing material 9, this holds 5 with a count of 2.
        long long from = 0;
        long long count = 0;
    };
    struct Named {
        Numbers numbers;
        // Of each number that was not defined when it was named (one defined
        // later is let go), or that must be of a class.
        std::unordered_map<long long, First> first;
    };
    // Index 0 is taken from the start, so that a class id of 0 can stand for no class.
    std::vector<std::string> classes{std::string()};
    std::map<ReferenceKind, Numbers> defined;
    std::map<std::pair<ReferenceKind, long long>, std::uint16_t> classed;  // defined with a class
    // One entry for each repeat, so a node written three times appears here twice.
    std::vector<std::pair<ReferenceKind, long long>> duplicates;
    std::vector<std::pair<ReferenceKind, long long>> out_of_range;
    // A map's entries stay where they are as others are added, and none is erased, which is what
    // lets last and last_named point into it.
    std::map<Channel, Named> named;
    // First naming items kept of numbers not yet defined, by kind.
    std::map<ReferenceKind, long long> waiting;
    // The channel named last, found again without a look-up.
    const Channel* last = nullptr;
    Named* last_named = nullptr;
};

// Store is complete only in this source file, so the members that create, destroy or move it have
// to be defined here. After a move the source has no Store; it may only be destroyed or assigned
// to.
ReferenceLedger::ReferenceLedger() : s_(std::make_unique<Store>()) {}
ReferenceLedger::~ReferenceLedger() = default;
ReferenceLedger::ReferenceLedger(ReferenceLedger&&) noexcept = default;
ReferenceLedger& ReferenceLedger::operator=(ReferenceLedger&&) noexcept = default;

// Definitions and needs draw their ids from the same list, so equal class names get equal ids
// whichever came first, and problems can compare the ids alone. The first class seen gets 1, the
// next 2. Once the list is full a new class gets 0 and is treated as none.
std::uint16_t ReferenceLedger::class_id(std::string_view cls) {
    if (cls.empty()) return 0;
    std::vector<std::string>& classes = s_->classes;
    for (std::size_t k = 1; k < classes.size(); ++k)
        if (classes[k] == cls) return static_cast<std::uint16_t>(k);
    if (classes.size() >= 0xFFFF) return 0;
    classes.emplace_back(cls);
    return static_cast<std::uint16_t>(classes.size() - 1);
}

// Notes that an item was written. Definitions are never taken back, and refers relies on that when
// it keeps nothing for a number already defined.
void ReferenceLedger::defined(ReferenceKind kind, long long number, std::string_view cls) {
    Store& s = *s_;
    const bool numbered = kind == ReferenceKind::kElement || kind == ReferenceKind::kNode;
    // Only nodes and elements are held to this range and to being written once. Node 0 or 16777217
    // is noted as out of range and not entered as defined, so references to it are reported as
    // well.
    if (numbered && (!record_number_fits(number) || number < 1)) {
        s.out_of_range.push_back({kind, number});
        return;
    }
    const bool fresh = s.defined[kind].insert(number);
    if (!fresh && numbered) s.duplicates.push_back({kind, number});
    // The first class given for a number stays; a later definition under another class does not
    // replace it.
    if (const std::uint16_t c = class_id(cls); c != 0) s.classed.try_emplace({kind, number}, c);
    // A naming item kept while the number was not defined is let go.
    const auto w = s.waiting.find(kind);
    // On a repeat the kept items were already let go the first time, and with none waiting there
    // is nothing to find. Either way the walk over all channels is spared for each item written.
    if (!fresh || w == s.waiting.end() || w->second == 0) return;
    // Channels that need a class keep their items, because the class is judged only at the end and
    // the message must still name the item. For the others, waiting goes down with each item
    // erased and so stays equal to the number kept. If load 7 named node 12 early, writing node 12
    // takes the count from 1 to 0.
    for (auto& [c, n] : s.named)
        if (c.kind == kind && c.need == 0 && n.first.erase(number) != 0) --w->second;
}

// Notes that one item names another. The number is entered in its channel even when it is 0 and
// that is allowed; problems passes over it later.
void ReferenceLedger::refers(ReferenceKind from, long long from_number, ReferenceKind kind, long long number,
                             std::string_view need, bool empty_allowed) {
    Store& s = *s_;
    const Store::Channel c{from, kind, class_id(need), empty_allowed};
    // Output tends to repeat one kind of reference many times in a row, and the comparison with
    // the last channel saves a map look-up on each. Both pointers must be set together.
    if (s.last == nullptr || !(*s.last == c)) {
        const auto it = s.named.try_emplace(c).first;
        s.last = &it->first;
        s.last_named = &it->second;
    }
    Store::Named& n = *s.last_named;
    // A repeat with no kept item was already defined when first named or has been defined since,
    // and needs no class, so it can cause no problem and goes uncounted.
    if (!n.numbers.insert(number)) {
        // Named again: counted where its first naming item is kept.
        if (!n.first.empty())
            if (const auto f = n.first.find(number); f != n.first.end()) ++f->second.count;
        return;
    }
    // The naming item is kept for a message: where the number is not
    // defined (yet), or its class is to be held against the need.
    if (c.need != 0) {
        n.first.emplace(number, Store::First{from_number, 1});
        return;
    }
    // With no class needed, a number already defined is settled for good and no item has to be
    // kept, which keeps the list small when definitions are written first.
    const auto d = s.defined.find(kind);
    if (d != s.defined.end() && d->second.contains(number)) return;
    n.first.emplace(number, Store::First{from_number, 1});
    ++s.waiting[kind];
}

// Works the list out afresh from the Store and changes nothing, so it can be asked for again after
// more has been written. Repeats come first, then numbers out of range, then the references
// channel by channel.
std::vector<ReferenceProblem> ReferenceLedger::problems() const {
    const Store& s = *s_;
    std::vector<ReferenceProblem> out;
    const auto name = [](ReferenceKind k) { return std::string(reference_kind_name(k)); };
    for (const auto& [kind, number] : s.duplicates)
        out.push_back({account_of(kind), name(kind) + " numbers", "is written twice under one number",
                       name(kind) + " " + std::to_string(number) + " is written twice"});
    for (const auto& [kind, number] : s.out_of_range)
        out.push_back({account_of(kind), name(kind) + " numbers", "has a number a 4-byte real does not hold exactly",
                       name(kind) + " " + std::to_string(number) + " lies outside 1 to " +
                           std::to_string(kLargestExactRecordNumber)});
    for (const auto& entry : s.named) {
        const auto& c = entry.first;  // plain names, not bindings: lambdas capture them
        const auto& n = entry.second;
        const auto d = s.defined.find(c.kind);
        const std::string label = name(c.kind) + " references";
        const auto what = [&](long long number) {
            const auto f = n.first.find(number);
            return (f != n.first.end() ? name(c.from) + " " + std::to_string(f->second.from)
                                       : "an item of kind " + name(c.from)) +
                   " names " + name(c.kind) + " " + std::to_string(number);
        };
        // The items that named it (each a problem of its own in the account).
        const auto items = [&](long long number) {
            const auto f = n.first.find(number);
            return f != n.first.end() ? f->second.count : 1LL;
        };
        // Each number gives at most one problem in a channel, however many items named it; their
        // number goes along as its count.
        n.numbers.for_each([&](long long number) {
            if (number == 0 && c.empty_allowed) return;
            // Absence is tested before class: a number that was never written has no class to
            // compare, and the return keeps it from being reported a second time as not fitting.
            if (d == s.defined.end() || !d->second.contains(number)) {
                out.push_back({account_of(c.from), label,
                               "names " + refs::a_name(reference_kind_name(c.kind)) + " that was not written", what(number),
                               items(number)});
                return;
            }
            if (c.need == 0) return;
            const auto k = s.classed.find({c.kind, number});
            // A number defined without a class gets 0 here, which differs from every need that
            // reaches this point, so it is reported as not fitting.
            const std::uint16_t got = k == s.classed.end() ? 0 : k->second;
            if (got != c.need)
                out.push_back({account_of(c.from), label,
                               "names " + refs::a_name(reference_kind_name(c.kind)) + " that does not fit it",
                               what(number) + " (" + s.classes[got] + " where " + s.classes[c.need] + " is needed)",
                               items(number)});
        });
    }
    return out;
}

// Call it once, after the last item is written: a number still to be defined would be reported as
// missing, and a second call hands the same problems to the census again.
void ReferenceLedger::settle(OutputCensus& census) const {
    for (const ReferenceProblem& p : problems()) census.unresolved(p.account, p.label, p.reason, p.what, p.count);
}

}  // namespace brx
