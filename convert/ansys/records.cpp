// READ ANSYS, second half: numbering, and the interface records of nodes,
// elements, properties, materials, sets and loads written from the model
// store into the working file.
//
// Element step (for each stored element in store order): its ANSYS type
// from the type table, the shape class, the KARVO type of the element type
// table, its nodes by internal number in KARVO order; then by kind the
// property record (GBEAMG, a section shape record and TDSECT, GELTH or
// MGMASS, each written once per property set), the unit vector and the
// eccentricity of a beam, the material step, and GELREF1.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>

#include "base/message.h"
#include "base/vecmat.h"
#include "convert/ansys/internal/meaning.h"
#include "convert/ansys/internal/records.h"
#include "resultdata/batchput.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "services/census.h"
#include "services/services.h"

namespace brx::ansys {
namespace {

using Vec = std::array<double, 3>;
using vec::cross;
using vec::unit;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// Value K (from 1) of a real-constant set; 0 past its end.
double set_value(const RealSet& set, int k) {
    return k >= 1 && k <= static_cast<int>(set.values.size()) ? set.values[static_cast<std::size_t>(k - 1)] : 0.0;
}

float f(double v) { return static_cast<float>(v); }
float fi(int v) { return static_cast<float>(v); }

void put(std::string_view line, int sev) {
    MSGPUT(line);
    MSGUSE(sev);
}
// LINE as one value: no character of it is taken for a field.
void put_literal_line(const std::string& line) {
    MSGPUT(std::string(line.size(), '$'));
    MSGFTX(line);
}
void put_n(std::string_view line, long long v, int sev) {
    put_numbers(line, {v});
    MSGUSE(sev);
}

// Messages given once per element kind would flood a large model: each
// kind is named for its first kReportLimit items and counted after that.
constexpr int kReportLimit = 10;

// The words 2 on of the section shape record of a beam section (its record
// name by the kind); empty when the kind has no shape record.
std::vector<float> shape_words(const RealSet& set, std::string_view& name) {
    const auto d = [&](int k) {
        return k >= 1 && k <= static_cast<int>(set.values.size()) ? f(set.values[static_cast<std::size_t>(k - 1)])
                                                                  : 0.0f;
    };
    switch (set.kind) {
    case 500: name = "GIORH"; return {d(3), d(6), d(2), d(5), d(1), d(4), 1, 1};
    case 501: name = "GLSEC"; return {d(2), d(4), d(1), d(3), 1, 1, 0};
    case 502: name = "GCHAN"; return {d(3), d(6), d(2), d(4), 1, 1, 0, 0};
    case 503: name = "GPIPE"; return {2 * d(1), 2 * d(2), std::fabs(d(2) - d(1)), 1, 1};
    case 504: name = "GBOX"; return {d(2), d(3), d(5), d(6), d(1), 1, 1};
    case 505: name = "GBARM"; return {d(6) - d(4), d(5) - d(7), d(3) - d(1), 1, 1};
    default: name = {}; return {};
    }
}

// The section properties of a shape (the first 14 are GBEAMG words 3 to 16).
int section_properties(int kind, std::span<const float> dims, SectionProperties& props) {
    switch (kind) {
    case 500: return SPIORH(dims, props);
    case 501: {
        // The L section record has no inside radius: SPLSEC takes it as its
        // eighth input, 0 without curvature.
        std::array<float, 8> l{};
        std::copy_n(dims.begin(), std::min(dims.size(), l.size()), l.begin());
        return SPLSEC(l, props);
    }
    case 502: return SPCHAN(dims, props);
    case 503: return SPPIPE(dims, props);
    case 504: return SPBOX(dims, props);
    case 505: return SPBARM(dims, props);
    default: return kSectionShortInput;
    }
}

// ANCCRS: the centroid offset of a shape from its reference point; S the
// shape words 2 on, A the area. False when the area is zero.
bool centroid(int kind, std::span<const float> sw, double a, Vec& c) {
    const auto S = [&](int k) {
        return k < static_cast<int>(sw.size()) ? static_cast<double>(sw[static_cast<std::size_t>(k)]) : 0.0;
    };
    c = {};
    if (kind < 500 || kind > 505 || kind == 503 || kind == 505) return true;
    if (a == 0.0) return false;
    switch (kind) {
    case 500:
        c[2] = (S(2) * S(3) * (S(0) - S(3) / 2) + S(1) * (S(0) - S(3) - S(5)) * ((S(0) - S(3) - S(5)) / 2 + S(5)) +
                S(4) * S(5) * S(5) / 2) /
               a;
        break;
    case 501:
        c[1] = S(1) / 2 + (S(3) * S(2) * S(2) + (S(0) - S(3)) * S(1) * S(1)) / (2 * a) - S(1);
        c[2] = (S(1) * (S(0) - S(3)) * ((S(0) - S(3)) / 2 + S(3)) + S(3) * S(2) * S(3) / 2) / a - S(3) / 2;
        break;
    case 502:
        c[1] = S(1) / 2 + (2 * S(3) * S(2) * S(2) + S(1) * S(1) * (S(0) - 2 * S(3))) / (2 * a) - S(1);
        c[2] = S(0) / 2;
        break;
    default:
        c[1] = -(S(1) / 2 + (S(4) - S(1)) / 2);
        c[2] = (S(4) * (S(3) * (S(0) - S(3) / 2) + S(2) * S(2) / 2) +
                2 * S(1) * (S(0) - S(3) - S(2)) * (S(2) + (S(0) - S(3) - S(2)) / 2)) /
               a;
    }
    if ((kind == 501 || kind == 502) && std::lround(S(7)) != 0) c[1] = -c[1];
    return true;
}

// Records of one data group put in runs: held until kRunRecords of them are
// gathered (or flush() is called), then put at once with put_record_run as
// far as it takes them, each record it leaves put alone with put_record in
// its turn. Every record is put as put_record would put it alone; only the
// puts of the other groups in between come earlier or later, which changes
// no record. A failure is reported as put_record reports it and returned;
// the run's remaining records are then dropped (the READ fails and its
// changes of the working file are undone).
class RunPut {
public:
    explicit RunPut(std::string_view name) : name_(name) {
        at_.reserve(kRunRecords + 1);
        at_.push_back(0);
    }
    // Room for one more record of N words, its word 1 already the count,
    // the others zero: the words to fill.
    std::span<float> next(std::size_t n) {
        const std::size_t from = at_.back();
        // Room for kShort words at least, so that a short record is cleared
        // in a few stores of a fixed length and not a call.
        const std::size_t room = std::max(n, kShort);
        if (from + room > words_.size()) words_.resize(std::max(from + room, 2 * words_.size()));
        float* const w = words_.data() + from;
        if (n <= kShort)
            std::fill_n(w, kShort, 0.0f);
        else
            std::fill_n(w, n, 0.0f);
        at_.push_back(static_cast<std::uint32_t>(from + n));
        w[0] = static_cast<float>(n);
        most_ = std::max(most_, static_cast<int>(n));
        return {w, n};
    }
    // The record given by next() taken: put the run when it is full. The
    // first record is put at once, so that the group's table is made in the
    // same order among the tables as when every record is put alone (the
    // formatted file written from the working file follows that order).
    [[nodiscard]] int added() {
        if (!first_ && at_.size() <= kRunRecords) return 0;
        first_ = false;
        return flush();
    }
    [[nodiscard]] int flush() {
        const std::size_t count = at_.size() - 1;
        const std::span<const float> words = std::span<const float>(words_).first(at_.back());
        std::size_t k = 0;
        int status = 0;
        while (k < count) {
            const PutRunOutcome run =
                put_record_run(name_, words, std::span<const std::uint32_t>(at_).subspan(k), most_);
            k += static_cast<std::size_t>(run.put);
            if (run.status < 0) {
                ANSERR(run.status, "PRES73", name_);
                status = run.status;
                break;
            }
            if (k == count) break;
            one_.assign(words_.begin() + at_[k], words_.begin() + at_[k + 1]);
            if (status = put_record(name_, one_); status != 0) break;
            ++k;
        }
        at_.resize(1);
        return status;
    }

private:
    static constexpr std::size_t kRunRecords = 512;
    static constexpr std::size_t kShort = 16;
    std::string name_;
    std::vector<float> words_;
    std::vector<std::uint32_t> at_;
    std::vector<float> one_;
    int most_ = 1;
    bool first_ = true;
};

// The six masses (MX, MY, MZ, IXX, IYY, IZZ) of a MASS21 of real constants
// V by its KEYOPT(3): 0 the six constants, 2 three masses without rotary
// inertia, 3 a 2-D mass and its rotary inertia IZZ, 4 a 2-D mass; false
// for any other value (not translated).
bool mass21_masses(const std::vector<double>& v, int k3, std::array<double, 6>& m) {
    const auto r = [&](std::size_t k) { return k < v.size() ? v[k] : 0.0; };
    switch (k3) {
    case 0: m = {r(0), r(1), r(2), r(3), r(4), r(5)}; return true;
    case 2: m = {r(0), r(1), r(2), 0, 0, 0}; return true;
    case 3: m = {r(0), r(0), 0, 0, 0, r(1)}; return true;
    case 4: m = {r(0), r(0), 0, 0, 0, 0}; return true;
    default: m = {}; return false;
    }
}

// An element's type entry by its code in Writer::entry_: 1 to 8 the
// entries of kElementTypes, 9 on those of kMembraneTypes; 0 none.
const ElementTypeEntry* entry_at(std::uint8_t code) {
    if (code == 0) return nullptr;
    if (code <= kElementTypes.size()) return &kElementTypes[code - 1u];
    return &kMembraneTypes[code - 1u - kElementTypes.size()];
}
std::uint8_t entry_code(const ElementTypeEntry* en) {
    if (en >= kElementTypes.data() && en < kElementTypes.data() + kElementTypes.size())
        return static_cast<std::uint8_t>(en - kElementTypes.data() + 1);
    return static_cast<std::uint8_t>(en - kMembraneTypes.data() + 1 + static_cast<long>(kElementTypes.size()));
}

// Key option K (1 to kKeyoptionCount) of type number ITYPE.
int keyoption(const AnsysState& st, int itype, int k) {
    const auto it = st.keyoptions.find(itype);
    return it == st.keyoptions.end() ? 0 : it->second[static_cast<std::size_t>(k)];
}

// The membrane a shell entry becomes when its type's KEYOPT(1) is 1.
const ElementTypeEntry* membrane_of(const ElementTypeEntry* en) {
    for (const ElementTypeEntry& m : kMembraneTypes)
        if (m.shape == en->shape && m.ansys_positions == en->ansys_positions && m.ansys_type == en->ansys_type)
            return &m;
    return en;
}

// The working state of one model's records.
// Why an element gets no records; kTranslated when it gets them.
enum class Skip { kTranslated, kNoType, kNoShape, kNoEntry, kNodeCount, kMissingNode };

class Writer {
public:
    Writer(ModelStore& s, AnsysState& st) : s_(s), st_(st) {}

