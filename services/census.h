// The census of a conversion's output (services/account.h): what the
// records of a working file or of a formatted interface file hold, counted
// by data type through rules a converter states, by routines that share
// nothing with the converters' writers. The account of the conversion sets
// its carried figures against the census.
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
//    data type is found (the figure is then 0): a path that claims to have
//    carried items the output does not hold shows up;
//  - records are counted without being read where the rule needs no word
//    (RECNUM's count of the working file's pointer tables), so that a
//    census of a model of a million elements costs no walk over them; the
//    counts are taken by the census itself, never ones RECNUM held from
//    before it;
//  - a record longer than 1024 words is seen by its first 1024 words.
#pragma once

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

// The records of the rules' data types in the selected superelement of the
// working file (the current input file of the data base), taken once the
// superelement is saved (PSEL73): a table still in a work array is not
// walked. STATUS: 0; 7321 when a rule that reads its records met such a
// table; or the negative status of a record that could not be read
// (reported by the data store). The census then holds what was counted
// before it.
// With REFERENCES checked, every record of the superelement that names
// something is read and its references resolved in the superelement.
OutputCensus working_file_census(CensusRules rules, int& status,
                                 CensusReferences references = CensusReferences::kChecked);

// The records of the formatted interface file PATH (every superelement in
// it). STATUS: 0, or the status of an open or a read that failed (the
// census then holds what was counted before it).
// With REFERENCES checked, the references of its records are resolved in
// the whole file.
OutputCensus formatted_file_census(const std::string& path, CensusRules rules, int& status,
                                   CensusReferences references = CensusReferences::kChecked);

// The same for the formatted interface file open on UNIT, from where the
// unit stands to the file's end (a converter's own output, rewound: it
// need not be reopened by its name, which another session may hold).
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
