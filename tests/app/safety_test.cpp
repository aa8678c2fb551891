// What a script that runs the program can rely on: the exit code tells
// whether the job was done, an output is replaced only by a complete file,
// bad bytes and crafted counts in an input are refused with a message that
// names them, and the message that ends a run says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

#include "platform/recio.h"
#include "resultdata/toolkit.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

struct Rec {
    std::string name;
    std::vector<float> v;
};

// A small model of three nodes and one beam.
std::vector<Rec> small_model(int nodes = 3) {
    std::vector<Rec> m = {{"IDENT", {1, 1, 0, 0}}};
    for (int n = 1; n <= nodes; ++n) m.push_back({"GNODE", {static_cast<float>(n), static_cast<float>(n), 6, 0}});
    for (int n = 1; n <= nodes; ++n) {
        const float x = static_cast<float>(n);
        m.push_back({"GCOORD", {x, 0.5f * x, 0.25f * x, 0}});
    }
    m.push_back({"GELMNT1", {1, 1, 15, 0, 1, 2, 0, 0}});
    return m;
}

void write_kif(const std::string& path, const std::vector<Rec>& recs) {
    ASSERT_EQ(recio::open(60, {.file = path, .status = recio::OpenStatus::Replace}), 0);
    int nrec = 0, iostat = 0;
    for (const Rec& r : recs) {
        PUTIFR(60, 1, r.name, r.v, static_cast<int>(r.v.size()), {}, nrec, iostat);
        ASSERT_EQ(iostat, 0) << r.name;
    }
    ASSERT_EQ(recio::close(60), 0);
    const std::string zeros = "            0.00            0.00            0.00\n";
    write_file(path, read_file(path) + "IEND                1.00" + zeros + "IEND                2.00" + zeros);
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// The last non-blank line of the run's standard output.
std::string last_line(const std::string& out) {
    std::string last;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        if (line.find_first_not_of(' ') != std::string::npos) last = line;
        start = end + 1;
    }
    return last;
}

enum class How { ForcedExit, BatchMode };

RunResult run_job(const TempDir& dir, const std::string& commands, How how = How::ForcedExit) {
    write_file(dir.file("job.jnl"), commands);
    if (how == How::ForcedExit) return run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path());
    return run_brendax({"/RUN-MODE=BATCH", "/COMMAND=job.jnl"}, dir.path());
}

// ---- Exit codes ---------------------------------------------------------------

struct StopCase {
    const char* what;
    std::string first;  // the line that stops the reading of the command file
    How how;
    int code;
    const char* why;  // in the last message
};

TEST(ExitCode, AJobLeftBeforeItsEndFailsTheRunAndSaysWhy) {
    const std::string rest =
        " READ KIF-FORMATTED ' ' model ALL\n"
        " WRITE KIF-FORMATTED ' ' out ALL\n"
        " EXIT\n";
    const std::vector<StopCase> cases = {
        {"an illegal command word", " FROBNICATE\n", How::ForcedExit, 1, "LEFT BEFORE ITS END"},
        {"the same in batch mode", " FROBNICATE\n", How::BatchMode, 1, "LEFT BEFORE ITS END"},
        {"an ambiguous command word", " CO\n", How::ForcedExit, 1, "LEFT BEFORE ITS END"},
        {"an illegal menu answer", " READ KIF-FORMATTED ' ' model NONE\n", How::ForcedExit, 1, "LEFT BEFORE ITS END"},
        {"a line over 512 characters", " READ KIF-FORMATTED ' ' " + std::string(600, 'x') + "\n", How::ForcedExit, 1,
         "LEFT BEFORE ITS END"},
        {"a sub-menu command followed by EXIT", " READ\n EXIT\n", How::BatchMode, 1, "LEFT BEFORE ITS END"},
        {"Ctrl-C", " ! kill -INT $PPID\n", How::ForcedExit, 130, "CONTROL-C"},
        {"Ctrl-C in batch mode", " ! kill -INT $PPID\n", How::BatchMode, 130, "CONTROL-C"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_kif(dir.file("model.KIF"), small_model());
        const RunResult r = run_job(dir, c.first + rest, c.how);
        EXPECT_EQ(r.exit_code, c.code) << r.out;
        EXPECT_TRUE(has(r.out, c.why)) << r.out;
        EXPECT_TRUE(has(last_line(r.out), "EXIT CODE")) << r.out;
    }
}

TEST(ExitCode, AGoodJobEndsWithZeroAndNoClosingMessage) {
    for (How how : {How::ForcedExit, How::BatchMode}) {
        TempDir dir;
        write_kif(dir.file("model.KIF"), small_model());
        const RunResult r = run_job(dir,
                                    " READ KIF-FORMATTED ' ' model ALL\n"
                                    " WRITE KIF-FORMATTED ' ' out ALL\n"
                                    " EXIT\n",
                                    how);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(fs::exists(dir.file("out.KIF")));
        EXPECT_FALSE(has(r.out, "RUN ENDED")) << r.out;
    }
}

TEST(ExitCode, AFailedCommandThatLetsTheJobGoOnStillFailsTheRun) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), small_model());
    // WRITE before READ is refused; the job goes on and writes out.KIF.
    const RunResult r = run_job(dir,
                                " WRITE KIF-FORMATTED ' ' early ALL\n"
                                " READ KIF-FORMATTED ' ' model ALL\n"
                                " WRITE KIF-FORMATTED ' ' out ALL\n"
                                " EXIT\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(fs::exists(dir.file("out.KIF")));
    EXPECT_TRUE(has(last_line(r.out), "EXIT CODE")) << r.out;
    EXPECT_TRUE(has(r.out, "FAILED OR REFUSED COMMAND")) << r.out;
}

