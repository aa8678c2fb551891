// Word transfers between callers' arrays and data files.
//
// A transfer is checked whole before anything moves: file number, count
// against the caller's array, precision word, file limit, read-only flag.
// A file's words past its capacity lie in its next extension file, behind
// that file's head sector: reads and writes of every kind walk the chain
// alike (along_chain, with a step limit), so whatever an area of the file
// holds can be written and read back wherever the chain puts it. A write
// is checked along the whole chain before any word moves.
// 8-byte values of a file of the other byte order are turned around as
// whole words (the byte layer reverses each 4-byte group, this level then
// exchanges the two halves of the word).
#include "datastore/datastore.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "datastore/internal/alloc.h"
#include "datastore/internal/cio.h"
#include "datastore/internal/dhs.h"
#include "datastore/internal/pool.h"
#include "datastore/internal/sysio.h"
#include "datastore/internal/trace.h"

namespace brx {
namespace {

struct Fail {
    Word code = 0;
    std::string line;
};

Word entry_word(Word ifile, Word off) { return W()(kFileBlock * ifile + off); }

void swap_halves(std::span<Word> words) {
    for (Word& v : words) {
        const auto u = static_cast<std::uint64_t>(v);
        v = static_cast<Word>((u << 32) | (u >> 32));
    }
}

void report_read_error(std::string_view name, const Fail& f, Word ifile, Word ipt, Word nw) {
    if (IERR() >= 0 || f.code != ds::kFailed) IERR() = f.code;
    dhs_blank(3);
    dhs_print(" *** ERROR RETURN FROM " + std::string(name) + " ***");
    if (!f.line.empty()) dhs_print("     " + f.line);
    dhs_print("     ERROR FLAG =" + dhs_i(IERR(), 3));
    dhs_print("     ENTERING " + std::string(name) + " : IFILE=" + dhs_i(ifile, 4) + " IPT=" + dhs_i(ipt, 15) +
              " NW=" + dhs_i(nw, 8));
    dhs_state().packet.op = 3;
    if (dhs_par().IPSWMD > 0) MDTR02(9);
    ERHK00();
}

void report_write_error(std::string_view name, const Fail& f, Word ifile, Word ipt, Word nw) {
    IERR() = f.code;
    dhs_blank(2);
    dhs_print(" *** ERROR RETURN FROM " + std::string(name) + " ***");
    if (!f.line.empty()) dhs_print("     " + f.line);
    dhs_print("     ERROR FLAG =" + dhs_i(f.code, 3));
    const Word mrc = ifile >= 1 && ifile <= dhs_state().nmdf ? entry_word(ifile, entry::kWritten) : 0;
    dhs_print("     Input arguments: IFILE=" + dhs_i(ifile, 4) + "  IPT=" + dhs_i(ipt, 12) + "  NW=" + dhs_i(nw, 10) +
              "  MRC=" + dhs_i(mrc, 12));
    dhs_state().packet.op = 3;
    if (dhs_par().IPSWMD > 0) MDTR02(9);
    ERHK00();
}

bool file_ok(Word ifile) { return ifile >= 1 && ifile <= dhs_state().nmdf; }

// The words of one transfer of single values: on the stack for a short
// record (the common case), else on the heap.
class ShortWords {
public:
    std::span<Word> of(Word count, Word fill) {
        const auto n = static_cast<std::size_t>(count);
        if (n <= small_.size()) {
            std::fill_n(small_.begin(), n, fill);
            return {small_.data(), n};
        }
        large_.assign(n, fill);
        return large_;
    }

private:
    std::array<Word, 64> small_;
    std::vector<Word> large_;
};

// Words P..P+N-1 (1-based) of buffered file IFILE for a read, when one
// buffer holds them all and they lie within the file's written data. Empty
// otherwise.
ResidentWords words_in_buffer(Word ifile, Word p, Word n) {
    DhsState& s = dhs_state();
    const Word k = kFileBlock * ifile;
    // The entry's words from the sector size to the written length, in one look.
    const std::span<const Word> e = s.w.words(k + entry::kSectorSize, entry::kWritten - entry::kSectorSize + 1);
    const auto at = [&](Word off) { return e[static_cast<std::size_t>(off - entry::kSectorSize)]; };
    const Word cap = at(entry::kCapacity);
    if (at(entry::kSectorSize) <= 0 || cap <= 0 || p + n - 1 > cap) return {};
    if (p + n - 1 > at(entry::kWritten)) return {};
    return pool_resident(k, p - 1, n);
}

// Single values NSPI to a word, at single address IPT of file IFILE, for a
// read: the words they lie in, when those are held by one buffer and the
// file is a buffered one whose written data hold them (the common short
// transfer of a table slot, a link or a small record). Empty otherwise.
struct SinglesInBuffer {
    ResidentWords at;
    Word first_word = 0;  // 1-based word address of the first of them
    Word words = 0;
    Word skip = 0;  // values of the first word in front of them
    Word tail = 0;  // values of the last word that they fill (0: all)
};
SinglesInBuffer singles_in_buffer(Word ifile, Word ipt, Word nw, Word nspi) {
    const Word before = quot_of(ipt - 1, nspi);
    const Word n = quot_of(ipt + nw - 1 + nspi - 1, nspi) - before;
    return {words_in_buffer(ifile, before + 1, n), before + 1, n, rem_of(ipt - 1, nspi),
            rem_of(ipt + nw - 1, nspi)};
}

// A transfer of N words from word address P of the file of entry K, walked
// along the file's chain of extension files: PIECE(k, p, here, pos) is
// called for each file's part, POS the part's first word in the caller's
// array. A file's words past its capacity go on in its next extension file,
// behind that file's head sector (address P + NWR - capacity there). Every
// file a write reaches must be open for writing, and the last file of the
// chain holds no word past its capacity; a read's bounds are the written
// data, which PIECE checks. At most NMDF hops, so a looped chain ends.
template <class Piece>
[[nodiscard]] Fail along_chain(Word k, Word p, Word n, bool writing, Piece piece) {
    const DhsState& s = dhs_state();
    const BufferArea& w = s.w;
    Word pos = 0;
    Word hops = 0;
    while (n > 0) {
        const Word f = k / kFileBlock;
        if (writing && w(k + entry::kReadOnly) != 0)
            return {ds::kWriteProtected, "File is protected against writing. IFILE=" + dhs_i(f, 4)};
        const Word signed_cap = w(k + entry::kCapacity);
        if (writing && signed_cap <= 0) return {ds::kNotOpen, "File is not open. IFILE" + dhs_i(f, 4)};
        const Word cap = std::abs(signed_cap);
        const Word next = w(k + entry::kNextExtension);
        const bool chained = cap > 0 && next > 0;
        if (chained && p > cap) {
            if (++hops > s.nmdf) break;
            p = p - cap + s.nwr;
            k = next;
            continue;
        }
        const Word here = chained ? std::min(n, cap - p + 1) : n;
        if (writing && p + here - 1 > cap) break;
        if (Fail fail = piece(k, p, here, pos); fail.code != 0) return fail;
        pos += here;
        n -= here;
        p += here;
    }
    if (n == 0) return {};
    if (writing) return {ds::kBeyondLimit, "Attempt to write outside file limit."};
    return {ds::kOutsideWritten, "Attempt to read outside written data."};
}

// Read n words from word address p (1-based) of file ifile into dst.
[[nodiscard]] Fail read_words(Word ifile, Word p, Word n, std::span<Word> dst) {
    if (p < 1) return {ds::kBadArgument, "Error in input argument."};
    BufferArea& w = dhs_state().w;
    return along_chain(kFileBlock * ifile, p, n, false, [&](Word k, Word at, Word here, Word pos) -> Fail {
        const std::span<Word> part = dst.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(here));
        if (at + here - 1 > w(k + entry::kWritten)) return {ds::kOutsideWritten, "Attempt to read outside written data."};
        const Word ss = w(k + entry::kSectorSize);
        if (ss < 0) {
            if ((at - 1) % (-ss) != 0) return {ds::kNotOnSector, "Pointer is not a sector boundary on direct transfer."};
            const Word indu = w(k + entry::kUnitIndex);
            const Word st = IINP00(indu, here, part, at - 1, indu);
            if (st < here) return {ds::kDirectTransfer, "Error status from direct transfer routine." + dhs_i(st, 8)};
            return {};
        }
        if (ss == 0) return {ds::kOutsideWritten, "Attempt to read outside written data."};
        Word ipt = at;
        if (IBRD02(k, here, part, ipt) < 0) return {ds::kFailed, ""};
        return {};
    });
}

// Write n words at word address p of file ifile, on along the chain of
// extension files past the capacity. The whole transfer is checked first,
// so that a refused one writes nothing.
[[nodiscard]] Fail write_words(Word ifile, Word p, Word n, std::span<Word> src) {
    DhsState& s = dhs_state();
    ++s.write_generation;
    BufferArea& w = s.w;
    const Word k1 = kFileBlock * ifile;
    if (Fail f = along_chain(k1, p, n, true, [](Word, Word, Word, Word) { return Fail{}; }); f.code != 0) return f;
    return along_chain(k1, p, n, true, [&](Word k, Word at, Word here, Word pos) -> Fail {
        const std::span<Word> part = src.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(here));
        const Word ss = w(k + entry::kSectorSize);
        if (ss > 0) {
            Word ipt = at;
            const Word st = IBWT02(k, here, part, ipt);
            if (st == pool_status::kCannotExtend)
                return {ds::kCannotExtend, "Unable to increase file size. IST=" + dhs_i(st, 8) + " INDF=" + dhs_i(k, 5) +
                                               " MRC=" + dhs_i(w(k + entry::kWritten), 12) +
                                               "KMAX=" + dhs_i(w(k + entry::kCapacity), 12)};
            if (st < 0) return {ds::kFailed, ""};
            return {};
        }
        if (ss < 0) {
            if ((at - 1) % (-ss) != 0) return {ds::kNotOnSector, "Pointer is not a sector boundary on direct transfer."};
            const Word indu = w(k + entry::kUnitIndex);
            count_file_write(s, k);
            const Word st = IOUT00(indu, here, part, at - 1, indu);
            if (st <= 0)
                return {st == io00::kDiskFull ? ds::kCannotExtend : ds::kDirectTransfer,
                        "Error status from direct transfer routine." + dhs_i(st, 8)};
            w(k + entry::kWritten) = std::max(w(k + entry::kWritten), at - 1 + here);
            return {};
        }
        return {ds::kBadControlWord, "Error in file control information."};
    });
}

