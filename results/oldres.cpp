// READ of a results file of the older layout: the driver (TRANSL), its
// prompts (TRNPRM), the hierarchy (RESF00), the superelement head (RESF01),
// the per-superelement dispatch (SUPCON), the skip routines (RESIDU, RESRDU)
// and the input and load interface files beside the results file (FEMREA);
// with the group reader and the record helpers the translators share.
//
// States of one READ:
//   file open on the read unit (KIFOPR) -> settings asked (TRNPRM)
//   -> working file marked (mark_superelements) -> hierarchy built and saved
//   -> superelements selected -> each selected one translated and saved
//   under its reference, the others read past without a word written
//   -> file closed, what was saved kept.
// A failure at any step after the mark reports itself, closes the file and
// goes back to the mark: the working file holds what it held before.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "base/files.h"
#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/oldres.h"
#include "results/internal/state.h"

namespace brx::results::oldres {

// ---- Failures and the group reader -----------------------------------------------------

void fail(int group, std::string_view routine, std::string_view what, std::string_view more) {
    MSGPUT(" ");
    MSGUSE(0);
    MSGPUT("ERROR: OLD RESULTS FILE CANNOT BE TRANSLATED.");
    MSGPUT("       DATA GROUP $$$, ROUTINE $$$$$$:");
    MSGFIN(group == 100 ? 0 : group);
    MSGFTX(routine);
    MSGPUT("       " + std::string(what));
    if (!more.empty()) MSGPUT("       " + std::string(more));
    MSGPUT("       THE WORKING FILE IS KEPT AS IT WAS BEFORE THE READ.");
    MSGUSE(2);
    throw Failed{};
}

Group::Group(int stream, int number, Kind kind, std::string_view routine)
    : stream_(stream), number_(number), kind_(kind), routine_(routine) {
    const bool ints = kind == Kind::Integer;
    int st = ints ? BEGIG(stream) : BEGRG(stream);
    if (st != 0) bad("THE GROUP CANNOT BE BEGUN.");
    int grp = number, len = 0;
    if (ints)
        GETIGL(stream, grp, len, st);
    else
        GETRGL(stream, grp, len, st);
    // The head gives the number and the length before the first words of
    // the group are read with it: a failure after that is one of the words.
    const bool head_read = len >= 2 && grp == number;
    if (st == kGroupEndOfFile && !head_read) bad("THE FILE ENDS BEFORE THIS DATA GROUP.");
    if (st == kGroupBadHead && grp != number && len >= 2) bad("ANOTHER DATA GROUP STANDS IN ITS PLACE.");
    if ((st == 0 || (st != kGroupBadHead && head_read)) && len > results_state().old_file_words)
        bad("ITS LENGTH GOES BEYOND THE END OF THE FILE.");
    if (st == kGroupEndOfFile) bad("THE FILE ENDS WITHIN THE GROUP.");
    if (st != kGroupBadHead && head_read && st != 0) bad("ITS VALUES CANNOT BE READ.");
    if (st != 0) bad("ITS HEAD CANNOT BE READ.");
    length_ = len;
}

void Group::refill() {
    const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(length_) - 2 - fetched_, kBufferWords);
    int st = 0;
    if (kind_ == Kind::Integer) {
        ints_.resize(static_cast<std::size_t>(n));
        GETIG(stream_, ints_, static_cast<int>(n), st);
    } else {
        reals_.resize(static_cast<std::size_t>(n));
        GETRG(stream_, reals_, static_cast<int>(n), st);
    }
    if (st == kGroupEndOfFile) bad("THE FILE ENDS WITHIN THE GROUP.");
    if (st != 0) bad("ITS VALUES CANNOT BE READ.");
    fetched_ += n;
    pos_ = 0;
}

void Group::need(std::int64_t n, std::string_view what) const {
    if (n < 0 || n > left()) {
        fail(number_, routine_,
             std::string(what) + " GOES BEYOND THE GROUP (" + std::to_string(n) + " WORDS, " +
                 std::to_string(std::max<std::int64_t>(left(), 0)) + " LEFT).");
    }
}

std::int32_t Group::integer() {
    need(1, "A VALUE");
    if (taken_ == fetched_) refill();
    ++taken_;
    return kind_ == Kind::Integer ? ints_[pos_++] : static_cast<std::int32_t>(std::lround(reals_[pos_++]));
}

float Group::real() {
    need(1, "A VALUE");
    if (taken_ == fetched_) refill();
    ++taken_;
    const float v = kind_ == Kind::Real ? reals_[pos_++] : static_cast<float>(ints_[pos_++]);
    // A NaN or an infinity is no value of a results file, as in every
    // interface file: refused, not stored in the working file.
    if (!std::isfinite(v)) bad("A VALUE IS NOT A NUMBER (NaN OR AN INFINITY).");
    return v;
}

