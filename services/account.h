// The account of one conversion: for every kind of item a converter meets
// (nodes, elements by type, properties, materials, loads by kind, sets,
// cards) what it read, what it carried into its output and what it left
// out, each with its reason. READ and WRITE of the PATRAN, Intergraph and
// ANSYS files and CONVERT of SACS and StruCAD models keep one each, and
// print it as the command's last lines; its verdict decides whether the
// run is marked failed (a batch run then ends with exit code 1) or ends
// with the code of a conversion that listed its losses.
//
// Use:
//   ConversionAccount& a = open_account("READ ANSYS", kHarmless);  // at the start
//   a.line(AccountKind::kMaterials, "");                 // a line even when none is met
//   a.declared(AccountKind::kNodes, "", 105);            // the file's own count
//   a.read(AccountKind::kElements, "BEAM188", 12);       // as read
//   a.carried(AccountKind::kElements, "BEAM188", 11);    // as written
//   a.left_out(AccountKind::kElements, "BEAM188", "refers to a node that is not defined");
//   a.left_out(AccountKind::kNodes, "", kHarmless[0].what, 3, Harm::kHarmless);
//   a.left_out(AccountKind::kLoads, "F", "zero", 2, Harm::kNothingToCarry);
//   a.stopped("line 14: an EBLOCK row whose first field does not read");
//   ...
//   a.written(census);                                   // what the output holds
//   const AccountVerdict v = close_account(status == 0);  // at the end
// Counts may be given one at a time or summed (a converter that meets a
// million nodes counts them in a local and adds the sum once).
//
// What holds:
//  - an entry is a kind and a label (the element type, the load kind; may
//    be empty), kept in the order first met within its kind; line() makes
//    an entry that is printed with zeros when nothing of it is met;
//  - an entry whose read count was given balances: read = carried + left
//    out. Items read and neither carried nor left out are "not accounted
//    for", and count as lost: a path that drops an item without saying so
//    still fails the run. An entry given no read count is not balanced
//    (the converter could not count its input of that kind);
//  - what is left out is lost unless it is one of two things:
//      harmless: its reason is the WHAT of an item of the converter's
//        written list (HarmlessList, given to open_account; README prints
//        each converter's list, and a test holds the two equal). A reason
//        marked harmless that is not on the list is lost;
//      nothing to carry: a value that is blank, zero or the same as what
//        is kept (printed "nothing to carry"); never lost, never harmless;
//  - the file's own counts (a block's or a header's count of its items)
//    are given with declared(): items a file declares and the reader did
//    not meet are lost (a file cut between two blocks shows its loss);
//  - what was carried is checked against the output: the converter counts
//    what its output holds by a scanner of its own that does not share the
//    writer's paths (OutputCensus; services/census.h gives the scanners of
//    the working file and of a formatted interface file) and hands it to
//    written(). For every kind the census covers, the carried figures of
//    the account must equal the census: the kind's total, and each label
//    the census names. A difference is a line of the account ("The account
//    does not match what was written", the kind and both figures) and
//    fails the run;
//  - units: each converter states in its census rules what one item of a
//    kind is, and counts read, carried and left out in that unit. The
//    units in use (the census of the working file and of formatted
//    interface files counts the same):
//      nodes        a node (a GNODE record; a node row or N line written);
//      elements     an element (a GELMNT1 record; a point mass of a MASS
//                   element is an element too where a converter says so);
//      properties   a property set (GBEAMG, GELTH, MGMASS ... records; a
//                   real-constant set or section written);
//      materials    a material (a material record: MISOSEL, MORSMEL ...;
//                   a material number written);
//      sets         a set (a distinct set number of GSETMEMB records; a
//                   component written);
//      loads        by kind, the unit the converter's rules state: a
//                   record of a load case (BEUSLO, BELOAD1, BRIGAC ...),
//                   a non-zero component of one (a nodal force of BNLOAD),
//                   or a constrained degree of freedom (BNBCD);
//      cards        not counted in the output;
//  - the census also names the references of the output that do not
//    resolve (services/references.h): each is an item left out under the
//    kind of the item that names it and a label of what it names
//    ("elements, material references"), lost unless the written list
//    calls its reason harmless; the account names the first of them;
//  - a reader that stops early (a bad row, a jump it cannot follow, the
//    end of the file inside a card) says so with stopped(): the verdict is
//    then kLost whatever the counts;
//  - close_account(completed) prints the account and its verdict; a
//    conversion that did not complete, stopped early, lost an item, does
//    not balance or does not match its output is counted in
//    CommandLoopState::conversions_failed, which the main program's last
//    message names. One that completed and whose only fault is items left
//    out with their reasons (losses_listed()) is counted in
//    conversions_with_losses too: the run is told apart from one that
//    failed (a batch run of no other failure ends with its own exit code).
//    Any other marks the run failed (mark_run_failed; exit code 1);
//  - counts of zero add nothing (no entry is made for them); a kind keeps
//    60 entries and an entry 40 reasons apart, the rest summed under one
//    label or reason, and 20 stops are listed, the rest counted: a file of
//    a million distinct words makes neither a million lines nor a search
//    of them each;
//  - labels and reasons may come from a file: only printable characters
//    of them reach a message, and never as fields;
//  - one account is open at a time, in the services' state; open_account
//    starts it afresh, reset_services() empties it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brx {

