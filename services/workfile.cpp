// Checks made before the working file is replaced, and the replacement.
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

// True when FILE is the working file this session has open.
bool is_working_file(const std::string& file) {
    const std::string current = md_file_name(1);
    struct stat a {}, b {};
    return !current.empty() && ::stat(file.c_str(), &a) == 0 && ::stat(current.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
        // This session's own working file is closed before it opens again.
        if (!is_working_file(file) && recio::in_use(file, status == "OLD")) {
            MSGPUT("THE FILE IS IN USE BY ANOTHER SESSION:");
            MSGATX(1, file);
            MSGUSE(2);
            answer = "IN USE";
            return false;
        }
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
        return true;
    }
    if (status == "NEW") {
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

}  // namespace brx
