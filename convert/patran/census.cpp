// The census of READ and WRITE PATRAN and INTERGRAPH (internal/census.h):
// the rules of the working file's records a READ made, and a scanner of
// the neutral file a WRITE made, with the ledger of its references. The scanner reads the file as a reader
// of another program would: a header card of I2, 8I8, the number of cards
// it announces passed over, the one field it needs of a data card read
// where the layout puts it. It shares nothing with the writer.
#include "convert/patran/internal/census.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/patran/internal/tables.h"
#include "convert/patran/patran.h"
#include "services/references.h"

namespace brx::patran {
namespace {

// BEISTE records from packet 11 (word 4 is 1) and those made from node
// temperatures (word 4 is 2).
long long element_temperature(std::span<const float> w) { return w.size() > 4 && w[4] == 1.0f ? 1 : 0; }
long long made_from_node_temperatures(std::span<const float> w) { return w.size() > 4 && w[4] == 2.0f ? 1 : 0; }
// A node's reference to a frame: its BNDOF names one (a reference dropped
// keeps its record with 0 there).
long long framed(std::span<const float> w) { return w.size() > 2 && w[2] != 0.0f ? 1 : 0; }
// The members of a GSETMEMB record: its words after the set number, the
// record's index within the set, the set type and a 0 (by the record's own
// word count, also where the census sees only its first words).
long long set_members(std::span<const float> w) {
    return w.empty() ? 0 : std::max(0LL, static_cast<long long>(std::lround(w[0])) - 5);
}

using K = AccountKind;

// A rule with its fields left out as 0.
constexpr CensusRule rule(std::string_view type, AccountKind kind, std::string_view label = "",
                          long long (*items)(std::span<const float>) = nullptr, int distinct = 0) {
    return {type, kind, label, items, distinct};
}

// The rules of A and then B.
template <std::size_t A, std::size_t B>
constexpr std::array<CensusRule, A + B> joined(const std::array<CensusRule, A>& a, const std::array<CensusRule, B>& b) {
    std::array<CensusRule, A + B> out{};
    for (std::size_t k = 0; k < A; ++k) out[k] = a[k];
    for (std::size_t k = 0; k < B; ++k) out[A + k] = b[k];
    return out;
}

// What both readers make. A property packet makes one of GBEAMG, GELTH
// and the matrix records; a standard section's own record (GPIPE ...)
// goes with the GBEAMG of its number and is not counted. Node temperatures
// are counted as the element temperatures they make.
constexpr std::array<CensusRule, 22> kEitherRead = {{
    rule("GNODE", K::kNodes),
    rule("BNDOF", K::kNodes, "frame references", &framed),
    rule("GELMNT1", K::kElements),
    rule("MISOSEL", K::kMaterials),
    rule("MORSMEL", K::kMaterials),
    rule("MORSSOL", K::kMaterials),
    rule("GBEAMG", K::kProperties),
    rule("GELTH", K::kProperties),
    rule("MGSPRNG", K::kProperties),
    rule("MGDAMP", K::kProperties),
    rule("MGMASS", K::kProperties),
    rule("MSHGLSP", K::kProperties),
    rule("MGLDAMP", K::kProperties),
    rule("MGLMASS", K::kProperties),
    rule("MAXSPR", K::kProperties),
    rule("MAXDMP", K::kProperties),
    rule("BNLOAD", K::kLoads, "node forces"),
    rule("BNDISPL", K::kLoads, "node displacements"),
    rule("BEISTE", K::kLoads, "element temperatures", &element_temperature),
    rule("BEISTE", K::kLoads, kMadeFromNodeTemperatures, &made_from_node_temperatures),
    rule("GSETMEMB", K::kSets, "", nullptr, 1),
    rule("GSETMEMB", K::kSets, kSetMembers, &set_members),
}};

// PATRAN: its distributed loads by what they become, the gravity of its
// GRAVITY load cases.
constexpr auto kPatranRead = joined(kEitherRead, std::array<CensusRule, 4>{{
                                                     rule("BELOAD1", K::kLoads, "beam line loads"),
                                                     rule("BELLO2", K::kLoads, "line loads on edges"),
                                                     rule("BEUSLO", K::kLoads, "surface loads"),
                                                     rule("BGRAV", K::kLoads, "gravity"),
                                                 }});

// Intergraph: its node masses (packet 92), its element loads (packets 6
// and 93) in one line, its gravity from inertia loads (packet 90).
constexpr auto kIntergraphRead = joined(kEitherRead, std::array<CensusRule, 4>{{
                                                         rule("BNMASS", K::kProperties, "node masses"),
                                                         rule("BELOAD1", K::kLoads, "element loads"),
                                                         rule("BEUSLO", K::kLoads, "element loads"),
                                                         rule("BGRAV", K::kLoads, "inertia loads"),
                                                     }});

// What the packets of a written neutral file are in the account of the
// WRITE: packet type, kind, label (empty: the kind as a whole). Packets 2
// and 4 of a PATRAN point mass (configuration 13) and the two load types
// of packet 93 are told apart by the scanner.
struct PacketFigure {
    int it;
    AccountKind kind;
    std::string_view label;
};
constexpr std::string_view kPointMasses = "point masses (BNMASS)";
constexpr std::array<PacketFigure, 11> kPatranPackets = {{
    {1, K::kNodes, ""},
    {2, K::kElements, ""},
    {2, K::kElements, kPointMasses},
    {3, K::kMaterials, "MISOSEL"},
    {4, K::kProperties, ""},
    {4, K::kProperties, kPointMasses},
    {5, K::kCards, "coordinate frames (BNTRCOS)"},
    {6, K::kLoads, "beam line loads (BELOAD1)"},
    {7, K::kLoads, "node forces (BNLOAD)"},
    {8, K::kLoads, "node displacements (BNDISPL)"},
    {11, K::kLoads, "element temperatures (BEISTE)"},
}};
constexpr std::array<PacketFigure, 12> kIntergraphPackets = {{
    {1, K::kNodes, ""},
    {2, K::kElements, ""},
    {3, K::kMaterials, "MISOSEL"},
    {4, K::kProperties, ""},
    {92, K::kProperties, "node masses (BNMASS)"},
    {5, K::kCards, "coordinate frames (BNTRCOS)"},
    {7, K::kLoads, "node forces (BNLOAD)"},
    {8, K::kLoads, "node displacements (BNDISPL)"},
    {11, K::kLoads, "element temperatures (BEISTE)"},
    {90, K::kLoads, "gravity (BGRAV)"},
    {93, K::kLoads, "beam line loads (BELOAD1)"},
    {93, K::kLoads, "surface loads (BEUSLO)"},
}};
// Both: named components, when the model has sets, and their members (the
// entities of their lists, two integers each: the header's IV).
constexpr PacketFigure kSetPacket = {21, K::kSets, "named components (GSETMEMB)"};

std::span<const PacketFigure> packets_of(int kind) {
    if (kind == kIntergraphKind) return kIntergraphPackets;
    return kPatranPackets;
}

// An integer field of a card, columns FROM (0-based) for WIDTH; false when
// it holds anything but blanks around an optional sign and digits.
bool field_int(std::string_view card, std::size_t from, std::size_t width, int& value) {
    value = 0;
    std::string_view f = from < card.size() ? card.substr(from, width) : std::string_view();
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    while (!f.empty() && (f.back() == ' ' || f.back() == '\r')) f.remove_suffix(1);
    if (f.empty()) return true;
    if (f.front() == '+') f.remove_prefix(1);
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
    return ec == std::errc() && end == f.data() + f.size();
}

}  // namespace

CensusRules read_census_rules(int kind) {
    if (kind == kIntergraphKind) return kIntergraphRead;
    return kPatranRead;
}

OutputCensus write_census_figures(int kind) {
    OutputCensus census;
    for (const PacketFigure& p : packets_of(kind)) census.add(p.kind, p.label, 0);
    census.add(kSetPacket.kind, kSetPacket.label, 0);
    census.add(kSetPacket.kind, kSetMembers, 0);
    return census;
}

namespace {

// Field K (0 IT, 1 ID, 2 IV, 3 KC, 4 N1 ... 8 N5) of a header card (I2, 8I8).
bool header_field(std::string_view card, int k, int& value) {
    return k == 0 ? field_int(card, 0, 2, value) : field_int(card, 2 + 8 * static_cast<std::size_t>(k - 1), 8, value);
}

// The kind of element a PATRAN shape is, as a class of the ledger: a
// property packet's shape and an element packet's must be of one kind.
std::string_view shape_class(int shape) {
    switch (shape_kind(shape)) {
    case ShapeKind::kBar: return "bar";
    case ShapeKind::kShell: return "shell";
    case ShapeKind::kSolid: return "solid";
    default: return "other";
    }
}

// What the packets of a written neutral file define and name, for the
// ledger of its references: nodes and elements (point masses included) by
// their numbers; an element's property (card 1, PID; 0 names none), of the
// kind of element its shape is; a property's material (IV; a matrix
// property, a spring's or damper's, holds its values itself and names
// none); a load's node or element (its ID, by its load case; a node
// mass's node its IV). As the
// census of the working file holds them, references to a kind of item the
// file holds none of (a model without materials or properties at all) are
// not held against it: they are handed to the ledger at the end, when the
// file has been seen whole.
class PacketLedger {
public:
    explicit PacketLedger(bool patran) : patran_(patran) {}
    void packet(std::span<const int, 9> h, std::string_view first) {
        const int it = h[0], id = h[1], iv = h[2];
        switch (it) {
        case 1: define(ReferenceKind::kNode, id); break;
        case 2: {
            define(ReferenceKind::kElement, id);
            int pid = 0;
            if (field_int(first, 16, 8, pid) && pid != 0)
                refs_.push_back({ReferenceKind::kElement, id, ReferenceKind::kSection, pid, shape_class(iv), false});
            break;
        }
        case 3: define(ReferenceKind::kMaterial, id); break;
        case 4: {
            define(ReferenceKind::kSection, id, shape_class(h[4]));
            const bool matrix = patran_ ? h[6] >= 10 : h[8] == 4 || h[8] == 5;
            refs_.push_back({ReferenceKind::kSection, id, ReferenceKind::kMaterial, iv, {}, matrix});
            break;
        }
        case 7:
        case 8: refs_.push_back({ReferenceKind::kLoad, iv, ReferenceKind::kNode, id, {}, false}); break;
        case 6:
        case 11:
        case 93: refs_.push_back({ReferenceKind::kLoad, iv, ReferenceKind::kElement, id, {}, false}); break;
        // An Intergraph node mass: its node is the header's IV (its ID 0).
        case 92: refs_.push_back({ReferenceKind::kLoad, id, ReferenceKind::kNode, iv, {}, false}); break;
        default: break;
        }
    }
    void settle(OutputCensus& census) {
        for (const Ref& r : refs_)
            if (held_[static_cast<std::size_t>(r.kind)])
                ledger_.refers(r.from, r.from_number, r.kind, r.number, r.need, r.empty_allowed);
        ledger_.settle(census);
    }

private:
    struct Ref {
        ReferenceKind from;
        int from_number;
        ReferenceKind kind;
        int number;
        std::string_view need;  // a class of shape_class
        bool empty_allowed;
    };
    void define(ReferenceKind kind, int number, std::string_view cls = {}) {
        ledger_.defined(kind, number, cls);
        held_[static_cast<std::size_t>(kind)] = true;
    }
    bool patran_;
    ReferenceLedger ledger_;
    std::vector<Ref> refs_;
    std::array<bool, static_cast<std::size_t>(ReferenceKind::kLoad) + 1> held_{};
};

}  // namespace

OutputCensus neutral_file_census(const std::string& path, int kind, int& status) {
    status = 0;
    OutputCensus census = write_census_figures(kind);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        status = 1;
        return census;
    }
    const bool patran = kind == kPatranKind;
    PacketLedger ledger(patran);
    std::string card;
    while (std::getline(in, card)) {
        // The header: IT in columns 1-2, KC in 19-26, N3 in 43-50; the
        // other words are read where they count.
        std::array<int, 9> h{};
        if (card.empty() || card == "\r") continue;
        if (!header_field(card, 0, h[0]) || !header_field(card, 3, h[3]) || !header_field(card, 6, h[6]) ||
            h[3] < 0) {
            status = 1;
            return census;
        }
        const int it = h[0], kc = h[3], n3 = h[6];
        const bool named = it == 1 || it == 2 || it == 3 || it == 4 || it == 6 || it == 7 || it == 8 || it == 11 ||
                           it == 21 || it == 92 || it == 93;
        for (int k : {1, 2, 4, 8})
            if (named && !header_field(card, k, h[static_cast<std::size_t>(k)])) {
                status = 1;
                return census;
            }
        // The end packet is its header alone, whatever its count says.
        if (it == 99) break;
        std::string first;
        for (int k = 0; k < kc; ++k) {
            std::string c;
            if (!std::getline(in, c)) {
                status = 1;  // a file that ends inside a packet
                return census;
            }
            if (k == 0) first = std::move(c);
        }
        if (it == 25 || it == 26) continue;
        ledger.packet(h, first);
        if (it == kSetPacket.it) {
            census.add(kSetPacket.kind, kSetPacket.label);
            census.add(kSetPacket.kind, kSetMembers, std::max(h[2], 0) / 2);
            continue;
        }
        // Packet 2: the configuration is the second field of card 1 (I8);
        // packet 4: the header's N3. Packet 93: the load type is column 1.
        int config = 0;
        if (it == 2 && !field_int(first, 8, 8, config)) status = 1;
        if (it == 4) config = n3;
        const bool point_mass = patran && (it == 2 || it == 4) && config == 13;
        const bool surface = it == 93 && !first.empty() && first[0] == '1';
        bool counted = false;
        for (const PacketFigure& p : packets_of(kind)) {
            if (p.it != it) continue;
            if ((it == 2 || it == 4) && patran && point_mass != (p.label == kPointMasses)) continue;
            if (it == 93 && surface != (p.label == "surface loads (BEUSLO)")) continue;
            census.add(p.kind, p.label);
            counted = true;
            break;
        }
        // A packet the writer has no business writing shows as a card of
        // its own, which no account carries.
        if (!counted) census.add(K::kCards, "packet " + std::to_string(it));
    }
    if (in.bad()) status = 1;
    // What the file's packets name and what they define: each reference
    // that does not resolve is a line of the census (and of the account).
    ledger.settle(census);
    return census;
}

void census_lines(ConversionAccount& account, int kind, bool read) {
    // Every kind of load, the materials, the sets and the frames written
    // have their lines; the rest have theirs as they are met, and a kind
    // the census counts that has none gets its line of zeros at the end.
    // What the reader makes of other items (element temperatures of node
    // temperatures) is carried only: it has its line when it is made.
    const auto line = [&](AccountKind k, std::string_view label) {
        if (!label.empty() && k != K::kNodes && k != K::kElements && k != K::kProperties &&
            label != kMadeFromNodeTemperatures)
            account.line(k, label);
    };
    if (read) {
        for (const CensusRule& r : read_census_rules(kind)) line(r.kind, r.label);
        return;
    }
    const OutputCensus figures = write_census_figures(kind);
    for (const OutputCensus::Figure& f : figures.figures()) line(f.kind, f.label);
}

}  // namespace brx::patran
