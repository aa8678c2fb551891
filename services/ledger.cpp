// The ledger's books (services/internal/refcheck.h): sets of numbers, what
// a record counts, defines and names as it is put or taken back, and the
// settling of a book against what the data at hand define.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "resultdata/toolkit.h"
#include "services/internal/refcheck.h"
#include "services/services.h"

namespace brx::refs {

// ---- Sets of numbers -------------------------------------------------------------------

NumberSet::Block* NumberSet::find(std::uint32_t high) {
    // Runs the const search and casts the result back. The block belongs to a set that is not
    // const here, so writing through the pointer is allowed.
    return const_cast<Block*>(static_cast<const NumberSet*>(this)->find(high));
}

// Blocks lie in ascending order of their upper 16 bits. The block found last is tried first: last_
// is only a hint, checked against the size and the block's own number, so an outdated value costs
// a search and gives no wrong block. The pointer returned holds until a block is inserted or
// erased.
const NumberSet::Block* NumberSet::find(std::uint32_t high) const {
    if (last_ < blocks_.size() && blocks_[last_].high == high) return &blocks_[last_];
    const auto it = std::lower_bound(blocks_.begin(), blocks_.end(), high,
                                     [](const Block& b, std::uint32_t h) { return b.high < h; });
    if (it == blocks_.end() || it->high != high) return nullptr;
    last_ = static_cast<std::size_t>(it - blocks_.begin());
    return &*it;
}

namespace {
// A block's list turned into its bits.
void to_bits(std::vector<std::uint16_t>& low, std::vector<std::uint64_t>& bits) {
    // 1024 words of 64 bits give one bit for each of the 65536 lower halves. A lower half of 130
    // goes to word 130 >> 6 = 2, bit 130 & 63 = 2.
    bits.assign(1024, 0);
    for (const std::uint16_t l : low) bits[l >> 6] |= 1ULL << (l & 63);
    // A block holds its numbers either as a list or as bits. Non-empty bits mark the second form,
    // so the list must be emptied and its memory given back.
    low.clear();
    low.shrink_to_fit();
}
}  // namespace

// Puts N in and returns true when it was not there before; callers use that answer to tell first
// meetings from repeats. The upper 16 bits choose the block and the lower 16 the place in it:
// 70000 lies in block 1 at 4464.
bool NumberSet::insert_found(std::uint32_t n) {
    const std::uint32_t high = n >> 16;
    const auto low = static_cast<std::uint16_t>(n & 0xFFFF);
    Block* b = find(high);
    if (b == nullptr) {
        const auto it = std::lower_bound(blocks_.begin(), blocks_.end(), high,
                                         [](const Block& x, std::uint32_t h) { return x.high < h; });
        // Inserting can move the other blocks, so both the pointer and the hint are taken from the
        // new position.
        const auto at = blocks_.insert(it, Block{high, 0, {}, {}});
        last_ = static_cast<std::size_t>(at - blocks_.begin());
        b = &*at;
    }
    if (!b->bits.empty()) {
        std::uint64_t& w = b->bits[low >> 6];
        const std::uint64_t m = 1ULL << (low & 63);
        if ((w & m) != 0) return false;
        w |= m;
    } else {
        // Numbers that arrive in ascending order are appended without a search. Others go to their
        // sorted place, as binary_search and set_union elsewhere need the list in order.
        if (b->low.empty() || low > b->low.back()) {
            b->low.push_back(low);
        } else {
            const auto it = std::lower_bound(b->low.begin(), b->low.end(), low);
            if (it != b->low.end() && *it == low) return false;
            b->low.insert(it, low);
        }
        // Past kListMost entries the list is turned into bits. Erasing does not turn it back.
        if (b->low.size() > kListMost) to_bits(b->low, b->bits);
    }
    // Reached only for a number that was not held, as both forms return before this on a repeat.
    // The block's count and the set's size therefore stay in step.
    ++b->count;
    ++size_;
    return true;
}

bool NumberSet::contains_found(std::uint32_t n) const {
    const Block* b = find(n >> 16);
    if (b == nullptr) return false;
    const auto low = static_cast<std::uint16_t>(n & 0xFFFF);
    if (!b->bits.empty()) return (b->bits[low >> 6] & (1ULL << (low & 63))) != 0;
    return std::binary_search(b->low.begin(), b->low.end(), low);
}

// Takes N out and returns false, with nothing changed, when it was not held.
bool NumberSet::erase(std::uint32_t n) {
    Block* b = find(n >> 16);
    if (b == nullptr) return false;
    const auto low = static_cast<std::uint16_t>(n & 0xFFFF);
    if (!b->bits.empty()) {
        std::uint64_t& w = b->bits[low >> 6];
        const std::uint64_t m = 1ULL << (low & 63);
        if ((w & m) == 0) return false;
        w &= ~m;
    } else {
        const auto it = std::lower_bound(b->low.begin(), b->low.end(), low);
        if (it == b->low.end() || *it != low) return false;
        b->low.erase(it);
    }
    --size_;
    // A block that loses its last number is removed, so an erase leaves no empty block behind. The
    // blocks after it move down by one, which is why the hint goes back to the first.
    if (--b->count == 0) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b - blocks_.data()));
        last_ = 0;
    }
    return true;
}

void NumberSet::merge(const NumberSet& other) {
    if (other.empty()) return;
    if (empty()) {
        *this = other;
        return;
    }
    // Joins block by block. A block found only in the other set is copied in at its sorted place;
    // one found in both is united in whichever form the two blocks need.
    for (const Block& o : other.blocks_) {
        Block* b = find(o.high);
        if (b == nullptr) {
            const auto it = std::lower_bound(blocks_.begin(), blocks_.end(), o.high,
                                             [](const Block& x, std::uint32_t h) { return x.high < h; });
            blocks_.insert(it, o);
            last_ = 0;
            size_ += o.count;
            continue;
        }
        // The old count leaves the size here and the new one is added after the union. Blocks of 5
        // and 3 numbers that share 2 give 6, so the size changes by -5 and +6.
        size_ -= b->count;
        // Two lists stay a list: set_union relies on both being sorted and keeps a number found in
        // both once. The result may be long enough to become bits.
        if (b->bits.empty() && o.bits.empty()) {
            std::vector<std::uint16_t> both;
            both.reserve(b->low.size() + o.low.size());
            std::set_union(b->low.begin(), b->low.end(), o.low.begin(), o.low.end(), std::back_inserter(both));
            b->low = std::move(both);
            b->count = static_cast<std::uint32_t>(b->low.size());
            if (b->low.size() > kListMost) to_bits(b->low, b->bits);
        } else {
            // As soon as one side is bits the result is bits, so a list on this side is turned
            // first and the other side is then laid over it.
            if (b->bits.empty()) to_bits(b->low, b->bits);
            if (o.bits.empty())
                for (const std::uint16_t l : o.low) b->bits[l >> 6] |= 1ULL << (l & 63);
            else
                for (std::size_t k = 0; k < b->bits.size(); ++k) b->bits[k] |= o.bits[k];
            // The overlap of the two blocks is not known beforehand, so the bits are counted anew.
            std::uint32_t c = 0;
            for (const std::uint64_t w : b->bits) c += static_cast<std::uint32_t>(__builtin_popcountll(w));
            b->count = c;
        }
        size_ += b->count;
    }
}

