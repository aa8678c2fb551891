// The reference table of interface data and the ledger kept by it
// (services/references.h): the records of the data types that name
// something, what each of their fields names, what defines the named items;
// the books of what records put on a data base (or written to an interface
// file) define, name and count, kept as they are put; and their settling
// against what the data at hand define besides (the working file, or
// nothing for a file of its own).
//
// What holds:
//  - a book's memory follows the distinct numbers its records define and
//    name, not its records: node and element numbers (and other numbers
//    that run as densely) in sets of bits, a count and the first naming
//    record for each material, section, result case and definition named;
//  - a record taken back (written over, removed) takes back what it
//    counted, defined and named, where a count was kept: a number named
//    only in a set of bits (a node, an element) stays named;
//  - settling looks up, in the data at hand, each distinct number the book
//    does not define itself, once, by its key where the data group is keyed
//    by it.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <compare>
#include <deque>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datastore/word.h"
#include "resultdata/written.h"
#include "services/account.h"
#include "services/census.h"
#include "services/references.h"

namespace brx::refs {

// ---- The table ------------------------------------------------------------------------

// A data type whose records define items of a kind, by the number in WORD,
// of a class an element's kind is held against (empty: of none).
struct Definer {
    std::string_view type;
    int word = 2;
    std::string_view cls;
};

// The classes of definers an element's kind is held against.
inline constexpr std::string_view kStructure = "a material of structure";
inline constexpr std::string_view kMass = "a mass";
inline constexpr std::string_view kSpring = "a spring";
inline constexpr std::string_view kDamper = "a damper";
inline constexpr std::string_view kMatrix = "a matrix";
inline constexpr std::string_view kBeam = "a beam section";
inline constexpr std::string_view kPlate = "a thickness or plate";
inline constexpr std::string_view kOtherSection = "a section of its own kind";

// A kind of the interface data type table ("NODE", "MATE" ...) and what
// defines its items. DENSE: its numbers run as densely as the records that
// name them (nodes, elements, unit vectors of elements ...): a book keeps
// them in sets of bits, without counts or naming records.
struct Target {
    std::string_view kind;
    ReferenceKind reference = ReferenceKind::kNode;
    std::span<const Definer> definers;
    bool dense = false;
};

// How a field lies in its record.
enum class Layout : std::uint8_t {
    kWord,     // the number in WORD
    kPerNode,  // GELREF1: the number in WORD, or -1 there and a list of one a node
    kNodes,    // GELMNT1: the nodes from WORD on, as many as the element type has
    kMembers,  // GSETMEMB: from WORD to the record's end, when word 4 is WHEN
    kContributions,  // RDRESCMB: WORD, WORD + 3 ..., as many as word 4 says
};
// Where 0 (nothing named) is allowed.
enum class Empty : std::uint8_t {
    kNever,
    kAllowed,
    kByElement,  // by the kind of the record's element (GELREF1)
};

struct Field {
    std::string_view kind;  // the table's kind of what it names
    int word = 0;
    Layout layout = Layout::kWord;
    Empty empty = Empty::kNever;
    int when = 0;  // kMembers: the set type (word 4) of the members
};

// A data type whose records name something.
struct Naming {
    std::string_view type;
    int key_word = 2;  // the record's first reference value, for messages
    AccountKind account = AccountKind::kCards;
    std::span<const Field> fields;
    // A result value record: the word of its definition and whether it is
    // an element result (its values then follow the points of the result
    // point alternative in word 4 and the element in word 3).
    int definition_word = 0;
    bool element_result = false;
};

std::span<const Naming> naming_types();
std::span<const Target> targets();
// The target of KIND; nullptr when the table has none.
const Target* target(std::string_view kind);
// The naming data type of TYPE; nullptr when its records name nothing.
const Naming* naming(std::string_view type);

// The number of a record word (nearest whole number; 0 beyond the record
// or beyond a 4-byte integer).
[[gnu::always_inline]] inline int word_number(std::span<const float> words, int word) {
    if (word < 1 || static_cast<std::size_t>(word) > words.size()) return 0;
    const float v = words[static_cast<std::size_t>(word - 1)];
    // A whole number (nearly every word asked for) needs no rounding.
    if (v > -2147483520.0f && v < 2147483520.0f) {
        const int t = static_cast<int>(v);
        if (static_cast<float>(t) == v) return t;
        const double d = v;
        return static_cast<int>(d < 0 ? d - 0.5 : d + 0.5);
    }
    return 0;
}
// The result points of an RDPOINTS record that hold values: its entries
// (word 7: layers x 10000 + points x 100 + points across) but those of -1.
int result_points(std::span<const float> words);
// Whether the text lines of a text record W of data type TYPE (TEXT, DATE
// or a text description) lie as the record says.
bool text_lines_hold(std::string_view type, std::span<const float> w);

// "a" or "an" with NAME.
std::string a_name(std::string_view name);

// The nodes an element of TYPE has; 0 when its type is not known.
int nodes_of(int type);

// F(number) for each number record W (word 1, its count, at [0]) names
// through field FI of naming type N, as the field lies: 0 where the field
// lets it name nothing passed over (GELREF1's material and sections, held
// against the element's kind, come with their 0).
template <class F>
void each_named(const Naming& n, std::size_t fi, std::span<const float> w, F&& f) {
    const Field& fd = n.fields[fi];
    // The words the record holds, as its word 1 says (a field of one word
    // does not ask).
    const auto held_words = [&] { return std::max(std::min(word_number(w, 1), static_cast<int>(w.size())), 0); };
    const auto one = [&](int number) {
        if (!(number == 0 && fd.empty == Empty::kAllowed)) f(number);
    };
    switch (fd.layout) {
    case Layout::kWord: one(word_number(w, fd.word)); break;
    case Layout::kPerNode: {
        if (word_number(w, fd.word) != -1) {
            one(word_number(w, fd.word));
            break;
        }
        // The lists after word 13, one a word of -1 in 10 to 13, in order.
        int flagged = 0, before = 0;
        for (int k = 10; k <= 13; ++k)
            if (word_number(w, k) == -1) {
                ++flagged;
                before += k < fd.word ? 1 : 0;
            }
        const int per_list = std::max(held_words() - 13, 0) / flagged;
        for (int k = 0; k < per_list; ++k) one(word_number(w, 14 + per_list * before + k));
        break;
    }
    case Layout::kNodes: {
        // The element's type says how many nodes follow; a type not known
        // leaves them unchecked (the type is no reference).
        const int count = std::min(nodes_of(word_number(w, 4)), std::max(held_words() - fd.word + 1, 0));
        for (int k = 0; k < count; ++k) f(word_number(w, fd.word + k));
        break;
    }
    case Layout::kMembers:
        if (word_number(w, 4) != fd.when) break;
        for (int k = fd.word, held = held_words(); k <= held; ++k)
            if (const int number = word_number(w, k); number != 0) f(number);
        break;
    case Layout::kContributions: {
        const int count = std::max(word_number(w, 4), 0), held = held_words();
        for (int k = 0; k < count && fd.word + 3 * k <= held; ++k) f(word_number(w, fd.word + 3 * k));
        break;
    }
    }
}

// ---- Sets of numbers ---------------------------------------------------------------------

// Numbers (of 32 bits) in blocks of 65,536: a block holds its numbers as a
// sorted list while it has a few (64 at most), as 8 KB of bits once it has
// more, so that a set costs a few bytes a number when they are spread far
// apart and one bit a number when they run densely; a number put into the
// block used last takes no search.
class NumberSet {
public:
    // True when N was not in the set.
    bool insert(std::uint32_t n) {
        // The block used last, its bits, or its list where N comes after
        // its last number (numbers put in order): no search.
        if (last_ < blocks_.size()) {
            Block& b = blocks_[last_];
            if (b.high == (n >> 16)) {
                const auto low = static_cast<std::uint16_t>(n & 0xFFFF);
                if (!b.bits.empty()) {
                    std::uint64_t& w = b.bits[low >> 6];
                    const std::uint64_t m = 1ULL << (low & 63);
                    if ((w & m) != 0) return false;
                    w |= m;
                    ++b.count;
                    ++size_;
                    return true;
                }
                if ((b.low.empty() || low > b.low.back()) && b.low.size() < kListMost) {
                    b.low.push_back(low);
                    ++b.count;
                    ++size_;
                    return true;
                }
            }
        }
        return insert_found(n);
    }
    bool contains(std::uint32_t n) const {
        if (last_ < blocks_.size()) {
            const Block& b = blocks_[last_];
            if (b.high == (n >> 16) && !b.bits.empty()) {
                const auto low = static_cast<std::uint16_t>(n & 0xFFFF);
                return (b.bits[low >> 6] & (1ULL << (low & 63))) != 0;
            }
        }
        return contains_found(n);
    }
    // True when N was in the set.
    bool erase(std::uint32_t n);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void merge(const NumberSet& other);
    // F(n) for each number, ascending.
    template <class F>
    void for_each(F&& f) const {
        for (const Block& b : blocks_) {
            const std::uint32_t base = b.high << 16;
            if (b.bits.empty()) {
                for (const std::uint16_t low : b.low) f(base | low);
                continue;
            }
            for (std::size_t w = 0; w < b.bits.size(); ++w)
                for (std::uint64_t v = b.bits[w]; v != 0; v &= v - 1)
                    f(base | static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(v))));
        }
    }

    // F(n) for each number, ascending, that none of COVERS (null: none)
    // holds; numbers not above 0 as numbers (keys 0 and from 2^31) are
    // taken whatever the covers hold. Blocks of bits are taken 64 numbers
    // at a time.
    template <class F>
    void for_each_not_in(std::span<const NumberSet* const> covers, F&& f) const {
        std::vector<const Block*> over;
        for (const Block& b : blocks_) {
            const std::uint32_t base = b.high << 16;
            over.clear();
            if (b.high < 0x8000U)
                for (const NumberSet* c : covers)
                    if (const Block* cb = c != nullptr ? c->find(b.high) : nullptr; cb != nullptr) over.push_back(cb);
            const auto covered = [&](std::uint32_t k) {
                if (k == 0) return false;
                for (const Block* cb : over)
                    if (cb->bits.empty() ? std::binary_search(cb->low.begin(), cb->low.end(), static_cast<std::uint16_t>(k & 0xFFFF))
                                         : (cb->bits[(k & 0xFFFF) >> 6] >> (k & 63) & 1U) != 0)
                        return true;
                return false;
            };
            if (b.bits.empty()) {
                for (const std::uint16_t low : b.low)
                    if (!covered(base | low)) f(base | low);
                continue;
            }
            bool lists = false;
            for (const Block* cb : over) lists = lists || cb->bits.empty();
            for (std::size_t w = 0; w < b.bits.size(); ++w) {
                std::uint64_t v = b.bits[w];
                if (v == 0) continue;
                if (!lists)
                    for (const Block* cb : over) v &= ~cb->bits[w];
                if (base == 0 && w == 0) v |= b.bits[0] & 1U;  // number 0
                for (; v != 0; v &= v - 1) {
                    const std::uint32_t k = base | static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(v)));
                    if (!lists || !covered(k)) f(k);
                }
            }
        }
    }

