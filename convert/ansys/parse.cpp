// ANPARS and what it calls: the line loop with comments, "$"-joined
// commands and passed-over directive bodies, the command status table, the
// command parsers (N, EN, R, SECTYPE, SECDATA, SECOFFSET, MP, MPDATA,
// MPTEMP, LOCAL, F, D, ACEL, CGLOC, DOMEGA, SFBEAM, SFE, ET), the
// selections (NSEL, ESEL, ESLN, CM) and node parameters of node(x,y,z) that
// components and loads by location use, and the block reader (NBLOCK,
// EBLOCK, RLBLOCK, CMBLOCK, ETBLOCK, SFEBLOCK, SECBLOCK).
//
// The parse of a command never stores a record half filled: it reads and
// checks its fields first, then calls one store routine.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "convert/ansys/internal/meaning.h"
#include "convert/ansys/internal/parse.h"
#include "convert/ansys/internal/rowsahead.h"
#include "convert/ansys/layout.h"
#include "platform/recio.h"
#include "platform/shell.h"

namespace brx::ansys {
namespace {

constexpr int kParseWarning = 1;
// An element type definition the reader cannot keep.
constexpr std::string_view kTypeOutside = "an element type number outside 1 to 1000";
// Values a real-constant set keeps; a longer set is read and the rest
// dropped with a message.
constexpr int kMaxSetValues = 1000;
// Node numbers an EBLOCK element row may give.
constexpr int kMaxRowNodes = kMaxElementNodes;
// Rows whose room a block header may make at once.
constexpr int kReserveLimit = 1 << 21;

// A field that spells NaN or an infinity ("NAN", "-INF", "+INFINITY"):
// such a value is never taken, the line is an input error.
bool nonfinite_word(std::string_view f) {
    f = trim(f);
    if (!f.empty() && (f[0] == '+' || f[0] == '-')) f.remove_prefix(1);
    std::string w(f.substr(0, 8));
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return w == "NAN" || w.rfind("NAN(", 0) == 0 || w == "INF" || w == "INFINITY";
}

// The record form of a command line: a release text in field 2 ("R5.0",
// "R5.1", "R5.3", "R5.5", any "R<digits>.<digits>") or "UNBL".
bool record_form(std::string_view f) {
    if (f == "UNBL") return true;
    if (f.size() < 4 || f[0] != 'R') return false;
    const std::size_t dot = f.find('.');
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == f.size()) return false;
    for (std::size_t k = 1; k < f.size(); ++k)
        if (k != dot && !std::isdigit(static_cast<unsigned char>(f[k]))) return false;
    return true;
}

// Where a line of the file stands: model input (/PREP7, or before the
// first FINISH), a solution (/SOLU), anything else (begin level after a
// FINISH, /POST1, /POST26, /AUXn ...).
enum class Section { kNone, kModel, kSolution, kOther };

// The processor a slash command line enters; kNone for any other line.
Section processor_entered(std::string_view line) {
    std::string_view t = trim(line.substr(0, line.find('!')));
    if (t.empty() || t[0] != '/') return Section::kNone;
    std::string w(t.substr(0, t.find_first_of(", $")));
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (w == "/PREP7") return Section::kModel;
    if (w.rfind("/SOLU", 0) == 0) return Section::kSolution;
    if (w.rfind("/POST", 0) == 0 || w.rfind("/AUX", 0) == 0 || w == "/OPT" || w == "/RUNST" || w == "/PDS")
        return Section::kOther;
    return Section::kNone;
}

// A load command of the table (entry INDEX): ACEL, CGLOC, DOMEGA, D, F,
// SFBEAM, SFE.
bool load_entry(int index) {
    if (index < 1 || index > static_cast<int>(kCommandWords.size())) return false;
    const std::string_view w = kCommandWords[static_cast<std::size_t>(index - 1)];
    return w == "ACEL" || w == "CGLOC" || w == "DOMEGA" || w == "D" || w == "F" || w == "SFBEAM" || w == "SFE";
}

// A block of loads beyond the table (SFEBLOCK, BFBLOCK, BFEBLOCK; entry
// INDEX after the unknown words).
bool load_block(int index) {
    if (index <= kUnknownCommand || index > kUnknownCommand + static_cast<int>(kExtraBlocks.size())) return false;
    const std::string_view b = kExtraBlocks[static_cast<std::size_t>(index - kUnknownCommand - 1)];
    return b != "ETBLOCK" && b != "SECBLOCK";
}

// A load on the solid model (keypoints, lines, areas): not translated.
bool solid_model_load_word(std::string_view w) {
    return w == "SF" || w == "SFL" || w == "SFA" || w == "DK" || w == "DL" || w == "DA" || w == "FK";
}

// A rotational load or a uniform temperature of the command table.
bool rotational_load_word(std::string_view w) {
    return w == "OMEGA" || w == "DCGOMG" || w == "CGOMEGA" || w == "BFUNIF";
}

// A body load command (not translated).
bool body_load_word(std::string_view w) {
    return w == "BFE" || w == "BF" || w == "BFK" || w == "BFL" || w == "BFA" || w == "BFV";
}

// Unknown command words named one by one before they are only counted.
constexpr int kUnknownListed = 10;
// Node rows of a number already stored named one by one before they are
// only counted.
constexpr int kRepeatsListed = 10;

void upper(std::string& s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void put(std::string_view line, int sev) {
    MSGPUT(line);
    MSGUSE(sev);
}

// A field read as a whole number / real; false when it is not one (a blank
// field is not a number here).
bool int_of(std::string_view f, int& v) {
    if (trim(f).empty()) return false;
    if (read_int_field(f, v)) return true;
    // "1.0" where a whole number is asked: taken when it is whole.
    double d = 0;
    if (read_real_field(f, d) && std::fabs(d) < 2.0e9 && d == std::floor(d)) {
        v = static_cast<int>(d);
        return true;
    }
    return false;
}
bool real_of(std::string_view f, double& v) {
    if (trim(f).empty()) return false;
    return read_real_field(f, v);
}

class Parser {
public:
    Parser(LineSource& src, ModelStore& store, AnsysState& st, const RowsAheadSizes& sizes)
        : src_(&src), store_(store), st_(st), sizes_(sizes) {}
    ~Parser() {
        while (!included_.empty()) end_of_input();
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    int run();

private:
    LineSource* src_;  // the file read: the main file, or the one /INPUT reads
    ModelStore& store_;
    AnsysState& st_;
    std::vector<std::string> f_;  // the fields of the command at hand
    std::string_view line_;       // the line read last
    // The last data line of a block, named in a read error: the source's
    // line given last while DATA_GIVEN_, else kept here (the lines read
    // since were no data lines).
    std::string last_data_;
    bool data_given_ = false;
    std::string pending_;         // a line a block gave back: the next command
    bool has_pending_ = false;
    // The *IF ... THEN and *DO blocks open at the line at hand: their
    // lines are passed over (the reader evaluates no condition and runs no
    // loop), each command among them counted in the account.
    std::vector<bool> blocks_;  // the blocks open, innermost last: true a *DO loop
    bool skipping_ = false;
    void skipped_command(std::string_view word);
    // Commands passed over (cards): harmless or lost by the word, WHY the
    // reason of a lost one.
    void command_left_out(std::string_view word, std::string_view why);
    // Load accounting (LABEL: the command word).
    void load_read(std::string_view label, long long n = 1) {
        current_account().read(AccountKind::kLoads, label, n);
    }
    void load_dropped(std::string_view label, std::string_view reason, long long n = 1, Harm harm = Harm::kLost) {
        read_left_out(AccountKind::kLoads, label, reason, n, harm);
    }
    // A value field of a load or material command: blank is 0; one that
    // does not read refuses the line as a bad block row is refused (the
    // READ then writes nothing).
    bool value_field(std::size_t k, double& v);
    // The nodes of an F, D, FDELE or DDELE command: field 2 (a node
    // number, a node parameter, or ALL for the node selection) to the end
    // node of field END by the increment of field END + 1. False when they
    // are not known (counted as left out by WORD with N_LABELS labels,
    // reported).
    bool load_nodes(std::string_view word, std::size_t n_labels, std::vector<int>& nodes, std::size_t end = 6);
    // The processor the lines are for. Up to a FINISH and after /PREP7
    // every command is read (the FE model of a CDWRITE,ALL archive follows
    // the geometry's FINISH so); in a /SOLU section the loads and the
    // selections and systems they use; after a FINISH (begin level) and in
    // the other processors (/POST1 ...) nothing, the loads there counted as
    // left out.
    Section section_ = Section::kModel;
    bool read_in_solution(std::string_view w, int index) const;
    int solution_command(const std::string& w, int index);
    int outside_sections(std::string_view w, int index);
    bool component_word(std::string_view w, int index) const;
    int line_no_ = 0;        // lines read from the file
    // The files /INPUT reads, innermost last, each with the file and the
    // line that read it. Their names are taken from the folder of the main
    // file (where ANSYS runs the job); a file already being read (a loop),
    // a nesting deeper than kInputDepth, a file that is not there and a
    // start line are not followed: the /INPUT is counted as lost.
    struct Included {
        int unit = 0;
        std::unique_ptr<UnitLines> lines;
        std::string path;       // as opened
        std::string canonical;  // the loop check's name
        LineSource* back = nullptr;
        int back_line = 0;
    };
    static constexpr std::size_t kInputDepth = 8;
    std::vector<Included> included_;
    int input_file(std::string_view text);
    void end_of_input();
    // "line N", with the file /INPUT reads when the line is one of its.
    std::string at_line() const {
        std::string l = "line " + std::to_string(line_no_);
        if (!included_.empty()) l += " of " + shown(included_.back().path);
        return l;
    }
    bool not_text_ = false;  // a line of bytes that are not text was met
    bool mpdata_warned_ = false;
    int repeated_nodes_ = 0;                   // node rows of a number already stored
    int repeated_elements_ = 0;                // element rows of a number already stored
    int current_type_ = 1, current_real_ = 1;  // the TYPE and REAL attributes of E
    std::vector<int> nodes_;                   // the node numbers of an element row
    // The node (0) and element (1) selections as ANSYS keeps them: all (at
    // the start, after NSEL,ALL, ESEL,ALL or ALLSEL), a list of number
    // ranges as component entries (NSEL and ESEL by number, CMSEL of a
    // component), or one this reader does not follow (by location, by
    // attribute ...). Nodes and elements stored after a listed selection
    // was made are selected too (ANSYS selects what it defines), from the
    // store position FROM on.
    struct Selection {
        enum class State { kAll, kListed, kUnknown } state = State::kAll;
        std::vector<int> ranges;
        std::size_t from = 0;
        static Selection unknown() {
            Selection s;
            s.state = State::kUnknown;
            return s;
        }
        static Selection listed(std::vector<int> ranges, std::size_t from) {
            Selection s;
            s.state = State::kListed;
            s.ranges = std::move(ranges);
            s.from = from;
            return s;
        }
    };
    Selection selection_[2];
    void select_listed(int which);
    // The numbers of the selection WHICH that are stored, ascending.
    std::vector<int> selected_numbers(int which) const;
    // Those numbers as component entries (a range as its first number
    // followed by its negated last).
    std::vector<int> selected_entries(int which) const;
    int cmd_select(int which);
    int cmd_cm();
    int cmd_cmsel();
    int current_mat_ = 1;  // MAT: the material of MP and MPDATA without one
    int current_secnum_ = 0, current_esys_ = 0;  // SECNUM, ESYS
    // The TB table in force holds failure criteria (TB,FCLI): its data
    // lines judge results only.
    bool tb_criteria_ = false;
    int cmd_keyopt();
    int load_case_end();
    int cmd_delete(bool forces);
    int cmd_lsclear();
    int cmd_fcum();
    int skip_block();
    // Loads addressed by location: node parameters set by "name =
    // node(x,y,z)", the node selection they make with NSEL, and ESLN, the
    // elements whose corner nodes are all selected; SFBEAM and SFE on ALL
    // then load every selected element.
    std::unordered_map<std::string, int> node_params_;
    std::vector<std::pair<double, int>> by_x_;                 // stored nodes by x: (x, store index)
    std::unordered_map<int, std::vector<int>> node_elements_;  // node -> store indexes of its elements
    std::size_t indexed_elements_ = 0;
    int nearest_node(const std::array<double, 3>& xyz);
    bool location(std::string_view a, std::string_view b, std::string_view c, int& node);
    bool node_at_location();
    int node_number(std::string_view f, int& v) const;
    int cmd_esln();

    std::size_t n() const { return f_.size(); }
    std::string_view field(std::size_t k) const {
        return k >= 1 && k <= f_.size() ? std::string_view(f_[k - 1]) : std::string_view();
    }
    int ifield(std::size_t k, int def = 0) const {
        int v = def;
        return int_of(field(k), v) ? v : def;
    }
    double rfield(std::size_t k, double def = 0.0) const {
        double v = def;
        return real_of(field(k), v) ? v : def;
    }

    int read_line(std::string_view& line, bool data);
    bool number_fits(int number, std::string_view what);
    void record(int index, std::string_view word, std::string_view status, int pst);
    int command(std::string_view text);
    int unknown_word(const std::string& w);
    void not_implemented(const std::string& word);
    int illegal(AccountKind kind, std::string_view label, std::string_view why, std::string_view message);
    int parsed(int index, const std::string& word);
    int dispatch(int index);
    void directive();

    // Blocks.
    int next_block_line(std::string_view& line, bool format);
    // A line that is no data row (a command, a comment, a slash command):
    // the block has ended without its closing line; the line is given back
    // to the command loop.
    // A command is a comment, a slash command, a directive or parameter
    // line, or a word that begins with a letter and either stands alone or
    // is followed by a comma; any other line is a row, and one whose first
    // field does not read is a bad row, never the end of its block.
    bool ends_block(std::string_view line) {
        const std::size_t at = first_nonblank(line);
        const char c = at == line.size() ? ' ' : line[at];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') return false;
        if (c != '!' && c != '/' && c != '*' && c != '_') {
            if (!std::isalpha(static_cast<unsigned char>(c))) return false;
            const std::string_view rest = trim(line.substr(at));
            const std::size_t word_end = rest.find_first_of(", \t");
            if (word_end != std::string_view::npos && rest[word_end] != ',' &&
                trim(rest.substr(word_end)).substr(0, 1) != ",")
                return false;
        }
        pending_.assign(line);
        has_pending_ = true;
        return true;
    }
    int read_format(LineFormat& fmt);
    // The fast road of the rows of NBLOCK and EBLOCK: while the source is
    // a unit's file of positions, the plain rows are read ahead at the unit
    // in chunks and parsed on two threads (RowsAhead); this thread takes
    // them in order, counts their lines, asks for an abort before each, and
    // stores them with the steps the line road uses. At the first line of
    // any other kind the unit is moved to it and the line road reads it, as
    // every line of the block that is not a plain row: every terminator,
    // bad row and message is the line road's own, and the source's last
    // line and the last data line name the last row taken.
    enum { kFastRow, kFastOff, kFastAbort };
    static constexpr int kFastEntries = 16;  // entries a block at most: then the line road alone
    RowsAheadSizes sizes_;
    std::unique_ptr<RowsAhead> ahead_;        // made at the first entry, kept for the READ
    const LineFormat* fast_format_ = nullptr;  // the format of the block at hand; null: no fast road
    int fast_tries_ = 0;                       // entries tried in the block at hand
    bool fast_ = false;                        // rows are taken from ahead_
    // The next plain row of the block from the fast road (kFastRow), none
    // (kFastOff: the line road reads the next line) or an abort taken.
    int fast_row(RowsAhead::Row& r);
    void leave_fast();
    // The fast road offered to the rows of one block, left on every way out.
    class FastBlock {
    public:
        FastBlock(Parser& p, const LineFormat& format) : p_(p) {
            p_.fast_format_ = &format;
            p_.fast_tries_ = 0;
        }
        ~FastBlock() {
            p_.leave_fast();
            p_.fast_format_ = nullptr;
        }
        FastBlock(const FastBlock&) = delete;
        FastBlock& operator=(const FastBlock&) = delete;

    private:
        Parser& p_;
    };
    // One node row stored (both roads); false when the block ends, with
    // RET its status.
    bool node_row(const int* ints, const double* reals, std::size_t nreals, std::string_view line, int& ret);
    // One element row stored, its continuation rows read (both roads);
    // false when the block ends, with RET its status.
    bool element_row(const int* ints, std::string_view line, bool solid, const LineFormat& fmt, FixedRow& row,
                     int& ret);
    // The next row of a solid element's node list; false when the block ends.
    bool continuation_row(const LineFormat& fmt, FixedRow& row, std::string_view& line, const int*& ints);
    int bad_row(std::string_view line);
    void pass_rest();
    void external_error(int st);
    void internal_error(int st, std::string_view line);
    int nblock();
    int eblock();
    int rlblock();
    int cmblock();
    int etblock();
    int sfeblock();
    int secblock();
    int body_load_block();

    // Command parsers.
    int cmd_et();
    int cmd_n();
    int cmd_en();
    int cmd_e();
    int cmd_r();
    int cmd_sectype();
    int cmd_secdata();
    int cmd_secoffset();
    int cmd_mp();
    bool material_number(std::size_t k, int& num);
    int cmd_mpdata();
    int cmd_local();
    int cmd_f();
    int cmd_d();
    int cmd_accel(std::string_view word);
    int cmd_sfbeam();
    int cmd_sfe();
    void put_surface_load(int elem, int face, const std::array<double, 4>& v);
    int four_values_line(std::array<double, 4>& v);
    void put_element(Element& e, bool update);
    void store_material(int number, std::string_view label, double value);
    bool section_values_hold(RealSet& s, std::span<const double> v);
    bool component_entry_holds(const Component& c, int v, std::string& reason);
    bool sfeblock_header(const LineFormat& fmt, int& values, int& highest, int& count);
    bool stored_material_value(int number, std::string_view label, double& v) const;
    bool further_values(std::size_t first, std::size_t last, bool has_kept, double kept, std::string_view reason);
};

// ---- Lines --------------------------------------------------------------------

void Parser::record(int index, std::string_view word, std::string_view status, int pst) {
    if (index < 1) return put("ANSCMDS entry has illegal value", 1);
    if (index > kCommandEntries) return put("ANSCMDS array too small", 1);
    st_.max_command = std::max(st_.max_command, index);
    if (status != "UNKNOWN") ++st_.known_commands;
    CommandEntry& e = st_.commands[static_cast<std::size_t>(index)];
    e.command = std::string(word.substr(0, 20));
    e.status = std::string(status);
    ++e.total;
    if (status == "IMPLEMENTED") {
        if (pst > 0) ++e.warnings;
        if (pst < 0) ++e.errors;
    }
}

// A *IF opens a block only as *IF ... THEN; with another action (a jump to
// a label, STOP, EXIT, CYCLE) it is one line, and *GO always jumps. A jump
// is not followed: the lines after it are read as if it were not there,
// which is not what ANSYS would read, so the READ fails, naming the line.
// Blocks nest: *ENDIF and *ENDDO close the block they belong to.
void Parser::directive() {
    const std::string_view name = n() >= 2 ? field(2) : std::string_view();
    const auto jump = [&] {
        if (skipping_) return;  // inside a passed-over block: never reached here either
        const std::string where = at_line();
        MSGPUT(widened("Line $ jumps (*IF without THEN, or *GO): this reader does not follow", {width_of(line_no_)}));
        MSGFIN(line_no_);
        MSGPUT("jumps, so it cannot know which lines ANSYS reads after it:");
        MSGATX(0, shown(line_.substr(0, 72)));
        MSGUSE(2);
        current_account().stopped(where + ": a jump this reader cannot follow (" + shown(trim(line_).substr(0, 40)) +
                                  ")");
        ++st_.read_errors;
    };
    if (name == "IF") {
        // *IF,VAL1,OPER1,VAL2,BASE1[,VAL3,OPER2,VAL4,BASE2]: BASE1 is THEN,
        // or AND/OR/XOR with BASE2 THEN.
        const std::string_view b1 = field(6), b2 = field(10);
        const bool then = b1 == "THEN" || ((b1 == "AND" || b1 == "OR" || b1 == "XOR") && b2 == "THEN");
        if (!then) return jump();
        blocks_.push_back(false);
        skipping_ = true;
        return;
    }
    if (name == "GO") return jump();
    for (const Directive& d : kDirectives) {
        if (name != d.name) continue;
        if (d.effect > 0) {
            blocks_.push_back(true);
            skipping_ = true;
        }
        if (d.effect < 0 && !blocks_.empty()) {
            blocks_.pop_back();
            skipping_ = !blocks_.empty();
        }
        return;
    }
    // *GET, *VWRITE, *CFOPEN ... change nothing in the model; named once.
    if (!skipping_) {
        MSGPUT("Unknown preprocessor directive found");
        MSGPUT("$$$$$$$$$$$$$$$$$$$$");
        MSGFTX(shown(name.substr(0, 20)));
        MSGUSE(0);
    }
}

void Parser::command_left_out(std::string_view word, std::string_view why) {
    const std::string w = shown(word.substr(0, 20));
    if (harmless_command(w))
        read_left_out(AccountKind::kCards, "commands", kControlCommand, 1, Harm::kHarmless);
    else
        read_left_out(AccountKind::kCards, "commands", w + ": " + std::string(why));
}

// A command line inside a passed-over block.
void Parser::skipped_command(std::string_view word) {
    command_left_out(word, blocks_.back() ? "inside a *DO loop, which this reader does not run"
                                          : "inside a *IF block, whose condition this reader does not evaluate");
}

int Parser::run() {
    skipping_ = false;
    blocks_.clear();
    st_.load_case_set = false;
    for (;;) {
        if (TRMNAT()) {
            MSGPUT("Error status = $$$$$$$$ detected");
            MSGFIN(kParseAborted);
            MSGUSE(2);
            return kParseAborted;
        }
        int rs = 0;
        if (has_pending_) {
            line_ = pending_;
            has_pending_ = false;
        } else {
            rs = read_line(line_, false);
        }
        if (rs == kNotText) return kNotText;
        if (rs == recio::kEndOfFile && !included_.empty()) {
            // The file /INPUT read is at its end: the file that read it
            // goes on.
            end_of_input();
            continue;
        }
        if (rs == recio::kEndOfFile) {
            // The loads given after the last load step (or in a file without
            // one) make one more load case; a deletion (LSCLEAR, DDELE) after
            // it reaches no load step.
            if (store_.load_state.given()) store_.load_state.form_case(st_.load_case, store_);
            if (!st_.loadsteps && section_ == Section::kModel)
                put("End of file detected before reaching FINISH command", 1);
            if (repeated_nodes_ > kRepeatsListed) {
                put_numbers("$$$$$$$$ node rows in all give a node again; the later rows are used.", {repeated_nodes_});
                MSGUSE(1);
            }
            if (repeated_elements_ > kRepeatsListed) {
                put_numbers("$$$$$$$$ element rows in all give an element again; the later rows are used.",
                            {repeated_elements_});
                MSGUSE(1);
            }
            return kParsed;
        }
        if (rs != 0) {
            MSGPUT("Read error on ANSYS Neutral File");
            MSGUSE(3);
            MSGPUT("Last routine called was $$$$$$$$$$$");
            MSGFTX("ANPARS");
            MSGUSE(0);
            MSGPUT("Error status = $$$$$$$$ detected");
            MSGFIN(kParseReadError);
            MSGUSE(2);
            return kParseReadError;
        }
        // A command line is taken to its 200th character.
        const std::string text(line_.substr(0, 200));
        if (const Section entered = processor_entered(text); entered != Section::kNone) {
            section_ = entered;
            continue;
        }
        for (std::string_view cmd : split_commands(text)) {
            const int st = command(cmd);
            if (not_text_) return kNotText;
            if (st < 0) return st;
        }
    }
    return kParsed;
}

// /INPUT,Fname,Ext,Dir,LINE,LOG (TEXT as the file gives it: names keep
// their letter case): the lines of that file are read at this place, then
// those after the /INPUT line. 0; an /INPUT that is not followed is counted
// as lost and said.
int Parser::input_file(std::string_view text) {
    namespace fs = std::filesystem;
    std::vector<std::string> raw;
    for (std::size_t at = 0;;) {
        const std::size_t c = text.find(',', at);
        raw.emplace_back(trim(text.substr(at, c == std::string_view::npos ? std::string_view::npos : c - at)));
        if (c == std::string_view::npos) break;
        at = c + 1;
    }
    const auto item = [&](std::size_t k) { return k < raw.size() ? raw[k] : std::string(); };
    const std::string name = item(1), ext = item(2), dir = item(3), start = item(4);
    std::string path;
    const auto lost = [&](std::string_view why) {
        read_left_out(AccountKind::kCards, "commands", "/INPUT: " + std::string(why));
        MSGPUT(widened("Line $ reads the commands of another file (/INPUT), which is not read:", {width_of(line_no_)}));
        MSGFIN(line_no_);
        MSGATX(1, shown(path.empty() ? name.substr(0, 60) : path.substr(0, 200)));
        MSGPUT(std::string(why));
        MSGUSE(2);
        return 0;
    };
    if (name.empty()) return lost("no file named");
    int first = 0;
    if (!start.empty() && !(int_of(start, first) && first <= 1)) return lost("a start line or label is not followed");
    // The folder ANSYS runs the job in: that of the main file.
    const std::string main = included_.empty() ? src_->file() : included_.front().back->file();
    if (main.empty()) return lost("the lines read come from no file, so the folder of the file is not known");
    std::error_code ec;
    fs::path base = fs::path(main).parent_path();
    if (!dir.empty()) base = fs::path(dir).is_absolute() ? fs::path(dir) : base / dir;
    fs::path file(name + (ext.empty() ? std::string() : "." + ext));
    if (!file.is_absolute()) file = base / file;
    path = file.lexically_normal().string();
    if (!fs::is_regular_file(file, ec)) return lost("the file is not there (or is no plain file)");
    const std::string canonical = fs::weakly_canonical(file, ec).string();
    const std::string outer = fs::weakly_canonical(fs::path(main), ec).string();
    bool loop = canonical == outer;
    for (const Included& i : included_) loop = loop || i.canonical == canonical;
    if (loop) return lost("it names a file that is being read (a loop)");
    if (included_.size() >= kInputDepth) return lost("files read by /INPUT nest deeper than 8");
    int unit = 99;
    while (unit > 1 && recio::is_open(unit)) --unit;
    if (const int st =
            recio::open(unit, {.file = path, .status = recio::OpenStatus::Old, .action = recio::Action::Read});
        st != 0)
        return lost("the file cannot be opened: " + std::string(trim(recio::io_status_text(st))));
    st_.inputs_read.push_back(canonical);
    Included in;
    in.unit = unit;
    in.lines = std::make_unique<UnitLines>(unit);
    in.path = path;
    in.canonical = canonical;
    in.back = src_;
    in.back_line = line_no_;
    src_ = in.lines.get();
    included_.push_back(std::move(in));
    line_no_ = 0;
    MSGPUT("Reading the commands of the file /INPUT names:");
    MSGATX(1, shown(path.substr(0, 200)));
    MSGUSE(0);
    return 0;
}

// The file /INPUT read is closed, the one that read it goes on.
void Parser::end_of_input() {
    Included& in = included_.back();
    leave_fast();
    (void)recio::close(in.unit);  // read only: its close changes nothing
    src_ = in.back;
    line_no_ = in.back_line;
    included_.pop_back();
}

// The next line of the file (a data line of a block when DATA); kNotText,
// reported, for a line of bytes that are not text.
int Parser::read_line(std::string_view& line, bool data) {
    if (data_given_ && !data) {
        last_data_.assign(src_->last());
        data_given_ = false;
    }
    const int rs = src_->next(line);
    if (rs != 0) return rs;
    ++line_no_;
    if (is_text(line)) {
        data_given_ = data;
        return 0;
    }
    if (data) {
        last_data_.clear();
        data_given_ = false;
    }
    if (!not_text_) {
        current_account().stopped(at_line() + " holds bytes that are not text");
        put_numbers("Line $$$$$$$$ of the file holds bytes that are not text:", {line_no_});
        MSGPUT("the file is not an ANSYS command file.");
        MSGUSE(2);
    }
    not_text_ = true;
    line = {};
    return kNotText;
}

// False, reported, when NUMBER (a node or element number, WHAT) is larger
// than the interface file holds exactly: the file is refused.
bool Parser::number_fits(int number, std::string_view what) {
    if (number <= kMaxExactNumber) return true;
    MSGPUT("$$$$$$$$ number $$$$$$$$$$ is above $$$$$$$$$$, the largest number the");
    MSGFTX(what);
    MSGFIN(number);
    MSGFIN(kMaxExactNumber);
    MSGPUT("interface file holds exactly: the file is refused.");
    MSGUSE(2);
    return false;
}

// One command; its status (negative ends the parsing).
int Parser::command(std::string_view text) {
    if (trim(text).empty()) return 0;
    f_ = split_fields(text);
    if (f_.empty()) return 0;
    const std::string& w = f_[0];
    if (w.empty()) return 0;
    const char c = w[0];
    if (c == '*') {
        // "*IF,..." and "*ENDIF": the directive is field 2 after the split
        // of the rest.
        std::string rest = w.substr(1);
        std::vector<std::string> g;
        g.push_back("*");
        g.push_back(std::string(trim(rest)));
        for (std::size_t k = 1; k < f_.size(); ++k) g.push_back(f_[k]);
        f_ = std::move(g);
        directive();
        return 0;
    }
    // A load case number set by "LSNUM=n" or "_LSNUM=n".
    if (const std::size_t eq = w.find('='); eq != std::string::npos) {
        const std::string_view name = trim(std::string_view(w).substr(0, eq));
        if (!skipping_ && (name == "LSNUM" || name == "_LSNUM")) {
            // The loads given so far are their load case; those after it
            // make the next one, given whole (as a loadstep file gives it).
            if (store_.load_state.changed()) store_.load_state.form_case(st_.load_case, store_);
            store_.load_state.restart();
            int v = 0;
            if (int_of(std::string_view(w).substr(eq + 1), v) && v > 0) st_.load_case = v;
            st_.load_case_set = true;
        }
        // A node parameter: NAME = NODE(x,y,z), the stored node nearest to
        // the location.
        int node = 0;
        if (!skipping_ && !name.empty() && n() >= 3 &&
            location(trim(std::string_view(w).substr(eq + 1)), field(2), field(3), node))
            node_params_[std::string(name)] = node;
        return 0;
    }
    // /INPUT reads the commands of another file at its place.
    if (c == '/') {
        std::string word = w.substr(0, w.find_first_of(" \t"));
        if (word.size() >= 4 && std::string_view("/INPUT").starts_with(word)) {
            if (skipping_) return skipped_command("/INPUT"), 0;
            return input_file(text);
        }
    }
    // Comments (C*** too), slash commands, "_" parameters and ":" labels.
    if (c == '!' || c == '/' || c == '_' || c == ':' || w.starts_with("C***")) return 0;
    if (skipping_) {
        skipped_command(w);
        return 0;
    }

    // The command word: the whole field, or (ANSYS takes the first four
    // characters as the word) a field of at least four characters that
    // begins a word of the table.
    int index = 0;
    for (std::size_t k = 0; k < kCommandWords.size() && index == 0; ++k)
        if (w == kCommandWords[k]) index = static_cast<int>(k) + 1;
    for (std::size_t k = 0; k < kExtraBlocks.size() && index == 0; ++k)
        if (w == kExtraBlocks[k]) index = kUnknownCommand + 1 + static_cast<int>(k);
    if (index == 0 && w.size() >= 4) {
        for (std::size_t k = 0; k < kCommandWords.size() && index == 0; ++k)
            if (kCommandWords[k].size() > w.size() && kCommandWords[k].substr(0, w.size()) == w)
                index = static_cast<int>(k) + 1;
    }
    // The words this reader acts on beyond the table, by their first four
    // letters or more as well.
    static constexpr std::array<std::string_view, 14> kActedWords = {
        "SECNUM", "ESYS", "KEYOPT", "FCUM", "FDELE", "DDELE", "LSCLEAR", "LSWRITE", "SOLVE", "CMSEL", "ALLSEL",
        "NSEL",   "ESEL", "ESLN"};
    if (index == 0 && w.size() >= 4)
        for (const std::string_view a : kActedWords)
            if (a.size() > w.size() && a.starts_with(w)) {
                f_[0] = std::string(a);
                break;
            }
    if (section_ == Section::kOther && !component_word(w, index)) return outside_sections(w, index);
    if (section_ == Section::kSolution && !read_in_solution(w, index)) return solution_command(w, index);
    if (w == "REAL") {
        if (n() >= 2) current_real_ = ifield(2, current_real_);
        return 0;
    }
    // The attributes of later E commands and material commands: MAT also
    // names the material of MP and MPDATA lines that give none.
    if (w == "MAT") {
        if (n() >= 2) current_mat_ = ifield(2, current_mat_);
        return 0;
    }
    if (w == "SECNUM" || w == "ESYS") {
        if (n() >= 2) (w == "SECNUM" ? current_secnum_ : current_esys_) = ifield(2);
        return 0;
    }
    if (w == "E" && index == 0) return cmd_e();
    if (w == "ESLN" && index == 0) return cmd_esln();
    if (w == "NSLE" && index == 0) {
        // A node selection this converter does not follow.
        selection_[0] = Selection::unknown();
        return 0;
    }
    if (w == "ALLSEL" && index == 0) {
        selection_[0] = selection_[1] = Selection{};
        return 0;
    }
    if (w == "CMSEL" && index == 0) return cmd_cmsel();
    if (index == 0) {
        if (w == "KEYOPT") return cmd_keyopt();
        if (w == "FCUM") return cmd_fcum();
        if (w == "FDELE" || w == "DDELE") return cmd_delete(w == "FDELE");
        if (w == "LSCLEAR") return cmd_lsclear();
        if (w == "SOLVE" || w == "LSWRITE") return load_case_end();
    }
    if (index == 0 && !skipping_ && (w == "NSEL" || w == "ESEL" || w == "CM")) {
        const int st = w == "CM" ? cmd_cm() : cmd_select(w == "NSEL" ? 0 : 1);
        record(kUnknownCommand + 1 + static_cast<int>(kExtraBlocks.size()) +
                   (w == "NSEL"   ? 0
                    : w == "ESEL" ? 1
                                  : 2),
               w, "IMPLEMENTED", st);
        return 0;
    }
    if (index == 0) return unknown_word(w);
    // NaN and the infinities are no values: the line is an input error.
    if (w != "SECTYPE" && w != "CMBLOCK" && index <= kUnknownCommand) {
        for (std::size_t k = 1; k < f_.size(); ++k)
            if (nonfinite_word(f_[k])) {
                internal_error(kRowBadField, text);
                return 0;
            }
    }
    return parsed(index, w.substr(0, 20));
}

// Read in a /SOLU section (command word W, table entry INDEX): the loads,
// the selections, components and coordinate systems they use, the blocks
// of surface and body loads, and FINISH.
bool Parser::read_in_solution(std::string_view w, int index) const {
    if (load_entry(index) || component_word(w, index)) return true;
    if (index >= 1 && index <= static_cast<int>(kCommandWords.size())) {
        const std::string_view word = kCommandWords[static_cast<std::size_t>(index - 1)];
        // A material changed for the solution, before its first load step:
        // every load step solves with it.
        if (store_.load_state.cases() == 0 && (word == "MP" || word == "MPDATA" || word == "MPTEMP")) return true;
        return word == "LOCAL" || word == "FINISH";
    }
    if (load_block(index)) return true;
    return w == "NSEL" || w == "ESEL" || w == "ESLN" || w == "NSLE" || w == "CMSEL" || w == "ALLSEL" || w == "CM" ||
           w == "FCUM" || w == "FDELE" || w == "DDELE" || w == "LSCLEAR" || w == "SOLVE" || w == "LSWRITE";
}

// A command of a /SOLU section that is none of those it reads: counted
// as in /PREP7 when it is a word this reader does not take at all (the
// controls of the written list harmless, loads it does not translate,
// unknown words lost); a material changed after a load step is lost (the
// working file holds one material for every load case), and model input
// (nodes, elements, sections, real constants, element types) is lost too:
// this reader takes the model from /PREP7 only. A block's rows go with it.
int Parser::solution_command(const std::string& w, int index) {
    constexpr std::string_view kModelInSolution = "model input in a solution section: not read";
    // The words acted on in /PREP7 beyond the table: attributes and
    // elements of the model, key options.
    static constexpr std::array<std::string_view, 7> kModelWords = {"REAL", "MAT",    "SECNUM", "ESYS",
                                                                    "E",    "KEYOPT", "TYPE"};
    if (index == 0) {
        // Loads this converter does not translate, counted wherever they
        // stand; the controls of the written list.
        if (body_load_word(w)) return load_dropped("body loads (" + w + ")", "body loads are not translated"), 0;
        if (solid_model_load_word(w))
            return load_dropped("solid model loads (" + w + ")",
                                "loads on keypoints, lines and areas are not translated"),
                   0;
        if (harmless_command(w))
            return read_left_out(AccountKind::kCards, "commands", kControlCommand, 1, Harm::kHarmless), 0;
        if (std::find(kModelWords.begin(), kModelWords.end(), w) != kModelWords.end()) {
            command_left_out(w, kModelInSolution);
            return 0;
        }
        return unknown_word(w);
    }
    if (index > kUnknownCommand) {  // ETBLOCK, SECBLOCK
        command_left_out(w, kModelInSolution);
        return skip_block();
    }
    const std::string word(kCommandWords[static_cast<std::size_t>(index - 1)]);
    if (word == "MP" || word == "MPDATA" || word == "MPTEMP") {
        if (word != "MPTEMP")
            read_left_out(AccountKind::kMaterials, "properties",
                          "changed after a load step: the working file holds one value for every load case");
        return 0;
    }
    static constexpr std::array<std::string_view, 12> kImplemented = {
        "EBLOCK", "EN", "ET", "KEYOP", "N", "NBLOCK", "R", "RLBLOCK", "SECTYPE", "SECDATA", "SECOFFSET", "TYPE"};
    if (std::find(kImplemented.begin(), kImplemented.end(), word) == kImplemented.end()) {
        record(index, w.substr(0, 20), "NOT_IMPLEMENTED", 0);
        not_implemented(word);
        return 0;
    }
    command_left_out(w, kModelInSolution);
    return word.ends_with("BLOCK") ? skip_block() : 0;
}

// Components and the selections they are made of belong to no processor:
// they are read wherever they stand.
bool Parser::component_word(std::string_view w, int index) const {
    if (index >= 1 && index <= static_cast<int>(kCommandWords.size()) &&
        kCommandWords[static_cast<std::size_t>(index - 1)] == "CMBLOCK")
        return true;
    return w == "CM" || w == "CMSEL" || w == "NSEL" || w == "ESEL" || w == "ALLSEL" || w == "NSLE" || w == "ESLN";
}

// A command at begin level after a FINISH or in a processor other than
// /PREP7 and /SOLU: passed over, a load counted under its kind and any
// other command as a card, both harmless (ANSYS takes none there); a
// block's rows are passed over with it.
int Parser::outside_sections(std::string_view w, int index) {
    if (load_entry(index) || load_block(index) || (index == 0 && body_load_word(w))) {
        load_dropped(shown(w.substr(0, 10)), kOutsideSections, 1, Harm::kHarmless);
        if (load_block(index)) return skip_block();
        return 0;
    }
    if (index >= 1 && index <= static_cast<int>(kCommandWords.size()) &&
        kCommandWords[static_cast<std::size_t>(index - 1)] == "FINISH")
        return 0;
    read_left_out(AccountKind::kCards, "commands", kOutsideSections, 1, Harm::kHarmless);
    const bool block = w.size() > 5 && w.substr(w.size() - 5) == "BLOCK";
    return block ? skip_block() : 0;
}

// The format line and rows of a block that is not read, up to its closing
// row or the next command.
int Parser::skip_block() {
    std::string_view line;
    for (;;) {
        if (abort_request_pending() && TRMNAT()) return 0;
        if (read_line(line, false) != 0) return 0;
        const std::string_view t = trim(line);
        if (t.starts_with("(")) continue;
        if (ends_block(line)) return 0;
        if (t.substr(0, 2) == "-1" && (t.size() == 2 || is_blank(t[2]))) return 0;
    }
}

// A word that is no command of the table: named for the first few, then
// only counted; body loads among them are counted as left out. The
// controls and failure criteria this reader knows are counted, not named.
int Parser::unknown_word(const std::string& w) {
    if (harmless_command(w)) {
        read_left_out(AccountKind::kCards, "commands", kControlCommand, 1, Harm::kHarmless);
        return 0;
    }
    // Failure criteria (FC) and material tables (TB and its data lines,
    // which belong to the TB line before them): criteria judge results only.
    if (w == "FC" || w == "TB" || (w.size() > 2 && w.starts_with("TB"))) {
        if (w == "TB") tb_criteria_ = field(2) == "FCLI";
        if (w == "FC" || tb_criteria_)
            read_left_out(AccountKind::kCards, "commands", kFailureCriteria, 1, Harm::kHarmless);
        else
            read_left_out(AccountKind::kCards, "commands",
                          w == "TB" ? "TB: material data tables (" + shown(field(2).substr(0, 8)) + ") are not translated"
                                    : shown(w.substr(0, 8)) + ": data of a material table that is not translated");
        return 0;
    }
    if (body_load_word(w))
        load_dropped("body loads (" + w + ")", "body loads are not translated");
    else if (solid_model_load_word(w))
        load_dropped("solid model loads (" + w + ")", "loads on keypoints, lines and areas are not translated");
    else
        command_left_out(w, "not a command this reader knows");
    if (st_.unknown_listed < kUnknownListed) {
        ++st_.unknown_listed;
        MSGPUT("Unknown command $$$$$$$$$$$$$$$$$$$$ found !!!");
        MSGFTX(shown(std::string_view(w).substr(0, 20)));
        MSGUSE(0);
    } else {
        ++st_.unknown_unlisted;
    }
    record(kUnknownCommand, shown(w), "UNKNOWN", 0);
    return 0;
}

// The command of table entry INDEX (WORD as the file gives it) parsed and
// recorded; its status (negative ends the parsing).
int Parser::parsed(int index, const std::string& word) {
    const int pst = dispatch(index);
    if (pst == 1000) {  // NOT_IMPLEMENTED
        record(index, word, "NOT_IMPLEMENTED", 0);
        not_implemented(std::string(kCommandWords[static_cast<std::size_t>(index - 1)]));
        return 0;
    }
    record(index, word, "IMPLEMENTED", pst);
    if (pst < 0) current_account().stopped(at_line() + ": " + shown(word) + " command in error");
    if (pst < 0) {
        MSGPUT("Error status = $$$$$$$$ when parsing ");
        MSGFIN(pst);
        MSGPUT("$$$$$$$$$ command");
        MSGFTX(word);
        MSGUSE(2);
        return pst;
    }
    if (pst > 0) {
        MSGPUT("Warning status = $$$$$$$$ when parsing ");
        MSGFIN(pst);
        MSGPUT("$$$$$$$$$ command");
        MSGFTX(word);
        MSGUSE(1);
    }
    return 0;
}

int Parser::dispatch(int index) {
    const std::string_view w = kCommandWords[static_cast<std::size_t>(std::min(index, 52) - 1)];
    if (index > kUnknownCommand) {
        switch (index - kUnknownCommand - 1) {
        case 0: return etblock();
        case 1: return sfeblock();
        case 2: return secblock();
        default: return body_load_block();
        }
    }
    if (w == "ACEL" || w == "CGLOC" || w == "DOMEGA") return cmd_accel(w);
    if (w == "CMBLOCK") return cmblock();
    if (w == "D") return cmd_d();
    if (w == "EBLOCK") return eblock();
    if (w == "EN") return cmd_en();
    if (w == "ET") return cmd_et();
    if (w == "F") return cmd_f();
    if (w == "KEYOP") return cmd_keyopt();
    if (w == "FINISH") {
        section_ = Section::kOther;
        return 0;
    }
    if (w == "LOCAL") return cmd_local();
    if (w == "MPTEMP") return 0;
    if (w == "MPDATA") return cmd_mpdata();
    if (w == "MP") return cmd_mp();
    if (w == "N") return cmd_n();
    if (w == "NBLOCK") return nblock();
    if (w == "R") return cmd_r();
    if (w == "RLBLOCK") return rlblock();
    if (w == "SECTYPE") return cmd_sectype();
    if (w == "SECDATA") return cmd_secdata();
    if (w == "SECOFFSET") return cmd_secoffset();
    if (w == "SFBEAM") return cmd_sfbeam();
    if (w == "SFE") return cmd_sfe();
    if (w == "TYPE") {
        if (n() >= 2) current_type_ = ifield(2, current_type_);
        return 0;
    }
    return 1000;
}

// A command of the table that is not translated, in the account: a
// rotational load or a uniform temperature of zero is nothing to carry,
// CSYS,0 selects the global system the nodes are in anyway.
void Parser::not_implemented(const std::string& word) {
    const auto all_zero = [&] {
        for (std::size_t k = 2; k <= n(); ++k)
            if (rfield(k) != 0.0) return false;
        return true;
    };
    if (rotational_load_word(word)) {
        if (all_zero())
            load_dropped(word, kZeroLoad, 1, Harm::kNothingToCarry);
        else
            load_dropped(word, "rotational loads and uniform temperatures are not translated");
        return;
    }
    int sys = 0;
    if (word == "CSYS" && (trim(field(2)).empty() || (int_of(field(2), sys) && sys == 0))) {
        read_left_out(AccountKind::kCards, "commands", kControlCommand, 1, Harm::kHarmless);
        return;
    }
    command_left_out(word, "not translated");
}

// A command that does not read: MESSAGE (severity 0), and one item of KIND,
// LABEL counted as read and left out for WHY.
int Parser::illegal(AccountKind kind, std::string_view label, std::string_view why, std::string_view message) {
    read_left_out(kind, label, why);
    put(message, 0);
    return 0;
}

// ---- Command parsers ------------------------------------------------------------

int Parser::cmd_et() {
    if (n() < 3) {
        read_left_out(AccountKind::kCards, "commands", "ET: an element type without its element name");
        return kParseWarning;
    }
    int itype = 0, ename = 0;
    if (!int_of(field(2), itype)) return -2;
    // "ET,1,BEAM188": the element named by its name.
    std::string_view e = field(3);
    std::size_t k = 0;
    while (k < e.size() && std::isalpha(static_cast<unsigned char>(e[k]))) ++k;
    if (!int_of(e.substr(k), ename)) return -2;
    if (itype < 1 || itype > kMaxTypeNumber) {
        MSGPUT("Element type number $$$$$$$$$$ is outside 1 to 1000: ET line skipped");
        MSGFIN(itype);
        MSGUSE(2);
        read_left_out(AccountKind::kCards, "commands", kTypeOutside);
        return 0;
    }
    st_.types[static_cast<std::size_t>(itype)] = ename;
    st_.max_type = std::max(st_.max_type, itype);
    // ET,ITYPE,Ename,KOP1 ... KOP6: the first six key options.
    auto& kop = st_.keyoptions[itype];
    for (std::size_t f = 4; f <= std::min<std::size_t>(n(), 9); ++f) kop[f - 3] = ifield(f);
    return 0;
}

// KEYOPT,ITYPE,KNUM,VALUE (and KEYOP): one key option of a type number.
int Parser::cmd_keyopt() {
    int itype = 0, knum = 0, value = 0;
    if (!int_of(field(2), itype) || !int_of(field(3), knum) || itype < 1 || itype > kMaxTypeNumber || knum < 1 ||
        knum > kKeyoptionCount || (!trim(field(4)).empty() && !int_of(field(4), value))) {
        read_left_out(AccountKind::kCards, "commands", "KEYOPT: a key option that does not read");
        return 0;
    }
    st_.keyoptions[itype][static_cast<std::size_t>(knum)] = value;
    return 0;
}

int Parser::cmd_n() {
    if (n() < 2) return illegal(AccountKind::kNodes, "", "an N command that does not read", "N command is illegal");
    Node nd;
    const std::string_view form = field(2);
    if (record_form(form)) {
        // "N,R5.1,LOC,-1" and its kind close a node block: no node.
        int num = 0;
        const bool given = int_of(field(4), num);
        if (given && num == -1) return 0;
        if (n() < 7) return illegal(AccountKind::kNodes, "", "an N command that does not read", "N command is illegal");
        if (!given) num = store_.max_node + 1;
        if (!number_fits(num, "Node")) return kNumberTooLarge;
        const int i = store_.find_node(num);
        if (i >= 0) nd = store_.nodes[static_cast<std::size_t>(i)];
        nd.number = num;
        if (field(3) == "LOC") {
            for (int k = 0; k < 3; ++k)
                nd.xyzrot[static_cast<std::size_t>(k)] = rfield(7 + static_cast<std::size_t>(k));
        } else if (field(3) == "ANG") {
            for (int k = 0; k < 3; ++k)
                nd.xyzrot[3 + static_cast<std::size_t>(k)] = rfield(7 + static_cast<std::size_t>(k));
        } else {
            MSGPUT("N command has unknown data type $$$$$$");
            MSGFTX(shown(field(3)));
            MSGUSE(1);
            return 0;
        }
    } else {
        // N,NODE,X,Y,Z,THXY,THYZ,THZX
        if (n() < 3 && form.empty()) return illegal(AccountKind::kNodes, "", "an N command that does not read", "N command is illegal");
        if (field(3) == "P") return illegal(AccountKind::kNodes, "", "an N command of a picked node (P)", "N command is skipped");
        // The node number, or blank for the next one; any other text is no
        // node number.
        int num = 0;
        if (trim(form).empty())
            num = store_.max_node + 1;
        else if (!int_of(form, num))
            return illegal(AccountKind::kNodes, "", "an N command that does not read", "N command is illegal");
        if (!number_fits(num, "Node")) return kNumberTooLarge;
        nd.number = num;
        for (std::size_t k = 0; k < 6; ++k) nd.xyzrot[k] = rfield(3 + k);
    }
    if (nd.number <= 0) return illegal(AccountKind::kNodes, "", "an N command that does not read", "N command is illegal");
    store_.update_node(nd);
    return 0;
}

void Parser::put_element(Element& e, bool update) {
    if (update)
        (void)store_.update_element(e);
    else
        store_.put_element(e);
}

// E: an element by its nodes under the current TYPE and REAL attributes.
// MASS21 elements become point masses on their node (the masses are the
// values of the real-constant set); the node is given by number or by its
// location, "node(x,y,z)", which takes the stored node nearest to it.
// A mass per degree of freedom of the node: six values.
// Elements of other types are reported and skipped.
int Parser::cmd_e() {
    const int ename =
        current_type_ >= 1 && current_type_ <= kMaxTypeNumber ? st_.types[static_cast<std::size_t>(current_type_)] : 0;
    if (ename != 21) {
        read_left_out(AccountKind::kElements, element_label(ename > 0 ? ename : -1, current_type_),
                      "E commands of an element type other than MASS21 are not translated");
        put_numbers("E command for element type $$$$$$$$ is not translated", {current_type_});
        MSGUSE(1);
        return 0;
    }
    if (n() < 2) return illegal(AccountKind::kElements, element_label(21, current_type_), "an E command that does not read", "E command is illegal");
    int node = 0;
    const std::string_view f2 = field(2);
    if (f2.substr(0, 5) == "NODE(") {
        std::array<double, 3> xyz{};
        std::string_view z = field(4);
        if (!z.empty() && z.back() == ')') z.remove_suffix(1);
        if (n() < 4 || !real_of(trim(f2.substr(5)), xyz[0]) || !real_of(field(3), xyz[1]) || !real_of(trim(z), xyz[2]))
            return illegal(AccountKind::kElements, element_label(21, current_type_), "an E command that does not read", "E command is illegal");
        double best = -1;
        for (std::size_t i = 0; i < store_.nodes.size(); ++i) {
            const auto& p = store_.nodes.xyz(i);
            const double dx = p[0] - xyz[0], dy = p[1] - xyz[1], dz = p[2] - xyz[2];
            const double d = dx * dx + dy * dy + dz * dz;
            if (best < 0 || d < best) {
                best = d;
                node = store_.nodes.number(i);
            }
        }
    } else if (!int_of(f2, node)) {
        return illegal(AccountKind::kElements, element_label(21, current_type_), "an E command that does not read", "E command is illegal");
    }
    const std::string label = element_label(ename, current_type_);
    if (node <= 0 || store_.find_node(node) < 0) {
        read_left_out(AccountKind::kElements, label, "a point mass on a node that is not defined");
        put_numbers("Point mass at node $$$$$$$$ skipped: node not found", {node});
        MSGUSE(1);
        return 0;
    }
    const int i = store_.find_set(current_real_, -1);
    if (i < 0) {
        read_left_out(AccountKind::kElements, label, "a point mass whose real constant set is not defined");
        put_numbers("Real constant record $$$$$$ was not found", {current_real_});
        MSGUSE(1);
        return 0;
    }
    current_account().read(AccountKind::kElements, label);
    const std::vector<double>& v = store_.sets[static_cast<std::size_t>(i)].values;
    ModelStore::PointMass m;
    m.node = node;
    m.itype = current_type_;
    m.set = current_real_;
    // MASS21 holds six constants (three masses, three inertias); those the
    // set leaves out are 0.
    m.masses.assign(6, 0.0);
    std::copy_n(v.begin(), std::min<std::size_t>(v.size(), 6), m.masses.begin());
    store_.point_masses.push_back(std::move(m));
    (void)store_.mark_node(node, 1);
    return 0;
}

int Parser::cmd_en() {
    if (n() < 2) return illegal(AccountKind::kElements, "EN commands", "an EN command that does not read", "EN command is illegal");
    const std::string_view form = field(2);
    if (form == "R5.1" || form == "R5.5" || form == "UNBL") {
        if (n() < 3) return illegal(AccountKind::kElements, "EN commands", "an EN command that does not read", "EN command is illegal");
        const bool r55 = form != "R5.1";
        if (field(3) == "ATTR") {
            // "EN,R5.5,ATTR,-1": the line that closes an element block.
            if (n() <= 5 && trim(field(4)) == "-1") return 0;
            if (n() < (r55 ? 10u : 8u)) return illegal(AccountKind::kElements, "EN commands", "an EN command that does not read", "EN command is illegal - too few arguments");
            const int num = ifield(r55 ? 10 : 8);
            Element e;
            const int i = store_.find_element(num);
            if (i >= 0) e = store_.elements[static_cast<std::size_t>(i)];
            e.nnodes = std::clamp(ifield(4), 0, kMaxElementNodes);
            if (r55) {
                for (std::size_t k = 0; k < 5; ++k) e.attr[k] = ifield(5 + k);
                if (n() >= 12) e.attr[5] = ifield(12);
                if (n() >= 11) e.attr[6] = ifield(11);
                if (n() >= 13) e.attr[9] = ifield(13);
            } else {
                for (std::size_t k = 0; k < 3; ++k) e.attr[k] = ifield(5 + k);
                if (n() >= 9) e.attr[4] = ifield(9);
                if (n() >= 11) e.attr[5] = ifield(11);
                if (n() >= 10) e.attr[6] = ifield(10);
                if (n() >= 12) e.attr[9] = ifield(12);
            }
            e.attr[8] = e.nnodes;
            e.attr[10] = num;
            if (num <= 0) return illegal(AccountKind::kElements, "EN commands", "an EN command that does not read", "EN command is illegal");
            if (!number_fits(num, "Element")) return kNumberTooLarge;
            put_element(e, true);
            return 0;
        }
        if (field(3) == "NODE") {
            const int last = store_.last_element;
            const int i = last > 0 ? store_.find_element(last) : -1;
            if (i < 0) {
                put("Error in call to GLSTEL - last modified element not found", 1);
                return -2;
            }
            Element e = store_.elements[static_cast<std::size_t>(i)];
            const int k = std::min(e.nnodes, static_cast<int>(n()) - 3);
            for (int j = 0; j < k; ++j) e.nodes[static_cast<std::size_t>(j)] = ifield(4 + static_cast<std::size_t>(j));
            store_.elements.set(static_cast<std::size_t>(i), e);
            store_.last_element = e.number();
            return 0;
        }
        MSGPUT("EN command has unknown data type $$$$$$");
        MSGFTX(shown(field(3)));
        MSGUSE(1);
        return 0;
    }
    if (n() < 3) return illegal(AccountKind::kElements, "EN commands", "an EN command that does not read", "EN command is illegal");
    if (field(3) == "P") return illegal(AccountKind::kElements, "EN commands", "an EN command of a picked element (P)", "EN command is skipped");
    // EN,IEL,I,J,...: the element takes the attributes made current (MAT,
    // TYPE, REAL, SECNUM, ESYS).
    Element e;
    e.attr[0] = current_mat_;
    e.attr[1] = current_type_;
    e.attr[2] = current_real_;
    e.attr[3] = current_secnum_;
    e.attr[4] = current_esys_;
    e.attr[10] = ifield(2);
    if (e.attr[10] <= 0) return illegal(AccountKind::kElements, "EN commands", "an EN command that does not read", "EN command is illegal");
    if (!number_fits(e.attr[10], "Element")) return kNumberTooLarge;
    for (std::size_t k = 3; k <= std::min<std::size_t>(n(), 3 + kMaxElementNodes - 1); ++k) {
        int v = 0;
        if (int_of(field(k), v) && v != 0) e.nodes[static_cast<std::size_t>(e.nnodes++)] = v;
    }
    e.attr[8] = e.nnodes;
    put_element(e, true);
    return 0;
}

int Parser::cmd_r() {
    if (n() < 2) return illegal(AccountKind::kProperties, "real constant sets", "an R command that does not read", "R command is illegal");
    RealSet s;
    s.classkey = -1;
    s.kind = -1;
    if (field(2) == "R5.0") {
        if (n() <= 5) return illegal(AccountKind::kProperties, "real constant sets", "an R command that does not read", "R command is illegal");
        s.number = ifield(3);
        const int i = store_.find_set(s.number, -1);
        if (i >= 0) s = store_.sets[static_cast<std::size_t>(i)];
        if (field(4) != "LOC") {
            MSGPUT("R command has unknown data type $$$$$$");
            MSGFTX(shown(field(4)));
            MSGUSE(1);
            read_left_out(AccountKind::kProperties, "real constants", "an R5.0 command of a data type other than LOC");
            return 0;
        }
        int start = 0;
        if (!int_of(field(5), start)) {
            MSGPUT("Error in $$$$$$$ when getting integer from text.");
            MSGFTX("APREAL");
            MSGPUT("Data are lost.");
            MSGUSE(1);
            return -2;
        }
        if (start < 1 || start + 2 > kMaxSetValues) {
            put_numbers("R command position $$$$$$$$ is outside 1 to $$$$$$$$: skipped", {start, kMaxSetValues - 2});
            MSGUSE(1);
            read_left_out(AccountKind::kProperties, "real constants", "an R5.0 LOC position outside the set's values");
            return 0;
        }
        int last = 0;
        for (int k = 0; k < 3; ++k) {
            const std::size_t f = 6 + static_cast<std::size_t>(k);
            if (f > n()) break;
            const std::size_t pos = static_cast<std::size_t>(start + k);
            if (s.values.size() < pos) s.values.resize(pos, 0.0);
            double v = 0;
            if (!real_of(field(f), v) && !trim(field(f)).empty()) {
                MSGPUT("Error in $$$$$$$ when getting real from text");
                MSGFTX("APREAL");
                MSGUSE(1);
            }
            s.values[pos - 1] = v;
            last = start + k;
        }
        (void)last;
    } else {
        // R,NSET,R1,R2,R3,R4,R5,R6
        if (!int_of(field(2), s.number) || s.number <= 0) return illegal(AccountKind::kProperties, "real constant sets", "an R command that does not read", "R command is illegal");
        const int i = store_.find_set(s.number, -1);
        if (i >= 0) s = store_.sets[static_cast<std::size_t>(i)];
        if (s.values.size() < 6) s.values.resize(6, 0.0);
        for (std::size_t k = 0; k < 6 && 3 + k <= n(); ++k) s.values[k] = rfield(3 + k);
        while (s.values.size() > 1 && s.values.back() == 0.0) s.values.pop_back();
    }
    store_.update_set(s);
    return 0;
}

int Parser::cmd_sectype() {
    if (n() < 3) {
        store_.current_section = 0;
        return 0;
    }
    RealSet s;
    if (!int_of(field(2), s.number) || s.number == 0) s.number = store_.max_section + 1;
    const std::string_view type = field(3);
    const std::string_view sub = field(4);
    if (type == "SHELL") {
        // A shell section: its thickness is the sum of its layers (SECDATA
        // or SECBLOCK).
        s.classkey = kShellSection;
        s.kind = 0;
        if (n() >= 5) s.name = std::string(field(5).substr(0, 10));
        store_.put_set(s, st_.release);
        store_.current_section = s.number;
        return 0;
    }
    if (type != "BEAM" || n() < 4) {
        store_.current_section = 0;
        return 0;
    }
    int code = 0;
    for (const SectionShape& sh : kSectionShapes)
        if (sub == sh.subtype) code = sh.code;
    if (code == 0) {
        MSGPUT("Unsupported section type used $$$$$$ !!");
        MSGFTX(shown(sub));
        MSGUSE(2);
    }
    if (n() >= 5) s.name = std::string(field(5).substr(0, 10));
    s.subtype = std::string(sub.substr(0, 10));
    s.classkey = kBeamSection;
    s.kind = code;
    store_.put_set(s, st_.release);
    store_.current_section = s.number;
    return 0;
}

// The set of the current section (a beam or a shell section); -1 when none.
int current_set(const ModelStore& store) {
    if (store.current_section <= 0) return -1;
    const int i = store.find_set(store.current_section, kBeamSection);
    return i >= 0 ? i : store.find_set(store.current_section, kShellSection);
}

int Parser::cmd_secdata() {
    if (n() < 2) return 0;
    const int i = current_set(store_);
    if (i < 0)
        return read_left_out(AccountKind::kProperties, "sections", "SECDATA without a section it belongs to"), 0;
    RealSet& s = store_.sets[static_cast<std::size_t>(i)];
    std::size_t last = n();
    while (last > 1 && trim(field(last)).empty()) --last;
    std::vector<double> v(last - 1, 0.0);
    for (std::size_t k = 2; k <= last; ++k) {
        if (!real_of(field(k), v[k - 2]) && !trim(field(k)).empty()) {
            MSGPUT("Error in $$$$$$$ when getting real from text");
            MSGFTX("APSECD");
            MSGUSE(1);
        }
    }
    if (!section_values_hold(s, v)) return 0;
    if (s.classkey == kShellSection) {
        // One layer: thickness, material, angle, points; the section's
        // thickness is the sum of its layers'.
        if (s.values.empty()) s.values.assign(1, 0.0);
        s.layers.push_back({v.size() > 0 ? v[0] : 0.0, v.size() > 1 ? v[1] : 0.0, v.size() > 2 ? v[2] : 0.0});
        s.values[0] += s.layers.back()[0];
        return 0;
    }
    if (s.subtype == "RECT") {
        const double b = v.size() > 0 ? v[0] : 0.0, h = v.size() > 1 ? v[1] : 0.0;
        v = {-b / 2, -h / 2, b / 2, -h / 2, b / 2, h / 2, -b / 2, h / 2};
    } else if (s.subtype == "CSOLID") {
        v = {0.0, v.empty() ? 0.0 : v[0]};
    }
    s.values = std::move(v);
    return 0;
}

// The values V of a SECDATA line (a SECBLOCK row) of section S held to
// their meanings by the section's subtype: false, with the section
// refused (no record is written for it, its elements name none) and
// counted lost once, when one is outside its meaning. A later line of
// values that hold takes the section up again.
bool Parser::section_values_hold(RealSet& s, std::span<const double> v) {
    const std::string_view subtype = s.classkey == kShellSection ? std::string_view("SHELL") : s.subtype;
    const SectionMeaning* m = nullptr;
    for (const SectionMeaning& sm : kSectionMeanings)
        if (sm.subtype == subtype) m = &sm;
    if (m == nullptr) return true;
    const ValueAt at{line_no_, field(1), "section " + std::to_string(s.number), st_.refusals};
    std::string reason;
    bool holds = true;
    for (std::size_t k = 0; k < m->values.size() && holds; ++k)
        if (!m->values[k].name.empty()) holds = value_holds(m->values[k], k < v.size() ? v[k] : 0.0, at, reason);
    for (const ValueRelation& r : m->relations)
        if (holds) holds = relation_holds(r, v, m->values, at, reason);
    if (!holds) {
        s.lost = reason;
        s.written = kNotWritten;
        return false;
    }
    // A beam section's values are those of its last SECDATA line; a shell
    // section's layers add up, and one refused refuses the section.
    if (s.written == kNotWritten && s.classkey != kShellSection) {
        s.lost.clear();
        s.written = 0;
    }
    return true;
}

int Parser::cmd_secoffset() {
    if (n() < 2) return 0;
    const int i = current_set(store_);
    if (i < 0)
        return read_left_out(AccountKind::kProperties, "sections", "SECOFFSET without a section it belongs to"), 0;
    RealSet& s = store_.sets[static_cast<std::size_t>(i)];
    s.offkind = std::string(field(2).substr(0, 10));
    s.offsets[1] = rfield(3);
    s.offsets[2] = rfield(4);
    return 0;
}

// A label of a property the material records hold (the major Poisson's
// ratios among them): its meaning; nullptr for a label not translated.
const ValueMeaning* material_meaning(std::string_view label) {
    for (const ValueMeaning& m : kMaterialMeanings)
        if (m.name == label) return &m;
    return nullptr;
}
bool material_label(std::string_view label) { return material_meaning(label) != nullptr; }

void Parser::store_material(int number, std::string_view label, double value) {
    // A value outside its meaning is refused: the property keeps what it
    // held (nothing, unless an earlier line gave it).
    if (const ValueMeaning* m = material_meaning(label); m != nullptr) {
        std::string reason;
        if (!value_holds(*m, value, {line_no_, field(1), "material " + std::to_string(number), st_.refusals}, reason)) {
            read_left_out(AccountKind::kMaterials, "properties", reason);
            return;
        }
    }
    // Major Poisson's ratios become the minor ones the records hold.
    std::string_view lab = label;
    int slot = 0;
    for (std::size_t k = 0; k < kMaterialLabels.size(); ++k)
        if (lab == kMaterialLabels[k]) slot = static_cast<int>(k) + 1;
    std::array<double, 6> v{};
    v[0] = value;
    if (slot == 0 && (lab == "PRXY" || lab == "PRYZ" || lab == "PRXZ")) {
        slot = lab == "PRXY" ? 2 : lab == "PRYZ" ? 9 : 10;
        const int i = store_.find_material(number);
        const auto get = [&](int sl) {
            if (i < 0) return 0.0;
            const Material& m = store_.materials[static_cast<std::size_t>(i)];
            return sl <= m.slots ? m.values[static_cast<std::size_t>(sl - 1)][0] : 0.0;
        };
        double ex = get(1), ey = get(7), ez = get(8);
        if (ey == 0.0) ey = ex;
        if (ez == 0.0) ez = ey;
        if (lab == "PRXY" && ex != 0.0) v[0] = value * ey / ex;
        if (lab == "PRYZ" && ey != 0.0) v[0] = value * ez / ey;
        if (lab == "PRXZ" && ex != 0.0) v[0] = value * ez / ex;
        lab = kMaterialLabels[static_cast<std::size_t>(slot - 1)];
    }
    if (slot == 0) {
        const std::string lab6 = shown(label.substr(0, 6));
        if (nonstructural_label(label))
            read_left_out(AccountKind::kMaterials, "properties", kNotStructural, 1, Harm::kHarmless);
        else
            read_left_out(AccountKind::kMaterials, "properties", lab6 + ": not translated");
        MSGPUT("Illegal material label $$$$$$ used!!");
        MSGFTX(shown(label));
        MSGUSE(0);
        return;
    }
    if (number <= 0) return;
    store_.update_material(number, lab, v, slot);
}

// The value of property LABEL material NUMBER holds (at its first
// temperature); false when it holds none.
bool Parser::stored_material_value(int number, std::string_view label, double& v) const {
    const int i = store_.find_material(number);
    if (i < 0) return false;
    const Material& m = store_.materials[static_cast<std::size_t>(i)];
    for (int k = 0; k < m.slots; ++k)
        if (m.labels[static_cast<std::size_t>(k)] == label) {
            v = m.values[static_cast<std::size_t>(k)][0];
            return true;
        }
    return false;
}

// Values of a property the working file cannot hold beside the one it
// keeps (KEPT): the fields FIRST to LAST that are not blank, each lost for
// REASON, but a value the same as the one kept, which has nothing to
// carry. False when one of them is no number (the line is refused).
bool Parser::further_values(std::size_t first, std::size_t last, bool has_kept, double kept, std::string_view reason) {
    for (std::size_t k = first; k <= last; ++k) {
        if (trim(field(k)).empty()) continue;
        double v = 0;
        if (!value_field(k, v)) return false;
        if (has_kept && v == kept) {
            read_left_out(AccountKind::kMaterials, "properties", "the same value at a further temperature", 1,
                          Harm::kNothingToCarry);
            continue;
        }
        read_left_out(AccountKind::kMaterials, "properties", reason);
        if (!mpdata_warned_) {
            put_numbers("Line $$$$$$$$: MPDATA values of further temperatures are not used", {line_no_});
            MSGUSE(1);
            mpdata_warned_ = true;
        }
    }
    return true;
}

// The material number of field K: a blank field is the material MAT
// made current (1 unless MAT gave another), as ANSYS takes it; false when
// it does not read (the line is refused, as a bad block row is).
bool Parser::material_number(std::size_t k, int& num) {
    if (int_of(field(k), num)) return true;
    if (trim(field(k)).empty()) {
        num = current_mat_;
        return true;
    }
    put_numbers("Line $$$$$$$$: field $$ of the command is no material number:", {line_no_, static_cast<long long>(k)});
    MSGATX(0, shown(field(k).substr(0, 40)));
    MSGUSE(2);
    internal_error(kRowBadField, line_);
    return false;
}

// MP,Lab,MAT,C0,C1,C2,C3,C4: a material number or a value that does not
// read refuses the line, as a bad block row is refused. C0 is the value;
// the temperature coefficients C1 to C4, which the working file cannot
// hold, are lost where they are not 0.
int Parser::cmd_mp() {
    if (n() < 4)
        return read_left_out(AccountKind::kMaterials, "properties", "an MP command without its value"), 0;
    int num = 0;
    if (!material_number(3, num)) return 0;
    // A label that is not translated: its value is not read.
    if (!material_label(field(2))) return store_material(num, field(2), 0.0), 0;
    double v = 0;
    if (!value_field(4, v)) return 0;
    for (std::size_t k = 5; k <= 8; ++k) {
        double c = 0;
        if (!value_field(k, c)) return 0;
        if (c != 0) read_left_out(AccountKind::kMaterials, "properties", kTemperatureCoefficients);
    }
    store_material(num, field(2), v);
    return 0;
}

// MPDATA,Lab,MAT,STLOC,C1,...,C6 (R5.0: MPDATA,R5.0,,Lab,MAT,STLOC,C1,C2,C3):
// the values of the temperatures STLOC, STLOC + 1, ... (MPTEMP). The
// working file holds one value a property: that of the first temperature;
// the values of the others are lost, but those the same as it.
int Parser::cmd_mpdata() {
    if (n() < 5) return read_left_out(AccountKind::kMaterials, "properties", "an MPDATA command without its value"), 0;
    int num = 0, stloc = 1;
    double value = 0;
    const bool record = field(2) == "R5.0" || field(2) == "UNBL";
    const std::size_t at = record ? 4 : 2;  // the label; the number, STLOC and the values follow
    const std::string_view label = field(at);
    if (!material_number(at + 1, num)) return 0;
    // A label that is not translated: its value is not read.
    if (!material_label(label)) return store_material(num, label, 0.0), 0;
    stloc = ifield(at + 2, 1);
    const std::size_t first = record ? 7 : 5, last = record ? 9 : 10;
    if (stloc != 1) {
        double kept = 0;
        const bool has = stored_material_value(num, label, kept);
        // A field that is no number refuses the line (said there); nothing
        // of such a line is stored either way.
        (void)further_values(first, last, has, kept, kFurtherTemperatures);
        return 0;
    }
    if (!value_field(first, value)) return 0;
    if (!further_values(first + 1, last, true, value, kFurtherTemperatures)) return 0;
    store_material(num, label, value);
    return 0;
}

int Parser::cmd_local() {
    if (n() < 5) return 0;
    LocalSystem l;
    int group = 0;
    std::array<double, 6> v{};
    std::string label;
    // LOCAL,R5.0,... and LOCAL,UNBL,... (current archives): the kind in
    // field 3.
    if (record_form(field(2))) {
        label = std::string(field(3));
        if (label == "LOC") group = 1;
        if (label == "ANG") group = 2;
        if (label == "PRM") group = 3;
        if (group == 0) {
            MSGPUT("Illegal local coordinate system label $$$$$$ used!!");
            MSGFTX(shown(label));
            MSGUSE(2);
            return 0;
        }
        l.number = ifield(4);
        l.second = ifield(5);
        for (std::size_t k = 0; k < 3; ++k) v[k] = rfield(6 + k);
    } else {
        // LOCAL,KCN,KCS,XC,YC,ZC,THXY,THYZ,THZX: origin and angles.
        l.number = ifield(2);
        l.second = ifield(3);
        group = 1;
        label = "LOC";
        for (std::size_t k = 0; k < 3; ++k) v[k] = rfield(4 + k);
        std::array<double, 6> a{};
        for (std::size_t k = 0; k < 3; ++k) a[k] = rfield(7 + k);
        const int i = store_.locals.find(l.number);
        LocalSystem& r = i >= 0 ? store_.locals.records[static_cast<std::size_t>(i)] : l;
        r.maxg = std::max(r.maxg, 2);
        r.labels[1] = "ANG";
        r.values[1] = a;
        if (i < 0) {
            store_.locals.records.push_back(r);
            store_.locals.index[l.number] = static_cast<int>(store_.locals.records.size()) - 1;
        }
    }
    if (l.number <= 0) return 0;
    int i = store_.locals.find(l.number);
    if (i < 0) {
        store_.locals.records.push_back(l);
        i = static_cast<int>(store_.locals.records.size()) - 1;
        store_.locals.index[l.number] = i;
    }
    LocalSystem& r = store_.locals.records[static_cast<std::size_t>(i)];
    r.maxg = std::max(r.maxg, group);
    r.second = l.second;
    r.labels[static_cast<std::size_t>(group - 1)] = label;
    r.values[static_cast<std::size_t>(group - 1)] = v;
    return 0;
}

int label_index(std::string_view label, std::span<const std::string_view> labels) {
    for (std::size_t k = 0; k < labels.size(); ++k)
        if (label == labels[k]) return static_cast<int>(k) + 1;
    return 0;
}

bool Parser::value_field(std::size_t k, double& v) {
    v = 0.0;
    if (trim(field(k)).empty() || real_of(field(k), v)) return true;
    put_numbers("Line $$$$$$$$: field $$ of the command is no number:", {line_no_, static_cast<long long>(k)});
    MSGATX(0, shown(field(k).substr(0, 40)));
    MSGUSE(2);
    internal_error(kRowBadField, line_);
    return false;
}

bool Parser::load_nodes(std::string_view word, std::size_t n_labels, std::vector<int>& nodes, std::size_t end) {
    nodes.clear();
    const std::string_view f2 = field(2);
    int node = 0;
    if (f2 == "ALL" && selection_[0].state != Selection::State::kUnknown) {
        nodes = selected_numbers(0);
        return true;
    }
    if (node_number(f2, node) != 0 || node <= 0) {
        load_dropped(word, "on node " + shown(f2.substr(0, 20)) + ": not a node this reader follows",
                     static_cast<long long>(n_labels));
        MSGPUT(widened("$ command for node $$$$$$$$ is not handled.", {word.size(), f2.size()}));
        MSGFTX(word);
        MSGFTX(shown(f2));
        MSGUSE(1);
        return false;
    }
    // NODE to NEND by NINC: the stored nodes of the range (a blank NEND is
    // NODE, a blank or negative NINC is 1).
    int last = node, inc = 1;
    if (!trim(field(end)).empty() && !int_of(field(end), last)) last = node;
    if (!trim(field(end + 1)).empty() && (!int_of(field(end + 1), inc) || inc < 1)) inc = 1;
    nodes.push_back(node);
    for (long long x = static_cast<long long>(node) + inc; x <= std::min(last, store_.max_node); x += inc)
        if (store_.find_node(static_cast<int>(x)) >= 0) nodes.push_back(static_cast<int>(x));
    return true;
}

// F,NODE,Lab,VALUE,VALUE2,NEND,NINC: a force or moment on each node of the
// range, VALUE2 its imaginary part.
int Parser::cmd_f() {
    if (!node_at_location()) return illegal(AccountKind::kLoads, "F", "an F command that does not read", "F command is illegal");
    if (n() <= 3) return illegal(AccountKind::kLoads, "F", "an F command that does not read", "F command is illegal");
    double v1 = 0, v2 = 0;
    if (!value_field(4, v1) || !value_field(5, v2)) return 0;
    std::vector<int> nodes;
    if (!load_nodes("F", 1, nodes)) return 0;
    const auto count = static_cast<long long>(nodes.size());
    const int d = label_index(field(3), kForceLabels);
    if (d == 0) {
        load_dropped("F", "label " + shown(field(3).substr(0, 10)) + " is not translated", count);
        return 0;
    }
    for (const int node : nodes) store_.load_state.force(node, d, v1, v2);
    return 0;
}

// D,NODE,Lab,VALUE,VALUE2,NEND,NINC,Lab2,...,Lab6: the degrees of freedom
// Lab to Lab6 (ALL: the six) of each node of the range fixed, or given
// VALUE (VALUE2 its imaginary part).
int Parser::cmd_d() {
    if (!node_at_location()) return illegal(AccountKind::kLoads, "D", "a D command that does not read", "D command is illegal");
    if (n() <= 2) return illegal(AccountKind::kLoads, "D", "a D command that does not read", "D command is illegal");
    double v1 = 0, v2 = 0;
    if (!value_field(4, v1) || !value_field(5, v2)) return 0;
    std::vector<std::string_view> labels = {field(3)};
    for (std::size_t k = 8; k <= std::min<std::size_t>(n(), 12); ++k)
        if (!trim(field(k)).empty()) labels.push_back(field(k));
    std::vector<int> dofs;
    std::vector<std::string_view> unknown;
    for (const std::string_view lab : labels) {
        if (lab == "ALL") {
            for (int k = 1; k <= 6; ++k) dofs.push_back(k);
        } else if (const int d = label_index(lab, kDofLabels); d != 0) {
            dofs.push_back(d);
        } else {
            unknown.push_back(lab);
        }
    }
    std::vector<int> nodes;
    if (!load_nodes("D", dofs.size() + unknown.size(), nodes)) return 0;
    const auto count = static_cast<long long>(nodes.size());
    for (const std::string_view lab : unknown)
        load_dropped("D", "label " + shown(lab.substr(0, 10)) + " is not translated", count);
    for (const int node : nodes)
        for (const int d : dofs) store_.load_state.constraint(node, d, v1, v2);
    return 0;
}

int Parser::cmd_accel(std::string_view word) {
    if ((word == "ACEL" && n() < 2) || (word == "CGLOC" && n() < 2) || (word == "DOMEGA" && n() < 3)) {
        load_dropped(word, "a command that does not read");
        MSGPUT(word == "ACEL"    ? "ACCEL command is illegal"
               : word == "CGLOC" ? "CGLOC command is illegal"
                                 : "DOMEGA command is illegal");
        MSGUSE(0);
        return 0;
    }
    std::array<double, 3> v{};
    for (std::size_t k = 0; k < 3; ++k) v[k] = rfield(2 + k);
    store_.load_state.acceleration(word == "CGLOC" ? 0 : word == "ACEL" ? 1 : 2, v);
    return 0;
}

// Four reals of 16 characters from the next line (the R5.0 forms of SFBEAM
// and SFE); 0, or a reported read problem (nothing is then stored).
int Parser::four_values_line(std::array<double, 4>& v) {
    std::string_view line;
    const int rs = read_line(line, false);
    if (rs == kNotText) return 1;
    if (rs != 0) {
        external_error(rs);
        return 1;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = k * 16;
        const std::string_view cell = at < line.size() ? std::string_view(line).substr(at, 16) : std::string_view();
        if (!read_real_field(cell, v[k])) {
            internal_error(kRowBadField, line);
            return 1;
        }
    }
    return 0;
}

int Parser::cmd_sfbeam() {
    if (n() < 5) return illegal(AccountKind::kLoads, "SFBEAM", "an SFBEAM command that does not read", "SFBEAM command is illegal");
    std::array<double, 4> v{};
    std::array<double, 2> off{};
    int elem = 0;
    const bool numbered = int_of(field(2), elem) && elem > 0;
    const int key = ifield(3);
    const std::string_view label = field(4);
    if (field(5) == "R5.0") {
        off = {rfield(6), rfield(7)};
        if (four_values_line(v) != 0) return 0;
    } else {
        v[0] = rfield(5);
        for (std::size_t k = 1; k < 4; ++k) v[k] = trim(field(5 + k)).empty() ? v[0] : rfield(5 + k);
        off = {rfield(9), rfield(10)};
    }
    const bool all = field(2) == "ALL" && selection_[1].state != Selection::State::kUnknown;
    if (!numbered && !all) {
        load_dropped("SFBEAM", "on element " + shown(field(2).substr(0, 20)) + ": not an element this reader follows");
        MSGPUT("SFBEAM command for element $$$$$$$$ is not handled.");
        MSGFTX(shown(field(2)));
        MSGUSE(1);
        return 0;
    }
    const std::vector<int> targets = all ? selected_numbers(1) : std::vector<int>{elem};
    const auto count = static_cast<long long>(targets.size());
    if (label != "PRES" && v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) {
        load_dropped("SFBEAM", kZeroLoad, count, Harm::kNothingToCarry);
        return 0;
    }
    if (label != "PRES") {
        load_dropped("SFBEAM", "label " + shown(label.substr(0, 10)) + " is not translated", count);
        MSGPUT("SFBEAM command has unknown surface load on beam type $$$$$$");
        MSGFTX(shown(label));
        MSGUSE(1);
        return 0;
    }
    if (key < 1 || key > 5) {
        load_dropped("SFBEAM", "a load key outside 1 to 5", count);
        return put("SURFACE LOAD ON BEAM data is illegal!!", 1), 0;
    }
    // The offsets from the two ends (their sum against the beam's length is
    // held where the beam is known).
    const ValueAt at{line_no_, "SFBEAM", "element " + std::string(field(2)), st_.refusals};
    std::string reason;
    if (!value_holds({"IOFFST", kBeamLoadOffset.range, kBeamLoadOffset.meaning}, off[0], at, reason) ||
        !value_holds({"JOFFST", kBeamLoadOffset.range, kBeamLoadOffset.meaning}, off[1], at, reason))
        return load_dropped("SFBEAM", reason, count), 0;
    for (const int e : targets) store_.load_state.beam_load(e, key, v, off);
    return 0;
}

void Parser::put_surface_load(int elem, int face, const std::array<double, 4>& v) {
    store_.load_state.pressure(elem, face, v);
}

int Parser::cmd_sfe() {
    if (n() < 6) return illegal(AccountKind::kLoads, "SFE", "an SFE command that does not read", "SFE command is illegal");
    std::array<double, 4> v{};
    int elem = 0;
    const bool numbered = int_of(field(2), elem) && elem > 0;
    const int face = ifield(3);
    const std::string_view label = field(4);
    if (field(6) == "R5.0") {
        if (four_values_line(v) != 0) return 0;
    } else {
        v[0] = rfield(6);
        for (std::size_t k = 1; k < 4; ++k) v[k] = trim(field(6 + k)).empty() ? v[0] : rfield(6 + k);
    }
    const bool all = field(2) == "ALL" && selection_[1].state != Selection::State::kUnknown;
    if (!numbered && !all) {
        load_dropped("SFE", "on element " + shown(field(2).substr(0, 20)) + ": not an element this reader follows");
        MSGPUT("SFE command for element $$$$$$$$ is not handled.");
        MSGFTX(shown(field(2)));
        MSGUSE(1);
        return 0;
    }
    const std::vector<int> targets = all ? selected_numbers(1) : std::vector<int>{elem};
    const auto count = static_cast<long long>(targets.size());
    if (label != "PRES" && v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) {
        load_dropped("SFE", kZeroLoad, count, Harm::kNothingToCarry);
        return 0;
    }
    if (label != "PRES") {
        load_dropped("SFE", "label " + shown(label.substr(0, 10)) + " is not translated", count);
        MSGPUT("SFE command has unknown surface load type $$$$$$");
        MSGFTX(shown(label));
        MSGUSE(1);
        return 0;
    }
    if (face < 1 || face > 6) {
        load_dropped("SFE", "a face outside 1 to 6", count);
        return put("SURFACE LOAD data is illegal!!", 1), 0;
    }
    for (const int e : targets) put_surface_load(e, face, v);
    return 0;
}

// ---- Loads by location ----------------------------------------------------------

// The stored node nearest to XYZ; 0 when no node is stored. The nodes are
// kept sorted by x, so a search looks only at those whose x is close enough.
int Parser::nearest_node(const std::array<double, 3>& xyz) {
    if (by_x_.size() != store_.nodes.size()) {
        by_x_.clear();
        by_x_.reserve(store_.nodes.size());
        for (std::size_t i = 0; i < store_.nodes.size(); ++i)
            by_x_.emplace_back(store_.nodes.xyz(i)[0], static_cast<int>(i));
        std::sort(by_x_.begin(), by_x_.end());
    }
    double best = -1;
    int found = 0;
    const auto at = std::lower_bound(by_x_.begin(), by_x_.end(), std::make_pair(xyz[0], -1));
    const auto try_node = [&](const std::pair<double, int>& e) {
        const auto& p = store_.nodes.xyz(static_cast<std::size_t>(e.second));
        const double dx = p[0] - xyz[0], dy = p[1] - xyz[1], dz = p[2] - xyz[2];
        if (best >= 0 && dx * dx >= best) return false;
        const double d = dx * dx + dy * dy + dz * dz;
        if (best < 0 || d < best) {
            best = d;
            found = store_.nodes.number(static_cast<std::size_t>(e.second));
        }
        return true;
    };
    for (auto it = at; it != by_x_.end() && try_node(*it); ++it) {}
    for (auto it = at; it != by_x_.begin() && try_node(*(it - 1)); --it) {}
    return found;
}

// NODE(x,y,z) over the three fields A, B and C: the nearest stored node.
bool Parser::location(std::string_view a, std::string_view b, std::string_view c, int& node) {
    if (a.substr(0, 5) != "NODE(") return false;
    c = trim(c);
    if (c.empty() || c.back() != ')') return false;
    c.remove_suffix(1);
    std::array<double, 3> xyz{};
    if (!real_of(trim(a.substr(5)), xyz[0]) || !real_of(b, xyz[1]) || !real_of(c, xyz[2])) return false;
    node = nearest_node(xyz);
    return true;
}

// F and D by location: "NODE(x", "y", "z)" in fields 2 to 4 become the
// number of the nearest node in field 2. False when field 2 begins a
// location that does not read.
bool Parser::node_at_location() {
    if (field(2).substr(0, 5) != "NODE(") return true;
    int node = 0;
    if (n() < 4 || !location(field(2), field(3), field(4), node)) return false;
    f_[1] = std::to_string(node);
    f_.erase(f_.begin() + 2, f_.begin() + 4);
    return true;
}

// A node or element number given as a number or as a node parameter; 0
// when it is one.
int Parser::node_number(std::string_view f, int& v) const {
    if (int_of(f, v)) return 0;
    const auto it = node_params_.find(std::string(trim(f)));
    if (it == node_params_.end()) return 1;
    v = it->second;
    return 0;
}

// ESLN,S,1,CORNER: the elements whose corner nodes all lie in the node
// selection; another form leaves the element selection unknown.
int Parser::cmd_esln() {
    selection_[1] = Selection::unknown();
    if (selection_[0].state == Selection::State::kUnknown || field(2) != "S") return 0;
    const std::vector<int> nodes = selected_numbers(0);
    const auto chosen = [&](int x) { return std::binary_search(nodes.begin(), nodes.end(), x); };
    std::vector<int> elements;
    for (std::size_t i = 0; i < store_.elements.size(); ++i) {
        const ElementView e = store_.elements.view(i);
        // The corners: the two ends of a beam or a link, the first four
        // nodes of a shell, every node of other elements.
        const int shape = search_type(element_type_of(st_, e.attr(1)));
        const int corners = shape == 188 || shape == 189 || shape == 8 ? 2
                            : shape == 63 || shape == 93               ? 4
                                                                       : e.nnodes;
        bool all = e.nnodes > 0;
        for (int k = 0; k < std::min(corners, e.nnodes) && all; ++k) all = chosen(e.node(static_cast<std::size_t>(k)));
        if (all) elements.push_back(e.number);
    }
    std::sort(elements.begin(), elements.end());
    elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
    selection_[1] = Selection::listed(std::move(elements), store_.elements.size());
    return 0;
}

std::vector<int> Parser::selected_numbers(int which) const {
    const Selection& sel = selection_[which];
    std::vector<int> out;
    const std::size_t size = which == 0 ? store_.nodes.size() : store_.elements.size();
    const auto number = [&](std::size_t i) { return which == 0 ? store_.nodes.number(i) : store_.elements.number(i); };
    const auto stored = [&](int x) { return which == 0 ? store_.find_node(x) >= 0 : store_.find_element(x) >= 0; };
    if (sel.state == Selection::State::kAll) {
        out.reserve(size);
        for (std::size_t i = 0; i < size; ++i) out.push_back(number(i));
    } else if (sel.state == Selection::State::kListed) {
        const int highest = which == 0 ? store_.max_node : store_.max_element;
        for (std::size_t k = 0; k < sel.ranges.size(); ++k) {
            const int a = sel.ranges[k];
            if (a <= 0) continue;
            const int b = k + 1 < sel.ranges.size() && sel.ranges[k + 1] < 0 ? -sel.ranges[++k] : a;
            for (long long x = a; x <= std::min(b, highest); ++x)
                if (stored(static_cast<int>(x))) out.push_back(static_cast<int>(x));
        }
        for (std::size_t i = sel.from; i < size; ++i) out.push_back(number(i));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<int> Parser::selected_entries(int which) const {
    const std::vector<int> numbers = selected_numbers(which);
    std::vector<int> out;
    for (std::size_t k = 0; k < numbers.size();) {
        std::size_t e = k;
        while (e + 1 < numbers.size() && numbers[e + 1] == numbers[e] + 1) ++e;
        out.push_back(numbers[k]);
        if (e > k) out.push_back(-numbers[e]);
        k = e + 1;
    }
    return out;
}

// S: a listed selection begins, empty, with what is stored from now on.
void Parser::select_listed(int which) {
    selection_[which] = Selection::listed({}, which == 0 ? store_.nodes.size() : store_.elements.size());
}

// NSEL / ESEL: S or A by number ranges (NODE or ELEM, VMIN, VMAX, VINC 1),
// ALL and NONE; any other selection is not followed.
int Parser::cmd_select(int which) {
    const std::string_view type = field(2);
    if (type == "ALL") {
        selection_[which] = Selection{};
        return 0;
    }
    if (type == "NONE") {
        select_listed(which);
        return 0;
    }
    const std::string_view item = field(3);
    int a = 0, b = 0;
    const bool numbered = (item == "NODE" || item == "ELEM") && node_number(field(5), a) == 0;
    if (!numbered || (type != "S" && type != "A") || ifield(7, 1) != 1) {
        selection_[which] = Selection::unknown();
        return 0;
    }
    if (node_number(field(6), b) != 0) b = a;
    Selection& sel = selection_[which];
    if (type == "S") select_listed(which);
    // Added to all: still all; added to one not followed: still not.
    if (sel.state != Selection::State::kListed) return 0;
    if (a <= 0 || b < a) return 0;
    sel.ranges.push_back(a);
    if (b > a) sel.ranges.push_back(-b);
    return 0;
}

// CMSEL,S or A,NAME: the members of a component this reader holds; ALL,
// NONE and any other form of a kind it cannot tell leave the selection not
// followed.
int Parser::cmd_cmsel() {
    const std::string_view type = field(2);
    const std::string_view name = field(3);
    const Component* c = nullptr;
    for (const Component& k : store_.components)
        if (k.name == name) c = &k;
    int which = -1;
    if (c != nullptr) {
        std::string kind = c->kind;
        for (char& ch : kind) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        which = kind == "NODE" ? 0 : kind == "ELEM" ? 1 : -1;
    }
    if (which < 0 || (type != "S" && type != "A")) {
        // The kind of what it selects is not known: both are not followed.
        const int only = field(4) == "NODE" ? 0 : field(4) == "ELEM" ? 1 : -1;
        for (int k = 0; k < 2; ++k)
            if (only < 0 || only == k) selection_[k] = Selection::unknown();
        return 0;
    }
    if (type == "S") select_listed(which);
    Selection& sel = selection_[which];
    if (sel.state != Selection::State::kListed) return 0;
    sel.ranges.insert(sel.ranges.end(), c->entries.begin(), c->entries.end());
    return 0;
}

// CM,NAME,NODE or ELEM: a component of the current selection.
int Parser::cmd_cm() {
    const std::string_view kind = field(3);
    const int which = kind == "NODE" ? 0 : kind == "ELEM" ? 1 : -1;
    if (which < 0 || n() < 3) return 0;
    if (selection_[which].state == Selection::State::kUnknown) {
        read_left_out(AccountKind::kSets, "", "made from a selection this converter does not follow");
        const std::string name = shown(field(2).substr(0, 32));
        MSGPUT(widened("Component $ is made from a selection this converter does not follow: skipped", {name.size()}));
        MSGFTX(name);
        MSGUSE(1);
        return 0;
    }
    Component c;
    c.name = std::string(field(2).substr(0, 32));
    c.kind = std::string(kind);
    c.entries = selected_entries(which);
    if (c.entries.empty())
        read_left_out(AccountKind::kSets, "", kNoMember, 1, Harm::kNothingToCarry);
    else
        store_.components.push_back(std::move(c));
    return 0;
}

// ---- Load steps ---------------------------------------------------------------------

// SOLVE and LSWRITE: the loads as they stand make a load case.
int Parser::load_case_end() {
    store_.load_state.form_case(st_.load_case, store_);
    ++st_.load_case;
    return 0;
}

// FCUM,Oper,RFACT,IFACT: how F commands take a force a node has: REPL
// (blank too) replaces it, ADD adds to it; the factors scale the values.
// IGNO (later F commands ignored) is not followed: counted as lost.
int Parser::cmd_fcum() {
    const std::string_view oper = field(2);
    if (!trim(oper).empty() && oper != "REPL" && oper != "ADD") {
        read_left_out(AccountKind::kCards, "commands", "FCUM: " + shown(oper.substr(0, 8)) + " is not followed");
        return 0;
    }
    store_.load_state.fcum = {.add = oper == "ADD", .real = rfield(3, 1.0), .imaginary = rfield(4, 1.0)};
    if (trim(field(3)).empty()) store_.load_state.fcum.real = 1.0;
    if (trim(field(4)).empty()) store_.load_state.fcum.imaginary = 1.0;
    return 0;
}

// FDELE / DDELE,NODE,Lab,NEND,NINC: forces or constraints deleted (Lab
// ALL or one label).
int Parser::cmd_delete(bool forces) {
    const std::string_view lab = field(3);
    const int comp =
        trim(lab).empty() || lab == "ALL" ? 0 : label_index(lab, forces ? std::span<const std::string_view>(kForceLabels)
                                                                          : std::span<const std::string_view>(kDofLabels));
    if (comp == 0 && !(trim(lab).empty() || lab == "ALL")) return 0;  // a label this reader holds no load of
    std::vector<int> nodes;
    if (!load_nodes(forces ? "FDELE" : "DDELE", 1, nodes, 4)) return 0;
    for (const int node : nodes) {
        if (forces)
            store_.load_state.delete_forces(node, comp);
        else
            store_.load_state.delete_constraints(node, comp);
    }
    return 0;
}

// LSCLEAR,Lab: ALL and FE clear the loads of the finite element model
// (and ALL and INER the accelerations); SOLID, LFACT and LSOPT touch
// nothing this reader holds.
int Parser::cmd_lsclear() {
    const std::string_view lab = field(2);
    const bool all = lab == "ALL";
    if (all || lab == "FE" || lab == "INER") {
        store_.load_state.clear(all || lab == "FE", all || lab == "INER");
        return 0;
    }
    if (lab == "SOLID" || lab == "LFACT" || lab == "LSOPT") return 0;
    read_left_out(AccountKind::kCards, "commands", "LSCLEAR: " + shown(lab.substr(0, 8)) + " is not followed");
    return 0;
}

// ---- Blocks -------------------------------------------------------------------

void Parser::external_error(int st) {
    MSGPUT("ERROR in external file READ = $$$$$$$$");
    MSGFIN(st);
    MSGPUT("when reading line:");
    const std::string_view data = data_given_ ? src_->last() : std::string_view(last_data_);
    MSGATX(0, shown(data.substr(0, 200)));
    MSGUSE(2);
    ++st_.read_errors;
    current_account().stopped(st == recio::kEndOfFile ? "the end of the file inside a block, after " + at_line()
                                                      : "a read error after " + at_line());
}

void Parser::internal_error(int st, std::string_view line) {
    MSGPUT("ERROR in internal file READ = $$$$$$$$");
    MSGFIN(st);
    MSGPUT("when reading line:");
    MSGATX(0, shown(line.substr(0, 200)));
    MSGUSE(2);
    ++st_.read_errors;
    current_account().stopped(at_line() + " does not read: " + shown(trim(line).substr(0, 40)));
}

// The next non-blank line of a block; its read status (reported). A row
// asks for an abort as the long loops of a command do: a Ctrl-C is seen
// at once, the window's abort key at its own pace, and only a request
// makes the command's abort test run (TRMNAT takes it and ends the
// command).
int Parser::next_block_line(std::string_view& line, bool format) {
    for (;;) {
        if (!format && abort_request_pending() && TRMNAT()) return -2;
        const int rs = read_line(line, !format);
        if (rs == kNotText) return rs;
        if (rs != 0) {
            external_error(rs);
            return rs;
        }
        // A line whose last byte is no blank is no blank line.
        if (!line.empty() && !is_blank(line.back())) return 0;
        if (first_nonblank(line) < line.size()) return 0;
    }
}

int Parser::fast_row(RowsAhead::Row& r) {
    if (!fast_) {
        if (fast_format_ == nullptr || fast_tries_ >= kFastEntries) return kFastOff;
        const int unit = src_->positioned_unit();
        if (unit == 0) return kFastOff;
        ++fast_tries_;
        if (!ahead_) ahead_ = std::make_unique<RowsAhead>(sizes_);
        if (!ahead_->worth() || !ahead_->enter(unit, *fast_format_)) return kFastOff;
        fast_ = true;
    }
    for (;;) {
        // As next_block_line asks before each line.
        if (abort_request_pending() && TRMNAT()) {
            leave_fast();
            return kFastAbort;
        }
        if (!ahead_->next(r)) {
            leave_fast();
            return kFastOff;
        }
        ++line_no_;
        if (r.ints == nullptr) continue;  // a blank line, passed over
        ++st_.rows_ahead;
        return kFastRow;
    }
}

void Parser::leave_fast() {
    if (!fast_) return;
    fast_ = false;
    bool took = false;
    const std::string_view last = ahead_->leave(took);
    if (!took) return;
    // The last line taken is the source's last line and the last data
    // line, as if the line road had read it.
    src_->took(last);
    data_given_ = true;
}

// A row of a block that does not read: reported, the rest of the block
// passed over (its rows are no commands), the READ failed.
int Parser::bad_row(std::string_view line) {
    internal_error(kRowBadField, line);
    pass_rest();
    return 0;
}

// The lines of a block after a bad row, up to a row that begins with -1 or
// up to the next command (its closing line too), which is read as a
// command.
void Parser::pass_rest() {
    if (TRMNAT()) return;
    std::string_view line;
    while (!(abort_request_pending() && TRMNAT()) && read_line(line, false) == 0) {
        if (ends_block(line)) return;
        const std::string_view t = trim(line);
        if (t.substr(0, 2) == "-1" && (t.size() == 2 || is_blank(t[2]))) return;
    }
}

int Parser::read_format(LineFormat& fmt) {
    std::string_view line;
    const int rs = next_block_line(line, true);
    if (rs != 0) return rs;
    if (!parse_format(line, fmt)) {
        internal_error(kRowBadField, line);
        return kRowBadField;
    }
    return 0;
}

// A line that ends a block written as a command ("N,R5.3,LOC,-1,"); true
// when LINE is such a line for WORD (its first field begins with WORD).
bool closing_line(std::string_view line, std::string_view word) {
    if (line.find(',') == std::string_view::npos) return false;
    const auto fs = split_fields(line.substr(0, line.find('!')));
    return !fs.empty() && fs[0].substr(0, word.size()) == word;
}

int Parser::nblock() {
    if (n() < 3) {
        put("Error in NBLOCK", 2);
        MSGPUT("ERROR status detected = $$$$$$$$");
        MSGFIN(kHeaderError);
        MSGUSE(2);
        return kHeaderError;
    }
    LineFormat fmt;
    if (read_format(fmt) != 0) return 0;
    if (fmt.integers < 1) {
        internal_error(kRowBadField, "NBLOCK format without node number");
        return 0;
    }
    // Field 5 of a CDWRITE header is the number of rows: room for them is
    // made at once, up to a bound that a crafted header cannot pass.
    const int announced = ifield(5, -1);
    if (announced > 0)
        store_.nodes.reserve(store_.nodes.size() + static_cast<std::size_t>(std::min(announced, kReserveLimit)));
    // The file's own count of the block's nodes.
    if (announced >= 0) current_account().declared(AccountKind::kNodes, "", announced);
    int rows = 0;
    const auto short_block = [&] {
        if (announced >= 0 && rows < announced) {
            put_numbers("NBLOCK announced $$$$$$$$ nodes and holds $$$$$$$$", {announced, rows});
            MSGUSE(2);
            ++st_.read_errors;
            current_account().stopped("the NBLOCK before " + at_line() + " ends before the " +
                                      std::to_string(announced) + " nodes it announced");
        }
        return 0;
    };
    FixedRow row;
    std::string_view line;
    const FastBlock fast(*this, fmt);
    for (;;) {
        int ret = 0;
        RowsAhead::Row r;
        const int fr = fast_row(r);
        if (fr == kFastAbort) return 0;
        if (fr == kFastRow) {
            ++rows;
            if (!node_row(r.ints, r.reals, static_cast<std::size_t>(fmt.reals), r.text, ret)) {
                leave_fast();  // the unit after the row, for the line road
                return ret != 0 ? ret : (pass_rest(), 0);
            }
            continue;
        }
        const int rs = next_block_line(line, false);
        if (rs == -2) return 0;
        if (rs != 0) return 0;
        if (line.find(',') != std::string::npos) {
            const auto fs = split_fields(line.substr(0, line.find('!')));
            if (fs.empty()) continue;
            if (!fs[0].empty() && fs[0][0] == 'N') {
                int v = 0;
                if (!(fs.size() >= 4 && int_of(fs[3], v) && v == -1)) put("Unexpected terminations of node-block", 1);
                return short_block();
            }
        }
        if (ends_block(line)) return short_block();
        int bad = 0;
        if (read_fixed(line, fmt, row, bad) != kRowRead) return bad_row(line);
        if (row.ints[0] == -1) return short_block();
        ++rows;
        if (!node_row(row.ints.data(), row.reals.data(), row.reals.size(), line, ret))
            return ret != 0 ? ret : (pass_rest(), 0);
    }
}

bool Parser::node_row(const int* ints, const double* reals, std::size_t nreals, std::string_view line, int& ret) {
    ret = 0;
    Node nd;
    nd.number = ints[0];
    for (std::size_t k = 0; k < 6 && k < nreals; ++k) nd.xyzrot[k] = reals[k];
    if (nd.number <= 0) {
        internal_error(kRowBadField, line);
        return false;
    }
    if (!number_fits(nd.number, "Node")) {
        ret = kNumberTooLarge;
        return false;
    }
    if (store_.find_node(nd.number) < 0) {
        store_.put_node(nd);
        return true;
    }
    // A node given again: the later row defines it, as a later N
    // command does; one node remains.
    ++st_.repeated_nodes;
    if (++repeated_nodes_ <= kRepeatsListed) {
        put_numbers("Node $$$$$$$$ is given again: its later row is used", {nd.number});
        MSGUSE(1);
    }
    store_.update_node(nd);
    return true;
}

int Parser::eblock() {
    if (n() < 3) {
        put("Error in EBLOCK", 2);
        MSGPUT("ERROR status detected = $$$$$$$$");
        MSGFIN(kHeaderError);
        MSGUSE(2);
        return kHeaderError;
    }
    const bool solid = field(3) == "SOLID";
    LineFormat fmt;
    if (read_format(fmt) != 0) return 0;
    if (fmt.integers < (solid ? 12 : 6)) {
        internal_error(kRowBadField, "EBLOCK format with too few fields");
        return 0;
    }
    const int announced = ifield(5, -1);
    if (announced > 0)
        store_.elements.reserve(store_.elements.size() + static_cast<std::size_t>(std::min(announced, kReserveLimit)));
    int rows = 0;
    FixedRow row;
    std::string_view line;
    const FastBlock fast(*this, fmt);
    for (;;) {
        int ret = 0;
        RowsAhead::Row r;
        const int fr = fast_row(r);
        if (fr == kFastAbort) return 0;
        if (fr == kFastRow) {
            ++rows;
            if (!element_row(r.ints, r.text, solid, fmt, row, ret)) {
                leave_fast();  // the unit after the row, for the line road
                return ret != 0 ? ret : (pass_rest(), 0);
            }
            continue;
        }
        const int rs = next_block_line(line, false);
        if (rs != 0) return 0;
        const auto short_block = [&] {
            if (announced >= 0 && rows < announced) {
                put_numbers("EBLOCK announced $$$$$$$$ elements and holds $$$$$$$$", {announced, rows});
                MSGUSE(2);
                ++st_.read_errors;
                current_account().stopped("the EBLOCK before " + at_line() + " ends before the " +
                                          std::to_string(announced) + " elements it announced");
            }
            return 0;
        };
        if (closing_line(line, "E")) return short_block();
        if (ends_block(line)) return short_block();
        int bad = 0;
        if (read_fixed(line, fmt, row, bad) != kRowRead) return bad_row(line);
        if (row.ints[0] == -1) return short_block();
        ++rows;
        if (!element_row(row.ints.data(), line, solid, fmt, row, ret)) return ret != 0 ? ret : (pass_rest(), 0);
    }
}

bool Parser::continuation_row(const LineFormat& fmt, FixedRow& row, std::string_view& line, const int*& ints) {
    RowsAhead::Row r;
    const int fr = fast_row(r);
    if (fr == kFastAbort) return false;
    if (fr == kFastRow) {
        line = r.text;
        ints = r.ints;
        return true;
    }
    if (next_block_line(line, false) != 0) return false;
    int bad = 0;
    if (read_fixed(line, fmt, row, bad) != kRowRead) {
        internal_error(kRowBadField, line);
        return false;
    }
    ints = row.ints.data();
    return true;
}

bool Parser::element_row(const int* ints, std::string_view line, bool solid, const LineFormat& fmt, FixedRow& row,
                         int& ret) {
    ret = 0;
    const auto ni = static_cast<std::size_t>(fmt.integers);
    Element e;
    std::vector<int>& nodes = nodes_;
    nodes.clear();
    if (solid) {
        for (std::size_t k = 0; k < 11; ++k) e.attr[k] = ints[k];
        const int given = e.attr[8];  // node numbers the element announces
        if (given < 0 || given > 1000) {
            internal_error(kRowBadField, line);
            return false;
        }
        nodes.assign(ints + 11, ints + ni);
        // Elements of more nodes than a row holds go on to further rows
        // (INTS and LINE are not used past here: the next row may reuse
        // their room).
        while (static_cast<int>(nodes.size()) < given) {
            const int* more = nullptr;
            if (!continuation_row(fmt, row, line, more)) return false;
            nodes.insert(nodes.end(), more, more + ni);
        }
        if (given > 0) nodes.resize(static_cast<std::size_t>(given));
    } else {
        // Element number, type, real, material, coordinate system, nodes.
        e.attr[10] = ints[0];
        e.attr[1] = ints[1];
        e.attr[2] = ints[2];
        e.attr[0] = ints[3];
        e.attr[4] = ints[4];
        nodes.assign(ints + 5, ints + ni);
    }
    if (e.number() <= 0) {
        internal_error(kRowBadField, line);
        return false;
    }
    if (!number_fits(e.number(), "Element")) {
        ret = kNumberTooLarge;
        return false;
    }
    // The node list keeps its positions (a shell's repeated node, a beam's
    // missing orientation node), cut after the last node given.
    while (!nodes.empty() && nodes.back() <= 0) nodes.pop_back();
    if (static_cast<int>(nodes.size()) > kMaxRowNodes) {
        read_left_out(AccountKind::kElements, element_label(element_type_of(st_, e.attr[1]), e.attr[1]),
                      "more than 20 nodes");
        put_numbers("Cannot handle element with more than 20 nodes!! (element $$$$$$$$)", {e.number()});
        MSGUSE(1);
        return true;
    }
    e.nnodes = static_cast<int>(nodes.size());
    std::copy(nodes.begin(), nodes.end(), e.nodes.begin());
    // An element given again: the later row defines it, as for nodes; one
    // element remains. (A number above every stored one is new.)
    if (e.number() <= store_.max_element) {
        if (const int at = store_.find_element(e.number()); at >= 0) {
            const ElementView old = store_.elements.view(static_cast<std::size_t>(at));
            read_left_out(AccountKind::kElements, element_label(element_type_of(st_, old.attr(1)), old.attr(1)),
                          kGivenAgain, 1, Harm::kHarmless);
            ++st_.repeated_elements;
            if (++repeated_elements_ <= kRepeatsListed) {
                put_numbers("Element $$$$$$$$ is given again: its later row is used", {e.number()});
                MSGUSE(1);
            }
            store_.elements.set(static_cast<std::size_t>(at), e);
            store_.last_element = e.number();
            return true;
        }
    }
    store_.put_element(e);
    return true;
}

int Parser::rlblock() {
    if (n() < 5) {
        MSGPUT("Error in $$$$$$$$ header");
        MSGFTX(shown(field(1)));
        MSGUSE(2);
        return kHeaderError;
    }
    const int nsets = ifield(2);
    LineFormat f1, f2;
    if (read_format(f1) != 0 || read_format(f2) != 0) return 0;
    if (nsets <= 0) return 0;
    if (f1.integers < 2) {
        internal_error(kRowBadField, "RLBLOCK format without set number");
        return 0;
    }
    FixedRow row;
    std::string_view line;
    for (int s = 0; s < nsets; ++s) {
        if (next_block_line(line, false) != 0) return 0;
        int bad = 0;
        if (read_fixed(line, f1, row, bad) != kRowRead) {
            internal_error(kRowBadField, line);
            return 0;
        }
        RealSet set;
        set.number = row.ints[0];
        const int nval = row.ints[1];
        if (nval < 0 || nval > 1000000) {
            internal_error(kRowBadField, line);
            return 0;
        }
        set.classkey = -1;
        set.kind = -1;
        for (int k = 0; k < nval && k < f1.reals; ++k) set.values.push_back(row.reals[static_cast<std::size_t>(k)]);
        while (static_cast<int>(set.values.size()) < nval) {
            if (f2.reals < 1) {
                internal_error(kRowBadField, "RLBLOCK continuation format without values");
                return 0;
            }
            if (next_block_line(line, false) != 0) return 0;
            if (read_fixed(line, f2, row, bad) != kRowRead) {
                internal_error(kRowBadField, line);
                return 0;
            }
            for (int k = 0; k < f2.reals && static_cast<int>(set.values.size()) < nval; ++k)
                set.values.push_back(row.reals[static_cast<std::size_t>(k)]);
        }
        if (static_cast<int>(set.values.size()) > kMaxSetValues) {
            put_numbers("Real constant set $$$$$$$$ holds more than $$$$$$$$ values: the rest is not used",
                        {set.number, kMaxSetValues});
            MSGUSE(1);
            set.values.resize(kMaxSetValues);
        }
        store_.put_set(set, st_.release);
    }
    return 0;
}

int Parser::cmblock() {
    if (n() < 4) {
        MSGPUT("Error in $$$$$$$$ header");
        MSGFTX(shown(field(1)));
        MSGUSE(2);
        return kHeaderError;
    }
    Component c;
    c.name = std::string(field(2).substr(0, 32));
    c.kind = std::string(field(3).substr(0, 4));
    int count = 0;
    if (!int_of(field(4), count) || count < 0) {
        MSGPUT("Error in $$$$$$$$ header");
        MSGFTX(shown(field(1)));
        MSGUSE(2);
        return kHeaderError;
    }
    LineFormat fmt;
    if (read_format(fmt) != 0) return 0;
    if (fmt.integers < 1) {
        internal_error(kRowBadField, "CMBLOCK format without members");
        return 0;
    }
    FixedRow row;
    std::string_view line;
    std::string refusal;  // why the component is refused; empty: it is not
    // The member list grows as rows are read; the count only says when to stop.
    while (static_cast<int>(c.entries.size()) < count) {
        if (next_block_line(line, false) != 0) return 0;
        int bad = 0;
        if (read_fixed(line, fmt, row, bad) != kRowRead) {
            internal_error(kRowBadField, line);
            return 0;
        }
        const int left = count - static_cast<int>(c.entries.size());
        const int take = std::min(left, std::max(row.given_ints, 1));
        for (int k = 0; k < take && k < fmt.integers; ++k) {
            const int v = row.ints[static_cast<std::size_t>(k)];
            if (refusal.empty()) (void)component_entry_holds(c, v, refusal);
            c.entries.push_back(v);
        }
    }
    // A component an entry of which is outside its meaning is refused:
    // which nodes or elements it holds cannot be told.
    if (!refusal.empty()) return read_left_out(AccountKind::kSets, "", refusal), 0;
    store_.components.push_back(std::move(c));
    return 0;
}

// Entry V of component C after the entries it holds: a node or element
// number, or, negated, the end of a range the number before it begins
// that ends at or after its start. False, said and REASON set, when not.
bool Parser::component_entry_holds(const Component& c, int v, std::string& reason) {
    const int before = c.entries.empty() ? 0 : c.entries.back();
    const ValueAt at{line_no_, "CMBLOCK", "component " + std::string(c.name), st_.refusals};
    if (v < 0 && before > 0) {
        if (-static_cast<long long>(v) >= before) return true;
        refused(kComponentRange, std::to_string(before) + " " + std::to_string(v), at, reason);
        return false;
    }
    return value_holds(kComponentEntry, v, at, reason);
}

int Parser::etblock() {
    LineFormat fmt;
    if (read_format(fmt) != 0) return 0;
    if (fmt.integers < 2) {
        internal_error(kRowBadField, "ETBLOCK format without type and element");
        return 0;
    }
    FixedRow row;
    std::string_view line;
    for (;;) {
        if (next_block_line(line, false) != 0) return 0;
        int bad = 0;
        if (read_fixed(line, fmt, row, bad) != kRowRead) {
            internal_error(kRowBadField, line);
            return 0;
        }
        const int itype = row.ints[0];
        if (itype == -1) return 0;
        if (itype < 1 || itype > kMaxTypeNumber) {
            MSGPUT("Element type number $$$$$$$$$$ is outside 1 to 1000: ETBLOCK row skipped");
            MSGFIN(itype);
            MSGUSE(2);
            read_left_out(AccountKind::kCards, "commands", kTypeOutside);
            continue;
        }
        st_.types[static_cast<std::size_t>(itype)] = row.ints[1];
        st_.max_type = std::max(st_.max_type, itype);
        // The key options follow as fields of text (a9) or of whole numbers.
        auto& kop = st_.keyoptions[itype];
        std::size_t column = 0;
        int field_no = 0, option = 0;
        for (const FormatField& f : fmt.fields) {
            const std::size_t at = column;
            column += f.width;
            if (f.kind == FieldKind::Skip || ++field_no <= 2) continue;
            if (++option > kKeyoptionCount) break;
            int v = 0;
            if (at < line.size() && int_of(line.substr(at, f.width), v))
                kop[static_cast<std::size_t>(option)] = v;
        }
    }
}

// The header of SFEBLOCK held to its meaning: false, said and the READ
// stopped, when it is not.
bool Parser::sfeblock_header(const LineFormat& fmt, int& values, int& highest, int& count) {
    const ValueAt at{line_no_, "SFEBLOCK", "", st_.refusals};
    std::string reason;
    // HIGHEST and COUNT may be left out (blank): the rows are then bound by
    // no highest element.
    const bool given = !trim(field(4)).empty() || !trim(field(5)).empty();
    highest = given ? 0 : kMaxExactNumber;
    bool holds = int_of(field(2), values) && value_holds(kSurfaceValues, values, at, reason) &&
                 (!given || (int_of(field(4), highest) && value_holds(kSurfaceHighest, highest, at, reason) &&
                             (trim(field(5)).empty() || int_of(field(5), count))));
    if (holds && values > std::min(4, fmt.reals)) {
        refused(kSurfaceValues.meaning, "NUMVAL " + std::to_string(values), at, reason);
        holds = false;
    }
    if (holds && given && (count < 0 || count > 96LL * highest)) {
        refused(kSurfaceCount, "COUNT " + std::to_string(count) + " of HIGHEST " + std::to_string(highest), at, reason);
        holds = false;
    }
    if (holds) return true;
    MSGPUT("Error in $$$$$$$$ header");
    MSGFTX(shown(field(1)));
    MSGUSE(2);
    ++st_.read_errors;
    current_account().stopped(at_line() + ": " +
                              (reason.empty() ? std::string("a header that does not read") : reason));
    return false;
}

// SFEBLOCK,NUMVAL,Lab,HIGHEST,COUNT: its header held to its meaning
// (layout.h) before a row is read; a header outside it fails the READ, as
// the other blocks' headers do. A row gives NUMVAL values, the rest of
// the four of a face taking its first (as SFE's blank fields do).
int Parser::sfeblock() {
    const bool pressure = field(3) == "PRES";
    LineFormat fmt;
    if (read_format(fmt) != 0) return 0;
    if (fmt.integers < 3) {
        internal_error(kRowBadField, "SFEBLOCK format with too few fields");
        return 0;
    }
    int values = 0, highest = 0, count = 0;
    if (!sfeblock_header(fmt, values, highest, count)) return kHeaderError;
    FixedRow row;
    std::string_view line;
    for (;;) {
        if (next_block_line(line, false) != 0) return 0;
        if (closing_line(line, "SFE")) return 0;
        int bad = 0;
        if (read_fixed(line, fmt, row, bad) != kRowRead) {
            internal_error(kRowBadField, line);
            return 0;
        }
        if (row.ints[0] == -1) return 0;
        if (row.ints[0] > highest) {
            std::string reason;
            refused(kSurfaceElement,
                    "element " + std::to_string(row.ints[0]) + " of HIGHEST " + std::to_string(highest),
                    {line_no_, "SFEBLOCK", "", st_.refusals}, reason);
            current_account().stopped(at_line() + ": " + reason);
            ++st_.read_errors;
            return kHeaderError;
        }
        for (std::size_t k = static_cast<std::size_t>(values); k < 4 && k < row.reals.size(); ++k)
            row.reals[k] = row.reals[0];
        if (row.ints[2] != 1) {  // imaginary parts
            bool zero = true;
            for (std::size_t k = 0; k < 4 && k < row.reals.size(); ++k) zero = zero && row.reals[k] == 0.0;
            if (zero)
                load_dropped("SFE", kZeroLoad, 1, Harm::kNothingToCarry);
            else
                load_dropped("SFE", "imaginary parts of pressures are not translated");
            continue;
        }
        if (!pressure) {
            load_dropped("SFE", "label " + shown(field(3).substr(0, 10)) + " is not translated");
            continue;
        }
        const int elem = row.ints[0], face = row.ints[1];
        if (elem <= 0 || face < 1 || face > 6) {
            load_dropped("SFE", "an element or face number that does not exist");
            continue;
        }
        std::array<double, 4> v{};
        for (std::size_t k = 0; k < 4 && k < row.reals.size(); ++k) v[k] = row.reals[k];
        put_surface_load(elem, face, v);
    }
}

// SECBLOCK,N: the N layer lines of the current shell section; the section's
// thickness is the sum of the layer thicknesses.
int Parser::secblock() {
    int layers = 0;
    if (!int_of(field(2), layers) || layers < 0) {
        MSGPUT("Error in $$$$$$$$ header");
        MSGFTX(shown(field(1)));
        MSGUSE(2);
        return kHeaderError;
    }
    int i = current_set(store_);
    double total = 0.0;
    std::vector<std::array<double, 3>> rows;
    std::string_view line;
    for (int k = 0; k < layers; ++k) {
        if (next_block_line(line, false) != 0) return 0;
        const auto fs = split_fields(line);
        // Thickness, material, angle, integration points.
        std::array<double, 3> layer{};
        if (fs.empty() || !real_of(fs[0], layer[0])) {
            internal_error(kRowBadField, line);
            return 0;
        }
        for (std::size_t j = 1; j < 3 && j < fs.size(); ++j) (void)real_of(fs[j], layer[j]);
        total += layer[0];
        rows.push_back(layer);
        if (i >= 0 && store_.sets[static_cast<std::size_t>(i)].classkey == kShellSection &&
            !section_values_hold(store_.sets[static_cast<std::size_t>(i)], layer))
            i = -1;  // refused: the rest of its rows are read and not used
    }
    if (i >= 0 && store_.sets[static_cast<std::size_t>(i)].classkey == kShellSection) {
        store_.sets[static_cast<std::size_t>(i)].values = {total};
        store_.sets[static_cast<std::size_t>(i)].layers = std::move(rows);
    }
    return 0;
}

// BFBLOCK and BFEBLOCK: body loads (temperatures, heat generation) of nodes
// and elements, which this converter does not translate. The rows up to
// the closing -1 row (or a command) are read and counted as left out.
int Parser::body_load_block() {
    const std::string kind = "body loads (" + f_[0] + ")";
    LineFormat fmt;
    if (read_format(fmt) != 0) return 0;
    std::string_view line;
    long long rows = 0;
    for (;;) {
        if (next_block_line(line, false) != 0) break;
        if (closing_line(line, "BF") || ends_block(line)) break;
        if (trim(line).substr(0, 2) == "-1") break;
        ++rows;
    }
    load_dropped(kind, "body loads are not translated", rows);
    return 0;
}

}  // namespace

// ---- Sources ------------------------------------------------------------------

int TextLines::next(std::string_view& line) {
    if (pos_ >= text_.size()) return recio::kEndOfFile;
    std::size_t e = text_.find_first_of("\r\n", pos_);
    if (e == std::string_view::npos) e = text_.size();
    line = given_ = text_.substr(pos_, e - pos_);
    pos_ = e + (e + 1 < text_.size() && text_[e] == '\r' && text_[e + 1] == '\n' ? 2 : 1);
    return 0;
}

// The unit gives lines ended by LF (without the CR of a CR LF end); a CR
// left inside one ends a line of its own, so that a file of CR ends is read
// line by line and not as one line. A line that lies whole in the unit's
// buffer is viewed there; one that does not is read by copy, after the line
// given last is kept apart (the refill of the buffer may overwrite it).
int UnitLines::next(std::string_view& line) {
    if (!parts_) {
        std::string_view whole;
        if (!recio::read_line_in_place(unit_, whole)) {
            if (given_.data() != kept_.data()) kept_.assign(given_);
            given_ = kept_;
            const int st = recio::read_line(unit_, read_);
            if (st != 0) return st;
            whole = read_;
        }
        if (whole.find('\r') == std::string_view::npos) {
            line = given_ = whole;
            return 0;
        }
        whole_ = whole;
        at_ = 0;
        parts_ = true;
    }
    const std::size_t cr = whole_.find('\r', at_);
    if (cr == std::string_view::npos) {
        line = whole_.substr(at_);
        parts_ = false;
    } else {
        line = whole_.substr(at_, cr - at_);
        at_ = cr + 1;
    }
    given_ = line;
    return 0;
}

std::string UnitLines::file() const { return recio::file_name(unit_); }

// ---- Fields -------------------------------------------------------------------

std::vector<std::string> split_fields(std::string_view text) {
    std::vector<std::string> out;
    if (trim(text).empty()) return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t c = text.find(',', start);
        const std::string_view item =
            text.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start);
        std::string f(trim(item));
        upper(f);
        out.push_back(std::move(f));
        if (c == std::string_view::npos || out.size() >= 100) break;
        start = c + 1;
    }
    // A trailing comma gives no field of its own.
    while (out.size() > 1 && out.back().empty()) out.pop_back();
    return out;
}

std::vector<std::string_view> split_commands(std::string_view line) {
    std::vector<std::string_view> out;
    const std::size_t bang = line.find('!');
    const std::string_view body = line.substr(0, bang);
    // Parameter lines and directives keep their "$" (it is not a separator
    // inside *SET texts).
    const std::string_view head = trim(body);
    if (!head.empty() && (head[0] == '*' || head[0] == '_')) {
        out.push_back(body);
        return out;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t d = body.find('$', start);
        out.push_back(body.substr(start, d == std::string_view::npos ? std::string_view::npos : d - start));
        if (d == std::string_view::npos) break;
        start = d + 1;
    }
    return out;
}

int parse_file(LineSource& src, ModelStore& store, AnsysState& st, const RowsAheadSizes& sizes) {
    Parser p(src, store, st, sizes);
    return p.run();
}

void clear_commands(AnsysState& st) {
    for (CommandEntry& e : st.commands) e = CommandEntry{};
    st.max_command = 0;
}

int print_commands(const AnsysState& st) {
    bool warnings = false, errors = false;
    if (st.max_command == 0) return 0;
    MSGPUT(" ");
    MSGPUT("Status and count of parsed ANSYS commands:");
    MSGPUT("------------------------------------------ ");
    MSGUSE(0);
    for (int i = 1; i <= st.max_command; ++i) {
        const CommandEntry& e = st.commands[static_cast<std::size_t>(i)];
        if (e.total <= 0) continue;
        // The fields of the word and the count widened to hold them.
        MSGPUT(
            widened("Command: $$$$$$$$$$$$$$$$$ ($$) - total count $$$$$$ ", {e.command.size(), 2, width_of(e.total)}));
        MSGFTX(e.command);
        MSGFTX(e.status == "IMPLEMENTED" ? " I" : "NI");
        MSGFIN(e.total);
        if (e.warnings > 0) {
            put_numbers("     Warning count: $$$$$$", {e.warnings});
            warnings = true;
        }
        if (e.errors > 0) {
            put_numbers("     Error count  : $$$$$$", {e.errors});
            errors = true;
        }
        MSGUSE(0);
    }
    MSGPUT(" ");
    MSGUSE(0);
    return errors ? -1 : warnings ? 1 : 0;
}

}  // namespace brx::ansys
