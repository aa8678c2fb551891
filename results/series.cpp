// CREATE SERIES: the results of one element result point or one node over
// the result cases of a domain (time steps, response frequencies, load
// parameters), sorted by the domain's attribute value, written as result
// series into a new interface file with the model records needed to read
// them.
//
// States of one command: superelement selected -> new file open as the
// output of the result data routines -> model records copied -> domain,
// type, element or node and component chosen, series written -> the file
// ended with IEND and closed. A command that created no series, or was
// broken off, drops the new file and leaves an old one of the name as it
// was; every other way out after the file was created ends it with IEND
// and closes it.
//
// What holds:
//  - each result case gives its value from its own values record, at the
//    position of the chosen component in its own definition and its own
//    real or complex layout; a position outside the record is never read;
//  - a result case without a values record for the element or node, or
//    without the component, is reported and gives no point; a series whose
//    points are not those of the domain's abscissa set gets an abscissa set
//    of its own, so that abscissae and ordinates always pair up;
//  - a series with complex and real points is complex, the real points with
//    an imaginary part 0.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <cstdio>

#include "base/files.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/kit.h"
#include "results/internal/oldres.h"
#include "results/internal/series.h"

namespace brx::results {

using oldres::Record;
using oldres::word;

int attribute_of(const Record& rec, int kind, float& value) {
    value = 0.0f;
    const int nattr = word(rec, 7);
    for (int a = 0; a < nattr; ++a) {
        const std::size_t at = 7 + 3 * static_cast<std::size_t>(a);
        if (at + 2 >= rec.size()) break;
        if (word(rec, static_cast<int>(at) + 1) == kind) {
            value = rec[at + 2];
            return word(rec, static_cast<int>(at) + 2);
        }
    }
    return 0;
}

std::vector<int> SRTRES(int kind) {
    struct Case {
        int number;
        float value;
    };
    std::vector<Case> found;
    const int n = oldres::reference_range("RDRESREF");
    for (int c = 1; c <= n; ++c) {
        Record rec;
        const std::array<int, 1> ref = {c};
        if (oldres::fetch("RDRESREF", ref, rec) != 0) continue;
        float v = 0;
        if (attribute_of(rec, kind, v) <= 0 || !std::isfinite(v)) continue;
        found.push_back({c, v});
    }
    if (found.empty()) return {};
    const auto [lo, hi] =
        std::minmax_element(found.begin(), found.end(), [](const Case& a, const Case& b) { return a.value < b.value; });
    const double vmin = lo->value, vmax = hi->value;
    std::vector<int> sorted;
    for (const Case& c : found) sorted.push_back(c.number);
    if (vmax > vmin) {
        // Values closer than a millionth of the range count as equal and
        // keep the order of their internal numbers.
        std::vector<int> keys;
        for (const Case& c : found)
            keys.push_back(static_cast<int>(std::llround((c.value - vmin) * 1000000.0 / (vmax - vmin)) + 1));
        if (sort_by_key("SRTRES", keys, sorted) != 0) return {};
    }
    return sorted;
}

NumberList& NumberList::operator=(NumberList&& other) noexcept {
    if (this != &other) {
        release();
        keys_ = std::exchange(other.keys_, 0);
        vals_ = std::exchange(other.vals_, 0);
        n_ = std::exchange(other.n_, 0);
        lowest_ = std::exchange(other.lowest_, 0);
    }
    return *this;
}

void NumberList::release() {
    for (int slot : {keys_, vals_})
        if (slot > 0) (void)RSCR73(slot);  // a slot of ours: the release cannot fail
    keys_ = vals_ = n_ = lowest_ = 0;
}

int NumberList::internal(int external) const {
    if (n_ == 0) return 0;
    int ipos = 0, ival = 0, iflag = 0;
    BFINDN(keys_, vals_, n_, bfind::kFirst, external, ipos, ival, iflag);
    return iflag == bfind::kOnly ? ival : 0;
}

NumberList EXTNUM(std::string_view name) {
    std::vector<int> ext, in;
    const int n = oldres::reference_range(name);
    for (int i = 1; i <= n; ++i) {
        Record rec;
        const std::array<int, 1> ref = {i};
        if (oldres::fetch(name, ref, rec) == 0 && rec.size() >= 2) {
            ext.push_back(word(rec, 2));
            in.push_back(i);
        }
    }
    NumberList list;
    if (ext.empty()) return list;
    if (!std::is_sorted(ext.begin(), ext.end())) {
        // The keys are counted from the lowest external number, so that
        // none is negative; a range beyond the keys' width is not sorted.
        const auto [lo, hi] = std::minmax_element(ext.begin(), ext.end());
        const std::int64_t low = *lo;
        if (static_cast<std::int64_t>(*hi) - low > std::numeric_limits<int>::max()) return list;
        for (int& e : ext) e = static_cast<int>(e - low);
        if (sort_by_key("EXTNUM", ext, in) != 0) return list;
        for (int& e : ext) e = static_cast<int>(e + low);
    }
    int st = 0;
    ASCR73("EXTNUM", "EXTERNAL NUMBERS", list.keys_, st);
    if (st == 0) ASCR73("EXTNUM", "INTERNAL NUMBERS", list.vals_, st);
    if (st != 0) {
        kiftool_error("EXTNUM", "ASCR73", st);
        return list;
    }
    if (!slot_write(list.keys_, 1, ext) || !slot_write(list.vals_, 1, in)) {
        unhandled("NCDW73", -1);
        list.release();
        return list;
    }
    list.n_ = static_cast<int>(ext.size());
    list.lowest_ = ext.front();
    return list;
}

namespace {

struct ResultType {
    std::string_view item, values, definition;
    bool element;
    int name_type;
};
constexpr std::array<ResultType, 6> kTypes = {{
    {"ELEMENT-STRESS", "RVSTRESS", "RDSTRESS", true, 4},
    {"ELEMENT-STRAIN", "RVSTRAIN", "RDSTRAIN", true, 5},
    {"ELEMENT-FORCE", "RVFORCES", "RDFORCES", true, 6},
    {"NODAL-DISPLACEMENT", "RVNODDIS", "RDNODRES", false, 1},
    {"NODAL-VELOCITY", "RVNODVEL", "RDNODRES", false, 2},
    {"NODAL-ACCELERATION", "RVNODACC", "RDNODRES", false, 3},
}};
constexpr std::array<std::string_view, 7> kTypeItems = {"ELEMENT-STRESS",
                                                        "ELEMENT-STRAIN",
                                                        "ELEMENT-FORCE",
                                                        "NODAL-DISPLACEMENT",
                                                        "NODAL-VELOCITY",
                                                        "NODAL-ACCELERATION",
                                                        "END"};
struct Domain {
    std::string_view item;
    int kind;
};
constexpr std::array<Domain, 3> kDomains = {{{"TIME-STEPS", 2}, {"RESPONSE-FREQUENCIES", 1}, {"LOAD-PARAMETERS", 4}}};
constexpr std::array<std::string_view, 4> kDomainItems = {"TIME-STEPS", "RESPONSE-FREQUENCIES", "LOAD-PARAMETERS",
                                                          "END"};

// At most this many words in one RVABSCIS or RVORDINA record.
constexpr std::size_t kSetRecordWords = 1024;

int put_out(std::string_view name, const Record& rec) {
    int maxnw = static_cast<int>(rec.size()), ierr = 0;
    PRES73(name, static_cast<int>(rec.size()), rec, maxnw, ierr);
    return ierr;
}

// The records of set NUMBER: head (number, index, FLAG), then VALUES in
// steps of STEP words that are never split between two records.
[[nodiscard]] bool write_set(std::string_view name, int number, int flag, const std::vector<float>& values, int step) {
    const std::size_t per = (kSetRecordWords - 4) / static_cast<std::size_t>(step) * static_cast<std::size_t>(step);
    int index = 0;
    for (std::size_t at = 0; at < values.size() || index == 0; at += per) {
        const std::size_t n = std::min(per, values.size() - at);
        Record r = {0.0f, static_cast<float>(number), static_cast<float>(++index), static_cast<float>(flag)};
        r.insert(r.end(), values.begin() + static_cast<std::ptrdiff_t>(at),
                 values.begin() + static_cast<std::ptrdiff_t>(at + n));
        r[0] = static_cast<float>(r.size());
        if (put_out(name, r) < 0) return false;
        if (at + n >= values.size()) break;
    }
    return true;
}

// What one series is taken from.
struct Target {
    const ResultType* type = nullptr;
    int elnod = 0;  // internal element or node number
    int point = 1;
    int code = 0;  // component code
};

// The value of the target in result case C: false (reported) when C has no
// values record for it, no definition or not the component, or the
// position lies outside the record.
bool case_value(const Target& t, int c, float& re, float& im, bool& complex_case) {
    const auto missing = [&](std::string_view why) {
        MSGPUT("RESULTCASE $$$$$$$ GIVES NO POINT: " + std::string(why));
        MSGFIN(c);
        MSGUSE(1);
        return false;
    };
    Record rc, vals, def;
    const std::array<int, 1> cref = {c};
    if (oldres::fetch("RDRESREF", cref, rc) != 0) return missing("NO RESULTCASE RECORD.");
    complex_case = word(rc, 6) != 0;
    const std::array<int, 2> vref = {c, t.elnod};
    if (oldres::fetch(t.type->values, vref, vals) != 0) return missing("NO VALUES RECORD.");
    const std::array<int, 1> dref = {word(vals, t.type->element ? 5 : 4)};
    if (oldres::fetch(t.type->definition, dref, def) != 0) return missing("NO RESULT DEFINITION.");
    const int ncomp = word(def, 3);
    int icomp = 0;
    for (int k = 1; k <= ncomp && 3 + k <= static_cast<int>(def.size()); ++k)
        if (word(def, 3 + k) == t.code) icomp = k;
    if (icomp == 0) return missing("NO SUCH COMPONENT.");
    const int ncx = complex_case ? 1 : 0;
    const std::int64_t k = static_cast<std::int64_t>(ncomp) * ((t.type->element ? t.point : 1) - 1) + icomp;
    const std::int64_t pos = (k - 1) * ncx + k + 5;
    if (t.point < 1 || pos + ncx > static_cast<std::int64_t>(vals.size())) return missing("NO SUCH POINT.");
    re = vals[static_cast<std::size_t>(pos - 1)];
    im = complex_case ? vals[static_cast<std::size_t>(pos)] : 0.0f;
    return true;
}

struct Counters {
    int series = 0, abscissa = 0, ordinate = 0;  // the highest numbers used
    int domain_set = 0;                          // the abscissa set of the domain's series
    bool pending = false;                        // the domain's abscissa set is still to be written
    float vmin = 0, vmax = 0;
};

// Abscissa values of CASES in domain KIND.
std::vector<float> abscissae(const std::vector<int>& cases, int kind) {
    std::vector<float> v;
    for (int c : cases) {
        Record rec;
        const std::array<int, 1> ref = {c};
        float x = 0;
        if (oldres::fetch("RDRESREF", ref, rec) == 0) (void)attribute_of(rec, kind, x);
        v.push_back(x);
    }
    return v;
}

// Writes one series of component NAME; false when a record cannot be written.
[[nodiscard]] bool write_series(const Target& t, const std::vector<int>& sorted, int kind, Counters& n,
                                std::string_view name) {
    ++n.ordinate;
    std::vector<int> used;
    std::vector<float> re, im;
    bool any_complex = false, nonzero = false;
    for (int c : sorted) {
        float r = 0, i = 0;
        bool cx = false;
        if (!case_value(t, c, r, i, cx)) continue;
        used.push_back(c);
        re.push_back(r);
        im.push_back(i);
        any_complex = any_complex || cx;
        nonzero = nonzero || r != 0.0f || i != 0.0f;
    }
    const std::string shown = std::string(name.substr(0, std::min<std::size_t>(9, name.size())));
    if (used.empty()) {
        MSGPUT("NO RESULTCASE GIVES A VALUE FOR ( $$$$$$$$$), NO SERIES CREATED.");
        MSGFTX(shown);
        MSGUSE(1);
        return true;
    }
    if (!nonzero) {
        MSGPUT("ALL VALUES FOR ( $$$$$$$$$) ARE = 0.0, NO SERIES CREATED.");
        MSGFTX(shown);
        MSGUSE(1);
        return true;
    }
    std::vector<float> ord;
    for (std::size_t k = 0; k < used.size(); ++k) {
        ord.push_back(re[k]);
        if (any_complex) ord.push_back(im[k]);
    }
    if (!write_set("RVORDINA", n.ordinate, any_complex ? 1 : 0, ord, any_complex ? 2 : 1)) return false;
    int iabs = n.domain_set;
    float vmin = n.vmin, vmax = n.vmax;
    const auto write_abscissae = [&](int number, const std::vector<int>& cases) {
        const std::vector<float> x = abscissae(cases, kind);
        vmin = *std::min_element(x.begin(), x.end());
        vmax = *std::max_element(x.begin(), x.end());
        return write_set("RVABSCIS", number, 0, x, 1);
    };
    if (used.size() != sorted.size()) {
        // Not every result case gave a point: the series has abscissae of its own.
        iabs = ++n.abscissa;
        if (!write_abscissae(iabs, used)) return false;
    } else if (n.pending) {
        if (!write_abscissae(iabs, used)) return false;
        n.pending = false;
        n.vmin = vmin;
        n.vmax = vmax;
    }
    ++n.series;
    const Record rec =
        oldres::record({static_cast<double>(n.series), 0, t.type->element ? 1.0 : 2.0, static_cast<double>(t.elnod),
                        t.type->element ? static_cast<double>(t.point) : -1.0, static_cast<double>(kind),
                        static_cast<double>(t.type->name_type), static_cast<double>(t.code), vmin, vmax,
                        static_cast<double>(used.size()), static_cast<double>(iabs), static_cast<double>(n.ordinate)});
    if (put_out("RDSERIES", rec) < 0) return false;
    MSGPUT("SERIES CREATED FOR ( $$$$$$$$$) WITH IDENT = $$$$$$.");
    MSGFTX(shown);
    MSGFIN(n.series);
    MSGUSE(0);
    return true;
}

enum class Outcome { Done, Aborted, Failed };

// The type, element or node, point and component dialogue of one domain.
Outcome SERSEL(const NumberList& elements, const NumberList& nodes, const std::vector<int>& sorted, int kind,
               Counters& n) {
    for (;;) {
        PUTLOG();
        CLRDEF();
        int ti = 0;
        NXTALT(ti, 0, "SELECT TYPE OF RESULTS", kTypeItems);
        if (TRMNAT()) return Outcome::Aborted;
        if (ti < 1 || ti > static_cast<int>(kTypes.size())) return Outcome::Done;
        const ResultType& type = kTypes[static_cast<std::size_t>(ti - 1)];
        if (oldres::record_count(type.values) == 0) {
            MSGPUT("NO SUCH RESULTS DATA FOUND.");
            MSGUSE(1);
            continue;
        }
        for (;;) {
            Target t;
            t.type = &type;
            static constexpr std::array<std::string_view, 1> kEnd = {"END"};
            CLRDEF();
            ALTINT();
            int ch = 0;
            NXTALT(ch, 0, type.element ? "SELECT ELEMENT NUMBER" : "SELECT NODE", kEnd);
            if (TRMNAT()) return Outcome::Aborted;
            if (ch != 0) break;
            const int external = ALTVAL();
            t.elnod = (type.element ? elements : nodes).internal(external);
            if (t.elnod == 0) {
                MSGPUT(type.element ? "ELEMENT DOES NOT EXIST" : "NODE DOES NOT EXIST");
                MSGUSE(1);
                NEWTRY(1);
                continue;
            }
            if (type.element) {
                CLRDEF();
                NXTINT(t.point, 0, "SELECT RESULT POINT NUMBER");
                if (TRMNAT()) return Outcome::Aborted;
            }
            // The components: those of the first sorted result case that has
            // values for the element or node.
            Record vals, def;
            bool have = false, complex_case = false;
            for (int c : sorted) {
                const std::array<int, 2> vref = {c, t.elnod};
                if (oldres::fetch(type.values, vref, vals) != 0) continue;
                const std::array<int, 1> dref = {word(vals, type.element ? 5 : 4)};
                if (oldres::fetch(type.definition, dref, def) == 0) {
                    Record ref;
                    const std::array<int, 1> cref = {c};
                    complex_case = oldres::fetch("RDRESREF", cref, ref) == 0 && word(ref, 6) != 0;
                    have = true;
                    break;
                }
            }
            const int ncomp = have ? std::clamp(word(def, 3), 0, static_cast<int>(def.size()) - 3) : 0;
            if (ncomp == 0) {
                MSGPUT("NO SUCH RESULTS DATA FOUND.");
                MSGUSE(1);
                continue;
            }
            // A point the element's results do not have is no point of the
            // model: asked again, rather than a series of nothing.
            const int points = (static_cast<int>(vals.size()) - 5) / (word(def, 3) * (complex_case ? 2 : 1));
            if (type.element && (t.point < 1 || t.point > points)) {
                MSGPUT("POINT $$$$$$ IS NOT IN THE MODEL: ELEMENT $$$$$$$$ HAS $$$$$$ RESULT POINT(S).");
                MSGFIN(t.point);
                MSGFIN(external);
                MSGFIN(std::max(points, 0));
                MSGUSE(1);
                NEWTRY(1);
                continue;
            }
            std::vector<int> codes(static_cast<std::size_t>(ncomp));
            for (int k = 0; k < ncomp; ++k) codes[static_cast<std::size_t>(k)] = word(def, 4 + k);
            std::vector<FixedText> names(static_cast<std::size_t>(ncomp), FixedText(20));
            int st = 0;
            CMPNAM(type.name_type, ncomp, codes, names, st);
            std::vector<FixedText> items = names;
            items.emplace_back(20, "END");
            int comp = 1;
            for (;;) {
                int chosen = comp;
                NXTALT(chosen, comp, "SELECT COMPONENT", items);
                if (TRMNAT()) return Outcome::Aborted;
                if (chosen < 1 || chosen > ncomp) break;
                t.code = codes[static_cast<std::size_t>(chosen - 1)];
                if (!write_series(t, sorted, kind, n, names[static_cast<std::size_t>(chosen - 1)].trimmed()))
                    return Outcome::Failed;
                comp = chosen < ncomp ? chosen + 1 : ncomp + 1;
            }
        }
    }
}

// Every record of data group NAME of the selected superelement, from the
// working file to the new file; false when one cannot be written.
[[nodiscard]] bool COPREC(std::string_view name) {
    int nrec = 0, nref = 0, ierr = 0;
    std::array<int, 3> range{};
    GNRC73(name, nrec, range, nref, ierr);
    if (ierr != 0 || nrec <= 0) return true;
    if (nref > 1 && PTAB73(name, std::span<const int>(range.data(), static_cast<std::size_t>(nref)), nref) < 0)
        return false;
    if (SFIR73(name, 0) != 0) return true;
    std::vector<float> rec(oldres::kBufferWords);
    FixedText idgr(8, name);
    for (;;) {
        int nw = 0, maxnw = oldres::kBufferWords, st = 0;
        GREC73(idgr, nw, rec, maxnw, st);
        if (st != 0 && st != rc::kMoreSameIdent && st != rc::kLastSameIdent) return st >= 0;
        int m = nw, e = 0;
        PRES73(name, nw, rec, m, e);
        if (e < 0) return false;
    }
}

}  // namespace

int ask_superelement(std::string_view empty_message) {
    int top = 0, st = 0;
    CSEL73(top, st);
    if (st < 0) return -1;
    std::vector<int> list(static_cast<std::size_t>(kMaxDataGroups) * 50, 0);
    int nlist = 0;
    GESLST(1, list, nlist, st);
    if (st != 0) nlist = 0;
    list.resize(static_cast<std::size_t>(nlist));
    KIFLST(-1, list, nlist);
    const int count = std::max(nlist, 1);
    for (;;) {
        int key = 1;
        NXTINT(key, 1, "SELECT SUPERELEMENT (GIVE KEY)");
        if (TRMNAT()) return -1;
        if (key < 1 || key > count) {
            MSGPUT("NO SUCH SUPERELEMENT KEY, PLEASE RESPECIFY.");
            MSGUSE(1);
            NEWTRY(1);
            continue;
        }
        int ref = list.empty() ? 0 : list[static_cast<std::size_t>(key - 1)];
        CSEL73(ref, st);
        if (st == -rc::kResultDataNotFound) {
            MSGPUT(empty_message);
            MSGUSE(1);
            NEWTRY(1);
            continue;
        }
        if (st < 0) return -1;
        return ref;
    }
}

int CRSERI(CommandLoopState& s) {
    const int ref = ask_superelement("SUPERELEMENT IS EMPTY, PLEASE RESPECIFY.");
    const auto finish = [](int status) {
        int one = 1, same = 1, ierr = 0, top = 0;
        SRES73(one, "KULMEX", same, "KULMEX", 0, ierr);
        CSEL73(top, ierr);
        return status;
    };
    if (ref < 0) return finish(TRMNAT() ? kCommandDone : kCommandFailed);
    PUTLOG();
    static constexpr std::array<std::string_view, 1> kDest = {"NEW-FILE"};
    int dest = 1;
    NXTALT(dest, 1, "DESTINATION FILE FOR SERIES DATA", kDest);
    if (TRMNAT()) return finish(kCommandDone);
    NewInterfaceFile file;
    if (!open_new_interface_file(s, file)) return finish(TRMNAT() ? kCommandDone : kCommandFailed);
    int cref = ref, st = 0;
    CSEL73(cref, st);

    Counters n;
    bool ok = COPREC("IDENT") && COPREC("DATE");
    if (ok) {
        PUTDAT();
        ok = COPREC("GNODE") && COPREC("GCOORD") && COPREC("GELMNT1");
    }
    const std::array<int, 2> one_one = {1, 1};
    ok = ok && PTAB73("RVABSCIS", one_one, 2) >= 0 && PTAB73("RVORDINA", one_one, 2) >= 0;
    const NumberList elements = EXTNUM("GELMNT1"), nodes = EXTNUM("GNODE");
    int def = 1;
    bool aborted = false;
    while (ok) {
        PUTLOG();
        n.domain_set = ++n.abscissa;
        n.pending = true;
        int chosen = def;
        NXTALT(chosen, def, "SELECT DOMAIN FOR RESULT SERIES", kDomainItems);
        if (TRMNAT()) {
            aborted = true;
            break;
        }
        if (chosen < 1 || chosen > static_cast<int>(kDomains.size())) break;
        const Domain& d = kDomains[static_cast<std::size_t>(chosen - 1)];
        const std::vector<int> sorted = SRTRES(d.kind);
        if (sorted.empty()) {
            MSGPUT("NO SUCH RESULTCASE DATA FOUND.");
            MSGUSE(1);
            def = chosen % static_cast<int>(kDomainItems.size()) + 1;
            continue;
        }
        MSGPUT("FOUND $$$$$ $$$$$$$$$$$$$$$$$$$$$$$$$");
        MSGFIN(static_cast<int>(sorted.size()));
        MSGFTX(d.item);
        MSGUSE(0);
        const Outcome o = SERSEL(elements, nodes, sorted, d.kind, n);
        if (o == Outcome::Failed) ok = false;
        if (o == Outcome::Aborted) aborted = true;
        if (o != Outcome::Done) break;
        def = static_cast<int>(kDomainItems.size());
    }
    // A command broken off, or one that created no series, leaves no file
    // (an old file of the name stays as it was): a file of the model alone
    // would pass for a series file.
    if (ok && (aborted || n.series == 0)) {
        if (file.direct)
            drop_new_interface_file(file);
        else
            (void)CLSDEL(file.unit);  // nothing of it is kept, whatever its close says
        return finish(no_file_written(aborted, "THE SERIES COMMAND WAS BROKEN OFF: NO SERIES FILE IS WRITTEN.",
                                      "NO SERIES CREATED: NO SERIES FILE IS WRITTEN."));
    }
    // A sequential file ends with its IEND record on every way out; a
    // direct-access file holds the series as its top level.
    int est = 0, ios = 0;
    if (file.direct) {
        // Under the superelement's own reference: 0 names no superelement
        // that a later open could find again for certain.
        est = PSEL73(std::max(cref, 1));
        const bool failed_before = dhs_error() < 0;
        MACL02(2);
        if (!failed_before && dhs_error() < 0) est = static_cast<int>(dhs_error());
    } else {
        // Put in place by its close only when it is whole; else dropped, and
        // an older file of the name stays as it was.
        static constexpr std::array<float, 4> kEnd = {1.0f, 0.0f, 0.0f, 0.0f};
        int maxw = 4;
        if (ok) PRES73("IEND", 4, kEnd, maxw, est);
        if (ok && est >= 0)
            CLSFIL(file.unit, ios);
        else
            (void)CLSDEL(file.unit);  // nothing of it is kept, whatever its close says
    }
    if (!ok || est < 0 || ios != 0) {
        MSGPUT("ERROR: THE SERIES FILE COULD NOT BE WRITTEN COMPLETELY: NO SERIES FILE IS WRITTEN.");
        if (ios != 0) MSGOPR(ios);
        MSGUSE(2);
        drop_new_interface_file(file);
        return finish(kCommandFailed);
    }
    return finish(kCommandDone);
}

bool open_new_interface_file(CommandLoopState& s, NewInterfaceFile& out) {
    static constexpr std::array<std::string_view, 3> kItems = {"KIN-DIRECT-ACCESS", "KIF-FORMATTED", "KIU-UNFORMATTED"};
    static constexpr std::array<int, 3> kTypesOut = {kKinDirectAccess, kKifFormatted, kKiuUnformatted};
    int chosen = 3;
    NXTALT(chosen, 3, "TYPE OF INTERFACE FILE", kItems);
    if (TRMNAT()) return false;
    const int type = kTypesOut[static_cast<std::size_t>(chosen - 1)];
    out.direct = type == kKinDirectAccess;
    FixedText ext(80), form(80);
    GETEXT(type, ext, form);
    FixedText pfx(260), name(260);
    int nchar = 0;
    NXTFIL(pfx, nchar, s.prefix.view(), "FILE PREFIX");
    if (TRMNAT()) return false;
    NXTFIL(name, nchar, "SERIES", "INTERFACE FILE NAME");
    if (TRMNAT()) return false;
    out.file = file_name_of(pfx.trimmed(), name.trimmed(), ext.trimmed());
    if (out.direct) {
        // The data store's output file 2; an old file of the name is kept
        // as .bak by the open, and put back should the command fail.
        out.unit = 2;
        out.replaced = ::access(out.file.c_str(), F_OK) == 0;
        FILIDN("PUT-MD-FILE-02", "RESULT-FILE+KIN", pfx.trimmed(), name.trimmed());
        FixedText answer(11, "NEW");
        OPEN73(2, pfx.trimmed(), name.trimmed(), ext.trimmed(), answer);
        if (!(answer == "EMPTY")) {
            MSGPUT("ERROR CREATING FILE, STATUS= $$$$$$$$$$$ ");
            MSGFTX(answer.trimmed());
            MSGUSE(2);
            return false;
        }
        int one = 1, two = 2, ierr = 0;
        SRES73(one, "KULMEX", two, "KULMEX", 0, ierr);
        if (ierr < 0) {
            MSGPUT("ERROR: THE NEW FILE CANNOT BE WRITTEN.");
            MSGUSE(2);
            drop_new_interface_file(out);
            return false;
        }
        return true;
    }
    out.unit = file_type_table().write_unit;
    const int unit = out.unit;
    int iostat = 0;
    OPNFIL(unit, pfx.trimmed(), name.trimmed(), ext.trimmed(), "NEW", form.trimmed(), iostat);
    if (iostat != 0) {
        MSGOPR(iostat);
        MSGPUT("FILE NAME =");
        MSGATX(1, out.file);
        MSGUSE(2);
        return false;
    }
    // The unit starts with a fresh entry in the result file table.
    int one = 1, gone = -unit, ierr = 0;
    SRES73(one, "KULMEX", gone, form.trimmed(), 0, ierr);
    int wr = unit;
    SRES73(one, "KULMEX", wr, form.trimmed(), 0, ierr);
    if (ierr >= 0 && type == kKiuUnformatted) {
        // An unformatted interface file states its record size first.
        set_output_record_size(kUnformattedRecordSize);
        static constexpr std::array<float, 4> kRecSize = {2.0f, 1024.0f, 0.0f, 0.0f};
        int maxw = 4;
        PRES73("IRECSIZE", 4, kRecSize, maxw, ierr);
    }
    if (ierr < 0) {
        MSGPUT("ERROR: THE NEW FILE CANNOT BE WRITTEN.");
        MSGUSE(2);
        int ios = 0;
        CLSFIL(unit, ios);
        return false;
    }
    return true;
}

void drop_new_interface_file(const NewInterfaceFile& f) {
    if (!f.direct) return;
    MACL02(2);
    if (::unlink(f.file.c_str()) == 0 && f.replaced) {
        const std::string bak = f.file + ".bak";
        if (::rename(bak.c_str(), f.file.c_str()) == 0) {
            MSGPUT("THE PREVIOUS FILE IS KEPT UNDER ITS NAME:");
            MSGATX(1, f.file);
            MSGUSE(0);
        }
    }
}

}  // namespace brx::results