    int number();
    int nodes();
    bool needs_coordinates() const { return beams_ || shell_offsets_ || rotated_; }
    int elements();
    int materials();
    void account_orthotropic(int m);
    int sets();
    int point_masses();
    int loads();
    // The key options of the element types of translated elements, and the
    // property sets and materials by what became of them, in the account.
    void account_keyoptions();
    void account_properties();
    void summary();
    int nodal_loads();
    int beam_loads();
    int surface_loads();
    int accelerations();
    // A load that cannot be placed: COUNT loads of LABEL left out for WHAT,
    // named for the first few by the node or element number N with LINE.
    void unplaced(std::string_view what, std::string_view label, long long count, std::string_view line, int n);
    int missing_ = 0;  // loads that could not be placed

private:
    ModelStore& s_;
    AnsysState& st_;
    // Per element (store index): its element type entry (its position in
    // kElementTypes plus one; 0 when the element is not translated, one
    // byte an element) and its internal number.
    std::vector<std::uint8_t, BlockMemory<std::uint8_t>> entry_;
    Ranks element_internal_;
    // The internal numbers of the nodes: the ranks of the element nodes.
    Ranks node_internal_;
    // Some translated element is a beam, or a shell of an offset section,
    // or some node is rotated: the node coordinates are read after the
    // node records (unit vectors, eccentricities, beam loads, frames).
    bool beams_ = false;
    bool shell_offsets_ = false;
    bool rotated_ = false;
    // The type numbers of translated elements.
    std::vector<int> used_types_;
    // The sections (store positions) whose loss of layers, offsets or
    // angles is counted already.
    std::vector<int> sections_counted_;
    // Material numbers elements use, and those whose loss is counted (a
    // material not defined; negative: an orthotropic one of a truss or a
    // mass).
    std::set<int> used_materials_, missing_materials_;
    // Of each orthotropic material: the records made for it (one for its
    // beams, one a shell coordinate system), and the uses that got none
    // (their reasons, in the order met). Counted with the materials.
    std::map<int, int> ortho_records_;
    std::map<int, std::vector<std::string>> ortho_failed_;
    // Every node is an element node and the nodes are numbered 1, 2, 3 ...:
    // a node's internal number is its number (set by number()).
    bool plain_nodes_ = false;
    int node_count_ = 0;
    int inactive_ = 0;
    int skipped_ = 0;
    int missing_props_ = 0;
    // The current element's references, and its type number when it is a
    // mass.
    int geo_ = 0, ecc_ = 0, uv_ = 0, mass_ = 0;
    int mass_itype_ = 0;
    // The last property() or material() wrote no record, gave no message
    // and changed no count: it found what it refers to in place.
    bool quiet_ = false;

    const ElementTypeEntry* entry(std::size_t i) const { return entry_at(entry_[i]); }
    int node_internal(int number) const {
        const int i = s_.find_node(number);
        return i >= 0 ? node_internal_.rank(static_cast<std::size_t>(i)) : 0;
    }
    // The same for the node of an element: with every node an element node
    // and the nodes numbered 1, 2, 3 ... (plain_nodes_), its number.
    int element_node_internal(int number) const {
        return plain_nodes_ && number >= 1 && number <= node_count_ ? number : node_internal(number);
    }
    int element_internal(int number) const {
        const int i = s_.find_element(number);
        return i >= 0 ? element_internal_.rank(static_cast<std::size_t>(i)) : 0;
    }
    Vec coords(int number) const {
        const int i = s_.find_node(number);
        if (i < 0) return {};
        return s_.nodes.xyz(static_cast<std::size_t>(i));
    }
    int property(std::string_view card, int prop, int classkey, int ansys_type, int elem, int& recno);
    int section_records(RealSet& set, int& recno);
    int mass_record(RealSet& set, int prop, int& recno);
    int thickness_record(RealSet& set, int& recno);
    bool real_constants_hold(RealSet& set, int ansys_type, int classkey);
    int beam_record(RealSet& set, int prop, int ansys_type, int elem, int& recno);
    int unit_vector(const Element& e, int ansys_type, bool orient, int internal, Vec& u);
    int eccentricity(const Element& e, int ansys_type, bool orient, int internal, const Vec& u);
    int material(int& mat, int sys, int elem, int karvo);
    int references(std::size_t i, const ElementView& e, const ElementTypeEntry* en, int t, int internal, int& mat);
    // The material, the thickness record and the offset of a shell of a
    // shell section (store position SET).
    int shell_section(const ElementView& e, const ElementTypeEntry* en, int set, int internal, int& mat);
    std::array<double, 3> rotated(int node, const std::array<double, 3>& v) const;
    std::array<std::array<double, 2>, 6> turned(int node, const std::array<std::array<double, 2>, 6>& v) const;
    void report_skipped(const ElementView& e, int t, Skip why);
    bool axes(const Element& e, int n, const Vec& u, std::array<Vec, 3>& t) const;
};

// The shape class of an element of ANSYS type T (EBSHAP), 0 when unknown.
int shape_class(int t, const ElementView& e) {
    const auto nd = [&](int k) { return k <= e.nnodes ? e.node(static_cast<std::size_t>(k - 1)) : 0; };
    switch (t) {
    case 4:
    case 8:
    case 44:
    case 188:
    case 189: return 2;
    case 21: return 1;
    case 63:
    case 181: return nd(3) == nd(4) ? 3 : 4;
    case 93:
    case 281: return nd(3) == nd(4) && nd(3) == nd(7) ? 3 : 4;
    default: return 0;
    }
}

// The ANSYS element type and the type entry last found, by the entry of
// the store's table of attribute sets and the shape class they were found
// for: the elements of a block mostly share both.
struct TypeMemo {
    const int* attributes = nullptr;
    int t = -1;
    int shape = -1;
    const ElementTypeEntry* en = nullptr;
};

// The element type entry of element E of the store; nullptr with WHY when
// the element is not translated. T: its ANSYS element type (-1 none). AT,
// when given, gets the store positions of the element's nodes; MEMO, when
// given, keeps the type and entry found for the next element.
const ElementTypeEntry* translation_of(const ModelStore& s, const AnsysState& st, const ElementView& e, int& t,
                                       Skip& why, std::array<int, kMaxElementNodes>* at = nullptr,
                                       TypeMemo* memo = nullptr) {
    const bool same = memo != nullptr && memo->attributes == e.attributes.data();
    t = same ? memo->t : element_type_of(st, e.attr(1));
    why = Skip::kNoType;
    if (t < 0) return nullptr;
    const int shape = e.attr(7) != 0 ? e.attr(7) : shape_class(t, e);
    why = Skip::kNoShape;
    if (shape == 0) return nullptr;
    const ElementTypeEntry* en = same && memo->shape == shape ? memo->en : find_entry(shape, search_type(t));
    // A shell of KEYOPT(1) = 1 (membrane stiffness only) is a membrane.
    if (!(same && memo->shape == shape) && en != nullptr && (t == 181 || t == 281 || t == 63) &&
        keyoption(st, e.attr(1), 1) == 1)
        en = membrane_of(en);
    if (memo != nullptr) *memo = {e.attributes.data(), t, shape, en};
    why = Skip::kNoEntry;
    if (en == nullptr) return nullptr;
    const int m = e.nnodes;
    why = Skip::kNodeCount;
    if (m != en->ansys_positions && m != en->ansys_positions - 1) return nullptr;
    why = Skip::kMissingNode;
    for (int k = 0; k < m; ++k) {
        const int nn = e.node(static_cast<std::size_t>(k));
        const int i = nn <= 0 ? -1 : s.find_node(nn);
        if (i < 0) return nullptr;
        if (at != nullptr) (*at)[static_cast<std::size_t>(k)] = i;
    }
    why = Skip::kTranslated;
    return en;
}

// Why a skipped element is left out, in the account.
std::string_view skipped_reason(Skip why) {
    switch (why) {
    case Skip::kNoType: return "no ET line gives its element type number";
    case Skip::kNoShape:
    case Skip::kNoEntry: return "not translated: the element type has no KARVO element";
    case Skip::kNodeCount: return "an unexpected number of nodes";
    default: return "it refers to a node that is not defined";
    }
}

// Elements counted by their element type number, in the order first met;
// the counts go to the account under the labels of their ANSYS types.
class ElementTally {
public:
    void add(int itype) {
        if (itype != last_) {
            at_ = 0;
            while (at_ < counts_.size() && counts_[at_].first != itype) ++at_;
            if (at_ == counts_.size()) counts_.emplace_back(itype, 0);
            last_ = itype;
        }
        ++counts_[at_].second;
    }
    template <class F>
    void each(const AnsysState& st, F f) const {
        for (const auto& [itype, n] : counts_) f(element_label(element_type_of(st, itype), itype), n);
    }

private:
    std::vector<std::pair<int, long long>> counts_;
    int last_ = -2147483647 - 1;
    std::size_t at_ = 0;
};

// Element types, node marks and internal numbers.
int Writer::number() {
    const std::size_t ne = s_.elements.size();
    entry_.assign(ne, 0);
    element_internal_.assign(ne);
    NodeArray& nodes = s_.nodes;
    node_internal_.assign(nodes.size());
    std::array<int, kMaxElementNodes> at{};
    TypeMemo memo;
    ElementTally carried;
    const int* last_attributes = nullptr;
    for (std::size_t i = 0; i < ne; ++i) {
        const ElementView e = s_.elements.view(i);
        int t = -1;
        Skip why = Skip::kTranslated;
        const ElementTypeEntry* en = translation_of(s_, st_, e, t, why, &at, &memo);
        if (en == nullptr) {
            report_skipped(e, t, why);
            continue;
        }
        carried.add(e.attr(1));
        entry_[i] = entry_code(en);
        beams_ = beams_ || en->karvo_type == 15 || en->karvo_type == 23;
        // What the element's attributes say, looked at once for each set of
        // them (the elements of a block mostly share one): its type number,
        // and a shell section whose nodes lie on its top or bottom.
        if (e.attributes.data() != last_attributes) {
            last_attributes = e.attributes.data();
            if (std::find(used_types_.begin(), used_types_.end(), e.attr(1)) == used_types_.end())
                used_types_.push_back(e.attr(1));
            const int si = e.attr(3) > 0 ? s_.find_set(e.attr(3), kShellSection) : -1;
            if (si >= 0 && en->karvo_type != 10 && en->karvo_type != 11 && en->karvo_type != 15 &&
                en->karvo_type != 23) {
                const std::string& o = s_.sets[static_cast<std::size_t>(si)].offkind;
                shell_offsets_ = shell_offsets_ || o == "TOP" || o == "BOT";
            }
        }
        // The KARVO nodes are ordinary nodes, the positions beyond them
        // orientation nodes; a node once an ordinary one stays one.
        for (int k = 0; k < e.nnodes; ++k) {
            const auto n = static_cast<std::size_t>(at[static_cast<std::size_t>(k)]);
            const int pos = en->order[static_cast<std::size_t>(k)];
            if (nodes.kind(n) != 1) nodes.set_kind(n, pos <= en->karvo_nodes ? 1 : -1);
        }
    }
    ConversionAccount& a = current_account();
    carried.each(st_, [&](const std::string& label, long long n) { a.carried(AccountKind::kElements, label, n); });
    // The nodes a node component holds are kept, as the set needs them.
    for (const Component& c : s_.components) {
        std::string kind = c.kind;
        for (char& ch : kind) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (kind != "NODE") continue;
        for (std::size_t k = 0; k < c.entries.size(); ++k) {
            const int v = c.entries[k];
            if (v <= 0) continue;
            const int last = k + 1 < c.entries.size() && c.entries[k + 1] < 0 ? std::min(-c.entries[++k], s_.max_node)
                                                                                : v;
            for (long long x = v; x <= last; ++x)
                if (const int ni = s_.find_node(static_cast<int>(x)); ni >= 0)
                    nodes.set_kind(static_cast<std::size_t>(ni), 1);
        }
    }
    long long orienting = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const int kind = nodes.kind(i);
        if (kind == 1) {
            node_internal_.mark(i);
        } else if (kind == 0 && nodes.number(i) != 0) {
            ++inactive_;
            if (inactive_ <= kReportLimit)
                put_n("Node $$$$$$$$ is inactive and will not be converted.", nodes.number(i), 1);
        } else if (kind == -1) {
            ++orienting;
        }
    }
    a.left_out(AccountKind::kNodes, "", kUsedByNothing, inactive_, Harm::kHarmless);
    a.left_out(AccountKind::kNodes, "", kOrientationOnly, orienting, Harm::kHarmless);
    node_internal_.count();
    a.carried(AccountKind::kNodes, "", static_cast<long long>(nodes.size()) - inactive_ - orienting);
    // A node's frame (its rotation angles) turns its loads and constraints,
    // which are written in global directions: nothing of it is left to
    // carry (what cannot be turned is counted with the load).
    std::vector<std::size_t> turned = nodes.rotated();
    std::sort(turned.begin(), turned.end());
    long long written_turned = 0;
    for (const std::size_t i : turned) {
        const NodeArray::Xyz* r = nodes.rotation(i);
        if (nodes.kind(i) == 1 && r != nullptr && ((*r)[0] != 0 || (*r)[1] != 0 || (*r)[2] != 0)) ++written_turned;
    }
    rotated_ = written_turned > 0;
    a.read(AccountKind::kNodes, kRotatedNodes, written_turned);
    a.nothing_to_carry(AccountKind::kNodes, kRotatedNodes, "its loads and constraints are written in global directions",
                       written_turned);
    plain_nodes_ = node_internal_.all() && nodes.numbered_in_order();
    node_count_ = static_cast<int>(nodes.size());
    for (std::size_t i = 0; i < ne; ++i)
        if (entry_[i] != 0) element_internal_.mark(i);
    element_internal_.count();
    return 0;
}

// The first few skipped elements by number with their reason; all of them
// counted by kind for the summary.
void Writer::report_skipped(const ElementView& e, int t, Skip why) {
    ++skipped_;
    current_account().left_out(AccountKind::kElements, element_label(t, e.attr(1)), skipped_reason(why));
    if (skipped_ > kReportLimit) return;
    switch (why) {
    case Skip::kNoType: put_n("Type of element $$$$$$$$ not found", e.number, 1); break;
    case Skip::kNoShape:
        put_numbers("Element type $$$$$$$$ of element $$$$$$$$ is not translated: element skipped", {t, e.number});
        MSGUSE(1);
        break;
    case Skip::kNoEntry:
        MSGPUT("No corresponding KARVO element found");
        put_numbers("for element number $$$$$$$$ with", {e.number});
        put_numbers("SHAPE/NODES/TYPE as $$$$$/$$/$$",
                    {e.attr(7) != 0 ? e.attr(7) : shape_class(t, e), e.nnodes, search_type(t)});
        MSGUSE(1);
        break;
    case Skip::kNodeCount:
        MSGPUT("Unexpected number of nodes found");
        put_numbers("for element number $$$$$$$$", {e.number});
        MSGUSE(1);
        break;
    default:
        put_numbers("Element $$$$$$$$ refers to a node that is not defined: element skipped", {e.number});
        MSGUSE(1);
    }
}

void Writer::summary() {
    if (inactive_ > kReportLimit) put_n("$$$$$$$$ nodes in all are inactive and not converted.", inactive_, 1);
    if (missing_props_ > kReportLimit) put_n("$$$$$$$$ elements in all have no property record.", missing_props_, 1);
}

int Writer::nodes() {
    RunPut gnode("GNODE"), gcoord("GCOORD");
    NodeArray& nodes = s_.nodes;
    // Without beams no coordinate is read after its node's records: the
    // pages of those put are given back as the records fill the working
    // file's buffers, so that the two do not add up.
    constexpr std::size_t kReleaseEvery = std::size_t{1} << 16;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!needs_coordinates() && i % kReleaseEvery == 0) nodes.release_coordinates_below(i);
        if (nodes.kind(i) != 1) continue;
        const int internal = node_internal_.rank(i);
        const std::span<float> a = gnode.next(5);
        a[1] = fi(nodes.number(i));
        a[2] = fi(internal);
        a[3] = 6;
        a[4] = 123456;
        if (const int st = gnode.added(); st != 0) return st;
        const std::span<float> b = gcoord.next(5);
        const auto& x = nodes.xyz(i);
        b[1] = fi(internal);
        b[2] = f(x[0]);
        b[3] = f(x[1]);
        b[4] = f(x[2]);
        if (const int st = gcoord.added(); st != 0) return st;
    }
    if (const int st = gnode.flush(); st != 0) return st;
    return gcoord.flush();
}

