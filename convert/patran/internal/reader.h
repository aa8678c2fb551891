// The neutral file reader's machinery shared by its packet readers: the
// card source with its packet cursor, the record output, and the number
// tables of the nodes and elements.
//
// States of one READ: header expected -> packet open (its KC cards read
// from the file as the packet reader takes them, in layout order, and held
// while the packet lasts) -> the rest of its cards read past -> header
// expected ... -> end processing (packet 99, or the end of the file between
// packets) -> saved. Any failure leaves the machinery in "failed" with the
// first status kept; nothing after it is written.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/patran/layout.h"
#include "convert/patran/patran.h"

namespace brx::patran {

// The reasons of the converter's written list of what it leaves out
// harmlessly (kHarmless, patran.h), by name: an account gives these, never
// copies of them.
inline constexpr std::string_view kOmittedCase = kHarmless[0].what;
inline constexpr std::string_view kGeometryOnly = kHarmless[1].what;
inline constexpr std::string_view kLaterCoefficient = kHarmless[2].what;
inline constexpr std::string_view kLaterTemperature = kHarmless[3].what;
inline constexpr std::string_view kNoElementTakesIt = kHarmless[4].what;
inline constexpr std::string_view kCongruentElement = kHarmless[5].what;
inline constexpr std::string_view kNoHinge = kHarmless[6].what;
inline constexpr std::string_view kNoPropertyPacket = kHarmless[10].what;
inline constexpr std::string_view kMemberOfElementLeftOut = kHarmless[7].what;
inline constexpr std::string_view kUnusedProperty = kHarmless[8].what;
inline constexpr std::string_view kNotInLibrary = kHarmless[9].what;

// A load of a PATRAN load case used twice, which one use takes and the
// other cannot (a temperature in a NORMAL use beside a TEMPERATURE use):
// carried by the one, nothing to carry for the other.
inline constexpr std::string_view kOtherUseTakesIt = "another use of its load case takes it";
// A solid's property packet holds its material (and material
// transformation), which its elements take: no property record holds it.
inline constexpr std::string_view kSolidProperty = "a solid's property: its elements take its material";

// The most entries a table is given room for ahead, from a count the file
// promises (the summary card): beyond it a table grows as it is filled, so a
// crafted count never claims memory the file does not fill.
inline constexpr int kMaxReserve = 1 << 22;

// File numbers to internal numbers. Internal numbers are given in file
// order (1, 2, ...); the table is sorted by file number before the first
// lookup, which is when duplicates are found.
//
// Most files number their nodes and elements as a run without gaps, in
// file order: while the pairs added continue one run (each file number and
// internal number one above the last), the table holds only the run's first
// pair and its length, which is sorted and free of duplicates by its making.
// The first pair off the run turns the run into pairs and the table goes on
// as a list of pairs. What holds either way: count(), sorted() and find()
// answer as for the list of every pair added.
class NumberTable {
public:
    void add(int external, int internal) {
        sorted_ = false;
        if (pairs_.empty()) {
            if (run_ == 0) {
                run_external_ = external;
                run_internal_ = internal;
                run_ = 1;
                return;
            }
            if (static_cast<long long>(external) == static_cast<long long>(run_external_) + run_ &&
                static_cast<long long>(internal) == static_cast<long long>(run_internal_) + run_) {
                ++run_;
                return;
            }
            spill();
        }
        pairs_.emplace_back(external, internal);
    }
    // Room for N entries ahead (a hint, taken when the run ends; at most
    // kMaxReserve).
    void reserve(int n) { hint_ = std::clamp(n, 0, kMaxReserve); }
    int count() const { return run_ + static_cast<int>(pairs_.size()); }
    // Sorts; the first file number that occurs twice, or 0.
    int sort() {
        if (run_ > 0) {
            sorted_ = true;
            return 0;
        }
        if (!sorted_) {
            std::stable_sort(pairs_.begin(), pairs_.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            sorted_ = true;
        }
        for (std::size_t k = 1; k < pairs_.size(); ++k)
            if (pairs_[k].first == pairs_[k - 1].first) return pairs_[k].first;
        return 0;
    }
    bool sorted() const { return sorted_; }
    // The internal number of file number EXTERNAL; 0 when there is none.
    int find(int external) const {
        if (run_ > 0) {
            const long long at = static_cast<long long>(external) - run_external_;
            return at >= 0 && at < run_ ? run_internal_ + static_cast<int>(at) : 0;
        }
        if (!pairs_.empty()) {
            // A list that runs without gaps from its first number: the place.
            const long long at = static_cast<long long>(external) - pairs_.front().first;
            if (at >= 0 && at < static_cast<long long>(pairs_.size())) {
                const auto k = static_cast<std::size_t>(at);
                if (pairs_[k].first == external && (k == 0 || pairs_[k - 1].first != external)) return pairs_[k].second;
            }
        }
        const auto it =
            std::lower_bound(pairs_.begin(), pairs_.end(), external, [](const auto& p, int v) { return p.first < v; });
        return it != pairs_.end() && it->first == external ? it->second : 0;
    }
    void clear() {
        pairs_.clear();
        run_ = 0;
        sorted_ = false;
        left_out_.clear();
    }
    // File numbers met and left out (an element of an unknown shape): what
    // later packets give for them is passed over, not an error.
    void leave_out(int external) { left_out_.insert(external); }
    bool left_out(int external) const { return !left_out_.empty() && left_out_.count(external) > 0; }

private:
    // The run as pairs, the list then taking every pair after it.
    void spill() {
        pairs_.reserve(std::max(static_cast<std::size_t>(run_) + 1, static_cast<std::size_t>(hint_)));
        for (int k = 0; k < run_; ++k) pairs_.emplace_back(run_external_ + k, run_internal_ + k);
        run_ = 0;
    }

    std::vector<std::pair<int, int>> pairs_;
    int run_external_ = 0, run_internal_ = 0;  // the run's first pair
    int run_ = 0;                              // its length; 0 when the list holds the pairs
    int hint_ = 0;
    bool sorted_ = false;  // sorted since the last add
    std::set<int> left_out_;
};

// The file's last line when it ended without its end of line inside a card
// (see layout::kCutMark), and its number.
struct CutCard {
    bool cut = false;
    long long line = 0;
};
// A read error (status 2) of a packet that holds the cut card is the end of
// the file inside the packet: said, naming the line, and status 1 returned.
// Any other status ST comes back as it is.
int cut_short(const CutCard& cut, int st);

// What packet IT gives for element EXTERNAL, which was left out, is passed
// over (said, severity 1).
void say_left_out(int external, int it);

// Messages said once per element, node or load, kept to a few of a kind: the
// first kSaid of a kind are said in full, the rest only counted, and
// say_counts() ends with one line per kind that was cut, its count and its
// label. A model of a million elements that all lack the same thing gives a
// handful of lines, not a million.
class FewOfAKind {
public:
    static constexpr int kSaid = 5;
    // True when this message of KIND is to be said; false when it is only
    // counted. KIND is the message's first line as MSGPUT takes it; its
    // count line shows it with each field as "#". SEVERITY is the message's
    // own, given to its count line.
    [[nodiscard]] bool say(std::string_view kind, int severity) {
        auto it = kinds_.find(kind);
        if (it == kinds_.end()) it = kinds_.emplace(std::string(kind), Kind{0, severity}).first;
        return ++it->second.count <= kSaid;
    }
    // The count line of every kind with messages not said.
    void say_counts() const;
    void clear() { kinds_.clear(); }

private:
    struct Kind {
        long long count = 0;
        int severity = 0;
    };
    std::map<std::string, Kind, std::less<>> kinds_;
};

// V as a message field of WIDTH columns shows it, right-justified, but
// wider when it needs more: never the stars of a field too narrow. The
// message line holds it as text (no field is left for it).
std::string wide(long long v, int width);

// Whether LC is a PATRAN load case the READ maps (1 to kMaxLoadCases); when
// it is not, said (severity 2), the caller ending the reading.
[[nodiscard]] bool load_case_in_range(long long lc);

// Why COUNT real fields of CARD from column FROM on were refused: the first
// field refused named, as a real beyond the range of a 4-byte real or as a
// field that is not a number (severity 2).
void say_refused_reals(std::string_view card, int from, int count);

// A value as a message shows it: the digits a 4-byte real holds, "1.5",
// "-2.1E+11".
std::string shown_value(double v);

// A value outside its meaning (layout.h), said (severity 2): "ITEM NUMBER
// (packet IT, line LINE):" (LINE 0: none named), then WHAT (the field and
// its value, or the dimensions of a relation and theirs) and MUST, what it
// must be, and THEN as a line of its own when given.
void say_outside(std::string_view item, long long number, int it, long long line, std::string_view what,
                 std::string_view must, std::string_view then = {});
// What a WRITE says after a value of the working file that READ would refuse.
inline constexpr std::string_view kNotReadBack = "a neutral file that holds it would not be read back";
// Whether V, a value of FIELD of ITEM NUMBER of packet IT, means what the
// field means (layout.h); when not, said on LINE (naming the field as NAME,
// when given), THEN after it.
[[nodiscard]] bool value_meant(layout::Field field, double v, std::string_view item, long long number, int it,
                               long long line, std::string_view name = {}, std::string_view then = {});
// The same for a value a WRITE is to put in packet IT: said with kNotReadBack.
[[nodiscard]] inline bool write_meant(layout::Field field, double v, std::string_view item, int number, int it,
                                      std::string_view name = {}) {
    return value_meant(field, v, item, number, it, 0, name, kNotReadBack);
}
// Whether the dimensions DIMS of section record RECORD of property PID in
// packet IT mean what they must and stand to each other as they must
// (layout.h); when not, said on the line LINE_OF (K) gives of dimension K
// (0: none), with the value numbers of PATRAN from FIRST on (0: none), THEN
// after it.
[[nodiscard]] bool section_meant(std::string_view record, long long pid, int it, std::span<const double> dims,
                                 int first, const std::function<long long(int)>& line_of, std::string_view then = {});

// The elements' GELREF1 records as the reader holds them instead of putting
// them at once: record KEY (1, 2, 3 ... in the order they are given) with
// its words as they would be put (word 0 its length). One written over
// while held is changed where it is held, so that each is put once, as it
// finally stands, rather than put and written over (each record written
// over is taken back and given anew by the working file's reference
// account).
//
// Most records are of the plain form: 13 words, word 1 the element's
// number (the key plus FIRST - 1), words 3 to 8 zero. Of those only words 2
// and 9 to 12 (material, property, hinge, eccentricity and frame
// references) differ, and they are most often the same from one element to
// the next: each record keeps the number of its words among the distinct
// ones kept (4 bytes an element when they repeat), and any other record is
// kept whole.
class HeldElementRefs {
public:
    static constexpr std::size_t kPlainWords = 13;

