// Runs of records of one data group got at once (see batchget.h): the
// reading of GRES73 for a data group of one reference value, done once for
// a run of reference values, and only the plain case of it. Whatever is not
// plain is left to GRES73 record by record. The same for the walk of
// GREC73 (get_walk_run): its next records from the walk position, read as
// it reads them, up to the first one it would answer otherwise.
#include "resultdata/batchget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/files.h"
#include "resultdata/internal/growth.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/internal/seqrecords.h"
#include "resultdata/internal/state.h"

namespace brx {

namespace {

// Words read with the count in one transfer when the sector holds them:
// enough for the records of a node or an element.
constexpr Word kAhead = 32;
// The most single values read as one area for a run.
constexpr Word kAreaMost = Word{1} << 16;

// The count of a record from its first word, as GRES73 takes it; 0 for a
// word GRES73 answers "destroyed" for.
int count_of(float v) {
    const double c = v;
    if (!(std::fabs(c) < 2e9)) return 0;
    // A whole number (as counts are) needs no rounding.
    const int t = static_cast<int>(c);
    return std::max(0, static_cast<double>(t) == c ? t : static_cast<int>(std::lround(c)));
}

// The reference value a record of record type IREC carries (0 when it
// carries none, as GRES73 compares it).
Word own_ref(std::span<const float> rec, int irec) {
    const std::size_t k = irec == 3 ? 2 : 1;
    int n = 0;
    if (k >= rec.size() || !seqif::word_to_int(static_cast<double>(rec[k]), n)) return 0;
    return n;
}

// Words of a record GREC73 reads with its count in one transfer (its own
// look-ahead, so that a record it would read so is read so here too).
constexpr Word kWalkAhead = 16;

// The count GREC73 takes from a record's first word (nearest integer); 0
// for a count it does not hand out with status 0 (destroyed or beyond any
// room).
int walk_count(float v) {
    const double c = v;
    if (!(std::fabs(c) < 2e9)) return 0;
    return static_cast<int>(std::max<long long>(0, std::llround(c)));
}

// Packed texts of a record of record type 4, as GREC73 restores them (a
// file of the other byte order never gets here: nothing then changes, but
// the call is the walk's own).
void walk_texts(std::string_view idgr, Word file, std::span<float> rec) {
    std::vector<std::int32_t> w(rec.size());
    std::memcpy(w.data(), rec.data(), rec.size() * sizeof(float));
    // An unsound text header ends the turning there, as in GREC73.
    (void)SWRC00(rd::name8(idgr), file, w, static_cast<std::int32_t>(w.size()));
    std::memcpy(rec.data(), w.data(), rec.size() * sizeof(float));
}

}  // namespace

void get_walk_run(std::string_view idgr, int maxnw, WalkRun& run) {
    run.plain = false;
    run.stop = false;
    run.group = 0;
    run.end = 0;
    run.slot.clear();
    run.words.clear();
    run.at.assign(1, 0);
    const ResultFileSlot* in = input_slot();
    if (in == nullptr || !in->is_kulmex() || result_files().IPRSW >= 4 || result_data().held.active) return;
    const DhsSwitches sw = dhs_switches();
    if (sw.cd > 0 || sw.md > 0) return;
    const Word standing = dhs_error();
    if (standing < 0) return;
    int ind = 0, nref = 0, irec = 0, ist = 0;
    IDGR73(rd::name8(idgr), ind, nref, irec, ist);
    if (ind == 0 || nref != 1 || irec < 1 || irec > 4) return;
    PointerTableHeader& h = header_at(ind);
    if (h.double_precision() || md_file_swapped(h.IFTAB)) return;
    run.plain = true;
    run.group = ind;
    run.end = h.IDSEQ;
    const Word first = h.IDSEQ + 1;
    // The end of the walk (or a position outside it): GREC73 answers it.
    if (first < 1 || first > h.NWTAB) {
        run.stop = true;
        return;
    }
    const Word cap = std::max(maxnw, 0);
    // The slots: the first as the walk reads it (the run of slots read
    // with it, or a slot of its own); the others only as far as that read
    // reached, so that every transfer of the table is made when and as
    // GREC73 makes it, and a failed one before any record is handed out.
    std::array<Word, kRecordRunMost> slots{};
    Word last = std::min<Word>(h.NWTAB, first + kRecordRunMost - 1);
    Word nslots = 0;
    for (Word s = first; s <= last; ++s) {
        Word v = 0;
        if (read_walk_slot(h, s, h.NWTAB, v) < 0) {
            // Left failed for GREC73 at the first slot; a later one (a
            // table in a work array) is tried again by GREC73 itself.
            if (s > first) restore_dhs_error(standing);
            break;
        }
        slots[static_cast<std::size_t>(nslots++)] = v;
        if (s == first && h.IATAB <= 0) {
            const ResultFileControl::SlotRun& cached = result_files().slot_run;
            if (cached.table == &h && cached.first <= first)
                last = std::min(last, cached.first + static_cast<Word>(cached.v.size()) - 1);
        }
    }
    // The records of the slots read lie close together when they were put
    // one after another: the area from the first to the last (with what
    // the last one's sector holds after it) is read in one transfer, when
    // not large and inside the words written.
    Word area_lo = 0, area_hi = -1;
    {
        Word pmin = 0, pmax = 0;
        for (Word j = 0; j < nslots; ++j)
            if (const Word p = slots[static_cast<std::size_t>(j)]; p > 0) {
                pmin = pmin == 0 ? p : std::min(pmin, p);
                pmax = std::max(pmax, p);
            }
        const Word tail = pmax > 0 ? singles_in_sector(h.IFTAB, pmax) : 0;
        if (tail > 0 && singles_in_sector(h.IFTAB, pmin) > 0) {
            const Word end = pmax + std::min(tail, kAhead) - 1;
            if (end - pmin + 1 <= kAreaMost && end - pmin + 1 > 1) {
                run.area.resize(static_cast<std::size_t>(end - pmin + 1));
                Word ap = pmin;
                MARS02(h.IFTAB, ap, end - pmin + 1, run.area);
                if (dhs_error() < 0)
                    restore_dhs_error(standing);
                else
                    area_lo = pmin, area_hi = end;
            }
        }
    }
    std::array<float, kWalkAhead> ahead{};
    Word s = first;
    for (Word j = 0; j < nslots; ++j, ++s) {
        const Word p = slots[static_cast<std::size_t>(j)];
        if (p <= 0) continue;  // empty: the walk goes past it
        // The count with the words after it: from the area, else as GREC73
        // reads them, where they lie inside the words written.
        std::span<const float> head;
        if (p >= area_lo && p <= area_hi) {
            head = std::span<const float>(run.area).subspan(static_cast<std::size_t>(p - area_lo),
                                                            static_cast<std::size_t>(area_hi - p + 1));
        } else {
            const Word room = std::min({singles_in_sector(h.IFTAB, p), kWalkAhead, cap});
            if (room < 2) break;
            Word rp = p;
            MARS02(h.IFTAB, rp, room, std::span<float>(ahead.data(), ahead.size()));
            if (dhs_error() < 0) {
                restore_dhs_error(standing);
                break;
            }
            head = std::span<const float>(ahead.data(), static_cast<std::size_t>(room));
        }
        const int n = walk_count(head[0]);
        if (n < 1 || n > cap) break;
        const std::size_t at = run.words.size();
        const Word have = std::min<Word>(n, static_cast<Word>(head.size()));
        if (n > have && singles_in_sector(h.IFTAB, p + n - 1) <= 0) break;
        run.words.insert(run.words.end(), head.begin(), head.begin() + have);
        if (n > have) {
            run.words.resize(at + static_cast<std::size_t>(n));
            Word rest = p + have;
            MARS02(h.IFTAB, rest, n - have, std::span<float>(run.words).subspan(at + static_cast<std::size_t>(have)));
            if (dhs_error() < 0) {
                restore_dhs_error(standing);
                run.words.resize(at);
                break;
            }
        }
        if (irec == 4) walk_texts(idgr, h.IFTAB, std::span<float>(run.words).subspan(at));
        run.slot.push_back(s);
        run.at.push_back(static_cast<std::uint32_t>(run.words.size()));
    }
    run.end = s - 1;
    run.stop = s <= last || nslots < last - first + 1;
}

void set_walk_position(const WalkRun& run, Word s) {
    if (run.group > 0) header_at(run.group).IDSEQ = s;
}

void get_record_run(std::string_view idgr, int first, int count, int maxnw, RecordRun& run) {
    count = std::clamp(count, 0, kRecordRunMost);
    run.first = first;
    run.count = count;
    run.words.clear();
    run.at.assign(static_cast<std::size_t>(count) + 1, 0);
    run.got.assign(static_cast<std::size_t>(count), 0);
    if (count == 0) return;
    // The plain case only: a data base input file, a data group of one
    // reference value and single-precision records of types 1 to 4 on a
    // file of this byte order, no trace, no failure standing.
    const ResultFileSlot* in = input_slot();
    if (in == nullptr || !in->is_kulmex() || result_files().IPRSW >= 4) return;
    const DhsSwitches sw = dhs_switches();
    if (sw.cd > 0 || sw.md > 0) return;
    const Word standing = dhs_error();
    if (standing < 0) return;
    int ind = 0, nref = 0, irec = 0, ist = 0;
    IDGR73(rd::name8(idgr), ind, nref, irec, ist);
    if (ind == 0 || nref != 1 || irec < 1 || irec > 4) return;
    PointerTableHeader& h = header_at(ind);
    if (h.double_precision() || h.NWTAB == 0 || md_file_swapped(h.IFTAB)) return;
    const int cap = std::max(maxnw, 0);
    // The slots of the run inside the table.
    const Word lo = std::max<Word>(first, 1);
    const Word hi = std::min<Word>(static_cast<Word>(first) + count - 1, h.NWTAB);
    if (lo > hi) return;
    std::array<Word, kRecordRunMost> slots{};
    const auto nslots = static_cast<std::size_t>(hi - lo + 1);
    Word ip = h.IPTAB + lo;
    if (h.IATAB > 0)
        NCDR01(h.IATAB, ip, hi - lo + 1, std::span<Word>(slots.data(), nslots));
    else
        MARI02(h.IFTAB, ip, hi - lo + 1, std::span<Word>(slots.data(), nslots));
    if (dhs_error() < 0) {
        restore_dhs_error(standing);
        return;
    }
    // The records of a run put one after another lie close together: the
    // area from the first to the last (with what the last one's sector
    // holds after it) is read in one transfer when it is not large.
    Word area_lo = 0, area_hi = -1;
    {
        Word pmin = 0, pmax = 0;
        for (std::size_t j = 0; j < nslots; ++j)
            if (const Word p = slots[j]; p > 0) {
                pmin = pmin == 0 ? p : std::min(pmin, p);
                pmax = std::max(pmax, p);
            }
        if (pmax > 0) {
            const Word end = pmax + std::max<Word>(std::min(singles_in_sector(h.IFTAB, pmax), kAhead), 1) - 1;
            if (end - pmin + 1 <= kAreaMost && end - pmin + 1 > 1) {
                run.area.resize(static_cast<std::size_t>(end - pmin + 1));
                Word ap = pmin;
                MARS02(h.IFTAB, ap, end - pmin + 1, run.area);
                if (dhs_error() < 0)
                    restore_dhs_error(standing);
                else
                    area_lo = pmin, area_hi = end;
            }
        }
    }
    std::array<float, kAhead> ahead{};
    Word last_got = 0;
    for (Word r = lo; r <= hi; ++r) {
        const auto k = static_cast<std::size_t>(r - first);
        const Word p = slots[static_cast<std::size_t>(r - lo)];
        if (p <= 0) continue;
        // The count, with the words after it that the area or the sector
        // holds.
        std::span<const float> head;
        if (p >= area_lo && p <= area_hi) {
            head = std::span<const float>(run.area).subspan(static_cast<std::size_t>(p - area_lo),
                                                            static_cast<std::size_t>(area_hi - p + 1));
        } else {
            const Word room = std::max<Word>(std::min(singles_in_sector(h.IFTAB, p), kAhead), 1);
            Word rp = p;
            MARS02(h.IFTAB, rp, room, std::span<float>(ahead.data(), ahead.size()));
            if (dhs_error() < 0) {
                restore_dhs_error(standing);
                break;
            }
            head = std::span<const float>(ahead.data(), static_cast<std::size_t>(room));
        }
        const int n = count_of(head[0]);
        if (n <= 0 || n > cap) continue;
        const std::size_t at = run.words.size();
        const Word have = std::min<Word>(n, static_cast<Word>(head.size()));
        run.words.insert(run.words.end(), head.begin(), head.begin() + have);
        if (n > have) {
            run.words.resize(at + static_cast<std::size_t>(n));
            Word rest = p + have;
            MARS02(h.IFTAB, rest, n - have, std::span<float>(run.words).subspan(at + static_cast<std::size_t>(have)));
            if (dhs_error() < 0) {
                restore_dhs_error(standing);
                run.words.resize(at);
                break;
            }
        }
        // A record that does not carry its own reference value is
        // destroyed: GRES73 reports it.
        if (own_ref(std::span<const float>(run.words).subspan(at), irec) != r) {
            run.words.resize(at);
            continue;
        }
        run.got[k] = 1;
        last_got = r;
    }
    // The records got lie one after another; the others have no words.
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
        run.at[k + 1] = run.at[k] + (run.got[k] != 0 ? static_cast<std::uint32_t>(count_of(run.words[run.at[k]])) : 0U);
    if (last_got == hi && hi == static_cast<Word>(first) + count - 1) h.IDSEQ = hi;
}

}  // namespace brx
