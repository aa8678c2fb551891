// The rollback journal of the data files a command writes: a command leaves
// each file it writes as it was before the command or as it is after it,
// whatever stops it (a full disk, a file-size limit, Ctrl-C, a kill).
//
// States of a journaled file (a named file opened for writing):
//   clean    - no command runs, or the command has not written the file yet;
//              no side file;
//   written  - the command wrote the file: its side file `.NAME.brx-undo`
//              holds its length and identity (device, inode) before the
//              command and the first bytes of every page the command changed;
//   clean again through the commit (every changed buffer written, the file
//              on the disk, then the side file removed) or the rollback (the
//              pages put back, the file cut to its length, on the disk, then
//              the side file removed). A run that stopped leaves the side
//              file; the next open of the file plays it back first.
//
// What holds:
//  - a page of the file is never written in a command unless its first
//    bytes are in the side file on the disk (written and synced before);
//  - a side file whose head is not whole was made before the file was
//    touched: it is removed and nothing is played back;
//  - a side file whose identity is not the file's belongs to a file since
//    replaced: it is removed, not played back;
//  - a file another session holds is never played back (its side file is
//    that session's own).
//
// Side file: 32 bytes of head ("BRXUNDO1", length, device, inode, each 8
// bytes), then records of (byte offset, byte count, the bytes), native order.
#include "datastore/internal/undo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "base/message.h"
#include "datastore/datastore.h"
#include "datastore/internal/dhs.h"
#include "datastore/internal/sysio.h"