private:
    static constexpr std::size_t kListMost = 64;
    bool insert_found(std::uint32_t n);
    bool contains_found(std::uint32_t n) const;
    struct Block {
        std::uint32_t high = 0;
        std::uint32_t count = 0;
        std::vector<std::uint16_t> low;   // sorted, while the block has few
        std::vector<std::uint64_t> bits;  // 1024 words, once it has many
    };
    Block* find(std::uint32_t high);
    const Block* find(std::uint32_t high) const;
    std::vector<Block> blocks_;  // by HIGH
    mutable std::size_t last_ = 0;
    std::size_t size_ = 0;
};

// A number of a record word as the key of a set.
inline std::uint32_t key_of(int n) { return static_cast<std::uint32_t>(n); }
inline int number_of(std::uint32_t k) { return static_cast<int>(k); }

// The record that names a number, for the message: its naming data type
// (an index of naming_types(); -1 none kept), its first reference value and
// a result's node or element.
struct Namer {
    int type = -1;
    int key = 0;
    int item = 0;
};

// ---- What the data at hand define besides the books ----------------------------------

class Targets {
public:
    virtual ~Targets() = default;
    // Of NUMBERS (ascending, distinct) of target T, the definers (bit k:
    // T.definers[k]) of each into MASKS (0: none defines it).
    virtual void definers(const Target& t, std::span<const int> numbers, std::vector<std::uint32_t>& masks) = 0;
    // Whether the data hold any item of target T at all.
    virtual bool holds_any(const Target& t) = 0;
    // The first record of naming type N (of naming_types(), index TYPE)
    // that names each of NUMBERS through field FIELD, into OUT (a number no
    // record is found for is left out).
    virtual void find_namers(const Naming& n, int type, int field, const NumberSet& numbers,
                             std::map<int, Namer>& out) = 0;
    // The element type of element NUMBER (GELMNT1 word 4); -1 none.
    virtual int element_type(int number) = 0;
    // The codes of result definition NUMBER of data type TYPE (word 3); -1 none.
    virtual int definition_codes(std::string_view type, int number) = 0;
    // The points of result point alternative ALT of ELEMENT; -1 none.
    virtual int alternative_points(int alt, int element) = 0;
    // Word 6 of result case NUMBER (0 real, 1 complex); -1 none.
    virtual int complex_flag(int number) = 0;
    // The hierarchy entries under entry NUMBER (HIERARCH words 9 on); false
    // when there is no such entry.
    virtual bool hierarchy_under(int number, std::vector<int>& under) = 0;
};