// ---- What an element of a family may name -------------------------------------------

int nodes_of(int type) {
    int n = 0, st = 0;
    // A failed look-up of the type gives 0 nodes.
    ELTNOD(type, n, st);
    return st == 0 ? n : 0;
}

namespace {

// What one element family accepts. fit_of() fills it and the settling of a book reads it:
// material_needed decides whether material number 0 is a problem, section_allowed whether a
// section may be named at all.
struct Fit {
    bool material_needed;
    std::array<std::string_view, 2> materials;  // classes; both empty: any
    bool section_allowed;
    std::array<std::string_view, 2> sections;
};

// By the element's family (resultdata/elemtypes.h); families not listed
// (others, contact elements, an element type not known) may name anything.
Fit fit_of(int family) {
    switch (family) {
    case 1:   // membranes
    case 2:   // shells
    case 7:   // axisymmetric elements
        return {true, {kStructure, {}}, true, {kPlate, kOtherSection}};
    case 3:   // sandwich shells
    case 13:  // composite shells: the layers may carry the materials
        // No material is demanded here, but one that is named must still be of class kStructure.
        return {false, {kStructure, {}}, true, {kPlate, kOtherSection}};
    case 4:   // transition solids
    case 5:   // solids
        // With section_allowed false, a solid that names an existing section is reported as not
        // fitting, whatever the section's class.
        return {true, {kStructure, {}}, false, {}};
    case 8:  // trusses
    case 9:  // beams
        return {true, {kStructure, {}}, true, {kBeam, kOtherSection}};
    case 10: return {false, {kMass, {}}, true, {}};
    case 11: return {false, {kSpring, {}}, true, {}};
    case 12: return {false, {kDamper, {}}, true, {}};
    case 14: return {false, {kMatrix, {}}, true, {}};
    default: return {false, {}, true, {}};
    }
}

bool class_fits(const std::array<std::string_view, 2>& allowed, std::string_view cls) {
    if (allowed[0].empty() && allowed[1].empty()) return true;
    return cls == allowed[0] || cls == allowed[1];
}

// Gives -1 for a negative type and for one the look-up rejects. fit_of() sends -1 to its default,
// so an element of unknown type may name anything.
int family_of(int type) {
    if (type < 0) return -1;
    int fam = 0, st = 0;
    ELTFAM(type, fam, st);
    return st == 0 ? fam : -1;
}

std::string text(long long n) { return std::to_string(n); }
std::string label_of(const Target& t) { return std::string(reference_kind_name(t.reference)) + " references"; }
std::string not_there(const Target& t) { return "names " + a_name(reference_kind_name(t.reference)) + " that is not there"; }
std::string none_named(const Target& t) {
    return "names no " + std::string(reference_kind_name(t.reference)) + " where its element needs one";
}
std::string not_fitting(const Target& t) {
    return "names " + a_name(reference_kind_name(t.reference)) + " that does not fit its element";
}

// Whether the data group NAME holds text records (record type 4).
bool text_type(std::string_view name) {
    const int at = data_group_position(name);
    if (at < 1) return false;
    // The position counts from 1, hence the step back. The record type is the tens digit of the
    // code: 1042 % 100 = 42, and 42 / 10 = 4.
    return (data_group_name_table()[static_cast<std::size_t>(at - 1)].code % 100) / 10 == 4;
}

// Puts the target in the upper 32 bits and the number in the lower, so that one number under two
// targets gives two keys.
std::uint64_t namer_key(std::size_t target, int number) { return (static_cast<std::uint64_t>(target) << 32) | key_of(number); }

constexpr int kRuleWords = 1025;  // the words a census rule sees of a record

}  // namespace

// A vector of pointers in front of the channels map, with eight places for each naming type: type
// 2, field 3 is place 19. Field indices must stay below 8, or field 8 of type 2 would share place
// 24 with field 0 of type 3. The pointers stay good as the map grows, since std::map does not move
// its entries.
Book::Channel& Book::channel_found(int type, int field) {
    const auto k = static_cast<std::size_t>(type) * 8 + static_cast<std::size_t>(field);
    if (channel_at.size() <= k) channel_at.resize(std::max(k + 1, naming_types().size() * 8), nullptr);
    if (channel_at[k] == nullptr) channel_at[k] = &channels[{type, field}];
    return *channel_at[k];
}

// The same arrangement for the sets of defined numbers, with the flat definer number as the place.
// The first call makes room for 32 places a target at once; a greater number makes the vector grow
// further.
NumberSet& Book::defined_set(int flat) {
    const auto k = static_cast<std::size_t>(flat);
    if (defined_at.size() <= k) defined_at.resize(std::max(k + 1, targets().size() * 32), nullptr);
    if (defined_at[k] == nullptr) defined_at[k] = &defined[flat];
    return *defined_at[k];
}

// Drops every remembered pointer into the book's maps, including those kept inside channels and
// own. Nothing counted is lost; the next record finds its entries again. A new remembered pointer
// in the book belongs in this list as well.
void Book::forget_look_ups() {
    channel_at.clear();
    defined_at.clear();
    last_fit = {};
    last_members = nullptr;
    last_point_set = nullptr;
    last_types = nullptr;
    for (auto& [key, c] : channels) c.last_count = nullptr;
    for (auto& keys : own) keys.last = nullptr;
}

// Tells whether the book holds anything, which merge() uses to decide if it may be replaced whole.
// Look-up pointers are left out. A counts vector that was sized counts as content even if its
// numbers are all 0. A new kind of content must be added here, or merge() could overwrite it.
bool Book::empty() const {
    return counts.empty() && distinct.empty() && own.empty() && defined.empty() && defined_counts.empty() &&
           element_types.empty() && element_numbers.empty() && case_flags.empty() && codes.empty() &&
           points.empty() && hierarchy.empty() && channels.empty() && fits.empty() && unplaced_fits.empty() &&
           groups.empty() && met.empty();
}

// ---- The roles of data types ---------------------------------------------------------

void Ledger::count_by(CensusRules rules) {
    // The roles stay by their ids (books index their records by them); the
    // census rules of each are found anew.
    rules_ = rules;
    for (Role& r : roles_) attach_rules(r);
}

// Links a role to the census rules of its data type by their index in rules_. The indices hold for
// that table alone, so they are cleared and found again when the rules change.
void Ledger::attach_rules(Role& r) const {
    r.rules.clear();
    for (std::size_t k = 0; k < rules_.size(); ++k)
        if (rules_[k].data_type == r.name) {
            r.rules.push_back(static_cast<int>(k));
            // A rule that looks into the record needs its words kept; one that counts records
            // needs none. The number is only raised here, so a role keeps its larger value after
            // the rules are replaced.
            if (rules_[k].items != nullptr || rules_[k].distinct > 0) r.keep = std::max(r.keep, kRuleWords);
        }
    // record() returns at once for a type that is not watched. A role with a new kind of work to
    // do must be counted in here.
    r.watched = r.naming >= 0 || !r.definers.empty() || !r.rules.empty() || r.text;
}