namespace brx {
namespace {

constexpr std::int64_t kPage = 4096;
constexpr std::array<char, 8> kMagic = {'B', 'R', 'X', 'U', 'N', 'D', 'O', '1'};
constexpr std::size_t kHeadBytes = 32;
constexpr std::size_t kRecordHead = 16;

UndoState& undo() { return dhs_state().undo; }

// 0 or the system error number.
[[nodiscard]] int write_all(int fd, const void* data, std::size_t n, off_t at) {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t r = ::pwrite(fd, p, n, at);
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (r == 0) return EIO;
        p += r;
        n -= static_cast<std::size_t>(r);
        at += r;
    }
    return 0;
}

// Bytes read: fewer than N only at the end of the file; -1 on an error.
[[nodiscard]] ssize_t read_all(int fd, void* data, std::size_t n, off_t at) {
    auto* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, p + done, n - done, at + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

void put64(std::vector<char>& b, std::int64_t v) {
    char c[8];
    std::memcpy(c, &v, 8);
    b.insert(b.end(), c, c + 8);
}

std::int64_t get64(const char* p) {
    std::int64_t v = 0;
    std::memcpy(&v, p, 8);
    return v;
}

// The folder entry of a file made or removed reaches the disk.
void sync_folder_of(const std::string& name) {
    std::string dir = std::filesystem::path(name).parent_path().string();
    if (dir.empty()) dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the entry is made; only its timing on the disk is left to the system
    static_cast<void>(::fsync(fd));
    ::close(fd);
}

void remove_side(const std::string& side) {
    if (::unlink(side.c_str()) == 0) sync_folder_of(side);
}

// A report about the file NAME: through the message library once it is
// started (the user sees it), on the print unit before.
void report(std::initializer_list<std::string_view> lines, const std::string& name, int severity) {
    if (!message_library_initialised()) {
        for (std::string_view l : lines) dhs_print(" " + std::string(l));
        dhs_print("     " + name);
        return;
    }
    for (std::string_view l : lines) MSGPUT(l);
    MSGATX(1, name);
    MSGUSE(severity);
}

enum class Playback { Nothing, Restored, Stale, Failed };

// The side file SIDE played back into the file open on FD (for writing);
// the side file is removed unless the play back failed.
[[nodiscard]] Playback play_back(const std::string& side, int fd) {
    const int s = ::open(side.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (s < 0) return errno == ENOENT ? Playback::Nothing : Playback::Failed;
    std::array<char, kHeadBytes> head{};
    if (read_all(s, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) ||
        !std::equal(kMagic.begin(), kMagic.end(), head.begin())) {
        ::close(s);
        remove_side(side);
        return Playback::Nothing;
    }
    const std::int64_t length = get64(head.data() + 8);
    struct stat st {};
    if (::fstat(fd, &st) != 0 ||
        static_cast<std::uint64_t>(st.st_dev) != static_cast<std::uint64_t>(get64(head.data() + 16)) ||
        static_cast<std::uint64_t>(st.st_ino) != static_cast<std::uint64_t>(get64(head.data() + 24)) || length < 0) {
        ::close(s);
        remove_side(side);
        return Playback::Stale;
    }
    bool ok = st.st_size == length || ::ftruncate(fd, length) == 0;
    std::vector<char> page(static_cast<std::size_t>(kPage));
    off_t at = kHeadBytes;
    while (ok) {
        std::array<char, kRecordHead> rh{};
        if (read_all(s, rh.data(), rh.size(), at) != static_cast<ssize_t>(rh.size())) break;
        const std::int64_t off = get64(rh.data());
        const std::int64_t n = get64(rh.data() + 8);
        // A record cut by the stop: its page was not written yet.
        if (off < 0 || n <= 0 || n > kPage || off + n > length) break;
        if (read_all(s, page.data(), static_cast<std::size_t>(n), at + static_cast<off_t>(kRecordHead)) != n) break;
        ok = write_all(fd, page.data(), static_cast<std::size_t>(n), off) == 0;
        at += static_cast<off_t>(kRecordHead) + n;
    }
    ::close(s);
    if (!ok || ::fsync(fd) != 0) return Playback::Failed;
    remove_side(side);
    return Playback::Restored;
}

// The journal of the file NAME written through HANDLE in this command,
// made at its first write; nullptr with ERR set when the side file could
// not be made.
UndoFile* journal_of(Word handle, const std::string& name, int& err) {
    UndoState& u = undo();
    const auto found = u.files.find(name);
    if (found != u.files.end()) {
        found->second.handle = handle;
        return &found->second;
    }
    struct stat st {};
    if (::fstat(static_cast<int>(handle), &st) != 0) {
        err = errno;
        return nullptr;
    }
    UndoFile f;
    f.side = undo_side_name(name);
    f.length = st.st_size;
    f.dev = static_cast<std::uint64_t>(st.st_dev);
    f.ino = static_cast<std::uint64_t>(st.st_ino);
    f.handle = handle;
    f.side_fd = ::open(f.side.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f.side_fd < 0) {
        err = errno;
        return nullptr;
    }
    std::vector<char> head(kMagic.begin(), kMagic.end());
    put64(head, f.length);
    put64(head, static_cast<std::int64_t>(f.dev));
    put64(head, static_cast<std::int64_t>(f.ino));
    err = write_all(f.side_fd, head.data(), head.size(), 0);
    if (err == 0 && ::fdatasync(f.side_fd) != 0) err = errno;
    if (err != 0) {
        ::close(f.side_fd);
        remove_side(f.side);
        return nullptr;
    }
    sync_folder_of(f.side);
    f.side_end = static_cast<std::int64_t>(head.size());
    return &u.files.emplace(name, std::move(f)).first->second;
}

void close_side(UndoFile& f) {
    if (f.side_fd >= 0) ::close(f.side_fd);
    f.side_fd = -1;
}

}  // namespace

std::string undo_side_name(const std::string& name) {
    const std::filesystem::path p(name);
    return (p.parent_path() / ("." + p.filename().string() + ".brx-undo")).string();
}

bool undo_recover(const std::string& name) {
    const std::string side = undo_side_name(name);
    struct stat st {};
    if (::lstat(side.c_str(), &st) != 0) return true;
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        remove_side(side);  // its file is gone
        return true;
    }
    if (fd < 0) {
        report({"THE FILE WAS LEFT HALF WRITTEN BY A RUN THAT STOPPED, AND MAY NOT BE WRITTEN NOW:"}, name, 2);
        return false;
    }
    // A file another session holds: its side file is that session's.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    const Playback r = play_back(side, fd);
    ::close(fd);
    if (r == Playback::Restored) {
        report({"A RUN STOPPED IN THE MIDDLE OF A COMMAND THAT WROTE THIS FILE; IT IS PUT BACK",
                "AS IT WAS BEFORE THAT COMMAND:"},
               name, 1);
    } else if (r == Playback::Failed) {
        report({"THE FILE WAS LEFT HALF WRITTEN BY A RUN THAT STOPPED, AND COULD NOT BE PUT BACK:"}, name, 2);
        return false;
    }
    return true;
}

void undo_opened(Word handle, const std::string& name, bool writing) {
    if (writing) undo().journaled[handle] = name;
}

int undo_before_write(Word handle, std::int64_t pos, std::int64_t bytes, bool& discard) {
    discard = false;
    UndoState& u = undo();
    const auto it = u.journaled.find(handle);
    if (it == u.journaled.end()) return 0;
    if (u.discarding) {
        discard = true;
        return 0;
    }
    if (!u.active || bytes <= 0) return 0;
    int err = 0;
    UndoFile* f = journal_of(handle, it->second, err);
    if (f == nullptr) {
        u.failed = true;
        return err;
    }
    const std::int64_t end = std::min(pos + bytes, f->length);
    std::vector<char> rec;
    std::vector<std::int64_t> pages;
    for (std::int64_t p = pos / kPage; p * kPage < end; ++p) {
        if (f->saved.count(p) > 0) continue;
        const std::int64_t off = p * kPage;
        const std::int64_t n = std::min(kPage, f->length - off);
        put64(rec, off);
        put64(rec, n);
        const std::size_t at = rec.size();
        rec.resize(at + static_cast<std::size_t>(n));
        if (read_all(static_cast<int>(handle), rec.data() + at, static_cast<std::size_t>(n), off) != n) {
            u.failed = true;
            return EIO;
        }
        pages.push_back(p);
    }
    if (rec.empty()) return 0;
    err = write_all(f->side_fd, rec.data(), rec.size(), f->side_end);
    if (err == 0 && ::fdatasync(f->side_fd) != 0) err = errno;
    if (err != 0) {
        // What did get there is cut off again: the side file ends with whole records.
        static_cast<void>(::ftruncate(f->side_fd, f->side_end));
        u.failed = true;
        return err;
    }
    f->side_end += static_cast<std::int64_t>(rec.size());
    f->saved.insert(pages.begin(), pages.end());
    return 0;
}

void undo_write_failed(Word handle) {
    UndoState& u = undo();
    if (u.active && u.journaled.count(handle) > 0) u.failed = true;
}

void undo_closing(Word handle) {
    UndoState& u = undo();
    const auto it = u.journaled.find(handle);
    if (it == u.journaled.end()) return;
    const auto f = u.files.find(it->second);
    if (f != u.files.end() && f->second.handle == handle) {
        if (!u.discarding && ::fsync(static_cast<int>(handle)) != 0) u.failed = true;
        f->second.handle = -1;
    }
    u.journaled.erase(it);
}

void undo_reset() {
    for (auto& [name, f] : undo().files) close_side(f);
}

// ---- The face -----------------------------------------------------------------

void begin_file_changes() {
    UndoState& u = undo();
    u.active = true;
    u.failed = false;
    u.refused = false;
    u.discarding = false;
}

bool file_changes_failed() { return undo().failed; }

void fail_file_changes() {
    if (undo().active) undo().failed = true;
}

void refuse_file_changes() {
    if (undo().active) undo().refused = true;
}

bool file_changes_refused() { return undo().refused; }

bool commit_file_changes() {
    UndoState& u = undo();
    if (u.refused) return false;  // to be rolled back, not kept
    DhsState& s = dhs_state();
    // Every changed buffer of a file in a folder reaches the file and the
    // disk; a warning or failure left by the command stays for its caller.
    const Word saved = IERR();
    IERR() = 0;
    for (Word f = 1; f <= s.nmdf && IERR() >= 0; ++f) {
        if (!md_file_open(f) || md_file_read_only(f) || unit_is_scratch(s.w(file_entry(f) + entry::kUnitIndex)))
            continue;
        // A file whose words the command did not change is left alone: a
        // command that only reads costs nothing.
        Word& flushed = u.flushed_generation[f];
        if (dhs_file_write_generation(f) == flushed && u.files.count(md_file_name(f)) == 0) continue;
        FLSH02(f);
        flushed = dhs_file_write_generation(f);
    }
    if (IERR() < 0 || u.failed) {
        u.failed = true;
        return false;
    }
    IERR() = saved;
    for (auto& [name, f] : u.files) {
        if (f.handle >= 0 && ::fsync(static_cast<int>(f.handle)) != 0) {
            u.failed = true;
            return false;
        }
    }
    for (auto& [name, f] : u.files) {
        close_side(f);
        remove_side(f.side);
    }
    u.files.clear();
    u.active = false;
    return true;
}

void discard_file_writes(bool on) { undo().discarding = on; }

int roll_back_file_changes() {
    UndoState& u = undo();
    u.active = false;
    int restored = 0;
    bool ok = true;
    for (auto& [name, f] : u.files) {
        close_side(f);
        if (f.handle >= 0) {
            // Still open: its buffers and head are the data store's, and
            // would not agree with pages put back under them.
            static_cast<void>(::fsync(static_cast<int>(f.handle)));
            remove_side(f.side);
            continue;
        }
        const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                remove_side(f.side);
            else
                ok = false;
            continue;
        }
        const Playback r = play_back(f.side, fd);
        ::close(fd);
        if (r == Playback::Restored) ++restored;
        if (r == Playback::Failed) ok = false;
    }
    u.files.clear();
    u.failed = false;
    u.refused = false;
    return ok ? restored : -1;
}

}  // namespace brx
