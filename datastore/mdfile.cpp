// Data files: open with a status keyword and its head records, flush, close
// one or all, empty the pool.
//
// States of a data file's entry: reserved (capacity 0, unit index 0, empty
// chain), open (capacity > 0, unit index set; read-only flag for files
// that may only be read), and back to reserved when closed. A file is
// never left half open: a failure after the system open closes it again.
//
// The first head record of a file this store makes (NSPI 2) has L = 7 and
// ends in a reserved word (word 10, bytes 36 to 39) written as 0 and never
// read; while a command writes the file, that word holds the command's
// stamp on the disk (undo.cpp), which the byte layer hides from every read
// and takes out when the command ends.
//
// Head walk of an existing file: records from single address 1, each with a
// sound packed name (2051) and L from 1 to 64; IEXT moves on to another
// address; the walk is bounded (visited addresses, at most 1000 records),
// a loop or a broken record is the error -204.
#include "datastore/datastore.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/message.h"
#include "datastore/internal/account.h"
#include "datastore/internal/alloc.h"
#include "datastore/internal/cdarrays.h"
#include "datastore/internal/cio.h"
#include "datastore/internal/dhs.h"
#include "datastore/internal/pool.h"
#include "datastore/internal/sysio.h"
#include "datastore/internal/trace.h"
#include "datastore/internal/undo.h"
#include "datastore/internal/writebehind.h"
#include "platform/recio.h"

namespace brx {
namespace {

constexpr Word kMaxHeadL = 64;
constexpr int kMaxHeadRecords = 1000;

struct HeadRecord {
    std::string name;  // trimmed
    Word addr = 0;     // single address of its first word
    Word l = 0;
    std::vector<std::int32_t> data;  // L - 1 data words
    Word d(std::size_t i) const { return i >= 1 && i <= data.size() ? data[i - 1] : 0; }
    Word next() const { return addr + 3 + l; }
};

// What read_head found.
constexpr int kHeadRead = 1;     // a record
constexpr int kNoHead = 0;       // no record there: not a sound name, or beyond the data
constexpr int kBrokenHead = -1;  // a record that is not sound

// Read the head record at single address addr.
[[nodiscard]] int read_head(Word f, Word addr, HeadRecord& r) {
    const Word saved = IERR();
    const Word written = W()(file_entry(f) + entry::kWritten);
    const Word nspi = dhs_par().NSPI;
    if (addr < 1 || addr + 3 > written * nspi) return kNoHead;
    std::array<std::int32_t, 4> h{};
    Word ip = addr;
    IERR() = 0;
    MARS02(f, ip, 4, h);
    if (IERR() < 0) {
        IERR() = saved;
        return kNoHead;
    }
    IERR() = saved;
    if (h[0] != 2051) return kNoHead;
    if (md_file_swapped(f)) {
        reverse_bytes4(&h[1]);
        reverse_bytes4(&h[2]);
    }
    std::string name(8, ' ');
    std::memcpy(name.data(), &h[1], 4);
    std::memcpy(name.data() + 4, &h[2], 4);
    r.name = std::string(trim_right(name));
    r.addr = addr;
    r.l = h[3];
    if (r.l < 1 || r.l > kMaxHeadL || addr + 3 + r.l - 1 > written * nspi) return kBrokenHead;
    r.data.assign(static_cast<std::size_t>(r.l - 1), 0);
    if (r.l > 1) {
        IERR() = 0;
        MARS02(f, ip, r.l - 1, r.data);
        const bool bad = IERR() < 0;
        IERR() = saved;
        if (bad) return kBrokenHead;
    }
    return kHeadRead;
}

// The words written and the precision code (1000 x words a single value
// + double precision) the first head record R gives; written -1 when it
// gives none this store can take. RESTART: as a restart reads it.
struct FirstCounts {
    Word written = -1;
    Word prec = 0;
};
[[nodiscard]] FirstCounts first_record_counts(const HeadRecord& r, Word nspi, bool restart) {
    const auto wide = [&r] { return join_word(static_cast<std::int32_t>(r.d(4)), static_cast<std::int32_t>(r.d(5))); };
    if (restart) {
        if (r.l >= 5 && r.d(3) == 2) return {wide(), 2000 + r.d(2)};
        return {r.d(1), r.d(2)};
    }
    if (r.l == 3) {
        if (nspi > 1) return {(r.d(1) + 1) / nspi, 1000 + r.d(2)};
        return {r.d(1), 1000 * nspi + r.d(2)};
    }
    if (r.d(3) == nspi && r.l >= 5 && r.d(3) == 2) return {wide(), 2000 + r.d(2)};
    if (r.d(3) == 1) return {nspi > 1 ? (r.d(1) + 1) / nspi : r.d(1), 1000 + r.d(2)};
    return {};
}

// Whether R may begin a data file of ours: a known status name and a
// length this store writes.
[[nodiscard]] bool sound_first_record(const HeadRecord& r) {
    const bool known = r.name == "KULMEX" || r.name == "SCRATCH" || r.name == "UNKNOWN" || r.name == "EMPTY";
    return known && r.l >= 3 && r.l <= 10;
}

// Write a head record at iadr; iadr moves past it.
void write_head(Word f, Word& iadr, std::string_view name, std::span<const std::int32_t> data) {
    std::vector<std::int32_t> rec(4 + data.size());
    pack_text(std::string(name) + std::string(8 - std::min<std::size_t>(8, name.size()), ' '),
              std::span<std::int32_t>(rec.data(), 3));
    rec[3] = static_cast<std::int32_t>(data.size() + 1);
    std::copy(data.begin(), data.end(), rec.begin() + 4);
    MAWS02(f, iadr, static_cast<Word>(rec.size()), rec);
}

// Data words of the first record (KULMEX or the status keyword). With NSPI
// 2 the last one is the reserved word 10, 0 (it carries a command's stamp
// on the disk while the command runs: see the head of this file).
std::vector<std::int32_t> first_record_data(Word f, bool kulmex) {
    const Word nspi = dhs_par().NSPI;
    const Word k = file_entry(f);
    const Word dprec = W()(k + entry::kPrecision) % 1000;
    const Word written = W()(k + entry::kWritten);
    if (nspi > 1) {
        std::int32_t lo = 0, hi = 0;
        split_word(written, lo, hi);
        std::vector<std::int32_t> d = {0, static_cast<std::int32_t>(dprec), static_cast<std::int32_t>(nspi), lo, hi};
        d.resize(static_cast<std::size_t>(nspi + 4), 0);
        return d;
    }
    if (kulmex) return {static_cast<std::int32_t>(written), static_cast<std::int32_t>(dprec), 1, 0};
    return {static_cast<std::int32_t>(written), static_cast<std::int32_t>(dprec)};
}

void clear_entry(Word f) {
    dhs_state().chain_marks.erase(f);
    BufferArea& w = W();
    const Word k = file_entry(f);
    for (Word i = k - 17; i <= k + 1; ++i) w(i) = 0;
    w(k + entry::kChainBack) = k;
    w(k + entry::kChainFwd) = k;
}

Word open_errno_status(Word err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT: return ds::kNoSpace;
    case EAGAIN:
    case ETXTBSY: return ds::kLocked;
    case ENOENT: return ds::kNotFound;
    case EEXIST: return ds::kExists;
    case EMFILE:
    case ENFILE: return ds::kCannotCreate;
    case EACCES:
    case EPERM: return ds::kProtection;
    case ENAMETOOLONG: return ds::kNameTooLong;
    case EROFS: return ds::kReadOnlyFile;
    default: return ds::kBadSpecification;
    }
}

std::string_view open_status_text(Word st) {
    switch (st) {
    case ds::kNoSpace: return "     File space not available.";
    case ds::kLocked: return "     File locked by another user.";
    case ds::kNotFound: return "     File not found.";
    case ds::kExists: return "     File already exist.";
    case ds::kCannotCreate: return "     File could not be created.";
    case ds::kBadSpecification: return "     File specification in error.";
    case ds::kProtection: return "     File protection violation.";
    case ds::kRenameFailed: return "     File rename failed.";
    case ds::kNameTooLong: return "     File name too long.";
    case ds::kReadOnlyFile: return "     File is protected or read only.";
    default: return "";
    }
}

Word system_status(std::string_view kw) {
    if (kw == "NEW") return 1;
    if (kw == "OLD" || kw == "RESTART" || kw == "EXTEND") return 2;
    if (kw == "ANY" || kw == "UNKNOWN" || kw == "EMPTY") return 3;
    if (kw == "SCRATCH") return 5;
    if (kw == "READ") return 6;
    return 2;  // an unknown keyword never creates a file
}

// Set when the opening under way was refused with a message of its own,
// in the system's words, that says all the user needs: the error return of
// MAOP02 is then not printed beside it (the status is the same).
bool refusal_told = false;

void maop_error(Word code) {
    IERR() = code;
    if (!refusal_told) dhs_error_return("MAOP02", code);
    ERHK00();
}

// Close file f's unit after a failure found once it was open (a new file
// still under its hidden name goes with it).
void abandon(Word f) {
    BufferArea& w = W();
    const Word k = file_entry(f);
    if (const auto aside = dhs_state().made_aside.find(f); aside != dhs_state().made_aside.end()) {
        static_cast<void>(::unlink(aside->second.temp.c_str()));
        dhs_state().made_aside.erase(aside);
    }
    // Its buffers go back to the free chain unwritten: nothing of them is wanted.
    const Word h = dhs_state().pool_header;
    if (h > 0) {
        for (Word b = w(k + entry::kChainFwd), n = 0; b != k && n <= dhs_state().nbuf; ++n) {
            const Word next = w(b + buf::kFwd);
            Word& slot = hash_word(hash_slot(k, w(b + buf::kSector)));
            if (slot == b) slot = 0;
            else if (slot < 0) slot += 1;
            w(b + buf::kOwner) = 0;
            chain_unlink(b);
            chain_push_back(h, b);
            b = next;
        }
    }
    if (w(k + entry::kUnitIndex) > 0) ICLS00(w(k + entry::kUnitIndex));
    clear_entry(f);
}

[[nodiscard]] Word open_md(Word ifile, Word& nws, Word iu, FixedText& cname, FixedText& cstat, int depth);
[[nodiscard]] bool write_back_chain(std::string_view name, Word k);
void update_head(Word f);

// ---- A new head in place of an existing file ------------------------------
//
// A file that a new head is to replace (NEW, or UNKNOWN and EMPTY over a
// file that holds data) keeps its name until its successor is whole on the
// disk: the new file is made under a hidden name beside it (`.NAME.brx-new`),
// its head written and synced there, and only then is the old file moved to
// NAME.bak and the new one renamed to NAME. A first write that fails (a full
// disk, an I/O error) removes the hidden file and leaves the old file and
// its .bak as they were. The new file is journaled (undo.cpp) only from the
// moment it has its own name: before, no one has seen it, and a failure
// removes it whole.
//
// What may take the place of NAME.bak: a data file that holds more than its
// head, or any file when the .bak holds no such data. A file that holds
// nothing (empty, or a head alone) is simply replaced, and a file that is
// not a data file is not moved over a .bak that holds data (the open is
// refused, both kept): a file left broken by a failure never takes the
// place of a good backup.

// What a file found under a name is: a data file (its first head record
// sound in either byte order) and its length.
struct FileFound {
    bool regular = false;
    bool data_file = false;
    std::int64_t bytes = 0;
};

FileFound look_at(const std::string& path) {
    FileFound f;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return f;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        f.regular = true;
        f.bytes = st.st_size;
        std::array<std::uint32_t, 4> h{};
        if (::pread(fd, h.data(), sizeof h, 0) == static_cast<ssize_t>(sizeof h)) {
            const auto sane = [](std::uint32_t name_word, std::uint32_t l) {
                return name_word == 2051u && l >= 3u && l <= 10u;
            };
            f.data_file = sane(h[0], h[3]) || sane(__builtin_bswap32(h[0]), __builtin_bswap32(h[3]));
        }
    }
    ::close(fd);
    return f;
}

