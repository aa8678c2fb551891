// Buffer pool: opening, lookup, buffer getting and stealing, reads and
// writes of file words through the pool, and the check of the hashing
// table against the buffer chains (HCHK02).
//
// Invariants kept here:
//  - every buffer is in exactly one chain: the free chain (owner 0) or the
//    chain of its file (owner +-K); chains are circular, doubly linked, and
//    their anchors are the pair of link words of the pool header or of the
//    file's entry;
//  - a hash slot holds 0, the index of the one buffer that maps to it, or
//    -n when n >= 2 buffers map to it (-1 after one of two was released);
//  - a buffer with owner +K holds words not yet on the file; nothing reads
//    the file's copy of such a sector while the buffer holds it.
#include "datastore/internal/pool.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "base/runenv.h"
#include "datastore/internal/dhs.h"
#include "datastore/internal/sysio.h"
#include "datastore/internal/trace.h"

namespace brx {
namespace {

Word nhash() {
    const DhsState& s = dhs_state();
    return s.pool_header > 0 ? s.w(s.pool_header + 2) : 0;
}

bool tracing() { return dhs_par().IPSWMD != 0; }

void trace(Word p) {
    if (tracing()) MDTR02(p);
}

// Hash slot insert for buffer b of (K, S).
void hash_insert(Word k, Word s, Word b) {
    Word& slot = hash_word(hash_slot(k, s));
    if (slot == 0) slot = b;
    else if (slot > 0) slot = -2;
    else slot -= 1;
}

// Release b's slot. False when the slot does not account for b.
[[nodiscard]] bool hash_release(Word k, Word s, Word b) {
    Word& slot = hash_word(hash_slot(k, s));
    if (slot == b) slot = 0;
    else if (slot < 0) slot += 1;
    else return false;
    return true;
}

double file_gb(Word sector_offset) {
    const DhsState& s = dhs_state();
    const Word kb = (sector_offset + s.nwr + 1023) / 1024;
    return static_cast<double>(s.par.NBYIN) * static_cast<double>(kb) / 1048576.0;
}

// The words of D set to V. Zero, the usual filler, goes through memset:
// its string stores write whole cache lines without fetching them first,
// where a loop of stores reads every line of a cold buffer before it
// writes it (a fresh sector's clear was the put path's largest cost).
void fill_words(std::span<Word> d, Word v) {
    if (v == 0)
        std::memset(d.data(), 0, d.size_bytes());
    else
        std::fill(d.begin(), d.end(), v);
}

// Read the sector S of file K into buffer b (IZERO beyond the file's end).
[[nodiscard]] Word read_sector(Word k, Word s, Word b) {
    DhsState& st = dhs_state();
    BufferArea& w = st.w;
    const Word indu = w(k + entry::kUnitIndex);
    std::span<Word> data = w.words(b + buf::kData, st.nwr);
    Word m = IINP00(indu, st.nwr, data, s, indu);
    st.packet.status = m;
    if (m == io00::kEndOfData) m = 0;
    if (m < 0) return m;
    if (m < st.nwr) fill_words(data.subspan(static_cast<std::size_t>(m)), st.par.IZERO);
    return m;
}

}  // namespace

PoolStats pool_stats() { return dhs_state().pool_stats; }

Word hash_slot(Word k, Word s) {
    const Word n = nhash();
    return n > 0 ? (k + s) % n : 0;
}

Word& hash_word(Word h) { return W()(dhs_state().pool_header + 4 + h); }

void chain_unlink(Word b) {
    BufferArea& w = W();
    const Word prev = w(b + buf::kBack);
    const Word next = w(b + buf::kFwd);
    w(next + buf::kBack) = prev;
    w(prev + buf::kFwd) = next;
    w(b + buf::kBack) = b;
    w(b + buf::kFwd) = b;
}

namespace {
// Put b between prev and prev's successor.
void chain_insert_after(Word prev, Word b) {
    BufferArea& w = W();
    const Word next = w(prev + buf::kFwd);
    w(b + buf::kFwd) = next;
    w(b + buf::kBack) = prev;
    w(next + buf::kBack) = b;
    w(prev + buf::kFwd) = b;
}
}  // namespace

void chain_push_front(Word anchor, Word b) { chain_insert_after(anchor, b); }

void chain_push_back(Word anchor, Word b) { chain_insert_after(W()(anchor + buf::kBack), b); }

Word buffer_index(Word i) {
    const DhsState& s = dhs_state();
    const Word lngtbf = s.nwr + kBufferHead;
    return i < s.nbuf_main ? s.first_buffer + i * lngtbf : kExtendedBase + 2 + (i - s.nbuf_main) * lngtbf;
}

Word buffers_ready() { return dhs_state().buffers_ready; }

namespace {

// Words of the extended area made present ahead of the buffer set up last.
constexpr Word kWarmAhead = Word{1} << 19;      // 4 MB: two large pages
constexpr Word kWarmAheadMain = Word{1} << 17;  // 1 MB of small pages in the main area
constexpr Word kColdBuffers = 16;

// Sets up the next buffer in index order: a free buffer linked to itself.
Word set_up_next_buffer() {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const Word b = buffer_index(s.buffers_ready++);
    // The buffers after this one are set up next: their memory is made
    // present in the background while this one is in use (not for the
    // first few of a run, which a short job may be all it takes).
    if (s.buffers_ready > kColdBuffers) w.prepare(b, b >= kExtendedBase ? kWarmAhead : kWarmAheadMain);
    s.fresh_buffer = 0;
    if (b >= kExtendedBase) {
        const Word at = b - kExtendedBase;
        if (at >= s.extended_fresh_from) s.fresh_buffer = b;
        s.extended_fresh_from = std::max(s.extended_fresh_from, at + s.nwr + kBufferHead);
    } else if (b >= s.main_fresh_from && b + s.nwr + kBufferHead <= s.main_fresh_to) {
        s.fresh_buffer = b;
    }
    w(b + buf::kSector) = 0;
    w(b + buf::kOwner) = 0;
    w(b + buf::kStamp) = 0;
    w(b + buf::kBack) = b;
    w(b + buf::kFwd) = b;
    return b;
}

}  // namespace

void pool_stamp(Word b) {
    DhsState& s = dhs_state();
    s.w(b + buf::kStamp) = s.use_counter++;
}

void MSIZ01(std::string_view name, Word& size) {
    FixedText prog(20), comp(20);
    PRGNAM("GET", prog);
    COMPNM(comp);
    const std::string host(comp.trimmed());
    const std::string pname(prog.trimmed());
    std::vector<std::string> keys;
    if (!trim_right(name).empty()) keys.push_back("MSIZE-" + pname + "-" + std::string(trim_right(name)));
    keys.push_back("MSIZE-" + pname);
    keys.push_back("MSIZE");
    auto as_int = [](std::string_view t) -> Word {
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        t = trim_right(t);
        Word v = 0;
        const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        return ec == std::errc() && ptr == t.data() + t.size() && v > 0 ? v : 0;
    };
    size = 0;
    for (const std::string& key : keys) {
        std::vector<FixedText> lines(30, FixedText(50));
        int n = 0;
        CFGLUP("GET", key, lines, n);
        if (n < 1 || lines[0].trimmed() == ",") continue;
        Word general = as_int(lines[0].view());
        Word computer = 0;
        for (int i = 0; i < n && i < 30; ++i) {
            const std::string_view l = lines[static_cast<std::size_t>(i)].view();
            if (!host.empty() && l.substr(0, host.size() + 1) == host + "=") computer = as_int(l.substr(host.size() + 1));
        }
        if (computer != 0) {
            size = computer;
            return;
        }
        if (general != 0) {
            size = general;
            return;
        }
    }
}

void BUOP01() {
    DhsState& s = dhs_state();
    DhsParameters& p = s.par;
    BufferArea& w = s.w;
    if (p.IPSWAL >= 2) {
        dhs_blank();
        dhs_print("     ENTERING BUOP01");
    }
    s.use_counter = 1;
    const Word nwr = s.nwr;
    const Word lngtbf = nwr + kBufferHead;

    if (!s.pool_opened_once) {
        s.pool_opened_once = true;
        Word size = 0;
        MSIZ01("DHSBUF", size);
        if (size <= 0) size = p.LENEXT * p.NBYIN;
        else p.LENEXT = std::max(p.LENEXT, size / p.NBYIN);
        if (p.LENEXT > nwr) {
            const Word bytes = p.LENEXT * p.NBYIN;
            const bool fits = p.LENEXT <= max_extended_words() && p.LENEXT - 3 >= lngtbf;
            if (!fits || !w.allocate_extended(p.LENEXT)) {
                w.release_extended();
                dhs_print("   * WARNING FROM BUOP01 * EXTENDED BUFFER AREA NOT ALLOCATED.");
                dhs_print("     REQUESTED BYTES:" + dhs_i(bytes, 10) + "  GRANTED BYTES:" + dhs_i(bytes, 10));
            }
        }
    }

    const Word h = s.next_free + 2;
    s.pool_header = h;
    w(h - 1) = h;
    w(h) = h;
    const Word ext_words = w.extended_length();
    const Word nbx = ext_words > 3 ? (ext_words - 3) / lngtbf : 0;

    const Word nb = (s.lengt - 3 * nbx - s.next_free - 202) / (nwr + 8);
    if (nb < 3) {
        s.nbuf = nb;
        s.next_free += 3;
        IERR() = ds::kBadBufferSize;
        s.pool_header = 0;
        dhs_blank(3);
        dhs_print(" *** ERROR RETURN FROM BUOP01 *** ERROR FLAG =" + dhs_i(ds::kBadBufferSize, 3));
        dhs_print("Insufficient buffer area: LENGTH=" + dhs_i(s.lengt, 6) + " NEXT=" + dhs_i(s.next_free, 5) +
                  " LNGTBF=" + dhs_i(lngtbf, 5));
        dhs_print(" BUFFER AREA=" + dhs_i(s.lengt - s.next_free, 8) + " BUFFER SIZE=" + dhs_i(nwr, 6) +
                  " NUMBER OF BUFFERS=" + dhs_i(nb, 5));
        dhs_print("LEAVING BUOP01");
        return;
    }

    Word t = 3 * (nbx + nb);
    if (t % 2 == 0) ++t;
    Word n = t;
    for (;;) {
        n += 2;
        const Word r = static_cast<Word>(std::lround(std::sqrt(static_cast<float>(n)))) + 1;
        bool prime = true;
        for (Word k = 3; k <= r && prime; k += 2)
            if (n % k == 0 && n != k) prime = false;
        if (prime) break;
    }
    w(h + 1) = nbx >= 3 ? kExtendedBase : 0;
    w(h + 2) = n;
    w(h + 3) = 0;
    for (Word i = 0; i < n; ++i) w(h + 4 + i) = 0;
    if (p.IPSWAL >= 0)
        dhs_print("    HASHING TABLE WITH " + dhs_i(n, 6) + " ENTRIES AT INDEX" + dhs_i(h, 5));

    const Word last_slot = h + 3 + n;
    const Word nbm = std::max<Word>(0, (s.lengt - last_slot - 199) / lngtbf);
    s.next_free = last_slot + 2;
    s.first_buffer = s.next_free;
    // Every buffer is free; each is set up when first handed out.
    s.buffers_ready = 0;
    s.nbuf = nbm;
    s.nbuf_main = nbm;
    std::tie(s.main_fresh_from, s.main_fresh_to) = w.zero_main_pages(s.first_buffer, nbm * lngtbf);
    if (p.IPSWAL >= 0)
        dhs_print("    BUFFER AREA=" + dhs_i(s.lengt - s.first_buffer, 8) + " BUFFER SIZE=" + dhs_i(nwr, 6) +
                  " NUMBER OF BUFFERS=" + dhs_i(nbm, 5));
    if (nbx >= 3) {
        s.nbuf = nbm + nbx;
        if (p.IPSWAL >= 0) {
            dhs_print("    EXTENDED BUFFER AREA=" + dhs_i(ext_words - 3, 12) + " BUFFER SIZE=" + dhs_i(nwr, 6) +
                      " NUMBER OF BUFFERS=" + dhs_i(nbx, 5));
            dhs_blank();
        }
    }
    dhs_state().pool_stats = PoolStats{};
    if (p.IPSWAL >= 2) dhs_print("     LEAVING BUOP01");
}

namespace {

// Buffer B holds SECTOR of file K (changed or clean).
bool buffer_holds(Word b, Word k, Word sector) {
    const BufferArea& w = dhs_state().w;
    return w(b + buf::kSector) == sector && std::abs(w(b + buf::kOwner)) == k;
}

// The buffer holding SECTOR of file K, 0 when none holds it, negative when
// the chain of the file is damaged. FIX_SLOT: a shared hash slot that is
// found to hold just this buffer's sector again is made to point at it.
[[nodiscard]] Word find_buffer(Word k, Word sector, bool fix_slot) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    Word& slot = hash_word((k + sector) % nhash());
    const Word e = slot;
    if (e > 0) return buffer_holds(e, k, sector) ? e : 0;
    if (e == 0) return 0;
    Word b = w(k + entry::kChainFwd);
    for (Word steps = 0; b != k; ++steps) {
        if (steps > s.nbuf) {
            IERR() = pool_status::kBrokenChain;
            dhs_print("     ERROR RETURN FROM IBTS02 ERROR FLAG:" + dhs_i(pool_status::kBrokenChain, 4));
            dhs_print("     Chain of buffers is linked in loop. N:" + dhs_i(steps, 8));
            return pool_status::kBrokenChain;
        }
        if (b < s.first_buffer) {
            IERR() = pool_status::kBrokenChain;
            dhs_print("     ERROR RETURN FROM IBTS02 ERROR FLAG:" + dhs_i(pool_status::kBrokenChain, 4));
            dhs_print("     A buffer in front of control packet. INDX:" + dhs_i(b, 8) + " LAD:" + dhs_i(sector, 12));
            return pool_status::kBrokenChain;
        }
        if (w(b + buf::kSector) == sector) {
            if (fix_slot && slot == -1) slot = b;
            return b;
        }
        b = w(b + buf::kFwd);
    }
    return 0;
}

// A hit on buffer b of file K: it goes to the front of the file's chain.
void take_hit(Word k, Word b) {
    if (dhs_state().w(k + entry::kChainFwd) != b) {
        chain_unlink(b);
        chain_push_front(k, b);
    }
    ++dhs_state().pool_stats.hits;
}

}  // namespace

