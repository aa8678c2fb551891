// The census of what WRITE ANSYS writes, fed by its put routines
// (internal/census.h), and the count of the load lines of an ANSYS load
// file read as an input.
#include <algorithm>
#include <cctype>
#include <string>

#include "convert/ansys/internal/census.h"
#include "convert/ansys/internal/loadlines.h"
#include "convert/ansys/internal/state.h"
#include "convert/ansys/layout.h"
#include "platform/recio.h"
#include "services/services.h"

namespace brx::ansys {

using RK = ReferenceKind;

void WriteCensus::Numbers::add(long long n) {
    const auto k = static_cast<std::uint64_t>(n);
    if (n < 1 || n > kLargestExactRecordNumber) return;
    if ((k >> 6) >= bits_.size()) bits_.resize(std::max<std::size_t>((k >> 6) + 1, bits_.size() * 2), 0);
    bits_[k >> 6] |= std::uint64_t{1} << (k & 63);
}

WriteCensus::WriteCensus() {
    for (const std::string_view label :
         {kForcesWritten, kConstraintsWritten, kAccelerationsWritten, kBeamLoadsWritten, kPressuresWritten})
        load_lines_.emplace_back(label, 0);
}

// A node or element number: one put for the first time within the range
// a record holds exactly is kept here, and every reference to it resolves
// here; the ledger, which holds the numbers unique and in range, is told
// the others: a number out of range, and a number put again (told twice
// the first time, so that it finds it written twice).
void WriteCensus::define(RK kind, Numbers& put, long long number) {
    if (number < 1 || number > kLargestExactRecordNumber) {
        refs_.defined(kind, number);
        return;
    }
    if (!put.has(number)) {
        put.add(number);
        return;
    }
    const long long key = number * 2 + (kind == RK::kNode ? 0 : 1);
    if (told_.insert(key).second) refs_.defined(kind, number);
    refs_.defined(kind, number);
}

// A reference to a node or element put before it resolves: only the
// others are kept, to be settled when everything is put.
void WriteCensus::named(RK from, long long from_number, RK kind, const Numbers& put, long long number) {
    if (!put.has(number)) refs_.refers(from, from_number, kind, number);
}

void WriteCensus::element_type(int number, int ansys_type) {
    refs_.defined(RK::kElementType, number);
    put_types_.insert(number);
    if (number >= 0 && number <= kMaxTypeNumber) {
        if (types_.size() <= static_cast<std::size_t>(number)) types_.resize(static_cast<std::size_t>(number) + 1, 0);
        types_[static_cast<std::size_t>(number)] = ansys_type;
    }
}

// An item of the kinds the elements name, counted in COUNT and kept in PUT.
void WriteCensus::attribute(RK kind, int number, long long& count, std::unordered_set<long long>& put) {
    ++count;
    refs_.defined(kind, number);
    put.insert(number);
}

void WriteCensus::real_set(int number) { attribute(RK::kRealSet, number, properties_, put_sets_); }
void WriteCensus::section(int number) { attribute(RK::kSection, number, properties_, put_sections_); }
void WriteCensus::material(int number) { attribute(RK::kMaterial, number, materials_, put_materials_); }

void WriteCensus::node(int number) {
    ++node_rows_;
    define(RK::kNode, nodes_, number);
}

void WriteCensus::element(int number, int mat, int type, int real, int sec, std::span<const int> nodes) {
    ++element_rows_;
    define(RK::kElement, elements_, number);
    highest_element_ = std::max<long long>(highest_element_, number);
    attributes(number, mat, type, real, sec);
    for (const int n : nodes)
        if (n != 0) named(RK::kElement, number, RK::kNode, nodes_, n);
}

// The attributes of an element: the element types, materials, sets and
// sections are put before the elements, so one of those put resolves and
// is not kept; any other is, element by element.
void WriteCensus::attributes(long long number, int mat, int type, int real, int sec) {
    const bool mass =
        type >= 0 && static_cast<std::size_t>(type) < types_.size() && types_[static_cast<std::size_t>(type)] == 21;
    if (!(mass && mat == 0) && !put_materials_.contains(mat))
        refs_.refers(RK::kElement, number, RK::kMaterial, mat, {}, mass);
    if (!put_types_.contains(type)) refs_.refers(RK::kElement, number, RK::kElementType, type);
    if (real > 0 && !put_sets_.contains(real)) refs_.refers(RK::kElement, number, RK::kRealSet, real);
    if (sec > 0 && !put_sections_.contains(sec)) refs_.refers(RK::kElement, number, RK::kSection, sec);
}

void WriteCensus::point_mass(int type, int real) {
    ++point_masses_;
    const long long number = highest_element_ + 1;
    define(RK::kElement, elements_, number);
    highest_element_ = number;
    attributes(number, 0, type, real, 0);
}

void WriteCensus::second_halves(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    halves_ = std::move(numbers);
}

void WriteCensus::component(int set, bool nodes, std::span<const int> entries) {
    ++components_;
    if (std::find(sets_.begin(), sets_.end(), set) == sets_.end()) sets_.push_back(set);
    const RK kind = nodes ? RK::kNode : RK::kElement;
    const Numbers& put = nodes ? nodes_ : elements_;
    const auto members = [&](long long first, long long last) {
        for (long long m = first; m <= last; ++m) {
            if (!nodes && std::binary_search(halves_.begin(), halves_.end(), m))
                ++half_members_;
            else
                ++members_;
            named(RK::kSet, set, kind, put, m);
        }
    };
    // An entry, and the rest of its range where a negative entry follows
    // (the end, negated). A negative entry of its own names itself: no
    // number is written as that, and the census finds it unresolved.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const long long first = entries[k];
        members(first, first);
        if (first > 0 && k + 1 < entries.size() && entries[k + 1] < 0)
            members(first + 1, -static_cast<long long>(entries[++k]));
    }
}

