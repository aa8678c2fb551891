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
//  - sets: the CMBLOCK and CM lines of the main file;
//  - loads: the F, D, SFBEAM and SFE lines and the ACEL lines of the load
//    files, each under the label of its kind;
//  - load cases (no kind of the account; the WRITE's summary gives them):
//    the LSWRITE lines of a loadcase file, one a loadstep file.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "convert/ansys/internal/loadlines.h"
#include "convert/ansys/internal/records.h"
#include "convert/ansys/layout.h"
#include "platform/recio.h"

namespace brx::ansys {
namespace {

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

int number(const std::string& f) {
    try {
        return std::stoi(f);
    } catch (...) {
        return 0;
    }
}

class Scanner {
public:
    explicit Scanner(OutputCensus& census) : c_(census) {}
    // The lines of one file; MAIN: the main file (blocks, materials, sets).
    int scan(const std::string& path, bool main);
    int load_cases = 0;
    void finish() {
        c_.add(AccountKind::kMaterials, "", static_cast<long long>(materials_.size()));
        c_.add(AccountKind::kProperties, "", static_cast<long long>(sets_.size()));
    }

private:
    OutputCensus& c_;
    std::set<int> materials_, sets_;
    enum class Block { kNone, kNodes, kElements, kReals } block_ = Block::kNone;
    int formats_ = 0;     // format lines still to come
    int continued_ = 0;   // continuation rows of a set still to come
    int set_number_ = 0;  // RLBLOCK sets read, in all
    int reals_left_ = 0;  // the count of sets the block's end comes at
    int lswrites_ = 0;    // LSWRITE lines of the load files
    void line(std::string_view l, bool main);
    void row(std::string_view l);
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

void Scanner::row(std::string_view l) {
    if (block_ == Block::kReals) {
        if (continued_ > 0) {
            --continued_;
            return;
        }
        // Set number and value count (a count beyond 6 goes on, 7 a line).
        const std::string_view t = trim(l);
        const std::size_t sp = t.find_first_of(" \t");
        const std::string_view rest = sp == std::string_view::npos ? std::string_view() : trim(t.substr(sp));
        const int count = number(std::string(rest.substr(0, rest.find_first_of(" \t"))));
        continued_ = count > 6 ? (count - 6 + 6) / 7 : 0;
        sets_.insert(++set_number_);
        return;
    }
    c_.add(block_ == Block::kNodes ? AccountKind::kNodes : AccountKind::kElements, "", 1);
}

void Scanner::line(std::string_view l, bool main) {
    const std::string t = lower(l);
    if (t.empty()) return;
    if (block_ != Block::kNone) {
        if (formats_ > 0 && t[0] == '(') {
            --formats_;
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
    const std::string& w = f[0];
    const auto field = [&](std::size_t k) { return k < f.size() ? f[k] : std::string(); };
    if (main) {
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
            reals_left_ = set_number_ + number(field(1));
            if (reals_left_ == set_number_) block_ = Block::kNone;
        } else if (w == "n" && field(1) == "r5.3" && field(2) == "loc" && number(field(3)) > 0) {
            c_.add(AccountKind::kNodes, "", 1);
        } else if (w == "en" && field(2) == "attr") {
            c_.add(AccountKind::kElements, "", 1);
        } else if (w == "e" && field(1).starts_with("node(")) {
            c_.add(AccountKind::kElements, kPointMassesWritten, 1);
        } else if (w == "r" && field(1) == "r5.0") {
            sets_.insert(-number(field(2)) - 1);  // apart from the block's sets
        } else if (w == "sectype") {
            sets_.insert(1000000000 + number(field(1)));
        } else if (w == "mp") {
            materials_.insert(number(field(2)));
        } else if (w == "mpdata") {
            materials_.insert(number(field(4)));
        } else if (w == "cmblock" || w == "cm") {
            c_.add(AccountKind::kSets, "", 1);
        }
        return;
    }
    if (w == "f") c_.add(AccountKind::kLoads, kForcesWritten, 1);
    if (w == "d") c_.add(AccountKind::kLoads, kConstraintsWritten, 1);
    if (w == "acel") c_.add(AccountKind::kLoads, kAccelerationsWritten, 1);
    if (w == "sfbeam") c_.add(AccountKind::kLoads, kBeamLoadsWritten, 1);
    if (w == "sfe") c_.add(AccountKind::kLoads, kPressuresWritten, 1);
    if (w == "lswrite") ++lswrites_;
}

}  // namespace

OutputCensus written_files_census(const std::string& main, const std::vector<std::string>& loads, int& status,
                                  int& load_cases) {
    OutputCensus c;
    for (const AccountKind k : {AccountKind::kNodes, AccountKind::kElements, AccountKind::kSets}) c.add(k, "", 0);
    for (const std::string_view label :
         {kForcesWritten, kConstraintsWritten, kAccelerationsWritten, kBeamLoadsWritten, kPressuresWritten})
        c.add(AccountKind::kLoads, label, 0);
    Scanner s(c);
    status = s.scan(main, true);
    for (const std::string& l : loads)
        if (status == 0) status = s.scan(l, false);
    s.finish();
    load_cases = s.load_cases;
    return c;
}

long long load_lines_in(const std::string& path) {
    OutputCensus c;
    Scanner s(c);
    if (s.scan(path, false) != 0) return 0;
    return c.total(AccountKind::kLoads);
}

}  // namespace brx::ansys