Word IBTS02(Word k, Word offset, Word, Word& n) {
    DhsState& s = dhs_state();
    const Word nh = nhash();
    if (s.pool_header <= 0 || nh <= 0) {
        dhs_print(" *** ERROR Hashing table is corrupted. IXHASH:" + dhs_i(s.pool_header, 8) + " NWHASH:" +
                  dhs_i(nh, 8));
        return pool_status::kHashTable;
    }
    if (s.nwr <= 0) {
        dhs_print(" *** ERROR NWR is wrong: " + dhs_i(s.nwr, 8));
        return pool_status::kHashTable;
    }
    const Word sec = offset - offset % s.nwr;
    const Word b = find_buffer(k, sec, true);
    if (b < 0) return b;
    if (b > 0) {
        take_hit(k, b);
        n = 0;
        return b;
    }
    ++dhs_state().pool_stats.misses;
    for (Word next = sec + s.nwr; next < offset + n; next += s.nwr) {
        const Word nb = find_buffer(k, next, false);
        if (nb < 0) return nb;
        if (nb > 0) {
            n = next - offset;
            break;
        }
    }
    return 0;
}

// Write buffer b back to its owner's file when it holds changes.
Word pool_write_back(Word b) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const Word owner = w(b + buf::kOwner);
    if (owner <= 0) return 0;
    const Word sector = w(b + buf::kSector);
    const Word indu = w(owner + entry::kUnitIndex);
    const Word st = IOUT00(indu, s.nwr, w.words(b + buf::kData, s.nwr), sector, indu);
    s.packet.status = st;
    if (st < 0) return st;
    w(b + buf::kOwner) = -owner;
    ++dhs_state().pool_stats.write_backs;
    return st;
}

