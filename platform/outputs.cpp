// A session's own files claimed by name, and outputs put in place as one set
// (platform/internal/outputs.h, recio.h).
//
// Claims. A new session file is made under a hidden name, locked, and only
// then renamed to its name without replacing (or linked, where the file
// system cannot: link(2) fails on a name that exists too), so two sessions
// can never both take one name, and no session ever sees the file under its
// name unlocked. A file already there is taken over (kept as .bak)
// only under its own lock, after checking that the name still names it; one
// that another session holds is refused, and nothing is renamed.
//
// Sets. States of a set of outputs, by what stands on the disk:
//   writing    - the temporaries, locked by the session that writes them;
//                no set file. A kill leaves them unlocked: the next sweep of
//                their folder removes them (every output old).
//   committing - set files ".brx-setpart-<id>" written, on the disk, then
//                renamed to ".brx-set-<id>", one in each folder of the set,
//                each locked while its session lives. Until the last of them
//                stands the set is not committed: a sweep that finds one
//                with another missing drops the set (every output old).
//   placing    - every set file stands: the outputs are put in place in the
//                order of the set. A sweep that finds a set file no session
//                holds puts the rest in place (every output new).
//   done       - the set files removed.
// What holds: no output is put in place before every set file stands, and
// no set file is removed before every output is in place; so a kill leaves
// the outputs of a set all old or, once its next sweep has run, all new.
//
// Set file: "BRXSET1", then one line "M <n> <path>" for each set file of the
// set and one line "O <backup> <n> <temporary> <n> <output>" for each output
// in its order (paths absolute, each with its length before it), then "END".
#include "platform/internal/outputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/internal/state.h"
#include "platform/recio.h"

namespace brx::recio {
namespace {

constexpr std::string_view kSetPrefix = ".brx-set-";
constexpr std::string_view kPartPrefix = ".brx-setpart-";
constexpr std::string_view kSetMagic = "BRXSET1";

// --- claims -------------------------------------------------------------------------

// Same file: both descriptors' (or the descriptor's and the name's) device and inode.
bool names_file(const std::string& path, int fd) {
    struct stat named {}, held {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The lock of FD taken without waiting: 0, 1 when another open holds it, -1
// when the file system has no locks (then nobody holds one either).
int try_lock(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    return errno == EWOULDBLOCK ? 1 : -1;
}

int claim_existing(const std::string& path, int& fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return status_from_errno(errno);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(fd);
            return status_from_errno(e);
        }
        if (try_lock(fd) == 1) {
            ::close(fd);
            return kReadOnlyOrLocked;
        }
        // Renamed (kept as .bak by a session that made a new one) between
        // the open and the lock: the name now names another file.
        if (names_file(path, fd)) return 0;
        ::close(fd);
    }
    fd = -1;
    return kOpenFailure;
}

// The file at PATH that a new session file is to replace: kept as .bak
// under its lock when BACKUP. 0 to try the link again, or a status.
int move_aside(const std::string& path, bool backup) {
    const int old = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (old < 0) return errno == ENOENT ? 0 : status_from_errno(errno);
    struct stat st {};
    int status = 0;
    if (::fstat(old, &st) != 0) {
        status = status_from_errno(errno);
    } else if (S_ISDIR(st.st_mode)) {
        status = kIsAFolder;
    } else if (try_lock(old) == 1) {
        status = kReadOnlyOrLocked;
    } else if (!names_file(path, old)) {
        status = 0;  // replaced meanwhile: look again
    } else if (!backup) {
        status = kFileExists;
    } else if (::rename(path.c_str(), (path + ".bak").c_str()) != 0) {
        const int e = errno;
        status = e == EISDIR || e == ENOTEMPTY || e == EEXIST ? kIsAFolder : status_from_errno(e);
    }
    ::close(old);
    return status;
}

// A hidden file beside PATH, created exclusively and locked. A sweep of
// stale temporaries may take a fresh one before it is locked (the lock then
// holds a file without a name): another is made.
int locked_hidden_file(const std::string& path, std::string& temp, int& fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = hidden_name(path);
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            struct stat st {};
            if (try_lock(fd) != 1 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return 0;
            ::close(fd);
            continue;
        }
        if (errno == ENOENT || errno == ENOTDIR) return kFolderNotFound;
        if (errno != EEXIST && errno != EINTR) return status_from_errno(errno);
    }
    return kOpenFailure;
}

int claim_fresh(const std::string& path, bool backup, int& fd) {
    if (is_folder(path) || (backup && is_folder(path + ".bak"))) return kIsAFolder;
    std::string temp;
    if (int st = locked_hidden_file(path, temp, fd)) return st;
    bool links = false;  // the file system cannot rename without replacing: link(2)
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Renamed (not linked) where the file system allows it, so that the
        // descriptor's own name is the file's name (as /proc and lsof show it).
        if (!links && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (!links && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) links = true;
        if (links && ::link(temp.c_str(), path.c_str()) == 0) {
            ::unlink(temp.c_str());
            return 0;
        }
        const int e = errno;
        int st = 0;
        if (e == EEXIST) {
            st = move_aside(path, backup);
        } else if (e == EPERM || e == EOPNOTSUPP || e == EMLINK) {
            // No hard links on this file system: the plain exclusive create,
            // locked at once (the file aside first, under its lock).
            ::close(fd);
            ::unlink(temp.c_str());
            fd = -1;
            if (::access(path.c_str(), F_OK) == 0)
                if (int moved = move_aside(path, backup)) return moved;
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) return status_from_errno(errno);
            if (try_lock(fd) == 1) {
                ::close(fd);
                fd = -1;
                return kReadOnlyOrLocked;
            }
            return 0;
        } else if (e == ENOENT && ::access(temp.c_str(), F_OK) != 0) {
            st = 0;  // the hidden name was taken away: made anew
            ::close(fd);
            if (int made = locked_hidden_file(path, temp, fd)) return made;
        } else {
            st = status_from_errno(e);
        }
        if (st != 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            fd = -1;
            return st;
        }
    }
    ::close(fd);
    ::unlink(temp.c_str());
    fd = -1;
    return kOpenFailure;
}

