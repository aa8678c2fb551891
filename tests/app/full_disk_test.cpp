// A disk that fills while WRITE writes a file hierarchy: the program binary
// runs in a child whose file-size limit is one byte less than the first
// first-level file, so that the one write that fails is that file's last,
// made when the file is closed. The working file is a permanent one opened
// read-only, and every other file of the session (the data store's scratch
// files included) stays below the limit.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "platform/recio.h"
#include "resultdata/toolkit.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

struct Rec {
    std::string name;
    std::vector<float> v;
};

void write_kif(const std::string& path, const std::vector<Rec>& recs) {
    ASSERT_EQ(recio::open(60, {.file = path, .status = recio::OpenStatus::Replace}), 0);
    int nrec = 0, iostat = 0;
    for (const Rec& r : recs) {
        PUTIFR(60, 1, r.name, r.v, static_cast<int>(r.v.size()), {}, nrec, iostat);
        ASSERT_EQ(iostat, 0) << r.name;
    }
    ASSERT_EQ(recio::close(60), 0);
    const std::string zeros = "            0.00            0.00            0.00\n";
    write_file(path, read_file(path) + "IEND                1.00" + zeros + "IEND                2.00" + zeros);
}

// A superelement of N nodes with their coordinates.
std::vector<Rec> superelement(int nodes) {
    std::vector<Rec> m = {{"IDENT", {1, 1, 0, 0}}};
    for (int n = 1; n <= nodes; ++n) m.push_back({"GNODE", {static_cast<float>(n), static_cast<float>(n), 6, 0}});
    for (int n = 1; n <= nodes; ++n) {
        const float x = static_cast<float>(n);
        m.push_back({"GCOORD", {x, 0.5f * x, 0.25f * x, 0}});
    }
    return m;
}

RunResult batch(const TempDir& dir, const std::string& name, const std::string& commands) {
    write_file(dir.file(name + "-cmds.JNL"), commands);
    return run_brendax({"/NAME=" + name, "/FORCED-EXIT", "/COMMAND=" + name + "-cmds"}, dir.path());
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

TEST(FullDisk, FailedCloseOfAFirstLevelFileFailsTheWriteAndTheBatchRun) {
    TempDir dir;
    write_kif(dir.file("top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                     {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                     {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                     {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}});
    // Larger than what the data store writes into its scratch files at start.
    write_kif(dir.file("R2H2.KIF"), superelement(36000));
    write_kif(dir.file("R3H3.KIF"), superelement(4));
    const RunResult made = batch(dir, "make",
                                 " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                 " READ KIF-FORMATTED ' ' top ALL\n");
    ASSERT_EQ(made.exit_code, 0) << made.out;

    // Without a limit the hierarchy is written whole: the sizes the limit
    // is set between.
    std::filesystem::create_directories(dir.file("whole"));
    const std::string write = " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n WRITE KIF-FORMATTED '";
    const RunResult whole = batch(dir, "whole", write + "whole/' top ALL\n");
    ASSERT_EQ(whole.exit_code, 0) << whole.out;
    const auto big = std::filesystem::file_size(dir.file("whole/R2H2.KIF"));
    std::uintmax_t others = whole.out.size();
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file() && e.path().filename() != "R2H2.KIF" && e.path().filename() != "work.KIN")
            others = std::max(others, e.file_size());
    ASSERT_LT(others, big - 1) << "the first-level file must be the one file the limit stops";

    std::filesystem::create_directories(dir.file("o"));
    const int code = exit_code_in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{big - 1, big - 1};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 90;
        return batch(dir, "full", write + "o/' top ALL\n").exit_code;
    });
    const std::string log = read_file(dir.file("BRENDAX.MLG"));
    EXPECT_EQ(code, 1) << log;
    EXPECT_TRUE(has(log, "WRITING FILE: o/R2H2.KIF")) << log;
    EXPECT_TRUE(has(log, "FILE SIZE LIMIT EXCEEDED\n     FILE NAME = o/R2H2.KIF")) << log;
    // The WRITE ended at the failure: the next superelement is not written.
    EXPECT_FALSE(std::filesystem::exists(dir.file("o/R3H3.KIF"))) << log;
    // The session went on to its orderly end.
    EXPECT_TRUE(has(read_file(dir.file("full.JNL")), "%% CLOSED DATE:"));
}

}  // namespace
}  // namespace brx::test
