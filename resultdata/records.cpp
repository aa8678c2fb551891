// Records got and put by data group name. The sequential paths are the
// reader and writers of seqread.cpp / seqwrite.cpp over the file slot; the
// direct-access paths work through the data group's pointer table. GREC73,
// PRES73 and PREM73 are the 32-bit real members of the families whose one
// body each is in typedrec.cpp.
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
#include "resultdata/internal/typedrec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "datastore/datastore.h"
#include "platform/numedit.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/internal/seqrecords.h"
#include "resultdata/resfile.h"

namespace brx {

namespace {

// Bounds how many links GNRC73 follows from one slot, so that a chain whose links lead back into
// themselves ends in an error and not in an endless loop.
constexpr Word kMaxChainSteps = 10'000'000;

using rd::name8;

// N may be larger than the values at hand: GRES73 passes the caller's NIREF, while its own array
// holds three values, so the loop stops at whichever ends first.
std::string refs_text(std::span<const Word> r, int n) {
    std::string s;
    for (int i = 0; i < n && i < static_cast<int>(r.size()); ++i) s += dhs_i(r[static_cast<std::size_t>(i)], 8);
    return s;
}

// Keeps the status, the number of reference values and the record type, and drops the table index,
// which PTXT73 has no use for on a sequential file.
seqif::GroupType identify_read(std::string_view name) {
    int ind = 0, nref = 0, irec = 0, ierr = 0;
    IDGR73(name, ind, nref, irec, ierr);
    return {ierr, nref, irec};
}

// OUT is left as it was when V cannot be taken as an integer, so a caller must test the result
// before using it.
[[nodiscard]] bool round_ref(float v, Word& out) {
    int n = 0;
    if (!seqif::word_to_int(static_cast<double>(v), n)) return false;
    out = n;
    return true;
}

// The reference values of a record as it carries them (word 1 the count).
std::array<Word, 3> record_refs(std::span<const float> v, int n, int nref, int irec) {
    std::array<Word, 3> r{};
    // K counts words from 1. A word beyond the record or the span, or one that is no integer,
    // gives 0, which cannot equal the reference of 1 or more that GRES73 has checked for a data
    // group of one reference value.
    auto w = [&](int k) -> Word {
        Word x = 0;
        if (k > n || k > static_cast<int>(v.size()) || !round_ref(v[static_cast<std::size_t>(k - 1)], x)) return 0;
        return x;
    };
    // The place of the references depends on the record type. With one reference it is word 2, but
    // word 3 for type 3. With two they are words 2 and 3, but 2 and 6 for type 5: a type 5 record
    // starting 9, 4, 0, 0, 0, 7 carries the references 4 and 7.
    if (nref == 1) r[0] = irec == 3 ? w(3) : w(2);
    if (nref == 2) {
        r[0] = w(2);
        r[1] = irec == 5 ? w(6) : w(3);
    }
    if (nref == 3) r = {w(2), w(3), w(4)};
    return r;
}

// Read the stored record at P: its count and the first min(count, cap)
// values. 0, 7304 (cut), -7325 (data store error), -7356 (count <= 0).
[[nodiscard]] int read_stored(const PointerTableHeader& h, Word p, int& nw, std::span<float> values, int cap, int& count) {
    count = 0;
    double c = 0;
    if (!rd::read_count_value(h, p, c)) return -rc::kAddressableRead;
    // Written as a negated comparison so that a NaN is refused as well. The limit of 2e9 lies
    // below the largest 32-bit integer, 2147483647, so the rounding in the next step fits an int.
    if (!(std::fabs(c) < 2e9)) return -rc::kRecordDestroyed;
    count = static_cast<int>(std::lround(c));
    // NW takes the bad count too. As it is 0 or negative, the dump of the first words in GRES73
    // then prints none.
    if (count <= 0) {
        nw = count;
        return -rc::kRecordDestroyed;
    }
    int st = 0;
    nw = count;
    // COUNT keeps the stored length while NW becomes what is handed out: a record of 500 words
    // with room for 200 gives COUNT 500, NW 200 and the status for a cut record.
    if (count > cap) {
        nw = cap;
        st = rc::kLongerThanBuffer;
    }
    Word ip = p;
    if (h.double_precision()) {
        // This buffer is shared through the result data, so its contents last only until the next
        // user resizes or fills it; the values must be converted before anything else is read.
        auto& b = result_data().double_record;  // the double record, converted below
        b.resize(static_cast<std::size_t>(nw));
        MARD02(h.IFTAB, ip, nw, b);
        if (dhs_error() < 0) return -rc::kAddressableRead;
        // One value that to_single reports as not convertible refuses the whole record. The values
        // before it have by then been written to the caller's array.
        for (int j = 0; j < nw; ++j)
            if (seqif::to_single(b[static_cast<std::size_t>(j)], values[static_cast<std::size_t>(j)]))
                return -rc::kRecordDestroyed;
    } else {
        // Reads straight into the caller's array. This needs NW within VALUES.size(), which holds
        // because GRES73 limits the cap to that size.
        MARS02(h.IFTAB, ip, nw, values.first(static_cast<std::size_t>(nw)));
        if (dhs_error() < 0) return -rc::kAddressableRead;
    }
    return st;
}

// The texts of a record read from a file of the other byte order put back
// in order (the numbers were turned by the word transfer).
void unswap_texts(std::string_view name, const PointerTableHeader& h, std::span<float> values, int nw) {
    // The work is done on a 32-bit integer copy, moved bit for bit because packed text words are
    // not meaningful as reals. The copy goes back only when SWRC00 answers 0; otherwise VALUES
    // stays as it was read.
    if (nw <= 0 || !md_file_swapped(h.IFTAB)) return;
    std::vector<std::int32_t> w(static_cast<std::size_t>(nw));
    std::memcpy(w.data(), values.data(), w.size() * sizeof(std::int32_t));
    if (SWRC00(name, h.IFTAB, w, nw) == 0)
        std::memcpy(values.data(), w.data(), w.size() * sizeof(std::int32_t));
}

// S may be null when there is no input slot; eleven blanks then stand in for the file kind. The
// callers return directly after this, with IERR already set.
void impossible_file(std::string_view routine, int& ierr, const ResultFileSlot* s) {
    ierr = -rc::kImpossibleFileType;
    dhs_print("     Impossible file type for operation. " + (s ? s->CFKIND.str() : std::string(11, ' ')));
    error_return73(routine, ierr);
}

}  // namespace

// ---- GREC73 / SFIR73 ------------------------------------------------------------

void GREC73(FixedText& idgr, int& nw, std::span<float> values, int& maxnw, int& ierr) {
    ierr = next_record<float>(seqif::kGrec73, idgr, nw, values, maxnw);
}

int SFIR73(std::string_view idgr, int mode) {
    ResultFileControl& rf = result_files();
    ResultFileSlot* in = input_slot();
    if (!in || !in->is_kulmex()) return 0;
    // The default order is set before the data group is looked up, so it stays changed even when
    // the call then answers that there is no pointer table.
    if (mode != 0) rf.IWODEF = mode;
    int ind = 0, nref = 0, irec = 0, ist = 0;
    IDGR73(idgr, ind, nref, irec, ist);
    // The test is on the index and not on the status, since header_at below needs an index that is
    // not 0.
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
    // IPSEQ has to be cleared together with the references: a next-record address left over from a
    // half-walked chain would otherwise outlive the rewind. The second and third positions are
    // touched only for data groups that have that many references.
    h.IDSEQ = 0;
    h.IPSEQ = 0;
    if (nref >= 2) h.IDSEQ2 = 0;
    if (nref >= 3) h.IDSEQ3 = 0;
    return 0;
}

// ---- PRES73 / PTXT73 -----------------------------------------------------------

void PRES73(std::string_view idgr, int nw, std::span<const float> values, int& maxnw, int& ierr) {
    ierr = put_record<float>(seqif::kPres73, idgr, nw, values, maxnw);
}

// Builds the text record in a local word buffer and hands it to PRES73, whose status is returned.
// Texts, name and references are checked first, so a refused call writes no record, though it may
// already have made the pointer table.
int PTXT73(std::string_view idgr, std::span<const int> iref, int nref, std::string_view tname, int nname,
           std::span<const FixedText> tlines, int nlin) {
    ResultFileControl& rf = result_files();
    ResultFileSlot* out = output_slot();
    // Prints the particular line, then the common error report, and hands the code back so that
    // each exit is a single return.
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
        // On the data base a text record needs a pointer table first. An unknown name becomes a
        // group with code 41, that is record type 4 with one reference value; a known text group
        // without a table gets 40 plus its number of references, so 40 when it has none. Both are
        // below 200, hence single precision.
        if (ist == rc::kUnknownDataGroup || (ist == rc::kNoPointerTable && girec == 4)) {
            const std::array<int, 2> itab{-1, 0};
            const int code = ist == rc::kUnknownDataGroup ? 41 : 40 + gnref;
            if (int st = PTAB73(nm, itab, code); st < 0) return fail(st, "     Failure to create pointer table.");
            // Asked again because the first answer for an unknown name did not describe the group
            // just created; the checks below rely on GNREF and GIREC.
            IDGW73(nm, idx, gnref, girec, ist);
        }
    } else {
        const seqif::GroupType g = identify_read(nm);
        gnref = g.nref;
        girec = g.irec;
        // A sequential file has no table to create, so an unknown name is simply treated as a text
        // description with one reference value, matching code 41 on the data base.
        if (g.status == rc::kUnknownDataGroup) {
            gnref = 1;
            girec = 4;
        }
    }
    if (girec != 4) return fail(-rc::kEndOfFile, "     Impossible data group type.");
    if (gnref != 0 && gnref != 1) return 0;
    // A negative NLIN counts as 0 and one beyond the span is cut to its size, so the line accesses
    // below stay inside TLINES.
    const std::size_t n = static_cast<std::size_t>(std::clamp(nlin, 0, static_cast<int>(tlines.size())));
    // The width of the first line stands for all lines.
    const int declared = n > 0 ? static_cast<int>(tlines[0].width()) : 0;
    std::vector<std::string_view> lines(n);
    for (std::size_t j = 0; j < n; ++j) lines[j] = tlines[j].view();
    int name_len = 0, line_len = 0;
    if (gnref == 1) {
        name_len = static_cast<int>(tname.size());
        // On the data base trailing blanks of the name are dropped, but at least 8 characters are
        // kept if TNAME has them: "ABC" in a field of 20 gives 8, in a field of 5 gives 5. A
        // sequential file keeps the full field, up to the description limit.
        if (out->is_kulmex()) name_len = std::max<int>(static_cast<int>(trimmed_length(tname)), 8);
        name_len = std::min({name_len, static_cast<int>(tname.size()), seqif::kDescLineChars});
        line_len = std::min(declared, seqif::kDescLineChars);
    } else {
        // The lines of a sequential file are 72 columns; the data base keeps
        // the declared length (a packed text holds at most 80 characters).
        line_len = std::min(declared, out->is_kulmex() ? static_cast<int>(kMaxPackedChars) : seqif::kTextLineChars);
    }
    // A name is refused rather than cut. Only its characters up to the last non-blank count, so a
    // wide field with a short name passes.
    if (gnref == 1 && trimmed_length(tname) > static_cast<std::size_t>(name_len))
        return fail(-rc::kLongerThanBuffer, "     Data group longer than buffer.");
    // Reference values travel as 4-byte reals: exact only up to 2**24.
    for (int i = 0; i < std::min(std::max(nref, 0), static_cast<int>(iref.size())); ++i)
        if (std::abs(iref[static_cast<std::size_t>(i)]) > (1 << 24))
            return fail(-rc::kReferenceTooLarge, "     Maximum reference value exceeded. IDGR: " + nm);
    std::vector<float> words(seqif::kTextRecordWords);
    // A negative NREF or NNAME counts as 0. The result is the number of words used, or negative
    // when the texts do not fit into the buffer.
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
}

