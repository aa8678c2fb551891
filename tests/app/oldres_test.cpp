// READ of results files of the older layout through the program binary:
// hand-built files of numbered data groups, formatted and unformatted, with
// and without a hierarchy, with and without the input interface file beside
// them; what WRITE KIF then shows; and the files that must not get in.
#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/numedit.h"
#include "resultdata/toolkit.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

// One data group: its number, kind and the words after the head.
struct OldGroup {
    int number;
    bool real;
    std::vector<double> words;
    double length = 0;  // the length its head states; 0: its words and head
};

// A results file of the older layout: integer groups in lines of 8 fields
// of 10 columns (records of 8 four-byte integers), real groups in lines of
// 5 fields of 16 columns (records of 5 four-byte reals); the last line of a
// group filled up with zeros.
struct OldFile {
    std::vector<OldGroup> groups;

    void ints(int n, std::vector<double> w) { groups.push_back({n, false, std::move(w)}); }
    void reals(int n, std::vector<double> w) { groups.push_back({n, true, std::move(w)}); }

    static std::vector<double> padded(const OldGroup& g) {
        std::vector<double> all = {static_cast<double>(g.number),
                                   g.length > 0 ? g.length : static_cast<double>(g.words.size() + 2)};
        all.insert(all.end(), g.words.begin(), g.words.end());
        const std::size_t per = g.real ? 5 : 8;
        all.resize((all.size() + per - 1) / per * per, 0.0);
        return all;
    }

    std::string formatted() const {
        std::string out;
        for (const OldGroup& g : groups) {
            const std::vector<double> all = padded(g);
            const std::size_t per = g.real ? 5 : 8;
            for (std::size_t i = 0; i < all.size(); i += per) {
                for (std::size_t k = i; k < i + per; ++k) {
                    if (g.real) {
                        std::string f(16, ' ');
                        seqif::put_number(f.data(), all[k], 16);
                        out += f;
                    } else {
                        out += numedit::edit_i(static_cast<std::int64_t>(all[k]), 10);
                    }
                }
                out += "\n";
            }
        }
        return out;
    }

    std::string unformatted() const {
        std::string out;
        const auto raw = [&](const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); };
        for (const OldGroup& g : groups) {
            const std::vector<double> all = padded(g);
            const std::size_t per = g.real ? 5 : 8;
            const std::int32_t len = static_cast<std::int32_t>(per * 4);
            for (std::size_t i = 0; i < all.size(); i += per) {
                raw(&len, 4);
                for (std::size_t k = i; k < i + per; ++k) {
                    if (g.real) {
                        const float v = static_cast<float>(all[k]);
                        raw(&v, 4);
                    } else {
                        const std::int32_t v = static_cast<std::int32_t>(all[k]);
                        raw(&v, 4);
                    }
                }
                raw(&len, 4);
            }
        }
        return out;
    }
};

// Data group 0: one entry per superelement (reference, path).
void hierarchy(OldFile& f, const std::vector<std::pair<int, std::vector<int>>>& entries) {
    std::vector<double> w = {0, 0};
    for (const auto& [ref, path] : entries) {
        w.insert(w.end(), {0, static_cast<double>(ref), static_cast<double>(path.size())});
        w.insert(w.end(), path.begin(), path.end());
    }
    f.ints(100, w);
}

// Data group 1 of a superelement of type T listing GROUPS (end code 99 ends
// the file).
void head(OldFile& f, int t, const std::vector<int>& groups, int code = 0) {
    std::vector<double> w = {0, 2, 7, 7, static_cast<double>(t), 0, static_cast<double>(code), 0, 0};
    for (int g : groups) w.insert(w.end(), {static_cast<double>(g), 0});
    f.ints(1, w);
}

