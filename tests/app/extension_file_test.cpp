// The extension working file: a working file given a maximum size by SET
// EXTENSION-WORKING-FILE goes on in its extension file past that size. A
// READ larger than the maximum is stored whole, WRITE gives back the model
// as it was read, and an OPEN of the working file in a later session finds
// its extension and reads the model again; the working file itself stays
// within its maximum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/kif_records.h"
#include "tests/support/test_support.h"

namespace brx::test {
namespace {

namespace fs = std::filesystem;

// The chain of beams with two result cases of node displacements: every
// kind of area the working file holds (records of one and of two
// reference values, their pointer tables, texts of the cases).
std::vector<KifRec> model(int nodes) {
    std::vector<KifRec> m = chain_model(nodes);
    for (int c = 1; c <= 2; ++c)
        m.push_back({"RDRESREF", {10, float(c), 1, float(10 * c), 0, 0, 1, 1, 1, 0.5f}});
    m.push_back({"RVNODDIS", {-4, 2, 2, float(nodes)}});
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= nodes; ++n)
            m.push_back({"RVNODDIS", {12, float(c), float(n), 0.001f * float(n * c), -0.5f * float(c), 0, 0, 0, 0,
                                      0, 0, 0}});
    return m;
}

constexpr int kNodes = 6000;
constexpr std::uintmax_t kMaxBytes = 200000;  // the working file's maximum: well below what the model takes

TEST(ExtensionWorkingFile, ReadPastTheMaximumWrittenBackAndFoundAgain) {
    TempDir dir;
    write_kif(dir.file("m.KIF"), model(kNodes));
    // The model as a scratch working file gives it back.
    const RunResult ref = batch_run(dir, " READ KIF-FORMATTED ' ' m ALL\n WRITE KIF-FORMATTED ' ' ref ALL\n");
    ASSERT_EQ(ref.exit_code, 0) << ref.out;
    const Records want = by_type(read_kif(dir.file("ref.KIF")));
    ASSERT_GE(want.at("RVNODDIS").size(), 2u * kNodes);
    const RunResult r = batch_run(dir,
                                  " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                  " SET EXTENSION-WORKING-FILE ' ' more " +
                                      std::to_string(kMaxBytes) +
                                      " END\n"
                                      " READ KIF-FORMATTED ' ' m ALL\n"
                                      " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "EXTENSION WORKING FILE OPENED.")) << r.out;
    EXPECT_FALSE(contains(r.out, "outside file limit")) << r.out;
    EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want));
    // The working file keeps to its maximum (and the sector that holds its
    // last word); the rest is in the extension file.
    ASSERT_TRUE(fs::exists(dir.file("more.KIN2")));
    EXPECT_LE(fs::file_size(dir.file("work.KIN")), kMaxBytes + 4096 * 8);
    EXPECT_GT(fs::file_size(dir.file("more.KIN2")), fs::file_size(dir.file("work.KIN")));

    // A later session: the head of the working file names its extension.
    for (const char* mode : {"READ-ONLY", "WRITE-PERMITTED"}) {
        fs::remove(dir.file("out.KIF"));
        const RunResult again = batch_run(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' work OLD ") + mode +
                                                   "\n WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(again.exit_code, 0) << mode << again.out;
        EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want)) << mode;
    }
}

// A scratch working file (no OPEN before the READ) given an extension file:
// the model read past the maximum is written back whole, and the extension
// file, a scratch file as its working file is, leaves nothing in the folder
// when the run ends; a file of its name already there is left as it was.
TEST(ExtensionWorkingFile, AScratchWorkingFileLeavesNoExtensionFileBehind) {
    TempDir dir;
    write_kif(dir.file("m.KIF"), model(kNodes));
    const RunResult ref = batch_run(dir, " READ KIF-FORMATTED ' ' m ALL\n WRITE KIF-FORMATTED ' ' ref ALL\n");
    ASSERT_EQ(ref.exit_code, 0) << ref.out;
    const Records want = by_type(read_kif(dir.file("ref.KIF")));
    write_file(dir.file("more.KIN2"), "a file of the user's\n");
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(dir.path())) before.insert(e.path().filename().string());
    const RunResult r = batch_run(dir, " SET EXTENSION-WORKING-FILE ' ' more " + std::to_string(kMaxBytes) +
                                           " END\n READ KIF-FORMATTED ' ' m ALL\n WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "EXTENSION WORKING FILE OPENED.")) << r.out;
    EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want));
    EXPECT_EQ(read_file(dir.file("more.KIN2")), "a file of the user's\n");
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(before.count(name) > 0 || name == "out.KIF" || name == "BRENDAX.MLG.bak") << name << " is left";
    }
}

