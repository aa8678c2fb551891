// WRITE ANSYS: the dialogue (BXWRAN), the translation driver (ANPFEM), the
// interface data of one superelement into the model store (materials,
// element properties as real-constant sets and beam sections, nodes,
// elements, sets as components), the main file written from the store, and
// the loads of every load case into the loadcase file or loadstep files.
//
// What holds:
//  - numbers are written in fields wide enough for them: a whole number or
//    a real never comes out as asterisks, and a block's format line states
//    the widths its rows use;
//  - inconsistent working-file data (a BNBCD record that does not match its
//    node, an unknown boundary code) end the WRITE with an error status; the
//    working file is only read;
//  - reals are written with 9 significant digits, so that single-precision
//    values read back unchanged;
//  - a 3-node beam that has no 3-node element in the file (release 5.4, or
//    a beam without a section) is written as two 2-node beams, the second
//    numbered above every element number, with the beam's set and loads;
//  - a stop request (Ctrl-C) is looked for before each element, node and
//    load case and before the files are put in place: a stopped WRITE puts
//    none of them in place. Once they are, the command is done, whatever
//    stop comes after (the guard of a command's outputs, recio.h).
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/files.h"
#include "base/message.h"
#include "base/runenv.h"
#include "base/vecmat.h"
#include "cmdinput/cmdinput.h"
#include "convert/ansys/ansys.h"
#include "convert/ansys/internal/loadlines.h"
#include "convert/ansys/internal/numtext.h"
#include "convert/ansys/internal/records.h"
#include "convert/ansys/internal/state.h"
#include "convert/ansys/internal/store.h"
#include "platform/recio.h"
#include "platform/shell.h"
#include "resultdata/batchget.h"
#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/services.h"

namespace brx::ansys {
namespace {

constexpr int kFailed = -1;
// The translation was stopped by the user (Ctrl-C, the window's abort key):
// nothing of it is put in place.
constexpr int kStopped = -3;
// Asked before each element, node and load case: the translation stops
// at the first one after a stop request.
bool stop_requested() { return abort_request_pending(); }

struct WriteSettings {
    double release = 5.5;
    bool nodes_blocked = true, elements_blocked = true, components_blocked = true, reals_blocked = true;
    bool mpdata = true;
    bool grouped = false;
    int shell_low = 0, shell_high = 600, mass_start = 2000, beam_start = 700, ecc_start = 3000, section_start = 1;
    std::string title;
    bool id_independent = false;
};

// ---- Number texts -------------------------------------------------------------

// An integer right-aligned in W columns, wider when it needs more.
std::string iw(long long v, int w) {
    std::string s;
    put_i(s, v, w);
    return s;
}
// A real in exponent form, D decimals, right-aligned in W columns (wider
// when it needs more).
std::string ew(double v, int w, int d) {
    std::string s;
    put_e(s, v, w, d);
    return s;
}
// A value text: the shortest general form of 9 significant digits.
std::string gv(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9G", v);
    return buf;
}
std::string gw(double v, int w) {
    std::string s = gv(v);
    if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    return s;
}
int digits(long long v) { return static_cast<int>(std::to_string(v).size()); }

// A warning naming one number.
void put_n(std::string_view text, long long v) {
    put_numbers(text, {v});
    MSGUSE(1);
}

// ---- Working-file records -----------------------------------------------------

// The room of one record got: 1025 words, zero beyond what was read. A
// million-element WRITE gets millions of records, so the rooms are taken
// from a small stock of their own instead of the heap, and only the words a
// room's last record may have filled are cleared again.
constexpr int kRecordRoom = 1025;
struct Room {
    std::vector<float> w;
    int used = 0;  // leading words that may be other than 0
};
std::vector<Room>& spare_rooms() {
    static std::vector<Room> stock;
    return stock;
}
std::vector<float> take_room() {
    auto& stock = spare_rooms();
    if (stock.empty()) return std::vector<float>(kRecordRoom, 0.0f);
    Room r = std::move(stock.back());
    stock.pop_back();
    std::fill_n(r.w.begin(), std::clamp(r.used, 0, kRecordRoom), 0.0f);
    return std::move(r.w);
}

// The nearest integer of a word, as std::lround gives it (a whole number,
// as reference numbers and counts are, without the rounding).
int whole(float v) {
    if (std::fabs(v) < 2147483647.0f) {
        const int t = static_cast<int>(v);
        if (static_cast<float>(t) == v) return t;
    }
    return static_cast<int>(std::lround(v));
}

// A record as the translation reads it: its words (0 beyond them) and the
// status it was got with.
struct Rec {
    std::span<const float> w;
    int st = 0;
    float operator[](int k) const {
        return k >= 0 && k < static_cast<int>(w.size()) ? w[static_cast<std::size_t>(k)] : 0.0f;
    }
    int i(int k) const { return whole((*this)[k]); }
    int n() const { return i(0); }
};

struct Got {
    std::vector<float> w = take_room();
    int st = 0;
    int used = kRecordRoom;  // leading words of W that may be other than 0
    Got() = default;
    Got(const Got&) = default;
    Got(Got&&) = default;
    Got& operator=(const Got&) = default;
    Got& operator=(Got&&) = default;
    ~Got() {
        if (w.size() == kRecordRoom && spare_rooms().size() < 16) spare_rooms().push_back({std::move(w), used});
    }
    operator Rec() const { return {w, st}; }
    // The whole room, for a reader that fills it.
    std::span<float> room() {
        used = kRecordRoom;
        return w;
    }
    float operator[](int k) const {
        return k >= 0 && k < static_cast<int>(w.size()) ? w[static_cast<std::size_t>(k)] : 0.0f;
    }
    int i(int k) const { return whole((*this)[k]); }
    int n() const { return i(0); }
};

Got get(std::string_view name, std::initializer_list<int> refs) {
    Got g;
    std::array<int, 3> r{};
    const std::size_t nref = std::min(refs.size(), r.size());
    std::copy_n(refs.begin(), nref, r.begin());
    int nw = 0;
    GRES73(name, nw, std::span<const int>(r.data(), nref), static_cast<int>(nref), g.w, kRecordRoom, g.st);
    // A record read fills its NW words; a status before the read fills none.
    g.used = g.st < 0 ? kRecordRoom : std::clamp(nw, 0, kRecordRoom);
    return g;
}

// The records 1 .. LAST of a data group of one reference value asked for
// by increasing reference value (every node, every element): got in runs,
// a record the run leaves (missing, cut, destroyed) got singly at its turn,
// the walk position left at the last as by single gets. The translation
// only reads the working file, so a run stays good while the records are
// worked through.
class InOrder {
public:
    InOrder(std::string_view name, int last) : name_(name), last_(last) {}
    // Record REF; the view holds until the next call.
    Rec operator()(int ref) {
        if (!run_.holds(ref))
            get_record_run(name_, ref, std::clamp(last_ - ref + 1, 1, kRecordRunMost), kRecordRoom, run_);
        if (run_.was_got(ref)) return {run_.record(ref), 0};
        single_ = get(name_, {ref});
        return single_;
    }

private:
    std::string_view name_;
    int last_;
    RecordRun run_;
    Got single_;
};

// Every record of data group NAME, in file order.
template <class F>
int walk(std::string_view name, F&& each) {
    int st = SFIR73(name, 0);
    if (st == rc::kEndOfDataGroup || st == rc::kNoPointerTable) return 0;
    if (st < 0) return st;
    for (;;) {
        Got g;
        FixedText id(8, name);
        int nw = 0, maxnw = 1025;
        GREC73(id, nw, g.room(), maxnw, g.st);
        if (g.st == rc::kEndOfDataGroup || g.st == rc::kEndOfFile || g.st == rc::kEndOfSuperelement) return 0;
        if (g.st < 0) return g.st;
        if (g.st != 0 && g.st != rc::kMoreSameIdent && g.st != rc::kLastSameIdent) return 0;
        each(g);
    }
}

int count_of(std::string_view name, int* highest = nullptr) {
    int nrec = 0, nref = 0, ierr = 0;
    std::array<int, 8> iref{};
    GNRC73(name, nrec, iref, nref, ierr);
    if (ierr != 0) return 0;
    if (highest) *highest = nref > 0 ? iref[0] : 0;
    return nrec;
}

// ---- The translation ------------------------------------------------------------

// Elements named one by one for each reason they are left out, before they
// are only counted for the summary.
constexpr int kListedElements = 5;
// Loads of one kind a load case names one by one before it only counts them.
constexpr int kListedLoads = 11;
// The account's label of displacement values on dofs that are not prescribed.
constexpr std::string_view kUnprescribedValues = "displacement values on dofs not prescribed (BNDISPL)";
// The labels of the account of what the files hold beyond the working
// file's own items.
constexpr std::string_view kOrientationNodes = "orientation nodes made for beams";
constexpr std::string_view kSecondHalves = "second halves of split 3-node beams";
constexpr std::string_view kSetsMade = "real-constant sets and sections made";
constexpr std::string_view kBeamValuesLost = "beam properties (GBEAMG) as real constants";
// The label of the load lines of a loadcase file the WRITE replaced.
constexpr std::string_view kLoadsReplaced = "load lines of the loadcase file before this WRITE";

// "element type 10 (TRUSS-2NODES)": an element type of the working file as
// the summary names it.
std::string type_text(int code) {
    FixedText name(40);
    int istat = 0;
    ELTNAM(1, code, name, istat);
    std::string t = "element type " + std::to_string(code);
    if (istat == 0 && !name.trimmed().empty()) t += " (" + std::string(name.trimmed()) + ")";
    return t;
}

class Translation {
public:
    Translation(int main, int side, WriteSettings ws) : main_(main), side_(side), ws_(std::move(ws)) {}
    // The loadstep files go into OUTPUTS as they are finished, to be put in
    // place with the main file and the loadcase file as one set.
    void outputs_into(recio::OutputSet& outputs) { outputs_ = &outputs; }
    int run();
    // The loadstep files written (their paths).
    const std::vector<std::string>& load_files() const { return load_files_; }
    // What the files hold, as their lines were put.
    [[nodiscard]] OutputCensus census() { return census_.settle(); }
    int load_cases() const { return census_.load_cases(); }
    // The records the model store holds (nodes and elements).
    long long stored() const { return static_cast<long long>(s_.nodes.size() + s_.elements.size()); }

private:
    int main_, side_;
    WriteSettings ws_;
    recio::OutputSet* outputs_ = nullptr;
    // A finished output closed: into the set when there is one.
    int finish_output(int unit) { return outputs_ != nullptr ? outputs_->add(unit) : CLSFIL(unit); }
    std::vector<std::string> load_files_;
    WriteCensus census_;
    int untranslated();
    AnsysState& st_ = ansys_state();
    ModelStore s_;
    std::vector<int> material_list_;                        // position + 1: the ANSYS material number
    std::vector<int, BlockMemory<int>> element_set_;        // per internal element: set number (0 none)
    std::vector<char, BlockMemory<char>> element_section_;  // per internal element: the set is a beam section
    std::vector<int, BlockMemory<int>> element_ext_;        // per internal element: external number
    std::vector<int> element_half_;  // per internal element: number of its second half (5.4 split), 0 none
    std::vector<int, BlockMemory<int>> node_ext_;  // per internal node: external number
    // What the element pass needs of GELMNT1 and GELREF1, kept from the
    // property pass so that each record is got once: per internal element
    // its type, material, eccentricity and transformation references (0
    // when it has no GELREF1), and the internal numbers of its nodes in
    // ANSYS order (0 where the record has none) from element_nodes_at_.
    struct ElementRefs {
        int type = 0, mat = 0, ecc = 0, trn = 0, fix = 0;
    };
    std::vector<ElementRefs, BlockMemory<ElementRefs>> element_refs_;
    std::vector<std::size_t, BlockMemory<std::size_t>> element_nodes_at_;
    std::vector<int, BlockMemory<int>> element_nodes_;
    void keep_refs(int c, const Rec& el, const Rec& ref);
    int grouped_beams_ = 0, grouped_ecc_ = 0;
    int thickness_geo_ = 0;  // the GELTH reference got last, and its thickness
    double thickness_ = 0.0;
    double shell_thickness_ = 0.0;  // the thickness of the shell set numbered last, and its number (0 none)
    int shell_number_ = 0;
    // Records kept by position (sections, masses): by their number (field 1).
    std::map<std::string, std::unordered_map<int, std::optional<Got>>, std::less<>> by_number_;
    // A section (or mass) record by its number, looked up once per number
    // with the toolkit's lookups and kept for the elements that share it.
    const Got* numbered(std::string_view name, int number) {
        auto& known = by_number_[std::string(name)];
        auto it = known.find(number);
        if (it == known.end()) {
            Got g;
            int nw = 0;
            if (name == "MGMASS") {
                const std::array<int, 1> pos = {2}, key = {number};
                int st = 0;
                KIFKEY(name, nw, pos, key, 1, g.room(), st);
                if (st != 0) nw = 0;
            } else {
                FixedText found(20);
                KIFSEC(name, number, found, nw, g.room());
            }
            it = known.emplace(number, nw > 0 ? std::optional<Got>(std::move(g)) : std::nullopt).first;
        }
        return it->second ? &*it->second : nullptr;
    }
    int ios_ = 0;  // first write failure

