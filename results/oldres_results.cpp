// The result data groups of an old-layout results file: result case
// definitions (9), mass and load factors (19), wave attributes (20), nodal
// displacements (30), beam forces (35) and element stresses at result points
// (36), with the attribute values (SETATV), the stress component and result
// point definitions of an element type (RDSTRS, RDIELC, RDPNTS) and the
// result point grids (PNTGRD).
//
// What holds: the values of every entry are read to their last word, also
// for an element whose points cannot be placed on a grid, so that the
// values after it stay aligned; one rule gives the number of direction
// matrices of an entry everywhere, and an option outside 0 to 2 is an error
// of the file.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "base/message.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "results/internal/oldres.h"

namespace brx::results::oldres {
namespace {

using Kind = Group::Kind;
constexpr float kTwoPi = 6.2831855f;

// The RDRESREF records of the superelement by their result case number.
std::map<int, Record> result_cases() {
    std::map<int, Record> all;
    const int n = reference_range("RDRESREF");
    for (int c = 1; c <= n; ++c) {
        Record rec;
        const std::array<int, 1> ref = {c};
        if (fetch("RDRESREF", ref, rec) == 0 && rec.size() >= 7) all.emplace(c, std::move(rec));
    }
    return all;
}

// Attribute values of KIND from the list at the head of the group: one
// value L, then L - 1 values in blocks (count, values).
void SETATV(Group& g, int kind) {
    // l counts itself, hence used starts at 1. In the list 7, 2, a, b, 2, c, d the first block may
    // hold up to 5 values and takes 2, the second may hold exactly the 2 that remain; the result
    // is a, b, c, d.
    const int l = g.whole_in(1, g.left() + 1, "ATTRIBUTE LIST LENGTH");
    std::vector<float> list;
    std::int64_t used = 1;
    while (used < l) {
        const int count = g.whole_in(0, l - used - 1, "ATTRIBUTE BLOCK LENGTH");
        ++used;
        for (int k = 0; k < count; ++k) list.push_back(g.real());
        used += count;
    }
    std::size_t next = 0;
    // The values are dealt out in case order, one to each matching attribute. When the list runs
    // out, the remaining attributes keep their value; values left over are not used.
    for (auto& [c, rec] : result_cases()) {
        const int nattr = word(rec, 7);
        bool changed = false;
        for (int a = 0; a < nattr && next < list.size(); ++a) {
            const std::size_t at = 7 + 3 * static_cast<std::size_t>(a);
            if (at + 2 >= rec.size()) break;
            const int k = word(rec, static_cast<int>(at) + 1);
            // Attributes are triples of kind, number and value from index 7 on. RESF09 gives some
            // result types kind 7 but sets flag 1 for them, so the list of kind 1 has to serve
            // both; its values are multiplied by 2 pi, 0.5 becoming 3.1416.
            if (k == kind || (kind == 1 && k == 7)) {
                rec[at + 2] = kind == 1 ? list[next++] * kTwoPi : list[next++];
                changed = true;
            }
        }
        if (changed) {
            const std::array<int, 1> ref = {c};
            replace("RDRESREF", ref, rec, g.number(), "SETATV");
        }
    }
}

// The lists stand one after another in the group, so the order of KINDS is the order of reading.
// RESF09 sets the flags that tell which lists are there; group 9 must therefore come before groups
// 30, 35 and 36.
void attribute_values(Group& g, const Superelement& se, std::initializer_list<int> kinds) {
    for (int k : kinds)
        if (se.flags[static_cast<std::size_t>(k)]) SETATV(g, k);
}

// A case without a usable record counts as real, so the readers take one value per component for
// it.
bool complex_case(const std::map<int, Record>& cases, int c) {
    const auto it = cases.find(c);
    return it != cases.end() && word(it->second, 6) != 0;
}

// ---- Element types: stress components, point coordinates, grids ------------------

struct Components {
    std::initializer_list<int> types;
    int n;  // 0: any count
    std::initializer_list<int> codes;
};
const Components kComponents[] = {
    {{3, 6, 8, 9, 24, 25}, 3, {1, 2, 4}},
    {{3, 6, 8, 9, 24, 25}, 6, {1, 2, 3, 4, 5, 6}},
    {{10}, 1, {1}},
    {{20, 21, 30, 31, 32, 33, 36, 37, 38}, 6, {1, 2, 3, 4, 5, 6}},
    {{23}, 7, {1, 9, 10, 15, 21, 16, 22}},
    {{26, 28}, 5, {1, 2, 4, 5, 6}},
    {{26, 28}, 6, {1, 2, 3, 4, 5, 6}},
    {{41, 42}, 0, {24, 26, 3, 25}},
};

bool among(std::initializer_list<int> list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Writes RDSTRESS t when it is not there; false when the type does not
// allow NCOMP components.
void RDSTRS(int t, int ncomp, int group) {
    Record rec;
    const std::array<int, 1> ref = {t};
    if (fetch("RDSTRESS", ref, rec) == 0) return;
    for (const Components& c : kComponents) {
        // The first row that fits decides: type 24 with 3 components gets the codes 1, 2, 4 and
        // with 6 the codes 1 to 6, while 4 components fit no row and go to fail().
        if (!among(c.types, t) || (c.n != 0 && c.n != ncomp)) continue;
        Record r = record({static_cast<double>(t), static_cast<double>(c.codes.size())});
        for (int code : c.codes) r.push_back(static_cast<float>(code));
        r[0] = static_cast<float>(r.size());
        (void)put("RDSTRESS", r, group, "RDSTRS");
        return;
    }
    fail(group, "RDSTRS",
         "ELEMENT TYPE " + std::to_string(t) + " HAS NO STRESS COMPONENTS FOR A COUNT OF " + std::to_string(ncomp) +
             ".");
}

constexpr float kG = 0.57735026f;  // 1/sqrt(3)
constexpr float kH = 0.77459667f;  // sqrt(0.6)
constexpr float kR = 0.90617985f;  // outer abscissa of the five-point Gauss-Legendre rule
constexpr float kThird = 1.0f / 3.0f;

// After a leading 0 the words are the abscissas of the three grid directions in turn, so a row has
// to agree with g1, g2 and g3 in kGrids. Type 26 has 2, 2 and 3 of them, which matches its grid of
// 2 x 2 x 3.
struct Coordinates {
    std::initializer_list<int> types;
    int nsp;  // 0: any count
    std::initializer_list<float> words;
};
const Coordinates kCoordinates[] = {
    {{3}, 0, {0, 0, -kThird, 0}},
    {{6, 41}, 0, {0, 0, -0.6f, -kThird, 0.2f, -0.4f, 0, 0.4f}},
    {{8, 42}, 0, {0, 0, -kG, kG, -kG, kG}},
    {{9}, 0, {0, 0, -1, 0, 1, -1, 0, 1}},
    {{10}, 0, {0, 0, 0, 0}},
    {{20, 21, 36, 37, 38}, 8, {0, -kG, kG, -kG, kG, -kG, kG}},
    {{20, 21, 36, 37, 38}, 27, {0, -kH, 0, kH, -kH, 0, kH, -kH, 0, kH}},
    {{23}, 0, {0, 0, 0, -kG, kG}},
    {{24}, 0, {0, -1, 1, -1, 0, 1, -1, 0, 1}},
    {{25}, 0, {0, -1, 1, -1, -kThird, 1, -1, 0, 1}},
    {{26}, 0, {0, -kG, kG, -0.6f, 0.2f, -0.4f, 0, 0.4f}},
    {{28}, 8, {0, -kG, kG, -kG, kG, -kG, kG}},
    {{28}, 12, {0, -kR, 0, kR, -kG, kG, -kG, kG}},
    {{30}, 0, {0, -kG, kG, -0.6f, -kThird, 0.2f, -0.4f, 0, 0.4f}},
    {{32}, 0, {0, -kG, kG, -kThird, 0}},
    {{33}, 0, {0, -kThird, -kThird, 0}},
};

// Writes RDIELCOR t when it is not there. A type (or point count) without
// coordinates writes nothing: its elements have no grid either (PNTGRD
// skips them), except type 21, whose points take the grid of 8.
void RDIELC(int t, int nsp, int group) {
    Record rec;
    const std::array<int, 1> ref = {t};
    if (fetch("RDIELCOR", ref, rec) == 0) return;
    for (const Coordinates& c : kCoordinates) {
        if (!among(c.types, t) || (c.nsp != 0 && c.nsp != nsp)) continue;
        Record r = record({static_cast<double>(t)});
        r.insert(r.end(), c.words.begin(), c.words.end());
        r[0] = static_cast<float>(r.size());
        (void)put("RDIELCOR", r, group, "RDIELC");
        return;
    }
    // This is a message and not the end of the reading: the caller goes on and asks PNTGRD whether
    // the element has a grid.
    MSGPUT("UNKNOWN ELEMENT TYPE : $$$$$$$$$ ");
    MSGFIN(t);
    MSGUSE(1);
}

// points has one place for each of the g1 x g2 x g3 grid positions: the number of the point in the
// file's order, or -1 where the grid has no point. Type 6 fills 4 of its 9 places.
struct Grid {
    std::initializer_list<int> types;
    int nsp;  // 0: any count
    int g1, g2, g3;
    std::initializer_list<int> points;
};
const Grid kGrids[] = {
    {{3, 10, 33}, 0, 1, 1, 1, {1}},
    {{6, 41}, 0, 1, 3, 3, {1, -1, 2, -1, 4, -1, -1, 3, -1}},
    {{8, 42}, 0, 1, 2, 2, {1, 2, 4, 3}},
    {{9}, 0, 1, 3, 3, {1, -1, 2, -1, 5, -1, 4, -1, 3}},
    {{20, 36, 37, 38}, 8, 2, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
    {{20, 36, 37, 38}, 27, 3, 3, 3, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                     15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}},
    {{21}, 0, 2, 2, 2, {1, 2, 4, 3, 5, 6, 8, 7}},
    {{23}, 0, 1, 1, 2, {1, 2}},
    {{24}, 0, 2, 3, 3, {1, -1, 3, -1, 9, -1, 7, -1, 5, 2, -1, 4, -1, 10, -1, 8, -1, 6}},
    {{25}, 0, 2, 3, 3, {1, -1, 3, -1, 7, -1, -1, 5, -1, 2, -1, 4, -1, 8, -1, -1, 6, -1}},
    {{26}, 6, 2, 2, 3, {1, -1, 3, -1, 5, -1, 2, -1, 4, -1, 6, -1}},
    {{28}, 8, 2, 2, 2, {1, 3, 7, 5, 2, 4, 8, 6}},
    {{28}, 12, 3, 2, 2, {1, 4, 10, 7, 2, 5, 11, 8, 3, 6, 12, 9}},
    {{30}, 0, 2, 3, 3, {2, -1, 3, -1, 1, -1, -1, 4, -1, 6, -1, 7, -1, 5, -1, -1, 8, -1}},
    {{31}, 0, 2, 3, 3, {1, -1, 2, -1, -1, -1, -1, 3, -1, -1, -1, -1, -1, 4, -1, -1, -1, -1}},
    {{32}, 0, 2, 1, 1, {1, 2}},
};

// The grid of type T with NSP points, or nullptr when the type is not
// handled (the element is skipped).
const Grid* PNTGRD(int t, int nsp) {
    // The pointer refers to the constant table, so a StressElement may keep it without owning it.
    for (const Grid& g : kGrids)
        if (among(g.types, t) && (g.nsp == 0 || g.nsp == nsp)) return &g;
    return nullptr;
}

// Direction matrices of an entry by its option: 0 none, 1 one, 2 one per
// point; another option is an error of the file.
int matrices(Group& g, int option, int nsp) {
    // Option 1 gives one matrix for each point and option 2 a single one for the element: with 8
    // points, 72 or 9 values follow. The default branch relies on bad() not returning, as no value
    // is returned after it.
    switch (option) {
    case 0: return 0;
    case 1: return nsp;
    case 2: return 1;
    default: g.bad("MATRIX OPTION " + std::to_string(option) + " IS NOT 0, 1 OR 2.");
    }
}

// One element of group 36 as it was read.
struct StressElement {
    int elem = 0, type = 0, nsp = 0, ncomp = 0;
    const Grid* grid = nullptr;  // nullptr: skipped
};

// Builds and writes RDPOINTS of one element; the grid must hold exactly the
// NSP points of the entry.
void RDPNTS(Group& g, const StressElement& se, int d, std::span<const float> coords, std::span<const float> mats) {
    const Grid& grid = *se.grid;
    Record r = record({1, static_cast<double>(se.elem), static_cast<double>(se.type), static_cast<double>(se.type),
                       static_cast<double>(se.nsp), static_cast<double>(grid.g1 * 10000 + grid.g2 * 100 + grid.g3),
                       static_cast<double>(d), 0});
    int found = 0;
    std::vector<int> order;
    for (int p : grid.points) {
        if (p < 0) {
            r.push_back(-1);
            continue;
        }
        // Has to come before the coordinates are indexed: a point number above nsp would read past
        // the end of coords.
        if (p > se.nsp) g.bad("ELEMENT " + std::to_string(se.elem) + " HAS FEWER POINTS THAN ITS GRID.");
        ++found;
        order.push_back(p);
        // The third place of type 8 names point 4, so its coordinates start at index 9 and it is
        // written as result point 3.
        const std::size_t at = 3 * static_cast<std::size_t>(p - 1);
        r.insert(r.end(), {static_cast<float>(found), coords[at], coords[at + 1], coords[at + 2]});
    }
    if (found != se.nsp) g.bad("ELEMENT " + std::to_string(se.elem) + " HAS MORE POINTS THAN ITS GRID.");
    // With one point, d equals both 1 and nsp; the first branch handles it, and the single matrix
    // needs no reordering.
    if (d == 1) {
        r.insert(r.end(), mats.begin(), mats.begin() + 9);
    } else if (d == se.nsp) {
        // The matrices follow in the grid order of the points, so that matrix and point keep the
        // same position in the record.
        for (int p : order) {
            const auto m = mats.subspan(9 * static_cast<std::size_t>(p - 1), 9);
            r.insert(r.end(), m.begin(), m.end());
        }
    }
    r[0] = static_cast<float>(r.size());
    if (r.size() > 700) g.bad("THE RESULT POINTS OF ELEMENT " + std::to_string(se.elem) + " TAKE MORE THAN 700 WORDS.");
    store("RDPOINTS", r, g.number(), "RDPNTS");
}

// At most this many result cases in one superelement.
constexpr int kMaxResultCases = 100000;

// Each component count of a result definition is 1 to 6.
constexpr int kMaxComponents = 6;

}  // namespace

// The group is a list of triples: external number x, result type t and number of cases k. The
// cases are numbered through over all triples, and the records made here steer the later groups:
// the type and complex word set how many values a case has, the attributes wait for SETATV and
// RESF20.
void RESF09(int stream, Superelement& se) {
    Group g(stream, 9, Kind::Integer, "RESF09");
    se.flags.fill(false);
    if ((g.length() - 2) % 3 != 0) g.bad("THE RESULT CASE DEFINITIONS ARE NOT TRIPLES.");
    std::array<int, 8> counter{};
    int kind = 0;  // the attribute kind of the triples so far (0: none)
    int ncase = 0;
    const std::array<int, 1> ext = {0};
    table("RDRESREF", ext, 9, "RESF09");
    while (g.left() > 0) {
        const int x = g.whole();
        const int t = g.whole();
        // The limit shrinks by the cases already made, so it holds for the whole group and not for
        // a single triple.
        const int k = g.whole_in(0, kMaxResultCases - ncase, "RESULT CASE COUNT");
        int flag = 0;
        switch (t) {
        case 1: kind = 1, flag = 1; break;
        case 2:
        case 6:
        case 7: kind = 7, flag = 1; break;
        case 3:
        case 5: kind = 2, flag = 2; break;
        case 8: kind = 3, flag = 3; break;
        case 4: kind = 4, flag = 4; break;
        case 0: kind = 0; break;
        // Other codes leave KIND as an earlier triple set it: code 9 after code 1 still gets
        // attribute kind 1. A negative code gets no attribute, but KIND stays for the triples
        // after it.
        default:
            if (t > 0 && kind == 0) {
                MSGPUT("WARNING: RESULT TYPE CODE $$$$$$ HAS NO ATTRIBUTE KIND;");
                MSGFIN(t);
                MSGPUT("         ITS RESULT CASES ARE WRITTEN WITHOUT ATTRIBUTE.");
                MSGUSE(1);
            }
            break;
        }
        // Kinds 1 and 7 share flag 1, because one list in the later groups holds the values of
        // both.
        if (flag != 0) se.flags[static_cast<std::size_t>(flag)] = true;
        if (t >= 0 && kind != 0) counter[static_cast<std::size_t>(kind)] = 0;
        for (int c = 0; c < k; ++c) {
            ++ncase;
            Record r;
            if (t > 0 && kind != 0) {
                // Attribute numbers restart at 1 with each triple of type 0 or above that has a
                // kind, while ncase runs on. A first triple 5, 2, 3 gives cases 1 to 3, all with
                // external number 5, marked complex and with attribute kind 7 numbered 1, 2, 3.
                // The closing 0 is the value that SETATV fills in.
                const int number = ++counter[static_cast<std::size_t>(kind)];
                r = record({static_cast<double>(ncase), 1, static_cast<double>(x), static_cast<double>(t),
                            (t == 2 || t == 6) ? 1.0 : 0.0, 1, static_cast<double>(kind), static_cast<double>(number),
                            0});
            } else {
                r = record({static_cast<double>(ncase), 1, static_cast<double>(x), static_cast<double>(t), 0, 0});
            }
            store("RDRESREF", r, 9, "RESF09");
        }
    }
    g.end();
    group_note(9, "IS TRANSLATED.");
}

void RESF19(int stream, Superelement&) {
    Group g(stream, 19, Kind::Real, "RESF19");
    const int m = g.whole_in(1, kMaxComponents, "COMPONENT COUNT");
    Record def = record({static_cast<double>(m), static_cast<double>(m)});
    for (int c = 1; c <= m; ++c) def.push_back(static_cast<float>(c));
    def[0] = static_cast<float>(def.size());
    (void)put("RDNODRES", def, 19, "RESF19");
    for (const auto& [c, rec] : result_cases()) {
        // The group may hold fewer rows than there are cases, so reading stops once a full row of
        // m values is no longer left.
        if (g.left() < m) break;
        // Cases of another type take no values from the group; the next row goes to the next case
        // of type 1.
        if (word(rec, 5) != 1) continue;
        Record r = record({static_cast<double>(c), static_cast<double>(m)});
        for (int k = 0; k < m; ++k) r.push_back(g.real());
        r[0] = static_cast<float>(r.size());
        store("RDMLFACT", r, 19, "RESF19");
    }
    g.end();
    group_note(19, "IS TRANSLATED.");
}

void RESF20(int stream, Superelement&) {
    Group g(stream, 20, Kind::Real, "RESF20");
    const int ndir = g.whole_in(0, g.left(), "DIRECTION COUNT");
    std::map<int, Record> cases = result_cases();
    std::set<int> changed;
    for (int dir = 1; dir <= ndir; ++dir) {
        const int nval = g.whole_in(2, g.left() + 2, "DIRECTION VALUE COUNT");
        const float angle = g.real();
        int running = 2, j = 0;
        // A direction has no count of its wave groups, so running adds up the values used: 2 for
        // the count and the angle, 3 for the head of each wave group and 1 for each case. A
        // direction of 7 values is done after one group of length 5 that names two cases.
        do {
            const int glen = g.whole_in(3, g.left() + 3, "WAVE GROUP LENGTH");
            const float height = g.real();
            g.skip(1);
            ++j;
            running += 3;
            for (int k = 0; k < glen - 3; ++k) {
                const int x = g.whole();
                ++running;
                // Cases are named by external number, which several may share; the one with the
                // lowest case number is taken. running was raised before the search, so an unknown
                // number does not disturb the count.
                const auto it =
                    std::find_if(cases.begin(), cases.end(), [&](const auto& c) { return word(c.second, 4) == x; });
                if (it == cases.end()) {
                    MSGPUT("WARNING: NO RESULT CASE WITH EXTERNAL NUMBER $$$$$$$ FOR ITS WAVE ATTRIBUTES.");
                    MSGFIN(x);
                    MSGUSE(1);
                    continue;
                }
                Record& r = it->second;
                // Two attribute triples are added: kind 5 with direction number and angle in
                // radians, 90 degrees becoming 1.5708, and kind 6 with the number of the wave
                // group and its height. Word 7 counts attributes, hence the 2 below.
                r.insert(r.end(),
                         {5.0f, static_cast<float>(dir), angle * kTwoPi / 360.0f, 6.0f, static_cast<float>(j), height});
                r[6] += 2;
                r[0] = static_cast<float>(r.size());
                changed.insert(it->first);
            }
        } while (running < nval);
    }
    // Written back after the whole group, since several directions may name the same case and each
    // adds to the copy in the map.
    for (int c : changed) {
        const std::array<int, 1> ref = {c};
        replace("RDRESREF", ref, cases[c], 20, "RESF20");
    }
    g.end();
    group_note(20, "IS TRANSLATED.");
}

void RESF30(int stream, Superelement& se) {
    Group g(stream, 30, Kind::Real, "RESF30");
    struct Node {
        int number = 0, k = 0, flag = 0;
    };
    // A node entry without a matrix has five values, the least possible. The test comes before the
    // vector is sized by nnode, and its product is formed in 64 bits.
    g.need(5 * static_cast<std::int64_t>(se.nnode), "THE NODE ENTRIES");
    std::vector<Node> nodes(static_cast<std::size_t>(se.nnode));
    for (Node& n : nodes) {
        g.skip(1);
        n.number = g.whole();
        n.flag = g.whole();
        if (n.flag == 1) {
            std::array<float, 9> dir{};
            // The nine values are read even if the node has a BNDOF record and they are not used;
            // otherwise the component count would be taken from the matrix.
            g.reals(dir);
            Record rec;
            const std::array<int, 1> ref = {n.number};
            if (fetch("BNDOF", ref, rec) != 0) {
                Record tr = record({static_cast<double>(n.number)});
                tr.insert(tr.end(), dir.begin(), dir.end());
                tr[0] = static_cast<float>(tr.size());
                (void)put("BNTRCOS", tr, 30, "RESF30");
                const double nn = n.number;
                (void)put("BNDOF", record({nn, nn, nn}), 30, "RESF30");
            }
        }
        n.k = g.whole_in(1, kMaxComponents, "COMPONENT COUNT");
        g.skip(1);
    }
    attribute_values(g, se, {1, 2, 3, 4});
    const std::map<int, Record> cases = result_cases();
    const int ncase = reference_range("RDRESREF");
    const std::array<int, 2> ext = {std::max(ncase, 1), std::max(se.nnode, 1)};
    table("RVNODDIS", ext, 30, "RESF30");
    std::vector<float> vals;
    for (int c = 1; c <= ncase; ++c) {
        // A complex case has twice the values per node. Together with the node order kept from the
        // entries this is what keeps the reading aligned, as the value part names neither node nor
        // case.
        const int mult = complex_case(cases, c) ? 2 : 1;
        for (const Node& n : nodes) {
            vals.resize(static_cast<std::size_t>(n.k * mult));
            g.reals(vals);
            Record r = record({static_cast<double>(c), static_cast<double>(n.number), static_cast<double>(n.k),
                               static_cast<double>(n.flag)});
            r.insert(r.end(), vals.begin(), vals.end());
            r[0] = static_cast<float>(r.size());
            store("RVNODDIS", r, 30, "RESF30");
        }
    }
    g.end();
    for (int k = 1; k <= kMaxComponents; ++k) {
        // One definition is written for each component count that some node has; nodes with 3 and
        // 6 components give two records.
        if (std::none_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n.k == k; })) continue;
        Record def = record({static_cast<double>(k), static_cast<double>(k)});
        for (int c = 1; c <= k; ++c) def.push_back(static_cast<float>(c));
        def[0] = static_cast<float>(def.size());
        (void)put("RDNODRES", def, 30, "RESF30");
    }
    group_note(30, "IS TRANSLATED.");
}

