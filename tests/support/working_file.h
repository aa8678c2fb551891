// A working file for the tests that drive the result data routines in their
// own process: the libraries reset, a command session on the record units
// (no journal), the data store started small, and a new working file
// W1.KIN in a folder of the test's own, opened as file 1 and selected for
// input and output. Each test starts from it and leaves nothing behind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/fixed_text.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"
#include "tests/support/test_support.h"

namespace brx::test {

// The data store started small, printing on the terminal output unit.
inline void start_data_store() {
    Word lengt = 400000, nwr = 256;
    IDHS00("LENGT", lengt, 1);
    IDHS00("NWR", nwr, 1);
    const std::vector<int> mcdfu = {10, 20};
    const std::vector<int> mmdfu = {-31, -32, -33, -34};
    int ncda = 30, istat = -99;
    KIFTOL(6, 6, ncda, mcdfu, 4, mmdfu, istat);
    ASSERT_EQ(istat, 0);
}

// A new working file NAME.KIN in DIR opened as file 1, selected for input
// and output.
inline void open_new_working_file(const TempDir& dir, const std::string& name) {
    FixedText st(8, "NEW");
    OPEN73(1, dir.path().string() + "/", name, ".KIN", st);
    ASSERT_EQ(st.trimmed(), "EMPTY");
    int in = 1, out = 1, ierr = -99;
    SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
    ASSERT_GE(ierr, 0);
}

class WorkingFileTest : public ::testing::Test {
protected:
    // The session's terminal input TERMINAL, and its journal when JOURNAL.
    explicit WorkingFileTest(std::string terminal = "", bool journal = false)
        : terminal_(std::move(terminal)), journal_(journal) {}
    void SetUp() override {
        reset_all();
        session = std::make_unique<CommandSession>(terminal_, journal_);
        ASSERT_NO_FATAL_FAILURE(start_data_store());
        ASSERT_NO_FATAL_FAILURE(open_new_working_file(dir, "W1"));
    }
    void TearDown() override {
        reset_all();
        session.reset();
    }
    static void reset_all() {
        reset_services();
        reset_resultdata();
        reset_datastore();
    }
    TempDir dir;
    std::unique_ptr<CommandSession> session;

private:
    std::string terminal_;
    bool journal_;
};

// Record NAME of WORDS put on the current output.
inline void put_record(const std::string& name, std::vector<float> words) {
    int maxnw = static_cast<int>(words.size()), ierr = -99;
    PRES73(name, static_cast<int>(words.size()), words, maxnw, ierr);
    ASSERT_GE(ierr, 0) << name;
}

// The current output saved as superelement 1 (again: it is there already).
inline void save_superelement() {
    const int ps = PSEL73(1);
    ASSERT_TRUE(ps == 0 || ps == rc::kReferenceExists) << ps;
}

}  // namespace brx::test