enum class OldFile {
    Kept,     // moved to NAME.bak
    Dropped,  // replaced: it holds nothing
    Refused,  // not a data file, and NAME.bak holds data: both stay
};

OldFile fate_of(const std::string& name, Word nwr) {
    const auto holds_data = [nwr](const FileFound& f) { return f.data_file && f.bytes / 8 > nwr; };
    const FileFound old = look_at(name);
    if (old.data_file) return holds_data(old) ? OldFile::Kept : OldFile::Dropped;
    if (old.bytes == 0) return OldFile::Dropped;
    return holds_data(look_at(name + ".bak")) ? OldFile::Refused : OldFile::Kept;
}

// A hard link under a hidden name to NAME.bak: its name, empty when there
// is no .bak or the link cannot be made.
std::string link_prior_backup(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
    const std::string link = name.substr(0, at) + "." + name.substr(at) + ".bak.brx-prior";
    static_cast<void>(::unlink(link.c_str()));  // one left by a run that stopped
    return ::link((name + ".bak").c_str(), link.c_str()) == 0 ? link : std::string();
}

// Moves the file NAME to NAME.bak (a missing NAME is no fault); false, with
// the rename's status printed, when it could not be moved.
bool keep_backup(const std::string& name) {
    Word err = 0, st = 0;
    CIOREN(name, name + ".bak", err, st);
    if (st == cio::kDone || st == cio::kMissing) return true;
    std::string line = "     RENAME failed, IER = " + dhs_i(st, 6);
    PRLN00(line);
    return false;
}

std::string hidden_new_name(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
    return name.substr(0, at) + "." + name.substr(at) + ".brx-new";
}

// Lines of a report: to the user once the message library is started, on
// the print unit before.
void tell(std::initializer_list<std::pair<std::string_view, std::string_view>> lines, int severity) {
    for (const auto& [text, file] : lines) {
        if (message_library_initialised()) {
            MSGPUT(text);
            if (!file.empty()) MSGATX(1, file);
        } else {
            dhs_print(" " + std::string(text) + " " + std::string(file));
        }
    }
    if (message_library_initialised()) MSGUSE(severity);
}

