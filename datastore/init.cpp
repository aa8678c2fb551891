// Data store initialisation: file table, data files, save files, CD
// storage, buffer pool, allocation accounts.
#include "datastore/internal/init.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "datastore/internal/alloc.h"
#include "datastore/internal/cdarrays.h"
#include "datastore/internal/dhs.h"
#include "datastore/internal/pool.h"
#include "datastore/internal/sysio.h"

namespace brx {
namespace {

// Reads with the 1-based index of the file numbers. An index outside the array gives 0, which the
// callers cannot tell from a stored 0 (a reserved file), so OPEN00 checks the array sizes before
// it relies on this.
Word at(std::span<const Word> a, Word i) {
    return i >= 1 && i <= static_cast<Word>(a.size()) ? a[static_cast<std::size_t>(i - 1)] : 0;
}

void print_array(std::string_view label, std::span<const Word> a, Word n) {
    dhs_blank();
    dhs_print("     " + std::string(label));
    std::string line = "     ";
    for (Word i = 1; i <= n; ++i) {
        line += dhs_i(at(a, i), 6);
        // A line is printed after 20 values and once more for the rest: n = 45 gives lines of 20,
        // 20 and 5 values.
        if (i % 20 == 0 || i == n) {
            dhs_print(line);
            line = "     ";
        }
    }
}

// The counts are cut to the array sizes because this also runs from a refused OPEN00, where an
// array may be shorter than its count says.
void entry_trace(Word ncda, Word nmdf, Word nsf, Word nwr, std::span<const Word> mnwsr, std::span<const Word> mnws,
                 std::span<const Word> mcdfu, std::span<const Word> mmdfu, std::span<const Word> msfu) {
    dhs_blank();
    dhs_print("     ENTERING OPEN00 : NCDA=" + dhs_i(ncda, 4) + " NMDF=" + dhs_i(nmdf, 4) + " NSF=" + dhs_i(nsf, 4) +
              " NWR=" + dhs_i(nwr, 5));
    if (nsf > 0) print_array(" MNWSR=", mnwsr, std::min<Word>(nsf, static_cast<Word>(mnwsr.size())));
    if (nmdf > 0) print_array(" MNWS=", mnws, std::min<Word>(nmdf, static_cast<Word>(mnws.size())));
    if (ncda > 0) print_array(" MCDFU=", mcdfu, std::min<Word>(2, static_cast<Word>(mcdfu.size())));
    if (nmdf > 0) print_array(" MMDFU=", mmdfu, std::min<Word>(nmdf, static_cast<Word>(mmdfu.size())));
    if (nsf > 0) print_array(" MSFU=", msfu, std::min<Word>(nsf, static_cast<Word>(msfu.size())));
}

}  // namespace

void set_data_library_version(std::string_view name, std::string_view version, std::string_view date) {
    dhs_state().library = {std::string(name), std::string(version), std::string(date)};
}

void VTXT00(FixedText& text) {
    const DhsState::LibraryVersion& v = dhs_state().library;
    std::string t = "KULMEX ";
    t += FixedText(7, v.version).str();
    t += "/";
    t += FixedText(11, v.date).str();
    // Trailing blanks in the name do not matter. Only KULMEXS gives /SP; any other name gives /DP.
    t += trim_right(v.name) == "KULMEXS" ? "/SP" : "/DP";
    text.assign(t);
}

// Lays one table block for each data file, file j at kFileBlock * j, and opens those with a
// nonzero unit. The next_free mark moves on by one block per file. On failure IERR is set and the
// loop stops, with the files before it still open.
void MDOP00(Word nmdf, Word& nwr, std::span<const Word> mnws, std::span<const Word> mmdfu, std::span<Word> maxl) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    w.clear_main();
    s.next_free = 1;
    s.nwr = s.par.NWR;
    nwr = s.nwr;
    // Set before the loop, so that after a failure halfway the next OPEN00 finds a count above 0
    // and closes what was opened.
    s.nmdf = nmdf;
    s.use_counter = 1;
    const Word nspi = s.par.NSPI;
    auto fail = [&](Word code) {
        IERR() = code;
        dhs_error_return("MDOP00", code);
    };
    for (Word j = 1; j <= nmdf; ++j) {
        const Word k = kFileBlock * j;
        const Word unit_no = std::abs(at(mmdfu, j));
        const Word code = at(mnws, j);
        w(k + entry::kNextExtension) = 0;
        // Both chain links point at the file's own block: a new file is a ring of one, without an
        // extension.
        w(k + entry::kChainBack) = k;
        w(k + entry::kChainFwd) = k;
        w(k + entry::kWritten) = 0;
        if (unit_no == 0) {
            w(k + entry::kPendingDirect) = -1;
            w(k + entry::kPrecision) = s.par.NIPRL;
            w(k + entry::kSectorSize) = code;
            w(k + entry::kCapacity) = 0;
            w(k + entry::kUnitIndex) = 0;
            if (s.par.IPSWMD >= 0)
                dhs_print("     MD-FILE" + dhs_i(j, 5) + " RESERVED IO PACKET WITH INDEX" + dhs_i(s.next_free, 4));
        } else {
            if (code == 0) {
                dhs_print("     *** MNWS(I)=0 I=" + dhs_i(j, 8) + " ILLEGAL FOR STANDARD VERSION ***");
                return fail(ds::kBadSectorLength);
            }
            const Word sector = code == 1 ? s.nwr : std::abs(code);
            // With a positive code the unit is opened with the greatest sector that divides both
            // the file's sector and the buffer size: 512 with NWR 1792 gives 256. Code 1 means the
            // buffer size itself, and a negative code is taken as it stands, so -512 gives 512.
            Word unit_sector = code > 0 ? std::gcd(sector, s.nwr) : sector;
            // DAFS00 gets the unit number in iu, and what iu holds afterwards is stored as the
            // unit index. The number itself stays in unit_no for the report.
            Word iu = unit_no;
            Word mxphys = 0;
            const Word r = DAFS00(iu, unit_sector, mxphys);
            if (r < 0) {
                dhs_print("     *** FILE NOT ESTABLISHED. STATUS:" + dhs_i(r, 8) + " WORDS ***");
                return fail(ds::kFailed);
            }
            w(k + entry::kPendingDirect) = 0;
            // Puts NSPI in the thousands and keeps the last three digits of NIPRL: NSPI 2 and
            // NIPRL 1002 give 2002.
            w(k + entry::kPrecision) = 1000 * nspi + s.par.NIPRL % 1000;
            w(k + entry::kSectorSize) = code;
            w(k + entry::kCapacity) = mxphys;
            w(k + entry::kUnitIndex) = iu;
            if (j <= static_cast<Word>(maxl.size())) maxl[static_cast<std::size_t>(j - 1)] = mxphys;
            if (s.par.IPSWMD >= 0)
                dhs_print("     MD-FILE" + dhs_i(j, 5) + " OPENED ON UNIT" + dhs_i(unit_no, 4) + " WITH INDEX" +
                          dhs_i(iu, 4) + " MAX LENGTH=" + dhs_i(mxphys, 12) + " WORDS AND BLOCKSIZE=" + dhs_i(code, 6));
        }
        s.next_free += kFileBlock;
    }
    // Counts the whole buffers with their heads that fit from next_free up to and including word
    // lengt, hence the + 1. The number is only tested here, not stored; fewer than two is a
    // failure.
    const Word nbuf = (s.lengt - s.next_free + 1) / (s.nwr + kBufferHead);
    if (nbuf < 2) {
        dhs_print("     *** BUFFER AREA" + dhs_i(s.lengt, 8) + " WORDS TOO SMALL FOR BUFFER SIZE" + dhs_i(s.nwr, 5) +
                  " WORDS ***");
        return fail(ds::kSmallBufferArea);
    }
}

