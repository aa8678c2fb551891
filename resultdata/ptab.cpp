// Pointer tables of the direct-access results files: identification for
// writing (IDGW73), the header record (PHED73), the record chunk allocator
// (CHNK73), creating and completing tables (PTAB73, PTCL73), releasing data
// groups (DSEL73, DTAB73) and the storage option (SOPT73).
//
// Where a table lives:
//  - on the file (IATAB 0): one integer area holds the header record and the
//    table behind it, IPTAB = IHDADR + 3 + L;
//  - temporary (NWALL -1): in a work array of its own taken from the slot
//    table under the owner "PTAB73"; one reference value: the table itself;
//    two or three: the addresses of the records in the order written
//    (IPTAB + 1 .. IPTAB + IDSEQ). PTCL73 lays it out on the file.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/message.h"
#include "datastore/datastore.h"
#include "platform/shell.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/internal/state.h"
#include "resultdata/internal/tablebound.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"

namespace brx {
namespace {

constexpr int kMaxStreams = kMaxChunkStreams;
constexpr Word kInt32Max = std::numeric_limits<std::int32_t>::max();

// The data store's NSPI (read at every chunk allocation: through the face
// routine rather than by name).
Word nspi() {
    const Word v = dhs_nspi();
    return v > 0 ? v : 2;
}

Word entry_count(const PointerTableHeader& h) {
    switch (h.nref()) {
    case 2: return h.NWALL * h.NWALL2;
    case 3: return h.NWALL * h.NWALL2 * h.NWALL3;
    default: return h.NWALL;
    }
}

std::string entry_name(Word j) { return result_files().CDGNAM[static_cast<std::size_t>(j)].str(); }

PointerTableHeader& entry_header(Word j) { return result_files().header[static_cast<std::size_t>(j - 1)]; }

// Whether the compatible form holds the header's extents (every packed value
// within a 4-byte integer).
bool compatible_form(const PointerTableHeader& h) {
    if (h.nref() == 2)
        return h.NWALL <= 21473 && h.NWALL2 <= 99999 && h.NWTAB <= 21473 && h.NWTAB2 <= 99999;
    if (h.nref() == 3) {
        if (h.NWALL2 > 999 || h.NWALL3 > 999 || h.NWTAB2 > 999 || h.NWTAB3 > 999) return false;
        return h.NWALL * 1000000 + h.NWALL2 * 1000 + h.NWALL3 <= kInt32Max &&
               h.NWTAB * 1000000 + h.NWTAB2 * 1000 + h.NWTAB3 <= kInt32Max;
    }
    return true;
}

// L of the header's index block (header_block's first word).
Word header_form(const PointerTableHeader& h) {
    if (h.nref() <= 1 || compatible_form(h)) return 5;
    return h.nref() == 2 ? 7 : 9;
}

}  // namespace

// The index block behind the name: L and the words after it.
std::size_t rd::header_block(const PointerTableHeader& h, HeaderWords& out) {
    const Word code = (h.NRTAB >= 100 && h.NRTAB < 200) ? h.NRTAB - 100 : h.NRTAB;
    const int nref = h.nref();
    auto put = [&](std::initializer_list<Word> v) {
        std::copy(v.begin(), v.end(), out.begin());
        return v.size();
    };
    if (nref <= 1) return put({5, code, h.IPTAB, h.NWTAB, h.NWALL});
    if (compatible_form(h)) {
        if (nref == 2) return put({5, code, h.IPTAB, h.NWTAB * 100000 + h.NWTAB2, h.NWALL * 100000 + h.NWALL2});
        return put({5, code, h.IPTAB, h.NWTAB * 1000000 + h.NWTAB2 * 1000 + h.NWTAB3,
                    h.NWALL * 1000000 + h.NWALL2 * 1000 + h.NWALL3});
    }
    if (nref == 2) return put({7, code, h.IPTAB, h.NWTAB, h.NWALL, h.NWTAB2, h.NWALL2});
    return put({9, code, h.IPTAB, h.NWTAB, h.NWALL, h.NWTAB2, h.NWALL2, h.NWTAB3, h.NWALL3});
}

std::vector<Word> rd::header_block(const PointerTableHeader& h) {
    HeaderWords w{};
    const std::size_t n = header_block(h, w);
    return {w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n)};
}

void rd::corrupt_header_lines(std::string_view name, const PointerTableHeader& h) {
    dhs_print("     Pointer table is empty or corrupted, IDGR:" + std::string(name));
    const std::array<std::pair<const char*, Word>, 8> w = {{{"IATAB", h.IATAB}, {"IPTAB", h.IPTAB},
                                                            {"NWTAB", h.NWTAB}, {"NWALL", h.NWALL},
                                                            {"IDSEQ", h.IDSEQ}, {"IFTAB", h.IFTAB},
                                                            {"NRTAB", h.NRTAB}, {"IPSEQ", h.IPSEQ}}};
    for (const auto& [label, v] : w) dhs_print(std::string("         ") + label + dhs_i(v, 12));
}

namespace {

[[nodiscard]] int phed_fail(int st) {
    table_helpers().last_header = {};
    error_return73("PHED73", st);
    return st;
}

// Zero N words from integer address IP of file F in pieces.
// A fill that Ctrl-C stopped (the abort request stays for the command's own
// abort test).
constexpr Word kFillStopped = -1;

[[nodiscard]] Word zero_fill(Word f, Word ip, Word n) {
    const std::vector<Word> zeros(static_cast<std::size_t>(std::min<Word>(n, kTablePiece)), 0);
    while (n > 0 && dhs_error() >= 0) {
        if (abort_request_pending()) return kFillStopped;
        const Word k = std::min<Word>(n, kTablePiece);
        MAWI02(f, ip, k, std::span<const Word>(zeros.data(), static_cast<std::size_t>(k)));
        n -= k;
    }
    return dhs_error();
}

// Bytes a word of a table takes on the file at the least.
constexpr std::int64_t kTableWordBytes = 4;

// Before a table of N words is laid out on data file F: it must fit in what
// the file may still grow by (room on its file system, file-size limit). A
// table that cannot is refused at once, with a message that names the data
// group and the size it would need, instead of filling the disk first.
[[nodiscard]] int check_room(std::string_view name, Word f, Word n) {
    const std::int64_t room = md_room(f);
    const std::int64_t need = static_cast<std::int64_t>(n) * kTableWordBytes;
    if (room < 0 || need <= room) return 0;
    // Said once: the command cannot complete after the first, and a command
    // that goes on (one record after another) must not fill the log with
    // the same lines.
    if (file_changes_failed()) return -rc::kTableWrite;
    MSGPUT("ERROR: NO ROOM FOR THE POINTER TABLE OF DATA GROUP $$$$$$$$");
    MSGFTX(trim_right(name));
    MSGPUT("IT WOULD NEED $$$$$$$$$$$$$$$$$$$ BYTES,");
    MSGPUT("THE WORKING FILE MAY GROW BY $$$$$$$$$$$$$$$$$$$ BYTES.");
    MSGFIN(need);
    MSGFIN(room);
    MSGUSE(2);
    fail_file_changes();  // the command cannot complete: what it wrote goes back
    return -rc::kTableWrite;
}

// Status of a data store refusal in an allocation: -7319 for a file that may
// not be written (flag cleared), else CODE.
[[nodiscard]] int alloc_status(int code) {
    if (rd::store_refused_writing()) {
        rd::take_store_failure();
        dhs_print("     Writing is not allowed on this file.");
        return -rc::kWriteNotAllowed;
    }
    return code;
}

}  // namespace