// Before the new file is made under TEMP in place of NAME: 0 when it may
// be, else the status of a refusal (reported). A hidden file left by a run
// that stopped is removed; one that another session is making is left to it.
[[nodiscard]] Word make_way(Word ifile, const std::string& name, const std::string& temp, OldFile fate) {
    if (fate == OldFile::Refused) {
        dhs_print(" *** MD-FILE" + dhs_i(ifile, 4) + " NOT OPENED: NOT A DATA FILE, AND ITS .bak HOLDS ONE: " + name);
        tell({{"THE FILE IS NOT A WORKING FILE, AND ITS BACKUP HOLDS ONE:", name},
              {"THE BACKUP IS NOT REPLACED, SO THE FILE IS NOT MADE NEW;", ""},
              {"MOVE OR REMOVE ONE OF THEM FIRST:", name + ".bak"}},
             2);
        return ds::kBackupFailed;
    }
    struct stat st {};
    if (::lstat(temp.c_str(), &st) != 0) return 0;
    if (cio_in_use(temp, true)) {
        dhs_print(" *** MD-FILE" + dhs_i(ifile, 4) + " NOT OPENED, IN USE BY ANOTHER SESSION: " + name);
        tell({{"THE FILE IS IN USE BY ANOTHER SESSION:", name}}, 2);
        return ds::kLocked;
    }
    static_cast<void>(::unlink(temp.c_str()));
    return 0;
}

// The new file F (open under TEMP on unit INDU, its head in the pool) put
// on the disk and renamed to NAME, the file found there dealt with as FATE
// says. 0, or the failing status (the caller abandons F and removes TEMP).
[[nodiscard]] Word put_in_place(Word f, Word indu, const std::string& name, const std::string& temp, OldFile fate) {
    DhsState& s = dhs_state();
    const Word k = file_entry(f);
    update_head(f);
    if (IERR() < 0 || !write_back_chain("MAOP02", k)) return IERR() < 0 ? IERR() : ds::kFailed;
    if (ICMT00(indu) < 0) {
        dhs_print("     Unable to commit MD-file" + dhs_i(f, 4) + " to disk.");
        return ds::kFailed;
    }
    if (const int st = recio::place_output(temp, name, fate == OldFile::Kept); st != 0) {
        dhs_print("     RENAME failed: " + recio::io_status_text(st));
        return ds::kRenameFailed;
    }
    s.unit_names[indu] = name;
    undo_opened(s.w(indu + unit::kHandle), name, true);
    return 0;
}

// A file shorter than its head says was cut (a copy broken off, a full
// disk): refused, reported, before anything is read from it. 0 or the error.
[[nodiscard]] Word refuse_cut_file(Word f, Word written) {
    BufferArea& w = W();
    const Word indu = w(file_entry(f) + entry::kUnitIndex);
    if (indu <= 0 || w(indu + unit::kOrganisation) != 2) return 0;
    struct stat fst {};
    const int fd = static_cast<int>(w(indu + unit::kHandle));
    if (::fstat(fd, &fst) != 0 || written <= static_cast<Word>(fst.st_size / 8)) return 0;
    dhs_print(" *** MD-file" + dhs_i(f, 4) + " is shorter than its head says: " +
              std::string(trim_right(unit_file_name(indu))));
    dhs_print("     Words written" + dhs_i(written, 15) + ", words in the file" +
              dhs_i(static_cast<Word>(fst.st_size / 8), 15));
    if (message_library_initialised()) {
        MSGPUT("THE FILE IS SHORTER THAN ITS HEAD SAYS (CUT OR DAMAGED):");
        MSGATX(1, trim_right(unit_file_name(indu)));
        MSGUSE(2);
        refusal_told = true;
    }
    return ds::kBadHead;
}

// The first head record R of file F taken up: the words written and the
// precision into the entry (a file of ours, not cut), an OLD or RESTART
// file without data answered EMPTY. 0 or the error (reported).
[[nodiscard]] Word take_first_record(Word f, const HeadRecord& r, bool restart, std::string_view kw,
                                     FixedText& cstat) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const Word k = file_entry(f);
    const auto [written, prec] = first_record_counts(r, s.par.NSPI, restart);
    if (written < 0 || written > w(k + entry::kCapacity) || prec % 1000 < 1) {
        std::string line =
            " *** Integer data type in file:" + dhs_i(f, 8) + " cannot be processed by this library version.";
        dhs_print(line);
        PRLN00(line);
        return ds::kBadHead;
    }
    if (const Word cut = refuse_cut_file(f, written); cut != 0) return cut;
    w(k + entry::kWritten) = std::max<Word>(written, 0);
    w(k + entry::kPrecision) = prec;
    if ((kw == "OLD" || restart) && (written <= s.nwr || written * s.par.NSPI < r.next())) cstat = "EMPTY";
    return 0;
}

// The extension file the head record "EXTEND" R of file F names, opened
// (read-only when F is) on its reserved place in the file table. 0 or the
// error (reported).
[[nodiscard]] Word open_extension(Word f, const HeadRecord& r, Word iu, FixedText& cname, int depth) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const Word k = file_entry(f);
    const Word cap = r.d(1);
    std::vector<std::int32_t> text(r.data.begin() + std::min<std::size_t>(4, r.data.size()), r.data.end());
    if (md_file_swapped(f))
        for (std::size_t i = 1; i < text.size(); ++i) reverse_bytes4(&text[i]);
    const std::string ext_name = unpack_text(text);
    const Word ext = w(k + entry::kNextExtension);
    const Word ke = -ext;
    const Word fe = ke / kFileBlock;
    if (ext >= 0 || cap <= 0 || cap > kDirectCapacity || ext_name.empty() || ke % kFileBlock != 0 || fe < 1 ||
        fe > s.nmdf || fe == f) {
        dhs_print("     Extension file control packet not defined.");
        dhs_print("     Unable to open Extension file:" + ext_name);
        return ds::kNoExtension;
    }
    if (md_file_open(fe)) return ds::kAlreadyOpen;
    w(k + entry::kCapacity) = cap;
    w(k + entry::kNextExtension) = ke;
    FixedText ename(kMaxPathLength, ext_name);
    cname.assign(ext_name);
    FixedText estat(8, md_file_read_only(f) ? "READ" : "EXTEND");
    Word ews = w(k + entry::kSectorSize);
    Word eunit = w(ke - 18 + unit::kNumber);
    if (eunit == 0) eunit = std::abs(iu);
    const Word st = open_md(fe, ews, -std::abs(eunit), ename, estat, depth + 1);
    if (st != 0 || estat == "ERROR") {
        w(k + entry::kNextExtension) = ext;
        dhs_print("     Unable to open Extension file:" + ext_name);
        return st == ds::kAlreadyOpen ? st : ds::kNoExtension;
    }
    return 0;
}

// The record "CHAINID" R of extension file F taken into its mark (the
// mark of its link, if any, kept): identity, count, and the places the
// record holds after the working file's name.
void take_chain_mark(Word f, const HeadRecord& r) {
    ChainMark m = md_chain_mark(f);
    m.count_at = r.addr + 3 + 2;
    m.identity = static_cast<std::int32_t>(r.d(1));
    m.count = static_cast<std::int32_t>(r.d(2));
    const Word name_words = r.d(5) % 256;
    constexpr Word kPlaceWords = 10;
    if (r.d(3) == kChainPlaces && name_words >= 2 && 4 + name_words + kPlaceWords <= r.l - 1) {
        const Word at = 5 + name_words;  // data word of the first place word
        const auto wide = [&r, at](Word k) {
            return static_cast<std::uint64_t>(join_word(static_cast<std::int32_t>(r.d(static_cast<std::size_t>(at + 2 * k))),
                                                        static_cast<std::int32_t>(r.d(static_cast<std::size_t>(at + 2 * k + 1)))));
        };
        m.places_at = r.addr + 3 + at;
        m.work = {wide(0), wide(1), wide(2)};
        m.own = {wide(3), wide(4), 0};
    }
    set_md_chain_mark(f, m);
}

