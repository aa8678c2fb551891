// The data store's state: its parameters, the buffer area W(1..LENGT) with
// the extended area, the control words kept beside it, the transfer packet
// and the small bits of state the engine's routines share.
//
// What holds:
//  - every quantity of the data store is an 8-byte signed word (Word);
//  - the buffer area and the extended area are ONE index space over storage
//    the engine owns: indices 1..LENGT reach the main area, indices from
//    kExtendedBase on reach the extended area; every access is bounds-checked
//    (a bad index is a program fault and throws DhsIndexError);
//  - W(1) holds 19, the length of a file block, from program load on;
//  - file number f (data files 1..NMDF, save files NMDF+1..NMDF+NSF, then
//    the master file and the CD-file) has the block of 19 words that ends at
//    its entry index K = 19 f; see the table of words below;
//  - the error word IERR is sticky: every routine returns at once while it is
//    negative.
//
// File entry words (K = 19 x f):
//   K-17..K-11 unit entry of the system I/O level (unit index INDU = K-18):
//              INDU+1 size, +2 position, +3 unit number, +4 sector length,
//              +5 organisation, +6 transfer count, +7 handle
//   K-10  read-only flag (-1: the file may only be read)
//   K-9   next extension entry      K-8  asynchronous direct mode word
//   K-7   pending direct transfer   K-6  pending buffer word
//   K-5   precision word 1000 x IPREC + DPREC
//   K-4   sector size               K-3  capacity (last word address)
//   K-2   unit index                K-1, K  chain links (LRU, MRU)
//   K+1   written length
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/fixed_text.h"
#include "datastore/internal/zero_words.h"
#include "datastore/datastore.h"
#include "datastore/internal/alloc_core.h"
#include "datastore/internal/undo.h"

namespace brx {

inline constexpr Word kFileBlock = 19;      // words of one file block
inline constexpr Word kBufferHead = 5;      // control words of a buffer record (NWR + 5)
inline constexpr Word kExtendedBase = Word{1} << 40;  // first index of the extended area
inline constexpr Word kMaxUnits = 100;      // unit ordinals of IOPT00
inline constexpr Word kTrue = -1;           // logical true in a word

// Entry word offsets relative to K = 19 x f.
namespace entry {
inline constexpr Word kReadOnly = -10;
inline constexpr Word kNextExtension = -9;
inline constexpr Word kAsyncDirect = -8;
inline constexpr Word kPendingDirect = -7;
inline constexpr Word kPendingBuffer = -6;
inline constexpr Word kPrecision = -5;
inline constexpr Word kSectorSize = -4;
inline constexpr Word kCapacity = -3;
inline constexpr Word kUnitIndex = -2;
inline constexpr Word kChainBack = -1;
inline constexpr Word kChainFwd = 0;
inline constexpr Word kWritten = 1;
}  // namespace entry

// Unit entry word offsets relative to the unit index INDU.
namespace unit {
inline constexpr Word kSize = 1;
inline constexpr Word kPosition = 2;
inline constexpr Word kNumber = 3;
inline constexpr Word kSectorLength = 4;
inline constexpr Word kOrganisation = 5;
inline constexpr Word kCount = 6;
inline constexpr Word kHandle = 7;
}  // namespace unit

// Buffer record word offsets relative to the buffer index B.
namespace buf {
inline constexpr Word kBack = -1;
inline constexpr Word kFwd = 0;
inline constexpr Word kSector = 1;   // 0-based word offset of the sector in its file
inline constexpr Word kOwner = 2;    // +K changed, -K clean, 0 free
inline constexpr Word kStamp = 3;
inline constexpr Word kData = 4;     // first data word
}  // namespace buf

// X / M and X % M (M > 0) as C++ gives them; for X >= 0 and a power of two
// M (NSPI, the sector length: transfers and allocations take them at every
// record) without a division.
constexpr Word quot_of(Word x, Word m) {
    return x >= 0 && (m & (m - 1)) == 0 ? x >> std::countr_zero(static_cast<std::uint64_t>(m)) : x / m;
}
constexpr Word rem_of(Word x, Word m) { return x >= 0 && (m & (m - 1)) == 0 ? x & (m - 1) : x % m; }

class DhsIndexError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// W(1..LENGT) and the extended area as one bounds-checked index space.
class BufferArea {
public:
    Word& operator()(Word k) { return at(k); }
    Word operator()(Word k) const { return const_cast<BufferArea*>(this)->at(k); }
    // n contiguous words from index k, all inside one region (checked).
    std::span<Word> words(Word k, Word n) {
        if (n > 0 && k >= 1 && n <= static_cast<Word>(main_.size()) && k <= static_cast<Word>(main_.size()) - n + 1)
            return {main_.data() + (k - 1), static_cast<std::size_t>(n)};
        if (n > 0 && k >= kExtendedBase && n <= static_cast<Word>(ext_.size()) &&
            k - kExtendedBase <= static_cast<Word>(ext_.size()) - n)
            return {ext_.data() + (k - kExtendedBase), static_cast<std::size_t>(n)};
        return other_words(k, n);
    }