void WriteCensus::load(std::string_view label, RK kind, long long number) {
    ++loads_;
    auto it = std::find_if(load_lines_.begin(), load_lines_.end(), [&](const auto& l) { return l.first == label; });
    if (it == load_lines_.end()) it = load_lines_.insert(load_lines_.end(), {label, 0});
    ++it->second;
    if (number != 0) named(RK::kLoad, loads_, kind, kind == RK::kNode ? nodes_ : elements_, number);
}

OutputCensus WriteCensus::settle() {
    OutputCensus c;
    c.add(AccountKind::kNodes, "", node_rows_);
    c.add(AccountKind::kElements, "", element_rows_);
    c.add(AccountKind::kElements, kPointMassesWritten, point_masses_);
    c.add(AccountKind::kProperties, "", properties_);
    c.add(AccountKind::kMaterials, "", materials_);
    c.add(AccountKind::kSets, "", static_cast<long long>(sets_.size()));
    c.add(AccountKind::kSets, kComponentsWritten, components_);
    c.add(AccountKind::kSets, kSetMembers, members_);
    c.add(AccountKind::kSets, kHalfMembers, half_members_);
    for (const auto& [label, n] : load_lines_) c.add(AccountKind::kLoads, label, n);
    refs_.settle(c);
    return c;
}

long long load_lines_in(const std::string& path) {
    int unit = 99;
    while (unit > 1 && recio::is_open(unit)) --unit;
    if (recio::open(unit, {.file = path, .status = recio::OpenStatus::Old, .action = recio::Action::Read}) != 0)
        return 0;
    long long n = 0;
    std::string l;
    int st = 0;
    while ((st = recio::read_line(unit, l)) == 0) {
        const std::string_view t = trim(l);
        const std::size_t comma = t.find(',');
        if (comma == std::string_view::npos) continue;
        std::string w(trim(t.substr(0, comma)));
        for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (w == "f" || w == "d" || w == "sfbeam" || w == "sfe" || w == "acel") ++n;
    }
    (void)recio::close(unit);  // read only: its close changes nothing
    return st == recio::kEndOfFile ? n : 0;
}

}  // namespace brx::ansys