    explicit HeldElementRefs(int first = 1) : first_(first) {}
    // The next record, key count() + 1.
    void hold(std::span<const float> words) {
        which_.push_back(kNone);
        keep(count(), words);
    }
    int count() const { return static_cast<int>(which_.size()); }
    bool holds(int key) const { return key >= 1 && key <= count(); }
    // The words of record KEY (1..count()) into OUT (as many as it has
    // room for); its length.
    std::size_t copy(int key, std::span<float> out) const {
        const std::uint32_t k = which_[static_cast<std::size_t>(key - 1)];
        if (k == kNone) {
            const std::vector<float>& w = whole_.at(key);
            std::copy_n(w.begin(), std::min(w.size(), out.size()), out.begin());
            return w.size();
        }
        std::array<float, kPlainWords> w{};
        w[0] = static_cast<float>(kPlainWords);
        w[1] = static_cast<float>(key + first_ - 1);
        const Varying& v = distinct_[k].words;
        w[2] = v[0];
        std::copy(v.begin() + 1, v.end(), w.begin() + 9);
        std::copy_n(w.begin(), std::min(w.size(), out.size()), out.begin());
        return w.size();
    }
    // The number of words of record KEY.
    std::size_t length(int key) const {
        const std::uint32_t k = which_[static_cast<std::size_t>(key - 1)];
        return k == kNone ? whole_.at(key).size() : kPlainWords;
    }
    // Its words from the first on written over by WORDS, as the working
    // file writes over a record: lengthened when they go beyond it.
    void write_over(int key, std::span<const float> words) {
        // Words that cover the whole record are the record (the most common
        // case: a record got, changed and written back).
        if (words.size() >= length(key)) {
            keep(key, words);
            return;
        }
        if (scratch_.size() < kPlainWords) scratch_.resize(kPlainWords);
        std::size_t n = copy(key, scratch_);
        if (n > scratch_.size()) {
            scratch_.resize(n);
            static_cast<void>(copy(key, scratch_));
        }
        n = std::max(n, words.size());
        if (n > scratch_.size()) scratch_.resize(n);
        std::copy(words.begin(), words.end(), scratch_.begin());
        keep(key, std::span<const float>(scratch_.data(), n));
    }
    void clear() {
        which_ = {};
        distinct_ = {};
        whole_.clear();
        scratch_ = {};
    }

private:
    using Varying = std::array<float, 5>;  // words 2, 9, 10, 11 and 12
    struct Distinct {
        Varying words{};
        std::uint32_t users = 0;  // records that have them
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;  // a record kept whole
    static bool same(const Varying& a, const Varying& b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

    // Record KEY's words WORDS kept, by their varying words when they are of
    // the plain form. The varying words are shared with the record before
    // it or the last kept when they are the same (to the bit); a record's
    // own that no other has are written over in place.
    void keep(int key, std::span<const float> words) {
        const auto at = static_cast<std::size_t>(key - 1);
        const std::uint32_t old = which_[at];
        const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
        const bool plain = words.size() == kPlainWords && bits(words[0]) == bits(static_cast<float>(kPlainWords)) &&
                           bits(words[1]) == bits(static_cast<float>(key + first_ - 1)) &&
                           std::all_of(words.begin() + 3, words.begin() + 9, [&](float v) { return bits(v) == 0; });
        if (!plain) {
            whole_[key].assign(words.begin(), words.end());
            if (old != kNone) --distinct_[old].users;
            which_[at] = kNone;
            return;
        }
        if (old == kNone && !whole_.empty()) whole_.erase(key);
        Varying v{words[2]};
        std::copy(words.begin() + 9, words.end(), v.begin() + 1);
        if (old != kNone && same(distinct_[old].words, v)) return;
        std::uint32_t k = kNone;
        if (at > 0 && which_[at - 1] != kNone && same(distinct_[which_[at - 1]].words, v))
            k = which_[at - 1];
        else if (!distinct_.empty() && same(distinct_.back().words, v))
            k = static_cast<std::uint32_t>(distinct_.size() - 1);
        else if (old != kNone && distinct_[old].users == 1)
            k = old;
        else {
            distinct_.push_back({v, 0});
            k = static_cast<std::uint32_t>(distinct_.size() - 1);
        }
        distinct_[k].words = v;
        if (old != kNone) --distinct_[old].users;
        ++distinct_[k].users;
        which_[at] = k;
    }

    int first_ = 1;
    std::vector<std::uint32_t> which_;         // [key - 1]: its varying words in distinct_, or kNone
    std::vector<Distinct> distinct_;           // the varying words kept
    std::map<int, std::vector<float>> whole_;  // records not of the plain form
    std::vector<float> scratch_;               // a record written over
};

// What the reader keeps of its elements for the packets that come after
// them (properties, loads, temperatures): per element its file number, its
// property number (geometry reference, 0 none), whether it is a bar, its
// configuration and the node count of its card. Its type and nodes are in
// its records in the working file and are taken from there.
//
// Elements are added in internal number order (1, 2, ...). Elements that
// follow each other with file numbers one apart and the same property, bar
// flag, configuration and node count share one run, so a model whose
// elements come in blocks keeps a few runs whatever its size; only a model
// whose every element differs from the one before keeps a run per element.
//
// A property packet that takes the property reference away from its
// elements (clear_property) is kept as the highest internal number at that
// time, per property: those elements answer property 0 from then on, and an
// element of that property read later still answers the property. A single
// element can also lose its reference (clear_element).
class ElementList {
public:
    struct Element {
        int internal = 0;
        int external = 0;
        int pid = 0;  // property number now, 0 none
        bool bar = false;
        int config = 0;
        int nodes = 0;
        int shape = 0;  // the PATRAN shape of its KARVO type
    };

