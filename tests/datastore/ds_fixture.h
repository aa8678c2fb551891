// Shared fixture of the data store tests: a fresh data store whose print
// unit IW writes to a file of the test's own folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "datastore/datastore.h"
#include "datastore/internal/dhs.h"
#include "platform/recio.h"
#include "tests/support/test_support.h"

namespace brx::dstest {

inline constexpr int kPrintUnit = 61;

class DsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_datastore();
        out_ = dir_.file("iw.txt");
        ASSERT_EQ(recio::open(kPrintUnit, {.file = out_, .status = recio::OpenStatus::Replace}), 0);
        dhs_par().IW = kPrintUnit;
    }
    void TearDown() override {
        reset_datastore();
        EXPECT_EQ(recio::close(kPrintUnit), 0);
    }

    std::vector<std::string> printed() {
        EXPECT_EQ(recio::flush(kPrintUnit), 0);
        return test::read_lines(out_);
    }
    bool printed_has(std::string_view text) {
        for (const auto& l : printed())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Forget what was printed so far.
    void clear_printed() {
        EXPECT_EQ(recio::close(kPrintUnit), 0);
        ASSERT_EQ(recio::open(kPrintUnit, {.file = out_, .status = recio::OpenStatus::Replace}), 0);
    }

    // Start the data store with nmdf reserved data files and no CD storage.
    void start(Word nmdf = 3, Word lengt = 200000, Word nwr = 256) {
        dhs_par().LENGT = lengt;
        dhs_par().NWR = nwr;
        std::vector<Word> mnws(static_cast<std::size_t>(nmdf), 1), mmdfu(static_cast<std::size_t>(nmdf), 0);
        Word nsf = 0, w = 0;
        OPEN00(0, nmdf, nsf, w, {}, mnws, {}, mmdfu, {});
    }

    // Open data file f under name with status; negative unit: no account.
    std::string open_file(Word f, const std::string& name, std::string_view status, Word nws = 1) {
        FixedText cname(512, name), cstat(8, status);
        MAOP02(f, nws, -(40 + f), cname, cstat);
        return std::string(cstat.trimmed());
    }

    std::string path(const std::string& name) const { return dir_.file(name); }

    test::TempDir dir_;
    std::string out_;
};

}  // namespace brx::dstest
