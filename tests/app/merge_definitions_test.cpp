// MERGE brings the definitions its results name, through the program
// binary: the component definitions (word 5 of a stress record) and the
// point alternatives (word 4) of the merged stresses reach the working file,
// under their own numbers where it has none of them or the same, under new
// ones where it holds others; every merged value stands under the
// components and points it was written with, and a TRANSFORM after the
// MERGE turns them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

int word(const ReadRec& r, int k) { return static_cast<int>(r.v.at(static_cast<std::size_t>(k - 1))); }

// The record of NAME whose words 2 (and 3 when given) are REF and REF2 (a
// table definition, word 1 negative, is none).
const ReadRec* find(const std::vector<ReadRec>& recs, const std::string& name, int ref, int ref2 = 0) {
    for (const ReadRec& r : recs)
        if (r.name == name && r.v.size() >= 3 && word(r, 1) > 0 && word(r, 2) == ref &&
            (ref2 == 0 || word(r, 3) == ref2))
            return &r;
    return nullptr;
}

std::size_t count(const std::vector<ReadRec>& recs, const std::string& name) {
    std::size_t n = 0;
    for (const ReadRec& r : records_named(recs, name)) n += !r.v.empty() && r.v[0] > 0;
    return n;
}

// Every stress record names a definition and a point record of its element
// that the file holds, and holds the values those two lay out.
::testing::AssertionResult stresses_resolve(const std::vector<ReadRec>& recs) {
    for (const ReadRec& s : records_named(recs, "RVSTRESS")) {
        if (s.v.size() < 5 || word(s, 1) < 0) continue;
        const ReadRec* def = find(recs, "RDSTRESS", word(s, 5));
        const ReadRec* pts = find(recs, "RDPOINTS", word(s, 4), word(s, 3));
        if (def == nullptr || pts == nullptr)
            return ::testing::AssertionFailure() << "case " << word(s, 2) << ": definition " << word(s, 5)
                                                 << " or point alternative " << word(s, 4) << " missing";
        const std::size_t want = 5 + static_cast<std::size_t>(word(*def, 3) * word(*pts, 6));
        if (s.v.size() != want)
            return ::testing::AssertionFailure()
                   << "case " << word(s, 2) << ": " << s.v.size() << " words, " << want << " laid out";
    }
    return ::testing::AssertionSuccess();
}

// Results written after a TRANSFORM (their own definition 96 and point
// alternative 2) merged into the plate as read: both come with them.
TEST(MergeDefinitions, TransformedResultsBringTheirDefinitionAndPoints) {
    TempDir dir;
    write_kif(dir.file("plate.KIF"), stress_plate());
    const RunResult r = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' turned NEW\n"
                                  " READ KIF-FORMATTED ' ' plate ALL\n"
                                  " TRANSFORM CARTESIAN Y-AXIS X-AXIS END\n"
                                  " WRITE KIF-FORMATTED ' ' turned ALL\n"
                                  " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                  " READ KIF-FORMATTED ' ' plate ALL\n"
                                  " MERGE KIF-FORMATTED ' ' turned ALL\n"
                                  " WRITE KIF-FORMATTED ' ' merged ALL\n"
                                  " TRANSFORM CARTESIAN X-AXIS Y-AXIS END\n"
                                  " WRITE KIF-FORMATTED ' ' after ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::vector<ReadRec> merged = read_kif(dir.file("merged.KIF"));
    ASSERT_NE(find(merged, "RVSTRESS", 2, 1), nullptr) << r.out;
    EXPECT_EQ(word(*find(merged, "RVSTRESS", 2, 1), 5), 96);
    EXPECT_EQ(word(*find(merged, "RVSTRESS", 2, 1), 4), 2);
    EXPECT_TRUE(stresses_resolve(merged));
    EXPECT_TRUE(stresses_resolve(read_kif(dir.file("after.KIF"))));
}

// A merged definition 1 of three components (SIGXX, SIGYY, TAUXY) and a
// point alternative 1 of other points, into a plate whose definition 1 has
// six and whose alternative 1 has its own points: both come under new
// numbers, the merged stresses name them; merged again, the two found now
// in the working file are taken, nothing new is written; the working
// file's own stay as they were.
TEST(MergeDefinitions, OthersUnderTheSameNumbersComeUnderNewOnes) {
    TempDir dir;
    write_kif(dir.file("plate.KIF"), stress_plate());
    std::vector<KifRec> other = stress_plate();
    for (KifRec& k : other) {
        if (k.name == "RDSTRESS") k.v = {6, 1, 3, 1, 2, 4};
        if (k.name == "RDPOINTS" && k.v[0] > 0) k.v[15] = 0.5f;  // the second point elsewhere
        if (k.name == "RVSTRESS" && k.v[0] > 0) k.v = {11, 1, 1, 1, 1, 7, 8, 9, 17, 18, 19};
    }
    write_kif(dir.file("three.KIF"), other);
    const RunResult r = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                  " READ KIF-FORMATTED ' ' plate ALL\n"
                                  " MERGE KIF-FORMATTED ' ' three ALL\n"
                                  " MERGE KIF-FORMATTED ' ' three ALL\n"
                                  " WRITE KIF-FORMATTED ' ' merged ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::vector<ReadRec> recs = read_kif(dir.file("merged.KIF"));
    EXPECT_TRUE(stresses_resolve(recs));
    // The working file's own, as they were; the merged ones once each.
    ASSERT_NE(find(recs, "RDSTRESS", 1), nullptr);
    ASSERT_NE(find(recs, "RDSTRESS", 2), nullptr) << r.out;
    ASSERT_NE(find(recs, "RDPOINTS", 1, 1), nullptr);
    EXPECT_TRUE(same_values(find(recs, "RDSTRESS", 1)->v, {9, 1, 6, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(same_values(find(recs, "RDSTRESS", 2)->v, {6, 2, 3, 1, 2, 4}));
    EXPECT_EQ(count(recs, "RDSTRESS"), 2u);
    EXPECT_EQ(find(recs, "RDPOINTS", 1, 1)->v.at(15), 1.0);
    ASSERT_NE(find(recs, "RDPOINTS", 2, 1), nullptr);
    EXPECT_EQ(find(recs, "RDPOINTS", 2, 1)->v.at(15), 0.5);
    EXPECT_EQ(count(recs, "RDPOINTS"), 2u);
    for (const int c : {2, 3}) {
        const ReadRec* s = find(recs, "RVSTRESS", c, 1);
        ASSERT_NE(s, nullptr) << c;
        EXPECT_TRUE(same_values(s->v, {11, double(c), 1, 2, 2, 7, 8, 9, 17, 18, 19})) << c;
    }
    EXPECT_TRUE(contains(r.out, "RDSTRESS      1 OF THE FILE DIFFERS FROM THE WORKING FILE'S:")) << r.out;
    EXPECT_TRUE(contains(r.out, "IT IS MERGED AS THE EQUAL      2 OF THE WORKING FILE.")) << r.out;
}

}  // namespace
}  // namespace brx::test
