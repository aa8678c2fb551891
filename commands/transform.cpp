// TRANSFORM of element stresses into a local coordinate system. What holds
// is stated in commands/internal/transform.h.
//
// Records used (words from 1, whole numbers in reals):
//  - RVSTRESS (case, element): 4 the point alternative, 5 the definition,
//    6.. per point NCOMP values (2 x NCOMP when complex, real and imaginary
//    side by side);
//  - RDSTRESS (definition): 3 NCOMP, 4.. the component codes;
//  - RDPOINTS (alternative, element): 5 element type, 6 NP, 7 NA x 10000 +
//    NB x 100 + NC, 8 NMAT, 10.. the grid (-1, or a point's number and its
//    x, y, z), then NMAT matrices of 9 words column by column.
#include "commands/internal/transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "base/message.h"
#include "base/runenv.h"
#include "base/text.h"
#include "base/vecmat.h"
#include "cmdinput/cmdinput.h"
#include "commands/internal/settings.h"
#include "commands/internal/state.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/services.h"

namespace brx::commands {

// LOCAXS gives the axes as the rows of its rotation; transposed (MXTRSQ)
// they are the columns.
bool local_axes(const Point3& x1, const Point3& x2, const Point3& x3, float tol, Matrix3& axes) {
    std::array<float, 12> t{};
    int istat = 0;
    LOCAXS(x1, x2, x3, tol, t, istat);
    if (istat != 0) return false;
    std::copy_n(t.begin(), 9, axes.begin());
    MXTRSQ(axes, 3);
    return true;
}

namespace {

constexpr int kMaxWords = 10240;
constexpr int kElementSet = 2;  // word 4 of GSETMEMB: 1 a set of nodes, 2 of elements
constexpr Matrix3 kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

float at(const Matrix3& m, int r, int c) { return m[static_cast<std::size_t>(c * 3 + r)]; }

// A^T B (MTMOPT).
Matrix3 transposed_times(const Matrix3& a, const Matrix3& b) {
    Matrix3 p{};
    MTMOPT(a, 3, 3, 3, b, 3, 3, p, 3, 1);
    return p;
}

int iword(const std::vector<float>& rec, int k) {
    return static_cast<int>(std::lround(rec[static_cast<std::size_t>(k - 1)]));
}

// A record by its reference values into REC (resized to its words); the
// status of GRES73 (7304 counts as read: the record is cut to the buffer).
int get(std::string_view name, std::span<const int> refs, std::vector<float>& rec) {
    rec.assign(kMaxWords, 0.0f);
    int nw = 0, ierr = 0;
    GRES73(name, nw, refs, static_cast<int>(refs.size()), rec, kMaxWords, ierr);
    if (ierr == rc::kLongerThanBuffer) ierr = 0;
    rec.resize(static_cast<std::size_t>(std::clamp(nw, 0, kMaxWords)));
    return ierr;
}

// The stress point record of one element and alternative, taken apart.
struct Points {
    int np = 0, nmat = 0, grid_words = 0;
    std::vector<Point3> xyz;
    std::vector<Matrix3> stored;  // NMAT matrices
};

// TRAXES: the rotation of each point into the new axes (Q) and the axes the
// new point record stores (one matrix for a cartesian system, one per point
// otherwise).
void TRAXES(int iel, int type, const Points& p, const Point3& o, const Point3& pa, const Point3& pb,
            std::vector<Matrix3>& q, std::vector<Matrix3>& newmats) {
    const auto old = [&](int n) {
        if (p.nmat <= 0) return kIdentity;
        return p.nmat == 1 ? p.stored[0] : p.stored[static_cast<std::size_t>(n)];
    };
    q.assign(static_cast<std::size_t>(p.np), kIdentity);
    newmats.clear();
    if (type == kCartesian) {
        Matrix3 t{};
        if (!local_axes(o, pa, pb, 1.0e-5f, t)) {
            MSGPUT("LOCAL COORDINATE SYSTEM UNDEFINED.");
            MSGPUT("Local axes unchanged for element $$$$$$$$");
            MSGFIN(iel);
            MSGUSE(2);
            t = old(0);
        }
        for (int n = 0; n < p.np; ++n) q[static_cast<std::size_t>(n)] = transposed_times(old(n), t);
        newmats.push_back(t);
        return;
    }
    for (int n = 0; n < p.np; ++n) {
        const Point3& x = p.xyz[static_cast<std::size_t>(n)];
        Matrix3 t{};
        const bool ok = type == kCylindrical ? local_axes(o, pa, x, 1.0e-5f, t) : local_axes(o, x, pb, 1.0e-5f, t);
        if (!ok) {
            MSGPUT("LOCAL COORDINATE SYSTEM UNDEFINED.");
            if (type == kCylindrical) {
                MSGPUT("Original axes will remain.");
            } else {
                MSGPUT("Local axes unchanged for point.$$$");
                MSGFIN(n + 1);
            }
            // The point named with its element: a model has many.
            MSGPUT("Element $$$$$$$$, point $$$");
            MSGFIN(iel);
            MSGFIN(n + 1);
            MSGUSE(2);
            t = old(0);
        } else if (type == kCylindrical) {
            // radial, hoop, axial
            t = {t[3], t[4], t[5], t[6], t[7], t[8], t[0], t[1], t[2]};
        }
        q[static_cast<std::size_t>(n)] = transposed_times(old(n), t);
        newmats.push_back(t);
    }
}

// The tensor component (0 SXX .. 5 SYZ) a stress code stands for, -1 for
// any other code.
int tensor_slot(int code) {
    if (code >= 1 && code <= 6) return code - 1;
    if (code == 24) return 0;  // SIGRR for SIGXX
    if (code == 26) return 1;  // HOOP for SIGYY
    if (code == 25) return 4;  // TAURZ for TAUXZ
    return -1;
}

// The position (from 0, -1 when absent) of each of the six tensor
// components among the definition's codes.
std::array<int, 6> positions(std::span<const int> codes) {
    std::array<int, 6> pos{-1, -1, -1, -1, -1, -1};
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const int slot = tensor_slot(codes[k]);
        if (slot >= 0 && pos[static_cast<std::size_t>(slot)] < 0)
            pos[static_cast<std::size_t>(slot)] = static_cast<int>(k);
    }
    return pos;
}

}  // namespace

