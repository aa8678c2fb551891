// Names and files around outputs, inside the record I/O layer: the hidden
// names of temporaries, the .bak kept of a replaced output, the claim of a
// session's own file and the sets of outputs put in place together.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/recio.h"

namespace brx::recio {

// The folder part of PATH with its "/" ("" for a name in the current folder)
// and the name part.
std::pair<std::string, std::string> split_path(const std::string& path);
// A fresh hidden name beside PATH: ".<name>.brx-<random>".
std::string hidden_name(const std::string& path);
// The output at PATH kept as PATH.bak, PATH itself untouched. 0 or a status.
[[nodiscard]] int keep_as_backup(const std::string& path);
// TEMP put in place of PATH (PATH kept as .bak first when BACKUP). 0 or a status.
[[nodiscard]] int put_in_place(const std::string& temp, const std::string& path, bool backup);
// The folder of PATH put on the disk (fsync). 0 or a status.
[[nodiscard]] int sync_folder_of(const std::string& path);

// A placement that can still be taken back: hard links under hidden names
// of the output that stood at TARGET and of its .bak before it (empty: there
// was none), made before TEMP took the name.
struct Placement {
    std::string temp, target;
    bool backup = false;
    bool can_take_back = false;  // the links could be made
    std::string old, bak;
};
// TEMP put in place of PATH (put_in_place), the files it replaces linked
// aside first. 0 or a status; on a failure PATH and its .bak are as they
// were.
[[nodiscard]] int place_aside(const std::string& temp, const std::string& path, bool backup, Placement& p);
// The placement stands: the links aside removed.
void forget_placement(Placement& p);
// The placement undone: the new output under TEMP again, TARGET and its
// .bak as they were before it (where the links could be made).
void take_back(Placement& p);

// A session's own file at PATH claimed (see recio.h): FRESH makes a new
// one (the file there kept as .bak when BACKUP), otherwise the existing one
// is taken. FD receives the descriptor, open for reading and writing and
// locked. 0, or the status: 607 another session holds it, 620 a folder in
// its place or in that of its .bak, 601 it exists (FRESH without BACKUP),
// 29 it is not there (not FRESH), 621 its folder is not there.
[[nodiscard]] int claim_session_file(const std::string& path, bool fresh, bool backup, int& fd);

// An output dropped before it took its name (its temporary removed, PATH
// left as it was): noted among those held back when a stop came since the
// command began (guard_outputs), whatever dropped it.
void note_dropped_output(const std::string& path);

// The members put in place as one set (recio.h, close_together); every lock
// descriptor is closed. 0 or the first failure's status.
[[nodiscard]] int commit_output_set(std::vector<SetMember>& members);
// The members' temporaries removed and their descriptors closed.
void drop_output_set(std::vector<SetMember>& members);
// The sets a killed run left in folder DIR (as split_path gives it)
// finished or dropped; false while one there cannot be settled (its files
// are left as they are, and so are the temporaries of the folder).
[[nodiscard]] bool settle_interrupted_sets(const std::string& dir);

}  // namespace brx::recio
