// The reading ahead of formatted files: every reading call gives the same
// records, statuses, messages, line numbers and unit positions as the unit
// read alone, on files of several blocks with every kind of record, and with
// bad lines, a line longer than a block and a truncated end at the block
// edges and between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/resource.h>
#include <system_error>
#include <thread>

#include "resultdata/dgroups.h"
#include "resultdata/internal/lineahead.h"
#include "tests/resultdata/seq_support.h"

namespace brx::seqtest {
namespace {

using brx::test::write_file;

std::string n16(double v) {
    char f[16];
    seqif::put_number(f, v, 16);
    return std::string(f, 16);
}
std::string n24(double v) {
    char f[24];
    seqif::put_number(f, v, 24);
    return std::string(f, 24);
}
std::string line(std::string_view name, std::initializer_list<double> v, bool wide = false, const char* end = "\n") {
    std::string s(name);
    s.resize(8, ' ');
    for (double x : v) s += wide ? n24(x) : n16(x);
    return s + end;
}

// A file of N groups of records of every kind the reader tells apart:
// open-ended (a header alone, and with continuation lines), counted, text
// records, lines ended by CR LF, a stretch at width 24; about 760 bytes a
// group.
std::string mixed_file(int n, bool text = true) {
    std::string f;
    for (int i = 1; i <= n; ++i) {
        const double x = i;
        const char* end = i % 7 == 0 ? "\r\n" : "\n";
        f += line("GNODE", {1, x, 3, 0}, false, end);
        f += line("GELMNT1", {x, 2, 15, 1}) + line("", {10, 11, 12, x}, false, end) + line("", {14});
        f += line("HIERARCH", {10, x, 2, 3}) + line("", {4, 5, 6, 7}) + line("", {8, -x * 1.5e-3});
        if (text && i % 50 == 0) {
            f += line("TEXT", {1, 0, 2, 72});
            f += std::string(72, static_cast<char>('A' + i % 26)) + "\n" + std::string(40, 'z') + end;
        }
        if (i % 400 == 0) {
            f += "FORMAT24            2.00           24.16\n";
            for (int j = 0; j < 20; ++j) f += line("HIERARCH", {4, x, x + 0.25, double(j)}, true);
            f += "FORMAT16            2.00           16.80\n";
        }
    }
    return f;
}

// What one reading call gave, and where it left the unit.
struct Call {
    int ierr = 0;
    std::string name;
    int nw = 0;
    int maxnw = 0;
    std::vector<float> v;
    std::int64_t line_no = 0;
    recio::ReadPoint at;

    bool operator==(const Call& o) const {
        return ierr == o.ierr && name == o.name && nw == o.nw && maxnw == o.maxnw && v == o.v && line_no == o.line_no &&
               at.offset == o.at.offset && at.line_no == o.at.line_no;
    }
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << c.name << " ierr " << c.ierr << " nw " << c.nw << " line " << c.line_no << " at " << c.at.offset;
}

class LineAheadTest : public SeqTest {
protected:
    // Everything back to the start, the print file empty.
    void restart() {
        reset_resultdata();
        EXPECT_EQ(recio::close(kPrintUnit), 0);
        SetUp();
    }
    // Every call on the file at PATH until the end or an error (at most
    // LIMIT calls), read ahead from AHEAD_FROM bytes on; BETWEEN runs
    // between two calls (call number, what the call gave).
    std::vector<Call> read_all(const std::string& path, std::int64_t ahead_from, int limit,
                               const std::function<void(int, const Call&)>& between) {
        ResultFileSlot slot = open_slot(kUnitA, path, true, false);
        seqif::seq_io_state().ahead_from = ahead_from;
        std::vector<Call> calls;
        for (int k = 0; k < limit; ++k) {
            Call c;
            std::vector<float> v(1024, -99.0f);
            FixedText name(8);
            c.maxnw = between && k % 5 == 3 ? 7 : 1024;  // with BETWEEN, now and then a record cut
            c.ierr = seqif::read_next(1, slot, 0, hooks(), name, c.nw, v, c.maxnw);
            c.name = std::string(name.trimmed());
            c.v.assign(v.begin(), v.begin() + std::clamp(c.nw, 0, 1024));
            c.line_no = recio::line_number(kUnitA);
            EXPECT_EQ(recio::read_point(kUnitA, c.at), 0);
            calls.push_back(c);
            if (c.ierr < 0) break;
            if (between) between(k, c);
        }
        EXPECT_EQ(recio::close(kUnitA), 0);
        return calls;
    }