// ---- No silent loss -------------------------------------------------------------

// The hidden temporary files a WRITE left in FOLDER.
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(".") && has(name, ".brx-")) found.push_back(name);
    }
    return found;
}

constexpr const char* kOld = "the previous output, which must survive\n";

struct LossCase {
    const char* what;
    std::string commands;
    bool full_disk;
};

TEST(NoSilentLoss, AFailedWriteLeavesThePreviousOutputAndNoTemporary) {
    // full_disk: the run's file-size limit is one byte less than the model
    // file, whose formatted copy is the one write it stops (the session's
    // other files stay below it).
    const std::vector<LossCase> cases = {
        {"no such superelement", " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out 99\n", false},
        {"the same unformatted", " READ KIF-FORMATTED ' ' model ALL\n WRITE KIU-UNFORMATTED ' ' out 99\n", false},
        {"the same direct-access", " READ KIF-FORMATTED ' ' model ALL\n WRITE KIN-DIRECT-ACCESS ' ' out 99\n", false},
        {"a full disk (file-size limit)", " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out ALL\n",
         true},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_kif(dir.file("model.KIF"), small_model(c.full_disk ? 40000 : 3));
        for (const char* ext : {".KIF", ".KIU", ".KIN"}) write_file(dir.file(std::string("out") + ext), kOld);
        write_file(dir.file("job.jnl"), c.commands + " EXIT\n");
        int code = -1;
        std::string said;
        if (c.full_disk) {
            const auto limit = static_cast<rlim_t>(fs::file_size(dir.file("model.KIF")) - 1);
            const std::string out = dir.file("run.out");
            code = exit_code_in_child([&] {
                const rlimit lim{limit, limit};
                if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 99;
                ::signal(SIGXFSZ, SIG_IGN);
                const RunResult r = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path());
                write_file(out, r.out);
                return r.exit_code;
            });
            said = read_file(out);
            // The READ went through: the WRITE is what the limit stopped,
            // and the run says so, naming the file.
            EXPECT_TRUE(has(said, "WRITE KIF-FORMATTED")) << said;
            EXPECT_FALSE(has(said, "No input data read")) << said;
            EXPECT_TRUE(has(said, "FILE SIZE LIMIT EXCEEDED")) << said;
            EXPECT_TRUE(has(said, "out.KIF")) << said;
            EXPECT_FALSE(has(said, "Pointer table error")) << said;
        } else {
            const RunResult r = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path());
            code = r.exit_code;
            said = r.out;
        }
        EXPECT_EQ(code, 1) << said;
        for (const char* ext : {".KIF", ".KIU", ".KIN"}) {
            EXPECT_EQ(read_file(dir.file(std::string("out") + ext)), kOld) << ext;
            EXPECT_FALSE(fs::exists(dir.file(std::string("out") + ext + ".bak"))) << ext;
        }
        EXPECT_TRUE(leftovers(dir.path()).empty());
    }
}

