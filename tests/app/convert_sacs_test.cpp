// CONVERT SACS-TO-FEM through the program binary in batch: the .FEM file it
// writes reads back with READ FEM-FORMATTED and writes out again; a failed
// conversion is reported, keeps the last good outputs, lets the session go
// on and ends the batch run with exit code 1; one that completed with its
// losses listed ends it with 3.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/convert/sacs/model_fixture.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

using sacs::test::card;

std::string model() {
    // OPTIONS MN; a 10 m member between two joints with an I section.
    return sacs::test::lines(sacs::test::small_model({
        card({{1, "LOAD"}}),
        card({{1, "LOADCN"}, {7, "1"}}),
        card({{1, "LOAD"}, {6, "Z"}, {8, " 102"}, {17, "  10.00"}, {61, "GLOB"}, {66, "JOIN"}}),
    }));
}

// The model with a joint load in another system than GLOB: left out, and
// the account lists it.
std::string lossy_model() {
    std::string lossy = model();
    lossy.insert(lossy.rfind("END"),
                 card({{1, "LOAD"}, {6, "Z"}, {8, " 102"}, {17, "  10.00"}, {61, "MEMB"}, {66, "JOIN"}}) + "\n");
    return lossy;
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

RunResult batch(const TempDir& dir, const std::string& commands) {
    write_file(dir.file("cmds.JNL"), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
}

TEST(ConvertSacs, FemFileReadsBackAndWritesOut) {
    TempDir dir;
    write_file(dir.file("jacket.INP"), model());
    const RunResult r = batch(dir,
                              " CONVERT SACS-TO-FEM jacket METER KILONEWTON ' ' 3\n"
                              " READ FEM-FORMATTED ' ' T3 ALL\n"
                              " WRITE KIF-FORMATTED ' ' back ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, " Conversion Finished !")) << r.out;
    const std::string fem = read_file(dir.file("T3.FEM"));
    EXPECT_EQ(fem.substr(0, 72), "IDENT     1.00000000E+00  3.00000000E+00  0.00000000E+00  0.00000000E+00");
    const std::string kif = read_file(dir.file("back.KIF"));
    for (const char* rec :
         {"GNODE", "GCOORD", "GELMNT1", "GELREF1", "GIORH", "GBEAMG", "MISOSEL", "BNBCD", "GSETMEMB", "BNLOAD"})
        EXPECT_TRUE(has(kif, rec)) << rec << "\n" << kif.substr(0, 2000) << r.out;
    // 10 m in metres, 10 kN in kilonewton.
    EXPECT_TRUE(has(kif, "1.00000000E+01")) << kif.substr(0, 2000);
    for (const char* side : {"jacket.CHK", "jacket.USF", "jacket.JNL", "jacket.ROS", "jacket.CMB"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(side))) << side;
}

TEST(ConvertSacs, BadInputIsReportedAndTheSessionGoesOn) {
    TempDir dir;
    write_file(dir.file("jacket.INP"), model());
    std::string bad = model();
    bad.replace(bad.find("  10.00"), 7, "  1x.00");
    write_file(dir.file("bad.INP"), bad);
    const RunResult first = batch(dir, " CONVERT SACS-TO-FEM jacket MILLIMETER NEWTON ' ' 1\n");
    ASSERT_EQ(first.exit_code, 0) << first.out;
    const std::string good = read_file(dir.file("T1.FEM"));
    const RunResult r = batch(dir,
                              " CONVERT SACS-TO-FEM nosuch MILLIMETER NEWTON ' ' 1\n"
                              " CONVERT SACS-TO-FEM jacket FEET NEWTON ' ' 1\n"
                              " CONVERT SACS-TO-FEM bad MILLIMETER NEWTON ' ' 2\n"
                              " CONVERT SACS-TO-FEM jacket MILLIMETER NEWTON ' ' 5\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "SACS input file does not exist.")) << r.out;
    EXPECT_TRUE(has(r.out, "Mixing of English and SI units not supported")) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR - Reading JOINT from scratch file")) << r.out;
    EXPECT_EQ(read_file(dir.file("T1.FEM")), good);
    EXPECT_TRUE(std::filesystem::exists(dir.file("T5.FEM"))) << r.out;
    // The failed conversion leaves no outputs; its unreadable card is told
    // on the screen.
    EXPECT_TRUE(has(r.out, "1x.00")) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("T2.FEM")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.CHK")));
}

// Two failed runs in a row and a StruCAD file of bytes: the outputs of the
// last good conversion stay whole, no empty .bak takes their place, and the
// batch run ends with exit code 1.
TEST(ConvertSacs, FailedRunsKeepTheLastGoodOutputs) {
    TempDir dir;
    write_file(dir.file("jacket.INP"), model());
    ASSERT_EQ(batch(dir, " CONVERT SACS-TO-FEM jacket MILLIMETER NEWTON ' ' 1\n").exit_code, 0);
    const std::string good = read_file(dir.file("T1.FEM"));
    const std::string good_chk = read_file(dir.file("jacket.CHK"));
    std::string bad = model();
    bad.replace(bad.find(" 102", bad.find("MEMBER  ")), 4, " 999");  // a member to no joint
    write_file(dir.file("jacket.INP"), bad);
    std::string bytes;
    for (int k = 0; k < 3000; ++k) bytes.push_back(k % 71 == 70 ? '\n' : static_cast<char>((k * 7919 + 13) % 256));
    write_file(dir.file("jacket.S3D"), bytes);
    const RunResult r = batch(dir,
                              " CONVERT SACS-TO-FEM jacket MILLIMETER NEWTON ' ' 1\n"
                              " CONVERT SACS-TO-FEM jacket MILLIMETER NEWTON ' ' 1\n"
                              " CONVERT STRUCAD-TO-FEM jacket MILLIMETER NEWTON ' ' 1\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR - node   999   , coordinates not found")) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR - No StruCAD*3D card in the model file")) << r.out;
    EXPECT_FALSE(has(r.out, "Conversion Finished")) << r.out;
    EXPECT_EQ(read_file(dir.file("T1.FEM")), good);
    EXPECT_EQ(read_file(dir.file("jacket.CHK")), good_chk);
    for (const char* f :
         {"T1.FEM.bak", "jacket.CHK.bak", "jacket.USF.bak", "jacket.JNL.bak", "jacket.ROS.bak", "jacket.CMB.bak"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(f))) << f;
}

// Sessions converting the same model in one folder at the same time: every
// run succeeds, and each output, the load combinations file included, is
// one run's whole output (a run reads its .FEM back from the file it wrote,
// never by a name that another session's output may take meanwhile).
TEST(ConvertSacs, SessionsConvertingInOneFolderEachGetWholeOutputs) {
    TempDir dir;
    std::string m = model();
    m.insert(m.rfind("END"), card({{1, "LCOMB"}, {7, "C1"}, {12, "1"}, {16, " 1.500"}}) + "\n");
    write_file(dir.file("jacket.INP"), m);
    const RunResult first = batch(dir, " CONVERT SACS-TO-FEM jacket METER KILONEWTON ' ' 3\n");
    ASSERT_EQ(first.exit_code, 0) << first.out;
    const std::string cmb = read_file(dir.file("jacket.CMB"));
    ASSERT_TRUE(has(cmb, "BNLOAD")) << cmb;
    constexpr int kSessions = 4;
    std::vector<RunResult> runs(kSessions);
    std::vector<std::thread> sessions;
    for (int n = 0; n < kSessions; ++n)
        sessions.emplace_back([&, n] {
            const std::string name = "s" + std::to_string(n);
            write_file(dir.file(name + ".JNL"),
                       " CONVERT SACS-TO-FEM jacket METER KILONEWTON ' ' 3\n"
                       " CONVERT SACS-TO-FEM jacket METER KILONEWTON ' ' 3\n"
                       " CONVERT SACS-TO-FEM jacket METER KILONEWTON ' ' 3\n");
            runs[static_cast<std::size_t>(n)] =
                run_brendax({"/NAME=j" + name, "/FORCED-EXIT", "/COMMAND=" + name}, dir.path());
        });
    for (std::thread& t : sessions) t.join();
    for (const RunResult& r : runs) {
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_FALSE(has(r.out, "FILE NOT FOUND")) << r.out;
    }
    EXPECT_EQ(read_file(dir.file("jacket.CMB")), cmb);
    EXPECT_EQ(read_file(dir.file("jacket.CMB.bak")), cmb);
    EXPECT_TRUE(has(read_file(dir.file("T3.FEM")), "IEND"));
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(has(e.path().filename().string(), ".brx-")) << e.path();
}

// A batch run whose only fault is a conversion that completed and listed
// in its account what it left out ends with an exit code of its own, 3,
// and its last message names that conversion; a refused or failed command
// keeps 1, also beside such a conversion; a clean run 0. Before, a run of a
// conversion with listed losses ended with 1, as one that refused a
// broken file.
TEST(ConvertSacs, ConversionsWithListedLossesEndTheRunWithTheirOwnCode) {
    TempDir dir;
    write_file(dir.file("jacket.INP"), model());
    const std::string lossy = lossy_model();
    write_file(dir.file("lossy.INP"), lossy);
    // The same cut before its END card: refused.
    write_file(dir.file("cut.INP"), lossy.substr(0, lossy.rfind("END")));
    const std::string good = " CONVERT SACS-TO-FEM jacket MILLIMETER NEWTON ' ' 1\n";
    const std::string with_losses = " CONVERT SACS-TO-FEM lossy MILLIMETER NEWTON ' ' 2\n";
    const std::string refused = " CONVERT SACS-TO-FEM cut MILLIMETER NEWTON ' ' 3\n";
    struct Case {
        const char* what;
        std::string commands;
        int exit_code;
        const char* last;         // the last message's first line
        const char* first;        // the command it names
        const char* conversions;  // the conversions that did not carry all they read (the refused one too)
    };
    constexpr const char* kOne = "ONE CONVERSION DID NOT CARRY ALL IT READ";
    constexpr const char* kTwo = "2 CONVERSIONS DID NOT CARRY ALL THEY READ";
    const Case cases[] = {
        {"clean", good, 0, nullptr, nullptr, nullptr},
        {"losses listed", good + with_losses, 3, "RUN ENDED WITH A CONVERSION THAT LEFT OUT WHAT ITS ACCOUNT LISTS.",
         "FIRST CONVERSION WITH LOSSES, AT LINE 2 OF", kOne},
        {"losses listed twice", with_losses + with_losses, 3,
         "RUN ENDED WITH A CONVERSION THAT LEFT OUT WHAT ITS ACCOUNT LISTS.",
         "FIRST CONVERSION WITH LOSSES, AT LINE 1 OF", kTwo},
        {"a broken file refused", refused, 1, "RUN ENDED WITH A FAILED OR REFUSED COMMAND.",
         "FIRST FAILED COMMAND, AT LINE 1 OF", kOne},
        {"losses listed, then a refusal", with_losses + refused, 1, "RUN ENDED WITH A FAILED OR REFUSED COMMAND.",
         "FIRST FAILED COMMAND, AT LINE 2 OF", kTwo},
        {"a refusal, then losses listed", refused + with_losses, 1, "RUN ENDED WITH A FAILED OR REFUSED COMMAND.",
         "FIRST FAILED COMMAND, AT LINE 1 OF", kTwo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = batch(dir, c.commands);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        if (c.last == nullptr) {
            EXPECT_FALSE(has(r.out, "RUN ENDED")) << r.out;
            continue;
        }
        EXPECT_TRUE(has(r.out, c.last)) << r.out;
        EXPECT_TRUE(has(r.out, c.first)) << r.out;
        EXPECT_TRUE(has(r.out, c.conversions)) << r.out;
        EXPECT_TRUE(has(r.out, "EXIT CODE   " + std::to_string(c.exit_code))) << r.out;
    }
    // The conversion with its losses wrote its outputs.
    EXPECT_TRUE(std::filesystem::exists(dir.file("T2.FEM")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("T3.FEM")));
    // README gives the code beside 0 and 1, and the last message.
    std::string readme;
    for (const std::string& l : read_lines((data_dir().parent_path().parent_path() / "README.md").string()))
        readme += l + "\n";
    EXPECT_TRUE(has(readme, "| 0 | ran its command input file to the end")) << readme;
    EXPECT_TRUE(has(readme, "| 3 | ran every command, but a conversion")) << readme;
    EXPECT_TRUE(has(readme, "RUN ENDED WITH A CONVERSION THAT LEFT OUT WHAT ITS ACCOUNT LISTS.")) << readme;
    EXPECT_TRUE(has(readme, "FIRST CONVERSION WITH LOSSES, AT LINE")) << readme;
}

// The journal of a run whose conversion listed its losses replays to the
// same end: the conversion is done again, writes its outputs, and the
// replay ends with 3 as the session did (its lines of the account are
// comments of the journal, not commands).
TEST(ConvertSacs, AJournalReplayOfAConversionWithListedLossesEndsWithThree) {
    TempDir session;
    write_file(session.file("lossy.INP"), lossy_model());
    const RunResult first = batch(session, " CONVERT SACS-TO-FEM lossy MILLIMETER NEWTON ' ' 2\n");
    ASSERT_EQ(first.exit_code, 3) << first.out;
    TempDir replay;
    write_file(replay.file("lossy.INP"), lossy_model());
    write_file(replay.file("again.JNL"), read_file(session.file("session.JNL")));
    const RunResult again = run_brendax({"/NAME=replay", "/FORCED-EXIT", "/COMMAND=again"}, replay.path());
    EXPECT_EQ(again.exit_code, 3) << again.out;
    EXPECT_TRUE(has(again.out, "FIRST CONVERSION WITH LOSSES, AT LINE")) << again.out;
    EXPECT_TRUE(has(again.out, "CONVERT SACS-TO-FEM lossy MILLIMETER NEWTON")) << again.out;
    EXPECT_EQ(read_file(replay.file("T2.FEM")).size(), read_file(session.file("T2.FEM")).size());
}

}  // namespace
}  // namespace brx::test
