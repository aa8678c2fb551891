// The rollback journal of the data files a command writes: a command leaves
// each file it writes as it was before the command or as it is after it,
// whatever stops it (a full disk, a file-size limit, Ctrl-C, a kill), and a
// side file is played back only onto the file, and the state of it, that it
// was made for.
//
// States of a journaled file (a named file opened for writing):
//   clean    - no command runs, or the command has not written the file yet;
//              no side file;
//   written  - the command wrote the file: its side file `.NAME.brx-undo`
//              holds the file's identity and state at the command's start,
//              the command's stamp, and the first bytes of every page the
//              command changed; the file holds the stamp in its head;
//   settled  - the command is committed (every changed buffer written, the
//              file on the disk) or rolled back (the pages put back, the
//              file cut to its length, on the disk): the side file is marked
//              settled, the stamp is taken out of the file, the side file
//              removed: clean again. A run that stopped leaves the side
//              file; the next open of the file decides what it is.
//
// What holds:
//  - the side file is made whole under a name of its own (`-new` added) and
//    then renamed into place: a side file under its own name always had a
//    whole head;
//  - the stamp reaches the file (and the disk) after the side file, and
//    before any page of the command; a page of the file is never written in
//    a command unless its first bytes are in the side file and the end mark
//    that covers them is on the disk;
//  - the callers of the layer never see the stamp: a read gets, and the
//    settling puts back, what the file is meant to hold there;
//  - a side file is played back only when it is a plain file with a whole
//    head and end mark, names the file's device and inode, and the file
//    holds its stamp; every record it covers must be whole and check, else
//    nothing is written. A side file that does not prove itself is kept,
//    with the file, and the file is not opened (reported with what was
//    found and what to do). The one side file removed unread is one whose
//    file is exactly as at the command's start (length, modification time,
//    first page): the command never wrote it;
//  - a play back keeps the stamp in the file until the side file is marked
//    settled, and takes it out only then: a play back stopped at any step is
//    done again, or finished, by the next open;
//  - a file another session holds is never played back (its side file is
//    that session's own), nor a file whose command runs in this session;
//  - a command may write a file only when its side file can be made and
//    removed in the folder and none is left there (undo_folder_check): the
//    file is opened read-only otherwise;
//  - the stamp is out of the file, and on the disk, before its side file is
//    removed: a file whose head holds a stamp with no side file beside it
//    was left in the middle of a command (copied alone elsewhere, or its
//    side file removed), and every open refuses it (md_file_orphaned).
//
// The files of an extension chain commit as one. The chain's first file
// (the leader) is journaled before any other file of it (a member); the
// leader's side file names each member before the member's side file is
// made, and the member's names the leader and its stamp. A commit marks
// every member's side file prepared (what the file is to hold under the
// stamp, on the disk), then the leader's settled: that one write is the
// commit of the whole chain. Then the members are finished (stamp out, side
// file removed), and the leader's side file goes last, once no member's is
// left. A roll back puts the members back first and the leader last. So:
//  - a member's side file that is not settled is decided by the leader's:
//    settled, the member stands (it must be prepared); running, or the
//    leader's file untouched, it is put back; no leader's side file, or one
//    of another command, and nothing is decided: refused, both kept;
//  - whichever file of a chain is opened first brings the whole chain to
//    one moment (resolve_chain), or refuses it whole with what was found;
//  - an extension file the command made is removed by a roll back, whole;
//  - the side files name each other's files, and the journal, by whole
//    paths: a chain whose folder was moved since (the files gone from the
//    places named) is found where the move took it, each file proved by the
//    stamps of the side files (the journal by its device and inode); a copy
//    of it, whose files are still where they were named, is not the chain.
//
// The journal sits under the byte-level layer (cio.cpp), which calls it at
// every open, write, read and close, and so under the data files it
// protects; it calls neither. A command's end (commit.cpp, above the data
// files) writes every file back and then asks the journal to settle or to
// play back (undo_sync_written, undo_settle_all, undo_roll_back).
//
// The stamp lies in bytes 36 to 39 of the file: word 10 of the first head
// record of a data file, the reserved word that the store writes as 0 and
// never reads (mdfile.cpp). Older versions of the program do not read it
// either.
//
// Side file, native byte order, 8-byte words:
//   head, 96 bytes:  "BRXUNDO2"; the file's device, inode, length, modification
//                    time (seconds, nanoseconds) and the checksum of its first
//                    page at the command's start; the stamp; the stamp's byte
//                    offset; the flags (1: the command made the file); the
//                    leader's stamp (a member; else 0); the checksum of the head;
//   end mark, 48 bytes at byte 96: state (0 running, 1 settled, 2 prepared),
//                    the bytes of whole records (the side file's end), their
//                    count, the bytes the file is meant to hold under the
//                    stamp, the length it is meant to have, the checksum of
//                    the mark;
//   records from byte 144: byte offset, byte count, checksum of the two and
//                    the bytes, then the bytes: the first bytes of one page;
//                    with the offset -1 (a member's) the name of its leader,
//                    -2 (a leader's) the name of one member, -3 (a leader's)
//                    the device and inode (8 bytes each) and the name of a
//                    member the command made (before it has its name); names
//                    are whole paths; -4 (a file's own or a leader's) the
//                    device, inode, byte offset and byte count (8 bytes
//                    each) and the name of the journal that holds the
//                    command's records there, -5 and -6 in turn the parts of
//                    those records and of what says the command was not
//                    done, which a play back writes over them, -7 the byte
//                    offset (8 bytes) and the text of the journal's session
//                    mark, a line that only that journal holds there.
// A side file of an earlier version has flags and leader's stamp 0 and no
// name records: it is one file's own, as it always was.
//
// The command's records in the journal are written ahead of its commit, and
// named (with what says the command was not done) in the side files that
// decide for its files before they are written. A play back at an open
// writes that over the records, as far as it finds them there: after a kill
// the journal holds the command as done exactly when its files stand. The
// journal is the file of its name (or its .bak) that holds its session mark
// where the side file says, or, for a side file without a mark, that has its
// device and inode: a copy of the journal put in its place (an editor's
// save, a restore from a backup) is still the journal. A journal that cannot
// be found is said: kept elsewhere, it holds the command as done.
// Checksums are CRC-32 (IEEE) in 8-byte words.
#include "datastore/internal/undo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <initializer_list>
#include <random>
#include <string_view>
#include <vector>

#include "base/message.h"
#include "datastore/internal/dhs.h"