Word dprec_of(Word ifile) { return entry_word(ifile, entry::kPrecision) % 1000; }
Word iprec_of(Word ifile) { return entry_word(ifile, entry::kPrecision) / 1000; }

void trace_enter_read(std::string_view name, Word ifile, Word ipt, Word nw) {
    if (dhs_par().IPSWMD > 0) {
        dhs_blank();
        dhs_print("     ENTERING " + std::string(name) + " : IFILE=" + dhs_i(ifile, 4) + " IPT=" + dhs_i(ipt, 15) +
                  " NW=" + dhs_i(nw, 8));
    }
}

void trace_leave_read(std::string_view name, Word ipt) {
    if (dhs_par().IPSWMD > 0) dhs_print("     LEAVING " + std::string(name) + " : IPT=" + dhs_i(ipt, 15));
}

// Whole-word values (doubles or integers of DPREC words each).
void read_values(std::string_view name, Word ifile, Word& ipt, Word nw, std::span<Word> a) {
    if (IERR() < 0) return;
    const Word ipt0 = ipt;
    trace_enter_read(name, ifile, ipt, nw);
    dhs_state().packet.op = 5;
    if (!file_ok(ifile) || nw < 0 || nw > static_cast<Word>(a.size()))
        return report_read_error(name, {ds::kBadArgument, "Error in input argument."}, ifile, ipt0, nw);
    if (nw == 0) return trace_leave_read(name, ipt);
    const Word dprec = dprec_of(ifile);
    if (dprec < 1) return report_read_error(name, {ds::kBadArgument, "Error in input argument."}, ifile, ipt0, nw);
    if (ipt < 1 || ipt > quot_of(std::numeric_limits<Word>::max(), dprec))
        return report_read_error(name, {ds::kBadArgument, "Error in input argument."}, ifile, ipt0, nw);
    const Word p = (ipt - 1) * dprec + 1;
    const Word n = nw * dprec;
    if (n <= 64) {
        if (const ResidentWords in = words_in_buffer(ifile, p, n); in.buffer > 0) {
            for (Word i = 0; i < nw; ++i) a[static_cast<std::size_t>(i)] = in.words[static_cast<std::size_t>(i * dprec)];
            if (md_file_swapped(ifile)) swap_halves(a.subspan(0, static_cast<std::size_t>(nw)));
            ipt = quot_of(p + n - 1, dprec) + 1;
            return trace_leave_read(name, ipt);
        }
    }
    Fail f;
    if (dprec == 1) {
        f = read_words(ifile, p, n, a.subspan(0, static_cast<std::size_t>(n)));
    } else {
        std::vector<Word> tmp(static_cast<std::size_t>(n));
        f = read_words(ifile, p, n, tmp);
        if (f.code == 0)
            for (Word i = 0; i < nw; ++i) a[static_cast<std::size_t>(i)] = tmp[static_cast<std::size_t>(i * dprec)];
    }
    if (f.code != 0) return report_read_error(name, f, ifile, ipt0, nw);
    if (md_file_swapped(ifile)) swap_halves(a.subspan(0, static_cast<std::size_t>(nw)));
    ipt = quot_of(p + n - 1, dprec) + 1;
    trace_leave_read(name, ipt);
}