// Walk the head of an existing file. restart: only KULMEX, FILENAME and
// ALLOCATE. Result 0 or an error code (reported here).
[[nodiscard]] Word walk_head(Word f, Word iu, FixedText& cname, FixedText& cstat, bool restart, int depth) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const Word k = file_entry(f);
    const std::string kw(cstat.trimmed());
    w(k + entry::kWritten) = s.nwr;
    std::set<Word> visited;
    Word addr = 1;
    bool results = false;
    for (int count = 0;; ++count) {
        if (count >= kMaxHeadRecords || !visited.insert(addr).second) {
            dhs_print("     CHAIN OF HEAD RECORDS IS LINKED IN LOOP. N:" + dhs_i(count, 8));
            return ds::kBadHead;
        }
        HeadRecord r;
        const int got = read_head(f, addr, r);
        if (got == kBrokenHead) {
            dhs_print("     Head record of MD-file" + dhs_i(f, 4) + " is damaged at address" + dhs_i(addr, 12));
            return ds::kBadHead;
        }
        if (count == 0) {
            // Only a file that begins with a sound first record is a data file of ours.
            if (got != kHeadRead || !sound_first_record(r)) {
                std::string line = "     *** MD-file" + dhs_i(f, 4) + " has no data store head: " +
                                   std::string(trim_right(unit_file_name(w(k + entry::kUnitIndex))));
                dhs_print(line);
                return ds::kBadHead;
            }
            if (const Word st = take_first_record(f, r, restart, kw, cstat); st != 0) return st;
            addr = r.next();
            continue;
        }
        if (got == kNoHead) break;
        const Word next = r.next();
        if (r.name == "FILENAME") {
            addr = next;
        } else if (r.name == "ALLOCATE") {
            if (iu > 0) {
                Word iadr = addr;
                const Word cap = w(k + entry::kCapacity);
                ALMD03(f, s.nwr, iu, cap, kw, iadr);
                if (IERR() < 0) return IERR();
                addr = iadr > addr ? iadr : next;
            } else {
                addr = next;
            }
            if (restart) break;
        } else if (restart) {
            break;
        } else if (r.name == kChainMarkRecord) {
            take_chain_mark(f, r);
            addr = next;
        } else if (r.name == "EXTEND") {
            if (r.d(2) != 0) {
                // An extension file that goes on in another carries the mark twice.
                ChainMark m = md_chain_mark(f);
                m.link_count_at = r.addr + 3 + 3;
                m.identity = static_cast<std::int32_t>(r.d(2));
                m.count = static_cast<std::int32_t>(r.d(3));
                set_md_chain_mark(f, m);
                // Its own mark stands after the link (before it in files
                // written by earlier versions: taken above).
                if (HeadRecord own; read_head(f, next, own) == kHeadRead && own.name == kChainMarkRecord)
                    take_chain_mark(f, own);
            }
            if (const Word st = open_extension(f, r, iu, cname, depth); st != 0) return st;
            break;
        } else if (r.name == "RESULTS") {
            if (s.par.IPSWMD >= 1) dhs_print("     MD-FILE" + dhs_i(f, 4) + " Is Kulmex direct access Results file.");
            results = true;
            addr = next;
        } else if (r.name == "IEXT") {
            addr = s.w(k + entry::kPrecision) / 1000 > 1
                       ? join_word(static_cast<std::int32_t>(r.d(2)), static_cast<std::int32_t>(r.d(3)))
                       : r.d(2);
        } else {
            break;
        }
    }
    // With the whole chain open, a first free word out of step with what it
    // holds is known for what it is.
    if (iu > 0 && !restart && (kw == "OLD" || kw == "EXTEND")) mend_first_free_word(f);
    if (results) cstat = "RESULTS";
    return 0;
}

// Whether file IFILE may be opened with sector code NWS: 0, or the error
// (reported).
[[nodiscard]] Word check_open_request(Word ifile, Word nws, int depth) {
    const DhsState& s = dhs_state();
    if (depth > s.nmdf) return ds::kNoExtension;
    if (ifile < 1 || ifile > s.nmdf) {
        dhs_print(" *** FILE NUMBER IS WRONG" + dhs_i(ifile, 6) + " MAXIMUM" + dhs_i(s.nmdf, 6));
        return ds::kBadFileNumber;
    }
    if (md_file_open(ifile)) {
        dhs_print(" *** File is open, IFILE:" + dhs_i(ifile, 6));
        return ds::kAlreadyOpen;
    }
    if (nws == 0) {
        dhs_print("*** NWS=0 I=" + dhs_i(ifile, 6) + " ILLEGAL FOR STANDARD VERSION ***");
        return ds::kZeroSector;
    }
    return 0;
}

// How an open deals with the file under its name: kept (moved to .bak) when
// a new head would overwrite data; replaced only once its successor, made
// under TEMP, is on the disk.
struct Replacement {
    bool replaces = false;
    bool at_close = false;  // put in place by the file's close (md_new_file_placed_at_close)
    OldFile fate = OldFile::Kept;
    std::string temp;
};

// The file NAME that an open with keyword KW (system status ISTAT) is about
// to take: left alone when another session works on it, its place made
// ready for a new head. 0, or the refusal's status (reported; CSTAT ERROR).
[[nodiscard]] Word prepare_place(Word ifile, Word nws, const std::string& name, std::string_view kw, Word istat,
                                 Replacement& r, FixedText& cstat) {
    DhsState& s = dhs_state();
    bool keep = kw == "NEW";
    const bool at_close = s.place_at_close.erase(ifile) > 0 && keep;
    if (kw == "UNKNOWN" || kw == "EMPTY") {
        struct stat st {};
        keep = !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size / 8 > s.nwr;
    }
    // A file another session works on is left alone: not renamed, not opened.
    if ((keep || istat != 5) && !name.empty() && cio_in_use(name, istat != 6)) {
        dhs_print(" *** MD-FILE" + dhs_i(ifile, 4) + " NOT OPENED, IN USE BY ANOTHER SESSION: " + name);
        dhs_print(open_status_text(ds::kLocked));
        if (message_library_initialised()) tell({{"THE FILE IS IN USE BY ANOTHER SESSION:", name}}, 2);
        cstat = "ERROR";
        return ds::kLocked;
    }
    struct stat in_way {};
    const bool there = !name.empty() && ::lstat(name.c_str(), &in_way) == 0;
    r.replaces = keep && !name.empty() && nws > 0 && (there ? S_ISREG(in_way.st_mode) : at_close);
    r.at_close = r.replaces && at_close;
    if (!r.replaces) return keep && !keep_backup(name) ? ds::kBackupFailed : 0;
    r.fate = fate_of(name, s.nwr);
    r.temp = hidden_new_name(name);
    if (const Word refused = make_way(ifile, name, r.temp, r.fate); refused != 0) {
        cstat = "ERROR";
        return refused;
    }
    return 0;
}

