// The extension working file: a working file given a maximum size by SET
// EXTENSION-WORKING-FILE goes on in its extension file past that size. A
// READ larger than the maximum is stored whole, WRITE gives back the model
// as it was read, and an OPEN of the working file in a later session finds
// its extension and reads the model again; the working file itself stays
// within its maximum.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

// The chain of beams with two result cases of node displacements: every
// kind of area the working file holds (records of one and of two
// reference values, their pointer tables, texts of the cases).
std::vector<KifRec> model(int nodes) {
    std::vector<KifRec> m = chain_model(nodes);
    for (int c = 1; c <= 2; ++c)
        m.push_back({"RDRESREF", {10, float(c), 1, float(10 * c), 0, 0, 1, 1, 1, 0.5f}});
    m.push_back({"RVNODDIS", {-4, 2, 2, float(nodes)}});
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= nodes; ++n)
            m.push_back({"RVNODDIS", {12, float(c), float(n), 0.001f * float(n * c), -0.5f * float(c), 0, 0, 0, 0,
                                      0, 0, 0}});
    return m;
}

constexpr int kNodes = 6000;
constexpr std::uintmax_t kMaxBytes = 200000;  // the working file's maximum: well below what the model takes

TEST(ExtensionWorkingFile, ReadPastTheMaximumWrittenBackAndFoundAgain) {
    TempDir dir;
    write_kif(dir.file("m.KIF"), model(kNodes));
    // The model as a scratch working file gives it back.
    const RunResult ref = batch_run(dir, " READ KIF-FORMATTED ' ' m ALL\n WRITE KIF-FORMATTED ' ' ref ALL\n");
    ASSERT_EQ(ref.exit_code, 0) << ref.out;
    const Records want = by_type(read_kif(dir.file("ref.KIF")));
    ASSERT_GE(want.at("RVNODDIS").size(), 2u * kNodes);
    const RunResult r = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                  " SET EXTENSION-WORKING-FILE ' ' more " +
                                      std::to_string(kMaxBytes) +
                                      " END\n"
                                      " READ KIF-FORMATTED ' ' m ALL\n"
                                      " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "EXTENSION WORKING FILE OPENED.")) << r.out;
    EXPECT_FALSE(contains(r.out, "outside file limit")) << r.out;
    EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want));
    // The working file keeps to its maximum (and the sector that holds its
    // last word); the rest is in the extension file.
    ASSERT_TRUE(fs::exists(dir.file("more.KIN2")));
    EXPECT_LE(fs::file_size(dir.file("work.KIN")), kMaxBytes + 4096 * 8);
    EXPECT_GT(fs::file_size(dir.file("more.KIN2")), fs::file_size(dir.file("work.KIN")));

    // A later session: the head of the working file names its extension.
    for (const char* mode : {"READ-ONLY", "WRITE-PERMITTED"}) {
        fs::remove(dir.file("out.KIF"));
        const RunResult again = batch_run(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' work OLD ") + mode +
                                                   "\n WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(again.exit_code, 0) << mode << again.out;
        EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want)) << mode;
    }
}

}  // namespace
}  // namespace brx::test