// --- sets ---------------------------------------------------------------------------

// PATH with its folder as the system names it (absolute, no "..", no
// link): one file has one such name, whatever folder a session works in.
std::string absolute(const std::string& path) {
    const auto [dir, name] = split_path(path);
    char buf[PATH_MAX];
    if (::realpath(dir.empty() ? "." : dir.c_str(), buf) == nullptr) return path;
    std::string full(buf);
    if (full.back() != '/') full += '/';
    return full + name;
}

std::string field(std::string_view text) { return std::to_string(text.size()) + " " + std::string(text); }

std::string set_text(const std::vector<std::string>& markers, const std::vector<SetMember>& members) {
    std::string t(kSetMagic);
    t += '\n';
    for (const std::string& m : markers) t += "M " + field(m) + "\n";
    for (const SetMember& m : members)
        t += std::string("O ") + (m.backup ? "1 " : "0 ") + field(m.temp) + " " + field(m.target) + "\n";
    return t + "END\n";
}

// Reads "<n> <n bytes>" at AT.
bool read_field(std::string_view text, std::size_t& at, std::string& out) {
    std::size_t n = 0;
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6)
        n = n * 10 + static_cast<std::size_t>(text[at++] - '0');
    if (at == start || at >= text.size() || text[at] != ' ' || n == 0 || n > text.size() - at - 1) return false;
    out.assign(text.substr(at + 1, n));
    at += 1 + n;
    return true;
}

struct SetFile {
    std::vector<std::string> markers;
    std::vector<SetMember> members;
};

bool parse_set(std::string_view text, SetFile& set) {
    std::size_t at = 0;
    const auto expect = [&](std::string_view word) {
        if (text.substr(at, word.size()) != word) return false;
        at += word.size();
        return true;
    };
    if (!expect(kSetMagic) || !expect("\n")) return false;
    for (;;) {
        if (expect("END\n")) return at == text.size() && !set.members.empty();
        std::string a, b;
        if (expect("M ")) {
            if (!read_field(text, at, a) || !expect("\n")) return false;
            set.markers.push_back(a);
        } else if (expect("O ")) {
            const bool backup = expect("1 ");
            if (!backup && !expect("0 ")) return false;
            if (!read_field(text, at, a) || !expect(" ") || !read_field(text, at, b) || !expect("\n")) return false;
            set.members.push_back({a, b, backup, -1});
        } else {
            return false;
        }
    }
}

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t w = ::write(fd, text.data(), text.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(w));
    }
    return true;
}