    void line(int unit, std::string_view text) {
        const int st = recio::write_line(unit, text);
        if (st != 0 && ios_ == 0) ios_ = st;
    }
    // The rows of a block built in place and written many at a time: one
    // line of the rows with newlines between them is the same bytes as a
    // line a row. A row is at most kRowMost characters.
    static constexpr std::size_t kRowMost = 1024, kChunk = std::size_t{1} << 16;
    class RowChunk {
    public:
        RowChunk(Translation& t, int unit) : t_(t), unit_(unit), b_(std::make_unique<char[]>(kChunk + kRowMost)) {}
        RowChunk(const RowChunk&) = delete;
        RowChunk& operator=(const RowChunk&) = delete;
        ~RowChunk() { flush(); }
        char* room() {
            if (len_ > kChunk) flush();
            return b_.get() + len_;
        }
        void done(char* end) {
            len_ = static_cast<std::size_t>(end - b_.get());
            b_[len_++] = '\n';
        }
        void flush() {
            if (len_ > 0) t_.line(unit_, std::string_view(b_.get(), len_ - 1));
            len_ = 0;
        }

    private:
        Translation& t_;
        int unit_;
        std::unique_ptr<char[]> b_;
        std::size_t len_ = 0;
    };
    int next_set() { return ++st_.w_max_set; }
    // Elements reported one by one so far, by reason.
    std::map<std::string, int, std::less<>> listed_;
    // Counts element EXT of type TYPE as left out for REASON; true while it
    // is among the first few of that reason, which are named.
    bool left_out(int type, std::string_view reason);
    int materials();
    int properties();
    bool mass_set(int type, int mat, RealSet& set);
    bool shell_set(int c, const Rec& el, int type, int geo, RealSet& set);
    bool beam_set(const Rec& el, const Rec& ref, int geo, RealSet& set, RealSet& second_half);
    bool section_set(const Rec& el, const Rec& ref, int geo, RealSet& set);
    bool beam_real_set(const Rec& el, const Rec& ref, int geo, RealSet& set, RealSet& second_half);
    int nodes();
    int elements();
    // A new orientation node at node FROM moved by TOWARDS; its number (0
    // when FROM is not stored).
    int orientation_node(int from, const std::array<double, 3>& towards);
    int new_node_number();
    int new_element_number();
    int free_node_ = 1, free_element_ = 1;  // where the search for a free number goes on
    std::vector<int> used_elements_;        // the element numbers, sorted, once a search needs them
    bool beam_orientation(int type, int trn, bool split, const ElementTypeEntry& en, Element& e,
                          std::array<double, 3>& towards);
    int ansys_material(int type, int mat, int ext);
    int written_type(int c, int type, int ecc, int set);
    int split_beam(int c, bool oriented, const std::array<double, 3>& towards, Element& e);
    bool end_eccentricities(const Rec& el, const Rec& ref, std::array<std::array<double, 3>, 2>& local, int from = 0,
                            int to = -1);
    int number_set(RealSet& set);
    std::vector<int> element_set2_;  // per internal element: set of the second half of a split beam, 0 the same
    std::set<int> beams_lost_;       // GBEAMG records whose values a beam's real constants cannot hold
    void section_offsets(const Rec& el, const Rec& ref, RealSet& set);
    std::vector<Element> halves_;  // second halves of split 3-node beams
    int highest_element_ = 0;
    int sets();
    void distinct_component_names();
    int point_masses();
    void main_file();
    void header_lines();
    void real_constant_lines();
    void material_lines();
    void node_lines();
    void element_lines();
    void point_mass_lines();
    void component_lines();
    // The point masses of the main file: node coordinates and their set.
    struct PointMass {
        std::array<double, 3> xyz{};
        int set = 0;
    };
    std::vector<PointMass> point_masses_;
    std::string node_ref(int i);
    // The number of node I a D or F line names by its number (0: by its place).
    int node_number(int i) const { return ws_.id_independent ? 0 : node_ext_[static_cast<std::size_t>(i)]; }
    int acceleration_lines(int unit, int lc);
    int constraint_lines(int unit, int lc);
    int force_lines(int unit, int lc);
    int load_case(int unit, int lc);
    int highest_load_case();
};

// An element of TYPE not translated (REASON "not translated"), or written
// without its real constants (the property is what is left out): counted
// in the account; true while such elements are still named one by one.
bool Translation::left_out(int type, std::string_view reason) {
    const std::string label = type_text(type);
    const bool element = reason == "not translated";
    current_account().left_out(element ? AccountKind::kElements : AccountKind::kProperties, label, reason);
    return ++listed_[label + ": " + std::string(reason)] <= kListedElements;
}

int Translation::materials() {
    return walk("MISOSEL", [&](const Got& g) {
        // One item a material: carried by its MP lines, nothing to carry
        // when every value is 0 (no line is written for it).
        ConversionAccount& a = current_account();
        a.read(AccountKind::kMaterials, "");
        if (g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0 && g[6] == 0)
            a.nothing_to_carry(AccountKind::kMaterials, "", "every value 0");
        else
            a.carried(AccountKind::kMaterials, "");
        material_list_.push_back(g.i(1));
        Material m;
        m.number = static_cast<int>(material_list_.size());
        const double e = g[2], nu = g[3];
        const std::array<std::pair<const char*, double>, 5> props = {
            {{"EX", e}, {"NUXY", nu}, {"DENS", g[4]}, {"DAMP", g[5]}, {"ALPX", g[6]}}};
        for (const auto& [label, value] : props) {
            m.labels[static_cast<std::size_t>(m.slots)] = label;
            m.values[static_cast<std::size_t>(m.slots++)][0] = value;
        }
        if (1 + nu != 0) {
            m.labels[static_cast<std::size_t>(m.slots)] = "GXY";
            m.values[static_cast<std::size_t>(m.slots++)][0] = e / (2 * (1 + nu));
        }
        s_.put_material(m);
    });
}

void Translation::keep_refs(int c, const Rec& el, const Rec& ref) {
    const auto at = static_cast<std::size_t>(c);
    ElementRefs& r = element_refs_[at];
    r.type = el.i(3);
    if (const ElementTypeEntry* en = element_entry(r.type); en != nullptr) {
        const int nw = el.n();
        for (int k = 0; k < en->ansys_positions; ++k) {
            const int pos = en->order[static_cast<std::size_t>(k)];
            element_nodes_.push_back(pos > en->karvo_nodes || 4 + pos >= nw ? 0 : el.i(4 + pos));
        }
        if (ref.st == 0) {
            r.mat = ref.i(2);
            r.fix = ref.i(10);
            r.ecc = ref.i(11);
            r.trn = ref.i(12);
            if (r.trn == -1) {
                // Lists per node after the references: geometry, fixation,
                // eccentricity, transformation, each only when its reference is -1.
                int pos = 13;
                for (int k = 9; k <= 11; ++k)
                    if (ref.i(k) == -1) pos += en->karvo_nodes;
                r.trn = 0;
                for (int k = 0; k < en->karvo_nodes; ++k)
                    if (ref.i(pos + k) != -1) {
                        r.trn = ref.i(pos + k);
                        break;
                    }
            }
        }
    }
    element_nodes_at_[at + 1] = element_nodes_.size();
}

// Element properties into sets (ANUPID).
// The set of a mass element: the diagonal terms of its mass matrix; false
// (counted) when the matrix is missing.
bool Translation::mass_set(int type, int mat, RealSet& set) {
    const Got* mp = numbered("MGMASS", mat);
    if (mp == nullptr) {
        if (left_out(type, "written without real constants, no mass matrix")) {
            put_numbers("MASS MATRIX $$$$$$$$ NOT FOUND ON FEM FILE.", {mat});
            MSGPUT("THE REAL CONSTANT WILL BE MISSING.");
            MSGUSE(1);
        }
        return false;
    }
    const Got& m = *mp;
    const int n = std::clamp(m.i(2), 0, 6);
    // The lower triangle column by column: the diagonal terms.
    int pos = 3;
    for (int k = 0; k < n; ++k) {
        set.values.push_back(m[pos]);
        pos += n - k;
    }
    set.classkey = 11;
    set.kind = 0;
    return true;
}

// The set of a shell: its thickness. False when there is none, or when the
// element takes the set of the shells before it (set here).
bool Translation::shell_set(int c, const Rec& el, int type, int geo, RealSet& set) {
    if (geo < 1) {
        if (left_out(type, "written without real constants, no geometric property")) {
            put_numbers("Missing geometric property for element no. : $$$$$$$$ ", {el.i(1)});
            MSGUSE(1);
        }
        return false;
    }
    // Shells share their thickness record: it is got once per run
    // of elements with the same reference.
    if (geo != thickness_geo_) {
        const Got th = get("GELTH", {geo});
        thickness_ = th.st == 0 ? std::max(0.0, static_cast<double>(th[2])) : 0.0;
        thickness_geo_ = geo;
    }
    // Sets are only added, so the set a thickness was given stays
    // the first equal one: a run of shells of one thickness takes
    // its number without building and comparing a set each.
    if (shell_number_ > 0 && thickness_ == shell_thickness_) {
        element_set_[static_cast<std::size_t>(c)] = shell_number_;
        element_section_[static_cast<std::size_t>(c)] = 0;
        return false;
    }
    set.values = {thickness_};
    set.classkey = 620;
    set.kind = 0;
    return true;
}

// The set of a truss or a beam: a beam section from the section shape
// records (the current release), else the real constants of its GBEAMG
// record; false (counted) when it has none.
bool Translation::beam_set(const Rec& el, const Rec& ref, int geo, RealSet& set, RealSet& second_half) {
    const int type = el.i(3);
    if (geo < 1) {
        if (left_out(type, "written without real constants, no geometry reference")) {
            put_numbers("Missing geometry reference for element number : $$$$$$$$ ", {el.i(1)});
            MSGUSE(2);
        }
        return false;
    }
    if (type != 10 && ws_.release >= 5.5 && section_set(el, ref, geo, set)) return true;
    return beam_real_set(el, ref, geo, set, second_half);
}

// The beam section of GEO from its shape record; false when GEO has none.
bool Translation::section_set(const Rec& el, const Rec& ref, int geo, RealSet& set) {
    const int type = el.i(3);
    bool section = false;
    {
        static constexpr std::array<std::string_view, 6> kShapes = {"GIORH", "GLSEC", "GCHAN",
                                                                    "GPIPE", "GBOX",  "GBARM"};
        for (std::size_t k = 0; k < kShapes.size() && !section; ++k) {
            const Got* rp = numbered(kShapes[k], geo);
            if (rp == nullptr) continue;
            const Got& r = *rp;
            section = true;
            set.kind = 500 + static_cast<int>(k);
            const auto fv = [&](int fld) { return static_cast<double>(r[fld]); };
            switch (set.kind) {
            case 500: set.values = {fv(6), fv(4), fv(2), fv(7), fv(5), fv(3)}; break;
            case 501: set.values = {fv(4), fv(2), fv(5), fv(3)}; break;
            case 502: set.values = {fv(4), fv(4), fv(2), fv(5), fv(5), fv(3)}; break;
            case 503: set.values = {fv(2) * 0.5, fv(3) * 0.5}; break;
            case 504: set.values = {fv(6), fv(2), fv(3), fv(3), fv(4), fv(5)}; break;
            default:
                set.values = {-0.5 * fv(4), -0.5 * fv(2), 0.5 * fv(4),  -0.5 * fv(2),
                              0.5 * fv(3),  0.5 * fv(2),  -0.5 * fv(3), 0.5 * fv(2)};
            }
            set.classkey = type;
            section_offsets(el, ref, set);
            FixedText tname(80);
            int nname = 0, nlin = 0, ierr = 0;
            std::array<FixedText, 1> lines = {FixedText(80)};
            const std::array<int, 1> r1 = {geo};
            GTXT73("TDSECT", r1, 1, tname, nname, 1, lines, nlin, ierr);
            if (ierr == 0 && nname > 0) set.name = std::string(tname.trimmed().substr(0, 10));
        }
    }
    return section;
}

// The real constants of a beam or a truss from its GBEAMG record (with the
// eccentricities of its ends for an eccentric beam); false (counted) when
// the record is missing.
bool Translation::beam_real_set(const Rec& el, const Rec& ref, int geo, RealSet& set, RealSet& second_half) {
    const int type = el.i(3);
    const Got* gp = numbered("GBEAMG", geo);
    if (gp == nullptr) {
        if (left_out(type, "written without real constants, beam properties not found"))
            put_n("Beam properties $$$$$$$$ not found: element without real constants", geo);
        return false;
    }
    const Got& g = *gp;
    const auto G = [&](int k) { return static_cast<double>(g[k]); };
    const auto q = [&](double a, double b, double def) { return std::fabs(b) > st_.small ? a / b : def; };
    const int ecc = ref.st == 0 && type != 10 ? ref.i(11) : 0;
    // The beam properties no real constant of BEAM4 or BEAM44 holds: the
    // product of inertia, the torsional section modulus and the two static
    // moments; counted once for each GBEAMG record that gives one.
    if (type != 10 && (G(7) != 0 || G(8) != 0 || G(15) != 0 || G(16) != 0) && beams_lost_.insert(geo).second)
        current_account().left_out(AccountKind::kProperties, kBeamValuesLost,
                                   "product of inertia, torsional section modulus or static moments (GBEAMG "
                                   "words 7, 8, 15, 16): no real constant of BEAM4 or BEAM44 holds them");
    if (type == 10 || (ecc == 0 && G(13) == 0 && G(14) == 0)) {
        set.values = {G(3), G(6), G(5), q(2 * G(5), G(9), 1), q(2 * G(6), G(10), 1),
                      0,    0,    G(4), q(G(3), G(12), 0),    q(G(3), G(11), 0)};
    } else {
        // The eccentric beam's set: section values, the
        // eccentricities of its ends in element axes (values 13
        // to 18), shear areas and the shear centre.
        std::vector<double> v(53, 0.0);
        v[0] = G(3);
        v[1] = G(6);
        v[2] = G(5);
        v[3] = q(G(5), G(9), 0.5);
        v[4] = q(G(6), G(10), 0.5);
        v[5] = G(4);
        std::size_t count = 6;
        std::array<std::array<double, 3>, 2> ends{};
        if (ecc != 0 && end_eccentricities(el, ref, ends)) {
            for (std::size_t k = 0; k < 3; ++k) {
                v[12 + k] = ends[0][k];
                v[15 + k] = ends[1][k];
            }
            count = 18;
        }
        if (std::fabs(G(12)) > st_.small) v[18] = G(3) / G(12), count = 19;
        if (std::fabs(G(11)) > st_.small) v[19] = G(3) / G(11), count = 20;
        if (std::fabs(G(14)) > st_.small) v[30] = G(14), count = 31;
        if (std::fabs(G(13)) > st_.small) v[31] = G(13), count = 32;
        v.resize(count);
        set.values = std::move(v);
        // A 3-node beam is split in two (it has no section here):
        // with eccentricities given per node, each half gets the
        // eccentricities of its own ends.
        std::array<std::array<double, 3>, 2> a{}, b{};
        if (type == 23 && count >= 18 && ref.i(11) == -1 && end_eccentricities(el, ref, a, 0, 1) &&
            end_eccentricities(el, ref, b, 1, 2)) {
            second_half = set;
            for (std::size_t k = 0; k < 3; ++k) {
                set.values[12 + k] = a[0][k];
                set.values[15 + k] = a[1][k];
                second_half.values[12 + k] = b[0][k];
                second_half.values[15 + k] = b[1][k];
            }
            if (std::equal(set.values.begin(), set.values.end(), second_half.values.begin())) second_half = RealSet{};
        }
    }
    set.kind = 510;
    set.classkey = type;
    return true;
}

// Element properties into sets (ANUPID).
int Translation::properties() {
    const int ne = count_of("GELMNT1");
    element_set_.assign(static_cast<std::size_t>(ne) + 1, 0);
    element_section_.assign(static_cast<std::size_t>(ne) + 1, 0);
    element_set2_.assign(static_cast<std::size_t>(ne) + 1, 0);
    element_ext_.assign(static_cast<std::size_t>(ne) + 1, 0);
    element_refs_.assign(static_cast<std::size_t>(ne) + 1, ElementRefs{});
    element_nodes_at_.assign(static_cast<std::size_t>(ne) + 2, 0);
    element_nodes_.clear();
    // Room for the most nodes an element may have, so that the list is not
    // moved as it grows (what is not used is never touched).
    element_nodes_.reserve(static_cast<std::size_t>(ne) * kMaxElementNodes);
    InOrder elements("GELMNT1", ne), refs("GELREF1", ne);
    for (int c = 1; c <= ne; ++c) {
        if (stop_requested()) return kStopped;
        const Rec el = elements(c);
        if (el.st != 0) {
            ANSERR(el.st, "GRES73", "GELMNT1");
            return el.st;
        }
        element_ext_[static_cast<std::size_t>(c)] = el.i(1);
        const int type = el.i(3);
        const Rec ref = refs(c);
        keep_refs(c, el, ref);
        const int geo = ref.st == 0 ? ref.i(9) : 0;
        const int mat = ref.st == 0 ? ref.i(2) : 0;
        RealSet set;
        RealSet second_half;  // the set of the second half of a split beam, when it has one of its own
        int number = 0;
        if (type == 11) {
            if (!mass_set(type, mat, set)) continue;
        } else if (type >= 24 && type <= 28) {
            if (!shell_set(c, el, type, geo, set)) continue;
        } else if (type == 10 || type == 15 || type == 23) {
            if (!beam_set(el, ref, geo, set, second_half)) continue;
        } else {
            element_set_[static_cast<std::size_t>(c)] = 0;
            continue;
        }
        number = number_set(set);
        if (number < 0) return kFailed;
        if (!second_half.values.empty()) {
            const int second = number_set(second_half);
            if (second < 0) return kFailed;
            element_set2_[static_cast<std::size_t>(c)] = second;
        }
        element_set_[static_cast<std::size_t>(c)] = number;
        element_section_[static_cast<std::size_t>(c)] = set.kind >= 500 && set.kind <= 505 ? 1 : 0;
        if (set.classkey == 620) {
            shell_thickness_ = set.values[0];
            shell_number_ = number;
        }
    }
    return 0;
}

// The number of SET: the number of an equal set already stored, else a
// new number by the naming in use (the set is then stored); -1, reported,
// when the number is too large for a set.
int Translation::number_set(RealSet& set) {
    int number = 0;
    const int found = s_.find_equal_set(set, st_.tolerance);
    if (found >= 0) {
        number = s_.sets[static_cast<std::size_t>(found)].number;
    } else if (set.kind >= 500 && set.kind <= 505) {
        number = std::max(st_.w_max_section + 1, ws_.section_start);
        st_.w_max_section = number;
    } else if (ws_.grouped && set.classkey == 620) {
        const double t = set.values[0];
        const long long m = std::llround(10 * t);
        const int low = std::max(ws_.shell_low, 1);
        if (t <= 0) {
            number = 7000;
        } else if (m < low) {
            long long v = m, scale = 100;
            while (v < low && scale < 1000000000LL) {
                v = std::llround(t * static_cast<double>(scale));
                scale *= 10;
            }
            number = static_cast<int>(std::min<long long>(v, 999999)) + 7000;
        } else if (m <= ws_.shell_high) {
            number = static_cast<int>(m);
        } else {
            long long w = std::llround(t);
            long long div = 10;
            while (w > ws_.shell_high && div < 1000000000LL) {
                w /= div;
                div *= 10;
            }
            number = static_cast<int>(ws_.shell_high - ws_.shell_low + w + 7000);
        }
    } else if (ws_.grouped && set.kind == 510) {
        number = ws_.beam_start + (++grouped_beams_);
    } else if (ws_.grouped && set.classkey == 11) {
        number = ws_.mass_start + (++grouped_ecc_);
    } else {
        number = next_set();
    }
    if (found < 0) {
        if (number > 999999) {
            put_numbers("Too large real constant id: $$$$$$$$!", {number});
            MSGUSE(2);
            return -1;
        }
        set.number = number;
        st_.w_max_set = std::max(st_.w_max_set, set.kind == 0 || set.kind == 510 ? number : 0);
        s_.put_set(set, ws_.release);
    }
    return number;
}

// Point masses (BNMASS) as real-constant sets of class 600: equal masses
// share a set. A record holds the node, its number of degrees of freedom
// and one mass per degree of freedom; MASS21 takes at most six.
int Translation::point_masses() {
    int rs = 0;
    const int st = walk("BNMASS", [&](const Got& g) {
        if (rs != 0) return;
        const int in = g.i(1);
        const int ext =
            in >= 1 && in < static_cast<int>(node_ext_.size()) ? node_ext_[static_cast<std::size_t>(in)] : 0;
        const int ni = ext > 0 ? s_.find_node(ext) : -1;
        if (ni < 0) {
            put_numbers("Point mass of internal node $$$$$$$$ has no node", {in});
            MSGUSE(2);
            rs = kFailed;
            return;
        }
        int n = std::max(0, std::min(g.i(2), g.n() - 3));
        if (n > 6) {
            put_n("Point mass of node $$$$$$$$ has more than 6 values: the first 6 are written", ext);
            n = 6;
        }
        RealSet set;
        set.kind = 0;
        set.classkey = 600;
        for (int k = 0; k < n; ++k) set.values.push_back(g[3 + k]);
        double sum = 0;
        for (int k = 0; k < std::min(n, 3); ++k) sum += set.values[static_cast<std::size_t>(k)];
        if (sum <= 0) put_n("NODE $$$$$$$$ HAS NEGATIVE POINT MASS SUM", ext);
        const int found = s_.find_equal_set(set, st_.tolerance);
        if (found >= 0) {
            set.number = s_.sets[static_cast<std::size_t>(found)].number;
        } else {
            set.number = ws_.grouped ? ws_.mass_start + (++grouped_ecc_) : next_set();
            if (set.number > 999999) {
                put_numbers("Too large real constant id: $$$$$$$$!", {set.number});
                MSGUSE(2);
                rs = kFailed;
                return;
            }
            st_.w_max_set = std::max(st_.w_max_set, set.number);
            s_.put_set(set, ws_.release);
        }
        point_masses_.push_back({s_.nodes.xyz(static_cast<std::size_t>(ni)), set.number});
        current_account().read(AccountKind::kElements, kPointMassesWritten);
        current_account().carried(AccountKind::kElements, kPointMassesWritten);
    });
    if (st < 0) {
        ANSERR(st, "GREC73", "BNMASS");
        rs = st;
    }
    if (rs != 0) {
        MSGPUT("Error return from $$$$$$ ");
        MSGFTX("ANPP16");
        MSGUSE(2);
    }
    return rs;
}

int Translation::nodes() {
    const int nn = count_of("GNODE");
    node_ext_.assign(static_cast<std::size_t>(nn) + 1, 0);
    s_.nodes.reserve(static_cast<std::size_t>(nn));
    // Nodes beyond the highest node of a BNBCD record have none.
    int bcd_highest = 0;
    const bool bcd = count_of("BNBCD", &bcd_highest) > 0;
    InOrder gnode("GNODE", nn), gcoord("GCOORD", nn);
    for (int i = 1; i <= nn; ++i) {
        if (stop_requested()) return kStopped;
        const Rec n = gnode(i);
        const Rec c = gcoord(i);
        if (n.st != 0 || c.st != 0) {
            ANSERR(n.st != 0 ? n.st : c.st, "GRES73", n.st != 0 ? "GNODE" : "GCOORD");
            return n.st != 0 ? n.st : c.st;
        }
        if (bcd && i <= bcd_highest) {
            const Got b = get("BNBCD", {i});
            if (b.st == 0) {
                if (b.i(2) != n.i(3)) {
                    put_numbers("NDOF is $$ on GNODE and $$ on BNBCD for node $$$$$$$$", {n.i(3), b.i(2), n.i(1)});
                    MSGUSE(2);
                    return kFailed;
                }
                for (int d = 1; d <= std::min(6, b.i(2)); ++d) {
                    const int code = b.i(2 + d);
                    if (code == 3) {
                        current_account().read_left_out(AccountKind::kLoads, kConstraintsWritten,
                                                        "linearly dependent degrees of freedom");
                        put_n("Node $$$$$$$$ is fixed. Linear dependency neglected", n.i(1));
                    }
                    if (code == 4) {
                        current_account().read_left_out(AccountKind::kLoads, kConstraintsWritten,
                                                        "super degrees of freedom");
                        put_n("Node $$$$$$$$ is super. Super DOF is neglected", n.i(1));
                    }
                    if (code < 0 || code > 4) {
                        put_numbers("Node $$$$$$$$ has unknown boundary condition. FIX( $ ) = $$$$$",
                                    {n.i(1), d, code});
                        MSGUSE(2);
                        return kFailed;
                    }
                }
            }
        }
        Node nd;
        nd.number = n.i(1);
        nd.xyzrot = {c[2], c[3], c[4], 0, 0, 0};
        node_ext_[static_cast<std::size_t>(i)] = nd.number;
        st_.w_max_node = std::max(st_.w_max_node, nd.number);
        s_.put_node(nd);
    }
    current_account().read(AccountKind::kNodes, "", nn);
    current_account().carried(AccountKind::kNodes, "", nn);
    return 0;
}

// The eccentricities of the first and the last node of beam EL (of its
// nodes FROM and TO, from 0, when given) in its axes: x from the first
// eccentric end to the last, y = u x x, z the unit vector u (the axes READ
// ANSYS turns them back with). False, with a message, when a record they
// need is missing.
bool Translation::end_eccentricities(const Rec& el, const Rec& ref, std::array<std::array<double, 3>, 2>& local,
                                     int from, int to) {
    const int n = el.i(3) == 15 ? 2 : 3;
    if (to < 0) to = n - 1;
    // A reference given per node (-1): the list after those of the
    // geometry and fixation references that are per node too.
    const auto per_node = [&](int word, int k) {
        if (ref.i(word) != -1) return ref.i(word);
        int pos = 13;
        for (int w = 9; w < word; ++w)
            if (ref.i(w) == -1) pos += n;
        return ref.i(pos + k);
    };
    std::array<std::array<double, 3>, 2> end{}, ecc{};
    for (std::size_t j = 0; j < 2; ++j) {
        const int k = j == 0 ? from : to;
        const Got c = get("GCOORD", {el.i(5 + k)});
        const int er = per_node(11, k);
        const Got e = er > 0 ? get("GECCEN", {er}) : Got{};
        if (c.st != 0 || (er > 0 && e.st != 0)) {
            put_n("Eccentricity of beam $$$$$$$$ not found: its set has none", el.i(1));
            return false;
        }
        for (std::size_t d = 0; d < 3; ++d) {
            ecc[j][d] = er > 0 ? e[static_cast<int>(d) + 2] : 0.0;
            end[j][d] = c[static_cast<int>(d) + 2] + ecc[j][d];
        }
    }
    const Got uv = get("GUNIVEC", {per_node(12, 0)});
    if (uv.st != 0) {
        put_n("Eccentricity of beam $$$$$$$$ not found: its set has none", el.i(1));
        return false;
    }
    std::array<std::array<double, 3>, 3> t{};
    (void)beam_axes(end[0], end[1], vec::unit(std::array<double, 3>{uv[2], uv[3], uv[4]}), t);
    for (std::size_t j = 0; j < 2; ++j)
        local[j] = {vec::dot(t[0], ecc[j]), vec::dot(t[1], ecc[j]), vec::dot(t[2], ecc[j])};
    return true;
}

// The offsets of an eccentric beam's section: the eccentricity of its
// first node in element axes (of its last node where the two ends differ)
// measured from the centroid of the shape, as SECOFFSET,USER gives them.
void Translation::section_offsets(const Rec& el, const Rec& ref, RealSet& set) {
    if (ref.st != 0 || ref.i(11) == 0) return;
    std::array<std::array<double, 3>, 2> ends{};
    if (!end_eccentricities(el, ref, ends)) return;
    const double l0 = vec::length(ends[0]), l1 = vec::length(ends[1]);
    const double cosang = l0 > 0 && l1 > 0 ? vec::dot(ends[0], ends[1]) / (l0 * l1) : 1.0;
    const bool second = std::fabs(l0 - l1) > st_.tolerance || cosang < std::cos(0.1 * std::numbers::pi / 180.0);
    // SECOFFSET holds one offset for the beam: where its ends differ, the
    // first end's is not written.
    if (second)
        current_account().left_out(AccountKind::kProperties, "beam eccentricities",
                                   "two ends of a section beam that differ: the offset of the last end written");
    const std::array<double, 3>& e = ends[second ? 1 : 0];
    std::array<double, 3> c{};
    if (!section_centroid(set, c)) {
        put_n("Beam section of element $$$$$$$$ has no area: its offsets are taken as given", el.i(1));
        c = {};
    }
    set.offkind = "USER";
    set.offsets = {e[0] - c[0], e[1] - c[1], c[2] - e[2]};
}

// The number of a node the translation makes: one above the highest node
// number, or, where that would pass the largest number the interface file
// holds exactly (READ ANSYS refuses the file then), the lowest number no
// node has. 0 when no number is left.
int Translation::new_node_number() {
    if (st_.w_max_node < kMaxExactNumber) return ++st_.w_max_node;
    while (free_node_ <= kMaxExactNumber && s_.find_node(free_node_) >= 0) ++free_node_;
    return free_node_ <= kMaxExactNumber ? free_node_++ : 0;
}

// The number of the second half of a split beam: above every element
// number, or below the largest number the interface file holds exactly
// where above would pass it (the lowest number no element has). 0 when no
// number is left.
int Translation::new_element_number() {
    const long long above = static_cast<long long>(highest_element_) + static_cast<long long>(halves_.size()) + 1;
    if (above <= kMaxExactNumber) return static_cast<int>(above);
    if (used_elements_.empty()) {
        used_elements_.assign(element_ext_.begin(), element_ext_.end());
        std::sort(used_elements_.begin(), used_elements_.end());
    }
    while (free_element_ <= kMaxExactNumber &&
           std::binary_search(used_elements_.begin(), used_elements_.end(), free_element_))
        ++free_element_;
    return free_element_ <= kMaxExactNumber ? free_element_++ : 0;
}

int Translation::orientation_node(int from, const std::array<double, 3>& towards) {
    const int at = s_.find_node(from);
    if (at < 0) return 0;
    Node nd;
    nd.number = new_node_number();
    if (nd.number == 0) {
        put_n("No node number is left for an orientation node at node $$$$$$$$", from);
        current_account().left_out(AccountKind::kNodes, kOrientationNodes,
                                   "no node number is left for one: the beam's orientation is not written");
        return 0;
    }
    const NodeArray::Xyz x = s_.nodes.xyz(static_cast<std::size_t>(at));
    for (std::size_t k = 0; k < 3; ++k) nd.xyzrot[k] = x[k] + towards[k];
    s_.put_node(nd);
    current_account().carried(AccountKind::kNodes, kOrientationNodes);
    return nd.number;
}

// The orientation node of a beam: 5 length units along its unit vector from
// its first node (TOWARDS); false when the beam has no unit vector.
bool Translation::beam_orientation(int type, int trn, bool split, const ElementTypeEntry& en, Element& e,
                                   std::array<double, 3>& towards) {
    const int ext = e.attr[10];
    const Got u = get("GUNIVEC", {trn});
    const double len = u.st == 0 ? vec::length(std::array<double, 3>{u[2], u[3], u[4]}) : 0.0;
    if (len == 0.0) {
        put_n("Beam $$$$$$$$ has no unit vector: no orientation node", ext);
        e.nnodes = type == 15 ? 2 : 3;
        return false;
    }
    for (std::size_t k = 0; k < 3; ++k) towards[k] = 5.0 / len * u[static_cast<int>(k) + 2];
    if (!split) e.nodes[static_cast<std::size_t>(en.ansys_positions - 1)] = orientation_node(e.nodes[0], towards);
    return true;
}

// The ANSYS material: the position of the material in MISOSEL order.
int Translation::ansys_material(int type, int mat, int ext) {
    if (type == 11 || mat <= 0) return 0;
    const int at = LOCINT(mat, static_cast<int>(material_list_.size()), material_list_);
    // Its material is of a kind not written (MORSMEL ...) or not there:
    // said, and counted by the census, whose ledger finds the element
    // naming material 0.
    if (at == 0) put_n("Material of element $$$$$$$$ is not defined: material 0 written", ext);
    return at;
}

// The written element type of element C of TYPE in real-constant set SET.
int Translation::written_type(int c, int type, int ecc, int set) {
    int wtype = 0;
    switch (type) {
    case 10: wtype = 8; break;
    case 11: wtype = 5; break;
    case 15:
    case 23: wtype = ecc != 0 ? 3 : 2; break;
    case 24:
    case 25: wtype = 1; break;
    default: wtype = 4;
    }
    const bool section = element_section_[static_cast<std::size_t>(c)] != 0;
    if (section) wtype = type == 15 ? 7 : 6;
    if (wtype == 2) {
        // A beam set that holds a shear centre is a BEAM44 set.
        const int found = s_.find_set(set, type);
        const std::vector<double>* v = found >= 0 ? &s_.sets[static_cast<std::size_t>(found)].values : nullptr;
        if (v != nullptr && ((v->size() > 30 && (*v)[30] != 0) || (v->size() > 31 && (*v)[31] != 0))) wtype = 3;
    }
    return wtype;
}

// A 3-node beam as two 2-node beams, from the first node to the middle one
// and from the middle one to the last, each with its own orientation node;
// the second is numbered above every element number of the superelement
// and kept for the end.
int Translation::split_beam(int c, bool oriented, const std::array<double, 3>& towards, Element& e) {
    const int ext = e.attr[10];
    const int first = e.nodes[0], last = e.nodes[1], middle = e.nodes[2];
    const int number = new_element_number();
    if (number == 0) {
        put_n("No element number is left for the second half of beam $$$$$$$$", ext);
        return kFailed;
    }
    Element second = e;
    e.nodes = {};
    e.nodes[0] = first;
    e.nodes[1] = middle;
    second.nodes = {};
    second.nodes[0] = middle;
    second.nodes[1] = last;
    if (oriented) {
        e.nodes[2] = orientation_node(first, towards);
        second.nodes[2] = orientation_node(middle, towards);
    }
    e.nnodes = second.nnodes = oriented ? 3 : 2;
    e.attr[8] = second.attr[8] = e.nnodes;
    second.attr[10] = number;
    if (const int own = element_set2_[static_cast<std::size_t>(c)]; own != 0) second.attr[2] = own;
    element_half_[static_cast<std::size_t>(c)] = second.attr[10];
    halves_.push_back(second);
    return 0;
}

int Translation::elements() {
    const int ne = static_cast<int>(element_ext_.size()) - 1;
    element_half_.assign(static_cast<std::size_t>(ne) + 1, 0);
    halves_.clear();
    highest_element_ = 0;
    for (int c = 1; c <= ne; ++c)
        highest_element_ = std::max(highest_element_, element_ext_[static_cast<std::size_t>(c)]);
    s_.elements.reserve(static_cast<std::size_t>(std::max(ne, 0)));
    ConversionAccount& account = current_account();
    int tally_type = -1;
    std::string tally_label;
    for (int c = 1; c <= ne; ++c) {
        if (stop_requested()) return kStopped;
        const auto at = static_cast<std::size_t>(c);
        const ElementRefs& r = element_refs_[at];
        const int type = r.type;
        const int ext = element_ext_[at];
        const ElementTypeEntry* en = element_entry(type);
        Element e;
        e.attr[10] = ext;
        if (type != tally_type) {
            tally_label = type_text(type);
            tally_type = type;
        }
        account.read(AccountKind::kElements, tally_label);
        if (en == nullptr) {
            if (left_out(type, "not translated")) {
                put_numbers("Element $$$$$$$$ of type $$$$ is not translated.", {ext, type});
                MSGUSE(1);
            }
            continue;
        }
        for (std::size_t k = element_nodes_at_[at]; k < element_nodes_at_[at + 1]; ++k) {
            const int in = element_nodes_[k];
            e.nodes[k - element_nodes_at_[at]] =
                in >= 1 && in < static_cast<int>(node_ext_.size()) ? node_ext_[static_cast<std::size_t>(in)] : 0;
        }
        e.nnodes = en->ansys_positions;
        // A 3-node beam is written as two 2-node beams where it has no
        // 3-node element: in the older release, and without a section (the
        // beam elements of real-constant sets have two nodes).
        const bool split = type == 23 && (ws_.release < 5.5 || element_section_[static_cast<std::size_t>(c)] == 0);
        std::array<double, 3> towards{};
        const bool oriented = (type == 15 || type == 23) && beam_orientation(type, r.trn, split, *en, e, towards);
        const int amat = ansys_material(type, r.mat, ext);
        const int set = element_set_[static_cast<std::size_t>(c)];
        const bool section = element_section_[static_cast<std::size_t>(c)] != 0;
        e.attr[0] = amat;
        e.attr[1] = written_type(c, type, r.ecc, set);
        e.attr[2] = section ? 0 : set;
        e.attr[3] = section ? set : 0;
        e.attr[8] = e.nnodes;
        if (split)
            if (const int st = split_beam(c, oriented, towards, e)) return st;
        s_.put_element(e);
        account.carried(AccountKind::kElements, tally_label);
        // What the element refers to that its ANSYS element cannot take.
        if (r.fix != 0)
            account.read_left_out(AccountKind::kElements, "end releases (BELFIX)",
                                  "the fixations of an element's ends are not translated");
        if (r.ecc != 0 && type != 15 && type != 23)
            account.read_left_out(AccountKind::kElements, "eccentricities of shells (GECCEN)",
                                  "a shell's eccentricity is not translated");
    }
    for (const Element& h : halves_) s_.put_element(h);
    account.carried(AccountKind::kElements, kSecondHalves, static_cast<long long>(halves_.size()));
    return 0;
}

// The sets as components, node sets first: a set of both nodes and
// elements is two components. A member is written when its node or
// element is (every node is; an element of a type without an ANSYS
// element is not, and is counted where that element is), the second half
// of a split 3-node beam with its beam; a set all of whose elements are
// left out is not written. A set is counted once, carried when a
// component of it is written; the components on a line of their own.
int Translation::sets() {
    ConversionAccount& account = current_account();
    // The working file's sets in the order met: whether a component of
    // each was written, whether a member of it was left out.
    struct Fate {
        int set = 0;
        bool written = false, dropped = false;
    };
    std::vector<Fate> fates;
    account.line(AccountKind::kSets, "");
    const auto fate = [&](int setno) -> Fate& {
        for (Fate& f : fates)
            if (f.set == setno) return f;
        return fates.emplace_back(Fate{.set = setno});
    };
    for (int pass = 1; pass <= 2; ++pass) {
        int current = -1;
        Component comp;
        bool dropped = false;  // a member of the set at hand is not written
        const auto flush = [&] {
            if (current > 0) {
                Fate& f = fate(current);
                f.written = f.written || !comp.entries.empty();
                f.dropped = f.dropped || dropped;
            }
            if (current > 0 && !comp.entries.empty()) {
                s_.components.push_back(comp);
                account.carried(AccountKind::kSets, kComponentsWritten);
            }
            comp = Component{};
            dropped = false;
        };
        const int st = walk("GSETMEMB", [&](const Got& g) {
            if (g.i(3) != pass) return;
            const int setno = g.i(1);
            if (setno != current) {
                flush();
                current = setno;
                comp.set = setno;
                FixedText tname(80);
                int nname = 0, nlin = 0, ierr = 0;
                std::array<FixedText, 1> lines = {FixedText(80)};
                const std::array<int, 1> r1 = {setno};
                GTXT73("TDSETNAM", r1, 1, tname, nname, 1, lines, nlin, ierr);
                comp.name = ierr == 0 ? std::string(tname.trimmed()) : std::string();
                if (comp.name.empty()) comp.name = "SET" + std::to_string(setno);
                comp.kind = pass == 1 ? "node" : "elem";
            }
            const int nw = g.n();
            int run_first = 0, run_last = 0;
            const auto close_run = [&] {
                if (run_first == 0) return;
                comp.entries.push_back(run_first);
                if (run_last != run_first) comp.entries.push_back(-run_last);
                run_first = 0;
            };
            const auto add = [&](int ext) {
                if (run_first != 0 && ext == run_last + 1) {
                    run_last = ext;
                } else {
                    close_run();
                    run_first = run_last = ext;
                }
            };
            long long written = 0;
            for (int k = 5; k < nw; ++k) {
                const int in = g.i(k);
                const auto& ext_of = pass == 1 ? node_ext_ : element_ext_;
                const int ext =
                    in >= 1 && in < static_cast<int>(ext_of.size()) ? ext_of[static_cast<std::size_t>(in)] : 0;
                if (ext <= 0) {
                    account.left_out(AccountKind::kSets, kSetMembers,
                                     pass == 1 ? "names no node of the working file"
                                               : "names no element of the working file");
                    continue;
                }
                if (pass == 2 && element_entry(element_refs_[static_cast<std::size_t>(in)].type) == nullptr) {
                    account.left_out(AccountKind::kSets, kSetMembers, kMemberNotWritten, 1, Harm::kHarmless);
                    dropped = true;
                    continue;
                }
                ++written;
                add(ext);
                // The second half of a beam split in two is in the beam's sets.
                if (const int half = pass == 2 ? element_half_[static_cast<std::size_t>(in)] : 0; half > 0) {
                    add(half);
                    account.carried(AccountKind::kSets, kHalfMembers);
                }
            }
            close_run();
            account.read(AccountKind::kSets, kSetMembers, std::max(nw - 5, 0));
            account.carried(AccountKind::kSets, kSetMembers, written);
        });
        flush();
        if (st < 0) return st;
    }
    for (const Fate& f : fates) {
        account.read(AccountKind::kSets, "");
        if (f.written)
            account.carried(AccountKind::kSets, "");
        else if (f.dropped)
            account.left_out(AccountKind::kSets, "", kMembersNotWritten, 1, Harm::kHarmless);
        else
            account.nothing_to_carry(AccountKind::kSets, "", kNoMember);
    }
    distinct_component_names();
    return 0;
}

// ANSYS keeps one component of a name (the last one given, whatever the
// letter case): every component gets a name of its own. A name is the
// set's name as the working file holds it, cut to the 32 characters of an
// ANSYS name, with characters other than letters, digits and "_" made "_"
// and a letter put in front of one that does not begin with a letter; a
// name taken already gets "_2", "_3" ... Every name changed is said.
void Translation::distinct_component_names() {
    constexpr std::size_t kNameLength = 32;
    std::set<std::string> taken;
    const auto key = [](std::string n) {
        for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return n;
    };
    for (Component& c : s_.components) {
        std::string name = c.name.substr(0, kNameLength);
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') ch = '_';
        if (!std::isalpha(static_cast<unsigned char>(name[0]))) name = ("S" + name).substr(0, kNameLength);
        const std::string base = name;
        for (int k = 2; taken.count(key(name)) != 0; ++k) {
            const std::string suffix = "_" + std::to_string(k);
            name = base.substr(0, kNameLength - suffix.size()) + suffix;
        }
        taken.insert(key(name));
        if (name != c.name) {
            const std::string was = shown(c.name).substr(0, kNameLength);
            MSGPUT(widened("Set $ (" + std::string(c.kind == "node" ? "nodes" : "elements") + "):", {was.size()}));
            MSGFTX(was);
            MSGPUT(widened("written as ANSYS component $, as its name", {name.size()}));
            MSGFTX(name);
            MSGPUT(name != base                   ? "is taken by another set."
                   : c.name.size() > kNameLength ? "is longer than the 32 characters of an ANSYS name."
                                                 : "is no ANSYS component name.");
            MSGUSE(1);
            c.name = name;
        }
    }
}

// The main file, block by block: the header, the real constants and
// sections, the materials, the nodes, the elements, the point masses and
// the components (each block only when the store holds its items).
void Translation::main_file() {
    current_account().carried(AccountKind::kProperties, kSetsMade, static_cast<long long>(s_.sets.size()));
    std::vector<int> halves;
    for (const Element& h : halves_) halves.push_back(h.attr[10]);
    census_.second_halves(std::move(halves));
    header_lines();
    real_constant_lines();
    material_lines();
    node_lines();
    element_lines();
    point_mass_lines();
    component_lines();
}

// ANPP27: the title, the number offsets and the element types.
void Translation::header_lines() {
    FixedText date(11);
    DATSTP(date);
    const int u = main_;
    line(u, "/com, KARVO to ANSYS data conversion, " + std::string(date.trimmed()));
    line(u, "/prep7");
    line(u, "/nopr");
    line(u, "/title," + ws_.title);
    line(u, "!");
    line(u, "*IF,_CDRDOFF,EQ,1,THEN !if solid model was read in");
    line(u, "_CDRDOFF=         !reset flag, numoffs already performed");
    line(u, "*ELSE          !offset database for the following FE model");
    line(u, "NUMOFF,NODE," + iw(s_.max_node, 10));
    line(u, "NUMOFF,ELEM," + iw(s_.max_element, 10));
    line(u, "NUMOFF,MAT ," + iw(s_.max_material, 10));
    line(u, "NUMOFF,REAL," + iw(s_.max_set, 10));
    line(u, "NUMOFF,TYPE," + iw(8, 10));
    line(u, "*ENDIF");
    line(u, "!");
    // Every type an element may name; the older release has no BEAM188
    // (type 7), whose beams it writes as BEAM44, but its trusses are LINK8
    // (type 8).
    for (int t = 1; t <= 8; ++t)
        if (ws_.release >= 5.5 || t != 7) {
            const int ansys_type = kWriterTypes[static_cast<std::size_t>(t - 1)];
            line(u, "et," + iw(t, 3) + "," + iw(ansys_type, 4));
            census_.element_type(t, ansys_type);
        }
    line(u, "!");
}

// WRCDAT: the real-constant sets, blocked or as R lines, then the beam
// sections.
void Translation::real_constant_lines() {
    const int u = main_;
    if (!s_.sets.empty()) {
        line(u, "/com, Reading Real Constants data");
        const auto is_section = [&](const RealSet& r) { return ws_.release >= 5.5 && r.kind != 0 && r.kind != 510; };
        int nsets = 0;
        for (const RealSet& r : s_.sets)
            if (!is_section(r)) ++nsets;
        if (nsets > 0 && ws_.reals_blocked) {
            line(u, "rlblock, " + iw(nsets, 6) + "," + iw(s_.max_set, 6) + "," + iw(s_.max_values, 6) + "," + iw(7, 6));
            const int w = std::max(8, std::max(digits(s_.max_set), digits(s_.max_values)) + 1);
            line(u, "(2i" + std::to_string(w) + ",6g16.9)");
            line(u, "(7g16.9)");
            for (const RealSet& r : s_.sets) {
                if (is_section(r)) continue;
                std::vector<double> v = r.values;
                const int count = std::max(6, static_cast<int>(v.size()));
                v.resize(static_cast<std::size_t>(count), 0.0);
                std::string l = iw(r.number, w) + iw(count, w);
                for (int k = 0; k < 6; ++k) l += gw(v[static_cast<std::size_t>(k)], 16);
                line(u, l);
                census_.real_set(r.number);
                for (int k = 6; k < count; k += 7) {
                    l.clear();
                    for (int j = k; j < std::min(count, k + 7); ++j) l += gw(v[static_cast<std::size_t>(j)], 16);
                    line(u, l);
                }
            }
        } else if (nsets > 0) {
            for (const RealSet& r : s_.sets) {
                if (is_section(r)) continue;
                for (std::size_t k = 0; k < std::max<std::size_t>(r.values.size(), 1); k += 3) {
                    std::string l = "r,r5.0," + iw(r.number, 7) + ",loc," + iw(static_cast<long long>(k) + 1, 7);
                    for (std::size_t j = k; j < k + 3; ++j) l += "," + gw(j < r.values.size() ? r.values[j] : 0.0, 16);
                    line(u, l);
                }
                census_.real_set(r.number);
            }
        }
        for (const RealSet& r : s_.sets) {
            if (!is_section(r) || r.kind < 500 || r.kind > 505) continue;
            const std::size_t k = static_cast<std::size_t>(r.kind - 500);
            line(u, "sectype," + iw(r.number, 6) + ",beam," + std::string(kSectionSubtypes[k]) + "," + r.name);
            census_.section(r.number);
            std::string l = "secdata,";
            for (int j = 0; j < kSectionValueCounts[k]; ++j)
                l += gv(j < static_cast<int>(r.values.size()) ? r.values[static_cast<std::size_t>(j)] : 0.0) + ",";
            line(u, l);
            if (r.offkind.substr(0, 4) == "USER")
                line(u, "secoffset,user," + gw(r.offsets[1], 16) + "," + gw(r.offsets[2], 16));
        }
    }
}

// WMATDT: every property of a material that is not 0, as MPDATA or MP.
void Translation::material_lines() {
    const int u = main_;
    if (!s_.materials.empty()) {
        line(u, "/com, Reading Material Property data");
        for (const Material& m : s_.materials) {
            bool put = false;
            for (int k = 0; k < m.slots; ++k) {
                const double v = m.values[static_cast<std::size_t>(k)][0];
                if (v == 0.0) continue;
                std::string label = m.labels[static_cast<std::size_t>(k)];
                label.resize(6, ' ');
                if (ws_.mpdata) {
                    line(u, "mptemp,r5.0,  1,  1," + gw(0.0, 16));
                    line(u, "mpdata,r5.0,  1," + label + "," + iw(m.number, 5) + ",  1," + gw(v, 16));
                } else {
                    line(u, "mp," + label + "," + iw(m.number, 5) + "," + ew(v, 16, 9));
                }
                put = true;
            }
            if (put) census_.material(m.number);
        }
    }
}

// WNBDAT: the nodes, as a node block or as N lines.
void Translation::node_lines() {
    const int u = main_;
    if (!s_.nodes.empty()) {
        line(u, "/com, Reading Node data");
        if (ws_.nodes_blocked) {
            const int w = std::max(8, digits(s_.max_node) + 1);
            line(u, "nblock, 6,solid");
            line(u, "(3i" + std::to_string(w) + ",6e21.13e3)");
            RowChunk rows(*this, u);
            for (const Node& n : s_.nodes) {
                char* p = rows.room();
                p = put_i(p, n.number, w);
                p = put_i(p, 0, w);
                p = put_i(p, 0, w);
                for (double x : n.xyzrot) p = put_e(p, x, 21, 13);
                rows.done(p);
                census_.node(n.number);
            }
            rows.flush();
            line(u, "n,r5.3,loc,     -1");
        } else {
            for (const Node& n : s_.nodes) {
                line(u, "n,r5.3,loc," + iw(n.number, 5) + ",    0,    0," + ew(n.xyzrot[0], 16, 9) + "," +
                            ew(n.xyzrot[1], 16, 9) + "," + ew(n.xyzrot[2], 16, 9));
                census_.node(n.number);
            }
        }
    }
}

// WEBDAT: the elements, as an element block (the current release) or as
// EN lines.
void Translation::element_lines() {
    const int u = main_;
    if (!s_.elements.empty()) {
        line(u, "/com, Reading Element data");
        if (ws_.elements_blocked && ws_.release >= 5.5) {
            long long widest = 0;
            for (const Element& e : s_.elements) {
                for (int a : e.attr) widest = std::max<long long>(widest, std::abs(static_cast<long long>(a)));
                for (int n : e.nodes) widest = std::max<long long>(widest, n);
            }
            const int w = std::max(7, digits(widest) + 1);
            line(u, "eblock, 19,solid");
            line(u, "(19i" + std::to_string(w) + ")");
            RowChunk rows(*this, u);
            for (const Element& e : s_.elements) {
                char* p = rows.room();
                for (int a : e.attr) p = put_i(p, a, w);
                const int nn = std::clamp(e.nnodes, 0, kMaxElementNodes);
                for (int k = 0; k < nn; ++k) p = put_i(p, e.nodes[static_cast<std::size_t>(k)], w);
                rows.done(p);
                const auto& a = e.attr;
                census_.element(a[10], a[0], a[1], a[2], a[3],
                                std::span<const int>(e.nodes.data(), static_cast<std::size_t>(nn)));
            }
            rows.flush();
            line(u, iw(-1, w));
        } else {
            const bool r55 = ws_.release >= 5.5;
            for (const Element& e : s_.elements) {
                const auto& a = e.attr;
                std::string l = r55 ? "en,r5.5,attr," : "en,r5.1,attr,";
                const std::vector<int> v =
                    r55 ? std::vector<int>{e.nnodes, a[0], a[1], a[2], a[3], a[4], a[10], a[6], a[5], a[9]}
                        : std::vector<int>{e.nnodes, a[0], a[1], a[2], a[10], a[4], a[6], a[5], a[9]};
                for (std::size_t k = 0; k < v.size(); ++k) l += (k ? "," : "") + iw(v[k], 5);
                line(u, l);
                const int nn = std::clamp(e.nnodes, 0, kMaxElementNodes);
                // The older form has no section.
                census_.element(a[10], a[0], a[1], a[2], r55 ? a[3] : 0,
                                std::span<const int>(e.nodes.data(), static_cast<std::size_t>(nn)));
                if (nn < 1) continue;
                l = r55 ? "en,r5.5,node," : "en,r5.1,node,";
                for (int k = 0; k < nn; ++k) l += (k ? "," : "") + iw(e.nodes[static_cast<std::size_t>(k)], 5);
                line(u, l);
            }
        }
    }
}

// ANPP15: point masses, MASS21 elements (type 5) on the node found at the
// mass's location; the coordinates carry full precision so the node is
// found again when the file is read back.
void Translation::point_mass_lines() {
    const int u = main_;
    if (!point_masses_.empty()) {
        line(u, "/com, Reading Point mass data");
        line(u, "allsel");
        line(u, "type,5");
        int previous = 1;
        bool first = true;
        for (const PointMass& m : point_masses_) {
            if (first || m.set != previous) line(u, "real," + iw(m.set, 7));
            previous = m.set;
            first = false;
            line(u, "e, node(" + ew(m.xyz[0], 0, 13) + "," + ew(m.xyz[1], 0, 13) + "," + ew(m.xyz[2], 0, 13) + ")");
            census_.point_mass(5, m.set);
        }
    }
}

// WCMDAT: the components, as component blocks or as selections and CM
// lines.
void Translation::component_lines() {
    const int u = main_;
    if (!s_.components.empty()) {
        line(u, "/com, Reading Component data");
        for (const Component& c : s_.components) {
            if (ws_.components_blocked) {
                line(u, "cmblock," + c.name + "," + c.kind + "," + iw(static_cast<long long>(c.entries.size()), 6));
                line(u, "(8i10)");
                for (std::size_t k = 0; k < c.entries.size(); k += 8) {
                    std::string l;
                    for (std::size_t j = k; j < std::min(c.entries.size(), k + 8); ++j) l += iw(c.entries[j], 10);
                    line(u, l);
                }
            } else {
                const std::string sel = c.kind == "node" ? "nsel," : "esel,";
                const std::string what = c.kind == "node" ? ",node,," : ",elem,,";
                bool first = true;
                for (std::size_t k = 0; k < c.entries.size(); ++k) {
                    const int a = c.entries[k];
                    const int b = k + 1 < c.entries.size() && c.entries[k + 1] < 0 ? -c.entries[++k] : a;
                    line(u, sel + (first ? "s" : "a") + what + iw(a, 8) + "," + iw(b, 8));
                    first = false;
                }
                line(u, "cm," + c.name + "," + c.kind);
            }
            census_.component(c.set, c.kind == "node", c.entries);
        }
    }
}

// Node I as a D or F line names it: its number, or its place when the load
// case file is to be read whatever the numbering.
std::string Translation::node_ref(int i) {
    if (!ws_.id_independent) return iw(node_number(i), 6);
    const Got c = get("GCOORD", {i});
    return " node(" + ew(c[2], 16, 6) + "," + ew(c[3], 16, 6) + "," + ew(c[4], 16, 6) + ")";
}

// The rigid-body accelerations of load case LC (BRIGAC, less the gravity
// of BGRAV): the acel, domega and cgloc lines.
int Translation::acceleration_lines(int u, int lc) {
    const Got grav = get("BGRAV", {lc});
    const Got rig = get("BRIGAC", {lc});
    if (rig.st < 0) return rig.st;
    if (rig.st == 0 || rig.st == rc::kMoreSameIdent || rig.st == rc::kLastSameIdent) {
        const bool g = grav.st == 0 || grav.st == rc::kMoreSameIdent || grav.st == rc::kLastSameIdent;
        const auto vec = [&](const char* kw, int at, bool minus_g) {
            std::string l = kw;
            for (int k = 0; k < 3; ++k)
                l += (k ? "," : "") + ew(rig[at + k] - (minus_g && g ? grav[5 + k] : 0.0f), 16, 6);
            line(u, l);
        };
        vec("acel,", 9, true);
        census_.load(kAccelerationsWritten);
        vec("domega,", 12, false);
        vec("cgloc,", 5, false);
        current_account().read(AccountKind::kLoads, kAccelerationsWritten);
        current_account().carried(AccountKind::kLoads, kAccelerationsWritten);
    } else if (grav.st == 0 || grav.st == rc::kMoreSameIdent || grav.st == rc::kLastSameIdent) {
        // The ACEL line is made of a rigid-body acceleration less its
        // gravity: a gravity alone has none.
        current_account().read_left_out(AccountKind::kLoads, kAccelerationsWritten,
                                        "a gravity (BGRAV) without a rigid-body acceleration (BRIGAC)");
    }
    return 0;
}

// Constraints and prescribed displacements of load case LC: a D line per
// fixed or prescribed dof; by location, every node selected first so that
// node() finds any of them. What a D line cannot carry is counted.
int Translation::constraint_lines(int u, int lc) {
    static constexpr std::array<const char*, 6> kD = {"UX", "UY", "UZ", "ROTX", "ROTY", "ROTZ"};
    const int nn = static_cast<int>(node_ext_.size()) - 1;
    bool all_nodes = false;
    const auto select_all = [&](bool when) {
        if (when && !all_nodes) line(u, "allsel,,node");
        all_nodes = all_nodes || when;
    };
    int accelerations = 0;  // nodes of prescribed accelerations reported
    int framed = 0;         // nodes in frames of their own reported
    // A constraint of internal node NODE the D lines cannot carry: counted
    // in the account under LABEL for REASON; for the first few of a kind
    // (LISTED) the head of the message is put and true returned, the
    // caller adding its lines.
    const auto not_handled = [](int& listed, int node, std::string_view label, std::string_view reason,
                                long long n = 1) {
        current_account().read_left_out(AccountKind::kLoads, label, reason, n);
        if (++listed > kListedLoads) return false;
        MSGPUT("Node with internal number $$$$$$$$ has reference");
        MSGFIN(node);
        return true;
    };
    for (int i = 1; i <= nn; ++i) {
        const Got b = get("BNBCD", {i});
        if (b.st > 0) continue;
        if (b.st < 0) return b.st;
        const Got d = get("BNDISPL", {lc, i});
        const bool pres = d.st == 0 || d.st == rc::kMoreSameIdent || d.st == rc::kLastSameIdent;
        // The prescribed values: of a displacement (type 1) a D line each,
        // with its imaginary part when the record is complex; a record of
        // type 0 fixes; another type (an acceleration) has no D line.
        const int type = pres ? d.i(2) : 0;
        const int nd = pres ? std::clamp(d.i(6), 0, 6) : 0;
        const bool complex = pres && d.i(3) == 1;
        // A node whose degrees of freedom are in a frame of its own (BNDOF):
        // its D lines are in global directions.
        if (const Got f = get("BNDOF", {i}); f.st == 0 &&
                                              not_handled(framed, i, kConstraintsWritten,
                                                          "in a nodal frame (BNDOF), written in global directions")) {
            MSGPUT("to card of type $$$$$$$$$. Currently not handled!!");
            MSGFTX("BNDOF");
            MSGUSE(1);
        }
        long long dropped = 0;       // prescribed accelerations
        long long unprescribed = 0;  // values on dofs that are not prescribed
        for (int k = 1; k <= std::min(6, b.i(2)); ++k) {
            const int code = b.i(2 + k);
            const float value = k <= nd ? d[6 + k] : 0.0f;
            if (code != 2 && type == 1 && value != 0.0f) ++unprescribed;
            if (code == 2 && type != 0 && type != 1) {
                ++dropped;
                continue;
            }
            if (code == 1 || code == 2) select_all(ws_.id_independent);
            if (code == 1 || (code == 2 && type == 0)) {
                line(u, "d," + node_ref(i) + "," + kD[static_cast<std::size_t>(k - 1)]);
            } else if (code == 2) {
                std::string l = "d," + node_ref(i) + "," + kD[static_cast<std::size_t>(k - 1)] + "," + ew(value, 16, 9);
                if (complex) l += "," + ew(k <= nd ? d[6 + nd + k] : 0.0f, 16, 9);
                line(u, l);
            } else {
                continue;
            }
            census_.load(kConstraintsWritten, ReferenceKind::kNode, node_number(i));
            current_account().read(AccountKind::kLoads, kConstraintsWritten);
            current_account().carried(AccountKind::kLoads, kConstraintsWritten);
        }
        if (dropped > 0 && not_handled(accelerations, i, kConstraintsWritten,
                                       "prescribed accelerations (BNDISPL type other than 1)", dropped)) {
            MSGPUT("to card of type BNDISPL with specified acceleration.");
            MSGPUT("Currently not handled!!");
            MSGUSE(1);
        }
        current_account().read_left_out(AccountKind::kLoads, kUnprescribedValues,
                                        "a value on a degree of freedom that is not prescribed", unprescribed);
    }
    return 0;
}

// The nodal forces of load case LC, summed over the records of a node,
// after a selection of every node: an F line per dof that is not 0.
int Translation::force_lines(int u, int lc) {
    static constexpr std::array<const char*, 6> kF = {"FX", "FY", "FZ", "MX", "MY", "MZ"};
    const int nn = static_cast<int>(node_ext_.size()) - 1;
    bool forces = false;
    for (int i = 1; i <= nn; ++i) {
        // Real and imaginary parts summed; a complex load writes both.
        std::array<double, 6> sum{}, imag{};
        bool any = false, complex = false;
        Got r = get("BNLOAD", {lc, i});
        for (;;) {
            if (r.st < 0) return r.st;
            if (r.st > 0 && r.st != rc::kMoreSameIdent && r.st != rc::kLastSameIdent) break;
            const int nd = r.i(6);
            if (nd >= 0 && nd <= 6) {
                const bool c = r.i(3) == 1;
                complex = complex || c;
                for (int k = 0; k < nd; ++k) {
                    sum[static_cast<std::size_t>(k)] += r[7 + k];
                    if (c) imag[static_cast<std::size_t>(k)] += r[7 + nd + k];
                }
            } else {
                current_account().read_left_out(AccountKind::kLoads, kForcesWritten, "more than 6 degrees of freedom");
            }
            any = true;
            if (r.st != rc::kMoreSameIdent) break;
            FixedText id(8, "BNLOAD");
            int nw = 0, maxnw = 1025;
            GREC73(id, nw, r.room(), maxnw, r.st);
        }
        if (!any) continue;
        if (!forces) line(u, "allsel,,node");
        forces = true;
        for (std::size_t k = 0; k < 6; ++k)
            if (sum[k] != 0.0 || imag[k] != 0.0) {
                line(u, "f," + node_ref(i) + "," + kF[k] + "," + ew(sum[k], 16, 9) +
                            (complex ? "," + ew(imag[k], 16, 9) : std::string()));
                census_.load(kForcesWritten, ReferenceKind::kNode, node_number(i));
                current_account().read(AccountKind::kLoads, kForcesWritten);
                current_account().carried(AccountKind::kLoads, kForcesWritten);
            }
    }
    return 0;
}

// The loads of load case LC on UNIT: accelerations, constraints and
// prescribed displacements, nodal forces, beam line loads, shell pressures.
int Translation::load_case(int u, int lc) {
    line(u, " ");
    if (const int st = acceleration_lines(u, lc)) return st;
    line(u, " ");
    if (const int st = constraint_lines(u, lc)) return st;
    line(u, " ");
    if (const int st = force_lines(u, lc)) return st;
    line(u, " ");
    LoadLineOutput out{.line = [&](std::string_view l) { line(u, l); },
                       .element_number = element_ext_,
                       .second_half = element_half_,
                       .by_location = ws_.id_independent,
                       .census = &census_};
    if (const int st = write_beam_loads(out, lc); st != 0) return st;
    line(u, " ");
    return write_shell_pressures(out, lc);
}

// The highest load case of any load record; 1 for a model with
// constraints and no load case (constraints are written with the load
// cases only, so they get one to carry them).
int Translation::highest_load_case() {
    int highest = 0, lst = 0;
    KIFMXL(highest, lst);
    if (lst != 0) highest = 0;
    // Constraints are written with the load cases only: a model that has
    // constraints and no load case gets one load case to carry them.
    if (int bcd_highest = 0; highest == 0 && count_of("BNBCD", &bcd_highest) > 0) {
        // Nodes beyond the highest node of a BNBCD record have none.
        const int nn = std::min(static_cast<int>(node_ext_.size()) - 1, bcd_highest);
        for (int i = 1; i <= nn && highest == 0; ++i) {
            const Got b = get("BNBCD", {i});
            if (b.st != 0 && b.st != rc::kMoreSameIdent && b.st != rc::kLastSameIdent) continue;
            for (int k = 1; k <= std::min(6, b.i(2)); ++k)
                if (b.i(2 + k) == 1 || b.i(2 + k) == 2) highest = 1;
        }
    }
    return highest;
}

int Translation::run() {
    st_.tolerance = 1.0e-5;
    st_.small = 1.0e-30;
    st_.release = ws_.release;
    st_.types.fill(0);
    st_.keyoptions.clear();
    for (std::size_t k = 0; k < kWriterTypes.size(); ++k) st_.types[k + 1] = kWriterTypes[k];
    st_.max_type = 8;
    st_.w_max_section = std::max(st_.w_max_section, ws_.section_start - 1);
    MSGPUT("Translation to $$$$$$$$$$ started");
    MSGPUT(" ");
    MSGFTX("ANSYS");
    MSGUSE(0);
    int rs = untranslated();
    if (rs == 0) rs = properties();
    if (rs == 0) rs = materials();
    if (rs == 0) rs = nodes();
    if (rs == 0) rs = elements();
    if (rs == 0) rs = point_masses();
    if (rs == 0) rs = sets();
    if (rs == 0 && stop_requested()) rs = kStopped;
    if (rs != 0) return rs;
    main_file();
    const int highest = highest_load_case();
    if (highest > 99) {
        // The loadstep files are named by their load case numbers, so all
        // of them are written all the same.
        put_numbers("Number of loadcases $$$$$$$ exceeds max allowed $$$$$$$", {highest, 99});
        MSGUSE(0);
    }
    const AnsysState& st = st_;
    if (highest > 0 && st.loadsteps) {
        (void)finish_output(side_);  // a failure is kept by the set, or met by the next open of the unit
        FixedText date(11);
        DATSTP(date);
        for (int lc = 1; lc <= highest && rs == 0; ++lc) {
            if (stop_requested()) {
                rs = kStopped;
                break;
            }
            const std::string ext = lc < 10 ? ".s0" + std::to_string(lc) : ".s" + std::to_string(lc);
            int ios = 0;
            OPNFIL(side_, st.ls_prefix, st.ls_name, ext, "NEW", "FORMATTED", ios);
            if (ios == 0) load_files_.push_back(recio::file_name(side_));
            if (ios != 0) {
                MSGOPR(ios);
                MSGPUT("Error return from $$$$$$ ");
                MSGFTX("OPENRF");
                MSGUSE(2);
                rs = ios;
                break;
            }
            line(side_, "/com, KARVO to ANSYS data conversion, " + std::string(date.trimmed()));
            line(side_, "/nopr");
            line(side_, "/title,");
            census_.load_case();
            rs = load_case(side_, lc);
            line(side_, " ");
            line(side_, "/gopr");
            if (const int cs = finish_output(side_); cs != 0 && rs == 0) rs = cs;
        }
    } else if (highest > 0) {
        line(side_, "     !Loadcase definition file");
        line(side_, "/prep7");
        for (int lc = 1; lc <= highest && rs == 0; ++lc) {
            if (stop_requested()) {
                rs = kStopped;
                break;
            }
            line(side_, " ");
            line(side_, "     !Loadcase number " + iw(lc, 3));
            rs = load_case(side_, lc);
            line(side_, " ");
            line(side_, "lswrite," + iw(lc, 3));
            census_.load_case();
            line(side_, "lsclear, all");
        }
    }
    line(main_, "/go");
    line(main_, "finish");
    if (rs == 0 && ios_ != 0) {
        MSGOPR(ios_);
        MSGUSE(2);
        rs = ios_;
    }
    return rs;
}

// The data of the superelement that no line of the ANSYS files holds: the
// loads and materials of the kinds below, each record an item left out.
int Translation::untranslated() {
    struct Kind {
        std::string_view record, what;
        AccountKind kind;
    };
    static constexpr std::array<Kind, 28> kKinds = {{
        {"BNTEMP", "node temperatures", AccountKind::kLoads},
        {"BNINCO", "initial conditions", AccountKind::kLoads},
        {"BNACCLO", "node accelerations", AccountKind::kLoads},
        {"BEUVLO", "volume loads", AccountKind::kLoads},
        {"BELLAX", "axisymmetric line loads", AccountKind::kLoads},
        {"BNLOAX", "axisymmetric node loads", AccountKind::kLoads},
        {"BNWALO", "node wave loads", AccountKind::kLoads},
        {"BEWALO1", "element wave loads", AccountKind::kLoads},
        {"BEMASS1", "element masses", AccountKind::kLoads},
        {"BEDRAG1", "element drag", AccountKind::kLoads},
        {"BEISTE", "initial strains", AccountKind::kLoads},
        {"BRIGDI", "rigid body displacements", AccountKind::kLoads},
        {"BRIGVE", "rigid body velocities", AccountKind::kLoads},
        {"BLDEP", "linear dependencies", AccountKind::kLoads},
        {"BQDP", "quadratic dependencies", AccountKind::kLoads},
        {"MISOPL", "elasto-plastic materials", AccountKind::kMaterials},
        {"MISOHL", "hyperelastic materials", AccountKind::kMaterials},
        {"MISOHNL", "nonlinear hyperelastic materials", AccountKind::kMaterials},
        {"MISOAL", "isotropic materials of other kinds (MISOAL)", AccountKind::kMaterials},
        {"MISOEML", "isotropic materials of other kinds (MISOEML)", AccountKind::kMaterials},
        {"MISTEL", "isotropic materials of other kinds (MISTEL)", AccountKind::kMaterials},
        {"MORSMEL", "anisotropic membrane materials", AccountKind::kMaterials},
        {"MORSSEL", "anisotropic shell materials", AccountKind::kMaterials},
        {"MORSSOL", "anisotropic solid materials", AccountKind::kMaterials},
        {"MTRMEL", "material transformations of membranes", AccountKind::kMaterials},
        {"MTRSEL", "material transformations of shells", AccountKind::kMaterials},
        {"MTRSOL", "material transformations of solids", AccountKind::kMaterials},
        {"MTENOL", "temperature-dependent materials", AccountKind::kMaterials},
    }};
    for (const Kind& k : kKinds) {
        const int n = count_of(k.record);
        if (n == 0) continue;
        const std::string label = std::string(k.what) + " (" + std::string(k.record) + ")";
        // A material is a material whatever its kind: the materials MP lines
        // carry and those no line holds are counted on one line.
        if (k.kind == AccountKind::kMaterials)
            current_account().read_left_out(k.kind, "", label + ": no ANSYS line of this converter holds them", n);
        else
            current_account().read_left_out(k.kind, label, "no ANSYS line of this converter holds them", n);
        put_numbers(widened("$$$$$$$$ records of " + label + " are not translated", {}), {n});
        MSGUSE(1);
    }
    return 0;
}

// A 0/1 (or 1/2) answer asked until it is one of the two; false on an abort.
bool ask(std::string_view prompt, int def, int a, int b, int& answer) {
    for (;;) {
        NXTINT(answer, def, prompt);
        if (TRMNAT()) return false;
        if (answer == a || answer == b) return true;
    }
}

}  // namespace

int ANPFEM(int main, int side) { return Translation(main, side, WriteSettings{}).run(); }

namespace {

// The superelement to write: the list of the working file's superelements
// on IOUT and its key asked. 0 with REF set; a negative status (reported),
// or 1 on an abort.
int select_superelement(int iout, int& ref) {
    int top = 0, ierr = 0;
    CSEL73(top, ierr);
    std::vector<int> list(kMaxDataGroups * 50, 0);
    int nlist = 0;
    if (ierr == 0) GESLST(1, list, nlist, ierr);
    if (ierr != 0) {
        ANSERR(ierr, "GESLST", "HIERARCH");
        return ierr < 0 ? ierr : -ierr;
    }
    list.resize(static_cast<std::size_t>(nlist));
    KIFLST(iout, list, nlist);
    if (list.empty()) list = {0};
    int key = 1;
    for (;;) {
        NXTINT(key, 1, "Select one Superelement (Give Key)");
        if (TRMNAT()) return 1;
        if (key >= 1 && key <= static_cast<int>(list.size())) break;
        MSGPUT("Key values must be in range 1 - $$$$");
        MSGFIN(static_cast<int>(list.size()));
        MSGUSE(-1);
    }
    ref = list[static_cast<std::size_t>(key - 1)];
    return 0;
}

// The output forms: release, blocked or unblocked items. False on an abort.
bool ask_forms(WriteSettings& ws) {
    int a = 1;
    if (!ask("ANSYS Release (1=R5.5 and newer/2=R5.4 and older)", 1, 1, 2, a)) return false;
    ws.release = a == 1 ? 5.5 : 5.4;
    for (;;) {
        NXTINT(a, 1, "Output (1=BLOCKED/2=UNBLOCKED/3=user defined)");
        if (TRMNAT()) return false;
        if (a == 1 || a == 2 || a == 3) break;
    }
    if (a == 2) ws.nodes_blocked = ws.elements_blocked = ws.components_blocked = ws.reals_blocked = ws.mpdata = false;
    if (a == 3) {
        const std::array<std::pair<const char*, bool*>, 5> q = {{
            {"Nodes in BLOCKED format (0=No/1=Yes)", &ws.nodes_blocked},
            {"Elements in BLOCKED format (0=No/1=Yes)", &ws.elements_blocked},
            {"Components in BLOCKED format (0=No/1=Yes)", &ws.components_blocked},
            {"Real constants in BLOCKED format (0=No/1=Yes)", &ws.reals_blocked},
            {"Material in MPDATA format (0=No/1=Yes)", &ws.mpdata},
        }};
        for (std::size_t k = 0; k < q.size(); ++k) {
            if (!ask(q[k].first, k == 4 ? 0 : 1, 0, 1, a)) return false;
            *q[k].second = a == 1;
        }
    }
    return true;
}

// The naming of the sets, the title, the loadcase file form and whether
// loadstep files are written (asked again from the naming on another
// answer). False on an abort.
bool ask_naming(WriteSettings& ws, AnsysState& st) {
    int a = 1;
    for (;;) {
        if (!ask("Real Constant naming (1=simple/2=grouped)", 1, 1, 2, a)) return false;
        ws.grouped = a == 2;
        if (ws.grouped) {
            if (!ask("Grouped naming (1=default/2=user defined)", 1, 1, 2, a)) return false;
            if (a == 2) {
                const std::array<std::pair<const char*, int*>, 6> q = {{
                    {"Lower value for shell thickness (Give integer)", &ws.shell_low},
                    {"Upper value for shell thickness (Give integer)", &ws.shell_high},
                    {"Start value for point masses (Give integer)", &ws.mass_start},
                    {"Start value for beam data (Give integer)", &ws.beam_start},
                    {"Start value for eccentricity beam data (Give integer)", &ws.ecc_start},
                    {"Start value for beam section data (Give integer)", &ws.section_start},
                }};
                for (const auto& [prompt, value] : q) {
                    NXTINT(*value, *value, prompt);
                    if (TRMNAT()) return false;
                }
            }
        }
        FixedText title(40);
        int nchar = 0;
        NXTTXT(title, nchar, " ", "Give title (enclosed in single quotas)");
        if (TRMNAT()) return false;
        ws.title = std::string(title.trimmed());
        if (!ask("ID independent loadcase file (0=No/1=Yes)", 0, 0, 1, a)) return false;
        ws.id_independent = a == 1;
        NXTINT(a, 0, "Write loadstep files (0=No/1=Yes)");
        if (TRMNAT()) return false;
        if (a == 0 || a == 1) break;
    }
    st.loadsteps = a == 1;
    if (st.loadsteps) {
        FixedText text(80);
        int nchar = 0;
        NXTFIL(text, nchar, " ", "Common loadstep file prefix");
        if (TRMNAT()) return false;
        st.ls_prefix = std::string(text.trimmed());
        NXTFIL(text, nchar, "file", "Common loadstep file name");
        if (TRMNAT()) return false;
        st.ls_name = std::string(text.trimmed());
    }
    return true;
}

// What the files written hold, from their census (one figure of each
// item, the account's own): the summary of a WRITE, by packet code.
void written_summary(const OutputCensus& c, int load_cases, bool completed) {
    const auto loads = [&](std::string_view label) { return c.count(AccountKind::kLoads, label); };
    const long long masses = c.count(AccountKind::kElements, kPointMassesWritten);
    const std::array<std::tuple<int, const char*, long long>, 12> items = {{
        {4, "real constants", c.total(AccountKind::kProperties)},
        {3, "materials", c.total(AccountKind::kMaterials)},
        {1, "nodes", c.total(AccountKind::kNodes)},
        {2, "elements", c.total(AccountKind::kElements) - masses},
        {15, "point masses", masses},
        {7, "node forces", loads(kForcesWritten)},
        {8, "node displacements", loads(kConstraintsWritten)},
        {6, "distributed loads", loads(kBeamLoadsWritten)},
        {14, "surface loads", loads(kPressuresWritten)},
        {13, "components", c.count(AccountKind::kSets, kComponentsWritten)},
        {17, "accelerations", loads(kAccelerationsWritten)},
        {18, "loadcases", load_cases},
    }};
    MSGPUT(" ");
    MSGPUT(completed ? "Written to the ANSYS files:" : "Written to the ANSYS files before the failure:");
    for (const auto& [code, noun, n] : items) {
        MSGPUT("Packet $$$ : number of $$$$$$$$$$$$$$$$$$$$ written $$$$$$$$");
        MSGFIN(code);
        MSGFTX(noun);
        MSGFIN(n);
    }
    MSGUSE(0);
}

// The files of the set a WRITE replaces, each said (the file replaced is
// kept as .bak; the main file when this session read it is said by the
// WRITE command itself), and a loadcase file with loads replaced by one
// without, or a .bak with loads replaced by a file without: the loads
// would be gone with the next WRITE or are gone now.
struct Replaced {
    std::string inp;         // the loadcase file
    long long old_inp = -1;  // its load lines before the WRITE; -1: it was not there
    long long old_bak = -1;  // the same of its .bak
};
Replaced say_replaced(const std::string& main, const std::string& inp, const std::vector<std::string>& loadsteps) {
    std::vector<std::string> set;
    if (!file_read_in_session(main)) set.push_back(main);
    set.push_back(inp);
    set.insert(set.end(), loadsteps.begin(), loadsteps.end());
    const auto is_file = [](const std::string& f) {
        std::error_code ec;
        return !f.empty() && std::filesystem::is_regular_file(f, ec);
    };
    for (const std::string& f : set) static_cast<void>(say_if_replacing_file(f));
    Replaced r;
    r.inp = inp;
    if (is_file(inp)) r.old_inp = load_lines_in(inp);
    if (is_file(inp) && is_file(inp + ".bak")) r.old_bak = load_lines_in(inp + ".bak");
    return r;
}

// After the set is in place: the load files written hold NOW load lines.
// Loads the files held before and none of the files written holds are a
// loss of the WRITE, listed in its account: a rerun that converts its own
// output (the .cdb, whose loads are in the .inp beside it) would else
// end with 0 and a third run lose the last copy of those loads.
void say_loads_replaced(const Replaced& r, long long now) {
    if (now > 0) return;
    const std::string inp = printable(r.inp);
    if (r.old_inp > 0) {
        put_numbers(widened("WARNING: " + inp + " HELD $$$$$$$$ LOAD LINES; THE ONE WRITTEN HOLDS NONE", {}),
                    {r.old_inp});
        MSGPUT("(ITS LOADS ARE IN " + inp + ".bak; A READ ANSYS OF THE .cdb ALONE READS NO LOADS).");
        MSGUSE(1);
        current_account().left_out(
            AccountKind::kLoads, kLoadsReplaced,
            "the loadcase file replaced held them, the files written hold none (kept in " + inp + ".bak)", r.old_inp);
    } else if (r.old_inp == 0 && r.old_bak > 0) {
        put_numbers(widened("WARNING: " + inp + ".bak HELD $$$$$$$$ LOAD LINES: IT IS REPLACED BY", {}), {r.old_bak});
        MSGPUT("THE LOADCASE FILE BEFORE THIS WRITE, WHICH HELD NONE: THOSE LOADS ARE GONE.");
        MSGUSE(1);
        current_account().left_out(AccountKind::kLoads, kLoadsReplaced,
                                   "the .bak of the loadcase file held them and is replaced by a file of none: gone",
                                   r.old_bak);
    }
}

}  // namespace

// The dialogue, then the translation of the chosen superelement; the main
// file and the loadcase file are put in place only after a translation
// that ran (an abandoned dialogue writes neither, nor does one stopped by
// the user before its files were put in place).
int BXWRAN(int unit, int iout) {
    AnsysState& st = ansys_state();
    WriteSettings ws;
    // The main file, the loadcase file and the loadstep files are put in
    // place together: a full disk or a kill leaves all of them old or all new.
    recio::OutputSet outputs;
    int status = 0;
    bool aborted = false;
    bool counted = false;  // the translation ran: its account is printed
    std::vector<std::string> load_files;  // the loadstep files written
    OutputCensus census;                  // what the files hold, as put
    int load_cases = 0;
    const std::string main_path = recio::file_name(unit);
    const std::string inp_path = recio::file_name(st.unit);
    int stops = 0;  // the stop requests of the run when the translation began
    [&] {
        int ref = 0;
        status = select_superelement(iout, ref);
        if (status > 0) aborted = true;
        if (status != 0) return;
        int a = 1;
        if (!ask("Use default values for conversion (0=No/1=Yes)", 1, 0, 1, a)) return void(aborted = true);
        if (a == 0 && !(ask_forms(ws) && ask_naming(ws, st))) return void(aborted = true);
        int ierr = 0;
        CSEL73(ref, ierr);
        if (ierr < 0) {
            ANSERR(ierr, "CSEL73", " ");
            status = ierr;
            return;
        }
        MSGJNL(1, -1);
        ConversionAccount& account = open_account("WRITE ANSYS", kHarmless);
        for (const std::string_view label : {kForcesWritten, kConstraintsWritten, kAccelerationsWritten,
                                             kBeamLoadsWritten, kPressuresWritten})
            account.line(AccountKind::kLoads, label);
        counted = true;
        stops = interrupt_count();
        std::optional<Translation> t;
        try {
            t.emplace(unit, st.unit, ws);
            t->outputs_into(outputs);
            status = t->run();
            load_files = t->load_files();
            census = t->census();
            load_cases = t->load_cases();
        } catch (const std::bad_alloc&) {
            ANAMSG("ANPFEM", "MODEL STORE", t ? t->stored() : 0, -1);
            current_account().stopped("the memory ran out in ANPFEM");
            status = -1;
        }
        MSGJNL(1, 2);
    }();
    // A stop asked for while the translation ran: nothing is put in place,
    // the files keep what they held.
    if (counted && (status == kStopped || interrupt_count() != stops || abort_request_pending())) {
        (void)TRMNAT();  // the command's abort test takes the request and says so
        aborted = true;
        MSGPUT("WRITE ANSYS stopped before its files were put in place: no file written,");
        MSGPUT("the files keep what they held.");
        MSGUSE(1);
    }
    if (aborted) {
        // Nothing is put in place: the files keep what they held.
        outputs.drop();
        (void)CLSDEL(unit);     // the abort is the command's outcome
        (void)CLSDEL(st.unit);  // the same
        if (!counted) {
            MSGPUT("WRITE ANSYS abandoned: no file written.");
            MSGUSE(1);
        }
        return kCommandFailed;
    }
    const Replaced replaced = counted ? say_replaced(main_path, inp_path, load_files) : Replaced{};
    static_cast<void>(outputs.add(unit));  // a failure is kept by the set and answered by its commit
    static_cast<void>(outputs.add(st.unit));
    const int cs = outputs.commit();
    if (cs != 0) {
        MSGPUT("Error status $$$$$$$ returned from $$$$$$$");
        MSGFIN(cs);
        MSGFTX("CLOSRF");
        MSGUSE(2);
        if (status == 0) status = cs;
    }
    if (!counted) return status == 0 ? kCommandDone : kCommandFailed;
    if (cs == 0) {
        // What the files hold, as their lines were put: the summary's
        // figures and, after a translation that completed, the check of the
        // account's carried figures against them.
        written_summary(census, load_cases, status == 0);
        if (status == 0) {
            current_account().written(census);
            say_loads_replaced(replaced, census.total(AccountKind::kLoads));
        }
    }
    // Whole files written, or not: what was left out is the account's.
    MSGPUT(status == 0 ? "Translation to $$$$$$$$$$ completed" : "Translation to $$$$$$$$$$ is not completed");
    MSGFTX("ANSYS");
    const bool lost = current_account().verdict() == AccountVerdict::kLost;
    if (status == 0 && lost) MSGPUT("with items left out: its account below lists them.");
    MSGUSE(status != 0 ? 2 : lost ? 1 : 0);
    // The account of what was read, carried and left out is the WRITE's
    // last word: what the ANSYS files cannot carry marks the run failed.
    (void)close_account(status == 0);
    return status == 0 ? kCommandDone : kCommandFailed;
}

}  // namespace brx::ansys
