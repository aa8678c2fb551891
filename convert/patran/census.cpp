// The census of READ and WRITE PATRAN and INTERGRAPH (internal/census.h):
// the rules of the working file's records a READ made, and the count of
// the neutral file a WRITE puts, kept as the writer's put routine puts
// each card, with the ledger of its references. It takes what was put as
// a reader of another program would: the words of a header card, the one
// field it needs of a first data card where the layout puts it; it shares
// nothing with the packet writers but the cards they put.
#include "convert/patran/internal/census.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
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
// of packet 93 are told apart by what the writer put on them.
struct PacketFigure {
    int it;
    AccountKind kind;
    std::string_view label;
};
constexpr std::string_view kPointMasses = "point masses (BNMASS)";
constexpr std::string_view kSurfaceLoads = "surface loads (BEUSLO)";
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
    {93, K::kLoads, kSurfaceLoads},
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

NeutralCensus::NeutralCensus(int kind) : patran_(kind != kIntergraphKind), figures_(packets_of(kind).size(), 0) {}

void NeutralCensus::header(const layout::Header& h) {
    if (pending_) packet(h_, {});
    h_ = h;
    // An element packet names its property and its configuration on its
    // first card, a packet 93 its load type: counted when that card is put.
    pending_ = h.it() == 2 || h.it() == 93;
    if (!pending_) packet(h_, {});
}

void NeutralCensus::card(std::string_view c) {
    if (!pending_) return;
    pending_ = false;
    packet(h_, c);
}

// One packet put: HEADER, with FIRST its first data card where it names
// something there. What it defines and names goes to the ledger at once:
// references are resolved when the ledger settles, the whole file seen.
// Node or element NUMBER put: kept; the ledger is told one beyond the
// numbers a 4-byte real holds, and one put again (with its first putting,
// so that it finds the two).
void NeutralCensus::define(ReferenceKind kind, Numbers& numbers, long long number) {
    if (number < 1 || number > kLargestExactRecordNumber) {
        ledger_.defined(kind, number);
        return;
    }
    if (numbers.put(number)) return;
    if (told_.insert({static_cast<int>(kind), number}).second) ledger_.defined(kind, number);
    ledger_.defined(kind, number);
}

// A load of LOAD_CASE on node or element NUMBER: resolved at once (every
// node and element is put before the loads), the ledger told it only when
// it names one not put.
void NeutralCensus::load(ReferenceKind kind, const Numbers& numbers, long long load_case, long long number) {
    if (!numbers.has(number)) ledger_.refers(ReferenceKind::kLoad, load_case, kind, number);
}

void NeutralCensus::packet(const layout::Header& h, std::string_view first) {
    const int it = h.it(), id = h.id(), iv = h.iv();
    switch (it) {
    case 1: define(ReferenceKind::kNode, nodes_, id); break;
    case 2: {
        define(ReferenceKind::kElement, elements_, id);
        int pid = 0;
        static_cast<void>(field_int(first, 16, 8, pid));  // the writer's own field: it reads
        if (pid != 0) named_sections_.try_emplace({pid, shape_class(iv)}, id);
        break;
    }
    case 3: ledger_.defined(ReferenceKind::kMaterial, id); break;
    case 4: {
        ledger_.defined(ReferenceKind::kSection, id, shape_class(h.n(1)));
        // A matrix property (a spring's, damper's or mass's) holds its
        // values itself and names no material.
        const bool matrix = patran_ ? h.n(3) >= 10 : h.n(5) == 4 || h.n(5) == 5;
        ledger_.refers(ReferenceKind::kSection, id, ReferenceKind::kMaterial, iv, {}, matrix);
        break;
    }
    case 7:
    case 8: load(ReferenceKind::kNode, nodes_, iv, id); break;
    case 6:
    case 11:
    case 93: load(ReferenceKind::kElement, elements_, iv, id); break;
    // An Intergraph node mass: its node is the header's IV (its ID 0).
    case 92: load(ReferenceKind::kNode, nodes_, id, iv); break;
    default: break;
    }
    // The title, the summary and the end packet are no item of the account.
    if (it == 25 || it == 26 || it == layout::kLastPacketType) return;
    if (it == kSetPacket.it) {
        ++sets_;
        members_ += std::max(iv, 0) / 2;
        return;
    }
    // Packet 2: the configuration is the second field of card 1 (I8);
    // packet 4: the header's N3. Packet 93: the load type is column 1.
    int config = 0;
    if (it == 2) static_cast<void>(field_int(first, 8, 8, config));
    if (it == 4) config = h.n(3);
    const bool point_mass = patran_ && (it == 2 || it == 4) && config == 13;
    const bool surface = it == 93 && !first.empty() && first[0] == '1';
    const std::span<const PacketFigure> figures = packets_of(patran_ ? kPatranKind : kIntergraphKind);
    for (std::size_t k = 0; k < figures.size(); ++k) {
        const PacketFigure& p = figures[k];
        if (p.it != it) continue;
        if ((it == 2 || it == 4) && patran_ && point_mass != (p.label == kPointMasses)) continue;
        if (it == 93 && surface != (p.label == kSurfaceLoads)) continue;
        ++figures_[k];
        return;
    }
    // A packet the writer has no business writing shows as a card of its
    // own, which no account carries.
    ++others_[it];
}

OutputCensus NeutralCensus::settle() {
    if (pending_) packet(h_, {});
    pending_ = false;
    OutputCensus census;
    const std::span<const PacketFigure> figures = packets_of(patran_ ? kPatranKind : kIntergraphKind);
    for (std::size_t k = 0; k < figures.size(); ++k) census.add(figures[k].kind, figures[k].label, figures_[k]);
    census.add(kSetPacket.kind, kSetPacket.label, sets_);
    census.add(kSetPacket.kind, kSetMembers, members_);
    for (const auto& [it, n] : others_) census.add(K::kCards, "packet " + std::to_string(it), n);
    // What the packets name and what they define: each reference that
    // does not resolve is a line of the census (and of the account), the
    // first element that named a property standing for all that did.
    for (const auto& [section, element] : named_sections_)
        ledger_.refers(ReferenceKind::kElement, element, ReferenceKind::kSection, section.first, section.second);
    ledger_.settle(census);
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
