// System I/O level: unit entries, sector transfers, sequential records.
#include "datastore/internal/sysio.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/files.h"
#include "datastore/internal/cio.h"
#include "datastore/internal/dhs.h"
#include "platform/recio.h"

namespace brx {
namespace {

// Codes outside this list, 0 and 4 among them, give an empty keyword, which ICAT00 takes as an
// illegal status. ICAT00 itself hands 0 or 4 back through istat, so a caller must set istat afresh
// before each open.
std::string_view status_keyword(Word istat) {
    switch (istat) {
    case 1: return "NEW";
    case 2: return "OLD";
    case 3: return "UNKNOWN";
    case 5: return "SCRATCH";
    case 6: return "READ";
    default: return "";
    }
}

// The work line goes to CMSG00, and with " ***" in front to the print line.
void report_work_line(std::string line) {
    // Fixes the line at 131 columns: longer text is cut, and shorter text is padded so that the
    // replace below has four characters to overwrite. CMSG00 must come before that replace,
    // because it gets the text without the stars.
    line.resize(131, ' ');
    CMSG00(trim_right(line));
    line.replace(0, 4, " ***");
    std::string l(trim_right(line));
    PRLN00(l);
}

void report_errno(Word err) {
    if (err == 0) return;
    report_work_line("     " + cio_error_text(err));
}

bool has_directory_part(std::string_view name) {
    return name.find_first_of("/\\:") != std::string_view::npos;
}

// Pads to at least four digits and never cuts: 7 gives "0007", 12345 stays "12345".
std::string unit_digits(Word iu) {
    std::string d = std::to_string(iu);
    if (d.size() < 4) d.insert(0, 4 - d.size(), '0');
    return d;
}

bool ends_in_kin(std::string_view name) {
    std::string_view t = trim_right(name);
    // A bare ".KIN" does not count; at least one character must stand before the extension.
    if (t.size() <= 4) return false;
    std::string tail(t.substr(t.size() - 4));
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail == ".KIN";
}

// Reverses the four bytes: 2051 is 0x00000803 and becomes 0x03080000.
std::uint32_t bswap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

// Byte order of an existing direct-access file from its first two words:
// 0 native or unknown, 1 the other byte order.
[[nodiscard]] int other_byte_order(Word handle, bool kin_name) {
    Word buf[2] = {0, 0};
    Word err = 0, done = 0;
    // Reads the first two words raw, so swapping must be off for the handle; ICAT00 calls CIOSWP
    // with 0 before it gets here.
    CIORW(handle, 2, 0, 2, std::span<Word>(buf, 2), err, done);
    // A file shorter than two words cannot be judged and is taken as native.
    if (done < 2) return 0;
    std::int32_t h[4];
    std::memcpy(h, buf, 16);
    // The first head record: packed 8-character name (2051) and L from 3 to 10.
    const auto sane = [](std::uint32_t w0, std::uint32_t l) { return w0 == 2051u && l >= 3u && l <= 10u; };
    // The two words are viewed as four 32-bit halves, and the test uses the first and the last.
    // Native order is tried first; only if it fails are the same halves tried with their bytes
    // reversed.
    if (sane(static_cast<std::uint32_t>(h[0]), static_cast<std::uint32_t>(h[3]))) return 0;
    if (sane(bswap32(static_cast<std::uint32_t>(h[0])), bswap32(static_cast<std::uint32_t>(h[3])))) return 1;
    // A file that begins with "KULMEX" kept four characters to an 8-byte word.
    if (kin_name) {
        Word marker = 0;
        std::memcpy(&marker, "KULM    ", 8);
        if (buf[1] == marker && buf[0] > 65535) return 1;
    }
    return 0;
}

void icat_error(std::string_view detail, Word value) {
    dhs_print("  ** ERROR **, ICAT00 has detected an error ");
    report_work_line(std::string(detail) + dhs_i(value, 10));
}

// Sector transfer: write when writing is true.
[[nodiscard]] Word transfer00(bool writing, Word indu, Word nw, std::span<Word> buffer, Word iadr, Word istind) {
    BufferArea& w = W();
    const std::string_view head_soft =
        writing ? " ** ERROR ** : Error detected in IOUT00 " : " ** ERROR ** : Error detected in IOUT00( module IINP00) ";
    if (indu == 0) {
        dhs_print(head_soft);
        report_work_line("     INDU equal 0 " + dhs_i(indu, 10));
        return io00::kFailed;
    }
    // The sector length doubles as a check on the entry: zero or less is refused before it can be
    // used as a divisor. With a sector of 512 words the valid addresses are 0, 512, 1024 and so
    // on, counted in words from 0.
    const Word sector = w(indu + unit::kSectorLength);
    if (sector <= 0 || iadr < 0 || iadr % sector != 0) {
        dhs_print(head_soft);
        report_work_line("     Transfer address not at start of sector : " + dhs_i(iadr, 10));
        return io00::kFailed;
    }
    if (nw <= 0) {
        dhs_print(head_soft);
        report_work_line("     Warning: Called with zero words");
        // Zero words is reported but answered with 0, not with a failure code.
        return 0;
    }
    // A reference into the unit entry, so the assignments at the end update the recorded size in
    // place. A size of 0 or more is the known length in words. A negative size means the length is
    // not known, and its magnitude is the furthest word reached so far.
    Word& size = w(indu + unit::kSize);
    const Word handle = w(indu + unit::kHandle);
    Word err = 0, done = 0;
    if (writing) {
        // Writes cover whole sectors. With a sector of 512, a request for 700 words becomes 1024,
        // and the words beyond the 700 come from the caller's buffer if it is long enough.
        const Word rounded = (nw + sector - 1) / sector * sector;
        if (rounded <= static_cast<Word>(buffer.size())) {
            CIORW(handle, 1, iadr, rounded, buffer, err, done);
        } else {
            // The caller's data end inside the last sector: write that sector
            // from a zero-filled copy rather than past the caller's array.
            const Word whole = nw / sector * sector;
            // For 700 words in a buffer of 700 and a sector of 512, this writes the first 512
            // words. The tail sector below then takes the other 188 and 324 zeros. A request
            // shorter than one sector skips this step and has only the tail.
            if (whole > 0) CIORW(handle, 1, iadr, whole, buffer, err, done);
            if (done >= 0 && err == 0 && whole < rounded) {
                std::vector<Word> tail(static_cast<std::size_t>(sector), 0);
                std::copy_n(buffer.begin() + whole, nw - whole, tail.begin());
                Word d2 = 0;
                CIORW(handle, 1, iadr + whole, sector, tail, err, d2);
                // A failure in the tail replaces the count of the first part, so the caller sees
                // the error and not a partial success.
                done = d2 < 0 ? d2 : done + d2;
            }
        }
        nw = rounded;
    } else {
        // Clips a read at the known length: size 1000, address 512 and 1024 words asked give 488.
        // With a negative size nothing is clipped, and a transfer of no words without an error
        // marks the end instead.
        if (size >= 0 && iadr + nw > size) nw = size - iadr;
        if (nw <= 0) return io00::kEndOfData;  // at or past the recorded size
        if (nw > static_cast<Word>(buffer.size())) nw = static_cast<Word>(buffer.size());
        CIORW(handle, 2, iadr, nw, buffer, err, done);
        if (done == 0 && err == 0) return io00::kEndOfData;
    }
    // Zero words done is a failure only for a write; a read that got none without an error has
    // already returned end of data.
    if (done < 0 || (writing && done == 0)) {
        const Word status = done < 0 ? done : io00::kNothingWritten;
        dhs_print(writing ? " *** ERROR ***  Error detected in IOUT00 "
                          : " *** ERROR ***  Error detected in IOUT00( module IINP00) ");
        report_work_line(std::string(writing ? "     Error status from direct access CIO write:"
                                             : "     Error status from direct access CIO read:") +
                         dhs_i(status, 5) + " File" + dhs_i(handle, writing ? 10 : 5) + " Pointer" +
                         dhs_i(iadr, 15) + " Length" + dhs_i(nw, 10) + " Errno:" + dhs_i(err, 10));
        if (status < 0) report_errno(err);
        // Only a nonzero error is kept, so an earlier value is not wiped by a failure that carries
        // none.
        if (err != 0) dhs_state().last_errno = err;
        // A write kept back because its rollback side file could not be
        // made or written: the side file is the one named.
        const std::string side = writing ? dhs_state().cio_failed_side : std::string();
        if (!side.empty()) report_work_line("     FILE NAME = " + side);
        if (err == ENOSPC || err == EFBIG || err == EDQUOT) {  // the file cannot grow
            if (side.empty()) report_work_line("     FILE NAME = " + unit_file_name(indu));
            // This condition is signalled twice, in IERR and by its own return code, which
            // replaces the status of the byte layer.
            IERR() = ds::kCannotExtend;
            return io00::kDiskFull;
        }
        return status;
    }
    // istind is the index of the unit entry whose word count is kept. A negative count means that
    // counting is off, and it must stay untouched.
    if (istind > 0 && w(istind + unit::kCount) >= 0) w(istind + unit::kCount) += done;
    if (size < 0) {
        // While the length is unknown only the magnitude grows: after an open with -1, a transfer
        // of 512 words at address 0 leaves -512.
        if (iadr + done > -size) size = -(iadr + done);
    } else if (writing && iadr + done > size) {
        size = iadr + done;
    }
    return done;
}

recio::OpenStatus recio_status(Word istat) {
    switch (istat) {
    case 1: return recio::OpenStatus::New;
    case 2:
    case 6: return recio::OpenStatus::Old;
    case 5: return recio::OpenStatus::Scratch;
    default: return recio::OpenStatus::Unknown;
    }
}

}  // namespace

// Reads the option of a unit when v is 0 and stores v otherwise, so 0 itself can never be stored.
// The ordinal counts from 1; one out of range gives 0 and stores nothing.
Word IOPT00(Word v, Word ordinal) {
    if (ordinal < 1 || ordinal > kMaxUnits) return 0;
    Word& slot = dhs_state().unit_options[static_cast<std::size_t>(ordinal - 1)];
    if (v != 0) slot = v;
    return v != 0 ? v : slot;
}

bool unit_is_scratch(Word indu) { return dhs_state().scratch_units.count(indu) > 0; }

std::string unit_file_name(Word indu) {
    const auto& names = dhs_state().unit_names;
    const auto it = names.find(indu);
    return it == names.end() ? std::string() : it->second;
}

// Opens a file and fills the unit entry at indu. istat goes in as the wanted status and comes back
// as the outcome, while mxphys receives the capacity for the organisation. The return value is 0
// on success and an error code otherwise. The entry is written only after a successful open, so a
// failed call leaves its words as they were.
Word ICAT00(Word indu, Word nws, Word& mxphys, Word iu, std::string_view cname, Word& istat, Word iorg) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    if (indu <= 0) return icat_error("     INDU less equal 0 ", indu), io00::kBadIndex;
    if (nws <= 0) return icat_error("     NWS less equal 0 ", nws), io00::kBadSectorLength;
    // Taken now because istat is overwritten once the file is open; the later tests for OLD, READ
    // and SCRATCH must use the keyword.
    const std::string_view keyword = status_keyword(istat);
    if (keyword.empty()) return icat_error("     Illegal ISTAT :", istat), io00::kBadStatus;
    if (iorg != 1 && iorg != 2) return icat_error("     Illegal IORG : ", iorg), io00::kBadOrganisation;
    if (iu < 0) return icat_error("     Negative unit number :", iu), io00::kNegativeUnit;

