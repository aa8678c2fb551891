// The result data routines' file table and directory of data groups
// (ResultFileControl with its PointerTableHeaders), and the routines over
// them that every source of the library shares.
//
// What holds:
//  - at most ten results files are known at a time, one slot each (slots are
//    counted 1..10); a slot with number 0 and a blank kind is free; only the
//    kinds FORMATTED, UNFORMATTED and KULMEX are ever stored;
//  - ICURIN / ICUROT name the slots of the current input and output file
//    (0: none); both may name the same slot;
//  - the directory holds at most 200 data groups; entry j (1..NGROUP) has the
//    name CDGNAM[j] and the 18-word header header[j - 1]; the routines
//    exchange an entry as its index IDGR = 18 x (j - 1) + 1;
//  - an entry with a blank name is free; NGROUP is the highest entry in use
//    (entries below it may be free);
//  - the 73-routines take 4-byte ints; the bookkeeping words are 8-byte.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "datastore/word.h"
#include "resultdata/resfile.h"

namespace brx {

inline constexpr int kHeaderWords = 18;
// Table words move in pieces of at most this many words.
inline constexpr Word kTablePiece = 300;

// The index header of one data group (18 8-byte words, in this order).
struct PointerTableHeader {
    Word IATAB = 0;   // CD-array that holds the table while not on the file; 0 on the file
    Word IPTAB = 0;   // base of the table: slot s is word IPTAB + s
    Word NWTAB = 0;   // slots in use (1 ref) / highest first reference value in use
    Word NWALL = 0;   // allocated slots / extent of the first ref; -1 temporary
    Word IDSEQ = 0;   // walk position (last slot / current first ref); count in a temporary table
    Word IFTAB = 0;   // MD-file of the table and the records
    Word NRTAB = 0;   // code: 100 x precision + 10 x record type + NREF
    Word IPSEQ = 0;   // walk position in a chain of record type 5
    Word IWOTAB = 0;  // walk order 1..3
    Word IHDADR = 0;  // word address of the header record on the file; 0 until written
    Word IKTPOS = 0;  // word address of the entry's slot in the file key table; 0 none
    Word IRFTAB = 0;  // superelement reference saved under / restored from; 0 none
    Word NWTAB2 = 0;  // highest second reference value in use
    Word NWTAB3 = 0;  // highest third reference value in use
    Word NWALL2 = 0;  // extent of the second reference value
    Word NWALL3 = 0;  // extent of the third reference value
    Word IDSEQ2 = 0;  // walk position: current second reference value
    Word IDSEQ3 = 0;  // walk position: current third reference value
    // Not one of the 18 words: every slot of a table on the file above this
    // one holds 0 (-1 while not known). Kept up by write_table_slot, so that
    // a put beyond it need not read its slot to know it empty.
    mutable Word used_to = -1;

    int nref() const { return static_cast<int>(NRTAB % 10); }
    int record_type() const { return static_cast<int>((NRTAB % 100) / 10); }
    int precision() const { return static_cast<int>(NRTAB / 100); }
    bool double_precision() const { return precision() == 2; }
    bool temporary() const { return NWALL < 0; }
    // The 18 words in order (word k is words()[k - 1]).
    std::array<Word, kHeaderWords> words() const;
    void set_words(std::span<const Word, kHeaderWords> w);
};

// The superelements of a working file as a command found them: the head
// chain's end and its RESULTS records, and the key tables given up since.
struct SuperelementMark {
    struct Results {
        Word addr = 0;                      // single address of the record
        std::vector<std::int32_t> data;     // its words after the length word
    };
    bool active = false;
    Word file = 0;                          // MD-file number
    Word end = 0;                           // single address of the chain's IEND
    std::vector<Results> results;
    std::vector<Word> replaced;             // key tables of references saved again
    std::vector<Word> saved;                // key tables written since the mark
};

// One results file.
struct ResultFileSlot {
    Word IFNUM = 0;                   // MD-file number (KULMEX) or record I/O unit
    FixedText CFKIND = FixedText(11); // FORMATTED, UNFORMATTED, KULMEX; blank when free
    Word IRECSZ = 0;                  // record length of an unformatted file (IRECSIZE)
    Word NWIDTH = 16;                 // number field width of a sequential file: 16 or 24
    Word IKTADR = 0;                  // word address of the file key table's header record
    Word ISEREF = -1;                 // superelement selected on the file; -1 none
    FixedText CPEND = FixedText(8);   // name of a record read ahead; blank when none
    std::array<float, 4> SAVE4{};     // read-ahead values (words 3, 4: text line and count)
    std::array<double, 4> SAVE4D{};   // read-ahead values for width 24
    // The counted record read whole last (blank after any other) and the
    // number of its last line (formatted): a continuation line where the
    // next header is due, on the line after it, belongs to it, and its
    // length word was too small. (A unit moved in between reads on as ever.)
    FixedText counted_last = FixedText(8);
    std::int64_t counted_line = 0;

