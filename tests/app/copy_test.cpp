// SET COPY and COPY end to end in batch: result cases, loads and models
// copied from a source file into the working file after the models were
// verified, protection of existing cases, and the refusals; the working file
// written as a formatted interface file afterwards, checked record by record.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

// A model with two load cases and result cases 10 and 20 (internal 1 and 2),
// each with its load combination and its node displacements. SHIFT moves
// the Y coordinate of node 2 by that fraction.
std::vector<KifRec> model(float shift = 0.0f, bool results = true) {
    std::vector<KifRec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    for (int n = 1; n <= 4; ++n) m.push_back({"GNODE", {static_cast<float>(10 + n), static_cast<float>(n), 6, 123456}});
    for (int n = 1; n <= 4; ++n) {
        const float x = static_cast<float>(n);
        m.push_back({"GCOORD", {x, 0.5f * x * (n == 2 ? 1.0f + shift : 1.0f), -1.0f / 3 * x, 0}});
    }
    m.push_back({"GELMNT1", {1, 1, 15, 0, 1, 2, 0, 0}});
    m.push_back({"BNLOAD", {1, 0, 0, 0, 2, 6, 100, 0}});
    m.push_back({"BNLOAD", {2, 0, 0, 0, 3, 6, 50, 0}});
    if (!results) return m;
    for (int c = 1; c <= 2; ++c)
        m.push_back({"RDRESREF", {10, static_cast<float>(c), 1, static_cast<float>(10 * c), 0, 0, 1, 1, 1, 0.5f}});
    for (int c = 1; c <= 2; ++c)
        m.push_back({"RBLODCMB", {7, static_cast<float>(c), 0, 1, static_cast<float>(c), 1, 0}});
    m.push_back({"RVNODDIS", {-4, 2, 2, 4}});
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= 4; ++n)
            m.push_back({"RVNODDIS",
                         {12, static_cast<float>(c), static_cast<float>(n), 0.001f * static_cast<float>(n * c), 0, 0, 0,
                          0, 0, 0, 0, 0}});
    return m;
}

// How the copy source file and the working file are made: a working file
// of its own that a READ filled (its model superelement 1), or a file that
// WRITE KIN-DIRECT-ACCESS wrote from a scratch working file (its model the
// file's top level).
enum class Made { WorkingFile, Written };

// The copy source file source.KIN made from SOURCE, and the working file
// work.KIN from DEST, with DEST written back as base.KIF.
void prepare(const TempDir& dir, const std::vector<KifRec>& source, const std::vector<KifRec>& dest,
             Made source_made = Made::WorkingFile, Made dest_made = Made::WorkingFile) {
    write_kif(dir.file("src.KIF"), source);
    write_kif(dir.file("dst.KIF"), dest);
    const auto make = [&](Made made, const std::string& kif, const std::string& kin) {
        return made == Made::WorkingFile
                   ? " OPEN KIN-DIRECT-ACCESS ' ' " + kin + " NEW\n READ KIF-FORMATTED ' ' " + kif + " ALL\n"
                   : " READ KIF-FORMATTED ' ' " + kif + " ALL\n WRITE KIN-DIRECT-ACCESS ' ' " + kin + " ALL\n";
    };
    const RunResult s = batch_run(dir, make(source_made, "src", "source"));
    ASSERT_EQ(s.exit_code, 0) << s.out;
    const RunResult d = batch_run(dir, make(dest_made, "dst", "work") + " WRITE KIF-FORMATTED ' ' base ALL\n");
    ASSERT_EQ(d.exit_code, 0) << d.out;
}

constexpr const char* kOpenWork = " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n";
constexpr const char* kSource = " SET COPY SOURCE-FILE ' ' source END\n";

Records written(const TempDir& dir, const std::string& name = "out") {
    return by_type(read_kif(dir.file(name + ".KIF")));
}

