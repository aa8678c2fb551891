// The distributed loads of a neutral file (packet 6) and the geometry they
// may be given on (patches and hyperpatches, packets 33 and 34, the nodes
// generated on them, packets 43 and 44, and the elements on them, packet
// 45). The packets are kept as they are read; once the whole file is read,
// convert() turns every kept load into element loads of the superelement:
// BELOAD1 for edge loads on beams, BELLO2 for edge loads on the other
// elements, BEUSLO for face loads.
//
// What holds:
//  - every count and index taken from a card is checked before it is used:
//    value counts against the cards of the packet, the number of values per
//    element group of packet 45 against the record buffer, load case
//    numbers against 1..1000, node and element numbers against the model;
//    a packet that fails a check ends the READ (status 2 or 4, reported);
//  - a load that a KARVO element cannot take (flags that name no edge or
//    face, a face number outside 1..6, a tractional NORMAL load ...) skips
//    only that load case entry, with its message; the READ goes on;
//  - nothing is kept in the working file but the element loads made.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "convert/patran/internal/reader.h"
#include "convert/patran/layout.h"
#include "convert/patran/patran.h"

namespace brx::patran {

// One packet 6 as read.
struct StoredLoad {
    int patran_case = 0;
    int internal = 0;  // element
    int external = 0;
    int kind = 0;    // 0 edge load, else face load
    int evalue = 0;  // 1: one element group of values
    int nvalue = 0;  // 1: one group per flagged node
    std::array<int, 6> comp{};
    std::array<int, 8> node_flags{};
    int face = 0;
    int nc = 0;        // components flagged
    int nn = 0;        // nodes flagged
    bool bar = false;  // on a bar element
    std::vector<float> values;
};

// The account's label of a distributed load: beam line loads, line loads on
// the edges of other elements, surface loads.
std::string_view load_label(int kind, bool bar);

// An edge or face of an element found from the node flags of a load: its
// number (line number, or side code 10^(sides - side)), its nodes (local
// positions in element node order) and, per node, the value groups whose
// mean it takes (none: the node takes no value).
struct LoadedPart {
    int number = 0;
    int side = 0;  // side number (faces)
    std::vector<int> nodes;
    std::vector<std::vector<int>> groups;
};

// PATKLI and the side finder: the edge (face) of element type TYPE whose
// corner nodes are exactly the flagged ones. 0 found, -1 none (with the
// message when the type has no lines or sides).
[[nodiscard]] int find_loaded_edge(int type, std::span<const int, 8> flags, LoadedPart& out);
[[nodiscard]] int find_loaded_face(int type, std::span<const int, 8> flags, LoadedPart& out);

// EVALHG: the patch (KIND 3) or hyperpatch (KIND 4) of the coefficients at
// the parametric point, N co-ordinates. Returns false for another kind.
bool evaluate_geometry(int kind, std::span<const double> coef, std::span<const double, 3> uvw, int n,
                       std::span<double> out);
// PATKHT: the axes (columns) of the patch or hyperpatch at the parametric
// point. 0, or 1 when they cannot be formed (unit matrix; the caller says
// so).
int geometry_axes(int kind, std::span<const double> coef, std::span<const double, 3> uvw, std::array<float, 9>& axes);

class DistributedLoads {
public:
    // The axes of frame F at a point: 0, 1 (unit matrix, reported), or a
    // negative data store status.
    using FrameAxes = std::function<int(int, std::span<const float, 3>, std::array<float, 9>&)>;

    // CUT: the reader's cut card (a read error of a packet that holds it is
    // the end of the file).
    // FEW: the reader's count of messages said per element or load.
    DistributedLoads(const ReadSettings& s, std::vector<std::array<int, 6>>& counts, const CutCard& cut,
                     FewOfAKind& few)
        : s_(s), counts_(counts), cut_(cut), few_(few) {}

    // Whether a load case asked for HYPERPATCH co-ordinates.
    bool geometry_wanted() const;

