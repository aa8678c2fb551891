// Record I/O layer over POSIX file descriptors with one buffer per unit.
//
// A unit's buffer is in one of two modes:
//  - Read: buf[0, len) holds the file's bytes from offset start; the unit's
//    position is start + cur (cur <= len). An empty buffer (len 0) is simply
//    "positioned at start".
//  - Write: buf[0, len) holds bytes not yet written, which belong at offset
//    start; the position is start + len.
// Moving between the modes flushes a write buffer first, so the file and the
// buffer never disagree. Files are read and written with pread / pwrite at the
// buffer's offset; terminals and pipes (the standard streams, or any file that
// cannot seek) with read / write in order.
//
// A write error sets the unit's sticky status; every later write, flush and
// the close return it, so a full disk is never taken for success.
#include "platform/recio.h"
#include "platform/internal/outputs.h"
#include "platform/internal/state.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brx::recio {
namespace {

constexpr std::uint32_t kMaxRecord = 0x7fffffffu;

UnitTable& state() { return platform_state().units; }

// The serials of the units: never drawn twice in a process, not even across
// a reset of the units (a reader holding one must never take another open
// for its own).
std::uint64_t next_serial() {
    static std::uint64_t last = 0;
    return ++last;
}

void settle(Unit& u);

// Every use of a unit passes here: a unit whose position a reader holds is
// put at the held point first (and the hold ended).
Unit* find(int unit) {
    UnitTable& s = state();
    if (!(s.last && s.last_unit == unit)) {
        auto it = s.units.find(unit);
        if (it == s.units.end()) return nullptr;
        s.last_unit = unit;
        s.last = &it->second;
    }
    if (s.last->hold.held()) settle(*s.last);
    return s.last;
}

// --- errno table ----------------------------------------------------------

struct ErrnoCode {
    int err;
    int code;
};
constexpr std::array kErrnoTable{
    ErrnoCode{ENOENT, kFileNotFound},       ErrnoCode{ENOTDIR, kFileNotFound},
    ErrnoCode{EEXIST, kFileExists},         ErrnoCode{EACCES, kAccessNotAllowed},
    ErrnoCode{EPERM, kAccessNotAllowed},    ErrnoCode{EROFS, kReadOnlyOrLocked},
    ErrnoCode{ETXTBSY, kReadOnlyOrLocked},  ErrnoCode{EMFILE, kTooManyOpenFiles},
    ErrnoCode{ENFILE, kTooManyOpenFiles},   ErrnoCode{ENOSPC, kNoSpace},
    ErrnoCode{EDQUOT, kNoSpace},            ErrnoCode{EFBIG, kFileSizeLimit},
    ErrnoCode{ENAMETOOLONG, kFileNameError}, ErrnoCode{ELOOP, kFileNameError},
    ErrnoCode{ENOMEM, kNoMemory},           ErrnoCode{EISDIR, kIsAFolder},
    ErrnoCode{ENXIO, kNoSuchDevice},        ErrnoCode{ENODEV, kNoSuchDevice},
    ErrnoCode{EBADF, kOpenRequired},
};

// --- raw transfers ----------------------------------------------------------

// Write all n bytes at off (or in order on a stream); 0 or a status.
int raw_write(Unit& u, const char* p, std::size_t n, std::int64_t off) {
    while (n > 0) {
        const ssize_t w = u.stream ? ::write(u.fd, p, n) : ::pwrite(u.fd, p, n, off);
        if (w < 0) {
            if (errno == EINTR) continue;
            return status_from_errno(errno, kWriteError);
        }
        if (w == 0) return kWriteError;
        p += w;
        n -= static_cast<std::size_t>(w);
        off += w;
    }
    return 0;
}

// Read up to n bytes at off; the count (0 at the end) or -status.
ssize_t raw_read(Unit& u, char* p, std::size_t n, std::int64_t off) {
    for (;;) {
        const ssize_t r = u.stream ? ::read(u.fd, p, n) : ::pread(u.fd, p, n, off);
        if (r >= 0) return r;
        if (errno == EINTR) continue;
        return -status_from_errno(errno, kReadError);
    }
}

// --- buffer -----------------------------------------------------------------

int flush_buffer(Unit& u) {
    if (u.error) return u.error;
    if (u.mode != Mode::Write || u.len == 0) return 0;
    const int st = raw_write(u, u.buf.get(), u.len, u.start);
    u.start += static_cast<std::int64_t>(u.len);
    u.len = 0;
    if (st) u.error = st;
    return st;
}

// Leave write mode (flushing) and hold an empty read buffer at the position.
int to_read(Unit& u) {
    if (u.mode == Mode::Read) return 0;
    const int st = flush_buffer(u);
    u.mode = Mode::Read;
    u.len = u.cur = 0;
    return st;
}

// Enter write mode at the unit's position. A sequential file ends there.
int to_write(Unit& u) {
    if (u.error) return u.error;
    if (u.mode == Mode::Write) return 0;
    const std::int64_t pos = u.tell();
    u.mode = Mode::Write;
    u.serial = next_serial();
    u.start = pos;
    u.len = u.cur = 0;
    u.at_end = false;
    if (!u.stream && u.access == Access::Sequential) {
        struct stat st {};
        if (::fstat(u.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > pos &&
            ::ftruncate(u.fd, pos) != 0) {
            u.error = status_from_errno(errno, kWriteError);
            return u.error;
        }
        // A last line without its end stays a line of its own.
        char last = '\n';
        if (u.form == Form::Formatted && pos > 0 && raw_read(u, &last, 1, pos - 1) == 1 && last != '\n') {
            u.buffer()[0] = '\n';
            u.len = 1;
        }
    }
    return 0;
}

int seek(Unit& u, std::int64_t off);

// The unit at the point its holder kept, the hold ended. A hold is taken
// only on a formatted unit in read mode, and nothing moved it since.
void settle(Unit& u) {
    const ReadPoint p = *u.hold.point;
    u.hold.end();
    u.at_end = false;
    u.line_no = p.line_no;
    static_cast<void>(seek(u, p.offset));  // read mode: a seek only sets the position
}

int seek(Unit& u, std::int64_t off) {
    if (u.mode == Mode::Write) {
        if (off == u.tell()) return 0;
        if (int st = flush_buffer(u)) return st;
        u.mode = Mode::Read;
    } else if (off >= u.start && off <= u.start + static_cast<std::int64_t>(u.len)) {
        u.cur = static_cast<std::size_t>(off - u.start);
        return 0;
    }
    u.start = off;
    u.len = u.cur = 0;
    return 0;
}

// Append bytes at the position (write mode).
int put(Unit& u, const char* p, std::size_t n) {
    if (n == 0) return 0;
    if (n <= kBufferSize - u.len) {
        std::memcpy(u.buffer() + u.len, p, n);
        u.len += n;
        return 0;
    }
    if (int st = flush_buffer(u)) return st;
    if (n >= kBufferSize) {
        const int st = raw_write(u, p, n, u.start);
        u.start += static_cast<std::int64_t>(n);
        if (st) u.error = st;
        return st;
    }
    std::memcpy(u.buffer(), p, n);
    u.len = n;
    return 0;
}

// Refill an exhausted read buffer; bytes now available, 0 at the end, or -status.
ssize_t refill(Unit& u) {
    u.start += static_cast<std::int64_t>(u.len);
    u.len = u.cur = 0;
    const ssize_t r = raw_read(u, u.buffer(), kBufferSize, u.start);
    if (r > 0) u.len = static_cast<std::size_t>(r);
    return r;
}

// Read exactly n bytes (read mode); the count got, or -status.
ssize_t get(Unit& u, char* p, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        if (u.cur == u.len) {
            const std::size_t want = n - got;
            if (want >= kBufferSize && !u.stream) {
                // Large transfer: straight into the caller's memory.
                u.start += static_cast<std::int64_t>(u.len);
                u.len = u.cur = 0;
                const ssize_t r = raw_read(u, p + got, want, u.start);
                if (r < 0) return r;
                if (r == 0) break;
                u.start += r;
                got += static_cast<std::size_t>(r);
                continue;
            }
            const ssize_t r = refill(u);
            if (r < 0) return r;
            if (r == 0) break;
        }
        const std::size_t k = std::min(n - got, u.len - u.cur);
        std::memcpy(p + got, u.buf.get() + u.cur, k);
        u.cur += k;
        got += k;
    }
    return static_cast<ssize_t>(got);
}

std::int64_t file_size(const Unit& u) {
    struct stat st {};
    if (u.stream || ::fstat(u.fd, &st) != 0) return -1;
    return st.st_size;
}

}  // namespace

