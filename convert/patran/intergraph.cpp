// The readers of the packets that only Intergraph neutral files carry in
// their own layout: element properties (packet 4, PAGI04) and element
// loads (packets 6 and 93, PAGI93). internal/intergraph.h says what holds.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/message.h"
#include "convert/patran/internal/intergraph.h"
#include "convert/patran/internal/tables.h"
#include "platform/recio.h"
#include "resultdata/lookups.h"
#include "services/account.h"
#include "services/services.h"

namespace brx::patran {
namespace {

using layout::Header;

constexpr int kTextWidth = 16;
constexpr std::string_view kElementLoads = "element loads";

ConversionAccount& account() { return current_account(); }

int rnd(double v) { return static_cast<int>(std::lround(std::clamp(v, -2.0e9, 2.0e9))); }
float f(double v) { return static_cast<float>(v); }

std::string trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \r");
    return std::string(s.substr(b, e - b + 1));
}

// The 5-character shape names of the property messages and listing.
std::string property_shape_name(int shape) {
    static constexpr std::array<std::string_view, 8> kNames = {" 1   ", "BAR  ", "TRIA ", "QUAD ",
                                                               "TETRA", " 6   ", "WEDGE", "HEX  "};
    if (shape >= 1 && shape <= 8) return std::string(kNames[static_cast<std::size_t>(shape - 1)]);
    return std::to_string(shape);
}

// The cards of one packet, taken field by field; the first field that
// cannot be read, or a card that KC does not give, marks the packet bad.
class Cards {
public:
    Cards(PacketAccess& a, std::string_view routine) : a_(a), routine_(routine) {}
    bool has(int k) const { return k >= 1 && static_cast<std::size_t>(k) <= a_.cards().size(); }
    // Card K must be there: false after "Wrong number of data cards".
    bool need(int k) {
        if (has(k)) return true;
        if (ok_) {
            MSGPUT("Wrong number of data cards in packet $$, KC = $$$$$$$$");
            MSGFIN(a_.header().it());
            MSGFIN(a_.header().kc());
            MSGUSE(2);
        }
        ok_ = false;
        return false;
    }
    double real(int k, int col) {
        double v = 0.0;
        if (!has(k)) return 0.0;
        const std::string& c = a_.cards()[static_cast<std::size_t>(k - 1)];
        if (!layout::read_single(layout::field(c, col, 16), v)) {
            if (ok_) say_refused_reals(c, col, 1);
            ok_ = false;
            return 0.0;
        }
        return v;
    }
    int integer(int k, int col, int width) {
        int v = 0;
        if (!has(k)) return 0;
        if (!layout::read_int(layout::field(a_.cards()[static_cast<std::size_t>(k - 1)], col, width), v)) {
            ok_ = false;
            return 0;
        }
        return v;
    }
    // A text field, left-adjusted, without trailing blanks. A field that
    // the file's end cuts short is not read (the packet is bad).
    std::string text(int k, int col, int width = kTextWidth) {
        if (!has(k)) return {};
        const std::string_view t = layout::field(a_.cards()[static_cast<std::size_t>(k - 1)], col, width);
        if (layout::cut_in(t)) {
            ok_ = false;
            return {};
        }
        return trimmed(layout::text(t));
    }
    bool ok() const { return ok_; }
    int read_error() { return a_.fail(status::kReadError, routine_, ""); }

private:
    PacketAccess& a_;
    std::string_view routine_;
    bool ok_ = true;
};

// The account's label of a property of the packet's shape.
std::string property_label(const PacketAccess& a) {
    std::string s = property_shape_name(a.header().n(1));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A property not translated: the message lines, then the elements that
// refer to it; severity 2, and reading goes on; in the account, left out
// for WHY.
int skip_property(PacketAccess& a, int id, std::string_view why = "a form of property not translated") {
    account().left_out(AccountKind::kProperties, property_label(a), why);
    MSGPUT("Property $$$$$$$$ not generated");
    MSGFIN(id);
    int named = 0, more = 0;
    if (id != 0)
        (void)a.elements().each_with_property(id, [&](const ElementList::Element& el) {
            if (named < 10) {
                MSGPUT("  referred to by element $$$$$$$$");
                MSGFIN(el.external);
                ++named;
            } else {
                ++more;
            }
            return 0;
        });
    if (more > 0) {
        MSGPUT("  and by $$$$$$$$ further elements");
        MSGFIN(more);
    }
    MSGUSE(2);
    return 0;
}

using Routine = int (*)(std::span<const float>, std::span<float, kSectionValues>);

// One property packet as it is translated: what the success message, the
// section name and the element update need.
struct PropertyPacket {
    int id = 0;
    float fid = 0.0f;
    std::string name;
    std::string_view done;  // the message of success, none for a library section
    int material = 0;
    bool clear_reference = false;  // solids, springs, dampers: elements lose their property reference
    bool bar = false;
    bool skipped = false;  // said and left out: nothing more is done
};

int skip(PacketAccess& a, PropertyPacket& p, std::string_view why = "a form of property not translated") {
    p.skipped = true;
    return skip_property(a, p.id, why);
}

// Bar kind 0: a prismatic beam given by its section values.
int prismatic_beam(PacketAccess& a, Cards& c, PropertyPacket& p) {
    const int kc = a.header().kc();
    if (!c.need(2)) return c.read_error();
    const double area = c.real(1, 0), q2 = c.real(1, 16), q3 = c.real(1, 32), q4 = c.real(1, 48);
    p.name = c.text(2, 0);
    std::string code = c.text(2, 16);
    const double s1 = c.real(2, 32), s2 = c.real(2, 48), s3 = c.real(2, 64);
    const double c1 = kc >= 3 ? c.real(3, 0) : 0.0;
    const double j = kc >= 5 ? c.real(5, 0) : 0.0;
    if (!c.ok()) return c.read_error();
    using layout::Field;
    if (!a.holds(Field::kArea, area, 1, "area") || !a.holds(Field::kInertia, q2, 1, "moment of inertia Izz") ||
        !a.holds(Field::kInertia, q3, 1, "moment of inertia Iyy") || !a.holds(Field::kTorsion, j, 5))
        return a.fail(status::kInconsistent, "PAGI04", "");
    if (code.empty()) code = "AREA";
    double sh1 = 0, sh2 = 0;
    if (code == "FACTOR" || code == "F") {
        sh1 = s2 * area;
        sh2 = s1 * area;
    } else if (code == "AREA" || code == "A") {
        sh1 = s2;
        sh2 = s1;
    } else {
        MSGPUT("Stress recovery code is $$$$$$$$$$$$$$$$, should be FACTOR or AREA.");
        MSGFTX(code);
        return skip(a, p);
    }
    const std::array<float, 16> g = {p.fid, 0.0f, f(area), f(j),   f(q3), f(q2), f(q4), 0.0f,
                                     0.0f,  0.0f, f(sh1),  f(sh2), f(c1), f(s3), 0.0f,  0.0f};
    if (const int st = a.put("GBEAMG", g)) return st;
    p.done = "Beam prismatic property $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
    return 0;
}

// Bar kind 1: a standard section named in the beam-section library.
int library_section(PacketAccess& a, Cards& c, PropertyPacket& p) {
    std::string wanted = c.text(1, 32);
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    stl::Section sec;
    std::string found;
    const int st = library_lookup(wanted, p.id, false, sec, found);
    if (st == 1) {
        // Warned by the lookup: its elements are left without a section.
        MSGPUT("Section $$$$$$$$$$$$$$$$ is not in the STL library file");
        MSGFTX(wanted);
        return skip(a, p, "its section is not in the beam-section library file");
    }
    // A bad line of the library is reported by its reader, naming it.
    if (st < 0) return st;
    if (st != 0) return a.fail(st, "PAPIVS", "");
    p.name = found;
    if (sec.record != "GBEAMG") {
        std::vector<float> r = {p.fid};
        for (int k = 0; k < sec.count; ++k) r.push_back(sec.d[static_cast<std::size_t>(k)]);
        if (const int pst = a.put(sec.record, r)) return pst;
    }
    std::array<float, 16> g{p.fid};
    std::copy(sec.p.begin(), sec.p.begin() + 15, g.begin() + 1);
    return a.put("GBEAMG", g);
}

// Bar kind 2: a section given by its shape word and dimensions, stored
// with its derived properties.
int shape_section(PacketAccess& a, Cards& c, PropertyPacket& p) {
    if (!c.need(2)) return c.read_error();
    p.name = c.text(1, 0);
    const std::string word = c.text(1, 16);
    const float d1 = f(c.real(1, 32)), d2 = f(c.real(1, 48)), d3 = f(c.real(1, 64)), d4 = f(c.real(2, 0));
    if (!c.ok()) return c.read_error();
    std::string_view record;
    std::vector<float> v;
    Routine routine = nullptr;
    if (word == "R" || word == "ROUND") {
        record = "GPIPE";
        v = {0.0f, d1, d2, 1.0f, 1.0f};
        routine = &SPPIPE;
    } else if ((word == "B" || word == "RECTANGULAR") && d3 == 0.0f) {
        record = "GBARM";
        v = {d2, d1, d1, 1.0f, 1.0f};
        routine = &SPBARM;
    } else if (word == "B" || word == "RECTANGULAR") {
        record = "GBOX";
        v = {d2, d3, d3, d3, d1, 1.0f, 1.0f};
        routine = &SPBOX;
    } else if (word == "NL" || word == "NORMAL L") {
        record = "GLSEC";
        v = {d2, d1, d3, d4, 1.0f, 1.0f, 0.0f};
        routine = &SPLSEC;
    } else if (word == "NC" || word == "NORMAL C") {
        record = "GCHAN";
        v = {d2, d1, d3, d4, 1.0f, 1.0f, 0.0f, 1.0f};
        routine = &SPCHAN;
    } else if (word == "I") {
        record = "GIORH";
        v = {d2, d1, d3, d4, d3, d4, 1.0f, 1.0f};
        routine = &SPIORH;
    } else {
        MSGPUT("Shapetype $$$$$$$$$$$$$$$$$$$$$$$$ is not translated");
        MSGFTX(word);
        return skip(a, p);
    }
    {
        const std::vector<double> given(v.begin(), v.end());
        if (!a.section_holds(record, given, 1)) return a.fail(status::kInconsistent, "PAGI04", "");
    }
    SectionProperties props{};
    std::array<float, 8> dims{};  // an L section without an inside radius
    std::copy(v.begin(), v.end(), dims.begin());
    if (routine(dims, props) != kSectionDone) {
        MSGPUT("Not able to compute derived properties for $$$$$$$$ section.");
        MSGFTX(record);
        return skip(a, p);
    }
    v.insert(v.begin(), p.fid);
    if (const int st = a.put(record, v)) return st;
    std::array<float, 16> g{p.fid, 0.0f};
    std::copy(props.begin(), props.begin() + 14, g.begin() + 2);
    if (const int st = a.put("GBEAMG", g)) return st;
    p.done = "Beam shape def property $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
    return 0;
}

// Bar kinds 3 to 5: a rod by its area, an axial spring or damper by its
// value (its elements refer to it as their material).
int rod_spring_damper(PacketAccess& a, Cards& c, int kind, PropertyPacket& p) {
    p.name = c.text(1, 0);
    const double value = c.real(1, 16);
    if (kind == 3) {
        if (!c.ok()) return c.read_error();
        if (!a.holds(layout::Field::kArea, value, 1, "area")) return a.fail(status::kInconsistent, "PAGI04", "");
        if (const int st = a.put("GBEAMG", std::array<float, 4>{p.fid, 0.0f, f(value), 0.0f})) return st;
        p.done = "Rod (truss) property    $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
        return 0;
    }
    const double rotational = kind == 5 ? c.real(1, 32) : 0.0;
    if (!c.ok()) return c.read_error();
    if (rotational != 0.0) {
        MSGPUT("Rotational damping coefficient is not translated");
        MSGUSE(1);
        account().left_out(AccountKind::kProperties, "rotational damping", "a damper property has no place for it");
    }
    if (const int st = a.put(kind == 4 ? "MAXSPR" : "MAXDMP", std::array<float, 2>{p.fid, f(value)})) return st;
    p.material = p.id;
    p.clear_reference = true;
    p.bar = false;
    p.done = kind == 4 ? "Spring property         $$$$$$$$ $$$$$$$$$$$$$$$$ translated"
                       : "Damper property         $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
    return 0;
}

// The property by its shape (N1) and, for a bar, its kind (N5).
int translate_property(PacketAccess& a, Cards& c, PropertyPacket& p) {
    const int shape = a.header().n(1), kind = a.header().n(5);
    if (shape == 4) {
        const double t = c.real(1, 0);
        p.name = c.text(1, 64);
        if (!c.ok()) return c.read_error();
        if (!a.holds(layout::Field::kThickness, t, 1)) return a.fail(status::kInconsistent, "PAGI04", "");
        if (const int st = a.put("GELTH", std::array<float, 2>{p.fid, f(t)})) return st;
        p.done = "Shell element  property $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
        return 0;
    }
    if (shape == 8) {
        p.name = c.text(1, 16);
        p.clear_reference = true;
        p.done = "Solid element  property $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
        return 0;
    }
    if (shape != 2) {
        MSGPUT("Properties for SHAPE $$$$$ not translated");
        MSGFTX(property_shape_name(shape));
        return skip(a, p);
    }
    p.bar = true;
    switch (kind) {
    case 0: return prismatic_beam(a, c, p);
    case 1: return library_section(a, c, p);
    case 2: return shape_section(a, c, p);
    case 3:
    case 4:
    case 5: return rod_spring_damper(a, c, kind, p);
    default:
        MSGPUT("Unknown line element code $$$$");
        MSGFIN(kind);
        return skip(a, p);
    }
}

// The elements of the property get its material; solids, springs and
// dampers lose their property reference. Each element's record names the
// property it answers (word 9 is written with it and cleared with it), so
// the check passes for every element of the property or for none: the
// references are cleared for the property as a whole. A property of
// another kind of element than one of its elements (a shell's thickness
// given to a solid) ends the reading (status 4), as the PATRAN reader's.
int update_elements(PacketAccess& a, const PropertyPacket& p) {
    std::vector<float> rec(1100, 0.0f);
    ElementList& elements = a.elements();
    elements.property_given(p.id);
    bool cleared = false;
    if (const int st = elements.each_with_property(p.id, [&](const ElementList::Element& el) {
            if (!property_fits(p.id, a.header().n(1), el)) return a.fail(status::kInconsistent, "PAGI04", "");
            const int internal = el.internal;
            int nw = 0;
            if (const int ierr = a.get("GELREF1", internal, rec, nw); ierr != 0)
                return a.fail(ierr, "GRES73", "GELREF1");
            if (nw < 10 || rnd(rec[9]) != p.id) return 0;
            rec[2] = static_cast<float>(p.material);
            if (p.clear_reference) {
                rec[9] = 0.0f;
                cleared = true;
            }
            return a.replace("GELREF1", internal, std::span<const float>(rec.data(), static_cast<std::size_t>(nw)));
        }))
        return st;
    if (cleared) elements.clear_property(p.id);
    return 0;
}

// The property's line of the listing.
void list_property(PacketAccess& a, const PropertyPacket& p) {
    if (a.print_unit() <= 0) return;
    if (a.packets_met(4) == 1)
        (void)recio::write_line(a.print_unit(), "\n  PROP-NO  PROP-ID            TYPE  MAT-NO\n");
    char line[96];
    std::snprintf(line, sizeof line, " %8d  %-16.16s  %-5.5s        %8d", p.id, p.name.c_str(),
                  property_shape_name(a.header().n(1)).c_str(), p.material);
    (void)recio::write_line(a.print_unit(), line);
}

}  // namespace

int PAGI04(PacketAccess& a) {
    const Header& h = a.header();
    PropertyPacket p;
    p.id = h.id();
    p.fid = static_cast<float>(p.id);
    p.material = h.iv();
    Cards c(a, "PAGI04");
    account().read(AccountKind::kProperties, property_label(a));
    a.elements().property_met(p.id);
    if (p.id < 1) {
        MSGPUT("Property number $$$$$$$$ must be positive");
        MSGFIN(p.id);
        return skip_property(a, p.id);
    }
    if (!c.need(1)) return c.read_error();
    if (const int st = translate_property(a, c, p); st != 0 || p.skipped) return st;
    if (!p.done.empty()) {
        MSGPUT(p.done);
        MSGFIN(p.id);
        MSGFTX(p.name);
        MSGUSE(0);
    }
    // The section name as the section's text record.
    if (p.bar && !p.name.empty())
        if (const int st = a.put_name("TDSECT", p.id, p.name)) return st;
    if (const int st = update_elements(a, p)) return st;
    if (h.n(1) == 8)
        account().nothing_to_carry(AccountKind::kProperties, property_label(a), kSolidProperty);
    else
        account().carried(AccountKind::kProperties, property_label(a));
    list_property(a, p);
    return 0;
}

namespace {

// One element load packet as read: its load type, words, values and
// direction, and the element it is on.
struct ElementLoad {
    int external = 0, lc = 0, ltype = 0;
    std::array<std::string, 4> w;
    std::array<double, 4> p{};
    std::array<double, 3> v{};
    int internal = 0, type = 0, nw = 0;
    const ElementTypeRow* row = nullptr;
};

// A load the interface data cannot hold: reported and left out, the
// reading goes on and a batch run ends with 1.
int skip_load(std::string_view text) {
    MSGPUT(text);
    MSGUSE(2);
    account().left_out(AccountKind::kLoads, kElementLoads, text);
    return 0;
}
// A load card that makes no sense: the reading ends.
int refuse_load(PacketAccess& a, std::string_view text) {
    MSGPUT(text);
    MSGUSE(2);
    return a.fail(status::kInconsistent, "PAGI93", "");
}

// LTYPE 1: a pressure in the local system or a vector load in the global
// one, on a 3- or 4-node shell.
int surface_load(PacketAccess& a, ElementLoad& l) {
    const char system = l.w[0].empty() ? ' ' : l.w[0][0], what = l.w[1].empty() ? ' ' : l.w[1][0];
    int option = 0, per_node = 0;
    if (system == 'G') {
        if (what != 'V') return skip_load("Can only translate element surface VECTOR loads in GLOBAL system");
        option = 2;
        per_node = 3;
    } else if (system == 'L') {
        if (what != 'P') return skip_load("Can only translate element surface PRESSURE loads in LOCAL system");
        option = 1;
        per_node = 1;
    } else if (system == 'P') {
        return skip_load("Cannot translate element surface loads in PROJECTED GLOBAL system");
    } else {
        MSGPUT("Element surface load system $$$$$$$$$$$$$$$$ is not translated");
        MSGFTX(l.w[0]);
        MSGUSE(2);
        account().left_out(AccountKind::kLoads, kElementLoads, "a surface load system not translated");
        return 0;
    }
    if (l.row->shape != 3 && l.row->shape != 4) return skip_load("Cannot translate element loads for VOLUME elemens");
    const int nodes = std::min(l.row->nodes, std::max(l.nw - 5, 0));
    if (l.row->nodes > 4) return skip_load("Cannot translate element loads for 6 and 8 node surface elemens");
    auto& p = l.p;
    if (p[1] == 0.0 && p[2] == 0.0 && p[3] == 0.0) p[1] = p[2] = p[3] = p[0];
    std::vector<float> r = {static_cast<float>(l.lc),       static_cast<float>(option),           0, 0,
                            static_cast<float>(l.internal), static_cast<float>(nodes * per_node), 0, 2};
    for (int i = 0; i < nodes; ++i) {
        const double pi = p[static_cast<std::size_t>(i)];
        if (per_node == 1) {
            r.push_back(f(pi));
        } else {
            for (double comp : l.v) r.push_back(f(comp * pi));
        }
    }
    if (const int st = a.put("BEUSLO", r)) return st;
    account().carried(AccountKind::kLoads, kElementLoads);
    a.count_load(l.lc, 2);
    return 0;
}

// LTYPE 0: a line load on a beam in one global component, its loaded
// stretch by the load type W4.
int line_load(PacketAccess& a, ElementLoad& l) {
    if (l.type != 15 || l.nw < 7) {
        MSGPUT("Element $$$$$$$$ is not a beam, its line load is not translated");
        MSGFIN(l.external);
        MSGUSE(2);
        account().left_out(AccountKind::kLoads, kElementLoads, "a line load on an element that is not a beam");
        return 0;
    }
    const auto& w = l.w;
    int component = 0;
    if (w[0] == "X" || w[0] == "Y" || w[0] == "Z") {
        component = w[0][0] - 'X';
    } else if (w[0] == "MX" || w[0] == "MY" || w[0] == "MZ") {
        return skip_load("Cannot translate element line loads MOMENT");
    } else {
        return refuse_load(a, "Line load direction must be X,Y or Z");
    }
    const char system = w[1].empty() ? ' ' : w[1][0];
    if (system == 'L') return skip_load("Cannot translate element line loads in LOCAL system");
    if (system == 'P') return skip_load("Cannot translate element line loads in PROJECTED GLOBAL system");
    if (system != 'G') return refuse_load(a, "Line load direction type must be LOC,GLO or PGL");
    const char position = w[2].empty() ? ' ' : w[2][0];
    if (position != 'A' && position != 'R') return refuse_load(a, "Line load position code must be ABS or REL");
    const bool relative = position == 'R';
    float length = 0.0f;
    std::array<float, 6> xyz{};
    int ist = 0;
    KIFELG(l.internal, length, xyz, ist);
    if (ist != 0) return a.fail(ist, "KIFELG", "GELMNT1");
    const double len = length;
    const auto& p = l.p;
    double d1 = 0, d2 = 0, s = 0, e = 0;
    if (w[3] == "D") {
        s = e = p[0];
    } else if (w[3] == "TS") {
        s = p[0];
    } else if (w[3] == "TE") {
        e = p[0];
    } else if (w[3] == "PD") {
        d1 = relative ? p[1] * len : p[1];
        d2 = relative ? (1.0 - p[2]) * len : len - p[2];
        s = e = p[0];
    } else if (w[3] == "PT") {
        d1 = relative ? p[2] * len : p[2];
        d2 = relative ? (1.0 - p[3]) * len : len - p[3];
        s = p[0];
        e = p[1];
    } else {
        return skip_load("Load type must be D,TS,TE,PD or PT in order to be translated");
    }
    std::array<float, 15> r = {static_cast<float>(l.lc), 1, 0, 0, static_cast<float>(l.internal), f(d1), f(d2), 6, 0};
    r[static_cast<std::size_t>(9 + component)] = f(s);
    r[static_cast<std::size_t>(12 + component)] = f(e);
    if (const int st = a.put("BELOAD1", r)) return st;
    account().carried(AccountKind::kLoads, kElementLoads);
    a.count_load(l.lc, 0);
    return 0;
}

}  // namespace

// Packets 6 and 93 of an Intergraph file: the cards read, the load case
// and the element checked, then a surface or a line load made.
int PAGI93(PacketAccess& a) {
    const Header& h = a.header();
    ElementLoad l;
    l.external = h.id();
    l.lc = h.iv();
    Cards c(a, "PAGI93");
    if (!c.need(3)) return c.read_error();
    l.ltype = c.integer(1, 0, 1);
    for (int k = 0; k < (l.ltype == 0 ? 4 : 2); ++k) l.w[static_cast<std::size_t>(k)] = c.text(2, 16 * k);
    for (int k = 0; k < 4; ++k) l.p[static_cast<std::size_t>(k)] = c.real(3, 16 * k);
    if (h.kc() == 4)
        for (int k = 0; k < 3; ++k) l.v[static_cast<std::size_t>(k)] = c.real(4, 16 * k);
    if (!c.ok()) return c.read_error();
    if (!load_case_in_range(l.lc)) return a.fail(status::kInconsistent, "PAGI93", "");
    l.internal = a.find_element(l.external);
    account().read(AccountKind::kLoads, kElementLoads);
    if (l.internal == 0 && a.element_left_out(l.external)) {
        say_left_out(l.external, h.it());
        account().left_out(AccountKind::kLoads, kElementLoads, "on an element left out");
        return 0;
    }
    if (l.internal == 0) {
        MSGPUT("External element number $$$$$$$$ not found");
        MSGFIN(l.external);
        MSGUSE(2);
        return a.fail(status::kInconsistent, "BFINDN", "");
    }
    std::vector<float> rec(1100, 0.0f);
    if (const int ierr = a.get("GELMNT1", l.internal, rec, l.nw); ierr != 0) return a.fail(ierr, "GRES73", "GELMNT1");
    l.type = l.nw > 3 ? rnd(rec[3]) : 0;
    l.row = ELBPAT(l.type);
    if (l.row == nullptr) {
        MSGPUT("Unknown KARVO element type $$$$$$");
        MSGFIN(l.type);
        MSGUSE(2);
        return a.fail(status::kInconsistent, "PAGI93", "GELMNT1");
    }
    switch (l.ltype) {
    case 0: return line_load(a, l);
    case 1: return surface_load(a, l);
    case 2: return skip_load("Cannot translate element EDGE loads");
    case 3: return skip_load("Cannot translate element BODY loads");
    default: return refuse_load(a, "Load type LTYPE must be 0,1,2 or 3");
    }
}

}  // namespace brx::patran
