// CREATE RESULT-COMBINATION, CHANGE and the result verification of a
// multi-level READ, end to end in batch: the records the working file holds
// afterwards, written as a formatted interface file, checked one by one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

// A model with three result cases: 10 and 20 with the same attribute
// (response frequency 1), 40 with a static load vector attribute.
std::vector<KifRec> model(bool with_case_20 = true, float x2 = 1.0f) {
    // The defaults give four nodes on a straight line, since x2 = 1.0 is just 0.5 * 2 for node 2;
    // another x2 moves that one node off it. Leaving out case 20 does not renumber the rest: case
    // 40 keeps internal number 3, so the references then run 1, 3 with a gap.
    std::vector<KifRec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    // The first word runs 11 to 14 and the second 1 to 4, so the two numbers of a node never
    // coincide.
    for (int n = 1; n <= 4; ++n) m.push_back({"GNODE", {static_cast<float>(10 + n), static_cast<float>(n), 6, 123456}});
    for (int n = 1; n <= 4; ++n) {
        const float x = static_cast<float>(n);
        // Thirds have no exact binary form. The tests therefore take their expected records from
        // an export by the program itself, not from these literals, so that rounding falls on both
        // sides of a comparison alike.
        m.push_back({"GCOORD", {x, n == 2 ? x2 : 0.5f * x, -1.0f / 3 * x, 0}});
    }
    m.push_back({"GELMNT1", {1, 1, 15, 0, 1, 2, 0, 0}});
    m.push_back({"BNLOAD", {1, 0, 0, 0, 2, 6, 100, 0}});
    // In a result reference v[1] is the internal number, v[2] the run and v[3] the result case
    // number. For cases 10 and 20, v[8] is the response frequency number. Combinations name their
    // basic cases by v[1], the dialogue names them by number, run and occurrence.
    m.push_back({"RDRESREF", {10, 1, 1, 10, 0, 0, 1, 1, 1, 0.5f}});
    if (with_case_20) m.push_back({"RDRESREF", {10, 2, 1, 20, 0, 0, 1, 1, 1, 0.5f}});
    m.push_back({"RDRESREF", {10, 3, 1, 40, 0, 0, 1, 10, 40, 0}});
    return m;
}

// The dialogue takes phases in degrees and the record keeps radians in a 4-byte real. Pi/2 as a
// double is 1.5707963267948966, about 4.4e-8 less than the value read back, so the expectation is
// written with the rounded figure.
constexpr double kQuarterTurn = 1.5707963705062866;  // 90 degrees in radians, single precision

