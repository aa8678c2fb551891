// READ ANSYS with the node and element records made a batch ahead on a
// helper thread, against the road that makes every record on the program's
// thread (BRENDAX_RECORDS_AHEAD=1 and =0): the same working file byte for
// byte (the time of day of its head aside), the same messages and exit
// code, over models that cross several batches with every element kind
// the converter translates, elements it leaves out, missing properties,
// beams, sets and loads. A write of the working file that fails part way
// on the helper's road still fails the READ and leaves the file as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

const std::string kOpenNew = " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n";
const std::string kOpenOld = " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n";

RunResult batch(const TempDir& dir, const std::string& commands, const std::string& road, RunOptions options = {}) {
    write_file(dir.file("cmds.JNL"), commands);
    options.env.push_back("BRENDAX_RECORDS_AHEAD=" + road);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir.path(), {}, options);
}

// The bytes of a working file with the date and time of day of its head
// ("16-DEC-2026 09:42:51") made the same in every run.
std::string without_time(std::string bytes) {
    static constexpr std::string_view kForm = "dd-AAA-dddd dd:dd:dd";
    const auto fits = [&](std::size_t at) {
        for (std::size_t k = 0; k < kForm.size(); ++k) {
            const unsigned char c = static_cast<unsigned char>(bytes[at + k]);
            const bool ok = kForm[k] == 'd'   ? std::isdigit(c) != 0
                            : kForm[k] == 'A' ? std::isupper(c) != 0
                                              : c == static_cast<unsigned char>(kForm[k]);
            if (!ok) return false;
        }
        return true;
    };
    for (std::size_t at = 0; at + kForm.size() <= bytes.size(); ++at)
        if (bytes[at + 2] == '-' && fits(at)) bytes.replace(at, kForm.size(), "01-JAN-2000 00:00:00");
    return bytes;
}

// The lines of a run's output that do not change from run to run (the
// access time and the scratch files' names, which hold the process id, do).
std::string steady_lines(const std::string& out) {
    std::istringstream in(out);
    std::string l, kept;
    while (std::getline(in, l))
        if (!has(l, "Access time") && !has(l, "Direct file opened")) kept += l + "\n";
    return kept;
}

std::string row(std::initializer_list<long> fields) {
    std::string s;
    char f[16];
    for (long v : fields) {
        std::snprintf(f, sizeof f, "%8ld", v);
        s += f;
    }
    return s + "\n";
}

