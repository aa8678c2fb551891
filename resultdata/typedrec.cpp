// The typed record routines on both kinds of results file. The sequential
// paths are the reader and writers of seqread.cpp / seqwrite.cpp; here are
// the data base paths and the choice between them.
//
// Data base addresses: a table slot s of header H is the word IPTAB + s of
// the table (in its CD-array while the table is temporary, else on IFTAB); a
// record pointer is the address of the record's word 1 in values of the
// table's precision (single values when the code is below 200). A record of
// type 5 has its link in front of it: the pointer of the next record with the
// same reference values, 0 for the last (MDIP02 single words, or one 8-byte
// word in double precision).
#include "resultdata/internal/typedrec.h"

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "base/message.h"
#include "datastore/datastore.h"
#include "resultdata/batchget.h"
#include "resultdata/batchput.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/growth.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/internal/tablebound.h"
#include "resultdata/internal/writtenlog.h"
#include "resultdata/resfile.h"

namespace brx {

namespace {

using seqif::Member;

// Values move between the caller's array and the file in pieces of this many.
constexpr Word kPiece = 1028;

Word iprsw() { return result_files().IPRSW; }
using rd::name8;
std::string i8(Word v) { return dhs_i(v, 8); }

int cap_of(int nwmax, std::size_t size) {
    return static_cast<int>(std::clamp<long long>(nwmax, 0, static_cast<long long>(size)));
}

// Nearest integer of a value word (0 for a value that is no 32-bit integer).
int nint(double v) {
    // A whole number (reference numbers, lengths: nearly every word asked
    // for) needs no rounding.
    if (std::fabs(v) < 2147483647.5) {
        const int t = static_cast<int>(v);
        if (static_cast<double>(t) == v) return t;
    }
    int n = 0;
    return seqif::word_to_int(v, n) ? n : 0;
}

seqif::GroupType identify(std::string_view name) {
    seqif::GroupType g;
    int ind = 0;
    IDGR73(name, ind, g.nref, g.irec, g.status);
    return g;
}

// Made once: every record read from a sequential file passes them on.
const seqif::ReaderHooks& read_hooks() {
    static const seqif::ReaderHooks hooks = [] {
        seqif::ReaderHooks h;
        h.identify = identify;
        h.define_table = [](std::string_view name, std::span<const int> itab, int ntab, int width) {
            if (ResultFileSlot* out = output_slot()) out->NWIDTH = width;
            const int st = PTAB73(name, itab, ntab);
            return st < 0 ? st : 0;
        };
        return h;
    }();
    return hooks;
}

std::array<float, 4>* text_state() {
    ResultFileSlot* in = input_slot();
    return in ? &in->SAVE4 : nullptr;
}

// ---- Word transfers in the table's precision ---------------------------------

// N values between the caller's type T and the stored type S: straight
// when they agree, else in pieces through a buffer. XFER moves one piece.
template <class S, class T, class Xfer>
[[gnu::noinline]] void read_as(Word n, std::span<T> out, Xfer xfer) {
    if constexpr (std::is_same_v<S, T>) {
        xfer(out.first(static_cast<std::size_t>(n)));
    } else {
        std::array<S, kPiece> buf;  // not cleared: each piece is read into or zeroed
        for (Word j = 0; j < n && dhs_error() >= 0; j += kPiece) {
            const auto b = std::span<S>(buf.data(), static_cast<std::size_t>(std::min(kPiece, n - j)));
            xfer(b);
            if (dhs_error() < 0) std::fill(b.begin(), b.end(), S{});
            for (std::size_t i = 0; i < b.size(); ++i) out[static_cast<std::size_t>(j) + i] = static_cast<T>(b[i]);
        }
    }
}
// Out of line: the conversion buffer then takes no room in the frames of
// the routines that call it for every record.
template <class S, class T, class Xfer>
[[gnu::noinline]] void write_as(Word n, std::span<const T> in, Xfer xfer) {
    if constexpr (std::is_same_v<S, T>) {
        xfer(in.first(static_cast<std::size_t>(n)));
    } else {
        std::array<S, kPiece> buf;  // not cleared: each piece is filled before it is used
        for (Word j = 0; j < n && dhs_error() >= 0; j += kPiece) {
            const std::size_t k = static_cast<std::size_t>(std::min(kPiece, n - j));
            for (std::size_t i = 0; i < k; ++i) buf[i] = static_cast<S>(in[static_cast<std::size_t>(j) + i]);
            xfer(std::span<const S>(buf.data(), k));
        }
    }
}

// N values of the record area at pointer A into OUT, and of IN to it,
// converted between the caller's precision and the table's.
template <class T>
void read_values(const PointerTableHeader& h, Word a, Word n, std::span<T> out) {
    Word ip = a;
    const auto size = [](auto b) { return static_cast<Word>(b.size()); };
    if (h.double_precision())
        read_as<double>(n, out, [&](std::span<double> b) { MARD02(h.IFTAB, ip, size(b), b); });
    else
        read_as<float>(n, out, [&](std::span<float> b) { MARS02(h.IFTAB, ip, size(b), b); });
}
template <class T>
void write_values(const PointerTableHeader& h, Word a, Word n, std::span<const T> in) {
    Word ip = a;
    const auto size = [](auto b) { return static_cast<Word>(b.size()); };
    if (h.double_precision())
        write_as<double>(n, in, [&](std::span<const double> b) { MAWT02(h.IFTAB, ip, size(b), b); });
    else
        write_as<float>(n, in, [&](std::span<const float> b) { MAWS02(h.IFTAB, ip, size(b), b); });
}

// A length word's value as a count (nearest integer, bounded).
Word length_of(double v) { return static_cast<Word>(std::llround(std::clamp(v, -9.0e15, 9.0e15))); }

// The length word of the record at pointer A (nearest integer).
Word length_word(const PointerTableHeader& h, Word a) {
    double v = 0;
    if (h.double_precision()) {
        std::array<double, 1> d{};
        read_values<double>(h, a, 1, d);
        v = d[0];
    } else {
        std::array<float, 1> f{};
        read_values<float>(h, a, 1, f);
        v = f[0];
    }
    return dhs_error() < 0 ? 0 : length_of(v);
}

// The link in front of the record at pointer A, and writing it.
Word read_link(const PointerTableHeader& h, Word a) {
    if (h.double_precision()) {
        std::array<Word, 1> v{};
        Word ip = a - 1;
        MARD02(h.IFTAB, ip, 1, std::span<Word>(v));
        return v[0];
    }
    const Word b = std::clamp<Word>(MDIP02(h.IFTAB), 1, 2);
    std::array<std::int32_t, 2> w{};
    Word ip = a - b;
    MARS02(h.IFTAB, ip, b, std::span<std::int32_t>(w.data(), static_cast<std::size_t>(b)));
    if (b == 1) return w[0];
    Word v = 0;
    std::memcpy(&v, w.data(), sizeof v);
    return v;
}
void write_link(const PointerTableHeader& h, Word a, Word value) {
    if (h.double_precision()) {
        const std::array<Word, 1> v{value};
        Word ip = a - 1;
        MAWT02(h.IFTAB, ip, 1, std::span<const Word>(v));
        return;
    }
    const Word b = std::clamp<Word>(MDIP02(h.IFTAB), 1, 2);
    std::array<std::int32_t, 2> w{};
    if (b == 1)
        w[0] = static_cast<std::int32_t>(value);
    else
        std::memcpy(w.data(), &value, sizeof value);
    Word ip = a - b;
    MAWS02(h.IFTAB, ip, b, std::span<const std::int32_t>(w.data(), static_cast<std::size_t>(b)));
}
// Words of a link in the table's value units.
Word link_words(const PointerTableHeader& h) {
    return h.double_precision() ? 1 : std::clamp<Word>(MDIP02(h.IFTAB), 1, 2);
}

// A new area of N values of the table's precision; 0 on failure.
Word allocate(const PointerTableHeader& h, Word n) {
    const Word a = h.double_precision() ? IAMD03(h.IFTAB, n) : IAMS03(h.IFTAB, n);
    return dhs_error() < 0 ? 0 : a;
}
void release(const PointerTableHeader& h, Word a, Word n) {
    if (h.double_precision())
        REMD03(h.IFTAB, a, n);
    else
        REMS03(h.IFTAB, a, n);
}

// ---- Reading ----------------------------------------------------------------

// The next position of a data group's walk: slot s. 0, 7303 at the end
// (positions reset), 7321 for a temporary table of 2 or 3 references.
[[nodiscard]] int next_position(PointerTableHeader& h, int nref, Word& s) {
    auto end = [&]() {
        h.IDSEQ = h.IDSEQ2 = h.IDSEQ3 = 0;
        return rc::kEndOfDataGroup;
    };
    if (nref <= 1) {
        const Word pos = h.IDSEQ + 1;
        if (pos > h.NWTAB || pos < 1) return end();
        h.IDSEQ = pos;
        s = pos;
        return 0;
    }
    if (h.NWALL <= 0) return rc::kTemporaryTable;
    std::array<Word*, 3> c{&h.IDSEQ, &h.IDSEQ2, &h.IDSEQ3};
    const std::array<Word, 3> d{h.NWALL, h.NWALL2, nref == 3 ? h.NWALL3 : 1};
    if (d[1] < 1 || d[2] < 1) return end();
    // Axes from the fastest to the slowest, by the walk order.
    std::array<int, 3> axes{};
    int na = nref;
    if (nref == 2)
        axes = h.IWOTAB == 2 ? std::array<int, 3>{0, 1, 2} : std::array<int, 3>{1, 0, 2};
    else if (h.IWOTAB == 2)
        axes = {2, 0, 1};
    else if (h.IWOTAB == 3)
        axes = {0, 1, 2};
    else
        axes = {2, 1, 0};
    bool start = false;
    for (int k = 0; k < nref; ++k)
        if (*c[static_cast<std::size_t>(k)] < 1) start = true;
    if (start) {
        for (int k = 0; k < nref; ++k) *c[static_cast<std::size_t>(k)] = 1;
    } else {
        int k = 0;
        for (; k < na; ++k) {
            const auto a = static_cast<std::size_t>(axes[static_cast<std::size_t>(k)]);
            if (*c[a] < d[a]) {
                ++*c[a];
                break;
            }
            *c[a] = 1;
        }
        if (k == na) return end();
    }
    s = (h.IDSEQ - 1) * d[1] * d[2] + (h.IDSEQ2 - 1) * d[2] + (nref == 3 ? h.IDSEQ3 : 1);
    return 0;
}

// The last slot the walk visits in order from slot S on: the rest of the
// table for one reference value; the rest of the row when the last reference
// value turns fastest (S itself otherwise).
Word walk_run_end(const PointerTableHeader& h, int nref, Word s) {
    if (nref <= 1) return h.NWTAB;
    if (nref == 2) return h.IWOTAB == 2 ? s : s + (h.NWALL2 - h.IDSEQ2);
    return h.IWOTAB == 3 ? s : s + (h.NWALL3 - h.IDSEQ3);
}

[[nodiscard]] int report(const Member& m, int code) {
    error_return73(m.name, code);
    return code;
}

void destroyed_message(std::string_view name, Word ptr, Word n, int nref, std::span<const Word> refs) {
    dhs_print("     Record is empty or destroyed. IDGR:" + name8(name));
    dhs_print("     POINTER:" + dhs_i(ptr, 12) + " NWG:" + i8(n));
    std::string l = "     NREF:" + dhs_i(nref, 4) + " IREF:";
    for (Word r : refs) l += i8(r);
    dhs_print(l);
}

// Packed texts of a record read from a file of the other byte order.
template <class T>
void restore_texts(std::string_view name, const PointerTableHeader& h, std::span<T> v, int nw) {
    std::vector<std::int32_t> w(static_cast<std::size_t>(nw));
    for (int j = 0; j < nw; ++j) w[static_cast<std::size_t>(j)] = seqif::word_of(v[static_cast<std::size_t>(j)]);
    // An unsound text header ends the turning there; the record goes out as it was read.
    (void)SWRC00(name8(name), h.IFTAB, w, nw);
    for (int j = 0; j < nw; ++j) v[static_cast<std::size_t>(j)] = seqif::packed_word<T>(w[static_cast<std::size_t>(j)]);
}

template <class T>
[[nodiscard]] int db_next(const Member& m, std::string_view name, int& nw, std::span<T> values, int& nwmax) {
    const int cap = cap_of(nwmax, values.size());
    if (iprsw() >= 4) dhs_print("     " + std::string(m.trace) + ", IDGR: " + name8(name));
    int ind = 0, nref = 0, irec = 0, st = 0;
    IDGR73(name, ind, nref, irec, st);
    if (ind == 0) {
        if (iprsw() > 0) dhs_print("     Pointer table does not exist. IDGR: " + name8(name));
        return rc::kNoPointerTable;
    }
    PointerTableHeader& h = header_at(ind);
    Word ptr = 0;
    if (irec == 5 && h.IPSEQ > 0) {
        ptr = h.IPSEQ;
    } else {
        for (;;) {
            Word s = 0;
            const int w = next_position(h, nref, s);
            if (w == rc::kEndOfDataGroup) {
                if (iprsw() > 0) dhs_print("     End of data group type. " + name8(name));
                return w;
            }
            if (w == rc::kTemporaryTable) {
                if (iprsw() > 0) dhs_print("     Pointer table is temporary and not completed. " + name8(name));
                return w;
            }
            Word v = 0;
            if (read_walk_slot(h, s, walk_run_end(h, nref, s), v) < 0) {
                dhs_print("     Error reading pointer table.");
                return report(m, -rc::kTableRead);
            }
            if (v > 0) {
                ptr = v;
                break;
            }
        }
    }
    int ierr = 0;
    if (irec == 5) {
        h.IPSEQ = std::max<Word>(read_link(h, ptr), 0);
        ierr = h.IPSEQ > 0 ? rc::kMoreSameIdent : rc::kLastSameIdent;
    }
    // A single-precision record is read with its length word in one transfer
    // when it lies in the sector that holds that word (the common case):
    // AHEAD takes the values up to the sector's end, the record's copied out.
    constexpr Word kAhead = 16;
    std::array<float, kAhead> ahead;
    Word got = 0;
    Word n = 0;
    bool ok = dhs_error() >= 0;  // the data store's flag, read again after each transfer
    if (ok) {
        const Word room = h.double_precision() ? 0 : std::min({singles_in_sector(h.IFTAB, ptr), kAhead, Word{cap}});
        if (room >= 2) {
            Word ip = ptr;
            MARS02(h.IFTAB, ip, room, std::span<float>(ahead.data(), static_cast<std::size_t>(room)));
            ok = dhs_error() >= 0;
            if (ok) {
                got = room;
                n = length_of(ahead[0]);
            }
        } else {
            n = length_word(h, ptr);
            ok = dhs_error() >= 0;
        }
    }
    if (ok) {
        if (n <= 0) {
            nw = static_cast<int>(n);
            const std::array<Word, 3> walk{h.IDSEQ, h.IDSEQ2, h.IDSEQ3};
            destroyed_message(name, ptr, n, nref, walk);
            h.IPSEQ = 0;
            return report(m, -rc::kRecordDestroyed);
        }
        if (n > cap) {
            ierr = rc::kLongerThanBuffer;
            n = cap;
        }
        nw = static_cast<int>(n);
        const Word have = std::min(n, got);
        for (Word i = 0; i < have; ++i) values[static_cast<std::size_t>(i)] = static_cast<T>(ahead[static_cast<std::size_t>(i)]);
        if (n > have) {
            read_values<T>(h, ptr + have, n - have, values.subspan(static_cast<std::size_t>(have)));
            ok = dhs_error() >= 0;
        }
    }
    if (!ok) {
        dhs_print("     Error reading addressable results file." + name8(name) + i8(nref) + i8(irec) + i8(ind) + i8(ptr));
        return report(m, -rc::kAddressableRead);
    }
    if (irec == 4) restore_texts<T>(name, h, values, nw);
    if (iprsw() >= 4) {
        std::string l(19, ' ');
        l += name8(name);
        for (int j = 0; j < std::min(nw, 4); ++j) l += dhs_i(nint(values[static_cast<std::size_t>(j)]), 8);
        dhs_print(l);
    }
    return ierr;
}

// The slot of a record addressed by its reference values (GREM73, PREM73):
// 0 found, 7305 outside, 7321 temporary table of 2 or 3 references.
[[nodiscard]] int addressed_slot(PointerTableHeader& h, int nref, std::span<const int> iref, Word& s) {
    auto ref = [&](std::size_t k) { return k < iref.size() ? Word{iref[k]} : Word{0}; };
    const std::array<Word, 3> r{ref(0), ref(1), ref(2)};
    if (nref <= 1) {
        if (r[0] < 1 || r[0] > h.NWTAB) return rc::kOutsideTable;
        h.IDSEQ = r[0];
        s = r[0];
        return 0;
    }
    if (h.NWALL <= 0) return rc::kTemporaryTable;
    if (nref > 3) return rc::kOutsideTable;
    s = table_slot(h, nref, r);
    if (s <= 0) return rc::kOutsideTable;
    h.IDSEQ = r[0];
    h.IDSEQ2 = r[1];
    if (nref == 3) h.IDSEQ3 = r[2];
    return 0;
}

std::string refs_text(std::span<const int> iref, int n) {
    std::string l;
    for (int k = 0; k < n && k < static_cast<int>(iref.size()); ++k) l += i8(iref[static_cast<std::size_t>(k)]);
    return l;
}

template <class T>
[[nodiscard]] int db_more(const Member& m, std::string_view name, int& nw, std::span<const int> iref, int nref, int ip,
            std::span<T> values, int& nwmax, int ierr) {
    const int cap = cap_of(nwmax, values.size());
    if (iprsw() >= 4) dhs_print("     GREM73, IDGR: " + name8(name) + refs_text(iref, nref));
    int ind = 0, nref_t = 0, irec = 0, st = 0;
    IDGR73(name, ind, nref_t, irec, st);
    if (ind == 0) {
        if (iprsw() > 0) dhs_print("     Pointer table does not exist, IDGR: " + name8(name));
        return rc::kNoPointerTable;
    }
    PointerTableHeader& h = header_at(ind);
    Word s = 0;
    const int where = addressed_slot(h, nref, iref, s);
    if (where == rc::kTemporaryTable) {
        if (iprsw() > 0) dhs_print("     Pointer table is temporary and not completed. " + name8(name));
        return where;
    }
    if (where == rc::kOutsideTable) {
        if (iprsw() > 0)
            dhs_print("     Reference outside pointer table. IDGR: " + name8(name) + " NREF:" + dhs_i(nref, 4) +
                      " IREF:" + refs_text(iref, std::max(nref, 1)));
        return where;
    }
    Word ptr = 0;
    if (read_table_slot(h, s, ptr) < 0) {
        dhs_print("     Error reading from pointer table. IDGR: " + name8(name));
        return report(m, -rc::kTableRead);
    }
    if (ptr <= 0) {
        if (iprsw() > 0)
            dhs_print("     Record does not exist. IDGR: " + name8(name) + " NREF:" + dhs_i(nref, 4) +
                      " IREF:" + refs_text(iref, std::max(nref, 1)));
        return rc::kRecordEmpty;
    }
    const Word n = length_word(h, ptr);
    if (dhs_error() < 0) {
        dhs_print("     Error reading from results file. IDGR: " + name8(name) + i8(ip) + i8(nwmax));
        return report(m, -rc::kAddressableRead);
    }
    if (n <= 0) {
        nw = static_cast<int>(n);
        std::array<Word, 3> r{};
        for (std::size_t k = 0; k < 3 && k < iref.size(); ++k) r[k] = iref[k];
        destroyed_message(name, ptr, n, nref, r);
        return report(m, -rc::kRecordDestroyed);
    }
    if (ip < 1 || ip > n) {
        nw = static_cast<int>(n);
        if (iprsw() > 0)
            dhs_print("     Pointer is outside record size. " + name8(name) + i8(iref.empty() ? 0 : iref[0]) + i8(ip));
        return rc::kOutsideRecord;
    }
    Word k = n - ip + 1;
    if (k > cap) {
        ierr = rc::kLongerThanBuffer;
        k = cap;
    }
    nw = static_cast<int>(k);
    read_values<T>(h, ptr + ip - 1, k, values);
    if (dhs_error() < 0) {
        dhs_print("     Error reading from results file. IDGR: " + name8(name) + i8(ip) + i8(nwmax));
        return report(m, -rc::kAddressableRead);
    }
    if (iprsw() >= 4) {
        std::string l(19, ' ');
        l += name8(name);
        for (int j = 0; j < std::min(nw, 4); ++j) l += dhs_i(nint(values[static_cast<std::size_t>(j)]), 8);
        dhs_print(l);
    }
    return ierr;
}

// ---- Writing ----------------------------------------------------------------

// The error report of the put routines: the status and the data store's
// error flag, then the record's identification.
[[nodiscard]] int put_report(std::string_view routine, int code, std::string_view name, int nref, std::span<const Word> refs) {
    // The counts of the puts before are on the file whatever follows.
    (void)rd::put_back_held_counts();  // a failure there is reported there
    dhs_print(" *** ERROR RETURN FROM " + std::string(routine) + ", ERROR FLAG =" + dhs_i(code, 6) + dhs_i(dhs_error(), 6));
    if (iprsw() >= 0) {
        std::string l = "     Pointer table error. IDGR:" + name8(name) + i8(nref);
        for (int k = 0; k < nref && k < static_cast<int>(refs.size()); ++k) l += i8(refs[static_cast<std::size_t>(k)]);
        dhs_print(l);
    }
    return code;
}

// The reference-count argument of PTAB73 for a data group of this type.
int table_code(int nref, int type) {
    if (type == 2 || type == 3 || type == 5) return 10 * type;
    if (type == 4) return nref + 40;
    return nref;
}

// The extent a table is extended to for reference NEED: by half again, so
// that a table filled record by record is laid out anew a few times only
// (the records carried over each time add up to a few times the records),
// and no further than a file being read can fill.
Word grown(Word extent, Word need) {
    Word g = std::min<Word>(std::max(need, extent + extent / 2 + 16), 2'000'000'000);
    if (g > need && g > rd::kTableSlotsAlways) g = std::max(need, std::min(g, rd::reading_table_bound()));
    return g;
}

// The extents a table of two or three reference values is extended to for
// the reference values R: each extent that must grow grows by a factor, as
// grown() does; where the grown table would go beyond what a table may hold
// (or a file being read can fill), the extents asked for alone.
std::array<int, 3> grown_extents(const PointerTableHeader& h, const std::array<Word, 3>& r, bool three) {
    const std::array<Word, 3> have{h.NWALL, h.NWALL2, three ? h.NWALL3 : 1};
    const std::array<Word, 3> need{std::max(r[0], h.NWALL), std::max(r[1], h.NWALL2),
                                   three ? std::max(r[2], h.NWALL3) : 1};
    std::array<Word, 3> want = need;
    double slots = 1.0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (need[k] > have[k]) want[k] = grown(have[k], need[k]);
        slots *= static_cast<double>(want[k]);
    }
    constexpr double kMostSlots = 2147300000.0;  // PTAB73's limit on the product of the extents
    if (slots > kMostSlots ||
        (slots > static_cast<double>(rd::kTableSlotsAlways) && slots > static_cast<double>(rd::reading_table_bound())))
        want = need;
    return {static_cast<int>(want[0]), static_cast<int>(want[1]), three ? static_cast<int>(want[2]) : 0};
}

// The status of a data store failure in allocating or writing.
[[nodiscard]] int store_failure(int otherwise, std::string_view text) {
    if (rd::store_refused_writing()) {
        rd::take_store_failure();
        dhs_print("     Writing is not allowed on this file.");
        return -rc::kWriteNotAllowed;
    }
    dhs_print(std::string(text));
    return otherwise;
}
// The status of a failed write of a held record's words.
[[nodiscard]] int held_write_failure() {
    return store_failure(-rc::kAddressableWrite, "     Error writing to addressable results file.");
}

// Values of 64-bit callers that a single-precision table cannot hold: a
// finite value beyond the single range would turn into an infinity, and a
// non-zero one below it into zero, without notice. Such a record is refused
// before anything of it is stored, as the readers refuse such numbers.
template <class T>
bool beyond_table_precision(const PointerTableHeader& h, std::span<const T> values) {
    if constexpr (std::is_same_v<T, float>) {
        return false;
    } else {
        if (h.double_precision()) return false;
        for (const T v : values) {
            if (!std::isfinite(v)) continue;
            const double a = std::fabs(static_cast<double>(v));
            if (a > static_cast<double>(std::numeric_limits<float>::max())) return true;
            if (a != 0.0 && static_cast<float>(a) == 0.0f) return true;
        }
        return false;
    }
}

// The first word of a record that its table cannot hold as a number: a
// value that is not finite (an infinity or a NaN computed from what a
// command read), or, for a single-precision table, a 64-bit value that
// beyond_table_precision finds. The words of packed text (record type 4,
// after its head words) are bit patterns, not numbers.
struct Unstorable {
    int word = 0;         // 1-based position in the record; 0: every word holds
    bool beyond = false;  // finite, but not within the single-precision range
    double value = 0.0;
};

// VALUES are the record's words from word FIRST on.
template <class T>
Unstorable unstorable_word(const PointerTableHeader& h, int nref, int type, std::span<const T> values, int first) {
    std::size_t n = values.size();
    if (type == 4) {
        // A text record's head: its count, reference and line counts.
        const int head = nref == 0 ? 5 : 4;
        n = first > head ? 0 : std::min<std::size_t>(n, static_cast<std::size_t>(head - first + 1));
    }
    for (std::size_t k = 0; k < n; ++k) {
        const int word = first + static_cast<int>(k);
        if (!std::isfinite(values[k])) return {word, false, static_cast<double>(values[k])};
        if (beyond_table_precision<T>(h, values.subspan(k, 1))) return {word, true, static_cast<double>(values[k])};
    }
    return {};
}

std::string value_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    char b[32];
    std::snprintf(b, sizeof b, "%.9G", v);
    return b;
}

// The refusal of a record NAME (first reference value REF, 0 for none)
// with a word U its table cannot hold, told to the user with the record
// and the word before anything of it is stored. The status: -7355 for a
// value that is not finite, -7315 for one beyond the table's precision.
[[nodiscard]] int unstorable_refusal(std::string_view name, Word ref, const Unstorable& u) {
    const std::string record = std::string(trim_right(name)) + (ref > 0 ? " " + std::to_string(ref) : std::string());
    if (u.beyond) {
        dhs_print("     Value beyond single precision for the table of IDGR:" + name8(name));
        MSGPUT("ERROR: WORD " + std::to_string(u.word) + " OF " + record + " (" + value_text(u.value) +
               ") IS BEYOND THE RANGE OF ITS SINGLE-PRECISION TABLE;");
    } else {
        dhs_print("     Value is not a finite number. IDGR:" + name8(name) + " WORD:" + i8(u.word));
        MSGPUT("ERROR: WORD " + std::to_string(u.word) + " OF " + record + " IS NOT A FINITE NUMBER (" +
               value_text(u.value) + ");");
    }
    MSGPUT("THE RECORD IS NOT STORED.");
    MSGUSE(2);
    return u.beyond ? -rc::kAddressableWrite : -rc::kValueNotFinite;
}

// ---- One record put on the data base ------------------------------------------
//
// db_put: find the data group's table (a temporary one is made for a group
// that has none), find the record's slot from its reference values (the
// table grows and its counts rise as needed), read what the slot holds,
// then write the record: a new area and the slot pointed at it, or for
// record type 5 a new piece at the end of the chain of its identification.

// What the steps of one put share.
template <class T>
struct Put {
    const Member& m;
    std::string_view name;
    int nw;
    std::span<const T> values;
    int& nwmax;
    int cap = 0;  // the values the caller's array holds
    int lim = 0;  // the values that can be read: min(NW, CAP)
    int idx = 0, nref = 0, type = 0;
    PointerTableHeader* h = nullptr;
    std::array<Word, 3> refs{};
    int ierr = 0;  // the status of a put that succeeds: 0, 7304, 7305

