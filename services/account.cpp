// The account of one conversion (services/account.h): its counts, its
// lines and its verdict, and the one account the services' state holds
// for the conversion at hand.
#include "services/account.h"

#include <algorithm>
#include <array>

#include "base/message.h"
#include "services/internal/state.h"
#include "services/services.h"

namespace brx {
namespace {

// Columns of an account line: the entry's name, then read, carried and
// left out right-justified in 10 columns each; the lines stay within the
// 78 columns a message line keeps beside its stars.
constexpr std::size_t kNameWidth = 42;
// A row of figures takes 42 + 3 x 10 = 72 columns and so fits in kLineWidth; raising a width here
// must keep that sum within it.
constexpr std::size_t kNumberWidth = 10;
constexpr std::size_t kLineWidth = 74;
// Lines a message holds at most before it is flushed (the buffer keeps 24).
constexpr std::size_t kLinesAMessage = 20;
// Entries of one kind and reasons of one entry kept apart; those beyond
// are summed under one label or reason, so that a file of a million
// distinct words makes neither a million lines nor a search of them each.
constexpr std::size_t kEntriesAKind = 60;
// The limit holds for ordinary reasons; the catch-all reason of each harm may come on top of it.
constexpr std::size_t kReasonsAnEntry = 40;
// at() compares against this text to let the entry past kEntriesAKind, so a kind can hold 60
// entries of its own and this one.
constexpr std::string_view kOtherLabel = "(further kinds, not listed one by one)";

// Text already as wide as WIDTH comes back whole: a number of more than 10 digits pushes its row
// to the right rather than losing digits.
std::string right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string number(long long n) { return std::to_string(n); }

// TEXT broken at blanks into lines of at most kLineWidth columns, the first
// starting with FIRST, the others with as many blanks as FIRST is long.
void wrap(std::vector<std::string>& out, const std::string& first, std::string_view text) {
    const std::string indent(first.size(), ' ');
    std::string line = first;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // At least one column is taken even when FIRST fills the line, so the loop always moves
        // on.
        const std::size_t room = kLineWidth > line.size() ? kLineWidth - line.size() : 1;
        std::size_t take = std::min(room, text.size() - pos);
        if (pos + take < text.size()) {
            // The search looks one character past the room, so a word that ends exactly at the
            // edge stays whole: with room 8, "harmless x" finds the blank at 8 and takes
            // "harmless". Without a blank in reach the word is cut at the room.
            const std::size_t blank = text.substr(pos, take + 1).rfind(' ');
            if (blank != std::string_view::npos && blank > 0) take = blank;
        }
        line += text.substr(pos, take);
        pos += take;
        while (pos < text.size() && text[pos] == ' ') ++pos;
        out.push_back(line);
        line = indent;
    }
    // After the loop LINE is back to the bare indent and nothing is added; only an empty TEXT
    // leaves FIRST itself here, which then still gets its line.
    if (line != indent) out.push_back(line);
}

// Puts LINE as the value of a field of its own width: no character of it is
// taken for a field.
void put_literal(const std::string& line) {
    // An empty line would make a template without any field to fill, so a single blank stands for
    // it.
    if (line.empty()) {
        MSGPUT(" ");
        return;
    }
    MSGPUT(std::string(line.size(), '$'));
    MSGFTX(line);
}

}  // namespace

// Works byte by byte and keeps the length, so column widths still hold: a character of two bytes
// in UTF-8 becomes two question marks.
std::string printable(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f) c = '?';
    }
    return s;
}

std::string_view account_kind_name(AccountKind kind) {
    // Indexed by the value of the kind, so the names must stand in the order of AccountKind. A
    // kind added without its name here would print as empty text, not as "items", because the
    // array fills up with empty views.
    static constexpr std::array<std::string_view, kAccountKinds> kNames = {
        "nodes", "elements", "properties", "materials", "loads", "sets", "cards"};
    const auto k = static_cast<std::size_t>(kind);
    return k < kNames.size() ? kNames[k] : "items";
}

// Sums over every harm, so harmless items and those with nothing to carry count here as well as
// the losses.
long long AccountEntry::left_out() const {
    long long n = 0;
    for (const AccountReason& r : left) n += r.count;
    return n;
}

