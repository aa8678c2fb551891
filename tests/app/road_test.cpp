// The main road through the program binary: interface files read into the
// working file and written out again in every form this build has, in batch
// from a command input file; and the bad input that must leave the session
// going.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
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
    std::vector<float> v;
};

// A small model: identification, nodes with coordinates, elements, a
// boundary condition chain and a record longer than one buffer.
std::vector<Rec> model() {
    std::vector<Rec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    for (int n = 1; n <= 4; ++n) m.push_back({"GNODE", {static_cast<float>(10 + n), static_cast<float>(n), 6, 123456}});
    for (int n = 1; n <= 4; ++n) {
        const float x = static_cast<float>(n);
        m.push_back({"GCOORD", {x, 0.5f * x, -1.0f / 3 * x, 1e-20f * x}});
    }
    m.push_back({"GELMNT1", {1, 1, 15, 0, 1, 2, 0, 0}});
    m.push_back({"GELMNT1", {2, 2, 15, 0, 2, 3, 0, 0}});
    m.push_back({"BNDISPL", {1, 0, 0, 0, 2, 1, 0.25f, 0}});
    m.push_back({"BNDISPL", {1, 0, 0, 0, 3, 1, 1.5f, 0}});
    m.push_back({"GBEAMG", {1, 0, 0.01f, 1.0e-4f}});
    m.push_back({"MISOSEL", {1, 2.1e11f, 0.3f, 7850}});
    m.push_back({"BNLOAD", {1, 0, 0, 0, 2, 6, 100, 0}});
    // Two result cases; the displacements' table (two reference values) is
    // defined in front of its records.
    for (int c = 1; c <= 2; ++c)
        m.push_back({"RDRESREF", {8, static_cast<float>(c), 1, static_cast<float>(10 * c), 1, 0, 0, 0}});
    m.push_back({"RDNODRES", {12, 1, 7, 1, 2, 3, 4, 5, 6, 7, 0, 0}});  // the displacements: seven values
    m.push_back({"RVNODDIS", {-4, 2, 2, 4}});
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= 4; ++n)
            m.push_back({"RVNODDIS", {12, static_cast<float>(c), static_cast<float>(n), 1, 0,
                                      0.001f * static_cast<float>(n * c), -0.002f * static_cast<float>(n), 0, 0,
                                      1.0e-5f * static_cast<float>(c), 0, 0}});
    std::vector<float> big(1100);
    big[0] = 1100;
    big[1] = 1;
    for (std::size_t j = 2; j < big.size(); ++j) big[j] = static_cast<float>(j) * 0.25f;
    m.push_back({"AMATRIX", big});
    return m;
}

void write_records(const std::string& path, const std::vector<Rec>& recs);
// The records and an IEND of END_CODE (1: end of the superelement).
void write_unformatted(const std::string& path, const std::vector<Rec>& recs, int end_code = 1);
void write_model(const std::string& path) { write_records(path, model()); }

// The file ends in the middle of a line of a record.
void cut_in_the_middle(const std::string& path) {
    const std::string whole = read_file(path);
    write_file(path, whole.substr(0, whole.size() / 2 + 7));
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// The records of a formatted file's text, each its head line and the
// continuation lines after it, split by whether their name is in NAMES:
// KEEP false gives the text without them, true only them.
std::string records_filtered(const std::string& text, std::initializer_list<std::string_view> names, bool keep) {
    std::string out;
    bool in = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        if (!line.empty() && line[0] != ' ') {
            const std::string_view name = line.substr(0, line.find(' '));
            in = std::find(names.begin(), names.end(), name) != names.end();
        }
        if (in == keep) out.append(line);
        at = end;
    }
    return out;
}

// A top level read with its superelements gathers their result cases
// (RDRESREF), and gets a DATE record for them: TOP_OUT is the top level
// TOP_IN with the result cases of SUB added.
void expect_top_with_results(const std::string& top_out, const std::string& top_in, const std::string& sub) {
    EXPECT_EQ(records_filtered(top_out, {"RDRESREF", "DATE"}, false), top_in);
    EXPECT_EQ(records_filtered(top_out, {"RDRESREF"}, true), records_filtered(sub, {"RDRESREF"}, true));
    EXPECT_FALSE(records_filtered(top_out, {"DATE"}, true).empty());
}

