// ZeroWords: anonymous private mappings. Fresh pages read as zeros until
// written; growing moves the mapping with mremap (contents kept, the new
// tail zero); clear() hands the pages back with MADV_DONTNEED, after which
// they read as zeros again.
#include "datastore/internal/zero_words.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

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

bool ZeroWords::resize(std::size_t n) {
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
    if (words_ == nullptr) return;
    if (madvise(words_, bytes_, MADV_DONTNEED) != 0) {
        for (std::size_t i = 0; i < size_; ++i) words_[i] = 0;
    }
}

void ZeroWords::prefer_large_pages() {
    if (words_ != nullptr) static_cast<void>(madvise(words_, bytes_, MADV_HUGEPAGE));
}

void ZeroWords::release() {
    if (words_ != nullptr) munmap(words_, bytes_);
    words_ = nullptr;
    size_ = 0;
    bytes_ = 0;
}

void ZeroWords::swap(ZeroWords& other) noexcept {
    std::swap(words_, other.words_);
    std::swap(size_, other.size_);
    std::swap(bytes_, other.bytes_);
}

}  // namespace brx