// Data that define nothing besides the book (a file of its own).
class NoTargets final : public Targets {
public:
    void definers(const Target&, std::span<const int> numbers, std::vector<std::uint32_t>& masks) override {
        masks.assign(numbers.size(), 0);
    }
    bool holds_any(const Target&) override { return false; }
    void find_namers(const Naming&, int, int, const NumberSet&, std::map<int, Namer>&) override {}
    int element_type(int) override { return -1; }
    int definition_codes(std::string_view, int) override { return -1; }
    int alternative_points(int, int) override { return -1; }
    int complex_flag(int) override { return -1; }
    bool hierarchy_under(int, std::vector<int>&) override { return false; }
};

// ---- The books ------------------------------------------------------------------------

// A number named or defined with a count, and the first record that named it.
struct Count {
    int n = 0;
    Namer first;
};

// What the records put in one superelement (or in one table not yet saved
// under one, or written to one interface file) count, define and name.
struct Book {
    // Census: by the rule of the ledger's rules (census counts), the
    // distinct values of a DISTINCT rule.
    std::vector<long long> counts;
    std::vector<std::set<float>> distinct;
    // The records put, by the ledger's role of their data type and their
    // reference values (records of a data group of one reference value, or
    // numbered in its group, by that; of two or three by the values but
    // the last).
    struct Keys {
        NumberSet one;
        std::map<std::pair<int, int>, NumberSet> more;
        std::pair<int, int> last_head{};  // the values but the last used last, and their set
        NumberSet* last = nullptr;
    };
    std::vector<Keys> own;
    // Definitions: by definer (a flat index over the targets' definers), a
    // set of its numbers (dense and keyed targets) or counts.
    std::map<int, NumberSet> defined;
    std::map<int, std::map<int, int>> defined_counts;
    std::map<int, NumberSet> element_types;  // by element type
    NumberSet element_numbers;               // GELMNT1 word 2
    std::map<int, int> case_flags;           // RDRESREF word 6 by result case
    std::map<std::pair<int, int>, int> codes;           // (definer, number) -> word 3
    std::map<int, std::map<int, NumberSet>> points;     // alternative -> points -> elements
    std::map<int, std::vector<int>> hierarchy;          // HIERARCH: the entries under each
    // References: by (naming type, field).
    struct Channel {
        NumberSet dense;
        std::map<int, Count> counted;
        int last = INT_MIN;  // the number counted last, and its count
        Count* last_count = nullptr;
    };
    std::map<std::pair<int, int>, Channel> channels;
    // The references of an element that must fit its kind (GELREF1's
    // material and sections), by the element's type; of elements whose
    // type was not known when they were put, by the element.
    struct Fit {
        int element_type;
        int field;  // of GELREF1's fields
        int number;
        bool sized;  // the element names a section or thickness
        auto operator<=>(const Fit&) const = default;
    };
    std::map<Fit, Count> fits;
    std::map<Fit, Count> unplaced_fits;  // element_type: the element
    // Result value counts, by (naming type, definition, alternative, values,
    // case kind: 0 real, 1 complex, or -case when the case's kind was not
    // known); the elements of element results.
    struct Group {
        int type;
        int definition;
        int alternative;
        long long values;
        int kind;
        auto operator<=>(const Group&) const = default;
    };
    struct Members {
        NumberSet elements;
        Count count;
    };
    std::map<Group, Members> groups;
    // What the records showed as they were put: text records whose lines
    // do not lie as they say, element numbers twice or out of range.
    std::vector<ReferenceProblem> met;
    // What settling the book found, while it is as it was then.
    bool settled = false;
    std::vector<ReferenceProblem> problems;

