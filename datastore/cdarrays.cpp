// Control data arrays: storage layout and element transfers.
//
// Master file (index pages) and CD-file (data pages) are scratch files of
// pages of NWR words, each one pool sector, made at (page counter) x NWR + 1.
// Page words 1-3 are a header, words 4..NWR hold NWR - 3 entries or
// elements:
//   index page: 0, previous index page, next index page, then entry j =
//               CD-file address of the array's data page n x (NWR-3) + j;
//   data page:  first element number, previous page, next page, elements.
// Array IA's first index page is master page IA - 1. Its CD table entry
// E = KC + 4 x IA holds E-2 the CD-file's unit index, E-1/E the chain of
// pool buffers that hold its data pages (most recently used first) and E+1
// its written length.
//
// What holds:
//  - an array's data pages exist without gaps from page 0 up to the page of
//    its highest element written, each linked both ways to its neighbours;
//  - an array's chain holds only buffers of its own data pages; the
//    CD-file's own chain is empty between calls (the page lookup borrows it
//    and gives it back on every way out, failures included);
//  - every address read from an index or page word is checked against the
//    pages made so far before it is followed, and every walk has a step
//    limit, so damaged control words give an error status, never a hang or
//    a read outside the files.
#include "datastore/internal/cdarrays.h"

#include <algorithm>
#include <string>
#include <vector>

#include "datastore/internal/account.h"
#include "datastore/internal/dhs.h"
#include "datastore/internal/pool.h"
#include "datastore/internal/sysio.h"

