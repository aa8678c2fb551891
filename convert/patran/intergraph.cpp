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
#include "services/services.h"

namespace brx::patran {
namespace {

using layout::Header;

constexpr int kTextWidth = 16;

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
        if (!layout::read_real(layout::field(a_.cards()[static_cast<std::size_t>(k - 1)], col, 16), v)) {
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
    // A text field, left-adjusted, without trailing blanks.
    std::string text(int k, int col, int width = kTextWidth) const {
        if (!has(k)) return {};
        return trimmed(layout::field(a_.cards()[static_cast<std::size_t>(k - 1)], col, width));
    }
    bool ok() const { return ok_; }
    int read_error() { return a_.fail(status::kReadError, routine_, ""); }

private:
    PacketAccess& a_;
    std::string_view routine_;
    bool ok_ = true;
};

// A property not translated: the message lines, then the elements that
// refer to it; severity 2, and reading goes on.
int skip_property(PacketAccess& a, int id) {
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
    mark_run_failed();  // the model goes on without it, a batch run ends with 1
    return 0;
}

using Routine = int (*)(std::span<const float>, std::span<float, kSectionValues>);

}  // namespace

int PAGI04(PacketAccess& a) {
    const Header& h = a.header();
    const int id = h.id(), iv = h.iv(), shape = h.n(1), kind = h.n(5);
    const int kc = h.kc();
    Cards c(a, "PAGI04");
    const float fid = static_cast<float>(id);
    if (id < 1) {
        MSGPUT("Property number $$$$$$$$ must be positive");
        MSGFIN(id);
        return skip_property(a, id);
    }
    if (!c.need(1)) return c.read_error();
    std::string name;
    std::string_view done;  // the message of success
    int material = iv;
    bool clear_reference = false;
    bool bar = false;
    if (shape == 4) {
        const double t = c.real(1, 0);
        name = c.text(1, 64);
        if (!c.ok()) return c.read_error();
        if (const int st = a.put("GELTH", std::array<float, 2>{fid, f(t)})) return st;
        done = "Shell element  property $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
    } else if (shape == 8) {
        name = c.text(1, 16);
        clear_reference = true;
        done = "Solid element  property $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
    } else if (shape == 2) {
        bar = true;
        if (kind == 0) {
            if (!c.need(2)) return c.read_error();
            const double area = c.real(1, 0), q2 = c.real(1, 16), q3 = c.real(1, 32), q4 = c.real(1, 48);
            name = c.text(2, 0);
            std::string code = c.text(2, 16);
            const double s1 = c.real(2, 32), s2 = c.real(2, 48), s3 = c.real(2, 64);
            const double c1 = kc >= 3 ? c.real(3, 0) : 0.0;
            const double j = kc >= 5 ? c.real(5, 0) : 0.0;
            if (!c.ok()) return c.read_error();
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
                return skip_property(a, id);
            }
            const std::array<float, 16> g = {fid,  0.0f, f(area), f(j),   f(q3), f(q2), f(q4), 0.0f,
                                             0.0f, 0.0f, f(sh1),  f(sh2), f(c1), f(s3), 0.0f,  0.0f};
            if (const int st = a.put("GBEAMG", g)) return st;
            done = "Beam prismatic property $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
        } else if (kind == 1) {
            std::string wanted = c.text(1, 32);
            std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
            stl::Section sec;
            std::string found;
            const int st = library_lookup(wanted, id, false, sec, found);
            if (st == 1) {
                // Warned by the lookup: its elements are left without a section.
                MSGPUT("Section $$$$$$$$$$$$$$$$ is not in the STL library file");
                MSGFTX(wanted);
                return skip_property(a, id);
            }
            // A bad line of the library is reported by its reader, naming it.
            if (st < 0) return st;
            if (st != 0) return a.fail(st, "PAPIVS", "");
            name = found;
            if (sec.record != "GBEAMG") {
                std::vector<float> r = {fid};
                for (int k = 0; k < sec.count; ++k) r.push_back(sec.d[static_cast<std::size_t>(k)]);
                if (const int pst = a.put(sec.record, r)) return pst;
            }
            std::array<float, 16> g{fid};
            std::copy(sec.p.begin(), sec.p.begin() + 15, g.begin() + 1);
            if (const int pst = a.put("GBEAMG", g)) return pst;
        } else if (kind == 2) {
            if (!c.need(2)) return c.read_error();
            name = c.text(1, 0);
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
                return skip_property(a, id);
            }
            SectionProperties props{};
            std::array<float, 8> dims{};  // an L section without an inside radius
            std::copy(v.begin(), v.end(), dims.begin());
            if (routine(dims, props) != kSectionDone) {
                MSGPUT("Not able to compute derived properties for $$$$$$$$ section.");
                MSGFTX(record);
                return skip_property(a, id);
            }
            v.insert(v.begin(), fid);
            if (const int st = a.put(record, v)) return st;
            std::array<float, 16> g{fid, 0.0f};
            std::copy(props.begin(), props.begin() + 14, g.begin() + 2);
            if (const int st = a.put("GBEAMG", g)) return st;
            done = "Beam shape def property $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
        } else if (kind == 3) {
            name = c.text(1, 0);
            const double area = c.real(1, 16);
            if (!c.ok()) return c.read_error();
            if (const int st = a.put("GBEAMG", std::array<float, 4>{fid, 0.0f, f(area), 0.0f})) return st;
            done = "Rod (truss) property    $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
        } else if (kind == 4 || kind == 5) {
            name = c.text(1, 0);
            const double value = c.real(1, 16);
            const double rotational = kind == 5 ? c.real(1, 32) : 0.0;
            if (!c.ok()) return c.read_error();
            if (rotational != 0.0) {
                MSGPUT("Rotational damping coefficient is not translated");
                MSGUSE(1);
            }
            if (const int st = a.put(kind == 4 ? "MAXSPR" : "MAXDMP", std::array<float, 2>{fid, f(value)})) return st;
            material = id;
            clear_reference = true;
            bar = false;
            done = kind == 4 ? "Spring property         $$$$$$$$ $$$$$$$$$$$$$$$$ translated"
                             : "Damper property         $$$$$$$$ $$$$$$$$$$$$$$$$ translated";
        } else {
            MSGPUT("Unknown line element code $$$$");
            MSGFIN(kind);
            return skip_property(a, id);
        }
    } else {
        MSGPUT("Properties for SHAPE $$$$$ not translated");
        MSGFTX(property_shape_name(shape));
        return skip_property(a, id);
    }
    if (!done.empty()) {
        MSGPUT(done);
        MSGFIN(id);
        MSGFTX(name);
        MSGUSE(0);
    }
    // The section name as the section's text record.
    if (bar && !name.empty())
        if (const int st = a.put_name("TDSECT", id, name)) return st;
    // The elements of the property get its material.
    // Each element's record names the property it answers (word 9 is
    // written with it and cleared with it), so the check below passes for
    // every element of the property or for none: the references are cleared
    // for the property as a whole.
    std::vector<float> rec(1100, 0.0f);
    ElementList& elements = a.elements();
    bool cleared = false;
    if (const int st = elements.each_with_property(id, [&](const ElementList::Element& el) {
            const int internal = el.internal;
            int nw = 0;
            if (const int ierr = a.get("GELREF1", internal, rec, nw); ierr != 0)
                return a.fail(ierr, "GRES73", "GELREF1");
            if (nw < 10 || rnd(rec[9]) != id) return 0;
            rec[2] = static_cast<float>(material);
            if (clear_reference) {
                rec[9] = 0.0f;
                cleared = true;
            }
            return a.replace("GELREF1", internal, std::span<const float>(rec.data(), static_cast<std::size_t>(nw)));
        }))
        return st;
    if (cleared) elements.clear_property(id);
    if (a.print_unit() > 0) {
        if (a.packets_met(4) == 1)
            (void)recio::write_line(a.print_unit(), "\n  PROP-NO  PROP-ID            TYPE  MAT-NO\n");
        char line[96];
        std::snprintf(line, sizeof line, " %8d  %-16.16s  %-5.5s        %8d", id, name.c_str(),
                      property_shape_name(shape).c_str(), material);
        (void)recio::write_line(a.print_unit(), line);
    }
    return 0;
}

