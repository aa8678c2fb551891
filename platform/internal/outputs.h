// Names and files around outputs, inside the record I/O layer: the hidden
// names of temporaries, the .bak kept of a replaced output, the claim of a
// session's own file and the sets of outputs put in place together.
#pragma once

#include <string>
#include <utility>
#include <vector>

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

// A session's own file at PATH claimed (see recio.h): FRESH makes a new
// one (the file there kept as .bak when BACKUP), otherwise the existing one
// is taken. FD receives the descriptor, open for reading and writing and
// locked. 0, or the status: 607 another session holds it, 620 a folder in
// its place or in that of its .bak, 601 it exists (FRESH without BACKUP),
// 29 it is not there (not FRESH), 621 its folder is not there.
[[nodiscard]] int claim_session_file(const std::string& path, bool fresh, bool backup, int& fd);

// One output of a set: its complete temporary, the output it replaces, and
// the descriptor that keeps the temporary locked until it is in place.
struct SetMember {
    std::string temp;
    std::string target;
    bool backup = false;
    int lock_fd = -1;
};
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
