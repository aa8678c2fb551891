// A command's changes to the data files, all or nothing: begun, then
// committed (every changed buffer of a file in a folder written back and
// on the disk, the scratch files' writes made, then each file's side file
// settled), or rolled back (the side files played back). The top of the
// data store: it drives the data files (mdfile.cpp) and the rollback
// journal under them (undo.cpp), which never calls up into either.
//
// What holds:
//  - a command whose write, or a side file of it, failed is never
//    committed: its changes are rolled back;
//  - a file whose words the command did not change is not flushed: a
//    command that only reads costs nothing;
//  - a side file is settled only after its file is on the disk.
#include "datastore/datastore.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <span>
#include <vector>

#include "datastore/internal/cio.h"
#include "datastore/internal/dhs.h"
#include "datastore/internal/sysio.h"
#include "datastore/internal/undo.h"
#include "datastore/internal/writebehind.h"

namespace brx {
namespace {

UndoState& undo() { return dhs_state().undo; }

// Data file F is one whose changes a commit puts on the disk (open for
// writing, in a folder) and the command changed it.
bool changed_in_command(Word f) {
    const DhsState& s = dhs_state();
    if (!md_file_open(f) || md_file_read_only(f) || unit_is_scratch(s.w(file_entry(f) + entry::kUnitIndex)))
        return false;
    const auto flushed = undo().flushed_generation.find(f);
    const Word last = flushed == undo().flushed_generation.end() ? 0 : flushed->second;
    return dhs_file_write_generation(f) != last || undo().files.count(md_file_name(f)) > 0;
}

// The command wrote words of data file F (its own, not those of an
// extension file).
bool written_in_command(Word f) {
    const DhsState& s = dhs_state();
    const auto e = static_cast<std::size_t>(file_entry(f) / kFileBlock);
    const Word now = e < s.file_writes.size() ? s.file_writes[e] : 0;
    const Word then = e < s.file_writes_at_begin.size() ? s.file_writes_at_begin[e] : 0;
    return now != then;
}

// The chain of data files that starts at START under the chain mark
// IDENTITY, in order.
std::vector<Word> chain_from(Word start, std::int32_t identity) {
    std::vector<Word> chain;
    for (Word f = start; f > 0 && chain.size() <= static_cast<std::size_t>(dhs_state().nmdf); f = md_extension(f)) {
        if (md_chain_mark(f).identity != identity) break;
        chain.push_back(f);
    }
    return chain;
}

// Whether a file of CHAIN is not where its mark says it was (its working
// file WORK): a chain copied, moved or restored whole, taken as its own.
bool chain_moved(const std::vector<Word>& chain, const FileIdentity& work) {
    for (const Word f : chain) {
        const ChainMark m = md_chain_mark(f);
        if (m.places_at > 0 &&
            (!m.work.same_file(work) || m.work.path != work.path || !m.own.same_file(md_file_identity(f))))
            return true;
    }
    return false;
}

// The 4-byte words of WORDS written at single address AT of data file F.
void put_words(Word f, Word at, std::span<const std::int32_t> words) {
    if (at <= 0 || IERR() < 0) return;
    Word ip = at;
    MAWS02(f, ip, static_cast<Word>(words.size()), words);
}

// A command that wrote to a marked chain of a working file and its
// extension files raises the chain's count in the head of every file of it,
// before the files are flushed: the new count is part of the command, put
// back with it by a roll back, so a kill leaves every file of the chain
// with the count of before or of after the command. A chain whose files
// are no longer where its marks say (copied or restored whole) gets, in the
// same writes, a new identity and the places where its files are now.
void raise_chain_counts() {
    const DhsState& s = dhs_state();
    std::set<Word> linked;
    for (const auto& [f, m] : s.chain_marks)
        if (md_extension(f) > 0) linked.insert(md_extension(f));
    std::vector<Word> starts;
    for (const auto& [start, mark] : s.chain_marks)
        if (linked.count(start) == 0 && !md_file_read_only(start)) starts.push_back(start);
    for (const Word start : starts) {
        const ChainMark mark = md_chain_mark(start);
        const std::vector<Word> chain = chain_from(start, mark.identity);
        if (std::none_of(chain.begin(), chain.end(), written_in_command)) continue;
        const std::int32_t count = mark.count == std::numeric_limits<std::int32_t>::max() ? 1 : mark.count + 1;
        const FileIdentity work = md_file_identity(start);
        const bool moved = chain_moved(chain, work);
        const std::int32_t identity = moved ? new_chain_identity() : mark.identity;
        for (const Word f : chain) {
            ChainMark m = md_chain_mark(f);
            for (const Word at : {m.count_at, m.link_count_at}) {
                put_words(f, at, std::array<std::int32_t, 1>{count});
                if (moved && at > 0) put_words(f, at - 1, std::array<std::int32_t, 1>{identity});
            }
            if (moved && m.places_at > 0) {
                m.work = work;
                m.own = md_file_identity(f);
                m.own.path = 0;
                std::array<std::int32_t, 10> places{};
                std::size_t k = 0;
                for (const std::uint64_t v : {m.work.dev, m.work.ino, m.work.path, m.own.dev, m.own.ino}) {
                    split_word(static_cast<Word>(v), places[k], places[k + 1]);
                    k += 2;
                }
                put_words(f, m.places_at, places);
            }
            m.count = count;
            m.identity = identity;
            set_md_chain_mark(f, m);
        }
    }
}

// The command's files stand: the .bak files they replaced go.
void forget_made_files() {
    for (const UndoState::MadeNew& m : undo().made_new)
        if (!m.prior.empty()) static_cast<void>(::unlink(m.prior.c_str()));
    undo().made_new.clear();
}

// The files the command made that are closed now taken away: each removed,
// or the file it replaced put back from its .bak; a file the command made
// over one that held nothing stays (there is nothing to put back).
void take_away_made_files() {
    for (const UndoState::MadeNew& m : undo().made_new) {
        bool open = false;
        for (Word f = 1; f <= dhs_state().nmdf && !open; ++f) open = md_file_name(f) == m.name;
        if (open) continue;
        if (!m.existed) {
            static_cast<void>(::unlink(m.name.c_str()));
        } else if (m.backup && ::rename((m.name + ".bak").c_str(), m.name.c_str()) == 0 && !m.prior.empty()) {
            static_cast<void>(::rename(m.prior.c_str(), (m.name + ".bak").c_str()));
        }
    }
    forget_made_files();
}

}  // namespace

bool file_made_in_command(const std::string& name) {
    const auto& made = undo().made_new;
    return std::any_of(made.begin(), made.end(), [&name](const UndoState::MadeNew& m) { return m.name == name; });
}

void begin_file_changes() {
    UndoState& u = undo();
    forget_made_files();
    u.active = true;
    u.failed = false;
    u.refused = false;
    u.discarding = false;
    u.failure = {};
    u.unsettled = {};
    u.made.clear();
    u.note.clear();
    u.note_records = 0;
    dhs_state().file_writes_at_begin = dhs_state().file_writes;
}

bool file_changes_failed() { return undo().failed; }

FileChangesFailure file_changes_failure() { return undo().failure; }

void fail_file_changes() {
    if (undo().active) undo().failed = true;
}

void refuse_file_changes() {
    if (undo().active) undo().refused = true;
}

bool file_changes_refused() { return undo().refused; }

bool file_changes_pending() {
    if (!undo().files.empty()) return true;
    for (Word f = 1; f <= dhs_state().nmdf; ++f)
        if (changed_in_command(f)) return true;
    return false;
}

bool commit_file_changes() {
    UndoState& u = undo();
    if (u.refused) return false;  // to be rolled back, not kept
    // A failure of the data store that the command left standing fails the
    // command: what it wrote since may never have reached the files. A
    // warning stays for the caller.
    if (IERR() < 0) {
        u.failed = true;
        return false;
    }
    if (!u.failed) raise_chain_counts();
    // Every changed buffer of a file in a folder reaches the file and the
    // disk; a file whose words the command did not change is left alone.
    for (Word f = 1; f <= dhs_state().nmdf && IERR() >= 0; ++f) {
        if (!changed_in_command(f)) continue;
        FLSH02(f);
        u.flushed_generation[f] = dhs_file_write_generation(f);
    }
    // The scratch files' writes handed to the writer thread are made before
    // the command counts as done: one that fails fails the command (its
    // bytes stay kept and are read back as written).
    if (const int err = settle_writes(); err != 0) {
        dhs_print(" *** ERROR ***  Error detected in IOUT00 ");
        dhs_print("     A write of a scratch file failed: " + cio_error_text(err));
        u.failed = true;
    }
    if (IERR() < 0 || u.failed) {
        u.failed = true;
        return false;
    }
    if (!undo_sync_written() || undo_settle_all() == SettleOutcome::Failed) return false;
    u.active = false;
    forget_made_files();
    return true;
}

FileChangesFailure file_changes_unsettled() { return undo().unsettled; }

void discard_file_writes(bool on) { undo().discarding = on; }

int roll_back_file_changes() {
    UndoState& u = undo();
    u.active = false;
    const int restored = undo_roll_back();
    take_away_made_files();
    u.failed = false;
    u.refused = false;
    return restored;
}

}  // namespace brx
