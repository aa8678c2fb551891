// WRITE ANSYS through the program binary in batch: the figures it prints
// are those of its census; what a beam's real constants cannot hold is
// counted; a stop (Ctrl-C) before its files are put in place writes none,
// one after finds it done; a WRITE says every file of its set it replaces,
// and a loadcase file of loads replaced by one without distinctly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"
#include "tests/support/x_session.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

std::string frame() { return read_file((data_dir().parent_path().parent_path() / "examples" / "frame.cdb").string()); }

// The frame with TEXT before its FINISH.
std::string frame_with(const std::string& text) {
    std::string m = frame();
    m.insert(m.find("FINISH"), text);
    return m;
}

// The summary line of packet CODE (noun NOUN) with the figure N.
std::string packet(int code, std::string noun, long long n) {
    char l[120];
    noun.resize(20, ' ');
    std::snprintf(l, sizeof l, "Packet %3d : number of %s written %8lld", code, noun.c_str(), n);
    return l;
}

// The summary's figures are those of the census, in the units of the
// account: a line of the load files each (node forces, displacements), as
// the account counts them. Before, forces and displacements were counted
// by node beside an account that counted lines.
TEST(WriteAnsysSummary, FiguresAreTheCensus) {
    TempDir dir;
    write_file(dir.file("model.cdb"), frame_with("F,2,FY,500\n"));
    const RunResult r = batch_run(dir, " READ ANSYS ' ' model 0 1\n WRITE ANSYS ' ' back 1 1\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    for (const std::string& line :
         {packet(4, "real constants", 1), packet(3, "materials", 1), packet(1, "nodes", 7), packet(2, "elements", 3),
          packet(15, "point masses", 0), packet(7, "node forces", 3), packet(8, "node displacements", 12),
          packet(13, "components", 0), packet(18, "loadcases", 1)})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "Translation to ANSYS      completed")) << r.out;
    // The nodes of the model and an orientation node for each beam.
    EXPECT_TRUE(has(r.out, "nodes, orientation nodes made for beams          -         3         0")) << r.out;
    const std::string inp = read_file(dir.file("back.inp"));
    EXPECT_EQ(times_in(inp, "\nf,"), 3u) << inp;
    EXPECT_EQ(times_in(inp, "\nd,"), 12u) << inp;
}

// Release 5.4 writes a beam's section as the real constants of BEAM44,
// which hold no torsional section modulus (nor product of inertia, nor
// static moments): counted as left out, and the run fails; whole files
// are "completed", with what was left out named. Before, the value was
// lost without a word and the run ended with 0.
TEST(WriteAnsysRealConstants, ValuesNoRealConstantHoldsAreCounted) {
    TempDir dir;
    write_file(dir.file("model.cdb"), frame());
    const std::string release2 = " WRITE ANSYS ' ' back 1 0 2 1 1 ' ' 0 0\n";
    const RunResult r = batch_run(dir, " READ ANSYS ' ' model 0 1\n" + release2);
    EXPECT_NE(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "beam properties (GBEAMG) as real constants")) << r.out;
    EXPECT_TRUE(has(r.out, "torsional section modulus")) << r.out;
    EXPECT_TRUE(has(r.out, "Translation to ANSYS      completed")) << r.out;
    EXPECT_TRUE(has(r.out, "with items left out: its account below lists them.")) << r.out;
    EXPECT_FALSE(has(r.out, "is not completed")) << r.out;
    // The current release writes the section: nothing is left out.
    const RunResult s = batch_run(dir, " READ ANSYS ' ' model 0 1\n WRITE ANSYS ' ' now 1 1\n");
    EXPECT_EQ(s.exit_code, 0) << s.out;
    EXPECT_FALSE(has(s.out, "beam properties (GBEAMG) as real constants")) << s.out;
}