    // Look-ups kept for the records that follow: pointers into the maps
    // above (whose nodes stay where they are), the entry used last of each.
    std::vector<Channel*> channel_at;  // by naming type x 8 + field
    std::vector<NumberSet*> defined_at;  // by flat definer
    struct LastFit {
        Fit key{};
        Count* count = nullptr;
    };
    std::array<LastFit, 8> last_fit{};  // by GELREF1 field
    Group last_group{};
    Members* last_members = nullptr;
    std::pair<int, int> last_points{};
    NumberSet* last_point_set = nullptr;
    int last_type = INT_MIN;
    NumberSet* last_types = nullptr;

    Channel& channel(int type, int field) {
        const auto k = static_cast<std::size_t>(type) * 8 + static_cast<std::size_t>(field);
        if (k < channel_at.size() && channel_at[k] != nullptr) return *channel_at[k];
        return channel_found(type, field);
    }
    Channel& channel_found(int type, int field);
    NumberSet& defined_set(int flat);
    void forget_look_ups();
    bool empty() const;
};

// A record's words (word 1, its count, at [0]).
using Words = std::span<const float>;

// What the ledger keeps of a data type.
// The data types whose records the ledger keeps more of than their
// references and definitions.
enum class Special : std::uint8_t { kNone, kElements, kElementReferences, kCases, kPoints, kHierarchy };

