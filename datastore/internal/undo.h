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
};

// The journal's state (kept in the data store's state).
struct UndoState {
    bool active = false;                      // a command runs: writes to journaled handles are journaled
    bool failed = false;                      // a journaled write, or its side file, failed in this command
    bool refused = false;                     // the command refused its input: its writes go back
    bool discarding = false;                  // writes to journaled handles are dropped
    FileChangesFailure failure;               // what failed first in this command
    std::map<Word, std::string> journaled;    // handle -> the name it was opened under
    std::map<std::string, UndoFile> files;    // name -> its journal in this command
    std::map<Word, Word> flushed_generation;  // data file -> its write count at its last commit
    // The data files the command made (opened NEW): a rollback takes each
    // away, or puts back the file it replaced from its .bak.
    struct Made {
        std::string name;
        bool existed = false;  // a file of that name was there
        bool backup = false;   // and was kept as .bak
        std::string prior;     // a hard link to the .bak it replaced (empty: none)
    };
    std::vector<Made> made;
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
// every side file settled and the journals forgotten (false when one could
// not be marked settled: it stays a side file to play back);
[[nodiscard]] bool undo_settle_all();
// the pages of every closed file put back from its side file and the side
// files removed (a file still open keeps what it holds): the number of files
// put back, -1 when one could not be (its side file stays and its next open
// tries again). The journals are forgotten.
[[nodiscard]] int undo_roll_back();

}  // namespace brx