Word IBGT02(Word k, Word sec, Word ib, Word) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const Word h = s.pool_header;
    s.fresh_buffer = 0;  // set again below only for a buffer set up now on fresh memory
    Word b = 0;
    if (ib > 0) {
        b = ib;
    } else if (s.buffers_ready < s.nbuf) {
        b = set_up_next_buffer();
        if (s.par.IPSWMD <= -4)
            dhs_print(" IBGT02 FREE BUFFER: I=" + dhs_i(b, 6) + " K=" + dhs_i(k, 6) + " LAD=" + dhs_i(sec, 6));
    } else if (w(h + buf::kFwd) != h) {
        b = w(h + buf::kFwd);
        if (s.par.IPSWMD <= -4)
            dhs_print(" IBGT02 FREE BUFFER: I=" + dhs_i(b, 6) + " K=" + dhs_i(k, 6) + " LAD=" + dhs_i(sec, 6));
    } else {
        b = s.first_buffer;
        Word best = w(b + buf::kStamp);
        auto consider = [&](Word anchor) {
            const Word lru = w(anchor + entry::kChainBack);
            if (lru != anchor && w(lru + buf::kStamp) < best) {
                b = lru;
                best = w(lru + buf::kStamp);
            }
        };
        for (Word f = 1; f <= s.nmdf; ++f) {
            const Word kf = kFileBlock * f;
            if (w(kf + entry::kSectorSize) >= 0) consider(kf);
        }
        if (s.ncdf == 2) {
            consider(s.cd.km);
            consider(s.cd.kc);
        }
        ++dhs_state().pool_stats.steals;
        if (s.par.IPSWMD <= -4)
            dhs_print(" IBGT02 STOLEN BUFFER: I=" + dhs_i(b, 6) + " K=" + dhs_i(k, 6) + " LAD=" + dhs_i(sec, 6));
    }
    const Word owner = w(b + buf::kOwner);
    if (owner > 0) {
        const Word st = pool_write_back(b);
        if (st < 0) {
            const Word old_sec = w(b + buf::kSector);
            if (st == io00::kDiskFull) {
                dhs_error_return("IBGT02", st);
                dhs_print("     Unable to extend file size.");
                dhs_print("     Buffer index" + dhs_i(b, 8) + " File address" + dhs_i(old_sec, 12) + " MRC" +
                          dhs_i(w(owner + entry::kWritten), 12));
                dhs_print(" *** Unable to extend file size to" + dhs_f(file_gb(old_sec), 8, 3) + "GB");
            } else {
                std::string line = "     Error writing to file" + dhs_i(owner / kFileBlock, 2) + " at pointer" +
                                   dhs_i(old_sec, 20) + " length" + dhs_i(s.nwr, 10) + " file size" +
                                   dhs_f(file_gb(old_sec), 8, 3) + "GB";
                PRLN00(line);
                dhs_print(" *** ERROR FROM IBGT02 *** ERROR WRITING BUFFER TO FILE" + dhs_i(st, 10) + dhs_i(b, 10) +
                          dhs_i(old_sec, 10));
            }
            return st;
        }
    }
    if (owner != 0 && !hash_release(std::abs(owner), w(b + buf::kSector), b)) {
        const Word hs = hash_slot(std::abs(owner), w(b + buf::kSector));
        dhs_print(" IBGT02 Undetected error in hashing table." + dhs_i(hs, 6) + dhs_i(hash_word(hs), 6) +
                  dhs_i(b, 6) + dhs_i(std::abs(owner), 6));
        HCHK02();
        return pool_status::kHashTable;
    }
    w(b + buf::kOwner) = 0;
    w(b + buf::kSector) = 0;
    w(b + buf::kStamp) = 0;
    chain_unlink(b);
    chain_push_front(k, b);
    return b;
}