// ---- SOPT73 -------------------------------------------------------------------

bool SOPT73(std::string_view op, std::string_view option, Word& mode) {
    Word& m = table_helpers().storage_mode;
    const std::string_view o = trim_right(op), opt = trim_right(option);
    if (o == "PUT") {
        m = mode;
        return false;
    }
    if (o != "GET") return false;
    mode = m;
    auto in = [&](std::initializer_list<Word> modes) { return std::find(modes.begin(), modes.end(), m) != modes.end(); };
    if (opt == "SPLIT") return in({1, 2, 4, 5});
    if (opt == "SPLIT+SUPER") return in({2, 5});
    if (opt == "SPLIT+SUPER+MATRIX") return in({5});
    if (opt == "MATRIX") return in({3, 4, 5});
    if (opt == "SPLIT+MATRIX") return in({4, 5});
    mode = 0;
    return false;
}

// ---- IDGW73 -------------------------------------------------------------------

namespace {

// The entry of the put before when it is asked for again and nothing it
// stands on changed: the directory, the output slot, its file and
// superelement, the entry last found (on that file, of the current
// superelement, under that name), and no trace asked for.
bool repeated_write_lookup(ResultFileControl& rf, std::string_view name, int& idx, int& nref, int& itype) {
    const ResultFileControl::LastWriteLookup& last = rf.idgw_last;
    if (last.generation != rf.directory_generation || rf.IPRSW >= 4 || last.icurot != rf.ICUROT ||
        last.found != rf.IDGLSW || last.found < 1 || last.found > rf.NGROUP || name.size() != last.name.size() ||
        std::memcmp(name.data(), last.name.data(), last.name.size()) != 0)
        return false;
    const ResultFileSlot* out = file_slot(rf.ICUROT);
    if (out == nullptr || out->IFNUM != last.fout || out->ISEREF != last.seref) return false;
    const PointerTableHeader& h = rf.header[static_cast<std::size_t>(last.found - 1)];
    if (h.IFTAB != last.fout || (h.IRFTAB != 0 && h.IRFTAB != last.seref)) return false;
    const std::string_view have = rf.CDGNAM[static_cast<std::size_t>(last.found)].view();
    if (have.size() != last.name.size() || std::memcmp(have.data(), last.name.data(), last.name.size()) != 0)
        return false;
    idx = static_cast<int>(index_of(last.found));
    nref = h.nref();
    itype = h.record_type();
    return true;
}

// The look-up made whole (out of line: the repeated one above takes no
// part of its frame).
[[gnu::noinline]] void full_write_lookup(std::string_view name, int& idx, int& nref, int& itype, int& ierr);

}  // namespace

void IDGW73(std::string_view name, int& idx, int& nref, int& itype, int& ierr) {
    ierr = 0;
    idx = 0;
    nref = 0;
    itype = 0;
    if (!repeated_write_lookup(result_files(), name, idx, nref, itype)) full_write_lookup(name, idx, nref, itype, ierr);
}

namespace {

void full_write_lookup(std::string_view name, int& idx, int& nref, int& itype, int& ierr) {
    ResultFileControl& rf = result_files();
    const rd::PaddedName padded = rd::padded_name(name);
    const std::string_view nm(padded.data(), padded.size());
    if ((padded[0] == ' ' || padded[0] == '\0') && trim_right(nm).empty())
        dhs_print("     Data group name is blank, IDGR: " + std::string(nm));
    const ResultFileSlot* out = output_slot();
    const Word f = (out && out->is_kulmex()) ? out->IFNUM : 0;
    const Word seref = out ? out->ISEREF : -1;
    // An entry belongs to the current superelement of the output file when it
    // is on that file and not saved under another reference.
    auto current = [&](Word j) {
        const PointerTableHeader& h = rf.header[static_cast<std::size_t>(j - 1)];
        return f > 0 && h.IFTAB == f && (h.IRFTAB == 0 || h.IRFTAB == seref);
    };
    auto named = [&](Word j) {
        if (j < 1 || j > rf.NGROUP) return false;
        return rd::name_is(rf.CDGNAM[static_cast<std::size_t>(j)].view(), padded);
    };

    Word found = 0, other = 0;
    if (named(rf.IDGLSW) && current(rf.IDGLSW)) found = rf.IDGLSW;
    for (Word j = 1; found == 0 && j <= rf.NGROUP; ++j) {
        if (!named(j)) continue;
        if (current(j))
            found = j;
        else
            other = j;
    }
    if (found > 0) {
        const PointerTableHeader& h = entry_header(found);
        rf.IDGLSW = found;
        if (f > 0) rf.idgw_last = {rf.directory_generation, rf.ICUROT, f, seref, padded, found};
        idx = static_cast<int>(index_of(found));
        nref = h.nref();
        itype = h.record_type();
        if (rf.IPRSW >= 4)
            dhs_print("     Pointer table, IDGR: " + std::string(nm) + "  IND:" + dhs_i(idx, 4) + "  NREF:" + dhs_i(nref, 2) +
                      "  IREC:" + dhs_i(itype, 2));
        return;
    }
    Word code = -1;
    if (const int pos = data_group_position(nm); pos > 0 && !trim_right(nm).empty()) {
        code = data_group_name_table()[static_cast<std::size_t>(pos - 1)].code;
    } else if (other > 0) {
        code = entry_header(other).NRTAB;
    }
    if (code >= 0) {
        nref = static_cast<int>(code % 10);
        itype = static_cast<int>((code % 100) / 10);
        ierr = rc::kNoPointerTable;
        if (rf.IPRSW >= 4)
            dhs_print("     Predefined data group, IDGR: " + std::string(nm) + "  NREF:" + dhs_i(nref, 2) + "  IREC:" + dhs_i(itype, 2));
        return;
    }
    ierr = rc::kUnknownDataGroup;
    if (rf.IPRSW >= 4) dhs_print("     Unknown data group type, IDGR: " + std::string(nm));
}

}  // namespace

