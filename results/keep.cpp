// The copy control data that SET COPY sets and COPY clears, kept at a
// command's start and put back when the command is put back (services:
// register_settings): the two COPY words with the copy source file open as
// file 2, the CopyList, the ResultProtectionTable, the VerificationOffList
// and the last source run number.
//
// What holds: after the put-back the copy source file open is the one the
// command found (closed, or opened again by its name, read only), and the
// work arrays hold what they held; a work array the command took is given
// back. A source file that cannot be opened again is said so, and COPY then
// asks for a source as at the start of a run.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/message.h"
#include "datastore/datastore.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "results/internal/copy.h"
#include "results/internal/kit.h"
#include "services/services.h"

namespace brx::results {
namespace {

// The words 1 .. 1 + PER x N of work array SLOT, whose word 1 is the count
// N of entries of PER words; empty when there is no such array or it
// cannot be read.
std::vector<std::int32_t> counted_words(int slot, int per) {
    std::array<std::int32_t, 1> n{};
    if (slot < 1 || !slot_read(slot, 1, n)) return {};
    std::vector<std::int32_t> words(1 + static_cast<std::size_t>(std::max(n[0], 0)) * static_cast<std::size_t>(per));
    words[0] = n[0];
    if (words.size() > 1 && !slot_read(slot, 2, std::span<std::int32_t>(words).subspan(1))) return {};
    return words;
}

// SLOT as it was, or given back when the command took it (KEPT the slot
// before, 0 or below: none).
void put_back_array(int now, int kept, const std::vector<std::int32_t>& words) {
    if (now >= 1 && now != kept) static_cast<void>(RSCR73(now));  // taken by the command: given back
    if (kept >= 1 && !words.empty() && !slot_write(kept, 1, words)) unhandled("NCDW73", -1);
}

// The copy source file FILE (empty: none) open as file 2 again, read only,
// as SET COPY SOURCE-FILE opened it; false when it could not be (said).
bool reopen_source(const std::string& file) {
    // CLOS73 closes the files selected: the source is selected first.
    if (md_file_open(kSourceFile) && select_file(kSourceFile) == 0)
        static_cast<void>(CLOS73(kSourceFile));  // read only: nothing to lose
    if (file.empty()) return false;
    static constexpr std::array<int, 4> kChain = {2, 7, 8, 9};
    static_cast<void>(EXTC73(kChain));  // a chain that cannot be made answers ERROR below
    FixedText answer(11, "READ");
    OPEN73(kSourceFile, "", file, "", answer);
    if (answer == "RESULTS") return true;
    MSGPUT("THE COPY SOURCE FILE COULD NOT BE OPENED AGAIN, STATUS= $$$$$$$$$$$ ");
    MSGFTX(answer.trimmed());
    MSGPUT("FILE NAME =");
    MSGATX(1, file);
    MSGPUT("USE \"SET COPY SOURCE-FILE\" BEFORE THE NEXT COPY.");
    MSGUSE(2);
    return false;
}

}  // namespace

std::function<void()> keep_copy_settings() {
    const CommandLoopState& s = command_loop_state();
    const ResultsState& rs = results_state();
    std::vector<std::int32_t> list = counted_words(s.copy_words[1], 6);
    std::vector<std::int32_t> protection = counted_words(rs.protection_slot, 2);
    const std::string source = s.copy_words[0] != 0 ? md_file_name(kSourceFile) : std::string();
    return [words = std::array<int, 2>{s.copy_words[0], s.copy_words[1]}, list = std::move(list),
            protection_slot = rs.protection_slot, protection = std::move(protection), source,
            off = rs.verification_off, run = rs.last_source_run] {
        CommandLoopState& now = command_loop_state();
        ResultsState& r = results_state();
        put_back_array(now.copy_words[1], words[1], list);
        now.copy_words[1] = words[1];
        put_back_array(r.protection_slot, protection_slot, protection);
        r.protection_slot = protection_slot;
        r.verification_off = off;
        r.last_source_run = run;
        const std::string open_now = now.copy_words[0] != 0 ? md_file_name(kSourceFile) : std::string();
        if (now.copy_words[0] != words[0] || open_now != source) {
            now.copy_words[0] = reopen_source(source) ? words[0] : 0;
            if (now.data_read != 0 || now.mode > 0) static_cast<void>(select_file(kWorkingFile));
        }
    };
}

}  // namespace brx::results
