// The census of a conversion's output (services/account.h): what the
// records a converter writes hold, counted by data type through rules the
// converter states, by the ledger the put path feeds (services/
// references.h), never by a second reading of the output. The account of
// the conversion sets its carried figures against the census.
//
// A rule names a data type, the account kind and label its items count
// under, and what one item is: a record (the default), a value of a word
// seen for the first time (DISTINCT: the word's position, as the set number
// of GSETMEMB), or what a counting function of the converter's makes of a
// record's words (ITEMS: the non-zero components of a load record ...).
// Every function sees the record as its words, word 0 the word count.
//
// What holds:
//  - a rule's kind is covered by the census even when no record of its
//    data type was written (the figure is then 0): a path that claims to
//    have carried items the output does not hold shows up;
//  - a record counts when it is put: a record written over counts as it
//    is after, once; one removed counts no more; a record longer than 1025
//    words is seen by its first 1025 words;
//  - the working file's census counts what the command put in the
//    superelement (the converter names its rules with
//    count_working_file_by before it writes); a file a converter writes
//    itself is counted by a FileLedger its writer hands each record to.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "services/account.h"

namespace brx {

struct CensusRule {
    std::string_view data_type;  // the data type, as "GNODE"
    AccountKind kind = AccountKind::kCards;
    std::string_view label;  // the account's label; empty: the kind as a whole
    // The items of one record (null: one a record, or DISTINCT).
    long long (*items)(std::span<const float> words) = nullptr;
    // Above 0: the items are the distinct values of this word.
    int distinct = 0;
};
using CensusRules = std::span<const CensusRule>;

// Whether a census also checks the references of what it counts (services/
// references.h): each one that does not resolve becomes an unresolved line
// of the census (OutputCensus::unresolved), which the account takes as an
// item left out.
enum class CensusReferences : int { kChecked, kNotChecked };

// Whether each converter's census checks the references of what it wrote,
// all in this one place: a converter with a fault of its own that good
// files meet (its account would fail them) is set to kNotChecked here, with
// the fault named, until the fault is mended.
inline constexpr CensusReferences kReadAnsysReferences = CensusReferences::kChecked;
inline constexpr CensusReferences kReadPatranReferences = CensusReferences::kChecked;
inline constexpr CensusReferences kConvertSacsReferences = CensusReferences::kChecked;

// From now to the end of the command, the records put on the working file
// are counted by RULES (a converter calls it before it writes; the rules
// of an earlier call are dropped). Outside a checked command (a converter
// driven alone) it begins the ledger afresh for the converter's run.
void count_working_file_by(CensusRules rules);

// What the command put in the superelement saved last on the working file
// (PSEL73; else the one selected on it), counted by RULES, which
// count_working_file_by named before the records were put. STATUS: 0, or
// kNotCounted when no such counting runs (the census then covers the
// rules' kinds with 0). With REFERENCES checked, what the command put there
// that does not resolve is settled in the working file into the census.
inline constexpr int kNotCounted = -1;
OutputCensus working_file_census(CensusRules rules, int& status,
                                 CensusReferences references = CensusReferences::kChecked);

// The census of an interface file a converter writes itself (CONVERT
// SACS's .FEM): its writer hands the ledger each record as it writes it;
// the census counts by RULES and settles the references of the records in
// the file alone.
class FileLedger {
public:
    explicit FileLedger(CensusRules rules);
    ~FileLedger();
    FileLedger(const FileLedger&) = delete;
    FileLedger& operator=(const FileLedger&) = delete;
    // A record of data type NAME written as VALUES, the numbers its lines
    // hold: from word 1, or from word 2 for a record written without its
    // word count (an open-ended record).
    void written(std::string_view name, std::span<const double> values);
    // A record of NAME as WORDS (word 1 at [0]).
    void record(std::string_view name, std::span<const float> words);
    [[nodiscard]] OutputCensus census(CensusReferences references) const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The records of the formatted interface file PATH (every superelement in
// it), read once and counted as a FileLedger counts. STATUS: 0, or the
// status of an open or a read that failed (the census then holds what was
// counted before it). With REFERENCES checked, the references of its
// records are resolved in the whole file.
OutputCensus formatted_file_census(const std::string& path, CensusRules rules, int& status,
                                   CensusReferences references = CensusReferences::kChecked);

// The same for the formatted interface file open on UNIT, from where the
// unit stands to the file's end.
OutputCensus formatted_unit_census(int unit, CensusRules rules, int& status,
                                   CensusReferences references = CensusReferences::kChecked);

// Counting functions of common units: the words FIRST to LAST (positions,
// word 0 the count) that are not 0.
template <int First, int Last>
long long nonzero_words(std::span<const float> w) {
    long long n = 0;
    for (int k = First; k <= Last && k < static_cast<int>(w.size()); ++k)
        if (w[static_cast<std::size_t>(k)] != 0.0f) ++n;
    return n;
}
// 1 when any of the words FIRST to LAST is not 0.
template <int First, int Last>
long long any_nonzero(std::span<const float> w) {
    return nonzero_words<First, Last>(w) > 0 ? 1 : 0;
}

}  // namespace brx