bool tensor_definition(std::span<const int> codes) {
    std::array<bool, 6> seen{};
    for (const int c : codes) {
        const int slot = tensor_slot(c);
        if (slot < 0 || seen[static_cast<std::size_t>(slot)]) return false;
        seen[static_cast<std::size_t>(slot)] = true;
    }
    return !codes.empty();
}

void TRTENS(int np, std::span<const int> codes, bool cplx, std::span<const Matrix3> q, std::span<const float> values,
            std::vector<float>& out) {
    const std::array<int, 6> pos = positions(codes);
    const int ncomp = static_cast<int>(codes.size());
    const int width = cplx ? 2 : 1;
    out.clear();
    for (int n = 0; n < np; ++n) {
        const int d = n * ncomp * width;
        std::array<std::array<float, 6>, 2> parts{};
        for (int part = 0; part < width; ++part) {
            std::array<float, 6> s{};
            for (int k = 0; k < 6; ++k) {
                const int p = pos[static_cast<std::size_t>(k)];
                if (p >= 0) s[static_cast<std::size_t>(k)] = values[static_cast<std::size_t>(d + p * width + part)];
            }
            const Matrix3 sm = {s[0], s[3], s[4], s[3], s[1], s[5], s[4], s[5], s[2]};
            // R = Q^T S Q, the symmetric triple product.
            Matrix3 rm{};
            std::array<float, 3> w{};
            SYMTAT(q[static_cast<std::size_t>(n)], 3, 3, 3, sm, 3, w, rm, 3, 1);
            parts[static_cast<std::size_t>(part)] = {at(rm, 0, 0), at(rm, 1, 1), at(rm, 2, 2),
                                                     at(rm, 0, 1), at(rm, 0, 2), at(rm, 1, 2)};
        }
        for (int k = 0; k < 6; ++k)
            for (int part = 0; part < width; ++part)
                out.push_back(parts[static_cast<std::size_t>(part)][static_cast<std::size_t>(k)]);
    }
}

namespace {

// The report of an element (or a record) left as it was.
void odd_element(std::string_view name, int iel, int status) {
    MSGPUT("ERROR READING CARD: $$$$$$$$ IN S/R QWSTRS.");
    MSGFTX(name);
    MSGPUT("INTERNAL ELEMENT: $$$$$$, ERROR STATUS= $$$$$$");
    MSGFIN(iel);
    MSGFIN(status);
    MSGUSE(2);
}

// A record put: 0 (also when it existed already), or the failing status.
int put(std::string_view name, std::span<const float> rec) {
    int maxw = static_cast<int>(rec.size()), ierr = 0;
    PRES73_R(name, static_cast<int>(rec.size()), rec, maxw, ierr);
    return ierr >= 0 ? 0 : ierr;
}

// Whether the record of NAME with reference values REFS is there: a record
// that is there already is not put again (the data store would report it).
bool there(std::string_view name, std::span<const int> refs) {
    std::vector<float> rec;
    return get(name, refs, rec) == 0;
}

// A stress record replaced, or put when the case had none for the element
// (a combination's first stresses): 0, or the failing status.
int replace(std::span<const int, 2> sref, std::span<const float> rec) {
    int maxw = static_cast<int>(rec.size()), ierr = 0;
    PREM73_R("RVSTRESS", static_cast<int>(rec.size()), sref, 2, 1, rec, maxw, ierr);
    if (ierr == rc::kOutsideTable || ierr == rc::kRecordEmpty) return put("RVSTRESS", rec);
    return ierr >= 0 ? 0 : ierr;
}

// A record of the current superelement read with the toolkit's getter into
// REC (resized to its words): KIFGRS's status, 7304 counting as read.
int kif_get(std::string_view name, std::span<const int> refs, std::vector<float>& rec) {
    rec.assign(kMaxWords, 0.0f);
    int nw = 0, ierr = 0;
    KIFGRS(name, nw, refs, static_cast<int>(refs.size()), rec, kMaxWords, ierr);
    if (ierr == rc::kLongerThanBuffer) ierr = 0;
    rec.resize(static_cast<std::size_t>(ierr == 0 ? std::clamp(nw, 0, kMaxWords) : 0));
    return ierr;
}

// A result case as the transformation takes it.
struct CaseInfo {
    enum Kind { kNone, kBasic, kCombination };
    Kind kind = kNone;
    bool cplx = false;
    // A combination: (basic case, factor, phase angle) per contribution.
    std::vector<float> terms;
};

// The combination I from its RDRESCMB record; false after a report when the
// record or one of its basic cases is missing or damaged.
bool read_combination(int i, CaseInfo& c) {
    std::vector<float> cmb, ref;
    const std::array<int, 1> cref = {i};
    int st = kif_get("RDRESCMB", cref, cmb);
    const int n = cmb.size() >= 4 ? iword(cmb, 4) : -1;
    if (st != 0 || n < 1 || static_cast<int>(cmb.size()) < 4 + 3 * n) {
        odd_element("RDRESCMB", 0, st != 0 ? st : -1);
        return false;
    }
    c.cplx = iword(cmb, 3) == 1;
    c.terms.assign(cmb.begin() + 4, cmb.begin() + 4 + 3 * n);
    for (int t = 0; t < n; ++t) {
        const std::array<int, 1> bref = {static_cast<int>(std::lround(c.terms[static_cast<std::size_t>(3 * t)]))};
        st = kif_get("RDRESREF", bref, ref);
        if (st != 0 || ref.size() < 6 || iword(ref, 5) >= 100) {
            MSGPUT("RESULTCASE $$$$$$ IS NOT TRANSFORMED: ITS BASIC RESULTCASE $$$$$$");
            MSGFIN(i);
            MSGFIN(bref[0]);
            MSGPUT("IS MISSING OR IS A COMBINATION ITSELF.");
            MSGUSE(2);
            return false;
        }
    }
    return true;
}

// The result cases 1..NRESMAX. 0; -1 after the report of a combination that
// cannot be formed (that case is left); kCasesUnreadable after the report of
// a case record that cannot be read (nothing is transformed).
constexpr int kCasesUnreadable = -2;
int scan_cases(int nresmax, std::vector<CaseInfo>& cases) {
    cases.assign(static_cast<std::size_t>(std::max(nresmax, 0)) + 1, CaseInfo{});
    std::vector<float> ref;
    int status = 0;
    for (int i = 1; i <= nresmax; ++i) {
        const std::array<int, 1> cref = {i};
        const int st = kif_get("RDRESREF", cref, ref);
        if (st < 0) {
            odd_element("RDRESREF", 0, st);
            return kCasesUnreadable;
        }
        if (st != 0 || ref.size() < 6) continue;
        CaseInfo& c = cases[static_cast<std::size_t>(i)];
        if (iword(ref, 5) < 100) {
            c.kind = CaseInfo::kBasic;
            c.cplx = iword(ref, 6) == 1;
        } else if (read_combination(i, c)) {
            c.kind = CaseInfo::kCombination;
        } else {
            status = -1;
        }
    }
    return status;
}

// Why an element is left as it was (its stresses are no tensor it can turn).
enum class LeftFor { kComponents, kPoints };

// The elements left as they were, for the one summary of a superelement.
struct LeftElements {
    static constexpr std::size_t kNamed = 6;  // the first few, by number
    int components = 0;                        // definitions that are no stress tensor
    int points = 0;                            // values that do not match the stress points
    std::vector<int> first;

