// The package's helpers for the kernel and the drivers: heap blocks of
// 32-bit words known by handles, and byte streams on files that a driver
// opened itself (POSIX open, write, read and poll).
//
// What holds:
//  - a block handle is never an address: every copy checks that the handle
//    names a live block and that the run lies inside it, and copies nothing
//    otherwise;
//  - a stream is opened only on a named file: a new file replaces an old one
//    only after the old one was kept as NAME.bak by one atomic rename;
//    nothing is ever written to a descriptor the package did not open;
//  - a failed write is kept by its stream: later writes do nothing and the
//    close returns it;
//  - a line read keeps the bytes that followed its line feed for the next
//    line; a read waits at most its time limit, so a device that never
//    answers does not hang the program.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "base/files.h"
#include "graphics/driver.h"
#include "graphics/internal/state.h"
#include "platform/recio.h"

namespace brx::graphics {
namespace {

Stream* live_stream(StreamHandle h) {
    GraphicsState& s = graphics_state();
    if (h < 1 || h > static_cast<int>(s.streams.size())) return nullptr;
    Stream& st = s.streams[static_cast<std::size_t>(h - 1)];
    return st.live ? &st : nullptr;
}

StreamHandle keep_stream(int fd) {
    GraphicsState& s = graphics_state();
    for (std::size_t i = 0; i < s.streams.size(); ++i) {
        if (!s.streams[i].live) {
            s.streams[i] = Stream{fd, 0, {}, true};
            return static_cast<StreamHandle>(i + 1);
        }
    }
    s.streams.push_back(Stream{fd, 0, {}, true});
    return static_cast<StreamHandle>(s.streams.size());
}

constexpr std::size_t kMaxPathLength = 4095;

}  // namespace

// --- heap blocks ---

BlockHandle traw_alloc(int words) {
    if (words < 1) return 0;
    return graphics_state().heap.allocate(words);
}

void traw_free(BlockHandle handle) {
    WordHeap& heap = graphics_state().heap;
    if (heap.is_live(handle)) heap.release(handle);
}

int traw_block_size(BlockHandle handle) {
    const WordHeap& heap = graphics_state().heap;
    return heap.is_live(handle) ? heap.size(handle) : 0;
}

int traw_copywords(BlockHandle handle, int offset, std::span<std::int32_t> words, int direction) {
    WordHeap& heap = graphics_state().heap;
    if (!heap.is_live(handle)) return kBlockBadHandle;
    const long long n = static_cast<long long>(words.size());
    if (offset < 1 || static_cast<long long>(offset) - 1 + n > heap.size(handle)) return kBlockOutOfRange;
    std::span<std::int32_t> block = heap.block(handle).subspan(static_cast<std::size_t>(offset - 1), words.size());
    if (direction == kCopyFromBlock) {
        std::copy(block.begin(), block.end(), words.begin());
    } else {
        std::copy(words.begin(), words.end(), block.begin());
    }
    return kBlockDone;
}

// --- streams ---

int traw_open_file(std::string_view prefix, std::string_view name, std::string_view ext, StreamHandle& stream) {
    stream = 0;
    const std::string path = file_name_of(prefix, name, ext);
    if (path.empty() || path.size() > kMaxPathLength) return recio::kFileNameError;
    if (recio::unit_of_file(path) != 0) return recio::kDuplicateFile;
    // A folder of that name is refused, never renamed away as a backup.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return recio::kIsAFolder;
    // An old file of that name is kept as NAME.bak (replacing an older one).
    const int renamed = RENFIL(path, path + ".bak");
    if (renamed == -2) return recio::kFileNameError;
    if (renamed == -1) return recio::status_from_errno(errno, recio::kOpenFailure);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return recio::status_from_errno(errno, recio::kOpenFailure);
    stream = keep_stream(fd);
    return 0;
}

int traw_open_device(std::string_view path, StreamHandle& stream) {
    stream = 0;
    if (path.empty() || path.size() > kMaxPathLength) return recio::kFileNameError;
    const std::string p(path);
    const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return recio::status_from_errno(errno, recio::kOpenFailure);
    stream = keep_stream(fd);
    return 0;
}

int traw_putbytes(StreamHandle stream, std::span<const std::uint8_t> bytes) {
    Stream* st = live_stream(stream);
    if (st == nullptr || st->status != 0) return 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(st->fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            st->status = recio::status_from_errno(errno, recio::kWriteError);
            break;
        }
        if (n == 0) {
            st->status = recio::kWriteError;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<int>(done);
}

int traw_putbytes(StreamHandle stream, std::string_view text) {
    return traw_putbytes(stream, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                                text.size()));
}

int traw_getline(StreamHandle stream, std::string& line, int max, double timeout_seconds) {
    line.clear();
    Stream* st = live_stream(stream);
    if (st == nullptr) return -1;
    bool dropping = false;
    bool got_any = false;
    for (;;) {
        // Take the kept bytes first.
        std::size_t i = 0;
        for (; i < st->pending.size(); ++i) {
            const char c = st->pending[i];
            got_any = true;
            if (c == '\n') {
                st->pending.erase(st->pending.begin(), st->pending.begin() + static_cast<std::ptrdiff_t>(i + 1));
                return static_cast<int>(line.size());
            }
            if (!dropping && static_cast<int>(line.size()) < max) {
                line += c;
            } else {
                dropping = true;
            }
        }
        st->pending.clear();
        pollfd p{st->fd, POLLIN, 0};
        const int wait_ms = timeout_seconds < 0 ? -1 : static_cast<int>(timeout_seconds * 1000.0);
        const int ready = ::poll(&p, 1, wait_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return got_any ? static_cast<int>(line.size()) : -1;
        char buf[80];
        const ssize_t n = ::read(st->fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            st->status = recio::status_from_errno(errno, recio::kReadError);
            return got_any ? static_cast<int>(line.size()) : -1;
        }
        if (n == 0) return got_any ? static_cast<int>(line.size()) : -1;
        st->pending.assign(buf, buf + n);
    }
}

int traw_stream_status(StreamHandle stream) {
    const Stream* st = live_stream(stream);
    return st == nullptr ? 0 : st->status;
}

int traw_close(StreamHandle stream) {
    Stream* st = live_stream(stream);
    if (st == nullptr) return 0;
    int status = st->status;
    if (::close(st->fd) != 0 && status == 0) status = recio::status_from_errno(errno, recio::kCloseError);
    *st = Stream{};
    return status;
}

}  // namespace brx::graphics