// Finds the entry of KIND and LABEL or makes it, so a mere lookup through here can add a line to
// the account; entry() is the one that only looks. The reference holds only until another entry is
// added, since an insertion may move the rest.
AccountEntry& ConversionAccount::at(AccountKind kind, std::string_view label) {
    // The entry counted last first: a reader counts a run of one kind.
    if (last_ < entries_.size() && entries_[last_].kind == kind && entries_[last_].label == label)
        return entries_[last_];
    std::size_t of_kind = 0;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        AccountEntry& e = entries_[k];
        if (e.kind != kind) continue;
        if (e.label == label) {
            last_ = k;
            return e;
        }
        ++of_kind;
    }
    // Reached only when no entry matched, so OF_KIND is the full number of the kind's entries. The
    // 61st distinct label lands in the catch-all entry, while the first 60 keep counting under
    // their own. The second call carries kOtherLabel itself and so cannot recurse again.
    if (of_kind >= kEntriesAKind && label != kOtherLabel) return at(kind, kOtherLabel);
    // Kept in kind order, each kind in the order first met.
    const auto pos = std::find_if(entries_.begin(), entries_.end(), [&](const AccountEntry& e) {
        return static_cast<int>(e.kind) > static_cast<int>(kind);
    });
    AccountEntry e;
    e.kind = kind;
    e.label = std::string(label);
    const auto it = entries_.insert(pos, std::move(e));
    // The insertion shifts the entries behind it, so the old index could now stand for a different
    // one.
    last_ = static_cast<std::size_t>(it - entries_.begin());
    return *it;
}

// Marks the entry as counted without adding to it: its read column then shows 0 instead of a dash.
void ConversionAccount::line(AccountKind kind, std::string_view label) { at(kind, label).read_counted = true; }

void ConversionAccount::read(AccountKind kind, std::string_view label, long long n) {
    // A count of zero makes no entry at all; line() is the way to get one with zeros.
    if (n <= 0) return;
    AccountEntry& e = at(kind, label);
    e.read_counted = true;
    e.read += n;
}

void ConversionAccount::declared(AccountKind kind, std::string_view label, long long n) {
    // Zero is accepted here, unlike in read(): a file that declares none has still declared
    // something. Repeated declarations for one label add up.
    if (n < 0) return;
    AccountEntry& e = at(kind, label);
    e.declared_given = true;
    e.declared += n;
}

void ConversionAccount::read_left_out(AccountKind kind, std::string_view label, std::string_view reason, long long n,
                                      Harm harm) {
    // The same N goes in as read and as left out, so these items stand on both sides of the entry.
    read(kind, label, n);
    left_out(kind, label, reason, n, harm);
}

void ConversionAccount::carried(AccountKind kind, std::string_view label, long long n) {
    // Leaves read_counted alone: an entry that was only ever carried shows a dash in its read
    // column.
    if (n > 0) at(kind, label).carried += n;
}

bool ConversionAccount::on_harmless_list(std::string_view reason) const {
    // The whole text must match exactly; a reason worded slightly differently from its list item
    // counts as a loss.
    return std::any_of(harmless_.begin(), harmless_.end(), [&](const HarmlessItem& h) { return h.what == reason; });
}

void ConversionAccount::left_out(AccountKind kind, std::string_view label, std::string_view reason, long long n,
                                 Harm harm) {
    if (n <= 0) return;
    // Harmless only by the written list: any other reason is a loss.
    if (harm == Harm::kHarmless && !on_harmless_list(reason)) harm = Harm::kLost;
    // The search below uses the harm as settled above, so a reason claimed harmless but not on the
    // list joins the same reason given as lost. One text with two harms makes two records.
    AccountEntry& e = at(kind, label);
    for (AccountReason& r : e.left)
        if (r.reason == reason && r.harm == harm) {
            r.count += n;
            return;
        }
    if (e.left.size() >= kReasonsAnEntry) {
        // Only the wording is given up here, the harm and the count stay, so lost() and harmless()
        // come out the same. With 40 reasons kept, a new loss of 3 opens the catch-all with 3, and
        // another new one of 2 brings it to 5.
        const std::string_view other = harm == Harm::kHarmless ? "further harmless reasons (not listed one by one)"
                                       : harm == Harm::kNothingToCarry ? "further values of nothing to carry"
                                                                       : "further reasons (not listed one by one)";
        // A caller passing the catch-all text itself was already looked up above, so it goes
        // straight to the plain append below.
        if (reason != other) {
            for (AccountReason& r : e.left)
                if (r.reason == other && r.harm == harm) {
                    r.count += n;
                    return;
                }
            e.left.push_back({std::string(other), harm, n, {}});
            return;
        }
    }
    e.left.push_back({std::string(reason), harm, n, {}});
}

