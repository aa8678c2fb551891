// The neutral file reader (PATKAR) and its packet readers: title and
// summary, nodes, elements, materials, properties, coordinate frames and
// named components, with the end processing (transformations of nodes in
// cylindrical and spherical frames, gravity, the load-case table) and the
// save of the superelement.
//
// What holds (see internal/reader.h for the states of one READ):
//  - every packet is read as its header and exactly KC data cards; a
//    packet reader that needs more cards than KC gives a read error with
//    "Wrong number of data cards", one that needs fewer leaves the rest
//    unread, so the next header is always where KC says; the cards are
//    read as the packet reader takes them and the rest read past one at a
//    time, never held, so memory follows what is used, not what KC says;
//  - a last line without its end of line that stops inside its card's
//    fields is the end of the file inside the packet (status 1), never a
//    shorter number;
//  - every item read is counted in the READ's account (services/account.h)
//    as carried or as left out with its reason: nothing is dropped without
//    a count, and what is not harmless fails the run;
//  - every count and index taken from a card is checked before it is used:
//    node counts per element against the element type table, offset counts
//    against the node count, property value counts against 1000, degrees of
//    freedom against 1..6; every value taken for what it means (a count, a
//    frame, a modulus, a thickness, a section's dimensions) is held against
//    its row of layout.h's table as it is read (holds, section_holds), and
//    one outside it ends the reading at its card (status 4);
//  - the file ends with packet 99: one that ends before it was cut and
//    fails (status 1); what follows it is counted and said, not read;
//  - a node or element number is looked up only in a table that has been
//    sorted; a number given twice ends the reading (status 4);
//  - the first failure's status is kept and returned; the report is made
//    where the failure is met.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/text.h"
#include "base/vecmat.h"
#include "cmdinput/cmdinput.h"
#include "convert/patran/internal/census.h"
#include "convert/patran/internal/intergraph.h"
#include "convert/patran/internal/loads.h"
#include "convert/patran/internal/reader.h"
#include "convert/patran/internal/tables.h"
#include "convert/patran/patran.h"
#include "datastore/datastore.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/account.h"
#include "services/services.h"