    // The calls and the messages read ahead and read by the unit alone,
    // compared; the calls read ahead.
    std::vector<Call> same_both_ways(const std::string& contents, int limit = 1000000,
                                     const std::function<void(int, const Call&)>& between = {}) {
        const std::string path = dir.file("in.kif");
        write_file(path, contents);
        restart();
        const std::vector<Call> alone = read_all(path, std::int64_t{1} << 40, limit, between);
        const std::string alone_printed = printed();
        restart();
        const std::vector<Call> ahead = read_all(path, 0, limit, between);
        EXPECT_EQ(printed(), alone_printed);
        EXPECT_EQ(ahead.size(), alone.size());
        for (std::size_t k = 0; k < std::min(ahead.size(), alone.size()); ++k)
            if (!(ahead[k] == alone[k])) {
                ADD_FAILURE() << "call " << k << ": read ahead " << ahead[k] << ", alone " << alone[k];
                break;
            }
        return ahead;
    }
};

TEST_F(LineAheadTest, ManyBlocksOfEveryKindOfRecord) {
    // About 3 MB: a dozen blocks, a last line without its end.
    const std::string f = mixed_file(7000) + line("GNODE", {1, 9, 3, 0}, false, "");
    ASSERT_GT(f.size(), 10 * seqif::LineAhead::kBlockBytes);
    const std::vector<Call> calls = same_both_ways(f);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().ierr, -7301);  // the end of the file, after the last line
    EXPECT_EQ(calls[calls.size() - 2].name, "GNODE");
    EXPECT_EQ(calls[calls.size() - 2].v[2], 9.0f);
}

// A bad line, a line longer than a block or a truncated end at a point of
// the file: the same records before it, the same message with the same line.
// Under an address-space limit that leaves no room for a thread's stack
// the unit reads by itself and gives what it gives read ahead.
TEST_F(LineAheadTest, WithoutRoomForItsThreadTheUnitReadsAlone) {
    // The sanitizers reserve address space of their own and report a failed
    // allocation with more allocations: under a limit on the address space a
    // sanitized child deadlocks in its own report on some machines. The g++
    // build shows the fallback.
    if (brx::test::kSanitizerBuild) GTEST_SKIP() << "an address-space limit is not shown under the sanitizers";
    const std::string path = dir.file("in.kif");
    write_file(path, mixed_file(2000));
    restart();
    const std::vector<Call> alone = read_all(path, std::int64_t{1} << 40, 1000000, {});
    restart();
    const int code = brx::test::exit_code_in_child([&] {
        // Stacks of threads that ended before are kept for the next ones:
        // threads that wait here hold them, so that a new one needs a new stack.
        std::promise<void> go;
        const std::shared_future<void> went = go.get_future().share();
        std::vector<std::jthread> holders;
        for (int i = 0; i < 16; ++i) holders.emplace_back([went] { went.wait(); });
        struct Release {
            std::promise<void>& p;
            ~Release() { p.set_value(); }
        } release{go};
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        // Room for the blocks and a little more, not for an 8 MB stack.
        const rlim_t limit = pages * 4096 + (std::size_t{6} << 20);
        const rlimit lim{limit, limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &lim) != 0) return 90;
        try {
            std::jthread t([] {});
            return 91;  // a thread still starts: nothing to show here
        } catch (const std::system_error&) {
        }
        try {
            const std::vector<Call> ahead = read_all(path, 0, 1000000, {});
            return ahead == alone ? 0 : 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "escaped: %s\n", e.what());
            return 2;
        }
    });
    if (code == 91) GTEST_SKIP() << "a thread starts under the limit: the fallback is not reached";
    EXPECT_EQ(code, 0);
}