// The set files of a set being committed: their names, the hidden names
// they are written under, and their locked descriptors.
struct Markers {
    std::vector<std::string> names, parts;
    std::vector<int> fds;
    std::vector<bool> placed;

    ~Markers() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    void remove_all() {
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (placed[k]) ::unlink(names[k].c_str());
            if (!parts[k].empty()) ::unlink(parts[k].c_str());
        }
    }
};

std::string random_id() {
    char id[32];
    std::snprintf(id, sizeof id, "%012llx",
                  static_cast<unsigned long long>(platform_state().scratch_names() & 0xffffffffffffULL));
    return id;
}

// A set file under a hidden name in DIR, created and locked: FD, its name in
// PART. A sweep of another session may take a fresh one before it is locked
// (it then holds a file without a name): another is made.
int locked_part(const std::string& dir, std::string& part, int& fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        part = dir + std::string(kPartPrefix) + random_id();
        fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;
            return status_from_errno(errno, kCloseError);
        }
        struct stat st {};
        if (try_lock(fd) != 1 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return 0;
        ::close(fd);
    }
    fd = -1;
    return kCloseError;
}

// One set file in each folder of the members, written and on the disk
// under its hidden name, and locked. 0 or a status.
int write_markers(const std::vector<SetMember>& members, Markers& m) {
    std::set<std::string> folders;
    for (const SetMember& s : members) folders.insert(split_path(s.target).first);
    const std::string id = random_id();
    for (const std::string& dir : folders) {
        m.names.push_back(dir + std::string(kSetPrefix) + id);
        m.parts.emplace_back();
        m.placed.push_back(false);
    }
    const std::string text = set_text(m.names, members);
    for (std::size_t k = 0; k < m.names.size(); ++k) {
        int fd = -1;
        if (int st = locked_part(split_path(m.names[k]).first, m.parts[k], fd)) return st;
        m.fds.push_back(fd);
        if (!write_all(fd, text) || ::fsync(fd) != 0) return status_from_errno(errno, kWriteError);
    }
    return 0;
}

void close_locks(std::vector<SetMember>& members) {
    for (SetMember& s : members) {
        if (s.lock_fd >= 0) ::close(s.lock_fd);
        s.lock_fd = -1;
    }
}

// Every member put in place (those whose temporary is gone are in place
// already); false when one could not be. PLACED, when given, receives the
// placements made, so that they can be taken back.
bool place_members(const std::vector<SetMember>& members, int& status, std::vector<Placement>* placed = nullptr) {
    bool ok = true;
    for (const SetMember& s : members) {
        struct stat st {};
        if (::lstat(s.temp.c_str(), &st) != 0) continue;
        Placement p;
        if (int e = place_aside(s.temp, s.target, s.backup, p); e != 0) {
            if (status == 0) status = e;
            ok = false;
        } else if (placed != nullptr) {
            placed->push_back(std::move(p));
        } else {
            forget_placement(p);
        }
    }
    return ok;
}

// The folders of NAMES (files) put on the disk: 0 or the first failure's status.
int sync_folders(const std::vector<std::string>& names) {
    int status = 0;
    for (const std::string& name : names)
        if (int st = sync_folder_of(name); st != 0 && status == 0) status = st;
    return status;
}

