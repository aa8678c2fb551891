// The definitions of a merged file brought into the working file (MERGE).
// What holds is stated in commands/internal/mergedefs.h.
#include "commands/internal/mergedefs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/message.h"
#include "commands/internal/merge.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/services.h"

namespace brx::commands {
namespace {

constexpr int kMaxWords = 10240;

// A kind of definition keyed by one reference value (word 2), the word
// that holds its number in the records that name it, and those records'
// data types; ALL: every definition of the file comes, named or not (the
// reaction and boundary condition definitions, which always came where the
// working file had none of their number).
struct DefinitionKind {
    std::string_view name;
    int word;
    std::array<std::string_view, 3> users;
    bool all = false;
};

// RDIELCOR first: the point records name it, and are compared and written
// with its numbers in the working file.
constexpr std::array<DefinitionKind, kDefinitionKinds> kKinds = {{
    {"RDIELCOR", 4, {"RDPOINTS"}},
    {"RDNODRES", 4, {"RVNODDIS", "RVNODVEL", "RVNODACC"}},
    {"RDNODREA", 4, {"RVNODREA"}, true},
    {"RDNODBOC", 5, {"RVNODREA"}, true},
    {"RDSTRESS", 5, {"RVSTRESS"}},
    {"RDSTRAIN", 5, {"RVSTRAIN"}},
    {"RDFORCES", 5, {"RVFORCES"}},
    {"RDELNFOR", 5, {"RVELNFOR"}},
}};
constexpr std::size_t kCoordinates = 0;  // the kind the point records name

// The result records whose word 4 is a point alternative.
constexpr std::array<std::string_view, 4> kPointUsers = {"RVSTRESS", "RVSTRAIN", "RVFORCES", "RVELNFOR"};
constexpr int kAlternativeWord = 4;

// A record's name as one number (name_key; 0 for a name longer than 8
// characters): the names above are looked for by it, as every record of a
// merged file asks for them. Each of those names has 8 characters, so that
// the same number is the same name.
constexpr std::uint64_t record_key(std::string_view name) { return name.size() > 8 ? 0 : name_key(name); }

// A data type whose records name definitions of kind KIND (the users above,
// in their order).
struct Use {
    std::uint64_t user;
    std::size_t kind;
};
constexpr std::size_t kUseCount = [] {
    std::size_t n = 0;
    for (std::size_t k = 0; k < kKinds.size(); ++k)
        for (std::size_t u = 0; u < kKinds[k].users.size(); ++u) n += kKinds[k].users[u].empty() ? 0 : 1;
    return n;
}();
constexpr auto kUses = [] {
    std::array<Use, kUseCount> out{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < kKinds.size(); ++k)
        for (std::size_t u = 0; u < kKinds[k].users.size(); ++u) {
            // (Made anew from its characters: GCC 12 takes a copy of the
            // member for a change of the table.)
            const std::string_view user(kKinds[k].users[u].data(), kKinds[k].users[u].size());
            if (user.empty()) continue;
            if (user.size() != 8) throw "a user's name of other than 8 characters";
            out[n++] = {record_key(user), k};
        }
    return out;
}();
constexpr auto kPointUserKeys = [] {
    std::array<std::uint64_t, kPointUsers.size()> out{};
    for (std::size_t u = 0; u < kPointUsers.size(); ++u) {
        if (kPointUsers[u].size() != 8) throw "a user's name of other than 8 characters";
        out[u] = record_key(kPointUsers[u]);
    }
    return out;
}();

std::optional<std::size_t> kind_of(std::string_view name) {
    for (std::size_t k = 0; k < kKinds.size(); ++k)
        if (kKinds[k].name == name) return k;
    return std::nullopt;
}

// Whether records of the name KEY name a point alternative.
bool names_points(std::uint64_t key) {
    return std::find(kPointUserKeys.begin(), kPointUserKeys.end(), key) != kPointUserKeys.end();
}

int whole(double v) { return std::isfinite(v) && std::fabs(v) < 2.0e9 ? static_cast<int>(std::lround(v)) : 0; }

// The number in word K (from 1) of REC, 0 when the record is shorter.
int number_at(std::span<const double> rec, int k) {
    return k >= 1 && static_cast<std::size_t>(k) <= rec.size() ? whole(rec[static_cast<std::size_t>(k - 1)]) : 0;
}

int mapped(const std::map<int, int>& m, int n) {
    const auto it = m.find(n);
    return it == m.end() ? n : it->second;
}

// A record of the working file (the input): 0 when it is there (BUF, NW
// words), 1 when not, or the negative status of the read.
int working_record(std::string_view name, std::span<const int> ref, std::vector<float>& buf, int& nw) {
    buf.assign(kMaxWords, 0.0f);
    int ierr = 0;
    nw = 0;
    GRES73(name, nw, ref, static_cast<int>(ref.size()), buf, kMaxWords, ierr);
    if (ierr < 0) return ierr;
    const bool there =
        ierr == 0 || ierr == rc::kLongerThanBuffer || ierr == rc::kMoreSameIdent || ierr == rc::kLastSameIdent;
    return there ? 0 : 1;
}

// The highest first reference value of NAME on the working file (0 without
// records), or the negative status of the count.
int highest(std::string_view name, int& top) {
    std::array<int, 3> range{};
    int nrec = 0, nref = 0, st = 0;
    GNRC73(name, nrec, range, nref, st);
    top = st == 0 && nrec > 0 ? range[0] : 0;
    return st < 0 ? st : 0;
}

// Whether definition DEF (with word 4 read through COORD for a point record)
// equals the working file's record BUF of NW words, word 2 (its number)
// aside: the same length, each word within the file-type tolerances.
bool same(const std::vector<double>& def, const std::map<int, int>* coord, const std::vector<float>& buf, int nw) {
    if (nw < 1 || static_cast<std::size_t>(nw) != def.size() || nw > kMaxWords) return false;
    const FileTypeTable& t = file_type_table();
    for (std::size_t j = 2; j < def.size(); ++j) {
        double mine = def[j];
        if (coord != nullptr && j + 1 == kAlternativeWord) mine = mapped(*coord, whole(mine));
        const double theirs = buf[j];
        const double d = std::fabs(mine - theirs);
        if (d > t.abs_tolerance && d > static_cast<double>(t.rel_tolerance) * std::fabs(theirs)) return false;
    }
    return true;
}

void say_renumbered(std::string_view what, int from, int to, bool equal_found) {
    MSGPUT(std::string(what) + " $$$$$$ OF THE FILE DIFFERS FROM THE WORKING FILE'S:");
    MSGFIN(from);
    MSGPUT(equal_found ? "IT IS MERGED AS THE EQUAL $$$$$$ OF THE WORKING FILE."
                       : "IT IS MERGED AS $$$$$$, A NEW NUMBER.");
    MSGFIN(to);
    MSGUSE(0);
}

// The definitions of one data type put into the working file under the
// numbers they get (a point record's coordinates renumbered by COORD), the
// first one said.
class Putter {
public:
    explicit Putter(std::string_view name, const std::map<int, int>* coord = nullptr) : name_(name), coord_(coord) {}