int Group::whole() {
    if (kind_ == Kind::Integer) return integer();
    const float v = real();
    if (!std::isfinite(v) || std::fabs(static_cast<double>(v)) > 2.0e9) bad("A COUNT OR NUMBER IS NOT A WHOLE NUMBER.");
    return static_cast<int>(std::lround(v));
}

int Group::whole_in(std::int64_t lo, std::int64_t hi, std::string_view what) {
    const int v = whole();
    if (v < lo || v > hi) bad(std::string(what) + " " + std::to_string(v) + " IS OUT OF RANGE.");
    return v;
}

void Group::reals(std::span<float> out) {
    need(static_cast<std::int64_t>(out.size()), "A LIST OF VALUES");
    for (float& v : out) v = real();
}

void Group::skip(std::int64_t n) {
    need(n, "A RUN OF WORDS");
    for (std::int64_t k = 0; k < n; ++k) {
        if (taken_ == fetched_) refill();
        ++taken_;
        ++pos_;
    }
}

void Group::end() {
    if (left() != 0) bad("ITS WORDS DO NOT AGREE WITH ITS COUNTS (" + std::to_string(left()) + " WORDS LEFT).");
    const int st = kind_ == Kind::Integer ? ENDIG(stream_) : ENDRG(stream_);
    if (st != 0) bad("THE GROUP CANNOT BE ENDED.");
}

// ---- Records ----------------------------------------------------------------------------

Record record(std::initializer_list<double> words) {
    Record r;
    r.reserve(words.size() + 1);
    r.push_back(static_cast<float>(words.size() + 1));
    for (double w : words) r.push_back(static_cast<float>(w));
    return r;
}

int word(const Record& rec, int k) {
    if (k < 1 || static_cast<std::size_t>(k) > rec.size()) return 0;
    const float v = rec[static_cast<std::size_t>(k - 1)];
    return std::isfinite(v) && std::fabs(v) < 2.0e9f ? static_cast<int>(std::lround(v)) : 0;
}

int put(std::string_view name, const Record& rec, int group, std::string_view routine) {
    int maxnw = static_cast<int>(rec.size()), ierr = 0;
    PRES73(name, static_cast<int>(rec.size()), rec, maxnw, ierr);
    if (ierr != 0 && ierr != rc::kOutsideTable && ierr != rc::kAlreadyEstablished) {
        FixedText text(72);
        EMSG73(ierr, text);
        fail(group, routine, "WRITING " + std::string(name) + ": " + std::string(text.trimmed()));
    }
    return ierr;
}

void store(std::string_view name, const Record& rec, int group, std::string_view routine) {
    if (put(name, rec, group, routine) == rc::kAlreadyEstablished)
        fail(group, routine, "RECORD " + std::string(name) + " " + std::to_string(word(rec, 2)) + " IS THERE ALREADY.");
}

void replace(std::string_view name, std::span<const int> refs, const Record& rec, int group, std::string_view routine) {
    int maxnw = static_cast<int>(rec.size()), ierr = 0;
    PREM73(name, static_cast<int>(rec.size()), refs, static_cast<int>(refs.size()), 1, rec, maxnw, ierr);
    // 7305: the reference lies outside the table, and nothing was written.
    if (ierr != 0) {
        FixedText text(72);
        EMSG73(ierr, text);
        fail(group, routine, "REWRITING " + std::string(name) + ": " + std::string(text.trimmed()));
    }
}

int fetch(std::string_view name, std::span<const int> refs, Record& rec) {
    rec.assign(kBufferWords, 0.0f);
    int nw = 0, ierr = 0;
    GRES73(name, nw, refs, static_cast<int>(refs.size()), rec, kBufferWords, ierr);
    rec.resize(ierr == 0 ? static_cast<std::size_t>(std::clamp(nw, 0, kBufferWords)) : 0);
    return ierr;
}

int record_count(std::string_view name) {
    int nrec = 0, nref = 0, ierr = 0;
    std::array<int, 3> range{};
    GNRC73(name, nrec, range, nref, ierr);
    return ierr == 0 ? nrec : 0;
}

int reference_range(std::string_view name, int position) {
    int nrec = 0, nref = 0, ierr = 0;
    std::array<int, 3> range{};
    GNRC73(name, nrec, range, nref, ierr);
    if (ierr != 0 || position < 1 || position > 3) return 0;
    return range[static_cast<std::size_t>(position - 1)];
}

