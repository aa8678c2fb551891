// Lines of formatted interface files for the tests, written as WRITE
// KIF-FORMATTED writes them: a test lays out a file whose fields it must
// choose (their width, a double beyond a 4-byte real) line by line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "resultdata/toolkit.h"

namespace brx::test {

// A line of a formatted file: NAME and the numbers V in fields of WIDTH
// characters (16 or 24), as WRITE KIF-FORMATTED puts them.
inline std::string number_line(std::string_view name, const std::vector<double>& v, int width) {
    std::string line(8 + v.size() * static_cast<std::size_t>(width), ' ');
    std::copy(name.begin(), name.end(), line.begin());
    for (std::size_t i = 0; i < v.size(); ++i)
        seqif::put_number(line.data() + 8 + i * static_cast<std::size_t>(width), v[i], width);
    return line + "\n";
}

}  // namespace brx::test
