// Reading a formatted interface file ahead: a thread of its own reads the
// file in blocks through a descriptor of its own, cuts each block into lines
// and splits every line into its name and number fields at the file's width,
// a few blocks ahead of the sequential reader, which takes the lines in
// their order and does everything else (puts, messages, the records' rules).
//
// What holds:
//  - the lines handed out are the lines the unit itself would read, in the
//    same order and with the same numbers: LF ends a line, one CR before it
//    is dropped; the split of a line is parse_number_line's at the width the
//    reading ahead was started with, a function of the line and the width
//    alone, so that it makes no difference where it ran;
//  - the thread touches nothing but its own blocks and descriptor: it puts
//    no record, prints no message and reads no state of the program;
//  - at most kBlocks blocks of kBlockBytes bytes and kMaxLines lines each
//    are held: the memory does not grow with the file;
//  - the reading ahead hands out no line that it could not take whole (a
//    block without a line end), none beyond a read error and none after the
//    last line end of the file: from there the unit reads on by itself from
//    the point after the last line handed out, and so meets and reports a
//    last line without its end, the end of the file or the error as ever;
//  - the reading ahead holds the unit's position (recio::hold_position):
//    for every other use the unit stands after the last line handed out,
//    as if it had read the lines itself. A use ends the hold; a unit that
//    still stands there afterwards is held again, one that was moved,
//    written or opened anew is read ahead afresh from where it stands;
//  - the thread is joined when the object goes: a stop is asked first, and a
//    thread waiting for a free block ends at once.
#pragma once

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/recio.h"
#include "resultdata/internal/seqformat.h"

namespace brx::seqif {

// A file with fewer bytes than this left to read is read by the unit alone:
// a thread would cost more than it saves.
inline constexpr std::int64_t kReadAheadFrom = std::int64_t{1} << 20;

class LineAhead {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 18;  // 256 KiB
    static constexpr std::size_t kBlocks = 4;
    static constexpr std::size_t kMaxLines = 8192;  // lines a block at most
    static constexpr std::size_t kPrefetchLines = 8;  // how far ahead the reader asks for lines

    // One line handed out: its text (valid until the next call of next) and
    // its split at width(), with parse_number_line's status.
    struct Line {
        std::string_view text;
        int status = 0;
        const NumberLine* fields = nullptr;
    };

    // Reading ahead from AT, the read point of UNIT, at WIDTH; null when the
    // unit is no file of positions or fewer than MIN_BYTES are left to read.
    [[nodiscard]] static std::unique_ptr<LineAhead> start(int unit, const recio::ReadPoint& at, int width,
                                                          std::int64_t min_bytes);

    LineAhead(int unit, int fd, const recio::ReadPoint& at, int width);
    ~LineAhead();
    LineAhead(const LineAhead&) = delete;
    LineAhead& operator=(const LineAhead&) = delete;

    int unit() const noexcept { return unit_; }
    int width() const noexcept { return width_; }
    // The point after the last line handed out.
    const recio::ReadPoint& point() const noexcept { return at_; }
    // Whether the unit's position is held: nobody used the unit since.
    bool held() const noexcept { return !released_; }
    // Hold the unit's position again after a use that left it at point();
    // false when it stands elsewhere (moved, written or opened anew).
    [[nodiscard]] bool hold_again();
    // The next line; false when no more lines come from here (the unit reads
    // on from point()).
    [[nodiscard]] bool next(Line& out) {
        if (holding_ && line_ < count_) {
            hand_out(out);
            return true;
        }
        return next_from_block(out);
    }
    // Line K after the last one handed out (0: the next) when the block in
    // hand holds it, without handing it out; false when it is not there
    // yet (in a block still to be taken, or none): next() gets it then.
    [[nodiscard]] bool peek(std::size_t k, Line& out) const noexcept {
        if (!holding_ || k >= count_ - std::min(line_, count_)) return false;
        if (line_ + k + kPrefetchLines < count_) __builtin_prefetch(&lines_[line_ + k + kPrefetchLines]);
        const Entry& e = lines_[line_ + k];
        out.text = std::string_view(bytes_ + e.begin, e.length);
        out.status = e.status;
        out.fields = &e.fields;
        return true;
    }
    // The next N lines handed out at once, as N calls of next() would hand
    // them out; peek(N - 1) must have found the last of them.
    void skip(std::size_t n) noexcept {
        if (n == 0) return;
        line_ += n;
        at_.offset = offset_ + static_cast<std::int64_t>(lines_[line_ - 1].next);
        at_.line_no += static_cast<std::int64_t>(n);
    }
    // End the hold: the unit at point().
    void release();

private:
    // One cache line a line: the reader, on another core, takes one line
    // of memory from the thread for each line of the file.
    struct alignas(64) Entry {
        std::uint32_t begin = 0;   // the line's first byte in the block
        std::uint32_t length = 0;  // its length without the line end
        std::uint32_t next = 0;    // the byte after its line end
        int status = 0;
        NumberLine fields;
    };
    // The room for a block's lines, taken without touching it: its pages
    // come as the thread first writes them, on the thread's core.
    struct FreeEntries {
        void operator()(Entry* p) const noexcept { ::operator delete(p, std::align_val_t{alignof(Entry)}); }
    };
    using EntryArray = std::unique_ptr<Entry, FreeEntries>;