// Element axes (ANCTRA) from the first to the N-th node.
bool Writer::axes(const Element& e, int n, const Vec& u, std::array<Vec, 3>& t) const {
    return beam_axes(coords(e.nodes[0]), coords(e.nodes[static_cast<std::size_t>(n - 1)]), u, t);
}

int Writer::unit_vector(const Element& e, int ansys_type, bool orient, int internal, Vec& u) {
    uv_ = 0;
    const int m = e.nnodes;
    const Vec p1 = coords(e.nodes[0]);
    if (orient) {
        // At right angles to the axis, towards the orientation node.
        const Vec p2 = coords(e.nodes[static_cast<std::size_t>(m - 2)]);
        const Vec p3 = coords(e.nodes[static_cast<std::size_t>(m - 1)]);
        Vec foot{};
        double dist = 0, tt = 0;
        LINPRJ(p3, p1, p2, 3, foot, dist, tt);
        const Vec a = sub(p2, p1);
        u = cross(a, cross(sub(p3, foot), a));
    } else {
        const bool section = ansys_type == 188 || ansys_type == 189;
        const int prop = section ? e.attr[3] : e.attr[2];
        const int i = s_.find_set(prop, section ? kBeamSection : -1);
        double angle = 0.0;
        if (i >= 0) {
            const auto& v = s_.sets[static_cast<std::size_t>(i)].values;
            if (v.size() >= 53) angle = v[52];
        }
        const Vec p3 = coords(e.nodes[static_cast<std::size_t>(m - 1)]);
        const Vec a = unit(sub(p3, p1));
        const double c = std::clamp(a[2], -1.0, 1.0);
        const double deg = std::fabs(std::acos(c) * 180.0 / std::numbers::pi);
        const Vec r =
            deg < st_.angle_tolerance || std::fabs(180.0 - deg) < st_.angle_tolerance ? Vec{0, 1, 0} : Vec{0, 0, 1};
        const Vec y = unit(cross(r, a));
        const Vec w = unit(cross(a, y));
        // W turned by the angle about the axis from the first node to the
        // last; an axis shorter than the tolerance leaves no orientation.
        std::array<double, 12> turn{};
        int ist = 0;
        ROTAXS(turn, 3, 4, p1, p3, st_.tolerance, angle, ist);
        u = {};
        if (ist == 0) {
            const std::array<double, 4> w4 = {w[0], w[1], w[2], 0.0};
            MXMULT(turn, w4, u, 3, 4, 1);
        }
    }
    u = unit(u);
    if (vec::length(u) == 0) {
        put_n("Beam $$$$$$$$ has no defined orientation: no unit vector written", e.number(), 1);
        return 0;
    }
    uv_ = internal;
    std::vector<float> w = {5, fi(internal), f(u[0]), f(u[1]), f(u[2])};
    return put_record("GUNIVEC", w);
}

int Writer::eccentricity(const Element& e, int ansys_type, bool orient, int internal, const Vec& u) {
    ecc_ = 0;
    const int n = orient ? e.nnodes - 1 : e.nnodes;
    Vec ecc{};
    if (ansys_type == 188 || ansys_type == 189) {
        const int i = s_.find_set(e.attr[3], kBeamSection);
        if (i < 0) return 0;
        const RealSet& r = s_.sets[static_cast<std::size_t>(i)];
        // Where the nodes lie on the section: its centroid (CENT, the
        // default), its shear centre (SHRC: the centroid of a shape
        // symmetric about both axes), its origin (ORIGIN: the offsets 0 of
        // USER) or a point of the user's (USER).
        const std::string_view where = r.offkind;
        if (where.empty() || where.starts_with("CENT")) return 0;
        if (where.starts_with("SHRC")) {
            const auto v = [&](std::size_t k) { return k < r.values.size() ? r.values[k] : 0.0; };
            const bool symmetric = (r.kind == 500 && v(0) == v(1) && v(3) == v(4)) || r.kind == 503 ||
                                   (r.kind == 504 && v(2) == v(3) && v(4) == v(5)) ||
                                   (r.kind == 505 && r.subtype == "RECT");
            if (!symmetric && std::find(sections_counted_.begin(), sections_counted_.end(), i) == sections_counted_.end()) {
                sections_counted_.push_back(i);
                current_account().read_left_out(AccountKind::kProperties, "beam sections",
                                                "SECOFFSET,SHRC of a shape whose shear centre is not its centroid");
            }
            return 0;
        }
        if (!where.starts_with("USER") && !where.starts_with("ORIG")) {
            if (std::find(sections_counted_.begin(), sections_counted_.end(), i) == sections_counted_.end()) {
                sections_counted_.push_back(i);
                current_account().read_left_out(AccountKind::kProperties, "beam sections",
                                                "a SECOFFSET location that is not translated");
            }
            return 0;
        }
        if (where.starts_with("USER") && r.offsets[0] == 0 && r.offsets[1] == 0 && r.offsets[2] == 0) return 0;
        // The offsets are measured from the centroid of the shape.
        std::string_view name;
        const std::vector<float> sw = shape_words(r, name);
        SectionProperties props{};
        Vec c{};
        if (!name.empty() && section_properties(r.kind, sw, props) == kSectionDone &&
            !centroid(r.kind, sw, props[0], c)) {
            put_n("Beam section $$$$$$$$ has no area: its offsets are taken as given", r.number, 2);
            c = {};
        }
        ecc = where.starts_with("USER") ? Vec{r.offsets[0] + c[0], r.offsets[1] + c[1], c[2] - r.offsets[2]} : c;
    } else if (ansys_type == 44) {
        const int i = s_.find_set(e.attr[2], -1);
        if (i < 0) return 0;
        const auto& v = s_.sets[static_cast<std::size_t>(i)].values;
        for (std::size_t k = 0; k < 3; ++k)
            if (v.size() >= 13 + k) ecc[k] = v[12 + k];
    }
    if (ecc[0] == 0 && ecc[1] == 0 && ecc[2] == 0) return 0;
    std::array<Vec, 3> t{};
    if (!axes(e, n, u, t)) return 0;
    const Vec g = to_global(t, ecc);
    ecc_ = internal;
    std::vector<float> w = {5, fi(internal), f(g[0]), f(g[1]), f(g[2])};
    return put_record("GECCEN", w);
}

// The section shape record of a beam section and its GBEAMG.
int Writer::section_records(RealSet& set, int& recno) {
    std::string_view name;
    std::vector<float> dims = shape_words(set, name);
    if (name.empty()) {
        set.lost = "a shape that is not translated";
        put_numbers("Beam section $$$$$$$$ has a shape that is not translated: no section record written",
                    {set.number});
        MSGUSE(2);
        return 0;
    }
    SectionProperties props{};
    if (section_properties(set.kind, dims, props) != kSectionDone) {
        MSGPUT("Not able to compute derived properties for $$$$$$$$ section.");
        MSGFTX(name);
        put_numbers("Beam section $$$$$$$$ is not converted.", {set.number});
        MSGUSE(2);
        // The section is lost: the run did not do all it was asked. Counted
        // once (account_properties): its other elements refer to no
        // section either.
        set.lost = "its derived properties cannot be computed";
        set.written = kNotWritten;
        return 0;
    }
    const int num = ++st_.property_number;
    recno = num;
    set.written = num;
    std::vector<float> w = {0, fi(num)};
    w.insert(w.end(), dims.begin(), dims.end());
    if (const int st = put_record(name, w); st != 0) return st;
    std::vector<float> g(17, 0.0f);
    g[1] = fi(num);
    for (std::size_t k = 0; k < 14; ++k) g[3 + k] = props[k];
    return put_record("GBEAMG", g);
}

