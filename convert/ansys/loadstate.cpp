// The loads of an ANSYS file as ANSYS keeps them (internal/loadstate.h):
// given, replaced, deleted, and made load cases of the model store.
#include "convert/ansys/internal/loadstate.h"

#include <algorithm>
#include <map>
#include <string>

#include "convert/ansys/internal/state.h"
#include "convert/ansys/internal/store.h"
#include "services/account.h"

namespace brx::ansys {
namespace {

// Packs a node or element number and a small component number into one key: node 12, component 3
// gives 12 * 8 + 3 = 99, and 99 / 8 = 12 and 99 % 8 = 3 give them back. The component must stay
// within 0 to 7 and the target must not be negative, or target_of and comp_of return other
// numbers. The cast comes before the multiplication so that a large target does not overflow int.
constexpr std::int64_t key_of(int target, int comp) { return static_cast<std::int64_t>(target) * 8 + comp; }
constexpr int target_of(std::int64_t key) { return static_cast<int>(key / 8); }
constexpr int comp_of(std::int64_t key) { return static_cast<int>(key % 8); }

ConversionAccount& account() { return current_account(); }

// Exact comparison without a tolerance: 1e-30 still counts as a load, while -0.0 counts as zero.
bool zero(const std::array<double, 4>& v) { return v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0; }

// An item read whose value is zero: nothing to carry.
void zero_item(std::string_view label) {
    account().read(AccountKind::kLoads, label);
    account().nothing_to_carry(AccountKind::kLoads, label, kZeroLoad);
}

}  // namespace

// A deleted entry keeps its place in items_ and its index in at_, so the live flag has to be
// checked here; to callers a deleted key looks like one never given.
LoadState::Entry* LoadState::Entries::find(std::int64_t key) {
    const auto it = at_.find(key);
    if (it == at_.end()) return nullptr;
    Entry& e = items_[it->second];
    return e.live ? &e : nullptr;
}

// Returns the live entry of the key as it stands, values included, or a new one at the end.
// Callers that replace a load must therefore overwrite the values themselves.
LoadState::Entry& LoadState::Entries::add(std::int64_t key) {
    if (Entry* e = find(key)) return *e;
    // A deleted entry given again takes the place of a new one at the end.
    if (const auto it = at_.find(key); it != at_.end()) items_[it->second].key = -1;
    // The size before push_back is the index the new entry gets, so this line must come first. It
    // also redirects the key away from a dead entry, whose own key is now -1, a number no real
    // target and component give.
    at_[key] = items_.size();
    items_.push_back({.key = key});
    return items_.back();
}

// Switches the entry off rather than removing it, so the indexes in at_ stay right and clear() can
// call this while it walks the same entries. A key that is absent or already deleted changes
// nothing and is not reported.
void LoadState::erase(Entries& e, std::int64_t key, std::string_view label) {
    Entry* x = e.find(key);
    if (x == nullptr) return;
    // A load no load step used: ANSYS never applied it.
    if (x->dirty) account().read_left_out(AccountKind::kLoads, label, kDeletedBeforeUse, 1, Harm::kHarmless);
    x->live = false;
    changed_ = true;
}

// The factors of fcum apply before the value is stored, so a later change of fcum does not touch
// forces already held. A dirty entry is one given since the last load case was formed: overwriting
// or adding to it means the earlier command never becomes an item of its own, which is reported
// here. Once a case has used the entry, it can change without a report.
void LoadState::force(int node, int comp, double re, double im) {
    re *= fcum.real;
    im *= fcum.imaginary;
    Entry* x = forces_.find(key_of(node, comp));
    if (x != nullptr && x->dirty)
        account().read_left_out(AccountKind::kLoads, kForceLabel, fcum.add ? kSummed : kGivenAgain, 1, Harm::kHarmless);
    Entry& e = x != nullptr ? *x : forces_.add(key_of(node, comp));
    // With factors of 1, a force of 100 followed by 50 becomes 150 when adding and 50 when
    // replacing. Adding also works on a value left from an earlier load step, as entries stay live
    // after form_case().
    if (fcum.add) {
        e.v[0] += re;
        e.v[1] += im;
    } else {
        e.v = {re, im, 0, 0};
    }
    e.dirty = true;
    changed_ = given_ = true;
}

// Component 0 stands for all six: the loop then runs from 1 to 6, while component 3 gives the
// single pass 3 to 3.
void LoadState::delete_forces(int node, int comp) {
    for (int c = comp == 0 ? 1 : comp; c <= (comp == 0 ? 6 : comp); ++c) erase(forces_, key_of(node, c), kForceLabel);
}

void LoadState::constraint(int node, int dof, double re, double im) {
    const std::int64_t key = key_of(node, dof);
    // The first constraint of the degree of freedom is the item the working
    // file carries; any later one is the same constraint (its value, if
    // any, is an item of the load cases it reaches).
    account().read(AccountKind::kLoads, kConstraintLabel);
    // uses_ outlives the deletion of the constraint, so one deleted and given again is still the
    // same item. use_order_ keeps the order of first appearance, in which finish() reports.
    if (const auto [it, fresh] = uses_.try_emplace(key); fresh)
        use_order_.push_back(key);
    else
        account().nothing_to_carry(AccountKind::kLoads, kConstraintLabel, kSameConstraint);
    Entry& e = constraints_.add(key);
    e.v = {re, im, 0, 0};
    e.dirty = true;
    changed_ = given_ = true;
}

// Does not go through erase(), which would report a dirty entry at once. Whether a constraint was
// ever used is known at the end, so finish() reports it from the counts in uses_. Degree of
// freedom 0 means 1 to 6, as in delete_forces().
void LoadState::delete_constraints(int node, int dof) {
    for (int d = dof == 0 ? 1 : dof; d <= (dof == 0 ? 6 : dof); ++d) {
        Entry* x = constraints_.find(key_of(node, d));
        if (x == nullptr) continue;
        x->live = false;
        changed_ = true;
    }
}

// Replaces the pressure whatever fcum says; only force() looks at that setting. The face becomes a
// bit and an array index in form_pressures(), so it must lie within 1 to 6.
void LoadState::pressure(int elem, int face, const std::array<double, 4>& v) {
    Entry* x = pressures_.find(key_of(elem, face));
    if (x != nullptr && x->dirty)
        account().read_left_out(AccountKind::kLoads, kPressureLabel, kGivenAgain, 1, Harm::kHarmless);
    Entry& e = x != nullptr ? *x : pressures_.add(key_of(elem, face));
    e.v = v;
    e.dirty = true;
    changed_ = given_ = true;
}

void LoadState::beam_load(int elem, int key, const std::array<double, 4>& v, const std::array<double, 2>& offsets) {
    Entry* x = beam_loads_.find(key_of(elem, key));
    if (x != nullptr && x->dirty)
        account().read_left_out(AccountKind::kLoads, kBeamLoadLabel, kGivenAgain, 1, Harm::kHarmless);
    Entry& e = x != nullptr ? *x : beam_loads_.add(key_of(elem, key));
    e.v = v;
    e.offsets = offsets;
    e.dirty = true;
    changed_ = given_ = true;
}

// The kind indexes acc_ and the labels unchecked and must be 0, 1 or 2. Before a load case is
// formed, a repeated kind 0 replaces the vector, while kinds 1 and 2 add up: (0, 0, 5) given twice
// gives (0, 0, 10). After form_case() has cleared dirty, the next vector starts afresh for all
// three.
void LoadState::acceleration(int kind, const std::array<double, 3>& v) {
    static constexpr std::array<std::string_view, 3> kLabels = {"CGLOC", "ACEL", "DOMEGA"};
    Vector& a = acc_[static_cast<std::size_t>(kind)];
    if (a.dirty && kind == 0) {
        account().read_left_out(AccountKind::kLoads, kLabels[0], kGivenAgain, 1, Harm::kHarmless);
        a.v = v;
    } else if (a.dirty) {
        account().read_left_out(AccountKind::kLoads, kLabels[static_cast<std::size_t>(kind)], kSummed, 1,
                                Harm::kHarmless);
        for (std::size_t k = 0; k < 3; ++k) a.v[k] += v[k];
    } else {
        a.v = v;
    }
    a.given = a.dirty = true;
    changed_ = given_ = true;
}

void LoadState::clear(bool model_loads, bool inertia) {
    if (model_loads) {
        for (Entries* es : {&forces_, &pressures_, &beam_loads_}) {
            const std::string_view label = es == &forces_      ? kForceLabel
                                           : es == &pressures_ ? kPressureLabel
                                                               : kBeamLoadLabel;
            // The key is enough for erase() to find this same entry again, because a live entry is
            // the one at_ points to. Going through erase() reports the loads no load case has
            // used.
            for (Entry& e : es->all())
                if (e.live) erase(*es, e.key, label);
        }
        // Switched off directly, without a report, for the reason given at delete_constraints().
        for (Entry& e : constraints_.all()) e.live = false;
    }
    if (inertia) {
        static constexpr std::array<std::string_view, 3> kLabels = {"CGLOC", "ACEL", "DOMEGA"};
        for (std::size_t k = 0; k < 3; ++k) {
            // The report must come before the reset, which clears dirty along with the values.
            if (acc_[k].dirty)
                account().read_left_out(AccountKind::kLoads, kLabels[k], kDeletedBeforeUse, 1, Harm::kHarmless);
            acc_[k] = Vector{};
        }
    }
    changed_ = true;
}

// The use counts, their order and the case numbers are kept too, since finish() judges the
// constraints over all load cases together.
void LoadState::restart() {
    // The constraints stay: the working file constrains every load case
    // alike, and a loadstep file need not give them again.
    forces_.clear();
    pressures_.clear();
    beam_loads_.clear();
    acc_ = {};
    changed_ = given_ = false;
}

// Turns the current state into records of load case lc. Entries stay live and only lose their
// dirty mark, so a load not deleted goes into the next case as well. The form functions merge into
// records already in the store, so the same lc may be formed more than once.
void LoadState::form_case(int lc, ModelStore& store) {
    form_forces(lc, store);
    form_constraints(lc, store);
    form_pressures(lc, store);
    form_beam_loads(lc, store);
    form_accelerations(lc, store);
    changed_ = given_ = false;
    // finish() compares the use counts of the constraints with the number of cases.
    case_numbers_.insert(lc);
}

// Per node a force vector and a moment vector, each an item; a record of
// the load case that holds one already (two files of one load case) has
// it replaced, given again.
void LoadState::form_forces(int lc, ModelStore& store) {
    // Entries are grouped by node first, because the components of one vector may be given far
    // apart. The map finds the group, while the parallel vectors keep the order in which nodes
    // first appear, which is the order records are added in.
    std::map<int, std::size_t> order;  // node -> first entry
    std::vector<std::array<std::array<double, 2>, 6>> values;
    std::vector<std::uint8_t> given;
    std::vector<int> nodes;
    for (Entry& e : forces_.all()) {
        if (!e.live) continue;
        e.dirty = false;
        const int node = target_of(e.key), c = comp_of(e.key);
        const auto [it, fresh] = order.try_emplace(node, nodes.size());
        if (fresh) {
            nodes.push_back(node);
            values.emplace_back();
            given.push_back(0);
        }
        values[it->second][static_cast<std::size_t>(c - 1)] = {e.v[0], e.v[1]};
        given[it->second] |= static_cast<std::uint8_t>(1u << (c - 1));
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (int part = 0; part < 2; ++part) {
            // Bits 0 to 2 are the first vector and bits 3 to 5 the second. Components 1 and 5 give
            // 1 + 16 = 17: part 0 gets 17 & 7 = 1 and part 1 gets (17 >> 3) & 7 = 2, so both parts
            // are present with one component each.
            const std::uint8_t bits = static_cast<std::uint8_t>((given[i] >> (3 * part)) & 7u);
            if (bits == 0) continue;
            bool nonzero = false;
            for (std::size_t k = 0; k < 3; ++k)
                nonzero = nonzero || values[i][3 * part + k][0] != 0 || values[i][3 * part + k][1] != 0;
            if (!nonzero) {
                zero_item(kForceLabel);
                continue;
            }
            NodalLoad& r = store.forces.find_or_add(key2(lc, nodes[i]), NodalLoad{.lc = lc, .node = nodes[i]});
            const std::uint8_t mask = static_cast<std::uint8_t>(7u << (3 * part));
            // A vector the load case has already (a second file of it) takes
            // these components: one item still.
            if ((r.given & mask) == 0) account().read(AccountKind::kLoads, kForceLabel);
            for (std::size_t k = 0; k < 3; ++k)
                if ((bits & (1u << k)) != 0) r.value[3 * part + k] = values[i][3 * part + k];
            // Marks all three components of the part, even if one was given, so that a later file
            // adding another component finds the vector present and does not count it again. Hence
            // the test of r.given has to come before this.
            r.given |= mask;
            r.maxd = std::max(r.maxd, 3 * part + 3);
            (void)store.mark_node(nodes[i], 1);
        }
    }
}

// The constraints of the load case, and per node its prescribed
// translation and rotation, each an item of "D values"; a record of the
// load case that holds a prescribed part already has it replaced.
void LoadState::form_constraints(int lc, ModelStore& store) {
    std::map<int, std::size_t> order;
    std::vector<DofLoad> loads;
    for (Entry& e : constraints_.all()) {
        if (!e.live) continue;
        e.dirty = false;
        ConstraintUse& u = uses_[e.key];
        // Counts load cases, not calls: forming the same lc again straight away leaves the count
        // as it is.
        if (u.last_case != lc) {
            u.last_case = lc;
            ++u.cases;
        }
        const int node = target_of(e.key), d = comp_of(e.key);
        const auto [it, fresh] = order.try_emplace(node, loads.size());
        if (fresh) loads.push_back(DofLoad{.lc = lc, .node = node});
        DofLoad& r = loads[it->second];
        const auto k = static_cast<std::size_t>(d - 1);
        // The code marks the degree of freedom as constrained even when its value is zero, which
        // is how a plain support is told from a free direction.
        r.code[k] = {1, 0};
        r.value[k] = {e.v[0], e.v[1], 0.0, 0.0};
        r.maxd = std::max(r.maxd, d);
    }
    // True if the part holds a constrained component with a nonzero value. A support at zero is no
    // displacement item; constraint() has already accounted for it.
    const auto valued = [](const DofLoad& r, std::size_t part) {
        for (std::size_t k = 3 * part; k < 3 * part + 3; ++k)
            if (r.code[k][0] != 0 && (r.value[k][0] != 0 || r.value[k][1] != 0)) return true;
        return false;
    };
    for (const DofLoad& l : loads) {
        // Both parts are compared with the stored record before the values are copied into it;
        // after the copy the record would always look valued and nothing would be counted.
        DofLoad& r = store.dofs.find_or_add(key2(lc, l.node), DofLoad{.lc = lc, .node = l.node});
        // A part the load case has already (a second file of it) takes
        // these values: one item still.
        for (std::size_t part = 0; part < 2; ++part)
            if (valued(l, part) && !valued(r, part)) account().read(AccountKind::kLoads, kDisplacementLabel);
        for (std::size_t k = 0; k < 6; ++k)
            if (l.code[k][0] != 0) {
                r.code[k] = l.code[k];
                r.value[k] = l.value[k];
            }
        r.maxd = std::max(r.maxd, l.maxd);
        (void)store.mark_node(l.node, 1);
    }
}

// Per shell the pressure of faces 1 and 2; another face, and a pressure
// that varies over its face, are items of their own.
void LoadState::form_pressures(int lc, ModelStore& store) {
    std::map<int, std::size_t> order;
    std::vector<int> elems;
    std::vector<std::array<std::array<double, 4>, 6>> values;
    std::vector<std::uint8_t> given;
    for (Entry& e : pressures_.all()) {
        if (!e.live) continue;
        e.dirty = false;
        const int elem = target_of(e.key), f = comp_of(e.key);
        const auto [it, fresh] = order.try_emplace(elem, elems.size());
        if (fresh) {
            elems.push_back(elem);
            values.emplace_back();
            given.push_back(0);
        }
        values[it->second][static_cast<std::size_t>(f - 1)] = e.v;
        given[it->second] |= static_cast<std::uint8_t>(1u << (f - 1));
    }
    for (std::size_t i = 0; i < elems.size(); ++i) {
        // Faces 3 to 6 sit in bits 2 to 5. They are settled here on their own and never reach the
        // store, so an element with just these faces stops at the test of bits 0 and 1 below.
        for (std::size_t f = 2; f < 6; ++f) {
            if ((given[i] & (1u << f)) == 0) continue;
            if (zero(values[i][f]))
                zero_item(kPressureLabel);
            else
                account().read_left_out(AccountKind::kLoads, kPressureLabel, kOtherFaces);
        }
        if ((given[i] & 3u) == 0) continue;
        for (std::size_t f = 0; f < 2; ++f) {
            const auto& v = values[i][f];
            if ((given[i] & (1u << f)) != 0 && (v[1] != v[0] || v[2] != v[0] || v[3] != v[0]))
                account().read_left_out(AccountKind::kLoads, kPressureLabel, kVaryingPressure);
        }
        // Faces 1 and 2 act against each other: 5 on both gives 0 and nothing to carry, while 5
        // and 2 leave 3. A face not given counts as 0, because its values start at zero. The
        // difference serves as a test; the record keeps the two faces apart.
        const double p = values[i][0][0] - values[i][1][0];
        if (p == 0) {
            zero_item(kPressureLabel);
            continue;
        }
        SurfaceLoad& r = store.surface_loads.find_or_add(key2(lc, elems[i]), SurfaceLoad{.lc = lc, .elem = elems[i]});
        if (r.given == 0) account().read(AccountKind::kLoads, kPressureLabel);
        for (std::size_t f = 0; f < 2; ++f)
            if ((given[i] & (1u << f)) != 0) r.value[f] = values[i][f];
        r.given = static_cast<std::uint8_t>(r.given | (given[i] & 3u));
        r.maxk = 2;
    }
}

// Per beam the loads of keys 1 to 3; keys 4 and 5 are items of their own.
void LoadState::form_beam_loads(int lc, ModelStore& store) {
    std::map<int, std::size_t> order;
    std::vector<int> elems;
    std::vector<BeamLoad> loads;
    for (Entry& e : beam_loads_.all()) {
        if (!e.live) continue;
        e.dirty = false;
        const int elem = target_of(e.key), k = comp_of(e.key);
        const auto [it, fresh] = order.try_emplace(elem, elems.size());
        if (fresh) {
            elems.push_back(elem);
            loads.push_back(BeamLoad{.lc = lc, .elem = elem, .offsets = e.offsets});
        }
        BeamLoad& b = loads[it->second];
        b.value[static_cast<std::size_t>(k - 1)] = e.v;
        b.given |= static_cast<std::uint8_t>(1u << (k - 1));
        b.maxk = std::max(b.maxk, k);
    }
    for (BeamLoad& b : loads) {
        // Keys 4 and 5 are bits 3 and 4. A beam with keys 1 and 4 has 1 + 8 = 9: key 4 is reported
        // here, and 9 & 7 = 1 lets key 1 go on to the store.
        for (std::size_t k = 3; k < 5; ++k) {
            if ((b.given & (1u << k)) == 0) continue;
            if (zero(b.value[k]))
                zero_item(kBeamLoadLabel);
            else
                account().read_left_out(AccountKind::kLoads, kBeamLoadLabel, kBeamKeys45);
        }
        if ((b.given & 7u) == 0) continue;
        if (zero(b.value[0]) && zero(b.value[1]) && zero(b.value[2])) {
            zero_item(kBeamLoadLabel);
            continue;
        }
        BeamLoad& r = store.beam_loads.find_or_add(key2(lc, b.elem), BeamLoad{.lc = lc, .elem = b.elem});
        // All keys of a beam make one item, counted while its record is still empty; r.given is
        // filled further down.
        if (r.given == 0) account().read(AccountKind::kLoads, kBeamLoadLabel);
        for (std::size_t k = 0; k < 3; ++k)
            if ((b.given & (1u << k)) != 0) r.value[k] = b.value[k];
        r.offsets = b.offsets;
        r.given = static_cast<std::uint8_t>(r.given | (b.given & 7u));
        r.maxk = 3;
    }
}

// Collects into a local record first, so that a load case without any nonzero vector gets no
// record in the store. The given flag of each vector stays set, so it also applies to later cases
// until clear() or restart() resets it.
void LoadState::form_accelerations(int lc, ModelStore& store) {
    static constexpr std::array<std::string_view, 3> kLabels = {"CGLOC", "ACEL", "DOMEGA"};
    Acceleration a{.lc = lc};
    for (std::size_t k = 0; k < 3; ++k) {
        Vector& x = acc_[k];
        if (!x.given) continue;
        x.dirty = false;
        if (x.v[0] == 0 && x.v[1] == 0 && x.v[2] == 0) {
            zero_item(kLabels[k]);
            continue;
        }
        if (k == 0)
            a.cgloc = x.v;
        else
            a.vec[k - 1] = x.v;
        a.given |= static_cast<std::uint8_t>(1u << k);
        if (k > 0) a.maxk = std::max(a.maxk, static_cast<int>(k));
    }
    if (a.given == 0) return;
    Acceleration& r = store.accelerations.find_or_add(lc, Acceleration{.lc = lc});
    // A vector the load case has already (a second file of it) is replaced:
    // one item still.
    for (std::size_t k = 0; k < 3; ++k)
        if ((a.given & (1u << k)) != 0 && (r.given & (1u << k)) == 0) account().read(AccountKind::kLoads, kLabels[k]);
    if ((a.given & 1u) != 0) r.cgloc = a.cgloc;
    // Bit 0 belongs to cgloc, so vec[0] and vec[1] have bits 1 and 2, which 2u << k gives as 2 and
    // 4.
    for (std::size_t k = 0; k < 2; ++k)
        if ((a.given & (2u << k)) != 0) r.vec[k] = a.vec[k];
    r.given |= a.given;
    r.maxk = std::max(r.maxk, a.maxk);
}

// Call once, after the last form_case(): the counts are complete only then, and a second call
// would report everything again. With three load cases, a constraint used in none is reported as
// deleted before use, one used in two as reaching some cases only, and one used in all three not
// at all.
void LoadState::finish() {
    for (const std::int64_t key : use_order_) {
        const ConstraintUse& u = uses_[key];
        if (u.cases == 0)
            account().left_out(AccountKind::kLoads, kConstraintLabel, kDeletedBeforeUse, 1, Harm::kHarmless);
        else if (u.cases < cases())
            account().read_left_out(AccountKind::kLoads, kConstraintLabel, kSomeCasesOnly);
    }
}

}  // namespace brx::ansys
