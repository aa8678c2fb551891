// The interface file toolkit: its start-up (which also starts the data
// store), the table of numbered work arrays (CD-arrays 1..99) that every part
// of the system takes its scratch arrays from, the superelement hierarchy as
// the commands show it, the formatted interface file writer, the writer of
// single records of a sequential interface file, the DATE record of a run,
// the interface data type table, and the reset of the library.
//
// Work-array slot states: -2 not opened (the data store has no such
// CD-array), 0 free, 1 allocated to a user, 2 internal (the data library's or
// the toolkit's own). Slots never change to or from state 2 after start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/fixed_text.h"

namespace brx {

// Back to the state at program load: the file table and directory, the work
// arrays, the hierarchy stack, the sequential readers, the data type table's
// positions and the installed program identity (for tests and a fresh start;
// the data store has its own reset, reset_datastore).
void reset_resultdata();

// ---- Start-up and work arrays ---------------------------------------------------

inline constexpr int kCdSlots = 99;

// NMD (the MD-files the toolkit may use) and the unit value of MD-file k.
std::int64_t kiftool_md_files();
std::int64_t kiftool_md_unit(std::int64_t k);

// The statuses of the start-up and the work-array routines besides 0.
namespace work {
inline constexpr int kTooManyFiles = -1;  // KIFTOL: NMD outside 0 to 99
inline constexpr int kNoFreeSlot = -1;    // ASCR73
inline constexpr int kOutside = -1;       // RSCR73: a slot outside 1..99
inline constexpr int kInternal = -2;      // RSCR73: an internal slot, kept
inline constexpr int kWasFree = 1;        // RSCR73: the slot was not allocated to a user
inline constexpr int kNotFound = 1;       // CDFIND
}  // namespace work

// ISTAT 0, -1 too many MD-files, else the data store's error code.
void KIFTOL(int iprint, int idhspr, int& ncda, std::span<const int> mcdfu, int nmd,
            std::span<const int> mmdfu, int& istat);
// ISTAT 0 allocated (ISLOT the slot), -1 no free slot (ISLOT unchanged).
void ASCR73(std::string_view owner, std::string_view text, int& islot, int& istat);
// 0 released, 1 not allocated to a user (free afterwards), -2 internal,
// -1 slot outside 1..99; ISLOT -1 releases every user slot.
[[nodiscard]] int RSCR73(int islot);
// ISLOT 1..99 start there, else continue after the slot found last. ISTAT 0
// found (TEXT the whole description, ISLOT the slot), 1 none.
void CDFIND(std::string_view owner, FixedText& text, int& islot, int& istat);
// The toolkit's version texts (name "KIFTOOL").
void VERSION_1(std::span<FixedText, 6> texts);

// ---- The superelement hierarchy ------------------------------------------------------

// The superelements below a given one (GESLST), the listing shown before a
// superelement key is asked (KIFLST), the path of a superelement from the top
// (HIEPAT) and the name stem of its results interface file (KIFRNM); and the
// toolkit's small integer stack (ISTKCL, IPUSH, IPOP, ISTKEM).
//
// HIERARCH record words (whole numbers in 32-bit reals): 2 the hierarchy
// reference, 3 the superelement type, 4 its index, 5 the selection indicator
// (1: listed by GESLST), 7 the parent's reference, 8 the number of
// subordinates NSUB, 9 to 8 + NSUB their references (0: none in that place).
//
// A hierarchy read from a file is not trusted: NSUB must lie within the
// record, a superelement met a second time on a walk (a cycle) and a
// hierarchy deeper than 100 levels end the walk with a negative status and a
// message flushed with severity 2; nothing loops and nothing stops the
// program.

inline constexpr int kStackSize = 200;
inline constexpr int kMaxHierarchyDepth = 100;

// Statuses of the hierarchy walks besides those of GRES73.
namespace hier {
inline constexpr int kCycle = -1;        // a superelement met twice
inline constexpr int kTooDeep = -2;      // more than 100 levels, or more than the caller's array holds
inline constexpr int kBadRecord = -3;    // NSUB outside the record
inline constexpr int kListFull = -4;     // more superelements than LIST holds
// The stack's and KIFRNM's.
inline constexpr int kStackFull = -2;        // IPUSH
inline constexpr int kStackEmpty = -1;       // IPOP
inline constexpr int kBrokenPushDepth = -1;  // IPUSH: the depth is not sound
inline constexpr int kBrokenPopDepth = -2;   // IPOP: the depth is not sound
inline constexpr int kNameTooShort = -1;     // KIFRNM: NAME cannot hold the stem
inline constexpr int kBadReference = -2;     // KIFRNM: IHREF below 1
inline constexpr int kBadType = -3;          // KIFRNM: ITYPE below 1
}  // namespace hier

// The stack: IPUSH 0, -2 full or -1 a broken depth (message, severity 2,
// nothing pushed); IPOP 0, -1 empty or -2 a broken depth (IVAL unchanged).
void ISTKCL();
[[nodiscard]] int IPUSH(int ival);
[[nodiscard]] int IPOP(int& ival);
bool ISTKEM();

// References at and below IHA with selection indicator 1, depth first.
// ISTAT 0, GRES73's status, or a hier:: status (NLIST 0 then).
void GESLST(int iha, std::span<int> list, int& nlist, int& istat);
// The listing of LIST(1..NLIST) (NLIST 0: the single superelement of a file
// without hierarchy) to unit IUNIT (1 or more) or the message buffer
// (negative; each line flushed with severity 0). A superelement that cannot
// be read or traced gets " RETRACK ERROR = " and the status in its line.
void KIFLST(int iunit, std::span<const int> list, int nlist);
// Path of IHREF from the top (PATH(1..NPATH)): positions in the parents'
// lists (IOPT 0) or references. IPARENT IHREF's parent when known, else 0.
void HIEPAT(int ihref, int iparent, int iopt, std::span<int> path, int& npath, int& istat);
// Name stem "R" type ["H" reference]. ISTAT 0, -1 NAME too short, -2 IHREF
// below 1, -3 ITYPE below 1.
void KIFRNM(int ihref, int itype, FixedText& name, int& istat);

// ---- Writers of interface files ----------------------------------------------------------

// The formatted interface file writer: the data of the selected superelement
// of the input results data base, data type by data type in the order of the
// interface data type table, to the output file of the result data routines,
// ended by its IEND record. CLASSES(1..NCLASS): the classes to write besides
// GENE (compared on their first 4 characters); NCLASS 0 or below writes every
// data type. IFIRST is passed to SFIR73. A1, A4, A5 and A6 are accepted and
// not used. ISTAT 0, or the status of the routine that failed (the file then
// lacks its IEND).
void KIFMOV(int a1, std::span<const FixedText> classes, int nclass, std::string_view a4, int a5, int a6, int ifirst,
            int& istat);

// The utility library's writer of single records of a sequential interface
// file (the converters write their interface files with it): one record
// RECNAM (8 characters) with NVAL values on IUNIT, formatted (bit 0 of IFORM
// set) or unformatted: the values padded with zeros to a multiple of 4, a
// head line with the name and values 1 to 4, further lines of 4 values behind
// 8 blanks; BNWALO and BEWALO1 unformatted with values 5 to NVAL in one
// record; TEXT and DATE followed by value 3 lines of 72 characters from
// TEXTS; a text description ("TD...") by its name line and text lines from
// TEXTS. NREC counts the lines written; IOSTAT the first write error (37 when
// VALUES or TEXTS hold less than the record asks).
void PUTIFR(int iunit, int iform, std::string_view recnam, std::span<const float> values, int nval,
            std::span<const std::string_view> texts, int& nrec, int& iostat);

// The DATE record of a run: four identification lines (IDLINS) as the record
// "DATE" with the values 1, 0, 4 and 72.
void WDATRC(int iunit, int iform, std::string_view name, std::string_view version, std::string_view date,
            int& nrec, int& iostat);

namespace seqif {
// One number field of a formatted interface file line, width 16 (1PE16.8)
// or 24 (1PE24.16), at out: for a caller that builds the lines itself.
void put_number(char* out, double v, int width) noexcept;
}  // namespace seqif

// ---- The DATE record ---------------------------------------------------------------------

// The identification lines of the program that writes, put as the text record
// "DATE" into the current output file. The program's name, version and
// release date come from the main program, which installs its source at
// start-up.
struct ProgramIdentity {
    std::string name;
    std::string version;
    std::string date;
};

// The main program's version texts; without a source the program name of the
// settings store is used with blank version and date.
void set_program_identity_source(std::function<ProgramIdentity()> source);

// Put the DATE record. The status of the put is not passed on: a failing put
// has reported itself through the result data routines' error line.
void PUTDAT();

// ---- The interface data type table ------------------------------------------------------------

// Every data type (record kind) an interface file may hold, in the order in
// which they stand in a file, with class, description, three flags and the
// fields that identify a record and refer to records of other data types.
//
// The table has 180 slots; slots 53, 179 and 180 are empty: name, class,
// description and field kinds of NUL characters, every number 0. IEND in
// slot 178 is the last entry.
//
// A field triple is (kind, position, code): the kind names the numbering the
// field belongs to (the same kind in two data types is the same numbering),
// the position is the field's word in the record (-1: a list whose place
// follows from the record's own counts), the code is 1, 2 or 3.
//
// KIFTYP keeps two positions between calls (both 0 at start): the current
// entry (answered again by a negative option) and the walk position (moved
// by option 2). A position outside 1 to 180 stays outside until option 1.

inline constexpr int kInterfaceDataTypeSlots = 180;
// KIFTYP's statuses besides 0.
namespace dtype {
inline constexpr int kLast = 1;             // the entry is the last (IEND)
inline constexpr int kNegativeOption = -1;
inline constexpr int kBlankName = -3;       // the entry's name is blank
inline constexpr int kNotFound = -4;        // NAME not found
}  // namespace dtype
inline constexpr int kMaxIdentifierFields = 3;
inline constexpr int kMaxReferenceFields = 6;

// OPTION 0 look NAME up (NAME not changed); 1 the first entry; 2 the entry
// after the one options 1 and 2 returned last; above 2 ends the walk; a
// negative option answers the current entry again.
// Out: CLASS, DESCR, the flags, N1 (further identifier fields), N2 (reference
// value fields), N3 (reference fields); IDKIND/IDPOS/IDCODE the N2 + N1
// identifier triples (reference values first), RFKIND/RFPOS/RFCODE the N3
// reference triples. Elements beyond the counts are left as they were.
// ISTAT 0 an entry returned, 1 the entry is the last (IEND), -1 negative
// option, -3 the entry's name is blank, -4 NAME not found (no current entry
// then). Positions outside the table give NAME "????????" and ISTAT 0 with
// nothing else. The arrays must hold 3 and 6 elements (a broken rule
// otherwise); texts are cut or blank-padded to the caller's fields.
void KIFTYP(int option, FixedText& name, FixedText& cls, FixedText& descr, int& flag1, int& flag2, int& flag3,
            int& n1, int& n2, int& n3, std::span<FixedText> idkind, std::span<int> idpos, std::span<int> idcode,
            std::span<FixedText> rfkind, std::span<int> rfpos, std::span<int> rfcode, int& istat);

// The words of a record of data type NAME that hold numbers by their
// meaning: its identifier fields and its reference fields that stand at a
// fixed word in the table above (its name fields and its lists not), as a
// mask with bit k for word k; 0 for a name the table does not hold. Such a
// word holds a whole number, which a 4-byte real holds exactly only up to
// kLargestExactWhole in magnitude.
std::uint32_t number_words(std::string_view name);
inline constexpr int kLargestExactWhole = 1 << 24;

// A data type's name as one number, for look-ups asked once a record: its
// first 8 characters, blank-padded, the first the highest byte (so that the
// order of the numbers is the names'). Two names of at most 8 characters
// are the same exactly when their numbers are, trailing blanks aside.
constexpr std::uint64_t name_key(std::string_view name) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : std::uint64_t{' '});
    return key;
}

}  // namespace brx
