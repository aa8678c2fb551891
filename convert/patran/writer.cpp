// The neutral file writer (PAPFEM): the current superelement of the working
// file as packets 25, 26, 1, 2, 3, 4, 5, the load packets (6 for PATRAN; 90,
// 92 and 93 for INTERGRAPH), the named components (21) and 99, with the
// numbering of the element properties that packet 4 is written from.
//
// What holds:
//  - the working file is only read: nothing of the model changes, also
//    when INTERGRAPH writes the eccentric beam ends as additional nodes
//    (those nodes are the output's only, their numbers never a model
//    node's);
//  - a load that a packet cannot carry is named and left out, never dropped
//    in silence; a kind of load no packet of the target carries (surface
//    and edge loads, PATRAN gravity) is counted in the summary at the end;
//  - every field written reads back through the reader: a value that is
//    not a number, beyond a 4-byte real or wider than its integer field
//    ends the WRITE with a message naming it, and the output is dropped;
//  - a message said once per element, node or load is said for the first
//    few of its kind, the rest counted (one line per kind at the end);
//  - the node count of an element comes from its GELMNT1 record, never from
//    the element type table, so a one-node mass is read within its record;
//  - every failure is reported (the error report naming the callee, then
//    "Error return from" with the writer's name) and ends the translation
//    with "Translation to ... is not completed" and a non-zero status; the
//    end packet is then not written;
//  - the working file's data that cannot be written (a boundary code
//    outside 0..4, a degree-of-freedom count that differs between GNODE and
//    BNBCD, a fixation option other than 1 and 2) end the WRITE with
//    status 4 and a message; the program goes on;
//  - every card goes out through one put routine (put_card), which hands
//    each header and each first card that names something to the census
//    of the file (NeutralCensus): the account of the WRITE is set against
//    what was put, and the file is never read back;
//  - nothing is kept per element: one entry per property id, and packet 2
//    works an element's id out again from its records; the external node
//    numbers are kept as runs, so the memory stays flat as the model grows
//    when its numbers come in blocks.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/message.h"
#include "base/runenv.h"
#include "base/vecmat.h"
#include "convert/patran/internal/census.h"
#include "convert/patran/internal/intergraph.h"
#include "convert/patran/internal/state.h"
#include "convert/patran/internal/tables.h"
#include "convert/patran/layout.h"
#include "convert/patran/patran.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/account.h"
#include "services/services.h"

namespace brx::patran {
namespace {

// The account of the WRITE: what it read of the working file, wrote and
// left out, per kind.
ConversionAccount& account() { return current_account(); }

// The account's label of an element of KARVO type TYPE: its class name.
std::string element_label(int type) {
    FixedText cls(4);
    int ist = 0;
    ELTCLS(type, cls, ist);
    return ist == 0 && !cls.trimmed().empty() ? std::string(cls.trimmed()) : "type " + std::to_string(type);
}

// What became of one record a packet writer took: written, or left out for
// WHY (HARM says whether the output misses something for it). ITEMS: what
// the record is in the account's unit (a beam line load of Intergraph is
// as many items as it has loaded global components, a packet 93 each); a
// record of 0 items had nothing to carry.
struct Outcome {
    std::string_view why;
    Harm harm = Harm::kLost;
    long long items = 1;
    int leave(std::string_view reason, Harm h = Harm::kLost) {
        why = reason;
        harm = h;
        return 0;
    }
};

// The account's label of the node masses WRITE PATRAN writes as point mass
// elements, each with a property packet of its own.
constexpr std::string_view kPointMasses = "point masses (BNMASS)";

// The account's label of the sets WRITE writes as named components.
constexpr std::string_view kNamedComponents = "named components (GSETMEMB)";

// The account's label of displacement values on dofs that are not prescribed.
constexpr std::string_view kUnprescribedValues = "node displacement values (BNDISPL), dofs not prescribed";

// The kind of item the records of data group NAME are in the account.
AccountKind kind_of_record(std::string_view name) {
    return name == "BNMASS" ? AccountKind::kProperties : AccountKind::kLoads;
}

// The account's label of the records of data group NAME.
std::string record_label(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLabels = {{
        {"BNLOAD", "node forces"},
        {"BNDISPL", "node displacements"},
        {"BEISTE", "element temperatures"},
        {"BELOAD1", "beam line loads"},
        {"BEUSLO", "surface loads"},
        {"BELLO2", "line loads on edges"},
        {"BGRAV", "gravity"},
        {"BNMASS", "node masses"},
    }};
    for (const auto& [record, label] : kLabels)
        if (record == name) return std::string(label) + " (" + std::string(record) + ")";
    return std::string(name);
}

using layout::Header;
constexpr int kBuffer = 1000;

int rnd(float v) { return static_cast<int>(std::lround(std::clamp(v, -2.0e9f, 2.0e9f))); }
bool missing(int ierr) { return ierr == rc::kOutsideTable || ierr == rc::kRecordEmpty || ierr == rc::kNoPointerTable; }

// The property key of an element type: 1 beams and trusses, 2 thickness
// elements, 3 solids, 4 masses, springs and dampers; 0 not translated.
int key_class(int type) {
    switch (type) {
    case 10:
    case 15: return 1;
    case 3:
    case 6:
    case 8:
    case 9:
    case 24:
    case 25:
    case 26:
    case 28:
    case 59:
    case 60:
    case 61: return 2;
    case 20:
    case 21:
    case 30:
    case 31:
    case 32:
    case 33: return 3;
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19:
    case 40: return 4;
    default: return 0;
    }
}

struct Entry {
    int key = 0, material = 0, hinge1 = 0, hinge2 = 0, element = 0, pid = 0;
};
std::array<int, 4> tuple_of(const Entry& en) { return {en.key, en.material, en.hinge1, en.hinge2}; }

// What an element's GELREF1 record says of its ends: the geometry,
// fixation and eccentricity options, the fixation and eccentricity numbers
// of ends 1 and 2 and the transformation number.
struct EndNumbers {
    int g = 0, fx = 0, ex = 0, tr = 0;
    std::array<int, 2> fixno{}, eccno{};
};

// REF holds at least 13 words; NREC is the element's node count. The
// per-node lists follow word 12 in the order geometry, fixation,
// eccentricity, transformation, each there only when its option is -1.
EndNumbers end_numbers(std::span<const float> ref, int nrec) {
    EndNumbers en;
    en.g = rnd(ref[9]);
    en.fx = rnd(ref[10]);
    en.ex = rnd(ref[11]);
    en.tr = rnd(ref[12]);
    std::size_t at = 13;
    const auto per_node = [&](std::array<int, 2>& out) {
        for (std::size_t k = 0; k < 2 && at + k < ref.size(); ++k) out[k] = rnd(ref[at + k]);
        at += static_cast<std::size_t>(nrec);
    };
    if (en.g == -1) at += static_cast<std::size_t>(nrec);
    if (en.fx == -1)
        per_node(en.fixno);
    else if (en.fx > 0)
        en.fixno = {en.fx, en.fx};
    if (en.ex == -1)
        per_node(en.eccno);
    else if (en.ex > 0)
        en.eccno = {en.ex, en.ex};
    if (en.tr == -1) {
        en.tr = 0;
        for (std::size_t k = 0; k < static_cast<std::size_t>(nrec) && at + k < ref.size(); ++k)
            if (rnd(ref[at + k]) != -1) {
                en.tr = rnd(ref[at + k]);
                break;
            }
    }
    return en;
}

// What a beam adds to its element packet.
struct BeamCard {
    std::vector<double> offsets;  // end points with eccentricities, when it has any
    std::vector<int> pins;        // pin codes of ends 1 and 2, when it has fixations
    std::array<double, 3> orient{};
};

// An additional node of an eccentric beam end (INTERGRAPH).
struct ExtraNode {
    int element = 0;  // internal element number
    int end = 0;      // 0 or 1
    int external = 0;
    std::array<double, 3> x{};
};

// The base values of a property record and its key; MATRIX: 0 a section,
// thickness or solid, 1 diagonal one-node, 2 full one-node, 3 two-node, 4
// a three-dof mass, 5 an axial spring or damper.
struct PropertyBase {
    int key = 0;
    int matrix = 0;
    std::vector<double> values;
};

// External node numbers by internal number (1, 2, ... in order of adding).
// Nodes whose external numbers go up by one with their internal numbers
// share one run, so a model numbered in blocks keeps a few runs whatever its
// size; once runs would take more room than a plain list, it becomes one.
// What holds either way: at(i) answers the external number of internal
// number i, 0 outside 1..count().
class NodeNumbers {
public:
    void clear() {
        runs_.clear();
        flat_.clear();
        count_ = 0;
        is_flat_ = false;
    }
    void add(int external) {
        const int internal = ++count_;
        if (is_flat_) {
            flat_.push_back(external);
            return;
        }
        if (!runs_.empty() && std::int64_t{external} - runs_.back().external == internal - runs_.back().first) return;
        runs_.push_back({internal, external});
        if (runs_.size() > kFewRuns && runs_.size() * 2 > static_cast<std::size_t>(count_)) {
            flat_.reserve(static_cast<std::size_t>(count_) * 2);
            for (int i = 1; i <= count_; ++i) flat_.push_back(at(i));
            runs_.clear();
            is_flat_ = true;
        }
    }
    int at(int internal) const {
        if (internal < 1 || internal > count_) return 0;
        if (is_flat_) return flat_[static_cast<std::size_t>(internal - 1)];
        const auto it =
            std::upper_bound(runs_.begin(), runs_.end(), internal, [](int i, const Run& r) { return i < r.first; });
        const Run& r = *std::prev(it);
        return r.external + (internal - r.first);
    }

private:
    struct Run {
        int first;     // internal number
        int external;  // its external number
    };
    static constexpr std::size_t kFewRuns = 1024;
    std::vector<Run> runs_;
    std::vector<int> flat_;
    int count_ = 0;
    bool is_flat_ = false;
};

class Writer {
public:
    Writer(int unit, const WriteSettings& s) : unit_(unit), s_(s) {}
    int run();

private:
    friend class IntergraphSink;
    int intergraph_properties();
    int fail(int st, std::string_view callee, std::string_view dtype, std::string_view routine) {
        Header none{};
        PATERR(st, none, callee, dtype);
        MSGPUT("Error return from $$$$$$ ");
        MSGFTX(routine);
        MSGUSE(2);
        return st;
    }
    // The one put path of the writer's cards: each card put is counted by
    // the census of the file (NeutralCensus) as it is put.
    int put_card(const std::string& card) {
        if (!unfit_.empty()) return refuse_unfit();
        const int ios = recio::write_line(unit_, card);
        if (ios != 0) {
            MSGOPR(ios);
            MSGUSE(2);
        }
        return ios;
    }
    int write(const std::string& card) {
        const int st = put_card(card);
        if (st == 0 && census_.wants_card()) census_.card(card);
        return st;
    }
    int header(int it, int id, int iv, int kc, int n1 = 0, int n2 = 0, int n3 = 0, int n4 = 0, int n5 = 0) {
        Header h;
        h.w = {it, id, iv, kc, n1, n2, n3, n4, n5};
        ++counts_[static_cast<std::size_t>(it)];
        packet_ = it;
        std::string c;
        c.reserve(layout::kCardColumns);
        put_int(c, h.w[0], layout::kTypeWidth);
        for (std::size_t k = 1; k < h.w.size(); ++k) put_int(c, h.w[k]);
        const int st = put_card(c);
        if (st == 0) census_.header(h);
        return st;
    }
    // A field appended to CARD; one that would not read back is kept to be
    // refused by the next write.
    void put_real(std::string& card, double v) {
        if (!layout::put_real(card, v) && unfit_.empty()) {
            std::array<char, 32> b{};
            std::snprintf(b.data(), b.size(), "%.9G", v);
            unfit_ = b.data();
        }
    }
    void put_int(std::string& card, long long v, int width = layout::kIntWidth) {
        if (!layout::put_int(card, v, width) && unfit_.empty()) unfit_ = std::to_string(v);
    }
    // The first line of a message said once per element, node or load: put,
    // and true, for the first few of its kind; else only counted.
    bool first_line(std::string_view line, int severity) {
        if (!few_.say(line, severity)) return false;
        MSGPUT(line);
        return true;
    }
    int refuse_unfit() {
        MSGPUT("Packet $$ : the value");
        MSGFIN(packet_);
        MSGATX(1, unfit_);
        MSGATX(1, "does not fit its field:");
        MSGPUT("it is not a number, beyond the range of a 4-byte real or too wide;");
        MSGPUT("a neutral file that holds it would not be read back");
        MSGUSE(2);
        unfit_.clear();
        return status::kInconsistent;
    }
    int reals(std::span<const double> v) {
        for (std::size_t k = 0; k < v.size(); k += layout::kRealsPerCard) {
            std::string c;
            for (std::size_t j = k; j < std::min(v.size(), k + layout::kRealsPerCard); ++j) put_real(c, v[j]);
            if (const int st = write(c)) return st;
        }
        return 0;
    }
    int ints(std::span<const int> v) {
        for (std::size_t k = 0; k < v.size(); k += layout::kIntsPerCard) {
            std::string c;
            for (std::size_t j = k; j < std::min(v.size(), k + layout::kIntsPerCard); ++j) put_int(c, v[j]);
            if (const int st = write(c)) return st;
        }
        return 0;
    }
    // GRES73 by one key: 0 found, 1 none, else the status.
    int get(std::string_view name, int key, int& nw) {
        const std::array<int, 1> ref = {key};
        int ierr = 0;
        nw = 0;
        GRES73(name, nw, ref, 1, buf_, kBuffer, ierr);
        if (ierr == 0 || ierr == rc::kMoreSameIdent || ierr == rc::kLastSameIdent) return 0;
        return missing(ierr) ? 1 : ierr;
    }
    // The text record of data group GROUP and KEY: its name line (NAME)
    // and its first text line (LINE), without trailing blanks (empty when
    // it has none). 0 found, 1 none, or the negative status of GTXT73.
    int text(std::string_view group, int key, std::string& name, std::string& line) {
        FixedText tname(80);
        std::array<FixedText, 1> lines = {FixedText(72)};
        int nname = 0, nlin = 0, ierr = 0;
        const std::array<int, 1> ref = {key};
        GTXT73(group, ref, 1, tname, nname, 1, lines, nlin, ierr);
        name.clear();
        line.clear();
        if (ierr < 0) return ierr;
        if (ierr != 0) return 1;
        if (nname > 0) name = tname.trimmed();
        if (nlin > 0) line = lines[0].trimmed();
        return 0;
    }
    int count(std::string_view name, int& n) {
        std::array<int, 3> ref{};
        int nref = 0, ierr = 0;
        n = 0;
        GNRC73(name, n, ref, nref, ierr);
        if (ierr == rc::kNoPointerTable || ierr == rc::kEndOfDataGroup || ierr == rc::kUnknownDataGroup) {
            n = 0;
            return 0;
        }
        return ierr;
    }
    void begin(int it) {
        MSGPUT("Packet $$$ : $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$");
        MSGFIN(it);
        MSGFTX(write_packet_name(it));
        MSGUSE(0);
    }
    void end(int it) {
        MSGPUT("Packet $$$ : number of records written $$$$$$$$");
        MSGFIN(it);
        MSGFIN(counts_[static_cast<std::size_t>(it)]);
        MSGPUT(" ");
        MSGUSE(0);
    }