// ---- The bond of the working file and its extension file ----------------------

// A folder with work.KIN going on in more.KIN2, holding the model of m.KIF,
// and what WRITE gives of that model.
class ExtensionChain : public ::testing::Test {
protected:
    void SetUp() override {
        write_kif(dir.file("m.KIF"), model(kNodes));
        write_kif(dir.file("small.KIF"), chain_model(3));
        const RunResult r = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n"
                                           " SET EXTENSION-WORKING-FILE ' ' more " +
                                               std::to_string(kMaxBytes) +
                                               " END\n READ KIF-FORMATTED ' ' m ALL\n"
                                               " WRITE KIF-FORMATTED ' ' ref ALL\n");
        ASSERT_EQ(r.exit_code, 0) << r.out;
        ASSERT_TRUE(fs::exists(dir.file("more.KIN2")));
        want = by_type(read_kif(dir.file("ref.KIF")));
    }
    // The session OPEN of NAME, then WRITE of what it holds to out.KIF.
    RunResult open_and_write(const std::string& name) {
        fs::remove(dir.file("out.KIF"));
        return batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' " + name + " OLD WRITE-PERMITTED\n"
                              " WRITE KIF-FORMATTED ' ' out ALL\n");
    }
    TempDir dir;
    Records want;
};

// The 4-byte word offset of the head record NAME in the first sector of the
// data file PATH (its words: 8 x 256 + 3, the name, L, L - 1 data words);
// -1 when there is none.
std::ptrdiff_t head_record_at(const std::vector<std::int32_t>& words, const std::string& name) {
    std::size_t at = 0;
    while (at + 4 <= words.size() && words[at] == 8 * 256 + 3) {
        std::string n(8, ' ');
        std::memcpy(n.data(), &words[at + 1], 8);
        if (n.substr(0, n.find_last_not_of(' ') + 1) == name) return static_cast<std::ptrdiff_t>(at);
        if (words[at + 3] < 1) break;
        at += 3 + static_cast<std::size_t>(words[at + 3]);
    }
    return -1;
}

std::vector<std::int32_t> first_words(const fs::path& path) {
    std::vector<std::int32_t> w(2048);
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(w.data()), 8192);
    return w;
}

void put_word(const fs::path& path, std::ptrdiff_t at, const void* bytes, std::size_t n) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(at * 4);
    f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
}

TEST_F(ExtensionChain, ACopyInTheSameFolderIsRefusedAndTheExtensionLeftAsItWas) {
    fs::copy_file(dir.file("work.KIN"), dir.file("copy.KIN"));
    const std::string ext_before = read_file(dir.file("more.KIN2"));
    const std::string work_before = read_file(dir.file("work.KIN"));
    // A command that would write the chain of the copy, were it opened.
    const RunResult r = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' copy OLD WRITE-PERMITTED\n"
                                       " READ KIF-FORMATTED ' ' small ALL\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "THE EXTENSION FILE BELONGS TO ANOTHER WORKING FILE (work.KIN):")) << r.out;
    EXPECT_TRUE(contains(r.out, "copy.KIN")) << r.out;
    EXPECT_TRUE(contains(r.out, "more.KIN2")) << r.out;
    EXPECT_TRUE(read_file(dir.file("more.KIN2")) == ext_before);
    EXPECT_TRUE(read_file(dir.file("work.KIN")) == work_before);
    // The original still opens and holds its model.
    const RunResult again = open_and_write("work");
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want));
}

// An extension file named by READ KIN-DIRECT-ACCESS as if it were a
// working file is opened only through its working file: refused, and not
// written; the chain opens as before.
TEST_F(ExtensionChain, AnExtensionFileNamedOnItsOwnIsRefusedAndNotWritten) {
    const std::string ext_before = read_file(dir.file("more.KIN2"));
    const std::string work_before = read_file(dir.file("work.KIN"));
    const RunResult r = batch_run(dir, " READ KIN-DIRECT-ACCESS ' ' more.KIN2.\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "THE FILE IS AN EXTENSION FILE, OPENED ONLY THROUGH ITS WORKING FILE:")) << r.out;
    EXPECT_TRUE(read_file(dir.file("more.KIN2")) == ext_before);
    EXPECT_TRUE(read_file(dir.file("work.KIN")) == work_before);
    const RunResult again = open_and_write("work");
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want));
}