    // The name: scratch names get the scratch prefix and, on a repeated
    // start of the data store, the start count.
    std::string name(trim_right(cname));
    const bool generated = name.empty();
    // For unit 7 a blank name becomes "DHS0007" with scratch status and "SCR0007" with any other.
    if (generated) name = (istat == 5 ? "DHS" : "SCR") + unit_digits(iu);
    if (istat == 5 && !has_directory_part(name)) name = scratch_prefix() + name;
    // The start count goes on the end of caller-supplied scratch names too, and also when they
    // hold a directory: "DHS0007" with count 2 becomes "DHS00072".
    if (istat == 5 && (FLGG00() & 1) != 0) name += std::to_string(CNTG00());

    Word size = 0;
    Word handle = 0;
    if (iorg == 1) {
        recio::OpenSpec spec;
        spec.file = name;
        spec.status = recio_status(istat);
        spec.form = recio::Form::Unformatted;
        spec.access = recio::Access::Sequential;
        spec.action = istat == 6 ? recio::Action::Read : recio::Action::ReadWrite;
        if (istat == 1) {
            Word err = 0, st = 0;
            // Moves an existing file of that name aside before the new one is opened. The result
            // is not examined; the open below decides whether the call succeeds.
            CIOREN(name, name + ".bak", err, st);
        }
        const int ios = recio::open(static_cast<int>(iu), spec);
        if (ios != 0) {
            dhs_print(" *** ERROR *** ICAT00 has detected Fortran I/O  error:");
            report_work_line("    Seq. FORTRAN OPEN failed, IOSTAT = " + dhs_i(ios, 10));
            report_work_line(recio::io_status_text(ios));
            return -ios;
        }
        istat = 0;
        // The length of an existing sequential file is not known at the open, so it starts at -1
        // and ITPI00 raises the magnitude as records are read.
        size = keyword == "OLD" ? -1 : 0;
        mxphys = kSequentialCapacity;
        // For sequential files the handle is the unit number itself, and ICLS00 relies on this
        // when it closes.
        handle = iu;
        if (s.par.IPSWSA >= 0)
            dhs_print(" Sequential file opened (CNAME,IU,NWS,STATUS) : " + name + dhs_i(iu, 6) + dhs_i(nws, 8) + " " +
                      std::string(keyword));
    } else {
        Word err = 0, nwords = 0;
        CIOOPN(istat, err, handle, nwords, name);
        // Only a scratch file whose name is already taken is retried, with "_1" up to "_99" added;
        // any other error ends the loop at once.
        for (int tries = 1; handle < 0 && err == EEXIST && istat == 5 && tries < 100; ++tries)
            CIOOPN(istat, err, handle, nwords, name + "_" + std::to_string(tries));
        s.last_errno = err;
        if (handle < 0) {
            // A refusal the byte layer reported itself is no I/O error.
            if (!s.cio_refused) {
                dhs_print(" *** ERROR ***, ICAT00 has detected CIO I/O  error:");
                report_work_line("     Direct access CIO OPEN failed, IOSTAT = " + dhs_i(handle, 10));
                if (err == 0 && trim_right(name).size() > kMaxPathLength) err = ENAMETOOLONG;
                report_errno(err);
            }
            return handle < 0 ? handle : io00::kFailed;
        }
        // Swapping is switched off first so that the byte order test further down sees the words
        // as they lie in the file.
        CIOSWP(handle, 0);
        size = nwords;
        // Tells the caller whether a direct file already held data (3) or is empty (4); scratch
        // status stays 5.
        if (istat != 5) istat = nwords > 0 ? 3 : 4;
        // An empty file opened as OLD or READ gets outcome 0 and an unknown length, and so also
        // skips the byte order test, which needs a size above 0.
        if ((keyword == "OLD" || keyword == "READ") && nwords == 0) {
            istat = 0;
            size = -1;
        }
        // A file asked for writing that may only be read (its side file
        // cannot be made and removed) is opened as one of the other byte
        // order is: for reading only.
        if (istat != 5 && size > 0 && cio_opened_read_only(handle)) istat = 6;
        mxphys = kDirectCapacity;
        if (s.par.IPSWMD >= 0)
            dhs_print(" Direct file opened: " + name + " (IUINP,NWS,IUIDNT,MXPHYS,STATUS) : " + dhs_i(iu, 6) +
                      dhs_i(nws, 8) + dhs_i(handle, 6) + dhs_i(size, 15) + " " + std::string(keyword));
    }