// ---- PHED73 -------------------------------------------------------------------

namespace {

// The index block WORDS behind the name of the header record at ADDR of
// file F: 0, or the failed status (reported).
[[nodiscard]] int write_index_block(Word f, Word addr, std::span<const Word> words) {
    Word iw = addr + 3;
    MAWI02(f, iw, static_cast<Word>(words.size()), words);
    if (dhs_error() >= 0) return 0;
    const int st = alloc_status(-rc::kTableWrite);
    if (st == -rc::kTableWrite) {
        dhs_print("     Error writing to pointer table.");
        rd::take_store_failure();
    }
    return phed_fail(st);
}

// The held counts onto their file, whatever error flag the data store has
// standing (it is kept for its caller): 0, or the failed write's status
// (reported).
[[nodiscard]] int write_held_counts(TableHelpers::HeldCounts& held) {
    held.held = false;
    const Word saved = dhs_error();
    if (saved < 0) (void)take_dhs_error();  // put back below
    rd::HeaderWords words{};
    const std::size_t n = rd::header_block(held.header, words);
    const int st = write_index_block(held.file, held.addr, std::span<const Word>(words.data(), n));
    if (saved < 0) {
        restore_dhs_error(saved);
        return 0;
    }
    return st;
}

// The data store's call before a close or a flush: a failure is reported,
// and stays in its error flag.
void put_back_for_store() {
    TableHelpers::HeldCounts& held = table_helpers().held_counts;
    if (held.held) (void)write_held_counts(held);
}

}  // namespace

int rd::put_back_held_counts(int keep_idx) {
    TableHelpers::HeldCounts& held = table_helpers().held_counts;
    if (!held.held || (keep_idx != 0 && held.idx == keep_idx)) return 0;
    // A data store that was reset or has put them back itself holds no more.
    if (!take_held_words()) {
        held.held = false;
        return 0;
    }
    return write_held_counts(held);
}

int put_back_table_counts() { return rd::put_back_held_counts(); }

int PHED73(std::string_view name, int idx, int /*nref*/) {
    if (const int held = rd::put_back_held_counts(); held < 0) return held;
    ResultFileControl& rf = result_files();
    const ResultFileSlot* out = output_slot();
    if (!out || !out->is_kulmex()) {
        dhs_print("     Impossible file type.");
        return phed_fail(-rc::kImpossibleFileType);
    }
    if (idx < 1 || entry_of(idx) > kMaxDataGroups) return phed_fail(-rc::kTableCorrupt);
    PointerTableHeader& h = header_at(idx);
    const std::string nm = rd::name8(name);

    if (trim_right(nm).empty() || ((h.nref() == 2 || h.nref() == 3) && h.NWALL < 0)) {
        rd::corrupt_header_lines(nm, h);
        return phed_fail(-rc::kTableCorrupt);
    }
    const std::vector<Word> block = rd::header_block(h);
    if (h.IHDADR > 0) {
        // The copy on the file must be this data group's.
        std::array<std::int32_t, 3> text{};
        Word ip = rd::single_of(h.IHDADR);
        MARS02(h.IFTAB, ip, 3, text);
        std::array<Word, 1> l{};
        Word il = h.IHDADR + 3;
        MARI02(h.IFTAB, il, 1, l);
        if (dhs_error() < 0) {
            rd::take_store_failure();
            dhs_print("     Error reading from to pointer table.");
            return phed_fail(-rc::kTableRead);
        }
        const std::string found = unpack_text(text);
        if (!text_equal(found, nm)) {
            rd::corrupt_header_lines(nm, h);
            return phed_fail(-rc::kTableCorrupt);
        }
        if (l[0] != block[0]) {
            dhs_print("     Error in pointer table header on file.");
            return phed_fail(-rc::kNoSlot);
        }
    } else {
        const Word n = std::max<Word>(entry_count(h), 0);
        const Word addr = IAMI03(h.IFTAB, 3 + block[0] + n + 1);
        if (dhs_error() < 0 || addr <= 0) {
            const Word flag = dhs_error();
            int st = alloc_status(-rc::kTableAllocation);
            if (st == -rc::kTableAllocation) {
                dhs_print(" *** ERROR PHED73, FLAG=" + dhs_i(st, 6) + " DHS ERROR FLAG=" + dhs_i(flag, 6));
                dhs_print("     Error in allocation of pointer table." + dhs_i(idx, 6) + dhs_i(h.IATAB, 6) +
                          dhs_i(h.IPTAB, 12) + dhs_i(h.NWTAB, 12));
                rd::take_store_failure();
            }
            return phed_fail(st);
        }
        h.IHDADR = addr;
        if (h.IPTAB == 0) h.IPTAB = addr + 3 + block[0];
    }
    std::vector<Word> words = rd::header_block(h);  // IPTAB may just have been set
    std::array<std::int32_t, 6> text{};
    pack_text(nm, std::span<std::int32_t>(text.data(), 3));
    Word ip = rd::single_of(h.IHDADR);
    MAWS02(h.IFTAB, ip, 6, text);
    if (const int st = write_index_block(h.IFTAB, h.IHDADR, words); st < 0) return st;
    if (rf.IPRSW >= 1)
        dhs_print("     Pointer table for " + nm +
                  (words[0] == 5 ? " in compatible form on file." : " in expanded format on file."));
    table_helpers().last_header = {idx, h.IFTAB, h.IHDADR, words[0]};
    return 0;
}

bool rd::header_counts_held(int idx) {
    const PointerTableHeader& h = header_at(idx);
    const TableHelpers::HeldCounts& held = table_helpers().held_counts;
    return held.held && held.idx == idx && held.file == h.IFTAB && held.addr == h.IHDADR && result_files().IPRSW < 1 &&
           header_form(h) == held.form && dhs_switches().md < 1 && holds_words(put_back_for_store);
}

bool rd::no_other_counts_held(int idx) {
    const TableHelpers::HeldCounts& held = table_helpers().held_counts;
    return !held.held || held.idx == idx;
}

