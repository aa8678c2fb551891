// A library that a test loads into the program (LD_PRELOAD) to make
// lasting faults that strace cannot aim: strace counts the calls of each
// thread on its own, so that it cannot aim a fault at a place in a file
// that several threads read, nor at a moment after which a disk is full for
// every thread. Two faults, each armed by its variables:
//  - a bad region: every pread of the file named by BRX_BAD_FILE that
//    reaches a byte at BRX_BAD_FROM or after fails with EIO, in whichever
//    thread it is made and however often it is made again;
//  - a full disk: from the first pwrite to a file whose name (as the
//    system gives it for the descriptor) holds BRX_FULL_AT on, every pwrite
//    of any thread fails with the error number BRX_FULL_ERRNO.
//
// What holds: a call on any other file, or one that ends before the bad
// region, is the C library's own; the bad file is known by its device and
// inode, looked up once; the full disk, once it came, stays.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using PreadCall = ssize_t (*)(int, void*, size_t, off_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);

struct BadRegion {
    bool armed = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t from = 0;
};

// Looked up once, by the first call of any thread.
const BadRegion& region() {
    static const BadRegion r = [] {
        BadRegion b;
        const char* file = std::getenv("BRX_BAD_FILE");
        const char* from = std::getenv("BRX_BAD_FROM");
        struct stat st {};
        if (file == nullptr || from == nullptr || ::stat(file, &st) != 0) return b;
        b.dev = st.st_dev;
        b.ino = st.st_ino;
        b.from = static_cast<off_t>(std::strtoll(from, nullptr, 10));
        b.armed = true;
        return b;
    }();
    return r;
}

bool reaches_bad_region(int fd, size_t count, off_t offset) {
    const BadRegion& r = region();
    if (!r.armed || count == 0 || offset + static_cast<off_t>(count) <= r.from) return false;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_dev == r.dev && st.st_ino == r.ino;
}

// The C library's own call NAME.
template <class Call>
Call next_call(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

ssize_t checked(PreadCall next, int fd, void* buf, size_t count, off_t offset) {
    if (reaches_bad_region(fd, count, offset)) {
        errno = EIO;
        return -1;
    }
    return next(fd, buf, count, offset);
}

struct FullDisk {
    std::string at;  // empty: not armed
    int error = 0;
};

const FullDisk& full_disk() {
    static const FullDisk f = [] {
        const char* at = std::getenv("BRX_FULL_AT");
        const char* error = std::getenv("BRX_FULL_ERRNO");
        if (at == nullptr || *at == '\0' || error == nullptr) return FullDisk{};
        return FullDisk{at, static_cast<int>(std::strtol(error, nullptr, 10))};
    }();
    return f;
}

std::atomic<bool> disk_full{false};

// True when the write is to fail: the disk is full, or this write fills it.
bool fills_disk(int fd) {
    const FullDisk& f = full_disk();
    if (f.at.empty()) return false;
    if (disk_full.load()) return true;
    char name[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), name, sizeof name - 1);
    if (n <= 0) return false;
    name[n] = '\0';
    if (std::strstr(name, f.at.c_str()) == nullptr) return false;
    disk_full.store(true);
    return true;
}

ssize_t written(PwriteCall next, int fd, const void* buf, size_t count, off_t offset) {
    if (fills_disk(fd)) {
        errno = full_disk().error;
        return -1;
    }
    return next(fd, buf, count, offset);
}

}  // namespace

extern "C" {
ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    static const PwriteCall next = next_call<PwriteCall>("pwrite");
    return written(next, fd, buf, count, offset);
}
ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
    static const PwriteCall next = next_call<PwriteCall>("pwrite64");
    return written(next, fd, buf, count, offset);
}
ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
    static const PreadCall next = next_call<PreadCall>("pread");
    return checked(next, fd, buf, count, offset);
}
ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
    static const PreadCall next = next_call<PreadCall>("pread64");
    return checked(next, fd, buf, count, offset);
}
}
