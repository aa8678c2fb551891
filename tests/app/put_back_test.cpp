// Small hand-made files through the program binary, each a command on a
// permanent working file that holds the plate of one shell with its
// stresses:
//  - a command that fails leaves the working file byte for byte as it was
//    (a combination whose two records disagree on its kind, read or
//    merged; a TRANSFORM that turns nothing; a renumbering on a file whose
//    allocation account hands out words it holds), and the batch run ends
//    with 1, the fault named;
//  - a good file passes: a merged file's point records of an element on
//    which no merged result lies are left where they are, the rest of the
//    merge stands.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

const std::string kOpen = " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n";

// The plate with combination 3 of case 1, real by its RDRESCMB and complex
// by its RDRESREF (CMB and REF: the two flags).
std::vector<KifRec> plate_with_combination(float cmb, float ref) {
    std::vector<KifRec> m = stress_plate();
    m.push_back({"RDRESREF", {7, 3, 1, 3, 101, ref, 0}});
    m.push_back({"RDRESCMB", {7, 3, cmb, 1, 1, 1, 0}});
    return m;
}

// The plate with a point record of alternative 1 for element 5, which it
// does not hold and on which no result lies.
std::vector<KifRec> plate_with_stray_points() {
    std::vector<KifRec> m = stress_plate();
    m.push_back({"RDPOINTS", {17, 1, 5, 0, 24, 2, 20101, 0, 0, 1, 1, 0, 0, 2, 0, 1, 0}});
    return m;
}

// The plate without its stresses: a TRANSFORM finds nothing to turn.
std::vector<KifRec> plate_without_stresses() {
    std::vector<KifRec> m;
    for (const KifRec& r : stress_plate())
        if (r.name != "RVSTRESS") m.push_back(r);
    return m;
}

TEST(PutBack, AFailedCommandLeavesTheWorkingFileAsItWas) {
    struct Case {
        const char* what;
        std::vector<KifRec> file;  // written as in.KIF
        std::string command;
        const char* says;
        std::function<std::string(std::string)> damage = nullptr;  // the working file made so first
    };
    const std::vector<Case> cases = {
        {"READ of a combination whose kinds disagree", plate_with_combination(0, 1),
         " READ KIF-FORMATTED ' ' in ALL\n", "COMBINATION      3 IS REAL BY ITS RDRESCMB (WORD 3 =      0)"},
        {"READ of a complex combination its RDRESREF calls real", plate_with_combination(1, 0),
         " READ KIF-FORMATTED ' ' in ALL\n", "BUT REAL BY ITS RDRESREF (WORD 6 =      0)."},
        {"MERGE of a combination whose kinds disagree", plate_with_combination(0, 1),
         " MERGE KIF-FORMATTED ' ' in ALL\n", "A COMBINATION'S RDRESCMB AND RDRESREF DISAGREE ON ITS KIND."},
        {"TRANSFORM that turns nothing", {}, " TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END\n",
         "NO ELEMENT WAS TRANSFORMED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_kif(dir.file("plate.KIF"), c.file.empty() ? plate_without_stresses() : stress_plate());
        if (!c.file.empty()) write_kif(dir.file("in.KIF"), c.file);
        ASSERT_EQ(batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' plate ALL\n").exit_code,
                  0);
        const std::string before = read_file(dir.file("work.KIN"));
        const RunResult r = batch_run(dir, kOpen + c.command);
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, c.says)) << r.out;
        EXPECT_TRUE(read_file(dir.file("work.KIN")) == before) << "the working file changed\n" << r.out;
    }
}

// A merged file's point records of an element that neither the merged
// results nor the working file name stay behind; the merge stands.
TEST(PutBack, MergedPointRecordsOfAnElementNothingNamesStayBehind) {
    TempDir dir;
    write_kif(dir.file("plate.KIF"), stress_plate());
    write_kif(dir.file("in.KIF"), plate_with_stray_points());
    const RunResult r = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' plate ALL\n"
                                       " MERGE KIF-FORMATTED ' ' in ALL\n WRITE KIF-FORMATTED ' ' out ALL\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::vector<ReadRec> out = read_kif(dir.file("out.KIF"));
    std::size_t stresses = 0;
    for (const ReadRec& s : records_named(out, "RVSTRESS")) stresses += !s.v.empty() && s.v[0] > 0;
    EXPECT_EQ(stresses, 2u) << r.out;  // the plate's and the merged case's
    for (const ReadRec& p : records_named(out, "RDPOINTS"))
        EXPECT_FALSE(p.v.size() > 2 && p.v[0] > 0 && p.v[2] == 5) << "a point record of element 5\n" << r.out;
}

// A renumbering on a working file whose allocation account says its first
// free word is 0, 1 or 2: it is done, or it fails and the file is as it was.
TEST(PutBack, ARenumberingOnADamagedAccountStandsWholeOrNotAtAll) {
    for (const std::int64_t first : {0, 1, 2}) {
        SCOPED_TRACE(first);
        TempDir dir;
        write_kif(dir.file("plate.KIF"), stress_plate());
        ASSERT_EQ(batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' plate ALL\n"
                                 " WRITE KIF-FORMATTED ' ' before ALL\n")
                      .exit_code,
                  0);
        write_file(dir.file("work.KIN"), with_first_free_word(read_file(dir.file("work.KIN")), first));
        const RunResult r = batch_run(dir, kOpen + " CHANGE RESULTCASE-NUMBER ALL 1 1 0 30 1 0 END\n");
        const RunResult w =
            batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' after ALL\n");
        ASSERT_EQ(w.exit_code, 0) << w.out;
        const std::vector<ReadRec> after = read_kif(dir.file("after.KIF"));
        const std::vector<ReadRec> refs = records_named(after, "RDRESREF");
        ASSERT_FALSE(refs.empty());
        if (r.exit_code == 0) {
            EXPECT_EQ(refs.back().v.at(3), 30) << r.out;
            continue;
        }
        EXPECT_TRUE(contains(r.out, "FAILED")) << r.out;
        EXPECT_EQ(records_of(dir.file("after.KIF")), records_of(dir.file("before.KIF"))) << r.out;
    }
}

}  // namespace
}  // namespace brx::test
