// The rollback journal of the byte-level file layer: what the layer calls
// around its opens, writes and closes. The face (datastore/datastore.h)
// states what a command sees: begin, commit, roll back.
//
// A handle is journaled when it names a file in a folder and was opened for
// writing. While a command runs, the first write that reaches a page of such
// a file (or makes it grow) first copies what the page held into the file's
// side file `.NAME.brx-undo` beside it, with the file's length and identity,
// and the side file reaches the disk before the write is made.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "datastore/word.h"

namespace brx {

struct UndoFile {
    std::string side;  // the side file
    int side_fd = -1;
    std::int64_t side_end = 0;  // bytes of the side file known written
    std::int64_t length = 0;    // bytes of the file before its first write
    std::uint64_t dev = 0, ino = 0;
    std::set<std::int64_t> saved;  // pages whose first bytes are in the side file
    Word handle = -1;              // the handle it is written through; -1 once closed
};

// The journal's state (kept in the data store's state).
struct UndoState {
    bool active = false;                      // a command runs: writes to journaled handles are journaled
    bool failed = false;                      // a journaled write, or its side file, failed in this command
    bool refused = false;                     // the command refused its input: its writes go back
    bool discarding = false;                  // writes to journaled handles are dropped
    std::map<Word, std::string> journaled;    // handle -> the name it was opened under
    std::map<std::string, UndoFile> files;    // name -> its journal in this command
    std::map<Word, Word> flushed_generation;  // data file -> its write count at its last commit
};

// The side file of the file NAME.
std::string undo_side_name(const std::string& name);

// CIOOPN: before the open of an existing file, a side file left by a run
// that stopped inside a command is played back (the file as it was before
// that command); false (reported) when it could not be, and the file is not
// to be opened. After the open: HANDLE is journaled when WRITING.
[[nodiscard]] bool undo_recover(const std::string& name);
void undo_opened(Word handle, const std::string& name, bool writing);

// CIORW, before a write of BYTES at byte POS through HANDLE: 0 when the
// write may go on, else the system error that kept the pages from their side
// file (the write is not to be made). DISCARD set: the write is to be
// dropped (a command being rolled back closes its files).
[[nodiscard]] int undo_before_write(Word handle, std::int64_t pos, std::int64_t bytes, bool& discard);
// A journaled write that failed: the command cannot complete.
void undo_write_failed(Word handle);
// CIOCLS, before the close: a journaled file that was written reaches the disk.
void undo_closing(Word handle);
// Closes the side files and forgets every journal (reset_datastore).
void undo_reset();

}  // namespace brx
