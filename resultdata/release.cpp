// Release of data groups with their records and tables: every data group of
// the current direct-access file but the hierarchy groups (DSEL73), or one
// data group (DTAB73). Every table entry is read, and its records given
// back, before the storage that holds the table is released.
//
// DSEL73 has no caller in the program. Its one use would be the translation
// of an old results file, dropping the scratch group TEMPORAR through which
// the hierarchy is built; that translation builds the hierarchy in memory
// and never writes TEMPORAR, so there is nothing to release.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/vecmat.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/resfile.h"

namespace brx {
namespace {

bool kept(std::string_view name) { return text_equal(name, "HIERARCH") || text_equal(name, "HSUPTRAN"); }

// The current direct-access file: the output, else the input.
ResultFileSlot* current_kulmex() {
    ResultFileSlot* out = output_slot();
    if (out && out->is_kulmex()) return out;
    ResultFileSlot* in = input_slot();
    return (in && in->is_kulmex()) ? in : nullptr;
}

Word table_entries(const PointerTableHeader& h) {
    if (h.temporary()) return h.nref() <= 1 ? h.NWTAB : h.IDSEQ;
    switch (h.nref()) {
    case 2: return h.NWALL * h.NWALL2;
    case 3: return h.NWALL * h.NWALL2 * h.NWALL3;
    default: return h.NWTAB;
    }
}

// Release entry j: its records, its table storage, its key table slot and the
// entry itself. 0, 7306 (a record missing) or negative (reported).
[[nodiscard]] int release_group(Word j, std::string_view routine) {
    // Held counts onto their header record before it may be given back.
    if (const int held = rd::put_back_held_counts(); held < 0) return held;
    ResultFileControl& rf = result_files();
    PointerTableHeader& h = rf.header[static_cast<std::size_t>(j - 1)];
    const std::string nm = rf.CDGNAM[static_cast<std::size_t>(j)].str();
    const Word sp = dhs_nspi();
    int status = 0;
    auto fail = [&](int e, std::string_view text) {
        rd::take_store_failure();
        dhs_print(std::string(text));
        error_return73(routine, e);
        return e;
    };
    if (rf.IPRSW >= 3)
        dhs_print("     " + std::string(routine) + ", Release of data group, IDGR: " + nm + dhs_i(h.nref(), 8) +
                  dhs_i(index_of(j), 8) + dhs_i(h.NWALL, 8));
    const Word n = std::max<Word>(table_entries(h), 0);
    std::vector<Word> buf(static_cast<std::size_t>(kTablePiece));
    bool finished = false;
    for (Word s0 = 1; s0 <= n && !finished; s0 += kTablePiece) {
        const Word k = std::min<Word>(kTablePiece, n - s0 + 1);
        Word ip = h.IPTAB + s0;
        if (h.IATAB > 0)
            NCDR01(h.IATAB, ip, k, std::span<Word>(buf.data(), static_cast<std::size_t>(k)));
        else
            MARI02(h.IFTAB, ip, k, std::span<Word>(buf.data(), static_cast<std::size_t>(k)));
        if (dhs_error() < 0) return fail(-rc::kTableRead, "     Error reading pointer table.");
        for (Word i = 0; i < k && !finished; ++i) {
            Word p = buf[static_cast<std::size_t>(i)];
            if (p <= 0) continue;
            const bool chain = h.record_type() == 5;
            for (int steps = 0; p > 0; ++steps) {
                Word len = 0;
                const Word link = chain ? read_chain_link(h, p) : 0;
                if (!rd::record_count(h, p, len) || steps > 1000000)
                    return fail(-rc::kTableRead, "     Error reading pointer table.");
                if (len <= 0) {
                    status = rc::kRecordEmpty;
                    if (rf.IPRSW >= 1) dhs_print("     Record does not exist, IDGR: " + nm + " IREF:" + dhs_i(s0 + i, 8));
                    break;
                }
                const Word lw = h.double_precision() ? 1 : sp;  // the link word in values
                if (chain)
                    rd::give_back_record(h, p - lw, lw + len);
                else
                    rd::give_back_record(h, p, len);
                if (dhs_error() < 0) return fail(-rc::kRecordRelease, "     Failure to release record.");
                if (dhs_error() > 0) {
                    rd::take_store_warning();
                    finished = true;
                    break;
                }
                p = link;
            }
        }
    }
    // The table's own storage.
    if (h.temporary()) {
        if (rd::release_scratch_table(h) < 0) {
            const int e = -rc::kScratchNotLocated;
            dhs_print("     Scratch array not available.");
            error_return73(routine, e);
            return e;
        }
        if (rf.IPRSW >= 2) dhs_print("     Scratch array released. IDGR: " + nm);
    } else if (h.IATAB > 0) {
        RECD03(h.IATAB, h.IPTAB, std::max<Word>(table_entries(h), 0) + 1);
    } else if (h.IHDADR > 0) {
        const Word l = rd::header_block(h)[0];
        Word slots = h.NWALL;
        if (h.nref() == 2) slots = h.NWALL * h.NWALL2;
        if (h.nref() == 3) slots = h.NWALL * h.NWALL2 * h.NWALL3;
        REMI03(h.IFTAB, h.IHDADR, 3 + l + std::max<Word>(slots, 0) + 1);
    } else if (h.IPTAB > 0 && h.IFTAB > 0) {
        REMI03(h.IFTAB, h.IPTAB, std::max<Word>(h.NWALL, 0) + 1);
    }
    if (dhs_error() < 0) return fail(-rc::kTableRelease, "     Failure to release pointer table.");
    // The file key table no longer points at the header.
    if (!text_equal(nm, "PTAB") && h.IKTPOS > 0) {
        const std::array<Word, 1> z{0};
        Word ip = h.IKTPOS;
        MAWI02(h.IFTAB, ip, 1, z);
        rd::take_store_failure();
    }
    clear_entry(j);
    return status;
}

}  // namespace

Word DSEL73() {
    ResultFileControl& rf = result_files();
    ResultFileSlot* s = current_kulmex();
    if (!s) return 0;
    s->IKTADR = 0;
    Word status = 0;
    for (Word j = rf.NGROUP; j >= 1; --j) {
        const FixedText& name = rf.CDGNAM[static_cast<std::size_t>(j)];
        const PointerTableHeader& h = rf.header[static_cast<std::size_t>(j - 1)];
        if (name.is_blank() || h.IFTAB != s->IFNUM || kept(name.view())) continue;
        if (h.NWTAB == 0 && !h.temporary()) {
            clear_entry(j);
            continue;
        }
        const int st = release_group(j, "DSEL73");
        if (st < 0) return st;
        status = rc::kEndOfDataGroup;
        if (rf.IPRSW >= 1) dhs_print("     End of data group type. " + name.str());
    }
    rf.IDGLST = 0;
    return status;
}

int DTAB73(std::string_view name) {
    ResultFileControl& rf = result_files();
    ResultFileSlot* in = input_slot();
    if (!in || !in->is_kulmex()) {
        dhs_print("     Impossible file type for operation. " + (in ? in->CFKIND.str() : std::string(11, ' ')));
        error_return73("DTAB73", -rc::kImpossibleFileType);
        return -rc::kImpossibleFileType;
    }
    int ind = 0, nref = 0, irec = 0, st = 0;
    IDGR73(name, ind, nref, irec, st);
    if (ind <= 0) {
        if (rf.IPRSW >= 1) dhs_print("     Pointer table does not exist, IDGR:" + rd::name8(name));
        return rc::kNoPointerTable;
    }
    if (kept(name)) return 0;
    const int r = release_group(entry_of(ind), "DTAB73");
    rf.IDGLST = 0;
    return r;
}

void SYMTAT(std::span<const float> a, int lda, int m, int n, std::span<const float> b, int ldb, std::span<float> w,
            std::span<float> p, int ldp, int iopt) {
    MTBMPR(a, lda, m, n, b, ldb, w, p, ldp, iopt);
}

}  // namespace brx