namespace brx {
namespace {

constexpr std::int64_t kPage = 4096;
constexpr std::array<char, 8> kMagic = {'B', 'R', 'X', 'U', 'N', 'D', 'O', '2'};
constexpr std::array<char, 8> kOldMagic = {'B', 'R', 'X', 'U', 'N', 'D', 'O', '1'};
constexpr std::int64_t kStampAt = 36;
constexpr std::int64_t kStampEnd = kStampAt + 4;
constexpr std::size_t kHeadWords = 12;
constexpr std::size_t kEndWords = 6;
constexpr off_t kEndAt = 8 * kHeadWords;
constexpr std::int64_t kRecordsAt = 8 * (kHeadWords + kEndWords);
constexpr std::size_t kRecordHead = 24;
constexpr std::int64_t kRunning = 0;
constexpr std::int64_t kSettled = 1;
constexpr std::int64_t kPrepared = 2;
constexpr std::int64_t kLeaderRecord = -1;
constexpr std::int64_t kMemberRecord = -2;
constexpr std::int64_t kMadeRecord = -3;
constexpr std::int64_t kNoteRecord = -4;     // the journal's device, inode, byte and length, then its name
constexpr std::int64_t kWrittenRecord = -5;  // a part of the bytes the journal is to hold there
constexpr std::int64_t kInsteadRecord = -6;  // a part of the bytes a play back writes over them
constexpr std::int64_t kMarkRecord = -7;     // the journal's session mark: its byte offset, then its text
constexpr std::int64_t kCreatedFlag = 1;

UndoState& undo() { return dhs_state().undo; }

// ---- Checksums and the side file's parts -------------------------------------

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}();

// CRC-32 of BYTES, continuing from CRC (0 to start).
std::uint32_t crc32(std::span<const char> bytes, std::uint32_t crc = 0) {
    crc = ~crc;
    for (const char b : bytes) crc = kCrcTable[(crc ^ static_cast<unsigned char>(b)) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::span<const char> bytes_of(const std::vector<std::int64_t>& words) {
    return {reinterpret_cast<const char*>(words.data()), words.size() * 8};
}

// The file's identity and state at the command's start, and the stamp.
struct SideHead {
    std::uint64_t dev = 0, ino = 0;
    std::int64_t length = 0, mtime_s = 0, mtime_ns = 0;
    std::uint32_t first_page_sum = 0, stamp = 0;
    std::int64_t flags = 0;
    std::uint32_t leader_stamp = 0;
};

// What the side file holds and, once settled, what the file is meant to
// hold under the stamp.
struct EndMark {
    std::int64_t state = kRunning;
    std::int64_t end = kRecordsAt;
    std::int64_t records = 0;
    std::array<unsigned char, 4> hidden{};
    std::int64_t intended_length = 0;
};

std::vector<std::int64_t> head_words(const SideHead& h) {
    std::int64_t magic = 0;
    std::memcpy(&magic, kMagic.data(), 8);
    std::vector<std::int64_t> w = {magic,
                                   static_cast<std::int64_t>(h.dev),
                                   static_cast<std::int64_t>(h.ino),
                                   h.length,
                                   h.mtime_s,
                                   h.mtime_ns,
                                   h.first_page_sum,
                                   h.stamp,
                                   kStampAt,
                                   h.flags,
                                   h.leader_stamp};
    w.push_back(crc32(bytes_of(w)));
    return w;
}

std::int64_t hidden_word(const std::array<unsigned char, 4>& b) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data(), 4);
    return v;
}

std::vector<std::int64_t> end_words(const EndMark& m) {
    std::vector<std::int64_t> w = {m.state, m.end, m.records, hidden_word(m.hidden), m.intended_length};
    w.push_back(crc32(bytes_of(w)));
    return w;
}

// ---- Plain I/O ------------------------------------------------------------------------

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

[[nodiscard]] int write_end(int s, const EndMark& m) {
    const std::vector<std::int64_t> w = end_words(m);
    return write_all(s, w.data(), w.size() * 8, kEndAt);
}

// The 4 bytes under the stamp's place in the file on FD (zeros beyond its end).
std::array<unsigned char, 4> stamp_place(int fd) {
    std::array<unsigned char, 4> b{};
    if (read_all(fd, b.data(), b.size(), kStampAt) != static_cast<ssize_t>(b.size())) b = {};
    return b;
}

bool holds_stamp(int fd, std::uint32_t stamp) {
    std::array<unsigned char, 4> b{};
    if (read_all(fd, b.data(), b.size(), kStampAt) != static_cast<ssize_t>(b.size())) return false;
    std::uint32_t v = 0;
    std::memcpy(&v, b.data(), 4);
    return v == stamp;
}

// Whether the file on FD is a data file whose first head record has the
// reserved word that carries a command's stamp (L = 7, NSPI 2; in either
// byte order), and that word is not 0.
bool holds_a_stamp(int fd) {
    std::array<std::uint32_t, 10> h{};
    if (read_all(fd, h.data(), sizeof h, 0) != static_cast<ssize_t>(sizeof h)) return false;
    const auto sane = [&h](bool swap) {
        const auto v = [&](std::size_t i) { return swap ? __builtin_bswap32(h[i]) : h[i]; };
        return v(0) == 2051u && v(3) == 7u && v(6) == 2u;
    };
    return (sane(false) || sane(true)) && h[9] != 0;
}

// The checksum of the first page of the file on FD of LENGTH bytes; false
// when it could not be read.
[[nodiscard]] bool first_page_sum(int fd, std::int64_t length, std::uint32_t& sum) {
    std::vector<char> page(static_cast<std::size_t>(std::min(kPage, length)));
    if (read_all(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size())) return false;
    sum = crc32(page);
    return true;
}

std::string folder_of(const std::string& name) {
    std::string dir = std::filesystem::path(name).parent_path().string();
    return dir.empty() ? "." : dir;
}

// The folder of the file NAME as a report names it: a whole path.
std::string shown_folder(const std::string& name) {
    std::error_code ec;
    std::string s = std::filesystem::absolute(folder_of(name), ec).lexically_normal().string();
    if (ec) return folder_of(name);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The folder entry of a file made or removed put on the disk: 0, or the
// system error number of the folder's sync. Where the entry must stand on
// the disk before anything else is written (a side file's name), its
// failure fails the command; where a file is removed, a failure leaves at
// most a settled side file, which the next open removes: at a command's
// commit it is said, and the run fails (the command stands).
[[nodiscard]] int sync_folder_of(const std::string& name) {
    const int fd = ::open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;  // the entry is made; only its timing on the disk is left to the system
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

// 0 or the system error number of the removal. FOLDER_ERR, when given,
// gets that of the folder's sync that follows it (see sync_folder_of).
int remove_side(const std::string& side, int* folder_err = nullptr) {
    if (::unlink(side.c_str()) != 0) return errno == ENOENT ? 0 : errno;
    const int err = sync_folder_of(side);
    if (folder_err != nullptr) *folder_err = err;
    return 0;
}

// The name a side file is made whole under before it takes its place.
std::string temp_name(const std::string& side) { return side + "-new"; }

// A fresh file under the temporary name (a stale one, which is never more
// than a side file not yet in place, is removed first); -1 with errno set.
int make_temp(const std::string& temp) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return -1;
    }
    errno = EEXIST;
    return -1;
}

// ---- Reports ----------------------------------------------------------------------------

// One line of a report: a text and, after it, a name (none when empty).
struct Line {
    std::string text;
    std::string name;
};

// Through the message library once it is started (the user sees it), on
// the print unit before.
void report(std::span<const Line> lines, int severity) {
    if (!message_library_initialised()) {
        for (const Line& l : lines) dhs_print(" " + l.text + (l.name.empty() ? "" : " " + l.name));
        return;
    }
    for (const Line& l : lines) {
        MSGPUT(l.text);
        if (!l.name.empty()) MSGATX(1, l.name);
    }
    MSGUSE(severity);
}

void report(std::initializer_list<Line> lines, int severity) {
    report(std::span<const Line>(lines.begin(), lines.size()), severity);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string kind_of(mode_t m) {
    if (S_ISLNK(m)) return "A SYMBOLIC LINK";
    if (S_ISFIFO(m)) return "A FIFO";
    if (S_ISDIR(m)) return "A FOLDER";
    if (S_ISSOCK(m)) return "A SOCKET";
    if (S_ISCHR(m) || S_ISBLK(m)) return "A DEVICE";
    return "NOT A PLAIN FILE";
}

// ---- What a side file is ----------------------------------------------------------------

enum class Found {
    NotPlain,    // not a plain file
    BadHead,     // its head is not whole, or not of this program
    OtherFile,   // made for another file (device and inode)
    Settled,     // its command is committed or put back: nothing to play back
    Untouched,   // its file is exactly as at the command's start
    Restorable,  // its file holds its stamp and every record checks
    Replaced,    // its file holds no stamp and was changed since: not the file it was made for
    Damaged,     // cut short, or a record or the end mark does not check
};

struct Reading {
    Found found = Found::BadHead;
    std::string detail;  // what was seen, for the report
    SideHead head;
    EndMark end;
    std::int64_t first_record = -1;    // where the record of the file's first page starts; -1 none
    bool end_read = false;             // the end mark checks: END holds
    std::string leader;                // a member's: the file whose side file decides it
    std::vector<std::string> members;  // a leader's: the files it decides for
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> made;  // those of them the command made
    // The journal that holds the command's records (none: empty name), and
    // the bytes they are and what a play back writes over them.
    struct JournalNote {
        std::string name;
        std::uint64_t dev = 0, ino = 0;
        std::int64_t at = 0, bytes = 0;
        std::string written, instead;
        std::int64_t mark_at = -1;  // the session mark's place in the journal; -1 none
        std::string mark;
    } note;
    bool created() const { return (head.flags & kCreatedFlag) != 0; }
    // A member whose fate its leader's side file decides (not settled on its own).
    bool follows() const { return !leader.empty() && found != Found::Settled; }
};

// The record at AT of the side file S: its offset, its count and bytes in
// PAGE; an empty text when it is whole and checks, else what is wrong.
std::string read_record(int s, std::int64_t at, std::int64_t limit, std::int64_t& off, std::vector<char>& page) {
    std::array<std::int64_t, 3> rh{};
    if (at + static_cast<std::int64_t>(kRecordHead) > limit ||
        read_all(s, rh.data(), kRecordHead, at) != static_cast<ssize_t>(kRecordHead))
        return "A RECORD IS CUT AT BYTE " + std::to_string(at);
    off = rh[0];
    const std::int64_t n = rh[1];
    if (n <= 0 || n > kPage || at + static_cast<std::int64_t>(kRecordHead) + n > limit)
        return "THE RECORD AT BYTE " + std::to_string(at) + " IS NOT WHOLE";
    page.resize(static_cast<std::size_t>(n));
    if (read_all(s, page.data(), page.size(), at + static_cast<off_t>(kRecordHead)) != n)
        return "THE RECORD AT BYTE " + std::to_string(at) + " CANNOT BE READ";
    const std::uint32_t sum = crc32(page, crc32({reinterpret_cast<const char*>(rh.data()), 16}));
    if (static_cast<std::int64_t>(sum) != rh[2]) return "THE RECORD AT BYTE " + std::to_string(at) + " DOES NOT CHECK";
    return {};
}

// Every record the end mark covers: whole, checking, each the first bytes of
// one page of the file as it was. An empty text when they all are.
std::string check_records(int s, Reading& r) {
    struct stat st {};
    if (::fstat(s, &st) != 0) return "IT CANNOT BE READ";
    if (st.st_size < r.end.end)
        return "CUT SHORT AT " + std::to_string(st.st_size) + " OF " + std::to_string(r.end.end) + " BYTES";
    std::set<std::int64_t> pages;
    std::vector<char> page;
    std::int64_t at = kRecordsAt, count = 0;
    while (at < r.end.end) {
        std::int64_t off = 0;
        if (std::string bad = read_record(s, at, r.end.end, off, page); !bad.empty()) return bad;
        const auto n = static_cast<std::int64_t>(page.size());
        if (off <= kLeaderRecord && off >= kMarkRecord) {  // a name or the journal's note (read_names)
            at += static_cast<std::int64_t>(kRecordHead) + n;
            ++count;
            continue;
        }
        if (off < 0 || off % kPage != 0 || off >= r.head.length || n != std::min(kPage, r.head.length - off) ||
            !pages.insert(off).second)
            return "THE RECORD AT BYTE " + std::to_string(at) + " IS NOT OF A PAGE OF THE FILE";
        if (off == 0) r.first_record = at;
        at += static_cast<std::int64_t>(kRecordHead) + n;
        ++count;
    }
    if (count != r.end.records)
        return "IT HOLDS " + std::to_string(count) + " OF ITS " + std::to_string(r.end.records) + " RECORDS";
    // The first page is saved with the side file itself: it holds what the
    // file held under the stamp.
    if (r.head.length > 0 && r.first_record < 0) return "THE RECORD OF THE FILE'S FIRST PAGE IS MISSING";
    return {};
}

// The record of KIND (kNoteRecord, kWrittenRecord, kInsteadRecord,
// kMarkRecord) holding BYTES taken into NOTE; an empty text, else what is
// wrong with it.
std::string read_note(std::int64_t kind, const std::vector<char>& bytes, Reading::JournalNote& note) {
    if (kind == kMarkRecord) {
        std::int64_t at = -1;
        if (bytes.size() <= sizeof at || note.name.empty() || note.mark_at >= 0) return "IS NOT WHOLE";
        std::memcpy(&at, bytes.data(), sizeof at);
        if (at < 0) return "IS NOT WHOLE";
        note.mark_at = at;
        note.mark.assign(bytes.begin() + static_cast<std::ptrdiff_t>(sizeof at), bytes.end());
        return {};
    }
    if (kind == kNoteRecord) {
        std::array<std::int64_t, 4> w{};
        if (bytes.size() <= sizeof w || !note.name.empty()) return "IS NOT WHOLE";
        std::memcpy(w.data(), bytes.data(), sizeof w);
        if (w[2] < 0 || w[3] < 0) return "IS NOT WHOLE";
        note.dev = static_cast<std::uint64_t>(w[0]);
        note.ino = static_cast<std::uint64_t>(w[1]);
        note.at = w[2];
        note.bytes = w[3];
        note.name.assign(bytes.begin() + static_cast<std::ptrdiff_t>(sizeof w), bytes.end());
        return {};
    }
    std::string& part = kind == kWrittenRecord ? note.written : note.instead;
    if (note.name.empty() || part.size() + bytes.size() > static_cast<std::size_t>(note.bytes)) return "IS NOT WHOLE";
    part.append(bytes.begin(), bytes.end());
    return {};
}

// The names the records of the side file S hold (its leader's, or its
// members'); an empty text when every record the end mark covers can be
// walked and every name record checks, else what is wrong.
std::string read_names(int s, Reading& r) {
    struct stat st {};
    if (::fstat(s, &st) != 0) return "IT CANNOT BE READ";
    if (st.st_size < r.end.end)
        return "CUT SHORT AT " + std::to_string(st.st_size) + " OF " + std::to_string(r.end.end) + " BYTES";
    std::vector<char> bytes;
    for (std::int64_t at = kRecordsAt; at < r.end.end;) {
        std::array<std::int64_t, 2> rh{};
        if (at + static_cast<std::int64_t>(kRecordHead) > r.end.end || read_all(s, rh.data(), 16, at) != 16 ||
            rh[1] <= 0 || rh[1] > kPage)
            return "THE RECORD AT BYTE " + std::to_string(at) + " IS NOT WHOLE";
        if (rh[0] <= kNoteRecord && rh[0] >= kMarkRecord) {
            std::int64_t off = 0;
            if (std::string bad = read_record(s, at, r.end.end, off, bytes); !bad.empty()) return bad;
            if (std::string bad = read_note(off, bytes, r.note); !bad.empty())
                return "THE RECORD AT BYTE " + std::to_string(at) + " " + bad;
        } else if (rh[0] == kLeaderRecord || rh[0] == kMemberRecord || rh[0] == kMadeRecord) {
            std::int64_t off = 0;
            if (std::string bad = read_record(s, at, r.end.end, off, bytes); !bad.empty()) return bad;
            const std::size_t skip = off == kMadeRecord ? 16 : 0;
            if (bytes.size() <= skip) return "THE RECORD AT BYTE " + std::to_string(at) + " IS NOT WHOLE";
            std::string name(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
            if (off == kMadeRecord) {
                std::array<std::uint64_t, 2> id{};
                std::memcpy(id.data(), bytes.data(), 16);
                r.made[name] = {id[0], id[1]};
            }
            if (off == kLeaderRecord) r.leader = std::move(name);
            else if (std::find(r.members.begin(), r.members.end(), name) == r.members.end())
                r.members.push_back(std::move(name));
        }
        at += static_cast<std::int64_t>(kRecordHead) + rh[1];
    }
    if (!r.leader.empty() && (!r.members.empty() || r.head.leader_stamp == 0)) return "ITS CHAIN RECORDS DO NOT AGREE";
    const Reading::JournalNote& n = r.note;
    if (!n.name.empty() && (n.written.size() != static_cast<std::size_t>(n.bytes) ||
                            n.instead.size() != static_cast<std::size_t>(n.bytes)))
        return "ITS JOURNAL RECORDS ARE NOT WHOLE";
    return {};
}

// ---- Files moved with their folder -------------------------------------------------------

// A whole, normal path for NAME: how the side files of a chain name each other.
std::string whole_name(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(name, ec);
    return ec ? name : p.lexically_normal().string();
}

bool gone(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// The folders above the file PATH (a whole path), nearest first, the root
// left out.
std::vector<std::string> folders_above(const std::string& path) {
    std::vector<std::string> out;
    for (std::string f = folder_of(path); f.size() > 1 && f != "."; f = folder_of(f)) out.push_back(f);
    return out;
}

// A folder moved (mv), with files that side files name by their whole
// paths: FROM, where they were, TO, where they are now. Empty: no move.
struct FolderMove {
    std::string from, to;
    // Where the file named PATH is now: moved with the folder when it is
    // gone from PATH and lay in the folder; else PATH (a file still where
    // it was named is that file, or the one a copy was made from).
    std::string apply(const std::string& path) const {
        if (from.empty() || !gone(path)) return path;
        const std::string whole = whole_name(path);
        if (!whole.starts_with(from + "/")) return path;
        return to + whole.substr(from.size());
    }
};

// The move of a folder that took the file named NAMED (gone from there) to
// where FITS finds it, NOW being a file that moved with it (at its place
// now): a folder above NAMED paired with each folder above NOW, the first
// pair for which FITS holds. Empty when NAMED is still there or no pair fits.
template <class Fits>
FolderMove find_move(const std::string& named, const std::string& now, Fits&& fits) {
    if (!gone(named)) return {};
    const std::vector<std::string> tos = folders_above(whole_name(now));
    for (const std::string& from : folders_above(whole_name(named)))
        for (const std::string& to : tos) {
            if (from == to) continue;
            const FolderMove m{from, to};
            if (fits(m)) return m;
        }
    return {};
}

// Whether the file open on FD is the journal that NOTE names: it holds the
// journal's session mark where NOTE says (a copy of the journal does too),
// or, for a note without a mark, it has the journal's device and inode.
bool is_noted_journal(int fd, const Reading::JournalNote& note) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (note.mark_at < 0)
        return static_cast<std::uint64_t>(st.st_dev) == note.dev && static_cast<std::uint64_t>(st.st_ino) == note.ino;
    std::string there(note.mark.size(), '\0');
    return read_all(fd, there.data(), there.size(), note.mark_at) == static_cast<ssize_t>(there.size()) &&
           there == note.mark;
}

bool is_noted_journal(const std::string& path, const Reading::JournalNote& note) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool is = is_noted_journal(fd, note);
    ::close(fd);
    return is;
}

// What turn_journal_back found: the journal turned (its name), or nothing
// to turn there (it holds none of the command's records, or something else:
// it says so already, or the session took them back itself), or no journal
// (its name as noted).
struct JournalTurn {
    enum class Kind { None, Turned, Missing } kind = Kind::None;
    std::string journal;
};

// The journal that NOTE names (under its name, or as its .bak; is_noted_journal)
// given the bytes that say the command was not done, over as much of the
// command's records as it holds, on the disk. Nothing is changed where the
// journal holds anything else there.
JournalTurn turn_journal_back(const Reading::JournalNote& note, const std::string& near) {
    if (note.name.empty() || note.bytes <= 0) return {};
    // A journal gone from where it was named moved with the folder of the
    // file NEAR (the file being opened).
    const std::string journal = find_move(note.name, near, [&](const FolderMove& m) {
                                    return is_noted_journal(m.apply(note.name), note);
                                }).apply(note.name);
    for (const std::string& name : {journal, journal + ".bak"}) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (!is_noted_journal(fd, note)) {
            ::close(fd);
            continue;
        }
        struct stat st {};
        const auto k = static_cast<std::size_t>(
            ::fstat(fd, &st) == 0 ? std::clamp<std::int64_t>(st.st_size - note.at, 0, note.bytes) : 0);
        std::string there(k, '\0');
        const bool read = k > 0 && read_all(fd, there.data(), k, note.at) == static_cast<ssize_t>(k);
        const bool turned = read && there == std::string_view(note.written).substr(0, k) &&
                            write_all(fd, note.instead.data(), k, note.at) == 0 && ::fdatasync(fd) == 0;
        ::close(fd);
        return {turned ? JournalTurn::Kind::Turned : JournalTurn::Kind::None, name};
    }
    return {JournalTurn::Kind::Missing, note.name};
}

// What turn_journal_back did, said: the command made a comment in the
// journal, or a journal that may still hold it as done.
void tell_journal_turned(const JournalTurn& t) {
    switch (t.kind) {
    case JournalTurn::Kind::Turned:
        report({{"THE COMMAND IS MADE A COMMENT (\"%  ABORTED:\") IN THE JOURNAL:", t.journal}}, 1);
        break;
    case JournalTurn::Kind::Missing:
        report({{"THE JOURNAL THAT HOLDS THE COMMAND IS NOT FOUND, NOR A COPY OF IT:", t.journal},
                {"IF IT IS KEPT ELSEWHERE, IT HOLDS THE COMMAND AS DONE: MAKE IT A COMMENT THERE", ""},
                {"(\"%  ABORTED:\") BEFORE THE JOURNAL IS RUN AGAIN.", ""}},
               1);
        break;
    case JournalTurn::Kind::None: break;
    }
}

// The head in the first kHeadWords words W of a side file of this
// program (its magic checked): false when it is damaged.
bool head_of(const std::int64_t* w, SideHead& h) {
    const std::vector<std::int64_t> head(w, w + kHeadWords - 1);
    if (static_cast<std::int64_t>(crc32(bytes_of(head))) != w[kHeadWords - 1] || w[8] != kStampAt || w[3] < 0)
        return false;
    h = {static_cast<std::uint64_t>(w[1]),
         static_cast<std::uint64_t>(w[2]),
         w[3],
         w[4],
         w[5],
         static_cast<std::uint32_t>(w[6]),
         static_cast<std::uint32_t>(w[7]),
         w[9],
         static_cast<std::uint32_t>(w[10])};
    return true;
}

// Whether SIDE is a side file of this program with a whole head; H gets it.
bool side_head_at(const std::string& side, SideHead& h) {
    const int s = ::open(side.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (s < 0) return false;
    std::array<std::int64_t, kHeadWords> w{};
    const bool read = read_all(s, w.data(), sizeof w, 0) == static_cast<ssize_t>(sizeof w);
    ::close(s);
    return read && std::equal(kMagic.begin(), kMagic.end(), reinterpret_cast<const char*>(w.data())) &&
           head_of(w.data(), h);
}

// What the side file open on S is to the file open on FD.
Reading examine(int s, int fd) {
    Reading r;
    struct stat ss {}, fs {};
    if (::fstat(s, &ss) != 0 || !S_ISREG(ss.st_mode)) {
        r.found = Found::NotPlain;
        r.detail = kind_of(ss.st_mode);
        return r;
    }
    std::array<std::int64_t, kHeadWords + kEndWords> w{};
    if (read_all(s, w.data(), 8 * w.size(), 0) != static_cast<ssize_t>(8 * w.size())) {
        r.detail = "IT IS SHORTER THAN ITS HEAD";
        return r;
    }
    const char* magic = reinterpret_cast<const char*>(w.data());
    if (!std::equal(kMagic.begin(), kMagic.end(), magic)) {
        r.detail = std::equal(kOldMagic.begin(), kOldMagic.end(), magic) ? "IT IS OF AN OLDER FORM, WITHOUT CHECKS"
                                                                         : "IT IS NOT A SIDE FILE OF THIS PROGRAM";
        return r;
    }
    if (!head_of(w.data(), r.head)) {
        r.detail = "ITS HEAD IS DAMAGED";
        return r;
    }
    const std::vector<std::int64_t> end(w.begin() + kHeadWords, w.end() - 1);
    const std::int64_t* e = w.data() + kHeadWords;
    if (static_cast<std::int64_t>(crc32(bytes_of(end))) != w.back() || e[1] < kRecordsAt || e[2] < 0) {
        r.found = Found::Damaged;
        r.detail = "ITS END MARK IS DAMAGED";
        return r;
    }
    r.end.state = e[0];
    r.end.end = e[1];
    r.end.records = e[2];
    const auto hidden = static_cast<std::uint32_t>(e[3]);
    std::memcpy(r.end.hidden.data(), &hidden, 4);
    r.end.intended_length = e[4];
    r.end_read = true;
    if (std::string bad = read_names(s, r); !bad.empty()) {
        r.found = Found::Damaged;
        r.detail = bad;
        return r;
    }
    if (::fstat(fd, &fs) != 0 || static_cast<std::uint64_t>(fs.st_dev) != r.head.dev ||
        static_cast<std::uint64_t>(fs.st_ino) != r.head.ino) {
        r.found = Found::OtherFile;
        return r;
    }
    if (r.end.state == kSettled) {
        r.found = Found::Settled;
        return r;
    }
    if (holds_stamp(fd, r.head.stamp)) {
        // A command only makes its file longer: one shorter than at the
        // command's start was cut since.
        if (fs.st_size < r.head.length) {
            r.found = Found::Damaged;
            r.detail = "THE FILE IS SHORTER THAN AT THE COMMAND'S START";
            return r;
        }
        r.detail = check_records(s, r);
        r.found = r.detail.empty() ? Found::Restorable : Found::Damaged;
        return r;
    }
    std::uint32_t sum = 0;
    const bool same = fs.st_size == r.head.length && fs.st_mtim.tv_sec == r.head.mtime_s &&
                      fs.st_mtim.tv_nsec == r.head.mtime_ns && first_page_sum(fd, r.head.length, sum) &&
                      sum == r.head.first_page_sum;
    r.found = same ? Found::Untouched : Found::Replaced;
    return r;
}

// The file on FD given back what it is meant to hold under the stamp, when
// it still holds STAMP there. 0 or the system error number.
int take_stamp_out(int fd, std::uint32_t stamp, const std::array<unsigned char, 4>& hidden,
                   std::int64_t intended_length) {
    if (!holds_stamp(fd, stamp)) return 0;
    if (intended_length >= kStampEnd) return write_all(fd, hidden.data(), hidden.size(), kStampAt);
    return ::ftruncate(fd, intended_length) == 0 ? 0 : errno;
}

// The pages of the side file S written back into the file on FD and the
// file cut to its length at the command's start, on the disk, while the file
// keeps the stamp (a file shorter than the stamp's end is cut there, not
// below): a play back stopped half way is one to do again at the next open.
// HIDDEN gets what the file holds under the stamp once it is out. The
// record of the first page goes last. 0 or the system error number.
int play_back(int s, int fd, const Reading& r, std::array<unsigned char, 4>& hidden) {
    std::array<unsigned char, 4> stamp{};
    std::memcpy(stamp.data(), &r.head.stamp, 4);
    hidden = {};
    std::vector<char> page;
    const auto put = [&](std::int64_t at, bool first) {
        std::int64_t off = 0;
        if (!read_record(s, at, r.end.end, off, page).empty()) return EIO;
        for (std::size_t i = 0; first && i < stamp.size(); ++i) {
            const std::int64_t b = kStampAt + static_cast<std::int64_t>(i) - off;
            if (b < 0 || b >= static_cast<std::int64_t>(page.size())) continue;
            hidden[i] = static_cast<unsigned char>(page[static_cast<std::size_t>(b)]);
            page[static_cast<std::size_t>(b)] = static_cast<char>(stamp[i]);
        }
        return write_all(fd, page.data(), page.size(), off);
    };
    int err = 0;
    for (std::int64_t at = kRecordsAt; at < r.end.end && err == 0;) {
        std::array<std::int64_t, 2> rh{};
        if (read_all(s, rh.data(), 16, at) != 16) return EIO;
        if (at != r.first_record && rh[0] >= 0) err = put(at, false);
        at += static_cast<std::int64_t>(kRecordHead) + rh[1];
    }
    if (err == 0 && ::ftruncate(fd, std::max(r.head.length, kStampEnd)) != 0) err = errno;
    if (err == 0 && r.first_record >= 0) err = put(r.first_record, true);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    return err;
}

// The file on FD, put back from the side file SIDE (open on S), made to
// stand: the side file marked settled (what the file holds under the stamp,
// and its length), then the stamp taken out (the file cut to its length),
// then the side file removed. A kill between any two steps leaves what the
// next open finishes. A side file that can be neither marked nor removed
// leaves the stamp in the file: the next open plays it back again.
void finish_play_back(int s, int fd, const Reading& r, const std::array<unsigned char, 4>& hidden,
                      const std::string& side) {
    EndMark m = r.end;
    m.state = kSettled;
    m.hidden = hidden;
    m.intended_length = r.head.length;
    const bool marked = write_end(s, m) == 0 && ::fdatasync(s) == 0;
    if (!marked && remove_side(side) != 0) return;
    if (take_stamp_out(fd, r.head.stamp, hidden, r.head.length) == 0) static_cast<void>(::fdatasync(fd));
    if (marked) static_cast<void>(remove_side(side));  // one left is settled: the next open removes it
}

// The report of a side file that is kept with its file, the file not opened.
// The lines of a report stay within the message width: a line that ends
// in a name has room for a short one.
void report_refusal(const Reading& r, const std::string& side, const std::string& name) {
    const Line half = {"THE FILE MAY HAVE BEEN LEFT HALF WRITTEN BY A RUN THAT STOPPED;", ""};
    const Line keep = {"BOTH ARE KEPT AS THEY ARE AND THE FILE IS NOT OPENED:", name};
    const Line backup = {"PUT BACK A BACKUP OF THE FILE AND REMOVE THE SIDE FILE, OR, IF THE FILE IS", ""};
    const Line good = {"KNOWN TO BE GOOD, REMOVE THE SIDE FILE; THEN OPEN THE FILE AGAIN.", ""};
    switch (r.found) {
    case Found::NotPlain:
        report({{"THE SIDE FILE OF THE FILE IS " + r.detail + ":", side},
                {"IT IS NOT A SIDE FILE OF THIS PROGRAM; NOTHING IS PUT BACK AND THE", ""},
                {"FILE IS NOT OPENED:", name},
                {"REMOVE OR RENAME THE SIDE FILE, THEN OPEN THE FILE AGAIN.", ""}},
               2);
        break;
    case Found::BadHead:
        report({{"THE SIDE FILE OF THE FILE CANNOT BE READ AS ONE:", side},
                {r.detail + ".", ""},
                half,
                keep,
                backup,
                good},
               2);
        break;
    case Found::OtherFile:
        report({{"THE SIDE FILE BESIDE THE FILE WAS MADE FOR ANOTHER FILE:", side},
                {"(A COPY OF THE FOLDER, OR A FILE MOVED IN ITS PLACE);", ""},
                half,
                keep,
                backup,
                good},
               2);
        break;
    case Found::Replaced:
        report({{"THE SIDE FILE OF A COMMAND THAT WAS STOPPED:", side},
                {"IT DOES NOT MATCH THE FILE AS IT IS NOW: THE FILE WAS CHANGED OR", ""},
                {"REPLACED AFTER THE RUN STOPPED (A BACKUP COPIED OVER IT?).", ""},
                {"NOTHING IS PUT BACK; BOTH ARE KEPT AS THEY ARE AND THE FILE IS NOT", ""},
                {"OPENED:", name},
                {"IF THE FILE IS THE ONE TO KEEP, REMOVE THE SIDE FILE; OTHERWISE PUT BACK", ""},
                {"A BACKUP OF THE FILE AND REMOVE THE SIDE FILE; THEN OPEN THE FILE AGAIN.", ""}},
               2);
        break;
    case Found::Damaged:
        report({{"THE SIDE FILE OF A COMMAND THAT WAS STOPPED:", side},
                {"IT IS CUT OR DAMAGED: " + r.detail + ".", ""},
                {"THE FILE IS HALF WRITTEN AND CANNOT BE PUT BACK;", ""},
                keep,
                {"PUT BACK A BACKUP OF THE FILE AND REMOVE THE SIDE FILE; THEN OPEN THE", ""},
                {"FILE AGAIN.", ""}},
               2);
        break;
    default: break;
    }
}

// What the side file SIDE (open on S, read as R) of a file of its own (no
// chain's) is to the file NAME (open on FD), and what was done: true when
// the file may be opened. MAY_PLAY_BACK: false for a file this session
// holds open (its buffers are the data store's): a side file that would
// play back refuses it instead.
bool settle_found(const Reading& r, int s, int fd, const std::string& side, const std::string& name,
                  bool may_play_back = true) {
    switch (r.found) {
    case Found::Settled:
        if (take_stamp_out(fd, r.head.stamp, r.end.hidden, r.end.intended_length) == 0)
            static_cast<void>(::fdatasync(fd));
        static_cast<void>(remove_side(side));  // one that cannot go keeps the file read-only
        return true;
    case Found::Untouched:
        // The command did not stand: its records in the journal say so
        // first (a kill from here on finds them said already).
        if (may_play_back) tell_journal_turned(turn_journal_back(r.note, name));
        static_cast<void>(remove_side(side));
        return true;
    case Found::Restorable: {
        if (!may_play_back) return false;
        const JournalTurn journal = turn_journal_back(r.note, name);
        std::array<unsigned char, 4> hidden{};
        if (const int err = play_back(s, fd, r, hidden); err != 0) {
            report({{"THE FILE WAS LEFT HALF WRITTEN BY A RUN THAT STOPPED, AND COULD NOT BE", ""},
                    {"PUT BACK (" + upper(std::strerror(err)) + "); ITS SIDE FILE IS KEPT:", side},
                    {"THE FILE IS NOT OPENED:", name}},
                   2);
            return false;
        }
        finish_play_back(s, fd, r, hidden, side);
        report({{"A RUN STOPPED IN THE MIDDLE OF A COMMAND THAT WROTE THIS FILE; IT IS PUT BACK", ""},
                {"AS IT WAS BEFORE THAT COMMAND:", name}},
               1);
        tell_journal_turned(journal);
        return true;
    }
    default: report_refusal(r, side, name); return false;
    }
}

// ---- A chain brought to one moment ------------------------------------------------------

// The handle this session writes the file NAME through, or -1.
int own_handle(const std::string& name) {
    const std::string whole = whole_name(name);
    for (const auto& [h, n] : undo().journaled)
        if (n == name || whole_name(n) == whole) return static_cast<int>(h);
    return -1;
}

// One file of a chain as an open finds it: the file (locked, unless it is
// this session's own), its side file, and what the one is to the other.
struct ChainFile {
    std::string name, side;
    int fd = -1, s = -1;
    bool own = false;      // FD is a handle of this session (or the caller's)
    bool sided = false;    // a side file is there
    bool held = false;     // another session holds the file
    bool missing = false;  // the file is not there
    int err = 0;           // the system error that keeps the file or its side file from being opened
    Reading r;

    explicit ChainFile(std::string n) : name(std::move(n)), side(undo_side_name(name)) {}
    ChainFile(const ChainFile&) = delete;
    ChainFile& operator=(const ChainFile&) = delete;
    ~ChainFile() {
        if (s >= 0) ::close(s);
        if (fd >= 0 && !own) ::close(fd);
    }
    // Opened, where a side file is there; ENTRY (open on ENTRY_FD) is the
    // file the caller is opening.
    void open(const std::string& entry, int entry_fd) {
        struct stat st {};
        sided = ::lstat(side.c_str(), &st) == 0;
        if (!sided) return;
        if (whole_name(name) == whole_name(entry)) {
            fd = entry_fd;
            own = true;
        } else if ((fd = own_handle(name)) >= 0) {
            own = true;
        } else {
            fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0) {
                err = errno;
                missing = err == ENOENT;
                return;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
                held = true;
                return;
            }
        }
        s = ::open(side.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (s < 0) {
            err = errno;
            r.found = S_ISREG(st.st_mode) ? Found::BadHead : Found::NotPlain;
            r.detail = S_ISREG(st.st_mode) ? upper(std::strerror(err)) : kind_of(st.st_mode);
            return;
        }
        r = examine(s, fd);
    }
    // Whether the side file was read (the file and its side file open).
    bool read() const { return sided && !held && !missing && err == 0; }
};

// The report of a chain that an open finds and cannot bring to one moment:
// the file it refuses, and the other file of the chain that keeps it from it.
void report_chain_refusal(const ChainFile& c, const std::string& entry) {
    if (c.held) {
        report({{"A FILE OF THE CHAIN OF THE FILE IS IN USE BY ANOTHER SESSION:", c.name},
                {"ITS SIDE FILES ARE LEFT TO IT; THE FILE IS NOT OPENED:", entry}},
               2);
    } else if (c.err != 0 && c.sided && !c.missing) {
        report({{"A SIDE FILE LEFT BY A RUN THAT STOPPED IS BESIDE THE FILE:", c.side},
                {"THE FILE MAY NOT BE WRITTEN NOW (" + upper(std::strerror(c.err)) + ");", ""},
                {"SO NOTHING OF ITS CHAIN IS PUT BACK AND THE FILE IS NOT OPENED:", entry}},
               2);
    } else {
        report_refusal(c.r, c.side, c.name);
    }
    if (c.name != entry) report({{"IT IS OF ONE COMMAND WITH THE FILE, WHICH IS NOT OPENED EITHER:", entry}}, 2);
}

// Whether the side file read as R decides (a leader's, settled, or running
// and to be put back) rather than refuses.
bool decides(const Reading& r) {
    return r.found == Found::Settled || r.found == Found::Restorable || r.found == Found::Untouched;
}

// Whether member M (its side file read) may be finished as its leader
// LEADER (read) decides: COMMITTED, it stands (it was prepared); else it
// is put back (removed, when the command made it). MOVE: the folder the
// chain moved with since.
bool member_agrees(const ChainFile& m, const ChainFile& leader, bool committed, const FolderMove& move) {
    if (!m.r.end_read || m.r.found == Found::OtherFile || m.r.found == Found::NotPlain) return false;
    if (m.r.head.leader_stamp != leader.r.head.stamp || whole_name(move.apply(m.r.leader)) != whole_name(leader.name))
        return false;  // of another command
    if (committed) return m.r.end.state == kPrepared || m.r.end.state == kSettled;
    return m.r.created() || decides(m.r);
}

// The file NAME, made by a command that did not stand, removed when it is
// still that file (its device and inode ID). True when it was removed.
bool remove_made(const std::string& name, const std::pair<std::uint64_t, std::uint64_t>& id) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_dev) != id.first ||
        static_cast<std::uint64_t>(st.st_ino) != id.second || ::unlink(name.c_str()) != 0)
        return false;
    static_cast<void>(sync_folder_of(name));  // see sync_folder_of
    return true;
}