RunResult batch(const TempDir& dir, const std::string& commands) {
    write_file(dir.file("cmds.JNL"), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
}

TEST(Road, KifToKiuAndBackIsByteIdentical) {
    TempDir dir;
    write_model(dir.file("model.KIF"));
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " WRITE KIU-UNFORMATTED ' ' step ALL\n"
                              " READ KIU-UNFORMATTED ' ' step ALL\n"
                              " WRITE KIF-FORMATTED ' ' back ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    ASSERT_TRUE(std::filesystem::exists(dir.file("back.KIF"))) << r.out;
    EXPECT_EQ(read_file(dir.file("back.KIF")), read_file(dir.file("model.KIF")));
    const RunResult again = batch(dir,
                                  " READ KIF-FORMATTED ' ' back ALL\n"
                                  " WRITE KIF-FORMATTED ' ' back2 ALL\n");
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_EQ(read_file(dir.file("back2.KIF")), read_file(dir.file("back.KIF")));
}


TEST(Road, WriteKinThenReadKinGivesTheSameRecords) {
    TempDir dir;
    write_model(dir.file("model.KIF"));
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " WRITE KIN-DIRECT-ACCESS ' ' copy ALL\n"
                              " READ KIN-DIRECT-ACCESS ' ' copy\n"
                              " WRITE KIF-FORMATTED ' ' fromkin ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "OPEN KIN-DIRECT-ACCESS ' ' copy OLD WRITE-PERMITTED")) << r.out;
    EXPECT_EQ(read_file(dir.file("fromkin.KIF")), read_file(dir.file("model.KIF")));
}

// Every direct-access file a session writes is whole, not only the first:
// each is as long as the first and reads back to the working file's
// records, byte for byte. (Their heads differ in the file's name and in the
// place of its allocation account's free-area list, which each open of a
// file takes anew.)
TEST(Road, EveryWriteKinOfASessionIsWhole) {
    struct Case {
        const char* what;
        const char* commands;
    };
    const Case cases[] = {
        {"scratch working file",
         " READ KIF-FORMATTED ' ' model ALL\n"
         " WRITE KIN-DIRECT-ACCESS ' ' a ALL\n"
         " WRITE KIN-DIRECT-ACCESS ' ' b ALL\n"
         " WRITE KIN-DIRECT-ACCESS ' ' c ALL\n"},
        {"working file of its own, a sequential write between",
         " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
         " READ KIF-FORMATTED ' ' model ALL\n"
         " WRITE KIN-DIRECT-ACCESS ' ' a ALL\n"
         " WRITE KIU-UNFORMATTED ' ' between ALL\n"
         " WRITE KIN-DIRECT-ACCESS ' ' b ALL\n"
         " WRITE KIN-DIRECT-ACCESS ' ' c ALL\n"},
        {"the same name written again",
         " READ KIF-FORMATTED ' ' model ALL\n"
         " WRITE KIN-DIRECT-ACCESS ' ' a ALL\n"
         " WRITE KIN-DIRECT-ACCESS ' ' a ALL\n"
         " WRITE KIN-DIRECT-ACCESS ' ' b ALL\n"
         " WRITE KIN-DIRECT-ACCESS ' ' c ALL\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_model(dir.file("model.KIF"));
        const RunResult r = batch(dir, c.commands);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_FALSE(has(r.out, "ERROR RETURN")) << r.out;
        const auto size = std::filesystem::file_size(dir.file("a.KIN"));
        for (const char* f : {"b", "c"})
            EXPECT_EQ(std::filesystem::file_size(dir.file(std::string(f) + ".KIN")), size) << f;
        for (const char* f : {"a", "b", "c"}) {
            const RunResult back = batch(dir, std::string(" READ KIN-DIRECT-ACCESS ' ' ") + f +
                                                  "\n WRITE KIF-FORMATTED ' ' back ALL\n");
            ASSERT_EQ(back.exit_code, 0) << f << "\n" << back.out;
            EXPECT_EQ(read_file(dir.file("back.KIF")), read_file(dir.file("model.KIF"))) << f;
        }
    }
}

// A model of N nodes on a line, N - 1 two-node elements and the
// displacements of two result cases: tables that grow record by record
// well past their first extents.
std::vector<Rec> line_model(int n) {
    std::vector<Rec> m;
    m.push_back({"IDENT", {1, 1, 0, 0}});
    for (int k = 1; k <= n; ++k) m.push_back({"GNODE", {static_cast<float>(k), static_cast<float>(k), 6, 123456}});
    for (int k = 1; k <= n; ++k) {
        const float x = static_cast<float>(k);
        m.push_back({"GCOORD", {x, 0.5f * x, -0.25f * x, 0}});
    }
    for (int k = 1; k < n; ++k) {
        const float e = static_cast<float>(k);
        m.push_back({"GELMNT1", {e, e, 15, 0, e, e + 1, 0, 0}});
    }
    for (int c = 1; c <= 2; ++c)
        m.push_back({"RDRESREF", {8, static_cast<float>(c), 1, static_cast<float>(10 * c), 1, 0, 0, 0}});
    m.push_back({"RDNODRES", {12, 1, 7, 1, 2, 3, 4, 5, 6, 7, 0, 0}});  // the displacements: seven values
    for (int c = 1; c <= 2; ++c)
        for (int k = 1; k <= n; ++k)
            m.push_back({"RVNODDIS",
                         {12, static_cast<float>(c), static_cast<float>(k), 1, 0, 0.001f * static_cast<float>(k * c),
                          -0.002f * static_cast<float>(k), 0, 0, 1.0e-5f * static_cast<float>(c), 0, 0}});
    return m;
}

// 64-bit FNV-1a of a file's bytes.
std::uint64_t checksum(const std::string& path) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : read_file(path)) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The working file a READ fills and the direct-access file WRITE KIN makes
// of it keep their bytes exactly (checksums of the files as this program
// wrote them before its puts held a table's counts back, taken again when
// the model's displacements were given their definition): after whole
// READs, after a READ that stops part way through a table (the file ends in
// a record), and after a second READ into the same working file.
TEST(Road, WorkingAndDirectAccessFilesKeepTheirBytes) {
    TempDir dir;
    write_records(dir.file("model.KIF"), line_model(700));
    write_records(dir.file("small.KIF"), model());
    write_file(dir.file("cut.KIF"),
               read_file(dir.file("model.KIF")).substr(0, read_file(dir.file("model.KIF")).size() / 3 + 40));
    struct Case {
        const char* commands;
        const char* file;
        std::uint64_t sum;
    };
    const std::vector<Case> cases = {
        {" OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' model ALL\n WRITE KIN-DIRECT-ACCESS ' ' copy "
         "ALL\n",
         "work.KIN", 9189553011136893466ull},
        {nullptr, "copy.KIN", 10340936248898933284ull},
        // The READ of the cut file fails: the file stays as the OPEN made it.
        {" OPEN KIN-DIRECT-ACCESS ' ' part NEW\n READ KIF-FORMATTED ' ' cut ALL\n", "part.KIN", 2236674176990921856ull},
        {" OPEN KIN-DIRECT-ACCESS ' ' two NEW\n READ KIF-FORMATTED ' ' small ALL\n READ KIF-FORMATTED ' ' model ALL\n",
         "two.KIN", 2796822795362311705ull},
    };
    for (const Case& c : cases) {
        if (c.commands != nullptr) (void)batch(dir, c.commands);  // the cut file fails its READ: the run too
        ASSERT_TRUE(std::filesystem::exists(dir.file(c.file))) << c.file;
        EXPECT_EQ(checksum(dir.file(c.file)), c.sum) << c.file;
    }
}

TEST(Road, OverwrittenOutputIsKeptAsBackup) {
    TempDir dir;
    write_model(dir.file("model.KIF"));
    write_file(dir.file("out.KIU"), "earlier output");
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " WRITE KIU-UNFORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(read_file(dir.file("out.KIU.bak")), "earlier output");
}

struct BadInput {
    const char* what;
    std::string file;      // contents of bad.KIF ("" = no such file)
    const char* command;   // the failing command
    const char* message;
};

TEST(Road, BadInputIsReportedAndTheSessionGoesOn) {
    TempDir probe;
    write_model(probe.file("model.KIF"));
    const std::string good = read_file(probe.file("model.KIF"));
    const BadInput cases[] = {
        {"missing file", "", " READ KIF-FORMATTED ' ' bad ALL\n", "FILE NOT FOUND"},
        {"truncated file", good.substr(0, good.size() / 2 + 7), " READ KIF-FORMATTED ' ' bad ALL\n", "MRES73"},
        {"not a number", "GNODE     1.00000000E+00  x.00000000E+00\n", " READ KIF-FORMATTED ' ' bad ALL\n", "MRES73"},
        {"wrong type", good, " READ KIU-UNFORMATTED ' ' bad ALL\n", "MRES73"},
    };
    for (const BadInput& c : cases) {
        TempDir dir;
        write_model(dir.file("model.KIF"));
        if (!c.file.empty()) {
            write_file(dir.file("bad.KIF"), c.file);
            write_file(dir.file("bad.KIU"), c.file);
        }
        // A good read first: the failing read leaves the working file, and
        // the data read before, as they were, so the WRITE after it writes
        // them; the session still reaches the end.
        const RunResult r = batch(dir, std::string(" READ KIF-FORMATTED ' ' model ALL\n") + c.command +
                                           " WRITE KIF-FORMATTED ' ' after ALL\n"
                                           " READ KIF-FORMATTED ' ' model ALL\n"
                                           " WRITE KIF-FORMATTED ' ' last ALL\n");
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << c.what << r.out;
        EXPECT_FALSE(has(r.out, "No input data read")) << c.what << r.out;
        EXPECT_EQ(read_file(dir.file("after.KIF")), read_file(dir.file("model.KIF"))) << c.what << r.out;
        EXPECT_EQ(read_file(dir.file("last.KIF")), read_file(dir.file("model.KIF"))) << c.what << r.out;
    }
}

// Ending the superelement selection without choosing one is an error of the
// command file: reported, and the batch run ends with exit code 1.
TEST(Road, EmptySuperelementSelectionFailsTheBatchRun) {
    TempDir dir;
    write_model(dir.file("model.KIF"));
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " WRITE KIF-FORMATTED ' ' none END\n"
                              " WRITE KIF-FORMATTED ' ' fine ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "NO SUPERELEMENTS SELECTED")) << r.out;
    EXPECT_EQ(read_file(dir.file("fine.KIF")), read_file(dir.file("model.KIF"))) << r.out;
}

TEST(Road, WriteBeforeReadAndUnwritableOutput) {
    TempDir dir;
    write_model(dir.file("model.KIF"));
    const RunResult r = batch(dir,
                              " WRITE KIF-FORMATTED ' ' early ALL\n"
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " WRITE KIF-FORMATTED no/such/dir/ out ALL\n"
                              " WRITE KIF-FORMATTED ' ' fine ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR: No input data read, use READ command.")) << r.out;
    EXPECT_TRUE(has(r.out, "FILE NAME = no/such/dir/out.KIF")) << r.out;
    EXPECT_EQ(read_file(dir.file("fine.KIF")), read_file(dir.file("model.KIF")));
}


