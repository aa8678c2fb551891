// Checks made before the working file is replaced, and the replacement.
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/message.h"
#include "base/text.h"
#include "datastore/datastore.h"
#include "platform/recio.h"
#include "resultdata/resfile.h"
#include "services/services.h"

namespace brx {
namespace {

// A data file starts with its head: the packed 8-character name, whose first
// word is 8 x 256 + 3, in either byte order. An empty file answers EMPTY.
[[nodiscard]] bool has_data_store_head(const std::string& file, FixedText& answer) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 4> b{};
    if (!in.read(reinterpret_cast<char*>(b.data()), 4)) {
        answer = in.gcount() == 0 ? "EMPTY" : "NOT KIN";
        return false;
    }
    const std::uint32_t little = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
    const std::uint32_t big = b[3] | (b[2] << 8) | (b[1] << 16) | (std::uint32_t{b[0]} << 24);
    constexpr std::uint32_t kHeadWord = 8 * 256 + 3;
    if (little == kHeadWord || big == kHeadWord) return true;
    answer = "NOT KIN";
    return false;
}

// A working file that is not there, whose backup is: where its data went
// when an OPEN ... NEW was stopped between keeping the old file as .bak and
// giving the new one its name. Said, with what to do.
void tell_backup_of_missing(const std::string& file) {
    const std::string bak = file + ".bak";
    FixedText answer(11);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(bak, ec) || !has_data_store_head(bak, answer)) return;
    MSGPUT("THE FILE IS NOT FOUND, BUT ITS BACKUP IS THERE:");
    MSGATX(1, bak);
    MSGPUT("(AN 'OPEN ... NEW' STOPPED BEFORE ITS NEW FILE TOOK THE NAME LEAVES THE DATA");
    MSGPUT("THERE.) TO OPEN THOSE DATA, RENAME THE BACKUP TO THE FILE'S NAME:");
    MSGATX(1, file);
    MSGUSE(2);
}

// What the head of the data file at PATH says of the chain it is part of:
// the extension file it goes on in (its record "EXTEND", the name from data
// word 5 on, as packed text) with the chain mark that record carries, and
// the file's own mark when it is an extension file (its record "CHAINID":
// identity, count, the name of the working file from data word 5 on and,
// after it, where the working file and the extension file were: see
// ChainMark). "CHAINID" stands after "EXTEND" (before it in files of
// earlier versions). Read from the disk without opening the file: the head
// lies in the file's first sector, a chain of records of 4-byte words (the
// packed name, whose first word is 8 x 256 + 3, its length L, L - 1 data
// words). No extension when it names none, or its head is not one this
// check reads (the other byte order, a record moved on by IEXT): its open
// then says the rest.
struct HeadLinks {
    std::string extension;
    std::int32_t link_identity = 0, link_count = 0;
    std::int32_t identity = 0, count = 0;
    std::string working;
    bool placed = false;  // the record holds the places
    FileIdentity work, own;
};