// A superelement of three nodes and two beams with two time-step result
// cases: nodal displacements and beam forces. NODE0 the first external node
// number, X0 the first x coordinate.
void superelement(OldFile& f, int t, int node0 = 101, double x0 = 0, std::vector<double> instants = {0.5, 1.5}) {
    head(f, t, {2, 3, 4, 6, 7, 9, 30, 35});
    // Group 2: g-word 4 stress elements 0, 6 element entries 2, 14
    // combinations 0, 15 load cases 0.
    f.ints(2, {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    f.ints(3, {double(node0), double(node0 + 1), double(node0 + 2)});
    f.ints(4, {11, 12});
    f.ints(6, {15, 1, 2, 15, 2, 3});
    f.reals(7, {0, x0, 0, 0, x0 + 1, 0, 0, x0 + 2, 0.5, 0});
    f.ints(9, {501, 3, 2});
    std::vector<double> disp = {0, 1, 0, 6, 0, 0, 2, 0, 6, 0, 0, 3, 0, 6, 0};
    disp.insert(disp.end(), {4, 2, instants[0], instants[1]});  // time instants of kind 2
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= 3; ++n)
            for (int k = 1; k <= 6; ++k) disp.push_back(c * 0.001 * n + 0.0001 * k);
    f.reals(30, disp);
    std::vector<double> forces = {0, 1, 3, 0, 0, 0, 6, 0, 2, 3, 0, 0, 0, 6};
    forces.insert(forces.end(), {4, 2, instants[0], instants[1]});
    for (int c = 1; c <= 2; ++c)
        for (int e = 1; e <= 2; ++e)
            for (int p = 1; p <= 18; ++p) forces.push_back(100.0 * c + 10 * e + p);
    f.reals(35, forces);
}

OldFile single() {
    OldFile f;
    hierarchy(f, {{1, {}}});
    superelement(f, 7);
    head(f, 0, {}, 99);
    return f;
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// A written file without the lines that carry the time of the run.
std::string timeless(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (!has(line, "TIME:")) out += line;
        at = end;
    }
    return out;
}

RunResult batch(const TempDir& dir, const std::string& commands) {
    write_file(dir.file("cmds.JNL"), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path());
}

std::string read_res(const std::string& form, const std::string& name, const std::string& sel = "ALL") {
    return " READ RES-" + form + " ' ' " + name + " ' ' FORMATTED UNFORMATTED " + sel + "\n";
}

// A KIF line: the record name and four number fields.
std::string kif_line(std::string_view name, std::vector<double> v) {
    std::string line(8 + 16 * v.size(), ' ');
    std::copy(name.begin(), name.end(), line.begin());
    for (std::size_t i = 0; i < v.size(); ++i) seqif::put_number(line.data() + 8 + 16 * i, v[i], 16);
    return line;
}

TEST(OldResults, SingleSuperelementFormattedAndUnformatted) {
    for (const bool formatted : {true, false}) {
        TempDir dir;
        const OldFile f = single();
        write_file(dir.file("old.RES"), formatted ? f.formatted() : f.unformatted());
        const RunResult r =
            batch(dir, read_res(formatted ? "FORMATTED" : "UNFORMATTED", "old") + " WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        for (const char* msg :
             {"DATA GROUP 100 IS TRANSLATED.", "SUPERELEMENT TYPE       7 WAS FOUND ON OLD RESULTS FILE.",
              "SUPERELEMENT IS GIVEN INDEX NO:       1", "DATA GROUP  1 IS TRANSLATED.", "DATA GROUP  3 IS TRANSLATED.",
              "DATA GROUP  7 IS TRANSLATED.", "DATA GROUP 30 IS TRANSLATED.", "DATA GROUP 35 IS TRANSLATED.",
              "NOTE: INPUT INTERFACE FILE NOT FOUND.", "RES-FILE GEOMETRY DATA WILL BE USED INSTEAD.",
              "NOTE: LOADS INTERFACE FILE NOT FOUND.", "SUPERELEMENT TYPE        7 IS TRANSLATED."})
            EXPECT_TRUE(has(r.out, msg)) << msg << "\n" << r.out;
        EXPECT_FALSE(has(r.out, "FICTITIOUS")) << r.out;
        const std::string kif = read_file(dir.file("out.KIF"));
        for (const std::string& line : {kif_line("HIERARCH", {8, 1, 7, 1}), kif_line("IDENT", {1, 7, 0}),
                                        kif_line("GNODE", {102, 2, 0, 0}), kif_line("GCOORD", {3, 2, 0.5, 0}),
                                        kif_line("GELMNT1", {12, 2, 15, 0}), kif_line("RDRESREF", {10, 2, 1, 501}),
                                        kif_line("RVNODDIS", {11, 2, 3, 6}), kif_line("RVFORCES", {23, 1, 2, 1}),
                                        kif_line("RDFORCES", {9, 15, 6, 1}), kif_line("RDPOINTS", {21, 1, 2, 15})})
            EXPECT_TRUE(has(kif, line)) << line << "\n" << kif;
        // Case 2: complex flag 0, one attribute of kind 2 (time instant) number
        // 2 with the second value of the list.
        EXPECT_TRUE(has(kif, kif_line("", {3, 0, 1, 2}) + "\n" + kif_line("", {2, 1.5}))) << kif;
    }
}

TEST(OldResults, WrongFormIsDetectedAndReadInTheOther) {
    const std::pair<const char*, const char*> cases[] = {{"UNFORMATTED", "RES-FORMATTED"},
                                                         {"FORMATTED", "RES-UNFORMATTED"}};
    for (const auto& [declared, assumed] : cases) {
        TempDir dir;
        const OldFile f = single();
        const bool written_formatted = std::string(declared) == "UNFORMATTED";
        write_file(dir.file("old.RES"), written_formatted ? f.formatted() : f.unformatted());
        const RunResult r = batch(dir, read_res(declared, "old") + " WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(has(r.out, "WARNING: YOUR FORMAT-SPEC. IS PROBABLY WRONG,")) << r.out;
        EXPECT_TRUE(has(r.out, std::string("PROGRAM ASSUMES \"") + assumed + "\".")) << r.out;
        EXPECT_TRUE(has(read_file(dir.file("out.KIF")), kif_line("GNODE", {102, 2, 0, 0})));
    }
}

TEST(OldResults, FictitiousAndRealHierarchies) {
    {
        TempDir dir;
        OldFile f;
        hierarchy(f, {{1, {}}, {2, {}}});
        superelement(f, 7);
        superelement(f, 7, 201, 10);
        head(f, 0, {}, 99);
        write_file(dir.file("old.RES"), f.formatted());
        const RunResult r = batch(dir, read_res("FORMATTED", "old") + " WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(has(r.out, "NOTE: FICTITIOUS HIERARCHY CREATED")) << r.out;
        EXPECT_TRUE(has(r.out, "SUPERELEMENT IS GIVEN INDEX NO:       2")) << r.out;
        const std::string top = read_file(dir.file("out.KIF"));
        EXPECT_TRUE(has(
            top, kif_line("HIERARCH", {10, 1, 0, 0}) + "\n" + kif_line("", {2, 0, 0, 2}) + "\n" + kif_line("", {2, 3})))
            << top;
        EXPECT_TRUE(has(top, kif_line("HIERARCH", {8, 3, 7, 2}))) << top;
        const std::string second = read_file(dir.file("R7H3.KIF"));
        EXPECT_TRUE(has(second, kif_line("GNODE", {201, 1, 0, 0}))) << second;
        EXPECT_TRUE(has(second, kif_line("GCOORD", {1, 10, 0, 0}))) << second;
    }
    {
        TempDir dir;
        OldFile f;
        hierarchy(f, {{2, {1}}, {3, {2}}});
        superelement(f, 4);
        superelement(f, 5);
        head(f, 0, {}, 99);
        write_file(dir.file("old.RES"), f.unformatted());
        // Only the second is selected: the first is read past, writing nothing.
        const RunResult r = batch(dir, read_res("UNFORMATTED", "old", "2 END") + " WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_FALSE(has(r.out, "FICTITIOUS")) << r.out;
        EXPECT_FALSE(has(r.out, "TYPE       4 WAS FOUND")) << r.out;
        EXPECT_TRUE(has(r.out, "DATA GROUP 30 IS IGNORED.")) << r.out;
        const std::string top = read_file(dir.file("out.KIF"));
        EXPECT_TRUE(has(
            top, kif_line("HIERARCH", {10, 1, 0, 1}) + "\n" + kif_line("", {2, 0, 0, 2}) + "\n" + kif_line("", {2, 3})))
            << top;
        EXPECT_TRUE(has(top, kif_line("HIERARCH", {8, 2, 0, 1}))) << top;
        EXPECT_TRUE(has(top, kif_line("HIERARCH", {8, 3, 5, 1}))) << top;
        EXPECT_TRUE(std::filesystem::exists(dir.file("R5H3.KIF"))) << r.out;
    }
}

// A file of several superelements below the top (their paths, and a type
// each from 4 on), ended by the end code.
OldFile of_paths(const std::vector<std::pair<int, std::vector<int>>>& entries) {
    OldFile f;
    hierarchy(f, entries);
    for (std::size_t k = 0; k < entries.size(); ++k) superelement(f, 4 + static_cast<int>(k));
    head(f, 0, {}, 99);
    return f;
}

// Three levels: the lowest superelements have paths of two entries, and the
// superelements of the level between are made from the paths' first
// entries (references above those in use), so that the hierarchy reaches
// every superelement read: PRINT lists it and WRITE writes each one's file.
TEST(OldResults, ThreeLevelsGetTheLevelBetween) {
    TempDir dir;
    write_file(dir.file("old.RES"), of_paths({{2, {1, 1}}, {3, {1, 2}}, {4, {2, 1}}}).formatted());
    const RunResult r = batch(dir, read_res("FORMATTED", "old") +
                                       " PRINT SUPERELEMENTS\n"
                                       " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(has(r.out, "RETRACK ERROR")) << r.out;
    EXPECT_FALSE(has(r.out, "FICTITIOUS")) << r.out;
    const std::string top = read_file(dir.file("out.KIF"));
    // The top (level 3) over the two made (5 and 6, level 2), and those over
    // the superelements listed.
    for (const std::string& rec :
         {kif_line("HIERARCH", {10, 1, 0, 1}) + "\n" + kif_line("", {3, 0, 0, 2}) + "\n" + kif_line("", {5, 6}),
          kif_line("HIERARCH", {10, 5, 0, 1}) + "\n" + kif_line("", {2, 0, 1, 2}) + "\n" + kif_line("", {2, 3}),
          kif_line("HIERARCH", {9, 6, 0, 1}) + "\n" + kif_line("", {2, 0, 1, 1}) + "\n" + kif_line("", {4}),
          kif_line("HIERARCH", {8, 2, 4, 1}) + "\n" + kif_line("", {1, 0, 5, 0}),
          kif_line("HIERARCH", {8, 3, 5, 1}) + "\n" + kif_line("", {1, 0, 5, 0}),
          kif_line("HIERARCH", {8, 4, 6, 1}) + "\n" + kif_line("", {1, 0, 6, 0})})
        EXPECT_TRUE(has(top, rec)) << rec << "\n" << top;
    for (const char* f : {"R4H2.KIF", "R5H3.KIF", "R6H4.KIF"}) {
        const std::string kif = read_file(dir.file(f));
        EXPECT_TRUE(has(kif, kif_line("RDRESREF", {10, 2, 1, 501}))) << f << "\n" << r.out;
    }
}

// A file of several superelements read into a working file that holds the
// hierarchy of an interface file already is refused at once, before a
// superelement is translated: its superelements would take the references
// of that one's. The working file keeps its model.
TEST(OldResults, SeveralSuperelementsBesideTheHierarchyOfAnInterfaceFileAreRefusedAtOnce) {
    const std::string sub = kif_line("IDENT", {1, 1, 0, 0}) + "\n" + kif_line("GNODE", {1, 1, 6, 0}) + "\n" +
                            kif_line("GCOORD", {1, 0, 0, 0}) + "\n";
    const std::string end = kif_line("IEND", {1, 0, 0, 0}) + "\n" + kif_line("IEND", {2, 0, 0, 0}) + "\n";
    const std::string top = kif_line("IDENT", {1, 1, 0, 0}) + "\n" + kif_line("HIERARCH", {12, 1, 1, 1}) + "\n" +
                            kif_line("", {0, 0, 0, 2}) + "\n" + kif_line("", {2, 3, 0, 0}) + "\n" +
                            kif_line("HIERARCH", {8, 2, 2, 1}) + "\n" + kif_line("", {1, 0, 1, 0}) + "\n" +
                            kif_line("HIERARCH", {8, 3, 3, 2}) + "\n" + kif_line("", {1, 0, 1, 0}) + "\n" + end;
    OldFile two;
    hierarchy(two, {{1, {}}, {2, {}}});
    superelement(two, 7);
    superelement(two, 7, 201, 10);
    head(two, 0, {}, 99);
    for (const std::string& old : {two.formatted(), of_paths({{2, {1, 1}}, {3, {1, 2}}, {4, {2, 1}}}).formatted()}) {
        TempDir dir;
        for (const char* f : {"before", "after"}) std::filesystem::create_directories(dir.file(f));
        write_file(dir.file("top.KIF"), top);
        write_file(dir.file("R2H2.KIF"), sub + end);
        write_file(dir.file("R3H3.KIF"), sub + end);
        write_file(dir.file("old.RES"), old);
        const RunResult r = batch(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n READ KIF-FORMATTED ' ' top ALL\n"
                                  " WRITE KIF-FORMATTED 'before/' top ALL\n" +
                                      read_res("FORMATTED", "old") + " WRITE KIF-FORMATTED 'after/' top ALL\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(has(r.out,
                        "THE WORKING FILE HOLDS A HIERARCHY OF 3 SUPERELEMENTS ALREADY,\n"
                        "            READ FROM AN INTERFACE FILE: OPEN A NEW WORKING FILE FOR THIS ONE."))
            << r.out;
        EXPECT_FALSE(has(r.out, "WAS FOUND ON OLD RESULTS FILE")) << r.out;
        for (const char* f : {"top.KIF", "R2H2.KIF", "R3H3.KIF"})
            EXPECT_EQ(timeless(read_file(dir.file(std::string("after/") + f))),
                      timeless(read_file(dir.file(std::string("before/") + f))))
                << f;
    }
}

TEST(OldResults, InputInterfaceFileBesideIsCheckedAgainst) {
    TempDir dir;
    write_file(dir.file("old.RES"), single().formatted());
    // The model written as the input interface file of type 7.
    RunResult r = batch(dir, read_res("FORMATTED", "old") + " WRITE FEM-FORMATTED ' ' T7 1\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    ASSERT_TRUE(std::filesystem::exists(dir.file("T7.FEM"))) << r.out;
    r = batch(dir, read_res("FORMATTED", "old") + " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "INPUT INTERFACE FILE IS READ.")) << r.out;
    EXPECT_TRUE(has(r.out, "DATA GROUP  3 IS CHECKED.")) << r.out;
    EXPECT_TRUE(has(r.out, "DATA GROUP  4 IS CHECKED.")) << r.out;
    EXPECT_TRUE(has(r.out, "DATA GROUP  7 IS IGNORED.")) << r.out;
    EXPECT_TRUE(has(read_file(dir.file("out.KIF")), kif_line("RVNODDIS", {11, 2, 3, 6})));

    // A results file whose nodes disagree with the input interface file.
    OldFile other;
    hierarchy(other, {{1, {}}});
    superelement(other, 7, 301);
    head(other, 0, {}, 99);
    write_file(dir.file("bad.RES"), other.formatted());
    r = batch(dir, read_res("FORMATTED", "old") + read_res("FORMATTED", "bad") +
                       " WRITE KIF-FORMATTED ' ' after ALL\n" + read_res("FORMATTED", "old") +
                       " WRITE KIF-FORMATTED ' ' last ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "INCONSISTENCY DETECTED BETWEEN INPUT INTERFACE")) << r.out;
    EXPECT_TRUE(has(r.out, "IENOD (RES):     301, NODEXT (FEM):     101")) << r.out;
    // The failed READ left the data read before: the WRITE after it writes them.
    EXPECT_EQ(timeless(read_file(dir.file("after.KIF"))), timeless(read_file(dir.file("out.KIF"))));
    EXPECT_EQ(timeless(read_file(dir.file("last.KIF"))), timeless(read_file(dir.file("out.KIF"))));
}

// An input interface file that cannot be copied (a formatted file read as
// unformatted) is reported, and the superelement keeps its IDENT record: it
// is translated from the results file's own groups, with its type.
TEST(OldResults, FailedInputInterfaceFileKeepsTheIdentRecord) {
    TempDir dir;
    write_file(dir.file("old.RES"), single().formatted());
    RunResult r = batch(dir, read_res("FORMATTED", "old") + " WRITE FEM-FORMATTED ' ' T7 1\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    r = batch(dir,
              " READ RES-FORMATTED ' ' old ' ' UNFORMATTED UNFORMATTED ALL\n"
              " WRITE KIF-FORMATTED ' ' out ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "ERROR RETURN FROM FEMREA, IOSTAT:")) << r.out;
    EXPECT_TRUE(has(r.out, "SUPERELEMENT TYPE        7 IS TRANSLATED.")) << r.out;
    const std::string kif = read_file(dir.file("out.KIF"));
    EXPECT_TRUE(has(kif, kif_line("IDENT", {1, 7, 0}))) << kif;
    EXPECT_TRUE(has(kif, kif_line("RVNODDIS", {11, 2, 3, 6}))) << kif;
}

struct Bad {
    const char* what;
    std::string contents;
    const char* message;
};

OldFile full_model();

TEST(OldResults, BadFilesEndTheReadAndKeepTheWorkingFile) {
    const std::string good = single().formatted();
    OldFile wrong = single();
    wrong.groups[3].number = 5;  // a group 5 where group 3 is expected
    OldFile bad_count;
    hierarchy(bad_count, {{1, {}}});
    superelement(bad_count, 7);
    bad_count.groups[5].words = {15, 1, 2, 15, 2};  // the elements' nodes run out
    head(bad_count, 0, {}, 99);
    OldFile too_long = single();
    too_long.groups[3].length = 1.0e9;  // group 3 of a billion words
    const auto group_of = [](OldFile& f, int number) -> OldGroup& {
        return *std::find_if(f.groups.begin(), f.groups.end(), [&](const OldGroup& g) { return g.number == number; });
    };
    OldFile bad_option = full_model();
    group_of(bad_option, 36).words[3] = 5;  // matrix option 5
    OldFile bad_load = full_model();
    group_of(bad_load, 15).words[3] = 3.0;  // load code 30
    OldFile bad_node = single();
    group_of(bad_node, 6).words[5] = 9;  // node 9 of three
    OldFile bad_element = full_model();
    group_of(bad_element, 36).words[1] = 7;  // stresses of element 7 of two
    OldFile long_30 = single();
    group_of(long_30, 30).length = 100000;  // beyond the file; its head is fine
    const Bad cases[] = {
        {"element on a node not there", bad_node.formatted(), "ELEMENT 12 NAMES NODE 9, NOT ONE OF THE 3 NODES."},
        {"stresses of an element not there", bad_element.formatted(), "ELEMENT 7 IS NOT AN ELEMENT OF THE MODEL."},
        {"group 30 beyond the file", long_30.formatted(), "ITS LENGTH GOES BEYOND THE END OF THE FILE."},
        {"group 30 beyond the file, unformatted", long_30.unformatted(), "ITS LENGTH GOES BEYOND THE END OF THE FILE."},
        {"length beyond the file", too_long.formatted(), "DATA GROUP   3, ROUTINE RESF03:"},
        {"matrix option", bad_option.formatted(), "MATRIX OPTION 5 IS NOT 0, 1 OR 2."},
        {"load code", bad_load.formatted(), "LOAD CODE 30 IS NOT KNOWN."},
        {"cut in a line", good.substr(0, good.size() / 2 + 5), "OLD RESULTS FILE CANNOT BE TRANSLATED."},
        {"cut after a line", good.substr(0, good.find('\n', good.size() / 2) + 1), "THE FILE ENDS"},
        {"not a number", good.substr(0, 200) + "xxxxxxxxxx" + good.substr(210),
         "OLD RESULTS FILE CANNOT BE TRANSLATED"},
        {"another group", wrong.formatted(), "ANOTHER DATA GROUP STANDS IN ITS PLACE."},
        {"short group", bad_count.formatted(), "GOES BEYOND THE GROUP"},
        {"empty file", "", "THE FILE ENDS BEFORE THIS DATA GROUP."},
        {"a path through a superelement listed", of_paths({{2, {1}}, {3, {1, 1}}}).formatted(),
         "THE PATH OF SUPERELEMENT 3 RUNS THROUGH SUPERELEMENT 2."},
        {"no path among paths", of_paths({{2, {}}, {3, {1, 1}}}).formatted(),
         "SUPERELEMENT 2 HAS NO PATH IN A FILE OF SEVERAL LEVELS."},
        {"the top's reference below it", of_paths({{1, {1, 1}}, {3, {2, 1}}}).formatted(),
         "REFERENCE 1 IS GIVEN TO A SUPERELEMENT BELOW THE TOP."},
    };
    for (const Bad& c : cases) {
        TempDir dir;
        write_file(dir.file("good.RES"), good);
        write_file(dir.file("bad.RES"), c.contents);
        const RunResult r = batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n" + read_res("FORMATTED", "good") +
                                           " WRITE KIF-FORMATTED ' ' before ALL\n" + read_res("FORMATTED", "bad") +
                                           " WRITE KIF-FORMATTED ' ' after ALL\n");
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << c.what << r.out;
        // The failed READ left the working file, and the data read before,
        // as they were: the WRITE after it writes them.
        EXPECT_FALSE(has(r.out, "No input data read")) << c.what << r.out;
        EXPECT_EQ(timeless(read_file(dir.file("after.KIF"))), timeless(read_file(dir.file("before.KIF")))) << c.what;
        const RunResult after = batch(dir,
                                      " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n"
                                      " WRITE KIF-FORMATTED ' ' kept ALL\n");
        EXPECT_EQ(after.exit_code, 0) << c.what << after.out;
        EXPECT_EQ(timeless(read_file(dir.file("kept.KIF"))), timeless(read_file(dir.file("before.KIF"))))
            << c.what << after.out;
    }
}

TEST(OldResults, ANanOrAnInfinityInAValueEndsTheReadInBothForms) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        for (const bool formatted : {true, false}) {
            SCOPED_TRACE(std::to_string(bad) + (formatted ? " formatted" : " unformatted"));
            OldFile f = single();
            // The x coordinate of the second node.
            std::find_if(f.groups.begin(), f.groups.end(), [](const OldGroup& g) { return g.number == 7; })->words[4] =
                bad;
            TempDir dir;
            write_file(dir.file("bad.RES"), formatted ? f.formatted() : f.unformatted());
            const RunResult r = batch(dir, read_res(formatted ? "FORMATTED" : "UNFORMATTED", "bad") +
                                               " WRITE KIF-FORMATTED ' ' after ALL\n");
            EXPECT_EQ(r.exit_code, 1) << r.out;
            EXPECT_TRUE(has(r.out, "OLD RESULTS FILE CANNOT BE TRANSLATED.")) << r.out;
            EXPECT_FALSE(std::filesystem::exists(dir.file("after.KIF")));
        }
    }
}

// Every model group and the stresses at result points: transformation (8),
// element references (10), sections (11), thicknesses (13), beam result
// points (14), beam loads (15), load combinations (16), stresses (36).
OldFile full_model() {
    OldFile f;
    hierarchy(f, {{1, {}}});
    head(f, 7, {2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 30, 35, 36});
    // 1 stress element, 1 element entry, 2 combinations, 2 load cases.
    f.ints(2, {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 2});
    f.ints(3, {101, 102, 103});
    f.ints(4, {11, 12});
    f.ints(6, {15, 1, 2, 15, 2, 3});
    f.reals(7, {0, 0, 0, 0, 1, 0, 0, 2, 0.5, 0});
    // A translation by (5, 6, 7) in column order.
    f.reals(8, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    f.ints(9, {501, 3, 2});
    f.ints(10, {3, 1, 21});
    std::vector<double> sect = {2};
    std::vector<double> pipe = {18, 21, 0, 1};
    for (int k = 5; k <= 16; ++k) pipe.push_back(k / 100.0);
    pipe.insert(pipe.end(), {0.5, 0.02});
    std::vector<double> odd = {16, 22, 0, 13};
    for (int k = 5; k <= 16; ++k) odd.push_back(0);
    sect.insert(sect.end(), pipe.begin(), pipe.end());
    sect.insert(sect.end(), odd.begin(), odd.end());
    f.reals(11, sect);
    f.reals(13, {1, 5, 0.02});
    f.reals(14, {0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    // Element 1, load case 1: one load of code 1.0 (a, b, two force
    // triples); load case 2: none.
    f.reals(15, {13, 1, 1, 1.0, 0.25, 0.75, 1, 2, 3, 4, 5, 6, 0});
    f.reals(16, {1.0, 0.0, -1.0, 0.0});
    std::vector<double> disp = {0, 1, 0, 6, 0, 0, 2, 0, 6, 0, 0, 3, 0, 6, 0, 4, 2, 0.5, 1.5};
    for (int v = 0; v < 2 * 3 * 6; ++v) disp.push_back(v);
    f.reals(30, disp);
    std::vector<double> forces = {0, 1, 3, 0, 0, 0, 6, 4, 2, 0.5, 1.5};
    for (int v = 0; v < 2 * 18; ++v) forces.push_back(v);
    f.reals(35, forces);
    // Element 2 of type 8: four points, three components; old point order
    // 1, 2, 3, 4 goes into the grid as 1, 2, 4, 3.
    std::vector<double> stress = {0, 2, 8, 0, 4, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 3, 4, 2, 0.5, 1.5};
    for (int c = 1; c <= 2; ++c)
        for (int p = 1; p <= 4; ++p)
            for (int k = 1; k <= 3; ++k) stress.push_back(100 * c + 10 * p + k);
    f.reals(36, stress);
    head(f, 0, {}, 99);
    return f;
}

TEST(OldResults, ModelGroupsAndStressesAtResultPoints) {
    TempDir dir;
    write_file(dir.file("old.RES"), full_model().unformatted());
    const RunResult r = batch(dir, read_res("UNFORMATTED", "old") + " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "UNKNOWN BEAM CROSS-SECTION TYPE NO:     13 ENCOUNTERED.")) << r.out;
    const std::string kif = read_file(dir.file("out.KIF"));
    const std::vector<std::string> expected = {
        // The transformation under reference 1, named in HIERARCH word 6.
        kif_line("HIERARCH", {8, 1, 7, 1}) + "\n" + kif_line("", {1, 1, 0, 0}),
        kif_line("HSUPTRAN", {18, 1, 1, 0}),
        kif_line("", {1, 0, 5, 6}) + "\n" + kif_line("", {7, 1}) + "\nIEND",
        kif_line("RSUPTRAN", {18, 1, 1, 0}),
        // One reference value: word 10.
        kif_line("GELREF1", {1, 0, 0, 0}) + "\n" + kif_line("", {0, 0, 0, 0}) + "\n" + kif_line("", {21, 0, 0, 0}),
        // The pipe: outer dimension less the wall first.
        kif_line("GBEAMG", {21, 0, 0.05f, 0.06f}),
        kif_line("GPIPE", {21, 0.48f, 0.5f, 0.02f}) + "\n" + kif_line("", {1, 1}),
        kif_line("GELTH", {5, 0.02f}),
        kif_line("RDPOINTS", {30, 1, 1, 15}) + "\n" + kif_line("", {15, 3, 10103, 1}),
        kif_line("RDIELCOR", {8, 15, 0, 0}),
        kif_line("BELOAD1", {1, 1, 0, 0}) + "\n" + kif_line("", {1, 0.25, 0.75, 6}) + "\n" +
            kif_line("", {0, 1, 2, 3}) + "\n" + kif_line("", {4, 5, 6}),
        kif_line("RBLODCMB", {7, 1, 0, 1}) + "\n" + kif_line("", {1, 1, 0}),
        // The quadrilateral's points in the grid order 1, 2, 4, 3.
        kif_line("RDPOINTS", {25, 1, 2, 8}) + "\n" + kif_line("", {8, 4, 10202, 0}) + "\n" +
            kif_line("", {0, 1, 0, 0}) + "\n" + kif_line("", {0, 2, 1, 0}) + "\n" + kif_line("", {0, 3, 0, 1}) + "\n" +
            kif_line("", {0, 4, 1, 1}),
        kif_line("RDSTRESS", {6, 8, 3, 1}) + "\n" + kif_line("", {2, 4}),
        kif_line("RDIELCOR", {8, 8, 0, 0}) + "\n" +
            kif_line("", {-0.57735026f, 0.57735026f, -0.57735026f, 0.57735026f}),
        kif_line("RVSTRESS", {17, 2, 2, 1}) + "\n" + kif_line("", {8, 211, 212, 213}) + "\n" +
            kif_line("", {221, 222, 223, 241}) + "\n" + kif_line("", {242, 243, 231, 232}),
    };
    for (const std::string& e : expected) EXPECT_TRUE(has(kif, e)) << e << "\n" << kif;
    // The second combination has no factor above 0.
    EXPECT_FALSE(has(kif, kif_line("RBLODCMB", {7, 2, 0, 1}))) << kif;
}

// Result case definitions: attribute kinds by type code and their numbers,
// the 7-word form without attribute; a superelement type below 1 replaced.
TEST(OldResults, ResultCaseDefinitionsAndIllegalType) {
    TempDir dir;
    OldFile f;
    hierarchy(f, {{1, {}}});
    head(f, -3, {9});
    f.ints(9, {101, 1, 2, 102, 4, 1, 103, 0, 1, 104, 9, 1});
    head(f, 0, {}, 99);
    write_file(dir.file("old.RES"), f.formatted());
    const RunResult r = batch(dir, read_res("FORMATTED", "old") + " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "ILLEGAL SUPERELEMENT TYPE DETECTED.")) << r.out;
    EXPECT_TRUE(has(r.out, "TYPE NO. FOUND       :      -3")) << r.out;
    EXPECT_TRUE(has(r.out, "TYPE NO. IS RESET TO :       1")) << r.out;
    EXPECT_TRUE(has(r.out, "RESULT TYPE CODE      9 HAS NO ATTRIBUTE KIND;")) << r.out;
    const std::string kif = read_file(dir.file("out.KIF"));
    for (const std::string& e :
         {kif_line("RDRESREF", {10, 1, 1, 101}) + "\n" + kif_line("", {1, 0, 1, 1}) + "\n" + kif_line("", {1, 0}),
          kif_line("RDRESREF", {10, 2, 1, 101}) + "\n" + kif_line("", {1, 0, 1, 1}) + "\n" + kif_line("", {2, 0}),
          kif_line("RDRESREF", {10, 3, 1, 102}) + "\n" + kif_line("", {4, 0, 1, 4}) + "\n" + kif_line("", {1, 0}),
          kif_line("RDRESREF", {7, 4, 1, 103}) + "\n" + kif_line("", {0, 0, 0}),
          kif_line("RDRESREF", {7, 5, 1, 104}) + "\n" + kif_line("", {9, 0, 0}), kif_line("IDENT", {1, 1, 0}),
          kif_line("HIERARCH", {8, 1, 1, 1})})
        EXPECT_TRUE(has(kif, e)) << e << "\n" << kif;
}

// ---- CREATE SERIES ------------------------------------------------------------

// The series of node 102, component X, over the time steps: the result cases
// sorted by their time instants (case 2 at 0.5 before case 1 at 1.5); into
// each kind of interface file, read back.
TEST(CreateSeries, NodalSeriesInSortedOrderBothForms) {
    for (const std::string form : {"KIF-FORMATTED", "KIU-UNFORMATTED", "KIN-DIRECT-ACCESS"}) {
        TempDir dir;
        OldFile f;
        hierarchy(f, {{1, {}}});
        superelement(f, 7, 101, 0, {1.5, 0.5});
        head(f, 0, {}, 99);
        write_file(dir.file("old.RES"), f.formatted());
        const std::string back = form == "KIN-DIRECT-ACCESS" ? " OPEN KIN-DIRECT-ACCESS ' ' ser OLD READ-ONLY\n"
                                                             : " READ " + form + " ' ' ser ALL\n";
        const RunResult r = batch(dir, read_res("FORMATTED", "old") + " CREATE SERIES 1 NEW-FILE " + form +
                                           " ' ' ser TIME-STEPS NODAL-DISPLACEMENT 102 X END END END END\n" + back +
                                           " WRITE KIF-FORMATTED ' ' shown ALL\n");
        ASSERT_EQ(r.exit_code, 0) << form << r.out;
        EXPECT_TRUE(has(r.out, "FOUND     2 TIME-STEPS")) << r.out;
        // A direct-access series file is saved under its superelement's
        // reference, not under 0 (the READ before it keeps its hierarchy
        // there for a while, on purpose).
        EXPECT_FALSE(has(r.out.substr(r.out.find("FOUND     2 TIME-STEPS")), "should not be used")) << form << r.out;
        EXPECT_TRUE(has(r.out, "SERIES CREATED FOR ( X        ) WITH IDENT =")) << r.out;
        const std::string kif = read_file(dir.file("shown.KIF"));
        EXPECT_TRUE(has(kif, kif_line("RVABSCIS", {6, 1, 1, 0}) + "\n" + kif_line("", {0.5, 1.5}))) << kif;
        EXPECT_TRUE(has(kif, kif_line("RVORDINA", {6, 1, 1, 0}) + "\n" +
                                 kif_line("", {static_cast<float>(2 * 0.001 * 2 + 0.0001),
                                               static_cast<float>(1 * 0.001 * 2 + 0.0001)})))
            << kif;
        EXPECT_TRUE(has(kif, kif_line("RDSERIES", {14, 1, 0, 2}) + "\n" + kif_line("", {2, -1, 2, 1}) + "\n" +
                                 kif_line("", {1, 0.5, 1.5, 2}) + "\n" + kif_line("", {1, 1})))
            << kif;
        EXPECT_TRUE(has(kif, kif_line("GNODE", {102, 2, 0, 0}))) << kif;
    }
}

// Over the response frequencies (attribute values 2 pi times the list's):
// case 2 at 0.1 before case 1 at 0.3; node 103, component Z.
TEST(CreateSeries, OverResponseFrequencies) {
    TempDir dir;
    OldFile f;
    hierarchy(f, {{1, {}}});
    head(f, 7, {2, 3, 4, 6, 7, 9, 30});
    f.ints(2, {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    f.ints(3, {101, 102, 103});
    f.ints(4, {11, 12});
    f.ints(6, {15, 1, 2, 15, 2, 3});
    f.reals(7, {0, 0, 0, 0, 1, 0, 0, 2, 0.5, 0});
    f.ints(9, {701, 1, 2});
    std::vector<double> disp = {0, 1, 0, 3, 0, 0, 2, 0, 3, 0, 0, 3, 0, 3, 0, 4, 2, 0.3, 0.1};
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= 3; ++n)
            for (int k = 1; k <= 3; ++k) disp.push_back(100 * c + 10 * n + k);
    f.reals(30, disp);
    head(f, 0, {}, 99);
    write_file(dir.file("old.RES"), f.unformatted());
    const RunResult r = batch(dir, read_res("UNFORMATTED", "old") +
                                       " CREATE SERIES 1 NEW-FILE KIF-FORMATTED ' ' ser RESPONSE-FREQUENCIES"
                                       " NODAL-DISPLACEMENT 103 Z END END END END\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "FOUND     2 RESPONSE-FREQUENCIES")) << r.out;
    const std::string kif = read_file(dir.file("ser.KIF"));
    const float f1 = 0.3f * 6.2831855f, f2 = 0.1f * 6.2831855f;
    EXPECT_TRUE(has(kif, kif_line("RVABSCIS", {6, 1, 1, 0}) + "\n" + kif_line("", {f2, f1}))) << kif;
    EXPECT_TRUE(has(kif, kif_line("RVORDINA", {6, 1, 1, 0}) + "\n" + kif_line("", {233, 133}))) << kif;
    EXPECT_TRUE(has(kif, kif_line("RDSERIES", {14, 1, 0, 2}) + "\n" + kif_line("", {3, -1, 1, 1}) + "\n" +
                             kif_line("", {3, f2, f1, 2})))
        << kif;
}

// Equal time instants keep the order of the internal numbers; an empty
// domain chosen first still uses up abscissa set 1.
TEST(CreateSeries, EqualInstantsKeepTheirOrder) {
    TempDir dir;
    OldFile f;
    hierarchy(f, {{1, {}}});
    superelement(f, 7, 101, 0, {0.5, 0.5});
    head(f, 0, {}, 99);
    write_file(dir.file("old.RES"), f.formatted());
    const RunResult r = batch(dir, read_res("FORMATTED", "old") +
                                       " CREATE SERIES 1 NEW-FILE KIF-FORMATTED ' ' ser LOAD-PARAMETERS TIME-STEPS"
                                       " NODAL-DISPLACEMENT 102 X END END END END\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string kif = read_file(dir.file("ser.KIF"));
    EXPECT_TRUE(has(kif, kif_line("RVABSCIS", {6, 2, 1, 0}) + "\n" + kif_line("", {0.5, 0.5}))) << kif;
    EXPECT_TRUE(has(kif, kif_line("RVORDINA", {6, 1, 1, 0}) + "\n" +
                             kif_line("", {static_cast<float>(1 * 0.001 * 2 + 0.0001),
                                           static_cast<float>(2 * 0.001 * 2 + 0.0001)})))
        << kif;
    EXPECT_TRUE(has(kif, kif_line("", {1, 0.5, 0.5, 2}) + "\n" + kif_line("", {2, 1}))) << kif;
}

// What gives no series is said, and a command that creates none, or is
// broken off, writes no file (one of the name from before stays as it was):
// a point the element does not have (element 11 has 3), a node that is not
// there, a component that is 0.0 in every case, an abort.
TEST(CreateSeries, MissingValuesAndZeroSeriesAreReported) {
    struct Case {
        const char* what;
        const char* dialogue;  // after CREATE SERIES 1 NEW-FILE
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"a point that is not there",
         "KIF-FORMATTED ' ' ser LOAD-PARAMETERS TIME-STEPS ELEMENT-STRESS ELEMENT-FORCE 11 4 NXX END END END END",
         {"NO SUCH RESULTCASE DATA FOUND.", "NO SUCH RESULTS DATA FOUND.",
          "POINT      4 IS NOT IN THE MODEL: ELEMENT       11 HAS      3 RESULT POINT(S)."}},
        {"a node that is not there",
         "KIF-FORMATTED ' ' ser TIME-STEPS NODAL-DISPLACEMENT 999 END END END",
         {"NODE DOES NOT EXIST"}},
        {"a component 0.0 in every case",
         "KIF-FORMATTED ' ' ser TIME-STEPS NODAL-DISPLACEMENT 101 X END END END END",
         {"ALL VALUES FOR ( X        ) ARE = 0.0, NO SERIES CREATED.",
          "NO SERIES CREATED: NO SERIES FILE IS WRITTEN."}},
        {"a formatted file broken off",
         "KIF-FORMATTED ' ' ser TIME-STEPS NODAL-DISPLACEMENT 102 X ..",
         {"THE SERIES COMMAND WAS BROKEN OFF: NO SERIES FILE IS WRITTEN."}},
        {"a direct-access file broken off",
         "KIN-DIRECT-ACCESS ' ' ser TIME-STEPS NODAL-DISPLACEMENT 102 X ..",
         {"THE SERIES COMMAND WAS BROKEN OFF: NO SERIES FILE IS WRITTEN."}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        OldFile f = single();
        // Node 101's X displacement is 0.0 in both cases.
        for (OldGroup& g : f.groups)
            if (g.number == 30) g.words[19] = g.words[37] = 0;
        write_file(dir.file("old.RES"), f.formatted());
        write_file(dir.file("ser.KIF"), "an older series file\n");
        write_file(dir.file("ser.KIN"), "an older series file\n");
        const RunResult r = batch(dir, read_res("FORMATTED", "old") + " CREATE SERIES 1 NEW-FILE " + c.dialogue + "\n");
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        for (const char* line : c.lines) EXPECT_TRUE(has(r.out, line)) << c.what << ": " << line << r.out;
        // Broken off after a series was made: it goes with the file.
        if (!has(c.what, "broken off")) {
            EXPECT_FALSE(has(r.out, "SERIES CREATED FOR")) << c.what << r.out;
        }
        EXPECT_EQ(read_file(dir.file("ser.KIF")), "an older series file\n") << c.what;
        EXPECT_EQ(read_file(dir.file("ser.KIN")), "an older series file\n") << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("ser.KIN.bak"))) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("ser.KIF.bak"))) << c.what;
    }
}

// Superelement reference 0, which READ RES keeps its hierarchy under while
// it saves the superelements, and which SET COPY's verification saves again,
// is no user's choice: neither says that it "should not be used". (WRITE
// KIN-DIRECT-ACCESS of a model without a hierarchy still says so, as README
// tells.)
TEST(OldResults, ReferenceZeroIsNotNotedWhereTheProgramChoseIt) {
    TempDir dir;
    write_file(dir.file("old.RES"), single().formatted());
    const RunResult made = batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' source NEW\n" + read_res("FORMATTED", "old"));
    ASSERT_EQ(made.exit_code, 0) << made.out;
    EXPECT_FALSE(has(made.out, "should not be used")) << made.out;
    const RunResult r = batch(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n" + read_res("FORMATTED", "old") +
                                       " SET COPY SOURCE-FILE ' ' source END\n"
                                       " SET COPY PROTECTION ALL UNPROTECTED END\n"
                                       " SET COPY RESULTCASES ALL 1 END END\n"
                                       " COPY ALL RESULTS\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "COPY of results completed.")) << r.out;
    EXPECT_FALSE(has(r.out, "should not be used")) << r.out;
}

// ---- RUVI and hydrodynamic interfaces -------------------------------------------------

// Two complex dynamic result cases: case 1 (external 601) in direction 45
// degrees, case 2 (external 602) in direction -270 degrees, that is 90.
OldFile dynamic(bool stresses = false) {
    OldFile f;
    hierarchy(f, {{1, {}}});
    std::vector<int> groups = {2, 3, 4, 6, 7, 9, 20, 30};
    if (stresses) groups.push_back(36);
    head(f, 7, groups);
    f.ints(2, {0, stresses ? 1.0 : 0.0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    f.ints(3, {101, 102, 103});
    f.ints(4, {11, 12});
    f.ints(6, {15, 1, 2, 15, 2, 3});
    f.reals(7, {0, 0, 0, 0, 1, 0, 0, 2, 0.5, 0});
    f.ints(9, {601, 2, 1, 602, 2, 1});
    f.reals(20, {2, 6, -270, 4, 2.5, 0, 602, 6, 45, 4, 3, 0, 601});
    std::vector<double> disp = {0, 1, 0, 2, 0, 0, 2, 0, 2, 0, 0, 3, 0, 2, 0};
    disp.insert(disp.end(), {4, 2, 0.25, 0.125});  // frequencies (kind 1 list: x 2 pi)
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= 3; ++n)
            for (int k = 1; k <= 2; ++k) disp.insert(disp.end(), {10.0 * c + n + 0.1 * k, -1.0 * c});
    f.reals(30, disp);
    if (stresses) {
        // Element 2 as a six-node shell (type 26): six points on two layers,
        // old points 1, 3, 5 below and 2, 4, 6 above; SIGXX of old point p
        // in case c is 100 c + 10 p + c i, every other component 0.
        std::vector<double> st = {0, 2, 26, 0, 6};
        for (int p = 1; p <= 6; ++p) st.insert(st.end(), {double(p), 0, 0});
        st.insert(st.end(), {6, 4, 2, 0.25, 0.125});
        for (int c = 1; c <= 2; ++c)
            for (int p = 1; p <= 6; ++p)
                for (int k = 1; k <= 6; ++k) st.insert(st.end(), {k == 1 ? 100.0 * c + 10 * p : 0.0, k == 1 ? c : 0.0});
        f.reals(36, st);
    }
    head(f, 0, {}, 99);
    return f;
}

std::string field(double v) { return numedit::edit_e(v, 16, 8, 1); }

TEST(RuviInterface, LinesInDirectionOrder) {
    TempDir dir;
    write_file(dir.file("old.RES"), dynamic().formatted());
    const RunResult r =
        batch(dir, read_res("FORMATTED", "old") + " CREATE RUVI-INTERFACE ' ' G1 1 NODAL-DISPLACEMENTS 102 Y END\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::vector<std::string> lines = read_lines(dir.file("G1.FEM"));
    ASSERT_EQ(lines.size(), 9u) << read_file(dir.file("G1.FEM"));
    const float d45 = 45.0f * 6.2831855f / 360.0f, d90 = -270.0f * 6.2831855f / 360.0f;
    const float f1 = 0.25f * 6.2831855f, f2 = 0.125f * 6.2831855f;
    // Case 1 (45 degrees) first, then case 2 (-270 = 90 degrees).
    EXPECT_EQ(lines[0], "GRESPON   1.00000000E+00  1.00000000E+00  1.00000000E+00  3.02000000E+02");
    EXPECT_EQ(lines[1], "          1.02000000E+02  1.00000000E+00  3.78100000E+03  0.00000000E+00");
    EXPECT_EQ(lines[2], "        " + field(d45) + field(f1) + field(0) + field(0));
    EXPECT_EQ(lines[3], "        " + field(static_cast<float>(10 + 2 + 0.2)) + field(-1));
    EXPECT_EQ(lines[4].substr(0, 24), "GRESPON   2.00000000E+00");
    EXPECT_EQ(lines[6], "        " + field(d90) + field(f2) + field(0) + field(0));
    EXPECT_EQ(lines[7], "        " + field(static_cast<float>(20 + 2 + 0.2)) + field(-2));
    EXPECT_EQ(lines[8], "IEND      1.00000000E+00");
}

// Directions of 10 and 200 degrees come out in that order: only a direction
// below -180 degrees is brought into the turn above -180, so a usual set of
// 0 to 345 degrees keeps its order.
TEST(RuviInterface, DirectionsAboveHalfATurnKeepTheirOrder) {
    TempDir dir;
    OldFile f = dynamic();
    for (OldGroup& g : f.groups)
        if (g.number == 20) {
            g.words[2] = 200;  // case 2 (external 602)
            g.words[8] = 10;   // case 1 (external 601)
        }
    write_file(dir.file("old.RES"), f.formatted());
    const RunResult r =
        batch(dir, read_res("FORMATTED", "old") + " CREATE RUVI-INTERFACE ' ' G1 1 NODAL-DISPLACEMENTS 102 Y END\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::vector<std::string> lines = read_lines(dir.file("G1.FEM"));
    ASSERT_EQ(lines.size(), 9u) << read_file(dir.file("G1.FEM"));
    const float d10 = 10.0f * 6.2831855f / 360.0f, d200 = 200.0f * 6.2831855f / 360.0f;
    EXPECT_EQ(lines[2].substr(0, 24), "        " + field(d10)) << read_file(dir.file("G1.FEM"));
    EXPECT_EQ(lines[6].substr(0, 24), "        " + field(d200)) << read_file(dir.file("G1.FEM"));
}

TEST(HydrodynamicInterface, RecordsOfACompleteFile) {
    TempDir dir;
    write_file(dir.file("old.RES"), dynamic().formatted());
    RunResult r = batch(
        dir, read_res("FORMATTED", "old") + " CREATE HYDRODYNAMIC-INTERFACE ' ' H1 1 NODAL-DISPLACEMENTS 101 X END\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string kif = read_file(dir.file("H1.KIF"));
    EXPECT_TRUE(has(kif, kif_line("WDRESREF", {10, 1, 1, 2}))) << kif;
    EXPECT_TRUE(has(kif, kif_line("WGRESPON", {11, 1, 1, 1}) + "\n" + kif_line("", {1, 101, 1, 1}) + "\n" +
                             kif_line("", {0, static_cast<float>(10 + 1 + 0.1), -1})))
        << kif;
    EXPECT_TRUE(has(kif, "IEND")) << kif;
}

// FILE's text without the record NAME whose words 2 and 3 are W2 and W3
// (its head line and its continuation lines).
std::string without_record(const std::string& file, std::string_view name, int w2, int w3) {
    std::string out;
    bool dropping = false;
    for (const std::string& line : read_lines(file)) {
        if (!line.empty() && line[0] != ' ') {
            std::istringstream in(line.substr(std::min<std::size_t>(8, line.size())));
            double n1 = 0, n2 = 0, n3 = 0;
            in >> n1 >> n2 >> n3;
            dropping = line.rfind(name, 0) == 0 && n1 > 0 && n2 == w2 && n3 == w3;  // not its table's definition
        }
        if (!dropping) out += line + "\n";
    }
    return out;
}

// A command that fails after it wrote responses (the second case lacks the
// displacements of the node asked for), or that is broken off after one,
// writes no file: the older file of the name stays as it was, and no part of
// the new one is left.
TEST(HydrodynamicInterface, FailedOrBrokenOffWritesNoFile) {
    struct Case {
        const char* what;
        const char* command;
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"RUVI, a case without the node", " CREATE RUVI-INTERFACE ' ' G1 1 NODAL-DISPLACEMENTS 102 Y END\n", "G1.FEM",
         "ERROR: RESULTCASE       2 HAS NO RESULTS FOR THIS CHOICE; COMMAND TERMINATED."},
        {"hydrodynamic, a case without the node",
         " CREATE HYDRODYNAMIC-INTERFACE ' ' H1 1 NODAL-DISPLACEMENTS 102 Y END\n", "H1.KIF",
         "ERROR: RESULTCASE       2 HAS NO RESULTS FOR THIS CHOICE; COMMAND TERMINATED."},
        {"RUVI, broken off after a response", " CREATE RUVI-INTERFACE ' ' G1 1 NODAL-DISPLACEMENTS 101 X ..\n",
         "G1.FEM", "THE COMMAND WAS BROKEN OFF: NO RESPONSE FILE IS WRITTEN."},
        {"hydrodynamic, broken off after a response",
         " CREATE HYDRODYNAMIC-INTERFACE ' ' H1 1 NODAL-DISPLACEMENTS 101 X ..\n", "H1.KIF",
         "THE COMMAND WAS BROKEN OFF: NO RESPONSE FILE IS WRITTEN."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("old.RES"), dynamic().formatted());
        const RunResult made = batch(dir, read_res("FORMATTED", "old") + " WRITE KIF-FORMATTED ' ' whole ALL\n");
        ASSERT_EQ(made.exit_code, 0) << made.out;
        // Case 2 without node 102 (internal 2).
        write_file(dir.file("dyn.KIF"), without_record(dir.file("whole.KIF"), "RVNODDIS", 2, 2));
        ASSERT_NE(read_file(dir.file("dyn.KIF")), read_file(dir.file("whole.KIF")));
        write_file(dir.file(c.file), "an older response file\n");
        const RunResult r = batch(dir, std::string(" READ KIF-FORMATTED ' ' dyn ALL\n") + c.command);
        EXPECT_EQ(r.exit_code, 1) << c.what << r.out;
        EXPECT_TRUE(has(r.out, c.says)) << c.what << r.out;
        EXPECT_TRUE(has(r.out, "NO RESPONSE FILE IS WRITTEN.")) << c.what << r.out;
        EXPECT_EQ(read_file(dir.file(c.file)), "an older response file\n") << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(c.file) + ".bak"))) << c.what;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().filename().string().find(".brx-"), std::string::npos) << c.what << e.path();
    }
}

// A command that chose no response writes no file, says so, and leaves an
// older file of the name as it was; END without a response fails the run.
TEST(HydrodynamicInterface, NoResponseChosenWritesNoFile) {
    struct Case {
        const char* command;
        const char* file;
        int exit_code;
        const char* says;
    };
    const Case cases[] = {
        {" CREATE RUVI-INTERFACE ' ' G1 1 END\n", "G1.FEM", 1, "NO RESPONSE CHOSEN: NO RESPONSE FILE IS WRITTEN."},
        {" CREATE HYDRODYNAMIC-INTERFACE ' ' H1 1 END\n", "H1.KIF", 1,
         "NO RESPONSE CHOSEN: NO RESPONSE FILE IS WRITTEN."},
        {" CREATE HYDRODYNAMIC-INTERFACE ' ' H1 1 ..\n", "H1.KIF", 1,
         "THE COMMAND WAS BROKEN OFF: NO RESPONSE FILE IS WRITTEN."},
        {" CREATE RUVI-INTERFACE ' ' G1 ..\n", "G1.FEM", 1, "THE COMMAND WAS BROKEN OFF: NO RESPONSE FILE IS WRITTEN."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("old.RES"), dynamic().formatted());
        write_file(dir.file(c.file), "an older response file\n");
        const RunResult r = batch(dir, read_res("FORMATTED", "old") + c.command);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.command << r.out;
        EXPECT_TRUE(has(r.out, c.says)) << c.command << r.out;
        EXPECT_EQ(read_file(dir.file(c.file)), "an older response file\n") << c.command;
        EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(c.file) + ".bak"))) << c.command;
    }
}

// Stresses over the thickness: the midplane of grid point 1 (old point 1)
// and its partner three points on (old point 2); von Mises of a tensor of
// SIGXX alone is its size.
TEST(HydrodynamicInterface, MidplaneAndVonMisesOfShellStresses) {
    TempDir dir;
    write_file(dir.file("old.RES"), dynamic(true).formatted());
    const RunResult r = batch(dir, read_res("FORMATTED", "old") +
                                       " CREATE HYDRODYNAMIC-INTERFACE ' ' H1 1 ELEMENT-STRESSES 12 Midplane 1 SIGXX"
                                       " ELEMENT-STRESSES 12 1 VON-MISES END\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string kif = read_file(dir.file("H1.KIF"));
    // Case 1 (45 degrees) first: (110 + 120) / 2 and (1 + 1) / 2.
    EXPECT_TRUE(has(kif, kif_line("WGRESPON", {11, 1, 1, 1}) + "\n" + kif_line("", {1, 12, 4, 1}) + "\n" +
                             kif_line("", {1, 115, 1})))
        << kif;
    EXPECT_TRUE(has(kif, kif_line("WGRESPON", {11, 1, 1, 2}) + "\n" + kif_line("", {1, 12, 4, 1}) + "\n" +
                             kif_line("", {1, 215, 2})))
        << kif;
    // Von Mises of (110, 1): largest at -1 degree on the search's grid,
    // v = 110 cos 1 + sin 1 = 110.0007, written as v cos t and -v sin t.
    EXPECT_TRUE(has(kif, kif_line("WGRESPON", {11, 1, 2, 1}) + "\n" + kif_line("", {1, 12, 4, 30}) + "\n" +
                             kif_line("", {1, 109.983948, 1.91977704})))
        << kif;
}

}  // namespace
}  // namespace brx::test