struct Role {
    std::string name;                // the data type
    const Naming* naming_type = nullptr;
    Special special = Special::kNone;
    std::vector<const Target*> field_targets;  // by field of its naming type (null: none)
    int id = 0;                      // of the ledger's roles
    int naming = -1;                 // of naming_types()
    std::vector<int> definers;       // flat definer indices
    std::vector<int> rules;          // the ledger's census rules of the type
    bool text = false;               // a text record (data group type 4)
    bool watched = false;            // any of these
    int keep = 0;                    // the first words its account needs
};

// The books of a command (or of one output) and what they share: the
// census rules, the roles of data types, the numbers defined anywhere (for
// the naming records kept), the kinds of elements and result cases known.
class Ledger {
public:
    // Words of a record the ledger takes at most.
    static constexpr int kMostWords = 1 << 20;
    static constexpr std::size_t kShownProblems = 64;

    // Census counts by RULES from now on (the earlier ones dropped).
    void count_by(CensusRules rules);
    CensusRules rules() const { return rules_; }
    // Whether text records are held to their lines (off for a file whose
    // text lines are not numbers handed to the ledger).
    void set_text_lines_checked(bool on) { text_lines_checked_ = on; }
    // Whether the records that name a node, an element ... first are kept
    // as they are put, where no record defined the number yet (on for a
    // file of its own); else they are found when a number is missing, in
    // the data at hand (Targets::find_namers).
    void set_namers_kept(bool on) { namers_kept_ = on; }
    const Role& role(std::string_view type);