int rd::rewrite_header_counts(std::string_view name, int idx, int nref) {
    const PointerTableHeader& h = header_at(idx);
    TableHelpers::HeldCounts& held = table_helpers().held_counts;
    // A run of puts going on into the table whose counts are held: the
    // counts as they stand now are held instead. The checks below were
    // passed for this header and file; whatever could change their answer
    // (PHED73, a new layout of the table, the file closed) puts the held
    // counts back first.
    if (header_counts_held(idx)) {
        held.header = h;
        return 0;
    }
    const TableHelpers::LastHeader& last = table_helpers().last_header;
    const ResultFileSlot* out = output_slot();
    if (last.idx == 0 || last.idx != idx || result_files().IPRSW >= 1 || !out || !out->is_kulmex())
        return PHED73(name, idx, nref);
    if (h.temporary() || h.IHDADR <= 0 || last.file != h.IFTAB || last.addr != h.IHDADR) return PHED73(name, idx, nref);
    if (header_form(h) != last.form) return PHED73(name, idx, nref);
    if (const int st = put_back_held_counts(idx); st < 0) return st;
    if (dhs_switches().md >= 1) {
        // The data store's trace shows each transfer as it is asked for. The
        // block written now covers the words of one held for this header.
        if (held.held && held.idx == idx && held.file == h.IFTAB && held.addr == h.IHDADR && take_held_words())
            held.held = false;
        if (const int st = put_back_held_counts(); st < 0) return st;
        HeaderWords words{};
        const std::size_t n = header_block(h, words);
        return write_index_block(h.IFTAB, h.IHDADR, std::span<const Word>(words.data(), n));
    }
    held.held = true;
    held.idx = idx;
    held.file = h.IFTAB;
    held.addr = h.IHDADR;
    held.form = last.form;
    held.header = h;
    hold_words(put_back_for_store);
    return 0;
}

// ---- CHNK73 -------------------------------------------------------------------

void CHNK73(std::string_view name, int ichnk, Word ifile, Word& iaddr, Word nw, int& ierr) {
    ierr = 0;
    ChunkTable& t = table_helpers().chunks;
    const Word sp = nspi();
    auto failed = [&]() {
        if (dhs_error() >= 0) return false;
        if (rd::store_refused_writing()) {
            ierr = -rc::kWriteNotAllowed;
            dhs_print("     Writing is not allowed on this file.");
        } else {
            ierr = -rc::kRecordAllocation;
            dhs_print(" *** ERROR CHNK73, FLAG=" + dhs_i(ierr, 6) + " DHS ERROR FLAG=" + dhs_i(dhs_error(), 6));
            dhs_print("     Error in allocation of result file record. " + rd::name8(name) + dhs_i(ifile, 6) +
                      dhs_i(nw, 10));
        }
        rd::take_store_failure();
        return true;
    };
    if (ifile < 0) return;
    if (ifile == 0) {
        for (Word k = 0; k < std::min<Word>(t.nch, kMaxStreams); ++k) {
            if (t.remaining[static_cast<std::size_t>(k)] > 0 && t.file > 0)
                REMS03(t.file, t.next[static_cast<std::size_t>(k)], t.remaining[static_cast<std::size_t>(k)]);
            t.remaining[static_cast<std::size_t>(k)] = 0;
            t.next[static_cast<std::size_t>(k)] = 0;
        }
        t.owner.clear();
        t.file = 0;
        t.nch = 0;
        failed();
        return;
    }
    if (t.owner.empty() && t.file == 0) {
        Word nwr = 0;
        IDHS00("NWR", nwr, 2);
        t = ChunkTable{};
        t.owner = rd::name8(name);
        t.file = ifile;
        t.cs = std::max<Word>(nwr * sp, 2);
    }
    if (ifile != t.file) {
        if (nw <= 0) return;
        iaddr = IAMS03(ifile, nw);
        failed();
        return;
    }
    auto fresh = [&](std::size_t k) {
        const Word a = IAMS03(t.file, t.cs);
        if (dhs_error() < 0) return false;
        t.next[k] = a;
        t.remaining[k] = t.cs;
        const Word r = a % t.cs;
        if (r >= 2) {
            REMS03(t.file, a + t.cs - (r - 1), r - 1);
            if (dhs_error() < 0) return false;
            t.remaining[k] = t.cs - r + 1;
        }
        return true;
    };
    if (ichnk > t.nch) {
        for (Word k = t.nch + 1; k <= std::min<Word>(ichnk, kMaxStreams); ++k) {
            if (!fresh(static_cast<std::size_t>(k - 1))) {
                failed();
                return;
            }
        }
        t.nch = ichnk;
    }
    if (nw <= 0) return;
    if (nw >= t.cs) {
        iaddr = IAMS03(ifile, nw);
        failed();
        return;
    }
    Word k = ichnk;
    if (t.nch > kMaxStreams) k = (kMaxStreams * ichnk - kMaxStreams) / t.nch + 1;
    k = std::clamp<Word>(k, 1, kMaxStreams);
    const std::size_t ks = static_cast<std::size_t>(k - 1);
    const Word need = (nw + sp - 1) / sp * sp;
    while (t.remaining[ks] < need) {
        if (!fresh(ks)) {
            failed();
            return;
        }
    }
    iaddr = t.next[ks];
    t.next[ks] += need;
    t.remaining[ks] -= need;
}

std::function<bool()> keep_record_chunks(Word ifile) {
    const ChunkTable kept = table_helpers().chunks;
    return [kept, ifile] {
        ChunkTable& t = table_helpers().chunks;
        if (kept.file != ifile || ifile <= 0 || t.file != 0 || !t.owner.empty()) return false;
        t = kept;
        return true;
    };
}

// ---- PTAB73 / PTCL73 ------------------------------------------------------------