int PAGI93(PacketAccess& a) {
    const Header& h = a.header();
    const int external = h.id(), lc = h.iv();
    Cards c(a, "PAGI93");
    if (!c.need(3)) return c.read_error();
    const int ltype = c.integer(1, 0, 1);
    const bool line = ltype == 0;
    std::array<std::string, 4> w;
    for (int k = 0; k < (line ? 4 : 2); ++k) w[static_cast<std::size_t>(k)] = c.text(2, 16 * k);
    std::array<double, 4> p{};
    for (int k = 0; k < 4; ++k) p[static_cast<std::size_t>(k)] = c.real(3, 16 * k);
    std::array<double, 3> v{};
    if (h.kc() == 4)
        for (int k = 0; k < 3; ++k) v[static_cast<std::size_t>(k)] = c.real(4, 16 * k);
    if (!c.ok()) return c.read_error();
    if (lc < 1 || lc > kMaxLoadCases) {
        MSGPUT(lc < 1 ? "Loadcase number $$$$$$ is negative"
                      : "Loadcase number $$$$$$ is greater than limit of $$$$$$");
        MSGFIN(lc);
        if (lc >= 1) MSGFIN(kMaxLoadCases);
        MSGUSE(2);
        return a.fail(status::kInconsistent, "PAGI93", "");
    }
    const int internal = a.find_element(external);
    if (internal == 0) {
        MSGPUT("External element number $$$$$$$$ not found");
        MSGFIN(external);
        MSGUSE(2);
        return a.fail(status::kInconsistent, "BFINDN", "");
    }
    std::vector<float> rec(1100, 0.0f);
    int nw = 0;
    if (const int ierr = a.get("GELMNT1", internal, rec, nw); ierr != 0) return a.fail(ierr, "GRES73", "GELMNT1");
    const int type = nw > 3 ? rnd(rec[3]) : 0;
    const ElementTypeRow* row = ELBPAT(type);
    if (row == nullptr) {
        MSGPUT("Unknown KARVO element type $$$$$$");
        MSGFIN(type);
        MSGUSE(2);
        return a.fail(status::kInconsistent, "PAGI93", "GELMNT1");
    }
    // A load the interface data cannot hold: reported and left out, the
    // reading goes on and a batch run ends with 1.
    const auto skip = [](std::string_view text) {
        MSGPUT(text);
        MSGUSE(2);
        mark_run_failed();
        return 0;
    };
    const auto refuse = [&](std::string_view text) {
        MSGPUT(text);
        MSGUSE(2);
        return a.fail(status::kInconsistent, "PAGI93", "");
    };
    if (ltype == 2) return skip("Cannot translate element EDGE loads");
    if (ltype == 3) return skip("Cannot translate element BODY loads");
    if (ltype != 0 && ltype != 1) return refuse("Load type LTYPE must be 0,1,2 or 3");
    const float fl = static_cast<float>(lc), fe = static_cast<float>(internal);
    if (ltype == 1) {
        const char system = w[0].empty() ? ' ' : w[0][0], what = w[1].empty() ? ' ' : w[1][0];
        int option = 0, per_node = 0;
        if (system == 'G') {
            if (what != 'V') return skip("Can only translate element surface VECTOR loads in GLOBAL system");
            option = 2;
            per_node = 3;
        } else if (system == 'L') {
            if (what != 'P') return skip("Can only translate element surface PRESSURE loads in LOCAL system");
            option = 1;
            per_node = 1;
        } else if (system == 'P') {
            return skip("Cannot translate element surface loads in PROJECTED GLOBAL system");
        } else {
            MSGPUT("Element surface load system $$$$$$$$$$$$$$$$ is not translated");
            MSGFTX(w[0]);
            MSGUSE(2);
            mark_run_failed();
            return 0;
        }
        if (row->shape != 3 && row->shape != 4) return skip("Cannot translate element loads for VOLUME elemens");
        const int nodes = std::min(row->nodes, std::max(nw - 5, 0));
        if (row->nodes > 4) return skip("Cannot translate element loads for 6 and 8 node surface elemens");
        if (p[1] == 0.0 && p[2] == 0.0 && p[3] == 0.0) p[1] = p[2] = p[3] = p[0];
        std::vector<float> r = {fl, static_cast<float>(option), 0, 0, fe, static_cast<float>(nodes * per_node), 0, 2};
        for (int i = 0; i < nodes; ++i) {
            const double pi = p[static_cast<std::size_t>(i)];
            if (per_node == 1) {
                r.push_back(f(pi));
            } else {
                for (double comp : v) r.push_back(f(comp * pi));
            }
        }
        if (const int st = a.put("BEUSLO", r)) return st;
        a.count_load(lc, 2);
        return 0;
    }
    // A line load on a beam.
    if (type != 15 || nw < 7) {
        MSGPUT("Element $$$$$$$$ is not a beam, its line load is not translated");
        MSGFIN(external);
        MSGUSE(2);
        mark_run_failed();
        return 0;
    }
    int component = 0;
    if (w[0] == "X" || w[0] == "Y" || w[0] == "Z") {
        component = w[0][0] - 'X';
    } else if (w[0] == "MX" || w[0] == "MY" || w[0] == "MZ") {
        return skip("Cannot translate element line loads MOMENT");
    } else {
        return refuse("Line load direction must be X,Y or Z");
    }
    const char system = w[1].empty() ? ' ' : w[1][0];
    if (system == 'L') return skip("Cannot translate element line loads in LOCAL system");
    if (system == 'P') return skip("Cannot translate element line loads in PROJECTED GLOBAL system");
    if (system != 'G') return refuse("Line load direction type must be LOC,GLO or PGL");
    const char position = w[2].empty() ? ' ' : w[2][0];
    if (position != 'A' && position != 'R') return refuse("Line load position code must be ABS or REL");
    const bool relative = position == 'R';
    float length = 0.0f;
    std::array<float, 6> xyz{};
    int ist = 0;
    KIFELG(internal, length, xyz, ist);
    if (ist != 0) return a.fail(ist, "KIFELG", "GELMNT1");
    const double l = length;
    double d1 = 0, d2 = 0, s = 0, e = 0;
    if (w[3] == "D") {
        s = e = p[0];
    } else if (w[3] == "TS") {
        s = p[0];
    } else if (w[3] == "TE") {
        e = p[0];
    } else if (w[3] == "PD") {
        d1 = relative ? p[1] * l : p[1];
        d2 = relative ? (1.0 - p[2]) * l : l - p[2];
        s = e = p[0];
    } else if (w[3] == "PT") {
        d1 = relative ? p[2] * l : p[2];
        d2 = relative ? (1.0 - p[3]) * l : l - p[3];
        s = p[0];
        e = p[1];
    } else {
        return skip("Load type must be D,TS,TE,PD or PT in order to be translated");
    }
    std::array<float, 15> r = {fl, 1, 0, 0, fe, f(d1), f(d2), 6, 0};
    r[static_cast<std::size_t>(9 + component)] = f(s);
    r[static_cast<std::size_t>(12 + component)] = f(e);
    if (const int st = a.put("BELOAD1", r)) return st;
    a.count_load(lc, 0);
    return 0;
}

}  // namespace brx::patran
