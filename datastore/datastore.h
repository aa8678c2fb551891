// The data store: numbered data files (MD-files) of 8-byte words read and
// written through a buffer pool, control data arrays (numbered growable
// arrays of words), allocation of areas in both, the named parameters, the
// packed texts kept inside records of numbers, its print lines and counters,
// and the byte-level file layer under it. This is every routine another
// library calls; the state and the levels below stay inside the library.
//
// What holds for a caller:
//  - the data store has one error flag, IERR. Every routine returns at once
//    while it is negative and sets it when it fails; it stays set until a
//    caller takes it (take_dhs_error) or puts back a value it read before
//    (restore_dhs_error). The flag is the data store's: a caller reads,
//    takes or restores it only through the three routines below;
//  - every report of the data store goes to its print unit IW (dhs_print),
//    through the record I/O layer, never through the message library;
//  - files are numbered 1..NMDF as the last initialisation (OPEN00) laid
//    them out; a routine given a number outside that range refuses it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fixed_text.h"
#include "datastore/word.h"

namespace brx {

// ---- Initialisation and reset -------------------------------------------------

// Lays out the file table, opens the data files that have a unit, reserves
// the others, opens save files, the CD storage, the buffer pool and the
// allocation accounts. NSF negative asks for a re-initialisation (made
// positive). NWR 0 or 1 keeps the parameter NWR; on return NWR holds the
// buffer size in use.
void OPEN00(Word ncda, Word nmdf, Word& nsf, Word& nwr, std::span<const Word> mnwsr,
            std::span<const Word> mnws, std::span<const Word> mcdfu, std::span<const Word> mmdfu,
            std::span<const Word> msfu);
void VTXT00(FixedText& text);
// The data library's name, version (7 characters) and release date (11),
// given by the result data layer at start; defaults until then.
void set_data_library_version(std::string_view name, std::string_view version, std::string_view date);
// Close every file the data store holds open and return it to the state of
// program load (for tests and for a fresh start).
void reset_datastore();

// ---- Parameters ---------------------------------------------------------------

// The named parameters, got and set by name. CPAR the name (trailing blanks
// ignored), IPAR the value (in for IOP 1 set, out for IOP 2 get). Values are
// checked when they are set: a value that would break the engine (a buffer
// size of 0, a buffer area too small for it, an extended area the machine
// cannot hold, an NSPI other than 1 or 2) is refused with a line on the
// print unit and the parameter keeps its value. Refusals are reported on the
// print unit IW only.
void IDHS00(std::string_view cpar, Word& ipar, Word iop);
// The largest LENEXT (words) this machine is asked to hold.
Word max_extended_words();

// The parameters the layers above read while they work, without the lines
// IDHS00 prints: the print unit IW, NSPI (single values to an 8-byte word),
// the buffer size in force since the last initialisation, and the numbers
// of data files (NMDF) and control data arrays (NCDA) laid out.
Word dhs_print_unit();
Word dhs_nspi();
Word dhs_buffer_size();
Word dhs_file_count();
Word dhs_cd_array_count();
// The report switches of the CD storage, the data files, the allocation and
// the save files (IPSWCD, IPSWMD, IPSWAL, IPSWSA): -1 nothing but errors, 0
// the normal lines, larger values traces.
struct DhsSwitches {
    Word cd = 0;
    Word md = 0;
    Word al = 0;
    Word sa = 0;
};
DhsSwitches dhs_switches();
// Where the data store's lines go and how much it says, set by the toolkit's
// start-up without the lines IDHS00 prints (and without its checks: the
// caller names a unit the record I/O layer knows).
void set_dhs_print_unit(Word iw);
void set_dhs_switches(const DhsSwitches& s);

// ---- The error flag -------------------------------------------------------------

// IERR as it stands: 0, a warning (positive) or the code of the failure.
Word dhs_error();
// IERR read and cleared in one: the caller has dealt with what it says.
[[nodiscard]] Word take_dhs_error();
// The system error number of the data store's last open or transfer that
// failed (0 when none did): what a caller names when the data store could
// not start.
Word dhs_last_system_error();
// IERR back to a value read or taken before (a caller that tried something
// the data store may refuse and goes on as before), or set to a code of the
// data store's own for a routine that answers in its convention.
void restore_dhs_error(Word saved);

// ---- Data files ------------------------------------------------------------------

// Open data file IFILE (status keywords NEW, OLD, ANY, UNKNOWN, RESTART,
// EXTEND, SCRATCH, READ, EMPTY). CNAME in (the name of an extension file may
// come back), CSTAT in/out: "EMPTY", "RESULTS", "ERROR" or unchanged. A
// new head in place of an existing file (NEW; UNKNOWN and EMPTY over a file
// that holds more than its head) is made whole on the disk under a hidden
// name first; only then does the old file become name + ".bak" and the new
// one take its name: a failed first write leaves both as they were. A file
// that holds nothing is replaced without a backup, and one that is not a
// data file is not moved over a .bak that holds data (refused, reported).
//
// Head of a data file: a chain of records in 4-byte words from its first
// byte: packed 8-character name (3 words), L, then L-1 data words.
void MAOP02(Word ifile, Word& nws, Word iu, FixedText& cname, FixedText& cstat);
// Close data file IFIL and its extension files; 0 closes every file.
void MACL02(Word ifil);
// Empty the buffer pool, writing changed buffers back.
void CLOS02();
// Bring the head of IFILE (and its extension files) up to date and write its
// changed buffers back.
void FLSH02(Word ifile);
// Check the hashing table of the pool.
void HCHK02();
// Words a layer above holds back from a data file for a while (the counts
// of a table header that a run of puts raises): PUT_BACK writes them. The
// data store calls it once, first thing in a close (MACL02), a flush
// (FLSH02) and the emptying of the pool (CLOS02); a reset forgets it.
// take_held_words takes it back (true when it was still set), for the
// layer above to write them itself.
void hold_words(void (*put_back)());
[[nodiscard]] bool take_held_words();
// Whether PUT_BACK is the one set by hold_words and not called nor taken.
[[nodiscard]] bool holds_words(void (*put_back)());
// True when data file f is open, was written with the other byte order, may
// only be read, is a scratch file (no name in a folder, gone when closed).
bool md_file_open(Word f);
bool md_file_swapped(Word f);
bool md_file_read_only(Word f);
bool md_file_scratch(Word f);
// The words written to data file F so far (0 for a number outside the table).
Word md_written_length(Word f);
// The bytes data file F may still grow by: the room left on its file
// system, and no more than its file-size limit (RLIMIT_FSIZE) allows; -1
// when it is not an open direct-access file. A caller about to lay out a
// large area checks it first, so that a crafted count is refused at once
// instead of filling the disk.
[[nodiscard]] std::int64_t md_room(Word f);
// The capacity of data file F: the last word address it may hold (0 not
// open or outside the table; negative for a file that may only be read).
Word md_capacity(Word f);
void set_md_capacity(Word f, Word capacity);
// The extension of data file F: 0 none, -E data file E recorded as its
// extension and not yet opened, +E opened.
Word md_extension(Word f);
void set_md_extension(Word f, Word extension);
// The unit data file F is opened on when it is opened as an extension.
void set_md_extension_unit(Word f, Word unit);
// The bond of a working file and its extension files: a random identity
// made when the first extension is added and a count that every command
// writing to the chain raises, both kept in the head of every file of the
// chain (in the record "EXTEND" of a file that goes on in another, data
// words 2 and 3; in the record "CHAINID" of an extension file, data words 1
// and 2, the name of the working file from data word 5 on). A "CHAINID"
// whose data word 3 is 1 holds, after the name, where the working file and
// the extension file were when a command last wrote the chain: the
// working file's device, inode and path mark and the extension file's
// device and inode, 8-byte values as pairs of words, low word first. A file
// and an extension of another moment, of another chain, or of another
// working file (an extension file that is where it was while the working
// file is another, elsewhere: a copy whose extension was not copied with
// it) do not match; a chain whose files all moved (a folder copied whole,
// restored from a backup) is taken as its own and stamped again, with a new
// identity, by the next command that writes it. In an extension file that
// goes on in another, "CHAINID" stands after "EXTEND" (files written
// before have it before; both are read). Identity 0: no mark (a chain made
// before the mark, which opens as it always did).
//
// Where a file is: its device, its inode and a mark of its whole path (0
// where not known).
struct FileIdentity {
    std::uint64_t dev = 0, ino = 0, path = 0;
    bool same_file(const FileIdentity& o) const { return dev == o.dev && ino == o.ino; }
};
// Of the file at PATH (all 0 when there is none).
FileIdentity file_identity(const std::string& path);
// Of open data file F.
FileIdentity md_file_identity(Word f);
struct ChainMark {
    Word count_at = 0;       // single address of the count in the record "CHAINID" (0: none)
    Word link_count_at = 0;  // the same in the record "EXTEND" (0: none)
    std::int32_t identity = 0;
    std::int32_t count = 0;
    Word places_at = 0;       // single address of the places in the record "CHAINID" (0: none)
    FileIdentity work, own;   // the places recorded there (OWN without a path mark)
};
inline constexpr std::string_view kChainMarkRecord = "CHAINID";
// Data word 3 of a "CHAINID" that holds the places.
inline constexpr std::int32_t kChainPlaces = 1;
// The mark of open data file F (identity 0 when it carries none).
ChainMark md_chain_mark(Word f);
void set_md_chain_mark(Word f, const ChainMark& mark);
// The identity of a new chain (never 0), at random: no two chains share it,
// so that an extension file of another chain never matches.
std::int32_t new_chain_identity();
// Counts writes to data files and control data arrays and the openings and
// closings of files: a copy of file words a caller keeps is good while it
// stands.
Word dhs_write_generation();
// The same for the words of data file F alone (and of its extension files):
// a copy of its words is good while it stands, whatever is written to
// other files or to the CD-arrays.
Word dhs_file_write_generation(Word f);

// ---- Commands: all or nothing --------------------------------------------------------

// A command leaves every file in a folder that it writes as it was before
// it or as it is after it. From begin_file_changes on, the first bytes of
// each page a write changes are kept in the file's side file (.NAME.brx-undo)
// on the disk before the write is made. commit_file_changes writes every
// changed buffer of those files back, puts them on the disk and removes the
// side files: false when that failed (IERR set) or a write of the command
// failed (file_changes_failed), and the command is to be rolled back. The
// rollback: discard_file_writes(true) drops writes to those files while the
// caller closes them (their buffers, head and tables are forgotten), then
// roll_back_file_changes puts every page of the closed files back (a file
// still open keeps what it holds), cuts each file to its length
// before the command and removes the side files (the number of files put
// back, -1 when one could not be: its side file stays and its next open
// tries again). The files of an extension chain commit as one: the side
// file of its first file decides for every file of it, here and at the
// next open. Opening a file that has a side file left by a run that
// stopped plays it back first, and says so, when the side file proves to
// be that file's (its device, inode and the stamp the file carries while a
// command runs) and is whole; otherwise both are kept and the open fails,
// reported. A file whose side file cannot be made and removed in its
// folder is opened for reading only (reported).
void begin_file_changes();
[[nodiscard]] bool file_changes_failed();
// What made the command's changes fail first, for the user: a line ending
// in a colon, with the system's reason, and the file it names (both empty
// when nothing failed or the cause is not known here).
struct FileChangesFailure {
    std::string what;
    std::string file;
};
[[nodiscard]] FileChangesFailure file_changes_failure();
// A layer above that refuses to go on for want of room (a table that would
// not fit on the disk) makes the command fail as a failed write would.
void fail_file_changes();
// A command that refuses what it was given after it began to write (a READ
// of a file found bad half way) has its writes rolled back at its end as a
// failed write's are, so that it leaves no dead space behind; it has said
// why itself. file_changes_refused: true from then on until the rollback.
void refuse_file_changes();
[[nodiscard]] bool file_changes_refused();
// Whether the command changed a file that a commit puts on the disk: its
// commit is then what makes the changes stand.
[[nodiscard]] bool file_changes_pending();
// The bytes WRITTEN about to be written at byte AT of the text file JOURNAL
// (the command's records, written ahead of its commit) and INSTEAD, as
// long, which say the command was not done: named, on the disk, in the side
// files that decide for the command's files (before WRITTEN is written; a
// side file made after, at the commit, holds them from the start). An open
// that later puts the files back (the
// run was killed before the commit) writes INSTEAD over as much of WRITTEN
// as it finds there first, so that the journal holds the command as done
// exactly when its changes stand. False when a side file could not take
// them (the command fails, as on a failed write). MARK, at byte MARK_AT of
// the journal, is a line that only this journal holds there (its session
// mark): the journal is found by it wherever a copy of it was put in its
// place; without one (MARK_AT -1), by its device and inode.
[[nodiscard]] bool note_for_put_back(const std::string& journal, std::int64_t at, std::string_view written,
                                     std::string_view instead, std::int64_t mark_at = -1, std::string_view mark = {});
[[nodiscard]] bool commit_file_changes();
// A command whose changes stand (commit_file_changes true) but a side file
// of which could not be settled on the disk: what failed (empty when all
// were). The files hold the command's changes; the next command that writes
// them, or their next open, finishes the side file.
[[nodiscard]] FileChangesFailure file_changes_unsettled();
void discard_file_writes(bool on);
[[nodiscard]] int roll_back_file_changes();
// What the allocation account of open data file F holds only while the
// file stays open: its high-water mark, slot and the free areas of this
// opening (a close forgets them, and the areas the opening had reserved
// stay taken in the file). A command that is put back closes the working
// file and opens it again; with these, taken at the command's start and
// given back to the file opened again, the session goes on allocating as
// it would have had the command never run: no space is lost and a replay
// of the journal gives the same file. Empty when F has no saved account.
struct OpeningAllocation {
    std::vector<std::int64_t> account;                       // the ten words
    std::vector<std::pair<std::int64_t, std::int64_t>> free;  // [start, end)
};
[[nodiscard]] OpeningAllocation opening_allocation(Word f);
// Gives ALLOC back to data file F, opened again with the same head: false
// (nothing changed) when F's account does not match what ALLOC was taken
// from, or an area of it is no longer free to give.
[[nodiscard]] bool give_back_opening_allocation(Word f, const OpeningAllocation& alloc);
// Whether the command made the data file NAME (opened it NEW): its rollback
// takes such a file away once it is closed (the file it replaced, kept as
// .bak, back under its name; one not there before removed).
[[nodiscard]] bool file_made_in_command(const std::string& name);
// Whether the data file at PATH is shorter than the words its first head
// record says are written (cut: a copy broken off, a full disk), read from
// the disk without opening it as a data file, so that a caller can refuse
// it before it closes the file in use. False for a file whose first record
// is not sound (its open says why) and for one with a side file beside it
// (its open plays that back first, which sets its length again).
[[nodiscard]] bool md_file_cut(const std::string& path);
// Whether the data file at PATH was left in the middle of a command by a
// run that stopped, with no side file beside it to put it back (a copy of
// the file alone, or its side file removed): its head still holds the
// command's stamp. Every open refuses such a file; REPORT_IT: says so here
// (for a caller that refuses it before it closes the file in use).
[[nodiscard]] bool md_file_orphaned(const std::string& path, bool report_it);
// The data file at PATH put back as its side file says, where a run that
// stopped left one (as its open would do): what is read from its head next
// is what the open will find. False when it cannot be (reported).
[[nodiscard]] bool md_file_recovered(const std::string& path);
// The name data file F was opened under (empty when it is not open).
std::string md_file_name(Word f);
// The next open of data file F with status NEW makes the file under a
// hidden name beside it, and only its close (MACL02 of F) puts it in place,
// whole and on the disk (recio::place_finished_output): until then a kill,
// a failure or a stop of the command (Ctrl-C) leaves the file of that name
// and its .bak as they were (an output written whole by one command). md_drop_new_file(F): F closed
// without writing and, when it is such a file not yet in place, removed.
void md_new_file_placed_at_close(Word f);
void md_drop_new_file(Word f);

// ---- Word transfers ------------------------------------------------------------------

// Word transfers between callers' arrays and data files. Value addresses
// count from 1 in values of the kind moved; single values lie NSPI to an
// 8-byte word, double values take DPREC words, integers one word (or a
// single value on a file of 4-byte integers, IPREC 1). All routines do
// nothing while IERR is negative; NW 0 moves nothing; on success IPT points
// just past the values moved. NW larger than the array given is refused (-2).
void MARD02(Word ifile, Word& ipt, Word nw, std::span<double> a);
void MARD02(Word ifile, Word& ipt, Word nw, std::span<Word> a);
void MARS02(Word ifile, Word& ipt, Word nw, std::span<float> a);
void MARS02(Word ifile, Word& ipt, Word nw, std::span<std::int32_t> a);
// Single values a read from single address IPT of file IFILE can take without
// reaching into another buffer sector or past the words written (0 for a file
// of direct transfers, one not open or one traced).
Word singles_in_sector(Word ifile, Word ipt);
void MARI02(Word ifile, Word& ipt, Word nw, std::span<Word> a);
Word MDIP02(Word ifile);
Word MDPR02(Word ifile);
Word NWSI02(Word ifile);
void MDCI02(Word ifile, Word& ip, Word nw, Word i);
void MAWT02(Word ifile, Word& ipt, Word nw, std::span<const double> a);
void MAWT02(Word ifile, Word& ipt, Word nw, std::span<const Word> a);
void MAWS02(Word ifile, Word& ipt, Word nw, std::span<const float> a);
void MAWS02(Word ifile, Word& ipt, Word nw, std::span<const std::int32_t> a);
// Records of single values written one after another: record k the values
// VALUES[AT[k] .. AT[k + 1]) at single address IPT[k] of file IFILE, each
// as MAWS02 writes it (the same words on the file after it, the same report
// of a failure). A record that lies in the buffer sector the record before
// it was written to is copied there without a look-up of its own. The
// records written: IPT.size() (at most AT.size() - 1), fewer when one
// failed (IERR set and reported; the records after it are not written).
[[nodiscard]] std::size_t write_single_records(Word ifile, std::span<const float> values,
                                               std::span<const std::uint32_t> at, std::span<const Word> ipt);
// A value outside the 4-byte range on a file of 4-byte integers is refused
// (-9 "Unable to convert integer data."), nothing written.
void MAWI02(Word ifile, Word& ipt, Word nw, std::span<const Word> a);

// ---- Control data arrays ----------------------------------------------------------------

// Numbered growable arrays of 8-byte integers kept in pages on the master
// file and the CD-file, through the buffer pool. Elements count from 1; IP
// moves past the elements moved.
void NCDR01(Word ia, Word& ip, Word nw, std::span<Word> a);
void NCDW01(Word ia, Word& ip, Word nw, std::span<const Word> a);
// NW elements from IP set to ICD.
void CDAC01(Word iarr, Word& ip, Word nw, Word icd);
Word ICDR00(Word ia, Word ip);
// The written length of CD-array IA (0 for an array outside the table or
// without CD storage).
Word cd_array_length(Word ia);

// ---- Allocation ------------------------------------------------------------------------

// Areas of NW single, double or integer values in data file IFILE: the
// first value address, 0 on failure (IERR set; 3 a warning that the area
// lies beyond 80 % of the file's limit).
[[nodiscard]] Word IAMS03(Word ifile, Word nw);
[[nodiscard]] Word IAMD03(Word ifile, Word nw);
[[nodiscard]] Word IAMI03(Word ifile, Word nw);
// Areas of single values in data file IFILE taken one after another, each
// as IAMS03(IFILE, NW) takes it: the same area, the same account words
// written in the same order, the same status. While no one else writes the
// allocation array, the file's units, the account and the checks that do
// not change from one area to the next are held by the run instead of
// looked up again for each area; anything else goes to IAMS03 itself. The
// account copy IAMS03 keeps is brought up to date whenever IAMS03 is called
// and when the run ends.
class SingleAreaRun {
public:
    explicit SingleAreaRun(Word ifile) : file_(ifile) {}
    SingleAreaRun(const SingleAreaRun&) = delete;
    SingleAreaRun& operator=(const SingleAreaRun&) = delete;
    ~SingleAreaRun() { settle(); }
    // As IAMS03(IFILE, NW).
    [[nodiscard]] Word take(Word nw);
    // Areas for NW[0], NW[1], ... taken one after another as take() takes
    // them, as far as each comes from the slot or the high-water mark
    // without a look at the free-area blocks; their first value addresses
    // into ADDR. The account's changed words are written once for them all.
    // The number taken: 0 when none could be so (nothing changed; take()
    // serves the next one), or after a failed write of the account (IERR
    // set, reported by the CD-array routines, no area taken).
    [[nodiscard]] std::size_t take_all(std::span<const Word> nw, std::span<Word> addr);
    // Of the areas the last take_all took, the first NW.size() kept (NW the
    // counts given to it) and the others given back: the account written
    // as taking the first ones alone would have left it, whatever IERR says
    // (a write that failed after the areas were taken leaves it set; it is
    // left as it was).
    void keep_first(std::span<const Word> nw);

private:
    [[nodiscard]] bool prepare();
    [[nodiscard]] bool ready();
    [[nodiscard]] bool write_account(const std::array<Word, 10>& now);
    void settle();
    Word file_;
    bool held_ = false;     // ACCOUNT_ is the file's account, GENERATION_ the array's
    bool unsettled_ = false;  // ACCOUNT_ is newer than the kept copy
    Word generation_ = 0;
    Word nspi_ = 1, nws_ = 1;
    std::array<Word, 10> account_{};
    std::array<Word, 10> before_{};  // the account before the last take_all
    std::size_t taken_ = 0;          // the areas the last take_all took
    std::array<Word, 5> layout_{};
};
// Give an area back (IERR 1: it was not allocated, nothing changed).
void REMS03(Word ifile, Word ip, Word nw);
void REMD03(Word ifile, Word ip, Word nw);
void REMI03(Word ifile, Word ip, Word nw);
// Element ranges of CD-array IARR.
[[nodiscard]] Word IACD03(Word iarr, Word nw);
void RECD03(Word iarr, Word ip, Word nw);
Word CDRM03(Word iarr, Word ip);
void ALFR03(Word ifile, Word s, Word e);
void ALSL03(Word ifile);

// ---- Packed text -----------------------------------------------------------------------

// Texts of up to 80 characters kept in 4-byte words inside records of
// numbers. Word 1 = characters x 256 + words (this header word included);
// then the characters four to a word, blank-filled.
//
// IMODE 1 packs TEXT (its whole width, at most 80 characters) into IWORDS;
// IMODE 2 unpacks IWORDS into TEXT (blank TEXT and NCHAR 0 when the header
// is not sound or names more words than IWORDS holds). Packing into an
// IWORDS too small for the text gives NCHAR 0, NWORDS 0 and writes nothing.
void TXPK00(FixedText& text, Word& nchar, std::span<std::int32_t> iwords, Word& nwords, Word imode);
// Pack text (its characters as given) into words; returns the word count
// (0 when words is too small).
Word pack_text(std::string_view text, std::span<std::int32_t> words);
// Unpack: the text, or empty when the header is not sound.
std::string unpack_text(std::span<const std::int32_t> words);
// The four bytes at p in reverse order (a 4-byte word of the other byte order).
void reverse_bytes4(void* p);
// Text in the 8-byte form of a file of the other byte order put back in
// order. Result n (the word count) or 0 when the file is in native order;
// a header that asks for more words than WORDS holds gives -1, changes nothing.
[[nodiscard]] Word SWTX00(Word iunit, std::span<Word> words);
// The texts of a record just read from a file of the other byte order put
// back in order (DATE and TEXT from element 6, text data groups from
// element 5). Result 0, or -1 when a text header would run past NVAL or
// not advance (the walk stops there).
[[nodiscard]] int SWRC00(std::string_view name, Word iunit, std::span<std::int32_t> record, std::int32_t nval);
// The text data groups (code 41) come from the data group table of the
// result data layer, which installs its source at start; without one the
// built-in list is used.
void set_text_group_source(std::function<std::vector<std::string>()> source);

// ---- Print lines and counters --------------------------------------------------------

// One line on the print unit IW.
void dhs_print(std::string_view line);
// n empty lines.
void dhs_blank(int n = 1);
// Integer right-justified in w columns; one that does not fit is written
// whole, wider (a code or a count hidden behind stars tells nothing).
std::string dhs_i(Word v, int w);
// Fixed point, w columns, d decimals; '*' x w when it does not fit.
std::string dhs_f(double v, int w, int d);
// Message routine of the lower levels: " ROUTINE CMSG00 CALLED:" and the text.
void CMSG00(std::string_view text);
// Print line: at most 131 characters of LINE on IW (a warning first for a
// line longer than 132); LINE is blanked afterwards.
void PRLN00(std::string& line);
void PRLN00(FixedText& line);
void MSGA00(std::string_view text);
void CMSA00(Word nchar, std::span<const Word> words);
void MSGW00();
// Start count and re-initialisation flag word.
void CNTI00();
std::int32_t CNTG00();
void FLGS00(std::int32_t iflag);
std::int32_t FLGG00();
// The error hook: called after every error report; does nothing.
void ERHK00();
// Statistics of the buffer pool since it was opened (for benchmarks and tests).
struct PoolStats {
    Word hits = 0;
    Word misses = 0;
    Word steals = 0;
    Word write_backs = 0;
    Word direct_words = 0;
};
PoolStats pool_stats();

// ---- Byte-level file layer ------------------------------------------------------------

// A file as an array of 8-byte words addressed from word 0, over POSIX
// open/pread/pwrite/fsync/rename.
//  - texts arrive blank-padded; trailing blanks are dropped, and a trimmed
//    text of more than 512 characters is refused;
//  - modes: 1 NEW (exclusive create), 2 OLD, 3 UNKNOWN (open or create),
//    5 SCRATCH (exclusive, no symlink followed, mode 0600, removed from the
//    directory at once so that it is gone when closed), 6 READ (read only);
//  - the swap flag (file written with the other byte order) is kept with
//    each open handle; reads through a swapped handle reverse every 4-byte
//    group; writes through it are refused (EROFS);
//  - failures come back as a negative status plus the system error number.
//
// Statuses of the layer (CIOREN, CIOCHD, and the result of a transfer or a
// close): -1 the system call failed (IERRNO set), and those below.
namespace cio {
inline constexpr Word kDone = 0;
inline constexpr Word kFailed = -1;
inline constexpr Word kMissing = 1;         // CIOREN: OLDNAME does not exist
inline constexpr Word kCannotReplace = -16; // CIOREN: NEWNAME exists and cannot be removed
inline constexpr Word kNameTooLong = -17;   // a trimmed name of more than 512 characters
inline constexpr Word kMayNotWrite = -18;   // CIOREN: OLDNAME may not be written
inline constexpr Word kChanged = 1;         // CIOCHD: the working folder changed
inline constexpr Word kNotChanged = 0;      // CIOCHD: it did not (IERRNO set)
}  // namespace cio

// IHANDLE the handle or -1; NWORDS the whole words in the file. A named
// file is locked for the session (flock): exclusively when opened for
// writing, shared when read only; a file another session holds so is not
// opened (IERRNO EWOULDBLOCK).
void CIOOPN(Word mode, Word& ierrno, Word& ihandle, Word& nwords, std::string_view name);
// True when another open of the file NAME holds a lock that keeps this
// session from it (any lock for WRITING, an exclusive one for reading): a
// file in use is neither renamed nor opened.
[[nodiscard]] bool cio_in_use(std::string_view name, bool writing);
// IOP 1 writes, other values read, NW words at word address IADR.
// NDONE words moved (0 at end of file) or a negative status.
void CIORW(Word ihandle, Word iop, Word iadr, Word nw, std::span<Word> buffer, Word& ierrno, Word& ndone);
void CIOCMT(Word ihandle, Word& ierrno, Word& istat);
void CIOCLS(Word ihandle, Word& ierrno, Word& istat);
// ISTAT 0 done, 1 OLDNAME missing, -1 rename failed (also for a folder:
// IERRNO EISDIR), -16 NEWNAME cannot be removed, -17 name too long, -18
// OLDNAME may not be written.
void CIOREN(std::string_view oldname, std::string_view newname, Word& ierrno, Word& istat);
// ISTAT 1 changed, 0 failed (IERRNO set), -17 path too long.
void CIOCHD(std::string_view path, Word& ierrno, Word& istat);
// The system's text for an error number.
std::string cio_error_text(Word err);

}  // namespace brx