namespace {

void ptab_error(int st, std::string_view text) {
    dhs_print(" *** ERROR PTAB73, FLAG=" + dhs_i(st, 6) + std::string(text));
}

// Allocation refusal in PTAB73: -7313 or -7319 with the report.
[[nodiscard]] int ptab_alloc_fail(Word idgr, const PointerTableHeader& h) {
    const Word flag = dhs_error();
    const int st = alloc_status(-rc::kTableAllocation);
    if (st == -rc::kTableAllocation) {
        dhs_print(" *** ERROR PTAB73, FLAG=" + dhs_i(st, 6) + " DHS ERROR FLAG=" + dhs_i(flag, 6));
        dhs_print("     Error in allocation of pointer table." + dhs_i(idgr, 6) + dhs_i(h.IATAB, 6) +
                  dhs_i(h.IPTAB, 12) + dhs_i(h.NWTAB, 12));
        rd::take_store_failure();
    }
    return st;
}

// A work array for a temporary table of NAME; 0 and the array in ISLOT, or
// -7311 when none can be had.
[[nodiscard]] int take_scratch(std::string_view name, int& islot) {
    FixedText text(50);
    text.assign("POINTER TABLE");
    text.put(15, rd::name8(name));
    int st = 0;
    for (int tries = 0; tries <= kCdSlots; ++tries) {
        ASCR73("PTAB73", text.view(), islot, st);
        if (st == 0) return 0;
        // Complete the table of another data group that holds one.
        FixedText found(50, "POINTER TABLE");
        int slot = 0, fst = 0;
        CDFIND("PTAB73", found, slot, fst);
        if (fst != 0) break;
        const std::string other(found.sub(15, 8));
        if (PTCL73(other) < 0) break;
        if (kiftool_state().slots[static_cast<std::size_t>(slot - 1)].state == slot_state::kUser)
            (void)RSCR73(slot);  // a user slot: released
    }
    const int e = -rc::kScratchNotLocated;
    ptab_error(e, " Scratch array not available.");
    return e;
}

// Put the table of entry j (header H, its extents set) on the output file
// through PHED73 and zero it. Returns 0 or the negative status.
[[nodiscard]] int table_on_file(Word j, PointerTableHeader& h) {
    h.IATAB = 0;
    h.IPTAB = 0;
    h.IHDADR = 0;
    const int st = PHED73(result_files().CDGNAM[static_cast<std::size_t>(j)].view(), static_cast<int>(index_of(j)),
                          h.nref());
    if (st < 0) return st;
    const Word filled = zero_fill(h.IFTAB, h.IPTAB, std::max<Word>(entry_count(h), 0) + 1);
    if (filled == kFillStopped && dhs_error() >= 0) {
        dhs_print(" *** PTAB73: the fill of the pointer table was stopped by the abort request.");
        return -rc::kTableWrite;
    }
    if (filled < 0) {
        rd::take_store_failure();
        dhs_print(" *** ERROR PTAB73, FLAG=" + dhs_i(-rc::kTableWrite, 6));
        dhs_print("     Error writing to pointer table.");
        return -rc::kTableWrite;
    }
    h.used_to = 0;
    return 0;
}

// Set up entry j's table for extents ITAB (all positive: on the file; else
// temporary in a work array).
[[nodiscard]] int set_up_table(Word j, std::string_view name, const std::array<Word, 3>& itab, int nref, int ntab) {
    ResultFileControl& rf = result_files();
    PointerTableHeader& h = entry_header(j);
    const Word idgr = index_of(j);
    const ResultFileSlot* out = output_slot();
    const int nuse = std::max(nref, 1);
    bool all = true;
    for (int i = 0; i < nuse; ++i) all = all && itab[static_cast<std::size_t>(i)] > 0;
    // Products of the extents stay below the limit.
    if (nref >= 2) {
        double prod = 1.0;
        for (int i = 0; i < nref; ++i) prod *= static_cast<double>(std::max<Word>(itab[static_cast<std::size_t>(i)], 1));
        if (prod > 2147300000.0) {
            const int st = -rc::kReferenceTooLarge;
            ptab_error(st, "");
            dhs_print("     Maximum reference value exceeded. IDGR: " + rd::name8(name) + " NTAB:" + dhs_i(ntab, 4) +
                      " ITAB:" + dhs_i(itab[0], 6) + dhs_i(itab[1], 6) + dhs_i(itab[2], 6));
            return st;
        }
    }
    h.NWTAB = h.NWTAB2 = h.NWTAB3 = 0;
    h.IDSEQ = h.IPSEQ = h.IDSEQ2 = h.IDSEQ3 = 0;
    h.IFTAB = out->IFNUM;
    directory_changed();
    h.IWOTAB = rf.IWODEF;
    h.IHDADR = 0;
    if (all) {
        h.NWALL = itab[0];
        h.NWALL2 = nref >= 2 ? itab[1] : 0;
        h.NWALL3 = nref >= 3 ? itab[2] : 0;
        if (nref == 0 || nref == 1) h.NWALL = itab[0];
        if (!rd::table_within_reading_bound(name, entry_count(h))) return -rc::kTableWrite;
        if (const int room = check_room(name, h.IFTAB, std::max<Word>(entry_count(h), 0) + 1); room < 0) return room;
        const int st = table_on_file(j, h);
        if (st < 0) return st;
        if (nref == 2 && h.record_type() == 0 && h.precision() <= 1) {
            Word addr = 0;
            int cst = 0;
            CHNK73(name, 0, h.IFTAB, addr, 0, cst);
        }
        return 0;
    }
    int islot = 0;
    const int st = take_scratch(name, islot);
    if (st < 0) return st;
    h.IATAB = islot;
    h.IPTAB = IACD03(islot, 1);
    if (dhs_error() < 0 || h.IPTAB <= 0) {
        (void)RSCR73(islot);  // the user slot just taken: released
        h.IATAB = 0;
        return ptab_alloc_fail(idgr, h);
    }
    h.NWALL = -1;
    h.NWALL2 = nref >= 2 ? std::max<Word>(itab[1], 0) : 0;
    h.NWALL3 = nref >= 3 ? std::max<Word>(itab[2], 0) : 0;
    if (write_table_slot(h, 0, 0) < 0) {
        rd::take_store_failure();
        return ptab_alloc_fail(idgr, h);
    }
    return 0;
}

// The record's reference values for the completion of a temporary table.
[[nodiscard]] bool record_refs(const PointerTableHeader& h, Word addr, std::array<Word, 3>& r) {
    const int nref = h.nref();
    const bool t5 = h.record_type() == 5;
    std::array<int, 3> pos = {2, 3, 4};
    if (nref == 2 && t5) pos = {2, 6, 0};
    const int need = nref == 2 && t5 ? 6 : nref + 1;
    std::array<double, 6> v{};
    Word ip = addr;
    if (h.double_precision()) {
        MARD02(h.IFTAB, ip, need, std::span<double>(v.data(), static_cast<std::size_t>(need)));
    } else {
        std::array<float, 6> f{};
        MARS02(h.IFTAB, ip, need, std::span<float>(f.data(), static_cast<std::size_t>(need)));
        for (int i = 0; i < need; ++i) v[static_cast<std::size_t>(i)] = f[static_cast<std::size_t>(i)];
    }
    if (dhs_error() < 0) return false;
    for (int i = 0; i < nref; ++i) {
        const double x = v[static_cast<std::size_t>(pos[static_cast<std::size_t>(i)] - 1)];
        r[static_cast<std::size_t>(i)] = std::fabs(x) < 9.0e15 ? static_cast<Word>(std::llround(x)) : 0;
    }
    return true;
}

void ptcl_error(int st, std::string_view text) {
    dhs_print(" *** ERROR FROM PTCL73, ERROR FLAG=" + dhs_i(st, 6));
    dhs_print(std::string(text));
}

}  // namespace