void ConversionAccount::stopped(std::string_view why) {
    // Of 23 stops the first 20 keep their text and the other 3 are only counted.
    constexpr std::size_t kStopsListed = 20;
    if (stops_.size() < kStopsListed)
        stops_.emplace_back(why);
    else
        ++further_stops_;
}

// Gives null for a label that has no entry of its own, including one whose counts went to the
// catch-all entry.
const AccountEntry* ConversionAccount::entry(AccountKind kind, std::string_view label) const {
    for (const AccountEntry& e : entries_)
        if (e.kind == kind && e.label == label) return &e;
    return nullptr;
}

// The catch-all entry belongs to its kind like any other, so folding labels together does not
// change this sum.
long long ConversionAccount::read_count(AccountKind kind) const {
    long long n = 0;
    for (const AccountEntry& e : entries_)
        if (e.kind == kind) n += e.read;
    return n;
}

long long ConversionAccount::carried_count(AccountKind kind) const {
    long long n = 0;
    for (const AccountEntry& e : entries_)
        if (e.kind == kind) n += e.carried;
    return n;
}

long long ConversionAccount::left_out_count(AccountKind kind) const {
    long long n = 0;
    for (const AccountEntry& e : entries_)
        if (e.kind == kind) n += e.left_out();
    return n;
}

long long ConversionAccount::lost() const {
    long long n = 0;
    for (const AccountEntry& e : entries_) {
        for (const AccountReason& r : e.left)
            if (r.harm == Harm::kLost) n += r.count;
        // Items neither carried nor left out are losses too, and so is what the file declared but
        // was not read. The clamp keeps an excess in one entry from hiding a gap in another: 5
        // missing here and 5 too many there give 5, not 0. The excess is caught by unbalanced().
        n += std::max(e.unaccounted(), 0LL) + e.undeclared();
    }
    return n;
}

// These items do not weigh on the verdict; close_account() uses the sum only to word its closing
// line.
long long ConversionAccount::nothing_carried() const {
    long long n = 0;
    for (const AccountEntry& e : entries_)
        for (const AccountReason& r : e.left)
            if (r.harm == Harm::kNothingToCarry) n += r.count;
    return n;
}

void OutputCensus::unresolved(AccountKind kind, std::string_view label, std::string_view reason,
                              std::string_view what, long long n) {
    // WHAT is kept from the first call for a kind, label and reason; later calls only raise the
    // count.
    for (Unresolved& u : unresolved_)
        if (u.kind == kind && u.label == label && u.reason == reason) {
            u.count += n;
            return;
        }
    unresolved_.push_back({kind, std::string(label), std::string(reason), n, std::string(what)});
}

void ConversionAccount::written(const OutputCensus& census) {
    for (const OutputCensus::Unresolved& u : census.unresolved_references()) {
        // Harmless is only a claim here: left_out() turns it into a loss when the reason is not on
        // the written list. The counts add up, so one census must be handed over once, whereas the
        // mismatches below are built anew on each call.
        left_out(u.kind, u.label, u.reason, u.count, Harm::kHarmless);
        for (AccountReason& r : at(u.kind, u.label).left)
            if (r.reason == u.reason && r.first.empty()) r.first = u.first;
    }
    mismatches_.clear();
    for (int k = 0; k < kAccountKinds; ++k) {
        const auto kind = static_cast<AccountKind>(k);
        if (!census.covers(kind)) continue;
        // A kind the census covers has its line, with zeros when nothing of
        // it was met.
        if (std::none_of(entries_.begin(), entries_.end(), [&](const AccountEntry& e) { return e.kind == kind; }))
            line(kind, "");
        bool labels_differ = false;
        for (const OutputCensus::Figure& f : census.figures()) {
            // Figures without a label cannot be matched to an entry; they weigh only in the total
            // of the kind.
            if (f.kind != kind || f.label.empty()) continue;
            // A label that was written but has no entry counts as carried 0, so it shows up as a
            // mismatch. The total below finds the reverse case: with 8 and 2 carried under two
            // labels and only the 8 in the census, each figure agrees, but 10 stands against 8.
            const AccountEntry* e = entry(kind, f.label);
            const long long carried = e != nullptr ? e->carried : 0;
            if (carried == f.count) continue;
            mismatches_.push_back({kind, f.label, carried, f.count});
            labels_differ = true;
        }
        // The kind as a whole, where no label of it told the difference.
        if (!labels_differ && carried_count(kind) != census.total(kind))
            mismatches_.push_back({kind, std::string(), carried_count(kind), census.total(kind)});
    }
}