const Role& Ledger::role(std::string_view type) {
    // A name of more than 8 characters is no data type's: found each time.
    const std::uint64_t key = type.size() <= 8 ? name_key(type) : 0;
    // Sixteen places, chosen by the top four bits of the multiplied key. A place whose key differs
    // is overwritten after the full search. The places hold pointers to roles, so roles_ must keep
    // its elements where they are as it grows.
    auto& recent = recent_roles_[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 60)];
    if (key != 0 && recent.first == key) return *recent.second;
    const Role& found = role_found(type);
    if (key != 0) recent = {key, &found};
    return found;
}

// Builds the role of a data type the first time it is asked for and returns the stored one
// afterwards. Here the tables of names and targets are searched once, so that a record later needs
// no comparing of names.
const Role& Ledger::role_found(std::string_view type) {
    const auto found = role_ids_.find(type);
    if (found != role_ids_.end()) return roles_[static_cast<std::size_t>(found->second)];
    Role r;
    r.name.assign(type);
    // The id is the role's index in roles_, taken before the role is appended. Roles must not be
    // removed or reordered, as role_ids_ holds these indices.
    r.id = static_cast<int>(roles_.size());
    const std::span<const Naming> names = naming_types();
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k].type == type) {
            r.naming = static_cast<int>(k);
            r.naming_type = &names[k];
        }
    const std::span<const Target> ts = targets();
    // The highest word of a record that any later step reads, raised as each use is found.
    int keep = 0;
    for (std::size_t t = 0; t < ts.size(); ++t)
        for (std::size_t d = 0; d < ts[t].definers.size(); ++d)
            if (ts[t].definers[d].type == type) {
                // One data type may define several targets, so each match is kept and define()
                // goes through them all.
                r.definers.push_back(flat_definer(t, d));
                keep = std::max(keep, ts[t].definers[d].word);
            }
    r.text = text_type(type);
    if (r.text || type == "GELMNT1" || type == "GELREF1" || type == "RDPOINTS" || type == "HIERARCH")
        keep = kMostWords;
    // define() reads the flag of a result case from word 6.
    if (type == "RDRESREF") keep = std::max(keep, 6);
    // Word 3 is what define() stores as the codes of a definition.
    if (type.starts_with("RD")) keep = std::max(keep, 3);
    if (r.naming >= 0) {
        const Naming& n = names[static_cast<std::size_t>(r.naming)];
        // Records with a definition word also go to count_values(), which reads words 2 to 4;
        // keeping 5 covers these even when the definition word lies earlier.
        keep = std::max({keep, n.key_word, n.definition_word, n.definition_word > 0 ? 5 : 0});
        // A field that is not a single word may run through a list along the record, so the full
        // length is kept.
        for (const Field& f : n.fields) keep = f.layout == Layout::kWord ? std::max(keep, f.word) : kMostWords;
    }
    r.keep = keep;
    attach_rules(r);
    // One entry for each field in the same order, null where the field's kind has no target.
    // name() uses the field's index for both lists, so a null entry must not be dropped.
    if (r.naming >= 0)
        for (const Field& f : names[static_cast<std::size_t>(r.naming)].fields) r.field_targets.push_back(target(f.kind));
    r.special = type == "GELMNT1"    ? Special::kElements
                : type == "GELREF1"  ? Special::kElementReferences
                : type == "RDRESREF" ? Special::kCases
                : type == "RDPOINTS" ? Special::kPoints
                : type == "HIERARCH" ? Special::kHierarchy
                                     : Special::kNone;
    role_ids_.emplace(std::string(type), r.id);
    roles_.push_back(std::move(r));
    return roles_.back();
}

// ---- A record into a book ---------------------------------------------------------------

void Ledger::record(Book& b, const Role& r, Words w, long long length, int sign, bool census) {
    // SIGN is 1 for a record put in and -1 for one taken back, and counts change by it. The
    // definitions and names are followed whether or not the census is asked for.
    const std::string_view type = r.name;
    if (!r.watched) return;
    if (census && !r.rules.empty()) {
        // Counts and sets are indexed by rule, so they are sized to the present rules before the
        // first use.
        b.counts.resize(rules_.size(), 0);
        b.distinct.resize(rules_.size());
        const Words seen = w.first(std::min<std::size_t>(w.size(), kRuleWords));
        for (const int k : r.rules) {
            const CensusRule& rule = rules_[static_cast<std::size_t>(k)];
            const auto at = static_cast<std::size_t>(k);
            if (rule.items != nullptr)
                b.counts[at] += sign * rule.items(seen);
            else if (rule.distinct > 0) {
                // The rule's distinct value is an index into the words seen; a shorter record adds
                // nothing. A set does not know how many records gave a value, so a record taken
                // back leaves its value in.
                if (sign > 0 && static_cast<std::size_t>(rule.distinct) < seen.size())
                    b.distinct[at].insert(seen[static_cast<std::size_t>(rule.distinct)]);
            } else
                b.counts[at] += sign;
        }
    }
    // Checked only as the record is put in. The problem then stays in the book's list, also when
    // the record is taken back.
    if (r.text && text_lines_checked_ && sign > 0 && !text_lines_hold(type, w))
        b.met.push_back({AccountKind::kCards, "text records", "holds text lines that do not lie as it says",
                         std::string(type) + " " + text(word_number(w, 2)) + " holds text lines that do not lie as it says"});
    // Defining comes before naming, so a number that a record both defines and names is already
    // known when first_named() asks for it. The special work for elements, cases, points and
    // hierarchy lies in define() and is reached only for types that define some target.
    if (!r.definers.empty()) define(b, r, w, sign);
    if (r.naming >= 0) name(b, r, w, length, sign);
}

