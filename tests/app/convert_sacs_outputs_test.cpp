// CONVERT SACS-TO-FEM through the program binary, where its outputs meet the
// session: a write that fails names the file it was writing, and a model
// named after the session's journal is refused before it touches it. Each
// ends the batch run with exit code 1.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/convert/sacs/model_fixture.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

using sacs::test::card;

// Joint K as four characters: "J" and three base-36 digits.
std::string joint(int k) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return std::string{'J', digits[(k / 1296) % 36], digits[(k / 36) % 36], digits[k % 36]};
}

// A chain of N tube members along X between N + 1 joints, the first held.
std::string chain(int n) {
    std::vector<std::string> cards = {
        card({{1, "OPTIONS"}, {14, "MN"}}),
        card({{1, "GRUP"}}),
        card({{1, "GRUP"}, {6, "TUB"}, {18, " 50.00"}, {24, " 2.000"}, {31, "21.00"}, {36, " 8.00"}, {41, "35.50"}}),
        card({{1, "MEMBER"}}),
    };
    for (int k = 1; k <= n; ++k) cards.push_back(card({{1, "MEMBER"}, {8, joint(k)}, {12, joint(k + 1)}, {17, "TUB"}}));
    cards.push_back(card({{1, "JOINT"}}));
    char x[32];
    for (int k = 1; k <= n + 1; ++k) {
        std::snprintf(x, sizeof x, "%7.2f", static_cast<double>(k % 10000));
        cards.push_back(card(
            {{1, "JOINT"}, {7, joint(k)}, {12, x}, {26, k >= 10000 ? "  10.00" : ""}, {55, k == 1 ? "111111" : ""}}));
    }
    cards.push_back("END");
    return sacs::test::lines(cards);
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// The file-size limit falls inside the .FEM file, above every other file
// of the session (the data store's scratch files at start included): the
// write that fails is the .FEM file's, and the message says so by the
// file's name.
TEST(ConvertSacsOutputs, AFailedWriteNamesItsFile) {
    TempDir dir;
    write_file(dir.file("chain.INP"), chain(12000));
    write_file(dir.file("cmds.JNL"), " CONVERT SACS-TO-FEM chain MILLIMETER NEWTON ' ' 1\n");
    const RunResult whole = run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
    ASSERT_EQ(whole.exit_code, 0) << whole.out;
    const auto fem = std::filesystem::file_size(dir.file("T1.FEM"));
    std::uintmax_t others = whole.out.size();
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.is_regular_file() && e.path().filename() != "T1.FEM") others = std::max(others, e.file_size());
    ASSERT_LT(2 * others, fem) << "the .FEM file must be the one file the limit stops";
    for (const char* f : {"T1.FEM", "chain.CHK", "chain.USF", "chain.JNL", "chain.ROS", "chain.CMB"})
        std::filesystem::remove(dir.file(f));

    const rlim_t limit = static_cast<rlim_t>(others + (fem - others) / 2);
    const int code = exit_code_in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 90;
        return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path()).exit_code;
    });
    const std::string log = read_file(dir.file("BRENDAX.MLG"));
    EXPECT_EQ(code, 1) << log;
    EXPECT_TRUE(has(log, "ERROR - Writing an output of the conversion failed:")) << log;
    EXPECT_TRUE(has(log, "FILE NAME = T1.FEM")) << log;
    EXPECT_FALSE(has(log, "Conversion Finished")) << log;
    EXPECT_FALSE(std::filesystem::exists(dir.file("T1.FEM"))) << log;
}

// The member list of a model named BRENDAX would be BRENDAX.JNL, the
// session's own journal: refused before any output is opened, saying so;
// the journal goes on as the journal.
TEST(ConvertSacsOutputs, AModelNamedAfterTheJournalIsRefused) {
    TempDir dir;
    write_file(dir.file("BRENDAX.INP"), chain(2));
    write_file(dir.file("cmds.JNL"), " CONVERT SACS-TO-FEM BRENDAX MILLIMETER NEWTON ' ' 1\n");
    const RunResult r = run_brendax({"/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "An output of this model clashes with the session journal:")) << r.out;
    EXPECT_TRUE(has(r.out, "FILE NAME = BRENDAX.JNL")) << r.out;
    EXPECT_FALSE(has(r.out, "Conversion Finished")) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("T1.FEM")));
    const std::string journal = read_file(dir.file("BRENDAX.JNL"));
    EXPECT_TRUE(has(journal, "CONVERT SACS-TO-FEM BRENDAX")) << journal;
    EXPECT_FALSE(has(journal, "% element=")) << journal;
    // Under another journal the same model converts.
    const RunResult other = run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
    EXPECT_EQ(other.exit_code, 0) << other.out;
    EXPECT_TRUE(has(read_file(dir.file("BRENDAX.JNL")), "% element=     1 node1=  J001"));
}

}  // namespace
}  // namespace brx::test
