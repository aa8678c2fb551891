// Lookups in the model of the selected superelement: the length of a beam
// element with its eccentric end points (KIFELG), the highest load case
// number in use (KIFMXL), the section record of a section number (KIFSEC)
// with its search by key words (KIFKEY), and the record getter of the
// direct-access results file the commands use (KIFGRS).
//
// What holds: every failing read ends the lookup with its status; a record
// whose own words point outside it (an eccentricity list beyond its end) is
// a failure of that record, never a read beyond it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/vecmat.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"

namespace brx {
namespace {

// Answers questions about the model by reading records of 32-bit reals and decoding their words by
// position. KIFELG follows numbers from record to record, element to nodes to eccentricities,
// through get1. KIFMXL and KIFSEC instead walk the data type table with a TypeFields object and
// pick types by class and identifier kind; KIFSEC then lets KIFKEY scan the records of each
// candidate from the first one on. KIFGRS stands apart: it checks the kind of input file and
// passes the call on to GRES73.
int nearest(float v) {
    // The negated comparison catches NaN too, which gives 0. The limit 2.0e9 lies below the
    // largest int, 2147483647, so the conversion cannot overflow.
    if (!(std::fabs(v) < 2.0e9f)) return 0;
    return static_cast<int>(std::lround(v));
}

// Callers set their status inside the argument list and return this void call, so one line records
// the failure, prints it and leaves. The message names GRES73 also for a status the caller set
// itself.
void kiftool_error(int status, std::string_view datatype) {
    MSGPUT("Error status from KIFTOOL routine $$$$$$ is $$$$$$");
    MSGFTX("GRES73");
    MSGFIN(status);
    FixedText text(60);
    EMSG73(status, text);
    MSGPUT(text.trimmed());
    MSGPUT("when processing datatype $$$$$$$$");
    MSGFTX(datatype);
    MSGUSE(5);
}

// One record by one reference value into BUF (100 words, as the lookups
// need only their leading words); 7304 counts as read.
[[nodiscard]] int get1(std::string_view name, int ref, std::array<float, 100>& buf, int& nw) {
    const std::array<int, 1> r{ref};
    int st = 0;
    GRES73(name, nw, r, 1, buf, static_cast<int>(buf.size()), st);
    if (st == rc::kLongerThanBuffer) st = 0;
    // Later checks against NW then hold for BUF as well: a count of 140 becomes 100.
    nw = std::clamp(nw, 0, static_cast<int>(buf.size()));
    return st;
}

// The fields of one data type as KIFTYP answers them.
struct TypeFields {
    FixedText name{8}, cls{4}, descr{50};
    int n1 = 0, n2 = 0, n3 = 0;
    std::array<FixedText, kMaxIdentifierFields + kMaxReferenceFields> idkind{FixedText(4), FixedText(4), FixedText(4),
                                                                             FixedText(4), FixedText(4), FixedText(4),
                                                                             FixedText(4), FixedText(4), FixedText(4)};
    std::array<FixedText, kMaxReferenceFields> rfkind{FixedText(4), FixedText(4), FixedText(4),
                                                      FixedText(4), FixedText(4), FixedText(4)};
    std::array<int, kMaxIdentifierFields + kMaxReferenceFields> idpos{}, idcode{};
    std::array<int, kMaxReferenceFields> rfpos{}, rfcode{};
    int ask(int option) {
        int f1 = 0, f2 = 0, f3 = 0, st = 0;
        KIFTYP(option, name, cls, descr, f1, f2, f3, n1, n2, n3, idkind, idpos, idcode, rfkind, rfpos, rfcode, st);
        return st;
    }
    bool usable() const { return !name.trimmed().empty() && name.view().find('\0') == std::string_view::npos; }
    // Word position of the first identifier field of kind KIND; 0 none.
    int identifier_position(std::string_view kind) const {
        // Both kinds of field are searched, capped at the array size so that larger counts cannot
        // index past it.
        const int n = std::min(n1 + n2, static_cast<int>(idkind.size()));
        for (int k = 0; k < n; ++k)
            if (idkind[static_cast<std::size_t>(k)].trimmed() == kind) return idpos[static_cast<std::size_t>(k)];
        return 0;
    }
};

}  // namespace

void KIFELG(int iel, float& elen, std::span<float, 6> xyz, int& istat) {
    elen = 0.0f;
    istat = 0;
    std::array<float, 100> buf{};
    int nw = 0;
    if ((istat = get1("GELMNT1", iel, buf, nw)) != 0) return kiftool_error(istat, "GELMNT1");
    // A record shorter than 7 words goes the same way as another element type: ELEN 0, ISTAT 0,
    // and XYZ not written.
    if (nw < 7 || nearest(buf[3]) != 15) {
        MSGPUT("Element number $$$$$$$$ has no length since it is not a beam");
        MSGFIN(nw >= 2 ? nearest(buf[1]) : iel);
        MSGUSE(1);
        return;
    }
    // Copied out now because the GCOORD reads reuse BUF.
    const std::array<int, 2> nodes{nearest(buf[5]), nearest(buf[6])};
    for (std::size_t e = 0; e < 2; ++e) {
        if ((istat = get1("GCOORD", nodes[e], buf, nw)) != 0) return kiftool_error(istat, "GCOORD");
        if (nw < 5) return kiftool_error(istat = -rc::kRecordDestroyed, "GCOORD");
        for (std::size_t c = 0; c < 3; ++c) xyz[3 * e + c] = buf[2 + c];
    }
    if ((istat = get1("GELREF1", iel, buf, nw)) != 0) return kiftool_error(istat, "GELREF1");
    auto word = [&](int w) { return w >= 1 && w <= nw ? nearest(buf[static_cast<std::size_t>(w - 1)]) : 0; };
    if (nw < 13) return kiftool_error(istat = -rc::kRecordDestroyed, "GELREF1");
    std::array<float, 100> ecc{};
    for (int k = 1; k <= 2; ++k) {
        // Word 12 above 0 is one eccentricity number for both ends, below 0 means each end has its
        // own number further on, and 0 means none.
        int number = word(12);
        if (number < 0) {
            // Each -1 in word 10 or 11 moves the place on by two words: ends 1 and 2 use words 14
            // and 15 with neither, 16 and 17 with one, 18 and 19 with both.
            const int w = 13 + k + 2 * (word(10) == -1 ? 1 : 0) + 2 * (word(11) == -1 ? 1 : 0);
            if (w > nw) return kiftool_error(istat = -rc::kRecordDestroyed, "GELREF1");
            number = word(w);
        }
        if (number < 1) continue;
        int enw = 0;
        if ((istat = get1("GECCEN", number, ecc, enw)) != 0) return kiftool_error(istat, "GECCEN");
        if (enw < 5) return kiftool_error(istat = -rc::kRecordDestroyed, "GECCEN");
        // Added in place, so the XYZ handed back holds the shifted ends that the length is
        // measured between.
        for (std::size_t c = 0; c < 3; ++c) xyz[3 * static_cast<std::size_t>(k - 1) + c] += ecc[2 + c];
    }
    elen = VCDIST(3, xyz.first<3>(), xyz.last<3>());
}

void KIFMXL(int& lmax, int& istat) {
    lmax = 0;
    istat = 0;
    TypeFields t;
    // Option 1 asks for the first data type and 2 for the next; the change sits in the loop's step
    // so that a continue moves on too.
    for (int option = 1;; option = 2) {
        const int st = t.ask(option);
        if (st == dtype::kLast || st < 0) break;
        if (!t.usable() || t.cls.trimmed() != "LOAD") continue;
        const int nref = std::min(t.n2, kMaxIdentifierFields + kMaxReferenceFields);
        int which = 0;
        for (int k = 1; k <= nref && which == 0; ++k)
            if (t.idkind[static_cast<std::size_t>(k - 1)].trimmed() == "LOAD") which = k;
        // RANGE has room for three values, so a LOAD field further back is passed over. A field
        // found second uses range[1].
        if (which == 0 || which > 3) continue;
        int nrec = 0, n = 0, ierr = 0;
        std::array<int, 3> range{};
        GNRC73(t.name.view(), nrec, range, n, ierr);
        // Only a negative status ends the walk, with LMAX the highest found so far; a positive one
        // leaves this data type out.
        if (ierr < 0) {
            istat = ierr;
            return;
        }
        if (ierr == 0 && nrec >= 1) lmax = std::max(lmax, range[static_cast<std::size_t>(which - 1)]);
    }
}

void KIFKEY(std::string_view name, int& nw, std::span<const int> keypos, std::span<const int> keys, int nkey,
            std::span<float> record, int& istat) {
    istat = -1;
    FixedText idgr(8, name);
    istat = SFIR73(idgr.view(), 0);
    if (istat != 0) return;
    const int n = std::min({nkey, static_cast<int>(keypos.size()), static_cast<int>(keys.size())});
    for (;;) {
        int maxnw = static_cast<int>(record.size());
        GREC73(idgr, nw, record, maxnw, istat);
        // A record longer than RECORD is still compared by the words that fit; any other status
        // ends the search.
        if (istat != 0 && istat != rc::kLongerThanBuffer) return;
        const int have = std::min(nw, static_cast<int>(record.size()));
        bool match = true;
        for (int k = 0; k < n && match; ++k) {
            const int p = keypos[static_cast<std::size_t>(k)];
            // A key position outside the words read counts as no match. With NKEY 0 nothing is
            // compared and the first record matches.
            match = p >= 1 && p <= have &&
                    nearest(record[static_cast<std::size_t>(p - 1)]) == keys[static_cast<std::size_t>(k)];
        }
        if (match) {
            istat = 0;
            return;
        }
    }
}

void KIFSEC(std::string_view option, int isect, FixedText& name, int& nw, std::span<float> record) {
    name = "";
    nw = 0;
    if (isect == 0) return;
    const std::array<int, 1> key{isect};
    // Search one data type: true when the search ends (found or failed).
    auto search = [&](const TypeFields& t) {
        const std::array<int, 1> pos{t.identifier_position("SECT")};
        int n = 0, st = 0;
        // N is local so that the caller's NW stays 0 unless a record matches; RECORD may by then
        // hold words of one that did not.
        KIFKEY(t.name.view(), n, pos, key, 1, record, st);
        if (st == 0) {
            name = t.name.view();
            nw = n;
            return true;
        }
        // A positive status lets the caller try the next data type; a negative one stops the whole
        // search.
        return st < 0;
    };
    TypeFields t;
    if (FixedText(8, option).trimmed() != "SECTION") {
        t.name = option;
        if (t.ask(0) != 0 || !t.usable()) {
            MSGPUT("KIFSEC called with illegal value of OPTION:");
            MSGATX(1, option);
            MSGUSE(5);
            return;
        }
        if (t.identifier_position("SECT") > 0) search(t);
        return;
    }
    for (int opt = 1;; opt = 2) {
        const int st = t.ask(opt);
        if (st == dtype::kLast || st < 0) break;
        if (!t.usable() || t.cls.trimmed() != "MODL") continue;
        // GBEAMG is held back until after the walk, so it answers only when no other type searched
        // had the number.
        if (t.name.trimmed() == "TDSECT" || t.name.trimmed() == "GBEAMG") continue;
        if (t.identifier_position("SECT") <= 0) continue;
        if (search(t)) return;
    }
    t.name = "GBEAMG";
    // T still holds the fields of the last type walked, so they are asked for anew under the new
    // name.
    if (t.ask(0) == 0 && t.identifier_position("SECT") > 0) search(t);
}

void KIFGRS(std::string_view name, int& nw, std::span<const int> iref, int nref, std::span<float> record, int maxw,
            int& istat) {
    const ResultFileInfo in = input_file_info();
    // Refused before GRES73 is reached, so RECORD stays untouched and NW becomes 0.
    if (!in.present || !in.kulmex) {
        istat = -rc::kImpossibleFileType;
        error_return73("GRES73", istat);
        dhs_print("     Impossible file type for operation. FILE KIND: " +
                  (in.present ? in.kind : std::string("NONE")));
        nw = 0;
        return;
    }
    // Under the print switch every call is traced with its references.
    if (result_print_switch() > 0) {
        std::string line = "     GRES73 " + std::string(FixedText(8, name).view()) + " IREF:";
        for (int k = 0; k < std::min(nref, static_cast<int>(iref.size())); ++k)
            line += dhs_i(iref[static_cast<std::size_t>(k)], 8);
        dhs_print(line);
    }
    GRES73(name, nw, iref, nref, record, maxw, istat);
}

}  // namespace brx
