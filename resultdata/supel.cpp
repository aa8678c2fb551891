// Superelements of a direct-access results file: saving the output file's
// data groups under a reference (PSEL73), selecting a reference on the input
// file (CSEL73) and releasing the data groups of the current files (RSEL73).
//
// On the file: the file key table is the pointer table of the data group
// "PTAB" (one slot per directory position, slot 0 the reference, the slot
// count in its header's NWTAB word); a RESULTS record in the head chain holds
// the reference and the word address of the key table's header record.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/internal/writtenlog.h"
#include "resultdata/resfile.h"

namespace brx {
namespace {

constexpr Word kNewArea = 512;

bool is_hierarchy(std::string_view name, bool with_stat) {
    return text_equal(name, "HIERARCH") || text_equal(name, "HSUPTRAN") || (with_stat && text_equal(name, "HSUPSTAT"));
}

PointerTableHeader& hdr(Word j) { return result_files().header[static_cast<std::size_t>(j - 1)]; }
FixedText& nam(Word j) { return result_files().CDGNAM[static_cast<std::size_t>(j)]; }

// A header record read from the file.
struct HeaderRecord {
    std::string name;
    Word first = 0;  // first packed word (0: empty)
    Word l = 0;
    std::vector<Word> w;  // the L - 1 words after L
};

// Read the header record at integer address ADDR of F. 0 read; -7324 a read
// that fails; -7337 a length that is not 5, 7 or 9.
[[nodiscard]] int read_header_record(Word f, Word addr, HeaderRecord& r) {
    if (const int held = rd::put_back_held_counts(); held < 0) return held;
    std::array<std::int32_t, 3> text{};
    Word ip = rd::single_of(addr);
    MARS02(f, ip, 3, text);
    std::array<Word, 1> l{};
    Word il = addr + 3;
    MARI02(f, il, 1, l);
    if (dhs_error() < 0) {
        rd::take_store_failure();
        return -rc::kTableRead;
    }
    r.first = text[0];
    r.name = unpack_text(text);
    r.l = l[0];
    if (r.first == 0) return 0;
    if (r.l != 5 && r.l != 7 && r.l != 9) return -rc::kTableCorrupt;
    r.w.assign(static_cast<std::size_t>(r.l - 1), 0);
    MARI02(f, il, r.l - 1, r.w);
    if (dhs_error() < 0) {
        rd::take_store_failure();
        return -rc::kTableRead;
    }
    return 0;
}

// The header words of a header record (NREF from its code). False when the
// words do not make a sound table.
[[nodiscard]] bool header_from_record(const HeaderRecord& r, PointerTableHeader& h) {
    h = PointerTableHeader{};
    h.NRTAB = r.w[0];
    h.IPTAB = r.w[1];
    h.NWTAB = r.w[2];
    h.NWALL = r.w[3];
    const int nref = h.nref();
    if (h.NRTAB < 0 || h.IPTAB <= 0) return false;
    if (r.l >= 7) {
        h.NWTAB2 = r.w[4];
        h.NWALL2 = r.w[5];
        if (r.l == 9) {
            h.NWTAB3 = r.w[6];
            h.NWALL3 = r.w[7];
        }
    } else if (nref == 2) {
        h.NWTAB2 = h.NWTAB % 100000;
        h.NWTAB /= 100000;
        h.NWALL2 = h.NWALL % 100000;
        h.NWALL /= 100000;
    } else if (nref == 3) {
        h.NWTAB3 = h.NWTAB % 1000;
        h.NWTAB2 = (h.NWTAB % 1000000) / 1000;
        h.NWTAB /= 1000000;
        h.NWALL3 = h.NWALL % 1000;
        h.NWALL2 = (h.NWALL % 1000000) / 1000;
        h.NWALL /= 1000000;
    }
    if ((nref == 2 && r.l == 9) || (nref == 3 && r.l == 7) || (nref <= 1 && r.l != 5)) return false;
    return h.NWTAB >= 0 && h.NWALL >= 0 && h.NWTAB2 >= 0 && h.NWALL2 >= 0 && h.NWTAB3 >= 0 && h.NWALL3 >= 0;
}

// The key table at integer address KADDR of F back to the file's free areas
// (nothing when the address holds no key table).
void give_back_key_table(Word f, Word kaddr) {
    HeaderRecord r;
    if (read_header_record(f, kaddr, r) == 0 && text_equal(r.name, "PTAB") && r.l == 5) {
        const Word n = std::max<Word>(r.w[3], 0);
        REMI03(f, kaddr, 3 + r.l + n + 1);
    }
    rd::take_store_failure();
}

void write_word(Word f, Word addr, Word v) {
    const std::array<Word, 1> a{v};
    Word ip = addr;
    MAWI02(f, ip, 1, a);
}

}  // namespace

int rd::release_entries(const std::set<Word>& files, std::string_view caller, bool keep_hierarchy) {
    ResultFileControl& rf = result_files();
    Word mode = 0;
    const bool split = SOPT73("GET", "SPLIT", mode);
    for (Word j = rf.NGROUP; j >= 1; --j) {
        PointerTableHeader& h = hdr(j);
        if (nam(j).is_blank() || !files.count(h.IFTAB)) continue;
        if (keep_hierarchy && is_hierarchy(nam(j).view(), false) && !split) continue;
        if (rf.IPRSW >= 3)
            dhs_print("     " + std::string(caller) + ", Release of data group, IDGR: " + nam(j).str() +
                      dhs_i(h.nref(), 8) + dhs_i(index_of(j), 8) + dhs_i(h.NWALL, 8));
        if (h.temporary() && rd::release_scratch_table(h) < 0) {
            const int e = -rc::kScratchNotLocated;
            dhs_print(" *** ERROR " + std::string(caller) + ", FLAG=" + dhs_i(e, 6) + " Scratch array not located.");
            return e;
        }
        clear_entry(j);
    }
    rf.IDGLST = 0;
    return 0;
}

int RSEL73() {
    ResultFileSlot* in = input_slot();
    ResultFileSlot* out = output_slot();
    std::set<Word> files;
    if (out && out->is_kulmex()) {
        files.insert(out->IFNUM);
        if (in && in->is_kulmex()) files.insert(in->IFNUM);
    } else if (in && in->is_kulmex()) {
        files.insert(in->IFNUM);
    }
    if (files.empty()) return 0;
    const int st = rd::release_entries(files, "RSEL73", true);
    if (st < 0) return st;
    for (ResultFileSlot* s : {out, in}) {
        if (s && s->is_kulmex()) {
            s->IKTADR = 0;
            s->ISEREF = -1;
        }
    }
    return 0;
}

// ---- PSEL73 -------------------------------------------------------------------

namespace {

[[nodiscard]] int psel_fail(int e) {
    error_return73("PSEL73", e);
    rd::take_store_failure();
    return e;
}

// Record the key table at KADDR under IREF in the head chain of F.
[[nodiscard]] int record_results(Word f, int iref, Word kaddr, Word& old_kaddr) {
    ResultFileControl& rf = result_files();
    old_kaddr = 0;
    Word nwr = dhs_buffer_size();
    const Word sp = dhs_nspi();
    Word addr = 1, version = 1, area_end = std::max<Word>(nwr * sp, kNewArea);
    // A scratch file is gone with the run: its changed sectors need not go to
    // the system now (they are written back when their buffers are wanted,
    // and the file is read through the same buffers).
    bool scratch = false;
    auto flush = [&]() {
        if (!scratch) FLSH02(f);
    };
    std::set<Word> seen;
    auto address_words = [&](Word a) -> std::pair<std::int32_t, std::int32_t> {
        std::int32_t lo = 0, hi = 0;
        split_word(a, lo, hi);
        return {lo, version > 1 ? hi : 0};
    };
    auto write_fail = [&](std::string_view kw) {
        dhs_print("     Error writing to addressable results file. CTEXT: " + std::string(kw) + " FILE:" + dhs_i(f, 4));
        return psel_fail(-rc::kAddressableWrite);
    };
    for (int step = 0;; ++step) {
        if (step >= rd::kMaxChainSteps || !seen.insert(addr).second) {
            dhs_print("     Impossible to update file key table.");
            return psel_fail(-rc::kKeyTableUpdate);
        }
        rd::ChainRecord r;
        if (rd::read_chain_record(f, addr, r) != rd::kChainRead) {
            dhs_print("     Error reading pointer table.");
            return psel_fail(-rc::kTableRead);
        }
        if (r.name == "KULMEX" || r.name == "SCRATCH") {
            version = rd::chain_version(r);
            scratch = r.name == "SCRATCH";
        } else if (r.name == "RESULTS" && r.d(1) == iref) {
            const Word old = version > 1 ? join_word(static_cast<std::int32_t>(r.d(2)), static_cast<std::int32_t>(r.d(3))) : r.d(2);
            const auto [lo, hi] = address_words(kaddr);
            Word at = addr;
            if (rd::write_chain_record(f, at, "RESULTS", {iref, lo, hi, 0}) < 0) return write_fail("RESULTS");
            flush();
            old_kaddr = old;
            if (rf.IPRSW >= 2)
                dhs_print("     Superelement reference already exists, IDGR: RESULTS  IREF:" + dhs_i(iref, 8));
            return rc::kReferenceExists;
        } else if (r.name == "IEXT") {
            const Word to = rd::iext_target(r, version);
            const Word size = version > 1 ? r.d(4) : r.d(3);
            addr = to;
            area_end = to + std::max<Word>(size, 1) - 1;
            continue;
        } else if (r.name == "IEND") {
            const Word n = r.n;
            if (area_end < addr + 2 * n + 10) {
                const Word area = IAMS03(f, kNewArea);
                if (dhs_error() < 0 || area <= 0) {
                    rd::take_store_failure();
                    dhs_print("     Error in allocation of result file record.");
                    return psel_fail(-rc::kRecordAllocation);
                }
                if (area > 2147483640) dhs_print("     Large extension pointer" + dhs_i(area, 15));
                const auto [lo, hi] = address_words(area);
                Word at = addr;
                const std::vector<std::int32_t> link = version > 1 ? std::vector<std::int32_t>{0, lo, hi, static_cast<std::int32_t>(kNewArea)}
                                                                   : std::vector<std::int32_t>{0, lo, static_cast<std::int32_t>(kNewArea), 0};
                // The new area ends in IEND before the link points at it.
                Word end_at = area;
                if (rd::write_chain_record(f, end_at, "IEND", {0, 0, 0, 0}) < 0) return write_fail("IEND");
                if (rd::write_chain_record(f, at, "IEXT", link) < 0) return write_fail("IEXT");
                addr = area;
                area_end = area + kNewArea - 1;
            }
            const auto [lo, hi] = address_words(kaddr);
            Word at = addr;
            // IEND first behind the new record, then the record over the old IEND.
            Word end_at = addr + r.n + 5;
            if (rd::write_chain_record(f, end_at, "IEND", {0, 0, 0, 0}) < 0) return write_fail("IEND");
            if (rd::write_chain_record(f, at, "RESULTS", {iref, lo, hi, 0}) < 0) return write_fail("RESULTS");
            flush();
            if (dhs_error() < 0) return write_fail("RESULTS");
            return 0;
        }
        addr = r.next();
    }
}

}  // namespace

int PSEL73(int iref) { return PSEL73(iref, true); }

int PSEL73(int iref, bool note_top) {
    ResultFileControl& rf = result_files();
    ResultFileSlot* out = output_slot();
    if (!out || !out->is_kulmex()) return 0;
    if (dhs_error() < 0) return psel_fail(-rc::kTableRead);
    if (const int held = rd::put_back_held_counts(); held < 0) return psel_fail(held);
    const Word f = out->IFNUM;
    if (iref == 0 && note_top)
        dhs_print("  ** Superelement reference" + dhs_i(iref, 4) + " should not be used." +
                  "     it may not be uniquely restored.");

    // The key table: one slot per directory position.
    const Word ngroup = rf.NGROUP;
    const std::array<int, 3> itab = {static_cast<int>(ngroup), 0, 0};
    int st = PTAB73("PTAB", itab, 1);
    if (st < 0) return psel_fail(st);
    int ind = 0, nref = 0, irec = 0, ist = 0;
    IDGW73("PTAB", ind, nref, irec, ist);
    rf.IDGLST = 0;
    if (ind <= 0) return psel_fail(-rc::kCreateFailed);
    const Word kj = entry_of(ind);
    if (hdr(kj).temporary()) {
        st = rd::complete_entry(kj, "PSEL73");
        if (st < 0) return psel_fail(st);
    }
    PointerTableHeader& key = hdr(kj);
    const Word slots = std::max<Word>(key.NWALL, 0);
    out->IKTADR = key.IHDADR;
    if (key.IFTAB > 0 && key.IPTAB > 2) {
        write_word(f, key.IPTAB, iref);
        write_word(f, key.IPTAB - 2, slots);
        if (dhs_error() < 0) {
            dhs_print("     Error writing to pointer table.");
            return psel_fail(-rc::kTableWrite);
        }
    }
    auto put_slot = [&](Word j, Word v) {
        if (j >= 1 && j <= slots) write_word(f, key.IPTAB + j, v);
    };
    for (Word j = rf.NGROUP; j >= 1; --j) {
        if (j == kj) {
            put_slot(j, 0);
            continue;
        }
        PointerTableHeader& h = hdr(j);
        if (!nam(j).is_blank() && h.IFTAB == f && h.IRFTAB == 0) h.IRFTAB = iref;
        if (nam(j).is_blank() || h.IFTAB != f || h.IRFTAB != iref) {
            put_slot(j, 0);
            continue;
        }
        if (h.temporary()) {
            st = rd::complete_entry(j, "PSEL73");
            if (st < 0) return psel_fail(st);
        }
        rd::note_table_saved(f, j, iref);
        if (h.IFTAB > 0 && h.IPTAB > 2) {
            st = PHED73(nam(j).view(), static_cast<int>(index_of(j)), h.nref());
            if (st < 0) return psel_fail(-rc::kTableWrite);
        } else {
            dhs_print("     Error writing to pointer table.IDGR: " + nam(j).str());
            dhs_print("      FILE:" + dhs_i(h.IFTAB, 4) + " POINTER:" + dhs_i(h.IPTAB, 12) + " SIZE:" + dhs_i(h.NWTAB, 12));
        }
        if (j <= slots) {
            put_slot(j, h.IFTAB == 0 ? 0 : h.IHDADR);
            h.IKTPOS = key.IPTAB + j;
        }
        if (dhs_error() < 0) {
            dhs_print("     Error writing to pointer table.");
            return psel_fail(-rc::kTableWrite);
        }
        if (rf.IPRSW >= 3)
            dhs_print("     PSEL73, Data group header saved, IDGR: " + nam(j).str() + " NREF:" + dhs_i(h.nref(), 4) +
                      " IND:" + dhs_i(index_of(j), 4) + " NWALL:" + dhs_i(h.NWALL, 10));
    }

    Word old_kaddr = 0;
    const int rst = record_results(f, iref, key.IHDADR, old_kaddr);
    if (rst < 0) return rst;
    SuperelementMark& mark = rf.mark;
    const bool marked = mark.active && mark.file == f;
    if (marked) mark.saved.push_back(key.IHDADR);
    if (old_kaddr > 0) {
        // The old key table goes back to the file's free areas; under a mark
        // only when the command keeps what it saved.
        if (marked)
            mark.replaced.push_back(old_kaddr);
        else
            give_back_key_table(f, old_kaddr);
    }
    out->ISEREF = iref;
    clear_entry(kj);
    return rst;
}

// ---- CSEL73 -------------------------------------------------------------------
//
// CSEL73: release the data groups of the superelement selected before, find
// the RESULTS record of the reference in the head chain (the first one when
// reference 1 is not there), read the key table it names, and restore into
// the directory the header of every data group the key table lists.

namespace {

// The data groups of F selected before leave the directory; the hierarchy
// groups stay until the new key table brings its own.
void release_selection(Word f) {
    ResultFileControl& rf = result_files();
    for (Word j = rf.NGROUP; j >= 1; --j) {
        PointerTableHeader& h = hdr(j);
        if (nam(j).is_blank() || h.IFTAB != f) continue;
        if (h.NWTAB != 0 && is_hierarchy(nam(j).view(), true)) continue;
        if (h.temporary()) {
            // A work array that cannot be given back stays taken; the entry goes all the same.
            (void)rd::release_scratch_table(h);
        } else if (h.NWTAB != 0 && h.IATAB > 0) {
            Word words = h.NWALL;
            if (h.nref() == 2) words = h.NWALL * h.NWALL2;
            if (h.nref() == 3) words = h.NWALL * h.NWALL2 * h.NWALL3;
            RECD03(h.IATAB, h.IPTAB, words + 1);
            rd::take_store_failure();
        }
        clear_entry(j);
    }
    rf.IDGLST = 0;
}

// One walk of F's head chain to the RESULTS record of reference IREF (0: the
// first); KADDR the key table's address, IREF the reference found. 0, 7345
// at the chain's end, or negative (the details reported).
[[nodiscard]] int find_results(Word f, int& iref, Word& kaddr) {
    const ResultFileControl& rf = result_files();
    Word addr = 1, version = 1;
    int others = 0;
    std::set<Word> seen;
    for (;;) {
        rd::ChainRecord r;
        const int got = seen.insert(addr).second ? rd::read_chain_record(f, addr, r) : rd::kBrokenChainRecord;
        if (got != rd::kChainRead) {
            dhs_print("     Error reading addressable result file.");
            dhs_print("     File:" + dhs_i(f, 4) + " Pointer:" + dhs_i(addr, 12));
            return -rc::kAddressableRead;
        }
        if (rf.IPRSW >= 3) {
            std::string line = "     CSEL73, Text: " + rd::name8(r.name) + " Record:";
            for (std::size_t i = 1; i <= std::min<std::size_t>(5, r.data.size()); ++i) line += dhs_i(r.d(i), 8);
            dhs_print(line);
        }
        if (r.name == "KULMEX" || r.name == "SCRATCH") {
            version = rd::chain_version(r);
        } else if (r.name == "ALLOCATE") {
        } else if (r.name == "RESULTS") {
            if (r.d(1) == iref || iref == 0) {
                iref = static_cast<int>(r.d(1));
                kaddr = version > 1 ? join_word(static_cast<std::int32_t>(r.d(2)), static_cast<std::int32_t>(r.d(3)))
                                    : r.d(2);
                if (kaddr > 0) return 0;
                dhs_print(" *** Pointer table header is empty or destroyed.");
                return -rc::kTableCorrupt;
            }
        } else if (r.name == "IEXT") {
            addr = rd::iext_target(r, version);
            continue;
        } else if (r.name == "IEND") {
            return rc::kReferenceNotFound;
        } else if (++others >= rd::kMaxChainSteps) {
            dhs_print("     Superelement result data not found. IREF:" + dhs_i(iref, 8));
            dhs_print("     CSEL73, Text: " + rd::name8(r.name));
            return -rc::kResultDataNotFound;
        }
        addr = r.next();
    }
}

void header_destroyed(Word f, Word addr, std::string_view text) {
    dhs_print(" *** Pointer table header is empty or destroyed.");
    dhs_print("     File:" + dhs_i(f, 4) + " Pointer:" + dhs_i(addr, 12) + " Text:" + std::string(text));
}

// The key table at KADDR of F: the address of its first slot and its slots
// (slot 0 the reference). 0, or negative (the details reported).
[[nodiscard]] int read_key_table(Word f, Word kaddr, Word& kiptab, std::vector<Word>& slots) {
    HeaderRecord kr;
    const int st = read_header_record(f, kaddr, kr);
    if (st < 0 || kr.first == 0 || !text_equal(kr.name, "PTAB") || kr.l != 5) {
        header_destroyed(f, kaddr, kr.name);
        return st == -rc::kTableRead ? st : -rc::kTableCorrupt;
    }
    const Word n = kr.w[2];
    kiptab = kr.w[1];
    // The slot count must fit the table behind the header and the directory.
    if (n < 0 || n > kMaxDataGroups || n > kr.w[3] || kiptab != kaddr + 3 + kr.l) {
        header_destroyed(f, kaddr, kr.name);
        return -rc::kTableCorrupt;
    }
    slots.assign(static_cast<std::size_t>(n + 1), 0);
    Word ip = kiptab;
    MARI02(f, ip, n + 1, slots);
    if (dhs_error() < 0) {
        dhs_print("     Error reading pointer table." + dhs_i(f, 4) + dhs_i(kiptab, 12));
        return -rc::kTableRead;
    }
    return 0;
}

// The directory entry for data group NM of F: the one it has, or the first
// free one after LAST. 0 when the directory is full.
Word entry_for(Word f, const std::string& nm, Word last) {
    Word j = 0;
    for (Word k = 1; k <= result_files().NGROUP && j == 0; ++k)
        if (nam(k) == nm && hdr(k).IFTAB == f) j = k;
    for (Word k = last + 1; k <= kMaxDataGroups && j == 0; ++k)
        if ((nam(k) == nm && hdr(k).IFTAB == f) || (nam(k).is_blank() && hdr(k).IFTAB == 0)) j = k;
    return j;
}

// The header of every data group the key table's SLOTS list (its first slot
// at KIPTAB) restored into the directory under reference IREF. 0, 7337 when a
// header record was empty (skipped), or negative (the details reported).
[[nodiscard]] int restore_headers(Word f, Word kiptab, const std::vector<Word>& slots, int iref) {
    ResultFileControl& rf = result_files();
    int status = 0;
    Word last = 0;
    for (Word s = 1; s < static_cast<Word>(slots.size()); ++s) {
        const Word addr = slots[static_cast<std::size_t>(s)];
        if (addr == 0) continue;
        HeaderRecord r;
        const int st = addr > 0 ? read_header_record(f, addr, r) : -rc::kTableCorrupt;
        if (st == -rc::kTableRead) {
            dhs_print("     Error reading pointer table." + dhs_i(f, 4) + dhs_i(addr, 12));
            return st;
        }
        if (st == 0 && r.first == 0) {
            status = rc::kTableCorrupt;
            header_destroyed(f, addr, r.name);
            continue;
        }
        PointerTableHeader h;
        if (st < 0 || trim_right(r.name).empty() || !header_from_record(r, h)) {
            header_destroyed(f, addr, r.name);
            return -rc::kTableCorrupt;
        }
        const std::string nm = rd::name8(r.name);
        const Word j = entry_for(f, nm, last);
        if (j == 0) {
            dhs_print("     Maximum number of Pointer tables exceeded.");
            return -rc::kTooManyTables;
        }
        last = j;
        rf.NGROUP = std::max(rf.NGROUP, j);
        nam(j).assign(nm);
        if (rf.IPRSW >= 3 && r.l > 5) dhs_print("     Expanded pointer table header " + nm + " read from file.");
        if (rf.IPRSW > 0 && r.l == 5 && h.nref() >= 2) dhs_print("     Pointer table header " + nm + " expanded in memory.");
        h.IFTAB = f;
        h.IWOTAB = rf.IWODEF;
        h.IHDADR = addr;
        h.IKTPOS = kiptab + s;
        h.IRFTAB = iref;
        hdr(j) = h;
        directory_changed();
        if (rf.IPRSW >= 3)
            dhs_print("     CSEL73, Data group restored, IDGR: " + nm + dhs_i(index_of(j), 8) + dhs_i(h.NRTAB, 8) +
                      dhs_i(h.NWTAB, 8));
    }
    return status;
}

}  // namespace

void CSEL73(int& iref, int& ierr) {
    ierr = 0;
    ResultFileSlot* in = input_slot();
    if (!in || !in->is_kulmex()) {
        if (dhs_error() < 0) {
            ierr = -rc::kAddressableRead;
            error_return73("CSEL73", ierr);
        }
        return;
    }
    if (iref == in->ISEREF) return;
    const Word f = in->IFNUM;
    auto fail = [&](int e) {
        ierr = e;
        error_return73("CSEL73", e);
        rd::take_store_failure();
    };
    in->ISEREF = -1;
    release_selection(f);

    // The RESULTS record of the reference; reference 1 not there: the first.
    Word kaddr = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int st = find_results(f, iref, kaddr);
        if (st < 0) return fail(st);
        if (st == 0) break;
        ierr = rc::kReferenceNotFound;
        if (result_files().IPRSW > 0) dhs_print("     Specified Reference not found. IREF:" + dhs_i(iref, 8));
        rd::take_store_warning();
        if (iref != 1) return;
        iref = 0;
    }
    ierr = 0;
    in->IKTADR = kaddr;

