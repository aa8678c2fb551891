// WRITE ANSYS: beam line loads and shell pressures of one load case.
//
// Beam loads (BELOAD1, then BELLO2): the intensities of every record of an
// element and load case are summed per node and component, turned into the
// beam's axes (x from the first to the last node, z the beam's unit
// vector, y = z x x) and written as SFBEAM pressures on the faces 1, 2 and
// 3 (the local z, y and x components; the first two with the sign
// reversed). A 3-node beam written whole carries its middle intensity as
// K = (2 middle - I - J) / 4 added at both ends.
//
// Shell pressures (BEUSLO): sides 1 and 2 make face 1, side 3 face 2 with
// the sign reversed; each face is written on its own, as one value when the
// pressure is the same at every node, else as the four values at the first
// four ANSYS positions of the element.
//
// What holds: see internal/loadlines.h.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/message.h"
#include "base/vecmat.h"
#include "convert/ansys/internal/census.h"
#include "convert/ansys/internal/loadlines.h"
#include "convert/ansys/internal/records.h"
#include "convert/ansys/internal/state.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"

namespace brx::ansys {
namespace {

using Vec = std::array<double, 3>;

constexpr int kRecordWords = 1025;
constexpr int kWarningLimit = 11;

// One record got from the working file.
struct Rec {
    std::vector<float> w = std::vector<float>(kRecordWords, 0.0f);
    int st = 0;
    double v(int k) const { return k >= 0 && k < kRecordWords ? w[static_cast<std::size_t>(k)] : 0.0; }
    int i(int k) const { return static_cast<int>(std::lround(v(k))); }
    // The words the record holds (its word 0), bounded by the buffer.
    int words() const { return std::clamp(i(0), 0, kRecordWords); }
    bool found() const { return st == 0 || st == rc::kMoreSameIdent || st == rc::kLastSameIdent; }
};

Rec get(std::string_view name, std::initializer_list<int> refs) {
    Rec r;
    const std::vector<int> ref(refs);
    int nw = 0;
    GRES73(name, nw, ref, static_cast<int>(ref.size()), r.w, kRecordWords, r.st);
    return r;
}

// The next record of the same identification after 7351.
void next(std::string_view name, Rec& r) {
    FixedText id(8, name);
    int nw = 0, maxnw = kRecordWords;
    GREC73(id, nw, r.w, maxnw, r.st);
}

// A failed read: the converter's report and the writer's error return.
int failed(int st, std::string_view routine, std::string_view dtype, std::string_view writer) {
    ANSERR(st, routine, dtype);
    MSGPUT("Error return from $$$$$$ ");
    MSGFTX(writer);
    MSGUSE(2);
    return st;
}

// A load line of LABEL put, naming element NUMBER (0: by location).
void put(const LoadLineOutput& out, std::string_view label, int number) {
    if (out.census != nullptr) out.census->load(label, ReferenceKind::kElement, number);
}

void warn(std::string_view text, long long number, int severity) {
    put_numbers(text, {number});
    MSGUSE(severity);
}

// A load these lines cannot carry, of kind LABEL, left out for WHAT: counted
// in the account of the WRITE, which then marks the run failed.
void left_out(std::string_view label, std::string_view what) {
    current_account().read_left_out(AccountKind::kLoads, label, what);
}

// A line of a load written: one item of LABEL read and carried.
void written_line(std::string_view label) {
    current_account().read(AccountKind::kLoads, label);
    current_account().carried(AccountKind::kLoads, label);
}

// True when record R is complex (word 3) and one of its imaginary parts,
// which follow its M real values from word FIRST, is not 0.
bool imaginary(const Rec& r, int first, int m) {
    if (r.i(3) != 1) return false;
    m = std::clamp(m, 0, kRecordWords);
    for (int k = first + m; k < std::min(first + 2 * m, r.words()); ++k)
        if (r.v(k) != 0.0) return true;
    return false;
}

// A real as the load lines write it: exponent form, 9 significant digits,
// so that single-precision values come back unchanged.
std::string real(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%16.9E", v);
    return buf;
}
// A coordinate of node(x,y,z).
std::string coord(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%16.6E", v);
    return buf;
}
std::string right(long long v, int w) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    return s;
}
std::string at(const Vec& x) { return " = node(" + coord(x[0]) + "," + coord(x[1]) + "," + coord(x[2]) + ")"; }

using vec::dot;
using vec::unit;

// The GELREF1 word of a reference that may be given per node (-1): the
// first per-node entry that is not -1. WORD is 9 to 12 (geometry, fixation,
// eccentricity, transformation); the per-node lists follow from word 13 in
// that order, each only when its reference is -1.
int reference(const Rec& ref, int word, int nodes) {
    const int r = ref.i(word);
    if (r != -1) return r;
    int pos = 13;
    for (int k = 9; k < word; ++k)
        if (ref.i(k) == -1) pos += nodes;
    for (int k = 0; k < nodes; ++k)
        if (ref.i(pos + k) != -1) return ref.i(pos + k);
    return 0;
}

// One beam (or one half of a split 3-node beam) with its loads.
struct Span {
    int number = 0;             // external element number
    std::array<Vec, 3> xyz{};   // first, middle, last node
    std::array<Vec, 3> load{};  // global intensities there
    bool middle = false;        // a 3-node beam written whole
    int last_position = 2;      // position of the last node in the element
    std::array<double, 2> offsets{};
};

class BeamLines {
public:
    explicit BeamLines(const LoadLineOutput& out) : out_(out) {}
    int run(int lc);

private:
    const LoadLineOutput& out_;
    bool selected_ = false;
    int element(std::string_view name, int lc, int e);
    void write(const Span& s, const Vec& u);
};

int BeamLines::run(int lc) {
    for (const char* name : {"BELOAD1", "BELLO2"}) {
        const int ne = static_cast<int>(out_.element_number.size()) - 1;
        for (int e = 1; e <= ne; ++e)
            if (const int st = element(name, lc, e); st != 0) return st;
    }
    if (selected_) {
        out_.line(" ");
        out_.line("allsel,,elem");
    }
    return 0;
}

int BeamLines::element(std::string_view name, int lc, int e) {
    const bool first_kind = name == "BELOAD1";
    Rec r = get(name, {lc, e});
    if (r.st < 0) return failed(r.st, "GRES73", name, "ANPP06");
    if (!r.found()) return 0;
    // Intensities per node (x, y, z at the first, second and third node),
    // summed over the records of the element.
    std::array<Vec, 3> sum{};
    int groups = 0, kind = 0, flex = 0;
    bool complex = false;
    std::array<double, 2> offsets{};
    for (;;) {
        const int m = first_kind ? r.i(8) : r.i(6);
        const int g = std::clamp(std::min(m, r.words() - 10) / 3, 0, 3);
        // SFBEAM carries no imaginary part.
        complex = complex || imaginary(r, 10, m);
        for (int k = 0; k < g; ++k)
            for (int c = 0; c < 3; ++c)
                sum[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)] += r.v(10 + 3 * k + c);
        groups = std::max(groups, g);
        kind = r.i(2);
        if (first_kind) {
            flex = r.i(4);
            offsets = {r.v(6), r.v(7)};
        }
        if (r.st != rc::kMoreSameIdent) break;
        next(name, r);
        if (r.st < 0) return failed(r.st, "GREC73", name, "ANPP06");
        if (!r.found()) break;
    }
    const Rec el = get("GELMNT1", {e});
    if (el.st != 0) return failed(el.st, "GRES73", "GELMNT1", "ANPP06");
    const int number = out_.element_number[static_cast<std::size_t>(e)];
    const int type = el.i(3);
    if (type != 15 && type != 23) {
        left_out(kBeamLoadsWritten, "line loads on elements that are not beams");
        put_numbers("Element $$$$$$$$ is not a beam,", {number});
        MSGPUT(" can only translate line loads for beam elements.");
        MSGUSE(1);
        return 0;
    }
    // A point load or a moment is no line load, whatever its ends.
    if (kind == 2 || kind == 3 || kind == 4 || kind < 0) {
        left_out(kBeamLoadsWritten, kind == 2  ? "point loads on beams"
                 : kind > 0 ? "moments on beams"
                            : "non-conservative loads on beams");
        warn(kind == 2  ? "Cannot translate point load on element $$$$$$$$"
             : kind > 0 ? "Cannot translate moment on element $$$$$$$$"
                        : "Cannot translate non-conservative loads $$$$$$$$",
             number, 2);
        return 0;
    }
    if (complex) {
        left_out(kBeamLoadsWritten, "imaginary parts of complex line loads on beams");
        warn("Imaginary part of the line load on element $$$$$$$$ is not translated", number, 1);
    }
    if (flex == 1) warn("Load on element $$$$$$$$ is not measured between flex. ends", number, 1);
    if (groups == 0) return 0;
    const int n = type == 15 ? 2 : 3;
    std::array<Vec, 3> xyz{};
    for (int k = 0; k < n; ++k) {
        const Rec c = get("GCOORD", {el.i(5 + k)});
        if (c.st != 0) return failed(c.st, "GRES73", "GCOORD", "ANPP06");
        xyz[static_cast<std::size_t>(k)] = {c.v(2), c.v(3), c.v(4)};
    }
    // The intensities at the element's nodes: as given, the same at every
    // node for one group, and for a 3-node beam given at its ends only the
    // mean of the two in the middle.
    std::array<Vec, 3> load{};
    for (int k = 0; k < n; ++k) {
        const int g = groups == 1 ? 0 : groups >= n ? k : (k == 0 ? 0 : k == n - 1 ? 1 : -1);
        for (std::size_t c = 0; c < 3; ++c)
            load[static_cast<std::size_t>(k)][c] =
                g >= 0 ? sum[static_cast<std::size_t>(g)][c] : 0.5 * (sum[0][c] + sum[1][c]);
    }
    const Rec ref = get("GELREF1", {e});
    if (ref.st != 0) return failed(ref.st, "GRES73", "GELREF1", "ANPP06");
    const int trn = reference(ref, 12, n);
    const Rec uv = trn > 0 ? get("GUNIVEC", {trn}) : Rec{.st = rc::kOutsideTable};
    if (uv.st != 0) {
        left_out(kBeamLoadsWritten, "line loads on beams without a unit vector");
        warn("Beam $$$$$$$$ has no unit vector: its line load is not written", number, 2);
        return 0;
    }
    const Vec u = unit(Vec{uv.v(2), uv.v(3), uv.v(4)});
    const int half = e < static_cast<int>(out_.second_half.size()) ? out_.second_half[static_cast<std::size_t>(e)] : 0;
    if (n == 3 && half > 0) {
        Span a{.number = number, .xyz = {xyz[0], xyz[0], xyz[1]}, .load = {load[0], load[0], load[1]}};
        a.offsets = {offsets[0], 0.0};
        Span b{.number = half, .xyz = {xyz[1], xyz[1], xyz[2]}, .load = {load[1], load[1], load[2]}};
        b.offsets = {0.0, offsets[1]};
        write(a, u);
        write(b, u);
    } else {
        Span s{.number = number, .xyz = {xyz[0], xyz[1], xyz[n - 1]}, .load = {load[0], load[1], load[n - 1]}};
        s.middle = n == 3;
        s.last_position = n;
        s.offsets = offsets;
        write(s, u);
    }
    return 0;
}

