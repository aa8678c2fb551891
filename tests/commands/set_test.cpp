// The settings of SET that need no working file: the nodal averaging filter,
// the TESSOLANT options and SET COPY through the command table.
#include <gtest/gtest.h>

#include <string>

#include "cmdinput/cmdinput.h"
#include "commands/commands.h"
#include "commands/internal/settings.h"
#include "datastore/datastore.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"

namespace brx::commands {
namespace {

class SetCommand : public ::testing::Test {
protected:
    void SetUp() override {
        reset_services();
        reset_commands();
        register_commands();
        NI3781();
    }
    void TearDown() override {
        reset_services();
        reset_commands();
    }
    // SET with the rest of the line TYPED, as the main loop runs it.
    std::string run(const std::string& typed) {
        test::CommandSession s("SET " + typed + "\n");
        static constexpr std::array<std::string_view, 1> kMenu = {"SET"};
        int command = 0;
        NXTCOM(command, "#", kMenu);
        EXPECT_FALSE(TRMNAT());
        run_command("SET", command_loop_state());
        return s.screen();
    }
};

TEST_F(SetCommand, AveragingFilter) {
    int flag = 1;
    AVGFLT(1, 15, flag);
    flag = 0;
    AVGFLT(1, 24, flag);
    int got = -1;
    AVGFLT(2, 15, got);
    EXPECT_EQ(got, 1);
    AVGFLT(2, 24, got);
    EXPECT_EQ(got, 0);
    AVGFLT(2, 26, got);  // no entry: the flag of all types
    EXPECT_EQ(got, 1);
    // ALL, EXCLUDE: every per-type entry goes, every type is excluded.
    run("VIMBRAL-SELECTION AVERAGE ELEMENT-TYPE ALL EXCLUDE END END");
    for (int type : {15, 24, 26}) {
        AVGFLT(2, type, got);
        EXPECT_EQ(got, 0) << type;
    }
    // A named type: its default is the other of its current flag.
    run("VIMBRAL-SELECTION AVERAGE ELEMENT-TYPE BEAM-2NODES INCLUDE END END");
    AVGFLT(2, 15, got);
    EXPECT_EQ(got, 1);
    AVGFLT(2, 24, got);
    EXPECT_EQ(got, 0);
    run("VIMBRAL-SELECTION AVERAGE TOLERANCE 12.5 END END");
    EXPECT_FLOAT_EQ(file_type_table().average_angle, 12.5f);
    const std::string screen = run("VIMBRAL-SELECTION AVERAGE TOLERANCE 200 END END");
    EXPECT_NE(screen.find("Tolerance value ignored, should be [0.,180.]"), std::string::npos) << screen;
    EXPECT_FLOAT_EQ(file_type_table().average_angle, 12.5f);
}

TEST_F(SetCommand, TessolantOptions) {
    ASSERT_EQ(TSLDEF(), kCommandDone);
    run("TESSOLANT-SELECTION ELEMENT-FORCES OFF FATIGUE-INTERPRETATION DETERMINISTIC "
        "IGNORE-INITIAL-RESULTS 3 END END");
    EXPECT_EQ(file_type_table().tessolant, (std::array<int, 4>{1, 2, -1, 2}));
    int n = -1;
    TSROFF(1, n);
    EXPECT_EQ(n, 3);
    const std::string screen = run("TESSOLANT-SELECTION IGNORE-INITIAL-RESULTS -2 END END");
    EXPECT_NE(screen.find("Number of resultcases must be greater than zero."), std::string::npos) << screen;
    EXPECT_NE(screen.find("Given value is ignored: -2"), std::string::npos) << screen;
    TSROFF(1, n);
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(command_loop_state().failed);
}

TEST_F(SetCommand, CopyGoesThroughTheCommandTable) {
    std::string screen = run("COPY END");
    EXPECT_NE(screen.find("ERROR: SET COPY is not available in this build."), std::string::npos) << screen;
    int called = 0;
    register_command("SET COPY", [&](CommandLoopState&) { ++called; });
    run("COPY END");
    EXPECT_EQ(called, 1);
}

TEST_F(SetCommand, ResultTypeListsStartWithTheirDefaults) {
    RTYDEF();
    EXPECT_TRUE(result_type_selected(kElement, "G-STRESS"));
    EXPECT_FALSE(result_type_selected(kElement, "S-LOAD"));
    run("VIMBRAL-SELECTION ELEMENT S-LOAD ON G-STRESS OFF END END END");
    EXPECT_TRUE(result_type_selected(kElement, "S-LOAD"));
    EXPECT_FALSE(result_type_selected(kElement, "G-STRESS"));
    // The last name took the place of the one switched off.
    const auto list = result_types(kElement);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], "S-LOAD");
}

// The extension file's size is asked in bytes; the working file's capacity
// is set in the data store's words of 8 bytes.
TEST_F(SetCommand, ExtensionSizeInDataStoreWords) {
    test::TempDir dir;
    test::CommandSession s("SET EXTENSION-WORKING-FILE " + dir.path().string() + "/ more 800000 END\n");
    reset_resultdata();
    reset_datastore();
    Word lengt = 400000, nwr = 256;
    IDHS00("LENGT", lengt, 1);
    IDHS00("NWR", nwr, 1);
    const std::vector<int> mcdfu = {10, 20};
    const std::vector<int> mmdfu = {-31, -32, -33, -34, -35, -36};
    int ncda = 30, istat = -99;
    KIFTOL(6, 6, ncda, mcdfu, 6, mmdfu, istat);
    ASSERT_EQ(istat, 0);
    set_dhs_print_unit(6);
    FixedText st(8, "NEW");
    OPEN73(1, dir.path().string() + "/", "work", ".KIN", st);
    ASSERT_EQ(st.trimmed(), "EMPTY");
    static constexpr std::array<std::string_view, 1> kMenu = {"SET"};
    int command = 0;
    NXTCOM(command, "#", kMenu);
    ASSERT_FALSE(TRMNAT());
    run_command("SET", command_loop_state());
    EXPECT_NE(s.screen().find("EXTENSION WORKING FILE OPENED."), std::string::npos) << s.screen();
    EXPECT_EQ(md_capacity(1), 100000);
    EXPECT_TRUE(md_extension(1) > 0);
    reset_resultdata();
    reset_datastore();
}

// RTYCHK answers from the result type lists; a position it does not know
// keeps the one asked last, and AVERAGED-SURFACE is always selected.
TEST_F(SetCommand, ResultTypeCheck) {
    RTYDEF();
    struct Row {
        const char* position;
        const char* type;
        int flag;
    };
    const Row rows[] = {
        {"ELEMENT", "S-LOAD", 0},         {"ELEMENT", "G-STRESS", 1}, {"OTHER", "S-FORCE", 1},
        {"NODAL", "DISPLACE", 1},         {"", "S-FORCE", 0},         {"GAUSSIAN", "P-STRESS", 1},
        {"NODAL", "AVERAGED-SURFACE", 1},
    };
    for (const Row& r : rows) {
        int flag = -1;
        RTYCHK(r.position, r.type, flag);
        EXPECT_EQ(flag, r.flag) << r.position << " " << r.type;
    }
}

}  // namespace
}  // namespace brx::commands
