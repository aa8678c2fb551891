// READ KIF-FORMATTED of files large enough to be read ahead by a thread of
// their own: a bad line deep in the file gives the same messages, at the
// same line, with the same records put before it, as the same lines in a
// file small enough to be read by the unit alone; a good one reads back to
// the same records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

// A model of N nodes and N beams, as KIF records.
std::vector<KifRec> model(int n) {
    std::vector<KifRec> m = {{"IDENT", {1, 1, 0, 0}}};
    for (int k = 1; k <= n; ++k) m.push_back({"GNODE", {float(k), float(k), 6, 0}});
    for (int k = 1; k <= n; ++k)
        m.push_back({"GCOORD", {float(k), 0.5f * float(k), -0.25f * float(k), 1e-3f * float(k)}});
    for (int k = 1; k < n; ++k) m.push_back({"GELMNT1", {float(k), float(k), 15, 0, float(k), float(k + 1), 0, 0}});
    return m;
}

// The lines of the run's output that tell of the bad line.
std::vector<std::string> error_lines(const std::string& out) {
    std::vector<std::string> got;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string l = out.substr(start, end - start);
        if (contains(l, "rror") || contains(l, "Status") || contains(l, "File ") || contains(l, "CONVERSION"))
            got.push_back(l);
        start = end + 1;
    }
    return got;
}

constexpr const char* kJob =
    " READ KIF-FORMATTED ' ' model ALL\n"
    " WRITE KIF-FORMATTED ' ' out ALL\n"
    " EXIT\n";

TEST(KifReadAhead, ABadLineDeepInALargeFileIsReportedAsInASmallOne) {
    TempDir big_dir, small_dir;
    write_kif(big_dir.file("good.KIF"), model(20000));
    std::string big = read_file(big_dir.file("good.KIF"));
    ASSERT_GT(big.size(), std::size_t{3} << 20);  // read ahead, over a dozen blocks
    // A GNODE header past the third block: its second field spoilt.
    const std::size_t at = big.find("\nGNODE", 800000) + 1;
    ASSERT_NE(at, std::string::npos + 1);
    big[at + 8 + 16 + 5] = 'x';
    const auto line = std::count(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    write_file(big_dir.file("model.KIF"), big);
    // The same lines up to a little past the bad one: read by the unit alone.
    write_file(small_dir.file("model.KIF"), big.substr(0, big.find('\n', at + 4000) + 1));
    ASSERT_LT(read_file(small_dir.file("model.KIF")).size(), std::size_t{1} << 20);

    write_file(big_dir.file("job.jnl"), kJob);
    write_file(small_dir.file("job.jnl"), kJob);
    const RunResult big_run = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, big_dir.path());
    const RunResult small_run = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, small_dir.path());
    EXPECT_EQ(big_run.exit_code, 1) << big_run.out;
    EXPECT_EQ(big_run.exit_code, small_run.exit_code);
    EXPECT_TRUE(contains(big_run.out, "model.KIF, line " + std::to_string(line))) << big_run.out;
    EXPECT_TRUE(contains(big_run.out, "INPUT CONVERSION ERROR")) << big_run.out;
    EXPECT_EQ(error_lines(big_run.out), error_lines(small_run.out));
    // The records put before the bad line, the same either way.
    ASSERT_EQ(fs::exists(big_dir.file("out.KIF")), fs::exists(small_dir.file("out.KIF")));
    if (fs::exists(big_dir.file("out.KIF"))) {
        EXPECT_TRUE(
            same_records(by_type(read_kif(big_dir.file("out.KIF"))), by_type(read_kif(small_dir.file("out.KIF")))));
    }
}

TEST(KifReadAhead, ALargeFileReadsBackToItsRecords) {
    TempDir dir;
    const std::vector<KifRec> m = model(20000);
    write_kif(dir.file("model.KIF"), m);
    write_file(dir.file("job.jnl"), kJob);
    const RunResult r = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const Records got = by_type(read_kif(dir.file("out.KIF")));
    const Records want = by_type(read_kif(dir.file("model.KIF")));
    for (const char* name : {"GNODE", "GCOORD", "GELMNT1"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(got.count(name), 1u);
        EXPECT_EQ(got.at(name).size(), want.at(name).size());
        EXPECT_TRUE(same_records(Records{{name, got.at(name)}}, Records{{name, want.at(name)}}));
    }
}

}  // namespace
}  // namespace brx::test
