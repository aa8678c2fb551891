// The one state of the result data library: everything its routines keep
// between calls, in one struct, reached inline (every record asks for the
// file table) and set back to program load by reset_resultdata (the face,
// resultdata/toolkit.h).
//
// What holds:
//  - nothing of the library outlives a reset: the file table and directory,
//    the record chunk allocator, the storage option, the work-array slots,
//    the hierarchy stack, the data type table's positions, TIME73's clock
//    memory, the sequential readers and the installed program identity are
//    all members here;
//  - the two scratch buffers at the end are caches: their contents never
//    carry from one call to the next, they only spare the allocations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "resultdata/internal/files.h"
#include "resultdata/internal/growth.h"
#include "resultdata/internal/lineahead.h"
#include "resultdata/internal/seqformat.h"
#include "resultdata/internal/writtenlog.h"
#include "resultdata/lookups.h"
#include "resultdata/toolkit.h"

namespace brx {

// ---- The record chunk allocator, the storage option, PHED73's memory ----------

inline constexpr int kMaxChunkStreams = 50;

// CHNK73's chunks: per stream the next free single address and the words
// left in its chunk.
struct ChunkTable {
    std::string owner;  // blank when not in use
    Word file = 0;
    Word cs = 0;        // chunk size in single words
    Word nch = 0;       // streams opened
    std::array<Word, kMaxChunkStreams> next{};
    std::array<Word, kMaxChunkStreams> remaining{};
};

struct TableHelpers {
    ChunkTable chunks;
    Word storage_mode = 0;  // SOPT73's option
    // The header PHED73 wrote in full last: entry index, file, address and L.
    struct LastHeader {
        int idx = 0;
        Word file = 0, addr = 0, form = 0;
    } last_header;
    // The index block of that header as the puts that raised its counts
    // would have written it, held back from its file while a run of puts
    // goes on into the same table (rd::put_back_held_counts).
    struct HeldCounts {
        bool held = false;
        int idx = 0;
        Word file = 0, addr = 0, form = 0;
        PointerTableHeader header;  // as it stood at the last put that raised a count
    } held_counts;
};

// ---- The work-array slots ----------------------------------------------------------

// The states of a work-array slot.
namespace slot_state {
inline constexpr int kNotOpened = -2;  // the data store has no such CD-array
inline constexpr int kFree = 0;
inline constexpr int kUser = 1;        // allocated to a user
inline constexpr int kInternal = 2;    // the data library's or the toolkit's own
}  // namespace slot_state

struct CdArraySlot {
    int state = slot_state::kFree;
    FixedText owner = FixedText(6);
    FixedText description = FixedText(50);
};

struct KiftoolState {
    std::array<CdArraySlot, kCdSlots> slots{};  // slot k at [k - 1]
    int found_last = 0;                         // slot CDFIND found last
    std::vector<std::int64_t> md_units;         // MdFileUnitList: unit of MD-file k at [k - 1]
    bool started = false;
};

// ---- The hierarchy stack, KIFTYP's positions, TIME73's clock --------------------

struct HierarchyState {
    std::array<int, kStackSize> stack{};
    int depth = 0;
};

struct KiftypState {
    int current = 0;  // the entry a negative option answers; outside 1 to 180: none
    int walk = 0;     // the entry options 1 and 2 returned last
};

// ---- The sequential readers --------------------------------------------------------

namespace seqif {
// Per slot: the unformatted record reader; and the line buffer of the reader.
struct SeqIoState {
    std::array<RecordReader, kMaxResultFiles> readers{};
    std::string line;
    // The reading ahead of each slot's formatted file, and how many bytes a
    // file must have left to be read ahead by a thread of its own.
    std::array<AheadSlot, kMaxResultFiles> ahead{};
    std::int64_t ahead_from = kReadAheadFrom;
};
}  // namespace seqif

// ---- The layer selection (KIFLAY) --------------------------------------------------

// A count (-1 all layers, the value after start-up) and the layer numbers,
// positive and strictly increasing.
struct LayerSelection {
    int count = -1;
    std::array<int, kMaxLayers> numbers{};
};

// ---- The whole --------------------------------------------------------------------------

struct ResultDataState {
    ResultFileControl files;
    TableHelpers tables;
    KiftoolState toolkit;
    HierarchyState hierarchy;
    KiftypState data_types;
    seqif::SeqIoState seq_io;
    LayerSelection layers;
    std::function<ProgramIdentity()> identity_source;  // installed by the main program
    // A record growing piece after piece, its words not yet written.
    HeldRecord held;
    // What the running command writes on the working file (resultdata/written.h).
    WrittenLogState written;
    // Caches: one unformatted record being written, and a double-precision
    // record of the data base read as single values.
    std::vector<std::byte> record_bytes;
    std::vector<double> double_record;
};

namespace detail {
extern ResultDataState result_data_object;
}
inline ResultDataState& result_data() { return detail::result_data_object; }

inline ResultFileControl& result_files() { return result_data().files; }
inline TableHelpers& table_helpers() { return result_data().tables; }
inline KiftoolState& kiftool_state() { return result_data().toolkit; }
inline HierarchyState& hierarchy_state() { return result_data().hierarchy; }
inline KiftypState& kiftyp_state() { return result_data().data_types; }

namespace seqif {
inline SeqIoState& seq_io_state() { return result_data().seq_io; }
// The readers forget what they read ahead and which byte order they found
// (a unit declared anew); the rest of the state stays.
inline void reset_seq_io() { seq_io_state() = SeqIoState{}; }
}  // namespace seqif

}  // namespace brx
