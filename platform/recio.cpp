// First cut of the record I/O layer over stdio streams. The unit table maps
// unit numbers to open files; units 5 and 6 are bound to the standard streams
// until something else is opened on them.
#include "platform/recio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace brx::recio {
namespace {

struct Unit {
    std::FILE* fp = nullptr;
    bool owned = true;      // false for the standard streams
    std::string name;
    std::string scratch_path;  // removed on close
    Form form = Form::Formatted;
    Access access = Access::Sequential;
    bool read_only = false;
    int recl = 0;
    int echo_fd = -1;
    bool partial = false;   // a line was begun by write_partial
    bool last_was_write = false;
};

struct State {
    std::map<int, Unit> units;
    State() {
        units[5] = Unit{stdin, false, {}, {}, Form::Formatted, Access::Sequential, true, 0, -1, false, false};
        units[6] = Unit{stdout, false, {}, {}, Form::Formatted, Access::Sequential, false, 0, -1, false, false};
    }
};

State& state() {
    static State s;
    return s;
}

Unit* find(int unit) {
    auto& u = state().units;
    auto it = u.find(unit);
    return it == u.end() ? nullptr : &it->second;
}

int close_unit(Unit& u, bool keep) {
    int st = 0;
    if (u.fp && u.owned) {
        if (std::fclose(u.fp) != 0) st = kCloseError;
    } else if (u.fp) {
        std::fflush(u.fp);
    }
    u.fp = nullptr;
    if (!u.scratch_path.empty()) {
        ::unlink(u.scratch_path.c_str());
    } else if (!keep && !u.name.empty()) {
        ::unlink(u.name.c_str());
    }
    return st;
}

int write_all(std::FILE* fp, const void* p, std::size_t n) {
    if (n && std::fwrite(p, 1, n, fp) != n) return status_from_errno(errno);
    return 0;
}

}  // namespace

int status_from_errno(int err) {
    switch (err) {
        case ENOENT: return kFileNotFound;
        case EEXIST: return kFileExists;
        case EACCES: case EPERM: return kAccessNotAllowed;
        case EROFS: return kReadOnlyOrLocked;
        case EMFILE: case ENFILE: return kTooManyOpenFiles;
        case ENOSPC: case EDQUOT: case EFBIG: return kNoSpace;
        case ENAMETOOLONG: return kFileNameError;
        case ENOMEM: return kNoMemory;
        case EISDIR: return kOpenFailure;
        default: return err > 0 ? kWriteError : kOpenFailure;
    }
}

int open(int unit, const OpenSpec& spec) {
    if (unit <= 0) return kInvalidUnit;
    if (Unit* old = find(unit)) {
        close_unit(*old, true);
        state().units.erase(unit);
    }
    Unit u;
    u.form = spec.form;
    u.access = spec.access;
    u.recl = spec.recl;
    u.read_only = spec.action == Action::Read;
    if (spec.access == Access::Direct && spec.recl <= 0) return kKeywordValueError;

    int flags = u.read_only ? O_RDONLY : O_RDWR;
    std::string path = spec.file;
    switch (spec.status) {
        case OpenStatus::Old: break;
        case OpenStatus::New: flags |= O_CREAT | O_EXCL; break;
        case OpenStatus::Unknown: if (!u.read_only) flags |= O_CREAT; break;
        case OpenStatus::Replace: flags |= O_CREAT | O_TRUNC; break;
        case OpenStatus::Scratch: {
            const char* tmp = std::getenv("TMPDIR");
            std::string dir = (tmp && *tmp) ? tmp : "/tmp";
            std::string templ = dir + "/brxscrXXXXXX";
            int fd = ::mkstemp(templ.data());
            if (fd < 0) return status_from_errno(errno);
            ::fchmod(fd, 0600);
            u.fp = ::fdopen(fd, "w+b");
            if (!u.fp) { ::close(fd); ::unlink(templ.c_str()); return kOpenFailure; }
            u.scratch_path = templ;
            u.name = templ;
            state().units[unit] = std::move(u);
            return 0;
        }
    }
    if (path.empty()) return kFileNameError;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return status_from_errno(errno);
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) { ::close(fd); return kOpenFailure; }
    u.fp = ::fdopen(fd, u.read_only ? "rb" : "r+b");
    if (!u.fp) { int e = errno; ::close(fd); return status_from_errno(e); }
    if (spec.position == Position::Append) std::fseek(u.fp, 0, SEEK_END);
    u.name = path;
    state().units[unit] = std::move(u);
    return 0;
}

int close(int unit, bool keep) {
    Unit* u = find(unit);
    if (!u) return 0;
    int st = close_unit(*u, keep);
    state().units.erase(unit);
    return st;
}

void close_all() {
    for (auto& [n, u] : state().units) close_unit(u, true);
    state().units.clear();
}

bool is_open(int unit) { return find(unit) != nullptr; }

std::string file_name(int unit) {
    Unit* u = find(unit);
    return u ? u->name : std::string();
}

int unit_of_file(std::string_view path) {
    for (auto& [n, u] : state().units)
        if (!u.name.empty() && u.name == path) return n;
    return 0;
}

static int prepare_write(Unit* u, Form form) {
    if (!u || !u->fp) return kOpenRequired;
    if (u->read_only) return kWriteToReadOnly;
    if (u->form != form) return kMixedAccess;
    if (!u->last_was_write && u->owned) std::fseek(u->fp, 0, SEEK_CUR);
    u->last_was_write = true;
    return 0;
}