// Single values (4 bytes each), NSPI to a word.
void read_singles(std::string_view name, Word ifile, Word& ipt, Word nw, std::span<std::byte> a) {
    if (IERR() < 0) return;
    const Word ipt0 = ipt;
    trace_enter_read(name, ifile, ipt, nw);
    dhs_state().packet.op = 5;
    if (!file_ok(ifile) || nw < 0 || nw * 4 > static_cast<Word>(a.size()) || ipt < 1)
        return report_read_error(name, {ds::kBadArgument, "Error in input argument."}, ifile, ipt0, nw);
    if (nw == 0) return trace_leave_read(name, ipt);
    const Word nspi = dhs_par().NSPI;
    // The buffer's bytes are the values themselves only with two to a word;
    // one to a word takes the general road, which spreads them.
    if (nspi == 2 && nw <= 64) {
        if (const SinglesInBuffer in = singles_in_buffer(ifile, ipt, nw, nspi); in.at.buffer > 0) {
            std::memcpy(a.data(), reinterpret_cast<const std::byte*>(in.at.words.data()) + 4 * in.skip,
                        static_cast<std::size_t>(4 * nw));
            ipt += nw;
            return trace_leave_read(name, ipt);
        }
    }
    ShortWords words;
    Fail f;
    if (nspi == 1) {
        const std::span<Word> tmp = words.of(nw, 0);
        f = read_words(ifile, ipt, nw, tmp);
        if (f.code == 0)
            for (Word i = 0; i < nw; ++i) std::memcpy(a.data() + 4 * i, &tmp[static_cast<std::size_t>(i)], 4);
    } else {
        const Word p = (ipt - 1) / nspi + 1;
        const Word n = (ipt + nw - 1 + nspi - 1) / nspi - (ipt - 1) / nspi;
        const std::span<Word> tmp = words.of(n, 0);
        f = read_words(ifile, p, n, tmp);
        if (f.code == 0)
            std::memcpy(a.data(), reinterpret_cast<const std::byte*>(tmp.data()) + 4 * ((ipt - 1) % nspi),
                        static_cast<std::size_t>(4 * nw));
    }
    if (f.code != 0) return report_read_error(name, f, ifile, ipt0, nw);
    ipt += nw;
    trace_leave_read(name, ipt);
}

