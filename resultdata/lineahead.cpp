// The reading ahead of formatted interface files (lineahead.h): the thread
// that reads, cuts and splits the blocks, and the reader's side that takes
// their lines in order.
//
// The blocks go round: the thread fills block k (at k % kBlocks) once the
// reader has given back block k - kBlocks, and the reader takes block k once
// the thread has filled it. Both counts live under the mutex; a block's
// contents are written by the thread only before its count says filled, and
// read by the reader only until it gives it back.
#include "resultdata/internal/lineahead.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

#include "platform/shell.h"

namespace brx::seqif {

std::unique_ptr<LineAhead> LineAhead::start(int unit, const recio::ReadPoint& at, int width, std::int64_t min_bytes) {
    if (!valid_width(width)) return nullptr;
    const int fd = recio::duplicate_descriptor(unit);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size - at.offset < min_bytes) {
        ::close(fd);
        return nullptr;
    }
    // Reading ahead is a help, not a need: where the system gives no thread
    // or no blocks (a low address-space limit), the unit reads by itself.
    std::unique_ptr<LineAhead> ahead;
    try {
        ahead = std::make_unique<LineAhead>(unit, fd, at, width);
    } catch (const std::system_error&) {
        ::close(fd);
        return nullptr;
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return nullptr;
    }
    if (!ahead->hold_again()) return nullptr;
    return ahead;
}

LineAhead::LineAhead(int unit, int fd, const recio::ReadPoint& at, int width)
    : unit_(unit), fd_(fd), width_(width), read_at_(at.offset), at_(at) {
    carry_.reserve(kBlockBytes);
    for (Block& b : blocks_) {
        b.bytes = std::make_unique_for_overwrite<char[]>(kBlockBytes);
        b.lines.reset(static_cast<Entry*>(::operator new(kMaxLines * sizeof(Entry), std::align_val_t{alignof(Entry)})));
    }
    thread_ = start_helper_thread([this](const std::stop_token& stop) { run(stop); });
}

LineAhead::~LineAhead() {
    release();
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
}

bool LineAhead::hold_again() {
    if (!released_) return true;
    recio::ReadPoint now;
    return recio::read_point(unit_, now) == 0 && now.serial == at_.serial && now.offset == at_.offset &&
           now.line_no == at_.line_no && recio::hold_position(unit_, &at_, &released_) == 0;
}

void LineAhead::release() {
    if (!released_) recio::release_position(unit_);
}

bool LineAhead::fill(Block& b, std::size_t& have, bool& at_end) {
    have = carry_.size();
    if (have > 0) std::memcpy(b.bytes.get(), carry_.data(), have);
    carry_.clear();
    b.offset = read_at_ - static_cast<std::int64_t>(have);
    at_end = false;
    while (have < kBlockBytes) {
        const ssize_t r = ::pread(fd_, b.bytes.get() + have, kBlockBytes - have, read_at_);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) {
            at_end = true;
            break;
        }
        have += static_cast<std::size_t>(r);
        read_at_ += r;
    }
    return true;
}

void LineAhead::run(const std::stop_token& stop) {
    for (std::size_t k = 0;; ++k) {
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [&] { return k - freed_ < kBlocks; })) return;
        }
        Block& b = blocks_[k % kBlocks];
        std::size_t have = 0;
        bool at_end = false;
        const bool read = fill(b, have, at_end);
        // Cut the lines; what follows the last line end is carried to the
        // next block, unless no next block can take it whole. The count
        // stays local until the block is handed over.
        const char* const base = b.bytes.get();
        Entry* const lines = b.lines.get();
        const int width = width_;
        std::size_t n = 0;
        std::size_t pos = 0;
        while (n < kMaxLines && pos < have) {
            const void* nl = std::memchr(base + pos, '\n', have - pos);
            if (nl == nullptr) break;
            const auto end = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
            std::size_t len = end - pos;
            if (len > 0 && base[end - 1] == '\r') --len;
            Entry& e = *std::construct_at(lines + n++);
            e.begin = static_cast<std::uint32_t>(pos);
            e.length = static_cast<std::uint32_t>(len);
            e.next = static_cast<std::uint32_t>(end + 1);
            e.status = parse_number_line(std::string_view(base + pos, len), width, e.fields);
            pos = end + 1;
        }
        b.count = n;
        // The last block: after a read error, at the end of the file, and
        // before a line longer than a block. The unit reads on from there.
        b.last = !read || (at_end && n < kMaxLines) || (pos == 0 && have == kBlockBytes);
        if (!b.last) carry_.assign(base + pos, base + have);
        {
            std::lock_guard lock(mutex_);
            filled_ = k + 1;
        }
        changed_.notify_all();
        if (b.last) return;
    }
}

void LineAhead::take_block() {
    const Block& b = blocks_[current_ % kBlocks];
    lines_ = b.lines.get();
    count_ = b.count;
    bytes_ = b.bytes.get();
    offset_ = b.offset;
    last_ = b.last;
    line_ = 0;
    holding_ = true;
}

bool LineAhead::next_from_block(Line& out) {
    for (;;) {
        if (done_) return false;
        if (!holding_) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return filled_ > current_; });
            }
            take_block();
        }
        if (line_ < count_) {
            hand_out(out);
            return true;
        }
        if (last_) {
            done_ = true;
            return false;
        }
        // This block is read: hand it back for the thread to fill anew.
        {
            std::lock_guard lock(mutex_);
            freed_ = current_ + 1;
        }
        changed_.notify_all();
        ++current_;
        holding_ = false;
    }
}

LineAhead* lines_ahead(AheadSlot& s, int unit, int width, std::int64_t min_bytes) {
    if (s.lines) {
        if (s.lines->unit() == unit && s.lines->width() == width && (s.lines->held() || s.lines->hold_again()))
            return s.lines.get();
        // Moved, written or opened anew since, or another width: start again
        // from where the unit stands.
        s.lines.reset();
    }
    recio::ReadPoint at;
    if (recio::read_point(unit, at) != 0) return nullptr;
    if (s.has_given_up && at.serial == s.given_up.serial && at.offset >= s.given_up.offset) return nullptr;
    s.lines = LineAhead::start(unit, at, width, min_bytes);
    if (!s.lines) {
        s.given_up = at;
        s.has_given_up = true;
    }
    return s.lines.get();
}

void end_lines_ahead(AheadSlot& s) {
    if (!s.lines) return;
    s.given_up = s.lines->point();
    s.has_given_up = true;
    s.lines.reset();  // the unit at its point
}

}  // namespace brx::seqif