void BeamLines::write(const Span& s, const Vec& u) {
    std::array<Vec, 3> axes{};
    // A beam without length keeps only the component along its unit vector.
    (void)beam_axes(s.xyz[0], s.xyz[2], u, axes);
    // Faces 1, 2, 3: the local z, y and x components.
    for (int face = 1; face <= 3; ++face) {
        const Vec& a = axes[static_cast<std::size_t>(face == 1 ? 2 : face == 2 ? 1 : 0)];
        const double sign = face == 3 ? 1.0 : -1.0;
        const double i = dot(a, s.load[0]), j = dot(a, s.load[2]), mid = dot(a, s.load[1]);
        if (i == 0 && j == 0 && (!s.middle || mid == 0)) continue;
        const double k = s.middle ? (2 * mid - i - j) / 4 : 0.0;
        const std::string values = ",PRES," + real(sign * (i + k)) + "," + real(sign * (j + k)) + ",,," +
                                   real(s.offsets[0]) + "," + real(s.offsets[1]);
        written_line(kBeamLoadsWritten);
        if (!out_.by_location) {
            out_.line("sfbeam," + right(s.number, 6) + "," + right(face, 2) + values);
            put(out_, kBeamLoadsWritten, s.number);
            continue;
        }
        if (!selected_) {
            for (const char* l : {"esel,s,ename,,beam4", "esel,a,ename,,beam44", "esel,a,ename,,beam188",
                                  "esel,a,ename,,beam189", "nsle,s", "cm,N_SEL,node", " "})
                out_.line(l);
            selected_ = true;
        }
        const std::string last = std::to_string(s.last_position);
        out_.line("cmsel,s,N_SEL");
        out_.line("n1" + at(s.xyz[0]));
        out_.line("n" + last + at(s.xyz[2]));
        out_.line("nsel,s,node,,n1");
        out_.line("nsel,a,node,,n" + last);
        out_.line("esln,s,1,corner");
        out_.line("sfbeam,all," + right(face, 2) + values);
        put(out_, kBeamLoadsWritten, 0);
    }
}

