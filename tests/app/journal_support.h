// What the interface tests compare a session by: the journal a run leaves in
// its folder, without the dated lines (two runs differ only there).
#pragma once

#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace brx::test {

// The journal without its dated lines.
inline std::string undated(const std::string& journal) {
    std::istringstream in(journal);
    std::string out, line;
    while (std::getline(in, line))
        if (line.find("DATE:") == std::string::npos) out += line + "\n";
    return out;
}

}  // namespace brx::test