HeadLinks head_links(const std::string& path) {
    constexpr std::int32_t kHeadWord = 8 * 256 + 3;
    constexpr std::int32_t kLongestRecord = 64;
    constexpr int kMostRecords = 1000;
    HeadLinks links;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::int32_t> words(2 * 4096);
    in.read(reinterpret_cast<char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
    const auto n = static_cast<std::size_t>(in.gcount()) / 4;
    // Data word K of the record at AT, and its text from data word 5 on.
    const auto data = [&](std::size_t at, std::size_t k) { return words[at + 3 + k]; };
    const auto text = [&](std::size_t at, std::int32_t l) {
        if (l <= 5) return std::string();
        return std::string(trim_right(
            unpack_text(std::span<const std::int32_t>(words.data() + at + 8, static_cast<std::size_t>(l - 5)))));
    };
    const auto wide = [&](std::size_t at, std::size_t k) {
        return static_cast<std::uint64_t>(join_word(data(at, k), data(at, k + 1)));
    };
    std::size_t at = 0;
    bool linked = false;
    for (int count = 0; count < kMostRecords && at + 4 <= n && words[at] == kHeadWord; ++count) {
        std::string name(8, ' ');
        std::memcpy(name.data(), &words[at + 1], 8);
        const std::string_view kind = trim_right(name);
        const std::int32_t l = words[at + 3];
        if (l < 1 || l > kLongestRecord || at + 3 + static_cast<std::size_t>(l) > n) return links;
        const bool first = kind == "KULMEX" || kind == "SCRATCH" || kind == "UNKNOWN" || kind == "EMPTY";
        if (count == 0 && !first) return links;
        if (count > 0 && kind == "EXTEND" && !linked) {
            if (l > 5) {
                links.extension = text(at, l);
                links.link_identity = data(at, 2);
                links.link_count = data(at, 3);
            }
            linked = true;  // only the file's own mark may follow
        } else if (count > 0 && kind == kChainMarkRecord && l > 5) {
            links.identity = data(at, 1);
            links.count = data(at, 2);
            links.working = text(at, l);
            const auto name_words = static_cast<std::size_t>(data(at, 5) % 256);
            if (data(at, 3) == kChainPlaces && name_words >= 2 && 4 + name_words + 10 <= static_cast<std::size_t>(l - 1)) {
                const std::size_t p = 5 + name_words;
                links.placed = true;
                links.work = {wide(at, p), wide(at, p + 2), wide(at, p + 4)};
                links.own = {wide(at, p + 6), wide(at, p + 8), 0};
            }
            if (linked) return links;
        } else if (linked || (count > 0 && kind != "FILENAME" && kind != "ALLOCATE" && kind != "RESULTS")) {
            return links;
        }
        at += 3 + static_cast<std::size_t>(l);
    }
    return links;
}

// Whether the extension file EXT (its head EXT_HEAD) is the one the file
// before it in the chain of working file FILE (its head FROM) goes on in, at
// the same moment: the mark both carry agrees, and, where the extension
// file says where it and its working file were, it is not one left where it
// was while this working file is another one elsewhere (a copy of a working
// file whose extension was not copied with it). WRITING: the file is to be
// opened for writing (such an extension is read, never written). A chain
// made before the mark agrees always. False: reported, with what to do.
[[nodiscard]] bool bond_holds(const std::string& file, const HeadLinks& from, const std::string& ext,
                              const HeadLinks& ext_head, bool writing) {
    if (from.link_identity == 0) return true;
    const std::string own = std::filesystem::path(file).filename().string();
    if (ext_head.placed && ext_head.identity != from.link_identity) {
        MSGPUT("THE EXTENSION FILE IS OF ANOTHER CHAIN THAN THE WORKING FILE (ANOTHER");
        MSGPUT("WORKING FILE'S, PUT IN ITS PLACE):");
        MSGATX(1, ext);
        MSGPUT("THE FILE IS NOT OPENED, AND NEITHER FILE IS CHANGED:");
        MSGATX(1, file);
        MSGPUT("PUT BACK THE FILE'S OWN EXTENSION FILE (FROM THE BACKUP OF THE FILE AND ALL");
        MSGPUT("ITS EXTENSION FILES), THEN OPEN THE FILE AGAIN.");
        MSGUSE(2);
        return false;
    }
    if (ext_head.identity != from.link_identity || (!ext_head.placed && ext_head.working != own)) {
        MSGPUT("THE EXTENSION FILE WAS MADE FOR ANOTHER WORKING FILE:");
        MSGATX(1, ext);
        MSGPUT("THIS FILE IS A COPY OR WAS RENAMED; IT IS NOT OPENED, NOR ITS EXTENSION:");
        MSGATX(1, file);
        MSGPUT("OPEN THE WORKING FILE UNDER ITS OWN NAME" +
               (ext_head.working.empty() ? std::string() : " (" + ext_head.working + ")") +
               ". A COPY IS MADE IN");
        MSGPUT("ANOTHER FOLDER, WITH ALL ITS EXTENSION FILES UNDER THEIR NAMES.");
        MSGUSE(2);
        return false;
    }
    if (ext_head.placed && writing) {
        const FileIdentity work = file_identity(file);
        if (ext_head.own.same_file(file_identity(ext)) && !ext_head.work.same_file(work) &&
            ext_head.work.path != work.path) {
            MSGPUT("THE EXTENSION FILE BELONGS TO ANOTHER WORKING FILE" +
                   (ext_head.working.empty() ? std::string() : " (" + ext_head.working + ")") + ":");
            MSGATX(1, ext);
            MSGPUT("THIS FILE IS A COPY OF THAT ONE, MADE WITHOUT ITS EXTENSION FILE (WHOSE");
            MSGPUT("PREFIX IS NOT THE FILE'S FOLDER); IT IS NOT OPENED FOR WRITING, AND");
            MSGPUT("NEITHER FILE IS CHANGED:");
            MSGATX(1, file);
            MSGPUT("OPEN IT READ-ONLY, OR OPEN THE WORKING FILE THE EXTENSION FILE BELONGS TO.");
            MSGUSE(2);
            return false;
        }
    }
    if (ext_head.count != from.link_count) {
        MSGPUT("THE WORKING FILE AND ITS EXTENSION FILE ARE OF DIFFERENT MOMENTS:");
        MSGATX(1, ext);
        MSGPUT("(ONE WAS PUT BACK FROM A BACKUP, OR CHANGED WITHOUT THE OTHER); THE FILE");
        MSGPUT("IS NOT OPENED, AND NEITHER IS CHANGED:");
        MSGATX(1, file);
        MSGPUT("PUT BACK THE BACKUPS OF THE FILE AND OF ALL ITS EXTENSION FILES TOGETHER.");
        MSGUSE(2);
        return false;
    }
    return true;
}

// What one walk along a working file's chain found.
enum class ChainWalk {
    Holds,     // every extension file as the open needs it
    Refused,   // one is not (reported, with what to do)
    Unwritten  // one has no head yet, and the walk was not to report it
};

// One walk along the extension files of the working file FILE, each as its
// open will need it: there, a plain file, not left in the middle of a
// command without its side file, not cut, and bound to the file before it
// in the chain at the same moment. An extension file with no data-store
// head is refused, unless UNWRITTEN_ALLOWED: then the walk stops there.
[[nodiscard]] ChainWalk walk_chain(const std::string& file, bool writing, bool unwritten_allowed,
                                   FixedText& answer) {
    constexpr int kLongestChain = 25;
    HeadLinks from = head_links(file);
    std::string from_file = file;
    std::set<std::string> seen = {file};
    for (int i = 0; i < kLongestChain && !from.extension.empty() && seen.insert(from.extension).second; ++i) {
        const std::string ext = from.extension;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(ext, ec)) {
            MSGPUT("THE WORKING FILE GOES ON IN AN EXTENSION FILE THAT IS NOT FOUND:");
            MSGATX(1, ext);
            MSGPUT("IT HOLDS THE DATA PAST THE FILE'S MAXIMUM SIZE; THE FILE IS NOT OPENED:");
            MSGATX(1, file);
            MSGPUT("PUT THE EXTENSION FILE BACK UNDER THAT NAME (A COPY OF A WORKING FILE");
            MSGPUT("NEEDS ITS EXTENSION FILES), THEN OPEN THE FILE AGAIN.");
            MSGUSE(2);
            answer = "NOT FOUND";
            return ChainWalk::Refused;
        }
        if (FixedText kind(11); !has_data_store_head(ext, kind)) {
            if (unwritten_allowed) return ChainWalk::Unwritten;
            MSGPUT("THE EXTENSION FILE IS NO FILE OF THE DATA STORE (" + std::string(kind.trimmed()) +
                   "): ANOTHER FILE WAS PUT");
            MSGPUT("IN ITS PLACE:");
            MSGATX(1, ext);
            MSGPUT("IT HOLDS THE DATA PAST THE FILE'S MAXIMUM SIZE; THE FILE IS NOT OPENED, AND");
            MSGPUT("NEITHER FILE IS CHANGED:");
            MSGATX(1, file);
            MSGPUT("PUT BACK THE FILE'S OWN EXTENSION FILE (FROM THE BACKUP OF THE FILE AND ALL");
            MSGPUT("ITS EXTENSION FILES), THEN OPEN THE FILE AGAIN.");
            MSGUSE(2);
            answer = "ERROR";
            return ChainWalk::Refused;
        }
        if (md_file_orphaned(ext, true)) {  // reported
            MSGPUT("IT IS AN EXTENSION FILE OF THE WORKING FILE, WHICH IS NOT OPENED:");
            MSGATX(1, file);
            MSGUSE(2);
            answer = "ERROR";
            return ChainWalk::Refused;
        }
        if (md_file_cut(ext)) {
            MSGPUT("THE EXTENSION FILE IS SHORTER THAN ITS HEAD SAYS (CUT OR DAMAGED):");
            MSGATX(1, ext);
            MSGPUT("IT HOLDS THE DATA PAST THE MAXIMUM SIZE OF THE FILE, WHICH IS NOT OPENED:");
            MSGATX(1, file);
            MSGUSE(2);
            answer = "ERROR";
            return ChainWalk::Refused;
        }
        // The marks as the open will find them: a run that stopped leaves
        // both files with side files, played back first.
        if (from.link_identity != 0) {
            if (!md_file_recovered(from_file) || !md_file_recovered(ext)) {  // reported
                answer = "ERROR";
                return ChainWalk::Refused;
            }
            from = head_links(from_file);
        }
        HeadLinks next = head_links(ext);
        if (!bond_holds(file, from, ext, next, writing)) {
            answer = "ERROR";
            return ChainWalk::Refused;
        }
        from = std::move(next);
        from_file = ext;
    }
    return ChainWalk::Holds;
}