Word read_link_word(Word file, Word p) {
    const Word sp = nspi();
    std::array<Word, 1> v{};
    Word ip = (p - sp - 1) / sp + 1;
    MARI02(file, ip, 1, v);
    return v[0];
}

void write_link_word(Word file, Word p, Word value) {
    const Word sp = nspi();
    const std::array<Word, 1> v{value};
    Word ip = (p - sp - 1) / sp + 1;
    MAWI02(file, ip, 1, v);
}

Word read_chain_link(const PointerTableHeader& h, Word p) {
    if (!h.double_precision()) return read_link_word(h.IFTAB, p);
    std::array<Word, 1> v{};
    Word ip = p - 1;
    MARD02(h.IFTAB, ip, 1, v);
    return v[0];
}

void write_chain_link(const PointerTableHeader& h, Word p, Word value) {
    if (!h.double_precision()) return write_link_word(h.IFTAB, p, value);
    const std::array<double, 1> v{std::bit_cast<double>(value)};
    Word ip = p - 1;
    MAWT02(h.IFTAB, ip, 1, v);
}

bool rd::read_count_value(const PointerTableHeader& h, Word p, double& v) {
    Word ip = p;
    if (h.double_precision()) {
        std::array<double, 1> a{};
        MARD02(h.IFTAB, ip, 1, a);
        v = a[0];
    } else {
        std::array<float, 1> a{};
        MARS02(h.IFTAB, ip, 1, a);
        v = a[0];
    }
    return dhs_error() >= 0;
}

bool rd::record_count(const PointerTableHeader& h, Word p, Word& len) {
    double v = 0;
    if (!read_count_value(h, p, v)) return false;
    len = std::fabs(v) < 1.0e15 ? static_cast<Word>(std::llround(v)) : 0;
    return true;
}

void rd::give_back_record(const PointerTableHeader& h, Word p, Word nw) {
    if (h.double_precision())
        REMD03(h.IFTAB, p, nw);
    else
        REMS03(h.IFTAB, p, nw);
}

int rd::release_scratch_table(PointerTableHeader& h) {
    if (h.IATAB <= 0) return 0;
    const Word saved = dhs_error();
    if (h.IPTAB > 0 && saved >= 0) {
        RECD03(h.IATAB, h.IPTAB, 1);
        if (dhs_error() < 0) restore_dhs_error(saved);
    }
    const int st = RSCR73(static_cast<int>(h.IATAB));
    h.IATAB = 0;
    return st < 0 ? -rc::kScratchNotLocated : 0;
}

int rd::complete_entry(Word j, std::string_view caller) {
    if (const int held = put_back_held_counts(); held < 0) return held;
    ResultFileControl& rf = result_files();
    PointerTableHeader& h = entry_header(j);
    if (!h.temporary()) return 0;
    const std::string nm = entry_name(j);
    const Word idgr = index_of(j);
    const PointerTableHeader old = h;  // the work array's view of the table
    const int nref = h.nref();
    const ResultFileSlot* out = output_slot();
    if (out && out->is_kulmex()) h.IFTAB = out->IFNUM;
    directory_changed();
    h.NWALL = std::max<Word>(h.NWTAB, 0);
    h.NWALL2 = nref >= 2 ? std::max<Word>(h.NWTAB2, 0) : 0;
    h.NWALL3 = nref >= 3 ? std::max<Word>(h.NWTAB3, 0) : 0;
    h.IDSEQ = 0;
    const int st = table_on_file(j, h);
    if (st < 0) {
        h = old;  // still temporary: nothing lost
        return st;
    }
    int status = 0;
    auto fail = [&](int code, std::string_view text) {
        (void)take_dhs_error();  // answered by CODE, reported below
        ptcl_error(code, text);
        return code;
    };
    std::vector<Word> buf(static_cast<std::size_t>(kTablePiece));
    if (nref <= 1) {
        // Slots 0..NWTAB, piece by piece.
        Word from = old.IPTAB, to = h.IPTAB, left = old.NWTAB + 1;
        h.used_to = std::max<Word>(old.NWTAB, 0);
        while (left > 0) {
            const Word k = std::min<Word>(left, kTablePiece);
            NCDR01(old.IATAB, from, k, std::span<Word>(buf.data(), static_cast<std::size_t>(k)));
            if (dhs_error() < 0) return fail(-rc::kTableRead, "     Error reading from pointer table.");
            MAWI02(h.IFTAB, to, k, std::span<const Word>(buf.data(), static_cast<std::size_t>(k)));
            if (dhs_error() < 0) return fail(-rc::kTableWrite, "     Error writing to pointer table.");
            left -= k;
        }
    } else {
        Word from = old.IPTAB + 1, left = old.IDSEQ;
        while (left > 0) {
            const Word k = std::min<Word>(left, kTablePiece);
            NCDR01(old.IATAB, from, k, std::span<Word>(buf.data(), static_cast<std::size_t>(k)));
            if (dhs_error() < 0) return fail(-rc::kTableRead, "     Error reading from pointer table.");
            left -= k;
            for (Word i = 0; i < k; ++i) {
                const Word addr = buf[static_cast<std::size_t>(i)];
                if (addr == 0) continue;
                std::array<Word, 3> r{};
                if (!record_refs(h, addr, r)) return fail(-rc::kTableRead, "     Error reading from pointer table.");
                const Word s = table_slot(h, r);
                if (s <= 0) return fail(-rc::kTableRead, "     Error reading from pointer table.");
                Word in_slot = 0;
                if (read_table_slot(h, s, in_slot) < 0)
                    return fail(-rc::kTableRead, "     Error reading from pointer table.");
                if (in_slot == 0) {
                    if (write_table_slot(h, s, addr) < 0)
                        return fail(-rc::kTableWrite, "     Error writing to pointer table.");
                    continue;
                }
                if (nref == 2 && h.record_type() == 5) {
                    // Append to the chain of this identification.
                    Word p = in_slot;
                    for (int steps = 0;; ++steps) {
                        const Word link = read_chain_link(h, p);
                        if (dhs_error() < 0 || steps > 10000000 || p == addr) {
                            const int e = -rc::kNoSlot;
                            (void)take_dhs_error();  // answered by E, reported below
                            ptcl_error(e, "     Error in chaining of records. IDGR:" + nm);
                            return e;
                        }
                        if (link <= 0) break;
                        p = link;
                    }
                    write_chain_link(h, p, addr);
                    write_chain_link(h, addr, 0);
                    if (dhs_error() < 0) return fail(-rc::kTableWrite, "     Error writing to pointer table.");
                } else {
                    status = rc::kAlreadyEstablished;
                    if (rf.IPRSW > 0)
                        dhs_print("     Record is already established. IDGR:" + nm + dhs_i(nref, 8) + dhs_i(r[0], 8) +
                                  dhs_i(r[1], 8));
                }
            }
        }
    }
    // The work array goes back.
    PointerTableHeader scratch = old;
    const int rs = rd::release_scratch_table(scratch);
    if (rs < 0) {
        const int e = -rc::kScratchNotLocated;
        dhs_print(" *** ERROR PTCL73, FLAG=" + dhs_i(e, 6) + " Scratch array not available.");
        return e;
    }
    if (!text_equal(nm, "PTAB") && h.IKTPOS > 0) {
        const std::array<Word, 1> v{h.IHDADR};
        Word ip = h.IKTPOS;
        MAWI02(h.IFTAB, ip, 1, v);
        if (dhs_error() < 0) return fail(-rc::kTableWrite, "     Error writing to pointer table.");
    }
    if (rf.IPRSW >= 2) dhs_print("     Pointer table completed. IDGR: " + nm + dhs_i(h.NWTAB, 8));
    (void)caller;
    (void)idgr;
    return status;
}