static int prepare_read(Unit* u, Form form) {
    if (!u || !u->fp) return kOpenRequired;
    if (u->form != form) return kMixedAccess;
    if (u->last_was_write && u->owned) std::fseek(u->fp, 0, SEEK_CUR);
    u->last_was_write = false;
    return 0;
}

int write_line(int unit, std::string_view line) {
    Unit* u = find(unit);
    if (int st = prepare_write(u, Form::Formatted)) return st;
    int st = write_all(u->fp, line.data(), line.size());
    if (!st) st = write_all(u->fp, "\n", 1);
    if (u->echo_fd >= 0) {
        std::string s(line);
        s += '\n';
        [[maybe_unused]] auto r = ::write(u->echo_fd, s.data(), s.size());
    }
    if (!u->owned) std::fflush(u->fp);
    u->partial = false;
    return st;
}

int write_partial(int unit, std::string_view text) {
    Unit* u = find(unit);
    if (int st = prepare_write(u, Form::Formatted)) return st;
    int st = write_all(u->fp, text.data(), text.size());
    if (u->echo_fd >= 0) [[maybe_unused]] auto r = ::write(u->echo_fd, text.data(), text.size());
    std::fflush(u->fp);
    u->partial = true;
    return st;
}

int read_line(int unit, std::string& line) {
    Unit* u = find(unit);
    if (int st = prepare_read(u, Form::Formatted)) return st;
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(u->fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!any) return std::ferror(u->fp) ? kReadError : kEndOfFile;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return 0;
}

int write_record(int unit, std::span<const std::byte> data) {
    Unit* u = find(unit);
    if (int st = prepare_write(u, Form::Unformatted)) return st;
    if (data.size() > 0x7fffffffu) return kInconsistentRecordLength;
    std::uint32_t n = static_cast<std::uint32_t>(data.size());
    if (int st = write_all(u->fp, &n, 4)) return st;
    if (int st = write_all(u->fp, data.data(), data.size())) return st;
    return write_all(u->fp, &n, 4);
}

int read_record(int unit, std::vector<std::byte>& data) {
    Unit* u = find(unit);
    if (int st = prepare_read(u, Form::Unformatted)) return st;
    std::uint32_t n = 0, m = 0;
    std::size_t got = std::fread(&n, 1, 4, u->fp);
    if (got == 0) return std::ferror(u->fp) ? kReadError : kEndOfFile;
    if (got != 4 || n > 0x7fffffffu) return kBadUnformatted;
    if (u->recl > 0 && n > static_cast<std::uint32_t>(u->recl)) return kInputRecordTooLong;
    data.resize(n);
    if (std::fread(data.data(), 1, n, u->fp) != n) return kEndDuringRead;
    if (std::fread(&m, 1, 4, u->fp) != 4 || m != n) return kBadUnformatted;
    return 0;
}

int write_direct(int unit, std::int64_t recno, std::span<const std::byte> data) {
    Unit* u = find(unit);
    if (!u || !u->fp) return kOpenRequired;
    if (u->access != Access::Direct) return kMixedAccess;
    if (u->read_only) return kWriteToReadOnly;
    if (recno < 1) return kRecordOutsideRange;
    if (data.size() > static_cast<std::size_t>(u->recl)) return kInconsistentRecordLength;
    if (std::fseek(u->fp, static_cast<long>((recno - 1) * u->recl), SEEK_SET) != 0) return kWriteError;
    if (int st = write_all(u->fp, data.data(), data.size())) return st;
    std::vector<char> pad(static_cast<std::size_t>(u->recl) - data.size(), 0);
    return write_all(u->fp, pad.data(), pad.size());
}

int read_direct(int unit, std::int64_t recno, std::span<std::byte> data) {
    Unit* u = find(unit);
    if (!u || !u->fp) return kOpenRequired;
    if (u->access != Access::Direct) return kMixedAccess;
    if (recno < 1) return kRecordOutsideRange;
    if (data.size() > static_cast<std::size_t>(u->recl)) return kInconsistentRecordLength;
    if (std::fseek(u->fp, static_cast<long>((recno - 1) * u->recl), SEEK_SET) != 0) return kReadError;
    if (std::fread(data.data(), 1, data.size(), u->fp) != data.size()) return kNonExistentRecord;
    return 0;
}

int rewind(int unit) {
    Unit* u = find(unit);
    if (!u || !u->fp) return kOpenRequired;
    if (u->owned) std::fseek(u->fp, 0, SEEK_SET);
    return 0;
}

int backspace(int unit) {
    // Not needed by the first users of this layer; see the full layer.
    Unit* u = find(unit);
    if (!u || !u->fp) return kOpenRequired;
    return 23;
}

int endfile(int unit) {
    Unit* u = find(unit);
    if (!u || !u->fp) return kOpenRequired;
    if (u->read_only) return kWriteToReadOnly;
    std::fflush(u->fp);
    if (u->owned && ::ftruncate(::fileno(u->fp), std::ftell(u->fp)) != 0) return 33;
    return 0;
}

int flush(int unit) {
    Unit* u = find(unit);
    if (!u || !u->fp) return kOpenRequired;
    return std::fflush(u->fp) == 0 ? 0 : status_from_errno(errno);
}

void set_echo(int unit, int fd) {
    if (Unit* u = find(unit)) u->echo_fd = fd;
}

std::string io_status_text(int code) {
    std::string t(72, ' ');
    std::snprintf(t.data(), t.size() + 1, "OPERATING SYSTEM MESSAGE NO.:%7d", code);
    t.resize(72, ' ');
    for (auto& c : t) if (c == '\0') c = ' ';
    return t;
}

}  // namespace brx::recio