    // Record WORDS of ROLE's data type (the first words of it, LENGTH words long) put
    // into BOOK (SIGN 1), or taken back (SIGN -1). CENSUS: it counts (a
    // record the command made, not one it wrote over).
    void record(Book& book, const Role& role, Words words, long long length, int sign, bool census);
    void record(Book& book, std::string_view type, Words words, long long length, int sign, bool census) {
        record(book, role(type), words, length, sign, census);
    }
    // Book FROM merged into INTO (FROM is left empty).
    void merge(Book& into, Book&& from);

    // What does not resolve of BOOK, in it and TARGETS.
    [[nodiscard]] std::vector<ReferenceProblem> settle(Book& book, Targets& targets);
    // BOOK's counts by the ledger's census rules.
    void census(const Book& book, OutputCensus& out) const;

private:
    void define(Book& b, const Role& r, Words w, int sign);
    void name(Book& b, const Role& r, Words w, long long length, int sign);
    void name_element(Book& b, const Role& r, Words w, int sign);
    void refer(Book& b, int type, int field, const Target& t, int number, Namer namer, int sign);
    // NUMBER of dense target TI (of targets()) named by NAMER, the first
    // time in its book: the naming record kept where none defined it yet.
    void first_named(std::size_t ti, int number, Namer namer);
    void count_values(Book& b, const Naming& n, int type, Words w, long long length, int sign);
    const Role& role_found(std::string_view type);  // by the table, made on first use
    void attach_rules(Role& r) const;  // R's census rules, the words they see and whether it is watched
    int known_element_type(int element);
    int target_index(const Target& t) const;

    CensusRules rules_;
    bool text_lines_checked_ = true;
    bool namers_kept_ = true;
    std::map<std::string, int, std::less<>> role_ids_;
    std::deque<Role> roles_;  // by id (a deque: a role stays where it is)
    // The roles found last, by their names' keys (name_key; a put path
    // alternates among a few types).
    std::array<std::pair<std::uint64_t, const Role*>, 16> recent_roles_{};
    // Across the books: numbers of dense targets defined (a naming record
    // is kept for a number named that none defines yet), the naming
    // records so kept, the element types and result case kinds known.
    std::vector<NumberSet> defined_anywhere_;  // by target
    std::unordered_map<std::uint64_t, Namer> namers_;
    std::map<int, NumberSet> element_types_;
    int typed_last_type_ = INT_MIN;  // the element type found last, and its elements
    NumberSet* typed_last_ = nullptr;
    std::map<int, int> case_flags_;
    int last_case_ = INT_MIN, last_case_kind_ = INT_MIN;  // the result case looked up last
};

// The flat index of definer D of target T, and back.
inline int flat_definer(std::size_t target, std::size_t definer) { return static_cast<int>(target * 32 + definer); }
inline std::pair<std::size_t, std::size_t> definer_of(int flat) {
    return {static_cast<std::size_t>(flat) / 32, static_cast<std::size_t>(flat) % 32};
}

}  // namespace brx::refs