TEST(ResultCombination, RealAndComplexCombinationsWriteTheirRecords) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), model());
    // This run exports the model untouched. Whatever reading and writing add or round is then in
    // the expected records too, and a difference from the second run can come from the CREATE
    // command alone.
    const RunResult base = batch_run(dir,
                                     " READ KIF-FORMATTED ' ' model ALL\n"
                                     " WRITE KIF-FORMATTED ' ' base ALL\n");
    ASSERT_EQ(base.exit_code, 0) << base.out;
    // One CREATE defines two combinations. Each contribution is number, run, occurrence, factor
    // and phase, as in 10 1 0 1.5 0. An END closes the contribution list, after which another
    // combination may follow, here one that is named first; the second END in a row closes the
    // command.
    const RunResult r = batch_run(dir,
                                  " READ KIF-FORMATTED ' ' model ALL\n"
                                  " CREATE RESULT-COMBINATION 30 1 REAL 10 1 0 1.5 0 20 1 0 -0.5 90 END\n"
                                  " NAME 'COMBO B' 'complex one' 31 1 COMPLEX 10 1 0 1.5 0 40 1 0 -0.5 90 END END\n"
                                  " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "THERE ARE    3 RESULTCASES REGISTERED.")) << r.out;
    EXPECT_TRUE(contains(r.out, "COMBINED RESULTCASE     30 WRITTEN TO    1 SUPERELEMENT(S).")) << r.out;
    EXPECT_TRUE(contains(r.out, "COMBINED RESULTCASE     31 WRITTEN TO    1 SUPERELEMENT(S).")) << r.out;

    // A combination record is its length, its internal number, 0 for REAL or 1 for COMPLEX, the
    // number of contributions, and then three words for each: internal number of the basic case,
    // factor, phase. Two contributions make 4 + 2 * 3 = 10 words, one makes 7. Case 40 appears as
    // 3, its internal number.
    Records want = by_type(read_kif(dir.file("base.KIF")));
    // Internal numbers 4 and 5 follow the three registered cases. 10 and 20
    // agree from word 5 on: the first combination copies their reference
    // record; 10 and 40 do not: the second gets the 10-word form.
    want["RDRESCMB"] = {{10, 4, 0, 2, 1, 1.5, 0, 2, -0.5, kQuarterTurn},
                        {10, 5, 1, 2, 1, 1.5, 0, 3, -0.5, kQuarterTurn}};
    // Record 4 ends in 0, 1, 1, 1, 0.5 exactly as case 10 does. Record 5 has 10 and its own number
    // 31 where case 40 has 10 and 40, so the static load attribute is numbered after the
    // combination and not after a basic case.
    want["RDRESREF"].push_back({10, 4, 1, 30, 100, 0, 1, 1, 1, 0.5});
    want["RDRESREF"].push_back({10, 5, 1, 31, 106, 1, 1, 10, 31, 0});
    const std::vector<ReadRec> out = read_kif(dir.file("out.KIF"));
    const std::vector<ReadRec> names = records_named(out, "TDRESREF");
    // One name record for two combinations: 30 was given no name and gets none. The size checks
    // here are assertions because the lines after them index into the record.
    ASSERT_EQ(names.size(), 1u);
    ASSERT_GE(names[0].v.size(), 2u);
    EXPECT_EQ(names[0].v[1], 5);
    ASSERT_EQ(names[0].text.size(), 2u) << read_file(dir.file("out.KIF"));
    // The name is stored behind eight blanks, and the description, typed in lower case, comes back
    // in upper case.
    EXPECT_EQ(names[0].text[0], "        COMBO B");
    EXPECT_TRUE(contains(names[0].text[1], "COMPLEX ONE"));
    // The numeric words of the name record are taken over from the output, as what matters in them
    // was checked above. The comparison of all types that follows still fails on a record that is
    // extra, lost or changed elsewhere.
    want["TDRESREF"] = {values_of(names[0])};
    EXPECT_TRUE(same_records(by_type(out), want));
}

// One refused dialogue and what must be said about it. The texts in lines are looked for one by
// one, so their order in the output is not tested.
struct Refusal {
    const char* what;
    const char* dialogue;  // after CREATE RESULT-COMBINATION
    std::vector<const char*> lines;
};

// Each refusal changes nothing and fails the batch run; the combination
// defined before it stays in the working file.
TEST(ResultCombination, RefusalsKeepEarlierCombinations) {
    // Each dialogue stops about where the refusal is due. The first hits basic case 10 run 1; the
    // third uses 30, which exists only because the first run of the loop creates it; in the last,
    // the first NAME names the new combination and the second looks up a basic case.
    const Refusal cases[] = {
        {"existing number",
         "10 1",
         {"COMBINATION RESULTCASE ALREADY EXISTS.", "PLEASE ENTER DIFFERENT RESULTCASE OR RUN NUMBER(S)."}},
        {"missing basic case", "32 1 REAL 99 1", {"BASIC RESULTCASE SPECIFIED IS NOT FOUND."}},
        {"combination of a combination",
         "33 1 REAL 30 1 END",
         {"CANNOT USE COMBINED RESULTCASESIN FURTHER COMBINATIONS.", "COMBINATION COMMAND ABORTED"}},
        {"negative number", "-3", {"NEGATIVE COMBINATION RESULTCASE NUMBER IS IMPOSSIBLE"}},
        {"name of a basic case", "NAME 'NOSUCH' ' ' 34 1 REAL NAME 'NOSUCH'", {"Resultcase name does not exist"}},
    };
    for (const Refusal& c : cases) {
        // A directory for each case keeps the working file of one refusal out of the next.
        TempDir dir;
        write_kif(dir.file("model.KIF"), model());
        // The working file is opened by name so that it outlives the run. The export called before
        // is made after combination 30 exists, which makes it the state the refusal has to
        // preserve.
        const RunResult first = batch_run(dir,
                                          " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                          " READ KIF-FORMATTED ' ' model ALL\n"
                                          " CREATE RESULT-COMBINATION 30 1 REAL 10 1 0 1.0 0 END END\n"
                                          " WRITE KIF-FORMATTED ' ' before ALL\n");
        ASSERT_EQ(first.exit_code, 0) << first.out;
        const RunResult r = batch_run(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                                       " CREATE RESULT-COMBINATION ") +
                                               c.dialogue + "\n");
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        for (const char* line : c.lines) EXPECT_TRUE(contains(r.out, line)) << c.what << ": " << line << r.out;
        // A third run reads the working file back from disk, read-only. It shows that the file can
        // still be opened after the failed run and what it really holds, not what the failed run
        // had in memory.
        const RunResult after = batch_run(dir,
                                          " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n"
                                          " WRITE KIF-FORMATTED ' ' after ALL\n");
        ASSERT_EQ(after.exit_code, 0) << after.out;
        EXPECT_TRUE(same_records(by_type(read_kif(dir.file("after.KIF"))), by_type(read_kif(dir.file("before.KIF")))))
            << c.what;
        // The comparison above would also pass if both exports lacked the combination; this count
        // rules that out.
        EXPECT_EQ(records_named(read_kif(dir.file("after.KIF")), "RDRESCMB").size(), 1u) << c.what;
    }
}

