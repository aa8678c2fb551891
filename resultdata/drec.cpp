// Deleting a record of a data group (DREC73) and single-word access to the
// numbered work arrays (NCDR73, NCDW73).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/internal/writtenlog.h"
#include "resultdata/resfile.h"

namespace brx {
namespace {

// Upper bound on the records followed in one chain; a chain that reaches it is treated as a read
// error, so a damaged link cannot keep the walk in DREC73 going.
constexpr int kMaxChain = 1000000;

std::string refs_text(std::span<const Word> r) {
    std::string s;
    for (Word v : r) s += dhs_i(v, 8);
    return s;
}

// The first words of the record at P (LEN words) that the written log asks
// for before it is removed (none for a chain: its records are not told
// apart). False when they could not be read.
[[nodiscard]] bool words_before_removal(const PointerTableHeader& h, Word j, std::string_view name, int nref,
                                        const std::array<Word, 3>& r, Word p, Word len, bool chain,
                                        std::vector<float>& before) {
    // Cleared before the first return, so a true result with an empty list means there is nothing
    // for the log to keep.
    before.clear();
    if (chain || !rd::log_watches(h.IFTAB)) return true;
    // Cut to the record's length so the read stays inside it. DREC73 passes length 0 when it has
    // no piece to release, which makes this 0 and skips the read.
    const Word want = std::min<Word>(rd::words_wanted(h.IFTAB, j, h.IRFTAB, name, nref, r, 0), len);
    if (want <= 0) return true;
    Word ip = p;
    if (h.double_precision()) {
        // Double precision values are read at full width and then narrowed to float, the one form
        // in which they are passed on to the log.
        std::vector<double> d(static_cast<std::size_t>(want));
        MARD02(h.IFTAB, ip, want, std::span<double>(d));
        before.assign(d.begin(), d.end());
    } else {
        before.assign(static_cast<std::size_t>(want), 0.0f);
        MARS02(h.IFTAB, ip, want, std::span<float>(before));
    }
    return dhs_error() >= 0;
}

}  // namespace

// Works in three stages: find the slot, read and check all that hangs on it, then clear the slot
// and release the space. Errors go through the fail lambda and give a negated code. A missing
// table, a reference outside the table and an empty record give positive codes, with a message
// only when IPRSW is above 0.
void DREC73(std::string_view name, int& nw, std::span<const int> iref, int niref, int& ierr) {
    ResultFileControl& rf = result_files();
    ierr = 0;
    const std::string nm = rd::name8(name);
    const ResultFileSlot* in = input_slot();
    auto fail = [&](int e) {
        ierr = e;
        error_return73("DREC73", e);
        rd::take_store_failure();
    };
    if (!in || !in->is_kulmex()) {
        dhs_print("     Impossible file type for operation. " + (in ? in->CFKIND.str() : std::string(11, ' ')));
        return fail(-rc::kImpossibleFileType);
    }
    const Word sp = dhs_nspi();
    int ind = 0, nref = 0, irec = 0, st = 0;
    IDGR73(nm, ind, nref, irec, st);
    if (ind <= 0) {
        ierr = rc::kNoPointerTable;
        if (rf.IPRSW > 0) dhs_print("     Pointer table does not exist, IDGR:" + nm);
        return;
    }
    PointerTableHeader& h = header_at(ind);
    // A wrong count is only reported, and the work goes on. Missing references stay 0 and fail the
    // range test below: NREF 3 with two given becomes (a, b, 0), which ends as kOutsideTable.
    // Surplus references are ignored.
    if (nref > 0 && nref != niref)
        dhs_print("     Wrong number of Reference values. IDGR:" + nm + " NIREF:" + dhs_i(niref, 4) + " NREF:" +
                  dhs_i(nref, 4));
    // A group without reference values is still addressed through one slot, so at least one
    // reference is used.
    const int nuse = std::max(nref, 1);
    std::array<Word, 3> r{};
    for (int i = 0; i < nuse; ++i)
        r[static_cast<std::size_t>(i)] = static_cast<std::size_t>(i) < iref.size() && i < std::max(niref, 1) ? iref[static_cast<std::size_t>(i)] : 0;

    bool inside = true;
    // A table with one reference is bounded by NWTAB, one with two or three by NWALL, NWALL2 and
    // NWALL3. The test precedes table_slot, which is thus called with references in range only.
    if (nuse == 1) {
        inside = h.NWTAB != 0 && r[0] >= 1 && r[0] <= h.NWTAB;
    } else {
        inside = h.NWALL > 0 && r[0] >= 1 && r[0] <= h.NWALL && r[1] >= 1 && r[1] <= h.NWALL2 &&
                 (nuse < 3 || (r[2] >= 1 && r[2] <= h.NWALL3));
    }
    const Word s = inside ? table_slot(h, std::span<const Word>(r.data(), static_cast<std::size_t>(nuse))) : 0;
    if (s <= 0) {
        ierr = rc::kOutsideTable;
        if (rf.IPRSW > 0)
            dhs_print("     Reference outside pointer table. " + nm + dhs_i(nref, 8) +
                      refs_text(std::span<const Word>(r.data(), static_cast<std::size_t>(nuse))));
        return;
    }
    // With one reference IDSEQ becomes one less than the deleted reference (5 gives 4); with more,
    // the references themselves are stored. This happens before the slot is read, so it holds for
    // an empty record too.
    if (nuse == 1) {
        h.IDSEQ = r[0] - 1;
    } else {
        h.IDSEQ = r[0];
        h.IDSEQ2 = r[1];
        if (nuse == 3) h.IDSEQ3 = r[2];
    }
    Word first = 0;
    if (read_table_slot(h, s, first) < 0) {
        dhs_print("     Error reading from pointer table.");
        return fail(-rc::kTableRead);
    }
    if (first == 0) {
        ierr = rc::kRecordEmpty;
        if (rf.IPRSW > 0)
            dhs_print("     Record does not exist. IDGR:" + nm + " IREF:" +
                      refs_text(std::span<const Word>(r.data(), static_cast<std::size_t>(nuse))));
        return;
    }
    // Every record is read and checked before anything is cleared.
    struct Piece {
        // Position of the record's first value and its value count; in a chain the link lies just
        // before that position and is not counted.
        Word at, nw;
    };
    std::vector<Piece> pieces;
    // Type 5 records are linked when the table has NWALL above 0 or the group has one reference.
    // For other type 5 groups no piece is collected, so no space is given back and nw keeps the
    // caller's value.
    const bool chain = h.record_type() == 5 && (h.NWALL > 0 || nref == 1);
    if (h.record_type() == 5 && !chain) {
        // The slot alone is cleared.
    } else if (chain) {
        std::vector<Word> seen;
        for (Word p = first; p != 0;) {
            Word len = 0;
            const Word link = read_chain_link(h, p);
            // A position met twice means the chain runs in a circle; following it would not end,
            // and its space would be released twice. The whole deletion is refused while nothing
            // has been changed.
            if (dhs_error() < 0 || !rd::record_count(h, p, len) || len < 1 || static_cast<int>(pieces.size()) >= kMaxChain ||
                std::find(seen.begin(), seen.end(), p) != seen.end() || link < 0) {
                dhs_print("     Error reading from results file.");
                return fail(-rc::kAddressableRead);
            }
            seen.push_back(p);
            pieces.push_back({p, len});
            p = link;
        }
    } else {
        Word len = 0;
        if (!rd::record_count(h, first, len) || len < 1) {
            dhs_print("     Error reading from results file.");
            return fail(-rc::kAddressableRead);
        }
        pieces.push_back({first, len});
    }
    std::vector<float> before;
    // Must come before the slot is cleared and the space given back, since the old values are read
    // from the record itself.
    if (!words_before_removal(h, entry_of(ind), nm, nref, r, first, pieces.empty() ? 0 : pieces.front().nw, chain,
                              before)) {
        dhs_print("     Error reading from results file.");
        return fail(-rc::kAddressableRead);
    }
    // The slot is cleared before the space is released, so the table does not point at a record
    // whose space has been given back.
    if (write_table_slot(h, s, 0) < 0) {
        dhs_print("     Error writing to pointer table.");
        return fail(-rc::kTableWrite);
    }
    // Deleting the highest reference lowers NWTAB by just one: 12 becomes 11, even if slot 11 is
    // itself empty.
    if (nuse == 1 && r[0] == h.NWTAB) h.NWTAB = r[0] - 1;
    for (const Piece& pc : pieces) {
        if (chain) {
            write_chain_link(h, pc.at, 0);
            // The released block must include the link in front of the values. With two singles to
            // a word, a record at 101 with 50 values is released from 99 with 52; in double
            // precision from 100 with 51. After the loop nw holds the count of the last record.
            const Word lw = h.double_precision() ? 1 : sp;  // the link word in values
            nw = static_cast<int>(lw + pc.nw);
            rd::give_back_record(h, pc.at - lw, lw + pc.nw);
        } else {
            nw = static_cast<int>(pc.nw);
            rd::give_back_record(h, pc.at, pc.nw);
        }
        if (dhs_error() < 0) {
            dhs_print("     Failure to release record.");
            return fail(-rc::kRecordRelease);
        }
    }
    // Reached only after all pieces were released, so the log is not told of a deletion that ended
    // in an error.
    rd::note_removed(h.IFTAB, entry_of(ind), h.IRFTAB, nm, nref, r, before);
}

// ---- Single words of work arrays ----------------------------------------------------

namespace {

// Splits by memory order: a is the half at the lower address, whatever the byte order of the
// machine. join is the exact inverse, and both must change together.
void halves(Word w, std::int32_t& a, std::int32_t& b) {
    std::array<std::int32_t, 2> h{};
    std::memcpy(h.data(), &w, sizeof w);
    a = h[0];
    b = h[1];
}

Word join(std::int32_t a, std::int32_t b) {
    const std::array<std::int32_t, 2> h = {a, b};
    Word w = 0;
    std::memcpy(&w, h.data(), sizeof w);
    return w;
}

void trace(std::string_view routine, int ia, int ip, int nw) {
    if (dhs_switches().cd < 2) return;
    dhs_blank();
    dhs_print("ENTERING " + std::string(routine) + " : IA=" + dhs_i(ia, 4) + " IP=" + dhs_i(ip, 7) + " NW=" + dhs_i(nw, 6));
}

// An error is printed whatever the trace switch says; the normal leaving line needs switch cd at 2
// or more, like the line from trace.
void leave(std::string_view routine, int ip) {
    if (dhs_error() < 0) {
        dhs_blank(3);
        dhs_print(" *** ERROR RETURN FROM " + std::string(routine) + " ***");
        return;
    }
    if (dhs_switches().cd >= 2) {
        dhs_blank();
        dhs_print("LEAVING " + std::string(routine) + " : IP=" + dhs_i(ip, 7));
    }
}

}  // namespace

// Work arrays hold two single words in each 8-byte word (NSPI 2).
void NCDR73(int ia, int& ip, int nw, std::span<std::int32_t> values) {
    // An error already pending makes the call do nothing, so a caller can make several calls in a
    // row and test dhs_error once at the end.
    if (dhs_error() < 0) return;
    trace("NCDR73", ia, ip, nw);
    if (nw <= 0) return leave("NCDR73", ip);
    if (ip < 1 || static_cast<std::size_t>(nw) > values.size()) {
        restore_dhs_error(ds::kBadArgument);  // answered in the data store's convention
        return leave("NCDR73", ip);
    }
    // First and last 8-byte words touched. For ip 4 and nw 3 the singles 4, 5, 6 lie in words 2
    // and 3. The cast to Word keeps the sum from overflowing an int.
    const Word pf = (ip - 1) / 2 + 1, pl = (static_cast<Word>(ip) + nw - 2) / 2 + 1;
    std::vector<Word> words(static_cast<std::size_t>(pl - pf + 1));
    Word at = pf;
    NCDR01(ia, at, static_cast<Word>(words.size()), words);
    if (dhs_error() < 0) return leave("NCDR73", ip);
    for (int i = 0; i < nw; ++i) {
        const Word single = ip + i;  // 1-based single word
        const Word w = words[static_cast<std::size_t>((single - 1) / 2 - (pf - 1))];
        std::int32_t a = 0, b = 0;
        halves(w, a, b);
        // Odd single numbers are the first half of their word, even ones the second: 5 is the
        // first half of word 3.
        values[static_cast<std::size_t>(i)] = (single % 2 == 1) ? a : b;
    }
    // Moved on only after a successful read, so the next call continues where this one ended;
    // after an error ip still names the failed position.
    ip += nw;
    leave("NCDR73", ip);
}

void NCDW73(int ia, int& ip, int nw, std::span<const std::int32_t> values) {
    if (dhs_error() < 0) return;
    trace("NCDW73", ia, ip, nw);
    if (nw <= 0) return leave("NCDW73", ip);
    if (ip < 1 || static_cast<std::size_t>(nw) > values.size()) {
        restore_dhs_error(ds::kBadArgument);  // answered in the data store's convention
        return leave("NCDW73", ip);
    }
    const Word pf = (ip - 1) / 2 + 1, pl = (static_cast<Word>(ip) + nw - 2) / 2 + 1;
    std::vector<Word> words(static_cast<std::size_t>(pl - pf + 1), 0);
    // Words past the present length have no old content to keep, so they are not read and an
    // unused half there is written as 0.
    const Word written = cd_array_length(ia);
    // Partial first and last words keep their other half when written before.
    for (Word p : {pf, pl}) {
        // The first word is partial when ip is even, the last when the final single is odd. With
        // ip 4 and nw 3, word 2 must keep single 3, while word 3 is replaced whole.
        const bool partial = (p == pf && ip % 2 == 0) || (p == pl && (static_cast<Word>(ip) + nw - 1) % 2 == 1);
        if (!partial || p > written) continue;
        std::array<Word, 1> one{};
        Word at = p;
        NCDR01(ia, at, 1, one);
        if (dhs_error() < 0) return leave("NCDW73", ip);
        words[static_cast<std::size_t>(p - pf)] = one[0];
    }
    for (int i = 0; i < nw; ++i) {
        const Word single = ip + i;
        Word& w = words[static_cast<std::size_t>((single - 1) / 2 - (pf - 1))];
        std::int32_t a = 0, b = 0;
        halves(w, a, b);
        if (single % 2 == 1)
            a = values[static_cast<std::size_t>(i)];
        else
            b = values[static_cast<std::size_t>(i)];
        w = join(a, b);
    }
    Word at = pf;
    NCDW01(ia, at, static_cast<Word>(words.size()), words);
    if (dhs_error() < 0) return leave("NCDW73", ip);
    ip += nw;
    leave("NCDW73", ip);
}

// The bits pass through the integer version unchanged. If that returns early, the values covered
// by nw come out as 0.0, because the buffer starts at zero.
void NCDR73(int ia, int& ip, int nw, std::span<float> values) {
    std::vector<std::int32_t> w(values.size());
    NCDR73(ia, ip, nw, std::span<std::int32_t>(w));
    for (std::size_t i = 0; i < w.size() && i < static_cast<std::size_t>(std::max(nw, 0)); ++i)
        values[i] = std::bit_cast<float>(w[i]);
}

// All given values are converted, and the integer version then checks nw against their number and
// writes just the first nw.
void NCDW73(int ia, int& ip, int nw, std::span<const float> values) {
    std::vector<std::int32_t> w(values.size());
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = std::bit_cast<std::int32_t>(values[i]);
    NCDW73(ia, ip, nw, std::span<const std::int32_t>(w));
}

}  // namespace brx
