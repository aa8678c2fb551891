// Paged direct-access files on unit numbers, through the byte-level file
// layer; the unit table is the services' state.
//
// FILOPN and RANDIO have no caller in the program. The graphics package,
// for which they were made, stands below the services (on the base library
// alone) and cannot reach them, and it does not need them: its plot files
// are sequential byte streams that it opens through its own stream layer
// (an old file kept as NAME.bak by the same RENFIL that FILOPN uses) and
// through OPNFIL, both below it. No driver writes fixed-size pages, so
// nothing would read or write one through RANDIO. Both stay, with their
// tests, as the services' paged files for a program above them.
#include <cstring>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/fixed_text.h"
#include "base/runenv.h"
#include "datastore/datastore.h"
#include "platform/numedit.h"
#include "platform/recio.h"
#include "services/internal/pagedio.h"
#include "services/internal/state.h"
#include "services/services.h"

namespace brx {
namespace {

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

// The byte-level file layer's open modes.
constexpr Word kCioNew = 1, kCioOld = 2, kCioUnknown = 3, kCioScratch = 5, kCioRead = 6;

Word cio_mode(std::string_view status) {
    if (status == "NEW") return kCioNew;
    if (status == "UNKNOWN") return kCioUnknown;
    if (status == "SCRATCH") return kCioScratch;
    if (status == "READ") return kCioRead;
    return kCioOld;  // OLD, APPEND
}

// A failed open for which the file layer gave no error number.
constexpr int kOpenFailed = -1;

void print_line(const std::string& line) { dhs_print(line); }

}  // namespace

PagedUnitTable& paged_units() { return services_state().paged_units; }

void close_paged_unit(int lun) {
    PagedUnit* u = unit_entry(lun);
    if (!u || u->handle < 0) return;
    Word ierrno = 0, istat = 0;
    if (u->handle > 0) CIOCLS(u->handle, ierrno, istat);
    u->handle = -1;
}

void close_all_paged_units() {
    for (int lun = 0; lun < kPagedUnits; ++lun) {
        PagedUnit& u = paged_units()[static_cast<std::size_t>(lun)];
        if (u.handle > 0) close_paged_unit(lun);
        u = PagedUnit{};
    }
}

int FILOPN(std::string_view name, int /*nchar*/, int /*arg3*/, int /*arg4*/, int lun, int form, int status,
           int recl) {
    const std::string_view stat = status_word(status);
    if (form != 3) {
        int iostat = 0;
        OPNFIL(lun, "", name, "", stat, form == 1 ? "FORMATTED" : "UNFORMATTED", iostat);
        return iostat;
    }
    const std::string_view file = trim_right(name);
    if (stat == "NEW" && !file.empty()) {
        int ist = 0;
        RENFIL(file, std::string(file) + ".bak", ist);  // a missing file is no error
    }
    PagedUnit* u = unit_entry(lun);
    if (!u) return kNoPagedUnit;
    if (u->handle >= 1) return 0;  // already open: nothing changes
    Word ierrno = 0, handle = -1, nwords = 0;
    CIOOPN(cio_mode(stat), ierrno, handle, nwords, file);
    if (handle < 0) {
        u->handle = -1;
        return ierrno != 0 ? -static_cast<int>(ierrno) : kOpenFailed;
    }
    u->handle = handle;
    u->page_words = recl;
    return 0;
}

void RANDIO(std::span<std::int32_t> buf, int page, int nwords, int mode, int lun) {
    PagedUnit* u = unit_entry(lun);
    Word ierrno = 0, ndone = -1;
    const Word units = nwords / 2;
    std::vector<Word> words(static_cast<std::size_t>(units > 0 ? units : 0));
    const std::size_t bytes = words.size() * sizeof(Word);
    if (u && u->handle >= 1 && buf.size_bytes() >= bytes) {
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

}  // namespace brx