namespace brx::refs {

// The working file's data file.
inline constexpr Word kWorkingFile = 1;
// The longest record read back.
inline constexpr int kLongestRecord = 1 << 24;

// What the superelement selected on the current input (a data base)
// defines, looked up through the record routines.
class WorkingTargets final : public Targets {
public:
    void definers(const Target& t, std::span<const int> numbers, std::vector<std::uint32_t>& masks) override;
    bool holds_any(const Target& t) override;
    void find_namers(const Naming& n, int type, int field, const NumberSet& numbers, std::map<int, Namer>& out) override;
    int element_type(int number) override;
    int definition_codes(std::string_view type, int number) override;
    int alternative_points(int alt, int element) override;
    int complex_flag(int number) override;
    bool hierarchy_under(int number, std::vector<int>& under) override;

private:
    // The record of TYPE with the NREF reference values REFS into the
    // buffer: GRES73's status (0 when found, 7351 / 7352 too; a longer
    // record read again whole).
    int get(std::string_view type, std::span<const int> refs, int nref);
    std::span<const float> got() const;
    // Whether TYPE's records are keyed by WORD (one reference value);
    // NREF: the group's, -1 when the superelement has none of it.
    bool keyed_by(std::string_view type, int word, int& nref);
    // The numbers in word D.word of every record of D.type.
    const std::unordered_set<int>& walked(const Definer& d);
    // Which of NUMBERS the keyed data group TYPE holds (bit BIT of MASKS).
    void present(std::string_view type, std::span<const int> numbers, std::uint32_t bit, std::vector<std::uint32_t>& masks);
    std::vector<float> buffer_;
    int nw_ = 0;
    std::map<std::string_view, int> keyed_;  // by definer type: see keyed_by
    std::map<std::string, std::unordered_set<int>> walked_;
};

// The ledger of what the running command writes on the working file: the
// put path hands it every record (resultdata/written.h); it keeps a book
// for each superelement and for each table not yet saved, the record put
// last held open for the pieces that may follow it.
class WorkingLedger final : public WrittenLedger {
public:
    WorkingLedger() { ledger_.set_namers_kept(false); }
    int words_before(WrittenOwner owner, std::string_view name, int nref, const std::array<int, 3>& refs,
                     int position) override;
    void put(WrittenOwner owner, const PutWords& words) override;
    void put_run(WrittenOwner owner, std::string_view name, int record_type, std::span<const float> words,
                 std::span<const std::uint32_t> at, int ref_word) override;
    void removed(WrittenOwner owner, std::string_view name, int nref, const std::array<int, 3>& refs,
                 std::span<const float> before) override;
    void saved(Word j, int superelement) override;
    void gone(Word j) override;

    Ledger& ledger() { return ledger_; }
    // The book of SUPERELEMENT; nullptr when the command put nothing there.
    Book* book(int superelement);
    // What does not resolve of what the command wrote in SUPERELEMENT, or
    // in every superelement (named in each problem when there are more
    // than one, or it is not 1): settled in the working file, each book
    // once unless it changed since.
    [[nodiscard]] std::vector<ReferenceProblem> settle(int superelement);
    [[nodiscard]] std::vector<ReferenceProblem> settle_all();

private:
    struct Open {
        bool active = false;
        WrittenOwner owner = 0;
        int nref = 0;
        std::array<int, 3> refs{};
        std::vector<float> words;
        long long length = 0;
        long long next = 0;
    };
    void finish_open();
    bool is_open(WrittenOwner owner, const Role& r, const std::array<int, 3>& refs) const;
    // The book of OWNER, as one about to change (its settling void).
    Book& book_of(WrittenOwner owner);
    bool own(Book& b, const Role& role, int nref, const std::array<int, 3>& refs, int change);
    // Settles the books of SUPERELEMENTS (all when empty) into OUT.
    void settle_into(const std::vector<int>& superelements, std::vector<ReferenceProblem>& out);

    Ledger ledger_;
    std::map<WrittenOwner, Book> books_;
    Open open_;
    const Role* open_role_ = nullptr;
    std::vector<float> rewritten_;  // the words of a record put again, as they are now
    // The books found last, by their owners (the tables a command fills
    // alternate); emptied when a book goes.
    std::array<std::pair<WrittenOwner, Book*>, 16> recent_books_{};
    void forget_recent_books() { recent_books_.fill({0, nullptr}); }
};

// The running command's ledger; nullptr when no checked command runs.
WorkingLedger* working_ledger();

}  // namespace brx::refs