namespace {

// Whole sectors straight between the caller's array and the file.
bool direct_eligible(Word k, Word offset, Word remaining) {
    const DhsState& s = dhs_state();
    const Word sector_size = s.w(k + entry::kSectorSize);
    return remaining >= s.par.DIRTRA && remaining >= s.nwr && sector_size > 1 && offset % sector_size == 0 &&
           offset % s.nwr == 0;
}

// Buffers a file opened read-only holds at most before it reads into its own
// least recently used one again.
constexpr Word kReadOnlyShare = 128;

// The buffer a read of file K takes again: the least recently used of its
// own when K is read-only and already holds kReadOnlyShare of them, else 0
// (IBGT02 chooses). A walk through a file that is only read then keeps a
// few hot buffers instead of spreading over the whole pool: fresh pages of
// the buffer area cost a fault and a fill each on first touch, and the
// buffers of the files written stay as they were.
Word reusable_buffer(Word k) {
    const BufferArea& w = dhs_state().w;
    if (w(k + entry::kReadOnly) == 0) return 0;
    Word n = 0;
    for (Word c = w(k + entry::kChainFwd); c != k; c = w(c + buf::kFwd))
        if (++n >= kReadOnlyShare) return w(k + entry::kChainBack);
    return 0;
}

// A buffer for sector sec of file K, entered in the hash table, clean.
[[nodiscard]] Word take_buffer(Word k, Word sec, Word reuse = 0) {
    DhsState& s = dhs_state();
    const Word b = IBGT02(k, sec, reuse, 0);
    if (b < 0) return b;
    s.packet.buffer = b;
    s.w(b + buf::kSector) = sec;
    s.w(b + buf::kOwner) = -k;
    hash_insert(k, sec, b);
    return b;
}

}  // namespace