    int number_properties();
    int element(int e, std::size_t& next_extra);
    std::vector<int> node_list(const ElementTypeRow& row, std::span<const int> knodes, int nrec) const;
    int beam_card(std::span<const int> knodes, int nrec, const EndNumbers& ends, BeamCard& beam);
    int pin_code(int no, int& code);
    int plan_extra_nodes();
    int plan_point_masses();
    int own_numbers(bool elements, int start, int how_many, std::string_view routine);
    int extra_nodes();
    int property_base(std::size_t kind, int nw, PropertyBase& pb);
    bool property_meant(std::size_t kind, int number, const PropertyBase& pb);
    int one_node_matrix(std::size_t kind, int number, int nw, PropertyBase& pb);
    int property_packet(const Entry& en, std::size_t kind, int number, const PropertyBase& pb, bool& wrote);
    int element_loads();
    int beam_element_load(std::span<const float> r, Outcome& out);
    int surface_element_load(std::span<const float> r, Outcome& out);
    Entry property_of(int e, int external, int type, std::span<const float> ref, int nw, bool report);
    // The property id of an element's property (0 none).
    int pid_of(const Entry& en) const;
    int title();
    int summary();
    int nodes();
    int elements();
    int point_masses();
    int materials();
    int properties();
    int point_mass_properties();
    int frames();
    int node_loads(int it);
    int gravity();
    int beam_loads();
    int node_masses();
    int element_temperatures();
    int named_components();
    int set_members(std::map<int, std::pair<std::vector<int>, std::vector<int>>>& sets);
    int named_component(int number, const std::vector<int>& nodes, const std::vector<int>& elements, int& named);
    int not_written();
    // Walks every record of NAME in file order; BODY(nw) per record.
    template <class Body>
    int each(std::string_view name, std::string_view routine, Body body);

