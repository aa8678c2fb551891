// Records of the sequential interface files: the reader and the writers that
// GREC73, PRES73, PREM73 and PTXT73 use on files of kind FORMATTED and
// UNFORMATTED. They work on one file slot of the result file table and take
// the identification of a data group (and, for the reader, the establishing
// of a pointer table) from their caller, so that the layouts can be read and
// written on their own.
//
// Record classes by data group type: counted (types 0 and 1, and names the
// name table does not know), open-ended (2, 3, 5), TEXT / DATE (type 4 with
// no reference value), text description (type 4 with one). Special records:
// IRECSIZE, FORMAT16 / FORMAT24 (and FORMATxx), IEND, "ENDFILE ", pointer
// table definition records (word 1 negative), BNWALO and BEWALO1.
//
// What holds beyond the layouts:
//  - nothing is written into VALUES beyond min(MAXNW, VALUES.size());
//  - every size and count read from a file is checked against the room it
//    fills before anything is read into it;
//  - a record that ends before its words (end of file inside it), a record of
//    the wrong length, a field width other than 16 or 24 and a text that
//    would be cut are errors (negative statuses with their report), never a
//    success;
//  - a record written in part says so (7304 with MAXNW the words written).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "datastore/datastore.h"
#include "resultdata/internal/files.h"
#include "resultdata/internal/seqformat.h"
#include "resultdata/internal/state.h"

