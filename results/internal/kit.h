// The small tools the result-case commands share: choosing a results file,
// reading a record whole, walking the interface data type table, comparing
// two values within the tolerances, the two ways an unexpected status is
// reported, and integer words of a work array.
//
// What holds:
//  - a record is always read whole: get_record grows its buffer to the
//    record's word count, so no caller works on a record cut short;
//  - every report of an unexpected status is flushed with severity 2 and
//    marks the run failed, so that a batch run ends with exit code 1.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace brx::results {

// The working file and the copy source file as result file numbers.
inline constexpr int kWorkingFile = 1;
inline constexpr int kSourceFile = 2;

// The nearest integer of a record word.
inline int iword(float v) { return static_cast<int>(std::lround(v)); }
inline int iword(std::span<const float> rec, int pos1) {
    return pos1 >= 1 && pos1 <= static_cast<int>(rec.size()) ? iword(rec[static_cast<std::size_t>(pos1 - 1)]) : 0;
}

// File F (kind KULMEX) as input and output result file: the status of SRES73.
[[nodiscard]] int select_file(int f);
// FIN as input and FOUT as output result file (kind KULMEX): SRES73's status.
[[nodiscard]] int select_files(int fin, int fout);
// Superelement IREF of the input file (0: the first; IREF then its
// reference): the status of CSEL73.
[[nodiscard]] int select_superelement(int& iref);
[[nodiscard]] int select_superelement(int&& iref);
// Whether the working file holds no superelement yet (it is left selected).
[[nodiscard]] bool working_file_empty();

// The record of NAME with reference values REF, whole, into REC (word 1 its
// length): GRES73's status (0, 7305, 7306, 7309, 7331, 7351, 7352 or
// negative). REC is empty unless a record was read.
[[nodiscard]] int get_record(std::string_view name, std::span<const int> ref, std::vector<float>& rec);
// The next record of NAME on the input file (GREC73_R), whole: one longer
// than 10240 words is completed by its reference values, read at the word
// positions KEYPOS of its first part (GREM73_R). GREC73_R's status, or the
// completion's negative status (COMPLETION_FAILED then set).
[[nodiscard]] int next_record(std::string_view name, std::span<const int> keypos, std::vector<float>& rec,
                              bool* completion_failed = nullptr);
// Records of NAME on the selected superelement and the highest value of each
// reference value; NREC 0 when the data group is unknown or has no table.
// 0, or GNRC73's negative status.
[[nodiscard]] int count_records(std::string_view name, int& nrec, std::array<int, 3>& range);
// Save the headers of the output file's data groups under superelement
// IREF: 0 (7342, saved already, counts as saved), or PSEL73's status.
[[nodiscard]] int save_superelement(int iref);
// Store REC (all its words) as a new record: 0, or the status of
// PRES73_R; 7307 (a record there already) is returned as a failure of its own.
[[nodiscard]] int put_record(std::string_view name, std::span<const float> rec);
// Replace the stored record of NAME with reference values REF by REC: the
// old one is deleted first. 0, or the failing status.
[[nodiscard]] int replace_record(std::string_view name, std::span<const int> ref, std::span<const float> rec);

// A pair of values differs when |a - b| exceeds both the absolute tolerance
// and the relative tolerance times |b| (B the reference operand).
[[nodiscard]] bool values_differ(float a, float b, float abs_tol, float rel_tol);

// One entry of the interface data type table as KIFTYP gives it.
struct TypeEntry {
    FixedText name{8}, cls{4}, descr{50};
    int flag1 = 0, flag2 = 0, flag3 = 0, n1 = 0, n2 = 0, n3 = 0;
    std::array<FixedText, 9> idkind{FixedText(4), FixedText(4), FixedText(4), FixedText(4), FixedText(4),
                                    FixedText(4), FixedText(4), FixedText(4), FixedText(4)};
    std::array<int, 9> idpos{}, idcode{};
    std::array<FixedText, 6> rfkind{FixedText(4), FixedText(4), FixedText(4), FixedText(4), FixedText(4), FixedText(4)};
    std::array<int, 6> rfpos{}, rfcode{};

    int nid() const { return n1 + n2; }
    bool class_is(std::string_view c) const { return cls.view().substr(0, 4) == c; }
    bool id_kind(int k, std::string_view kind) const { return idkind[static_cast<std::size_t>(k)].trimmed() == kind; }
    bool has_id_kind(std::string_view kind) const;
    bool has_field_kind(std::string_view kind) const;  // identifier or reference field
    // A data type that carries text (name and description, TEXT, DATE).
    bool text() const { return flag2 != 0; }
    bool usable() const;  // a real entry (not an empty slot)
};
// KIFTYP: OPTION 0 by NAME, 1 the first entry, 2 the next. The status of KIFTYP.
[[nodiscard]] int type_entry(int option, std::string_view name, TypeEntry& e);
// The word positions of the identifier fields (reference values first).
std::vector<int> identifier_positions(const TypeEntry& e);

// True (the run marked failed) when Ctrl-C asked the command to stop: a
// status that comes back then is the stop's, not a fault to report.
[[nodiscard]] bool stopped_by_abort();
// The same, with "COPY STOPPED BY CONTROL-C OR <SHIFT><ESC>." said; also
// true (said, the run marked failed) once a write of the command failed
// (a full disk, the file-size limit): the command ends there.
[[nodiscard]] bool copy_stopped();

// "Unhandled KIFTOOL error = <status> " and "<TAG>:<routine> <text of the
// status>" (severity 2); nothing when Ctrl-C stopped the command.
void kiftool_error(std::string_view tag, std::string_view routine, int status);
// "Unhandled <routine> error = <status>" (severity 2); nothing when Ctrl-C
// stopped the command.
void unhandled(std::string_view routine, int status);
// A command that writes a file and got nothing to put in it says so
// (BROKEN_OFF when the user ABORTED it, else NOTHING; severity 1): its
// status, kCommandDone for an abort, else kCommandFailed with the run
// marked failed.
[[nodiscard]] int no_file_written(bool aborted, std::string_view broken_off, std::string_view nothing);

// Integer words of work array SLOT, counted from 1: false when the data
// store failed (its flag is taken).
[[nodiscard]] bool slot_read(int slot, int pos, std::span<std::int32_t> words);
[[nodiscard]] bool slot_write(int slot, int pos, std::span<const std::int32_t> words);

// KEYS sorted ascending with COMP carried along (equal keys keep their
// order), through four work arrays of OWNER and the toolkit's RSORTN. 0, or
// -1 a negative key, -2 no free work array, or the failing status of a
// transfer or of RSORTN (reported); the lists are as they were on a failure.
[[nodiscard]] int sort_by_key(std::string_view owner, std::vector<int>& keys, std::vector<int>& comp);

}  // namespace brx::results