    int unit_;
    const WriteSettings& s_;
    std::vector<float> buf_ = std::vector<float>(kBuffer + 8, 0.0f);
    std::array<int, layout::kLastPacketType + 1> counts_{};
    NodeNumbers external_node_;
    std::vector<Entry> sections_;         // one per property id, in id order
    std::vector<ExtraNode> extra_nodes_;  // in element order
    int nelements_ = 0, npids_ = 0;
    std::string unfit_;  // the first value put that would not read back, until refused
    int packet_ = 0;     // the packet being written
    FewOfAKind few_;
    NeutralCensus census_{s_.kind};
};

// The property of an element of TYPE from its GELREF1 record REF (NW words):
// key, material and hinge numbers, all 0 for an element that gets no
// property (said once, when REPORT, for the first few of each kind). The
// hinge numbers tell PATRAN properties apart by their end fixations; an
// Intergraph property packet carries none, so there they are 0 and one
// section gives one packet.
Entry Writer::property_of(int e, int external, int type, std::span<const float> ref, int nw, bool report) {
    Entry en{0, rnd(ref[2]), 0, 0, e, 0};
    const int g = rnd(ref[9]), fx = rnd(ref[10]);
    const int cls = key_class(type);
    const auto drop = [&](std::string_view line, int value, int sev) {
        if (report && few_.say(line, sev)) {
            MSGPUT(line);
            MSGFIN(value);
            MSGUSE(sev);
        }
        en = {0, 0, 0, 0, e, 0};
    };
    if (cls == 2 || cls == 1) {
        if (g < 1 && cls == 1) {
            drop("Missing geometry reference for element number : $$$$$$$$ ", external, 2);
        } else if (g == -1) {
            drop("Varying thickness not implemented. Element no. : $$$$$$$$ ", external, 2);
            if (report)
                account().left_out(AccountKind::kProperties, "thicknesses",
                                   "a thickness that varies over the element: no packet holds it");
        } else if (g == 0) {
            drop("Missing geometric property for element no. : $$$$$$$$ ", external, 1);
        } else {
            en.key = g + cls * 1000000;
            if (cls == 1 && s_.kind == kPatranKind) {
                if (fx > 0) en.hinge1 = en.hinge2 = fx;
                if (fx == -1 && nw > 14) {
                    en.hinge1 = rnd(ref[13]);
                    en.hinge2 = rnd(ref[14]);
                }
            }
        }
    } else if (en.material < 1) {
        drop("Missing material reference for element : $$$$$$$$ ", external, 2);
    } else if (cls == 3 || cls == 4) {
        en.key = en.material + cls * 1000000;
    } else {
        if (report && few_.say("Unknown element type detected", 2)) {
            MSGPUT("Unknown element type detected : $$$$$$$$ ");
            MSGFIN(type);
            MSGPUT("           for element number : $$$$$$$$ ");
            MSGFIN(external);
            MSGUSE(2);
        }
        en = {0, 0, 0, 0, e, 0};
    }
    return en;
}

// The property ids: one per distinct key, material and hinges, numbered in
// that order; each keeps the lowest element number that has it. Nothing is
// kept per element: packet 2 takes an element's id back from its records.
int Writer::number_properties() {
    if (const int st = count("GELMNT1", nelements_)) return fail(st, "GNRC73", "GELMNT1", "PAUPID");
    std::map<std::array<int, 4>, int> first;  // property -> its lowest element
    for (int e = 1; e <= nelements_; ++e) {
        int nw = 0;
        if (const int st = get("GELMNT1", e, nw)) return fail(st, "GRES73", "GELMNT1", "PAUPID");
        const int external = rnd(buf_[1]), type = rnd(buf_[3]);
        const int rst = get("GELREF1", e, nw);
        if (rst > 1) return fail(rst, "GRES73", "GELREF1", "PAUPID");
        if (rst == 1) {
            // No references at all: the element goes out without material
            // and property, said as such.
            constexpr std::string_view kNoRef = "Element $$$$$$$$ has no GELREF1 record: no material or property";
            if (few_.say(kNoRef, 2)) {
                MSGPUT(kNoRef);
                MSGFIN(external);
                MSGUSE(2);
            }
            continue;
        }
        const Entry en = property_of(e, external, type, buf_, nw, true);
        if (en.key != 0) first.try_emplace(tuple_of(en), e);
    }
    sections_.clear();
    sections_.reserve(first.size());
    for (const auto& [t, e] : first)
        sections_.push_back({t[0], t[1], t[2], t[3], e, static_cast<int>(sections_.size()) + 1});
    npids_ = static_cast<int>(sections_.size());
    return 0;
}

int Writer::pid_of(const Entry& en) const {
    if (en.key == 0) return 0;
    const auto t = tuple_of(en);
    const auto it = std::lower_bound(sections_.begin(), sections_.end(), t,
                                     [](const Entry& a, const std::array<int, 4>& b) { return tuple_of(a) < b; });
    return it != sections_.end() && tuple_of(*it) == t ? it->pid : 0;
}

int Writer::title() {
    int nw = 0;
    if (const int st = get("IDENT", 1, nw); st != 0)
        return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "IDENT", "PAPP25");
    if (rnd(buf_[1]) != 1) {
        MSGPUT("Cannot translate higher level superelements");
        MSGPUT("Error return from $$$$$$ ");
        MSGFTX("PAPP25");
        MSGUSE(2);
        return -1;
    }
    const int setype = rnd(buf_[2]);
    FixedText name(16);
    int nname = 0, nlin = 0, ierr = 0;
    std::array<FixedText, 5> lines = {FixedText(72), FixedText(72), FixedText(72), FixedText(72), FixedText(72)};
    const std::array<int, 1> ref = {1};
    GTXT73("TEXT", ref, 1, name, nname, 5, lines, nlin, ierr);
    if (ierr < 0) return fail(ierr, "GTXT73", "TEXT", "PAPP25");
    std::string t = ierr == 0 && nlin > 0 ? std::string(lines[0].trimmed()) : "T" + std::to_string(setype);
    if (const int st = header(25, 0, 0, 1)) return st;
    return write(t);
}

int Writer::summary() {
    int nn = 0, ne = 0, nm = 0, nmat = 0, ntr = 0;
    for (auto [name, n] : {std::pair<std::string_view, int*>{"GNODE", &nn},
                           {"GELMNT1", &ne},
                           {"BNMASS", &nm},
                           {"MISOSEL", &nmat},
                           {"BNTRCOS", &ntr}})
        if (const int st = count(name, *n)) return fail(st, "GNRC73", name, "PAPP26");
    const bool patran = s_.kind == kPatranKind;
    // The node count is what packet 1 writes, the additional nodes included.
    const int n1 = nn + static_cast<int>(extra_nodes_.size());
    const int n2 = ne + (patran ? nm : 0);
    const int n4 = npids_ + (patran ? nm : 0);
    if (const int st = header(26, 0, 0, 1, n1, n2, nmat, n4, ntr)) return st;
    FixedText date(12), time(8);
    DATSTP(date);
    TIMSTP(time);
    PatranState& ps = patran_state();
    const ProgramIdentity& id = program_identity();
    const std::string name = ps.program_name.trimmed().empty() ? id.name : std::string(ps.program_name.trimmed());
    const std::string version =
        ps.program_version.trimmed().empty() ? id.version : std::string(ps.program_version.trimmed());
    std::string identity;
    layout::put_text(identity, "KARVO " + name.substr(0, std::min<std::size_t>(name.size(), 10)), 16);
    layout::put_text(identity, version.substr(0, std::min<std::size_t>(version.size(), 12)), 24);
    std::string c;
    const std::string d(date.view());
    if (patran) {
        layout::put_text(c, d, 12);
        layout::put_text(c, time.view(), 8);
    } else {
        c = d.substr(3, 3) + " " + d.substr(0, 2) + " " + std::string(time.view()) + " " + d.substr(7, 4);
    }
    c.append(12, ' ');
    c += identity;
    while (!c.empty() && c.back() == ' ') c.pop_back();
    return write(c);
}

int Writer::nodes() {
    int n = 0;
    if (const int st = count("GNODE", n)) return fail(st, "GNRC73", "GNODE", "PAPP01");
    external_node_.clear();
    for (int i = 1; i <= n; ++i) {
        int nw = 0;
        if (const int st = get("GNODE", i, nw))
            return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GNODE", "PAPP01");
        const int external = rnd(buf_[1]), ndf = rnd(buf_[3]);
        external_node_.add(external);
        account().read(AccountKind::kNodes, "");
        if (const int st = get("GCOORD", i, nw))
            return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GCOORD", "PAPP01");
        const std::array<double, 3> x = {buf_[2], buf_[3], buf_[4]};
        std::array<int, 6> flags{};
        const int bst = get("BNBCD", i, nw);
        if (bst > 1) return fail(bst, "GRES73", "BNBCD", "PAPP01");
        if (bst == 0) {
            const int bndf = rnd(buf_[2]);
            if (bndf != ndf || bndf < 0 || bndf + 3 > nw) {
                MSGPUT("NDOF is $$ on GNODE and $$ on BNBCD for node $$$$$$$$");
                MSGFIN(ndf);
                MSGFIN(bndf);
                MSGFIN(external);
                MSGUSE(2);
                return fail(status::kInconsistent, "PAPP01", "BNBCD", "PAPP01");
            }
            for (int v = 1; v <= std::min(6, bndf); ++v) {
                const int code = rnd(buf_[static_cast<std::size_t>(2 + v)]);
                if (code < 0 || code > 4) {
                    MSGPUT("Node $$$$$$$$ has unknown boundary condition. FIX( $ ) = $$$$$");
                    MSGFIN(external);
                    MSGFIN(v);
                    MSGFIN(code);
                    MSGUSE(2);
                    return fail(status::kInconsistent, "PAPP01", "BNBCD", "PAPP01");
                }
                flags[static_cast<std::size_t>(v - 1)] = code == 0 ? 0 : 1;
                if ((code == 2 || code == 3) &&
                    first_line(code == 2 ? "Node $$$$$$$$ has prescribed displacement in dof $$"
                                         : "Node $$$$$$$$ is fixed. Linear dependency neglected",
                               1)) {
                    MSGFIN(external);
                    if (code == 2) MSGFIN(v);
                    MSGUSE(1);
                }
            }
        }
        int frame = 0;
        const int dst = get("BNDOF", i, nw);
        if (dst > 1) return fail(dst, "GRES73", "BNDOF", "PAPP01");
        if (dst == 0) frame = rnd(buf_[2]);
        if (const int st = header(1, external, 0, 2)) return st;
        if (const int st = reals(x)) return st;
        std::string c = "0G";
        put_int(c, ndf);
        put_int(c, 0);
        put_int(c, frame);
        c += "  ";
        for (int fl : flags) c += static_cast<char>('0' + fl);
        if (const int st = write(c)) return st;
        account().carried(AccountKind::kNodes, "");
    }
    return 0;
}

// Packet 2: one packet per element the type table holds.
int Writer::elements() {
    std::size_t next_extra = 0;  // the first additional node of an element not yet written
    for (int e = 1; e <= nelements_; ++e)
        if (const int st = element(e, next_extra)) return st;
    return 0;
}

int Writer::element(int e, std::size_t& next_extra) {
    const bool patran = s_.kind == kPatranKind;
    int nw = 0;
    if (const int st = get("GELMNT1", e, nw))
        return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GELMNT1", "PAPP02");
    const int external = rnd(buf_[1]), type = rnd(buf_[3]);
    const int nrec = std::max(0, nw - 5);
    std::array<int, kMaxPatranNodes> knodes{};
    for (int k = 0; k < std::min(nrec, kMaxPatranNodes); ++k)
        knodes[static_cast<std::size_t>(k)] = rnd(buf_[static_cast<std::size_t>(5 + k)]);
    const std::string label = element_label(type);
    account().read(AccountKind::kElements, label);
    const ElementTypeRow* row = ELBPAT(type);
    if (row == nullptr) {
        if (first_line("Element $$$$$$$$ of type $$$$ has no PATRAN shape, not written", 1)) {
            MSGFIN(external);
            MSGFIN(type);
            MSGUSE(1);
        }
        account().left_out(AccountKind::kElements, label, "a KARVO element type with no PATRAN shape");
        return 0;
    }
    std::vector<int> list = node_list(*row, knodes, nrec);
    // An element without GELREF1 has no references (said when the
    // properties were numbered).
    const int rst = get("GELREF1", e, nw);
    if (rst > 1) return fail(rst, "GRES73", "GELREF1", "PAPP02");
    if (rst == 1) nw = 0;
    std::vector<float> ref(buf_.begin(), buf_.begin() + std::max(nw, 13));
    if (rst == 1) std::fill(ref.begin(), ref.end(), 0.0f);
    const EndNumbers ends = end_numbers(ref, nrec);
    BeamCard beam;
    if (type == 15) {
        if (const int st = beam_card(knodes, nrec, ends, beam)) return st;
        // Eccentric ends at their additional nodes: no offsets then.
        for (; next_extra < extra_nodes_.size() && extra_nodes_[next_extra].element == e; ++next_extra) {
            const ExtraNode& x = extra_nodes_[next_extra];
            list[static_cast<std::size_t>(x.end)] = x.external;
            if (list.size() == 2 && nrec == 1) list[1] = x.external;
        }
        if (!patran && s_.extra_node_start > 0) beam.offsets.clear();
    }
    std::vector<int> cardlist = list;
    if (!patran && !beam.pins.empty()) beam.pins.insert(beam.pins.begin(), 0);
    if (patran && row->shape == 2 && beam.pins.empty() && type == 15) beam.pins = {0, 0};
    cardlist.insert(cardlist.end(), beam.pins.begin(), beam.pins.end());
    const int noff = static_cast<int>(beam.offsets.size());
    const int nlist = static_cast<int>(list.size());
    const int kc = (noff + 4) / 5 + 1 + (static_cast<int>(cardlist.size()) + 9) / 10;
    int config = row->config, n2 = 0, n3 = 0;
    if (!patran) {
        config = 0;
        n2 = type == 15 && noff > 0 ? 1 : 0;
        n3 = type == 10 ? 3 : type == 16 ? 4 : type == 17 ? 5 : 0;
    }
    const int ceid = nlist == 2 && config > 10 ? ends.tr : 0;
    if (const int st = header(2, external, row->shape, kc, noff, n2, n3)) return st;
    std::string c;
    const int pid = rst == 1 ? 0 : pid_of(property_of(e, external, type, ref, nw, false));
    for (int v : {nlist, config, pid, ceid}) put_int(c, v);
    for (double v : beam.orient) put_real(c, v);
    if (const int st = write(c)) return st;
    if (const int st = ints(cardlist)) return st;
    if (const int st = reals(beam.offsets)) return st;
    account().carried(AccountKind::kElements, label);
    return 0;
}

// The element's external node numbers in PATRAN order; a bar of one node
// repeats it.
std::vector<int> Writer::node_list(const ElementTypeRow& row, std::span<const int> knodes, int nrec) const {
    const int n = std::min(row.nodes, nrec);
    std::vector<int> list;
    for (int k = 0; k < n; ++k) {
        // PATRAN position k takes the KARVO node at order[k].
        const int pos = row.order[static_cast<std::size_t>(k)];
        const int in = pos <= nrec ? knodes[static_cast<std::size_t>(pos - 1)] : 0;
        list.push_back(external_node_.at(in));
    }
    if (row.shape == 2 && list.size() == 1) list.push_back(list[0]);
    return list;
}

// A beam's end points with their eccentricities (the offsets), the pin
// codes of its released ends and its orientation point.
int Writer::beam_card(std::span<const int> knodes, int nrec, const EndNumbers& ends, BeamCard& beam) {
    int nw = 0;
    std::array<std::array<float, 3>, 2> q{};
    for (int k = 0; k < 2 && k < nrec; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (const int st = get("GCOORD", knodes[kk], nw))
            return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GCOORD", "PAPP02");
        q[kk] = {buf_[2], buf_[3], buf_[4]};
        if (ends.ex != 0 && ends.eccno[kk] != 0) {
            const int est = get("GECCEN", ends.eccno[kk], nw);
            if (est > 1) return fail(est, "GRES73", "GECCEN", "PAPP02");
            if (est == 0)
                for (std::size_t j = 0; j < 3; ++j) q[kk][j] += buf_[2 + j];
        }
    }
    if (nrec == 1) q[1] = q[0];
    if (ends.ex != 0)
        for (const auto& p : q)
            for (float c : p) beam.offsets.push_back(c);
    if (ends.fx == -1 || ends.fx > 0) {
        for (int no : ends.fixno) {
            int code = 0;
            if (const int st = pin_code(no, code)) return st;
            beam.pins.push_back(code);
        }
    }
    if (ends.tr > 0) {
        const int ust = get("GUNIVEC", ends.tr, nw);
        if (ust > 1) return fail(ust, "GRES73", "GUNIVEC", "PAPP02");
        std::array<float, 3> u = {0, 0, 0};
        if (ust == 0) u = {buf_[2], buf_[3], buf_[4]};
        const std::array<float, 3> d = {q[0][0] - q[1][0], q[0][1] - q[1][1], q[0][2] - q[1][2]};
        std::array<float, 3> c{};
        VCROSS(d, u, c);
        for (std::size_t k = 0; k < 3; ++k) beam.orient[k] = q[0][k] + c[k];
    }
    return 0;
}

// The pin code of fixation number NO (0 none): one decimal digit per
// degree of freedom, 1 released.
int Writer::pin_code(int no, int& code) {
    code = 0;
    if (no <= 0) return 0;
    int nw = 0;
    const int bst = get("BELFIX", no, nw);
    if (bst > 1) return fail(bst, "GRES73", "BELFIX", "PAPP02");
    if (bst != 0) return 0;
    const int opt = rnd(buf_[2]);
    if (rnd(buf_[3]) != 0) {
        if (first_line("Fixation data from BELFIX card is not translated. FIXNO $$$$$$$$", 2)) {
            MSGFIN(no);
            if (rnd(buf_[3]) < 0) MSGPUT("Must be in element local coordinate system.");
            MSGUSE(2);
        }
        account().left_out(AccountKind::kElements, "end fixations (BELFIX)",
                           "a fixation not in the element's local system");
        return 0;
    }
    if (opt != 1 && opt != 2) {
        MSGPUT("BELFIX card code Iopt = $$$, must be 1 or 2.");
        MSGFIN(opt);
        MSGUSE(2);
        return fail(status::kInconsistent, "PAPP02", "BELFIX", "PAPP02");
    }
    for (std::size_t d = 0; d < 6; ++d) {
        const float v = buf_[5 + d];
        const bool released = opt == 1 ? v <= 0.9999f : rnd(v) != -1;
        code = code * 10 + (released ? 1 : 0);
    }
    return 0;
}

// Additional nodes (INTERGRAPH with a start number above 0): one per
// eccentric beam end, at the end node moved by its eccentricity, numbered
// from the start number on. They are the output's only: the working file
// keeps its nodes and eccentricities. A number that a node of the model
// has already, or one beyond what a 4-byte real holds exactly, ends the
// WRITE (own_numbers).
int Writer::plan_extra_nodes() {
    extra_nodes_.clear();
    if (s_.kind != kIntergraphKind || s_.extra_node_start <= 0) return 0;
    for (int e = 1; e <= nelements_; ++e) {
        int nw = 0;
        if (const int st = get("GELMNT1", e, nw))
            return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GELMNT1", "PAPA01");
        if (rnd(buf_[3]) != 15) continue;
        const int nrec = std::max(0, nw - 5);
        const std::array<int, 2> knodes = {rnd(buf_[5]), nrec > 1 ? rnd(buf_[6]) : 0};
        const int rst = get("GELREF1", e, nw);
        if (rst > 1) return fail(rst, "GRES73", "GELREF1", "PAPA01");
        if (rst == 1) continue;  // no eccentricities
        const std::vector<float> ref(buf_.begin(), buf_.begin() + std::max(nw, 13));
        const EndNumbers ends = end_numbers(ref, nrec);
        if (ends.ex == 0) continue;
        for (int k = 0; k < std::min(nrec, 2); ++k) {
            const auto kk = static_cast<std::size_t>(k);
            if (ends.eccno[kk] == 0) continue;
            if (const int st = get("GCOORD", knodes[kk], nw))
                return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GCOORD", "PAPA01");
            std::array<double, 3> x = {buf_[2], buf_[3], buf_[4]};
            const int est = get("GECCEN", ends.eccno[kk], nw);
            if (est > 1) return fail(est, "GRES73", "GECCEN", "PAPA01");
            if (est == 0)
                for (std::size_t j = 0; j < 3; ++j) x[j] += buf_[2 + j];
            const std::int64_t number =
                std::int64_t{s_.extra_node_start} + static_cast<std::int64_t>(extra_nodes_.size());
            // A number beyond what the field holds is refused below, with
            // the run of numbers; it is not kept here.
            extra_nodes_.push_back({e, k, static_cast<int>(std::min<std::int64_t>(number, 2000000000)), x});
        }
    }
    if (extra_nodes_.empty()) return 0;
    return own_numbers(false, s_.extra_node_start, static_cast<int>(extra_nodes_.size()), "PAPA01");
}

// The numbers START + 1 to START + HOW_MANY that the WRITE gives items the
// model does not number (ELEMENTS false: the additional nodes, which
// start at START itself; true: the point-mass elements) must each be a
// number a 4-byte real holds exactly, 1 or more, and none the number of a
// node (an element) of the model: the READ of the output would refuse
// such a file, or take two items as one. 0, or status 4 (said, naming the
// number and the initial number to give instead).
int Writer::own_numbers(bool elements, int start, int how_many, std::string_view routine) {
    const std::int64_t first = std::int64_t{start} + (elements ? 1 : 0);
    const std::int64_t last = first + how_many - 1;
    const std::string_view what = elements ? "Point mass element" : "Additional node";
    if (first < 1 || last > kLargestExactRecordNumber) {
        MSGPUT(std::string(what) + " numbers $$$$$$$$$$$ to $$$$$$$$$$$ are outside 1 to $$$$$$$$,");
        MSGFIN(first);
        MSGFIN(last);
        MSGFIN(kLargestExactRecordNumber);
        MSGPUT("the numbers a neutral file read back holds exactly: give another initial number");
        MSGUSE(2);
        return fail(status::kInconsistent, routine, elements ? "GELMNT1" : "GNODE", routine);
    }
    const std::string_view name = elements ? "GELMNT1" : "GNODE";
    int n = 0;
    if (const int st = count(name, n)) return fail(st, "GNRC73", name, routine);
    for (int i = 1; i <= n; ++i) {
        int nw = 0;
        if (const int st = get(name, i, nw)) return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", name, routine);
        const int external = rnd(buf_[1]);
        if (external < first || external > last) continue;
        MSGPUT(std::string(what) + " number $$$$$$$$ is the number of " +
               (elements ? "an element of the model" : "a node of the model"));
        MSGFIN(external);
        MSGPUT(elements ? "Give an initial external element number for point masses above the model's element numbers"
                        : "Give an initial external node number above the model's node numbers");
        MSGUSE(2);
        return fail(status::kInconsistent, routine, name, routine);
    }
    return 0;
}

// PATRAN: the point-mass elements, one per node mass, numbered from the
// start number on: their numbers checked before anything is written.
int Writer::plan_point_masses() {
    if (s_.kind != kPatranKind) return 0;
    int n = 0;
    if (const int st = count("BNMASS", n)) return fail(st, "GNRC73", "BNMASS", "PAPM02");
    return n > 0 ? own_numbers(true, s_.point_mass_start, n, "PAPM02") : 0;
}

// Packet 1 of the additional nodes (after the model's nodes).
int Writer::extra_nodes() {
    if (s_.kind != kIntergraphKind || s_.extra_node_start <= 0) return 0;
    for (const ExtraNode& x : extra_nodes_) {
        if (const int st = header(1, x.external, 0, 2)) return st;
        if (const int st = reals(x.x)) return st;
        std::string c = "0G";
        put_int(c, 6);
        put_int(c, 0);
        put_int(c, 0);
        c += "  000000";
        if (const int st = write(c)) return st;
        account().carried(AccountKind::kNodes, "additional nodes at eccentric beam ends");
    }
    MSGPUT("Number of additional nodes created from eccentricities:$$$$$$$");
    MSGFIN(static_cast<int>(extra_nodes_.size()));
    MSGUSE(0);
    return 0;
}

int Writer::point_masses() {
    if (s_.kind != kPatranKind) return 0;
    int ierr = SFIR73("BNMASS", 0);
    if (ierr == rc::kEndOfDataGroup || ierr == rc::kNoPointerTable || ierr == rc::kUnknownDataGroup) return 0;
    if (ierr != 0) return fail(ierr, "SFIR73", "BNMASS", "PAPM02");
    int k = 0;
    for (;;) {
        FixedText name(8, "BNMASS");
        int nw = 0, maxnw = kBuffer;
        GREC73(name, nw, buf_, maxnw, ierr);
        if (ierr == rc::kEndOfDataGroup) break;
        if (ierr != 0 && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent)
            return fail(ierr, "GREC73", "BNMASS", "PAPM02");
        ++k;
        const int in = rnd(buf_[1]);
        const int node = external_node_.at(in);
        account().read(AccountKind::kElements, kPointMasses);
        if (const int st = header(2, s_.point_mass_start + k, 2, 2)) return st;
        std::string c;
        for (int v : {2, 13, npids_ + k, 0}) put_int(c, v);
        for (int j = 0; j < 3; ++j) put_real(c, 0.0);
        if (const int st = write(c)) return st;
        const std::array<int, 2> both = {node, node};
        if (const int st = ints(both)) return st;
        account().carried(AccountKind::kElements, kPointMasses);
    }
    if (k > 0) {
        MSGPUT("Number of point masses converted to elements : $$$$$$$$");
        MSGFIN(k);
        MSGUSE(0);
    }
    return 0;
}

int Writer::materials() {
    int ierr = SFIR73("MISOSEL", 0);
    if (ierr == rc::kEndOfDataGroup || ierr == rc::kNoPointerTable || ierr == rc::kUnknownDataGroup) return 0;
    if (ierr != 0) return fail(ierr, "SFIR73", "MISOSEL", "PAPP03");
    for (;;) {
        FixedText name(8, "MISOSEL");
        int nw = 0, maxnw = kBuffer;
        GREC73(name, nw, buf_, maxnw, ierr);
        if (ierr == rc::kEndOfDataGroup) break;
        if (ierr != 0 && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent)
            return fail(ierr, "GREC73", "MISOSEL", "PAPP03");
        std::array<double, 97> v{};
        const int number = rnd(buf_[1]);
        account().read(AccountKind::kMaterials, "MISOSEL");
        {
            using layout::Field;
            const auto is = [&](Field field, float value, std::string_view field_name) {
                return write_meant(field, value, "Material", number, 3, field_name);
            };
            if (!is(Field::kYoungsModulus, buf_[2], "Young's modulus (value 27)") ||
                !is(Field::kPoissonsRatio, buf_[3], "Poisson's ratio (value 30)") ||
                !is(Field::kDensity, buf_[4], "density (value 2)") ||
                !is(Field::kDamping, buf_[5], "damping (value 6)"))
                return fail(status::kInconsistent, "PAPP03", "MISOSEL", "PAPP03");
        }
        v[2] = buf_[4];
        v[6] = buf_[5];
        v[9] = v[10] = v[11] = buf_[6];
        v[27] = v[28] = v[29] = buf_[2];
        v[30] = v[31] = v[32] = buf_[3];
        if (const int st = header(3, number, 1, 20)) return st;
        if (s_.kind == kPatranKind) {
            if (const int st = reals(std::span<const double>(v.data() + 1, 96))) return st;
        } else {
            std::string mname, line;
            const int terr = text("TDMATER", number, mname, line);
            if (terr < 0) return fail(terr, "GTXT73", "TDMATER", "PAPP03");
            if (mname.empty()) mname = "M" + std::to_string(number);
            if (const int st = reals(std::span<const double>(v.data() + 1, 95))) return st;
            std::string c;
            put_real(c, 0.0);
            layout::put_text(c, mname, 16);
            if (const int st = write(c)) return st;
        }
        account().carried(AccountKind::kMaterials, "MISOSEL");
    }
    return 0;
}

// The property record kinds in the order their packets are written. GLSEC,
// GCHAN and GUSYI go out as general beams from their derived properties, MAXSPR
// and MAXDMP as axial springs and dampers, so that every element that
// refers to them finds its packet 4.
constexpr std::array<std::string_view, 18> kPropertyKinds = {
    "GPIPE",  "GBOX",    "GIORH",   "GBARM",   "GBEAMG", "GELTH", "MISOSEL", "MGSPRNG", "MGDAMP",
    "MGMASS", "MSHGLSP", "MGLDAMP", "MGLMASS", "GLSEC",  "GCHAN", "MAXSPR",  "MAXDMP",  "GUSYI"};
constexpr std::size_t kGelth = 5, kMisosel = 6, kMgmass = 9, kGlsec = 13, kGchan = 14, kMaxspr = 15, kGusyi = 17;

// A section whose beam properties are derived from its dimensions.
bool derived_section(std::size_t kind) { return kind == kGlsec || kind == kGchan || kind == kGusyi; }

bool beam_kind(std::size_t kind) { return kind <= 4 || derived_section(kind); }

// Packet 4 (PATRAN): for each property record, in kind order, one packet
// per property id of the elements that use it.
int Writer::properties() {
    std::vector<bool> written(static_cast<std::size_t>(npids_) + 1, false);
    for (std::size_t kind = 0; kind < kPropertyKinds.size(); ++kind) {
        const std::string_view rname = kPropertyKinds[kind];
        int ierr = SFIR73(rname, 0);
        if (ierr == rc::kEndOfDataGroup || ierr == rc::kNoPointerTable || ierr == rc::kUnknownDataGroup) continue;
        if (ierr != 0) return fail(ierr, "SFIR73", rname, "PAPP04");
        for (;;) {
            FixedText name(8);
            name = rname;
            int nw = 0, maxnw = kBuffer;
            GREC73(name, nw, buf_, maxnw, ierr);
            if (ierr == rc::kEndOfDataGroup) break;
            if (ierr != 0 && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent)
                return fail(ierr, "GREC73", rname, "PAPP04");
            const int number = rnd(buf_[1]);
            PropertyBase pb;
            const int bst = property_base(kind, nw, pb);
            if (bst > 0) return bst;
            // A property is a packet 4: one for each property id of the
            // record's elements (a section of two materials gives two).
            const auto first = std::lower_bound(sections_.begin(), sections_.end(), pb.key,
                                                [](const Entry& en, int k) { return en.key < k; });
            long long pids = 0;
            for (auto it = first; it != sections_.end() && it->key == pb.key; ++it) ++pids;
            // A material is a property of the solids that name it in place
            // of one; one that no solid names is a material only, counted
            // with the materials (packet 3).
            if (kind == kMisosel && pids == 0) {
                say_property_not_in_use(pb.key - number, number);
                continue;
            }
            account().read(AccountKind::kProperties, rname, std::max(pids, 1LL));
            if (bst < 0) {
                // Said: not written.
                account().left_out(AccountKind::kProperties, rname, "its section gives no derived properties",
                                   std::max(pids, 1LL));
                continue;
            }
            if (pids == 0) {
                say_property_not_in_use(pb.key - number, number);
                account().left_out(AccountKind::kProperties, rname, kUnusedProperty, 1, Harm::kHarmless);
                continue;
            }
            if (!property_meant(kind, number, pb)) return fail(status::kInconsistent, "PAPP04", rname, "PAPP04");
            for (auto it = first; it != sections_.end() && it->key == pb.key; ++it) {
                if (written[static_cast<std::size_t>(it->pid)]) {
                    // A section's GBEAMG: the packet of its id is written
                    // from the section record of its number.
                    account().nothing_to_carry(AccountKind::kProperties, rname,
                                               "its property id is written from the section record of its number");
                    continue;
                }
                written[static_cast<std::size_t>(it->pid)] = true;
                bool wrote = false;
                if (const int st = property_packet(*it, kind, number, pb, wrote)) return st;
                if (wrote)
                    account().carried(AccountKind::kProperties, rname);
                else
                    account().left_out(AccountKind::kProperties, rname, "of elements of a type with no PATRAN shape");
            }
        }
    }
    return 0;
}

// The base values and the property key of the record in the buffer (NW
// words): 0, -1 for a record not written (said), or a failure's status.
int Writer::property_base(std::size_t kind, int nw, PropertyBase& pb) {
    const int number = rnd(buf_[1]);
    const std::string_view rname = kPropertyKinds[kind];
    if (derived_section(kind)) {
        pb.key = number + 1000000;
        SectionProperties props{};
        const std::span<const float> dims(buf_.data() + 2, static_cast<std::size_t>(std::max(nw - 2, 0)));
        // GLSEC has no inside radius, SPLSEC's eighth input: 0 without curvature.
        std::array<float, 8> lsec{};
        std::copy_n(dims.begin(), std::min(dims.size(), lsec.size()), lsec.begin());
        const int sst = kind == kGlsec   ? SPLSEC(lsec, props)
                        : kind == kGchan ? SPCHAN(dims, props)
                                         : SPUSYI(dims, props);
        if (sst != kSectionDone) {
            MSGPUT("Not able to compute derived properties for $$$$$$$$ section.");
            MSGFTX(rname);
            MSGPUT("Section number $$$$$$$ is not written");
            MSGFIN(number);
            MSGUSE(2);
            return -1;
        }
        pb.values.assign(16, 0.0);
        for (std::size_t k = 0; k < 14; ++k) pb.values[2 + k] = props[k];
    } else if (kind >= kMaxspr) {
        pb.key = number + 4000000;
        pb.matrix = 5;
        pb.values = {0.0, nw > 2 ? buf_[2] : 0.0};
    } else if (kind <= 3) {
        static constexpr std::array<int, 4> kCount = {7, 9, 10, 7};
        pb.key = number + 1000000;
        pb.values.assign(static_cast<std::size_t>(kCount[kind]), 0.0);
        pb.values[1] = static_cast<double>(kind + 1);
        for (std::size_t k = 2; k < pb.values.size(); ++k)
            pb.values[k] = k < static_cast<std::size_t>(nw) ? buf_[k] : 0.0;
    } else if (kind == 4) {
        pb.key = number + 1000000;
        pb.values.assign(16, 0.0);
        for (std::size_t k = 2; k < 16; ++k) pb.values[k] = k + 1 < static_cast<std::size_t>(nw) ? buf_[k + 1] : 0.0;
    } else if (kind == kGelth) {
        pb.key = number + 2000000;
        pb.values = {0.0, buf_[2]};
    } else if (kind == kMisosel) {
        pb.key = number + 3000000;
        pb.values = {0.0};
    } else if (kind <= kMgmass) {
        pb.key = number + 4000000;
        return one_node_matrix(kind, number, nw, pb);
    } else {
        pb.key = number + 4000000;
        pb.matrix = 3;
        const int n1 = rnd(buf_[3]), n2 = rnd(buf_[4]), m = n1 + n2;
        pb.values = {0.0, static_cast<double>(n1), static_cast<double>(n2)};
        for (int k = 0; k < m * (m + 1) / 2 && 5 + k < nw; ++k)
            pb.values.push_back(buf_[static_cast<std::size_t>(5 + k)]);
    }
    return 0;
}

// Whether the values of property record NUMBER of KIND, as its packet is to
// carry them (PB), mean what they are (layout.h): a thickness, a general
// beam's area, torsion constant and inertias, a section's dimensions.
bool Writer::property_meant(std::size_t kind, int number, const PropertyBase& pb) {
    using layout::Field;
    const std::vector<double>& v = pb.values;
    // A section the READ would refuse is said and not put out.
    if (kind <= 3)
        return section_meant(kPropertyKinds[kind], number, 4, std::span<const double>(v).subspan(2), 0,
                             [](int) { return 0LL; }, kNotReadBack);
    if (kind == kGelth) return write_meant(Field::kThickness, v[1], "Property", number, 4, "GELTH thickness");
    if (kind != 4) return true;
    return write_meant(Field::kArea, v[2], "Property", number, 4, "GBEAMG area") &&
           write_meant(Field::kTorsion, v[3], "Property", number, 4, "GBEAMG torsion constant") &&
           write_meant(Field::kInertia, v[4], "Property", number, 4, "GBEAMG moment of inertia") &&
           write_meant(Field::kInertia, v[5], "Property", number, 4, "GBEAMG moment of inertia");
}

// A spring, damper or mass on one node: 3 or 6 degrees of freedom, as a
// diagonal or as the triangle it is stored as; a mass as configuration 35
// reads it.
int Writer::one_node_matrix(std::size_t kind, int number, int nw, PropertyBase& pb) {
    const int n = rnd(buf_[2]);
    if (n != 3 && n != 6) {
        MSGPUT("Illegal number of degrees of freedom");
        MSGPUT("for material number $$$$$$$, must be =3 or =6");
        MSGFIN(number);
        MSGPUT("for spring or damper to ground or mass");
        MSGPUT("Number of degrees of freedom is $$$");
        MSGFIN(n);
        MSGUSE(2);
        MSGPUT("Error return from $$$$$$ ");
        MSGFTX("PAPP04");
        MSGUSE(2);
        return status::kInconsistent;
    }
    const int tri = n * (n + 1) / 2;
    std::vector<double> t(static_cast<std::size_t>(tri), 0.0);
    for (int k = 0; k < tri && 3 + k < nw; ++k) t[static_cast<std::size_t>(k)] = buf_[static_cast<std::size_t>(3 + k)];
    bool diagonal = true;
    int at = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j, ++at)
            if (j != i && t[static_cast<std::size_t>(at)] != 0.0) diagonal = false;
    if (kind == kMgmass) {
        // Six degrees of freedom as the lower triangle row by row, three by
        // their diagonal behind a non-zero value 2.
        if (n == 6) {
            pb.matrix = 2;
            pb.values = {0.0, 6.0};
            const auto up = [n](int i, int j) { return (i - 1) * n - (i - 1) * (i - 2) / 2 + (j - i); };
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= i; ++j) pb.values.push_back(t[static_cast<std::size_t>(up(j, i))]);
        } else {
            pb.matrix = 4;
            pb.values = {0.0, 0.0, t[0], t[3], t[5]};
        }
    } else if (diagonal) {
        pb.matrix = 1;
        pb.values = {0.0, 0.0, static_cast<double>(n)};
        at = 0;
        for (int i = 0; i < n; ++i) {
            pb.values.push_back(t[static_cast<std::size_t>(at)]);
            at += n - i;
        }
    } else {
        pb.matrix = 2;
        pb.values = {0.0, static_cast<double>(n)};
        pb.values.insert(pb.values.end(), t.begin(), t.end());
    }
    return 0;
}