void trace_enter_write(std::string_view name, Word ifile, Word ipt, Word nw) {
    const DhsParameters& p = dhs_par();
    if (p.IPSWMD >= 2) {
        dhs_blank();
        const Word mrc = file_ok(ifile) ? entry_word(ifile, entry::kWritten) : 0;
        dhs_print("     ENTERING " + std::string(name) + ": IFILE=" + dhs_i(ifile, 4) + "  IPT=" + dhs_i(ipt, 12) +
                  "  NW=" + dhs_i(nw, 10) + "  MRC=" + dhs_i(mrc, 12));
    }
    if (p.IPSWMD >= 1 && nw > 9999)
        dhs_print("     Large MD transfer:  IFILE=" + dhs_i(ifile, 4) + "  IPT=" + dhs_i(ipt, 12) + "  NW=" +
                  dhs_i(nw, 10));
}

// Checks common to the writers, before anything is written: first the
// common case that passes them all, without building a report.
bool writable(Word ifile, Word nw, Word avail) {
    if (!file_ok(ifile) || nw < 0 || nw > avail) return false;
    const Word k = kFileBlock * ifile;
    return W()(k + entry::kReadOnly) == 0 && W()(k + entry::kCapacity) > 0;
}
[[nodiscard]] Fail write_checks(Word ifile, Word nw, Word avail) {
    if (!file_ok(ifile) || nw < 0 || nw > avail) return {ds::kBadArgument, "Error in input argument."};
    const Word k = kFileBlock * ifile;
    if (W()(k + entry::kReadOnly) != 0) return {ds::kWriteProtected, "File is protected against writing. IFILE=" + dhs_i(ifile, 4)};
    if (W()(k + entry::kCapacity) <= 0) return {ds::kNotOpen, "File is not open. IFILE" + dhs_i(ifile, 4)};
    return {};
}

// The short write of NW <= 64 values into a sector a buffer holds, no trace
// switched on (a table slot, a link): write_values' own road for it, with
// the file's entry words read once. False when it does not apply (nothing
// changed then but the transfer's operation code, which write_values sets
// the same): write_values takes the transfer.
[[nodiscard]] bool short_write_values(Word ifile, Word& ipt, Word nw, std::span<const Word> a) {
    DhsState& s = dhs_state();
    if (s.par.IPSWMD != 0 || !file_ok(ifile) || nw < 1 || nw > 64 || nw > static_cast<Word>(a.size()) || ipt < 1)
        return false;
    const Word k = kFileBlock * ifile;
    const std::span<const Word> e = s.w.words(k + entry::kReadOnly, entry::kWritten - entry::kReadOnly + 1);
    const auto at = [&](Word off) { return e[static_cast<std::size_t>(off - entry::kReadOnly)]; };
    const Word cap = at(entry::kCapacity);
    const Word dprec = at(entry::kPrecision) % 1000;
    if (at(entry::kReadOnly) != 0 || cap <= 0 || dprec < 1 || at(entry::kSectorSize) <= 0) return false;
    if (ipt > quot_of(std::numeric_limits<Word>::max(), dprec)) return false;
    const Word p = (ipt - 1) * dprec + 1;
    const Word n = nw * dprec;
    if (n > 64 || p + n - 1 > cap) return false;
    s.packet.op = 4;
    const ResidentWords in = pool_resident(k, p - 1, n);
    if (in.buffer <= 0) return false;
    std::fill(in.words.begin(), in.words.end(), Word{0});
    for (Word i = 0; i < nw; ++i) in.words[static_cast<std::size_t>(i * dprec)] = a[static_cast<std::size_t>(i)];
    pool_resident_written(k, in.buffer, p - 1 + n);
    ipt = quot_of(p + n - 1, dprec) + 1;
    return true;
}