// --- open and close ---------------------------------------------------------

// The folder part of PATH with its "/" ("" for a name in the current folder)
// and the name part.
std::pair<std::string, std::string> split_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A fresh hidden name beside PATH: ".<name>.brx-<random>". Every temporary
// this layer makes next to an output has this form, so that the next run
// that writes the output can find what a killed run left.
std::string hidden_name(const std::string& path) {
    std::mt19937_64& rng = platform_state().scratch_names;
    const auto [dir, name] = split_path(path);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".brx-%012llx", static_cast<unsigned long long>(rng() & 0xffffffffffffULL));
    return dir + "." + name + suffix;
}

namespace {

// The old output kept as .bak by a copy, for a file system without hard
// links: written under a hidden name, then renamed over the .bak.
int copy_as_backup(const std::string& path, const std::string& bak) {
    const std::string temp = hidden_name(path);
    std::error_code ec;
    std::filesystem::copy_file(path, temp, ec);
    if (!ec) {
        std::filesystem::rename(temp, bak, ec);
        if (!ec) return 0;
    }
    const int e = ec.value();
    std::filesystem::remove(temp, ec);
    return e == ENOENT ? 0 : status_from_errno(e, kCloseError);
}

}  // namespace

// The output at PATH kept as PATH.bak, PATH itself untouched: a hard link to
// it under a hidden name is renamed over the .bak (one rename(2), which
// replaces an older .bak whatever another session does meanwhile). No
// output there is nothing to keep. A hidden link that the stale-temporary
// sweep of another session took is made anew.
int keep_as_backup(const std::string& path) {
    const std::string bak = path + ".bak";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string link_name = hidden_name(path);
        if (::link(path.c_str(), link_name.c_str()) != 0) {
            const int e = errno;
            if (e == ENOENT) return 0;
            if (e == EEXIST || e == EINTR) continue;
            if (e == EPERM || e == EOPNOTSUPP || e == EMLINK) return copy_as_backup(path, bak);
            return status_from_errno(e, kCloseError);
        }
        // A .bak that is this very file already: rename(2) would do nothing
        // and leave the link behind.
        struct stat now {}, old {};
        if (::lstat(bak.c_str(), &old) == 0 && ::lstat(link_name.c_str(), &now) == 0 && old.st_dev == now.st_dev &&
            old.st_ino == now.st_ino) {
            ::unlink(link_name.c_str());
            return 0;
        }
        if (::rename(link_name.c_str(), bak.c_str()) == 0) {
            // Another session may have made the .bak this very file between
            // the look above and the rename, which then did nothing.
            if (::lstat(link_name.c_str(), &now) == 0) ::unlink(link_name.c_str());
            return 0;
        }
        const int e = errno;
        if (e == ENOENT) continue;  // the hidden link was swept away meanwhile
        ::unlink(link_name.c_str());
        return status_from_errno(e, kCloseError);
    }
    return kCloseError;
}

// The temporary file TEMP of an output put in place of the output at PATH,
// the output there before kept as .bak first when asked. The output's name
// never goes missing: it names the old file until one rename(2) makes it
// name the new.
int put_in_place(const std::string& temp, const std::string& path, bool backup) {
    if (backup)
        if (int st = keep_as_backup(path)) return st;
    if (::rename(temp.c_str(), path.c_str()) != 0) return status_from_errno(errno, kCloseError);
    return 0;
}

int sync_folder_of(const std::string& path) {
    const std::string dir = split_path(path).first;
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return status_from_errno(errno, kCloseError);
    const int st = ::fsync(fd) == 0 ? 0 : status_from_errno(errno, kWriteError);
    ::close(fd);
    return st;
}

namespace {

// A hard link under a hidden name beside PATH of the file there: its name,
// empty when there is no file; false when it cannot be made (a file system
// without hard links).
bool link_hidden(const std::string& path, std::string& link) {
    link.clear();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = hidden_name(path);
        if (::link(path.c_str(), name.c_str()) == 0) {
            link = name;
            return true;
        }
        if (errno == ENOENT) return true;
        if (errno != EEXIST && errno != EINTR) return false;
    }
    return false;
}

}  // namespace

int place_aside(const std::string& temp, const std::string& path, bool backup, Placement& p) {
    p = Placement{};
    p.temp = temp;
    p.target = path;
    p.backup = backup;
    p.can_take_back = link_hidden(path, p.old) && (!backup || link_hidden(path + ".bak", p.bak));
    if (int st = put_in_place(temp, path, backup)) {
        // The .bak that keep_as_backup replaced comes back.
        if (backup && p.can_take_back && !p.bak.empty()) static_cast<void>(::rename(p.bak.c_str(), (path + ".bak").c_str()));
        forget_placement(p);
        return st;
    }
    return 0;
}