// The packet of property id EN.pid: the shape of its first element, the
// base values with the material or the id, the end fixations of a beam.
// WROTE false: its elements are of a type with no PATRAN shape (not
// written either).
int Writer::property_packet(const Entry& en, std::size_t kind, int number, const PropertyBase& pb, bool& wrote) {
    wrote = false;
    int nw = 0;
    if (const int st = get("GELMNT1", en.element, nw))
        return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GELMNT1", "PAPP04");
    const ElementTypeRow* row = ELBPAT(rnd(buf_[3]));
    if (row == nullptr) return 0;
    wrote = true;
    std::vector<double> v = pb.values;
    int iv = en.material;
    if (pb.matrix == 0) {
        v[0] = en.material;
    } else {
        iv = 0;
        v[pb.matrix == 1 ? 1 : 0] = en.pid;
        if (pb.matrix == 4) v[1] = en.pid;
    }
    if (en.hinge1 > 0 || en.hinge2 > 0) {
        for (int no : {en.hinge1, en.hinge2}) {
            std::array<double, 7> h{};
            if (no >= 1) {
                const int bst = get("BELFIX", no, nw);
                if (bst > 1) return fail(bst, "GRES73", "BELFIX", "PAPP04");
                if (bst == 0) {
                    h[0] = buf_[2];
                    for (std::size_t d = 0; d < 6; ++d) h[1 + d] = buf_[5 + d];
                }
            }
            v.insert(v.end(), h.begin(), h.end());
        }
    }
    int config = row->config;
    if (kind == kMgmass && row->type == 11) config = 35;
    const int count = static_cast<int>(v.size());
    if (const int st = header(4, en.pid, iv, (count + 4) / 5, row->shape, row->nodes, config, count)) return st;
    if (const int st = reals(v)) return st;
    const bool beam = beam_kind(kind);
    const char* what = beam               ? "Prop. ID $$$$$ : Beam section    ($$$$$$$) id $$$$$$$$, material $$$$$$$$"
                       : kind == kGelth   ? "Prop. ID $$$$$ : Shell thickness ($$$$$$$) id $$$$$$$$, material $$$$$$$$"
                       : kind == kMisosel ? "Prop. ID $$$$$ : Solid material  ($$$$$$$) id $$$$$$$$"
                                          : "Prop. ID $$$$$ : Matrix material ($$$$$$$) id $$$$$$$$";
    MSGPUT(what);
    MSGFIN(en.pid);
    MSGFTX(kPropertyKinds[kind]);
    MSGFIN(number);
    if (beam || kind == kGelth) MSGFIN(en.material);
    MSGUSE(0);
    return 0;
}