void write_values(std::string_view name, Word ifile, Word& ipt, Word nw, std::span<Word> a) {
    if (IERR() < 0) return;
    // (The short write into a buffered sector, untraced, is short_write_values';
    // a trace leaves every transfer to the general road.)
    if (short_write_values(ifile, ipt, nw, a)) return;
    const Word ipt0 = ipt;
    trace_enter_write(name, ifile, ipt, nw);
    dhs_state().packet.op = 4;
    Fail f;
    if (!writable(ifile, nw, static_cast<Word>(a.size()))) f = write_checks(ifile, nw, static_cast<Word>(a.size()));
    if (f.code != 0) return report_write_error(name, f, ifile, ipt0, nw);
    if (nw == 0) return;
    const Word dprec = dprec_of(ifile);
    if (dprec < 1) return report_write_error(name, {ds::kBadControlWord, "Error in file control information."}, ifile, ipt0, nw);
    if (ipt < 1 || ipt > quot_of(std::numeric_limits<Word>::max(), dprec))
        return report_write_error(name, {ds::kBadArgument, "Error in input argument."}, ifile, ipt0, nw);
    const Word p = (ipt - 1) * dprec + 1;
    const Word n = nw * dprec;
    if (dprec == 1) {
        f = write_words(ifile, p, n, a.subspan(0, static_cast<std::size_t>(n)));
    } else {
        std::vector<Word> tmp(static_cast<std::size_t>(n), 0);
        for (Word i = 0; i < nw; ++i) tmp[static_cast<std::size_t>(i * dprec)] = a[static_cast<std::size_t>(i)];
        f = write_words(ifile, p, n, tmp);
    }
    if (f.code != 0) return report_write_error(name, f, ifile, ipt0, nw);
    ipt = quot_of(p + n - 1, dprec) + 1;
    if (dhs_par().IPSWMD >= 2) dhs_print("     LEAVING " + std::string(name) + " : IPT=" + dhs_i(ipt, 12));
}

// N bytes from FROM to TO, which do not overlap: the values of a record of
// a run (20 to 64 bytes in the usual READ, one length for a whole run) in
// two fixed moves of 16 or 32 bytes that meet or overlap in the middle,
// instead of a call for each record.
void copy_record_bytes(std::byte* to, const std::byte* from, std::size_t n) {
    if (n >= 16 && n <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n > 32 && n <= 64) {
        std::memcpy(to, from, 32);
        std::memcpy(to + n - 32, from + n - 32, 32);
    } else {
        std::memcpy(to, from, n);
    }
}

// Two single values to a word: the NW values at FROM into the record's
// words IN, its first value at value SKIP (0 or 1) of the first word, which
// is word BEFORE of the file. A part-filled word at either end keeps its
// other value when it lies in the written data (below WRITTEN) and is
// cleared (to IZERO) otherwise. COPY moves the bytes (memcpy's contract).
template <class Copy>
void copy_two_to_a_word(std::span<Word> in, Word before, Word skip, Word nw, Word written, Word izero,
                        const void* from, Copy copy) {
    const Word after = before + static_cast<Word>(in.size());
    if (skip != 0 && before + 1 > written) in.front() = izero;
    if (((skip + nw) & 1) != 0 && after > written) in.back() = izero;
    copy(reinterpret_cast<std::byte*>(in.data()) + 4 * skip, static_cast<const std::byte*>(from),
         static_cast<std::size_t>(4 * nw));
}

void plain_copy(std::byte* to, const std::byte* from, std::size_t n) { std::memcpy(to, from, n); }

// The short write of NW <= 64 single values, two to a word, into a sector a
// buffer holds, no trace switched on (a record's values, a table slot of
// 4-byte words): write_singles' own road for it, with the file's entry
// words read once.
// False when it does not apply (nothing changed then but the transfer's
// operation code, which write_singles sets the same).
[[nodiscard]] bool short_write_singles(Word ifile, Word& ipt, Word nw, std::span<const std::byte> a) {
    DhsState& s = dhs_state();
    const Word nspi = s.par.NSPI;
    if (s.par.IPSWMD != 0 || !file_ok(ifile) || nw < 1 || nw > 64 || nw > static_cast<Word>(a.size() / 4) || ipt < 1 ||
        nspi != 2)
        return false;
    const Word k = kFileBlock * ifile;
    const std::span<const Word> e = s.w.words(k + entry::kReadOnly, entry::kWritten - entry::kReadOnly + 1);
    const auto at = [&](Word off) { return e[static_cast<std::size_t>(off - entry::kReadOnly)]; };
    const Word cap = at(entry::kCapacity);
    if (at(entry::kReadOnly) != 0 || cap <= 0 || at(entry::kSectorSize) <= 0) return false;
    const Word before = quot_of(ipt - 1, nspi);
    const Word words = quot_of(ipt + nw - 1 + nspi - 1, nspi) - before;
    if (before + words > cap) return false;
    const Word written = at(entry::kWritten);
    s.packet.op = 4;
    const ResidentWords in = pool_resident(k, before, words);
    if (in.buffer <= 0) return false;
    copy_two_to_a_word(in.words, before, rem_of(ipt - 1, nspi), nw, written, s.par.IZERO, a.data(), plain_copy);
    pool_resident_written(k, in.buffer, before + words);
    ipt += nw;
    return true;
}

