// A library that a test loads into the program (LD_PRELOAD) to make the
// end of one file unreadable, as a bad region of a disk is: every pread of
// the file named by BRX_BAD_FILE that reaches a byte at BRX_BAD_FROM or
// after fails with EIO, in whichever thread it is made and however often
// it is made again. strace counts the calls of each thread on its own, so
// that it cannot aim a lasting fault at a place in a file that several
// threads read; this can.
//
// What holds: a call on any other file, or one that ends before the bad
// region, is the C library's own; the file is known by its device and
// inode, looked up once.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace {

using PreadCall = ssize_t (*)(int, void*, size_t, off_t);

struct BadRegion {
    bool armed = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t from = 0;
};

const BadRegion& region() {
    static std::once_flag once;
    static BadRegion r;
    std::call_once(once, [] {
        const char* file = std::getenv("BRX_BAD_FILE");
        const char* from = std::getenv("BRX_BAD_FROM");
        struct stat st {};
        if (file == nullptr || from == nullptr || ::stat(file, &st) != 0) return;
        r.dev = st.st_dev;
        r.ino = st.st_ino;
        r.from = static_cast<off_t>(std::strtoll(from, nullptr, 10));
        r.armed = true;
    });
    return r;
}

bool reaches_bad_region(int fd, size_t count, off_t offset) {
    const BadRegion& r = region();
    if (!r.armed || count == 0 || offset + static_cast<off_t>(count) <= r.from) return false;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_dev == r.dev && st.st_ino == r.ino;
}

PreadCall next_call(const char* name) { return reinterpret_cast<PreadCall>(::dlsym(RTLD_NEXT, name)); }

ssize_t checked(PreadCall next, int fd, void* buf, size_t count, off_t offset) {
    if (reaches_bad_region(fd, count, offset)) {
        errno = EIO;
        return -1;
    }
    return next(fd, buf, count, offset);
}

}  // namespace

extern "C" {
ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
    static const PreadCall next = next_call("pread");
    return checked(next, fd, buf, count, offset);
}
ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
    static const PreadCall next = next_call("pread64");
    return checked(next, fd, buf, count, offset);
}
}