// Result case 20 of an identical model goes to the new destination 25:
// between files of either kind, the superelements chosen ALL or by key.
TEST(Copy, ResultCaseOfAnIdenticalModelToANewDestination) {
    struct Case {
        const char* what;
        Made source, dest;
        const char* copy;
        bool all;            // over all superelements
        bool other = false;  // another source file was used before
    };
    const Case cases[] = {
        {"working files", Made::WorkingFile, Made::WorkingFile, " COPY ALL RESULTS\n", true},
        {"written source", Made::Written, Made::WorkingFile, " COPY ALL RESULTS\n", true},
        {"written source, by key", Made::Written, Made::WorkingFile, " COPY 1 1 RESULTS\n", false},
        {"written working file", Made::WorkingFile, Made::Written, " COPY ALL RESULTS\n", true},
        {"both written", Made::Written, Made::Written, " COPY ALL RESULTS\n", true},
        {"another source before", Made::Written, Made::WorkingFile, " COPY ALL RESULTS\n", true, true},
    };
    // The other source: another model, whose case 20 has other values.
    const std::vector<KifRec> other = {{"IDENT", {1, 1, 0, 0}},
                                       {"GNODE", {1, 1, 6, 0}},
                                       {"GCOORD", {1, 7, 7, 7}},
                                       {"RDRESREF", {10, 1, 1, 20, 0, 0, 1, 1, 1, 0.5f}},
                                       {"RVNODDIS", {12, 1, 1, 7, 7, 7, 7, 7, 7, 7, 7, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        prepare(dir, model(), model(), c.source, c.dest);
        std::string before;
        if (c.other) {
            write_kif(dir.file("other.KIF"), other);
            ASSERT_EQ(batch_run(dir, " READ KIF-FORMATTED ' ' other ALL\n WRITE KIN-DIRECT-ACCESS ' ' other ALL\n")
                          .exit_code,
                      0);
            before = " SET COPY SOURCE-FILE ' ' other END\n SET COPY RESULTCASES 20 1 0 35 1 0 CLEAR END END\n";
        }
        const RunResult r = batch_run(dir, std::string(kOpenWork) + before + kSource +
                                               " SET COPY RESULTCASES 20 1 0 25 1 0 END END\n" + c.copy +
                                               " WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "Destination resultcase does not exist : 25 1 0")) << r.out;
        EXPECT_TRUE(contains(r.out, "COPY will append it to existing data.")) << r.out;
        EXPECT_TRUE(contains(r.out, "Source & destination models are identical")) << r.out;
        EXPECT_TRUE(contains(r.out, "No verification errors occurred.")) << r.out;
        EXPECT_TRUE(contains(r.out, "Copy completed.")) << r.out;
        EXPECT_TRUE(contains(r.out, "Rename completed.")) << r.out;
        // The list goes after a copy over all superelements only.
        EXPECT_EQ(contains(r.out, "NOTE: COPY control data has been cleared."), c.all) << r.out;
        Records want = written(dir, "base");
        want["RDRESREF"].push_back({10, 3, 1, 25, 0, 0, 1, 1, 1, 0.5});
        want["RBLODCMB"].push_back({7, 3, 0, 1, 2, 1, 0});
        // The displacements' table now reaches result case 3.
        want["RVNODDIS"][0] = {-4, 2, 3, 4};
        for (int n = 1; n <= 4; ++n)
            want["RVNODDIS"].push_back({12, 3, static_cast<double>(n), 0.002 * n, 0, 0, 0, 0, 0, 0, 0, 0});
        const Records got = written(dir);
        EXPECT_TRUE(same_records(got, want)) << r.out;
        // Nothing beside what the working file held and what was copied.
        EXPECT_EQ(got.size(), want.size()) << read_file(dir.file("out.KIF"));
    }
}

// A reference record with many attributes is copied and renamed whole.
TEST(Copy, LongReferenceRecordIsRenamedWhole) {
    TempDir dir;
    std::vector<KifRec> source = model();
    std::vector<float> longref = {55, 2, 1, 20, 0, 0, 16};
    for (int a = 1; a <= 16; ++a) {
        longref.push_back(a == 16 ? 5.0f : 2.0f);  // time instants, the last a wave direction
        longref.push_back(static_cast<float>(a));
        longref.push_back(0.25f * static_cast<float>(a));
    }
    for (KifRec& r : source)
        if (r.name == "RDRESREF" && r.v[1] == 2) r.v = longref;
    prepare(dir, source, model());
    const RunResult r = batch_run(dir, std::string(kOpenWork) + kSource +
                                           " SET COPY RESULTCASES 20 1 0 25 3 WAVE-DIRECTION-NUMBER 7 END END\n"
                                           " COPY ALL RESULTS\n"
                                           " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::vector<double> want(longref.begin(), longref.end());
    want[1] = 3;               // the new internal number
    want[2] = 3;               // run
    want[3] = 25;              // result case number
    want[7 + 3 * 15 + 1] = 7;  // the wave direction's number
    const std::vector<std::vector<double>> refs = written(dir).at("RDRESREF");
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_TRUE(same_values(refs[2], want)) << read_file(dir.file("out.KIF"));
}

// Over a file hierarchy the case goes to every superelement, and the top
// level gathers it afterwards.
TEST(Copy, ResultCaseToEverySuperelementOfAHierarchy) {
    TempDir dir;
    for (const char* d : {"s", "d", "base", "out"}) std::filesystem::create_directories(dir.file(d));
    const std::vector<KifRec> top = {{"IDENT", {1, 1, 0, 0}},
                                     {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                     {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                     {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}};
    for (const char* d : {"s/", "d/"}) {
        write_kif(dir.file(std::string(d) + "top.KIF"), top);
        write_kif(dir.file(std::string(d) + "R2H2.KIF"), model());
        write_kif(dir.file(std::string(d) + "R3H3.KIF"), model());
    }
    const RunResult made = batch_run(dir,
                                     " OPEN KIN-DIRECT-ACCESS ' ' source NEW\n"
                                     " READ KIF-FORMATTED 's/' top ALL\n");
    ASSERT_EQ(made.exit_code, 0) << made.out;
    const RunResult r = batch_run(dir, std::string(" READ KIF-FORMATTED 'd/' top ALL\n"
                                                   " WRITE KIF-FORMATTED 'base/' top ALL\n") +
                                           kSource +
                                           " SET COPY RESULTCASES 20 1 0 25 1 0 END END\n"
                                           " COPY ALL RESULTS\n"
                                           " WRITE KIF-FORMATTED 'out/' top ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    for (const char* f : {"R2H2", "R3H3"}) {
        Records want = by_type(read_kif(dir.file(std::string("base/") + f + ".KIF")));
        want["RDRESREF"].push_back({10, 3, 1, 25, 0, 0, 1, 1, 1, 0.5});
        want["RBLODCMB"].push_back({7, 3, 0, 1, 2, 1, 0});
        want["RVNODDIS"][0] = {-4, 2, 3, 4};
        for (int n = 1; n <= 4; ++n)
            want["RVNODDIS"].push_back({12, 3, static_cast<double>(n), 0.002 * n, 0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_TRUE(same_records(by_type(read_kif(dir.file(std::string("out/") + f + ".KIF"))), want)) << f;
    }
    Records want_top = by_type(read_kif(dir.file("base/top.KIF")));
    want_top["RDRESREF"].push_back({10, 3, 1, 25, 0, 0, 1, 1, 1, 0.5});
    EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out/top.KIF"))), want_top));
}

// One coordinate 1 % off refuses the copy naming the data group; with that
// data group's verification switched off the copy goes through with a
// warning.
TEST(Copy, ModelThatDiffersIsRefusedUntilItsVerificationIsOff) {
    TempDir dir;
    prepare(dir, model(0.01f), model());
    const RunResult refused = batch_run(dir, std::string(kOpenWork) + kSource +
                                                 " SET COPY RESULTCASES 20 1 0 25 1 0 END END\n"
                                                 " COPY ALL RESULTS\n"
                                                 " WRITE KIF-FORMATTED ' ' out ALL\n");
    EXPECT_EQ(refused.exit_code, 1) << refused.out;
    EXPECT_TRUE(contains(refused.out, "Data group not identical : GCOORD")) << refused.out;
    EXPECT_TRUE(contains(refused.out, "Relative tolerance violation")) << refused.out;
    EXPECT_TRUE(contains(refused.out, "Source & destination models are not identical")) << refused.out;
    EXPECT_TRUE(contains(refused.out, "Number of verification error(s) =      1")) << refused.out;
    EXPECT_TRUE(contains(refused.out, "Further COPY processing is refused.")) << refused.out;
    EXPECT_TRUE(same_records(written(dir), written(dir, "base")));

    const RunResult off = batch_run(dir, std::string(kOpenWork) + kSource +
                                             " SET COPY VERIFICATION GCOORD OFF END\n"
                                             " SET COPY RESULTCASES 20 1 0 25 1 0 END END\n"
                                             " COPY ALL RESULTS\n"
                                             " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(off.exit_code, 0) << off.out;
    EXPECT_TRUE(contains(off.out, "Verification of \"GCOORD  \" is switched OFF")) << off.out;
    EXPECT_TRUE(contains(off.out, "WARNING: Data type verification is switched off")) << off.out;
    EXPECT_FALSE(contains(off.out, "Verification of \"GCHANR\"")) << off.out;
    EXPECT_EQ(written(dir).at("RDRESREF").size(), 3u);
}

// Wider tolerances let the model that is 1 % off through.
TEST(Copy, ToleranceSetWiderAcceptsTheModel) {
    TempDir dir;
    prepare(dir, model(0.01f), model());
    const RunResult r = batch_run(dir, std::string(kOpenWork) + kSource +
                                           " SET COPY TOLERANCE 1.0E-30 0.02 END\n"
                                           " SET COPY RESULTCASES 20 1 0 25 1 0 END END\n"
                                           " COPY ALL RESULTS\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "No verification errors occurred.")) << r.out;
}

// An existing destination is protected until SET COPY PROTECTION says
// otherwise; overwriting it replaces every record of the old case.
TEST(Copy, ProtectedCasesAreKeptAndUnprotectedOnesReplaced) {
    TempDir dir;
    prepare(dir, model(), model());
    const RunResult refused =
        batch_run(dir, std::string(kOpenWork) + kSource + " SET COPY RESULTCASES 20 1 0 10 1 0\n");
    EXPECT_EQ(refused.exit_code, 1) << refused.out;
    EXPECT_TRUE(contains(refused.out, "Destination resultcase already exist  : 10 1 0")) << refused.out;
    EXPECT_TRUE(contains(refused.out, "Destination resultcase is protected,")) << refused.out;
    EXPECT_TRUE(contains(refused.out, "SET COPY request is ignored.")) << refused.out;

    // ALL lists every source case; the protected destinations are not copied.
    // With every entry refused the COPY did nothing: the run ends with 1.
    const RunResult all = batch_run(dir, std::string(kOpenWork) + kSource +
                                             " SET COPY RESULTCASES ALL 1 END END\n"
                                             " COPY ALL RESULTS\n"
                                             " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(all.exit_code, 1) << all.out;
    EXPECT_TRUE(contains(all.out, "NOT COPIED: Destination was protected.")) << all.out;
    EXPECT_TRUE(contains(all.out, "ERROR: Nothing was copied: every destination was protected.")) << all.out;
    EXPECT_TRUE(same_records(written(dir), written(dir, "base"))) << all.out;

    const RunResult over = batch_run(dir, std::string(kOpenWork) + kSource +
                                              " SET COPY PROTECTION 10 1 0 UNPROTECTED END END\n"
                                              " SET COPY RESULTCASES 20 1 0 10 1 0 END END\n"
                                              " COPY ALL RESULTS\n"
                                              " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(over.exit_code, 0) << over.out;
    EXPECT_TRUE(contains(over.out, "Destination resultcase is unprotected,")) << over.out;
    EXPECT_TRUE(contains(over.out, "COPY will overwrite existing data.")) << over.out;
    Records want = written(dir, "base");
    // Case 10 (internal 1) now holds the values of source case 20.
    want["RBLODCMB"][0] = {7, 1, 0, 1, 2, 1, 0};
    for (int n = 1; n <= 4; ++n)
        want["RVNODDIS"][static_cast<std::size_t>(n)] = {12, 1, static_cast<double>(n), 0.002 * n, 0, 0, 0, 0, 0, 0,
                                                         0,  0};
    EXPECT_TRUE(same_records(written(dir), want)) << over.out;
}

// MODEL with its two result cases renumbered: both hold the number 10, as
// occurrences FIRST and SECOND of the response frequency; the displacements
// times SCALE.
std::vector<KifRec> one_number_twice(int first, int second, float scale = 1.0f) {
    std::vector<KifRec> m = model();
    for (KifRec& r : m) {
        if (r.name == "RDRESREF") {
            r.v[3] = 10;
            r.v[8] = static_cast<float>(r.v[1] == 1 ? first : second);
        }
        if (r.name == "RVNODDIS" && r.v[0] > 0) r.v[3] *= scale;
    }
    return m;
}

// RESULTCASES ALL finds each destination by the source case's own
// attributes: two occurrences of one number are two cases, each overwritten
// where it is (nothing appended, CHANGE still finds each afterwards); a
// destination that its attributes still do not single out is refused by
// name and nothing is appended for it.
TEST(Copy, AllFindsEachDestinationByItsAttributes) {
    {
        TempDir dir;
        prepare(dir, one_number_twice(1, 2, 3.0f), one_number_twice(1, 2));
        const RunResult r = batch_run(dir, std::string(kOpenWork) + kSource +
                                               " SET COPY PROTECTION ALL UNPROTECTED END\n"
                                               " SET COPY RESULTCASES ALL 1 END END\n"
                                               " COPY ALL RESULTS\n"
                                               " CHANGE RESULTCASE-NUMBER ALL 10 1 RESPONSE-FREQUENCY-NUMBER 2"
                                               " 12 1 0 END\n"
                                               " WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "Destination resultcase already exist  : 10 1 1")) << r.out;
        EXPECT_TRUE(contains(r.out, "Destination resultcase already exist  : 10 1 2")) << r.out;
        EXPECT_FALSE(contains(r.out, "Destination resultcase does not exist")) << r.out;
        Records want = written(dir, "base");
        want["RDRESREF"][1] = {10, 2, 1, 12, 0, 0, 1, 1, 2, 0.5};
        for (std::size_t k = 1; k < want["RVNODDIS"].size(); ++k) want["RVNODDIS"][k][3] *= 3.0;
        EXPECT_TRUE(same_records(written(dir), want)) << r.out;
    }
    {
        TempDir dir;
        std::vector<KifRec> source = model();
        prepare(dir, source, one_number_twice(1, 1));
        const RunResult r = batch_run(dir, std::string(kOpenWork) + kSource +
                                               " SET COPY RESULTCASES ALL 1 END END\n"
                                               " COPY ALL RESULTS\n"
                                               " WRITE KIF-FORMATTED ' ' out ALL\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, "Destination resultcase is not unique  : 10 1 1")) << r.out;
        EXPECT_TRUE(contains(r.out, "SET COPY request is ignored.")) << r.out;
        EXPECT_TRUE(contains(r.out, "Destination resultcase does not exist : 20 1 1")) << r.out;
        // Only case 20 is added.
        const std::vector<std::vector<double>> refs = written(dir).at("RDRESREF");
        ASSERT_EQ(refs.size(), 3u) << r.out;
        EXPECT_TRUE(same_values(refs[2], {10, 3, 1, 20, 0, 0, 1, 1, 1, 0.5})) << r.out;
    }
}

// A model whose result cases NUMBERS (run 1, response frequency 1) stand in
// that order (internal numbers 1, 2, ...), each with the X displacement
// number / 1000 x n of node n.
std::vector<KifRec> cases_in_order(const std::vector<int>& numbers) {
    std::vector<KifRec> m = model(0.0f, false);
    const float count = static_cast<float>(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        m.push_back({"RDRESREF", {10, static_cast<float>(i + 1), 1, static_cast<float>(numbers[i]), 0, 0, 1, 1, 1, 0.5f}});
    m.push_back({"RVNODDIS", {-4, 2, count, 4}});
    for (std::size_t i = 0; i < numbers.size(); ++i)
        for (int n = 1; n <= 4; ++n)
            m.push_back({"RVNODDIS", {12, static_cast<float>(i + 1), static_cast<float>(n),
                                      0.001f * static_cast<float>(numbers[i] * n), 0, 0, 0, 0, 0, 0, 0, 0}});
    return m;
}

// The source's combination 701 = 2 x case 30, copied by RESULTCASES ALL into
// working files whose cases stand in another order: its contribution names
// case 30 as the working file numbers it (internal 1 there), whether the
// combination's own internal number is the source's or not. A contribution
// whose case the working file holds twice cannot be named: the COPY of
// results is refused, naming it, and nothing is copied.
TEST(Copy, CombinationsNameTheirCasesAsTheDestinationNumbersThem) {
    struct Case {
        const char* what;
        std::vector<int> dest;  // the destination's case numbers in order
        int exit_code;
        double combination;  // the combination's internal number in the destination; 0: not copied
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"same internal number", {30, 20, 10}, 0, 4, {"Data type copied: RDRESCMB,       1 instances"}},
        {"another internal number", {30, 21, 20, 10}, 0, 5, {"Data type copied: RDRESCMB,       1 instances"}},
        {"case 30 twice",
         {30, 30, 20, 10},
         1,
         0,
         {"Combination    701 run    1 cannot be copied: its basic",
          "resultcase     30 run    1 has no one resultcase of its number,",
          "COPY of results is refused: nothing is copied."}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        prepare(dir, cases_in_order({10, 20, 30}), cases_in_order(c.dest));
        const RunResult made = batch_run(dir,
                                         " OPEN KIN-DIRECT-ACCESS ' ' source OLD WRITE-PERMITTED\n"
                                         " CREATE RESULT-COMBINATION 701 1 REAL 30 1 0 2.0 0 END END\n");
        ASSERT_EQ(made.exit_code, 0) << made.out;
        const RunResult r = batch_run(dir, std::string(kOpenWork) + kSource +
                                               " SET COPY RESULTCASES ALL 1 END END\n"
                                               " COPY ALL RESULTS\n"
                                               " WRITE KIF-FORMATTED ' ' out ALL\n");
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << r.out;
        for (const char* line : c.lines) EXPECT_TRUE(contains(r.out, line)) << c.what << ": " << line << r.out;
        const Records got = written(dir);
        if (c.combination == 0) {
            EXPECT_TRUE(same_records(got, written(dir, "base"))) << c.what << r.out;
            continue;
        }
        ASSERT_EQ(got.count("RDRESCMB"), 1u) << c.what << r.out;
        ASSERT_EQ(got.at("RDRESCMB").size(), 1u) << c.what << r.out;
        EXPECT_TRUE(same_values(got.at("RDRESCMB")[0], {7, c.combination, 0, 1, 1, 2.0, 0})) << c.what << r.out;
        const std::vector<std::vector<double>>& refs = got.at("RDRESREF");
        ASSERT_GE(refs.size(), static_cast<std::size_t>(c.combination)) << c.what;
        const std::vector<double>& comb = refs[static_cast<std::size_t>(c.combination - 1)];
        ASSERT_GE(comb.size(), 5u);
        EXPECT_EQ(comb[1], c.combination) << c.what;
        EXPECT_EQ(comb[3], 701) << c.what;
        EXPECT_EQ(comb[4], 100) << c.what;
    }
}

// An unprotected case that is overwritten loses every record of its own:
// the source case has no displacement of node 4, and neither has the
// destination afterwards.
TEST(Copy, OverwrittenCaseKeepsNothingOfItsOwn) {
    TempDir dir;
    std::vector<KifRec> source;
    for (const KifRec& r : model())
        if (!(r.name == "RVNODDIS" && r.v[1] == 2 && r.v[2] == 4)) source.push_back(r);
    prepare(dir, source, model());
    const RunResult r = batch_run(dir, std::string(kOpenWork) + kSource +
                                           " SET COPY PROTECTION 10 1 0 UNPROTECTED END END\n"
                                           " SET COPY RESULTCASES 20 1 0 10 1 0 END END\n"
                                           " COPY ALL RESULTS\n"
                                           " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Records want = written(dir, "base");
    want["RBLODCMB"][0] = {7, 1, 0, 1, 2, 1, 0};
    std::vector<std::vector<double>>& dis = want["RVNODDIS"];
    for (int n = 1; n <= 3; ++n)
        dis[static_cast<std::size_t>(n)] = {12, 1, static_cast<double>(n), 0.002 * n, 0, 0, 0, 0, 0, 0, 0, 0};
    dis.erase(dis.begin() + 4);
    EXPECT_TRUE(same_records(written(dir), want)) << r.out;
}

// LOADS without a copy list appends the source loads behind the
// destination's highest load case.
TEST(Copy, LoadsAreAppendedBehindTheDestinationLoads) {
    TempDir dir;
    prepare(dir, model(), model());
    const RunResult r = batch_run(dir, std::string(kOpenWork) + kSource +
                                           " COPY ALL LOADS\n"
                                           " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "All loads will be copied, since source &")) << r.out;
    EXPECT_TRUE(contains(r.out, "COPY of loads completed.")) << r.out;
    Records want = written(dir, "base");
    want["BNLOAD"].push_back({3, 0, 0, 0, 2, 6, 100, 0});
    want["BNLOAD"].push_back({4, 0, 0, 0, 3, 6, 50, 0});
    EXPECT_TRUE(same_records(written(dir), want)) << r.out;
}

// Hydrodynamic load cases: LOADCASES ALL lists every source load case
// behind the destination's, with its occurrence behind the destination's
// highest of the same kind; COPY then copies each with its loads and sets
// the attribute.
TEST(Copy, LoadCasesFollowTheDestinationsOwn) {
    TempDir dir;
    std::vector<KifRec> source = model();
    source.push_back({"WDRESREF", {7, 1, 0, 1, 5, 1, 0}});
    source.push_back({"WDRESREF", {7, 2, 0, 1, 5, 2, 90}});
    std::vector<KifRec> dest;
    for (const KifRec& r : model())
        if (r.name != "BNLOAD") dest.push_back(r);
    dest.push_back({"WDRESREF", {7, 1, 0, 1, 5, 1, 0}});
    prepare(dir, source, dest);
    const RunResult r = batch_run(dir, std::string(kOpenWork) + kSource +
                                           " SET COPY LOADCASES ALL END END\n"
                                           " COPY ALL LOADS\n"
                                           " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Destination loadcase does not exist : 2 2")) << r.out;
    EXPECT_TRUE(contains(r.out, "Destination loadcase does not exist : 3 3")) << r.out;
    EXPECT_TRUE(contains(r.out, "Copy to destination loadcase: 3")) << r.out;
    EXPECT_TRUE(contains(r.out, "Rename completed.")) << r.out;
    Records want = written(dir, "base");
    want["WDRESREF"].push_back({7, 2, 0, 1, 5, 2, 0});
    want["WDRESREF"].push_back({7, 3, 0, 1, 5, 3, 90});
    want["BNLOAD"] = {{2, 0, 0, 0, 2, 6, 100, 0}, {3, 0, 0, 0, 3, 6, 50, 0}};
    EXPECT_TRUE(same_records(written(dir), want)) << r.out;
}

// A load case copied into a destination whose static load cases 1 and 2
// hold loads: the loads never go into a load case in use. A number given
// goes to that load case when it is free and is refused when its case holds
// loads; ALL numbers the new ones above every load case in use.
TEST(Copy, LoadCasesNeverGoIntoACaseThatHoldsLoads) {
    struct Case {
        const char* what;
        const char* request;  // SET COPY LOADCASES ...
        int exit_code;
        std::vector<const char*> lines;
        int dest;  // the load case the source's loads go to; 0 none
    };
    const Case cases[] = {
        {"a free number",
         "1 5 END END",
         0,
         {"Destination loadcase does not exist : 5 1", "Copy to destination loadcase: 5"},
         5},
        {"ALL", "ALL END END", 0, {"Destination loadcase does not exist : 3 1", "Copy to destination loadcase: 3"}, 3},
        {"a number whose case holds loads",
         "1 2 END END",
         1,
         {"Destination loadcase holds loads: 2", "SET COPY request is ignored."},
         0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<KifRec> source = model();
        for (KifRec& r : source)
            if (r.name == "BNLOAD") r.v[6] = 1000;  // node 2 carries 1000 N in the source
        source.push_back({"WDRESREF", {7, 1, 0, 1, 5, 1, 0}});
        prepare(dir, source, model());
        const RunResult r = batch_run(dir, std::string(kOpenWork) + kSource + " SET COPY LOADCASES " + c.request +
                                               "\n COPY ALL LOADS\n WRITE KIF-FORMATTED ' ' out ALL\n");
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << r.out;
        for (const char* line : c.lines) EXPECT_TRUE(contains(r.out, line)) << c.what << ": " << line << r.out;
        Records want = written(dir, "base");
        if (c.dest != 0) {
            const double d = c.dest;
            want["WDRESREF"] = {{7, d, 0, 1, 5, 1, 0}};
            want["BNLOAD"].push_back({d, 0, 0, 0, 2, 6, 1000, 0});
        }
        // Load cases 1 and 2 keep their own loads, nothing added.
        EXPECT_TRUE(same_records(written(dir), want)) << c.what << r.out;
    }
}

// MODEL, STRUCTURE and ALL into an empty working file: the hierarchy first,
// then the model (and for ALL the loads).
TEST(Copy, ModelStructureAndAllIntoAnEmptyWorkingFile) {
    struct Case {
        const char* choice;
        std::vector<std::string> types;  // the data types the working file holds after it
    };
    const Case cases[] = {
        {"MODEL", {"IDENT", "GNODE", "GCOORD", "GELMNT1"}},
        {"STRUCTURE", {"IDENT"}},
        {"ALL", {"IDENT", "GNODE", "GCOORD", "GELMNT1", "BNLOAD"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        prepare(dir, model(), model());
        const RunResult r =
            batch_run(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' empty NEW\n") + kSource + " COPY ALL " + c.choice +
                               "\n"
                               " WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(r.exit_code, 0) << c.choice << r.out;
        EXPECT_TRUE(contains(r.out, "Destination file is empty.")) << c.choice << r.out;
        const Records got = written(dir);
        const Records src = by_type(read_kif(dir.file("src.KIF")));
        Records want;
        for (const std::string& t : c.types) want[t] = src.at(t);
        want["IEND"] = src.at("IEND");
        EXPECT_TRUE(same_records(got, want)) << c.choice << r.out;
    }
}

// SET COPY into an empty working file: the copy list is made (the cases
// are new there), and COPY ALL ALL brings the hierarchy, the model and the
// cases; nothing fails.
TEST(Copy, SetCopyIntoAnEmptyWorkingFile) {
    const std::pair<const char*, int> cases[] = {{" SET COPY RESULTCASES ALL 1 END END\n", 10},
                                                 {" SET COPY RESULTCASES 20 1 0 20 1 0 END END\n", 20}};
    for (const auto& [request, number] : cases) {
        SCOPED_TRACE(request);
        TempDir dir;
        prepare(dir, model(), model());
        const RunResult r = batch_run(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' empty NEW\n") + kSource + request +
                                               " COPY ALL ALL\n WRITE KIF-FORMATTED ' ' out ALL\n");
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_FALSE(contains(r.out, "Unhandled")) << r.out;
        EXPECT_TRUE(contains(r.out, "No resultcase definition on destination file.")) << r.out;
        const Records got = written(dir);
        ASSERT_TRUE(got.count("RDRESREF")) << r.out;
        EXPECT_EQ(got.at("RDRESREF").front()[3], number) << r.out;
        EXPECT_EQ(got.at("GNODE"), by_type(read_kif(dir.file("src.KIF"))).at("GNODE"));
    }
}

// A file hierarchy whose superelements hold the result cases 10 and 20
// (internal 1 and 2), the top its copy of them; written under PREFIX in DIR.
void hierarchy_files(const TempDir& dir, const std::string& prefix, const std::vector<KifRec>& sub,
                     const std::vector<KifRec>& top_cases = {}) {
    std::filesystem::create_directories(dir.file(prefix));
    std::vector<KifRec> top = {{"IDENT", {1, 1, 0, 0}},
                               {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                               {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                               {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}};
    top.insert(top.end(), top_cases.begin(), top_cases.end());
    write_kif(dir.file(prefix + "top.KIF"), top);
    write_kif(dir.file(prefix + "R2H2.KIF"), sub);
    write_kif(dir.file(prefix + "R3H3.KIF"), sub);
}

// CHANGE RESULTCASE-NUMBER renumbers the top superelement's copy of the case
// with the superelements below it: the hierarchy stays consistent, and a
// copy after it adds its case beside the renumbered one everywhere. A
// renumbering of a case that a superelement not selected holds too is
// refused: the top holds one copy of the case for both, and would stand
// against one of them whichever way it went; nothing is renumbered, and
// SET COPY and COPY of results work on as before.
TEST(Copy, ACopyAfterARenumberingKeepsTheRenumberedCase) {
    struct Case {
        const char* selected;
        int exit_code;
        double number;     // of the case renumbered, after it
        const char* said;  // by CHANGE
    };
    for (const Case& c : {Case{"ALL", 0, 21, "re-numbered to"},
                          Case{"1 END", 1, 20,
                               "  ** Resultcase 20 1 0 is held also by s.el. 3 2, which is not selected:\n"
                               "     the top superelement holds one copy of it for all the superelements below;"}}) {
        SCOPED_TRACE(c.selected);
        TempDir dir;
        hierarchy_files(dir, "s/", model());
        hierarchy_files(dir, "d/", model());
        std::filesystem::create_directories(dir.file("out"));
        ASSERT_EQ(
            batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' source NEW\n READ KIF-FORMATTED 's/' top ALL\n").exit_code, 0);
        const RunResult r = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED 'd/' top ALL\n" +
                                               std::string(" CHANGE RESULTCASE-NUMBER ") + c.selected +
                                               " 20 1 0 21 1 0 END\n" + kSource +
                                               " SET COPY RESULTCASES 20 1 0 25 1 0 END END\n"
                                               " COPY ALL RESULTS\n"
                                               " WRITE KIF-FORMATTED 'out/' top ALL\n");
        ASSERT_EQ(r.exit_code, c.exit_code) << r.out;
        EXPECT_TRUE(contains(r.out, c.said)) << r.out;
        EXPECT_FALSE(contains(r.out, "inconsistent")) << r.out;
        for (const char* f : {"top", "R2H2", "R3H3"}) {
            const Records got = by_type(read_kif(dir.file(std::string("out/") + f + ".KIF")));
            ASSERT_TRUE(got.count("RDRESREF")) << f << r.out;
            std::vector<double> numbers;
            for (const auto& ref : got.at("RDRESREF")) numbers.push_back(ref[3]);
            EXPECT_EQ(numbers, (std::vector<double>{10, c.number, 25})) << f << r.out;
        }
    }
}

// A working file whose top superelement holds another identification of a
// case than the superelements below it refuses SET COPY and COPY of
// results: nothing is matched against the stale top, the file is left as
// it was.
TEST(Copy, InconsistentResultAttributesRefuseTheCopy) {
    TempDir dir;
    std::vector<KifRec> renumbered = model();
    for (KifRec& rec : renumbered)
        if (rec.name == "RDRESREF" && rec.v[1] == 2) rec.v[3] = 21;
    std::vector<KifRec> stale;
    for (const KifRec& rec : model())
        if (rec.name == "RDRESREF") stale.push_back(rec);
    hierarchy_files(dir, "s/", model());
    hierarchy_files(dir, "d/", renumbered, stale);
    for (const char* d : {"base", "out"}) std::filesystem::create_directories(dir.file(d));
    ASSERT_EQ(batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' source NEW\n READ KIF-FORMATTED 's/' top ALL\n").exit_code,
              0);
    ASSERT_EQ(batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' good NEW\n READ KIF-FORMATTED 's/' top ALL\n").exit_code, 0);
    // The READ reports the disagreement and stands.
    const RunResult made = batch_run(dir,
                                     " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                     " READ KIF-FORMATTED 'd/' top ALL\n"
                                     " WRITE KIF-FORMATTED 'base/' top ALL\n");
    ASSERT_TRUE(contains(made.out, "Superelements has inconsistent Result attributes.")) << made.out;
    // The copy list is made on a consistent working file, then the other
    // is opened and the copy asked.
    const RunResult r = batch_run(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' good OLD WRITE-PERMITTED\n") + kSource +
                                           " SET COPY RESULTCASES 20 1 0 25 1 0 END END\n" + kOpenWork +
                                           " COPY ALL RESULTS\n"
                                           " SET COPY RESULTCASES 10 1 0 26 1 0 END END\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "COPY of results is refused: nothing is copied.")) << r.out;
    EXPECT_TRUE(contains(r.out, "SET COPY request is ignored.")) << r.out;
    EXPECT_FALSE(contains(r.out, "Copy completed.")) << r.out;
    const RunResult after = batch_run(dir, std::string(kOpenWork) + " WRITE KIF-FORMATTED 'out/' top ALL\n");
    ASSERT_EQ(after.exit_code, 0) << after.out;
    for (const char* f : {"top", "R2H2", "R3H3"})
        EXPECT_TRUE(same_records(by_type(read_kif(dir.file(std::string("out/") + f + ".KIF"))),
                                 by_type(read_kif(dir.file(std::string("base/") + f + ".KIF")))))
            << f << r.out;
}

struct BadSource {
    const char* what;
    const char* make;  // "missing", "damaged" or "other"
    std::vector<const char*> lines;
};

// A source that is missing, damaged or of another model is refused with the
// system's message, the working file is left as it was and the batch run
// fails.
TEST(Copy, BadSourcesChangeNothing) {
    const BadSource cases[] = {
        {"missing file", "missing", {"CANNOT OPEN OR USE SPECIFIED FILE", "FILE NOT OPENED, STATUS="}},
        {"damaged file", "damaged", {"CANNOT OPEN OR USE SPECIFIED FILE"}},
        {"another model", "other", {"Data group not identical :", "Further COPY processing is refused."}},
    };
    for (const BadSource& c : cases) {
        TempDir dir;
        std::vector<KifRec> other = model();
        if (std::string(c.make) == "other")
            for (KifRec& r : other)
                if (r.name == "GELMNT1") r.v[5] = 3;
        prepare(dir, other, model());
        if (std::string(c.make) == "missing") std::filesystem::remove(dir.file("source.KIN"));
        if (std::string(c.make) == "damaged") write_file(dir.file("source.KIN"), std::string(5000, 'x'));
        const RunResult r = batch_run(dir, std::string(kOpenWork) + kSource +
                                               " SET COPY RESULTCASES 20 1 0 25 1 0 END END\n"
                                               " COPY ALL RESULTS\n");
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        for (const char* line : c.lines) EXPECT_TRUE(contains(r.out, line)) << c.what << ": " << line << r.out;
        const RunResult after = batch_run(dir, std::string(kOpenWork) + " WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(after.exit_code, 0) << after.out;
        EXPECT_TRUE(same_records(written(dir), written(dir, "base"))) << c.what << r.out;
    }
}

// Requests that SET COPY refuses: an unknown source case, a tolerance below
// zero; neither changes the working file.
TEST(Copy, RefusedRequests) {
    struct Case {
        const char* what;
        const char* commands;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"unknown source case",
         " SET COPY RESULTCASES 99 1 0\n",
         {"Source resultcase not found: 99 1 0", "SET COPY request is ignored."}},
        {"negative tolerance", " SET COPY TOLERANCE -1.0\n", {"A negative tolerance is impossible."}},
        {"copy before a source", " COPY ALL RESULTS\n", {"ERROR: COPY source file is undefined."}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        prepare(dir, model(), model());
        const std::string source = std::string(c.what) == "copy before a source" ? "" : kSource;
        const RunResult r = batch_run(dir, std::string(kOpenWork) + source + c.commands);
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        for (const char* line : c.lines) EXPECT_TRUE(contains(r.out, line)) << c.what << ": " << line << r.out;
        const RunResult after = batch_run(dir, std::string(kOpenWork) + " WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(after.exit_code, 0) << after.out;
        EXPECT_TRUE(same_records(written(dir), written(dir, "base"))) << c.what;
    }
}

}  // namespace
}  // namespace brx::test