    // A block's header on a cache line of its own: the thread writes it once
    // a block (before the block counts as filled), the reader reads it once
    // a block (when it takes the block).
    struct alignas(64) Block {
        std::unique_ptr<char[]> bytes;
        EntryArray lines;                // room for kMaxLines, each made as it is cut
        std::size_t count = 0;           // lines cut
        std::int64_t offset = 0;         // the file offset of bytes[0]
        bool last = false;               // no block follows this one
    };

    void run(const std::stop_token& stop);
    // Fill block K's bytes from the carried part on; false at a read error.
    bool fill(Block& b, std::size_t& have, bool& at_end);
    // The reader takes the block current_ (filled): its header into its own fields.
    void take_block();
    // The next line of a block in hand (line_ < count_).
    void hand_out(Line& out) {
        // The thread wrote the entries on its own core: asked for a few
        // lines ahead, each has come over by the time it is taken.
        if (line_ + kPrefetchLines < count_) __builtin_prefetch(&lines_[line_ + kPrefetchLines]);
        const Entry& e = lines_[line_++];
        out.text = std::string_view(bytes_ + e.begin, e.length);
        out.status = e.status;
        out.fields = &e.fields;
        at_.offset = offset_ + static_cast<std::int64_t>(e.next);
        ++at_.line_no;
    }
    // next() past the end of the block in hand: the next block waited for.
    [[nodiscard]] bool next_from_block(Line& out);

    // The two sides run on two cores: what one of them writes for each line
    // lies on no cache line that the other reads or writes for each line, or
    // every line of the file would move a cache line from core to core and
    // back (both sides were a third slower for it, as the layout of the
    // object in the heap fell). Set before the thread starts, then only read:
    alignas(64) const int unit_;
    const int fd_;
    const int width_;

    // The thread's side only.
    alignas(64) std::int64_t read_at_ = 0;  // the next byte to read
    std::vector<char> carry_;               // a line begun in the block before

    std::array<Block, kBlocks> blocks_;

    // The hand-off, once a block.
    alignas(64) std::mutex mutex_;
    std::condition_variable_any changed_;
    std::size_t filled_ = 0;  // blocks filled (block k lives at k % kBlocks), under mutex_
    std::size_t freed_ = 0;   // blocks the reader has given back, under mutex_

    // The reader's side only.
    alignas(64) recio::ReadPoint at_;  // (and the unit's hold)
    bool released_ = true;             // set by the hold's end
    bool holding_ = false;             // current_ is filled and in hand
    bool done_ = false;
    std::size_t current_ = 0;       // the block being read
    std::size_t line_ = 0;          // its next line
    const Entry* lines_ = nullptr;  // the lines of the block in hand,
    std::size_t count_ = 0;         // how many,
    const char* bytes_ = nullptr;   // its bytes,
    std::int64_t offset_ = 0;       // their offset in the file,
    bool last_ = false;             // and whether it is the last block

    alignas(64) std::jthread thread_;  // last: started when the rest is set up, joined first
};

// The reading ahead of one file slot: the running one, and the point where
// one ended or was not worth starting (none is started again on the same
// open of the unit before it is moved back before that point).
struct AheadSlot {
    std::unique_ptr<LineAhead> lines;
    recio::ReadPoint given_up{};
    bool has_given_up = false;
};

// The reading ahead of the lines of UNIT at WIDTH for a reading call:
// the one of the slot when the unit stands where it left it and the width
// is its own, else one started afresh; null when the unit reads by itself.
[[nodiscard]] LineAhead* lines_ahead(AheadSlot& s, int unit, int width, std::int64_t min_bytes);
// The slot's reading ahead has no more lines: the unit to its point, and
// none again from there.
void end_lines_ahead(AheadSlot& s);

}  // namespace brx::seqif
