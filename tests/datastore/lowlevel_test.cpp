// Packed text, the byte layer and the system I/O level.
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <cstring>
#include <filesystem>
#include <functional>

#include "datastore/datastore.h"
#include "datastore/internal/cio.h"
#include "datastore/internal/sysio.h"
#include "tests/datastore/ds_fixture.h"

namespace brx::dstest {
namespace {

using PackTextTest = DsTest;
using CioTest = DsTest;
using SysIoTest = DsTest;

TEST_F(PackTextTest, PackAndUnpack) {
    struct Case {
        std::string text;
        Word nchar, nwords, header;
    };
    const Case cases[] = {{"DATE", 4, 2, 1026},
                          {std::string(100, 'A'), 80, 21, 20501},
                          {"", 0, 2, 2},
                          {"ABCDEFGH", 8, 3, 2051},
                          {"NODES ", 6, 3, 1539}};
    for (const auto& c : cases) {
        FixedText t(c.text.size(), c.text);
        std::array<std::int32_t, 21> w{};
        Word nchar = -1, nwords = -1;
        TXPK00(t, nchar, w, nwords, 1);
        EXPECT_EQ(nchar, c.nchar) << c.text;
        EXPECT_EQ(nwords, c.nwords) << c.text;
        EXPECT_EQ(w[0], c.header) << c.text;
    }
    FixedText date(4, "DATE"), back(10);
    std::array<std::int32_t, 21> w{};
    Word nchar = 0, nwords = 0;
    TXPK00(date, nchar, w, nwords, 1);
    TXPK00(back, nchar, w, nwords, 2);
    EXPECT_EQ(back.view(), "DATE      ");
    EXPECT_EQ(nchar, 4);
    // The empty text unpacks to blanks and 0 characters.
    FixedText empty(0);
    TXPK00(empty, nchar, w, nwords, 1);
    TXPK00(back, nchar, w, nwords, 2);
    EXPECT_TRUE(back.is_blank());
    EXPECT_EQ(nchar, 0);
}

TEST_F(PackTextTest, UnsoundHeadersUnpackBlank) {
    struct Case {
        std::int32_t header;
        bool sound;
    };
    const Case cases[] = {{3 * 256 + 3, true}, {9 * 256 + 3, false}, {1 * 256 + 4, false}, {-(3 * 256 + 3), false},
                          {90 * 256 + 24, false}};
    for (const auto& c : cases) {
        std::array<std::int32_t, 30> w{};
        w.fill(0x41414141);
        w[0] = c.header;
        FixedText t(12, "xxxxxxxxxxxx");
        Word nchar = 0, nwords = 0;
        TXPK00(t, nchar, w, nwords, 2);
        EXPECT_EQ(!t.is_blank(), c.sound) << c.header;
        EXPECT_EQ(nchar != 0, c.sound) << c.header;
    }
    // A header that names more words than the array holds.
    std::array<std::int32_t, 2> small{8 * 256 + 3, 0};
    EXPECT_EQ(unpack_text(small), "");
}

TEST_F(PackTextTest, SwappedTextsAreTurnedBack) {
    const Word unit = 5;
    std::array<Word, 3> words{};
    words[0] = 1539;
    std::memcpy(&words[1], "HGFE    ", 8);
    std::memcpy(&words[2], "  KJ    ", 8);
    auto native = words;
    EXPECT_EQ(SWTX00(unit, native), 0);
    EXPECT_EQ(native, words);
    IOPT00(2, unit);
    EXPECT_EQ(SWTX00(unit, words), 3);
    EXPECT_EQ(std::memcmp(&words[1], "EFGH    ", 8), 0);
    EXPECT_EQ(std::memcmp(&words[2], "JK      ", 8), 0);

    // A TEXT record: packed text from element 6, 4-byte elements reversed.
    std::vector<std::int32_t> rec(8, 0);
    rec[5] = 2 * 256 + 2;
    std::memcpy(&rec[6], "BA  ", 4);
    std::vector<std::int32_t> gnode = rec;
    EXPECT_EQ(SWRC00("GNODE", unit, gnode, 7), 0);
    EXPECT_EQ(gnode, rec);
    EXPECT_EQ(SWRC00("TEXT", unit, rec, 7), 0);
    EXPECT_EQ(std::memcmp(&rec[6], "  AB", 4), 0);
    // A header that runs past NVAL ends the walk with an error, nothing past it touched.
    std::vector<std::int32_t> bad(8, 0);
    bad[4] = 2 * 256 + 9;
    EXPECT_EQ(SWRC00("TDNODE", unit, bad, 8), -1);
    bad[4] = 0;  // a text of no words would not advance
    EXPECT_EQ(SWRC00("TDNODE", unit, bad, 8), -1);
}

// The text data groups come from the source installed, also when it comes
// after the built-in list was used; the data store's reset goes back to the
// built-in list.
TEST_F(PackTextTest, TextGroupSourceTakesEffectWhenInstalled) {
    const Word unit = 5;
    std::vector<std::int32_t> rec(8, 0);
    rec[4] = 2 * 256 + 2;  // a text of one word from element 5
    std::memcpy(&rec[5], "BA  ", 4);
    const auto turned = [&](std::string_view name) {
        IOPT00(2, unit);
        std::vector<std::int32_t> r = rec;
        EXPECT_EQ(SWRC00(name, unit, r, 6), 0);
        return std::memcmp(&r[5], "  AB", 4) == 0;
    };
    EXPECT_TRUE(turned("TDNODE"));
    EXPECT_FALSE(turned("TXOWN"));
    set_text_group_source([] { return std::vector<std::string>{"TXOWN"}; });
    EXPECT_TRUE(turned("TXOWN"));
    EXPECT_FALSE(turned("TDNODE"));
    reset_datastore();
    EXPECT_TRUE(turned("TDNODE"));
    EXPECT_FALSE(turned("TXOWN"));
}

TEST_F(CioTest, NamesModesAndSizes) {
    Word err = 0, h = 0, nw = 0;
    // A name of exactly 512 characters, in folders of at most 200.
    std::string long_name = path("");
    while (512 - long_name.size() > 200) {
        long_name += std::string(199, 'd');
        std::filesystem::create_directory(long_name);
        long_name += '/';
    }
    long_name += std::string(512 - long_name.size(), 'n');
    ASSERT_EQ(long_name.size(), 512u);
    CIOOPN(3, err, h, nw, long_name + "   ");
    EXPECT_GT(h, 0);
    Word st = 0;
    CIOCLS(h, err, st);
    CIOOPN(3, err, h, nw, long_name + "x");
    EXPECT_EQ(h, -1);
    EXPECT_EQ(err, 0);

    const std::string f = path("c.dat");
    test::write_file(f, std::string(20, 'z'));
    CIOOPN(1, err, h, nw, f);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(err, EEXIST);
    CIOOPN(3, err, h, nw, f);
    ASSERT_GT(h, 0);
    EXPECT_EQ(nw, 2);
    CIOCLS(h, err, st);
}

// Another session that opens a data file while it is being created finds it
// locked, never unlocked and empty (it would take it for an empty data file,
// and the creator's own lock would then fail).
TEST_F(CioTest, AFileBeingCreatedIsNeverSeenUnlocked) {
    struct Shared {
        std::atomic<int> done;
        std::atomic<int> unlocked;
    };
    void* mem = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    auto* shared = new (mem) Shared{};
    const std::string f = path("made.dat");
    const pid_t watcher = ::fork();
    ASSERT_GE(watcher, 0);
    if (watcher == 0) {
        brx::test::limit_this_child();
        while (shared->done.load() == 0) {
            const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            // Locked after the creator let go of a file it had unlinked
            // first is no sighting: the name was gone by then.
            struct stat st {};
            if (::flock(fd, LOCK_SH | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
                shared->unlocked.fetch_add(1);
            ::close(fd);
        }
        ::_exit(0);
    }
    int failed = 0;
    for (int round = 0; round < 3000; ++round) {
        Word err = 0, h = 0, nw = 0, st = 0;
        for (Word mode : {Word{1}, Word{3}}) {
            CIOOPN(mode, err, h, nw, f);
            if (h <= 0) {
                ++failed;
                continue;
            }
            ::unlink(f.c_str());  // gone before its lock is dropped
            CIOCLS(h, err, st);
        }
    }
    shared->done.store(1);
    ASSERT_TRUE(brx::test::wait_child(watcher).has_value());
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(shared->unlocked.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(f));
    for (const auto& e : std::filesystem::directory_iterator(path("")))
        EXPECT_EQ(e.path().filename().string().find(".brx-"), std::string::npos) << e.path();
    ::munmap(mem, sizeof(Shared));
}

TEST_F(CioTest, ReadsStopAtTheEndAndSwapFourByteGroups) {
    const std::string f = path("r.dat");
    std::string bytes(40, '\0');
    for (int i = 0; i < 40; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i + 1);
    test::write_file(f, bytes);
    Word err = 0, h = 0, nw = 0, done = 0, st = 0;
    CIOOPN(6, err, h, nw, f);
    ASSERT_GT(h, 0);
    EXPECT_EQ(nw, 5);
    std::array<Word, 4> buf{};
    CIORW(h, 2, 2, 4, buf, err, done);
    EXPECT_EQ(done, 3);
    CIORW(h, 2, 5, 4, buf, err, done);
    EXPECT_EQ(done, 0);
    CIOSWP(h, 1);
    CIORW(h, 2, 0, 1, buf, err, done);
    const unsigned char want[8] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(std::memcmp(buf.data(), want, 8), 0);
    // Writing through a swapped handle is refused.
    CIORW(h, 1, 0, 1, buf, err, done);
    EXPECT_LT(done, 0);
    CIOCLS(h, err, st);
}

TEST_F(CioTest, ScratchFilesArePrivateAndGone) {
    const std::string f = path("scr.dat");
    Word err = 0, h = 0, nw = 0, st = 0;
    CIOOPN(5, err, h, nw, f);
    ASSERT_GT(h, 0);
    EXPECT_FALSE(std::filesystem::exists(f));  // removed from the folder at once
    struct stat sb {};
    ASSERT_EQ(::fstat(static_cast<int>(h), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    CIOCLS(h, err, st);
    // A symlink planted under the name is not followed: a scratch file is
    // made without a name (or, where the file system cannot, refused there).
    std::filesystem::create_symlink(path("target"), f);
    CIOOPN(5, err, h, nw, f);
    if (h > 0) CIOCLS(h, err, st);
    EXPECT_FALSE(std::filesystem::exists(path("target")));
    EXPECT_TRUE(std::filesystem::is_symlink(f));
}

// A scratch file's sectors go to the writer thread: written several times
// over in turn they read back as written last, a larger write between them
// is made in its place, and the file holds it all once synced.
TEST_F(CioTest, AScratchFileReadsBackItsSectorsAsWrittenLast) {
    Word err = 0, h = 0, nw = 0, st = 0, done = 0;
    CIOOPN(5, err, h, nw, path("wb.dat"));
    ASSERT_GT(h, 0);
    constexpr Word kSector = 4096, kSectors = 64;
    const auto sector = [&](Word i, Word round) {
        std::vector<Word> v(static_cast<std::size_t>(kSector));
        for (Word k = 0; k < kSector; ++k) v[static_cast<std::size_t>(k)] = round * 1000000 + i * 10000 + k;
        return v;
    };
    std::vector<Word> got(static_cast<std::size_t>(kSector));
    for (const Word round : {1, 2, 3})
        for (Word i = 0; i < kSectors; i += round) {
            std::vector<Word> v = sector(i, round);
            CIORW(h, 1, i * kSector, kSector, v, err, done);
            ASSERT_EQ(done, kSector);
            if (round < 3) continue;
            // Read at once, while the write may still wait for the thread.
            CIORW(h, 2, i * kSector, kSector, got, err, done);
            ASSERT_EQ(done, kSector);
            EXPECT_EQ(got, v) << "sector " << i << " read just after its write";
        }
    // Three sectors in one write, past what the thread takes.
    std::vector<Word> big;
    for (Word i = kSectors; i < kSectors + 3; ++i) {
        const std::vector<Word> v = sector(i, 9);
        big.insert(big.end(), v.begin(), v.end());
    }
    CIORW(h, 1, kSectors * kSector, 3 * kSector, big, err, done);
    ASSERT_EQ(done, 3 * kSector);
    const auto last_round = [](Word i) { return i < 64 ? (i % 3 == 0 ? 3 : i % 2 == 0 ? 2 : 1) : 9; };
    for (Word i = 0; i < kSectors + 3; ++i) {
        CIORW(h, 2, i * kSector, kSector, got, err, done);
        ASSERT_EQ(done, kSector);
        EXPECT_EQ(got, sector(i, last_round(i))) << "sector " << i;
    }
    CIOCMT(h, err, st);
    EXPECT_EQ(st, cio::kDone);
    std::vector<Word> raw(static_cast<std::size_t>(kSector));
    ASSERT_EQ(::pread(static_cast<int>(h), raw.data(), kSector * 8, 5 * kSector * 8), kSector * 8);
    EXPECT_EQ(raw, sector(5, last_round(5)));
    CIOCLS(h, err, st);
}

// A scratch file's write that fails on the writer thread (a file size
// limit): it and the writes after it are kept; the command's commit fails,
// a read sees their bytes, the next write answers the error and is not
// taken, and once there is room the kept writes are made before the next
// one.
TEST_F(CioTest, AScratchFileKeepsTheWritesThatFailAndMakesThemOnceThereIsRoom) {
    const std::string f = path("wbfull.dat");
    const int rc = test::exit_code_in_child([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        Word err = 0, h = 0, nw = 0, st = 0, done = 0;
        CIOOPN(5, err, h, nw, f);
        if (h <= 0) return 90;
        constexpr Word kSector = 512;
        const auto sector = [&](Word i) {
            return std::vector<Word>(static_cast<std::size_t>(kSector), 7000 + i);
        };
        rlimit lim{};
        if (::getrlimit(RLIMIT_FSIZE, &lim) != 0) return 91;
        const rlim_t room = lim.rlim_cur;
        lim.rlim_cur = 4 * kSector * 8;  // four sectors
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 92;
        // Sectors 0 to 4 are handed over before the thread can meet the
        // limit (at sector 4, which is then kept); sector 5 is taken too
        // unless the thread met it first, and then refused with the reason.
        Word taken = 0;
        for (; taken < 6; ++taken) {
            std::vector<Word> v = sector(taken);
            CIORW(h, 1, taken * kSector, kSector, v, err, done);
            if (done == kSector) continue;
            if (taken < 5) return 93;
            if (done != cio::kFailed || err != EFBIG) return 95;
            break;
        }
        // No write follows: the command's commit meets the failure.
        begin_file_changes();
        if (commit_file_changes()) return 8;
        std::vector<Word> got(static_cast<std::size_t>(kSector));
        for (Word i = 0; i < taken; ++i) {
            CIORW(h, 2, i * kSector, kSector, got, err, done);
            if (done != kSector || got != sector(i)) return 10 + static_cast<int>(i);
        }
        std::vector<Word> next = sector(taken);
        CIORW(h, 1, taken * kSector, kSector, next, err, done);
        if (done != cio::kFailed || err != EFBIG) return 20;
        CIOCMT(h, err, st);
        if (st != cio::kFailed) return 21;
        lim.rlim_cur = room;
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 94;
        CIORW(h, 1, taken * kSector, kSector, next, err, done);
        if (done != kSector) return 30;
        CIOCMT(h, err, st);
        if (st != cio::kDone) return 31;
        for (Word i = 0; i <= taken; ++i) {
            std::vector<Word> raw(static_cast<std::size_t>(kSector));
            if (::pread(static_cast<int>(h), raw.data(), kSector * 8, i * kSector * 8) != kSector * 8 ||
                raw != sector(i))
                return 40 + static_cast<int>(i);
        }
        CIOCLS(h, err, st);
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// A child forked while the parent's writer thread runs: the child writes
// and reads back a scratch file of its own (its own thread; the parent's
// writes are the parent's), and the parent's file is whole after it.
TEST_F(CioTest, AChildForkedBesideTheWriterThreadWritesItsOwnScratchFile) {
    Word err = 0, h = 0, nw = 0, st = 0, done = 0;
    CIOOPN(5, err, h, nw, path("parent.dat"));
    ASSERT_GT(h, 0);
    constexpr Word kSector = 4096;
    std::vector<Word> v(static_cast<std::size_t>(kSector), 11);
    for (Word i = 0; i < 16; ++i) {
        CIORW(h, 1, i * kSector, kSector, v, err, done);
        ASSERT_EQ(done, kSector);
    }
    const int rc = test::exit_code_in_child([&] {
        Word e = 0, c = 0, n = 0, d = 0;
        CIOOPN(5, e, c, n, path("child.dat"));
        if (c <= 0) return 90;
        std::vector<Word> w(static_cast<std::size_t>(kSector), 22), got(static_cast<std::size_t>(kSector));
        for (Word i = 0; i < 16; ++i) {
            CIORW(c, 1, i * kSector, kSector, w, e, d);
            if (d != kSector) return 1;
        }
        for (Word i = 0; i < 16; ++i) {
            CIORW(c, 2, i * kSector, kSector, got, e, d);
            if (d != kSector || got != w) return 2;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
    std::vector<Word> got(static_cast<std::size_t>(kSector));
    for (Word i = 0; i < 16; ++i) {
        CIORW(h, 2, i * kSector, kSector, got, err, done);
        ASSERT_EQ(done, kSector);
        EXPECT_EQ(got, v) << "sector " << i;
    }
    CIOCLS(h, err, st);
}

TEST_F(CioTest, Rename) {
    Word err = 0, st = 0;
    CIOREN(path("none"), path("other"), err, st);
    EXPECT_EQ(st, 1);
    EXPECT_FALSE(std::filesystem::exists(path("other")));
    test::write_file(path("a"), "A");
    test::write_file(path("b"), "B");
    CIOREN(path("a"), path("b"), err, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(test::read_file(path("b")), "A");
    CIOREN(path("a") + std::string(600, 'x'), path("b"), err, st);
    EXPECT_EQ(st, -17);
    // A folder under the name is never taken away as a backup.
    std::filesystem::create_directory(path("dir"));
    CIOREN(path("dir"), path("dir.bak"), err, st);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(err, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(path("dir")));
    EXPECT_FALSE(std::filesystem::exists(path("dir.bak")));
}

class SysIoUnit : public DsTest {
protected:
    void SetUp() override {
        DsTest::SetUp();
        W().resize_main(1000);
    }
    Word open_unit(Word indu, const std::string& f, Word istat, Word nws = 64) {
        Word mx = 0;
        const Word r = ICAT00(indu, nws, mx, 12, f, istat, 2);
        EXPECT_EQ(r, 0);
        return istat;
    }
};

TEST_F(SysIoUnit, StatusesOfIcat) {
    Word mx = 0, istat = 4;
    EXPECT_EQ(ICAT00(1, 64, mx, 12, path("x"), istat, 2), -3);
    EXPECT_TRUE(printed_has("     Illegal ISTAT :         4"));
    test::write_file(path("empty"), "");
    EXPECT_EQ(open_unit(1, path("empty"), 2), 0);
    EXPECT_EQ(W()(1 + unit::kSize), -1);
    ICLS00(1);
    EXPECT_EQ(open_unit(1, path("empty"), 3), 4);
    ICLS00(1);
    EXPECT_EQ(open_unit(1, "", 5), 5);
    EXPECT_NE(unit_file_name(1).find("DHS0012"), std::string::npos);
    ICLS00(1);
}

TEST_F(SysIoUnit, SectorTransfers) {
    const std::string f = path("s.dat");
    open_unit(1, f, 1);
    std::vector<Word> buf(200, 7);
    EXPECT_EQ(IOUT00(1, 10, buf, 100, 1), -1);
    EXPECT_TRUE(printed_has("Transfer address not at start of sector :        100"));
    EXPECT_EQ(IOUT00(1, 70, buf, 128, 1), 128);
    EXPECT_EQ(W()(1 + unit::kSize), 256);
    ICLS00(1);
    // A file of 160 words: a read at 128 for 64 gives 32, at 192 the end.
    std::filesystem::resize_file(f, 160 * 8);
    open_unit(1, f, 2);
    EXPECT_EQ(IINP00(1, 64, buf, 128, 1), 32);
    EXPECT_EQ(IINP00(1, 64, buf, 192, 1), -3);
    EXPECT_EQ(IINP00(1, 64, buf, 640, 1), -3);  // refused before the byte layer
    ICLS00(1);
}

TEST_F(SysIoUnit, ByteOrderOfAKinFile) {
    // Word 0 a packed text header, word 1 "KULM" and four blanks.
    auto make = [&](const std::string& f, bool other) {
        std::string bytes(32, '\0');
        Word w0 = 1539;
        std::memcpy(bytes.data(), &w0, 8);
        if (other) std::reverse(bytes.begin(), bytes.begin() + 8);
        std::memcpy(bytes.data() + 8, "KULM    ", 8);
        test::write_file(f, bytes);
    };
    make(path("n.KIN"), false);
    make(path("o.kin"), true);
    make(path("o.dat"), true);
    EXPECT_EQ(open_unit(20, path("n.KIN"), 2), 3);
    EXPECT_FALSE(cio_swapped(W()(20 + unit::kHandle)));
    ICLS00(20);
    EXPECT_EQ(open_unit(20, path("o.kin"), 2), 6);
    EXPECT_TRUE(cio_swapped(W()(20 + unit::kHandle)));
    EXPECT_TRUE(printed_has(" File is swapped, only read access is allowed."));
    EXPECT_EQ(IOPT00(0, 2), 2);
    ICLS00(20);
    EXPECT_EQ(open_unit(20, path("o.dat"), 2), 3);  // the marker test is for .KIN names
    ICLS00(20);
    EXPECT_EQ(IOPT00(0, 2), -2);
    // READ: read only, without the message.
    clear_printed();
    EXPECT_EQ(open_unit(20, path("o.kin"), 6), 3);
    EXPECT_TRUE(cio_swapped(W()(20 + unit::kHandle)));
    EXPECT_FALSE(printed_has("only read access"));
    ICLS00(20);
}

TEST_F(SysIoUnit, BackupRenameAndOptions) {
    EXPECT_EQ(DAOP00(path("f"), 2), 0);
    EXPECT_EQ(DAOP00(path("f"), 1), 0);
    test::write_file(path("f"), "keep");
    EXPECT_EQ(DAOP00(path("f"), 1), 0);
    EXPECT_EQ(test::read_file(path("f.bak")), "keep");
    for (Word k = 1; k <= 100; ++k) EXPECT_EQ(IOPT00(0, k), -2);
    EXPECT_EQ(IOPT00(0, 101), 0);
    EXPECT_EQ(IOPT00(1, 0), 0);
}

TEST_F(SysIoUnit, PrintLineAndCounters) {
    std::string line(140, 'p');
    PRLN00(line);
    EXPECT_EQ(line, std::string(140, ' '));
    EXPECT_TRUE(printed_has(" Next line has  140 characters - truncated to 132"));
    const auto lines = printed();
    EXPECT_EQ(lines.back(), std::string(131, 'p'));
    std::string ok(131, 'q');
    clear_printed();
    PRLN00(ok);
    EXPECT_EQ(printed().size(), 1u);
    EXPECT_EQ(CNTG00(), 0);
    CNTI00();
    EXPECT_EQ(CNTG00(), 1);
    EXPECT_EQ(FLGG00(), 0);
    FLGS00(1);
    EXPECT_EQ(FLGG00(), 1);
}

namespace brx::dstest {
namespace {

// The shift-and-mask forms must give what / and % give, negative numbers
// and other divisors included.
TEST(QuotientTest, AgreesWithDivision) {
    for (const Word m : {Word{1}, Word{2}, Word{3}, Word{4}, Word{1000}, Word{1024}, Word{4093}, Word{1} << 40})
        for (const Word x : {Word{-5000}, Word{-1025}, Word{-3}, Word{-1}, Word{0}, Word{1}, Word{2}, Word{7},
                             Word{1023}, Word{1024}, Word{1025}, Word{4096}, (Word{1} << 50) + 17}) {
            EXPECT_EQ(quot_of(x, m), x / m) << x << " / " << m;
            EXPECT_EQ(rem_of(x, m), x % m) << x << " % " << m;
        }
}

}  // namespace
}  // namespace brx::dstest

// ---- The rollback journal of a command --------------------------------------------

namespace journal {

// Three pages and a word of 'a', the first page and a half of them changed
// and the file grown, through a file opened for writing while a command runs.
struct Changed {
    std::string file, side, before;
};

Changed change_in_a_command(const std::string& file) {
    Changed c{file, std::filesystem::path(file).parent_path() / ".w.dat.brx-undo", std::string(3 * 4096 + 8, 'a')};
    test::write_file(file, c.before);
    Word err = 0, h = 0, nw = 0, done = 0;
    begin_file_changes();
    CIOOPN(2, err, h, nw, file);
    EXPECT_GT(h, 0);
    std::vector<Word> b(768, 0x4242424242424242);
    CIORW(h, 1, 256, 768, b, err, done);  // bytes 2048 .. 8191
    EXPECT_EQ(done, 768);
    CIORW(h, 1, 4096, 16, b, err, done);  // beyond the end
    EXPECT_EQ(done, 16);
    EXPECT_TRUE(std::filesystem::exists(c.side));
    Word st = 0;
    CIOCLS(h, err, st);
    EXPECT_NE(test::read_file(file), c.before);
    return c;
}

}  // namespace journal

TEST_F(CioTest, ACommittedCommandKeepsItsWritesAndLeavesNoSideFile) {
    const journal::Changed c = journal::change_in_a_command(path("w.dat"));
    // The two writes over the file as it was, a hole between them.
    std::string after = c.before;
    after.replace(2048, 6144, std::string(6144, 'B'));
    after.resize(4096 * 8, '\0');
    after += std::string(128, 'B');
    EXPECT_TRUE(commit_file_changes());
    EXPECT_FALSE(std::filesystem::exists(c.side));
    EXPECT_EQ(test::read_file(c.file), after);
}

TEST_F(CioTest, ARolledBackCommandLeavesTheFileAsItWas) {
    const journal::Changed c = journal::change_in_a_command(path("w.dat"));
    EXPECT_EQ(roll_back_file_changes(), 1);
    EXPECT_FALSE(std::filesystem::exists(c.side));
    EXPECT_EQ(test::read_file(c.file), c.before);
}

// A run killed in the middle (its last record to the side file cut short):
// the next open puts the file back first.
TEST_F(CioTest, AFileLeftByAKilledRunIsPutBackAtItsNextOpen) {
    const journal::Changed c = journal::change_in_a_command(path("w.dat"));
    reset_datastore();  // the run is gone: nothing of it but its files
    dhs_par().IW = kPrintUnit;
    test::write_file(c.side, test::read_file(c.side) + std::string(20, '\x7f'));
    Word err = 0, h = 0, nw = 0, st = 0;
    CIOOPN(6, err, h, nw, c.file);
    ASSERT_GT(h, 0);
    EXPECT_EQ(nw, 3 * 512 + 1);
    CIOCLS(h, err, st);
    EXPECT_FALSE(std::filesystem::exists(c.side));
    EXPECT_EQ(test::read_file(c.file), c.before);
}

// While a command runs the file holds the command's stamp in bytes 36 to 39
// of its head; the caller reads what it wrote there, and the commit leaves
// what it wrote.
TEST_F(CioTest, TheStampOfACommandIsHiddenFromTheCallerAndGoneAfterIt) {
    const std::string file = path("w.dat");
    test::write_file(file, std::string(4096, 'a'));
    Word err = 0, h = 0, nw = 0, done = 0, st = 0;
    begin_file_changes();
    CIOOPN(2, err, h, nw, file);
    ASSERT_GT(h, 0);
    std::vector<Word> b(8, 0x4343434343434343);
    CIORW(h, 1, 0, 8, b, err, done);  // bytes 0 .. 63, the stamp's place among them
    ASSERT_EQ(done, 8);
    EXPECT_NE(test::read_file(file).substr(32, 8), std::string(8, 'C'));  // the stamp is on the disk
    std::vector<Word> r(8, 0);
    CIORW(h, 2, 0, 8, r, err, done);
    ASSERT_EQ(done, 8);
    EXPECT_EQ(r, b);  // the caller sees its own bytes
    EXPECT_TRUE(commit_file_changes());
    CIOCLS(h, err, st);
    EXPECT_EQ(test::read_file(file), std::string(64, 'C') + std::string(4096 - 64, 'a'));
}

// A file of a few bytes: the stamp lies beyond its end while the command runs;
// the rollback and the commit leave it as long as it is to be.
TEST_F(CioTest, AShortFileKeepsItsLengthThroughTheStamp) {
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        const std::string file = path(commit ? "c.dat" : "r.dat");
        test::write_file(file, "abcdefgh");
        Word err = 0, h = 0, nw = 0, done = 0, st = 0;
        begin_file_changes();
        CIOOPN(2, err, h, nw, file);
        ASSERT_GT(h, 0);
        std::vector<Word> b(2, 0x4444444444444444);
        CIORW(h, 1, 0, 2, b, err, done);  // 16 bytes: the file grows to 16
        ASSERT_EQ(done, 2);
        std::vector<Word> r(8, 0);
        CIORW(h, 2, 0, 8, r, err, done);
        EXPECT_EQ(done, 2);  // the caller's end, not the stamp's
        if (commit) {
            EXPECT_TRUE(commit_file_changes());
            CIOCLS(h, err, st);
            EXPECT_EQ(test::read_file(file), std::string(16, 'D'));
        } else {
            CIOCLS(h, err, st);
            EXPECT_EQ(roll_back_file_changes(), 1);
            EXPECT_EQ(test::read_file(file), "abcdefgh");
        }
    }
}

// The side file of a killed run with a fault planted in it: played back only
// when what its end mark covers is whole and checks; else the open is
// refused and the file and its side file are kept as they are.
TEST_F(CioTest, ASideFileIsPlayedBackOnlyWhenWholeAndSound) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> plant;  // the side file's bytes -> planted bytes
        bool played_back;
        const char* told;  // a word of the report
    };
    const Case cases[] = {
        {"a record cut by the kill, after the end mark", [](const std::string& s) { return s + std::string(30, '\x11'); },
         true, "PUT BACK"},
        {"cut inside what the end mark covers", [](const std::string& s) { return s.substr(0, s.size() / 2); }, false,
         "CUT SHORT"},
        {"a byte of a page changed",
         [](const std::string& s) {
             std::string t = s;
             t[t.size() - 100] ^= 0x20;
             return t;
         },
         false, "DOES NOT CHECK"},
        {"a byte of the head changed",
         [](const std::string& s) {
             std::string t = s;
             t[20] ^= 0x01;
             return t;
         },
         false, "HEAD IS DAMAGED"},
        {"the end mark changed",
         [](const std::string& s) {
             std::string t = s;
             t[100] ^= 0x01;
             return t;
         },
         false, "END MARK IS DAMAGED"},
        {"shorter than its head", [](const std::string& s) { return s.substr(0, 40); }, false, "SHORTER THAN ITS HEAD"},
        {"garbage", [](const std::string& s) { return std::string(s.size(), '\x5a'); }, false, "NOT A SIDE FILE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        reset_datastore();
        clear_printed();
        dhs_par().IW = kPrintUnit;
        const journal::Changed c = journal::change_in_a_command(path("w.dat"));
        reset_datastore();  // the run is gone: nothing of it but its files
        dhs_par().IW = kPrintUnit;
        const std::string half = test::read_file(c.file);
        const std::string planted = k.plant(test::read_file(c.side));
        test::write_file(c.side, planted);
        Word err = 0, h = 0, nw = 0, st = 0;
        CIOOPN(6, err, h, nw, c.file);
        EXPECT_TRUE(printed_has(k.told));
        if (k.played_back) {
            ASSERT_GT(h, 0);
            CIOCLS(h, err, st);
            EXPECT_FALSE(std::filesystem::exists(c.side));
            EXPECT_EQ(test::read_file(c.file), c.before);
        } else {
            EXPECT_EQ(h, -1);
            EXPECT_EQ(test::read_file(c.file), half);
            EXPECT_EQ(test::read_file(c.side), planted);
        }
        std::filesystem::remove(c.side);
    }
}

}  // namespace
}  // namespace brx::dstest