// The move of the folder of the chain whose first file HEAD (its side file
// read) is ENTRY, the file being opened, where the files its side file
// names are gone from there: one of them found where the move took it,
// with a side file that follows HEAD's stamp. Empty when none moved.
FolderMove members_moved(const ChainFile& head, const std::string& entry) {
    if (whole_name(head.name) != whole_name(entry)) return {};
    for (const std::string& named : head.r.members) {
        if (!gone(named)) continue;
        return find_move(named, entry, [&](const FolderMove& m) {
            SideHead h;
            return side_head_at(undo_side_name(m.apply(named)), h) && h.leader_stamp == head.r.head.stamp;
        });
    }
    return {};
}

// The chain whose first file is NAMED_LEADER (as a side file names it)
// brought to one moment, as its side file decides: settled, every file of
// it stands; otherwise every file is put back (an extension file the
// command made is removed). ENTRY (open on ENTRY_FD) is the file being
// opened. Nothing is changed when a file of the chain cannot follow
// (reported). MAY_PLAY_BACK: false where the files are open in this
// session; a chain to be put back is then refused. True when the chain
// stands at one moment.
bool resolve_chain(const std::string& named_leader, const std::string& entry, int entry_fd, bool may_play_back) {
    // A chain whose folder was moved since (its files gone from where the
    // side files name them) is the same chain where it is now; a copy of
    // it, whose files are still where they were named, is not.
    FolderMove move;
    if (whole_name(named_leader) != whole_name(entry)) {
        SideHead own;
        if (side_head_at(undo_side_name(entry), own))
            move = find_move(named_leader, entry, [&](const FolderMove& m) {
                SideHead h;
                return side_head_at(undo_side_name(m.apply(named_leader)), h) && h.stamp == own.leader_stamp;
            });
    }
    const std::string leader = move.apply(named_leader);
    ChainFile head(leader);
    head.open(entry, entry_fd);
    if (move.from.empty() && head.read()) move = members_moved(head, entry);
    if (!head.sided) {
        report({{"THE SIDE FILE OF A COMMAND THAT WAS STOPPED:", undo_side_name(entry)},
                {"ITS FILE IS OF A CHAIN WHOSE FIRST FILE'S SIDE FILE DECIDES FOR ALL OF THEM,", ""},
                {"AND THAT ONE IS NOT FOUND:", head.side},
                {"NOTHING IS PUT BACK; BOTH ARE KEPT AS THEY ARE AND THE FILE IS NOT OPENED:", entry},
                {"OPEN THE WORKING FILE IN THE FOLDER WHERE THE RUN STOPPED, WITH ITS SIDE FILE;", ""},
                {"OR PUT BACK BACKUPS OF ALL THE FILES OF THE CHAIN AND REMOVE THEIR SIDE FILES.", ""}},
               2);
        return false;
    }
    if (!head.read() || !decides(head.r)) {
        report_chain_refusal(head, entry);
        return false;
    }
    const bool committed = head.r.found == Found::Settled;
    std::vector<Line> put_back;
    std::deque<ChainFile> members;
    for (const std::string& m : head.r.members) {
        ChainFile& c = members.emplace_back(move.apply(m));
        c.open(entry, entry_fd);
        if (!c.sided && !committed && head.r.made.count(m) > 0) {
            // Made by the command, stopped before it had a side file.
            if (remove_made(c.name, head.r.made.at(m)))
                put_back.push_back(Line{"THE EXTENSION FILE THE COMMAND MADE IS REMOVED:", c.name});
            continue;
        }
        if (!c.sided || c.missing) continue;
        if (!c.read() || !member_agrees(c, head, committed, move)) {
            report_chain_refusal(c, entry);
            return false;
        }
        if (!committed && !may_play_back && !c.r.created() && c.r.found == Found::Restorable) return false;
    }
    if (!committed && !may_play_back && head.r.found == Found::Restorable) return false;
    // Put back: its records in the journal say so first.
    const JournalTurn journal = !committed && may_play_back ? turn_journal_back(head.r.note, entry) : JournalTurn{};
    bool done = true;
    for (ChainFile& c : members) {
        if (!c.sided) continue;
        if (c.missing) {
            done = remove_side(c.side) == 0 && done;
        } else if (committed || c.r.found == Found::Settled) {
            const bool out = take_stamp_out(c.fd, c.r.head.stamp, c.r.end.hidden, c.r.end.intended_length) == 0 &&
                             ::fdatasync(c.fd) == 0;
            done = out && remove_side(c.side) == 0 && done;
        } else if (c.r.created()) {
            // The command made the file: nothing of it was before.
            const bool gone = ::unlink(c.name.c_str()) == 0 || errno == ENOENT;
            if (gone) static_cast<void>(sync_folder_of(c.name));  // see sync_folder_of
            done = gone && remove_side(c.side) == 0 && done;
            if (gone) put_back.push_back(Line{"THE EXTENSION FILE THE COMMAND MADE IS REMOVED:", c.name});
        } else if (c.r.found == Found::Untouched) {
            done = remove_side(c.side) == 0 && done;
        } else {
            std::array<unsigned char, 4> hidden{};
            if (const int err = play_back(c.s, c.fd, c.r, hidden); err != 0) {
                report({{"A FILE OF THE CHAIN OF THE FILE WAS LEFT HALF WRITTEN BY A RUN THAT STOPPED,", ""},
                        {"AND COULD NOT BE PUT BACK (" + upper(std::strerror(err)) + "):", c.name},
                        {"ITS SIDE FILE IS KEPT; THE FILE IS NOT OPENED:", entry}},
                       2);
                return false;
            }
            finish_play_back(c.s, c.fd, c.r, hidden, c.side);
            put_back.push_back(Line{"AND ITS EXTENSION FILE:", c.name});
        }
    }
    if (committed) {
        if (take_stamp_out(head.fd, head.r.head.stamp, head.r.end.hidden, head.r.end.intended_length) == 0)
            static_cast<void>(::fdatasync(head.fd));
        // Kept while a member's is left: it decides for that one still.
        if (done) static_cast<void>(remove_side(head.side));
        return true;
    }
    if (head.r.found == Found::Restorable) {
        std::array<unsigned char, 4> hidden{};
        if (const int err = play_back(head.s, head.fd, head.r, hidden); err != 0) {
            report({{"THE FILE WAS LEFT HALF WRITTEN BY A RUN THAT STOPPED, AND COULD NOT BE", ""},
                    {"PUT BACK (" + upper(std::strerror(err)) + "); ITS SIDE FILE IS KEPT:", head.side},
                    {"THE FILE IS NOT OPENED:", entry}},
                   2);
            return false;
        }
        // Settled only once no member's side file is left: a settled side
        // file of a chain's first file says its chain stands.
        if (done) finish_play_back(head.s, head.fd, head.r, hidden, head.side);
        put_back.insert(put_back.begin(), Line{"THE FILE:", leader});
    } else if (done) {
        static_cast<void>(remove_side(head.side));
    }
    if (!put_back.empty()) {
        put_back.insert(put_back.begin(),
                        {Line{"A RUN STOPPED IN THE MIDDLE OF A COMMAND THAT WROTE A WORKING FILE AND ITS", ""},
                         Line{"EXTENSION FILES; THEY ARE PUT BACK AS THEY WERE BEFORE THAT COMMAND:", ""}});
        report(put_back, 1);
    }
    tell_journal_turned(journal);
    return done;
}