Word IBRD02(Word k, Word nw, std::span<Word> a, Word& ipt) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    TransferPacket& pk = s.packet;
    pk = TransferPacket{2, k, nw, ipt - 1, 1, 0, 0};
    trace(0);
    if (nw < 0 || nw > static_cast<Word>(a.size()) || ipt < 1) return pool_status::kBadArgument;
    if (ipt + nw - 1 > w(k + entry::kWritten) + 1) return pool_status::kBeyondWritten;
    const Word nwr = s.nwr;
    const Word indu = w(k + entry::kUnitIndex);
    while (pk.remaining > 0) {
        const Word r = pk.offset % nwr;
        const Word sec = pk.offset - r;
        const bool direct = direct_eligible(k, pk.offset, pk.remaining);
        Word n = direct ? pk.remaining : 0;
        Word b = IBTS02(k, pk.offset, 0, n);
        if (b < 0) return b;
        if (b == 0 && direct) {
            const Word end = std::min(pk.offset + n, (pk.offset + pk.remaining) / nwr * nwr);
            const Word cnt = end - pk.offset;
            if (cnt > 0) {
                trace(3);
                std::span<Word> dst = a.subspan(static_cast<std::size_t>(pk.position - 1), static_cast<std::size_t>(cnt));
                Word m = IINP00(indu, cnt, dst, pk.offset, indu);
                pk.status = m;
                if (m == io00::kEndOfData) m = 0;
                if (m < 0) return pool_status::kSectorFailed;
                if (m < cnt) std::fill(dst.begin() + m, dst.end(), s.par.IZERO);
                dhs_state().pool_stats.direct_words += cnt;
                pk.offset += cnt;
                pk.position += cnt;
                pk.remaining -= cnt;
                trace(5);
                continue;
            }
        }
        if (b == 0) {
            b = take_buffer(k, sec, reusable_buffer(k));
            if (b < 0) return b;
            trace(3);
            if (read_sector(k, sec, b) < 0) return pool_status::kReadFailed;
            trace(5);
        } else {
            pk.buffer = b;
            trace(1);
        }
        const Word cnt = std::min(nwr - r, pk.remaining);
        std::memcpy(a.data() + (pk.position - 1), w.words(b + buf::kData + r, cnt).data(),
                    static_cast<std::size_t>(cnt) * sizeof(Word));
        pool_stamp(b);
        pk.offset += cnt;
        pk.position += cnt;
        pk.remaining -= cnt;
    }
    ipt = pk.offset + 1;
    return pool_status::kDone;
}

