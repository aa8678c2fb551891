// The census of what WRITE ANSYS wrote: its main file and its loadcase or
// loadstep files read back line by line, by a scanner of the ANSYS command
// and block forms of its own (it shares nothing with the writer), and
// counted in the units of the WRITE's account:
//  - nodes: the rows of NBLOCK and the N,R5.3,LOC lines;
//  - elements: the rows of EBLOCK, the EN,R5.x,ATTR lines and the point
//    masses of the E command (these also under their own label);
//  - properties: the sets of RLBLOCK (by their rows), the distinct sets of
//    R,R5.0 lines, and the SECTYPE lines;
//  - materials: the distinct material numbers of MP and MPDATA lines;
//  - sets: the CMBLOCK and CM lines of the main file, and their members
//    (label "members"): the entries of a CMBLOCK, a range (an entry and
//    the negated last number after it) counting each number it spans, and
//    the numbers of the NSEL and ESEL lines before a CM line;
//  - loads: the F, D, SFBEAM and SFE lines and the ACEL lines of the load
//    files, each under the label of its kind;
//  - load cases (no kind of the account; the WRITE's summary gives them):
//    the LSWRITE lines of a loadcase file, one a loadstep file.
// The references of what it counts go into a ReferenceLedger (services/
// references.h), settled into the census's unresolved lines:
//  - defined: the element types of ET lines, the materials of MP and
//    MPDATA, the real constant sets of RLBLOCK and R, the sections of
//    SECTYPE, the nodes of NBLOCK and N, the elements of EBLOCK and EN and
//    the point masses of E (numbered, as ANSYS numbers them, above the
//    highest element number);
//  - named: by an element its material (none only for a point mass,
//    MASS21), element type, real constant set and section (0 and -1 name
//    none), and nodes; by a load line its node (F, D) or element (SFBEAM,
//    SFE), where the line names one by number (a load by location names
//    the node at a place, which no number gives); by a set its members,
//    nodes or elements by the set's kind.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert/ansys/internal/loadlines.h"
#include "convert/ansys/internal/records.h"
#include "convert/ansys/layout.h"
#include "platform/recio.h"
#include "services/references.h"
#include "services/services.h"

