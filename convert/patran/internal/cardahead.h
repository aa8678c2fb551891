// Reading the cards of a neutral file ahead: a thread of its own reads the
// file in blocks through a descriptor of its own and cuts each block into
// lines, a few blocks ahead of the reader, which takes the lines in their
// order and does everything else (fields, records, messages).
//
// What holds:
//  - the cards handed out are the lines recio::read_line(unit, line, MOST)
//    would give, in the same order: LF ends a line, one CR before it is
//    dropped, and what is left is a card when it has at most MOST
//    characters;
//  - no card is handed out that the unit would refuse or could not take
//    whole: not a line longer than that, not a last line without its LF,
//    nothing from a read error on. From there the unit reads on by itself
//    from the point after the last card handed out, and so meets and
//    reports the long line, the last line or the error as ever (with the
//    line number it would have given);
//  - the reading ahead holds the unit's position (recio::hold_position): for
//    every other use the unit stands after the last card handed out, as if
//    it had read the cards itself. Such a use ends the reading ahead for
//    good: the reader reads on through the unit;
//  - the thread touches nothing but its own blocks and descriptor; at most
//    kBlocks blocks of kBlockBytes bytes are held, so the memory does not
//    grow with the file;
//  - the thread is stopped and joined when the object goes, and the unit is
//    put at the point after the last card handed out.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/recio.h"

namespace brx::patran {

class CardAhead {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 18;  // 256 KiB
    static constexpr std::size_t kBlocks = 4;
    // A file with fewer bytes than this left is read by the unit alone: the
    // thread would cost more than it saves.
    static constexpr std::int64_t kFrom = std::int64_t{1} << 20;

    // Reading ahead the lines of UNIT, of at most MOST characters, from
    // where it stands; null when the unit is no formatted file of
    // positions, fewer than MIN_BYTES are left, or no thread can be had.
    [[nodiscard]] static std::unique_ptr<CardAhead> start(int unit, std::size_t most, std::int64_t min_bytes = kFrom);

    CardAhead(int unit, int fd, const recio::ReadPoint& at, std::size_t most);
    ~CardAhead();
    CardAhead(const CardAhead&) = delete;
    CardAhead& operator=(const CardAhead&) = delete;

    // The next card into CARD; false when no more come from here (the unit
    // reads on by itself from the point after the last card handed out).
    [[nodiscard]] bool next(std::string& card) {
        if (block_ != nullptr && line_ < block_->lines.size() && !released_) {
            hand_out(card);
            return true;
        }
        return next_from_block(card);
    }

private:
    struct Line {
        std::uint32_t begin = 0;   // the line's first byte in the block
        std::uint32_t length = 0;  // without its CR and LF
        std::uint32_t next = 0;    // the byte after its LF
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::vector<Line> lines;
        std::int64_t offset = 0;  // the file offset of bytes[0]
        bool last = false;        // no block follows
    };

    void run(const std::stop_token& stop);
    void fill(Block& b);
    void hand_out(std::string& card) {
        const Line& l = block_->lines[line_++];
        card.assign(block_->bytes.get() + l.begin, l.length);
        at_.offset = block_->offset + static_cast<std::int64_t>(l.next);
        ++at_.line_no;
    }
    [[nodiscard]] bool next_from_block(std::string& card);
    // No more cards from here: the hold ended, the unit at at_.
    void finish();

    const int unit_;
    const int fd_;
    const std::size_t most_;

    // The thread's side.
    std::int64_t read_at_ = 0;
    std::array<Block, kBlocks> blocks_;

    // The hand-off, once a block.
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::size_t filled_ = 0;  // blocks filled (block k lives at k % kBlocks)
    std::size_t freed_ = 0;   // blocks the reader gave back

    // The reader's side.
    recio::ReadPoint at_;
    bool released_ = true;  // set by recio when the hold ends
    bool done_ = false;
    std::size_t taken_ = 0;  // blocks taken
    const Block* block_ = nullptr;
    std::size_t line_ = 0;

    std::jthread thread_;  // last: started when the rest is set up, stopped first
};

}  // namespace brx::patran