TEST_F(ExtensionChain, ABackupRestoredAfterALaterCommandIsRefused) {
    fs::copy_file(dir.file("work.KIN"), dir.file("backup.KIN"));
    const RunResult later = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                           " READ KIF-FORMATTED ' ' m ALL\n");
    ASSERT_EQ(later.exit_code, 0) << later.out;
    fs::copy_file(dir.file("backup.KIN"), dir.file("work.KIN"), fs::copy_options::overwrite_existing);
    const std::string ext_before = read_file(dir.file("more.KIN2"));
    const std::string work_before = read_file(dir.file("work.KIN"));
    const RunResult r = open_and_write("work");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "THE WORKING FILE AND ITS EXTENSION FILE ARE OF DIFFERENT MOMENTS:")) << r.out;
    EXPECT_TRUE(contains(r.out, "more.KIN2")) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("out.KIF"))) << r.out;
    EXPECT_TRUE(read_file(dir.file("more.KIN2")) == ext_before);
    EXPECT_TRUE(read_file(dir.file("work.KIN")) == work_before);
}

TEST_F(ExtensionChain, ReopenedAfterCommandsThatWriteAndReplayedElsewhere) {
    const std::string journal = read_file(dir.file("session.JNL"));
    // Commands that write the chain keep the file and its extension together.
    const RunResult more = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                          " READ KIF-FORMATTED ' ' small ALL\n");
    ASSERT_EQ(more.exit_code, 0) << more.out;
    const RunResult r = open_and_write("work");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The journal of the first session run elsewhere makes a chain of its own.
    TempDir replay;
    fs::copy_file(dir.file("m.KIF"), replay.file("m.KIF"));
    write_file(replay.file("again.JNL"), journal);
    const RunResult again = run_brendax({"/NAME=replay", "/FORCED-EXIT", "/COMMAND=again"}, replay.path());
    ASSERT_EQ(again.exit_code, 0) << again.out;
    fs::remove(replay.file("ref.KIF"));
    const RunResult opened = batch_run(replay, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n"
                                               " WRITE KIF-FORMATTED ' ' ref ALL\n");
    ASSERT_EQ(opened.exit_code, 0) << opened.out;
    EXPECT_TRUE(same_records(by_type(read_kif(replay.file("ref.KIF"))), want)) << opened.out;
}

TEST_F(ExtensionChain, AChainWithoutTheMarkOpensAsBefore) {
    // The heads as a chain made before the mark: no identity in the link,
    // no mark record in the extension.
    const std::ptrdiff_t link = head_record_at(first_words(dir.file("work.KIN")), "EXTEND");
    const std::ptrdiff_t mark = head_record_at(first_words(dir.file("more.KIN2")), "CHAINID");
    ASSERT_GE(link, 0);
    ASSERT_GE(mark, 0);
    const std::int32_t zeros[2] = {0, 0};
    put_word(dir.file("work.KIN"), link + 5, zeros, sizeof zeros);
    put_word(dir.file("more.KIN2"), mark + 1, "IEND    ", 8);
    const RunResult r = open_and_write("work");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want));
    // A command that writes it leaves it without the mark, and it opens again.
    const RunResult w = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                       " CHANGE RESULTCASE-NAME ALL 10 1 0 LC1 'first' END\n");
    ASSERT_EQ(w.exit_code, 0) << w.out;
    EXPECT_EQ(head_record_at(first_words(dir.file("more.KIN2")), "CHAINID"), -1);
    EXPECT_EQ(first_words(dir.file("work.KIN"))[static_cast<std::size_t>(link + 5)], 0);
    const RunResult again = open_and_write("work");
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(contains(read_file(dir.file("out.KIF")), "LC1")) << again.out;
}