    // The packets; CARDS are the KC data cards of the packet of header H.
    [[nodiscard]] int packet_load(const layout::Header& h, std::span<const std::string> cards,
                                  const NumberTable& elements, const ElementList& elems);
    [[nodiscard]] int packet_geometry(const layout::Header& h, std::span<const std::string> cards);
    [[nodiscard]] int packet_geometry_nodes(const layout::Header& h, std::span<const std::string> cards,
                                            const NumberTable& nodes);
    [[nodiscard]] int packet_associativity(const layout::Header& h, std::span<const std::string> cards,
                                           const NumberTable& elements);

    // PATKLE: the kept loads into element loads. HEADER is the reader's last
    // packet header (for the error reports). 0 or the failure's status.
    [[nodiscard]] int convert(const layout::Header& header, const ElementList& elems, const FrameAxes& frame_axes);

    int stored() const { return static_cast<int>(loads_.size()); }

private:
    struct Geometry {
        std::vector<double> coef;
    };
    struct Association {
        int entity = 0;
        int kind = 0;
        std::vector<int> positions;
    };
    struct Element {
        int type = 0, shape = 0, config = 0;
        std::vector<int> nodes;  // internal
        std::vector<int> external;
        std::vector<std::array<float, 3>> xyz;
        std::vector<std::array<double, 3>> uvw;  // parametric, HYPERPATCH loads only
        int geometry_kind = 0;
        const std::vector<double>* coef = nullptr;
    };

    int convert_one(const StoredLoad& l, const ElementList& elems, const FrameAxes& frame_axes);
    int element_data(const StoredLoad& l, const ElementList& elems, Element& el);
    int parametric(const StoredLoad& l, Element& el);
    int face_load(const StoredLoad& l, int e, const Element& el, const FrameAxes& frame_axes);
    bool loaded_face(const StoredLoad& l, const LoadCaseEntry& x, const Element& el, LoadedPart& part, int& side,
                     int& normal, int& sign);
    int face_values(const StoredLoad& l, int e, const Element& el, const LoadedPart& part, int normal, int sign,
                    const FrameAxes& frame_axes, std::vector<float>& values, bool& tractional, bool& dropped);
    int edge_load(const StoredLoad& l, int e, const Element& el, const FrameAxes& frame_axes);
    int beam_load(const StoredLoad& l, int e, const Element& el);
    int beam_axes(const Element& el, int internal, std::array<float, 9>& axes);
    int axes_at(const StoredLoad& l, int e, const Element& el, const std::array<float, 3>& at,
                const std::array<double, 3>& uvw, int node, bool face, std::array<float, 9>& axes,
                const FrameAxes& frame_axes);
    int make_table(std::string_view name);
    int put(std::string_view name, const std::vector<float>& values);
    int get(std::string_view name, int key, int& nw);
    int fail(int st, std::string_view routine, std::string_view dtype = "");
    bool neglected(const StoredLoad& l, std::string_view first, std::string_view why, std::string_view reason,
                   int severity = 1);
    void carried(const StoredLoad& l);
    void listing(const StoredLoad& l, int e, bool face, const Element& el, const std::vector<int>& nodes,
                 const std::vector<float>& values, int per_node);

    const ReadSettings& s_;
    std::vector<std::array<int, 6>>& counts_;
    const CutCard& cut_;
    FewOfAKind& few_;
    layout::Header h_{};
    std::vector<StoredLoad> loads_;
    std::map<std::pair<int, int>, Geometry> geometry_;                           // (kind, id)
    std::map<std::tuple<int, int, int>, std::array<double, 3>> geometry_nodes_;  // (kind, id, sequence)
    std::map<int, Association> associations_;                                    // internal element
    std::set<std::string> tables_;
    std::vector<float> got_ = std::vector<float>(1100, 0.0f);
    bool headed_ = false;
    int elements_ = 0;
};

}  // namespace brx::patran