    // Unit entries are 19 words long and start at index 1, so indices 1 to 19 give ordinal 1 and
    // index 20 gives ordinal 2.
    const Word j = (indu + 18) / 19;
    // Drops a detection left by an earlier file in the same entry. It is replaced by -2, since
    // IOPT00 takes 0 as a query. A forced option of 1 is kept.
    if (IOPT00(0, j) == 2) IOPT00(-2, j);
    if (iorg == 2 && (keyword == "OLD" || keyword == "READ") && size > 0) {
        const Word option = IOPT00(0, j);
        bool swapped = option == 1;
        // Option 1 forces swapping without looking at the file; with any other value the contents
        // decide, and a hit is recorded as 2.
        if (option != 1 && other_byte_order(handle, ends_in_kin(name)) == 1) {
            IOPT00(2, j);
            swapped = true;
        }
        if (swapped) {
            CIOSWP(handle, 1);
            if (keyword == "OLD") {
                istat = 6;
                dhs_print(" File is swapped, only read access is allowed.");
            }
        }
        if (s.par.IPSWMD >= 0) {
            const Word o = IOPT00(0, j);
            if (o == 1) dhs_print(" File is swapped (forced)");
            else if (o == 2) dhs_print(" File is swapped (autodetect)");
            else dhs_print(" File is native");
        }
    }