    void add(int iel, LeftFor why) {
        (why == LeftFor::kComponents ? components : points) += 1;
        if (first.size() < kNamed) first.push_back(iel);
    }
    [[nodiscard]] int count() const { return components + points; }
};

// What the element loop carries from one element to the next.
struct Sweep {
    int type = kCartesian;
    int mydef = kCartesianDefinition;
    std::vector<float> definition;  // MYDEF's record, to be put with the first element turned
    Point3 o{}, pa{}, pb{};
    std::vector<CaseInfo> cases;
    int prevdef = -1;  // the definition whose codes are held
    std::vector<int> codes;
    int lastdef = 0;  // the definition of the last stress record read
    int status = 0;
    // The new point alternatives: each alternative the stresses use gets the
    // next number above the highest in use, once, when first written.
    int next_alt = 1;
    std::map<int, int> new_alt;
    LeftElements left;
    int transformed = 0;  // elements whose stresses were turned and written
    // An element was left as it was: the definition its stresses name may
    // be the other system's, which then stays.
    bool kept_some = false;

    int alternative_for(int alt) {
        const auto [it, added] = new_alt.try_emplace(alt, next_alt);
        if (added) ++next_alt;
        return it->second;
    }
};

// The stress record of case I for element IEL: a basic case's own, or a
// combination's built from its basic cases. 0 read; positive: none for this
// element; negative: a fault, reported here when REPORTED.
int stress_record(const CaseInfo& c, int i, int iel, std::vector<float>& rec, bool& reported) {
    reported = false;
    if (c.kind == CaseInfo::kBasic) {
        const std::array<int, 2> sref = {i, iel};
        return get("RVSTRESS", sref, rec);
    }
    rec.assign(kMaxWords, 0.0f);
    int nw = 0, st = 0;
    GRESCB("RVSTRESS", nw, iel, c.terms, static_cast<int>(c.terms.size() / 3), c.cplx ? 1 : 0, rec, st);
    // GRESCB has reported basic results that do not agree.
    reported = st == -1 || st == -2;
    rec.resize(static_cast<std::size_t>(st == 0 ? std::clamp(nw, 0, kMaxWords) : 0));
    return st;
}

// The points of an element's point record: the grid decoded by the toolkit,
// the stored axes from the words after it.
bool read_points(int iel, int alt, const std::vector<float>& rec, Points& p) {
    const int nw = static_cast<int>(rec.size());
    if (nw < 9) return false;
    p.np = iword(rec, 6);
    const int code = iword(rec, 7);
    p.nmat = iword(rec, 8);
    const int na = code / 10000, nb = code / 100 % 100, nc = code % 100;
    if (p.np < 1 || na < 1 || nb < 1 || nc < 1 || static_cast<long long>(na) * nb * nc > nw) return false;
    const int cells = na * nb * nc;
    std::vector<int> ipt(static_cast<std::size_t>(cells), 0);
    std::vector<float> coord(static_cast<std::size_t>(3 * cells), 0.0f);
    int v4 = 0, v5 = 0, v6 = 0, v9 = 0, nl = na, npd = nb, ncd = 0, st = 0;
    KIFDPT(iel, alt, v4, v5, v6, v9, nl, npd, ncd, ipt, coord, st);
    if (st != 0) return false;
    const int found = static_cast<int>(std::count_if(ipt.begin(), ipt.end(), [](int e) { return e != -1; }));
    if (found != p.np) return false;
    p.xyz.clear();
    for (int n = 0; n < p.np; ++n)
        p.xyz.push_back({coord[static_cast<std::size_t>(3 * n)], coord[static_cast<std::size_t>(3 * n + 1)],
                         coord[static_cast<std::size_t>(3 * n + 2)]});
    p.grid_words = cells + 3 * p.np;
    if (p.nmat < 0 || (p.nmat >= 2 && p.nmat != p.np)) return false;
    const int first = p.grid_words + 10;
    if (first - 1 + 9 * p.nmat > nw) return false;
    p.stored.assign(static_cast<std::size_t>(p.nmat), Matrix3{});
    for (int m = 0; m < p.nmat; ++m)
        for (int k = 0; k < 9; ++k)
            p.stored[static_cast<std::size_t>(m)][static_cast<std::size_t>(k)] =
                rec[static_cast<std::size_t>(first - 1 + 9 * m + k)];
    return true;
}

// The component codes of stress definition IDEF, read once per change of
// definition: KIFRDL's status (EMPTY: a definition without components).
int definition_codes(int idef, Sweep& sw, bool& empty) {
    empty = false;
    if (idef == sw.prevdef) return 0;
    std::vector<int> values(kMaxWords, 0);
    int ref = idef, n = 0, st = 0;
    KIFRDL("RDSTRESS", ref, values, n, st);
    if (st != 0) return st;
    empty = n == 0;
    sw.codes.assign(values.begin(), values.begin() + n);
    sw.prevdef = empty ? -1 : idef;
    return 0;
}

// The new records of element IEL written: its point records (under their
// new alternatives) and its stress records in place of the old ones.
void write_element(int iel, std::vector<std::vector<float>>& new_points,
                   std::vector<std::pair<std::array<int, 2>, std::vector<float>>>& new_stresses, Sweep& sw) {
    // A write that leaves the command unable to complete (no room on the
    // disk) has said so; the element is not reported again.
    const auto failed = [&](std::string_view name, int st) {
        sw.status = -1;
        if (file_changes_failed()) return;
        odd_element(name, iel, st);
        sw.kept_some = true;
    };
    for (std::vector<float>& rec : new_points) {
        rec[1] = static_cast<float>(sw.alternative_for(iword(rec, 2)));
        // An alternative met again after another one has its record already.
        const std::array<int, 2> pref = {iword(rec, 2), iel};
        if (there("RDPOINTS", pref)) continue;
        if (const int st = put("RDPOINTS", rec); st < 0) return failed("RDPOINTS", st);
    }
    if (!new_stresses.empty() && !sw.definition.empty()) {
        if (const int st = put("RDSTRESS", sw.definition); st < 0) return failed("RDSTRESS", st);
        sw.definition.clear();
    }
    for (auto& [sref, rec] : new_stresses) {
        rec[3] = static_cast<float>(sw.alternative_for(iword(rec, 4)));
        if (const int st = replace(sref, rec); st < 0) return failed("RVSTRESS", st);
    }
    if (!new_stresses.empty()) ++sw.transformed;
}

// All result cases of one element: read and checked first, then written, so
// that an element found odd is left whole as it was.
void transform_element(int iel, int ntype, int nresmax, Sweep& sw) {
    int prevalt = -1;
    bool bad = false;
    const auto odd = [&](std::string_view name, int s) {
        odd_element(name, iel, s);
        sw.status = -1;
        sw.kept_some = true;
        bad = true;
    };
    const auto left = [&](LeftFor why) {
        sw.left.add(iel, why);
        sw.status = -1;
        sw.kept_some = true;
        bad = true;
    };
    std::vector<float> stress, points, out;
    std::vector<Matrix3> q, newmats;
    std::vector<std::vector<float>> new_points;
    std::vector<std::pair<std::array<int, 2>, std::vector<float>>> new_stresses;
    for (int i = 1; i <= nresmax && !bad; ++i) {
        const CaseInfo& c = sw.cases[static_cast<std::size_t>(i)];
        if (c.kind == CaseInfo::kNone) continue;
        bool reported = false;
        int st = stress_record(c, i, iel, stress, reported);
        if (reported) {
            sw.status = -1;  // this combination cannot be formed here
            continue;
        }
        if (st < 0) {
            odd("RVSTRESS", st);
            break;
        }
        if (st != 0) continue;  // no stresses of this element in this case
        if (stress.size() < 5) {
            odd("RVSTRESS", -1);
            break;
        }
        const int alt = iword(stress, 4), idef = iword(stress, 5);
        sw.lastdef = idef;
        bool empty = false;
        st = definition_codes(idef, sw, empty);
        if (st != 0) {
            odd("RDSTRESS", st);
            break;
        }
        if (empty || !tensor_definition(sw.codes)) {
            // Its values cannot be turned: the element stays as it was in
            // every case, the cases before this one included.
            left(LeftFor::kComponents);
            break;
        }
        if (alt != prevalt) {
            Points p;
            const std::array<int, 2> pref = {alt, iel};
            st = get("RDPOINTS", pref, points);
            if (st != 0 || !read_points(iel, alt, points, p)) {
                odd("RDPOINTS", st != 0 ? st : -1);
                break;
            }
            TRAXES(iel, sw.type, p, sw.o, sw.pa, sw.pb, q, newmats);
            std::vector<float> rec(points.begin(), points.begin() + 9 + p.grid_words);
            const int newmat = static_cast<int>(newmats.size());
            rec[0] = static_cast<float>(p.grid_words + 9 * newmat + 9);
            rec[1] = static_cast<float>(alt);  // numbered anew when written
            rec[4] = static_cast<float>(ntype);
            rec[7] = static_cast<float>(newmat);
            for (const Matrix3& m : newmats) rec.insert(rec.end(), m.begin(), m.end());
            new_points.push_back(std::move(rec));
            prevalt = alt;
        }
        // Every value belongs to a stress point of the point record: a
        // value more or less is a record the rotations cannot be matched to.
        const int np = static_cast<int>(q.size());
        const long long need = 5 + static_cast<long long>(np) * static_cast<long long>(sw.codes.size()) * (c.cplx ? 2 : 1);
        if (static_cast<long long>(stress.size()) != need) {
            left(LeftFor::kPoints);
            break;
        }
        TRTENS(np, sw.codes, c.cplx, q, std::span<const float>(stress).subspan(5), out);
        std::vector<float> rec = {static_cast<float>(out.size() + 5), static_cast<float>(i), static_cast<float>(iel),
                                  static_cast<float>(alt), static_cast<float>(sw.mydef)};
        rec.insert(rec.end(), out.begin(), out.end());
        new_stresses.push_back({std::array<int, 2>{i, iel}, std::move(rec)});
    }
    if (!bad) write_element(iel, new_points, new_stresses, sw);
}

// The one report of the elements of a superelement left as they were.
void report_left(const LeftElements& left) {
    if (left.count() == 0) return;
    MSGPUT("$$$$$$ ELEMENT(S) LEFT AS THEY WERE IN EVERY RESULTCASE:");
    MSGFIN(left.count());
    if (left.components > 0) {
        MSGPUT("$$$$$$ WITH STRESS COMPONENTS THAT ARE NOT ONE STRESS TENSOR,");
        MSGFIN(left.components);
    }
    if (left.points > 0) {
        MSGPUT("$$$$$$ WITH STRESS VALUES THAT DO NOT MATCH THEIR STRESS POINTS,");
        MSGFIN(left.points);
    }
    std::string named = left.count() > static_cast<int>(left.first.size()) ? "FIRST INTERNAL ELEMENTS:"
                                                                            : "INTERNAL ELEMENTS:";
    for (const int iel : left.first) named += " " + std::to_string(iel);
    MSGPUT(named);
    MSGUSE(2);
}

}  // namespace