namespace brx::patran {
namespace {

using layout::Header;

constexpr int kMaxPropertyValues = 1000;
constexpr int kMaxRecordWords = 1004;
constexpr int kMaxTitleLines = 5;
constexpr int kMaxMpcTerms = 100;

bool stored(int ierr) { return ierr == 0 || ierr == rc::kOutsideTable; }
// A value of the listing, as 1P,E12.3 writes it (one digit before the point).
std::string e12(double v) { return numedit::edit_e(v, 12, 3, 1); }

// The account of the READ: what is read, carried and left out, per kind.
ConversionAccount& account() { return current_account(); }
// The label of an element or property of PATRAN shape SHAPE.
std::string shape_label(int shape) {
    std::string s = shape_name(shape);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
// The account's label of bar end releases it leaves out.
constexpr std::string_view kEndReleases = "element end releases";
// The load labels of the account, by packet.
constexpr std::string_view kNodeForces = "node forces", kNodeDisplacements = "node displacements",
                           kElementTemperatures = "element temperatures";
// Node temperatures are cards of the file (packets 10) that become element
// temperatures: the loads the READ makes of them are counted as such.
constexpr std::string_view kNodeTemperatures = "node temperatures (packets 10)";
constexpr std::string_view kNotTemperature = "its load case is not a TEMPERATURE load case";
constexpr std::string_view kOnElementLeftOut = "on an element left out";
int rnd(double v) { return static_cast<int>(std::lround(std::clamp(v, -2.0e9, 2.0e9))); }
float f(double v) { return static_cast<float>(v); }

// Nodes or elements (internal numbers) that refer to a frame, in the order
// given, as runs of numbers one apart with the same frame: the nodes of a
// block given in one frame, the elements of a property given its material
// transformation, take one run.
class FrameRuns {
public:
    struct Run {
        int first = 0, count = 0, frame = 0;
    };
    void add(int number, int frame) {
        ++total_;
        if (!runs_.empty()) {
            Run& r = runs_.back();
            if (r.frame == frame && static_cast<long long>(number) == static_cast<long long>(r.first) + r.count) {
                ++r.count;
                return;
            }
        }
        runs_.push_back({number, 1, frame});
    }
    bool empty() const { return runs_.empty(); }
    int size() const { return total_; }
    const std::vector<Run>& runs() const { return runs_; }

private:
    std::vector<Run> runs_;
    int total_ = 0;
};

// One element packet as it is read and worked out: the card's fields, its
// type, its nodes in KARVO order and what is made of them.
struct ElementCard {
    int external = 0, shape = 0, noffsets = 0;
    int count = 0;  // element headers read so far, this one included
    int nodes = 0, config = 0, pid = 0, ceid = 0;
    std::array<double, 3> orient{};
    bool bar = false;
    std::array<int, kMaxPatranNodes + 10> list{};  // node numbers, then a bar's pin flags or attributes
    std::array<double, 3 * kMaxPatranNodes> offsets{};
    std::array<int, 2> pins{};
    const ElementTypeRow* row = nullptr;
    int type = 0, internal = 0;
    std::array<int, kMaxPatranNodes> knodes{};  // internal node numbers in KARVO order
    int n = 0;                                  // nodes kept (a bar of one node: 1)
    std::array<std::array<float, 3>, 3> pos{};  // a bar's end positions
    int geometry = 0, material = 0;
    int fixref = 0;
    std::array<int, 2> fixno{};
    std::array<std::array<int, 6>, 2> fixval{};
    int eccref = 0;
    std::array<int, 3> eccno{};
    std::array<std::array<float, 3>, 3> eccvec{};
    int transformation = 0;
    std::array<float, 3> unit{};
};

// One property packet as it is read and translated.
struct PropertyCard {
    int pid = 0, shape = 0, nodes = 0, config = 0;
    int n4 = 0;             // values read (less 14 hinge values once they are taken)
    std::vector<double> v;  // v[1..n4]
    int material = 0;       // the packet's material; the property number for a matrix without one
    bool bar_above_10 = false;
    int transformation = 0;  // a solid's material transformation
    std::vector<double> hinges;
    bool skipped = false;  // said and left out: its elements are not touched
    double val(int k) const { return k >= 1 && k <= n4 ? v[static_cast<std::size_t>(k)] : 0.0; }
};

// One independent term of a multi-point constraint: node, dof and coefficient.
struct MpcTerm {
    int node, dof;
    double coeff;
};

class Reader {
public:
    Reader(int unit, const ReadSettings& s) : unit_(unit), s_(s) {}
    int run();
    // The count lines of the messages not said (see FewOfAKind).
    void say_counts() const { few_.say_counts(); }

private:
    friend class IntergraphAccess;
    int packet_intergraph();
    // ---- cards ----
    int read_card(std::string& card, bool* unended = nullptr);
    void open_packet();
    [[nodiscard]] int need_cards(int n);
    [[nodiscard]] int take_cards_upto(int most);
    [[nodiscard]] int geometry_cards(int it);
    int finish_packet();
    int skip_packet();
    std::span<const std::string> packet_cards() const {
        return std::span<const std::string>(cards_.data(), static_cast<std::size_t>(ncards_));
    }
    const std::string& card() { return cards_[static_cast<std::size_t>(next_card_++)]; }
    int take_ints(std::span<int> out);
    int take_reals(std::span<double> out);
    int cards_for_reals(int n) const { return (n + layout::kRealsPerCard - 1) / layout::kRealsPerCard; }
    int cards_for_ints(int n) const { return (n + layout::kIntsPerCard - 1) / layout::kIntsPerCard; }

    // ---- failures and records ----
    int fail(int st, std::string_view routine, std::string_view dtype = "") {
        st = cut_short(cut_, st);
        PATERR(st, h_, routine, dtype);
        return st;
    }
    // The first line of a message said once per element or node: put, and
    // true, for the first few of its kind; else only counted.
    bool first_line(std::string_view line, int severity) {
        if (!few_.say(line, severity)) return false;
        MSGPUT(line);
        return true;
    }
    [[nodiscard]] bool number_fits(int number, std::string_view what);
    // Whether V, a value of FIELD on data card CARD of the packet (1-based;
    // 0 the header), means what the field means (layout.h); when not, said,
    // naming ITEM and its NUMBER (and the field as NAME, when given).
    [[nodiscard, gnu::always_inline]] bool holds(layout::Field field, double v, int card, std::string_view item,
                                                 long long number, std::string_view name = {}) {
        // The common case, a value within its range, is settled here,
        // inline (FIELD is most often a constant: two comparisons); only a
        // value outside it goes on to be said.
        return layout::holds(field, v) || said_outside(field, v, card, item, number, name);
    }
    // The value V of FIELD outside its meaning said: false.
    bool said_outside(layout::Field field, double v, int card, std::string_view item, long long number,
                      std::string_view name);
    // Whether the dimensions DIMS of section record RECORD mean what its
    // dimensions mean and stand to each other as they must; when not, said
    // for property PID, the dimensions taken from value FIRST of the packet
    // on (PATRAN), or, with FIRST 0, from data card CARD (Intergraph).
    [[nodiscard]] bool section_holds(std::string_view record, std::span<const double> dims, int first, int pid,
                                     int card = 0);
    int put(std::string_view name, std::span<const float> values);
    int put(std::string_view name, std::initializer_list<float> values) {
        return put(name, std::span<const float>(values.begin(), values.size()));
    }
    int replace(std::string_view name, int key, std::span<const float> record);
    // GELREF1 of element INTERNAL, VALUES its words after the length: held
    // (held_refs_) until the file is read, then put with the rest
    // (put_held_refs).
    int put_element_ref(int internal, std::span<const float> values);
    int put_held_refs();
    int get(std::string_view name, int key, std::vector<float>& rec, int& nw);
    int put_text(std::string_view name, int ref, std::string_view tname, std::span<const FixedText> lines);

    // ---- packets ----
    int dispatch();
    void count_not_translated(int it);
    int packet_title();
    int packet_summary();
    int packet_node();
    int packet_element();
    int element_cards(ElementCard& el);
    void element_warnings(const ElementCard& el);
    const ElementTypeRow* intergraph_bar_type(ElementCard& el);
    const ElementTypeRow* element_type(ElementCard& el);
    int element_nodes(ElementCard& el);
    void element_fixations(ElementCard& el);
    void element_eccentricities(ElementCard& el);
    void element_axis(ElementCard& el);
    int store_element(const ElementCard& el);
    void list_element(const ElementCard& el);
    int packet_material();
    int material_values(int number, int type, const std::array<double, 97>& r);
    int packet_property();
    void skip_property(PropertyCard& p, std::string_view line1, std::string_view line2, int value);
    void left_out_property(PropertyCard& p, std::string_view why);
    void solid_transformation(PropertyCard& p);
    int bar_property(PropertyCard& p);
    int general_beam(PropertyCard& p);
    [[nodiscard]] bool property_value(const PropertyCard& p, layout::Field field, int k);
    [[nodiscard]] bool general_beam_values(const PropertyCard& p);
    int standard_section(PropertyCard& p);
    int matrix_property(PropertyCard& p);
    std::vector<float> ground_matrix(const PropertyCard& p);
    std::vector<float> two_node_matrix(const PropertyCard& p);
    std::vector<float> mass_35(const PropertyCard& p);
    int references_not_given();
    int property_fixup(int pid, int material, int shape, int nodes, int& config, bool bar_above_10,
                       std::span<const double> hinges, int transformation);
    const ElementTypeRow* property_type(int pid, int shape, int nodes, int& config, const ElementList::Element& el);
    int packet_frame();
    int packet_mpc();
    int mpc_dependency(int& dep, int& ddof, std::vector<MpcTerm>& terms);
    int mpc_node_codes(int external, int& internal, std::vector<float>& bc, int& nw);
    int mpc_independent(int dep, int ddof, int din, const MpcTerm& t);
    int packet_component();
    int packet_node_load();
    int node_load_card(int& frame, std::array<int, 6>& flags, std::array<double, 6>& values);
    int prescribe_displacement(int external, int internal, int d, const std::array<int, 6>& flags, bool& super);
    int displacement_to_node_frame(int external, int frame, int t, const std::array<float, 3>& p, int d,
                                   const std::array<int, 6>& flags, std::array<float, 6>& v);
    int turn_node_force(int frame, const std::array<float, 3>& p, int d, std::array<float, 6>& v);
    void list_node_load(int external, int karvo_case, int frame, int node_frame, int d, const std::array<float, 6>& v);
    void list_temperature(int external, int karvo_case, bool element, float t);
    int list_element_temperature(int external, int karvo_case, int entry, const std::vector<float>& nodes,
                                 const std::vector<float>& r);
    int packet_node_mass();
    int packet_distributed_load();
    int packet_geometry();
    int packet_inertia_load();
    int packet_node_temperature();
    int packet_element_temperature();
    int load_case_check();
    std::vector<int> chain(int lc) const;
    bool temperature_in(std::span<const int> entries) const;
    // The table of load records NAME, made once: its references the KARVO
    // load cases up to HIGHEST_CASE (0: the highest the READ maps) and
    // SECOND (nodes or elements).
    int make_table(std::string_view name, int second, int highest_case = 0);
    int element_temperatures();
    int sort_nodes();
    int sort_elements();
    int nodes_ready();
    int elements_ready();

    // ---- end ----
    int cut_between_packets();
    void after_end_packet();
    void say_not_a_header(std::string_view card, bool first) const;
    int end_processing();
    int node_transformations();
    int node_transformation(int node, int frame);
    int drop_frame_reference(int node, int frame, bool skipped);
    int linear_dependencies();
    int frame_axes(int frame, std::span<const float, 3> point, std::array<float, 9>& axes);
    void summary_table();

    int unit_;
    const ReadSettings& s_;
    Header h_{};
    long long header_line_ = 0;  // the line of the header card h_
    // The current packet's cards: KC in all, the first ncards_ read (held
    // in cards_), read_ taken from the file (the rest of a packet that its
    // reader does not use is read past, not held); next_card_ the next one
    // for its reader.
    std::vector<std::string> cards_;
    int kc_ = 0;
    int ncards_ = 0;
    int read_ = 0;
    int next_card_ = 0;
    CutCard cut_{};
    std::array<int, layout::kLastPacketType + 1> counts_{};
    int summary_nodes_ = 0, summary_elements_ = 0;
    // What else the summary packet announces: materials, properties and
    // coordinate frames (packets 3, 4 and 5).
    int summary_materials_ = 0, summary_properties_ = 0, summary_frames_ = 0;
    bool have_summary_ = false;
    NumberTable nodes_, elements_;
    bool nodes_short_said_ = false, elements_short_said_ = false;
    ElementList elems_;       // by internal number
    FrameRuns framed_nodes_;  // nodes with BNDOF and their frames
    std::map<int, Frame> frames_;
    FrameRuns material_transformations_;  // elements and their material transformations
    // The materials stored as MORSSOL. That group has no reference values (its
    // records are numbered in the order they come), so a material number cannot
    // address it: a property asks here whether its material is one.
    std::set<int> solid_anisotropic_;
    int ignored_ = 0, fixations_ = 0, eccentricities_ = 0, created_transformations_ = 0;
    int highest_frame_ = 0;
    // MPC: (dependent, independent) -> 36 coefficients and their count.
    std::map<std::pair<int, int>, std::pair<int, std::array<float, 36>>> mpc_;
    // Per mapping entry: BEAM, LINE, SURF, FORC, DISP, TEMP loads made.
    std::vector<std::array<int, 6>> load_counts_ = std::vector<std::array<int, 6>>(kMappingEntries + 1);
    std::set<std::string> tables_;  // load tables created
    std::set<int> listed_;          // packet types whose listing heading is written
    // Node temperatures by internal node: the mapping entries (each its
    // own KARVO load case) the node has a temperature in, in entry order,
    // with the temperature and whether an element took it. An element
    // finds its nodes' temperatures here, so the work of turning them into
    // element temperatures follows the temperatures the file gives, never
    // the load cases selected times the elements.
    struct NodeTemperature {
        int entry = 0;
        float t = 0.0f;
        bool used = false;
    };
    std::vector<std::vector<NodeTemperature>> node_temperatures_;  // [internal node]
    long long node_temperature_count_ = 0;  // (entry, node) pairs held
    // The node's temperature in mapping entry E (nullptr: none).
    NodeTemperature* node_temperature(int node, int e) {
        if (node < 1 || static_cast<std::size_t>(node) >= node_temperatures_.size()) return nullptr;
        auto& v = node_temperatures_[static_cast<std::size_t>(node)];
        const auto it =
            std::lower_bound(v.begin(), v.end(), e, [](const NodeTemperature& x, int want) { return x.entry < want; });
        return it != v.end() && it->entry == e ? &*it : nullptr;
    }
    // Node NODE's temperature T in entry E kept; false when it replaced one
    // given before (the later one is used).
    bool keep_node_temperature(int node, int e, float t);
    int node_temperature_packets_ = 0, element_temperature_packets_ = 0;
    std::vector<float> rec_ = std::vector<float>(kMaxRecordWords + 8, 0.0f);
    std::vector<float> got_ = std::vector<float>(kMaxRecordWords + 8, 0.0f);
    std::vector<float> rewritten_;  // a record written over (property_fixup)
    // The elements' GELREF1 records while the file is read: a property
    // packet sets an element's material and property reference where the
    // record is held, and each is put once, at the end of the file, as it
    // finally stands (rather than put, got back and written over). get and
    // replace of a held record take it here.
    HeldElementRefs held_refs_{2};
    bool holding_refs_ = true;
    static constexpr std::string_view kElementRef = "GELREF1";
    // Distributed loads and the geometry they may be given on, kept until
    // the whole file is read.
    DistributedLoads loads_{s_, load_counts_, cut_, few_};
    FewOfAKind few_;
    std::set<int> skipped_frames_;       // frames read and not translated (an unknown type)
    std::set<int> own_node_count_said_;  // properties whose elements keep their own node count
};

// Numbers beyond 2**24 are not all held by a 4-byte real: two such node
// numbers could become one in the working file. A file that gives one is
// refused (false, reported) before anything of that number is stored.
constexpr int kMaxExactNumber = kLargestExactRecordNumber;

bool Reader::number_fits(int number, std::string_view what) {
    if (record_number_fits(number)) return true;
    MSGPUT(std::string(what) + " number $$$$$$$$$$$ is outside -$$$$$$$$ to $$$$$$$$, the numbers the");
    MSGFIN(number);
    MSGFIN(kMaxExactNumber);
    MSGFIN(kMaxExactNumber);
    MSGPUT("interface file holds exactly: the file is refused.");
    MSGUSE(2);
    return false;
}

bool Reader::said_outside(layout::Field field, double v, int card, std::string_view item, long long number,
                          std::string_view name) {
    return value_meant(field, v, item, number, h_.it(), header_line_ + card, name);
}

// The line of data card K of a PATRAN packet of reals from value FIRST on:
// five values a card.
int value_card(int first, int k) { return 1 + (first + k - 2) / layout::kRealsPerCard; }

bool Reader::section_holds(std::string_view record, std::span<const double> dims, int first, int pid, int card) {
    return section_meant(record, pid, h_.it(), dims, first,
                         [&](int k) { return header_line_ + (first > 0 ? value_card(first, k) : card); });
}

// ---- cards ---------------------------------------------------------------------

// A card is at most 80 columns: a longer line is refused as soon as that
// is seen, never read whole. UNENDED, when asked, tells whether the line was
// the file's last and ended without its end of line (a file cut short ends
// so; a stream that cannot say counts as ended).
int Reader::read_card(std::string& c, bool* unended) {
    if (unended != nullptr) *unended = false;
    std::string_view in_place;
    if (recio::read_line_in_place(unit_, in_place) && in_place.size() <= layout::kCardColumns) {
        c.assign(in_place);
        return 0;
    }
    int ios = 0;
    if (in_place.data() != nullptr) {
        ios = recio::kInputRecordTooLong;
        c.assign(in_place.substr(0, layout::kCardColumns + 1));
    } else {
        recio::ReadPoint before{};
        const bool placed = unended != nullptr && recio::read_point(unit_, before) == 0;
        ios = recio::read_line(unit_, c, layout::kCardColumns);
        recio::ReadPoint after{};
        if (ios == 0 && placed && recio::read_point(unit_, after) == 0)
            *unended = after.offset - before.offset == static_cast<std::int64_t>(c.size());
    }
    if (ios == 0) return 0;
    if (ios == recio::kInputRecordTooLong) {
        MSGPUT("Line $$$$$$$$$$ of the neutral file is longer than $$ columns");
        MSGFIN(recio::line_number(unit_));
        MSGFIN(layout::kCardColumns);
        MSGUSE(2);
    }
    return ios == recio::kEndOfFile ? status::kEndOfFile : status::kReadError;
}

// The packet of header h_ begins: its KC cards are read as its reader asks
// for them (need_cards), one at a time, so that a card count no file holds
// claims no memory.
void Reader::open_packet() {
    kc_ = std::max(h_.kc(), 0);
    ncards_ = 0;
    read_ = 0;
    next_card_ = 0;
}

// The next N cards of the packet read and held: 0, or status 2 after "Wrong
// number of data cards" when KC does not give them, or the status of the
// read that failed (not yet reported). The file's last line ended without
// its end of line and shorter than a card is held padded with the cut mark
// (layout.h): a field it does not hold whole is then unreadable.
int Reader::need_cards(int n) {
    if (n < 0 || next_card_ + n > kc_) {
        MSGPUT("Wrong number of data cards in packet $$, KC = $$$$$$$$");
        MSGFIN(h_.it());
        MSGFIN(h_.kc());
        MSGUSE(2);
        return status::kReadError;
    }
    while (ncards_ < next_card_ + n) {
        if (static_cast<std::size_t>(ncards_) == cards_.size()) cards_.emplace_back();
        std::string& c = cards_[static_cast<std::size_t>(ncards_)];
        bool unended = false;
        if (const int st = read_card(c, &unended)) return st;
        ++ncards_;
        ++read_;
        if (unended && c.size() < static_cast<std::size_t>(layout::kCardColumns)) {
            c.resize(static_cast<std::size_t>(layout::kCardColumns), layout::kCutMark);
            cut_ = {true, recio::line_number(unit_)};
        }
    }
    return 0;
}

// The packet's next cards, as many as it has up to MOST, read and held (for
// the readers that take the packet as a whole and count its cards
// themselves).
int Reader::take_cards_upto(int most) { return need_cards(std::min(kc_ - next_card_, std::max(most, 0))); }

// The cards of the packet its reader did not take, read past one at a time.
int Reader::finish_packet() {
    std::string c;
    for (; read_ < kc_; ++read_)
        if (const int st = read_card(c); st != 0) return fail(st, "PATKAR");
    return 0;
}

int Reader::skip_packet() {
    open_packet();
    return finish_packet();
}

int Reader::take_ints(std::span<int> out) {
    const int n = static_cast<int>(out.size());
    if (const int st = need_cards(cards_for_ints(n))) return fail(st, "PATKAR");
    for (int k = 0; k < n; k += layout::kIntsPerCard) {
        const int m = std::min(layout::kIntsPerCard, n - k);
        if (!layout::read_ints(card(), 0, out.subspan(static_cast<std::size_t>(k), static_cast<std::size_t>(m))))
            return fail(status::kReadError, "PATKAR");
    }
    return 0;
}

int Reader::take_reals(std::span<double> out) {
    const int n = static_cast<int>(out.size());
    if (const int st = need_cards(cards_for_reals(n))) return fail(st, "PATKAR");
    for (int k = 0; k < n; k += layout::kRealsPerCard) {
        const int m = std::min(layout::kRealsPerCard, n - k);
        const std::string& c = card();
        if (!layout::read_singles(c, 0, out.subspan(static_cast<std::size_t>(k), static_cast<std::size_t>(m)))) {
            say_refused_reals(c, 0, m);
            return fail(status::kReadError, "PATKAR");
        }
    }
    return 0;
}

// ---- records ---------------------------------------------------------------------

int Reader::put(std::string_view name, std::span<const float> values) {
    const int nw = static_cast<int>(values.size()) + 1;
    rec_[0] = static_cast<float>(nw);
    std::copy(values.begin(), values.end(), rec_.begin() + 1);
    int maxnw = nw, ierr = 0;
    PRES73(name, nw, rec_, maxnw, ierr);
    return stored(ierr) ? 0 : fail(ierr, "PRES73", name);
}

int Reader::replace(std::string_view name, int key, std::span<const float> record) {
    if (holding_refs_ && name == kElementRef && held_refs_.holds(key - 1)) {
        held_refs_.write_over(key - 1, record);
        return 0;
    }
    const std::array<int, 1> ref = {key};
    int maxnw = static_cast<int>(record.size()), ierr = 0;
    PREM73(name, static_cast<int>(record.size()), ref, 1, 1, record, maxnw, ierr);
    return ierr == 0 ? 0 : fail(ierr, "PREM73", name);
}

int Reader::get(std::string_view name, int key, std::vector<float>& rec, int& nw) {
    nw = 0;
    if (holding_refs_ && name == kElementRef && held_refs_.holds(key - 1)) {
        nw = static_cast<int>(held_refs_.copy(key - 1, rec));
        return 0;
    }
    const std::array<int, 1> ref = {key};
    int ierr = 0;
    GRES73(name, nw, ref, 1, rec, static_cast<int>(rec.size()), ierr);
    if (ierr == 0 || ierr == rc::kMoreSameIdent || ierr == rc::kLastSameIdent) return 0;
    return ierr;
}

int Reader::put_element_ref(int internal, std::span<const float> values) {
    // The first is put at once: the group takes its place among the
    // others in the working file as it did. The rest are held in the order
    // of the elements (held key INTERNAL - 1), so that they are put in it.
    if (!holding_refs_ || internal < 2 || internal != held_refs_.count() + 2) return put(kElementRef, values);
    rec_[0] = static_cast<float>(values.size() + 1);
    std::copy(values.begin(), values.end(), rec_.begin() + 1);
    held_refs_.hold(std::span<const float>(rec_.data(), values.size() + 1));
    return 0;
}

int Reader::put_held_refs() {
    if (!holding_refs_) return 0;
    holding_refs_ = false;
    for (int key = 1; key <= held_refs_.count(); ++key) {
        const std::size_t n = held_refs_.copy(key, rec_);
        if (n > rec_.size()) {
            rec_.resize(n);
            static_cast<void>(held_refs_.copy(key, rec_));
        }
        int maxnw = static_cast<int>(n), ierr = 0;
        PRES73(kElementRef, maxnw, std::span<const float>(rec_.data(), n), maxnw, ierr);
        if (!stored(ierr)) return fail(ierr, "PRES73", kElementRef);
    }
    held_refs_.clear();
    return 0;
}

int Reader::put_text(std::string_view name, int ref, std::string_view tname, std::span<const FixedText> lines) {
    const std::array<int, 1> r = {ref};
    const int ierr = PTXT73(name, r, 1, tname, tname.empty() ? 0 : 1, lines, static_cast<int>(lines.size()));
    return stored(ierr) ? 0 : fail(ierr, "PRES73", name);
}

// ---- title and summary -------------------------------------------------------------

// A text of the file (a title, a name, a card) as a message line of its own:
// the value of a field of its own width, never scanned for message fields.
void say_text(std::string_view text) {
    if (text.empty()) {
        MSGPUT(" ");
        return;
    }
    MSGPUT(std::string(text.size(), '$'));
    MSGFTX(text);
}

int Reader::packet_title() {
    open_packet();
    // Only five lines are kept; the cards after them are read past.
    if (const int st = need_cards(std::min(kc_, kMaxTitleLines))) return fail(st, "PATK25");
    std::vector<FixedText> lines;
    for (int k = 0; k < ncards_; ++k) {
        // A title line is a whole card (A80): one the file's end cuts short is not read.
        if (layout::cut_in(cards_[static_cast<std::size_t>(k)])) return fail(status::kReadError, "PATK25");
        FixedText line(72, layout::text(std::string_view(cards_[static_cast<std::size_t>(k)]).substr(0, 72)));
        STRCNV(line, "UPPER");
        lines.push_back(line);
    }
    if (!lines.empty()) {
        say_text(lines[0].trimmed());
        MSGUSE(0);
    }
    if (s_.print_unit > 0) {
        for (const FixedText& l : lines) (void)recio::write_line(s_.print_unit, " " + std::string(l.trimmed()));
        (void)recio::write_line(s_.print_unit, "");
    }
    return lines.empty() ? 0 : put_text("TEXT", 1, "", lines);
}

namespace {

std::string cols(std::string_view c, int from, int to) {  // 1-based, inclusive
    std::string out;
    for (int k = from; k <= to; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        out += i < c.size() ? c[i] : ' ';
    }
    return out;
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A two-digit year: 00-69 in this century, 70-99 in the last.
std::string century(std::string_view yy) {
    int y = 0;
    if (!layout::read_int(yy, y)) return "19";
    return y < 70 ? "20" : "19";
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

int Reader::packet_summary() {
    summary_nodes_ = std::max(h_.n(1), 0);
    summary_elements_ = std::max(h_.n(2), 0);
    summary_materials_ = std::max(h_.n(3), 0);
    summary_properties_ = std::max(h_.n(4), 0);
    summary_frames_ = std::max(h_.n(5), 0);
    have_summary_ = true;
    nodes_.reserve(summary_nodes_);
    elements_.reserve(summary_elements_);
    open_packet();
    if (kc_ > 0)
        if (const int st = need_cards(1)) return fail(st, "PATK26");
    if (ncards_ > 0 && layout::cut_in(cards_[0])) return fail(status::kReadError, "PATK26");
    const std::string c = upper(ncards_ > 0 ? layout::text(cards_[0]) : std::string());
    std::string date = "UNKNOWN", time = "UNKNOWN", program = "UNKNOWN", version = "UNKNOWN";
    const bool optional = !blank(cols(c, 33, 64));
    if (s_.kind == kPatranKind) {
        if (cols(c, 3, 3) == "-" && cols(c, 15, 15) == ":") {
            date = cols(c, 10, 10) == " " ? cols(c, 1, 7) + century(cols(c, 8, 9)) + cols(c, 8, 9) : cols(c, 1, 12);
            time = cols(c, 13, 20);
            program = optional ? cols(c, 39, 48) : "PATRAN";
            version = cols(c, 21, 32);
            MSGPUT("$$$$$$$$$$$$ $$$$$$$$ $$$$$$$$$$$$ $$$$$$$$$$$$");
            for (const std::string& t : {date, time, program, version}) MSGFTX(t);
            MSGUSE(0);
        } else {
            MSGPUT("Date is not on PATRAN format");
            say_text(c);
            MSGUSE(1);
        }
    } else {
        const bool c14 = cols(c, 14, 14) == ":", c10 = cols(c, 10, 10) == ":";
        if (cols(c, 4, 4) == " " && (c14 || c10)) {
            if (c14) {
                date = cols(c, 9, 10) + "-" + cols(c, 5, 7) + "-" + cols(c, 21, 24);
                time = cols(c, 12, 19);
            } else {
                date = cols(c, 5, 6) + "-" + cols(c, 1, 3) + "-" + cols(c, 17, 20);
                time = cols(c, 8, 15);
            }
            program = optional ? cols(c, 39, 48) : "INTERGRAPH";
            version = optional ? cols(c, 49, 58) : " ";
            MSGPUT("$$$$$$$$$$$$ $$$$$$$$ $$$$$$$$$$$$");
            for (const std::string& t : {date, time, program}) MSGFTX(t);
            MSGUSE(0);
        } else {
            MSGPUT("Date is not on INTERGRAPH format");
            say_text(c);
            MSGUSE(1);
        }
    }
    // The origin of the file, then the conversion.
    std::array<FixedText, 4> lines = {FixedText(72), FixedText(72), FixedText(72), FixedText(72)};
    const auto place = [](FixedText& l, int col, std::string_view t) {
        std::string s(l.view());
        for (std::size_t k = 0; k < t.size() && col - 1 + k < s.size(); ++k) s[col - 1 + k] = t[k];
        l = s;
    };
    place(lines[0], 9, "DATE:");
    place(lines[0], 19, std::string(date).substr(0, 20));
    place(lines[0], 39, "TIME:");
    place(lines[0], 53, std::string(time).substr(0, 20));
    place(lines[1], 9, "PROGRAM:");
    place(lines[1], 19, std::string(program).substr(0, 20));
    place(lines[1], 39, "VERSION:");
    place(lines[1], 53, std::string(version).substr(0, 20));
    place(lines[2], 9, "COMPUTER:");
    place(lines[2], 39, "INSTALLATION:");
    place(lines[3], 9, "USER:");
    place(lines[3], 39, "ACCOUNT:");
    if (s_.print_unit > 0) {
        for (const FixedText& l : lines) (void)recio::write_line(s_.print_unit, " " + std::string(l.trimmed()));
        (void)recio::write_line(s_.print_unit, "");
    }
    if (const int st = put_text("DATE", 1, "", lines)) return st;
    PUTDAT();
    return 0;
}

// ---- nodes -------------------------------------------------------------------------

int Reader::packet_node() {
    open_packet();
    std::array<double, 3> x{};
    if (const int st = take_reals(x)) return st;
    if (const int st = need_cards(1)) return fail(st, "PATK01");
    const std::string& c2 = card();
    int ndf = 0, cid = 0, unused = 0;
    std::array<int, 6> flags{};
    bool ok = layout::read_int(layout::field(c2, 0, 1), unused) && layout::read_int(layout::field(c2, 2, 8), ndf) &&
              layout::read_int(layout::field(c2, 10, 8), unused) && layout::read_int(layout::field(c2, 18, 8), cid);
    for (int k = 0; k < 6; ++k)
        ok = layout::read_int(layout::field(c2, 28 + k, 1), flags[static_cast<std::size_t>(k)]) && ok;
    if (!ok) return fail(status::kReadError, "PATK01");
    const int external = h_.id();
    const int internal = counts_[1];
    account().read(AccountKind::kNodes, "");
    if (!number_fits(external, "Node") || !number_fits(cid, "Coordinate frame"))
        return fail(status::kInconsistent, "PATK01");
    if (external < 1) {
        // No element or load could name it, and the interface file numbers
        // its nodes from 1.
        MSGPUT("Node number $$$$$$$$$$$ cannot be a node number: it must be 1 or more");
        MSGFIN(external);
        MSGUSE(2);
        return fail(status::kInconsistent, "PATK01");
    }
    if (s_.dof_choice == 1) ndf = 3;
    if (s_.dof_choice == 2) ndf = 6;
    if (!holds(layout::Field::kNodeDofs, ndf, 2, "Node", external) ||
        !holds(layout::Field::kNodeFrame, cid, 2, "Node", external))
        return fail(status::kInconsistent, "PATK01");
    if (have_summary_ && internal > summary_nodes_) {
        MSGPUT("Number of nodes given in file header = $$$$$$$$");
        MSGFIN(summary_nodes_);
        MSGPUT("is less than number of nodes found   = $$$$$$$$");
        MSGFIN(internal);
        MSGUSE(2);
        return fail(status::kInconsistent, "PATKAR");
    }
    if (!have_summary_) {
        MSGPUT("Number of nodes given in file header = $$$$$$$$");
        MSGFIN(0);
        MSGPUT("is less than number of nodes found   = $$$$$$$$");
        MSGFIN(internal);
        MSGUSE(2);
        return fail(status::kInconsistent, "PATKAR");
    }
    int code = 0;
    for (int k = 1; k <= ndf; ++k) code = code * 10 + k;
    const auto fi = static_cast<float>(internal);
    if (const int st =
            put("GNODE", {static_cast<float>(external), fi, static_cast<float>(ndf), static_cast<float>(code)}))
        return st;
    if (const int st = put("GCOORD", {fi, f(x[0]), f(x[1]), f(x[2])})) return st;
    // A constraint flag is 0 or 1; any other digit would be stored as a
    // boundary code of its own (prescribed, linearly dependent, ...) that
    // nothing in the file gives. Such flags are refused, the node left free.
    if (std::any_of(flags.begin(), flags.end(), [](int v) { return v != 0 && v != 1; })) {
        account().left_out(AccountKind::kNodes, "constraints", "constraint flags that are not six digits 0 or 1");
        if (first_line("Constraint flags $$$$$$ of node number $$$$$$$$ are not six digits 0 or 1,", 1)) {
            std::string digits;
            for (int v : flags) digits += v >= 0 && v <= 9 ? static_cast<char>('0' + v) : '?';
            MSGFTX(digits);
            MSGFIN(external);
            MSGPUT("neglected: the node is left free");
            MSGUSE(1);
        }
        flags.fill(0);
    }
    std::array<float, 8> bc{fi, static_cast<float>(ndf)};
    for (int k = 0; k < ndf; ++k) {
        int v = flags[static_cast<std::size_t>(k)];
        if (v == 1 && s_.analysis == 2) v = 4;
        bc[static_cast<std::size_t>(k + 2)] = static_cast<float>(v);
    }
    if (const int st = put("BNBCD", std::span<const float>(bc.data(), static_cast<std::size_t>(ndf + 2)))) return st;
    if (cid > 0) {
        const float fc = static_cast<float>(cid);
        if (const int st = put("BNDOF", {fi, fc, ndf == 3 ? 0.0f : fc, 0.0f})) return st;
        framed_nodes_.add(internal, cid);
        account().read(AccountKind::kNodes, "frame references");
    }
    nodes_.add(external, internal);
    account().carried(AccountKind::kNodes, "");
    if (s_.print_unit > 0) {
        if (counts_[1] == 1)
            (void)recio::write_line(s_.print_unit,
                                    "\n  NODE-NO        X           Y           Z        NDOF  BOUND  TRANS-NO");
        char line[120];
        std::snprintf(line, sizeof line, " %8d%12.3f%12.3f%12.3f%4d  %d%d%d%d%d%d  %8d", external, x[0], x[1], x[2],
                      ndf, flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], cid);
        (void)recio::write_line(s_.print_unit, line);
    }
    if (internal == summary_nodes_) return sort_nodes();
    return 0;
}

int Reader::sort_nodes() {
    if (const int dup = nodes_.sort()) {
        MSGPUT("External node number $$$$$$$$ is defined twice");
        MSGFIN(dup);
        MSGUSE(2);
        return fail(status::kInconsistent, "PATKAR");
    }
    return 0;
}

// The node table sorted for the lookups of a later packet; a table that
// holds fewer nodes than the summary announced is said once.
int Reader::nodes_ready() {
    if (nodes_.sorted()) return 0;
    if (!nodes_short_said_ && nodes_.count() < summary_nodes_) {
        nodes_short_said_ = true;
        MSGPUT("Number of nodes given in file header  = $$$$$$$$");
        MSGFIN(summary_nodes_);
        MSGPUT("is greater than number of nodes found = $$$$$$$$");
        MSGFIN(nodes_.count());
        MSGUSE(1);
    }
    return sort_nodes();
}

// The same for the elements (those left out counted as found).
int Reader::elements_ready() {
    if (elements_.sorted()) return 0;
    if (!elements_short_said_ && elements_.count() + ignored_ < summary_elements_) {
        elements_short_said_ = true;
        MSGPUT("Number of elements given in file header  = $$$$$$$$");
        MSGFIN(summary_elements_);
        MSGPUT("is greater than number of elements found = $$$$$$$$");
        MSGFIN(elements_.count() + ignored_);
        MSGUSE(1);
    }
    return sort_elements();
}

int Reader::sort_elements() {
    if (const int dup = elements_.sort()) {
        MSGPUT("External element number $$$$$$$$ is defined twice");
        MSGFIN(dup);
        MSGUSE(2);
        return fail(status::kInconsistent, "PATKAR");
    }
    return 0;
}

// ---- elements ------------------------------------------------------------------------

namespace {

// A pin flag as six release digits; false when it is not one.
bool pin_digits(int flag, std::array<int, 6>& d) {
    if (flag < 0 || flag > 111111) return false;
    for (int k = 5; k >= 0; --k) {
        d[static_cast<std::size_t>(k)] = flag % 10;
        if (flag % 10 > 1) return false;
        flag /= 10;
    }
    return true;
}

// The corner nodes of a shape, in the first places of its PATRAN node list;
// 0 for a bar, whose list may be padded with zeros.
int corners_of(int shape) {
    switch (shape) {
    case 3: return 3;
    case 4:
    case 5: return 4;
    case 7: return 6;
    case 8: return 8;
    default: return 0;
    }
}

// The node order of an Intergraph bar, typed by its line element code.
constexpr ElementTypeRow kBarOrder = {15, 2, 1, 2, {1, 2}};

}  // namespace

// Packet 2: one element, read card by card, typed, its nodes found, then
// its fixations, eccentricities and local axis made, its records stored.
int Reader::packet_element() {
    if (const int st = nodes_ready()) return st;
    open_packet();
    ElementCard el;
    if (const int st = element_cards(el)) return st;
    account().read(AccountKind::kElements, shape_label(el.shape));
    element_warnings(el);
    el.row = s_.kind == kIntergraphKind && el.bar ? intergraph_bar_type(el) : element_type(el);
    if (el.row == nullptr) {
        if (first_line("Element number $$$$$$$$ ignored", 2)) {
            MSGFIN(el.external);
            MSGUSE(2);
        }
        ++ignored_;
        elements_.leave_out(el.external);
        account().left_out(AccountKind::kElements, shape_label(el.shape),
                           "no KARVO element of its shape, node count and configuration");
        return el.count == summary_elements_ ? sort_elements() : 0;
    }
    if (el.type == 0) el.type = el.row->type;
    el.internal = el.count - ignored_;
    if (const int st = element_nodes(el)) return st;
    if (el.bar && (el.config == 13 || el.config == 35)) el.pid = -el.pid;
    el.geometry = el.pid >= 1 ? el.pid : 0;
    el.material = el.pid >= 1 ? 0 : -el.pid;
    element_fixations(el);
    element_eccentricities(el);
    element_axis(el);
    if (const int st = store_element(el)) return st;
    elems_.add(el.external, el.geometry, el.bar, el.config, el.nodes, el.row->shape);
    elements_.add(el.external, el.internal);
    account().carried(AccountKind::kElements, shape_label(el.shape));
    list_element(el);
    if (el.count == summary_elements_) return sort_elements();
    return 0;
}

// Card 1 and the node card(s), with the pin flags of a bar and the offset
// reals; every count checked against the element type table first.
int Reader::element_cards(ElementCard& el) {
    const bool intergraph = s_.kind == kIntergraphKind;
    el.external = h_.id();
    el.shape = h_.iv();
    el.noffsets = h_.n(1);
    el.count = counts_[2];
    if (el.count > summary_elements_) {
        MSGPUT("Number of elements given in file header = $$$$$$$$");
        MSGFIN(summary_elements_);
        MSGPUT("is less than number of elements found   = $$$$$$$$");
        MSGFIN(el.count);
        MSGUSE(2);
        return fail(status::kInconsistent, "PATKAR");
    }
    if (const int st = need_cards(1)) return fail(st, "PATK02");
    const std::string& c1 = card();
    std::array<int, 4> w{};
    if (!layout::read_ints(c1, 0, w)) return fail(status::kReadError, "PATK02");
    if (!layout::read_singles(c1, 32, el.orient)) {
        say_refused_reals(c1, 32, 3);
        return fail(status::kReadError, "PATK02");
    }
    el.nodes = w[0];
    el.config = w[1];
    el.pid = w[2];
    el.ceid = w[3];
    if (!number_fits(el.external, "Element") || !number_fits(el.pid, "Property") ||
        !number_fits(el.ceid, "Coordinate frame"))
        return fail(status::kInconsistent, "PATK02");
    static_assert(layout::meaning(layout::Field::kElementNodes).high == kMaxPatranNodes &&
                  layout::meaning(layout::Field::kElementOffsets).high == 3 * kMaxPatranNodes);
    if (!holds(layout::Field::kElementNodes, el.nodes, 1, "Element", el.external) ||
        !holds(layout::Field::kElementOffsets, el.noffsets, 0, "Element", el.external) ||
        !holds(layout::Field::kElementFrame, el.ceid, 1, "Element", el.external))
        return fail(status::kInconsistent, "PATK02");
    el.bar = el.shape == 2;
    const int nlist = !el.bar ? el.nodes : intergraph ? std::max(el.nodes, 3) + 7 : el.nodes + 2;
    if (const int st = take_ints(std::span<int>(el.list.data(), static_cast<std::size_t>(nlist)))) return st;
    if (el.noffsets > 0)
        if (const int st = take_reals(std::span<double>(el.offsets.data(), static_cast<std::size_t>(el.noffsets))))
            return st;
    if (el.bar) {
        const int at = intergraph ? std::max(el.nodes, 3) : el.nodes;
        el.pins = {el.list[static_cast<std::size_t>(at)], el.list[static_cast<std::size_t>(at + 1)]};
    }
    return 0;
}

// What the card holds and the model leaves out: a congruent element, pin
// flags (said; made into fixations later), Intergraph bar attributes.
void Reader::element_warnings(const ElementCard& el) {
    const bool intergraph = s_.kind == kIntergraphKind;
    if (!intergraph && el.ceid > 0 && el.config < 10) {
        // A reference to an element of the same make: the element's own
        // cards hold all it is, so nothing of the model is lost.
        account().left_out(AccountKind::kElements, "congruent element references", kCongruentElement, 1,
                           Harm::kHarmless);
        if (first_line("Congurent element $$$$$$$$ is neglected for element number $$$$$$$$", 1)) {
            MSGFIN(el.ceid);
            MSGFIN(el.external);
            MSGUSE(1);
        }
    }
    if (el.bar && (el.pins[0] > 0 || el.pins[1] > 0) &&
        first_line("Pin flags are encountred for element number $$$$$$$$", 0)) {
        MSGFIN(el.external);
        MSGUSE(0);
    }
    if (!intergraph || !el.bar) return;
    const int at = std::max(el.nodes, 3);
    for (int k : {3, 4}) {
        if (el.list[static_cast<std::size_t>(at + k)] == 0) continue;
        account().left_out(AccountKind::kElements, "bar attributes",
                           k == 3 ? "Rotate: the bar's section is not turned" : "Reflect: the bar's section is not mirrored");
        if (first_line("Attribute $$$$$$$$$$$ neglected for element number $$$$$$$$", 2)) {
            MSGFTX(k == 3 ? "Rotate" : "Reflect");
            MSGFIN(el.external);
            MSGUSE(2);
        }
    }
}

// An Intergraph bar is typed by its line element code, without a search.
const ElementTypeRow* Reader::intergraph_bar_type(ElementCard& el) {
    const int code = h_.n(3);
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 9:
        el.type = 15;
        el.config = 1;
        break;
    case 3:
        el.type = 10;
        el.config = 0;
        break;
    case 4:
        el.type = 16;
        el.config = 0;
        break;
    case 5:
        el.type = 17;
        el.config = 0;
        break;
    default:
        if (first_line("No corresponding KARVO element found", 2)) {
            MSGPUT("for element number $$$$$$$$ with INTERGRAPH");
            MSGFIN(el.external);
            MSGPUT("LINE element code $$$$$, saved as a beam");
            MSGFIN(code);
            MSGUSE(2);
        }
        el.type = 15;
        el.config = 0;
    }
    el.nodes = std::min(el.nodes, 2);
    return &kBarOrder;
}

// The type table searched by shape, node count and configuration, then
// with the default configuration; nullptr when neither fits.
const ElementTypeRow* Reader::element_type(ElementCard& el) {
    if (s_.kind == kIntergraphKind && el.config == 0) el.config = 1;
    if (const ElementTypeRow* row = PATELB(el.shape, el.nodes, el.config)) return row;
    if (first_line("No corresponding KARVO element found", 2)) {
        MSGPUT("for element number $$$$$$$$ with");
        MSGFIN(el.external);
        MSGPUT("SHAPE/NODES/CONFIG as $$$$$/$$/$$");
        MSGFTX(shape_name(el.shape));
        MSGFIN(el.nodes);
        MSGFIN(el.config);
        MSGPUT("Trying default configuration instead");
        MSGUSE(2);
    }
    el.config = 1;
    return PATELB(el.shape, el.nodes, el.config);
}

// The internal numbers of the nodes in KARVO order, and the positions of a
// bar's nodes. A blank or zero number leaves its place 0 (a bar's list is
// padded so), except at a corner of a shell or solid: a card cut short.
int Reader::element_nodes(ElementCard& el) {
    const int corners = el.bar ? 0 : corners_of(el.row->shape);
    for (int i = 0; i < el.nodes; ++i) {
        const int en = el.list[static_cast<std::size_t>(i)];
        if (en <= 0) {
            if (i >= corners) continue;
            MSGPUT("Element number $$$$$$$$ has no node at corner $$");
            MSGFIN(el.external);
            MSGFIN(i + 1);
            MSGUSE(2);
            return fail(status::kInconsistent, "PATK02");
        }
        const int in = nodes_.find(en);
        if (in == 0) {
            MSGPUT("External node number $$$$$$$$ not found");
            MSGFIN(en);
            MSGUSE(2);
            return fail(status::kInconsistent, "BFINDN");
        }
        el.knodes[static_cast<std::size_t>(el.row->order[static_cast<std::size_t>(i)] - 1)] = in;
    }
    el.n = el.nodes;
    if (el.bar && el.n == 2 && (el.knodes[1] == el.knodes[0] || el.knodes[1] == 0)) el.n = 1;
    if (!el.bar) return 0;
    for (int i = 0; i < std::min(el.n, 3); ++i) {
        const int in = el.knodes[static_cast<std::size_t>(i)];
        if (in == 0) continue;
        int nw = 0;
        if (const int ierr = get("GCOORD", in, got_, nw); ierr != 0) return fail(ierr, "GRES73", "GCOORD");
        el.pos[static_cast<std::size_t>(i)] = {got_[2], got_[3], got_[4]};
    }
    return 0;
}

// Pin flags of a bar of configuration 1 become a fixation per released end:
// value k of an end is 1 - digit k of its flag.
void Reader::element_fixations(ElementCard& el) {
    if (!el.bar || (el.pins[0] == 0 && el.pins[1] == 0)) return;
    if (el.config != 1) {
        account().left_out(AccountKind::kElements, kEndReleases, "on a bar of a configuration other than 1");
        if (first_line("Element end releases are neglected", 1)) {
            MSGPUT("for element number $$$$$$$$");
            MSGFIN(el.external);
            MSGUSE(1);
        }
        return;
    }
    el.fixref = -1;
    for (int u = 0; u < std::min(el.n, 2); ++u) {
        const auto uu = static_cast<std::size_t>(u);
        std::array<int, 6> d{};
        if (el.pins[uu] == 0) continue;
        if (!pin_digits(el.pins[uu], d)) {
            account().left_out(AccountKind::kElements, kEndReleases, "a pin flag that is not six digits 0 or 1");
            if (first_line("Pin flag $$$$$$$$ of element number $$$$$$$$ is not six digits 0 or 1, neglected", 1)) {
                MSGFIN(el.pins[uu]);
                MSGFIN(el.external);
                MSGUSE(1);
            }
            continue;
        }
        el.fixno[uu] = ++fixations_;
        for (std::size_t k = 0; k < 6; ++k) el.fixval[uu][k] = 1 - d[k];
    }
}

// Offset points of a bar become eccentricities from its nodes; the bar's
// ends are at the offset points from here on.
void Reader::element_eccentricities(ElementCard& el) {
    if (el.noffsets < 1) return;
    if (!el.bar || el.noffsets < 3 * el.n) {
        account().left_out(AccountKind::kElements, "element offsets",
                           el.bar ? "fewer offset values than three a node" : "offsets of an element that is not a bar");
        if (first_line("Element eccentricities are neglected", 1)) {
            MSGPUT("for element number $$$$$$$$");
            MSGFIN(el.external);
            MSGUSE(1);
        }
        return;
    }
    el.eccref = -1;
    for (int u = 0; u < el.n; ++u) {
        const auto uu = static_cast<std::size_t>(u);
        auto& p = el.pos[uu];
        for (std::size_t k = 0; k < 3; ++k) {
            const float o = f(el.offsets[3 * uu + k]);
            el.eccvec[uu][k] = o - p[k];
            p[k] = o;
        }
        el.eccno[uu] = eccentricities_ + u + 1;
    }
    eccentricities_ += el.n;
}

// The local axis: of a beam of configuration 1 from its axis and its
// orientation point; a bar of configuration 10 or more names it by CEID;
// every other element's orientation is said to be neglected.
void Reader::element_axis(ElementCard& el) {
    if (el.bar && el.config == 1) {
        // In double precision: coordinates near the end of the single range
        // give differences and a cross product beyond it, whose direction
        // is sound all the same (the unit vector is stored single).
        std::array<double, 3> l{}, p{};
        for (std::size_t k = 0; k < 3; ++k) {
            l[k] = static_cast<double>(el.pos[1][k]) - static_cast<double>(el.pos[0][k]);
            p[k] = static_cast<double>(f(el.orient[k])) - static_cast<double>(el.pos[0][k]);
        }
        const double ll = vec::length(l);
        const double lp = vec::length(p);
        if (ll < 1.0e-6f || lp < 1.0e-6f) {
            if (first_line("Element local coord.system in error", 1)) {
                MSGPUT("for element number $$$$$$$$");
                MSGFIN(el.external);
                MSGPUT("Norm of longitudinal vector = $$$$$$E$$$");
                MSGFRE(ll);
                MSGPUT("Norm of XY-plane vector     = $$$$$$E$$$");
                MSGFRE(lp);
                MSGPUT("Local coordinate system is undefined");
                MSGUSE(1);
            }
            return;
        }
        std::array<double, 3> c = vec::cross(l, p), u{};
        VCNORM(c, 3, u);
        for (std::size_t k = 0; k < 3; ++k) el.unit[k] = static_cast<float>(u[k]);
        if (vec::length(el.unit) < 1.0e-6f) {
            if (first_line("Element local coord.system in error", 1)) {
                MSGPUT("for element number $$$$$$$$");
                MSGFIN(el.external);
                MSGPUT("Local coordinate system is undefined");
                MSGUSE(1);
            }
            return;
        }
        el.transformation = el.internal;
    } else if (el.bar && el.config >= 10) {
        el.transformation = el.ceid;
    } else if (vec::dot(el.orient, el.orient) > 1.0e-6) {
        account().left_out(AccountKind::kElements, "element orientations",
                           "an orientation of an element that is not a bar");
        if (first_line("Element local coord.system is neglected", 1)) {
            MSGPUT("for element number $$$$$$$$");
            MSGFIN(el.external);
            MSGUSE(1);
        }
    }
}

// GELMNT1 and GELREF1, then the element's GUNIVEC, BELFIX and GECCEN.
int Reader::store_element(const ElementCard& el) {
    {
        std::array<float, kMaxPatranNodes + 4> g{static_cast<float>(el.external), static_cast<float>(el.internal),
                                                 static_cast<float>(el.type), 0.0f};
        for (int i = 0; i < el.n; ++i)
            g[static_cast<std::size_t>(4 + i)] = static_cast<float>(el.knodes[static_cast<std::size_t>(i)]);
        if (const int st = put("GELMNT1", std::span<const float>(g.data(), static_cast<std::size_t>(el.n + 4))))
            return st;
    }
    {
        std::array<float, 12 + 2 * kMaxPatranNodes> r{};
        const std::array<int, 12> head = {el.internal, el.material,      0, 0, 0, 0, 0, 0, el.geometry, el.fixref,
                                          el.eccref,   el.transformation};
        for (std::size_t k = 0; k < head.size(); ++k) r[k] = static_cast<float>(head[k]);
        std::size_t k = 12;
        if (el.fixref == -1)
            for (int u = 0; u < el.n; ++u)
                r[k++] = static_cast<float>(u < 2 ? el.fixno[static_cast<std::size_t>(u)] : 0);
        if (el.eccref == -1)
            for (int u = 0; u < el.n; ++u) r[k++] = static_cast<float>(el.eccno[static_cast<std::size_t>(u)]);
        if (const int st = put_element_ref(el.internal, std::span<const float>(r.data(), k))) return st;
    }
    if (el.config < 10 && el.transformation > 0)
        if (const int st = put("GUNIVEC", {static_cast<float>(el.transformation), el.unit[0], el.unit[1], el.unit[2]}))
            return st;
    for (std::size_t u = 0; u < 2; ++u) {
        if (el.fixno[u] == 0) continue;
        std::array<float, 10> b{static_cast<float>(el.fixno[u]), 1, 0, 0};
        for (std::size_t k = 0; k < 6; ++k) b[4 + k] = static_cast<float>(el.fixval[u][k]);
        if (const int st = put("BELFIX", b)) return st;
    }
    if (el.eccref == -1)
        for (int u = 0; u < el.n; ++u) {
            const auto uu = static_cast<std::size_t>(u);
            const auto& e = el.eccvec[uu];
            if (const int st = put("GECCEN", {static_cast<float>(el.eccno[uu]), e[0], e[1], e[2]})) return st;
        }
    return 0;
}

// The element's line of the listing.
void Reader::list_element(const ElementCard& el) {
    if (s_.print_unit <= 0) return;
    if (el.internal == 1) (void)recio::write_line(s_.print_unit, "\n  ELEM-NO  PATRAN TYPE  KARVO     MAT-NO PROP-NO");
    FixedText cls(4);
    int ist = 0;
    ELTCLS(el.type, cls, ist);
    char line[120];
    std::snprintf(line, sizeof line, " %8d  %5s/%2d/%2d  %4s(%2d)%8d%8d", el.external, shape_name(el.shape).c_str(),
                  el.nodes, el.config, std::string(cls.view()).c_str(), el.type, el.material, el.geometry);
    (void)recio::write_line(s_.print_unit, line);
}

// ---- materials -------------------------------------------------------------------------

// Poisson's ratio of an isotropic material (reals R[1..96]): the one its
// Young's and shear moduli give, when it gives both, else value 30.
double poissons_ratio(const std::array<double, 97>& r) {
    const double e = r[27], g = r[33];
    return g > 1.0e-6 * e && g > 0.0 ? e / (2.0 * g) - 1.0 : r[30];
}

int Reader::packet_material() {
    if (const int st = elements_ready()) return st;
    open_packet();
    const int number = h_.id();
    if (!number_fits(number, "Material")) return fail(status::kInconsistent, "PATK03");
    int type = h_.iv();
    if (type == 0) {
        MSGPUT("Material number $$$$$$$$ is assumed as $$$");
        MSGFIN(number);
        MSGFTX("ISO  ");
        MSGUSE(2);
        account().left_out(AccountKind::kMaterials, "material types", "type 0 (none given): its values taken as isotropic");
        type = 1;
    }
    std::string label = material_type_name(type);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    account().read(AccountKind::kMaterials, label);
    std::array<double, 97> r{};  // r[1..96]
    std::string name;
    if (s_.kind == kPatranKind) {
        if (const int st = take_reals(std::span<double>(r.data() + 1, 96))) return st;
    } else {
        if (const int st = take_reals(std::span<double>(r.data() + 1, 95))) return st;
        if (const int st = need_cards(1)) return fail(st, "PATK03");
        const std::string& c = card();
        if (!layout::read_single(layout::field(c, 0, 16), r[96])) {
            say_refused_reals(c, 0, 1);
            return fail(status::kReadError, "PATK03");
        }
        if (layout::cut_in(layout::field(c, 16, 16))) return fail(status::kReadError, "PATK03");
        name = layout::text(layout::field(c, 16, 16));
        MSGPUT("Material       property $$$$$$$$ $$$$$$$$$$$$$$$$ translated");
        MSGFIN(number);
        MSGFTX(name);
        MSGUSE(0);
    }
    if (type == 1 || type == 2 || type == 6)
        if (const int st = material_values(number, type, r)) return st;
    const auto first = name.find_first_not_of(' ');
    if (first != std::string::npos) {
        const std::array<FixedText, 1> line = {FixedText(72, name.substr(first, 8))};
        if (const int st = put_text("TDMATER", number, name.substr(first, 8), line)) return st;
    }
    const float m = static_cast<float>(number);
    int st = 0;
    if (type == 1) {
        st = put("MISOSEL", {m, f(r[27]), f(poissons_ratio(r)), f(r[2]), f(r[6]), f(r[9])});
    } else if (type == 2) {
        st = put("MORSMEL", {m, 1, 0, 0, f(r[2]), f(r[37]), f(r[38]), f(r[40]), f(r[39]), f(r[41]), f(r[42]), 0, 0,
                             f(r[6]), f(r[6]), f(r[9]), f(r[10])});
    } else if (type == 6) {
        std::vector<float> v = {m, f(r[2])};
        for (int k :
             {37, 38, 40, 39, 41, 42, 49, 52, 55, 43, 50, 53, 56, 44, 46, 51, 54, 57, 45, 47, 48, 6, 6, 6, 9, 10, 11})
            v.push_back(f(r[static_cast<std::size_t>(k)]));
        v.push_back(0.0f);
        st = put("MORSSOL", v);
        if (st == 0) solid_anisotropic_.insert(number);
    } else {
        MSGPUT("Material number $$$$$$$$ is not translated");
        MSGFIN(number);
        if (type >= 1 && type <= 13) {
            MSGPUT("Type number $$$$ name $$$$$");
            MSGFIN(type);
            MSGFTX(material_type_name(type));
            MSGUSE(2);
        } else {
            MSGPUT("Type number $$$$ is unknown");
            MSGFIN(type);
            MSGUSE(3);
        }
        account().left_out(AccountKind::kMaterials, label, "material type not translated");
        return 0;
    }
    if (st == 0) account().carried(AccountKind::kMaterials, label);
    if (st == 0 && s_.print_unit > 0) {
        if (counts_[3] == 1) (void)recio::write_line(s_.print_unit, "\n   MAT-NO   TYPE ");
        char line[80];
        std::snprintf(line, sizeof line, "\n %8d  %s", number, material_type_name(type).c_str());
        (void)recio::write_line(s_.print_unit, line);
        if (type == 1) {
            static constexpr std::array<std::pair<std::string_view, int>, 6> kLines = {{{"RHO    =", 2},
                                                                                        {"DAMP   =", 6},
                                                                                        {"ALPHA  =", 9},
                                                                                        {"YOUNG  =", 27},
                                                                                        {"POISS  =", 30},
                                                                                        {"SHEAR  =", 33}}};
            for (const auto& [text, at] : kLines)
                (void)recio::write_line(s_.print_unit, std::string(11, ' ') + std::string(text) + std::string(4, ' ') +
                                                           e12(r[static_cast<std::size_t>(at)]));
        }
    }
    return st;
}

// The values of material NUMBER of TYPE that are translated, held against
// their meanings: 0, or status 4 (said).
int Reader::material_values(int number, int type, const std::array<double, 97>& r) {
    using layout::Field;
    const auto value = [&](Field field, int k, std::string_view name = {}) {
        return holds(field, r[static_cast<std::size_t>(k)], value_card(1, k), "Material", number, name);
    };
    bool ok = value(Field::kDensity, 2) && value(Field::kDamping, 6);
    if (ok && type == 1) {
        ok = value(Field::kYoungsModulus, 27) && value(Field::kShearModulus, 33);
        // The ratio given, or the one of the two moduli.
        const double nu = poissons_ratio(r);
        const bool given = nu == r[30];
        ok = ok && holds(Field::kPoissonsRatio, nu, value_card(1, given ? 30 : 33), "Material", number,
                         given ? "Poisson's ratio (value 30)"
                               : "Poisson's ratio of Young's modulus " + shown_value(r[27]) + " and shear modulus " +
                                     shown_value(r[33]) + ",");
    }
    return ok ? 0 : fail(status::kInconsistent, "PATK03");
}

// ---- coordinate frames -------------------------------------------------------------------

int Reader::packet_frame() {
    open_packet();
    Frame fr;
    fr.type = h_.iv();
    if (const int st = take_reals(fr.v)) return st;
    const int number = h_.id();
    if (!number_fits(number, "Coordinate frame")) return fail(status::kInconsistent, "PATK05");
    highest_frame_ = std::max(highest_frame_, number);
    account().read(AccountKind::kCards, "coordinate frames");
    if (fr.type < 1 || fr.type > 3) {
        // One frame of an unknown kind does not lose the model: it is left
        // out, and nodes that refer to it keep the global directions.
        MSGPUT("Transformation number $$$$$$$$ is not translated");
        MSGFIN(number);
        MSGPUT("Type number $$$$ is unknown");
        MSGFIN(fr.type);
        MSGUSE(2);
        skipped_frames_.insert(number);
        account().left_out(AccountKind::kCards, "coordinate frames", "frame type not translated");
        return 0;
    }
    frames_[number] = fr;
    account().carried(AccountKind::kCards, "coordinate frames");
    if (fr.type == 1) {
        std::array<float, 9> r{}, inv{};
        std::array<float, 15> work{};
        for (std::size_t k = 0; k < 9; ++k) r[k] = f(fr.v[9 + k]);
        std::array<int, 3> piv{};
        int ist = 0;
        MXINVS(r, 3, inv, work, piv, ist);
        if (ist != 0) {
            MSGPUT("Error inverting transformation matrix");
            MSGUSE(2);
            frames_.erase(number);
            return fail(status::kInconsistent, "MXINVS");
        }
        std::array<float, 10> t{static_cast<float>(number)};
        for (std::size_t k = 0; k < 9; ++k) t[1 + k] = inv[k];
        if (const int st = put("BNTRCOS", t)) return st;
    }
    if (s_.print_unit > 0) {
        if (counts_[5] == 1) (void)recio::write_line(s_.print_unit, "\n TRANS-NO   TYPE ");
        char line[120];
        std::snprintf(line, sizeof line, "\n %8d  %s", number, frame_type_name(fr.type).c_str());
        (void)recio::write_line(s_.print_unit, line);
        static constexpr std::array<const char*, 6> kLabels = {
            "A1-A3   =", "B1-B3   =", "C1-C3   =", "R11-R31 =", "R21-R32 =", "R31-R33 ="};
        for (std::size_t k = 0; k < 6; ++k) {
            std::snprintf(line, sizeof line, "           %-10s%12.3E%12.3E%12.3E", kLabels[k], fr.v[3 * k],
                          fr.v[3 * k + 1], fr.v[3 * k + 2]);
            (void)recio::write_line(s_.print_unit, line);
        }
    }
    return 0;
}

// ---- properties ------------------------------------------------------------------------

namespace {

// The equivalent rectangle of a general beam: torsion constant, torsional
// modulus and the two bending moduli from the area and the two inertias.
struct Rectangle {
    bool valid = false;
    double it = 0, wt = 0, w1 = 0, w2 = 0;
};
Rectangle rectangle(double a, double i1, double i2) {
    Rectangle r;
    if (!(a > 1.0e-6 && i1 > 1.0e-12 && i2 > 1.0e-12)) return r;
    r.valid = true;
    const double h1 = std::sqrt(12.0 * i1 / a), h2 = std::sqrt(12.0 * i2 / a);
    if (h1 == h2) {
        r.it = 0.141 * std::pow(h1, 4);
        r.wt = 0.208 * std::pow(h1, 3);
    } else {
        const double l = std::max(h1, h2), s = std::min(h1, h2), q = l / s;
        const double k = (1.0 - 0.63 / q + 0.052 / std::pow(q, 5)) / 3.0;
        r.it = l * s * s * s * k;
        r.wt = l * s * s * k / (1.0 - 0.63 / (q * q * q + 1.0));
    }
    r.w1 = 2.0 * i1 / h1;
    r.w2 = 2.0 * i2 / h2;
    return r;
}

}  // namespace

// Packet 4 (PATRAN): the property's values read, its records made by its
// shape and, for a bar, by its configuration; then the elements of the
// property fixed up and the listing line written.
int Reader::packet_property() {
    open_packet();
    PropertyCard p;
    p.pid = h_.id();
    p.material = h_.iv();
    p.shape = h_.n(1);
    p.nodes = h_.n(2);
    p.config = h_.n(3);
    p.n4 = std::max(h_.n(4), 0);
    if (!number_fits(p.pid, "Property") || !number_fits(p.material, "Material"))
        return fail(status::kInconsistent, "PATK04");
    account().read(AccountKind::kProperties, shape_label(p.shape));
    elems_.property_met(p.pid);
    static_assert(layout::meaning(layout::Field::kPropertyValues).high == kMaxPropertyValues);
    if (!holds(layout::Field::kPropertyValues, p.n4, 0, "Property", p.pid))
        return fail(status::kInconsistent, "PATK04");
    p.v.assign(static_cast<std::size_t>(kMaxPropertyValues) + 2, 0.0);  // v[1..n4]
    if (const int st = take_reals(std::span<double>(p.v.data() + 1, static_cast<std::size_t>(p.n4)))) return st;
    const float fp = static_cast<float>(p.pid);
    int st = 0;
    if (p.shape == 3 || p.shape == 4) {
        if (!property_value(p, layout::Field::kThickness, 2)) return fail(status::kInconsistent, "PATK04");
        st = put("GELTH", {fp, f(p.val(2))});
    } else if (p.shape == 5 || p.shape == 7 || p.shape == 8) {
        solid_transformation(p);
    } else if (p.shape == 2) {
        st = bar_property(p);
    } else {
        skip_property(p, "Unknown shape $$$$", "Property data not generated", p.shape);
    }
    if (st != 0 || p.skipped) return st;
    elems_.property_given(p.pid);
    if (const int fst =
            property_fixup(p.pid, p.material, p.shape, p.nodes, p.config, p.bar_above_10, p.hinges, p.transformation))
        return fst;
    if (p.shape >= 5)
        account().nothing_to_carry(AccountKind::kProperties, shape_label(p.shape), kSolidProperty);
    else
        account().carried(AccountKind::kProperties, shape_label(p.shape));
    if (s_.print_unit > 0) {
        if (counts_[4] == 1) (void)recio::write_line(s_.print_unit, "\n  PROP-NO  PATRAN TYPE  MAT-NO\n");
        char line[80];
        std::snprintf(line, sizeof line, " %8d  %s/%2d/%2d  %8d", p.pid, shape_name(p.shape).c_str(), p.nodes, p.config,
                      p.material);
        (void)recio::write_line(s_.print_unit, line);
    }
    return 0;
}

// A property left out with its message (severity 2); reading goes on.
void Reader::skip_property(PropertyCard& p, std::string_view line1, std::string_view line2, int value) {
    MSGPUT(line1);
    MSGFIN(value);
    if (!line2.empty()) MSGPUT(line2);
    MSGUSE(2);
    left_out_property(p, "a form of property not translated");
}

void Reader::left_out_property(PropertyCard& p, std::string_view why) {
    p.skipped = true;
    account().left_out(AccountKind::kProperties, shape_label(p.shape), why);
}

// A solid property: value 2 names a material transformation, kept for an
// anisotropic solid material only.
void Reader::solid_transformation(PropertyCard& p) {
    const int t = rnd(p.val(2));
    if (t < 1) return;
    if (!solid_anisotropic_.contains(p.material)) {
        MSGPUT("Element property $$$$ has a transformation, but does not refer");
        MSGFIN(p.pid);
        MSGPUT("an anisotropic solid material");
        MSGUSE(1);
        return;
    }
    p.transformation = t;
}

// A bar property by its configuration.
int Reader::bar_property(PropertyCard& p) {
    switch (p.config) {
    case 0:
    case 3: return general_beam(p);
    case 1:
    case 2: return standard_section(p);
    case 11:
    case 12:
    case 13:
    case 21:
    case 22:
    case 23:
    case 31:
    case 32:
    case 35: return matrix_property(p);
    default:
        skip_property(p, "Unknown BAR shape element CONFIG number $$$$$$$", "Property data not generated", p.config);
        return 0;
    }
}

// Whether value K of property P means what FIELD means (said when not).
bool Reader::property_value(const PropertyCard& p, layout::Field field, int k) {
    const std::string name = std::string(layout::meaning(field).name) + " (value " + std::to_string(k) + ")";
    return holds(field, p.val(k), value_card(1, k), "Property", p.pid, name);
}

// Whether the values of a general beam of N4 values mean what they are:
// its area, its inertias, its torsion constant and its shear factors,
// where the value count gives them.
bool Reader::general_beam_values(const PropertyCard& p) {
    using layout::Field;
    const int n4 = p.n4;
    const auto each = [&](Field field, std::initializer_list<int> ks) {
        for (int k : ks)
            if (!property_value(p, field, k)) return false;
        return true;
    };
    if (n4 == 4 || n4 == 5 || (n4 >= 16 && n4 <= 18))
        return each(Field::kArea, {2}) && each(Field::kInertia, {3, 4}) && (n4 == 4 || each(Field::kTorsion, {5})) &&
               (n4 < 16 || each(Field::kShearFactor, {15, 16}));
    if ((n4 == 2 && p.config == 3) || n4 == 3) return each(Field::kArea, {2});
    if (n4 == 23 || n4 == 31 || n4 == 32)
        return each(Field::kArea, {2}) && each(Field::kInertia, {4, 6}) && each(Field::kTorsion, {8}) &&
               (n4 == 23 || each(Field::kShearFactor, {28, 30}));
    return true;  // not recognized: said and left out
}

// Configurations 0 and 3: a general beam given by its area and inertias,
// the rest from the equivalent rectangle, by the value count.
int Reader::general_beam(PropertyCard& p) {
    if (!general_beam_values(p)) return fail(status::kInconsistent, "PATK04");
    const int n4 = p.n4;
    const double a = p.val(2);
    std::array<float, 16> g{static_cast<float>(p.pid), 0.0f};
    if (n4 == 4 || n4 == 5 || (n4 >= 16 && n4 <= 18)) {
        const Rectangle r = rectangle(a, p.val(4), p.val(3));
        g[2] = f(a);
        g[3] = f(n4 == 4 ? (r.valid ? r.it : p.val(4) + p.val(3)) : p.val(5));
        g[4] = f(p.val(4));
        g[5] = f(p.val(3));
        g[7] = f(r.wt);
        g[8] = f(r.w1);
        g[9] = f(r.w2);
        g[10] = f(n4 >= 16 ? p.val(15) * a : a);
        g[11] = f(n4 >= 16 ? p.val(16) * a : a);
        return put("GBEAMG", g);
    }
    if ((n4 == 2 && p.config == 3) || n4 == 3) {
        if (n4 == 3) p.config = 2;
        return put("GBEAMG", {g[0], 0.0f, f(a), 0.0f});
    }
    if (n4 == 23 || n4 == 31 || n4 == 32) {
        g[2] = f(a);
        g[3] = f(p.val(8));
        g[4] = f(p.val(6));
        g[5] = f(p.val(4));
        g[10] = f(n4 == 23 ? a : p.val(28) * a);
        g[11] = f(n4 == 23 ? a : p.val(30) * a);
        return put("GBEAMG", g);
    }
    skip_property(p, "Property record id  $$$$$$$$ not recognized", "", p.pid);
    return 0;
}

// Configurations 1 and 2: a standard section of the kind value 2 names,
// with hinge data in 14 further values, and its derived properties.
int Reader::standard_section(PropertyCard& p) {
    static constexpr std::array<std::pair<std::string_view, int>, 5> kKinds = {
        {{"GBEAMG", 0}, {"GPIPE", 7}, {"GBOX", 9}, {"GIORH", 10}, {"GBARM", 7}}};
    const int kind = rnd(p.val(2));
    if (kind < 0 || kind > 4) {
        skip_property(p, "Unknown SECTION type for beam $$$$$", "", kind);
        return 0;
    }
    const auto [name, expected0] = kKinds[static_cast<std::size_t>(kind)];
    const int expected = kind == 0 ? (p.config == 1 ? 16 : 3) : expected0;
    if (p.nodes != 2 && name != "GBARM") {
        MSGPUT("Note: 3-node beam has $$$$$$$$ but requires GBARM section");
        MSGFTX(name);
        MSGUSE(1);
    }
    bool hinge = false;
    if (p.n4 >= expected + 14) {
        hinge = true;
        for (int k = p.n4 - 13; k <= p.n4; ++k) p.hinges.push_back(p.val(k));
        p.n4 -= 14;
    }
    if (p.n4 != expected) {
        MSGPUT("Property record id  $$$$$$$$ possibly too $$$$$");
        MSGFIN(p.pid);
        MSGFTX(p.n4 > expected ? "long" : "short");
        MSGPUT("Number of fields is $$$$ should be $$$$ for $$$$$$$$");
        MSGFIN(p.n4);
        MSGFIN(expected);
        MSGFTX(name);
        if (hinge) MSGPUT("plus 14 optional words for hinge stiffnesses at both ends");
        MSGUSE(1);
    }
    const int len = std::max(expected, p.n4) + (kind == 0 ? 1 : 0);
    std::vector<float> sec(static_cast<std::size_t>(len - 1), 0.0f);
    sec[0] = static_cast<float>(p.pid);
    std::size_t k = 1;
    if (kind == 0) sec[k++] = 0.0f;
    for (int j = 3; k < sec.size(); ++j) sec[k++] = f(j <= p.n4 ? p.val(j) : 0.0);
    if (kind == 0) {
        // The general values themselves: area, torsion constant, inertias.
        using layout::Field;
        if (!property_value(p, Field::kArea, 3) ||
            (p.config == 1 && (!property_value(p, Field::kTorsion, 4) || !property_value(p, Field::kInertia, 5) ||
                               !property_value(p, Field::kInertia, 6))))
            return fail(status::kInconsistent, "PATK04");
        return put(name, sec);
    }
    {
        std::vector<double> dims(sec.size() - 1);
        std::copy(sec.begin() + 1, sec.end(), dims.begin());
        if (!section_holds(name, dims, 3, p.pid)) return fail(status::kInconsistent, "PATK04");
    }
    // The derived properties of the section; a section whose values give
    // none (too few, a zero divisor) is left out with its elements'
    // properties, and reading goes on.
    SectionProperties props{};
    const std::span<const float> dims(sec.data() + 1, sec.size() - 1);
    const int sst = name == "GPIPE"   ? SPPIPE(dims, props)
                    : name == "GBOX"  ? SPBOX(dims, props)
                    : name == "GIORH" ? SPIORH(dims, props)
                                      : SPBARM(dims, props);
    if (sst != kSectionDone) {
        MSGPUT("Not able to compute derived properties for $$$$$$$$ section.");
        MSGFTX(name);
        MSGPUT("Property record id  $$$$$$$$ not generated");
        MSGFIN(p.pid);
        MSGUSE(2);
        left_out_property(p, "its section gives no derived properties");
        return 0;
    }
    if (const int st = put(name, sec)) return st;
    std::array<float, 16> g{sec[0], 0.0f};
    std::copy(props.begin(), props.begin() + 14, g.begin() + 2);
    return put("GBEAMG", g);
}

// Configurations 11 to 35: springs, dampers and masses; the material is
// the property number when the packet gives none.
int Reader::matrix_property(PropertyCard& p) {
    if (p.material == 0) p.material = p.pid;
    p.bar_above_10 = true;
    std::vector<float> r;
    std::string_view name;
    if (p.config >= 11 && p.config <= 13) {
        name = p.config == 11 ? "MGSPRNG" : p.config == 12 ? "MGDAMP" : "MGMASS";
        r = ground_matrix(p);
    } else if (p.config >= 21 && p.config <= 23) {
        name = p.config == 21 ? "MSHGLSP" : p.config == 22 ? "MGLDAMP" : "MGLMASS";
        r = two_node_matrix(p);
    } else if (p.config == 31 || p.config == 32) {
        name = p.config == 31 ? "MAXSPR" : "MAXDMP";
        r = {static_cast<float>(p.material), f(p.n4 == 2 ? p.val(2) : p.val(3))};
    } else {
        name = "MGMASS";
        r = mass_35(p);
    }
    if (r.empty()) {
        left_out_property(p, "an illegal number of degrees of freedom");  // said
        return 0;
    }
    return put(name, r);
}

namespace {

void say_bad_dof(int material, int n) {
    MSGPUT("Illegal number of degrees of freedom");
    MSGPUT("for material number $$$$$$$, must be =3 or =6");
    MSGFIN(material);
    MSGPUT("for spring or damper to ground or mass");
    MSGPUT("Number of degrees of freedom is $$$");
    MSGFIN(n);
    MSGUSE(2);
}

}  // namespace

// Configurations 11 to 13: a spring, damper or mass to ground, given as
// its diagonal or its upper triangle; empty when its dof count is bad.
std::vector<float> Reader::ground_matrix(const PropertyCard& p) {
    const int n4 = p.n4;
    const int s = rnd(p.val(1)) < 1 ? 1 : 0;
    const int n = rnd(p.val(2 + s));
    if (n != 3 && n != 6) {
        say_bad_dof(p.material, n);
        return {};
    }
    const int tri = n * (n + 1) / 2, diag = n + 2 + s;
    if (n4 != diag && n4 != s + 2 + tri) {
        MSGPUT("Property record id  $$$$$$$$ possibly too short or too long");
        MSGFIN(p.pid);
        MSGPUT("Number of fields is $$$$ but should be $$$$ if diagonal");
        MSGFIN(n4);
        MSGFIN(diag);
        MSGPUT("or $$$$ if for upper triangle of matrix with $$ dof");
        MSGFIN(s + 2 + tri);
        MSGFIN(n);
        MSGUSE(1);
    }
    std::vector<float> r(static_cast<std::size_t>(s + 2 + tri), 0.0f);
    r[0] = static_cast<float>(p.material);
    r[1] = static_cast<float>(n);
    if (n4 > diag) {
        for (int k = 0; k < std::min(n4 - 2 - s, tri); ++k) r[static_cast<std::size_t>(2 + k)] = f(p.val(3 + s + k));
    } else {
        int at = 2;
        for (int i = 0; i < n; ++i) {
            r[static_cast<std::size_t>(at)] = f(p.val(3 + s + i));
            at += n - i;
        }
    }
    return r;
}

// Configurations 21 to 23: a spring, damper or mass between two nodes of
// the same dof count; empty when the counts are bad.
std::vector<float> Reader::two_node_matrix(const PropertyCard& p) {
    const int n1 = rnd(p.val(2)), n2 = rnd(p.val(3));
    if (n1 != n2 || (n1 != 3 && n1 != 6)) {
        MSGPUT("Illegal number of degrees of freedom");
        MSGPUT("for material number $$$$$$$, must be =6 or =12");
        MSGFIN(p.material);
        MSGPUT("and same for both nodes for 2-node spring, damper or mass");
        MSGPUT("Number of degrees of freedom node 1 is $$$");
        MSGFIN(n1);
        MSGPUT("Number of degrees of freedom node 2 is $$$");
        MSGFIN(n2);
        MSGUSE(2);
        return {};
    }
    const int m = n1 + n2, tri = m * (m + 1) / 2;
    if (p.n4 != tri + 3) {
        MSGPUT("Property record id  $$$$$$$$ possibly too short or too long");
        MSGFIN(p.pid);
        MSGPUT("Number of fields is $$$$ should be $$$$ when $$ + $$ dof");
        MSGFIN(p.n4);
        MSGFIN(tri + 3);
        MSGFIN(n1);
        MSGFIN(n2);
        MSGUSE(1);
    }
    std::vector<float> r = {static_cast<float>(p.material), 2.0f, static_cast<float>(n1), static_cast<float>(n2)};
    for (int k = 0; k < tri; ++k) r.push_back(f(p.val(4 + k)));
    return r;
}

// Configuration 35: a mass whose dof count and form follow from its value
// count; stored as the upper triangle row by row.
std::vector<float> Reader::mass_35(const PropertyCard& p) {
    const int n4 = p.n4;
    int n = 0;
    bool lower = false;
    if (n4 == 8 || n4 == 23) {
        n = 6;
        lower = true;
    } else if ((n4 == 3 || n4 == 5) && rnd(p.val(2)) == 0) {
        n = 6;
    } else {
        n = n4 - 2;
    }
    if (n != 3 && n != 6) {
        say_bad_dof(p.material, n);
        return {};
    }
    const int tri = n * (n + 1) / 2;
    std::vector<float> r(static_cast<std::size_t>(2 + tri), 0.0f);
    r[0] = static_cast<float>(p.material);
    r[1] = static_cast<float>(n);
    // Position of (i, j), i <= j, in the upper triangle row by row.
    const auto at = [n](int i, int j) {
        return static_cast<std::size_t>(2 + (i - 1) * n - (i - 1) * (i - 2) / 2 + (j - i));
    };
    if (n4 == 3) {
        r[at(1, 1)] = f(p.val(3));
    } else if (n4 == 5 && n == 6 && !lower) {
        r[at(1, 1)] = f(p.val(3));
        r[at(1, 2)] = f(p.val(4));
        r[at(2, 2)] = f(p.val(5));
    } else if (lower) {
        int k = 3;
        const int rows = n4 == 8 ? 3 : 6;
        for (int i = 1; i <= rows; ++i)
            for (int j = 1; j <= i; ++j) r[at(j, i)] = f(p.val(k++));
    } else if (n4 > n + 2) {
        for (int k = 0; k < std::min(n4 - 2, tri); ++k) r[static_cast<std::size_t>(2 + k)] = f(p.val(3 + k));
    } else {
        for (int i = 1; i <= n; ++i) r[at(i, i)] = f(p.val(2 + i));
    }
    return r;
}

// The elements of property PID get its material, their element type and
// their hinges. A solid, spring, damper or mass property takes the property
// reference away from its elements: a later packet of the number does not
// touch them again.
int Reader::property_fixup(int pid, int material, int shape, int nodes, int& config, bool bar_above_10,
                           std::span<const double> hinges, int transformation) {
    if (pid == 0) return 0;
    const bool clears = bar_above_10 || shape >= 5;
    // The type the property gives depends on the element only through its
    // shape and node count, and the configuration it settles gives the
    // same again: an element like the one before takes its type as it is.
    const ElementTypeRow* last_row = nullptr;
    int last_shape = 0, last_nodes = 0;
    const int st = elems_.each_with_property(pid, [&](const ElementList::Element& el) {
        const int internal = el.internal;
        int nw = 0;
        if (const int ierr = get("GELREF1", internal, got_, nw); ierr != 0) return fail(ierr, "GRES73", "GELREF1");
        std::vector<float>& ref = rewritten_;
        ref.assign(got_.begin(), got_.begin() + std::max(nw, 13));
        const int hinge_option = rnd(ref[10]);
        const std::array<int, 2> hinge_no = {nw > 13 ? rnd(ref[13]) : 0, nw > 14 ? rnd(ref[14]) : 0};
        ref[2] = static_cast<float>(material);
        if ((shape == 2 && bar_above_10) || shape == 5 || shape == 7 || shape == 8) ref[9] = 0.0f;
        // A record the property changes no word of is left as it stands
        // (the same words written again would only be taken back and given
        // anew): the same bits, so a -0 is not taken for the 0 written.
        const bool same = nw >= 13 && std::memcmp(ref.data(), got_.data(), ref.size() * sizeof(float)) == 0;
        if (!same)
            if (const int rst = replace("GELREF1", internal, ref)) return rst;
        const ElementTypeRow* row = last_row != nullptr && el.shape == last_shape && el.nodes == last_nodes
                                        ? last_row
                                        : property_type(pid, shape, nodes, config, el);
        if (row == nullptr) return fail(status::kInconsistent, "PATELB");
        last_row = row;
        last_shape = el.shape;
        last_nodes = el.nodes;
        if (shape < 3) {
            if (const int ierr = get("GELMNT1", internal, got_, nw); ierr != 0) return fail(ierr, "GRES73", "GELMNT1");
            if (row->type != rnd(got_[3])) {
                if (first_line("Different element type on element record and property record", 1)) {
                    MSGPUT("for element $$$$$$$ property $$$$$$$$");
                    MSGFIN(el.external);
                    MSGFIN(pid);
                    MSGUSE(1);
                }
                got_[3] = static_cast<float>(row->type);
                if (const int rst =
                        replace("GELMNT1", internal, std::span<const float>(got_.data(), static_cast<std::size_t>(nw))))
                    return rst;
            }
        }
        if (!hinges.empty()) {
            if (hinge_option == -1) {
                for (int end = 0; end < 2; ++end) {
                    if (hinge_no[static_cast<std::size_t>(end)] == 0) continue;
                    const auto hv = hinges.subspan(static_cast<std::size_t>(7 * end), 7);
                    std::array<float, 11> b{11, static_cast<float>(hinge_no[static_cast<std::size_t>(end)]), f(hv[0]),
                                            0, 0};
                    for (int k = 1; k < 7; ++k) b[static_cast<std::size_t>(4 + k)] = f(hv[static_cast<std::size_t>(k)]);
                    if (const int rst = replace("BELFIX", hinge_no[static_cast<std::size_t>(end)], b)) return rst;
                }
            } else {
                // Without pin flags the bar has no hinge for the stiffness.
                account().left_out(AccountKind::kProperties, "hinge stiffnesses",
                                   kNoHinge, 1, Harm::kHarmless);
                if (first_line("Hinghe stiffness data neglected for element $$$$$$$$", 1)) {
                    MSGFIN(el.external);
                    MSGPUT("with section $$$$$$$$ since pin flags on element not set");
                    MSGFIN(pid);
                    MSGUSE(1);
                }
            }
        }
        if (transformation > 0 && shape >= 5) {
            if (const int pst = put("MTRSOL", {static_cast<float>(internal), static_cast<float>(transformation)}))
                return pst;
            material_transformations_.add(internal, transformation);
        }
        return 0;
    });
    if (st != 0) return st;
    if (clears) elems_.clear_property(pid);
    return 0;
}

// The elements that name a property the file gives them no records of: a
// property of no packet (the element's reference names nothing: written as
// none, harmless by the written list), or of a packet left out (counted
// with it, lost). The field may be empty: their GELREF1 names no section or
// thickness then.
int Reader::references_not_given() {
    if (elems_.every_property_given()) return 0;
    std::vector<float> ref;
    std::array<long long, 2> property{};  // of no packet, of a packet left out
    const int st = elems_.each([&](const ElementList::Element& el) {
        if (el.pid == 0 || elems_.given(el.pid)) return 0;
        int nw = 0;
        if (const int ierr = get("GELREF1", el.internal, got_, nw); ierr != 0) return fail(ierr, "GRES73", "GELREF1");
        if (nw < 10 || rnd(got_[9]) != el.pid) return 0;
        ref.assign(got_.begin(), got_.begin() + nw);
        ref[9] = 0.0f;
        ++property[elems_.met(el.pid) ? 1 : 0];
        return replace("GELREF1", el.internal, ref);
    });
    if (st != 0) return st;
    constexpr std::string_view kLabel = "property references";
    if (property[0] + property[1] > 0) account().read(AccountKind::kElements, kLabel, property[0] + property[1]);
    account().left_out(AccountKind::kElements, kLabel, kNoPropertyPacket, property[0], Harm::kHarmless);
    account().left_out(AccountKind::kElements, kLabel, "names a property left out: counted with it", property[1],
                       Harm::kLost);
    return 0;
}

// The element type a property of SHAPE, NODES and CONFIG gives element EL:
// from the property's node count, and, when no type has that (a count of 0,
// or one that is not the element's), from the element's own, said once per
// property. The configuration falls back to 1 as the element's did. nullptr
// (said) when neither fits, or when the property is of another kind of
// element than the element (a bar's given to a shell, a shell's to a
// solid ...): the type would turn the element into another, or the
// element would take a thickness or section it cannot have.
const ElementTypeRow* Reader::property_type(int pid, int shape, int nodes, int& config,
                                            const ElementList::Element& el) {
    if (!property_fits(pid, shape, el)) return nullptr;
    const ElementTypeRow* row = PATELB(shape, nodes, config);
    if (row == nullptr) {
        int one = 1;
        if ((row = PATELB(shape, nodes, one)) != nullptr) config = 1;
    }
    if (row != nullptr) return row;
    int own = config;
    row = PATELB(shape, el.nodes, own);
    if (row == nullptr) {
        own = 1;
        row = PATELB(shape, el.nodes, own);
    }
    if (row != nullptr) {
        if (own_node_count_said_.insert(pid).second) {
            MSGPUT("Property $$$$$$$$ gives $$$$$$$$ nodes, which no KARVO element of its");
            MSGFIN(pid);
            MSGFIN(nodes);
            MSGPUT("shape has: its elements keep the node count of their own cards");
            MSGUSE(1);
        }
        return row;
    }
    MSGPUT("No corresponding KARVO element found");
    MSGPUT("for property number $$$$$$$$ with PATRAN");
    MSGFIN(pid);
    MSGPUT("SHAPE/NODES/CONFIG as $$$$$/$$/$$ ");
    MSGFTX(shape_name(shape));
    MSGFIN(nodes);
    MSGFIN(config);
    MSGPUT("for element number $$$$$$$$ of $$ nodes");
    MSGFIN(el.external);
    MSGFIN(el.nodes);
    MSGUSE(2);
    return nullptr;
}

// ---- multi-point constraints ---------------------------------------------------------------

namespace {
constexpr std::array<std::string_view, 5> kBoundaryNames = {"FREE", "FIXED", "PRESCRIBED", "LINEAR-DEPENDENT", "SUPER"};
}

// The card 2.. of a constraint packet: the dependent node and dof, then the NT terms.
int Reader::mpc_dependency(int& dep, int& ddof, std::vector<MpcTerm>& terms) {
    const int nt = h_.n(1), ndt = h_.n(2);
    if (nt < 0 || nt > kMaxMpcTerms) {
        // Fields as wide as any count of the header: a wrong count is shown,
        // never stars.
        MSGPUT("Too many dependencies. NT = $$$$$$$$$$, is greater than Max. = $$$");
        MSGFIN(nt);
        MSGFIN(kMaxMpcTerms);
        MSGATX(0, ".");
        MSGUSE(1);
        return fail(status::kReadError, "PATK14");
    }
    if (ndt != 0) {
        MSGPUT("Cannot translate implicit dependencies. NDT = $$$$$$$$$$, must be 0.");
        MSGFIN(ndt);
        MSGUSE(1);
        return fail(status::kReadError, "PATK14");
    }
    if (h_.kc() != 2 + (nt + 1) / 2) {
        MSGPUT("KC = $$$$$$$$$$, does not equal 2+(NT+1)/2, NT = $$$$$$$$$$");
        MSGFIN(h_.kc());
        MSGFIN(nt);
        MSGATX(0, ".");
        MSGUSE(1);
        return fail(status::kReadError, "PATK14");
    }
    if (const int st = need_cards(2)) return fail(st, "PATK14");
    next_card_ = 1;  // the three texts of card 1 are not used
    const std::string& c2 = card();
    double c0 = 0;
    if (!layout::read_int(layout::field(c2, 0, 8), dep) || !layout::read_int(layout::field(c2, 8, 8), ddof) ||
        !layout::read_single(layout::field(c2, 16, 16), c0))
        return fail(status::kReadError, "PATK14");
    if (c0 != 0.0) {
        MSGPUT("Constant term is forced to 0.0. Old value : C0 = $$$$G$$$");
        MSGFRE(c0);
        MSGUSE(1);
        account().read_left_out(AccountKind::kCards, "constraint constant terms",
                                "a constraint's constant term is not translated (taken as 0)");
    }
    for (int t = 0; t < nt; ++t) {
        if (t % 2 == 0)
            if (const int st = need_cards(1)) return fail(st, "PATK14");
        const std::string& c = cards_[static_cast<std::size_t>(next_card_ - (t % 2 == 0 ? 0 : 1))];
        if (t % 2 == 0) ++next_card_;
        const int at = (t % 2) * 32;
        MpcTerm term{};
        if (!layout::read_int(layout::field(c, at, 8), term.node) ||
            !layout::read_int(layout::field(c, at + 8, 8), term.dof) ||
            !layout::read_single(layout::field(c, at + 16, 16), term.coeff))
            return fail(status::kReadError, "PATK14");
        terms.push_back(term);
    }
    return 0;
}

// The boundary codes of a node: BNBCD got and checked.
int Reader::mpc_node_codes(int external, int& internal, std::vector<float>& bc, int& nw) {
    internal = nodes_.find(external);
    if (internal == 0) {
        MSGPUT("External node number $$$$$$$$ not found");
        MSGFIN(external);
        MSGUSE(2);
        return fail(status::kInconsistent, "BFINDN");
    }
    bc.assign(16, 0.0f);
    if (const int ierr = get("BNBCD", internal, bc, nw); ierr != 0) return fail(ierr, "GRES73", "BNBCD");
    return 0;
}

namespace {
bool mpc_bad_dof(int external, int dof, int ndf) {
    if (dof >= 1 && dof <= ndf) return false;
    MSGPUT("Node $$$$$$$$ dof $$ is not one of its $$ degrees of freedom");
    MSGFIN(external);
    MSGFIN(dof);
    MSGFIN(ndf);
    MSGUSE(2);
    return true;
}
}  // namespace

// One independent term: its boundary code checked (or forced into SUPER) and its coefficient stored.
int Reader::mpc_independent(int dep, int ddof, int din, const MpcTerm& t) {
    int iin = 0, inw = 0;
    std::vector<float> ibc;
    if (const int st = mpc_node_codes(t.node, iin, ibc, inw)) return st;
    if (mpc_bad_dof(t.node, t.dof, rnd(ibc[2]))) return fail(status::kInconsistent, "PATK14");
    const int icode = rnd(ibc[static_cast<std::size_t>(2 + t.dof)]);
    if (icode == 2 || icode == 3 || icode < 0 || icode > 4) {
        MSGPUT("Indepedent node $$$$$$$$ dof $$ already $$$$$$$$$$$$$$$$,");
        MSGFIN(t.node);
        MSGFIN(t.dof);
        MSGFTX(icode >= 0 && icode <= 4 ? kBoundaryNames[static_cast<std::size_t>(icode)]
                                        : std::string_view("UNKNOWN"));
        MSGPUT("linear dependency specification neglected.");
        MSGUSE(2);
        account().left_out(AccountKind::kCards, "constraint terms",
                           "its independent degree of freedom is prescribed or dependent");
        return 0;
    }
    if (icode == 0 || icode == 1) {
        MSGPUT("Indepedent node $$$$$$$$ dof $$ already $$$$$$$$$$$$$$$$,");
        MSGFIN(t.node);
        MSGFIN(t.dof);
        MSGFTX(kBoundaryNames[static_cast<std::size_t>(icode)]);
        MSGPUT("but is now forced into SUPER.");
        MSGUSE(1);
        ibc[static_cast<std::size_t>(2 + t.dof)] = 4.0f;
        if (const int st = replace("BNBCD", iin, std::span<const float>(ibc.data(), static_cast<std::size_t>(inw))))
            return st;
    }
    auto& entry = mpc_[{din, iin}];
    float& c = entry.second[static_cast<std::size_t>(6 * (t.dof - 1) + ddof - 1)];
    if (c != 0.0f) {
        MSGPUT("Linear dependency between dependent node $$$$$$ dof $");
        MSGFIN(dep);
        MSGFIN(ddof);
        MSGPUT("and independent node $$$$$$$ dof $, is previously defined.");
        MSGFIN(t.node);
        MSGFIN(t.dof);
        MSGPUT("Old Coeff.= $$$$G$$$, replaced with Coeff.= $$$$$G$$$");
        MSGFRE(c);
        MSGFRE(t.coeff);
        MSGUSE(1);
        account().left_out(AccountKind::kCards, "constraint terms", kLaterCoefficient, 1,
                           Harm::kHarmless);
    }
    c = f(t.coeff);
    if (c == 0.0f)
        account().nothing_to_carry(AccountKind::kCards, "constraint terms", "a coefficient of 0");
    ++entry.first;
    MSGPUT("Dep node = $$$$ dof $, Indep node =$$$$ dof $, NDEP = $$$");
    MSGFIN(din);
    MSGFIN(ddof);
    MSGFIN(iin);
    MSGFIN(t.dof);
    MSGFIN(entry.first);
    MSGUSE(0);
    return 0;
}

int Reader::packet_mpc() {
    if (const int st = nodes_ready()) return st;
    open_packet();
    int dep = 0, ddof = 0;
    std::vector<MpcTerm> terms;
    if (const int st = mpc_dependency(dep, ddof, terms)) return st;
    account().read(AccountKind::kCards, "constraint terms", static_cast<long long>(terms.size()));
    int din = 0, nw = 0;
    std::vector<float> bc;
    if (const int st = mpc_node_codes(dep, din, bc, nw)) return st;
    const int dndf = rnd(bc[2]);
    if (mpc_bad_dof(dep, ddof, dndf)) return fail(status::kInconsistent, "PATK14");
    const int dcode = rnd(bc[static_cast<std::size_t>(2 + ddof)]);
    if (dcode != 0) {
        MSGPUT("Node $$$$$$$$ dof $$ already $$$$$$$$$$$$$$$$,");
        MSGFIN(dep);
        MSGFIN(ddof);
        MSGFTX(dcode >= 0 && dcode <= 4 ? kBoundaryNames[static_cast<std::size_t>(dcode)]
                                        : std::string_view("UNKNOWN"));
        MSGPUT("linear dependency specification neglected.");
        MSGUSE(2);
        account().left_out(AccountKind::kCards, "constraint terms",
                           "their dependent degree of freedom is constrained already",
                           static_cast<long long>(terms.size()));
        return 0;
    }
    bc[static_cast<std::size_t>(2 + ddof)] = 3.0f;
    if (const int st = replace("BNBCD", din, std::span<const float>(bc.data(), static_cast<std::size_t>(nw))))
        return st;
    for (const MpcTerm& t : terms)
        if (const int st = mpc_independent(dep, ddof, din, t)) return st;
    return 0;
}

int Reader::linear_dependencies() {
    for (const auto& [pair, entry] : mpc_) {
        std::vector<float> r = {static_cast<float>(pair.first), static_cast<float>(pair.second), 0, 0};
        int ndep = 0, nterms = 0;
        for (int d = 1; d <= 6; ++d) {
            bool any = false;
            for (int j = 1; j <= 6; ++j) {
                const float c = entry.second[static_cast<std::size_t>(6 * (j - 1) + d - 1)];
                if (c == 0.0f) continue;
                any = true;
                ++nterms;
                r.insert(r.end(), {static_cast<float>(d), static_cast<float>(j), c, 0.0f});
            }
            if (any) ++ndep;
        }
        r[2] = static_cast<float>(ndep);
        r[3] = static_cast<float>(nterms);
        if (nterms > 0)
            if (const int st = put("BLDEP", r)) return st;
        account().carried(AccountKind::kCards, "constraint terms", nterms);
    }
    return 0;
}

// ---- named components ----------------------------------------------------------------------

int Reader::packet_component() {
    if (const int st = nodes_ready()) return st;
    if (const int st = elements_ready()) return st;
    open_packet();
    const int number = h_.id();
    account().read(AccountKind::kSets, "");
    if (const int st = need_cards(1)) return fail(st, "PATK21");
    if (layout::cut_in(cards_[0])) return fail(status::kReadError, "PATK21");
    std::string name = upper(layout::text(std::string_view(card()).substr(0, 72)));
    std::replace(name.begin(), name.end(), '.', '_');
    while (!name.empty() && name.back() == ' ') name.pop_back();
    say_text(name);
    MSGUSE(0);
    if (s_.print_unit > 0) {
        (void)recio::write_line(s_.print_unit, " " + name);
        (void)recio::write_line(s_.print_unit, "");
    }
    std::vector<float> members;
    int kind = 1;  // 1 nodes, 2 elements
    int index = 0, geometry = 0;
    long long read_members = 0, kept_members = 0;  // every entity of the list; those stored
    const auto flush = [&]() {
        if (members.empty()) return 0;
        std::vector<float> r = {static_cast<float>(number), static_cast<float>(++index), static_cast<float>(kind), 0};
        r.insert(r.end(), members.begin(), members.end());
        members.clear();
        return put("GSETMEMB", r);
    };
    // IV integers, two an entity, five entities a card; a list longer than
    // its KC - 1 cards hold is not read as shorter.
    int remaining = std::max(h_.iv(), 0) / 2;
    while (remaining > 0) {
        if (const int st = need_cards(1)) return fail(st, "PATK21");
        std::array<int, 10> pairs{};
        if (!layout::read_ints(card(), 0, pairs)) return fail(status::kReadError, "PATK21");
        for (int p = 0; p < 5 && remaining > 0; ++p, --remaining) {
            const int type = pairs[static_cast<std::size_t>(2 * p)];
            const int id = pairs[static_cast<std::size_t>(2 * p + 1)];
            if (type == 0) break;
            ++read_members;
            if (type < 5) {
                if (kind == 2 && type != 4) return fail(status::kUnknownPacket, "PATK21");
                account().left_out(AccountKind::kSets, kSetMembers, kGeometryOnly, 1, Harm::kHarmless);
                ++geometry;
                continue;
            }
            const int want = type == 5 ? 1 : 2;
            if (want != kind) {
                if (const int st = flush()) return st;
                kind = want;
            }
            const int internal = want == 1 ? nodes_.find(id) : elements_.find(id);
            if (internal == 0 && want == 2 && elements_.left_out(id)) {
                say_left_out(id, 21);
                account().left_out(AccountKind::kSets, kSetMembers, kMemberOfElementLeftOut, 1, Harm::kHarmless);
                continue;
            }
            if (internal == 0) {
                MSGPUT(want == 1 ? "External node number $$$$$$$$ not found"
                                 : "External element number $$$$$$$$ not found");
                MSGFIN(id);
                MSGUSE(2);
                return fail(status::kInconsistent, "BFINDN");
            }
            members.push_back(static_cast<float>(internal));
            ++kept_members;
        }
        if (members.size() + 4 >= 1000)
            if (const int st = flush()) return st;
    }
    if (const int st = flush()) return st;
    account().read(AccountKind::kSets, kSetMembers, read_members);
    account().carried(AccountKind::kSets, kSetMembers, kept_members);
    // A component whose members the model does not hold has no member
    // record, and no name either: its members are counted each where they
    // are, and the set is not carried (a name of a set of nothing would be
    // a set the account does not hold).
    if (index > 0) {
        const std::array<FixedText, 1> line = {FixedText(72, name)};
        if (const int st = put_text("TDSETNAM", number, name.substr(0, 16), line)) return st;
        account().carried(AccountKind::kSets, "");
    } else if (h_.iv() <= 0)
        account().nothing_to_carry(AccountKind::kSets, "", "a named component without members");
    else
        account().left_out(AccountKind::kSets, "", geometry > 0 ? kGeometryOnly : kMemberOfElementLeftOut, 1,
                           Harm::kHarmless);
    return 0;
}

// ---- node loads and temperatures -------------------------------------------------------------

int Reader::load_case_check() { return load_case_in_range(h_.iv()) ? 0 : fail(status::kInconsistent, "PATKAR"); }

// Whether one of ENTRIES of the load-case mapping is a TEMPERATURE load
// case: a temperature its other uses do not take is carried all the same.
bool Reader::temperature_in(std::span<const int> entries) const {
    return std::any_of(entries.begin(), entries.end(), [&](int e) {
        return s_.mapping.entry[static_cast<std::size_t>(e)].interpretation == interp::kTemperature;
    });
}

// The entries of the load-case mapping that a packet of PATRAN load case
// LC is applied for, in chain order.
std::vector<int> Reader::chain(int lc) const {
    std::vector<int> out;
    for (int e = lc; e >= 1 && e <= kMappingEntries && out.size() < static_cast<std::size_t>(kMappingEntries);
         e = s_.mapping.entry[static_cast<std::size_t>(e)].next)
        out.push_back(e);
    return out;
}

// The table of load group NAME, made once: (largest KARVO load case of the
// mapping, SECOND).
int Reader::make_table(std::string_view name, int second, int highest_case) {
    if (!tables_.insert(std::string(name)).second) return 0;
    int highest = std::max(highest_case, 1);
    for (int e = 1; e <= kMappingEntries && highest_case == 0; ++e)
        if (s_.mapping.entry[static_cast<std::size_t>(e)].interpretation != interp::kOmitted)
            highest = std::max(highest, s_.mapping.entry[static_cast<std::size_t>(e)].karvo_case);
    const std::array<int, 2> itab = {highest, std::max(second, 1)};
    const int st = PTAB73(name, itab, 0);
    return st >= 0 ? 0 : fail(st, "PTAB73", name);
}

// Card 1 of a node force or displacement packet: the frame, the six dof flags and the values set.
int Reader::node_load_card(int& frame, std::array<int, 6>& flags, std::array<double, 6>& values) {
    if (const int st = need_cards(1)) return fail(st, "PATK07");
    const std::string& c1 = card();
    bool ok = layout::read_int(layout::field(c1, 0, 8), frame);
    for (int k = 0; k < 6; ++k)
        ok = layout::read_int(layout::field(c1, 8 + k, 1), flags[static_cast<std::size_t>(k)]) && ok;
    if (!ok) return fail(status::kReadError, "PATK07");
    const int nset = static_cast<int>(std::count_if(flags.begin(), flags.end(), [](int v) { return v != 0; }));
    return take_reals(std::span<double>(values.data(), static_cast<std::size_t>(nset)));
}

// A prescribed displacement: the node's dofs set become prescribed in BNBCD; a SUPER dof drops the load.
int Reader::prescribe_displacement(int external, int internal, int d, const std::array<int, 6>& flags, bool& super) {
    std::vector<float> bc(16, 0.0f);
    int bnw = 0;
    if (const int ierr = get("BNBCD", internal, bc, bnw); ierr != 0) return fail(ierr, "GRES73", "BNBCD");
    for (int j = 1; j <= std::min(d, bnw - 3); ++j) {
        if (flags[static_cast<std::size_t>(j - 1)] == 0) continue;
        float& code = bc[static_cast<std::size_t>(2 + j)];
        if (rnd(code) == 0 || rnd(code) == 1) {
            const int sev = rnd(code) == 0 ? 1 : 0;
            if (first_line(rnd(code) == 0 ? "Node $$$$$$$$ dof $$ is specified as FREE, but changed into"
                                          : "Node $$$$$$$$ dof $$ is specified as FIXED, but changed into",
                           sev)) {
                MSGFIN(external);
                MSGFIN(j);
                MSGPUT("fixed at prescribed displacement.");
                MSGUSE(sev);
            }
            code = 2.0f;
        } else if (rnd(code) == 4) {
            if (first_line("Node $$$$$$$$ dof $$ is SUPER,", 2)) {
                MSGFIN(external);
                MSGFIN(j);
                MSGPUT("prescribed DISPLACEMENT on first level neglected.");
                MSGUSE(2);
            }
            super = true;
            break;
        }
    }
    if (super) return 0;
    return replace("BNBCD", internal, std::span<const float>(bc.data(), static_cast<std::size_t>(bnw)));
}

// A displacement given in frame FRAME on a node whose dofs are in frame T
// (0: the global axes). Where each three dofs it sets are whole (all three
// of the translations, of the rotations) and both frames are known, the
// vectors are turned into the node's frame and nothing is lost. Otherwise
// the values are taken as in the node's frame: said, and counted as left
// out, since they no longer point where the file had them.
int Reader::displacement_to_node_frame(int external, int frame, int t, const std::array<float, 3>& p, int d,
                                       const std::array<int, 6>& flags, std::array<float, 6>& v) {
    bool whole = true;
    for (int at = 0; at < d; at += 3) {
        int set = 0;
        for (int j = at; j < std::min(at + 3, d); ++j) set += flags[static_cast<std::size_t>(j)] != 0 ? 1 : 0;
        whole = whole && (set == 0 || set == 3);
    }
    const auto known = [&](int fr) { return fr == 0 || frames_.count(fr) != 0; };
    if (whole && known(frame) && known(t)) {
        std::array<float, 9> from = {1, 0, 0, 0, 1, 0, 0, 0, 1}, to = from;
        if (frame != 0)
            if (const int st = frame_axes(frame, p, from)) return st;
        if (t != 0)
            if (const int st = frame_axes(t, p, to)) return st;
        for (std::size_t at = 0; at + 3 <= static_cast<std::size_t>(d); at += 3) {
            std::array<float, 3> g{};
            for (std::size_t i = 0; i < 3; ++i)
                g[i] = from[i] * v[at] + from[3 + i] * v[at + 1] + from[6 + i] * v[at + 2];
            for (std::size_t k = 0; k < 3; ++k)
                v[at + k] = to[3 * k] * g[0] + to[3 * k + 1] * g[1] + to[3 * k + 2] * g[2];
        }
        return 0;
    }
    if (first_line("DISPLACEMENT is specified with transformation $$$$$$$$", 2)) {
        MSGFIN(frame);
        MSGPUT("which is different from the NODE transformation $$$$$$$$");
        MSGFIN(t);
        MSGPUT("for node number $$$$$$$$ loadcase $$$$$$$$");
        MSGFIN(external);
        MSGFIN(h_.iv());
        MSGPUT("DISPLACEMENT is assumed to be in the NODE transformation");
        MSGUSE(2);
    }
    account().left_out(AccountKind::kLoads, std::string(kNodeDisplacements) + ", frames",
                       "given in another frame than the node's, on only some of three dofs: taken as in the node's");
    return 0;
}

// A force given in a frame turned to the global axes at the node's point.
int Reader::turn_node_force(int frame, const std::array<float, 3>& p, int d, std::array<float, 6>& v) {
    std::array<float, 9> axes{};
    if (frames_.count(frame) == 0) {
        MSGPUT("Transformation number $$$$$$ does not exist");
        MSGFIN(frame);
        MSGUSE(2);
        account().left_out(AccountKind::kLoads, std::string(kNodeForces) + ", frames",
                           "given in a frame the file does not define: taken as global");
    } else if (const int st = frame_axes(frame, p, axes)) {
        return st;
    } else {
        const auto turn = [&](std::size_t at) {
            std::array<float, 3> r{};
            for (std::size_t i = 0; i < 3; ++i)
                r[i] = axes[i] * v[at] + axes[3 + i] * v[at + 1] + axes[6 + i] * v[at + 2];
            for (std::size_t i = 0; i < 3; ++i) v[at + i] = r[i];
        };
        // Only the components the node has are turned.
        if (d >= 3) turn(0);
        if (d == 6) turn(3);
    }
    return 0;
}

int Reader::packet_node_load() {
    if (const int st = nodes_ready()) return st;
    if (const int st = load_case_check()) return st;
    open_packet();
    const bool force = h_.it() == 7;
    const std::string_view name = force ? "BNLOAD" : "BNDISPL";
    int frame = 0;
    std::array<int, 6> flags{};
    std::array<double, 6> values{};
    if (const int st = node_load_card(frame, flags, values)) return st;
    const int external = h_.id();
    const std::string_view label = force ? kNodeForces : kNodeDisplacements;
    const std::vector<int> entries = chain(h_.iv());
    account().read(AccountKind::kLoads, label, static_cast<long long>(entries.size()));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const int e = entries[k];
        const LoadCaseEntry& x = s_.mapping.entry[static_cast<std::size_t>(e)];
        ++load_counts_[static_cast<std::size_t>(e)][force ? 3 : 4];
        if (x.interpretation == interp::kOmitted) {
            account().left_out(AccountKind::kLoads, label, kOmittedCase, 1, Harm::kHarmless);
            continue;
        }
        if (const int st = make_table(name, nodes_.count())) return st;
        const int internal = nodes_.find(external);
        if (internal == 0) {
            MSGPUT("External node number $$$$$$$$ not found");
            MSGFIN(external);
            MSGUSE(2);
            return fail(status::kInconsistent, "BFINDN");
        }
        int nw = 0;
        if (const int ierr = get("GNODE", internal, got_, nw); ierr != 0) return fail(ierr, "GRES73", "GNODE");
        const int d = std::clamp(rnd(got_[3]), 0, 6);
        if (const int ierr = get("GCOORD", internal, got_, nw); ierr != 0) return fail(ierr, "GRES73", "GCOORD");
        const std::array<float, 3> p = {got_[2], got_[3], got_[4]};
        int t = 0;
        if (get("BNDOF", internal, got_, nw) == 0) t = rnd(got_[2]);
        if (!force) {
            bool super = false;
            if (const int st = prescribe_displacement(external, internal, d, flags, super)) return st;
            if (super) {
                // The packet is dropped, for this entry and the rest of its chain.
                account().left_out(AccountKind::kLoads, label,
                                   "a prescribed displacement on a SUPER degree of freedom (first level)",
                                   static_cast<long long>(entries.size() - k));
                return 0;
            }
        }
        std::array<float, 6> v{};
        int next = 0;
        for (int j = 0; j < 6; ++j)
            if (flags[static_cast<std::size_t>(j)] != 0)
                v[static_cast<std::size_t>(j)] = f(values[static_cast<std::size_t>(next++)]);
        if (std::any_of(v.begin() + d, v.end(), [](float c) { return c != 0.0f; })) {
            if (first_line("Node $$$$$$$$ has $ degrees of freedom: components of its load beyond them are left out",
                           1)) {
                MSGFIN(external);
                MSGFIN(d);
                MSGUSE(1);
            }
            account().left_out(AccountKind::kLoads, std::string(label) + ", components",
                               "on degrees of freedom the node does not have");
        }
        if (force && frame > 0)
            if (const int st = turn_node_force(frame, p, d, v)) return st;
        if (!force && frame != t)
            if (const int st = displacement_to_node_frame(external, frame, t, p, d, flags, v)) return st;
        std::vector<float> r = {
            static_cast<float>(x.karvo_case), 1, 0, 0, static_cast<float>(internal), static_cast<float>(d)};
        for (int j = 0; j < d; ++j) r.push_back(v[static_cast<std::size_t>(j)]);
        if (const int st = put(name, r)) return st;
        account().carried(AccountKind::kLoads, label);
        if (s_.print_unit > 0) list_node_load(external, x.karvo_case, frame, t, d, v);
    }
    return 0;
}

// The listing of one node force or displacement: the node, the load cases,
// the frame it was given in and the node's own, then its components.
void Reader::list_node_load(int external, int karvo_case, int frame, int node_frame, int d,
                            const std::array<float, 6>& v) {
    const bool force = h_.it() == 7;
    if (listed_.insert(h_.it()).second)
        (void)recio::write_line(s_.print_unit, "\n  NODE-NO  KARVO-LC PATRAN-LC  TYPE ");
    char line[120];
    std::snprintf(line, sizeof line, " %8d  %8d  %8d  %-5s  %-9s %8d %8d", external, karvo_case, h_.iv(),
                  force ? "FORCE" : "DISP",
                  frame == 0  ? "GLOBAL"
                  : frame > 0 ? "TRANSFORM"
                              : "?????",
                  frame, node_frame);
    (void)recio::write_line(s_.print_unit, line);
    for (int from = 0; from < d; from += 3) {
        std::string l = from == 0 ? "           F1-F3 =" : "           F4-F6 =";
        for (int j = from; j < from + 3; ++j) l += e12(j < d ? v[static_cast<std::size_t>(j)] : 0.0f);
        (void)recio::write_line(s_.print_unit, l);
    }
}

int Reader::packet_node_temperature() {
    if (const int st = nodes_ready()) return st;
    open_packet();
    std::array<double, 1> t{};
    if (const int st = take_reals(t)) return st;
    if (const int st = load_case_check()) return st;
    const int external = h_.id();
    const std::vector<int> entries = chain(h_.iv());
    const bool taken = temperature_in(entries);
    account().read(AccountKind::kCards, kNodeTemperatures, static_cast<long long>(entries.size()));
    for (const int e : entries) {
        const LoadCaseEntry& x = s_.mapping.entry[static_cast<std::size_t>(e)];
        if (x.interpretation != interp::kTemperature) {
            ++load_counts_[static_cast<std::size_t>(e)][5];
            if (x.interpretation == interp::kOmitted)
                account().left_out(AccountKind::kCards, kNodeTemperatures, kOmittedCase, 1, Harm::kHarmless);
            else if (taken)
                account().nothing_to_carry(AccountKind::kCards, kNodeTemperatures, kOtherUseTakesIt);
            else
                account().left_out(AccountKind::kCards, kNodeTemperatures, kNotTemperature);
            continue;
        }
        const int internal = nodes_.find(external);
        if (internal == 0) {
            MSGPUT("External node number $$$$$$$$ not found");
            MSGFIN(external);
            MSGUSE(2);
            return fail(status::kInconsistent, "BFINDN");
        }
        // Given again for the node and load case: the later one is used.
        if (!keep_node_temperature(internal, e, f(t[0])))
            account().left_out(AccountKind::kCards, kNodeTemperatures,
                               kLaterTemperature, 1, Harm::kHarmless);
        ++node_temperature_packets_;
        if (s_.print_unit > 0) list_temperature(external, x.karvo_case, false, f(t[0]));
    }
    return 0;
}

int Reader::packet_element_temperature() {
    if (const int st = elements_ready()) return st;
    open_packet();
    std::array<double, 1> t{};
    if (const int st = take_reals(t)) return st;
    if (const int st = load_case_check()) return st;
    const int external = h_.id();
    const std::vector<int> entries = chain(h_.iv());
    const bool taken = temperature_in(entries);
    account().read(AccountKind::kLoads, kElementTemperatures, static_cast<long long>(entries.size()));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const int e = entries[k];
        const LoadCaseEntry& x = s_.mapping.entry[static_cast<std::size_t>(e)];
        ++load_counts_[static_cast<std::size_t>(e)][5];
        if (x.interpretation == interp::kOmitted) {
            account().left_out(AccountKind::kLoads, kElementTemperatures, kOmittedCase, 1, Harm::kHarmless);
            continue;
        }
        if (x.interpretation != interp::kTemperature && taken) {
            account().nothing_to_carry(AccountKind::kLoads, kElementTemperatures, kOtherUseTakesIt);
            continue;
        }
        if (x.interpretation != interp::kTemperature) {
            if (first_line("Element temperature loads neglected for loadcase $$$$$$", 1)) {
                MSGFIN(h_.iv());
                MSGPUT("It must be defined as a temperature loadcase to be processed");
                MSGUSE(1);
            }
            account().left_out(AccountKind::kLoads, kElementTemperatures, kNotTemperature);
            continue;
        }
        if (const int st = make_table("BEISTE", elements_.count())) return st;
        const int internal = elements_.find(external);
        if (internal == 0 && elements_.left_out(external)) {
            say_left_out(external, 11);
            account().left_out(AccountKind::kLoads, kElementTemperatures, kOnElementLeftOut,
                               static_cast<long long>(entries.size() - k));
            return 0;
        }
        if (internal == 0) {
            MSGPUT("External element number $$$$$$$$ not found");
            MSGFIN(external);
            MSGUSE(2);
            return fail(status::kInconsistent, "BFINDN");
        }
        // The element's type now (a property packet may have changed it);
        // every type the reader stores has its row in the type table.
        int nw = 0;
        if (const int ierr = get("GELMNT1", internal, got_, nw); ierr != 0) return fail(ierr, "GRES73", "GELMNT1");
        const ElementTypeRow* row = ELBPAT(rnd(got_[3]));
        const int n = row != nullptr ? row->nodes : nw - 4;
        if (const int st = put("BEISTE", {static_cast<float>(x.karvo_case), 1, 0, 1, static_cast<float>(internal),
                                          static_cast<float>(n), 0, f(t[0])}))
            return st;
        account().carried(AccountKind::kLoads, kElementTemperatures);
        ++element_temperature_packets_;
        if (s_.print_unit > 0) list_temperature(external, x.karvo_case, true, f(t[0]));
    }
    return 0;
}

// The listing of one node (packet 10) or element (packet 11) temperature.
void Reader::list_temperature(int external, int karvo_case, bool element, float t) {
    if (listed_.insert(h_.it()).second)
        (void)recio::write_line(s_.print_unit, element ? "\n  ELEM-NO  KARVO-LC PATRAN-LC  TYPE "
                                                       : "\n  NODE-NO  KARVO-LC PATRAN-LC  TYPE ");
    char line[120];
    std::snprintf(line, sizeof line, " %8d  %8d  %8d  %s", external, karvo_case, h_.iv(),
                  element ? "TEMPERATURE =" : "TEMP = ");
    (void)recio::write_line(s_.print_unit, line + e12(t));
}

bool Reader::keep_node_temperature(int node, int e, float t) {
    if (static_cast<std::size_t>(node) >= node_temperatures_.size())
        node_temperatures_.resize(std::max(static_cast<std::size_t>(node) + 1,
                                           static_cast<std::size_t>(std::max(nodes_.count(), 0)) + 1));
    auto& v = node_temperatures_[static_cast<std::size_t>(node)];
    // A file gives its load cases one after the other: the entry is most
    // often the node's last.
    if (v.empty() || v.back().entry < e) {
        v.push_back({e, t, false});
        ++node_temperature_count_;
        return true;
    }
    if (NodeTemperature* held = node_temperature(node, e)) {
        held->t = t;
        return false;
    }
    const auto at =
        std::lower_bound(v.begin(), v.end(), e, [](const NodeTemperature& x, int want) { return x.entry < want; });
    v.insert(at, {e, t, false});
    ++node_temperature_count_;
    return true;
}

// Node temperatures become one BEISTE per element and temperature load
// case, with the temperatures in element node order (0 for a node without),
// the load cases in the order of their mapping entries. An element's load
// cases are those its nodes have temperatures in.
int Reader::element_temperatures() {
    MSGPUT(" ");
    MSGPUT("Processing $$$$$$$$ node temperature loads");
    MSGFIN(node_temperature_packets_);
    MSGUSE(0);
    const int print = s_.print_unit;
    if (print > 0) (void)recio::write_line(print, "\n  ELEM-NO  KARVO-LC PATRAN-LC  NODE       TEMPERATURE");
    int created = 0;
    if (node_temperature_count_ == 0) {
        if (print > 0) (void)recio::write_line(print, " NO NODE TEMPERATURES HAVE BEEN DEFINED");
    } else {
        // The table goes as far as the load cases the node temperatures are
        // in, not every load case selected (ALL TEMPERATURE selects a
        // thousand): its walks follow the temperatures given.
        int highest = 0;
        for (const auto& held : node_temperatures_)
            for (const NodeTemperature& x : held)
                highest = std::max(highest, s_.mapping.entry[static_cast<std::size_t>(x.entry)].karvo_case);
        if (const int st = make_table("BEISTE", elements_.count(), highest)) return st;
        std::vector<int> entries;
        const int walked = elems_.each([&](const ElementList::Element& el) {
            if (el.bar && el.config >= 10) return 0;
            int nw = 0;
            const int internal = el.internal;
            if (const int ierr = get("GELMNT1", internal, got_, nw); ierr != 0) return fail(ierr, "GRES73", "GELMNT1");
            const std::vector<float> nodes(got_.begin() + 5, got_.begin() + std::max(nw, 5));
            entries.clear();
            for (float nd : nodes) {
                const int node = rnd(nd);
                if (node < 1 || static_cast<std::size_t>(node) >= node_temperatures_.size()) continue;
                for (const NodeTemperature& x : node_temperatures_[static_cast<std::size_t>(node)])
                    entries.push_back(x.entry);
            }
            std::sort(entries.begin(), entries.end());
            entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
            for (const int e : entries) {
                const LoadCaseEntry& x = s_.mapping.entry[static_cast<std::size_t>(e)];
                std::vector<float> r = {static_cast<float>(x.karvo_case), 1, 0, 2, static_cast<float>(internal),
                                        static_cast<float>(nodes.size()), 0};
                for (float nd : nodes) {
                    NodeTemperature* held = node_temperature(rnd(nd), e);
                    r.push_back(held != nullptr ? held->t : 0.0f);
                    if (held != nullptr) held->used = true;
                }
                ++load_counts_[static_cast<std::size_t>(e)][5];
                if (const int st = put("BEISTE", r)) return st;
                ++created;
                if (print > 0)
                    if (const int st = list_element_temperature(el.external, x.karvo_case, e, nodes, r)) return st;
            }
            return 0;
        });
        if (walked != 0) return walked;
        account().carried(AccountKind::kLoads, kMadeFromNodeTemperatures, created);
        long long used = 0;
        for (const auto& held : node_temperatures_)
            for (const NodeTemperature& nt : held) used += nt.used ? 1 : 0;
        account().carried(AccountKind::kCards, kNodeTemperatures, used);
        account().left_out(AccountKind::kCards, kNodeTemperatures, kNoElementTakesIt,
                           node_temperature_count_ - used, Harm::kHarmless);
    }
    if (print > 0) {
        char line[80];
        std::snprintf(line, sizeof line, " NUMBER OF ELEMENT TEMPERATURES CREATED =%8d", created);
        (void)recio::write_line(print, line);
    }
    MSGPUT("Number of element temperature loads created $$$$$$$");
    MSGFIN(created);
    MSGUSE(0);
    return 0;
}

// The listing of one element temperature made from node temperatures: the
// element, its load case and mapping entry, then each node with its
// temperature (R: the BEISTE record, the temperatures from word 7 on).
int Reader::list_element_temperature(int external, int karvo_case, int entry, const std::vector<float>& nodes,
                                     const std::vector<float>& r) {
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        int nw = 0;
        std::vector<float> node(8, 0.0f);
        if (const int ierr = get("GNODE", rnd(nodes[k]), node, nw); ierr != 0) return fail(ierr, "GRES73", "GNODE");
        char line[120];
        if (k == 0)
            std::snprintf(line, sizeof line, " %8d  %8d  %8d  %8d  ", external, karvo_case, entry, rnd(node[1]));
        else
            std::snprintf(line, sizeof line, " %8s  %8s  %8s  %8d  ", "", "", "", rnd(node[1]));
        (void)recio::write_line(s_.print_unit, line + e12(r[7 + k]));
    }
    return 0;
}

// ---- distributed loads ----------------------------------------------------------------------

// Packet 6: kept until the whole file is read (loads.cpp).
int Reader::packet_distributed_load() {
    if (const int st = elements_ready()) return st;
    open_packet();
    // Card 1 and at most 54 values (eight nodes and the element, six
    // components each).
    if (const int st = take_cards_upto(1 + cards_for_reals(9 * 6))) return fail(st, "PATK06");
    return loads_.packet_load(h_, packet_cards(), elements_, elems_);
}

// Packets 33, 34 (patches, hyperpatches), 43, 44 (their nodes) and 45 (the
// elements on them): kept when a load case asked for HYPERPATCH
// co-ordinates, else passed over by their card count (the packets after
// them are still read).
int Reader::packet_geometry() {
    const int it = h_.it();
    if (!loads_.geometry_wanted()) {
        if (counts_[static_cast<std::size_t>(it)] == 1) {
            MSGPUT("Patch/Hyperpatch data found, but not required in this run");
            MSGPUT("Packet $$ : is not translated");
            MSGFIN(it);
            MSGUSE(1);
        }
        count_not_translated(it);
        return skip_packet();
    }
    if (it == 43 || it == 44) {
        if (const int st = nodes_ready()) return st;
    } else if (it == 45) {
        if (const int st = elements_ready()) return st;
    }
    if (const int st = geometry_cards(it)) return fail(st, "PATK34");
    const std::span<const std::string> cards = packet_cards();
    if (it == 33 || it == 34) return loads_.packet_geometry(h_, cards);
    if (it == 45) return loads_.packet_associativity(h_, cards, elements_);
    return loads_.packet_geometry_nodes(h_, cards, nodes_);
}

// The cards of a geometry packet that its reader takes: those of a patch
// or hyperpatch; the five of a GFEG table and the NN node cards its fifth
// announces; the two of a CFEG table and the cards of the element groups
// they announce. Never more than the packet has.
int Reader::geometry_cards(int it) {
    open_packet();
    if (it == 33 || it == 34) return take_cards_upto(it == 33 ? 10 : 40);
    const int head = it == 45 ? 2 : 5;
    if (const int st = take_cards_upto(head)) return st;
    if (ncards_ < head) return 0;
    long long more = 0;
    if (it == 45) {
        std::array<int, 8> c2{};
        if (!layout::read_ints(cards_[1], 0, c2)) return 0;
        more = (static_cast<long long>(std::max(h_.iv(), 0)) * std::max(c2[0], 0) + layout::kIntsPerCard - 1) /
               layout::kIntsPerCard;
    } else {
        std::array<int, 10> c5{};
        if (!layout::read_ints(cards_[4], 0, c5)) return 0;
        more = std::max(c5[9], 0);
    }
    return take_cards_upto(static_cast<int>(std::min<long long>(head + more, kc_)));
}

// ---- Intergraph node masses and inertia loads ------------------------------------------------

int Reader::packet_node_mass() {
    if (const int st = nodes_ready()) return st;
    open_packet();
    std::array<double, 9> m{};
    if (const int st = take_reals(std::span<double>(m.data(), 5))) return st;
    if (kc_ >= 2)
        if (const int st = take_reals(std::span<double>(m.data() + 5, 4))) return st;
    if (kc_ >= 3) {
        std::array<double, 3> offset{};
        if (const int st = take_reals(offset)) return st;
        MSGPUT("Nodal mass offsets neglected");
        MSGUSE(1);
        if (std::any_of(offset.begin(), offset.end(), [](double v) { return v != 0.0; }))
            account().left_out(AccountKind::kProperties, "node mass offsets", "the mass is put at its node");
    }
    const int external = h_.iv();
    const int internal = nodes_.find(external);
    if (internal == 0) {
        MSGPUT("External node number $$$$$$$$ not found");
        MSGFIN(external);
        MSGUSE(2);
        return fail(status::kInconsistent, "BFINDN");
    }
    int nw = 0;
    if (const int ierr = get("GNODE", internal, got_, nw); ierr != 0) return fail(ierr, "GRES73", "GNODE");
    const int n = std::clamp(rnd(got_[3]), 0, 9);
    std::vector<float> r = {static_cast<float>(internal), static_cast<float>(n)};
    for (int k = 0; k < n; ++k) r.push_back(f(m[static_cast<std::size_t>(k)]));
    account().read(AccountKind::kProperties, "node masses");
    if (const int st = put("BNMASS", r)) return st;
    account().carried(AccountKind::kProperties, "node masses");
    if (std::any_of(m.begin() + n, m.end(), [](double v) { return v != 0.0; }))
        account().left_out(AccountKind::kProperties, "node masses, components",
                           "on degrees of freedom the node does not have");
    return 0;
}

int Reader::packet_inertia_load() {
    open_packet();
    if (const int st = need_cards(2)) return fail(st, "PAGI90");
    const std::string& c1 = card();
    int frame = 0;
    if (!layout::read_int(layout::field(c1, 0, 8), frame)) return fail(status::kReadError, "PAGI90");
    std::array<double, 4> a{};
    if (const std::string& c = card(); !layout::read_singles(c, 0, a)) {
        say_refused_reals(c, 0, static_cast<int>(a.size()));
        return fail(status::kReadError, "PAGI90");
    }
    if (const int st = load_case_check()) return st;
    account().read(AccountKind::kLoads, "inertia loads");
    if (h_.n(1) == 1 || frame != 0) {
        MSGPUT(h_.n(1) == 1 ? "Rotational INERTIA LOAD case $$$$ ignored"
                            : "Transformed INERTIA LOAD case $$$$ ignored");
        MSGFIN(h_.iv());
        MSGUSE(2);
        account().left_out(AccountKind::kLoads, "inertia loads",
                           h_.n(1) == 1 ? "a rotational inertia load is not translated"
                                        : "an inertia load in a frame is not translated");
        return 0;
    }
    if (const int st =
            put("BGRAV", {static_cast<float>(h_.iv()), 0, 0, 0, f(a[0] * a[1]), f(a[0] * a[2]), f(a[0] * a[3])}))
        return st;
    account().carried(AccountKind::kLoads, "inertia loads");
    return 0;
}

// ---- Intergraph properties and element loads ------------------------------------------------

// The reader's machinery as the Intergraph packet readers see it.
class IntergraphAccess final : public PacketAccess {
public:
    explicit IntergraphAccess(Reader& r) : r_(r) {}
    const layout::Header& header() const override { return r_.h_; }
    std::span<const std::string> cards() const override { return r_.packet_cards(); }
    int put(std::string_view name, std::span<const float> values) override { return r_.put(name, values); }
    int replace(std::string_view name, int key, std::span<const float> record) override {
        return r_.replace(name, key, record);
    }
    int put_name(std::string_view name, int ref, std::string_view text) override {
        const std::array<FixedText, 0> none{};
        return r_.put_text(name, ref, text, none);
    }
    int get(std::string_view name, int key, std::vector<float>& rec, int& nw) override {
        return r_.get(name, key, rec, nw);
    }
    int fail(int st, std::string_view routine, std::string_view dtype) override { return r_.fail(st, routine, dtype); }
    bool holds(layout::Field field, double v, int card, std::string_view name) override {
        return r_.holds(field, v, card, "Property", r_.h_.id(), name);
    }
    bool section_holds(std::string_view record, std::span<const double> dims, int card) override {
        return r_.section_holds(record, dims, 0, r_.h_.id(), card);
    }
    int find_element(int external) override { return r_.elements_.find(external); }
    bool element_left_out(int external) override { return r_.elements_.left_out(external); }
    ElementList& elements() override { return r_.elems_; }
    int print_unit() const override { return r_.s_.print_unit; }
    int packets_met(int it) const override { return r_.counts_[static_cast<std::size_t>(it)]; }
    void count_load(int lc, int column) override {
        if (lc >= 1 && lc <= kMappingEntries)
            ++r_.load_counts_[static_cast<std::size_t>(lc)][static_cast<std::size_t>(column)];
    }

private:
    Reader& r_;
};

int Reader::packet_intergraph() {
    const int it = h_.it();
    if (it == 4 && (!number_fits(h_.id(), "Property") || !number_fits(h_.iv(), "Material")))
        return fail(status::kInconsistent, "PAGI04");
    if (it != 4)
        if (const int st = elements_ready()) return st;
    open_packet();
    // The most cards an Intergraph property or element load has.
    if (const int st = take_cards_upto(6)) return fail(st, it == 4 ? "PAGI04" : "PAGI93");
    IntergraphAccess access(*this);
    return it == 4 ? PAGI04(access) : PAGI93(access);
}

// ---- dispatch and the packet loop ------------------------------------------------------------

int Reader::dispatch() {
    const int it = h_.it();
    const bool intergraph = s_.kind == kIntergraphKind;
    // The elements' references are held (held_refs_) through the packets
    // that take them by get and replace alone: nodes, elements, materials,
    // PATRAN properties, frames, node loads, title and summary. Any other
    // packet (the Intergraph packets read elements through the data store's
    // own routines) finds them put first.
    const bool keeps_refs_held =
        it == 1 || it == 2 || it == 3 || (it == 4 && !intergraph) || it == 5 || it == 7 || it == 8 || it == 25 ||
        it == 26;
    if (!keeps_refs_held)
        if (const int st = put_held_refs()) return st;
    switch (it) {
    case 1: return packet_node();
    case 2: return packet_element();
    case 3: return packet_material();
    case 4: return intergraph ? packet_intergraph() : packet_property();
    case 5: return packet_frame();
    case 6: return intergraph ? packet_intergraph() : packet_distributed_load();
    case 7:
    case 8: return packet_node_load();
    case 90:
        if (intergraph) return packet_inertia_load();
        break;
    case 92:
        if (intergraph) return packet_node_mass();
        break;
    case 93:
        if (intergraph) return packet_intergraph();
        break;
    case 10: return packet_node_temperature();
    case 11: return packet_element_temperature();
    case 33:
    case 34:
    case 43:
    case 44:
    case 45: return packet_geometry();
    case 14: return packet_mpc();
    case 21: return packet_component();
    case 25: return packet_title();
    case 26: return packet_summary();
    default: break;
    }
    if (counts_[static_cast<std::size_t>(it)] == 1) {
        MSGPUT("Packet $$ : is not translated");
        MSGFIN(it);
        MSGUSE(1);
    }
    count_not_translated(it);
    return skip_packet();
}

// A packet of type IT that is not translated, in the account: the geometry
// packets (lines, patches and the like, which no KARVO record holds and no
// load needs) are harmless to leave out; every other kind of data is lost.
void Reader::count_not_translated(int it) {
    std::string label = "packet " + std::to_string(it);
    if (const std::string_view name = read_packet_name(it); name.find_first_not_of(" ?") != std::string_view::npos) {
        std::string n(name);
        while (!n.empty() && n.back() == ' ') n.pop_back();
        label += " (" + n + ")";
    }
    const bool geometry = it >= 31 && it <= 47;
    account().read_left_out(AccountKind::kCards, label,
                            geometry ? kGeometryOnly : "not translated", 1,
                            geometry ? Harm::kHarmless : Harm::kLost);
}

// The card where a packet header was due does not read as one: the line
// named, with what it holds; the first line of a file that is not a
// neutral file at all (a picture, a text of another kind) says so.
void Reader::say_not_a_header(std::string_view card, bool first) const {
    MSGPUT("Line $$$$$$$$$$ of the neutral file is not a packet header (I2, 8I8):");
    MSGFIN(recio::line_number(unit_));
    MSGPUT(" ");
    std::string text = printable(card.substr(0, 40));
    if (card.size() > 40) text += "...";
    MSGATX(0, "'" + text + "'");
    if (layout::cut_in(card)) MSGATX(1, "(the file ends inside it)");
    if (first)
        MSGPUT(s_.kind == kPatranKind ? "the file is not a PATRAN neutral file."
                                      : "the file is not an Intergraph neutral file.");
    else
        MSGPUT("a header was due there, after the cards its packet before announced.");
    MSGUSE(2);
}

int Reader::run() {
    if (const int st = put("IDENT", {1.0f, static_cast<float>(s_.superelement_type), 0.0f, 0.0f})) return st;
    int current = 0;
    std::string header;
    const auto count_line = [&]() {
        if (current == 0) return;
        MSGPUT("Packet $$ : number of records read $$$$$$$$");
        MSGFIN(current);
        MSGFIN(counts_[static_cast<std::size_t>(current)] - (current == 2 ? ignored_ : 0));
        if (current == 2 && ignored_ > 0) {
            MSGPUT("of which $$$$$$$ elements were ignored");
            MSGFIN(ignored_);
        }
        MSGUSE(0);
    };
    for (;;) {
        if (TRMNAT()) return status::kAborted;
        const int rs = read_card(header);
        if (rs == status::kEndOfFile) {
            if (current == 0) {
                // Nothing to read: an empty model would replace the one in
                // the working file.
                MSGPUT("The neutral file holds no packet");
                MSGUSE(2);
                return fail(status::kEndOfFile, "PATKAR");
            }
            count_line();
            MSGPUT("End of file detected before reaching packet 99");
            MSGUSE(2);
            return cut_between_packets();
        }
        if (rs != 0) return fail(rs, "PATKAR");
        if (blank(header)) continue;  // a blank line between packets
        Header h{};
        if (!layout::read_header(header, h)) {
            h_ = h;
            say_not_a_header(header, current == 0);
            return fail(status::kReadError, "PATKAR");
        }
        h_ = h;
        header_line_ = recio::line_number(unit_);
        const int it = h.it();
        if (it < 1 || it > layout::kLastPacketType) return fail(status::kUnknownPacket, "PATKAR");
        if (it != current) {
            count_line();
            if (current != 0 && it < current && current != 25 && current != 26 && current != 48) {
                MSGPUT("Packet numbers are not in increasing order : $$ follows $$");
                MSGFIN(it);
                MSGFIN(current);
                MSGUSE(1);
            }
            current = it;
        }
        if (++counts_[static_cast<std::size_t>(it)] == 1) {
            MSGPUT(" ");
            MSGPUT("Packet $$ : $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$");
            MSGFIN(it);
            MSGFTX(read_packet_name(it));
            MSGUSE(0);
        }
        if (it == layout::kLastPacketType) {
            count_line();
            after_end_packet();
            break;
        }
        open_packet();
        if (const int st = dispatch()) return st;
        if (const int st = finish_packet()) return st;
    }
    return end_processing();
}

// ---- end processing ------------------------------------------------------------------------------

// The file ended without its end packet: a neutral file ends with packet
// 99, so it was cut between packets, whatever it holds of what its summary
// packet announces (a file cut among its loads holds every node and
// element). The READ fails (status 1) rather than keep part of a model as
// the whole of it; the message says how far the file got.
int Reader::cut_between_packets() {
    const long long nodes = nodes_.count(), elements = static_cast<long long>(elements_.count()) + ignored_;
    const long long materials = counts_[3], properties = counts_[4], frames = counts_[5];
    const long long line = recio::line_number(unit_);
    MSGPUT("The neutral file ends after line $$$$$$$$$$ without packet 99, with");
    MSGFIN(line);
    MSGPUT("$$$$$$$$$$ of the $$$$$$$$$$ nodes and $$$$$$$$$$ of the $$$$$$$$$$ elements,");
    MSGFIN(nodes);
    MSGFIN(summary_nodes_);
    MSGFIN(elements);
    MSGFIN(summary_elements_);
    MSGPUT("$$$$$$$$$$ of the $$$$$$$$$$ materials, $$$$$$$$$$ of the $$$$$$$$$$ properties");
    MSGFIN(materials);
    MSGFIN(summary_materials_);
    MSGFIN(properties);
    MSGFIN(summary_properties_);
    MSGPUT("and $$$$$$$$$$ of the $$$$$$$$$$ coordinate frames");
    MSGFIN(frames);
    MSGFIN(summary_frames_);
    MSGPUT("that its summary packet announces. A neutral file ends with packet 99:");
    MSGPUT("without it the file is cut short, and what follows the cut is not known.");
    MSGUSE(2);
    account().stopped("line " + std::to_string(line) + " of the neutral file: the file ends without packet 99");
    return fail(status::kEndOfFile, "PATKAR");
}

// Padding a file may carry after its last card: blanks, NUL bytes, a CR,
// the end-of-file mark of a DOS text file.
bool padding(std::string_view line) {
    return line.find_first_not_of(std::string_view(" \0\r\x1a", 4)) == std::string_view::npos;
}

// What the file holds after its end packet is not read (a second model
// appended, a file written over a longer one): its lines are counted and
// said, and left out in the account, never dropped without a word. Lines
// of padding only are no data. A line longer than a card ends the count
// there (it is counted; what follows is not looked at).
void Reader::after_end_packet() {
    long long lines = 0, first = 0;
    bool more = false;
    for (std::string line;;) {
        const int ios = recio::read_line(unit_, line, layout::kCardColumns);
        if (ios == recio::kEndOfFile) break;
        if (ios == 0 && padding(line)) continue;
        if (first == 0) first = recio::line_number(unit_);
        ++lines;
        if (ios != 0) {
            more = true;
            break;
        }
    }
    if (lines == 0) return;
    MSGPUT("The neutral file goes on after packet 99: from line $$$$$$$$$$ on, $$$$$$$$$$$ lines");
    MSGFIN(first);
    MSGFIN(lines);
    if (more) MSGATX(1, "and more");
    MSGPUT("that are not read (the file ends with packet 99).");
    MSGUSE(2);
    account().read_left_out(AccountKind::kCards, "lines after packet 99",
                            "after the end packet 99, which ends the file: not read", lines);
}

int Reader::frame_axes(int frame, std::span<const float, 3> point, std::array<float, 9>& axes) {
    const auto it = frames_.find(frame);
    if (it == frames_.end()) {
        MSGPUT("Transformation number $$$$$$ does not exist");
        MSGFIN(frame);
        MSGUSE(2);
        return fail(status::kInconsistent, "GRES73", "UPATK05");
    }
    const Frame& fr = it->second;
    for (std::size_t k = 0; k < 9; ++k) axes[k] = f(fr.v[9 + k]);
    if (fr.type == 1) return 0;
    const auto sub = [](std::array<float, 3> a, std::array<float, 3> b) {
        return std::array<float, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    };
    const auto len = [](const std::array<float, 3>& v) { return vec::length(v); };
    const std::array<float, 3> a = {f(fr.v[0]), f(fr.v[1]), f(fr.v[2])};
    const std::array<float, 3> b = {f(fr.v[3]), f(fr.v[4]), f(fr.v[5])};
    const std::array<float, 3> p = {point[0], point[1], point[2]};
    std::array<float, 3> z = sub(b, a);
    bool ok = len(z) > 1.0e-6f;
    if (ok) VCNORM(std::array<float, 3>(z), 3, z);
    std::array<float, 3> e1{}, e2{}, e3 = z;
    if (fr.type == 2) {
        // From the foot of the point on the axis.
        std::array<float, 3> foot{};
        float dist = 0, t = 0;
        LINPRJ(p, a, b, 3, foot, dist, t);
        e1 = sub(p, foot);
    } else {
        e1 = sub(p, a);
    }
    ok = ok && len(e1) > 1.0e-6f;
    if (ok) {
        VCNORM(std::array<float, 3>(e1), 3, e1);
        VCROSS(z, e1, e2);
        ok = len(e2) > 1.0e-6f;
        if (ok) VCNORM(std::array<float, 3>(e2), 3, e2);
        if (ok && fr.type == 3) {
            VCROSS(e1, e2, e3);
            ok = len(e3) > 1.0e-6f;
            if (ok) VCNORM(std::array<float, 3>(e3), 3, e3);
        }
    }
    if (!ok) {
        const std::string_view first = fr.type == 2 ? "Direction of the load vector at a point on the z-axis of"
                                                    : "Direction of the load vector at the origin of";
        if (first_line(first, 1)) {
            MSGPUT(fr.type == 2 ? "a CYLINDRICAL coordinate system can not be computed"
                                : "a SPHERICAL coordinate system can not be computed");
            MSGUSE(1);
            MSGPUT("Load is applied in GLOBAL coordinates");
            MSGUSE(0);
        }
        MXUNIT(axes, 3, 3);
        return 0;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        axes[k] = e1[k];
        axes[3 + k] = e2[k];
        axes[6 + k] = e3[k];
    }
    return 0;
}

int Reader::node_transformations() {
    for (const FrameRuns::Run& run : framed_nodes_.runs()) {
        const int frame = run.frame;
        const auto it = frames_.find(frame);
        if (it == frames_.end()) {
            const bool skipped = skipped_frames_.count(frame) > 0;
            for (int node = run.first; node < run.first + run.count; ++node)
                if (const int st = drop_frame_reference(node, frame, skipped)) return st;
            account().left_out(AccountKind::kNodes, "frame references",
                               skipped ? "to a frame of a type not translated: the node keeps the global directions"
                                       : "to a frame the file does not give: the node keeps the global directions",
                               run.count);
            continue;
        }
        if (it->second.type != 1)
            for (int node = run.first; node < run.first + run.count; ++node)
                if (const int st = node_transformation(node, frame)) return st;
        account().carried(AccountKind::kNodes, "frame references", run.count);
    }
    MSGPUT(" ");
    MSGPUT("Created $$$$$$$ Cartesian transformations for $$$$$$$ nodes ");
    MSGFIN(created_transformations_);
    MSGFIN(created_transformations_);
    MSGPUT("with Spherical and Cylindrical transformations.");
    MSGUSE(0);
    return 0;
}

// Node NODE refers to FRAME, which the file does not give or gives in a
// form not translated (SKIPPED): the node is named and its reference
// dropped, so that it keeps the global directions and no output names a
// frame the model does not hold.
int Reader::drop_frame_reference(int node, int frame, bool skipped) {
    int nw = 0;
    if (const int ierr = get("GNODE", node, got_, nw); ierr != 0) return fail(ierr, "GRES73", "GNODE");
    const int external = rnd(got_[1]);
    if (first_line("Transformation number $$$$$$$$ is referred from node $$$$$$$$,", 2)) {
        MSGFIN(frame);
        MSGFIN(external);
        MSGPUT(skipped ? "but is not translated: the node keeps the global directions"
                       : "but does not exist: the node keeps the global directions");
        MSGUSE(2);
    }
    if (const int ierr = get("BNDOF", node, got_, nw); ierr != 0) return fail(ierr, "GRES73", "BNDOF");
    for (std::size_t k = 2; k <= 3 && k < static_cast<std::size_t>(nw); ++k) got_[k] = 0.0f;
    return replace("BNDOF", node, std::span<const float>(got_.data(), static_cast<std::size_t>(nw)));
}

// Node NODE in cylindrical or spherical frame FRAME: a Cartesian
// transformation of its own, the frame's axes at the node.
int Reader::node_transformation(int node, int frame) {
    int nw = 0;
    if (const int ierr = get("GCOORD", node, got_, nw); ierr != 0) return fail(ierr, "GRES73", "GCOORD");
    const std::array<float, 3> p = {got_[2], got_[3], got_[4]};
    if (const int ierr = get("BNDOF", node, got_, nw); ierr != 0) return fail(ierr, "GRES73", "BNDOF");
    const int number = ++highest_frame_;
    got_[2] = static_cast<float>(number);
    if (const int st = replace("BNDOF", node, std::span<const float>(got_.data(), static_cast<std::size_t>(nw))))
        return st;
    std::array<float, 9> axes{};
    if (const int st = frame_axes(frame, p, axes)) return st;
    // Row k: the k-th global component of the local x, y and z axes.
    std::array<float, 10> t{static_cast<float>(number)};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) t[1 + 3 * r + c] = axes[3 * c + r];
    if (const int st = put("BNTRCOS", t)) return st;
    ++created_transformations_;
    return 0;
}