TEST(Road, InteractiveJournalReplaysToTheSameFiles) {
    TempDir dir;
    write_model(dir.file("model.KIF"));
    const RunResult typed = run_brendax({"/NAME=typed"}, dir.path(),
                                        "read kif ' ' model\nall\n"
                                        "write\n\n' '\nout\nall\n"
                                        "wri kif-f ' ' out2 all\n"
                                        "EXIT\n");
    ASSERT_EQ(typed.exit_code, 0) << typed.out;
    const std::string kiu = read_file(dir.file("out.KIU"));
    const std::string kif = read_file(dir.file("out2.KIF"));
    ASSERT_FALSE(kiu.empty()) << typed.out;
    EXPECT_EQ(kif, read_file(dir.file("model.KIF")));
    std::filesystem::remove(dir.file("out.KIU"));
    std::filesystem::remove(dir.file("out2.KIF"));

    const RunResult replay = run_brendax({"/NAME=replayed", "/FORCED-EXIT", "typed.JNL"}, dir.path());
    ASSERT_EQ(replay.exit_code, 0) << replay.out;
    EXPECT_EQ(read_file(dir.file("out.KIU")), kiu);
    EXPECT_EQ(read_file(dir.file("out2.KIF")), kif);
    const auto commands = [](const std::string& path) {
        std::vector<std::string> out;
        for (const std::string& line : read_lines(path))
            if (!line.empty() && line[0] != '%') out.push_back(line);
        return out;
    };
    EXPECT_EQ(commands(dir.file("replayed.JNL")), commands(dir.file("typed.JNL")));
    EXPECT_EQ(commands(dir.file("typed.JNL")).size(), 4u) << read_file(dir.file("typed.JNL"));
}


