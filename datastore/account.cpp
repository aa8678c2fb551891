// The allocation accounts: the allocation CD-array, the record "ALLOCATE"
// in a data file's head, setting the accounts up when the data store opens
// and when a file is opened, writing them back, and the dump.
#include "datastore/internal/account.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/message.h"
#include "datastore/internal/alloc.h"
#include "datastore/internal/cdarrays.h"
#include "datastore/internal/dhs.h"
#include "datastore/internal/sysio.h"

namespace brx {
namespace {

DhsState& st() { return dhs_state(); }

constexpr Word kHeader = 10;       // header elements of the allocation CD-array
constexpr Word kMaxAreasShown = 999;
constexpr std::int64_t kInt32Min = INT32_MIN;
constexpr std::int64_t kInt32Max = INT32_MAX;

Word cd_written(Word ia) {
    const Word kc = st().cd.kc;
    if (st().ncdf != 2 || kc <= 0 || ia < 1 || ia > st().ncda) return 0;
    return W()(kc + 4 * ia + 1);
}

// Write V into CD-array 10 from element E on, in pieces of at most 10.
[[nodiscard]] bool put_elements(Word e, std::span<const Word> v) {
    for (std::size_t i = 0; i < v.size() && IERR() >= 0; i += 10) {
        const std::size_t n = std::min<std::size_t>(10, v.size() - i);
        Word ip = e + static_cast<Word>(i);
        NCDW01(kAllocArray, ip, static_cast<Word>(n), v.subspan(i, n));
    }
    return IERR() >= 0;
}

// ---- head records ------------------------------------------------------------

using NameWords = std::array<std::int32_t, 3>;

NameWords pack_name(std::string_view name) {
    std::string padded(name);
    padded.resize(8, ' ');
    NameWords w{};
    pack_text(padded, w);
    return w;
}

std::int32_t reversed(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return static_cast<std::int32_t>((u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24));
}

// The record name in WORDS is NAME, in this byte order or with the text words
// of a file written in the other one.
bool name_is(const NameWords& words, std::string_view name) {
    const NameWords want = pack_name(name);
    if (words == want) return true;
    return words[0] == want[0] && reversed(words[1]) == want[1] && reversed(words[2]) == want[2];
}

struct HeadRecord {
    NameWords name{};
    Word length = 0;  // L
};

// The name and L of the head record at single address IADR of file F.
[[nodiscard]] bool read_head(Word f, Word iadr, HeadRecord& rec) {
    std::array<std::int32_t, 4> w{};
    Word ipt = iadr;
    MARS02(f, ipt, 4, std::span<std::int32_t>(w));
    if (IERR() < 0) return false;
    rec.name = {w[0], w[1], w[2]};
    rec.length = w[3];
    return true;
}

[[nodiscard]] bool write_singles(Word f, Word& iadr, std::span<const std::int32_t> words) {
    MAWS02(f, iadr, static_cast<Word>(words.size()), words);
    return IERR() >= 0;
}

bool fits_int32(Word v) { return v >= kInt32Min && v <= kInt32Max; }

void value_too_large(std::string_view name, Word f, Word v) {
    IERR() = ds::kFailed;
    dhs_error_return(name, ds::kFailed);
    dhs_print("     Value" + dhs_i(v, 20) + " does not fit a 4-byte word in the head of MD-file" + dhs_i(f, 4));
    ERHK00();
}

// The ten account words as they stand in a record: 8-byte words as two
// 4-byte words (low first), or single 4-byte words (FOUR_BYTE).
bool account_singles(const std::array<Word, 10>& words, bool four_byte, std::vector<std::int32_t>& out,
                     Word& bad) {
    out.clear();
    for (Word v : words) {
        if (four_byte) {
            if (!fits_int32(v)) {
                bad = v;
                return false;
            }
            out.push_back(static_cast<std::int32_t>(v));
        } else {
            std::int32_t lo = 0, hi = 0;
            split_word(v, lo, hi);
            out.push_back(lo);
            out.push_back(hi);
        }
    }
    return true;
}

// Address words of an account (IPSL1, IPSL2, IPL1, IPL2, IPLU) between word
// and single-precision addresses, for files of 4-byte integers.
constexpr std::array<int, 5> kAddressWords = {2, 3, 4, 5, 6};

Word to_single(Word w, Word nspi) { return w > 0 ? (w - 1) * nspi + 1 : w; }
Word to_word(Word a, Word nspi) { return a > 0 ? (a - 1) / nspi + 1 : a; }

bool file_has_4byte_integers(Word f) { return W()(file_entry(f) + entry::kPrecision) / 1000 == 1; }

// Write the record "ALLOCATE" with ACCT at IADR of file F (8-byte words).
[[nodiscard]] bool write_allocate(Word f, Word& iadr, const AllocAccount& acct) {
    const Word nspi = st().par.NSPI;
    std::array<Word, 10> words = acct.words();
    const bool single_addr = file_has_4byte_integers(f) && nspi != 1;
    if (single_addr)
        for (int i : kAddressWords) words[static_cast<std::size_t>(i)] = to_single(words[static_cast<std::size_t>(i)], nspi);
    std::vector<std::int32_t> rec;
    const NameWords name = pack_name("ALLOCATE");
    rec.assign(name.begin(), name.end());
    rec.push_back(static_cast<std::int32_t>(10 * nspi + 1));
    std::vector<std::int32_t> body;
    Word bad = 0;
    if (!account_singles(words, nspi == 1, body, bad)) {
        value_too_large("ALMD03", f, bad);
        return false;
    }
    rec.insert(rec.end(), body.begin(), body.end());
    return write_singles(f, iadr, rec);
}

// Read the record "ALLOCATE" at IADR of file F: the ten words (addresses as
// word addresses) and the single address past the record. False when the
// record is not there or not sound; IERR is then 0 again.
[[nodiscard]] bool read_allocate(Word f, Word iadr, AllocAccount& saved, Word& next) {
    HeadRecord rec;
    if (!read_head(f, iadr, rec)) {
        IERR() = 0;
        return false;
    }
    if (!name_is(rec.name, "ALLOCATE")) return false;
    const Word nspi = st().par.NSPI;
    bool four_byte = false;
    if (rec.length == 10 * nspi + 1 && nspi >= 1 && nspi <= 2)
        four_byte = nspi == 1;
    else if (rec.length == 11 && nspi != 1 && file_has_4byte_integers(f))
        four_byte = true;
    else
        return false;
    const Word n = rec.length - 1;
    std::vector<std::int32_t> body(static_cast<std::size_t>(n));
    Word ipt = iadr + 4;
    MARS02(f, ipt, n, std::span<std::int32_t>(body));
    if (IERR() < 0) {
        IERR() = 0;
        return false;
    }
    std::array<Word, 10> words{};
    for (std::size_t i = 0; i < 10; ++i)
        words[i] = four_byte ? body[i] : join_word(body[2 * i], body[2 * i + 1]);
    if (file_has_4byte_integers(f) && nspi != 1)
        for (int i : kAddressWords) words[static_cast<std::size_t>(i)] = to_word(words[static_cast<std::size_t>(i)], nspi);
    saved = AllocAccount::from_words(words);
    next = ipt;
    return true;
}

// The marks of a restored account that lie in the head (a damaged head):
// the lowest word handed out again is set past the head's records, and a
// slot that is not inside the part handed out above the head is dropped
// (free space lost, nothing written handed out). The first free word is
// set by the words written when the file is taken up for writing
// (keep_written_words, mend_first_free_word). False for a record that is no
// account at all (of no kind this store keeps).
bool mend_head_marks(AllocAccount& a, Word record_end_single) {
    if (a.kind < 1 || a.kind > 3) return false;
    const Word nspi = std::max<Word>(st().par.NSPI, 1);
    const Word head_end = to_word(record_end_single, nspi);
    if (a.iplu <= head_end) a.iplu = head_end + 1;
    const bool no_slot = a.ipsl1 == 0 && a.ipsl2 == 0;
    if (!no_slot && !(a.ipsl1 > head_end && a.ipsl1 < a.ipsl2 && a.ipsl2 <= a.ipl1)) a.ipsl1 = a.ipsl2 = 0;
    return true;
}

Word fresh_block(const AccountsLayout& lay) {
    CdFreeBlocks blocks(lay);
    return blocks.new_block();
}

// The first free-area block for a file opened again whose account BEFORE is
// left from an opening now closed. Those blocks are nobody's any more: the
// first one, emptied, serves the new opening, so a file closed and opened
// again (as a command put back does) takes no new block and keeps the same
// IPRFI in its head; further blocks of the old chain go back to the array
// where they are its last. Any other account gets a fresh block.
Word block_for_reopening(const AccountsLayout& lay, const AllocAccount& before) {
    CdFreeBlocks blocks(lay);
    if (before.kind != 2 || !blocks.block_start_ok(before.iprfi)) return blocks.new_block();
    std::vector<Word> rest;
    const auto most = static_cast<std::size_t>(blocks.max_blocks());
    for (Word p = before.iprfi, link = 0; rest.size() < most; p = link) {
        if (!blocks.get(p, link) || link == 0 || !blocks.block_start_ok(link)) break;
        if (link == before.iprfi || std::find(rest.begin(), rest.end(), link) != rest.end()) break;
        rest.push_back(link);
    }
    Word ip = before.iprfi;
    CDAC01(kAllocArray, ip, lay.block, 0);
    if (IERR() < 0) return 0;
    std::sort(rest.begin(), rest.end(), std::greater<>());
    for (const Word q : rest) {
        AccountsLayout now;
        if (!accounts_layout(now)) break;
        const Word ff = ICDR00(kAllocArray, now.first_free - 1 + kAllocArray);
        if (IERR() < 0 || q + lay.block != ff) break;
        RECD03(kAllocArray, q, lay.block);
    }
    return IERR() < 0 ? 0 : before.iprfi;
}

// The first free word WAS of the account of file IFILE set to NOW by the
// WRITTEN words of the file (BELOW: WAS lay below them, else far past
// them): said on the print unit and to the user (severity 1).
void say_mended(Word ifile, Word was, Word now, Word written, bool below) {
    const Word k = file_entry(ifile);
    const std::string name(trim_right(unit_file_name(W()(k + entry::kUnitIndex))));
    dhs_print("     Allocation account of MD-file" + dhs_i(ifile, 4) +
              (below ? " below its written length: IPL1" : " far beyond its written length: IPL1") + dhs_i(was, 15) +
              ", words written" + dhs_i(written, 15) + "; areas now from" + dhs_i(now, 15));
    if (!message_library_initialised()) return;
    MSGPUT(below ? "THE ALLOCATION ACCOUNT OF THE FILE HANDS OUT WORDS THE FILE HOLDS"
                 : "THE ALLOCATION ACCOUNT OF THE FILE MARKS WORDS FAR PAST THE FILE'S END");
    MSGPUT("(FIRST FREE WORD $$$$$$$$$$$$, WORDS WRITTEN $$$$$$$$$$$$):");
    MSGFIN(was);
    MSGFIN(written);
    MSGPUT(below ? "NEW DATA GO PAST THE WORDS WRITTEN. FILE NAME ="
                 : "NEW DATA GO RIGHT AFTER THE WORDS WRITTEN. FILE NAME =");
    MSGATX(1, name);
    MSGUSE(1);
}

// The first free word of account A of file IFILE set right past the words
// WRITTEN (at least the head's sector), on a sector boundary; the slot
// given up where it lies beyond. The old mark.
Word set_past_written(Word ifile, AllocAccount& a, Word written) {
    const Word k = file_entry(ifile);
    const Word nws = std::max<Word>(W()(k + entry::kSectorSize), 1);
    const Word held = std::max(written, st().nwr);
    const Word was = a.ipl1;
    a.ipl1 = (held + nws - 1) / nws * nws + 1;
    a.iplu = std::min(a.iplu, a.ipl1);
    if (a.ipsl2 > a.ipl1) a.ipsl1 = a.ipsl2 = 0;  // free space beyond the words written: not free any more
    return was;
}

// An account restored for file IFILE that would hand out words the WRITTEN
// words of the file (its first free word at or below them: a damaged head,
// a mark in the head, or an area at the top given back before the last
// close) is set to hand out areas past them only. Nothing written is ever
// handed out again; the words between the old mark and the written length
// stay unused. True when it was (said).
bool keep_written_words(Word ifile, AllocAccount& a, Word written) {
    if (a.ipl1 > std::max(written, st().nwr)) return false;
    const Word was = set_past_written(ifile, a, written);
    say_mended(ifile, was, a.ipl1, written, true);
    return true;
}

// The words written of file IFILE and of its chain of extension files, as
// addresses of IFILE: a file's words past its capacity go on in its next
// extension file, behind that file's head sector.
Word chain_written(Word ifile) {
    Word k = file_entry(ifile);
    Word end = W()(k + entry::kWritten), offset = 0;
    for (Word hops = 0; hops < st().nmdf; ++hops) {
        const Word cap = std::abs(W()(k + entry::kCapacity));
        const Word next = W()(k + entry::kNextExtension);
        if (cap <= 0 || next <= 0) break;
        offset += cap - st().nwr;
        k = next;
        const Word w = W()(k + entry::kWritten);
        if (w > st().nwr) end = std::max(end, offset + w);
    }
    return end;
}

void print_main_parameters(const AllocAccount& a) {
    dhs_print("Main parameters:" + std::string(" ISAV=") + dhs_i(a.isav, 6) + " IPSL1=" + dhs_i(a.ipsl1, 15) +
              " IPSL2=" + dhs_i(a.ipsl2, 15));
    dhs_print(" IPL1 =" + dhs_i(a.ipl1, 15) + " IPL2 =" + dhs_i(a.ipl2, 15));
    dhs_print(" IPLU=" + dhs_i(a.iplu, 6) + " IPRFI=" + dhs_i(a.iprfi, 12));
}

}  // namespace

// ---- the allocation CD-array ---------------------------------------------------

bool accounts_layout(AccountsLayout& lay) {
    if (IERR() < 0 || st().ncda < kAllocArray || cd_written(kAllocArray) < kHeader) return false;
    std::array<Word, kHeader> h{};
    Word ip = 1;
    NCDR01(kAllocArray, ip, kHeader, h);
    if (IERR() < 0) return false;
    const Word block = h[1];
    const Word e10 = h[9];
    if (block < 4 || e10 < 11 || (e10 - 11) % 10 != 0) return false;
    lay.nwr = h[0];
    lay.block = block;
    lay.m = (e10 - 11) / 10;
    lay.first_free = e10;
    lay.t = ((st().ncda + 10 * lay.m + 9) / block + 1) * block + 1;
    return true;
}

bool read_account(Word f, AllocAccount& acct) {
    AccountsLayout lay;
    if (!accounts_layout(lay)) {
        acct = AllocAccount{};
        return IERR() >= 0;
    }
    return read_account(f, acct, lay);
}

bool read_account(Word f, AllocAccount& acct, const AccountsLayout& lay) {
    acct = AllocAccount{};
    if (f < 1 || f > lay.m) return true;
    std::array<Word, AllocAccount::kWords> w{};
    Word ip = 10 * f + 1;
    NCDR01(kAllocArray, ip, AllocAccount::kWords, w);
    if (IERR() < 0) return false;
    acct = AllocAccount::from_words(w);
    return true;
}

bool write_account(Word f, const AllocAccount& acct) {
    AccountsLayout lay;
    if (!accounts_layout(lay)) return IERR() >= 0;
    return write_account(f, acct, lay);
}

bool write_account(Word f, const AllocAccount& acct, const AccountsLayout& lay) {
    if (f < 1 || f > lay.m) return IERR() >= 0;
    const auto w = acct.words();
    st().writing_account = true;
    const bool ok = put_elements(10 * f + 1, w);
    st().writing_account = false;
    return ok;
}

bool write_account_change(Word f, const AllocAccount& before, const AllocAccount& after, const AccountsLayout& lay) {
    if (f < 1 || f > lay.m) return IERR() >= 0;
    const auto was = before.words();
    const auto now = after.words();
    std::size_t first = 0, end = now.size();
    while (first < end && was[first] == now[first]) ++first;
    while (end > first && was[end - 1] == now[end - 1]) --end;
    if (first == end) return IERR() >= 0;
    st().writing_account = true;
    const bool ok =
        put_elements(10 * f + 1 + static_cast<Word>(first), std::span<const Word>(now).subspan(first, end - first));
    st().writing_account = false;
    return ok;
}

bool account_copy(Word f, AccountsLayout& lay, AllocAccount& acct) {
    const DhsState::AccountCopy& c = st().account_copy;
    if (c.file == 0 || c.file != f || c.generation != st().alloc_array_generation) return false;
    lay = {c.layout[0], c.layout[1], c.layout[2], c.layout[3], c.layout[4]};
    acct = AllocAccount::from_words(c.account);
    return true;
}

void keep_account_copy(Word f, const AccountsLayout& lay, const AllocAccount& acct) {
    DhsState::AccountCopy& c = st().account_copy;
    c.file = f;
    c.generation = st().alloc_array_generation;
    c.account = acct.words();
    c.layout = {lay.nwr, lay.block, lay.m, lay.first_free, lay.t};
}

bool CdFreeBlocks::get(std::int64_t e, std::int64_t& v) {
    v = ICDR00(kAllocArray, e);
    return IERR() >= 0;
}

bool CdFreeBlocks::get_range(std::int64_t e, std::span<std::int64_t> out) {
    if (out.empty()) return IERR() >= 0;
    Word ip = e;
    NCDR01(kAllocArray, ip, static_cast<Word>(out.size()), out);
    return IERR() >= 0;
}

bool CdFreeBlocks::put(std::int64_t e, std::int64_t v) {
    Word ip = e;
    const Word one[1] = {v};
    NCDW01(kAllocArray, ip, 1, one);
    return IERR() >= 0;
}

std::int64_t CdFreeBlocks::new_block() {
    const Word q = IACD03(kAllocArray, lay_.block);
    if (IERR() < 0 || q <= 0) return 0;
    if (q < lay_.t || (q - lay_.t) % lay_.block != 0) return 0;
    Word ip = q;
    CDAC01(kAllocArray, ip, lay_.block, 0);
    return IERR() >= 0 ? q : 0;
}

Word CdFreeBlocks::first_free_of_blocks() const {
    if (IERR() < 0) return 0;
    const Word ff = ICDR00(kAllocArray, lay_.first_free - 1 + kAllocArray);
    return IERR() < 0 ? 0 : ff;
}

bool CdFreeBlocks::block_start_ok(std::int64_t e) const {
    const Word ff = first_free_of_blocks();
    return e >= lay_.t && (e - lay_.t) % lay_.block == 0 && e <= ff - lay_.block;
}

std::int64_t CdFreeBlocks::max_blocks() const {
    const Word ff = first_free_of_blocks();
    return ff > lay_.t ? (ff - lay_.t) / lay_.block + 1 : 1;
}

// ---- opening the data store ----------------------------------------------------

void ALOP03(Word nwr, std::span<const Word> mmdfu, std::span<const Word> maxl) {
    if (IERR() < 0) return;
    if (st().ncda < kAllocArray || st().ncdf != 2 || nwr <= 3) return;
    const Word m = static_cast<Word>(mmdfu.size());
    const Word ncda = st().ncda;
    const Word block = nwr - 3;
    const Word t = ((ncda + 10 * m + 9) / block + 1) * block + 1;

    std::array<Word, kHeader> head{};
    head[0] = nwr;
    head[1] = block;
    head[9] = 10 * m + 11;
    bool ok = put_elements(1, head);
    Word with_account = 0;
    for (Word f = 1; f <= m && ok; ++f) {
        AllocAccount a;
        const std::size_t i = static_cast<std::size_t>(f - 1);
        if (mmdfu[i] > 0) {
            a.kind = 1;
            a.iprfi = t + with_account * block;
            ++with_account;
        }
        a.ipl1 = a.iplu = nwr + 1;
        a.ipl2 = (i < maxl.size() ? maxl[i] : 0) + 1;
        const auto w = a.words();
        ok = put_elements(10 * f + 1, w);
    }
    if (ok) {
        std::vector<Word> ones(static_cast<std::size_t>(ncda), 1);
        ok = put_elements(10 * m + 11, ones);
    }
    if (ok && with_account > 0) {
        Word ip = t;
        CDAC01(kAllocArray, ip, with_account * block, 0);
        ok = IERR() >= 0;
    }
    if (ok) {
        const Word after[1] = {t + with_account * block};
        ok = put_elements(10 * m + 10 + kAllocArray, after);
    }
    if (!ok) {
        IERR() = ds::kFailed;
        dhs_error_return("ALOP03", ds::kFailed);
        return;
    }
    if (st().par.IPSWAL >= 0) {
        dhs_print("     ALLOCATION ACCOUNT OPENED FOR" + dhs_i(ncda, 5) + " CD-ARRAYS");
        for (Word f = 1; f <= m; ++f)
            if (mmdfu[static_cast<std::size_t>(f - 1)] > 0)
                dhs_print("     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO." + dhs_i(f, 3));
    }
}

void ALSC03(Word /*nwr*/, std::span<const Word> mmdfu, std::span<const Word> /*maxl*/) {
    if (IERR() < 0) return;
    const Word m = std::min<Word>(static_cast<Word>(mmdfu.size()), st().nmdf);
    const Word nspi = st().par.NSPI;
    for (Word f = 1; f <= m; ++f) {
        const Word k = file_entry(f);
        if (W()(k + entry::kCapacity) == 0 || W()(k + entry::kSectorSize) < 0) continue;
        std::vector<std::int32_t> rec;
        const NameWords scratch = pack_name("SCRATCH");
        rec.assign(scratch.begin(), scratch.end());
        rec.push_back(6);
        for (Word v : {W()(k + entry::kWritten), W()(k + entry::kPrecision), nspi, Word{0}, Word{0}}) {
            if (!fits_int32(v)) return value_too_large("ALSC03", f, v);
            rec.push_back(static_cast<std::int32_t>(v));
        }
        Word iadr = 1;
        if (!write_singles(f, iadr, rec)) return;
        AllocAccount acct;
        if (!read_account(f, acct)) return;
        if (acct.kind > 0) {
            std::vector<std::int32_t> body;
            const NameWords alloc = pack_name("ALLOCATE");
            rec.assign(alloc.begin(), alloc.end());
            rec.push_back(static_cast<std::int32_t>(10 * nspi + 1));
            Word bad = 0;
            if (!account_singles(acct.words(), nspi == 1, body, bad)) return value_too_large("ALSC03", f, bad);
            rec.insert(rec.end(), body.begin(), body.end());
            if (!write_singles(f, iadr, rec)) return;
        }
        const NameWords iend = pack_name("IEND");
        rec.assign(iend.begin(), iend.end());
        rec.insert(rec.end(), {5, 0, 0, 0, 0});
        if (!write_singles(f, iadr, rec)) return;
    }
}

void ALRE03(Word nwr, std::span<const Word> mmdfu, std::span<const Word> maxl) {
    if (IERR() < 0 || st().ncda < kAllocArray) return;
    AccountsLayout lay;
    if (!accounts_layout(lay)) {
        // The CD storage was opened anew and holds no accounts: set them up.
        if (IERR() >= 0) ALOP03(nwr, mmdfu, maxl);
        return;
    }
    const Word m = std::min<Word>(static_cast<Word>(mmdfu.size()), lay.m);
    for (Word f = 1; f <= m && IERR() >= 0; ++f) {
        const std::size_t i = static_cast<std::size_t>(f - 1);
        if (mmdfu[i] <= 0) continue;
        if (i < maxl.size() && maxl[i] > 0) {
            AllocAccount a;
            if (!read_account(f, a)) break;
            const Word dprec = std::max<Word>(W()(file_entry(f) + entry::kPrecision) % 1000, 1);
            a.ipl2 = maxl[i] / dprec + 1;
            if (!write_account(f, a)) break;
        }
        if (st().par.IPSWAL >= 0) dhs_print("     ALLOCATION ACCOUNT MODIFIED FOR MD-FILE NO." + dhs_i(f, 3));
    }
    if (IERR() < 0) {
        IERR() = ds::kFailed;
        dhs_error_return("ALRE03", ds::kFailed);
    }
}

// ---- opening a data file ----------------------------------------------------------

void ALMD03(Word ifile, Word nwr, Word iu, Word maxlen, std::string_view cstat, Word& iadr) {
    if (IERR() < 0) return;
    const std::string_view kw = trim_right(cstat);
    AccountsLayout lay;
    const bool have = accounts_layout(lay);
    if (IERR() < 0) return;
    const bool known = kw == "SCRATCH" || kw == "UNKNOWN" || kw == "ANY" || kw == "NEW" || kw == "EMPTY" ||
                       kw == "READ" || kw == "OLD" || kw == "EXTEND" || kw == "RESTART";
    if (!known) {
        IERR() = ds::kBadArgument;
        dhs_print("     UNKNOWN FILE STATUS KEYWORD:" + std::string(kw));
        dhs_print("     ERROR FLAG =" + dhs_i(ds::kBadArgument, 3));
        ERHK00();
        return;
    }
    if (!have || ifile < 1 || ifile > lay.m) return;

    AllocAccount acct;
    if (!read_account(ifile, acct)) return;
    const AllocAccount before = acct;
    bool restart = false;
    bool changed = true;

    auto fresh = [&](Word kind) -> bool {
        const Word blk = fresh_block(lay);
        if (blk <= 0) return false;
        acct = AllocAccount{};
        acct.kind = kind;
        acct.ipl1 = acct.iplu = nwr + 1;
        acct.ipl2 = maxlen + 1;
        acct.iprfi = blk;
        return true;
    };
    auto fail = [&] {
        if (IERR() >= 0) IERR() = ds::kFailed;
        dhs_error_return("ALMD03", IERR());
        ERHK00();
    };
    // The saved words of a kind-2 account, kept where they were read, with
    // the limit of this opening and a fresh free-area block.
    auto restore_saved = [&](const AllocAccount& saved) -> bool {
        const Word blk = block_for_reopening(lay, before);
        if (blk <= 0) return false;
        acct = saved;
        acct.isav = iadr + 4;
        acct.ipl2 = (maxlen < 0 ? -maxlen : maxlen) + 1;
        acct.iprfi = blk;
        return true;
    };
    auto unsound = [&] {
        dhs_print("     Allocation record in the head of MD-file" + dhs_i(ifile, 4) +
                  " is not sound; the file gets no allocation account.");
    };

    if (kw == "SCRATCH" || kw == "UNKNOWN" || kw == "ANY") {
        if (iu > 0) {
            if (!fresh(1)) return fail();
            // "ANY" leaves the head as it is: no record over what it holds.
            if (kw != "ANY" && !write_allocate(ifile, iadr, acct)) return fail();
        } else {
            acct = AllocAccount{};
        }
    } else if (kw == "NEW" || kw == "EMPTY") {
        if (iu > 0) {
            if (iadr == 1) {
                HeadRecord first;
                Word where = 1;
                if (read_head(ifile, 1, first) && (name_is(first.name, "KULMEX") || name_is(first.name, "SCRATCH")) &&
                    first.length >= 1 && first.length <= 64)
                    where = 1 + 3 + first.length;
                if (IERR() < 0) IERR() = 0;
                iadr = where;
            }
            if (!fresh(2)) return fail();
            acct.isav = iadr + 4;
            if (!write_allocate(ifile, iadr, acct)) return fail();
        } else {
            acct = AllocAccount{};
        }
    } else {
        AllocAccount saved;
        Word next = iadr;
        const bool got = read_allocate(ifile, iadr, saved, next);
        const bool sound = got && mend_head_marks(saved, next - 1);
        if (got && !sound) unsound();
        if (kw == "READ") {
            if (sound) {
                acct = saved;
                acct.kind = 3;
                acct.isav = iadr + 4;
                acct.iprfi = 0;  // nothing is ever handed out or kept free here
            } else {
                changed = false;
            }
        } else if (kw == "OLD" || kw == "EXTEND") {
            // A file opened to be extended keeps its account as one opened OLD.
            if (sound && saved.kind == 2) {
                if (!restore_saved(saved)) return fail();
            } else if (!(sound && saved.kind == 1)) {
                acct = AllocAccount{};
            }
        } else {  // RESTART
            restart = true;
            if (!got || !sound) {
                changed = false;
            } else if (saved.kind == 2) {
                if (!restore_saved(saved)) return fail();
            } else if (saved.kind == 1) {
                acct.ipl2 = maxlen + 1;
                if (acct.kind != 2) W()(file_entry(ifile) + entry::kWritten) = acct.ipl1 - 1;
            } else {
                changed = false;
            }
        }
        if (got) iadr = next;
        // A file taken up again for writing never hands out what it holds:
        // the chain of one opened OLD or EXTEND is open only after the head
        // is read, and its marks are mended then (mend_first_free_word).
        if (changed && restart && (acct.kind == 1 || acct.kind == 2))
            keep_written_words(ifile, acct, W()(file_entry(ifile) + entry::kWritten));
    }
    if (changed && !(acct == before) && !write_account(ifile, acct)) return fail();
    if (changed && st().par.IPSWAL >= 0)
        dhs_print("     MD-FILE" + dhs_i(ifile, 4) +
                  (restart ? " ALLOCATION ACCOUNT MODIFIED" : " ALLOCATION ACCOUNT OPENED"));
}

void mend_first_free_word(Word ifile) {
    if (IERR() < 0 || md_file_read_only(ifile)) return;
    AccountsLayout lay;
    AllocAccount a;
    if (!accounts_layout(lay) || ifile < 1 || ifile > lay.m || !read_account(ifile, a, lay)) return;
    if (a.kind != 1 && a.kind != 2) return;
    const AllocAccount before = a;
    const Word written = chain_written(ifile);
    if (keep_written_words(ifile, a, written)) {
        static_cast<void>(write_account_change(ifile, before, a, lay));  // a failure is in IERR, the open's
        return;
    }
    // A mark a sector past the words written: never the end of an area a
    // caller wrote (an area is written when it is handed out, a table
    // zeroed), only a damaged head, whose next write would fill the file
    // with zeros up to the mark (which may lawfully lie a terabyte away).
    if (a.ipl1 - std::max(written, st().nwr) <= st().nwr) return;
    const Word was = set_past_written(ifile, a, written);
    if (!write_account_change(ifile, before, a, lay)) return;
    say_mended(ifile, was, a.ipl1, written, false);
}

OpeningAllocation opening_allocation(Word f) {
    OpeningAllocation kept;
    AccountsLayout lay;
    AllocAccount a;
    const Word ierr = IERR();
    if (ierr < 0 || !md_file_open(f) || !accounts_layout(lay) || f < 1 || f > lay.m) return kept;
    std::vector<std::pair<std::int64_t, std::int64_t>> free;
    CdFreeBlocks blocks(lay);
    const bool read = read_account(f, a, lay) && a.kind == 2 &&
                      walk_pairs(a, blocks, [&free](Word, Word, Word s, Word e) {
                          if (e > s) free.emplace_back(s, e);
                          return true;
                      }) == AllocOutcome::Done;
    // Only read: what could not be read is not kept, and fails nothing.
    IERR() = ierr;
    if (!read) return kept;
    const std::array<Word, AllocAccount::kWords> w = a.words();
    kept.account.assign(w.begin(), w.end());
    kept.free = std::move(free);
    return kept;
}

bool give_back_opening_allocation(Word f, const OpeningAllocation& alloc) {
    if (alloc.account.size() != AllocAccount::kWords || IERR() < 0) return false;
    AccountsLayout lay;
    AllocAccount a;
    if (!md_file_open(f) || md_file_read_only(f) || !accounts_layout(lay) || f < 1 || f > lay.m) return false;
    if (!read_account(f, a, lay) || a.kind != 2) return false;
    const AllocAccount was = AllocAccount::from_words(std::span<const std::int64_t, AllocAccount::kWords>(
        alloc.account.data(), AllocAccount::kWords));
    // The head read at the opening must be the one the words were taken
    // with (the file as at the command's start): the opening's own words
    // (where the head keeps them, the limit, the free-area block) aside.
    if (was.kind != a.kind || was.ipsl1 != a.ipsl1 || was.ipsl2 != a.ipsl2 || was.ipl1 != a.ipl1 ||
        was.iplu != a.iplu)
        return false;
    AllocAccount given = a;
    CdFreeBlocks blocks(lay);
    bool all = true;
    for (const auto& [s, e] : alloc.free) {
        // Every area must lie below the mark and outside the slot; those
        // given before one that does not are free all the same.
        all = s >= 1 && e > s && e <= given.ipl1 && (s >= given.ipsl2 || e <= given.ipsl1) &&
              put_free_area(given, blocks, s, e) == AllocOutcome::Done;
        if (!all) break;
    }
    return write_account(f, given, lay) && all;
}

void account_write_back(Word ifile) {
    if (IERR() < 0) return;
    AccountsLayout lay;
    if (!accounts_layout(lay) || ifile < 1 || ifile > lay.m) return;
    AllocAccount acct;
    if (!read_account(ifile, acct) || acct.kind != 2 || md_file_read_only(ifile)) return;
    const Word nspi = st().par.NSPI;
    HeadRecord rec;
    const Word start = acct.isav - 4;
    bool four_byte = false;
    bool ok = start >= 1 && read_head(ifile, start, rec) && name_is(rec.name, "ALLOCATE");
    if (ok) {
        if (rec.length == 10 * nspi + 1 && nspi >= 1 && nspi <= 2)
            four_byte = nspi == 1;
        else if (rec.length == 11 && file_has_4byte_integers(ifile))
            four_byte = true;
        else
            ok = false;
    }
    if (!ok) {
        if (IERR() >= 0) IERR() = ds::kFailed;
        dhs_error_return("ALMD03", IERR());
        dhs_print("     No allocation record at the saved address" + dhs_i(acct.isav, 12) + " of MD-file" +
                  dhs_i(ifile, 4));
        ERHK00();
        return;
    }
    std::array<Word, 10> words = acct.words();
    if (file_has_4byte_integers(ifile) && nspi != 1)
        for (int i : kAddressWords) words[static_cast<std::size_t>(i)] = to_single(words[static_cast<std::size_t>(i)], nspi);
    // The limit is taken from the file's size at every opening, never from the
    // record, so a 4-byte record keeps the largest limit it can hold; every
    // other word must fit as it is.
    if (four_byte) words[5] = std::min<Word>(words[5], kInt32Max);
    std::vector<std::int32_t> body;
    Word bad = 0;
    if (!account_singles(words, four_byte, body, bad)) return value_too_large("ALMD03", ifile, bad);
    Word ipt = acct.isav;
    (void)write_singles(ifile, ipt, body);  // a failure is in IERR, reported by MAWS02
}

// ---- the dump ----------------------------------------------------------------------

void ALDP03(Word ifile) {
    dhs_print("Dump of allocation account of file" + dhs_i(ifile, 4));
    if (IERR() < 0) {
        dhs_print("Dump is prohibited by the error flag");
        return;
    }
    AccountsLayout lay;
    AllocAccount a;
    if (!accounts_layout(lay) || ifile < 1 || ifile > lay.m || !read_account(ifile, a) || a.kind <= 0) {
        if (IERR() >= 0) dhs_print("This is a Non-Allocation file");
        return;
    }
    print_main_parameters(a);
    dhs_print("Internal free areas:   START      LENGTH    DISTANCE");
    if (a.ipsl2 > a.ipsl1) dhs_print(std::string(16, ' ') + dhs_i(a.ipsl1, 12) + dhs_i(a.ipsl2 - a.ipsl1, 12));
    CdFreeBlocks blocks(lay);
    Word areas = 0, empty = 0, total = 0, prev_end = 0, pairs = 0;
    const bool all = st().par.IPSWAL >= 3;
    const AllocOutcome r = walk_pairs(a, blocks, [&](Word, Word, Word s, Word e) {
        ++pairs;
        if (e <= s) {
            ++empty;
        } else {
            ++areas;
            total += e - s;
            if (areas <= kMaxAreasShown || all)
                dhs_print(std::string(16, ' ') + dhs_i(s, 12) + dhs_i(e - s, 12) + dhs_i(pairs == 1 ? 0 : s - prev_end, 12));
        }
        prev_end = e;
        return true;
    });
    if (r != AllocOutcome::Done) {
        dhs_print(" *** Free-area blocks of the allocation account are damaged.");
        return;
    }
    if (areas == 0) {
        dhs_print("None");
        return;
    }
    dhs_print("Internal free areas total length:" + dhs_i(total, 10));
    dhs_print("Number of empty entries" + dhs_i(empty, 6));
}

}  // namespace brx
