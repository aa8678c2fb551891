// Formatted interface files for the converter's tests: a small one written
// from records (a working file made here, read with READ KIF-FORMATTED), and
// the records of one the program wrote, read back to be checked one by one.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/recio.h"
#include "resultdata/toolkit.h"
#include "tests/support/test_support.h"

namespace brx::test {

struct KifRec {
    std::string name;
    std::vector<float> v;
};

// A formatted interface file of RECS followed by the two IEND lines.
inline void write_kif(const std::string& path, const std::vector<KifRec>& recs) {
    recio::OpenSpec s;
    s.file = path;
    s.status = recio::OpenStatus::Replace;
    ASSERT_EQ(recio::open(61, s), 0);
    int nrec = 0, iostat = 0;
    for (const KifRec& r : recs) {
        PUTIFR(61, 1, r.name, r.v, static_cast<int>(r.v.size()), {}, nrec, iostat);
        ASSERT_EQ(iostat, 0) << r.name;
    }
    EXPECT_EQ(recio::close(61), 0);
    const std::string zeros = "            0.00            0.00            0.00\n";
    write_file(path, read_file(path) + "IEND                1.00" + zeros + "IEND                2.00" + zeros);
}

// One record of a formatted interface file as written: its name and its
// numbers (a text record keeps the numbers of its head line).
struct ReadRec {
    std::string name;
    std::vector<double> v;
};

inline std::vector<ReadRec> read_kif(const std::string& path) {
    std::vector<ReadRec> out;
    bool text = false;
    for (const std::string& line : read_lines(path)) {
        if (line.empty()) continue;
        if (line[0] != ' ') {
            ReadRec r;
            std::istringstream in(line.substr(0, 8));
            in >> r.name;
            text = r.name.rfind("TD", 0) == 0 || r.name == "TEXT" || r.name == "DATE";
            std::istringstream nums(line.size() > 8 ? line.substr(8) : std::string());
            double x = 0;
            while (nums >> x) r.v.push_back(x);
            out.push_back(std::move(r));
            continue;
        }
        if (out.empty() || (text && out.back().v.size() >= 4)) continue;
        std::istringstream nums(line);
        double x = 0;
        while (nums >> x) out.back().v.push_back(x);
    }
    return out;
}

}  // namespace brx::test
