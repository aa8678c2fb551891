// The element checks of the stress transformation: an element's record read
// and its type normalised (TRELEM, TRETYP), and its node list re-sequenced
// by the class of its type (CHGSEQ with SEQCLS, EL2DIM, EL3DIM, ELTRSI).
//
// What holds:
//  - a type without a re-sequencing class leaves the node list as it was
//    (some with a warning, the others silently);
//  - a node count that the class's table does not know leaves the list as
//    it was and gives kStrangeNodeCount after the print lines that name the
//    routine and the element: the caller reports the element and passes it
//    over, the program goes on;
//  - an element record that holds fewer node numbers than its type has is
//    re-sequenced on the nodes it holds, so that it meets the same check.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/message.h"
#include "commands/internal/transform.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "resultdata/records.h"

namespace brx::commands {
namespace {

// The types of each disposition (general solids 100 to 163 count as 20).
constexpr bool in(int type, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), type) != list.end();
}
constexpr bool illegal_with_message(int t) {
    return t < 1 || (t >= 69 && t <= 99) || t > 163 || in(t, {1, 2, 22, 39, 50, 53, 54}) || (t >= 62 && t <= 65);
}
constexpr bool illegal_quietly(int t) {
    return (t >= 11 && t <= 14) || (t >= 16 && t <= 19) || t == 40 || (t >= 45 && t <= 49) || t == 51 || t == 52 ||
           (t >= 55 && t <= 58) || (t >= 66 && t <= 68);
}

// The new order of a node list: the new position i takes the old node at
// the i-th entry (from 1).
struct Order {
    int n;
    std::initializer_list<int> from;
};

constexpr std::array<Order, 3> kTwoDim = {{{3, {1, 3, 2}}, {6, {1, 2, 3, 4, 5, 6}}, {8, {1, 3, 5, 7, 2, 4, 6, 8}}}};
constexpr std::array<Order, 3> kThreeDim = {{
    {10, {1, 3, 5, 10, 2, 4, 6, 7, 8, 9}},
    {15, {1, 3, 5, 10, 12, 14, 2, 4, 6, 7, 8, 9, 11, 13, 15}},
    {20, {1, 3, 5, 7, 13, 15, 17, 19, 2, 4, 6, 8, 9, 10, 11, 12, 14, 16, 18, 20}},
}};
constexpr std::array<Order, 3> kTransition = {{
    {12, {1, 5, 7, 9, 10, 2, 6, 8, 3, 11, 12, 4}},
    {15, {1, 7, 11, 4, 9, 14, 2, 12, 6, 5, 8, 15, 3, 13, 10}},
    {18, {1, 9, 4, 6, 12, 15, 17, 2, 3, 5, 7, 8, 10, 11, 13, 14, 16, 18}},
}};

int reorder(std::span<const Order> table, std::string_view routine, int ielno, int n, std::span<int> nodes) {
    for (const Order& o : table) {
        if (o.n != n) continue;
        if (static_cast<int>(nodes.size()) < n) break;
        std::vector<int> old(nodes.begin(), nodes.begin() + n);
        int i = 0;
        for (int from : o.from) nodes[static_cast<std::size_t>(i++)] = old[static_cast<std::size_t>(from - 1)];
        return 0;
    }
    std::array<char, 80> line{};
    std::snprintf(line.data(), line.size(), " STRANGE ELEMENT OF%3d NODES DETECTED ", n);
    dhs_print(line.data());
    dhs_print(" IN " + std::string(routine) + " .... RUN STOPPED");
    std::snprintf(line.data(), line.size(), " RELEVANT ELEMENT IS IELNO=%5d", ielno);
    dhs_print(line.data());
    return kStrangeNodeCount;
}

int nearest(float v) { return std::fabs(v) < 2.0e9f ? static_cast<int>(std::lround(v)) : 0; }

}  // namespace

int SEQCLS(int type) {
    if (type >= 100 && type <= 163) type = 20;
    if (illegal_with_message(type)) {
        MSGPUT("WARNING: ILLEGAL ELEMENT TYPE DETECTED : $$$$$$");
        MSGFIN(type);
        MSGUSE(1);
        return kNoSequenceClass;
    }
    if (illegal_quietly(type)) return kNoSequenceClass;
    if (in(type, {23, 28, 29, 35, 61})) return kTwoDimClass;
    if (in(type, {20, 30, 31})) return kThreeDimClass;
    if (in(type, {36, 37, 38})) return kTransitionClass;
    return kKeepOrderClass;
}

int EL2DIM(int ielno, int n, std::span<int> nodes) { return reorder(kTwoDim, "EL2DIM", ielno, n, nodes); }
int EL3DIM(int ielno, int n, std::span<int> nodes) { return reorder(kThreeDim, "EL3DIM", ielno, n, nodes); }
int ELTRSI(int ielno, int n, std::span<int> nodes) { return reorder(kTransition, "ELTRSI", ielno, n, nodes); }

int CHGSEQ(int type, int ielno, int n, std::span<int> nodes) {
    const int cls = SEQCLS(type);
    int st = 0;
    switch (cls) {
    case kTwoDimClass: st = EL2DIM(ielno, n, nodes); break;
    case kThreeDimClass: st = EL3DIM(ielno, n, nodes); break;
    case kTransitionClass: st = ELTRSI(ielno, n, nodes); break;
    default: break;
    }
    return st != 0 ? st : cls;
}

int TRETYP(int type, int& nnodes, bool& changed) {
    int ntype = type;
    if (type >= 100 && type <= 163) ntype = 20;
    if (type == 61) ntype = 28;
    changed = ntype != type;
    int st = 0;
    ELTNOD(ntype, nnodes, st);
    if (st != 0) nnodes = 0;
    return ntype;
}

int TRELEM(int iel, ElementCheck& e) {
    constexpr int kElementWords = 28;
    std::array<float, kElementWords> rec{};
    const std::array<int, 1> ref = {iel};
    int nw = 0, st = 0;
    GRES73("GELMNT1", nw, ref, 1, rec, kElementWords, st);
    if (st == rc::kLongerThanBuffer) st = 0;
    if (st != 0) return st;
    nw = std::clamp(nw, 0, kElementWords);
    if (nw < 5) return rc::kRecordEmpty;
    e.ext = nearest(rec[1]);
    e.type = nearest(rec[3]);
    bool changed = false;
    e.ntype = TRETYP(e.type, e.nnodes, changed);
    e.nodes.clear();
    for (int k = 6; k <= nw; ++k) e.nodes.push_back(nearest(rec[static_cast<std::size_t>(k - 1)]));
    // A record of fewer node numbers than the type has is re-sequenced on
    // what it holds, which the node-count check refuses.
    const int n = std::min(e.nnodes, static_cast<int>(e.nodes.size()));
    e.sequence = CHGSEQ(e.ntype, iel, n, e.nodes);
    return 0;
}

}  // namespace brx::commands