// File IFILE's unit opened on PATH (ICAT00) and its entry filled. 0, or the
// failing status (reported; CSTAT ERROR, the entry cleared).
[[nodiscard]] Word open_unit(Word ifile, Word nws, Word iu, const std::string& path, std::string_view kw,
                             Word& istat, Word& mxphys, FixedText& cstat) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const Word k = file_entry(ifile);
    const Word indu = k - 18;
    const Word sector = nws == 1 ? s.nwr : std::abs(nws);
    const Word unit_sector = nws > 0 ? std::gcd(sector, s.nwr) : sector;
    s.last_errno = 0;
    s.cio_refused = false;
    Word r = ICAT00(indu, unit_sector, mxphys, std::abs(iu), path, istat, 2);
    if (r < 0) {
        if (r == io00::kFailed && s.last_errno != 0) r = open_errno_status(s.last_errno);
        if (s.cio_refused) {
            refusal_told = true;  // the byte layer said why, in the system's words
        } else {
            if (s.par.IPSWMD != -1) {
                dhs_print(" *** MD-FILE" + dhs_i(ifile, 4) + " NOT OPENED. UNIT" + dhs_i(std::abs(iu), 4) + " INDEX" +
                          dhs_i(indu, 6) + " STATUS:" + dhs_i(r, 6));
                dhs_print(" NAME   " + path);
                dhs_print(" STATUS " + std::string(kw));
            }
            if (!open_status_text(r).empty()) dhs_print(open_status_text(r));
        }
        cstat = "ERROR";
        clear_entry(ifile);
        return r;
    }
    w(k + entry::kReadOnly) = (kw == "READ" || istat == 6) ? kTrue : 0;
    w(k + entry::kAsyncDirect) = 0;
    w(k + entry::kPendingDirect) = -1;
    w(k + entry::kPendingBuffer) = 0;
    if (w(k + entry::kPrecision) == 0) w(k + entry::kPrecision) = s.par.NIPRL;
    w(k + entry::kSectorSize) = nws;
    w(k + entry::kCapacity) = mxphys;
    w(k + entry::kUnitIndex) = indu;
    w(k + entry::kChainBack) = k;
    w(k + entry::kChainFwd) = k;
    w(k + entry::kWritten) = 0;
    if (s.par.IPSWMD >= 0) {
        dhs_print("     MD-FILE" + dhs_i(ifile, 4) + " OPENED ON UNIT" + dhs_i(std::abs(iu), 4) + " WITH INDEX" +
                  dhs_i(indu, 6) + " MAX LENGTH=" + dhs_i(mxphys, 15) + " WORDS AND BLOCKSIZE=" + dhs_i(nws, 6));
        dhs_print(" NAME   " + path);
        dhs_print(" STATUS " + std::string(kw));
    }
    return 0;
}

// A new head written on file IFILE: the first record FIRST_NAME, for a
// results file also FILENAME with NAME, the allocation account when the file
// has one (unit IU above 0), and IEND. CSTAT becomes EMPTY.
void write_new_head(Word ifile, Word iu, std::string_view first_name, bool results_file, const std::string& name,
                    std::string_view kw, Word mxphys, FixedText& cstat) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const Word k = file_entry(ifile);
    const Word dprec = std::max<Word>(1, w(k + entry::kPrecision) % 1000);
    w(k + entry::kPrecision) = 1000 * s.par.NSPI + dprec;
    Word iadr = 1;
    write_head(ifile, iadr, first_name, first_record_data(ifile, results_file));
    if (results_file) {
        std::array<std::int32_t, kMaxPackedWords> t{};
        const Word n = pack_text(name.substr(0, std::min<std::size_t>(name.size(), kMaxPackedChars)), t);
        write_head(ifile, iadr, "FILENAME", std::span<const std::int32_t>(t.data(), static_cast<std::size_t>(n)));
    }
    if (iu > 0) {
        const Word before = iadr;
        ALMD03(ifile, s.nwr, iu, mxphys, kw, iadr);
        if (iadr < before) iadr = before;
    }
    const std::array<std::int32_t, 4> zeros{};
    write_head(ifile, iadr, "IEND", zeros);
    cstat = "EMPTY";
}

// The head of file IFILE, just opened with keyword KW (system status
// ISTAT): a new one written, or the one there taken up. 0 or the error.
[[nodiscard]] Word take_up_head(Word ifile, Word iu, const std::string& name, std::string_view kw, Word istat,
                                Word mxphys, FixedText& cname, FixedText& cstat, int depth) {
    if (kw == "NEW") {
        write_new_head(ifile, iu, "KULMEX", true, name, kw, mxphys, cstat);
    } else if (kw == "SCRATCH" || kw == "UNKNOWN" || kw == "EMPTY") {
        write_new_head(ifile, iu, kw, false, name, kw, mxphys, cstat);
    } else if (kw == "OLD" || kw == "EXTEND" || kw == "READ" || kw == "RESTART") {
        if (istat == 0 || istat == 4) {
            // An existing empty file: nothing to read.
            W()(file_entry(ifile) + entry::kWritten) = 0;
            if (kw == "OLD" || kw == "RESTART") cstat = "EMPTY";
        } else {
            return walk_head(ifile, iu, cname, cstat, kw == "RESTART", depth);
        }
    }
    return 0;
}

// The first file of the chain of extension files that data file F goes on
// (0 when F is no open file's extension).
Word chain_start_of(Word f) {
    const DhsState& s = dhs_state();
    Word start = 0;
    for (Word steps = 0; steps < s.nmdf; ++steps) {
        Word before = 0;
        for (Word e = 1; e <= s.nmdf && before == 0; ++e)
            if (e != f && md_file_open(e) && s.w(file_entry(e) + entry::kNextExtension) == f * kFileBlock) before = e;
        if (before == 0 || before == start) break;
        start = f = before;
    }
    return start;
}

// The handle data file F is open on (-1 none).
Word handle_of(Word f) {
    const BufferArea& w = W();
    const Word unit = f > 0 ? w(file_entry(f) + entry::kUnitIndex) : 0;
    return unit > 0 ? w(unit + unit::kHandle) : -1;
}

// An extension file just opened is journaled with its chain's first file
// (undo.cpp): a command commits, or is put back, in all of them as one.
void join_chain(Word f) {
    const Word start = chain_start_of(f);
    if (start > 0 && start != f && handle_of(f) >= 0 && handle_of(start) >= 0)
        undo_chain_member(handle_of(f), handle_of(start));
}

