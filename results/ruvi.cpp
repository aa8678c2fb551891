// CREATE RUVI-INTERFACE and CREATE HYDRODYNAMIC-INTERFACE: responses of the
// dynamic result cases of one superelement (element forces, element
// stresses with their von Mises and principal values, nodal displacements)
// at chosen elements, points and nodes, one record per dynamic result case
// in the order of wave direction and response period.
//
// The RUVI interface is a formatted file of GRESPON records written here,
// each the name and 14 numbers in (A8, 1P, 4E16.8, 7(/, 8X, 4E16.8)), ended
// by "IEND    " with 1.0; the hydrodynamic interface is a formatted interface
// file written through the result data routines (IDENT, WBODCON, WDRESREF,
// WGRESPON, IEND).
//
// What holds:
//  - the file is written under a temporary name and put in place by its
//    close only when the command ends with END and the file is complete
//    (its end record written, its close done); a command that fails (a
//    result case whose records are missing, a failed write), is broken off,
//    or wrote no response (no dynamic result case, nothing chosen) writes no
//    file, says so, and a file of that name stays as it was;
//  - a value is never read outside its record; a square root is never taken
//    of a negative rounding remainder; a wave direction below -180 degrees
//    is brought into the turn above -180 before it is keyed, so that no key
//    is negative; every other direction keeps its order (0 to 345 degrees
//    come out as they are).
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/kit.h"
#include "results/internal/oldres.h"
#include "results/internal/series.h"

namespace brx::results {

long long direction_key(double radians) {
    // In tenths of a degree, the unit of the key (so that -180 degrees
    // stays -180 whatever the rounding of its radians).
    const double limit = std::numeric_limits<int>::max();
    long long tenths = std::llround(std::clamp(radians * 3600.0 / 6.2831855, -limit, limit));
    // Only a direction below -180 degrees would give a negative key: it is
    // brought into the turn above -180; every other keeps its own order
    // (200 after 10, 0 to 345 as they are).
    if (tenths < -1800) tenths = ((tenths + 1800) % 3600 + 3600) % 3600 - 1800;
    return std::min<long long>(tenths + 18000, std::numeric_limits<int>::max());
}

using oldres::Record;
using oldres::word;

// One RUVI record: the name and the numbers in lines of 4 fields of 1PE16.8,
// continuation lines behind 8 blanks.
std::vector<std::string> ruvi_lines(std::string_view name, std::span<const double> numbers) {
    std::vector<std::string> lines;
    std::string line(8, ' ');
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(name.size(), 8)),
              line.begin());
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if (k > 0 && k % 4 == 0) {
            lines.push_back(line);
            line.assign(8, ' ');
        }
        line += numedit::edit_e(numbers[k], 16, 8, 1);
    }
    lines.push_back(line);
    return lines;
}

