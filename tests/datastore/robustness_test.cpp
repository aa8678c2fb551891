// A data file under a process that dies while writing it, and under a file
// size limit: the engine reopens what is left with a clear answer and
// reports a failed write as a failure, never as success.
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include "datastore/datastore.h"
#include "datastore/internal/account.h"
#include "tests/datastore/ds_fixture.h"

namespace brx::dstest {
namespace {

constexpr Word kNwr = 64;

class RobustnessTest : public DsTest {
protected:
    // Two data files, 12 CD-arrays, a pool of a few buffers so that changed
    // buffers reach the file while the writing goes on.
    void open_store(Word lengt = 3000) {
        dhs_par().LENGT = lengt;
        std::vector<Word> mnws = {1, 1}, mmdfu = {0, 0};
        Word nsf = 0, w = kNwr;
        const std::vector<Word> mcdfu = {10, 20};
        OPEN00(12, 2, nsf, w, {}, mnws, mcdfu, mmdfu, {});
    }
    std::string open_file(const std::string& name, std::string_view status) {
        FixedText cname(512, name), cstat(8, status);
        Word nws = kNwr;
        MAOP02(1, nws, 41, cname, cstat);
        return std::string(cstat.trimmed());
    }
    // Write N words of PATTERN into a new area; its address.
    Word write_area(Word n, Word pattern) {
        const Word a = IAMI03(1, n);
        std::vector<Word> v(static_cast<std::size_t>(n));
        for (Word i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = pattern + i;
        Word ipt = a;
        MAWI02(1, ipt, n, v);
        return a;
    }
    // In a child: its scratch files go to the test's folder, which is
    // removed with everything in it (a killed child cannot remove them).
    void child_scratch_here() { ::setenv("TMPDIR", dir_.path().c_str(), 1); }
    // In a child under a file size limit: its own print file LOG (so that
    // its lines are its own), a write past the limit failing instead of
    // ending it, its scratch files here and the store open. 0, or the
    // child's exit code for the step that failed.
    int child_store(const std::string& log) {
        EXPECT_EQ(recio::close(kPrintUnit), 0);
        if (recio::open(kPrintUnit, {.file = log, .status = recio::OpenStatus::Replace}) != 0) return 90;
        ::signal(SIGXFSZ, SIG_IGN);
        child_scratch_here();
        open_store();
        return IERR() != 0 ? 91 : 0;
    }
    // The child's print file LOG holds an error report.
    static bool reported(const std::string& log) {
        EXPECT_EQ(recio::flush(kPrintUnit), 0);
        for (const auto& l : test::read_lines(log))
            if (l.find("*** ERROR") != std::string::npos) return true;
        return false;
    }
    bool area_holds(Word a, Word n, Word pattern) {
        std::vector<Word> v(static_cast<std::size_t>(n), -1);
        Word ipt = a;
        MARI02(1, ipt, n, v);
        if (IERR() < 0) return false;
        for (Word i = 0; i < n; ++i)
            if (v[static_cast<std::size_t>(i)] != pattern + i) return false;
        return true;
    }
};

TEST_F(RobustnessTest, KilledAfterACloseLeavesTheClosedStateReadable) {
    const std::string f = path("crash.kin");
    Word first = 0;
    const int rc = test::exit_code_in_child([&] {
        child_scratch_here();
        open_store();
        open_file(f, "NEW");
        const Word a = write_area(3000, 1000);
        MACL02(1);
        if (IERR() != 0) return 1;
        // A second session: more areas, written through a pool that must
        // hand changed buffers to the file; killed in the middle.
        if (open_file(f, "OLD") != "OLD" || IERR() != 0) return 2;
        for (int i = 0; i < 40; ++i) {
            write_area(500, 50000 + 1000 * i);
            if (i == 20) ::raise(SIGKILL);
        }
        return static_cast<int>(a);
    });
    EXPECT_EQ(rc, -1) << "the child was to be killed";
    first = kNwr + 1;
    // The killed session did reach the file: its buffers went out beyond
    // what the closed head says is written.
    EXPECT_GT(static_cast<Word>(std::filesystem::file_size(f)), (first + 3000) * 8);

    open_store();
    ASSERT_EQ(IERR(), 0);
    EXPECT_EQ(open_file(f, "OLD"), "OLD");
    ASSERT_EQ(IERR(), 0);
    // The head is the one of the close: the area written then reads back,
    // the account still knows it, and new areas go above it.
    EXPECT_GE(W()(file_entry(1) + entry::kWritten), first + 3000 - 1);
    EXPECT_TRUE(area_holds(first, 3000, 1000));
    AllocAccount acct;
    ASSERT_TRUE(read_account(1, acct));
    EXPECT_EQ(acct.kind, 2);
    EXPECT_GE(acct.ipl1, first + 3000);
    EXPECT_GE(IAMI03(1, 10), first + 3000);
}

TEST_F(RobustnessTest, KilledBeforeTheFirstCloseIsReportedOrEmpty) {
    for (const int writes : {0, 3, 30}) {
        SCOPED_TRACE("areas written before the kill: " + std::to_string(writes));
        const std::string f = path("early" + std::to_string(writes) + ".kin");
        const int rc = test::exit_code_in_child([&] {
            child_scratch_here();
            open_store();
            open_file(f, "NEW");
            for (int i = 0; i < writes; ++i) write_area(500, 1000 * i);
            ::raise(SIGKILL);
            return 0;
        });
        EXPECT_EQ(rc, -1);
        reset_datastore();
        dhs_par().IW = kPrintUnit;
        clear_printed();
        open_store();
        ASSERT_EQ(IERR(), 0);
        const std::string st = open_file(f, "OLD");
        if (IERR() < 0) {
            // A clear refusal: the status word, CSTAT and the report.
            EXPECT_EQ(st, "ERROR");
            EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM MAOP02 ***"));
            EXPECT_FALSE(md_file_open(1));
        } else {
            // Or a sound head: then nothing is handed out below what it says
            // is written.
            EXPECT_TRUE(st == "EMPTY" || st == "OLD") << st;
            const Word written = W()(file_entry(1) + entry::kWritten);
            const Word a = IAMI03(1, 10);
            if (a > 0) {
                EXPECT_GT(a, written - kNwr);
            }
            MACL02(1);
        }
        IERR() = 0;
        reset_datastore();
        dhs_par().IW = kPrintUnit;
    }
}

TEST_F(RobustnessTest, FileSizeLimitGivesTheErrorStatusAndItsReport) {
    // Limits on a sector boundary and inside a sector (a short write).
    for (const long limit : {32768L, 32768L + 100}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const std::string f = path("full" + std::to_string(limit) + ".kin");
        const std::string log = path("iw" + std::to_string(limit) + ".txt");
        const int rc = test::exit_code_in_child([&] {
            if (const int st = child_store(log); st != 0) return st;
            open_file(f, "NEW");
            if (IERR() != 0) return 92;
            const rlimit lim{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 93;
            for (int i = 0; i < 20 && IERR() == 0; ++i) write_area(1000, 1000 * i);
            if (IERR() == 0) MACL02(1);
            const Word ierr = IERR();
            if (ierr == 0) return 0;          // the failure went unnoticed
            return reported(log) ? 2 : 1;     // 1: a status but no report
        });
        EXPECT_EQ(rc, 2);
    }
}

// A scratch data file's sectors reach the file through the writer thread
// while the program goes on: areas written, some written twice more (the
// same sectors handed over again in turn), all read back as last written,
// through a pool too small to hold them.
TEST_F(RobustnessTest, AScratchFileReadsBackWhatItsWriterThreadWrote) {
    open_store();
    ASSERT_EQ(open_file(path("s.kin"), "SCRATCH"), "EMPTY");
    ASSERT_EQ(IERR(), 0);
    ASSERT_FALSE(dhs_state().cio_behind.empty()) << "a scratch file's writes go to the writer thread";
    constexpr Word kWords = 1000;
    std::vector<Word> areas, patterns;
    for (Word i = 0; i < 40; ++i) {
        areas.push_back(write_area(kWords, 1000 * i));
        patterns.push_back(1000 * i);
    }
    for (const Word round : {1, 2})
        for (std::size_t i = 0; i < areas.size(); i += 3) {
            patterns[i] = 100000 * round + 1000 * static_cast<Word>(i);
            std::vector<Word> v(static_cast<std::size_t>(kWords));
            for (Word k = 0; k < kWords; ++k) v[static_cast<std::size_t>(k)] = patterns[i] + k;
            Word ipt = areas[i];
            MAWI02(1, ipt, kWords, v);
        }
    ASSERT_EQ(IERR(), 0);
    EXPECT_GT(pool_stats().write_backs, 100) << "the pool was to hand sectors to the file";
    for (std::size_t i = 0; i < areas.size(); ++i) EXPECT_TRUE(area_holds(areas[i], kWords, patterns[i])) << i;
}

// A scratch file's write that fails (a file size limit) on the writer
// thread: the failure reaches the program (a later write's status, or the
// command's commit), and with room again the kept writes are made, what was
// written reads back and the work goes on.
TEST_F(RobustnessTest, AScratchFileWriteThatFailsIsReportedAndNothingIsLost) {
    const std::string log = path("iw-scratch.txt");
    const int rc = test::exit_code_in_child([&] {
        if (const int st = child_store(log); st != 0) return st;
        if (open_file(path("s.kin"), "SCRATCH") != "EMPTY" || IERR() != 0) return 91;
        rlimit lim{};
        if (::getrlimit(RLIMIT_FSIZE, &lim) != 0) return 92;
        const rlim_t room = lim.rlim_cur;
        lim.rlim_cur = 16384;
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 93;
        begin_file_changes();
        std::vector<Word> areas;
        for (Word i = 0; i < 40 && IERR() == 0; ++i) areas.push_back(write_area(1000, 1000 * i));
        const bool failed_write = IERR() < 0;
        if (failed_write) areas.pop_back();  // the area whose write failed
        IERR() = 0;
        if (commit_file_changes() && !failed_write) return 1;  // the failure went unnoticed
        lim.rlim_cur = room;
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 94;
        IERR() = 0;
        begin_file_changes();
        const Word more = write_area(1000, 777000);
        if (IERR() != 0 || !commit_file_changes()) return 3;
        for (std::size_t i = 0; i < areas.size(); ++i)
            if (!area_holds(areas[i], 1000, 1000 * static_cast<Word>(i))) return 4;
        if (!area_holds(more, 1000, 777000)) return 5;
        return reported(log) ? 0 : 6;  // 6: a status but no report
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace brx::dstest