[[nodiscard]] Word open_md(Word ifile, Word& nws, Word iu, FixedText& cname, FixedText& cstat, int depth) {
    if (const Word refused = check_open_request(ifile, nws, depth); refused != 0) return refused;
    const std::string kw(cstat.trimmed());
    const std::string name(cname.trimmed());
    Word istat = system_status(kw);
    Replacement place;
    struct stat before {};
    const bool existed = !name.empty() && ::lstat(name.c_str(), &before) == 0;
    if (const Word refused = prepare_place(ifile, nws, name, kw, istat, place, cstat); refused != 0) return refused;
    // The .bak a new file in place of an old one replaces, kept aside while
    // the command runs, so that its rollback can put it back.
    std::string prior;
    if (kw == "NEW" && place.replaces && !place.at_close && place.fate == OldFile::Kept && dhs_state().undo.active)
        prior = link_prior_backup(name);

    Word mxphys = 0;
    const Word indu = file_entry(ifile) - 18;
    // An extension file that is made here is the chain's from the start.
    const Word start = kw == "NEW" && !place.replaces ? chain_start_of(ifile) : 0;
    if (start > 0) undo_expect_member(name, handle_of(start));
    const Word opened = open_unit(ifile, nws, iu, place.replaces ? place.temp : name, kw, istat, mxphys, cstat);
    if (start > 0) undo_expect_member(name, 0);
    if (opened != 0) return opened;
    if (place.replaces) undo_set_aside(W()(indu + unit::kHandle));
    if (mxphys == kSequentialCapacity) {
        dhs_print(" *** ADDRESSABLE FILE ON MAGNETIC TAPE ILLEGAL FOR STANDARD VERSION ***");
        abandon(ifile);
        cstat = "ERROR";
        return ds::kSequentialFile;
    }
    if (istat == 6 && (kw == "OLD" || kw == "RESTART" || kw == "EXTEND"))
        tell({{"Only Reading is allowed from existing file", name}}, -1);
    if (nws < 0) return 0;

    Word st = take_up_head(ifile, iu, name, kw, istat, mxphys, cname, cstat, depth);
    if (st == 0 && IERR() < 0) st = IERR();
    if (st == 0 && place.replaces && !place.at_close) st = put_in_place(ifile, indu, name, place.temp, place.fate);
    if (st == 0 && place.at_close)
        dhs_state().made_aside[ifile] = {place.temp, name, place.fate == OldFile::Kept};
    // A file a command makes, and does not put in place at its close, is
    // taken away by the command's rollback (with the .bak it replaced).
    if (st == 0 && kw == "NEW" && !place.at_close && dhs_state().undo.active)
        dhs_state().undo.made_new.push_back({name, existed, place.replaces && place.fate == OldFile::Kept, prior});
    if (st != 0) {
        abandon(ifile);
        if (place.replaces) {
            static_cast<void>(::unlink(place.temp.c_str()));
            tell({{"THE NEW FILE COULD NOT BE WRITTEN; THE FILE IN ITS PLACE IS LEFT AS IT WAS:", name}}, 2);
        }
        cstat = "ERROR";
        return st;
    }
    join_chain(ifile);
    return 0;
}

// The first head record and a saved account brought up to date.
void update_head(Word f) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const Word k = file_entry(f);
    if (w(k + entry::kSectorSize) < 0 || w(k + entry::kReadOnly) != 0 || w(k + entry::kCapacity) <= 0) return;
    const Word written = w(k + entry::kWritten);
    if (written <= 5) return;
    const Word nspi = s.par.NSPI;
    HeadRecord r;
    if (read_head(f, 1, r) != kHeadRead) return;
    if (r.l >= 5 && r.d(3) == 2) {
        std::array<std::int32_t, 2> v{};
        split_word(written, v[0], v[1]);
        Word ip = r.addr + 3 + 4;
        MAWS02(f, ip, 2, v);
    } else if (r.l == 3 || r.d(3) == 1) {
        const Word singles = written * nspi;
        if (singles > std::numeric_limits<std::int32_t>::max()) {
            IERR() = ds::kBadHead;
            dhs_error_return("MACL02", ds::kBadHead);
            dhs_print("     Written length" + dhs_i(written, 20) + " does not fit the head of MD-file" + dhs_i(f, 4));
            return;
        }
        std::array<std::int32_t, 1> v{static_cast<std::int32_t>(singles)};
        Word ip = r.addr + 3 + 1;
        MAWS02(f, ip, 1, v);
    }
    // A saved allocation account goes back to its place in the head.
    account_write_back(f);
}

// Write back every changed buffer of file K; false on a failure (reported).
[[nodiscard]] bool write_back_chain(std::string_view name, Word k) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    Word b = w(k + entry::kChainFwd);
    for (Word n = 0; b != k; ++n) {
        if (n > s.nbuf) {
            IERR() = pool_status::kBrokenChain;
            dhs_print("     ERROR RETURN FROM " + std::string(name) + " ERROR FLAG:" + dhs_i(pool_status::kBrokenChain, 4));
            dhs_print("     CHAIN OF BUFFERS IS LINKED IN LOOP. N:" + dhs_i(n, 8));
            return false;
        }
        if (w(b + buf::kOwner) > 0) {
            const Word st = pool_write_back(b);
            if (st < s.nwr) {
                IERR() = st < 0 ? st : ds::kFailed;
                dhs_print(" *** Error writing buffer to disk. IST:" + dhs_i(st, 8));
                return false;
            }
        }
        b = w(b + buf::kFwd);
    }
    return true;
}

// Close file f's buffers and unit; the entry is cleared.
[[nodiscard]] bool close_one(Word f, bool write_head_first) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const Word k = file_entry(f);
    if (write_head_first) update_head(f);
    if (IERR() < 0) return false;
    Word handled = 0;
    // A scratch file is gone once closed: its changed buffers are dropped,
    // not written to it first.
    const bool gone_on_close = unit_is_scratch(w(k + entry::kUnitIndex));
    if (s.pool_header > 0) {
        Word b = w(k + entry::kChainFwd);
        while (b != k) {
            if (handled > s.nbuf) {
                IERR() = ds::kLoopedBuffers;
                dhs_print("     CHAIN OF BUFFERS IS LINKED IN LOOP. N:" + dhs_i(handled, 8));
                return false;
            }
            const Word next = w(b + buf::kFwd);
            s.packet = TransferPacket{0, k, 0, w(b + buf::kSector), 1, b, 0};
            if (s.par.IPSWMD != 0) MDTR02(2);
            if (w(b + buf::kOwner) > 0 && !gone_on_close) {
                const Word st = pool_write_back(b);
                if (st < s.nwr) {
                    IERR() = ds::kWriteBackFailed;
                    dhs_print(" *** Error writing buffer to disk. IST:" + dhs_i(st, 8));
                    return false;
                }
            }
            const Word h = hash_slot(k, w(b + buf::kSector));
            Word& slot = hash_word(h);
            if (slot == b) slot = 0;
            else if (slot < 0) slot += 1;
            else {
                IERR() = ds::kHashTable;
                dhs_print(" MACL02 Undetected error in hashing table." + dhs_i(h, 8) + dhs_i(s.pool_header + 4 + h, 8) +
                          dhs_i(slot, 8) + dhs_i(b, 8) + dhs_i(s.nbuf, 8) + dhs_i(w(b + buf::kSector), 12));
                s.packet.op = 3;
                MDTR02(9);
                HCHK02();
                ERHK00();
                return false;
            }
            w(b + buf::kOwner) = 0;
            w(b + buf::kSector) = 0;
            chain_unlink(b);
            chain_push_back(s.pool_header, b);
            ++handled;
            b = next;
        }
    }
    const Word indu = w(k + entry::kUnitIndex);
    if (const auto aside = s.made_aside.find(f); aside != s.made_aside.end()) {
        // A new file under its hidden name: put in place when it is closed
        // whole (not by a close of all files, nor one that drops writes).
        const DhsState::MadeAside made = aside->second;
        s.made_aside.erase(aside);
        int placed = -1;
        if (write_head_first && !s.undo.discarding && indu > 0 && ICMT00(indu) >= 0)
            placed = recio::place_finished_output(made.temp, made.name, made.backup);
        if (placed != 0) {
            if (indu > 0) ICLS00(indu);
            clear_entry(f);
            static_cast<void>(::unlink(made.temp.c_str()));
            if (write_head_first && !s.undo.discarding) {
                IERR() = ds::kFailed;
                dhs_print("     MD-FILE" + dhs_i(f, 4) + " COULD NOT BE PUT IN PLACE: " + made.name);
                if (placed > 0) dhs_print("     " + recio::io_status_text(placed));
                return false;
            }
            return true;
        }
        s.unit_names[indu] = made.name;
    }
    if (indu > 0) ICLS00(indu);
    clear_entry(f);
    if (s.par.IPSWMD >= 3) dhs_print("     LEAVING MACL02 : NW=" + dhs_i(handled, 6));
    return true;
}

}  // namespace

