// The rows of a big NBLOCK or EBLOCK read from the file of a unit in
// chunks, each cut into pieces that a worker thread and the caller's
// thread parse, while the caller stores the rows in order.
//
// What holds:
//  - only plain rows are handed out: a line ended by LF (one CR before it
//    dropped, as the unit drops it) that holds no other CR, is text, holds
//    no comma, begins (after its blanks) with a digit, a sign or a point,
//    is read whole by read_fixed, and does not give -1 first; and blank
//    lines, which are counted and passed over. The first line of any other
//    kind ends the rows: the caller moves the unit there (leave) and reads
//    that line itself, so that every terminator, bad row and message is
//    the line reader's own;
//  - the parse of a piece is a function of its bytes and the format alone
//    (read_fixed and what it calls keep no state), so it makes no
//    difference which thread ran it, or whether both did;
//  - the worker touches only the pieces it takes and their results, and
//    the chunk it reads ahead (through a descriptor of its own of the
//    unit's file): it puts nothing, prints nothing and reads no state of
//    the program; what a piece is, who took it and whether it is done, and
//    whether a chunk is read, is kept under one mutex (a lock or two a
//    piece of 64 KiB); the room of a chunk is used again only when no piece
//    of it is on the worker and no read into it;
//  - the caller never waits for the worker: a piece the worker has not
//    finished when the caller comes to it is parsed by the caller;
//  - the memory does not grow with the file: two chunks of at most
//    Sizes::most bytes and their rows;
//  - the worker is started on the first chunk worth it, only when the
//    process may run on two cores or more, and joined when the object
//    goes (a stop is asked first; a piece in hand is finished).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert/ansys/layout.h"
#include "platform/recio.h"

namespace brx::ansys {

// Whether LINE holds only text bytes (the control bytes other than tab,
// form feed, CR and Ctrl-Z, and DEL, are none).
[[nodiscard]] bool is_text(std::string_view line);
// Where the first byte of LINE that is not blank stands (its size when none).
[[nodiscard]] std::size_t first_nonblank(std::string_view line);

// Chunk sizes of RowsAhead: the first chunk after each entry, doubled up
// to MOST; a chunk of THREADED_FROM bytes or more is parsed on two threads
// (kAuto: when two cores or more may run the process), in pieces of
// about PIECE bytes.
struct RowsAheadSizes {
    enum class Threads { kAuto, kNever, kAlways };
    std::size_t first = std::size_t{64} << 10;
    std::size_t most = std::size_t{256} << 10;
    std::size_t threaded_from = std::size_t{128} << 10;
    Threads threads = Threads::kAuto;
    std::size_t piece = std::size_t{64} << 10;  // the bytes of a piece (it ends at the next LF)
};

class RowsAhead {
public:
    using Sizes = RowsAheadSizes;
    using Threads = RowsAheadSizes::Threads;

    // One line handed out: a row (its text, its whole numbers and reals in
    // the format's counts) or a blank line (ints null).
    struct Row {
        std::string_view text;
        const int* ints = nullptr;
        const double* reals = nullptr;
    };

    explicit RowsAhead(const Sizes& sizes);
    ~RowsAhead();
    RowsAhead(const RowsAhead&) = delete;
    RowsAhead& operator=(const RowsAhead&) = delete;