int TRSTRS(int nresmax, int npoff, int type, std::span<const int> elements, bool with_set, const Point3& o,
           const Point3& pa, const Point3& pb, int& transformed) {
    transformed = 0;
    int nrec = 0, nref = 0, st = 0;
    std::array<int, 3> range{};
    GNRC73("RVSTRESS", nrec, range, nref, st);
    if (st < 0 || nrec == 0) return 0;
    MSGPUT("------ TRANSFORMATION -------------");
    MSGUSE(0);
    float clock = 0, cpu = 0, chan = 0;
    TIME73(clock, cpu, chan, 0);
    Sweep sw;
    sw.type = type;
    sw.next_alt = npoff + 1;
    sw.mydef = type == kCartesian ? kCartesianDefinition : kCurvedDefinition;
    sw.o = o;
    sw.pa = pa;
    sw.pb = pb;
    const int otherdef = type == kCartesian ? kCurvedDefinition : kCartesianDefinition;
    const auto give_up = [] {
        MSGPUT("RETURN FROM TRSTRS.");
        MSGUSE(0);
        return -1;
    };
    {
        const std::array<float, 9> def = type == kCartesian ? std::array<float, 9>{9, 96, 6, 1, 2, 3, 4, 5, 6}
                                                            : std::array<float, 9>{9, 97, 6, 24, 26, 3, 4, 25, 6};
        const std::array<int, 1> dref = {sw.mydef};
        // Put with the first element turned: a superelement where none is
        // turned keeps no definition of the command's.
        if (!there("RDSTRESS", dref)) sw.definition = {def.begin(), def.end()};
    }
    std::vector<int> all;
    if (!with_set) {
        int nel = 0;
        GNRC73("GELMNT1", nel, range, nref, st);
        const int top = st < 0 ? 0 : std::max(nel, range[0]);
        for (int k = 1; k <= top; ++k) all.push_back(k);
        elements = all;
    }
    st = scan_cases(nresmax, sw.cases);
    if (st == kCasesUnreadable) return give_up();
    if (st != 0) sw.status = -1;
    for (int iel : elements) {
        // The command cannot complete (no room for what it writes): what it
        // wrote goes back, and the elements after this one are not tried.
        if (file_changes_failed()) {
            sw.status = -1;
            break;
        }
        ElementCheck e;
        if (TRELEM(iel, e) != 0) continue;
        if (e.sequence == kStrangeNodeCount) {
            odd_element("GELMNT1", iel, kStrangeNodeCount);
            sw.status = -1;
            sw.kept_some = true;
            continue;
        }
        transform_element(iel, e.ntype, nresmax, sw);
    }
    report_left(sw.left);
    transformed = sw.transformed;
    if (!with_set && !sw.kept_some && sw.lastdef == otherdef) {
        int nw = 0, ierr = 0;
        const std::array<int, 1> dref = {otherdef};
        DREC73("RDSTRESS", nw, dref, 1, ierr);
        if (ierr < 0) {
            odd_element("RDSTRESS", 0, ierr);
            sw.status = -1;
        }
    }
    // A superelement where nothing was turned keeps no trace of the
    // transformation: no DATE record either.
    if (sw.transformed > 0) PUTDAT();
    TIME73(clock, cpu, chan, 1);
    MSGPUT("... STRESS TRANSFORMATION TIME.   ");
    MSGARE(5, cpu, "Pretty", 3);
    MSGARE(5, clock, "Pretty", 3);
    MSGUSE(0);
    if (sw.status != 0) {
        MSGPUT("RETURN FROM TRSTRS.");
        MSGUSE(0);
    }
    return sw.status;
}