int Writer::point_mass_properties() {
    if (s_.kind != kPatranKind) return 0;
    int ierr = SFIR73("BNMASS", 0);
    if (ierr == rc::kEndOfDataGroup || ierr == rc::kNoPointerTable || ierr == rc::kUnknownDataGroup) return 0;
    if (ierr != 0) return fail(ierr, "SFIR73", "BNMASS", "PAPM04");
    int k = 0;
    for (;;) {
        FixedText name(8, "BNMASS");
        int nw = 0, maxnw = kBuffer;
        GREC73(name, nw, buf_, maxnw, ierr);
        if (ierr == rc::kEndOfDataGroup) break;
        if (ierr != 0 && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent)
            return fail(ierr, "GREC73", "BNMASS", "PAPM04");
        ++k;
        account().read(AccountKind::kProperties, kPointMasses);
        const int n = std::clamp(rnd(buf_[2]), 0, std::max(0, nw - 3));
        const int pid = npids_ + k;
        std::vector<double> v = {0.0, static_cast<double>(pid), static_cast<double>(n)};
        for (int j = 0; j < n; ++j) v.push_back(buf_[static_cast<std::size_t>(3 + j)]);
        if (const int st = header(4, pid, 0, (n + 7) / 5, 2, 2, 13, n + 3)) return st;
        if (const int st = reals(v)) return st;
        account().carried(AccountKind::kProperties, kPointMasses);
        MSGPUT("Prop. ID $$$$$ : Matrix material ($$$$$$$) id $$$$$$$$");
        MSGFIN(pid);
        MSGFTX("BNMASS");
        MSGFIN(0);
        MSGUSE(0);
    }
    return 0;
}