namespace {

struct DynamicCase {
    int number = 0;        // internal result case number
    double direction = 0;  // radians
    double period = 0;     // the frequency attribute value
    int dir_number = 0, per_number = 0;
    long long dir_key = 0, per_key = 0;
};

// The dynamic result cases of the selected superelement, sorted.
std::vector<DynamicCase> RSGRIF() {
    std::vector<DynamicCase> list;
    const int n = oldres::reference_range("RDRESREF");
    const auto attribute = [](const Record& rec, int first_triple_word, int count_word, int kind, int& number,
                              double& value) {
        const int nattr = word(rec, count_word);
        for (int a = 0; a < nattr; ++a) {
            const std::size_t at = static_cast<std::size_t>(first_triple_word - 1) + 3 * static_cast<std::size_t>(a);
            if (at + 2 >= rec.size()) break;
            if (word(rec, static_cast<int>(at) + 1) == kind && std::isfinite(rec[at + 2])) {
                number = word(rec, static_cast<int>(at) + 2);
                value = rec[at + 2];
                return true;
            }
        }
        return false;
    };
    const auto add = [&](DynamicCase d) {
        d.per_key = std::llround(std::min(std::fabs(d.period) * 100000.0, 1.0e15));
        d.dir_key = direction_key(d.direction);
        list.push_back(d);
    };
    for (int c = 1; c <= n; ++c) {
        Record rec;
        const std::array<int, 1> ref = {c};
        if (oldres::fetch("RDRESREF", ref, rec) == 0) {
            const int type = word(rec, 5);
            DynamicCase d;
            d.number = c;
            if ((type == 2 || type == 6) &&
                (attribute(rec, 8, 7, 7, d.per_number, d.period) || attribute(rec, 8, 7, 1, d.per_number, d.period)) &&
                attribute(rec, 8, 7, 5, d.dir_number, d.direction))
                add(d);
        }
        if (oldres::fetch("WDRESREF", ref, rec) == 0) {
            DynamicCase d;
            d.number = c;
            if (attribute(rec, 5, 4, 2, d.per_number, d.period) && attribute(rec, 5, 4, 1, d.dir_number, d.direction))
                add(d);
        }
    }
    // By period, then (stable) by direction: ordered by direction, equal
    // directions by period, equal both by internal number.
    std::vector<int> order, keys;
    for (std::size_t k = 0; k < list.size(); ++k) {
        order.push_back(static_cast<int>(k));
        keys.push_back(static_cast<int>(std::min<long long>(list[k].per_key, std::numeric_limits<int>::max())));
    }
    if (sort_by_key("RSGRIF", keys, order) != 0) return {};
    keys.clear();
    for (int k : order) keys.push_back(static_cast<int>(list[static_cast<std::size_t>(k)].dir_key));
    if (sort_by_key("RSGRIF", keys, order) != 0) return {};
    std::vector<DynamicCase> sorted;
    for (int k : order) sorted.push_back(list[static_cast<std::size_t>(k)]);
    return sorted;
}

struct ResultType {
    std::string_view definition, values;
    int name_type;
    bool element;
};
constexpr std::array<ResultType, 3> kTypes = {{
    {"RDFORCES", "RVFORCES", 6, true},
    {"RDSTRESS", "RVSTRESS", 4, true},
    {"RDNODRES", "RVNODDIS", 1, false},
}};
constexpr std::array<std::string_view, 4> kTypeItems = {"ELEMENT-FORCES", "ELEMENT-STRESSES", "NODAL-DISPLACEMENTS",
                                                        "END"};
constexpr int kVonMises = 30, kPrincipal = 31;

// A complex value.
struct Value {
    double re = 0, im = 0;
};

// The tensor (xx, yy, zz, xy, xz, yz) of a point from its stress components.
using Tensor = std::array<Value, 6>;

// Position in the tensor of stress component CODE, or -1.
int tensor_position(int code) {
    if (code >= 1 && code <= 6) return code - 1;
    if (code == 24) return 0;
    if (code == 25) return 4;
    if (code == 26) return 1;
    return -1;
}

// In-plane principal value s1 of (xx, yy, xy).
double principal_s1(double xx, double yy, double xy, double& s2) {
    const double c = (xx + yy) / 2, h = (xx - yy) / 2;
    const double r = std::sqrt(std::max(0.0, h * h + xy * xy));
    s2 = c - r;
    return c + r;
}

double von_mises(double xx, double yy, double zz, double xy, double xz, double yz) {
    const double v = (xx - yy) * xx + (yy - zz) * yy + zz * (zz - xx) + 3 * (xy * xy + xz * xz + yz * yz);
    return std::sqrt(std::max(0.0, v));
}

// The derived response of a tensor: VON-MISES or PRINCIPAL; for a complex
// result the phase angle of the largest value is searched in steps of 10
// degrees, then of 1 degree around it.
Value derived(const Tensor& t, bool complex_result, int which) {
    const auto at_angle = [&](double a) {
        std::array<double, 6> s{};
        for (std::size_t k = 0; k < 6; ++k) s[k] = t[k].re * std::cos(a) - t[k].im * std::sin(a);
        if (which == kVonMises) return von_mises(s[0], s[1], s[2], s[3], s[4], s[5]);
        double s2 = 0;
        const double s1 = principal_s1(s[0], s[1], s[3], s2);
        return std::fabs(s2) > std::fabs(s1) ? s2 : s1;
    };
    if (!complex_result) return {at_angle(0.0), 0.0};
    const auto size = [&](double a) { return which == kVonMises ? at_angle(a) : std::fabs(at_angle(a)); };
    double best = 0, best_v = size(0.0);
    for (int k = 1; k < 36; ++k) {
        const double a = k * 0.17453294;
        if (size(a) > best_v) best = a, best_v = size(a);
    }
    const double start = best - 0.08726647;
    for (int k = 0; k < 11; ++k) {
        const double a = start + k * 0.017453294;
        if (size(a) > best_v) best = a, best_v = size(a);
    }
    const double v = at_angle(best);
    return {v * std::cos(best), -v * std::sin(best)};
}

// What one response is taken from.
struct Choice {
    const ResultType* type = nullptr;
    int internal = 0, external = 0;
    int point = 0;  // 0: every point (ALL) or the largest (MAX)
    bool max = false;
    int code = 0;  // component code, or kVonMises / kPrincipal
    int item = 0;  // the result type item, 1 to 3
    // Over the thickness: the partner point lies OFFSET points on, and the
    // two values combine to the midplane or the surface value.
    enum class Thickness { None, Midplane, Surface } thickness = Thickness::None;
    int offset = 0;
    int npts = 1;
};

// The file being written and what it holds.
struct Output {
    int mode = 1;
    int unit = 0;
    int responses = 0;  // records written
    bool failed = false;

