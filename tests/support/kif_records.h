// Formatted interface files for the tests: small ones written from records
// (a working file is made from them with READ KIF-FORMATTED), and the records
// of a file the program wrote read back, so a test can check them one by one.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/recio.h"
#include "resultdata/toolkit.h"
#include "tests/support/kif_lines.h"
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

// The definition of node displacements of seven values (RDNODRES 1, its
// record filled up to 12 words, as an unformatted file gives it back), and
// the displacements of result case C at node N under it: D first, then
// MORE and zeros.
inline KifRec displacement_definition() { return {"RDNODRES", {12, 1, 7, 1, 2, 3, 4, 5, 6, 7, 0, 0}}; }
inline KifRec displacements(float c, float n, float d, float more = 0.0f) {
    return {"RVNODDIS", {12, c, n, 1, 0, d, more, 0, 0, 0, 0, 0}};
}

// A model of N nodes in a chain of N - 1 beams: large enough, for N in the
// tens of thousands, that a READ of it runs long.
inline std::vector<KifRec> chain_model(int n) {
    std::vector<KifRec> m = {{"IDENT", {1, 1, 0, 0}}};
    for (int k = 1; k <= n; ++k) m.push_back({"GNODE", {float(k), float(k), 6, 0}});
    for (int k = 1; k <= n; ++k) m.push_back({"GCOORD", {float(k), 0.5f * float(k), -0.25f * float(k), 0}});
    for (int k = 1; k < n; ++k) m.push_back({"GELMNT1", {float(k), float(k), 15, 0, float(k), float(k + 1), 0, 0}});
    return m;
}

// A plate of one four-node shell, stress definition 1 of the six tensor
// components and point alternative 1 of two stress points; one result case
// of stresses.
inline std::vector<KifRec> stress_plate() {
    std::vector<KifRec> m = {{"IDENT", {1, 1, 0, 0}}};
    for (int n = 1; n <= 4; ++n) m.push_back({"GNODE", {float(n), float(n), 6, 0}});
    m.push_back({"GCOORD", {1, 1, 0, 0}});
    m.push_back({"GCOORD", {2, 0, 1, 0}});
    m.push_back({"GCOORD", {3, -1, 0, 0}});
    m.push_back({"GCOORD", {4, 0, -1, 0}});
    m.push_back({"GELMNT1", {1, 1, 24, 0, 1, 2, 3, 4}});
    m.push_back({"RDRESREF", {7, 1, 1, 1, 1, 0, 0}});
    m.push_back({"RDSTRESS", {9, 1, 6, 1, 2, 3, 4, 5, 6}});
    m.push_back({"RDPOINTS", {-4, 2, 1, 1}});
    m.push_back({"RDPOINTS", {17, 1, 1, 0, 24, 2, 20101, 0, 0, 1, 1, 0, 0, 2, 0, 1, 0}});
    m.push_back({"RVSTRESS", {-4, 2, 1, 1}});
    m.push_back({"RVSTRESS", {17, 1, 1, 1, 1, 10, 20, 30, 5, 0, 0, 10, 20, 30, 5, 0, 0}});
    return m;
}

// One record of a formatted interface file as written: its name, its
// numbers, and the text lines that follow a text record's head line.
struct ReadRec {
    std::string name;
    std::vector<double> v;
    std::vector<std::string> text;
};

inline bool is_text_record(const std::string& name) {
    return name.rfind("TD", 0) == 0 || name == "TEXT" || name == "DATE";
}

inline std::vector<ReadRec> read_kif(const std::string& path) {
    std::vector<ReadRec> out;
    for (const std::string& line : read_lines(path)) {
        if (line.empty()) continue;
        if (line[0] != ' ') {
            ReadRec r;
            std::istringstream in(line.substr(0, 8));
            in >> r.name;
            std::istringstream nums(line.size() > 8 ? line.substr(8) : std::string());
            double x = 0;
            while (nums >> x) r.v.push_back(x);
            out.push_back(std::move(r));
            continue;
        }
        if (out.empty()) continue;
        ReadRec& r = out.back();
        if (is_text_record(r.name) && r.v.size() >= 4) {
            std::string t = line;
            while (!t.empty() && t.back() == ' ') t.pop_back();
            r.text.push_back(t);
            continue;
        }
        std::istringstream nums(line);
        double x = 0;
        while (nums >> x) r.v.push_back(x);
    }
    return out;
}

// The records named NAME, in file order.
inline std::vector<ReadRec> records_named(const std::vector<ReadRec>& recs, const std::string& name) {
    std::vector<ReadRec> out;
    for (const ReadRec& r : recs)
        if (r.name == name) out.push_back(r);
    return out;
}

// The values of R as written.
inline std::vector<double> values_of(const ReadRec& r) { return r.v; }

// Whether A and B hold the same numbers (to the digits a formatted file keeps).
inline ::testing::AssertionResult same_values(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "lengths " << a.size() << " and " << b.size();
    for (std::size_t j = 0; j < a.size(); ++j)
        if (std::fabs(a[j] - b[j]) > 1e-6 * std::max(1.0, std::fabs(b[j])))
            return ::testing::AssertionFailure() << "word " << j + 1 << ": " << a[j] << " against " << b[j];
    return ::testing::AssertionSuccess();
}

inline RunResult batch_run(const TempDir& dir, const std::string& commands, const std::string& name = "cmds") {
    write_file(dir.file(name + ".JNL"), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=" + name}, dir.path());
}

inline bool contains(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
}

using Records = std::map<std::string, std::vector<std::vector<double>>>;

// The records of a written file by data type, in file order, DATE left out
// (it holds the run's time); and two such lists compared type by type,
// record by record.
inline Records by_type(const std::vector<ReadRec>& recs) {
    Records out;
    for (const ReadRec& r : recs)
        if (r.name != "DATE") out[r.name].push_back(values_of(r));
    return out;
}

inline ::testing::AssertionResult same_records(const Records& got, const Records& want) {
    for (const auto& [name, list] : want) {
        const auto it = got.find(name);
        if (it == got.end()) return ::testing::AssertionFailure() << name << " missing";
        if (it->second.size() != list.size())
            return ::testing::AssertionFailure()
                   << name << ": " << it->second.size() << " records, " << list.size() << " expected";
        for (std::size_t j = 0; j < list.size(); ++j)
            if (auto r = same_values(it->second[j], list[j]); !r) return r << " in " << name << " record " << j + 1;
    }
    for (const auto& [name, list] : got)
        if (!want.count(name)) return ::testing::AssertionFailure() << "unexpected " << name;
    return ::testing::AssertionSuccess();
}

// The records of a formatted interface file as text, DATE records left out
// (they carry the time of the run that wrote them).
inline std::string records_of(const std::string& kif) {
    std::string s;
    for (const ReadRec& r : read_kif(kif)) {
        if (r.name == "DATE") continue;
        s += r.name;
        for (const double v : r.v) s += " " + std::to_string(v);
        for (const std::string& t : r.text) s += "\n" + t;
        s += "\n";
    }
    return s;
}

}  // namespace brx::test
