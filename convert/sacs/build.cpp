// The build steps between the card scan and the writing: the materials
// (MATSRT), the member axes (MEMAXS), member loads turned to their members'
// direction (revload), and the division of members of segmented groups
// (SEGMEM, with SEGLOD moving their loads).
//
// What holds:
//  - a member load lies on its member: one whose position or length runs
//    past an end (by more than the cards' resolution) is refused, named on
//    the check file and the screen, and counted lost;
//  - after revload a member load counts from its element's end A (its
//    offset end) and lies on the element: the part of a load on a rigid
//    offset is a concentrated load of its force at that end of the element,
//    so the model keeps its whole load;
//  - a member whose ends coincide, or whose reference joint lies on its
//    axis, has no axis system: it is reported and the conversion ends, so no
//    NaN reaches the .FEM file;
//  - zero-length segments share the rest of the member equally; segments
//    longer together than the member end the conversion;
//  - joints and members added by the division stay within the work size;
//    a group of more than kMaxSegments segments ends the conversion;
//  - intensities are compared as reals (relative 1.0e-5).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <span>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/message.h"
#include "base/vecmat.h"
#include "convert/sacs/internal/model.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "services/account.h"

namespace brx::sacs::detail {

void put_line(int unit, std::string_view line) {
    // A failed write stays with the unit and comes back at its flush and
    // close, which the driver checks after every step.
    if (recio::write_line(unit, line) != 0) return;
}

void chk(const Units& u, std::string_view line) { put_line(u.chk, line); }

void message_text(std::string_view text) {
    MSGPUT(" ");
    MSGATX(0, text);
}

std::string member_words(const Model& m, std::size_t i) {
    const Member& mb = m.members[i];
    return "member " + std::to_string(i + 1) + ", from joint " + std::string(trimmed_view(mb.a)) + " to joint " +
           std::string(trimmed_view(mb.b));
}

std::string grup_of(const Model& m, std::size_t i) {
    const Member& mb = m.members[i];
    return "         the grup of " + member_words(m, i) +
           (mb.line > 0 ? ", in its MEMBER card at line " + std::to_string(mb.line) : std::string());
}

namespace {

// "load case 2 (LC2), line 4: ": the head of the words that name a load.
std::string load_head(const Model& m, std::size_t c, std::size_t i) {
    return "load case " + std::to_string(c + 1) + " (" + std::string(trimmed_view(m.cases[c].name)) + "), line " +
           std::to_string(i + 1) + ": ";
}

}  // namespace

std::string load_words(const Model& m, std::size_t c, std::size_t i) {
    const LoadLine& l = m.cases[c].lines[i];
    const int kind = static_cast<int>(whole(l.r[10]));
    const std::string head = load_head(m, c, i);
    if (kind == 1) return head + "JOIN on joint " + std::string(trimmed_view(l.a));
    return head + (kind == 2 ? "CONC" : "UNIF") + " on joints " + std::string(trimmed_view(l.a)) + " " +
           std::string(trimmed_view(l.b));
}

bool same_material(const Material& a, const Material& b) {
    // Moduli within 1 N/mm2, yield stresses within 0.1 N/mm2, densities
    // within 1.0e-17 t/mm3; Poisson's ratios within 1.0e-4, finer than a
    // card gives a ratio (two decimals) or the moduli give one (a shear
    // modulus of one more in its last decimal is 1.0e-3 apart).
    return std::abs(a.e - b.e) < 1.0 && std::abs(a.nu - b.nu) < 1.0e-4 && std::abs(a.fy - b.fy) < 0.1 &&
           std::abs(a.density - b.density) * 1.0e16 < 0.1;
}

int FNDMAT(const Model& m, const Material& t) {
    for (std::size_t k = 0; k < m.materials.size(); ++k)
        if (same_material(m.materials[k], t)) return static_cast<int>(k) + 1;
    return 1;
}

namespace {

using Vec = vec::Vector3<double>;
using vec::cross;
using vec::dot;
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec mul(const Vec& a, double s) { return vec::scaled(a, s); }
double norm(const Vec& a) { return vec::length(a); }
Vec at(const Joint& j) { return {j.x, j.y, j.z}; }

// The signed axial offset of an end: the distance from the foot of its
// joint P on the offset axis A'-B' to its offset end point E (A' or B'),
// negative when the foot lies inside the axis from E (beyond A' for end A,
// before B' for end B).
double axial_offset(const Vec& p, const Vec& a1, const Vec& b1, bool end_a) {
    Vec foot{};
    double dist = 0, t = 0;
    LINPRJ(p, a1, b1, 3, foot, dist, t);
    const double d = vec::distance(foot, end_a ? a1 : b1);
    return (end_a ? t > 0 : t < 1) ? -d : d;
}

int geometry_fault(const Units& u, int member, std::string_view what) {
    const std::string line = " ERROR - member " + std::to_string(member) + ": " + std::string(what);
    chk(u, line);
    MSGPUT(line);
    MSGUSE(2);
    return kStepFailed;
}

bool truncates_positive(double v) { return whole(v) > 0; }

bool same_intensity(double a, double b) {
    return std::abs(a - b) <= 1.0e-5 * std::max({std::abs(a), std::abs(b), 1.0e-30});
}

}  // namespace

void ROTMEM(double angle, std::span<double, 3> y, std::span<double, 3> z) {
    const double th = angle * 3.1415927 / 180.0;
    const double c = std::cos(th), s = std::sin(th);
    const Vec yn = add(mul(Vec{y[0], y[1], y[2]}, c), mul(Vec{z[0], z[1], z[2]}, s));
    const Vec zn = add(mul(Vec{y[0], y[1], y[2]}, -s), mul(Vec{z[0], z[1], z[2]}, c));
    std::copy(yn.begin(), yn.end(), y.begin());
    std::copy(zn.begin(), zn.end(), z.begin());
}

int MATSRT(Model& m) {
    m.materials.clear();
    auto add_material = [&](const Material& t) {
        if (std::none_of(m.materials.begin(), m.materials.end(),
                         [&](const Material& had) { return same_material(had, t); }))
            m.materials.push_back(t);
    };
    for (const Group& g : m.groups) add_material(material_of(g));
    for (const PlateGroup& p : m.plate_groups) add_material(material_of(p));
    // Every group line and plate group gives a material; one the same as a
    // material before it is that material.
    const auto sources = static_cast<long long>(m.groups.size() + m.plate_groups.size());
    const auto made = static_cast<long long>(m.materials.size());
    ConversionAccount& a = current_account();
    a.read(AccountKind::kMaterials, label::kMaterials, sources);
    a.carried(AccountKind::kMaterials, label::kMaterials, made);
    a.nothing_to_carry(AccountKind::kMaterials, label::kMaterials, "the same as a material before", sources - made);
    return kStepDone;
}

int MEMAXS(Model& m, const Units& u) {
    m.geometry.clear();
    m.geometry.reserve(m.members.size());
    for (std::size_t i = 0; i < m.members.size(); ++i) {
        Member& mb = m.members[i];
        m.geometry.push_back(Geometry{});
        Geometry& g = m.geometry.back();
        const int number = static_cast<int>(i) + 1;
        const auto end_of = [&](std::string_view end) {
            return [&m, i, end] { return "         end " + std::string(end) + " of " + member_words(m, i); };
        };
        const int ja = mb.ja != 0 ? mb.ja : FNDJNT(m, mb.a, end_of("A"));
        const int jb = mb.jb != 0 ? mb.jb : FNDJNT(m, mb.b, end_of("B"));
        if (ja == 0 || jb == 0) return kStepFailed;
        mb.ja = ja;
        mb.jb = jb;
        const Vec a = at(m.joints[static_cast<std::size_t>(ja - 1)]);
        const Vec b = at(m.joints[static_cast<std::size_t>(jb - 1)]);
        for (int pass = 0; pass < 2; ++pass) {
            const Vec oa{mb.rat[2], mb.rat[3], mb.rat[4]};
            const Vec ob{mb.rat[5], mb.rat[6], mb.rat[7]};
            const bool offsets = mb.iat[4] == 1;
            const Vec a1 = offsets ? add(a, oa) : a;
            const Vec b1 = offsets ? add(b, ob) : b;
            g[10] = norm(sub(b, a));
            g[13] = norm(sub(b1, a1));
            g[11] = g[12] = 0;
            if (!std::isfinite(g[10]) || !std::isfinite(g[13]))
                return geometry_fault(u, number, "its end coordinates are out of range");
            if (g[13] < 1.0e-6) return geometry_fault(u, number, "its two ends coincide");
            Vec x = mul(sub(b1, a1), 1.0 / g[13]);
            Vec y, z;
            if (std::abs(x[2]) < 0.999999 || std::abs(x[2]) > 1.000001) {
                y = {-x[1], x[0], 0.0};
                z = {-x[2] * x[0], -x[2] * x[1], x[0] * x[0] + x[1] * x[1]};
            } else {
                y = {x[2], 0.0, -x[0]};
                z = {0.0, 1.0, 0.0};
            }
            const int kind = mb.iat[5];
            if (kind == 2 || kind == 3) {
                const int jr =
                    FNDJNT(m, mb.ref, [&] { return "         the reference joint of " + member_words(m, i); });
                if (jr == 0) return kStepFailed;
                Vec r = sub(at(m.joints[static_cast<std::size_t>(jr - 1)]), a);
                if (norm(r) < 1.0e-6) return geometry_fault(u, number, "its reference joint lies on its axis");
                r = mul(r, 1.0 / norm(r));
                y = cross(r, x);
                if (norm(y) < 1.0e-6) return geometry_fault(u, number, "its reference joint lies on its axis");
                z = cross(x, y);
            }
            if (kind == 1 || kind == 3) ROTMEM(mb.rat[10], y, z);
            x = mul(x, 1.0 / norm(x));
            y = mul(y, 1.0 / norm(y));
            z = mul(z, 1.0 / norm(z));
            for (const Vec* v : {&x, &y, &z})
                for (double c : *v)
                    if (!std::isfinite(c)) return geometry_fault(u, number, "has no axis system");
            for (int k = 0; k < 3; ++k) {
                g[static_cast<std::size_t>(1 + k)] = x[static_cast<std::size_t>(k)];
                g[static_cast<std::size_t>(4 + k)] = y[static_cast<std::size_t>(k)];
                g[static_cast<std::size_t>(7 + k)] = z[static_cast<std::size_t>(k)];
            }
            if (mb.iat[4] == 2) {
                // The offsets into global axes: the columns x, y, z times
                // each offset vector.
                const std::array<double, 9> axes = {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
                std::array<double, 6> global{};
                const std::array<double, 6> local = {oa[0], oa[1], oa[2], ob[0], ob[1], ob[2]};
                MXMULT(axes, local, global, 3, 3, 2);
                for (std::size_t k = 0; k < 6; ++k) mb.rat[2 + k] = global[k];
                mb.iat[4] = 1;
                continue;
            }
            if (mb.iat[4] == 1) {
                g[11] = axial_offset(a, a1, b1, true);
                g[12] = axial_offset(b, a1, b1, false);
            }
            break;
        }
    }
    return kStepDone;
}

std::unordered_map<EndPair, std::size_t, EndPairHash> members_of_loads(const Model& m) {
    std::unordered_map<EndPair, std::size_t, EndPairHash> wanted;
    for (const LoadCase& lc : m.cases)
        for (const LoadLine& l : lc.lines) {
            const int kind = static_cast<int>(whole(l.r[10]));
            if (kind != 2 && kind != 3) continue;
            wanted.emplace(EndPair{l.a, l.b}, SIZE_MAX);
            wanted.emplace(EndPair{l.b, l.a}, SIZE_MAX);
        }
    if (wanted.empty()) return wanted;
    for (std::size_t i = 0; i < m.members.size(); ++i) {
        const auto it = wanted.find(EndPair{m.members[i].a, m.members[i].b});
        if (it != wanted.end() && it->second == SIZE_MAX) it->second = i;
    }
    std::erase_if(wanted, [](const auto& e) { return e.second == SIZE_MAX; });
    return wanted;
}

std::string six_digits(double v) {
    std::ostringstream s;
    s << std::setprecision(6) << v;
    return s.str();
}

namespace {

std::string mm(double v) { return six_digits(v); }

// Notes on member loads, one kind each: on the check file, and the first
// Listed::kListed of them on the screen, naming the load by its case and
// line (as its card gives it) and the member by its number and ends.
class LoadNotes {
public:
    // CHK the check file's head line, SCREEN the screen's, FURTHER the
    // screen's line for those not listed there.
    LoadNotes(std::string_view chk, std::string_view screen, std::string_view further)
        : chk_(chk), screen_(screen), further_(further) {}
    // The note on line I of case C, L as its card gave it, on MEMBER, which
    // ON says more of.
    void note(const Model& m, const Units& u, std::size_t c, std::size_t i, const LoadLine& l, std::size_t member,
              const std::string& on) {
        const int kind = static_cast<int>(whole(l.r[10]));
        const std::string at = kind == 2            ? "CONC at " + mm(l.r[3]) + " mm"
                               : whole(l.r[5]) == 0 ? "UNIF from " + mm(l.r[3]) + " mm to the member's end"
                                                    : "UNIF from " + mm(l.r[3]) + " mm over " + mm(l.r[5]) + " mm";
        const std::string what = load_head(m, c, i) + at + " from joint " + std::string(trimmed_view(l.a));
        chk(u, std::string(chk_));
        chk(u, "Member: " + std::string(l.a.view().substr(1)) + std::string(l.b.view().substr(1)) +
                   " Loadcase: " + numedit::edit_i(static_cast<long long>(c + 1), 2) +
                   " Line:" + numedit::edit_i(static_cast<long long>(i + 1), 3));
        const std::string of = member_words(m, member) + ", " + on;
        chk(u, "  " + what + ";");
        chk(u, "  " + of);
        if (listed_.show()) {
            MSGPUT(screen_);
            message_text("          " + what + ";");
            message_text("          " + of);
            MSGUSE(1);
        }
    }
    void close() const { listed_.close(further_, 1); }

private:
    std::string_view chk_, screen_, further_;
    Listed listed_;
};

// Whether member load L lies on its member of length LEN (between its
// joints), measured from the load's first joint: a position within the
// member, a length (blank or 0: to the end) that ends within it. TOL is
// the resolution of the cards: a load past an end by less is moved onto
// the member.
bool on_member(LoadLine& l, double len, double tol) {
    const int kind = static_cast<int>(whole(l.r[10]));
    double& a = l.r[3];
    if (a < -tol || a > len + tol) return false;
    a = std::clamp(a, 0.0, len);
    if (kind != 3) return true;
    double& b = l.r[5];
    if (b < -tol) return false;
    b = std::max(b, 0.0);
    if (whole(b) == 0) return true;
    if (a + b > len + tol) return false;
    b = std::min(b, len - a);
    return true;
}

// A member load given from end B to end A (L between the joints) turned
// round: its position from end A, its intensities from end A on.
void turn_round(LoadLine& l, int kind, double len) {
    std::swap(l.a, l.b);
    if (l.r[9] != 1.0) return;
    const double a = l.r[3], b = l.r[5];
    if (kind == 2) {
        l.r[3] = len - a;
        return;
    }
    if (truncates_positive(a)) {
        if (whole(b) == 0) {
            l.r[3] = 0;
            l.r[5] = len - a;
        } else {
            l.r[3] = len - a - b;
        }
    } else if (b > 0) {
        l.r[3] = len - a - b;
    }
    std::swap(l.r[4], l.r[6]);
}

// Member load L (kind 2 or 3, from end A's joint and on the member between
// its joints) taken to the element of its member MB of geometry G, as the
// element's records count: its position from the element's end A, its
// length (0: to the element's end B; a card's length that truncates to 0
// means to the member's end). A part on a rigid offset, between a joint
// and the element's end, longer than kNoOffset, is moved to that end of
// the element as a concentrated load of its force: the offset is rigid and
// carries it there. When nothing of the load lies on the element the
// load itself becomes that concentrated load; else each part is a load of
// its own added to PARTS. Whether anything was moved.
bool to_element(LoadLine& l, const Geometry& g, std::vector<LoadLine>& parts) {
    const double len = g[10], ea = g[11], el = g[13];
    if (static_cast<int>(whole(l.r[10])) == 2) {
        const double a = l.r[3] - ea;
        l.r[3] = std::clamp(a, 0.0, el);
        return a < -kNoOffset || a > el + kNoOffset;
    }
    const double s = l.r[3] - ea;
    double e = (whole(l.r[5]) != 0 ? l.r[3] + l.r[5] : len) - ea;
    const double w1 = l.r[4], w2 = l.r[6], span = e - s;
    const auto w_at = [&](double x) { return span > 0 ? w1 + (w2 - w1) * (x - s) / span : w1; };
    const std::size_t before = parts.size();
    const auto part = [&](double from, double to, double at) {
        if (to - from <= kNoOffset) return;
        LoadLine p = l;
        p.r[10] = 2;
        p.r[3] = at;
        p.r[4] = (w_at(from) + w_at(to)) / 2 * (to - from);
        p.r[5] = p.r[6] = 0;
        p.moved = true;
        parts.push_back(p);
    };
    // Less than a millimetre of it on the element goes with the part on
    // the offset of end A: a length below 1 mm would read as "to the end".
    const bool sliver = s < 0 && e < std::min(1.0, el);
    part(s, sliver ? e : std::min(e, 0.0), 0.0);
    part(std::max(s, el), e, el);
    const double from = std::clamp(s, 0.0, el), to = std::clamp(e, 0.0, el);
    if (sliver || to - from <= kNoOffset) {
        if (parts.size() == before) {  // the whole load within kNoOffset of an end
            l.r[3] = from;
            l.r[5] = 0;
            return false;
        }
        const LoadLine moved = parts.back();
        parts.pop_back();
        l = moved;
        l.moved = false;  // the card's own load, moved
        return true;
    }
    l.r[3] = from;
    l.r[4] = w_at(from);
    l.r[6] = w_at(to);
    l.r[5] = to >= el - kNoOffset ? 0.0 : to - from;
    return parts.size() > before;
}

}  // namespace

int revload(Model& m, const Units& u) {
    const auto by_ends = members_of_loads(m);
    // Half the last place of a card's F7.2 position in the large unit.
    const double resolution = 0.005 * m.units.large();
    LoadNotes outside("Warning: Load on member not transferred, outside its member: ",
                      " Warning - member load outside its member, not transferred:",
                      " Warning - $$$$$$ further member loads outside their members (see the check file)");
    LoadNotes moved("Warning: Load on a rigid offset moved to the end of its element: ",
                    " Warning - member load on a rigid offset, moved to the end of its element:",
                    " Warning - $$$$$$ further member loads moved off rigid offsets (see the check file)");
    std::vector<LoadLine> parts;  // of the case in hand
    for (std::size_t c = 0; c < m.cases.size(); ++c) {
        LoadCase& lc = m.cases[c];
        parts.clear();
        for (std::size_t i = 0; i < lc.lines.size(); ++i) {
            LoadLine& l = lc.lines[i];
            const int kind = static_cast<int>(whole(l.r[10]));
            if (kind == 1 || kind == 0) continue;
            const auto same = by_ends.find(EndPair{l.a, l.b});
            const auto other = by_ends.find(EndPair{l.b, l.a});
            if (same == by_ends.end() && other == by_ends.end()) {
                SACMSG(69, 0, " ",
                       "         the load of " + load_words(m, c, i) + ",\n         no member has these two ends");
                return kStepFailed;
            }
            const bool as_given = same != by_ends.end() && (other == by_ends.end() || same->second <= other->second);
            const std::size_t member = as_given ? same->second : other->second;
            const Geometry& g = m.geometry[member];
            const double len = g[10];
            const LoadLine given = l;
            if (l.r[9] == 1.0 && !on_member(l, len, resolution + 1.0e-6 * len)) {
                outside.note(m, u, c, i, given, member, mm(len) + " mm long");
                current_account().left_out(
                    AccountKind::kLoads, label::kMemberLoads,
                    "outside its member: a position or length past its ends (see the check file)");
                l.r[10] = 0;
                continue;
            }
            if (!as_given) turn_round(l, kind, len);
            if (l.r[9] != 1.0) continue;
            if (to_element(l, g, parts))
                moved.note(m, u, c, i, given, member,
                           mm(len) + " mm long, its element (within its rigid offsets) from " + mm(g[11]) + " mm to " +
                               mm(g[11] + g[13]) + " mm");
        }
        for (const LoadLine& p : parts) {
            if (lc.lines.size() >= m.capacity) {
                chk(u, "ERROR - Max number of load lines exceeded by loads moved off rigid offsets.");
                MSGPUT(" ERROR - Max number of load lines exceeded by loads moved off rigid offsets.");
                MSGUSE(2);
                return kStepFailed;
            }
            lc.lines.push_back(p);
        }
    }
    outside.close();
    moved.close();
    return kStepDone;
}

namespace {

void not_transferred(const Units& u, const Member& whole, int ncase, int line, LoadLine& l) {
    chk(u, "Warning: Load on segmented member not transferred: ");
    chk(u, "Member: " + whole.a + whole.b + " Loadcase: " + numedit::edit_i(ncase, 2) +
               " Line:" + numedit::edit_i(line, 3));
    l.r[10] = 0;
    l.undivided = true;  // counted as lost by member_loads_carried
}

// ADDLOD: a copy of SOURCE on the segment A-B at POSITION over LENGTH.
int ADDLOD(const Model& m, const Units& u, LoadCase& lc, LoadLine source, double position, double length,
           const JointName& a, const JointName& b) {
    if (lc.lines.size() >= m.capacity) {
        chk(u, "ERROR - Max number of load lines exceeded during segmentation.");
        MSGPUT(" ERROR - Max number of load lines exceeded during segmentation.");
        MSGUSE(2);
        return kStepFailed;
    }
    source.a = a;
    source.b = b;
    source.r[1] = source.r[2] = 0;
    source.piece = true;
    source.r[3] = position;
    source.r[5] = length;
    lc.lines.push_back(source);
    return kStepDone;
}

// A divided member as its loads see it: the number of segments, the
// lengths of the first three, the first two new joints (N2 is end B with
// two segments) and end B.
struct Division {
    int n = 0;
    double s1 = 0, s2 = 0, s3 = 0;
    JointName n1, n2, b;
};

// A concentrated load moved to the segment that holds its position; false
// when no segment of the first three does. The last segment holds the
// member's end too (a load moved off a rigid offset stands there).
bool move_concentrated(LoadLine& l, const Division& d) {
    const double a = l.r[3], s12 = d.s1 + d.s2;
    const double end = 1.0e-9 * (s12 + d.s3);  // the sums' rounding
    if (a < d.s1) {
        l.b = d.n1;
    } else if (d.n == 2 && a <= s12 + end) {
        l.a = d.n1;
        l.r[3] = a - d.s1;
    } else if (d.n == 3 && a < s12) {
        l.a = d.n1;
        l.b = d.n2;
        l.r[3] = a - d.s1;
    } else if (d.n == 3 && a <= s12 + d.s3 + end) {
        l.a = d.n2;
        l.r[3] = a - d.s1 - d.s2;
    } else {
        return false;
    }
    return true;
}

// A uniform load over part of a member of two segments: moved to the
// segment that holds it, or split over both. Line I of LC (a line appended
// may move the lines, so the load is copied before).
int split_uniform_2(const Model& m, const Units& u, LoadCase& lc, std::size_t i, const Division& d) {
    LoadLine& l = lc.lines[i];
    const double a = l.r[3], b = l.r[5];
    const double len = b < 0.01 ? d.s1 + d.s2 : b;
    const double e = a + len;
    if (a >= d.s1) {
        l.a = d.n1;
        l.r[3] = a - d.s1;
        l.r[5] = std::min(len, d.s2 - (a - d.s1));
        return kStepDone;
    }
    l.b = d.n1;
    if (e <= d.s1) {
        l.r[5] = len;
        return kStepDone;
    }
    l.r[5] = 0;
    const LoadLine copy = l;
    return ADDLOD(m, u, lc, copy, 0.0, std::min(d.s2, e - d.s1), d.n1, d.b);
}

// The same over a member of three segments.
int split_uniform_3(const Model& m, const Units& u, LoadCase& lc, std::size_t i, const Division& d) {
    LoadLine& l = lc.lines[i];
    const double a = l.r[3], b = l.r[5];
    const double len = b < 0.01 ? d.s1 + d.s2 + d.s3 : b;
    const double e = a + len;
    const double s12 = d.s1 + d.s2;
    if (a >= s12) {
        l.a = d.n2;
        l.r[3] = a - s12;
        l.r[5] = std::min(len, d.s3 - (a - s12));
        return kStepDone;
    }
    if (a >= d.s1) {
        l.a = d.n1;
        l.b = d.n2;
        l.r[3] = a - d.s1;
        if (e <= s12) {
            l.r[5] = len;
            return kStepDone;
        }
        l.r[5] = 0;
        const LoadLine copy = l;
        return ADDLOD(m, u, lc, copy, 0.0, std::min(d.s3, e - s12), d.n2, d.b);
    }
    l.b = d.n1;
    if (e <= d.s1) {
        l.r[5] = len;
        return kStepDone;
    }
    l.r[5] = 0;
    const LoadLine copy = l;
    if (e <= s12) return ADDLOD(m, u, lc, copy, 0.0, e - d.s1, d.n1, d.n2);
    if (ADDLOD(m, u, lc, copy, 0.0, 0.0, d.n1, d.n2) != kStepDone) return kStepFailed;
    return ADDLOD(m, u, lc, copy, 0.0, std::min(d.s3, e - s12), d.n2, d.b);
}

// HITS: the load lines (case, line) that named the undivided member's ends
// when the division began, in case and line order.
using LineRefs = std::vector<std::pair<std::size_t, std::size_t>>;

// SEGLOD: the loads of the undivided member WHOLE moved onto its segments;
// a load that cannot be moved is reported and written as no load.
int SEGLOD(Model& m, const Units& u, std::size_t member, const Member& whole, std::size_t joints_before,
           std::size_t members_before, int n, const LineRefs& hits) {
    auto seg_len = [&](int k) {
        return k == 1 ? m.geometry[member][10] : m.geometry[members_before + static_cast<std::size_t>(k - 2)][10];
    };
    auto new_joint = [&](int k) { return m.joints[joints_before + static_cast<std::size_t>(k - 1)].name; };
    const Division d{
        n, seg_len(1), seg_len(2), n >= 3 ? seg_len(3) : 0.0, new_joint(1), n >= 3 ? new_joint(2) : whole.b, whole.b};
    for (const auto& [c, i] : hits) {
        LoadCase& lc = m.cases[c];
        const int ncase = static_cast<int>(c) + 1;
        if (lc.lines[i].a != whole.a || lc.lines[i].b != whole.b) continue;
        LoadLine& l = lc.lines[i];
        const int line = static_cast<int>(i) + 1;
        const int kind = static_cast<int>(detail::whole(l.r[10]));
        if (kind == 0) continue;
        if (l.r[9] != 1.0 || (kind != 2 && kind != 3)) {
            not_transferred(u, whole, ncase, line, l);
            continue;
        }
        if (kind == 2) {
            if (!move_concentrated(l, d)) not_transferred(u, whole, ncase, line, l);
            continue;
        }
        const bool uniform = same_intensity(l.r[4], l.r[6]);
        const bool full = !truncates_positive(l.r[3]) && !truncates_positive(l.r[5]);
        int status = kStepDone;
        if (uniform && full) {
            // On every segment: the load itself on the first, a copy on each further one.
            l.b = d.n1;
            const LoadLine copy = l;
            for (int k = 2; k <= n && status == kStepDone; ++k)
                status =
                    ADDLOD(m, u, lc, copy, copy.r[3], copy.r[5], new_joint(k - 1), k == n ? whole.b : new_joint(k));
        } else if (uniform && n == 2) {
            status = split_uniform_2(m, u, lc, i, d);
        } else if (uniform && n == 3) {
            status = split_uniform_3(m, u, lc, i, d);
        } else {
            not_transferred(u, whole, ncase, line, l);
        }
        if (status != kStepDone) return kStepFailed;
    }
    return kStepDone;
}

// The segment lengths of a member divided by the N group lines from FIRST:
// proportions of the length available between the (offset) ends, or, with
// lengths of zero, the rest of that length shared among them. False when
// the given lengths leave no rest (reported).
bool segment_lengths(const Model& m, const Units& u, std::size_t member, std::size_t first, int n,
                     std::span<double> len) {
    const Member& mb = m.members[member];
    const Geometry& g = m.geometry[member];
    double s = 0;
    int zeros = 0;
    for (int k = 0; k < n; ++k) {
        len[static_cast<std::size_t>(k)] = m.groups[first + static_cast<std::size_t>(k)].r[7];
        s += len[static_cast<std::size_t>(k)];
        if (len[static_cast<std::size_t>(k)] < 1.0e-10) ++zeros;
    }
    const Vec x{g[1], g[2], g[3]};
    const bool offsets = mb.iat[4] == 1;
    const double pa = offsets ? dot(x, Vec{mb.rat[2], mb.rat[3], mb.rat[4]}) : 0.0;
    const double pb = offsets ? dot(x, Vec{mb.rat[5], mb.rat[6], mb.rat[7]}) : 0.0;
    const double lav = g[10] - pa + pb;
    if (zeros == 0) {
        for (int k = 0; k < n; ++k) len[static_cast<std::size_t>(k)] = len[static_cast<std::size_t>(k)] / s * lav;
        return true;
    }
    const double share = (lav - s) / zeros;
    if (share <= 1.0e-6) {
        (void)geometry_fault(u, static_cast<int>(member) + 1,
                             "its segment lengths of grup " + std::string(view(mb.group)) +
                                 " exceed the member length");  // the failure is the caller's to return
        return false;
    }
    for (int k = 0; k < n; ++k)
        if (len[static_cast<std::size_t>(k)] < 1.0e-10) len[static_cast<std::size_t>(k)] = share;
    return true;
}

// The N - 1 joints between the segments, from end A (its offset end) along
// the member's axis, named by COUNTER from 10001 on.
void add_segment_joints(Model& m, std::size_t member, int ja, int n, std::span<const double> len, int& counter) {
    const Member& mb = m.members[member];
    const Geometry& g = m.geometry[member];
    const Vec x{g[1], g[2], g[3]};
    Vec p0 = at(m.joints[static_cast<std::size_t>(ja - 1)]);
    if (mb.iat[4] == 1) p0 = add(p0, Vec{mb.rat[2], mb.rat[3], mb.rat[4]});
    double along = 0;
    for (int k = 1; k < n; ++k) {
        along += len[static_cast<std::size_t>(k - 1)];
        ++counter;
        std::string name = std::to_string(counter);
        if (name.size() < 5) name = std::string(5 - name.size(), ' ') + name;
        const Vec p = add(p0, mul(x, along));
        m.add_joint({JointName(name), p[0], p[1], p[2]});
    }
}

// The member becomes segment 1 (its end B the first new joint); segments 2
// to N are new members between the new joints, the last one ending at the
// member's end B and taking over its end B offset and releases.
int add_segment_members(Model& m, std::size_t member, std::size_t first, int n, std::span<const double> len,
                        std::size_t joints_before) {
    const Member whole = m.members[member];
    auto joint_k = [&](int k) { return m.joints[joints_before + static_cast<std::size_t>(k - 1)].name; };
    Member& first_seg = m.members[member];
    first_seg.b = joint_k(1);
    first_seg.jb = 0;
    Geometry& g = m.geometry[member];
    g[10] = g[13] = len[0];
    g[11] = g[12] = 0;
    const Geometry axes = g;
    for (int k = 2; k <= n; ++k) {
        Member nm;
        nm.group = whole.group;
        nm.iat[5] = whole.iat[5];
        nm.ref = whole.ref;
        nm.rat[8] = whole.rat[8];
        nm.rat[9] = whole.rat[9];
        nm.rat[10] = whole.rat[10];
        nm.iat[3] = static_cast<std::int8_t>(k);
        nm.rat[11] = m.groups[first + static_cast<std::size_t>(k - 1)].r[10];
        nm.a = joint_k(k - 1);
        nm.b = k == n ? whole.b : joint_k(k);
        Geometry ng = axes;
        if (k == n) {
            Member& orig = m.members[member];
            for (std::size_t c = 5; c <= 7; ++c) {
                nm.rat[c] = whole.rat[c];
                orig.rat[c] = 0;
            }
            const bool moved = offset_at(nm, 1);
            nm.iat[4] = moved ? whole.iat[4] : 0;
            for (std::size_t c = 12; c <= 17; ++c) {
                nm.iat[c] = whole.iat[c];
                orig.iat[c] = 0;
            }
        }
        const auto segment_end = [&] {
            return "         an end of segment " + std::to_string(k) + " of " + member_words(m, member);
        };
        const int na = FNDJNT(m, nm.a, segment_end), nb = FNDJNT(m, nm.b, segment_end);
        if (na == 0 || nb == 0) return kStepFailed;
        nm.ja = na;
        nm.jb = nb;
        Vec pa2 = at(m.joints[static_cast<std::size_t>(na - 1)]);
        Vec pb2 = at(m.joints[static_cast<std::size_t>(nb - 1)]);
        if (k == n && nm.iat[4] == 1) pb2 = add(pb2, Vec{nm.rat[5], nm.rat[6], nm.rat[7]});
        ng[10] = ng[13] = norm(sub(at(m.joints[static_cast<std::size_t>(nb - 1)]), pa2));
        if (k == n && nm.iat[4] == 1) ng[13] = norm(sub(pb2, pa2));
        ng[11] = ng[12] = 0;
        m.members.push_back(nm);
        m.geometry.push_back(ng);
    }
    return kStepDone;
}

// The member loads as the members, divided or not, take them: a load of
// a card is carried, or lost when its divided member could not take it; a
// part that a divided member added is carried as such.
void member_loads_carried(const Model& m) {
    long long cards = 0, parts = 0, moved = 0, undivided = 0, moved_undivided = 0;
    for (const LoadCase& lc : m.cases)
        for (const LoadLine& l : lc.lines) {
            const int kind = static_cast<int>(whole(l.r[10]));
            if (l.undivided) ++(l.moved ? moved_undivided : undivided);
            if (kind != 2 && kind != 3) continue;
            ++(l.piece ? parts : l.moved ? moved : cards);
        }
    ConversionAccount& a = current_account();
    constexpr std::string_view kUndivided = "not divided over the segments of its member (see the check file)";
    a.carried(AccountKind::kLoads, label::kMemberLoads, cards);
    a.carried(AccountKind::kLoads, label::kLoadPieces, parts);
    a.carried(AccountKind::kLoads, label::kMovedParts, moved);
    a.left_out(AccountKind::kLoads, label::kMemberLoads, kUndivided, undivided);
    a.left_out(AccountKind::kLoads, label::kMovedParts, kUndivided, moved_undivided);
}

}  // namespace

GroupRows::GroupRows(const Model& m) {
    rows_.reserve(m.groups.size());
    for (std::size_t k = 0; k < m.groups.size(); ++k) {
        const std::string& name = m.groups[k].name;
        if (name.size() < 3) continue;
        GroupKey g{name[0], name[1], name[2]};
        if (rows_.find(key(g)) != rows_.end()) continue;
        std::size_t n = 1;
        while (k + n < m.groups.size() && m.groups[k + n].name.compare(0, 3, view(g)) == 0) ++n;
        rows_.emplace(key(g), std::pair<std::size_t, std::size_t>{k, n});
    }
}

int SEGMEM(Model& m, const Units& u) {
    int counter = 10000;
    const std::size_t present = m.members.size();
    const GroupRows rows(m);
    // The load lines of each joint pair, looked up once per divided member.
    std::unordered_map<EndPair, LineRefs, EndPairHash> lines_of;
    for (std::size_t c = 0; c < m.cases.size(); ++c)
        for (std::size_t i = 0; i < m.cases[c].lines.size(); ++i)
            lines_of[EndPair{m.cases[c].lines[i].a, m.cases[c].lines[i].b}].emplace_back(c, i);
    const LineRefs none;
    // Room for the rows the division adds, so that the tables grow once.
    std::size_t added = 0;
    for (std::size_t i = 0; i < present; ++i) {
        const auto [first, n] = rows.of(m.members[i].group);
        if (n > 1 && static_cast<int>(n) <= kMaxSegments) added += n - 1;
    }
    const std::size_t joints_needed = m.joints.size() + added;
    if (added > 0) {
        const std::size_t room = std::min(added, m.capacity);
        m.members.reserve(std::min(m.capacity, present + room));
        m.geometry.reserve(std::min(m.capacity, present + room));
        m.joints.reserve(std::min(m.capacity, m.joints.size() + room));
        m.joint_index.reserve(std::min(m.capacity, m.joints.size() + room));
    }
    for (std::size_t i = 0; i < present; ++i) {
        const GroupKey group = m.members[i].group;
        const std::string_view group3 = view(group);
        const auto [first, rows_of_group] = rows.of(group);
        if (rows_of_group == 0) {
            SACMSG(44, 0, group3, grup_of(m, i));
            return kStepFailed;
        }
        const int n = static_cast<int>(rows_of_group);  // at most the work size
        m.members[i].rat[11] = m.groups[first].r[10];
        if (n == 1) continue;
        if (n > kMaxSegments) {
            chk(u, "ERROR - grup " + std::string(group3) + " has more than 10 segments");
            MSGPUT(" ERROR - grup $$$$$$$$ has more than 10 segments");
            MSGFTX(group3);
            MSGUSE(2);
            return kStepFailed;
        }
        const std::size_t extra = static_cast<std::size_t>(n - 1);
        if (m.joints.size() + extra > m.capacity) {
            SACMSG(45, 0, " ");
            limit_line(m.capacity, joints_needed, "joints");
            return kStepFailed;
        }
        if (m.members.size() + extra > m.capacity) {
            SACMSG(46, 0, " ");
            limit_line(m.capacity, present + added, "beams");
            return kStepFailed;
        }
        const Member whole = m.members[i];
        const auto end_of = [&] { return "         an end of " + member_words(m, i); };
        const int ja = whole.ja != 0 ? whole.ja : FNDJNT(m, whole.a, end_of);
        const int jb = whole.jb != 0 ? whole.jb : FNDJNT(m, whole.b, end_of);
        if (ja == 0 || jb == 0) return kStepFailed;
        std::array<double, kMaxSegments> len{};
        if (!segment_lengths(m, u, i, first, n, len)) return kStepFailed;
        const std::size_t joints_before = m.joints.size();
        const std::size_t members_before = m.members.size();
        add_segment_joints(m, i, ja, n, len, counter);
        if (add_segment_members(m, i, first, n, len, joints_before) != kStepDone) return kStepFailed;
        current_account().carried(AccountKind::kNodes, label::kSegmentJoints, n - 1);
        current_account().carried(AccountKind::kElements, label::kSegments, n - 1);
        const auto hits = lines_of.find(EndPair{whole.a, whole.b});
        if (SEGLOD(m, u, i, whole, joints_before, members_before, n, hits == lines_of.end() ? none : hits->second) !=
            kStepDone)
            return kStepFailed;
    }
    member_loads_carried(m);
    return kStepDone;
}

}  // namespace brx::sacs::detail
