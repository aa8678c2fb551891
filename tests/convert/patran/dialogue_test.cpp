// The READ PATRAN dialogue: the load-case mapping it builds, the answers it
// refuses, and the gravity records its GRAVITY entries give.
#include <gtest/gtest.h>

#include <string>

#include "convert/patran/internal/state.h"
#include "convert/patran/patran.h"
#include "datastore/datastore.h"
#include "platform/recio.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "tests/cmdinput/session.h"

namespace brx::patran::test {
namespace {

constexpr int kUnit = 41;
// A whole model as small as the reader takes: a title, a summary announcing one node and no
// elements, that node at the origin, and end packet 99. It holds no loads, so the tests look at
// the mapping the dialogue leaves behind and not at converted records.
const char* const kFile =
    "25       0       0       1\nT\n26       0       0       1       1       0\n18-Oct-01   17:44:54         3.0\n"
    " 1       1       0       2\n             0.0             0.0             0.0\n1G       6       0       0  "
    "000000\n99       0       0       1\n";

// PATKMN on the small file with the answers TYPED; its status.
int run_dialogue(brx::test::CommandSession& s, const std::string& typed, int kind = kPatranKind) {
    s.terminal(typed);
    reset_patran();
    reset_datastore();
    reset_resultdata();
    Word lengt = 400000, nwr = 256;
    IDHS00("LENGT", lengt, 1);
    IDHS00("NWR", nwr, 1);
    const std::vector<int> mcdfu = {10, 20}, mmdfu = {-31, -32, -33, -34};
    int ncda = 30, istat = 0;
    KIFTOL(6, 6, ncda, mcdfu, 4, mmdfu, istat);
    EXPECT_EQ(istat, 0);
    // A W.KIN already in the folder would keep OPEN73 from answering EMPTY. ST goes in as the
    // request NEW and comes back as the outcome.
    std::filesystem::remove(s.file("W.KIN"));
    FixedText st(11, "NEW");
    OPEN73(1, s.file(""), "W", ".KIN", st);
    EXPECT_EQ(st.trimmed(), "EMPTY");
    brx::test::write_file(s.file("in.OUT"), kFile);
    EXPECT_EQ(
        recio::open(kUnit, {.file = s.file("in.OUT"), .status = recio::OpenStatus::Old, .action = recio::Action::Read}),
        0);
    // The unit is opened here but PATKMN closes it, also when it refuses an answer.
    PATKMN(kind, kUnit, 0, StlLibrarySettings{}, istat);
    EXPECT_FALSE(recio::is_open(kUnit));  // closed on every way out
    (void)CLOS73(1);
    return istat;
}

TEST(Dialogue, LoadCaseMapping) {
    brx::test::CommandSession s("");
    // Load case 7 as NORMAL and again as VECTOR; a GROUP 5 to 3 stores
    // nothing; an increment of 0 is asked again; 9 as GRAVITY.
    const int st = run_dialogue(s,
                                "1\nDIRECT\nSPEC\n"
                                "7\nNORMAL\nMID\n"
                                "7\nVECTOR\nGLOBAL\n1\n2\n3\nOUTSIDE\n"
                                "GROUP\n5\n3\n1\nNORMAL\nMID\n"
                                "GROUP\n20\n21\n0\n1\nTEMPERATURE\n"
                                "9\nGRAVITY\n0\n0\n-9.81\n"
                                "END\n");
    EXPECT_EQ(st, 0) << s.screen();
    const LoadCaseMapping& m = patran_state().mapping;
    EXPECT_EQ(m.entry[7].karvo_case, 1);
    EXPECT_EQ(m.entry[7].interpretation, interp::kNormal);
    EXPECT_EQ(m.entry[7].surface, 2);
    // Entry 7 is taken by the first answer, so the second goes to entry 1001, just past the
    // highest number that can be typed, and is chained from 7.
    EXPECT_EQ(m.entry[7].next, 1001);
    EXPECT_EQ(m.entry[1001].karvo_case, 2);
    EXPECT_EQ(m.entry[1001].interpretation, interp::kVector);
    EXPECT_EQ(m.entry[1001].transformation, -1);
    EXPECT_EQ(m.entry[1001].reals, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(m.entry[1001].surface, 3);
    // The group's NORMAL and MID are still asked for and consumed, but no case number is spent: 20
    // gets 3, straight after the 2 of the second answer for 7.
    EXPECT_EQ(m.entry[5].interpretation, interp::kOmitted);  // the empty group
    EXPECT_EQ(m.entry[20].karvo_case, 3);
    EXPECT_EQ(m.entry[21].karvo_case, 4);
    EXPECT_EQ(m.entry[9].karvo_case, 5);
    EXPECT_EQ(m.entry[9].reals[2], -9.81f);
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("PATRAN loadcase number      7 already referred     1 times"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Increment must not be 0"), std::string::npos) << screen;
}

TEST(Dialogue, RefusedAnswersEndTheCommandAndCloseTheFile) {
    struct Case {
        std::string typed;
        int kind;
        const char* message;
    };
    // The typed answers stop at the refused one, without END. 1001 is the first number out of
    // range; 99999999 lies far beyond the table. For INTERGRAPH, 2 as the first load case is
    // refused, and so is VECTOR even for load case 1.
    const Case cases[] = {
        {"1\nDIRECT\nSPEC\n1001\nNORMAL\nMID\n", kPatranKind, "Loadcase number   1001 out of range"},
        {"1\nDIRECT\nSPEC\n99999999\nNORMAL\nMID\n", kPatranKind, "Loadcase number 99999999 out of range"},
        {"1\nDIRECT\nSPEC\n2\nNORMAL\nMID\n", kIntergraphKind, "Loadcase numbers may not be renumbered, but must be"},
        {"1\nDIRECT\nSPEC\n1\nVECTOR\n", kIntergraphKind, "when translating to INTERGRAPH"},
    };
    for (const Case& c : cases) {
        // A new session for each case keeps an earlier message off the screen searched below.
        brx::test::CommandSession s("");
        EXPECT_NE(run_dialogue(s, c.typed, c.kind), 0) << c.message;
        EXPECT_NE(s.screen().find(c.message), std::string::npos) << s.screen();
    }
}

}  // namespace
}  // namespace brx::patran::test