void Reader::summary_table() {
    const auto line = [&](const std::string& l) {
        MSGPUT(l);
        MSGUSE(0);
        if (s_.print_unit > 0 && s_.print_unit != 6) (void)recio::write_line(s_.print_unit, " " + l);
    };
    MSGPUT(" ");
    MSGUSE(0);
    line("KARV PATR  ELEM ELEM ELEM NODE NODE ELEM  LOAD  TRAN  COMPONENTS");
    line("O-LC AN-LC BEAM LINE SURF FORC DISP TEMP  TYPE  NO.    1     2     3");
    line(" ");
    static constexpr std::array<std::string_view, 7> kWords = {"OMIT", "NORM", "VECT", "COMP", "HYDR", "GRAV", "TEMP"};
    const auto& m = s_.mapping.entry;
    const auto none = [&](int e) {
        const auto& n = load_counts_[static_cast<std::size_t>(e)];
        return std::all_of(n.begin(), n.end(), [](int v) { return v == 0; });
    };
    // Load cases selected that the file gives no load for (ALL selects a
    // thousand) are not a row each: their numbers end the table.
    std::vector<std::pair<int, int>> empty;  // runs of PATRAN load cases
    int nempty = 0;
    for (int p = 1; p <= kMaxLoadCases; ++p) {
        if (m[static_cast<std::size_t>(p)].interpretation == interp::kOmitted && none(p)) continue;
        bool loads = false;
        for (int e = p, k = 0; e != 0 && e <= kMappingEntries && k < kMappingEntries;
             e = m[static_cast<std::size_t>(e)].next, ++k)
            loads = loads || !none(e) || m[static_cast<std::size_t>(e)].interpretation == interp::kGravity;
        if (!loads) {
            ++nempty;
            if (!empty.empty() && empty.back().second == p - 1)
                empty.back().second = p;
            else
                empty.emplace_back(p, p);
            continue;
        }
        for (int e = p; e != 0 && e <= kMappingEntries; e = m[static_cast<std::size_t>(e)].next) {
            const LoadCaseEntry& x = m[static_cast<std::size_t>(e)];
            char tr[8] = "     ";
            if (x.transformation == -2)
                std::snprintf(tr, sizeof tr, "HYPER");
            else if (x.transformation == -1)
                std::snprintf(tr, sizeof tr, "GLOBA");
            else if (x.transformation > 0)
                std::snprintf(tr, sizeof tr, "%5d", x.transformation % 100000);
            char l[120];
            const auto& n = load_counts_[static_cast<std::size_t>(e)];
            std::snprintf(l, sizeof l, "%4d %4d %5d%5d%5d%5d%5d%5d  %s %s%6.2f%6.2f%6.2f", x.karvo_case, p, n[0], n[1],
                          n[2], n[3], n[4], n[5],
                          std::string(kWords[static_cast<std::size_t>(std::clamp(x.interpretation, 0, 6))]).c_str(), tr,
                          x.reals[0], x.reals[1], x.reals[2]);
            line(l);
            if (e == m[static_cast<std::size_t>(e)].next) break;
        }
    }
    if (nempty > 0) {
        std::string cases;
        for (const auto& [a, b] : empty) {
            if (cases.size() > 48) {
                cases += ", ...";
                break;
            }
            cases += (cases.empty() ? "" : ", ") + std::to_string(a) + (b > a ? "-" + std::to_string(b) : "");
        }
        line(" ");
        line(std::to_string(nempty) + (nempty == 1 ? " load case selected holds" : " load cases selected hold") +
             " no load in the file:");
        line("PATRAN " + cases);
    }
    line(" ");
}