enum class AccountKind : int { kNodes, kElements, kProperties, kMaterials, kLoads, kSets, kCards };
inline constexpr int kAccountKinds = 7;
// The kind's name in the account ("nodes", "elements", ...).
std::string_view account_kind_name(AccountKind kind);

// What an item left out is: lost for the output, harmless by an item of
// the converter's written list, or a value there was nothing to carry of
// (blank, zero, the same as what is kept).
enum class Harm : int { kLost, kHarmless, kNothingToCarry };

// One item of a converter's written list of what it leaves out harmlessly:
// WHAT is the reason its account gives, WHY says why the output loses
// nothing by it. README prints the list as "WHAT: WHY" lines.
struct HarmlessItem {
    std::string_view what;
    std::string_view why;
};
using HarmlessList = std::span<const HarmlessItem>;

// Worst first is highest: a verdict of kLost fails the run.
enum class AccountVerdict : int { kClean = 0, kHarmlessLeftOut = 1, kLost = 2 };

struct AccountReason {
    std::string reason;
    Harm harm = Harm::kLost;
    long long count = 0;
    std::string first;  // the first item it was given for, where the reason came with one
};

struct AccountEntry {
    AccountKind kind = AccountKind::kCards;
    std::string label;
    bool read_counted = false;
    long long read = 0;
    long long carried = 0;
    bool declared_given = false;
    long long declared = 0;           // the file's own count (declared())
    std::vector<AccountReason> left;  // in the order first met
    long long left_out() const;
    // Read and neither carried nor left out (0 unless read was counted;
    // negative when more was carried and left out than read).
    long long unaccounted() const { return read_counted ? read - carried - left_out() : 0; }
    // Declared by the file and not read (0 when nothing was declared).
    long long undeclared() const { return declared_given && declared > read ? declared - read : 0; }
};

// What a conversion's output holds, counted by kind (and by label where a
// converter's census names one) by a scanner that does not share the
// writer's paths.
class OutputCensus {
public:
    struct Figure {
        AccountKind kind = AccountKind::kCards;
        std::string label;  // empty: the kind as a whole
        long long count = 0;
    };
    // N items of KIND, LABEL in the output; N may be 0 (the kind is then
    // one the census covers all the same).
    void add(AccountKind kind, std::string_view label, long long n = 1);
    const std::vector<Figure>& figures() const { return figures_; }
    bool covers(AccountKind kind) const;
    long long total(AccountKind kind) const;
    // The figure of KIND, LABEL; 0 when there is none.
    long long count(AccountKind kind, std::string_view label) const;

    // A reference of the output that does not resolve (services/
    // references.h): an item of KIND, LABEL left out for REASON; WHAT
    // names the item and what it points at (N items: the first of them).
    // The same KIND, LABEL and REASON are counted together, the first WHAT
    // kept.
    struct Unresolved {
        AccountKind kind = AccountKind::kCards;
        std::string label;
        std::string reason;
        long long count = 0;
        std::string first;
    };
    void unresolved(AccountKind kind, std::string_view label, std::string_view reason, std::string_view what,
                    long long n = 1);
    const std::vector<Unresolved>& unresolved_references() const { return unresolved_; }

private:
    std::vector<Figure> figures_;
    std::vector<Unresolved> unresolved_;
};

// A difference between the account and the census: the carried figure of
// KIND (LABEL, or the kind as a whole when LABEL is empty) and what the
// output holds.
struct AccountMismatch {
    AccountKind kind = AccountKind::kCards;
    std::string label;
    long long carried = 0;
    long long written = 0;
};

class ConversionAccount {
public:
    ConversionAccount() = default;
    explicit ConversionAccount(std::string_view conversion, HarmlessList harmless = {})
        : conversion_(conversion), harmless_(harmless) {}

    const std::string& conversion() const { return conversion_; }
    HarmlessList harmless_list() const { return harmless_; }

