// The census of a conversion's output (services/census.h): the working
// file's records through the record routines, a formatted interface file
// through a line scanner of its own.
#include "services/census.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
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

}  // namespace

OutputCensus working_file_census(CensusRules rules, int& status) {
    status = 0;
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
    return census;
}

// A formatted interface file as lines: a line whose first column is not
// blank begins a record (its name in columns 1 to 8, then its words from
// word 1 on, four a line); the lines after it that begin with a blank hold
// its further words, or, for a text record, its text. The word count of a
// record is the number of its words read plus one.
OutputCensus formatted_file_census(const std::string& path, CensusRules rules, int& status) {
    status = 0;
    OutputCensus census;
    for (const CensusRule& rule : rules) census.add(rule.kind, rule.label, 0);
    // A unit no file holds, from the top of the range down.
    int unit = 99;
    while (unit > 1 && recio::is_open(unit)) --unit;
    if (status = recio::open(unit, {.file = path, .status = recio::OpenStatus::Old, .action = recio::Action::Read});
        status != 0)
        return census;
    std::vector<std::set<float>> seen(rules.size());
    std::string name;
    std::vector<float> words;
    bool text = false;
    const auto count = [&] {
        if (name.empty()) return;
        words[0] = static_cast<float>(words.size());
        for (std::size_t k = 0; k < rules.size(); ++k)
            if (rules[k].data_type == name)
                census.add(rules[k].kind, rules[k].label, items_of(rules[k], words, seen[k]));
        name.clear();
    };
    const auto numbers = [&](std::string_view s) {
        std::string part(s);
        const char* p = part.c_str();
        while (*p != '\0') {
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            if (end == p) break;
            if (words.size() < kRoom) words.push_back(static_cast<float>(v));
            p = end;
        }
    };
    std::string line;
    for (;;) {
        const int st = recio::read_line(unit, line);
        if (st == recio::kEndOfFile) break;
        if (st != 0) {
            status = st;
            break;
        }
        if (line.empty()) continue;
        if (line[0] != ' ') {
            count();
            name = line.substr(0, std::min<std::size_t>(8, line.size()));
            while (!name.empty() && name.back() == ' ') name.pop_back();
            words.assign(1, 0.0f);
            text = text_type(name);
            numbers(std::string_view(line).substr(std::min<std::size_t>(8, line.size())));
            continue;
        }
        if (!text) numbers(line);
    }
    count();
    (void)recio::close(unit);  // read only: its close changes nothing
    return census;
}

}  // namespace brx
