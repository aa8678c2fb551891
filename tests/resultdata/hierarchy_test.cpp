// The hierarchy helpers on a working file that holds HIERARCH records:
// walks, paths, the listing, name stems, and damaged hierarchies refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recio.h"
#include "resultdata/internal/state.h"
#include "resultdata/records.h"
#include "resultdata/toolkit.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

// Stores small hierarchies, written as Se values, as HIERARCH records in a new data base and
// compares what the toolkit's walks, path search and listing make of them with expected values.
// The fixture opens the data base on unit 1 before each test, and store has to run before a walk
// that is to find records. Name stems and the integer stack are tested apart, without a data base.
struct Se {
    int ref, type, parent, sel;
    std::vector<int> subs;
};

class Hierarchy : public RdTest {
protected:
    void SetUp() override {
        RdTest::SetUp();
        reset_resultdata();
        ASSERT_EQ(start(30, 4), 0);
        // st goes in as the wanted status and comes back as what was found: EMPTY for a data base
        // without records.
        FixedText st(8, "NEW");
        OPEN73(1, dir_.path().string() + "/", "H1", ".KIN", st);
        ASSERT_EQ(st, "EMPTY");
        int in = 1, out = 1, ierr = 0;
        SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
        ASSERT_EQ(ierr, 0);
    }
    void TearDown() override {
        EXPECT_EQ(CLOS73(1), 0);
        reset_resultdata();
        RdTest::TearDown();
    }
    // HIERARCH records, words as the walks read them; NSUB as given unless bad_nsub.
    void store(const std::vector<Se>& ses, int bad_nsub = -1) {
        for (const Se& s : ses) {
            // Word 0 is the record length, known only once the subordinates are appended, so it is
            // filled in after them. The index word is 10 + ref. The first entry of sample, {1, 12,
            // 0, 1, {2, 3}}, becomes {10, 1, 12, 11, 1, 0, 0, 2, 2, 3}.
            std::vector<float> v = {0, float(s.ref), float(s.type), float(10 + s.ref), float(s.sel), 0, float(s.parent),
                                    float(bad_nsub >= 0 ? bad_nsub : int(s.subs.size()))};
            for (int c : s.subs) v.push_back(float(c));
            v[0] = float(v.size());
            int nwmax = int(v.size()), ierr = 0;
            PRES73_R("HIERARCH", int(v.size()), v, nwmax, ierr);
            ASSERT_EQ(ierr, 0);
        }
        ASSERT_EQ(PTCL73("HIERARCH"), 0);
    }
    std::vector<int> geslst(int iha, int& istat) {
        // Entries start as -9, so one that is counted but not set shows up in the comparison. A
        // count left at -1 is raised to 0 below, as a negative size would turn into a huge one.
        std::vector<int> list(300, -9);
        int nlist = -1;
        GESLST(iha, list, nlist, istat);
        list.resize(std::size_t(std::max(nlist, 0)));
        return list;
    }
    std::vector<int> hiepat(int ref, int iopt, int& istat) {
        std::vector<int> path(120, -9);
        int npath = -1;
        HIEPAT(ref, 0, iopt, path, npath, istat);
        path.resize(std::size_t(std::max(npath, 0)));
        return path;
    }
    static std::vector<Se> sample() {
        return {{1, 12, 0, 1, {2, 3}}, {2, 3, 1, 1, {4, 0}}, {3, 5, 1, 1, {}}, {4, 7, 2, 1, {}}};
    }
};