    Word kiptab = 0;
    std::vector<Word> slots;
    if (const int st = read_key_table(f, kaddr, kiptab, slots); st < 0) return fail(st);
    const int st = restore_headers(f, kiptab, slots, iref);
    if (st < 0) return fail(st);
    ierr = st;
    in->ISEREF = iref;
}

// ---- Mark and restore -----------------------------------------------------------

namespace {

// Every data group of F out of the directory, the hierarchy groups too, and
// no superelement selected: the next selection reads them from the file. What
// is written next goes into tables of its own, never into the saved ones.
[[nodiscard]] int forget_selection(Word f) {
    const int st = rd::release_entries({f}, "RSEL73", false);
    for (ResultFileSlot* s : {input_slot(), output_slot()}) {
        if (s && s->is_kulmex() && s->IFNUM == f) {
            s->IKTADR = 0;
            s->ISEREF = -1;
        }
    }
    return st;
}

}  // namespace

int mark_superelements() {
    ResultFileControl& rf = result_files();
    SuperelementMark& mark = rf.mark;
    mark = SuperelementMark{};
    const ResultFileSlot* out = output_slot();
    if (!out || !out->is_kulmex()) return 0;
    const Word f = out->IFNUM;
    Word addr = 1, version = 1;
    std::set<Word> seen;
    for (int step = 0;; ++step) {
        rd::ChainRecord r;
        if (step >= rd::kMaxChainSteps || !seen.insert(addr).second || rd::read_chain_record(f, addr, r) != rd::kChainRead) {
            dhs_print("     Error reading addressable result file.");
            return -rc::kAddressableRead;
        }
        if (r.name == "KULMEX" || r.name == "SCRATCH") {
            version = rd::chain_version(r);
        } else if (r.name == "RESULTS") {
            mark.results.push_back({r.addr, r.data});
        } else if (r.name == "IEXT") {
            addr = rd::iext_target(r, version);
            continue;
        } else if (r.name == "IEND") {
            mark.end = r.addr;
            break;
        }
        addr = r.next();
    }
    mark.file = f;
    mark.active = true;
    // Fails only on a work array it cannot give back, which it reports; the
    // mark stands all the same.
    (void)forget_selection(f);
    return 0;
}