// ---- The journal of a command --------------------------------------------------------------

void close_side(UndoFile& f) {
    if (f.side_fd >= 0) ::close(f.side_fd);
    f.side_fd = -1;
}

// The command cannot complete: WHAT failed (with the system's ERR) on FILE.
// The first failure of a command is the one kept for its report.
void note_failure(std::string_view what, int err, const std::string& file) {
    UndoState& u = undo();
    if (!u.failed) {
        u.failure.what = std::string(what) + (err != 0 ? " (" + upper(std::strerror(err)) + "):" : ":");
        u.failure.file = file;
    }
    u.failed = true;
}

// The command stands, but WHAT failed (the system's ERR) on the side file SIDE.
void note_unsettled(std::string_view what, int err, const std::string& side) {
    UndoState& u = undo();
    if (u.unsettled.what.empty()) {
        u.unsettled.what = std::string(what) + (err != 0 ? " (" + upper(std::strerror(err)) + "):" : ":");
        u.unsettled.file = side;
    }
}

// A stamp other than 0 and other than what the file holds in its place.
std::uint32_t fresh_stamp(const std::array<unsigned char, 4>& now) {
    std::random_device rd;
    std::uint32_t held = 0;
    std::memcpy(&held, now.data(), 4);
    for (;;) {
        const std::uint32_t v = rd();
        if (v != 0 && v != held) return v;
    }
}