// A working file whose first free word is out of step with what its chain
// holds (set into the head, or far past the extension file's end) hands
// out areas right past the words the chain has written, the extension
// file's among them: a command that writes after it loses nothing of the
// model, and the extension file does not grow towards the mark.
TEST_F(ExtensionChain, AMarkOutOfStepWithTheChainGoesPastWhatTheChainHolds) {
    const std::string work = read_file(dir.file("work.KIN"));
    const std::string ext = read_file(dir.file("more.KIN2"));
    const std::ptrdiff_t alloc = head_record_at(first_words(dir.file("work.KIN")), "ALLOCATE");
    ASSERT_GE(alloc, 0);
    for (const std::int64_t mark : {std::int64_t{0}, std::int64_t{1} << 37}) {
        SCOPED_TRACE(mark);
        write_file(dir.file("work.KIN"), work);
        write_file(dir.file("more.KIN2"), ext);
        put_word(dir.file("work.KIN"), alloc + 12, &mark, sizeof mark);  // the fifth account word
        const RunResult w = batch_run(dir,
                                      " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                      " CHANGE RESULTCASE-NAME ALL 10 1 0 LC1 'first' END\n");
        ASSERT_EQ(w.exit_code, 0) << w.out;
        EXPECT_TRUE(contains(w.out, "THE ALLOCATION ACCOUNT OF THE FILE")) << w.out;
        EXPECT_LT(fs::file_size(dir.file("more.KIN2")), 2 * ext.size());
        const RunResult again = open_and_write("work");
        ASSERT_EQ(again.exit_code, 0) << again.out;
        Records got = by_type(read_kif(dir.file("out.KIF")));
        EXPECT_TRUE(contains(read_file(dir.file("out.KIF")), "LC1")) << again.out;
        got.erase("TDRESREF");
        EXPECT_TRUE(same_records(got, want)) << again.out;
    }
}

// ---- Copies, restores and other chains ---------------------------------------------

// The program run in the folder DIR on COMMANDS.
RunResult run_in(const fs::path& dir, const std::string& commands) {
    write_file((dir / "cmds.JNL").string(), commands);
    return run_brendax({"/NAME=session", "/FORCED-EXIT", "/COMMAND=cmds"}, dir);
}

const std::string kRename = " CHANGE RESULTCASE-NAME ALL 10 1 0 LC1 'first' END\n";

// A working file whose extension file lies apart from its folder (its
// prefix absolute, or relative to a parent folder): a copy of the folder
// (cp -a) holds a working file that names the original's extension file. A
// command in the copy never writes it: the copy is refused for writing,
// with a message that names both files, and neither is changed; it opens
// READ-ONLY; the original goes on as before.
TEST(ExtensionChainCopies, ACopyWhoseExtensionStayedWhereItWasNeverWritesIt) {
    for (const bool absolute : {true, false}) {
        SCOPED_TRACE(absolute ? "absolute prefix" : "prefix relative to a parent folder");
        TempDir root;
        const fs::path p = root.path() / "P", c = root.path() / "C", ext = root.path() / "ext";
        fs::create_directories(p);
        fs::create_directories(ext);
        write_kif((p / "m.KIF").string(), model(kNodes));
        const std::string prefix = absolute ? "'" + ext.string() + "/'" : "'../ext/'";
        const RunResult made = run_in(p, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n SET EXTENSION-WORKING-FILE " + prefix +
                                             " more " + std::to_string(kMaxBytes) +
                                             " END\n READ KIF-FORMATTED ' ' m ALL\n WRITE KIF-FORMATTED ' ' ref ALL\n");
        ASSERT_EQ(made.exit_code, 0) << made.out;
        ASSERT_TRUE(fs::exists(ext / "more.KIN2"));
        const Records want = by_type(read_kif((p / "ref.KIF").string()));
        fs::copy(p, c, fs::copy_options::recursive);
        const std::string more = read_file((ext / "more.KIN2").string()), work = read_file((c / "work.KIN").string());
        const RunResult r = run_in(c, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n" + kRename);
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, "THE EXTENSION FILE BELONGS TO ANOTHER WORKING FILE (work.KIN):")) << r.out;
        EXPECT_TRUE(contains(r.out, "more.KIN2")) << r.out;
        EXPECT_TRUE(contains(r.out, "NEITHER FILE IS CHANGED: work.KIN")) << r.out;
        EXPECT_TRUE(read_file((ext / "more.KIN2").string()) == more) << "the original's extension was written";
        EXPECT_TRUE(read_file((c / "work.KIN").string()) == work);
        const RunResult read = run_in(c, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n"
                                         " WRITE KIF-FORMATTED ' ' out ALL\n");
        ASSERT_EQ(read.exit_code, 0) << read.out;
        EXPECT_TRUE(same_records(by_type(read_kif((c / "out.KIF").string())), want));
        const RunResult original = run_in(p, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n" + kRename);
        EXPECT_EQ(original.exit_code, 0) << original.out;
    }
}

// Two folders made by the same job on other data: B's extension file
// copied into A (over A's own) is of another chain. A is not opened, in any
// mode, and neither file is changed.
TEST_F(ExtensionChain, AnExtensionFileOfAnotherChainIsRefused) {
    TempDir b;
    write_kif(b.file("m.KIF"), model(kNodes / 2));
    const RunResult made = batch_run(b, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n SET EXTENSION-WORKING-FILE ' ' more " +
                                            std::to_string(kMaxBytes) + " END\n READ KIF-FORMATTED ' ' m ALL\n");
    ASSERT_EQ(made.exit_code, 0) << made.out;
    fs::copy_file(b.file("more.KIN2"), dir.file("more.KIN2"), fs::copy_options::overwrite_existing);
    const std::string more = read_file(dir.file("more.KIN2")), work = read_file(dir.file("work.KIN"));
    for (const char* mode : {"READ-ONLY", "WRITE-PERMITTED"}) {
        SCOPED_TRACE(mode);
        fs::remove(dir.file("out.KIF"));
        const RunResult r = batch_run(dir, std::string(" OPEN KIN-DIRECT-ACCESS ' ' work OLD ") + mode +
                                               "\n WRITE KIF-FORMATTED ' ' out ALL\n");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_TRUE(contains(r.out, "THE EXTENSION FILE IS OF ANOTHER CHAIN THAN THE WORKING FILE")) << r.out;
        EXPECT_FALSE(fs::exists(dir.file("out.KIF")));
        EXPECT_TRUE(read_file(dir.file("more.KIN2")) == more);
        EXPECT_TRUE(read_file(dir.file("work.KIN")) == work);
    }
}

// A chain whose files all moved is its own: a folder copied whole (the
// extension's prefix its own folder), a working file renamed, both files
// put back from a backup as new files. Each opens and works, and the first
// command that writes it stamps it as a chain of its own: the original's
// extension file copied into the copy afterwards is refused.
TEST_F(ExtensionChain, AChainCopiedRenamedOrRestoredWholeIsItsOwn) {
    TempDir copy, backup, renamed;
    for (const TempDir* d : {&copy, &backup, &renamed})
        for (const char* f : {"work.KIN", "more.KIN2", "small.KIF"}) fs::copy_file(dir.file(f), d->file(f));
    // Copied whole.
    const RunResult changed = batch_run(copy, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n" + kRename +
                                                  " WRITE KIF-FORMATTED ' ' out ALL\n");
    ASSERT_EQ(changed.exit_code, 0) << changed.out;
    EXPECT_TRUE(contains(read_file(copy.file("out.KIF")), "LC1"));
    fs::copy_file(dir.file("more.KIN2"), copy.file("more.KIN2"), fs::copy_options::overwrite_existing);
    const RunResult mixed = batch_run(copy, " OPEN KIN-DIRECT-ACCESS ' ' work OLD READ-ONLY\n");
    EXPECT_EQ(mixed.exit_code, 1) << mixed.out;
    EXPECT_TRUE(contains(mixed.out, "THE EXTENSION FILE IS OF ANOTHER CHAIN THAN THE WORKING FILE")) << mixed.out;
    // Renamed.
    fs::rename(renamed.file("work.KIN"), renamed.file("other.KIN"));
    const RunResult other = batch_run(renamed, " OPEN KIN-DIRECT-ACCESS ' ' other OLD WRITE-PERMITTED\n" + kRename);
    EXPECT_EQ(other.exit_code, 0) << other.out;
    // A later command in the folder, then both files put back from the
    // backup as new files.
    const RunResult later = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n"
                                           " READ KIF-FORMATTED ' ' small ALL\n");
    ASSERT_EQ(later.exit_code, 0) << later.out;
    for (const char* f : {"work.KIN", "more.KIN2"}) {
        fs::remove(dir.file(f));
        fs::copy_file(backup.file(f), dir.file(f));
    }
    const RunResult restored = open_and_write("work");
    ASSERT_EQ(restored.exit_code, 0) << restored.out;
    EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want));
    const RunResult again = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n" + kRename);
    EXPECT_EQ(again.exit_code, 0) << again.out;
}