long long ConversionAccount::harmless() const {
    long long n = 0;
    for (const AccountEntry& e : entries_)
        for (const AccountReason& r : e.left)
            if (r.harm == Harm::kHarmless) n += r.count;
    return n;
}

// Counts entries, not items, and takes gaps and excesses alike.
int ConversionAccount::unbalanced() const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const AccountEntry& e) { return e.unaccounted() != 0; }));
}

bool ConversionAccount::losses_listed() const {
    // With every entry balanced, lost() holds only reasons given as lost and items declared but
    // not read, and lines() prints both.
    return lost() > 0 && !stopped_early() && unbalanced() == 0 && mismatches_.empty();
}

AccountVerdict ConversionAccount::verdict() const {
    // Any sign of failure outweighs harmless items, so those are looked at last. Items with
    // nothing to carry leave the verdict clean.
    if (stopped_early() || lost() > 0 || unbalanced() > 0 || !mismatches_.empty()) return AccountVerdict::kLost;
    return harmless() > 0 ? AccountVerdict::kHarmlessLeftOut : AccountVerdict::kClean;
}

// BALANCE false leaves out the lines on items not accounted for, which mean little when the
// conversion broke off halfway; the lines on declared items not read are still printed.
std::vector<std::string> ConversionAccount::lines(bool balance) const {
    std::vector<std::string> out;
    out.push_back("Account of " + printable(conversion_) + ":");
    out.push_back(std::string(kNameWidth, ' ') + right("read", kNumberWidth) + right("carried", kNumberWidth) +
                  right("left out", kNumberWidth));
    for (const AccountEntry& e : entries_) {
        std::string name = "  " + std::string(account_kind_name(e.kind));
        if (!e.label.empty()) name += ", " + printable(e.label);
        // A name too long for its column stands on a line of its own (cut
        // at the line's width), the numbers under it.
        if (name.size() > kNameWidth) {
            out.push_back(name.substr(0, kLineWidth));
            name.clear();
        }
        // Pads the name to its column, or makes a blank one when the name already went out on its
        // own line.
        name.resize(kNameWidth, ' ');
        out.push_back(name + right(e.read_counted ? number(e.read) : "-", kNumberWidth) +
                      right(number(e.carried), kNumberWidth) + right(number(e.left_out()), kNumberWidth));
        for (const AccountReason& r : e.left) {
            wrap(out,
                 "      " + number(r.count) +
                     (r.harm == Harm::kHarmless         ? " left out (harmless): "
                      : r.harm == Harm::kNothingToCarry ? " nothing to carry: "
                                                        : " left out: "),
                 printable(r.reason));
            if (!r.first.empty()) wrap(out, "        the first: ", printable(r.first));
        }
        if (const long long u = balance ? e.unaccounted() : 0; u > 0)
            out.push_back("      " + number(u) + " not accounted for: neither carried nor left out");
        else if (u < 0)
            out.push_back("      " + number(-u) + " more carried and left out than read: the counts do not agree");
        if (const long long d = e.undeclared(); d > 0)
            wrap(out, "      ",
                 number(d) + " declared by the file (" + number(e.declared) +
                     " in all) and not read: the file is cut "
                     "short or its counts are wrong");
    }
    if (entries_.empty()) out.push_back("  nothing was read");
    if (!mismatches_.empty()) out.push_back("  The account does not match what was written:");
    for (const AccountMismatch& m : mismatches_) {
        std::string what = std::string(account_kind_name(m.kind));
        if (!m.label.empty()) what += ", " + printable(m.label);
        wrap(out, "      ", what + ": carried " + number(m.carried) + ", written " + number(m.written));
    }
    for (const std::string& s : stops_) wrap(out, "  Stopped early: ", printable(s));
    if (further_stops_ > 0) out.push_back("  Stopped early " + number(further_stops_) + " more times (not listed)");
    return out;
}