void write_singles(std::string_view name, Word ifile, Word& ipt, Word nw, std::span<const std::byte> a) {
    if (IERR() < 0) return;
    if (short_write_singles(ifile, ipt, nw, a)) return;  // (as in write_values)
    const Word ipt0 = ipt;
    const DhsParameters& par = dhs_par();
    if (par.IPSWMD >= 2) {
        dhs_blank();
        std::int32_t first = 0;
        if (nw > 0 && a.size() >= 4) std::memcpy(&first, a.data(), 4);
        dhs_print("     ENTERING " + std::string(name) + " : IFILE=" + dhs_i(ifile, 4) + " IPT=" + dhs_i(ipt, 15) +
                  " NW=" + dhs_i(nw, 10) + dhs_i(first, 15));
    }
    dhs_state().packet.op = 4;
    Fail f;
    if (!writable(ifile, nw, static_cast<Word>(a.size() / 4))) f = write_checks(ifile, nw, static_cast<Word>(a.size() / 4));
    if (f.code == 0 && ipt < 1) f = {ds::kBadArgument, "Error in input argument."};
    if (f.code != 0) return report_write_error(name, f, ifile, ipt0, nw);
    if (nw == 0) return;
    const Word nspi = par.NSPI;
    ShortWords words;
    std::span<Word> tmp;
    Word p = 0;
    if (nspi == 1) {
        p = ipt;
        tmp = words.of(nw, 0);
        for (Word i = 0; i < nw; ++i) std::memcpy(&tmp[static_cast<std::size_t>(i)], a.data() + 4 * i, 4);
    } else {
        p = (ipt - 1) / nspi + 1;
        const Word n = (ipt + nw - 1 + nspi - 1) / nspi - (ipt - 1) / nspi;
        tmp = words.of(n, par.IZERO);
        // A half word at either end keeps its other half: read it first,
        // from whichever file of the chain holds it (a word past the
        // written data keeps the cleared half).
        auto fetch = [&](Word word_addr, Word& into) -> Fail {
            Word one = 0;
            Fail rf = read_words(ifile, word_addr, 1, std::span<Word>(&one, 1));
            if (rf.code == ds::kOutsideWritten) return {};
            if (rf.code == 0) into = one;
            return rf;
        };
        if ((ipt - 1) % nspi != 0) f = fetch(p, tmp.front());
        if (f.code == 0 && (ipt + nw - 1) % nspi != 0 && !(n == 1 && (ipt - 1) % nspi != 0))
            f = fetch(p + n - 1, tmp.back());
        if (f.code != 0) return report_write_error(name, f, ifile, ipt0, nw);
        std::memcpy(reinterpret_cast<std::byte*>(tmp.data()) + 4 * ((ipt - 1) % nspi), a.data(),
                    static_cast<std::size_t>(4 * nw));
    }
    f = write_words(ifile, p, static_cast<Word>(tmp.size()), tmp);
    if (f.code != 0) return report_write_error(name, f, ifile, ipt0, nw);
    ipt += nw;
    if (par.IPSWMD >= 2)
        dhs_print("     LEAVING " + std::string(name) + " : IPT=" + dhs_i(ipt, 15) + " IPV=" + dhs_i(p, 15));
}

}  // namespace

Word singles_in_sector(Word ifile, Word ipt) {
    const DhsState& s = dhs_state();
    if (!file_ok(ifile) || ipt < 1 || s.nwr <= 0 || s.par.IPSWMD != 0) return 0;
    const Word k = kFileBlock * ifile;
    const Word cap = s.w(k + entry::kCapacity);
    if (s.w(k + entry::kSectorSize) <= 0 || cap <= 0) return 0;
    const Word nspi = std::max<Word>(s.par.NSPI, 1);
    const Word word = (ipt - 1) / nspi + 1;
    const Word last = std::min({((word - 1) / s.nwr + 1) * s.nwr, s.w(k + entry::kWritten), cap});
    if (last < word) return 0;
    return (last - word) * nspi + nspi - (ipt - 1) % nspi;
}

void MARD02(Word ifile, Word& ipt, Word nw, std::span<double> a) {
    read_values("MARD02", ifile, ipt, nw, std::span<Word>(reinterpret_cast<Word*>(a.data()), a.size()));
}

void MARD02(Word ifile, Word& ipt, Word nw, std::span<Word> a) { read_values("MARD02", ifile, ipt, nw, a); }

void MARS02(Word ifile, Word& ipt, Word nw, std::span<float> a) {
    read_singles("MARS02", ifile, ipt, nw, std::as_writable_bytes(a));
}

void MARS02(Word ifile, Word& ipt, Word nw, std::span<std::int32_t> a) {
    read_singles("MARS02", ifile, ipt, nw, std::as_writable_bytes(a));
}

namespace {

// Integers kept in 4 bytes read into 8-byte words (out of line, as their
// writing).
[[gnu::noinline]] void read_narrow_integers(Word ifile, Word& ipt, Word nw, std::span<Word> a) {
    if (nw > 1024 || nw > static_cast<Word>(a.size()) || nw < 0) {
        const Word ipt0 = ipt;
        trace_enter_read("MARI02", ifile, ipt, nw);
        return report_read_error("MARI02",
                                 nw > 1024 ? Fail{ds::kCannotNarrow, "Unable to convert integer data."}
                                           : Fail{ds::kBadArgument, "Error in input argument."},
                                 ifile, ipt0, nw);
    }
    std::int32_t list[1024];
    read_singles("MARI02", ifile, ipt, nw, std::as_writable_bytes(std::span<std::int32_t>(list, 1024)));
    if (IERR() < 0) return;
    for (Word i = 0; i < nw; ++i) a[static_cast<std::size_t>(i)] = list[i];
}

}  // namespace