namespace brx::seqif {

// What the identification of a data group answers (IDGR73's outputs).
struct GroupType {
    int status = 0;  // 0, 7309, 7331
    int nref = 0;
    int irec = 0;
};
using Identify = std::function<GroupType(std::string_view name)>;

struct ReaderHooks {
    Identify identify;
    // A pointer table definition record was read: establish the table of data
    // group NAME with extents ITAB and code NTAB on the output file, whose
    // width is to become WIDTH. Returns the status of that (negative: error).
    std::function<int(std::string_view name, std::span<const int> itab, int ntab, int width)> define_table;
};

// The members of a family of record routines (the 32-bit real routine and
// its "_R" and "_D" typed members) differ in the name they report under and
// in the width of file they read on: a FORMAT record of the other width
// hands the file over to the member of that precision (7354).
enum class FixedForm { F16_2, X8_F8_2, F16_8 };
// What a reader prints when the file cannot be read: GREC73 the status with
// the unit, its text and the error line; the typed next-record members the
// status and its text; the record array routines the status alone.
enum class IoReport { Full, Text, Bare };
struct Member {
    std::string_view name;   // in the error line
    std::string_view trace;  // in the trace lines
    int native_width;        // 16 for the 32-bit real members, 24 for "_D"
    // On a formatted file a record with a negative first number is a table
    // definition only when its data group has no table yet and is not of
    // type 2, 3 or 4 (otherwise an ordinary record, which takes the lines of
    // a long definition's further words with it).
    bool header_check = false;
    // The fields of the IEND and FORMAT lines a writer puts on a formatted file.
    FixedForm fixed = FixedForm::F16_2;
    IoReport io = IoReport::Full;
    // A typed member ("_R", "_D"): the next-record readers also trace the
    // name of a text record; the put routine writes the head of an
    // open-ended or text record on an unformatted file in the caller's
    // precision, whatever the file's width.
    bool typed = false;
};
inline constexpr Member kGrec73{"GREC73", "GREC73", 16, false};
inline constexpr Member kGrec73R{"GREC73_R", "GREC73_R", 16, true, FixedForm::F16_2, IoReport::Text, true};
inline constexpr Member kGrec73D{"GREC73", "GREC73", 24, false, FixedForm::F16_2, IoReport::Text, true};
inline constexpr Member kGrem73{"GREM73", "GREM73", 16, false, FixedForm::F16_2, IoReport::Bare};
inline constexpr Member kGrem73R{"GREM73_R", "GREM73", 16, false, FixedForm::F16_2, IoReport::Bare};
inline constexpr Member kGrem73D{"GREM73_D", "GREM73", 24, false, FixedForm::F16_2, IoReport::Bare};
inline constexpr Member kPres73{"PRES73", "PRES73", 16, false};
inline constexpr Member kPres73R{"PRES73", "PRES73", 16, false, FixedForm::X8_F8_2, IoReport::Full, true};
inline constexpr Member kPres73D{"PRES73", "PRES73", 24, false, FixedForm::F16_8, IoReport::Full, true};
inline constexpr Member kPrem73{"PREM73", "PREM73", 16, false};
inline constexpr Member kPrem73R{"PREM73", "PREM73", 16, false};
inline constexpr Member kPrem73D{"PREM73", "PREM73", 24, false};

// A packed text word (4 bytes) in an array of T: in a 64-bit real array it
// is the 32-bit real of the same bits, widened, so that the assignment to a
// 32-bit real gives the word back unchanged.
template <class T>
T packed_word(std::int32_t w) noexcept {
    return static_cast<T>(std::bit_cast<float>(w));
}
template <class T>
std::int32_t word_of(T v) noexcept {
    return std::bit_cast<std::int32_t>(static_cast<float>(v));
}

// One reading call (GREC73 and its typed members) on sequential file slot
// F (index 1..10): the next record. IDGR receives its name. Returns IERR.
template <class T>
[[nodiscard]] int read_next_as(const Member& m, int slot, ResultFileSlot& f, int iprsw, const ReaderHooks& hooks, FixedText& idgr,
                 int& nw, std::span<T> values, int& maxnw);
// The rest of a record that read_next_as handed out in part (7304), into
// VALUES from word 1 (GREM73 and its members), NW the words handed out
// (for every kind of record). G: the data group's identification; IP the
// record position of the first word wanted. 0 the rest is handed out, 7304
// more remains, 7332 nothing was left, negative on failure.
template <class T>
[[nodiscard]] int read_more_as(const Member& m, int slot, ResultFileSlot& f, int iprsw, const GroupType& g, std::string_view idgr,
                 int ip, int& nw, std::span<T> values, int& maxnw);

// One GREC73 call on sequential file slot F (index 1..10): the next record.
// IDGR receives its name. Returns IERR.
[[nodiscard]] int read_next(int slot, ResultFileSlot& f, int iprsw, const ReaderHooks& hooks, FixedText& idgr, int& nw,
              std::span<float> values, int& maxnw);

// Further records of data group IDGR that read_next_as<float> for GREC73_R
// with room MAXNW would hand out one call after another with status 0 and
// without a word printed, read at once from the lines that the formatted
// file's reading ahead holds in hand: each appended to WORDS (its words,
// word 1 its count), its end to AT (AT.back() == WORDS.size() before and
// after), MOST records at most. Only counted records of the name, of a
// known data group with its table, at width 16, with no trace switched on
// and nothing read ahead are taken; the run stops in front of any other
// record (and at the end of the block in hand), which is left unread for
// the next reading call. The slot stands as those calls would leave it.
// Returns the records taken.
[[nodiscard]] std::size_t read_plain_run(int slot, ResultFileSlot& f, int iprsw, const ReaderHooks& hooks,
                                         std::string_view idgr, int maxnw, std::vector<float>& words,
                                         std::vector<std::uint32_t>& at, std::size_t most);

// PRES73 on sequential output slot OUT; TEXT_STATE are the SAVE4 words of the
// current input slot (words 3 and 4 carry the line where a text record was
// cut), nullptr when there is no input slot. Returns IERR.
[[nodiscard]] int write_record(ResultFileSlot& out, std::array<float, 4>* text_state, int iprsw, const Identify& identify,
                 std::string_view idgr, int nw, std::span<const float> values, int& maxnw);
// The same for the members of a family, in the values of T.
template <class T>
[[nodiscard]] int write_record_as(const Member& m, ResultFileSlot& out, std::array<float, 4>* text_state, int iprsw,
                    const Identify& identify, std::string_view idgr, int nw, std::span<const T> values, int& maxnw);
template <class T>
[[nodiscard]] int write_more_as(const Member& m, ResultFileSlot& out, std::array<float, 4>* text_state, int iprsw,
                  const Identify& identify, std::string_view idgr, int nw, std::span<const T> values, int& maxnw);
// PREM73 on a sequential output slot: the next piece of the record.
[[nodiscard]] int write_more(ResultFileSlot& out, std::array<float, 4>* text_state, int iprsw, const Identify& identify,
               std::string_view idgr, int nw, std::span<const float> values, int& maxnw);

// Texts as PTXT73 packs them into a record of at most kTextRecordWords words.
inline constexpr int kTextRecordWords = 1024;
// Build the record of a text description (NREF 1) or TEXT / DATE (NREF 0)
// into words. Returns the word count, or -1 when it does not fit.
[[nodiscard]] int build_text_record(int nref, std::span<const int> iref, std::string_view tname, int nname,
                      std::span<const std::string_view> tlines, int name_len, int line_len,
                      std::span<float> words);

// TEXT followed by V right-justified in W columns: the readers' and writers'
// report lines.
inline std::string with_int(std::string_view text, long long v, int w) {
    std::string s(text);
    s += dhs_i(v, w);
    return s;
}

// The rounding of a word that stands for an integer: nearest, halves away
// from zero; false when it is no integer of 32 bits.
[[nodiscard]] bool word_to_int(double v, int& out) noexcept;

}  // namespace brx::seqif