// A member as this layer makes them: its temporary a hidden name of its
// output in the output's own folder, a file of this user's (or gone, once
// put in place). A set file is trusted no further: it names nothing else.
bool member_ok(const SetMember& m) {
    const auto [dir, name] = split_path(m.target);
    const auto [temp_dir, temp_name] = split_path(m.temp);
    if (name.empty() || dir != temp_dir || !temp_name.starts_with("." + name + ".brx-")) return false;
    struct stat st {};
    if (::lstat(m.temp.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// The set of the set file at PATH, which no session holds: finished when
// all its set files stand, dropped otherwise. False when it cannot be
// settled now. A set file that is not one of this user's, or not as this
// layer writes them, is left alone and changes nothing.
bool settle_set(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size > (1 << 20)) {
        ::close(fd);
        return true;
    }
    if (try_lock(fd) == 1) {
        ::close(fd);
        return true;  // its session is putting it in place
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    const bool read = ::pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    SetFile set;
    if (!read || !parse_set(text, set) || !names_file(path, fd) ||
        !std::all_of(set.members.begin(), set.members.end(), member_ok) ||
        std::find(set.markers.begin(), set.markers.end(), absolute(path)) == set.markers.end()) {
        ::close(fd);
        return true;
    }
    // The other set files of the set, locked too: another session may be
    // settling it from another folder.
    std::vector<int> held = {fd};
    bool all_stand = true, busy = false;
    for (const std::string& other : set.markers) {
        if (other == absolute(path)) continue;
        // Set files lie in the folders of the outputs, under their own names.
        const auto [odir, oname] = split_path(other);
        const std::string& folder = odir;  // clang 14 cannot capture a structured binding
        const bool in_set_folder = std::any_of(set.members.begin(), set.members.end(),
                                               [&](const SetMember& m) { return split_path(m.target).first == folder; });
        if (!in_set_folder || !oname.starts_with(kSetPrefix)) {
            for (int h : held) ::close(h);
            return true;
        }
        const int ofd = ::open(other.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (ofd < 0) {
            all_stand = false;
            continue;
        }
        held.push_back(ofd);
        if (try_lock(ofd) == 1) busy = true;
    }
    bool ok = true;
    if (!busy) {
        if (all_stand) {
            int status = 0;
            ok = place_members(set.members, status);
        } else {
            for (const SetMember& s : set.members) ::unlink(s.temp.c_str());
        }
        if (ok) {
            for (const std::string& m : set.markers) ::unlink(m.c_str());
            ::unlink(path.c_str());
        }
    }
    for (int h : held) ::close(h);
    return ok;
}

}  // namespace

int claim_session_file(const std::string& path, bool fresh, bool backup, int& fd) {
    fd = -1;
    return fresh ? claim_fresh(path, backup, fd) : claim_existing(path, fd);
}

void drop_output_set(std::vector<SetMember>& members) {
    for (const SetMember& s : members) ::unlink(s.temp.c_str());
    close_locks(members);
}

namespace {

// The guard of the command's outputs finds a stop that came since the
// command began.
bool stop_holds_back() {
    const PlatformState& s = platform_state();
    return s.output_guard_stops >= 0 && interrupt_count() != s.output_guard_stops;
}

// PATH noted in the guard's LIST, once, while a command's outputs are
// guarded.
void note_output(std::vector<std::string> GuardedOutputs::*list, const std::string& path) {
    PlatformState& s = platform_state();
    if (s.output_guard_stops < 0) return;
    std::vector<std::string>& l = s.guarded_outputs.*list;
    if (std::find(l.begin(), l.end(), path) == l.end()) l.push_back(path);
}

// The members put in place as one set (commit_output_set, the guard passed).
[[nodiscard]] int commit_set(std::vector<SetMember>& members);

}  // namespace

void guard_outputs(int stops) {
    PlatformState& s = platform_state();
    s.output_guard_stops = stops;
    s.guarded_outputs = {};
}

GuardedOutputs end_output_guard() {
    PlatformState& s = platform_state();
    s.output_guard_stops = -1;
    return std::exchange(s.guarded_outputs, {});
}

void note_dropped_output(const std::string& path) {
    if (stop_holds_back()) note_output(&GuardedOutputs::held_back, path);
}

int place_finished_output(const std::string& temp, const std::string& path, bool backup) {
    if (stop_holds_back()) {
        note_output(&GuardedOutputs::held_back, path);
        return kStoppedBeforePlaced;
    }
    const int st = place_output(temp, path, backup);
    if (st == 0) note_output(&GuardedOutputs::placed, path);
    return st;
}

int commit_output_set(std::vector<SetMember>& members) {
    std::vector<std::string> names;
    for (const SetMember& m : members) names.push_back(m.target);
    // Right before the set counts: a stop since the command began keeps
    // every output of it old.
    if (stop_holds_back()) {
        for (const std::string& n : names) note_dropped_output(n);
        drop_output_set(members);
        return kStoppedBeforePlaced;
    }
    const int status = commit_set(members);
    if (status == 0)
        for (const std::string& n : names) note_output(&GuardedOutputs::placed, n);
    return status;
}

namespace {

int commit_set(std::vector<SetMember>& members) {
    for (SetMember& s : members) {
        s.temp = absolute(s.temp);
        s.target = absolute(s.target);
    }
    int status = 0;
    if (members.size() <= 1) {
        for (const SetMember& s : members)
            if (int e = place_output(s.temp, s.target, s.backup); e != 0 && status == 0) status = e;
        drop_output_set(members);  // what could not be put in place goes
        return status;
    }
    Markers m;
    status = write_markers(members, m);
    // The set counts once the last set file stands under its name.
    for (std::size_t k = 0; status == 0 && k < m.names.size(); ++k) {
        if (::rename(m.parts[k].c_str(), m.names[k].c_str()) != 0)
            status = status_from_errno(errno, kCloseError);
        else
            m.placed[k] = true;
    }
    // The set files on the disk under their names: from here the set counts.
    if (status == 0) status = sync_folders(m.names);
    if (status != 0) {
        m.remove_all();
        static_cast<void>(sync_folders(m.names));
        drop_output_set(members);
        return status;
    }
    // Placed and on the disk, or taken back whole: the outputs go back under
    // their temporaries (a kill meanwhile leaves them to the next sweep,
    // which puts the set in place), then the set files go and the set is
    // dropped. A member that could not be put in place leaves the set files
    // for the next sweep to finish.
    std::vector<Placement> placed;
    if (place_members(members, status, &placed)) {
        const bool can_take_back =
            std::all_of(placed.begin(), placed.end(), [](const Placement& p) { return p.can_take_back; });
        // (On a file system without hard links the set stands: half taken
        // back would be worse than new and not known to be on the disk.)
        if (status = sync_folders(m.names); status != 0 && can_take_back) {
            for (auto p = placed.rbegin(); p != placed.rend(); ++p) take_back(*p);
            static_cast<void>(sync_folders(m.names));
            m.remove_all();
            static_cast<void>(sync_folders(m.names));
            drop_output_set(members);
            return status;
        }
        for (const std::string& name : m.names) ::unlink(name.c_str());
        // The set files gone on the disk as well: a sync that fails here
        // fails the set as the one before does (the outputs go back as
        // they were; set files left are removed by the next sweep).
        if (status == 0) status = sync_folders(m.names);
        if (status != 0 && can_take_back) {
            for (auto p = placed.rbegin(); p != placed.rend(); ++p) take_back(*p);
            static_cast<void>(sync_folders(m.names));
            drop_output_set(members);
            return status;
        }
    }
    for (Placement& p : placed) forget_placement(p);
    close_locks(members);
    return status;
}

}  // namespace

bool settle_interrupted_sets(const std::string& dir) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return true;
    std::vector<std::string> sets, parts;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n(e->d_name);
        if (n.starts_with(kSetPrefix)) sets.push_back(dir + std::string(n));
        if (n.starts_with(kPartPrefix)) parts.push_back(dir + std::string(n));
    }
    ::closedir(d);
    // A set file not yet under its name: its run stopped before the set counted.
    for (const std::string& p : parts) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (try_lock(fd) != 1 && names_file(p, fd)) ::unlink(p.c_str());
        ::close(fd);
    }
    bool ok = true;
    for (const std::string& s : sets) ok = settle_set(s) && ok;
    return ok;
}

void finish_interrupted_sets(const std::string& folder) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    static_cast<void>(settle_interrupted_sets(dir));
}

}  // namespace brx::recio
