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
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/fixed_text.h"
#include "resultdata/resfile.h"
#include "resultdata/seqformat.h"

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

// Per slot: the unformatted record reader and the line buffer of the reader.
struct SeqIoState {
    std::array<RecordReader, kMaxResultFiles> readers{};
    std::string line;
};
SeqIoState& seq_io_state();
void reset_seq_io();

// One GREC73 call on sequential file slot F (index 1..10): the next record.
// IDGR receives its name. Returns IERR.
int read_next(int slot, ResultFileSlot& f, int iprsw, const ReaderHooks& hooks, FixedText& idgr, int& nw,
              std::span<float> values, int& maxnw);

// PRES73 on sequential output slot OUT; TEXT_STATE are the SAVE4 words of the
// current input slot (words 3 and 4 carry the line where a text record was
// cut), nullptr when there is no input slot. Returns IERR.
int write_record(ResultFileSlot& out, std::array<float, 4>* text_state, int iprsw, const Identify& identify,
                 std::string_view idgr, int nw, std::span<const float> values, int& maxnw);
// PREM73 on a sequential output slot: the next piece of the record.
int write_more(ResultFileSlot& out, std::array<float, 4>* text_state, int iprsw, const Identify& identify,
               std::string_view idgr, int nw, std::span<const float> values, int& maxnw);

// Texts as PTXT73 packs them into a record of at most kTextRecordWords words.
inline constexpr int kTextRecordWords = 1024;
// Build the record of a text description (NREF 1) or TEXT / DATE (NREF 0)
// into words. Returns the word count, or -1 when it does not fit.
int build_text_record(int nref, std::span<const int> iref, std::string_view tname, int nname,
                      std::span<const std::string_view> tlines, int name_len, int line_len,
                      std::span<float> words);

// The rounding of a word that stands for an integer: nearest, halves away
// from zero; false when it is no integer of 32 bits.
bool word_to_int(double v, int& out) noexcept;

}  // namespace brx::seqif