// A model of N element places on a strip of nodes, the places taking turns
// through every element kind the converter translates (BEAM188 with an
// orientation node and an I section, BEAM4 of real constants, BEAM189 of
// three nodes, SHELL63 quadrilaterals and triangles, SHELL93, masses,
// trusses), a SOLID185 it does not translate, a shell whose real constant
// set is not defined and an element on a node that is not. Every 13th node
// is on no element, and the nodes are numbered 2 i + 1 (the look-ups go
// through the store's index); constraints, forces, pressures, beam loads,
// gravity and a node and an element set.
std::string mixed_model(int n) {
    std::string t =
        "/PREP7\nET,1,188\nET,2,4\nET,3,63\nET,4,93\nET,5,21\nET,6,189\nET,7,8\nET,9,185\n"
        "R,2,0.01,1.0E-4,2.0E-4,0.1,0.2,3.0E-4\nR,3,0.02\nR,5,100,100,100\nR,7,0.005\n"
        "SECTYPE,1,BEAM,I,girder\nSECDATA,0.2,0.2,0.3,0.01,0.01,0.02\n"
        "MP,EX,1,2.1E11\nMP,PRXY,1,0.3\nMP,DENS,1,7850\n";
    const int nodes = 4 * n + 16;
    t += "NBLOCK,6,SOLID\n(3i8,6e16.9)\n";
    char line[160];
    for (int i = 1; i <= nodes; ++i) {
        std::snprintf(line, sizeof line, "%8d%8d%8d%16.9E%16.9E%16.9E\n", 2 * i + 1, 0, 0, 0.5 * i, 0.3 * (i % 7),
                      0.2 * (i % 3));
        t += line;
    }
    t += "N,R5.3,LOC,-1\nEBLOCK,19,SOLID\n(19i8)\n";
    // The I-th node that is on elements (every 13th is passed over).
    const auto nd = [](int i) {
        const int k = i + i / 12 + 1;
        return 2 * k + 1;
    };
    int at = 0;
    for (int e = 1; e <= n; ++e) {
        const int a = nd(at), b = nd(at + 1), c = nd(at + 2), d = nd(at + 3);
        switch (e % 11) {
        case 0: t += row({1, 1, 0, 1, 0, 0, 0, 0, 3, 0, e, a, b, c}); break;
        case 1: t += row({1, 2, 2, 0, 0, 0, 0, 0, 2, 0, e, a, b}); break;
        case 2: t += row({1, 3, 3, 0, 0, 0, 0, 0, 4, 0, e, a, b, c, d}); break;
        case 3: t += row({1, 3, 3, 0, 0, 0, 0, 0, 4, 0, e, a, b, c, c}); break;
        case 4: t += row({0, 5, 5, 0, 0, 0, 0, 0, 1, 0, e, a}); break;
        case 5: t += row({1, 7, 7, 0, 0, 0, 0, 0, 2, 0, e, a, b}); break;
        case 6: t += row({1, 6, 0, 1, 0, 0, 0, 0, 3, 0, e, a, c, b}); break;
        case 7: t += row({1, 4, 3, 0, 0, 0, 0, 0, 8, 0, e, a, b, c, d, nd(at + 4), nd(at + 5), nd(at + 6), nd(at + 7)}); break;
        case 8: t += row({1, 9, 0, 0, 0, 0, 0, 0, 8, 0, e, a, b, c, d, a, b, c, d}); break;
        case 9: t += row({1, 3, 42, 0, 0, 0, 0, 0, 4, 0, e, a, b, c, d}); break;
        default: t += row({1, 3, 3, 0, 0, 0, 0, 0, 4, 0, e, a, b, c, 2 * nodes + 101});
        }
        at += 2;
        if (at + 8 > nodes - nodes / 13) at = 0;
    }
    t += "      -1\n";
    for (int e = 2; e <= n; e += 97) {
        t += "D," + std::to_string(nd(e)) + ",UX,0\nD," + std::to_string(nd(e)) + ",UZ,0.01\n";
        t += "F," + std::to_string(nd(e + 1)) + ",FZ,-1000\n";
    }
    for (int e = 1; e <= n; e += 11 * 7) t += "SFBEAM," + std::to_string(e) + ",1,PRES,10,20\n";
    for (int e = 2; e <= n; e += 11 * 5) t += "SFE," + std::to_string(e) + ",1,PRES,0,5\n";
    t += "ACEL,0,0,9.81\nCMBLOCK,ENDS,NODE,3\n(8i10)\n         3         9       -41\n";
    t += "CMBLOCK,PLATES,ELEM,2\n(8i10)\n         2       -90\n";
    return t + "FINISH\n";
}

// A grid of SIDE x SIDE nodes and its SHELL181 quadrilaterals (every node
// on an element, numbered 1, 2, 3 ...): no beam, so the node coordinates
// are given back as their records are made.
std::string shell_grid(int side) {
    std::string t = "/PREP7\nET,1,181\nR,1,0.01\nMP,EX,1,2.1E11\nMP,PRXY,1,0.3\n";
    t += "NBLOCK,6,SOLID\n(3i9,6e21.13e3)\n";
    char line[200];
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            std::snprintf(line, sizeof line, "%9d%9d%9d%21.13E%21.13E%21.13E\n", j * side + i + 1, 0, 0, i * 0.1,
                          j * 0.1, 0.001 * ((i * j) % 17));
            t += line;
        }
    t += "N,R5.3,LOC,-1\nEBLOCK,19,SOLID\n(19i10)\n";
    for (int j = 0, e = 0; j < side - 1; ++j)
        for (int i = 0; i < side - 1; ++i) {
            const int a = j * side + i + 1;
            std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d\n", 1, 1,
                          1, 1, 0, 0, 0, 0, 4, 0, ++e, a, a + 1, a + 1 + side, a + side);
            t += line;
        }
    return t + "        -1\nFINISH\n";
}

struct Outcome {
    int exit_code = -1;
    std::string work;  // the working file, time of day made steady
    std::string out;   // the steady lines of the run's output
};

Outcome read_into_new(const std::string& cdb, const std::string& road) {
    TempDir dir;
    write_file(dir.file("model.cdb"), cdb);
    const RunResult r = batch(dir, kOpenNew + " READ ANSYS ' ' model 0 1\n", road);
    Outcome o;
    o.exit_code = r.timed_out ? -2 : r.exit_code;
    if (fs::exists(dir.file("work.KIN"))) o.work = without_time(read_file(dir.file("work.KIN")));
    o.out = steady_lines(r.out);
    return o;
}