// Save files take the table blocks behind the data files: with three data files, save file 2 has
// block 5. MDOP00 must therefore have set the data file count first.
void SAOP00(Word nsf, std::span<const Word> mnwsr, std::span<const Word> msfu) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    s.nsf = nsf;
    // A mark of 0 means that no table is laid yet. OPEN00 has moved it to at least 1 before it
    // calls this routine, so its data file blocks are not wiped here.
    if (s.next_free == 0) {
        w.clear_main();
        s.next_free = 1;
    }
    auto fail = [&](Word code) {
        IERR() = code;
        dhs_error_return("SAOP00", code);
    };
    for (Word i = 1; i <= nsf; ++i) {
        const Word k = kFileBlock * (s.nmdf + i);
        const Word u = at(msfu, i);
        const Word recl = at(mnwsr, i);
        if (u == 0) {
            if (s.par.IPSWSA >= 0)
                dhs_print("     SAVE-FILE" + dhs_i(i, 3) + " RESERVED IO PACKET WITH INDEX" + dhs_i(s.next_free, 4));
        } else {
            // The sign is turned round for DAFS00: unit 11, reported as magnetic tape, goes in as
            // -11, and -11, reported with a maximum length, goes in as 11.
            Word iu = -u;
            Word mxphys = 0;
            const Word r = DAFS00(iu, recl, mxphys);
            if (r < 0) return fail(ds::kFailed);
            w(k + entry::kPrecision) = 0;
            w(k + entry::kSectorSize) = recl;
            w(k + entry::kCapacity) = mxphys;
            w(k + entry::kUnitIndex) = iu;
            IRST00(iu);
            if (s.par.IPSWSA >= 0) {
                if (u > 0)
                    dhs_print("     SAVE-FILE" + dhs_i(i, 3) + " OPENED ON UNIT" + dhs_i(u, 4) + " WITH INDEX" +
                              dhs_i(iu, 4) + " ON MAGNETIC TAPE WITH BLOCKSIZE=" + dhs_i(recl, 6) + " WORDS");
                else
                    dhs_print("     SAVE-FILE" + dhs_i(i, 3) + " OPENED ON UNIT" + dhs_i(-u, 4) + " WITH INDEX" +
                              dhs_i(iu, 4) + " MAX LENGTH=" + dhs_i(mxphys, 10) + " WORDS AND BLOCKSIZE=" +
                              dhs_i(recl, 6) + " WORDS");
            }
        }
        s.next_free += kFileBlock;
    }
}