void RESF35(int stream, Superelement& se) {
    Group g(stream, 35, Kind::Real, "RESF35");
    struct Beam {
        int elem = 0, m = 0, k = 0;
    };
    // The smallest beam entry has one point: a skipped value, the element, the point count, one
    // skipped value for the point and the component count make 5.
    g.need(5 * static_cast<std::int64_t>(se.entries), "THE BEAM ENTRIES");
    std::vector<Beam> beams(static_cast<std::size_t>(se.entries));
    for (Beam& b : beams) {
        g.skip(1);
        b.elem = g.whole();
        b.m = g.whole_in(1, 1000, "POINT COUNT");
        g.skip(b.m);
        b.k = g.whole_in(1, 1000, "FORCE COMPONENT COUNT");
        Record rec;
        const std::array<int, 2> ref = {1, b.elem};
        // Points from group 14 stay, as they may carry the direction matrix. Without them the ends
        // and the midpoint are built from the nodes, with 0 as the number of matrices.
        if (fetch("RDPOINTS", ref, rec) != 0) {
            Record el;
            const std::array<int, 1> eref = {b.elem};
            if (fetch("GELMNT1", eref, el) != 0 || el.size() < 7)
                g.bad("ELEMENT " + std::to_string(b.elem) + " IS NOT A BEAM OF THE MODEL.");
            Record c1, c2;
            const std::array<int, 1> n1 = {word(el, 6)}, n2 = {word(el, 7)};
            if (fetch("GCOORD", n1, c1) != 0 || fetch("GCOORD", n2, c2) != 0 || c1.size() < 5 || c2.size() < 5)
                g.bad("THE NODES OF ELEMENT " + std::to_string(b.elem) + " HAVE NO COORDINATES.");
            Record r = record({1, static_cast<double>(b.elem), 15, 15, 3, 10103, 0, 0});
            r.insert(r.end(), {1.0f, c1[2], c1[3], c1[4], 2.0f, (c1[2] + c2[2]) / 2, (c1[3] + c2[3]) / 2,
                               (c1[4] + c2[4]) / 2, 3.0f, c2[2], c2[3], c2[4]});
            r[0] = static_cast<float>(r.size());
            store("RDPOINTS", r, 35, "RESF35");
        }
    }
    Record cor;
    const std::array<int, 1> c15 = {15};
    if (fetch("RDIELCOR", c15, cor) != 0) (void)put("RDIELCOR", record({15, 0, 0, 0, -1, 0, 1}), 35, "RESF35");
    attribute_values(g, se, {1, 2});
    const std::map<int, Record> cases = result_cases();
    const int ncase = reference_range("RDRESREF");
    const std::array<int, 2> ext = {std::max(ncase, 1), std::max(reference_range("GELMNT1"), 1)};
    table("RVFORCES", ext, 35, "RESF35");
    std::vector<float> vals;
    for (int c = 1; c <= ncase; ++c) {
        const auto it = cases.find(c);
        const int type = it == cases.end() ? 0 : word(it->second, 5);
        // Types 2 and 6 are the ones RESF09 marks as complex; their cases have two sets of values
        // for each beam.
        const int mult = type == 2 || type == 6 ? 2 : 1;
        for (const Beam& b : beams) {
            vals.resize(static_cast<std::size_t>(b.m * b.k * mult));
            g.reals(vals);
            Record r = record({static_cast<double>(c), static_cast<double>(b.elem), 1, 15});
            r.insert(r.end(), vals.begin(), vals.end());
            r[0] = static_cast<float>(r.size());
            store("RVFORCES", r, 35, "RESF35");
        }
    }
    g.end();
    (void)put("RDFORCES", record({15, 6, 1, 2, 3, 10, 11, 12}), 35, "RESF35");
    group_note(35, "IS TRANSLATED.");
}