int PTCL73(std::string_view name) {
    if (const int held = rd::put_back_held_counts(); held < 0) return held;
    const ResultFileSlot* out = output_slot();
    if (!out || !out->is_kulmex()) return 0;
    int idx = 0, nref = 0, itype = 0, st = 0;
    IDGW73(name, idx, nref, itype, st);
    if (idx <= 0 || !header_at(idx).temporary()) return 0;
    const int r = rd::complete_entry(entry_of(idx), "PTCL73");
    if (r < 0) error_return73("PTCL73", r);
    return r;
}

// ---- PTAB73 ---------------------------------------------------------------------
//
// PTAB73 on a direct-access file: identify the data group; a group with a
// table gets it laid out anew for the extents asked (its records carried
// over, the old table given back), unless the extents would shrink it or are
// those it has; a group without one gets a new entry and a table.

namespace {

// What an existing table's extents ask of it.
enum class SizeRequest { Reduce, Same, Other };

SizeRequest size_request(const PointerTableHeader& h, const std::array<Word, 3>& itab) {
    const std::array<Word, 3> inuse = {h.NWTAB, h.NWTAB2, h.NWTAB3};
    const std::array<Word, 3> alloc = {h.NWALL, h.NWALL2, h.NWALL3};
    bool reduce = false, same = true;
    for (int i = 0; i < std::max(h.nref(), 1); ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (itab[k] > 0 && itab[k] < inuse[k]) reduce = true;
        if (itab[k] != alloc[k]) same = false;
    }
    return reduce ? SizeRequest::Reduce : same ? SizeRequest::Same : SizeRequest::Other;
}

// The reference values of slot (row R, column C, both from 0) of table OLD.
std::array<Word, 3> slot_refs(const PointerTableHeader& old, Word r, Word c) {
    if (old.nref() <= 1) return {c + 1, 0, 0};
    if (old.nref() == 2) return {r + 1, c + 1, 0};
    return {r / old.NWALL2 + 1, r % old.NWALL2 + 1, c + 1};
}

// The record address A of slot (R, C) of table OLD into table H, laid out
// anew: by its reference values, or for a temporary table of more values
// as the next of the run of addresses (COLLECTED of them so far). A failure
// stays in the data store's error flag.
void carry_slot(PointerTableHeader& h, const PointerTableHeader& old, Word r, Word c, Word a, Word& collected) {
    if (!h.temporary()) {
        if (const Word s = table_slot(h, slot_refs(old, r, c)); s > 0) (void)write_table_slot(h, s, a);
    } else if (h.nref() <= 1) {
        (void)write_table_slot(h, c + 1, a);
        h.NWTAB = std::max<Word>(h.NWTAB, c + 1);
    } else {
        (void)write_table_slot(h, ++collected, a);
        h.IDSEQ = collected;
    }
}

// Every record of table OLD (on the file) into H, read row by row in pieces,
// and the highest reference values in use kept. A failure ends the walk
// through the data store's error flag.
void carry_slots(PointerTableHeader& h, const PointerTableHeader& old) {
    std::vector<Word> row(static_cast<std::size_t>(kTablePiece));
    const Word rows = old.nref() <= 1 ? 1 : (old.nref() == 2 ? old.NWALL : old.NWALL * old.NWALL2);
    const Word width = old.nref() <= 1 ? old.NWALL : (old.nref() == 2 ? old.NWALL2 : old.NWALL3);
    Word collected = 0;
    for (Word r = 0; r < rows && dhs_error() >= 0; ++r) {
        for (Word c0 = 0; c0 < width && dhs_error() >= 0; c0 += kTablePiece) {
            const Word k = std::min<Word>(kTablePiece, width - c0);
            Word ip = old.IPTAB + 1 + r * width + c0;
            MARI02(old.IFTAB, ip, k, std::span<Word>(row.data(), static_cast<std::size_t>(k)));
            for (Word i = 0; i < k && dhs_error() >= 0; ++i)
                if (const Word a = row[static_cast<std::size_t>(i)]; a != 0) carry_slot(h, old, r, c0 + i, a, collected);
        }
    }
    h.NWTAB = std::max(h.NWTAB, old.NWTAB);
    h.NWTAB2 = std::max(h.NWTAB2, old.NWTAB2);
    h.NWTAB3 = std::max(h.NWTAB3, old.NWTAB3);
    if (h.temporary() && h.nref() >= 2) h.NWTAB = old.NWTAB;
}

// The old header record (index block of OLDL words) and table back to the
// file's free areas. 0 or -7322 (reported).
[[nodiscard]] int give_back_table(const PointerTableHeader& old, Word oldL) {
    if (old.IHDADR <= 0) return 0;
    REMI03(old.IFTAB, old.IHDADR, 3 + oldL + std::max<Word>(entry_count(old), 0) + 1);
    if (dhs_error() >= 0) return 0;
    rd::take_store_failure();
    dhs_print(" *** ERROR PTAB73, FLAG=" + dhs_i(-rc::kTableRelease, 6));
    dhs_print("     Error releasing pointer table.");
    return -rc::kTableRelease;
}

// The data group's slot in the file key table points at its header record
// again (0 while the table is temporary); "PTAB", the key table, has none.
void point_key_slot(const PointerTableHeader& h, std::string_view nm) {
    if (text_equal(nm, "PTAB") || h.IKTPOS <= 0) return;
    const std::array<Word, 1> v{h.temporary() ? 0 : h.IHDADR};
    Word ip = h.IKTPOS;
    MAWI02(h.IFTAB, ip, 1, v);
    rd::take_store_failure();  // the key table is written again when the superelement is saved
}

// The existing table of entry j (index IDX) for the extents ITAB. 7310 (it
// has them, or now has them), 7333 (they would shrink it), or negative.
[[nodiscard]] int resize_table(Word j, int idx, const std::string& nm, const std::array<Word, 3>& itab, int ntab) {
    const ResultFileControl& rf = result_files();
    PointerTableHeader& h = entry_header(j);
    if (h.temporary()) {
        const int st = rd::complete_entry(j, "PTAB73");
        if (st < 0) return st;
    }
    if (rf.IPRSW > 0) dhs_print(" Pointer table already exists. IDGR: " + nm);
    switch (size_request(h, itab)) {
    case SizeRequest::Reduce:
        if (rf.IPRSW >= 0) {
            dhs_print("     WARNING PTAB73, IDGR: " + nm);
            dhs_print("     Attempt to reduce pointer table size is ignored.");
        }
        return rc::kReduceIgnored;
    case SizeRequest::Same:
        if (rf.IPRSW > 0) dhs_print("     Pointer table already has requested size. IDGR: " + nm);
        return rc::kTableExists;
    case SizeRequest::Other: break;
    }
    // Set the table up anew and carry the old slots over.
    const PointerTableHeader old = h;
    const Word oldL = rd::header_block(old)[0];
    if (const int st = set_up_table(j, nm, itab, h.nref(), ntab); st < 0) {
        h = old;
        return st;
    }
    h.NRTAB = old.NRTAB;
    h.IKTPOS = old.IKTPOS;
    h.IRFTAB = old.IRFTAB;
    carry_slots(h, old);
    if (dhs_error() < 0) {
        rd::take_store_failure();
        dhs_print(" *** ERROR PTAB73, FLAG=" + dhs_i(-rc::kTableWrite, 6));
        dhs_print("     Error writing to pointer table.");
        return -rc::kTableWrite;
    }
    if (const int st = give_back_table(old, oldL); st < 0) return st;
    if (!h.temporary()) {
        if (const int ph = PHED73(nm, idx, h.nref()); ph < 0) return ph;
    }
    point_key_slot(h, nm);
    return rc::kTableExists;
}

// A new entry, the first free one, with a table of code CODE for the
// extents ITAB. 0 or negative.
[[nodiscard]] int new_table(const std::string& nm, const std::array<Word, 3>& itab, int nref, int itype, int ntab,
                            int code) {
    ResultFileControl& rf = result_files();
    Word j = 0;
    for (Word k = 1; k <= rf.NGROUP && j == 0; ++k)
        if (rf.CDGNAM[static_cast<std::size_t>(k)].is_blank() && entry_header(k).IFTAB == 0) j = k;
    if (j == 0) {
        if (rf.NGROUP + 1 > kMaxDataGroups) {
            const int e = -rc::kTooManyTables;
            dhs_print(" *** ERROR PTAB73, ERROR FLAG=" + dhs_i(e, 6) + " NGROUP:" + dhs_i(rf.NGROUP + 1, 4));
            dhs_print("     Too many pointer tables. IDGR: " + nm);
            return e;
        }
        j = ++rf.NGROUP;
    }
    PointerTableHeader& h = entry_header(j);
    h = PointerTableHeader{};
    rd::note_table_gone(j);
    h.NRTAB = code;
    rf.CDGNAM[static_cast<std::size_t>(j)].assign(nm);
    directory_changed();
    if (rf.IPRSW >= 3) {
        dhs_print("     Pointer table to be created. IDGR: " + nm + " IND:" + dhs_i(index_of(j), 8));
        dhs_print("     NTAB:" + dhs_i(ntab, 8) + " NREF:" + dhs_i(nref, 8) + " IREC:" + dhs_i(itype, 8) + " ITAB:" +
                  dhs_i(itab[0], 8) + dhs_i(itab[1], 8) + dhs_i(itab[2], 8));
    }
    if (const int st = set_up_table(j, nm, itab, nref, ntab); st < 0) {
        clear_entry(j);
        return st;
    }
    if (rf.IPRSW >= 2) {
        dhs_print("     Pointer table created. IDGR: " + nm + " IND:" + dhs_i(index_of(j), 8));
        std::string line = "     NREF:" + dhs_i(nref, 8) + "ITAB:";
        for (int i = 0; i < std::max(nref, 1); ++i) line += dhs_i(itab[static_cast<std::size_t>(i)], 8);
        dhs_print(line);
    }
    return 0;
}

}  // namespace

