// The ledger of what a command writes on the working file, settled before
// its changes stand, and the look-ups of what the working file defines
// besides (services/references.h).
//
// What holds:
//  - the ledger takes each record as the put path hands it: the record put
//    last is held open (its words as far as its account needs them) until
//    the next put, so that the pieces of a record that grows come to it
//    whole; words put into a record the command put before take back what
//    that record counted and named (from its words before the put, which the
//    put path reads for it) and give what the new words do;
//  - the look-ups run apart from the selection the command leaves
//    (resultdata/written.h): the settling changes nothing the command or the
//    next one sees; each is by reference value where the data group is
//    keyed by the number named, in runs where the numbers follow on; a data
//    group of no reference values (materials, beam sections) is walked
//    once, when a number of it is first looked up.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_set>

#include "base/message.h"
#include "resultdata/batchget.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/written.h"
#include "services/internal/refcheck.h"
#include "services/internal/state.h"
#include "services/references.h"

namespace brx {
namespace refs {

namespace {
constexpr int kFirstRoom = 1028;
constexpr int kRunRoom = 64;  // the words of a record a run of look-ups reads

// Each record of data type TYPE in the superelement selected, its first
// words (up to kFirstRoom) handed to STEP, until STEP answers false.
template <class Step>
void each_record(std::string_view type, Step step) {
    if (SFIR73(type, 0) != 0) return;
    std::vector<float> w(kFirstRoom, 0.0f);
    for (;;) {
        FixedText id(8, type);
        int nw = 0, maxnw = kFirstRoom, ierr = 0;
        GREC73(id, nw, w, maxnw, ierr);
        if (ierr != 0 && ierr != rc::kLongerThanBuffer && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent) return;
        if (!step(std::span<const float>(w.data(), static_cast<std::size_t>(std::clamp(nw, 0, kFirstRoom))))) return;
    }
}
}  // namespace

// ---- Look-ups in the working file ------------------------------------------------------

int WorkingTargets::get(std::string_view type, std::span<const int> refs, int nref) {
    buffer_.resize(std::max<std::size_t>(buffer_.size(), kFirstRoom));
    int nw = 0, ierr = 0;
    GRES73(type, nw, refs, nref, buffer_, static_cast<int>(buffer_.size()), ierr);
    if (ierr == rc::kLongerThanBuffer) {
        const int whole = word_number(buffer_, 1);
        if (whole > static_cast<int>(buffer_.size()) && whole <= kLongestRecord) {
            buffer_.assign(static_cast<std::size_t>(whole), 0.0f);
            GRES73(type, nw, refs, nref, buffer_, whole, ierr);
        }
        if (ierr == rc::kLongerThanBuffer) ierr = 0;
    }
    if (ierr == rc::kMoreSameIdent || ierr == rc::kLastSameIdent) ierr = 0;
    nw_ = ierr == 0 ? std::clamp(nw, 0, static_cast<int>(buffer_.size())) : 0;
    return ierr;
}

std::span<const float> WorkingTargets::got() const { return std::span<const float>(buffer_).first(static_cast<std::size_t>(nw_)); }

bool WorkingTargets::keyed_by(std::string_view type, int word, int& nref) {
    const auto [it, fresh] = keyed_.try_emplace(type, -1);
    if (fresh) {
        int ind = 0, irec = 0, st = 0, n = 0;
        IDGR73(type, ind, n, irec, st);
        // -1: no such data group; else its NREF, and 10 more when keyed by word 3.
        it->second = ind == 0 ? -1 : n + (irec == 3 && n == 1 ? 10 : 0);
    }
    if (it->second < 0) {
        nref = -1;
        return false;
    }
    nref = it->second % 10;
    const int key = it->second >= 10 ? 3 : 2;
    return nref == 1 && key == word;
}

const std::unordered_set<int>& WorkingTargets::walked(const Definer& d) {
    const auto [it, fresh] = walked_.try_emplace(std::string(d.type));
    if (!fresh) return it->second;
    std::unordered_set<int>& numbers = it->second;
    each_record(d.type, [&](std::span<const float> rec) {
        numbers.insert(word_number(rec, d.word));
        return true;
    });
    return numbers;
}

void WorkingTargets::present(std::string_view type, std::span<const int> numbers, std::uint32_t bit,
                             std::vector<std::uint32_t>& masks) {
    RecordRun run;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if ((masks[k] & bit) != 0) continue;
        const int n = numbers[k];
        if (n < 1) continue;
        // Numbers that follow on closely are got in one run.
        if (!run.holds(n)) {
            std::size_t e = k;
            while (e + 1 < numbers.size() && numbers[e + 1] - n < kRecordRunMost) ++e;
            if (e > k) get_record_run(type, n, numbers[e] - n + 1, kRunRoom, run);
        }
        if (run.holds(n) && run.was_got(n)) {
            masks[k] |= bit;
            continue;
        }
        const std::array<int, 1> r{n};
        if (get(type, r, 1) == 0 && !got().empty()) masks[k] |= bit;
    }
}

void WorkingTargets::definers(const Target& t, std::span<const int> numbers, std::vector<std::uint32_t>& masks) {
    masks.assign(numbers.size(), 0);
    for (std::size_t d = 0; d < t.definers.size(); ++d) {
        const Definer& definer = t.definers[d];
        const std::uint32_t bit = 1U << d;
        int nref = 0;
        if (keyed_by(definer.type, definer.word, nref)) {
            present(definer.type, numbers, bit, masks);
            continue;
        }
        if (nref < 0) continue;
        const std::unordered_set<int>& all = walked(definer);
        for (std::size_t k = 0; k < numbers.size(); ++k)
            if (all.count(numbers[k]) != 0) masks[k] |= bit;
    }
}

bool WorkingTargets::holds_any(const Target& t) {
    // A data group of the input whose highest reference value in use (its
    // count, for a group of none) is above 0.
    const Word file = input_file_info().number;
    for (Word j = 1; j <= data_group_count(); ++j) {
        const DataGroupEntry e = data_group_entry(j);
        if (e.file != file || e.used[0] <= 0) continue;
        const std::string_view name = std::string_view(e.name).substr(0, e.name.find_last_not_of(' ') + 1);
        for (const Definer& d : t.definers)
            if (d.type == name) return true;
    }
    return false;
}

void WorkingTargets::find_namers(const Naming& n, int type, int field, const NumberSet& numbers,
                                 std::map<int, Namer>& out) {
    const auto fi = static_cast<std::size_t>(field);
    std::size_t left = numbers.size();
    if (left == 0) return;
    each_record(n.type, [&](std::span<const float> rec) {
        const Namer namer{type, word_number(rec, n.key_word), n.definition_word > 0 ? word_number(rec, 3) : 0};
        each_named(n, fi, rec, [&](int number) {
            if (numbers.contains(key_of(number)) && out.try_emplace(number, namer).second) --left;
        });
        return left > 0;
    });
}

int WorkingTargets::element_type(int number) {
    const std::array<int, 1> r{number};
    return get("GELMNT1", r, 1) == 0 && !got().empty() ? word_number(got(), 4) : -1;
}

int WorkingTargets::definition_codes(std::string_view type, int number) {
    const std::array<int, 1> r{number};
    return get(type, r, 1) == 0 && !got().empty() ? word_number(got(), 3) : -1;
}

int WorkingTargets::alternative_points(int alt, int element) {
    const std::array<int, 2> r{alt, element};
    return alt > 0 && get("RDPOINTS", r, 2) == 0 && !got().empty() ? result_points(got()) : -1;
}

int WorkingTargets::complex_flag(int number) {
    const std::array<int, 1> r{number};
    return get("RDRESREF", r, 1) == 0 && !got().empty() ? word_number(got(), 6) : -1;
}

bool WorkingTargets::hierarchy_under(int number, std::vector<int>& under) {
    under.clear();
    const std::array<int, 1> r{number};
    if (get("HIERARCH", r, 1) != 0 || got().empty()) return false;
    const std::span<const float> w = got();
    const int nsub = std::clamp(word_number(w, 8), 0, std::max(static_cast<int>(w.size()) - 8, 0));
    for (int k = 0; k < nsub; ++k) under.push_back(word_number(w, 9 + k));
    return true;
}

// ---- The ledger of the working file ------------------------------------------------------

WorkingLedger* working_ledger() { return services_state().ledger.get(); }

Book& WorkingLedger::book_of(WrittenOwner owner) {
    auto& recent = recent_books_[static_cast<std::size_t>(owner) & (recent_books_.size() - 1)];
    if (recent.second == nullptr || recent.first != owner) recent = {owner, &books_[owner]};
    recent.second->settled = false;
    return *recent.second;
}

Book* WorkingLedger::book(int superelement) {
    finish_open();
    const auto it = books_.find(superelement);
    return it == books_.end() ? nullptr : &it->second;
}

bool WorkingLedger::is_open(WrittenOwner owner, const Role& r, const std::array<int, 3>& refs) const {
    return open_.active && open_role_ == &r && open_.owner == owner && open_.refs == refs;
}

// Whether the command put the record of ROLE with reference values REFS
// in book B; CHANGE 1 notes it as put, -1 as removed.
bool WorkingLedger::own(Book& b, const Role& role, int nref, const std::array<int, 3>& refs, int change) {
    const auto id = static_cast<std::size_t>(role.id);
    if (b.own.size() <= id) {
        if (change <= 0) return false;
        b.own.resize(id + 1);
    }
    Book::Keys& keys = b.own[id];
    NumberSet* set = &keys.one;
    std::uint32_t last = key_of(refs[0]);
    if (nref >= 2) {
        const std::pair<int, int> head{refs[0], nref == 3 ? refs[1] : 0};
        last = key_of(refs[static_cast<std::size_t>(nref - 1)]);
        if (keys.last == nullptr || keys.last_head != head) {
            auto m = keys.more.find(head);
            if (m == keys.more.end()) {
                if (change <= 0) return false;
                m = keys.more.try_emplace(head).first;
            }
            keys.last_head = head;
            keys.last = &m->second;
        }
        set = keys.last;
    }
    if (change > 0) return !set->insert(last);
    if (change < 0) return set->erase(last);
    return set->contains(last);
}

void WorkingLedger::finish_open() {
    if (!open_.active) return;
    open_.active = false;
    Book& b = book_of(open_.owner);
    ledger_.record(b, *open_role_, open_.words, open_.length, 1, true);
    static_cast<void>(own(b, *open_role_, open_.nref, open_.refs, 1));
}

int WorkingLedger::words_before(WrittenOwner owner, std::string_view name, int nref, const std::array<int, 3>& refs,
                                int position) {
    const Role& r = ledger_.role(name);
    if (!r.watched) return 0;
    // The next piece of the record held open follows on from its words.
    if (position > 0 && is_open(owner, r, refs) && position == open_.next) return 0;
    if (position == 0) {
        finish_open();
        if (!own(book_of(owner), r, nref, refs, 0)) return 0;
    }
    return r.keep;
}

namespace {
// The values of W as single-precision words into OUT from index AT (OUT
// grows as needed, to at most MOST words).
void take_values(const PutWords& w, std::vector<float>& out, std::size_t at, std::size_t most) {
    const std::size_t n = w.doubles.empty() ? w.singles.size() : w.doubles.size();
    if (at >= most) return;
    const std::size_t count = std::min(n, most - at);
    if (out.size() < at) out.resize(at, 0.0f);
    if (w.doubles.empty()) {
        const float* from = w.singles.data();
        if (at == out.size()) {
            out.insert(out.end(), from, from + count);
            return;
        }
        if (out.size() < at + count) out.resize(at + count);
        std::copy(from, from + count, out.begin() + static_cast<std::ptrdiff_t>(at));
        return;
    }
    if (out.size() < at + count) out.resize(at + count);
    for (std::size_t k = 0; k < count; ++k) {
        // A number beyond single precision is no number a record names.
        const double v = w.doubles[k];
        out[at + k] = std::fabs(v) < 3.0e38 ? static_cast<float>(v) : 0.0f;
    }
}
}  // namespace

void WorkingLedger::put(WrittenOwner owner, const PutWords& w) {
    const Role& r = ledger_.role(w.name);
    if (!r.watched) return;
    const auto keep = static_cast<std::size_t>(std::max(r.keep, 1));
    const std::size_t n = w.doubles.empty() ? w.singles.size() : w.doubles.size();
    if (w.fresh) {
        finish_open();
        open_role_ = &r;
        open_.active = true;
        open_.owner = owner;
        open_.nref = w.nref;
        open_.refs = w.refs;
        open_.words.clear();
        take_values(w, open_.words, 0, keep);
        open_.length = w.length;
        open_.next = w.position + static_cast<long long>(n);
        return;
    }
    if (is_open(owner, r, w.refs) && w.position == open_.next) {
        take_values(w, open_.words, static_cast<std::size_t>(w.position - 1), keep);
        open_.next += static_cast<long long>(n);
        open_.length = std::max(open_.length, w.length);
        return;
    }
    // Words put into a record that is there: what it was is taken back
    // where the command put it, what it is now given.
    finish_open();
    if (w.before.empty() && w.position > 1) return;
    Book& b = book_of(owner);
    const bool mine = own(b, r, w.nref, w.refs, 0);
    std::vector<float>& now = rewritten_;
    now.assign(w.before.begin(), w.before.end());
    if (w.position >= 1) take_values(w, now, static_cast<std::size_t>(w.position - 1), keep);
    // A record of the command's put again with the words the ledger keeps
    // as they were (a reader setting a field to what it held) changes
    // nothing in its book.
    const long long was = word_number(w.before, 1);
    if (mine && !w.before.empty() && was == w.length && std::equal(now.begin(), now.end(), w.before.begin(), w.before.end()))
        return;
    if (mine && !w.before.empty()) ledger_.record(b, r, w.before, was, -1, true);
    ledger_.record(b, r, now, w.length, 1, mine);
    if (!mine) static_cast<void>(own(b, r, w.nref, w.refs, 1));
}

void WorkingLedger::put_run(WrittenOwner owner, std::string_view name, int record_type, std::span<const float> words,
                            std::span<const std::uint32_t> at, int ref_word) {
    const Role& r = ledger_.role(name);
    if (!r.watched) return;
    finish_open();
    Book& b = book_of(owner);
    const auto keep = static_cast<std::size_t>(std::max(r.keep, 1));
    const auto record = [&](std::size_t k) { return words.subspan(at[k], at[k + 1] - at[k]); };
    std::array<int, 3> refs{};
    const std::size_t n = at.size() - 1;
    // Every record but the last whole; the last held open, as a put's (the
    // pieces of a record that grows may follow it).
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const std::span<const float> rec = record(k);
        const int count = word_number(rec, 1);
        ledger_.record(b, r, rec.first(std::min(rec.size(), keep)), count >= 1 ? count : static_cast<long long>(rec.size()),
                       1, true);
        refs[0] = word_number(rec, ref_word);
        static_cast<void>(own(b, r, 1, refs, 1));
    }
    PutWords w;
    w.name = name;
    w.nref = 1;
    w.record_type = record_type;
    w.singles = record(n - 1);
    w.refs[0] = word_number(w.singles, ref_word);
    const int count = word_number(w.singles, 1);
    w.length = count >= 1 ? count : static_cast<long long>(w.singles.size());
    put(owner, w);
}