// The entry of data file F, or 0 for a number outside the table.
namespace {
Word md_entry(Word f) { return f >= 1 && f <= dhs_state().nmdf ? file_entry(f) : 0; }
}  // namespace

void md_new_file_placed_at_close(Word f) { dhs_state().place_at_close.insert(f); }

void md_drop_new_file(Word f) {
    dhs_state().place_at_close.erase(f);
    if (dhs_state().made_aside.count(f) > 0) {
        abandon(f);
        return;
    }
    if (md_file_open(f)) MACL02(f);
}

Word md_written_length(Word f) {
    const Word k = md_entry(f);
    return k > 0 ? W()(k + entry::kWritten) : 0;
}

std::int64_t md_room(Word f) {
    const Word k = md_entry(f);
    if (k <= 0) return -1;
    const Word indu = W()(k + entry::kUnitIndex);
    if (indu <= 0 || W()(indu + unit::kOrganisation) != 2) return -1;
    const int fd = static_cast<int>(W()(indu + unit::kHandle));
    // The size with every write handed to the writer thread made (a failed
    // one is met again by the next write).
    if (dhs_state().cio_behind.count(fd) > 0) static_cast<void>(settle_writes());
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    std::int64_t room = std::numeric_limits<std::int64_t>::max();
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) == 0) room = static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
    rlimit lim{};
    if (::getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        room = std::min<std::int64_t>(room, std::max<std::int64_t>(0, static_cast<std::int64_t>(lim.rlim_cur) - st.st_size));
    return room;
}

Word md_capacity(Word f) {
    const Word k = md_entry(f);
    return k > 0 ? W()(k + entry::kCapacity) : 0;
}

void set_md_capacity(Word f, Word capacity) {
    if (const Word k = md_entry(f); k > 0) W()(k + entry::kCapacity) = capacity;
}

// The entry word holds the extension's entry index, signed: 19 x E.
Word md_extension(Word f) {
    const Word k = md_entry(f);
    return k > 0 ? W()(k + entry::kNextExtension) / kFileBlock : 0;
}

void set_md_extension(Word f, Word extension) {
    if (const Word k = md_entry(f); k > 0) W()(k + entry::kNextExtension) = extension * kFileBlock;
}

// The unit entry of file F lies in front of its block (unit index K - 18).
void set_md_extension_unit(Word f, Word unit_number) {
    if (const Word k = md_entry(f); k > 0) W()(k - 18 + unit::kNumber) = unit_number;
}

ChainMark md_chain_mark(Word f) {
    const auto& marks = dhs_state().chain_marks;
    const auto at = marks.find(f);
    return at == marks.end() ? ChainMark{} : at->second;
}

void set_md_chain_mark(Word f, const ChainMark& mark) {
    if (mark.identity == 0)
        dhs_state().chain_marks.erase(f);
    else
        dhs_state().chain_marks[f] = mark;
}

std::int32_t new_chain_identity() {
    std::random_device rd;
    for (;;)
        if (const auto id = static_cast<std::int32_t>(rd() & 0x7FFFFFFFu); id != 0) return id;
}

FileIdentity file_identity(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
    std::error_code ec;
    std::filesystem::path whole = std::filesystem::canonical(path, ec);
    if (ec) whole = std::filesystem::absolute(path, ec).lexically_normal();
    // FNV-1a of the whole path.
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : whole.string()) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), h};
}

FileIdentity md_file_identity(Word f) { return file_identity(md_file_name(f)); }

Word dhs_write_generation() { return dhs_state().write_generation; }

void hold_words(void (*put_back)()) { dhs_state().held_words = put_back; }

bool holds_words(void (*put_back)()) { return put_back != nullptr && dhs_state().held_words == put_back; }

bool take_held_words() {
    const bool held = dhs_state().held_words != nullptr;
    dhs_state().held_words = nullptr;
    return held;
}

namespace {
// The words a layer above holds back, onto their files before they are
// closed or flushed.
void put_back_held_words() {
    if (void (*put_back)() = dhs_state().held_words) {
        dhs_state().held_words = nullptr;
        put_back();
    }
}
}  // namespace

Word dhs_file_write_generation(Word f) {
    const DhsState& s = dhs_state();
    Word g = s.open_close_count;
    if (f < 1 || f > s.nmdf) return g;
    // The file's own words and those of its extension files, which a read
    // past its capacity goes on into.
    Word k = file_entry(f);
    for (Word steps = 0; k > 0 && steps <= s.nmdf; ++steps) {
        const auto e = static_cast<std::size_t>(k / kFileBlock);
        if (e < s.file_writes.size()) g += s.file_writes[e];
        k = s.w(k + entry::kNextExtension);
    }
    return g;
}

void MAOP02(Word ifile, Word& nws, Word iu, FixedText& cname, FixedText& cstat) {
    if (IERR() < 0) return;
    ++dhs_state().write_generation;
    ++dhs_state().open_close_count;
    ifile %= Word{1} << 30;
    refusal_told = false;
    const Word st = open_md(ifile, nws, iu, cname, cstat, 0);
    if (st != 0) maop_error(st);
    refusal_told = false;
    // What the open wrote in the heads of the file and its extension files
    // is what they held: no change of the chain for its mark to count.
    DhsState& s = dhs_state();
    s.file_writes_at_begin.resize(std::max(s.file_writes_at_begin.size(), s.file_writes.size()), 0);
    Word k = file_entry(ifile);
    for (Word steps = 0; st == 0 && k > 0 && steps <= s.nmdf; ++steps) {
        const auto e = static_cast<std::size_t>(k / kFileBlock);
        if (e < s.file_writes.size()) s.file_writes_at_begin[e] = s.file_writes[e];
        k = s.w(k + entry::kNextExtension);
    }
}

namespace {
void empty_pool(bool closing);
}  // namespace

