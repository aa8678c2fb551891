// COPY, CHANGE and CREATE: the checks before the working file is touched,
// the CREATE menu's remembered choice, the texts. (Their work on files is
// tested end to end in tests/app/copy_test.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "results/internal/copy.h"
#include "results/results.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"

namespace brx::results {
namespace {

// Runs result commands through a scripted command session and checks what they print and what they
// leave in the shared command loop state. The command tests reset the services, register the
// commands, open a session with the typed answers, set the state and only then run the command.
// The last test calls SWIVER directly: operation 1 stores a switch, operation 2 reads it back
// through the third argument.
struct Case {
    const char* word;
    int data_read, mode;
    const char* typed;
    const char* line1;
    const char* line2;  // or nullptr
};

// The rows also fix the order of the checks. CHANGE with no data read and mode 2 reports the
// missing data, so that check comes before write protection; COPY reports protection even with no
// data read.
TEST(ResultCommands, RefusalsAndTheirTexts) {
    const Case cases[] = {
        {"COPY", 0, 2, "", "ERROR: File is protected against writing.", "       COPY command cannot be used."},
        {"COPY", 0, 0, "", "ERROR: COPY source file is undefined.", "   ==> Use SET COPY SOURCE-FILE ..."},
        {"CHANGE", 0, 2, "", "ERROR: No input data read, use READ command.", nullptr},
        {"CHANGE", 1, 2, "", "ERROR: File is protected against writing.", "       CHANGE command cannot be used."},
        {"CREATE", 0, 0, "VIMBRAL\n", "ERROR: No input data read, use READ command.", nullptr},
        {"CREATE", 1, 0, "VIMBRAL\n", "ERROR: It is no longer possible to create aVIMBRAL database.",
         "       A previous version of BRENDAX must be used."},
        {"CREATE", 1, 0, "TESS\n", "ERROR: It is no longer possible to create aTESSOLANT database.",
         "       A previous version of BRENDAX must be used."},
        {"CREATE", 1, 2, "RESULT\n", "ERROR: File is protected against writing.",
         "       Result-Combinations cannot be defined."},
        {"CREATE", 0, 2, "HYDRO\n", "ERROR: No input data read, use READ command.", nullptr},
    };
    for (const Case& c : cases) {
        // Services are reset for each row, so a failure mark or a setting left by the row before
        // cannot satisfy the checks of this one.
        reset_services();
        register_commands();
        test::CommandSession s(c.typed);
        CommandLoopState& st = command_loop_state();
        st.data_read = c.data_read;
        st.mode = c.mode;
        run_command(c.word, st);
        EXPECT_TRUE(st.failed) << c.word << c.typed;
        // A refused command must leave the state as it was set, so a later command still sees the
        // same data and mode.
        EXPECT_EQ(st.data_read, c.data_read);
        EXPECT_EQ(st.mode, c.mode);
        const std::string screen = s.screen();
        const std::size_t at = screen.find(c.line1);
        // Stops the test here when the first line is missing, because the position found is the
        // start of the next search: the second line must come after the first.
        ASSERT_NE(at, std::string::npos) << c.word << " " << c.typed << screen;
        if (c.line2) {
            EXPECT_NE(screen.find(std::string(c.line2), at), std::string::npos) << screen;
        }
    }
    reset_services();
}

// The CREATE menu has no default; the choice made is remembered.
TEST(ResultCommands, CreateRemembersTheChoice) {
    reset_services();
    register_commands();
    test::CommandSession s("TESS\n");
    CommandLoopState& st = command_loop_state();
    st.data_read = 1;
    run_command("CREATE", st);
    // TESS is stored as choice 2 even though the command then refuses to create that database.
    EXPECT_EQ(st.create_choice, 2);
    EXPECT_NE(s.screen().find("ERROR: It is no longer possible to create aTESSOLANT database."), std::string::npos)
        << s.screen();
    reset_services();
}

}  // namespace
}  // namespace brx::results

namespace brx::results {
namespace {

// Verification switches compare whole data type names: GCHANR is not
// GCHAN, GECCEN not GECC; the list holds at most 100 names.
TEST(VerificationSwitches, NamesAreComparedWhole) {
    reset_results();
    test::CommandSession s("");
    int flag = 0;
    SWIVER(1, "GCHANR", flag);
    SWIVER(1, "GECCEN", flag);
    const std::pair<const char*, int> cases[] = {
        {"GCHANR", 0}, {"GCHAN", 1}, {"GECCEN", 0}, {"GECC", 1}, {"GCOORD", 1}};
    for (const auto& [name, want] : cases) {
        // The start value is neither 0 nor 1, so a query that writes no answer fails the
        // comparison.
        int on = -7;
        SWIVER(2, name, on);
        EXPECT_EQ(on, want) << name;
    }
    // Switching GCHAN on changes nothing of GCHANR.
    flag = 1;
    SWIVER(1, "GCHAN", flag);
    int on = -7;
    SWIVER(2, "GCHANR", on);
    EXPECT_EQ(on, 0);
    EXPECT_NE(s.screen().find("Verification of \"GCHANR  \" is switched OFF"), std::string::npos) << s.screen();

    // Fills the list from its present size with distinct names; with two names in it, k runs from
    // 2 to 99 and adds 98.
    for (int k = static_cast<int>(results_state().verification_off.size()); k < kMaxVerificationOff; ++k) {
        flag = 0;
        SWIVER(1, "T" + std::to_string(k), flag);
    }
    ASSERT_EQ(results_state().verification_off.size(), static_cast<std::size_t>(kMaxVerificationOff));
    flag = 0;
    // With the list full, one more name is refused with a message, and the query below still
    // answers 1, switched on.
    SWIVER(1, "GELMNT1", flag);
    on = -7;
    SWIVER(2, "GELMNT1", on);
    EXPECT_EQ(on, 1);
    EXPECT_NE(s.screen().find("no more than 100 data types can be switched OFF."), std::string::npos) << s.screen();
    reset_results();
    reset_services();
}

}  // namespace
}  // namespace brx::results