int Writer::frames() {
    int ierr = SFIR73("BNTRCOS", 0);
    if (ierr == rc::kEndOfDataGroup || ierr == rc::kNoPointerTable || ierr == rc::kUnknownDataGroup) return 0;
    if (ierr != 0) return fail(ierr, "SFIR73", "BNTRCOS", "PAPP05");
    for (;;) {
        FixedText name(8, "BNTRCOS");
        int nw = 0, maxnw = kBuffer;
        GREC73(name, nw, buf_, maxnw, ierr);
        if (ierr == rc::kEndOfDataGroup) break;
        if (ierr != 0 && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent)
            return fail(ierr, "GREC73", "BNTRCOS", "PAPP05");
        std::array<float, 9> m{}, inv{};
        std::array<float, 15> work{};
        account().read(AccountKind::kCards, "coordinate frames (BNTRCOS)");
        for (std::size_t k = 0; k < 9; ++k) m[k] = buf_[2 + k];
        std::array<int, 3> piv{};
        int ist = 0;
        MXINVS(m, 3, inv, work, piv, ist);
        if (ist != 0) {
            MSGPUT("Error inverting transformation matrix");
            MSGUSE(2);
            return fail(status::kInconsistent, "MXINVS", "BNTRCOS", "PAPP05");
        }
        std::array<double, 18> v{};
        for (std::size_t k = 0; k < 3; ++k) {
            v[3 + k] = inv[6 + k];
            v[6 + k] = inv[k];
        }
        for (std::size_t k = 0; k < 9; ++k) v[9 + k] = inv[k];
        if (const int st = header(5, rnd(buf_[1]), 1, 4)) return st;
        if (const int st = reals(v)) return st;
        account().carried(AccountKind::kCards, "coordinate frames (BNTRCOS)");
    }
    return 0;
}

template <class Body>
int Writer::each(std::string_view name, std::string_view routine, Body body) {
    const std::string label = record_label(name);
    int ierr = SFIR73(name, 0);
    if (ierr == rc::kEndOfDataGroup || ierr == rc::kNoPointerTable || ierr == rc::kUnknownDataGroup) return 0;
    if (ierr != 0) return fail(ierr, "SFIR73", name, routine);
    std::vector<float> rec(kBuffer + 8, 0.0f);
    for (;;) {
        FixedText n(8);
        n = name;
        int nw = 0, maxnw = kBuffer;
        GREC73(n, nw, rec, maxnw, ierr);
        if (ierr == rc::kEndOfDataGroup) return 0;
        if (ierr != 0 && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent)
            return fail(ierr, "GREC73", name, routine);
        Outcome out;
        if (const int st = body(std::span<const float>(rec.data(), static_cast<std::size_t>(std::max(nw, 0))), out))
            return st;
        const AccountKind kind = kind_of_record(name);
        if (out.items == 0) {
            account().read_left_out(kind, label, "a load of 0", 1, Harm::kNothingToCarry);
        } else if (out.why.empty()) {
            account().read(kind, label, out.items);
            account().carried(kind, label, out.items);
        } else {
            account().read_left_out(kind, label, out.why, out.items, out.harm);
        }
    }
}

int Writer::node_loads(int it) {
    const std::string_view name = it == 7 ? "BNLOAD" : "BNDISPL";
    return each(name, "PAPP07", [&](std::span<const float> r, Outcome& out) {
        if (r.size() < 7) return out.leave("a record shorter than its kind");
        const int lc = rnd(r[1]), in = rnd(r[5]);
        const int n = std::clamp(rnd(r[6]), 0, std::min(6, static_cast<int>(r.size()) - 7));
        const int external = external_node_.at(in);
        int frame = 0;
        std::array<int, 6> flags{};
        std::vector<double> kept;
        if (it == 7) {
            for (int j = 0; j < n; ++j)
                if (r[static_cast<std::size_t>(7 + j)] != 0.0f) {
                    flags[static_cast<std::size_t>(j)] = 1;
                    kept.push_back(r[static_cast<std::size_t>(7 + j)]);
                }
        } else {
            int nw = 0;
            const int dst = get("BNDOF", in, nw);
            if (dst > 1) return fail(dst, "GRES73", "BNDOF", "PAPP07");
            if (dst == 0) frame = rnd(buf_[2]);
            const int bst = get("BNBCD", in, nw);
            if (bst > 1) return fail(bst, "GRES73", "BNBCD", "PAPP07");
            if (bst == 1) {
                if (first_line("Prescribed displacements for node $$$$$$$$ loadcase $$$$$$$$", 2)) {
                    MSGFIN(external);
                    MSGFIN(lc);
                    MSGPUT("neglected since no boundary conditions found on node.");
                    MSGUSE(2);
                }
                return out.leave("a prescribed displacement on a node without boundary conditions");
            }
            // Packet 8 holds values of prescribed dofs only: a value on a
            // dof of another code (free, fixed, dependent, super) cannot
            // be written without making the dof prescribed. One of 0 on
            // such a dof loses nothing; any other is counted as left out.
            long long dropped = 0;
            for (int j = 0; j < n; ++j) {
                const float value = r[static_cast<std::size_t>(7 + j)];
                if (3 + j < nw && rnd(buf_[static_cast<std::size_t>(3 + j)]) == 2) {
                    flags[static_cast<std::size_t>(j)] = 1;
                    kept.push_back(value);
                } else if (value != 0.0f) {
                    ++dropped;
                }
            }
            if (dropped > 0) {
                if (first_line("Displacement values for node $$$$$$$$ loadcase $$$$$$$$", 2)) {
                    MSGFIN(external);
                    MSGFIN(lc);
                    MSGPUT("left out on degrees of freedom that are not prescribed.");
                    MSGUSE(2);
                }
                account().read_left_out(AccountKind::kLoads, kUnprescribedValues,
                                        "a value on a degree of freedom that is not prescribed", dropped);
            }
        }
        const int k = static_cast<int>(kept.size());
        if (const int st = header(it, external, lc, (k + 4) / 5 + 1)) return st;
        std::string c;
        put_int(c, frame);
        for (int j = 0; j < n; ++j) c += static_cast<char>('0' + flags[static_cast<std::size_t>(j)]);
        if (const int st = write(c)) return st;
        return reals(kept);
    });
}

int Writer::element_temperatures() {
    return each("BEISTE", "PAPP11", [&](std::span<const float> r, Outcome& out) {
        if (r.size() < 9) return out.leave("a record shorter than its kind");
        int nw = 0;
        const int e = rnd(r[5]);
        if (const int st = get("GELMNT1", e, nw))
            return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GELMNT1", "PAPP11");
        const int external = rnd(buf_[1]);
        if (rnd(r[2]) != 1 || rnd(r[4]) != 1) {
            if (first_line("Element $$$$$$$ has varying temperature load. Not translated.", 1)) {
                MSGFIN(external);
                MSGUSE(1);
            }
            return out.leave("a temperature that varies over the element");
        }
        if (const int st = header(11, external, rnd(r[1]), 1, 1)) return st;
        const std::array<double, 1> t = {r[8]};
        return reals(t);
    });
}

int Writer::gravity() {
    return each("BGRAV", "PAPI90", [&](std::span<const float> r, Outcome& out) {
        if (r.size() < 8) return out.leave("a record shorter than its kind");
        const int lc = rnd(r[1]);
        if (rnd(r[4]) != 0) {
            MSGPUT("Stiff ends also contribute to gravitational load in");
            MSGPUT("loadcase no.:$$$$$$$$. Only flexible part translated.");
            MSGFIN(lc);
            MSGUSE(1);
        }
        const double x = r[5], y = r[6], z = r[7];
        const double g = vec::length(std::array<double, 3>{x, y, z});
        if (!(g > 0.0)) {
            // A gravity without a direction cannot be written as scale and direction.
            MSGPUT("Gravity of loadcase $$$$$$$$ has no direction, not written");
            MSGFIN(lc);
            MSGUSE(1);
            return out.leave("a gravity of 0", Harm::kNothingToCarry);
        }
        if (const int st = header(90, 0, lc, 2)) return st;
        std::string c;
        put_int(c, 0);
        for (int k = 0; k < 3; ++k) put_real(c, 0.0);
        if (const int st = write(c)) return st;
        const std::array<double, 4> v = {g, x / g, y / g, z / g};
        return reals(v);
    });
}

int Writer::node_masses() {
    return each("BNMASS", "PAPI92", [&](std::span<const float> r, Outcome& out) {
        if (r.size() < 3) return out.leave("a record shorter than its kind");
        const int in = rnd(r[1]);
        const int n = std::clamp(rnd(r[2]), 0, static_cast<int>(r.size()) - 3);
        const int external = external_node_.at(in);
        std::array<double, 9> m{};
        for (int k = 0; k < std::min(n, 9); ++k) m[static_cast<std::size_t>(k)] = r[static_cast<std::size_t>(3 + k)];
        if (const int st = header(92, 0, external, 2)) return st;
        if (const int st = reals(std::span<const double>(m.data(), 5))) return st;
        return reals(std::span<const double>(m.data() + 5, 4));
    });
}

// Packet 93 (INTERGRAPH): beam line loads, one packet per loaded global
// component, then pressures and vector loads of 3- and 4-node shells. A
// load the packet cannot carry is named and left out; the run then ends
// with 1.
int Writer::element_loads() {
    if (const int st = each("BELOAD1", "PAPI93",
                            [&](std::span<const float> r, Outcome& out) { return beam_element_load(r, out); }))
        return st;
    return each("BEUSLO", "PAPI93",
                [&](std::span<const float> r, Outcome& out) { return surface_element_load(r, out); });
}

// A load left out of packet 93 for WHY: its message (when said) with
// severity 2, and the account's.
int left_out(bool said, Outcome& out, std::string_view why) {
    if (said) MSGUSE(2);
    return out.leave(why);
}

std::string texts16(std::initializer_list<std::string_view> words) {
    std::string c;
    for (std::string_view w : words) layout::put_text(c, w, 16);
    while (!c.empty() && c.back() == ' ') c.pop_back();
    return c;
}

