// Results files and what lives in them: the routines that select, open and
// close results files and their extension files, save and select
// superelements, build and release pointer tables, delete records and move
// single words of the work arrays; and what the record copier reads of the
// current files and the directory of data groups.
//
// What holds for a caller:
//  - at most ten results files are known at a time; one is the current input
//    and one the current output file (SRES73), and they may be the same;
//  - a direct-access results file (kind KULMEX) is a data file of the data
//    store holding a directory of data groups, each with a pointer table;
//    the sequential interface files (FORMATTED, UNFORMATTED) are record I/O
//    units;
//  - every message of these routines goes to the data store's print unit IW
//    (dhs_print); a negative status has been reported by the routine itself
//    with " *** ERROR RETURN FROM <name>, ERROR FLAG =" and the code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/fixed_text.h"
#include "datastore/word.h"

namespace brx {

inline constexpr int kMaxResultFiles = 10;
inline constexpr int kMaxDataGroups = 200;
// Record length of an unformatted output file (IRECSIZE).
inline constexpr Word kUnformattedRecordSize = 1024;

// " *** ERROR RETURN FROM <name>, ERROR FLAG =" with the code in 6 columns.
void error_return73(std::string_view name, int ierr);

// ---- Results files --------------------------------------------------------
// IFIN / IFOUT: file numbers (out with kind CURRENT); a negative number
// releases that file's entry. Kinds FORMATTED, UNFORMATTED, KULMEX, DEFAULT,
// CURRENT; anything else clears the current entry. IERR 0, 7341 (KULMEX input
// without a results data base), 7399 (no free slot), negative on failure.
void SRES73(int& ifin, std::string_view ctypin, int& ifout, std::string_view ctypout, int iprint,
            int& ierr);
// STATUS in: NEW, OLD, READ, ...; out: "RESULTS" (a results data base to
// read), "EMPTY" (a new or empty file, or one without results data),
// "ERROR", or the data store's answer. The file takes the place of the one
// IFILE stood for before (closed here, or already by its writer): what was
// kept for that one (its file slot, the superelement selected or saved on
// it, its data groups) goes, and the new file is selected afresh.
void OPEN73(int ifile, std::string_view prefix, std::string_view name, std::string_view ext,
            FixedText& status);
// Release every data group, close the current MD-files and a formatted file;
// IFILE negative also stops the program. Returns IERR.
[[nodiscard]] int CLOS73(int ifile);
// The counts of a table header that a run of puts raised and still holds
// back from the file, onto it now (the main loop calls it after each
// command). 0, or the failed write's status (reported).
[[nodiscard]] int put_back_table_counts();
// Chain file 2 of FILES as extension of file 1, 3 of 2, ... Returns IERR:
// 0, the data store's error flag when it was set on entry, or one of these.
namespace ext {
inline constexpr int kBadArgument = -2;       // a file outside the data files laid out
inline constexpr int kNotToolkitFile = -208;  // a file beyond the MD-files of the toolkit
inline constexpr int kOtherExtension = -209;  // the file before it has another extension
}  // namespace ext
[[nodiscard]] int EXTC73(std::span<const int> files);
// Open the next extension of IFILE's chain. MAXSZ capacity in data store
// words for the last file (0 no limit). STATUS "EMPTY", "EXCEEDED", "ERROR".
void EXTF73(int& ifile, int& iextf, Word maxsz, FixedText& name, FixedText& status);

// ---- Superelements ---------------------------------------------------------
// PSEL73 saves the output file's data group headers under superelement IREF;
// under reference 0 it notes on the print unit that the reference "should not
// be used". A caller that saves the file's own top level there on purpose (a
// model that is the top level of its file, a hierarchy kept current while its
// superelements are saved) says so with NOTE_TOP false.
[[nodiscard]] int PSEL73(int iref);
[[nodiscard]] int PSEL73(int iref, bool note_top);
void CSEL73(int& iref, int& ierr);
[[nodiscard]] int RSEL73();
// A command that saves several superelements on the current output working
// file (a READ of a file hierarchy) marks the file first; when it fails it
// goes back to the mark, and when it succeeds it keeps what it saved.
// mark_superelements: 0, or negative when the head chain cannot be read. It
// also releases every data group of the file from the directory, the
// hierarchy groups too, so that what the command writes goes into tables of
// its own and never into those saved under a reference.
[[nodiscard]] int mark_superelements();
// Keep what was saved since the mark; the key tables that were replaced go
// back to the file's free areas.
void keep_superelements();
// Back to the mark: references saved since are gone from the head chain,
// references saved again point at their key tables of before, and every data
// group of the file is released from the directory (the next selection reads
// them again; this also when the chain cannot be written). 0, or negative
// when the chain cannot be written.
[[nodiscard]] int restore_superelements();

// ---- Pointer tables ---------------------------------------------------------
// ITAB: requested extents of the reference values (up to three; 0 or less
// open). NTAB the data group code. Returns IERR.
[[nodiscard]] int PTAB73(std::string_view name, std::span<const int> itab, int ntab);
[[nodiscard]] int PTCL73(std::string_view name);
// IDX the entry's index (0 none), NREF, ITYPE; IERR 0, 7309, 7331.
void IDGW73(std::string_view name, int& idx, int& nref, int& itype, int& ierr);
// Write the header at IDX to its header record. Returns 0 or negative.
[[nodiscard]] int PHED73(std::string_view name, int idx, int nref);
// Area of NW single words on IFILE, out of chunks of stream ICHNK; IFILE 0
// gives back what is left of the chunks and closes the table.
void CHNK73(std::string_view name, int ichnk, Word ifile, Word& iaddr, Word nw, int& ierr);
// What the chunks of file IFILE hold while it stays open (the areas taken
// for them and not yet handed out), kept so that a command put back, which
// closes the file and opens it again as it was at its start, can give them
// back: the function puts the chunks back as they were when kept, if the
// file has none open then (true), else changes nothing (false).
[[nodiscard]] std::function<bool()> keep_record_chunks(Word ifile);
// OP "PUT" / "GET" the storage option; true when OPTION is in force.
bool SOPT73(std::string_view op, std::string_view option, Word& mode);

// ---- Records, data groups and work-array words ------------------------------
void DREC73(std::string_view name, int& nw, std::span<const int> iref, int niref, int& ierr);
// Release every data group of the current direct-access file but HIERARCH
// and HSUPTRAN (0, 7303, 7306 or negative) / one data group (0, 7306, 7309).
[[nodiscard]] Word DSEL73();
[[nodiscard]] int DTAB73(std::string_view name);
// Single (4-byte) words IP..IP+NW-1 of CD-array IA; IP raised by NW.
// Failures only in the data store's error flag.
void NCDR73(int ia, int& ip, int nw, std::span<std::int32_t> values);
void NCDW73(int ia, int& ip, int nw, std::span<const std::int32_t> values);
void NCDR73(int ia, int& ip, int nw, std::span<float> values);
void NCDW73(int ia, int& ip, int nw, std::span<const float> values);
// P (N x N) := transpose(A) B A for A (M x N), B (M x M) symmetric; W a work
// vector of M words. Only IOPT 1 does anything.
void SYMTAT(std::span<const float> a, int lda, int m, int n, std::span<const float> b, int ldb, std::span<float> w,
            std::span<float> p, int ldp, int iopt);

// ---- The current files and the directory, as the record copier sees them ----

// The current input or output results file.
struct ResultFileInfo {
    bool present = false;  // a slot is current
    std::string kind;      // the 11-character kind field: FORMATTED, UNFORMATTED, KULMEX
    Word number = 0;       // MD-file number (KULMEX) or record I/O unit
    Word width = 16;       // number field width of a sequential file: 16 or 24
    bool kulmex = false;
    bool formatted = false;
    bool unformatted = false;
    Word superelement = -1;  // reference of the superelement selected on it; -1 none
    bool sequential() const { return formatted || unformatted; }
};
ResultFileInfo input_file_info();
ResultFileInfo output_file_info();
// The number field width of the current output file, and the record length
// of an unformatted one (nothing when there is no current output file).
void set_output_width(Word width);
void set_output_record_size(Word size);
// The print switch of the last SRES73.
Word result_print_switch();
// The bytes a formatted file must have left to read for its lines to be
// read ahead by a thread of its own (a mebibyte unless set; the records of
// a READ are then put in runs): a file with fewer is read by its unit
// alone, record by record.
void set_read_ahead_from(std::int64_t bytes);

// One entry of the directory of data groups.
struct DataGroupEntry {
    std::string name;            // 8 characters, blank when the entry is free
    Word file = 0;               // MD-file of the table and the records
    Word code = 0;               // 100 x precision + 10 x record type + NREF
    std::array<Word, 3> used{};  // highest reference values in use, by position
    bool temporary = false;      // the table is still in a work array
    int nref() const { return static_cast<int>(code % 10); }
    int record_type() const { return static_cast<int>((code % 100) / 10); }
    int precision() const { return static_cast<int>(code / 100); }
};
// Entries 1..data_group_count(): the highest entry in use (entries below it
// may be free).
Word data_group_count();
DataGroupEntry data_group_entry(Word j);
// The walk of entry j back to its first record, as a copy of the data
// group's records begins.
void rewind_data_group(Word j);
// The walk position (the current first reference value) of the data group
// with header index IND (as IDGR73 answers it).
Word data_group_walk_position(Word ind);

}  // namespace brx