TEST(NoSilentLoss, ASuccessfulWriteReplacesKeepsTheBackupAndLeavesNoTemporary) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), small_model());
    write_file(dir.file("out.KIF"), kOld);
    const RunResult r = run_job(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(read_file(dir.file("out.KIF")), read_file(dir.file("model.KIF")));
    EXPECT_EQ(read_file(dir.file("out.KIF.bak")), kOld);
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

// An output the user may not write is refused, and neither it nor an older
// backup is moved: twice, so that a second WRITE would have lost it.
TEST(NoSilentLoss, AReadOnlyOutputIsRefusedNotMovedAside) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), small_model());
    write_file(dir.file("prev.KIF"), kOld);
    fs::permissions(dir.file("prev.KIF"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const RunResult r = run_job(dir,
                                " READ KIF-FORMATTED ' ' model ALL\n"
                                " WRITE KIF-FORMATTED ' ' prev ALL\n"
                                " WRITE KIF-FORMATTED ' ' prev ALL\n"
                                " EXIT\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(read_file(dir.file("prev.KIF")), kOld);
    EXPECT_FALSE(fs::exists(dir.file("prev.KIF.bak")));
    EXPECT_TRUE(has(r.out, "prev.KIF")) << r.out;
    EXPECT_TRUE(has(r.out, "READ-ONLY")) << r.out;
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

// ---- Records the sequential files must carry ----------------------------------

TEST(ShortRecords, ACountedRecordOfFewerThanFourWordsGoesThroughKiu) {
    TempDir dir;
    std::vector<Rec> m = small_model();
    m.push_back({"AMATRIX", {3, 2, 3}});
    write_kif(dir.file("model.KIF"), m);
    // Through the unformatted form the records come back as the formatted
    // writer writes them straight away.
    const RunResult r = run_job(dir,
                                " READ KIF-FORMATTED ' ' model ALL\n"
                                " WRITE KIF-FORMATTED ' ' direct ALL\n"
                                " WRITE KIU-UNFORMATTED ' ' step ALL\n"
                                " READ KIU-UNFORMATTED ' ' step ALL\n"
                                " WRITE KIF-FORMATTED ' ' back ALL\n"
                                " EXIT\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(has(read_file(dir.file("back.KIF")), "AMATRIX   3.00000000E+00  2.00000000E+00  3.00000000E+00"));
    EXPECT_EQ(read_file(dir.file("back.KIF")), read_file(dir.file("direct.KIF")));
}

// ---- Bad bytes and crafted counts in a formatted input ---------------------------

struct BadInputCase {
    const char* what;
    std::function<std::string(const std::string&)> spoil;  // the good file into the bad one
    std::vector<std::string> said;                         // in the run's output
};

// The text of FILE with INSERT put behind the first line that starts with
// NAME.
std::string behind_first(const std::string& file, const std::string& name, const std::string& insert) {
    const std::size_t at = file.find("\n" + name);
    const std::size_t end = file.find('\n', at + 1);
    return file.substr(0, end + 1) + insert + file.substr(end + 1);
}

TEST(BadInput, IsRefusedWithAMessageAndLeavesTheRunFailed) {
    const std::vector<BadInputCase> cases = {
        {"a line of NUL bytes inside a record",
         [](const std::string& f) { return behind_first(f, "GCOORD", std::string(80, '\0') + "\n"); },
         {"INPUT CONVERSION ERROR", "model.KIF", "line 6", "record GCOORD"}},
        {"a control byte in a number field",
         [](const std::string& f) {
             std::string g = behind_first(f, "GNODE", "");
             const std::size_t at = g.find("\nGCOORD") + 20;
             g[at] = '\x01';
             return g;
         },
         {"INPUT CONVERSION ERROR", "model.KIF"}},
        {"a computed record length beyond any integer",
         [](const std::string& f) {
             return behind_first(f, "GELMNT1", "BEWALO1         1.00            1.00       2.00E+09        2.00E+09\n");
         },
         {"Data group longer than buffer"}},
    };
    for (const BadInputCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_kif(dir.file("good.KIF"), small_model());
        write_file(dir.file("model.KIF"), c.spoil(read_file(dir.file("good.KIF"))));
        const RunResult r = run_job(dir,
                                    " READ KIF-FORMATTED ' ' good ALL\n"
                                    " READ KIF-FORMATTED ' ' model ALL\n"
                                    " WRITE KIF-FORMATTED ' ' out ALL\n"
                                    " EXIT\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        for (const std::string& s : c.said) EXPECT_TRUE(has(r.out, s)) << s << "\n" << r.out;
    }
}

// A counted record's length word (word 1) that does not fit its lines: too
// large (the next record's header would be read as its continuation), too
// small (numbers beyond it on its last line, or a continuation line after
// its last word), a name in a continuation line's name field, or 0. Each
// fails the READ with the file, the line and the record named and what is
// wrong; the working file keeps what it had, and the batch run ends with 1.
// A large file, read ahead by a thread of its own, says the same.
TEST(BadInput, ALengthWordThatLiesFailsTheReadNamingRecordAndLine) {
    // Result case records of 7 words: a header line and one continuation
    // line of three words.
    const auto results = [](int n) {
        std::string t = "IDENT     1.00000000E+00  1.00000000E+00  0.00000000E+00  0.00000000E+00\n";
        char line[200];
        for (int k = 1; k <= n; ++k) {
            std::snprintf(line, sizeof line, "RDRESREF%16.8E%16.8E%16.8E%16.8E\n        %16.8E%16.8E%16.8E\n", 7.0,
                          double(k), 1.0, double(10 * k), 0.5, 0.0, 0.0);
            t += line;
        }
        const std::string zeros = "            0.00            0.00            0.00\n";
        return t + "IEND                1.00" + zeros + "IEND                2.00" + zeros;
    };
    // The record of internal number K (its header line, 1-based LINE) with
    // its header replaced by HEAD and its continuation line by NEXT.
    const auto spoil = [](std::string t, int k, const std::string& head, const std::string& next) {
        std::size_t at = 0;
        for (int i = 0; i < 2 * (k - 1) + 1; ++i) at = t.find('\n', at) + 1;
        const std::size_t cont = t.find('\n', at) + 1, end = t.find('\n', cont) + 1;
        return t.substr(0, at) + head + "\n" + next + "\n" + t.substr(end);
    };
    const std::string cont = "          5.00000000E-01  0.00000000E+00  0.00000000E+00";
    struct Case {
        const char* what;
        std::string head, next;
        int line_offset;  // of the line named, from the record's header line
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"too large", "RDRESREF  1.10000000E+01  2.00000000E+00  1.00000000E+00  2.00000000E+01", cont, 1,
         {"The line holds fewer numbers than the record's length word asks for:",
          "the length word is larger than the record."}},
        {"too large, by whole lines",
         "RDRESREF  1.10000000E+01  2.00000000E+00  1.00000000E+00  2.00000000E+01",
         "          5.00000000E-01  0.00000000E+00  0.00000000E+00  0.00000000E+00", 2,
         {"A record (RDRESREF) begins where a continuation line is due:",
          "the record's length word is larger than its lines."}},
        {"too small, numbers beyond it",
         "RDRESREF  5.00000000E+00  2.00000000E+00  1.00000000E+00  2.00000000E+01",
         "          5.00000000E-01  2.50000000E-01  0.00000000E+00", 1,
         {"The line holds more numbers than the record's length word takes:",
          "the length word is smaller than the record."}},
        {"too small, a line beyond it",
         "RDRESREF  4.00000000E+00  2.00000000E+00  1.00000000E+00  2.00000000E+01", cont, 1,
         {"A continuation line follows the record's last word:",
          "the record's length word is smaller than the record."}},
        {"a name in a continuation line",
         "RDRESREF  7.00000000E+00  2.00000000E+00  1.00000000E+00  2.00000000E+01",
         "GNODE     5.00000000E-01  0.00000000E+00  0.00000000E+00", 1,
         {"A record (GNODE) begins where a continuation line is due:"}},
        {"a length word of 0", "RDRESREF  0.00000000E+00  2.00000000E+00  1.00000000E+00  2.00000000E+01", cont, 0,
         {"The record's length word is 0: a record holds at least its length word."}},
    };
    for (const bool large : {false, true}) {
        // The spoilt record: the second of a small file; deep in a large one.
        const int n = large ? 10000 : 3, k = large ? 8000 : 2;
        const std::string good = results(n);
        ASSERT_EQ(large, good.size() > (std::size_t{1} << 20));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (large ? ", large file" : ", small file"));
            TempDir dir;
            write_kif(dir.file("model.KIF"), small_model());
            write_file(dir.file("res.KIF"), spoil(good, k, c.head, c.next));
            // (The large file into a scratch working file, its messages only.)
            const RunResult r = run_job(dir, large ? " READ KIF-FORMATTED ' ' res ALL\n EXIT\n"
                                                   : " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                                     " READ KIF-FORMATTED ' ' model ALL\n"
                                                     " WRITE KIF-FORMATTED ' ' before ALL\n"
                                                     " READ KIF-FORMATTED ' ' res ALL\n"
                                                     " WRITE KIF-FORMATTED ' ' after ALL\n"
                                                     " EXIT\n");
            EXPECT_EQ(r.exit_code, 1) << r.out;
            const int line = 2 * (k - 1) + 2 + c.line_offset;
            EXPECT_TRUE(has(r.out, "File res.KIF, line " + std::to_string(line) + ", record RDRESREF")) << r.out;
            for (const std::string& s : c.said) EXPECT_TRUE(has(r.out, s)) << s << "\n" << r.out;
            EXPECT_TRUE(has(r.out, "Error return from MRES73")) << r.out;
            if (!large) {
                EXPECT_EQ(read_file(dir.file("after.KIF")), read_file(dir.file("before.KIF")));
            }
        }
    }
}

// ---- A cut working file ---------------------------------------------------------

// The bytes of a working file that holds a model of 400 nodes, written as
// whole.KIN beside model.KIF in DIR.
std::string whole_working_file(TempDir& dir) {
    write_kif(dir.file("model.KIF"), small_model(400));
    const RunResult r =
        run_job(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE KIN-DIRECT-ACCESS ' ' whole ALL\n EXIT\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return read_file(dir.file("whole.KIN"));
}

TEST(CutWorkingFile, IsRefusedAtOpen) {
    TempDir dir;
    const std::string whole = whole_working_file(dir);
    ASSERT_GT(whole.size(), 4096u);
    for (std::size_t cut : {std::size_t{600}, whole.size() / 4, whole.size() / 2}) {
        SCOPED_TRACE(cut);
        write_file(dir.file("cut.KIN"), whole.substr(0, cut));
        const RunResult r = run_job(dir,
                                    " OPEN KIN-DIRECT-ACCESS ' ' cut OLD READ-ONLY\n"
                                    " WRITE KIF-FORMATTED ' ' out ALL\n"
                                    " EXIT\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "SHORTER THAN ITS HEAD")) << r.out;
        // The clear message alone: no data-store error return beside it.
        EXPECT_FALSE(has(r.out, "ERROR RETURN FROM")) << r.out;
        EXPECT_FALSE(has(r.out, "ERROR FLAG =")) << r.out;
        EXPECT_FALSE(has(r.out, "=***")) << r.out;  // a code too wide for its field is still shown
        EXPECT_FALSE(fs::exists(dir.file("out.KIF")));
    }
}

// A cut file named by READ or OPEN is refused while the working file in use
// is still open: the session goes on with it and it keeps what it holds. (A
// failed READ clears the data-read flag as any failed READ does; the model
// is read again into the same working file.)
TEST(CutWorkingFile, ReadOrOpenOfACutFileKeepsTheWorkingFileInUse) {
    TempDir dir;
    const std::string whole = whole_working_file(dir);
    const std::string cut = whole.substr(0, whole.size() / 2);
    write_file(dir.file("cut.KIN"), cut);
    ASSERT_EQ(run_job(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' want ALL\n EXIT\n").exit_code, 0);
    const std::string want = read_file(dir.file("want.KIF"));
    struct Case {
        const char* refused;
        const char* then;
    };
    const Case cases[] = {
        {" READ KIN-DIRECT-ACCESS ' ' cut\n", " READ KIF-FORMATTED ' ' model ALL\n"},
        {" OPEN KIN-DIRECT-ACCESS ' ' cut OLD READ-ONLY\n", ""},
        {" OPEN KIN-DIRECT-ACCESS ' ' cut OLD WRITE-PERMITTED\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        fs::remove(dir.file("work.KIN"));
        fs::remove(dir.file("out.KIF"));
        const RunResult r = run_job(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                                     " READ KIF-FORMATTED ' ' model ALL\n") +
                                             c.refused + c.then + " WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "SHORTER THAN ITS HEAD")) << r.out;
        EXPECT_FALSE(has(r.out, "SCRATCH WORKING FILE")) << r.out;
        EXPECT_FALSE(has(r.out, "No input data read")) << r.out;
        EXPECT_EQ(read_file(dir.file("out.KIF")), want) << r.out;
        EXPECT_EQ(read_file(dir.file("cut.KIN")), cut);
        // The working file holds the model for the next session.
        fs::remove(dir.file("out.KIF"));
        const RunResult again =
            run_job(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n");
        EXPECT_EQ(again.exit_code, 0) << again.out;
        EXPECT_EQ(read_file(dir.file("out.KIF")), want) << again.out;
    }
}

// ---- Resource bounds ----------------------------------------------------------------

TEST(ResourceBounds, ACraftedTableSizeIsRefusedAtOnce) {
    struct Case {
        const char* what;
        std::string name;
        std::vector<double> v;
        const char* refusal = "NO ROOM FOR THE POINTER TABLE OF DATA GROUP";
    };
    const std::vector<Case> cases = {
        {"a table definition of two billion entries", "RVNODDIS", {-4, 1, 2e9, 0}},
        // A node number no record word holds: refused at its line.
        {"a node number of two billion",
         "GCOORD",
         {2e9, 1, 2, 3},
         "A number a 4-byte real does not hold exactly: 2.00000000E+09 in word     2,"},
        {"a reference value of two billion", "XYZREC", {4, 2e9, 0, 0}},
        // A width no file has: refused at its line, before any table.
        {"a format record of a billion", "FORMATXX", {2, 1e9}, "Number field width is not 16 or 24:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_kif(dir.file("good.KIF"), small_model());
        // The crafted record as the last of the model, in the file's layout.
        std::string line = c.name + std::string(8 - c.name.size(), ' ');
        for (double x : c.v) {
            char field[32];
            std::snprintf(field, sizeof field, "%16.8E", x);
            line += field;
        }
        const std::string good = read_file(dir.file("good.KIF"));
        const std::size_t end = good.find("IEND");
        write_file(dir.file("model.KIF"), good.substr(0, end) + line + "\n" + good.substr(end));
        write_file(dir.file("job.jnl"), " READ KIF-FORMATTED ' ' model ALL\n EXIT\n");
        // Under a file-size limit of 64 MB the scratch working file may not
        // grow beyond it: a table of gigabytes must be refused before a
        // byte of it is written, and soon.
        const std::string out = dir.file("run.out");
        const int code = exit_code_in_child([&] {
            constexpr rlim_t kLimit = 64 << 20;
            const rlimit lim{kLimit, kLimit};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 99;
            ::signal(SIGXFSZ, SIG_IGN);
            const RunResult r = run_brendax({"-L", "job.jnl", "/FORCED-EXIT"}, dir.path());
            write_file(out, r.out);
            return r.exit_code;
        });
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(has(read_file(out), c.refusal)) << read_file(out);
    }
}

// ---- Locks ------------------------------------------------------------------------

// Another session: the journal, the message log and a working file of the
// folder held locked by this process while the program runs there.
class OtherSession {
public:
    explicit OtherSession(const std::vector<std::string>& files) {
        for (const std::string& f : files) {
            if (!fs::exists(f)) write_file(f, "");
            const int fd = ::open(f.c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) fds_.push_back(fd);
        }
    }
    ~OtherSession() {
        for (int fd : fds_) ::close(fd);
    }
    OtherSession(const OtherSession&) = delete;
    OtherSession& operator=(const OtherSession&) = delete;
    std::size_t held() const { return fds_.size(); }

private:
    std::vector<int> fds_;
};

TEST(Locks, ASecondSessionJournalsAndLogsUnderNamesOfItsOwn) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), small_model());
    write_file(dir.file("BRENDAX.JNL"), "% the other session's journal\n");
    write_file(dir.file("BRENDAX.MLG"), "the other session's log\n");
    const OtherSession other({dir.file("BRENDAX.JNL"), dir.file("BRENDAX.MLG")});
    ASSERT_EQ(other.held(), 2u);
    const RunResult r = run_job(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(read_file(dir.file("BRENDAX.JNL")), "% the other session's journal\n");
    EXPECT_EQ(read_file(dir.file("BRENDAX.MLG")), "the other session's log\n");
    EXPECT_FALSE(fs::exists(dir.file("BRENDAX.MLG.bak")));
    EXPECT_TRUE(has(read_file(dir.file("BRENDAX-2.JNL")), "READ KIF-FORMATTED"));
    EXPECT_TRUE(has(read_file(dir.file("BRENDAX-2.MLG")), "IN USE BY ANOTHER SESSION"));
    EXPECT_TRUE(has(r.out, "THIS SESSION JOURNALS TO")) << r.out;
    EXPECT_TRUE(has(r.out, "THIS SESSION LOGS TO")) << r.out;
}

TEST(Locks, AWorkingFileInUseIsRefusedWithItsName) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), small_model());
    ASSERT_EQ(
        run_job(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE KIN-DIRECT-ACCESS ' ' work ALL\n EXIT\n").exit_code, 0);
    const std::string before = read_file(dir.file("work.KIN"));
    const OtherSession other({dir.file("work.KIN")});
    ASSERT_EQ(other.held(), 1u);
    for (const char* open :
         {" OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n", " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n",
          " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"}) {
        SCOPED_TRACE(open);
        const RunResult r = run_job(dir, std::string(open) + " EXIT\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(has(r.out, "IN USE BY ANOTHER SESSION")) << r.out;
        EXPECT_TRUE(has(r.out, "work.KIN")) << r.out;
        EXPECT_EQ(read_file(dir.file("work.KIN")), before);
        EXPECT_FALSE(fs::exists(dir.file("work.KIN.bak")));
    }
}

// ---- The README's first session ------------------------------------------------------

// The example model of the repository (examples/model.KIF).
fs::path example_model() { return data_dir().parent_path().parent_path() / "examples" / "model.KIF"; }

TEST(Examples, TheFirstSessionOfTheReadmeRunsOnTheExampleModel) {
    ASSERT_TRUE(fs::exists(example_model())) << example_model();
    TempDir dir;
    fs::copy_file(example_model(), dir.file("model.KIF"));
    const std::string session =
        "READ KIF-FORMATTED ' ' model ALL\n"
        "WRITE KIU-UNFORMATTED ' ' model ALL\n"
        "WRITE KIN-DIRECT-ACCESS ' ' model ALL\n"
        "EXIT\n";
    // Typed at the terminal, in a folder of its own: the first run there.
    const RunResult typed = run_brendax({"-L"}, dir.path(), session);
    EXPECT_EQ(typed.exit_code, 0) << typed.out;
    EXPECT_TRUE(has(typed.out, "ERROR OPENING OLD JOURNAL FILE")) << typed.out;
    EXPECT_TRUE(has(typed.out, "NEW JOURNAL FILE OPENED")) << typed.out;
    EXPECT_TRUE(fs::exists(dir.file("model.KIU")));
    EXPECT_TRUE(fs::exists(dir.file("model.KIN")));
    // The same as a job, and the example comes back byte for byte through
    // the unformatted form.
    const RunResult job = run_job(dir,
                                  " READ KIF-FORMATTED ' ' model ALL\n"
                                  " WRITE KIU-UNFORMATTED ' ' step ALL\n"
                                  " READ KIU-UNFORMATTED ' ' step ALL\n"
                                  " WRITE KIF-FORMATTED ' ' back ALL\n"
                                  " EXIT\n");
    EXPECT_EQ(job.exit_code, 0) << job.out;
    EXPECT_EQ(read_file(dir.file("back.KIF")), read_file(dir.file("model.KIF")));
}

// ---- READ into a working file taken up again -------------------------------------------

int nodes_in(const std::string& kif) {
    int n = 0;
    for (std::size_t at = kif.find("GNODE"); at != std::string::npos; at = kif.find("GNODE", at + 1)) ++n;
    return n;
}

TEST(ReadIntoWorkingFile, TheModelReadIsTheOneWrittenOrTheReadIsRefused) {
    TempDir dir;
    write_kif(dir.file("nine.KIF"), small_model(9));
    write_kif(dir.file("eight.KIF"), small_model(8));
    ASSERT_EQ(
        run_job(dir, " READ KIF-FORMATTED ' ' nine ALL\n WRITE KIN-DIRECT-ACCESS ' ' work ALL\n EXIT\n").exit_code, 0);
    // The working file holds its model as the top level of a direct-access
    // file: a READ would not replace it, and says so.
    const RunResult old = run_job(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                  " READ KIF-FORMATTED ' ' eight ALL\n"
                                  " WRITE KIF-FORMATTED ' ' out ALL\n"
                                  " EXIT\n");
    EXPECT_EQ(old.exit_code, 1) << old.out;
    EXPECT_TRUE(has(old.out, "A READ INTO IT WOULD NOT REPLACE THAT MODEL")) << old.out;
    // The refused READ left the working file and its model as they were:
    // the WRITE after it writes that model, the old one.
    ASSERT_TRUE(fs::exists(dir.file("out.KIF"))) << old.out;
    EXPECT_EQ(nodes_in(read_file(dir.file("out.KIF"))), 9);
    // A new working file and the scratch one take every READ: the last one
    // is written.
    for (const char* start : {" OPEN KIN-DIRECT-ACCESS ' ' fresh NEW\n", ""}) {
        SCOPED_TRACE(start);
        const RunResult r = run_job(dir, std::string(start) +
                                             " READ KIF-FORMATTED ' ' nine ALL\n"
                                             " READ KIF-FORMATTED ' ' eight ALL\n"
                                             " WRITE KIF-FORMATTED ' ' last ALL\n"
                                             " EXIT\n");
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(nodes_in(read_file(dir.file("last.KIF"))), 8);
    }
}

// ---- Ctrl-C during a long READ ------------------------------------------------------------

TEST(Interrupt, CtrlCStopsALongReadAtOnce) {
    TempDir dir;
    {
        // A model of a million nodes (146 MB).
        std::string kif = "IDENT     1.00000000E+00  1.00000000E+00  3.00000000E+00  0.00000000E+00\n";
        constexpr int kNodes = 1000000;
        kif.reserve(static_cast<std::size_t>(kNodes) * 2 * 73 + 200);
        char line[96];
        for (const char* name : {"GNODE   ", "GCOORD  "})
            for (int n = 1; n <= kNodes; ++n) {
                std::snprintf(line, sizeof line, "%s%16.8E%16.8E%16.8E%16.8E\n", name, static_cast<double>(n),
                              static_cast<double>(n), 6.0, 0.0);
                kif += line;
            }
        kif += "IEND                1.00            0.00            0.00            0.00\n";
        write_file(dir.file("big.KIF"), kif);
    }
    write_file(dir.file("job.jnl"), " READ KIF-FORMATTED ' ' big ALL\n WRITE KIF-FORMATTED ' ' out ALL\n EXIT\n");
    const std::string exe = (bin_dir() / "app" / "brendax").string();
    const std::string out = dir.file("run.out");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        brx::test::limit_this_child();
        if (::chdir(dir.path().c_str()) != 0) ::_exit(98);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (fd < 0 || in < 0) ::_exit(97);
        ::dup2(in, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(exe.c_str(), exe.c_str(), "-L", "job.jnl", "/FORCED-EXIT", static_cast<char*>(nullptr));
        ::_exit(96);
    }
    // Ctrl-C soon after the READ has begun: its copy of the 146 MB file
    // takes a fifth of a second even on a fast machine, so the key must not
    // wait long.
    for (int i = 0; i < 4000 && !has(read_file(out), "READ KIF-FORMATTED"); ++i) ::usleep(5000);
    ::usleep(20000);
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    const std::optional<int> ended = brx::test::wait_child(pid);
    ASSERT_TRUE(ended.has_value());
    const int status = *ended;
    ASSERT_TRUE(WIFEXITED(status));
    const std::string said = read_file(out);
    EXPECT_EQ(WEXITSTATUS(status), 130) << said;
    EXPECT_TRUE(has(said, "COPY STOPPED BY CONTROL-C")) << said;
    EXPECT_FALSE(fs::exists(dir.file("out.KIF")));
}

// ---- A kill keeps the journal and the log ----------------------------------------------------

// SIGKILL (the out-of-memory killer, a batch system's time limit) cannot be
// caught: what the commands done before it wrote to the journal and the log
// must already be with the kernel.
TEST(Kill, TheJournalAndTheLogKeepTheCommandsDoneBeforeIt) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), small_model());
    const RunResult r = run_job(dir,
                                " READ KIF-FORMATTED ' ' model ALL\n"
                                " WRITE KIF-FORMATTED ' ' out ALL\n"
                                " ! kill -KILL $PPID\n"
                                " WRITE KIF-FORMATTED ' ' never ALL\n"
                                " EXIT\n");
    EXPECT_EQ(r.exit_code, -1) << r.out;  // killed
    EXPECT_TRUE(fs::exists(dir.file("out.KIF")));
    EXPECT_FALSE(fs::exists(dir.file("never.KIF")));
    const std::string journal = read_file(dir.file("BRENDAX.JNL"));
    EXPECT_TRUE(has(journal, "READ KIF-FORMATTED")) << journal;
    EXPECT_TRUE(has(journal, "WRITE KIF-FORMATTED")) << journal;
    EXPECT_FALSE(has(journal, "never")) << journal;
    const std::string log = read_file(dir.file("BRENDAX.MLG"));
    EXPECT_TRUE(has(log, "READ KIF-FORMATTED")) << log;
    EXPECT_TRUE(has(log, "WRITE KIF-FORMATTED")) << log;
    EXPECT_TRUE(has(log, "CREATING A SCRATCH WORKING FILE")) << log;  // a message of the READ
}

// ---- Names that are not what they seem --------------------------------------------------------

// A folder where a direct-access output would go is refused as it is for
// the sequential forms, and is neither moved aside nor replaced.
TEST(NoSilentLoss, AFolderOrAReadOnlyFileInPlaceOfTheOutputIsRefused) {
    for (const char* ext : {".KIN", ".KIF", ".KIU"}) {
        for (bool folder : {true, false}) {
            SCOPED_TRACE(std::string(ext) + (folder ? " folder" : " read-only file"));
            TempDir dir;
            write_kif(dir.file("model.KIF"), small_model());
            const std::string out = dir.file(std::string("out") + ext);
            if (folder) {
                fs::create_directory(out);
                write_file(out + "/inside", kOld);
            } else {
                write_file(out, kOld);
                fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            }
            const std::string type = std::string(ext) == ".KIN"   ? "KIN-DIRECT-ACCESS"
                                     : std::string(ext) == ".KIF" ? "KIF-FORMATTED"
                                                                  : "KIU-UNFORMATTED";
            const RunResult r =
                run_job(dir, " READ KIF-FORMATTED ' ' model ALL\n WRITE " + type + " ' ' out ALL\n EXIT\n");
            EXPECT_EQ(r.exit_code, 1) << r.out;
            EXPECT_TRUE(has(r.out, folder ? "FOLDER" : "READ-ONLY")) << r.out;
            EXPECT_TRUE(has(r.out, std::string("out") + ext)) << r.out;
            EXPECT_EQ(read_file(folder ? out + "/inside" : out), kOld);
            EXPECT_FALSE(fs::exists(out + ".bak"));
        }
    }
}

// A working file opened NEW where a folder of its name stands: the folder is
// not renamed away to make room.
TEST(NoSilentLoss, AFolderInPlaceOfANewWorkingFileIsKept) {
    TempDir dir;
    const std::string wf = dir.file("wf.KIN");
    fs::create_directory(wf);
    write_file(wf + "/inside", kOld);
    const RunResult r = run_job(dir, " OPEN KIN-DIRECT-ACCESS ' ' wf NEW\n EXIT\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(read_file(wf + "/inside"), kOld);
    EXPECT_FALSE(fs::exists(wf + ".bak"));
}

// A NUL byte would end the name where the system reads it: "o<NUL>x" would
// write "o". Such a name is refused (its line holds a character no command
// line can hold).
TEST(BadInput, AFileNameWithANulByteIsRefused) {
    TempDir dir;
    write_kif(dir.file("model.KIF"), small_model());
    const RunResult r = run_job(
        dir, std::string(" READ KIF-FORMATTED ' ' model ALL\n WRITE KIF-FORMATTED ' ' o") + '\0' + "x ALL\n EXIT\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has(r.out, "A CHARACTER THAT CANNOT BE TAKEN (U+0000)")) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("o.KIF")));
    EXPECT_FALSE(fs::exists(dir.file("o")));
}

// The session's own journal named as its command input file: the journal is
// open for writing, and the message says so rather than that it is missing.
TEST(BadInput, TheJournalGivenAsTheCommandInputFileIsNamedAsSuch) {
    TempDir dir;
    write_file(dir.file("BRENDAX.JNL"), " EXIT\n");
    const RunResult r = run_brendax({"-L", "BRENDAX.JNL", "/FORCED-EXIT"}, dir.path());
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_FALSE(has(r.out, "NOT FOUND")) << r.out;
    EXPECT_TRUE(has(r.out, "OWN JOURNAL")) << r.out;
    EXPECT_TRUE(has(r.out, "BRENDAX.JNL")) << r.out;
}

}  // namespace
}  // namespace brx::test
