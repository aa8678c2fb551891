// Helpers shared by the result data routines' sources: names padded to 8
// characters, the head chain of a data file, addresses, the header record
// of a table, and the record chunk allocator's and IDGW73's memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "datastore/datastore.h"
#include "resultdata/internal/files.h"
#include "resultdata/internal/state.h"

namespace brx::rd {

// The data store's error flag is the data store's: these routines read it
// (dhs_error), take it or put back a value read before. A failure of the
// data store that a routine answers with a status of its own, reported with
// that status, is taken, so that the data store works on for the next call;
// a warning (a positive flag) the routine has no use for is taken as well.
inline void take_store_failure() {
    if (dhs_error() < 0) (void)take_dhs_error();
}
inline void take_store_warning() {
    if (dhs_error() > 0) (void)take_dhs_error();
}
// The data store refused to write: the file may only be read, is not open,
// or may not have areas allocated in it.
inline bool store_refused_writing() {
    const Word e = dhs_error();
    return e == ds::kWriteProtected || e == ds::kNotOpen || e == ds::kAllocProtected;
}

// Name as 8 blank-padded characters.
std::string name8(std::string_view name);
// The same in a buffer of the caller's (for the look-ups every record
// passes through: no text built on the heap).
using PaddedName = std::array<char, 8>;
inline PaddedName padded_name(std::string_view name) {
    // Whole when the name has its 8 characters (the common case: one move,
    // which a following 8-byte comparison reads back at once).
    PaddedName p;
    if (name.size() >= p.size()) {
        std::memcpy(p.data(), name.data(), p.size());
    } else {
        p.fill(' ');
        if (!name.empty()) std::memcpy(p.data(), name.data(), name.size());
    }
    return p;
}

// A directory name against a padded one (compared whole, as one word, when
// it has its 8 characters).
inline bool name_is(std::string_view have, const PaddedName& want) {
    if (have.size() == want.size()) return std::memcmp(have.data(), want.data(), want.size()) == 0;
    return text_equal(have, std::string_view(want.data(), want.size()));
}

// One record of an MD-file's head chain (single-word addresses).
struct ChainRecord {
    std::string name;  // keyword, trimmed
    Word addr = 0;     // single address of its first word
    Word n = 0;        // words of the packed keyword
    Word l = 0;        // length word: itself and the words after it
    std::vector<std::int32_t> data;  // the L - 1 words after the length word
    Word d(std::size_t i) const { return i >= 1 && i <= data.size() ? data[i - 1] : 0; }
    Word next() const { return addr + n + l; }
};

// Read the chain record at single address ADDR of MD-file F. The data
// store's error flag is left as it was on entry.
inline constexpr int kChainRead = 1;            // a record
inline constexpr int kNoChainRecord = 0;        // beyond the written data, or a read that fails
inline constexpr int kBrokenChainRecord = -1;   // a packed keyword or length that is not sound
[[nodiscard]] int read_chain_record(Word f, Word addr, ChainRecord& r);
// File version from a KULMEX or SCRATCH record: 2 (8-byte integers) or 1.
Word chain_version(const ChainRecord& r);
// The address an IEXT record links to.
Word iext_target(const ChainRecord& r, Word version);
// Write a chain record (all single words) at ADDR; ADDR moves past it.
// Returns the data store's error flag afterwards (0 or negative).
[[nodiscard]] Word write_chain_record(Word f, Word& addr, std::string_view name, const std::vector<std::int32_t>& data);
// Most records a chain walk visits; a walk that gets here, or comes back to
// an address it has seen, has met a looped chain.
inline constexpr int kMaxChainSteps = 1000;

// Integer address <-> single address.
inline Word single_of(Word iaddr) { return (iaddr - 1) * dhs_nspi() + 1; }

// Complete entry j's temporary table (the work of PTCL73 for one entry).
[[nodiscard]] int complete_entry(Word j, std::string_view caller);
// Give back the work array of a temporary table (header H): its words and its
// slot. 0 or -7311; IATAB becomes 0.
[[nodiscard]] int release_scratch_table(PointerTableHeader& h);
// Release every directory entry of the files in FILES (the work arrays of
// temporary tables given back), HIERARCH and HSUPTRAN kept when
// KEEP_HIERARCHY and the hierarchy is not stored split. 0 or -7311 (a work
// array that cannot be given back, reported naming CALLER).
[[nodiscard]] int release_entries(const std::set<Word>& files, std::string_view caller, bool keep_hierarchy);
// PTAB73 on a sequential output file: the pointer table definition record
// (and FORMAT24 for double precision).
[[nodiscard]] int ptab_sequential(const std::string& name, const std::array<Word, 3>& itab, int ntab);

// The report of a table header that is empty or not sound: the name and
// the header's first eight words.
void corrupt_header_lines(std::string_view name, const PointerTableHeader& h);

// The header record's index block: L and the words after it (compatible
// form when every packed value fits a 4-byte integer, else expanded).
std::vector<Word> header_block(const PointerTableHeader& h);
// The same into a caller's array (no heap, for a block rewritten per
// record); the number of words.
using HeaderWords = std::array<Word, 9>;
std::size_t header_block(const PointerTableHeader& h, HeaderWords& out);
// PHED73 for a header whose counts grew as records were put: when PHED73
// wrote this very header in full last (and checked its copy on the file
// then), only the index block behind the name is written again.
[[nodiscard]] int rewrite_header_counts(std::string_view name, int idx, int nref);
// Whether the counts of table IDX are held for a run of puts going on into
// it, so that rewrite_header_counts would only hold them as they stand
// (nothing written, nothing printed, no failure).
[[nodiscard]] bool header_counts_held(int idx);
// Whether the held counts, if any, are those of table IDX (a put into it
// then puts none back).
[[nodiscard]] bool no_other_counts_held(int idx);
// The counts a run of puts raised are held back from the file (a put writes
// no header then) and put back onto it here: when the puts go on into
// another table (KEEP_IDX names the table they go on into: its counts stay
// held), before PHED73 or anything else that writes, gives back or reads a
// header record, when a put fails, at the end of each command, and through
// the data store before a file is closed or flushed. Written also after a
// failure since (the data store's error flag is kept for its caller). 0, or
// the failed write's status (reported).
[[nodiscard]] int put_back_held_counts(int keep_idx = 0);

// The first value of the record of data group H at address P as stored, in
// the precision of its records. False when it cannot be read (the data
// store's error flag is then set).
[[nodiscard]] bool read_count_value(const PointerTableHeader& h, Word p, double& v);
// The same value as a word count, rounded; 0 for a value that is no count.
[[nodiscard]] bool record_count(const PointerTableHeader& h, Word p, Word& len);
// NW values from P back to the free areas of the data group's file, in the
// precision of its records.
void give_back_record(const PointerTableHeader& h, Word p, Word nw);

// Print helpers: Iw field.
inline std::string iw(Word v, int w) { return dhs_i(v, w); }

}  // namespace brx::rd