int Writer::beam_element_load(std::span<const float> r, Outcome& out) {
    if (r.size() < 16) return out.leave("a record shorter than its kind");
    // A packet 93 for each global component the load has.
    out.items = 0;
    for (std::size_t c = 0; c < 3; ++c) out.items += r[10 + c] != 0.0f || r[13 + c] != 0.0f ? 1 : 0;
    const int lc = rnd(r[1]), e = rnd(r[5]);
    int nw = 0;
    if (const int st = get("GELMNT1", e, nw))
        return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GELMNT1", "PAPI93");
    const int external = rnd(buf_[1]), type = rnd(buf_[3]);
    if (type != 15) {
        const bool said = first_line("Elementload is not translated", 2);
        if (said) {
            MSGPUT("for element number $$$$$$$$, not a beam");
            MSGFIN(external);
        }
        return left_out(said, out, "a line load on an element that is not a beam");
    }
    if (rnd(r[2]) == 2) {
        const bool said = first_line("Cannot translate point load on element $$$$$$$$", 2);
        if (said) MSGFIN(external);
        return left_out(said, out, "a point load on a beam");
    }
    if (rnd(r[4]) == 1 && first_line("Load on element $$$$$$$$ is not measured between flex. ends", 1)) {
        MSGFIN(external);
        MSGUSE(1);
    }
    float length = 0.0f;
    std::array<float, 6> xyz{};
    int ist = 0;
    KIFELG(e, length, xyz, ist);
    if (ist != 0) return fail(ist, "KIFELG", "GELMNT1", "PAPI93");
    static constexpr std::array<std::string_view, 3> kComponent = {"X", "Y", "Z"};
    for (std::size_t c = 0; c < 3; ++c) {
        const double start = r[10 + c], end = r[13 + c];
        if (start == 0.0 && end == 0.0) continue;
        if (const int st = header(93, external, lc, 3)) return st;
        if (const int st = write("000000")) return st;
        if (const int st = write(texts16({kComponent[c], "GLO", "ABS", "PT"}))) return st;
        const std::array<double, 4> v = {start, end, r[6], static_cast<double>(length) - r[7]};
        if (const int st = reals(v)) return st;
    }
    return 0;
}

int Writer::surface_element_load(std::span<const float> r, Outcome& out) {
    if (r.size() < 9) return out.leave("a record shorter than its kind");
    const int lc = rnd(r[1]), kind = rnd(r[2]), e = rnd(r[5]);
    const int n = std::clamp(rnd(r[6]), 0, static_cast<int>(r.size()) - 9);
    int nw = 0;
    if (const int st = get("GELMNT1", e, nw))
        return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GELMNT1", "PAPI93");
    const int external = rnd(buf_[1]);
    const ElementTypeRow* row = ELBPAT(rnd(buf_[3]));
    if (row == nullptr || (row->shape != 3 && row->shape != 4) || row->nodes > 4) {
        const bool said = first_line("Surface load not translated for element $$$$$$$ ", 2);
        if (said) {
            MSGFIN(external);
            MSGPUT("Can only translate surface load for 3 & 4 node shells");
        }
        return left_out(said, out, "a surface load on an element other than a 3- or 4-node shell");
    }
    const int nodes = row->nodes;
    const auto value = [&](int k) { return static_cast<double>(r[static_cast<std::size_t>(9 + k)]); };
    std::array<double, 4> v{};
    if (kind == 1) {
        if (n != nodes) {
            const bool said = first_line("NDOF is $$ on elem. $$$$$$$$,", 2);
            if (said) {
                MSGFIN(n);
                MSGFIN(external);
                MSGPUT("should be $$ for normal pressure. Load is not translated");
                MSGFIN(nodes);
            }
            return left_out(said, out, "a pressure whose value count is not the element's node count");
        }
        for (int k = 0; k < nodes; ++k) v[static_cast<std::size_t>(k)] = value(k);
        if (const int st = header(93, external, lc, 3)) return st;
        if (const int st = write("100000")) return st;
        if (const int st = write(texts16({"LOC", "PRESSURE"}))) return st;
        return reals(v);
    }
    if (kind != 2) {
        const bool said = first_line("Surface load of type $$ on element $$$$$$$$ is not translated", 2);
        if (said) {
            MSGFIN(kind);
            MSGFIN(external);
        }
        return left_out(said, out, "a surface load of a type other than pressure and components");
    }
    if (n != 3 * nodes) {
        const bool said = first_line("NDOF is $$ on elem. $$$$$$$$,", 2);
        if (said) {
            MSGFIN(n);
            MSGFIN(external);
            MSGPUT("should be $$ for component load. Load is not translated");
            MSGFIN(3 * nodes);
        }
        return left_out(said, out, "a component load whose value count is not three a node");
    }
    // One direction for the element: the sum of its node vectors; each node
    // keeps its load along it.
    std::array<double, 3> dir{};
    for (int k = 0; k < nodes; ++k)
        for (int j = 0; j < 3; ++j) dir[static_cast<std::size_t>(j)] += value(3 * k + j);
    const double len = vec::length(dir);
    if (!(len > 0.0)) {
        if (first_line("Surface load on element $$$$$$$$ loadcase $$$$$$$$ has no direction, not written", 1)) {
            MSGFIN(external);
            MSGFIN(lc);
            MSGUSE(1);
        }
        return out.leave("a component load of 0", Harm::kNothingToCarry);
    }
    dir = vec::unit(dir);
    bool parallel = true;
    for (int k = 0; k < nodes; ++k) {
        const std::array<double, 3> p = {value(3 * k), value(3 * k + 1), value(3 * k + 2)};
        const double along = vec::dot(p, dir);
        v[static_cast<std::size_t>(k)] = along;
        const double rest = vec::distance(p, vec::scaled(dir, along));
        if (rest > 1.0e-5 * std::max(1.0, std::fabs(along))) parallel = false;
    }
    if (!parallel &&
        first_line("Surface load on element $$$$$$$$ loadcase $$$$$$$$ is written along one direction,", 1)) {
        MSGFIN(external);
        MSGFIN(lc);
        MSGPUT("its node vectors are not parallel");
        MSGUSE(1);
    }
    if (const int st = header(93, external, lc, 4)) return st;
    if (const int st = write("100000")) return st;
    if (const int st = write(texts16({"GLO", "VECTOR"}))) return st;
    if (const int st = reals(v)) return st;
    return reals(dir);
}

// Packet 6: beam line loads in the beam's local axes over the whole beam
// (a segment load becomes the linear load of the same resultant and moment
// about end 1).
int Writer::beam_loads() {
    return each("BELOAD1", "PAPP06", [&](std::span<const float> r, Outcome& out) {
        if (r.size() < 16) return out.leave("a record shorter than its kind");
        const int e = rnd(r[5]);
        int nw = 0;
        if (const int st = get("GELMNT1", e, nw))
            return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GELMNT1", "PAPP06");
        const int external = rnd(buf_[1]), type = rnd(buf_[3]);
        const std::array<int, 2> nodes = {rnd(buf_[5]), nw > 6 ? rnd(buf_[6]) : rnd(buf_[5])};
        if (type != 15) {
            if (first_line("Element $$$$$$$$ is not a beam,", 1)) {
                MSGFIN(external);
                MSGPUT(" can only translate loads for beam elements.");
                MSGUSE(1);
            }
            return out.leave("a line load on an element that is not a beam");
        }
        if (rnd(r[4]) == 1 && first_line("Load on element $$$$$$$$ is not measured between flex. ends", 1)) {
            MSGFIN(external);
            MSGUSE(1);
        }
        if (rnd(r[2]) == 2) {
            if (first_line("Cannot translate point load on element $$$$$$$$", 2)) {
                MSGFIN(external);
                MSGUSE(2);
            }
            return out.leave("a point load on a beam");
        }
        const int rst = get("GELREF1", e, nw);
        if (rst > 1) return fail(rst, "GRES73", "GELREF1", "PAPP06");
        if (rst == 1) std::fill(buf_.begin(), buf_.begin() + 13, 0.0f);  // no references: no axis, no offsets
        const int tr = rnd(buf_[12]), ecc = rnd(buf_[11]);
        std::array<int, 2> eccno{};
        if (ecc > 0) eccno = {ecc, ecc};
        if (ecc == -1) {
            std::size_t at = 13;
            if (rnd(buf_[9]) == -1) at += 2;
            if (rnd(buf_[10]) == -1) at += 2;
            for (std::size_t k = 0; k < 2 && at + k < static_cast<std::size_t>(nw); ++k) eccno[k] = rnd(buf_[at + k]);
        }
        std::array<std::array<double, 3>, 2> end{};
        for (std::size_t k = 0; k < 2; ++k) {
            if (const int st = get("GCOORD", nodes[k], nw))
                return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GCOORD", "PAPP06");
            end[k] = {buf_[2], buf_[3], buf_[4]};
            if (eccno[k] > 0 && get("GECCEN", eccno[k], nw) == 0)
                for (std::size_t j = 0; j < 3; ++j) end[k][j] += buf_[2 + j];
        }
        std::array<double, 3> x = {end[1][0] - end[0][0], end[1][1] - end[0][1], end[1][2] - end[0][2]};
        const double length = vec::length(x);
        std::array<double, 3> q1 = {r[10], r[11], r[12]}, q2 = {r[13], r[14], r[15]};
        const double l1 = r[6], l2 = r[7];
        if (l1 != 0.0 || l2 != 0.0) {
            if (length < 1.0e-5) {
                MSGPUT("Line load is given, but element $$$$$$$ has no lenght");
                MSGFIN(external);
                MSGUSE(2);
                return fail(-1, "PAULOA", "BELOAD1", "PAPP06");
            }
            const double a = l1, ln = length - l1 - l2;
            for (std::size_t c = 0; c < 3; ++c) {
                const double res = (q1[c] + q2[c]) * ln / 2.0;
                const double mom = ln * (q1[c] * (a + ln / 2.0) + (q2[c] - q1[c]) * (a + 0.6666667 * ln) / 2.0);
                const double p1 = 4.0 * res / length - 6.0 * mom / (length * length);
                q1[c] = p1;
                q2[c] = 2.0 * res / length - p1;
            }
        }
        std::array<double, 3> z{};
        if (tr > 0 && get("GUNIVEC", tr, nw) == 0) z = {buf_[2], buf_[3], buf_[4]};
        const auto norm = [](std::array<double, 3>& v) {
            v = vec::unit(v);
            return vec::length(v) > 0.0;
        };
        std::array<double, 3> y = vec::cross(z, x);
        if (!norm(x) || !norm(z) || !norm(y)) {
            if (first_line("Element $$$$$$$$ has no local axes, its line load is not translated", 2)) {
                MSGFIN(external);
                MSGUSE(2);
            }
            return out.leave("a line load on a beam without local axes");
        }
        const auto local = [&](const std::array<double, 3>& g) {
            return std::array<double, 3>{vec::dot(x, g), vec::dot(y, g), vec::dot(z, g)};
        };
        const auto a1 = local(q1), a2 = local(q2);
        if (const int st = header(6, external, rnd(r[1]), 3)) return st;
        if (const int st = write("00111100011000000 0")) return st;
        const std::array<double, 6> vals = {a1[0], a1[1], a1[2], a2[0], a2[1], a2[2]};
        return reals(vals);
    });
}

// Packet 21: a named component per set of the working file (GSETMEMB
// records of one set number, with its name from TDSETNAM), its nodes as
// entities of type 5, its elements by their shape (bar 6, triangle 7,
// quadrilateral 8, tetrahedron 9, wedge 11, hexahedron 12: the shape + 4).
int Writer::named_components() {
    // The members of each set, in set number order: internal node numbers,
    // internal element numbers.
    std::map<int, std::pair<std::vector<int>, std::vector<int>>> sets;
    if (const int st = set_members(sets)) return st;
    int named = 0;  // sets of members with a name record
    for (const auto& [number, members] : sets)
        if (const int st = named_component(number, members.first, members.second, named)) return st;
    // A set name with no member record names a set of nothing: no packet
    // 21 is written for it, and it is counted so.
    int names = 0;
    if (const int st = count("TDSETNAM", names)) return fail(st, "GNRC73", "TDSETNAM", "PAPP21");
    if (names > named)
        account().read_left_out(AccountKind::kSets, kNamedComponents, "a set name without members", names - named,
                                Harm::kNothingToCarry);
    return 0;
}