// A record of the first bytes of page P of the file on FD (LENGTH bytes)
// appended to REC; false when they could not be read.
[[nodiscard]] bool append_record(std::vector<char>& rec, int fd, std::int64_t p, std::int64_t length) {
    const std::int64_t off = p * kPage;
    const std::int64_t n = std::min(kPage, length - off);
    const std::array<std::int64_t, 2> rh = {off, n};
    const std::size_t at = rec.size();
    rec.resize(at + kRecordHead + static_cast<std::size_t>(n));
    std::memcpy(rec.data() + at, rh.data(), 16);
    char* bytes = rec.data() + at + kRecordHead;
    if (read_all(fd, bytes, static_cast<std::size_t>(n), off) != n) return false;
    const std::int64_t sum = crc32({bytes, static_cast<std::size_t>(n)}, crc32({rec.data() + at, 16}));
    std::memcpy(rec.data() + at + 16, &sum, 8);
    return true;
}

// A record of KIND (a name's or a note's, below 0) that holds BYTES (1 to
// a page of them) appended to REC.
void append_bytes(std::vector<char>& rec, std::int64_t kind, std::string_view bytes) {
    const std::array<std::int64_t, 2> rh = {kind, static_cast<std::int64_t>(bytes.size())};
    const std::size_t at = rec.size();
    rec.resize(at + kRecordHead + bytes.size());
    std::memcpy(rec.data() + at, rh.data(), 16);
    std::memcpy(rec.data() + at + kRecordHead, bytes.data(), bytes.size());
    const std::int64_t sum = crc32({bytes.data(), bytes.size()}, crc32({rec.data() + at, 16}));
    std::memcpy(rec.data() + at + 16, &sum, 8);
}