    // The entry of KIND, LABEL made now (read counted, 0): it is printed,
    // with zeros when nothing of it is met.
    void line(AccountKind kind, std::string_view label);
    void read(AccountKind kind, std::string_view label, long long n = 1);
    // The file says it holds N items of KIND, LABEL (a block's count).
    void declared(AccountKind kind, std::string_view label, long long n);
    void carried(AccountKind kind, std::string_view label, long long n = 1);
    // N items left out for REASON. Harm::kHarmless holds only when REASON is
    // the WHAT of an item of the converter's list; any other is lost.
    void left_out(AccountKind kind, std::string_view label, std::string_view reason, long long n = 1,
                  Harm harm = Harm::kLost);
    // N items read and all left out for REASON: read() and left_out() at once.
    void read_left_out(AccountKind kind, std::string_view label, std::string_view reason, long long n = 1,
                       Harm harm = Harm::kLost);
    // N items whose value is blank, zero or the same as what is kept.
    void nothing_to_carry(AccountKind kind, std::string_view label, std::string_view reason, long long n = 1) {
        left_out(kind, label, reason, n, Harm::kNothingToCarry);
    }
    // The reader stopped before the end of what it was to read; WHY names
    // where (a line, a card) and what.
    void stopped(std::string_view why);
    // What the output holds: the carried figures are checked against it,
    // and each of its references that does not resolve is left out (lost,
    // unless its reason is on the written list), its first item named.
    void written(const OutputCensus& census);

    // The entry of KIND and LABEL; nullptr when nothing was counted for it.
    const AccountEntry* entry(AccountKind kind, std::string_view label) const;
    const std::vector<AccountEntry>& entries() const { return entries_; }
    const std::vector<std::string>& stops() const { return stops_; }
    // Sums over every entry of KIND (every kind when KIND is not given).
    long long read_count(AccountKind kind) const;
    long long carried_count(AccountKind kind) const;
    long long left_out_count(AccountKind kind) const;
    // Items left out that are not harmless, plus those not accounted for
    // and those declared by the file and not read.
    long long lost() const;
    long long harmless() const;
    long long nothing_carried() const;
    // Entries whose counts do not balance.
    int unbalanced() const;
    // The differences between the carried figures and the census given to
    // written() (none before).
    const std::vector<AccountMismatch>& mismatches() const { return mismatches_; }
    bool stopped_early() const { return !stops_.empty(); }
    // Whether what the account lost is all listed, each item with its
    // reason (left out, or declared by the file and not read), and nothing
    // else is wrong: no stop, every entry balanced, the carried figures
    // those of the output. False when nothing was lost.
    bool losses_listed() const;
    // Whether REASON is the WHAT of an item of the converter's list.
    bool on_harmless_list(std::string_view reason) const;
    AccountVerdict verdict() const;

    // The lines of the account as print() puts them: a heading, an entry
    // line per entry (its kind and label in 42 columns, then read, carried
    // and left out in 10 columns each; a longer name on a line of its
    // own above the numbers), a line per reason left out, a line per
    // difference from the output, a line per stop; no verdict line.
    // BALANCE false (a conversion that did not complete): no line says
    // what is not accounted for (nothing of it reached the output).
    std::vector<std::string> lines(bool balance = true) const;
    // The lines to the message library (severity 0).
    void print(bool balance = true) const;

private:
    AccountEntry& at(AccountKind kind, std::string_view label);
    std::string conversion_;
    HarmlessList harmless_;
    std::vector<AccountEntry> entries_;
    std::size_t last_ = static_cast<std::size_t>(-1);  // the entry counted last
    std::vector<std::string> stops_;
    long long further_stops_ = 0;  // stops beyond those listed
    std::vector<AccountMismatch> mismatches_;
};

// TEXT as it may go into a message: every byte that is not printable ASCII
// becomes "?" (a label or reason taken from a file may hold any byte).
std::string printable(std::string_view text);

// The account of the conversion at hand: open_account starts a new one
// for CONVERSION ("READ ANSYS", "WRITE PATRAN", "CONVERT SACS" ...), with
// the converter's written list of what it leaves out harmlessly.
ConversionAccount& open_account(std::string_view conversion, HarmlessList harmless = {});
ConversionAccount& current_account();
// The end of the conversion: the account printed with its verdict line.
// COMPLETED: the conversion did all its steps (its status was 0). Returns
// the verdict, kLost also when not COMPLETED; kLost has marked the run
// failed, or, for a COMPLETED conversion whose losses are listed, counted
// it in conversions_with_losses.
AccountVerdict close_account(bool completed);

}  // namespace brx