    // The position counts words from 1, unlike the transfer addresses, which start at 0. The count
    // starts at -1, which keeps word counting off until IRST00 sets it to 0.
    w(indu + unit::kSize) = size;
    w(indu + unit::kPosition) = 1;
    w(indu + unit::kNumber) = iu;
    w(indu + unit::kSectorLength) = nws;
    w(indu + unit::kOrganisation) = iorg;
    w(indu + unit::kCount) = -1;
    w(indu + unit::kHandle) = handle;
    s.unit_names[indu] = name;
    // The erase in the other branch matters when an entry is used again: without it, a permanent
    // file would inherit the scratch mark of the one before.
    if (iorg == 2 && keyword == "SCRATCH")
        s.scratch_units.insert(indu);
    else
        s.scratch_units.erase(indu);
    return 0;
}

// The sign of iu picks the organisation: negative opens a sequential scratch file, otherwise a
// direct one. On return iu holds the index of the unit entry, even after a failure. Neither this
// function nor ICAT00 moves next_free, so that is left to the caller, or the next open takes the
// same entry.
Word DAFS00(Word& iu, Word nws, Word& mxphys) {
    const Word indu = dhs_state().next_free;
    const Word org = iu < 0 ? 1 : 2;
    Word istat = 5;
    const Word r = ICAT00(indu, nws, mxphys, iu < 0 ? -iu : iu, "", istat, org);
    iu = indu;
    return r;
}