// Whether a middle node's pressure of a 6- or 8-node shell (nodes in
// KARVO order: corner, middle, corner, ...) is off the mean of its two
// corners' by more than rounding.
bool off_the_corners_line(std::span<const double> p) {
    double scale = 0.0;
    for (double v : p) scale = std::max(scale, std::abs(v));
    for (std::size_t k = 1; k < p.size(); k += 2)
        if (std::abs(p[k] - 0.5 * (p[k - 1] + p[(k + 1) % p.size()])) > 1.0e-6 * scale) return true;
    return false;
}

class ShellLines {
public:
    explicit ShellLines(const LoadLineOutput& out) : out_(out) {}
    int run(int lc);

private:
    const LoadLineOutput& out_;
    bool selected_ = false;
    int component_ = 0, hydro_ = 0, midnode_ = 0, sides_ = 0;
    int element(int lc, int e);
};

int ShellLines::run(int lc) {
    const int ne = static_cast<int>(out_.element_number.size()) - 1;
    for (int e = 1; e <= ne; ++e)
        if (const int st = element(lc, e); st != 0) return st;
    if (selected_) {
        out_.line(" ");
        out_.line("allsel,,elem");
    }
    return 0;
}

int ShellLines::element(int lc, int e) {
    Rec r = get("BEUSLO", {lc, e});
    if (r.st < 0) return failed(r.st, "GRES73", "BEUSLO", "ANPP14");
    if (!r.found()) return 0;
    // Nodal pressures summed per side 1 to 3; a record with one value
    // holds the pressure of every node.
    constexpr int kNodes = 8;
    std::array<std::array<double, kNodes>, 3> sum{};
    std::array<int, 3> records{};
    int type = 0;
    bool complex = false;
    const int number = out_.element_number[static_cast<std::size_t>(e)];
    for (;;) {
        const int side = r.i(8);
        const int m = std::clamp(std::min(r.i(6), r.words() - 9), 0, kNodes);
        type = r.i(2);
        // SFE carries no imaginary part.
        complex = complex || imaginary(r, 9, r.i(6));
        if (side >= 1 && side <= 3) {
            auto& s = sum[static_cast<std::size_t>(side - 1)];
            ++records[static_cast<std::size_t>(side - 1)];
            for (int k = 0; k < kNodes; ++k)
                s[static_cast<std::size_t>(k)] += m == 1 ? r.v(9) : k < m ? r.v(9 + k) : 0.0;
        } else {
            left_out(kPressuresWritten, "pressures on sides other than 1 to 3");
            if (++sides_ <= kWarningLimit) {
                put_numbers("Pressure on side $$$$ of element $$$$$$$$ is not translated", {side, number});
                MSGUSE(1);
            }
        }
        if (r.st != rc::kMoreSameIdent) break;
        next("BEUSLO", r);
        if (r.st < 0) return failed(r.st, "GREC73", "BEUSLO", "ANPP14");
        if (!r.found()) break;
    }
    const Rec el = get("GELMNT1", {e});
    if (el.st != 0) return failed(el.st, "GRES73", "GELMNT1", "ANPP14");
    const int karvo = el.i(3);
    const ElementTypeEntry* en = karvo >= 24 && karvo <= 28 ? element_entry(karvo) : nullptr;
    if (en == nullptr) {
        left_out(kPressuresWritten, "pressures on elements that are not shells");
        put_numbers("Element $$$$$$$$ is not a shell,", {number});
        MSGPUT(" can only translate pressure loads for shell elements.");
        MSGUSE(1);
        return 0;
    }
    if (std::abs(type) == 2 || std::abs(type) == 3) {
        left_out(kPressuresWritten, std::abs(type) == 2 ? "pressures given in component form" : "dummy hydrostatic pressures");
        int& seen = std::abs(type) == 2 ? component_ : hydro_;
        if (++seen <= kWarningLimit) {
            MSGPUT(std::abs(type) == 2 ? "Cannot translate load given in component form in $$$$$$$$"
                                       : "Cannot translate dummy hydro pressure in $$$$$$$$");
            MSGFTX("ANPP14");
            MSGUSE(1);
        }
        return 0;
    }
    if (complex) {
        left_out(kPressuresWritten, "imaginary parts of complex pressures");
        warn("Imaginary part of the pressure on element $$$$$$$$ is not translated", number, 1);
    }
    const int nodes = en->karvo_nodes;
    std::vector<Vec> xyz;
    if (out_.by_location)
        for (int k = 0; k < en->ansys_positions; ++k) {
            const Rec c = get("GCOORD", {el.i(4 + en->order[static_cast<std::size_t>(k)])});
            if (c.st != 0) return failed(c.st, "GRES73", "GCOORD", "ANPP14");
            xyz.push_back({c.v(2), c.v(3), c.v(4)});
        }
    for (int face = 1; face <= 2; ++face) {
        const bool given = face == 1 ? records[0] + records[1] > 0 : records[2] > 0;
        if (!given) continue;
        const double sign = face == 1 ? 1.0 : -1.0;
        std::array<double, kNodes> p{};
        for (std::size_t k = 0; k < kNodes; ++k) p[k] = face == 1 ? sum[0][k] + sum[1][k] : sum[2][k];
        const bool uniform = std::all_of(p.begin(), p.begin() + nodes, [&](double v) { return v == p[0]; });
        if (uniform && p[0] == 0.0) continue;
        if (!uniform && (karvo == 26 || karvo == 28)) {
            // SFE takes the corners' pressures, which ANSYS varies linearly
            // along each side: a middle node's pressure off that line is
            // not written.
            if (off_the_corners_line(std::span<const double>(p.data(), static_cast<std::size_t>(nodes))))
                left_out(kPressuresWritten, "pressures at the middle nodes of 6- and 8-node shells off the corners' line");
            if (++midnode_ <= kWarningLimit) warn("Correction for midnode in element $$$$$$$$ not done!!", number, 1);
        }
        std::string values = ",PRES,0";
        if (uniform) {
            values += "," + real(sign * p[0]);
        } else {
            for (int k = 0; k < 4; ++k)
                values += "," + real(sign * p[static_cast<std::size_t>(en->order[static_cast<std::size_t>(k)] - 1)]);
        }
        written_line(kPressuresWritten);
        if (!out_.by_location) {
            out_.line("sfe," + right(number, 6) + "," + right(face, 2) + values);
            put(out_, kPressuresWritten, number);
            continue;
        }
        if (!selected_) {
            for (const char* l : {"esel,s,ename,,shell63", "esel,a,ename,,shell93", "nsle,s", "cm,N_SEL,node", " "})
                out_.line(l);
            selected_ = true;
        }
        out_.line("cmsel,s,N_SEL");
        for (std::size_t k = 0; k < xyz.size(); ++k) out_.line("n" + std::to_string(k + 1) + at(xyz[k]));
        for (std::size_t k = 0; k < xyz.size(); ++k)
            out_.line(std::string(k == 0 ? "nsel,s" : "nsel,a") + ",node,,n" + std::to_string(k + 1));
        out_.line("esln,s,1,corner");
        out_.line("sfe,all," + right(face, 2) + values);
        put(out_, kPressuresWritten, 0);
    }
    return 0;
}

}  // namespace

int write_beam_loads(const LoadLineOutput& out, int lc) {
    BeamLines b(out);
    return b.run(lc);
}

int write_shell_pressures(const LoadLineOutput& out, int lc) {
    ShellLines s(out);
    return s.run(lc);
}

}  // namespace brx::ansys