void Ledger::define(Book& b, const Role& r, Words w, int sign) {
    const std::span<const Target> ts = targets();
    // One set for each target, shared by all books of this ledger, where the sets in a book tell
    // what that book defines.
    if (defined_anywhere_.empty()) defined_anywhere_.resize(ts.size());
    for (const int flat : r.definers) {
        const auto [t, d] = definer_of(flat);
        const Target& target = ts[t];
        const Definer& definer = target.definers[d];
        const int n = word_number(w, definer.word);
        // A dense target records only that a number is there, so one record taken back removes it.
        // Other targets count the records of each number and drop it when the last one goes.
        if (target.dense) {
            if (sign > 0) {
                b.defined_set(flat).insert(key_of(n));
                // namers_ holds numbers named before any definition of them was met. The first
                // definition anywhere takes the number out. The insert must stay behind the test
                // of namers_kept_, as the set is filled for this purpose alone.
                if (namers_kept_ && defined_anywhere_[t].insert(key_of(n)) && !namers_.empty())
                    namers_.erase(namer_key(t, n));
            } else {
                b.defined_set(flat).erase(key_of(n));
            }
        } else {
            std::map<int, int>& counts = b.defined_counts[flat];
            // Dropping at 0 or below also covers a record taken back that this book did not put
            // in: 0 - 1 = -1 leaves no entry.
            if ((counts[n] += sign) <= 0) counts.erase(n);
        }
        if (target.reference == ReferenceKind::kDefinition) {
            if (sign > 0)
                b.codes[{flat, n}] = word_number(w, 3);
            else
                b.codes.erase({flat, n});
        }
    }
    if (r.special == Special::kElements) {
        // The element number of word 3 is what types are kept under; the one in word 2 is used for
        // the checks of range and of duplicates.
        const int element = word_number(w, 3), etype = word_number(w, 4), external = word_number(w, 2);
        if (sign > 0) {
            // Elements of one type often follow each other, so the set of the last type is
            // remembered and the map is searched only when the type changes.
            if (b.last_types == nullptr || b.last_type != etype) {
                b.last_type = etype;
                b.last_types = &b.element_types[etype];
            }
            b.last_types->insert(key_of(element));
            // The ledger keeps the types of elements of all its books as well:
            // known_element_type() needs them for references that go into another book than the
            // element did.
            if (typed_last_ == nullptr || typed_last_type_ != etype) {
                typed_last_type_ = etype;
                typed_last_ = &element_types_[etype];
            }
            typed_last_->insert(key_of(element));
            // A number out of range is reported and not entered, so it is not also reported as a
            // duplicate. Duplicates across two books come to light in merge().
            if (!record_number_fits(external) || external < 1)
                b.met.push_back({AccountKind::kElements, "element numbers", "has a number a 4-byte real does not hold exactly",
                                 "element " + text(external) + " lies outside 1 to " + text(kLargestExactRecordNumber)});
            else if (!b.element_numbers.insert(key_of(external)))
                b.met.push_back({AccountKind::kElements, "element numbers", "is written twice under one number",
                                 "element " + text(external) + " is written twice"});
        } else {
            b.element_types[etype].erase(key_of(element));
            element_types_[etype].erase(key_of(element));
            b.element_numbers.erase(key_of(external));
        }
    } else if (r.special == Special::kCases) {
        const int c = word_number(w, 2);
        if (sign > 0) {
            b.case_flags[c] = word_number(w, 6);
            case_flags_[c] = word_number(w, 6);
            // count_values() remembers the kind of the last case. Without this reset it would go
            // on using the flag from before this record.
            last_case_ = INT_MIN;
        } else {
            b.case_flags.erase(c);
            case_flags_.erase(c);
            last_case_ = INT_MIN;
        }
    } else if (r.special == Special::kPoints) {
        // Elements are kept by alternative and then by their number of points, which is how
        // settle() later looks for the points of one element.
        const std::pair<int, int> key{word_number(w, 2), result_points(w)};
        if (b.last_point_set == nullptr || b.last_points != key) {
            b.last_points = key;
            b.last_point_set = &b.points[key.first][key.second];
        }
        NumberSet& elements = *b.last_point_set;
        if (sign > 0)
            elements.insert(key_of(word_number(w, 3)));
        else
            elements.erase(key_of(word_number(w, 3)));
    } else if (r.special == Special::kHierarchy) {
        const int h = word_number(w, 2);
        if (sign < 0) {
            b.hierarchy.erase(h);
            return;
        }
        // The list starts at word 9, so a record of 11 words has room for three entries: a count
        // of 5 in word 8 is cut to 3, and a negative one to 0.
        const int nsub = std::clamp(word_number(w, 8), 0, std::max(static_cast<int>(w.size()) - 8, 0));
        std::vector<int>& under = b.hierarchy[h];
        // A record put again for the same entry replaces its list and does not add to it.
        under.clear();
        for (int k = 0; k < nsub; ++k) under.push_back(word_number(w, 9 + k));
    }
}

// Returns INT_MIN for an element whose type has not been met in this ledger yet. The last type is
// tried first, and a hit in the full search becomes the new last type.
int Ledger::known_element_type(int element) {
    if (typed_last_ != nullptr && typed_last_->contains(key_of(element))) return typed_last_type_;
    for (auto& [type, elements] : element_types_)
        if (elements.contains(key_of(element))) {
            typed_last_type_ = type;
            typed_last_ = &elements;
            return type;
        }
    return INT_MIN;
}

// Works by address, so T must be an element of targets() itself and not a copy of one.
int Ledger::target_index(const Target& t) const { return static_cast<int>(&t - targets().data()); }

// Remembers who named a number that nothing has defined so far. try_emplace leaves an existing
// entry alone, so the first record to name it is the one told of later.
void Ledger::first_named(std::size_t ti, int number, Namer namer) {
    if (!namers_kept_) return;
    if (defined_anywhere_.empty()) defined_anywhere_.resize(targets().size());
    if (!defined_anywhere_[ti].contains(key_of(number))) namers_.try_emplace(namer_key(ti, number), namer);
}

// Enters one reference in its channel, or takes it back. Dense targets get a set; the others a
// count with the first record that named the number.
void Ledger::refer(Book& b, int type, int field, const Target& t, int number, Namer namer, int sign) {
    Book::Channel& c = b.channel(type, field);
    if (t.dense) {
        // A number named in a set of bits stays named (see the header).
        if (sign > 0 && c.dense.insert(key_of(number))) first_named(static_cast<std::size_t>(target_index(t)), number, namer);
        return;
    }
    if (sign > 0) {
        if (c.last_count == nullptr || c.last != number) {
            c.last = number;
            c.last_count = &c.counted[number];
        }
        Count& e = *c.last_count;
        // A count of 0 means a new entry. Later records raise the count and leave the first namer
        // as it is, even if that record is taken back while others remain.
        if (e.n == 0) e.first = namer;
        ++e.n;
        return;
    }
    const auto it = c.counted.find(number);
    // A number not named here is left alone. While other records still name it, the count alone
    // goes down.
    if (it == c.counted.end() || --it->second.n > 0) return;
    // The remembered pointer must be dropped before the entry it points to is erased, or the next
    // record naming this number would write through it.
    if (c.last_count == &it->second) c.last_count = nullptr;
    c.counted.erase(it);
}

void Ledger::name(Book& b, const Role& r, Words w, long long length, int sign) {
    const int type = r.naming;
    const Naming& n = *r.naming_type;
    if (r.special == Special::kElementReferences) {
        name_element(b, r, w, sign);
        return;
    }
    // The key word tells which record names something. Records with a definition word also give
    // word 3, the element or node, so that a problem can be told precisely.
    const Namer namer{type, word_number(w, n.key_word), n.definition_word > 0 ? word_number(w, 3) : 0};
    for (std::size_t fi = 0; fi < n.fields.size(); ++fi) {
        const Target* t = r.field_targets[fi];
        if (t == nullptr) continue;
        if (t->dense) {
            // Numbers named in a set of bits stay named: a record taken back
            // takes none of them back.
            if (sign < 0) continue;
            Book::Channel& c = b.channel(type, static_cast<int>(fi));
            const auto ti = static_cast<std::size_t>(target_index(*t));
            each_named(n, fi, w, [&](int number) {
                // The insert answers true for a number new to this channel, so repeats go no
                // further than the set.
                if (c.dense.insert(key_of(number))) first_named(ti, number, namer);
            });
            continue;
        }
        each_named(n, fi, w, [&](int number) { refer(b, type, static_cast<int>(fi), *t, number, namer, sign); });
    }
    // The number of values can be judged only with the definition, the case and the points, so the
    // record is put into a group now and checked in settle().
    if (n.definition_word > 0) count_values(b, n, type, w, length, sign);
}