// A top level with two superelements below it (references 2 and 3), each in
// a first-level file of its own; the second lacks result case 20 when asked.
void write_two_levels(const TempDir& dir, bool second_has_20, float second_x2 = 1.0f) {
    // The first HIERARCH record lists two superelements, 2 and 3, below the top. A READ names just
    // the top file, and the first-level files are found from it, so R2H2.KIF and R3H3.KIF must
    // keep these names. The pairs 2 1 and 3 2 in the other two records equal those the CHANGE
    // messages print after "s.el.".
    write_kif(dir.file("top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                    {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                    {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                    {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}});
    write_kif(dir.file("R2H2.KIF"), model());
    std::vector<KifRec> second = model(second_has_20);
    // The default second_x2 of 1.0 puts 0 into v[9], the value case 40 has anyway, so both files
    // agree. With 1.01 the word becomes about 0.01 and case 40 alone differs between the
    // superelements. The name is tested first because shorter records have no v[9].
    for (KifRec& r : second)
        if (r.name == "RDRESREF" && r.v[3] == 40) r.v[9] = second_x2 - 1.0f;
    write_kif(dir.file("R3H3.KIF"), second);
}

TEST(ChangeCommand, RenumberingOverTwoSuperelementsIsAllOrNothing) {
    TempDir dir;
    write_two_levels(dir, false);
    // The three exported files have the same names as the input files, so each export goes to a
    // directory of its own; otherwise the sets would overwrite each other.
    std::filesystem::create_directories(dir.file("base"));
    std::filesystem::create_directories(dir.file("out"));
    const RunResult base = batch_run(dir,
                                     " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                     " READ KIF-FORMATTED ' ' top ALL\n"
                                     " WRITE KIF-FORMATTED 'base/' top ALL\n");
    ASSERT_EQ(base.exit_code, 0) << base.out;

    // Case 20 is missing in superelement 3: nothing changes anywhere.
    const RunResult refused = batch_run(dir,
                                        " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                        " CHANGE RESULTCASE-NUMBER ALL 20 1 0 25 1 0 END\n"
                                        " WRITE KIF-FORMATTED 'out/' top ALL\n");
    // Superelement 2 does have case 20 and would be changed if each were handled by itself. The
    // refusal makes the exit code 1 but does not end the command file: the WRITE after it still
    // runs, and its export is compared below.
    EXPECT_EQ(refused.exit_code, 1) << refused.out;
    EXPECT_TRUE(contains(refused.out, "Old resultcase 20 1 0, not found in s.el. 3 2")) << refused.out;
    EXPECT_TRUE(contains(refused.out, "Re-numbering ignored for all superelements")) << refused.out;
    for (const char* f : {"top.KIF", "R2H2.KIF", "R3H3.KIF"})
        EXPECT_TRUE(same_records(by_type(read_kif(dir.file(std::string("out/") + f))),
                                 by_type(read_kif(dir.file(std::string("base/") + f)))))
            << f;

    // Case 10 is in both: both change.
    const RunResult done = batch_run(dir,
                                     " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                     " CHANGE RESULTCASE-NUMBER ALL 10 1 0 15 2 0 END\n"
                                     " WRITE KIF-FORMATTED 'out/' top ALL\n");
    // This run opens the same working file again, so it also shows that the refusal left it
    // usable. It writes over the exports of the refused run in out/.
    ASSERT_EQ(done.exit_code, 0) << done.out;
    EXPECT_TRUE(contains(done.out, "Resultcase 10 1 0 re-numbered to 15 2 0 in s.el. 2 1")) << done.out;
    EXPECT_TRUE(contains(done.out, "Resultcase 10 1 0 re-numbered to 15 2 0 in s.el. 3 2")) << done.out;
    for (const char* f : {"R2H2.KIF", "R3H3.KIF"}) {
        Records want = by_type(read_kif(dir.file(std::string("base/") + f)));
        // Case 10 is the first result reference in both files. Renumbering to 15 2 0 sets the run
        // to 2 and the number to 15; internal number 1 stays, so whatever refers to the case by it
        // still finds it.
        want["RDRESREF"][0] = {10, 1, 2, 15, 0, 0, 1, 1, 1, 0.5};
        EXPECT_TRUE(same_records(by_type(read_kif(dir.file(std::string("out/") + f))), want)) << f;
    }
}

// Renumbering reports what it changed, and only that: a new occurrence of a
// kind the case has no attribute of is refused with the kind's name; one it
// has already leaves the case unchanged and says so.
TEST(ChangeCommand, RenumberingReportsOnlyWhatChanged) {
    // Both a text that must appear and one that must not are kept for each case, so a command that
    // changes nothing but reports a change, or the reverse, fails the test.
    struct Case {
        const char* what;
        const char* change;  // after CHANGE RESULTCASE-NUMBER ALL
        int exit_code;
        const char* says;
        const char* not_said;
        std::vector<double> case10;  // its RDRESREF afterwards
    };
    // Old and new number and run are the same in all three, so just the occurrence is at stake.
    // Asking for response frequency 7 turns v[8] from 1 into 7 and leaves the other nine words
    // alone.
    const Case cases[] = {
        {"a kind the case has not",
         "10 1 0 10 1 WAVE-DIRECTION-NUMBER 3",
         1,
         "Resultcase 10 1 0 has no attribute Wave direction number in s.el.",
         "Resultcase: 10 1 Wave direction",
         {10, 1, 1, 10, 0, 0, 1, 1, 1, 0.5}},
        {"an attribute it has, to another number",
         "10 1 0 10 1 RESPONSE-FREQUENCY-NUMBER 7",
         0,
         "Resultcase: 10 1 Response frequency 7 in s.el.",
         "is unchanged",
         {10, 1, 1, 10, 0, 0, 1, 1, 7, 0.5}},
        {"an attribute as it is",
         "10 1 0 10 1 RESPONSE-FREQUENCY-NUMBER 1",
         0,
         "Resultcase 10 1 0 is unchanged in s.el.",
         "Resultcase: 10 1 Response frequency 1 in s.el.",
         {10, 1, 1, 10, 0, 0, 1, 1, 1, 0.5}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_kif(dir.file("model.KIF"), model());
        const RunResult r = batch_run(dir, std::string(" READ KIF-FORMATTED ' ' model ALL\n"
                                                       " WRITE KIF-FORMATTED ' ' base ALL\n"
                                                       " CHANGE RESULTCASE-NUMBER ALL ") +
                                               c.change + " END\n WRITE KIF-FORMATTED ' ' out ALL\n");
        // The refused case ends with 1 and yet out.KIF is read below: a CHANGE refused as a whole
        // lets the commands after it run, unlike an answer refused at its prompt.
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << r.out;
        EXPECT_TRUE(contains(r.out, c.says)) << c.what << r.out;
        EXPECT_FALSE(contains(r.out, c.not_said)) << c.what << r.out;
        Records want = by_type(read_kif(dir.file("base.KIF")));
        want["RDRESREF"][0] = c.case10;
        EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want)) << c.what << r.out;
    }
}

// A record word is a 4-byte real: it holds every whole number up to
// 16777216 exactly and not every one beyond (16777217 would be kept as
// 16777216, and a later CHANGE naming 16777217 would find nothing). Such a
// number given for a record word is refused at its prompt, wherever it
// goes, and nothing is changed; a batch run ends there with 1.
TEST(ChangeCommand, NumbersARecordWordCannotHoldAreRefused) {
    struct Case {
        const char* command;
        const char* prompt;  // the refused answer's prompt, as the message names it
    };
    // The check is a plain range, -2^24 to 2^24, not a test of each number: 16777218 and 20000000
    // are even and would fit a 4-byte real exactly, but are refused too. The cases go through
    // number, run, occurrence and attribute number in CHANGE, and through number, named number and
    // run in CREATE.
    const Case cases[] = {
        {"CHANGE RESULTCASE-NUMBER ALL 10 1 0 16777217 1 0 END", "New resultcase number    16777217 is out of range:"},
        {"CHANGE RESULTCASE-NUMBER ALL 10 1 0 -16777217 1 0 END", "New resultcase number   -16777217 is out of range:"},
        {"CHANGE RESULTCASE-NUMBER ALL 10 1 0 10 16777217 0 END", "New run number    16777217 is out of range:"},
        {"CHANGE RESULTCASE-NUMBER ALL 10 1 0 10 1 16777217 END", "New occurrence number    16777217 is out of range:"},
        {"CHANGE RESULTCASE-NUMBER ALL 10 1 0 10 1 RESPONSE-FREQUENCY-NUMBER 20000000 END",
         "RESPONSE-FREQUENCY-NUMBER    20000000 is out of range:"},
        {"CREATE RESULT-COMBINATION 16777217 1 REAL 10 1 0 1.5 0 END END",
         "COMBINATION RESULTCASE    16777217 is out of range:"},
        {"CREATE RESULT-COMBINATION NAME C1 ' ' 16777218 1 REAL 10 1 0 1.5 0 END END",
         "COMBINATION RESULTCASE NUMBER    16777218 is out of range:"},
        {"CREATE RESULT-COMBINATION 30 16777217 REAL 10 1 0 1.5 0 END END",
         "RUN NUMBER FOR DESTINATION RESULTCASE    16777217 is out of range:"},
    };
    for (const Case& c : cases) {
        // Asked again at the terminal, the command is broken off there.
        TempDir dir;
        write_kif(dir.file("model.KIF"), model());
        // The refused prompt waits for another answer, and the line with two dots leaves the
        // command instead of giving one. Without it the WRITE would be taken as the answer and
        // there would be no export to compare.
        const RunResult r = run_brendax({"-L", "/NAME=session"}, dir.path(),
                                        std::string(" READ KIF-FORMATTED ' ' model ALL\n"
                                                    " WRITE KIF-FORMATTED ' ' base ALL\n ") +
                                            c.command + "\n ..\n WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n",
                                        at_a_terminal());
        EXPECT_TRUE(contains(r.out, c.prompt)) << c.command << r.out;
        EXPECT_TRUE(contains(r.out, "a record word holds -16777216 to 16777216 exactly. Give another.")) << c.command;
        EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), by_type(read_kif(dir.file("base.KIF")))))
            << c.command << r.out;
    }

    // In a batch run the refusal ends the command input file: exit code 1.
    {
        TempDir dir;
        write_kif(dir.file("model.KIF"), model());
        const RunResult r = batch_run(dir, std::string(" READ KIF-FORMATTED ' ' model ALL\n ") + cases[0].command +
                                               "\n WRITE KIF-FORMATTED ' ' out ALL\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, cases[0].prompt)) << r.out;
        // The missing file shows that the WRITE after the refused answer never ran.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.KIF")) << r.out;
    }

    // At the terminal the answer is asked again, on a new line; 16777216,
    // the largest number a word holds, is taken and found again.
    TempDir dir;
    write_kif(dir.file("model.KIF"), model());
    // The refusal drops the rest of its line: the next line has to give 1 0 END again after the
    // new number. The second CHANGE then uses 16777216 as the old number, which is found only if
    // the word kept it exactly.
    const RunResult r = run_brendax({"-L", "/NAME=session"}, dir.path(),
                                    " READ KIF-FORMATTED ' ' model ALL\n"
                                    " WRITE KIF-FORMATTED ' ' base ALL\n"
                                    " CHANGE RESULTCASE-NUMBER ALL 10 1 0 16777217 1 0 END\n"
                                    " 16777216 1 0 END\n"
                                    " CHANGE RESULTCASE-NUMBER ALL 16777216 1 0 16777215 1 0 END\n"
                                    " WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n",
                                    at_a_terminal());
    EXPECT_TRUE(contains(r.out, "Resultcase 10 1 0 re-numbered to 16777216 1 0 in s.el.")) << r.out;
    EXPECT_TRUE(contains(r.out, "Resultcase 16777216 1 0 re-numbered to 16777215 1 0 in s.el.")) << r.out;
    Records want = by_type(read_kif(dir.file("base.KIF")));
    // Two renumberings in a row leave the last number, 16777215, and the other words as they were.
    want["RDRESREF"][0] = {10, 1, 1, 16777215, 0, 0, 1, 1, 1, 0.5};
    EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want)) << r.out;
}