// Both roads over a table of models: the first crosses three batches of
// each pass with records of every length the element kinds give, and
// speaks (elements left out, missing properties, loads that cannot be
// placed); the grid crosses the point where node coordinates are given
// back; the small ones hold fewer records than a run or a batch.
TEST(RecordsRoad, TheHelperRoadWritesTheSameWorkingFileAsTheOneThreadRoad) {
    struct Case {
        const char* what;
        std::string cdb;
        std::vector<const char*> says;  // lines the READ must give on both roads
    };
    const Case cases[] = {
        {"a mixed model of 9,500 element places", mixed_model(9500),
         {"Real constant record", "is not translated", "refers to a node that is not defined"}},
        {"a shell grid of 260 x 260 nodes", shell_grid(260), {"conversion successfully completed"}},
        {"a mixed model of 40 element places", mixed_model(40), {"Real constant record"}},
        {"a shell grid of 3 x 3 nodes", shell_grid(3), {"conversion successfully completed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome one = read_into_new(c.cdb, "0");
        const Outcome ahead = read_into_new(c.cdb, "1");
        ASSERT_EQ(one.exit_code, 0) << one.out;
        EXPECT_EQ(ahead.exit_code, 0) << ahead.out;
        for (const char* s : c.says) EXPECT_TRUE(has(one.out, s)) << s << "\n" << one.out;
        ASSERT_GT(one.work.size(), 0u);
        EXPECT_TRUE(one.work == ahead.work) << "the working files differ";
        EXPECT_EQ(one.out, ahead.out);
    }
}

// A READ on the helper's road whose writes of the working file fail (no
// space) at the first write of the READ or half way: the run fails, ends
// (the helper thread joined, no hang) and leaves the working file as it
// was before the command.
TEST(RecordsRoad, AFailingWriteOnTheHelperRoadLeavesTheWorkingFile) {
    if (strace_binary().empty()) GTEST_SKIP() << "strace is missing or may not trace here: no write can be made to fail";
    TempDir src;
    ASSERT_EQ(batch(src, kOpenNew, "1").exit_code, 0);
    const std::string before = read_file(src.file("work.KIN"));
    write_file(src.file("model.cdb"), mixed_model(9500));
    const std::string read = kOpenOld + " READ ANSYS ' ' model 0 1\n";
    // The writes of the working file by the OPEN alone and by the OPEN and
    // the READ.
    const auto writes = [&](const std::string& job) {
        TempDir dir;
        write_file(dir.file("work.KIN"), before);
        write_file(dir.file("model.cdb"), mixed_model(9500));
        const std::string work = (fs::canonical(dir.path()) / "work.KIN").string();
        const std::string log = dir.file("trace.txt");
        const RunResult r =
            batch(dir, job, "1", traced({"-f", "-qq", "-o", log, "-P", work, "-P", "work.KIN", "-e", "trace=pwrite64"}));
        EXPECT_EQ(r.exit_code, 0) << r.out;
        std::istringstream in(read_file(log));
        int n = 0;
        for (std::string l; std::getline(in, l);)
            if (has(l, "pwrite64(")) ++n;
        return n;
    };
    const int opening = writes(kOpenOld);
    const int all = writes(read);
    ASSERT_GT(all, opening + 4);
    for (const int n : {opening + 1, (opening + all) / 2}) {
        SCOPED_TRACE("failing write " + std::to_string(n) + " of " + std::to_string(all));
        TempDir dir;
        write_file(dir.file("work.KIN"), before);
        write_file(dir.file("model.cdb"), mixed_model(9500));
        const std::string work = (fs::canonical(dir.path()) / "work.KIN").string();
        const RunResult r = batch(dir, read, "1",
                                  traced({"-f", "-qq", "-o", "/dev/null", "-P", work, "-P", "work.KIN", "-e",
                                          "trace=pwrite64", "-e", "inject=pwrite64:error=ENOSPC:when=" + std::to_string(n)}));
        ASSERT_FALSE(r.timed_out);
        const std::string log = read_file(dir.file("BRENDAX.MLG"));
        EXPECT_EQ(r.exit_code, 1) << log;
        EXPECT_TRUE(has(log, "THE WORKING FILE IS LEFT AS IT WAS BEFORE THE COMMAND: work.KIN")) << log;
        EXPECT_TRUE(read_file(dir.file("work.KIN")) == before);
        EXPECT_FALSE(fs::exists(dir.file(".work.KIN.brx-undo")));
    }
}

}  // namespace
}  // namespace brx::test