void ConversionAccount::print(bool balance) const {
    // The lines are built first and then sent in portions. The leading blank counts as a line, so
    // the first message holds 19 lines of the account and later ones up to 20.
    const std::vector<std::string> ls = lines(balance);
    MSGPUT(" ");
    std::size_t in_message = 1;
    for (const std::string& l : ls) {
        if (in_message == kLinesAMessage) {
            MSGUSE(0);
            in_message = 0;
        }
        put_literal(l);
        ++in_message;
    }
    MSGUSE(0);
}

ConversionAccount& open_account(std::string_view conversion, HarmlessList harmless) {
    ConversionAccount& a = services_state().account;
    // Replaces the whole account, so whatever an earlier conversion counted is gone; close that
    // one first. The returned reference is the same object that current_account() gives.
    a = ConversionAccount(conversion, harmless);
    return a;
}

void OutputCensus::add(AccountKind kind, std::string_view label, long long n) {
    // Adding 0 still records a figure, which makes covers() true for the kind: written() then
    // compares the kind even though nothing of it was written.
    for (Figure& f : figures_)
        if (f.kind == kind && f.label == label) {
            f.count += n;
            return;
        }
    figures_.push_back({kind, std::string(label), n});
}

bool OutputCensus::covers(AccountKind kind) const {
    return std::any_of(figures_.begin(), figures_.end(), [&](const Figure& f) { return f.kind == kind; });
}

long long OutputCensus::total(AccountKind kind) const {
    long long n = 0;
    for (const Figure& f : figures_)
        if (f.kind == kind) n += f.count;
    return n;
}

// A label without a figure and a figure of zero both give 0; covers() tells only whether the kind
// has any figure.
long long OutputCensus::count(AccountKind kind, std::string_view label) const {
    for (const Figure& f : figures_)
        if (f.kind == kind && f.label == label) return f.count;
    return 0;
}

ConversionAccount& current_account() { return services_state().account; }

// Prints the account, then one closing message chosen from the gravest case down, and last updates
// the run's counters. The account is not cleared, so it can still be read afterwards, but a second
// call would count a lost conversion twice.
AccountVerdict close_account(bool completed) {
    const ConversionAccount& a = current_account();
    a.print(completed && !a.stopped_early());
    AccountVerdict v = a.verdict();
    const std::string who = printable(a.conversion());
    if (a.stopped_early()) {
        put_literal(who + " stopped early: the conversion failed.");
        MSGUSE(2);
    } else if (!completed) {
        put_literal(who + " did not complete: what it read is not all in its output.");
        MSGUSE(2);
        // The counts alone may look clean when a conversion broke off, so the verdict is set by
        // hand.
        v = AccountVerdict::kLost;
    } else if (!a.mismatches().empty()) {
        std::vector<std::string> ls;
        wrap(ls, "", who + " failed: its account does not match what it wrote.");
        for (const std::string& l : ls) put_literal(l);
        MSGUSE(2);
    } else if (v == AccountVerdict::kLost) {
        std::vector<std::string> ls;
        const long long n = a.lost();
        wrap(ls, "",
             who + " did not carry all it read: " + number(n) +
                 (n == 1 ? " item left out is not harmless." : " items left out are not harmless."));
        for (const std::string& l : ls) put_literal(l);
        MSGUSE(2);
    } else if (v == AccountVerdict::kHarmlessLeftOut) {
        put_literal("What " + who + " left out is harmless (README lists it).");
        MSGUSE(0);
    } else {
        put_literal("Everything " + who +
                    (a.nothing_carried() > 0 ? " read was carried, or had nothing to carry." : " read was carried."));
        MSGUSE(0);
    }
    if (v == AccountVerdict::kLost) {
        CommandLoopState& s = command_loop_state();
        // Counts every lost verdict; conversions_with_losses is the part of them whose losses are
        // fully listed, and only the others mark the run as failed.
        ++s.conversions_failed;
        // Done, and all it lost is listed with its reasons: told apart from
        // a conversion that failed.
        if (completed && a.losses_listed())
            ++s.conversions_with_losses;
        else
            mark_run_failed();
    }
    return v;
}

}  // namespace brx
