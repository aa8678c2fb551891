// A working file whose allocation account's first free word does not fit
// the words the file has written, in runs of the program binary: set back
// below them (a damaged head; a file whose top area was given back before
// its close looks the same), set into the head (0, 1, 2), or set far past
// them (a damaged head: a mark may lawfully reach the file's limit, about
// a terabyte). The file is taken up for writing all the same, the mark is
// mended and the user told, and what a later command writes goes right
// past the words written: the model and the results it held stay whole,
// also in the next session, and the file does not grow towards the mark.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

RunResult limited_run(const TempDir& dir, const std::string& commands) {
    write_file(dir.file("cmds.JNL"), commands);
    // A file that grew towards a mark a terabyte away would fill the disk:
    // the run may write no file beyond 64 MB.
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path(), {},
                       through({"/usr/bin/prlimit", "--fsize=67108864"}));
}

TEST(DamagedAccount, AMarkOutOfStepWithTheWrittenWordsIsMendedAndWhatComesNextFollowsThem) {
    if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed: no file-size limit";
    constexpr const char* kBelow = "THE ALLOCATION ACCOUNT OF THE FILE HANDS OUT WORDS THE FILE HOLDS";
    constexpr const char* kBeyond = "THE ALLOCATION ACCOUNT OF THE FILE MARKS WORDS FAR PAST THE FILE'S END";
    struct Case {
        const char* what;
        std::optional<std::int64_t> mark;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"set back to a fresh account's mark", std::nullopt, kBelow},
        {"0", 0, kBelow},
        {"1", 1, kBelow},
        {"2", 2, kBelow},
        {"125,000,001 words (a gigabyte)", 125000001, kBeyond},
        {"a terabyte of words", std::int64_t{1} << 37, kBeyond},
    };
    const std::string both =
        " READ KIF-FORMATTED ' ' plate ALL\n MERGE KIF-FORMATTED ' ' plate ALL\n WRITE KIF-FORMATTED ' ' want ALL\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_kif(dir.file("plate.KIF"), stress_plate());
        ASSERT_EQ(batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' clean NEW\n" + both).exit_code, 0);
        // DATE records left out: they hold the time of the run.
        const std::string want = records_of(dir.file("want.KIF"));
        ASSERT_EQ(batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' plate ALL\n").exit_code,
                  0);
        const std::uintmax_t before = std::filesystem::file_size(dir.file("work.KIN"));
        write_file(dir.file("work.KIN"), with_first_free_word(read_file(dir.file("work.KIN")), c.mark));

        const RunResult r = limited_run(dir,
                                        " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                        " MERGE KIF-FORMATTED ' ' plate ALL\n"
                                        " WRITE KIF-FORMATTED ' ' out ALL\n");
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(contains(r.out, c.said)) << r.out;
        EXPECT_FALSE(contains(r.out, "Allocation not possible")) << r.out;
        EXPECT_EQ(records_of(dir.file("out.KIF")), want) << r.out;
        EXPECT_LT(std::filesystem::file_size(dir.file("work.KIN")), 4 * before);
        const RunResult again =
            batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' again ALL\n");
        EXPECT_EQ(again.exit_code, 0) << again.out;
        EXPECT_EQ(records_of(dir.file("again.KIF")), want) << again.out;
    }
}

}  // namespace
}  // namespace brx::test
