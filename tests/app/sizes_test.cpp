// Sizes that a file being read asks for: a READ refuses a table that the
// file cannot fill, whatever room the disk has, and reads a file whose table
// definition declares fewer entries than its records need as it reads one
// with the right definition. And numbers that are none: an unformatted
// interface file with a NaN or an infinity is refused as a formatted one is.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace brx::test {
namespace {

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// A formatted line: the name, then fields of 16.
std::string line(const std::string& name, const std::vector<double>& v) {
    std::string l = name + std::string(8 - name.size(), ' ');
    for (double x : v) {
        char field[32];
        std::snprintf(field, sizeof field, "%16.8E", x);
        l += field;
    }
    return l + "\n";
}

// A counted record: four words a line.
std::string counted(const std::string& name, const std::vector<double>& words) {
    std::string s;
    for (std::size_t j = 0; j < words.size(); j += 4) {
        const std::vector<double> part(words.begin() + static_cast<std::ptrdiff_t>(j),
                                       words.begin() + static_cast<std::ptrdiff_t>(std::min(j + 4, words.size())));
        s += line(j == 0 ? name : "", part);
    }
    return s;
}

constexpr const char* kEnd =
    "IEND                1.00            0.00            0.00            0.00\n"
    "IEND                2.00            0.00            0.00            0.00\n";

std::string model(int nodes) {
    std::string s = line("IDENT", {1, 1, 0, 0});
    for (int n = 1; n <= nodes; ++n) s += line("GNODE", {double(n), double(n), 6, 0});
    for (int n = 1; n <= nodes; ++n) s += line("GCOORD", {double(n), 0.5 * n, 0.25 * n, 0});
    return s;
}

// The run of a command file in FOLDER, with a processor-time guard: a READ
// that would still run after it is killed and fails the test at once.
RunResult run_job(const TempDir& dir, const std::string& commands) {
    write_file(dir.file("job.jnl"), commands);
    const std::string out = dir.file("run.out");
    RunResult r;
    r.exit_code = exit_code_in_child([&] {
        constexpr rlim_t kSeconds = 60;
        const rlimit lim{kSeconds, kSeconds};
        if (::setrlimit(RLIMIT_CPU, &lim) != 0) return 99;
        const RunResult in = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path());
        write_file(out, in.out);
        return in.exit_code;
    });
    r.out = read_file(out);
    return r;
}

TEST(CraftedSizes, ATableTheFileCannotFillIsRefusedWhateverTheDiskHolds) {
    struct Case {
        const char* what;
        std::string record;
    };
    const std::vector<Case> cases = {
        {"a record of an unknown group with a reference of a billion", line("XUNKNOWN", {2, 1e9})},
        {"a table definition of two billion entries", line("RVNODDIS", {-4, 1, 2e9, 0})},
        {"a table definition of two extents of 40000", line("RVNODDIS", {-4, 2, 40000, 40000})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("model.KIF"), model(3) + c.record + kEnd);
        const RunResult r = run_job(dir,
                                    " READ KIF-FORMATTED ' ' model ALL\n"
                                    " WRITE KIF-FORMATTED ' ' out ALL\n"
                                    " EXIT\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "NO ROOM FOR THE POINTER TABLE OF DATA GROUP")) << r.out;
        EXPECT_TRUE(has(r.out, "MORE THAN THE FILE READ CAN FILL")) << r.out;
        EXPECT_TRUE(has(r.out, "model.KIF")) << r.out;
    }
}

// Result records of two cases for NODES nodes, behind a table definition
// of DECLARED nodes (none for 0).
std::string results(int nodes, int declared) {
    std::string s = model(nodes);
    if (declared > 0) s += line("RVNODDIS", {-4, 2, 2, double(declared)});
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= nodes; ++n)
            s += counted("RVNODDIS", {11, double(c), double(n), 6, 0, double(n), 2, 3, 4, 5, double(c)});
    return s + kEnd;
}