// The member records (GSETMEMB) of the working file gathered by set.
int Writer::set_members(std::map<int, std::pair<std::vector<int>, std::vector<int>>>& sets) {
    int ierr = SFIR73("GSETMEMB", 0);
    if (ierr == rc::kEndOfDataGroup || ierr == rc::kNoPointerTable || ierr == rc::kUnknownDataGroup) return 0;
    if (ierr != 0) return fail(ierr, "SFIR73", "GSETMEMB", "PAPP21");
    // A member record may be longer than the others (any reader's, a
    // formatted file's): room for 65536 words.
    constexpr int kMemberRoom = 1 << 16;
    std::vector<float> rec(kMemberRoom, 0.0f);
    for (;;) {
        FixedText name(8, "GSETMEMB");
        int nw = 0, maxnw = kMemberRoom;
        GREC73(name, nw, rec, maxnw, ierr);
        if (ierr == rc::kEndOfDataGroup) break;
        if (ierr != 0 && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent)
            return fail(ierr, "GREC73", "GSETMEMB", "PAPP21");
        auto& [nodes, elements] = sets[rnd(rec[1])];
        const int of = nw > 3 ? rnd(rec[3]) : 0;
        for (int k = 5; k < nw; ++k) {
            const int member = rnd(rec[static_cast<std::size_t>(k)]);
            if (of == 1) nodes.push_back(member);
            if (of == 2) elements.push_back(member);
        }
        if (of == 1 || of == 2)
            account().read(AccountKind::kSets, kSetMembers, std::max(nw - 5, 0));
        else
            account().read_left_out(AccountKind::kSets, kSetMembers, "of a kind that is neither nodes nor elements",
                                    std::max(nw - 5, 0));
    }
    return 0;
}

// Set NUMBER as a packet 21 of its name (TDSETNAM, or SET and its number);
// NAMED counts the sets whose name record was found.
int Writer::named_component(int number, const std::vector<int>& nodes, const std::vector<int>& elements, int& named) {
    account().read(AccountKind::kSets, kNamedComponents);
    std::string tname, line;
    const int terr = text("TDSETNAM", number, tname, line);
    if (terr < 0) return fail(terr, "GTXT73", "TDSETNAM", "PAPP21");
    if (terr == 0) ++named;
    std::vector<int> pairs;
    pairs.reserve(2 * (nodes.size() + elements.size()));
    for (const int in : nodes) pairs.insert(pairs.end(), {5, external_node_.at(in)});
    for (const int e : elements) {
        int nw = 0;
        if (const int st = get("GELMNT1", e, nw))
            return fail(st == 1 ? -rc::kRecordEmpty : st, "GRES73", "GELMNT1", "PAPP21");
        const ElementTypeRow* row = ELBPAT(rnd(buf_[3]));
        if (row == nullptr) {
            // Not written: counted with the element.
            account().left_out(AccountKind::kSets, kSetMembers, kMemberOfElementLeftOut, 1, Harm::kHarmless);
            continue;
        }
        pairs.insert(pairs.end(), {row->shape + 4, rnd(buf_[1])});
    }
    if (pairs.empty()) {
        if (nodes.empty() && elements.empty())
            account().left_out(AccountKind::kSets, kNamedComponents, "a named component without members", 1,
                               Harm::kNothingToCarry);
        else
            account().left_out(AccountKind::kSets, kNamedComponents, kMemberOfElementLeftOut, 1, Harm::kHarmless);
        return 0;
    }
    std::string name = !line.empty() ? line : tname;
    if (name.empty()) name = "SET" + std::to_string(number);
    const int entities = static_cast<int>(pairs.size()) / 2;
    if (const int st = header(21, number, 2 * entities, 1 + (entities + 4) / 5)) return st;
    std::string c;
    layout::put_text(c, name, layout::kCardColumns);
    while (!c.empty() && c.back() == ' ') c.pop_back();
    if (const int st = write(c)) return st;
    if (const int st = ints(pairs)) return st;
    account().carried(AccountKind::kSets, kNamedComponents);
    account().carried(AccountKind::kSets, kSetMembers, entities);
    return 0;
}

// The writer's cards as the Intergraph property writer sees them.
class IntergraphSink final : public CardSink {
public:
    explicit IntergraphSink(Writer& w) : w_(w) {}
    int header(int it, int id, int iv, int kc, int n1, int n2, int n3, int n4, int n5) override {
        return w_.header(it, id, iv, kc, n1, n2, n3, n4, n5);
    }
    int write(const std::string& card) override { return w_.write(card); }
    void put_real(std::string& card, double v) override { w_.put_real(card, v); }
    void put_int(std::string& card, long long v, int width) override { w_.put_int(card, v, width); }
    int fail(int st, std::string_view callee, std::string_view dtype, std::string_view routine) override {
        return w_.fail(st, callee, dtype, routine);
    }

private:
    Writer& w_;
};

// The records of kinds that no packet of the target carries, counted:
// the loads said in one summary with severity 2; all of them in the account
// as read and left out, which then ends a batch run with 1 unless README
// lists the kind as harmless (named components). 0, or the failure's
// status.
int Writer::not_written() {
    struct Kind {
        std::string_view record, what;
        bool patran, intergraph;
        AccountKind kind;
        Harm harm;
    };
    static constexpr std::array<Kind, 26> kKinds = {{
        {"BEUSLO", "surface loads", true, false, AccountKind::kLoads, Harm::kLost},
        {"BELLO2", "line loads on edges of shells and solids", true, true, AccountKind::kLoads, Harm::kLost},
        {"BGRAV", "gravity loads", true, false, AccountKind::kLoads, Harm::kLost},
        {"BNTEMP", "node temperatures", true, true, AccountKind::kLoads, Harm::kLost},
        {"BNINCO", "initial conditions", true, true, AccountKind::kLoads, Harm::kLost},
        {"BNACCLO", "node accelerations", true, true, AccountKind::kLoads, Harm::kLost},
        {"BEUVLO", "volume loads", true, true, AccountKind::kLoads, Harm::kLost},
        {"BELLAX", "axisymmetric line loads", true, true, AccountKind::kLoads, Harm::kLost},
        {"BNLOAX", "axisymmetric node loads", true, true, AccountKind::kLoads, Harm::kLost},
        {"BNWALO", "node wave loads", true, true, AccountKind::kLoads, Harm::kLost},
        {"BEWALO1", "element wave loads", true, true, AccountKind::kLoads, Harm::kLost},
        {"BEMASS1", "element masses", true, true, AccountKind::kLoads, Harm::kLost},
        {"BEDRAG1", "element drag", true, true, AccountKind::kLoads, Harm::kLost},
        {"BROT", "rotation loads", true, true, AccountKind::kLoads, Harm::kLost},
        {"BRIGDI", "rigid body displacements", true, true, AccountKind::kLoads, Harm::kLost},
        {"BRIGVE", "rigid body velocities", true, true, AccountKind::kLoads, Harm::kLost},
        {"BRIGAC", "rigid body accelerations", true, true, AccountKind::kLoads, Harm::kLost},
        {"MISOPL", "elasto-plastic materials", true, true, AccountKind::kMaterials, Harm::kLost},
        {"MISOHL", "hyperelastic materials", true, true, AccountKind::kMaterials, Harm::kLost},
        {"MISOHNL", "nonlinear hyperelastic materials", true, true, AccountKind::kMaterials, Harm::kLost},
        {"MORSMEL", "anisotropic membrane materials", true, true, AccountKind::kMaterials, Harm::kLost},
        {"MORSSEL", "anisotropic shell materials", true, true, AccountKind::kMaterials, Harm::kLost},
        {"MORSSOL", "anisotropic solid materials", true, true, AccountKind::kMaterials, Harm::kLost},
        {"MTRSOL", "material transformations of solids", true, true, AccountKind::kMaterials, Harm::kLost},
        {"BLDEP", "linear dependencies", true, true, AccountKind::kCards, Harm::kLost},
        {"BQDP", "quadratic dependencies", true, true, AccountKind::kCards, Harm::kLost},
    }};
    bool any = false;
    for (const Kind& k : kKinds) {
        if (!(s_.kind == kPatranKind ? k.patran : k.intergraph)) continue;
        int n = 0;
        if (const int st = count(k.record, n)) return fail(st, "GNRC73", k.record, "PAPFEM");
        if (n == 0) continue;
        const std::string label = std::string(k.what) + " (" + std::string(k.record) + ")";
        account().read(k.kind, label, n);
        account().left_out(k.kind, label, "the neutral file has no packet for them", n, k.harm);
        if (k.kind != AccountKind::kLoads) continue;
        if (!any) MSGPUT("Left out of the neutral file, which has no packet for them:");
        any = true;
        MSGPUT("$$$$$$$$$$");
        MSGFIN(n);
        MSGATX(1, label);
    }
    if (any) MSGUSE(2);
    return 0;
}

int Writer::intergraph_properties() {
    std::vector<SectionEntry> entries;
    entries.reserve(sections_.size());
    for (const Entry& en : sections_) entries.push_back({en.key, en.material, en.element, en.pid});
    IntergraphSink sink(*this);
    return PAPI04(sink, entries, npids_);
}

int Writer::run() {
    const std::string_view target = s_.kind == kPatranKind ? "PATRAN" : "INTERGRAPH";
    MSGPUT("Translation to $$$$$$$$$$ started");
    MSGFTX(target);
    MSGPUT(" ");
    MSGUSE(0);
    int st = number_properties();
    if (st == 0) st = plan_extra_nodes();
    if (st == 0) st = plan_point_masses();
    const auto packet = [&](int it, auto&& body) {
        if (st != 0) return;
        begin(it);
        st = body();
        if (st == 0) end(it);
    };
    packet(25, [&] { return title(); });
    packet(26, [&] { return summary(); });
    packet(1, [&] {
        const int n = nodes();
        return n != 0 ? n : extra_nodes();
    });
    packet(2, [&] {
        const int e = elements();
        return e != 0 ? e : point_masses();
    });
    packet(3, [&] { return materials(); });
    packet(4, [&] {
        if (s_.kind == kIntergraphKind) return intergraph_properties();
        const int p = properties();
        return p != 0 ? p : point_mass_properties();
    });
    packet(5, [&] { return frames(); });
    if (s_.kind == kPatranKind) packet(6, [&] { return beam_loads(); });
    packet(7, [&] { return node_loads(7); });
    packet(8, [&] { return node_loads(8); });
    packet(11, [&] { return element_temperatures(); });
    packet(21, [&] { return named_components(); });
    if (s_.kind == kIntergraphKind) {
        packet(90, [&] { return gravity(); });
        packet(92, [&] { return node_masses(); });
        packet(93, [&] { return element_loads(); });
    }
    packet(99, [&] { return header(99, 0, 0, 1); });
    few_.say_counts();
    if (st == 0) st = not_written();
    if (st == 0) {
        // What the packets put hold, set against what the writers said
        // they carried.
        account().written(census_.settle());
        MSGPUT("Translation to $$$$$$$$$$ completed");
        MSGFTX(target);
        MSGUSE(0);
    } else {
        MSGPUT("Translation to $$$$$$$$$$ is not completed");
        MSGFTX(target);
        MSGPUT("Error return from $$$$$$ ");
        MSGFTX("PAPFEM");
        MSGUSE(2);
    }
    return st;
}

}  // namespace

int PAPFEM(int unit, const WriteSettings& settings) {
    MSGJNL(1, -1);
    Writer w(unit, settings);
    const int st = w.run();
    MSGJNL(1, 2);
    return st;
}

}  // namespace brx::patran