Word IBWT02(Word k, Word nw, std::span<Word> a, Word& ipt) {
    DhsState& s = dhs_state();
    count_file_write(s, k);
    BufferArea& w = s.w;
    TransferPacket& pk = s.packet;
    pk = TransferPacket{1, k, nw, ipt - 1, 1, 0, 0};
    trace(0);
    if (nw < 0 || nw > static_cast<Word>(a.size()) || ipt < 1) return pool_status::kBadArgument;
    const Word nwr = s.nwr;
    const Word indu = w(k + entry::kUnitIndex);
    Word& written = w(k + entry::kWritten);
    while (pk.remaining > 0) {
        const Word r = pk.offset % nwr;
        const Word sec = pk.offset - r;
        const Word e = (written + nwr - 1) / nwr * nwr;
        const bool direct = (sec <= e || !s.par.LZERO) && direct_eligible(k, pk.offset, pk.remaining);
        Word n = direct ? pk.remaining : 0;
        Word b = IBTS02(k, pk.offset, 0, n);
        if (b < 0) return b;
        if (b == 0 && sec > e && s.par.LZERO) {
            // Clear the sectors between the end of the data and this one, so
            // that the file has no holes.
            std::vector<Word> zeros(static_cast<std::size_t>(std::min<Word>(sec - e, 64 * nwr)), s.par.IZERO);
            for (Word at = e; at < sec;) {
                const Word cnt = std::min<Word>(sec - at, static_cast<Word>(zeros.size()));
                const Word st = IOUT00(indu, cnt, zeros, at, indu);
                pk.status = st;
                if (st <= 0) {
                    if (st == io00::kDiskFull) {
                        dhs_print("     Unable to extend file. IST=" + dhs_i(st, 8) + " INDF=" + dhs_i(k, 5) +
                                  " MRC=" + dhs_i(written, 12) + " KMAX=" + dhs_i(w(k + entry::kCapacity), 12));
                        return pool_status::kCannotExtend;
                    }
                    dhs_print("     Error clearing a block on file. IST=" + dhs_i(st, 8) + " INDF=" + dhs_i(k, 5) +
                              " L=" + dhs_i(at, 10) + " NWR=" + dhs_i(nwr, 8));
                    return pool_status::kClearFailed;
                }
                at += cnt;
            }
            written = std::max(written, sec);
        }
        if (b == 0 && direct) {
            const Word end = std::min(pk.offset + n, (pk.offset + pk.remaining) / nwr * nwr);
            const Word cnt = end - pk.offset;
            if (cnt > 0) {
                trace(2);
                Word st = IOUT00(indu, cnt, a.subspan(static_cast<std::size_t>(pk.position - 1), static_cast<std::size_t>(cnt)),
                                 pk.offset, indu);
                pk.status = st;
                if (st == io00::kDiskFull) return pool_status::kCannotExtend;
                if (st <= 0) return pool_status::kSectorFailed;
                dhs_state().pool_stats.direct_words += cnt;
                pk.offset += cnt;
                pk.position += cnt;
                pk.remaining -= cnt;
                written = std::max(written, pk.offset);
                trace(4);
                continue;
            }
        }
        const Word cnt = std::min(nwr - r, pk.remaining);
        if (b == 0) {
            b = take_buffer(k, sec);
            if (b < 0) return b;
            if (sec < written && cnt < nwr) {
                trace(3);
                if (read_sector(k, sec, b) < 0) return pool_status::kReadFailed;
                trace(5);
            } else if (b != s.fresh_buffer || s.par.IZERO != 0) {
                // (A buffer of fresh memory reads 0 already.)
                fill_words(w.words(b + buf::kData, nwr), s.par.IZERO);
            }
            s.fresh_buffer = 0;
        } else {
            pk.buffer = b;
            trace(1);
        }
        std::memcpy(w.words(b + buf::kData + r, cnt).data(), a.data() + (pk.position - 1),
                    static_cast<std::size_t>(cnt) * sizeof(Word));
        w(b + buf::kOwner) = k;
        pool_stamp(b);
        pk.offset += cnt;
        pk.position += cnt;
        pk.remaining -= cnt;
        written = std::max(written, pk.offset);
    }
    ipt = pk.offset + 1;
    return pool_status::kDone;
}