void keep_superelements() {
    SuperelementMark& mark = result_files().mark;
    if (mark.active)
        for (Word kaddr : mark.replaced) give_back_key_table(mark.file, kaddr);
    mark = SuperelementMark{};
}

int restore_superelements() {
    ResultFileControl& rf = result_files();
    SuperelementMark mark = std::move(rf.mark);
    rf.mark = SuperelementMark{};
    if (!mark.active) return 0;
    const Word f = mark.file;
    rd::take_store_failure();
    // The chain ends where it ended; what was appended since (RESULTS records
    // of new references, links to new areas) is cut off.
    Word at = mark.end;
    int status = rd::write_chain_record(f, at, "IEND", {0, 0, 0, 0}) < 0 ? -rc::kAddressableWrite : 0;
    for (const SuperelementMark::Results& r : mark.results) {
        at = r.addr;
        if (rd::write_chain_record(f, at, "RESULTS", r.data) < 0) status = -rc::kAddressableWrite;
    }
    rd::take_store_failure();
    FLSH02(f);
    if (dhs_error() < 0) {
        rd::take_store_failure();
        status = -rc::kAddressableWrite;
    }
    if (status < 0) {
        dhs_print("     Error writing to addressable results file. CTEXT: RESULTS FILE:" + dhs_i(f, 4));
    } else {
        // The key tables written since are referenced no more.
        for (Word kaddr : std::set<Word>(mark.saved.begin(), mark.saved.end())) give_back_key_table(f, kaddr);
    }
    const int st = forget_selection(f);
    return status < 0 ? status : st;
}

}  // namespace brx
