// The census of a conversion's output (services/census.h): the counts of
// the ledger the put path feeds, of the working file or of a file a
// converter writes; a formatted interface file read by a line scanner of
// its own into such a ledger.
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
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "services/internal/refcheck.h"
#include "services/internal/state.h"
#include "services/references.h"

namespace brx {
namespace {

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

void add_problems(OutputCensus& census, const std::vector<ReferenceProblem>& problems) {
    for (const ReferenceProblem& p : problems) census.unresolved(p.account, p.label, p.reason, p.what, p.count);
}

}  // namespace

void count_working_file_by(CensusRules rules) {
    // A converter driven alone, outside a checked command, has a ledger of
    // its own for each run.
    if (refs::working_ledger() == nullptr || services_state().ledger_of_census) {
        begin_checked_command();
        services_state().ledger_of_census = true;
    }
    refs::working_ledger()->ledger().count_by(rules);
}

OutputCensus working_file_census(CensusRules rules, int& status, CensusReferences references) {
    OutputCensus census;
    refs::WorkingLedger* l = refs::working_ledger();
    const CensusRules counted = l != nullptr ? l->ledger().rules() : CensusRules{};
    if (l == nullptr || counted.data() != rules.data() || counted.size() != rules.size()) {
        status = kNotCounted;
        for (const CensusRule& rule : rules) census.add(rule.kind, rule.label, 0);
        return census;
    }
    status = 0;
    Word superelement = output_file_info().superelement;
    if (superelement < 1) superelement = input_file_info().superelement;
    const int se = static_cast<int>(std::clamp<Word>(superelement, 0, 2147483647));
    if (const refs::Book* b = l->book(se))
        l->ledger().census(*b, census);
    else
        l->ledger().census(refs::Book{}, census);
    if (references == CensusReferences::kChecked) add_problems(census, l->settle(se));
    return census;
}

// ---- The ledger of a file a converter writes ----------------------------------------

struct FileLedger::State {
    refs::Ledger ledger;
    refs::Book book;
    std::vector<float> words;
};

FileLedger::FileLedger(CensusRules rules) : s_(std::make_unique<State>()) {
    s_->ledger.count_by(rules);
    s_->ledger.set_text_lines_checked(false);
}

FileLedger::~FileLedger() = default;

void FileLedger::written(std::string_view name, std::span<const double> values) {
    std::vector<float>& w = s_->words;
    w.clear();
    const bool head = open_ended(name);
    if (head) w.push_back(static_cast<float>(values.size() + 1));
    for (const double v : values) w.push_back(std::fabs(v) < 3.0e38 ? static_cast<float>(v) : 0.0f);
    record(name, w);
}

void FileLedger::record(std::string_view name, std::span<const float> words) {
    // The record is as long as its word 1 says, within the words it holds
    // (a last line filled up with zeros is no part of it).
    const int count = refs::word_number(words, 1);
    const auto size = static_cast<long long>(words.size());
    s_->ledger.record(s_->book, name, words, count >= 1 ? std::min<long long>(count, size) : size, 1, true);
}

OutputCensus FileLedger::census(CensusReferences references) const {
    OutputCensus census;
    s_->ledger.census(s_->book, census);
    if (references == CensusReferences::kChecked) {
        refs::NoTargets none;
        add_problems(census, s_->ledger.settle(s_->book, none));
    }
    return census;
}

// A formatted interface file as lines: a line whose first column is not
// blank begins a record (its name in columns 1 to 8, then its words from
// word 1 on, four a line); the lines after it that begin with a blank hold
// its further words, or, for a text record, its text. The word count of a
// record is the number of its words read plus one. Every record's numbers
// are read (as many as the ledger keeps): the ledger counts, defines and
// names from them.
OutputCensus formatted_unit_census(int unit, CensusRules rules, int& status, CensusReferences checked) {
    status = 0;
    FileLedger ledger(rules);
    // The record in hand: its data type, whether it is a text record (its
    // lines after the head line are its text), its words.
    std::string name;
    bool open = false, text = false, head = false;
    std::vector<float> words;
    const auto count = [&] {
        if (!open) return;
        open = false;
        // The record's words from its word 1: an open-ended record's head
        // line begins with word 2, a counted record's with word 1. A
        // pointer table definition (word 1 negative) is no record.
        if (head) words[0] = static_cast<float>(words.size());
        const std::span<const float> record = head ? std::span<const float>(words) : std::span<const float>(words).subspan(1);
        if (!record.empty() && record[0] < 0.0f) return;
        ledger.record(name, record);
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
            if (words.size() < static_cast<std::size_t>(refs::Ledger::kMostWords))
                words.push_back(std::fabs(v) < 3.0e38 ? static_cast<float>(v) : 0.0f);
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
            std::string_view nm = line.substr(0, std::min<std::size_t>(8, line.size()));
            while (!nm.empty() && nm.back() == ' ') nm.remove_suffix(1);
            if (nm != name) {
                name.assign(nm);
                text = text_type(name);
                head = open_ended(name);
            }
            open = true;
            words.assign(1, 0.0f);
            numbers(line.substr(std::min<std::size_t>(8, line.size())));
            continue;
        }
        if (!text) numbers(line);
    }
    count();
    return ledger.census(checked);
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
