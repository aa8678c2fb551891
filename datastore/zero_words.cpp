// ZeroWords: anonymous private mappings. Fresh pages read as zeros until
// written; growing moves the mapping with mremap (contents kept, the new
// tail zero); clear() hands the pages back with MADV_DONTNEED, after which
// they read as zeros again. prepare() hands ranges to a thread that asks
// for them with MADV_POPULATE_WRITE, which makes missing pages present (as
// zeros) and leaves present ones as they are.
#include "datastore/internal/zero_words.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/shell.h"

namespace brx {
namespace {

std::size_t page_bytes() {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t whole_pages(std::size_t bytes) {
    const std::size_t page = page_bytes();
    return (bytes + page - 1) / page * page;
}

}  // namespace

// One thread a storage: it makes the pages of [done, want) present, a piece
// at a time, and waits for more. The owner moves WANT on; the thread's
// requests never reach beyond the mapping it was started for.
class ZeroWords::Warmer {
public:
    Warmer(char* base, std::size_t bytes) : base_(base), bytes_(bytes), thread_(start_helper_thread([this](std::stop_token st) { run(st); })) {}
    Warmer(const Warmer&) = delete;
    Warmer& operator=(const Warmer&) = delete;
    // The stop is asked for under the lock: the thread looks at it under
    // the lock before it waits, so it either sees it there or is waiting
    // when the notice comes (asked for outside, it could come between the
    // look and the wait, and the thread would wait for ever).
    ~Warmer() {
        {
            const std::lock_guard<std::mutex> lock(m_);
            thread_.request_stop();
        }
        cv_.notify_all();
    }  // the thread is joined here

    // The thread is woken only when the range reaches beyond what it has
    // made present already: it works in pieces of two megabytes, and the
    // buffer pool moves the range on by one buffer at a time, so most
    // moves fall inside the piece done last (a wake-up costs a system
    // call and a switch of threads each).
    void want(std::size_t from, std::size_t to) {
        {
            const std::lock_guard<std::mutex> lock(m_);
            to = std::min(to, bytes_);
            done_ = std::max(done_, from);
            if (to <= want_) return;
            want_ = to;
            if (done_ >= want_) return;
        }
        cv_.notify_one();
    }

private:
    static constexpr std::size_t kPiece = std::size_t{2} << 20;

    void run(const std::stop_token& st) {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return st.stop_requested() || done_ < want_; });
            if (st.stop_requested()) return;
            const std::size_t from = done_ / kPiece * kPiece;
            const std::size_t to = std::min({from + kPiece, bytes_});
            done_ = to;
            lock.unlock();
            bool ok = true;
#ifdef MADV_POPULATE_WRITE
            ok = madvise(base_ + from, to - from, MADV_POPULATE_WRITE) == 0;
#else
            ok = false;
#endif
            lock.lock();
            if (!ok) want_ = 0;  // the system cannot do it: nothing more is asked
        }
    }

    char* const base_;
    const std::size_t bytes_;
    std::mutex m_;
    std::condition_variable cv_;
    std::size_t done_ = 0;  // bytes below are present or not wanted
    std::size_t want_ = 0;  // bytes below are wanted present
    std::jthread thread_;   // last: started when the rest is set up, joined first
};

ZeroWords::ZeroWords() = default;
ZeroWords::ZeroWords(ZeroWords&& other) noexcept { swap(other); }
ZeroWords& ZeroWords::operator=(ZeroWords&& other) noexcept {
    ZeroWords gone(std::move(other));
    swap(gone);
    return *this;
}
ZeroWords::~ZeroWords() { release(); }

void ZeroWords::stop_warmer() { warmer_.reset(); }

void ZeroWords::prepare(std::size_t first, std::size_t n) {
    if (words_ == nullptr || first >= size_ || n == 0) return;
    if (!warmer_) {
        if (no_warmer_) return;
        // A help, not a need: where the system gives no thread (a low
        // address-space limit leaves no room for its stack), the pages come
        // as they are first written.
        try {
            warmer_ = std::make_unique<Warmer>(reinterpret_cast<char*>(words_), bytes_);
        } catch (const std::system_error&) {
            no_warmer_ = true;
            return;
        } catch (const std::bad_alloc&) {
            no_warmer_ = true;
            return;
        }
    }
    const std::size_t end = std::min(size_, first + n);
    warmer_->want(first * sizeof(Word), end * sizeof(Word));
}

bool ZeroWords::resize(std::size_t n) {
    stop_warmer();
    if (n == 0) {
        release();
        return true;
    }
    if (n > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(Word)) {
        release();
        return false;
    }
    const std::size_t want = whole_pages(n * sizeof(Word));
    void* p = nullptr;
    if (words_ == nullptr) {
        p = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
#ifdef MADV_HUGEPAGE
        if (p != MAP_FAILED && large_pages_) (void)madvise(p, want, MADV_HUGEPAGE);  // a hint only
#endif
    } else if (want != bytes_) {
        p = mremap(words_, bytes_, want, MREMAP_MAYMOVE);
    } else {
        p = words_;
    }
    if (p == MAP_FAILED) {
        release();
        return false;
    }
    words_ = static_cast<Word*>(p);
    bytes_ = want;
    // Words of the last page beyond the old length may hold old values when
    // the storage shrank before; a grown region must read 0.
    if (n > size_) {
        const std::size_t kept_bytes = whole_pages(size_ * sizeof(Word));
        for (std::size_t i = size_; i < n && i * sizeof(Word) < kept_bytes; ++i) words_[i] = 0;
    }
    size_ = n;
    return true;
}

void ZeroWords::clear() {
    stop_warmer();
    if (words_ == nullptr) return;
    if (madvise(words_, bytes_, MADV_DONTNEED) != 0) {
        for (std::size_t i = 0; i < size_; ++i) words_[i] = 0;
    }
}

std::pair<std::size_t, std::size_t> ZeroWords::zero_pages(std::size_t first, std::size_t n) {
    if (words_ == nullptr || first >= size_) return {0, 0};
    n = std::min(n, size_ - first);
    const std::size_t page = page_bytes();
    const std::size_t from = (first * sizeof(Word) + page - 1) / page * page;
    const std::size_t to = (first + n) * sizeof(Word) / page * page;
    if (from >= to) return {0, 0};
    // (A page the warmer makes present meanwhile reads 0 as well.)
    if (madvise(reinterpret_cast<char*>(words_) + from, to - from, MADV_DONTNEED) != 0) return {0, 0};
    return {from / sizeof(Word), to / sizeof(Word)};
}

void ZeroWords::release() {
    stop_warmer();
    if (words_ != nullptr) munmap(words_, bytes_);
    words_ = nullptr;
    size_ = 0;
    bytes_ = 0;
}

void ZeroWords::swap(ZeroWords& other) noexcept {
    std::swap(words_, other.words_);
    std::swap(size_, other.size_);
    std::swap(bytes_, other.bytes_);
    std::swap(large_pages_, other.large_pages_);
    std::swap(warmer_, other.warmer_);
    std::swap(no_warmer_, other.no_warmer_);
}

}  // namespace brx
