// The census of a conversion's output (services/census.h): the working
// file's records through the record routines, a formatted interface file
// through a line scanner of its own.
#include "services/census.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <system_error>
#include <vector>

#include "platform/recio.h"
#include "resultdata/batchget.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "services/internal/refcheck.h"
#include "services/resultcases.h"

namespace brx {
namespace {

constexpr int kRoom = 1025;

// The items of one record by RULE, the distinct values seen so far in SEEN.
long long items_of(const CensusRule& rule, std::span<const float> words, std::set<float>& seen) {
    if (rule.items != nullptr) return rule.items(words);
    if (rule.distinct > 0) {
        const auto k = static_cast<std::size_t>(rule.distinct);
        return k < words.size() && seen.insert(words[k]).second ? 1 : 0;
    }
    return 1;
}

// A data type of text records (a text description, TEXT, DATE): its lines
// follow its head line in a formatted file.
bool text_type(std::string_view name) { return name.starts_with("TD") || name == "TEXT" || name == "DATE"; }

// Whether a record of data type NAME is written without its word 1 (an
// open-ended record: its head line holds words 2 to 5).
bool open_ended(std::string_view name) {
    const int at = data_group_position(name);
    if (at < 1) return false;
    const int type = static_cast<int>((data_group_name_table()[static_cast<std::size_t>(at - 1)].code % 100) / 10);
    return type == 2 || type == 3 || type == 5;
}

// Whether records of NAME name something or define what is named.
bool in_reference_table(std::string_view name) {
    if (refs::naming(name) != nullptr) return true;
    for (const refs::Target& t : refs::targets())
        for (const refs::Definer& d : t.definers)
            if (d.type == name) return true;
    return false;
}

void add_problems(OutputCensus& census, const std::vector<ReferenceProblem>& problems) {
    for (const ReferenceProblem& p : problems) census.unresolved(p.account, p.label, p.reason, p.what);
}

// Records of a census walk of the working file are read with this room;
// references held before they are resolved and let go.
constexpr int kWalkRoom = 65536;
constexpr std::size_t kHeldMost = 65536;

// The records of data group TYPE (of one reference value, up to RANGE) got
// by their reference values in runs, not by a walk: the look-ups of a
// flush in between move no walk. Each record to USE.
template <class Use>
void records_by_reference(const std::string& type, int range, Use use) {
    RecordRun run;
    std::vector<float> w(kWalkRoom, 0.0f);
    for (int first = 1; first <= range; first += kRecordRunMost) {
        const int count = std::min(kRecordRunMost, range - first + 1);
        get_record_run(type, first, count, kWalkRoom, run);
        for (int r = first; r < first + count; ++r) {
            if (run.was_got(r)) {
                use(run.record(r));
                continue;
            }
            const std::array<int, 1> ref{r};
            int nw = 0, ierr = 0;
            GRES73(type, nw, ref, 1, w, kWalkRoom, ierr);
            if (ierr == 0 || ierr == rc::kLongerThanBuffer)
                use(std::span<const float>(w).first(static_cast<std::size_t>(std::clamp(nw, 0, kWalkRoom))));
        }
    }
}

// The references of every record of the selected superelement that names
// something, resolved in it: 0, or the status of a walk that failed. A
// data group of one reference value is read by its reference values, and
// what it names resolved in pieces as it goes; any other is walked whole
// before its references are resolved (a look-up would move its walk).
int working_file_references(OutputCensus& census) {
    refs::References references;
    refs::WorkingTargets targets;
    std::vector<ReferenceProblem> found;
    std::vector<float> w(kWalkRoom, 0.0f);
    for (const refs::Naming& n : refs::naming_types()) {
        const std::string type(n.type);
        int ind = 0, nref = 0, irec = 0, ist = 0;
        IDGR73(type, ind, nref, irec, ist);
        if (ind == 0) continue;
        if (nref <= 1 && irec != 5) {
            int nrec = 0, gn = 0, gst = 0;
            std::array<int, 3> range{};
            GNRC73(type, nrec, range, gn, gst);
            if (gst < 0) return gst;
            records_by_reference(type, nref == 0 ? nrec : range[0], [&](std::span<const float> r) {
                references.record(n.type, r);
                if (references.held() >= kHeldMost) references.flush(targets, found);
            });
            continue;
        }
        int st = SFIR73(type, 0);
        if (st == rc::kEndOfDataGroup || st == rc::kNoPointerTable || st == rc::kUnknownDataGroup) continue;
        if (st < 0) return st;
        for (;;) {
            FixedText id(8, type);
            int nw = 0, maxnw = kWalkRoom, ierr = 0;
            GREC73(id, nw, w, maxnw, ierr);
            if (ierr < 0 || ierr == rc::kTemporaryTable) return ierr;
            if (ierr != 0 && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent && ierr != rc::kLongerThanBuffer)
                break;
            references.record(n.type, std::span<const float>(w).first(static_cast<std::size_t>(std::clamp(nw, 0, kWalkRoom))));
        }
        references.flush(targets, found);
    }
    add_problems(census, found);
    add_problems(census, references.resolve(targets));
    return 0;
}

}  // namespace

OutputCensus working_file_census(CensusRules rules, int& status, CensusReferences references) {
    status = 0;
    // The counts RECNUM holds were taken before this census, by a write
    // count of the data store that a data store started afresh (a new
    // process's, a fuzz run's next input) reaches again with other records:
    // a census counts what the records are now.
    int none = 0, highest = 0, reset = 0;
    RECNUM("RESET", none, highest, reset);
    OutputCensus census;
    std::vector<float> w(kRoom, 0.0f);
    for (const CensusRule& rule : rules) {
        census.add(rule.kind, rule.label, 0);
        if (rule.items == nullptr && rule.distinct <= 0) {
            int nrec = 0, st = 0;
            RECNUM(rule.data_type, nrec, st);
            if (st < 0 && st != -rc::kImpossibleFileType) status = st;
            census.add(rule.kind, rule.label, st == 0 ? nrec : 0);
            continue;
        }
        int st = SFIR73(rule.data_type, 0);
        if (st == rc::kEndOfDataGroup || st == rc::kNoPointerTable || st == rc::kUnknownDataGroup) continue;
        if (st < 0) {
            status = st;
            continue;
        }
        std::set<float> seen;
        long long n = 0;
        for (;;) {
            FixedText id(8, rule.data_type);
            int nw = 0, maxnw = kRoom, ierr = 0;
            std::fill(w.begin(), w.end(), 0.0f);
            GREC73(id, nw, w, maxnw, ierr);
            // A table still in a work array is not walked: the census is
            // taken once the superelement is saved.
            if (ierr < 0 || ierr == rc::kTemporaryTable) {
                status = ierr;
                break;
            }
            if (ierr != 0 && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent && ierr != rc::kLongerThanBuffer)
                break;
            const auto used = static_cast<std::size_t>(std::clamp(nw, 0, kRoom));
            n += items_of(rule, std::span<const float>(w.data(), used), seen);
        }
        census.add(rule.kind, rule.label, n);
    }
    if (references == CensusReferences::kChecked)
        if (const int st = working_file_references(census); st != 0 && status == 0) status = st;
    return census;
}

// A formatted interface file as lines: a line whose first column is not
// blank begins a record (its name in columns 1 to 8, then its words from
// word 1 on, four a line); the lines after it that begin with a blank hold
// its further words, or, for a text record, its text. The word count of a
// record is the number of its words read plus one. The numbers of a record
// are read only when a rule of its data type looks at them.
OutputCensus formatted_unit_census(int unit, CensusRules rules, int& status, CensusReferences checked) {
    status = 0;
    refs::References references;
    refs::FileTargets defined;
    bool referenced = false;  // the record in hand names something or defines what is named
    std::vector<std::set<float>> seen(rules.size());
    std::vector<long long> counts(rules.size(), 0);
    // The record in hand: its data type, the rules of that type (looked up
    // once for a run of records of one type), whether they look at its
    // words, and its words.
    std::string name;
    std::vector<std::size_t> of_type;
    bool open = false, wanted = false, text = false;
    std::vector<float> words;
    const auto count = [&] {
        if (!open) return;
        words[0] = static_cast<float>(words.size());
        for (std::size_t k : of_type) counts[k] += items_of(rules[k], words, seen[k]);
        open = false;
        // A pointer table definition (word 1 negative) is no record.
        if (!referenced || (words.size() > 1 && words[1] < 0.0f)) return;
        // The record's words from its word 1: an open-ended record's head
        // line begins with word 2, a counted record's with word 1.
        const std::span<const float> record =
            open_ended(name) ? std::span<const float>(words) : std::span<const float>(words).subspan(1);
        references.record(name, record);
        defined.record(name, record);
    };
    // The numbers of S, separated by blanks, up to the first that does
    // not read.
    const auto numbers = [&](std::string_view s) {
        std::size_t i = 0;
        for (;;) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
            if (i < s.size() && s[i] == '+') ++i;
            if (i >= s.size()) break;
            double v = 0;
            const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
            if (ec == std::errc::result_out_of_range)
                v = s[i] == '-' ? -HUGE_VAL : HUGE_VAL;
            else if (ec != std::errc())
                break;
            if (words.size() < kRoom) words.push_back(static_cast<float>(v));
            i = static_cast<std::size_t>(end - s.data());
        }
    };
    std::string held;
    for (;;) {
        std::string_view line;
        if (!recio::read_line_in_place(unit, line)) {
            const int st = recio::read_line(unit, held);
            if (st == recio::kEndOfFile) break;
            if (st != 0) {
                status = st;
                break;
            }
            line = held;
        }
        if (line.empty()) continue;
        if (line[0] != ' ') {
            count();
            std::string_view head = line.substr(0, std::min<std::size_t>(8, line.size()));
            while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
            if (head != name) {
                name.assign(head);
                of_type.clear();
                for (std::size_t k = 0; k < rules.size(); ++k)
                    if (rules[k].data_type == name) of_type.push_back(k);
                text = text_type(name);
                referenced = checked == CensusReferences::kChecked && !text && in_reference_table(name);
                wanted = referenced || std::any_of(of_type.begin(), of_type.end(), [&](std::size_t k) {
                             return rules[k].items != nullptr || rules[k].distinct > 0;
                         });
            }
            open = true;
            words.assign(1, 0.0f);
            if (wanted) numbers(line.substr(std::min<std::size_t>(8, line.size())));
            continue;
        }
        if (!text && wanted) numbers(line);
    }
    count();
    OutputCensus census;
    for (std::size_t k = 0; k < rules.size(); ++k) census.add(rules[k].kind, rules[k].label, counts[k]);
    if (checked == CensusReferences::kChecked) add_problems(census, references.resolve(defined));
    return census;
}

OutputCensus formatted_file_census(const std::string& path, CensusRules rules, int& status,
                                   CensusReferences references) {
    // A unit no file holds, from the top of the range down.
    int unit = 99;
    while (unit > 1 && recio::is_open(unit)) --unit;
    if (status = recio::open(unit, {.file = path, .status = recio::OpenStatus::Old, .action = recio::Action::Read});
        status != 0) {
        OutputCensus census;
        for (const CensusRule& rule : rules) census.add(rule.kind, rule.label, 0);
        return census;
    }
    OutputCensus census = formatted_unit_census(unit, rules, status, references);
    (void)recio::close(unit);  // read only: its close changes nothing
    return census;
}

}  // namespace brx