    // The next element (internal number count() + 1).
    void add(int external, int pid, bool bar, int config, int nodes, int shape) {
        ++count_;
        if (!runs_.empty()) {
            const Run& r = runs_.back();
            if (r.pid == pid && r.bar == bar && r.config == config && r.nodes == nodes && r.shape == shape &&
                static_cast<long long>(external) == static_cast<long long>(r.external) + (count_ - r.first))
                return;
        }
        runs_.push_back({count_, external, pid, config, nodes, shape, bar});
    }
    int count() const { return count_; }
    // How many runs the list keeps.
    std::size_t runs() const { return runs_.size(); }
    // Element INTERNAL, 1 <= INTERNAL <= count().
    Element at(int internal) const {
        const auto it =
            std::upper_bound(runs_.begin(), runs_.end(), internal, [](int v, const Run& r) { return v < r.first; });
        return element(*(it - 1), internal, cleared_up_to(it[-1].pid));
    }
    // F(const Element&) for every element in internal order; the first
    // non-zero answer of F ends the walk and is returned.
    template <class F>
    int each(F&& f) const {
        for (std::size_t k = 0; k < runs_.size(); ++k) {
            const Run& r = runs_[k];
            const int cleared = cleared_up_to(r.pid);
            for (int e = r.first; e < end_of(k); ++e)
                if (const int st = f(element(r, e, cleared))) return st;
        }
        return 0;
    }
    // F(const Element&) for every element whose property number is PID now,
    // in internal order, as each().
    template <class F>
    int each_with_property(int pid, F&& f) const {
        for (std::size_t k = 0; k < runs_.size(); ++k) {
            const Run& r = runs_[k];
            if (pid != 0 && r.pid != pid) continue;
            const int cleared = cleared_up_to(r.pid);
            for (int e = r.first; e < end_of(k); ++e) {
                const Element el = element(r, e, cleared);
                if (el.pid != pid) continue;
                if (const int st = f(el)) return st;
            }
        }
        return 0;
    }
    // The elements of property PID read so far answer property 0 from now on.
    void clear_property(int pid) {
        if (pid == 0) return;
        int& upto = cleared_[pid];
        upto = std::max(upto, count_);
    }
    // Element INTERNAL answers property 0 from now on.
    void clear_element(int internal) { cleared_elements_.insert(internal); }
    // A property packet of PID met, and one whose records were written (its
    // elements took it).
    void property_met(int pid) { met_.insert(pid); }
    void property_given(int pid) { given_.insert(pid); }
    bool met(int pid) const { return met_.count(pid) != 0; }
    bool given(int pid) const { return given_.count(pid) != 0; }
    // Whether every element's property now is one given (or none).
    bool every_property_given() const {
        for (const Run& r : runs_)
            if (r.pid != 0 && !given(r.pid) && cleared_up_to(r.pid) < count_) return false;
        return true;
    }
    void clear() {
        runs_.clear();
        cleared_.clear();
        cleared_elements_.clear();
        met_.clear();
        given_.clear();
        count_ = 0;
    }

private:
    struct Run {
        int first = 0;     // internal number of its first element
        int external = 0;  // file number of its first element
        int pid = 0;
        int config = 0;
        int nodes = 0;
        int shape = 0;
        bool bar = false;
    };
    int end_of(std::size_t k) const { return k + 1 < runs_.size() ? runs_[k + 1].first : count_ + 1; }
    int cleared_up_to(int pid) const {
        if (pid == 0 || cleared_.empty()) return 0;
        const auto it = cleared_.find(pid);
        return it == cleared_.end() ? 0 : it->second;
    }
    Element element(const Run& r, int internal, int cleared) const {
        const bool gone = r.pid != 0 && (internal <= cleared ||
                                         (!cleared_elements_.empty() && cleared_elements_.count(internal) > 0));
        return {internal, r.external + (internal - r.first), gone ? 0 : r.pid, r.bar, r.config, r.nodes, r.shape};
    }

    std::vector<Run> runs_;
    std::map<int, int> cleared_;      // property -> highest internal number cleared
    std::set<int> cleared_elements_;  // single elements cleared
    std::set<int> met_, given_;       // property packets met, and given to their elements
    int count_ = 0;
};

// Whether property PID of PATRAN shape SHAPE fits element EL: a bar's
// property a bar, a shell's a shell, a solid's a solid (shape_kind). When
// it does not, said (severity 2, naming both): its values would be taken
// for what the element is not (a thickness for a solid, a section for a
// shell), and the element would name a material through a property no
// record of its kind holds.
[[nodiscard]] bool property_fits(int pid, int shape, const ElementList::Element& el);

struct Frame {
    int type = 0;
    std::array<double, 18> v{};
};

}  // namespace brx::patran