// A point mass: the six values of the set on the diagonal of an MGMASS.
int Writer::mass_record(RealSet& set, int prop, int& recno) {
    std::array<double, 6> diag{};
    if (set.values.empty()) {
        put_numbers("Mass value of real constant $$$$$$ not defined", {prop});
        MSGPUT("Zero mass used");
        MSGUSE(2);
    }
    // Its KEYOPT(3) says what the constants are (a value not known is
    // counted with the key option).
    (void)mass21_masses(set.values, keyoption(st_, mass_itype_, 3), diag);
    ++st_.property_number;
    recno = s_.max_material + st_.property_number;
    std::vector<float> w(24, 0.0f);
    w[1] = fi(recno);
    w[2] = 6;
    std::size_t pos = 3;
    for (std::size_t c = 0; c < 6; ++c) {
        w[pos] = f(diag[c]);
        pos += 6 - c;
    }
    set.written = recno;
    return put_record("MGMASS", w);
}

// A shell thickness: the first value of the set as a GELTH (above 0: a
// set without one is refused before, real_constants_hold).
int Writer::thickness_record(RealSet& set, int& recno) {
    ++st_.property_number;
    recno = st_.property_number;
    set.written = recno;
    std::vector<float> w = {3, fi(recno), f(set_value(set, 1))};
    return put_record("GELTH", w);
}

// A beam's real constants as a GBEAMG; a set too short for its element type
// is reported and nothing is written.
int Writer::beam_record(RealSet& set, int prop, int ansys_type, int elem, int& recno) {
    const auto q = [&](int k) { return set_value(set, k); };
    const bool t4 = ansys_type == 4;
    if (static_cast<int>(set.values.size()) < (t4 ? 5 : (ansys_type == 44 ? 6 : 1))) {
        set.lost = "too few values for its element type";
        put_numbers("Real constant number $$$$$$ was not properly defined", {prop});
        MSGUSE(2);
        return 0;
    }
    const double q1 = q(1), q2 = q(2), q3 = q(3), q4 = q(4), q5 = q(5);
    const int p8 = t4 ? 8 : 6;
    double q8 = q(p8);
    const double q9 = q(t4 ? 9 : 19), q10 = q(t4 ? 10 : 20);
    const double q19 = t4 ? 0.0 : q(31), q20 = t4 ? 0.0 : q(32);
    if (static_cast<int>(set.values.size()) < p8 && ansys_type != 8) {
        q8 = q2 + q3;
        put_numbers("Torsional moment of inertia about shear center of element $$$$$$$$ has no value.", {elem});
        MSGUSE(2);
        MSGPUT("It is given value $$$$$$$$$$.$$$$$$  - the sum of y and z axis moment of inertia.");
        MSGFRE(q8);
        MSGUSE(2);
    }
    const auto div = [&](double a, double b) { return std::fabs(b) > st_.small ? a / b : 0.0; };
    ++st_.property_number;
    recno = st_.property_number;
    set.written = recno;
    // BEAM4 gives the heights of the section (TKZ, TKY), BEAM44 and the
    // others half of them: the section moduli are I / (h / 2).
    const double k = t4 ? 2.0 : 1.0;
    std::vector<float> w = {17,
                            fi(recno),
                            0,
                            f(q1),
                            f(q8),
                            f(q3),
                            f(q2),
                            0,
                            0,
                            f(div(k * q3, q4)),
                            f(div(k * q2, q5)),
                            f(div(q1, q10)),
                            f(div(q1, q9)),
                            f(q20),
                            f(q19),
                            0,
                            0};
    return put_record("GBEAMG", w);
}

// The values of real-constant set (or shell section) SET that elements of
// ANSYS type ANSYS_TYPE take, held to their meanings (layout.h) as the set
// is first taken: false, the set refused (no record, its elements name
// none) with its reason, when one is outside its meaning. A shell
// section's value is its thickness, the sum of its layers.
bool Writer::real_constants_hold(RealSet& set, int ansys_type, int classkey) {
    const bool shell_section = classkey == kShellSection;
    const ValueAt at{0, shell_section ? "SECTYPE" : "R",
                     (shell_section ? "section " : "real constant set ") + std::to_string(set.number), st_.refusals};
    std::string reason;
    for (const RealConstantMeaning& m : kRealConstantMeanings) {
        if (m.ansys_type != (shell_section ? 181 : ansys_type)) continue;
        if (value_holds(m.value, set_value(set, m.position), at, reason)) continue;
        set.lost = reason;
        set.written = kNotWritten;
        return false;
    }
    return true;
}

// ANWSEC: the records of one property set, written once.
int Writer::property(std::string_view card, int prop, int classkey, int ansys_type, int elem, int& recno) {
    recno = -1;
    quiet_ = false;
    const bool section = classkey == kBeamSection;
    const int i = s_.find_set(prop, classkey);
    if (i < 0) {
        current_account().read_left_out(AccountKind::kProperties, "references",
                                        "an element refers to a real constant set or section that is not defined");
        if (++missing_props_ <= kReportLimit) {
            put_numbers("Real constant record $$$$$$ was not found", {prop});
            put_numbers("Element $$$$$$$$ has no property record.", {elem});
            MSGUSE(1);
        }
        return 0;
    }
    RealSet& set = s_.sets[static_cast<std::size_t>(i)];
    if (set.written > 0) {
        recno = set.written;
        quiet_ = true;
        return 0;
    }
    if (set.written == kNotWritten) {
        recno = 0;  // said and counted when it was first met
        quiet_ = true;
        return 0;
    }
    if (!section && !real_constants_hold(set, ansys_type, classkey)) {
        recno = 0;  // said and counted with the sets (account_properties)
        return 0;
    }
    if (card == "MGMASS") return mass_record(set, prop, recno);
    if (card == "GELTH") return thickness_record(set, recno);
    if (section) {
        if (const int st = section_records(set, recno); st != 0) return st;
    } else {
        if (const int st = beam_record(set, prop, ansys_type, elem, recno); st != 0) return st;
    }
    if (!set.name.empty() && recno > 0) return put_name("TDSECT", recno, set.name);
    return 0;
}

// ANEMAT: orthotropic materials get materials of their own per beam and per
// shell coordinate system. MAT: the element's material number (replaced by
// the one made for it), SYS its coordinate system, ELEM its number.
int Writer::material(int& mat_number, int sys, int elem, int karvo) {
    quiet_ = true;
    const int m = mat_number;
    if (m == 0) return 0;
    const int i = s_.find_material(m);
    ConversionAccount& a = current_account();
    if (i < 0) {
        // The element refers to a material no line gives: said once; the
        // census of the working file counts each element that names it.
        if (missing_materials_.insert(m).second) put_n("Material $$$$$$$$ of an element is not defined", m, 1);
        quiet_ = false;
        return 0;
    }
    used_materials_.insert(m);
    // Isotropic materials (the common case) need no copy: only an
    // orthotropic one is kept aside while materials are added below.
    if (s_.materials[static_cast<std::size_t>(i)].slots <= 6) return 0;
    const Material mat = s_.materials[static_cast<std::size_t>(i)];
    const auto val = [&](int slot) {
        return slot <= mat.slots ? mat.values[static_cast<std::size_t>(slot - 1)][0] : 0.0;
    };
    quiet_ = false;  // from here on only a pair made before is quiet
    if (karvo == 10 || karvo == 11) {
        MSGPUT(karvo == 10 ? "Orthotropic material $$$$$$$ not supported for truss elements, el.id. $$$$$$$."
                           : "Orthotropic material $$$$$$$ not supported for mass elements, el.id. $$$$$$$.");
        MSGFIN(m);
        MSGFIN(elem);
        MSGUSE(2);
        // The element keeps a material number no record is written for;
        // the material's use by such elements counted once.
        if (missing_materials_.insert(-(m * 2 + (karvo == 10 ? 0 : 1))).second)
            ortho_failed_[m].emplace_back(karvo == 10 ? "of a truss element: no KARVO truss material is orthotropic"
                                                      : "of a mass element: no KARVO mass material is orthotropic");
        return 0;
    }
    const double ex = val(1), gxy = val(6);
    double nu = val(2);
    if (nu == 0 && gxy != 0) nu = ex / (2 * gxy) - 1;
    Material added;
    added.slots = 14;
    if (karvo == 15 || karvo == 23) {
        const int p = s_.find_pair(m, -1);
        if (p >= 0) {
            mat_number = p;
            quiet_ = true;
            return 0;
        }
        const int k = s_.next_free_material(m);
        added.number = k;
        s_.put_material(added);
        s_.pairs.push_back({m, -1, k});
        mat_number = k;
        std::vector<float> w = {7, fi(k), f(ex), f(nu), f(val(3)), f(val(4)), f(val(5))};
        if (const int st = put_record("MISOSEL", w); st != 0) return st;
        ++ortho_records_[m];
        // The isotropic material takes EX and NUXY: a shear modulus that is
        // not theirs is lost for the beam's shear and torsion.
        if (gxy != 0 && 1 + nu != 0 && std::fabs(gxy - ex / (2 * (1 + nu))) > 1e-5 * std::fabs(gxy))
            a.read_left_out(AccountKind::kMaterials, "properties",
                            "GXY of an orthotropic material of a beam: not carried (the isotropic material made for "
                            "it takes EX and NUXY)");
        const std::string name = "MI" + std::to_string(k);
        put_n("Orthotropic material $$$$$$$ not supported for beam elements.", m, 2);
        MSGPUT(widened("Isotropic material $$$$$$$ made for element $$$$$$$.", {name.size(), width_of(elem)}));
        MSGFTX(name);
        MSGFIN(elem);
        MSGUSE(2);
        return put_name("TDMATER", k, name);
    }
    const int p = s_.find_pair(m, sys);
    if (p >= 0) {
        mat_number = p;
        quiet_ = true;
        return 0;
    }
    // m followed by the digits of the coordinate system number; the next
    // free number when that one is taken or too large.
    long long k = m;
    long long scale = 10;
    while (scale <= sys) scale *= 10;
    k = k * scale + sys;
    int number = 0;
    if (k > 2000000000 || s_.find_material(static_cast<int>(k)) >= 0) {
        number = s_.next_free_material(s_.max_material);
        put_numbers("Material of ANSYS material $$$$$$$ in system $$$$$$$ gets number $$$$$$$$.", {m, sys, number});
        MSGUSE(1);
    } else {
        number = static_cast<int>(k);
    }
    added.number = number;
    s_.put_material(added);
    s_.pairs.push_back({m, sys, number});
    mat_number = number;
    // The material x direction of the system.
    Vec dir{1, 0, 0};
    const int li = sys != 0 ? s_.locals.find(sys) : -1;
    if (li >= 0) {
        const LocalSystem& l = s_.locals.records[static_cast<std::size_t>(li)];
        const double r = std::numbers::pi / 180.0;
        const double a1 = l.values[1][0] * r, a2 = l.values[1][1] * r, a3 = l.values[1][2] * r;
        const double s1 = std::sin(a1), s2 = std::sin(a2), s3 = std::sin(a3);
        const double c1 = std::cos(a1), c2 = std::cos(a2), c3 = std::cos(a3);
        dir = {c1 * c3 + s1 * s2 * s3, s1 * c2, s1 * s2 * c3 - c1 * s3};
    } else {
        put_n("Orthotropic material $$$$$$$ has no local coordinate system.", m, 2);
        put("The global default coordinate system is used.", 2);
    }
    const double ey = val(7), nuxy = val(2);
    const double z = ex != 0 ? 1 - nuxy * nuxy * ey / ex : 0.0;
    if (z == 0) {
        put_n("Orthotropic material $$$$$$$ has no valid stiffness: no material record written", m, 2);
        ortho_failed_[m].emplace_back("no valid stiffness (1 - NUXY**2 EY/EX is 0)");
        return 0;
    }
    ++ortho_records_[m];
    std::vector<float> w = {
        18, fi(number), f(dir[0]), f(dir[1]), f(dir[2]), f(val(3)), f(ex / z), f(nuxy * ey / z), f(ey / z),
        0,  0,          f(gxy),    0,         0,         f(val(4)), f(val(4)), f(val(5)),        f(val(13))};
    if (const int st = put_record("MORSMEL", w); st != 0) return st;
    return put_name("TDMATER", number, "M" + std::to_string(m) + "_" + std::to_string(sys));
}