    bool is_free() const { return IFNUM == 0 && CFKIND.is_blank(); }
    // Asked at every record: "KULMEX" followed by nothing but blanks (or
    // NULs), without trimming the field first.
    bool is_kulmex() const {
        const std::string_view v = CFKIND.view();
        // Asked at every record: the kind as it is set, compared whole first.
        if (v == std::string_view("KULMEX     ")) return true;
        return v.size() >= 6 && v.compare(0, 6, "KULMEX") == 0 && trimmed_length(v) == 6;
    }
    bool is_formatted() const { return CFKIND == "FORMATTED"; }
    bool is_unformatted() const { return CFKIND == "UNFORMATTED"; }
    bool is_sequential() const { return is_formatted() || is_unformatted(); }
    // Back to free (number 0, blank kind, nothing read ahead, no superelement).
    void release();
};

struct ResultFileControl {
    Word ICURIN = 0;  // slot of the current input file; 0 none
    Word ICUROT = 0;  // slot of the current output file; 0 none
    std::array<ResultFileSlot, kMaxResultFiles> slots{};  // slots 1..10 at [0..9]
    Word IPRSW = 0;   // print switch (last IPRINT of SRES73)
    Word IDGLST = 0;  // entry found last by IDGR73
    Word IWODEF = 0;  // default walk order of new headers
    Word IDGLSW = 0;  // entry found last by IDGW73
    Word ICDPT = 0;   // internal CD-array of pointer tables; 0 until the first KULMEX file
    Word NGROUP = 0;  // highest directory entry in use
    // Counts changes of the directory's names, files and entries: what a
    // look-up found is good while it stands.
    Word directory_generation = 0;
    // The entry IDGR73 found last for a name, with the slots it was found
    // for and what it gave: a record read (or written) names the same data
    // group as the one before it nearly always, and is then answered from
    // here (SRES73 counts as a change of the directory). With a
    // direct-access input the answer stands only while the entry is still
    // the one found last (IDGLST), as the whole look-up tries that one
    // first.
    struct LastLookup {
        Word generation = -1;
        Word fout = 0;
        std::array<char, 8> name{};
        Word found = 0;
        Word icurin = -1, icurot = -1;  // the slots selected
        Word in_file = -1;              // the input slot's file number
        Word out_file = -1;             // the output slot's file number
        Word fin = 0;                   // the input's file when it is a direct-access one (searched first)
        int ind = 0, nref = 0, irec = 0;
    } idgr_last;
    // The entry IDGW73 found last, with the output it was found for: a run
    // of puts into one data group asks for it again and again.
    struct LastWriteLookup {
        Word generation = -1;
        Word icurot = -1, fout = 0, seref = -1;
        std::array<char, 8> name{};
        Word found = 0;
    } idgw_last;
    std::array<FixedText, kMaxDataGroups + 1> CDGNAM = blank_names();  // [0..200]
    std::array<PointerTableHeader, kMaxDataGroups> header{};          // entry j at [j - 1]
    bool started = false;  // SRES73 has cleared the slots once
    SuperelementMark mark;  // what a failed command goes back to (see mark_superelements)
    // Pointer table slots read ahead by a walk (see read_walk_slot).
    struct SlotRun {
        const PointerTableHeader* table = nullptr;
        Word file = 0, base = 0;  // IFTAB and IPTAB of the table
        Word generation = -1;     // the table file's write generation when read
        // The data store's write generation when last found standing: every
        // write to a file (and every open or close) moves it with the file's
        // own, so while it stands the file's need not be asked for.
        Word all_generation = -1;
        Word first = 0;           // slot of v[0]
        Word last = -1;           // slot the walk asked for last
        std::vector<Word> v;
    } slot_run;