void MARI02(Word ifile, Word& ipt, Word nw, std::span<Word> a) {
    if (IERR() < 0) return;
    if (file_ok(ifile) && iprec_of(ifile) == 1 && dhs_par().NSPI != 1) return read_narrow_integers(ifile, ipt, nw, a);
    read_values("MARI02", ifile, ipt, nw, a);
}

Word MDIP02(Word ifile) {
    if (IERR() < 0) return 0;
    if (ifile < 1 || ifile > dhs_state().nmdf) {
        IERR() = ds::kFailed;
        dhs_error_return("MDIP02", ds::kFailed);
        return 0;
    }
    return iprec_of(ifile);
}

Word MDPR02(Word ifile) {
    if (IERR() < 0) return 0;
    if (ifile < 1 || ifile > dhs_state().nmdf) {
        IERR() = ds::kFailed;
        dhs_error_return("MDPR02", ds::kFailed);
        return 0;
    }
    return dprec_of(ifile);
}

Word NWSI02(Word ifile) {
    if (IERR() < 0) return 0;
    if (ifile < 1 || ifile > dhs_state().nmdf) {
        IERR() = ds::kFailed;
        dhs_error_return("NWSI02", ds::kFailed);
        dhs_print(" IFILE=" + dhs_i(ifile, 5));
        return 0;
    }
    if (entry_word(ifile, entry::kCapacity) == 0) return 0;
    const Word dprec = std::max<Word>(1, dprec_of(ifile));
    const Word v = entry_word(ifile, entry::kSectorSize) / dprec;
    return v == 0 ? 1 : v;
}

void MDCI02(Word ifile, Word& ip, Word nw, Word i) {
    if (IERR() < 0) return;
    if (dhs_par().IPSWMD > 2)
        dhs_print("     ENTERING MDCI02 : IFILE=" + dhs_i(ifile, 6) + " IP=" + dhs_i(ip, 6) + " NW=" + dhs_i(nw, 6) +
                  " I =" + dhs_i(i, 10));
    if (nw < 0 || !file_ok(ifile)) {
        IERR() = ds::kBadArgument;
        dhs_error_return("MDCI02", ds::kBadArgument);
        return;
    }
    // Pieces: up to the next sector boundary, then whole sectors.
    const Word sector = std::max<Word>(1, NWSI02(ifile));
    const Word chunk = std::max<Word>(sector, (4096 / sector) * sector);
    const bool narrow = iprec_of(ifile) == 1 && dhs_par().NSPI != 1;
    std::vector<Word> list(static_cast<std::size_t>(std::min<Word>(std::max<Word>(nw, 1), narrow ? 1024 : chunk)), i);
    Word left = nw;
    Word first = std::min(left, sector - (ip - 1) % sector);
    while (left > 0 && IERR() >= 0) {
        Word piece = std::min<Word>({first > 0 ? first : left, static_cast<Word>(list.size()), left});
        MAWI02(ifile, ip, piece, list);
        left -= piece;
        first = 0;
    }
    if (IERR() < 0) {
        dhs_error_return("MDCI02", IERR());
        return;
    }
    if (dhs_par().IPSWMD > 2) dhs_print("     LEAVING MDCI02 : IP=" + dhs_i(ip, 6));
}

void MAWT02(Word ifile, Word& ipt, Word nw, std::span<const double> a) {
    write_values("MAWT02", ifile, ipt, nw,
                 std::span<Word>(reinterpret_cast<Word*>(const_cast<double*>(a.data())), a.size()));
}

void MAWT02(Word ifile, Word& ipt, Word nw, std::span<const Word> a) {
    write_values("MAWT02", ifile, ipt, nw, std::span<Word>(const_cast<Word*>(a.data()), a.size()));
}

void MAWS02(Word ifile, Word& ipt, Word nw, std::span<const float> a) {
    write_singles("MAWS02", ifile, ipt, nw, std::as_bytes(a));
}

void MAWS02(Word ifile, Word& ipt, Word nw, std::span<const std::int32_t> a) {
    write_singles("MAWS02", ifile, ipt, nw, std::as_bytes(a));
}

