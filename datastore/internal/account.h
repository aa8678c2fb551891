// The allocation accounts in the allocation CD-array (CD-array 10):
//
//   element 1             NWR when the accounts were set up
//   element 2             NWR - 3, the elements of a free-area block
//   element 10            10 x M + 11 (M data files), the first-free table
//   10f+1 .. 10f+10       the account of data file f (AllocAccount)
//   10M+10+k              the first free element of CD-array k
//   T onwards             free-area blocks, T the first block boundary
//                         behind the first-free table
//
// What holds:
//  - a block is only ever handed out from CD-array 10's first free element
//    and never given back, so every block start is T + i x (NWR - 3) below
//    that element; chains are checked against this;
//  - an account of kind 2 is also kept in its file's head (record
//    "ALLOCATE") and written back there before the file's buffers reach the
//    disk at flush and close; a record that is not sound when it is read back
//    gives the file no account, so nothing can be handed out over its data.
#pragma once

#include <cstdint>

#include "datastore/internal/alloc_core.h"
#include "datastore/internal/dhs.h"

namespace brx {

inline constexpr Word kAllocArray = 10;  // CD-array of the accounts

// Where the accounts lie, read from the header of CD-array 10.
struct AccountsLayout {
    Word nwr = 0;         // element 1
    Word block = 0;       // element 2: elements of a free-area block
    Word m = 0;           // data files with an account place
    Word first_free = 0;  // element of the first-free table
    Word t = 0;           // first element of the first free-area block
};
// False when there are no accounts (fewer than 10 CD-arrays, no CD storage,
// or the header is not there). Does not touch IERR.
[[nodiscard]] bool accounts_layout(AccountsLayout& lay);

// The ten words of the account of data file f; false (IERR set by the CD
// routines) when they cannot be read. A file without an account place gives
// an empty account.
[[nodiscard]] bool read_account(Word f, AllocAccount& acct);
[[nodiscard]] bool write_account(Word f, const AllocAccount& acct);
// The same with the layout already read (it does not change while the data
// store is open).
[[nodiscard]] bool read_account(Word f, AllocAccount& acct, const AccountsLayout& lay);
[[nodiscard]] bool write_account(Word f, const AllocAccount& acct, const AccountsLayout& lay);
// The words of file F's account that differ between BEFORE (as the account
// stands in the CD-array, written whole before) and AFTER, in one write: the
// array then holds what write_account of AFTER leaves in it.
[[nodiscard]] bool write_account_change(Word f, const AllocAccount& before, const AllocAccount& after,
                                        const AccountsLayout& lay);
// The account of data file F and the layout as the last allocation wrote
// them, while no CD-array element was written since; false otherwise.
[[nodiscard]] bool account_copy(Word f, AccountsLayout& lay, AllocAccount& acct);
// Keep them after the account was written (the allocations in a row of one
// file then read nothing).
void keep_account_copy(Word f, const AccountsLayout& lay, const AllocAccount& acct);

// The free-area blocks of the accounts in CD-array 10.
class CdFreeBlocks : public FreeAreaBlocks {
public:
    explicit CdFreeBlocks(const AccountsLayout& lay) : lay_(lay) {}
    std::int64_t block_length() const override { return lay_.block; }
    bool get(std::int64_t e, std::int64_t& v) override;
    bool put(std::int64_t e, std::int64_t v) override;
    bool get_range(std::int64_t e, std::span<std::int64_t> out) override;
    std::int64_t new_block() override;
    bool block_start_ok(std::int64_t e) const override;
    std::int64_t max_blocks() const override;

private:
    Word first_free_of_blocks() const;
    AccountsLayout lay_;
};

// Write the ten words of a kind-2 account back into the head of data file
// IFILE at ISAV (nothing for other kinds). Called before the file's buffers
// are written back at flush and close.
void account_write_back(Word ifile);

// The allocations with a negative IFILE may place the area in a later file
// of the same kind: PLACED_IN receives the file that holds it.
[[nodiscard]] Word IAMS03(Word ifile, Word nw, Word& placed_in);
[[nodiscard]] Word IAMD03(Word ifile, Word nw, Word& placed_in);
[[nodiscard]] Word IAMI03(Word ifile, Word nw, Word& placed_in);

}  // namespace brx
