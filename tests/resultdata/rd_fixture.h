// Shared fixture of the result data tests: a fresh data store, file table,
// slot table and message library, with the data store's print unit and the
// message unit writing to files of the test's own folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/message.h"
#include "datastore/datastore.h"
#include "base/runenv.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/files.h"
#include "resultdata/internal/state.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "tests/support/test_support.h"

namespace brx::rdtest {

inline constexpr int kPrintUnit = 61;
inline constexpr int kMessageUnit = 62;

class RdTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        iw_ = dir_.file("iw.txt");
        ASSERT_EQ(recio::open(kPrintUnit, {.file = iw_, .status = recio::OpenStatus::Replace}), 0);
        ASSERT_EQ(recio::open(kMessageUnit, {.file = dir_.file("msg.txt"), .status = recio::OpenStatus::Replace}), 0);
        int nstars = 3, mstaru = 2;
        MELDOR(kMessageUnit, nstars, mstaru);
        set_dhs_print_unit(kPrintUnit);
    }
    void TearDown() override {
        reset_all();
        EXPECT_EQ(recio::close(kPrintUnit), 0);
        EXPECT_EQ(recio::close(kMessageUnit), 0);
    }
    static void reset_all() {
        reset_datastore();
        reset_resultdata();
        reset_base();
    }

    // Start the toolkit and the data store: NCDA work arrays, NMD MD-files
    // reserved (no file opened at start).
    int start(int ncda = 30, int nmd = 4) {
        Word lengt = 400000, nwr = 256;
        IDHS00("LENGT", lengt, 1);
        IDHS00("NWR", nwr, 1);
        std::vector<int> mmdfu;
        for (int k = 1; k <= nmd; ++k) mmdfu.push_back(-(30 + k));
        const std::vector<int> mcdfu = {10, 20};
        int istat = 0;
        KIFTOL(kPrintUnit, kPrintUnit, ncda, mcdfu, nmd, mmdfu, istat);
        set_dhs_print_unit(kPrintUnit);
        return istat;
    }

    // A new working file R1.KIN on unit 1, the input and output file.
    void open_new_kin() {
        FixedText st(8, "NEW");
        OPEN73(1, dir_.path().string() + "/", "R1", ".KIN", st);
        ASSERT_EQ(st.trimmed(), "EMPTY");
        int in = 1, out = 1, ierr = 0;
        SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
        ASSERT_GE(ierr, 0);
    }

    std::vector<std::string> printed() {
        EXPECT_EQ(recio::flush(kPrintUnit), 0);
        return test::read_lines(iw_);
    }
    bool printed_has(std::string_view text) {
        for (const auto& l : printed())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string messages() {
        EXPECT_EQ(recio::flush(kMessageUnit), 0);
        return test::read_file(dir_.file("msg.txt"));
    }

    test::TempDir dir_;
    std::string iw_;
};

}  // namespace brx::rdtest