// The head records of the data file PATH in order, as a reader built to the
// file format walks them: it knows KULMEX, FILENAME, ALLOCATE, RESULTS and
// EXTEND, and stops at the first record it does not know.
std::vector<std::string> known_head(const fs::path& path) {
    const std::vector<std::int32_t> w = first_words(path);
    std::vector<std::string> names;
    for (std::size_t at = 0; at + 4 <= w.size() && w[at] == 8 * 256 + 3 && w[at + 3] >= 1;
         at += 3 + static_cast<std::size_t>(w[at + 3])) {
        std::string n(8, ' ');
        std::memcpy(n.data(), &w[at + 1], 8);
        n = n.substr(0, n.find_last_not_of(' ') + 1);
        names.push_back(n);
        if (n != "KULMEX" && n != "FILENAME" && n != "ALLOCATE" && n != "RESULTS" && n != "EXTEND") break;
    }
    return names;
}

// In a chain of three files the middle one names the file it goes on in
// before its own mark, so that a reader built to the file format finds the
// third file; a chain written the other way round (by the version before)
// opens as well, and a command that writes it keeps it whole.
TEST(ExtensionChainOrder, AnExtensionThatGoesOnNamesItsNextFileBeforeItsMark) {
    TempDir dir;
    write_kif(dir.file("m.KIF"), model(kNodes));
    const std::string set = " SET EXTENSION-WORKING-FILE ' ' more " + std::to_string(kMaxBytes) + " END\n";
    const RunResult made = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work NEW\n" + set + set +
                                              " READ KIF-FORMATTED ' ' m ALL\n WRITE KIF-FORMATTED ' ' ref ALL\n");
    ASSERT_EQ(made.exit_code, 0) << made.out;
    ASSERT_TRUE(fs::exists(dir.file("more.KIN3")));
    const Records want = by_type(read_kif(dir.file("ref.KIF")));
    const std::vector<std::string> known = known_head(dir.file("more.KIN2"));
    ASSERT_FALSE(known.empty());
    EXPECT_EQ(known.back(), "CHAINID");
    EXPECT_NE(std::find(known.begin(), known.end(), "EXTEND"), known.end()) << "a reader does not find more.KIN3";
    // The head as the version before wrote it: the mark before the link.
    std::vector<std::int32_t> w = first_words(dir.file("more.KIN2"));
    const std::ptrdiff_t link = head_record_at(w, "EXTEND"), mark = head_record_at(w, "CHAINID");
    ASSERT_GT(mark, link);
    const auto record = [&w](std::ptrdiff_t at) {
        return std::vector<std::int32_t>(w.begin() + at, w.begin() + at + 3 + w[static_cast<std::size_t>(at + 3)]);
    };
    std::vector<std::int32_t> swapped = record(mark);
    const std::vector<std::int32_t> extend = record(link);
    swapped.insert(swapped.end(), extend.begin(), extend.end());
    put_word(dir.file("more.KIN2"), link, swapped.data(), swapped.size() * 4);
    ASSERT_EQ(known_head(dir.file("more.KIN2")).back(), "CHAINID");
    const auto open_and_write = [&dir](const std::string& mode) {
        fs::remove(dir.file("out.KIF"));
        return batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD " + mode + "\n WRITE KIF-FORMATTED ' ' out ALL\n");
    };
    const RunResult old_order = open_and_write("READ-ONLY");
    ASSERT_EQ(old_order.exit_code, 0) << old_order.out;
    EXPECT_TRUE(same_records(by_type(read_kif(dir.file("out.KIF"))), want));
    const RunResult w2 = batch_run(dir, " OPEN KIN-DIRECT-ACCESS ' ' work OLD WRITE-PERMITTED\n" + kRename);
    ASSERT_EQ(w2.exit_code, 0) << w2.out;
    const RunResult again = open_and_write("WRITE-PERMITTED");
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(contains(read_file(dir.file("out.KIF")), "LC1")) << again.out;
    const Records now = by_type(read_kif(dir.file("out.KIF")));
    for (const char* kind : {"GNODE", "GCOORD", "GELMNT1", "RVNODDIS"})
        EXPECT_TRUE(same_records({{kind, now.at(kind)}}, {{kind, want.at(kind)}})) << kind;
}

}  // namespace
}  // namespace brx::test
