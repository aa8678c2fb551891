// Result cases as the user names them: by external result case number, run
// number and, where one number occurs several times in a run (one occurrence
// per frequency, time instant, wave direction ...), by an attribute - a kind
// and a number. The attribute prompt (RESATT) that every command asking for
// an attribute uses, the dialogue that fills the list of selected result
// cases (SELRES), its resolution against the working file's RDRESREF records
// (SELINT), the query on it (STOINT) and the record counts of the selected
// superelement (RECNUM).
//
// The list of selected result cases is a work array (CD-array) of 4-byte
// integer words, counted from 1:
//   word 1            the number of entries N; below 1 no selection is
//                     stored, which stands for all result cases;
//   words 4e-2..4e+1  entry e: external result case number, occurrence code,
//                     run number (-1 all runs), internal result case number
//                     (-1 while the entry is not resolved).
// An occurrence code is kind x 1000000 + number for a named attribute kind,
// the bare number for a number that matches an attribute number of any kind,
// and -1 for all occurrences.
//
// RDRESREF words read (whole numbers in 32-bit reals, rounded): 2 the internal
// result case number, 3 the run, 4 the external number, 5 the analysis type
// (100 added for a combination), 6 0 real / 1 complex, 7 the number of
// attribute triples NATTR, then NATTR triples (kind, number, value) from
// word 8.
//
// What holds:
//  - a result case number, a run number or an occurrence below the allowed
//    value, and a zero increment, are refused and asked again; the run is
//    marked failed;
//  - resolution never stops the program: a gap in the internal numbering is
//    passed over, a record that cannot be read ends the resolution with its
//    status reported (severity 2); a selection that matches no result case of
//    the working file is reported (severity 2) and stays unresolved;
//  - the record counts that RECNUM keeps are keyed by the input file, the
//    selected superelement and the name, and forgotten as soon as the file,
//    the superelement or anything stored in the data store changes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace brx {

// ---- Attributes ----------------------------------------------------------------------

// The attribute kinds the user can name (1..15) and those records may carry
// besides (16..20).
inline constexpr int kNamedAttributeKinds = 15;
inline constexpr int kAttributeKinds = 20;
// The kind values of RESATT's answer besides the named kinds.
inline constexpr int kAttributeAll = 0;     // with number 0: all occurrences; else a bare number
inline constexpr int kAttributeGroup = -2;  // a range of plain numbers, asked by the caller
// The occurrence code of all occurrences, and the factor of a kind in a code.
inline constexpr int kAllOccurrences = -1;
inline constexpr int kAttributeCodeFactor = 1000000;

struct AttributeKind {
    int kind;
    std::string_view keyword;    // the RESATT menu word (empty: not offered)
    std::string_view listing;    // PRINT's 25-character text
    std::string_view selection;  // the 20-character text of SELINT's message (empty: none)
};
// Kinds 1..20 at [0..19].
std::span<const AttributeKind> attribute_kinds();
// The texts of KIND; for a kind outside 1..20 "Attribute kind" and the kind.
std::string attribute_listing_text(int kind);
std::string attribute_selection_text(int kind);

// The code of an occurrence selection: kind x 1000000 + number for a named
// kind, the number itself for kind 0.
constexpr int occurrence_code(int kind, int number) {
    return kind >= 1 ? kind * kAttributeCodeFactor + number : number;
}

// Ask for one attribute under PROMPT. KIND and NUMBER: in the defaults, out
// the answer: a named kind (1..15) with its number, kAttributeAll with 0
// (ALL) or a bare number typed instead of a menu word (the entry KIND kept),
// kAttributeGroup with 0 (GROUP). A number no record word holds exactly
// (services.h) is refused and asked again. Returns at once after an abort.
void RESATT(std::string_view prompt, int& kind, int& number);

// ---- The list of selected result cases -------------------------------------------------

struct SelectedResultCase {
    int result_case = 0;  // external number
    int occurrence = kAllOccurrences;
    int run = -1;   // -1 all runs
    int ires = -1;  // internal number; -1 unresolved
};

// The entries of LIST (empty when no selection is stored).
std::vector<SelectedResultCase> selected_result_cases(int list);
// LIST as it stands (its word 1 and its entries): the result puts it back.
[[nodiscard]] std::function<void()> keep_selected_result_cases(int list);
// Upper bound of the entries a selection may store.
inline constexpr int kMaxSelectedResultCases = 100000;

// SET VIMBRAL-SELECTION RESULTCASE: builds a new selection in LIST (the
// handle of the work array) and resolves it (SELINT) when it ends with END.
// ISTAT: SELINT's status, 0 when SELINT did not run. A GROUP that selects
// no result case is said to select nothing; a dialogue that stored nothing
// but such groups leaves LIST as it was (it never turns into "all").
void SELRES(int list, int& istat);
// Resolve the entries of LIST against the RDRESREF records of the selected
// superelement of the input file. ISTAT 0; the status of RECNUM when the
// result cases cannot be counted ("Results overview not available.", entries
// stay unresolved); the negative status of a record that cannot be read.
// A record is resolved by the first entry that selects it; a later entry that
// selects it too (overlapping selections) takes its number when it has none,
// and only an entry that no record answers is reported "not found".
void SELINT(int list, int& istat);
// FOUND 1 when LIST holds no selection or an entry resolved to IRES, else 0.
void STOINT(int list, int ires, int& found);

// ---- Record counts ------------------------------------------------------------------

// The number of records NREC of data type NAME (8 characters) in the selected
// superelement of the input file, and with HIGHEST the highest first reference
// value in use. ISTAT 0 or the status of GNRC73 (NREC 0, nothing kept then).
// NAME "RESET" forgets every count kept.
void RECNUM(std::string_view name, int& nrec, int& istat);
void RECNUM(std::string_view name, int& nrec, int& highest, int& istat);

// ---- The kind of a combination ---------------------------------------------------------
//
// A combination is real or complex twice over: word 3 of its RDRESCMB
// (0 real, 1 complex) and word 6 of the RDRESREF of its internal number.
// TRANSFORM, PRINT and the copies take the kind from one or the other, so
// the two must agree wherever a combination is put; a file where they do
// not is refused there, the combination named, and not when a later command
// meets values of the other kind.

// Combinations and result cases noted as their records pass (a check pass,
// a copy): the kinds the RDRESCMB and RDRESREF records give.
class CombinationKinds {
public:
    // Record NAME (WORDS from word 1): noted when it is an RDRESCMB or an
    // RDRESREF long enough to say the kind.
    void note(std::string_view name, std::span<const double> words);
    void note(std::string_view name, std::span<const float> words);
    // Every combination noted against the RDRESREF of its number noted (a
    // combination whose RDRESREF did not pass is not judged here): false
    // when one disagrees, reported (severity 2) with the first of them.
    [[nodiscard]] bool agree() const;

private:
    std::vector<std::pair<int, int>> combinations_;  // internal number, complex flag
    std::vector<std::pair<int, int>> cases_;         // internal number, complex flag
};

// Whether combination INTERNAL, complex flag CMB (RDRESCMB word 3), agrees
// with the complex flag REF of its RDRESREF (word 6); when it does not,
// the disagreement is reported (severity 2).
[[nodiscard]] bool combination_kind_agrees(int internal, int cmb, int ref);

// The combinations of the selected superelement of the current input
// against its RDRESREF records: 0 when they agree, 1 when one does not
// (reported), or the negative status of a read (reported).
[[nodiscard]] int check_combination_kinds();

}  // namespace brx
