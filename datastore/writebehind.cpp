// The writer thread of the scratch files' writes (writebehind.h): a queue
// of copies in hand-over order, written from its front. The front stays in
// the queue while it is written (a std::deque keeps its elements in place
// as more are added behind), and leaves it only once written; a failed
// one stays there with those behind it, and the thread stops until a
// caller has made them again.
#include "datastore/internal/writebehind.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/shell.h"

namespace brx {
namespace {

constexpr std::size_t kDepth = 8;

struct Job {
    int fd = -1;
    std::int64_t pos = 0;
    std::vector<std::byte> bytes;
};

// 0 or the error number of the write of BYTES at POS of FD.
int write_whole(int fd, std::int64_t pos, std::span<const std::byte> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t r = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(pos + static_cast<std::int64_t>(done)));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (r == 0) return EIO;
        done += static_cast<std::size_t>(r);
    }
    return 0;
}

int write_whole(const Job& j) { return write_whole(j.fd, j.pos, j.bytes); }

class Writer {
public:
    int put(int fd, std::int64_t pos, std::span<const std::byte> bytes) {
        std::unique_lock lock(m_);
        for (;;) {
            if (const int err = make_kept(); err != 0) return err;
            if (queue_.size() < kDepth) break;
            changed_.wait(lock, [&] { return queue_.size() < kDepth || stuck_; });
        }
        if (!thread_.joinable()) start();
        // No thread to be had: the write is made here and now.
        if (!thread_.joinable()) return write_whole(fd, pos, bytes);
        Job j;
        j.fd = fd;
        j.pos = pos;
        if (!spare_.empty()) {
            j.bytes = std::move(spare_.back());
            spare_.pop_back();
        }
        j.bytes.assign(bytes.begin(), bytes.end());
        queue_.push_back(std::move(j));
        changed_.notify_all();
        return 0;
    }

    int settle() {
        std::unique_lock lock(m_);
        changed_.wait(lock, [&] { return (queue_.empty() && !busy_) || stuck_; });
        return make_kept();
    }

    std::size_t lay(int fd, std::int64_t pos, std::byte* p, std::size_t n, std::size_t done) {
        const std::lock_guard lock(m_);
        if (!stuck_) return done;
        const std::int64_t end = pos + static_cast<std::int64_t>(n);
        for (const Job& j : queue_) {
            const std::int64_t jend = j.pos + static_cast<std::int64_t>(j.bytes.size());
            if (j.fd != fd || jend <= pos || j.pos >= end) continue;
            const std::int64_t from = std::max(pos, j.pos), to = std::min(end, jend);
            const auto at = static_cast<std::size_t>(from - pos);
            if (at > done) std::memset(p + done, 0, at - done);
            std::memcpy(p + at, j.bytes.data() + (from - j.pos), static_cast<std::size_t>(to - from));
            done = std::max(done, static_cast<std::size_t>(to - pos));
        }
        return done;
    }

    void drop(int fd, bool last) {
        std::unique_lock lock(m_);
        changed_.wait(lock, [&] { return !busy_; });
        std::erase_if(queue_, [fd](const Job& j) { return j.fd == fd; });
        if (queue_.empty()) stuck_ = false;
        if (!last || !thread_.joinable()) {
            changed_.notify_all();
            return;
        }
        // No scratch file is left to write: the thread goes (a new one comes
        // with the next write), so that none outlives the files it serves.
        thread_.request_stop();
        lock.unlock();
        changed_.notify_all();
        thread_.join();
        thread_ = std::jthread();
    }

    // Asked under the lock, so that the thread either sees it or is waiting
    // when the notice comes; the write in hand is finished first.
    ~Writer() {
        {
            const std::lock_guard lock(m_);
            thread_.request_stop();
        }
        changed_.notify_all();
    }

private:
    void start() {
        try {
            thread_ = start_helper_thread([this](const std::stop_token& stop) { run(stop); });
        } catch (const std::system_error&) {
        }
    }

    // The kept writes made here, in order (the thread stands still while
    // stuck_): 0 once all are made, else the error of the first that failed
    // again, which stays kept with those after it.
    int make_kept() {
        if (!stuck_) return 0;
        while (!queue_.empty()) {
            if (const int err = write_whole(queue_.front()); err != 0) return err;
            spare_.push_back(std::move(queue_.front().bytes));
            queue_.pop_front();
        }
        stuck_ = false;
        changed_.notify_all();
        return 0;
    }

    void run(const std::stop_token& stop) {
        std::unique_lock lock(m_);
        for (;;) {
            if (!changed_.wait(lock, stop, [&] { return !queue_.empty() && !stuck_; })) return;
            busy_ = true;
            const Job& j = queue_.front();
            lock.unlock();
            const int err = write_whole(j);
            lock.lock();
            busy_ = false;
            if (err != 0) {
                stuck_ = true;
            } else {
                spare_.push_back(std::move(queue_.front().bytes));
                queue_.pop_front();
            }
            changed_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable_any changed_;
    std::deque<Job> queue_;                    // front: being written or kept
    std::vector<std::vector<std::byte>> spare_;  // rooms of written jobs, used again
    bool busy_ = false;                        // the thread writes the front
    bool stuck_ = false;                       // the front failed: the thread waits
    std::jthread thread_;                      // last: joined first
};

std::unique_ptr<Writer>& writer_slot() {
    static std::unique_ptr<Writer> w;
    return w;
}

// The parent's writer as a child forked from it finds it: its thread is
// not there, its lock and condition may be held by that thread, and the
// writes waiting are the parent's to make. The child leaves it alone (kept
// reachable, never destroyed: that would join a thread that is not there)
// and makes a writer of its own when it writes.
Writer* parents_writer = nullptr;

// Only the data store's thread asks: made at its first write (write_behind).
Writer& writer() {
    std::unique_ptr<Writer>& w = writer_slot();
    if (!w) {
        static std::once_flag watching;
        std::call_once(watching, [] {
            ::pthread_atfork(nullptr, nullptr, [] { parents_writer = writer_slot().release(); });
        });
        w = std::make_unique<Writer>();
    }
    return *w;
}

}  // namespace

int write_behind(int fd, std::int64_t pos, std::span<const std::byte> bytes) { return writer().put(fd, pos, bytes); }

// Only a write makes the writer: with none yet (no scratch file was
// written, or this is a child forked from the process) nothing waits and
// nothing is kept.
int settle_writes() {
    Writer* w = writer_slot().get();
    return w != nullptr ? w->settle() : 0;
}

std::size_t lay_kept_writes(int fd, std::int64_t pos, std::byte* p, std::size_t n, std::size_t done) {
    Writer* w = writer_slot().get();
    return w != nullptr ? w->lay(fd, pos, p, n, done) : done;
}

void drop_writes(int fd, bool last) {
    if (Writer* w = writer_slot().get()) w->drop(fd, last);
}

}  // namespace brx