// A record of KIND (kLeaderRecord, kMemberRecord, kMadeRecord, kNoteRecord)
// that holds NAME, after PREFIX, appended to REC.
void append_name(std::vector<char>& rec, std::int64_t kind, const std::string& name, const std::string& prefix = {}) {
    append_bytes(rec, kind, prefix + whole_name(name).substr(0, static_cast<std::size_t>(kPage) - prefix.size()));
}

// The side file of F made whole under its temporary name and put in place,
// holding the head, the RECORDS records in FIRST (the file's first page, a
// leader's name) and the end mark. 0 or the system error number (nothing
// left behind then).
int make_side(UndoFile& f, const SideHead& h, const std::vector<char>& first, std::int64_t records) {
    const std::string temp = temp_name(f.side);
    const int fd = make_temp(temp);
    if (fd < 0) return errno;
    const std::vector<std::int64_t> hw = head_words(h);
    EndMark m;
    m.end = kRecordsAt + static_cast<std::int64_t>(first.size());
    m.records = records;
    m.hidden = f.hidden;
    m.intended_length = f.intended_length;
    int err = write_all(fd, hw.data(), hw.size() * 8, 0);
    if (err == 0) err = write_end(fd, m);
    if (err == 0) err = write_all(fd, first.data(), first.size(), kRecordsAt);
    if (err == 0 && ::fdatasync(fd) != 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), f.side.c_str()) != 0) err = errno;
    if (err != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return err;
    }
    // The side file's name on the disk before the file is touched: a sync
    // of the folder that fails leaves nothing that a later write could rely
    // on, so the side file goes again and the command fails.
    if (err = sync_folder_of(f.side); err != 0) {
        ::close(fd);
        ::unlink(f.side.c_str());
        static_cast<void>(sync_folder_of(f.side));
        return err;
    }
    f.side_fd = fd;
    f.side_end = m.end;
    f.records = m.records;
    return 0;
}

// The COUNT records in REC appended to the side file of F, and the end mark
// over them, on the disk. 0, or the system error number (the side file as
// it was then: its end mark covers the records before).
[[nodiscard]] int append_to_side(UndoFile& f, const std::vector<char>& rec, std::int64_t count) {
    EndMark m;
    m.end = f.side_end + static_cast<std::int64_t>(rec.size());
    m.records = f.records + count;
    m.hidden = f.hidden;
    m.intended_length = f.intended_length;
    int err = write_all(f.side_fd, rec.data(), rec.size(), f.side_end);
    if (err == 0) err = write_end(f.side_fd, m);
    if (err == 0 && ::fdatasync(f.side_fd) != 0) err = errno;
    if (err != 0) {
        m.end = f.side_end;
        m.records = f.records;
        static_cast<void>(write_end(f.side_fd, m));
        static_cast<void>(::ftruncate(f.side_fd, f.side_end));
        return err;
    }
    f.side_end = m.end;
    f.records = m.records;
    return 0;
}

// A side file left beside the file NAME (open on FD, this session's) by an
// earlier command whose changes stand and that could not be settled then:
// finished before the command makes its own. False when it is still there
// (a side file that would put the file back, or one that cannot go).
[[nodiscard]] bool finish_leftover(const std::string& name, int fd) {
    const std::string side = undo_side_name(name);
    struct stat st {};
    if (::lstat(side.c_str(), &st) != 0) return true;
    const int s = S_ISREG(st.st_mode) ? ::open(side.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK) : -1;
    if (s < 0) return false;
    const Reading r = examine(s, fd);
    if (r.follows()) static_cast<void>(resolve_chain(r.leader, name, fd, false));
    else if (!r.members.empty() && decides(r)) static_cast<void>(resolve_chain(name, name, fd, false));
    else if (r.found == Found::Settled || r.found == Found::Untouched) static_cast<void>(settle_found(r, s, fd, side, name, false));
    ::close(s);
    return ::lstat(side.c_str(), &st) != 0;
}

// The journal of the file NAME written through HANDLE in this command,
// made at its first write: the side file in place, then the stamp in the
// file and on the disk. An extension file's chain's first file is
// journaled first, and names it in its side file before the extension's
// side file is made. nullptr with ERR set when it could not be made.
UndoFile* journal_of(Word handle, const std::string& name, int& err) {
    UndoState& u = undo();
    const auto found = u.files.find(name);
    if (found != u.files.end()) {
        found->second.handle = handle;
        err = found->second.error;
        return err == 0 ? &found->second : nullptr;
    }
    UndoFile* leader = nullptr;
    std::string leader_name;
    if (const auto l = u.chain_leader.find(handle); l != u.chain_leader.end()) {
        if (const auto n = u.journaled.find(l->second); n != u.journaled.end() && n->second != name) {
            leader_name = n->second;
            if (leader = journal_of(l->second, leader_name, err); leader == nullptr) return nullptr;
        }
    }
    const int fd = static_cast<int>(handle);
    if (!finish_leftover(name, fd)) {
        err = EEXIST;
        note_failure("A SIDE FILE OF AN EARLIER COMMAND IS LEFT BESIDE THE FILE", 0, undo_side_name(name));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        err = errno;
        note_failure("THE FILE COULD NOT BE READ FOR ITS SIDE FILE", err, name);
        return nullptr;
    }
    UndoFile f;
    f.side = undo_side_name(name);
    f.length = st.st_size;
    f.dev = static_cast<std::uint64_t>(st.st_dev);
    f.ino = static_cast<std::uint64_t>(st.st_ino);
    f.handle = handle;
    f.hidden = stamp_place(fd);
    f.intended_length = f.length;
    f.stamp = fresh_stamp(f.hidden);
    f.created = leader != nullptr && u.made.count(name) > 0;
    f.leader = leader_name;
    SideHead h{f.dev, f.ino, f.length, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, 0, f.stamp,
               f.created ? kCreatedFlag : 0, leader != nullptr ? leader->stamp : 0u};
    std::vector<char> first;
    if (!first_page_sum(fd, f.length, h.first_page_sum) || (f.length > 0 && !append_record(first, fd, 0, f.length))) {
        err = EIO;
        note_failure("THE FILE COULD NOT BE READ FOR ITS SIDE FILE", err, name);
        return nullptr;
    }
    std::int64_t records = f.length > 0 ? 1 : 0;
    if (leader != nullptr) {
        // The first file's side file names this one before this one's is
        // there (one the command made, since before it had its name).
        std::vector<char> member;
        if (!f.created) append_name(member, kMemberRecord, name);
        if (err = member.empty() ? 0 : append_to_side(*leader, member, 1); err != 0) {
            note_failure("THE SIDE FILE OF THE FILE COULD NOT BE WRITTEN", err, leader->side);
            return nullptr;
        }
        append_name(first, kLeaderRecord, leader_name);
        ++records;
    } else if (!u.note.empty()) {
        // First written at the commit, after the command's journal lines
        // were noted: its side file names them from the start.
        first.insert(first.end(), u.note.begin(), u.note.end());
        records += u.note_records;
    }
    if (err = make_side(f, h, first, records); err != 0) {
        note_failure("THE SIDE FILE OF THE FILE COULD NOT BE MADE", err, f.side);
        return nullptr;
    }
    if (f.length > 0) f.saved.insert(0);
    UndoFile& j = u.files.emplace(name, std::move(f)).first->second;
    std::array<unsigned char, 4> stamp{};
    std::memcpy(stamp.data(), &j.stamp, 4);
    err = write_all(fd, stamp.data(), stamp.size(), kStampAt);
    if (err != 0 && ::fstat(fd, &st) == 0 && st.st_size == j.length &&
        stamp_place(fd) == j.hidden) {
        // Nothing reached the file: the side file goes again.
        note_failure("A WRITE OF THE FILE FAILED", err, name);
        close_side(j);
        static_cast<void>(remove_side(j.side));
        u.files.erase(name);
        return nullptr;
    }
    if (err == 0 && ::fdatasync(fd) != 0) err = errno;
    // A stamp that may be on the file leaves the side file to the rollback,
    // and the journal takes no more writes.
    j.error = err;
    if (err != 0) note_failure("THE FILE COULD NOT BE PUT ON THE DISK", err, name);
    return err == 0 ? &j : nullptr;
}