void write_records(const std::string& path, const std::vector<Rec>& recs) {
    recio::OpenSpec s;
    s.file = path;
    s.status = recio::OpenStatus::Replace;
    ASSERT_EQ(recio::open(60, s), 0);
    int nrec = 0, iostat = 0;
    for (const Rec& r : recs) {
        PUTIFR(60, 1, r.name, r.v, static_cast<int>(r.v.size()), {}, nrec, iostat);
        ASSERT_EQ(iostat, 0) << r.name;
    }
    EXPECT_EQ(recio::close(60), 0);
    const std::string zeros = "            0.00            0.00            0.00\n";
    write_file(path, read_file(path) + "IEND                1.00" + zeros + "IEND                2.00" + zeros);
}

void write_unformatted(const std::string& path, const std::vector<Rec>& recs, int end_code) {
    recio::OpenSpec s;
    s.file = path;
    s.status = recio::OpenStatus::Replace;
    s.form = recio::Form::Unformatted;
    ASSERT_EQ(recio::open(60, s), 0);
    int nrec = 0, iostat = 0;
    for (const Rec& r : recs) {
        PUTIFR(60, 0, r.name, r.v, static_cast<int>(r.v.size()), {}, nrec, iostat);
        ASSERT_EQ(iostat, 0) << r.name;
    }
    PUTIFR(60, 0, "IEND", std::vector<float>{static_cast<float>(end_code), 0, 0, 0}, 4, {}, nrec, iostat);
    EXPECT_EQ(recio::close(60), 0);
}