// Opens a direct file with status UNKNOWN; here the sign of iu is simply dropped. The outcome
// status stays local, so the caller learns only the return code, the capacity and the entry index.
Word DAFO00(Word& iu, Word nws, Word& mxphys, std::string_view cname) {
    const Word indu = dhs_state().next_free;
    Word istat = 3;
    const Word r = ICAT00(indu, nws, mxphys, iu < 0 ? -iu : iu, cname, istat, 2);
    iu = indu;
    return r;
}

Word IOUT00(Word indu, Word nw, std::span<Word> buffer, Word iadr, Word istind) {
    return transfer00(true, indu, nw, buffer, iadr, istind);
}

Word IINP00(Word indu, Word nw, std::span<Word> buffer, Word iadr, Word istind) {
    return transfer00(false, indu, nw, buffer, iadr, istind);
}

// Writes one record of one sector length, or less if the buffer is shorter, and returns its number
// of words.
Word ITPO00(Word indu, std::span<Word> buffer) {
    BufferArea& w = W();
    const Word n = std::max<Word>(0, std::min<Word>(w(indu + unit::kSectorLength), static_cast<Word>(buffer.size())));
    const int unitno = static_cast<int>(w(indu + unit::kNumber));
    const int ios = recio::write_record(
        unitno, std::as_bytes(std::span<const Word>(buffer.data(), static_cast<std::size_t>(n))));
    if (ios != 0) {
        dhs_print(" *** ERROR ***  Error detected in ITPO00");
        report_work_line("Error writing on unit : " + dhs_i(unitno, 6) + ". Status is :" + dhs_i(ios, 6));
        report_work_line(recio::io_status_text(ios));
        return -ios;
    }
    if (w(indu + unit::kCount) >= 0) w(indu + unit::kCount) += n;
    w(indu + unit::kPosition) += n;
    // The record just written becomes the last one, so the size follows the position even when it
    // shrinks. With 100-word records, a rewind and one write leave position 101 and size 100,
    // whatever was there before.
    w(indu + unit::kSize) = w(indu + unit::kPosition) - 1;
    return n;
}