// The property, unit vector, eccentricity and material step of element E
// (store index I, ANSYS type T, entry EN): geo_, ecc_, uv_ and mass_ set,
// MAT the material number its GELREF1 refers to. Its status.
int Writer::references(std::size_t i, const ElementView& e, const ElementTypeEntry* en, int t, int internal,
                       int& mat) {
    geo_ = ecc_ = uv_ = mass_ = 0;
    mat = e.attr(0);
    int rec = -1;
    int st = 0;
    switch (en->karvo_type) {
    case 10:
        st = property("GBEAMG", e.attr(2), -1, t, e.number, rec);
        geo_ = rec;
        break;
    case 11:
        mass_itype_ = e.attr(1);
        st = property("MGMASS", e.attr(2), -1, t, e.number, rec);
        mass_ = rec;
        mat = rec;
        break;
    case 15:
    case 23: {
        // Beams read their node coordinates: the whole value.
        const Element beam = s_.elements[i];
        const bool orient = e.nnodes == en->ansys_positions;
        const int prop = t == 188 || t == 189 ? e.attr(3) : e.attr(2);
        Vec u{};
        st = unit_vector(beam, t, orient, internal, u);
        if (st == 0) st = property("GBEAMG", prop, t == 188 || t == 189 ? kBeamSection : -1, t, e.number, rec);
        geo_ = rec;
        if (st == 0 && uv_ != 0) st = eccentricity(beam, t, orient, internal, u);
        break;
    }
    default: {
        // Shells of the 181 family take their thickness, material and offset
        // from a shell section when they have one, else their thickness from
        // their real constants.
        const int si = (t == 181 || t == 281) && e.attr(3) > 0 ? s_.find_set(e.attr(3), kShellSection) : -1;
        if (si >= 0) return shell_section(e, en, si, internal, mat);
        st = property("GELTH", e.attr(2), -1, t, e.number, rec);
        geo_ = rec;
        break;
    }
    }
    // An element whose property record is not written refers to none (0):
    // -1 in GELREF1 would say that a list of references per node follows.
    geo_ = std::max(geo_, 0);
    mass_ = std::max(mass_, 0);
    mat = std::max(mat, 0);
    if (st != 0 || en->karvo_type == 11) return st;
    const bool quiet = quiet_;
    st = material(mat, e.attr(4), e.number, en->karvo_type);
    quiet_ = quiet && quiet_;
    return st;
}

// A shell of shell section SET: the section's thickness (GELTH), the
// material of its layers (ANSYS takes the section's, not the element's),
// and, for a section whose nodes lie on the shell's bottom or top
// (SECOFFSET,BOT or TOP), the eccentricity from the nodes to the middle
// surface (GECCEN): half the thickness along the normal (the right-hand
// turn of its first corners). A section of layers of several materials,
// an angle of an orthotropic material and a user offset cannot be carried:
// counted once per section, as a part of a section left out (the section
// itself is read once, with the sets).
int Writer::shell_section(const ElementView& e, const ElementTypeEntry* en, int set, int internal, int& mat) {
    int rec = -1;
    const RealSet& sec = s_.sets[static_cast<std::size_t>(set)];
    int st = property("GELTH", sec.number, kShellSection, element_type_of(st_, e.attr(1)), e.number, rec);
    geo_ = std::max(rec, 0);
    if (st != 0) return st;
    const bool quiet = quiet_;
    const bool counted = std::find(sections_counted_.begin(), sections_counted_.end(), set) != sections_counted_.end();
    if (!counted) sections_counted_.push_back(set);
    ConversionAccount& a = current_account();
    const auto lose = [&](std::string_view why) {
        if (!counted) a.left_out(AccountKind::kProperties, kShellSectionParts, why);
    };
    if (!sec.layers.empty()) {
        // A layer that names no material (SECDATA,0.01) is of the element's
        // own material (its MAT attribute), as in ANSYS.
        const int own = mat;
        const auto layer_material = [own](const std::array<double, 3>& l) {
            const long m = std::lround(l[1]);
            return m > 0 && m <= std::numeric_limits<int>::max() ? static_cast<int>(m) : own;
        };
        mat = layer_material(sec.layers[0]);
        bool one_material = true, turned = false;
        for (const auto& l : sec.layers) {
            one_material = one_material && layer_material(l) == mat;
            turned = turned || l[2] != 0.0;
        }
        if (!one_material) lose("layers of several materials: the total thickness is carried with the first one's");
        const int mi = s_.find_material(mat);
        if (turned && mi >= 0 && s_.materials[static_cast<std::size_t>(mi)].slots > 6)
            lose("a layer angle of an orthotropic material is not carried");
    }
    if (sec.offkind == "USER" && sec.offsets[1] != 0.0) lose("a user offset of a shell section is not carried");
    if (sec.offkind == "TOP" || sec.offkind == "BOT") {
        const auto p = [&](int k) { return coords(e.node(static_cast<std::size_t>(k))); };
        const Vec nrm = en->shape == 3 ? unit(cross(sub(p(1), p(0)), sub(p(2), p(0))))
                                       : unit(cross(sub(p(2), p(0)), sub(p(3), p(1))));
        const double half = (sec.values.empty() ? 0.0 : sec.values[0]) / 2 * (sec.offkind == "BOT" ? 1.0 : -1.0);
        if (vec::length(nrm) != 0 && half != 0) {
            ecc_ = internal;
            std::vector<float> w = {5, fi(internal), f(half * nrm[0]), f(half * nrm[1]), f(half * nrm[2])};
            if (st = put_record("GECCEN", w); st != 0) return st;
        }
    }
    st = material(mat, e.attr(4), e.number, en->karvo_type);
    // The next element of the same attributes may take these references
    // only when they are not its own (an eccentricity is).
    quiet_ = quiet && quiet_ && counted && ecc_ == 0;
    return st;
}

int Writer::elements() {
    RunPut gelmnt1("GELMNT1"), gelref1("GELREF1");
    // The outcome of the last element's reference step, when that step
    // wrote nothing, said nothing and counted nothing (its property records
    // and materials were there already): an element of the same attributes
    // (the same entry of the store's table of attribute sets) and the same
    // type entry, not a beam, has the same references. Beams are taken
    // one by one (their unit vectors and eccentricities are their own).
    struct Reused {
        const int* attributes = nullptr;
        const ElementTypeEntry* en = nullptr;
        int geo = 0, mass = 0, mat = 0;
    } last;
    for (std::size_t i = 0; i < s_.elements.size(); ++i) {
        const ElementTypeEntry* en = entry(i);
        if (en == nullptr) continue;
        const ElementView e = s_.elements.view(i);
        const int internal = element_internal_.rank(i);
        const int m = e.nnodes;
        const std::span<float> w = gelmnt1.next(static_cast<std::size_t>(en->karvo_nodes) + 5);
        w[1] = fi(e.number);
        w[2] = fi(internal);
        w[3] = fi(en->karvo_type);
        for (int k = 0; k < m; ++k) {
            const int pos = en->order[static_cast<std::size_t>(k)];
            if (pos <= en->karvo_nodes)
                w[static_cast<std::size_t>(4 + pos)] = fi(element_node_internal(e.node(static_cast<std::size_t>(k))));
        }
        if (const int st = gelmnt1.added(); st != 0) return st;
        int mat = 0;
        if (last.attributes == e.attributes.data() && last.en == en) {
            geo_ = last.geo;
            mass_ = last.mass;
            ecc_ = uv_ = 0;
            mat = last.mat;
        } else {
            const int t = element_type_of(st_, e.attr(1));
            if (const int st = references(i, e, en, t, internal, mat); st != 0) return st;
            const bool beam = en->karvo_type == 15 || en->karvo_type == 23;
            last = quiet_ && !beam ? Reused{e.attributes.data(), en, geo_, mass_, mat} : Reused{};
        }
        const std::span<float> r = gelref1.next(13);
        r[1] = fi(internal);
        r[2] = fi(mat);
        r[9] = fi(geo_);
        r[11] = fi(ecc_);
        r[12] = fi(uv_);
        if (const int rs = gelref1.added(); rs != 0) return rs;
    }
    if (const int st = gelmnt1.flush(); st != 0) return st;
    return gelref1.flush();
}

// The isotropic materials (MISOSEL), and the account of every material:
// one item a material of the file, carried by its record (an orthotropic
// one by the first record made for it, the others on a line of their
// own: with the census of the working file, the same unit as WRITE
// ANSYS's, a material record); a property no record holds is lost with
// the properties.
int Writer::materials() {
    ConversionAccount& a = current_account();
    std::set<int> made;
    for (const MaterialPair& p : s_.pairs) made.insert(p.value);
    for (const Material& m : s_.materials) {
        if (made.count(m.number) != 0) continue;
        if (m.slots > 6) {
            account_orthotropic(m.number);
            continue;
        }
        if (m.slots == 0) continue;
        const auto val = [&](int slot) {
            return slot <= m.slots ? m.values[static_cast<std::size_t>(slot - 1)][0] : 0.0;
        };
        double nu = val(2);
        const double gxy = val(6);
        if (nu == 0 && gxy != 0) nu = val(1) / (2 * gxy) - 1;
        std::vector<float> w = {7, fi(m.number), f(val(1)), f(nu), f(val(3)), f(val(4)), f(val(5))};
        if (const int st = put_record("MISOSEL", w); st != 0) return st;
        if (const int st = put_name("TDMATER", m.number, "MAT" + std::to_string(m.number)); st != 0) return st;
        a.read(AccountKind::kMaterials, "");
        a.carried(AccountKind::kMaterials, "");
        // A shear modulus given beside EX and NUXY that is not theirs: the
        // isotropic record holds E and nu only.
        if (gxy != 0 && val(2) != 0 && std::fabs(gxy - val(1) / (2 * (1 + val(2)))) > 1e-5 * std::fabs(gxy))
            a.read_left_out(AccountKind::kMaterials, "properties", "GXY other than EX / (2 (1 + NUXY)): not carried");
    }
    return 0;
}

// Orthotropic material M in the account: carried by its first record,
// its further records (one a beam use, one a shell coordinate system) on
// their own line; its uses that got no record lost by use, or, when none
// got one, the material lost for the first of them; unused, harmless.
void Writer::account_orthotropic(int m) {
    ConversionAccount& a = current_account();
    const int records = ortho_records_.count(m) != 0 ? ortho_records_[m] : 0;
    const std::vector<std::string>& failed = ortho_failed_[m];
    a.read(AccountKind::kMaterials, "");
    if (records > 0) {
        a.carried(AccountKind::kMaterials, "");
        a.carried(AccountKind::kMaterials, kOrthotropicCopies, records - 1);
        for (const std::string& why : failed) a.read_left_out(AccountKind::kMaterials, kOrthotropicUses, why);
    } else if (!failed.empty()) {
        a.left_out(AccountKind::kMaterials, "", failed.front());
    } else {
        a.left_out(AccountKind::kMaterials, "", kUnused, 1, Harm::kHarmless);
    }
}

