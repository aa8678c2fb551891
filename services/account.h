// The account of one conversion: for every kind of item a converter meets
// (nodes, elements by type, properties, materials, loads by kind, sets,
// cards) what it read, what it carried into its output and what it left
// out, each with its reason. READ and WRITE of the PATRAN, Intergraph and
// ANSYS files and CONVERT of SACS and StruCAD models keep one each, and
// print it as the command's last lines; its verdict decides whether the
// run is marked failed (a batch run then ends with exit code 1).
//
// Use:
//   ConversionAccount& a = open_account("READ ANSYS");   // at the start
//   a.read(AccountKind::kElements, "BEAM188", 12);        // as read
//   a.carried(AccountKind::kElements, "BEAM188", 11);     // as written
//   a.left_out(AccountKind::kElements, "BEAM188", "refers to a node that is not defined");
//   a.left_out(AccountKind::kNodes, "", "used by no element", 3, Harm::kHarmless);
//   a.stopped("line 14: an EBLOCK row whose first field does not read");
//   ...
//   const AccountVerdict v = close_account(status == 0);  // at the end
// Counts may be given one at a time or summed (a converter that meets a
// million nodes counts them in a local and adds the sum once).
//
// What holds:
//  - an entry is a kind and a label (the element type, the load kind; may
//    be empty), kept in the order first met within its kind;
//  - an entry whose read count was given balances: read = carried + left
//    out. Items read and neither carried nor left out are "not accounted
//    for", and count as lost: a path that drops an item without saying so
//    still fails the run. An entry given no read count is not balanced
//    (the converter could not count its input of that kind);
//  - what is left out is lost unless the converter marks it harmless;
//    README lists, per converter, what a converter marks so;
//  - a reader that stops early (a bad row, a jump it cannot follow, the
//    end of the file inside a card) says so with stopped(): the verdict is
//    then kLost whatever the counts;
//  - close_account(completed) prints the account and its verdict; a
//    conversion that did not complete, stopped early, lost an item or does
//    not balance marks the run failed (mark_run_failed) and is counted in
//    CommandLoopState::conversions_failed, which the main program's last
//    message names;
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

#include <string>
#include <string_view>
#include <vector>

namespace brx {

enum class AccountKind : int { kNodes, kElements, kProperties, kMaterials, kLoads, kSets, kCards };
inline constexpr int kAccountKinds = 7;
// The kind's name in the account ("nodes", "elements", ...).
std::string_view account_kind_name(AccountKind kind);

// Whether an item left out loses something the output should have held.
enum class Harm : int { kLost, kHarmless };

// Worst first is highest: a verdict of kLost fails the run.
enum class AccountVerdict : int { kClean = 0, kHarmlessLeftOut = 1, kLost = 2 };

struct AccountReason {
    std::string reason;
    Harm harm = Harm::kLost;
    long long count = 0;
};

struct AccountEntry {
    AccountKind kind = AccountKind::kCards;
    std::string label;
    bool read_counted = false;
    long long read = 0;
    long long carried = 0;
    std::vector<AccountReason> left;  // in the order first met
    long long left_out() const;
    // Read and neither carried nor left out (0 unless read was counted;
    // negative when more was carried and left out than read).
    long long unaccounted() const { return read_counted ? read - carried - left_out() : 0; }
};

class ConversionAccount {
public:
    ConversionAccount() = default;
    explicit ConversionAccount(std::string_view conversion) : conversion_(conversion) {}

    const std::string& conversion() const { return conversion_; }

    void read(AccountKind kind, std::string_view label, long long n = 1);
    void carried(AccountKind kind, std::string_view label, long long n = 1);
    void left_out(AccountKind kind, std::string_view label, std::string_view reason, long long n = 1,
                  Harm harm = Harm::kLost);
    // N items read and all left out for REASON: read() and left_out() at once.
    void read_left_out(AccountKind kind, std::string_view label, std::string_view reason, long long n = 1,
                       Harm harm = Harm::kLost);
    // The reader stopped before the end of what it was to read; WHY names
    // where (a line, a card) and what.
    void stopped(std::string_view why);

    // The entry of KIND and LABEL; nullptr when nothing was counted for it.
    const AccountEntry* entry(AccountKind kind, std::string_view label) const;
    const std::vector<AccountEntry>& entries() const { return entries_; }
    const std::vector<std::string>& stops() const { return stops_; }
    // Sums over every entry of KIND (every kind when KIND is not given).
    long long read_count(AccountKind kind) const;
    long long carried_count(AccountKind kind) const;
    long long left_out_count(AccountKind kind) const;
    // Items left out that are not harmless, plus those not accounted for.
    long long lost() const;
    long long harmless() const;
    // Entries whose counts do not balance.
    int unbalanced() const;
    bool stopped_early() const { return !stops_.empty(); }
    AccountVerdict verdict() const;

    // The lines of the account as print() puts them: a heading, an entry
    // line per entry (its kind and label in 42 columns, then read, carried
    // and left out in 10 columns each; a longer name on a line of its
    // own above the numbers), a line per reason left out, a line per stop;
    // no verdict line.
    // BALANCE false (a conversion that did not complete): no line says
    // what is not accounted for (nothing of it reached the output).
    std::vector<std::string> lines(bool balance = true) const;
    // The lines to the message library (severity 0).
    void print(bool balance = true) const;

private:
    AccountEntry& at(AccountKind kind, std::string_view label);
    std::string conversion_;
    std::vector<AccountEntry> entries_;
    std::size_t last_ = static_cast<std::size_t>(-1);  // the entry counted last
    std::vector<std::string> stops_;
    long long further_stops_ = 0;  // stops beyond those listed
};

// TEXT as it may go into a message: every byte that is not printable ASCII
// becomes "?" (a label or reason taken from a file may hold any byte).
std::string printable(std::string_view text);

// The account of the conversion at hand: open_account starts a new one
// for CONVERSION ("READ ANSYS", "WRITE PATRAN", "CONVERT SACS" ...).
ConversionAccount& open_account(std::string_view conversion);
ConversionAccount& current_account();
// The end of the conversion: the account printed with its verdict line.
// COMPLETED: the conversion did all its steps (its status was 0). Returns
// the verdict, kLost also when not COMPLETED; anything but kClean and
// kHarmlessLeftOut has marked the run failed.
AccountVerdict close_account(bool completed);

}  // namespace brx