    void write(const Choice& c, int response, int seq, const DynamicCase& d, int ncx, int point, Value v) {
        if (failed) return;
        if (mode == 1) {
            const std::array<double, 14> n = {static_cast<double>(seq),
                                              static_cast<double>(response),
                                              static_cast<double>(ncx),
                                              static_cast<double>(c.code + 100 * c.item),
                                              static_cast<double>(c.external),
                                              1.0,
                                              3781.0,
                                              static_cast<double>(point),
                                              d.direction,
                                              d.period,
                                              0.0,
                                              0.0,
                                              v.re,
                                              ncx ? v.im : 0.0};
            for (const std::string& line : ruvi_lines("GRESPON", n))
                if (recio::write_line(unit, line) != 0) failed = true;
        } else {
            const Record r =
                oldres::record({1, static_cast<double>(response), static_cast<double>(seq), static_cast<double>(ncx),
                                static_cast<double>(c.external), static_cast<double>(c.type->name_type),
                                static_cast<double>(c.code), static_cast<double>(point), v.re, ncx ? v.im : 0.0});
            int maxnw = static_cast<int>(r.size()), ierr = 0;
            PRES73("WGRESPON", static_cast<int>(r.size()), r, maxnw, ierr);
            if (ierr < 0) failed = true;
        }
        if (!failed) ++responses;
    }

    // A file that is not to stand is dropped: the file it was to replace
    // stays as it was.
    void drop() {
        static_cast<void>(CLSDEL(unit));  // nothing written worth a report
        int one = 1, same = 1, ierr = 0;
        SRES73(one, "KULMEX", same, "KULMEX", 0, ierr);
    }