// The extension files of the working file FILE as its open will need them
// (walk_chain). False when one is not (reported, with what to do): the file
// is not opened, and the file in use stays open.
[[nodiscard]] bool extensions_can_open(const std::string& file, bool writing, FixedText& answer) {
    const ChainWalk walk = walk_chain(file, writing, true, answer);
    if (walk != ChainWalk::Unwritten) return walk == ChainWalk::Holds;
    // A run killed in SET EXTENSION-WORKING-FILE leaves the file before
    // naming an extension file not yet written, and the side file of the
    // working file, which decides for the whole chain, takes both back:
    // played back first (as the open would), the chain is walked again.
    if (!md_file_recovered(file)) {  // reported
        answer = "ERROR";
        return false;
    }
    return walk_chain(file, writing, false, answer) == ChainWalk::Holds;
}

}  // namespace

bool is_working_file(const std::string& file) {
    const std::string current = md_file_name(1);
    struct stat a {}, b {};
    return !current.empty() && ::stat(file.c_str(), &a) == 0 && ::stat(current.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool refused_as_working_file(const std::string& file, std::string_view why) {
    if (!is_working_file(file)) return false;
    MSGPUT("THE FILE IS THE WORKING FILE OPEN IN THIS SESSION:");
    MSGATX(1, file);
    MSGPUT(why);
    MSGUSE(2);
    mark_run_failed();
    return true;
}

namespace {

// Whether another session holds FILE (for WRITING: any lock counts, else
// only a writer's): said, with ANSWER "IN USE". This session's own working
// file is not held so: it is closed before it opens again.
[[nodiscard]] bool held_by_another_session(const std::string& file, bool writing, FixedText& answer) {
    if (is_working_file(file) || !recio::in_use(file, writing)) return false;
    MSGPUT("THE FILE IS IN USE BY ANOTHER SESSION:");
    MSGATX(1, file);
    MSGUSE(2);
    answer = "IN USE";
    return true;
}

}  // namespace

bool working_file_can_open(std::string_view prefix, std::string_view name, std::string_view ext,
                           std::string_view status, FixedText& answer) {
    const bool existing = status == "OLD" || status == "READ";
    const std::string file = existing ? existing_file_name(prefix, name, ext) : file_name_of(prefix, name, ext);
    std::error_code ec;
    if (existing) {
        if (std::filesystem::is_directory(file, ec)) {
            answer = "IS A FOLDER";
            return false;
        }
        if (!std::filesystem::is_regular_file(file, ec)) {
            tell_backup_of_missing(file);
            answer = "NOT FOUND";
            return false;
        }
        // A file another session holds (writes, or is still making) is its
        // own: its head may not be written yet, and it is no empty file.
        if (held_by_another_session(file, status == "OLD", answer)) return false;
        if (::access(file.c_str(), status == "OLD" ? (R_OK | W_OK) : R_OK) != 0) {
            // The cause, as the system gives it (a file that may not be
            // written, a read-only file system).
            MSGPUT(recio::io_status_text(recio::status_from_errno(errno, recio::kAccessNotAllowed)));
            MSGPUT("FILE NAME =");
            MSGATX(1, file);
            MSGUSE(1);
            answer = "ERROR";
            return false;
        }
        if (!has_data_store_head(file, answer)) return false;
        // An extension file (its head carries a chain mark of its own) is a
        // part of its working file: opened only through that one's chain,
        // never on its own, and never written so.
        if (const HeadLinks own = head_links(file); own.identity != 0) {
            MSGPUT("THE FILE IS AN EXTENSION FILE, OPENED ONLY THROUGH ITS WORKING FILE:");
            MSGATX(1, own.working);
            MSGPUT("IT IS NOT OPENED, AND NOT CHANGED:");
            MSGATX(1, file);
            MSGUSE(2);
            answer = "EXTENSION";
            return false;
        }
        if (md_file_orphaned(file, true)) {  // reported
            answer = "ERROR";
            return false;
        }
        if (md_file_cut(file)) {
            // Refused here, while the file in use is still open.
            MSGPUT("THE FILE IS SHORTER THAN ITS HEAD SAYS (CUT OR DAMAGED):");
            MSGATX(1, file);
            MSGUSE(2);
            answer = "ERROR";
            return false;
        }
        return extensions_can_open(file, status == "OLD", answer);
    }
    if (status == "NEW") {
        // The new file would take the name of one another session holds:
        // refused before the file in use is closed, as for an existing one.
        if (std::filesystem::exists(file, ec) && held_by_another_session(file, true, answer)) return false;
        std::filesystem::path dir = std::filesystem::path(file).parent_path();
        if (dir.empty()) dir = ".";
        const bool folder = std::filesystem::is_directory(dir, ec);
        if (!folder || ::access(dir.c_str(), W_OK | X_OK) != 0) {
            // The folder and why, as the system says it.
            const int err = folder ? errno : ENOENT;
            MSGPUT("THE NEW FILE CANNOT BE MADE IN ITS FOLDER (" + StrUpperCopy(std::strerror(err)).value_or("") + "):");
            MSGATX(1, std::filesystem::absolute(dir, ec).lexically_normal().string());
            MSGPUT("FILE NAME =");
            MSGATX(1, file);
            MSGUSE(2);
            answer = "ERROR";
            return false;
        }
    }
    return true;
}

void replace_working_file(std::string_view prefix, std::string_view name, std::string_view ext,
                          std::string_view status, FixedText& answer) {
    // Both report their failures themselves; OPEN73 answers for the new file.
    (void)CLOS73(1);
    static constexpr int kChain[] = {1, 4, 5, 6};
    (void)EXTC73(kChain);
    FILIDN("PUT-MD-FILE-01", "RESULT-FILE+KIN", prefix, name);
    answer = status;
    // An existing working file is found as the user typed its name.
    if (status == "OLD" || status == "READ") {
        OPEN73(1, "", existing_file_name(prefix, name, ext), "", answer);
        return;
    }
    OPEN73(1, prefix, name, ext, answer);
}

namespace {

// TEXT as one word of a command line: as it stands when it holds only
// letters, digits and "_+-." (no "..", which aborts a command), else
// quoted, inner quotes doubled; a blank text is "' '".
std::string command_word(std::string_view text) {
    const bool plain =
        !text.empty() && text.find("..") == std::string_view::npos && std::all_of(text.begin(), text.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '+' || c == '-' || c == '.';
        });
    if (plain) return std::string(text);
    std::string quoted = "'";
    for (char c : text.empty() ? std::string_view(" ") : text) {
        quoted += c;
        if (c == '\'') quoted += c;
    }
    return quoted + "'";
}

}  // namespace

std::string open_new_working_file_line() {
    std::string name = "work";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(name + ".KIN", ec) || std::filesystem::is_symlink(name + ".KIN", ec); ++n)
        name = "work" + std::to_string(n);
    return "OPEN KIN-DIRECT-ACCESS ' ' " + name + " NEW";
}

std::string open_working_file_for_writing_line() {
    const std::string file = md_file_name(1);
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    std::string name = file.substr(folder.size());
    // The extension is added again by the open; a name that ends otherwise
    // is found as typed.
    if (name.size() > 4 && name.ends_with(".KIN")) name.resize(name.size() - 4);
    return "OPEN KIN-DIRECT-ACCESS " + command_word(folder) + " " + command_word(name) + " OLD WRITE-PERMITTED";
}

void put_command_line(std::string_view line) {
    MSGPUT(" ");
    MSGATX(6, line);
}

}  // namespace brx