// Runs in a fixed order: check the arguments, close a previous start, reset the state, then data
// files, save files, CD storage, buffer pool and accounts. Each step builds on the table and the
// next_free mark left by those before it, and the first one to fail ends the start.
void OPEN00(Word ncda, Word nmdf, Word& nsf, Word& nwr, std::span<const Word> mnwsr, std::span<const Word> mnws,
            std::span<const Word> mcdfu, std::span<const Word> mmdfu, std::span<const Word> msfu) {
    DhsState& s = dhs_state();
    DhsParameters& p = s.par;
    IERR() = 0;
    VTXT00(s.version);
    s.reinit = nsf < 0;
    // The caller's nsf is made positive here, before the checks, so the request for
    // re-initialisation survives only in s.reinit.
    if (nsf < 0) nsf = -nsf;
    if (p.IPSWAL >= 0) {
        dhs_print("1    CONTROL INFORMATION FROM KULMEX DATA HANDLING SYSTEM.");
        dhs_print("     " + std::string(53, '*'));
        dhs_blank();
        dhs_print("     Subroutine library version : " + std::string(s.version.trimmed()));
    }
    if (p.IPSWAL > 2) entry_trace(ncda, nmdf, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu);

    auto refuse = [&](Word code) {
        IERR() = code;
        dhs_error_return("OPEN00", code);
        entry_trace(ncda, nmdf, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu);
    };
    // Checks first: nothing changes when the arguments are refused.
    const Word use_nwr = nwr > 1 ? nwr : p.NWR;
    if (ncda < 0 || ncda > 200) return refuse(ds::kBadArgument);
    if (nmdf < 0 || nmdf > 25) return refuse(ds::kBadFileCount);
    if (nsf > 25) return refuse(ds::kBadSaveFileCount);
    if (use_nwr < 4 || use_nwr > p.LENGT - 1) return refuse(ds::kBadBufferSize);
    if (static_cast<Word>(mnws.size()) < nmdf || static_cast<Word>(mmdfu.size()) < nmdf ||
        static_cast<Word>(mnwsr.size()) < nsf || static_cast<Word>(msfu.size()) < nsf ||
        (ncda > 0 && mcdfu.size() < 2))
        return refuse(ds::kBadArgument);
    for (Word i = 1; i <= nsf; ++i) {
        const Word r = at(mnwsr, i);
        // A save record must fit twice into the work area with 111 words to spare: NIWORK 4111
        // allows records of up to 2000 words.
        if (r <= 0 || 2 * r + 111 > p.NIWORK) return refuse(ds::kBadSectorLength);
    }
    if (ncda > 0 && (at(mcdfu, 1) < 0 || at(mcdfu, 2) < 0)) return refuse(ds::kNegativeUnit);
    // A file on a positive unit needs CD-array 10, which holds the allocation accounts, so at
    // least ten CD-arrays must be asked for.
    for (Word i = 1; i <= nmdf; ++i)
        if (at(mmdfu, i) > 0 && ncda < 10) return refuse(ds::kBadArgument);

    // A previous start: its files are closed before the table is laid anew.
    if (s.pool_header > 0 || s.nmdf > 0 || s.ncdf > 0) {
        // Closing the old files may set IERR; the saved value is put back so that this does not
        // count against the new start.
        const Word keep = IERR();
        MACL02(0);
        IERR() = keep;
    }
    // MDOP00 takes the buffer size from the parameters, so it has to be stored there first. It
    // also becomes the size that a later call with nwr 0 or 1 keeps.
    p.NWR = use_nwr;
    nwr = use_nwr;
    s.ncda = ncda;
    s.nmdf_asked = nmdf;
    s.nsf_asked = nsf;
    s.next_free = 0;
    s.nmdf = 0;
    s.nsf = 0;
    s.ncdf = 0;
    s.pool_header = 0;
    s.nbuf = 0;
    s.lengt = p.LENGT;
    s.nwr = use_nwr;
    s.w.resize_main(p.LENGT);
    s.w.clear_main();
    if (p.IPSWAL >= 0) dhs_print("     ");

    // The caller sees kFailed whichever step failed; the closer code from MDOP00 or SAOP00 is left
    // only in their printed report. Nothing is undone here.
    auto later_failure = [&]() {
        IERR() = ds::kFailed;
        dhs_error_return("OPEN00", ds::kFailed);
        entry_trace(ncda, nmdf, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu);
    };
    // Reserved files keep the length 0 given here, since MDOP00 fills in only the files it opens.
    s.maxl.assign(static_cast<std::size_t>(nmdf), 0);
    s.mmdfu.assign(mmdfu.begin(), mmdfu.begin() + nmdf);
    if (nmdf > 0) {
        MDOP00(nmdf, nwr, mnws, mmdfu, s.maxl);
        if (IERR() < 0) return later_failure();
    } else {
        s.next_free = 1;
    }
    if (nsf > 0) {
        SAOP00(nsf, mnwsr, msfu);
        if (IERR() < 0) return later_failure();
        if (p.IPSWAL >= 0) dhs_print("     ");
    }
    if (ncda > 0) {
        // A negative count tells CDOP00 that this is a re-initialisation.
        Word n = s.reinit ? -ncda : ncda;
        CDOP00(n, nwr, mcdfu);
        if (IERR() < 0) return later_failure();
    }
    BUOP01();
    if (IERR() < 0) return later_failure();
    if (ncda > 0) {
        // With both CD units positive the accounts are opened, or re-opened on a
        // re-initialisation. ALSC03 then follows on every fresh start with CD-arrays, whatever the
        // units are, and is left out on a re-initialisation.
        if (at(mcdfu, 1) > 0 && at(mcdfu, 2) > 0) {
            if (s.reinit) ALRE03(nwr, s.mmdfu, s.maxl);
            else ALOP03(nwr, s.mmdfu, s.maxl);
            if (IERR() < 0) return later_failure();
            if (p.IPSWAL >= 0) dhs_print("     ");
        }
        if (!s.reinit) {
            ALSC03(nwr, s.mmdfu, s.maxl);
            if (IERR() < 0) return later_failure();
        }
    }
    if (p.IPSWAL >= 0) dhs_print("     ");
    if (p.IPSWAL > 2) {
        dhs_blank();
        dhs_print("     LEAVING OPEN00");
    }
}

}  // namespace brx