namespace brx {
namespace {

constexpr Word kStride = 4;
constexpr Word kRetryStep = 20;
constexpr Word kRetryLimit = -1000;

DhsState& st() { return dhs_state(); }
Word nwr() { return st().nwr; }
Word per_page() { return st().nwr - 3; }
bool cd_open() { return st().ncdf == 2 && st().cd.kc > 0 && st().nwr > 3; }
Word cd_entry(Word ia) { return st().cd.kc + kStride * ia; }

// Page word i (1-based) of the page held in buffer b.
Word& page_word(Word b, Word i) { return W()(b + buf::kData - 1 + i); }

// The use stamp rule of the element transfers.
void stamp(Word b) {
    Word& s = W()(b + buf::kStamp);
    if (s != st().use_counter) {
        ++st().use_counter;
        s = st().use_counter;
    }
}

void fill_file_block(Word k, Word unit_index, Word capacity, Word written) {
    for (Word i = k - 10; i <= k - 5; ++i) W()(i) = 0;
    W()(k + entry::kSectorSize) = nwr();
    W()(k + entry::kCapacity) = capacity;
    W()(k + entry::kUnitIndex) = unit_index;
    W()(k + entry::kChainBack) = k;
    W()(k + entry::kChainFwd) = k;
    W()(k + entry::kWritten) = written;
}

// Move the whole chain anchored at FROM onto the empty anchor TO.
void move_chain(Word from, Word to) {
    const Word first = W()(from);
    if (first == from) {
        W()(to) = to;
        W()(to - 1) = to;
        return;
    }
    const Word last = W()(from - 1);
    W()(to) = first;
    W()(to - 1) = last;
    W()(first - 1) = to;
    W()(last) = to;
    W()(from) = from;
    W()(from - 1) = from;
}

// ---- page lookup -----------------------------------------------------------

struct Lookup {
    Word ia, jj, e;
    Word status = 0;  // pool status of a failed read
    // Pointer: impossible chain pointer (-1); CdRead / BadPage: a data page
    // cannot be read or a page link is wrong (-2); BadIndex: an index word
    // is wrong (-2); MasterRead / Write: a transfer of the master file or a
    // write of a header, link or entry failed (-3); Retry: the pool refused
    // a read beyond the CD-file's written length.
    enum class Fail { None, Pointer, CdRead, BadPage, BadIndex, MasterRead, Write, Retry } fail = Fail::None;
};

bool master_page_ok(Word a) {
    return a >= 1 && (a - 1) % nwr() == 0 && (a - 1) / nwr() < st().cd.master_pages;
}
bool data_page_ok(Word a) {
    return a >= 1 && (a - 1) % nwr() == 0 && (a - 1) / nwr() < st().cd.cd_pages;
}

// One word of file K at address A through the pool; the buffer that served
// it is left in B.
[[nodiscard]] bool read_word(Lookup& lk, Word k, Word a, Word& v, Word& b) {
    Word tmp[1] = {0};
    Word ipt = a;
    const Word r = IBRD02(k, 1, tmp, ipt);
    if (r < 0 || IERR() < 0) {
        lk.status = r < 0 ? r : IERR();
        lk.fail = r == pool_status::kBeyondWritten ? Lookup::Fail::Retry
                           : (k == st().cd.kc ? Lookup::Fail::CdRead : Lookup::Fail::MasterRead);
        return false;
    }
    v = tmp[0];
    b = st().packet.buffer;
    return true;
}

[[nodiscard]] bool write_words(Lookup& lk, Word k, Word a, std::span<Word> words) {
    Word ipt = a;
    const Word r = IBWT02(k, static_cast<Word>(words.size()), words, ipt);
    if (r < 0 || IERR() < 0) {
        lk.status = r < 0 ? r : IERR();
        lk.fail = Lookup::Fail::Write;
        return false;
    }
    return true;
}

[[nodiscard]] bool write_word(Lookup& lk, Word k, Word a, Word v) {
    Word tmp[1] = {v};
    return write_words(lk, k, a, tmp);
}

// Read the data page at address A and check that it is the page that holds
// element FIRST onwards; B receives its buffer.
[[nodiscard]] bool read_page(Lookup& lk, Word a, Word first, Word& b) {
    if (!data_page_ok(a)) {
        lk.fail = Lookup::Fail::BadPage;
        return false;
    }
    Word v = 0;
    if (!read_word(lk, st().cd.kc, a, v, b)) return false;
    if (v != first) {
        lk.fail = Lookup::Fail::BadPage;
        return false;
    }
    return true;
}

Word first_of_page(Word jj) { return (jj - 1) / per_page() * per_page() + 1; }

// Make data pages up to the one that holds JJ. BASE is the index page whose
// entry J (0-based) is the wanted, still empty, entry.
[[nodiscard]] bool make_data_pages(Lookup& lk, Word base, Word j, Word& page) {
    const Word per = per_page();
    const Word kc = st().cd.kc, km = st().cd.km;
    const Word first_index = (lk.ia - 1) * nwr() + 1;
    const Word wanted = (lk.jj - 1) / per;  // global page number

    // Nearest earlier entry that is not 0, searching backwards.
    Word sb = base, sj = j - 1, found = 0, found_g = 0, steps = 0;
    Word g = wanted - 1;  // global page number of entry (sb, sj)
    while (found == 0) {
        if (sj < 0) {
            Word prev = 0, b = 0;
            if (!read_word(lk, km, sb + 1, prev, b)) return false;
            if (prev == 0) break;
            if (!master_page_ok(prev) || ++steps > st().cd.master_pages) {
                lk.fail = Lookup::Fail::BadIndex;
                return false;
            }
            sb = prev;
            sj = per - 1;
            continue;
        }
        Word v = 0, b = 0;
        if (!read_word(lk, km, sb + 3 + sj, v, b)) return false;
        if (v < 0) {
            lk.fail = Lookup::Fail::BadIndex;
            return false;
        }
        if (v > 0) {
            if (!data_page_ok(v)) {
                lk.fail = Lookup::Fail::BadIndex;
                return false;
            }
            found = v;
            found_g = g;
            break;
        }
        --sj;
        --g;
    }

    Word d = 0, f = 0, cur_base = 0, cur_j = 0, cur_g = 0;
    if (found == 0) {
        if (sb != first_index) {
            lk.fail = Lookup::Fail::BadIndex;
            return false;
        }
        const Word n = st().cd.cd_pages * nwr() + 1;
        ++st().cd.cd_pages;
        Word head[3] = {1, 0, 0};
        if (!write_words(lk, kc, n, head)) return false;
        if (!write_word(lk, km, first_index + 3, n)) return false;
        d = n;
        f = 1;
        cur_base = first_index;
        cur_j = 0;
        cur_g = 0;
    } else {
        d = found;
        f = found_g * per + 1;
        cur_base = sb;
        cur_j = sj;
        cur_g = found_g;
    }
    while (cur_g < wanted) {
        const Word n = st().cd.cd_pages * nwr() + 1;
        ++st().cd.cd_pages;
        if (!write_word(lk, kc, d + 2, n)) return false;
        Word head[3] = {f + per, d, 0};
        if (!write_words(lk, kc, n, head)) return false;
        if (cur_j + 1 == per) {
            Word next = 0, b = 0;
            if (!read_word(lk, km, cur_base + 2, next, b)) return false;
            if (!master_page_ok(next)) {
                lk.fail = Lookup::Fail::BadIndex;
                return false;
            }
            cur_base = next;
            cur_j = 0;
        } else {
            ++cur_j;
        }
        if (!write_word(lk, km, cur_base + 3 + cur_j, n)) return false;
        d = n;
        f += per;
        ++cur_g;
    }
    page = d;
    return true;
}

// Steps 2 to 6 of the lookup on the borrowed chain; the buffer of the page
// comes back in B.
[[nodiscard]] bool lookup_page(Lookup& lk, Word& b) {
    const Word per = per_page();
    const Word kc = st().cd.kc, km = st().cd.km;

    // Buffers already in memory, and their neighbours through the page links.
    Word steps = 0;
    for (Word c = W()(kc); c != kc; c = W()(c + buf::kFwd)) {
        if (++steps > st().nbuf + 1 || c < kc) {
            lk.fail = Lookup::Fail::Pointer;
            return false;
        }
        const Word d = lk.jj - page_word(c, 1);
        if (d >= 0 && d <= per - 1) {
            b = c;
            return true;
        }
        if (d >= per && d < 2 * per) {
            const Word next = page_word(c, 3);
            if (next > 0) return read_page(lk, next, page_word(c, 1) + per, b);
            if (next < 0) {
                lk.fail = Lookup::Fail::BadPage;
                return false;
            }
            break;
        }
        if (d >= -per && d < 0) {
            const Word prev = page_word(c, 2);
            if (prev > 0) return read_page(lk, prev, page_word(c, 1) - per, b);
            lk.fail = Lookup::Fail::BadPage;
            return false;
        }
    }

    // The index walk.
    Word p = (lk.jj - 1) / per;
    Word a = (lk.ia - 1) * nwr() + 3;
    while (p >= per) {
        Word v = 0, bb = 0;
        if (!read_word(lk, km, a, v, bb)) return false;
        if (v > 0) {
            if (!master_page_ok(v)) {
                lk.fail = Lookup::Fail::BadIndex;
                return false;
            }
            a = v + 2;
        } else if (v == 0) {
            const Word m = st().cd.master_pages * nwr() + 1;
            ++st().cd.master_pages;
            if (!write_word(lk, km, a, m)) return false;
            std::vector<Word> page(static_cast<std::size_t>(nwr()), 0);
            page[1] = a - 2;
            if (!write_words(lk, km, m, page)) return false;
            a = m + 2;
        } else {
            lk.fail = Lookup::Fail::BadIndex;
            return false;
        }
        p -= per;
    }
    Word v = 0, bb = 0;
    if (!read_word(lk, km, a + 1 + p, v, bb)) return false;
    if (v < 0) {
        lk.fail = Lookup::Fail::BadIndex;
        return false;
    }
    if (v == 0 && !make_data_pages(lk, a - 2, p, v)) return false;
    return read_page(lk, v, first_of_page(lk.jj), b);
}

void report_lookup(const Lookup& lk, Word code) {
    if (IERR() >= 0) IERR() = code;
    dhs_blank(3);
    dhs_print(" *** ERROR RETURN FROM IWRB01 ***");
    dhs_print("     ERROR FLAG =" + dhs_i(code, 3));
    switch (lk.fail) {
    case Lookup::Fail::Pointer:
        dhs_print("     A buffer pointer has an impossible value.");
        dhs_print(std::string(20, ' ') + " INDX=" + dhs_i(st().cd.kc, 6) + " INDI=" + dhs_i(lk.e, 6) +
                  " LAD =" + dhs_i(W()(lk.e - 1), 6) + dhs_i(W()(lk.e), 6) + dhs_i(W()(lk.e + 1), 6));
        break;
    case Lookup::Fail::MasterRead:
    case Lookup::Fail::BadIndex:
        dhs_print("     Error reading from Master-file. ISTUS=" + dhs_i(lk.status, 6));
        break;
    default:
        dhs_print("     Error reading from CD-file. ISTUS=" + dhs_i(lk.status, 6));
        break;
    }
    dhs_print("INPUT ARGUMENTS : IA=" + dhs_i(lk.ia, 4) + " JJ=" + dhs_i(lk.jj, 8) + " INDI=" +
              dhs_i(lk.e, 5));
    ERHK00();
}

// ---- element transfers -------------------------------------------------------

// Find the buffer that holds element JJ of array IA, bring it to the front of
// the array's chain and stamp it. Negative on failure.
[[nodiscard]] Word locate(Word ia, Word jj, Word e, Word& b) {
    const Word per = per_page();
    Word steps = 0;
    Word found = 0;
    for (Word c = W()(e); c != e; c = W()(c + buf::kFwd)) {
        if (++steps > st().nbuf + 1) return cd_status::kBadPointer;
        const Word d = jj - page_word(c, 1);
        if (d >= 0 && d <= per - 1) {
            found = c;
            break;
        }
    }
    if (found == 0) {
        const Word off = IWRB01(ia, jj, e);
        if (off < 0) return off;
        found = st().packet.buffer;
    }
    if (W()(e) != found) {
        chain_unlink(found);
        chain_push_front(e, found);
    }
    stamp(found);
    b = found;
    return jj - page_word(found, 1);
}

void entry_line(std::string_view name, Word ia, Word ip, Word nw, int wip) {
    dhs_blank();
    dhs_print("     ENTERING " + std::string(name) + " : IA=" + dhs_i(ia, 4) + " IP=" + dhs_i(ip, wip) +
              " NW=" + dhs_i(nw, 6));
}

// A write of array IA: the counts that tell copies of its words kept
// elsewhere (the account copy, the memo of a free-area walk) that they may
// be stale.
void count_write(Word ia) {
    DhsState& s = st();
    ++s.write_generation;
    if (ia != kAllocArray) return;
    ++s.alloc_array_generation;
    if (!s.writing_account) ++s.free_area_generation;
}

// The common body of NCDR01 and NCDW01: OUT receives (reading) or IN gives
// (writing) the NW elements from IP on.
void transfer(Word ia, Word& ip, Word nw, Word* out, const Word* in, std::size_t size) {
    const Word ip0 = ip;
    const Word sw = st().par.IPSWCD;
    const bool writing = in != nullptr;
    if (writing) count_write(ia);
    if (sw > 1 || IERR() > 0) entry_line("NCDR01", ia, ip0, nw, 8);

    Word code = 0;
    Word pos = ip;
    if (!cd_open()) {
        code = ds::kBadArgument;
        dhs_blank();
        dhs_print(" *** Control data arrays are not open.");
    } else if (ia < 1 || ia > st().ncda || ip < 1 || nw < 0 || static_cast<std::size_t>(nw) > size ||
               nw > INT64_MAX - ip) {
        code = ds::kBadArgument;
        dhs_blank();
        dhs_print(" *** Input argument in error.");
    } else if (nw > 0) {
        const Word e = cd_entry(ia);
        if (!writing && nw > W()(e + 1) - ip + 1) {
            code = ds::kOutsideWritten;
            dhs_blank();
            dhs_print(" *** Attempt to read outside written data.");
        } else {
            Word done = 0;
            while (done < nw) {
                Word b = 0;
                const Word off = locate(ia, pos, e, b);
                if (off < 0) {
                    code = ds::kFailed;
                    break;
                }
                const Word n = std::min(per_page() - off, nw - done);
                auto words = W().words(b + buf::kData + 3 + off, n);
                if (writing) {
                    std::copy_n(in + done, n, words.begin());
                    W()(b + buf::kOwner) = st().cd.kc;
                } else {
                    std::copy_n(words.begin(), n, out + done);
                }
                done += n;
                pos += n;
            }
            if (code == 0) {
                ip = pos;
                if (pos - 1 > W()(e + 1)) W()(e + 1) = pos - 1;
            }
        }
    }
    if (code != 0) {
        IERR() = code;
        dhs_error_return("NCDR01", code);
        entry_line("NCDR01", ia, ip0, nw, 8);
        ERHK00();
    }
    if (sw > 1) {
        dhs_blank();
        dhs_print("     LEAVING NCDR01 : IP=" + dhs_i(ip, 8));
        if (sw > 2 && nw < 50 && code == 0) {
            const Word* v = writing ? in : out;
            for (Word i = 0; i < nw; i += 10) {
                std::string line(25, ' ');
                for (Word k = i; k < std::min(nw, i + 10); ++k) line += dhs_i(v[k], 8);
                dhs_print(line);
            }
        }
    }
    st().cd.rw_switch = 2;
}

// Elements IP..IP+NW-1 of array IA when the page its most recent buffer C
// holds has them all (a table filled in order, an allocation account
// rewritten at every allocation): no page lookup is needed. Empty when that
// does not apply, or when transfer would print, refuse or report (it then
// does).
std::span<Word> front_page_words(Word ia, Word ip, Word nw, std::size_t size, bool reading, Word& c) {
    const DhsState& s = st();
    if (s.par.IPSWCD > 1 || IERR() != 0 || !cd_open() || ia < 1 || ia > s.ncda || ip < 1 || nw < 1 ||
        static_cast<std::size_t>(nw) > size)
        return {};
    const Word e = cd_entry(ia);
    c = W()(e);
    if (c == e) return {};
    const Word off = ip - page_word(c, 1);
    if (off < 0 || off > per_page() - nw) return {};
    if (reading && ip + nw - 1 > W()(e + 1)) return {};
    return W().words(c + buf::kData + 3 + off, nw);
}

// What transfer does after the elements of a front page moved.
void front_page_done(Word ia, Word& ip, Word nw, Word c, bool writing) {
    if (writing) {
        count_write(ia);
        W()(c + buf::kOwner) = st().cd.kc;
        Word& written = W()(cd_entry(ia) + 1);
        written = std::max(written, ip + nw - 1);
    }
    stamp(c);
    ip += nw;
    st().cd.rw_switch = 2;
}

// NCDW01's write into the page the array's most recent buffer holds: what
// front_page_words and front_page_done do for it, with the entry's two
// words, the buffer's head words and the elements each reached in one
// piece (a table's slots and the allocation account are written so at
// every record put). False, with nothing changed, when it does not apply.
[[nodiscard]] bool front_page_write(Word ia, Word& ip, Word nw, std::span<const Word> a) {
    DhsState& s = st();
    if (s.par.IPSWCD > 1 || s.par.IERR != 0 || !cd_open() || ia < 1 || ia > s.ncda || ip < 1 || nw < 1 ||
        static_cast<std::size_t>(nw) > a.size())
        return false;
    const Word e = cd_entry(ia);
    const std::span<Word> entry = W().words(e, 2);  // the most recent buffer, the written length
    const Word c = entry[0];
    if (c == e) return false;
    // The buffer's owner and stamp, and the first word of its page.
    const std::span<Word> head = W().words(c + buf::kOwner, buf::kData - buf::kOwner + 1);
    const Word off = ip - head[buf::kData - buf::kOwner];
    if (off < 0 || off > per_page() - nw) return false;
    std::copy_n(a.begin(), nw, W().words(c + buf::kData + 3 + off, nw).begin());
    count_write(ia);
    head[0] = s.cd.kc;
    entry[1] = std::max(entry[1], ip + nw - 1);
    if (Word& stamp_word = head[buf::kStamp - buf::kOwner]; stamp_word != s.use_counter) stamp_word = ++s.use_counter;
    ip += nw;
    s.cd.rw_switch = 2;
    return true;
}

}  // namespace

void CDOP00(Word& ncda, Word nwr_arg, std::span<const Word> mcdfu) {
    auto& s = st();
    if (s.par.IERR < 0) return;
    ++s.alloc_array_generation;
    ++s.free_area_generation;
    bool reopen = false;
    if (ncda < 0) {
        ncda = -ncda;
        reopen = true;
    }
    s.cd.stride = kStride;
    s.cd.rw_switch = 2;
    s.cd.master_pages = ncda;
    s.cd.cd_pages = 0;
    s.cd.km = 0;
    s.cd.kc = 0;
    s.par.NWR = nwr_arg;
    s.nwr = nwr_arg;
    s.ncda = ncda;
    if (s.next_free == 0) W().clear_main();

    const Word base = kFileBlock * (s.nmdf + s.nsf) + 1;
    if (mcdfu.size() < 2 || mcdfu[0] == 0 || mcdfu[1] == 0) {
        s.ncdf = 0;
        s.next_free = base + 2 * kFileBlock + kStride * ncda;
        return;
    }

    Word master_unit = 0, cd_unit = 0;
    auto fail = [&](Word code) {
        s.par.IERR = code;
        dhs_error_return("CDOP00", code);
        dhs_print("     MASTER-FILE AND CD-FILE OPENED ON UNITS" + dhs_i(master_unit, 4) + " AND" +
                  dhs_i(cd_unit, 4) + " FOR" + dhs_i(ncda, 5) + " CD-ARRAYS" + " WITH BLOCKSIZE " +
                  dhs_i(nwr_arg, 6));
    };
    if (nwr_arg <= 3) return fail(ds::kBadArgument);

    s.ncdf = 2;
    s.next_free = base;
    Word mx = 0;
    master_unit = mcdfu[0];
    if (DAFS00(master_unit, nwr_arg, mx) < 0) return fail(ds::kFailed);
    s.next_free += kFileBlock;
    const Word km = s.next_free - 1;
    fill_file_block(km, master_unit, mx, 0);

    Word mx2 = 0;
    cd_unit = mcdfu[1];
    if (DAFS00(cd_unit, nwr_arg, mx2) < 0) return fail(ds::kFailed);
    s.next_free += kFileBlock;
    const Word kc = km + kFileBlock;
    fill_file_block(kc, cd_unit, mx2, 0);
    s.cd.km = km;
    s.cd.kc = kc;

    for (Word ia = 1; ia <= ncda; ++ia) {
        const Word e = kc + kStride * ia;
        W()(e) = e;
        W()(e - 1) = e;
        W()(e - 2) = cd_unit;
        W()(e + 1) = 0;
        if (s.par.IPSWCD > 0) dhs_print("     CD-ARRAY INDX=" + dhs_i(e, 8));
    }
    s.next_free = kc + 1 + kStride * ncda;

    if (mx < ncda * nwr_arg) return fail(cd_status::kMasterTooSmall);
    if (!reopen) {
        std::vector<Word> zeros(static_cast<std::size_t>(nwr_arg), 0);
        for (Word ia = 1; ia <= ncda; ++ia)
            if (IOUT00(master_unit, nwr_arg, zeros, (ia - 1) * nwr_arg, master_unit) <= 0) return fail(cd_status::kMasterNotCleared);
    }
    W()(km + entry::kWritten) = ncda * nwr_arg;

    if ((W().main_length() - s.next_free + 1) / (nwr_arg + kBufferHead) < 3) return fail(ds::kSmallBufferArea);
    if (s.par.IPSWCD >= 0) {
        dhs_print("     MASTER-FILE AND CD-FILE OPENED ON UNITS" + dhs_i(master_unit, 4) + " AND" +
                  dhs_i(cd_unit, 4) + " FOR" + dhs_i(ncda, 5) + " CD-ARRAYS" + " WITH BLOCKSIZE " +
                  dhs_i(nwr_arg, 6));
        dhs_blank();
    }
}

void NCDR01(Word ia, Word& ip, Word nw, std::span<Word> a) {
    if (IERR() < 0) return;
    Word c = 0;
    if (const auto words = front_page_words(ia, ip, nw, a.size(), true, c); !words.empty()) {
        std::copy(words.begin(), words.end(), a.begin());
        return front_page_done(ia, ip, nw, c, false);
    }
    transfer(ia, ip, nw, a.data(), nullptr, a.size());
}

void NCDW01(Word ia, Word& ip, Word nw, std::span<const Word> a) {
    if (IERR() < 0) return;
    if (front_page_write(ia, ip, nw, a)) return;
    const Word sw = st().par.IPSWCD;
    if (sw > 1) entry_line("NCDW01", ia, ip, nw, 7);
    st().cd.rw_switch = 1;
    transfer(ia, ip, nw, nullptr, a.data(), a.size());
    if (IERR() < 0) {
        dhs_blank(3);
        dhs_print(" *** ERROR RETURN FROM NCDW01 ***");
    }
    if (sw > 1 || IERR() > 0) {
        dhs_blank();
        dhs_print("     LEAVING NCDW01 : IP=" + dhs_i(ip, 7));
    }
}

void CDAC01(Word iarr, Word& ip, Word nw, Word icd) {
    if (IERR() < 0) return;
    const Word ip0 = ip;
    const Word sw = st().par.IPSWCD;
    auto entering = [&] {
        dhs_blank();
        dhs_print("     ENTERING CDAC01 : IARR=" + dhs_i(iarr, 6) + " IP=" + dhs_i(ip0, 6) + " NW=" +
                  dhs_i(nw, 6) + " ICD=" + dhs_i(icd, 6));
    };
    if (sw > 0) entering();
    constexpr Word kPiece = 300;
    std::vector<Word> fill(static_cast<std::size_t>(std::clamp<Word>(nw, 0, kPiece)), icd);
    if (nw > kPiece) {
        for (Word i = 0; i < nw / kPiece && IERR() >= 0; ++i) NCDW01(iarr, ip, kPiece, fill);
        if (nw % kPiece > 0) NCDW01(iarr, ip, nw % kPiece, fill);
    } else {
        NCDW01(iarr, ip, nw, fill);
    }
    if (IERR() < 0) {
        IERR() = ds::kFailed;
        dhs_error_return("CDAC01", ds::kFailed);
        entering();
    }
    if (sw > 0) {
        dhs_blank();
        dhs_print("     LEAVING CDAC01 : IP=" + dhs_i(ip, 6));
    }
}

Word cd_array_length(Word ia) {
    const DhsState& s = st();
    if (s.cd.kc <= 0 || ia < 1 || ia > s.ncda) return 0;
    return W()(cd_entry(ia) + 1);
}

Word ICDR00(Word ia, Word ip) {
    if (IERR() < 0) return 0;
    const Word sw = st().par.IPSWCD;
    auto entering = [&] {
        dhs_blank();
        dhs_print("     ENTERING ICDR00 : IA=" + dhs_i(ia, 4) + " IP=" + dhs_i(ip, 15));
    };
    if (sw > 0) entering();
    Word code = 0, result = 0;
    if (!cd_open() || ia < 1 || ia > st().ncda || ip < 1) {
        code = ds::kBadArgument;
    } else if (ip > W()(cd_entry(ia) + 1)) {
        code = ds::kOutsideWritten;
    } else {
        Word b = 0;
        const Word off = locate(ia, ip, cd_entry(ia), b);
        if (off < 0)
            code = ds::kFailed;
        else
            result = W()(b + buf::kData + 3 + off);
    }
    if (code != 0) {
        IERR() = code;
        dhs_error_return("ICDR00", code);
        entering();
        result = 0;
    }
    if (sw > 0) {
        dhs_blank();
        dhs_print("     LEAVING ICDR00 : ICDR00=" + dhs_i(result, 8));
    }
    return result;
}

Word IWRB01(Word ia, Word jj, Word e) {
    Lookup lk{ia, jj, e};
    const Word kc = st().cd.kc;
    if (!cd_open() || ia < 1 || ia > st().ncda || jj < 1 || e != cd_entry(ia)) {
        lk.fail = Lookup::Fail::Pointer;
        report_lookup(lk, cd_status::kBadPointer);
        return cd_status::kBadPointer;
    }
    if (W()(e - 1) < e || W()(e) < e || W()(kc) != kc) {
        lk.fail = Lookup::Fail::Pointer;
        report_lookup(lk, cd_status::kBadPointer);
        return cd_status::kBadPointer;
    }
    move_chain(e, kc);
    Word count = 0;
    Word b = 0;
    bool ok = false;
    for (;;) {
        lk.fail = Lookup::Fail::None;
        ok = lookup_page(lk, b);
        if (ok || lk.fail != Lookup::Fail::Retry) break;
        // The pool would not read a page beyond the CD-file's written length.
        count -= kRetryStep;
        if (count < kRetryLimit) {
            lk.fail = Lookup::Fail::CdRead;
            break;
        }
        IERR() = 0;
        dhs_blank();
        dhs_print(" *** WARNING FROM IWRB01 ***");
        dhs_print("     FLAG =" + dhs_i(count, 3));
        dhs_print("INPUT ARGUMENTS : IA=" + dhs_i(ia, 4) + " JJ=" + dhs_i(jj, 8) + " INDI=" + dhs_i(e, 5));
    }
    move_chain(kc, e);
    if (!ok) {
        const Word code = lk.fail == Lookup::Fail::Pointer ? cd_status::kBadPointer
                          : lk.fail == Lookup::Fail::Write || lk.fail == Lookup::Fail::MasterRead ? cd_status::kMasterFile
                                                                                                   : cd_status::kCdFile;
        report_lookup(lk, code);
        return code;
    }
    st().packet.buffer = b;
    return jj - page_word(b, 1);
}

}  // namespace brx
