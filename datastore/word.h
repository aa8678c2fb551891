// The data store's word and the small vocabulary its callers share: every
// quantity of the data store is an 8-byte signed word. A caller includes
// this header (or datastore/datastore.h, which includes it), never the data
// store's state.
#pragma once

#include <cstdint>

namespace brx {

using Word = std::int64_t;

// A packed text (texts of up to 80 characters kept in 4-byte words inside
// records of numbers) takes at most 21 words, its header word included.
inline constexpr Word kMaxPackedChars = 80;
inline constexpr Word kMaxPackedWords = 21;

// Status codes of the data store: the values of its error flag IERR and the
// results of its routines. 0 is done, a negative value a failure, a positive
// one a warning. The same value means different things to different families
// of routines (-3 is a read outside the written data to a word transfer and
// no room to an allocation): each meaning has its name here, by family.
namespace ds {
inline constexpr Word kDone = 0;

// Every routine.
inline constexpr Word kFailed = -1;       // a step below failed; it reported itself
inline constexpr Word kBadArgument = -2;  // an argument in error

// Initialisation (OPEN00, its steps, the opening of the pool).
inline constexpr Word kBadFileCount = -3;      // NMDF outside 0 to 25
inline constexpr Word kBadSaveFileCount = -4;  // NSF outside 0 to 25
inline constexpr Word kBadBufferSize = -5;     // the buffer size does not fit the buffer area
inline constexpr Word kSmallBufferArea = -2;   // fewer than two buffers fit beside the file table
inline constexpr Word kBadSectorLength = -6;   // a record or sector length of 0, or too long
inline constexpr Word kNegativeUnit = -8;      // a negative master file or CD-file unit

// Word transfers and control data arrays.
inline constexpr Word kOutsideWritten = -3;   // a read outside the written data
inline constexpr Word kBeyondLimit = -4;      // a write beyond the file's limit
inline constexpr Word kNotOnSector = -5;      // a direct transfer not on a sector boundary
inline constexpr Word kDirectTransfer = -6;   // a direct transfer failed
inline constexpr Word kCannotExtend = -7;     // the file cannot grow: no space on the disk
inline constexpr Word kBadControlWord = -8;   // the precision word of the file's entry is not sound
inline constexpr Word kCannotNarrow = -9;     // an integer outside the 4-byte range of the file
inline constexpr Word kWriteProtected = -218; // the file may only be read
inline constexpr Word kNotOpen = -219;        // the file is not open

// Allocation.
inline constexpr Word kNoRoom = -3;             // no space in the file or the CD-array
inline constexpr Word kAllocProtected = -319;   // the file may not be written
inline constexpr Word kNotAllocated = 1;        // warning: a release of an area not allocated
inline constexpr Word kNoAccount = 2;           // warning: no account, or no first free element
inline constexpr Word kNearLimit = 3;           // warning: the area lies beyond 80 % of the limit

// Packed text: SWTX00, SWRC00.
inline constexpr Word kUnsoundText = -1;  // a text header that runs past the words given

// Data files: open and close. The system's refusals of an open first.
inline constexpr Word kNoSpace = -7;            // file space not available
inline constexpr Word kLocked = -10;            // locked by another user
inline constexpr Word kNotFound = -11;
inline constexpr Word kExists = -12;
inline constexpr Word kCannotCreate = -13;
inline constexpr Word kBadSpecification = -14;
inline constexpr Word kProtection = -15;        // protection violation
inline constexpr Word kRenameFailed = -16;
inline constexpr Word kNameTooLong = -17;
inline constexpr Word kReadOnlyFile = -18;      // protected or read only
inline constexpr Word kBadCloseNumber = -201;   // MACL02: a file number beyond NMDF
inline constexpr Word kBadFileNumber = -202;    // MAOP02: a file number outside 1 to NMDF
inline constexpr Word kSequentialFile = -203;   // an addressable file on a sequential unit
inline constexpr Word kBadHead = -204;          // no sound data store head, or a damaged chain
inline constexpr Word kBackupFailed = -205;     // the file to be overwritten could not be kept as .bak
inline constexpr Word kZeroSector = -206;       // NWS 0
inline constexpr Word kAlreadyOpen = -208;
inline constexpr Word kNotOpenWarning = 209;    // warning: MACL02 of a file that is not open
inline constexpr Word kPendingTransfer = -211;  // a pending transfer could not be finished
inline constexpr Word kNoExtension = -7;        // the extension file named in the head cannot be opened
inline constexpr Word kWriteBackFailed = -2;    // a changed buffer could not be written back
inline constexpr Word kLoopedBuffers = -204;    // a file's chain of buffers comes back on itself
inline constexpr Word kHashTable = -255;        // the pool's hashing table is not sound
}  // namespace ds

// An 8-byte value kept as two 4-byte words in the head records, low word
// first, so that it reads back on a machine of either byte order.
inline void split_word(Word v, std::int32_t& low, std::int32_t& high) {
    low = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    high = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
}
inline Word join_word(std::int32_t low, std::int32_t high) {
    return static_cast<Word>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
                             static_cast<std::uint32_t>(low));
}

}  // namespace brx
