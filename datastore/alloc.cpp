// Allocation of areas in data files and of element ranges in CD-arrays.
//
// The rules of the account itself are in alloc_core; this file reads and
// writes the account words, turns value counts into sector-rounded word
// lengths and back, and reports. An account is read into a local copy and
// written back only when the operation succeeded, so every refusal and every
// error leaves it as it was.
#include "datastore/internal/alloc.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "datastore/internal/account.h"
#include "datastore/internal/cdarrays.h"
#include "datastore/internal/dhs.h"

namespace brx {
namespace {

DhsState& st() { return dhs_state(); }

enum class Kind { Single, Double, Integer };

struct FileUnits {
    Word nspi = 2;
    Word dprec = 1;
    Word iprec = 0;
    Word nws = 1;  // words per sector (magnitude; 1 for a file kept unrounded)
};

FileUnits file_units(Word f) {
    FileUnits u;
    const Word k = file_entry(f);
    u.nspi = std::max<Word>(st().par.NSPI, 1);
    const Word prec = W()(k + entry::kPrecision);
    u.iprec = prec / 1000;
    u.dprec = std::max<Word>(prec % 1000, 1);
    const Word sec = W()(k + entry::kSectorSize);
    u.nws = sec == 0 ? 1 : (sec < 0 ? -sec : sec);
    return u;
}

// Words needed for NW values of the kind; false when it does not fit a word.
bool words_for(Kind kind, const FileUnits& u, Word nw, Word& w) {
    switch (kind) {
    case Kind::Single: w = quot_of(nw - 1, u.nspi) + 1; return true;
    case Kind::Double: return !__builtin_mul_overflow(nw, u.dprec, &w);
    case Kind::Integer: w = nw; return true;
    }
    return false;
}

Word address_of(Kind kind, const FileUnits& u, Word s) {
    switch (kind) {
    case Kind::Single: return (s - 1) * u.nspi + 1;
    case Kind::Double: return quot_of(s - 1, u.dprec) + 1;
    case Kind::Integer: return s;
    }
    return 0;
}

// The word address of value address IP, or 0 when IP is not the first
// value of a word (a value address the allocation never hands out).
Word word_of(Kind kind, const FileUnits& u, Word ip) {
    switch (kind) {
    case Kind::Single: return (ip - 1) % u.nspi == 0 ? (ip - 1) / u.nspi + 1 : 0;
    case Kind::Double: {
        Word s = 0;
        if (__builtin_mul_overflow(ip - 1, u.dprec, &s)) return 0;
        return s + 1;
    }
    case Kind::Integer: return ip;
    }
    return 0;
}

const char* alloc_name(Kind k) { return k == Kind::Single ? "IAMS03" : k == Kind::Double ? "IAMD03" : "IAMI03"; }
const char* release_name(Kind k) { return k == Kind::Single ? "REMS03" : k == Kind::Double ? "REMD03" : "REMI03"; }

bool integers_are_single(Word f) {
    return f >= 1 && f <= st().nmdf && file_units(f).iprec == 1 && st().par.NSPI != 1;
}

void damaged_blocks(std::string_view name, Word f) {
    if (IERR() < 0) return;  // the CD routines have reported already
    IERR() = ds::kFailed;
    dhs_error_return(name, ds::kFailed);
    dhs_print("     Free-area blocks of the allocation account are damaged. IFILE=" + dhs_i(f, 4));
    ERHK00();
}

// One file's try at an area of NW values (steps 3 to 5). Done / NoRoom /
// Broken; KIND3 tells a protected file; ACCOUNT_ kept for the reports.
struct Attempt {
    AllocAccount acct;
    AccountsLayout lay;  // read once for the read and the write of the account
    bool has_account = false;
    bool protected_file = false;
    Word len = 0;
    Word limit = 0;
    Word start = 0;
    FileUnits units;  // of the file tried
};

[[nodiscard]] AllocOutcome try_file(Kind kind, Word f, Word nw, bool eighty_percent, Attempt& at) {
    const FileUnits u = at.units = file_units(f);
    Word w = 0;
    if (!words_for(kind, u, nw, w) || !area_length(w, u.nws, at.len)) at.len = 0;
    AccountsLayout& lay = at.lay;
    if (!account_copy(f, lay, at.acct)) {
        if (!accounts_layout(lay)) return AllocOutcome::NoRoom;
        if (!read_account(f, at.acct, lay)) return AllocOutcome::Broken;
    }
    at.protected_file = at.acct.kind == 3 || at.acct.ipl2 < 0 || md_file_read_only(f);
    at.has_account = at.acct.kind > 0 && at.acct.kind != 3;
    if (!at.has_account || at.protected_file || at.len <= 0) return AllocOutcome::NoRoom;
    if (st().par.IPSWAL >= 4) ALDP03(f);
    at.limit = eighty_percent ? at.acct.ipl2 / 10 * 8 : at.acct.ipl2;
    CdFreeBlocks blocks(lay);
    // What the last walk of this file's blocks found no room in, while the
    // blocks have not changed since.
    DhsState::FreeWalk& fw = st().free_walk;
    const Word before = st().free_area_generation;
    FreeWalkMemo memo;
    if (fw.file == f && fw.generation == before && fw.iprfi == at.acct.iprfi) memo = fw.memo;
    const AllocOutcome r = take_area(at.acct, blocks, at.len, at.limit, at.start, &memo);
    if (st().free_area_generation == before && memo.len > 0)
        fw = {f, before, at.acct.iprfi, memo};
    else
        fw = {};
    return r;
}

void refusal(Kind kind, Word ifile, Word nw, Word f, const Attempt& at) {
    const std::string name = alloc_name(kind);
    const std::string args = "  IFILE=" + dhs_i(ifile, 6) + "  NW=" + dhs_i(nw, 12);
    if (at.protected_file) {
        IERR() = ds::kAllocProtected;
        dhs_error_return(name, ds::kAllocProtected);
        dhs_print(args);
        std::string line = "File is protected against writing. IFILE=" + dhs_i(ifile, 4);
        dhs_print(line);
        PRLN00(line);
        return;
    }
    IERR() = ds::kNoRoom;
    const bool single = kind == Kind::Single;
    if (st().par.IPSWAL >= 0) {
        dhs_error_return(name, ds::kNoRoom);
        dhs_print(args);
        dhs_print("Allocation not possible or space not available in file" + dhs_i(f, 4));
    }
    std::string line;
    auto put = [&](std::string text) {
        line = std::move(text);
        PRLN00(line);
    };
    put("");
    put(" *** Error in DHS file area allocation.");
    put("Allocation not possible or space not available in file" + dhs_i(f, 4));
    if (at.acct.iplu > at.limit - at.len || at.acct.ipl1 > at.limit - at.len)
        put("Previous allocation plus the present request will exceed");
    const Word nbyin = st().par.NBYIN;
    const Word gb = nbyin * (((at.limit / 1024) + 1) / 1024 / 1024);
    put("allocation limit" + dhs_i(at.limit, 20) + " corresponding to" + dhs_i(gb, 10) +
        (single ? "GByte file size." : "GB file size."));
    put("Largest integer pointer is" + dhs_i(INT64_MAX, 20) +
        (single ? " on the current version." : " on the current processor."));
    const Word keep = IERR();
    IERR() = 0;
    dhs_print("Dump of allocation account of file" + dhs_i(f, 4) + " is attempted");
    ALDP03(f);
    IERR() = keep;
}

// The common allocation of single values, in one piece: the file's
// account as the last allocation kept it (no read of it), the area taken
// from the slot or at the high-water mark without a look at the free-area
// blocks, the account written back and kept. Exactly what try_file and
// allocate do on that road, without their general steps. False when the
// allocation is not of that kind (nothing changed then: the general road
// takes it); true with ADDR the area, or 0 after a failed write of the
// account (reported by the CD-array routines, as on the general road).
[[nodiscard]] bool quick_single(Word f, Word nw, Word& addr) {
    DhsState& s = st();
    if (!s.quick_allocation || s.par.IPSWAL >= 3 || f < 1 || f > s.nmdf || nw <= 0) return false;
    const DhsState::AccountCopy& c = s.account_copy;
    if (c.file != f || c.generation != s.alloc_array_generation) return false;
    const AllocAccount was = AllocAccount::from_words(c.account);
    AllocAccount a = was;
    if (a.kind <= 0 || a.kind == 3 || a.ipl2 < 0 || md_file_read_only(f)) return false;
    const FileUnits u = file_units(f);
    Word w = 0, len = 0;
    if (!words_for(Kind::Single, u, nw, w) || !area_length(w, u.nws, len) || len <= 0) return false;
    Word start = 0;
    if (!take_without_blocks(a, len, a.ipl2, start)) return false;
    // The memo of the last walk of the blocks, as try_file leaves it.
    DhsState::FreeWalk& fw = s.free_walk;
    const Word before = s.free_area_generation;
    if (!(fw.file == f && fw.generation == before && fw.iprfi == a.iprfi && fw.memo.len > 0)) fw = {};
    const AccountsLayout lay{c.layout[0], c.layout[1], c.layout[2], c.layout[3], c.layout[4]};
    if (IERR() > 0) IERR() = 0;
    addr = 0;
    // The copy is what the CD-array holds: only the words that change go in.
    if (!write_account_change(f, was, a, lay)) return true;
    keep_account_copy(f, lay, a);
    addr = address_of(Kind::Single, u, start);
    ++s.quick_allocations;
    return true;
}

Word allocate(Kind kind, Word ifile, Word nw, Word* placed_in) {
    if (IERR() < 0) return 0;
    if (Word addr = 0; kind == Kind::Single && ifile > 0 && quick_single(ifile, nw, addr)) {
        if (placed_in != nullptr && addr != 0) *placed_in = ifile;
        return addr;
    }
    if (kind == Kind::Integer && integers_are_single(ifile < 0 ? -ifile : ifile))
        return allocate(Kind::Single, ifile, nw, placed_in);
    if (IERR() > 0) IERR() = 0;
    const std::string_view name = alloc_name(kind);  // for the reports only
    const Word sw = st().par.IPSWAL;
    if (sw >= 3) {
        dhs_blank();
        dhs_print("     ENTERING " + std::string(name) + " : IFILE=" + dhs_i(ifile, 6) + " NW=" + dhs_i(nw, 12));
    }
    const Word f = ifile < 0 ? -ifile : ifile;
    if (ifile == 0 || f > st().nmdf || nw <= 0) {
        IERR() = ds::kBadArgument;
        dhs_error_return(name, ds::kBadArgument);
        dhs_print("  IFILE=" + dhs_i(ifile, 6) + "  NW=" + dhs_i(nw, 12));
        return 0;
    }

    Attempt at;
    AllocOutcome r = try_file(kind, f, nw, ifile < 0, at);
    Word used = f;
    if (r == AllocOutcome::NoRoom && ifile < 0 && at.has_account && !at.protected_file) {
        const FileUnits uf = file_units(f);
        const Word secf = W()(file_entry(f) + entry::kSectorSize);
        for (Word g = f + 1; g <= st().nmdf && r == AllocOutcome::NoRoom; ++g) {
            const Word secg = W()(file_entry(g) + entry::kSectorSize);
            if (secg != secf || secg == 0 || file_units(g).dprec != uf.dprec) continue;
            Attempt other;
            const AllocOutcome rg = try_file(kind, g, nw, true, other);
            if (rg == AllocOutcome::NoRoom) continue;
            r = rg;
            if (rg == AllocOutcome::Done) {
                at = other;
                used = g;
            }
        }
        if (r == AllocOutcome::NoRoom) {
            IERR() = ds::kNearLimit;
            if (!st().area_warning_given) {
                st().area_warning_given = true;
                dhs_print("   * WARNING from " + std::string(name) + " *");
                dhs_print("Remaining space in MD-file" + dhs_i(f, 4) + " is small.");
            }
            if (accounts_layout(at.lay) && read_account(f, at.acct, at.lay)) {
                CdFreeBlocks blocks(at.lay);
                at.limit = at.acct.ipl2;
                r = take_from_mark(at.acct, blocks, at.len, at.limit, at.start);
            } else {
                r = AllocOutcome::Broken;
            }
        }
    }
    if (r == AllocOutcome::Broken) {
        damaged_blocks(name, used);
        return 0;
    }
    if (r != AllocOutcome::Done) {
        refusal(kind, ifile, nw, f, at);
        return 0;
    }
    if (!write_account(used, at.acct, at.lay)) return 0;
    keep_account_copy(used, at.lay, at.acct);
    if (sw >= 4) ALDP03(used);
    const Word addr = address_of(kind, at.units, at.start);
    if (sw >= 3)
        dhs_print("     LEAVING " + std::string(name) + " : " + std::string(name) + "=" + dhs_i(addr, 15) + " IFILE=" +
                  dhs_i(ifile, 6));
    if (placed_in != nullptr) *placed_in = used;
    return addr;
}

void release(Kind kind, Word ifile, Word ip, Word nw) {
    if (IERR() < 0) return;
    if (kind == Kind::Integer && integers_are_single(ifile)) return release(Kind::Single, ifile, ip, nw);
    IERR() = 0;
    const std::string name = release_name(kind);
    const Word sw = st().par.IPSWAL;
    const std::string args = " IFILE=" + dhs_i(ifile, 6) + " IP=" + dhs_i(ip, 15) + " NW=" + dhs_i(nw, 12);
    if (sw >= 3) {
        dhs_blank();
        dhs_print("     ENTERING " + name + " :" + args);
    }
    auto leave = [&] {
        if (sw >= 3) dhs_print("     LEAVING " + name);
    };
    auto error = [&](Word code) {
        IERR() = code;
        dhs_error_return(name, code);
        dhs_print(args);
        IERR() = 0;
        dhs_print("DUMP OF ALLOCATION ACCOUNT OF FILE" + dhs_i(ifile, 4) + " IS ATTEMPTED");
        ALDP03(ifile);
        IERR() = code;
        leave();
    };
    if (ifile < 1 || ifile > st().nmdf || ip <= 0 || nw <= 0) return error(ds::kBadArgument);

    AllocAccount acct;
    AccountsLayout lay;
    const bool have = accounts_layout(lay);
    if (have && !read_account(ifile, acct)) return;
    if (kind == Kind::Double) {
        auto warn = [&](Word status, std::string_view text) {
            IERR() = status;
            dhs_print(" *** WARNING FROM REMD03 ***");
            dhs_print(std::string(text));
            dhs_print("STATUS FLAG =" + dhs_i(status, 3));
            leave();
        };
        if (W()(file_entry(ifile) + entry::kCapacity) == 0)
            return warn(ds::kDone, "Attempt to release area on file that was not open.");
        if (acct.kind <= 0) return warn(ds::kNoAccount, "Attempt to release area on file without allocation.");
    }
    const FileUnits u = file_units(ifile);
    const Word s = word_of(kind, u, ip);
    Word w = 0, len = 0;
    if (s <= 0 || (s - 1) % u.nws != 0 || acct.kind <= 0 || !words_for(kind, u, nw, w) ||
        !area_length(w, u.nws, len) || len > INT64_MAX - s)
        return error(ds::kBadArgument);

    CdFreeBlocks blocks(lay);
    const AllocOutcome r = release_area(acct, blocks, s, s + len);
    if (r == AllocOutcome::Broken) {
        damaged_blocks(name, ifile);
        return;
    }
    if (r == AllocOutcome::Refused) {
        IERR() = ds::kNotAllocated;
        if (sw >= 0) {
            dhs_print(" *** WARNING FROM " + name + " ***");
            dhs_print("Attempt to release area that was not allocated.");
            dhs_print("ERROR FLAG =" + dhs_i(ds::kNotAllocated, 3) + args);
        }
        if (sw >= 4) {
            ALDP03(ifile);
            ERHK00();
        }
        leave();
        return;
    }
    // A failure is in IERR, reported by the CD-array routines.
    (void)write_account(ifile, acct);
    leave();
}

// Run FN on the account of file IFILE and write it back when it succeeded.
template <class Fn>
void with_account(std::string_view name, Word ifile, Fn fn) {
    if (IERR() < 0) return;
    AccountsLayout lay;
    AllocAccount acct;
    if (ifile < 1 || ifile > st().nmdf || !accounts_layout(lay)) {
        IERR() = ds::kBadArgument;
        dhs_error_return(name, ds::kBadArgument);
        return;
    }
    if (!read_account(ifile, acct)) return;
    CdFreeBlocks blocks(lay);
    if (fn(acct, blocks) != AllocOutcome::Done) {
        damaged_blocks(name, ifile);
        return;
    }
    (void)write_account(ifile, acct);  // a failure is in IERR, reported by the CD-array routines
}

}  // namespace

// ---- A run of single areas ------------------------------------------------------------
//
// take() goes quick_single's road with what cannot change between two areas
// of the run held: the file's units, the account and its layout (the account
// copy is what the allocation array holds while no one else wrote the array:
// its generation tells). What quick_single checks that could change (the
// trace switch, the quick road, a file made read-only, IERR) is checked for
// every area as it does. The copy IAMS03 keeps is written back by settle()
// with the generation of the run's last account write, so that IAMS03 finds
// it as a call of its own after that write would have left it.

bool SingleAreaRun::prepare() {
    settle();
    held_ = false;
    DhsState& s = st();
    const Word f = file_;
    if (!s.quick_allocation || s.par.IPSWAL >= 3 || f < 1 || f > s.nmdf) return false;
    const DhsState::AccountCopy& c = s.account_copy;
    if (c.file != f || c.generation != s.alloc_array_generation) return false;
    const AllocAccount a = AllocAccount::from_words(c.account);
    if (a.kind <= 0 || a.kind == 3 || a.ipl2 < 0) return false;
    const FileUnits u = file_units(f);
    nspi_ = u.nspi;
    nws_ = u.nws;
    account_ = c.account;
    layout_ = c.layout;
    generation_ = c.generation;
    held_ = true;
    return true;
}

void SingleAreaRun::settle() {
    if (!unsettled_) return;
    unsettled_ = false;
    DhsState::AccountCopy& c = st().account_copy;
    c.file = file_;
    c.generation = generation_;
    c.account = account_;
    c.layout = layout_;
}

// Whether the run may take areas on its own: the account held is the
// array's, and nothing that sends an allocation to the general road holds.
bool SingleAreaRun::ready() {
    DhsState& s = st();
    const bool held = held_ && generation_ == s.alloc_array_generation ? true : prepare();
    return held && IERR() >= 0 && s.quick_allocation && s.par.IPSWAL < 3 && !md_file_read_only(file_);
}

// The account NOW (taken from the one held) written as write_account_change
// writes it: the words that changed, in one piece (ten words at most), when
// the file has an account in the array; then held as the file's. False after
// a failed write (the copy stays as the last success left it).
bool SingleAreaRun::write_account(const std::array<Word, 10>& now) {
    DhsState& s = st();
    const Word f = file_;
    const AllocAccount a = AllocAccount::from_words(now);
    DhsState::FreeWalk& fw = s.free_walk;
    const Word before = s.free_area_generation;
    if (!(fw.file == f && fw.generation == before && fw.iprfi == a.iprfi && fw.memo.len > 0)) fw = {};
    if (IERR() > 0) IERR() = 0;
    std::size_t first = 0, end = now.size();
    while (first < end && account_[first] == now[first]) ++first;
    while (end > first && account_[end - 1] == now[end - 1]) --end;
    if (first < end && f <= layout_[2]) {
        Word ip = 10 * f + 1 + static_cast<Word>(first);
        s.writing_account = true;
        NCDW01(kAllocArray, ip, static_cast<Word>(end - first), std::span<const Word>(now).subspan(first, end - first));
        s.writing_account = false;
        if (IERR() < 0) {
            settle();
            held_ = false;
            return false;
        }
    }
    account_ = now;
    generation_ = s.alloc_array_generation;
    unsettled_ = true;
    return true;
}

Word SingleAreaRun::take(Word nw) {
    const Word f = file_;
    if (!ready() || nw <= 0) {
        settle();
        return IAMS03(f, nw);
    }
    AllocAccount a = AllocAccount::from_words(account_);
    Word len = 0, start = 0;
    if (!area_length(quot_of(nw - 1, nspi_) + 1, nws_, len) || len <= 0 || !take_without_blocks(a, len, a.ipl2, start)) {
        settle();
        return IAMS03(f, nw);
    }
    // As a failed quick allocation: 0, the copy as the last success left it.
    if (!write_account(a.words())) return 0;
    ++st().quick_allocations;
    return (start - 1) * nspi_ + 1;
}

std::size_t SingleAreaRun::take_all(std::span<const Word> nw, std::span<Word> addr) {
    if (!ready()) {
        settle();
        return 0;
    }
    AllocAccount a = AllocAccount::from_words(account_);
    const std::size_t most = std::min(nw.size(), addr.size());
    std::size_t n = 0;
    // The common case first: no slot to take from and the high-water mark
    // above every area handed out again, so that each area comes from the
    // mark as take_without_blocks takes it there (nothing of that changes
    // while the mark rises).
    // (Values to a word and words to a sector are powers of two on every
    // file the data store lays out: the lengths go by shifts.)
    const auto pow2 = [](Word v) { return v > 0 && (v & (v - 1)) == 0; };
    if (a.ipsl2 <= a.ipsl1 && a.ipsl1 <= a.iplu && a.ipl1 >= a.iplu && pow2(nspi_) && pow2(nws_)) {
        const int values = std::countr_zero(static_cast<std::uint64_t>(nspi_));
        const int words = std::countr_zero(static_cast<std::uint64_t>(nws_));
        // A count beyond this would take more than the file may hold anyway.
        constexpr Word kMostValues = Word{1} << 48;
        for (; n < most; ++n) {
            const Word w = nw[n];
            if (w <= 0 || w > kMostValues) break;
            const Word len = ((((w - 1) >> values) >> words) + 1) << words;
            if (len > a.ipl2 - a.ipl1) break;
            addr[n] = (a.ipl1 - 1) * nspi_ + 1;
            a.ipl1 += len;
        }
    }
    for (; n < most; ++n) {
        const Word w = nw[n];
        Word len = 0, start = 0;
        if (w <= 0 || !area_length(quot_of(w - 1, nspi_) + 1, nws_, len) || len <= 0 ||
            !take_without_blocks(a, len, a.ipl2, start))
            break;
        addr[n] = (start - 1) * nspi_ + 1;
    }
    if (n == 0) return 0;
    const std::array<Word, 10> before = account_;
    if (!write_account(a.words())) return 0;
    before_ = before;
    taken_ = n;
    st().quick_allocations += static_cast<Word>(n);
    return n;
}

void SingleAreaRun::keep_first(std::span<const Word> nw) {
    if (nw.size() >= taken_ || !held_ || generation_ != st().alloc_array_generation) return;
    AllocAccount a = AllocAccount::from_words(before_);
    for (const Word w : nw) {
        Word len = 0, start = 0;
        // Each was taken so from this account before.
        if (!area_length(quot_of(w - 1, nspi_) + 1, nws_, len) || !take_without_blocks(a, len, a.ipl2, start)) return;
    }
    const Word saved = IERR();
    if (saved < 0) IERR() = 0;
    if (write_account(a.words())) st().quick_allocations -= static_cast<Word>(taken_ - nw.size());
    if (IERR() >= 0) IERR() = saved;
    taken_ = nw.size();
}

Word IAMS03(Word ifile, Word nw) { return allocate(Kind::Single, ifile, nw, nullptr); }
Word IAMD03(Word ifile, Word nw) { return allocate(Kind::Double, ifile, nw, nullptr); }
Word IAMI03(Word ifile, Word nw) { return allocate(Kind::Integer, ifile, nw, nullptr); }
Word IAMS03(Word ifile, Word nw, Word& placed_in) { return allocate(Kind::Single, ifile, nw, &placed_in); }
Word IAMD03(Word ifile, Word nw, Word& placed_in) { return allocate(Kind::Double, ifile, nw, &placed_in); }
Word IAMI03(Word ifile, Word nw, Word& placed_in) { return allocate(Kind::Integer, ifile, nw, &placed_in); }

void REMS03(Word ifile, Word ip, Word nw) { release(Kind::Single, ifile, ip, nw); }
void REMD03(Word ifile, Word ip, Word nw) { release(Kind::Double, ifile, ip, nw); }
void REMI03(Word ifile, Word ip, Word nw) { release(Kind::Integer, ifile, ip, nw); }

void ALFR03(Word ifile, Word s, Word e) {
    with_account("ALFR03", ifile, [&](AllocAccount& a, FreeAreaBlocks& b) { return put_free_area(a, b, s, e); });
}

void ALSL03(Word ifile) {
    with_account("ALSL03", ifile, [&](AllocAccount& a, FreeAreaBlocks& b) { return choose_slot(a, b); });
}

Word CDRM03(Word iarr, Word ip) {
    const Word kc = st().cd.kc;
    if (st().ncdf != 2 || kc <= 0 || iarr < 1 || iarr > st().ncda || st().nwr <= 3) return 0;
    const Word written = W()(kc + 4 * iarr + 1);
    const Word cap = W()(kc + entry::kCapacity);
    const Word cd_written = W()(kc + entry::kWritten);
    return (written - ip + 1) + ((cap - cd_written - 1) / st().nwr) * (st().nwr - 3);
}

Word IACD03(Word iarr, Word nw) {
    if (IERR() < 0) return 0;
    const Word sw = st().par.IPSWAL;
    if (sw >= 3) {
        dhs_blank();
        dhs_print("     ENTERING IACD03 : IARR=" + dhs_i(iarr, 6) + " NW=" + dhs_i(nw, 10));
    }
    AccountsLayout lay;
    if (iarr < 1 || iarr > st().ncda || nw < 0 || !accounts_layout(lay)) {
        IERR() = ds::kBadArgument;
        dhs_error_return("IACD03", ds::kBadArgument);
        return 0;
    }
    const Word elem = lay.first_free - 1 + iarr;
    Word ff = ICDR00(kAllocArray, elem);
    if (IERR() < 0) return 0;
    if (ff <= 0) {
        dhs_print(" *** WARNING FROM IACD03 ***" + std::string(" FLAG =") + dhs_i(ds::kNoAccount, 3) +
                  " ALLOCATION POINTER IS NEGATIVE." + " IP=" + dhs_i(ff, 10));
        ff = 1;
        IERR() = 0;
    }
    if (CDRM03(iarr, ff) < nw) {
        IERR() = ds::kNoRoom;
        dhs_error_return("IACD03", ds::kNoRoom);
        return 0;
    }
    Word ip = elem;
    const Word next[1] = {ff + nw};
    NCDW01(kAllocArray, ip, 1, next);
    if (IERR() < 0) return 0;
    if (sw >= 3) dhs_print("     LEAVING IACD03 : IP=" + dhs_i(ff, 10));
    return ff;
}

void RECD03(Word iarr, Word ip, Word nw) {
    if (IERR() < 0) return;
    const Word sw = st().par.IPSWAL;
    if (sw >= 3) {
        dhs_blank();
        dhs_print("     ENTERING RECD03 : IARR=" + dhs_i(iarr, 6) + " IP=" + dhs_i(ip, 10) + " NW=" +
                  dhs_i(nw, 10));
    }
    AccountsLayout lay;
    if (iarr < 1 || iarr > st().ncda || ip <= 0 || nw <= 0 || !accounts_layout(lay)) {
        IERR() = ds::kBadArgument;
        dhs_error_return("RECD03", ds::kBadArgument);
        return;
    }
    const Word elem = lay.first_free - 1 + iarr;
    const Word ff = ICDR00(kAllocArray, elem);
    if (IERR() < 0) return;
    if (nw > INT64_MAX - ip || ip + nw > ff) {
        IERR() = ds::kNoRoom;
        dhs_error_return("RECD03", ds::kNoRoom);
        dhs_print("FIRST FREE ELEMENT IN CD-ARRAY:" + dhs_i(ff, 10));
        return;
    }
    if (ip + nw == ff) {
        Word at = elem;
        const Word v[1] = {ip};
        NCDW01(kAllocArray, at, 1, v);
    }
    if (sw >= 3) dhs_print("     LEAVING RECD03");
}

}  // namespace brx