// Takes the references of one element. Those that must fit the element's kind are counted by
// element type, so 100 elements of one type naming material 3 make one entry with a count of 100,
// checked once.
void Ledger::name_element(Book& b, const Role& r, Words w, int sign) {
    const int type = r.naming;
    const Naming& n = *r.naming_type;
    const int element = word_number(w, 2);
    const Namer namer{type, element, 0};
    const bool sized = word_number(w, 10) != 0;
    const int etype = known_element_type(element);
    // A number held against the element's kind when the book is settled.
    const auto fit = [&](std::size_t fi, const Target& t, int number) {
        // While the type is unknown the element's own number takes its place in the key, and the
        // entry goes to unplaced_fits. The sized mark is set only for material number 0, where
        // settle() needs it; set elsewhere it would split equal references into two entries.
        const Book::Fit key{etype != INT_MIN ? etype : element, static_cast<int>(fi), number,
                            number == 0 && t.reference == ReferenceKind::kMaterial && sized};
        std::map<Book::Fit, Count>& fits = etype != INT_MIN ? b.fits : b.unplaced_fits;
        // One remembered entry for each field. Fields that share a place through the remainder do
        // no harm, as the key holds the field too and a mismatch leads to the map.
        Book::LastFit& last = b.last_fit[fi % b.last_fit.size()];
        if (sign > 0) {
            if (etype == INT_MIN || last.count == nullptr || !(last.key == key)) {
                Count* c = &fits[key];
                if (etype != INT_MIN) last = {key, c};
                if (c->n == 0) c->first = namer;
                ++c->n;
                return;
            }
            ++last.count->n;
        } else if (const auto it = fits.find(key); it != fits.end() && --it->second.n <= 0) {
            // As in refer(), the remembered pointer goes before the entry does.
            if (last.count == &it->second) last.count = nullptr;
            fits.erase(it);
        }
    };
    for (std::size_t fi = 0; fi < n.fields.size(); ++fi) {
        const Field& f = n.fields[fi];
        const Target* t = r.field_targets[fi];
        if (t == nullptr) continue;
        const auto named = [&](int number) {
            if (f.empty == Empty::kByElement)
                fit(fi, *t, number);
            else
                refer(b, type, static_cast<int>(fi), *t, number, namer, sign);
        };
        // A field of one word (no list a node there, as nearly always) is
        // taken from its word.
        const int number = word_number(w, f.word);
        // In a per-node field the value -1 sends the field on to each_named(), which walks its
        // list; other values are the number itself.
        if (f.layout == Layout::kWord || (f.layout == Layout::kPerNode && number != -1)) {
            // Number 0 is dropped only where the field may be empty. Elsewhere it goes on, and
            // settle() decides what it means.
            if (!(number == 0 && f.empty == Empty::kAllowed)) named(number);
            continue;
        }
        each_named(n, fi, w, named);
    }
}

void Ledger::count_values(Book& b, const Naming& n, int type, Words w, long long length, int sign) {
    const int c = word_number(w, 2), item = word_number(w, 3);
    // Results of one case tend to follow each other, so its kind is looked up once and kept until
    // the case changes or define() resets it.
    if (c != last_case_) {
        last_case_ = c;
        const auto flag = case_flags_.find(c);
        // A case whose flag is not known yet is entered as its negative number: case 7 gives -7,
        // which settle() turns back into 7 to look up the flag. A case number below 1 gives
        // INT_MIN, and settle() passes over the group.
        last_case_kind_ = flag != case_flags_.end() ? flag->second : (c >= 1 ? -c : INT_MIN);
    }
    const int kind = last_case_kind_;
    // Records alike in all these points share one group and need one look-up of their definition.
    // The first five words are no values, so a length of 17 gives 12 of them.
    const Book::Group key{type, word_number(w, n.definition_word), n.element_result ? word_number(w, 4) : 0, length - 5,
                          kind};
    if (sign > 0) {
        if (b.last_members == nullptr || !(b.last_group == key)) {
            b.last_group = key;
            b.last_members = &b.groups[key];
        }
        Book::Members& m = *b.last_members;
        // Points differ from element to element, so the elements themselves are kept. For results
        // at nodes the count and the first record are enough.
        if (n.element_result) m.elements.insert(key_of(item));
        if (m.count.n == 0) m.count.first = {type, c, item};
        ++m.count.n;
        return;
    }
    const auto it = b.groups.find(key);
    // A group this book does not hold is left alone. The group goes when its last record is taken
    // back, after the remembered pointer to it is dropped.
    if (it == b.groups.end()) return;
    if (n.element_result) it->second.elements.erase(key_of(item));
    if (--it->second.count.n > 0) return;
    if (b.last_members == &it->second) b.last_members = nullptr;
    b.groups.erase(it);
}

// ---- Books merged ---------------------------------------------------------------------

namespace {

// Joins two maps: entries found in one of them are moved over, and ADD joins those found in both.
// The source is left with moved-from values and must not be read afterwards.
template <class K, class V, class C, class Add>
void merge_map(std::map<K, V, C>& into, std::map<K, V, C>&& from, Add add) {
    if (into.empty()) {
        into = std::move(from);
        return;
    }
    for (auto& [k, v] : from) {
        // When the key is there already, try_emplace does not move from V, so ADD still gets it
        // whole.
        const auto [it, fresh] = into.try_emplace(k, std::move(v));
        if (!fresh) add(it->second, v);
    }
}

void add_count(Count& into, const Count& from) {
    // The first namer of the receiving side is kept unless that side has counted nothing, so the
    // book merged into should be the earlier one.
    if (into.n == 0) into.first = from.first;
    into.n += from.n;
}

}  // namespace