namespace {

constexpr std::array<std::string_view, 6> kOptions = {"CARTESIAN", "CYLINDRICAL", "SPHERICAL",
                                                      "REFERENCE", "SELECT",      "END"};
constexpr std::array<std::string_view, 4> kAxes = {"X-AXIS", "Y-AXIS", "Z-AXIS", "VECTOR"};
constexpr std::array<std::string_view, 2> kReferences = {"GLOBAL-TOPLEVEL", "LOCAL-SUPERELEMENT"};
constexpr std::array<std::string_view, 2> kSelections = {"ELEMENT-SET", "SUPERELEMENT"};

// A direction from the axis menu: the number of parameters it read (1, or 4
// with VECTOR and its components), 0 after an abort.
int ask_direction(std::string_view prompt, int idef, Point3& dir) {
    int c = std::clamp(idef, 1, 4);
    NXTALT(c, std::clamp(idef, 1, 4), prompt, kAxes);
    if (TRMNAT()) return 0;
    if (c <= 3) {
        dir = {0, 0, 0};
        dir[static_cast<std::size_t>(c - 1)] = 1.0f;
        return 1;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        static constexpr std::array<std::string_view, 3> kComp = {"X-direction component", "Y-direction component",
                                                                  "Z-direction component"};
        NXTREA(dir[k], 0.0f, kComp[k]);
        if (TRMNAT()) return 0;
    }
    return 4;
}

bool ask_point(std::span<const std::string_view, 3> prompts, Point3& p) {
    for (std::size_t k = 0; k < 3; ++k) {
        NXTREA(p[k], 0.0f, prompts[k]);
        if (TRMNAT()) return false;
    }
    return true;
}

Point3 plus(const Point3& a, const Point3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// The direction of the axis through O, asked until it has a length (at O,
// as the transformation takes it: O + DIR - O, above the axes' tolerance);
// false on an abort.
bool ask_axis(std::string_view prompt, int idef, const Point3& o, Point3& dir) {
    for (;;) {
        const int n = ask_direction(prompt, idef, dir);
        if (n == 0) return false;
        const Point3 to = plus(o, dir);
        const float dx = to[0] - o[0], dy = to[1] - o[1], dz = to[2] - o[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > 1.0e-5f) return true;
        MSGPUT("LOCAL COORDINATE SYSTEM UNDEFINED.");
        MSGPUT("THE DIRECTION GIVEN HAS NO LENGTH.");
        MSGUSE(2);
        // Refused and asked again on a new line, as the cartesian axes are:
        // the defaults that gave it would give it again for ever.
        NEWTRY(n);
    }
}

// The outcome of a set lookup.
enum class SetLookup {
    kNone,         // no set bears the name
    kFound,        // an element set of the name; its members
    kNotElements,  // only a set of another kind (nodes) bears the name
};

// The element members of set I in the order of the data group's records:
// those of its element records (word 4 is 2) only, for a set may hold node
// records beside them (a mixed set), whose node 5 is no element 5. OTHERS
// counts the members of its records of other kinds.
void set_members(int i, std::vector<int>& members, int& others) {
    members.clear();
    others = 0;
    std::vector<float> rec(kMaxWords);
    if (SFIR73("GSETMEMB", 0) != 0) return;
    for (;;) {
        FixedText group(8, "GSETMEMB");
        int nw = 0, maxw = kMaxWords, rst = 0;
        GREC73(group, nw, rec, maxw, rst);
        if (rst != 0 && rst != rc::kMoreSameIdent && rst != rc::kLastSameIdent) break;
        if (nw < 4 || iword(rec, 2) != i) continue;
        int last = std::min(nw, kMaxWords);
        while (last >= 6 && iword(rec, last) == 0) --last;
        if (iword(rec, 4) != kElementSet) {
            others += std::max(last - 5, 0);
            continue;
        }
        for (int k = 6; k <= last; ++k) members.push_back(iword(rec, k));
    }
}

// TRSETS: the element set named NAME on the selected superelement and its
// members. A set of nodes is never taken for elements: node 5 is no
// element 5.
SetLookup find_set(const FixedText& name, std::vector<int>& members) {
    members.clear();
    int nrec = 0, nref = 0, st = 0;
    std::array<int, 3> range{};
    GNRC73("GSETMEMB", nrec, range, nref, st);
    if (st != 0 || nrec == 0 || range[0] < 1) return SetLookup::kNone;
    std::string want(name.trimmed());
    UPCASE(want);
    const std::string unpadded = want.substr(std::min(want.size(), want.find_first_not_of(' ')));
    bool other_kind = false;
    for (int i = 1; i <= range[0]; ++i) {
        FixedText setname(64);
        std::array<FixedText, 1> text{FixedText(64)};
        int nname = 0, nlin = 0, ierr = 0;
        const std::array<int, 1> iref = {i};
        GTXT73("TDSETNAM", iref, 1, setname, nname, 1, text, nlin, ierr);
        // A set without a name record is named by its number, given as it
        // is written (right-justified in 8 columns) or without its blanks.
        const bool named = ierr == 0 && nname > 0;
        std::string have = named ? std::string(setname.trimmed()) : std::to_string(i);
        UPCASE(have);
        if (have != (named ? want : unpadded)) continue;
        int others = 0;
        set_members(i, members, others);
        if (members.empty() && others > 0) {
            other_kind = true;
            continue;
        }
        MSGPUT("... SET  $$$$$$$$$$ LOCATED.");
        MSGFTX(want);
        MSGUSE(0);
        return SetLookup::kFound;
    }
    if (other_kind) {
        MSGPUT("... SET");
        MSGATX(2, want);
        MSGATX(1, "IS NOT A SET OF ELEMENTS (A SET OF NODES?): IT IS NOT USED.");
        MSGUSE(2);
        return SetLookup::kNotElements;
    }
    return SetLookup::kNone;
}

}  // namespace

int GSUPID(int r, std::string& name, int& index) {
    std::array<float, 8> rec{};
    int nw = 0, st = 0, type = 0;
    const std::array<int, 1> ref = {r};
    GRES73("HIERARCH", nw, ref, 1, rec, static_cast<int>(rec.size()), st);
    if ((st == 0 || st == rc::kLongerThanBuffer) && nw >= 4) {
        type = static_cast<int>(std::lround(rec[2]));
        index = static_cast<int>(std::lround(rec[3]));
    } else {
        const std::array<int, 1> one = {1};
        GRES73("IDENT", nw, one, 1, rec, static_cast<int>(rec.size()), st);
        if (st == rc::kLongerThanBuffer) st = 0;
        if (st == 0 && nw < 3) st = rc::kRecordEmpty;
        if (st != 0) {
            name.clear();
            index = 0;
            return st;
        }
        type = static_cast<int>(std::lround(rec[2]));
        index = 1;
    }
    if (type < 1) {
        name = "SEL";
        index = 0;
    } else {
        name = "T" + std::to_string(type);
    }
    return 0;
}

namespace {

// Superelement R identified from the top level's hierarchy and selected;
// false after a report when it cannot be.
bool select_superelement(int r) {
    std::string name;
    int index = 0, top = 0, ref = r, st = 0;
    CSEL73(top, st);
    if (st == 0) st = GSUPID(r, name, index);
    if (st == 0) CSEL73(ref, st);
    if (st == 0) return true;
    FixedText text(72);
    EMSG73(st, text);
    MSGPUT(text.trimmed());
    MSGPUT("SUPERELEMENT $$$$$$$$ IS PASSED OVER.");
    MSGFIN(r);
    MSGUSE(2);
    return false;
}

// Whether the selected superelement has results to transform, and its
// largest internal result case number (0 for surface loads without result
// cases, transformed when the VIMBRAL selection asks for S-LOAD).
bool has_results(int& nresmax) {
    int nrec = 0, nref = 0, st = 0;
    std::array<int, 3> range{};
    GNRC73("RDRESREF", nrec, range, nref, st);
    nresmax = 0;
    if (st >= 0 && nrec > 0) {
        MSGPUT("... FOUND $$$$$ RESULTCASE(S)");
        MSGFIN(nrec);
        MSGUSE(0);
        nresmax = std::max(nrec, range[0]);
        return true;
    }
    MSGPUT("... NO RESULTS FOUND.");
    MSGUSE(0);
    int slo = 0;
    RTYCHK("ELEMENT", "S-LOAD", slo);
    GNRC73("BEUSLO", nrec, range, nref, st);
    return slo != 0 && st == 0 && nrec > 0 && range[0] != 0;
}

// The points of the system in the axes of superelement R, through its
// transformation record (its own axes when it has none, with a note).
void to_superelement(int r, Point3& o, Point3& pa, Point3& pb) {
    std::vector<float> m;
    const std::array<int, 1> one = {1};
    if (get("RSUPTRAN", one, m) != 0 || m.size() < 18) {
        MSGPUT("NOTE: SUPERELEMENT $$$$$$$$ HAS NO TRANSFORMATION RECORD,");
        MSGFIN(r);
        MSGPUT("      ITS OWN AXES ARE TAKEN AS THE TOP LEVEL'S.");
        MSGUSE(1);
        return;
    }
    // (p, 1) times the 4 x 4 matrix of words 3 to 18 (MMPOPT), its first
    // three rows.
    const auto apply = [&](Point3& p) {
        const std::array<float, 4> p1{p[0], p[1], p[2], 1.0f};
        MMPOPT(std::span<const float>(m).subspan(2, 16), 4, 3, 4, p1, 4, 1, p, 3, 1);
    };
    apply(o);
    apply(pa);
    apply(pb);
}

// The superelements below the top level of the working file (none for a
// file without a hierarchy), the top level selected; TOP its reference.
std::vector<int> listed_superelements(int& top) {
    int st = 0;
    top = 0;
    CSEL73(top, st);
    std::vector<int> list(kMaxDataGroups * 50, 0);
    int n = 0;
    GESLST(1, list, n, st);
    list.resize(static_cast<std::size_t>(st == 0 ? n : 0));
    return list;
}

// The superelements a TRANSFORM can take (a file without a hierarchy: its
// one).
std::vector<int> file_superelements() {
    int top = 0;
    std::vector<int> list = listed_superelements(top);
    if (list.empty()) list = {std::max(top, 1)};
    return list;
}

// The kept selection's superelements that the working file has; each one
// it does not have (the selection was made on another working file) is
// named (severity 2), and ISTAT fails.
std::vector<int> selected_here(const TransformSettings& ts, int& istat) {
    const std::vector<int> here = file_superelements();
    std::vector<int> selected;
    for (const int r : ts.superelements) {
        if (std::find(here.begin(), here.end(), r) != here.end()) {
            selected.push_back(r);
            continue;
        }
        MSGPUT("SUPERELEMENT $$$$$$$$ OF THE SELECTION KEPT FROM AN EARLIER TRANSFORM");
        MSGFIN(r);
        MSGPUT("IS NOT IN THIS WORKING FILE: IT IS PASSED OVER.");
        MSGPUT("USE 'SELECT SUPERELEMENT' TO SELECT AMONG THE SUPERELEMENTS OF THIS FILE.");
        MSGUSE(2);
        istat = kCommandFailed;
    }
    return selected;
}

// The superelement loop of END.
void transform_superelements(TransformSettings& ts, bool set_mode, int& istat) {
    if (ts.superelements.empty()) ts.superelements = file_superelements();
    const std::vector<int> selected = selected_here(ts, istat);
    int transformed = 0, superelements_turned = 0;
    int islct = 0;
    // A set that no superelement with results holds transforms nothing:
    // that is a failed command, not a quiet success.
    bool set_sought = false, set_found = false;
    for (int r : selected) {
        MSGPUT("SUPERELEMENT LOOP TRMAIN ISLCT $$$$$$$$.");
        MSGFIN(++islct);
        MSGUSE(0);
        if (!select_superelement(r)) {
            istat = kCommandFailed;
            continue;
        }
        int nresmax = 0;
        if (!has_results(nresmax)) continue;
        std::vector<int> members;
        if (set_mode) {
            set_sought = true;
            const SetLookup found = find_set(ts.set_name, members);
            if (found == SetLookup::kNotElements) {
                set_found = true;  // said already
                istat = kCommandFailed;
                continue;
            }
            if (found == SetLookup::kNone) continue;
            set_found = true;
            if (members.empty()) {
                // Nothing to transform: nothing is written either.
                std::string shown(ts.set_name.trimmed());
                UPCASE(shown);
                MSGPUT("... SET");
                MSGATX(2, shown);
                MSGATX(1, "HAS NO MEMBERS: NOTHING IS TRANSFORMED.");
                MSGUSE(2);
                istat = kCommandFailed;
                continue;
            }
        }
        int nrec = 0, nref = 0, st = 0;
        std::array<int, 3> range{};
        GNRC73("RDPOINTS", nrec, range, nref, st);
        const int npoff = st < 0 ? 0 : range[0];
        Point3 o = ts.origin, pa = ts.axis_point, pb = ts.direction_point;
        if (ts.reference == -1) to_superelement(r, o, pa, pb);
        int turned = 0;
        st = TRSTRS(nresmax, npoff, ts.system, members, set_mode, o, pa, pb, turned);
        transformed += turned;
        if (turned > 0) ++superelements_turned;
        if (st != 0) {
            MSGPUT("RETURN TO TRMAIN STATUS $$$$$$$$.");
            MSGFIN(st);
            MSGUSE(0);
            istat = kCommandFailed;
        }
        // Stopped for want of room: the command goes back whole, the other
        // superelements are not tried.
        if (file_changes_failed()) {
            istat = kCommandFailed;
            break;
        }
        st = PSEL73(r);
        if (st < 0) {
            FixedText text(72);
            EMSG73(st, text);
            MSGPUT(text.trimmed());
            MSGUSE(2);
            istat = kCommandFailed;
        }
    }
    if (set_sought && !set_found) {
        MSGPUT("... SET  $$$$$$$$$$ NOT FOUND.");
        MSGFTX(ts.set_name.trimmed());
        MSGUSE(2);
        istat = kCommandFailed;
    }
    // What the command changed; unless it goes back whole (no room for
    // what it writes), when it changed nothing.
    if (transformed > 0 && !file_changes_failed()) {
        MSGPUT("$$$$$$$$ ELEMENT(S) TRANSFORMED IN $$$$$$ SUPERELEMENT(S).");
        MSGFIN(transformed);
        MSGFIN(superelements_turned);
        MSGUSE(0);
    }
    // Nothing turned, and nothing said why yet: the command did nothing of
    // what it was asked.
    if (transformed == 0 && istat == kCommandDone) {
        MSGPUT("NO ELEMENT WAS TRANSFORMED: THE SELECTED SUPERELEMENTS HOLD NO STRESSES");
        MSGPUT("THAT THE TRANSFORMATION TAKES.");
        MSGUSE(2);
        istat = kCommandFailed;
    }
}

}  // namespace

void TRMAIN(int data_read, int wfmode, int& istat) {
    istat = kCommandDone;
    if (data_read == 0 && wfmode == 0) {
        refuse_command(kNoInputData);
        istat = kCommandFailed;
        return;
    }
    if (wfmode == 2) {
        refuse_protected("       TRANSFORM command cannot be used.");
        istat = kCommandFailed;
        return;
    }
    TransformSettings& ts = commands_state().transform;
    int def = ts.system != kSystemNone ? ts.system : kCylindrical;
    int select_def = 1;
    bool set_mode = false;
    for (;;) {
        int choice = def;
        NXTALT(choice, def, "Option", kOptions);
        if (TRMNAT()) return;
        switch (choice) {
        case 1: {
            Point3 xdir{}, ydir{};
            for (;;) {
                const int nx = ask_direction("x'Axis direction", def, xdir);
                if (nx == 0) return;
                const int ny = ask_direction("y'Axis direction", def, ydir);
                if (ny == 0) return;
                Matrix3 t{};
                if (local_axes({0, 0, 0}, xdir, ydir, 1.0e-5f, t)) break;
                MSGPUT("LOCAL COORDINATE SYSTEM UNDEFINED.");
                MSGUSE(2);
                // Both answers are refused and asked again on a new line:
                // the defaults (`;`) that gave them would give them again
                // for ever, and a command input file gives no other.
                NEWTRY(nx + ny);
            }
            ts.system = kCartesian;
            ts.origin = {0, 0, 0};
            ts.axis_point = xdir;
            ts.direction_point = ydir;
            def = 4;
            break;
        }
        case 2: {
            static constexpr std::array<std::string_view, 3> kAt = {"X-coordinate", "Y-coordinate", "Z-coordinate"};
            Point3 o{}, dir{};
            if (!ask_point(kAt, o) || !ask_axis("Axial direction", def, o, dir)) return;
            ts.system = kCylindrical;
            ts.origin = o;
            ts.axis_point = plus(o, dir);
            ts.direction_point = {0, 0, 0};
            def = 4;
            break;
        }
        case 3: {
            static constexpr std::array<std::string_view, 3> kAt = {"Centrum X-coordinate", "Centrum Y-coordinate",
                                                                    "Centrum Z-coordinate"};
            Point3 o{}, dir{};
            if (!ask_point(kAt, o) || !ask_axis("Polar direction", def, o, dir)) return;
            ts.system = kSpherical;
            ts.origin = o;
            ts.direction_point = plus(o, dir);
            def = 4;
            break;
        }
        case 4: {
            const int rdef = ts.reference == -1 ? 1 : 2;
            int c = rdef;
            NXTALT(c, rdef, "Reference system", kReferences);
            if (TRMNAT()) return;
            ts.reference = c == 1 ? -1 : 0;
            def = 5;
            break;
        }
        case 5: {
            int c = select_def;
            NXTALT(c, select_def, "Select", kSelections);
            if (TRMNAT()) return;
            if (c == 1) {
                FixedText name(64);
                int nchar = 0;
                NXTTXT(name, nchar, ts.set_name.view(), "SELECTION-SET-NAME");
                if (TRMNAT()) return;
                ts.set_name = name.view();
                set_mode = true;
                def = 5;
                select_def = 2;
            } else {
                int top = 0;
                const std::vector<int> list = listed_superelements(top);
                KIFLST(-1, list, static_cast<int>(list.size()));
                std::vector<int> selected(std::max<std::size_t>(1, list.size()), 0);
                int nsel = 0;
                SELSUP(list, selected, nsel);
                if (TRMNAT() || nsel == 0) return;
                selected.resize(static_cast<std::size_t>(nsel));
                for (int& s : selected)
                    if (s == 0) s = std::max(top, 1);
                ts.superelements = selected;
                select_def = 1;
                def = ts.system != kSystemNone ? 6 : 1;
            }
            break;
        }
        default:
            if (ts.system == kSystemNone) {
                MSGPUT("New local coordinate system");
                MSGPUT("must be specified first.");
                MSGUSE(1);
                continue;
            }
            transform_superelements(ts, set_mode, istat);
            return;
        }
        PUTLOG();
    }
}

}  // namespace brx::commands
