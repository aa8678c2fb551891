// The hierarchy walks keep the records they have read by reference: a
// reference met a second time is a cycle (a superelement has one parent), so
// every walk ends after at most as many steps as there are records.
#include "resultdata/toolkit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/message.h"
#include "datastore/datastore.h"
#include "platform/recio.h"
#include "resultdata/internal/state.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"

namespace brx {

namespace {

// Words of a record that are kept. A HIERARCH record has 8 words before its references, so at most
// 992 subordinates can be read; a larger count is refused in read_hier.
constexpr int kRecordWords = 1000;

// The places in subs match the record's, zeros included, because HIEPAT returns positions in this
// list as the path.
struct HierRecord {
    int type = 0, index = 0, sel = 0, parent = 0;
    std::vector<int> subs;
};

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3). A NaN or a value outside the int
// range gives 0, as the comparison fails before the conversion.
int nint(float v) {
    const double d = v;
    return std::fabs(d) < 2147483647.0 ? static_cast<int>(std::lround(d)) : 0;
}

// The HIERARCH record of REF: 0, GRES73's status, or hier::kBadRecord.
[[nodiscard]] int read_record(std::string_view name, int ref, std::vector<float>& buf, int& nw) {
    buf.assign(kRecordWords, 0.0f);
    const std::array<int, 1> iref{ref};
    int ierr = 0;
    nw = 0;
    GRES73(name, nw, iref, 1, buf, kRecordWords, ierr);
    if (ierr == 7304) ierr = 0;  // longer than the buffer: its first words suffice
    // The callers index buf by nw, so the count must stay within the buffer even for a cut record.
    nw = std::clamp(nw, 0, kRecordWords);
    return ierr;
}

// On kBadRecord for the subordinate count, R already holds the type, index and parent; a caller
// that goes on must not take them as good.
[[nodiscard]] int read_hier(int ref, HierRecord& r) {
    std::vector<float> buf;
    int nw = 0;
    if (int st = read_record("HIERARCH", ref, buf, nw)) return st;
    if (nw < 8) return hier::kBadRecord;
    r.type = nint(buf[2]);
    r.index = nint(buf[3]);
    r.sel = nint(buf[4]);
    r.parent = nint(buf[6]);
    const int nsub = nint(buf[7]);
    // With nw = 10 there is room for two references after the 8 fixed words, so nsub = 3 is
    // refused before the loop could read past the record's words.
    if (nsub < 0 || nsub > nw - 8) return hier::kBadRecord;
    r.subs.clear();
    for (int i = 0; i < nsub; ++i) r.subs.push_back(nint(buf[static_cast<std::size_t>(8 + i)]));
    return 0;
}

// A status of GRES73 matches none of the texts below, so the message then has its first line only.
void walk_error(std::string_view routine, std::string_view what, int ref, int st) {
    MSGPUT("ERROR RETURN FROM " + std::string(routine) + ", IHA = $$$$$$$ ");
    MSGFIN(ref);
    if (st == hier::kCycle) MSGPUT("THE SUPERELEMENT HIERARCHY IS CYCLIC");
    if (st == hier::kTooDeep) MSGPUT("THE SUPERELEMENT HIERARCHY IS TOO DEEP");
    if (st == hier::kBadRecord) MSGPUT("THE HIERARCH RECORD IS DAMAGED");
    if (st == hier::kListFull) MSGPUT("MORE SUPERELEMENTS THAN THE LIST HOLDS");
    (void)what;
    MSGUSE(2);
}

void stack_error(std::string_view routine, int flag) {
    MSGPUT("ERROR RETURN FROM " + std::string(routine) + (routine == "IPUSH" ? ", ERROR FLAG= $$$$$" : ", ERROR FLAG= $$$$$ "));
    MSGFIN(flag);
    MSGUSE(2);
}

std::string i_field(long long v, int w) { return dhs_i(v, w); }
std::string mark_field(char c, int w) { return std::string(static_cast<std::size_t>(w - 1), ' ') + c; }

const std::string& separator() {
    static const std::string s = " " + std::string(75, '-');
    return s;
}

}  // namespace

void ISTKCL() { hierarchy_state().depth = 0; }

int IPUSH(int ival) {
    HierarchyState& s = hierarchy_state();
    // Depth 199 still takes a value, in the last element; depth 200 is full.
    if (s.depth < 0 || s.depth >= kStackSize) {
        const int flag = s.depth < 0 ? hier::kBrokenPushDepth : hier::kStackFull;
        stack_error("IPUSH", flag);
        return flag;
    }
    s.stack[static_cast<std::size_t>(s.depth++)] = ival;
    return 0;
}

