// The model data groups of an old-layout results file: nodes (3), elements
// (4, 6), coordinates (7), superelement transformations (8), element
// references (10, 12), beam sections (11), thicknesses (13), beam result
// points (14), beam loads (15) and load combinations (16); groups 2 and 5
// give counts or nothing.
//
// What holds: where the input interface file of the superelement was read,
// nodes and elements are checked against it instead of written, and element
// references, sections and thicknesses of the input file stay; a model that
// disagrees ends the READ. Every count is checked against its group.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/message.h"
#include "base/vecmat.h"
#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/oldres.h"

namespace brx::results::oldres {
namespace {

using Kind = Group::Kind;

bool has_data(std::string_view name) { return record_count(name) > 0; }

// For records the model cannot do without: a missing one goes to fail(), so callers use the result
// without testing a status. RESF14 depends on this through beam_points() and coordinates(), so the
// element and coordinate records have to exist before group 14 is read.
Record one_ref(std::string_view name, int ref, int group, std::string_view routine) {
    Record rec;
    const std::array<int, 1> r = {ref};
    if (fetch(name, r, rec) != 0)
        fail(group, routine, "NO " + std::string(name) + " RECORD " + std::to_string(ref) + " IN THE WORKING FILE.");
    return rec;
}

// Coordinates of internal node N.
std::array<float, 3> coordinates(int n, int group, std::string_view routine) {
    const Record c = one_ref("GCOORD", n, group, routine);
    // A GCOORD record is length, node, x, y, z. With fewer than 5 words, c[4] would lie past its
    // end.
    if (c.size() < 5) fail(group, routine, "GCOORD RECORD " + std::to_string(n) + " IS TOO SHORT.");
    return {c[2], c[3], c[4]};
}

void inconsistent(int group, std::string_view routine, std::string_view pair, int res, int fem,
                  std::string_view check) {
    MSGPUT("INCONSISTENCY DETECTED BETWEEN INPUT INTERFACE");
    MSGPUT("AND OLD RESULT INTERFACE FILE.");
    MSGPUT(std::string(pair));
    MSGFIN(res);
    MSGFIN(fem);
    MSGPUT(std::string(check));
    if (group == 3) MSGPUT("              ALSO CHECK PREFIX & NAME(S) OF FILES.");
    MSGUSE(2);
    fail(group, routine, "THE INPUT INTERFACE FILE DOES NOT MATCH THE RESULTS FILE.");
}

// Element references in the GELREF1 form: one value in word 10, or -1 there
// and the list from word 14.
Record gelref(int elem, const std::vector<int>& values) {
    Record r = record({static_cast<double>(elem), 0, 0, 0, 0, 0, 0, 0});
    // The length and the eight values fill words 1 to 9, so this is word 10 and the three zeros
    // end at word 13. Element 7 with the value 5 gives 13 words; with the values 5 and 6 it gives
    // 15, with -1 in word 10 and the list in words 14 and 15. An empty list takes the -1 form too.
    r.push_back(values.size() == 1 ? static_cast<float>(values[0]) : -1.0f);
    r.insert(r.end(), 3, 0.0f);
    if (values.size() != 1)
        for (int v : values) r.push_back(static_cast<float>(v));
    r[0] = static_cast<float>(r.size());
    return r;
}

// The entries of groups 10 and 12: n, element number, n - 2 values.
template <typename Use>
void reference_entries(Group& g, int count, Use use) {
    // A negative COUNT reads entries until the group has no values left; otherwise the loop runs
    // COUNT times.
    for (int e = 0; (count < 0 && g.left() > 0) || e < count; ++e) {
        // n counts itself and the element number, hence at least 2: the values 4, 17, 5, 6 are
        // element 17 with the list 5, 6, and 2, 17 is element 17 with an empty list.
        const int n = g.whole_in(2, g.left() + 1, "ENTRY LENGTH");
        const int elem = g.whole();
        std::vector<int> values(static_cast<std::size_t>(n - 2));
        g.need(n - 2, "THE ELEMENT REFERENCES");
        for (int& v : values) v = g.whole();
        use(elem, values);
    }
}

}  // namespace

void RESF02(int stream, Superelement& se) {
    Group g(stream, 2, Kind::Integer, "RESF02");
    std::array<int, 16> w{};
    // k is the position in the group, whose first two words are its head. The loop runs to the
    // last word so that the group is read out, but w keeps positions up to 15; positions that a
    // short group lacks stay 0.
    for (int k = 3; k <= g.length(); ++k) {
        const int v = g.whole();
        if (k < static_cast<int>(w.size())) w[static_cast<std::size_t>(k)] = v;
    }
    g.end();
    // A negative count becomes 0, because later groups use these numbers as loop bounds and vector
    // sizes. Group 2 therefore has to be read before groups 10, 15, 16, 35 and 36.
    const auto gw = [&](int k) { return std::max(w[static_cast<std::size_t>(k)], 0); };
    se.entries = gw(6);
    se.stresses = gw(4);
    se.combinations = gw(14);
    se.loadcases = gw(15);
    group_note(2, "IS TRANSLATED.");
}

void RESF03(int stream, Superelement& se) {
    Group g(stream, 3, Kind::Integer, "RESF03");
    // One external node number follows per word after the two of the head, and its position is the
    // internal number: a group of length 12 holds nodes 1 to 10.
    se.nnode = g.length() - 2;
    // Asked once, before anything is stored. Asked inside the loop, it would turn true after the
    // first node and check the rest against records written here.
    const bool check = has_data("GNODE");
    const std::array<int, 1> openext = {se.nnode};
    if (!check) table("GNODE", openext, 3, "RESF03");
    for (int i = 1; i <= se.nnode; ++i) {
        const int ext = g.whole();
        if (!check) {
            store("GNODE", record({static_cast<double>(ext), static_cast<double>(i), 0, 0}), 3, "RESF03");
            continue;
        }
        Record rec;
        const std::array<int, 1> ref = {i};
        // A node that the input file lacks gives 0, so a nonzero external number then ends in
        // inconsistent() just as a differing one does.
        const int fem = fetch("GNODE", ref, rec) == 0 ? word(rec, 2) : 0;
        if (fem != ext)
            inconsistent(3, "RESF03", "IENOD (RES): $$$$$$$, NODEXT (FEM): $$$$$$$", ext, fem,
                         "PLEASE CHECK: ONE OF THE FILES MAY BE UNOPTIMIZED.");
    }
    g.end();
    group_note(3, check ? "IS CHECKED." : "IS TRANSLATED.");
}

void RESF04(int stream, Superelement& se) {
    Group g(stream, 4, Kind::Integer, "RESF04");
    se.nelem = g.length() - 2;
    const bool check = has_data("GELMNT1");
    // Index 0 is a filler, so that external_elements[i] belongs to internal element i. The list is
    // filled in check mode as well, since RESF06 also uses it in its message about a wrong node.
    se.external_elements.assign(1, 0);
    for (int i = 1; i <= se.nelem; ++i) {
        const int ext = g.whole();
        se.external_elements.push_back(ext);
        // No element is written here, because a GELMNT1 record needs the type and nodes that come
        // with group 6. RESF06 can therefore ask has_data() again and still learn whether the
        // input file brought elements.
        if (!check) continue;
        Record rec;
        const std::array<int, 1> ref = {i};
        const int fem = fetch("GELMNT1", ref, rec) == 0 ? word(rec, 2) : 0;
        if (fem != ext)
            inconsistent(4, "RESF04", "IELEXT (RES): $$$$$$$, ELNO (FEM): $$$$$$$", ext, fem,
                         "PLEASE CHECK PREFIX & NAME(S) OF FILES SPECIFIED.");
    }
    g.end();
    group_note(4, check ? "IS CHECKED." : "IS TRANSLATED.");
}

void RESF05(int stream, Superelement&) {
    Group g(stream, 5, Kind::Integer, "RESF05");
    g.skip(g.left());
    g.end();
    group_note(5, "IS IGNORED.");
}

// An element is its type followed by as many internal node numbers as ELTNOD gives for that type,
// so the next element cannot be found after an unknown type. Group 4 has to come first: it sets
// nelem and the external numbers used here by index.
void RESF06(int stream, Superelement& se) {
    Group g(stream, 6, Kind::Integer, "RESF06");
    const bool check = has_data("GELMNT1");
    const std::array<int, 1> openext = {se.nelem};
    if (!check && se.nelem > 0) table("GELMNT1", openext, 6, "RESF06");
    const int nodes_there = std::max(se.nnode, reference_range("GNODE"));
    for (int i = 1; i <= se.nelem; ++i) {
        const int t = g.whole();
        int nnod = 0, st = 0;
        ELTNOD(t, nnod, st);
        if (st != 0 || nnod < 1 || nnod > 100) g.bad("ELEMENT TYPE " + std::to_string(t) + " IS NOT KNOWN.");
        g.need(nnod, "THE NODES OF AN ELEMENT");
        std::vector<int> nodes(static_cast<std::size_t>(nnod));
        for (int& n : nodes) n = g.whole();
        // An element names nodes of the superelement only: an element on a
        // node that is not there would be written as if it were.
        for (const int n : nodes)
            if (n < 1 || n > nodes_there)
                g.bad("ELEMENT " + std::to_string(se.external_elements[static_cast<std::size_t>(i)]) + " NAMES NODE " +
                      std::to_string(n) + ", NOT ONE OF THE " + std::to_string(nodes_there) + " NODES.");
        if (!check) {
            Record r = record({static_cast<double>(se.external_elements[static_cast<std::size_t>(i)]),
                               static_cast<double>(i), static_cast<double>(t), 0});
            for (int n : nodes) r.push_back(static_cast<float>(n));
            // The length and four values take words 1 to 5, so the nodes start at word 6 and an
            // element of 8 nodes has 13 words. The check below reads them from the same place,
            // with k counted from 0.
            r[0] = static_cast<float>(r.size());
            store("GELMNT1", r, 6, "RESF06");
            continue;
        }
        Record rec;
        const std::array<int, 1> ref = {i};
        bool same = fetch("GELMNT1", ref, rec) == 0 && rec.size() >= nodes.size() + 5;
        for (std::size_t k = 0; same && k < nodes.size(); ++k) same = word(rec, static_cast<int>(k) + 6) == nodes[k];
        if (!same) {
            MSGPUT("INCONSISTENCY BETWEEN INPUT INTERFACE ");
            MSGPUT("AND RESULT FILE.");
            MSGUSE(2);
            fail(6, "RESF06", "THE INPUT INTERFACE FILE DOES NOT MATCH THE RESULTS FILE.");
        }
    }
    g.end();
    se.external_elements.clear();
    group_note(6, check ? "IS CHECKED." : "IS TRANSLATED.");
}

void RESF07(int stream, Superelement&) {
    Group g(stream, 7, Kind::Real, "RESF07");
    g.skip(1);
    if (g.left() % 3 != 0) g.bad("THE COORDINATES ARE NOT TRIPLES.");
    const int n = static_cast<int>(g.left() / 3);
    const std::array<int, 1> ext = {n};
    if (n > 0) table("GCOORD", ext, 7, "RESF07");
    for (int i = 1; i <= n; ++i) {
        // The declarators of one declaration are evaluated from left to right, so x, y and z take
        // the values in file order.
        const float x = g.real(), y = g.real(), z = g.real();
        store("GCOORD", record({static_cast<double>(i), x, y, z}), 7, "RESF07");
    }
    g.end();
    group_note(7, "IS TRANSLATED.");
}

// Starts from the unit matrix and multiplies each new matrix from the left: matrices A and B give
// B x A, and a group without matrices writes the unit matrix itself.
void RESF08(int stream, Superelement& se) {
    Group g(stream, 8, Kind::Real, "RESF08");
    if (g.left() % 16 != 0) g.bad("THE TRANSFORMATIONS ARE NOT 4 X 4 MATRICES.");
    const int n = static_cast<int>(g.left() / 16);
    std::array<float, 16> acc{};
    MXUNIT(acc, 4, 4);
    std::array<int, kMaxHierarchyDepth> path{};
    int npath = 0, st = 0;
    HIEPAT(se.iref, 0, 1, path, npath, st);
    if (st != 0) npath = 0;
    for (int i = 0; i < n; ++i) {
        std::array<float, 16> t{};
        g.reals(t);
        // Matrix i belongs to step i of the path. Where the path could not be found, is too short
        // or has an entry below 1, reference 1 is taken; if several matrices end up there,
        // emplace() keeps the first.
        const int r = i < npath && path[static_cast<std::size_t>(i)] >= 1 ? path[static_cast<std::size_t>(i)] : 1;
        // A superelement that has its transformation already keeps it.
        se.edits->transforms.emplace(r, t);
        // accumulated := T x accumulated, both in column order.
        std::array<float, 16> before{};
        // acc is a factor and the result at once, so the factor is copied to keep the product from
        // overwriting values it still has to read.
        MXCOPY(acc, before, 4, 4);
        MXMULT(t, before, acc, 4, 4, 4);
    }
    g.end();
    Record rs = record({1});
    rs.insert(rs.end(), acc.begin(), acc.end());
    rs[0] = static_cast<float>(rs.size());
    (void)put("RSUPTRAN", rs, 8, "RESF08");
    group_note(8, "IS TRANSLATED.");
}

void RESF10(int stream, Superelement& se) {
    Group g(stream, 10, Kind::Integer, "RESF10");
    se.section = 4;
    const bool keep = has_data("GELREF1");
    // With references from the input file the entries are walked to the end of the group and
    // dropped, without using the count of group 2. keep is settled before the first store, which
    // would change the answer.
    reference_entries(g, keep ? -1 : se.entries, [&](int elem, const std::vector<int>& values) {
        if (!keep) store("GELREF1", gelref(elem, values), 10, "RESF10");
    });
    g.end();
    group_note(10, keep ? "IS IGNORED." : "IS TRANSLATED.");
}

namespace {

// Beam section shapes: the record and its words 3 ... as indices into the
// section's values e (17 ... e17 ...), or these constants.
inline constexpr int kOne = -1, kZero = -2, kPipeInner = -3;
// n tells how many of the words are in use; the rest are zero-filled and not read. Index 17 is the
// first value behind the 16 leading ones, and the constants are negative so that they cannot be
// taken for an index.
struct Shape {
    std::string_view name;
    std::array<int, 10> words;
    int n;
};
// The position in the table is the section type of the file: type 1 is GPIPE, type 12 is GLSECR.
// Moving a row changes what a type number means, and the range test in RESF11 has to follow the
// size of the table.
constexpr std::array<Shape, 13> kShapes = {{
    {"GBEAMG", {}, 0},
    {"GPIPE", {kPipeInner, 17, 18, kOne, kOne}, 5},
    {"GIORH", {17, 18, 19, 20, 21, 22, kOne, kOne}, 8},
    {"GUSYI", {17, 18, 19, 20, 21, 22, 23, 24, kOne, kOne}, 10},
    {"GBARM", {17, 18, 19, kOne, kOne}, 5},
    {"GCHAN", {17, 18, 19, 20, kOne, kOne, kZero, 21}, 8},
    {"GBOX", {17, 18, 19, 20, 21, kOne, kOne}, 7},
    {"GTONP", {17, 18, 19, 20, 21, 22, kOne, kOne}, 8},
    {"GDOBO", {17, 18, 19, 20, 21, kOne, kOne}, 7},
    {"GLSEC", {17, 18, 19, 20, kOne, kOne, 21}, 7},
    {"GIORHR", {17, 18, 19, 20, 21, 22, kOne, kOne, 23, 24}, 10},
    {"GCHANR", {17, 18, 19, 20, kOne, kOne, kZero, 21, 22}, 9},
    {"GLSECR", {17, 18, 19, 20, kOne, kOne, 21, 22}, 8},
}};

}  // namespace

void RESF11(int stream, Superelement&) {
    Group g(stream, 11, Kind::Real, "RESF11");
    if (has_data("GBEAMG")) {
        g.skip(g.left());
        g.end();
        group_note(11, "IS IGNORED.");
        return;
    }
    const int count = g.whole_in(0, g.left(), "SECTION COUNT");
    for (int s = 0; s < count; ++s) {
        const int m = g.whole_in(1, g.left() + 1, "SECTION LENGTH");
        // e is indexed like the words of the section: e[1] is the length and e[0] stays unused. It
        // has at least 17 elements, so e[16] exists for a short section too.
        std::vector<float> e(static_cast<std::size_t>(std::max(m, 16)) + 1, 0.0f);
        e[1] = static_cast<float>(m);
        for (int k = 2; k <= m; ++k) e[static_cast<std::size_t>(k)] = g.real();
        if (m < 16) g.bad("A SECTION HOLDS FEWER THAN ITS 16 LEADING VALUES.");
        // word() counts from 1, so the section number comes from e[2] and the type from e[4].
        const int sect = word(e, 3);
        const int t = word(e, 5);
        if (t < 0 || t > 12) {
            MSGPUT("UNKNOWN BEAM CROSS-SECTION TYPE NO: $$$$$$ ENCOUNTERED.");
            MSGFIN(t);
            MSGPUT("SECTION DATA IGNORED.");
            // The section has been read to its last value by now, so leaving it out keeps the next
            // one aligned.
            continue;
        }
        Record gb = record({static_cast<double>(sect), 0});
        for (int k = 5; k <= 16; ++k) gb.push_back(e[static_cast<std::size_t>(k)]);
        gb.push_back(0);
        gb.push_back(0);
        gb[0] = static_cast<float>(gb.size());
        (void)put("GBEAMG", gb, 11, "RESF11");
        const Shape& shape = kShapes[static_cast<std::size_t>(t)];
        if (shape.n == 0) continue;
        Record r = record({static_cast<double>(sect)});
        for (int k = 0; k < shape.n; ++k) {
            const int w = shape.words[static_cast<std::size_t>(k)];
            if (w > m) g.bad("A SECTION HOLDS FEWER VALUES THAN ITS SHAPE NEEDS.");
            const auto ev = [&](int i) { return e[static_cast<std::size_t>(i)]; };
            r.push_back(w == kOne ? 1.0f : w == kZero ? 0.0f : w == kPipeInner ? ev(17) - ev(18) : ev(w));
        }
        if (shape.words[0] == kPipeInner && m < 18) g.bad("A SECTION HOLDS FEWER VALUES THAN ITS SHAPE NEEDS.");
        r[0] = static_cast<float>(r.size());
        (void)put(shape.name, r, 11, "RESF11");
    }
    g.end();
    group_note(11, count == 0 ? "IS EMPTY." : "IS TRANSLATED.");
}

void RESF12(int stream, Superelement&) {
    Group g(stream, 12, Kind::Integer, "RESF12");
    // Group 12 only fills gaps: an element that has a record from the input file, from group 10 or
    // from an earlier entry keeps it. Were group 12 to write records first, RESF10 would find data
    // and drop its own entries.
    reference_entries(g, -1, [&](int elem, const std::vector<int>& values) {
        Record rec;
        const std::array<int, 1> ref = {elem};
        if (fetch("GELREF1", ref, rec) == 0) return;
        if (put("GELREF1", gelref(elem, values), 12, "RESF12") == rc::kAlreadyEstablished) {
            MSGPUT("Warning: Ignored IIELNO = $$$$$$");
            MSGFIN(elem);
            MSGUSE(0);
        }
    });
    g.end();
    group_note(12, "IS TRANSLATED.");
}

void RESF13(int stream, Superelement&) {
    Group g(stream, 13, Kind::Real, "RESF13");
    if (has_data("GELTH")) {
        g.skip(g.left());
        g.end();
        group_note(13, "IS IGNORED.");
        return;
    }
    // The bound is taken before the count is read, so left() still includes it: two pairs leave 5
    // values, and 5 / 2 gives 2.
    const int count = g.whole_in(0, g.left() / 2, "PAIR COUNT");
    for (int k = 0; k < count; ++k) {
        const int geo = g.whole();
        const float th = g.real();
        store("GELTH", record({static_cast<double>(geo), th}), 13, "RESF13");
    }
    g.end();
    group_note(13, count == 0 ? "IS EMPTY." : "IS TRANSLATED.");
}

namespace {

// The beam result points: end 1, the midpoint and end 2 of element ELEM,
// followed by MATRIX when it is given (then D = 1).
Record beam_points(int elem, std::span<const float> matrix, int group, std::string_view routine) {
    const Record el = one_ref("GELMNT1", elem, group, routine);
    if (el.size() < 7) fail(group, routine, "ELEMENT " + std::to_string(elem) + " IS NOT A BEAM.");
    const auto a = coordinates(word(el, 6), group, routine);
    const auto b = coordinates(word(el, 7), group, routine);
    // 10103 is a grid of 1 x 1 x 3 in the form g1 * 10000 + g2 * 100 + g3, as RDPNTS writes it.
    // The length, these eight values and three points of four words make 21 words, so a matrix
    // lies in r[21] to r[29], where RESF15 reads it.
    Record r = record({1, static_cast<double>(elem), 15, 15, 3, 10103, matrix.empty() ? 0.0 : 1.0, 0});
    const auto point = [&](int p, float x, float y, float z) { r.insert(r.end(), {static_cast<float>(p), x, y, z}); };
    point(1, a[0], a[1], a[2]);
    point(2, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
    point(3, b[0], b[1], b[2]);
    r.insert(r.end(), matrix.begin(), matrix.end());
    r[0] = static_cast<float>(r.size());
    return r;
}

}  // namespace

void RESF14(int stream, Superelement&) {
    Group g(stream, 14, Kind::Real, "RESF14");
    if (g.left() % 11 != 0) g.bad("THE BEAM RESULT POINT ENTRIES ARE NOT OF 11 VALUES.");
    bool written = false;
    while (g.left() > 0) {
        std::array<float, 11> e{};
        g.reals(e);
        // An entry whose first value is not 0 gets no points. It was read whole, so the next entry
        // still starts in the right place.
        if (e[0] != 0.0f) continue;
        // Tested before lround(), whose result is unspecified for a value that does not fit; 2.0e9
        // is below the largest 32-bit int, 2147483647.
        if (!std::isfinite(e[1]) || std::fabs(e[1]) > 2.0e9f) g.bad("AN ELEMENT NUMBER IS NOT A WHOLE NUMBER.");
        const int elem = static_cast<int>(std::lround(e[1]));
        store("RDPOINTS", beam_points(elem, std::span<const float>(e).subspan(2), 14, "RESF14"), 14, "RESF14");
        written = true;
    }
    // The abscissas that go with the 1 x 1 x 3 grid: 0, 0 and then -1, 0, 1 along the beam. RESF35
    // writes the same record if it is still missing there.
    if (written) (void)put("RDIELCOR", record({15, 0, 0, 0, -1, 0, 1}), 14, "RESF14");
    g.end();
    group_note(14, "IS TRANSLATED.");
}

// Gives the distance between the end nodes, or -1 if the element or its coordinates are missing or
// its type is not 15. RESF15 asks for a length above 0, so it treats -1 and a zero length alike.
float BEAMLN(int ielem) {
    Record el;
    const std::array<int, 1> ref = {ielem};
    if (fetch("GELMNT1", ref, el) != 0 || word(el, 4) != 15 || el.size() < 7) return -1.0f;
    Record a, b;
    const std::array<int, 1> na = {word(el, 6)}, nb = {word(el, 7)};
    if (fetch("GCOORD", na, a) != 0 || fetch("GCOORD", nb, b) != 0 || a.size() < 5 || b.size() < 5) return -1.0f;
    return VCDIST(3, std::span<const float>(a).subspan(2, 3), std::span<const float>(b).subspan(2, 3));
}

void RESF15(int stream, Superelement& se) {
    Group g(stream, 15, Kind::Real, "RESF15");
    // Here the results file wins over the input file, contrary to sections, thicknesses and
    // element references.
    if (has_data("BELOAD1")) {
        (void)PTCL73("BELOAD1");
        (void)DTAB73("BELOAD1");
        MSGPUT("BEAM LOADS ON INPUT FILE IGNORED.");
        MSGPUT("BEAM LOADS ON RESULT FILE IS USED.");
        MSGUSE(0);
    }
    const std::array<int, 2> ext = {std::max(se.loadcases, 1), std::max(se.nelem, 1)};
    table("BELOAD1", ext, 15, "RESF15");
    for (int e = 0; e < se.entries; ++e) {
        const int n = g.whole_in(2, g.left() + 1, "ENTRY LENGTH");
        const int elem = g.whole();
        // The whole entry goes into v and next() parses v, not the group, so a wrong load count
        // cannot run on into the values of the next element. The test after the load cases then
        // demands that the entry is used up exactly.
        std::vector<float> v(static_cast<std::size_t>(n - 2));
        g.reals(v);
        const float len = BEAMLN(elem);
        Record pts;
        const std::array<int, 2> pref = {1, elem};
        std::array<float, 9> t{};
        const bool have_matrix = fetch("RDPOINTS", pref, pts) == 0 && pts.size() >= 30 && word(pts, 8) == 1;
        if (have_matrix) std::copy(pts.begin() + 21, pts.begin() + 30, t.begin());
        std::size_t at = 0;
        const auto next = [&]() {
            if (at >= v.size()) g.bad("THE LOADS OF AN ELEMENT GO BEYOND ITS ENTRY.");
            return v[at++];
        };
        for (int lc = 1; lc <= se.loadcases; ++lc) {
            const float nl = next();
            if (!std::isfinite(nl) || nl < 0 || nl > 1.0e6f) g.bad("A LOAD COUNT IS OUT OF RANGE.");
            for (int l = 0; l < static_cast<int>(std::lround(nl)); ++l) {
                const float cv = next();
                if (!std::isfinite(cv) || std::fabs(cv) > 1.0e6f) g.bad("A LOAD CODE IS OUT OF RANGE.");
                // The code has one decimal in the file; ten times it gives a whole number for the
                // switch, so 1.5 becomes 15.
                const int code = static_cast<int>(std::lround(10.0f * cv));
                int count = 0, kind = 0, flag = 0;
                switch (code) {
                // Kind 1 has two distances before its triples, 8 = 2 + 2 x 3; kind 2 has one
                // position, 4 = 1 + 3. Flag 1 doubles the triples: 14 = 2 + 4 x 3 and 7 = 1 + 2 x
                // 3. A wrong count here would misalign the loads that follow.
                case 10: count = 8, kind = 1, flag = 0; break;
                case 15: count = 14, kind = 1, flag = 1; break;
                case 20: count = 4, kind = 2, flag = 0; break;
                case 25: count = 7, kind = 2, flag = 1; break;
                default: g.bad("LOAD CODE " + std::to_string(code) + " IS NOT KNOWN.");
                }
                std::vector<float> vals(static_cast<std::size_t>(count));
                for (float& x : vals) x = next();
                // Asked for a load, not for an element, so a beam without loads needs no result
                // points. Loaded beams need group 14 before this one.
                if (!have_matrix) {
                    fail(15, "RESF15", "NO BEAM RESULT POINTS FOR ELEMENT " + std::to_string(elem) + ".");
                }
                float a = 0, b = 0, scale = 1;
                std::size_t first = 2;
                if (kind == 1) {
                    a = vals[0];
                    b = vals[1];
                } else {
                    // Written this way the test also catches NaN, which len <= 0 would let pass.
                    // The load's values were taken from the entry before, so the next load is
                    // still found.
                    if (!(len > 0)) {
                        MSGPUT("BEAM LOAD ON ELEMENT $$$$$$$ IGNORED: THE ELEMENT HAS NO LENGTH.");
                        MSGFIN(elem);
                        MSGUSE(1);
                        continue;
                    }
                    // A point load becomes a line load over a hundredth of the beam, scaled so
                    // that the total stays the same. With length 10 and position 4, a is 3.95 and
                    // b is 5.95, which leaves 0.1 loaded; a force of 2 becomes 20 per length, and
                    // 20 x 0.1 is 2 again.
                    a = vals[0] - len / 200;
                    b = (len - len / 200) - vals[0];
                    scale = 100 / len;
                    first = 1;
                }
                Record r = record({static_cast<double>(lc), static_cast<double>(kind), static_cast<double>(flag), 0,
                                   static_cast<double>(elem), a, b, 6, 0});
                for (std::size_t k = first; k + 3 <= vals.size(); k += 3) {
                    std::array<float, 3> f = {vals[k] * scale, vals[k + 1] * scale, vals[k + 2] * scale};
                    std::array<float, 3> tf{};
                    MXMULT(t, f, tf, 3, 3, 1);
                    r.insert(r.end(), tf.begin(), tf.end());
                }
                r[0] = static_cast<float>(r.size());
                store("BELOAD1", r, 15, "RESF15");
            }
        }
        if (at != v.size()) g.bad("THE LOADS OF AN ELEMENT DO NOT FILL ITS ENTRY.");
    }
    g.end();
    group_note(15, "IS TRANSLATED.");
}

void RESF16(int stream, Superelement& se) {
    Group g(stream, 16, Kind::Real, "RESF16");
    // The product is formed in 64 bits, since two large counts could overflow an int before need()
    // compares them with the group.
    g.need(static_cast<std::int64_t>(se.combinations) * se.loadcases, "THE COMBINATION FACTORS");
    for (int i = 1; i <= se.combinations; ++i) {
        Record r = record({static_cast<double>(i), 0, 0});
        int nf = 0;
        for (int j = 1; j <= se.loadcases; ++j) {
            const float f = g.real();
            if (f > 0) {
                r.insert(r.end(), {static_cast<float>(j), f, 0.0f});
                ++nf;
            }
        }
        if (nf == 0) continue;
        // The number of factors is known only after the row, so r[3] is filled in afterwards.
        // Factors 1.2, 0, 1.5 give the entries for load cases 1 and 3, a count of 2 and a record
        // of 4 + 2 x 3 = 10 words.
        r[3] = static_cast<float>(nf);
        r[0] = static_cast<float>(r.size());
        store("RBLODCMB", r, 16, "RESF16");
    }
    g.end();
    group_note(16, "IS TRANSLATED.");
}

}  // namespace brx::results::oldres
