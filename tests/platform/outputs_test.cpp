// Outputs written through a temporary file and put in place only when
// complete, the refusals at their open, the session locks and the line
// numbers of formatted input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/recio.h"
#include "platform/shell.h"
#include "tests/support/test_support.h"

namespace brx::recio {
namespace {

namespace fs = std::filesystem;

class Outputs : public ::testing::Test {
protected:
    void SetUp() override { reset_platform(); }
    void TearDown() override { reset_platform(); }
    test::TempDir dir;
    std::string out = dir.file("out.txt");

    OpenSpec output() const {
        return {.file = out, .status = OpenStatus::New, .replace_when_complete = true, .keep_backup = true};
    }
    // Every name in the folder but the given ones.
    std::vector<std::string> others(const std::vector<std::string>& known) const {
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (std::find(known.begin(), known.end(), n) == known.end()) left.push_back(n);
        }
        return left;
    }
};

TEST_F(Outputs, AnOutputTakesThePlaceOfTheOldFileOnlyWhenClosedComplete) {
    struct Case {
        const char* what;
        std::function<void()> end;  // how the unit ends after its two lines
        bool replaced;
    };
    const std::vector<Case> cases = {
        {"closed and kept", [] { EXPECT_EQ(close(30, true), 0); }, true},
        {"closed and dropped", [] { EXPECT_EQ(close(30, false), 0); }, false},
        {"left open at the stop", [] { EXPECT_EQ(close_all(), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_file(out, "old\n");
        fs::remove(out + ".bak");
        ASSERT_EQ(open(30, output()), 0);
        // Until the close the old file is there as it was.
        ASSERT_EQ(write_line(30, "new 1"), 0);
        ASSERT_EQ(write_line(30, "new 2"), 0);
        ASSERT_EQ(flush(30), 0);
        EXPECT_EQ(test::read_file(out), "old\n");
        EXPECT_EQ(unit_of_file(out), 30);
        c.end();
        EXPECT_EQ(test::read_file(out), c.replaced ? "new 1\nnew 2\n" : "old\n");
        EXPECT_EQ(fs::exists(out + ".bak"), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(test::read_file(out + ".bak"), "old\n");
        }
        EXPECT_TRUE(others({"out.txt", "out.txt.bak"}).empty());
    }
}

// Under the guard of a command's outputs, a stop that came since the
// command began keeps a finished output from its name, a single one or a
// set, and the guard's account names it; one that comes after the output
// took its name changes nothing. Without a guard outputs take their names.
TEST_F(Outputs, AStopBeforeAnOutputTakesItsNameKeepsTheOldFile) {
    const std::string other = dir.file("other.txt");
    const auto write_new = [](int unit, const std::string& file) {
        ASSERT_EQ(
            open(unit, {.file = file, .status = OpenStatus::New, .replace_when_complete = true, .keep_backup = true}),
            0);
        ASSERT_EQ(write_line(unit, "new"), 0);
    };
    for (const bool set : {false, true}) {
        SCOPED_TRACE(set ? "a set" : "one output");
        test::write_file(out, "old\n");
        test::write_file(other, "old\n");
        fs::remove(out + ".bak");
        fs::remove(other + ".bak");
        guard_outputs(interrupt_count());
        write_new(30, out);
        write_new(31, other);
        request_abort();  // the stop, as Ctrl-C makes it
        const std::array<int, 2> units = {30, 31};
        if (set) {
            EXPECT_EQ(close_together(units), kStoppedBeforePlaced);
        } else {
            EXPECT_EQ(close(30), kStoppedBeforePlaced);
            EXPECT_EQ(close(31, false), 0);  // dropped by its command once the stop came
        }
        drop_abort_request();
        const GuardedOutputs seen = end_output_guard();
        EXPECT_TRUE(seen.placed.empty());
        EXPECT_EQ(seen.held_back, (std::vector<std::string>{out, other}));
        EXPECT_EQ(test::read_file(out), "old\n");
        EXPECT_EQ(test::read_file(other), "old\n");
        EXPECT_TRUE(others({"out.txt", "other.txt"}).empty());
    }
    // The stop after the output took its name; then no guard at all.
    guard_outputs(interrupt_count());
    write_new(30, out);
    EXPECT_EQ(close(30), 0);
    request_abort();
    write_new(31, other);
    drop_abort_request();
    const GuardedOutputs seen = end_output_guard();
    EXPECT_EQ(seen.placed, (std::vector<std::string>{out}));
    EXPECT_EQ(test::read_file(out), "new\n");
    EXPECT_EQ(test::read_file(out + ".bak"), "old\n");
    EXPECT_EQ(close(31), 0);
    EXPECT_EQ(test::read_file(other), "new\n");
}

TEST_F(Outputs, AnOutputThatCannotBeWrittenIsRefusedAtTheOpen) {
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string file;
        int status;
    };
    const std::string sub = dir.file("sub");
    const std::vector<Case> cases = {
        {"no write permission",
         [&] {
             test::write_file(out, "old\n");
             fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         out, kReadOnlyOrLocked},
        {"a folder of that name", [&] { fs::create_directory(sub); }, sub, kIsAFolder},
        {"no such folder", [] {}, dir.file("nowhere/out.txt"), kFolderNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        OpenSpec spec = output();
        spec.file = c.file;
        EXPECT_EQ(open(31, spec), c.status);
        EXPECT_FALSE(is_open(31));
        EXPECT_FALSE(fs::exists(c.file + ".bak"));
    }
    EXPECT_EQ(test::read_file(out), "old\n");
    EXPECT_TRUE(others({"out.txt", "sub"}).empty());
    EXPECT_NE(io_status_text(kIsAFolder).find("FOLDER"), std::string::npos);
    EXPECT_NE(io_status_text(kFolderNotFound).find("FOLDER"), std::string::npos);
}

TEST_F(Outputs, ALockedFileIsInUseAndRefusedToAnotherLockingOpen) {
    test::write_file(out, "log\n");
    EXPECT_FALSE(in_use(out));
    ASSERT_EQ(open(32, {.file = out, .status = OpenStatus::Old, .position = Position::Append, .lock = true}), 0);
    EXPECT_TRUE(in_use(out));
    ASSERT_EQ(close(32), 0);
    EXPECT_FALSE(in_use(out));
    // Another session holds the file: an open that locks is refused.
    const int fd = ::open(out.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(open(33, {.file = out, .status = OpenStatus::Old, .lock = true}), kReadOnlyOrLocked);
    EXPECT_FALSE(is_open(33));
    EXPECT_EQ(open(33, {.file = out, .status = OpenStatus::Old}), 0);  // no lock asked: opened
    EXPECT_EQ(close(33), 0);
    ::close(fd);
}

TEST_F(Outputs, TheLineNumberOfFormattedInputFollowsReadsRewindsAndBackspaces) {
    test::write_file(out, "a\nb\nc\n");
    ASSERT_EQ(open(34, {.file = out, .status = OpenStatus::Old, .action = Action::Read}), 0);
    std::string line;
    EXPECT_EQ(line_number(34), 0);
    ASSERT_EQ(read_line(34, line), 0);
    ASSERT_EQ(read_line(34, line), 0);
    EXPECT_EQ(line_number(34), 2);
    ASSERT_EQ(backspace(34), 0);
    EXPECT_EQ(line_number(34), 1);
    ASSERT_EQ(read_line(34, line), 0);
    EXPECT_EQ(line, "b");
    EXPECT_EQ(line_number(34), 2);
    ASSERT_EQ(rewind(34), 0);
    EXPECT_EQ(line_number(34), 0);
    EXPECT_EQ(close(34), 0);
}

TEST_F(Outputs, ADeviceOfTheOutputsNameIsWrittenInPlace) {
    OpenSpec spec = output();
    spec.file = "/dev/null";
    ASSERT_EQ(open(35, spec), 0);
    EXPECT_EQ(write_line(35, "nothing"), 0);
    EXPECT_EQ(close(35), 0);
    EXPECT_FALSE(fs::exists("/dev/null.bak"));
    EXPECT_FALSE(fs::is_regular_file("/dev/null"));
}

// One complete output of the sessions below: kLines equal lines and "end".
constexpr int kLines = 40;

std::string session_output(int writer, int round) {
    std::string text;
    for (int i = 0; i < kLines; ++i)
        text += "writer " + std::to_string(writer) + " round " + std::to_string(round) + "\n";
    return text + "end\n";
}

bool complete(const std::string& text) {
    if (text.size() < 4 || !text.ends_with("end\n")) return false;
    const std::size_t first_end = text.find('\n');
    const std::string first = text.substr(0, first_end + 1);
    std::string expected;
    for (int i = 0; i < kLines; ++i) expected += first;
    return text == expected + "end\n";
}

// Four sessions write one output name in one folder, over and over, while
// the name is watched: it is there at every look, and what it holds is one
// session's whole output, as is its .bak.
TEST_F(Outputs, SessionsWritingOneNameNeverLeaveItMissingOrPartial) {
    constexpr int kWriters = 4;
    constexpr int kRounds = 150;
    test::write_file(out, session_output(9, 0));
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            test::limit_this_child();
            reset_platform();  // a session of its own: its own hidden names
            int failed = 0;
            for (int r = 1; r <= kRounds && failed == 0; ++r) {
                const std::string text = session_output(w, r);
                failed = open(40, output());
                std::size_t start = 0;
                while (failed == 0 && start < text.size()) {
                    const std::size_t lf = text.find('\n', start);
                    failed = write_line(40, std::string_view(text).substr(start, lf - start));
                    start = lf + 1;
                }
                if (const int st = close(40, failed == 0); failed == 0) failed = st;
            }
            ::_exit(failed == 0 ? 0 : failed % 250 + 1);
        }
        writers.push_back(pid);
    }
    int looks = 0, missing = 0, partial = 0, partial_backups = 0;
    for (std::size_t running = writers.size(); running > 0;) {
        ++looks;
        const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ++missing;
        } else {
            std::string text;
            char buf[4096];
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
            ::close(fd);
            if (!complete(text)) ++partial;
        }
        if (fs::exists(out + ".bak") && !complete(test::read_file(out + ".bak"))) ++partial_backups;
        for (pid_t& pid : writers) {
            int status = 0;
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "a writer failed: " << WEXITSTATUS(status);
                pid = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(missing, 0) << "of " << looks << " looks";
    EXPECT_EQ(partial, 0) << "of " << looks << " looks";
    EXPECT_EQ(partial_backups, 0) << "of " << looks << " looks";
    EXPECT_TRUE(complete(test::read_file(out)));
    EXPECT_TRUE(complete(test::read_file(out + ".bak")));
    EXPECT_TRUE(others({"out.txt", "out.txt.bak"}).empty());
}

// A killed run leaves its hidden temporary behind; the next open of an
// output in that folder removes it, and those of the folder's other outputs
// that no session holds. A temporary that a live session holds stays.
TEST_F(Outputs, TheNextWriterOfANameRemovesTheTemporariesAKilledRunLeft) {
    const std::string stale = dir.file(".out.txt.brx-0123456789ab");
    const std::string held = dir.file(".out.txt.brx-ba9876543210");
    const std::string other = dir.file(".other.txt.brx-0123456789ab");
    for (const std::string& f : {stale, held, other}) test::write_file(f, "half an output\n");
    const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(open(41, output()), 0);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_FALSE(fs::exists(other));  // another output's, that no session holds: the folder is used
    ASSERT_EQ(write_line(41, "whole"), 0);
    ASSERT_EQ(close(41), 0);
    EXPECT_EQ(test::read_file(out), "whole\n");
    ::close(fd);
    // The temporary of a live unit is locked: a second writer of the name
    // leaves it, and both outputs are put in place in turn.
    ASSERT_EQ(open(42, output()), 0);
    ASSERT_EQ(write_line(42, "first"), 0);
    ASSERT_EQ(open(43, output()), 0);
    ASSERT_EQ(write_line(43, "second"), 0);
    ASSERT_EQ(close(42), 0);
    EXPECT_EQ(test::read_file(out), "first\n");
    ASSERT_EQ(close(43), 0);
    EXPECT_EQ(test::read_file(out), "second\n");
    EXPECT_EQ(test::read_file(out + ".bak"), "first\n");
    EXPECT_TRUE(others({"out.txt", "out.txt.bak", ".out.txt.brx-ba9876543210"}).empty());
}

}  // namespace
}  // namespace brx::recio