void MACL02(Word ifil) {
    put_back_held_words();
    if (IERR() < 0) return;
    ++dhs_state().write_generation;
    ++dhs_state().open_close_count;
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    if (ifil > 0) {
        ifil %= Word{1} << 30;
        if (s.par.IPSWMD >= 3) dhs_print("     ENTERING MACL02 : IFIL=" + dhs_i(ifil, 6));
        if (ifil > s.nmdf) {
            IERR() = ds::kBadCloseNumber;
            dhs_print(" *** FILE NUMBER IS WRONG" + dhs_i(ifil, 6) + " MAXIMUM" + dhs_i(s.nmdf, 6));
            dhs_error_return("MACL02", ds::kBadCloseNumber);
            return;
        }
        const Word k = file_entry(ifil);
        if (ifil < 1 || w(k + entry::kCapacity) == 0) {
            IERR() = ds::kNotOpenWarning;
            if (s.par.IPSWMD >= 0 && ifil >= 1) {
                dhs_print(" *** MD-FILE" + dhs_i(ifil, 4) + " IS NOT OPEN.");
                dhs_print("     NIPREA" + dhs_i(w(k + entry::kPrecision), 8) + " MRC" +
                          dhs_i(w(k + entry::kWritten), 12) + " KMAX" + dhs_i(w(k + entry::kCapacity), 15));
            }
            if (ifil >= 1) w(k + entry::kWritten) = 0;
            return;
        }
        Word f = ifil;
        for (Word steps = 0; f > 0 && steps <= s.nmdf; ++steps) {
            const Word ext = w(file_entry(f) + entry::kNextExtension);
            if (w(file_entry(f) + entry::kCapacity) == 0) break;
            if (!close_one(f, true)) {
                // A new file that could not be written whole goes: the file
                // of its name stays as it was.
                if (s.made_aside.count(f) > 0) abandon(f);
                dhs_error_return("MACL02", IERR());
                return;
            }
            f = ext > 0 ? ext / kFileBlock : 0;
        }
        return;
    }
    // All files: heads first, then the whole pool, then the units.
    for (Word f = 1; f <= s.nmdf; ++f)
        if (md_file_open(f)) update_head(f);
    if (IERR() < 0) {
        dhs_error_return("MACL02", IERR());
        return;
    }
    if (s.pool_header > 0) empty_pool(true);
    if (IERR() < 0) {
        dhs_error_return("MACL02", IERR());
        return;
    }
    // Every file is closed that can be; a failure is reported once at the end.
    bool closed = true;
    for (Word f = 1; f <= s.nmdf; ++f)
        if (md_file_open(f) && !close_one(f, false)) closed = false;
    if (s.ncdf == 2) {
        for (Word k : {s.cd.km, s.cd.kc}) {
            if (k > 0 && w(k + entry::kCapacity) != 0) {
                if (w(k + entry::kUnitIndex) > 0) ICLS00(w(k + entry::kUnitIndex));
                w(k + entry::kCapacity) = 0;
                w(k + entry::kUnitIndex) = 0;
            }
        }
    }
    if (!closed) dhs_error_return("MACL02", IERR());
}

void CLOS02() {
    put_back_held_words();
    empty_pool(false);
}

namespace {

// Every buffer written back where it holds changes and given back to the
// free chain. CLOSING: every file is closed next, so the changes of a
// scratch file (gone once closed) are dropped instead of written.
void empty_pool(bool closing) {
    if (IERR() < 0) return;
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const bool talk = s.par.IPSWMD >= 0 || s.par.IPSWCD >= 0;
    if (talk) dhs_print("     ENTERING CLOS02");
    const Word h = s.pool_header;
    if (h <= 0) return;
    auto empty_buffer = [&](Word b) -> bool {
        const Word owner = w(b + buf::kOwner);
        if (owner == 0) return true;
        s.packet = TransferPacket{0, std::abs(owner), 0, w(b + buf::kSector), 1, b, 0};
        if (s.par.IPSWMD != 0) MDTR02(2);
        if (owner > 0 && !(closing && unit_is_scratch(w(owner + entry::kUnitIndex)))) {
            const Word st = pool_write_back(b);
            if (st < s.nwr) {
                IERR() = ds::kFailed;
                dhs_print("     Unable to extend file when writing.");
                dhs_print("     Buffer index" + dhs_i(b, 8) + " File address" + dhs_i(w(b + buf::kSector), 12) +
                          " MRC" + dhs_i(w(owner + entry::kWritten), 12));
                return false;
            }
        }
        chain_unlink(b);
        std::span<Word> rec = w.words(b + buf::kSector, s.nwr + 3);
        std::fill(rec.begin(), rec.end(), 0);
        chain_push_back(h, b);
        return true;
    };
    // Only buffers set up were ever used.
    for (Word i = 0; i < s.buffers_ready; ++i)
        if (!empty_buffer(buffer_index(i))) return dhs_error_return("CLOS02", IERR());
    const Word nh = w(h + 2);
    for (Word i = 0; i < nh; ++i) hash_word(i) = 0;
    if (talk) dhs_print("     LEAVING CLOS02");
}

}  // namespace

void FLSH02(Word ifile) {
    put_back_held_words();
    if (IERR() < 0) return;
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const bool talk = s.par.IPSWCD > 0 || s.par.IPSWMD > 0;
    if (talk) dhs_print("ENTERING FLSH02");
    s.packet.op = 6;
    if (ifile < 0) {
        IERR() = ds::kBadArgument;
        dhs_error_return("FLSH02", ds::kBadArgument);
        return;
    }
    ifile %= Word{1} << 30;
    if (ifile == 0) return;
    Word f = ifile;
    for (Word steps = 0; f > 0 && f <= s.nmdf && steps <= s.nmdf; ++steps) {
        const Word k = file_entry(f);
        if (w(k + entry::kCapacity) == 0) break;
        update_head(f);
        if (IERR() < 0 || !write_back_chain("FLSH02", k)) {
            dhs_error_return("FLSH02", IERR());
            return;
        }
        // The file's words are not safe until the system has them on the disk.
        if (ICMT00(w(k + entry::kUnitIndex)) < 0) {
            IERR() = ds::kFailed;
            dhs_print("     Unable to commit MD-file" + dhs_i(f, 4) + " to disk.");
            dhs_error_return("FLSH02", IERR());
            return;
        }
        const Word ext = w(k + entry::kNextExtension);
        f = ext > 0 ? ext / kFileBlock : 0;
    }
    if (talk) dhs_print("LEAVING FLSH02");
}

bool md_file_cut(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::exists(undo_side_name(path), ec)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    std::array<std::int32_t, 4 + kMaxHeadL> h{};
    const ssize_t got = ::pread(fd, h.data(), sizeof h, 0);
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (got < 16 || !stated) return false;
    // The head word in the other byte order: every word but the packed
    // name (bytes as written) turned round.
    constexpr std::int32_t kHeadWord = 2051;
    const bool swapped = h[0] != kHeadWord;
    if (swapped) {
        reverse_bytes4(&h[0]);
        if (h[0] != kHeadWord) return false;
        reverse_bytes4(&h[3]);
    }
    HeadRecord r;
    std::string name(8, ' ');
    std::memcpy(name.data(), &h[1], 8);
    r.name = std::string(trim_right(name));
    r.addr = 1;
    r.l = h[3];
    if (!sound_first_record(r) || static_cast<std::size_t>(got) / 4 < static_cast<std::size_t>(3 + r.l)) return false;
    r.data.assign(h.begin() + 4, h.begin() + 3 + r.l);
    if (swapped)
        for (std::int32_t& v : r.data) reverse_bytes4(&v);
    const Word written = first_record_counts(r, dhs_par().NSPI, false).written;
    return written > static_cast<Word>(st.st_size / 8);
}

std::string md_file_name(Word f) {
    if (!md_file_open(f)) return {};
    return unit_file_name(W()(file_entry(f) + entry::kUnitIndex));
}

void reset_datastore() {
    DhsState& s = dhs_state();
    undo_reset();
    for (const auto& [handle, swapped] : s.cio_handles) {
        (void)swapped;
        Word err = 0, st = 0;
        CIOCMT(handle, err, st);
    }
    std::vector<Word> handles;
    for (const auto& [handle, swapped] : s.cio_handles) handles.push_back(handle);
    for (Word hnd : handles) {
        Word err = 0, st = 0;
        CIOCLS(hnd, err, st);
    }
    // Sequential units the system I/O level opened.
    for (const auto& [indu, name] : s.unit_names) {
        (void)name;
        // A reset for tests: a failed close has no one to report to.
        if (indu >= 1 && indu + unit::kHandle <= s.w.main_length() && s.w(indu + unit::kOrganisation) == 1)
            static_cast<void>(recio::close(static_cast<int>(s.w(indu + unit::kHandle))));
    }
    s = DhsState{};
}

}  // namespace brx
