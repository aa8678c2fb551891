// A session's own files claimed by name, and outputs put in place as one
// set: what two claims of one name give, and what the next sweep of a folder
// does with each state a killed run can leave a set in.
#include "platform/recio.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace brx::recio {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

class SessionFiles : public ::testing::Test {
protected:
    void SetUp() override { reset_platform(); }
    void TearDown() override { reset_platform(); }
};

OpenSpec session_file(const std::string& path, OpenStatus status) {
    OpenSpec s;
    s.file = path;
    s.status = status;
    s.lock = true;
    s.keep_backup = status == OpenStatus::New;
    return s;
}

TEST_F(SessionFiles, ANameHeldByAnotherIsNeitherTakenNorMovedAside) {
    TempDir dir;
    const std::string log = dir.file("RUN.MLG");
    write_file(log, "the last run's log\n");
    ASSERT_EQ(open(40, session_file(log, OpenStatus::New)), 0);
    // The last run's log is kept as .bak; this one is new.
    EXPECT_EQ(read_file(log + ".bak"), "the last run's log\n");
    ASSERT_EQ(write_line(40, "first"), 0);
    ASSERT_EQ(close(40), 0);
    // Nothing hidden is left beside it.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".brx-"), std::string::npos) << e.path();
    // Another session holds it: a claim of the name, new or continued, is
    // refused and moves nothing.
    const int other = ::open(log.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(open(41, session_file(log, OpenStatus::New)), kReadOnlyOrLocked);
    EXPECT_EQ(open(42, session_file(log, OpenStatus::Old)), kReadOnlyOrLocked);
    EXPECT_EQ(read_file(log), "first\n");
    EXPECT_EQ(read_file(log + ".bak"), "the last run's log\n");
    ::close(other);
    // Free again, it is continued.
    OpenSpec cont = session_file(log, OpenStatus::Old);
    cont.position = Position::Append;
    ASSERT_EQ(open(43, cont), 0);
    ASSERT_EQ(write_line(43, "second"), 0);
    ASSERT_EQ(close(43), 0);
    EXPECT_EQ(read_file(log), "first\nsecond\n");
}

TEST_F(SessionFiles, AFolderInItsPlaceOrInThatOfItsBakIsRefused) {
    TempDir dir;
    const std::string a = dir.file("A.MLG"), b = dir.file("B.MLG");
    fs::create_directory(a);
    write_file(b, "old\n");
    fs::create_directory(b + ".bak");
    EXPECT_EQ(open(40, session_file(a, OpenStatus::New)), kIsAFolder);
    EXPECT_EQ(open(40, session_file(a, OpenStatus::Old)), kIsAFolder);
    EXPECT_EQ(open(41, session_file(b, OpenStatus::New)), kIsAFolder);
    EXPECT_EQ(refused_file(a, kIsAFolder), a);
    EXPECT_EQ(refused_file(b, kIsAFolder), b + ".bak");
    EXPECT_EQ(refused_file(b, kFileNotFound), b);
    EXPECT_TRUE(fs::is_directory(a));
    EXPECT_EQ(read_file(b), "old\n");
}

// ---- sets --------------------------------------------------------------------------------

OpenSpec output(const std::string& path) {
    OpenSpec s;
    s.file = path;
    s.status = OpenStatus::New;
    s.replace_when_complete = true;
    s.keep_backup = true;
    return s;
}

TEST_F(SessionFiles, OutputsClosedTogetherAreAllPutInPlace) {
    TempDir dir;
    fs::create_directory(dir.file("other"));
    const std::vector<std::string> names = {dir.file("a.OUT"), dir.file("b.OUT"), dir.file("other/c.OUT")};
    for (const std::string& n : names) write_file(n, "old\n");
    std::vector<int> units;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const int unit = 50 + static_cast<int>(k);
        ASSERT_EQ(open(unit, output(names[k])), 0);
        ASSERT_EQ(write_line(unit, "new"), 0);
        units.push_back(unit);
        EXPECT_EQ(read_file(names[k]), "old\n");
    }
    ASSERT_EQ(close_together(units), 0);
    for (const std::string& n : names) {
        EXPECT_EQ(read_file(n), "new\n") << n;
        EXPECT_EQ(read_file(n + ".bak"), "old\n") << n;
    }
    for (const fs::path& d : {dir.path(), dir.path() / "other"})
        for (const auto& e : fs::directory_iterator(d))
            EXPECT_EQ(e.path().filename().string().find(".brx-"), std::string::npos) << e.path();
}