// Reads one record, whose length must match the sector length exactly: 100 words means 800 bytes.
// A mismatch or a buffer that is too small becomes a record length error, and the buffer is filled
// only after these checks.
Word ITPI00(Word indu, std::span<Word> buffer) {
    BufferArea& w = W();
    const Word n = std::max<Word>(0, w(indu + unit::kSectorLength));
    const int unitno = static_cast<int>(w(indu + unit::kNumber));
    std::vector<std::byte> data;
    int ios = recio::read_record(unitno, data);
    if (ios == 0 && (static_cast<Word>(data.size()) != n * 8 || n > static_cast<Word>(buffer.size())))
        ios = recio::kInconsistentRecordLength;
    if (ios != 0) {
        dhs_print(" *** ERROR ***  Error detected in ITPI00");
        report_work_line("Error reading on unit:" + dhs_i(unitno, 6) + ". Status is:" + dhs_i(ios, 6));
        report_work_line(recio::io_status_text(ios));
        // End of file and errors may differ in sign, but the caller must see a negative value for
        // both, as a result above 0 is a word count.
        return ios < 0 ? ios : -ios;
    }
    std::memcpy(buffer.data(), data.data(), data.size());
    if (w(indu + unit::kCount) >= 0) w(indu + unit::kCount) += n;
    w(indu + unit::kPosition) += n;
    Word& size = w(indu + unit::kSize);
    // Raises the known lower bound of an unknown length: after one 100-word record, position 101
    // turns -1 into -100. Rereading earlier records after a rewind does not lower it.
    if (size < 0 && -size < w(indu + unit::kPosition) - 1) size = -(w(indu + unit::kPosition) - 1);
    return n;
}

Word ITPR00(Word indu) {
    BufferArea& w = W();
    const int unitno = static_cast<int>(w(indu + unit::kNumber));
    const int ios = recio::rewind(unitno);
    if (ios != 0) {
        dhs_print("  ** ERROR **   Error detected in ITPR00");
        report_work_line("Error rewinding unit:" + dhs_i(unitno, 6) + ". Status is:" + dhs_i(ios, 6));
        return -ios;
    }
    // Only the position goes back; the recorded size stays valid for the reads that follow.
    w(indu + unit::kPosition) = 1;
    return 0;
}

Word ITPB00(Word indu) {
    BufferArea& w = W();
    const int unitno = static_cast<int>(w(indu + unit::kNumber));
    const int ios = recio::backspace(unitno);
    if (ios != 0) {
        dhs_print("  ** ERROR **  Error detected in ITPB00");
        report_work_line("Error backspaceing unit:" + dhs_i(unitno, 6) + ". Status is:" + dhs_i(ios, 6));
        return -ios;
    }
    Word& pos = w(indu + unit::kPosition);
    // Steps back by one full record, 201 to 101 for 100 words, and stops at 1, the start of the
    // file.
    pos -= w(indu + unit::kSectorLength);
    if (pos <= 0) pos = 1;
    return 0;
}

// Switches word counting on for the entry by setting the count to 0; from then on successful
// transfers add to it, until IWAT00 turns it off again.
void IRST00(Word indx) { W()(indx + unit::kCount) = 0; }

Word IWAT00(Word indx) {
    W()(indx + unit::kCount) = -1;
    return 0;
}

// The entry at indx, whose sign is ignored, decides whether counting is on. If it is, the count of
// entry j is returned and set back to 0, so successive calls give the words moved since the last
// one. If not, entry j is left alone.
Word ICHK00(Word indx, Word j) {
    BufferArea& w = W();
    if (w(std::abs(indx) + unit::kCount) < 0) return 0;
    const Word r = w(j + unit::kCount);
    w(j + unit::kCount) = 0;
    return r;
}

