// A working file whose allocation account would hand out the words it
// holds (its first free word set back below what the file has written), in
// runs of the program binary: it is taken up for writing all the same (a
// file whose top area was given back before its close looks the same), the
// user is told, and what a later command writes goes past the words
// written: the model and the results it held stay whole, also in the next
// session.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

// The bytes of a working file with the first free word of its allocation
// account set back to where a fresh account starts (the lowest word it
// hands out again): every word the file holds would be handed out anew.
std::string with_account_set_back(std::string kin) {
    const auto word = [&kin](std::size_t k) {
        std::int32_t v = 0;
        std::memcpy(&v, kin.data() + 4 * k, 4);
        return v;
    };
    for (std::size_t k = 0; 4 * (k + 18) <= kin.size() && k < 1024; ++k) {
        if (word(k) != 2051 || kin.compare(4 * (k + 1), 8, "ALLOCATE") != 0) continue;
        // The ten account words as 8-byte words from word k + 4: the mark
        // (the fifth) takes the lowest word handed out again (the seventh).
        std::memcpy(kin.data() + 4 * (k + 12), kin.data() + 4 * (k + 16), 8);
        return kin;
    }
    ADD_FAILURE() << "no ALLOCATE record in the head";
    return kin;
}

TEST(DamagedAccount, WhatComesNextGoesPastTheWordsWritten) {
    TempDir dir;
    write_kif(dir.file("plate.KIF"), stress_plate());
    const std::string both =
        " READ KIF-FORMATTED ' ' plate ALL\n MERGE KIF-FORMATTED ' ' plate ALL\n WRITE KIF-FORMATTED ' ' want ALL\n";
    ASSERT_EQ(batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' clean NEW\n" + both).exit_code, 0);
    // DATE records left out: they hold the time of the run.
    const std::string want = records_of(dir.file("want.KIF"));
    ASSERT_EQ(batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' plate ALL\n").exit_code, 0);
    write_file(dir.file("work.KIN"), with_account_set_back(read_file(dir.file("work.KIN"))));

    const RunResult r = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                  " MERGE KIF-FORMATTED ' ' plate ALL\n"
                                  " WRITE KIF-FORMATTED ' ' out ALL\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "THE ALLOCATION ACCOUNT OF THE FILE HANDS OUT WORDS THE FILE HOLDS")) << r.out;
    EXPECT_EQ(records_of(dir.file("out.KIF")), want) << r.out;
    const RunResult again =
        batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' again ALL\n");
    EXPECT_EQ(again.exit_code, 0) << again.out;
    EXPECT_EQ(records_of(dir.file("again.KIF")), want) << again.out;
}

}  // namespace
}  // namespace brx::test
