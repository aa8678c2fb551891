// Small SACS and StruCAD models written by the tests, and the records of the
// .FEM and .CMB files read back for comparison.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "convert/sacs/sacs.h"
#include "tests/cmdinput/session.h"
#include "tests/support/test_support.h"

namespace brx::sacs::test {

// A card image: each text put at its column (from 1), trailing blanks cut.
inline std::string card(std::initializer_list<std::pair<int, std::string>> fields) {
    std::string s(90, ' ');
    for (const auto& [col, text] : fields) s.replace(static_cast<std::size_t>(col - 1), text.size(), text);
    const std::size_t last = s.find_last_not_of(' ');
    return s.substr(0, last == std::string::npos ? 0 : last + 1);
}

inline std::string lines(const std::vector<std::string>& cards) {
    std::string s;
    for (const std::string& c : cards) s += c + "\n";
    return s;
}

// Two joints 101 and 102 10 m apart on X, one member of an I-section group,
// a support, and a load case "1" with a joint load of 10 kN on 102: CARDS
// (JOINT, LOAD, LDCOMB, ...) go in before END.
inline std::vector<std::string> small_model(const std::vector<std::string>& cards = {}) {
    std::vector<std::string> m = {
        card({{1, "OPTIONS"}, {14, "MN"}}),
        card({{1, "SECT"}}),
        card({{1, "SECT"}, {6, "W1"}, {16, "WF"}, {50, "  30.0"}, {56, " 2.00"}, {61, "  60.0"}, {67, " 1.20"}}),
        card({{1, "GRUP"}}),
        card({{1, "GRUP"}, {6, "BM1"}, {10, "W1"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}, {71, "  7.85"}}),
        card({{1, "MEMBER"}}),
        card({{1, "MEMBER"}, {8, " 101"}, {12, " 102"}, {17, "BM1"}}),
        card({{1, "JOINT"}}),
        card({{1, "JOINT"}, {7, " 101"}, {55, "111111"}}),
        card({{1, "JOINT"}, {7, " 102"}, {12, "  10.00"}}),
    };
    m.insert(m.end(), cards.begin(), cards.end());
    m.push_back("END");
    return m;
}

// One conversion of MODEL, written into DIR as m.INP (SACS) or m.S3D
// (StruCAD) by RQ's dialect, with RQ's other settings; its status and what
// it said on the screen.
struct Conversion {
    int status = -99;
    std::string screen;
};
inline Conversion convert_model_in(const brx::test::TempDir& dir, const std::vector<std::string>& model,
                                   ConvertRequest rq) {
    brx::test::write_file(dir.file(rq.dialect == Dialect::kSacs ? "m.INP" : "m.S3D"), lines(model));
    brx::test::CommandSession s("");
    rq.model = "m";
    if (rq.program_name.empty()) rq.program_name = "BRENDAX";
    Conversion r;
    r.status = convert_model(rq);
    r.screen = s.screen();
    return r;
}

struct Record {
    std::string name;
    std::vector<double> v;
    std::string text;  // the name line of a text record
};

// The records of a formatted interface file (DATE records skipped).
inline std::vector<Record> records(const std::string& path) {
    std::vector<Record> out;
    bool in_date = false;
    for (const std::string& line : brx::test::read_lines(path)) {
        const std::string head = line.substr(0, 8);
        if (head.find_first_not_of(' ') != std::string::npos) {
            in_date = head.rfind("DATE", 0) == 0;
            if (in_date) continue;
            out.push_back({head.substr(0, head.find_last_not_of(' ') + 1), {}, {}});
        } else if (in_date || out.empty()) {
            continue;
        }
        if (out.back().name.rfind("TD", 0) == 0 && out.back().v.size() >= 4) {
            out.back().text = line.substr(8);
            continue;
        }
        for (std::size_t at = 8; at + 16 <= line.size(); at += 16)
            out.back().v.push_back(std::stod(line.substr(at, 16)));
    }
    return out;
}

inline std::vector<Record> named(const std::vector<Record>& all, const std::string& name) {
    std::vector<Record> r;
    for (const Record& x : all)
        if (x.name == name) r.push_back(x);
    return r;
}

inline void expect_values(const Record& r, const std::vector<double>& want, const std::string& what,
                          double rel = 1.0e-6) {
    ASSERT_EQ(r.v.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k) {
        const double tol = rel * std::max(1.0, std::abs(want[k]));
        EXPECT_NEAR(r.v[k], want[k], tol) << what << " value " << k + 1;
    }
}

}  // namespace brx::sacs::test