void forget_placement(Placement& p) {
    for (std::string* link : {&p.old, &p.bak})
        if (!link->empty()) ::unlink(link->c_str());
    p.old.clear();
    p.bak.clear();
}

void take_back(Placement& p) {
    if (!p.can_take_back) return forget_placement(p);
    // The new output under its temporary name again, then the old one
    // under its name and its .bak as it was.
    if (::rename(p.target.c_str(), p.temp.c_str()) != 0) return forget_placement(p);
    if (!p.old.empty()) static_cast<void>(::rename(p.old.c_str(), p.target.c_str()));
    const std::string bak = p.target + ".bak";
    if (p.backup) static_cast<void>(p.bak.empty() ? ::unlink(bak.c_str()) : ::rename(p.bak.c_str(), bak.c_str()));
    p.old.clear();
    p.bak.clear();
    forget_placement(p);
}

int place_output(const std::string& temp, const std::string& path, bool backup) {
    Placement p;
    if (int st = place_aside(temp, path, backup, p)) return st;
    if (int st = sync_folder_of(path)) {
        take_back(p);
        static_cast<void>(sync_folder_of(path));  // what can reach the disk of the old names
        return st;
    }
    forget_placement(p);
    return 0;
}

namespace {

int close_unit(Unit& u, bool keep) {
    int st = flush_buffer(u);
    // An output is on the disk before it takes its name.
    if (st == 0 && keep && u.owned && u.fd >= 0 && !u.temp_name.empty() && ::fsync(u.fd) != 0)
        st = status_from_errno(errno, kWriteError);
    if (u.owned && u.fd >= 0) {
        // A temporary stays locked until it is put in place or removed (a
        // duplicate holds the lock past the close, whose status counts):
        // unlocked, another session's sweep would take it for a killed run's.
        const int lock_holder = u.temp_name.empty() ? -1 : ::fcntl(u.fd, F_DUPFD_CLOEXEC, 0);
        if (::close(u.fd) != 0 && st == 0) st = status_from_errno(errno, kCloseError);
        if (!u.temp_name.empty()) {
            if (keep && st == 0) st = place_finished_output(u.temp_name, u.name, u.keep_backup);
            if (!keep || st != 0) {
                ::unlink(u.temp_name.c_str());
                note_dropped_output(u.name);
            }
        } else if (!keep && !u.scratch && !u.name.empty()) {
            ::unlink(u.name.c_str());
        }
        if (lock_holder >= 0) ::close(lock_holder);
    }
    u.fd = -1;
    return st;
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Before an output is written through a temporary file: a folder in its
// place, or a file that cannot be written (no permission for this user, or
// no write permission for anyone), is refused; so is a folder in the place
// of its .bak when the old output is to be kept there (the close could not
// keep it, after the whole output was written). Nothing is changed.
int check_output(const std::string& path, bool backup) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return status_from_errno(errno);
    } else {
        if (S_ISDIR(st.st_mode)) return status_from_errno(EISDIR);
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return kReadOnlyOrLocked;
        if (::access(path.c_str(), W_OK) != 0) return status_from_errno(errno);
    }
    if (backup && is_folder(path + ".bak")) return kIsAFolder;
    return 0;
}

// Whether the hidden file NAME (no folder) is one this program makes beside
// a file, that a session holds locked for its whole life: ".<name>.brx-...",
// but not the rollback journal's side file (".<name>.brx-undo") nor one
// being made (its "-new"), which the open of their file decides on, nor
// the set files of outputs (".brx-set-...", ".brx-setpart-..."), which the
// settling of their set removes. (The side files of such a hidden file are
// swept with it: side_of_leftover.)
bool is_locked_leftover(std::string_view name) {
    if (!name.starts_with('.') || name.starts_with(".brx-")) return false;
    const std::size_t at = name.find(".brx-", 1);
    if (at == std::string_view::npos || at == 1) return false;
    return !name.ends_with(".brx-undo") && !name.ends_with(".brx-undo-new");
}

// The hidden file whose rollback side file (or one being made) NAME is,
// when that file is itself a hidden file this program makes beside another
// (".<name>.brx-new" and the like): empty otherwise. No open ever comes to
// such a file again, so its side files are leftovers like it.
std::string side_of_leftover(std::string_view name) {
    for (const std::string_view suffix : {std::string_view(".brx-undo"), std::string_view(".brx-undo-new")}) {
        if (!name.starts_with('.') || !name.ends_with(suffix) || name.size() <= suffix.size() + 1) continue;
        const std::string_view file = name.substr(1, name.size() - 1 - suffix.size());
        if (is_locked_leftover(file)) return std::string(file);
    }
    return {};
}

void sweep_leftovers(const std::string& dir) {
    // A set of outputs that a killed run was putting in place is finished
    // (or dropped) first; while one cannot be settled, its temporaries stay.
    if (!settle_interrupted_sets(dir)) return;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    std::vector<std::string> stale, sides;
    while (const dirent* e = ::readdir(d)) {
        if (is_locked_leftover(e->d_name)) stale.push_back(dir + e->d_name);
        else if (const std::string file = side_of_leftover(e->d_name); !file.empty()) sides.push_back(e->d_name);
    }
    ::closedir(d);
    for (const std::string& t : stale) {
        const int fd = ::open(t.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            held.st_uid == ::geteuid() && ::lstat(t.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            ::unlink(t.c_str());
        ::close(fd);
    }
    // The side files of such a file, once it is gone (a session that holds
    // it still is making it: they are its own).
    for (const std::string& side : sides) {
        struct stat own {}, file {};
        const std::string path = dir + side;
        if (::lstat((dir + side_of_leftover(side)).c_str(), &file) != 0 && errno == ENOENT &&
            ::lstat(path.c_str(), &own) == 0 && S_ISREG(own.st_mode) && own.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }
}

// The hidden temporaries killed runs left in the folder of PATH removed
// (sweep_folder), before an output is written there.
void sweep_stale_temporaries(const std::string& path) { sweep_leftovers(split_path(path).first); }

// The temporary file of an output: created exclusively, no symbolic link
// followed, in the output's folder, another name on a collision; locked for
// as long as this unit holds it (see sweep_stale_temporaries). A sweep of
// another session may take the name between the create and the lock: the
// lock then holds a file without a name, and another is made.
int open_temporary(const std::string& path, std::string& temp, int& fd) {
    sweep_stale_temporaries(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = hidden_name(path);
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR) return kFolderNotFound;
            if (errno != EEXIST && errno != EINTR) return status_from_errno(errno);
            continue;
        }
        struct stat st {};
        int locked = -1;
        do locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return 0;  // no lock where there are none: no sweep either
        ::close(fd);
    }
    return kOpenFailure;
}

std::string scratch_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp && *tmp) ? tmp : "/tmp";
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Create a scratch file: exclusive, no symbolic link followed, 0600; another
// name on a collision. Its name is removed at once.
int open_scratch(int& fd) {
    std::mt19937_64& rng = platform_state().scratch_names;
    const std::string dir = scratch_dir();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "/brx%d_%012llx", static_cast<int>(::getpid()),
                      static_cast<unsigned long long>(rng() & 0xffffffffffffULL));
        const std::string path = dir + suffix;
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::unlink(path.c_str());
            return 0;
        }
        if (errno != EEXIST && errno != EINTR) return status_from_errno(errno);
    }
    return kOpenFailure;
}