Word ISTS00(Word indx) {
    BufferArea& w = W();
    const Word i = std::abs(indx);
    if (w(i + unit::kCount) >= 0) {
        const Word c = w(i + unit::kCount);
        w(i + unit::kCount) = 0;
        if (c < 0) return c;
    }
    // The magnitude serves both meanings of the size: the known length, or the furthest word
    // reached when the length is unknown.
    return std::abs(w(i + unit::kSize));
}

Word ICMT00(Word indx) {
    BufferArea& w = W();
    // Sequential units have no CIO handle, only a unit number, so they must not reach CIOCMT.
    if (w(indx + unit::kOrganisation) == 1) return 0;
    Word err = 0, st = 0;
    CIOCMT(w(indx + unit::kHandle), err, st);
    return st;
}

Word ICLS00(Word indx) {
    DhsState& s = dhs_state();
    BufferArea& w = s.w;
    if (w(indx + unit::kOrganisation) == 1) {
        // ICLS00 answers 0 whatever the close gives, as for the CIO branch.
        static_cast<void>(recio::close(static_cast<int>(w(indx + unit::kHandle))));
    } else {
        Word err = 0, st = 0;
        // Failures of the close are dropped. The words of the entry stay as they are; only the
        // name and the scratch mark are removed.
        CIOCLS(w(indx + unit::kHandle), err, st);
    }
    s.unit_names.erase(indx);
    s.scratch_units.erase(indx);
    return 0;
}

// Transfers one direct-access record, writing for iop 1 and reading for iop 2. The length is held
// between 0 and the buffer size, so a negative nw moves nothing.
Word IDIR00(Word iop, Word iunit, Word irec, std::span<Word> buffer, Word nw) {
    if (nw < 0) nw = 0;
    nw = std::min<Word>(nw, static_cast<Word>(buffer.size()));
    auto bytes = std::as_writable_bytes(buffer.subspan(0, static_cast<std::size_t>(nw)));
    if (iop == 1) return recio::write_direct(static_cast<int>(iunit), irec, bytes);
    if (iop == 2) {
        const int ios = recio::read_direct(static_cast<int>(iunit), irec, bytes);
        // Reading past the end and reading a record never written are one and the same answer to
        // the caller; other statuses pass through unchanged.
        if (ios == recio::kEndOfFile || ios == recio::kNonExistentRecord) return io00::kEndOfData;
        return ios;
    }
    return io00::kBadOperation;
}

// Renames an existing file to its name plus ".bak" ahead of a NEW open. Any other status, or a
// blank name, needs no backup and gives 0.
Word DAOP00(std::string_view cname, Word istat) {
    const std::string_view name = trim_right(cname);
    if (istat != 1 || name.empty()) return 0;
    Word err = 0, st = 0;
    CIOREN(name, std::string(name) + ".bak", err, st);
    // With no old file there is nothing to keep, so a missing one counts as success.
    if (st == cio::kDone || st == cio::kMissing) return 0;
    report_work_line(" *** ERROR ***, DAOP00 has detected CIO Rename  ");
    report_errno(err);
    return io00::kBackupFailed;
}

// What a data file's entry in the file table says of it.

bool md_file_open(Word f) {
    const DhsState& s = dhs_state();
    if (f < 1 || f > s.nmdf) return false;
    return s.w(file_entry(f) + entry::kCapacity) != 0;
}

bool md_file_swapped(Word f) {
    const DhsState& s = dhs_state();
    if (f < 1 || f > s.nmdf) return false;
    const Word indu = s.w(file_entry(f) + entry::kUnitIndex);
    // The order of the tests matters: the index must be positive before the unit entry is read,
    // and only a direct file has a handle that cio_swapped can be asked about.
    return indu > 0 && s.w(indu + unit::kOrganisation) == 2 && cio_swapped(s.w(indu + unit::kHandle));
}

bool md_file_read_only(Word f) {
    const DhsState& s = dhs_state();
    if (f < 1 || f > s.nmdf) return false;
    return s.w(file_entry(f) + entry::kReadOnly) != 0;
}

bool md_file_scratch(Word f) {
    const DhsState& s = dhs_state();
    // md_file_open comes first because it also checks the range of f, which keeps the table lookup
    // on the right within the file entries.
    return md_file_open(f) && unit_is_scratch(s.w(file_entry(f) + entry::kUnitIndex));
}

}  // namespace brx