// Point masses: one BNMASS per mass element, a mass per degree of freedom.
int Writer::point_masses() {
    ConversionAccount& a = current_account();
    const std::string label = element_label(21, 0);
    for (const ModelStore::PointMass& m : s_.point_masses) {
        const int in = node_internal(m.node);
        if (in <= 0) {
            a.left_out(AccountKind::kElements, label, "a point mass on a node that is not translated");
            continue;
        }
        // Its KEYOPT(3) says what the constants are (a value not known is
        // counted with the key option).
        std::array<double, 6> masses{};
        (void)mass21_masses(m.masses, keyoption(st_, m.itype, 3), masses);
        std::vector<float> w(masses.size() + 3, 0.0f);
        w[1] = fi(in);
        w[2] = fi(static_cast<int>(masses.size()));
        for (std::size_t k = 0; k < masses.size(); ++k) w[3 + k] = f(masses[k]);
        if (const int st = put_record("BNMASS", w); st != 0) return st;
        a.carried(AccountKind::kElements, label);
    }
    return 0;
}

void Writer::account_properties() {
    ConversionAccount& a = current_account();
    // The local coordinate systems: those the element coordinate system of
    // a translated element names orient it (an orthotropic material's
    // directions); the others are used by no element.
    std::set<int> systems, orienting;  // the systems of translated elements, of orthotropic ones
    // The elements of one attribute set (most of a block) share a system
    // and a material: each set looked at once.
    const int* last = nullptr;
    for (std::size_t i = 0; i < s_.elements.size() && !s_.locals.records.empty(); ++i) {
        if (entry_[i] == 0) continue;
        const ElementView e = s_.elements.view(i);
        if (e.attributes.data() == last) continue;
        last = e.attributes.data();
        systems.insert(e.attr(4));
        const int mi = s_.find_material(e.attr(0));
        if (mi >= 0 && s_.materials[static_cast<std::size_t>(mi)].slots > 6) orienting.insert(e.attr(4));
    }
    for (const LocalSystem& l : s_.locals.records) {
        a.read(AccountKind::kCards, "local coordinate systems");
        if (orienting.count(l.number) != 0)
            a.carried(AccountKind::kCards, "local coordinate systems");
        else if (systems.count(l.number) != 0)
            a.nothing_to_carry(AccountKind::kCards, "local coordinate systems",
                               "it orients only the output of isotropic elements");
        else
            a.left_out(AccountKind::kCards, "local coordinate systems", kUnused, 1, Harm::kHarmless);
    }
    std::set<int> of_masses;
    for (const ModelStore::PointMass& m : s_.point_masses) of_masses.insert(m.set);
    for (const RealSet& set : s_.sets) {
        const std::string_view label = set.classkey == kBeamSection    ? "beam sections"
                                       : set.classkey == kShellSection ? "shell sections"
                                                                       : "real constant sets";
        a.read(AccountKind::kProperties, label);
        if (set.written > 0)
            a.carried(AccountKind::kProperties, label);
        else if (!set.lost.empty())
            a.left_out(AccountKind::kProperties, label, set.lost);
        else if (set.classkey == -1 && of_masses.count(set.number) != 0)
            a.nothing_to_carry(AccountKind::kProperties, label, "its values are those of the point masses' records");
        else
            a.left_out(AccountKind::kProperties, label, kUnused, 1, Harm::kHarmless);
    }
}

// Each key option that is not 0 of a type number of translated elements:
// harmless when it is of the solution or output only, carried when the
// reader applies it, else lost.
void Writer::account_keyoptions() {
    ConversionAccount& a = current_account();
    for (const int itype : used_types_) {
        const auto it = st_.keyoptions.find(itype);
        if (it == st_.keyoptions.end()) continue;
        const int t = element_type_of(st_, itype);
        for (int k = 1; k <= kKeyoptionCount; ++k) {
            const int v = it->second[static_cast<std::size_t>(k)];
            if (v == 0) continue;
            a.read(AccountKind::kCards, kKeyoptionsLabel);
            const KeyoptRule* rule = nullptr;
            for (const KeyoptRule& r : kKeyoptions)
                if (r.ansys_type == t && r.number == k) rule = &r;
            std::array<double, 6> m{};
            if (rule != nullptr && rule->effect == KeyoptEffect::kControl)
                a.left_out(AccountKind::kCards, kKeyoptionsLabel, kKeyoptControl, 1, Harm::kHarmless);
            else if (rule != nullptr && rule->effect == KeyoptEffect::kMembrane && v == 1)
                a.carried(AccountKind::kCards, kKeyoptionsLabel);
            else if (rule != nullptr && rule->effect == KeyoptEffect::kApplied && mass21_masses({}, v, m))
                a.carried(AccountKind::kCards, kKeyoptionsLabel);
            else
                a.left_out(AccountKind::kCards, kKeyoptionsLabel,
                           "KEYOPT(" + std::to_string(k) + ") = " + std::to_string(v) + " of ANSYS type " +
                               std::to_string(t) + " changes the element and is not translated");
        }
    }
}

int Writer::sets() {
    ConversionAccount& a = current_account();
    int setno = 0;
    for (const Component& c : s_.components) {
        ++setno;
        a.read(AccountKind::kSets, "");
        std::string kind = c.kind;
        for (char& ch : kind) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const bool node_set = kind == "NODE";
        const int highest = node_set ? s_.max_node : s_.max_element;
        std::vector<int> members;
        for (std::size_t k = 0; k < c.entries.size(); ++k) {
            const int v = c.entries[k];
            if (v <= 0) continue;
            if (k + 1 < c.entries.size() && c.entries[k + 1] < 0) {
                int e = -c.entries[k + 1];
                if (e > highest) {
                    MSGPUT(widened("Range $$$$$$$$ to $$$$$$$$ of component $$$$$$$$ is cut at $$$$$$$$",
                                   {width_of(v), width_of(e), 0, width_of(highest)}));
                    MSGFIN(v);
                    MSGFIN(e);
                    MSGFTX(shown(c.name));
                    MSGFIN(highest);
                    MSGUSE(1);
                    e = highest;
                }
                for (int x = v; x <= e; ++x) members.push_back(x);
                ++k;
            } else {
                members.push_back(v);
            }
        }
        std::vector<int> internal;
        int missing = 0;
        for (int v : members) {
            const int in = node_set ? node_internal(v) : element_internal(v);
            if (in > 0) {
                internal.push_back(in);
            } else if (++missing <= 3) {
                if (node_set) {
                    MSGPUT(widened("Node $$$$$$$$ marked as inactive -> excluded from set $$$$$$$$", {width_of(v)}));
                    MSGFIN(v);
                    MSGFTX(shown(c.name));
                } else {
                    put_numbers("Internal name of element $$$$$$$$ not found", {v});
                }
                MSGUSE(1);
            }
        }
        if (missing > 3) {
            MSGPUT(widened("$$$$$$$$ members of set $$$$$$$$ are not converted", {width_of(missing)}));
            MSGFIN(missing);
            MSGFTX(shown(c.name));
            MSGUSE(1);
        }
        a.read(AccountKind::kSets, kSetMembers, static_cast<long long>(members.size()));
        a.carried(AccountKind::kSets, kSetMembers, static_cast<long long>(internal.size()));
        a.left_out(AccountKind::kSets, kSetMembers, kMemberElsewhere, missing,
                   Harm::kHarmless);
        if (members.empty()) {
            a.left_out(AccountKind::kSets, "", kNoMember, 1, Harm::kNothingToCarry);
            continue;
        }
        if (internal.empty()) {
            // What its members lost (if anything) is counted with them.
            a.left_out(AccountKind::kSets, "", kMembersElsewhere, 1, Harm::kHarmless);
            continue;
        }
        int recno = 0;
        for (std::size_t k = 0; k < internal.size(); k += 1019) {
            const std::size_t cnt = std::min<std::size_t>(1019, internal.size() - k);
            std::vector<float> w(cnt + 5, 0.0f);
            w[1] = fi(setno);
            w[2] = fi(++recno);
            w[3] = node_set ? 1.0f : 2.0f;
            for (std::size_t j = 0; j < cnt; ++j) w[5 + j] = fi(internal[k + j]);
            if (const int st = put_record("GSETMEMB", w); st != 0) return st;
        }
        if (const int st = put_name("TDSETNAM", setno, c.name); st != 0) return st;
        a.carried(AccountKind::kSets, "");
    }
    return 0;
}

void Writer::unplaced(std::string_view what, std::string_view label, long long count, std::string_view line, int n) {
    current_account().left_out(AccountKind::kLoads, label, what, count);
    if (++missing_ <= kReportLimit) put_n(line, n, 1);
}

// The rotation of node NUMBER's frame: its axes as columns in global
// axes, turned by THXY about z, then THYZ about the new x, then THZX
// about the new y; the identity for a node without angles.
std::array<double, 3> Writer::rotated(int number, const std::array<double, 3>& v) const {
    const int i = s_.find_node(number);
    const NodeArray::Xyz* r = i >= 0 ? s_.nodes.rotation(static_cast<std::size_t>(i)) : nullptr;
    if (r == nullptr) return v;
    const double k = std::numbers::pi / 180.0;
    const double a = (*r)[0] * k, b = (*r)[1] * k, c = (*r)[2] * k;
    // Rz(a) Rx(b) Ry(c) applied to V.
    const Vec y1 = {std::cos(c) * v[0] + std::sin(c) * v[2], v[1], -std::sin(c) * v[0] + std::cos(c) * v[2]};
    const Vec x1 = {y1[0], std::cos(b) * y1[1] - std::sin(b) * y1[2], std::sin(b) * y1[1] + std::cos(b) * y1[2]};
    return {std::cos(a) * x1[0] - std::sin(a) * x1[1], std::sin(a) * x1[0] + std::cos(a) * x1[1], x1[2]};
}

namespace {

// A vector's components that are not zero to the precision of a 4-byte
// real (a turned axis along a global one).
bool negligible(double x, double scale) { return std::fabs(x) <= 1e-6 * scale; }

// The items of a translation or rotation part (0, 1) of six values:
// 1 when any real or imaginary part is not 0.
int part_items(const std::array<std::array<double, 2>, 6>& v, std::size_t part) {
    for (std::size_t k = 3 * part; k < 3 * part + 3; ++k)
        if (v[k][0] != 0 || v[k][1] != 0) return 1;
    return 0;
}

// The words of a BNDISPL (PRESCRIBED 1) or BNLOAD (0) record of load case
// LC at internal node IN: the six values, then their imaginary parts when
// any is not zero (the record is complex then).
std::vector<float> vector_record(int lc, float prescribed, int in, const std::array<std::array<double, 2>, 6>& v) {
    bool complex = false;
    for (std::size_t k = 0; k < 6; ++k) complex = complex || v[k][1] != 0.0;
    std::vector<float> w = {13, fi(lc), prescribed, complex ? 1.0f : 0.0f, 0, fi(in), 6, 0, 0, 0, 0, 0, 0};
    for (std::size_t k = 0; k < 6; ++k) w[7 + k] = f(v[k][0]);
    if (complex)
        for (std::size_t k = 0; k < 6; ++k) w.push_back(f(v[k][1]));
    return w;
}

}  // namespace