int Reader::end_processing() {
    // A file of headers only (title, summary, end) would replace the model
    // in the working file with an empty one: refused, the model kept.
    if (nodes_.count() == 0 && elements_.count() == 0) {
        MSGPUT("The neutral file holds no node and no element");
        MSGUSE(2);
        return fail(status::kInconsistent, "PATKAR");
    }
    // Elements that fit no KARVO type were left out, each named as it was
    // met: the rest of the model is kept; the account counts them, and a
    // batch run ends with 1.
    if (ignored_ > 0) {
        MSGPUT("$$$$$$$$ elements could not be translated");
        MSGFIN(ignored_);
        MSGUSE(2);
    }
    if (const int st = nodes_ready()) return st;
    if (const int st = elements_ready()) return st;
    // The summary packet's counts are what the file holds: nodes and
    // elements it declares and does not give are missing from the model
    // (the elements are counted by their shapes, so those missing are
    // counted as a whole).
    account().declared(AccountKind::kNodes, "", summary_nodes_);
    account().read_left_out(AccountKind::kElements, "", "declared by the summary packet and not in the file",
                            static_cast<long long>(summary_elements_) - elements_.count() - ignored_);
    // Material transformations must name existing Cartesian frames.
    if (!material_transformations_.empty()) {
        MSGPUT(" ");
        MSGPUT("Verifying $$$$$$$$ elements with material transformations");
        MSGFIN(static_cast<int>(material_transformations_.size()));
        MSGUSE(0);
        for (const FrameRuns::Run& run : material_transformations_.runs()) {
            const int frame = run.frame;
            const auto it = frames_.find(frame);
            if (it == frames_.end() || it->second.type != 1) {
                MSGPUT("Material transformation number $$$$$$$$ is referred");
                MSGFIN(frame);
                MSGPUT(it == frames_.end() ? "from element $$$$$$$$, but does not exist"
                                           : "from element $$$$$$$$, but is not cartesian ");
                MSGFIN(elems_.at(run.first).external);
                MSGUSE(2);
                return fail(status::kInconsistent, "PATKMT");
            }
        }
    }
    const auto axes = [&](int frame, std::span<const float, 3> point, std::array<float, 9>& m) {
        if (frames_.count(frame) == 0) {
            MSGPUT("Transformation number $$$$$$ does not exist");
            MSGFIN(frame);
            MSGUSE(2);
            MXUNIT(m, 3, 3);
            return 1;
        }
        return frame_axes(frame, point, m);
    };
    // The elements' references as they finally stand, before the loads
    // look at them in the working file.
    if (const int st = put_held_refs()) return st;
    if (const int st = loads_.convert(h_, elems_, axes)) return st;
    if (const int st = element_temperatures()) return st;
    if (const int st = node_transformations()) return st;
    if (const int st = linear_dependencies()) return st;
    if (const int st = references_not_given()) return st;
    const auto& m = s_.mapping.entry;
    for (int e = 1; e <= kMappingEntries; ++e) {
        const LoadCaseEntry& x = m[static_cast<std::size_t>(e)];
        if (x.interpretation != interp::kGravity) continue;
        account().read(AccountKind::kLoads, "gravity");
        if (const int st =
                put("BGRAV", {static_cast<float>(x.karvo_case), 0, 0, 0, x.reals[0], x.reals[1], x.reals[2], 0}))
            return st;
        account().carried(AccountKind::kLoads, "gravity");
        if (s_.print_unit > 0) {
            (void)recio::write_line(s_.print_unit, "\n     KARVO  PATRAN   TYPE          X         Y         Z");
            char l[120];
            std::snprintf(l, sizeof l, "   %8d%8d  %-10s  %10.3f%10.3f%10.3f", x.karvo_case, e, "GRAVITY", x.reals[0],
                          x.reals[1], x.reals[2]);
            (void)recio::write_line(s_.print_unit, l);
        }
    }
    summary_table();
    const int st = PSEL73(1);
    if (st != 0 && st != rc::kReferenceExists) return fail(st, "PSEL73");
    // What the READ put in the superelement, counted as it was put: the
    // account's carried figures are set against it.
    int cst = 0;
    const OutputCensus census = working_file_census(read_census_rules(s_.kind), cst, kReadPatranReferences);
    if (cst != 0) return fail(cst, "census");
    account().written(census);
    return 0;
}

}  // namespace