int IPOP(int& ival) {
    HierarchyState& s = hierarchy_state();
    if (s.depth <= 0 || s.depth > kStackSize) {
        const int flag = s.depth <= 0 ? hier::kStackEmpty : hier::kBrokenPopDepth;
        stack_error("IPOP", flag);
        return flag;
    }
    ival = s.stack[static_cast<std::size_t>(--s.depth)];
    return 0;
}

bool ISTKEM() { return hierarchy_state().depth <= 0; }

// Walks depth first without recursion: i is the place (from 1) in cur's subordinates, and the
// levels above wait on the shared stack as pairs. If 1 has subordinates 2, 0, 3 and all are
// selected, the list becomes 1, 2, 3.
void GESLST(int iha, std::span<int> list, int& nlist, int& istat) {
    istat = 0;
    nlist = 0;
    int nrec = 0, nref = 0, ierr = 0;
    std::array<int, 3> irange{};
    GNRC73("HIERARCH", nrec, irange, nref, ierr);
    if (ierr != 0) return;
    // With at most one record there is nothing to walk: reference 1 is given without looking at
    // its selection indicator.
    if (nrec <= 1) {
        nlist = nrec;
        if (!list.empty()) list[0] = 1;
        return;
    }
    // Serves both as the cycle check and as the store of records, so that going back up to a
    // parent needs no second read.
    std::map<int, HierRecord> seen;
    int cur = iha;
    // Reports cur, so the callers set it to the offending child first. The stack is emptied
    // because it outlives this call.
    auto fail = [&](int st) {
        walk_error("GESLST", "", cur, st);
        nlist = 0;
        istat = st;
        ISTKCL();
    };
    // Read CUR (met for the first time) and list it when selected.
    auto enter = [&]() {
        HierRecord r;
        if (int st = read_hier(cur, r)) return st;
        if (r.sel == 1) {
            if (nlist >= static_cast<int>(list.size())) return hier::kListFull;
            list[static_cast<std::size_t>(nlist++)] = cur;
        }
        seen.emplace(cur, std::move(r));
        return 0;
    };
    // An empty stack is the sign that the walk is done, so values left by an earlier user must go
    // first.
    ISTKCL();
    if (int st = enter()) return fail(st);
    int i = 1;
    for (;;) {
        const HierRecord& r = seen.at(cur);
        if (i > static_cast<int>(r.subs.size())) {
            // The pairs come off in reverse: cur was pushed last. Then i moves past the child just
            // finished.
            if (ISTKEM()) return;
            // Pushed in pairs below: the stack holds both.
            (void)IPOP(cur);
            (void)IPOP(i);
            ++i;
            continue;
        }
        const int child = r.subs[static_cast<std::size_t>(i - 1)];
        if (child == 0) {
            ++i;
            continue;
        }
        if (seen.count(child)) {
            cur = child;
            return fail(hier::kCycle);
        }
        // Two values per level: at depth 198 (99 levels) one more pair just fills the 200 places,
        // at 200 the descent is refused.
        if (hierarchy_state().depth / 2 >= kMaxHierarchyDepth) {
            cur = child;
            return fail(hier::kTooDeep);
        }
        // The depth is checked above: both fit.
        (void)IPUSH(i);
        (void)IPUSH(cur);
        cur = child;
        if (int st = enter()) return fail(st);
        i = 1;
    }
}

// Climbs from IHREF to the top, noting each step, and turns the result round at the end. If 1
// lists 5, 8 and 8 lists 12, the path of 12 is 2, 1 as positions or 8, 12 as references.
void HIEPAT(int ihref, int iparent, int iopt, std::span<int> path, int& npath, int& istat) {
    npath = 0;
    istat = 0;
    if (ihref == 1) return;
    int b = ihref;
    int parent = iparent;
    // A status of GRES73 is handed back without a message; KIFLST shows it in the line of the
    // superelement.
    auto fail = [&](int st) {
        if (st == hier::kCycle || st == hier::kTooDeep || st == hier::kBadRecord) walk_error("HIEPAT", "", b, st);
        npath = 0;
        istat = st;
    };
    if (parent == 0) {
        HierRecord own;
        if (int st = read_hier(b, own)) return fail(st);
        parent = own.parent;
    }
    std::set<int> visited{b};
    for (;;) {
        HierRecord p;
        if (int st = read_hier(parent, p)) return fail(st);
        // The parent's own list must confirm the link. If b is not in it, the path ends here with
        // what was gathered and status 0.
        const int at = LOCINT(b, static_cast<int>(p.subs.size()), p.subs);
        if (at == 0) break;
        if (npath >= static_cast<int>(path.size()) || npath >= kMaxHierarchyDepth) return fail(hier::kTooDeep);
        path[static_cast<std::size_t>(npath++)] = iopt == 0 ? at : b;
        b = parent;
        // Reference 1 is the top, so its parent word is never followed.
        if (b == 1) break;
        if (!visited.insert(b).second) return fail(hier::kCycle);
        parent = p.parent;
    }
    std::reverse(path.begin(), path.begin() + npath);
}