namespace {

// The sector write_single_records holds: its data words from word FIRST
// (0-based) to END, and the file's written length.
struct HeldSector {
    std::span<Word> words;
    Word first = 0, end = 0;
    Word* written = nullptr;  // null while none is held
};

// The records from R on that lie whole in the held sector H, copied in as
// short_write_singles copies one (copy_two_to_a_word) and the written length
// raised past each. Only copies happen here, so the error flag does not
// change. The first record not copied, or COUNT; BAD set when its bounds in
// AT do not fit VALUES.
std::size_t copy_into_held(const HeldSector& h, std::span<const float> values, std::span<const std::uint32_t> at,
                           std::span<const Word> ipt, std::size_t r, std::size_t count, bool& bad) {
    Word written = *h.written;
    const Word izero = dhs_state().par.IZERO;
    for (; r < count; ++r) {
        const std::uint32_t from = at[r], to = at[r + 1];
        if (to < from || to > values.size()) {
            bad = true;
            break;
        }
        const Word nw = static_cast<Word>(to - from);
        const Word p = ipt[r];
        if (nw < 1 || p < 1) break;
        // Two values to a word: the record's words [before, after).
        const Word before = (p - 1) >> 1;
        const Word after = (p + nw) >> 1;
        if (before < h.first || after > h.end) break;
        copy_two_to_a_word(h.words.subspan(static_cast<std::size_t>(before - h.first), static_cast<std::size_t>(after - before)),
                           before, (p - 1) & 1, nw, written, izero, values.data() + from, copy_record_bytes);
        written = std::max(written, after);
    }
    *h.written = written;
    return r;
}

}  // namespace

// Each record that does not lie in the sector held goes MAWS02's own way;
// the sector of its last word is then looked up once and held for the
// records after it. Nothing but the copies of copy_into_held touches the
// pool while a sector is held, so its buffer stays the file's and changed
// (MAWS02 made it so).
std::size_t write_single_records(Word ifile, std::span<const float> values, std::span<const std::uint32_t> at,
                                 std::span<const Word> ipt) {
    const std::size_t count = std::min(ipt.size(), at.empty() ? std::size_t{0} : at.size() - 1);
    DhsState& s = dhs_state();
    const Word k = kFileBlock * ifile;
    HeldSector held;
    bool copied = false;
    std::size_t r = 0;
    while (r < count && IERR() >= 0) {
        if (held.written != nullptr) {
            bool bad = false;
            const std::size_t next = copy_into_held(held, values, at, ipt, r, count, bad);
            copied = copied || next > r;
            r = next;
            if (bad || r == count) break;
        }
        if (at[r + 1] < at[r] || at[r + 1] > values.size()) break;
        const std::span<const float> v = values.subspan(at[r], at[r + 1] - at[r]);
        const Word nw = static_cast<Word>(v.size());
        const Word p = ipt[r];
        ++r;
        Word q = p;
        MAWS02(ifile, q, nw, v);
        if (IERR() < 0) {
            --r;
            break;
        }
        held.written = nullptr;
        // (Two values to a word, as a working file keeps them, and no trace.)
        if (s.par.IPSWMD != 0 || s.par.NSPI != 2 || !file_ok(ifile) || s.nwr <= 0 || nw < 1 || p < 1) continue;
        const Word cap = s.w(k + entry::kCapacity);
        if (s.w(k + entry::kReadOnly) != 0 || s.w(k + entry::kSectorSize) <= 0 || cap <= 0) continue;
        const Word last = ((p + nw) >> 1) - 1;  // 0-based word of the record's last value
        const Word sector = last - rem_of(last, s.nwr);
        if (const ResidentWords b = pool_resident(k, sector, s.nwr); b.buffer > 0) {
            held.words = b.words;
            held.first = sector;
            held.end = std::min(sector + s.nwr, cap);
            held.written = &s.w(k + entry::kWritten);
        }
    }
    if (copied) count_file_write(s, k);
    return r;
}

namespace {

// Integers of 8-byte words onto a file that keeps them in 4 bytes: checked,
// then written as single values. Out of line, so that its list takes no
// room in the frame of every short integer write.
[[gnu::noinline]] void write_narrow_integers(Word ifile, Word& ipt, Word nw, std::span<const Word> a) {
    Fail f;
    if (nw < 0 || nw > static_cast<Word>(a.size())) f = {ds::kBadArgument, "Error in input argument."};
    else if (nw > 1024) f = {ds::kCannotNarrow, "Unable to convert integer data."};
    else
        for (Word j = 0; j < nw; ++j) {
            const Word v = a[static_cast<std::size_t>(j)];
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
                f = {ds::kCannotNarrow, "Unable to convert integer data. Value" + dhs_i(v, 20) + " does not fit 4 bytes."};
                break;
            }
        }
    if (f.code != 0) {
        trace_enter_write("MAWI02", ifile, ipt, nw);
        return report_write_error("MAWI02", f, ifile, ipt, nw);
    }
    std::int32_t list[1024];
    for (Word j = 0; j < nw; ++j) list[j] = static_cast<std::int32_t>(a[static_cast<std::size_t>(j)]);
    write_singles("MAWI02", ifile, ipt, nw, std::as_bytes(std::span<const std::int32_t>(list, static_cast<std::size_t>(nw))));
}

}  // namespace

void MAWI02(Word ifile, Word& ipt, Word nw, std::span<const Word> a) {
    if (IERR() < 0) return;
    if (file_ok(ifile) && iprec_of(ifile) == 1 && dhs_par().NSPI != 1) return write_narrow_integers(ifile, ipt, nw, a);
    write_values("MAWI02", ifile, ipt, nw, std::span<Word>(const_cast<Word*>(a.data()), a.size()));
}

}  // namespace brx