TEST_F(LineAheadTest, BadInputAnywhereGivesTheSameMessagesAtTheSameLine) {
    const std::string good = mixed_file(1500);  // about 1.1 MB
    const std::size_t edge = seqif::LineAhead::kBlockBytes;
    // The start of the line that holds byte AT.
    const auto line_start = [&](std::size_t at) { return good.rfind('\n', at) + 1; };
    // The start of the first record header at or after the line start AT
    // (a record put there goes between two records, not into one).
    const auto record_start = [&](std::size_t at) {
        while (at < good.size() && good[at] == ' ') at = good.find('\n', at) + 1;
        return at;
    };
    struct Case {
        const char* what;
        std::string bad;
        bool ends;  // the reading ends at it with an error
    };
    const std::vector<Case> cases = {
        {"a field that is no number", "        1.00000000E+00 x.5000000E+00\n", true},
        {"a NUL byte", std::string("        1.00000000E+00") + '\0' + "\n", true},
        {"a header with a bad count", "HIERARCH  1.0000000E+0Z\n", true},
        {"a line longer than a block", line("HIERARCH", {4, 1, 2, 3}, false, "") + std::string(edge + 100, ' ') + "\n",
         false},
    };
    for (const std::size_t at :
         {line_start(300), line_start(edge - 10), line_start(edge + 5), line_start(3 * edge + 77)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at byte " + std::to_string(at));
            // A good record goes between two records: inside another it would
            // be a name where a continuation line is due, which is refused.
            const std::size_t put = c.ends ? at : record_start(at);
            const std::string f = good.substr(0, put) + c.bad + good.substr(put);
            const std::vector<Call> calls = same_both_ways(f);
            ASSERT_FALSE(calls.empty());
            if (c.ends) {
                EXPECT_LT(calls.back().ierr, 0);
                EXPECT_NE(calls.back().ierr, -7301);
            } else {
                EXPECT_EQ(calls.back().ierr, -7301);
            }
        }
        SCOPED_TRACE("the file cut at byte " + std::to_string(at + 30));
        same_both_ways(good.substr(0, at + 30));
    }
}

TEST_F(LineAheadTest, TheMessageNamesTheLineOfTheBadField) {
    std::string f = mixed_file(1500);
    ASSERT_GT(f.size(), 2 * seqif::LineAhead::kBlockBytes);
    const std::size_t at = f.find('\n', 2 * seqif::LineAhead::kBlockBytes) + 1;
    const auto bad_line = std::count(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    f.insert(at, "        1.00000000E+00 x.5000000E+00\n");
    same_both_ways(f);
    EXPECT_NE(printed().find(", line " + std::to_string(bad_line) + ", record "), std::string::npos) << printed();
}

// The unit moved between calls (rewound, backspaced) or read by another
// routine: the reading ahead starts again from where the unit stands. It is
// moved between two records, after a counted record (HIERARCH) read whole:
// after any other the next record's header is read already, and the unit
// moved under it would give that record a line of another where one of its
// continuation lines is due, which the reader refuses.
TEST_F(LineAheadTest, AUnitMovedBetweenCallsIsFollowed) {
    const std::string f = mixed_file(2500, false);
    const std::vector<Call> calls = same_both_ways(f, 4000, [](int k, const Call& c) {
        if (c.name != "HIERARCH" || c.ierr < 0 || c.ierr == brx::rc::kLongerThanBuffer) return;
        if (k >= 700 && k < 703) {
            EXPECT_EQ(recio::rewind(kUnitA), 0);
        }
        if (k % 333 >= 5 && k % 333 < 8) {
            EXPECT_EQ(recio::backspace(kUnitA), 0);
        }
        if (k >= 2100 && k < 2103) {
            std::string l;
            ASSERT_EQ(recio::read_line(kUnitA, l), 0);
        }
    });
    EXPECT_EQ(calls.size(), 4000u);
}

// A reading call left half way and the slot given up, the program's state
// reset, or the unit closed under a running reading ahead: nothing waits
// for ever, nothing is read from a closed unit.
TEST_F(LineAheadTest, StoppedHalfWayEndsCleanly) {
    const std::string path = dir.file("in.kif");
    write_file(path, mixed_file(3000));
    for (int round = 0; round < 3; ++round) {
        ResultFileSlot slot = open_slot(kUnitA, path, true, false);
        seqif::seq_io_state().ahead_from = 0;
        std::vector<float> v(1024);
        for (int k = 0; k < 50; ++k) {
            FixedText name(8);
            int nw = 0, maxnw = 1024;
            ASSERT_GE(seqif::read_next(1, slot, 0, hooks(), name, nw, v, maxnw), 0);
        }
        if (round == 0) result_files().slots[0].release();
        // A closed unit is not read ahead from: the next call says so.
        if (round == 1) {
            ASSERT_EQ(recio::close(kUnitA), 0);
            FixedText name(8);
            int nw = 0, maxnw = 1024;
            EXPECT_LT(seqif::read_next(1, slot, 0, hooks(), name, nw, v, maxnw), 0);
        }
        reset_resultdata();
        EXPECT_EQ(recio::close(kUnitA), 0);
    }
}

}  // namespace
}  // namespace brx::seqtest