int PATKAR(int unit, const ReadSettings& settings) {
    Reader reader(unit, settings);
    const int st = reader.run();
    reader.say_counts();
    if (st != 0) {
        MSGPUT("ERROR status detected = $$$$$$$$");
        MSGFIN(st);
        MSGUSE(2);
    }
    if (const int rs = RSEL73(); rs != 0) {
        layout::Header none{};
        PATERR(rs, none, "RSEL73", "");
        return st != 0 ? st : rs;
    }
    return st;
}

int read_neutral_file(int unit, const ReadSettings& settings) {
    if (mark_superelements() < 0) {
        MSGPUT("THE WORKING FILE CANNOT BE READ.");
        MSGUSE(2);
        return -rc::kAddressableRead;
    }
    // What the READ puts is counted as it is put, for the census at its end.
    count_working_file_by(read_census_rules(settings.kind));
    const int st = PATKAR(unit, settings);
    if (st != 0) {
        if (restore_superelements() < 0) {
            MSGPUT("THE WORKING FILE COULD NOT BE SET BACK TO ITS STATE BEFORE THE READ.");
            MSGUSE(2);
        }
        // What the READ wrote goes back at the end of the command, byte for
        // byte: a refused READ leaves no records behind as dead space.
        refuse_file_changes();
        return st;
    }
    keep_superelements();
    return 0;
}

}  // namespace brx::patran
