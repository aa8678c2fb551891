// Byte-level file layer over POSIX calls.
#include "datastore/internal/cio.h"
#include "datastore/internal/undo.h"
#include "datastore/internal/writebehind.h"
#include "platform/recio.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace brx {
namespace {

// Trailing blanks dropped; an all-blank text is one blank.
std::string trimmed_name(std::string_view s) {
    std::string_view t = trim_right(s);
    if (t.empty()) return " ";
    return std::string(t);
}

void reverse_groups(std::byte* p, std::size_t bytes) {
    const std::size_t groups = (bytes + 3) / 4;
    for (std::size_t g = 0; g < groups; ++g) {
        std::byte* q = p + 4 * g;
        std::swap(q[0], q[3]);
        std::swap(q[1], q[2]);
    }
}

// A data file created with its lock already held: made under a hidden name
// beside N, locked, and only then linked to N (link(2) fails on an existing
// name as O_EXCL does). Another session that opens N finds it locked, never
// an unlocked empty file that it would take for an empty data file. With
// UNKNOWN (reuse = true) a file that appears meanwhile is opened as it is.
// The descriptor, or -1 with errno set; a file system without hard links
// gets the plain exclusive create.
int create_locked(const std::string& n, int flags, mode_t perm, bool reuse) {
    const std::size_t slash = n.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : n.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (reuse) {
            const int fd = ::open(n.c_str(), flags & ~(O_CREAT | O_EXCL));
            if (fd >= 0 || errno != ENOENT) return fd;
        }
        const std::string temp =
            dir + "." + base + ".brx-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
        const int fd = ::open(temp.c_str(), (flags | O_CREAT | O_EXCL | O_NOFOLLOW), perm);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            if (errno == ENAMETOOLONG) return ::open(n.c_str(), flags, perm);  // no room for the hidden name
            return fd;
        }
        // No lock on this file system: nobody else locks either.
        static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
        // An extension file a command makes is known to its chain's journal
        // before it has its name.
        if (!reuse && !undo_making(fd, n)) {
            ::close(fd);
            ::unlink(temp.c_str());
            errno = EIO;
            return -1;
        }
        const int linked = ::link(temp.c_str(), n.c_str());
        const int e = errno;
        ::unlink(temp.c_str());
        if (linked == 0) return fd;
        ::close(fd);
        // Taken meanwhile: by the file itself (UNKNOWN opens it), or the
        // hidden name by a sweep of stale temporaries.
        if ((e == EEXIST && reuse) || e == ENOENT) continue;
        if (e == EPERM || e == EOPNOTSUPP || e == EMLINK) return ::open(n.c_str(), flags | O_CREAT | O_EXCL, perm);
        errno = e;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

// The bytes of STAMP laid over the BYTES at P, which stand for the file's
// bytes from POS on.
void overlay(std::byte* p, std::int64_t pos, std::size_t bytes, const StampSpan& stamp) {
    const std::int64_t end = pos + static_cast<std::int64_t>(bytes);
    for (std::size_t i = 0; i < stamp.bytes.size(); ++i) {
        const std::int64_t b = stamp.at + static_cast<std::int64_t>(i);
        if (b >= pos && b < end) p[b - pos] = static_cast<std::byte>(stamp.bytes[i]);
    }
}

// A scratch file for the name N: a file without a name in N's folder
// (O_TMPFILE), so that no moment leaves a name behind, whatever stops the
// run; where the file system has no such files, made under N exclusively
// and its name removed at once. The descriptor, or -1 with errno set.
int open_scratch(const std::string& n, int flags, mode_t perm) {
    const std::size_t slash = n.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : n.substr(0, slash + 1);
    // O_EXCL: it can never be linked into the folder either.
    const int fd = ::open(dir.c_str(), (flags & ~(O_CREAT | O_NOFOLLOW)) | O_TMPFILE, perm);
    if (fd >= 0) return fd;
    const int made = ::open(n.c_str(), flags, perm);
    if (made >= 0) ::unlink(n.c_str());  // gone from the folder; space freed on close
    return made;
}

}  // namespace