// A top level with two superelements below it (references 2 and 3, types 2
// and 3), each in a first-level file of its own.
void write_two_levels(const TempDir& dir) {
    write_records(dir.file("top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                        {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                        {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                        {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}}});
    std::vector<Rec> sub = model();
    write_records(dir.file("R2H2.KIF"), sub);
    sub.pop_back();  // the second superelement without the long record
    write_records(dir.file("R3H3.KIF"), sub);
}

// A one-level file that gives its hierarchy (the HIERARCH record of its one
// superelement, reference 1) reads its whole model, formatted or not,
// whether the model stands with the hierarchy before the first superelement
// end (said in a note) or after it: the rest of the file is never saved as
// an empty superelement over the model read with the hierarchy.
TEST(Road, OneLevelFileWithItsHierarchyKeepsItsModel) {
    TempDir base;
    write_model(base.file("plain.KIF"));
    const RunResult b = batch(base, " READ KIF-FORMATTED ' ' plain ALL\n WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(b.exit_code, 0) << b.out;
    const std::string want = records_filtered(read_file(base.file("out.KIF")), {"IEND", "DATE"}, false);
    ASSERT_TRUE(has(want, "GELMNT1")) << want;

    const Rec hierarchy{"HIERARCH", {8, 1, 1, 1, 1, 0, 0, 0}};
    std::vector<Rec> with = model();
    with.insert(with.begin() + 1, hierarchy);
    std::vector<Rec> after = {hierarchy, {"IEND", {1, 0, 0, 0}}};
    for (const Rec& r : model()) after.push_back(r);
    struct Case {
        const char* what;
        const std::vector<Rec>& recs;
        bool unformatted;
        bool note;
    };
    const Case cases[] = {
        {"the model with the hierarchy", with, false, true},
        {"the model with the hierarchy, unformatted", with, true, true},
        {"the model after the hierarchy's end", after, false, false},
        {"the model after the hierarchy's end, unformatted", after, true, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.unformatted) {
            // The superelement's end and the file's end, as write_records
            // writes them.
            std::vector<Rec> recs = c.recs;
            recs.push_back({"IEND", {1, 0, 0, 0}});
            write_unformatted(dir.file("in.KIU"), recs, 2);
        } else {
            write_records(dir.file("in.KIF"), c.recs);
        }
        const RunResult r = batch(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ ") +
                                           (c.unformatted ? "KIU-UNFORMATTED" : "KIF-FORMATTED") +
                                           " ' ' in ALL\n WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(r.exit_code, 0) << c.what << r.out;
        EXPECT_EQ(has(r.out, "NOTE: THE MODEL OF THIS ONE-LEVEL FILE STANDS WITH ITS HIERARCHY"), c.note)
            << c.what << r.out;
        const std::string out = read_file(dir.file("out.KIF"));
        EXPECT_EQ(records_filtered(out, {"HIERARCH", "IEND", "DATE"}, false), want) << c.what;
        EXPECT_TRUE(has(out, "HIERARCH")) << c.what << out;
    }
}

TEST(Road, TwoLevelsReadAndWrittenBack) {
    TempDir dir;
    write_two_levels(dir);
    const std::string top = read_file(dir.file("top.KIF"));
    const std::string r2 = read_file(dir.file("R2H2.KIF"));
    const std::string r3 = read_file(dir.file("R3H3.KIF"));
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' top ALL\n"
                              " WRITE KIU-UNFORMATTED ' ' top ALL\n"
                              " READ KIU-UNFORMATTED ' ' top ALL\n"
                              " WRITE KIF-FORMATTED ' ' top ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "READING FILE: R2H2.KIF")) << r.out;
    EXPECT_TRUE(has(r.out, "TOP LEVEL RESULTS FILE HAS BEEN WRITTEN.")) << r.out;
    EXPECT_TRUE(has(r.out, "WRITING FILE: R3H3.KIU")) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("R2H2.KIU")));
    expect_top_with_results(read_file(dir.file("top.KIF")), top, r2);
    EXPECT_EQ(read_file(dir.file("R2H2.KIF")), r2);
    EXPECT_EQ(read_file(dir.file("R3H3.KIF")), r3);
    EXPECT_EQ(read_file(dir.file("R2H2.KIF.bak")), r2);  // the file read first is kept
}

// A file hierarchy written as one direct-access file and read back from it
// gives the same files again.
TEST(Road, TwoLevelsThroughADirectAccessFile) {
    TempDir dir;
    write_two_levels(dir);
    std::filesystem::create_directories(dir.file("o"));
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' top ALL\n"
                              " WRITE KIN-DIRECT-ACCESS ' ' whole ALL\n"
                              " READ KIN-DIRECT-ACCESS ' ' whole\n"
                              " WRITE KIF-FORMATTED 'o/' top ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    for (const char* f : {"R2H2.KIF", "R3H3.KIF"})
        EXPECT_EQ(read_file(dir.file(std::string("o/") + f)), read_file(dir.file(f))) << f << r.out;
    expect_top_with_results(read_file(dir.file("o/top.KIF")), read_file(dir.file("top.KIF")),
                            read_file(dir.file("R2H2.KIF")));
}

// A hierarchy one of whose first-level files is not there is not read at
// all: a READ that left a superelement out would pass for a whole one.
TEST(Road, MissingFirstLevelFileFailsTheRead) {
    TempDir dir;
    write_two_levels(dir);
    std::filesystem::remove(dir.file("R3H3.KIF"));
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' top ALL\n"
                              " WRITE KIF-FORMATTED ' ' out ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "FILE NAME = R3H3.KIF")) << r.out;
    EXPECT_TRUE(has(r.out, "THE READ IS NOT DONE")) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.KIF"))) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("R2H2.KIF.bak"))) << r.out;
}


// A READ of a file hierarchy that meets a damaged first-level file after it
// has saved others leaves the working file as it was before the command: the
// earlier model with its own hierarchy, nothing of the new one.
TEST(Road, TwoLevelReadFailingLateLeavesTheWorkingFileAsItWas) {
    TempDir dir;
    write_two_levels(dir);
    std::filesystem::create_directories(dir.file("bad"));
    std::filesystem::create_directories(dir.file("out"));
    write_records(dir.file("bad/top.KIF"), {{"IDENT", {1, 1, 0, 0}},
                                            {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 4, 0, 0}},
                                            {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                            {"HIERARCH", {8, 4, 4, 2, 1, 0, 1, 0}}});
    std::vector<Rec> other = model();
    for (Rec& r : other)
        if (r.name == "GCOORD") r.v[1] += 7;
    write_records(dir.file("bad/R2H2.KIF"), other);
    write_records(dir.file("bad/R4H4.KIF"), other);
    cut_in_the_middle(dir.file("bad/R4H4.KIF"));

    const RunResult r = batch(dir,
                              " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                              " READ KIF-FORMATTED ' ' top ALL\n"
                              " READ KIF-FORMATTED 'bad/' top ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "READING FILE: bad/R2H2.KIF")) << r.out;
    EXPECT_TRUE(has(r.out, "READING FILE: bad/R4H4.KIF")) << r.out;

    const RunResult after = batch(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n"
                                  " WRITE KIF-FORMATTED 'out/' top ALL\n");
    ASSERT_EQ(after.exit_code, 0) << after.out;
    for (const char* f : {"R2H2.KIF", "R3H3.KIF"})
        EXPECT_EQ(read_file(dir.file(std::string("out/") + f)), read_file(dir.file(f))) << f << after.out;
    expect_top_with_results(read_file(dir.file("out/top.KIF")), read_file(dir.file("top.KIF")),
                            read_file(dir.file("R2H2.KIF")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/R4H4.KIF")));

    // Mended, the other hierarchy is read whole over the first: its top
    // level lists its own superelements only.
    write_records(dir.file("bad/R4H4.KIF"), other);
    std::filesystem::create_directories(dir.file("again"));
    const RunResult mended = batch(dir,
                                   " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                   " READ KIF-FORMATTED 'bad/' top ALL\n"
                                   " WRITE KIF-FORMATTED 'again/' top ALL\n");
    ASSERT_EQ(mended.exit_code, 0) << mended.out;
    for (const char* f : {"R2H2.KIF", "R4H4.KIF"})
        EXPECT_EQ(read_file(dir.file(std::string("again/") + f)), read_file(dir.file(std::string("bad/") + f))) << f;
    expect_top_with_results(read_file(dir.file("again/top.KIF")), read_file(dir.file("bad/top.KIF")),
                            read_file(dir.file("bad/R2H2.KIF")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("again/R3H3.KIF")));
}

// A FEM file hierarchy: the top level and each first-level file are read
// with their load interface files; a load file of the other format is read
// in that format, a missing one is reported and its superelement still read.
TEST(Road, FemHierarchyReadWithTheLoadFilesOfItsSuperelements) {
    TempDir dir;
    // The top level holds node 4, which its load file names.
    write_records(dir.file("T1.FEM"), {{"IDENT", {1, 1, 1, 0}},
                                       {"HIERARCH", {12, 1, 1, 1, 0, 0, 0, 2, 2, 3, 0, 0}},
                                       {"HIERARCH", {8, 2, 2, 1, 1, 0, 1, 0}},
                                       {"HIERARCH", {8, 3, 3, 2, 1, 0, 1, 0}},
                                       {"GNODE", {44, 4, 6, 0}}});
    std::vector<Rec> sub = model();
    sub[0] = {"IDENT", {1, 2, 2, 0}};
    write_records(dir.file("T2.FEM"), sub);
    sub[0] = {"IDENT", {1, 3, 3, 0}};
    write_records(dir.file("T3.FEM"), sub);
    write_records(dir.file("L1.FEM"), {{"IDENT", {1, 1, 1, 0}}, {"BNDISPL", {1, 0, 0, 0, 4, 1, 4321.5f, 0}}});
    write_unformatted(dir.file("L2.FEM"), {{"IDENT", {1, 2, 2, 0}}, {"BNDISPL", {1, 0, 0, 0, 4, 1, 9876.5f, 0}}});
    std::filesystem::create_directories(dir.file("o"));

    const RunResult r = batch(dir,
                              " READ FEM-FORMATTED ' ' T1 ALL\n"
                              " WRITE KIF-FORMATTED 'o/' top ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "READING FILE: T2.FEM")) << r.out;
    EXPECT_TRUE(has(r.out, "Trying UNFORMATTED read instead.")) << r.out;
    EXPECT_TRUE(has(r.out, "FILE NAME = L3.FEM")) << r.out;
    const std::string top = read_file(dir.file("o/top.KIF"));
    const std::string r2 = read_file(dir.file("o/R2H2.KIF"));
    const std::string r3 = read_file(dir.file("o/R3H3.KIF"));
    EXPECT_TRUE(has(top, "4.32150000E+03")) << top;
    EXPECT_TRUE(has(r2, "9.87650000E+03")) << r2;
    EXPECT_TRUE(has(r2, "GCOORD    1.00000000E+00  5.00000000E-01")) << r2;
    EXPECT_TRUE(has(r3, "GCOORD    1.00000000E+00  5.00000000E-01")) << r3;
    EXPECT_FALSE(has(r3, "9.87650000E+03")) << r3;
    // The load file's identification is not copied over the model's.
    EXPECT_EQ(r2.find("IDENT"), r2.rfind("IDENT")) << r2;
}

TEST(Road, FemWrittenAndReadWithItsLoadFile) {
    TempDir dir;
    write_model(dir.file("model.KIF"));
    const RunResult w = batch(dir,
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " WRITE FEM-FORMATTED ' ' T1 1\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const std::string fem = read_file(dir.file("T1.FEM"));
    EXPECT_TRUE(has(fem, "GCOORD    1.00000000E+00  5.00000000E-01")) << fem;
    EXPECT_TRUE(has(fem, "IEND")) << fem;

    // Without its load file the model is still read, with the message.
    const RunResult r = batch(dir,
                              " READ FEM-FORMATTED ' ' T1 ALL\n"
                              " WRITE KIF-FORMATTED ' ' fromfem ALL\n");
    EXPECT_TRUE(has(r.out, "Implicit read of Load Interface File:")) << r.out;
    EXPECT_TRUE(has(r.out, "FILE NAME = L1.FEM")) << r.out;
    EXPECT_TRUE(has(read_file(dir.file("fromfem.KIF")), "GCOORD    1.00000000E+00  5.00000000E-01")) << r.out;

    // With it, both are read.
    write_records(dir.file("L1.FEM"), {{"IDENT", {1, 1, 0, 0}},
                                       {"BNDISPL", {1, 0, 0, 0, 4, 1, 2.5f, 0}}});
    const RunResult l = batch(dir,
                              " READ FEM-FORMATTED ' ' T1 ALL\n"
                              " WRITE KIF-FORMATTED ' ' withload ALL\n");
    EXPECT_TRUE(has(l.out, "Reading Load Interface File:")) << l.out;
    EXPECT_TRUE(has(read_file(dir.file("withload.KIF")), "2.50000000E+00")) << l.out;
}

TEST(Road, PermanentWorkingFileAndItsProtection) {
    TempDir dir;
    write_model(dir.file("model.KIF"));
    write_file(dir.file("text.KIN"), read_file(dir.file("model.KIF")));  // not a direct-access file
    const RunResult made = batch(dir,
                                 " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                 " READ KIF-FORMATTED ' ' model ALL\n"
                                 " OPEN KIN-DIRECT-ACCESS ' ' mistyped OLD WRITE-PERMITTED\n"
                                 " OPEN KIN-DIRECT-ACCESS ' ' text OLD WRITE-PERMITTED\n"
                                 " WRITE KIF-FORMATTED ' ' kept ALL\n");
    EXPECT_TRUE(has(made.out, "FILE NOT OPENED, STATUS= NOT FOUND")) << made.out;
    EXPECT_TRUE(has(made.out, "FILE NOT OPENED, STATUS= NOT KIN")) << made.out;
    EXPECT_FALSE(has(made.out, "NOTE: YOU ARE NOW CREATING A SCRATCH WORKING FILE.")) << made.out;
    // The mistyped name left the working file and its data as they were.
    EXPECT_EQ(read_file(dir.file("kept.KIF")), read_file(dir.file("model.KIF")));

    const RunResult r = batch(dir,
                              " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n"
                              " COPY\n"
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n"
                              " WRITE KIF-FORMATTED ' ' fromold ALL\n");
    EXPECT_TRUE(has(r.out, "ERROR: File is protected against writing.")) << r.out;
    EXPECT_TRUE(has(r.out, "COPY command cannot be used.")) << r.out;
    EXPECT_TRUE(has(r.out, "DOES NOT ALLOW changes to the file!")) << r.out;
    EXPECT_EQ(read_file(dir.file("fromold.KIF")), read_file(dir.file("model.KIF"))) << r.out;
}

TEST(Road, FailedReadKeepsTheWorkingFile) {
    TempDir dir;
    write_model(dir.file("model.KIF"));
    const std::string good = read_file(dir.file("model.KIF"));
    write_file(dir.file("cut.KIF"), good);
    cut_in_the_middle(dir.file("cut.KIF"));
    const RunResult r = batch(dir,
                              " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                              " READ KIF-FORMATTED ' ' model ALL\n"
                              " READ KIF-FORMATTED ' ' cut ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const RunResult after = batch(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n"
                                  " WRITE KIF-FORMATTED ' ' kept ALL\n");
    EXPECT_EQ(after.exit_code, 0) << after.out;
    EXPECT_EQ(read_file(dir.file("kept.KIF")), good) << after.out;
}

TEST(Road, DoublePrecisionGroupKeepsItsDigits) {
    TempDir dir;
    const std::string zeros = "            0.00            0.00            0.00\n";
    std::string kif = number_line("IDENT", {1, 1, 0, 0}, 16);
    kif += number_line("GNODE", {11, 1, 6, 0}, 16) + number_line("GNODE", {12, 2, 6, 0}, 16);
    kif += number_line("RDRESREF", {7, 1, 1, 10}, 16) + number_line("", {0, 0, 0}, 16);
    kif += number_line("RDNODRES", {6, 1, 3, 1}, 16) + number_line("", {2, 3}, 16);
    // A displacement table stored in double precision, then its records in
    // fields of 24 characters.
    kif += number_line("RVNODDIS", {-5, 202, 1, 2}, 16) + number_line("", {24.16}, 16);
    kif += "FORMAT24            2.00           24.16\n";
    for (int n = 1; n <= 2; ++n) {
        kif += number_line("RVNODDIS", {8, 1, double(n), 1}, 24);
        kif += number_line("", {0, 0.1234567890123456 * n, -1.0e-30 * n, 1.0 / 3.0}, 24);
    }
    kif += "IEND                1.00" + zeros + "IEND                2.00" + zeros;
    write_file(dir.file("dbl.KIF"), kif);
    const RunResult r = batch(dir,
                              " READ KIF-FORMATTED ' ' dbl ALL\n"
                              " WRITE KIU-UNFORMATTED ' ' dbl ALL\n"
                              " READ KIU-UNFORMATTED ' ' dbl ALL\n"
                              " WRITE KIF-FORMATTED ' ' a ALL\n"
                              " READ KIF-FORMATTED ' ' a ALL\n"
                              " WRITE KIF-FORMATTED ' ' b ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string a = read_file(dir.file("a.KIF"));
    EXPECT_TRUE(has(a, "2.4691357802469119E-01")) << a;
    EXPECT_TRUE(has(a, "3.3333333333333331E-01")) << a;
    EXPECT_TRUE(has(a, "FORMAT16")) << a;
    EXPECT_EQ(read_file(dir.file("b.KIF")), a);
}

}  // namespace
}  // namespace brx::test