// BNBCD and BNDISPL of the constraints: per node one BNBCD of every degree
// of freedom any load case constrains (prescribed, 2, where any gives it a
// value), and per load case a BNDISPL of its values; BNLOAD of the nodal
// loads. A value with an imaginary part makes its record complex (the
// imaginary parts follow the real ones). A node in a frame of its own has
// its loads turned into global directions, and its constraints where the
// degrees of freedom they hold lie along global axes (else they are lost).
int Writer::nodal_loads() {
    using namespace brx::rc;
    ConversionAccount& a = current_account();
    // Per node (in the order first met) its constraint codes over all load
    // cases and whether they turn into global ones.
    struct Constrained {
        int node = 0;
        std::array<int, 6> code{};
        bool placed = true;
        std::array<int, 6> global{};  // the global code of each global dof
    };
    std::vector<Constrained> nodes;
    std::unordered_map<int, std::size_t> at;
    for (const DofLoad& d : s_.dofs.records) {
        const auto [it, fresh] = at.try_emplace(d.node, nodes.size());
        if (fresh) nodes.push_back({.node = d.node});
        Constrained& c = nodes[it->second];
        for (std::size_t k = 0; k < 6; ++k) {
            if (d.code[k][0] == 0) continue;
            const bool valued = d.value[k][0] != 0.0 || d.value[k][1] != 0.0;
            c.code[k] = std::max(c.code[k], valued ? 2 : 1);
        }
    }
    for (Constrained& c : nodes) {
        long long given = 0;
        for (const int code : c.code) given += code != 0 ? 1 : 0;
        const int in = node_internal(c.node);
        if (in == 0) {
            c.placed = false;
            unplaced("on a node that is not translated", kConstraintLabel, given,
                     "Internal name of node $$$$$$$$ not found", c.node);
            continue;
        }
        // The constrained axes of each part turned into global axes: each
        // must lie along a global axis, the set of them the same set.
        c.global = c.code;
        if (rotated_ && s_.nodes.rotation(static_cast<std::size_t>(s_.find_node(c.node))) != nullptr) {
            c.global = {};
            for (std::size_t part = 0; part < 2 && c.placed; ++part)
                for (std::size_t k = 3 * part; k < 3 * part + 3; ++k) {
                    if (c.code[k] == 0) continue;
                    Vec axis{};
                    axis[k - 3 * part] = 1.0;
                    const Vec g = rotated(c.node, axis);
                    int along = -1;
                    for (std::size_t j = 0; j < 3; ++j)
                        if (negligible(std::fabs(g[j]) - 1.0, 1.0)) along = static_cast<int>(j);
                    if (along < 0) {
                        c.placed = false;
                        break;
                    }
                    c.global[3 * part + static_cast<std::size_t>(along)] = c.code[k];
                }
            if (!c.placed) {
                unplaced("on a node in a frame whose constrained directions are not global ones", kConstraintLabel,
                         given, "Constraints of node $$$$$$$$ in its own frame are not converted", c.node);
                continue;
            }
        }
        std::vector<float> w = {9, fi(in), 6, 0, 0, 0, 0, 0, 0};
        for (std::size_t k = 0; k < 6; ++k) w[3 + k] = fi(c.global[k]);
        if (const int st = put_record("BNBCD", w, {kAlreadyEstablished}); st != 0) return st;
        a.carried(AccountKind::kLoads, kConstraintLabel, given);
    }
    for (const DofLoad& d : s_.dofs.records) {
        const Constrained& c = nodes[at[d.node]];
        std::array<std::array<double, 2>, 6> v{};
        for (std::size_t k = 0; k < 6; ++k)
            if (d.code[k][0] != 0) v[k] = {d.value[k][0], d.value[k][1]};
        const long long items = part_items(v, 0) + part_items(v, 1);
        if (items == 0) continue;
        if (!c.placed) {
            a.left_out(AccountKind::kLoads, kDisplacementLabel, "on a node whose constraints are not carried", items);
            continue;
        }
        const int in = node_internal(d.node);
        std::vector<float> w = vector_record(d.lc, 1, in, turned(d.node, v));
        if (const int st = put_record("BNDISPL", w); st != 0) return st;
        a.carried(AccountKind::kLoads, kDisplacementLabel, items);
    }
    for (const NodalLoad& l : s_.forces.records) {
        const std::array<std::array<double, 2>, 6>& v = l.value;
        const long long items = part_items(v, 0) + part_items(v, 1);
        if (items == 0) continue;
        const int in = node_internal(l.node);
        if (in == 0) {
            unplaced("on a node that is not translated", kForceLabel, items, "Internal name of node $$$$$$$$ not found",
                     l.node);
            continue;
        }
        std::vector<float> w = vector_record(l.lc, 0, in, turned(l.node, v));
        if (const int st = put_record("BNLOAD", w); st != 0) return st;
        a.carried(AccountKind::kLoads, kForceLabel, items);
    }
    return 0;
}

// Six values (real and imaginary parts) in the frame of node NUMBER turned
// into global directions, the translations and the rotations each as a
// vector.
std::array<std::array<double, 2>, 6> Writer::turned(int number, const std::array<std::array<double, 2>, 6>& v) const {
    if (!rotated_) return v;
    std::array<std::array<double, 2>, 6> out{};
    for (std::size_t part = 0; part < 2; ++part)
        for (std::size_t ri = 0; ri < 2; ++ri) {
            const Vec g = rotated(number, {v[3 * part][ri], v[3 * part + 1][ri], v[3 * part + 2][ri]});
            double scale = 0;
            for (const double x : g) scale = std::max(scale, std::fabs(x));
            for (std::size_t k = 0; k < 3; ++k) out[3 * part + k][ri] = negligible(g[k], scale) ? 0.0 : g[k];
        }
    return out;
}

// BELOAD1 (2-node beams) and BELLO2 (3-node beams) of the beam line loads
// (load keys 1 to 3), in global axes: one item a record.
int Writer::beam_loads() {
    ConversionAccount& a = current_account();
    for (const BeamLoad& b : s_.beam_loads.records) {
        const int ei = s_.find_element(b.elem);
        const int in = ei >= 0 ? element_internal_.rank(static_cast<std::size_t>(ei)) : 0;
        const ElementTypeEntry* en = ei >= 0 ? entry(static_cast<std::size_t>(ei)) : nullptr;
        if (in == 0 || en == nullptr || (en->karvo_type != 15 && en->karvo_type != 23)) {
            unplaced("on an element that is not a translated beam", kBeamLoadLabel, 1,
                     "Internal name of beam $$$$$$$$ not found", b.elem);
            continue;
        }
        const Element e = s_.elements[static_cast<std::size_t>(ei)];
        const int n = e.nnodes == en->ansys_positions ? e.nnodes - 1 : e.nnodes;
        // The unit vector written for the beam.
        std::vector<float> r(5, 0.0f);
        int nw = 0, ierr = 0;
        const std::array<int, 1> ref = {in};
        GRES73("GUNIVEC", nw, ref, 1, r, 5, ierr);
        if (ierr != 0) {
            unplaced("on a beam without a unit vector", kBeamLoadLabel, 1,
                     "Beam $$$$$$$$ has no unit vector: its load is not converted", b.elem);
            continue;
        }
        const Vec u = {r[2], r[3], r[4]};
        std::array<Vec, 3> t{};
        if (!axes(e, n, u, t)) {
            unplaced("on a beam without length", kBeamLoadLabel, 1,
                     "Beam $$$$$$$$ has no length: its load is not converted", b.elem);
            continue;
        }
        // The offsets from the two ends lie within the beam; a 3-node beam's
        // record (BELLO2) holds none, so its load is over the whole beam.
        if (b.offsets[0] != 0 || b.offsets[1] != 0) {
            const double length =
                vec::length(sub(coords(e.nodes[static_cast<std::size_t>(n - 1)]), coords(e.nodes[0])));
            std::string reason;
            const ValueAt at{0, "SFBEAM", "element " + std::to_string(b.elem), st_.refusals};
            if (n != 2) {
                refused("a line load of a 3-node beam is over the whole beam (BELLO2 holds no offsets)",
                        "IOFFST " + value_text(b.offsets[0]) + " JOFFST " + value_text(b.offsets[1]), at, reason);
            } else if (b.offsets[0] + b.offsets[1] > length) {
                refused(kBeamLoadOffsets,
                        "IOFFST " + value_text(b.offsets[0]) + " + JOFFST " + value_text(b.offsets[1]) +
                            " against the length " + value_text(length),
                        at, reason);
            }
            if (!reason.empty()) {
                a.left_out(AccountKind::kLoads, kBeamLoadLabel, reason);
                continue;
            }
        }
        const auto& v = b.value;
        const Vec gi = to_global(t, {v[2][0], -v[1][0], -v[0][0]});
        const Vec gj = to_global(t, {v[2][1], -v[1][1], -v[0][1]});
        std::vector<float> w;
        if (n == 2) {
            w = {17, fi(b.lc), 0,        0,        1,        fi(in),   f(b.offsets[0]), f(b.offsets[1]),
                 6,  0,        f(gi[0]), f(gi[1]), f(gi[2]), f(gj[0]), f(gj[1]),        f(gj[2]),
                 0};
            if (const int st = put_record("BELOAD1", w); st != 0) return st;
        } else {
            w.assign(23, 0.0f);
            w[1] = fi(b.lc);
            w[5] = fi(in);
            w[6] = 9;
            for (std::size_t k = 0; k < 3; ++k) {
                w[10 + k] = f(gi[k]);
                w[13 + k] = f(0.5 * (gi[k] + gj[k]));
                w[16 + k] = f(gj[k]);
            }
            if (const int st = put_record("BELLO2", w); st != 0) return st;
        }
        a.carried(AccountKind::kLoads, kBeamLoadLabel);
    }
    return 0;
}

// BEUSLO of the shell pressures: one item a record.
int Writer::surface_loads() {
    ConversionAccount& a = current_account();
    for (const SurfaceLoad& sl : s_.surface_loads.records) {
        const int ei = s_.find_element(sl.elem);
        const int in = ei >= 0 ? element_internal_.rank(static_cast<std::size_t>(ei)) : 0;
        const ElementTypeEntry* en = ei >= 0 ? entry(static_cast<std::size_t>(ei)) : nullptr;
        if (in == 0 || en == nullptr || en->karvo_type < 24) {
            unplaced("on an element that is not a translated shell", kPressureLabel, 1,
                     "Internal name of element $$$$$$$$ not found", sl.elem);
            continue;
        }
        const double p = sl.value[0][0] - sl.value[1][0];
        const int n = en->karvo_nodes;
        std::vector<float> w(static_cast<std::size_t>(n) + 9, 0.0f);
        w[1] = fi(sl.lc);
        w[2] = 1;
        w[5] = fi(in);
        w[6] = fi(n);
        w[8] = 1;
        for (int k = 0; k < n; ++k) w[9 + static_cast<std::size_t>(k)] = f(p);
        if (const int st = put_record("BEUSLO", w); st != 0) return st;
        a.carried(AccountKind::kLoads, kPressureLabel);
    }
    return 0;
}