    // Main area of lengt words; W(1) = 19. Contents from index 2 on are kept
    // up to the smaller length.
    void resize_main(Word lengt);
    Word main_length() const { return static_cast<Word>(main_.size()); }
    // Set all words W(2)..W(LENGT) to 0.
    void clear_main();

    // The extended area of n words at kExtendedBase; false when the memory
    // cannot be had (nothing allocated then).
    bool allocate_extended(Word n);
    Word extended_length() const { return static_cast<Word>(ext_.size()); }
    // The pages of N words from index K on (within K's area) made present
    // ahead of their first use, in the background (no word changes).
    void prepare(Word k, Word n) {
        if (n <= 0) return;
        if (k >= kExtendedBase)
            ext_.prepare(static_cast<std::size_t>(k - kExtendedBase), static_cast<std::size_t>(n));
        else if (k >= 1)
            main_.prepare(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(n));
    }
    void release_extended() { ext_.release(); }
    // The whole pages within main-area words [K, K + N) given back to the
    // system, so that they read 0: the words they cover as [first, end)
    // (empty when nothing was given back).
    std::pair<Word, Word> zero_main_pages(Word k, Word n) {
        if (k < 1 || n <= 0) return {0, 0};
        const auto [a, b] = main_.zero_pages(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(n));
        if (a >= b) return {0, 0};
        return {static_cast<Word>(a) + 1, static_cast<Word>(b) + 1};
    }

private:
    // The checks inline (every word of the data store goes through here); the
    // refusal out of line.
    Word& at(Word k) {
        if (k >= 1 && k <= static_cast<Word>(main_.size())) return main_[static_cast<std::size_t>(k - 1)];
        if (k >= kExtendedBase && k - kExtendedBase < static_cast<Word>(ext_.size()))
            return ext_[static_cast<std::size_t>(k - kExtendedBase)];
        out_of_range(k);
    }
    [[noreturn]] static void out_of_range(Word k);
    std::span<Word> other_words(Word k, Word n);  // n <= 0, or a refusal
    // Both areas read as zeros until written (fresh pages from the system),
    // so start-up touches only what the run uses. main_ holds at least W(1).
    ZeroWords main_ = initial_main();
    ZeroWords ext_;
    static ZeroWords initial_main();
};

// The named parameters (IDHS00). LMASY, LASY and LZERO are logicals.
struct DhsParameters {
    Word IERR = 0;
    Word IW = 6;
    Word MAXSUB = 36;
    Word NWORK = 1000000;
    Word NIWORK = 1000000;
    std::array<Word, 9> IPSW{};  // IPSW01..IPSW09
    Word IPSWCD = 0;
    Word IPSWMD = 0;
    Word IPSWAL = 0;
    Word IPSWSA = 0;
    Word LENGT = 1000000;
    Word NWR = 1024;
    Word NWS = 64;
    Word NIPRL = 1;
    Word LENEXT = 0;
    Word NBYIN = 8;
    bool LMASY = false;
    bool LASY = false;
    bool LZERO = true;
    Word IZERO = 0;
    Word DIRTRA = 16000;
    Word FSAVE = 0;
    Word NSPI = 2;
    Word MEMA = 0, MEMH = 0, MEMR = 0, MEMP = 0, MEMV = 0;
};

// The data store's record of the transfer in progress (read by MDTR02).
// Operation codes: 1 IBWT, 2 IBRD, 3 IERR, 4 MAWT, 5 MARD, 6 FLSH, 7 IAWT,
// 8 IARD, 9 ICHK.
struct TransferPacket {
    Word op = 0;
    Word file = 0;       // file entry index K
    Word remaining = 0;  // words remaining
    Word offset = 0;     // current 0-based word offset
    Word position = 1;   // 1-based position in the caller's array
    Word buffer = 0;     // buffer index
    Word status = 0;     // status of the last level-00 call
};

// Control values of the CD storage (control data arrays).
struct CdStorage {
    Word stride = 4;
    Word km = 0;            // master file entry index
    Word kc = 0;            // CD-file entry index, base of the CD table
    Word master_pages = 0;  // pages in use on the master file
    Word cd_pages = 0;      // pages in use on the CD-file
    Word rw_switch = 2;     // 1 while NCDW01 writes, 2 otherwise
};

struct DhsState {
    DhsParameters par;
    BufferArea w;