    // The end record and the close that puts the file in place; false when
    // it could not be completed: then it is dropped, and the file it was to
    // replace stays as it was.
    bool complete() {
        if (!failed && mode == 1) {
            const std::array<double, 1> one = {1.0};
            if (recio::write_line(unit, ruvi_lines("IEND", one)[0]) != 0) failed = true;
        } else if (!failed) {
            static constexpr std::array<float, 4> kEnd = {1.0f, 0.0f, 0.0f, 0.0f};
            int maxw = 4, est = 0;
            PRES73("IEND", 4, kEnd, maxw, est);
            if (est < 0) failed = true;
        }
        if (failed) {
            drop();
            return false;
        }
        int ios = 0;
        CLSFIL(unit, ios);
        int one = 1, same = 1, ierr = 0;
        SRES73(one, "KULMEX", same, "KULMEX", 0, ierr);
        if (ios != 0) MSGOPR(ios);
        return ios == 0;
    }
};

// The components of the definition record REF of TYPE: codes, and whether
// it exists.
bool definition(const ResultType& type, int ref, std::vector<int>& codes) {
    codes.assign(1000, 0);
    int iref = ref, n = 0, st = 0;
    KIFRDL(type.definition, iref, codes, n, st);
    codes.resize(static_cast<std::size_t>(st == 0 ? n : 0));
    return st == 0 && iref == ref;
}

// The value of component index I (1-based) at point P of a values record.
bool value_at(const Record& vals, int ncomp, int ncx, bool element, int p, int i, Value& v) {
    const long long k = element ? static_cast<long long>(p - 1) * ncomp + i : i;
    const long long w = k * (1 + ncx) + 5 - ncx;
    if (k < 1 || w < 1 || w + ncx > static_cast<long long>(vals.size())) return false;
    v.re = vals[static_cast<std::size_t>(w - 1)];
    v.im = ncx ? vals[static_cast<std::size_t>(w)] : 0.0;
    return true;
}

// Points of the values record of an element.
int point_count(const Record& vals, int ncomp, int ncx, bool element) {
    if (!element || ncomp < 1) return 1;
    return static_cast<int>((static_cast<long long>(vals.size()) - 5) / (static_cast<long long>(ncomp) * (1 + ncx)));
}

// The value at point P combined with its partner over the thickness.
bool combined_value(const Choice& c, const Record& vals, int ncomp, int ncx, int p, int i, Value& v) {
    if (!value_at(vals, ncomp, ncx, c.type->element, p, i, v)) return false;
    if (c.thickness == Choice::Thickness::None) return true;
    const int d = std::abs(c.offset);
    const int q = p + d > c.npts ? p - d : p + d;
    Value b;
    if (q < 1 || !value_at(vals, ncomp, ncx, c.type->element, q, i, b)) return false;
    const auto mix = [&](double x, double y) {
        return c.thickness == Choice::Thickness::Midplane ? (x + y) * 0.5 : (x + y) * 0.5 + (x - y) * 0.8660254;
    };
    v = {mix(v.re, b.re), mix(v.im, b.im)};
    return true;
}

// The response at point P of one result case; false when the record lacks it.
bool response_at(const Choice& c, const Record& vals, const std::vector<int>& codes, int ncx, int p, Value& v) {
    const int ncomp = static_cast<int>(codes.size());
    if (c.code != kVonMises && c.code != kPrincipal) {
        const int at = LOCINT(c.code, ncomp, codes);
        return at != 0 && combined_value(c, vals, ncomp, ncx, p, at, v);
    }
    Tensor t{};
    for (int i = 1; i <= ncomp; ++i) {
        const int pos = tensor_position(codes[static_cast<std::size_t>(i - 1)]);
        Value x;
        if (!combined_value(c, vals, ncomp, ncx, p, i, x)) return false;
        if (pos >= 0) t[static_cast<std::size_t>(pos)] = x;
    }
    v = derived(t, ncx != 0, c.code);
    return true;
}

// Every response record of choice C (one point, or every point for ALL);
// false (reported) when a result case lacks its records.
bool write_responses(const Choice& c, const std::vector<DynamicCase>& cases, int& response, Output& out, int npts) {
    const int first = c.point > 0 ? c.point : 1;
    const int last = c.point > 0 || c.max ? first : npts;
    for (int p = first; p <= last; ++p) {
        int seq = 0;
        for (const DynamicCase& d : cases) {
            ++seq;
            Record rc, vals;
            const std::array<int, 1> cref = {d.number};
            const std::array<int, 2> vref = {d.number, c.internal};
            std::vector<int> codes;
            if (oldres::fetch("RDRESREF", cref, rc) != 0 || oldres::fetch(c.type->values, vref, vals) != 0 ||
                !definition(*c.type, word(vals, c.type->element ? 5 : 4), codes)) {
                MSGPUT("ERROR: RESULTCASE $$$$$$$ HAS NO RESULTS FOR THIS CHOICE; COMMAND TERMINATED.");
                MSGFIN(d.number);
                MSGUSE(2);
                return false;
            }
            const int ncx = word(rc, 6) != 0 ? 1 : 0;
            Value v;
            int point = c.type->element ? p : 0;
            if (c.max) {
                // The point of the largest magnitude; the first wins a tie,
                // 0 when every value is zero.
                point = 0;
                double best = 0;
                const int n = point_count(vals, static_cast<int>(codes.size()), ncx, c.type->element);
                for (int q = 1; q <= n; ++q) {
                    Value x;
                    if (!response_at(c, vals, codes, ncx, q, x)) continue;
                    const double m = std::hypot(x.re, x.im);
                    if (m > best) best = m, point = q, v = x;
                }
                if (!c.type->element) point = 0;
            } else if (!response_at(c, vals, codes, ncx, c.type->element ? p : 1, v)) {
                MSGPUT("ERROR: RESULTCASE $$$$$$$ HAS NO SUCH POINT OR COMPONENT; COMMAND TERMINATED.");
                MSGFIN(d.number);
                MSGUSE(2);
                return false;
            }
            out.write(c, response, seq, d, ncx, point, v);
            if (out.failed) return false;
        }
        ++response;
    }
    return true;
}

enum class Step { Next, End, Failed };

// One pass of the type menu and the choices below it.
Step choose_and_write(const std::vector<DynamicCase>& cases, Output& out, int& response, int& type_default,
                      NumberList& elements, NumberList& nodes, std::array<int, 2>& last) {
    int ti = type_default;
    NXTALT(ti, type_default, "SELECT TYPE OF RESULT", kTypeItems);
    if (TRMNAT()) return Step::End;
    type_default = static_cast<int>(kTypeItems.size());
    if (ti < 1 || ti > static_cast<int>(kTypes.size())) return Step::End;
    const ResultType& type = kTypes[static_cast<std::size_t>(ti - 1)];
    if (oldres::record_count(type.definition) == 0) {
        MSGPUT("NO SUCH RESULTS EXIST, PLEASE RESPECIFY.");
        MSGUSE(1);
        NEWTRY(1);
        return Step::Next;
    }
    Choice c;
    c.type = &type;
    c.item = ti;
    NumberList& list = type.element ? elements : nodes;
    if (list.empty()) list = EXTNUM(type.element ? "GELMNT1" : "GNODE");
    int& lastno = last[type.element ? 0 : 1];
    if (lastno == 0 && !list.empty()) lastno = list.lowest();
    Record vals;
    std::vector<int> codes;
    int ncx = 0;
    for (;;) {
        int number = lastno;
        NXTINT(number, lastno, type.element ? "SELECT ELEMENT NUMBER" : "SELECT NODE NUMBER");
        if (TRMNAT()) return Step::End;
        c.internal = list.internal(number);
        if (c.internal == 0) {
            MSGPUT(type.element ? "ELEMENT DOES NOT EXIST, PLEASE RESPECIFY."
                                : "NODE DOES NOT EXIST, PLEASE RESPECIFY.");
            MSGUSE(1);
            NEWTRY(1);
            continue;
        }
        lastno = number;
        c.external = number;
        Record rc;
        const std::array<int, 1> cref = {cases.front().number};
        const std::array<int, 2> vref = {cases.front().number, c.internal};
        const int st = oldres::fetch(type.values, vref, vals);
        if (st != 0 || oldres::fetch("RDRESREF", cref, rc) != 0 ||
            !definition(type, word(vals, type.element ? 5 : 4), codes)) {
            FixedText text(72);
            EMSG73(st != 0 ? st : rc::kRecordEmpty, text);
            MSGPUT(text.trimmed());
            MSGPUT(type.element ? "Results not available for element, please respecify."
                                : "Results not available for node, please respecify.");
            MSGUSE(1);
            NEWTRY(1);
            continue;
        }
        ncx = word(rc, 6) != 0 ? 1 : 0;
        break;
    }
    const int npts = point_count(vals, static_cast<int>(codes.size()), ncx, type.element);
    c.npts = npts;
    if (type.element) {
        // The layers over the thickness from the element's result point grid.
        std::vector<int> ipt(100 * 10 * 10, 0);
        std::vector<float> coord(3 * ipt.size(), 0.0f);
        int v4 = 0, v5 = 0, v6 = 0, v9 = 0, nl = 100, np = 10, nc = 0, pst = 0;
        KIFDPT(c.internal, 1, v4, v5, v6, v9, nl, np, nc, ipt, coord, pst);
        const bool grid = pst == 0;
        const int etype = grid ? v4 : 0;
        const int nlay = grid ? std::max(1, nl) : 1;
        int idim = 0, dst = 0;
        ELTDIM(etype, idim, dst);
        const bool shell = etype == 26 || etype == 28;
        std::vector<std::string_view> items = {"ALL", "MAX"};
        if ((idim == 2 && nlay == 2) || shell) items.push_back("Midplane");
        if (shell) items.push_back("Surface-point");
        std::string_view prompt = "SELECT INTEGRATION POINT/STATION NUMBER";
        for (;;) {
            ALTINT();
            ALTDEF(1);
            int ch = 0;
            NXTALT(ch, 0, prompt, items);
            if (TRMNAT()) return Step::End;
            if (ch == 1) break;
            if (ch == 2) {
                c.max = true;
                break;
            }
            if (ch >= 3) {
                // Midplane or Surface-point, then the point itself.
                c.thickness = items[static_cast<std::size_t>(ch - 1)] == "Midplane" ? Choice::Thickness::Midplane
                                                                                    : Choice::Thickness::Surface;
                c.offset = npts / nlay * (c.thickness == Choice::Thickness::Midplane ? -1 : 1);
                items = {"ALL", "MAX"};
                prompt = "POINT NUMBER";
                continue;
            }
            const int p = ALTVAL();
            if (p < 1 || p > npts) {
                MSGPUT("POINT DOES NOT EXIST, MIN=1, MAX= $$$$.");
                MSGFIN(npts);
                MSGUSE(1);
                NEWTRY(1);
                continue;
            }
            c.point = p;
            break;
        }
    }
    std::vector<FixedText> names(codes.size(), FixedText(10));
    int st = 0;
    CMPNAM(type.name_type, static_cast<int>(codes.size()), codes, names, st);
    std::vector<FixedText> items;
    for (const FixedText& n : names) items.emplace_back(20, n.view());
    if (ti == 2) {
        items.emplace_back(20, "VON-MISES");
        items.emplace_back(20, "PRINCIPAL");
    }
    int comp = 1;
    NXTALT(comp, 1, "SELECT RESULT COMPONENT", items);
    if (TRMNAT()) return Step::End;
    if (comp < 1 || comp > static_cast<int>(items.size())) return Step::Next;
    const int ncodes = static_cast<int>(codes.size());
    c.code = comp <= ncodes ? codes[static_cast<std::size_t>(comp - 1)] : comp == ncodes + 1 ? kVonMises : kPrincipal;
    return write_responses(c, cases, response, out, npts) ? Step::Next : Step::Failed;
}

}  // namespace