// BRIGAC of the accelerations: CGLOC, ACEL and DOMEGA each an item when it
// is not zero.
int Writer::accelerations() {
    using namespace brx::rc;
    ConversionAccount& acc = current_account();
    for (const Acceleration& a : s_.accelerations.records) {
        const int m = std::max(a.maxk, 0);
        std::vector<float> w(9 + 3 * static_cast<std::size_t>(m), 0.0f);
        w[1] = fi(a.lc);
        w[3] = m > 2 ? 1.0f : 0.0f;
        for (std::size_t k = 0; k < 3; ++k) w[5 + k] = f(a.cgloc[k]);
        for (std::size_t j = 0; j < static_cast<std::size_t>(m); ++j)
            for (std::size_t k = 0; k < 3; ++k) w[9 + 3 * j + k] = f(a.vec[j][k]);
        if (const int st = put_record("BRIGAC", w, {kAlreadyEstablished}); st != 0) return st;
        const auto any = [](const std::array<double, 3>& v) { return v[0] != 0 || v[1] != 0 || v[2] != 0 ? 1 : 0; };
        acc.carried(AccountKind::kLoads, "CGLOC", any(a.cgloc));
        acc.carried(AccountKind::kLoads, "ACEL", m >= 1 ? any(a.vec[0]) : 0);
        acc.carried(AccountKind::kLoads, "DOMEGA", m >= 2 ? any(a.vec[1]) : 0);
    }
    return 0;
}

// The load records, family by family; the first failing write ends them.
int Writer::loads() {
    int rs = nodal_loads();
    if (rs == 0) rs = beam_loads();
    if (rs == 0) rs = surface_loads();
    if (rs == 0) rs = accelerations();
    if (missing_ > kReportLimit) put_n("$$$$$$$$ loads in all could not be placed and are not converted.", missing_, 1);
    return rs;
}

}  // namespace

bool beam_axes(const Vec& first, const Vec& last, const Vec& u, std::array<Vec, 3>& t) {
    const Vec x = unit(sub(last, first));
    t = {x, unit(cross(u, x)), unit(u)};
    return vec::length(x) != 0 && vec::length(u) != 0;
}

Vec to_global(const std::array<Vec, 3>& t, const Vec& e) {
    // T as a transformation without translation: its rows x, y, z are the
    // rows of the rotation, stored column by column.
    std::array<double, 12> tr{}, inv{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) tr[j * 3 + i] = t[i][j];
    TRINVS(tr, inv);
    const std::array<double, 4> e4 = {e[0], e[1], e[2], 0.0};
    Vec g{};
    MXMULT(inv, e4, g, 3, 4, 1);
    return g;
}

void ANSERR(int code, std::string_view routine, std::string_view dtype) {
    const int a = code < 0 ? -code : code;
    switch (code) {
    case 1: MSGPUT("End of file detected on ANSYS Neutral File"); break;
    case 2: MSGPUT("Read error on ANSYS Neutral File"); break;
    case 3: MSGPUT("Unknown datatype ANSYS Neutral File"); break;
    case 4: MSGPUT("Fatal inconsistency found on ANSYS Neutral File"); break;
    default:
        if (a >= 7301) {
            MSGPUT("Write or read error on KIF - direct access");
        } else {
            put_numbers("No error message with code $$$$$$ exists", {code});
        }
    }
    MSGUSE(3);
    MSGPUT("Last routine called was $$$$$$$$$$$");
    MSGFTX(routine);
    MSGUSE(0);
    if (a >= 7301) {
        MSGPUT("Status from KIFTOOL : $$$$$$$$$  Datatype: $$$$$$$$");
        MSGFIN(code);
        MSGFTX(dtype);
        FixedText text(72);
        EMSG73(code, text);
        MSGPUT(text.trimmed());
        MSGUSE(3);
    }
}

void ANAMSG(std::string_view routine, std::string_view array, long long dimension, int status) {
    MSGPUT("               ");
    MSGUSE(0);
    if (status == 0) return;
    const std::string pad(15, ' ');
    put_literal_line(std::string(status > 0 ? " ** ERROR ** MEMORY ALLOCATION OF REAL CONSTANT ARRAY "
                                            : " ** ERROR ** MEMORY ALLOCATION OF ARRAY ") +
                     std::string(trim(array)));
    MSGPUT(widened(pad + (status > 0 ? "WITH DIMENSION $$$$$$$$ PROBLEM." : "WITH DIMENSION $$$$$$$$ FAILED."),
                   {width_of(dimension)}));
    MSGFIN(dimension);
    put_literal_line(pad + "MEMORY ALLOCATION STATUS RETURNED FROM ROUTINE " + std::string(trim(routine)));
    MSGPUT(widened(pad + "ALLOCATION STATUS = $$$$$$$$", {width_of(status)}));
    MSGFIN(status);
    MSGUSE(0);
}

int put_record(std::string_view name, std::vector<float>& w, std::initializer_list<int> also_ok) {
    const int nw = static_cast<int>(w.size());
    w[0] = static_cast<float>(nw);
    int maxnw = nw, ierr = 0;
    PRES73(name, nw, w, maxnw, ierr);
    if (ierr == rc::kOutsideTable) ierr = 0;
    for (int ok : also_ok)
        if (ierr == ok) ierr = 0;
    if (ierr != 0) ANSERR(ierr, "PRES73", name);
    return ierr;
}

int put_name(std::string_view name, int number, std::string_view text) {
    const std::array<int, 1> ref = {number};
    std::array<FixedText, 1> none = {FixedText(72)};
    int ierr = PTXT73(name, ref, 1, text, 1, none, 0);
    if (ierr == rc::kOutsideTable) ierr = 0;
    if (ierr != 0) ANSERR(ierr, "PTXT73", name);
    return ierr;
}

bool section_centroid(const RealSet& set, std::array<double, 3>& c) {
    std::string_view name;
    const std::vector<float> sw = shape_words(set, name);
    SectionProperties props{};
    c = {};
    if (name.empty() || section_properties(set.kind, sw, props) != kSectionDone) return true;
    return centroid(set.kind, sw, props[0], c);
}

const ElementTypeEntry* element_entry(int code) {
    for (const ElementTypeEntry& e : kElementTypes)
        if (e.karvo_type == code) return &e;
    return nullptr;
}

const ElementTypeEntry* find_entry(int shape, int ansys_type) {
    if (ansys_type == 0) return nullptr;
    for (const ElementTypeEntry& e : kElementTypes)
        if (e.shape == shape && e.ansys_type == ansys_type) return &e;
    return nullptr;
}

int shape_of(int t, const Element& e) { return shape_class(t, view_of(e)); }

void account_read(const ModelStore& store, const AnsysState& st) {
    ConversionAccount& a = current_account();
    a.read(AccountKind::kNodes, "", static_cast<long long>(store.nodes.size()));
    read_left_out(AccountKind::kNodes, "", kGivenAgain, st.repeated_nodes, Harm::kHarmless);
    ElementTally read;
    for (std::size_t i = 0; i < store.elements.size(); ++i) read.add(store.elements.view(i).attr(1));
    read.each(st, [&](const std::string& label, long long n) { a.read(AccountKind::kElements, label, n); });
}

int check_translated(const ModelStore& store, const AnsysState& st) {
    // Without an element or a point mass there is no model: saved, it would
    // leave an empty superelement in place of the one the working file
    // holds. Nodes and point masses are a model (of masses).
    if (store.elements.empty()) {
        if (!store.point_masses.empty()) return 0;
        MSGPUT("No element was found in the file: it holds no model to read.");
        MSGUSE(2);
        return -1;
    }
    if (!store.point_masses.empty()) return 0;
    // The kinds of the elements that are not translated, counted.
    ConversionAccount kinds("the file");
    for (std::size_t i = 0; i < store.elements.size(); ++i) {
        const ElementView e = store.elements.view(i);
        int t = -1;
        Skip why = Skip::kTranslated;
        if (translation_of(store, st, e, t, why) != nullptr) return 0;
        kinds.left_out(AccountKind::kElements, element_label(t, e.attr(1)), skipped_reason(why));
    }
    MSGPUT("No element of the file is translated: the file holds only elements");
    MSGPUT("of types this converter does not translate.");
    MSGUSE(2);
    // The elements by type and reason (the account of the READ counts them
    // as read; nothing of them is carried).
    // Each kind on a line of its own and its reason on the next, every
    // line as one value (no character of a label is taken for a field).
    for (const AccountEntry& e : kinds.entries())
        for (const AccountReason& r : e.left) {
            put_literal_line(std::to_string(r.count) + " elements of " + shown(e.label) + ":");
            put_literal_line("  " + shown(r.reason));
        }
    MSGUSE(2);
    return -1;
}

namespace {

// The force and the moment vector of a BNLOAD or BNDISPL record: one item
// each that is not zero (a complex record's imaginary parts follow).
long long vector_items(std::span<const float> w) {
    const auto at = [&](std::size_t k) { return k < w.size() ? w[k] : 0.0f; };
    const bool complex = at(3) == 1.0f;
    long long n = 0;
    for (std::size_t part = 0; part < 2; ++part) {
        bool any = false;
        for (std::size_t k = 7 + 3 * part; k < 10 + 3 * part; ++k) any = any || at(k) != 0 || (complex && at(k + 6) != 0);
        n += any ? 1 : 0;
    }
    return n;
}

// What READ ANSYS writes, by the units of its account.
constexpr std::array<CensusRule, 19> kReadCensus = {{
    {"GNODE", AccountKind::kNodes, ""},
    {"GELMNT1", AccountKind::kElements, ""},
    {"BNMASS", AccountKind::kElements, ""},
    {"GBEAMG", AccountKind::kProperties, ""},
    {"GELTH", AccountKind::kProperties, ""},
    {"MGMASS", AccountKind::kProperties, ""},
    {"MISOSEL", AccountKind::kMaterials, ""},
    {"MORSMEL", AccountKind::kMaterials, ""},
    {"GSETMEMB", AccountKind::kSets, "", nullptr, 1},
    {"GSETMEMB", AccountKind::kSets, kSetMembers, nonzero_words<5, 1024>},
    {"BNLOAD", AccountKind::kLoads, kForceLabel, vector_items},
    {"BNBCD", AccountKind::kLoads, kConstraintLabel, nonzero_words<3, 8>},
    {"BNDISPL", AccountKind::kLoads, kDisplacementLabel, vector_items},
    {"BEUSLO", AccountKind::kLoads, kPressureLabel},
    {"BELOAD1", AccountKind::kLoads, kBeamLoadLabel},
    {"BELLO2", AccountKind::kLoads, kBeamLoadLabel},
    {"BRIGAC", AccountKind::kLoads, "ACEL", any_nonzero<9, 11>},
    {"BRIGAC", AccountKind::kLoads, "DOMEGA", any_nonzero<12, 14>},
    {"BRIGAC", AccountKind::kLoads, "CGLOC", any_nonzero<5, 7>},
}};

}  // namespace

CensusRules read_census_rules() { return kReadCensus; }

void account_lines() {
    ConversionAccount& a = current_account();
    for (const std::string_view label :
         {kForceLabel, kConstraintLabel, kDisplacementLabel, kPressureLabel, kBeamLoadLabel, std::string_view("ACEL"),
          std::string_view("DOMEGA"), std::string_view("CGLOC")})
        a.line(AccountKind::kLoads, label);
}

int write_model_records(ModelStore& store, AnsysState& st) {
    Writer w(store, st);
    int rs = w.number();
    if (rs == 0) rs = w.nodes();
    // Without beams nothing reads a coordinate after the node records: their
    // memory goes before the elements' records fill the working file's.
    if (rs == 0 && !w.needs_coordinates()) store.nodes.drop_coordinates();
    if (rs == 0) rs = w.elements();
    if (rs == 0) rs = w.materials();
    if (rs == 0) rs = w.point_masses();
    if (rs == 0) {
        w.account_properties();
        w.account_keyoptions();
    }
    if (rs == 0) rs = w.sets();
    if (rs == 0) rs = w.loads();
    w.summary();
    return rs;
}

}  // namespace brx::ansys