    // Global words kept beside the buffer area.
    Word lengt = 0;        // LENGT in force since the last initialisation
    Word next_free = 0;    // next free index of the buffer area
    Word pool_header = 0;  // H, the pool header index (0: pool not open)
    Word nwr = 0;          // buffer size in force
    Word nbuf = 0;         // number of buffers
    Word nbuf_main = 0;    // of them in the main area
    Word nmdf = 0;         // data files in the table
    Word nsf = 0;          // save files
    Word ncdf = 0;         // CD-files (0 or 2)
    Word ncda = 0;         // control data arrays
    Word use_counter = 1;  // the pool's use counter
    // Counts writes to data files and CD-arrays and file openings and
    // closings: a copy of file words kept elsewhere is good while it stands.
    Word write_generation = 0;
    // Writes to the words of each file, by its entry (entry / kFileBlock),
    // and the openings and closings of files: together the generation of one
    // data file's words (dhs_file_write_generation), which the writes to
    // other files and to the CD-arrays leave standing.
    std::vector<Word> file_writes;
    Word open_close_count = 0;
    // The chain mark in the head of each data file of a marked extension
    // chain, by file number (md_chain_mark).
    std::map<Word, ChainMark> chain_marks;
    // file_writes as the running command found them (begin_file_changes).
    std::vector<Word> file_writes_at_begin;
    // What writes the words a layer above holds back (hold_words); null: none.
    void (*held_words)() = nullptr;
    // Counts writes of elements of the allocation CD-array (10) and openings
    // of the CD-arrays: the account copy below is good while it stands.
    Word alloc_array_generation = 0;
    // Counts writes of the allocation CD-array other than of an account's
    // own ten words (the free-area blocks, the layout) and its openings.
    Word free_area_generation = 0;
    bool writing_account = false;  // an account's words are being written
    // Allocations of single values take the short road of the common case
    // (alloc.cpp) when it applies; off only in tests that set the general
    // road beside it.
    bool quick_allocation = true;
    Word quick_allocations = 0;  // taken on it so far
    // The last walk of one file's free-area blocks that found no room, good
    // while the blocks stand (file 0: none).
    struct FreeWalk {
        Word file = 0;
        Word generation = -1;
        Word iprfi = 0;
        FreeWalkMemo memo;
    } free_walk;
    // The allocation account of one data file and the accounts' layout as
    // the last allocation wrote them (file 0: none).
    struct AccountCopy {
        Word file = 0;
        Word generation = -1;
        std::array<Word, 10> account{};
        std::array<Word, 5> layout{};
    } account_copy;
    Word first_buffer = 0; // index of the first main buffer
    // Buffers are set up (header cleared) when first handed out, in index
    // order, so that a run touches only the buffers it uses. Buffers
    // 0..buffers_ready-1 are set up; the rest are free and stand at the head
    // of the free chain in index order (the chain takes from its head and
    // gets buffers back at its tail, so the untaken ones are always first).
    Word buffers_ready = 0;
    bool pool_opened_once = false;  // the extended area is asked for once a run
    // The extended area's words from this offset on have never held a
    // buffer since the area was taken (they read 0); and the buffer set up
    // last when its data words were such fresh zeros (0: none). A sector
    // new to its file then needs no fill when IZERO is 0.
    Word extended_fresh_from = 0;
    Word fresh_buffer = 0;
    // The main area's words [main_fresh_from, main_fresh_to) were given back
    // to the system when the pool was laid out (they read 0): each buffer
    // there is set up once a layout, so one that lies inside is fresh zeros
    // when it is set up.
    Word main_fresh_from = 0;
    Word main_fresh_to = 0;