void table(std::string_view name, std::span<const int> ext, int group, std::string_view routine) {
    const int st = PTAB73(name, ext, static_cast<int>(ext.size()));
    if (st < 0) fail(group, routine, "NO POINTER TABLE FOR " + std::string(name) + ".");
}

void group_note(int group, std::string_view what) {
    MSGPUT("DATA GROUP $$ " + std::string(what));
    MSGFIN(group);
    MSGUSE(0);
}

namespace {

void note(std::string_view line, int sev) {
    MSGPUT(line);
    MSGUSE(sev);
}

// ---- Settings (TRNPRM) -----------------------------------------------------------------

// False on an abort.
[[nodiscard]] bool TRNPRM() {
    ResultsState& st = results_state();
    FixedText prefix(260), def(260);
    GETPFX(def);
    int nchar = 0;
    NXTFIL(prefix, nchar, def.trimmed(), "KARVO INPUT AND LOAD INTERFACE FILE PREFIX");
    if (TRMNAT()) return false;
    st.fem_prefix = prefix.view();
    static constexpr std::array<std::string_view, 2> kForms = {"FORMATTED", "UNFORMATTED"};
    int chosen = 1;
    NXTALT(chosen, 1, "FORMAT OF KARVO INPUT INTERFACE FILE", kForms);
    if (TRMNAT()) return false;
    if (chosen == 1 || chosen == 2) st.input_form = kForms[static_cast<std::size_t>(chosen - 1)];
    chosen = 2;
    NXTALT(chosen, 2, "FORMAT OF KARVO LOAD INTERFACE FILE", kForms);
    if (TRMNAT()) return false;
    if (chosen == 1 || chosen == 2) st.load_form = kForms[static_cast<std::size_t>(chosen - 1)];
    return true;
}

// ---- The hierarchy (RESF00) ------------------------------------------------------------

// One superelement of the hierarchy as it is built: its HIERARCH words.
struct HierNode {
    int ref = 0;
    int level = 1;
    int parent = 0;
    std::vector<int> path;
    std::vector<int> subs;
};

// A superelement has at most this many below it, and a hierarchy at most
// this many superelements (those the translation creates included).
constexpr int kMaxPosition = 999;
constexpr std::size_t kMaxSuperelements = 20000;

// One entry of group 0: a lowest-level superelement and its path of child
// positions from the top down to it.
struct PathEntry {
    int ref;
    std::vector<int> path;
};

bool starts_with(const std::vector<int>& path, const std::vector<int>& prefix) {
    return path.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// The paths of a file of several levels must make one tree below the top:
// every listed superelement has a path (the top is no listed one), no
// reference is the top's, and none stands on the way to another (a listed
// superelement is of the lowest level). Refused with G's report otherwise.
void check_paths(const std::vector<PathEntry>& entries, const Group& g) {
    std::map<std::vector<int>, int> by_path;
    for (const PathEntry& e : entries) {
        if (e.path.empty())
            g.bad("SUPERELEMENT " + std::to_string(e.ref) + " HAS NO PATH IN A FILE OF SEVERAL LEVELS.");
        if (e.ref == 1) g.bad("REFERENCE 1 IS GIVEN TO A SUPERELEMENT BELOW THE TOP.");
        if (!by_path.emplace(e.path, e.ref).second) g.bad("TWO SUPERELEMENTS HAVE THE SAME PATH.");
    }
    // In path order a path that begins another stands right before the
    // first of those it begins.
    for (auto it = by_path.begin(); it != by_path.end(); ++it) {
        const auto next = std::next(it);
        if (next != by_path.end() && starts_with(next->first, it->first))
            g.bad("THE PATH OF SUPERELEMENT " + std::to_string(next->second) + " RUNS THROUGH SUPERELEMENT " +
                  std::to_string(it->second) + ".");
    }
}

// The hierarchy of a file of DEPTH levels: the top (reference 1) and the
// superelements listed, with the superelements of the levels between made
// from the prefixes of the paths. A position below a superelement that no
// path goes through stays empty (0).
// The paths are checked (check_paths).
std::map<int, HierNode> build_tree(const std::vector<PathEntry>& entries, int depth, const Group& g) {
    std::map<int, HierNode> nodes;
    std::map<std::vector<int>, int> by_path;
    for (const PathEntry& e : entries) {
        nodes[e.ref] = HierNode{e.ref, 1, 0, e.path, {}};
        by_path.emplace(e.path, e.ref);
    }
    nodes[1] = HierNode{1, depth, 0, {}, {}};
    by_path.emplace(std::vector<int>{}, 1);
    // Every superelement made has a reference above the one it is made
    // below: the walk in reference order meets it after its parent.
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        HierNode& cur = it->second;
        std::set<int> positions;
        for (const PathEntry& e : entries)
            if (starts_with(e.path, cur.path)) positions.insert(e.path[cur.path.size()]);
        if (positions.empty()) continue;
        cur.subs.assign(static_cast<std::size_t>(*positions.rbegin()), 0);
        for (const int pos : positions) {
            std::vector<int> child = cur.path;
            child.push_back(pos);
            int ref = 0;
            if (const auto found = by_path.find(child); found != by_path.end()) {
                ref = found->second;
            } else {
                if (nodes.size() >= kMaxSuperelements) g.bad("THE HIERARCHY HAS TOO MANY SUPERELEMENTS.");
                ref = cur.ref + pos;
                while (nodes.count(ref)) ++ref;
                nodes[ref] = HierNode{ref, cur.level - 1, 0, child, {}};
                by_path.emplace(child, ref);
            }
            nodes[ref].parent = cur.ref;
            cur.subs[static_cast<std::size_t>(pos - 1)] = ref;
        }
    }
    return nodes;
}

void working_file_both();

// A working file whose hierarchy another READ made (its top level saved as a
// superelement of its own, where a READ of an old results file keeps its
// hierarchy under reference 0) takes no file of several superelements: they
// would be saved under the references of its superelements, and the two
// hierarchies mixed. Refused before anything is written (G's report).
void refuse_beside_other_hierarchy(const Group& g) {
    int ref = 0, st = 0;
    CSEL73(ref, st);  // the top level (an empty file has none)
    const int held = st == 0 && ref != 0 ? record_count("HIERARCH") : 0;
    working_file_both();  // no superelement selected, as before the look
    if (held > 1)
        g.bad("THE WORKING FILE HOLDS A HIERARCHY OF " + std::to_string(held) + " SUPERELEMENTS ALREADY,",
              "READ FROM AN INTERFACE FILE: OPEN A NEW WORKING FILE FOR THIS ONE.");
}

// The references and paths of group 0, then the HIERARCH records, written
// once the whole hierarchy is known.
void RESF00(int stream) {
    constexpr int kGroup = 100;
    Group g(stream, kGroup, Group::Kind::Integer, "RESF00");
    g.skip(2);
    std::vector<PathEntry> entries;
    std::set<int> refs;
    std::size_t depth = 1;
    while (g.left() > 0) {
        g.need(3, "A SUPERELEMENT ENTRY");
        g.skip(1);
        const int ref = g.whole_in(1, 1000000, "HIERARCHY REFERENCE");
        const int n = g.whole_in(0, kMaxHierarchyDepth - 1, "PATH LENGTH");
        g.need(n, "THE PATH");
        PathEntry e{ref, {}};
        for (int k = 0; k < n; ++k) e.path.push_back(g.whole_in(1, kMaxPosition, "PATH POSITION"));
        if (!refs.insert(ref).second) g.bad("HIERARCHY REFERENCE " + std::to_string(ref) + " IS GIVEN TWICE.");
        depth = std::max(depth, e.path.size() + 1);
        entries.push_back(std::move(e));
    }
    if (entries.empty()) g.bad("NO SUPERELEMENT IS LISTED.");
    if (depth > 1) check_paths(entries, g);
    if (entries.size() > 1 || depth > 1) refuse_beside_other_hierarchy(g);

    const std::array<int, 1> open = {0};
    table("HIERARCH", open, kGroup, "RESF00");
    int largest = 0;
    const auto write = [&](const HierNode& n, int type, int index) {
        Record r = record({static_cast<double>(n.ref), static_cast<double>(type), static_cast<double>(index),
                           static_cast<double>(n.level), 0, static_cast<double>(n.parent),
                           static_cast<double>(n.subs.size())});
        for (int s : n.subs) r.push_back(static_cast<float>(s));
        r[0] = static_cast<float>(r.size());
        store("HIERARCH", r, kGroup, "RESF00");
        largest = std::max(largest, n.ref);
    };

    if (depth == 1 && entries.size() > 1) {
        // Fictitious top: every listed superelement one reference up, below it.
        HierNode top{1, 2, 0, {}, {}};
        for (const PathEntry& e : entries) {
            write(HierNode{e.ref + 1, 1, 1, {}, {}}, 0, 1);
            top.subs.push_back(e.ref + 1);
        }
        write(top, 0, 0);
        MSGPUT(" ");
        MSGPUT("NOTE: FICTITIOUS HIERARCHY CREATED");
        MSGUSE(0);
    } else if (depth == 1) {
        // One superelement, no hierarchy above it.
        write(HierNode{entries.front().ref, 1, 0, {}, {}}, 0, 1);
    } else {
        for (const auto& [ref, node] : build_tree(entries, static_cast<int>(depth), g)) write(node, 0, 1);
    }
    if (PTCL73("HIERARCH") < 0) fail(kGroup, "RESF00", "THE HIERARCHY TABLE CANNOT BE COMPLETED.");
    const std::array<int, 1> hsize = {largest};
    table("HSUPTRAN", hsize, kGroup, "RESF00");
    g.end();
    MSGPUT("DATA GROUP $$$ IS TRANSLATED.");
    MSGFIN(kGroup);
    MSGUSE(0);
}

// ---- Superelement head (RESF01) ----------------------------------------------------------

// Reads data group 1; fills the presence table. WRITE: the type and index go
// into HIERARCH and IDENT is written (a skipped superelement writes nothing).
// Returns the end code.
int RESF01(int stream, Superelement& se, bool write) {
    constexpr int kGroup = 1;
    se.present.fill(0);
    Group g(stream, kGroup, Group::Kind::Integer, "RESF01");
    g.skip(1);
    const int m = g.whole_in(0, g.left(), "COUNT");
    g.skip(m);
    int t = g.whole();
    if (write) {
        MSGPUT(" ");
        if (t < 1) {
            MSGUSE(0);
            const int replacement = ++results_state().replacement_type;
            MSGPUT("WARNING: ERROR ON OLD RESULTS FILE:");
            MSGPUT("         ILLEGAL SUPERELEMENT TYPE DETECTED.");
            MSGPUT("         TYPE NO. FOUND       : $$$$$$$");
            MSGFIN(t);
            MSGPUT("         TYPE NO. IS RESET TO : $$$$$$$");
            MSGFIN(replacement);
            MSGPUT(" ");
            MSGUSE(1);
            t = replacement;
        } else {
            MSGPUT("SUPERELEMENT TYPE $$$$$$$ WAS FOUND ON OLD RESULTS FILE.");
            MSGFIN(t);
            MSGUSE(0);
        }
    }
    g.need(3, "THE END CODE");
    g.skip(1);
    const int code = g.whole();
    g.skip(1);
    // The end of the file: nothing further is read from the group.
    if (code == 99) return code;
    se.type = t;
    if (write) {
        int index = 1;
        for (const auto& [ref, ti] : se.edits->type_index)
            if (ref != se.iref && ti.first == t) index = std::max(index, ti.second + 1);
        MSGPUT("SUPERELEMENT IS GIVEN INDEX NO: $$$$$$$");
        MSGFIN(index);
        MSGPUT(" ");
        MSGUSE(0);
        se.edits->type_index[se.iref] = {t, index};
        store("IDENT", record({1, static_cast<double>(t), 0}), kGroup, "RESF01");
    }
    g.skip(1);
    const std::int64_t pairs_words = g.length() - m - 9;
    if (pairs_words < 0 || pairs_words % 2 != 0) g.bad("THE LIST OF DATA GROUPS IS NOT A LIST OF PAIRS.");
    int pairs = 0;
    while (g.left() > 0) {
        const int grp = g.whole();
        g.skip(1);
        ++pairs;
        if (grp >= 2 && grp <= 36) se.present[static_cast<std::size_t>(grp)] = grp;
    }
    se.present[1] = pairs;
    g.end();
    if (write) group_note(kGroup, "IS TRANSLATED.");
    return code;
}

// ---- Input and load interface files (FEMREA) --------------------------------------------

void working_file_both() {
    int one = 1, same = 1, ierr = 0;
    SRES73(one, "KULMEX", same, "KULMEX", 0, ierr);
    if (ierr < 0) fail(1, "FEMREA", "THE WORKING FILE CANNOT BE MADE THE RESULT FILE AGAIN.");
}

// Copies the file open on UNIT in FORM into the working file: true when read.
// IDENT 1 of the working file gives way to the file's own; IDENT holds the
// working file's record as it was (empty when it had none), for a copy that
// fails to put back.
[[nodiscard]] bool copy_interface_file(int unit, std::string_view form, int& status, Record& ident) {
    int nw = 0, ierr = 0;
    const std::array<int, 1> one_ref = {1};
    // IDENT's table completed first: its record can then be deleted, and
    // put back should the copy fail.
    if (const int st = PTCL73("IDENT"); st < 0) {
        status = st;
        return false;
    }
    if (fetch("IDENT", one_ref, ident) != 0) ident.clear();
    DREC73("IDENT", nw, one_ref, 1, ierr);
    int in = unit, out = 1;
    SRES73(in, form, out, "KULMEX", 0, ierr);
    if (ierr != 0) {
        status = ierr;
        return false;
    }
    status = MRES73(10);
    return status >= 0 && status != rc::kImpossibleFileType;
}

// After a copy that failed, the working file's IDENT 1 as it was before
// (the copy may have written the file's own before it failed): the
// superelement keeps its type, and its translation goes on.
void put_back_ident(const Record& ident) {
    if (ident.empty()) return;
    int nw = 0, ierr = 0;
    const std::array<int, 1> one_ref = {1};
    DREC73("IDENT", nw, one_ref, 1, ierr);
    int maxnw = static_cast<int>(ident.size());
    PRES73("IDENT", static_cast<int>(ident.size()), ident, maxnw, ierr);
    if (ierr < 0) {
        FixedText text(72);
        EMSG73(ierr, text);
        MSGPUT("THE IDENT RECORD OF THE SUPERELEMENT CANNOT BE PUT BACK:");
        MSGPUT(text.trimmed());
        MSGUSE(2);
        mark_run_failed();
    }
}

// Returns the read state: 0, 1 input file read, 2 input and load files read.
int FEMREA(Superelement& se) {
    const ResultsState& st = results_state();
    // The old results file stays open on the read unit.
    const int rd = file_type_table().write_unit;
    int iread = 0;
    const std::string digits = std::to_string(se.type);
    FixedText ext(80), form(80);
    GETEXT(kFemFormatted, ext, form);
    const auto report_error = [&](int status) {
        MSGPUT("ERROR RETURN FROM FEMREA, IOSTAT: $$$$$$$$ ");
        MSGFIN(status);
        MSGUSE(2);
        mark_run_failed();
    };
    const auto one_file = [&](std::string_view kind, std::string_view letter, std::string_view fmt,
                              std::string_view what, std::string_view instead) -> int {
        const std::string name = std::string(letter) + digits;
        FILIDN("PUT-IDENT", kind, st.fem_prefix.trimmed(), name);
        const std::string file = file_name_of(st.fem_prefix.trimmed(), name, ext.trimmed());
        bool exists = false;
        FILEXI(kind, st.fem_prefix.trimmed(), name, ext.trimmed(), exists);
        if (!exists) {
            note(" ", 0);
            MSGPUT("NOTE: " + std::string(what) + " INTERFACE FILE NOT FOUND.");
            MSGPUT("FILE NAME = " + file);
            MSGPUT(instead);
            MSGPUT(" ");
            MSGUSE(0);
            return 0;
        }
        int iostat = 0;
        OPNRD(rd, st.fem_prefix.trimmed(), name, ext.trimmed(), "OLD", fmt, iostat);
        if (iostat != 0) {
            note(" ", 0);
            MSGPUT("WARNING: FAILURE OPENING " + std::string(what) + " INTERFACE FILE.");
            MSGOPR(iostat);
            MSGPUT("FILE NAME = " + file);
            MSGPUT(instead);
            MSGUSE(1);
            note(" ", 0);
            return 0;
        }
        int status = 0;
        Record ident;
        const bool ok = copy_interface_file(rd, fmt, status, ident);
        int ios = 0;
        CLSUNT(rd, ios);
        working_file_both();
        if (!ok) {
            report_error(status);
            put_back_ident(ident);
            return -1;
        }
        return 1;
    };
    const int in =
        one_file("FEM-FILES", "T", st.input_form.trimmed(), "INPUT", "RES-FILE GEOMETRY DATA WILL BE USED INSTEAD.");
    if (in == 1) {
        iread = 1;
        note("INPUT INTERFACE FILE IS READ.", 0);
    }
    if (in < 0) return iread;
    const int ld = one_file("WAVE-LOADS", "L", st.load_form.trimmed(), "LOADS", "INPUT LOADS ARE IGNORED.");
    if (ld == 1) {
        iread = 2;
        note("LOADS INTERFACE FILE IS READ.", 0);
    }
    return iread;
}

// ---- Skips ------------------------------------------------------------------------------

void skip_group(int stream, const Superelement& se, int grp, Group::Kind kind, std::string_view routine) {
    const bool listed = (grp >= 1 && grp <= 36 && se.present[static_cast<std::size_t>(grp)] == grp) || grp == 100;
    if (!listed) {
        group_note(grp, "IS NOT PRESENT.");
        return;
    }
    Group g(stream, grp, kind, routine);
    if (g.length() == 2) {
        g.end();
        group_note(grp, "IS EMPTY.");
        return;
    }
    g.skip(g.left());
    g.end();
    group_note(grp, "IS IGNORED.");
}

// Reads past the groups of a superelement that is not selected.
void skip_superelement(int stream, const Superelement& se) {
    for (int grp = 2; grp <= 36; ++grp) {
        if (se.present[static_cast<std::size_t>(grp)] != grp) continue;
        const bool ints = grp <= 6 || grp == 9 || grp == 10 || grp == 12 || grp == 17;
        if (ints)
            RESIDU(stream, se, grp);
        else
            RESRDU(stream, se, grp);
    }
}

// ---- One superelement (SUPCON) ----------------------------------------------------------

// Returns the end code of its head (99: the end of the file).
int SUPCON(int stream, Superelement& se) {
    const int code = RESF01(stream, se, true);
    if (code == 99) return code;
    PUTDAT();
    se.fem_read = FEMREA(se);
    se.flags.fill(false);
    for (int v = 2; v <= 36; ++v) {
        if (se.present[static_cast<std::size_t>(v)] != v) continue;
        switch (v) {
        case 2: RESF02(stream, se); break;
        case 3: RESF03(stream, se); break;
        case 4: {
            RESF04(stream, se);
            const std::array<int, 2> ext = {1, std::max(se.nelem, 1)};
            const int st = PTAB73("RDPOINTS", ext, 2);
            if (st != 0 && st != rc::kTableExists) fail(4, "SUPCON", "NO POINTER TABLE FOR RDPOINTS.");
            break;
        }
        case 5: RESF05(stream, se); break;
        case 6: RESF06(stream, se); break;
        case 7:
            if (se.fem_read == 0)
                RESF07(stream, se);
            else
                RESRDU(stream, se, 7);
            break;
        case 8: RESF08(stream, se); break;
        case 9: RESF09(stream, se); break;
        case 10: RESF10(stream, se); break;
        case 11: RESF11(stream, se); break;
        case 12: RESF12(stream, se); break;
        case 13: RESF13(stream, se); break;
        case 14: RESF14(stream, se); break;
        case 15: RESF15(stream, se); break;
        case 16: RESF16(stream, se); break;
        case 17: RESIDU(stream, se, 17); break;
        case 18: RESRDU(stream, se, 18); break;
        case 19: RESF19(stream, se); break;
        case 20: RESF20(stream, se); break;
        case 30: RESF30(stream, se); break;
        case 32:
        case 33:
        case 34: RESRDU(stream, se, v); break;
        case 35: RESF35(stream, se); break;
        case 36: RESF36(stream, se); break;
        default:
            // Listed but of no known kind: the next group read finds it in
            // its place and the READ ends there.
            break;
        }
    }
    Record ident;
    const std::array<int, 1> one = {1};
    if (fetch("IDENT", one, ident) == 0) {
        MSGPUT("SUPERELEMENT TYPE $$$$$$$$ IS TRANSLATED.");
        MSGFIN(word(ident, 3));
        MSGUSE(0);
    }
    return code;
}

[[noreturn]] void system_step(std::string_view what) { fail(0, "TRANSL", what); }

// The types, indices and transformations of the superelements translated,
// into the hierarchy groups saved with FIRST.
void write_hierarchy_edits(const HierarchyEdits& edits, int first) {
    int ref = first, st = 0;
    CSEL73(ref, st);
    if (st != 0) system_step("THE HIERARCHY CANNOT BE SELECTED AGAIN.");
    Record rec;
    const auto edit = [&](int r, const auto& change) {
        const std::array<int, 1> key = {r};
        if (fetch("HIERARCH", key, rec) != 0 || rec.size() < 8)
            system_step("NO HIERARCHY RECORD FOR REFERENCE " + std::to_string(r) + ".");
        change(rec);
        replace("HIERARCH", key, rec, 0, "TRANSL");
    };
    for (const auto& entry : edits.type_index) {
        const int type = entry.second.first, index = entry.second.second;
        edit(entry.first, [&](Record& h) {
            h[2] = static_cast<float>(type);
            h[3] = static_cast<float>(index);
        });
    }
    for (const auto& entry : edits.transforms) {
        const int r = entry.first;
        Record h = record({static_cast<double>(r)});
        h.insert(h.end(), entry.second.begin(), entry.second.end());
        h[0] = static_cast<float>(h.size());
        if (put("HSUPTRAN", h, 8, "RESF08") != rc::kAlreadyEstablished)
            edit(r, [&](Record& hr) { hr[5] = static_cast<float>(r); });
    }
    if (PSEL73(first) < 0) system_step("THE SUPERELEMENT CANNOT BE SAVED.");
    if (RSEL73() < 0) system_step("THE SELECTION CANNOT BE RELEASED.");
}

// The translation proper, after the settings: false when the selection was
// aborted or empty.
[[nodiscard]] bool translate(int stream, const Selector& select) {
    RESF00(stream);
    // Under reference 0 the hierarchy stays the current one of every
    // superelement saved after it, so that their heads can still set their
    // type, index and transformation in it.
    if (PSEL73(0, false) < 0) system_step("THE HIERARCHY CANNOT BE SAVED.");
    working_file_both();
    std::vector<int> list(static_cast<std::size_t>(kMaxDataGroups) * 50, 0);
    int nlist = 0, st = 0;
    GESLST(1, list, nlist, st);
    if (st != 0) system_step("THE HIERARCHY CANNOT BE LISTED.");
    list.resize(static_cast<std::size_t>(nlist));
    KIFLST(-1, list, nlist);
    std::vector<int> selected;
    if (!select(list, selected) || selected.empty()) return false;
    if (RSEL73() < 0) system_step("THE SELECTION CANNOT BE RELEASED.");
    // A file without hierarchy lists nothing: its one superelement is key 0.
    if (list.empty()) list = {1};
    std::replace(selected.begin(), selected.end(), 0, 1);
    HierarchyEdits edits;
    int first = 0;
    for (int iref : list) {
        if (std::none_of(selected.begin(), selected.end(), [](int v) { return v > 0; })) break;
        Superelement se;
        se.edits = &edits;
        se.iref = iref;
        const auto sel = std::find(selected.begin(), selected.end(), iref);
        if (sel != selected.end()) {
            const int code = SUPCON(stream, se);
            if (code == 99) break;
            if (PSEL73(iref) < 0) system_step("THE SUPERELEMENT CANNOT BE SAVED.");
            if (RSEL73() < 0) system_step("THE SELECTION CANNOT BE RELEASED.");
            if (first == 0) first = iref;
            *sel = -*sel;
        } else {
            if (RESF01(stream, se, false) == 99) break;
            skip_superelement(stream, se);
        }
    }
    if (first != 0) write_hierarchy_edits(edits, first);
    return true;
}

}  // namespace