// The older release writes the element types its elements name: a truss
// is a LINK8 of type 8, which it defines (it has no BEAM188, type 7).
// Before, its ET lines stopped at type 6 and the trusses named a type no
// line gave: READ ANSYS of the file left them out.
TEST(WriteAnsysRealConstants, TrussesOfTheOlderReleaseHaveTheirType) {
    TempDir dir;
    write_file(
        dir.file("model.cdb"),
        "/PREP7\nET,1,8\nR,1,0.005\nMP,EX,1,2.1E11\nN,1,0,0,0\nN,2,1,0,0\nN,3,2,0,0\n"
        "EBLOCK,19,SOLID\n(19i8)\n"
        "       1       1       1       0       0       0       0       0       2       0       1       1       2\n"
        "       1       1       1       0       0       0       0       0       2       0       2       2       3\n"
        "      -1\nD,1,ALL,0\nF,3,FX,100\nFINISH\n");
    const RunResult w = batch_run(dir, " READ ANSYS ' ' model 0 1\n WRITE ANSYS ' ' back 1 0 2 1 1 ' ' 0 0\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    const std::string main = read_file(dir.file("back.cdb"));
    EXPECT_TRUE(has(main, "\net,  8,   8\n")) << main;
    EXPECT_FALSE(has(main, "\net,  7,")) << main;
    // The model and its loads, read back from the two files together.
    write_file(dir.file("both.cdb"), "/INPUT,back,cdb\n/INPUT,back,inp\n");
    const RunResult r = batch_run(dir, " READ ANSYS ' ' both.cdb 0 1\n WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(records_named(read_kif(dir.file("out.KIF")), "GELMNT1").size(), 2u);
}

// A rerun of READ ANSYS of the .cdb and WRITE ANSYS of it: every file of
// the set the WRITE replaces is said (the .inp too), a loadcase file of
// loads replaced by one without is said distinctly, and so is a .bak of
// loads that goes. Before, only the .cdb was said and the loads went in
// silence.
TEST(WriteAnsysSets, EveryFileReplacedIsSaid) {
    TempDir dir;
    write_file(dir.file("model.cdb"), frame());
    const RunResult first = batch_run(dir, " READ ANSYS ' ' model 0 1\n WRITE ANSYS ' ' frame 1 1\n");
    ASSERT_EQ(first.exit_code, 0) << first.out;
    EXPECT_FALSE(has(first.out, "WARNING: REPLACING")) << first.out;
    const std::string loads = read_file(dir.file("frame.inp"));
    // The model with its loads reads back from the two files together.
    write_file(dir.file("both.cdb"), "/INPUT,frame,cdb\n/INPUT,frame,inp\n");
    const RunResult both = batch_run(dir, " READ ANSYS ' ' both.cdb 0 1\n WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(both.exit_code, 0) << both.out;
    const auto recs = read_kif(dir.file("out.KIF"));
    EXPECT_EQ(records_named(recs, "BNLOAD").size(), 2u);
    EXPECT_EQ(records_named(recs, "BNBCD").size(), 2u);
    // The rerun reads its own output: the READ says the loads beside the
    // .cdb are not read, and the WRITE that replaces the loadcase file of
    // loads by one of none lists that loss. Before, both ended with 0 and a
    // third run lost the last copy of the loads.
    const std::string rerun = " READ ANSYS ' ' frame.cdb 0 1\n WRITE ANSYS ' ' frame 1 1\n";
    const RunResult second = batch_run(dir, rerun);
    ASSERT_EQ(second.exit_code, 3) << second.out;
    EXPECT_TRUE(has(second.out, "WARNING: frame.inp BESIDE frame.cdb HOLDS 14 LOAD LINES, WHICH ARE NOT"))
        << second.out;
    EXPECT_TRUE(has(second.out, "/INPUT,frame,cdb AND\n     /INPUT,frame,inp.")) << second.out;
    EXPECT_TRUE(has(second.out,
                    "       loads, load lines of the loadcase file beside the main file\n"
                    "                                                       14         0        14\n"
                    "           14 left out: not read: frame.inp beside the main file holds them (a"))
        << second.out;
    EXPECT_TRUE(has(second.out,
                    "       loads, load lines of the loadcase file before this WRITE\n"
                    "                                                        -         0        14\n"
                    "           14 left out: the loadcase file replaced held them, the files written"))
        << second.out;
    EXPECT_TRUE(has(second.out, "WARNING: REPLACING frame.cdb, READ IN THIS SESSION (KEPT AS .bak)")) << second.out;
    EXPECT_TRUE(has(second.out, "WARNING: REPLACING frame.inp (KEPT AS .bak)")) << second.out;
    EXPECT_TRUE(has(second.out, "WARNING: frame.inp HELD       14 LOAD LINES; THE ONE WRITTEN HOLDS NONE"))
        << second.out;
    EXPECT_TRUE(has(second.out, "A READ ANSYS OF THE .cdb ALONE READS NO LOADS")) << second.out;
    EXPECT_EQ(read_file(dir.file("frame.inp.bak")), loads);
    const RunResult third = batch_run(dir, rerun);
    ASSERT_EQ(third.exit_code, 3) << third.out;
    EXPECT_TRUE(has(third.out, "14 left out: the .bak of the loadcase file held them and is replaced")) << third.out;
    EXPECT_TRUE(has(third.out, "WARNING: frame.inp.bak HELD       14 LOAD LINES: IT IS REPLACED BY")) << third.out;
    EXPECT_FALSE(has(third.out, "THE ONE WRITTEN HOLDS NONE")) << third.out;
}

// ---- Ctrl-C ------------------------------------------------------------------------

// strace is there and may trace a child here (a container may forbid it).
bool strace_usable() {
    static const bool ok = [] {
        TempDir d;
        Child c({"strace", "-f", "-qq", "-o", "/dev/null", "true"}, d.path(), "", d.file("probe.out"));
        const std::optional<int> code = c.wait_for(30s, 20ms);
        return code.has_value() && *code == 0;
    }();
    return ok;
}

struct Ran {
    bool ended = false;
    int code = -1;
    std::string out;
};

// The program on the command file job.JNL in DIR, its output in DIR/job.out,
// through strace with the words SPEC (the file job.out named by -P).
Ran traced_job(const TempDir& dir, const std::string& commands, std::vector<std::string> spec) {
    write_file(dir.file("job.JNL"), commands);
    const std::string out = dir.file("job.out");
    std::vector<std::string> args = {"strace", "-f", "-qq", "-P", fs::weakly_canonical(out).string()};
    args.insert(args.end(), spec.begin(), spec.end());
    const char* asan = std::getenv("ASAN_OPTIONS");  // no leak check under a tracer
    args.insert(
        args.end(),
        {"env", std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "detect_leaks=0",
         (bin_dir() / "app" / "brendax").string(), "/NAME=session", "/FORCED-EXIT", "/COMMAND=job"});
    Child child(std::move(args), dir.path(), "", out);
    const std::optional<int> code = child.wait_for(child_time_limit(), 20ms);
    child.kill();
    Ran r;
    r.ended = code.has_value();
    r.code = code.value_or(-1);
    r.out = read_file(out);
    return r;
}

// A Ctrl-C while WRITE ANSYS translates (it comes with the message that
// the translation started): the files keep what they held, none is kept
// as .bak, and the run says the command was stopped. One that comes after
// the files were put in place (with the message that the translation is
// completed): the WRITE is done, and the run says so and ends with 4, not
// 130. Before, the files were put in place in both cases and the run said
// that what the command wrote was put back as it was.
TEST(WriteAnsysStop, BeforeItsFilesStandNothingIsWrittenAfterItIsDone) {
    if (!strace_usable()) GTEST_SKIP() << "strace is missing or may not trace here: no Ctrl-C can be placed";
    const std::string job = " READ ANSYS ' ' model 0 1\n WRITE ANSYS ' ' back 1 1\n";
    struct Case {
        const char* what;
        const char* message;  // the Ctrl-C comes as it is written
        bool written;         // the new files stand
    };
    const Case cases[] = {
        {"while it translates", "Translation to ANSYS      started", false},
        {"after its files stand", "Translation to ANSYS      completed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The files before: of the frame without its loads.
        std::string bare = frame();
        bare.erase(bare.find("D,1,UX,0"), bare.find("FINISH") - bare.find("D,1,UX,0"));
        write_file(dir.file("model.cdb"), bare);
        ASSERT_EQ(batch_run(dir, job).exit_code, 0);
        const std::string main = read_file(dir.file("back.cdb")), inp = read_file(dir.file("back.inp"));
        write_file(dir.file("model.cdb"), frame());
        // The write of the message, counted among the writes of the output.
        const std::string trace = dir.file("writes.txt");
        const Ran counted = traced_job(dir, job, {"-o", trace, "-s", "200", "-e", "trace=write"});
        ASSERT_TRUE(counted.ended && counted.code == 0) << counted.out;
        int n = 0, at = 0;
        for (const std::string& l : read_lines(trace)) {
            n += has(l, "write(") ? 1 : 0;
            if (at == 0 && has(l, c.message)) at = n;
        }
        ASSERT_GT(at, 0) << read_file(trace);
        // Back to the files before, then the run with the Ctrl-C.
        write_file(dir.file("back.cdb"), main);
        write_file(dir.file("back.inp"), inp);
        fs::remove(dir.file("back.cdb.bak"));
        fs::remove(dir.file("back.inp.bak"));
        const Ran r = traced_job(
            dir, job,
            {"-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:signal=SIGINT:when=" + std::to_string(at)});
        ASSERT_TRUE(r.ended) << r.out;
        // The exit code tells a script which: 4 the command is done, 130
        // it was stopped.
        EXPECT_EQ(r.code, c.written ? 4 : 130) << r.out;
        if (c.written) {
            EXPECT_TRUE(has(r.out, "CONTROL-C CAME AS THE COMMAND WAS PUT ON THE DISK: IT IS DONE.")) << r.out;
            EXPECT_FALSE(has(r.out, "THE COMMAND WAS STOPPED")) << r.out;
            EXPECT_FALSE(has(r.out, "PUT BACK")) << r.out;
            EXPECT_TRUE(has(read_file(dir.file("back.inp")), "\nf,")) << "the loads were not written";
            EXPECT_EQ(read_file(dir.file("back.inp.bak")), inp);
        } else {
            EXPECT_TRUE(has(r.out, "WRITE ANSYS stopped before its files were put in place")) << r.out;
            EXPECT_TRUE(has(r.out, "THE COMMAND WAS STOPPED;")) << r.out;
            EXPECT_EQ(read_file(dir.file("back.cdb")), main);
            EXPECT_EQ(read_file(dir.file("back.inp")), inp);
            EXPECT_FALSE(fs::exists(dir.file("back.cdb.bak")));
            EXPECT_FALSE(fs::exists(dir.file("back.inp.bak")));
        }
    }
}

}  // namespace
}  // namespace brx::test