bool writable(const Unit& u) { return !u.read_only; }

// The unit (other than self) on which the file with dev/ino is open, or 0.
int unit_with_file(dev_t dev, ino_t ino, int self) {
    for (auto& [n, u] : state().units)
        if (n != self && !u.stream && !u.scratch && u.dev == dev && u.ino == ino) return n;
    return 0;
}

// Rebind a standard unit to its stream, or forget the unit.
void unbind(int unit) {
    UnitTable& s = state();
    s.units.erase(unit);
    s.last = nullptr;
    if (unit == 5) s.bind_stream(5, 0, true);
    if (unit == 6) s.bind_stream(6, 1, false);
}

std::uint32_t swap32(std::uint32_t v) {
    return ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
}

std::uint32_t load_marker(const char* p, bool swap) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? swap32(v) : v;
}

void store_marker(char* p, std::uint32_t v, bool swap) {
    if (swap) v = swap32(v);
    std::memcpy(p, &v, 4);
}

// Checks common to the record calls.
int prepare_write(Unit* u, Form form) {
    if (!u) return kOpenRequired;
    if (u->read_only) return kWriteToReadOnly;
    if (u->form != form || u->access != Access::Sequential) return kMixedAccess;
    return to_write(*u);
}

int prepare_read(Unit* u, Form form) {
    if (!u) return kOpenRequired;
    if (u->form != form || u->access != Access::Sequential) return kMixedAccess;
    u->at_end = false;
    return to_read(*u);
}