void KIFLST(int iunit, std::span<const int> list, int nlist) {
    auto out = [&](const std::string& line) {
        if (iunit >= 1) {
            static_cast<void>(recio::write_line(iunit, line));  // a failed line stays with the unit for its close
        } else {
            MSGPUT(line);
            MSGUSE(0);
        }
    };
    if (iunit < 1) {
        MSGPUT(" ");
        MSGUSE(0);
    }
    out(separator());
    out("    SUPERELEMENT     ! FILE ! RETRACKING ROUTE OR");
    out("  KEY ! TYPE ! INDEX ! REF. ! DESCRIPTIVE TEXT    ");
    out(separator());
    auto line = [](int key, const std::string& type, const std::string& index, const std::string& ref,
                   std::string text) {
        // Pads a short text and cuts a long one to the 50 columns of the table.
        text.resize(50, ' ');
        return " " + i_field(key, 4) + " !" + type + " ! " + index + " !" + ref + " ! " + text;
    };
    auto retrack = [](int st) { return " RETRACK ERROR = " + i_field(st, 5); };
    if (nlist <= 0) {
        std::vector<float> buf;
        int nw = 0;
        const int st = read_record("IDENT", 1, buf, nw);
        const int type = st == 0 && nw >= 3 ? nint(buf[2]) : 0;
        const std::string tf = type >= 1 ? i_field(type, 5) : mark_field('?', 5);
        out(line(1, tf, mark_field('?', 5), mark_field('-', 5),
                 st == 0 ? std::string("INPUT FILE OR DIRECT ANALYSIS") : retrack(st)));
        out(separator());
        return;
    }
    // NLIST may be larger than the span, which must not be read beyond its end.
    const int n = std::min(nlist, static_cast<int>(list.size()));
    for (int i = 1; i <= n; ++i) {
        const int ref = list[static_cast<std::size_t>(i - 1)];
        HierRecord r;
        std::string text;
        const int st = read_hier(ref, r);
        if (st != 0) {
            text = retrack(st);
            // A damaged record may have set the type already; 0 makes the line show question
            // marks.
            r.type = 0;
        } else {
            std::array<int, kMaxHierarchyDepth> path{};
            int npath = 0, pst = 0;
            HIEPAT(ref, r.parent, 0, path, npath, pst);
            if (pst != 0) {
                text = retrack(pst);
            } else {
                // 16 positions of 3 columns take 48 of the 50; deeper levels are left out of the
                // line.
                for (int k = 0; k < std::min(npath, 16); ++k) text += i_field(path[static_cast<std::size_t>(k)], 3);
                // Reference 1 has an empty path, and the mark set below needs a first character.
                if (text.empty()) text = " ";
                int sel = ref, cst = 0;
                CSEL73(sel, cst);
                // The mark tells whether CSEL73 accepted the reference: + for status 0, otherwise
                // -.
                text[0] = cst == 0 ? '+' : '-';
                // Called with 0 after every trial, whether it succeeded or not, so that the listed
                // reference is not the last one asked for.
                int top = 0;
                CSEL73(top, cst);
                if (cst < 0) {
                    MSGPUT("CSEL73 : ISTAT = $$$$$$ ");
                    MSGFIN(cst);
                    MSGUSE(2);
                }
            }
        }
        const bool typed = r.type >= 1;
        out(line(i, typed ? i_field(r.type, 5) : mark_field('?', 5), typed ? i_field(r.index, 5) : mark_field('?', 5),
                 i_field(ref, 5), text));
        if (iunit >= 1 && i % 22 == 0) out(separator());
    }
    out(separator());
}

// Type 12 and reference 7 give R12H7. On any error the name stays blank.
void KIFRNM(int ihref, int itype, FixedText& name, int& istat) {
    name.blank();
    istat = 0;
    if (ihref < 1) {
        istat = hier::kBadReference;
        return;
    }
    if (itype < 1) {
        istat = hier::kBadType;
        return;
    }
    const std::string t = std::to_string(itype), h = std::to_string(ihref);
    const std::size_t room = name.width();
    if (ihref == 1) {
        const std::string s = "R" + t;
        if (s.size() > room) {
            istat = hier::kNameTooShort;
            return;
        }
        name.assign(s);
        return;
    }
    // The longer stem is tried first; with a width of 4, R12H7 does not fit and H7 is used.
    // Reference 1 has no such shorter form.
    for (const std::string& s : {"R" + t + "H" + h, "H" + h}) {
        if (s.size() <= room) {
            name.assign(s);
            return;
        }
    }
    istat = hier::kNameTooShort;
}

}  // namespace brx