void WorkingLedger::removed(WrittenOwner owner, std::string_view name, int nref, const std::array<int, 3>& refs,
                            std::span<const float> before) {
    const Role& r = ledger_.role(name);
    if (!r.watched) return;
    finish_open();
    Book& b = book_of(owner);
    if (!own(b, r, nref, refs, -1) || before.empty()) return;
    ledger_.record(b, r, before, word_number(before, 1), -1, true);
}

void WorkingLedger::saved(Word j, int superelement) {
    const WrittenOwner pending = -static_cast<WrittenOwner>(j);
    if (open_.active && open_.owner == pending) open_.owner = superelement;
    const auto it = books_.find(pending);
    if (it == books_.end()) return;
    Book from = std::move(it->second);
    books_.erase(it);
    forget_recent_books();
    ledger_.merge(book_of(superelement), std::move(from));
}

void WorkingLedger::gone(Word j) {
    const WrittenOwner pending = -static_cast<WrittenOwner>(j);
    if (open_.active && open_.owner == pending) open_.active = false;
    books_.erase(pending);
    forget_recent_books();
}

void WorkingLedger::settle_into(const std::vector<int>& superelements, std::vector<ReferenceProblem>& out) {
    finish_open();
    std::vector<int> which;
    for (const auto& [owner, b] : books_)
        if (owner > 0 && !b.empty() &&
            (superelements.empty() || std::find(superelements.begin(), superelements.end(), owner) != superelements.end()))
            which.push_back(owner);
    int supers = 0;
    for (const auto& [owner, b] : books_) supers += owner > 0 && !b.empty() ? 1 : 0;
    const auto named = [&](int superelement, std::vector<ReferenceProblem> problems) {
        for (ReferenceProblem& p : problems) {
            if (supers > 1 || superelement != 1) p.what = "superelement " + std::to_string(superelement) + ": " + p.what;
            out.push_back(std::move(p));
        }
    };
    std::vector<int> to_settle;
    for (const int s : which)
        if (!books_[s].settled) to_settle.push_back(s);
    if (!to_settle.empty()) {
        // Counts a run of puts still holds back go onto the file first.
        if (const int st = put_back_table_counts(); st < 0) {
            out.push_back({AccountKind::kCards, "records", "could not be looked up",
                           "the counts of a table could not be written (status " + std::to_string(st) + ")"});
            return;
        }
        apart_from_selection([&] {
            int f1 = static_cast<int>(kWorkingFile), f2 = f1, ierr = 0;
            SRES73(f1, "KULMEX", f2, "KULMEX", 0, ierr);
            if (ierr < 0 || ierr == rc::kNoSlot) {
                out.push_back({AccountKind::kCards, "records", "could not be looked up",
                               "the working file could not be read (status " + std::to_string(ierr) + ")"});
                return;
            }
            for (const int s : to_settle) {
                Book& b = books_[s];
                int iref = s, st = 0;
                CSEL73(iref, st);
                // A superelement no longer there (saved, then given up by
                // the command itself) holds nothing the command leaves.
                if (st < 0 || st == rc::kReferenceNotFound || iref != s) {
                    b.problems.clear();
                } else {
                    WorkingTargets targets;
                    b.problems = ledger_.settle(b, targets);
                }
                b.settled = true;
            }
        });
    }
    for (const int s : which) {
        const Book& b = books_[s];
        if (b.settled) named(s, b.problems);
    }
}

