// KIFMOV reads every record through one buffer of 1000 words; a longer
// record is written as its first 1000 words and then in pieces from the next
// word position on, read with GREM73 and put with PREM73.
#include "resultdata/toolkit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/message.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/typedrec.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"

namespace brx {

namespace {

// Both the length of Mover::buf and the MAXNW passed with it to the reading and writing calls, so
// the two stay equal only while they share this constant.
constexpr int kBuffer = 1000;

// The three lines go out in one message.
void put_blank_framed(std::string_view text) {
    for (std::string_view l : {std::string_view(" "), text, std::string_view(" ")}) MSGPUT(l);
    MSGUSE(0);
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A NaN or a value beyond the int
// range, such as 3e9, fails the comparison and gives 0.
int nint(float v) {
    const double d = v;
    return std::fabs(d) < 2147483647.0 ? static_cast<int>(std::lround(d)) : 0;
}

// Cuts or pads to exactly four characters, so that class names of different lengths compare equal
// when their first four agree: "AB" becomes "AB" and two blanks.
std::string first4(std::string_view s) {
    std::string t(s.substr(0, std::min<std::size_t>(4, s.size())));
    t.resize(4, ' ');
    return t;
}

// One data type: its records and, for long ones, their pieces. 0 done (or
// the end of the file or superelement met: END set), else the failing status
// with the routine's name in FAILED.
struct Mover {
    // Parentheses matter: braces would make a vector of one element. Between GREC73 and the first
    // GREM73 it holds the start of the record, from which pieces() takes the reference values.
    std::vector<float> buf = std::vector<float>(kBuffer);
    std::string failed;
    bool end = false;

    int fail(std::string_view routine, int st) {
        failed = routine;
        return st;
    }

    int data_type(std::string_view name, int ifirst) {
        int nrec = 0, nref = 0, ierr = 0;
        std::array<int, 3> irange{};
        GNRC73(name, nrec, irange, nref, ierr);
        if (ierr > 0) return 0;  // not on the file, or no pointer table
        if (ierr < 0) return fail("GNRC73", ierr);
        int ind = 0, irec = 0, st = 0;
        IDGR73(name, ind, nref, irec, st);
        if (st < 0) return fail("IDGR73", st);
        // The table must stand before the first PRES73 of this data type; its extents are the
        // ranges GNRC73 returned. Coming ahead of the test on NREC, this also happens for a type
        // without records.
        if ((nref == 2 || nref == 3) && irec == 0) {
            const int pt = PTAB73(name, std::span<const int>(irange.data(), static_cast<std::size_t>(nref)), nref);
            if (pt < 0) return fail("PTAB73", pt);
        }
        if (nrec <= 0) return 0;
        if (int sf = SFIR73(name, ifirst); sf != 0) return fail("SFIR73", sf);
        int count = 0;
        for (;;) {
            // Made anew on each pass because GREC73 writes into the name, the count and the room.
            FixedText idgr(8, name);
            int nw = 0, maxnw = kBuffer, ierr2 = 0;
            GREC73(idgr, nw, buf, maxnw, ierr2);
            if (ierr2 == rc::kEndOfFile || ierr2 == rc::kEndOfSuperelement) {
                end = true;
                return 0;
            }
            if (ierr2 == rc::kEndOfDataGroup) {
                MSGPUT("Data type $$$$$$$$ has $$$$$$$$ instances");
                MSGFTX(FixedText(8, name).view());
                MSGFIN(count);
                MSGUSE(0);
                return 0;
            }
            // These statuses count as a record delivered in BUF; anything else ends the move.
            const bool known = ierr2 == 0 || ierr2 == rc::kLongerThanBuffer || ierr2 == rc::kNoPointerTable ||
                               ierr2 == rc::kUnknownDataGroup || ierr2 == rc::kMoreSameIdent ||
                               ierr2 == rc::kLastSameIdent;
            if (!known) return fail("GREC73", ierr2);
            ++count;
            int pmax = kBuffer, pst = 0;
            PRES73(name, nw, buf, pmax, pst);
            // A record answered with one of the two positive statuses does not stop the move; the
            // loop goes on as after a success.
            const bool written = pst == 0 || pst == rc::kOutsideTable || pst == rc::kAlreadyEstablished;
            if (ierr2 != rc::kLongerThanBuffer) {
                if (!written) return fail("PRES73", pst);
                continue;
            }
            if (!written && pst != rc::kLongerThanBuffer) return fail("PRES73", pst);
            if (int st2 = pieces(name, nw, count)) return st2;
        }
    }

    int pieces(std::string_view name, int nw, int count) {
        // First word not yet moved: 1001 whether NW reports the 1000 words delivered or a full
        // length of 2500.
        int pos = std::min(nw, kBuffer) + 1;
        int ind = 0, nref = 0, irec = 0, st = 0;
        IDGR73(name, ind, nref, irec, st);
        if (st < 0) return fail("IDGR73", st);
        if (st == rc::kUnknownDataGroup) nref = 1;
        std::array<int, 3> refs{};
        // Must run before the loop below, where GREM73 overwrites BUF. Reference k comes from
        // buf[k], the first word being skipped; without reference values the record's running
        // number within its data type identifies it.
        if (nref >= 1) {
            for (int k = 1; k <= std::min(nref, 3); ++k) refs[static_cast<std::size_t>(k - 1)] = nint(buf[static_cast<std::size_t>(k)]);
        } else {
            refs[0] = count;
        }
        // For this record type the reference sits one word later and replaces what the loop above
        // took from buf[1].
        if (irec == 3) refs[0] = nint(buf[2]);
        if (irec == 5 && nref == 2) refs[1] = nint(buf[5]);
        // Never empty: with NREF 0 it still carries the running number.
        const std::span<const int> iref(refs.data(), static_cast<std::size_t>(std::clamp(nref, 1, 3)));
        for (;;) {
            int n2 = 0, gmax = kBuffer, gst = 0;
            GREM73(name, n2, iref, nref, pos, buf, gmax, gst);
            // Nothing left from POS on is the normal end, not a failure.
            if (gst == rc::kOutsideRecord) return 0;
            if (gst != 0 && gst != rc::kLongerThanBuffer) return fail("GREM73", gst);
            int pmax = kBuffer, pst = 0;
            PREM73(name, n2, iref, nref, pos, buf, pmax, pst);
            // Either side reporting more keeps the loop going, so this comes before the test that
            // takes a nonzero PREM73 status as failure.
            if (pst == rc::kLongerThanBuffer || gst == rc::kLongerThanBuffer) {
                // A piece that moves nothing would be asked for again and again.
                if (n2 <= 0) return fail("GREM73", -rc::kLongerThanBuffer);
                // A full piece takes POS from 1001 to 2001.
                pos += std::min(n2, kBuffer);
                continue;
            }
            if (pst != 0) return fail("PREM73", pst);
            return 0;
        }
    }
};

}  // namespace

// Walks the data types KIFTYP lists, moves those of the wanted classes through one Mover and
// closes with an IEND record. An error returns at once with ISTAT set, leaving out IEND and the
// closing message.
void KIFMOV(int /*a1*/, std::span<const FixedText> classes, int nclass, std::string_view /*a4*/, int /*a5*/,
            int /*a6*/, int ifirst, int& istat) {
    istat = 0;
    put_blank_framed("Begin writing the KARVO interface file ");
    Mover mv;
    auto error = [&](std::string_view routine, int st) {
        istat = st;
        MSGPUT("ERROR RETURN FROM $$$$$$ WITH STATUS $$$$");
        MSGFTX(routine);
        MSGFIN(st);
        MSGUSE(5);
    };
    std::vector<std::string> wanted;
    for (int k = 0; k < nclass && k < static_cast<int>(classes.size()); ++k)
        wanted.push_back(first4(classes[static_cast<std::size_t>(k)].view()));

    FixedText name(8), cls(4), descr(50);
    std::array<FixedText, kMaxIdentifierFields + kMaxReferenceFields> idkind{
        FixedText(4), FixedText(4), FixedText(4), FixedText(4), FixedText(4),
        FixedText(4), FixedText(4), FixedText(4), FixedText(4)};
    std::array<FixedText, kMaxReferenceFields> rfkind{FixedText(4), FixedText(4), FixedText(4),
                                                      FixedText(4), FixedText(4), FixedText(4)};
    std::array<int, kMaxIdentifierFields + kMaxReferenceFields> idpos{}, idcode{};
    std::array<int, kMaxReferenceFields> rfpos{}, rfcode{};
    // Option 1 starts the walk and 2 continues it; status 1 ends it.
    for (int option = 1;; option = 2) {
        int f1 = 0, f2 = 0, f3 = 0, n1 = 0, n2 = 0, n3 = 0, st = 0;
        KIFTYP(option, name, cls, descr, f1, f2, f3, n1, n2, n3, idkind, idpos, idcode, rfkind, rfpos, rfcode, st);
        if (st == 1) break;
        if (st != 0) return error("KIFTYP", st);
        if (name.trimmed().empty() || name.view().find('\0') != std::string_view::npos) continue;
        // With no classes given every type passes; otherwise GENE is taken even when not asked
        // for.
        if (nclass > 0) {
            const std::string c = first4(cls.view());
            if (c != "GENE" && std::find(wanted.begin(), wanted.end(), c) == wanted.end()) continue;
        }
        if (int s2 = mv.data_type(name.trimmed(), ifirst)) return error(mv.failed, s2);
        // Leaves only the walk: IEND is still written.
        if (mv.end) break;
    }
    std::vector<float> iend(kBuffer, 0.0f);
    int pmax = kBuffer, pst = 0;
    PRES73("IEND", 4, iend, pmax, pst);
    if (pst != 0) return error("PRES73", pst);
    put_blank_framed("End writing the KARVO interface file ");
}

}  // namespace brx
