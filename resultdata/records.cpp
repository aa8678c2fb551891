// Records got and put by data group name. The sequential paths are the
// reader and writers of seqread.cpp / seqwrite.cpp over the file slot; the
// direct-access paths work through the data group's pointer table.
//
// Direct access, what holds:
//  - a slot word is the value address of a record (single values, or double
//    values for a data group of code 200 and more), 0 or less when empty;
//  - a record's first value is its word count; a record of record type 5 has
//    a link word in front (the next record of the same identification, 0 at
//    the end of the chain); chains are followed with a step limit;
//  - the walk position of a data group lives in its header (IDSEQ, IDSEQ2,
//    IDSEQ3, IPSEQ) and is moved by GREC73, reset by SFIR73 and the end of
//    a walk, and set by GRES73.
#include "resultdata/records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "datastore/alloc.h"
#include "datastore/cdarrays.h"
#include "datastore/dhs.h"
#include "datastore/dhsmsg.h"
#include "datastore/mdfile.h"
#include "datastore/packtext.h"
#include "datastore/words.h"
#include "resultdata/dgroups.h"
#include "resultdata/resfile.h"
#include "resultdata/seqrecords.h"
#include "platform/numedit.h"

namespace brx {

namespace {

constexpr Word kMaxChainSteps = 10'000'000;

std::string name8(std::string_view name) {
    std::string s(name.substr(0, std::min<std::size_t>(name.size(), 8)));
    s.resize(8, ' ');
    return s;
}

std::string refs_text(std::span<const Word> r, int n) {
    std::string s;
    for (int i = 0; i < n && i < static_cast<int>(r.size()); ++i) s += dhs_i(r[static_cast<std::size_t>(i)], 8);
    return s;
}

seqif::GroupType identify_read(std::string_view name) {
    int ind = 0, nref = 0, irec = 0, ierr = 0;
    IDGR73(name, ind, nref, irec, ierr);
    return {ierr, nref, irec};
}

const seqif::Identify& identify_hook() {
    static const seqif::Identify f = identify_read;
    return f;
}

std::array<float, 4>* input_text_state() {
    ResultFileSlot* in = input_slot();
    return in ? &in->SAVE4 : nullptr;
}

int slot_index(const ResultFileSlot* s) {
    const auto& slots = result_files().slots;
    return static_cast<int>(s - slots.data()) + 1;
}

// A double record converted to single values.
std::vector<double>& double_buffer() {
    static std::vector<double> b;
    return b;
}

bool round_ref(float v, Word& out) {
    int n = 0;
    if (!seqif::word_to_int(static_cast<double>(v), n)) return false;
    out = n;
    return true;
}

// The reference values of a record as it carries them (word 1 the count).
std::array<Word, 3> record_refs(std::span<const float> v, int n, int nref, int irec) {
    std::array<Word, 3> r{};
    auto w = [&](int k) -> Word {
        Word x = 0;
        if (k > n || k > static_cast<int>(v.size()) || !round_ref(v[static_cast<std::size_t>(k - 1)], x)) return 0;
        return x;
    };
    if (nref == 1) r[0] = irec == 3 ? w(3) : w(2);
    if (nref == 2) {
        r[0] = w(2);
        r[1] = irec == 5 ? w(6) : w(3);
    }
    if (nref == 3) r = {w(2), w(3), w(4)};
    return r;
}

// The link word in front of the record at P.
Word read_link(const PointerTableHeader& h, Word p) {
    if (h.double_precision()) {
        std::array<Word, 1> v{};
        Word ip = p - 1;
        MARD02(h.IFTAB, ip, 1, v);
        return v[0];
    }
    return read_link_word(h.IFTAB, p);
}
void write_link(const PointerTableHeader& h, Word p, Word value) {
    if (h.double_precision()) {
        const std::array<double, 1> v{std::bit_cast<double>(value)};
        Word ip = p - 1;
        MAWT02(h.IFTAB, ip, 1, v);
        return;
    }
    write_link_word(h.IFTAB, p, value);
}

// Read the stored record at P: its count and the first min(count, cap)
// values. 0, 7304 (cut), -7325 (data store error), -7356 (count <= 0).
int read_stored(const PointerTableHeader& h, Word p, int& nw, std::span<float> values, int cap, int& count) {
    count = 0;
    if (h.double_precision()) {
        std::array<double, 1> c{};
        Word ip = p;
        MARD02(h.IFTAB, ip, 1, c);
        if (IERR() < 0) return -rc::kAddressableRead;
        if (!(std::fabs(c[0]) < 2e9)) return -rc::kRecordDestroyed;
        count = static_cast<int>(std::lround(c[0]));
    } else {
        std::array<float, 1> c{};
        Word ip = p;
        MARS02(h.IFTAB, ip, 1, c);
        if (IERR() < 0) return -rc::kAddressableRead;
        if (!(std::fabs(c[0]) < 2e9f)) return -rc::kRecordDestroyed;
        count = static_cast<int>(std::lround(c[0]));
    }
    if (count <= 0) {
        nw = count;
        return -rc::kRecordDestroyed;
    }
    int st = 0;
    nw = count;
    if (count > cap) {
        nw = cap;
        st = rc::kLongerThanBuffer;
    }
    Word ip = p;
    if (h.double_precision()) {
        auto& b = double_buffer();
        b.resize(static_cast<std::size_t>(nw));
        MARD02(h.IFTAB, ip, nw, b);
        if (IERR() < 0) return -rc::kAddressableRead;
        for (int j = 0; j < nw; ++j)
            if (seqif::to_single(b[static_cast<std::size_t>(j)], values[static_cast<std::size_t>(j)]))
                return -rc::kRecordDestroyed;
    } else {
        MARS02(h.IFTAB, ip, nw, values.first(static_cast<std::size_t>(nw)));
        if (IERR() < 0) return -rc::kAddressableRead;
    }
    return st;
}

// The texts of a record read from a file of the other byte order put back
// in order (the numbers were turned by the word transfer).
void unswap_texts(std::string_view name, const PointerTableHeader& h, std::span<float> values, int nw) {
    if (nw <= 0 || !md_file_swapped(h.IFTAB)) return;
    std::vector<std::int32_t> w(static_cast<std::size_t>(nw));
    std::memcpy(w.data(), values.data(), w.size() * sizeof(std::int32_t));
    if (SWRC00(name, h.IFTAB, w, nw) == 0)
        std::memcpy(values.data(), w.data(), w.size() * sizeof(std::int32_t));
}

void impossible_file(std::string_view routine, int& ierr, const ResultFileSlot* s) {
    ierr = -rc::kImpossibleFileType;
    dhs_print("     Impossible file type for operation. " + (s ? s->CFKIND.str() : std::string(11, ' ')));
    error_return73(routine, ierr);
}

// Steps taken along the current chain of record type 5 (one walk at a time).
Word& chain_steps() {
    static Word n = 0;
    return n;
}

// ---- The walk of a data group ----------------------------------------------

// Move the walk position of H on; false at the end of the table (positions
// reset for the next walk).
bool advance(PointerTableHeader& h, std::array<Word, 3>& r) {
    const int nref = h.nref();
    if (nref <= 1) {
        if (h.IDSEQ + 1 > h.NWTAB) {
            h.IDSEQ = 0;
            return false;
        }
        ++h.IDSEQ;
        r = {h.IDSEQ, 0, 0};
        return true;
    }
    const std::array<Word, 3> ext = {h.NWALL, h.NWALL2, nref == 3 ? h.NWALL3 : 1};
    std::array<Word*, 3> pos = {&h.IDSEQ, &h.IDSEQ2, &h.IDSEQ3};
    // Dimensions, innermost first.
    std::array<int, 3> order{};
    int ndim = nref;
    bool start = false;
    if (nref == 2) {
        if (h.IWOTAB == 2) {
            order = {0, 1, 0};
            start = h.IDSEQ2 == 0;
        } else {
            order = {1, 0, 0};
            start = h.IDSEQ == 0;
        }
    } else if (h.IWOTAB == 2) {
        order = {2, 0, 1};
        start = h.IDSEQ2 == 0;
    } else if (h.IWOTAB == 3) {
        order = {0, 1, 2};
        start = h.IDSEQ2 == 0;
    } else {
        order = {2, 1, 0};
        start = h.IDSEQ == 0;
    }
    auto finish = [&] {
        if (nref == 2 && h.IWOTAB == 2) {
            h.IDSEQ = 0;
            h.IDSEQ2 = 1;
        } else if (nref == 2) {
            h.IDSEQ = 1;
            h.IDSEQ2 = 0;
        } else {
            h.IDSEQ = h.IDSEQ2 = h.IDSEQ3 = 0;
        }
        return false;
    };
    for (int d = 0; d < ndim; ++d)
        if (ext[static_cast<std::size_t>(d)] < 1) return finish();
    if (start) {
        for (int d = 0; d < ndim; ++d) *pos[static_cast<std::size_t>(d)] = 1;
    } else {
        int k = 0;
        for (; k < ndim; ++k) {
            const int d = order[static_cast<std::size_t>(k)];
            Word& p = *pos[static_cast<std::size_t>(d)];
            if (p + 1 <= ext[static_cast<std::size_t>(d)]) {
                ++p;
                break;
            }
            p = 1;
        }
        if (k == ndim) return finish();
        for (int d = 0; d < ndim; ++d) {
            Word& p = *pos[static_cast<std::size_t>(d)];
            if (p < 1) p = 1;
        }
    }
    r = {h.IDSEQ, h.IDSEQ2, nref == 3 ? h.IDSEQ3 : 0};
    return true;
}

void walk_record(std::string_view name, int& nw, std::span<float> values, int cap, int& ierr) {
    ResultFileControl& rf = result_files();
    if (rf.IPRSW >= 4) dhs_print("     GREC73, IDGR: " + name8(name));
    int ind = 0, nref = 0, irec = 0, ist = 0;
    IDGR73(name, ind, nref, irec, ist);
    if (ind == 0) {
        ierr = rc::kNoPointerTable;
        if (rf.IPRSW > 0) dhs_print("     Pointer table does not exist. IDGR: " + name8(name));
        return;
    }
    PointerTableHeader& h = header_at(ind);
    Word p = 0;
    std::array<Word, 3> r{h.IDSEQ, h.IDSEQ2, h.IDSEQ3};
    if (irec == 5 && h.IPSEQ > 0) {
        p = h.IPSEQ;
        if (++chain_steps() > kMaxChainSteps) {
            ierr = -rc::kRecordDestroyed;
            dhs_print("     Record is empty or destroyed. IDGR: " + name8(name));
            error_return73("GREC73", ierr);
            return;
        }
    } else {
        for (;;) {
            if (nref >= 2 && h.NWALL <= 0) {
                ierr = rc::kTemporaryTable;
                if (rf.IPRSW > 0) dhs_print("     Pointer table is temporary and not completed. " + name8(name));
                return;
            }
            if (!advance(h, r)) {
                ierr = rc::kEndOfDataGroup;
                if (rf.IPRSW > 0) dhs_print("     End of data group type. " + name8(name));
                return;
            }
            const Word s = table_slot(h, r);
            Word word = 0;
            if (s <= 0 || read_table_slot(h, s, word) < 0) {
                ierr = -rc::kTableRead;
                dhs_print("     Error reading pointer table.");
                error_return73("GREC73", ierr);
                return;
            }
            if (word > 0) {
                p = word;
                chain_steps() = 0;
                break;
            }
        }
    }
    if (irec == 5) {
        const Word link = read_link(h, p);
        if (IERR() < 0 || link == p) {
            ierr = -rc::kAddressableRead;
            dhs_print("     Error reading addressable results file. " + name8(name));
            error_return73("GREC73", ierr);
            return;
        }
        h.IPSEQ = link > 0 ? link : 0;
        ierr = link > 0 ? rc::kMoreSameIdent : rc::kLastSameIdent;
    }
    int count = 0;
    const int st = read_stored(h, p, nw, values, cap, count);
    if (st == -rc::kRecordDestroyed) {
        ierr = st;
        dhs_print("     Record is empty or destroyed. IDGR:" + name8(name));
        dhs_print("     POINTER:" + dhs_i(p, 12) + " NWG:" + dhs_i(count, 8));
        dhs_print("     NREF:" + dhs_i(nref, 4) + " IREF:" + refs_text(r, nref));
        error_return73("GREC73", ierr);
        return;
    }
    if (st < 0) {
        ierr = st;
        dhs_print("     Error reading addressable results file. " + name8(name) + dhs_i(nref, 8) + dhs_i(irec, 8) +
                  dhs_i(ind, 8) + dhs_i(h.IDSEQ, 8));
        error_return73("GREC73", ierr);
        return;
    }
    if (st == rc::kLongerThanBuffer) ierr = st;
    unswap_texts(name8(name), h, values, nw);
    if (rf.IPRSW >= 4) dhs_print(std::string(19, ' ') + name8(name));
}

// ---- Direct-access writing ---------------------------------------------------

struct DaRecord {
    std::string name;
    int idx = 0, nref = 0, irec = 0;
    std::array<Word, 3> r{};
};

void da_error(std::string_view routine, const DaRecord& d, int ierr) {
    dhs_print(" *** ERROR RETURN FROM " + std::string(routine) + ", ERROR FLAG =" + dhs_i(ierr, 6) + dhs_i(IERR(), 6));
    if (result_files().IPRSW >= 0)
        dhs_print("     Pointer table error. IDGR:" + d.name + dhs_i(d.nref, 8) + refs_text(d.r, d.nref));
}

// Identify (and establish when missing) data group NAME on the output file.
int da_identify(std::string_view routine, DaRecord& d) {
    int ist = 0;
    IDGW73(d.name, d.idx, d.nref, d.irec, ist);
    if (ist == rc::kUnknownDataGroup || ist == rc::kNoPointerTable) {
        if (ist == rc::kUnknownDataGroup) {
            d.nref = 1;
            d.irec = 0;
        }
        int code = d.nref;
        if (d.irec == 2 || d.irec == 3 || d.irec == 5) code = 10 * d.irec + d.nref;
        if (d.irec == 4) code = 40 + d.nref;
        const std::array<int, 3> itab{-1, 0, 0};
        const int st = PTAB73(d.name, itab, code);
        if (st < 0 || IERR() < 0) {
            const int e = st < 0 ? st : -rc::kCreateFailed;
            da_error(routine, d, e);
            return e;
        }
        IDGW73(d.name, d.idx, d.nref, d.irec, ist);
        if (d.idx <= 0) {
            da_error(routine, d, -rc::kCreateFailed);
            return -rc::kCreateFailed;
        }
    }
    return 0;
}

// Map a data store failure of a write or allocation onto the status.
int store_failure(int code) {
    if (IERR() == -219 || IERR() == -319 || IERR() == -218) {
        dhs_print("     Writing is not allowed on this file.");
        IERR() = 0;
        return -rc::kWriteNotAllowed;
    }
    return code;
}

// Position of the record's pointer; extends a fixed table when a reference
// lies beyond it (7305). Returns 0 / 7305 or a negative status.
int da_position(DaRecord& d, PointerTableHeader*& hp, Word& slot, bool& is_new) {
    ResultFileControl& rf = result_files();
    PointerTableHeader* h = &header_at(d.idx);
    int status = 0;
    is_new = false;
    if (h->NWALL > 0) {
        std::array<Word, 3> need{};
        if (d.nref == 0) {
            need[0] = h->NWTAB + 1;
            d.r[0] = need[0];
        } else {
            need = d.r;
        }
        const std::array<Word, 3> ext = {h->NWALL, h->NWALL2, h->NWALL3};
        bool grow = false;
        std::array<int, 3> itab{};
        for (int i = 0; i < std::max(d.nref, 1); ++i) {
            const auto k = static_cast<std::size_t>(i);
            Word want = ext[k];
            if (need[k] > ext[k]) {
                grow = true;
                // One reference value: room for more at once, so that a table
                // filled record by record is not laid out anew every time.
                want = d.nref <= 1 ? std::max(need[k], ext[k] + ext[k] / 2 + 16) : need[k];
            }
            itab[k] = static_cast<int>(std::min<Word>(want, 2'000'000'000));
        }
        if (grow) {
            const int st = PTAB73(d.name, itab, static_cast<int>(h->NRTAB));
            if (st < 0) return st;
            h = &header_at(d.idx);
            status = rc::kOutsideTable;
            if (rf.IPRSW > 0) dhs_print("     Pointer table extended. " + d.name + dhs_i(d.nref, 8));
        }
        slot = table_slot(*h, d.r);
        if (slot <= 0) return -rc::kTableCorrupt;
        if (d.nref == 0) ++h->NWTAB;
        bool raised = false;
        const std::array<Word*, 3> hw = {&h->NWTAB, &h->NWTAB2, &h->NWTAB3};
        for (int i = 0; i < d.nref; ++i) {
            if (d.r[static_cast<std::size_t>(i)] > *hw[static_cast<std::size_t>(i)]) {
                *hw[static_cast<std::size_t>(i)] = d.r[static_cast<std::size_t>(i)];
                raised = true;
            }
        }
        if (raised || d.nref == 0) {
            const int st = PHED73(d.name, d.idx, d.nref);
            if (st < 0) return st;
        }
    } else if (h->NWALL == -1) {
        is_new = true;
        if (d.nref == 1) {
            slot = d.r[0];
            h->NWTAB = std::max(h->NWTAB, d.r[0]);
        } else if (d.nref == 0) {
            slot = ++h->NWTAB;
        } else {
            slot = ++h->IDSEQ;
            h->NWTAB = std::max(h->NWTAB, d.r[0]);
            h->NWTAB2 = std::max(h->NWTAB2, d.r[1]);
            if (d.nref == 3) h->NWTAB3 = std::max(h->NWTAB3, d.r[2]);
        }
        h->IPSEQ = slot;
    } else {
        dhs_print("     Pointer table is empty or corrupted, IDGR:" + d.name);
        for (auto [label, v] : {std::pair{"         IATAB", h->IATAB}, {"         IPTAB", h->IPTAB},
                                {"         NWTAB", h->NWTAB}, {"         NWALL", h->NWALL},
                                {"         IDSEQ", h->IDSEQ}, {"         IFTAB", h->IFTAB},
                                {"         NRTAB", h->NRTAB}, {"         IPSEQ", h->IPSEQ}})
            dhs_print(std::string(label) + dhs_i(v, 10));
        return -rc::kTableCorrupt;
    }
    if (d.nref >= 1) h->IDSEQ = h->NWALL == -1 && d.nref >= 2 ? h->IDSEQ : d.r[0];
    if (d.nref >= 2) h->IDSEQ2 = d.r[1];
    if (d.nref >= 3) h->IDSEQ3 = d.r[2];
    hp = h;
    return status;
}

// Allocate an area for a record of NW words (with a link word in front for
// record type 5); the record's address, or 0 after a failure.
Word da_allocate(const DaRecord& d, const PointerTableHeader& h, Word nw) {
    const Word file = h.IFTAB;
    if (h.double_precision()) {
        const Word a = IAMD03(file, nw + (d.irec == 5 ? 1 : 0));
        return IERR() < 0 ? 0 : a + (d.irec == 5 ? 1 : 0);
    }
    if (d.irec == 5) {
        const Word sp = dhs_par().NSPI;
        const Word a = IAMS03(file, nw + sp);
        return IERR() < 0 ? 0 : a + sp;
    }
    if (d.nref == 2) {
        Word a = 0;
        int st = 0;
        CHNK73(d.name, static_cast<int>(d.r[1]), file, a, nw, st);
        return st < 0 ? 0 : a;
    }
    const Word a = IAMS03(file, nw);
    return IERR() < 0 ? 0 : a;
}

int da_write_words(const PointerTableHeader& h, Word p, std::span<const float> v) {
    Word ip = p;
    if (h.double_precision()) {
        auto& b = double_buffer();
        b.assign(v.begin(), v.end());
        MAWT02(h.IFTAB, ip, static_cast<Word>(b.size()), b);
    } else {
        MAWS02(h.IFTAB, ip, static_cast<Word>(v.size()), v);
    }
    if (IERR() < 0) {
        const int st = store_failure(-rc::kAddressableWrite);
        if (st == -rc::kAddressableWrite) dhs_print("     Error writing to addressable results file.");
        IERR() = 0;
        return st;
    }
    return 0;
}

void pres_direct(std::string_view idgr, int nw, std::span<const float> values, int& maxnw, int& ierr) {
    ResultFileControl& rf = result_files();
    DaRecord d;
    d.name = name8(idgr);
    const int cap = static_cast<int>(std::clamp<long long>(maxnw, 0, static_cast<long long>(values.size())));
    if (int st = da_identify("PRES73", d); st < 0) {
        ierr = st;
        return;
    }
    const int n = std::min(nw, cap);
    if (n < 1) {
        ierr = -rc::kLongerThanBuffer;
        dhs_print("     Data group longer than buffer. IDGR: " + d.name);
        da_error("PRES73", d, ierr);
        return;
    }
    d.r = record_refs(values, n, d.nref, d.irec);
    if (rf.IPRSW > 3 || (rf.IPRSW > 1 && d.nref == 0))
        dhs_print("     PRES73, IDGR: " + d.name + refs_text(d.r, d.nref));
    for (int i = 0; i < d.nref; ++i) {
        if (d.r[static_cast<std::size_t>(i)] <= 0) {
            ierr = -rc::kReferenceNotPositive;
            dhs_print("     Reference is zero or negative. IDGR:" + d.name + "  NREF:" + dhs_i(d.nref, 8) +
                      "  IREF:" + refs_text(d.r, d.nref));
            da_error("PRES73", d, ierr);
            return;
        }
    }
    PointerTableHeader* h = nullptr;
    Word slot = 0;
    bool is_new = false;
    int status = da_position(d, h, slot, is_new);
    if (status < 0) {
        ierr = status;
        da_error("PRES73", d, ierr);
        return;
    }
    Word ptr = 0;
    if (!is_new) {
        if (read_table_slot(*h, slot, ptr) < 0) {
            ierr = -rc::kTableRead;
            dhs_print("     Error reading from pointer table.");
            IERR() = 0;
            da_error("PRES73", d, ierr);
            return;
        }
    }
    int w1 = 0;
    seqif::word_to_int(static_cast<double>(values[0]), w1);
    const Word area = std::max(nw, w1);
    Word p = 0;
    if (ptr > 0 && d.irec != 5) {
        ierr = rc::kAlreadyEstablished;
        if (rf.IPRSW >= 0)
            dhs_print("     Record is already established. IDGR:" + d.name + dhs_i(d.nref, 8) + refs_text(d.r, d.nref) +
                      dhs_i(d.idx, 8) + "\n" + std::string(20, ' ') + dhs_i(h->IATAB, 16) + dhs_i(h->IFTAB, 16) +
                      dhs_i(slot, 16) + dhs_i(ptr, 16));
        return;
    }
    p = da_allocate(d, *h, area);
    if (p <= 0) {
        ierr = store_failure(-rc::kRecordAllocation);
        if (ierr == -rc::kRecordAllocation) dhs_print("     Error in allocation of result file record.");
        IERR() = 0;
        da_error("PRES73", d, ierr);
        return;
    }
    if (d.irec == 5) {
        write_link(*h, p, 0);
        if (ptr > 0) {
            // Behind the last record of the chain.
            Word last = ptr;
            for (Word steps = 0;; ++steps) {
                const Word link = read_link(*h, last);
                if (IERR() < 0 || steps > kMaxChainSteps || link == last) {
                    ierr = -rc::kTableRead;
                    dhs_print("     Error reading from pointer table.");
                    IERR() = 0;
                    da_error("PRES73", d, ierr);
                    return;
                }
                if (link <= 0) break;
                last = link;
            }
            write_link(*h, last, p);
        }
        h->IPSEQ = p;
    }
    // The words first, then the pointer: a failed write leaves no pointer to
    // a record that is not there.
    const int k = std::min(nw, cap);
    if (int st = da_write_words(*h, p, values.first(static_cast<std::size_t>(k))); st < 0) {
        ierr = st;
        da_error("PRES73", d, ierr);
        return;
    }
    if (ptr == 0 && write_table_slot(*h, slot, p) < 0) {
        ierr = -rc::kTableWrite;
        dhs_print("     Error writing to pointer table.");
        IERR() = 0;
        da_error("PRES73", d, ierr);
        return;
    }
    if (nw > cap) {
        status = rc::kLongerThanBuffer;
        maxnw = k;
    }
    ierr = status;
}

}  // namespace

// ---- GREC73 / SFIR73 ------------------------------------------------------------

void GREC73(FixedText& idgr, int& nw, std::span<float> values, int& maxnw, int& ierr) {
    ierr = 0;
    ResultFileControl& rf = result_files();
    ResultFileSlot* in = input_slot();
    if (in && in->is_kulmex()) {
        const int cap = static_cast<int>(std::clamp<long long>(maxnw, 0, static_cast<long long>(values.size())));
        walk_record(idgr.view(), nw, values, cap, ierr);
        if (ierr == rc::kLongerThanBuffer) maxnw = nw;
        return;
    }
    if (in && in->is_sequential()) {
        seqif::ReaderHooks hooks;
        hooks.identify = identify_read;
        hooks.define_table = [](std::string_view name, std::span<const int> itab, int ntab, int width) {
            if (ResultFileSlot* out = output_slot(); out && out->is_sequential()) out->NWIDTH = width;
            return PTAB73(name, itab, ntab);
        };
        ierr = seqif::read_next(slot_index(in), *in, static_cast<int>(rf.IPRSW), hooks, idgr, nw, values, maxnw);
        return;
    }
    impossible_file("GREC73", ierr, in);
}

int SFIR73(std::string_view idgr, int mode) {
    ResultFileControl& rf = result_files();
    ResultFileSlot* in = input_slot();
    if (!in || !in->is_kulmex()) return 0;
    if (mode != 0) rf.IWODEF = mode;
    int ind = 0, nref = 0, irec = 0, ist = 0;
    IDGR73(idgr, ind, nref, irec, ist);
    if (ind == 0) {
        if (rf.IPRSW > 0) dhs_print("     Pointer table does not exist, IDGR:" + name8(idgr));
        return rc::kNoPointerTable;
    }
    PointerTableHeader& h = header_at(ind);
    if (mode != 0) h.IWOTAB = mode;
    if (h.NWTAB == 0) {
        if (rf.IPRSW > 0) dhs_print("     End of data group type. " + name8(idgr));
        return rc::kEndOfDataGroup;
    }
    h.IDSEQ = 0;
    h.IPSEQ = 0;
    if (nref >= 2) h.IDSEQ2 = 0;
    if (nref >= 3) h.IDSEQ3 = 0;
    return 0;
}

// ---- PRES73 / PTXT73 -----------------------------------------------------------

void PRES73(std::string_view idgr, int nw, std::span<const float> values, int& maxnw, int& ierr) {
    ierr = 0;
    ResultFileControl& rf = result_files();
    ResultFileSlot* out = output_slot();
    if (out && out->is_kulmex()) {
        pres_direct(idgr, nw, values, maxnw, ierr);
        return;
    }
    if (out && out->is_sequential()) {
        ierr = seqif::write_record(*out, input_text_state(), static_cast<int>(rf.IPRSW), identify_hook(), idgr, nw,
                                   values, maxnw);
        return;
    }
    ierr = -rc::kImpossibleFileType;
    dhs_print("     Impossible file type.");
    error_return73("PRES73", ierr);
}

int PTXT73(std::string_view idgr, std::span<const int> iref, int nref, std::string_view tname, int nname,
           std::span<const FixedText> tlines, int nlin) {
    ResultFileControl& rf = result_files();
    ResultFileSlot* out = output_slot();
    auto fail = [&](int code, std::string_view line) {
        dhs_print(line);
        error_return73("PTXT73", code);
        return code;
    };
    if (!out || !(out->is_kulmex() || out->is_sequential())) return fail(-rc::kImpossibleFileType, "     Impossible file type.");
    const std::string nm = name8(idgr);
    int gnref = 0, girec = 0;
    if (out->is_kulmex()) {
        int idx = 0, ist = 0;
        IDGW73(nm, idx, gnref, girec, ist);
        if (ist == rc::kUnknownDataGroup || (ist == rc::kNoPointerTable && girec == 4)) {
            const std::array<int, 2> itab{-1, 0};
            const int code = ist == rc::kUnknownDataGroup ? 41 : 40 + gnref;
            if (int st = PTAB73(nm, itab, code); st < 0) return fail(st, "     Failure to create pointer table.");
            IDGW73(nm, idx, gnref, girec, ist);
        }
    } else {
        const seqif::GroupType g = identify_read(nm);
        gnref = g.nref;
        girec = g.irec;
        if (g.status == rc::kUnknownDataGroup) {
            gnref = 1;
            girec = 4;
        }
    }
    if (girec != 4) return fail(-rc::kEndOfFile, "     Impossible data group type.");
    if (gnref != 0 && gnref != 1) return 0;
    const std::size_t n = static_cast<std::size_t>(std::clamp(nlin, 0, static_cast<int>(tlines.size())));
    const int declared = n > 0 ? static_cast<int>(tlines[0].width()) : 0;
    std::vector<std::string_view> lines(n);
    for (std::size_t j = 0; j < n; ++j) lines[j] = tlines[j].view();
    int name_len = 0, line_len = 0;
    if (gnref == 1) {
        name_len = static_cast<int>(tname.size());
        if (out->is_kulmex()) name_len = std::max<int>(static_cast<int>(trimmed_length(tname)), 8);
        name_len = std::min({name_len, static_cast<int>(tname.size()), seqif::kDescLineChars});
        line_len = std::min(declared, seqif::kDescLineChars);
    } else {
        // The lines of a sequential file are 72 columns; the data base keeps
        // the declared length (a packed text holds at most 80 characters).
        line_len = std::min(declared, out->is_kulmex() ? static_cast<int>(kMaxPackedChars) : seqif::kTextLineChars);
    }
    if (gnref == 1 && trimmed_length(tname) > static_cast<std::size_t>(name_len))
        return fail(-rc::kLongerThanBuffer, "     Data group longer than buffer.");
    // Reference values travel as 4-byte reals: exact only up to 2**24.
    for (int i = 0; i < std::min(std::max(nref, 0), static_cast<int>(iref.size())); ++i)
        if (std::abs(iref[static_cast<std::size_t>(i)]) > (1 << 24))
            return fail(-rc::kReferenceTooLarge, "     Maximum reference value exceeded. IDGR: " + nm);
    std::vector<float> words(seqif::kTextRecordWords);
    const int nwords = seqif::build_text_record(gnref, iref.first(std::min<std::size_t>(iref.size(), std::max(nref, 0))),
                                                tname, std::max(nname, 0), lines, name_len, line_len, words);
    if (nwords < 0) return fail(-rc::kLongerThanBuffer, "     Data group longer than buffer.");
    if (rf.IPRSW > 2)
        for (std::string_view l : lines) dhs_print("        " + std::string(trim_right(l)));
    int maxnw = seqif::kTextRecordWords, ierr = 0;
    PRES73(nm, nwords, words, maxnw, ierr);
    return ierr;
}

// ---- PREM73 (sequential; direct access below) ----------------------------------

namespace {
void prem_direct(std::string_view idgr, int nw, std::span<const int> iref, int nref, int ipos,
                 std::span<const float> values, int& maxnw, int& ierr);
}

void PREM73(std::string_view idgr, int nw, std::span<const int> iref, int nref, int ipos, std::span<const float> values,
            int& maxnw, int& ierr) {
    ierr = 0;
    ResultFileControl& rf = result_files();
    ResultFileSlot* out = output_slot();
    if (out && out->is_kulmex()) {
        prem_direct(idgr, nw, iref, nref, ipos, values, maxnw, ierr);
        return;
    }
    if (out && out->is_sequential()) {
        ierr = seqif::write_more(*out, input_text_state(), static_cast<int>(rf.IPRSW), identify_hook(), idgr, nw,
                                 values, maxnw);
        return;
    }
    ierr = -rc::kImpossibleFileType;
    dhs_print("     Impossible file type for operation. " + (out ? out->CFKIND.str() : std::string(11, ' ')));
    error_return73("PREM73", ierr);
}

namespace {

void prem_direct(std::string_view idgr, int nw, std::span<const int> iref, int nref, int ipos,
                 std::span<const float> values, int& maxnw, int& ierr) {
    ResultFileControl& rf = result_files();
    DaRecord d;
    d.name = name8(idgr);
    int ist = 0;
    IDGW73(d.name, d.idx, d.nref, d.irec, ist);
    if (d.idx <= 0) {
        ierr = rc::kNoPointerTable;
        dhs_print("     Pointer table does not exist, IDGR:" + d.name);
        return;
    }
    PointerTableHeader& h = header_at(d.idx);
    for (int i = 0; i < std::min({nref, 3, static_cast<int>(iref.size())}); ++i) d.r[static_cast<std::size_t>(i)] = iref[static_cast<std::size_t>(i)];
    auto outside = [&] {
        ierr = rc::kOutsideTable;
        if (rf.IPRSW > 0)
            dhs_print("     Reference outside pointer table. IDGR:" + d.name + " NIREF:" + dhs_i(nref, 8) +
                      " IREF:" + refs_text(d.r, d.nref));
    };
    auto not_positive = [&] {
        ierr = -rc::kReferenceNotPositive;
        dhs_print("     Reference is zero or negative. IDGR:" + d.name + "  NREF:" + dhs_i(d.nref, 8) +
                  "  IREF:" + refs_text(d.r, d.nref));
        da_error("PREM73", d, ierr);
    };
    Word slot = 0;
    if (h.NWALL == -1) {
        if (d.nref == 0 || d.nref >= 2) {
            slot = h.IPSEQ;
        } else {
            if (d.r[0] < 1 || d.r[0] > h.NWTAB) return outside();
            slot = d.r[0];
        }
    } else if (d.nref == 0) {
        if (d.r[0] < 0) return not_positive();
        const Word k = d.r[0] == 0 ? h.NWTAB : d.r[0];
        if (k < 1 || k > h.NWTAB) return outside();
        slot = k;
    } else {
        for (int i = 0; i < d.nref; ++i)
            if (d.r[static_cast<std::size_t>(i)] <= 0) return not_positive();
        if (d.nref == 1 && d.r[0] > h.NWTAB) return outside();
        slot = table_slot(h, d.r);
        if (slot <= 0) {
            if (d.nref != 2) return outside();
            const std::array<int, 3> itab{static_cast<int>(std::max(d.r[0], h.NWALL)),
                                          static_cast<int>(std::max(d.r[1], h.NWALL2)), 0};
            const int st = PTAB73(d.name, itab, static_cast<int>(h.NRTAB));
            if (st < 0) {
                ierr = st;
                da_error("PREM73", d, ierr);
                return;
            }
            outside();
            slot = table_slot(header_at(d.idx), d.r);
            if (slot <= 0) return;
        }
    }
    PointerTableHeader& t = header_at(d.idx);
    if (d.nref >= 1 && t.NWALL > 0) {
        t.IDSEQ = d.r[0];
        if (d.nref >= 2) t.IDSEQ2 = d.r[1];
        if (d.nref >= 3) t.IDSEQ3 = d.r[2];
    }
    const int status = ierr;
    Word ptr = 0;
    if (read_table_slot(t, slot, ptr) < 0) {
        ierr = -rc::kTableRead;
        dhs_print("     Error reading from pointer table.");
        IERR() = 0;
        da_error("PREM73", d, ierr);
        return;
    }
    if (ptr < 0) {
        ierr = rc::kRecordEmpty;
        if (rf.IPRSW > 0) dhs_print("     Record does not exist. IDGR:" + d.name + " IREF:" + refs_text(d.r, d.nref));
        return;
    }
    int m = 0;
    if (ptr > 0) {
        std::array<float, 1> c{};
        int got = 0, count = 0;
        const int st = read_stored(t, ptr, got, c, 1, count);
        if (st < 0 && st != -rc::kRecordDestroyed) {
            ierr = -rc::kAddressableRead;
            dhs_print("     Error reading from results file.");
            IERR() = 0;
            da_error("PREM73", d, ierr);
            return;
        }
        m = std::max(count, 0);
    }
    if (nw > m) {
        if (d.irec == 5) {
            ierr = -rc::kType5NotExtended;
            dhs_print("     Data group type 5. IDGR: " + d.name + " cannot be extended by PREM73");
            dhs_print(std::string(24, ' ') + "NWR: " + dhs_i(m, 8) + " NWG: " + dhs_i(nw, 8));
            da_error("PREM73", d, ierr);
            return;
        }
        // A longer area: allocate, copy the old words, switch the pointer,
        // and only then give the old area back.
        const Word p = da_allocate(d, t, nw);
        if (p <= 0) {
            ierr = store_failure(-rc::kRecordAllocation);
            IERR() = 0;
            da_error("PREM73", d, ierr);
            return;
        }
        std::vector<float> block(static_cast<std::size_t>(kTablePiece));
        block[0] = static_cast<float>(nw);
        Word from = ptr + 1, to = p + 1;
        if (int st = da_write_words(t, p, std::span<const float>(block.data(), 1)); st < 0) {
            ierr = st;
            da_error("PREM73", d, ierr);
            return;
        }
        for (Word left = m - 1; left > 0 && ptr > 0;) {
            const Word k = std::min<Word>(left, kTablePiece);
            int got = 0;
            Word ip = from;
            if (t.double_precision()) {
                auto& b = double_buffer();
                b.resize(static_cast<std::size_t>(k));
                MARD02(t.IFTAB, ip, k, b);
                for (Word j = 0; j < k; ++j) block[static_cast<std::size_t>(j)] = static_cast<float>(b[static_cast<std::size_t>(j)]);
            } else {
                MARS02(t.IFTAB, ip, k, std::span<float>(block.data(), static_cast<std::size_t>(k)));
            }
            (void)got;
            if (IERR() < 0) {
                ierr = -rc::kAddressableRead;
                IERR() = 0;
                da_error("PREM73", d, ierr);
                return;
            }
            if (int st = da_write_words(t, to, std::span<const float>(block.data(), static_cast<std::size_t>(k))); st < 0) {
                ierr = st;
                da_error("PREM73", d, ierr);
                return;
            }
            from += k;
            to += k;
            left -= k;
        }
        if (write_table_slot(t, slot, p) < 0) {
            ierr = -rc::kTableWrite;
            dhs_print("     Error writing to pointer table.");
            IERR() = 0;
            da_error("PREM73", d, ierr);
            return;
        }
        if (ptr > 0) {
            if (t.double_precision())
                REMD03(t.IFTAB, ptr, m);
            else
                REMS03(t.IFTAB, ptr, m);
            IERR() = std::min<Word>(IERR(), 0) == 0 ? 0 : 0;
        }
        ptr = p;
        m = nw;
    }
    if (m < ipos || ipos < 1) {
        ierr = rc::kOutsideRecord;
        if (rf.IPRSW > 0)
            dhs_print("     Pointer is outside record size. IDGR:" + d.name + " IREF:" + refs_text(d.r, d.nref) + "\n" +
                      std::string(36, ' ') + " IPREC:" + dhs_i(ipos, 8) + " NREC:" + dhs_i(maxnw, 8) +
                      " NWR: " + dhs_i(m, 8));
        return;
    }
    const int cap = static_cast<int>(std::clamp<long long>(maxnw, 0, static_cast<long long>(values.size())));
    int k = m - ipos + 1;
    ierr = status;
    if (k > cap) {
        k = cap;
        ierr = rc::kLongerThanBuffer;
        maxnw = k;
    }
    if (int st = da_write_words(t, ptr + ipos - 1, values.first(static_cast<std::size_t>(k))); st < 0) {
        ierr = st;
        da_error("PREM73", d, ierr);
    }
}

}  // namespace

// ---- GRES73 / GTXT73 / GNRC73 ---------------------------------------------------

void GRES73(std::string_view idgr, int& nw, std::span<const int> iref, int niref, std::span<float> values, int maxnw,
            int& ierr) {
    ierr = 0;
    ResultFileControl& rf = result_files();
    ResultFileSlot* in = input_slot();
    if (!in || !in->is_kulmex()) return impossible_file("GRES73", ierr, in);
    const std::string nm = name8(idgr);
    int ind = 0, nref = 0, irec = 0, ist = 0;
    IDGR73(nm, ind, nref, irec, ist);
    // A wrong count is only reported: the data group's own count of values is used.
    std::array<Word, 3> r{};
    for (int i = 0; i < std::min({std::max(niref, nref), 3, static_cast<int>(iref.size())}); ++i)
        r[static_cast<std::size_t>(i)] = iref[static_cast<std::size_t>(i)];
    if (rf.IPRSW >= 4) dhs_print("     GRES73, IDGR: " + nm + refs_text(r, std::max(niref, 1)));
    if (ind == 0) {
        ierr = rc::kNoPointerTable;
        if (rf.IPRSW > 0) dhs_print("     Pointer table does not exist, IDGR:" + nm);
        return;
    }
    if (nref > 0 && niref != nref)
        dhs_print("     Wrong number of Reference values. IDGR:" + nm + " NIREF:" + dhs_i(niref, 4) +
                  " NREF:" + dhs_i(nref, 4));
    PointerTableHeader& h = header_at(ind);
    Word slot = 0;
    bool inside = false;
    if (nref <= 1) {
        inside = h.NWTAB != 0 && r[0] >= 1 && r[0] <= h.NWTAB;
        slot = r[0];
    } else {
        inside = h.NWALL > 0 && (slot = table_slot(h, r)) > 0;
    }
    if (!inside) {
        ierr = rc::kOutsideTable;
        if (rf.IPRSW > 0)
            dhs_print("     Reference outside pointer table. IDGR:" + nm + " NREF:" + dhs_i(nref, 4) +
                      " IREF:" + refs_text(r, std::max(nref, 1)));
        return;
    }
    h.IDSEQ = r[0];
    if (nref >= 2) h.IDSEQ2 = r[1];
    if (nref >= 3) h.IDSEQ3 = r[2];
    Word p = 0;
    if (read_table_slot(h, slot, p) < 0) {
        ierr = -rc::kTableRead;
        dhs_print("     Error reading from pointer table.");
        error_return73("GRES73", ierr);
        return;
    }
    if (p <= 0) {
        ierr = rc::kRecordEmpty;
        if (rf.IPRSW > 0)
            dhs_print("     Record does not exist. IDGR:" + nm + " NREF:" + dhs_i(nref, 4) + " IREF:" + refs_text(r, std::max(nref, 1)));
        return;
    }
    if (irec == 5) {
        const Word link = read_link(h, p);
        if (IERR() < 0) {
            ierr = -rc::kAddressableRead;
            dhs_print("     Error reading from results file.");
            error_return73("GRES73", ierr);
            return;
        }
        h.IPSEQ = link > 0 ? link : 0;
        if (link > 0) ierr = rc::kMoreSameIdent;
        if (link == 0) ierr = rc::kLastSameIdent;
    }
    const int cap = static_cast<int>(std::clamp<long long>(maxnw, 0, static_cast<long long>(values.size())));
    int count = 0;
    const int st = read_stored(h, p, nw, values, cap, count);
    bool destroyed = st == -rc::kRecordDestroyed;
    if (st < 0 && !destroyed) {
        ierr = st;
        dhs_print("     Error reading from results file.");
        error_return73("GRES73", ierr);
        return;
    }
    if (!destroyed && nref > 0) {
        const auto own = record_refs(values, nw, nref, irec);
        for (int i = 0; i < nref; ++i)
            if (own[static_cast<std::size_t>(i)] != r[static_cast<std::size_t>(i)]) destroyed = true;
    }
    if (destroyed) {
        ierr = -rc::kRecordDestroyed;
        dhs_print("     Record is empty or destroyed. IDGR:" + nm);
        dhs_print("     POINTER:" + dhs_i(p, 12) + " NWG:" + dhs_i(count, 8));
        dhs_print("     NREF:" + dhs_i(nref, 4) + " IREF:" + refs_text(r, nref));
        std::string rec = "     RECORD:";
        for (int j = 0; j < std::min(nw, 6); ++j) {
            char f[16];
            numedit::edit_e_to(f, values[static_cast<std::size_t>(j)], 12, 4, 1);
            rec.append(f, 12);
        }
        dhs_print(rec);
        error_return73("GRES73", ierr);
        return;
    }
    if (st == rc::kLongerThanBuffer) ierr = st;
    unswap_texts(nm, h, values, nw);
}

void GTXT73(std::string_view idgr, std::span<const int> iref, int niref, FixedText& tname, int& nname, int maxlin,
            std::span<FixedText> text, int& nlin, int& ierr) {
    ierr = 0;
    nname = 0;
    nlin = 0;
    ResultFileControl& rf = result_files();
    ResultFileSlot* in = input_slot();
    if (!in || !in->is_kulmex()) return impossible_file("GTXT73", ierr, in);
    const std::string nm = name8(idgr);
    if (rf.IPRSW >= 4) dhs_print("     GTXT73, IDGR: " + nm);
    // The whole record: a text record that does not fit is refused, never
    // handed back cut.
    std::vector<float> buf(seqif::kTextRecordWords);
    int nw = 0;
    int st = 0;
    GRES73(nm, nw, iref, niref, buf, seqif::kTextRecordWords, st);
    if (st < 0) {
        ierr = st;
        error_return73("GTXT73", ierr);
        return;
    }
    if (st == rc::kLongerThanBuffer) {
        ierr = -rc::kLongerThanBuffer;
        dhs_print("     Data group longer than buffer.");
        error_return73("GTXT73", ierr);
        return;
    }
    if (st == rc::kOutsideTable || st == rc::kRecordEmpty || st == rc::kNoPointerTable) {
        ierr = st;
        return;
    }
    int ind = 0, nref = 0, irec = 0, ist = 0;
    IDGR73(nm, ind, nref, irec, ist);
    if (irec != 4) {
        ierr = -rc::kEndOfFile;
        dhs_print("     Impossible data group type.");
        error_return73("GTXT73", ierr);
        return;
    }
    auto bad = [&](int pos, int line) {
        ierr = -rc::kReferenceTooLarge;
        dhs_print("     Error decoding Text record, IDGR:" + nm);
        dhs_print("     IPB" + dhs_i(pos, 8) + " NWR" + dhs_i(nw, 8) + " TNAME " + std::string(tname.trimmed()));
        dhs_print("     ILINE" + dhs_i(line, 6));
        error_return73("GTXT73", ierr);
    };
    // One packed line at word pos into out; the next position, or 0.
    auto unpack = [&](int pos, FixedText* out) -> int {
        if (pos < 1 || pos > nw) return 0;
        std::int32_t head = 0;
        std::memcpy(&head, buf.data() + (pos - 1), 4);
        const int k = head % 256;
        if (head <= 0 || k < 1 || k > static_cast<int>(kMaxPackedWords) || pos + k - 1 > nw) return 0;
        std::array<std::int32_t, kMaxPackedWords> w{};
        std::memcpy(w.data(), buf.data() + (pos - 1), static_cast<std::size_t>(k) * 4);
        const std::string s = unpack_text(std::span<const std::int32_t>(w.data(), static_cast<std::size_t>(k)));
        if (out) out->assign(std::string_view(s).substr(0, std::min<std::size_t>(s.size(), static_cast<std::size_t>(head / 256))));
        if (rf.IPRSW >= 3) dhs_print(s);
        return pos + k;
    };
    const int lines_room = std::min(maxlin, static_cast<int>(text.size()));
    int pos = 0;
    if (nref == 0) {
        int n = 0, m = 0;
        seqif::word_to_int(buf[3], n);
        seqif::word_to_int(buf[4], m);
        if ((!text.empty() && m > static_cast<int>(text[0].width())) || n > lines_room)
            if (rf.IPRSW >= 3) dhs_print("     Data group longer than buffer.");
        nlin = std::clamp(n, 0, lines_room);
        pos = 6;
        for (int j = 0; j < nlin; ++j) {
            text[static_cast<std::size_t>(j)].blank();
            pos = unpack(pos, &text[static_cast<std::size_t>(j)]);
            if (pos == 0) return bad(pos, j + 1);
        }
    } else if (nref == 1) {
        int c3 = 0, c4 = 0;
        seqif::word_to_int(buf[2], c3);
        seqif::word_to_int(buf[3], c4);
        const int nn = std::max(c3 / 100, 0), nt = std::max(c4 / 100, 0);
        if (c3 % 100 > static_cast<int>(tname.width()) || nn > 1 ||
            (!text.empty() && c4 % 100 > static_cast<int>(text[0].width())) || nt > lines_room)
            if (rf.IPRSW >= 3) dhs_print("     Data group longer than buffer.");
        nname = std::min(nn, 1);
        nlin = std::clamp(nt, 0, lines_room);
        if (lines_room > 0 && nlin == 0) text[0].blank();
        pos = 5;
        for (int j = 0; j < nn; ++j) {
            if (j == 0) tname.blank();
            pos = unpack(pos, j == 0 ? &tname : nullptr);
            if (pos == 0) return bad(pos, j + 1);
        }
        for (int j = 0; j < nlin; ++j) {
            text[static_cast<std::size_t>(j)].blank();
            pos = unpack(pos, &text[static_cast<std::size_t>(j)]);
            if (pos == 0) return bad(pos, j + 1);
        }
    }
    ierr = 0;
}

void GNRC73(std::string_view idgr, int& nrec, std::span<int> iref, int& nref, int& ierr) {
    ierr = 0;
    nrec = 0;
    nref = 0;
    ResultFileControl& rf = result_files();
    ResultFileSlot* in = input_slot();
    if (!in || !in->is_kulmex()) {
        ierr = -rc::kImpossibleFileType;
        dhs_print(" *** ERROR GNRC73, FLAG=" + dhs_i(ierr, 6) + " Impossible file type for operation.");
        return;
    }
    const std::string nm = name8(idgr);
    int ind = 0, irec = 0, ist = 0;
    IDGR73(nm, ind, nref, irec, ist);
    auto set_ref = [&](int i, Word v) {
        if (i < static_cast<int>(iref.size())) iref[static_cast<std::size_t>(i)] = static_cast<int>(v);
    };
    if (ist == rc::kNoPointerTable) {
        for (int i = 0; i < nref; ++i) set_ref(i, 0);
        if (rf.IPRSW > 0) dhs_print(" No records of type " + nm);
        return;
    }
    if (ist == rc::kUnknownDataGroup) {
        set_ref(0, 0);
        if (rf.IPRSW > 0) dhs_print(" Unknown data group type " + nm);
        return;
    }
    const PointerTableHeader& h = header_at(ind);
    auto fail = [&] {
        ierr = -rc::kTableRead;
        dhs_print(" *** ERROR GNRC73, FLAG=" + dhs_i(ierr, 6));
        dhs_print("     Error reading pointer table.");
    };
    std::vector<Word> words(static_cast<std::size_t>(kTablePiece));
    // Count the records of one row of slots (first slot s0, n slots).
    auto count_row = [&](Word s0, Word n) -> bool {
        for (Word c = 0; c < n; c += kTablePiece) {
            const Word k = std::min<Word>(kTablePiece, n - c);
            Word ip = h.IPTAB + s0 + c;
            if (h.IATAB > 0)
                NCDR01(h.IATAB, ip, k, std::span<Word>(words.data(), static_cast<std::size_t>(k)));
            else
                MARI02(h.IFTAB, ip, k, std::span<Word>(words.data(), static_cast<std::size_t>(k)));
            if (IERR() < 0) return false;
            for (Word j = 0; j < k; ++j) {
                Word p = words[static_cast<std::size_t>(j)];
                if (p <= 0) continue;
                ++nrec;
                if (irec == 5) {
                    for (Word steps = 0;; ++steps) {
                        const Word link = read_link(h, p);
                        if (IERR() < 0 || steps > kMaxChainSteps || link == p) return false;
                        if (link <= 0) break;
                        ++nrec;
                        p = link;
                    }
                }
            }
        }
        return true;
    };
    bool ok = true;
    if (nref == 0) {
        set_ref(0, h.NWTAB);
        nrec = static_cast<int>(h.NWTAB);
    } else if (nref == 1) {
        set_ref(0, h.NWTAB);
        ok = count_row(1, h.NWTAB);
    } else if (nref == 2) {
        set_ref(0, h.NWTAB);
        set_ref(1, h.NWTAB2);
        if (h.NWTAB && h.NWTAB2 && h.NWALL > 0 && h.NWALL2 > 0)
            for (Word r1 = 1; ok && r1 <= std::min(h.NWTAB, h.NWALL); ++r1)
                ok = count_row((r1 - 1) * h.NWALL2 + 1, std::min(h.NWTAB2, h.NWALL2));
    } else {
        set_ref(0, h.NWTAB);
        set_ref(1, h.NWTAB2);
        set_ref(2, h.NWTAB3);
        if (h.NWTAB && h.NWTAB2 && h.NWTAB3 && h.NWALL > 0 && h.NWALL2 > 0 && h.NWALL3 > 0)
            for (Word r1 = 1; ok && r1 <= std::min(h.NWTAB, h.NWALL); ++r1)
                for (Word r2 = 1; ok && r2 <= std::min(h.NWTAB2, h.NWALL2); ++r2)
                    ok = count_row(((r1 - 1) * h.NWALL2 + (r2 - 1)) * h.NWALL3 + 1, std::min(h.NWTAB3, h.NWALL3));
    }
    if (!ok) {
        nrec = 0;
        return fail();
    }
    if (rf.IPRSW >= 4) dhs_print("     GNRC73, IDGR: " + nm + " NREC:" + dhs_i(nrec, 8));
}

}  // namespace brx