// The file F open for writing: its handle, or a descriptor opened by NAME
// (closed by the caller when OWNED) when it is still the same file; -1 when
// it is gone or another.
int file_of(const UndoFile& f, const std::string& name, bool& owned) {
    owned = false;
    if (f.handle >= 0) return static_cast<int>(f.handle);
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != f.dev ||
        static_cast<std::uint64_t>(st.st_ino) != f.ino) {
        ::close(fd);
        return -1;
    }
    owned = true;
    return fd;
}

// F's end mark in STATE (with what the file is meant to hold under the
// stamp), on the disk. 0, or the system error number (the mark of a
// running command back, so that the side file stays one to play back).
[[nodiscard]] int mark_side(UndoFile& f, std::int64_t state) {
    if (f.side_fd < 0) return EBADF;
    EndMark m{state, f.side_end, f.records, f.hidden, f.intended_length};
    int err = write_end(f.side_fd, m);
    if (err == 0 && ::fdatasync(f.side_fd) != 0) err = errno;
    if (err != 0) {
        m.state = kRunning;
        static_cast<void>(write_end(f.side_fd, m));
    }
    return err;
}

// What finish_settled could not do: WHAT failed on FILE.
struct Unfinished {
    std::string_view what;
    std::string file;
};

// F's command stands and a side file says so on the disk (its own, or its
// chain's first file's): the stamp taken out of the file and on the disk,
// then, when REMOVE, the side file removed and the folder's entry on the
// disk. False when the stamp could not be taken out or the side file could
// not go (it is left, with the error in errno, for the next command or open
// to finish), or when the folder met an error as it went (the disk may give
// it back, settled: the next open removes it): LEFT says which.
[[nodiscard]] bool finish_settled(UndoFile& f, const std::string& name, bool remove, Unfinished& left) {
    bool owned = false;
    const int fd = file_of(f, name, owned);
    // The stamp out of the file and on the disk before the side file goes:
    // a stamp with no side file is a file left in the middle of a command.
    int err = fd < 0 ? 0 : take_stamp_out(fd, f.stamp, f.hidden, f.intended_length);
    if (err == 0 && fd >= 0 && ::fdatasync(fd) != 0) err = errno;
    if (fd >= 0 && owned) ::close(fd);
    close_side(f);
    left = {"THE SIDE FILE OF THE FILE COULD NOT BE SETTLED", f.side};
    int folder_err = 0;
    if (err == 0 && remove) err = remove_side(f.side, &folder_err);
    if (err == 0 && folder_err != 0) {
        left = {"THE FOLDER COULD NOT BE PUT ON THE DISK", shown_folder(f.side)};
        err = folder_err;
    }
    errno = err;
    return err == 0;
}

// The file F (closed) put back from its side file, or removed when the
// command made it. FINISH: then its side file settled and removed; else
// the side file is kept, running, and the stamp stays in the file (its
// next open puts it back again). 1 put back, 0 nothing to put back, -1 not
// done (the side file kept: its next open tries again, or says why not).
[[nodiscard]] int put_back_file(UndoFile& f, const std::string& name, bool finish) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        close_side(f);
        if (err != ENOENT) return -1;
        static_cast<void>(remove_side(f.side));
        return 0;
    }
    const Reading r = f.side_fd >= 0 ? examine(f.side_fd, fd) : Reading{};
    int done = -1;
    std::array<unsigned char, 4> hidden{};
    if (f.created && r.end_read && r.found != Found::OtherFile && r.found != Found::NotPlain) {
        // Made by the command: nothing of it was there before.
        if (finish && ::unlink(name.c_str()) == 0) {
            static_cast<void>(sync_folder_of(name));  // see sync_folder_of
            close_side(f);
            static_cast<void>(remove_side(f.side));
            done = 1;
        }
    } else if (r.found == Found::Restorable && play_back(f.side_fd, fd, r, hidden) == 0) {
        if (finish) finish_play_back(f.side_fd, fd, r, hidden, f.side);
        done = 1;
    } else if (r.found == Found::Untouched) {
        if (finish) static_cast<void>(remove_side(f.side));
        done = 0;
    }
    close_side(f);
    ::close(fd);
    return done;
}

// The journal of the file written through HANDLE in this command, if any.
UndoFile* journal_of_handle(Word handle) {
    UndoState& u = undo();
    const auto it = u.journaled.find(handle);
    if (it == u.journaled.end()) return nullptr;
    const auto f = u.files.find(it->second);
    return f == u.files.end() ? nullptr : &f->second;
}

// The files of this command's journal by their chain: each file of its own
// or chain's first file, with the names of the files that go with it.
std::map<std::string, std::vector<std::string>> chains_of_command() {
    std::map<std::string, std::vector<std::string>> chains;
    const auto& files = undo().files;
    for (const auto& [name, f] : files)
        if (f.leader.empty() || files.count(f.leader) == 0) chains[name];
    for (const auto& [name, f] : files)
        if (!f.leader.empty() && files.count(f.leader) > 0) chains[f.leader].push_back(name);
    return chains;
}

// The chain LEADER with its MEMBERS committed: every member's side file
// prepared, then the leader's settled (the one write that makes the chain
// stand), then each member finished and the leader's side file last.
// Failed: nothing stands (noted). Unsettled: the chain stands with a side
// file left (noted). The journals of the chain are forgotten when it stands.
[[nodiscard]] SettleOutcome commit_chain(const std::string& leader, const std::vector<std::string>& members) {
    UndoState& u = undo();
    for (const std::string& m : members) {
        UndoFile& f = u.files.at(m);
        if (const int err = mark_side(f, kPrepared); err != 0) {
            note_failure("THE SIDE FILE OF THE FILE COULD NOT BE MARKED DONE", err, f.side);
            return SettleOutcome::Failed;
        }
    }
    UndoFile& l = u.files.at(leader);
    if (const int err = mark_side(l, kSettled); err != 0) {
        note_failure("THE SIDE FILE OF THE FILE COULD NOT BE MARKED DONE", err, l.side);
        return SettleOutcome::Failed;
    }
    bool members_done = true;
    Unfinished left;
    for (const std::string& m : members) {
        UndoFile& f = u.files.at(m);
        if (!finish_settled(f, m, true, left)) {
            note_unsettled(left.what, errno, left.file);
            members_done = false;
        }
        u.files.erase(m);
    }
    // The first file's side file decides for a member's that is left (or
    // one the disk may give back): it stays while one does.
    if (!finish_settled(l, leader, members_done, left))
        note_unsettled(left.what, errno, left.file);
    else if (!members_done)
        note_unsettled("THE SIDE FILE OF THE FILE COULD NOT BE SETTLED", 0, l.side);
    u.files.erase(leader);
    return u.unsettled.what.empty() ? SettleOutcome::Settled : SettleOutcome::Unsettled;
}

}  // namespace

bool md_file_orphaned(const std::string& path, bool report_it) {
    const std::string side = undo_side_name(path);
    struct stat st {};
    if (::lstat(side.c_str(), &st) == 0) return false;  // its side file decides
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool stamped = holds_a_stamp(fd);
    ::close(fd);
    if (!stamped || !report_it) return stamped;
    report({{"THE FILE WAS LEFT IN THE MIDDLE OF A COMMAND BY A RUN THAT STOPPED:", path},
            {"ITS HEAD STILL HOLDS THE COMMAND'S STAMP, AND THE SIDE FILE THAT WOULD PUT", ""},
            {"IT BACK IS NOT BESIDE IT:", side},
            {"THE FILE MAY BE HALF WRITTEN; IT IS NOT OPENED.", ""},
            {"OPEN IT IN THE FOLDER WHERE THE RUN STOPPED, WITH ITS SIDE FILE (A COPY OF", ""},
            {"THE FILE ALONE CANNOT BE PUT BACK), OR PUT BACK A BACKUP OF THE FILE.", ""}},
           2);
    return true;
}

std::string undo_side_name(const std::string& name) {
    const std::filesystem::path p(name);
    return (p.parent_path() / ("." + p.filename().string() + ".brx-undo")).string();
}

