// What the interface tests compare a session by: the journal a run leaves in
// its folder, without the dated lines and the session's mark (two runs
// differ only there).
#pragma once

#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace brx::test {

// The journal without its dated lines and its session mark.
inline std::string undated(const std::string& journal) {
    std::istringstream in(journal);
    std::string out, line;
    while (std::getline(in, line))
        if (line.find("DATE:") == std::string::npos && !line.starts_with("%% SESSION MARK: ")) out += line + "\n";
    return out;
}

}  // namespace brx::test