void RESIDU(int stream, const Superelement& se, int group) {
    skip_group(stream, se, group, Group::Kind::Integer, "RESIDU");
}
void RESRDU(int stream, const Superelement& se, int group) {
    skip_group(stream, se, group, Group::Kind::Real, "RESRDU");
}

int translate_file(int unit, int msg_unit, const Selector& select) {
    int ios = 0;
    recio::UnitInfo info;
    const bool formatted = !recio::inquire(unit, info) || info.form == recio::Form::Formatted;
    constexpr int kStream = 1;
    // A word takes at least 4 bytes unformatted and 10 characters formatted.
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(recio::file_name(unit), ec);
    results_state().old_file_words = ec ? 0 : static_cast<long long>(bytes / (formatted ? 10 : 4));
    const std::array<int, 1> units = {unit};
    const std::array<int, 1> forms = {formatted ? 1 : 0};
    if (INIGET(1, units, forms, msg_unit) != 0 || mark_superelements() < 0) {
        MSGPUT("ERROR: THE OLD RESULTS FILE CANNOT BE TRANSLATED.");
        MSGUSE(2);
        CLSFIL(unit, ios);
        return kCommandFailed;
    }
    try {
        working_file_both();
        // An empty selection keeps the hierarchy read, as READ of an
        // interface file does; an abort is the caller's to see.
        (void)translate(kStream, select);
        CLSFIL(unit, ios);
        working_file_both();
        keep_superelements();
        return kCommandDone;
    } catch (const Failed&) {
        CLSFIL(unit, ios);
        if (restore_superelements() < 0) {
            MSGPUT("THE WORKING FILE COULD NOT BE SET BACK TO ITS STATE BEFORE THE READ.");
            MSGUSE(2);
        }
        int one = 1, same = 1, ierr = 0;
        SRES73(one, "KULMEX", same, "KULMEX", 0, ierr);
        return kCommandFailed;
    }
}

int TRANSL(CommandLoopState& s) {
    const int rd = file_type_table().read_unit;
    if (!TRNPRM()) {
        int ios = 0;
        CLSFIL(rd, ios);
        return kCommandFailed;
    }
    return translate_file(rd, s.term_out, [](std::span<const int> list, std::vector<int>& selected) {
        selected.assign(std::max<std::size_t>(1, list.size()), 0);
        int nsel = 0;
        SELSUP(list, selected, nsel);
        if (TRMNAT()) return false;
        selected.resize(static_cast<std::size_t>(nsel));
        return nsel > 0;
    });
}

}  // namespace brx::results::oldres