bool undo_recover(const std::string& name) {
    // The side file of a command of this session that runs is its own.
    if (undo().files.count(name) > 0) return true;
    const std::string side = undo_side_name(name);
    struct stat st {};
    if (::lstat(side.c_str(), &st) != 0) {
        // A side file never put in place: the file was not touched.
        if (struct stat t {}; ::lstat(temp_name(side).c_str(), &t) == 0 && S_ISREG(t.st_mode))
            ::unlink(temp_name(side).c_str());
        // A stamp with no side file: the file's own evidence of a command
        // stopped in the middle, with nothing to put it back.
        return !md_file_orphaned(name, true);
    }
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return true;  // nothing to put back into; the open says the rest
    if (fd < 0) {
        report({{"A SIDE FILE LEFT BY A RUN THAT STOPPED IS BESIDE THE FILE:", side},
                {"THE FILE MAY NOT BE WRITTEN NOW (" + upper(std::strerror(errno)) + ");", ""},
                {"SO NOTHING IS PUT BACK AND THE FILE IS NOT OPENED:", name}},
               2);
        return false;
    }
    struct stat fs {};
    // A file another session holds: its side file is that session's.
    if (::fstat(fd, &fs) != 0 || !S_ISREG(fs.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    Reading plain;
    plain.found = Found::NotPlain;
    plain.detail = kind_of(st.st_mode);
    bool ok = false;
    if (!S_ISREG(st.st_mode)) {
        report_refusal(plain, side, name);
    } else {
        int s = ::open(side.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (s < 0 && errno == EACCES) s = ::open(side.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (s < 0) {
            plain.detail = upper(std::strerror(errno));
            plain.found = Found::BadHead;
            report_refusal(plain, side, name);
        } else {
            const Reading r = examine(s, fd);
            // A file of a chain: the chain's first file's side file decides
            // for all of them, and all of them are brought to one moment.
            if (r.follows()) {
                ::close(s);
                s = -1;
                ok = resolve_chain(r.leader, name, fd, true);
            } else if (!r.members.empty() && decides(r)) {
                ::close(s);
                s = -1;
                ok = resolve_chain(name, name, fd, true);
            } else {
                ok = settle_found(r, s, fd, side, name);
            }
            if (s >= 0) ::close(s);
        }
    }
    ::close(fd);
    return ok;
}

bool md_file_recovered(const std::string& path) { return undo_recover(path); }

int undo_folder_check(const std::string& name, bool creating) {
    if (undo().files.count(name) > 0) return 0;  // its side file stands already
    const std::string side = undo_side_name(name);
    const std::string folder = shown_folder(name);
    const std::string then = creating ? "SO THE FILE IS NOT MADE:" : "SO THE FILE IS OPENED READ-ONLY:";
    struct stat st {};
    if (::lstat(side.c_str(), &st) == 0) {
        report({{"A SIDE FILE THAT COULD NOT BE REMOVED IS LEFT:", side},
                {"NO COMMAND MAY CHANGE THE FILE UNTIL IT IS REMOVED FROM ITS FOLDER:", ""},
                {"FOLDER:", folder},
                {then, name}},
               creating ? 2 : 1);
        return EEXIST;
    }
    int err = 0;
    const std::string temp = temp_name(side);
    const int fd = make_temp(temp);
    if (fd < 0) {
        err = errno;
    } else {
        ::close(fd);
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT) err = errno;
    }
    if (err == 0) return 0;
    report({{"THE SIDE FILE OF THE FILE CANNOT BE MADE AND REMOVED IN ITS FOLDER", ""},
            {"(" + upper(std::strerror(err)) + "), AS A COMMAND THAT CHANGES THE FILE NEEDS;", ""},
            {"FOLDER:", folder},
            {then, name}},
           creating ? 2 : 1);
    return err;
}

void undo_opened(Word handle, const std::string& name, bool writing) {
    if (writing) undo().journaled[handle] = name;
}

void undo_chain_member(Word member, Word leader) {
    UndoState& u = undo();
    if (member != leader && u.journaled.count(member) > 0 && u.journaled.count(leader) > 0)
        u.chain_leader[member] = leader;
}

void undo_expect_member(const std::string& name, Word leader) {
    if (leader > 0) undo().expected[name] = leader;
    else undo().expected.erase(name);
}

bool undo_making(int fd, const std::string& name) {
    UndoState& u = undo();
    const auto e = u.expected.find(name);
    if (e == u.expected.end()) return true;
    const Word leader = e->second;
    u.expected.erase(e);
    const auto l = u.journaled.find(leader);
    if (!u.active || u.discarding || l == u.journaled.end()) return true;
    int err = 0;
    UndoFile* j = journal_of(leader, l->second, err);
    struct stat st {};
    if (j == nullptr) return false;  // noted
    if (::fstat(fd, &st) != 0) {
        note_failure("THE FILE COULD NOT BE READ FOR ITS SIDE FILE", errno, name);
        return false;
    }
    const std::array<std::uint64_t, 2> id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    std::vector<char> rec;
    append_name(rec, kMadeRecord, name, std::string(reinterpret_cast<const char*>(id.data()), 16));
    if (err = append_to_side(*j, rec, 1); err != 0) {
        note_failure("THE SIDE FILE OF THE FILE COULD NOT BE WRITTEN", err, j->side);
        return false;
    }
    u.made[name] = {id[0], id[1]};
    return true;
}

void undo_set_aside(Word handle) { undo().journaled.erase(handle); }

int undo_before_write(Word handle, std::int64_t pos, std::span<const std::byte> data, bool& discard, StampSpan& stamp) {
    discard = false;
    stamp = {};
    UndoState& u = undo();
    const auto it = u.journaled.find(handle);
    if (it == u.journaled.end()) return 0;
    if (u.discarding) {
        discard = true;
        return 0;
    }
    const auto bytes = static_cast<std::int64_t>(data.size());
    if (!u.active || bytes <= 0) return 0;
    int err = 0;
    UndoFile* f = journal_of(handle, it->second, err);
    if (f == nullptr) {
        u.failed = true;  // what failed is noted
        return err;
    }
    const std::int64_t end = std::min(pos + bytes, f->length);
    std::vector<char> rec;
    std::int64_t pages = 0;
    for (std::int64_t p = pos / kPage; p * kPage < end; ++p) {
        if (f->saved.count(p) > 0) continue;
        if (!append_record(rec, static_cast<int>(handle), p, f->length)) {
            note_failure("A PAGE OF THE FILE COULD NOT BE READ FOR ITS SIDE FILE", EIO, it->second);
            return EIO;
        }
        ++pages;
    }
    if (!rec.empty()) {
        if (err = append_to_side(*f, rec, pages); err != 0) {
            note_failure("THE SIDE FILE OF THE FILE COULD NOT BE WRITTEN", err, f->side);
            return err;
        }
        for (std::int64_t p = pos / kPage; p * kPage < end; ++p) f->saved.insert(p);
    }
    // The caller's bytes under the stamp are what the file is meant to hold.
    f->intended_length = std::max(f->intended_length, pos + bytes);
    const std::int64_t lo = std::max(pos, kStampAt), hi = std::min(pos + bytes, kStampEnd);
    if (lo < hi) {
        for (std::int64_t b = lo; b < hi; ++b)
            f->hidden[static_cast<std::size_t>(b - kStampAt)] =
                static_cast<unsigned char>(data[static_cast<std::size_t>(b - pos)]);
        stamp.at = kStampAt;
        std::memcpy(stamp.bytes.data(), &f->stamp, 4);
    }
    return 0;
}

StampSpan undo_before_read(Word handle, std::int64_t pos, std::int64_t bytes) {
    StampSpan s;
    const UndoFile* f = journal_of_handle(handle);
    if (f == nullptr || f->side_fd < 0) return s;
    // The stamp may lie beyond the end the caller gave the file.
    if (f->intended_length < kStampEnd) s.intended_length = f->intended_length;
    if (pos < kStampEnd && pos + bytes > kStampAt) {
        s.at = kStampAt;
        s.bytes = f->hidden;
    }
    return s;
}

void undo_write_failed(Word handle, int err, bool sync) {
    UndoState& u = undo();
    const auto it = u.journaled.find(handle);
    if (!u.active || it == u.journaled.end()) return;
    note_failure(sync ? "THE FILE COULD NOT BE PUT ON THE DISK" : "A WRITE OF THE FILE FAILED", err, it->second);
}

void undo_closing(Word handle) {
    UndoState& u = undo();
    for (auto c = u.chain_leader.begin(); c != u.chain_leader.end();)
        c = c->first == handle || c->second == handle ? u.chain_leader.erase(c) : std::next(c);
    const auto it = u.journaled.find(handle);
    if (it == u.journaled.end()) return;
    const auto f = u.files.find(it->second);
    if (f != u.files.end() && f->second.handle == handle) {
        if (!u.discarding && ::fsync(static_cast<int>(handle)) != 0)
            note_failure("THE FILE COULD NOT BE PUT ON THE DISK", errno, it->second);
        f->second.handle = -1;
    }
    u.journaled.erase(it);
}

void undo_reset() {
    for (auto& [name, f] : undo().files) close_side(f);
}

// ---- What a command's end asks of the journal ----------------------------------------

bool undo_sync_written() {
    for (auto& [name, f] : undo().files) {
        if (f.handle >= 0 && ::fsync(static_cast<int>(f.handle)) != 0) {
            note_failure("THE FILE COULD NOT BE PUT ON THE DISK", errno, name);
            return false;
        }
    }
    return true;
}

bool note_for_put_back(const std::string& journal, std::int64_t at, std::string_view written, std::string_view instead,
                       std::int64_t mark_at, std::string_view mark) {
    UndoState& u = undo();
    struct stat st {};
    if (journal.empty() || written.empty() || written.size() != instead.size() || ::stat(journal.c_str(), &st) != 0)
        return true;  // nothing that a play back could find
    std::vector<char> rec;
    const std::array<std::int64_t, 4> w = {static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino),
                                           at, static_cast<std::int64_t>(written.size())};
    append_name(rec, kNoteRecord, journal, std::string(reinterpret_cast<const char*>(w.data()), sizeof w));
    std::int64_t count = 1;
    for (const auto& [kind, bytes] : {std::pair{kWrittenRecord, written}, std::pair{kInsteadRecord, instead}})
        for (std::size_t p = 0; p < bytes.size(); p += static_cast<std::size_t>(kPage), ++count)
            append_bytes(rec, kind, bytes.substr(p, static_cast<std::size_t>(kPage)));
    if (mark_at >= 0 && !mark.empty() && mark.size() + sizeof mark_at <= static_cast<std::size_t>(kPage)) {
        append_bytes(rec, kMarkRecord,
                     std::string(reinterpret_cast<const char*>(&mark_at), sizeof mark_at) + std::string(mark));
        ++count;
    }
    // In the side file of every file that decides for itself or for a chain,
    // now or when it is made.
    u.note = rec;
    u.note_records = count;
    for (auto& [name, f] : u.files) {
        if ((!f.leader.empty() && u.files.count(f.leader) > 0) || f.side_fd < 0) continue;
        if (const int err = append_to_side(f, rec, count); err != 0) {
            note_failure("THE SIDE FILE OF THE FILE COULD NOT BE WRITTEN", err, f.side);
            return false;
        }
    }
    return true;
}

SettleOutcome undo_settle_all() {
    UndoState& u = undo();
    for (const auto& [leader, members] : chains_of_command())
        if (commit_chain(leader, members) == SettleOutcome::Failed) return SettleOutcome::Failed;
    u.made.clear();
    return u.unsettled.what.empty() ? SettleOutcome::Settled : SettleOutcome::Unsettled;
}

int undo_roll_back() {
    UndoState& u = undo();
    int restored = 0;
    bool ok = true;
    for (const auto& [leader, members] : chains_of_command()) {
        bool open = u.files.at(leader).handle >= 0;
        for (const std::string& m : members) open = open || u.files.at(m).handle >= 0;
        if (open) {
            // A file still open: its buffers and head are the data store's,
            // and would not agree with pages put back under them. Its chain
            // stands as it is, as one.
            for (const std::string& name : members)
                if (const Word h = u.files.at(name).handle; h >= 0) static_cast<void>(::fsync(static_cast<int>(h)));
            if (const Word h = u.files.at(leader).handle; h >= 0) static_cast<void>(::fsync(static_cast<int>(h)));
            if (commit_chain(leader, members) == SettleOutcome::Failed) ok = false;
            continue;
        }
        // The members first; the first file's side file last, and settled
        // only once no member's is left.
        bool members_done = true;
        for (const std::string& m : members) {
            const int done = put_back_file(u.files.at(m), m, true);
            members_done = members_done && done >= 0;
            restored += std::max(done, 0);
        }
        const int done = put_back_file(u.files.at(leader), leader, members_done);
        if (done < 0 || !members_done) ok = false;
        restored += std::max(done, 0);
    }
    // An extension file the command made that has no journal (its journal
    // could not be made) goes too.
    for (const auto& [name, id] : u.made)
        if (u.files.count(name) == 0 && remove_made(name, id)) ++restored;
    u.files.clear();
    u.made.clear();
    return ok ? restored : -1;
}

}  // namespace brx