// What a killed run leaves: the outputs old, their complete temporaries
// beside them, and the set files that stand (SET lists them all).
struct Planted {
    std::vector<std::string> outputs, temps;
    std::vector<std::string> set_files;
};

std::string field(const std::string& s) { return std::to_string(s.size()) + " " + s; }

Planted plant(const TempDir& dir, const std::vector<bool>& standing, int already_placed) {
    Planted p;
    fs::create_directories(dir.file("b"));
    for (const char* n : {"x.OUT", "y.OUT", "b/z.OUT"}) {
        p.outputs.push_back(dir.file(n));
        p.temps.push_back(dir.file(std::string(n).find('/') == std::string::npos
                                       ? std::string(".") + n + ".brx-0123456789ab"
                                       : std::string("b/.z.OUT.brx-0123456789ab")));
    }
    for (std::size_t k = 0; k < p.outputs.size(); ++k) {
        write_file(p.outputs[k], "old\n");
        write_file(p.temps[k], "new\n");
    }
    // Outputs the killed run had put in place already.
    for (int k = 0; k < already_placed; ++k) {
        fs::copy_file(p.outputs[static_cast<std::size_t>(k)], p.outputs[static_cast<std::size_t>(k)] + ".bak");
        fs::rename(p.temps[static_cast<std::size_t>(k)], p.outputs[static_cast<std::size_t>(k)]);
    }
    const std::vector<std::string> markers = {dir.file(".brx-set-00000000abcd"), dir.file("b/.brx-set-00000000abcd")};
    std::string text = "BRXSET1\n";
    for (const std::string& m : markers) text += "M " + field(m) + "\n";
    for (std::size_t k = 0; k < p.outputs.size(); ++k)
        text += "O 1 " + field(p.temps[k]) + " " + field(p.outputs[k]) + "\n";
    text += "END\n";
    for (std::size_t k = 0; k < markers.size(); ++k)
        if (standing[k]) {
            write_file(markers[k], text);
            p.set_files.push_back(markers[k]);
        }
    return p;
}

TEST_F(SessionFiles, ASetKilledOnceItCountedIsFinishedByTheNextSweep) {
    for (int placed : {0, 1, 2, 3}) {
        SCOPED_TRACE(placed);
        TempDir dir;
        const Planted p = plant(dir, {true, true}, placed);
        finish_interrupted_sets(dir.path().string());
        for (const std::string& o : p.outputs) {
            EXPECT_EQ(read_file(o), "new\n") << o;
            EXPECT_EQ(read_file(o + ".bak"), "old\n") << o;
        }
        for (const std::string& m : p.set_files) EXPECT_FALSE(fs::exists(m)) << m;
    }
}

TEST_F(SessionFiles, ASetKilledBeforeItCountedIsDroppedAndItsOutputsStayOld) {
    TempDir dir;
    // The set file of the second folder was not yet under its name.
    const Planted p = plant(dir, {true, false}, 0);
    finish_interrupted_sets((dir.path() / "b").string());  // no set file there: nothing is decided
    for (const std::string& t : p.temps) EXPECT_TRUE(fs::exists(t)) << t;
    finish_interrupted_sets(dir.path().string());
    for (const std::string& o : p.outputs) EXPECT_EQ(read_file(o), "old\n") << o;
    for (const std::string& t : p.temps) EXPECT_FALSE(fs::exists(t)) << t;
    for (const std::string& m : p.set_files) EXPECT_FALSE(fs::exists(m)) << m;
}

TEST_F(SessionFiles, ASetItsSessionStillHoldsIsLeftToIt) {
    TempDir dir;
    const Planted p = plant(dir, {true, true}, 0);
    const int fd = ::open(p.set_files[1].c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    finish_interrupted_sets(dir.path().string());
    for (const std::string& o : p.outputs) EXPECT_EQ(read_file(o), "old\n") << o;
    for (const std::string& m : p.set_files) EXPECT_TRUE(fs::exists(m)) << m;
    ::close(fd);
    // Its session gone, the next sweep finishes it; so does the open of an
    // output in that folder.
    ASSERT_EQ(open(60, output(dir.file("w.OUT"))), 0);
    ASSERT_EQ(close(60), 0);
    for (const std::string& o : p.outputs) EXPECT_EQ(read_file(o), "new\n") << o;
}

}  // namespace
}  // namespace brx::recio
