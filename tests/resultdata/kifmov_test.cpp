// The formatted interface file writer: data types in table order, the class
// filter, long records in pieces, an empty data base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recio.h"
#include "resultdata/records.h"
#include "resultdata/toolkit.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

// Fills a small data base, has KIFMOV write it to a formatted file and reads that file back to see
// which records arrived and in what order. SetUp opens the data base on unit 1, model puts the
// records in, and write does the transfer and the reading, both on unit 46. model has to run
// before write, or only the end record comes out.
constexpr int kUnit = 46;

class Kifmov : public RdTest {
protected:
    void SetUp() override {
        RdTest::SetUp();
        ASSERT_EQ(start(30, 4), 0);
        FixedText st(8, "NEW");
        OPEN73(1, dir_.path().string() + "/", "K1", ".KIN", st);
        ASSERT_EQ(st, "EMPTY");
        ASSERT_EQ(sres(1, "KULMEX", 1, "KULMEX"), 0);
    }
    void TearDown() override {
        // write leaves the unit open after reading the file back; this is the matching close.
        EXPECT_EQ(recio::close(kUnit), 0);
        EXPECT_EQ(CLOS73(1), 0);
        RdTest::TearDown();
    }
    static int sres(int in, std::string_view kin, int out, std::string_view kout) {
        int ierr = -1;
        SRES73(in, kin, out, kout, 0, ierr);
        return ierr;
    }
    static void put(std::string_view name, std::vector<float> v) {
        int nwmax = int(v.size()), ierr = 0;
        PRES73_R(name, int(v.size()), v, nwmax, ierr);
        ASSERT_GE(ierr, 0) << name;
        // Positive statuses are accepted, except 7307, which counts as a failure here just as a
        // negative one does.
        ASSERT_NE(ierr, 7307) << name;
    }
    void model() {
        put("IDENT", {4, 1, 12, 0});
        std::vector<float> h(2500);
        h[0] = 2500;
        h[1] = 1;
        // From word 2 on each word holds its own index, so a piece lost, repeated or put back in
        // the wrong place changes a value that can be checked.
        for (std::size_t j = 2; j < h.size(); ++j) h[j] = float(j);
        put("HIERARCH", h);
        put("GCOORD", {5, 1, 0.5f, 1.5f, 2.5f});
        put("GCOORD", {5, 2, 3.5f, 4.5f, 5.5f});
        put("BNDISPL", {10, 1, 1, 0, 6, 3, 1, 1, 1, 0});
        put("RVNODDIS", {8, 1, 2, 0, 0.1f, 0.2f, 0.3f, 0.4f});
        for (const char* n : {"IDENT", "HIERARCH", "GCOORD", "BNDISPL", "RVNODDIS"}) ASSERT_EQ(PTCL73(n), 0) << n;
    }
    // KIFMOV to a formatted file; the names of the records written.
    std::vector<std::string> write(const std::vector<std::string>& classes, int& istat, std::vector<float>* hier = nullptr) {
        const std::string path = dir_.file("out.kif");
        EXPECT_EQ(recio::open(kUnit, {.file = path, .status = recio::OpenStatus::Replace}), 0);
        EXPECT_EQ(sres(1, "KULMEX", kUnit, "FORMATTED"), 0);
        std::vector<FixedText> cls;
        for (const auto& c : classes) cls.emplace_back(4, c);
        KIFMOV(1, cls, int(cls.size()), "    ", 0, 0, 1, istat);
        // Closed before it is opened again as an old file, so that the reading starts at the first
        // line of a finished file.
        EXPECT_EQ(recio::close(kUnit), 0);
        // Read the file back.
        EXPECT_EQ(recio::open(kUnit, {.file = path, .status = recio::OpenStatus::Old}), 0);
        EXPECT_EQ(sres(kUnit, "FORMATTED", 0, "DEFAULT"), 0);
        std::vector<std::string> names;
        std::vector<float> v(3000);
        // The bound keeps a reader that never reports an end from hanging the test.
        for (int guard = 0; guard < 100; ++guard) {
            FixedText name(8);
            int nw = 0, nwmax = 3000, ierr = 0;
            GREC73_R(name, nw, v, nwmax, ierr);
            // 7301 marks the end record, noted as IEND. A negative status stops the loop without
            // that name, so a file that lacks its end record fails the comparison of names.
            if (ierr == 7301) {
                names.push_back("IEND");
                break;
            }
            if (ierr < 0) break;
            names.push_back(std::string(name.trimmed()));
            if (hier && name == "HIERARCH") hier->assign(v.begin(), v.begin() + nw);
        }
        return names;
    }
};

TEST_F(Kifmov, EveryDataTypeInTableOrderAndLongRecordsWhole) {
    model();
    int istat = -1;
    std::vector<float> hier;
    EXPECT_EQ(write({}, istat, &hier),
              (std::vector<std::string>{"IDENT", "HIERARCH", "GCOORD", "GCOORD", "BNDISPL", "RVNODDIS", "IEND"}));
    EXPECT_EQ(istat, 0);
    ASSERT_EQ(hier.size(), 2500u);
    // Model gave these words their own index as value; two neighbours and the last word show that
    // the pieces were joined without a shift.
    EXPECT_EQ(hier[999], 999.0f);
    EXPECT_EQ(hier[1000], 1000.0f);
    EXPECT_EQ(hier[2499], 2499.0f);
    const std::string m = messages();
    EXPECT_NE(m.find("Begin writing the KARVO interface file"), std::string::npos);
    EXPECT_NE(m.find("Data type GCOORD   has        2 instances"), std::string::npos);
    EXPECT_NE(m.find("End writing the KARVO interface file"), std::string::npos);
}

TEST_F(Kifmov, ClassFilterKeepsGeneralData) {
    model();
    int istat = -1;
    // Compared with the run without classes, HIERARCH and RVNODDIS drop out, while IDENT stays
    // although no class was named for it.
    EXPECT_EQ(write({"MODL", "LOAD"}, istat),
              (std::vector<std::string>{"IDENT", "GCOORD", "GCOORD", "BNDISPL", "IEND"}));
    EXPECT_EQ(istat, 0);
}

TEST_F(Kifmov, EmptyDataBaseGivesOnlyTheEndRecord) {
    int istat = -1;
    EXPECT_EQ(write({}, istat), (std::vector<std::string>{"IEND"}));
    EXPECT_EQ(istat, 0);
    // The end record is a single line: the name in 8 columns and four numbers of 16 columns each.
    EXPECT_EQ(test::read_file(dir_.file("out.kif")),
              "IEND                0.00            0.00            0.00            0.00\n");
}

}  // namespace
}  // namespace brx::rdtest