    // Whether reading ahead pays here: a worker may be had (kAuto on one
    // core reads every line on the line road), or the sizes ask for this
    // thread alone (kNever, tests).
    [[nodiscard]] bool worth() const noexcept { return may_thread_ || sizes_.threads == Threads::kNever; }
    // Rows of UNIT from where it stands on, read by FORMAT (which must
    // outlive the rows); false when the unit is no formatted file of
    // positions.
    [[nodiscard]] bool enter(int unit, const LineFormat& format);
    // The next line; false when there is none here (the next line is no
    // plain row, the file ends, a read failed): leave, and read on at the unit.
    [[nodiscard]] bool next(Row& out);
    // The unit moved to the start of the line after the last one handed
    // out. The text of that line (valid until the next enter), empty with
    // TOOK false when none was handed out since enter.
    std::string_view leave(bool& took);

private:
    struct Entry {
        std::uint32_t begin = 0;  // the line's first byte in the chunk
        std::uint32_t length = 0;  // its length without its end
        std::uint32_t next = 0;  // the byte after its LF
        std::int32_t row = -1;  // its row in the piece, -1 for a blank line
    };
    struct Piece {
        std::vector<Entry> entries;
        std::vector<int> ints;      // the rows' whole numbers, the format's count a row
        std::vector<double> reals;  // their reals
        std::size_t rows = 0;
        bool whole = true;  // every line of the piece is a plain row or blank
    };
    // A chunk: its bytes up to its last LF, cut at line ends into pieces
    // of about Sizes::piece that either thread parses, in order, as it
    // comes to them: the worker takes the next piece not yet taken, and
    // the caller, when it comes to a piece the worker has not parsed,
    // parses it itself (it never waits for the worker, which may be
    // waiting for a core).
    struct Chunk {
        std::vector<char> bytes;
        std::size_t size = 0;       // bytes up to and with the last LF
        std::int64_t offset = 0;    // the file offset of bytes[0]
        bool last = false;          // no chunk follows (the file ends, a read failed)
        std::size_t want = 0;       // the bytes asked of the read
        // Under mutex_: the read of the chunk's bytes, asked of the worker
        // (the caller takes it over when it comes to the chunk first).
        enum class Fill : std::uint8_t { kRead, kAsked, kReading };
        Fill fill = Fill::kRead;
        std::vector<Piece> pieces;  // room for count of them, kept
        std::vector<std::size_t> cuts;  // piece k: bytes cuts[k] to cuts[k + 1]
        std::size_t count = 0;      // pieces
        // Under mutex_:
        std::size_t taken = 0;      // pieces taken to be parsed (they are taken in order)
        std::size_t open = 0;       // pieces that may still be taken (count, or fewer once given up)
        std::vector<char> done;     // piece k parsed
    };

    // A piece's lines parsed by FORMAT (pure: bytes and format in, rows out).
    static void parse_piece(const char* bytes, std::size_t begin, std::size_t end, const LineFormat& format,
                            FixedRow& scratch, Piece& out);
    // The next chunk asked for in C: read by the worker ahead while this
    // thread takes the rows of the chunk in hand (here when there is no
    // worker), and offered to the worker once read.
    void prepare(Chunk& c);
    // C's bytes read from C.offset (C.want at first, more for a line longer
    // than that) and cut into pieces; the size of the next read. Touches C
    // and the file alone: either thread runs it.
    std::size_t read_chunk(Chunk& c) const;
    // C read: the next read placed after it and sized, and its pieces
    // offered to the worker. Under mutex_.
    void publish(Chunk& c, std::size_t next_want);
    // C read, by the worker or here (the read taken over if still asked).
    void make_ready(Chunk& c);
    // Piece K of C parsed: by the worker, or here.
    const Piece& parse_here(Chunk& c, std::size_t k);
    // No more pieces of C taken; those the worker is parsing waited for.
    void close(Chunk& c);
    void worker(const std::stop_token& stop);

    Sizes sizes_;
    bool may_thread_ = false;
    int unit_ = 0;
    int fd_ = -1;  // the unit's file, a descriptor of its own (both threads read it)
    const LineFormat* format_ = nullptr;
    recio::ReadPoint start_{};       // where enter found the unit
    std::int64_t taken_lines_ = 0;   // lines handed out since
    std::int64_t next_offset_ = 0;   // the byte after the last line handed out
    std::int64_t read_offset_ = 0;   // the next byte to read
    std::size_t chunk_bytes_ = 0;    // the size of the next read
    bool active_ = false;
    Chunk chunks_[2];
    std::size_t current_ = 0;  // chunk in hand
    bool more_ = false;        // the other chunk holds the bytes after it
    std::size_t piece_ = 0;    // its piece in hand
    const Piece* piece_in_hand_ = nullptr;  // its rows, once parsed
    Piece again_;  // a piece the worker had in hand, parsed here again
    std::size_t at_ = 0;       // its next entry
    FixedRow scratch_;
    std::string_view last_text_;  // the line handed out last
    std::string kept_;            // it, once its chunk's room is used again

    // The hand-off, under mutex_: the chunks the worker may take pieces of,
    // the one in hand first.
    std::mutex mutex_;
    std::condition_variable_any changed_;
    Chunk* offered_[2] = {nullptr, nullptr};
    FixedRow worker_scratch_;  // the worker's only
    std::jthread thread_;      // last: joined first
};

}  // namespace brx::ansys