void echo(Unit& u, const char* p, std::size_t n) {
    while (u.echo_fd >= 0 && n > 0) {
        const ssize_t w = ::write(u.echo_fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // The echo is a copy; the unit's own write counts. A failure
            // copy (set_failure_copy) no longer counts on it.
            u.echo_failed = true;
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

int open_unit(int unit, const OpenSpec& spec) {
    if (unit <= 0) return kInvalidUnit;
    if (spec.access == Access::Direct && spec.recl <= 0) return kKeywordValueError;
    if (spec.recl < 0) return kKeywordValueError;
    if (Unit* old = find(unit)) {
        // Reopening a unit closes what it held; that close must not fail unseen.
        const int st = close_unit(*old, true);
        state().units.erase(unit);
        state().last = nullptr;
        if (st) return st;
    }

    Unit u;
    u.form = spec.form;
    u.access = spec.access;
    u.recl = spec.recl;
    u.swap = spec.other_byte_order;
    u.read_only = spec.action == Action::Read;

    if (spec.status == OpenStatus::Scratch) {
        if (u.read_only) return kKeywordValueError;
        if (int st = open_scratch(u.fd)) return st;
        u.scratch = true;
    } else {
        // The system would end the name at a NUL byte: another file.
        if (spec.file.empty() || spec.file.find('\0') != std::string::npos) return kFileNameError;
        const std::string& path = spec.file;
        // The first use of a folder takes away what runs that stopped left there.
        sweep_folder(split_path(path).first);
        // The same file on another unit: refuse before anything is changed.
        struct stat pre {};
        if (::stat(path.c_str(), &pre) == 0)
            if (int other = unit_with_file(pre.st_dev, pre.st_ino, unit);
                other && (writable(state().units[other]) || !u.read_only))
                return kDuplicateFile;

        int flags = O_CLOEXEC;
        switch (spec.status) {
            case OpenStatus::Old: break;
            case OpenStatus::New: flags |= O_CREAT | O_EXCL; break;
            case OpenStatus::Unknown: if (!u.read_only) flags |= O_CREAT; break;
            case OpenStatus::Replace: flags |= O_CREAT | O_TRUNC; break;
            case OpenStatus::Scratch: break;
        }
        if (u.read_only && (flags & (O_CREAT | O_TRUNC))) return kKeywordValueError;
        // A device or a pipe of that name is written in place: only a file
        // (or no file yet) is replaced through a temporary.
        struct stat target {};
        const bool special = ::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
        const bool through_temporary = spec.replace_when_complete && !special &&
                                       (spec.status == OpenStatus::New || spec.status == OpenStatus::Replace);
        // A session's own file (journal, log), written: claimed, so that no
        // two sessions ever hold one name (see recio.h).
        const bool claimed = spec.lock && !u.read_only && !special && !spec.replace_when_complete &&
                             (spec.status == OpenStatus::New || spec.status == OpenStatus::Old);
        // A file made through a hidden name beside it: both names must fit.
        if ((claimed || through_temporary) && split_path(path).second.size() > kMaxMadeName) return kNameTooLong;
        if (claimed) {
            if (int st = claim_session_file(path, spec.status == OpenStatus::New, spec.keep_backup, u.fd)) return st;
        } else if (through_temporary) {
            if (int st = check_output(path, spec.keep_backup)) return st;
            if (int st = open_temporary(path, u.temp_name, u.fd)) return st;
            u.keep_backup = spec.keep_backup;
        } else {
            if (special && spec.replace_when_complete) flags &= ~O_EXCL;
            u.fd = ::open(path.c_str(), flags | (u.read_only ? O_RDONLY : O_RDWR), 0644);
        }
        if (u.fd < 0) {
            const int e = errno;
            // A file to be made in a folder that is not there: say so, not
            // "file not found".
            if (e == ENOENT && (through_temporary || (flags & O_CREAT))) {
                const std::string dir = split_path(path).first;
                struct stat dst {};
                if (!dir.empty() && ::stat(dir.c_str(), &dst) != 0) return kFolderNotFound;
            }
            // An existing file that cannot be written is read only.
            const bool may_read = spec.action == Action::Default && (e == EACCES || e == EROFS) &&
                                  (spec.status == OpenStatus::Old || spec.status == OpenStatus::Unknown);
            if (may_read) u.fd = ::open(path.c_str(), O_CLOEXEC | O_RDONLY);
            if (u.fd < 0) return status_from_errno(e);
            u.read_only = true;
        }
        u.name = path;
    }

    struct stat st {};
    if (::fstat(u.fd, &st) != 0) {
        const int e = errno;
        ::close(u.fd);
        if (!u.temp_name.empty()) ::unlink(u.temp_name.c_str());
        return status_from_errno(e);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(u.fd);
        return status_from_errno(EISDIR);
    }
    // Only a lock another open holds refuses the file; a file system that
    // has no locks (ENOLCK, EOPNOTSUPP) lets it open unlocked.
    if (spec.lock && ::flock(u.fd, (u.read_only ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(u.fd);
        if (!u.temp_name.empty()) ::unlink(u.temp_name.c_str());
        return kReadOnlyOrLocked;
    }
    u.dev = st.st_dev;
    u.ino = st.st_ino;
    // Terminals, pipes and sockets: in order, no positions.
    u.stream = !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
    if (!u.stream && spec.position == Position::Append) u.start = st.st_size;

    UnitTable& s = state();
    u.serial = next_serial();
    s.units[unit] = std::move(u);
    s.last = nullptr;
    return 0;
}

}  // namespace

std::uint64_t scratch_name_seed() { return std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()); }

int status_from_errno(int err, int fallback) {
    for (const auto& e : kErrnoTable)
        if (e.err == err) return e.code;
    return fallback;
}

int open(int unit, const OpenSpec& spec) {
    const int st = open_unit(unit, spec);
    // A standard unit whose open failed is back on its stream, not lost.
    if (st && (unit == 5 || unit == 6) && !find(unit)) unbind(unit);
    return st;
}

int close(int unit, bool keep) {
    Unit* u = find(unit);
    if (!u) return 0;
    const int st = close_unit(*u, keep);
    unbind(unit);
    return st;
}

int close_all() {
    UnitTable& s = state();
    int first = 0;
    for (auto& [n, u] : s.units) {
        u.hold.end();
        const int st = close_unit(u, u.temp_name.empty());
        if (st && !first) first = st;
    }
    s.units.clear();
    s.last = nullptr;
    return first;
}

int close_together(std::span<const int> units) {
    OutputSet set;
    for (int n : units) static_cast<void>(set.add(n));  // a failure is kept by the set
    return set.commit();
}

int OutputSet::add(int unit) {
    Unit* u = find(unit);
    if (!u) return 0;
    u->hold.end();
    int st = 0;
    if (u->temp_name.empty() || !u->owned || u->fd < 0) {
        st = close_unit(*u, true);
    } else {
        // On the disk before the set file that counts on it.
        st = flush_buffer(*u);
        if (st == 0 && ::fsync(u->fd) != 0) st = status_from_errno(errno, kCloseError);
        // The temporary stays locked until it is in place (as in close_unit).
        const int holder = ::fcntl(u->fd, F_DUPFD_CLOEXEC, 0);
        if (::close(u->fd) != 0 && st == 0) st = status_from_errno(errno, kCloseError);
        u->fd = -1;
        members_.push_back({u->temp_name, u->name, u->keep_backup, holder});
    }
    unbind(unit);
    if (st != 0 && failed_ == 0) failed_ = st;
    return st;
}

int OutputSet::commit() {
    if (failed_ != 0) {
        drop();
        return failed_;
    }
    const int st = commit_output_set(members_);
    members_.clear();
    return st;
}

void OutputSet::drop() {
    for (const SetMember& m : members_) note_dropped_output(m.target);
    drop_output_set(members_);
    members_.clear();
}

int output_refusal(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return kFileNameError;
    return check_output(std::string(path), true);
}

std::string refused_file(std::string_view path, int status) {
    const std::string p(path);
    if (status == kIsAFolder && !is_folder(p) && is_folder(p + ".bak")) return p + ".bak";
    return p;
}

bool is_open(int unit) { return find(unit) != nullptr; }

bool in_use(std::string_view path, bool for_writing) {
    const std::string p(path);
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = ::flock(fd, (for_writing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // drops the probe's own lock, if it got one
    return held;
}

std::string file_name(int unit) {
    Unit* u = find(unit);
    return u ? u->name : std::string();
}

int unit_of_file(std::string_view path) {
    const std::string p(path);
    struct stat st {};
    const bool exists = ::stat(p.c_str(), &st) == 0;
    for (auto& [n, u] : state().units) {
        if (u.stream || u.scratch) continue;
        if (exists ? (u.dev == st.st_dev && u.ino == st.st_ino) : u.name == p) return n;
        if (!u.temp_name.empty() && u.name == p) return n;  // an output not yet in place
    }
    return 0;
}

bool inquire(int unit, UnitInfo& info) {
    Unit* u = find(unit);
    if (!u) return false;
    info.name = u->name;
    info.form = u->form;
    info.access = u->access;
    info.read_only = u->read_only;
    info.scratch = u->scratch;
    info.standard_stream = !u->owned;
    info.other_byte_order = u->swap;
    info.recl = u->recl;
    return true;
}

namespace {

int put_line(Unit* u, std::string_view line) {
    if (int st = prepare_write(u, Form::Formatted)) return st;
    if (u->len + line.size() < kBufferSize) {
        // The common case: one copy into the buffer.
        char* b = u->buffer() + u->len;
        if (!line.empty()) std::memcpy(b, line.data(), line.size());
        b[line.size()] = '\n';
        u->len += line.size() + 1;
    } else {
        if (int st = put(*u, line.data(), line.size())) return st;
        if (int st = put(*u, "\n", 1)) return st;
    }
    return u->owned ? 0 : flush_buffer(*u);
}

bool same_file(int fd1, int fd2) {
    struct stat a {}, b {};
    return ::fstat(fd1, &a) == 0 && ::fstat(fd2, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A line the unit could not write (status ST) kept on its failure copy.
void copy_on_failure(Unit& u, std::string_view line, int st) {
    if (u.failure_fd < 0) return;
    const auto put_fd = [&](std::string_view text) {
        std::string l(text);
        l += '\n';
        const char* p = l.data();
        std::size_t n = l.size();
        while (n > 0) {
            const ssize_t w = ::write(u.failure_fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    };
    if (!u.failure_told) {
        u.failure_told = true;
        std::string text = io_status_text(st);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        put_fd(" *** THE FILE " + u.name + " CANNOT BE WRITTEN (" + text + "); ITS LINES FROM HERE ON ARE NOT IN IT.");
    }
    // A terminal that the echo reaches shows the line already.
    if (u.echo_fd >= 0 && !u.echo_failed && same_file(u.echo_fd, u.failure_fd)) return;
    put_fd(line);
}

}  // namespace

int write_line(int unit, std::string_view line) {
    Unit* u = find(unit);
    const int st = put_line(u, line);
    if (u == nullptr) return st;
    // The echo is the terminal's copy: it is made whether or not the file
    // took the line.
    if (u->echo_fd >= 0) {
        echo(*u, line.data(), line.size());
        echo(*u, "\n", 1);
    }
    if (st != 0) copy_on_failure(*u, line, st);
    return st;
}

int write_partial(int unit, std::string_view text) {
    Unit* u = find(unit);
    if (int st = prepare_write(u, Form::Formatted)) return st;
    if (int st = put(*u, text.data(), text.size())) return st;
    echo(*u, text.data(), text.size());
    return u->owned ? 0 : flush_buffer(*u);
}

namespace {

constexpr std::size_t kAnyLength = std::numeric_limits<std::size_t>::max();

// One line into LINE; a line of more than MOST characters (its CR before the
// LF not counted) is refused as soon as its first MOST + 2 bytes are seen,
// LINE then holding what was taken of it.
int read_line_upto(int unit, std::string& line, std::size_t most) {
    Unit* u = find(unit);
    if (int st = prepare_read(u, Form::Formatted)) return st;
    line.clear();
    bool any = false;
    // Room for MOST characters and a CR; one byte beyond it is a line too long.
    const std::size_t room = most == kAnyLength ? most : most + 1;
    for (;;) {
        if (u->cur == u->len) {
            const ssize_t r = refill(*u);
            if (r < 0) return static_cast<int>(-r);
            if (r == 0) {
                if (!any) {
                    u->at_end = true;
                    return kEndOfFile;
                }
                break;  // a last line without its end
            }
        }
        const char* b = u->buf.get() + u->cur;
        const std::size_t avail = u->len - u->cur;
        const void* nl = std::memchr(b, '\n', avail);
        const std::size_t k = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - b) : avail;
        if (k > room - line.size()) {
            // Too long: the unit stays inside the line, the caller gives it up.
            const std::size_t take = room - line.size();
            line.append(b, take);
            u->cur += take;
            ++u->line_no;
            return kInputRecordTooLong;
        }
        line.append(b, k);
        if (nl) {
            u->cur += k + 1;
            break;
        }
        u->cur = u->len;
        any = true;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++u->line_no;
    return line.size() > most ? kInputRecordTooLong : 0;
}

}  // namespace

int read_line(int unit, std::string& line) { return read_line_upto(unit, line, kAnyLength); }

int read_line(int unit, std::string& line, std::size_t most) { return read_line_upto(unit, line, most); }

bool read_line_in_place(int unit, std::string_view& line) {
    Unit* u = find(unit);
    if (u == nullptr || u->form != Form::Formatted || u->access != Access::Sequential || u->mode != Mode::Read ||
        u->cur >= u->len)
        return false;
    const char* b = u->buf.get() + u->cur;
    const void* nl = std::memchr(b, '\n', u->len - u->cur);
    if (nl == nullptr) return false;
    std::size_t k = static_cast<std::size_t>(static_cast<const char*>(nl) - b);
    u->at_end = false;
    u->cur += k + 1;
    ++u->line_no;
    if (k > 0 && b[k - 1] == '\r') --k;
    line = std::string_view(b, k);
    return true;
}

std::int64_t line_number(int unit) {
    const Unit* u = find(unit);
    return u ? u->line_no : 0;
}

namespace {

// A formatted sequential unit on a file with positions, in read mode.
int positioned_lines(Unit* u) {
    if (!u) return kOpenRequired;
    if (u->form != Form::Formatted || u->access != Access::Sequential || u->stream) return kMixedAccess;
    return to_read(*u);
}

}  // namespace

int read_point(int unit, ReadPoint& at) {
    Unit* u = find(unit);
    if (int st = positioned_lines(u)) return st;
    at.offset = u->tell();
    at.line_no = u->line_no;
    at.serial = u->serial;
    return 0;
}

int move_to(int unit, const ReadPoint& at) {
    Unit* u = find(unit);
    if (int st = positioned_lines(u)) return st;
    if (at.serial != u->serial || at.offset < 0) return kMixedAccess;
    u->at_end = false;
    u->line_no = at.line_no;
    return seek(*u, at.offset);
}

int hold_position(int unit, const ReadPoint* point, bool* released) {
    Unit* u = find(unit);
    if (int st = positioned_lines(u)) return st;
    if (point == nullptr || released == nullptr || point->serial != u->serial || point->offset < 0)
        return kMixedAccess;
    u->hold.end();
    u->hold.point = point;
    u->hold.released = released;
    *released = false;
    return 0;
}

void release_position(int unit) {
    static_cast<void>(find(unit));  // settles a held unit
}

int duplicate_descriptor(int unit) {
    Unit* u = find(unit);
    if (positioned_lines(u) != 0) return -1;
    // Far above the descriptors the program's own opens take, so that the
    // numbers they get (and show) stay as they are without it.
    const int fd = ::fcntl(u->fd, F_DUPFD_CLOEXEC, 512);
    return fd >= 0 ? fd : ::fcntl(u->fd, F_DUPFD_CLOEXEC, 0);
}

int write_record(int unit, std::span<const std::byte> data) {
    Unit* u = find(unit);
    if (int st = prepare_write(u, Form::Unformatted)) return st;
    if (data.size() > kMaxRecord) return kInconsistentRecordLength;
    const auto n = static_cast<std::uint32_t>(data.size());
    char marker[4];
    store_marker(marker, n, u->swap);
    if (u->len + data.size() + 8 <= kBufferSize) {
        char* b = u->buffer() + u->len;
        std::memcpy(b, marker, 4);
        if (n) std::memcpy(b + 4, data.data(), n);
        std::memcpy(b + 4 + n, marker, 4);
        u->len += data.size() + 8;
        return 0;
    }
    if (int st = put(*u, marker, 4)) return st;
    if (int st = put(*u, reinterpret_cast<const char*>(data.data()), data.size())) return st;
    return put(*u, marker, 4);
}

int read_record(int unit, std::vector<std::byte>& data) {
    Unit* u = find(unit);
    if (int st = prepare_read(u, Form::Unformatted)) return st;
    // The common record: both markers and the data in the read buffer.
    if (u->mode == Mode::Read && u->len - u->cur >= 8) {
        const char* b = u->buf.get() + u->cur;
        const std::uint32_t n = load_marker(b, u->swap);
        if (n <= u->len - u->cur - 8 && load_marker(b + 4 + n, u->swap) == n) {
            data.resize(n);
            if (n > 0) std::memcpy(data.data(), b + 4, n);
            u->cur += static_cast<std::size_t>(n) + 8;
            return 0;
        }
    }
    const std::int64_t at = u->tell();
    char marker[4];
    ssize_t r = get(*u, marker, 4);
    if (r < 0) return static_cast<int>(-r);
    if (r == 0) {
        u->at_end = true;
        return kEndOfFile;
    }
    auto fail = [&](int st) {
        seek(*u, at);
        return st;
    };
    if (r < 4) return fail(kEndDuringRead);
    const std::uint32_t n = load_marker(marker, u->swap);
    if (n > kMaxRecord) return fail(kBadUnformatted);
    // A record longer than what is left of the file is refused before any
    // memory is taken for it (a damaged marker must not allocate gigabytes).
    if (n > kBufferSize) {
        const std::int64_t size = file_size(*u);
        if (size >= 0 && at + 8 + static_cast<std::int64_t>(n) > size) return fail(kEndDuringRead);
    }
    data.resize(n);
    r = get(*u, reinterpret_cast<char*>(data.data()), n);
    if (r < 0) return fail(static_cast<int>(-r));
    if (static_cast<std::uint32_t>(r) != n) return fail(kEndDuringRead);
    r = get(*u, marker, 4);
    if (r < 0) return fail(static_cast<int>(-r));
    if (r != 4) return fail(kEndDuringRead);
    if (load_marker(marker, u->swap) != n) return fail(kBadUnformatted);
    return 0;
}

int set_other_byte_order(int unit, bool on) {
    Unit* u = find(unit);
    if (!u) return kOpenRequired;
    u->swap = on;
    return 0;
}

int probe_record_order(int unit, bool& swapped) {
    Unit* u = find(unit);
    if (int st = prepare_read(u, Form::Unformatted)) return st;
    if (u->stream) return kMixedAccess;
    const std::int64_t at = u->tell();
    const std::int64_t size = file_size(*u);
    char head[4];
    const ssize_t r = raw_read(*u, head, 4, at);
    if (r < 0) return static_cast<int>(-r);
    if (r == 0) return kEndOfFile;
    if (r < 4) return kBadUnformatted;
    for (bool swap : {u->swap, !u->swap}) {
        const std::uint32_t n = load_marker(head, swap);
        if (n > kMaxRecord || at + 8 + static_cast<std::int64_t>(n) > size) continue;
        char tail[4];
        if (raw_read(*u, tail, 4, at + 4 + n) != 4 || load_marker(tail, swap) != n) continue;
        swapped = swap;
        return 0;
    }
    return kBadUnformatted;
}

int write_direct(int unit, std::int64_t recno, std::span<const std::byte> data) {
    Unit* u = find(unit);
    if (!u) return kOpenRequired;
    if (u->access != Access::Direct) return kMixedAccess;
    if (u->read_only) return kWriteToReadOnly;
    if (recno < 1 || recno > INT64_MAX / u->recl) return kRecordOutsideRange;
    if (data.size() > static_cast<std::size_t>(u->recl)) return kInconsistentRecordLength;
    if (int st = seek(*u, (recno - 1) * u->recl)) return st;
    if (int st = to_write(*u)) return st;
    if (int st = put(*u, reinterpret_cast<const char*>(data.data()), data.size())) return st;
    static constexpr char zeros[4096] = {};
    for (std::size_t pad = static_cast<std::size_t>(u->recl) - data.size(); pad > 0;) {
        const std::size_t k = std::min(pad, sizeof zeros);
        if (int st = put(*u, zeros, k)) return st;
        pad -= k;
    }
    return 0;
}

int read_direct(int unit, std::int64_t recno, std::span<std::byte> data) {
    Unit* u = find(unit);
    if (!u) return kOpenRequired;
    if (u->access != Access::Direct) return kMixedAccess;
    if (recno < 1 || recno > INT64_MAX / u->recl) return kRecordOutsideRange;
    if (data.size() > static_cast<std::size_t>(u->recl)) return kInconsistentRecordLength;
    if (int st = to_read(*u)) return st;
    if (int st = seek(*u, (recno - 1) * u->recl)) return st;
    const ssize_t r = get(*u, reinterpret_cast<char*>(data.data()), data.size());
    if (r < 0) return static_cast<int>(-r);
    if (static_cast<std::size_t>(r) != data.size()) return kNonExistentRecord;
    return 0;
}

int rewind(int unit) {
    Unit* u = find(unit);
    if (!u) return kOpenRequired;
    u->at_end = false;
    u->line_no = 0;
    if (u->stream) return flush_buffer(*u);
    if (int st = to_read(*u)) return st;
    return seek(*u, 0);
}

int backspace(int unit) {
    Unit* u = find(unit);
    if (!u) return kOpenRequired;
    if (u->access != Access::Sequential) return kMixedAccess;
    if (u->stream) return kBackspaceError;
    if (int st = to_read(*u)) return st;
    if (u->at_end) {
        // Back before the end of the file: the position stays at the end.
        u->at_end = false;
        return 0;
    }
    const std::int64_t pos = u->tell();
    if (pos == 0) return 0;
    if (u->line_no > 0) --u->line_no;
    if (u->form == Form::Unformatted) {
        if (pos < 8) return kBackspaceError;
        char marker[4];
        if (raw_read(*u, marker, 4, pos - 4) != 4) return kBackspaceError;
        const std::uint32_t n = load_marker(marker, u->swap);
        if (n > kMaxRecord || pos < 8 + static_cast<std::int64_t>(n)) return kBackspaceError;
        return seek(*u, pos - 8 - static_cast<std::int64_t>(n));
    }
    // Formatted: to just after the line end before the previous line. The
    // line just read ends at pos - 1 unless it was a last line without one.
    std::int64_t end = pos;
    char last;
    if (raw_read(*u, &last, 1, pos - 1) != 1) return kBackspaceError;
    if (last == '\n') --end;
    char chunk[4096];
    while (end > 0) {
        const std::int64_t from = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(sizeof chunk));
        const auto k = static_cast<std::size_t>(end - from);
        if (raw_read(*u, chunk, k, from) != static_cast<ssize_t>(k)) return kBackspaceError;
        for (std::size_t i = k; i > 0; --i)
            if (chunk[i - 1] == '\n') return seek(*u, from + static_cast<std::int64_t>(i));
        end = from;
    }
    return seek(*u, 0);
}

int endfile(int unit) {
    Unit* u = find(unit);
    if (!u) return kOpenRequired;
    if (u->read_only) return kWriteToReadOnly;
    if (u->access != Access::Sequential) return kMixedAccess;
    if (int st = flush_buffer(*u)) return st;
    if (u->stream) return 0;
    const std::int64_t pos = u->tell();
    u->serial = next_serial();
    if (::ftruncate(u->fd, pos) != 0) return status_from_errno(errno, kEndfileError);
    u->mode = Mode::Read;
    u->start = pos;
    u->len = u->cur = 0;
    u->at_end = true;
    return 0;
}

int flush(int unit) {
    Unit* u = find(unit);
    if (!u) return kOpenRequired;
    return flush_buffer(*u);
}

int sync(int unit) {
    Unit* u = find(unit);
    if (!u) return kOpenRequired;
    if (int st = flush_buffer(*u)) return st;
    if (u->stream) return 0;
    if (::fsync(u->fd) != 0) return status_from_errno(errno, kWriteError);
    return 0;
}

int write_offset(int unit, std::int64_t& at) {
    Unit* u = find(unit);
    if (!u) return kOpenRequired;
    if (u->stream || u->access != Access::Sequential) return kMixedAccess;
    at = u->tell();
    return 0;
}

int cut_back(int unit, std::int64_t at) {
    Unit* u = find(unit);
    if (!u) return kOpenRequired;
    if (u->read_only) return kWriteToReadOnly;
    if (u->stream || u->access != Access::Sequential || at < 0 || at > u->tell()) return kMixedAccess;
    if (int st = flush_buffer(*u)) return st;
    if (::ftruncate(u->fd, at) != 0) return status_from_errno(errno, kEndfileError);
    u->mode = Mode::Write;
    u->serial = next_serial();
    u->start = at;
    u->len = u->cur = 0;
    u->at_end = false;
    return 0;
}

void set_echo(int unit, int fd) {
    if (Unit* u = find(unit)) {
        u->echo_fd = fd;
        u->echo_failed = false;
    }
}

void set_failure_copy(int unit, int fd) {
    if (Unit* u = find(unit)) {
        u->failure_fd = fd;
        u->failure_told = false;
    }
}

namespace {

struct StatusText {
    int code;
    std::string_view text;
};
constexpr std::array<StatusText, 61> kStatusTexts{{
    {21, "DUPLICATE FILE SPECIFICATIONS"},
    {22, "INPUT RECORD TOO LONG"},
    {23, "BACKSPACE ERROR"},
    {24, "END-OF-FILE DURING READ"},
    {25, "RECORD NUMBER OUTSIDE RANGE"},
    {26, "OPEN OR DEFINE FILE REQUIRED"},
    {27, "TOO MANY RECORDS IN I/O STATEMEMT"},
    {28, "CLOSE ERROR"},
    {29, "FILE NOT FOUND"},
    {30, "OPEN FAILURE"},
    {31, "MIXED FILE ACCESS MODE"},
    {32, "INVALID LOGICAL UNIT NUMBER"},
    {33, "ENDFILE ERROR"},
    {34, "UNIT ALREADY OPEN"},
    {35, "SEGMENTED RECORD FORMAT ERROR"},
    {36, "ATTEMPT TO ACCESS NON-EXISTENT RECORD"},
    {37, "INCONSISTENT RECORD LENGTH"},
    {38, "ERROR DURING WRITE"},
    {39, "ERROR DURING READ"},
    {40, "RECURSIVE I/O OPERATION"},
    {41, "INSUFFICIENT VIRTUAL MEMORY"},
    {42, "NO SUCH DEVICE"},
    {43, "FILE NAME SPECIFICATION ERROR"},
    {44, "INCONSISTENT RECORD TYPE"},
    {45, "KEYWORD VALUE ERROR IN OPEN STATEMENT"},
    {46, "INCONSISTENT OPEN/CLOSE PARAMETERS"},
    {47, "WRITE TO READONLY FILE"},
    {48, "INVALID ARGUMENT TO FORTRAN RUN-TIME LIBRARY"},
    {49, "INVALID KEY SPECIFICATION"},
    {50, "INCONSISTENT KEY CHANGE OR DUPLICATE KEY"},
    {51, "INCONSISTENT FILE ORGANIZATION"},
    {52, "SPECIFIED RECORD LOCKED"},
    {53, "NO CURRENT RECORD"},
    {54, "REWRITE ERROR"},
    {55, "DELETE ERROR"},
    {56, "UNLOCK ERROR"},
    {57, "FIND ERROR"},
    {59, "LIST-DIRECTED I/O SYNTAX ERROR"},
    {60, "INFINITE FORMAT LOOP"},
    {61, "FORMAT/VARIABLE-TYPE MISMATCH"},
    {62, "SYNTAX ERROR IN FORMAT"},
    {63, "OUTPUT CONVERSION ERROR"},
    {64, "INPUT CONVERSION ERROR"},
    {66, "OUTPUT STATEMENT OVERFLOWS RECORD"},
    {67, "INPUT STATEMENT REQUIRES TOO MUCH DATA"},
    {68, "VARIABLE FORMAT EXPRESSION VALUE ERROR"},
    {600, "ACCESS NOT ALLOWED"},
    {601, "FILE ALREADY EXISTS"},
    {602, "FILE NOT FOUND"},
    {603, "TOO MANY OPEN FILES"},
    {605, "ILLEGAL STRUCTURE FOR UNFORMATTED FILE"},
    {607, "FILE READ-ONLY OR LOCKED AGAINST WRITING"},
    {608, "NO SPACE LEFT ON DEVICE"},
    {612, "FILE NOT OPEN FOR READING OR FILE LOCKED"},
    {613, "END OF FILE ENCOUNTERED"},
    {620, "FILE NAME IS A FOLDER, NOT A FILE"},
    {621, "FOLDER OF THE FILE NOT FOUND"},
    {622, "FILE SIZE LIMIT EXCEEDED"},
    {623, "FILE NAME TOO LONG: AT MOST 237 BYTES, ITS FOLDER NOT COUNTED"},
    {624, "STOPPED BY CONTROL-C: THE FILE KEEPS WHAT IT HELD"},
    {616, "INVALID NUMBER IN INPUT"},
}};

}  // namespace

static_assert(kMaxMadeName == 237, "the text of status 623 gives the limit");

std::string io_status_text(int code) {
    char head[40];
    std::string t;
    for (const auto& e : kStatusTexts) {
        if (e.code == code) {
            std::snprintf(head, sizeof head, "%6d:", code);
            t = head;
            t += e.text;
            break;
        }
    }
    if (t.empty()) {
        std::snprintf(head, sizeof head, "OPERATING SYSTEM MESSAGE NO.: %6d", code);
        t = head;
    }
    t.resize(72, ' ');
    return t;
}

void sweep_folder(const std::string& folder, bool again) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    if (!platform_state().swept_folders.insert(dir.empty() ? "./" : dir).second && !again) return;
    sweep_leftovers(dir);
}

}  // namespace brx::recio