    static std::array<FixedText, kMaxDataGroups + 1> blank_names();
};

// The one result file table: result_files() in resultdata/internal/state.h.

// Slot k (1..10); nullptr for 0 or out of range.
ResultFileSlot* file_slot(Word k);
// The current input / output slot, nullptr when none.
ResultFileSlot* input_slot();
ResultFileSlot* output_slot();
// The file number of the current input / output slot (0 when none).
Word input_file_number();
Word output_file_number();

// Directory: IDGR <-> entry.
inline constexpr Word entry_of(Word idgr) { return (idgr - 1) / kHeaderWords + 1; }
inline constexpr Word index_of(Word entry) { return kHeaderWords * (entry - 1) + 1; }
// The header of entry IDGR (an index 18 x (j - 1) + 1); a bad index is a
// program fault (std::out_of_range).
// A directory entry's name or file changed, or entries came or went.
void directory_changed();
PointerTableHeader& header_at(Word idgr);
FixedText& name_at(Word idgr);
// Clear entry j (header words 0, blank name); NGROUP drops to the highest
// entry still in use when j was the last.
void clear_entry(Word j);

// Slot number of reference values r (1..3 values, counted from 1) in table H
// taken as a table of NREF values: one ref: r1 (r1 within NWALL when NWALL >
// 0); two: r2 + NWALL2 x (r1 - 1); three: r3 + NWALL3 x ((r2 - 1) + NWALL2 x
// (r1 - 1)). 0 when a value lies outside the extents (or below 1). Inline:
// every record put and read by reference asks for it.
inline Word table_slot(const PointerTableHeader& h, int nref, std::span<const Word> r) {
    auto ref = [&](std::size_t i) { return i < r.size() ? r[i] : 0; };
    if (nref <= 1) {
        const Word r1 = ref(0);
        if (r1 < 1 || (h.NWALL > 0 && r1 > h.NWALL)) return 0;
        return r1;
    }
    const Word r1 = ref(0), r2 = ref(1);
    if (r1 < 1 || r1 > h.NWALL || r2 < 1 || r2 > h.NWALL2) return 0;
    if (nref == 2) return r2 + h.NWALL2 * (r1 - 1);
    const Word r3 = ref(2);
    if (r3 < 1 || r3 > h.NWALL3) return 0;
    return r3 + h.NWALL3 * ((r2 - 1) + h.NWALL2 * (r1 - 1));
}
// The same for the table's own number of reference values.
inline Word table_slot(const PointerTableHeader& h, std::span<const Word> r) { return table_slot(h, h.nref(), r); }
// Read / write table slot s of H (in its CD-array IATAB or on MD-file IFTAB).
// Return 0, or the data store's negative error flag (left set).
[[nodiscard]] Word read_table_slot(const PointerTableHeader& h, Word s, Word& value);
// The same for a walk that visits the slots up to LIMIT in order after S: a
// table on a data file is then read in runs of slots, kept while nothing is
// written to the data store.
[[nodiscard]] Word read_walk_slot(const PointerTableHeader& h, Word s, Word limit, Word& value);
// Writing a record's address into a table on the file raises its USED_TO.
[[nodiscard]] Word write_table_slot(const PointerTableHeader& h, Word s, Word value);
// Slots S, S + 1, ... written with VALUES (none 0) in one transfer, each as
// write_table_slot writes it.
[[nodiscard]] Word write_table_slots(const PointerTableHeader& h, Word s, std::span<const Word> values);

// The link word of a record of record type 5 at single address P of FILE:
// the NSPI single words in front of it, taken as one integer (the address of
// the next record of the same identification, 0 at the end). Failures in the
// data store's error flag.
Word read_link_word(Word file, Word p);
void write_link_word(Word file, Word p, Word value);
// The same for a record of data group H: a double-precision record (code
// 200 and up) at double address P keeps its link in the double word P - 1.
Word read_chain_link(const PointerTableHeader& h, Word p);
void write_chain_link(const PointerTableHeader& h, Word p, Word value);

}  // namespace brx