TEST(ChangeCommand, RenamingGivesEverySuperelementAndTheTopTheName) {
    TempDir dir;
    // Case 20 has to be in both superelements here, as this test is about a rename that goes
    // through.
    write_two_levels(dir, true);
    std::filesystem::create_directories(dir.file("base"));
    std::filesystem::create_directories(dir.file("out"));
    const RunResult r = batch_run(dir,
                                  " READ KIF-FORMATTED ' ' top ALL\n"
                                  " WRITE KIF-FORMATTED 'base/' top ALL\n"
                                  " CHANGE RESULTCASE-NAME ALL 20 1 0 'WAVE LOAD' 'from the north' END\n"
                                  " WRITE KIF-FORMATTED 'out/' top ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Validation successful, re-name starts.")) << r.out;
    for (const char* f : {"top.KIF", "R2H2.KIF", "R3H3.KIF"}) {
        const std::vector<ReadRec> out = read_kif(dir.file(std::string("out/") + f));
        const std::vector<ReadRec> names = records_named(out, "TDRESREF");
        ASSERT_EQ(names.size(), 1u) << f;
        // Case 20 has internal number 2 in both superelements and on the top level, where the READ
        // gathered it, so one expected value serves all three files.
        EXPECT_EQ(names[0].v[1], 2) << f;
        ASSERT_EQ(names[0].text.size(), 2u) << f;
        EXPECT_EQ(names[0].text[0], "        WAVE LOAD") << f;
        EXPECT_TRUE(contains(names[0].text[1], "FROM THE NORTH")) << f;
        Records want = by_type(read_kif(dir.file(std::string("base/") + f)));
        // Taking the name record from the output leaves the comparison to show that the rename
        // added this one record and touched no other, the result references included.
        want["TDRESREF"] = {values_of(names[0])};
        EXPECT_TRUE(same_records(by_type(out), want)) << f;
    }
}