    // The failed put's status, reported with the record's identification.
    [[nodiscard]] int fail(int code) const { return put_report(m.name, code, name, nref, refs); }
    // Value word K of the record as an integer (0 beyond the values given).
    int word(int k) const { return k <= lim ? nint(static_cast<double>(values[static_cast<std::size_t>(k - 1)])) : 0; }
};

// The data group's table, made temporary first when the group has none,
// and the record checked against it. 0, or the failed put's status.
template <class T>
[[nodiscard]] int find_table(Put<T>& p) {
    int st = 0;
    IDGW73(p.name, p.idx, p.nref, p.type, st);
    if (st == rc::kUnknownDataGroup || st == rc::kNoPointerTable || p.idx == 0) {
        if (st == rc::kUnknownDataGroup) p.nref = 1, p.type = 0;
        const std::array<int, 3> temp{-1, 0, 0};
        const int pt = PTAB73(p.name, temp, table_code(p.nref, p.type));
        if (pt < 0) return p.fail(pt);
        IDGW73(p.name, p.idx, p.nref, p.type, st);
        if (dhs_error() < 0 || p.idx == 0)
            return p.fail(dhs_error() < 0 ? static_cast<int>(dhs_error()) : -rc::kNoPointerTable);
    }
    // Puts into another table than the last: its counts go onto the file.
    if (const int held = rd::put_back_held_counts(p.idx); held < 0) return p.fail(held);
    p.h = &header_at(p.idx);
    if (p.nref > 3) return p.fail(-rc::kWrongReferenceCount);
    p.lim = std::min(p.nw, p.cap);
    if (p.lim < 1) return p.fail(-rc::kLongerThanBuffer);
    const Unstorable u = unstorable_word<T>(*p.h, p.nref, p.type, p.values.first(static_cast<std::size_t>(p.lim)), 1);
    if (u.word > 0) return p.fail(unstorable_refusal(p.name, p.nref > 0 ? p.word(p.type == 3 && p.nref == 1 ? 3 : 2) : 0, u));
    return 0;
}

// The table extended to the extents ITAB; the put then answers 7305.
// 0, or PTAB73's failure.
template <class T>
[[nodiscard]] int extend_table(Put<T>& p, std::array<int, 3> itab) {
    const int pt = PTAB73(p.name, std::span<const int>(itab.data(), static_cast<std::size_t>(std::max(p.nref, 1))),
                          table_code(p.nref, p.type));
    if (pt < 0) return pt;
    p.ierr = rc::kOutsideTable;
    if (iprsw() >= 1) dhs_print("     Pointer table extended. " + name8(p.name) + i8(p.nref));
    return 0;
}

// The header record after the table's counts rose.
template <class T>
[[nodiscard]] int rewrite_header(const Put<T>& p) {
    return rd::rewrite_header_counts(p.name, p.idx, p.nref);
}

// No reference values: the record takes the next number. FRESH: the slot is
// known to be empty without reading it.
template <class T>
[[nodiscard]] int next_number_slot(Put<T>& p, Word& s, bool& fresh) {
    PointerTableHeader& h = *p.h;
    const Word number = h.NWTAB + 1;
    h.IDSEQ = number;
    if (iprsw() >= 2) dhs_print("     PRES73, IDGR: " + name8(p.name) + i8(number));
    if (h.NWALL == 0) {
        rd::corrupt_header_lines(name8(p.name), h);
        return p.fail(-rc::kTableCorrupt);
    }
    if (h.NWALL < 0) {
        fresh = true;
    } else {
        if (number > h.NWALL)
            if (const int pt = extend_table(p, {static_cast<int>(grown(h.NWALL, number)), 0, 0})) return p.fail(pt);
        h.NWTAB = number;
        if (const int ph = rewrite_header(p); ph < 0) return p.fail(ph);
    }
    s = number;
    h.NWTAB = std::max(h.NWTAB, number);
    return 0;
}

// The record's reference values from its words; a value below 1 is refused,
// and so is one beyond the integers (not called zero or negative).
template <class T>
[[nodiscard]] int reference_values(Put<T>& p) {
    const std::array<int, 3> at = {p.type == 3 && p.nref == 1 ? 3 : 2, p.type == 5 && p.nref == 2 ? 6 : 3, 4};
    for (int k = 0; k < std::min(p.nref, 3); ++k)
        p.refs[static_cast<std::size_t>(k)] = p.word(at[static_cast<std::size_t>(k)]);
    if (iprsw() >= 4) {
        std::string l = "     PRES73, IDGR: " + name8(p.name);
        for (int k = 0; k < p.nref; ++k) l += i8(p.refs[static_cast<std::size_t>(k)]);
        dhs_print(l);
    }
    for (int k = 0; k < p.nref; ++k)
        if (p.refs[static_cast<std::size_t>(k)] < 1) {
            const int w = at[static_cast<std::size_t>(std::min(k, 2))];
            const bool large = w <= p.lim && static_cast<double>(p.values[static_cast<std::size_t>(w - 1)]) >= 1.0;
            dhs_print(std::string(large ? "     Reference is too large. IDGR:"
                                        : "     Reference is zero or negative. IDGR:") +
                      name8(p.name) + "  NREF:" + i8(p.nref) + "  IREF:" + i8(p.refs[0]) + i8(p.refs[1]) +
                      i8(p.refs[2]));
            return p.fail(large ? -rc::kReferenceTooLarge : -rc::kReferenceNotPositive);
        }
    return 0;
}

// Whether a temporary table may be filled with WORDS empty slots more, up
// to the word address END of its work array: the work arrays lie on scratch
// files in TMPDIR, which may not grow beyond the room left on that file
// system nor beyond the file-size limit. A crafted reference value of two
// billion is refused here, with a message that names the data group and
// the size, before a byte of the fill is written.
[[nodiscard]] bool scratch_holds(std::string_view name, Word words, Word end) {
    constexpr std::int64_t kWordBytes = 8;
    const std::int64_t need = static_cast<std::int64_t>(words) * kWordBytes;
    std::int64_t room = std::numeric_limits<std::int64_t>::max();
    const char* tmp = std::getenv("TMPDIR");
    struct statvfs fs {};
    if (::statvfs(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", &fs) == 0)
        room = static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
    rlimit lim{};
    const bool limited = ::getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY;
    if (need <= room && (!limited || static_cast<std::int64_t>(end) * kWordBytes <= static_cast<std::int64_t>(lim.rlim_cur)))
        return true;
    MSGPUT("ERROR: NO ROOM FOR THE POINTER TABLE OF DATA GROUP $$$$$$$$");
    MSGFTX(trim_right(name));
    MSGPUT("IT WOULD NEED $$$$$$$$$$$$$$$$$$$ BYTES OF SCRATCH FILE SPACE.");
    MSGFIN(need);
    MSGUSE(2);
    return false;
}

// One reference value: it is the slot. A temporary table is filled with
// empty slots up to it; a table on the file grows to hold it.
template <class T>
[[nodiscard]] int one_reference_slot(Put<T>& p, Word& s, bool& fresh) {
    PointerTableHeader& h = *p.h;
    const Word r1 = p.refs[0];
    if (h.temporary()) {
        if (r1 > h.NWTAB) {
            if (r1 - 1 > h.NWTAB) {
                if (!rd::table_within_reading_bound(p.name, r1)) return p.fail(-rc::kTableWrite);
                if (!scratch_holds(p.name, r1 - 1 - h.NWTAB, h.IPTAB + r1))
                    return p.fail(-rc::kTableWrite);
                Word ip = h.IPTAB + h.NWTAB + 1;
                CDAC01(h.IATAB, ip, r1 - 1 - h.NWTAB, 0);
            }
            fresh = true;
        }
    } else {
        if (r1 > h.NWALL)
            if (const int pt = extend_table(p, {static_cast<int>(grown(h.NWALL, r1)), 0, 0})) return p.fail(pt);
        if (r1 > h.NWTAB) {
            h.NWTAB = r1;
            if (const int ph = rewrite_header(p); ph < 0) return p.fail(ph);
        }
    }
    h.NWTAB = std::max(h.NWTAB, r1);
    h.IDSEQ = r1;
    s = r1;
    return 0;
}

// Two or three reference values in a temporary table: the records are
// collected in the order written, the highest values kept.
template <class T>
void collected_slot(Put<T>& p, Word& s) {
    PointerTableHeader& h = *p.h;
    h.IDSEQ += 1;
    s = h.IDSEQ;
    h.NWTAB = std::max(h.NWTAB, p.refs[0]);
    h.NWTAB2 = std::max(h.NWTAB2, p.refs[1]);
    if (p.nref == 3) h.NWTAB3 = std::max(h.NWTAB3, p.refs[2]);
}

// Two or three reference values in a table on the file: the table grows to
// hold them, its counts rise, and the slot follows from the values.
template <class T>
[[nodiscard]] int reference_slot(Put<T>& p, Word& s) {
    PointerTableHeader& h = *p.h;
    const std::array<Word, 3>& r = p.refs;
    const bool three = p.nref == 3;
    if (r[0] > h.NWALL || r[1] > h.NWALL2 || (three && r[2] > h.NWALL3)) {
        if (const int pt = extend_table(p, grown_extents(h, r, three))) return p.fail(pt);
    }
    const bool higher = r[0] > h.NWTAB || r[1] > h.NWTAB2 || (three && r[2] > h.NWTAB3);
    h.NWTAB = std::max(h.NWTAB, r[0]);
    h.NWTAB2 = std::max(h.NWTAB2, r[1]);
    if (three) h.NWTAB3 = std::max(h.NWTAB3, r[2]);
    if (higher)
        if (const int ph = rewrite_header(p); ph < 0) return p.fail(ph);
    h.IDSEQ = r[0];
    h.IDSEQ2 = r[1];
    if (three) h.IDSEQ3 = r[2];
    s = table_slot(h, p.nref, r);
    return 0;
}

// The slot of the record, by the kind of its table.
template <class T>
[[nodiscard]] int record_slot(Put<T>& p, Word& s, bool& fresh) {
    if (p.nref == 0) return next_number_slot(p, s, fresh);
    if (const int st = reference_values(p); st < 0) return st;
    if (p.nref == 1) return one_reference_slot(p, s, fresh);
    if (p.h->temporary()) {
        collected_slot(p, s);
        fresh = true;
        return 0;
    }
    return reference_slot(p, s);
}

// Record type 5: a new piece with its link, at the end of the chain of the
// records of its identification (ADDR: the chain's first, 0 for none).
template <class T>
[[nodiscard]] int put_chained(Put<T>& p, Word s, Word addr, int n) {
    PointerTableHeader& h = *p.h;
    const Word lp = link_words(h);
    const Word len = std::max<Word>(p.word(1), n);
    const Word area = allocate(h, len + lp);
    if (area == 0) return p.fail(store_failure(-rc::kRecordAllocation, "     Error in allocation of result file record."));
    const Word piece = area + lp;
    write_values<T>(h, piece, n, p.values);
    if (dhs_error() < 0)
        return p.fail(store_failure(-rc::kAddressableWrite, "     Error writing to addressable results file."));
    write_link(h, piece, 0);
    if (dhs_error() < 0) return p.fail(store_failure(-rc::kTableWrite, "     Error writing to pointer table."));
    if (addr <= 0 || (h.NWALL <= 0 && p.nref != 1)) {
        if (write_table_slot(h, s, piece) < 0)
            return p.fail(store_failure(-rc::kTableWrite, "     Error writing to pointer table."));
        return p.ierr;
    }
    // Follow the chain to its last record; a chain that comes back on itself
    // or runs longer than the file can hold is damaged.
    Word last = addr;
    for (int steps = 0;; ++steps) {
        const Word next = read_link(h, last);
        if (dhs_error() < 0)
            return p.fail(store_failure(-rc::kAddressableRead, "     Error reading from results file."));
        if (next <= 0) break;
        if (next == last || steps > 10'000'000) {
            dhs_print("     Record chain is looped. IDGR:" + name8(p.name));
            return p.fail(-rc::kTableCorrupt);
        }
        last = next;
    }
    write_link(h, last, piece);
    if (dhs_error() < 0) return p.fail(store_failure(-rc::kTableWrite, "     Error writing to pointer table."));
    h.IPSEQ = last;
    return p.ierr;
}

// A new record: its area (out of the chunks of its first reference value for
// a single-precision table of two), its values, then the slot pointed at it.
// ADDR: what the slot held (0 or less).
// N values of the record into its new area at ADDR and ADDR into slot S.
template <class T>
[[nodiscard]] int fill_area(Put<T>& p, Word s, Word addr, int n) {
    PointerTableHeader& h = *p.h;
    write_values<T>(h, addr, n, p.values);
    if (dhs_error() < 0)
        return p.fail(store_failure(-rc::kAddressableWrite, "     Error writing to addressable results file."));
    if (write_table_slot(h, s, addr) < 0) return p.fail(store_failure(-rc::kTableWrite, "     Error writing to pointer table."));
    return p.ierr;
}

template <class T>
[[nodiscard]] int put_new(Put<T>& p, Word s, Word addr, int n) {
    PointerTableHeader& h = *p.h;
    const Word len = std::max<Word>(p.word(1), p.nw);
    if (p.nref == 2 && !h.double_precision()) {
        int cst = 0;
        CHNK73(p.name, static_cast<int>(p.refs[0]), h.IFTAB, addr, len, cst);
        if (cst < 0) return p.fail(cst);
        if (addr <= 0) return p.fail(-rc::kRecordAllocation);
    } else {
        addr = allocate(h, len);
        if (addr == 0) return p.fail(store_failure(-rc::kRecordAllocation, "     Error in allocation of result file record."));
    }
    return fill_area(p, s, addr, n);
}

// The values of a put as the written log hands them on.
template <class T>
void put_values(PutWords& w, std::span<const T> values) {
    if constexpr (std::is_same_v<T, double>)
        w.doubles = values;
    else
        w.singles = values;
}

// A put that succeeded (STATUS not negative) handed to the written log: the
// record's N values under its reference values, or its number S in a group
// of none.
template <class T>
[[nodiscard]] int noted(const Put<T>& p, Word s, int n, int status) {
    if (status < 0 || !rd::log_watches(p.h->IFTAB)) return status;
    const std::array<Word, 3> r = p.nref == 0 ? std::array<Word, 3>{s, 0, 0} : p.refs;
    PutWords w;
    w.name = p.name;
    w.nref = p.nref;
    w.refs = rd::as_refs(r);
    w.record_type = p.type;
    put_values<T>(w, p.values.first(static_cast<std::size_t>(std::max(n, 0))));
    // The record is as long as its word 1 says (what a reader gets).
    w.length = p.word(1) >= 1 ? p.word(1) : p.nw;
    rd::note_put(p.h->IFTAB, entry_of(p.idx), p.h->IRFTAB, w);
    return status;
}

template <class T>
[[nodiscard]] int db_put(const Member& m, std::string_view name, int nw, std::span<const T> values, int& nwmax) {
    Put<T> p{m, name, nw, values, nwmax};
    p.cap = cap_of(nwmax, values.size());
    if (const int st = find_table(p); st < 0) return st;
    Word s = 0;
    bool fresh = false;  // the slot is known to be empty without reading it
    if (const int st = record_slot(p, s, fresh); st < 0) return st;

    PointerTableHeader& h = *p.h;
    Word addr = 0;
    if (h.NWALL < 0) h.IPSEQ = s;
    if (h.NWALL > 0 && h.used_to >= 0 && s > h.used_to) fresh = true;
    if (!fresh && read_table_slot(h, s, addr) < 0) {
        dhs_print("     Error reading from pointer table.");
        return p.fail(-rc::kTableRead);
    }
    const int n = std::min(nw, p.cap);
    if (n < nw) {
        p.ierr = rc::kLongerThanBuffer;
        nwmax = n;
    }
    if (p.type == 5) return noted(p, s, n, put_chained(p, s, addr, n));
    if (addr > 0) {
        if (iprsw() >= 0) {
            dhs_print("     Record is already established. IDGR:" + name8(name) + i8(p.nref) + i8(p.refs[0]) +
                      i8(p.refs[1]) + i8(p.refs[2]));
            dhs_print(std::string(20, ' ') + dhs_i(p.idx, 16) + dhs_i(h.IATAB, 16) + dhs_i(h.IFTAB, 16) + dhs_i(s, 16) +
                      dhs_i(addr, 16));
        }
        return rc::kAlreadyEstablished;
    }
    return noted(p, s, n, put_new(p, s, addr, n));
}

// ---- Further words of a record on the data base ---------------------------------
//
// db_put_more: find the record's slot from the reference values given (the
// table grows first where EXTEND allows), read the record's length; a record
// shorter than the call makes it moves to a new area of the new length; then
// the words go in from position IPREC.

// What the steps of one call share.
template <class T>
struct PutMore {
    const Member& m;
    bool extend;
    std::string_view name;
    int nw;
    std::span<const int> iref;
    int niref;
    int iprec;
    std::span<const T> values;
    int& nwmax;
    int cap = 0;  // the values the caller's array holds
    int idx = 0, nref = 0, type = 0;
    PointerTableHeader* h = nullptr;
    std::array<Word, 3> refs{};
    int ierr = 0;  // the status of a call that succeeds: 0, 7304, 7305

    // The error report of this routine names the status alone.
    [[nodiscard]] int fail(int code) const { return report(m, code); }
    [[nodiscard]] int outside() const {
        if (iprsw() >= 1)
            dhs_print("     Reference outside pointer table. IDGR:" + name8(name) + " NIREF:" + i8(niref) + " IREF:" +
                      refs_text(iref, std::max(niref, 1)));
        return rc::kOutsideTable;
    }
};

// The slot of the record addressed by NIREF reference values R; false when
// they lie outside the table. The walk position follows the record. No
// value at all addresses the walk's current record; a temporary table of
// more values the record put last.
[[nodiscard]] bool put_more_slot(PointerTableHeader& h, int niref, const std::array<Word, 3>& r, Word& s) {
    if (niref > 3) return false;
    if (h.NWALL > 0) {
        if (niref == 0) {
            if (h.NWTAB == 0 || r[0] < 0 || r[0] > h.NWTAB) return false;
            if (r[0] == 0) {
                s = h.IDSEQ;
                return s >= 1 && s <= h.NWALL;
            }
        } else if (niref == 1) {
            if (h.NWTAB == 0 || r[0] < 1 || r[0] > h.NWTAB) return false;
        }
        if (niref == 0 || niref == 1) {
            h.IDSEQ = r[0];
            s = r[0];
            return true;
        }
        const int n = niref == 2 ? 2 : 3;  // any other count is taken as three
        s = table_slot(h, n, r);
        if (s <= 0) return false;
        h.IDSEQ = r[0];
        h.IDSEQ2 = r[1];
        if (n == 3) h.IDSEQ3 = r[2];
        return true;
    }
    if (h.NWALL == -1) {
        if (niref == 1) {
            if (h.NWTAB == 0 || r[0] < 1 || r[0] > h.NWTAB) return false;
            s = r[0];
            h.IDSEQ = r[0];
            return true;
        }
        s = niref < 1 ? h.IDSEQ : h.IPSEQ;
        return s >= 1;
    }
    return false;
}

// The record's slot, the table extended first where EXTEND allows (7305 for
// the call). 0, 7305 outside the table, or the failed call's status.
template <class T>
[[nodiscard]] int find_put_more_slot(PutMore<T>& p, Word& s) {
    PointerTableHeader& h = *p.h;
    if (put_more_slot(h, p.niref, p.refs, s)) return 0;
    if (!p.extend || h.NWALL <= 0 || p.niref < 1 || p.niref > 3) return p.outside();
    // The table laid out anew may take areas a held record's moves wrote.
    if (!write_held_record()) return p.fail(held_write_failure());
    std::array<int, 3> want{static_cast<int>(std::max(p.refs[0], p.niref == 1 ? h.NWTAB : h.NWALL)),
                            static_cast<int>(std::max(p.refs[1], h.NWALL2)), static_cast<int>(std::max(p.refs[2], h.NWALL3))};
    const int pt = PTAB73(p.name, std::span<const int>(want.data(), static_cast<std::size_t>(p.niref)),
                          table_code(p.nref, p.type));
    if (pt < 0) return p.fail(pt);
    if (p.niref == 1 && p.refs[0] > h.NWTAB) {
        h.NWTAB = p.refs[0];
        if (const int ph = PHED73(p.name, p.idx, p.nref); ph < 0) return p.fail(ph);
    }
    p.ierr = rc::kOutsideTable;
    if (iprsw() >= 1) dhs_print("     Pointer table extended. " + name8(p.name) + i8(p.nref));
    if (!put_more_slot(h, p.niref, p.refs, s)) return p.outside();
    return 0;
}

// Words 2..NWR of the record at FROM copied to the record at TO, values of
// type S (the table's precision). False when a read failed (the data
// store's flag tells); a failed write leaves the flag set.
constexpr Word kCopyPiece = 16384;
template <class S>
[[nodiscard]] bool copy_words(const PointerTableHeader& h, Word from, Word to, Word nwr) {
    std::vector<S> buf(static_cast<std::size_t>(std::clamp<Word>(nwr - 1, 0, kCopyPiece)));
    for (Word j = 2; j <= nwr && dhs_error() >= 0; j += kCopyPiece) {
        const Word k = std::min<Word>(kCopyPiece, nwr - j + 1);
        const auto piece = std::span<S>(buf.data(), static_cast<std::size_t>(k));
        read_values<S>(h, from + j - 1, k, piece);
        if (dhs_error() < 0) return false;
        write_values<S>(h, to + j - 1, k, std::span<const S>(piece));
    }
    return true;
}

// The record at ADDR (NWR words) moved to a new area of NW words in slot S:
// the new area is filled and the table pointed at it before the old one is
// given back, so a failure on the way leaves the old record whole. ADDR and
// NWR then name the new record. 0, or the failed call's status.
template <class T>
[[nodiscard]] int grow_record(const PutMore<T>& p, Word s, Word nw, Word& addr, Word& nwr) {
    const PointerTableHeader& h = *p.h;
    const Word fresh = allocate(h, nw);
    if (fresh == 0) return p.fail(store_failure(-rc::kRecordAllocation, "     Error in allocation of result file record."));
    const std::array<double, 1> len{static_cast<double>(nw)};
    write_values<double>(h, fresh, 1, len);
    // The words after the length word move as they are, in the table's own
    // precision (a packed word that reads as a signalling NaN keeps its bits),
    // in pieces of a few sectors.
    const bool copied = h.double_precision() ? copy_words<double>(h, addr, fresh, nwr) : copy_words<float>(h, addr, fresh, nwr);
    if (!copied) {
        release(h, fresh, nw);
        return p.fail(store_failure(-rc::kAddressableRead, "     Error reading from results file."));
    }
    if (dhs_error() < 0) {
        const int code = store_failure(-rc::kAddressableWrite, "     Error writing to addressable results file.");
        release(h, fresh, nw);
        return p.fail(code);
    }
    if (write_table_slot(h, s, fresh) < 0) {
        const int code = store_failure(-rc::kTableWrite, "     Error writing to pointer table.");
        release(h, fresh, nw);
        return p.fail(code);
    }
    // The record is whole in its new area; an old area that cannot be given
    // back only stays unused.
    release(h, addr, nwr);
    rd::take_store_failure();
    addr = fresh;
    nwr = nw;
    return 0;
}

// Words 2..NWR of the record at FROM held in WORDS after an empty word 1,
// read in the pieces copy_words reads; false when a read failed, WORDS then
// holding the words of the pieces read before.
template <class S>
[[nodiscard]] bool load_words(const PointerTableHeader& h, Word from, Word nwr, HeldWords<S>& words) {
    words.clear();
    words.push_back(S{});
    std::vector<S> buf(static_cast<std::size_t>(std::clamp<Word>(nwr - 1, 0, kCopyPiece)));
    for (Word j = 2; j <= nwr; j += kCopyPiece) {
        const Word k = std::min<Word>(kCopyPiece, nwr - j + 1);
        const auto piece = std::span<S>(buf.data(), static_cast<std::size_t>(k));
        read_values<S>(h, from + j - 1, k, piece);
        if (dhs_error() < 0) return false;
        for (const S v : piece) words.push_back(v);
    }
    return true;
}

// VALUES as the table stores them, after the held words.
template <class S, class T>
void hold_values(HeldWords<S>& words, std::span<const T> values) {
    for (const T v : values) words.push_back(static_cast<S>(v));
}

// The next piece of a record that grows (resultdata/internal/growth.h): the
// record at ADDR (NWR words) moved to a new area of NW words in slot S as
// grow_record moves it, and the first NW - NWR values put after its words;
// the words held instead of written. The status of the call.
template <class T>
[[nodiscard]] int grow_held(const PutMore<T>& p, Word s, Word nw, Word addr, Word nwr) {
    const PointerTableHeader& h = *p.h;
    HeldRecord& g = result_data().held;
    const Word fresh = allocate(h, nw);
    if (fresh == 0)
        return p.fail(store_failure(-rc::kRecordAllocation, "     Error in allocation of result file record."));
    if (!g.active) {
        // The record's words, read as the first move reads them.
        const bool read =
            h.double_precision() ? load_words(h, addr, nwr, g.doubles) : load_words(h, addr, nwr, g.singles);
        g.active = true;
        g.idx = p.idx;
        g.file = h.IFTAB;
        g.dp = h.double_precision();
        g.slot = s;
        g.areas.clear();
        if (!read) {
            // The move wrote its length word and the pieces it read.
            g.areas.push_back({fresh, nw, static_cast<Word>(g.dp ? g.doubles.size() : g.singles.size())});
            (void)write_held_record();
            release(h, fresh, nw);
            return p.fail(store_failure(-rc::kAddressableRead, "     Error reading from results file."));
        }
    }
    if (write_table_slot(h, s, fresh) < 0) {
        g.areas.push_back({fresh, nw, nwr});
        (void)write_held_record();
        const int code = store_failure(-rc::kTableWrite, "     Error writing to pointer table.");
        release(h, fresh, nw);
        return p.fail(code);
    }
    release(h, addr, nwr);
    rd::take_store_failure();
    const std::span<const T> piece = p.values.first(static_cast<std::size_t>(nw - nwr));
    if (g.dp)
        hold_values(g.doubles, piece);
    else
        hold_values(g.singles, piece);
    g.areas.push_back({fresh, nw, nw});
    g.generation = dhs_write_generation();
    return p.ierr;
}

// The reference values of the record of slot S that a PREM73 addresses:
// the walk position the slot was found at (a table in a work array of more
// than one value keeps no such position: false).
template <class T>
[[nodiscard]] bool put_more_refs(const PutMore<T>& p, Word s, std::array<Word, 3>& refs) {
    const PointerTableHeader& h = *p.h;
    if (p.nref >= 2 && h.NWALL <= 0) return false;
    refs = p.nref <= 1 ? std::array<Word, 3>{s, 0, 0} : std::array<Word, 3>{h.IDSEQ, h.IDSEQ2, p.nref == 3 ? h.IDSEQ3 : 0};
    return true;
}

// The first words of the record at ADDR (NWR words) that the written log
// asks for before values are put into it at IPREC: none when it does not
// watch the file or the values follow on after the record's end.
template <class T>
[[nodiscard]] std::vector<float> words_before_put(const PutMore<T>& p, Word s, Word addr, Word nwr, int iprec) {
    const PointerTableHeader& h = *p.h;
    std::vector<float> before;
    std::array<Word, 3> refs{};
    if (!rd::log_watches(h.IFTAB) || iprec > nwr || !put_more_refs(p, s, refs)) return before;
    const Word want = std::min<Word>(rd::words_wanted(h.IFTAB, entry_of(p.idx), h.IRFTAB, p.name, p.nref, refs, iprec), nwr);
    if (want <= 0) return before;
    before.assign(static_cast<std::size_t>(want), 0.0f);
    read_values<float>(h, addr, want, std::span<float>(before));
    if (dhs_error() < 0) before.clear();  // the put that follows meets the failure itself
    return before;
}

// Values put into the record of slot S (STATUS not negative) handed to the
// written log: the N values at POSITION, the record LENGTH words long after
// the put, BEFORE its first words before it.
template <class T>
[[nodiscard]] int noted_more(const PutMore<T>& p, Word s, int position, std::span<const T> values, Word length,
                             std::span<const float> before, int status) {
    const PointerTableHeader& h = *p.h;
    std::array<Word, 3> refs{};
    if (status < 0 || !rd::log_watches(h.IFTAB) || !put_more_refs(p, s, refs)) return status;
    PutWords w;
    w.name = p.name;
    w.nref = p.nref;
    w.refs = rd::as_refs(refs);
    w.record_type = p.type;
    w.position = position;
    put_values<T>(w, values);
    w.length = length;
    w.fresh = false;
    w.before = before;
    rd::note_put(h.IFTAB, entry_of(p.idx), h.IRFTAB, w);
    return status;
}

template <class T>
[[nodiscard]] int db_put_more(const Member& m, bool extend, std::string_view name, int nw, std::span<const int> iref,
                              int niref, int iprec, std::span<const T> values, int& nwmax) {
    PutMore<T> p{m, extend, name, nw, iref, niref, iprec, values, nwmax};
    p.cap = cap_of(nwmax, values.size());
    int st = 0;
    IDGW73(name, p.idx, p.nref, p.type, st);
    for (std::size_t k = 0; k < 3 && k < iref.size(); ++k) p.refs[k] = iref[k];
    if (p.idx == 0) {
        dhs_print("     Pointer table does not exist, IDGR:" + name8(name));
        return rc::kNoPointerTable;
    }
    p.h = &header_at(p.idx);
    PointerTableHeader& h = *p.h;
    {
        // The values given are words IPREC on, up to word NW (NW words of a
        // piece handed on, when NW is below IPREC).
        const int given = iprec > 1 && nw < iprec ? nw : nw - std::max(iprec, 1) + 1;
        const auto n = static_cast<std::size_t>(std::clamp(given, 0, p.cap));
        const Unstorable u = unstorable_word<T>(h, p.nref, p.type, values.first(n), std::max(iprec, 1));
        if (u.word > 0) return p.fail(unstorable_refusal(name, p.refs[0], u));
    }
    if (extend) {
        for (int k = 0; k < std::min(niref, 3); ++k)
            if (p.refs[static_cast<std::size_t>(k)] < 1) {
                dhs_print("     Reference is zero or negative. IDGR:" + name8(name) + "  NREF:" + i8(niref) + "  IREF:" +
                          refs_text(iref, niref));
                return p.fail(-rc::kReferenceNotPositive);
            }
    }
    Word s = 0;
    if (const int found = find_put_more_slot(p, s); found != 0) return found;
    Word addr = 0;
    if (read_table_slot(h, s, addr) < 0) {
        dhs_print("     Error reading from pointer table.");
        return p.fail(-rc::kTableRead);
    }
    if (addr <= 0) {
        if (iprsw() >= 1)
            dhs_print("     Record does not exist. IDGR:" + name8(name) + " NIREF:" + i8(niref) + " IREF:" +
                      refs_text(iref, std::max(niref, 1)));
        return rc::kRecordEmpty;
    }
    Word nwr = 0;
    bool wrote = true;
    if (!held_length(p.idx, h.IFTAB, s, addr, nwr, wrote)) {
        if (!wrote) return p.fail(held_write_failure());
        nwr = length_word(h, addr);
    }
    if (dhs_error() < 0) {
        dhs_print("     Error reading from results file.");
        return p.fail(-rc::kAddressableRead);
    }
    // NW is the record's length after the call; an NW below IPREC, which
    // could write nothing, is the word count of a piece handed on from a
    // continued reading: when the piece goes on from within the record or
    // right after its end, the record then reaches to its last word.
    const bool piece = iprec > 1 && iprec <= nwr + 1 && nw >= 1 && nw < iprec;
    const Word piece_words = piece ? nw : 0;
    if (piece) nw = iprec - 1 + nw;
    // The next piece of a record that grows is held; anything else finds
    // the file as writing every move out would have left it.
    const bool hold = holding_allowed() && nwr < nw && iprec == nwr + 1 && nw - nwr <= p.cap && nw <= kMaxHeldWords;
    if (!hold && !write_held_record()) return p.fail(held_write_failure());
    // Words of the record the log asks for before they are written over.
    const std::vector<float> before = hold ? std::vector<float>() : words_before_put(p, s, addr, nwr, iprec);
    if (nwr < nw) {
        if (p.type == 5) {
            dhs_print("     Data group type 5. IDGR: " + name8(name) + " cannot be extended by PREM73");
            dhs_print(std::string(24, ' ') + "NWR: " + i8(nwr) + " NWG: " + i8(nw));
            return p.fail(-rc::kType5NotExtended);
        }
        if (hold)
            return noted_more(p, s, static_cast<int>(nwr + 1), values.first(static_cast<std::size_t>(nw - nwr)), nw, {},
                              grow_held(p, s, nw, addr, nwr));
        if (const int g = grow_record(p, s, nw, addr, nwr); g < 0) return g;
    }
    if (iprec < 1 || iprec > nwr) {
        if (iprsw() >= 1) {
            dhs_print("     Pointer is outside record size. IDGR:" + name8(name) + " NIREF:" + i8(niref) + " IREF:" +
                      refs_text(iref, std::max(niref, 1)));
            dhs_print(std::string(36, ' ') + " IPREC:" + i8(iprec) + " NREC:" + i8(nwmax) + " NWR: " + i8(nwr));
        }
        return rc::kOutsideRecord;
    }
    Word n = nwr - iprec + 1;
    if (piece) n = std::min(n, piece_words);
    if (n > p.cap) {
        p.ierr = rc::kLongerThanBuffer;
        n = p.cap;
        nwmax = static_cast<int>(n);
    }
    write_values<T>(h, addr + iprec - 1, n, values);
    if (dhs_error() < 0)
        return p.fail(store_failure(-rc::kAddressableWrite, "     Error writing to addressable results file."));
    return noted_more(p, s, iprec, values.first(static_cast<std::size_t>(n)), nwr, before, p.ierr);
}

}  // namespace

// ---- A record that grows piece after piece ---------------------------------------

RecordGrowth::RecordGrowth() { ++result_data().held.scopes; }

RecordGrowth::~RecordGrowth() { (void)finish(); }

int RecordGrowth::finish() {
    if (!open_) return 0;
    open_ = false;
    HeldRecord& g = result_data().held;
    g.scopes = std::max(g.scopes - 1, 0);
    return write_held_record() ? 0 : held_write_failure();
}

// ---- The family bodies --------------------------------------------------------

template <class T>
int next_record(const Member& m, FixedText& idgr, int& nw, std::span<T> values, int& nwmax) {
    nw = 0;
    ResultFileSlot* in = input_slot();
    if (in && in->is_kulmex() && !write_held_record()) return report(m, held_write_failure());
    if (in && in->is_kulmex()) return db_next<T>(m, idgr.view(), nw, values, nwmax);
    if (in && in->is_sequential()) {
        return seqif::read_next_as<T>(m, static_cast<int>(result_files().ICURIN), *in, static_cast<int>(iprsw()),
                                      read_hooks(), idgr, nw, values, nwmax);
    }
    dhs_print("     Impossible file type for operation. " + (in ? in->CFKIND.str() : std::string()));
    return report(m, -rc::kImpossibleFileType);
}

template <class T>
int more_record(const Member& m, std::string_view idgr, int& nw, std::span<const int> iref, int nref, int ip,
                std::span<T> values, int& nwmax) {
    int ind = 0;
    seqif::GroupType g;
    IDGR73(idgr, ind, g.nref, g.irec, g.status);
    ResultFileSlot* in = input_slot();
    if (in && in->is_kulmex() && !write_held_record()) return report(m, held_write_failure());
    if (in && in->is_kulmex()) return db_more<T>(m, idgr, nw, iref, nref, ip, values, nwmax, g.status);
    if (in && in->is_sequential())
        return seqif::read_more_as<T>(m, static_cast<int>(result_files().ICURIN), *in, static_cast<int>(iprsw()), g,
                                      idgr, ip, nw, values, nwmax);
    dhs_print("     Impossible file type for operation. " + (in ? in->CFKIND.str() : std::string()));
    return report(m, -rc::kImpossibleFileType);
}

template <class T>
int put_record(const Member& m, std::string_view idgr, int nw, std::span<const T> values, int& nwmax) {
    ResultFileSlot* out = output_slot();
    if (out && out->is_kulmex() && !write_held_record()) return report(m, held_write_failure());
    if (out && out->is_kulmex()) return db_put<T>(m, idgr, nw, values, nwmax);
    if (out && out->is_sequential())
        return seqif::write_record_as<T>(m, *out, text_state(), static_cast<int>(iprsw()), identify, idgr, nw, values,
                                         nwmax);
    dhs_print("     Impossible file type.");
    std::array<Word, 3> none{};
    return put_report(m.name, -rc::kImpossibleFileType, idgr, 0, none);
}

template <class T>
int put_more(const Member& m, bool extend, std::string_view idgr, int nw, std::span<const int> iref, int niref,
             int iprec, std::span<const T> values, int& nwmax) {
    ResultFileSlot* out = output_slot();
    if (out && out->is_kulmex()) return db_put_more<T>(m, extend, idgr, nw, iref, niref, iprec, values, nwmax);
    if (out && out->is_sequential()) {
        if constexpr (std::is_same_v<T, double>) {
            if (identify(idgr).irec == 4) {
                dhs_print("     Impossible data group type. IDGR: " + name8(idgr));
                return report(m, -rc::kUnsupportedType);
            }
        }
        return seqif::write_more_as<T>(m, *out, text_state(), static_cast<int>(iprsw()), identify, idgr,
                                       nw, values, nwmax);
    }
    dhs_print("     Impossible file type for operation. " + (out ? out->CFKIND.str() : std::string()));
    return report(m, -rc::kImpossibleFileType);
}

template int next_record<float>(const Member&, FixedText&, int&, std::span<float>, int&);
template int next_record<double>(const Member&, FixedText&, int&, std::span<double>, int&);
template int more_record<float>(const Member&, std::string_view, int&, std::span<const int>, int, int,
                                std::span<float>, int&);
template int more_record<double>(const Member&, std::string_view, int&, std::span<const int>, int, int,
                                 std::span<double>, int&);
template int put_record<float>(const Member&, std::string_view, int, std::span<const float>, int&);
template int put_record<double>(const Member&, std::string_view, int, std::span<const double>, int&);
template int put_more<float>(const Member&, bool, std::string_view, int, std::span<const int>, int, int,
                             std::span<const float>, int&);
template int put_more<double>(const Member&, bool, std::string_view, int, std::span<const int>, int, int,
                              std::span<const double>, int&);

// ---- Runs of records put at once ----------------------------------------------------
//
// The steps of db_put for the plain record (see batchput.h), with the data
// group found and its table checked once for the run: each record that
// passes the checks below would pass every check of db_put, so it is put as
// db_put puts it. They are put in pieces of records: the areas of a piece
// taken at once (SingleAreaRun::take_all, the account written once), the
// values written one after another into the sectors they share
// (write_single_records), then their slots in one transfer and the table's
// counts. The file's words after a piece are those the single puts leave;
// only the turns in which buffers are used differ. A record whose area the
// quick road cannot take is put alone with the run's SingleAreaRun::take,
// which gives it to IAMS03 (its messages, its statuses).

namespace {

// Records planned at once: their areas, values and slots.
constexpr std::size_t kRunPiece = 256;

// put_new of a record of one reference value in a single-precision table,
// its area taken by AREAS (a run of single areas on the table's file).
[[nodiscard]] int put_in_run(Put<float>& p, Word s, SingleAreaRun& areas) {
    const Word len = std::max<Word>(p.word(1), p.nw);
    Word addr = areas.take(len);
    if (dhs_error() < 0) addr = 0;
    if (addr == 0) return p.fail(store_failure(-rc::kRecordAllocation, "     Error in allocation of result file record."));
    return fill_area(p, s, addr, p.nw);
}

// What a run's records share, and the records of the piece being put.
struct RunPlan {
    std::string_view idgr;
    std::span<const float> words;
    std::span<const std::uint32_t> at;
    int maxnw = 0;
    int idx = 0;
    int type = 0;
    PointerTableHeader* h = nullptr;
    bool temporary = false;
    std::array<Word, kRunPiece> slot{};  // the records' reference values
    std::array<Word, kRunPiece> len{};   // the values their areas take
    std::array<Word, kRunPiece> addr{};  // their areas

    std::span<const float> record(std::size_t k) const { return words.subspan(at[k], at[k + 1] - at[k]); }
    // Record K as db_put sees it (NWMAX its room, given by the caller).
    Put<float> put(std::size_t k, int& nwmax) const {
        const std::span<const float> rec = record(k);
        const int nw = static_cast<int>(rec.size());
        Put<float> p{seqif::kPres73R, idgr, nw, rec, nwmax};
        p.cap = nw;
        p.lim = nw;
        p.idx = idx;
        p.nref = 1;
        p.type = type;
        p.h = h;
        p.refs[0] = p.word(type == 3 ? 3 : 2);
        return p;
    }
};

// The records from K on (at most MOST, up to kRunPiece) that pass the run's
// checks with the table's counts as the puts before them leave them: their
// slots and the lengths of their areas into PLAN; the number of them.
std::size_t plan_piece(RunPlan& plan, std::size_t k, std::size_t count, std::size_t most) {
    const PointerTableHeader& h = *plan.h;
    Word nwtab = h.NWTAB, used = h.used_to;
    const bool counts_held = plan.temporary || rd::header_counts_held(plan.idx);
    // The words Put::word reads, taken straight from the record: word 1
    // (the length asked for) and the reference word (3 for type 3, else 2).
    const std::size_t ref_at = plan.type == 3 ? 2 : 1;
    const std::size_t last = std::min(count, k + std::min(most, kRunPiece));
    const std::size_t size = plan.words.size();
    std::size_t m = 0;
    for (; k + m < last; ++m) {
        const std::size_t j = k + m;
        const std::uint32_t from = plan.at[j], to = plan.at[j + 1];
        if (to < from || to > size) break;
        const std::size_t nw = to - from;
        if (nw < 1 || static_cast<long long>(nw) > plan.maxnw) break;
        const float* const rec = plan.words.data() + from;
        // A record with a word that is no number goes alone: its put refuses it.
        const std::size_t numbers = plan.type == 4 ? std::min<std::size_t>(nw, 4) : nw;  // text after its head
        if (!std::all_of(rec, rec + numbers, [](float v) { return std::isfinite(v); })) break;
        const Word r1 = ref_at < nw ? nint(static_cast<double>(rec[ref_at])) : 0;
        if (plan.temporary) {
            // A temporary table (a work array, no header on the file): the
            // slot right after the last one filled, empty with no gap to fill.
            if (r1 < 1 || r1 != nwtab + 1) break;
        } else {
            // Within the table, in a slot known empty, counts that need no write.
            if (r1 < 1 || r1 > h.NWALL || used < 0 || r1 <= used) break;
            if (r1 > nwtab && !counts_held) break;
            if (h.IATAB <= 0) used = r1;
        }
        nwtab = std::max(nwtab, r1);
        plan.slot[m] = r1;
        plan.len[m] = std::max<Word>(nint(static_cast<double>(rec[0])), static_cast<Word>(nw));
    }
    return m;
}

// The table's counts and walk position after the puts of the first N
// records of the piece (N >= 1), as one_reference_slot leaves them. 0, or
// the status of a failed write of the counts.
[[nodiscard]] int count_piece(const RunPlan& plan, std::size_t n) {
    PointerTableHeader& h = *plan.h;
    // A temporary table's slots rise one by one (plan_piece): the last is the highest.
    const Word highest = plan.temporary ? plan.slot[n - 1]
                                        : *std::max_element(plan.slot.begin(), plan.slot.begin() + static_cast<std::ptrdiff_t>(n));
    const bool rose = highest > h.NWTAB;
    h.NWTAB = std::max(h.NWTAB, highest);
    h.IDSEQ = plan.slot[n - 1];
    if (plan.temporary) {
        h.IPSEQ = plan.slot[n - 1];
        return 0;
    }
    // Held counts: the header as it stands is held (its table counts are
    // what is written back), as each single put holds it.
    return rose ? rd::rewrite_header_counts(plan.idgr, plan.idx, 1) : 0;
}

// The slots of the first N records of the piece, written in runs of
// consecutive slots. 0, or the data store's error flag.
[[nodiscard]] Word write_piece_slots(const RunPlan& plan, std::size_t n) {
    for (std::size_t j = 0; j < n;) {
        // (A temporary table's slots are consecutive: one run.)
        std::size_t e = plan.temporary ? n : j + 1;
        while (e < n && plan.slot[e] == plan.slot[e - 1] + 1) ++e;
        const auto values = std::span<const Word>(plan.addr).subspan(j, e - j);
        if (const Word w = write_table_slots(*plan.h, plan.slot[j], values); w < 0) return w;
        j = e;
    }
    return 0;
}

// The piece of M planned records from K on put. The records put (from the
// first on) and the status of a failure (< 0), or 0 and the records left
// to the caller's single road (0 put: the next record is to go alone).
PutRunOutcome put_piece(RunPlan& plan, std::size_t k, std::size_t m, SingleAreaRun& areas) {
    const std::size_t n = areas.take_all(std::span<const Word>(plan.len).first(m), plan.addr);
    if (n == 0) {
        if (dhs_error() >= 0) return {};
        // The account could not be written: the first record fails as
        // put_in_run fails it.
        int nwmax = plan.maxnw;
        Put<float> p = plan.put(k, nwmax);
        (void)count_piece(plan, 1);
        return {0, p.fail(store_failure(-rc::kRecordAllocation, "     Error in allocation of result file record."))};
    }
    const std::span<const Word> addr = std::span<const Word>(plan.addr).first(n);
    const std::size_t w = write_single_records(plan.h->IFTAB, plan.words, plan.at.subspan(k, n + 1), addr);
    // A record whose values failed: the records before it are put whole
    // first (their slots and counts, as their single puts left them before
    // its put began), then it fails with the data store's flag it left.
    const Word failed = w < n && dhs_error() < 0 ? take_dhs_error() : 0;
    if (w > 0) {
        if (const int c = count_piece(plan, w); c < 0) {
            int nwmax = plan.maxnw;
            return {0, plan.put(k, nwmax).fail(c)};
        }
        if (write_piece_slots(plan, w) < 0) {
            int nwmax = plan.maxnw;
            return {0, plan.put(k, nwmax).fail(store_failure(-rc::kTableWrite, "     Error writing to pointer table."))};
        }
    }
    if (w < n) {
        // Record K + W could not be written: it fails as fill_area fails it,
        // and the areas of the records after it are not taken.
        if (failed < 0) restore_dhs_error(failed);
        areas.keep_first(std::span<const Word>(plan.len).first(w + 1));
        int nwmax = plan.maxnw;
        Put<float> p = plan.put(k + w, nwmax);
        (void)count_piece(plan, w + 1);
        return {static_cast<int>(w),
                p.fail(store_failure(-rc::kAddressableWrite, "     Error writing to addressable results file."))};
    }
    return {static_cast<int>(n), 0};
}

}  // namespace

namespace {
// The records a run put (OUT.put of them, from the first) handed to the
// written log with their words.
PutRunOutcome note_run(std::string_view idgr, std::span<const float> words, std::span<const std::uint32_t> at, int idx,
                       const PointerTableHeader& h, PutRunOutcome out) {
    if (out.put < 1 || !rd::log_watches(h.IFTAB)) return out;
    // The reference value is word 2, word 3 for record type 3 (as put).
    rd::note_run(h.IFTAB, entry_of(idx), h.IRFTAB, idgr, h.record_type(), words,
                 at.first(static_cast<std::size_t>(out.put) + 1), h.record_type() == 3 ? 3 : 2);
    return out;
}
}  // namespace

PutRunOutcome put_record_run(std::string_view idgr, std::span<const float> words, std::span<const std::uint32_t> at,
                             int maxnw) {
    PutRunOutcome out;
    if (at.size() < 2) return out;
    // As put_record finds the output: a direct-access file, no record held.
    const ResultFileSlot* o = output_slot();
    if (o == nullptr || !o->is_kulmex() || result_data().held.active) return out;
    // Nothing traced, no failure standing; a blank name is PRES73_R's to report.
    const rd::PaddedName padded = rd::padded_name(idgr);
    if (iprsw() >= 1 || dhs_error() < 0 || ((padded[0] == ' ' || padded[0] == '\0') && trim_right(idgr).empty()))
        return out;
    int idx = 0, nref = 0, type = 0, st = 0;
    IDGW73(idgr, idx, nref, type, st);
    if (st != 0 || idx == 0 || nref != 1 || type < 1 || type > 4 || !rd::no_other_counts_held(idx)) return out;
    PointerTableHeader& h = header_at(idx);
    if (h.NWALL == 0 || h.double_precision()) return out;
    RunPlan plan;
    plan.idgr = idgr;
    plan.words = words;
    plan.at = at;
    plan.maxnw = maxnw;
    plan.idx = idx;
    plan.type = type;
    plan.h = &h;
    plan.temporary = h.temporary();
    SingleAreaRun areas(h.IFTAB);
    const std::size_t count = at.size() - 1;
    // Records planned at once: a record put alone plans one the next time,
    // and each piece put doubles it again, so that a stretch of records
    // whose areas the quick road cannot take is not planned for each.
    std::size_t most = kRunPiece;
    for (std::size_t k = 0; k < count;) {
        const std::size_t m = plan_piece(plan, k, count, most);
        if (m == 0) break;
        const PutRunOutcome piece = put_piece(plan, k, m, areas);
        out.put += piece.put;
        k += static_cast<std::size_t>(piece.put);
        if (piece.status < 0) return {out.put, piece.status};
        if (piece.put > 0) {
            most = std::min(2 * most, kRunPiece);
            continue;
        }
        most = 1;
        // The next record alone, its area taken by IAMS03 where the quick road does not serve.
        int nwmax = maxnw;
        Put<float> p = plan.put(k, nwmax);
        Word s = 0;
        bool fresh = false;
        if (const int slot = one_reference_slot(p, s, fresh); slot < 0) return {out.put, slot};
        if (plan.temporary) h.IPSEQ = s;
        if (const int put = put_in_run(p, s, areas); put < 0) return note_run(idgr, words, at, idx, h, {out.put, put});
        ++out.put;
        ++k;
    }
    return note_run(idgr, words, at, idx, h, out);
}

// ---- Runs of records got at once from a sequential file ---------------------------

std::size_t get_sequential_run(std::string_view idgr, int maxnw, std::vector<float>& words,
                               std::vector<std::uint32_t>& at, std::size_t most) {
    ResultFileSlot* in = input_slot();
    if (in == nullptr || !in->is_formatted() || at.empty() || at.back() != words.size()) return 0;
    return seqif::read_plain_run(static_cast<int>(result_files().ICURIN), *in, static_cast<int>(iprsw()),
                                 read_hooks(), idgr, maxnw, words, at, most);
}

// ---- The typed routines ----------------------------------------------------------

void GREC73_D(FixedText& idgr, int& nw, std::span<double> values, int& nwmax, int& ierr) {
    ierr = next_record<double>(seqif::kGrec73D, idgr, nw, values, nwmax);
}
void GREC73_R(FixedText& idgr, int& nw, std::span<float> values, int& nwmax, int& ierr) {
    ierr = next_record<float>(seqif::kGrec73R, idgr, nw, values, nwmax);
}

void GREM73(std::string_view idgr, int& nw, std::span<const int> iref, int nref, int ip, std::span<float> values,
            int& nwmax, int& ierr) {
    ierr = more_record<float>(seqif::kGrem73, idgr, nw, iref, nref, ip, values, nwmax);
}
void GREM73_D(std::string_view idgr, int& nw, std::span<const int> iref, int nref, int ip, std::span<double> values,
              int& nwmax, int& ierr) {
    ierr = more_record<double>(seqif::kGrem73D, idgr, nw, iref, nref, ip, values, nwmax);
}
void GREM73_R(std::string_view idgr, int& nw, std::span<const int> iref, int nref, int ip, std::span<float> values,
              int& nwmax, int& ierr) {
    ierr = more_record<float>(seqif::kGrem73R, idgr, nw, iref, nref, ip, values, nwmax);
}

void PRES73_D(std::string_view idgr, int nw, std::span<const double> values, int& nwmax, int& ierr) {
    ierr = put_record<double>(seqif::kPres73D, idgr, nw, values, nwmax);
}
void PRES73_R(std::string_view idgr, int nw, std::span<const float> values, int& nwmax, int& ierr) {
    ierr = put_record<float>(seqif::kPres73R, idgr, nw, values, nwmax);
}

void PREM73_D(std::string_view idgr, int nw, std::span<const int> iref, int niref, int iprec,
              std::span<const double> values, int& nwmax, int& ierr) {
    ierr = put_more<double>(seqif::kPrem73D, false, idgr, nw, iref, niref, iprec, values, nwmax);
}
void PREM73_R(std::string_view idgr, int nw, std::span<const int> iref, int niref, int iprec,
              std::span<const float> values, int& nwmax, int& ierr) {
    ierr = put_more<float>(seqif::kPrem73R, false, idgr, nw, iref, niref, iprec, values, nwmax);
}

}  // namespace brx
