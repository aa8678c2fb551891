// READ of a time-series table, MERGE of results files and TRANSFORM of
// stresses through the program binary in batch: what the working file holds afterwards is written out as
// a formatted interface file and read back here record by record; and the
// bad input that must leave the working file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/recio.h"
#include "resultdata/toolkit.h"
#include "tests/support/kif_lines.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

struct Rec {
    std::string name;
    std::vector<float> v;                      // as the file holds them: result records from word 1 (their length) on
    std::vector<std::string_view> texts = {};  // the text lines of a name record
};

void write_records(const std::string& path, const std::vector<Rec>& recs) {
    recio::OpenSpec s;
    s.file = path;
    s.status = recio::OpenStatus::Replace;
    ASSERT_EQ(recio::open(60, s), 0);
    int nrec = 0, iostat = 0;
    for (const Rec& r : recs) {
        PUTIFR(60, 1, r.name, r.v, static_cast<int>(r.v.size()), r.texts, nrec, iostat);
        ASSERT_EQ(iostat, 0) << r.name;
    }
    EXPECT_EQ(recio::close(60), 0);
    const std::string zeros = "            0.00            0.00            0.00\n";
    write_file(path, read_file(path) + "IEND                1.00" + zeros + "IEND                2.00" + zeros);
}

// The result records of a formatted interface file: name and words from
// word 1 (the record's length) on; the definitions of pointer tables (a
// negative first word) are left out.
struct Read {
    std::string name;
    std::vector<double> w;  // w[0] is word 1
    int word(int k) const { return static_cast<int>(std::lround(w.at(static_cast<std::size_t>(k - 1)))); }
};
std::vector<Read> read_kif(const std::string& path) {
    std::vector<Read> out;
    for (const std::string& line : read_lines(path)) {
        const std::string head = line.substr(0, std::min<std::size_t>(8, line.size()));
        if (head.rfind("IEND", 0) == 0) continue;
        const bool cont = head.find_first_not_of(' ') == std::string::npos;
        if (!cont) out.push_back({head.substr(0, head.find(' ')), {}});
        if (out.empty()) continue;
        std::istringstream in(line.size() > 8 ? line.substr(8) : "");
        double v = 0;
        while (in >> v) out.back().w.push_back(v);
    }
    std::erase_if(out, [](const Read& r) { return !r.w.empty() && r.w[0] < 0; });
    return out;
}
std::vector<Read> named(const std::vector<Read>& recs, const std::string& name) {
    std::vector<Read> out;
    for (const Read& r : recs)
        if (r.name == name) out.push_back(r);
    return out;
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

RunResult batch(const TempDir& dir, const std::string& commands) {
    write_file(dir.file("cmds.JNL"), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
}

// A table of N single-line steps: time k / 10, values k + column / 10.
std::string table(int n) {
    std::string t = "            Time series table of a test\n\n";  // blank first columns: passed over
    for (int k = 1; k <= n; ++k) {
        t += std::to_string(k * 0.1) + " ";
        for (int c = 1; c <= 6; ++c) t += " " + std::to_string(k + c / 10.0);
        t += "\n";
    }
    return t + "IEND\n";
}

TEST(TimeseriesImport, ChunksSeriesAndNames) {
    TempDir dir;
    write_file(dir.file("motion.TAB"), table(2500));
    const RunResult r = batch(dir,
                              " READ TIMESERIES-TABLE ' ' motion .TAB SURGE 'Surge motion' ' ' ' '\n"
                              " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "2500 Timesteps read.")) << r.out;
    EXPECT_TRUE(has(r.out, "6 components selected.")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    const auto abs = named(recs, "RVABSCIS");
    ASSERT_EQ(abs.size(), 3u);
    const int counts[] = {1000, 1000, 500};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(abs[j].word(2), 1);  // abscissa set 1
        EXPECT_EQ(abs[j].word(3), j + 1);
        EXPECT_EQ(abs[j].w.size(), static_cast<std::size_t>(4 + counts[j]));
        EXPECT_EQ(abs[j].word(1), 4 + counts[j]);
    }
    EXPECT_NEAR(abs[2].w.back(), 250.0, 1e-3);
    const auto ord = named(recs, "RVORDINA");
    ASSERT_EQ(ord.size(), 18u);
    // Ordinate set 4 (column 4), chunk 2, its first step 1001: 1001.4.
    bool seen = false;
    for (const Read& o : ord)
        if (o.word(2) == 4 && o.word(3) == 2) {
            seen = true;
            EXPECT_NEAR(o.w.at(4), 1001.4, 1e-2);
        }
    EXPECT_TRUE(seen);
    const auto ser = named(recs, "RDSERIES");
    ASSERT_EQ(ser.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        const Read& s = ser[static_cast<std::size_t>(k)];
        EXPECT_EQ(s.word(2), k + 1);
        EXPECT_EQ(s.word(4), 11);
        EXPECT_EQ(s.word(9), k + 1);  // column
        EXPECT_NEAR(s.w.at(9), 0.1, 1e-5);
        EXPECT_NEAR(s.w.at(10), 250.0, 1e-3);
        EXPECT_EQ(s.word(12), 2500);
        EXPECT_EQ(s.word(13), 1);
        EXPECT_EQ(s.word(14), k + 1);
    }
    EXPECT_EQ(named(recs, "TDSERIES").size(), 1u);
    EXPECT_TRUE(has(read_file(dir.file("out.KIF")), "SURGE MOTION"));  // texts are taken in upper case
}

// The sets of an import are numbered on from the highest of each kind in
// the working file: after a table of exactly 1000 steps (abscissa set 1 in
// two chunks, ordinate sets 1 to 6), the next import takes abscissa set 2,
// ordinate sets 7 to 12 and series 7 to 12; the formatted file declares the
// sets' tables with their two reference values, so that a working file read
// from it numbers on the same way (set 3, ordinates 13 to 18).
TEST(TimeseriesImport, SetsAreNumberedOnAfterAFullChunk) {
    TempDir dir;
    write_file(dir.file("big.TAB"), table(1000));
    write_file(dir.file("small.TAB"), table(2));
    const RunResult r = batch(dir,
                              " READ TIMESERIES-TABLE ' ' big .TAB ' ' ' '\n"
                              " READ TIMESERIES-TABLE ' ' small .TAB ' ' ' '\n"
                              " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto sets_of = [](const std::vector<Read>& recs, const char* name, int chunk) {
        std::vector<int> sets;
        for (const Read& x : named(recs, name))
            if (x.word(3) == chunk) sets.push_back(x.word(2));
        return sets;
    };
    const auto recs = read_kif(dir.file("out.KIF"));
    EXPECT_EQ(sets_of(recs, "RVABSCIS", 1), (std::vector<int>{1, 2})) << r.out;
    EXPECT_EQ(sets_of(recs, "RVABSCIS", 2), (std::vector<int>{1})) << r.out;  // the empty chunk of the full table
    EXPECT_EQ(sets_of(recs, "RVORDINA", 1), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) << r.out;
    const auto ser = named(recs, "RDSERIES");
    ASSERT_EQ(ser.size(), 12u);
    for (int k = 6; k < 12; ++k) {
        EXPECT_EQ(ser[static_cast<std::size_t>(k)].word(2), k + 1);
        EXPECT_EQ(ser[static_cast<std::size_t>(k)].word(13), 2);      // abscissa set
        EXPECT_EQ(ser[static_cast<std::size_t>(k)].word(14), k + 1);  // ordinate set
    }
    const std::string kif = read_file(dir.file("out.KIF"));
    EXPECT_TRUE(has(kif, "RVABSCIS -4.00000000E+00  2.00000000E+00  2.00000000E+00  2.00000000E+00")) << kif.substr(0, 4000);
    EXPECT_TRUE(has(kif, "RVORDINA -4.00000000E+00  2.00000000E+00  1.20000000E+01  2.00000000E+00")) << kif.substr(0, 4000);

    const RunResult again = batch(dir,
                                  " READ KIF-FORMATTED ' ' out ALL\n"
                                  " READ TIMESERIES-TABLE ' ' small .TAB ' ' ' '\n"
                                  " WRITE KIF-FORMATTED ' ' more ALL\n");
    ASSERT_EQ(again.exit_code, 0) << again.out;
    const auto more = read_kif(dir.file("more.KIF"));
    EXPECT_EQ(sets_of(more, "RVABSCIS", 1), (std::vector<int>{1, 2, 3})) << again.out;
    const std::vector<int> ords = sets_of(more, "RVORDINA", 1);
    ASSERT_EQ(ords.size(), 18u) << again.out;
    EXPECT_EQ(ords.back(), 18) << again.out;
}

// A line with too few values, or with more than it holds, or a step whose
// time comes before the one before it, ends the import with its line
// number; the working file keeps what it held (the model read before), and
// the next import numbers its sets from 1.
TEST(TimeseriesImport, ShortOrLongLineIsRefusedAndNothingIsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {"2.0 1 2 3\n", "LINE        3 OF THE TABLE FILE HOLDS TOO FEW VALUES."},
        {"2.0 1 2 3 4 5 6 7 8\n", "LINE        3 OF THE TABLE FILE HOLDS TOO MANY VALUES."},
        {"0.5 1 2 3 4 5 6\n", "THE TIME STEP AT LINE        3 GOES BACK IN TIME:"},
    };
    for (const auto& [line, message] : cases) {
        TempDir dir;
        write_file(dir.file("good.TAB"), "0.0 1 2 3 4 5 6\n1.0 1 2 3 4 5 6\n");
        write_file(dir.file("bad.TAB"), std::string("0.0 1 2 3 4 5 6\n1.0 1 2 3 4 5 6\n") + line + "3.0 1 2 3 4 5 6\n");
        write_records(dir.file("model.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                              {"GNODE", {11, 1, 6, 0}},
                                              {"GNODE", {12, 2, 6, 0}},
                                              {"GELMNT1", {1, 1, 15, 0, 1, 2, 0, 0}}});
        const RunResult r = batch(dir,
                                  " READ KIF-FORMATTED ' ' model ALL\n"
                                  " READ TIMESERIES-TABLE ' ' bad .TAB\n"
                                  " READ TIMESERIES-TABLE ' ' good .TAB ' ' ' '\n"
                                  " WRITE KIF-FORMATTED ' ' out ALL\n");
        EXPECT_NE(r.exit_code, 0) << r.out;
        EXPECT_TRUE(has(r.out, message)) << r.out;
        const auto recs = read_kif(dir.file("out.KIF"));
        const auto abs = named(recs, "RVABSCIS");
        ASSERT_EQ(abs.size(), 1u) << r.out;
        EXPECT_EQ(abs[0].word(2), 1);
        EXPECT_EQ(named(recs, "RDSERIES").size(), 6u);
        EXPECT_EQ(named(recs, "GELMNT1").size(), 1u);  // the model read before stays
    }
}

// Repeat counts are read as list-directed values: "1.0  6*0.0" is a step of
// six zeros. A line that still cannot be read fails the command, naming it,
// and nothing of the table is written.
TEST(TimeseriesImport, RepeatCountsAndUnreadableLines) {
    TempDir dir;
    write_file(dir.file("rep.TAB"), "0.0 1 2 3 4 5 6\n1.0  6*0.0\n2.0 3*2, 3*4\n");
    write_file(dir.file("bad.TAB"), "0.0 1 2 3 4 5 6\n1.0  5*0.0 x\n2.0 1 2 3 4 5 6\n");
    const RunResult r = batch(dir,
                              " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                              " READ TIMESERIES-TABLE ' ' rep .TAB ' ' ' '\n"
                              " WRITE KIF-FORMATTED ' ' out ALL\n"
                              " READ TIMESERIES-TABLE ' ' bad .TAB\n"
                              " READ TIMESERIES-TABLE ' ' rep .TAB ' ' ' '\n"
                              " WRITE KIF-FORMATTED ' ' after ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "3 Timesteps read.")) << r.out;
    const auto ord = named(read_kif(dir.file("out.KIF")), "RVORDINA");
    ASSERT_EQ(ord.size(), 6u) << r.out;
    EXPECT_EQ(ord[0].w, (std::vector<double>{7, 1, 1, 0, 1, 0, 2}));
    EXPECT_EQ(ord[5].w, (std::vector<double>{7, 6, 1, 0, 6, 0, 4}));
    EXPECT_TRUE(has(r.out, "ERROR: LINE        2 OF THE TABLE FILE CANNOT BE READ:")) << r.out;
    EXPECT_TRUE(has(r.out, "1.0  5*0.0 x")) << r.out;
    // The second table wrote nothing: after it the working file holds the
    // first table twice, as abscissa sets 1 and 2.
    const auto abs = named(read_kif(dir.file("after.KIF")), "RVABSCIS");
    ASSERT_EQ(abs.size(), 2u) << r.out;
    EXPECT_EQ(abs[1].word(2), 2);
}

// Broken off in the naming of the series: the series are saved and the
// command says so; the working file has data (WRITE takes it); the journal
// replays to the same file. Broken off by a command input file, the run
// says what was kept.
TEST(TimeseriesImport, AbortInTheNamingKeepsTheSeriesAndSaysSo) {
    TempDir dir;
    write_file(dir.file("motion.TAB"), table(3));
    const RunResult r = run_brendax({"-L"}, dir.path(),
                                    "READ TIMESERIES-TABLE ' ' motion .TAB SURGE 'Surge motion' HEAVE ..\n"
                                    "WRITE KIF-FORMATTED ' ' out ALL\n"
                                    "EXIT\n",
                                    at_a_terminal());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "THE NAMING OF THE SERIES WAS BROKEN OFF:")) << r.out;
    EXPECT_TRUE(has(r.out, "     6 SERIES ARE SAVED IN THE WORKING FILE,      1 OF THEM NAMED.")) << r.out;
    ASSERT_TRUE(std::filesystem::exists(dir.file("out.KIF"))) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    EXPECT_EQ(named(recs, "RDSERIES").size(), 6u);
    EXPECT_EQ(named(recs, "TDSERIES").size(), 1u);

    TempDir replay;
    write_file(replay.file("motion.TAB"), table(3));
    write_file(replay.file("session.jnl"), read_file(dir.file("BRENDAX.JNL")));
    const RunResult again = run_brendax({"-L", "session.jnl", "/FORCED-EXIT"}, replay.path());
    EXPECT_EQ(again.exit_code, 0) << again.out << read_file(dir.file("BRENDAX.JNL"));
    ASSERT_TRUE(std::filesystem::exists(replay.file("out.KIF"))) << again.out;
    const auto replayed = read_kif(replay.file("out.KIF"));
    for (const char* name : {"RDSERIES", "TDSERIES", "RVABSCIS", "RVORDINA"}) {
        ASSERT_EQ(named(replayed, name).size(), named(recs, name).size()) << name;
        for (std::size_t k = 0; k < named(recs, name).size(); ++k)
            EXPECT_EQ(named(replayed, name)[k].w, named(recs, name)[k].w) << name;
    }

    TempDir job;
    write_file(job.file("motion.TAB"), table(3));
    const RunResult b = batch(job, " READ TIMESERIES-TABLE ' ' motion .TAB SURGE 'Surge motion' HEAVE ..\n");
    EXPECT_EQ(b.exit_code, 1) << b.out;
    EXPECT_TRUE(has(b.out, "COMMAND READ WAS ABORTED BY THE COMMAND INPUT FILE:")) << b.out;
    EXPECT_TRUE(has(b.out, "WHAT IT DID BEFORE THE ABORT IS KEPT.")) << b.out;
    EXPECT_FALSE(has(b.out, "IT IS NOT DONE")) << b.out;
}

// ---- MERGE ------------------------------------------------------------------------

// A model of two shell elements with result cases 1 and 2 (runs 1 and 4).
std::vector<Rec> model(bool with_results) {
    std::vector<Rec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    for (int n = 1; n <= 4; ++n) m.push_back({"GNODE", {static_cast<float>(10 + n), static_cast<float>(n), 6, 0}});
    m.push_back({"GELMNT1", {1, 1, 24, 0, 1, 2, 3, 4}});
    m.push_back({"GELMNT1", {2, 2, 24, 0, 2, 3, 4, 1}});
    if (with_results) {
        m.push_back({"RDRESREF", {7, 1, 1, 11, 1, 0, 0}});
        m.push_back({"RDRESREF", {7, 2, 4, 12, 1, 0, 0}});
        // Forces of one component (definition 1) at one point of each
        // element (alternative 1).
        m.push_back({"RDFORCES", {4, 1, 1, 1}});
        m.push_back({"RDPOINTS", {-4, 2, 1, 2}});
        for (int e = 1; e <= 2; ++e)
            m.push_back({"RDPOINTS", {13, 1, static_cast<float>(e), 0, 24, 1, 10101, 0, 0, 1, 0.5f, 0.5f, 0}});
        m.push_back({"RVFORCES", {-4, 2, 2, 2}});
        for (int c = 1; c <= 2; ++c)
            for (int e = 1; e <= 2; ++e)
                m.push_back({"RVFORCES",
                             {6, static_cast<float>(c), static_cast<float>(e), 1, 1, static_cast<float>(100 * c + e)}});
    }
    return m;
}

// The results to merge: three cases (runs 1 to 3), a combination of cases
// 1 and 3, a series referring to case 2 and one with no case.
std::vector<Rec> results(bool second_element_differs) {
    std::vector<Rec> m = model(false);
    if (second_element_differs) m[6].v[4] = 4;  // node 4 for node 2
    for (int c = 1; c <= 3; ++c)
        m.push_back(
            {"RDRESREF", {7, static_cast<float>(c), static_cast<float>(c), static_cast<float>(20 + c), 1, 0, 0}});
    m.push_back({"RVFORCES", {-4, 2, 3, 1}});
    for (int c = 1; c <= 3; ++c)
        m.push_back({"RVFORCES", {6, static_cast<float>(c), 1, 1, 1, static_cast<float>(1000 * c)}});
    m.push_back({"RDRESCMB", {10, 3, 0, 2, 1, 1.5f, 0, 3, 0.5f, 0}});
    m.push_back({"RDSTRESS", {9, 1, 6, 1, 2, 3, 4, 5, 6}});
    m.push_back({"RDSTRESS", {9, 2, 6, 1, 2, 3, 4, 5, 6}});
    m.push_back({"RDSERIES", {14, 1, 2, 11, 0, 0, 2, 1, 1, 0, 1, 2, 1, 1}});
    m.push_back({"RDSERIES", {14, 2, 0, 11, 0, 0, 2, 1, 1, 0, 1, 2, 1, 2}});
    return m;
}

// A top level with two superelements below it (references 2 and 3), each
// in a first-level file of its own.
void write_two_levels(const TempDir& dir) {
    write_records(dir.file("top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                        {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                        {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                        {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}});
    write_records(dir.file("R2H2.KIF"), model(true));
    write_records(dir.file("R3H3.KIF"), model(true));
    std::filesystem::create_directories(dir.file("m"));
    std::filesystem::create_directories(dir.file("o"));
    write_records(dir.file("m/R2H2.KIF"), results(false));
    write_records(dir.file("m/R3H3.KIF"), results(true));
}

TEST(Merge, TwoLevelsWithOffsets) {
    TempDir dir;
    write_two_levels(dir);
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' top ALL\n"
                              " MERGE KIF-FORMATTED 'm/' top ALL\n"
                              " WRITE KIF-FORMATTED 'o/' top ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "INTERNAL RESULTCASE OFFSET :      2")) << r.out;
    // The top level file is not in m/: its name is said with its blank.
    EXPECT_TRUE(has(r.out, "FILE NAME = m/top.KIF")) << r.out;
    EXPECT_TRUE(has(r.out, "RUN NUMBER OFFSET          :      4")) << r.out;
    EXPECT_TRUE(has(r.out, "DATA RDSTRESS WILL BE IGNORED.")) << r.out;
    // The second superelement's file connects element 2 differently.
    EXPECT_TRUE(has(r.out, "ELEMENTS IN MODEL CONNECTED DIFFERENTLY")) << r.out;
    EXPECT_TRUE(has(r.out, "NODE        4 NOT EQUAL TO        2")) << r.out;
    for (const char* f : {"o/R2H2.KIF", "o/R3H3.KIF"}) {
        const auto recs = read_kif(dir.file(f));
        const auto refs = named(recs, "RDRESREF");
        ASSERT_EQ(refs.size(), 5u) << f << r.out;
        for (int c = 0; c < 5; ++c) EXPECT_EQ(refs[static_cast<std::size_t>(c)].word(2), c + 1) << f;
        EXPECT_EQ(refs[2].word(3), 5);  // run 1 + 4
        EXPECT_EQ(refs[4].word(3), 7);
        EXPECT_EQ(refs[4].word(4), 23);  // external numbers kept
        const auto forces = named(recs, "RVFORCES");
        ASSERT_EQ(forces.size(), 7u) << f;
        std::map<int, double> merged;
        for (const Read& v : forces) merged[v.word(2) * 10 + v.word(3)] = v.w.at(5);
        EXPECT_EQ(merged[51], 3000.0);  // case 3 became case 5
        EXPECT_EQ(merged[22], 202.0);   // the working file's own stay
        const auto cmb = named(recs, "RDRESCMB");
        ASSERT_EQ(cmb.size(), 1u);
        EXPECT_EQ(cmb[0].word(2), 5);
        EXPECT_EQ(cmb[0].word(5), 3);  // basic cases 1 and 3 became 3 and 5
        EXPECT_EQ(cmb[0].word(8), 5);
        const auto ser = named(recs, "RDSERIES");
        ASSERT_EQ(ser.size(), 2u);
        EXPECT_EQ(ser[0].word(3), 4);                  // case 2 became 4
        EXPECT_EQ(ser[1].word(3), 0);                  // no case stays 0
        EXPECT_EQ(named(recs, "GELMNT1").size(), 2u);  // the model is not merged
    }
}

// A file of double-precision displacements, as WRITE writes one (its table
// definition of five words, FORMAT24, the records at width 24, FORMAT16),
// merged into a working file that has displacements already: the second line
// of the definition is no record of its own (no nameless "Unsupported data
// type" line), and the displacements come in behind the working file's.
TEST(Merge, DoublePrecisionFileIntoAWorkingFileWithThatData) {
    TempDir dir;
    std::vector<Rec> m = model(true);
    m.push_back({"RDNODRES", {6, 1, 3, 1, 2, 3}});  // three values a node
    m.push_back({"RVNODDIS", {-4, 2, 2, 4}});
    m.push_back({"RVNODDIS", {8, 1, 1, 1, 0, 0.5f, 0, 0}});
    write_records(dir.file("model.KIF"), m);
    const std::string zeros = "            0.00            0.00            0.00\n";
    std::string kif = number_line("IDENT", {1, 1, 0, 0}, 16);
    for (int n = 1; n <= 4; ++n) kif += number_line("GNODE", {10.0 + n, double(n), 6, 0}, 16);
    kif += number_line("GELMNT1", {1, 1, 24, 0}, 16) + number_line("", {1, 2, 3, 4}, 16);
    kif += number_line("GELMNT1", {2, 2, 24, 0}, 16) + number_line("", {2, 3, 4, 1}, 16);
    kif += number_line("RDRESREF", {7, 1, 1, 21}, 16) + number_line("", {1, 0, 0}, 16);
    kif += number_line("RVNODDIS", {-5, 202, 1, 2}, 16) + number_line("", {24.16}, 16);
    kif += "FORMAT24            2.00           24.16\n";
    for (int n = 1; n <= 2; ++n)
        kif += number_line("RVNODDIS", {8, 1, double(n), 1}, 24) + number_line("", {0, 0.125 * n, 0, 1.0 / 3.0}, 24);
    kif += "FORMAT16            2.00           16.80\n";
    kif += "IEND                1.00" + zeros + "IEND                2.00" + zeros;
    write_file(dir.file("dbl.KIF"), kif);
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " MERGE KIF-FORMATTED ' ' dbl ALL\n"
                              " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(has(r.out, "Unsupported data type ignored.")) << r.out;
    EXPECT_TRUE(has(r.out, "DATA RVNODDIS IS BEING MERGED.")) << r.out;
    std::map<int, double> x;
    for (const Read& v : named(read_kif(dir.file("out.KIF")), "RVNODDIS")) x[v.word(2) * 10 + v.word(3)] = v.w.at(5);
    EXPECT_EQ(x.size(), 3u);
    EXPECT_EQ(x[11], 0.5);    // the working file's own
    EXPECT_EQ(x[31], 0.125);  // the merged case 1 is case 3
    EXPECT_EQ(x[32], 0.25);
}

// A damaged or missing file: the system's message, a non-zero exit, and the
// working file as before the command.
TEST(Merge, DamagedOrMissingFileLeavesTheWorkingFile) {
    struct Case {
        const char* what;
        bool remove_second;  // m/R3H3.KIF missing
        bool damage_second;  // m/R3H3.KIF cut in a record
        const char* message;
    };
    const Case cases[] = {{"damaged", false, true, "MERGE COMMAND TERMINATED."},
                          {"missing", true, false, "... MERGE OF SUPERELEMENT IS SKIPPED."}};
    for (const Case& c : cases) {
        TempDir dir;
        write_two_levels(dir);
        if (c.remove_second) std::filesystem::remove(dir.file("m/R3H3.KIF"));
        if (c.damage_second) {
            const std::string whole = read_file(dir.file("m/R3H3.KIF"));
            write_file(dir.file("m/R3H3.KIF"), whole.substr(0, whole.size() / 2) + "x.5\n");
        }
        const RunResult r = batch(dir,
                                  " READ KIF-FORMATTED ' ' top ALL\n"
                                  " MERGE KIF-FORMATTED 'm/' top ALL\n"
                                  " WRITE KIF-FORMATTED 'o/' top ALL\n");
        EXPECT_NE(r.exit_code, 0) << c.what << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << c.what << r.out;
        // Damaged: nothing merged anywhere. Missing: the first superelement
        // merged, the second as it was.
        EXPECT_EQ(named(read_kif(dir.file("o/R2H2.KIF")), "RDRESREF").size(), c.damage_second ? 2u : 5u) << c.what;
        const auto second = read_kif(dir.file("o/R3H3.KIF"));
        EXPECT_EQ(named(second, "RDRESREF").size(), 2u) << c.what;
        EXPECT_EQ(named(second, "RVFORCES").size(), 4u) << c.what;
        EXPECT_EQ(named(second, "RDRESCMB").size(), 0u) << c.what;
    }
}

// A working file of one superelement merges the named file itself; a name
// that is not there ends the command.
TEST(Merge, SingleFile) {
    TempDir dir;
    write_records(dir.file("model.KIF"), model(true));
    write_records(dir.file("res.KIF"), results(false));
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " MERGE KIF-FORMATTED ' ' res ALL\n"
                              " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    EXPECT_EQ(named(recs, "RDRESREF").size(), 5u) << r.out;
    EXPECT_EQ(named(recs, "RVFORCES").size(), 7u) << r.out;

    const RunResult missing = batch(dir,
                                    " READ KIF-FORMATTED ' ' model ALL\n"
                                    " MERGE KIF-FORMATTED ' ' nothere ALL\n"
                                    " WRITE KIF-FORMATTED ' ' out2 ALL\n");
    EXPECT_NE(missing.exit_code, 0) << missing.out;
    EXPECT_TRUE(has(missing.out, "MERGE COMMAND TERMINATED.")) << missing.out;
    EXPECT_EQ(named(read_kif(dir.file("out2.KIF")), "RDRESREF").size(), 2u);
}

// A file that holds a model and nothing to merge (no results, series or
// loads) merges nothing: the command says so and fails, and the working
// file keeps what it held (no date of a merge either).
TEST(Merge, FileWithNothingToMergeFailsTheCommand) {
    TempDir dir;
    write_records(dir.file("model.KIF"), model(true));
    write_records(dir.file("bare.KIF"), model(false));
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " WRITE KIF-FORMATTED ' ' before ALL\n"
                              " MERGE KIF-FORMATTED ' ' bare ALL\n"
                              " WRITE KIF-FORMATTED ' ' after ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "THE FILE HOLDS NO RESULTS TO MERGE.")) << r.out;
    EXPECT_TRUE(has(r.out, "... MERGE OF SUPERELEMENT IS SKIPPED.")) << r.out;
    const auto before = read_kif(dir.file("before.KIF")), after = read_kif(dir.file("after.KIF"));
    for (const char* name : {"RDRESREF", "RVFORCES", "DATE", "GELMNT1"})
        EXPECT_EQ(named(after, name).size(), named(before, name).size()) << name << r.out;
}

// The records of a file hierarchy are never merged: a hierarchy's top-level
// file is refused by a working file without a hierarchy (nothing merged, the
// working file as it was), and the hierarchy records of a first-level file
// are passed over.
TEST(Merge, HierarchyRecordsAreNeverMerged) {
    TempDir dir;
    write_two_levels(dir);
    write_records(dir.file("model.KIF"), model(true));
    const RunResult one = batch(dir,
                                " READ KIF-FORMATTED ' ' model ALL\n"
                                " MERGE KIF-FORMATTED ' ' top ALL\n"
                                " WRITE KIF-FORMATTED ' ' out ALL\n");
    EXPECT_EQ(one.exit_code, 1) << one.out;
    EXPECT_TRUE(has(one.out, "THE FILE HOLDS A HIERARCHY OF SUPERELEMENTS (HIERARCH), THE WORKING FILE NONE:"))
        << one.out;
    EXPECT_TRUE(has(one.out, "MERGE COMMAND TERMINATED.")) << one.out;
    EXPECT_FALSE(has(one.out, "IS BEING MERGED")) << one.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    EXPECT_EQ(named(recs, "HIERARCH").size(), 0u) << one.out;
    EXPECT_EQ(named(recs, "RDRESREF").size(), 2u) << one.out;

    std::vector<Rec> first = results(false);
    first.insert(first.begin() + 1, {"HSUPTRAN", {20, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1, 0, 0}});
    first.insert(first.begin() + 1, {"HIERARCH", {8, 1, 9, 1, 0, 0, 0, 0}});
    write_records(dir.file("m/R2H2.KIF"), first);
    const RunResult two = batch(dir,
                                " READ KIF-FORMATTED ' ' top ALL\n"
                                " MERGE KIF-FORMATTED 'm/' top ALL\n"
                                " WRITE KIF-FORMATTED 'o/' top ALL\n");
    ASSERT_EQ(two.exit_code, 0) << two.out;
    EXPECT_TRUE(has(two.out, "DATA HIERARCH WILL BE IGNORED.")) << two.out;
    EXPECT_TRUE(has(two.out, "DATA HSUPTRAN WILL BE IGNORED.")) << two.out;
    const auto merged = read_kif(dir.file("o/R2H2.KIF"));
    EXPECT_EQ(named(merged, "HIERARCH").size(), 0u) << two.out;
    EXPECT_EQ(named(merged, "HSUPTRAN").size(), 0u) << two.out;
    EXPECT_EQ(named(merged, "RDRESREF").size(), 5u) << two.out;
    EXPECT_EQ(named(read_kif(dir.file("o/top.KIF")), "HIERARCH").size(), 3u) << two.out;
}

// ---- TRANSFORM --------------------------------------------------------------------

// A cylinder about the Z axis: a shell element with stress points at (1, 0, 0)
// and (0, 1, 0) and a solid element with one at (0, -2, 5), all in global
// axes; case 1 real, case 2 complex. Every point holds SIGXX 10, SIGYY 20,
// SIGZZ 30, TAUXY 5 (imaginary parts a tenth of them). ODD adds an element
// whose second stress record is shorter than its points ask for.
// COMBINATIONS adds case 3, 2 x case 1 - 0.5 x case 2 (real), and case 4,
// case 1 turned by a quarter (complex), with no stresses of their own.
std::vector<Rec> cylinder(bool odd, bool combinations = false) {
    std::vector<Rec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    for (int n = 1; n <= 8; ++n) m.push_back({"GNODE", {static_cast<float>(n), static_cast<float>(n), 6, 0}});
    m.push_back({"GELMNT1", {1, 1, 24, 0, 1, 2, 3, 4}});
    m.push_back({"GELMNT1", {2, 2, 21, 0, 1, 2, 3, 4, 5, 6, 7, 8}});
    if (odd) m.push_back({"GELMNT1", {3, 3, 24, 0, 5, 6, 7, 8}});
    m.push_back({"RDRESREF", {7, 1, 1, 1, 1, 0, 0}});
    m.push_back({"RDRESREF", {7, 2, 1, 2, 1, 1, 0}});
    if (combinations) {
        m.push_back({"RDRESREF", {7, 3, 1, 3, 100, 0, 0}});
        m.push_back({"RDRESREF", {7, 4, 1, 4, 100, 1, 0}});
        m.push_back({"RDRESCMB", {10, 3, 0, 2, 1, 2, 0, 2, -0.5f, 0}});
        m.push_back({"RDRESCMB", {7, 4, 1, 1, 1, 1, 1.5707964f}});
    }
    m.push_back({"RDSTRESS", {9, 1, 6, 1, 2, 3, 4, 5, 6}});
    m.push_back({"RDPOINTS", {-4, 2, 1, odd ? 3.0f : 2.0f}});
    m.push_back({"RDPOINTS", {17, 1, 1, 0, 24, 2, 20101, 0, 0, 1, 1, 0, 0, 2, 0, 1, 0}});
    m.push_back({"RDPOINTS", {13, 1, 2, 0, 21, 1, 10101, 0, 0, 1, 0, -2, 5}});
    if (odd) m.push_back({"RDPOINTS", {13, 1, 3, 0, 24, 1, 10101, 0, 0, 1, 3, 0, 0}});
    m.push_back({"RVSTRESS", {-4, 2, 2, odd ? 3.0f : 2.0f}});
    const std::vector<float> real = {10, 20, 30, 5, 0, 0};
    const std::vector<float> cplx = {10, 1, 20, 2, 30, 3, 5, 0.5f, 0, 0, 0, 0};
    const auto stress = [&](int c, int e, int points) {
        const std::vector<float>& v = c == 1 ? real : cplx;
        Rec r{"RVSTRESS", {0, static_cast<float>(c), static_cast<float>(e), 1, 1}};
        for (int p = 0; p < points; ++p) r.v.insert(r.v.end(), v.begin(), v.end());
        r.v[0] = static_cast<float>(r.v.size());
        return r;
    };
    for (int c = 1; c <= 2; ++c) {
        m.push_back(stress(c, 1, 2));
        m.push_back(stress(c, 2, 1));
        if (odd && c == 1) m.push_back(stress(1, 3, 1));
        if (odd && c == 2) m.push_back({"RVSTRESS", {7, 2, 3, 1, 1, 10, 1}});
    }
    return m;
}

// READ of cyl.KIF in DIR, the TRANSFORM command LINE, and WRITE of OUT.KIF.
RunResult transform(const TempDir& dir, const std::string& line) {
    return batch(dir, " READ KIF-FORMATTED ' ' cyl ALL\n " + line + "\n WRITE KIF-FORMATTED ' ' out ALL\n");
}

// A working file that holds records no command writes (a READ refuses a
// record whose values or definition do not fit), as a file of an older
// run may: MODEL read into the working file work.KIN of DIR, then in the
// file the words FROM of each record (the first place their bytes stand)
// put as TO. Then LINE on that working file and WRITE of OUT.KIF.
RunResult transform_damaged(const TempDir& dir, const std::vector<Rec>& model,
                            const std::vector<std::pair<std::vector<float>, std::vector<float>>>& damage,
                            const std::string& line) {
    write_records(dir.file("cyl.KIF"), model);
    const RunResult made =
        batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' cyl ALL\n");
    EXPECT_EQ(made.exit_code, 0) << made.out;
    std::string kin = read_file(dir.file("work.KIN"));
    const auto bytes = [](const std::vector<float>& words) {
        return std::string(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(float));
    };
    for (const auto& [from, to] : damage) {
        const std::size_t at = kin.find(bytes(from));
        EXPECT_NE(at, std::string::npos) << "no record to damage";
        if (at != std::string::npos) kin.replace(at, to.size() * sizeof(float), bytes(to));
    }
    write_file(dir.file("work.KIN"), kin);
    return batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n " + line +
                          "\n WRITE KIF-FORMATTED ' ' out ALL\n");
}

// The stress record of case C and element E in OUT.KIF.
Read stress_of(const std::vector<Read>& recs, int c, int e) {
    for (const Read& r : named(recs, "RVSTRESS"))
        if (r.word(2) == c && r.word(3) == e) return r;
    return {};
}

void expect_values(const Read& r, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(r.w.size(), 5 + want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(r.w[5 + k], want[k], 1e-4) << what << " value " << k;
}

TEST(Transform, CylindricalOnShellAndSolidByHand) {
    TempDir dir;
    write_records(dir.file("cyl.KIF"), cylinder(false));
    const RunResult r = transform(dir, "TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "... STRESS TRANSFORMATION TIME.")) << r.out;
    EXPECT_TRUE(has(r.out, "       2 ELEMENT(S) TRANSFORMED IN      1 SUPERELEMENT(S).")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    // Radial, hoop, axial: on the X axis the global stresses as they are; on
    // the Y axis SIGXX and SIGYY exchanged and TAUXY turned over; at
    // (0, -2, 5) the radius is -Y and the hoop +X.
    const Read s11 = stress_of(recs, 1, 1);
    ASSERT_FALSE(s11.w.empty()) << r.out;
    EXPECT_EQ(s11.word(4), 2);   // the new point alternative: 1 + the highest (1)
    EXPECT_EQ(s11.word(5), 97);  // radial, hoop, axial
    expect_values(s11, {10, 20, 30, 5, 0, 0, 20, 10, 30, -5, 0, 0}, "shell, case 1");
    expect_values(stress_of(recs, 1, 2), {20, 10, 30, -5, 0, 0}, "solid, case 1");
    expect_values(stress_of(recs, 2, 1),
                  {10, 1, 20, 2, 30, 3, 5, 0.5, 0, 0, 0, 0, 20, 2, 10, 1, 30, 3, -5, -0.5, 0, 0, 0, 0},
                  "shell, complex case 2");
    const auto defs = named(recs, "RDSTRESS");
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[1].word(2), 97);
    EXPECT_EQ(defs[1].word(4), 24);
    // The new point record of the shell: one matrix per point, the first
    // point's columns radial (1, 0, 0), hoop (0, 1, 0), axial (0, 0, 1).
    bool found = false;
    for (const Read& p : named(recs, "RDPOINTS"))
        if (p.word(2) == 2 && p.word(3) == 1) {
            found = true;
            EXPECT_EQ(p.word(8), 2);
            ASSERT_EQ(p.w.size(), 17u + 18u);
            const std::vector<double> first = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(p.w[17 + k], first[k], 1e-6) << k;
        }
    EXPECT_TRUE(found) << r.out;
}

// A stress point on the cylinder's axis keeps its old axes: the message has
// severity 2, and the batch run ends with exit code 1.
TEST(Transform, PointOnTheAxisMarksTheRun) {
    TempDir dir;
    write_records(dir.file("cyl.KIF"), cylinder(false));
    const RunResult r = transform(dir, "TRANSFORM CYLINDRICAL 0 -2 0 Z-AXIS END");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "LOCAL COORDINATE SYSTEM UNDEFINED.")) << r.out;
    // The point on the axis: element 2, its only point.
    EXPECT_TRUE(has(r.out, "Original axes will remain.")) << r.out;
    EXPECT_TRUE(has(r.out, "Element        2, point   1")) << r.out;
    EXPECT_TRUE(has(r.out, "RUN ENDED WITH A FAILED OR REFUSED COMMAND.")) << r.out;
}

// One odd element is reported (its stresses are left as they were) and the
// run ends non-zero: the command failed, so the working file is put back
// as it was, the other elements untransformed too. (A cartesian system
// with x' on Y and y' toward X would exchange SIGXX and SIGYY.)
TEST(Transform, OddElementIsReportedAndSkipped) {
    TempDir dir;
    // Element 3's stresses of case 2 hold two values: read as those of a
    // definition of one component, then set to name the six components.
    auto m = cylinder(true);
    m.push_back({"RDSTRESS", {4, 2, 1, 1}});
    for (Rec& rec : m)
        if (rec.name == "RVSTRESS" && rec.v[0] == 7) rec.v[4] = 2;
    const RunResult r = transform_damaged(dir, m, {{{7, 2, 3, 1, 2, 10, 1}, {7, 2, 3, 1, 1, 10, 1}}},
                                          "TRANSFORM CARTESIAN Y-AXIS X-AXIS END");
    EXPECT_NE(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "     1 ELEMENT(S) LEFT AS THEY WERE IN EVERY RESULTCASE:")) << r.out;
    EXPECT_TRUE(has(r.out, "     1 WITH STRESS VALUES THAT DO NOT MATCH THEIR STRESS POINTS,")) << r.out;
    EXPECT_TRUE(has(r.out, "INTERNAL ELEMENTS: 3\n")) << r.out;
    EXPECT_TRUE(has(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND:")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    const Read s = stress_of(recs, 1, 2);
    EXPECT_EQ(s.word(5), 1);
    expect_values(s, {10, 20, 30, 5, 0, 0}, "solid, as it was");
    EXPECT_TRUE(named(recs, "DATE").empty());
    // Its first case was sound, but the element is left whole as it was.
    const Read odd = stress_of(recs, 1, 3);
    EXPECT_EQ(odd.word(4), 1);
    EXPECT_EQ(odd.word(5), 1);
    expect_values(odd, {10, 20, 30, 5, 0, 0}, "odd element, case 1");
    EXPECT_EQ(stress_of(recs, 2, 3).w.size(), 7u);
}

// An element set names only the solid (internal element 2): the shell keeps
// its global stresses and point alternative, the solid alone turns to the
// cartesian system with x' on Y and y' toward X (SIGXX and SIGYY exchanged).
// A set without a name record is named by its number, right-justified in 8
// columns as a listing shows it, or without the blanks.
TEST(Transform, ElementSetChangesOnlyItsMembers) {
    struct Case {
        const char* set;
        bool named;
        std::vector<float> members;
    };
    const Case cases[] = {{"solids", true, {6, 1, 1, 2, 0, 2}},
                          {"3", false, {6, 3, 1, 2, 0, 2}},
                          {"'       3'", false, {6, 3, 1, 2, 0, 2}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.set);
        TempDir dir;
        auto m = cylinder(false);
        if (k.named) m.insert(m.begin() + 1, {"TDSETNAM", {4, 1, 106, 0}, {"SOLIDS"}});
        m.insert(m.begin() + 1, {"GSETMEMB", k.members});
        write_records(dir.file("cyl.KIF"), m);
        const RunResult r =
            transform(dir, std::string("TRANSFORM CARTESIAN Y-AXIS X-AXIS SELECT ELEMENT-SET ") + k.set + " END");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(has(r.out, k.named ? "... SET  SOLIDS" : "LOCATED.")) << r.out;
        const auto recs = read_kif(dir.file("out.KIF"));
        const Read solid = stress_of(recs, 1, 2);
        EXPECT_EQ(solid.word(5), 96) << r.out;
        expect_values(solid, {20, 10, 30, 5, 0, 0}, "solid in the set, case 1");
        expect_values(stress_of(recs, 2, 2), {20, 2, 10, 1, 30, 3, 5, 0.5, 0, 0, 0, 0}, "solid in the set, case 2");
        for (int c = 1; c <= 2; ++c) {
            const Read shell = stress_of(recs, c, 1);
            EXPECT_EQ(shell.word(4), 1) << "shell, case " << c;
            EXPECT_EQ(shell.word(5), 1) << "shell, case " << c;
        }
        expect_values(stress_of(recs, 1, 1), {10, 20, 30, 5, 0, 0, 10, 20, 30, 5, 0, 0}, "shell outside the set");
        // The set itself is carried over as it was read.
        const auto sets = named(recs, "GSETMEMB");
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].w, std::vector<double>(k.members.begin(), k.members.end()));
    }
}

// A set name that the model does not hold: nothing is transformed, and the
// run says so and fails.
TEST(Transform, UnknownSetLeavesStressesAsTheyWere) {
    TempDir dir;
    auto m = cylinder(false);
    m.insert(m.begin() + 1, {{"TDSETNAM", {4, 1, 106, 0}, {"SOLIDS"}}, {"GSETMEMB", {6, 1, 1, 2, 0, 2}}});
    write_records(dir.file("cyl.KIF"), m);
    const RunResult r = transform(dir, "TRANSFORM CARTESIAN Y-AXIS X-AXIS SELECT ELEMENT-SET beams END");
    EXPECT_NE(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "... SET  BEAMS")) << r.out;
    EXPECT_TRUE(has(r.out, "NOT FOUND.")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    EXPECT_EQ(stress_of(recs, 1, 2).word(5), 1) << r.out;
    expect_values(stress_of(recs, 1, 2), {10, 20, 30, 5, 0, 0}, "solid, no such set");
    EXPECT_EQ(named(recs, "RDSTRESS").size(), 1u);
}

// ELEMENT-SET takes sets of elements only: a set of nodes of the name (node
// 2 is no element 2) is refused with its name, and an element set without
// members transforms nothing; neither writes a definition or a date.
TEST(Transform, SetsOfNodesAndEmptySetsTransformNothing) {
    struct Case {
        const char* what;
        std::vector<float> members;  // GSETMEMB of set 1
        const char* message;
    };
    const Case cases[] = {
        {"a set of nodes", {6, 1, 1, 1, 0, 2}, "... SET  SOLIDS IS NOT A SET OF ELEMENTS"},
        {"an element set without members",
         {6, 1, 1, 2, 0, 0},
         "... SET  SOLIDS HAS NO MEMBERS: NOTHING IS TRANSFORMED."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto m = cylinder(false);
        m.insert(m.begin() + 1, {{"TDSETNAM", {4, 1, 106, 0}, {"SOLIDS"}}, {"GSETMEMB", c.members}});
        write_records(dir.file("cyl.KIF"), m);
        const RunResult r = batch(dir,
                                  " READ KIF-FORMATTED ' ' cyl ALL\n"
                                  " WRITE KIF-FORMATTED ' ' base ALL\n"
                                  " TRANSFORM CARTESIAN Y-AXIS X-AXIS SELECT ELEMENT-SET solids END\n"
                                  " WRITE KIF-FORMATTED ' ' out ALL\n");
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << c.what << r.out;
        EXPECT_FALSE(has(r.out, "------ TRANSFORMATION")) << c.what << r.out;
        const auto recs = read_kif(dir.file("out.KIF"));
        expect_values(stress_of(recs, 1, 2), {10, 20, 30, 5, 0, 0}, c.what);
        EXPECT_EQ(stress_of(recs, 1, 2).word(5), 1) << c.what;
        EXPECT_EQ(named(recs, "RDSTRESS").size(), 1u) << c.what;
        EXPECT_EQ(named(recs, "DATE").size(), named(read_kif(dir.file("base.KIF")), "DATE").size()) << c.what;
    }
}

// An element whose stresses of one case cannot be turned is reported: a
// definition without components, and one that is not there (its status
// shown whole). The command fails, and the working file is put back as it
// was, the shell untransformed too.
TEST(Transform, ElementWithAnUnusableDefinitionIsLeftWhole) {
    struct Case {
        const char* what;
        int definition;  // of element 2, case 2
        const char* message;
    };
    const Case cases[] = {
        {"no components", 5, "     1 WITH STRESS COMPONENTS THAT ARE NOT ONE STRESS TENSOR,"},
        {"no such definition", 7, "ERROR READING CARD: RDSTRESS IN S/R QWSTRS."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto m = cylinder(false);
        m.push_back({"RDSTRESS", {3, 5, 0}});
        // Read naming definition 1, then set to name the other.
        const RunResult r = transform_damaged(
            dir, m, {{{17, 2, 2, 1, 1, 10, 1}, {17, 2, 2, 1, static_cast<float>(c.definition), 10, 1}}},
            "TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END");
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << c.what << r.out;
        EXPECT_FALSE(has(r.out, "ERROR STATUS= ***")) << c.what << r.out;
        const auto recs = read_kif(dir.file("out.KIF"));
        // Element 2, case 1 was sound, and is as it was.
        EXPECT_EQ(stress_of(recs, 1, 2).word(4), 1) << c.what;
        EXPECT_EQ(stress_of(recs, 1, 2).word(5), 1) << c.what;
        expect_values(stress_of(recs, 1, 2), {10, 20, 30, 5, 0, 0}, c.what);
        EXPECT_EQ(stress_of(recs, 2, 2).word(5), c.definition) << c.what;
        // The shell too is as it was.
        EXPECT_EQ(stress_of(recs, 1, 1).word(5), 1) << c.what;
        expect_values(stress_of(recs, 1, 1), {10, 20, 30, 5, 0, 0, 10, 20, 30, 5, 0, 0}, c.what);
    }
}

// An element whose cases use its point alternatives 1, 2, 1: each new point
// record is written once, and the data store has nothing to report (a
// record there already is a success, not a message).
TEST(Transform, PointAlternativeMetAgainIsWrittenOnce) {
    TempDir dir;
    auto m = cylinder(false);
    for (Rec& rec : m) {
        if (rec.name == "RDPOINTS" && rec.v[0] < 0) rec.v = {-4, 2, 2, 2};
        if (rec.name == "RVSTRESS" && rec.v[0] < 0) rec.v = {-4, 2, 3, 2};
    }
    // Alternative 2 of the shell: its points as alternative 1's.
    m.push_back({"RDPOINTS", {17, 2, 1, 0, 24, 2, 20101, 0, 0, 1, 1, 0, 0, 2, 0, 1, 0}});
    for (Rec& rec : m)
        if (rec.name == "RVSTRESS" && rec.v[0] > 0 && rec.v[1] == 2 && rec.v[2] == 1) rec.v[3] = 2;
    // Case 3, real, on alternative 1 again.
    m.push_back({"RDRESREF", {7, 3, 1, 3, 1, 0, 0}});
    m.push_back({"RVSTRESS", {17, 3, 1, 1, 1, 10, 20, 30, 5, 0, 0, 10, 20, 30, 5, 0, 0}});
    write_records(dir.file("cyl.KIF"), m);
    const RunResult r = transform(dir, "TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END");
    EXPECT_FALSE(has(r.out, "Record is already established")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    for (int c : {1, 3}) {
        EXPECT_EQ(stress_of(recs, c, 1).word(4), 3) << "case " << c;  // alternative 1 + the highest (2)
        expect_values(stress_of(recs, c, 1), {10, 20, 30, 5, 0, 0, 20, 10, 30, -5, 0, 0}, "shell");
    }
    EXPECT_EQ(stress_of(recs, 2, 1).word(4), 4);
    int shell_points = 0;
    for (const Read& p : named(recs, "RDPOINTS"))
        if (p.word(3) == 1) ++shell_points;
    EXPECT_EQ(shell_points, 4);  // alternatives 1 and 2 as read, 3 and 4 new
}

// Combination cases get their stresses built from their basic cases and
// factors, then turned like those: case 3 = 2 x case 1 - 0.5 x the real part
// of case 2 = 1.5 x (10, 20, 30, 5); case 4 = case 1 a quarter turn on, all
// in the imaginary parts.
TEST(Transform, CombinationCasesBuiltFromTheirBasicCases) {
    TempDir dir;
    write_records(dir.file("cyl.KIF"), cylinder(false, true));
    const RunResult r = transform(dir, "TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    const Read shell = stress_of(recs, 3, 1);
    ASSERT_FALSE(shell.w.empty()) << r.out;
    EXPECT_EQ(shell.word(4), 2);  // the new point alternative, as the basic cases'
    EXPECT_EQ(shell.word(5), 97);
    expect_values(shell, {15, 30, 45, 7.5, 0, 0, 30, 15, 45, -7.5, 0, 0}, "shell, combination 3");
    expect_values(stress_of(recs, 3, 2), {30, 15, 45, -7.5, 0, 0}, "solid, combination 3");
    expect_values(stress_of(recs, 4, 2), {0, 20, 0, 10, 0, 30, 0, -5, 0, 0, 0, 0}, "solid, combination 4");
    // The basic cases are transformed as before.
    expect_values(stress_of(recs, 1, 2), {20, 10, 30, -5, 0, 0}, "solid, case 1");
}

// A combination holds at most 3412 contributions, so that its RDRESCMB
// record (3 words a contribution and 4 more) stays within the 10240 words
// its readers take: 3412 contributions of case 1 are written and turned like
// any combination (3412 x case 1); a 3413th is refused, the combination is
// not written, and TRANSFORM has nothing it cannot read.
TEST(Transform, CombinationOfAtMostAsManyContributionsAsItsReadersTake) {
    for (const int n : {3412, 3413}) {
        TempDir dir;
        write_records(dir.file("cyl.KIF"), cylinder(false));
        std::string job =
            " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' cyl ALL\n"
            " CREATE RESULT-COMBINATION 50 1 REAL\n";
        for (int k = 0; k < n; ++k) job += " 1 1 0 1.0 0\n";
        const RunResult r = batch(dir, job + " END END\n");
        const std::string tail = r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 4000));
        const RunResult t = batch(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                  " TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END\n"
                                  " WRITE KIF-FORMATTED ' ' out ALL\n");
        EXPECT_EQ(t.exit_code, 0) << n << t.out;
        EXPECT_FALSE(has(t.out, "ERROR READING CARD: RDRESCMB")) << n;
        const auto recs = read_kif(dir.file("out.KIF"));
        const auto cmb = named(recs, "RDRESCMB");
        if (n == 3412) {
            ASSERT_EQ(r.exit_code, 0) << tail;
            ASSERT_EQ(cmb.size(), 1u);
            EXPECT_EQ(cmb[0].word(1), 10240);
            const Read shell = stress_of(recs, 3, 1);
            EXPECT_EQ(shell.word(5), 97);
            const double k = 3412;
            expect_values(shell, {10 * k, 20 * k, 30 * k, 5 * k, 0, 0, 20 * k, 10 * k, 30 * k, -5 * k, 0, 0},
                          "shell, combination of 3412");
        } else {
            EXPECT_EQ(r.exit_code, 1) << tail;
            EXPECT_TRUE(has(r.out, "A COMBINATION HOLDS AT MOST   3412 CONTRIBUTIONS:")) << tail;
            EXPECT_TRUE(cmb.empty());
            expect_values(stress_of(recs, 1, 2), {20, 10, 30, -5, 0, 0}, "solid, case 1");
        }
    }
}

// A combination whose basic case is not there (a READ refuses it: a
// working file of an older run) is reported; the command fails, so the
// other cases it turned are put back with it, and the run ends non-zero.
TEST(Transform, CombinationWithoutItsBasicCaseIsReported) {
    TempDir dir;
    const std::vector<float> good = {10, 3, 0, 2, 1, 2, 0, 2, -0.5f, 0};
    std::vector<float> bad = good;
    bad[7] = 9;  // basic case 9 for 2
    const RunResult r =
        transform_damaged(dir, cylinder(false, true), {{good, bad}}, "TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END");
    EXPECT_NE(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "RESULTCASE      3 IS NOT TRANSFORMED: ITS BASIC RESULTCASE      9")) << r.out;
    EXPECT_TRUE(has(r.out, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND:")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    EXPECT_TRUE(stress_of(recs, 3, 1).w.empty());
    expect_values(stress_of(recs, 1, 2), {10, 20, 30, 5, 0, 0}, "solid, case 1 as it was");
    EXPECT_TRUE(stress_of(recs, 4, 2).w.empty()) << "no combination formed";
    EXPECT_TRUE(named(recs, "DATE").empty());
}

// A combination whose basic cases put an element's stresses on different
// point alternatives cannot be formed there: said with the routine's name
// set apart, the rest transformed, the run failed.
TEST(Transform, CombinationOfDisagreeingBasicStressesIsReported) {
    TempDir dir;
    auto m = cylinder(false, true);
    for (Rec& rec : m) {
        if (rec.name == "RDPOINTS" && rec.v[0] < 0) rec.v = {-4, 2, 2, 2};
        if (rec.name == "RVSTRESS" && rec.v[0] > 0 && rec.v[1] == 2 && rec.v[2] == 2) rec.v[3] = 2;
    }
    m.push_back({"RDPOINTS", {13, 2, 2, 0, 21, 1, 10101, 0, 0, 1, 0, -2, 5}});
    write_records(dir.file("cyl.KIF"), m);
    const RunResult r = transform(dir, "TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR IN \"GRESCB\"")) << r.out;
    EXPECT_TRUE(has(r.out, "UNABLE TO CALCULATE COMBINED RESULTS.")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    expect_values(stress_of(recs, 1, 2), {20, 10, 30, -5, 0, 0}, "solid, case 1");
    expect_values(stress_of(recs, 3, 1), {15, 30, 45, 7.5, 0, 0, 30, 15, 45, -7.5, 0, 0}, "shell, combination 3");
}

// A direction of no length defines no cylinder or sphere: refused in the
// dialogue and asked again on a new line. At the terminal the direction
// given then is the one the stresses are turned into; in a batch run the
// refusal ends the run (exit code 1) and the working file is as it was.
TEST(Transform, DirectionWithoutLengthIsAskedAgain) {
    struct Case {
        const char* what;
        const char* refused;  // the TRANSFORM line refused
        const char* again;    // the answer on the next line, and END
        std::vector<double> solid;  // element 2, case 1, after the answer again
    };
    const Case cases[] = {
        {"cylindrical", "TRANSFORM CYLINDRICAL 0 0 0 VECTOR 0 0 0", "Z-AXIS END", {20, 10, 30, -5, 0, 0}},
        {"spherical", "TRANSFORM SPHERICAL 0 0 0 VECTOR 0 0 0", "VECTOR 0 0 2 END", {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_records(dir.file("cyl.KIF"), cylinder(false));
        const RunResult typed = run_brendax({"-L"}, dir.path(),
                                            std::string("READ KIF-FORMATTED ' ' cyl ALL\n") + c.refused + "\n" +
                                                c.again + "\nWRITE KIF-FORMATTED ' ' out ALL\nEXIT\n",
                                            at_a_terminal());
        EXPECT_EQ(times_in(typed.out, "LOCAL COORDINATE SYSTEM UNDEFINED."), 1u) << c.what << typed.out;
        EXPECT_TRUE(has(typed.out, "THE DIRECTION GIVEN HAS NO LENGTH.")) << c.what << typed.out;
        EXPECT_FALSE(has(typed.out, "Original axes will remain.")) << c.what << typed.out;
        EXPECT_FALSE(has(typed.out, "Local axes unchanged")) << c.what << typed.out;
        const Read solid = stress_of(read_kif(dir.file("out.KIF")), 1, 2);
        ASSERT_FALSE(solid.w.empty()) << c.what << typed.out;
        EXPECT_EQ(solid.word(5), 97) << c.what << typed.out;
        if (!c.solid.empty()) expect_values(solid, c.solid, c.what);

        const RunResult made = batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' cyl ALL\n");
        ASSERT_EQ(made.exit_code, 0) << made.out;
        const RunResult r = batch(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n ") +
                                           c.refused + "\n " + c.again + "\n");
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_EQ(times_in(r.out, "LOCAL COORDINATE SYSTEM UNDEFINED."), 1u) << c.what << r.out;
        const RunResult after = batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n"
                                           " WRITE KIF-FORMATTED ' ' after ALL\n");
        ASSERT_EQ(after.exit_code, 0) << after.out;
        const Read kept = stress_of(read_kif(dir.file("after.KIF")), 1, 2);
        EXPECT_EQ(kept.word(5), 1) << c.what;
        expect_values(kept, {10, 20, 30, 5, 0, 0}, c.what);
    }
}

// The superelement selection a TRANSFORM keeps is checked against the
// working file's superelements: made on a file without a hierarchy (its
// superelement 1), it names none of a hierarchy's, so the next TRANSFORM on
// a hierarchy read into another working file names it, transforms nothing
// and fails; SELECT SUPERELEMENT then takes the hierarchy's own.
TEST(Transform, KeptSelectionOfAnotherFileIsNamedAndPassedOver) {
    TempDir dir;
    write_records(dir.file("cyl.KIF"), cylinder(false));
    write_records(dir.file("top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                        {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                        {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                        {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}});
    write_records(dir.file("R2H2.KIF"), cylinder(false));
    write_records(dir.file("R3H3.KIF"), cylinder(false));
    std::filesystem::create_directories(dir.file("o"));
    const std::string first =
        " READ KIF-FORMATTED ' ' cyl ALL\n"
        " TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END\n"
        " SET PERMANENT-WORKING-FILE ' ' other END\n"
        " READ KIF-FORMATTED ' ' top ALL\n";
    const RunResult r = batch(dir, first +
                                       " TRANSFORM END\n"
                                       " WRITE KIF-FORMATTED 'o/' top ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "SUPERELEMENT        1 OF THE SELECTION KEPT FROM AN EARLIER TRANSFORM")) << r.out;
    EXPECT_TRUE(has(r.out, "IS NOT IN THIS WORKING FILE: IT IS PASSED OVER.")) << r.out;
    for (const char* f : {"o/R2H2.KIF", "o/R3H3.KIF"})
        EXPECT_EQ(stress_of(read_kif(dir.file(f)), 1, 2).word(5), 1) << f << r.out;

    const RunResult again = batch(dir, first +
                                           " TRANSFORM SELECT SUPERELEMENT ALL END\n"
                                           " WRITE KIF-FORMATTED 'o/' top ALL\n");
    EXPECT_EQ(again.exit_code, 0) << again.out;
    for (const char* f : {"o/R2H2.KIF", "o/R3H3.KIF"})
        expect_values(stress_of(read_kif(dir.file(f)), 1, 2), {20, 10, 30, -5, 0, 0}, f);
}

// A superelement without result cases is taken only when S-LOAD is
// selected for ELEMENT and it holds surface loads.
TEST(Transform, SurfaceLoadsWithoutResultCasesWhenSelected) {
    struct Case {
        const char* what;
        const char* set;
        bool loads;
        bool transformed;
    };
    const Case cases[] = {
        {"S-LOAD selected", " SET VIMBRAL-SELECTION ELEMENT S-LOAD ON END END END\n", true, true},
        {"S-LOAD not selected", "", true, false},
        {"S-LOAD selected, no surface loads", " SET VIMBRAL-SELECTION ELEMENT S-LOAD ON END END END\n", false, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<Rec> m = cylinder(false);
        if (c.loads) m.push_back({"BEUSLO", {3, 24, 0, 0, 1, 1, 0, 0, 0, 100}});  // case 3 on element 1
        // Stresses without their result cases (a READ refuses them): a
        // working file of an older run, its data group of result cases
        // renamed in the file.
        write_records(dir.file("cyl.KIF"), m);
        ASSERT_EQ(batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' cyl ALL\n").exit_code, 0);
        std::string kin = read_file(dir.file("work.KIN"));
        for (std::size_t at = kin.find("RDRESREF"); at != std::string::npos; at = kin.find("RDRESREF", at))
            kin.replace(at, 8, "RDRESREX");
        write_file(dir.file("work.KIN"), kin);
        const RunResult r = batch(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n") + c.set +
                                           " TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END\n"
                                           " WRITE KIF-FORMATTED ' ' out ALL\n");
        // Without result cases no element has stresses to turn: the command
        // says so and fails, whether the superelement was taken or not.
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_TRUE(has(r.out, "NO ELEMENT WAS TRANSFORMED")) << c.what << r.out;
        EXPECT_TRUE(has(r.out, "... NO RESULTS FOUND.")) << c.what << r.out;
        EXPECT_EQ(has(r.out, "------ TRANSFORMATION -------------"), c.transformed) << c.what << r.out;
        // A TRANSFORM that fails leaves the working file as it found it (a
        // scratch one too): no new definition, no DATE record of its own.
        const auto out = read_kif(dir.file("out.KIF"));
        EXPECT_EQ(named(out, "RDSTRESS").size(), 1u) << c.what << r.out;
        EXPECT_TRUE(named(out, "DATE").empty()) << c.what;
    }
}

// The element checks: a type without a re-sequencing class is reported as a
// warning and still transformed; an element record holding fewer nodes than
// its type has is reported and left as it was, and the run ends non-zero.
TEST(Transform, ElementTypeAndNodeCountChecks) {
    struct Case {
        const char* what;
        std::vector<float> solid;  // GELMNT1 of element 2
        const char* message;
        bool transformed;
        int exit_code;
    };
    const Case cases[] = {
        {"illegal type",
         {2, 2, 22, 0, 1, 2, 3, 4, 5, 6, 7, 8},
         "WARNING: ILLEGAL ELEMENT TYPE DETECTED :     22",
         true,
         0},
        {"20-node solid of 8 nodes",
         {2, 2, 20, 0, 1, 2, 3, 4, 5, 6, 7, 8},
         "STRANGE ELEMENT OF  8 NODES DETECTED",
         false,
         1},
        {"15-node transition of 8 nodes",
         {2, 2, 37, 0, 1, 2, 3, 4, 5, 6, 7, 8},
         "IN ELTRSI .... RUN STOPPED",
         false,
         1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto m = cylinder(false);
        for (Rec& rec : m)
            if (rec.name == "GELMNT1" && rec.v[1] == 2) rec.v = c.solid;
        write_records(dir.file("cyl.KIF"), m);
        const RunResult r = transform(dir, "TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END");
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << c.what << r.out;
        if (!c.transformed) {
            EXPECT_TRUE(has(r.out, "RELEVANT ELEMENT IS IELNO=    2")) << c.what << r.out;
        }
        const auto recs = read_kif(dir.file("out.KIF"));
        const Read solid = stress_of(recs, 1, 2);
        EXPECT_EQ(solid.word(5), c.transformed ? 97 : 1) << c.what;
        expect_values(
            solid, c.transformed ? std::vector<double>{20, 10, 30, -5, 0, 0} : std::vector<double>{10, 20, 30, 5, 0, 0},
            c.what);
        // The shell is transformed either way.
        EXPECT_EQ(stress_of(recs, 1, 1).word(5), 97) << c.what;
    }
}

// Elements whose stresses are no stress tensor, or more values than their
// stress points, are left as they were in every case, with one summary;
// nothing is zeroed or dropped. Element 3, a beam: SIGMX, SIGBYX, SIGBZX,
// TAUTXY (50 80 -30 12); element 4: SIGEQU and SIGP1-3; element 5 the six
// components and SIGEQU beside them; element 6 values of three points where
// its point record holds two. The command fails, so the shell (element 1),
// which it turned, is put back as it was with the rest.
TEST(Transform, StressesThatAreNoTensorAreLeftAsTheyWere) {
    TempDir dir;
    auto m = cylinder(false);
    for (Rec& rec : m) {
        if ((rec.name == "RDPOINTS" || rec.name == "RVSTRESS") && rec.v[0] < 0) rec.v[3] = 6;
    }
    m.insert(m.begin() + 11, {{"GELMNT1", {3, 3, 15, 0, 1, 2}},
                              {"GELMNT1", {4, 4, 24, 0, 1, 2, 3, 4}},
                              {"GELMNT1", {5, 5, 24, 0, 1, 2, 3, 4}},
                              {"GELMNT1", {6, 6, 24, 0, 1, 2, 3, 4}}});
    m.push_back({"RDSTRESS", {7, 2, 4, 7, 9, 10, 21}});
    m.push_back({"RDSTRESS", {7, 3, 4, 30, 31, 32, 33}});
    m.push_back({"RDSTRESS", {10, 4, 7, 1, 2, 3, 4, 5, 6, 30}});
    for (int e = 3; e <= 5; ++e)
        m.push_back({"RDPOINTS", {13, 1, float(e), 0, e == 3 ? 15.0f : 24.0f, 1, 10101, 0, 0, 1, 3, 0, 0}});
    // Element 6: read with a point record of three points, then set to two.
    m.push_back({"RDPOINTS", {21, 1, 6, 0, 24, 2, 30101, 0, 0, 1, 1, 0, 0, 2, 0, 1, 0, 3, 1, 1, 0}});
    const std::vector<std::vector<float>> left = {
        {9, 1, 3, 1, 2, 50, 80, -30, 12},
        {9, 1, 4, 1, 3, 200, 150, 100, 50},
        {12, 1, 5, 1, 4, 10, 20, 30, 5, 0, 0, 99},
        {23, 1, 6, 1, 1, 10, 20, 30, 5, 0, 0, 11, 21, 31, 6, 1, 1, 12, 22, 32, 7, 2, 2},
    };
    for (const auto& v : left) m.push_back({"RVSTRESS", v});
    const RunResult r = transform_damaged(dir, m, {{{21, 1, 6, 0, 24, 2, 30101}, {21, 1, 6, 0, 24, 2, 20101}}},
                                          "TRANSFORM CYLINDRICAL 0 0 0 Z-AXIS END");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "     4 ELEMENT(S) LEFT AS THEY WERE IN EVERY RESULTCASE:")) << r.out;
    EXPECT_TRUE(has(r.out, "     3 WITH STRESS COMPONENTS THAT ARE NOT ONE STRESS TENSOR,")) << r.out;
    EXPECT_TRUE(has(r.out, "     1 WITH STRESS VALUES THAT DO NOT MATCH THEIR STRESS POINTS,")) << r.out;
    EXPECT_TRUE(has(r.out, "INTERNAL ELEMENTS: 3 4 5 6\n")) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    for (const auto& v : left) {
        const Read s = stress_of(recs, 1, static_cast<int>(v[2]));
        ASSERT_EQ(s.w.size(), v.size()) << "element " << v[2] << r.out;
        for (std::size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(s.w[k], v[k], 1e-4) << "element " << v[2] << " word " << k;
    }
    const Read shell = stress_of(recs, 1, 1);
    EXPECT_EQ(shell.word(5), 1);
    expect_values(shell, {10, 20, 30, 5, 0, 0, 10, 20, 30, 5, 0, 0}, "shell");
}

// A set of node and element records (as READ PATRAN makes them): only the
// members of its element records are elements. Node 2 is no element 2.
TEST(Transform, MixedSetTakesTheMembersOfItsElementRecords) {
    TempDir dir;
    auto m = cylinder(false);
    m.insert(m.begin() + 1, {{"TDSETNAM", {4, 1, 106, 0}, {"MIXED"}},
                             {"GSETMEMB", {-4, 2, 1, 2}},
                             {"GSETMEMB", {7, 1, 1, 1, 0, 2, 3}},
                             {"GSETMEMB", {6, 1, 2, 2, 0, 1}}});
    write_records(dir.file("cyl.KIF"), m);
    const RunResult r = transform(dir, "TRANSFORM CARTESIAN Y-AXIS X-AXIS SELECT ELEMENT-SET mixed END");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    const Read shell = stress_of(recs, 1, 1);
    EXPECT_EQ(shell.word(5), 96) << r.out;
    expect_values(shell, {20, 10, 30, 5, 0, 0, 20, 10, 30, 5, 0, 0}, "element 1, in the set");
    for (int c = 1; c <= 2; ++c) {
        const Read solid = stress_of(recs, c, 2);
        EXPECT_EQ(solid.word(4), 1) << "node 2 taken for element 2, case " << c;
        EXPECT_EQ(solid.word(5), 1) << "node 2 taken for element 2, case " << c;
    }
    expect_values(stress_of(recs, 1, 2), {10, 20, 30, 5, 0, 0}, "element 2, not in the set");
}

// Each TRANSFORM numbers its new point alternative from the highest in use
// + 1: four in a row give alternatives 2, 3, 4, 5, and the element holds
// five point records, one a TRANSFORM.
TEST(Transform, NewPointAlternativesFollowTheHighestInUse) {
    TempDir dir;
    write_records(dir.file("cyl.KIF"), cylinder(false));
    std::string job = " READ KIF-FORMATTED ' ' cyl ALL\n";
    for (int k = 0; k < 4; ++k) job += " TRANSFORM CARTESIAN X-AXIS Y-AXIS END\n";
    const RunResult r = batch(dir, job + " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    for (int c = 1; c <= 2; ++c)
        for (int e = 1; e <= 2; ++e) EXPECT_EQ(stress_of(recs, c, e).word(4), 5) << "case " << c << ", element " << e;
    std::vector<int> alternatives;
    for (const Read& p : named(recs, "RDPOINTS"))
        if (p.word(3) == 1) alternatives.push_back(p.word(2));
    std::sort(alternatives.begin(), alternatives.end());
    EXPECT_EQ(alternatives, (std::vector<int>{1, 2, 3, 4, 5}));
    expect_values(stress_of(recs, 1, 2), {10, 20, 30, 5, 0, 0}, "solid, turned by nothing four times");
}

TEST(Transform, RefusedWithoutData) {
    TempDir dir;
    const RunResult r = batch(dir, " TRANSFORM\n");
    EXPECT_NE(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR: No input data read, use READ command.")) << r.out;
}

// ---- CHANGE DUPLICATE-RDSTRESS ------------------------------------------------------

// Six stress definitions of which 3 repeats 1 and 5 repeats 2 (4 and 6 hold
// other components); four elements whose stresses of case 1 use 1, 3, 5, 6.
std::vector<Rec> duplicate_definitions() {
    std::vector<Rec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    for (int n = 1; n <= 4; ++n) m.push_back({"GNODE", {static_cast<float>(n), static_cast<float>(n), 6, 0}});
    for (int e = 1; e <= 4; ++e)
        m.push_back({"GELMNT1", {static_cast<float>(e), static_cast<float>(e), 24, 0, 1, 2, 3, 4}});
    m.push_back({"RDRESREF", {7, 1, 1, 1, 1, 0, 0}});
    m.push_back({"RDSTRESS", {9, 1, 6, 1, 2, 3, 4, 5, 6}});
    m.push_back({"RDSTRESS", {5, 2, 2, 1, 2}});
    m.push_back({"RDSTRESS", {9, 3, 6, 1, 2, 3, 4, 5, 6}});
    m.push_back({"RDSTRESS", {4, 4, 1, 7}});
    m.push_back({"RDSTRESS", {5, 5, 2, 1, 2}});
    m.push_back({"RDSTRESS", {5, 6, 2, 2, 1}});
    m.push_back({"RDPOINTS", {-4, 2, 1, 4}});  // one stress point of each element
    for (int e = 1; e <= 4; ++e)
        m.push_back({"RDPOINTS", {13, 1, static_cast<float>(e), 0, 24, 1, 10101, 0, 0, 1, 0.5f, 0.5f, 0}});
    m.push_back({"RVSTRESS", {-4, 2, 1, 4}});
    m.push_back({"RVSTRESS", {11, 1, 1, 1, 1, 10, 20, 30, 40, 50, 60}});
    m.push_back({"RVSTRESS", {11, 1, 2, 1, 3, 11, 21, 31, 41, 51, 61}});
    m.push_back({"RVSTRESS", {7, 1, 3, 1, 5, 12, 22}});
    m.push_back({"RVSTRESS", {7, 1, 4, 1, 6, 13, 23}});
    return m;
}

TEST(ChangeDuplicateStress, ResultRecordsRepointedAndDuplicatesRemoved) {
    TempDir dir;
    write_records(dir.file("dup.KIF"), duplicate_definitions());
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' dup ALL\n"
                              " CHANGE DUPLICATE-RDSTRESS ALL\n"
                              " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    // The definitions left: the first of each kind, unchanged.
    const auto defs = named(recs, "RDSTRESS");
    ASSERT_EQ(defs.size(), 4u) << r.out;
    const std::vector<std::vector<double>> want_defs = {
        {9, 1, 6, 1, 2, 3, 4, 5, 6}, {5, 2, 2, 1, 2}, {4, 4, 1, 7}, {5, 6, 2, 2, 1}};
    for (std::size_t k = 0; k < defs.size(); ++k) EXPECT_EQ(defs[k].w, want_defs[k]) << "definition " << k;
    // Each stress record points to the first of its definition's equals;
    // its values are as they were.
    const std::vector<std::vector<double>> want = {{11, 1, 1, 1, 1, 10, 20, 30, 40, 50, 60},
                                                   {11, 1, 2, 1, 1, 11, 21, 31, 41, 51, 61},
                                                   {7, 1, 3, 1, 2, 12, 22},
                                                   {7, 1, 4, 1, 6, 13, 23}};
    for (int e = 1; e <= 4; ++e)
        EXPECT_EQ(stress_of(recs, 1, e).w, want[static_cast<std::size_t>(e - 1)]) << "element " << e;
    EXPECT_EQ(named(recs, "RVSTRESS").size(), 4u);
}

// Fewer than five definitions are left as they are, duplicates and all.
TEST(ChangeDuplicateStress, FewDefinitionsAreLeftAlone) {
    TempDir dir;
    auto m = duplicate_definitions();
    std::erase_if(m, [](const Rec& rec) {
        return (rec.name == "RDSTRESS" && rec.v[1] >= 5) || (rec.name == "RVSTRESS" && rec.v[0] > 0 && rec.v[2] >= 3);
    });
    write_records(dir.file("dup.KIF"), m);
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' dup ALL\n"
                              " CHANGE DUPLICATE-RDSTRESS ALL\n"
                              " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    EXPECT_EQ(named(recs, "RDSTRESS").size(), 4u) << r.out;
    EXPECT_EQ(stress_of(recs, 1, 2).word(5), 3);
}

}  // namespace
}  // namespace brx::test
