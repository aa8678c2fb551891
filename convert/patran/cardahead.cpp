// The reading ahead of neutral-file cards (cardahead.h): the thread fills
// blocks from the file, each block starting at a line's first byte and
// holding the lines it cut whole; the reader takes the blocks in turn.
#include "convert/patran/internal/cardahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace brx::patran {

std::unique_ptr<CardAhead> CardAhead::start(int unit, std::size_t most, std::int64_t min_bytes) {
    recio::ReadPoint at;
    if (recio::read_point(unit, at) != 0) return nullptr;
    const int fd = recio::duplicate_descriptor(unit);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size - at.offset < min_bytes) {
        ::close(fd);
        return nullptr;
    }
    // Reading ahead is a help, not a need: where the system gives no thread
    // or no blocks, the unit reads by itself.
    std::unique_ptr<CardAhead> ahead;
    try {
        ahead = std::make_unique<CardAhead>(unit, fd, at, most);
    } catch (const std::system_error&) {
        ::close(fd);
        return nullptr;
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return nullptr;
    }
    if (recio::hold_position(unit, &ahead->at_, &ahead->released_) != 0) return nullptr;
    return ahead;
}

CardAhead::CardAhead(int unit, int fd, const recio::ReadPoint& at, std::size_t most)
    : unit_(unit), fd_(fd), most_(most), read_at_(at.offset), at_(at) {
    for (Block& b : blocks_) {
        b.bytes = std::make_unique_for_overwrite<char[]>(kBlockBytes);
        b.lines.reserve(kBlockBytes / 64);
    }
    thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

CardAhead::~CardAhead() {
    if (!released_) recio::release_position(unit_);
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    ::close(fd_);
}

void CardAhead::run(const std::stop_token& stop) {
    for (;;) {
        Block* b = nullptr;
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [&] { return filled_ - freed_ < kBlocks; })) return;
            b = &blocks_[filled_ % kBlocks];
        }
        fill(*b);
        {
            std::lock_guard lock(mutex_);
            ++filled_;
        }
        changed_.notify_all();
        if (b->last) return;
    }
}

// The block from read_at_ on: as many bytes as it holds or the file has,
// cut into its whole lines. A block ends as the last when the file ends
// within it, a read fails, or a line is longer than a card may be (or has
// no LF within the block); its lines up to there are good, and the unit
// reads the rest itself.
void CardAhead::fill(Block& b) {
    b.lines.clear();
    b.offset = read_at_;
    b.last = false;
    std::size_t have = 0;
    bool end = false;
    while (have < kBlockBytes) {
        const ssize_t r = ::pread(fd_, b.bytes.get() + have, kBlockBytes - have, read_at_ + static_cast<std::int64_t>(have));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            end = true;  // the end of the file, or an error the unit will meet
            break;
        }
        have += static_cast<std::size_t>(r);
    }
    const char* const bytes = b.bytes.get();
    std::size_t p = 0;
    while (p < have) {
        const void* nl = std::memchr(bytes + p, '\n', have - p);
        if (nl == nullptr) break;
        const auto k = static_cast<std::size_t>(static_cast<const char*>(nl) - (bytes + p));
        std::size_t length = k;
        if (length > 0 && bytes[p + length - 1] == '\r') --length;
        if (length > most_) {  // refused by the unit, which says so
            end = true;
            break;
        }
        b.lines.push_back(
            {static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(p + k + 1)});
        p += k + 1;
    }
    // A block without a whole line holds a line longer than a card.
    if (b.lines.empty()) end = true;
    read_at_ += static_cast<std::int64_t>(p);
    b.last = end;
}

bool CardAhead::next_from_block(std::string& card) {
    while (!done_) {
        if (released_) {
            finish();
            break;
        }
        if (block_ != nullptr) {
            if (line_ < block_->lines.size()) {
                hand_out(card);
                return true;
            }
            const bool last = block_->last;
            block_ = nullptr;
            {
                std::lock_guard lock(mutex_);
                ++freed_;
            }
            changed_.notify_all();
            if (last) {
                finish();
                break;
            }
        }
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return filled_ > taken_; });
        }
        block_ = &blocks_[taken_ % kBlocks];
        ++taken_;
        line_ = 0;
    }
    return false;
}

void CardAhead::finish() {
    done_ = true;
    block_ = nullptr;
    if (!released_) recio::release_position(unit_);
}

}  // namespace brx::patran