ResidentWords pool_resident(Word k, Word offset, Word nw) {
    DhsState& s = dhs_state();
    const Word nwr = s.nwr;
    if (tracing() || nwr <= 0 || nw < 1 || nw > nwr || offset < 0 || s.pool_header <= 0 || nhash() <= 0) return {};
    const Word r = rem_of(offset, nwr);
    if (r + nw > nwr) return {};
    const Word sec = offset - r;
    // Short transfers alternate between a few sectors: the first three of
    // the file's chain are looked at before the hash slot, and a buffer found
    // there stays where it is (a steal takes from the other end of the chain).
    // The head words of a buffer (link, sector, owner, stamp) lie together:
    // one look at the area per buffer.
    constexpr auto kAt = [](Word off) { return static_cast<std::size_t>(off - buf::kFwd); };
    // (A link below 1 is left to the general road's walk, which reports it.)
    for (Word c = s.w(k + entry::kChainFwd), n = 0; c != k && c >= 1 && n < 3; ++n) {
        const std::span<Word> head = s.w.words(c + buf::kFwd, buf::kData - buf::kFwd);
        if (head[kAt(buf::kSector)] == sec && std::abs(head[kAt(buf::kOwner)]) == k) {
            ++s.pool_stats.hits;
            head[kAt(buf::kStamp)] = s.use_counter++;
            return {c, s.w.words(c + buf::kData + r, nw)};
        }
        c = head[kAt(buf::kFwd)];
    }
    // Only a hash slot that names one buffer; a shared slot is left to the
    // general road, which walks the file's chain and reports damage there.
    const Word b = hash_word((k + sec) % nhash());
    if (b <= 0 || !buffer_holds(b, k, sec)) return {};
    take_hit(k, b);
    pool_stamp(b);
    return {b, s.w.words(b + buf::kData + r, nw)};
}