void CIOOPN(Word mode, Word& ierrno, Word& ihandle, Word& nwords, std::string_view name) {
    ierrno = 0;
    ihandle = cio::kFailed;
    nwords = 0;
    dhs_state().cio_refused = false;
    const std::string n = trimmed_name(name);
    if (n.size() > kMaxPathLength) return;
    // The first use of a folder takes away what runs that stopped left
    // there (a new file not yet in place, a claim); the side files of the
    // rollback journal are left to the lines below.
    if (mode != 5) {
        const std::size_t slash = n.rfind('/');
        recio::sweep_folder(slash == std::string::npos ? std::string() : n.substr(0, slash + 1));
    }
    // A file left half written by a run that stopped inside a command is
    // put back first.
    if ((mode == 2 || mode == 3 || mode == 6) && !undo_recover(n)) {
        ierrno = EIO;
        dhs_state().cio_refused = true;  // reported
        return;
    }
    int flags = O_CLOEXEC;
    mode_t perm = 0666;
    switch (mode) {
    case 1: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case 2: flags |= O_RDWR; break;
    case 3: flags |= O_RDWR | O_CREAT; break;
    case 5: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; perm = 0600; break;
    case 6: flags |= O_RDONLY; break;
    default: ierrno = EINVAL; return;
    }
    // A file is made only where its side file can be made and removed.
    if (mode == 1) {
        if (const int err = undo_folder_check(n, true); err != 0) {
            ierrno = err;
            dhs_state().cio_refused = true;  // reported
            return;
        }
    }
    const bool creates = mode == 1 || mode == 3;
    int fd = creates     ? create_locked(n, flags, perm, mode == 3)
             : mode == 5 ? open_scratch(n, flags, perm)
                         : ::open(n.c_str(), flags, perm);
    if (fd < 1) {
        ierrno = fd < 0 ? errno : EBADF;
        if (fd == 0) ::close(fd);
        return;
    }
    if (mode == 5) dhs_state().cio_behind.insert(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ierrno = errno;
        ::close(fd);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        ierrno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return;
    }
    // One session writes a data file at a time; readers share it. A file
    // system without locks (ENOLCK, EOPNOTSUPP) lets the file open unlocked.
    if (mode != 5 && ::flock(fd, (mode == 6 ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ierrno = EWOULDBLOCK;
        ::close(fd);
        return;
    }
    // An existing file to be written whose side file cannot be made and
    // removed in its folder is opened for reading only (reported): a command
    // that changed it could neither be put back nor settled.
    bool writing = mode == 1 || mode == 2 || mode == 3;
    if ((mode == 2 || mode == 3) && undo_folder_check(n, false) != 0) {
        ::close(fd);
        fd = ::open(n.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 1 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
            ierrno = fd < 1 ? (fd < 0 ? errno : EBADF) : errno;
            if (fd >= 0) ::close(fd);
            return;
        }
        writing = false;
        dhs_state().cio_read_only.insert(fd);
    }
    ihandle = fd;
    nwords = static_cast<Word>(st.st_size) / 8;
    dhs_state().cio_handles[fd] = false;
    undo_opened(fd, n, writing);
}

bool cio_opened_read_only(Word ihandle) { return dhs_state().cio_read_only.count(ihandle) > 0; }

bool cio_in_use(std::string_view name, bool writing) {
    const std::string n = trimmed_name(name);
    const int fd = ::open(n.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = ::flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // drops the probe's own lock, if it got one
    return held;
}

void CIORW(Word ihandle, Word iop, Word iadr, Word nw, std::span<Word> buffer, Word& ierrno, Word& ndone) {
    ierrno = 0;
    ndone = 0;
    auto& handles = dhs_state().cio_handles;
    const auto it = handles.find(ihandle);
    if (it == handles.end()) {
        ierrno = EBADF;
        ndone = cio::kFailed;
        return;
    }
    if (iadr < 0 || iadr > (std::numeric_limits<Word>::max() / 8) || nw < 0 ||
        nw > static_cast<Word>(buffer.size())) {
        ierrno = EINVAL;
        ndone = cio::kFailed;
        return;
    }
    const bool swapped = it->second;
    const int fd = static_cast<int>(ihandle);
    auto* p = reinterpret_cast<std::byte*>(buffer.data());
    const std::size_t want = static_cast<std::size_t>(nw) * 8;
    std::size_t done = 0;
    off_t pos = static_cast<off_t>(iadr) * 8;
    if (iop == 1 && swapped) {
        ierrno = EROFS;
        ndone = cio::kFailed;
        return;
    }
    // What goes to the disk: the caller's bytes, but for the command's stamp.
    const std::byte* out = p;
    std::vector<std::byte> stamped;
    if (iop == 1) {
        // The pages the write changes go to the command's rollback journal first.
        bool discard = false;
        dhs_state().cio_failed_side.clear();
        StampSpan stamp;
        if (const int err = undo_before_write(ihandle, pos, std::span<const std::byte>(p, want), discard, stamp);
            err != 0) {
            // The side file is what failed: the report names it.
            const auto named = dhs_state().undo.journaled.find(ihandle);
            if (named != dhs_state().undo.journaled.end()) dhs_state().cio_failed_side = undo_side_name(named->second);
            ierrno = err;
            ndone = cio::kFailed;
            return;
        }
        if (discard) {
            ndone = nw;
            return;
        }
        if (stamp.at >= 0) {
            stamped.assign(p, p + want);
            overlay(stamped.data(), pos, want, stamp);
            out = stamped.data();
        }
    }
    const off_t start = pos;
    const bool behind = dhs_state().cio_behind.count(ihandle) > 0;
    if (behind) {
        // A scratch file's sector goes to the writer thread; anything else
        // is made here once the writes handed over are made.
        const bool handed = iop == 1 && want <= kMaxWriteBehind;
        const int err = handed ? write_behind(fd, pos, std::span<const std::byte>(out, want)) : settle_writes();
        if (iop == 1 && err != 0) {
            ierrno = err;
            ndone = cio::kFailed;
            return;
        }
        if (handed) {
            ndone = nw;
            return;
        }
    }
    // One call may move fewer bytes than asked: go on until all are moved
    // or the end of the file is met.
    while (done < want) {
        const ssize_t r =
            iop == 1 ? ::pwrite(fd, out + done, want - done, pos) : ::pread(fd, p + done, want - done, pos);
        if (r < 0) {
            if (errno == EINTR) continue;
            ierrno = errno;
            ndone = cio::kFailed;
            if (iop == 1) undo_write_failed(ihandle, static_cast<int>(ierrno), false);
            return;
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
        pos += r;
    }
    // A read of a scratch file whose writes fail sees what they hold.
    if (iop != 1 && behind) done = lay_kept_writes(fd, start, p, want, done);
    if (iop != 1) {
        // The caller sees what the file is meant to hold under the stamp.
        const StampSpan stamp = undo_before_read(ihandle, start, static_cast<std::int64_t>(done));
        if (stamp.intended_length >= 0)
            done = static_cast<std::size_t>(
                std::clamp<std::int64_t>(stamp.intended_length - start, 0, static_cast<std::int64_t>(done)));
        if (stamp.at >= 0) overlay(p, start, done, stamp);
    }
    if (iop != 1 && swapped && done > 0) reverse_groups(p, done);
    ndone = static_cast<Word>(done / 8);
}

void CIOCMT(Word ihandle, Word& ierrno, Word& istat) {
    ierrno = 0;
    istat = cio::kDone;
    if (dhs_state().cio_behind.count(ihandle) > 0) {
        if (const int err = settle_writes(); err != 0) {
            ierrno = err;
            istat = cio::kFailed;
            return;
        }
    }
    if (::fsync(static_cast<int>(ihandle)) != 0) {
        ierrno = errno;
        istat = cio::kFailed;
        // After a failed sync the system may have dropped the pages it could
        // not write: a later sync that succeeds proves nothing of them, so
        // the command that wrote them fails.
        undo_write_failed(ihandle, static_cast<int>(ierrno), true);
    }
}

void CIOCLS(Word ihandle, Word& ierrno, Word& istat) {
    ierrno = 0;
    istat = cio::kDone;
    auto& handles = dhs_state().cio_handles;
    const auto it = handles.find(ihandle);
    if (it == handles.end()) {
        ierrno = EBADF;
        istat = cio::kFailed;
        return;
    }
    if (dhs_state().cio_behind.erase(ihandle) > 0)
        drop_writes(static_cast<int>(ihandle), dhs_state().cio_behind.empty());
    undo_closing(ihandle);
    handles.erase(it);
    dhs_state().cio_read_only.erase(ihandle);
    if (::close(static_cast<int>(ihandle)) != 0) {
        ierrno = errno;
        istat = cio::kFailed;
    }
}

void CIOSWP(Word ihandle, Word iflag) {
    auto& handles = dhs_state().cio_handles;
    const auto it = handles.find(ihandle);
    if (it != handles.end()) it->second = iflag != 0;
}

bool cio_swapped(Word ihandle) {
    const auto& handles = dhs_state().cio_handles;
    const auto it = handles.find(ihandle);
    return it != handles.end() && it->second;
}

std::size_t cio_open_count() { return dhs_state().cio_handles.size(); }

void CIOREN(std::string_view oldname, std::string_view newname, Word& ierrno, Word& istat) {
    ierrno = 0;
    const std::string o = trimmed_name(oldname);
    const std::string n = trimmed_name(newname);
    if (o.size() > kMaxPathLength || n.size() > kMaxPathLength) {
        istat = cio::kNameTooLong;
        return;
    }
    struct stat st {};
    if (::lstat(o.c_str(), &st) != 0) {
        istat = errno == ENOENT ? cio::kMissing : cio::kDone;
        return;
    }
    // Only a file is kept as .bak: a folder of the name is not taken away.
    if (S_ISDIR(st.st_mode)) {
        ierrno = EISDIR;
        istat = cio::kFailed;
        return;
    }
    if (::access(o.c_str(), W_OK) != 0) {
        ierrno = errno;
        istat = cio::kMayNotWrite;
        return;
    }
    // rename() replaces NEWNAME in one step: there is no moment without it.
    if (::rename(o.c_str(), n.c_str()) != 0) {
        ierrno = errno;
        istat = errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST ? cio::kCannotReplace : cio::kFailed;
        return;
    }
    istat = cio::kDone;
}

void CIOCHD(std::string_view path, Word& ierrno, Word& istat) {
    ierrno = 0;
    const std::string p = trimmed_name(path);
    if (p.size() > kMaxPathLength) {
        istat = cio::kNameTooLong;
        return;
    }
    if (::chdir(p.c_str()) != 0) {
        ierrno = errno;
        istat = cio::kNotChanged;
        return;
    }
    istat = cio::kChanged;
}

std::string cio_error_text(Word err) {
    return std::strerror(static_cast<int>(err));
}

}  // namespace brx
