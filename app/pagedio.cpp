/*
 * Puts fixed-size pages of binary files on unit numbers, on top of the data store's byte-level
 * file calls. A paged open stores the file handle and page length in a table shared by the whole
 * program, and page transfers look both up by unit, so a unit must be opened before it is read or
 * written. Sequential opens are passed on to the record layer and leave the table alone. An open
 * reports failure through its status argument, while a failed transfer prints a report and ends
 * the run.
 */
#include "app/pagedio.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/fixed_text.h"
#include "base/runenv.h"
#include "datastore/cio.h"
#include "platform/numedit.h"
#include "platform/recio.h"

namespace brx::app {
namespace {

// Gives null for a unit outside 0 to 99, so callers test the result before using it.
PagedUnit* unit_entry(int lun) {
    if (lun < 0 || lun >= kPagedUnits) return nullptr;
    return &paged_units()[static_cast<std::size_t>(lun)];
}

std::string_view status_word(int status) {
    switch (status) {
    case 1: return "NEW";
    case 2: return "OLD";
    case 3: return "APPEND";
    case 4: return "READ";
    case 5: return "SCRATCH";
    default: return "UNKNOWN";
    }
}

Word cio_mode(std::string_view status) {
    if (status == "NEW") return 1;
    if (status == "UNKNOWN") return 3;
    if (status == "SCRATCH") return 5;
    if (status == "READ") return 6;
    return 2;  // OLD, APPEND
}

// A failed print line stays with the unit (its close returns it).
void print_line(const std::string& line) { static_cast<void>(recio::write_line(static_cast<int>(dhs_par().IW), line)); }

}  // namespace

PagedUnitTable& paged_units() {
    static PagedUnitTable t{};
    return t;
}

void close_paged_unit(int lun) {
    PagedUnit* u = unit_entry(lun);
    if (!u || u->handle < 0) return;
    Word ierrno = 0, istat = 0;
    // A handle of 0 marks a unit that was not opened, so there is nothing to close and only the
    // mark changes to -1.
    if (u->handle > 0) CIOCLS(u->handle, ierrno, istat);
    u->handle = -1;
}

void reset_paged_units() {
    for (int lun = 0; lun < kPagedUnits; ++lun) {
        PagedUnit& u = paged_units()[static_cast<std::size_t>(lun)];
        if (u.handle > 0) close_paged_unit(lun);
        // Puts the handle back to 0, the value at program load, where a close alone leaves -1.
        u = PagedUnit{};
    }
}

void FILOPN(std::string_view name, int /*nchar*/, int /*arg3*/, int /*arg4*/, int lun, int form, int status, int recl,
            int& ierr) {
    ierr = 0;
    const std::string_view stat = status_word(status);
    if (form != 3) {
        OPNFIL(lun, "", name, "", stat, form == 1 ? "FORMATTED" : "UNFORMATTED", ierr);
        return;
    }
    const std::string_view file = trim_right(name);
    if (stat == "NEW" && !file.empty()) {
        int ist = 0;
        RENFIL(file, std::string(file) + ".bak", ist);  // a missing file is no error
    }
    PagedUnit* u = unit_entry(lun);
    if (!u) {
        ierr = -1;
        return;
    }
    // The first open stays in force, with its page length, and IERR remains 0.
    if (u->handle >= 1) return;  // already open: nothing changes
    Word ierrno = 0, handle = -1, nwords = 0;
    CIOOPN(cio_mode(stat), ierrno, handle, nwords, file);
    if (handle < 0) {
        u->handle = -1;
        // The system error is handed back negated, so error 2 gives -2; without an error number
        // the result is -1.
        ierr = ierrno != 0 ? -static_cast<int>(ierrno) : -1;
        return;
    }
    u->handle = handle;
    u->page_words = recl;
}

void RANDIO(std::span<std::int32_t> buf, int page, int nwords, int mode, int lun) {
    PagedUnit* u = unit_entry(lun);
    Word ierrno = 0, ndone = -1;
    const Word units = nwords / 2;
    std::vector<Word> words(static_cast<std::size_t>(units > 0 ? units : 0));
    const std::size_t bytes = words.size() * sizeof(Word);
    if (u && u->handle >= 1 && buf.size_bytes() >= bytes) {
        // Pages count from 1 and lengths are in 4-byte words, two to a unit of transfer: page 3
        // with 1024-word pages starts at 2 * 1024 / 2 = 1024.
        const Word start = static_cast<Word>(page - 1) * u->page_words / 2;
        if (mode != 0) std::memcpy(words.data(), buf.data(), bytes);
        CIORW(u->handle, mode == 0 ? 2 : 1, start, units, words, ierrno, ndone);
        if (ndone >= 0) {
            if (mode == 0) std::memcpy(buf.data(), words.data(), bytes);
            return;
        }
    } else {
        ierrno = 9;  // EBADF: the unit has no paged file (or BUF is too short)
    }
    print_line((mode == 0 ? " READ ERROR IN RANDIO ON LUN = " : " WRITE ERROR IN RANDIO ON LUN = ") +
               numedit::edit_i(lun, 5));
    print_line(" PAGE NUMBER = " + numedit::edit_i(page, 8) + "     PAGE SIZE = " + numedit::edit_i(nwords, 8));
    print_line(" !RANDIO: STATUS RETURNED = " + numedit::edit_i(ndone, 8));
    print_line(" " + cio_error_text(ierrno));
    WINDUP();
    WALK();
    EXITRC(1);
}

}  // namespace brx::app