void pool_resident_written(Word k, Word b, Word end) {
    DhsState& s = dhs_state();
    count_file_write(s, k);
    s.w(b + buf::kOwner) = k;
    Word& written = s.w(k + entry::kWritten);
    written = std::max(written, end);
}

Word PKGT02() {
    // Transfers are synchronous: no control packets are ever needed.
    return 0;
}

// The hashing table and every open file's chain of buffers checked against
// each other, and the table's counts printed.
void HCHK02() {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    const Word h = s.pool_header;
    if (h <= 0) return;
    const Word nh = w(h + 2);
    Word active = 0, previous = 0, collisions = 0, unused = 0;
    bool bad = false;
    for (Word i = 0; i < nh; ++i) {
        const Word e = hash_word(i);
        if (e > 0) {
            ++active;
            const Word owner = std::abs(w(e + buf::kOwner));
            const Word ic = hash_slot(owner, w(e + buf::kSector));
            if (ic != i) {
                bad = true;
                dhs_print(" ERROR  HCHK02 Hash table entry is wrong.IC =" + dhs_i(ic, 8) + " is not equal to  IH =" +
                          dhs_i(i, 8) + "LAD=" + dhs_i(w(e + buf::kSector), 12) + " NRBUF=" + dhs_i(owner, 8) +
                          " IBUF=" + dhs_i(e, 8));
            }
        } else if (e == -1) {
            ++previous;
        } else if (e < 0) {
            collisions += -e;
        } else {
            ++unused;
        }
    }
    dhs_print("     Hashing table size" + dhs_i(nh, 10));
    dhs_print("     Active entries    " + dhs_i(active, 10));
    dhs_print("     Previous collision" + dhs_i(previous, 10));
    dhs_print("     Collision entries " + dhs_i(collisions, 10));
    dhs_print("     Unused entries    " + dhs_i(unused, 10));
    dhs_print("     Free Buffers      " + dhs_i(s.nbuf - active - previous - collisions, 10));
    if (active + collisions > s.nbuf) {
        bad = true;
        dhs_print(" ERROR  HCHK02 Number of Entries exceed Buffers.");
    }
    if (s.par.IPSWMD >= 3) {
        dhs_print("ENTERING HCHK02 : IFILE=" + dhs_i(1, 6));
        dhs_print("     Hashing table");
        std::string line;
        for (Word i = 0; i < nh; ++i) {
            line += dhs_i(hash_word(i), 8);
            if (i % 10 == 9 || i == nh - 1) {
                dhs_print(line);
                line.clear();
            }
        }
    }
    for (Word f = 1; f <= s.nmdf; ++f) {
        if (!md_file_open(f)) continue;
        const Word k = file_entry(f);
        Word b = w(k + entry::kChainFwd);
        for (Word n = 0; b != k; ++n) {
            if (n > s.nbuf) {
                bad = true;
                dhs_print("CHAIN OF BUFFERS IS LINKED IN LOOP. N:" + dhs_i(n, 8));
                break;
            }
            const Word hs = hash_slot(k, w(b + buf::kSector));
            const Word e = hash_word(hs);
            if (e != b && e >= 0) {
                bad = true;
                dhs_print(" HCHK02 Undetected error in hashing table." + dhs_i(hs, 8) + dhs_i(h + 4 + hs, 8) +
                          dhs_i(e, 8) + dhs_i(b, 8) + dhs_i(k, 8) + dhs_i(w(b + buf::kSector), 12));
                s.packet.op = 3;
                MDTR02(9);
            }
            b = w(b + buf::kFwd);
        }
    }
    if (bad) {
        if (IERR() >= 0) IERR() = ds::kHashTable;
        dhs_error_return("HCHK02", IERR());
        ERHK00();
    }
    if (s.par.IPSWMD >= 3) dhs_print("LEAVING HCHK02 : NW=" + dhs_i(active, 6));
}

}  // namespace brx
