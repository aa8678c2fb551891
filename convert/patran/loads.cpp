// The distributed loads of a neutral file and the geometry they may be
// given on: packets 6, 33, 34, 43, 44 and 45 kept as read, then turned into
// BELOAD1, BELLO2 and BEUSLO records once the whole file is read. The
// packet layouts are in layout.h; what holds is in internal/loads.h.
#include "convert/patran/internal/loads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "base/message.h"
#include "base/vecmat.h"
#include "convert/patran/internal/tables.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "services/account.h"
#include "services/services.h"

namespace brx::patran {
namespace {

// Packet 6 carries this many node flags, and the same limit bounds the corner numbers that
// group_of and flagged_corners look at.
constexpr int kNodeFlags = 8;
constexpr int kRecordBuffer = 1004;  // words of the longest record
// A patch has 16 coefficients for each of 3 co-ordinates and a hyperpatch 64 for each;
// evaluate_geometry splits the array by the same 16 and 64, so these numbers must change together.
constexpr int kPatchCoefficients = 48;
constexpr int kHyperpatchCoefficients = 192;
// Room for the node list of one line or side. The arrays handed to ELTLIN and ELTSID have this
// size.
constexpr int kListNodes = 27;
// Serves as the shortest vector length that still has a direction, and as the tolerance when a
// HYDRO direction is compared with 1.
constexpr float kTiny = 1.0e-6f;

// The normal component (1..3) and its sign of solid faces 1..6.
constexpr std::array<int, 6> kFaceComponent = {1, 1, 2, 2, 3, 3};
// Read in parallel with kFaceComponent: face 4 gives component 2 with sign -1, so a value of 5 on
// that face is stored as -5.
constexpr std::array<int, 6> kFaceSign = {1, -1, 1, -1, 1, -1};

// Indexed by the interpretation of a load case, 0 to 6, so the order must follow the interp
// constants. The names are padded to the 11 places of the message field they fill.
constexpr std::array<std::string_view, 7> kInterpretation = {"OMITTED    ", "NORMAL     ", "VECTOR     ", "COMPONENT  ",
                                                             "HYDRO      ", "GRAVITY    ", "TEMPERATURE"};

// Data store records hold integers as reals, so type, node and reference numbers are rounded, not
// truncated, on the way back. The clamp keeps the result within int before the cast.
int rnd(double v) { return static_cast<int>(std::lround(std::clamp(v, -2.0e9, 2.0e9))); }
std::size_t at(int k) { return static_cast<std::size_t>(k); }

// The status is returned so that a caller can hand it straight to fail, which adds the routine
// name and the packet header to the report.
int wrong_cards(const layout::Header& h) {
    MSGPUT("Wrong number of data cards in packet $$, KC = $$$$$$$$");
    MSGFIN(h.it());
    MSGFIN(h.kc());
    MSGUSE(2);
    return status::kReadError;
}

// N reals, five to a card, from card FIRST on.
bool card_reals(std::span<const std::string> cards, std::size_t first, std::span<double> out) {
    // With 7 reals the first card gives 5 and the next one 2. On a missing card or an unreadable
    // field the result is false, and OUT may by then be partly filled, so callers drop it.
    const std::size_t n = out.size();
    for (std::size_t k = 0; k < n; k += layout::kRealsPerCard) {
        const std::size_t m = std::min<std::size_t>(layout::kRealsPerCard, n - k);
        // The card count in the header may be smaller than the value count asks for, so each card
        // is checked before it is indexed.
        if (first + k / layout::kRealsPerCard >= cards.size()) return false;
        const std::string& c = cards[first + k / layout::kRealsPerCard];
        if (!layout::read_singles(c, 0, out.subspan(k, m))) {
            say_refused_reals(c, 0, static_cast<int>(m));
            return false;
        }
    }
    return true;
}

// Rounds up: 48 reals at five to a card need 10 cards, 192 need 39, and no values need none.
std::size_t cards_for(long long n, int per_card) { return static_cast<std::size_t>((n + per_card - 1) / per_card); }

// The value group of flag C (1..8): the number of set flags among 1..C, 0
// when flag C is not set.
int group_of(std::span<const int, 8> flags, int c) {
    // With flags 1, 0, 1, 1 flag 3 has group 2 and flag 4 group 3, while flag 2 has none. Values
    // are stored only for set flags, so the flag number itself cannot serve as an index. Corner
    // number 0, a mid-side node, also ends here with 0.
    if (c < 1 || c > kNodeFlags || flags[at(c - 1)] <= 0) return 0;
    int g = 0;
    for (int k = 1; k <= c; ++k) g += flags[at(k - 1)] > 0 ? 1 : 0;
    return g;
}

// The corner number of every local node of TYPE (index 1..n; 0 a mid-side
// or face node). False when the type's nodes cannot be told.
bool corner_numbers(int type, std::vector<int>& corner) {
    // Corners are counted in local node order, skipping nodes of kind 1. When corners and mid-side
    // nodes alternate, local nodes 1, 3, 5 and 7 become corners 1 to 4, and these are the numbers
    // the node flags of a load refer to.
    int n = 0, st = 0;
    ELTNOD(type, n, st);
    if (st != 0 || n < 1) return false;
    // One element more than there are nodes, so that local node numbers index it directly; element
    // 0 stays unused.
    corner.assign(at(n + 1), 0);
    int c = 0;
    for (int k = 1; k <= n; ++k) {
        int kind = 0;
        ELTNMP(type, k, kind);
        if (kind < 0) return false;
        if (kind != 1) corner[at(k)] = ++c;
    }
    return true;
}

// The set of corner numbers of a node list; the flags of exactly these
// corners name the list.
std::set<int> corners_of(std::span<const int> nodes, const std::vector<int>& corner) {
    // Mid-side nodes drop out, so a 2-node and a 3-node edge between the same corners give the
    // same set and match the same flags.
    std::set<int> s;
    for (int v : nodes)
        if (v >= 1 && at(v) < corner.size() && corner[at(v)] > 0) s.insert(corner[at(v)]);
    return s;
}

// The other side of the comparison: flag C stands for corner C, so this set can be held directly
// against corners_of.
std::set<int> flagged_corners(std::span<const int, 8> flags) {
    std::set<int> s;
    for (int c = 1; c <= kNodeFlags; ++c)
        if (flags[at(c - 1)] > 0) s.insert(c);
    return s;
}

// Every node of the part: (its own group), and a node without one that is
// the middle node of a 3-node line of the type takes the two groups of the
// line's end nodes.
void fill_groups(int type, std::span<const int, 8> flags, const std::vector<int>& corner, LoadedPart& out) {
    // Works in three passes whose order matters: corners take their own group, then middle nodes
    // of lines take two, and what is still empty takes all corner groups. A node served by an
    // earlier pass is left alone by the later ones.
    out.groups.assign(out.nodes.size(), {});
    for (std::size_t k = 0; k < out.nodes.size(); ++k) {
        const int v = out.nodes[k];
        if (v >= 1 && at(v) < corner.size() && corner[at(v)] > 0) {
            const int g = group_of(flags, corner[at(v)]);
            if (g > 0) out.groups[k] = {g};
        }
    }
    int nlin = 0, st = 0;
    ELTNLN(type, nlin, st);
    for (std::size_t k = 0; k < out.nodes.size(); ++k) {
        // Filled nodes are corners with a set flag; going on with them could replace their own
        // value by a mean.
        if (!out.groups[k].empty()) continue;
        for (int l = 1; l <= nlin && st == 0; ++l) {
            std::array<int, kListNodes> ln{};
            int n = 0, ls = 0;
            ELTLIN(type, l, n, ln, ls);
            // The middle node stands second in a 3-node line, so elements 0 and 2 are the ends
            // whose groups it takes.
            if (ls != 0 || n != 3 || ln[1] != out.nodes[k]) continue;
            const auto ga = group_of(flags, ln[0] >= 1 && at(ln[0]) < corner.size() ? corner[at(ln[0])] : 0);
            const auto gb = group_of(flags, ln[2] >= 1 && at(ln[2]) < corner.size() ? corner[at(ln[2])] : 0);
            // Both ends must carry a value. A middle node with only one loaded end is left for the
            // last pass instead of taking half a load.
            if (ga > 0 && gb > 0) {
                out.groups[k] = {ga, gb};
                break;
            }
        }
    }
    // A node inside the face (the centre of a 9-node shell) takes the mean
    // of the face's corners.
    std::vector<int> all;
    // Collected before anything is filled in, and only from nodes with a single group, so each
    // loaded corner counts once. For a 9-node face with groups 1 to 4 the centre gets all four.
    // With no corner group the list stays empty and group_values gives zeros.
    for (std::size_t k = 0; k < out.nodes.size(); ++k)
        if (out.groups[k].size() == 1) all.push_back(out.groups[k][0]);
    for (auto& g : out.groups)
        if (g.empty()) g = all;
}

// The three global components of a local vector V by the axes (columns).
std::array<float, 3> turn(const std::array<float, 9>& m, const std::array<float, 3>& v) {
    // M holds the axes one after another, so its first three numbers are the first axis in global
    // components. A local (0, 0, 2) with third axis (0, 1, 0) becomes (0, 2, 0).
    std::array<float, 3> r{};
    for (std::size_t i = 0; i < 3; ++i) r[i] = m[i] * v[0] + m[3 + i] * v[1] + m[6 + i] * v[2];
    return r;
}

std::array<float, 9> unit() {
    std::array<float, 9> m{};
    MXUNIT(m, 3, 3);
    return m;
}

// The mean over GROUPS of the values of components 1..6 (0 where a
// component is not flagged or a value is missing).
std::array<float, 6> group_values(const StoredLoad& l, const std::vector<int>& groups) {
    // Values lie group after group, each with one number per flagged component. With components 1
    // and 3 flagged, group 2 owns numbers 2 and 3 counted from 0, and they go to V[0] and V[2].
    std::array<float, 6> v{};
    if (groups.empty()) return v;
    for (int g : groups) {
        int slot = 0;
        for (std::size_t c = 0; c < 6; ++c) {
            if (l.comp[c] <= 0) continue;
            // The slot moves on for each flagged component even when its value is missing, so the
            // remaining components keep their places.
            const long long idx = static_cast<long long>(g - 1) * l.nc + slot++;
            if (g >= 1 && idx < static_cast<long long>(l.values.size()))
                v[c] += l.values[static_cast<std::size_t>(idx)];
        }
    }
    // The divisor is the number of groups asked for, so a missing value weighs in as zero. A
    // middle node between ends of 2 and 4 gets 3.
    for (float& x : v) x /= static_cast<float>(groups.size());
    return v;
}

}  // namespace

// ---- edges and faces ----------------------------------------------------------------------

int find_loaded_edge(int type, std::span<const int, 8> flags, LoadedPart& out) {
    // Returns 0 with OUT filled from the first line that matches, or -1 with OUT untouched. The
    // match is by corner set, so the order in which the type lists its nodes does not matter.
    int nlin = 0, st = 0;
    ELTNLN(type, nlin, st);
    if (st != 0 || nlin < 1) {
        MSGPUT("KARVO element type $$$$$$ has no lines");
        MSGFIN(type);
        MSGUSE(2);
        return -1;
    }
    std::vector<int> corner;
    if (!corner_numbers(type, corner)) return -1;
    const std::set<int> want = flagged_corners(flags);
    for (int l = 1; l <= nlin; ++l) {
        std::array<int, kListNodes> ln{};
        int n = 0, ls = 0;
        ELTLIN(type, l, n, ln, ls);
        if (ls != 0 || n < 1) continue;
        const std::span<const int> nodes(ln.data(), at(n));
        // The sets must be equal: a line that merely lies within the flagged corners is not taken,
        // so the four flags of a face do not pass for one of its edges.
        if (corners_of(nodes, corner) != want) continue;
        out = {};
        out.number = l;
        out.nodes.assign(nodes.begin(), nodes.end());
        fill_groups(type, flags, corner, out);
        return 0;
    }
    return -1;
}

int find_loaded_face(int type, std::span<const int, 8> flags, LoadedPart& out) {
    // The same search as for edges, over the sides of the type. The lines are asked for as well,
    // since fill_groups needs them to find the middle nodes of the face.
    int nsid = 0, st = 0;
    ELTNSD(type, nsid, st);
    if (st != 0 || nsid < 1) {
        MSGPUT("KARVO element type $$$$$$ has no sides");
        MSGFIN(type);
        MSGUSE(2);
        return -1;
    }
    int nlin = 0;
    ELTNLN(type, nlin, st);
    if (st != 0 || nlin < 1) {
        MSGPUT("KARVO element type $$$$$$ has no lines");
        MSGFIN(type);
        MSGUSE(2);
        return -1;
    }
    std::vector<int> corner;
    if (!corner_numbers(type, corner)) return -1;
    const std::set<int> want = flagged_corners(flags);
    for (int s = 1; s <= nsid; ++s) {
        std::array<int, kListNodes> sn{};
        int n = 0, ss = 0;
        ELTSID(type, s, n, sn, ss);
        if (ss != 0 || n < 1) continue;
        const std::span<const int> nodes(sn.data(), at(n));
        if (corners_of(nodes, corner) != want) continue;
        out = {};
        out.side = s;
        // The side is kept as a decimal digit position, the first side being the leftmost digit.
        // Of six sides, side 1 becomes 100000, side 5 becomes 10 and side 6 becomes 1. loaded_face
        // passes this number on as the side word of elements that are not shells.
        out.number = 1;
        for (int k = s; k < nsid; ++k) out.number *= 10;
        out.nodes.assign(nodes.begin(), nodes.end());
        fill_groups(type, flags, corner, out);
        return 0;
    }
    return -1;
}

// ---- patches and hyperpatches --------------------------------------------------------------

bool evaluate_geometry(int kind, std::span<const double> coef, std::span<const double, 3> uvw, int n,
                       std::span<double> out) {
    // KIND is the entity kind of packet 45, one more than the number of parameters. Parameters
    // beyond those of the kind are ignored.
    const int dims = kind - 1;  // 1 line, 2 patch, 3 hyperpatch
    if (dims < 1 || dims > 3 || n < 1 || n > 3 || out.size() < at(n)) return false;
    const int per = dims == 1 ? 4 : dims == 2 ? 16 : 64;
    // COEF holds N blocks, one per co-ordinate, and is checked in full here, so the loops below
    // index it without further tests. A false result leaves OUT as it was.
    if (coef.size() < at(per * n)) return false;
    std::array<std::array<double, 4>, 3> f{};
    for (std::size_t d = 0; d < 3; ++d) {
        const double t = uvw[d], t2 = t * t, t3 = t2 * t;
        // The cubic Hermite functions: the first two weigh the end values, the last two the end
        // slopes. At t = 0 they are 1, 0, 0, 0, at t = 1 they are 0, 1, 0, 0, and at t = 0.5 they
        // are 0.5, 0.5, 0.125, -0.125.
        f[d] = {1.0 - 3.0 * t2 + 2.0 * t3, 3.0 * t2 - 2.0 * t3, t - 2.0 * t2 + t3, t3 - t2};
    }
    for (int c = 0; c < n; ++c) {
        double sum = 0.0;
        for (int l = 0; l < (dims == 3 ? 4 : 1); ++l)
            for (int j = 0; j < (dims >= 2 ? 4 : 1); ++j)
                for (int k = 0; k < 4; ++k) {
                    double w = f[0][at(k)];
                    if (dims >= 2) w *= f[1][at(j)];
                    if (dims == 3) w *= f[2][at(l)];
                    // The first parameter runs fastest within a co-ordinate's block. For the
                    // second co-ordinate of a patch, k = 2 and j = 3 give coefficient 16 + 2 + 12
                    // = 30, counted from 0.
                    sum += coef[at(c * per + k + 4 * j + 16 * l)] * w;
                }
        // Stored in single precision, as the records hold it.
        out[at(c)] = static_cast<double>(static_cast<float>(sum));
    }
    return true;
}

// The axes are the directions in which the point moves when one parameter grows by 0.01. They
// follow the geometry and are not made perpendicular to each other, so on a skewed patch the first
// two meet at the skew angle.
int geometry_axes(int kind, std::span<const double> coef, std::span<const double, 3> uvw, std::array<float, 9>& axes) {
    // A refused evaluation leaves the point at zero. Every difference then vanishes, and the
    // function ends with unit axes and the result 1.
    const auto eval = [&](double du, double dv, double dw) {
        const std::array<double, 3> p = {uvw[0] + du, uvw[1] + dv, uvw[2] + dw};
        std::array<double, 3> v{};
        (void)evaluate_geometry(kind, coef, p, 3, v);
        return v;
    };
    const auto p0 = eval(0, 0, 0);
    const auto diff = [&](const std::array<double, 3>& p) {
        return std::array<float, 3>{static_cast<float>(p[0] - p0[0]), static_cast<float>(p[1] - p0[1]),
                                    static_cast<float>(p[2] - p0[2])};
    };
    const auto norm = [&](std::array<float, 3>& a) {
        // A vector too short to have a direction is left unscaled, so that the length test below
        // still finds it short. The input is copied because the result goes into the same array.
        if (vec::length(a) > kTiny) VCNORM(std::array<float, 3>(a), 3, a);
    };
    std::array<float, 3> e1 = diff(eval(0.01, 0, 0)), e2 = diff(eval(0, 0.01, 0)), e3{};
    norm(e1);
    norm(e2);
    // A hyperpatch has a third parameter to step along. A patch has none, so its third axis is the
    // normal of the two tangents, and it vanishes when they are parallel.
    if (kind == 4)
        e3 = diff(eval(0, 0, 0.01));
    else
        VCROSS(e1, e2, e3);
    norm(e3);
    if (vec::length(e1) > kTiny && vec::length(e2) > kTiny && vec::length(e3) > kTiny) {
        for (std::size_t k = 0; k < 3; ++k) {
            axes[k] = e1[k];
            axes[3 + k] = e2[k];
            axes[6 + k] = e3[k];
        }
        return 0;
    }
    // A collapsed edge or parallel tangents give no axes. The caller gets global axes and a 1,
    // which axes_at turns into a warning while the load is still applied.
    axes = unit();
    return 1;
}

// ---- packets --------------------------------------------------------------------------------

bool DistributedLoads::geometry_wanted() const {
    // Transformation -2 asks for the axes of the patch or hyperpatch an element lies on. Only such
    // entries need the coefficients, node parameters and associations of packets 33, 34, 43, 44
    // and 45.
    for (int e = 1; e <= kMappingEntries; ++e)
        if (s_.mapping.entry[at(e)].transformation == -2) return true;
    return false;
}

std::string_view load_label(int kind, bool bar) {
    // These words are the headings of the conversion account. Reading, leaving out and carrying a
    // load take them from here, so one load stays under one heading. Being on a bar makes no
    // difference to a surface load.
    return kind != 0 ? "surface loads" : bar ? "beam line loads" : "line loads on edges";
}

// A load case entry of a load that is not converted: its message (the
// first few of a kind said in full, SEVERITY), and in the account as left
// out for REASON. True when the message was said (its caller may add a
// line of its own then, flushed by itself).
bool DistributedLoads::neglected(const StoredLoad& l, std::string_view first, std::string_view why,
                                 std::string_view reason, int severity) {
    // The account is written before the message limit is asked, so loads whose message is held
    // back are still counted.
    current_account().left_out(AccountKind::kLoads, load_label(l.kind, l.bar), reason);
    // The limit is kept per pair of text and cause: two different causes under the same first line
    // each get their own first few messages.
    if (!few_.say(std::string(first) + " / " + std::string(why.empty() ? reason : why), severity)) return false;
    MSGPUT(first);
    MSGPUT("element number $$$$$$$$ loadcase $$$$$$$$");
    MSGFIN(l.external);
    MSGFIN(l.patran_case);
    if (!why.empty()) MSGPUT(why);
    MSGUSE(severity);
    return true;
}

void DistributedLoads::carried(const StoredLoad& l) {
    // Called once the record has been stored, so a failed write does not count as carried.
    current_account().carried(AccountKind::kLoads, load_label(l.kind, l.bar));
}

int DistributedLoads::fail(int st, std::string_view routine, std::string_view dtype) {
    // The report names the packet in h_, so each packet method and convert set it before anything
    // can fail. The status returned is the one after cut_short, and callers pass it up unchanged.
    st = cut_short(cut_, st);
    PATERR(st, h_, routine, dtype);
    return st;
}

// Packet 6.
int DistributedLoads::packet_load(const layout::Header& h, std::span<const std::string> cards,
                                  const NumberTable& elements, const ElementList& elems) {
    // The first card holds 17 one-digit fields and a two-digit face number: kind, element value
    // flag, node value flag, six component flags, eight node flags. The values follow from the
    // second card on.
    h_ = h;
    if (cards.empty()) return fail(wrong_cards(h), "PATK06");
    StoredLoad l;
    std::array<int, 17> f{};
    bool ok = true;
    for (std::size_t k = 0; k < f.size(); ++k)
        ok = layout::read_int(layout::field(cards[0], static_cast<int>(k), 1), f[k]) && ok;
    ok = layout::read_int(layout::field(cards[0], 17, 2), l.face) && ok;
    if (!ok) return fail(status::kReadError, "PATK06");
    l.kind = f[0];
    l.evalue = f[1] != 0 ? 1 : 0;
    l.nvalue = f[2] != 0 ? 1 : 0;
    for (std::size_t c = 0; c < 6; ++c) {
        // Flags are brought to 0 or 1 so that their sums, nc and nn, are the counts the value
        // layout depends on.
        l.comp[c] = f[3 + c] > 0 ? 1 : 0;
        l.nc += l.comp[c];
    }
    for (std::size_t k = 0; k < 8; ++k) {
        l.node_flags[k] = f[9 + k] > 0 ? 1 : 0;
        l.nn += l.node_flags[k];
    }
    // Node groups come first and the element value, if there is one, makes a last group. Four
    // flagged nodes with one component and both value flags give (4 + 1) * 1 = 5 values, the
    // element's being group 5.
    const int nv = (l.nvalue * l.nn + l.evalue) * l.nc;
    if (1 + cards_for(nv, layout::kRealsPerCard) > cards.size()) return fail(wrong_cards(h), "PATK06");
    std::vector<double> v(at(nv), 0.0);
    if (!card_reals(cards, 1, v)) return fail(status::kReadError, "PATK06");
    const int iv = h.iv();
    // The load case serves as an index into the mapping and counts_ below, so it is tested before
    // either is touched.
    if (!load_case_in_range(iv)) return fail(status::kInconsistent, "PATK06");
    l.patran_case = iv;
    l.external = h.id();
    l.internal = elements.find(l.external);
    // One load case of the file may feed several cases of the result. The mapping links them
    // through next, and each entry reached is accounted for as a load of its own.
    std::vector<int> entries;
    for (int e = iv; e != 0 && e <= kMappingEntries && entries.size() < static_cast<std::size_t>(kMappingEntries);
         e = s_.mapping.entry[at(e)].next)
        entries.push_back(e);
    ConversionAccount& account = current_account();
    // An element skipped earlier in the conversion takes its loads with it and reading goes on,
    // whereas a number that was not read at all is an error. The label assumes no bar, because a
    // missing element has no entry to ask.
    if (l.internal == 0 && elements.left_out(l.external)) {
        say_left_out(l.external, 6);
        const std::string_view label = load_label(l.kind, false);
        account.read_left_out(AccountKind::kLoads, label, "on an element left out",
                              static_cast<long long>(entries.size()));
        return 0;
    }
    if (l.internal == 0 || l.internal > elems.count()) {
        MSGPUT("External element number $$$$$$$$ not found");
        MSGFIN(l.external);
        MSGUSE(2);
        return fail(status::kInconsistent, "BFINDN");
    }
    l.bar = elems.at(l.internal).bar;
    const std::string_view label = load_label(l.kind, l.bar);
    // Each entry counted here gets one outcome later, carried, left out or nothing to carry,
    // unless the conversion stops on an error. A new way out of the conversion needs its own
    // account call to keep the sums level.
    account.read(AccountKind::kLoads, label, static_cast<long long>(entries.size()));
    bool wanted = false;
    for (const int e : entries) {
        // Slot 0 counts beam line loads, 1 line loads on element edges and 2 surface loads.
        ++counts_[at(e)][l.kind != 0 ? 2 : l.bar ? 0 : 1];
        if (s_.mapping.entry[at(e)].interpretation != interp::kOmitted)
            wanted = true;
        else
            account.left_out(AccountKind::kLoads, label, kOmittedCase, 1, Harm::kHarmless);
    }
    // A load whose cases are all omitted has been accounted for above, so it need not be stored
    // and convert will not see it.
    if (!wanted) return 0;
    l.values.reserve(v.size());
    for (double x : v) l.values.push_back(static_cast<float>(x));
    loads_.push_back(std::move(l));
    return 0;
}

// Packets 33 and 34: the coefficients of a patch or hyperpatch.
int DistributedLoads::packet_geometry(const layout::Header& h, std::span<const std::string> cards) {
    h_ = h;
    // Packet 33 gives kind 3 and packet 34 kind 4, the same kinds by which packet 45 names an
    // entity. Patches and hyperpatches may share an id, so the kind is part of the key.
    const bool patch = h.it() == 33;
    const int n = patch ? kPatchCoefficients : kHyperpatchCoefficients;
    if (cards_for(n, layout::kRealsPerCard) > cards.size()) return fail(wrong_cards(h), "PATK34");
    Geometry g;
    g.coef.assign(at(n), 0.0);
    if (!card_reals(cards, 0, g.coef)) return fail(status::kReadError, "PATK34");
    // A second packet for the same entity replaces the first.
    geometry_[{patch ? 3 : 4, h.id()}] = std::move(g);
    return 0;
}

// Packets 43 and 44: the parametric co-ordinates of the nodes on a patch or
// hyperpatch, by their sequence in the packet.
int DistributedLoads::packet_geometry_nodes(const layout::Header& h, std::span<const std::string> cards,
                                            const NumberTable& nodes) {
    h_ = h;
    if (cards.size() < 5) return fail(wrong_cards(h), "PATK44");
    std::array<int, 10> c5{};
    if (!layout::read_ints(cards[4], 0, c5)) return fail(status::kReadError, "PATK44");
    // The tenth integer of the fifth card is the number of node cards that follow. Zero or less
    // means that the entity has no nodes, which is not an error.
    const int nn = c5[9];
    if (nn < 1) return 0;
    // The subtraction cannot wrap round, since at least five cards were found above.
    if (at(nn) > cards.size() - 5) return fail(wrong_cards(h), "PATK44");
    const int kind = h.it() == 43 ? 3 : 4;
    for (int i = 1; i <= nn; ++i) {
        const std::string& c = cards[at(4 + i)];
        std::array<double, 3> uvw{};
        std::array<int, 2> ints{};
        if (!layout::read_singles(c, 0, uvw) || !layout::read_ints(c, 3 * layout::kRealWidth, ints))
            return fail(status::kReadError, "PATK44");
        // The node number may carry a minus sign, which is dropped. It is used only to check that
        // the node exists, as the parameters are stored by sequence.
        const int external = ints[1] < 0 ? -ints[1] : ints[1];
        if (nodes.find(external) == 0) {
            MSGPUT("External node number $$$$$$$$ not found");
            MSGFIN(external);
            MSGUSE(2);
            return fail(status::kInconsistent, "BFINDN");
        }
        // The sequence counts from 1, so node 1 is on the sixth card. Packet 45 refers to these
        // sequence numbers, not to node numbers, so they must not be shifted.
        geometry_nodes_[{kind, h.id(), i}] = uvw;
    }
    return 0;
}

// Packet 45: the entity each element lies on and the sequence numbers of
// its nodes in that entity's node list.
int DistributedLoads::packet_associativity(const layout::Header& h, std::span<const std::string> cards,
                                           const NumberTable& elements) {
    h_ = h;
    if (cards.size() < 2) return fail(wrong_cards(h), "PATK45");
    std::array<int, 6> c1{};
    std::array<int, 8> c2{};
    if (!layout::read_ints(cards[0], 0, c1) || !layout::read_ints(cards[1], 0, c2))
        return fail(status::kReadError, "PATK45");
    // Each of the ng groups has nv integers: the sequence numbers of the element's nodes, then the
    // element number last.
    const int entity = c1[1], nv = c2[0], kind = c2[4], ng = h.iv();
    if (ng == 0) return 0;
    // The bounds keep both factors positive before the sizes are worked out, and a group must hold
    // at least its element number.
    if (ng < 0 || nv < 1 || nv > kRecordBuffer - 6) {
        MSGPUT("Element groups $$$$$$$$ of $$$$$$$$ values each cannot be read");
        MSGFIN(ng);
        MSGFIN(nv);
        MSGUSE(2);
        return fail(status::kReadError, "PATK45");
    }
    // Both factors come from the file, so the product is formed in long long, where it cannot
    // overflow before it is compared with the cards present.
    const long long total = static_cast<long long>(ng) * nv;
    if (2 + cards_for(total, layout::kIntsPerCard) > cards.size()) return fail(wrong_cards(h), "PATK45");
    std::vector<int> v(static_cast<std::size_t>(total), 0);
    for (long long k = 0; k < total; k += layout::kIntsPerCard) {
        const std::size_t m = static_cast<std::size_t>(std::min<long long>(layout::kIntsPerCard, total - k));
        if (!layout::read_ints(cards[2 + static_cast<std::size_t>(k / layout::kIntsPerCard)], 0,
                               std::span<int>(v.data() + k, m)))
            return fail(status::kReadError, "PATK45");
    }
    for (int g = 0; g < ng; ++g) {
        // With nv = 5 the group 3, 7, 8, 4, 120 says that element 120 has its nodes at places 3,
        // 7, 8 and 4 of the entity's list.
        const std::span<const int> grp(v.data() + static_cast<std::ptrdiff_t>(g) * nv, at(nv));
        const int external = grp[at(nv - 1)] < 0 ? -grp[at(nv - 1)] : grp[at(nv - 1)];
        const int internal = elements.find(external);
        if (internal == 0 && elements.left_out(external)) {
            // Only this group is skipped; the other elements of the packet still get their
            // association.
            say_left_out(external, 45);
            continue;
        }
        if (internal == 0) {
            MSGPUT("External element number $$$$$$$$ not found");
            MSGFIN(external);
            MSGUSE(2);
            return fail(status::kInconsistent, "BFINDN");
        }
        Association a{entity, kind, {}};
        // Counts the positive numbers ahead of the element number and takes that many from the
        // front, so unused places are expected at the end. The group 1, 2, 6, 5, 0, 0, 0, 0, 120
        // gives four positions.
        const auto m = std::count_if(grp.begin(), grp.end() - 1, [](int x) { return x > 0; });
        a.positions.assign(grp.begin(), grp.begin() + m);
        associations_[internal] = std::move(a);
    }
    return 0;
}

// ---- records ---------------------------------------------------------------------------------

int DistributedLoads::put(std::string_view name, const std::vector<float>& values) {
    // The first word of a record is its own length, including that word. Callers leave it out, so
    // word k of their list is word k + 1 of the record.
    std::vector<float> rec(values.size() + 1);
    rec[0] = static_cast<float>(rec.size());
    std::copy(values.begin(), values.end(), rec.begin() + 1);
    int maxnw = static_cast<int>(rec.size()), ierr = 0;
    PRES73(name, static_cast<int>(rec.size()), rec, maxnw, ierr);
    // A record outside the table counts as stored. Other non-zero codes are reported and returned.
    return ierr == 0 || ierr == rc::kOutsideTable ? 0 : fail(ierr, "PRES73", name);
}

// The record lands in got_, which the next call overwrites, so callers copy what they need before
// reading again. An error is returned without a report, because some callers can do without the
// record.
int DistributedLoads::get(std::string_view name, int key, int& nw) {
    const std::array<int, 1> ref = {key};
    int ierr = 0;
    nw = 0;
    GRES73(name, nw, ref, 1, got_, static_cast<int>(got_.size()), ierr);
    // The two codes about records with the same identification still come with data and count as
    // success.
    if (ierr == 0 || ierr == rc::kMoreSameIdent || ierr == rc::kLastSameIdent) return 0;
    return ierr;
}

int DistributedLoads::make_table(std::string_view name) {
    // The name is entered on the first call, so later calls for the same table return at once and
    // do not create it again.
    if (!tables_.insert(std::string(name)).second) return 0;
    int highest = 1;
    for (int e = 1; e <= kMappingEntries; ++e)
        if (s_.mapping.entry[at(e)].interpretation != interp::kOmitted)
            highest = std::max(highest, s_.mapping.entry[at(e)].karvo_case);
    // The table spans the highest result case in use by the number of elements, each at least 1.
    // convert sets elements_ before the first load for this reason.
    const std::array<int, 2> itab = {highest, std::max(elements_, 1)};
    const int st = PTAB73(name, itab, 0);
    return st >= 0 ? 0 : fail(st, "PTAB73", name);
}

// ---- conversion --------------------------------------------------------------------------------

int DistributedLoads::convert(const layout::Header& header, const ElementList& elems, const FrameAxes& frame_axes) {
    // Runs after the whole file is read, because associations and node parameters may follow the
    // loads that use them. Without stored loads nothing is said or written.
    if (loads_.empty()) return 0;
    h_ = header;
    elements_ = elems.count();
    MSGPUT(" ");
    MSGPUT("Processing $$$$$$$$ line/surface loads");
    MSGFIN(static_cast<int>(loads_.size()));
    MSGUSE(0);
    int done = 0;
    for (const StoredLoad& l : loads_) {
        // The first failure ends the run and leaves out the closing totals. A neglected load is
        // not a failure and is still counted as processed.
        if (const int st = convert_one(l, elems, frame_axes)) return st;
        ++done;
    }
    if (s_.print_unit > 0) {
        char line[80];
        std::snprintf(line, sizeof line, " TOTAL NUMBER OF LINE/SURFACE LOADS =%8d", done);
        (void)recio::write_line(s_.print_unit, line);
    }
    MSGPUT("Number of line/surface loads processed $$$$$$$");
    MSGFIN(done);
    MSGUSE(0);
    return 0;
}

int DistributedLoads::element_data(const StoredLoad& l, const ElementList& elems, Element& el) {
    // Gathers what the load methods need of the element: type, nodes, shape, configuration, and
    // for each local node its external number and position. The three node lists share one order,
    // local node k being at k - 1.
    int nw = 0;
    if (const int ierr = get("GELMNT1", l.internal, nw); ierr != 0) return fail(ierr, "GRES73", "GELMNT1");
    el.type = rnd(got_[3]);
    // Node numbers start at word 5 and run to the end of the record. They are copied out first
    // because the node reads below reuse both got_ and nw.
    for (int k = 5; k < nw; ++k) el.nodes.push_back(rnd(got_[at(k)]));
    const ElementTypeRow* row = ELBPAT(el.type);
    if (row == nullptr) {
        MSGPUT("Unknown KARVO element type $$$$$$");
        MSGFIN(el.type);
        MSGUSE(2);
        return fail(status::kInconsistent, "ELBPAT");
    }
    el.shape = row->shape;
    el.config = elems.at(l.internal).config;
    for (int node : el.nodes) {
        if (const int ierr = get("GNODE", node, nw); ierr != 0) return fail(ierr, "GRES73", "GNODE");
        el.external.push_back(rnd(got_[1]));
        if (const int ierr = get("GCOORD", node, nw); ierr != 0) return fail(ierr, "GRES73", "GCOORD");
        el.xyz.push_back({got_[2], got_[3], got_[4]});
    }
    return 0;
}

// PATKHX: the parametric co-ordinates of the element's nodes on its patch
// or hyperpatch. A missing association or node ends the conversion.
int DistributedLoads::parametric(const StoredLoad& l, Element& el) {
    // Reached only when a load case with transformation -2 takes the load, so files that use no
    // patch axes are not stopped by missing associations.
    const auto it = associations_.find(l.internal);
    if (it == associations_.end() || (it->second.kind != 2 && it->second.kind != 3 && it->second.kind != 4)) {
        MSGPUT("No line, patch or hyperpatch is associated");
        MSGPUT("with element (CFEG table data is missing)");
        MSGPUT("Element number $$$$$$$$");
        MSGFIN(l.external);
        MSGUSE(2);
        return fail(status::kInconsistent, "PATKHX");
    }
    const Association& a = it->second;
    if (a.kind == 2) {
        MSGPUT("Only patch and hyperpatch is implemented");
        MSGPUT("Element $$$$$$$$ is on a line $$$$$$$$");
        MSGFIN(l.external);
        MSGFIN(a.entity);
        MSGUSE(2);
        return fail(status::kInconsistent, "PATKHX");
    }
    const std::string_view what = a.kind == 3 ? "PATCH" : "HYPERPATCH";
    const auto g = geometry_.find({a.kind, a.entity});
    if (g == geometry_.end()) {
        MSGPUT("$$$$$$$$$$$ id $$$$$$$ is not in the file");
        MSGFTX(what);
        MSGFIN(a.entity);
        MSGUSE(2);
        return fail(status::kInconsistent, "PATKHX");
    }
    el.geometry_kind = a.kind;
    // A borrowed pointer into geometry_: EL must not outlive that entry. It being set is also how
    // axes_at knows that patch axes can be computed.
    el.coef = &g->second.coef;
    el.uvw.assign(el.nodes.size(), {});
    const ElementTypeRow* row = ELBPAT(el.type);
    for (std::size_t i = 0; i < a.positions.size() && row != nullptr && i < at(row->nodes); ++i) {
        const auto n = geometry_nodes_.find({a.kind, a.entity, a.positions[i]});
        if (n == geometry_nodes_.end()) {
            MSGPUT("Not able to retrive parametric coordinates");
            MSGPUT("on $$$$$$$$$$$ id $$$$$$$ for internal node $$$$$$$$");
            MSGFTX(what);
            MSGFIN(a.entity);
            MSGFIN(a.positions[i]);
            MSGUSE(2);
            return fail(status::kInconsistent, "PATKHX");
        }
        // The positions come in the file's node order and the type row tells which local node each
        // one is. If order[1] is 3, the second position supplies the parameters of local node 3.
        const int k = row->order[i];
        if (k >= 1 && at(k) <= el.uvw.size()) el.uvw[at(k - 1)] = n->second;
    }
    return 0;
}

int DistributedLoads::convert_one(const StoredLoad& l, const ElementList& elems, const FrameAxes& frame_axes) {
    Element el;
    if (const int st = element_data(l, elems, el)) return st;
    const auto& m = s_.mapping.entry;
    // The chain of cases is walked twice. The first pass finds out whether any case takes the load
    // and whether patch parameters are needed, as the second pass depends on both for its first
    // entry already.
    bool hyper = false, taken = false;
    for (int e = l.patran_case; e != 0 && e <= kMappingEntries; e = m[at(e)].next) {
        const int ip = m[at(e)].interpretation;
        const bool loads = ip == interp::kNormal || ip == interp::kVector || ip == interp::kComponent ||
                           ip == interp::kHydro;
        taken = taken || loads;
        hyper = hyper || (m[at(e)].transformation == -2 && loads);
        // An entry naming itself as its successor ends the chain; without this test the walk would
        // not stop.
        if (m[at(e)].next == e) break;
    }
    // Beams are left out because their loads are turned by the beam's own axes, not by those of a
    // patch.
    if (hyper && el.shape != 2)
        if (const int st = parametric(l, el)) return st;
    for (int e = l.patran_case; e != 0 && e <= kMappingEntries; e = m[at(e)].next) {
        const LoadCaseEntry& x = m[at(e)];
        // A GRAVITY or TEMPERATURE case takes no element loads. When another case of the chain
        // takes this one nothing is lost and no message is due; otherwise the load is reported as
        // neglected.
        if ((x.interpretation == interp::kGravity || x.interpretation == interp::kTemperature) && taken) {
            current_account().nothing_to_carry(AccountKind::kLoads, load_label(l.kind, l.bar), kOtherUseTakesIt);
        } else if (x.interpretation == interp::kGravity || x.interpretation == interp::kTemperature) {
            if (neglected(l, "Line/surface loads on are neglected for", "",
                          "its load case is GRAVITY or TEMPERATURE, which take no element loads")) {
                MSGPUT("No element loads must exist for the $$$$$$$$$$$ loadcase");
                MSGFTX(kInterpretation[at(x.interpretation)]);
                MSGUSE(0);
            }
        } else if (x.interpretation != interp::kOmitted) {
            // The kind of load decides before the shape of the element, so a surface load on a bar
            // goes to face_load and is turned down there.
            const int st = l.kind != 0     ? face_load(l, e, el, frame_axes)
                           : el.shape == 2 ? beam_load(l, e, el)
                                           : edge_load(l, e, el, frame_axes);
            if (st != 0) return st;
        }
        if (x.next == e) break;
    }
    return 0;
}

namespace {

// The word shown in messages: -2 reads HYPERPATCH, also for a patch, 0 and -1 read GLOBAL, and
// other values print as the frame number.
std::string frame_word(int t) {
    if (t == -2) return "HYPERPATCH";
    if (t == -1 || t == 0) return "GLOBAL";
    return std::to_string(t);
}

}  // namespace

// The axes of the load co-ordinates at a point of the element.
int DistributedLoads::axes_at(const StoredLoad& l, int e, const Element& el, const std::array<float, 3>& point,
                              const std::array<double, 3>& uvw, int node, bool face, std::array<float, 9>& axes,
                              const FrameAxes& frame_axes) {
    const LoadCaseEntry& x = s_.mapping.entry[at(e)];
    // Global axes are the starting point, and they stay when the case names no frame or the
    // element has no patch coefficients.
    axes = unit();
    int st = 0;
    if (x.transformation > 0) {
        // A negative status is a failure and ends the conversion. A positive one means that the
        // axes are in doubt: it is reported below and the load goes on.
        st = frame_axes(x.transformation, point, axes);
        if (st < 0) return fail(st, "PATKAX");
    } else if (x.transformation == -2 && el.coef != nullptr) {
        st = geometry_axes(el.geometry_kind, *el.coef, uvw, axes);
        if (st > 0 && few_.say("Direction of the load vector in a patch system", 1)) {
            MSGPUT("Direction of the load vector ");
            MSGPUT("in $$$$$$$$$$$ coordinate system can not be computed");
            MSGFTX(el.geometry_kind == 4 ? "HYPERPATCH" : "PATCH");
            MSGPUT("Load is applied in GLOBAL coordinates");
            MSGUSE(1);
        }
    }
    // Follows the patch message when both apply: the first names the geometry, this one the
    // element, node and load case. Each has its own message limit.
    if (st > 0 && few_.say("Load transformation problems for element $$$$$$$$", 1)) {
        MSGPUT("Load transformation problems for element $$$$$$$$");
        MSGFIN(l.external);
        if (face) {
            MSGPUT("node $$$$$$$$ loadcase $$$$$$$ transformation $$$$$$$$$$$");
            MSGFIN(node);
            MSGFIN(l.patran_case);
        } else {
            MSGPUT("loadcase $$$$$$$ node $$$$$$$ transformation $$$$$$$$$$");
            MSGFIN(l.patran_case);
            MSGFIN(node);
        }
        MSGFTX(frame_word(x.transformation));
        MSGUSE(1);
    }
    return 0;
}

// Points of the part moved a thousandth of the way to its centre, in space
// and on the patch: the axes of a frame or a patch are taken there, never on
// an axis or an edge of the geometry.
namespace {
// Both lists run in the order of the part's nodes, not of the element's. The parameters are zero
// where the element has none.
struct Moved {
    std::vector<std::array<float, 3>> xyz;
    std::vector<std::array<double, 3>> uvw;
};
Moved moved_points(const std::vector<int>& nodes, const std::vector<std::array<float, 3>>& xyz,
                   const std::vector<std::array<double, 3>>& uvw) {
    Moved m;
    std::array<double, 3> cx{}, cu{};
    // NODES are local numbers from 1 and must have been checked against the element, since they
    // index XYZ without a test. For two nodes at 0 and 100 the centre is 50 and the moved points
    // are 0.05 and 99.95.
    const auto n = static_cast<double>(std::max<std::size_t>(nodes.size(), 1));
    for (int v : nodes)
        for (std::size_t i = 0; i < 3; ++i) {
            cx[i] += xyz[at(v - 1)][i] / n;
            if (!uvw.empty()) cu[i] += uvw[at(v - 1)][i] / n;
        }
    for (int v : nodes) {
        std::array<float, 3> p{};
        std::array<double, 3> q{};
        for (std::size_t i = 0; i < 3; ++i) {
            p[i] = static_cast<float>(0.999 * xyz[at(v - 1)][i] + 0.001 * cx[i]);
            if (!uvw.empty()) q[i] = 0.999 * uvw[at(v - 1)][i] + 0.001 * cu[i];
        }
        m.xyz.push_back(p);
        m.uvw.push_back(q);
    }
    return m;
}
}  // namespace

// The loaded face of the element and the side and normal the load acts on;
// false (the load neglected and reported) when they do not fit the element.
bool DistributedLoads::loaded_face(const StoredLoad& l, const LoadCaseEntry& x, const Element& el, LoadedPart& part,
                                   int& side, int& normal, int& sign) {
    const int ip = x.interpretation;
    // The checks go from element to flags to values, and the first that fails reports the load and
    // ends the search, so a load is left out under one reason only.
    if (el.shape == 2) {
        neglected(l, "Surface loads are neglected for", "Element type not implemented", "a surface load on a bar");
        return false;
    }
    if (find_loaded_face(el.type, l.node_flags, part) != 0) {
        neglected(l, "Surface loads are neglected for", "Non-consistent side information",
                  "its node flags name no face of the element");
        return false;
    }
    // Every node of the face is a node of the element (the type tables
    // name only their own nodes); checked all the same.
    for (int v : part.nodes)
        if (v < 1 || at(v) > el.nodes.size()) {
            neglected(l, "Surface loads are neglected for", "Non-consistent side information",
                      "its node flags name no face of the element");
            return false;
        }
    const bool shell = el.shape == 3 || el.shape == 4;
    // On a shell the load case chooses the surface, 2 when it names none. On other elements the
    // decimal side number from find_loaded_face is used.
    side = shell ? (x.surface != 0 ? x.surface : 2) : part.number;
    // NORMAL, VECTOR and HYDRO read one number per node as the pressure, so several components
    // would leave open which one is meant. COMPONENT uses each component by its place.
    if (ip != interp::kComponent && l.nc != 1) {
        if (neglected(l, "Surface loads on are neglected for", "",
                      "not one component in a NORMAL, VECTOR or HYDRO pressure")) {
            MSGPUT("Number of load components is $$$$$$$$ but");
            MSGFIN(l.nc);
            MSGPUT("must be = 1 if NORMAL, VECTOR or HYDRO pressure");
            MSGUSE(0);
        }
        return false;
    }
    // A face number of 0 keeps component 3 and a plus sign as the normal.
    normal = 3;
    sign = 1;
    if (ip != interp::kComponent && l.face != 0) {
        if (l.face < 1 || l.face > 6) {
            if (neglected(l, "NORMAL or HYDRO pressure on solid is neglected for", "",
                          "a face number outside 1 to 6")) {
                MSGPUT("Illegal face number $$$$$$ ( must be in range 1 to 6)");
                MSGFIN(l.face);
                MSGUSE(1);
            }
            return false;
        }
        normal = kFaceComponent[at(l.face - 1)];
        sign = kFaceSign[at(l.face - 1)];
    }
    return true;
}

// The load values at the face's nodes (one value for HYDRO) as the case's
// interpretation reads them; DROPPED when the load is neglected and reported.
int DistributedLoads::face_values(const StoredLoad& l, int e, const Element& el, const LoadedPart& part, int normal,
                                  int sign, const FrameAxes& frame_axes, std::vector<float>& values, bool& tractional,
                                  bool& dropped) {
    const LoadCaseEntry& x = s_.mapping.entry[at(e)];
    const int ip = x.interpretation;
    const bool transformed = x.transformation > 0 || x.transformation == -2;
    const Moved mv = transformed ? moved_points(part.nodes, el.xyz, el.uvw) : Moved{};
    // The group behind the node groups, where the element's value lies: 5 after four node groups,
    // 1 when there are no node values.
    const std::vector<int> element_group = {l.nvalue * l.nn + 1};
    // HYDRO needs only the direction, +1 or -1, so the first node speaks for the whole face.
    const std::size_t count = ip == interp::kHydro ? 1 : part.nodes.size();
    for (std::size_t k = 0; k < count; ++k) {
        std::array<float, 9> axes = unit();
        if (transformed)
            if (const int st =
                    axes_at(l, e, el, mv.xyz[k], mv.uvw[k], el.external[at(part.nodes[k] - 1)], true, axes, frame_axes))
                return st;
        // When a load has both an element value and node values, the element value wins and each
        // node gets the same.
        const std::array<float, 6> a = group_values(l, l.evalue == 1 ? element_group : part.groups[k]);
        if (ip == interp::kComponent) {
            // The case's three reals scale the components before they are turned, so they act
            // along the load axes and not along the global ones.
            const auto g = turn(axes, {a[0] * x.reals[0], a[1] * x.reals[1], a[2] * x.reals[2]});
            values.insert(values.end(), g.begin(), g.end());
            continue;
        }
        // One flagged component: the face normal, or a tractional load.
        std::size_t c = 0;
        while (c < 6 && l.comp[c] == 0) ++c;
        const float value = c < 6 ? a[c] : 0.0f;
        if (ip == interp::kHydro && std::abs(std::abs(value) - 1.0f) > kTiny) {
            neglected(l, "HYDRO pressure is neglected for",
                      "HYDRO pressure direction information must be +1 or -1 only",
                      "a HYDRO direction other than +1 or -1");
            dropped = true;
            return 0;
        }
        // C counts from 0 and NORMAL from 1. With no flagged component C is 6, which matches no
        // normal, and the value is 0.
        const bool on_normal = c + 1 == at(normal);
        if (!on_normal && value != 0.0f) tractional = true;
        if (ip == interp::kVector) {
            // The size of the load comes from the value and the direction from the case's reals,
            // so the sign is dropped: -5 with reals 0, 0, -1 gives 0, 0, -5 before turning.
            const float w = std::abs(value);
            const auto g = turn(axes, {w * x.reals[0], w * x.reals[1], w * x.reals[2]});
            values.insert(values.end(), g.begin(), g.end());
            continue;
        }
        // A component along the face has no place in a NORMAL or HYDRO record. One such node drops
        // the load for this case; values gathered from earlier nodes are not used, since face_load
        // stops on DROPPED.
        if (tractional) {
            current_account().left_out(AccountKind::kLoads, load_label(l.kind, l.bar),
                                       "a tractional component in a NORMAL or HYDRO load");
            if (few_.say("Non-zero tractional load is found for NORMAL/HYDRO load", 1)) {
                MSGPUT("Non-zero tractional load is found for NORMAL/HYDRO load");
                MSGPUT("element number $$$$$$$$ loadcase $$$$$$$$ face number $$$$");
                MSGFIN(l.external);
                MSGFIN(l.patran_case);
                MSGFIN(l.face);
                MSGUSE(1);
            }
            dropped = true;
            return 0;
        }
        // The sign turns a value given along the positive component into one for the face in
        // question. Off the normal only zero can get this far.
        values.push_back(on_normal ? value * static_cast<float>(sign) : 0.0f);
    }
    return 0;
}

int DistributedLoads::face_load(const StoredLoad& l, int e, const Element& el, const FrameAxes& frame_axes) {
    const LoadCaseEntry& x = s_.mapping.entry[at(e)];
    const int ip = x.interpretation;
    LoadedPart part;
    int side = 0, normal = 3, sign = 1;
    if (!loaded_face(l, x, el, part, side, normal, sign)) return 0;
    std::vector<float> values;
    bool tractional = false, dropped = false;
    if (const int st = face_values(l, e, el, part, normal, sign, frame_axes, values, tractional, dropped)) return st;
    if (dropped) return 0;
    // face_values lets a VECTOR load with a component along the face pass and merely marks it, so
    // the notice is given here, once for the load and not for each node.
    if (ip == interp::kVector && tractional) {
        MSGPUT("Non-zero tractional load is found for VECTOR loadcase");
        MSGPUT("element number $$$$$$$$ loadcase $$$$$$$$ face number $$$$");
        MSGFIN(l.external);
        MSGFIN(l.patran_case);
        MSGFIN(l.face);
        MSGPUT("Load is applied with its absolute value in vector direction");
        MSGUSE(1);
    }
    // 1 is one normal value per node, 2 three global components per node, 3 the single HYDRO
    // direction. The value count in the record follows from this.
    const int type = ip == interp::kNormal ? 1 : ip == interp::kHydro ? 3 : 2;
    // Eight words go ahead of the values and put adds the length in front. A NORMAL load on a
    // 4-node face makes 1 + 8 + 4 = 13 words, a VECTOR load 1 + 8 + 12 = 21.
    std::vector<float> r = {
        static_cast<float>(x.karvo_case), static_cast<float>(type),          0, 0,
        static_cast<float>(l.internal),   static_cast<float>(values.size()), 0, static_cast<float>(side)};
    r.insert(r.end(), values.begin(), values.end());
    // The table must exist before its first record is put.
    if (const int st = make_table("BEUSLO")) return st;
    if (const int st = put("BEUSLO", r)) return st;
    carried(l);
    listing(l, e, true, el, part.nodes, values, ip == interp::kNormal || ip == interp::kHydro ? 1 : 3);
    return 0;
}

int DistributedLoads::edge_load(const StoredLoad& l, int e, const Element& el, const FrameAxes& frame_axes) {
    const LoadCaseEntry& x = s_.mapping.entry[at(e)];
    const int ip = x.interpretation;
    LoadedPart part;
    if (find_loaded_edge(el.type, l.node_flags, part) != 0) {
        neglected(l, "Line loads are neglected for", "Non-consistent line information",
                  "its node flags name no edge of the element");
        return 0;
    }
    // The local numbers index the element's positions and external numbers below, so one out of
    // range drops the load instead of reading past the lists.
    for (int v : part.nodes)
        if (v < 1 || at(v) > el.nodes.size()) {
            neglected(l, "Line loads are neglected for", "Non-consistent line information",
                      "its node flags name no edge of the element");
            return 0;
        }
    // An edge has no single normal direction, so these interpretations are turned down before any
    // values are worked out.
    if (ip == interp::kNormal || ip == interp::kHydro) {
        neglected(l, "Line loads neglected for a NORMAL/HYDRO load case", "",
                  "a line load in a NORMAL or HYDRO load case");
        return 0;
    }
    const bool transformed = x.transformation > 0 || x.transformation == -2;
    const Moved mv = transformed ? moved_points(part.nodes, el.xyz, el.uvw) : Moved{};
    const std::vector<int> element_group = {l.nvalue * l.nn + 1};
    std::vector<float> values;
    for (std::size_t k = 0; k < part.nodes.size(); ++k) {
        std::array<float, 9> axes = unit();
        if (transformed)
            if (const int st = axes_at(l, e, el, mv.xyz[k], mv.uvw[k], el.external[at(part.nodes[k] - 1)], false, axes,
                                       frame_axes))
                return st;
        const std::array<float, 6> a = group_values(l, l.evalue == 1 ? element_group : part.groups[k]);
        std::array<float, 3> v{};
        if (ip == interp::kVector) {
            // An edge load may have several components, so its size is their length: 3, 4, 0 gives
            // 5, which then scales the direction in the case's reals.
            const float w = vec::length(std::array<float, 3>{a[0], a[1], a[2]});
            v = {w * x.reals[0], w * x.reals[1], w * x.reals[2]};
        } else {
            v = {a[0] * x.reals[0], a[1] * x.reals[1], a[2] * x.reals[2]};
        }
        const auto g = turn(axes, v);
        values.insert(values.end(), g.begin(), g.end());
    }
    // Nine words precede the values here, one more than for a face. A 2-node edge gives 6 values
    // and a record of 16 words. The number stored is the plain line number of the type, not a
    // decimal position.
    std::vector<float> r = {
        static_cast<float>(x.karvo_case), 0, 0, 0, static_cast<float>(l.internal), static_cast<float>(values.size()), 0,
        static_cast<float>(part.number),  0};
    r.insert(r.end(), values.begin(), values.end());
    if (const int st = make_table("BELLO2")) return st;
    if (const int st = put("BELLO2", r)) return st;
    carried(l);
    listing(l, e, false, el, part.nodes, values, 3);
    return 0;
}

// The axes of a beam as columns x (end 1 to end 2), y, z (its unit vector):
// 0; 1 when it has none; a data store status on a failure.
int DistributedLoads::beam_axes(const Element& el, int internal, std::array<float, 9>& axes) {
    // A record that is too short, a missing unit vector or degenerate geometry gives 1, which
    // costs only this load. A failed read of the element's reference record is reported and ends
    // the conversion.
    int nw = 0;
    if (const int ierr = get("GELREF1", internal, nw); ierr != 0) return fail(ierr, "GRES73", "GELREF1");
    if (nw < 13) return 1;
    const int fix = rnd(got_[10]), ecc = rnd(got_[11]), tr = rnd(got_[12]);
    const std::size_t n = el.nodes.size();
    if (tr < 1 || n < 2) return 1;
    // An eccentricity reference above 0 holds for both ends, while -1 means one reference per node
    // further on in the record. They are read before the next get overwrites got_.
    std::array<int, 2> eccno{};
    if (ecc > 0) eccno = {ecc, ecc};
    if (ecc == -1) {
        // A list of one word per node comes first when FIX is -1. For a 3-node beam with both
        // lists the eccentricities start at word 16, and words 16 and 18 belong to the ends.
        const std::size_t first = 13 + (fix == -1 ? n : 0);
        if (first + n <= at(nw)) eccno = {rnd(got_[first]), rnd(got_[first + n - 1])};
    }
    std::array<std::array<float, 3>, 2> end = {el.xyz[0], el.xyz[n - 1]};
    // The beam's axis runs between the offset ends, so unequal eccentricities tilt it. An
    // eccentricity record that cannot be read leaves that end at its node.
    for (std::size_t k = 0; k < 2; ++k)
        if (eccno[k] > 0 && get("GECCEN", eccno[k], nw) == 0)
            for (std::size_t j = 0; j < 3; ++j) end[k][j] += got_[2 + j];
    if (get("GUNIVEC", tr, nw) != 0) return 1;
    std::array<float, 3> u = {got_[2], got_[3], got_[4]}, xv{}, y{}, c{};
    const std::array<float, 3> d = {end[1][0] - end[0][0], end[1][1] - end[0][1], end[1][2] - end[0][2]};
    const auto len = [](const std::array<float, 3>& a) { return vec::length(a); };
    // Ends that coincide or a unit vector of no length give no direction to normalise.
    if (len(d) < kTiny || len(u) < kTiny) return 1;
    VCNORM(d, 3, xv);
    VCNORM(std::array<float, 3>(u), 3, u);
    // With x along (1, 0, 0) and the unit vector (0, 0, 1) this gives y = (0, 1, 0). The order of
    // the factors sets the sign of y. A unit vector along the beam gives no y, which the next test
    // catches.
    VCROSS(u, xv, c);
    if (len(c) < kTiny) return 1;
    VCNORM(c, 3, y);
    for (std::size_t k = 0; k < 3; ++k) {
        axes[k] = xv[k];
        axes[3 + k] = y[k];
        axes[6 + k] = u[k];
    }
    return 0;
}

// Edge loads on beams: the values are in the beam's local axes; BELOAD1
// holds them in global components per beam node (a middle node takes the
// mean of the two ends).
int DistributedLoads::beam_load(const StoredLoad& l, int e, const Element& el) {
    const LoadCaseEntry& x = s_.mapping.entry[at(e)];
    std::array<float, 9> axes{};
    const int ax = el.config == 1 ? beam_axes(el, l.internal, axes) : 1;
    // Three outcomes are told apart: below 0 a failure already reported, 0 usable axes, above 0 a
    // beam without axes whose load is neglected.
    if (ax < 0) return ax;
    if (ax != 0) {
        neglected(l, "Element transformation is missing", "Line load is not translated", "the beam has no local axes",
                  2);
        return 0;
    }
    const std::size_t n = el.nodes.size();
    const std::vector<int> element_group = {l.nvalue * l.nn + 1};
    // PATRAN nodes 1 and 2 are the ends of a bar.
    const auto end = [&](int flag) {
        // An end whose flag is not set has no group and gets zero, so a load with one flagged end
        // falls off to nothing at the other. An element value is used at both ends.
        const int g = group_of(l.node_flags, flag);
        const auto a = group_values(l, l.evalue == 1 ? element_group
                                       : g > 0       ? std::vector<int>{g}
                                                     : std::vector<int>{});
        return turn(axes, {a[0], a[1], a[2]});
    };
    const auto g1 = end(1), g2 = end(2);
    // The value count is three per node, 6 for a 2-node and 9 for a 3-node beam, and must agree
    // with what is appended below.
    std::vector<float> r = {static_cast<float>(x.karvo_case), 1, 0, 0, static_cast<float>(l.internal), 0, 0,
                            static_cast<float>(3 * n),        0};
    r.insert(r.end(), g1.begin(), g1.end());
    // The middle node goes between the two ends to keep the beam's node order: end values of 2 and
    // 4 put 3 in the middle.
    if (n == 3)
        for (std::size_t i = 0; i < 3; ++i) r.push_back((g1[i] + g2[i]) / 2.0f);
    r.insert(r.end(), g2.begin(), g2.end());
    if (const int st = make_table("BELOAD1")) return st;
    if (const int st = put("BELOAD1", r)) return st;
    carried(l);
    std::vector<int> nodes;
    // The listing expects local node numbers, and a beam is loaded over all its nodes.
    for (std::size_t k = 1; k <= n; ++k) nodes.push_back(static_cast<int>(k));
    // The nine leading words are skipped so that the listing starts with the first component at
    // end 1.
    listing(l, e, false, el, nodes, std::vector<float>(r.begin() + 9, r.end()), 3);
    return 0;
}

void DistributedLoads::listing(const StoredLoad& l, int e, bool face, const Element& el, const std::vector<int>& nodes,
                               const std::vector<float>& values, int per_node) {
    // The listing is optional and depends on the print unit alone; the records are stored by then.
    if (s_.print_unit <= 0) return;
    const LoadCaseEntry& x = s_.mapping.entry[at(e)];
    char line[160];
    // The heading is written once, with the first load listed, so a run whose loads are all
    // neglected prints none.
    if (!headed_) {
        (void)recio::write_line(s_.print_unit, "");
        (void)recio::write_line(s_.print_unit, "  ELEM-NO KARVO-LC PATRAN-LC  TYPE ");
        headed_ = true;
    }
    std::string coords = x.transformation == -2 ? "HYPER" : x.transformation > 0 ? "TRANS" : "GLOBA";
    if (x.transformation > 0) {
        char t[16];
        // The remainder keeps the frame number to five digits, so the columns stay in line.
        std::snprintf(t, sizeof t, "%5d", x.transformation % 100000);
        coords += t;
    }
    std::snprintf(line, sizeof line, " %8d %8d %8d  %-7s  %-8s  %s  %s", l.external, x.karvo_case, l.patran_case,
                  face ? "SURFACE" : "LINE",
                  l.nvalue == 1   ? "NODEWISE"
                  : l.evalue == 1 ? "UNIFORM"
                                  : "",
                  std::string(kInterpretation[at(std::clamp(x.interpretation, 0, 6))]).c_str(), coords.c_str());
    (void)recio::write_line(s_.print_unit, line);
    // The count comes from the values, so a HYDRO load with its single value lists only the first
    // node of the face.
    const std::size_t count = per_node > 0 ? values.size() / at(per_node) : 0;
    for (std::size_t k = 0; k < count && k < nodes.size(); ++k) {
        const int v = nodes[k];
        const int ext = v >= 1 && at(v) <= el.external.size() ? el.external[at(v - 1)] : 0;
        std::string s;
        std::snprintf(line, sizeof line, "      NODE %8d", ext);
        s = line;
        for (int c = 0; c < per_node; ++c) {
            // Values lie node after node: with three per node, component 2 of the second node is
            // number 4 counted from 0.
            std::snprintf(line, sizeof line, "%12.3E", static_cast<double>(values[k * at(per_node) + at(c)]));
            s += line;
        }
        (void)recio::write_line(s_.print_unit, s);
    }
}

}  // namespace brx::patran
