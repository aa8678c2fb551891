// The reference table of interface data and the check by it
// (services/references.h): the records of the data types that name
// something, what each of their fields names, what defines the named
// items; the references kept from records as they are met, and their
// resolution against what some data at hand defines (the working file, a
// formatted interface file).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datastore/word.h"
#include "services/account.h"
#include "services/references.h"

namespace brx::refs {

// A data type whose records define items of a kind, by the number in WORD,
// of a class an element's kind is held against (empty: of none).
struct Definer {
    std::string_view type;
    int word = 2;
    std::string_view cls;
};

// A kind of the interface data type table ("NODE", "MATE" ...) and what
// defines its items.
struct Target {
    std::string_view kind;
    ReferenceKind reference = ReferenceKind::kNode;
    std::span<const Definer> definers;
};

// How a field lies in its record.
enum class Layout : std::uint8_t {
    kWord,     // the number in WORD
    kPerNode,  // GELREF1: the number in WORD, or -1 there and a list of one a node
    kNodes,    // GELMNT1: the nodes from WORD on, as many as the element type has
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

// What interface data define, looked up for resolve().
class Targets {
public:
    virtual ~Targets() = default;
    // The data types whose records define item NUMBER of target T, in the
    // table's order (names of the table); none when nothing does.
    virtual const std::vector<std::string_view>& definers(const Target& t, long long number) = 0;
    // Whether the data hold any item of target T: data that hold none (a
    // load interface file holds no nodes, a file of results alone no
    // definitions) are not data to hold a reference to T against.
    virtual bool holds_any(const Target& t) = 0;
    // The element type of element NUMBER (GELMNT1 word 4); -1 none.
    virtual int element_type(long long number) = 0;
    // The codes of result definition NUMBER of data type TYPE (word 3); -1 none.
    virtual int definition_codes(std::string_view type, long long number) = 0;
    // The points of result point alternative ALT of ELEMENT (RDPOINTS word
    // 7, layers x points x points across); -1 none.
    virtual int alternative_points(long long alt, long long element) = 0;
    // Word 6 of result case NUMBER (0 real, 1 complex); -1 none.
    virtual int complex_flag(long long number) = 0;
    // Whether hierarchy reference NUMBER is reached from the top.
    virtual bool reached_from_top(long long number) = 0;
};

// The references of records, kept as they are met.
class References {
public:
    // Record WORDS (word 1, its count, at [0]) of data type TYPE.
    void record(std::string_view type, std::span<const float> words);
    // A record that could not be read back: TYPE, its first reference
    // value KEY, the status STATUS.
    void unread(std::string_view type, long long key, int status);
    // What does not resolve in TARGETS, of every record given.
    [[nodiscard]] std::vector<ReferenceProblem> resolve(Targets& targets);
    // The references of the records given since the last flush resolved
    // in TARGETS (what does not onto OUT) and let go: a long walk keeps
    // what it met in pieces. Element numbers and hierarchy entries stay to
    // the end (resolve).
    void flush(Targets& targets, std::vector<ReferenceProblem>& out);
    [[nodiscard]] std::size_t held() const { return named_.size() + counts_.size(); }

private:
    struct Named {
        const Naming* from;
        const Field* field;
        std::int32_t from_number;
        std::int32_t item;     // a result's node or element (word 3), else 0
        std::int32_t number;
        std::int32_t element;  // whose kind it must fit (0: none)
        bool sized;            // the element names a section or thickness
    };
    struct ValueCount {
        const Naming* from;
        std::int32_t from_number, result_case, item, definition, alternative;
        std::int32_t values;
    };
    struct Unread {
        std::string type;
        long long key;
        int status;
    };
    std::vector<Named> named_;
    std::vector<ValueCount> counts_;
    std::vector<std::int64_t> element_numbers_;  // GELMNT1 word 2, the element's own number
    std::vector<std::int32_t> hierarchy_;
    std::vector<Unread> unread_;
};

// The number of a record word (nearest whole number; 0 beyond the record).
int word_number(std::span<const float> words, int word);

// The result points of an RDPOINTS record that hold values: its entries
// (word 7: layers x 10000 + points x 100 + points across) but those of -1.
int result_points(std::span<const float> words);

// What the records of a file define, gathered as they are met (a
// formatted interface file read once).
class FileTargets final : public Targets {
public:
    // Record WORDS (word 1, its count, at [0]) of data type TYPE.
    void record(std::string_view type, std::span<const float> words);
    const std::vector<std::string_view>& definers(const Target& t, long long number) override;
    bool holds_any(const Target& t) override;
    int element_type(long long number) override;
    int definition_codes(std::string_view type, long long number) override;
    int alternative_points(long long alt, long long element) override;
    int complex_flag(long long number) override;
    bool reached_from_top(long long number) override;

private:
    std::map<std::pair<std::string_view, long long>, std::vector<std::string_view>> defined_;  // (target kind, number)
    std::vector<std::string_view> none_;
    std::set<std::string_view> kinds_;  // the target kinds of which an item was met
    std::unordered_map<long long, int> element_types_;
    std::map<std::pair<std::string, long long>, int> codes_;
    std::map<std::pair<long long, long long>, int> points_;
    std::unordered_map<long long, int> complex_;
    std::map<long long, std::vector<long long>> under_;  // HIERARCH: the entries under each
    bool hierarchy_walked_ = false;
    std::unordered_set<long long> reached_;
};

// The working file's data file.
inline constexpr Word kWorkingFile = 1;
// The longest record read back, and chain of records of one identification.
inline constexpr int kLongestRecord = 1 << 24;
inline constexpr int kLongestChain = 1 << 20;

// What the superelement selected on the current input (a data base)
// defines, looked up through the record routines, each item once.
class WorkingTargets final : public Targets {
public:
    const std::vector<std::string_view>& definers(const Target& t, long long number) override;
    bool holds_any(const Target& t) override;
    int element_type(long long number) override;
    int definition_codes(std::string_view type, long long number) override;
    int alternative_points(long long alt, long long element) override;
    int complex_flag(long long number) override;
    bool reached_from_top(long long number) override;

    // The record of TYPE with the NREF reference values REFS into the
    // buffer: GRES73's status (0 when found, 7351 / 7352 too; a longer
    // record read again whole).
    int get(std::string_view type, std::span<const int> refs, int nref);
    std::span<const float> got() const;
    std::vector<float>& buffer() { return buffer_; }

private:
    // Whether TYPE's records are keyed by WORD (one reference value);
    // NREF: the group's, -1 when the superelement has none of it.
    bool keyed_by(std::string_view type, int word, int& nref);
    // The numbers in word D.word of every record of D.type.
    const std::unordered_set<long long>& walked(const Definer& d);
    std::vector<float> buffer_;
    int nw_ = 0;
    // Items of a target of one definer (nodes, elements): the numbers found.
    std::map<const Target*, std::unordered_set<long long>> found_one_;
    std::map<std::pair<const Target*, long long>, std::vector<std::string_view>> found_;
    std::vector<std::string_view> none_, one_;
    std::map<const Target*, bool> holds_;
    std::map<std::string_view, int> keyed_;  // by definer type: see keyed_by
    std::map<std::string, std::unordered_set<long long>> walked_;
    std::unordered_map<long long, int> element_types_;
    std::map<std::pair<std::string, long long>, int> codes_;
    std::map<std::pair<long long, long long>, int> points_;
    std::unordered_map<long long, int> complex_;
    bool hierarchy_walked_ = false;
    std::unordered_set<long long> reached_;
};

}  // namespace brx::refs
