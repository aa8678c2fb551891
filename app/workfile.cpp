/*
 * Probes the file system for whether a name suits a status, and separately swaps file 1; the probe
 * opens and closes nothing, so it can run while the old file is in use.
 */
#include "app/workfile.h"

#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/files.h"
#include "resultdata/resfile.h"

namespace brx::app {

bool working_file_can_open(std::string_view prefix, std::string_view name, std::string_view ext,
                           std::string_view status, FixedText& answer) {
    const std::string file = file_name_of(prefix, name, ext);
    std::error_code ec;
    if (status == "OLD" || status == "READ") {
        if (!std::filesystem::is_regular_file(file, ec)) {
            answer = "NOT FOUND";
            return false;
        }
        // A file the process may read but not write passes as READ and answers ERROR as OLD.
        if (::access(file.c_str(), status == "OLD" ? (R_OK | W_OK) : R_OK) != 0) {
            answer = "ERROR";
            return false;
        }
        return true;
    }
    if (status == "NEW") {
        std::filesystem::path dir = std::filesystem::path(file).parent_path();
        // A name without a folder part has an empty parent path, so the current folder is tested.
        if (dir.empty()) dir = ".";
        if (!std::filesystem::is_directory(dir, ec) || ::access(dir.c_str(), W_OK | X_OK) != 0) {
            answer = "ERROR";
            return false;
        }
    }
    // Other status words, SCRATCH among them, arrive here untested; success leaves answer
    // unchanged.
    return true;
}

void replace_working_file(std::string_view prefix, std::string_view name, std::string_view ext,
                          std::string_view status, FixedText& answer) {
    CLOS73(1);
    static constexpr int kChain[] = {1, 4, 5, 6};
    EXTC73(kChain);
    FILIDN("PUT-MD-FILE-01", "RESULT-FILE+KIN", prefix, name);
    // answer carries the status into OPEN73 and brings its reply back.
    answer = status;
    OPEN73(1, prefix, name, ext, answer);
}

}  // namespace brx::app