int PTAB73(std::string_view name, std::span<const int> itab_in, int ntab) {
    if (const int held = rd::put_back_held_counts(); held < 0) return held;
    const ResultFileSlot* out = output_slot();
    std::array<Word, 3> itab{};
    for (std::size_t i = 0; i < 3 && i < itab_in.size(); ++i) itab[i] = itab_in[i];
    const std::string nm = rd::name8(name);
    if (!out) {
        ptab_error(-rc::kImpossibleFileType, "");
        return -rc::kImpossibleFileType;
    }
    if (out->is_sequential()) return rd::ptab_sequential(nm, itab, ntab);
    if (!out->is_kulmex()) return -rc::kImpossibleFileType;

    int idx = 0, nref = 0, itype = 0, ist = 0;
    IDGW73(nm, idx, nref, itype, ist);
    if (idx <= 0 && ist == rc::kUnknownDataGroup) {
        nref = (ntab % 100) % 10;
        itype = (ntab % 100) / 10;
    }
    if (idx < 0 || nref < 0 || nref > 3 || (idx == 0 && ist != rc::kNoPointerTable && ist != rc::kUnknownDataGroup)) {
        const int e = -rc::kCreateFailed;
        ptab_error(e, " Failure to create pointer table. IDGR: " + nm + dhs_i(ntab, 6) + dhs_i(itab[0], 6) +
                          dhs_i(itab[1], 6) + dhs_i(itab[2], 6));
        return e;
    }
    if (idx > 0) return resize_table(entry_of(idx), idx, nm, itab, ntab);
    const int precision = ntab / 100 == 0 ? 1 : ntab / 100;
    return new_table(nm, itab, nref, itype, ntab, 100 * precision + 10 * itype + nref);
}

}  // namespace brx