namespace brx::ansys {
namespace {

using RK = ReferenceKind;

std::string lower(std::string_view s) {
    std::string out(trim(s));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The comma-separated fields of a line, blanks around each taken away.
std::vector<std::string> fields(std::string_view line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t c = line.find(',', at);
        out.push_back(lower(line.substr(at, c == std::string_view::npos ? std::string_view::npos : c - at)));
        if (c == std::string_view::npos) return out;
        at = c + 1;
    }
}

long long number(std::string_view f) {
    f = trim(f);
    long long v = 0;
    bool negative = false, any = false;
    std::size_t k = 0;
    if (k < f.size() && (f[k] == '-' || f[k] == '+')) negative = f[k++] == '-';
    for (; k < f.size() && std::isdigit(static_cast<unsigned char>(f[k])) != 0 && v < (1LL << 50); ++k, any = true)
        v = v * 10 + (f[k] - '0');
    return any ? (negative ? -v : v) : 0;
}

// The width of the whole numbers of a block's format line ("(19i7)",
// "(3i8, 6e16.9)"); 0 when it gives none.
int integer_width(std::string_view format) {
    const std::size_t i = format.find('i');
    if (i == std::string_view::npos) return 0;
    return static_cast<int>(number(format.substr(i + 1, format.find_first_not_of("0123456789", i + 1) - i - 1)));
}

class Scanner {
public:
    Scanner(OutputCensus& census, ReferenceLedger& ledger) : c_(census), refs_(ledger) {}
    // The lines of one file; MAIN: the main file (blocks, materials, sets).
    int scan(const std::string& path, bool main);
    void finish() {
        c_.add(AccountKind::kMaterials, "", static_cast<long long>(materials_.size()));
        c_.add(AccountKind::kProperties, "", static_cast<long long>(sets_.size()));
    }
    int load_cases = 0;

private:
    OutputCensus& c_;
    ReferenceLedger& refs_;
    std::set<long long> materials_, sets_;
    enum class Block { kNone, kNodes, kElements, kReals, kMembers } block_ = Block::kNone;
    int formats_ = 0;     // format lines still to come
    int width_ = 8;       // the width of the whole numbers of the block's rows
    int continued_ = 0;   // continuation rows of a set still to come
    int set_number_ = 0;  // RLBLOCK sets read, in all
    int reals_left_ = 0;  // the count of sets the block's end comes at
    int lswrites_ = 0;    // LSWRITE lines of the load files
    std::map<long long, long long> types_;  // element type number -> ANSYS element
    long long highest_element_ = 0;
    long long element_ = 0;          // the element of the last EN,ATTR line
    long long type_ = 1, real_ = 1;  // TYPE and REAL of the E command
    long long loads_ = 0;            // load lines named so far (a load's number)
    long long set_ = 0;              // sets (CMBLOCK, CM) met so far (a set's number)
    bool node_set_ = false;          // the set at hand is of nodes
    long long entries_left_ = 0;     // entries of the CMBLOCK at hand still to come
    long long last_entry_ = 0;       // the CMBLOCK's entry before, where a range begins
    // The ranges of the NSEL and ESEL lines since the last CM line, of
    // nodes (true) or elements.
    std::vector<std::pair<bool, std::pair<long long, long long>>> selected_;
    void line(std::string_view l, bool main);
    void command(const std::vector<std::string>& f);
    void load(const std::vector<std::string>& f);
    void row(std::string_view l);
    void members(std::string_view l);
    // Members FIRST to LAST of the set at hand, counted and named.
    void member_range(long long first, long long last);
    // The whole numbers of a row, fixed fields of the block's width.
    std::vector<long long> ints(std::string_view row, std::size_t most) const;
    // Element NUMBER of these attributes and nodes, defined and its
    // references named.
    void element(long long number, long long mat, long long type, long long real, long long sec,
                 const std::vector<long long>& nodes);
};

int Scanner::scan(const std::string& path, bool main) {
    int unit = 99;
    while (unit > 1 && recio::is_open(unit)) --unit;
    if (const int st =
            recio::open(unit, {.file = path, .status = recio::OpenStatus::Old, .action = recio::Action::Read});
        st != 0)
        return st;
    block_ = Block::kNone;
    std::string l;
    int st = 0;
    const int written_before = lswrites_;
    bool any = false;
    while ((st = recio::read_line(unit, l)) == 0) {
        any = any || !trim(l).empty();
        line(l, main);
    }
    (void)recio::close(unit);  // read only: its close changes nothing
    // A loadcase file holds its load cases as LSWRITE lines; a loadstep
    // file, which has none, is one load case.
    if (!main) load_cases += lswrites_ > written_before ? lswrites_ - written_before : (any ? 1 : 0);
    return st == recio::kEndOfFile ? 0 : st;
}

std::vector<long long> Scanner::ints(std::string_view row, std::size_t most) const {
    std::vector<long long> v;
    const auto w = static_cast<std::size_t>(std::max(width_, 1));
    for (std::size_t at = 0; at < row.size() && v.size() < most; at += w) v.push_back(number(row.substr(at, w)));
    return v;
}

void Scanner::element(long long num, long long mat, long long type, long long real, long long sec,
                      const std::vector<long long>& nodes) {
    refs_.defined(RK::kElement, num);
    highest_element_ = std::max(highest_element_, num);
    // A point mass (MASS21) is of no material.
    const auto t = types_.find(type);
    refs_.refers(RK::kElement, num, RK::kMaterial, mat, {}, t != types_.end() && t->second == 21);
    refs_.refers(RK::kElement, num, RK::kElementType, type);
    if (real > 0) refs_.refers(RK::kElement, num, RK::kRealSet, real);
    if (sec > 0) refs_.refers(RK::kElement, num, RK::kSection, sec);
    for (const long long n : nodes)
        if (n != 0) refs_.refers(RK::kElement, num, RK::kNode, n);
}

void Scanner::row(std::string_view l) {
    if (block_ == Block::kReals) {
        if (continued_ > 0) {
            --continued_;
            return;
        }
        // Set number and value count (a count beyond 6 goes on, 7 a line).
        const std::vector<long long> v = ints(l, 2);
        const long long count = v.size() > 1 ? v[1] : 0;
        continued_ = count > 6 ? static_cast<int>((count - 6 + 6) / 7) : 0;
        ++set_number_;
        sets_.insert(set_number_);
        if (!v.empty()) refs_.defined(RK::kRealSet, v[0]);
        return;
    }
    if (block_ == Block::kNodes) {
        c_.add(AccountKind::kNodes, "", 1);
        const std::vector<long long> v = ints(l, 1);
        if (!v.empty()) refs_.defined(RK::kNode, v[0]);
        return;
    }
    c_.add(AccountKind::kElements, "", 1);
    // Material, type, real constant set, section, ..., the element's
    // number (11), its nodes (12 on).
    const std::vector<long long> v = ints(l, 19);
    if (v.size() < 11) return;
    element(v[10], v[0], v[1], v[2], v[3], std::vector<long long>(v.begin() + 11, v.end()));
}

void Scanner::line(std::string_view l, bool main) {
    const std::string t = lower(l);
    if (t.empty()) return;
    if (block_ == Block::kMembers && formats_ == 0 && entries_left_ > 0 &&
        (std::isdigit(static_cast<unsigned char>(t[0])) != 0 || t[0] == '-')) {
        members(l);
        if (entries_left_ <= 0) block_ = Block::kNone;
        return;
    }
    if (block_ != Block::kNone) {
        if (formats_ > 0 && t[0] == '(') {
            --formats_;
            if (const int w = integer_width(t); w > 0 && (block_ != Block::kReals || formats_ == 1)) width_ = w;
            return;
        }
        // The closing row of a block, or its closing command.
        if (t.starts_with("-1") || t.starts_with("n,")) {
            block_ = Block::kNone;
            return;
        }
        if (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || block_ == Block::kReals) {
            row(l);
            // RLBLOCK ends after its sets, which its header counts.
            if (block_ == Block::kReals && continued_ == 0 && set_number_ >= reals_left_) block_ = Block::kNone;
            return;
        }
        block_ = Block::kNone;
    }
    const std::vector<std::string> f = fields(t);
    if (main)
        command(f);
    else
        load(f);
}

void Scanner::command(const std::vector<std::string>& f) {
    const std::string& w = f[0];
    const auto field = [&](std::size_t k) { return k < f.size() ? f[k] : std::string(); };
    const auto n = [&](std::size_t k) { return number(field(k)); };
    if (w == "nblock") {
        block_ = Block::kNodes;
        formats_ = 1;
    } else if (w == "eblock") {
        block_ = Block::kElements;
        formats_ = 1;
    } else if (w == "rlblock") {
        block_ = Block::kReals;
        formats_ = 2;
        continued_ = 0;
        reals_left_ = set_number_ + static_cast<int>(n(1));
        if (reals_left_ == set_number_) block_ = Block::kNone;
    } else if (w == "et") {
        types_[n(1)] = n(2);
        refs_.defined(RK::kElementType, n(1));
    } else if (w == "n" && field(1) == "r5.3" && field(2) == "loc" && n(3) > 0) {
        c_.add(AccountKind::kNodes, "", 1);
        refs_.defined(RK::kNode, n(3));
    } else if (w == "en" && field(2) == "attr") {
        c_.add(AccountKind::kElements, "", 1);
        // R5.5: nodes, material, type, real, section, system, number ...;
        // R5.1: nodes, material, type, real, number ...
        const bool r55 = field(1) == "r5.5";
        element_ = n(r55 ? 9 : 7);
        element(element_, n(4), n(5), n(6), r55 ? n(7) : 0, {});
    } else if (w == "en" && field(2) == "node") {
        for (std::size_t k = 3; k < f.size(); ++k)
            if (n(k) != 0) refs_.refers(RK::kElement, element_, RK::kNode, n(k));
    } else if (w == "type") {
        type_ = n(1);
    } else if (w == "real") {
        real_ = n(1);
    } else if (w == "e" && field(1).starts_with("node(")) {
        // A point mass on the node at a place: ANSYS numbers it above the
        // highest element.
        c_.add(AccountKind::kElements, kPointMassesWritten, 1);
        element(highest_element_ + 1, 0, type_, real_, 0, {});
    } else if (w == "r" && field(1) == "r5.0") {
        sets_.insert(-n(2) - 1);  // apart from the block's sets
        refs_.defined(RK::kRealSet, n(2));
    } else if (w == "sectype") {
        sets_.insert(1000000000 + n(1));
        refs_.defined(RK::kSection, n(1));
    } else if (w == "mp") {
        materials_.insert(n(2));
        refs_.defined(RK::kMaterial, n(2));
    } else if (w == "mpdata") {
        materials_.insert(n(4));
        refs_.defined(RK::kMaterial, n(4));
    } else if (w == "cmblock") {
        c_.add(AccountKind::kSets, "", 1);
        ++set_;
        node_set_ = field(2) == "node";
        entries_left_ = std::max(n(3), 0LL);
        last_entry_ = 0;
        block_ = Block::kMembers;
        formats_ = 1;
        if (entries_left_ == 0) block_ = Block::kNone;
    } else if ((w == "nsel" || w == "esel") && (field(2) == "node" || field(2) == "elem")) {
        if (field(1) == "s") selected_.clear();
        const long long first = n(4);
        selected_.push_back({field(2) == "node", {first, field(5).empty() ? first : n(5)}});
    } else if (w == "cm") {
        c_.add(AccountKind::kSets, "", 1);
        ++set_;
        node_set_ = field(2) == "node";
        for (const auto& [nodes, range] : selected_)
            if (nodes == node_set_) member_range(range.first, range.second);
        selected_.clear();
    }
}

void Scanner::members(std::string_view l) {
    for (const long long v : ints(l, 8)) {
        if (entries_left_ <= 0) return;
        --entries_left_;
        // A negative entry ends the range its entry before began.
        if (v < 0 && last_entry_ > 0) {
            member_range(last_entry_ + 1, -v);
            last_entry_ = 0;
        } else {
            member_range(v, v);
            last_entry_ = v;
        }
    }
}

void Scanner::member_range(long long first, long long last) {
    if (last < first) return;
    c_.add(AccountKind::kSets, kSetMembers, last - first + 1);
    const RK kind = node_set_ ? RK::kNode : RK::kElement;
    // Every number the range spans is named; a range beyond the numbers a
    // file can hold names its ends only.
    if (last - first > kLargestExactRecordNumber) {
        refs_.refers(RK::kSet, set_, kind, first);
        refs_.refers(RK::kSet, set_, kind, last);
        return;
    }
    for (long long m = first; m <= last; ++m) refs_.refers(RK::kSet, set_, kind, m);
}

void Scanner::load(const std::vector<std::string>& f) {
    const std::string& w = f[0];
    const std::string target = f.size() > 1 ? f[1] : std::string();
    // By number; "node(x,y,z)" and ALL name none.
    const bool numbered = !target.empty() && (std::isdigit(static_cast<unsigned char>(target[0])) != 0);
    if (w == "f" || w == "d") {
        c_.add(AccountKind::kLoads, w == "f" ? kForcesWritten : kConstraintsWritten, 1);
        ++loads_;
        if (numbered) refs_.refers(RK::kLoad, loads_, RK::kNode, number(target));
    } else if (w == "sfbeam" || w == "sfe") {
        c_.add(AccountKind::kLoads, w == "sfe" ? kPressuresWritten : kBeamLoadsWritten, 1);
        ++loads_;
        if (numbered) refs_.refers(RK::kLoad, loads_, RK::kElement, number(target));
    } else if (w == "acel") {
        c_.add(AccountKind::kLoads, kAccelerationsWritten, 1);
    } else if (w == "lswrite") {
        ++lswrites_;
    }
}

}  // namespace

OutputCensus written_files_census(const std::string& main, const std::vector<std::string>& loads, int& status,
                                  int& load_cases) {
    OutputCensus c;
    for (const AccountKind k : {AccountKind::kNodes, AccountKind::kElements, AccountKind::kSets}) c.add(k, "", 0);
    c.add(AccountKind::kSets, kSetMembers, 0);
    for (const std::string_view label :
         {kForcesWritten, kConstraintsWritten, kAccelerationsWritten, kBeamLoadsWritten, kPressuresWritten})
        c.add(AccountKind::kLoads, label, 0);
    ReferenceLedger ledger;
    Scanner s(c, ledger);
    status = s.scan(main, true);
    for (const std::string& l : loads)
        if (status == 0) status = s.scan(l, false);
    s.finish();
    load_cases = s.load_cases;
    // What the files name is checked only where all of them were read.
    if (status == 0) ledger.settle(c);
    return c;
}

long long load_lines_in(const std::string& path) {
    OutputCensus c;
    ReferenceLedger ledger;
    Scanner s(c, ledger);
    if (s.scan(path, false) != 0) return 0;
    return c.total(AccountKind::kLoads);
}

}  // namespace brx::ansys