    // Initialisation state. The data library's name, version and date come
    // from the result data layer at its start (set_data_library_version).
    struct LibraryVersion {
        std::string name = "KULMEX";
        std::string version = "1.00-00";
        std::string date = "14-DEC-2026";
    } library;
    Word nmdf_asked = 0;
    Word nsf_asked = 0;
    bool reinit = false;
    FixedText version = FixedText(30);
    std::vector<Word> mmdfu;  // units of the data files of the last OPEN00
    std::vector<Word> maxl;   // their capacities

    CdStorage cd;
    TransferPacket packet;
    PoolStats pool_stats;  // since the pool was opened
    Word trace_lines = 0;
    bool area_warning_given = false;  // the once-a-run warning of IAMS03

    // Start counters (CNTI00/CNTG00, FLGS00/FLGG00).
    std::int32_t start_count = 0;
    std::int32_t flag_word = 0;

    // Per-unit options (IOPT00): -2 detect, 1 forced swap, 2 found swapped.
    std::array<Word, kMaxUnits> unit_options = make_unit_options();

    // Byte layer: open handles and their swap flags.
    std::map<Word, bool> cio_handles;
    // Byte layer: the file the last failed write could not write when it is
    // not the file written (its rollback side file); empty otherwise.
    std::string cio_failed_side;
    // Byte layer: handles of files asked for writing and opened for reading
    // only, because their side file cannot be made and removed.
    std::set<Word> cio_read_only;
    // The handles of scratch files, whose sector writes the writer thread
    // makes (writebehind.h).
    std::set<Word> cio_behind;
    // System error number of the last failed open of the system I/O level.
    Word last_errno = 0;
    // Byte layer: the last open was refused with a report of its own (a
    // side file that does not prove itself, a file left in the middle of a
    // command): nothing failed, and the levels above say no more of it.
    bool cio_refused = false;
    // System I/O level: the name each unit entry was opened under.
    std::map<Word, std::string> unit_names;
    // The direct-access unit entries opened SCRATCH: their files have no
    // name in any folder and are gone when closed.
    std::set<Word> scratch_units;
    // Byte layer: the rollback journal of the command that runs.
    UndoState undo;
    // New files made under a hidden name that take their own name only when
    // they are closed whole (md_new_file_placed_at_close), by file number:
    // the hidden name, the name, and whether the file there is kept as .bak;
    // and the file numbers whose next open NEW is to be made so.
    struct MadeAside {
        std::string temp, name;
        bool backup = false;
    };
    std::map<Word, MadeAside> made_aside;
    std::set<Word> place_at_close;

    // The names of the text data groups (code 41), from the source the
    // result data layer installs, built once at their first use.
    std::function<std::vector<std::string>()> text_group_source;
    std::vector<std::string> text_groups;
    bool text_groups_built = false;

    static std::array<Word, kMaxUnits> make_unit_options() {
        std::array<Word, kMaxUnits> a{};
        a.fill(-2);
        return a;
    }
};

// The data store's one state, reached inline: it is asked for at every word.
// Nothing touches the data store before main, so a plain object serves.
namespace detail {
extern DhsState dhs_state_object;
}
inline DhsState& dhs_state() { return detail::dhs_state_object; }
// Short forms.
inline DhsParameters& dhs_par() { return dhs_state().par; }
inline BufferArea& W() { return dhs_state().w; }
inline Word& IERR() { return dhs_state().par.IERR; }

// The entry index K of file number f (19 x f).
inline constexpr Word file_entry(Word f) { return kFileBlock * f; }

// A write to the words of the file of entry K (counted for every copy of
// file words, and for the copies of that file's words alone).
inline void count_file_write(DhsState& s, Word k) {
    ++s.write_generation;
    const auto f = static_cast<std::size_t>(k > 0 ? k / kFileBlock : 0);
    if (f >= s.file_writes.size()) s.file_writes.resize(f + 1, 0);
    ++s.file_writes[f];
}

// The common error report: three blank lines, " *** ERROR RETURN FROM
// <name> ***", a blank line and "     ERROR FLAG =" with the code (I3).
void dhs_error_return(std::string_view name, Word code);

}  // namespace brx