std::vector<ReferenceProblem> WorkingLedger::settle(int superelement) {
    std::vector<ReferenceProblem> out;
    settle_into({superelement}, out);
    return out;
}

std::vector<ReferenceProblem> WorkingLedger::settle_all() {
    std::vector<ReferenceProblem> out;
    settle_into({}, out);
    return out;
}

}  // namespace refs

void begin_checked_command() {
    std::shared_ptr<refs::WorkingLedger>& ledger = services_state().ledger;
    ledger = std::make_shared<refs::WorkingLedger>();
    services_state().ledger_of_census = false;
    begin_written_log(refs::kWorkingFile, ledger.get());
}

std::vector<ReferenceProblem> check_written_references() {
    std::shared_ptr<refs::WorkingLedger> ledger = std::move(services_state().ledger);
    if (!ledger) return {};
    std::vector<ReferenceProblem> out = ledger->settle_all();
    end_written_log();
    return out;
}

void end_checked_command() {
    if (!services_state().ledger) return;
    services_state().ledger.reset();
    end_written_log();
}

void report_reference_problems(std::span<const ReferenceProblem> problems) {
    if (problems.empty()) return;
    constexpr std::size_t kShown = 12;
    MSGPUT("ERROR: THE RECORDS THE COMMAND WROTE DO NOT HOLD TOGETHER:");
    long long more = 0;
    for (std::size_t k = 0; k < problems.size(); ++k) {
        if (k >= kShown) {
            more += problems[k].count;
            continue;
        }
        more += problems[k].count - 1;
        const std::string line = "  " + printable(problems[k].what);
        MSGPUT(std::string(line.size(), '$'));
        MSGFTX(line);
    }
    if (more > 0) {
        MSGPUT("  AND $$$$$$$$ MORE.");
        MSGFIN(more);
    }
    MSGUSE(2);
}

}  // namespace brx