// Adds one book to another and leaves the source empty. Sets are united, counts added, and for
// single values the source replaces what was there. Both books must have been counted by the same
// rules, as their counts are joined by rule index. The result has to be settled again.
void Ledger::merge(Book& into, Book&& from) {
    into.settled = false;
    if (into.empty()) {
        into = std::move(from);
        from = Book{};
        return;
    }
    // The maps are about to change, so the pointers into them are dropped first and found again by
    // the next record.
    into.forget_look_ups();
    if (into.counts.size() < from.counts.size()) into.counts.resize(from.counts.size(), 0);
    for (std::size_t k = 0; k < from.counts.size(); ++k) into.counts[k] += from.counts[k];
    if (into.distinct.size() < from.distinct.size()) into.distinct.resize(from.distinct.size());
    for (std::size_t k = 0; k < from.distinct.size(); ++k) into.distinct[k].merge(from.distinct[k]);
    if (into.own.size() < from.own.size()) into.own.resize(from.own.size());
    for (std::size_t k = 0; k < from.own.size(); ++k) {
        into.own[k].one.merge(from.own[k].one);
        merge_map(into.own[k].more, std::move(from.own[k].more), [](NumberSet& x, NumberSet& y) { x.merge(y); });
        from.own[k].last = nullptr;
    }
    merge_map(into.defined, std::move(from.defined), [](NumberSet& a, NumberSet& f) { a.merge(f); });
    merge_map(into.defined_counts, std::move(from.defined_counts), [](std::map<int, int>& a, std::map<int, int>& f) {
        for (const auto& [n, c] : f) a[n] += c;
    });
    merge_map(into.element_types, std::move(from.element_types), [](NumberSet& a, NumberSet& f) { a.merge(f); });
    // Element numbers met in both: each twice.
    from.element_numbers.for_each([&](std::uint32_t e) {
        if (!into.element_numbers.insert(e))
            into.met.push_back({AccountKind::kElements, "element numbers", "is written twice under one number",
                                "element " + text(number_of(e)) + " is written twice"});
    });
    // For a case in both books the flag of the merged-in book wins. The codes of definitions and
    // the lists of the hierarchy below are treated the same way.
    for (const auto& [c, f] : from.case_flags) into.case_flags[c] = f;
    for (const auto& [k, v] : from.codes) into.codes[k] = v;
    merge_map(into.points, std::move(from.points), [](std::map<int, NumberSet>& a, std::map<int, NumberSet>& f) {
        merge_map(a, std::move(f), [](NumberSet& x, NumberSet& y) { x.merge(y); });
    });
    for (auto& [h, under] : from.hierarchy) into.hierarchy[h] = std::move(under);
    merge_map(into.channels, std::move(from.channels), [](Book::Channel& a, Book::Channel& f) {
        a.dense.merge(f.dense);
        merge_map(a.counted, std::move(f.counted), add_count);
    });
    merge_map(into.fits, std::move(from.fits), add_count);
    merge_map(into.unplaced_fits, std::move(from.unplaced_fits), add_count);
    merge_map(into.groups, std::move(from.groups), [](Book::Members& a, Book::Members& f) {
        a.elements.merge(f.elements);
        add_count(a.count, f.count);
    });
    for (ReferenceProblem& p : from.met) into.met.push_back(std::move(p));
    from = Book{};
}

// ---- The census -----------------------------------------------------------------------

void Ledger::census(const Book& b, OutputCensus& out) const {
    // Gives a line for each rule in the order of the rules, also when its count is 0. A book that
    // met no counted record has shorter vectors, hence the tests of the index. As in record(), a
    // rule with an items function is counted by it even if it also gives a distinct word.
    for (std::size_t k = 0; k < rules_.size(); ++k) {
        const CensusRule& rule = rules_[k];
        long long n = 0;
        if (rule.distinct > 0 && rule.items == nullptr)
            n = k < b.distinct.size() ? static_cast<long long>(b.distinct[k].size()) : 0;
        else
            n = k < b.counts.size() ? b.counts[k] : 0;
        out.add(rule.kind, rule.label, n);
    }
}

// ---- Settling a book --------------------------------------------------------------------

namespace {

// The problems of one settling, each kind of problem cut after a number of
// them: the rest counted in the last one kept.
class Problems {
public:
    explicit Problems(std::vector<ReferenceProblem>& out) : out_(out) {}
    // A problem of COUNT items (the records that named it).
    void add(AccountKind account, std::string label, std::string reason, std::string what, long long count = 1) {
        // Label and reason together make the kind of problem; the text of the single case is no
        // part of it. With a limit of 3, a fourth problem of a kind would add its count to the
        // third. The limit must be at least 1, since the last entry kept has to exist.
        const std::string key = label + '\n' + reason;
        std::size_t& n = shown_[key];
        if (n >= Ledger::kShownProblems) {
            out_[last_[key]].count += count;
            return;
        }
        ++n;
        // An index is kept and not a pointer, because the list may move in memory as it grows.
        last_[key] = out_.size();
        out_.push_back({account, std::move(label), std::move(reason), std::move(what), count});
    }

private:
    std::vector<ReferenceProblem>& out_;
    std::map<std::string, std::size_t> shown_;
    std::map<std::string, std::size_t> last_;
};

}  // namespace