TEST(CraftedSizes, ADefinitionOfFewerNodesThanTheFileHoldsReadsEveryRecord) {
    constexpr int kNodes = 10000;
    TempDir dir;
    write_file(dir.file("right.KIF"), results(kNodes, kNodes));
    write_file(dir.file("fewer.KIF"), results(kNodes, 100));
    const RunResult a = run_job(dir, " READ KIF-FORMATTED ' ' right ALL\n WRITE KIF-FORMATTED ' ' a ALL\n EXIT\n");
    ASSERT_EQ(a.exit_code, 0) << a.out;
    const RunResult b = run_job(dir, " READ KIF-FORMATTED ' ' fewer ALL\n WRITE KIF-FORMATTED ' ' b ALL\n EXIT\n");
    ASSERT_EQ(b.exit_code, 0) << b.out;
    const std::string got = read_file(dir.file("b.KIF"));
    EXPECT_EQ(got, read_file(dir.file("a.KIF")));
    std::size_t records = 0;
    for (std::size_t at = got.find("\nRVNODDIS"); at != std::string::npos; at = got.find("\nRVNODDIS", at + 1))
        ++records;
    EXPECT_EQ(records, 2u * kNodes + 1);  // the definition written for the output, and every record
}

// ---- An unformatted file with a number that is none ---------------------------

std::string urec(const std::string& data) {
    const auto n = static_cast<std::uint32_t>(data.size());
    std::string s(reinterpret_cast<const char*>(&n), 4);
    return s + data + std::string(reinterpret_cast<const char*>(&n), 4);
}
std::string header(const std::string& name, std::vector<float> v) {
    std::string s = name + std::string(8 - name.size(), ' ');
    for (float x : v) s.append(reinterpret_cast<const char*>(&x), 4);
    return urec(s);
}

// A READ of model.KIU in DIR: a model of three nodes, then RECORDS, then
// the end marks.
RunResult read_kiu(const TempDir& dir, const std::string& records) {
    std::string f = header("IRECSIZE", {2, 1024, 0, 0}) + header("IDENT", {1, 1, 0, 0});
    for (int n = 1; n <= 3; ++n) f += header("GNODE", {float(n), float(n), 6, 0});
    for (int n = 1; n <= 2; ++n) f += header("GCOORD", {float(n), 1, 2, 3});
    f += records + header("IEND", {1, 0, 0, 0}) + header("IEND", {2, 0, 0, 0});
    write_file(dir.file("model.KIU"), f);
    return run_job(dir, " READ KIU-UNFORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n");
}

TEST(NotANumber, AnUnformattedFileWithANanOrAnInfinityIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::string record;
    };
    const std::vector<Case> cases = {
        {"NaN in a coordinate", header("GCOORD", {3, nan, 0, 0})},
        {"an infinity in a coordinate", header("GCOORD", {3, 1, inf, 0})},
        {"minus infinity in a coordinate", header("GCOORD", {3, 1, 0, -inf})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = read_kiu(dir, c.record);
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "Error reading unformatted results file.")) << r.out;
        EXPECT_TRUE(has(r.out, "INPUT CONVERSION ERROR")) << r.out;
    }
}

// A header record of 8-byte reals (a file of width 24).
std::string header24(const std::string& name, std::vector<double> v) {
    std::string s = name + std::string(8 - name.size(), ' ');
    for (double x : v) s.append(reinterpret_cast<const char*>(&x), 8);
    return urec(s);
}

// A node number a 4-byte real does not hold exactly, in an unformatted file
// of 4-byte reals and in one of 8-byte reals, is refused at its record as
// in a formatted one: the READ fails and says which number, word and record.
TEST(NotANumber, ANodeNumberBeyondA4ByteRealIsRefusedInAnUnformattedFile) {
    struct Case {
        const char* what;
        std::string records;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"4-byte reals", header("GNODE", {4, 16777218.0f, 6, 0}), "1.67772180E+07 in word     3,"},
        {"8-byte reals", header("FORMAT24", {2, 24.16f, 0, 0}) + header24("GNODE", {4, 16777217.0, 6, 0}),
         "1.67772170E+07 in word     3,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RunResult r = read_kiu(dir, c.records);
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(has(r.out, std::string("A number a 4-byte real does not hold exactly: ") + c.said)) << r.out;
        EXPECT_TRUE(has(r.out, "File model.KIU, record GNODE")) << r.out;
    }
}

}  // namespace
}  // namespace brx::test