int CRGRIF(int mode, CommandLoopState& s) {
    const bool ruvi = mode == 1;
    FixedText ext(80), form(80);
    GETEXT(ruvi ? kFemFormatted : kKifFormatted, ext, form);
    FixedText pfx(260), name(260);
    int nchar = 0;
    NXTFIL(pfx, nchar, s.prefix.view(), ruvi ? "GLOBAL RESPONSE FILE PREFIX" : "HYDRODYNAMIC RESPONSE FILE PREFIX");
    if (TRMNAT()) return kCommandDone;
    NXTFIL(name, nchar, "G1", ruvi ? "GLOBAL REPONSE FILE NAME" : "HYDRODYNAMIC RESPONSE FILE NAME");
    if (TRMNAT()) return kCommandDone;
    Output out;
    out.mode = mode;
    out.unit = file_type_table().write_unit;
    int iostat = 0;
    OPNFIL(out.unit, pfx.trimmed(), name.trimmed(), ext.trimmed(), "NEW", form.trimmed(), iostat);
    if (iostat != 0) {
        MSGPUT("ERROR, UNABLE TO OPEN NEW FILE, IOSTAT= $$$$$$");
        MSGFIN(iostat);
        MSGUSE(2);
        return kCommandFailed;
    }
    const auto declare = [&] {
        int one = 1, gone = -out.unit, unit = out.unit, ierr = 0;
        SRES73(one, "KULMEX", gone, form.trimmed(), 0, ierr);
        SRES73(one, "KULMEX", unit, form.trimmed(), 0, ierr);
        return ierr >= 0;
    };
    if (!ruvi && !declare()) out.failed = true;
    const auto dropped = [&](int status) {
        out.drop();
        int top = 0, st = 0;
        CSEL73(top, st);
        return status;
    };
    // The end of a command that wrote responses: the file is put in place
    // only when it is complete. One that failed (or could not be completed)
    // writes no file, and an older one of the name stays as it was.
    const auto finish = [&](int status) {
        bool complete = false;
        if (status == kCommandDone)
            complete = out.complete();
        else
            out.drop();
        int top = 0, st = 0;
        CSEL73(top, st);
        if (complete) return status;
        MSGPUT("ERROR: THE RESPONSE FILE COULD NOT BE COMPLETED: NO RESPONSE FILE IS WRITTEN.");
        MSGUSE(2);
        mark_run_failed();
        return kCommandFailed;
    };
    if (out.failed) return finish(kCommandFailed);
    // Nothing chosen, or broken off: no file is written (one holding only
    // its end, or part of the responses asked for, would pass for a response
    // file), and an older one stays.
    const auto nothing_chosen = [&] {
        return dropped(no_file_written(TRMNAT(), "THE COMMAND WAS BROKEN OFF: NO RESPONSE FILE IS WRITTEN.",
                                       "NO RESPONSE CHOSEN: NO RESPONSE FILE IS WRITTEN."));
    };
    const int ref = ask_superelement("SUPERELEMENT RESULTS DOES NOT EXIST, PLEASE RESPECIFY.");
    if (ref < 0) return TRMNAT() ? nothing_chosen() : dropped(kCommandFailed);
    const std::vector<DynamicCase> cases = RSGRIF();
    if (cases.empty()) {
        // No file is written: one holding only its end would pass for a
        // response file. The command did not do what it was asked.
        MSGPUT("NO RELEVANT DYNAMIC RESULTS FOUND, COMMAND TERMINATED.");
        MSGPUT("NO RESPONSE FILE IS WRITTEN.");
        MSGUSE(2);
        mark_run_failed();
        return dropped(kCommandFailed);
    }
    if (!ruvi) {
        if (!declare()) return finish(kCommandFailed);
        const auto put = [&](std::string_view n, const Record& r) {
            int maxnw = static_cast<int>(r.size()), ierr = 0;
            PRES73(n, static_cast<int>(r.size()), r, maxnw, ierr);
            if (ierr < 0) out.failed = true;
        };
        put("IDENT", oldres::record({1, 1, 0, 0}));
        put("WBODCON", oldres::record({1, 1, 1, 1, 1, 0}));
        int seq = 0;
        for (const DynamicCase& d : cases)
            put("WDRESREF", oldres::record({static_cast<double>(++seq), 1, 2, 1, static_cast<double>(d.dir_number),
                                            d.direction, 2, static_cast<double>(d.per_number), d.period}));
        const std::array<int, 3> ones = {1, 1, 1};
        if (PTAB73("WGRESPON", ones, 3) < 0) out.failed = true;
        if (out.failed) return finish(kCommandFailed);
    }
    int type_default = oldres::record_count("RDSTRESS") > 0 ? 2 : oldres::record_count("RDFORCES") > 0 ? 1 : 1;
    int response = 1;
    NumberList elements, nodes;
    std::array<int, 2> last{};
    for (;;) {
        const Step step = choose_and_write(cases, out, response, type_default, elements, nodes, last);
        if (step == Step::Failed) return finish(kCommandFailed);
        if (step != Step::End) continue;
        return out.responses > 0 && !TRMNAT() ? finish(kCommandDone) : nothing_chosen();
    }
}

}  // namespace brx::results