    [[nodiscard]] int put(const std::vector<double>& words, bool wide, int as) {
        std::vector<double> rec = words;
        rec[1] = as;
        if (coord_ != nullptr) rec[kAlternativeWord - 1] = mapped(*coord_, whole(rec[kAlternativeWord - 1]));
        if (!said_) {
            MSGPUT("DATA $$$$$$$$ IS BEING MERGED.");
            MSGFTX(name_);
            MSGUSE(0);
            said_ = true;
        }
        return merge_put(name_, rec, static_cast<int>(rec.size()), wide);
    }

private:
    std::string_view name_;
    const std::map<int, int>* coord_;
    bool said_ = false;
};

// The number before the first new one: past the working file's highest
// (TOP) and every number the merged file defines (up to DEFINED) or names
// (which keep theirs where they can).
int last_in_use(int top, int defined, const std::set<int>& named) {
    return std::max({top, defined, named.empty() ? 0 : *named.rbegin()});
}

}  // namespace

void DefinitionNumbers::renumber(std::string_view name, std::vector<double>& rec, int nw) const {
    const auto set = [&](int word, const std::map<int, int>& m) {
        if (word > nw || static_cast<std::size_t>(word) > rec.size()) return;
        double& v = rec[static_cast<std::size_t>(word - 1)];
        if (const int n = whole(v); n >= 1) v = mapped(m, n);
    };
    const std::uint64_t key = record_key(name);
    for (const Use& u : kUses)
        if (u.user == key) set(kKinds[u.kind].word, number[u.kind]);
    if (names_points(key)) set(kAlternativeWord, alternative);
}

bool DefinitionNumbers::merged(std::string_view name, std::span<const double> rec) const {
    if (name == "RDPOINTS") return alternative.count(number_at(rec, 2)) > 0;
    const std::optional<std::size_t> k = kind_of(name);
    return k && number[*k].count(number_at(rec, 2)) > 0;
}

bool MergedDefinitions::holds(std::string_view name) {
    // (Every definition's name begins with RD: the others are passed by at once.)
    return name.starts_with("RD") && (name == "RDPOINTS" || kind_of(name).has_value());
}

bool MergedDefinitions::take(std::string_view name, std::span<const double> rec, bool wide) {
    if (name == "RDPOINTS") {
        const int alt = number_at(rec, 2), elem = number_at(rec, 3);
        if (rec.size() < 4 || alt < 1 || elem < 1) return false;
        points_[alt][elem] = Def{{rec.begin(), rec.end()}, wide};
        return true;
    }
    const std::optional<std::size_t> k = kind_of(name);
    const int n = number_at(rec, 2);
    if (!k || rec.size() < 2 || n < 1) return false;
    defs_[*k][n] = Def{{rec.begin(), rec.end()}, wide};
    return true;
}

void MergedDefinitions::note_references(std::string_view name, std::span<const double> rec) {
    // The point records name coordinates only for the alternatives that
    // come (bring_across).
    if (name == "RDPOINTS") return;
    const std::uint64_t key = record_key(name);
    for (const Use& u : kUses)
        if (u.user == key)
            if (const int n = number_at(rec, kKinds[u.kind].word); n >= 1) named_[u.kind].insert(n);
    if (names_points(key))
        if (const int a = number_at(rec, kAlternativeWord); a >= 1) {
            alternatives_named_.insert(a);
            if (const int e = number_at(rec, 3); e >= 1) elements_named_[a].insert(e);
        }
}

int MergedDefinitions::points_that_come(Points& points) const {
    points.clear();
    std::map<int, bool> held;  // element -> the working file holds it
    std::vector<float> buf;
    int nw = 0;
    for (const auto& [alt, elems] : points_) {
        if (!alternatives_named_.count(alt)) continue;  // nothing merged names it
        const auto named = elements_named_.find(alt);
        std::map<int, Def>& to = points[alt];
        for (const auto& [elem, d] : elems) {
            bool comes = named != elements_named_.end() && named->second.count(elem) > 0;
            if (!comes) {
                auto [it, fresh] = held.try_emplace(elem, false);
                if (fresh) {
                    const std::array<int, 1> ref = {elem};
                    const int got = working_record("GELMNT1", ref, buf, nw);
                    if (got < 0) return got;
                    it->second = got == 0;
                }
                comes = it->second;
            }
            if (comes) to.emplace(elem, d);
        }
    }
    return 0;
}

int MergedDefinitions::bring_across(DefinitionNumbers& numbers) const {
    numbers = DefinitionNumbers{};
    Points points;
    if (const int st = points_that_come(points); st != 0) return st;
    // The coordinates the point records that come name.
    std::set<int> coordinates;
    for (const auto& [alt, elems] : points)
        for (const auto& [elem, d] : elems)
            if (const int n = number_at(d.words, kAlternativeWord); n >= 1) coordinates.insert(n);
    if (const int st = bring_kind(kCoordinates, coordinates, numbers); st != 0) return st;
    if (const int st = bring_points(points, numbers); st != 0) return st;
    for (std::size_t k = 0; k < kKinds.size(); ++k)
        if (k != kCoordinates)
            if (const int st = bring_kind(k, named_[k], numbers); st != 0) return st;
    return 0;
}

int MergedDefinitions::bring_kind(std::size_t k, const std::set<int>& named, DefinitionNumbers& numbers) const {
    const std::string_view name = kKinds[k].name;
    std::map<int, int>& to = numbers.number[k];
    int top = 0;
    if (const int st = highest(name, top); st < 0) return st;
    int next = last_in_use(top, defs_[k].empty() ? 0 : defs_[k].rbegin()->first, named);
    std::vector<float> buf;
    int nw = 0;
    Putter putter(name);
    for (const auto& [n, d] : defs_[k]) {
        const bool wanted = named.count(n) > 0;
        if (!wanted && !kKinds[k].all) continue;  // nothing merged names it
        const std::array<int, 1> ref = {n};
        const int got = working_record(name, ref, buf, nw);
        if (got < 0) return got;
        if (got == 1) {
            if (const int st = putter.put(d.words, d.wide, n); st != 0) return st;
            to[n] = n;
            continue;
        }
        // One nothing names is merged only where the working file has none.
        if (!wanted || same(d.words, nullptr, buf, nw)) {
            to[n] = n;
            continue;
        }
        // Another number of the working file holding the same definition.
        int equal = 0;
        for (int b = 1; b <= top && equal == 0; ++b) {
            const std::array<int, 1> other = {b};
            const int there = b == n ? 1 : working_record(name, other, buf, nw);
            if (there < 0) return there;
            if (there == 0 && same(d.words, nullptr, buf, nw)) equal = b;
        }
        const int as = equal != 0 ? equal : ++next;
        if (equal == 0)
            if (const int st = putter.put(d.words, d.wide, as); st != 0) return st;
        to[n] = as;
        say_renumbered(name, n, as, equal != 0);
    }
    return 0;
}

int MergedDefinitions::bring_points(const Points& points, DefinitionNumbers& numbers) const {
    constexpr std::string_view kName = "RDPOINTS";
    const std::map<int, int>& coord = numbers.number[kCoordinates];
    int top = 0;
    if (const int st = highest(kName, top); st < 0) return st;
    int next = last_in_use(top, points_.empty() ? 0 : points_.rbegin()->first, alternatives_named_);
    std::vector<float> buf;
    int nw = 0;
    Putter putter(kName, &coord);
    // Whether every point record of ELEMS equals the working file's of
    // alternative ALT (ABSENT collects those it lacks; with none allowed,
    // a lacking one is a difference). 1 same, 0 not, or a negative status.
    const auto compare = [&](const std::map<int, Def>& elems, int alt, std::vector<int>* absent) {
        for (const auto& [elem, d] : elems) {
            const std::array<int, 2> ref = {alt, elem};
            const int got = working_record(kName, ref, buf, nw);
            if (got < 0) return got;
            if (got == 1 && absent != nullptr) {
                absent->push_back(elem);
                continue;
            }
            if (got == 1 || !same(d.words, &coord, buf, nw)) return 0;
        }
        return 1;
    };
    for (const auto& [alt, elems] : points) {
        std::vector<int> absent;
        const int own = compare(elems, alt, &absent);
        if (own < 0) return own;
        if (own == 1) {
            for (const int elem : absent)
                if (const int st = putter.put(elems.at(elem).words, elems.at(elem).wide, alt); st != 0) return st;
            numbers.alternative[alt] = alt;
            continue;
        }
        int equal = 0;
        for (int b = 1; b <= top && equal == 0; ++b) {
            if (b == alt) continue;
            const int st = compare(elems, b, nullptr);
            if (st < 0) return st;
            if (st == 1) equal = b;
        }
        const int as = equal != 0 ? equal : ++next;
        if (equal == 0)
            for (const auto& [elem, d] : elems)
                if (const int st = putter.put(d.words, d.wide, as); st != 0) return st;
        numbers.alternative[alt] = as;
        say_renumbered("POINT ALTERNATIVE", alt, as, equal != 0);
    }
    return 0;
}

}  // namespace brx::commands