void RESF36(int stream, Superelement& se) {
    Group g(stream, 36, Kind::Real, "RESF36");
    // The smallest entry has one point and no matrix: a skipped value, element, type, option and
    // point count, three coordinates and the component count make 9 values.
    g.need(9 * static_cast<std::int64_t>(se.stresses), "THE ELEMENT ENTRIES");
    std::vector<StressElement> elements(static_cast<std::size_t>(se.stresses));
    int previous = -1;
    std::vector<float> coords, mats;
    for (StressElement& e : elements) {
        g.skip(1);
        e.elem = g.whole();
        // Result points and stresses belong to an element of the model.
        Record el;
        const std::array<int, 1> eref = {e.elem};
        if (fetch("GELMNT1", eref, el) != 0)
            g.bad("ELEMENT " + std::to_string(e.elem) + " IS NOT AN ELEMENT OF THE MODEL.");
        e.type = g.whole_in(1, 163, "ELEMENT TYPE");
        const int option = g.whole();
        e.nsp = g.whole_in(1, 27, "RESULT POINT COUNT");
        const int d = matrices(g, option, e.nsp);
        coords.resize(3 * static_cast<std::size_t>(e.nsp));
        g.reals(coords);
        mats.resize(9 * static_cast<std::size_t>(d));
        g.reals(mats);
        e.ncomp = g.whole_in(1, 100, "STRESS COMPONENT COUNT");
        // Elements of one type often follow each other, so the definitions are looked up only when
        // the type changes. This has to come before RDSTRESS is fetched below, which may have been
        // written just here.
        if (e.type != previous) {
            RDSTRS(e.type, e.ncomp, 36);
            RDIELC(e.type, e.nsp, 36);
            previous = e.type;
        }
        e.grid = PNTGRD(e.type, e.nsp);
        if (e.grid) {
            RDPNTS(g, e, d, coords, mats);
        } else {
            MSGPUT("SKIPPED INT. ELEMENT $$$$$$, TYPE: $$$");
            MSGFIN(e.elem);
            MSGFIN(e.type);
            MSGUSE(2);
        }
        Record def;
        const std::array<int, 1> tref = {e.type};
        // The stored definition, not the count in the entry, sets how many values per point are
        // read below. Type 41 has 4 codes whatever its entry says, and a definition that existed
        // before this group counts as well.
        if (fetch("RDSTRESS", tref, def) == 0) e.ncomp = word(def, 3);
    }
    attribute_values(g, se, {1, 2, 3, 4});
    const std::map<int, Record> cases = result_cases();
    const int ncase = reference_range("RDRESREF");
    const std::array<int, 2> ext = {std::max(ncase, 1), std::max(reference_range("GELMNT1"), 1)};
    table("RVSTRESS", ext, 36, "RESF36");
    std::vector<float> vals;
    for (int c = 1; c <= ncase; ++c) {
        // A case without a usable record takes no values from the group here, whereas groups 30
        // and 35 read one real set for it.
        if (!cases.count(c)) continue;
        const int mult = complex_case(cases, c) ? 2 : 1;
        for (const StressElement& e : elements) {
            const int nv = e.ncomp * mult;
            vals.resize(static_cast<std::size_t>(e.nsp * nv));
            g.reals(vals);
            // Left only after the values were read, so that the elements behind a skipped one keep
            // their own stresses.
            if (!e.grid) continue;
            Record r = record({static_cast<double>(c), static_cast<double>(e.elem), 1, static_cast<double>(e.type)});
            for (int p : e.grid->points) {
                if (p < 0) continue;
                // The values come point by point, nv for each. With 3 components in a complex case
                // nv is 6, so point 4 starts at index 18; type 8 writes it third, in step with
                // RDPNTS.
                const auto at = vals.begin() + static_cast<std::ptrdiff_t>(p - 1) * nv;
                r.insert(r.end(), at, at + nv);
            }
            r[0] = static_cast<float>(r.size());
            store("RVSTRESS", r, 36, "RESF36");
        }
    }
    g.end();
    group_note(36, "IS TRANSLATED.");
}

}  // namespace brx::results::oldres