// The internal number of a combination lies above every superelement's
// highest reference: superelement 3 holds a fourth result case that
// superelement 2, where the cases are counted, does not.
TEST(ResultCombination, InternalNumberIsFreeInEverySuperelement) {
    TempDir dir;
    write_two_levels(dir, true);
    // This replaces the second first-level file just written. Its highest internal number is 4,
    // while superelement 2 stops at 3.
    std::vector<KifRec> third = model();
    third.push_back({"RDRESREF", {10, 4, 1, 50, 0, 0, 1, 1, 1, 0.5f}});
    write_kif(dir.file("R3H3.KIF"), third);
    std::filesystem::create_directories(dir.file("base"));
    std::filesystem::create_directories(dir.file("out"));
    const RunResult r = batch_run(dir,
                                  " READ KIF-FORMATTED ' ' top ALL\n"
                                  " WRITE KIF-FORMATTED 'base/' top ALL\n"
                                  " CREATE RESULT-COMBINATION 30 1 REAL 10 1 0 1.5 0 20 1 0 -0.5 90 END END\n"
                                  " WRITE KIF-FORMATTED 'out/' top ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "COMBINED RESULTCASE     30 WRITTEN TO    2 SUPERELEMENT(S).")) << r.out;
    for (const char* f : {"R2H2.KIF", "R3H3.KIF"}) {
        Records want = by_type(read_kif(dir.file(std::string("base/") + f)));
        // Number 4 would be free in superelement 2 but is case 50 in superelement 3. Both get 5,
        // which leaves a gap at 4 in superelement 2 and keeps the combination under one internal
        // number everywhere.
        want["RDRESCMB"] = {{10, 5, 0, 2, 1, 1.5, 0, 2, -0.5, kQuarterTurn}};
        want["RDRESREF"].push_back({10, 5, 1, 30, 100, 0, 1, 1, 1, 0.5});
        EXPECT_TRUE(same_records(by_type(read_kif(dir.file(std::string("out/") + f))), want)) << f;
    }
}

// A basic case is the same case in every superelement by its number, run
// and attributes, whatever internal number it has there: superelement 3
// holds the cases in another order (its combination names its own internal
// numbers), or holds 31 where superelement 2 holds 30 (it gets the NOTE and
// no combination).
TEST(ResultCombination, BasicCasesAreMatchedByNumberInEverySuperelement) {
    // Superelement 2 is the same in each case, with 10, 20 and 30 as internal numbers 1, 2 and 3;
    // what varies is superelement 3. An empty cmb3 means that it must be passed over with the
    // NOTE.
    struct Case {
        const char* what;
        std::vector<std::vector<float>> second;  // RDRESREF records of superelement 3
        const char* combine;                     // after CREATE RESULT-COMBINATION
        const char* written;
        std::vector<double> cmb2, cmb3;  // RDRESCMB written, empty for none
    };
    const std::vector<float> c10 = {10, 1, 1, 10, 0, 0, 1, 1, 1, 0.5f};
    const std::vector<float> c20 = {10, 2, 1, 20, 0, 0, 1, 1, 1, 0.5f};
    // In the first case superelement 3 holds 20 as 1 and 10 as 2, so factor 1.5 goes with
    // reference 2 there and with reference 1 in superelement 2: the factor follows the case, not
    // the position. In the last, case 20 run 1 exists in both, but with response frequency 2
    // instead of 1, and so does not count as the same case.
    const Case cases[] = {
        {"another order",
         {{10, 1, 1, 20, 0, 0, 1, 1, 1, 0.5f}, {10, 2, 1, 10, 0, 0, 1, 1, 1, 0.5f}, {10, 3, 1, 30, 0, 0, 1, 10, 30, 0}},
         "700 1 REAL 10 1 0 1.5 0 20 1 0 -0.5 0 END END",
         "COMBINED RESULTCASE    700 WRITTEN TO    2 SUPERELEMENT(S).",
         {10, 4, 0, 2, 1, 1.5, 0, 2, -0.5, 0},
         {10, 4, 0, 2, 2, 1.5, 0, 1, -0.5, 0}},
        {"another case under the internal number",
         {c10, c20, {10, 3, 1, 31, 0, 0, 1, 10, 31, 0}},
         "700 1 REAL 30 1 0 2.0 0 END END",
         "COMBINED RESULTCASE    700 WRITTEN TO    1 SUPERELEMENT(S).",
         {7, 4, 0, 1, 3, 2.0, 0},
         {}},
        {"another occurrence of the number",
         {c10, {10, 2, 1, 20, 0, 0, 1, 1, 2, 0.5f}, {10, 3, 1, 30, 0, 0, 1, 10, 30, 0}},
         "700 1 REAL 20 1 0 2.0 0 END END",
         "COMBINED RESULTCASE    700 WRITTEN TO    1 SUPERELEMENT(S).",
         {7, 4, 0, 1, 2, 2.0, 0},
         {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_kif(dir.file("top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                        {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                        {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                        {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}});
        std::vector<KifRec> first, second;
        // Both files share everything but the result references, which are put in afterwards for
        // each file, so no other difference can decide whether a case matches.
        for (const KifRec& r : model())
            if (r.name != "RDRESREF") {
                first.push_back(r);
                second.push_back(r);
            }
        for (const std::vector<float>& v : {c10, c20, std::vector<float>{10, 3, 1, 30, 0, 0, 1, 10, 30, 0}})
            first.push_back({"RDRESREF", v});
        for (const std::vector<float>& v : c.second) second.push_back({"RDRESREF", v});
        write_kif(dir.file("R2H2.KIF"), first);
        write_kif(dir.file("R3H3.KIF"), second);
        std::filesystem::create_directories(dir.file("base"));
        std::filesystem::create_directories(dir.file("out"));
        const RunResult r = batch_run(dir, std::string(" READ KIF-FORMATTED ' ' top ALL\n"
                                                       " WRITE KIF-FORMATTED 'base/' top ALL\n"
                                                       " CREATE RESULT-COMBINATION ") +
                                               c.combine + "\n WRITE KIF-FORMATTED 'out/' top ALL\n");
        EXPECT_TRUE(contains(r.out, c.written)) << c.what << r.out;
        // The NOTE has to appear exactly when superelement 3 is to get no combination; one that
        // appears without cause fails as well.
        EXPECT_EQ(contains(r.out, "NOTE: COMBINATION IGNORED FOR"), c.cmb3.empty()) << c.what << r.out;
        for (const auto& [f, cmb] : {std::pair{"R2H2.KIF", c.cmb2}, std::pair{"R3H3.KIF", c.cmb3}}) {
            const std::vector<ReadRec> got = records_named(read_kif(dir.file(std::string("out/") + f)), "RDRESCMB");
            // A superelement passed over must equal its base export in full. Looking for a
            // combination record alone would miss a result reference left behind for 700.
            if (cmb.empty()) {
                EXPECT_TRUE(same_records(by_type(read_kif(dir.file(std::string("out/") + f))),
                                         by_type(read_kif(dir.file(std::string("base/") + f)))))
                    << c.what << " " << f << r.out;
                continue;
            }
            ASSERT_EQ(got.size(), 1u) << c.what << " " << f << r.out;
            EXPECT_TRUE(same_values(got[0].v, cmb)) << c.what << " " << f;
        }
    }
}

// A contribution named LC1 is the case of that name although LC10 begins
// with it too; LC matches both and is refused as not unique.
TEST(ResultCombination, ContributionNamesTakeAnExactMatchFirst) {
    // The names are set by text that both runs share, because neither run keeps a working file for
    // the other: each reads the model and names the cases anew.
    TempDir dir;
    write_kif(dir.file("model.KIF"), model());
    const std::string names =
        " READ KIF-FORMATTED ' ' model ALL\n"
        " CHANGE RESULTCASE-NAME ALL 10 1 0 LC1 ' ' END\n"
        " CHANGE RESULTCASE-NAME ALL 20 1 0 LC10 ' ' END\n";
    // A name stands in for number, run and occurrence, so the factor 2.0 follows it directly.
    const RunResult r = batch_run(dir, names +
                                           " CREATE RESULT-COMBINATION 30 1 REAL NAME LC1 2.0 0 END END\n"
                                           " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::vector<ReadRec> cmb = records_named(read_kif(dir.file("out.KIF")), "RDRESCMB");
    ASSERT_EQ(cmb.size(), 1u) << r.out;
    // The contribution refers to internal number 1, which is case 10, named LC1. Had LC10 been
    // taken, a 2 would stand there.
    EXPECT_TRUE(same_values(cmb[0].v, {7, 4, 0, 1, 1, 2.0, 0}));

    // The dialogue ends at LC since the refusal is due at that answer.
    const RunResult ambiguous = batch_run(dir, names + " CREATE RESULT-COMBINATION 31 1 REAL NAME LC\n");
    EXPECT_EQ(ambiguous.exit_code, 1) << ambiguous.out;
    EXPECT_TRUE(contains(ambiguous.out, "Resultcase name is not unique")) << ambiguous.out;
}

// A multi-level READ gathers the result cases of its superelements on the
// top level; two superelements that disagree on a case are reported.
TEST(ReadVerification, MultiLevelReadCollectsAndChecksResultCases) {
    TempDir dir;
    write_two_levels(dir, true);
    std::filesystem::create_directories(dir.file("out"));
    const RunResult r = batch_run(dir,
                                  " READ KIF-FORMATTED ' ' top ALL\n"
                                  " WRITE KIF-FORMATTED 'out/' top ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The top file as written by the test has no result references, so those in its export were
    // gathered from the superelements during the READ.
    const Records top = by_type(read_kif(dir.file("out/top.KIF")));
    // Asserted first, because at() below throws when the type is absent.
    ASSERT_TRUE(top.count("RDRESREF")) << read_file(dir.file("out/top.KIF"));
    const Records sub = by_type(read_kif(dir.file("out/R2H2.KIF")));
    EXPECT_EQ(top.at("RDRESREF"), sub.at("RDRESREF"));
    // No input file has a DATE record, so the one found here was put in by the program.
    EXPECT_FALSE(records_named(read_kif(dir.file("out/top.KIF")), "DATE").empty());

    TempDir bad;
    // Case 40 now ends in about 0.01 in superelement 3 and in 0 in superelement 2. The READ itself
    // must notice this and fail the run, with no further command given, and name the record type
    // it was checking.
    write_two_levels(bad, true, 1.01f);
    const RunResult v = batch_run(bad, " READ KIF-FORMATTED ' ' top ALL\n");
    EXPECT_EQ(v.exit_code, 1) << v.out;
    EXPECT_TRUE(contains(v.out, "Verification of   : RDRESREF,")) << v.out;
    EXPECT_TRUE(contains(v.out, "Relative tolerance violation")) << v.out;
    EXPECT_TRUE(contains(v.out, "Superelements has inconsistent Result attributes.")) << v.out;
}

}  // namespace
}  // namespace brx::test