void PREM73(std::string_view idgr, int nw, std::span<const int> iref, int nref, int ipos, std::span<const float> values,
            int& maxnw, int& ierr) {
    ierr = put_more<float>(seqif::kPrem73, true, idgr, nw, iref, nref, ipos, values, maxnw);
}

namespace {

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
    // The larger of the two counts is used, so values the caller passed but did not count are
    // still taken: NIREF 1 with IREF 4, 7 on a group of two references gives 4, 7, 0. Values not
    // supplied stay 0.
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
    // With at most one reference the value is itself the slot number, from 1 to NWTAB. With more,
    // table_slot works the slot out from all of them, and a result of 0 or less means outside the
    // table.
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
    // The walk position moves before the slot is read, so it also changes when the slot proves
    // empty or the read fails.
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
    // The link is kept in IPSEQ so that a walk can go on within the chain. The status says whether
    // a further record of the same identification follows, unless a cut or an error replaces it
    // below.
    if (irec == 5) {
        const Word link = read_chain_link(h, p);
        if (dhs_error() < 0) {
            ierr = -rc::kAddressableRead;
            dhs_print("     Error reading from results file.");
            error_return73("GRES73", ierr);
            return;
        }
        h.IPSEQ = link > 0 ? link : 0;
        if (link > 0) ierr = rc::kMoreSameIdent;
        if (link == 0) ierr = rc::kLastSameIdent;
    }
    // A negative MAXNW becomes 0 and one larger than the array is held to its size, which is the
    // bound read_stored depends on.
    const int cap = static_cast<int>(std::clamp<long long>(maxnw, 0, static_cast<long long>(values.size())));
    int count = 0;
    const int st = read_stored(h, p, nw, values, cap, count);
    // A destroyed record is kept apart from the other read failures because it gets a longer
    // report, with the pointer and the first words.
    bool destroyed = st == -rc::kRecordDestroyed;
    if (st < 0 && !destroyed) {
        ierr = st;
        dhs_print("     Error reading from results file.");
        error_return73("GRES73", ierr);
        return;
    }
    // Checks that the pointer led to the right record: if reference 12 was asked for and the
    // record carries 11, it is treated as destroyed. Groups without references have nothing to
    // compare.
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
            // The edited number fills exactly 12 characters and the length is given explicitly, so
            // no terminating null is relied on.
            rec.append(f, 12);
        }
        dhs_print(rec);
        error_return73("GRES73", ierr);
        return;
    }
    // For a cut record of type 5 this replaces the chain status, so the caller sees only the cut;
    // the next record's address is still in IPSEQ.
    if (st == rc::kLongerThanBuffer) ierr = st;
    // Comes after the reference check, which needs only numbers, and applies to a cut record as
    // well, with the words that were handed out.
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
    // Reading through GRES73 also sets the walk position of the data group. A negative status has
    // been reported there and is reported again under this routine's name.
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
    // These are ordinary answers and not errors: they pass through without a report from here,
    // with TNAME and TEXT untouched and both counts 0.
    if (st == rc::kOutsideTable || st == rc::kRecordEmpty || st == rc::kNoPointerTable) {
        ierr = st;
        return;
    }
    // Looked up again because GRES73 does not hand out the number of references and the record
    // type, which decide the layout of the text.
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
        // The head word travels as raw bits in a real array, so it is copied and not converted. It
        // holds 256 times the characters plus the words used: 5125 is 20 characters in 5 words,
        // head included, and the next text starts at POS + 5.
        std::memcpy(&head, buf.data() + (pos - 1), 4);
        const int k = head % 256;
        // Refuses a head that would run past the end of the record or the local array, before any
        // of the text is copied.
        if (head <= 0 || k < 1 || k > static_cast<int>(kMaxPackedWords) || pos + k - 1 > nw) return 0;
        std::array<std::int32_t, kMaxPackedWords> w{};
        std::memcpy(w.data(), buf.data() + (pos - 1), static_cast<std::size_t>(k) * 4);
        const std::string s = unpack_text(std::span<const std::int32_t>(w.data(), static_cast<std::size_t>(k)));
        // OUT may be null: the text is then stepped over, yet the position still moves on.
        if (out) out->assign(std::string_view(s).substr(0, std::min<std::size_t>(s.size(), static_cast<std::size_t>(head / 256))));
        if (rf.IPRSW >= 3) dhs_print(s);
        return pos + k;
    };
    // A count word that is no integer counts 0.
    auto count = [](float v) {
        int n = 0;
        return seqif::word_to_int(v, n) ? n : 0;
    };
    const int lines_room = std::min(maxlin, static_cast<int>(text.size()));
    int pos = 0;
    if (nref == 0) {
        // Without references, word 4 is the number of lines and word 5 their width, and the lines
        // start at word 6. BUF starts as zeros, so a record too short to reach these words counts
        // no lines.
        const int n = count(buf[3]), m = count(buf[4]);
        // Too many or too wide lines do not change the status; they are only mentioned at print
        // level 3, and lines beyond the room are left out.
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
        // Here count and width share a word, as 100 times the count plus the width: 1272 in word 4
        // means 12 lines of 72 characters. Word 3 does the same for the name lines.
        const int c3 = count(buf[2]), c4 = count(buf[3]);
        const int nn = std::max(c3 / 100, 0), nt = std::max(c4 / 100, 0);
        if (c3 % 100 > static_cast<int>(tname.width()) || nn > 1 ||
            (!text.empty() && c4 % 100 > static_cast<int>(text[0].width())) || nt > lines_room)
            if (rf.IPRSW >= 3) dhs_print("     Data group longer than buffer.");
        nname = std::min(nn, 1);
        nlin = std::clamp(nt, 0, lines_room);
        // A caller that looks at the first line without testing NLIN finds it blank and not left
        // over from an earlier call.
        if (lines_room > 0 && nlin == 0) text[0].blank();
        pos = 5;
        // Runs over all name lines although only the first is kept, because the text lines can be
        // found only by stepping past each name. A count too large ends when unpack reaches the
        // end of the record.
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

// Counts from the pointer table, reading from the records themselves no more than the link words
// of chained ones. The walk position is not changed.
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
    // References beyond the caller's array are dropped silently; NREF still tells the full number.
    auto set_ref = [&](int i, Word v) {
        if (i < static_cast<int>(iref.size())) iref[static_cast<std::size_t>(i)] = static_cast<int>(v);
    };
    // A known group without a table is a valid answer of no records: the references are 0 and IERR
    // stays 0, as it does for an unknown name.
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
        // Rows longer than the buffer are read in pieces: were a piece 1000 words, a row of 2500
        // would take 1000, 1000 and 500. Slots count from 1, so slot S0 lies at word IPTAB + S0.
        for (Word c = 0; c < n; c += kTablePiece) {
            const Word k = std::min<Word>(kTablePiece, n - c);
            Word ip = h.IPTAB + s0 + c;
            // A positive IATAB selects NCDR01 as the source of the slot words; otherwise they are
            // read from IFTAB with MARI02.
            if (h.IATAB > 0)
                NCDR01(h.IATAB, ip, k, std::span<Word>(words.data(), static_cast<std::size_t>(k)));
            else
                MARI02(h.IFTAB, ip, k, std::span<Word>(words.data(), static_cast<std::size_t>(k)));
            if (dhs_error() < 0) return false;
            for (Word j = 0; j < k; ++j) {
                Word p = words[static_cast<std::size_t>(j)];
                if (p <= 0) continue;
                ++nrec;
                if (irec == 5) {
                    for (Word steps = 0;; ++steps) {
                        const Word link = read_chain_link(h, p);
                        // The error test comes before the link is used. A record linked to itself
                        // is caught at once, a longer ring by the step limit; both make the whole
                        // count fail.
                        if (dhs_error() < 0 || steps > kMaxChainSteps || link == p) return false;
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
        // Without references the count is NWTAB itself; the slots are not looked at.
        nrec = static_cast<int>(h.NWTAB);
    } else if (nref == 1) {
        set_ref(0, h.NWTAB);
        ok = count_row(1, h.NWTAB);
    } else if (nref == 2) {
        set_ref(0, h.NWTAB);
        set_ref(1, h.NWTAB2);
        // Rows lie apart by the allocated width NWALL2, while only the part in use, NWTAB2, is
        // counted: with NWALL2 10, the row of first reference 3 starts at slot 21.
        if (h.NWTAB && h.NWTAB2 && h.NWALL > 0 && h.NWALL2 > 0)
            for (Word r1 = 1; ok && r1 <= std::min(h.NWTAB, h.NWALL); ++r1)
                ok = count_row((r1 - 1) * h.NWALL2 + 1, std::min(h.NWTAB2, h.NWALL2));
    } else {
        set_ref(0, h.NWTAB);
        set_ref(1, h.NWTAB2);
        set_ref(2, h.NWTAB3);
        // The same with one more level: with NWALL2 10 and NWALL3 5, the references 2 and 3 give
        // (10 + 2) * 5 + 1, so their row starts at slot 61.
        if (h.NWTAB && h.NWTAB2 && h.NWTAB3 && h.NWALL > 0 && h.NWALL2 > 0 && h.NWALL3 > 0)
            for (Word r1 = 1; ok && r1 <= std::min(h.NWTAB, h.NWALL); ++r1)
                for (Word r2 = 1; ok && r2 <= std::min(h.NWTAB2, h.NWALL2); ++r2)
                    ok = count_row(((r1 - 1) * h.NWALL2 + (r2 - 1)) * h.NWALL3 + 1, std::min(h.NWTAB3, h.NWALL3));
    }
    // A partial count is not handed out: NREC goes back to 0, while the highest references already
    // stored in IREF remain.
    if (!ok) {
        nrec = 0;
        return fail();
    }
    if (rf.IPRSW >= 4) dhs_print("     GNRC73, IDGR: " + nm + " NREC:" + dhs_i(nrec, 8));
}

}  // namespace brx
