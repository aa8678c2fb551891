// The shared tools of the result-case commands (results/internal/kit.h).
#include "results/internal/kit.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/message.h"
#include "platform/shell.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/lookups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/services.h"

namespace brx::results {

// A positive SRES73 status is folded into 0, so callers may treat every nonzero result as a
// failure. The two locals give the input and the output side a variable each.
int select_file(int f) {
    int fin = f, fout = f, ierr = 0;
    SRES73(fin, "KULMEX", fout, "KULMEX", 0, ierr);
    return ierr < 0 ? ierr : 0;
}

int select_files(int fin, int fout) {
    int ierr = 0;
    SRES73(fin, "KULMEX", fout, "KULMEX", 0, ierr);
    return ierr < 0 ? ierr : 0;
}

int save_superelement(int iref) {
    // IREF is a superelement the command selected: 0 only for a file whose
    // model is its top level, saved there as it stands.
    const int st = PSEL73(iref, false);
    return st == rc::kReferenceExists ? 0 : st;
}

// Unlike select_file, this hands back CSEL73's status unchanged, positive codes included;
// working_file_empty depends on that to tell "not found" from success.
int select_superelement(int& iref) {
    int ierr = 0;
    CSEL73(iref, ierr);
    return ierr;
}

// For callers that pass a literal and have no use for the reference found. The named local is an
// lvalue, so the call goes to the int& overload and not back to this one.
int select_superelement(int&& iref) {
    int r = iref;
    return select_superelement(r);
}

// A file that cannot be selected gives false, so a failure is not taken for an empty file. Beyond
// that, just the two "not found" statuses count as empty, the second of them in its negated form.
bool working_file_empty() {
    int top = 0;
    if (select_file(kWorkingFile) != 0) return false;
    const int st = select_superelement(top);
    return st == rc::kReferenceNotFound || st == -rc::kResultDataNotFound;
}

int get_record(std::string_view name, std::span<const int> ref, std::vector<float>& rec) {
    // The buffer starts at the capacity REC already has, so a vector reused from call to call
    // seldom needs the second read. With a fresh vector and a record of 700 words, the first
    // GRES73 gets 512 words of room and reports 700; the buffer is then enlarged and the record
    // read again from its start.
    rec.resize(std::max<std::size_t>(rec.capacity(), 512));
    const int nref = static_cast<int>(ref.size());
    int nw = 0, ierr = 0;
    GRES73(name, nw, ref, nref, rec, static_cast<int>(rec.size()), ierr);
    if (ierr == rc::kLongerThanBuffer && nw > static_cast<int>(rec.size())) {
        rec.resize(static_cast<std::size_t>(nw));
        GRES73(name, nw, ref, nref, rec, nw, ierr);
    }
    // The two "same identifier" statuses are positive but still come with a record, so REC is kept
    // for them and the status passed on.
    const bool read = ierr == 0 || ierr == rc::kMoreSameIdent || ierr == rc::kLastSameIdent;
    if (!read) {
        rec.clear();
        return ierr;
    }
    rec.resize(static_cast<std::size_t>(std::clamp(nw, 0, static_cast<int>(rec.size()))));
    return ierr;
}

int next_record(std::string_view name, std::span<const int> keypos, std::vector<float>& rec, bool* completion_failed) {
    if (completion_failed) *completion_failed = false;
    rec.resize(10240);
    FixedText g(8, name);
    int nw = 0, nwmax = static_cast<int>(rec.size()), st = 0;
    GREC73_R(g, nw, rec, nwmax, st);
    if (st == rc::kLongerThanBuffer && nw > static_cast<int>(rec.size())) {
        const int have = static_cast<int>(rec.size());
        std::vector<int> key;
        // The reference values come out of the first part, so each key position must lie within
        // the words already read; iword answers 0 for a position outside them.
        for (const int p : keypos) key.push_back(iword(rec, p));
        rec.resize(static_cast<std::size_t>(nw));
        // For a record of 12000 words, 10240 are there already: the completion starts at word
        // 10241 and puts the remaining 1760 behind them.
        int rest = nw - have, mnw = 0, mst = 0;
        GREM73_R(name, mnw, key, static_cast<int>(key.size()), have + 1,
                 std::span<float>(rec).subspan(static_cast<std::size_t>(have)), rest, mst);
        if (mst < 0 && completion_failed) *completion_failed = true;
        // Once completed, the record counts as read normally, so the "longer than buffer" status
        // is replaced by 0.
        st = mst < 0 ? mst : 0;
    }
    // On other statuses REC is neither trimmed nor cleared, unlike in get_record: go by the
    // status, not by its size.
    if (st == 0 || st == rc::kMoreSameIdent || st == rc::kLastSameIdent)
        rec.resize(static_cast<std::size_t>(std::clamp(nw, 0, static_cast<int>(rec.size()))));
    return st;
}

int count_records(std::string_view name, int& nrec, std::array<int, 3>& range) {
    int nref = 0, ierr = 0;
    nrec = 0;
    range = {0, 0, 0};
    GNRC73(name, nrec, range, nref, ierr);
    if (ierr < 0) return ierr;
    if (ierr != 0) {
        nrec = 0;
        range = {0, 0, 0};
    }
    return 0;
}

int put_record(std::string_view name, std::span<const float> rec) {
    const int nw = static_cast<int>(rec.size());
    int maxnw = nw, ierr = 0;
    PRES73_R(name, nw, rec, maxnw, ierr);
    if (ierr == rc::kAlreadyEstablished) return ierr;
    // A record outside the pointer table counts as success here, and the caller cannot tell it
    // from a plain 0.
    if (ierr == rc::kOutsideTable) return 0;
    return ierr;
}

// The deletion has to come first, since put_record returns kAlreadyEstablished when the record is
// still there. Only a negative deletion status stops the replacement.
int replace_record(std::string_view name, std::span<const int> ref, std::span<const float> rec) {
    int nw = 0, ierr = 0;
    DREC73(name, nw, ref, static_cast<int>(ref.size()), ierr);
    if (ierr < 0) return ierr;
    return put_record(name, rec);
}

// With A 101, B 100, an absolute tolerance of 0.5 and a relative one of 0.02, the difference 1
// exceeds 0.5 but not 2, so the values agree. When B is 0 the absolute tolerance alone decides.
// Swapping the operands can change the answer.
bool values_differ(float a, float b, float abs_tol, float rel_tol) {
    const double d = std::fabs(static_cast<double>(a) - static_cast<double>(b));
    return d > abs_tol && d > static_cast<double>(rel_tol) * std::fabs(static_cast<double>(b));
}

bool TypeEntry::has_id_kind(std::string_view kind) const {
    // The entry's own count is capped at the nine slots of idkind, so the index stays inside the
    // array.
    for (int k = 0; k < std::min(nid(), 9); ++k)
        if (id_kind(k, kind)) return true;
    return false;
}

bool TypeEntry::has_field_kind(std::string_view kind) const {
    if (has_id_kind(kind)) return true;
    for (int k = 0; k < std::min(n3, 6); ++k)
        if (rfkind[static_cast<std::size_t>(k)].trimmed() == kind) return true;
    return false;
}

bool TypeEntry::usable() const {
    return !name.trimmed().empty() && name.view().find('\0') == std::string_view::npos && name.trimmed() != "????????";
}

int type_entry(int option, std::string_view name, TypeEntry& e) {
    // Only a lookup by name sets the name; for options 1 and 2 the NAME argument is ignored and
    // KIFTYP gets the name E already holds.
    if (option == 0) e.name = name;
    int st = 0;
    KIFTYP(option, e.name, e.cls, e.descr, e.flag1, e.flag2, e.flag3, e.n1, e.n2, e.n3, e.idkind, e.idpos, e.idcode,
           e.rfkind, e.rfpos, e.rfcode, st);
    return st;
}

std::vector<int> identifier_positions(const TypeEntry& e) {
    std::vector<int> pos;
    for (int k = 0; k < std::min(e.nid(), 9); ++k) pos.push_back(e.idpos[static_cast<std::size_t>(k)]);
    return pos;
}

bool stopped_by_abort() {
    if (!abort_request_pending()) return false;
    mark_run_failed();
    return true;
}

bool copy_stopped() {
    // The abort is tested first, so a stop that coincides with a failed write is reported as the
    // stop. That branch need not mark the run failed, as stopped_by_abort has done so.
    if (stopped_by_abort()) {
        MSGPUT("COPY STOPPED BY CONTROL-C OR <SHIFT><ESC>.");
        MSGUSE(1);
        return true;
    }
    if (file_changes_failed()) {
        MSGPUT("COPY STOPPED: THE WORKING FILE COULD NOT BE WRITTEN.");
        MSGUSE(2);
        mark_run_failed();
        return true;
    }
    return false;
}

void kiftool_error(std::string_view tag, std::string_view routine, int status) {
    if (stopped_by_abort()) return;  // the status is the stop's; the command says so
    MSGPUT("Unhandled KIFTOOL error = $$$$$ ");
    MSGFIN(status);
    MSGPUT(std::string(tag) + ":$$$$$$ ");
    MSGFTX(routine);
    MSGATX(1, result_code_text(status));
    MSGUSE(2);
    mark_run_failed();
}

void unhandled(std::string_view routine, int status) {
    if (stopped_by_abort()) return;  // the status is the stop's; the command says so
    MSGPUT("Unhandled $$$$$$ error = $$$$$");
    // The fill calls follow the order of the $ fields in the text: routine first, then status.
    MSGFTX(routine);
    MSGFIN(status);
    MSGUSE(2);
    mark_run_failed();
}

int no_file_written(bool aborted, std::string_view broken_off, std::string_view nothing) {
    // Broken off by the user, the command did what was asked; a command that
    // had nothing to write did not.
    MSGPUT(aborted ? broken_off : nothing);
    // Severity 2 goes with the failed run below; an abort is said with severity 1 and leaves the
    // run unmarked.
    MSGUSE(aborted ? 1 : 2);
    if (aborted) return kCommandDone;
    mark_run_failed();
    return kCommandFailed;
}

bool slot_read(int slot, int pos, std::span<std::int32_t> words) {
    int ip = pos;
    NCDR73(slot, ip, static_cast<int>(words.size()), words);
    // The flag is taken right after the transfer, so that it speaks for this transfer and is not
    // left for the next one.
    return take_dhs_error() >= 0;
}

bool slot_write(int slot, int pos, std::span<const std::int32_t> words) {
    int ip = pos;
    NCDW73(slot, ip, static_cast<int>(words.size()), words);
    return take_dhs_error() >= 0;
}

int sort_by_key(std::string_view owner, std::vector<int>& keys, std::vector<int>& comp) {
    // With lists of unequal length only the common front part is sorted, and the tail of the
    // longer one stays where it is.
    const int n = static_cast<int>(std::min(keys.size(), comp.size()));
    if (n < 2) return 0;
    static constexpr std::array<std::string_view, 4> kTexts = {
        "SORT KEYS", "SORT COMPANIONS", "WORK ARRAY 1 FOR \"RSORTN\"", "WORK ARRAY 2 FOR \"RSORTN\""};
    std::array<int, 4> slots = {0, 0, 0, 0};
    int st = 0;
    for (std::size_t k = 0; k < slots.size() && st == 0; ++k) {
        ASCR73(owner, kTexts[k], slots[k], st);
        if (st != 0) {
            // A zero slot marks "not ours" for the release loop below; the -2 then ends this loop,
            // so no further arrays are asked for.
            slots[k] = 0;
            kiftool_error(owner, "ASCR73", st);
            st = -2;
        }
    }
    // The sort works on copies, which is what leaves the caller's lists untouched when a later
    // step fails.
    std::vector<int> k2(keys.begin(), keys.begin() + n), c2(comp.begin(), comp.begin() + n);
    if (st == 0 && !(slot_write(slots[0], 1, k2) && slot_write(slots[1], 1, c2))) st = -1;
    if (st == 0) {
        RSORTN(slots[0], slots[1], slots[2], slots[3], n, st);
        // A -1 from RSORTN is the negative key, passed on without a report.
        if (st != 0 && st != -1) kiftool_error(owner, "RSORTN", st);
    }
    if (st == 0 && !(slot_read(slots[0], 1, k2) && slot_read(slots[1], 1, c2))) st = -1;
    // The release stands before the status test, so the arrays are given back on failure as well
    // as on success.
    for (int s : slots)
        if (s > 0) (void)RSCR73(s);  // a slot of ours: the release cannot fail
    if (st != 0) return st;
    // Keys 30, 10, 20 with companions 1, 2, 3 come back as 10, 20, 30 with 2, 3, 1.
    std::copy(k2.begin(), k2.end(), keys.begin());
    std::copy(c2.begin(), c2.end(), comp.begin());
    return 0;
}

}  // namespace brx::results