// Checks the book and returns its problems. Numbers the book does not define are first gathered
// and asked of the data at hand in one call for each target. After that come references not there,
// references that do not fit the element, value counts and the hierarchy, the middle steps relying
// on those answers through mask_of().
std::vector<ReferenceProblem> Ledger::settle(Book& b, Targets& targets_at_hand) {
    std::vector<ReferenceProblem> out;
    Problems problems(out);
    for (const ReferenceProblem& p : b.met) {
        // Added one at a time, so a problem counted three times takes up to three of the places
        // shown for its kind.
        for (long long k = 0; k < p.count; ++k) problems.add(p.account, p.label, p.reason, p.what);
    }
    const std::span<const Target> ts = targets();
    const std::span<const Naming> names = naming_types();
    // The book's definitions of each target, by definer (null: none).
    std::vector<std::vector<const NumberSet*>> sets(ts.size());
    std::vector<std::vector<const std::map<int, int>*>> counted(ts.size());
    // A definer with nothing in the book gets a null entry, so that the position in these lists
    // remains the definer's index.
    for (std::size_t t = 0; t < ts.size(); ++t)
        for (std::size_t d = 0; d < ts[t].definers.size(); ++d) {
            const auto s1 = b.defined.find(flat_definer(t, d));
            sets[t].push_back(s1 != b.defined.end() && !s1->second.empty() ? &s1->second : nullptr);
            const auto c1 = b.defined_counts.find(flat_definer(t, d));
            counted[t].push_back(c1 != b.defined_counts.end() && !c1->second.empty() ? &c1->second : nullptr);
        }
    // The definers of number N of target T in the book (bit k: definer k).
    const auto book_mask = [&](std::size_t t, int n) {
        // Definers 0 and 2 give binary 101, that is 5. The mask has 32 bits, so a target can have
        // at most 32 definers.
        std::uint32_t mask = 0;
        for (std::size_t d = 0; d < sets[t].size(); ++d)
            if ((sets[t][d] != nullptr && sets[t][d]->contains(key_of(n))) ||
                (counted[t][d] != nullptr && counted[t][d]->count(n) != 0))
                mask |= 1U << d;
        return mask;
    };
    const auto target_of = [&](const Naming& n, int field) -> const Target* {
        return target(n.fields[static_cast<std::size_t>(field)].kind);
    };
    // The numbers to look up, by target: named and not defined in the book.
    std::vector<NumberSet> wanted(ts.size());
    for (const auto& [key, c] : b.channels) {
        // Channels are made only for fields that have a target, so this pointer is not null.
        const Target* t = target_of(names[static_cast<std::size_t>(key.first)], key.second);
        const auto ti = static_cast<std::size_t>(target_index(*t));
        c.dense.for_each_not_in(sets[ti], [&](std::uint32_t k) {
            if (number_of(k) > 0) wanted[ti].insert(k);
        });
        // Numbers of 0 or less are not asked for; they are treated as not there further down.
        for (const auto& [n, count] : c.counted)
            if (n > 0 && book_mask(ti, n) == 0) wanted[ti].insert(key_of(n));
    }
    const Naming& gelref = *naming("GELREF1");
    for (const auto* fits : {&b.fits, &b.unplaced_fits})
        for (const auto& [key, count] : *fits) {
            const auto ti = static_cast<std::size_t>(target_index(*target_of(gelref, key.field)));
            if (key.number > 0 && book_mask(ti, key.number) == 0) wanted[ti].insert(key_of(key.number));
        }
    // What the data at hand define of them: the numbers found of a dense
    // target, the definers of each number of another.
    std::vector<NumberSet> found(ts.size());
    std::vector<std::map<int, std::uint32_t>> found_masks(ts.size());
    {
        std::vector<int> numbers;
        std::vector<std::uint32_t> masks;
        for (std::size_t t = 0; t < ts.size(); ++t) {
            if (wanted[t].empty()) continue;
            numbers.clear();
            // The numbers go into a list for the call, and the set is emptied before it to free
            // its memory.
            wanted[t].for_each([&](std::uint32_t k) { numbers.push_back(number_of(k)); });
            wanted[t] = NumberSet{};
            targets_at_hand.definers(ts[t], numbers, masks);
            // The mask at k belongs to the number at k. For a dense target only the presence is
            // kept.
            for (std::size_t k = 0; k < numbers.size() && k < masks.size(); ++k) {
                if (masks[k] == 0) continue;
                if (ts[t].dense)
                    found[t].insert(key_of(numbers[k]));
                else
                    found_masks[t][numbers[k]] = masks[k];
            }
        }
    }
    // What the book defines goes first, and the data at hand count only for numbers it lacks. For
    // a dense target found there the result 1 says that the number is defined, not that definer 0
    // did it.
    const auto mask_of = [&](std::size_t t, int n) {
        const std::uint32_t in_book = book_mask(t, n);
        if (in_book != 0) return in_book;
        if (ts[t].dense) return found[t].contains(key_of(n)) ? 1U : 0U;
        const auto it = found_masks[t].find(n);
        return it == found_masks[t].end() ? 0U : it->second;
    };
    const auto what_of = [&](const Namer& namer, const Target& t, int number) {
        const std::string named = " names " + std::string(reference_kind_name(t.reference)) + " " + text(number);
        if (namer.type < 0) return "a record" + named;
        const Naming& n = names[static_cast<std::size_t>(namer.type)];
        // INT_MIN as the key means that only the data type is known, so the text names no
        // particular record.
        if (namer.key == INT_MIN) return "a " + std::string(n.type) + " record" + named;
        return std::string(n.type) + " " + text(namer.key) +
               (n.definition_word > 0 ? std::string(n.element_result ? ", element " : ", node ") + text(namer.item)
                                      : std::string()) +
               named;
    };

    // References not there: each distinct number of a target once, named
    // by the first record that named it (a number named in a set of bits
    // and defined in another book: by the data type that named it).
    struct Missing {
        Namer namer;
        long long count = 1;  // the records that named it, where counted
    };
    // Kept by target and number, so a number named through several fields or data types makes one
    // problem.
    std::vector<std::map<int, Missing>> missing(ts.size());
    for (const auto& entry : b.channels) {
        const auto& key = entry.first;  // plain names, not bindings: lambdas capture them
        const auto& c = entry.second;
        const Target* t = target_of(names[static_cast<std::size_t>(key.first)], key.second);
        const auto ti = static_cast<std::size_t>(target_index(*t));
        if (t->dense) {
            NumberSet unnamed;  // missing, and not yet named by a record found
            c.dense.for_each_not_in(sets[ti], [&](std::uint32_t k) {
                const int n = number_of(k);
                if ((n > 0 && mask_of(ti, n) != 0) || missing[ti].count(n) != 0) return;
                const auto it = namers_.find(namer_key(ti, n));
                if (it != namers_.end())
                    missing[ti].emplace(n, Missing{it->second});
                else
                    unnamed.insert(k);
            });
            if (unnamed.empty()) continue;
            // The records that named them, looked for in the data at hand
            // (as the problem is to be told, never to find it).
            std::map<int, Namer> found_namers;
            if (!namers_kept_)
                targets_at_hand.find_namers(names[static_cast<std::size_t>(key.first)], key.first, key.second, unnamed,
                                            found_namers);
            unnamed.for_each([&](std::uint32_t k) {
                // Where no record was found, the problem falls back on the data type of this
                // channel.
                const auto it = found_namers.find(number_of(k));
                missing[ti].try_emplace(number_of(k),
                                        Missing{it != found_namers.end() ? it->second : Namer{key.first, INT_MIN, 0}});
            });
        } else {
            for (const auto& [n, count] : c.counted)
                if (n <= 0 || mask_of(ti, n) == 0) {
                    // The first channel to miss a number gives the namer and the others add their
                    // counts: 2 and 3 records make 5.
                    const auto [at, fresh] = missing[ti].try_emplace(n, Missing{count.first, count.n});
                    if (!fresh) at->second.count += count.n;
                }
        }
    }
    for (std::size_t t = 0; t < ts.size(); ++t)
        for (const auto& [n, m] : missing[t]) {
            const AccountKind account =
                m.namer.type >= 0 ? names[static_cast<std::size_t>(m.namer.type)].account : AccountKind::kCards;
            problems.add(account, label_of(ts[t]), not_there(ts[t]), what_of(m.namer, ts[t], n), m.count);
        }

    // The references of elements that must fit their kind.
    std::map<int, int> types_looked_up;
    // Looks in the book's own elements first, then in the data at hand, which are asked once for
    // each element.
    const auto element_type_of = [&](int element) {
        for (const auto& [type, elements] : b.element_types)
            if (elements.contains(key_of(element))) return type;
        const auto [it, fresh] = types_looked_up.try_emplace(element, -1);
        if (fresh) it->second = targets_at_hand.element_type(element);
        return it->second;
    };
    // -1 means not asked yet, then 0 or 1. The question is put only when an element lacks a
    // material it needs.
    int materials_held = -1;
    const auto holds_materials = [&] {
        if (materials_held < 0) {
            const Target& m = *target("MATE");
            const auto mi = static_cast<std::size_t>(target_index(m));
            bool any = false;
            for (std::size_t d = 0; d < m.definers.size(); ++d)
                any = any || sets[mi][d] != nullptr || counted[mi][d] != nullptr;
            materials_held = any || targets_at_hand.holds_any(m) ? 1 : 0;
        }
        return materials_held == 1;
    };
    // One missing number may stand in several entries, for instance under two element types; it is
    // reported at the first of them.
    std::set<std::pair<std::size_t, int>> reported;
    const auto fit_check = [&](int etype, const Book::Fit& key, const Count& count) {
        if (count.n <= 0) return;
        const Field& f = gelref.fields[static_cast<std::size_t>(key.field)];
        const Target& t = *target(f.kind);
        const auto ti = static_cast<std::size_t>(target_index(t));
        const Fit fit = fit_of(family_of(etype));
        const bool material = f.kind == "MATE";
        const std::string what = what_of(count.first, t, key.number);
        if (key.number == 0) {
            // An element that names nothing at all names no more than one
            // without its references; one given its section or thickness
            // needs its material where its kind does, in data that give
            // materials (a model given without any, as the elements of a
            // results file, has none to name).
            if (material && fit.material_needed && key.sized && holds_materials())
                problems.add(gelref.account, label_of(t), none_named(t), what, count.n);
            return;
        }
        // A negative number has no definers to look for and is reported as not there.
        const std::uint32_t mask = key.number > 0 ? mask_of(ti, key.number) : 0;
        if (mask == 0) {
            if (reported.insert({ti, key.number}).second)
                problems.add(gelref.account, label_of(t), not_there(t), what, count.n);
            return;
        }
        // Fits when any record of that number is of a class the element takes.
        bool fits = false;
        std::string_view first;
        for (std::size_t d = 0; d < t.definers.size(); ++d) {
            if ((mask & (1U << d)) == 0) continue;
            if (first.empty()) first = t.definers[d].type;
            const std::string_view cls = t.definers[d].cls;
            // A material is judged by its class alone. A section also needs a family that takes
            // sections.
            fits = fits || (material ? class_fits(fit.materials, cls) : fit.section_allowed && class_fits(fit.sections, cls));
        }
        if (!fits)
            problems.add(gelref.account, label_of(t), not_fitting(t), what + " (" + std::string(first) + ")", count.n);
    };
    for (const auto& [key, count] : b.fits) fit_check(key.element_type, key, count);
    // Here the key holds the element's number in place of its type, so the type is found first.
    for (const auto& [key, count] : b.unplaced_fits) fit_check(element_type_of(key.element_type), key, count);

    // Result value counts.
    std::map<int, int> flags_looked_up;
    const auto case_kind = [&](int c) {
        const auto it = b.case_flags.find(c);
        if (it != b.case_flags.end()) return it->second;
        const auto [at, fresh] = flags_looked_up.try_emplace(c, -1);
        if (fresh) at->second = targets_at_hand.complex_flag(c);
        return at->second;
    };
    std::map<std::pair<int, int>, int> codes_looked_up;
    for (const auto& entry : b.groups) {
        const auto& g = entry.first;  // plain names, not bindings: lambdas capture them
        const auto& m = entry.second;
        // INT_MIN marks a record without a usable case number.
        if (m.count.n <= 0 || g.kind == INT_MIN) continue;
        // A kind of 0 or more is the flag itself. A negative one is the case number with its sign
        // turned: -7 asks for case 7.
        const int kind = g.kind >= 0 ? g.kind : case_kind(-g.kind);
        if (kind < 0) continue;  // the result case not there is a problem of its own
        const Naming& n = names[static_cast<std::size_t>(g.type)];
        const Target* dt = nullptr;
        // The definition's target belongs to the field that lies on the definition word.
        for (const Field& f : n.fields)
            if (f.word == n.definition_word) dt = target(f.kind);
        if (dt == nullptr || g.definition <= 0) continue;
        const auto ti = static_cast<std::size_t>(target_index(*dt));
        const std::uint32_t mask = mask_of(ti, g.definition);
        int codes = -1;
        // Takes the codes from the first definer that gives them, the book's own before the data
        // at hand. Each definition is asked for once, however many groups use it.
        for (std::size_t d = 0; d < dt->definers.size() && codes < 0; ++d) {
            if ((mask & (1U << d)) == 0) continue;
            const auto own = b.codes.find({flat_definer(ti, d), g.definition});
            if (own != b.codes.end()) {
                codes = own->second;
                break;
            }
            const auto [it, fresh] = codes_looked_up.try_emplace({flat_definer(ti, d), g.definition}, -1);
            if (fresh) it->second = targets_at_hand.definition_codes(dt->definers[d].type, g.definition);
            codes = it->second;
        }
        if (codes < 0) continue;  // a definition not there is a problem of its own
        // Complex results hold two values for each code, so 6 codes give 12 values a point.
        const long long per_point = static_cast<long long>(codes) * (kind == 1 ? 2 : 1);
        const auto what_of_count = [&](int item) {
            return std::string(n.type) + " " + text(m.count.first.key) + ", " +
                   (n.element_result ? "element " : "node ") + text(item);
        };
        const auto count_problem = [&](int item, long long want) {
            problems.add(AccountKind::kCards, "result values", "holds a value count its definition does not give",
                         what_of_count(item) + " holds " + text(g.values) + " values where definition " +
                             text(g.definition) + " gives " + text(want));
        };
        // All records of the group hold the same number of values, so for nodes one comparison
        // serves them all, and the first record stands for them in the problem.
        if (!n.element_result) {
            if (per_point != g.values) count_problem(m.count.first.item, per_point);
            continue;
        }
        const auto own_points = b.points.find(g.alternative);
        // The points are a matter of the single element, so each is compared by itself: 6 codes at
        // 4 points, not complex, must give 24 values.
        m.elements.for_each([&](std::uint32_t k) {
            const int e = number_of(k);
            int points = -1;
            if (own_points != b.points.end())
                for (const auto& [p, elements] : own_points->second)
                    if (elements.contains(k)) {
                        points = p;
                        break;
                    }
            // The data at hand are asked only when the book does not place this element under the
            // alternative, and only for an alternative number above 0.
            if (points < 0 && g.alternative > 0) points = targets_at_hand.alternative_points(g.alternative, e);
            if (points < 0) {
                problems.add(AccountKind::kCards, "result point alternative references",
                             "names a result point alternative that is not there",
                             what_of_count(e) + " names result point alternative " + text(g.alternative));
                return;
            }
            if (per_point * points != g.values) count_problem(e, per_point * points);
        });
    }

    // Hierarchy entries reached from the top.
    if (!b.hierarchy.empty()) {
        // Walks down from entry 1, the top, taking lists from the book before the data at hand.
        // Entries already reached are passed over, so a list that leads back to an entry above it
        // does not keep the walk going.
        std::set<int> reached;
        std::vector<int> stack{1}, under;
        while (!stack.empty()) {
            const int h = stack.back();
            stack.pop_back();
            if (reached.count(h) != 0) continue;
            const auto own = b.hierarchy.find(h);
            if (own != b.hierarchy.end()) {
                reached.insert(h);
                stack.insert(stack.end(), own->second.begin(), own->second.end());
            } else if (targets_at_hand.hierarchy_under(h, under)) {
                reached.insert(h);
                stack.insert(stack.end(), under.begin(), under.end());
            }
        }
        // Entries of this book alone are judged; those met in the data at hand serve as links on
        // the way.
        for (const auto& [h, under_h] : b.hierarchy)
            if (reached.count(h) == 0)
                problems.add(AccountKind::kCards, "hierarchy entries", "is not reached from the top of the hierarchy",
                             "HIERARCH " + text(h) + " is not reached from the top of the hierarchy");
    }
    return out;
}

}  // namespace brx::refs