TEST_F(Hierarchy, WalkAndPaths) {
    store(sample());
    int st = 9;
    // Depth first: 4, below 2, comes before 3, and the 0 in the list of 2 is skipped.
    EXPECT_EQ(geslst(1, st), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(st, 0);
    EXPECT_EQ(geslst(2, st), (std::vector<int>{2, 4}));
    struct Case {
        int ref, iopt;
        std::vector<int> path;
    };
    // 4 is reached through the first place in the list of 1 and the first in that of 2, so option
    // 0 gives {1, 1} and option 1 the refs {2, 4}. The top is left out, so its own path is empty.
    for (const Case& c : {Case{4, 0, {1, 1}}, Case{4, 1, {2, 4}}, Case{3, 0, {2}}, Case{1, 0, {}}}) {
        EXPECT_EQ(hiepat(c.ref, c.iopt, st), c.path) << c.ref << " " << c.iopt;
        EXPECT_EQ(st, 0);
    }
}

TEST_F(Hierarchy, UnselectedSuperelementsAreWalkedButNotListed) {
    std::vector<Se> h = sample();
    h[1].sel = 0;
    store(h);
    int st = 9;
    EXPECT_EQ(geslst(1, st), (std::vector<int>{1, 4, 3}));
}

TEST_F(Hierarchy, FilesWithoutOrWithOneRecord) {
    int st = 9;
    EXPECT_TRUE(geslst(1, st).empty());
    EXPECT_EQ(st, 0);
    store({{1, 12, 0, 0, {}}});
    // A lone record is listed even with sel 0 and with a start, 5, that is not its ref.
    EXPECT_EQ(geslst(5, st), (std::vector<int>{1}));
    EXPECT_EQ(st, 0);
}

TEST_F(Hierarchy, DamagedHierarchiesAreRefusedWithAMessage) {
    struct Case {
        const char* what;
        std::vector<Se> ses;
        int start, status;
    };
    std::vector<Se> deep;
    for (int k = 1; k <= 103; ++k) deep.push_back({k, 1, k - 1, 1, k < 103 ? std::vector<int>{k + 1} : std::vector<int>{}});
    const std::vector<Case> cases = {
        {"child is an ancestor", {{1, 1, 0, 1, {2}}, {2, 1, 1, 1, {3}}, {3, 1, 2, 1, {1}}}, 1, hier::kCycle},
        {"own child", {{1, 1, 0, 1, {2}}, {2, 1, 1, 1, {2}}}, 1, hier::kCycle},
        {"deeper than 100 levels", deep, 1, hier::kTooDeep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run by hand so that each case starts with an empty data base, without the records of the
        // case before. The last SetUp leaves one open for the fixture's own TearDown to close.
        TearDown();
        SetUp();
        store(c.ses);
        int st = 0;
        EXPECT_TRUE(geslst(c.start, st).empty());
        EXPECT_EQ(st, c.status);
        EXPECT_NE(messages().find("ERROR RETURN FROM GESLST, IHA ="), std::string::npos);
        // A walk that gives up half way must leave nothing on the integer stack for a later user
        // to pop.
        EXPECT_TRUE(ISTKEM());
    }
}

TEST_F(Hierarchy, SubordinateCountBeyondTheRecord) {
    // Both records claim 40 subordinates but hold one and none, 9 and 8 words in all, so following
    // the count would run past their end.
    store({{1, 1, 0, 1, {2}}, {2, 1, 1, 1, {}}}, 40);
    int st = 0;
    EXPECT_TRUE(geslst(1, st).empty());
    EXPECT_EQ(st, hier::kBadRecord);
    hiepat(2, 0, st);
    EXPECT_EQ(st, hier::kBadRecord);
}

TEST_F(Hierarchy, ParentChainThatNeverReachesTheTop) {
    // 2 and 3 name each other as parent and subordinate.
    store({{1, 1, 0, 1, {}}, {2, 1, 3, 1, {3}}, {3, 1, 2, 1, {2}}});
    int st = 0;
    EXPECT_TRUE(hiepat(2, 0, st).empty());
    EXPECT_EQ(st, hier::kCycle);
}

TEST_F(Hierarchy, ListingToAUnit) {
    std::vector<Se> flat = {{1, 12, 0, 1, {}}};
    for (int k = 2; k <= 24; ++k) {
        flat[0].subs.push_back(k);
        // Type 0 makes both type and index of 5 print as ?, although the index word stored is 15.
        flat.push_back({k, k == 5 ? 0 : 3, 1, 1, {}});
    }
    store(flat);
    const std::string path = dir_.file("list.txt");
    ASSERT_EQ(recio::open(45, {.file = path, .status = recio::OpenStatus::Replace}), 0);
    std::vector<int> list(24);
    for (int k = 0; k < 24; ++k) list[std::size_t(k)] = k + 1;
    KIFLST(45, list, 24);
    EXPECT_EQ(recio::close(45), 0);
    const std::vector<std::string> lines = test::read_lines(path);
    const std::string sep = " " + std::string(75, '-');
    // Four heading lines, 24 entries, a separator after entry 22 and a closing one. Entry k stands
    // in lines[k + 3] up to 22 and one further on after that, so 23 is in lines[27].
    ASSERT_EQ(lines.size(), 4u + 24u + 1u + 1u);
    EXPECT_EQ(lines[0], sep);
    EXPECT_EQ(lines[1], "    SUPERELEMENT     ! FILE ! RETRACKING ROUTE OR");
    EXPECT_EQ(lines[2], "  KEY ! TYPE ! INDEX ! REF. ! DESCRIPTIVE TEXT    ");
    EXPECT_EQ(lines[3], sep);
    EXPECT_EQ(lines[4].substr(0, 30), "    1 !   12 !    11 !    1 ! ");
    EXPECT_EQ(lines[5].substr(0, 30), "    2 !    3 !    12 !    2 ! ");
    EXPECT_EQ(lines[5].substr(31, 2), " 1");  // first in its parent's list
    EXPECT_EQ(lines[8].substr(0, 27), "    5 !    ? !     ? !    5");
    EXPECT_EQ(lines[26], sep);  // after the 22nd entry
    EXPECT_EQ(lines[27].substr(0, 5), "   23");
    EXPECT_EQ(lines.back(), sep);
    EXPECT_EQ(lines[4].size(), 80u);
}

// A listing of exactly 22 lines: the separator after the 22nd, then the
// closing one.
TEST_F(Hierarchy, ListingOfTwentyTwoLines) {
    std::vector<Se> flat = {{1, 12, 0, 1, {}}};
    for (int k = 2; k <= 22; ++k) {
        flat[0].subs.push_back(k);
        flat.push_back({k, 3, 1, 1, {}});
    }
    store(flat);
    const std::string path = dir_.file("list22.txt");
    ASSERT_EQ(recio::open(45, {.file = path, .status = recio::OpenStatus::Replace}), 0);
    std::vector<int> list(22);
    for (int k = 0; k < 22; ++k) list[std::size_t(k)] = k + 1;
    KIFLST(45, list, 22);
    EXPECT_EQ(recio::close(45), 0);
    const std::vector<std::string> lines = test::read_lines(path);
    const std::string sep = " " + std::string(75, '-');
    ASSERT_EQ(lines.size(), 4u + 22u + 2u);
    EXPECT_EQ(lines[26], sep);
    EXPECT_EQ(lines[27], sep);
}

TEST_F(Hierarchy, ListingOfAFileWithoutHierarchy) {
    std::vector<float> ident = {4, 1, 12, 0};
    int nwmax = 4, ierr = 0;
    PRES73_R("IDENT", 4, ident, nwmax, ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_EQ(PTCL73("IDENT"), 0);
    const std::string path = dir_.file("one.txt");
    ASSERT_EQ(recio::open(45, {.file = path, .status = recio::OpenStatus::Replace}), 0);
    // Even an empty list gives one entry here, with type 12 as in the IDENT record and no index or
    // ref.
    KIFLST(45, {}, 0);
    EXPECT_EQ(recio::close(45), 0);
    const std::vector<std::string> lines = test::read_lines(path);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "    1 !   12 !     ? !    - ! INPUT FILE OR DIRECT ANALYSIS                     ");
}

// The stem is R with the type, then H with the ref unless that is 1: type 3 and ref 7 give R3H7.
// If this is too long the R part goes, so R120H17 in 3 characters becomes H17; in 2 not even that
// fits and the status is -1.
TEST(KifrnmStem, Cases) {
    struct Case {
        int ihref, itype, width;
        const char* stem;
        int istat;
    };
    for (const Case& c : {Case{1, 12, 8, "R12", 0}, Case{7, 3, 8, "R3H7", 0}, Case{17, 120, 3, "H17", 0},
                          Case{17, 120, 2, "", -1}, Case{1, 12, 2, "", -1}, Case{0, 3, 8, "", -2},
                          Case{2, 0, 8, "", -3}}) {
        // Filled with XX to show that a failed call blanks the name.
        FixedText name(static_cast<std::size_t>(c.width), "XX");
        int st = 9;
        KIFRNM(c.ihref, c.itype, name, st);
        EXPECT_EQ(st, c.istat) << c.ihref << " " << c.itype;
        EXPECT_EQ(name.trimmed(), c.stem);
    }
}

class IntegerStack : public RdTest {};

TEST_F(IntegerStack, PushPopAndMisuse) {
    reset_resultdata();
    EXPECT_TRUE(ISTKEM());
    EXPECT_EQ(IPUSH(5), 0);
    EXPECT_EQ(IPUSH(6), 0);
    int v = 0;
    EXPECT_EQ(IPOP(v), 0);
    EXPECT_EQ(v, 6);
    ISTKCL();
    EXPECT_TRUE(ISTKEM());
    EXPECT_EQ(IPOP(v), -1);
    EXPECT_EQ(v, 6);
    for (int k = 0; k < kStackSize; ++k) ASSERT_EQ(IPUSH(k), 0);
    EXPECT_EQ(IPUSH(1), -2);
    EXPECT_NE(messages().find("ERROR RETURN FROM IPUSH, ERROR FLAG="), std::string::npos);
    // The stack is full at this point and must not stay so for later tests.
    reset_resultdata();
}

}  // namespace
}  // namespace brx::rdtest
