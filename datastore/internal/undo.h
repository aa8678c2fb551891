// The rollback journal of the byte-level file layer: what the layer calls
// around its opens, reads, writes and closes. The face
// (datastore/datastore.h) states what a command sees: begin, commit, roll
// back. The side file's layout and the rules that decide whether a side file
// found at an open is played back are in datastore/undo.cpp.
//
// A handle is journaled when it names a file in a folder and was opened for
// writing. While a command runs, the first write that reaches a page of such
// a file (or makes it grow) first copies what the page held into the file's
// side file `.NAME.brx-undo` beside it, and the side file (with its end mark)
// reaches the disk before the write is made. The file carries the command's
// stamp in its head while the command runs (hidden from the layer's callers:
// reads see, and writes keep, what the caller wrote there).
//
// The files of a chain (a working file and its extension files) go
// together: the chain's first file is journaled before any other file of
// it, its side file names the others before their side files are made, and
// theirs name it. Its side file alone decides, for all of them, whether a
// command stands: a command that stopped is put back, or settled, in every
// file of the chain, whichever of them is opened first.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "datastore/word.h"

namespace brx {

struct UndoFile {
    std::string side;  // the side file
    int side_fd = -1;
    std::int64_t side_end = 0;  // bytes of the side file its end mark covers (whole records)
    std::int64_t records = 0;   // records the end mark covers
    std::int64_t length = 0;    // bytes of the file before its first write
    std::uint64_t dev = 0, ino = 0;
    std::uint32_t stamp = 0;  // the command's stamp, in the file's head while the command runs
    // The 4 bytes the file is meant to hold under the stamp (what the
    // caller last wrote there, else what was there), and the length the
    // file is meant to have (the stamp may lie beyond the caller's end).
    std::array<unsigned char, 4> hidden{};
    std::int64_t intended_length = 0;
    std::set<std::int64_t> saved;  // pages whose first bytes are in the side file
    Word handle = -1;              // the handle it is written through; -1 once closed
    int error = 0;                 // the system error that keeps it from taking writes (its stamp failed)
    bool created = false;          // an extension file the command made: put back, it is removed
    std::string leader;            // the chain's first file, whose side file decides for this one; empty: none
};

// The journal's state (kept in the data store's state).
struct UndoState {
    bool active = false;                      // a command runs: writes to journaled handles are journaled
    bool failed = false;                      // a journaled write, or its side file, failed in this command
    bool refused = false;                     // the command refused its input: its writes go back
    bool discarding = false;                  // writes to journaled handles are dropped
    // The records that name the command's journal lines (note_for_put_back),
    // for a side file made after them; empty when none.
    std::vector<char> note;
    std::int64_t note_records = 0;
    FileChangesFailure failure;               // what failed first in this command
    std::map<Word, std::string> journaled;    // handle -> the name it was opened under
    std::map<std::string, UndoFile> files;    // name -> its journal in this command
    std::map<Word, Word> flushed_generation;  // data file -> its write count at its last commit
    std::map<Word, Word> chain_leader;        // handle of an extension file -> that of its chain's first file
    std::map<std::string, Word> expected;     // an extension file about to be made -> its chain's first file
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> made;  // extension files the command made: device, inode
    FileChangesFailure unsettled;             // a command stood, but a side file of it could not be settled
    // The data files the command made by an open NEW: a rollback takes each
    // away, or puts back the file it replaced from its .bak.
    struct MadeNew {
        std::string name;
        bool existed = false;  // a file of that name was there
        bool backup = false;   // and was kept as .bak
        std::string prior;     // a hard link to the .bak it replaced (empty: none)
    };
    std::vector<MadeNew> made_new;
};

// The side file of the file NAME.
std::string undo_side_name(const std::string& name);

// CIOOPN: before the open of an existing file, a side file left by a run
// that stopped inside a command is played back (the file as it was before
// that command) when it proves to be that file's; false (reported) when the
// file is not to be opened: a side file that is not a plain file, does not
// belong to the file as it is now, or is cut or damaged (both are kept), or
// a play back that failed.
[[nodiscard]] bool undo_recover(const std::string& name);
// CIOOPN, before a file NAME is opened for writing: 0 when its side file can
// be made and removed in its folder (and none is left there), else the
// system error that keeps it from that (reported: the file is then opened
// read-only, or, when it is to be made, not at all, as CREATING says).
[[nodiscard]] int undo_folder_check(const std::string& name, bool creating);
void undo_opened(Word handle, const std::string& name, bool writing);
// The file open on MEMBER goes on from the chain whose first file is open on
// LEADER (mdfile.cpp, at the open of an extension file): journaled with it.
void undo_chain_member(Word member, Word leader);
// An extension file NAME about to be made for the chain whose first file
// is open on LEADER (mdfile.cpp, before the open that makes it; LEADER 0
// after it).
void undo_expect_member(const std::string& name, Word leader);
// CIOOPN, while it makes the file NAME (open on FD under a hidden name,
// before it takes NAME): an extension file the running command makes is
// named, with its device and inode, in its chain's first file's side file,
// so that whatever stops the command takes it away. False when that could
// not be done (noted: the file is not to be made).
[[nodiscard]] bool undo_making(int fd, const std::string& name);
// A file being made under a hidden name until it is whole on the disk
// (mdfile.cpp): not journaled until it takes its own name (undo_opened
// again), since no one has seen it and a failure removes it whole.
void undo_set_aside(Word handle);

// Where a transfer meets the command's stamp in a file's head.
struct StampSpan {
    std::int64_t at = -1;                 // byte offset of the stamp in the file; -1 none
    std::array<unsigned char, 4> bytes{};  // what goes to the disk there (writes) or to the caller (reads)
    std::int64_t intended_length = -1;     // reads: the file's length as the caller knows it
};

// CIORW, before a write of BYTES at byte POS through HANDLE: 0 when the
// write may go on, else the system error that kept the pages from their side
// file (the write is not to be made). DISCARD set: the write is to be
// dropped (a command being rolled back closes its files). DATA are the bytes
// to be written: where they cover the stamp, STAMP says what goes to the
// disk instead (the caller's bytes are kept as what the file is meant to hold).
[[nodiscard]] int undo_before_write(Word handle, std::int64_t pos, std::span<const std::byte> data, bool& discard,
                                    StampSpan& stamp);
// CIORW, before a read of BYTES at byte POS through HANDLE: where the read
// covers the stamp, what the caller is to see there instead.
[[nodiscard]] StampSpan undo_before_read(Word handle, std::int64_t pos, std::int64_t bytes);
// A journaled write (SYNC: a sync of the file to the disk) that failed with
// the system error ERR: the command cannot complete.
void undo_write_failed(Word handle, int err, bool sync);
// CIOCLS, before the close: a journaled file that was written reaches the disk.
void undo_closing(Word handle);
// Closes the side files and forgets every journal (reset_datastore).
void undo_reset();

// What a command's end (commit.cpp) asks of the journal, once every file
// the command wrote is written back:
// every file still open that the command wrote put on the disk (false when
// a sync failed);
[[nodiscard]] bool undo_sync_written();
// every side file settled and the journals forgotten: Failed when a side
// file could not be marked settled (nothing of the command stands: it is to
// be rolled back), Unsettled when the command stands but a side file of it
// is left (what failed in UndoState::unsettled; the next command that writes
// the file, or its next open, finishes it);
enum class SettleOutcome { Settled, Unsettled, Failed };
[[nodiscard]] SettleOutcome undo_settle_all();
// the pages of every closed file put back from its side file and the side
// files removed (a file still open keeps what it holds): the number of files
// put back, -1 when one could not be (its side file stays and its next open
// tries again). The journals are forgotten.
[[nodiscard]] int undo_roll_back();

}  // namespace brx
